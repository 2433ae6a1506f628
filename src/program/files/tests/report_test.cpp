// The document report: the lines a document's texts, objects, style tags
// and revisions give, the sections the boxes choose, the paint walk through
// style tags (rings of tags included), the dialog driven as a user drives
// it, and the report saved through the ASCII text filter and read back.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "files/files.h"
#include "objects/objects.h"
#include "styles/styles.h"
#include "tests/requester_fixture.h"
#include "tests/textdoc_fixture.h"
#include "tests/testfont.h"
#include "text/text.h"
#include "windows/windows.h"

namespace report_test {

TextData reference(uint8_t code, const std::string &name) {
  return command(code, 0, TextData{static_cast<uint8_t>(name.size())} + chars(name));
}
TextData fill(const TextData &items) { return command(100, 0, items); }
TextData colour(const std::string &name) {
  const TextData block = reference(STYLETAG_COLOR, name);
  return command(102, 0, TextData{1, static_cast<uint8_t>(block.size())} + block);
}
const TextData kParagraphEnd = command(TEXT_NEWPARA, TEXTFLAG_STRUCTURAL);

std::vector<std::string> splitLines(const std::string &text, const std::string &end) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t found; (found = text.find(end, at)) != std::string::npos; at = found + end.size())
    lines.push_back(text.substr(at, found - at));
  if (at < text.size()) lines.push_back(text.substr(at));
  return lines;
}

// The report record as the dialog makes it, freed with the test.
struct Report {
  ReportRecord record{};
  explicit Report(LayoutElement *element) {
    for (List **list : {&record.lines, &record.flagged, &record.others, &record.colors, &record.styletags,
                        &record.fonts, &record.articles, &record.revisions})
      *list = TV_CreateList(vlmApp, TAG_END);
    record.text = TV_MHAlloc(vlmApp, 1, 0);
    record.element = element;
    record.sections = REPORT_ALLSECTIONS;
  }
  ~Report() {
    TV_MHFree(record.text);
    for (List *list : {record.lines, record.flagged, record.others, record.colors, record.styletags, record.fonts,
                       record.articles, record.revisions})
      TV_FreeList(list);
  }
  Report(const Report &) = delete;
  Report &operator=(const Report &) = delete;

  // The shown text, a line each.
  std::vector<std::string> build(uint32_t sections = REPORT_ALLSECTIONS) {
    record.sections = sections;
    if (!buildreport(&record)) return {};
    const std::string text(static_cast<const char *>(record.text->data), record.textlength);
    EXPECT_TRUE(text.empty() || text.ends_with("\r\n")) << "every line ends with CR LF";
    return splitLines(text, "\r\n");
  }
};

// The lines of a section: those after its heading up to the next empty line.
std::vector<std::string> section(const std::vector<std::string> &lines, const char *heading) {
  std::vector<std::string> found;
  size_t at = 0;
  while (at < lines.size() && lines[at] != heading) ++at;
  for (++at; at < lines.size() && !lines[at].empty(); ++at) found.push_back(lines[at]);
  return found;
}

