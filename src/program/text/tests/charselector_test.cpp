// The character selector: the favourites setting's words, the blocks a
// font's characters fall in, and the grid clicked as a person clicks it on
// the selector without a display, inserting through Insert Character.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host_testing.h"

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "tests/compose_fixture.h"
#include "tests/requester_fixture.h"
#include "tests/texttool_fixture.h"
#include "text/text.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

namespace driver = talvenor::host::test;
namespace host = talvenor::host;

// Checks how the words of the favourites setting become character codes, then works the character
// selector from inside a requester hook. The hook runs while Rinsert_special has the selector
// open, so it does the clicking itself and notes what it sees in a Seen record reached through its
// data pointer; the test makes its assertions after the call has returned. The fixture first sets
// up a window, the text tool and a caret, which the insertion needs. The hook's last click closes
// the dialog.
TEST(CharacterFavourites, EachWordIsReadAsItsFormSays) {
  struct Case {
    const char *word;
    uint32_t code;
  };
  // A word is hexadecimal with a leading 0x or x or a trailing h, otherwise decimal. Reading stops
  // at the first character that does not fit, so "12ab" gives 12 and "0x1G" gives 1. A value above
  // 32 bits gives 0 and is neither wrapped nor clamped: 4294967295 is kept, 4294967296 is not.
  const Case cases[] = {
      {"0x2013", 0x2013},
      {"2014h", 0x2014},
      {"8212", 8212},
      {"0E9h", 0xE9},
      {"XfF", 0xFF},
      {"q", 0},
      {"x", 0},
      {"", 0},
      {"0", 0},
      {"12ab", 12},
      {"0x1G", 1},
      {"4294967295", 0xFFFFFFFF},
      {"4294967296", 0},
      {"0xFFFFFFFFF", 0},
      {"99999999999999999999999999", 0},
      {"FFFFFFFFFFFFFFFFFFFFh", 0},
  };
  for (const Case &c : cases) EXPECT_EQ(favouriteCode(c.word), c.code) << c.word;
  EXPECT_EQ(favouriteCode(nullptr), 0u);
}

CtrlHandle *controlOf(WindowHandle *requester, uint16_t id) {
  return getcontrol(static_cast<CtrlHandle *>(requester->maintree), id);
}

host::Rect frameOf(WindowHandle *requester, uint16_t id) {
  return host::ViewFrame(static_cast<host::View *>(controlOf(requester, id)->view));
}

// The position is relative to the control's top left corner; the view's frame moves it into the
// window. With serve false the click stays queued for another loop to handle.
void clickAt(WindowHandle *requester, uint16_t id, int32_t x, int32_t y, bool serve = true) {
  auto *view = static_cast<host::View *>(controlOf(requester, id)->view);
  const host::Rect frame = host::ViewFrame(view);
  driver::Click(host::ViewWindow(view), frame.x + x, frame.y + y, host::kButtonPrimary, 1, 0);
  if (serve) driver::RunUntilIdle();
}

// A click in the middle of the control, served at once unless it ends the
// dialog: the dialog's own loop serves that one.
void clickIn(WindowHandle *requester, uint16_t id, bool serve = true) {
  const host::Rect frame = frameOf(requester, id);
  clickAt(requester, id, frame.width / 2, frame.height / 2, serve);
}

std::string stringOf(WindowHandle *requester, uint16_t id) { return fieldText(requester, id); }

// What the selector showed and did.
struct Seen {
  // Counts the hook's calls, so the test can tell that the selector opened exactly once.
  int32_t times = 0;
  std::vector<std::string> blocks;
  std::string dashKeys, dashCode, accentKeys, accentCode, accentCharacter, closeLabel;
  // The commands recorded up to the moment before the close button is clicked.
  std::vector<std::string> whileOpen;
  ControlInk cells[4], sample;
};

// The order matters: the favourites block is chosen before its cells are clicked, the sample is
// measured after é has been picked, and the recorded lines are copied before the dialog closes.
void useSelector(WindowHandle *requester, void *data) {
  auto &seen = *static_cast<Seen *>(data);
  ++seen.times;
  auto *blocks = reinterpret_cast<List *>(TV_GetReqObjAttr(requester, 30, CTRLATTR_List));
  for (void *node = blocks ? TV_FirstNode(blocks) : nullptr; node; node = TV_NextNode(node)) {
    const auto *name = reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name));
    seen.blocks.emplace_back(name ? name : "");
  }
  seen.closeLabel = reinterpret_cast<const char *>(TV_GetReqObjAttr(requester, 2, CTRLATTR_Label));
  // The favourites are the second entry; a quarter-inch cell each.
  clickIn(requester, 30);
  // Menu items count from 0, so 1 is the favourites entry below "All".
  if (host::Menu *menu = driver::MenuShown().menu) driver::ChooseMenuItem(menu, 1);
  driver::RunUntilIdle();
  uint16_t xdpi = 72, ydpi = 72;
  VLM_GetRDPI(requester, &xdpi, &ydpi);
  // At 72 dpi a cell is 18 pixels wide. With the 2 pixel inset the first cell's middle is at x 11
  // and the fourth's at 2 + 54 + 9 = 65.
  const int32_t cell = xdpi / 4;
  clickAt(requester, 11, 2 + cell / 2, 2 + ydpi / 8);
  seen.dashKeys = stringOf(requester, 13);
  seen.dashCode = stringOf(requester, 14);
  clickAt(requester, 11, 2 + 3 * cell + cell / 2, 2 + ydpi / 8);
  seen.accentKeys = stringOf(requester, 13);
  seen.accentCode = stringOf(requester, 14);
  seen.accentCharacter = stringOf(requester, 12);
  for (int32_t n = 0; n < 4; ++n) seen.cells[n] = requesterControlInk(requester, 11, {2 + n * cell, 2, cell, cell});
  seen.sample = requesterControlInk(requester, 20);
  clickIn(requester, 1);
  seen.whileOpen = recordedCommands();
  // Left unserved, because this click ends the dialog and the dialog's own loop has to take it.
  clickIn(requester, 2, false);
}

