// The object entries of the host function table, reached by id as a
// plug-in reaches them.
#include <cstring>
#include <string>
#include <vector>

#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "shell/shell.h"
#include "tests/object_fixture.h"

namespace {

class HostObjects : public ObjectTest {
 protected:
  template <typename F>
  static F entry(uint32_t id) {
    return reinterpret_cast<F>(TV_FindModuleFunc(modfunctbl, id));
  }

  using CreateFunc = Object *(*)(int16_t, uint32_t, const TagItem *);
  using AddFunc = int32_t (*)(void *, Object *);
  using SetFunc = int32_t (*)(Object *, const TagItem *);
  using GetFunc = int32_t (*)(void *, const TagItem *);
  using PathFunc = int32_t (*)(void *, MHandle, uint32_t *);

  CreateFunc create = entry<CreateFunc>(VLMHOST_CreateObject);
  AddFunc infront = entry<AddFunc>(VLMHOST_AddObjectInFront);
  AddFunc inback = entry<AddFunc>(VLMHOST_AddObjectInBack);
  SetFunc set = entry<SetFunc>(VLMHOST_SetObjectAttr);
  GetFunc get = entry<GetFunc>(VLMHOST_GetObjectAttr);
};

// The run tree's Borders extension serves kind 15: an object made for
// loading takes the extension's kind data, reads its stored form, is bound
// by the extension (its box grown by a quarter inch) and gives the same
// stored form back, its size written through the pointer it is handed.
TEST_F(HostObjects, TheBordersExtensionServesKindFifteenThroughTheHost) {
  using LoadFunc = Object *(*)(void *, int16_t);
  using DataFunc = uintptr_t (*)(Object *, const void *, uint32_t);
  using SaveFunc = uintptr_t (*)(void *, MHandle, uint32_t *);
  auto load = entry<LoadFunc>(VLMHOST_LoadObject);
  auto data = entry<DataFunc>(VLMHOST_LoadObjectData);
  auto save = entry<SaveFunc>(VLMHOST_SaveObjectData);
  ASSERT_TRUE(load && data && save);
  ASSERT_NE(gd->extensionmodules, nullptr);
  ASSERT_NE(TV_FindNodeName(gd->extensionmodules, "Borders", 0, nullptr), nullptr) << "the run tree's extension";
  // BOBJ (flags 2, width, design and default size, the part table), an
  // empty BCLR and a PATH of one part header and a moveto.
  std::vector<uint8_t> stored;
  auto be32 = [&](uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) stored.push_back(static_cast<uint8_t>(v >> shift));
  };
  auto id = [&](const char *name) { stored.insert(stored.end(), name, name + 4); };
  id("BOBJ");
  be32(52);
  for (uint32_t v : {0u, 2u, 914400u, 457200u, 457200u}) be32(v);
  for (int i = 0; i < 32; ++i) stored.push_back(i == 8 ? 1 : 0x80);
  id("BCLR");
  be32(8);
  be32(0);
  be32(0);
  id("PATH");
  be32(38);
  for (uint32_t v : {0x00100001u, 100u, 50u, 0u, 0u, 100u, 50u}) be32(v);
  for (uint32_t v : {0x00010000u, 0u, 0x00000000u}) be32(v);
  stored.resize(stored.size() - 2);
  ASSERT_EQ(stored.size(), 8u + 52 + 8 + 8 + 8 + 38);

  Object *object = load(page1, KIND_EXTENSION);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(data(object, stored.data(), static_cast<uint32_t>(stored.size())), 1u);
  const CBBox box{1828800, 1828800, 3657600, 2743200};
  const TagItem place[] = {{OBJATTR_CoordBox, reinterpret_cast<uintptr_t>(&box)}, {TAG_END, 0}};
  EXPECT_EQ(set(object, place), 1);
  object->flags |= OBFLAG_STALEBOUNDS;
  CBBox display{};
  const TagItem ask[] = {{OBJATTR_DisplayBBox, reinterpret_cast<uintptr_t>(&display)}, {TAG_END, 0}};
  EXPECT_EQ(get(object, ask), 1);
  EXPECT_EQ(display.right - display.left, box.right - box.left + 2 * 457200);
  EXPECT_EQ(display.bottom - display.top, box.bottom - box.top + 2 * 457200);

