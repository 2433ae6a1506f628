// Article text selections: their ends in the article's frames and line
// tables, points placed and extended, hit tests of the selection and of the
// overflow marker, the line tables kept before an edit and the redraw after
// it.
#include <functional>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "objects/objects.h"
#include "tests/compose_fixture.h"
#include "text/text.h"
#include "windows/windows.h"

namespace articlesel_test {
namespace {

// Checks how a selection's text offsets turn into places, given as a container index, a line index
// and an x. Two frames are linked to one article, compose() fills and formats them, and
// selection() adds a selection by its offsets. The place fields follow from the offsets once
// VLM_GetTSPosition, VLM_GetTSPositions or an event that needs them has run, so tests position a
// selection before reading its fields. Text offsets count through the whole article while a line
// entry's start counts from its frame's textstart; startOf() adds the two. Containers and lines
// are numbered from 0.
class ArticleSelections : public ComposeTest {
 protected:
  void SetUp() override {
    ComposeTest::SetUp();
    // A skip in the base SetUp returns from that function alone; without this check the frames
    // would be made on a fixture that is not ready.
    if (IsSkipped()) return;
    first = frame("1 1 4 2.5");
    second = frame("5 1 8 4");
    ASSERT_NE(second, nullptr);
  }

  // Words enough for about ten lines: some in each frame.
  void compose(int32_t words = 60) {
    std::u32string text;
    for (int32_t i = 0; i < words; ++i) text += U"lorem ";
    setText(TextStream().chars(text));
    // Formatting here brings the line tables up to date, so the tests can call lines() and read
    // textend straight afterwards.
    ASSERT_EQ(VLM_FormatTextContainer(nullptr, article, nullptr), 1);
  }

  ArticleSelect *selection(uint32_t start, uint32_t end) {
    TextEdit *edit = createtextedit_ARTICLE(article);
    if (!edit) return nullptr;
    auto *made = reinterpret_cast<ArticleSelect *>(
        VLM_TextEditEvent(edit, TEE_ADDTEXTSELECT, TEETAG_Start, start, TEETAG_End, end, TAG_END));
    // The edit serves just to add the selection and can go at once; the selection outlives it.
    TV_MFree(edit);
    return made;
  }

  static uintptr_t event(ArticleSelect *select, uint32_t code, const std::vector<TagItem> &tags = {}) {
    std::vector<TagItem> list = tags;
    // The terminator is added here, so callers leave TAG_END out and an event without tags still
    // gets a valid, empty list.
    list.push_back({TAG_END, 0});
    return VLM_TextSelectEventA(select, code, list.data());
  }

  // Going through the signed type extends the sign: a coordinate of -1 becomes a word of all one
  // bits and reads back as -1.
  static uintptr_t word(COORD value) { return static_cast<uintptr_t>(static_cast<intptr_t>(value)); }
  // Half way down the line keeps a test point off the edges, where a neighbouring line could claim
  // it.
  static COORD middle(const LineEntry &e) { return (e.linebox.top + e.linebox.bottom) / 2; }

  // The text offset where a line of a frame starts.
  uint32_t startOf(Object *object, size_t line) { return containerOf(object)->textstart + lines(object)[line].start; }

  // A caret placed at the left edge of a line, in the frame's own space.
  void caretAtLine(ArticleSelect *select, Object *object, size_t line) {
    const LineEntry e = lines(object)[line];
    // The container has to be named first, since the point that follows carries just an x and a y
    // and could lie in any frame.
    event(select, TSE_SETPOSITION, {{TSETAG_StartContainer, static_cast<uintptr_t>(containerOf(object)->position)}});
    event(select, TSE_SELECTPOINT,
          {{TSETAG_Other, 1},
           {TSETAG_Offset, 1},
           {TSETAG_StartX, word(e.linebox.left)},
           {TSETAG_StartY, word(middle(e))}});
  }