class CharacterSelector : public ComposeTest {
 protected:
  void SetUp() override {
    ComposeTest::SetUp();
    // A failed assertion or a skip in the base SetUp returns from that function alone, so it is
    // checked here before the setup goes on.
    if (HasFatalFailure() || IsSkipped()) return;
    ASSERT_NE(frame("1 1 5 3"), nullptr);
    setText(TextStream().chars(U"x"));
    window = VLM_TestOpenDWindow(document, 900, 700, 1000);
    ASSERT_NE(window, nullptr);
    if (!window->window->hostwindow) GTEST_SKIP() << "the test window has no host window";
    ASSERT_EQ(run("SetToolMode TEXT"), 1) << errorText();
    TextEdit *edit = createtextedit_ARTICLE(article);
    ASSERT_NE(edit, nullptr);
    // Start and end are equal, which makes a caret, placed just behind the "x".
    VLM_TextEditEvent(edit, TEE_ADDTEXTSELECT, TEETAG_Start, prefix + 1, TEETAG_End, prefix + 1, TAG_END);
    TV_MFree(edit);
    VLM_GetTSPositions(document);
    driver::RunUntilIdle();
  }
  void TearDown() override {
    // The hook's data is a local of the test, so the hook is taken out before the rest is torn
    // down.
    TV_TestSetRequesterHook(nullptr, nullptr);
    ComposeTest::TearDown();
  }
  DWindow *window = nullptr;
};

// The favourites group lists the font's favourites; its characters show
// their compose keys and code, and Insert puts the chosen one in with its
// font while the selector stays open.
TEST_F(CharacterSelector, FavouritesAreChosenAndInsertedWhileItStaysOpen) {
  // The setting's name comes first, then the group's name and its codes. 2014h and 8212 are the
  // same character, 0x2014.
  const char *favourites[] = {"SETCHARACTERFAVORITES", "Dashes", "0x2013", "2014h", "8212", "0E9h"};
  TV_SetAppArgCV(vlmApp, 6, favourites);
  Seen seen;
  TV_TestSetRequesterHook(useSelector, &seen);
  ASSERT_EQ(run("StartRecording"), 1);
  Rinsert_special();
  ASSERT_EQ(seen.times, 1);
  ASSERT_GE(seen.blocks.size(), 3u);
  EXPECT_EQ(seen.blocks[0].rfind("All (", 0), 0u) << seen.blocks[0];
  // Four words but three different characters, so the heading says 3, while é is still picked from
  // the fourth cell.
  EXPECT_EQ(seen.blocks[1], "Dashes (3 glyphs)");
  EXPECT_EQ(seen.blocks[2].rfind("Basic Latin (", 0), 0u) << seen.blocks[2];
  EXPECT_EQ(seen.closeLabel, TV_GetString(vlmApp, 101, 589));
  EXPECT_EQ(seen.dashKeys, "n -");
  // 8211 is 0x2013 in decimal, and the 233 below is 0xE9.
  EXPECT_EQ(seen.dashCode, "8211");
  EXPECT_EQ(seen.accentKeys, "e '");
  EXPECT_EQ(seen.accentCode, "233");
  // Each favourite drawn in its quarter-inch cell; the chosen é large in
  // the sample, taller than a cell.
  for (const ControlInk &cell : seen.cells) EXPECT_GT(cell.count, 0);
  EXPECT_GT(seen.sample.count, 100);
  EXPECT_GT(seen.sample.bottom - seen.sample.top, seen.cells[3].bottom - seen.cells[3].top);
  // One click on Insert records two lines, the font first and then the character.
  ASSERT_EQ(seen.whileOpen.size(), 2u) << (seen.whileOpen.empty() ? "" : seen.whileOpen[0]);
  EXPECT_EQ(seen.whileOpen[0].rfind("SETFONT ", 0), 0u) << seen.whileOpen[0];
  EXPECT_NE(seen.whileOpen[0].find(fontName), std::string::npos) << "the selector's font";
  EXPECT_EQ(seen.whileOpen[1], "INSERTCHAR UNICODE 233");
  int32_t length = 0;
  // The stream begins with its length, which here serves as the end of the range read back.
  std::memcpy(&length, TV_MHLock(article->text), sizeof length);
  TV_MHUnlock(article->text);
  EXPECT_EQ(textOf(prefix, static_cast<uint32_t>(length)), U"x\u00E9") << "one character in, none on closing";
}

}  // namespace