class DocumentReport : public TextDocumentTest {
 protected:
  bool makeTags(const std::vector<std::string> &lines) {
    for (const std::string &line : lines)
      if (!run("NewStyleTag " + line)) return false;
    return true;
  }
  std::string font;  // the font the named article is set in
  StyleTag *tag(const std::string &name) const {
    for (void *node = TV_FirstNode(document->le.styletags); node; node = TV_NextNode(node)) {
      auto *found = static_cast<StyleTag *>(node);
      if (std::string(found->name.text, found->name.text + found->name.length) == name) return found;
    }
    return nullptr;
  }
  static bool setData(StyleTag *tag, const TextData &data) {
    return tag && VLM_SetTagData(tag, data.data(), static_cast<uint32_t>(data.size()));
  }
  Object *picture(const std::string &file) {
    if (!run("DrawPicture 1 1 2 2 FILE " + file)) return nullptr;
    return talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
  }
  // A document of every kind of line: tagged text in an article without a
  // name, a named article overset in its frame, three pictures of two files
  // (one twice), a box whose object style names a colour, and revisions
  // logged out of order.
  void makeScene() {
    ASSERT_TRUE(
        makeTags({"Body PARAGRAPH", "Emph CHARACTER", "Red COLOR", "Blue COLOR", "Frame OBJECT", "Spare COLOR"}))
        << errorText();
    ASSERT_TRUE(setData(tag("Frame"), fill(colour("Blue"))));
    Article *unnamed = article(reference(STYLETAG_PARAGRAPH, "Body") + chars("ab") +
                               reference(STYLETAG_CHARACTER, "Emph") + fill(colour("Red")) + chars("c"));
    ASSERT_NE(unnamed, nullptr);
    unnamed->name.length = 0;
    // An inline object of the unnamed article is neither counted nor listed.
    ASSERT_NE(painted(reference(STYLETAG_OBJECT, "Frame"), unnamed, OBFLAG_FILLED), nullptr);
    // Far more text than its small column holds.
    ASSERT_EQ(run("DrawColumn 1i 1i 2i 1.5i PAGE 1"), 1) << errorText();
    const std::string column = std::to_string(resultInt());
    ASSERT_EQ(run("SelectText INOBJECT " + column), 1) << errorText();
    font = addTestFont(path("fonts"));
    if (font.empty()) GTEST_SKIP() << kNimbusRoman << " is not installed";
    ASSERT_EQ(run("SetFont \"" + font + "\""), 1) << errorText();
    for (int i = 0; i < 20; ++i)
      for (const char *line : {"Insert \"overset text\"", "InsertControl NEWPARAGRAPH"})
        ASSERT_EQ(run(line), 1) << line << ": " << errorText();
    Article *story = nullptr;
    ASSERT_EQ(VLM_FindArticle2(talvenor::vlm::objectOfId(column.c_str()), &story, nullptr), 1);
    ASSERT_EQ(VLM_SetArticleName(story, "Story"), 1);
    for (const char *file : {"/pics/sea.png", "/pics/Sky.png", "/pics/sea.png"})
      ASSERT_NE(picture(file), nullptr) << errorText();
    ASSERT_NE(painted(reference(STYLETAG_OBJECT, "Frame"), page2, OBFLAG_FILLED), nullptr);
    for (const char *version : {"2 0 USER Ann", "1 10 USER Bob", "1 2 USER Cy", "3 0"})
      ASSERT_EQ(run(std::string("LogRevision VERSION ") + version), 1) << errorText();
  }
};

TEST_F(DocumentReport, TheSectionsListWhatTheDocumentUses) {
  makeScene();
  if (IsSkipped() || HasFatalFailure()) return;
  Report report(&document->le);
  const std::vector<std::string> lines = report.build();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "Document: " + talvenor::vlm::nameText(document->le.name));

  EXPECT_EQ(section(lines, "Style tags"), (std::vector<std::string>{"  Body", "  Emph"}))
      << "an article without a name still gives its text's tags";
  EXPECT_EQ(section(lines, "Colour styles"), (std::vector<std::string>{"  Black", "  Blue", "  Red", "  White"}))
      << "Blue only through the object style that names it; Spare is used by nothing; Black and White are the "
         "standard paint's";
  EXPECT_EQ(section(lines, "Linked objects"), (std::vector<std::string>{"  /pics/sea.png (2)", "  /pics/Sky.png"}));
  EXPECT_EQ(section(lines, "Articles"), (std::vector<std::string>{"  [+] Story"}))
      << "the article without a name is not listed";
  const std::vector<std::string> revisions = section(lines, "Revisions");
  ASSERT_EQ(revisions.size(), 3u) << "a revision without a user has no name";
  for (size_t i = 0; i < revisions.size(); ++i) {
    const char *expected[] = {" 1.2 ", " 1.10", " 2.0 "};
    EXPECT_EQ(revisions[i].substr(2, 5), expected[i]) << revisions[i];
    EXPECT_TRUE(revisions[i].ends_with(i == 0 ? "-Cy" : i == 1 ? "-Bob" : "-Ann")) << revisions[i];
  }
  const std::vector<std::string> fonts = section(lines, "Fonts");
  EXPECT_EQ(fonts.size(), 2u) << "the standard font of the article without a name, and the story's";
  EXPECT_NE(std::find(fonts.begin(), fonts.end(), "  " + font), fonts.end());
  // The article's frames, three pictures and the box on page 2; the inline
  // box of the article without a name is not visited.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Objects: 6"), lines.end());
}

