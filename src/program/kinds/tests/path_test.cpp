// Object paths: the block and its elements at 2-byte alignment, insertions
// that selected point offsets follow, the script builder appending,
// inserting after and extending backwards, the reader, the undo records,
// an insertion that cannot grow the block, and the whole-path geometry
// (smoothing, fitting, flattening, reversing, merging, mapping).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "TalvenorOS_testing.h"
#include "common/global.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "tests/object_fixture.h"

namespace path_test {
namespace {

// One element as read back: type word (flags included), coordinates.
struct Read {
  uint16_t word;
  std::vector<COORD> coords;
  bool operator==(const Read &) const = default;
};

// Walks the elements that follow the 4-byte length word. The walk stops at the first element that
// does not lie whole within the length, so a damaged length gives a shorter list and not an
// element read past the end.
std::vector<Read> readPath(MHandle path) {
  std::vector<Read> out;
  const uint32_t length = static_cast<uint32_t>(VLM_GetPathLength(path));
  const auto *begin = static_cast<const uint8_t *>(path->data) + 4, *end = begin + length;
  for (const uint8_t *at = begin; wholePathElement(at, end); at = nextPathElement(at, end)) {
    Read element{pathElementType(at), {}};
    const uint32_t size = pathElementSize(element.word);
    // A bare element is 2 bytes, and as size is unsigned, size - 4 would wrap to a huge count; the
    // test for more than 2 prevents that. In a longer element four bytes are not coordinates: 12
    // bytes give (12 - 4) / 4 = 2 coordinates, 20 give 4 and 28 give 6.
    for (uint32_t i = 0; size > 2 && i < (size - 4) / 4; ++i) element.coords.push_back(pathCoord(at, i));
    out.push_back(element);
  }
  return out;
}

// Copies the length word and the bytes it counts, leaving out whatever else the block holds.
// Comparing such copies also catches differences in bytes that readPath does not return.
std::vector<uint8_t> bytesOf(MHandle path) {
  const auto *data = static_cast<const uint8_t *>(path->data);
  return {data, data + 4 + VLM_GetPathLength(path)};
}

// The words of a command line, freed with the test.
class Words {
 public:
  explicit Words(const std::string &line) { count_ = TV_CreateArg(vlmApp, line.c_str(), &words_); }
  ~Words() { TV_DestroyArg(vlmApp, count_, words_); }
  int32_t count() const { return count_; }
  char **words() const { return words_; }

 private:
  int32_t count_ = 0;
  char **words_ = nullptr;
};

// Gives each test a new, empty path. It can be filled in two ways: addPoints goes through the
// command's words and works in inches, while setPath calls the element functions with raw units
// and flags.
class ObjectPaths : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    path = VLM_CreatePath();
    ASSERT_NE(path, nullptr);
  }
  void TearDown() override {
    // A test that stops early at a failed ASSERT may leave allocation failures switched on; they
    // are switched off before anything is freed, so that one failing test does not spoil the
    // teardown or the next test.
    OS_TestFailAllocationsAfter(-1);
    VLM_FreePath(path);
    ObjectTest::TearDown();
  }

  // Clauses in inches through no map.
  int32_t addPoints(const std::string &clauses, UndoCapture *undo = nullptr) {
    const Words line("AddPoint " + clauses);
    return VLM_AddPointCV(nullptr, path, nullptr, line.count(), line.words(), undo);
  }

  // The path made of exactly these elements, without undo.
  void setPath(const std::vector<Read> &elements) {
    ASSERT_EQ(VLM_CopyPathToPath(path, nullptr), 1);
    for (const Read &e : elements) {
      const auto flags = static_cast<uint16_t>(e.word & ~PATH_TYPEMASK);
      const COORD *c = e.coords.data();
      int32_t added = 0;
      switch (e.word & PATH_TYPEMASK) {
        case PATH_MOVETO: added = AddMoveTo(nullptr, path, UINT32_MAX, c[0], c[1], flags, nullptr, nullptr); break;
        case PATH_LINETO: added = AddLineTo(nullptr, path, UINT32_MAX, c[0], c[1], flags, nullptr, nullptr); break;
        case PATH_CURVETO:
          added = AddCurveTo(nullptr, path, UINT32_MAX, c[0], c[1], c[2], c[3], c[4], c[5], flags, nullptr, nullptr);
          break;
        case PATH_CLOSECURVE:
          added = AddCloseCurve(nullptr, path, UINT32_MAX, c[0], c[1], c[2], c[3], flags, nullptr, nullptr);
          break;
        case PATH_CLOSEPATH: added = AddClosePath(nullptr, path, UINT32_MAX, flags, nullptr, nullptr); break;
        // Whatever type is not named above is built as an onpath marker, so a table that needs
        // another kind of marker has to get its own case here first.
        default: added = AddOnPath(nullptr, path, UINT32_MAX, flags, nullptr, nullptr); break;
      }
      ASSERT_EQ(added, 1);
    }
  }

