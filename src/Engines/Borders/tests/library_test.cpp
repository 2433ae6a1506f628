// The border library: path data read from and written to border files,
// the files themselves, the library file saved and read back by a new
// instance, and the operations on a design's parts.
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "borders_fixture.h"
#include "library.h"

namespace talvenor::borders::test {
namespace {

// File-form elements, big-endian.
void filePoint(Bytes &out, uint16_t word, std::initializer_list<int32_t> values) {
  // Values follow the word with no padding, so a moveto takes 2 + 2 * 4 = 10 bytes here against 12
  // in memory form.
  be16(out, word);
  for (int32_t v : values) be32(out, static_cast<uint32_t>(v));
}
// The part number is a second 16-bit field between the word and the values; with six values a
// header takes 2 + 2 + 24 = 28 bytes.
void filePart(Bytes &out, uint16_t word, uint16_t number, std::initializer_list<int32_t> values) {
  be16(out, word);
  be16(out, number);
  for (int32_t v : values) be32(out, static_cast<uint32_t>(v));
}
// An arc is its word and eight 32-bit values. The last two are fixed patterns: the expected
// results are worked out from centre, radii and angles alone, so a reader that mixed the patterns
// in would show it.
void fileArc(Bytes &out, uint16_t word, int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t a0, int32_t a1) {
  filePoint(out, word, {cx, cy, rx, ry, a0, a1, 0x11111111, 0x22222222});
}

// A path's block starts with a 32-bit length in the machine's byte order, which does not count its
// own four bytes. Only that many bytes are copied, since the block may be larger than its content.
// A null handle gives the same empty result as a length of zero.
Bytes handleBytes(MHandle path) {
  if (!path) return {};
  const auto *bytes = static_cast<const uint8_t *>(path->data);
  uint32_t length = 0;
  std::memcpy(&length, bytes, 4);
  EXPECT_LE(4 + size_t(length), path->size);
  return Bytes(bytes + 4, bytes + 4 + length);
}

// The elements of a memory-form path: their words and their values.
struct Element {
  uint16_t word;
  // For a part header the first value is the part number, followed by the six 32-bit fields.
  std::vector<int32_t> values;
};
// Walks the path by the size each type has in memory form. Values start at offset 4, so a moveto
// is 4 + 2 * 4 = 12 bytes, a closecurve 4 + 4 * 4 = 20 and a curveto 4 + 6 * 4 = 28; other types
// count as a bare word of two bytes. The path must end on a whole element.
std::vector<Element> elementsOf(const Bytes &bytes) {
  std::vector<Element> out;
  for (size_t at = 0; at + 2 <= bytes.size();) {
    uint16_t word = 0;
    std::memcpy(&word, bytes.data() + at, 2);
    // The flag bits are masked off only to choose the size; the element keeps the full word, so
    // the tests can compare flags too.
    const uint16_t type = word & kElemType;
    const size_t size = type == kMoveTo || type == kLineTo        ? 12
                        : type == kCurveTo || type == kPartHeader ? 28
                        : type == kCloseCurve                     ? 20
                                                                  : 2;
    Element element{word, {}};
    for (size_t v = 4; v + 4 <= size; v += 4) {
      int32_t value = 0;
      std::memcpy(&value, bytes.data() + at + v, 4);
      element.values.push_back(value);
    }
    // Bytes 2 and 3 hold the number in a part header; the loop above starts at 4 and passes over
    // them in the other elements.
    if (type == kPartHeader) {
      uint16_t number = 0;
      std::memcpy(&number, bytes.data() + at + 2, 2);
      element.values.insert(element.values.begin(), number);
    }
    out.push_back(element);
    at += size;
  }
  return out;
}

// Copies the elements out before freeing the handle, so callers compare plain vectors and have
// nothing to release.
Bytes readPath(const Bytes &file) {
  MHandle path = readpathdata(nullptr, file.data(), static_cast<uint32_t>(file.size()));
  Bytes bytes = handleBytes(path);
  TV_MHFree(path);
  return bytes;
}

// Wraps each design's chunks in a FORM of kind BRDR and puts all of them into one outer FORM of
// kind BLIB. The four letters of the kind belong to the form's data, so the form's size counts
// them.
Bytes blib(const std::vector<Bytes> &designs) {
  Bytes forms;
  for (const Bytes &design : designs) {
    Bytes form = {'B', 'R', 'D', 'R'};
    form.insert(form.end(), design.begin(), design.end());
    chunk(forms, "FORM", form);
  }
  Bytes body = {'B', 'L', 'I', 'B'};
  body.insert(body.end(), forms.begin(), forms.end());
  Bytes file;
  chunk(file, "FORM", body);
  return file;
}

// Only slot 0 is given a part; the rest are marked unused, so a test can tell a slot that was read
// from one shifted by a byte.
Bytes brdrRecord(int32_t designsize, int32_t defaultsize, uint8_t firstpart) {
  Bytes record;
  be32(record, static_cast<uint32_t>(designsize));
  be32(record, static_cast<uint32_t>(defaultsize));
  for (int i = 0; i < kPartSlots; ++i) record.push_back(i == 0 ? firstpart : kUnused);
  return record;
}

class Library : public testing::Test {
 protected:
  // Points both places borders are loaded from, the user's configuration and the application's
  // resources, into a temporary folder. The variable must be set before createspecialpath is asked
  // for the border folder, or the tests would write into the real one.
  void SetUp() override {
    root_ = makeTemporaryFolder("talvenor-borderlib");
    // The old value is copied because setenv may invalidate the pointer getenv returned. The
    // separate flag tells a variable that was unset from one that was empty, so TearDown can
    // restore either state.
    const char *old = getenv("XDG_CONFIG_HOME");
    if (old) oldConfig_ = old, hadConfig_ = true;
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    fs::create_directories(root_ / "resources" / "Engines");
    app_ = createapprecord();
    OS_SetNodeAttr(app_, NODEATTR_Name, reinterpret_cast<uintptr_t>("BordersTest"), TAG_END);
    OS_FreeMemory(app_->resourcesfolder);
    app_->resourcesfolder = TV_DuplicateString(app_, (root_ / "resources").c_str());
    // A failed assertion here skips the test's body, but TearDown still runs.
    ASSERT_TRUE(InitCharacterSets(app_));
    char *borders = createspecialpath(app_, FOLDER_BORDERS);
    ASSERT_NE(borders, nullptr);
    userFolder_ = borders;
    TV_FreePath(borders);
  }

