// Placing a graphic by hand on the desktop: PlaceGraphic USER placed by a
// click in the document window, and the placing's outline shown, marched
// and ended, which leaves the view as it was. The oracle is the picture's
// frame and the pixels shown.
#include <cstdint>
#include <fstream>
#include <string>
#include <utility>

#include "documents/documents.h"
#include "files/files.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "screen_fixture.h"
#include "windows/windows.h"

namespace {

using screen::differ;
using screen::ScreenTest;
namespace driver = talvenor::host::test;
namespace host = talvenor::host;

// Places a picture by pointer in two ways: through the whole PlaceGraphic command with a click
// queued beforehand, and by handing Rpaste_object its messages one at a time with a PlaceDrag
// filled in by the test. Both aim through pixelOf, which turns page positions into window pixels.
// The first test writes its own BMP and checks the frame of the object it gets; the second
// compares screenshots taken before, during and after the outline.
constexpr uint32_t kWhite = 0xFFFFFF;

// Low byte first, as BMP stores its numbers: 0x1234 becomes 34 12. Higher bits are masked away.
void put16(std::string &out, uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}
// The low half goes first, so 54 becomes 36 00 00 00 in hexadecimal.
void put32(std::string &out, uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// A 24-bit BMP of a size, a dark red all over.
std::string bmp(uint32_t width, uint32_t height) {
  // BMP rows are padded to a multiple of four bytes. A width of 144 needs 432, which already fits;
  // a width of 5 would need 15 and get 16. For 144 by 72 the pixels take 31104 bytes.
  const uint32_t row = (width * 3 + 3) & ~3u, pixels = row * height;
  std::string out = "BM";
  put32(out, 54 + pixels);
  put32(out, 0);
  // The pixels begin at byte 54, after a file header of 14 bytes and an info header of 40.
  put32(out, 54);
  put32(out, 40);
  put32(out, width);
  put32(out, height);
  put16(out, 1);
  put16(out, 24);
  put32(out, 0);
  put32(out, pixels);
  // Both resolution fields stay 0, so the file itself gives no pixels per inch.
  put32(out, 0);
  put32(out, 0);
  put32(out, 0);
  put32(out, 0);
  std::string line(row, '\0');
  // A pixel is stored as blue, green, red, so the third byte is the red one; the others and the
  // padding stay 0.
  for (uint32_t x = 0; x < width; ++x) line[x * 3 + 2] = static_cast<char>(0x90);
  for (uint32_t y = 0; y < height; ++y) out += line;
  return out;
}

class GtkPlacing : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    document = VLM_TestCreateDocument(1, 0);
    ASSERT_NE(document, nullptr);
    window = VLM_TestOpenDWindow(document, 700, 560, 1000);
    ASSERT_NE(window, nullptr);
    // With snapping on, a click could be pulled away from its pixel, and the tests compare
    // positions exactly.
    window->flags &= ~(DWFLAG_RULERS | DWFLAG_SNAPGRID | DWFLAG_SNAPGUIDES | DWFLAG_SNAPRULERGUIDES |
                       DWFLAG_SNAPPAGEGUIDES | DWFLAG_GRID | DWFLAG_GUIDES);
    window->toolmode = window->mousemode = TOOL_OBJECT;
    TV_RevealWindow(window->window);
    ASSERT_TRUE(runUntil([&] { return driver::WindowOnScreen(hostOf(window->window)); }));
    VLM_DamageDWindow(window);
    settle();
  }

  std::pair<int32_t, int32_t> pixelOf(COORD x, COORD y) {
    int32_t pixel[2] = {};
    // The transform is set anew before each use, because the conversion reads it from the window's
    // output.
    VLM_SetDWindowTM2D(window);
    TVD_ApplyTM2D(window->output, pixel, x, y);
    return {pixel[0], pixel[1]};
  }

  static int64_t changed(const Picture &a, const Picture &b) {
    // Pictures of different sizes give -1, which fails both the test for 0 and the test for more
    // than 0.
    if (a.width() != b.width() || a.height() != b.height()) return -1;
    int64_t count = 0;
    for (int32_t y = 0; y < a.height(); ++y)
      for (int32_t x = 0; x < a.width(); ++x) count += a.pixel(x, y) != b.pixel(x, y);
    return count;
  }

  Document *document = nullptr;
  DWindow *window = nullptr;
};