TEST_F(DocumentReport, EachBoxChoosesItsSectionAndNoneLeavesTheHeaders) {
  makeScene();
  if (IsSkipped() || HasFatalFailure()) return;
  Report report(&document->le);
  const std::vector<std::string> all = report.build();
  const std::vector<std::string> headers = report.build(0);
  ASSERT_FALSE(headers.empty());
  EXPECT_TRUE(headers.back().starts_with("Objects: ")) << headers.back();
  EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + headers.size()), headers);
  for (const std::string &line : headers) EXPECT_FALSE(line.empty() || line.starts_with("  ")) << line;
  const struct {
    uint32_t bit;
    const char *heading;
  } boxes[] = {{REPORT_FONTS, "Fonts"},          {REPORT_STYLETAGS, "Style tags"},
               {REPORT_COLORS, "Colour styles"}, {REPORT_FLAGGEDOBJECTS, "Linked objects"},
               {REPORT_ARTICLES, "Articles"},    {REPORT_REVISIONS, "Revisions"}};
  for (const auto &box : boxes) {
    const std::vector<std::string> one = report.build(box.bit);
    ASSERT_GT(one.size(), headers.size() + 2) << box.heading;
    EXPECT_EQ(one[headers.size()], "") << box.heading;
    EXPECT_EQ(one[headers.size() + 1], box.heading);
    EXPECT_EQ(section(one, box.heading), section(all, box.heading));
  }
  EXPECT_EQ(report.build(REPORT_OTHEROBJECTS), headers) << "an empty section gives not even its heading";
}

// Object styles that name one another in a ring, whatever its size, are
// walked once each; the colour at the far end is still found.
TEST_F(DocumentReport, StyleTagsNamingOneAnotherInARingEndTheWalk) {
  ASSERT_TRUE(makeTags({"Entry OBJECT", "A OBJECT", "B OBJECT", "C OBJECT", "D OBJECT", "Gold COLOR"})) << errorText();
  // The walk leaves out the tag it entered by, so the ring lies behind it.
  ASSERT_TRUE(setData(tag("Entry"), reference(STYLETAG_OBJECT, "A")));
  const struct {
    std::vector<std::string> ring;
  } rings[] = {{{"A"}}, {{"A", "B"}}, {{"A", "B", "C"}}, {{"A", "B", "C", "D"}}};
  ASSERT_NE(painted(reference(STYLETAG_OBJECT, "Entry"), page1, OBFLAG_FILLED), nullptr);
  for (const auto &r : rings) {
    SCOPED_TRACE(r.ring.size());
    for (size_t i = 0; i < r.ring.size(); ++i) {
      TextData data = reference(STYLETAG_OBJECT, r.ring[(i + 1) % r.ring.size()]);
      if (i + 1 == r.ring.size()) data = data + fill(colour("Gold"));
      ASSERT_TRUE(setData(tag(r.ring[i]), data));
    }
    Report report(&document->le);
    EXPECT_EQ(section(report.build(REPORT_COLORS), "Colour styles"), std::vector<std::string>{"  Gold"});
  }
}

// A reference longer than a style tag's name is cut to 64 bytes, at the
// end of the last whole character.
TEST_F(DocumentReport, ALongColourReferenceIsCutAfterAWholeCharacter) {
  const std::string longName = std::string(63, 'a') + "\xC3\xA9" + "bc";
  TextData name;
  for (char c : std::string(63, 'a')) name.push_back(static_cast<uint8_t>(c));
  name = name + unicode(U"\u00E9") + chars("bc");
  const TextData block = command(STYLETAG_COLOR, 0, TextData{static_cast<uint8_t>(name.size())} + name);
  ASSERT_NE(painted(command(102, 0, TextData{1, static_cast<uint8_t>(block.size())} + block), page1, OBFLAG_FILLED),
            nullptr);
  Report report(&document->le);
  EXPECT_EQ(section(report.build(REPORT_COLORS), "Colour styles"),
            std::vector<std::string>{"  " + std::string(63, 'a')});
}

// The dialog: it opens on the whole document with every box ticked, a box
// unticked and a chapter chosen rebuild the text it shows.
TEST_F(DocumentReport, TheDialogRebuildsAsTheUserChooses) {
  makeScene();
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_EQ(run("NewChapter Part 1"), 1) << errorText();
  DWindow *window = VLM_TestOpenDWindow(document, 600, 500, 1000);
  ASSERT_NE(window, nullptr);
  struct Seen {
    std::string opened, unticked, chapter;
    int32_t boxesOn = 0;
  } seen;
  RequesterUser user;
  user.parts[1024] = [&seen](WindowHandle *requester) {
    for (uint16_t box : {11, 12, 13, 14, 15, 16, 19})
      seen.boxesOn += TV_GetReqObjAttr(requester, box, CTRLATTR_State) ? 1 : 0;
    seen.opened = talvenor::vlm::fieldText(requester, 10);
    clickRequesterControl(requester, 13);
    talvenor::host::test::RunUntilIdle();
    seen.unticked = talvenor::vlm::fieldText(requester, 10);
    const int32_t row = requesterRow(requester, 18, "Part");
    ASSERT_GE(row, 0);
    TV_SetReqObjAttr(requester, 18, CTRLATTR_Current, row, TAG_END);
    clickRequesterControl(requester, 14);
    talvenor::host::test::RunUntilIdle();
    seen.chapter = talvenor::vlm::fieldText(requester, 10);
    clickRequesterControl(requester, 1);
  };
  TV_TestSetRequesterHook(answerRequester, &user);
  Rreports();
  TV_TestSetRequesterHook(nullptr, nullptr);
  ASSERT_EQ(user.opened, std::vector<uint16_t>{1024});
  EXPECT_EQ(seen.boxesOn, 7);
  EXPECT_NE(seen.opened.find("/pics/sea.png (2)"), std::string::npos) << seen.opened;
  EXPECT_EQ(seen.unticked.find("/pics/sea.png"), std::string::npos) << "linked objects unticked";
  EXPECT_NE(seen.unticked.find("[+] Story"), std::string::npos);
  EXPECT_NE(seen.chapter.find("Reported: "), std::string::npos) << "a chapter's path heads its report";
  EXPECT_NE(seen.chapter.find("Objects: 0\r\n"), std::string::npos) << "the chapter holds no object";
  EXPECT_EQ(seen.chapter.find("Story"), std::string::npos);
  VLM_TestCloseDWindow(window);
}