  void TearDown() override {
    // Instances point to the application record and go first, before the record is freed.
    for (BorderInstance *instance : instances_) freeInstance(instance);
    freeapprecord(app_);
    if (hadConfig_)
      setenv("XDG_CONFIG_HOME", oldConfig_.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    // With an error code remove_all reports a failure instead of throwing out of TearDown.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // The instance starts with every member zero, so it has no library list yet. TearDown frees it;
  // a test may ask for several that share one application record.
  BorderInstance *instance() {
    auto *made = new BorderInstance{};
    made->application = app_;
    instances_.push_back(made);
    return made;
  }

  static void freeInstance(BorderInstance *instance) {
    // An instance that never loaded has no list. The loop takes the first node afresh each time,
    // so it relies on freeDesign taking the design off the list.
    if (instance->library) {
      while (void *node = OS_FirstNode(instance->library)) freeDesign(static_cast<BorderDesign *>(node));
      OS_DestroyList(instance->library);
    }
    delete instance;
  }

  static void writeFile(const fs::path &path, const Bytes &bytes) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before the test goes on.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
  }

  static std::vector<std::string> names(BorderInstance *instance) {
    std::vector<std::string> out;
    for (void *node = OS_FirstNode(instance->library); node; node = OS_NextNode(node)) {
      const char *name = designName(static_cast<BorderDesign *>(node));
      out.push_back(name ? name : "<none>");
    }
    return out;
  }

  fs::path root_, userFolder_;
  apphandle app_ = nullptr;
  std::vector<BorderInstance *> instances_;
  std::string oldConfig_;
  bool hadConfig_ = false;
};

// ------------------------------------------------------------ path data

struct PathCase {
  const char *what;
  Bytes file;
  std::vector<Element> expected;
};

// Each case is written in the packed big-endian file form and compared as decoded memory elements,
// so it covers byte order, padding, flag bits and where the reading stops.
TEST(PathData, FileElementsBecomeMemoryElements) {
  auto file = [](auto build) {
    Bytes out;
    build(out);
    return out;
  };
  const std::vector<PathCase> cases = {
      {"moves, lines, curves and closes keep their values",
       file([](Bytes &o) {
         filePoint(o, kMoveTo, {1, -2});
         filePoint(o, kLineTo, {3, 4});
         filePoint(o, kCurveTo, {5, 6, 7, 8, 9, 10});
         filePoint(o, kCloseCurve, {11, 12, 13, 14});
         filePoint(o, kClosePath, {});
         filePoint(o, 13, {});
         filePoint(o, 14, {});
         filePoint(o, 15, {});
       }),
       {{kMoveTo, {1, -2}},
        {kLineTo, {3, 4}},
        {kCurveTo, {5, 6, 7, 8, 9, 10}},
        {kCloseCurve, {11, 12, 13, 14}},
        {kClosePath, {}},
        {13, {}},
        {14, {}},
        {15, {}}}},
      {"an old part header is read as a part header",
       file([](Bytes &o) {
         // Both headers have the same layout, so only the word changes: the number and the six
         // fields come through as they were.
         filePart(o, kOldPartHeader, 7, {100, 200, 1, 2, 3, 4});
       }),
       {{kPartHeader, {7, 100, 200, 1, 2, 3, 4}}}},
      {"flag bits 0x100, 0x4000 and 0x8000 are kept, the others cleared",
       file([](Bytes &o) {
         // Of the three flags set here only 0x4000 survives; in the header below 0x200 is the one
         // dropped.
         filePoint(o, kCurveTo | 0x4000 | 0x20 | 0x40, {1, 2, 3, 4, 5, 6});
         filePart(o, kPartHeader | 0x8000 | 0x100 | 0x200, 3, {1, 1, 0, 0, 1, 1});
       }),
       {{kCurveTo | 0x4000, {1, 2, 3, 4, 5, 6}}, {kPartHeader | 0x8000 | 0x100, {3, 1, 1, 0, 0, 1, 1}}}},
      {"an unknown type is stepped over as a bare word",
       file([](Bytes &o) {
         // The lineto follows two bytes later and is found only if exactly the word is skipped.
         // The unknown element itself leaves nothing in the result.
         filePoint(o, 9, {});
         filePoint(o, kLineTo, {5, 5});
       }),
       {{kLineTo, {5, 5}}}},
      {"an element whose operands run past the chunk ends the path",
       file([](Bytes &o) {
         // The curve needs 24 bytes of operands and has 12. The moveto before it is kept and no
         // partial curve is added.
         filePoint(o, kMoveTo, {1, 1});
         filePoint(o, kCurveTo, {1, 2, 3});
       }),
       {{kMoveTo, {1, 1}}}},
  };
  for (const PathCase &c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Element> got = elementsOf(readPath(c.file));
    // Guards the indexing below; when it fails, the remaining cases are not run.
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].word, c.expected[i].word) << "element " << i;
      EXPECT_EQ(got[i].values, c.expected[i].values) << "element " << i;
    }
  }
}