  MHandle out = TV_MHAlloc(vlmApp, 0, 0);
  uint32_t size = 0;
  EXPECT_EQ(save(object, out, &size), 1u);
  ASSERT_EQ(size, stored.size());
  EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t *>(out->data), static_cast<uint8_t *>(out->data) + size), stored);
  TV_MHFree(out);
}

TEST_F(HostObjects, EveryObjectEntryIsInTheTable) {
  for (uint32_t id : {33u,  34u,  37u,  67u,  68u,  69u,  92u,  305u, 306u, 307u, 308u, 309u,
                      310u, 311u, 312u, 315u, 316u, 317u, 318u, 319u, 320u, 321u, 325u})
    EXPECT_NE(TV_FindModuleFunc(modfunctbl, id), nullptr) << id;
  EXPECT_NE(TV_FindModuleFunc(modfunctbl, VLMHOST_GetNext), nullptr) << "the tree walk is still found first";
}

TEST_F(HostObjects, AnObjectMadeWithItsDisplayBoxIsLinkedWithoutBounding) {
  startWithLog();
  const CBBox box{10, 20, 30, 40};
  const TagItem tags[] = {{OBJATTR_DisplayBBox, reinterpret_cast<uintptr_t>(&box)}, {TAG_END, 0}};
  Object *object = create(KIND_EXTENSION, 8, tags);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->node.parent, nullptr);
  EXPECT_FALSE(object->flags & OBFLAG_STALEBOUNDS);
  ASSERT_EQ(infront(page1, object), 1);
  EXPECT_EQ(object->node.parent, page1);
  for (uint32_t event : loggedEvents()) EXPECT_NE(event, static_cast<uint32_t>(OBJEVENT_BOUND));

  Object *stale = create(KIND_EXTENSION, 0, nullptr);
  ASSERT_NE(stale, nullptr);
  ASSERT_EQ(inback(page1, stale), 1);
  EXPECT_EQ(objectsOf(page1->objects), (std::vector<Object *>{stale, object}));
  EXPECT_EQ(loggedEvents().back(), static_cast<uint32_t>(OBJEVENT_BOUND)) << "stale bounds are computed on linking";
  EXPECT_FALSE(stale->flags & OBFLAG_STALEBOUNDS);
}

TEST_F(HostObjects, ABoxIsNoParentAndHasNoCoordinateBoxOfItsOwn) {
  Object *box = drawBox("100 200 300 400");
  ASSERT_NE(box, nullptr);
  Object *loose = create(KIND_BOX, sizeof(Box) - sizeof(Object), nullptr);
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(inback(box, loose), 0);
  EXPECT_EQ(error(), 2u);
  EXPECT_EQ(loose->node.parent, nullptr);

  const CBBox before = box->coordbox;
  const CBBox other{1, 2, 3, 4};
  const TagItem setting[] = {{OBJATTR_CoordBox, reinterpret_cast<uintptr_t>(&other)}, {TAG_END, 0}};
  EXPECT_EQ(set(box, setting), 1);
  EXPECT_EQ(std::memcmp(&box->coordbox, &before, sizeof(CBBox)), 0);
  CBBox read{7, 7, 7, 7};
  const TagItem getting[] = {{OBJATTR_CoordBox, reinterpret_cast<uintptr_t>(&read)}, {TAG_END, 0}};
  EXPECT_EQ(get(box, getting), 1);
  EXPECT_EQ(read.left, 7) << "nothing is written";
  VLM_ObjectEvent(loose, OBJEVENT_DELETE, TAG_END);
}