  MHandle path = nullptr;
};

constexpr uint16_t M = PATH_MOVETO, L = PATH_LINETO, C = PATH_CURVETO, Z = PATH_CLOSEPATH, K = PATH_CLOSECURVE;
constexpr COORD I = kInch;

TEST_F(ObjectPaths, AnEmptyPathIsEightBytesAndCopiesAreExact) {
  EXPECT_EQ(path->size, 8u);
  EXPECT_EQ(VLM_GetPathLength(path), 0);
  ASSERT_EQ(AddMoveTo(nullptr, path, UINT32_MAX, 1, 2, 0, nullptr, nullptr), 1);
  ASSERT_EQ(AddLineTo(nullptr, path, UINT32_MAX, 3, 4, 0, nullptr, nullptr), 1);
  EXPECT_EQ(path->size, 8u + 24u);
  MHandle copy = VLM_DuplicatePath(path);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(bytesOf(copy), bytesOf(path));
  // Source and destination are the same block here. Its 24 bytes must become 48, with the original
  // moveto and lineto as elements 0 and 1 and their copies as 2 and 3.
  ASSERT_EQ(VLM_AddPathToPath(copy, copy), 1) << "a path appended to itself";
  EXPECT_EQ(VLM_GetPathLength(copy), 48);
  EXPECT_EQ(readPath(copy)[3], (Read{L, {3, 4}}));
  ASSERT_EQ(VLM_CopyPathToPath(copy, nullptr), 1);
  EXPECT_EQ(copy->size, 8u) << "no source empties the path";
  EXPECT_EQ(VLM_GetPathLength(copy), 0);
  EXPECT_EQ(VLM_CopyPathToPath(nullptr, path), 0);
  VLM_FreePath(copy);
  // A length word larger than the block is read as what the block holds.
  const int32_t wrong = 1000;
  // The block is still 32 bytes, of which 8 are there even when the path is empty, so a claimed
  // 1000 has to come back as 24.
  std::memcpy(path->data, &wrong, sizeof wrong);
  EXPECT_EQ(VLM_GetPathLength(path), 24);
}

TEST_F(ObjectPaths, ElementsAfterAShortOneLieAtTwoModuloFour) {
  ASSERT_EQ(AddMoveTo(nullptr, path, UINT32_MAX, 10, 20, 0, nullptr, nullptr), 1);
  ASSERT_EQ(AddClosePath(nullptr, path, static_cast<uint32_t>(-1), 0, nullptr, nullptr), 1);
  ASSERT_EQ(AddLineTo(nullptr, path, static_cast<uint32_t>(-1), -7, 123456789, PATH_SMOOTHJOIN, nullptr, nullptr), 1);
  ASSERT_EQ(AddCurveTo(nullptr, path, UINT32_MAX, 1, 2, 3, 4, 5, 6, 0, nullptr, nullptr), 1);
  ASSERT_EQ(AddOnPath(nullptr, path, UINT32_MAX, 0, nullptr, nullptr), 1);
  ASSERT_EQ(AddCloseCurve(nullptr, path, UINT32_MAX, 7, 8, 9, 10, 0, nullptr, nullptr), 1);
  // In order: moveto, closepath, lineto, curveto, onpath and closecurve, 76 bytes together. The
  // 2-byte ones shift what follows them off a 4-byte boundary, so code walking a path may count on
  // 2-byte alignment and no more.
  EXPECT_EQ(VLM_GetPathLength(path), 12 + 2 + 12 + 28 + 2 + 20);
  EXPECT_EQ((12 + 2) % 4, 2) << "the lineto's offset";
  const std::vector<Read> want = {{M, {10, 20}},           {Z, {}},           {L | PATH_SMOOTHJOIN, {-7, 123456789}},
                                  {C, {1, 2, 3, 4, 5, 6}}, {PATH_ONPATH, {}}, {K, {7, 8, 9, 10}}};
  EXPECT_EQ(readPath(path), want);
  // An element cut short by the length ends a walk.
  const int32_t cut = VLM_GetPathLength(path) - 1;
  std::memcpy(path->data, &cut, sizeof cut);
  EXPECT_EQ(readPath(path).size(), want.size() - 1);
}