struct ArcCase {
  const char *what;
  uint16_t type;
  int32_t a0, a1;
  std::vector<std::pair<int32_t, int32_t>> ends;  // the lineto, then each curve's end
};

// An arc becomes a lineto to its start and then one curve for each quarter swept. Angles count
// thousandths of a degree: 0 is (1000 + 500, 1000) and 90000 is (1000, 1000 - 500). Going left
// from 90000 to 0 is a sweep of -90000, taken as 270000, hence three curves; 720000 is cut to
// 360000, hence four.
TEST(PathData, ArcsBecomeALineAndQuarterCurves) {
  // Centre (1000, 1000), radius 500; y grows downwards, angles turn
  // counter-clockwise on the page.
  const std::vector<ArcCase> cases = {
      {"a full turn is four quarters",
       kArcLeft,
       0,
       360000,
       {{1500, 1000}, {1000, 500}, {500, 1000}, {1000, 1500}, {1500, 1000}}},
      {"equal angles give one curve of no sweep", kArcLeft, 90000, 90000, {{1000, 500}, {1000, 500}}},
      {"clockwise from 0 to 90000 sweeps three quarters",
       kArcRight,
       0,
       90000,
       {{1500, 1000}, {1000, 1500}, {500, 1000}, {1000, 500}}},
      {"a negative sweep is taken within a turn",
       kArcLeft,
       90000,
       0,
       {{1000, 500}, {500, 1000}, {1000, 1500}, {1500, 1000}}},
      {"more than a turn is cut to one turn",
       kArcLeft,
       0,
       720000,
       {{1500, 1000}, {1000, 500}, {500, 1000}, {1000, 1500}, {1500, 1000}}},
  };
  for (const ArcCase &c : cases) {
    SCOPED_TRACE(c.what);
    Bytes file;
    // The flag is set on the arc and expected on the lineto and on each curve made from it.
    fileArc(file, c.type | 0x4000, 1000, 1000, 500, 500, c.a0, c.a1);
    const std::vector<Element> got = elementsOf(readPath(file));
    ASSERT_EQ(got.size(), c.ends.size());
    EXPECT_EQ(got[0].word, kLineTo | 0x4000);
    EXPECT_EQ(got[0].values, (std::vector<int32_t>{c.ends[0].first, c.ends[0].second}));
    for (size_t i = 1; i < got.size(); ++i) {
      EXPECT_EQ(got[i].word, kCurveTo | 0x4000);
      ASSERT_EQ(got[i].values.size(), 6u);
      // The curve ends may be off by one from rounding, while the start point above is compared
      // exactly.
      EXPECT_NEAR(got[i].values[4], c.ends[i].first, 1) << "curve " << i;
      EXPECT_NEAR(got[i].values[5], c.ends[i].second, 1) << "curve " << i;
    }
  }
  // The control points of a quarter lie along the tangents at k = 0.5523 r.
  Bytes quarter;
  fileArc(quarter, kArcLeft, 0, 0, 1000, 1000, 0, 90000);
  const std::vector<Element> got = elementsOf(readPath(quarter));
  ASSERT_EQ(got.size(), 2u);
  // The curve runs from (1000, 0), which the lineto before it supplies, to (0, -1000). Its first
  // control point lies straight above the start and its second straight right of the end, each 552
  // away.
  EXPECT_EQ(got[1].values, (std::vector<int32_t>{1000, -552, 552, -1000, 0, -1000}));
}