TEST_F(HostObjects, HeaderTagsSetAndReadThroughAReference) {
  Object *box = drawBox("100 200 300 400");
  ASSERT_NE(box, nullptr);
  const int32_t angles[2] = {370000, -5000};
  const TagItem setting[] = {{OBJATTR_Locked, 1},    {OBJATTR_Angles, reinterpret_cast<uintptr_t>(angles)},
                             {OBJATTR_WrapShape, 3}, {OBJATTR_WrapMode, 7},
                             {OBJATTR_WrapMode, 4},  {0x80000999u, 5},
                             {OBJATTR_Filled, 1},    {TAG_END, 0}};
  EXPECT_EQ(set(box, setting), 1);
  EXPECT_EQ(box->flags & OBFLAG_WRAPSHAPE, 0u) << "shape 3 is ignored";
  EXPECT_EQ(box->flags & OBFLAG_WRAPMODE, 4u) << "mode 7 is ignored, mode 4 taken";

  ObjectRef reference{{0x8009, 0, nullptr}, box, nullptr};
  int16_t locked = 0, filled = 0, mode = -1, kind = 0;
  int32_t read[2] = {};
  Object *attached = box;
  uint32_t id = 0;
  const TagItem getting[] = {{OBJATTR_Id, reinterpret_cast<uintptr_t>(&id)},
                             {OBJATTR_Locked, reinterpret_cast<uintptr_t>(&locked)},
                             {OBJATTR_Filled, reinterpret_cast<uintptr_t>(&filled)},
                             {OBJATTR_WrapMode, reinterpret_cast<uintptr_t>(&mode)},
                             {OBJATTR_Kind, reinterpret_cast<uintptr_t>(&kind)},
                             {OBJATTR_Angles, reinterpret_cast<uintptr_t>(read)},
                             {OBJATTR_Attachment, reinterpret_cast<uintptr_t>(&attached)},
                             {TAG_END, 0}};
  EXPECT_EQ(get(&reference, getting), 1);
  EXPECT_EQ(locked, 1);
  EXPECT_EQ(filled, 1);
  EXPECT_EQ(mode, 4);
  EXPECT_EQ(kind, KIND_BOX);
  EXPECT_EQ(read[0], 10000);
  EXPECT_EQ(read[1], -5000);
  EXPECT_EQ(attached, nullptr);
  EXPECT_NE(box->id, 0u);
  EXPECT_EQ(id, box->id) << "the id texts anchor it by";
}

TEST_F(HostObjects, ExtensionDataIsWalkedFromIdZeroToZero) {
  Object *box = drawBox("100 200 300 400");
  ASSERT_NE(box, nullptr);
  for (uint32_t id : {5u, 9u}) {
    MHandle data = TV_MHAlloc(vlmApp, 8, 0);
    ASSERT_NE(data, nullptr);
    const uint32_t words[2] = {4, id * 11};
    std::memcpy(TV_MHLock(data), words, sizeof words);
    const TagItem setting[] = {{OBJATTR_XDataID, id}, {OBJATTR_XData, reinterpret_cast<uintptr_t>(data)}, {TAG_END, 0}};
    EXPECT_EQ(set(box, setting), 1);
    TV_MHFree(data);
  }
  std::vector<uint32_t> seen;
  uint32_t id = 0;
  for (int step = 0; step < 4; ++step) {
    const TagItem walking[] = {{OBJATTR_XDataID, reinterpret_cast<uintptr_t>(&id)}, {TAG_END, 0}};
    EXPECT_EQ(get(box, walking), 1);
    seen.push_back(id);
    if (!id) break;
  }
  EXPECT_EQ(seen, (std::vector<uint32_t>{5, 9, 0}));
}

TEST_F(HostObjects, ABoxsFillPathIsItsClosedRectangle) {
  Object *box = drawBox("100 200 300 400");
  ASSERT_NE(box, nullptr);
  MHandle path = TV_MHAlloc(vlmApp, 4, 0);
  ASSERT_NE(path, nullptr);
  uint32_t length = 0;
  ASSERT_EQ(entry<PathFunc>(VLMHOST_BuildObjectFillPath)(box, path, &length), 1);
  ASSERT_EQ(length, 4u * 12 + 2) << "a move, three lines and a close";
  const auto *bytes = static_cast<const uint8_t *>(TV_MHLock(path));
  struct Point32 {
    int32_t x, y;
  } points[4];
  for (int i = 0; i < 4; ++i) {
    uint16_t type = 0;
    std::memcpy(&type, bytes + i * 12, sizeof type);
    EXPECT_EQ(type & TVD_PATH_TYPEMASK, i ? TVD_PATH_LINETO : TVD_PATH_MOVETO);
    std::memcpy(&points[i], bytes + i * 12 + 4, sizeof(Point32));
  }
  uint16_t close = 0;
  std::memcpy(&close, bytes + 48, sizeof close);
  EXPECT_EQ(close & TVD_PATH_TYPEMASK, TVD_PATH_CLOSEPATH);
  EXPECT_EQ(points[0].y, points[1].y);
  EXPECT_EQ(points[1].x, points[2].x);
  EXPECT_EQ(points[2].y, points[3].y);
  EXPECT_EQ(points[3].x, points[0].x);
  EXPECT_LT(points[0].x, points[1].x);
  EXPECT_LT(points[0].y, points[3].y);
  TV_MHUnlock(path);
  TV_MHFree(path);
}