TEST_F(ObjectPaths, SelectedOffsetsFollowInsertionsAndRemovals) {
  Object *box = drawBox("1 1 2 2");
  ASSERT_NE(box, nullptr);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(AddLineTo(nullptr, path, UINT32_MAX, i, i, 0, nullptr, nullptr), 1);
  List *list = VLM_CreateOBList();
  ASSERT_NE(list, nullptr);
  for (intptr_t offset : {0, 12, 24}) {
    const OBPart part{OBPART_POINT, {}, offset};
    ASSERT_NE(VLM_AddPartToOBList(list, box, &part), nullptr);
  }
  OBEntry *entry = VLM_FindObjectInOBList(list, box);
  // Kind and offset are taken together because a removed point keeps its entry in the list and
  // differs from a live one in its kind.
  auto parts = [&] {
    std::vector<std::pair<int, intptr_t>> got;
    for (void *node = TV_FirstNode(entry->parts); node; node = TV_NextNode(node))
      got.emplace_back(static_cast<OBPart *>(node)->kind, static_cast<OBPart *>(node)->value);
    return got;
  };
  // The curveto takes 28 bytes at offset 12. The point at 0 lies before it and stays; those at 12
  // and 24 move to 40 and 52, so they still name the linetos they were set on.
  ASSERT_EQ(AddCurveTo(nullptr, path, 12, 0, 0, 0, 0, 0, 0, 0, entry, nullptr), 1);
  EXPECT_EQ(parts(), (std::vector<std::pair<int, intptr_t>>{{1, 0}, {1, 12 + 28}, {1, 24 + 28}}))
      << "points at and after the insertion move by its size";
  // This removes the second lineto, now at 40. Its entry stays at 40 but changes to kind 0, while
  // the third lineto slides from 52 down to 40, so two entries share an offset and the kind alone
  // tells them apart.
  ASSERT_EQ(rawdeletepoint(nullptr, path, 40, 12, entry, nullptr), 1);
  EXPECT_EQ(parts(), (std::vector<std::pair<int, intptr_t>>{{1, 0}, {0, 40}, {1, 40}}))
      << "the removed element's point is no longer a point";
  // The path is 52 bytes long, so 100 bytes from 40 would run past its end; the call is refused
  // whole and not shortened to what is there.
  EXPECT_EQ(rawdeletepoint(nullptr, path, 40, 100, entry, nullptr), 0) << "bytes beyond the path";
  EXPECT_EQ(VLM_GetPathLength(path), 12 + 28 + 12);
  VLM_FreeOBList(list);
}

TEST_F(ObjectPaths, TheBuilderAppendsInsertsAfterAndExtendsBackwards) {
  struct Case {
    const char *start;  // clauses appended first
    const char *words;
    std::vector<Read> path;
  };
  // AFTER n puts the clause behind point n, and an n past the last point appends. BEFORE 0 grows
  // the path backwards: the new point becomes the moveto and the old moveto turns into a lineto.
  // For CURVETO 3 4 5 6 7 8 BEFORE 0 the path starts at 7 8 and runs to the old start, so the
  // controls swap to 5 6, 3 4. With two clauses each goes ahead of the one before it, giving 4, 3,
  // 1, 2. BEFORE 1 is a plain insertion in front of point 1.
  const Case cases[] = {
      {"",
       "MOVETO 0 0 LINETO 10 10 smoothjoin LINETO 20 20",
       {{M, {0, 0}}, {L | 0x100, {10 * I, 10 * I}}, {L, {20 * I, 20 * I}}}},
      {"MOVETO 1 1 LINETO 2 2", "LINETO 5 5 AFTER 0", {{M, {I, I}}, {L, {5 * I, 5 * I}}, {L, {2 * I, 2 * I}}}},
      {"MOVETO 1 1 LINETO 2 2", "LINETO 5 5 AFTER 9", {{M, {I, I}}, {L, {2 * I, 2 * I}}, {L, {5 * I, 5 * I}}}},
      {"MOVETO 1 1 LINETO 2 2", "LINETO 5 5 BEFORE 0", {{M, {5 * I, 5 * I}}, {L, {I, I}}, {L, {2 * I, 2 * I}}}},
      {"MOVETO 1 1 LINETO 2 2",
       "CURVETO 3 4 5 6 7 8 BEFORE 0",
       {{M, {7 * I, 8 * I}}, {C, {5 * I, 6 * I, 3 * I, 4 * I, I, I}}, {L, {2 * I, 2 * I}}}},
      {"MOVETO 1 1 LINETO 2 2",
       "LINETO 3 3 LINETO 4 4 BEFORE 0",
       {{M, {4 * I, 4 * I}}, {L, {3 * I, 3 * I}}, {L, {I, I}}, {L, {2 * I, 2 * I}}}},
      {"MOVETO 1 1 LINETO 2 2 CLOSEPATH", "CLOSEPATH BEFORE 0", {{M, {I, I}}, {L, {2 * I, 2 * I}}, {Z, {}}}},
      {"MOVETO 1 1 LINETO 2 2 MOVETO 3 3",
       "CLOSECURVE 5 5 6 6 BEFORE 0",
       {{M, {I, I}}, {L, {2 * I, 2 * I}}, {K, {5 * I, 5 * I, 6 * I, 6 * I}}, {M, {3 * I, 3 * I}}}},
      {"MOVETO 1 1", "CLOSEPATH BEFORE 0", {{M, {I, I}}}},
      {"MOVETO 1 1 LINETO 2 2", "LINETO 5 5 BEFORE 1", {{M, {I, I}}, {L, {5 * I, 5 * I}}, {L, {2 * I, 2 * I}}}},
      {"", "LINETO 1 1 LINETO 2 2 BEFORE 0", {{L, {2 * I, 2 * I}}, {L, {I, I}}}},
      {"", "MOVETO 1 1 LINETO 2", {{M, {I, I}}}},  // a clause without its numbers ends the clauses
      {"", "LINETO 1 1 SIDES 3 LINETO 2 2", {{L, {I, I}}}},
  };
  // Closing clauses with BEFORE 0 go to the end of the first subpath, not its front: a second
  // closepath is not added, a closecurve lands before the next moveto, and a lone moveto stays as
  // it is. Without a moveto in the path, prepended linetos stay linetos. An incomplete clause or
  // an unknown word ends the reading, keeps the clauses already added and still returns 1.
  for (const Case &c : cases) {
    ASSERT_EQ(VLM_CopyPathToPath(path, nullptr), 1);
    if (*c.start) {
      ASSERT_EQ(addPoints(c.start), 1) << c.start;
    }
    ASSERT_EQ(addPoints(c.words), 1) << c.words;
    EXPECT_EQ(readPath(path), c.path) << c.start << " / " << c.words;
  }
}

