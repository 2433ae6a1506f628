// The Spell Check palette as GTK lays it out, stopped on an unknown word
// with the engine's suggestions: every control it shows lies inside the
// window and none over another, the suggestion list shows its rows, the
// word field the word, and the message field is hidden.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "common/global.h"
#include "compose/compose.h"
#include "objects/objects.h"
#include "screen_fixture.h"
#include "tests/requester_fixture.h"
#include "text/spell_internal.h"
#include "text/text.h"
#include "windows/windows.h"

namespace spelling_gtk_test {
namespace {

using screen::Layout;
using screen::ScreenTest;
namespace driver = talvenor::host::test;
namespace host = talvenor::host;

// Control ids in the palette, used as keys into the layout's map; layoutOf asks for ids 1 to 99,
// so these are among them.
constexpr uint16_t kSuggestions = 11, kMessage = 13, kWord = 15;

// The dark pixels of a part of a picture.
int32_t inkIn(const Picture &picture, const host::Rect &area) {
  // A pixel counts as dark when none of its channels is above 110: 0x6E6E6E counts, 0x6F0000 does
  // not. The loops stop at the picture's right and bottom edges, so an area reaching past them is
  // counted only as far as the picture goes.
  int32_t ink = 0;
  for (int32_t y = area.y; y < area.y + area.height && y < picture.height(); ++y)
    for (int32_t x = area.x; x < area.x + area.width && x < picture.width(); ++x)
      ink += !screen::differ(picture.pixel(x, y), 0x000000, 110);
  return ink;
}

class GtkSpelling : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // A skip or a fatal failure in the base SetUp returns only from that function, so it has to be
    // checked here before gd is used.
    if (IsSkipped() || HasFatalFailure()) return;
    bool american = false;
    for (void *engine = gd->languagemodules ? TV_FirstNode(gd->languagemodules) : nullptr; engine;
         engine = TV_NextNode(engine))
      if (const auto *name = reinterpret_cast<const char *>(TV_GetNodeAttr(engine, NODEATTR_Name)))
        american = american || std::string(name) == "American";
    if (!american) GTEST_SKIP() << "the American language engine is not in the run tree";
    // A word list of the test's own, read before the engine's.
    char *path = TV_CreatePath(vlmApp, FOLDER_DICTIONARIES, "American.Spelling");
    // The path object takes its own copy of the string, which is why the original can be freed
    // before the list is written.
    ASSERT_NE(path, nullptr);
    const std::filesystem::path list(path);
    TV_FreePath(path);
    std::filesystem::create_directories(list.parent_path());
    // Each word follows a byte holding its length. The literals are split because a hex escape
    // takes every hex digit after it: "\x03cat" would read the c and the a as part of the number.
    std::ofstream(list, std::ios::binary) << "\x03"
                                             "cat"
                                             "\x05"
                                             "hello"
                                             "\x03"
                                             "the";
    window = emptyWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(run("DrawColumn 1i 1i 4i 3i"), 1) << errorText();
    Object *frame = talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
    ASSERT_NE(frame, nullptr);
    Article *article = nullptr;
    int32_t position = -1;
    ASSERT_TRUE(VLM_FindArticle(frame, &article, &position));
    const std::string text = "the cat helo";
    // The stream holds the length at its start and the characters from TEXTSTREAM_HEADER on: here
    // 12, then the 12 bytes of "the cat helo". Only "helo" is missing from the word list above.
    ASSERT_TRUE(TV_MHRealloc(article->text, TEXTSTREAM_HEADER + text.size()));
    const auto length = static_cast<int32_t>(text.size());
    std::memcpy(article->text->data, &length, sizeof length);
    std::memcpy(static_cast<uint8_t *>(article->text->data) + TEXTSTREAM_HEADER, text.data(), text.size());
    settle();
  }
  void TearDown() override {
    // GoogleTest calls TearDown after a skipped or failed SetUp too, so gd may still be null. The
    // palette is closed before the base class ends the program.
    if (gd) close_spellcheck();
    ScreenTest::TearDown();
  }

  DWindow *window = nullptr;
};

TEST_F(GtkSpelling, TheSpellCheckPaletteStoppedOnAWordShowsItsControlsApart) {
  Rspell_check();
  WindowHandle *palette = talvenor::vlm::spellcheckPalette();
  ASSERT_NE(palette, nullptr);
  ASSERT_TRUE(runUntil([&] { return driver::WindowOnScreen(hostOf(palette)); }));
  settle();
  const Layout layout = layoutOf(palette);
  // The pop-up, the word, the list, six buttons.
  expectUsable(layout, "spell check", 9);
  // Checked first because at() throws on an id the layout lacks.
  ASSERT_TRUE(layout.controls.count(kSuggestions) && layout.controls.count(kWord) && layout.controls.count(kMessage));
  EXPECT_TRUE(layout.controls.at(kSuggestions).visible);
  EXPECT_FALSE(layout.controls.at(kMessage).visible) << "the list shows in the message's place";
  const auto *word = reinterpret_cast<const char *>(TV_GetReqObjAttr(palette, kWord, CTRLATTR_String));
  EXPECT_STREQ(word ? word : "", "helo");
  const std::unique_ptr<Picture> picture = shot(palette, "spellcheck_stopped.png");
  ASSERT_NE(picture, nullptr);
  EXPECT_GE(picture->width(), layout.size.width);
  EXPECT_GT(inkIn(*picture, layout.controls.at(kSuggestions).placed), 20) << "the suggestion is drawn in the list";
  EXPECT_GT(inkIn(*picture, layout.controls.at(kWord).placed), 20) << "the word is drawn in its field";
}

}  // namespace
}  // namespace spelling_gtk_test