  Object *first = nullptr;
  Object *second = nullptr;
};

// The ends are found in the frames that show them; a caret at the very end
// of the text stands in the last frame, on its last line.
TEST_F(ArticleSelections, EachEndLiesInTheFrameAndLineThatShowIt) {
  compose();
  const std::vector<LineEntry> one = lines(first), two = lines(second);
  ASSERT_GE(one.size(), 3u);
  ASSERT_GE(two.size(), 2u);
  ASSERT_FALSE(overset());

  const uint32_t end = containerOf(second)->textend;
  ArticleSelect *caret = selection(end, end);
  ASSERT_NE(caret, nullptr);
  VLM_GetTSPosition(&caret->common);
  EXPECT_EQ(caret->startcontainer, 1);
  EXPECT_EQ(caret->endcontainer, 1);
  // Line numbers start at 0, so a table of five lines has its last at 4. The x is right of the
  // line's left edge because text stands before the caret.
  EXPECT_EQ(caret->startline, static_cast<int32_t>(two.size() - 1));
  EXPECT_GT(caret->startx, two.back().linebox.left);

  // Two offsets into a line, so that the x of each end must differ from the line's edge and a
  // place that merely names the line would fail.
  const uint32_t from = startOf(first, 1) + 2, to = startOf(second, 1) + 2;
  ArticleSelect *range = selection(from, to);
  VLM_GetTSPosition(&range->common);
  EXPECT_EQ(range->startcontainer, 0);
  EXPECT_EQ(range->startline, 1);
  EXPECT_EQ(range->endcontainer, 1);
  EXPECT_EQ(range->endline, 1);
  EXPECT_GT(range->startx, one[1].linebox.left);
  EXPECT_LT(range->endx, two[1].linebox.right);

  // Eight bytes are just enough for the seven letters of ARTICLE and the terminating zero.
  char kind[8] = {};
  int32_t count = 0;
  COORD box[4] = {};
  Object *frameOfEnd = nullptr;
  void *owner = nullptr;
  // The data of each tag is the address its answer is written to, so one event fills five
  // variables. The tag after TSETAG_StartFrame asks for the frame of the end. The box is laid out
  // with left at 0, top at 1 and bottom at 3.
  event(range, TSE_GETPOSITION,
        {{TSETAG_KindName, reinterpret_cast<uintptr_t>(kind)},
         {TSETAG_ContainerCount, reinterpret_cast<uintptr_t>(&count)},
         {TSETAG_StartLineBox, reinterpret_cast<uintptr_t>(box)},
         {TSETAG_StartFrame + 1, reinterpret_cast<uintptr_t>(&frameOfEnd)},
         {TSETAG_Owner, reinterpret_cast<uintptr_t>(&owner)}});
  EXPECT_STREQ(kind, "ARTICLE");
  EXPECT_EQ(count, 2);
  EXPECT_EQ(owner, article);
  EXPECT_EQ(frameOfEnd, second);
  EXPECT_EQ(box[0], one[1].linebox.left);
  EXPECT_EQ(box[1], one[1].linebox.top);
  EXPECT_EQ(box[3], one[1].linebox.bottom);

  // A position that names no container answers nothing for it.
  event(range, TSE_SETPOSITION, {{TSETAG_EndContainer, 7}});
  // Two frames have indexes 0 and 1, so 7 names none. Starting from first, which is neither null
  // nor the end's former frame, makes a write of either visible.
  Object *none = first;
  event(range, TSE_GETPOSITION, {{TSETAG_StartFrame + 1, reinterpret_cast<uintptr_t>(&none)}});
  EXPECT_EQ(none, first);
}

// Dragging from a later point to an earlier one leaves start before end
// with the start moving; extending again moves the start only.
TEST_F(ArticleSelections, DraggingBackwardsSwapsTheEndsAndExtendingMovesTheStart) {
  compose();
  ASSERT_GE(lines(first).size(), 5u);
  ArticleSelect *select = selection(0, 0);
  ASSERT_NE(select, nullptr);
  caretAtLine(select, first, 3);
  EXPECT_EQ(select->common.start, startOf(first, 3));
  EXPECT_EQ(select->common.end, startOf(first, 3)) << "collapsed to a caret";
  EXPECT_EQ(select->endline, 3);

  const LineEntry one = lines(first)[1];
  const COORD point[2] = {one.linebox.left, middle(one)};
  event(select, TSE_EXTENDPOINT, {{TSETAG_Point, reinterpret_cast<uintptr_t>(point)}});
  EXPECT_EQ(select->common.start, startOf(first, 1));
  EXPECT_EQ(select->common.end, startOf(first, 3));
  EXPECT_TRUE(select->common.flags & TEXTSELECT_BACKWARDS);

  ArticleSelect *probe = selection(0, 0);
  // The probe lends its place to the other selection. On the frame's first line the left edge
  // gives the offset prefix, past the codes that open the text, so startOf() is not the expected
  // value here.
  caretAtLine(probe, first, 0);
  event(select, TSE_EXTENDPOINT, {{TSETAG_Other, reinterpret_cast<uintptr_t>(probe)}});
  EXPECT_EQ(select->common.start, prefix) << "before the first character, after the font";
  EXPECT_EQ(select->common.end, startOf(first, 3)) << "the fixed end stays";
  EXPECT_TRUE(select->common.flags & TEXTSELECT_BACKWARDS);

  // Copying the probe's start to this selection's end crosses the ends back.
  caretAtLine(probe, first, 4);
  event(select, TSE_COPYPOINT,
        {{TSETAG_Other, reinterpret_cast<uintptr_t>(probe)}, {TSETAG_FromEnd, 0}, {TSETAG_ToEnd, 1}, {TSETAG_Sort, 1}});
  EXPECT_EQ(select->common.end, startOf(first, 4));
  EXPECT_EQ(select->endline, 4);
}

// A selection from frame 1's last line to frame 2's first covers frame 1's
// line right of the start and frame 2's left of the end, bounds included.
TEST_F(ArticleSelections, APointIsInTheSelectionOnlyBetweenItsEnds) {
  compose();
  const std::vector<LineEntry> one = lines(first), two = lines(second);
  const LineEntry &last = one.back(), &next = two.front();
  // The start lies three offsets into the last line of frame 1 and the end three into the first
  // line of frame 2, so the selection crosses the frame boundary while covering part of one line
  // on either side.
  ArticleSelect *select = selection(startOf(first, one.size() - 1) + 3, startOf(second, 0) + 3);
  VLM_GetTSPosition(&select->common);
  ASSERT_EQ(select->startcontainer, 0);
  ASSERT_EQ(select->endcontainer, 1);
  ASSERT_EQ(select->endline, 0);
  void *page = VLM_TopParentPG(first);
  // The cases come in pairs around each end: startx is in and one unit left of it is out, endx is
  // in and one unit right of it is out. The outer edges of both lines are in, and the neighbouring
  // lines away from the boundary are out.
  struct Case {
    COORD x, y;
    uintptr_t in;
  } cases[] = {
      {select->startx, middle(last), 1},        {select->startx - 1, middle(last), 0},
      {last.linebox.right, middle(last), 1},    {select->endx, middle(next), 1},
      {select->endx + 1, middle(next), 0},      {next.linebox.left, middle(next), 1},
      {two[1].linebox.left, middle(two[1]), 0}, {one[0].linebox.right - 1, middle(one[0]), 0},
  };
  for (const Case &c : cases) {
    const COORD point[2] = {c.x, c.y};
    EXPECT_EQ(event(select, TSE_INSELECTION,
                    {{TSETAG_TopPage, reinterpret_cast<uintptr_t>(page)},
                     {TSETAG_Point, reinterpret_cast<uintptr_t>(point)}}),
              c.in)
        << c.x << " " << c.y;
  }
  // This point was just found inside when given with its own page, so the zeros below can come
  // from nothing but the page.
  const COORD inside[2] = {select->startx, middle(last)};
  EXPECT_EQ(event(select, TSE_INSELECTION, {{TSETAG_Point, reinterpret_cast<uintptr_t>(inside)}}), 0u) << "no page";
  EXPECT_EQ(event(select, TSE_INSELECTION,
                  {{TSETAG_TopPage, reinterpret_cast<uintptr_t>(page2)},
                   {TSETAG_Point, reinterpret_cast<uintptr_t>(inside)}}),
            0u)
      << "another page";
}

// The overflow marker is a 10 by 10 square left of and below the last
// frame's corner, there only while the article is overset.
TEST_F(ArticleSelections, TheOverflowMarkerIsHitOnlyOnAnOversetArticle) {
  // The same two frames that hold 60 words cannot hold 400, which gives the article its marker.
  compose(400);
  ASSERT_TRUE(overset());
  ArticleSelect *select = selection(0, 0);
  TVD_Output *output = gd->measuringoutput;
  int32_t corner[2] = {};
  // The corner is converted to the output's own units, because the marker's size is fixed there
  // and not in page measure. The points sent to the event are in those units too.
  TVD_ApplyTM2D(output, corner, second->displaybox.right, second->displaybox.bottom);
  const int32_t x = corner[0], y = corner[1];
  void *page = VLM_TopParentPG(second);
  const auto hit = [&](int32_t px, int32_t py) {
    const int32_t point[2] = {px, py};
    return event(select, TSE_INOVERFLOW,
                 {{TSETAG_TopPage, reinterpret_cast<uintptr_t>(page)},
                  {TSETAG_Other, reinterpret_cast<uintptr_t>(output)},
                  {TSETAG_Point, reinterpret_cast<uintptr_t>(point)}});
  };
  struct Case {
    int32_t dx, dy;
    // Both bounds count as inside: 10 left or 10 down still hits and 11 misses, as does one unit
    // right of or above the corner.
    uintptr_t in;
  } cases[] = {{0, 0, 1}, {-10, 0, 1}, {0, 10, 1}, {-5, 5, 1}, {-11, 0, 0}, {0, 11, 0}, {1, 0, 0}, {0, -1, 0}};
  for (const Case &c : cases) EXPECT_EQ(hit(x + c.dx, y + c.dy), c.in) << c.dx << " " << c.dy;

  compose(10);
  ASSERT_FALSE(overset());
  // The point (-5, 5) from the corner was a hit a moment ago, so the miss is due to the shorter
  // text and not to the place.
  EXPECT_EQ(hit(x - 5, y + 5), 0u) << "an article that fits has no marker";
}

// Before an edit the covered containers keep a copy of their line tables,
// once; the redraw after it recomposes them and lets the copies go.
TEST_F(ArticleSelections, DamageKeepsTheOldLinesOnceAndTheRedrawDropsThem) {
  compose();
  const size_t count = lines(first).size();
  ArticleSelect *select = selection(startOf(first, 2), startOf(second, 1) + 1);
  VLM_GetTSPosition(&select->common);
  Container *one = containerOf(first), *two = containerOf(second);

  ASSERT_EQ(event(select, TSE_DAMAGE), 1u);
  ASSERT_NE(one->savedlines, nullptr);
  ASSERT_NE(two->savedlines, nullptr);
  EXPECT_EQ(one->savedlinecount, static_cast<int32_t>(count));
  EXPECT_EQ(one->damagedfirst, 2);
  EXPECT_EQ(one->damagedlast, static_cast<int32_t>(count) - 1);
  EXPECT_EQ(two->damagedfirst, 0);
  EXPECT_EQ(two->damagedlast, 1);
  // Nothing has been edited yet, so the saved table must equal the live one byte for byte.
  EXPECT_EQ(std::memcmp(one->savedlines->data, one->lines->data, count * sizeof(LineEntry)), 0);

  MHandle kept = one->savedlines;
  ArticleSelect *wider = selection(0, 0);
  VLM_GetTSPosition(&wider->common);
  event(select, TSE_DAMAGE, {{TSETAG_Other, reinterpret_cast<uintptr_t>(wider)}});
  // The handle itself is compared, not the contents: a second copy of the same lines would look
  // equal but would fail here.
  EXPECT_EQ(one->savedlines, kept) << "the copy before the first change stays";

  ASSERT_EQ(event(select, TSE_REFRESH), 1u);
  EXPECT_EQ(one->savedlines, kept) << "no window: nothing is redrawn";

  // With a window open the same event has something to redraw, so from here on it recomposes the
  // frames and drops the copies.
  DWindow *window = VLM_TestOpenDWindow(document, 800, 600, 1000);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(event(select, TSE_REFRESH), 1u);
  EXPECT_EQ(one->savedlines, nullptr);
  EXPECT_EQ(two->savedlines, nullptr);
  // The text was never changed, so recomposing has to arrive at the same number of lines.
  EXPECT_EQ(lines(first).size(), count) << "recomposed";
  EXPECT_EQ(one->flags & CONTAINER_LINES, 0u);
  // Drawing the highlight of a range and of a caret on the window.
  EXPECT_EQ(event(select, TSE_DRAWHILIGHT, {{TSETAG_Other, reinterpret_cast<uintptr_t>(window)}}), 1u);
  EXPECT_EQ(event(wider, TSE_DRAWHILIGHT, {{TSETAG_Other, reinterpret_cast<uintptr_t>(window)}}), 1u);
  VLM_TestCloseDWindow(window);
}

TEST_F(ArticleSelections, TheFrameOfAnOffsetIsTheFirstWhoseTextReachesIt) {
  compose();
  ArticleSelect *select = selection(0, 0);
  // The frame's textend still belongs to it, as a caret can stand after its last character; the
  // next offset goes to the following frame. An offset far past the text, such as 1 << 30, falls
  // to the last frame.
  const uint32_t boundary = containerOf(first)->textend;
  struct Case {
    uint32_t offset;
    Object *frame;
  } cases[] = {{0, first}, {boundary, first}, {boundary + 1, second}, {1u << 30, second}};
  for (const Case &c : cases)
    EXPECT_EQ(event(select, TSE_GETOBJECTHANDLE, {{TSETAG_Offset, c.offset}}), reinterpret_cast<uintptr_t>(c.frame))
        << c.offset;
  // The start is written straight into the selection, and the event without TSETAG_Offset has to
  // use it.
  select->common.start = boundary + 1;
  EXPECT_EQ(event(select, TSE_GETOBJECTHANDLE), reinterpret_cast<uintptr_t>(second)) << "the start by default";
}

// The walk that finds the frame of a selection's end takes up where the
// last walk stopped, past the frames composed before it: a frame marked
// stale since, before that place or at it, by any mark, is composed again;
// a frame after it is left for later. The ends stay where a walk from the
// first frame puts them.
TEST_F(ArticleSelections, TheHolderWalkComposesAgainEveryFrameMarkedBeforeWhereItStops) {
  // These join the two frames of the fixture, so the article runs through containers 0 to 3 and
  // the caret in the third has frames on both sides.
  Object *third = frame("1 5 4 6.5");
  Object *fourth = frame("5 5 8 8");
  ASSERT_NE(fourth, nullptr);
  compose(400);
  ASSERT_GT(containerOf(fourth)->textend, containerOf(fourth)->textstart) << "text in every frame";
  ArticleSelect *select = selection(startOf(third, 1), startOf(third, 1));
  ASSERT_NE(select, nullptr);
  // This first walk sets the place from which the walks in the loop continue.
  VLM_GetTSPositions(document);
  ASSERT_EQ(select->startcontainer, 2);
  ASSERT_EQ(select->startline, 1);
  using namespace talvenor::vlm;
  // The field composed tells whether the frame's marks must be clear after the walk. That is why
  // the first case, which marks nothing, also has it true.
  struct Case {
    const char *mark;
    Object *marked;
    std::function<void()> apply;
    bool composed;  // by the walk
  } cases[] = {
      {"none", first, [] {}, true},
      {"lines of the first", first, [&] { linesStale(containerOf(first)); }, true},
      {"an edit in the second", second, [&] { linesEdited(containerOf(second), containerOf(second)->textstart + 2); },
       true},
      {"the first's shape", first, [&] { containerStale(containerOf(first), CONTAINER_SHAPE); }, true},
      {"the second's frame", second, [&] { VLM_SetContainerFlags(second, CONTAINER_LINES | CONTAINER_SHAPE); }, true},
      {"the third, which holds the end", third, [&] { linesStale(containerOf(third)); }, true},
      {"the fourth, after it", fourth, [&] { linesStale(containerOf(fourth)); }, false},
  };
  for (const Case &c : cases) {
    c.apply();
    VLM_GetTSPositions(document);
    EXPECT_EQ(select->startcontainer, 2) << c.mark;
    EXPECT_EQ(select->startline, 1) << c.mark;
    // Either mark means stale, so a walk that clears one and leaves the other counts as not
    // composed.
    const uint16_t stale = containerOf(c.marked)->flags & (CONTAINER_LINES | CONTAINER_SHAPE);
    EXPECT_EQ(stale == 0, c.composed) << c.mark;
    // Formats the whole article so that a mark left standing, as on the fourth frame, does not
    // leak into the next case.
    ASSERT_EQ(VLM_FormatTextContainer(nullptr, article, nullptr), 1) << c.mark;
  }
}

TEST_F(ArticleSelections, EventsWithoutTheirTagsFailAsInvalid) {
  compose();
  ArticleSelect *select = selection(0, 0);
  for (uint32_t code : {TSE_CLEANUPRANGE, TSE_COMPARE, TSE_DRAWHILIGHT, TSE_UPDATEPOSITION}) {
    // The error is cleared before each event, so a code left by the one before cannot pass for
    // this one's.
    clearError();
    EXPECT_EQ(event(select, code), 0u) << std::hex << code;
    EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER)) << std::hex << code;
  }
  clearError();
  EXPECT_EQ(event(select, TSE_SELECTPOINT, {{TSETAG_StartX, 0}}), 0u) << "an x without its y";
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER));
  ArticleSelect *other = selection(0, 0);
  clearError();
  // The end to copy from is given but not the end to copy to, and the event must refuse instead of
  // choosing one.
  EXPECT_EQ(event(select, TSE_COPYPOINT, {{TSETAG_Other, reinterpret_cast<uintptr_t>(other)}, {TSETAG_FromEnd, 0}}),
            0u);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER));

  // Both selections run from 0 to 0 and compare equal; moving one end to 3 is enough to make them
  // differ.
  EXPECT_EQ(event(select, TSE_COMPARE, {{TSETAG_Other, reinterpret_cast<uintptr_t>(other)}}), 1u);
  other->common.end = 3;
  EXPECT_EQ(event(select, TSE_COMPARE, {{TSETAG_Other, reinterpret_cast<uintptr_t>(other)}}), 0u);
}