TEST_F(ObjectPaths, TheReaderListsOnlyCountedElements) {
  ASSERT_EQ(addPoints("MOVETO 1 2 CURVETO 1 1 2 2 3 3 CLOSECURVE 4 4 5 5 MOVETO 0 0 LINETO 1 0 CLOSEPATH"), 1);
  // The two markers added here, one in front and one at the end, make eight elements in the path;
  // the reader must report the other six, and the leading marker must not shift them.
  ASSERT_EQ(AddAbovePath(nullptr, path, 0, 0, nullptr, nullptr), 1);
  ASSERT_EQ(AddSeparator(nullptr, path, UINT32_MAX, 0, nullptr, nullptr), 1);
  MacroArray *array = TV_BeginMacroArray(vlmApp);
  ASSERT_NE(array, nullptr);
  int32_t count = 0;
  ASSERT_EQ(VLM_GetPathPoints(path, nullptr, array, &count), 1);
  EXPECT_EQ(count, 6);
  ASSERT_EQ(TV_SetMacroVarArray(vlmApp, "points", array), 1);
  TV_FreeMacroArray(array);
  const MacroVar *points = variable("points");
  ASSERT_NE(points, nullptr);
  std::vector<std::string> rows;
  for (void *node = TV_FirstNode(points->entries); node; node = TV_NextNode(node)) {
    std::string row;
    for (void *e = TV_FirstNode(static_cast<MacroVar *>(node)->entries); e; e = TV_NextNode(e)) {
      const auto *entry = static_cast<MacroVar *>(e);
      // An entry with text prints the text, others their number cut to a whole one, which is
      // enough because the clauses use whole inches. Each entry ends in a space, so the expected
      // rows do too.
      row += std::string(entry->name) + "=" + (entry->text ? entry->text : std::to_string(int(entry->decimal))) + " ";
    }
    rows.push_back(row);
  }
  const std::vector<std::string> want = {"TYPE=MOVETO X=1 Y=2 ",
                                         "TYPE=CURVETO CX1=1 CY1=1 CX2=2 CY2=2 X=3 Y=3 ",
                                         "TYPE=CLOSECURVE CX1=4 CY1=4 CX2=5 CY2=5 ",
                                         "TYPE=MOVETO X=0 Y=0 ",
                                         "TYPE=LINETO X=1 Y=0 ",
                                         "TYPE=CLOSEPATH "};
  EXPECT_EQ(rows, want);
}

TEST_F(ObjectPaths, UndoAndRedoGiveTheSameBytes) {
  ASSERT_EQ(addPoints("MOVETO 1 1 LINETO 2 2"), 1);
  const std::vector<uint8_t> before = bytesOf(path);
  struct Case {
    const char *name;
    std::function<int32_t(UndoCapture *)> edit;
  };
  // Each edit takes another route: a curve inserted between two elements, the removal of the
  // leading 12 bytes, an extension that also rewrites the old moveto, and a replacement of the
  // whole content. In the last the capture must come before the copy, since it has to hold the old
  // elements.
  const Case cases[] = {
      {"insertion", [&](UndoCapture *u) { return AddCurveTo(nullptr, path, 12, 1, 2, 3, 4, 5, 6, 0, nullptr, u); }},
      {"removal", [&](UndoCapture *u) { return rawdeletepoint(nullptr, path, 0, 12, nullptr, u); }},
      {"extension backwards", [&](UndoCapture *u) { return addPoints("LINETO 7 7 BEFORE 0", u); }},
      {"whole path", [&](UndoCapture *u) { return captureundo_path(path, u) && VLM_CopyPathToPath(path, nullptr); }},
  };
  for (const Case &c : cases) {
    UndoCapture *capture = VLM_BeginUndoCapture(document, c.name);
    ASSERT_NE(capture, nullptr);
    ASSERT_EQ(c.edit(capture), 1) << c.name;
    ASSERT_EQ(VLM_EndUndoCapture(capture), 1);
    const std::vector<uint8_t> after = bytesOf(path);
    // Without this an edit that did nothing would pass, as undoing it would trivially give the
    // same bytes.
    ASSERT_NE(after, before) << c.name;
    ASSERT_EQ(run("Undo"), 1) << c.name;
    EXPECT_EQ(bytesOf(path), before) << c.name;
    ASSERT_EQ(run("Redo"), 1) << c.name;
    EXPECT_EQ(bytesOf(path), after) << c.name;
    // Every case is compared with the one copy taken at the top, so the path has to be back at
    // those bytes before the next edit.
    ASSERT_EQ(run("Undo"), 1) << c.name;
  }
}