// The pointer is moved on the screen first; the click comes as the
// window's loop delivers it once the placing runs (input queued through
// the X server would be served by the load's busy pointer before that).
TEST_F(GtkPlacing, PlaceGraphicUserPutsThePictureAtTheClick) {
  const std::string file = path("wide.bmp");
  std::ofstream(file, std::ios::binary) << bmp(144, 72);
  const auto at = pixelOf(kInch, kInch);
  driver::MoveMouse(hostOf(window->window), at.first, at.second, 0);
  settle();
  // The posted button messages carry no position of their own, so the pointer position the window
  // holds must already be the one aimed at.
  ASSERT_EQ(window->window->mousex, at.first);
  // Press and release are queued before the command, which returns only when the placing is over.
  APP_PostWinMsg(window->window, WINMSG_BUTTONDOWN, 0, 0);
  APP_PostWinMsg(window->window, WINMSG_BUTTONUP, 0, 0);
  ASSERT_EQ(run("PlaceGraphic FILE \"" + file + "\" FILTER BMP NOSTATUS USER"), 1) << errorText();
  settle();
  ASSERT_EQ(VLM_OBListCount(document->selection), 1u);
  OBEntry *cursor = nullptr;
  Object *placed = VLM_FirstObject(document->selection, &cursor);
  ASSERT_NE(placed, nullptr);
  ASSERT_EQ(placed->kind, KIND_PICTURE);
  const CBBox &frame = reinterpret_cast<PictureObj *>(placed)->frame;
  int32_t page[2] = {};
  VLM_SetDWindowTM2D(window);
  // The expected corner is the clicked pixel turned back into page units, not kInch itself, so the
  // rounding to whole pixels in pixelOf does not disturb the comparison.
  TVD_ApplyITM2D(window->output, page, at.first, at.second);
  EXPECT_EQ(frame.left, page[0]);
  EXPECT_EQ(frame.top, page[1]);
  // The loaded size: the BMP filter reads the pixels at 75 per inch.
  EXPECT_EQ(frame.right - frame.left, kInch * 144 / 75);
  // 72 pixels at 75 per inch make 0.96 inch, and the width of 144 makes 1.92.
  EXPECT_EQ(frame.bottom - frame.top, kInch * 72 / 75);
  EXPECT_EQ(window->dragcallback, nullptr);
  const auto shown = shot(window->window, "placing_picture.png");
  ASSERT_NE(shown, nullptr);
  // The picture covers about 1 to 2.92 inches across and 1 to 1.96 down, so 2 by 1.5 inches lies
  // well inside it.
  const auto inside = pixelOf(2 * kInch, kInch + kInch / 2);
  EXPECT_TRUE(differ(shown->pixel(inside.first, inside.second), kWhite, 64)) << "the picture is drawn there";
}

TEST_F(GtkPlacing, TheOutlineShowsAndLeavesTheViewAsItWas) {
  const auto before = shot(window->window, "placing_before.png");
  ASSERT_NE(before, nullptr);
  PlaceDrag drag{};
  drag.window = window;
  drag.frameWindow = window->window;
  drag.drawHandle = window->draw;
  drag.output = window->output;
  // The first two entries stay 0, which makes a box two inches wide and one high.
  drag.box[2] = 2 * kInch;
  drag.box[3] = kInch;
  drag.dash = 0xF0F0;
  drag.keepProportions = 1;
  const auto send = [&](uint16_t type, std::pair<int32_t, int32_t> at) {
    WinMsg message{};
    message.window = window->window;
    message.type = type;
    // Message coordinates are 16 bits wide, hence the narrowing.
    message.x = static_cast<int16_t>(at.first);
    message.y = static_cast<int16_t>(at.second);
    return Rpaste_object(&message, &drag);
  };
  // The window's refresh draws the outline through the drag's hook.
  BeginMouseDrag(
      119,
      [](DWindow *, WinMsg *message, void *data) { return Rpaste_object(message, static_cast<PlaceDrag *>(data)); },
      &drag);
  send(WINMSG_BUTTONDOWN, pixelOf(kInch, kInch));
  // The drag spans 4 by 2 inches, the same 2 to 1 as the box, so keeping the proportions does not
  // move the far corner from where the test looks for it.
  send(WINMSG_MOUSEMOVE, pixelOf(5 * kInch, 3 * kInch));
  ASSERT_EQ(drag.state, PLACEDRAG_RECTANGLE);
  settle();
  const auto during = shot(window->window, "placing_outline.png");
  ASSERT_NE(during, nullptr);
  const auto corner = pixelOf(kInch, kInch), far = pixelOf(5 * kInch, 3 * kInch);
  int32_t top = 0;
  for (int32_t x = corner.first; x <= far.first; ++x) top += differ(during->pixel(x, corner.second), kWhite, 64);
  // The side is dashed, and 0xF0F0 has half of its bits set, so a quarter of the length is asked
  // for instead of all of it.
  EXPECT_GT(top, (far.first - corner.first) / 4) << "the top side's dashes";
  // The ticks come before the abort so that the outline has to be erased after its dashes have
  // moved on.
  for (int tick = 0; tick < 3; ++tick) send(WINMSG_TICK, pixelOf(3 * kInch, 2 * kInch));
  EXPECT_EQ(send(WINMSG_DRAGABORT, pixelOf(3 * kInch, 2 * kInch)), -1);
  settle();
  const auto after = shot(window->window, "placing_after.png");
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(changed(*before, *after), 0) << "erased by drawing it again";
  // Shows that the outline really was on the screen; otherwise finding no change afterwards would
  // prove nothing.
  EXPECT_GT(changed(*before, *during), 0);
}

}  // namespace