// Saved through the ASCII filter, the report is its lines' texts: no
// indent and no overset mark.
TEST_F(DocumentReport, TheSavedTextHoldsTheLinesWithoutTheirMarks) {
  if (!gd->filtermodules || !TV_FindNodeName(gd->filtermodules, "ASCII", 0, nullptr))
    GTEST_SKIP() << "the ASCII filter is not in the run tree";
  makeScene();
  if (IsSkipped() || HasFatalFailure()) return;
  Report report(&document->le);
  const std::vector<std::string> shown = report.build();
  const std::string file = path("report.txt");
  ASSERT_NE(TV_DoModule(gd->filtermodules, MODCMD_Save, MODSUB_FILTER_TEXT, &report.record, MODTAG_HostFunctions,
                        savetextmodfunctbl, MODTAG_Object, &report.record, MODINFO_Name, "ASCII", MODTAG_NoInteraction,
                        1, MODTAG_FileName, file.c_str(), TAG_END),
            0u);
  std::ifstream in(file, std::ios::binary);
  std::stringstream whole;
  whole << in.rdbuf();
  std::vector<std::string> saved = splitLines(whole.str(), "\n");
  for (std::string &line : saved)
    if (line.ends_with("\r")) line.pop_back();
  ASSERT_EQ(saved.size(), shown.size());
  for (size_t i = 0; i < shown.size(); ++i) {
    std::string expected = shown[i].starts_with("  ") ? shown[i].substr(2) : shown[i];
    if (expected.starts_with("[+] ")) expected = expected.substr(4);
    EXPECT_EQ(saved[i], expected);
  }
  EXPECT_NE(std::find(saved.begin(), saved.end(), "Story"), saved.end());
}

// The filter's other questions of the table get nothing, or success.
TEST_F(DocumentReport, TheSaveTableAnswersTheFilterAsItSays) {
  Report report(&document->le);
  auto resolve = reinterpret_cast<VLMHost_NewResolveFunc>(TV_FindModuleFunc(savetextmodfunctbl, 66));
  ASSERT_NE(resolve, nullptr);
  const TagItem with[] = {{MODTAG_Object, reinterpret_cast<uintptr_t>(&report.record)}, {TAG_END, 0}};
  EXPECT_EQ(resolve(1, MODSUB_FILTER_TEXT, MODCMD_Save, with), &report.record);
  clearError();
  const TagItem without[] = {{TAG_END, 0}};
  EXPECT_EQ(resolve(1, MODSUB_FILTER_TEXT, MODCMD_Save, without), nullptr);
  EXPECT_EQ(error(), 2u);
  auto old = reinterpret_cast<VLMHost_ResolveFunc>(TV_FindModuleFunc(savetextmodfunctbl, 10));
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old(1, 0, 0, &report.record), &report.record);
  for (uint32_t id : {11u, 13u}) EXPECT_NE(TV_FindModuleFunc(savetextmodfunctbl, id), nullptr) << id;
  auto next = reinterpret_cast<void *(*)(void *)>(TV_FindModuleFunc(savetextmodfunctbl, 11));
  EXPECT_EQ(next(&report.record), nullptr);
  auto attr = reinterpret_cast<int32_t (*)(void *, const TagItem *)>(TV_FindModuleFunc(savetextmodfunctbl, 16));
  EXPECT_EQ(attr(&report.record, without), 1);
}

}  // namespace report_test