TEST(PathData, HostileArcsStayWithinTheirValues) {
  Bytes file;
  // Centre plus radius and the difference of the angles both exceed 32 bits here. Only the count
  // is checked: one lineto and between one and four curves.
  fileArc(file, kArcRight, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MAX);
  const std::vector<Element> got = elementsOf(readPath(file));
  EXPECT_GE(got.size(), 2u);
  EXPECT_LE(got.size(), 5u);
}

// ------------------------------------------------------------ border files

TEST_F(Library, AFileLoadsItsDesignsInOrderAndPassesOverWhatItDoesNotKnow) {
  Bytes path;
  filePart(path, kPartHeader, 1, {100, 100, 0, 0, 100, 100});
  filePoint(path, kMoveTo, {0, 0});
  Bytes first;
  chunk(first, "NAME", {'z', 'e', 't', 'a'});
  // The BRDR chunk after this one is found only if the reader steps over the pad byte as well as
  // the three data bytes.
  chunk(first, "JUNK", {1, 2, 3});  // odd size, padded
  chunk(first, "BRDR", brdrRecord(1000, 2000, 0x23));
  chunk(first, "PATH", path);
  Bytes second;  // no name, no path
  chunk(second, "BRDR", brdrRecord(3, 4, 5));
  Bytes file = blib({first, second});
  // A chunk of another kind between the designs is skipped.
  Bytes other;
  chunk(other, "ANNO", {'x'});
  file.insert(file.end(), other.begin(), other.end());
  // The form's size leaves out its own 8-byte chunk header. It is written again, big-endian,
  // because the chunk appended after the designs has to lie inside the form to be reached.
  const uint32_t total = static_cast<uint32_t>(file.size() - 8);
  file[4] = uint8_t(total >> 24), file[5] = uint8_t(total >> 16), file[6] = uint8_t(total >> 8),
  file[7] = uint8_t(total);
  writeFile(root_ / "a.borders", file);

  BorderInstance *lib = instance();
  // loadborderfile adds to a list that must exist already; here the test makes it, as
  // loadborderpaths is not called.
  lib->library = OS_CreateListA(nullptr);
  ASSERT_EQ(loadborderfile(lib, (root_ / "a.borders").c_str()), 1);
  ASSERT_EQ(names(lib), (std::vector<std::string>{"zeta", "<none>"}));
  auto *zeta = static_cast<BorderDesign *>(OS_FirstNode(lib->library));
  EXPECT_EQ(zeta->designsize, 1000);
  EXPECT_EQ(zeta->defaultsize, 2000);
  EXPECT_EQ(zeta->parts[0], 0x23);
  EXPECT_EQ(zeta->parts[31], kUnused);
  EXPECT_EQ(elementsOf(handleBytes(zeta->path)).size(), 2u);
  auto *unnamed = static_cast<BorderDesign *>(OS_NextNode(zeta));
  EXPECT_EQ(unnamed->path, nullptr) << "a design without PATH keeps no path";
  EXPECT_EQ(unnamed->designsize, 3);
}

