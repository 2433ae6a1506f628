// Object paths: the block and its elements at 2-byte alignment, insertions
// that selected point offsets follow, the script builder appending,
// inserting after and extending backwards, the reader, the undo records,
// and an insertion that cannot grow the block.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "TalvenorOS_testing.h"
#include "common/global.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "tests/object_fixture.h"

namespace {

constexpr COORD kInch = 1828800;

// One element as read back: type word (flags included), coordinates.
struct Read {
  uint16_t word;
  std::vector<COORD> coords;
  bool operator==(const Read &) const = default;
};

std::vector<Read> readPath(MHandle path) {
  std::vector<Read> out;
  const uint32_t length = static_cast<uint32_t>(VLM_GetPathLength(path));
  const auto *begin = static_cast<const uint8_t *>(path->data) + 4, *end = begin + length;
  for (const uint8_t *at = begin; wholePathElement(at, end); at = nextPathElement(at, end)) {
    Read element{pathElementType(at), {}};
    const uint32_t size = pathElementSize(element.word);
    for (uint32_t i = 0; size > 2 && i < (size - 4) / 4; ++i) element.coords.push_back(pathCoord(at, i));
    out.push_back(element);
  }
  return out;
}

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

class ObjectPaths : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    path = VLM_CreatePath();
    ASSERT_NE(path, nullptr);
  }
  void TearDown() override {
    OS_TestFailAllocationsAfter(-1);
    VLM_FreePath(path);
    ObjectTest::TearDown();
  }

  // Clauses in inches through no map.
  int32_t addPoints(const std::string &clauses, UndoCapture *undo = nullptr) {
    const Words line("AddPoint " + clauses);
    return VLM_AddPointCV(nullptr, path, nullptr, line.count(), line.words(), undo);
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
  auto parts = [&] {
    std::vector<std::pair<int, intptr_t>> got;
    for (void *node = TV_FirstNode(entry->parts); node; node = TV_NextNode(node))
      got.emplace_back(static_cast<OBPart *>(node)->kind, static_cast<OBPart *>(node)->value);
    return got;
  };
  ASSERT_EQ(AddCurveTo(nullptr, path, 12, 0, 0, 0, 0, 0, 0, 0, entry, nullptr), 1);
  EXPECT_EQ(parts(), (std::vector<std::pair<int, intptr_t>>{{1, 0}, {1, 12 + 28}, {1, 24 + 28}}))
      << "points at and after the insertion move by its size";
  ASSERT_EQ(rawdeletepoint(nullptr, path, 40, 12, entry, nullptr), 1);
  EXPECT_EQ(parts(), (std::vector<std::pair<int, intptr_t>>{{1, 0}, {0, 40}, {1, 40}}))
      << "the removed element's point is no longer a point";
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
    ASSERT_NE(after, before) << c.name;
    ASSERT_EQ(run("Undo"), 1) << c.name;
    EXPECT_EQ(bytesOf(path), before) << c.name;
    ASSERT_EQ(run("Redo"), 1) << c.name;
    EXPECT_EQ(bytesOf(path), after) << c.name;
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
    for (int32_t allowed = 0; !added && allowed < 100; ++allowed) {
      SCOPED_TRACE(std::string(clauses) + ", allocations allowed: " + std::to_string(allowed));
      UndoCapture *capture = VLM_BeginUndoCapture(document, "words");
      ASSERT_NE(capture, nullptr);
      OS_TestFailAllocationsAfter(allowed);
      added = VLM_AddPointCV(nullptr, path, nullptr, line.count(), line.words(), capture);
      OS_TestFailAllocationsAfter(-1);
      VLM_AbortUndoCapture(capture);
      EXPECT_TRUE(wellFormed(path));
    }
    EXPECT_EQ(added, 1) << clauses << " is added once memory is there";
  }
}

}  // namespace