TEST_F(ObjectPaths, AnInsertionThatCannotGrowTheBlockChangesNothing) {
  ASSERT_EQ(addPoints("MOVETO 1 1 LINETO 2 2"), 1);
  const std::vector<uint8_t> before = bytesOf(path);
  UndoCapture *capture = VLM_BeginUndoCapture(document, "grow");
  ASSERT_NE(capture, nullptr);
  OS_TestFailAllocationsAfter(0);
  EXPECT_EQ(AddLineTo(nullptr, path, 12, 5, 5, 0, nullptr, capture), 0);
  EXPECT_EQ(rawaddpoint(nullptr, path, 0, 4, nullptr, capture), 0);
  OS_TestFailAllocationsAfter(-1);
  EXPECT_EQ(bytesOf(path), before);
  // A leftover record would make a later undo take out bytes that were never put in.
  EXPECT_EQ(talvenor::vlm::recordsIn(capture), 0u) << "no record of an insertion that did not happen";
  VLM_AbortUndoCapture(capture);
}

// Whether the elements fill the path's length exactly, each of them whole,
// inside its block.
bool wellFormed(MHandle path) {
  const auto length = static_cast<uint32_t>(VLM_GetPathLength(path));
  if (length + 4 > path->size) return false;
  const auto *begin = static_cast<const uint8_t *>(path->data) + 4, *end = begin + length;
  const uint8_t *at = begin;
  while (at < end) {
    if (!wholePathElement(at, end)) return false;
    at = nextPathElement(at, end);
  }
  return at == end;
}

// Whichever allocation fails first, building a path from words ends at
// once, with the failure or with success, and leaves a well-formed path;
// once memory is there it succeeds.
TEST_F(ObjectPaths, BuildingFromWordsEndsWhicheverAllocationFails) {
  ASSERT_EQ(addPoints("MOVETO 1 1 LINETO 2 2"), 1);
  for (const char *clauses : {"LINETO 3 3", "MOVETO 1in 2in+3pt CURVETO 1 1 2 2 3 3 CLOSEPATH", "LINETO 1 1 BEFORE 0",
                              "CURVETO 1 1 2 2 3 3 BEFORE 0", "CLOSECURVE 1 2 3 4 AFTER 0"}) {
    const Words line(std::string("AddPoint ") + clauses);
    ASSERT_GT(line.count(), 1);
    int32_t added = 0;
    // Each round lets one allocation more succeed, so the failure moves step by step through the
    // call until none is hit. The limit of 100 ends the loop if success never comes, and the check
    // after it then fails.
    for (int32_t allowed = 0; !added && allowed < 100; ++allowed) {
      SCOPED_TRACE(std::string(clauses) + ", allocations allowed: " + std::to_string(allowed));
      UndoCapture *capture = VLM_BeginUndoCapture(document, "words");
      ASSERT_NE(capture, nullptr);
      OS_TestFailAllocationsAfter(allowed);
      // The path is not reset between rounds or clause lists, so clauses added before a failure
      // may still be there; hence the check is for whole elements and not for a fixed content.
      added = VLM_AddPointCV(nullptr, path, nullptr, line.count(), line.words(), capture);
      OS_TestFailAllocationsAfter(-1);
      VLM_AbortUndoCapture(capture);
      EXPECT_TRUE(wellFormed(path));
    }
    EXPECT_EQ(added, 1) << clauses << " is added once memory is there";
  }
}

// ------------------------------------------------------------ geometry

