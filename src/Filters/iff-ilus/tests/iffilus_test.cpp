// The drawing filter through the module loader, against a host of the
// tests' own: a master page and its objects saved and read back, the records
// each kind is written as, older and odd records read, and files and hosts
// that make a load or save fail.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "TalvenorApp_testing.h"
#include "drawing_host.h"

namespace {

using drawing::Node;
using namespace talvenor::ilus;

// The number as four bytes, high byte first, as the file stores it. The string is built from
// single characters, so zero bytes stay in it: be32(2) is 00 00 00 02.
std::string be32(uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
          static_cast<char>(value)};
}
std::string be16(uint16_t value) { return {static_cast<char>(value >> 8), static_cast<char>(value)}; }
// Chunks and records of odd length are followed by one zero byte, which their stated length leaves
// out.
std::string pad(const std::string &data) { return data.size() % 2 ? std::string(1, '\0') : std::string(); }
// The size is that of the data alone: three bytes of data give a size of 3 and 12 bytes in all,
// with 8 of head and 1 of padding.
std::string chunk(const std::string &id, const std::string &data) { return id + be32(data.size()) + data + pad(data); }
// A record inside a chunk: a two-letter id and a 16-bit length, so its data must stay under 65,536
// bytes. Three bytes of data make 4 + 3 + 1 = 8.
std::string punk(const std::string &id, const std::string &data) { return id + be16(data.size()) + data + pad(data); }
// The form's size counts the four letters of its type, hence the 4 added. The parts are not padded
// here, because chunk, punk and form each give an even number of bytes.
std::string form(const std::string &type, const std::string &parts) {
  return "FORM" + be32(parts.size() + 4) + type + parts;
}
std::string coords(std::initializer_list<int32_t> values) {
  std::string bytes;
  for (int32_t value : values) bytes += be32(static_cast<uint32_t>(value));
  return bytes;
}
// OB with no flags, the code and a display box.
std::string ob(const std::string &code) { return punk("OB", be32(0) + code + coords({0, 0, 10, 10})); }

// The objects of a saved form as the records of their IOBJ chunks, in file
// order, with the chunks that follow each record in its FORM IOBJ.
struct Saved {
  // The two letters that follow the flags in the object's first record.
  std::string code;
  std::vector<std::pair<std::string, std::string>> records;
  // Ids only, in file order. A chunk is put down to the last object read before it, so one that
  // comes after a nested child belongs to the child here.
  std::vector<std::string> chunks;
  size_t count(const std::string &id) const {
    size_t n = 0;
    for (const auto &record : records) n += record.first == id;
    return n;
  }
};

// Walks the chunks from at to end and goes into forms by calling itself, so nested objects join
// the same flat list right after the object that holds them. A form's type is skipped, not
// recorded; a chunk met before the first object is ignored.
void collect(const std::string &bytes, size_t at, size_t end, std::vector<Saved> &objects) {
  while (at + 8 <= end) {
    const std::string id = bytes.substr(at, 4);
    const uint32_t size = talvenor::iff::getU32(reinterpret_cast<const uint8_t *>(bytes.data()) + at + 4);
    const size_t data = at + 8;
    if (id == "FORM") {
      // The 4 skips the form's type, which the form's size includes.
      collect(bytes, data + 4, data + size, objects);
    } else if (id == "IOBJ") {
      Saved saved;
      // Reads records while a whole head of id and length fits. The step adds a byte after odd
      // data to land on the next record.
      for (size_t p = data; p + 4 <= data + size;) {
        const uint16_t length = talvenor::iff::getU16(reinterpret_cast<const uint8_t *>(bytes.data()) + p + 2);
        saved.records.emplace_back(bytes.substr(p, 2), bytes.substr(p + 4, length));
        p += 4 + length + (length & 1);
      }
      // The first record is expected to be OB: 4 bytes of flags and then the code, so the code is
      // at offset 4.
      saved.code = saved.records.empty() ? "" : saved.records.front().second.substr(4, 2);
      objects.push_back(saved);
    } else if (!objects.empty()) {
      objects.back().chunks.push_back(id);
    }
    at = data + size + (size & 1);
  }
}

std::vector<Saved> objectsOf(const std::string &bytes) {
  std::vector<Saved> objects;
  // Twelve bytes are the outer FORM, its size and its type; anything shorter holds no chunks and
  // gives an empty list.
  if (bytes.size() >= 12) collect(bytes, 12, bytes.size(), objects);
  return objects;
}

// The type words of path elements in memory form.
std::vector<uint16_t> elementTypes(const std::vector<uint8_t> &path) {
  std::vector<uint16_t> types;
  for (size_t at = 0; at + 2 <= path.size();) {
    uint16_t word;
    std::memcpy(&word, path.data() + at, 2);
    types.push_back(word);
    // The low five bits are the type and the rest are flags. The full word is what is recorded, so
    // a test sees the flags too.
    const uint16_t type = word & 0x1F;
    // Sizes in memory: the word and a 16-bit value make 4 bytes, followed by 2, 6 or 4 numbers of
    // 4 bytes, giving 12, 28 or 20. The other types are the word alone, 2 bytes. A wrong size
    // would put each later element out of step.
    at += type == 1 || type == 2 ? 12 : type == 3 || type == 16 ? 28 : type == 7 ? 20 : 2;
  }
  return types;
}

// An element as a test writes it down: the type with its flags, a 16-bit value and the numbers
// that follow.
struct Element {
  uint16_t word;
  uint16_t value;
  std::vector<int32_t> values;
};
// Adds the element in memory form. One without numbers is its 2-byte word only and its value is
// dropped; {1, 0, {1, 2}} makes 2 + 2 + 8 = 12 bytes.
void append(std::vector<uint8_t> &path, const Element &element) {
  const auto *word = reinterpret_cast<const uint8_t *>(&element.word);
  path.insert(path.end(), word, word + 2);
  if (element.values.empty()) return;
  const auto *value = reinterpret_cast<const uint8_t *>(&element.value);
  path.insert(path.end(), value, value + 2);
  for (int32_t v : element.values) {
    const auto *bytes = reinterpret_cast<const uint8_t *>(&v);
    path.insert(path.end(), bytes, bytes + 4);
  }
}

// Opens the filter for each test, runs it on files held in memory, and keeps the host whose root
// is saved or filled. A test builds host.root and calls save, or calls load with bytes and looks
// at host.root afterwards.
class IlusTest : public testing::Test {
 protected:
  void SetUp() override {
    app = createapprecord();
    ASSERT_NE(app, nullptr);
    modules = TV_OpenModule(app, MODTYPE_FILTER, MODSUB_FILTER_VECTOR, MODINFO_Name, "iff-ilus", TAG_END);
    ASSERT_NE(modules, nullptr) << "iff-ilus is missing from the run tree's Filters folder";
  }
  void TearDown() override {
    TV_CloseModule(modules);
    freeapprecord(app);
  }

  // The table is built afresh for each call and held in a local, so that it lives until the filter
  // has answered and follows changes to host.missing. A null node makes the host's resolve answer
  // with the root.
  uintptr_t call(uint32_t command, void *node, FileHandle *file) {
    const std::vector<ModuleFunction> table = host.table();
    return TV_DoModule(modules, command, MODSUB_FILTER_VECTOR, node, MODINFO_Name, "iff-ilus", MODTAG_File, file,
                       MODTAG_HostFunctions, table.data(), MODTAG_NoInteraction, 1, TAG_END);
  }

