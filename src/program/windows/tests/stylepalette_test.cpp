// The style palette and the program's style lists without a display: the
// list it shows for each kind, the current entry for the selection's
// attributes, and the command lines a chosen row issues.
#include <filesystem>
#include <memory>
#include <string>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "host_testing.h"
#include "styles/styles.h"
#include "tests/program_fixture.h"
#include "text/text.h"
#include "windows/tests/palette_fixture.h"
#include "windows/windows.h"

namespace {

using talvenor::vlm::windows::tagpaletteKind;
using talvenor::vlm::windows::tagpaletteWindow;

constexpr uint16_t kParagraphTab = 11, kObjectTab = 13, kList = 20, kMenu = 50;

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

  // A control event of the palette, as the framework sends it.
  static void send(uint16_t id, uintptr_t data = 0, uint16_t qualifiers = 0) {
    WinMsg message{};
    message.window = tagpaletteWindow();
    message.type = WINMSG_CONTROL;
    message.id = id;
    message.data = data;
    message.qualifiers = qualifiers;
    tag_event(&message);
  }
  static void setRow(int32_t row) {
    TV_SetReqObjAttr(tagpaletteWindow(), kList, CTRLATTR_Current, static_cast<uintptr_t>(row), TAG_END);
  }
  static void choose(int32_t row, uint16_t qualifiers = 0) {
    setRow(row);
    send(kList, 0, qualifiers);
  }
  static void menuEntry(uintptr_t entry) { send(kMenu, entry); }
  static void showKind(uint16_t tab) { send(tab); }

  Document *document = nullptr;
  DWindow *window = nullptr;
};

// What a file dialog answered for the test: the path, or cancelled when
// empty; what it was asked is kept.
struct DialogAnswer {
  std::string path;
  talvenor::host::FileDialogRequest asked;
  int32_t count = 0;
};
talvenor::host::FileDialogAnswer answerDialog(const talvenor::host::FileDialogRequest &request, void *data) {
  auto &answer = *static_cast<DialogAnswer *>(data);
  answer.asked = request;
  ++answer.count;
  if (answer.path.empty()) return {};
  return {true, {answer.path}};
}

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
  showKind(kObjectTab);
  EXPECT_EQ(tagpaletteKind(), STYLEKIND_OBJECT);
  EXPECT_EQ(attr(kObjectTab, CTRLATTR_State), 1u);
  EXPECT_EQ(attr(kParagraphTab, CTRLATTR_State), 0u);
  EXPECT_EQ(rowOf("Heading"), -1) << "object styles list no paragraph style";
  VLM_TestCloseDWindow(window);
  refresh_tagpalette();
  for (uint16_t id : {kParagraphTab, kObjectTab, kList}) EXPECT_EQ(attr(id, CTRLATTR_Disabled), 1u) << id;
}

// Delete issues DeleteStyleTag for the chosen row's style and the style
// is gone; a locked style, row 0 and the separators issue nothing.
TEST_F(StylePalette, DeleteRemovesTheChosenStyleButNeverALockedOne) {
  const int32_t heading = rowOf("Heading");
  ASSERT_GT(heading, 0) << listed();
  setRow(heading);
  const std::string lines = recordedBy([] { menuEntry(3); });
  EXPECT_TRUE(inOrder(lines, {"DELETESTYLETAG", "STYLETAG", "Heading"})) << lines;
  refresh_tagpalette();
  EXPECT_EQ(rowOf("Heading"), -1) << listed();

  const int32_t body = rowOf("Body");
  ASSERT_GT(body, 0) << listed();
  StyleTag *tag = reinterpret_cast<StyleTag *>(TV_GetNodeAttr(TV_FindNodePos(shown(), body), NODEATTR_UserData));
  ASSERT_NE(tag, nullptr);
  tag->flags |= STYLEFLAG_LOCKED;
  setRow(body);
  EXPECT_EQ(recordedBy([] { menuEntry(3); }), "") << "a locked style stays";
  setRow(0);
  for (const uintptr_t entry : {3u, 4u, 6u}) EXPECT_EQ(recordedBy([&] { menuEntry(entry); }), "") << entry;
  EXPECT_GT(rowOf("Body"), 0);
}