TEST_F(HostObjects, DuplicateAndDeleteWorkWithoutUndo) {
  Object *box = drawBox("1 2 3 4");
  ASSERT_NE(box, nullptr);
  using DupFunc = Object *(*)(void *, Object *, uint32_t);
  using DelFunc = int32_t (*)(Object *);
  Object *copy = entry<DupFunc>(VLMHOST_DuplicateObject)(page1, box, sizeof(Box) - sizeof(Object));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(objectsOf(page1->objects), (std::vector<Object *>{box, copy}));
  EXPECT_EQ(reinterpret_cast<Box *>(copy)->x2, reinterpret_cast<Box *>(box)->x2);
  EXPECT_EQ(entry<DelFunc>(VLMHOST_DeleteObject)(copy), 1);
  EXPECT_EQ(objectsOf(page1->objects), std::vector<Object *>{box});
  using LockFunc = void *(*)(Object *);
  EXPECT_EQ(entry<LockFunc>(VLMHOST_LockObject)(box), reinterpret_cast<uint8_t *>(box) + sizeof(Object));
}

// A loading filter sets a group's tags through the generic entry, its
// own and the common ones, and a saving filter reads them back through a
// reference; a compound takes the group's tags.
TEST_F(HostObjects, TheGenericAttributeEntriesReachAGroupsOwnTags) {
  using NewFunc = Object *(*)(void *, COORD, COORD, COORD, COORD, const TagItem *);
  auto setAttr = entry<VLMHost_AttrFunc>(VLMHOST_SetAttr);
  auto getAttr = entry<VLMHost_AttrFunc>(VLMHOST_GetAttr);
  ASSERT_NE(setAttr, nullptr);
  ASSERT_NE(getAttr, nullptr);
  for (uint32_t id : {VLMHOST_NewGroup, VLMHOST_NewCompound}) {
    Object *group = entry<NewFunc>(id)(page1, 100, 200, 300, 400, nullptr);
    ASSERT_NE(group, nullptr) << id;
    const COORD offset[2] = {-70, 90};
    const TagItem setting[] = {{OBJATTR_Framed, 1},
                               {OBJATTR_ContentOffset, reinterpret_cast<uintptr_t>(offset)},
                               {OBJATTR_Locked, 1},
                               {TAG_END, 0}};
    EXPECT_EQ(setAttr(group, setting), 1) << id;
    EXPECT_TRUE(group->flags & OBFLAG_FRAMED) << id;
    EXPECT_TRUE(group->flags & OBFLAG_LOCKED) << "the common tags follow the kind's, " << id;

    ObjectRef reference{{VLMHOST_OBJECTREF, 0, nullptr}, group, nullptr};
    uint16_t framed = 0, locked = 0;
    int16_t kind = 0;
    COORD read[2] = {};
    const TagItem getting[] = {{OBJATTR_Framed, reinterpret_cast<uintptr_t>(&framed)},
                               {OBJATTR_ContentOffset, reinterpret_cast<uintptr_t>(read)},
                               {OBJATTR_Locked, reinterpret_cast<uintptr_t>(&locked)},
                               {OBJATTR_Kind, reinterpret_cast<uintptr_t>(&kind)},
                               {TAG_END, 0}};
    EXPECT_EQ(getAttr(&reference, getting), 1) << id;
    EXPECT_EQ(framed, 1) << id;
    EXPECT_EQ(read[0], -70) << id;
    EXPECT_EQ(read[1], 90) << id;
    EXPECT_EQ(locked, 1) << id;
    EXPECT_EQ(kind, id == VLMHOST_NewGroup ? KIND_GROUP : KIND_COMPOUND);

    // A reference handed back for writing reaches the object and stays
    // the reference it was.
    const TagItem unframing[] = {{OBJATTR_Framed, 0}, {TAG_END, 0}};
    EXPECT_EQ(setAttr(&reference, unframing), 1) << id;
    EXPECT_FALSE(group->flags & OBFLAG_FRAMED) << id;
    EXPECT_EQ(reference.node.nodetype, VLMHOST_OBJECTREF);
    EXPECT_EQ(reference.object, group);
  }
}