TEST_F(Library, FilesThatAreNoLibraryArePassedOverAndShortOnesFail) {
  BorderInstance *lib = instance();
  lib->library = OS_CreateListA(nullptr);
  // Six bytes are less than a chunk's header of id and size, which counts as a failed read, unlike
  // a complete form of another kind.
  writeFile(root_ / "short", {'F', 'O', 'R', 'M', 0, 0});
  writeFile(root_ / "other", {'F', 'O', 'R', 'M', 0, 0, 0, 4, 'I', 'L', 'B', 'M'});
  // One design without chunks makes an inner form of 12 bytes and an outer size of 4 + 12 = 16.
  // Adding 40 gives 56, which still fits the lowest size byte.
  Bytes truncated = blib({Bytes{}});
  truncated[7] += 40;  // the form claims more than the file holds
  writeFile(root_ / "truncated", truncated);
  EXPECT_EQ(loadborderfile(lib, (root_ / "short").c_str()), 0);
  EXPECT_EQ(loadborderfile(lib, (root_ / "other").c_str()), 1);
  // A file that does not exist is passed over like one of another kind, not reported as a failure.
  EXPECT_EQ(loadborderfile(lib, (root_ / "missing").c_str()), 1);
  EXPECT_EQ(loadborderfile(lib, (root_ / "truncated").c_str()), 0);
  EXPECT_EQ(OS_CountNodes(lib->library), 1) << "the design read before the end stays";
  fs::create_directories(root_ / "folder");
  writeFile(root_ / "folder" / "short", {'F', 'O'});
  EXPECT_EQ(loadborderpath(lib, (root_ / "folder").c_str()), 0) << "a failed file ends the folder's scan";
}