// Save, save as and append of each family, one table: the entry, the kind
// shown, whether a dialog asks (and what it answers), and the line issued.
// Text styles save to the default file and ask on save as; object styles
// ask on save and write the default file on save as, as their dialog does.
TEST_F(StylePalette, SaveSaveAsAndAppendWriteAndReadTheFamilysFiles) {
  const std::string chosen = path("chosen.tag");
  char *made = TV_CreatePath(vlmApp, FOLDER_PREFERENCES, "Vellumet5 Text Styles.tag");
  ASSERT_NE(made, nullptr);
  const std::string textDefault = made;
  TV_FreePath(made);
  made = TV_CreatePath(vlmApp, FOLDER_PREFERENCES, "Vellumet5 Object Styles.tag");
  ASSERT_NE(made, nullptr);
  const std::string objectDefault = made;
  TV_FreePath(made);
  std::filesystem::create_directories(std::filesystem::path(textDefault).parent_path());
  ASSERT_EQ(run("NewStyleTag Frame OBJECT"), 1) << errorText();

  struct Case {
    uint16_t tab;
    uintptr_t entry;
    bool asks;
    std::string answer;              // empty: the dialog is cancelled
    std::vector<std::string> words;  // empty: nothing issued
  };
  const Case cases[] = {
      {kParagraphTab, 7, false, "", {"SAVESTYLETAGS", "TEXT", "FILE", textDefault}},
      {kParagraphTab, 8, true, chosen, {"SAVESTYLETAGS", "TEXT", "FILE", chosen}},
      {kParagraphTab, 8, true, "", {}},
      {kParagraphTab, 5, true, "", {}},
      {kObjectTab, 7, true, chosen, {"SAVESTYLETAGS", "OBJECT", "FILE", chosen}},
      {kObjectTab, 8, false, "", {"SAVESTYLETAGS", "OBJECT", "FILE", objectDefault}},
      {kObjectTab, 5, true, chosen, {"APPENDSTYLETAGS", "OBJECT", "FILE", chosen}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "tab " << c.tab << " entry " << c.entry);
    showKind(c.tab);
    DialogAnswer answer{c.answer, {}, 0};
    talvenor::host::test::SetFileDialogAnswerer(answerDialog, &answer);
    const std::string lines = recordedBy([&] { menuEntry(c.entry); });
    talvenor::host::test::SetFileDialogAnswerer(nullptr, nullptr);
    EXPECT_EQ(answer.count, c.asks ? 1 : 0);
    if (c.asks) {
      EXPECT_FALSE(answer.asked.title.empty());
    }
    if (c.asks && answer.asked.mode == talvenor::host::FileDialogMode::Save) {
      EXPECT_EQ(answer.asked.name.rfind("Vellumet5", 0), 0u) << "offers the default name: " << answer.asked.name;
    }
    if (c.words.empty()) {
      EXPECT_EQ(lines, "");
    } else {
      EXPECT_TRUE(inOrder(lines, c.words)) << lines;
      if (c.words.front() == "SAVESTYLETAGS") {
        EXPECT_TRUE(std::filesystem::exists(c.words.back())) << c.words.back();
      }
    }
  }

  // The text styles saved, one deleted, appended back from the file.
  showKind(kParagraphTab);
  refresh_tagpalette();
  const int32_t heading = rowOf("Heading");
  ASSERT_GT(heading, 0) << listed();
  setRow(heading);
  menuEntry(3);
  refresh_tagpalette();
  ASSERT_EQ(rowOf("Heading"), -1) << listed();
  DialogAnswer answer{textDefault, {}, 0};
  talvenor::host::test::SetFileDialogAnswerer(answerDialog, &answer);
  const std::string lines = recordedBy([] { menuEntry(5); });
  talvenor::host::test::SetFileDialogAnswerer(nullptr, nullptr);
  EXPECT_TRUE(inOrder(lines, {"APPENDSTYLETAGS", "TEXT", "FILE", textDefault})) << lines;
  refresh_tagpalette();
  EXPECT_GT(rowOf("Heading"), 0) << "appended back: " << listed();
  std::filesystem::remove(textDefault);
  std::filesystem::remove(objectDefault);
}

// A paragraph that only has its style shows the style's row plain; made
// bold by hand it shows the row with a trailing "+", and given its style
// again (which drops the local bold) plain once more.
TEST_F(StylePalette, AParagraphThatDiffersFromItsStyleShowsAPlus) {
  for (const char *line : {"BeginStyleTag STYLETAG Body", "SetTypeSize 14 STYLETAG Body", "EndStyleTag STYLETAG Body",
                           "DrawColumn 1i 1i 7i 9i PAGE 1"})
    ASSERT_EQ(run(line), 1) << line << ": " << errorText();
  const std::string frame = std::to_string(resultInt());
  for (const std::string &line : {"SelectText INOBJECT " + frame, std::string("Insert \"Some words\""),
                                  std::string("SelectText PARAGRAPH"), std::string("SetParagraphStyle Body")})
    ASSERT_EQ(run(line), 1) << line << ": " << errorText();
  const auto shownNow = [] {
    refresh_paragraphstyles();
    newta_tagpalette(1);
    return currentText();
  };
  EXPECT_EQ(shownNow(), "Body ") << listed();
  ASSERT_EQ(run("SetBold ON"), 1) << errorText();
  EXPECT_EQ(shownNow(), "Body+") << "bold by hand: " << listed();
  ASSERT_EQ(run("SetBold OFF"), 1) << errorText();
  EXPECT_EQ(shownNow(), "Body ") << "as its style again";
}

}  // namespace