  // Saves the host's root; the answer and the bytes written.
  std::string save(uintptr_t *answer = nullptr) {
    // Starts as an empty handle that grows with the file written into it.
    MHandle handle = TV_MHAlloc(app, 0, 0);
    FileHandle *file = TV_OpenMHandleFile(app, handle, OSFILE_MODE_CREATE, TAG_END);
    const uintptr_t saved = call(MODCMD_Save, &host.root, file);
    if (answer) *answer = saved;
    // The length comes from the file, not from the handle, and the bytes are copied before the
    // file is closed and the handle freed. A save that fails still gives back what had been
    // written by then.
    std::string bytes(static_cast<const char *>(handle->data), TV_GetFileSizeFH(file));
    TV_CloseFile(file);
    TV_MHFree(handle);
    return bytes;
  }

  // Loads the bytes into a new root of the given node type.
  uintptr_t load(const std::string &bytes, uint16_t type = 5) {
    // Drops the tree of the load or save before, along with any pointer into it; a test that still
    // needs the old nodes must move the root away first. The host's log, its missing functions and
    // refuseMakers stay as they were.
    host.root = Node{};
    host.root.type = type;
    MHandle handle = TV_MHAlloc(app, bytes.size(), 0);
    if (!bytes.empty()) std::memcpy(handle->data, bytes.data(), bytes.size());
    FileHandle *file = TV_OpenMHandleFile(app, handle, OSFILE_MODE_READ, FHOPEN_Length, bytes.size(), TAG_END);
    const uintptr_t loaded = call(MODCMD_Load, nullptr, file);
    TV_CloseFile(file);
    TV_MHFree(handle);
    return loaded;
  }

  // A form of one object record and what follows it.
  static std::string drawing(const std::string &records, const std::string &after = "") {
    return form("ILUS", chunk("VERS", be32(2) + be32(1)) + chunk("IOBJ", records) + after);
  }

  // Declared null, so a set-up that stops early leaves nothing undefined for the tear-down to see.
  apphandle app = nullptr;
  List *modules = nullptr;
  drawing::DrawingHost host;
};

// A box with four equal corners; `changed` gives corner 2 its own.
Node *box(Node &parent, int16_t type, int32_t radius, bool changed = false) {
  Node *made = parent.add(KindBox);
  made->set(AttrBox, std::array<int32_t, 4>{100, 200, 300, 400});
  // Each corner gets the same type and the radius twice, which is the case that needs no record
  // for single corners.
  for (auto &corner : made->corners) corner = {type, {radius, radius}};
  // Another type and two unequal radii, so that swapped radii or a corner written to the wrong
  // place would show.
  if (changed) made->corners[2] = {3, {70, 80}};
  return made;
}