TEST_F(Library, LoadingReadsEveryFolderOnceAndSortsWithoutCase) {
  Bytes a, b, c;
  chunk(a, "NAME", {'b', 'e', 't', 'a'});
  chunk(a, "BRDR", brdrRecord(1, 1, 1));
  chunk(b, "NAME", {'A', 'l', 'p', 'h', 'a'});
  chunk(b, "BRDR", brdrRecord(2, 2, 2));
  chunk(c, "NAME", {'B', 'E', 'T', 'A'});
  chunk(c, "BRDR", brdrRecord(3, 3, 3));
  writeFile(root_ / "resources" / "Engines" / "Borders.library", blib({a}));
  // The file lies one folder deeper, so it is found only if the scan goes down into subfolders.
  writeFile(root_ / "resources" / "Engines" / "Borders" / "sub" / "x.borders", blib({b}));
  writeFile(userFolder_ / "mine.borders", blib({c}));
  BorderInstance *lib = instance();
  ASSERT_EQ(loadborderpaths(lib), 1);
  // "beta" and "BETA" are equal without case and keep the order they were read in, resources
  // before the user's folder.
  EXPECT_EQ(names(lib), (std::vector<std::string>{"Alpha", "beta", "BETA"}));
  const BorderDesign *beta = findDesign(lib, "BeTa");
  ASSERT_NE(beta, nullptr);
  EXPECT_EQ(beta->designsize, 1) << "the first in name order";
  // Loaded once: a later file is not read while the instance lives.
  writeFile(userFolder_ / "later.borders", blib({a}));
  ASSERT_EQ(loadborderpaths(lib), 1);
  EXPECT_EQ(OS_CountNodes(lib->library), 3);
}

// ------------------------------------------------------------ saving

Bytes everyElement() {
  // Uses only the flag bits that reading keeps, 0x100, 0x4000 and 0x8000; with others set the
  // reloaded path would differ from the saved one. The last moveto carries the extremes of a
  // 32-bit coordinate.
  Bytes out;
  memPart(out, 2, 1000, 2000, 0, 0, 1000, 2000, kPartHeader | 0x8000 | 0x100);
  memPoint(out, kMoveTo | 0x4000, {1, 2});
  memPoint(out, kLineTo, {3, 4});
  memPoint(out, kCurveTo, {5, 6, 7, 8, 9, 10});
  memPoint(out, kCloseCurve, {11, 12, 13, 14});
  memPoint(out, kClosePath, {});
  memPoint(out, 13, {});
  memPoint(out, 14, {});
  memPoint(out, 15, {});
  memPart(out, 5, 10, 20, -5, -6, 7, 8);
  memPoint(out, kMoveTo, {INT32_MIN, INT32_MAX});
  return out;
}