TEST_F(ObjectPaths, GeometryRebuildsAsListedAndUndoes) {
  struct Case {
    const char *name;
    std::function<int32_t(MHandle, UndoCapture *)> op;
    std::vector<Read> in, out;
  };
  auto smooth = [](MHandle p, UndoCapture *u) { return VLM_SmoothPath(p, u); };
  auto flatten = [](MHandle p, UndoCapture *u) { return VLM_FlattenPath(p, 5000, u); };
  auto reverse = [](MHandle p, UndoCapture *u) { return VLM_ReversePath(p, u); };
  auto merge = [](MHandle p, UndoCapture *u) { return VLM_MergeSubPaths(nullptr, p, u); };
  auto shift = [](MHandle p, UndoCapture *u) {
    TM2D *tm = TV_CreateTM2D(vlmApp);
    TV_TranslateTM2D(tm, I, 2 * I);
    const int32_t done = VLM_TransformPath(p, tm, u);
    TV_FreeTM2D(tm);
    return done;
  };
  const COORD h = I / 2;
  // A reversed closed subpath keeps its start and walks the other way round. When it began with a
  // curve, that curve is now the last piece and becomes the closecurve, its controls swapped from
  // 1 2, 3 4 to 3 4, 1 2. Open subpaths trade places as well as direction: the path then starts at
  // 6 * I, 5 * I, the old last point. Smoothing, reversing and merging drop flags here, while
  // mapping keeps them.
  const Case cases[] = {
      {"four collinear linetos smooth to one",
       smooth,
       {{M, {0, 0}}, {L, {I, h}}, {L, {2 * I, I}}, {L, {3 * I, 3 * h}}, {L, {4 * I, 2 * I}}},
       {{M, {0, 0}}, {L, {4 * I, 2 * I}}}},
      {"a zig-zag smooths segment by segment",
       smooth,
       {{M, {0, 0}}, {L, {I, -I}}, {L, {2 * I, 0}}, {L, {3 * I, -I}}, {L, {4 * I, 0}}},
       {{M, {0, 0}}, {L, {I, -I}}, {L, {2 * I, 0}}, {L, {3 * I, -I}}, {L, {4 * I, 0}}}},
      {"a repeated point is dropped and flags go",
       smooth,
       {{M | PATH_SMOOTHJOIN, {0, 0}}, {L, {I, 0}}, {L | PATH_SMOOTHJOIN, {I, 0}}, {Z, {}}},
       {{M, {0, 0}}, {L, {I, 0}}, {Z, {}}}},
      {"linetos after a curve start at its end",
       smooth,
       {{M, {9 * I, 9 * I}}, {C, {5 * I, 5 * I, 2 * I, 2 * I, I, 0}}, {L, {2 * I, 0}}, {L, {3 * I, 0}}},
       {{M, {9 * I, 9 * I}}, {C, {5 * I, 5 * I, 2 * I, 2 * I, I, 0}}, {L, {3 * I, 0}}}},
      {"a curve with a chord under 42,765 units flattens to one lineto",
       flatten,
       {{M, {0, 0}}, {C, {0, 40000, 30000, 40000, 30000, 0}}},
       {{M, {0, 0}}, {L, {30000, 0}}}},
      {"a flat closecurve ends at the start and closes",
       flatten,
       {{M, {0, 0}}, {L, {3 * I, 0}}, {L, {3 * I, 0}}, {K, {2 * I, 0, I, 0}}},
       {{M, {0, 0}}, {L, {3 * I, 0}}, {L, {0, 0}}, {Z, {}}}},
      {"a closed polyline reverses",
       reverse,
       {{M, {0, 0}}, {L, {I, 0}}, {L, {I, I}}, {Z, {}}},
       {{M, {0, 0}}, {L, {I, I}}, {L, {I, 0}}, {Z, {}}}},
      {"a closed subpath starting with a curve ends in a closecurve",
       reverse,
       {{M, {0, 0}}, {C, {1, 2, 3, 4, I, 0}}, {L, {I, I}}, {Z, {}}},
       {{M, {0, 0}}, {L, {I, I}}, {L, {I, 0}}, {K, {3, 4, 1, 2}}}},
      {"two open subpaths swap",
       reverse,
       {{M, {0, 0}}, {L, {I, 0}}, {M, {5 * I, 5 * I}}, {L | PATH_SMOOTHJOIN, {6 * I, 5 * I}}},
       {{M, {6 * I, 5 * I}}, {L, {5 * I, 5 * I}}, {M, {I, 0}}, {L, {0, 0}}}},
      {"markers alone reverse to nothing", reverse, {{PATH_ONPATH, {}}, {PATH_ONPATH, {}}}, {}},
      {"later movetos become linetos",
       merge,
       {{M, {0, 0}}, {L, {I, 0}}, {M | PATH_SMOOTHJOIN, {2 * I, 0}}, {Z, {}}, {M, {3 * I, 0}}},
       {{M, {0, 0}}, {L, {I, 0}}, {L, {2 * I, 0}}, {Z, {}}, {L, {3 * I, 0}}}},
      {"every point is mapped",
       shift,
       {{M | PATH_SMOOTHJOIN, {0, 0}}, {C, {1, 2, 3, 4, 5, 6}}, {K, {7, 8, 9, 10}}, {Z, {}}},
       {{M | PATH_SMOOTHJOIN, {I, 2 * I}},
        {C, {I + 1, 2 * I + 2, I + 3, 2 * I + 4, I + 5, 2 * I + 6}},
        {K, {I + 7, 2 * I + 8, I + 9, 2 * I + 10}},
        {Z, {}}}},
  };
  for (const Case &c : cases) {
    setPath(c.in);
    const std::vector<uint8_t> before = bytesOf(path);
    UndoCapture *capture = VLM_BeginUndoCapture(document, c.name);
    ASSERT_NE(capture, nullptr);
    ASSERT_EQ(c.op(path, capture), 1) << c.name;
    ASSERT_EQ(VLM_EndUndoCapture(capture), 1);
    EXPECT_EQ(readPath(path), c.out) << c.name;
    ASSERT_EQ(run("Undo"), 1) << c.name;
    EXPECT_EQ(bytesOf(path), before) << c.name;
  }
}