// Kinds without tags of their own have the common ones; a kind whose tag
// functions are still missing takes and answers nothing and says so; a
// variable has no tags to refuse; nodes without attributes and object
// ranges held for reading refuse.
TEST_F(HostObjects, TheGenericAttributeEntriesDispatchByNodeTypeAndKind) {
  auto setAttr = entry<VLMHost_AttrFunc>(VLMHOST_SetAttr);
  auto getAttr = entry<VLMHost_AttrFunc>(VLMHOST_GetAttr);
  ASSERT_NE(setAttr, nullptr);
  ASSERT_NE(getAttr, nullptr);
  const TagItem locking[] = {{OBJATTR_Locked, 1}, {TAG_END, 0}};
  uint16_t locked = 7;
  const TagItem asking[] = {{OBJATTR_Locked, reinterpret_cast<uintptr_t>(&locked)}, {TAG_END, 0}};

  for (int16_t kind : {int16_t{KIND_EXTENSION}, int16_t{40}}) {
    Object object{};
    object.node.nodetype = NODETYPE_OBJECT;
    object.kind = kind;
    EXPECT_EQ(setAttr(&object, locking), 1) << kind;
    EXPECT_TRUE(object.flags & OBFLAG_LOCKED) << kind;
    locked = 7;
    EXPECT_EQ(getAttr(&object, asking), 1) << kind;
    EXPECT_EQ(locked, 1) << kind;
  }

  TreeNode variable{NODETYPE_VARIABLE, 0, nullptr};
  EXPECT_EQ(setAttr(&variable, locking), 1);
  EXPECT_EQ(getAttr(&variable, asking), 1);

  TreeNode revision{NODETYPE_REVISION, 0, nullptr}, range{0x8005, 0, page1};
  EXPECT_EQ(setAttr(&revision, locking), 0);
  EXPECT_EQ(getAttr(&revision, asking), 0);
  EXPECT_EQ(setAttr(&range, locking), 0);
  EXPECT_EQ(setAttr(nullptr, locking), 0);
  EXPECT_EQ(getAttr(nullptr, asking), 0);
}

// ------------------------------------------- undo of an extension's commands

// The run tree's Borders extension changes objects only through the host's
// entries: what its commands change is one undo step of the command's name,
// taken back and brought again whole.
class ExtensionUndo : public HostObjects {
 protected:
  void SetUp() override {
    HostObjects::SetUp();
    if (!gd->extensionmodules || !TV_FindNodeName(gd->extensionmodules, "Borders", 0, nullptr))
      GTEST_SKIP() << "the run tree has no Borders extension";
  }

  // What a border is: its stored data and the header the commands set.
  struct State {
    std::vector<uint8_t> data;
    CBBox coordbox, displaybox;
    int32_t angle1, angle2;
    COORD centerx, centery;
    bool operator==(const State &o) const {
      return data == o.data && std::memcmp(&coordbox, &o.coordbox, sizeof coordbox) == 0 &&
             std::memcmp(&displaybox, &o.displaybox, sizeof displaybox) == 0 && angle1 == o.angle1 &&
             angle2 == o.angle2 && centerx == o.centerx && centery == o.centery;
    }
  };

  static State stateOf(Object *object) {
    using SaveFunc = uintptr_t (*)(void *, MHandle, uint32_t *);
    State state{
        {}, object->coordbox, object->displaybox, object->angle1, object->angle2, object->centerx, object->centery};
    MHandle out = TV_MHAlloc(vlmApp, 0, 0);
    uint32_t size = 0;
    if (out && entry<SaveFunc>(VLMHOST_SaveObjectData)(object, out, &size))
      state.data.assign(static_cast<uint8_t *>(out->data), static_cast<uint8_t *>(out->data) + size);
    TV_MHFree(out);
    return state;
  }

  // A border drawn by the extension, 1 to 3 inches across and 1 to 2 down.
  Object *drawBorder(std::string &id) {
    if (!run("Extension DrawBorder 1 1 3 2")) return nullptr;
    id = std::to_string(resultInt());
    return talvenor::vlm::objectOfId(id.c_str());
  }

  std::string lastStep() {
    if (!run("GetUndo")) return "<none: " + std::to_string(error()) + ">";
    return resultText();
  }

  // The second design of the library, to change a border's to.
  std::string otherDesign() {
    if (!run("Extension GetBordersList names") || resultInt() < 2) return {};
    return text(ProgramTest::entry("names", "1"));
  }
};