TEST_F(Library, SavedLibraryReloadsByteForByteInANewInstance) {
  BorderInstance *first = instance();
  // The fresh folders hold no border files, and the load still succeeds. It comes first so that
  // the instance has its library list before designs are made.
  ASSERT_EQ(loadborderpaths(first), 1);
  BorderDesign *named = newDesign(first, "Rope");
  BorderDesign *unnamed = newDesign(first, nullptr);
  ASSERT_TRUE(named && unnamed);
  named->designsize = 457200;
  named->defaultsize = 228600;
  // Multiples of 7 give the slots different bytes (0, 7, 14, ...), so slots that were swapped or
  // shifted would be noticed.
  for (int i = 0; i < kPartSlots; ++i) named->parts[i] = static_cast<uint8_t>(i * 7);
  named->path = pathHandle(everyElement());
  // A path of length zero, not a null one. handleBytes gives empty bytes for both, so the
  // comparison below holds whichever the reload makes.
  unnamed->path = pathHandle({});
  // Loading sorts the library, so the first list must be sorted as well for the two to be compared
  // design by design.
  sortLibrary(first);
  ASSERT_EQ(saveborderpaths(first), 1);
  EXPECT_TRUE(fs::exists(userFolder_ / "Borders.library"));

  // It has to be another instance, since one that has loaded does not read the files again.
  BorderInstance *second = instance();
  ASSERT_EQ(loadborderpaths(second), 1);
  ASSERT_EQ(names(second), names(first));
  for (void *a = OS_FirstNode(first->library), *b = OS_FirstNode(second->library); a && b;
       a = OS_NextNode(a), b = OS_NextNode(b)) {
    auto *x = static_cast<BorderDesign *>(a), *y = static_cast<BorderDesign *>(b);
    EXPECT_EQ(x->designsize, y->designsize);
    EXPECT_EQ(x->defaultsize, y->defaultsize);
    EXPECT_EQ(0, std::memcmp(x->parts, y->parts, kPartSlots));
    EXPECT_EQ(handleBytes(x->path), handleBytes(y->path));
  }
  // Nothing of the writing is left beside the file.
  int entries = 0;
  // Only Borders.library may be there; a working file left behind would make the count two.
  for (const auto &entry [[maybe_unused]] : fs::directory_iterator(userFolder_)) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST_F(Library, ASaveThatCannotBeWrittenFailsAndLeavesTheOldFile) {
  BorderInstance *lib = instance();
  ASSERT_EQ(loadborderpaths(lib), 1);
  ASSERT_NE(newDesign(lib, "Kept"), nullptr);
  // The library file's name is taken by a folder: nothing can replace it.
  fs::create_directories(userFolder_ / "Borders.library" / "inside");
  // The folder inside keeps the target from being an empty folder, which could simply be removed
  // to make room.
  EXPECT_EQ(saveborderpaths(lib), 0);
  EXPECT_TRUE(fs::is_directory(userFolder_ / "Borders.library" / "inside"));
  int entries = 0;
  for (const auto &entry [[maybe_unused]] : fs::directory_iterator(userFolder_)) ++entries;
  EXPECT_EQ(entries, 1) << "the file written beside it is removed";
  // And where the border folder itself cannot be made.
  std::error_code ignored;
  // A plain file now stands where the border folder should be, so the folder can neither be used
  // nor created.
  fs::remove_all(userFolder_, ignored);
  writeFile(userFolder_, {'x'});
  EXPECT_EQ(saveborderpaths(lib), 0);
}

TEST_F(Library, NamesAreCutToSixtyThreeBytesOnAWholeCharacter) {
  BorderInstance *lib = instance();
  ASSERT_EQ(loadborderpaths(lib), 1);
  const std::string longName(70, 'n');
  BorderDesign *design = newDesign(lib, longName.c_str());
  ASSERT_NE(design, nullptr);
  EXPECT_EQ(std::string(designName(design)), std::string(63, 'n'));
  // A name read from a file whose characters run past 63 bytes keeps the
  // whole characters that fit.
  Bytes name;
  // In a VNUM the high bit says that another byte follows: 0x81 gives 1 * 128 and 0x68 gives 104,
  // together 232 or 0xE8. Forty of them make a name of 80 bytes, past the limit.
  for (int i = 0; i < 40; ++i) name.insert(name.end(), {0x81, 0x68});  // U+00E8 as a VNUM: two bytes
  Bytes form;
  chunk(form, "NAME", name);
  chunk(form, "BRDR", brdrRecord(1, 1, 1));
  writeFile(root_ / "long.borders", blib({form}));
  ASSERT_EQ(loadborderfile(lib, (root_ / "long.borders").c_str()), 1);
  // loadborderfile adds at the end and does not sort, so the last node is the design just read.
  const char *read = designName(static_cast<BorderDesign *>(OS_LastNode(lib->library)));
  ASSERT_NE(read, nullptr);
  EXPECT_LE(std::strlen(read), 63u);
  // Characters of two bytes fit 31 times into 63 bytes and fill 62; the lower bound leaves open
  // how many bytes a character takes in the stored name.
  EXPECT_GE(std::strlen(read), 31u);
  // Each whole character gives two bytes here, so an odd count would mean that one had been split.
  const std::vector<uint8_t> back = unicodeName(app_, read);
  EXPECT_EQ(back.size() % 2, 0u) << "whole characters only";
}

// ------------------------------------------------------------ parts

TEST(Parts, RemovingAPartTakesItsHeaderAndElementsOnly) {
  Bytes before;
  memBoxPart(before, 1, 100, 100);
  memPart(before, 2, 50, 50, 0, 0, 50, 50);
  memPoint(before, kCloseCurve, {16, 16, 16, 16});  // words that read as part headers if stepped into
  memPart(before, 2, 60, 60, 0, 0, 60, 60);         // a second part of the number stays
  Bytes afterFirstTwo;
  memBoxPart(afterFirstTwo, 1, 100, 100);
  memPart(afterFirstTwo, 2, 60, 60, 0, 0, 60, 60);
  BorderDesign design{pathHandle(before), 0, 0, {}};
  // The offset is counted from the first element, not from the length field: the box part before
  // it is a header of 28 bytes, four points of 12 and a closing word of 2, together 78.
  EXPECT_EQ(findPartOffset(design.path, 2), 12 * 4 + 2 + 28);
  EXPECT_EQ(delborderpath(nullptr, nullptr, &design, 2), 1);
  EXPECT_EQ(handleBytes(design.path), afterFirstTwo) << "the closecurve was stepped over by its 20 bytes";
  // The block shrinks with the path and has no spare bytes after the removal.
  EXPECT_EQ(design.path->size, 4 + afterFirstTwo.size());
  EXPECT_EQ(delborderpath(nullptr, nullptr, &design, 9), 0);
  EXPECT_EQ(handleBytes(design.path), afterFirstTwo);
  // The last part: what is before its header is untouched.
  Bytes onlyFirst;
  memBoxPart(onlyFirst, 1, 100, 100);
  // Each call removes one part, the first of that number, so a second call is needed for the other
  // part 2.
  EXPECT_EQ(delborderpath(nullptr, nullptr, &design, 2), 1);
  EXPECT_EQ(handleBytes(design.path), onlyFirst);
  TV_MHFree(design.path);
  BorderDesign empty{};
  EXPECT_EQ(delborderpath(nullptr, nullptr, &empty, 1), 0) << "no path is an empty path";
  EXPECT_EQ(findPartOffset(nullptr, 1), -1);
}

TEST(Parts, APartFromAnOutlineGetsItsDrawingBox) {
  Bytes outline;
  memPoint(outline, kMoveTo, {-10, 20});
  memPoint(outline, kLineTo, {300, 40});
  memPoint(outline, kCurveTo, {300, 500, 0, 500, -10, 20});
  memPoint(outline, kClosePath, {});
  BorderDesign design{};
  ASSERT_EQ(addPartFromOutline(nullptr, &design, 4, 1000, 2000, outline.data(), uint32_t(outline.size())), 1);
  ASSERT_EQ(addPartFromOutline(nullptr, &design, 4, 1000, 2000, outline.data(), uint32_t(outline.size())), 1);
  const std::vector<Element> got = elementsOf(handleBytes(design.path));
  // One header and four outline elements; had the second call added instead of replaced, there
  // would be ten.
  ASSERT_EQ(got.size(), 5u) << "the part of the same number was replaced";
  EXPECT_EQ(got[0].word, kPartHeader);
  ASSERT_EQ(got[0].values.size(), 7u);
  EXPECT_EQ(got[0].values[0], 4);
  EXPECT_EQ(got[0].values[1], 1000);
  EXPECT_EQ(got[0].values[2], 2000);
  EXPECT_EQ(got[0].values[3], -10);
  EXPECT_EQ(got[0].values[4], 20);
  EXPECT_EQ(got[0].values[5], 300);
  // The curve itself reaches about y = 382 halfway, while its control points lie at 500. The range
  // accepts a box taken from either.
  EXPECT_GT(got[0].values[6], 300);
  EXPECT_LE(got[0].values[6], 500);
  TV_MHFree(design.path);
}

}  // namespace
}  // namespace talvenor::borders::test