// Points of a cubic at a parameter.
struct Cubic {
  double x[4], y[4];
  std::pair<double, double> at(double t) const {
    // The four Bernstein weights, which add up to 1: at t = 1/2 they are 1/8, 3/8, 3/8 and 1/8.
    const double u = 1 - t, b[4] = {u * u * u, 3 * t * u * u, 3 * t * t * u, t * t * t};
    return {b[0] * x[0] + b[1] * x[1] + b[2] * x[2] + b[3] * x[3],
            b[0] * y[0] + b[1] * y[1] + b[2] * y[2] + b[3] * y[3]};
  }
};

TEST_F(ObjectPaths, CurvefitGivesTheControlsOfACubicThroughItsPoints) {
  // A symmetric arch whose height makes the points at 0, 1/4, 1/2, 3/4 and
  // 1 equally far apart, so that their chord lengths are their parameters.
  Cubic arch{{0, 200000, 800000, 1000000}, {0, 0, 0, 0}};
  // Sets both inner controls to the height given and returns the first chord less the second. The
  // arch is symmetric, so the last two chords mirror the first two, and a result of 0 makes the
  // four equal.
  auto spread = [&](double height) {
    arch.y[1] = arch.y[2] = -height;
    const auto [x1, y1] = arch.at(0.25);
    const auto [x2, y2] = arch.at(0.5);
    return std::hypot(x1, y1) - std::hypot(x2 - x1, y2 - y1);
  };
  // At height 0 the chords are 212,500 and 287,500, so the difference is negative; at 2,000,000 it
  // is positive. Halving that range 100 times closes in on the root, near 365,148.
  double low = 0, high = 2000000;
  for (int i = 0; i < 100; ++i) (spread((low + high) / 2) > 0 ? high : low) = (low + high) / 2;
  // spread leaves its last height in the arch, which may be a trial value; one more call puts the
  // final one there.
  spread(low);
  std::vector<COORD> points;
  for (double t : {0.0, 0.25, 0.5, 0.75, 1.0}) {
    const auto [x, y] = arch.at(t);
    points.push_back(static_cast<COORD>(std::lround(x)));
    points.push_back(static_cast<COORD>(std::lround(y)));
  }
  COORD r[8] = {};
  // The outputs are x and y pairs: start, first control, second control, end. The ends must be
  // exact; the controls may be off by a few units because the sampled points were rounded to whole
  // ones.
  ASSERT_EQ(curvefit(points.data(), 5, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], &r[7]), 1);
  EXPECT_EQ(r[0], 0);
  EXPECT_EQ(r[1], 0);
  EXPECT_NEAR(r[2], arch.x[1], 4);
  EXPECT_NEAR(r[3], arch.y[1], 4);
  EXPECT_NEAR(r[4], arch.x[2], 4);
  EXPECT_NEAR(r[5], arch.y[2], 4);
  EXPECT_EQ(r[6], 1000000);
  EXPECT_EQ(r[7], 0);
  // Four points fit straight; none fit nothing.
  ASSERT_EQ(curvefit(points.data(), 4, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], &r[7]), 1);
  EXPECT_EQ(std::vector<COORD>(r, r + 8), (std::vector<COORD>{0, 0, 0, 0, points[6], points[7], points[6], points[7]}));
  // Besides returning 0 the call must clear the eight outputs, which still hold the previous fit.
  EXPECT_EQ(curvefit(points.data(), 0, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], &r[7]), 0);
  EXPECT_EQ(std::vector<COORD>(r, r + 8), std::vector<COORD>(8, 0));
  // Inner points at the ends leave the sums singular: a straight curve with
  // its controls at thirds of the chord.
  const std::vector<COORD> clustered = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 900, 0};
  ASSERT_EQ(curvefit(clustered.data(), 6, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], &r[7]), 1);
  EXPECT_EQ(std::vector<COORD>(r, r + 8), (std::vector<COORD>{0, 0, 300, 0, 600, 0, 900, 0}));
}

