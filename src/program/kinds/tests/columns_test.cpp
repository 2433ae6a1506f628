// Text columns and the article commands: the column rectangles, DrawColumn,
// CreateColumns, EditColumn and GetColumn, frames made and removed, frames
// linked into chains and chains broken with their undo, the commands that
// name and read articles, and the plug-in functions of both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "TalvenorOS_testing.h"
#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "tests/program_fixture.h"
#include "text/text.h"

using namespace talvenor::vlm;

namespace {

using Bytes = std::vector<uint8_t>;
using Points = std::vector<std::pair<double, double>>;

Bytes chars(const std::string &text) { return Bytes(text.begin(), text.end()); }

std::string lower(std::string text) {
  // std::tolower is undefined for negative values, which a plain char may hold, hence the step
  // through unsigned char.
  for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

Bytes command(uint8_t code, uint8_t flags, const Bytes &payload = {}) {
  // A command in the text is a zero byte, its code, its flags and the length of its payload, then
  // the payload. The length is a single byte, so the helper serves payloads of up to 255 bytes.
  Bytes bytes = {0, code, flags, static_cast<uint8_t>(payload.size())};
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

// Joins pieces of text and commands into one stream; the left side is taken by value and so is not
// changed at the caller.
Bytes operator+(Bytes a, const Bytes &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Five bytes: the four of the header and one that turns the style on. Offsets in the break tests
// count these bytes as part of the text.
const Bytes kBoldOn = command(TEXT_BOLD, TEXTFLAG_STYLE, {1});
const Bytes kBoldOff = command(TEXT_BOLD, TEXTFLAG_STYLE, {0});

// The on-curve points of the output's path, consecutive repeats dropped.
Points endPoints(TVD_Output *output) {
  Points points;
  const TVD_Path *path = output->documentpath;
  const auto *data = static_cast<const uint8_t *>(path->elements->data);
  // The path is one run of bytes with elements of different sizes, so the walk has to read each
  // type to know how far the next element is.
  for (uint32_t at = 0; at < path->length;) {
    uint16_t type = 0;
    // Copied out rather than read through a cast pointer, since an element need not lie where its
    // type would be aligned. The same goes for the coordinates.
    std::memcpy(&type, data + at, sizeof type);
    type &= TVD_PATH_TYPEMASK;
    if (type == TVD_PATH_CLOSEPATH) {
      // A close element has no point of its own; reading one would take bytes of the element
      // before it.
      at += TVD_PATH_CLOSESIZE;
      continue;
    }
    const uint32_t size = type == TVD_PATH_CURVETO ? TVD_PATH_CURVESIZE : TVD_PATH_POINTSIZE;
    double xy[2];
    // The end point is the last pair of numbers in the element, for a curve as well as for a move
    // or a line.
    std::memcpy(xy, data + at + size - sizeof xy, sizeof xy);
    if (points.empty() || points.back() != std::make_pair(xy[0], xy[1])) points.emplace_back(xy[0], xy[1]);
    at += size;
  }
  return points;
}

// Fixture with a document of four pages. Most tests change it through script commands and then
// look at the article lists directly: an article holds containers in chain order, and each
// container ties one frame to it. Undo and redo are judged by comparing snapshots taken with
// chains.
class Columns : public ProgramTest {
 protected:
  void TearDown() override {
    // A test that stopped early may have left allocations failing, and the teardown of the base
    // class must not run under that.
    OS_TestFailAllocationsAfter(-1);
    ProgramTest::TearDown();
  }

  void SetUp() override {
    ProgramTest::SetUp();
    document = VLM_TestCreateDocument(4, 0);
    ASSERT_NE(document, nullptr);
    page1 = VLM_FindPage(&document->le, 1);
    ASSERT_NE(page1, nullptr);
  }

  // A column drawn by script on page 1, or NULL when the command failed.
  Object *draw(const std::string &words = "1i 1i 3i 4i") {
    if (!run("DrawColumn " + words + " PAGE 1")) return nullptr;
    // The command's result is the id of the new frame. It has to be read before another command
    // replaces it.
    return objectOfId(std::to_string(resultInt()).c_str());
  }

  static std::string idOf(const Object *object) { return std::to_string(object->id); }

  static Article *articleOf(Object *frame) {
    Article *article = nullptr;
    // Null means that the frame is in no article, which is the case for a column made by a plug-in
    // until it is given a container.
    return VLM_FindArticle2(frame, &article, nullptr) ? article : nullptr;
  }
  static Container *containerOf(Object *frame) {
    Container *container = nullptr;
    return VLM_FindArticle2(frame, nullptr, &container) ? container : nullptr;
  }

  // Writes a stream straight into the article, past editing, composing and undo. It returns
  // nothing so that ASSERT can be used; a caller carries on after a failure.
  static void setText(Article *article, const Bytes &items) {
    ASSERT_EQ(TV_MHRealloc(article->text, TEXTSTREAM_HEADER + items.size()), 1);
    const int32_t length = static_cast<int32_t>(items.size());
    // The stream begins with the number of item bytes, not counting the header itself.
    std::memcpy(article->text->data, &length, sizeof(length));
    if (!items.empty())
      std::memcpy(static_cast<uint8_t *>(article->text->data) + TEXTSTREAM_HEADER, items.data(), items.size());
  }
  static Bytes textOf(const Article *article) {
    const TextBytes text = textBytes(article->text);
    return Bytes(text.items, text.items + text.length);
  }

  // Ids are compared instead of pointers, because undo and redo may bring an object or article
  // back at another address.
  static std::vector<uint32_t> frameIds(const Article *article) {
    std::vector<uint32_t> ids;
    for (void *node = TV_FirstNode(article->containers); node; node = TV_NextNode(node))
      ids.push_back(static_cast<Container *>(node)->frame->id);
    return ids;
  }

  // Every article of the document: its frames in order and its text.
  using Chains = std::vector<std::pair<std::vector<uint32_t>, Bytes>>;
  // A snapshot by value: two of them are equal when the same articles come in the same order with
  // the same frames and the same bytes of text.
  Chains chains() const {
    Chains all;
    for (void *node = TV_FirstNode(document->le.articles); node; node = TV_NextNode(node)) {
      const auto *article = static_cast<Article *>(node);
      all.emplace_back(frameIds(article), textOf(article));
    }
    return all;
  }

  // A chain of frames on page 1 linked by script into one article.
  std::vector<Object *> chain(int32_t count) {
    std::vector<Object *> frames;
    // All frames lie on the same spot, so these chains are linked by id; a point would not tell
    // them apart.
    for (int32_t i = 0; i < count; ++i) frames.push_back(draw());
    // Every frame starts as an article of its own. Each link joins the next one to the end of the
    // first, so a count of 4 ends with one article of four containers.
    for (int32_t i = 1; i < count; ++i)
      EXPECT_EQ(run("SetTextRouting FROM OBJECTID " + idOf(frames[i - 1]) + " TO OBJECTID " + idOf(frames[i])), 1)
          << errorText();
    return frames;
  }

  TextSelect *select(Article *article, uint32_t start, uint32_t end) {
    TextEdit *edit = createtextedit_ARTICLE(article);
    if (!edit) return nullptr;
    // The edit is a temporary handle and is freed here; the selection made through it stays with
    // the article. Equal start and end make a caret.
    auto *made = reinterpret_cast<TextSelect *>(
        VLM_TextEditEvent(edit, TEE_ADDTEXTSELECT, TEETAG_Start, start, TEETAG_End, end, TAG_END));
    TV_MFree(edit);
    return made;
  }

  Points rectanglesOf(Object *column) {
    TVD_Output *output = gd->measuringoutput;
    // The measuring output is shared, so the path has to be emptied before the rectangles are
    // added to it.
    TVD_Newpath(output);
    EXPECT_EQ(fillpath_column(column, output), 1);
    return endPoints(output);
  }

  Document *document = nullptr;
  Page *page1 = nullptr;
};

// ------------------------------------------------------------- the road

class ColumnRoad : public ProgramTest {};

// Goes from an empty program to typed text with nothing prepared by the fixture, calling the
// editing functions directly; the next test does the same by script.
TEST_F(ColumnRoad, AColumnDrawnOnANewDocumentHoldsTheTextTypedIntoIt) {
  ASSERT_EQ(run("NewDocument Book"), 1);
  ASSERT_EQ(run("NewMasterPage Main 8.5i 11i"), 1);
  ASSERT_EQ(run("DrawColumn 1i 1i 7.5i 10i PAGE 1"), 1);
  // Kept at once, for the commands that follow put their own results in its place.
  const int32_t id = resultInt();
  Object *frame = objectOfId(std::to_string(id).c_str());
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->kind, KIND_COLUMN);
  Article *article = nullptr;
  ASSERT_EQ(VLM_FindArticle2(frame, &article, nullptr), 1);

  // Typing goes through a text selection and the insertion at it.
  TextEdit *edit = createtextedit_ARTICLE(article);
  // A selection of no length at the start is the caret that the insertion needs.
  ASSERT_NE(VLM_TextEditEvent(edit, TEE_ADDTEXTSELECT, TEETAG_Start, 0, TEETAG_End, 0, TAG_END), 0u);
  TV_MFree(edit);
  const std::string typed = "Hello, world.";
  ASSERT_EQ(insert_data(CurDocument, reinterpret_cast<const uint8_t *>(typed.data()),
                        static_cast<uint32_t>(typed.size()), nullptr, 0),
            1);

  ASSERT_EQ(run("GetArticleWordCount"), 1) << "the one text selection names the article";
  EXPECT_EQ(resultInt(), 2);
  ASSERT_EQ(run("GetArticleOverset"), 1);
  // Overset tells whether text is left over after the last frame; two words fit easily into a
  // column of 6.5 by 9 inches.
  EXPECT_EQ(resultText(), "FALSE");
  ASSERT_EQ(run("GetArticle FRAMES frames"), 1);
  const MacroVar *frames = variable("frames");
  ASSERT_NE(frames, nullptr);
  // One entry for the single frame and one for COUNT, which follows the ids.
  ASSERT_EQ(TV_CountNodes(frames->entries), 2);
  EXPECT_EQ(static_cast<MacroVar *>(TV_FirstNode(frames->entries))->integer, id);
  EXPECT_EQ(entry("frames", "COUNT")->integer, 1);
}

TEST_F(ColumnRoad, ScriptsSelectTheColumnAndTypeIntoIt) {
  ASSERT_EQ(run("NewDocument Book"), 1);
  ASSERT_EQ(run("NewMasterPage Main 8.5i 11i"), 1);
  ASSERT_EQ(run("DrawColumn 1i 1i 7.5i 10i PAGE 1"), 1);
  const int32_t id = resultInt();
  ASSERT_NE(id, 0);
  // The selection replaces the direct calls of the test above, and Insert then works on whatever
  // is selected.
  ASSERT_EQ(run("SelectText INOBJECT " + std::to_string(id)), 1) << errorText();
  ASSERT_EQ(run("Insert \"Hello, world.\""), 1) << errorText();
  ASSERT_EQ(run("GetArticleWordCount"), 1);
  EXPECT_EQ(resultInt(), 2);
  ASSERT_EQ(run("GetArticleOverset"), 1);
  EXPECT_EQ(resultText(), "FALSE");
  ASSERT_EQ(run("GetArticle FRAMES frames"), 1);
  const MacroVar *frames = variable("frames");
  ASSERT_NE(frames, nullptr);
  EXPECT_EQ(static_cast<MacroVar *>(TV_FirstNode(frames->entries))->integer, id);
  EXPECT_EQ(entry("frames", "COUNT")->integer, 1);

  // The same column found again by a point inside it.
  ASSERT_EQ(run("SelectText AT 2i 2i PAGE 1"), 1);
  ASSERT_EQ(run("Insert \"Oh. \""), 1) << errorText();
  ASSERT_EQ(run("GetArticleWordCount"), 1);
  EXPECT_EQ(resultInt(), 3);
}

// ------------------------------------------------------ the rectangles

TEST_F(Columns, EachColumnIsOneRectangleOfTheFrame) {
  Object *column = Mnew_column(page1, 0, 0, 1000, 500, nullptr);
  ASSERT_NE(column, nullptr);
  // The column count belongs to the container, so a frame outside any article has nothing to
  // divide it.
  EXPECT_EQ(rectanglesOf(column), (Points{{0, 0}, {1000, 0}, {1000, 500}, {0, 500}})) << "in no article: the box";

  Article *article = VLM_CreateArticle(&document->le, nullptr);
  ASSERT_EQ(VLM_AddContainer(article, column, nullptr, nullptr), 1);
  Container *container = containerOf(column);
  container->columns = 3;
  // Two gutters of 100 leave 800 of the 1000 for three columns. The division drops the remainder,
  // and each column starts 266 + 100 = 366 after the one before.
  container->gutter = 100;
  // (1000 - 200) / 3 = 266, so the last column ends 2 short of the edge.
  EXPECT_EQ(rectanglesOf(column), (Points{{0, 0},
                                          {266, 0},
                                          {266, 500},
                                          {0, 500},
                                          {366, 0},
                                          {632, 0},
                                          {632, 500},
                                          {366, 500},
                                          {732, 0},
                                          {998, 0},
                                          {998, 500},
                                          {732, 500}}));

  // The entry is a list node with room for the header and two widths after it. Its user data tells
  // what kind of setting it is, so widths and margins can share one list.
  void *entry = TV_CreateNode(vlmApp, sizeof(ColumnWidths) + 2 * sizeof(ColumnWidth), NODEATTR_UserData,
                              COLUMNSET_WIDTHS, TAG_END);
  ASSERT_NE(entry, nullptr);
  auto *widths = static_cast<ColumnWidths *>(entry);
  *widths = {2};
  // Each pair is a width and the gutter after it: the first column runs from 0 to 100, and the
  // second starts at 150 and ends at 450, though the frame goes on to 1000.
  widths->columns[0] = {100, 50};
  widths->columns[1] = {300, 0};
  container->settings = TV_CreateList(vlmApp, TAG_END);
  TV_AddNodeTail(container->settings, entry);
  // The count has to agree with the number of widths in the entry, which still stands at three
  // from the case above.
  container->columns = 2;
  EXPECT_EQ(rectanglesOf(column),
            (Points{{0, 0}, {100, 0}, {100, 500}, {0, 500}, {150, 0}, {450, 0}, {450, 500}, {150, 500}}))
      << "custom widths, not the frame's edge";

  // With no columns no rectangle is drawn, and the custom widths that are still in the list do not
  // bring one back.
  container->columns = 0;
  EXPECT_EQ(rectanglesOf(column), Points{}) << "no columns: an empty sub-path";
}

// ------------------------------------------------------------ DrawColumn

TEST_F(Columns, DrawColumnTakesColumnsAndGutterOnlyWithinTheirRanges) {
  // Read from the program's settings rather than written as a number, so the test follows whatever
  // default is in force.
  const COORD defaultGutter = gd->columngutter;
  struct Case {
    std::string words;
    uint16_t columns;
    COORD gutter;
  };
  // Columns are taken from 1 to 10000 and a gutter from 0 up. A value outside is passed over, not
  // moved to the nearest limit: 10001 gives 1 column and not 10000. The command succeeds all the
  // same.
  const Case cases[] = {
      {"", 1, defaultGutter},
      {"COLUMNS 3 GUTTER 0.5i", 3, kInch / 2},
      {"COLUMNS 0", 1, defaultGutter},
      {"COLUMNS 10001", 1, defaultGutter},
      {"COLUMNS 10000", 10000, defaultGutter},
      {"GUTTER -1", 1, defaultGutter},
  };
  for (const Case &c : cases) {
    Object *frame = draw("1i 1i 4i 4i " + c.words);
    ASSERT_NE(frame, nullptr) << c.words;
    Container *container = containerOf(frame);
    ASSERT_NE(container, nullptr) << c.words;
    EXPECT_EQ(container->columns, c.columns) << c.words;
    EXPECT_EQ(container->gutter, c.gutter) << c.words;
    EXPECT_EQ(articleOf(frame)->containercount, 1) << c.words;
  }
  Object *note = draw("1i 1i 4i 4i NOTE");
  ASSERT_NE(note, nullptr);
  // The three bits are tested together, as all of them have to be set.
  EXPECT_EQ(note->flags & 0x700u, 0x700u) << "a note is filled, stroked and does not print";
  const Column &box = *reinterpret_cast<Column *>(note);
  EXPECT_EQ(box.right - box.left, 3 * kInch);
}

TEST_F(Columns, DrawColumnWithoutFourCoordinatesMakesNothingAndUndoTakesAFrameBack) {
  const int32_t articles = TV_CountNodes(document->le.articles);
  // Three coordinates make the command fail before an article or an object exists, so there is
  // nothing for undo to take back.
  EXPECT_EQ(run("DrawColumn 1i 1i 3i"), 0);
  EXPECT_EQ(error(), 2u);
  EXPECT_EQ(TV_CountNodes(document->le.articles), articles);
  EXPECT_EQ(VLM_GetChildOB(page1), nullptr);

  Object *frame = draw();
  ASSERT_NE(frame, nullptr);
  // The id is kept as text, since the frame's pointer must not be used once undo has taken the
  // frame out. Redo gives it the same id again.
  const std::string id = idOf(frame);
  // A drawn frame brings its own article with it, and one Undo removes the two together.
  EXPECT_EQ(TV_CountNodes(document->le.articles), articles + 1);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(objectOfId(id.c_str()), nullptr);
  EXPECT_EQ(TV_CountNodes(document->le.articles), articles);
  ASSERT_EQ(run("Redo"), 1);
  ASSERT_NE(objectOfId(id.c_str()), nullptr);
  EXPECT_EQ(articleOf(objectOfId(id.c_str()))->containercount, 1);
}

// --------------------------------------------------------- CreateColumns

TEST_F(Columns, CreateColumnsLaysFramesOverPagesInOneArticle) {
  // Without a COLUMNS word the command takes its count from the master page's guides, which are
  // therefore set here.
  MasterPage *masterpage = static_cast<MasterPage *>(TV_FirstNode(document->le.masterpages));
  masterpage->columns = 3;
  ASSERT_EQ(run("CreateColumns PAGE 2 TO 4 IDLIST ids"), 1) << errorText();
  std::vector<int32_t> ids = integers("ids");
  // One whole-page frame for each of the pages 2, 3 and 4, and COUNT as the last entry.
  ASSERT_EQ(ids.size(), 4u);
  EXPECT_EQ(ids.back(), 3) << "COUNT";
  Object *first = objectOfId(std::to_string(ids[0]).c_str());
  Article *article = articleOf(first);
  ASSERT_NE(article, nullptr);
  // The last number is COUNT and no id, so it is left out of the comparison.
  EXPECT_EQ(frameIds(article), (std::vector<uint32_t>(ids.begin(), ids.end() - 1))) << "one article, page by page";
  EXPECT_EQ(containerOf(first)->columns, 3);
  for (int32_t i = 0; i < 3; ++i) {
    Object *frame = objectOfId(std::to_string(ids[i]).c_str());
    EXPECT_EQ(VLM_ParentPG(frame), VLM_FindPage(&document->le, 2 + i));
  }
  const Column &whole = *reinterpret_cast<Column *>(first);
  EXPECT_EQ(whole.left, masterpage->margininside) << "a single page: inside on the left";
  EXPECT_EQ(whole.right, masterpage->rect.right - masterpage->marginoutside);

  // INDIVIDUAL makes a frame of every column: three pages of three columns give nine ids, and
  // COUNT makes ten. Each frame then has a single column.
  ASSERT_EQ(run("CreateColumns PAGE 2 TO 4 INDIVIDUAL COLUMNS 3 GUTTER 0.25i IDLIST ids"), 1);
  ids = integers("ids");
  ASSERT_EQ(ids.size(), 10u);
  Article *individual = articleOf(objectOfId(std::to_string(ids[0]).c_str()));
  EXPECT_EQ(individual->containercount, 9);
  const Column &a = *reinterpret_cast<Column *>(objectOfId(std::to_string(ids[0]).c_str()));
  const Column &b = *reinterpret_cast<Column *>(objectOfId(std::to_string(ids[1]).c_str()));
  // The distance between two left edges is one column width and the gutter.
  EXPECT_EQ(b.left - a.left, (a.right - a.left) + kInch / 4) << "left to right, a gutter apart";
  EXPECT_EQ(containerOf(objectOfId(std::to_string(ids[1]).c_str()))->columns, 1);

  const int32_t articles = TV_CountNodes(document->le.articles);
  // A range that runs backwards is an empty one: the command succeeds and the list variable is
  // still written.
  ASSERT_EQ(run("CreateColumns PAGE 3 TO 2 IDLIST ids"), 1);
  EXPECT_EQ(integers("ids"), std::vector<int32_t>{0}) << "only COUNT 0";

  // The first Undo takes the empty run, which made a step of its own, and the second takes the
  // nine frames. Their shared article goes, while the one with the three whole-page frames stays.
  ASSERT_EQ(run("Undo"), 1);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(TV_CountNodes(document->le.articles), articles - 1) << "the nine frames went in one step";
}

TEST_F(Columns, CreateColumnsMakesMissingPagesAndGuidesOfNoColumnsGiveOne) {
  MasterPage *masterpage = static_cast<MasterPage *>(TV_FirstNode(document->le.masterpages));
  // Guides of no columns would leave a frame that cannot hold text, so one column is used.
  masterpage->columns = 0;
  // The document has four pages, so both of these have to be made before frames can be put on
  // them.
  ASSERT_EQ(run("CreateColumns PAGE 5 TO 6 UNLINKED IDLIST ids"), 1) << errorText();
  const std::vector<int32_t> ids = integers("ids");
  ASSERT_EQ(ids.size(), 3u);
  ASSERT_NE(VLM_FindPage(&document->le, 6), nullptr);
  Object *first = objectOfId(std::to_string(ids[0]).c_str());
  Object *second = objectOfId(std::to_string(ids[1]).c_str());
  EXPECT_NE(articleOf(first), articleOf(second)) << "UNLINKED: an article each";
  EXPECT_EQ(containerOf(first)->columns, 1);
  ASSERT_EQ(run("Undo"), 1);
  // Pages and frames are recorded in the same step; otherwise Undo would leave empty pages at the
  // end.
  EXPECT_EQ(VLM_FindPage(&document->le, 6), nullptr) << "the pages made go with the frames";
}

// ----------------------------------------------------- EditColumn, GetColumn

TEST_F(Columns, EditColumnRecolumnsWithUndoAndGetColumnReadsItBack) {
  Object *frame = draw("1i 1i 4i 4i COLUMNS 2");
  ASSERT_NE(frame, nullptr);
  // Two columns take three values: a width, the gutter, a width. They add up to the 3 inches of
  // the frame.
  ASSERT_EQ(run("SetTextFrame CUSTOMWIDTHS 1i 0.5i 1.5i OBJECTID " + idOf(frame)), 1) << errorText();
  Container *container = containerOf(frame);
  ASSERT_NE(container->settings, nullptr);
  ASSERT_EQ(TV_CountNodes(container->settings), 1);

  // Custom widths describe a fixed number of columns, so a new count makes them meaningless and
  // they are taken out.
  ASSERT_EQ(run("EditColumn COLUMNS 3 GUTTER 0.1i OBJECTID " + idOf(frame)), 1);
  EXPECT_EQ(container->columns, 3);
  EXPECT_EQ(container->gutter, kInch / 10);
  EXPECT_TRUE(TV_IsListEmpty(container->settings)) << "new columns drop the custom widths";
  ASSERT_EQ(run("GetColumn POSITION box COLUMNS n GUTTER g OBJECTID " + idOf(frame)), 1);
  EXPECT_EQ(resultInt(), static_cast<int32_t>(frame->id));
  EXPECT_EQ(variable("n")->integer, 3);
  ASSERT_NE(entry("box", "RIGHT"), nullptr);
  // Values come back in inches, as decimals, rather than in document units.
  EXPECT_FLOAT_EQ(entry("box", "RIGHT")->decimal, 4.0f);

  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(container->columns, 2);
  EXPECT_EQ(container->gutter, gd->columngutter);
  ASSERT_EQ(TV_CountNodes(container->settings), 1) << "the custom widths come back";
  // Fetched again after the Undo, since the entry had left the list and need not be the same node
  // as before.
  const auto *widths = static_cast<ColumnWidths *>(TV_FirstNode(container->settings));
  EXPECT_EQ(widths->columns[1].width, kInch * 3 / 2);

  // The frame grows from 3 to 6 inches. The gutter keeps its half inch, so the two widths have to
  // share 5.5 inches between them.
  ASSERT_EQ(run("EditColumn POSITION 1i 1i 7i 4i OBJECTID " + idOf(frame)), 1);
  EXPECT_EQ(widths->columns[0].width + widths->columns[1].width + widths->columns[0].gutter, 6 * kInch)
      << "the widths share out the new width, the gutter stays";

  Object *plain = Mnew_column(page1, 0, 0, 100, 100, nullptr);
  ASSERT_EQ(run("GetColumn COLUMNS n2 OBJECTID " + idOf(plain)), 1);
  // The command itself succeeds; a variable that has no value to take is simply not made.
  EXPECT_EQ(variable("n2"), nullptr) << "no article: no columns";
}

// --------------------------------------------------------- SetTextFrame

TEST_F(Columns, RemovingAnOnlyFrameWithTextNeedsForceAndUndoBringsBothBack) {
  // Taking the last frame from an article would leave its text with nowhere to be shown, so the
  // command refuses unless FORCE is given. A frame with no text is let go without it.
  Object *frame = draw();
  Article *article = articleOf(frame);
  setText(article, chars("words"));
  const std::string id = idOf(frame);
  const int32_t articles = TV_CountNodes(document->le.articles);

  EXPECT_EQ(run("SetTextFrame OFF OBJECTID " + id), 0);
  EXPECT_EQ(error(), 2u);
  EXPECT_EQ(articleOf(frame), article) << "nothing changed";

  ASSERT_EQ(run("SetTextFrame OFF FORCE OBJECTID " + id), 1);
  EXPECT_EQ(frame->flags & OBFLAG_TEXTFRAME, 0u);
  // Nothing else holds the article, so it leaves the document together with its last container.
  EXPECT_EQ(TV_CountNodes(document->le.articles), articles - 1) << "the article went with its frame";
  ASSERT_EQ(run("GetTextFrame OBJECTID " + id), 1);
  EXPECT_EQ(resultText(), "OFF");

  ASSERT_EQ(run("Undo"), 1);
  // The very same article comes back: undo keeps the removed one whole, with its text, and does
  // not build a new one.
  EXPECT_EQ(articleOf(frame), article);
  EXPECT_EQ(textOf(article), chars("words"));
  ASSERT_EQ(run("GetTextFrame COLUMNS n OBJECTID " + id), 1);
  EXPECT_EQ(resultText(), "ON");
  EXPECT_EQ(variable("n")->integer, 1);

  // TOGGLE makes a plain column a frame of an article of its own.
  Object *plain = Mnew_column(page1, 0, 0, 100, 100, nullptr);
  // TOGGLE looks at the present state: this column is no text frame yet, so it is made one.
  ASSERT_EQ(run("SetTextFrame TOGGLE OBJECTID " + idOf(plain)), 1);
  ASSERT_NE(articleOf(plain), nullptr);
  EXPECT_EQ(articleOf(plain)->containercount, 1);
}

// Widths and margins are separate entries of one list, each recorded for undo by itself. The test
// replaces one while the other is dropped, so that both kinds of change have to be taken back.
TEST_F(Columns, SetTextFrameUndoRestoresReplacedCustomWidthsAndMargins) {
  Object *frame = draw("1i 1i 4i 4i COLUMNS 3");
  const std::string id = " OBJECTID " + idOf(frame);
  Container *container = containerOf(frame);
  // Three widths and the two gutters between them make five values. With four the widths are
  // passed over and the command still succeeds.
  ASSERT_EQ(run("SetTextFrame CUSTOMWIDTHS 1i 0.1i 1i 0.1i" + id), 1);
  EXPECT_TRUE(TV_IsListEmpty(container->settings)) << "three columns need five values";
  ASSERT_EQ(run("SetTextFrame CUSTOMWIDTHS 1i 0.1i 1i 0.1i 0.5i MARGINS 0.1i 0.2i 0.1i 0.2i" + id), 1);
  ASSERT_EQ(TV_CountNodes(container->settings), 2);
  // Two columns drop the widths made for three. Margins of 0 are stored as an entry like any
  // other, so one entry is left.
  ASSERT_EQ(run("SetTextFrame COLUMNS 2 MARGINS 0 0 0 0" + id), 1);
  EXPECT_EQ(container->columns, 2);
  ASSERT_EQ(TV_CountNodes(container->settings), 1) << "the widths went, the margins were replaced";

  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(container->columns, 3);
  ASSERT_EQ(TV_CountNodes(container->settings), 2);
  // The order of the entries is not relied on; each is recognised by its user data. The second
  // margin given, 0.2 inches, is the top one, and the last of the five widths is the third
  // column's.
  for (void *entry = TV_FirstNode(container->settings); entry; entry = TV_NextNode(entry))
    if (TV_GetNodeAttr(entry, NODEATTR_UserData) == COLUMNSET_MARGINS)
      EXPECT_EQ(static_cast<ColumnMargins *>(entry)->top, kInch / 5);
    else
      EXPECT_EQ(static_cast<ColumnWidths *>(entry)->columns[2].width, kInch / 2);
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(container->columns, 2);
  EXPECT_EQ(TV_CountNodes(container->settings), 1);
}

// -------------------------------------------------------------- routing

TEST_F(Columns, LinkingTheLastFrameToAnotherArticlesFirstJoinsThem) {
  // Joining from the end of one chain to the start of another is the plain case: no frame is left
  // over on either side, so the second article has nothing to keep.
  std::vector<Object *> a = chain(2);
  Object *b = draw();
  Article *first = articleOf(a[0]);
  setText(first, chars("one two"));
  // Taken before the link, while there are still two articles; the comparison after Undo needs the
  // second one back with its frame.
  const Chains before = chains();
  ASSERT_EQ(run("SetTextRouting FROM OBJECTID " + idOf(a[1]) + " TO OBJECTID " + idOf(b)), 1) << errorText();
  EXPECT_EQ(articleOf(b), first);
  EXPECT_EQ(frameIds(first), (std::vector<uint32_t>{a[0]->id, a[1]->id, b->id}));
  // An article without text adds no attribute commands either, so the bytes are exactly those of
  // before.
  EXPECT_EQ(textOf(first), chars("one two")) << "the empty article added nothing";
  EXPECT_EQ(TV_CountNodes(document->le.articles), 1) << "the second article went";
  const Chains after = chains();

  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(chains(), before);
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(chains(), after);
}

TEST_F(Columns, LinkingOntoAnArticleWithTextAppendsItsText) {
  Object *a = draw();
  Object *b = draw();
  Article *first = articleOf(a), *second = articleOf(b);
  // The bold is left on at the end. Text simply put behind it would turn bold, which is why the
  // join has to write commands in between.
  setText(first, chars("one") + kBoldOn + chars("two"));
  setText(second, chars("three"));
  const Chains before = chains();
  ASSERT_EQ(run("SetTextRouting FROM OBJECTID " + idOf(a) + " TO OBJECTID " + idOf(b)), 1) << errorText();
  EXPECT_EQ(articleOf(b), first);
  EXPECT_EQ(TV_CountNodes(document->le.articles), 1) << "the second article went";
  const Bytes text = textOf(first);
  const Bytes head = chars("one") + kBoldOn + chars("two");
  // Longer than the two texts together, so something has been written between them.
  ASSERT_GT(text.size(), head.size() + 5);
  EXPECT_EQ(Bytes(text.begin(), text.begin() + static_cast<long>(head.size())), head);
  EXPECT_EQ(Bytes(text.end() - 5, text.end()), chars("three"));
  // Between them the attributes the absorbed text had: bold is off again.
  const Bytes between(text.begin() + static_cast<long>(head.size()), text.end() - 5);
  // The command that turns bold off is searched for, not expected at a fixed place, since the
  // other attributes may be written around it.
  EXPECT_NE(std::search(between.begin(), between.end(), kBoldOff.begin(), kBoldOff.end()), between.end());
  const Chains after = chains();

  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(chains(), before);
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(chains(), after);
}

// The absorbed article's text names its inline objects by id: they move
// with it rather than go with the article.
TEST_F(Columns, LinkingOntoAnArticleTakesItsInlineObjectsAlong) {
  Object *a = draw();
  Object *b = draw();
  Article *first = articleOf(a), *second = articleOf(b);
  setText(second, chars("xy"));
  // A caret between the x and the y; the box is inserted at this selection, and so into the second
  // article.
  ASSERT_NE(select(second, 1, 1), nullptr);
  ASSERT_EQ(run("DrawBox 5i 5i 6i 6i PAGE 1"), 1) << errorText();
  Object *box = objectOfId(std::to_string(resultInt()).c_str());
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(run("InsertInlineObject OBJECTID " + idOf(box)), 1) << errorText();
  // An inline object hangs under the article whose text names it, not under the page it was drawn
  // on.
  ASSERT_EQ(box->node.parent, &second->node);
  const Chains before = chains();

  ASSERT_EQ(run("SetTextRouting FROM OBJECTID " + idOf(a) + " TO OBJECTID " + idOf(b)), 1) << errorText();
  // If the object stayed behind it would go with the absorbed article, and the joined text would
  // name an id that no longer exists.
  EXPECT_EQ(box->node.parent, &first->node) << "the object stays with the text that names it";
  EXPECT_EQ(TV_FirstNode(first->anchored), box);
  EXPECT_NE(box->flags & OBFLAG_ATTACHED, 0u);
  const Chains after = chains();

  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(chains(), before);
  // Asked for anew, because the pointer from before the link need not hold after the article was
  // removed and brought back.
  Article *restored = articleOf(b);
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(box->node.parent, &restored->node);
  EXPECT_TRUE(TV_IsListEmpty(first->anchored));
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(chains(), after);
  EXPECT_EQ(box->node.parent, &first->node);
}

// Frames passed over by the link keep their order in a new article, while all the text stays with
// the chain that holds its beginning.
TEST_F(Columns, LinkingPastFramesOfTheSameArticleMovesThemToANewOne) {
  std::vector<Object *> f = chain(4);
  Article *article = articleOf(f[0]);
  setText(article, chars("some text"));
  const Chains before = chains();

  struct Refused {
    int from, to;
  };
  // Frame 0 already leads to 1, a link from 2 to 0 would go backwards and make a ring, and a frame
  // cannot follow itself.
  for (const Refused &r : {Refused{0, 1}, Refused{2, 0}, Refused{1, 1}}) {
    EXPECT_EQ(run("SetTextRouting FROM OBJECTID " + idOf(f[r.from]) + " TO OBJECTID " + idOf(f[r.to])), 0);
    EXPECT_EQ(error(), 2u) << r.from << " to " << r.to;
  }
  // Three more refusals, told apart by their codes: an id that finds no object, an object that is
  // in no article, and a TO with nothing behind it.
  EXPECT_EQ(run("SetTextRouting FROM OBJECTID " + idOf(f[0]) + " TO OBJECTID 999999"), 0);
  EXPECT_EQ(error(), 1009u);
  Object *plain = Mnew_column(page1, 0, 0, 100, 100, nullptr);
  EXPECT_EQ(run("SetTextRouting FROM OBJECTID " + idOf(f[0]) + " TO OBJECTID " + idOf(plain)), 0);
  EXPECT_EQ(error(), 1008u);
  EXPECT_EQ(run("SetTextRouting FROM OBJECTID " + idOf(f[0]) + " TO"), 0);
  EXPECT_EQ(error(), 2u);
  EXPECT_EQ(chains(), before) << "nothing half changed";

  // From frame 0 to frame 3, with 1 and 2 in between. The first chain closes over the gap.
  ASSERT_EQ(run("SetTextRouting FROM OBJECTID " + idOf(f[0]) + " TO OBJECTID " + idOf(f[3])), 1);
  EXPECT_EQ(frameIds(article), (std::vector<uint32_t>{f[0]->id, f[3]->id}));
  Article *moved = articleOf(f[1]);
  ASSERT_NE(moved, article);
  EXPECT_EQ(frameIds(moved), (std::vector<uint32_t>{f[1]->id, f[2]->id}));
  EXPECT_TRUE(textOf(moved).empty());
  EXPECT_EQ(textOf(article), chars("some text"));
  const Chains after = chains();

  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(chains(), before);
  // Positions count from 0, so the third frame is at 2 again; the lists alone would not show a
  // position left wrong.
  EXPECT_EQ(containerOf(f[2])->position, 2);
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(chains(), after);
}

// The undo of a link keeps only what the link changes of the chain it
// starts from: every chain, text, position and number comes back all the
// same, from the chain's end, its middle, into another chain's middle and
// within one chain, and two links are taken back in turn.
TEST_F(Columns, UndoingLinksPutsBackEveryChainTheyTouched) {
  // Each article's frames with their positions and numbers, and its text.
  const auto state = [&] {
    std::vector<std::pair<std::vector<int64_t>, Bytes>> all;
    for (void *node = TV_FirstNode(document->le.articles); node; node = TV_NextNode(node)) {
      const auto *article = static_cast<Article *>(node);
      std::vector<int64_t> frames;
      for (void *held = TV_FirstNode(article->containers); held; held = TV_NextNode(held)) {
        const auto *container = static_cast<Container *>(held);
        frames.insert(frames.end(), {container->frame->id, container->position, container->number});
      }
      all.emplace_back(frames, textOf(article));
    }
    return all;
  };
  const struct {
    const char *what;
    int from, to;  // frames of the first chain from 0, of the second from 10
  } cases[] = {{"the first chain's end to the second's start", 3, 10},
               {"the first chain's middle to the second's start", 1, 10},
               {"the first chain's end into the second's middle", 3, 11},
               {"within the first chain, past two frames", 0, 3}};
  for (const auto &c : cases) {
    // New chains for each case. Those of earlier cases stay in the document and in the state, so a
    // link that disturbed an unrelated article would be seen too.
    std::vector<Object *> f = chain(4), g = chain(3);
    setText(articleOf(f[0]), chars("first") + kBoldOn + chars("chain"));
    setText(articleOf(g[0]), chars("second"));
    // Numbers from 10 up stand for the second chain: 11 is its second frame.
    const auto frame = [&](int n) { return n >= 10 ? g[static_cast<size_t>(n - 10)] : f[static_cast<size_t>(n)]; };
    // The second link goes from the chain's new end to a frame of its own.
    Object *loose = draw();
    const auto before = state();
    ASSERT_EQ(run("SetTextRouting FROM OBJECTID " + idOf(frame(c.from)) + " TO OBJECTID " + idOf(frame(c.to))), 1)
        << c.what << ": " << errorText();
    const auto linked = state();
    ASSERT_NE(linked, before) << c.what;
    Article *last = articleOf(frame(c.from));
    // The end of the chain depends on the case. Linking 0 to 3 leaves two frames, and joining the
    // second chain makes its last frame the end.
    const Object *end = static_cast<Container *>(TV_LastNode(last->containers))->frame;
    ASSERT_EQ(run("SetTextRouting FROM OBJECTID " + std::to_string(end->id) + " TO OBJECTID " + idOf(loose)), 1)
        << c.what << ": " << errorText();
    // Two links one upon the other: the record of the first must still fit after the second has
    // been undone, and the other way round for Redo.
    const auto twice = state();

    ASSERT_EQ(run("Undo"), 1) << c.what;
    EXPECT_EQ(state(), linked) << c.what;
    ASSERT_EQ(run("Undo"), 1) << c.what;
    EXPECT_EQ(state(), before) << c.what;
    ASSERT_EQ(run("Redo"), 1) << c.what;
    EXPECT_EQ(state(), linked) << c.what;
    ASSERT_EQ(run("Redo"), 1) << c.what;
    EXPECT_EQ(state(), twice) << c.what;
  }
}

TEST_F(Columns, RoutingByPointFindsTheFrameUnderIt) {
  // Two frames that do not overlap, so each point lies in just one of them.
  Object *left = draw("1i 1i 3i 4i"), *right = draw("5i 1i 7i 4i");
  ASSERT_EQ(run("SetTextRouting FROM 2i 2i PAGE 1 TO 6i 2i PAGE 1"), 1) << errorText();
  EXPECT_EQ(articleOf(right), articleOf(left));
  EXPECT_EQ(frameIds(articleOf(left)), (std::vector<uint32_t>{left->id, right->id}));
  // The point lies below both frames and between them. A missing frame gives the same error as an
  // unknown id.
  EXPECT_EQ(run("SetTextRouting FROM 2i 2i PAGE 1 TO 4i 6i PAGE 1"), 0);
  EXPECT_EQ(error(), 1009u) << "no frame there";
}

TEST_F(Columns, RoutingToAnotherDocumentIsRefused) {
  Object *here = draw();
  Document *other = VLM_TestCreateDocument(1, 0);
  ASSERT_NE(other, nullptr);
  // The new document is the current one, so the same helper now draws on its page 1; the check
  // below makes sure of it.
  Object *there = draw();
  ASSERT_EQ(VLM_ParentDOC(there), other);
  // A chain is one article, and an article belongs to one document. The link is refused before
  // either side changes.
  EXPECT_EQ(run("SetTextRouting FROM OBJECTID " + idOf(here) + " TO OBJECTID " + idOf(there)), 0);
  EXPECT_EQ(error(), 2u);
  EXPECT_EQ(articleOf(here)->containercount, 1);
}

// The break cuts the text where the first moved frame starts. The style in force there was set by
// a command that stays behind, so it has to be written again at the head of the moved text.
TEST_F(Columns, BreakingAfterAFrameMovesTheRestWithTheAttributesInForce) {
  std::vector<Object *> f = chain(4);
  Article *article = articleOf(f[0]);
  const Bytes text = chars("aa") + kBoldOn + chars("bb") + kBoldOff + kBoldOn + chars("cc") + chars("dd");
  setText(article, text);
  // As composed: frame 3 starts at "cc", frame 4 at "dd".
  const uint32_t third = static_cast<uint32_t>(text.size() - 4), fourth = third + 2;
  const uint32_t starts[4] = {0, 2, third, fourth};
  // The starts are normally the work of composing; they are set by hand so that the cut falls on a
  // known byte.
  for (int i = 0; i < 4; ++i) containerOf(f[i])->textstart = starts[i];
  auto *caret = reinterpret_cast<ArticleSelect *>(select(article, fourth + 1, fourth + 1));
  ASSERT_NE(caret, nullptr);
  // The caret at 22 is in the last frame, and the selection keeps the frame's place in the chain
  // beside the text offset.
  caret->startcontainer = caret->endcontainer = 3;
  const Chains before = chains();

  ASSERT_EQ(run("SelectObject OBJECTID " + idOf(f[1])), 1);
  // FROMFRAME takes the frame from the selected object, here the second, and the chain is cut
  // after it.
  ASSERT_EQ(run("BreakTextRouting FRAME FROMFRAME"), 1) << errorText();
  Article *rest = articleOf(f[2]);
  ASSERT_NE(rest, article);
  EXPECT_EQ(frameIds(rest), (std::vector<uint32_t>{f[2]->id, f[3]->id}));
  // Bold is switched on, off and on before the cut. One command is enough to carry the result, so
  // the moved text does not repeat all three.
  EXPECT_EQ(textOf(rest), kBoldOn + chars("ccdd")) << "the last bold command before the split";
  EXPECT_EQ(textOf(article), Bytes(text.begin(), text.begin() + third));
  const Chains after = chains();

  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(chains(), before);
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(chains(), after);

  ASSERT_EQ(run("SelectObject OBJECTID " + idOf(f[3])), 1);
  const Chains now = chains();
  // Asking for a break after the last frame is no error; there is just nothing behind it to move.
  ASSERT_EQ(run("BreakTextRouting FRAME FROMFRAME"), 1) << "after the last frame";
  EXPECT_EQ(chains(), now) << "nothing to break";
}

TEST_F(Columns, ABreakCarriesACaretWithItsFrames) {
  std::vector<Object *> f = chain(2);
  Article *article = articleOf(f[0]);
  setText(article, chars("abcdef"));
  containerOf(f[1])->textstart = 3;
  auto *caret = reinterpret_cast<ArticleSelect *>(select(article, 5, 5));
  ASSERT_NE(caret, nullptr);
  caret->startcontainer = caret->endcontainer = 1;
  // Called directly and without a capture, so the break is carried out with no undo record. The 1
  // is the position of the first frame to move.
  ASSERT_EQ(break_article(article, 1, nullptr), 1);
  Article *rest = articleOf(f[1]);
  EXPECT_EQ(caret->common.owner, rest);
  // Offset 5 in the old text less the 3 bytes that stay behind. No style was set before the cut,
  // so no command in front pushes it further.
  EXPECT_EQ(caret->common.start, 2u) << "still before the f";
  // The second frame of the old chain is the first of the new one, so its place has to drop with
  // the offset.
  EXPECT_EQ(caret->startcontainer, 0);
  EXPECT_EQ(textOf(rest), chars("def"));
}

// ------------------------------------------------------ article commands

TEST_F(Columns, ArticlesAreNamedByIdOrNameAndTheirNamesComeBackOnUndo) {
  Object *one = draw(), *two = draw();
  Article *first = articleOf(one), *second = articleOf(two);
  const std::string id = " ARTICLEID " + std::to_string(first->id);

  ASSERT_EQ(run("SetArticleName Story" + id), 1);
  EXPECT_EQ(resultInt(), static_cast<int32_t>(first->id));
  // The second article asks for a name that differs from the first one's in case alone, which
  // counts as taken.
  ASSERT_EQ(run("SetArticleName story ARTICLEID " + std::to_string(second->id)), 1);
  ASSERT_EQ(run("GetArticleName ARTICLEID " + std::to_string(second->id)), 1);
  EXPECT_NE(lower(resultText()), "story") << "unique without case";
  EXPECT_EQ(resultText().rfind("story ", 0), 0u) << "a number added";
  // Giving an article the name it already has must not find that article itself and add a number.
  ASSERT_EQ(run("SetArticleName Story" + id), 1);
  ASSERT_EQ(run("GetArticleName" + id), 1);
  EXPECT_EQ(resultText(), "Story") << "not compared with itself";
  ASSERT_EQ(run("GetArticleID ARTICLE Story"), 1);
  EXPECT_EQ(resultInt(), static_cast<int32_t>(first->id));

  ASSERT_EQ(run("SetArticleDesc \"The lead\"" + id), 1);
  // Four steps were recorded, one for each of the three names and one for the description. The
  // last made goes first.
  ASSERT_EQ(run("Undo"), 1);
  ASSERT_EQ(run("GetArticleDesc" + id), 1);
  EXPECT_EQ(resultText(), "");
  ASSERT_EQ(run("Undo"), 1);
  ASSERT_EQ(run("Undo"), 1);
  ASSERT_EQ(run("Undo"), 1);
  // After three more steps the article is back to having no name, which reads as an empty text and
  // not as an error.
  ASSERT_EQ(run("GetArticleName" + id), 1);
  EXPECT_EQ(resultText(), "") << "the first name undone";

  ASSERT_EQ(run("SetArticle NAME story AUTHOR Ann EXTERNAL" + id), 1);
  ASSERT_EQ(run("GetArticle NAME n AUTHOR a FILEINFO info" + id), 1);
  EXPECT_EQ(text(variable("n")), "story") << "SetArticle does not number names";
  EXPECT_EQ(text(variable("a")), "Ann");
  EXPECT_EQ(text(entry("info", "MODE")), "EXTERNAL");
  // No file was named, so there is no entry for one, though the mode and the date are written.
  EXPECT_EQ(entry("info", "FILE"), nullptr);
  EXPECT_NE(entry("info", "DATE"), nullptr);

  ASSERT_EQ(run("GetArticleIDs ids"), 1);
  EXPECT_EQ(resultInt(), 2);
  // This list holds just the ids; their number is the command's result and is not added as a
  // COUNT.
  EXPECT_EQ(integers("ids"), (std::vector<int32_t>{static_cast<int32_t>(first->id), static_cast<int32_t>(second->id)}));
}

TEST_F(Columns, ArticleKeywordsThatNameNoLiveArticleFail) {
  Object *frame = draw();
  Article *article = articleOf(frame);
  const std::string id = std::to_string(article->id);
  struct Case {
    std::string line;
    uint32_t error;
  };
  // The codes tell the reasons apart: 1008 for no such article, 1002 for a name that is too long,
  // and 2 for a keyword left out. With no article named and nothing selected there is none to fall
  // back on.
  const Case cases[] = {
      {"GetArticleName ARTICLEID 999999", 1008},
      {"GetArticleName ARTICLE Nobody", 1008},
      {"GetArticleName ARTICLE " + std::string(300, 'x') + "-Story", 1002},
      {"GetArticleName", 1008},
      {"GetArticleIDs", 2},
      {"SetArticleName", 2},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(run(c.line), 0) << c.line;
    EXPECT_EQ(error(), c.error) << c.line;
  }
  // Two text selections name no article.
  ASSERT_NE(select(article, 0, 0), nullptr);
  ASSERT_NE(select(article, 0, 0), nullptr);
  // One text selection can stand for its article when none is named; with two the choice is open,
  // even though both are in the same one.
  EXPECT_EQ(run("GetArticleWordCount"), 0);
  EXPECT_EQ(error(), 1008u);

  // The article is empty, so it can be let go without FORCE. Undo still holds it, and a search by
  // id must not find it there.
  ASSERT_EQ(run("SetTextFrame OFF OBJECTID " + idOf(frame)), 1);
  EXPECT_EQ(run("GetArticleName ARTICLEID " + id), 0) << "an article undo holds is not live";
  EXPECT_EQ(error(), 1008u);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(run("GetArticleName ARTICLEID " + id), 1);
}

// ------------------------------------------------------- host functions

TEST_F(Columns, PlugInsMakeArticlesAndColumnsAndReadTheirAttributes) {
  VStr *name = NativeToVStr("Imported");
  ASSERT_NE(name, nullptr);
  const TagItem tags[] = {{ARTATTR_Name, reinterpret_cast<uintptr_t>(name)}, {ARTATTR_Number, 7}, {TAG_END, 0}};
  Article *article = Mnew_article(page1, tags);
  // The plug-in's name is freed before the article is asked for it, so the answer has to come from
  // what the article keeps itself.
  VStrFree(name);
  ASSERT_NE(article, nullptr);
  EXPECT_EQ(article->node.parent, &document->le);
  EXPECT_EQ(article->number, 7);
  VStr *copy = nullptr;
  // Starts at -1 so that the 0 read back is known to have been written.
  int32_t frames = -1;
  const TagItem ask[] = {{ARTATTR_Name, reinterpret_cast<uintptr_t>(&copy)},
                         {ARTATTR_Containers, reinterpret_cast<uintptr_t>(&frames)},
                         {TAG_END, 0}};
  ASSERT_EQ(Mget_articleattr(article, ask), 1);
  ASSERT_NE(copy, nullptr);
  // The characters follow a 32-bit length and are taken by that length, not up to a closing zero.
  EXPECT_EQ(std::string(reinterpret_cast<char *>(copy) + sizeof(uint32_t), copy->length), "Imported");
  EXPECT_EQ(frames, 0);

  const CBBox box{10, 20, 110, 220};
  const TagItem boxed[] = {{OBJATTR_CoordBox, reinterpret_cast<uintptr_t>(&box)}, {TAG_END, 0}};
  // The box in the tags wins over the four coordinates of the call, and the centre follows it: (10
  // + 110) / 2 = 60.
  Object *column = Mnew_column(page1, 0, 0, 1, 1, boxed);
  ASSERT_NE(column, nullptr);
  EXPECT_EQ(column->flags & OBFLAG_TEXTFRAME, 0u) << "no container for a plug-in's column";
  CBBox back{};
  const TagItem read[] = {{OBJATTR_CoordBox, reinterpret_cast<uintptr_t>(&back)}, {TAG_END, 0}};
  ASSERT_EQ(Mget_columnattr(column, read), 1);
  EXPECT_EQ(std::tie(back.left, back.top, back.right, back.bottom), std::tie(box.left, box.top, box.right, box.bottom));
  EXPECT_EQ(column->centerx, 60);
  // An article needs a place in a document, and with no owner none can be made.
  EXPECT_EQ(Mnew_article(nullptr, nullptr), nullptr);
  EXPECT_EQ(error(), 2u);
}

// ------------------------------------------------------- added frames

TEST_F(Columns, AnOverflowingArticleGetsALikeFrameOnANewPage) {
  Object *frame = draw("1i 1i 4i 4i COLUMNS 2");
  Article *article = articleOf(frame);
  UndoCapture *capture = VLM_BeginUndoCapture(document, "Grow");
  ASSERT_NE(capture, nullptr);
  // The event stands in for what an article whose text runs over asks of its last frame. The new
  // frame takes over the box and the columns of the old one.
  ASSERT_EQ(VLM_ObjectEvent(frame, OBJEVENT_AUTOTEXTFRAME, OBJTAG_Capture, capture, TAG_END), 1u);
  VLM_EndUndoCapture(capture);
  ASSERT_EQ(article->containercount, 2);
  Object *added = static_cast<Container *>(TV_LastNode(article->containers))->frame;
  EXPECT_EQ(VLM_ParentPG(added), VLM_FindPage(&document->le, 2)) << "the page after the last that holds objects";
  EXPECT_EQ(containerOf(added)->columns, 2);
  EXPECT_EQ(reinterpret_cast<Column *>(added)->right, reinterpret_cast<Column *>(frame)->right);

  // Without a capture the frame is added all the same. Page 2 now holds an object, so this one
  // goes to page 3.
  ASSERT_EQ(autocolumn(article, nullptr), 1);
  EXPECT_EQ(article->containercount, 3);
  EXPECT_EQ(VLM_ParentPG(static_cast<Container *>(TV_LastNode(article->containers))->frame),
            VLM_FindPage(&document->le, 3));

  Object *plain = Mnew_column(page1, 0, 0, 100, 100, nullptr);
  EXPECT_EQ(VLM_ObjectEvent(plain, OBJEVENT_AUTOTEXTFRAME, TAG_END), 0u) << "in no article";
}

}  // namespace

namespace {

// Objects of a page and its articles' count, to see that a failed command
// left nothing behind.
int32_t objectsOn(void *page) {
  // Counts the objects directly on the page; those inside a group are not counted one by one.
  int32_t count = 0;
  for (Object *object = VLM_GetChildOB(page); object; object = static_cast<Object *>(TV_NextNode(object))) ++count;
  return count;
}

// Each round lets the command make a few more allocations before they fail, so the failure falls
// at different points of its work. After a failed round the counts must be what they were; the
// first round that succeeds ends the search.
TEST_F(Columns, ColumnCommandsThatRunOutOfMemoryLeaveNothingBehind) {
  // The second line asks for pages 5 and 6, which the document lacks, so pages already made have
  // to be taken away again when a later step fails.
  const std::string lines[] = {"DrawColumn 1i 1i 3i 4i COLUMNS 2 PAGE 1",
                               "CreateColumns PAGE 3 TO 6 INDIVIDUAL COLUMNS 2 IDLIST ids"};
  for (const std::string &line : lines) {
    bool done = false;
    // Steps of 7 keep the number of rounds low, at most 58 for a command; the limit of 400 makes a
    // command that cannot succeed end in a failed test, not in an endless loop.
    for (int32_t allowed = 0; allowed < 400 && !done; allowed += 7) {
      // Counted afresh in each round, because the success of the first command leaves its column
      // and article in the document.
      const int32_t articles = TV_CountNodes(document->le.articles);
      const int32_t pages = VLM_GetLayoutElementPageCount(&document->le);
      const int32_t onPage1 = objectsOn(page1);
      void *page3 = VLM_FindPage(&document->le, 3);
      const int32_t onPage3 = objectsOn(page3);
      OS_TestFailAllocationsAfter(allowed);
      done = run(line) == 1;
      // Allocations are let through again before anything is checked, so that the checks
      // themselves do not fail.
      OS_TestFailAllocationsAfter(-1);
      // A successful run does add frames and articles, so it leaves before the comparisons.
      if (done) break;
      EXPECT_EQ(TV_CountNodes(document->le.articles), articles) << line << ", " << allowed;
      EXPECT_EQ(VLM_GetLayoutElementPageCount(&document->le), pages) << line << ", " << allowed;
      EXPECT_EQ(objectsOn(page1), onPage1) << line << ", " << allowed;
      EXPECT_EQ(objectsOn(page3), onPage3) << line << ", " << allowed;
    }
    EXPECT_TRUE(done) << line;
  }
}

}  // namespace