TEST_F(ExtensionUndo, ADrawnBorderIsOneStepThatUndoRemovesAndRedoBringsBackWhole) {
  ASSERT_EQ(run("GetUndo"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NOTHINGTOUNDO));
  std::string id;
  Object *border = drawBorder(id);
  ASSERT_NE(border, nullptr) << errorText();
  const State drawn = stateOf(border);
  ASSERT_FALSE(drawn.data.empty());
  EXPECT_EQ(document->undocount, 1u);
  EXPECT_EQ(lastStep(), "DrawBorder");

  ASSERT_EQ(run("Undo"), 1) << errorText();
  EXPECT_TRUE(objectsOf(page1->objects).empty());
  EXPECT_EQ(talvenor::vlm::objectOfId(id.c_str()), nullptr);
  ASSERT_EQ(run("Redo"), 1) << errorText();
  ASSERT_EQ(objectsOf(page1->objects), std::vector<Object *>{border});
  EXPECT_EQ(talvenor::vlm::objectOfId(id.c_str()), border);
  EXPECT_TRUE(stateOf(border) == drawn) << "the same border, byte for byte";
  ASSERT_EQ(run("Undo"), 1) << errorText();
  EXPECT_TRUE(objectsOf(page1->objects).empty());
}

// Each change is taken back to the border as it was and brought again as
// the command made it; the border stays the same object.
TEST_F(ExtensionUndo, AnEditedBorderIsPutBackAndTheEditRedone) {
  const std::string design = otherDesign();
  ASSERT_FALSE(design.empty()) << "the run tree's library has two designs";
  const struct {
    std::string words;
    std::string step;
  } cases[] = {
      {"EditBorder POSITION 2 2 5 4", "EditBorder"},
      {"EditBorder POSITION 2 2 5 4 ROTATION 30", "EditBorder"},
      {"EditBorder THICKNESS 0.5", "EditBorder"},
      {"EditBorder BORDERSTYLE '" + design + "'", "EditBorder"},
      {"SetBorderColor PRIMARY CUSTOM WHITE", "SetBorderColor"},
      {"SetBorderColor SECONDARY CUSTOM WHITE", "SetBorderColor"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.words);
    std::string id;
    Object *border = drawBorder(id);
    ASSERT_NE(border, nullptr) << errorText();
    const State before = stateOf(border);
    ASSERT_EQ(run("Extension " + c.words + " OBJECTID " + id), 1) << errorText();
    const State after = stateOf(border);
    ASSERT_FALSE(after == before) << "the command changed the border";
    EXPECT_EQ(lastStep(), c.step);
    ASSERT_EQ(run("Undo"), 1) << errorText();
    EXPECT_TRUE(stateOf(border) == before);
    EXPECT_EQ(talvenor::vlm::objectOfId(id.c_str()), border);
    ASSERT_EQ(run("Redo"), 1) << errorText();
    EXPECT_TRUE(stateOf(border) == after);
  }
}

// Commands on the design library, reads, edits to what the border already
// is, and commands that fail change no object: they leave no step, and the
// last one stays the border's.
TEST_F(ExtensionUndo, CommandsThatChangeNoObjectLeaveNoStep) {
  std::string id;
  ASSERT_NE(drawBorder(id), nullptr) << errorText();
  const State drawn = stateOf(talvenor::vlm::objectOfId(id.c_str()));
  const struct {
    std::string words;
    int32_t answer;
  } cases[] = {
      {"GetBordersList names", 1},
      {"GetBorder OBJECTID " + id, 1},
      {"EditBorder OBJECTID " + id, 1},
      {"AddBorder Mine", 1},
      {"SaveBorders", 1},
      {"EditBorder OBJECTID 999999 THICKNESS 1", 0},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(run("Extension " + c.words) != 0, c.answer != 0) << c.words << ": " << errorText();
    EXPECT_EQ(document->undocount, 1u) << c.words;
    EXPECT_EQ(lastStep(), "DrawBorder") << c.words;
  }
  EXPECT_TRUE(stateOf(talvenor::vlm::objectOfId(id.c_str())) == drawn);
}