// Automatic columns on an article that fits change nothing but the last
// frame's recompose mark.
TEST_F(ArticleSelections, AutomaticColumnsOnAnArticleThatFitsOnlyMarkTheLastFrame) {
  compose();
  ArticleSelect *select = selection(0, 0);
  // Kept to show that no frame is added when there is no overflow to place.
  const int32_t frames = article->containercount;
  EXPECT_EQ(event(select, TSE_AUTOCOLUMN), 1u);
  EXPECT_EQ(article->containercount, frames);
  EXPECT_EQ(containerOf(first)->flags & CONTAINER_LINES, 0u);
  EXPECT_EQ(containerOf(second)->flags & CONTAINER_LINES, CONTAINER_LINES);
}

// The positions of every selection of the document are found again at
// once, each in the frame that now shows it.
TEST_F(ArticleSelections, EverySelectionOfTheDocumentIsPositionedAgain) {
  compose();
  ArticleSelect *early = selection(startOf(first, 1), startOf(first, 1));
  // A range of two offsets, so that its end must come out right of its start on the same line.
  ArticleSelect *late = selection(startOf(second, 1), startOf(second, 1) + 2);
  ASSERT_NE(late, nullptr);
  // Neither selection has been positioned on its own, so both places below come from this one
  // call.
  VLM_GetTSPositions(document);
  EXPECT_EQ(early->startcontainer, 0);
  EXPECT_EQ(early->startline, 1);
  EXPECT_EQ(late->startcontainer, 1);
  EXPECT_EQ(late->endcontainer, 1);
  EXPECT_EQ(late->endline, 1);
  EXPECT_GT(late->endx, late->startx);
}

