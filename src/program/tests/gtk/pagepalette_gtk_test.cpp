// The page and colour palettes as GTK shows them: opened from their
// preference lines, the page palette's cells drawn where its layout puts
// them, and a double-click through the X server on a page shows that page
// in the document window as the page walk draws it.
#include <string>
#include <utility>

#include "documents/documents.h"
#include "screen_fixture.h"
#include "windows/windows.h"

namespace {

using screen::ScreenTest;
using talvenor::vlm::windows::colorpaletteWindow;
using talvenor::vlm::windows::maintoolboxWindow;
using talvenor::vlm::windows::PagePaletteCell;
using talvenor::vlm::windows::pagepaletteCells;
using talvenor::vlm::windows::pagepaletteWindow;
namespace driver = talvenor::host::test;
namespace host = talvenor::host;

constexpr uint16_t kPages = 20;

class GtkPagePalette : public ScreenTest {
 protected:
  std::string settingsLines() const override {
    return "MAINTOOLBOX SHOW VBLOCK AT 20 700\n"
           "PAGEPALETTE SHOW AT 900 60 SIZE 300 260\n"
           "COLORPALETTE SHOW AT 900 500\n";
  }

  // A facing document of six pages with text on page 4, in a window at
  // half size, the page palette showing its pages.
  DWindow *sixPages() {
    Document *document = VLM_TestCreateDocument(6, 1);
    if (!document) return nullptr;
    document->le.pagenumbering.modes = NUMBERING_CUSTOM << 4;
    document->le.pagenumbering.length = 6;
    DWindow *window = VLM_TestOpenDWindow(document, 700, 600, 500);
    if (!window) return nullptr;
    for (const std::string &line : {std::string("DrawColumn 1i 1i 7i 9i PAGE 4")})
      if (run(line) != 1) return nullptr;
    const std::string frame = std::to_string(resultInt());
    for (const std::string &line :
         {"SelectText INOBJECT " + frame, std::string("SetFont \"DejaVu Sans\""), std::string("SetTypeSize 24pt"),
          std::string("Insert \"" + std::string(kText) + "\""), std::string("SelectObject NONE"),
          std::string("DisplayGrid HIDE"), std::string("DisplayGuides HIDE")})
      if (run(line) != 1) return nullptr;
    TV_RevealWindow(window->window);
    runUntil([&] { return driver::WindowOnScreen(hostOf(window->window)); });
    refresh_pagepalette();
    settle();
    return window;
  }

  static host::Rect frameOf(WindowHandle *window, uint16_t id) {
    const CtrlHandle *control = getcontrol(static_cast<CtrlHandle *>(window->maintree), id);
    return control ? host::ViewFrame(static_cast<host::View *>(control->view)) : host::Rect{};
  }

  static PagePaletteCell cell(uint32_t page) {
    for (const PagePaletteCell &c : pagepaletteCells())
      if (c.page == page) return c;
    ADD_FAILURE() << "no cell for page " << page;
    return {};
  }

  static int brightness(uint32_t rgb) { return int((rgb >> 16) & 0xFF) + int((rgb >> 8) & 0xFF) + int(rgb & 0xFF); }
};

TEST_F(GtkPagePalette, OpensFromItsLineDrawsItsCellsAndADoubleClickShowsPageFour) {
  settle();
  for (WindowHandle *palette : {maintoolboxWindow(), pagepaletteWindow(), colorpaletteWindow()}) {
    ASSERT_NE(palette, nullptr) << "the preference lines open the toolbox, the page and the colour palette";
    EXPECT_TRUE(runUntil([&] { return driver::WindowOnScreen(hostOf(palette)); }));
  }
  DWindow *window = sixPages();
  ASSERT_NE(window, nullptr) << errorText();
  WindowHandle *palette = pagepaletteWindow();
  ASSERT_EQ(pagepaletteCells().size(), 6u);

  // A click selects page 4; the snapshot shows every cell's top edge in the
  // icon's outline, and page 4's inside filled darker than the others'.
  const host::Rect area = frameOf(palette, kPages);
  const PagePaletteCell four = cell(4);
  driver::Click(hostOf(palette), area.x + four.x + four.width / 2, area.y + four.y + four.height / 2,
                host::kButtonPrimary, 1, 0);
  settle();
  ASSERT_TRUE(runUntil([] { return cell(4).selected; })) << "the click selects page 4";
  const auto picture = shot(palette, "palette_pages.png");
  ASSERT_NE(picture, nullptr);
  const uint32_t background = picture->pixel(area.x + 2, area.y + area.height - 3);
  for (const PagePaletteCell &c : pagepaletteCells()) {
    const int x = area.x + c.x + c.width / 2, y = area.y + c.y;
    EXPECT_NE(picture->pixel(x, y), background) << "the top edge of page " << c.page << " is drawn";
  }
  // Two corners of the fill, clear of the number in the middle.
  for (const PagePaletteCell &c : pagepaletteCells())
    for (const auto &[dx, dy] : {std::pair{4, 5}, std::pair{c.width - 5, c.height - 5}}) {
      const uint32_t rgb = picture->pixel(area.x + c.x + dx, area.y + c.y + dy);
      if (c.page == 4)
        EXPECT_LT(brightness(rgb), 150) << "page 4 is filled dark at +" << dx << "+" << dy << ": " << std::hex << rgb;
      else
        EXPECT_GT(brightness(rgb), 600) << "page " << c.page << " is light at +" << dx << "+" << dy << ": " << std::hex
                                        << rgb;
    }

  // The double-click shows page 4 in the document window.
  driver::Click(hostOf(palette), area.x + four.x + four.width / 2, area.y + four.y + four.height / 2,
                host::kButtonPrimary, 2, 0);
  EXPECT_TRUE(runUntil([&] { return window->pagenumber == 4; })) << "shows page " << window->pagenumber;
  expectPageWalk(window, "palette_pages_page4");
}

}  // namespace
