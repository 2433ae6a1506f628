// The style palette and the program's style lists without a display: the
// list it shows for each kind, the current entry for the selection's
// attributes, and the command lines a chosen row issues.
#include <memory>
#include <string>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "styles/styles.h"
#include "tests/program_fixture.h"
#include "text/text.h"
#include "windows/tests/palette_fixture.h"
#include "windows/windows.h"

namespace {

using talvenor::vlm::windows::tagpaletteKind;
using talvenor::vlm::windows::tagpaletteWindow;

constexpr uint16_t kParagraphTab = 11, kObjectTab = 13, kList = 20;

class StylePalette : public PaletteTest {
 protected:
  // A document with paragraph styles "Heading" and "Body", its window and
  // the palette.
  void SetUp() override {
    PaletteTest::SetUp();
    document = VLM_TestCreateDocument(1, 0);
    ASSERT_NE(document, nullptr);
    window = VLM_TestOpenDWindow(document, 600, 400, 1000);
    ASSERT_NE(window, nullptr);
    for (const char *line : {"NewStyleTag Heading PARAGRAPH", "NewStyleTag Body PARAGRAPH"})
      ASSERT_EQ(run(line), 1) << line << ": " << errorText();
    VLM_OpenPalette(PALETTE_STYLE);
    ASSERT_NE(tagpaletteWindow(), nullptr);
    refresh_tagpalette();  // as the interface refresh does once the window is current
  }

  static uintptr_t attr(uint16_t id, uint32_t tag) { return TV_GetReqObjAttr(tagpaletteWindow(), id, tag); }
  // The list of every style of the kind the palette shows, where the
  // program keeps it.
  static List *shown() {
    const uint16_t kind = tagpaletteKind();
    return gd->stylelists[kind == STYLEKIND_OBJECT ? 1 : kind == STYLEKIND_CHARACTER ? 2 : 3];
  }

  // The position of the entry whose text begins with `name`, or -1.
  static int32_t rowOf(const std::string &name) {
    int32_t row = 0;
    for (void *node = TV_FirstNode(shown()); node; node = TV_NextNode(node), ++row) {
      const auto *text = reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name));
      if (text && std::string(text).rfind(name, 0) == 0) return row;
    }
    return -1;
  }
  static std::string currentText() {
    const auto row = static_cast<int32_t>(attr(kList, CTRLATTR_Current));
    void *node = row >= 0 ? TV_FindNodePos(shown(), row) : nullptr;
    const auto *text = node ? reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name)) : nullptr;
    return text ? text : "<none>";
  }

  // Every entry of the shown list, for failure messages.
  static std::string listed() {
    std::string all;
    for (void *node = TV_FirstNode(shown()); node; node = TV_NextNode(node)) {
      const auto *text = reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name));
      all.append("[").append(text ? text : "-").append("]");
    }
    return all;
  }

  static void choose(int32_t row, uint16_t qualifiers = 0) {
    TV_SetReqObjAttr(tagpaletteWindow(), kList, CTRLATTR_Current, static_cast<uintptr_t>(row), TAG_END);
    WinMsg message{};
    message.window = tagpaletteWindow();
    message.type = WINMSG_CONTROL;
    message.id = kList;
    message.qualifiers = qualifiers;
    tag_event(&message);
  }

  Document *document = nullptr;
  DWindow *window = nullptr;
};

TEST_F(StylePalette, AChosenRowAppliesItsStyleAndRowZeroNone) {
  ASSERT_EQ(tagpaletteKind(), STYLEKIND_PARAGRAPH);
  const int32_t heading = rowOf("Heading");
  ASSERT_GT(heading, 0) << listed();
  EXPECT_LT(rowOf("Body"), heading) << "sorted by name";
  const std::string lines = recordedBy([&] { choose(heading); });
  EXPECT_TRUE(inOrder(lines, {"SETPARAGRAPHSTYLE", "Heading"})) << lines;
  const std::string none = recordedBy([&] { choose(0); });
  EXPECT_TRUE(inOrder(none, {"SETPARAGRAPHSTYLE", "\"\""})) << "row 0 names no style: " << none;
}

TEST_F(StylePalette, MixedParagraphStylesShowTheMixedEntryAndOneStyleItsRow) {
  auto attributes = std::make_unique<TextAttributes>();
  talvenor::vlm::setName(attributes->paragraphTag, "Body");
  newta_paragraphstyles(attributes.get());
  newta_tagpalette(1);
  EXPECT_EQ(currentText().rfind("Body", 0), 0u) << currentText();
  attributes->mixedBits[0] |= TEXTBIT_MASK(TABIT_PARAGRAPHTAG);
  newta_paragraphstyles(attributes.get());
  newta_tagpalette(1);
  EXPECT_EQ(attr(kList, CTRLATTR_Current), 0u) << "the mixed entry heads the list: " << currentText();
  newta_paragraphstyles(nullptr);
  newta_tagpalette(1);
  EXPECT_EQ(static_cast<int32_t>(attr(kList, CTRLATTR_Current)), -1) << "nothing to describe: no entry";
}

TEST_F(StylePalette, TheTabsChooseTheKindAndWithoutAWindowTheControlsAreDisabled) {
  WinMsg message{};
  message.window = tagpaletteWindow();
  message.type = WINMSG_CONTROL;
  message.id = kObjectTab;
  tag_event(&message);
  EXPECT_EQ(tagpaletteKind(), STYLEKIND_OBJECT);
  EXPECT_EQ(attr(kObjectTab, CTRLATTR_State), 1u);
  EXPECT_EQ(attr(kParagraphTab, CTRLATTR_State), 0u);
  EXPECT_EQ(rowOf("Heading"), -1) << "object styles list no paragraph style";
  VLM_TestCloseDWindow(window);
  refresh_tagpalette();
  for (uint16_t id : {kParagraphTab, kObjectTab, kList}) EXPECT_EQ(attr(id, CTRLATTR_Disabled), 1u) << id;
}

}  // namespace