using ReadAnswer = std::vector<int64_t>;

uintptr_t tagPointer(const void *value) { return reinterpret_cast<uintptr_t>(value); }

// Where a selection's ends lie and the attributes at its start.
ReadAnswer selectionPlace(const ArticleSelect *select) {
  // Reads the stored fields and places nothing, so the caret must have been placed beforehand or
  // old values are returned. Everything is widened to 64 bits so that offsets, coordinates and
  // style bits fit one list that compares with ==.
  return {select->common.start,
          select->common.end,
          select->startcontainer,
          select->startline,
          select->startx,
          select->endcontainer,
          select->endline,
          select->endx,
          select->common.attributes.typeSize,
          select->common.attributes.styleBits};
}

// Offsets move at once for as long as it lives.
class OffsetsWalked {
 public:
  // Walking and deferring are opposites, hence the negation: true turns deferral off and false
  // leaves it on.
  explicit OffsetsWalked(bool on) { talvenor::vlm::deferOffsetShifts(!on); }
  // Deferral is switched on again whatever the constructor was given, so an early return from a
  // failed ASSERT cannot leave later tests walking.
  ~OffsetsWalked() { talvenor::vlm::deferOffsetShifts(true); }
  // A copy would switch deferral back on when it died, while the first object was still meant to
  // hold it off.
  OffsetsWalked(const OffsetsWalked &) = delete;
  OffsetsWalked &operator=(const OffsetsWalked &) = delete;
};