// A deleted border is kept whole by its step: Undo gives back the same
// object with the same stored data, Redo deletes it again, and a step that
// is released with the document lets its kind free the data.
TEST_F(ExtensionUndo, ADeletedBorderComesBackWholeAndGoesAgain) {
  std::string id;
  Object *border = drawBorder(id);
  ASSERT_NE(border, nullptr) << errorText();
  ASSERT_EQ(run("Extension SetBorderColor PRIMARY CUSTOM WHITE OBJECTID " + id), 1) << errorText();
  ASSERT_EQ(run("Extension EditBorder THICKNESS 0.5 OBJECTID " + id), 1) << errorText();
  const State drawn = stateOf(border);
  ASSERT_FALSE(drawn.data.empty());
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    if (round == 0)
      ASSERT_EQ(run("DeleteObject OBJECTID " + id), 1) << errorText();
    else
      ASSERT_EQ(run("Redo"), 1) << errorText();
    EXPECT_TRUE(objectsOf(page1->objects).empty());
    EXPECT_EQ(talvenor::vlm::objectOfId(id.c_str()), nullptr);
    ASSERT_EQ(run("Undo"), 1) << errorText();
    ASSERT_EQ(objectsOf(page1->objects), std::vector<Object *>{border});
    EXPECT_EQ(talvenor::vlm::objectOfId(id.c_str()), border);
    EXPECT_TRUE(stateOf(border) == drawn) << "the same border, byte for byte";
  }
  // Deleted once more, the border is left in its step to the document's
  // closing, which frees its data (the sanitizer's leak check sees it).
  ASSERT_EQ(run("DeleteObject OBJECTID " + id), 1) << errorText();
  EXPECT_TRUE(objectsOf(page1->objects).empty());
}

// A plug-in deleting a border through the host's entry while its command
// records keeps it as whole for Undo as the program's own DeleteObject.
TEST_F(ExtensionUndo, ABorderDeletedThroughTheHostComesBackWhole) {
  std::string id;
  Object *border = drawBorder(id);
  ASSERT_NE(border, nullptr) << errorText();
  const State drawn = stateOf(border);
  using DelFunc = int32_t (*)(Object *);
  UndoCapture *capture = VLM_BeginUndoCapture(document, "DeleteBorder");
  ASSERT_NE(capture, nullptr);
  talvenor::vlm::beginHostRecording(capture);
  const int32_t deleted = entry<DelFunc>(VLMHOST_DeleteObject)(border);
  talvenor::vlm::endHostRecording();
  VLM_EndUndoCapture(capture);
  ASSERT_EQ(deleted, 1);
  EXPECT_TRUE(objectsOf(page1->objects).empty());
  EXPECT_EQ(lastStep(), "DeleteBorder");
  ASSERT_EQ(run("Undo"), 1) << errorText();
  ASSERT_EQ(objectsOf(page1->objects), std::vector<Object *>{border});
  EXPECT_TRUE(stateOf(border) == drawn) << "the same border, byte for byte";
  ASSERT_EQ(run("Redo"), 1) << errorText();
  EXPECT_TRUE(objectsOf(page1->objects).empty());
}

// A deletion whose step falls off the end of the undo list takes the
// border's data with it (the sanitizer's leak check sees what is left):
// no Undo brings the border back.
TEST_F(ExtensionUndo, ADeletedBorderWhoseStepIsDroppedLeavesNothing) {
  std::string id;
  ASSERT_NE(drawBorder(id), nullptr) << errorText();
  ASSERT_EQ(run("DeleteObject OBJECTID " + id), 1) << errorText();
  // Fill the list until it stops growing, then once more over.
  uint32_t held = 0;
  size_t drawn = 0;
  for (; drawn < 64 && document->undocount > held; ++drawn) {
    held = document->undocount;
    std::string other;
    ASSERT_NE(drawBorder(other), nullptr) << errorText();
  }
  ASSERT_EQ(document->undocount, held) << "the undo list has a limit";
  for (uint32_t step = 0; step < held; ++step, ++drawn) {
    std::string other;
    ASSERT_NE(drawBorder(other), nullptr) << errorText();
  }
  uint32_t undone = 0;
  while (undone <= held && run("Undo")) ++undone;
  EXPECT_EQ(undone, held);
  EXPECT_EQ(objectsOf(page1->objects).size(), drawn - held) << "the borders drawn before the last steps";
  EXPECT_EQ(talvenor::vlm::objectOfId(id.c_str()), nullptr);
}

}  // namespace