// Builds a page with at least one object for each way a record is written, saves it, checks the
// records in the bytes and then loads them into a fresh root. The order of the add calls matters:
// the checks below refer to the objects by position.
TEST_F(IlusTest, AMasterPageAndItsObjectsComeBackAsTheyWere) {
  Node &page = host.root;
  page.type = kNodeMasterPage;
  page.texts[talvenor::iff::kAttrName] = "Body";
  page.values[AttrLandscape] = 1;
  page.set(AttrPageRect, std::array<int32_t, 4>{0, 0, 612000, 792000});
  page.set(AttrBleed, std::array<int32_t, 4>{1, 2, 3, 4});
  page.set(AttrGrid, std::array<int32_t, 7>{1, 10, 20, 30, 40, 50, 60});
  page.set(AttrGridInterval, std::array<uint16_t, 2>{4, 5});
  page.set(AttrMargins, std::array<int32_t, 4>{11, 12, 13, 14});
  page.set(AttrColumns, Columns{3, 900});
  page.set(AttrHGuideRange, std::array<int32_t, 2>{1, 77});
  page.set(AttrVGuideRange, std::array<int32_t, 2>{1, 88});
  page.guides[0] = {100, 200};
  // A negative position checks that guides keep their sign.
  page.guides[1] = {-300};

  box(page, 1, 0);                             // round corners of radius 0: BX
  box(page, 1, 500);                           // equal round corners: RB
  box(page, 1, 500, true)->paint = {1, 2, 3};  // corner 2 differs: RB and BC
  Node *pie = page.add(KindEllipse);
  pie->values[AttrArcKind] = 2;
  pie->set(AttrBox, std::array<int32_t, 4>{50, 60, 70, 80});
  pie->set(AttrArcAngles, std::array<int32_t, 2>{0, 90000});
  Node *upright = page.add(KindGrid);
  upright->set(AttrGridCorners, std::array<int32_t, 8>{0, 0, 100, 0, 100, 50, 0, 50});
  upright->set(AttrGridDivisions, std::array<uint16_t, 2>{4, 2});
  Node *turned = page.add(KindGrid);
  // The corners form a slanted figure, not an upright rectangle as above, and so need a record
  // that holds them all: G3 where the first grid has GD.
  turned->set(AttrGridCorners, std::array<int32_t, 8>{0, 10, 100, 0, 110, 50, 10, 60});
  Node *polygon = page.add(KindPolygon);
  polygon->values = {{AttrPolygonShape, 2},
                     {AttrPolygonSides, 7},
                     {AttrPolygonOffset, 1500},
                     {AttrPolygonDeflection, 2500},
                     {AttrPolygonAngleDeflection, -300}};
  Node *line = page.add(KindLine);
  line->set(AttrBox, std::array<int32_t, 4>{1, 2, 3, 4});
  line->values[AttrWrapMode] = 4;
  line->values[AttrWrapRegion] = 1;
  line->set(AttrStandoffs, std::array<int32_t, 2>{5, 6});
  // Read back as a pointer-sized value, unlike the other numbers set on this line.
  line->values[AttrAnchor] = 0x1234;
  Node *path = page.add(KindPath);
  path->set(AttrReferenceSize, std::array<int32_t, 2>{1000, 2000});
  // One round adds 12 + 12 + 28 + 20 + 28 + 2 = 102 bytes, so the loop stops at 30,090. That is
  // too much for one PD record, so the elements have to be split between records without being
  // cut.
  while (path->path.size() < 30000) {
    append(path->path, {1, 0, {1, 2}});
    // The high bits are flags that share the word with the type; the comparison after the load
    // fails if any of them is lost.
    append(path->path, {2 | 0x4000, 0, {3, 4}});
    append(path->path, {3, 0, {5, 6, 7, 8, 9, 10}});
    append(path->path, {7 | 0x100, 0, {11, 12, 13, 14}});
    append(path->path, {16 | 0x8000, 42, {1, 2, 3, 4, 5, 6}});
    // An element of the word alone, which checks that one without numbers does not shift what
    // follows it.
    append(path->path, {6, 0, {}});
  }
  Node *group = page.add(KindGroup);
  group->values[AttrFramed] = 1;
  group->values[AttrFixedCentre] = 1;
  group->set(AttrAngles, std::array<int32_t, 2>{0, 45000});
  group->set(AttrCentre, std::array<int32_t, 2>{7, 8});
  group->set(AttrContentScale, std::array<int16_t, 2>{500, 500});
  group->set(AttrPreciseScale, std::array<int32_t, 2>{500000, 500000});
  group->texts[talvenor::iff::kAttrName] = "Logo";
  box(*group, 0, 0);
  group->add(KindLine);
  Node *layer = page.add(KindDrawing);
  layer->values = {{AttrLayer, 1}, {AttrInvisible, 1}};
  append(layer->framePath, {1, 0, {0, 0}});
  append(layer->framePath, {2, 0, {10, 10}});
  box(*layer, 4, 9);
  // Kind 15 has no maker of its own in the host, so the object has to go through loadObject and
  // carry its private bytes in an XDAT chunk.
  Node *extension = page.add(15);
  extension->set(AttrBox, std::array<int32_t, 4>{9, 8, 7, 6});
  extension->xdata = {'p', 'a', 'y'};

  uintptr_t saved = 0;
  const std::string bytes = save(&saved);
  ASSERT_EQ(saved, 1u);
  EXPECT_EQ(bytes.substr(0, 4), "FORM");
  EXPECT_EQ(bytes.substr(8, 4), "ILUS");
  // The size in the outer head leaves out the 8 bytes of the id and the size itself.
  EXPECT_EQ(talvenor::iff::getU32(reinterpret_cast<const uint8_t *>(bytes.data()) + 4), bytes.size() - 8);

  const std::vector<Saved> objects = objectsOf(bytes);
  // The group's two children and the layer's box follow their containers.
  ASSERT_EQ(objects.size(), 15u);
  // Positions here count nested objects too: the group is 9 with its children at 10 and 11, the
  // layer is 12 with its box at 13, and the extension is 14.
  EXPECT_EQ(objects[0].code, "BX");
  EXPECT_EQ(objects[0].count("BX"), 1u);
  EXPECT_EQ(objects[1].code, "RB");
  EXPECT_EQ(objects[1].count("BC"), 0u);
  EXPECT_EQ(objects[2].code, "RB");
  EXPECT_EQ(objects[2].count("RB"), 1u);
  EXPECT_EQ(objects[2].count("BC"), 1u);
  EXPECT_EQ(objects[2].count("AT"), 1u);
  EXPECT_EQ(objects[3].code, "AR");
  EXPECT_EQ(objects[4].code, "GD");
  EXPECT_EQ(objects[5].code, "G3");
  EXPECT_EQ(objects[6].code, "PO");
  EXPECT_EQ(objects[7].count("TW"), 1u);
  EXPECT_EQ(objects[7].count("IL"), 1u);
  EXPECT_EQ(objects[8].code, "PA");
  EXPECT_GE(objects[8].count("PD"), 3u) << "30,000 bytes of elements spread over several records";
  for (const auto &record : objects[8].records) {
    if (record.first == "PD") {
      // A record may go past 10,000 bytes by no more than 28, the size of the longest element in
      // memory.
      EXPECT_LE(record.second.size(), 10000u + 28u);
    }
  }
  EXPECT_EQ(objects[9].code, "GR");
  EXPECT_EQ(objects[9].count("RT"), 1u);
  EXPECT_EQ(objects[9].count("FR"), 1u);
  EXPECT_EQ(objects[9].chunks, (std::vector<std::string>{"NAME"}));
  EXPECT_EQ(objects[12].code, "DR");
  EXPECT_EQ(objects[12].count("FP"), 1u);
  EXPECT_EQ(objects[14].code, "XP");
  EXPECT_EQ(objects[14].chunks, (std::vector<std::string>{"XDAT"}));

  // The root is moved away because load replaces it. The children are not copied by this, so
  // group, layer and extension still point to the nodes as they were built.
  const Node before = std::move(host.root);
  ASSERT_EQ(load(bytes, kNodeMasterPage), 1u);
  const Node &after = host.root;
  EXPECT_EQ(after.texts.at(talvenor::iff::kAttrName), "Body");
  for (uint32_t tag :
       {AttrPageRect, AttrBleed, AttrGrid, AttrGridInterval, AttrMargins, AttrHGuideRange, AttrVGuideRange}) {
    SCOPED_TRACE(tag);
    EXPECT_EQ(after.records.at(tag), before.records.at(tag));
  }
  // Compared field by field where the other settings are compared as bytes, so padding in Columns
  // cannot matter.
  EXPECT_EQ(after.get<Columns>(AttrColumns).count, 3);
  EXPECT_EQ(after.get<Columns>(AttrColumns).gutter, 900);
  EXPECT_EQ(after.value(AttrLandscape), 1);
  EXPECT_EQ(after.guides[0], before.guides[0]);
  EXPECT_EQ(after.guides[1], before.guides[1]);

  ASSERT_EQ(after.objects.size(), before.objects.size());
  for (size_t i = 0; i < before.objects.size(); ++i) {
    SCOPED_TRACE(i);
    // These lists hold only the page's own objects, so the positions differ from those in the
    // file: the group is still 9, but the layer is 10 and the extension 11.
    EXPECT_EQ(after.objects[i]->kind, before.objects[i]->kind);
  }
  using drawing::Corner;
  // Copies the array into a vector, which can be compared in one step.
  const auto corners = [](const Node &node) { return std::vector<Corner>(node.corners, node.corners + 4); };
  EXPECT_EQ(corners(*after.objects[0]), corners(*before.objects[0])) << "round corners of radius 0 stay round";
  EXPECT_EQ(corners(*after.objects[2]), corners(*before.objects[2])) << "each corner of BC set on its own";
  EXPECT_EQ(after.objects[2]->paint, before.objects[2]->paint);
  EXPECT_EQ(after.objects[0]->records.at(AttrBox), before.objects[0]->records.at(AttrBox));
  EXPECT_EQ(after.objects[3]->value(AttrArcKind), 2);
  EXPECT_EQ(after.objects[3]->records.at(AttrArcAngles), before.objects[3]->records.at(AttrArcAngles));
  EXPECT_EQ(after.objects[4]->records.at(AttrGridCorners), before.objects[4]->records.at(AttrGridCorners));
  EXPECT_EQ(after.objects[4]->records.at(AttrGridDivisions), before.objects[4]->records.at(AttrGridDivisions));
  EXPECT_EQ(after.objects[5]->records.at(AttrGridCorners), before.objects[5]->records.at(AttrGridCorners));
  for (uint32_t tag :
       {AttrPolygonShape, AttrPolygonSides, AttrPolygonOffset, AttrPolygonDeflection, AttrPolygonAngleDeflection})
    EXPECT_EQ(after.objects[6]->value(tag), before.objects[6]->value(tag)) << tag;
  EXPECT_EQ(after.objects[7]->value(AttrWrapMode), 4);
  EXPECT_EQ(after.objects[7]->value(AttrWrapRegion), 1);
  EXPECT_EQ(after.objects[7]->records.at(AttrStandoffs), before.objects[7]->records.at(AttrStandoffs));
  EXPECT_EQ(after.objects[7]->value(AttrAnchor), 0x1234);
  EXPECT_EQ(after.objects[8]->path, before.objects[8]->path) << "the elements come back whole and in order";
  EXPECT_EQ(after.objects[8]->records.at(AttrReferenceSize), before.objects[8]->records.at(AttrReferenceSize));
  const Node &groupAfter = *after.objects[9];
  EXPECT_EQ(groupAfter.value(AttrFramed), 1);
  EXPECT_EQ(groupAfter.value(AttrFixedCentre), 1);
  EXPECT_EQ(groupAfter.records.at(AttrAngles), group->records.at(AttrAngles));
  EXPECT_EQ(groupAfter.records.at(AttrContentScale), group->records.at(AttrContentScale));
  EXPECT_EQ(groupAfter.records.at(AttrPreciseScale), group->records.at(AttrPreciseScale));
  EXPECT_EQ(groupAfter.texts.at(talvenor::iff::kAttrName), "Logo");
  ASSERT_EQ(groupAfter.objects.size(), 2u) << "the children go into the group";
  EXPECT_EQ(groupAfter.objects[1]->kind, KindLine);
  const Node &drawn = *after.objects[10];
  EXPECT_EQ(drawn.kind, KindDrawing);
  EXPECT_EQ(drawn.value(AttrLayer), 1);
  EXPECT_EQ(drawn.value(AttrInvisible), 1);
  // value answers 0 for a tag that was not set as well, so this asks only that the flag is not on.
  EXPECT_EQ(drawn.value(AttrNotEditable), 0);
  EXPECT_EQ(drawn.framePath, layer->framePath);
  ASSERT_EQ(drawn.objects.size(), 1u);
  EXPECT_EQ(after.objects[11]->kind, 15);
  EXPECT_EQ(after.objects[11]->xdata, extension->xdata);
  EXPECT_EQ(after.objects[11]->records.at(AttrBox), extension->records.at(AttrBox));
}