// A script's insertion leaves its caret unplaced and composes nothing;
// whatever reads where the caret lies first places it, and reads what
// placing it at once would have given. Asking only what holds it, or
// copying it, places nothing.
TEST_F(ArticleSelections, AnInsertedCaretIsPlacedByWhatFirstReadsItAsAtOnce) {
  using namespace talvenor::vlm;
  ASSERT_EQ(CurDWindow, nullptr) << "a window places carets at once";
  Object *third = frame("1 5 4 6.5");
  Object *fourth = frame("5 5 8 8");
  ASSERT_NE(fourth, nullptr);
  compose(400);
  const uint32_t at = startOf(third, 1) + 3;
  const LineEntry firstLine = lines(third)[0];
  ArticleSelect *caret = selection(at, at);
  ASSERT_NE(caret, nullptr);
  // Selections of no document: the insertions go to every one of those.
  List *scratch = TV_CreateList(vlmApp, TAG_END);
  ASSERT_NE(scratch, nullptr);
  // Makes a selection from 0 to 0 in the scratch list and places it at once. The caret is then the
  // one thing still unplaced when a reader that needs a second selection runs.
  const auto other = [&] {
    TextEdit *edit = createtextedit_ARTICLE(article);
    auto *made = reinterpret_cast<ArticleSelect *>(VLM_TextEditEvent(
        edit, TEE_ADDTEXTSELECT, TEETAG_Start, uintptr_t{0}, TEETAG_End, uintptr_t{0}, TEETAG_List, scratch, TAG_END));
    TV_MFree(edit);
    if (made) VLM_GetTSPosition(&made->common);
    return made;
  };
  // What read() returns is compared between the two runs. A reader with nothing to report returns
  // an empty list and is judged by the caret's place alone.
  struct Reader {
    const char *name;
    std::function<ReadAnswer()> read;
  };
  const Reader readers[] = {
      {"its line box, place, baseline and frame",
       [&] {
         COORD box[4] = {}, place[2] = {}, baseline = 0;
         Object *frameOf = nullptr;
         event(caret, TSE_GETPOSITION,
               {{TSETAG_StartLineBox, tagPointer(box)},
                {TSETAG_StartPlace, tagPointer(place)},
                {TSETAG_EndBaseline, tagPointer(&baseline)},
                {TSETAG_StartFrame, tagPointer(&frameOf)}});
         return ReadAnswer{box[0], box[1], box[2], box[3], place[0], place[1], baseline, frameOf == third};
       }},
      {"the attributes at the caret",
       [&] {
         TextAttributes *record = VLM_GetTSTextAttributes(nullptr);
         // Whether a record came at all is the first number, so a null in just one of the runs
         // shows as a difference.
         ReadAnswer answer{record != nullptr, record ? record->typeSize : 0, record ? record->styleBits : 0};
         TV_MFree(record);
         return answer;
       }},
      {"an end put at a point of its frame",
       [&] {
         event(caret, TSE_SELECTPOINT,
               {{TSETAG_PointMode, 1},
                {TSETAG_EndX, word(firstLine.linebox.left)},
                {TSETAG_EndY, word(middle(firstLine))}});
         return ReadAnswer{};
       }},
      {"another's end copied from it",
       [&] {
         ArticleSelect *copy = other();
         event(copy, TSE_COPYPOINT, {{TSETAG_Other, tagPointer(caret)}, {TSETAG_FromEnd, 0}, {TSETAG_ToEnd, 1}});
         return selectionPlace(copy);
       }},
      {"another extended to it",
       [&] {
         ArticleSelect *extended = other();
         event(extended, TSE_EXTENDPOINT, {{TSETAG_Other, tagPointer(caret)}});
         return selectionPlace(extended);
       }},
      {"its x set",
       [&] {
         return ReadAnswer{static_cast<int64_t>(event(caret, TSE_SETPOSITION, {{TSETAG_EndX, 7}}))};
       }},
      {"a hit test",
       [&] {
         const COORD point[2] = {third->displaybox.left + 10, third->displaybox.top + middle(firstLine)};
         return ReadAnswer{static_cast<int64_t>(
             event(caret, TSE_INSELECTION, {{TSETAG_TopPage, tagPointer(page1)}, {TSETAG_Point, tagPointer(point)}}))};
       }},
      {"its lines kept before an edit",
       [&] {
         event(caret, TSE_DAMAGE);
         ReadAnswer kept;
         for (void *node = TV_FirstNode(article->containers); node; node = TV_NextNode(node)) {
           auto *container = static_cast<Container *>(node);
           kept.insert(kept.end(), {container->savedlines != nullptr, container->damagedfirst, container->damagedlast});
           // An existing copy is kept by the next TSE_DAMAGE, so without letting it go here the
           // second run would find the first run's lines.
           TV_MHFree(container->savedlines);
           container->savedlines = nullptr;
         }
         return kept;
       }},
      {"a line down", [&] { return ReadAnswer{run("TextCursor DOWN")}; }},
      {"a line up, extending", [&] { return ReadAnswer{run("TextCursor UP EXTEND")}; }},
  };
  for (const Reader &reader : readers) {
    SCOPED_TRACE(reader.name);
    ReadAnswer answers[2], places[2];
    // Run 0 places the caret right after the insertion and run 1 leaves it to the reader; both use
    // the same text and caret, so their answers must agree.
    for (int lazy = 0; lazy < 2; ++lazy) {
      // Readers move the caret, so both ends are put back and placed before each run.
      caret->common.start = caret->common.end = at;
      VLM_GetTSPositions(document);
      ASSERT_EQ(run("SetBold ON"), 1);
      // Taken after positioning and after SetBold, so that any composing they cause is not charged
      // to the insertion.
      const uint64_t composed = article->caches->composed;
      ASSERT_EQ(run("Insert \"abc de\""), 1);
      EXPECT_TRUE(caret->common.flags & TEXTSELECT_UNPLACED);
      EXPECT_EQ(article->caches->composed, composed) << "the insertion composes nothing";
      if (!lazy) VLM_GetTSPositions(document);
      answers[lazy] = reader.read();
      // In run 1 nothing but the reader can have cleared the flag, so this shows that the reader
      // placed the caret itself.
      EXPECT_FALSE(caret->common.flags & TEXTSELECT_UNPLACED);
      // Read after the flag has been checked, since selectionPlace() would otherwise return the
      // fields from before the insertion.
      places[lazy] = selectionPlace(caret);
      // Takes the insertion out again, so the next run starts from the same text and at still
      // points to the same spot.
      ASSERT_EQ(run("Undo"), 1);
    }
    EXPECT_EQ(answers[0], answers[1]);
    EXPECT_EQ(places[0], places[1]);
  }

  // Leaves the caret unplaced once more, this time for requests that must not place it.
  ASSERT_EQ(run("Insert \"abc de\""), 1);
  const uint64_t composed = article->caches->composed;
  void *owner = nullptr;
  char kind[8] = {};
  // The owner and the kind do not depend on where the caret lies, so the flag and the composed
  // count checked below have to stay as they are.
  event(caret, TSE_GETPOSITION, {{TSETAG_Owner, tagPointer(&owner)}, {TSETAG_KindName, tagPointer(kind)}});
  EXPECT_EQ(owner, article);
  auto *copy = reinterpret_cast<ArticleSelect *>(event(caret, TSE_DUPLICATE));
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(caret->common.flags & TEXTSELECT_UNPLACED);
  EXPECT_EQ(article->caches->composed, composed);
  // Copy and caret are placed separately. Equal results mean that the duplicate took along what
  // placing needs, though it was made from an unplaced caret.
  placeTS(&copy->common);
  placeTS(&caret->common);
  EXPECT_EQ(selectionPlace(copy), selectionPlace(caret)) << "the copy places itself as the selection does";
  TV_FreeNode(copy);
  TV_FreeList(scratch);
}