TEST_F(ObjectPaths, FlatteningStaysWithinTheToleranceOfTheCurve) {
  const Cubic curve{{0, 0, 4.0 * I, 4.0 * I}, {0, 3.0 * I, 3.0 * I, 0}};
  for (const uint16_t tolerance : {uint16_t{5000}, uint16_t{1250}}) {
    setPath({{M, {0, 0}}, {C, {0, 3 * I, 4 * I, 3 * I, 4 * I, 0}}});
    ASSERT_EQ(VLM_FlattenPath(path, tolerance, nullptr), 1);
    const std::vector<Read> lines = readPath(path);
    // More than eight elements means at least eight linetos after the moveto, so a curve replaced
    // by a few long chords is caught.
    ASSERT_GT(lines.size(), 8u) << tolerance;
    EXPECT_EQ(lines.back(), (Read{L, {4 * I, 0}}));
    // Every segment's middle lies near the curve: within the tolerance of
    // the control polygon's reach, a few units for truncation.
    std::vector<std::pair<double, double>> samples;
    for (int i = 0; i <= 20000; ++i) samples.push_back(curve.at(i / 20000.0));
    // The nearest of the 20,001 samples is no closer than the curve itself, so sampling can only
    // make the check stricter.
    auto distance = [&](double x, double y) {
      double best = 1e300;
      for (const auto &[sx, sy] : samples) best = std::min(best, std::hypot(sx - x, sy - y));
      return best;
    };
    for (size_t i = 1; i < lines.size(); ++i) {
      ASSERT_EQ(lines[i].word, L);
      const double x = (double(lines[i - 1].coords[0]) + lines[i].coords[0]) / 2;
      const double y = (double(lines[i - 1].coords[1]) + lines[i].coords[1]) / 2;
      EXPECT_LT(distance(x, y), tolerance + 200.0) << "segment " << i << " at tolerance " << tolerance;
    }
  }
}

TEST_F(ObjectPaths, ARebuildWithoutMemoryLeavesThePath) {
  setPath({{M, {0, 0}}, {L, {I, 0}}, {L, {I, I}}, {Z, {}}});
  const std::vector<uint8_t> before = bytesOf(path);
  // With no allocation allowed each of the three operations has to return 0, and none may have
  // touched the old bytes by then.
  OS_TestFailAllocationsAfter(0);
  EXPECT_EQ(VLM_ReversePath(path, nullptr), 0);
  EXPECT_EQ(VLM_FlattenPath(path, 5000, nullptr), 0);
  EXPECT_EQ(VLM_SmoothPath(path, nullptr), 0);
  OS_TestFailAllocationsAfter(-1);
  EXPECT_EQ(bytesOf(path), before);
}

// ---------------------------------------------------------------- points

TEST_F(ObjectPaths, ARectangleSelectsAnchorsAndNeverControls) {
  Object *owner = drawBox("1 1 2 2");
  ASSERT_NE(owner, nullptr);
  setPath({{M, {0, 0}}, {C, {I, 0, 2 * I, 0, 3 * I, 0}}, {L, {4 * I, 0}}, {K, {5 * I, 0, 6 * I, 0}}, {Z, {}}});
  struct Case {
    const char *name;
    CBBox rect;
    std::vector<intptr_t> offsets;
  };
  const COORD near = I / 10;
  // The last rectangle also covers both controls of the curve, and they still must not appear. The
  // closecurve has no anchor of its own, as it ends at the subpath's start.
  const Case cases[] = {
      {"a curve's first control", {I - near, -near, I + near, near}, {}},
      {"a curve's second control", {2 * I - near, -near, 2 * I + near, near}, {}},
      {"a curve's end", {3 * I - near, -near, 3 * I + near, near}, {12}},
      {"a closecurve's controls", {5 * I - near, -near, 6 * I + near, near}, {}},
      {"every anchor", {-near, -near, 4 * I + near, near}, {0, 12, 40}},
  };
  for (const Case &c : cases) {
    List *list = VLM_CreateOBList();
    ASSERT_NE(list, nullptr);
    // Finding nothing counts as success too; the list may then have no entry for the owner, which
    // the lookup below allows for.
    ASSERT_EQ(VLM_GetSelectionPathPoint(list, owner, path, nullptr, &c.rect), 1) << c.name;
    std::vector<intptr_t> offsets;
    if (OBEntry *entry = VLM_FindObjectInOBList(list, owner))
      for (OBPart *part = VLM_FirstPart(entry, OBPART_POINT); part; part = VLM_NextPart(part))
        offsets.push_back(part->value);
    EXPECT_EQ(offsets, c.offsets) << c.name;
    VLM_FreeOBList(list);
  }
}

}  // namespace
}  // namespace path_test