// A page keeps no page-level settings of its own: it saves them zeroed and
// reading them back changes nothing.
TEST_F(IlusTest, APageWritesItsPageChunksEmpty) {
  host.root.type = 5;
  const std::string bytes = save();
  const std::string zeros36(36, '\0');
  // The search is for the whole chunk with its id and size, so a chunk of another length fails as
  // well as one that is not zero.
  EXPECT_NE(bytes.find(chunk("PGDM", zeros36)), std::string::npos);
  EXPECT_NE(bytes.find(chunk("HGUI", std::string(8, '\0'))), std::string::npos);
  ASSERT_EQ(load(bytes), 1u);
  EXPECT_TRUE(host.root.guides[0].empty());
  EXPECT_TRUE(host.root.objects.empty());
}

TEST_F(IlusTest, OlderAndOddRecordsRead) {
  // The head record of a path: 2 bytes and six numbers, 26 bytes in all. Each case below puts its
  // elements in a PD record after it.
  const std::string pathHead = punk("PA", be16(0) + coords({0, 0, 10, 10, 10, 10}));
  // An arc element as the file holds it: the centre, the two radii, the start and end angle and
  // two more numbers. Angles count in thousandths of a degree, so 90000 is a quarter turn.
  const auto arc = [](uint16_t type, int32_t start, int32_t end) {
    return be16(type) + coords({0, 0, 100, 100, start, end, 0, 0});
  };
  struct Case {
    const char *what;
    std::string records;
    std::vector<uint16_t> elements;
  };
  // The expected lists are the type words after reading, flags included. Elements of types 1 to 3
  // have no value word in the file but do in memory, so a line of 10 bytes in the record becomes
  // 12 on the node.
  const Case paths[] = {
      {"a quarter arc is a line and a curve", ob("PA") + pathHead + punk("PD", arc(4, 0, 90000)), {2, 3}},
      {"a full circle is a line and four curves", ob("PA") + pathHead + punk("PD", arc(4, 0, 360000)), {2, 3, 3, 3, 3}},
      {"an arc of no sweep is a line and one curve", ob("PA") + pathHead + punk("PD", arc(5, 4500, 4500)), {2, 3}},
      {"type 8 reads as 16, its point flags kept",
       ob("PA") + pathHead + punk("PD", be16(8 | 0x4000) + be16(9) + coords({1, 2, 3, 4, 5, 6})),
       {16 | 0x4000}},
      {"an element cut short by its record is dropped",
       ob("PA") + pathHead + punk("PD", be16(2) + coords({1, 2}) + be16(3) + coords({1})),
       {2}},
  };
  for (const Case &c : paths) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(load(drawing(c.records)), 1u);
    ASSERT_EQ(host.root.objects.size(), 1u);
    EXPECT_EQ(elementTypes(host.root.objects[0]->path), c.elements);
  }

  // A quarter circle of radius 100 around (0, 0) ends at the top.
  ASSERT_EQ(load(drawing(ob("PA") + pathHead + punk("PD", arc(4, 0, 90000)))), 1u);
  const std::vector<uint8_t> &quarter = host.root.objects[0]->path;
  // A line to the start of the arc (12 bytes) and one curve (28 bytes).
  ASSERT_EQ(quarter.size(), 12u + 28u);
  int32_t start[2], end[2];
  std::memcpy(start, quarter.data() + 4, 8);
  // Skips the line, the curve's two leading words and its first two points: 12 + 4 + 16 = 32,
  // where the curve's end point lies.
  std::memcpy(end, quarter.data() + 12 + 4 + 16, 8);
  EXPECT_EQ(start[0], 100);
  EXPECT_EQ(start[1], 0);
  // The end may be off by 1 through rounding. The top is at -100 because y grows downwards.
  EXPECT_NEAR(end[0], 0, 1);
  EXPECT_NEAR(end[1], -100, 1);
}

TEST_F(IlusTest, RecordsThatLeaveTheObjectAsItWas) {
  // An article 5 exists in the form; frames of other numbers stay plain.
  const std::string article = form("ARTI", chunk("ARTI", be32(0) + be32(5) + be32(1)));
  const std::string frame = punk("CO", be16(0) + coords({0, 0, 10, 10}));
  // Called at once with 9, a number that no article in the form has; the host then refuses the
  // frame's article.
  const std::string tc = [](uint32_t number) {
    return punk("TC", be32(0) + be32(1) + be32(number) + be16(2) + coords({300}));
  }(9);
  // The article comes before the object, since the host checks the number against the articles
  // made so far.
  ASSERT_EQ(load(form("ILUS", article + chunk("IOBJ", ob("CO") + tc + frame))), 1u);
  ASSERT_EQ(host.root.objects.size(), 1u);
  EXPECT_EQ(host.root.objects[0]->value(AttrTextFrame), 0) << "a frame of no article is a plain column";
  ASSERT_EQ(host.root.articles.size(), 1u);
  EXPECT_EQ(host.root.articles[0]->value(AttrArticleNumber), 5);

  const std::string tc5 = punk("TC", be32(0) + be32(1) + be32(5) + be16(2) + coords({300}));
  // The same object with number 5, so the article is the only thing that differs from the load
  // above.
  ASSERT_EQ(load(form("ILUS", article + chunk("IOBJ", ob("CO") + tc5 + frame))), 1u);
  EXPECT_EQ(host.root.objects[0]->value(AttrTextFrame), 1);
  EXPECT_EQ(host.root.objects[0]->value(AttrFrameArticle), 5);
  // The two columns come from the 16-bit number in the TC record.
  EXPECT_EQ(host.root.objects[0]->get<Columns>(AttrColumns).count, 2);

  // The two bytes after the flags are the wrap mode and the wrap region. They are written as a C
  // string, which would end at a zero byte, so this form only suits values other than 0.
  ASSERT_EQ(load(drawing(ob("LN") + punk("TW", be32(0) + "\x07\x01" + coords({4, 5, 0, 0})))), 1u);
  // Uses count, since value would give 0 for a mode that was set to 0 too.
  EXPECT_EQ(host.root.objects[0]->values.count(AttrWrapMode), 0u) << "wrap mode 7 leaves the wrap as it was";
  EXPECT_EQ(host.root.objects[0]->value(AttrWrapRegion), 1);

  // The short form of the record: 4 + 2 + 8 + 2 + 2 + 8 = 26 bytes. With two more numbers it is 34
  // bytes and also carries the precise scale.
  const std::string fr26 = be32(0) + be16(1) + coords({0, 0}) + be16(500) + be16(500) + coords({0, 0});
  ASSERT_EQ(load(drawing(ob("LN") + punk("FR", fr26))), 1u);
  EXPECT_EQ(host.root.objects[0]->records.count(AttrPreciseScale), 0u);
  ASSERT_EQ(load(drawing(ob("LN") + punk("FR", fr26 + coords({600000, 700000})))), 1u);
  using Pair = std::array<int32_t, 2>;
  EXPECT_EQ(host.root.objects[0]->get<Pair>(AttrPreciseScale), (Pair{600000, 700000}));
}