// A chain filled by script a paragraph at a time shows the same lines
// whether each insertion's caret is placed at once or only when read, and
// whether the offsets after an edit move at once or lag; left unplaced,
// the insertions compose nothing.
TEST_F(ArticleSelections, ParagraphsInsertedByScriptComposeAlikeWhereverTheirCaretIsPlaced) {
  using namespace talvenor::vlm;
  ASSERT_EQ(CurDWindow, nullptr) << "a window places carets at once";
  frame("1 5 4 6.5");
  Object *fourth = frame("5 5 8 8");
  ASSERT_NE(fourth, nullptr);
  struct Mode {
    const char *name;
    bool placed, walked;
  };
  const Mode modes[] = {{"placed when read", false, false},
                        {"placed at once", true, false},
                        {"placed at once, offsets walked", true, true}};
  // What one mode leaves behind: the text, the extent and line count of each frame, the fields of
  // each line, and the caret. The defaulted comparison covers all four members, so a member added
  // later is compared as well.
  struct Shown {
    std::vector<uint8_t> text;
    ReadAnswer offsets, lines, caret;
    bool operator==(const Shown &) const = default;
  };
  std::vector<Shown> shown;
  for (const Mode &mode : modes) {
    SCOPED_TRACE(mode.name);
    // Emptying the article gives each mode the same start.
    setText(TextStream());
    ASSERT_EQ(VLM_FormatTextContainer(nullptr, article, nullptr), 1);
    // Drops the caret of the mode before, so that the commands below act on the new one.
    VLM_ClearTextSelection(document);
    // The caret goes after whatever text the empty stream leaves, so every insertion is appended.
    const auto length = static_cast<uint32_t>(textBytes(article->text).length);
    ArticleSelect *caret = selection(length, length);
    ASSERT_NE(caret, nullptr);
    VLM_GetTSPositions(document);
    // Lives until the end of this pass, so the final formatting and the reading of the lines run
    // under the same offset mode as the insertions.
    const OffsetsWalked walk(mode.walked);
    const uint64_t composed = article->caches->composed;
    for (int paragraph = 0; paragraph < 30; ++paragraph) {
      // The first word has 2 to 8 letters: paragraph 0 gives 2, paragraph 6 gives 8 and paragraph
      // 7 gives 2 again. The varied lengths keep the paragraphs from all breaking at the same
      // places.
      const std::string rest = std::string(paragraph % 7 + 2, 'w') + " lorem ipsum dolor sit amet consectetur";
      for (const std::string &line :
           {std::string("SetBold ON"), std::string("Insert \"Sed ut \""), std::string("SetBold OFF"),
            "Insert \"" + rest + "\"", std::string("InsertControl NEWPARAGRAPH")}) {
        ASSERT_EQ(run(line), 1) << line;
        // The six letters compared also match InsertControl, so the caret is placed three times in
        // a paragraph, 90 times in all, and not after the SetBold lines.
        if (mode.placed && line.compare(0, 6, "Insert") == 0) VLM_GetTSPositions(document);
      }
    }
    if (!mode.placed) {
      EXPECT_EQ(article->caches->composed, composed) << "nothing composed";
    }
    // Left unplaced, the insertions have composed nothing so far; this brings every mode to a
    // fully composed article before its lines are read.
    ASSERT_EQ(VLM_FormatTextContainer(nullptr, article, nullptr), 1);
    VLM_GetTSPositions(document);
    Shown now;
    const TextBytes text = textBytes(article->text);
    // The bytes are copied because the next pass replaces the article's text.
    now.text.assign(text.items, text.items + text.length);
    for (void *node = TV_FirstNode(article->containers); node; node = TV_NextNode(node)) {
      auto *container = static_cast<Container *>(node);
      now.offsets.insert(now.offsets.end(), {container->textstart, container->textend, container->linecount});
      for (int32_t i = 0; i < container->linecount; ++i) {
        const LineEntry &e = static_cast<const LineEntry *>(container->lines->data)[i];
        now.lines.insert(now.lines.end(), {e.flags, e.start, e.end, e.linebox.left, e.linebox.top, e.linebox.right,
                                           e.linebox.bottom, e.x, e.baseline, e.width, e.wordextra});
      }
    }
    now.caret = selectionPlace(caret);
    shown.push_back(now);
    // Without text in the last frame the comparison would say nothing about the end of the chain.
    ASSERT_GT(containerOf(fourth)->textend, containerOf(fourth)->textstart) << "text in every frame";
  }
  // Modes 0 and 1 differ in when the caret is placed, 1 and 2 in how offsets move, so a failure
  // tells which of the two is at fault.
  EXPECT_TRUE(shown[0] == shown[1]) << "placed when read against at once";
  EXPECT_TRUE(shown[1] == shown[2]) << "offsets kept against walked";
}

}  // namespace
}  // namespace articlesel_test