// Each case gives the answer expected from the load and the number of objects left in the root, so
// a file that is read only in part is told apart from one that is refused.
TEST_F(IlusTest, BadFilesFailOrKeepWhatWasRead) {
  struct Case {
    const char *what;
    std::string file;
    uintptr_t answer;
    size_t objects;
  };
  // A complete object of 48 bytes, 26 for OB and 22 for LN, for the cases that damage what comes
  // around it.
  const std::string line = ob("LN") + punk("LN", be16(0) + coords({1, 2, 3, 4}));
  const Case cases[] = {
      {"an object record must start with OB", drawing(punk("LN", be16(0) + coords({1, 2, 3, 4}))), 0, 0},
      {"a record running past its chunk ends the record list", drawing(line + "TW" + be16(400) + "cut"), 1, 1},
      {"unknown records and chunks are skipped", drawing(line + punk("ZZ", "odd"), chunk("ZZZZ", "odd")), 1, 1},
      {"a form of version 3 is refused", form("ILUS", chunk("VERS", be32(3) + be32(0)) + chunk("IOBJ", line)), 0, 0},
      {"a form without a version loads", form("ILUS", chunk("IOBJ", line)), 1, 1},
      {"a node chunk outside its node is passed over",
       form("ILUS", chunk("ARTI", coords({0, 5, 1})) + chunk("IOBJ", line)), 1, 1},
      {"a CAT holding the form loads", "CAT " + be32(4 + drawing(line).size()) + "DOC " + drawing(line), 1, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(load(c.file), c.answer);
    EXPECT_EQ(host.root.objects.size(), c.objects);
  }
  // A form whose last chunk claims more than the form holds.
  const std::string oversized = "IOBJ" + be32(5000) + line;
  const std::string claimed =
      "FORM" + be32(4 + chunk("IOBJ", line).size() + oversized.size()) + "ILUS" + chunk("IOBJ", line) + oversized;
  EXPECT_EQ(load(claimed), 1u);
  EXPECT_EQ(host.root.objects.size(), 1u);

  // Left on to the end of the test, as load does not reset it; further cases belong above this
  // line.
  host.refuseMakers = true;
  EXPECT_EQ(load(drawing(ob("XZ"))), 0u) << "an extension kind nothing makes";
}

TEST_F(IlusTest, AMissingHostFunctionFailsBeforeTheFileIsRead) {
  // The file holds only a line, so the polygon function would not be needed for it: the filter has
  // to check its table as a whole.
  host.missing = {VLMHOST_NewPolygon};
  EXPECT_EQ(load(drawing(ob("LN"))), 0u);
  // No maker was called, which shows that the load stopped before the first object.
  EXPECT_TRUE(host.calls.empty());
}

// Each case spoils one thing in an otherwise empty page. The preparations are lambdas without
// captures, so they fit a plain function pointer.
TEST_F(IlusTest, SavesThatCannotCompleteAnswerZero) {
  struct Case {
    const char *what;
    void (*prepare)(Node &root);
  };
  const Case cases[] = {
      {"a refused attribute", [](Node &root) { root.add(KindLine)->refuse = true; }},
      {"a path element the file has no code for",
       [](Node &root) {
         // A complete element of 12 bytes with type 9, so the type is the only thing wrong with
         // it.
         append(root.add(KindPath)->path, {9, 0, {1, 2}});
       }},
      {"EPS data of a type the EPS filter does not write, with a refused fetch",
       [](Node &root) {
         Node *eps = root.add(KindEPS);
         eps->values[AttrEPSDataType] = 4;
         eps->refuse = true;
       }},
      {"fill and stroke data longer than a record holds",
       [](Node &root) { root.add(KindLine)->paint.assign(70000, 1); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    host.root = Node{};
    host.root.type = 5;
    c.prepare(host.root);
    // Starts at 1, so the 0 expected below has to come from the save.
    uintptr_t answer = 1;
    save(&answer);
    EXPECT_EQ(answer, 0u);
  }
}

// ------------------------------------------- objects that carry more

std::vector<uint8_t> bytesOf(const std::string &text) { return {text.begin(), text.end()}; }

// The record of an id among a saved object's records.
std::string recordOf(const Saved &saved, const std::string &id, size_t nth = 0) {
  // The count in nth goes down only on records whose id matches, because the second test is not
  // reached otherwise. No match gives an empty string, the same as an empty record, so use count
  // where that matters.
  for (const auto &record : saved.records)
    if (record.first == id && nth-- == 0) return record.second;
  return {};
}

// Alerts shown by the filter, by their text.
int32_t noteAlert(int32_t, const char *message, const char *, void *data) {
  static_cast<std::vector<std::string> *>(data)->push_back(message ? message : "");
  return 0;
}

// Gives no bytes for a tag without a record, so absent and empty compare as equal. That is needed
// because the host's getAttr leaves empty records on nodes it was asked about.
std::vector<uint8_t> rec(const Node &node, uint32_t tag) {
  const auto found = node.records.find(tag);
  return found == node.records.end() ? std::vector<uint8_t>{} : found->second;
}
std::vector<uint8_t> rec(const Node *node, uint32_t tag) { return rec(*node, tag); }

// Adds a record of the alerts shown, so a test can check why a load or save failed and not only
// that it did.
class IlusMediaTest : public IlusTest {
 protected:
  void SetUp() override {
    IlusTest::SetUp();
    // The answer function is set once the filter is open and taken away before it is closed, so
    // that no alert reaches the vector after the test.
    TV_TestSetAlertAnswer(noteAlert, &alerts);
  }
  void TearDown() override {
    TV_TestSetAlertAnswer(nullptr, nullptr);
    IlusTest::TearDown();
  }
  // Whether the run tree has a filter, so that a test of its absence knows
  // it is absent.
  bool installed(const char *name, uint32_t subtype) {
    List *found = TV_OpenModule(app, MODTYPE_FILTER, subtype, MODINFO_Name, name, TAG_END);
    TV_CloseModule(found);
    // The list is closed by now; only whether it was null is looked at.
    return found != nullptr;
  }
  std::vector<std::string> alerts;
};

// Covers objects that carry data of their own: text, cells, embedded files and links. It needs the
// text filter as well, because text is written through it, and is skipped where the run tree lacks
// that filter.
TEST_F(IlusMediaTest, TextObjectsTablesAndEPSDataComeBack) {
  if (!installed("iff-ctxt", MODSUB_FILTER_TEXT)) GTEST_SKIP() << "the text filter is not in the run tree";
  Node &page = host.root;
  page.type = 5;
  using Box = std::array<int32_t, 4>;

  Node *along = page.add(KindTextObject);  // 0
  along->set(AttrBox, Box{10, 20, 30, 40});
  along->values = {{AttrEffectMode, 2}, {AttrBendLines, 1}};
  // A marker of the word alone, 2 bytes, placed before the elements with numbers, so its size must
  // be read right for the rest to be found.
  append(along->effectPath, {13, 0, {}});
  append(along->effectPath, {1, 0, {0, 0}});
  append(along->effectPath, {3, 0, {1, 2, 3, 4, 5, 6}});
  along->text = bytesOf("Along the line");
  Node *plain = page.add(KindTextObject);  // 1
  plain->text = bytesOf("Plain");

  Node *table = page.add(KindTable);  // 2
  table->set(AttrBox, Box{0, 0, 2000, 3000});
  table->values = {{AttrRows, 3}, {AttrColumnCount, 2}};
  // One height for each of the 3 rows set above; getAttr would hand out zeros for any that were
  // left out.
  table->set(AttrRowHeights, std::array<int32_t, 3>{1000, 1100, 900});
  table->set(AttrColumnWidths, std::array<int32_t, 2>{1200, 800});
  // One cell across both columns, so the table has three cells and not four.
  Node *joined = table->addCell(0, 0, 2, 1);
  joined->text = bytesOf("Heading");
  joined->records[AttrCellFill] = {1, 2, 3};
  joined->records[AttrCellLeft] = {4};
  joined->records[AttrCellTop] = {5, 6};
  joined->records[AttrCellRight] = {7, 8, 9, 10, 11};
  // Longer than the other paints, and than 255 bytes, so a length kept in a single byte would not
  // do. The paints are of odd and even length in turn, which tests the padding.
  joined->records[AttrCellBottom] = std::vector<uint8_t>(300, 12);
  Node *number = table->addCell(0, 1);
  number->values[AttrCellValueKind] = 2;
  number->records[AttrCellValueText] = bytesOf("2.5");
  number->values[AttrCellFormatKind] = 3;
  number->records[AttrCellFormatText] = bytesOf("0.00");
  Node *formula = table->addCell(1, 1);
  formula->values[AttrCellValueKind] = 4;
  formula->records[AttrCellValueText] = bytesOf("=A2*2");
  table->add(KindLine)->set(AttrBox, Box{1, 2, 3, 4});
  Node *bare = page.add(KindTable);  // 3: no cells, no children
  bare->values = {{AttrRows, 1}, {AttrColumnCount, 1}};

  Node *pdf = page.add(KindEPS);  // 4
  pdf->values = {{AttrEPSDataType, 4}, {AttrSourcePage, 3}, {AttrSourcePageCount, 7}};
  pdf->set(AttrBox, Box{5, 6, 7, 8});
  pdf->set(AttrGraphicBox, Box{0, 0, 612, 792});
  pdf->set(AttrReferenceSize, std::array<int32_t, 2>{612, 792});
  // 19 bytes: the chunk needs a pad byte, and the length read back must not include it.
  pdf->eps = bytesOf("%PDF-1.4 odd length");
  append(pdf->framePath, {1, 0, {0, 0}});
  append(pdf->framePath, {2, 0, {5, 5}});
  pdf->add(KindLine);
  Node *linked = page.add(KindEPS);  // 5
  linked->values[AttrEPSDataType] = 2;
  // With this flag and the path the object counts as linked: its data and its child below must not
  // reach the file.
  linked->link.flags = 1;
  linked->linkPath = "/elsewhere/art.pdf";
  linked->eps = bytesOf("never written");
  linked->add(KindLine);

  uintptr_t answer = 0;
  const std::string bytes = save(&answer);
  // The first alert is printed when the save fails, as it says which part could not be written.
  ASSERT_EQ(answer, 1u) << (alerts.empty() ? "" : alerts.front());
  const std::vector<Saved> objects = objectsOf(bytes);
  // The records of the objects in file order: a table's child line follows
  // it, and so does the EPS object's.
  std::vector<std::string> codes;
  // Eight objects: the six of the page and the lines inside the table and the PDF. The linked
  // object's line is not among them.
  for (const Saved &saved : objects) codes.push_back(saved.code);
  EXPECT_EQ(codes, (std::vector<std::string>{"TO", "TO", "TA", "LN", "TA", "PS", "LN", "PS"}));
  EXPECT_EQ(recordOf(objects[0], "FX"), be16(2) + be16(2)) << "ALONG with BENDLINES";
  EXPECT_GE(objects[0].count("EP"), 1u);
  EXPECT_EQ(objects[1].count("FX"), 0u) << "mode NONE writes no FX";
  EXPECT_EQ(recordOf(objects[2], "TA"), be16(0) + coords({0, 0, 2000, 3000}) + be16(3) + be16(2));
  // The third number is the last row and not the count: 2 for three rows, and 1 for the two
  // columns below.
  EXPECT_EQ(recordOf(objects[2], "RH"), be16(0) + be16(0) + be16(2) + coords({1000, 1100, 900}));
  EXPECT_EQ(recordOf(objects[2], "CW"), be16(0) + be16(0) + be16(1) + coords({1200, 800}));
  // The CELL chunks are put down to the table because its cells come before its child line in the
  // file.
  EXPECT_EQ(std::count(objects[2].chunks.begin(), objects[2].chunks.end(), "CELL"), 3);
  size_t wraps = 0;
  // Moves on by one byte after each find and so counts the id wherever it occurs in the file.
  for (size_t at = bytes.find("WRAP"); at != std::string::npos; at = bytes.find("WRAP", at + 1)) ++wraps;
  EXPECT_EQ(wraps, 2u) << "the table with cells and the embedded EPS object; a bare table and text objects "
                          "without children have none";
  // Data type 4 is written as code 3. The two numbers at the end are the source page and the page
  // count.
  EXPECT_EQ(recordOf(objects[5], "PS"), be16(3) + coords({5, 6, 7, 8}) + coords({612, 792}) + coords({3, 7}));
  EXPECT_EQ(objects[5].count("FP"), 1u);
  const std::vector<std::string> pict = {"PICT", "BODY"};
  // Looks for PICT with BODY right after it, wherever the pair stands among the object's chunks.
  EXPECT_TRUE(std::search(objects[5].chunks.begin(), objects[5].chunks.end(), pict.begin(), pict.end()) !=
              objects[5].chunks.end());
  EXPECT_EQ(bytes.find("never written"), std::string::npos) << "a linked object keeps its data in its file";
  EXPECT_EQ(std::count(objects[7].chunks.begin(), objects[7].chunks.end(), "FILE"), 1);
  EXPECT_EQ(objects[7].chunks, (std::vector<std::string>{"FILE"})) << "nor children";

  // The moved tree keeps its nodes, so along, table, pdf and the others can still be compared
  // below.
  const Node before = std::move(host.root);
  ASSERT_EQ(load(bytes), 1u);
  const Node &after = host.root;
  ASSERT_EQ(after.objects.size(), 6u);
  const Node &alongAfter = *after.objects[0];
  EXPECT_EQ(alongAfter.value(AttrEffectMode), 2);
  EXPECT_EQ(alongAfter.value(AttrBendLines), 1);
  EXPECT_EQ(alongAfter.value(AttrDistortX), 0);
  EXPECT_EQ(alongAfter.effectPath, along->effectPath) << "markers, moveto and curve in order";
  EXPECT_EQ(rec(alongAfter, AttrBox), rec(along, AttrBox));
  EXPECT_EQ(alongAfter.text, along->text);
  EXPECT_EQ(after.objects[1]->text, plain->text);
  // No FX record was written for this object, so the mode must not be set at all, not even to 0.
  EXPECT_EQ(after.objects[1]->values.count(AttrEffectMode), 0u);

  const Node &tableAfter = *after.objects[2];
  EXPECT_EQ(tableAfter.value(AttrRows), 3);
  EXPECT_EQ(tableAfter.value(AttrColumnCount), 2);
  EXPECT_EQ(rec(tableAfter, AttrRowHeights), rec(table, AttrRowHeights));
  EXPECT_EQ(rec(tableAfter, AttrColumnWidths), rec(table, AttrColumnWidths));
  ASSERT_EQ(tableAfter.cells.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Node &was = *table->cells[i], &is = *tableAfter.cells[i];
    for (uint32_t tag :
         {AttrCellColumn, AttrCellRow, AttrCellColumnSpan, AttrCellRowSpan, AttrCellFormatKind, AttrCellValueKind})
      EXPECT_EQ(is.value(tag), was.value(tag)) << std::hex << tag;
    // Steps through the tags by number, so it relies on them being in one run. The value kind lies
    // inside that run but is a number, held in values, and was compared above.
    for (uint32_t tag = AttrCellFormatText; tag <= AttrCellBottom; ++tag) {
      if (tag == AttrCellValueKind) continue;
      const auto found = was.records.find(tag);
      EXPECT_EQ(rec(is, tag), found == was.records.end() ? std::vector<uint8_t>{} : found->second) << std::hex << tag;
    }
    EXPECT_EQ(is.text, was.text);
    // If neither tag were set, both searches would give the end and the test below would fail; so
    // the kind must be set even on the cell that has no value.
    const auto kind = std::find(is.order.begin(), is.order.end(), AttrCellValueKind);
    const auto text = std::find(is.order.begin(), is.order.end(), AttrCellValueText);
    EXPECT_LT(kind, text) << "the value kind comes first, so that a number is read as one";
  }
  ASSERT_EQ(tableAfter.objects.size(), 1u) << "the table's child object goes into the table";
  EXPECT_EQ(tableAfter.objects[0]->kind, KindLine);
  EXPECT_TRUE(after.objects[3]->cells.empty());

  const Node &pdfAfter = *after.objects[4];
  EXPECT_EQ(pdfAfter.value(AttrEPSDataType), 4);
  EXPECT_EQ(pdfAfter.value(AttrSourcePage), 3);
  EXPECT_EQ(pdfAfter.value(AttrSourcePageCount), 7);
  EXPECT_EQ(rec(pdfAfter, AttrGraphicBox), rec(pdf, AttrGraphicBox));
  EXPECT_EQ(rec(pdfAfter, AttrReferenceSize), rec(pdf, AttrReferenceSize));
  EXPECT_EQ(pdfAfter.eps, pdf->eps);
  EXPECT_EQ(pdfAfter.framePath, pdf->framePath);
  ASSERT_EQ(pdfAfter.objects.size(), 1u) << "the EPS object's child goes into it";
  const Node &linkedAfter = *after.objects[5];
  EXPECT_EQ(linkedAfter.value(AttrEPSDataType), 2);
  EXPECT_TRUE(linkedAfter.eps.empty());
  EXPECT_TRUE(linkedAfter.objects.empty());
  EXPECT_EQ(linkedAfter.linkPath, "/elsewhere/art.pdf");

  // The root is now the loaded tree, so this also catches anything that was read but not put on
  // the nodes in the form the save needs.
  EXPECT_EQ(save(), bytes) << "saving again gives the same bytes";
}

// Records of older files and of hosts that know less.
TEST_F(IlusMediaTest, OlderAndForeignForms) {
  // The old record has 2 + 24 = 26 bytes. The longer one below adds three 16-bit numbers for the
  // proxy and has 32.
  const std::string pi26 = punk("PI", be16(0) + coords({1, 2, 3, 4, 50, 60}));
  ASSERT_EQ(load(drawing(ob("PI") + pi26)), 1u);
  ASSERT_EQ(host.root.objects.size(), 1u);
  const Node &picture = *host.root.objects[0];
  EXPECT_EQ(picture.kind, KindPicture);
  using Pair = std::array<int32_t, 2>;
  EXPECT_EQ(picture.get<Pair>(AttrReferenceSize), (Pair{50, 60}));
  for (uint32_t tag : {AttrProxyQuality, AttrProxyXResolution, AttrProxyYResolution})
    EXPECT_EQ(picture.values.count(tag), 0u) << "a record of 26 bytes leaves the host's proxy: " << std::hex << tag;

  const std::string pi32 = punk("PI", be16(0) + coords({1, 2, 3, 4, 50, 60}) + be16(3) + be16(0) + be16(0));
  ASSERT_EQ(load(drawing(ob("PI") + pi32)), 1u);
  EXPECT_EQ(host.root.objects[0]->value(AttrProxyQuality), 3);

  const std::string ps26 = punk("PS", be16(1) + coords({1, 2, 3, 4, 50, 60}));
  ASSERT_EQ(load(drawing(ob("PS") + ps26)), 1u);
  const Node &eps = *host.root.objects[0];
  EXPECT_EQ(eps.value(AttrEPSDataType), 2);
  // Unlike the proxy numbers of the picture, these are set to 0 when the record lacks them, hence
  // the count of 1.
  EXPECT_EQ(eps.values.count(AttrSourcePage), 1u);
  EXPECT_EQ(eps.value(AttrSourcePage), 0);
  EXPECT_EQ(eps.value(AttrSourcePageCount), 0);
  ASSERT_EQ(load(drawing(ob("PS") + punk("PS", be16(9) + coords({1, 2, 3, 4, 50, 60})))), 1u);
  EXPECT_EQ(host.root.objects[0]->value(AttrEPSDataType), 0) << "an unknown data code reads as type 0";

  // A host without tables: a box at zero coordinates, its cells passed
  // over and its child objects beside it.
  host.missing = {HostNewTable, HostNewCell};
  const std::string ta = punk("TA", be16(0) + coords({10, 20, 30, 40}) + be16(1) + be16(1));
  const std::string cell = form("CELL", chunk("CELL", punk("CE", be16(0) + coords({0, 0, 1, 1}))));
  const std::string line = chunk("IOBJ", ob("LN") + punk("LN", be16(0) + coords({1, 2, 3, 4})));
  const std::string table =
      form("IOBJ", chunk("IOBJ", ob("TA") + ta + punk("RH", be16(0) + be16(0) + be16(0) + coords({40}))) +
                       form("WRAP", cell + line));
  ASSERT_EQ(load(form("ILUS", chunk("VERS", be32(2) + be32(1)) + table)), 1u);
  // Both are children of the root: the box that stands in for the table does not receive the
  // table's line.
  ASSERT_EQ(host.root.objects.size(), 2u);
  EXPECT_EQ(host.root.objects[0]->kind, KindBox);
  EXPECT_EQ(host.root.objects[0]->records.count(AttrBox), 0u);
  EXPECT_EQ(host.root.objects[1]->kind, KindLine);
  // The log covers the whole test, and no earlier load in it had a table.
  EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "cell"), 0);
}

TEST_F(IlusMediaTest, BadCellAndObjectRecords) {
  const std::string ta = punk("TA", be16(0) + coords({10, 20, 30, 40}) + be16(2) + be16(2));
  // Wraps the cell records in a table of two rows and two columns; rh goes into the table's own
  // chunk, after its TA record.
  const auto table = [&](const std::string &cellRecords, const std::string &rh = "") {
    return form("ILUS", form("IOBJ", chunk("IOBJ", ob("TA") + ta + rh) +
                                         form("WRAP", form("CELL", chunk("CELL", cellRecords)))));
  };
  const std::string ce = punk("CE", be16(0) + coords({1, 0, 1, 1}));
  // The length is passed apart from the text, so a case can claim more than the record holds.
  const auto kindText = [](const std::string &id, uint32_t kind, uint32_t length, const std::string &text) {
    return punk(id, be16(0) + be32(kind) + be32(length) + text);
  };
  struct Case {
    const char *what;
    std::string file;
    size_t cells;
    // The cell attribute to look at; 0 means that the number of cells is the only check.
    uint32_t tag;
    std::string value;
  };
  const Case cases[] = {
      {"CE not first: the chunk is ignored", table(kindText("CV", 2, 1, "7") + ce), 0, 0, ""},
      {"a CV length past its record takes what the record holds", table(ce + kindText("CV", 2, 4000, "12")), 1,
       AttrCellValueText, "12"},
      {"a CF length past its record takes what the record holds", table(ce + kindText("CF", 1, 0xFFFFFFFFu, "0.0")), 1,
       AttrCellFormatText, "0.0"},
      {"a CF shorter than its head", table(ce + punk("CF", be16(0) + be16(1))), 1, AttrCellFormatText, ""},
      {"an empty fill", table(ce + punk("AT", "")), 1, AttrCellFill, ""},
      {"a fill of one byte", table(ce + punk("AT", "x")), 1, AttrCellFill, "x"},
      {"a large border", table(ce + punk("BS", std::string(5000, 'b'))), 1, AttrCellBottom, std::string(5000, 'b')},
      {"a border past the chunk ends the records", table(ce + "LS" + be16(900) + "cut"), 1, AttrCellLeft, ""},
      {"unknown cell records pass", table(ce + punk("ZZ", "odd") + punk("TS", "t")), 1, AttrCellTop, "t"},
      {"a CE of 2 bytes makes the cell at 0, 0", table(punk("CE", be16(0)) + punk("RS", "r")), 1, AttrCellRight, "r"},
      {"RH holding fewer heights than it counts", table(ce, punk("RH", be16(0) + be16(0) + be16(9) + coords({5}))), 1,
       0, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(load(c.file), 1u);
    ASSERT_EQ(host.root.objects.size(), 1u);
    const Node &made = *host.root.objects[0];
    ASSERT_EQ(made.cells.size(), c.cells);
    if (c.tag) {
      // The lookup adds an empty record if there is none, so an attribute that was not set passes
      // as an empty one.
      EXPECT_EQ(made.cells[0]->records[c.tag], bytesOf(c.value));
    }
  }
  ASSERT_EQ(load(table(ce, punk("RH", be16(0) + be16(0) + be16(9) + coords({5})))), 1u);
  using Pair = std::array<int32_t, 2>;
  // The record counts up to row 9 but holds one height. The table has two rows, so the host takes
  // two numbers, 5 and 0.
  EXPECT_EQ(host.root.objects[0]->get<Pair>(AttrRowHeights), (Pair{5, 0})) << "the missing heights read as 0";
  // Data with no object to take it fails the load, nothing handed to the host.
  for (const std::string &stray :
       {chunk("PICT", be16(0) + coords({1, 2, 3, 4})), chunk("BODY", "%!PS"), form("PICT", chunk("BODY", "%!PS"))}) {
    EXPECT_EQ(load(form("ILUS", stray)), 0u) << stray.substr(0, 4);
    EXPECT_TRUE(host.root.eps.empty());
  }
  // A cell the host cannot make fails the load.
  ASSERT_EQ(load(table(punk("CE", be16(0) + coords({1, 0, 1, 1})))), 1u);
  // Only the table function is gone, and cells can still be asked for. The host refuses a cell in
  // a box, and that refusal fails the load; the test above takes both functions away, and there
  // the cells are passed over.
  host.missing = {HostNewTable};
  EXPECT_EQ(load(table(ce)), 0u) << "a cell of a table the host made a box of";
}

// Filters that are not installed: an alert, and the load or save fails.
// The run tree seen through a folder of links that leaves the bitmap filter
// out, so that the drawing filter meets a run tree without it.
class IlusWithoutBitmaps : public IlusMediaTest {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    const char *run = std::getenv("TALVENOR_RESOURCES");
    if (!run) GTEST_SKIP() << "no run tree named by TALVENOR_RESOURCES";
    // Copied, because the text that getenv points to may change once the variable is set. It also
    // tells TearDown that the set-up got past the skip.
    saved_ = run;
    // An array and not a pointer to a literal, because mkdtemp writes the name it made into it.
    char pattern[] = "/tmp/iffilus-run-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    for (const fs::directory_entry &entry : fs::directory_iterator(run))
      if (entry.path().filename() != "Filters") fs::create_symlink(entry.path(), folder_ / entry.path().filename());
    // A real folder, since a link to the old one would bring the bitmap filter back; the filters
    // are then linked one by one with that one left out.
    fs::create_directories(folder_ / "Filters");
    for (const fs::directory_entry &entry : fs::directory_iterator(fs::path(run) / "Filters"))
      if (entry.path().filename() != "iff-ilbm.gfl")
        fs::create_symlink(entry.path(), folder_ / "Filters" / entry.path().filename());
    // Has to come before the base set-up, which makes the application record and opens the filter,
    // so that both find the folder of links.
    setenv("TALVENOR_RESOURCES", folder_.c_str(), 1);
    IlusMediaTest::SetUp();
  }
  void TearDown() override {
    // Nothing was set up when no run tree was named, so there is nothing to take down.
    if (saved_.empty()) return;
    IlusMediaTest::TearDown();
    setenv("TALVENOR_RESOURCES", saved_.c_str(), 1);
    // Last, after the modules are closed and the variable points to the real tree again. Removing
    // a link does not touch the file behind it.
    std::filesystem::remove_all(folder_);
  }
  std::string saved_;
  std::filesystem::path folder_;
};

TEST_F(IlusWithoutBitmaps, MissingNestedFiltersFailWithTheirAlert) {
  // Checks the set-up itself: the bitmap filter must be out of reach and the drawing filter still
  // there, or the failures below would prove nothing.
  ASSERT_FALSE(installed("iff-ilbm", MODSUB_FILTER_BITMAP));
  ASSERT_TRUE(installed("iff-ilus", MODSUB_FILTER_VECTOR));
  // The picture's form needs no real bitmap in it, because the load has to stop for want of the
  // filter that would read it.
  EXPECT_EQ(load(drawing(ob("PI"), form("ILBM", chunk("BMHD", std::string(20, '\0'))))), 0u);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_NE(alerts[0].find("holds a picture"), std::string::npos) << alerts[0];

  // Cleared before each part, so the count of 1 covers that part alone.
  alerts.clear();
  host.root = Node{};
  host.root.type = 5;
  host.root.add(KindPicture);  // no bitmap: the filter is needed all the same
  uintptr_t answer = 1;
  save(&answer);
  EXPECT_EQ(answer, 0u);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_NE(alerts[0].find("cannot be saved"), std::string::npos) << alerts[0];

  // The rest needs a run tree without a PDF filter too. The fixture does not hide that one, so the
  // test stops here if it is present.
  if (installed("PDF", MODSUB_FILTER_EPS)) GTEST_SKIP() << "a PDF filter is installed";
  alerts.clear();
  const std::string apdf = form("APDF", chunk("HEAD", "pdf"));
  // Code 3 is the one an embedded PDF is written with, and the APDF form after the object is what
  // asks for the PDF filter.
  EXPECT_EQ(load(drawing(ob("PS") + punk("PS", be16(3) + coords({1, 2, 3, 4, 5, 6, 0, 0})), apdf)), 0u);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_NE(alerts[0].find("\"PDF\""), std::string::npos) << alerts[0];
}

// A linked picture's proxy is written as an embedded bitmap would be; when
// that write fails the bitmap is still marked a proxy again.
TEST_F(IlusMediaTest, AFailedBitmapSaveGivesTheProxyItsFlagBack) {
  if (!installed("iff-ilbm", MODSUB_FILTER_BITMAP)) GTEST_SKIP() << "the bitmap filter is not in the run tree";
  host.root.type = 5;
  Node *picture = host.root.add(KindPicture);
  picture->link.flags = 1;
  picture->linkPath = "/elsewhere/photo.tif";
  picture->bitmap = std::make_unique<Node>();
  picture->bitmap->type = 10;
  // Written straight into the values, so it does not show in order, and the entries counted below
  // come from the filter alone.
  picture->bitmap->values[AttrBitmapReduced] = 1;
  // The tests' host has no bitmap functions: the bitmap filter refuses.
  uintptr_t answer = 1;
  save(&answer);
  EXPECT_EQ(answer, 0u);
  const std::vector<uint32_t> &order = picture->bitmap->order;
  // Twice: once to clear the mark for the write and once to put it back. The final value alone
  // would not show that it had ever been cleared.
  ASSERT_EQ(std::count(order.begin(), order.end(), AttrBitmapReduced), 2);
  EXPECT_EQ(picture->bitmap->value(AttrBitmapReduced), 1);
}

}  // namespace
