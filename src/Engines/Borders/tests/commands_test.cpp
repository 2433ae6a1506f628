// The plug-in's script commands as a script reaches them (through
// scriptevent, with the words from the command's name on), against a host
// of the test's own that keeps its border objects in plain records.
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>

#include "TalvenorApp_macros.h"
#include "borders_fixture.h"
#include "library.h"

namespace talvenor::borders::test {
namespace {

// getAttr copies two bytes for the kind and four for the id, so whoever asks for these tags must
// supply variables of exactly those widths.
constexpr uint32_t kKindTag = 0x80000047u;
constexpr uint32_t kIdTag = 0x800000BDu;

// A border object as the host keeps it.
struct HostObject {
  int16_t kind = kBorderKind;
  uint32_t id = 0;
  // lockObject hands out this record's address, so what a command writes here takes effect at
  // once, even when setAttr then refuses. The path and the two colour strings inside belong to the
  // object and are freed in TearDown.
  BorderData data{};
  COORD box[4] = {};
  COORD display[4] = {};
  int32_t angles[2] = {};
  COORD centre[2] = {};
  // While this is nonzero, recentre leaves the centre alone, so a new box does not move the point
  // the object turns about. It is 16 bits wide because getAttr copies two bytes of it.
  int16_t fixed = 0;
  int damaged = 0;
  bool placed = false, selected = false;
};

// One host serves one test. The callbacks below reach it through the global pointer, and the tests
// steer it by changing its fields between commands: target selects the object, page and refuse
// make a callback fail, and outline is what fillPath delivers.
struct Host {
  std::vector<std::unique_ptr<HostObject>> objects;
  HostObject *target = nullptr;  // what the target keywords name
  bool page = true;
  // Only setAttr looks at this. Creating, locking and reading objects go on as usual, so a command
  // can have changed the locked data before it meets the refusal.
  bool refuse = false;  // the host refuses object attributes
  int palette = 0;
  Bytes outline;  // the fill path of any object
};
// The callbacks are plain functions without a context argument, so they find the running test's
// host here. SetUp must set it before the first command, and two fixtures cannot be live at once.
Host *host = nullptr;

HostObject *of(Object *object) { return reinterpret_cast<HostObject *>(object); }

// The sum is taken in 64 bits because two large edges could overflow a COORD. The shift rounds
// down, not towards zero: edges -3 and 0 give -2.
void recentre(HostObject &o) {
  if (o.fixed) return;
  o.centre[0] = static_cast<COORD>((int64_t(o.box[0]) + o.box[2]) >> 1);
  o.centre[1] = static_cast<COORD>((int64_t(o.box[1]) + o.box[3]) >> 1);
}

// Tags act in list order. For the box, display, angle and centre tags the data is a pointer to an
// array, for kAttrFixedCentre it is the number itself. With the centre not fixed, a box that
// follows a centre in the list replaces that centre with the middle of the box. A null list
// changes nothing.
void applyTags(HostObject &o, const TagItem *tags) {
  for (const TagItem *t = tags; t && t->ti_Tag != TAG_END; ++t) {
    const auto *values = reinterpret_cast<const int32_t *>(t->ti_Data);
    switch (t->ti_Tag) {
      case kAttrCoordBox:
        std::memcpy(o.box, values, sizeof o.box);
        recentre(o);
        break;
      case kAttrDisplayBox: std::memcpy(o.display, values, sizeof o.display); break;
      case kAttrAngles: std::memcpy(o.angles, values, sizeof o.angles); break;
      case kAttrCentre: std::memcpy(o.centre, values, sizeof o.centre); break;
      case kAttrFixedCentre:
        // Setting the flag keeps the present centre; clearing it puts the centre back in the
        // middle of the box at once.
        o.fixed = t->ti_Data != 0;
        recentre(o);
        break;
      default: break;
    }
  }
}

// The page is just a token that is null or not: the host's own address stands for it, and
// addInFront ignores the value it is given.
void *getPage(int32_t, char **) { return host->page ? static_cast<void *>(host) : nullptr; }
// Each object has its own allocation, so pointers held by the plug-in or a test stay valid when
// the vector grows. Ids count up from 1 and stay distinct because objects are not removed before
// TearDown. The border data starts zeroed, and the size check confirms that the plug-in asked for
// room for all of it.
Object *createObject(int16_t kind, uint32_t size, const TagItem *tags) {
  EXPECT_GE(size, sizeof(BorderData));
  auto made = std::make_unique<HostObject>();
  made->kind = kind;
  made->id = static_cast<uint32_t>(host->objects.size() + 1);
  applyTags(*made, tags);
  host->objects.push_back(std::move(made));
  return reinterpret_cast<Object *>(host->objects.back().get());
}
// The value of the assignment is the answer, so this sets the mark and returns 1 in one step;
// selectObject does the same.
int32_t addInFront(void *, Object *object) { return of(object)->placed = true; }
void *lockObject(Object *object) { return &of(object)->data; }
int32_t unlockObject() { return 1; }
int32_t setAttr(Object *object, const TagItem *tags) {
  if (host->refuse) return 0;
  applyTags(*of(object), tags);
  return 1;
}
// Each attribute is copied with its full width to the address in its tag, so the destination must
// be at least that large. A tag without a case leaves its destination untouched, and the call
// still answers 1.
int32_t getAttr(void *node, const TagItem *tags) {
  HostObject &o = *static_cast<HostObject *>(node);
  for (const TagItem *t = tags; t && t->ti_Tag != TAG_END; ++t) {
    void *where = reinterpret_cast<void *>(t->ti_Data);
    switch (t->ti_Tag) {
      case kKindTag: std::memcpy(where, &o.kind, 2); break;
      case kIdTag: std::memcpy(where, &o.id, 4); break;
      case kAttrCoordBox: std::memcpy(where, o.box, sizeof o.box); break;
      case kAttrAngles: std::memcpy(where, o.angles, sizeof o.angles); break;
      case kAttrCentre: std::memcpy(where, o.centre, sizeof o.centre); break;
      case kAttrFixedCentre: std::memcpy(where, &o.fixed, 2); break;
      default: break;
    }
  }
  return 1;
}
int32_t selectObject(Object *object) { return of(object)->selected = true; }
// A count instead of a flag, so a test can tell that a later command damaged the object once more.
int32_t damageObject(Object *object) { return ++of(object)->damaged; }
// The target words are not looked at: a test chooses the object by setting host_.target, and null
// plays the part of a target that names nothing.
Object *getObject(int32_t, char **) { return reinterpret_cast<Object *>(host->target); }
// The object's own transform: its angles about its centre.
TM2D *objectMatrix(Object *object) {
  // The caller owns the matrix and must free it. Angles are kept in thousandths of a degree, hence
  // the divisor: 10000 over 1000 turns by 10 degrees. The matrix is built from the object's
  // present values, so it goes stale when the angles or the centre change.
  TM2D *matrix = TV_CreateTM2D(nullptr);
  const HostObject &o = *of(object);
  TV_RotateTM2D(matrix, o.angles[0], 1000, o.angles[1], 1000, o.centre[0], o.centre[1]);
  return matrix;
}
TM2D *parentMatrix(Object *) { return TV_CreateTM2D(nullptr); }
int32_t updatePalette(WindowHandle *, RsrcIcon *) { return ++host->palette; }
// The caller's handle is resized to fit and then filled. The length goes back through its own
// argument; the bytes have no length in front of them, unlike the design paths that pathBytes
// reads.
int32_t fillPath(void *, MHandle path, uint32_t *length) {
  if (!TV_MHRealloc(path, host->outline.size())) return 0;
  std::memcpy(path->data, host->outline.data(), host->outline.size());
  *length = static_cast<uint32_t>(host->outline.size());
  return 1;
}

template <typename F>
ModuleFunction entry(uint32_t id, F function) {
  // The cast drops the function's type, so the compiler cannot check a signature against the one
  // the plug-in calls it with. Change a callback's parameters only together with the plug-in's
  // declaration for that id.
  return {id, reinterpret_cast<const void *>(function)};
}
// The application's user data points here, which is how the plug-in finds the host. The entry with
// a null function ends the table and must stay last.
const ModuleFunction kHostTable[] = {entry(kHostGetPageCV, getPage),
                                     entry(kHostCreateObject, createObject),
                                     entry(kHostAddInFront, addInFront),
                                     entry(kHostLockObject, lockObject),
                                     entry(kHostUnlockObject, unlockObject),
                                     entry(kHostSetObjectAttr, setAttr),
                                     entry(kHostGetObjectAttr, getAttr),
                                     entry(kHostSelectObject, selectObject),
                                     entry(kHostDamageObject, damageObject),
                                     entry(kHostGetObjectCV, getObject),
                                     entry(kHostCreateObjectTM2D, objectMatrix),
                                     entry(kHostCreateParentObjectTM2D, parentMatrix),
                                     entry(kHostUpdateEditPalette, updatePalette),
                                     entry(kHostBuildFillPath, fillPath),
                                     {0, nullptr}};

// SetUp builds an application with an empty instance and a private configuration folder, run sends
// one line through scriptevent, and the helpers then read the answer, error, result and variables
// it left. These last until the next run, which clears them first.
class Commands : public testing::Test {
 protected:
  void SetUp() override {
    host = &host_;
    root_ = makeTemporaryFolder("talvenor-bordercmd");
    const char *old = getenv("XDG_CONFIG_HOME");
    // The value is copied before setenv, which may invalidate the pointer getenv returned. The
    // flag tells a variable that was empty from one that was not set, so that TearDown can restore
    // either.
    if (old) oldConfig_ = old, hadConfig_ = true;
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    fs::create_directories(root_ / "resources");
    app_ = createapprecord();
    OS_SetNodeAttr(app_, NODEATTR_Name, reinterpret_cast<uintptr_t>("BordersTest"), TAG_END);
    OS_FreeMemory(app_->resourcesfolder);
    app_->resourcesfolder = TV_DuplicateString(app_, (root_ / "resources").c_str());
    ASSERT_TRUE(InitCharacterSets(app_));
    TV_SetAppAttr(app_, APPATTR_UserData, reinterpret_cast<uintptr_t>(kHostTable), TAG_END);
    instance_.application = app_;
    // With these units a bare number in a command is in inches, 1828800 document units each. The
    // expected coordinates in the tests rest on this.
    instance_.hunit = instance_.vunit = instance_.runit = 1;
    instance_.scratch = TV_MHAlloc(app_, 0, 0);
  }

  void TearDown() override {
    // The objects' paths and strings were allocated for the application, so they are released
    // while it still exists; freeapprecord comes after all other frees.
    for (auto &object : host_.objects) {
      if (object->data.design.path) TV_MHFree(object->data.design.path);
      TV_MFree(object->data.primary);
      TV_MFree(object->data.secondary);
    }
    // The list is null when no command has made a library. The loop takes the first node again and
    // again, so it ends only because freeDesign takes the design off the list.
    if (instance_.library) {
      while (void *node = OS_FirstNode(instance_.library)) freeDesign(static_cast<BorderDesign *>(node));
      OS_DestroyList(instance_.library);
    }
    TV_MHFree(instance_.scratch);
    destroycmdresult(app_);
    freeapprecord(app_);
    host = nullptr;
    if (hadConfig_)
      setenv("XDG_CONFIG_HOME", oldConfig_.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    // Passing an error code keeps a failed removal from throwing out of TearDown.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // A command line as EXTENSION hands it on: the words from the name on.
  uintptr_t run(const std::string &line) {
    // The flag is what asks for results, and it is set anew for each line. The old result, the
    // variables and the error number are then cleared, so what a test reads afterwards comes from
    // this line and not from an earlier one.
    app_->flags |= APPFLAG_RESULTS;
    destroycmdresult(app_);
    clearmacrovarlist(app_->resultvariables);
    TV_SetAppAttr(app_, APPATTR_ErrorNumber, 0, TAG_END);
    char **words = nullptr;
    // The count includes the command's name, which is the first word. The words must live until
    // scriptevent has returned, so they are destroyed after the answer is taken.
    const int32_t count = TV_CreateArg(app_, line.c_str(), &words);
    const TagItem tags[] = {{kTagInstance, reinterpret_cast<uintptr_t>(&instance_)},
                            {kTagCount, static_cast<uintptr_t>(count)},
                            {kTagObject, reinterpret_cast<uintptr_t>(words)},
                            {TAG_END, 0}};
    const uintptr_t answer = scriptevent(app_, tags);
    TV_DestroyArg(app_, count, words);
    return answer;
  }
  uint32_t error() const { return static_cast<uint32_t>(TV_GetAppAttr(app_, APPATTR_ErrorNumber)); }
  // Answers -1 when the command left no integer. The ids start at 1 and the counts at 0, so -1
  // cannot be mistaken for either.
  int32_t resultInt() const {
    return app_->resultkind == CMDRESULT_INT ? static_cast<int32_t>(static_cast<intptr_t>(app_->cmdresult)) : -1;
  }
  // The pointer belongs to the application's variable list and dangles after the next run. The
  // name is compared with its case.
  const MacroVar *variable(const std::string &name) const {
    for (void *node = TV_FirstNode(app_->resultvariables); node; node = TV_NextNode(node))
      if (name == static_cast<MacroVar *>(node)->name) return static_cast<MacroVar *>(node);
    return nullptr;
  }

  BorderDesign *design(const char *name) { return findDesign(&instance_, name); }

  // A library of two designs with a part each, "Alpha" first by name.
  void twoDesigns() {
    // zulu is added first on purpose: a test that expects Alpha as the first design then shows
    // that the order is by name and not by time of adding.
    ASSERT_EQ(run("AddBorder zulu"), 1u);
    ASSERT_EQ(run("AddBorder Alpha"), 1u);
    Bytes part;
    memBoxPart(part, 1, 1000, 500);
    for (const char *name : {"zulu", "Alpha"}) {
      BorderDesign *d = design(name);
      ASSERT_NE(d, nullptr);
      // The new design already owns a path, so that one is freed before the pointer is replaced.
      // Each design gets a handle of its own, since each is freed separately.
      TV_MHFree(d->path);
      d->path = pathHandle(part);
      d->defaultsize = 300000;
      d->parts[0] = 1;
    }
    // This marks zulu: slot 1 holds part 1 with the DONTFLIP bit, while Alpha's slot 1 keeps
    // kUnused from AddBorder. Tests read that slot in an object to learn which design it received.
    design("zulu")->parts[1] = 0x21;
  }

  HostObject *drawn() { return host_.objects.empty() ? nullptr : host_.objects.back().get(); }

  Host host_;
  BorderInstance instance_{};
  fs::path root_;
  apphandle app_ = nullptr;
  std::string oldConfig_;
  bool hadConfig_ = false;
};

// A path handle starts with a four-byte length, followed by that many bytes of elements. Returning
// a copy lets tests compare contents where the handles must differ. A null handle counts as empty.
Bytes pathBytes(MHandle path) {
  if (!path) return {};
  uint32_t length = 0;
  std::memcpy(&length, path->data, 4);
  const auto *bytes = static_cast<const uint8_t *>(path->data) + 4;
  return Bytes(bytes, bytes + length);
}

// ------------------------------------------------------------ dispatch

TEST_F(Commands, TheTableHoldsTheThirteenNamesAndScriptsReachThemWithoutCase) {
  std::vector<std::string> names;
  // The entry with a null name ends the table. The comparison covers order and spelling, so
  // DuplicteBorder is the name scripts have to use.
  for (const ScriptEntry *entry = scripttable; entry->name; ++entry) names.push_back(entry->name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"DrawBorder", "EditBorder", "GetBorder", "GetBordersList", "SetBorderColor",
                                      "SaveBorders", "AddBorder", "DuplicteBorder", "AddBorderPath", "SetBorder",
                                      "SetBorderPath", "DeleteBorder", "DeleteBorderPath"}));
  twoDesigns();
  EXPECT_EQ(run("drawborder 0 0 100 100"), 1u);
  ASSERT_NE(drawn(), nullptr);
  EXPECT_EQ(run("NoSuchBorderCommand"), 0u);
  // Neither the instance nor the words are in this list, and the event must answer 0 without using
  // them.
  const TagItem missing[] = {{kTagCount, 1}, {TAG_END, 0}};
  EXPECT_EQ(scriptevent(app_, missing), 0u);
}

// ------------------------------------------------------------ objects

TEST_F(Commands, DrawBorderMakesABorderOfTheNamedOrFirstDesign) {
  twoDesigns();
  ASSERT_EQ(run("DrawBorder 1 2 3 4 BORDERSTYLE zulu THICKNESS 0.5 ROTATE 10"), 1u);
  HostObject *zulu = drawn();
  ASSERT_NE(zulu, nullptr);
  EXPECT_EQ(resultInt(), static_cast<int32_t>(zulu->id));
  EXPECT_TRUE(zulu->placed && zulu->selected && zulu->damaged);
  // Half an inch: 0.5 times 1828800.
  EXPECT_EQ(zulu->data.width, 914400);
  EXPECT_EQ(zulu->data.design.parts[1], 0x21);
  EXPECT_EQ(pathBytes(zulu->data.design.path), pathBytes(design("zulu")->path));
  EXPECT_NE(zulu->data.design.path, design("zulu")->path) << "the object owns a copy";
  EXPECT_EQ(zulu->box[0], 1828800) << "in the user's units, here inches";
  EXPECT_EQ(zulu->box[3], 4 * 1828800);
  EXPECT_EQ(zulu->angles[0], 10000);
  EXPECT_EQ(zulu->angles[1], 10000);
  ASSERT_NE(zulu->data.primary, nullptr);
  ASSERT_NE(zulu->data.secondary, nullptr);
  EXPECT_NE(Bytes(zulu->data.primary, zulu->data.primary + zulu->data.primarylength),
            Bytes(zulu->data.secondary, zulu->data.secondary + zulu->data.secondarylength));

  // Neither the name nor a thickness can be honoured here, so Alpha supplies both the parts and
  // the width. The 300000 comes from twoDesigns.
  ASSERT_EQ(run("DrawBorder 0 0 10 10 BORDERSTYLE nosuch"), 1u);
  EXPECT_EQ(drawn()->data.design.parts[1], kUnused) << "a name not in the library takes the first by name";
  EXPECT_EQ(drawn()->data.width, 300000) << "the design's default size";
}

struct Refusal {
  const char *line;
  bool page;
};

TEST_F(Commands, CommandsShortOfTheirWordsAnswerZeroAndChangeNothing) {
  twoDesigns();
  const Bytes before(design("Alpha")->parts, design("Alpha")->parts + kPartSlots);
  // The lines lack a fourth coordinate, a page, or any words at all, or they give a slot outside 0
  // to 3 or a size that is not positive. The last case has a page, which leaves the host usable
  // for the loop after this one.
  const std::vector<Refusal> cases = {
      {"DrawBorder 0 0 100", true},
      {"DrawBorder 0 0 100 100", false},
      {"SetBorder", true},
      {"DeleteBorder", true},
      {"SetBorder Alpha CORNER 4 2", true},
      {"SetBorder Alpha CORNER -1 2", true},
      {"SetBorder Alpha DESIGNSIZE 0", true},
  };
  for (const Refusal &c : cases) {
    SCOPED_TRACE(c.line);
    host_.page = c.page;
    EXPECT_EQ(run(c.line), 0u);
    EXPECT_EQ(error(), 2u);
  }
  // The other commands short of words answer 0 without an error of their own.
  for (const char *line : {"AddBorder", "DuplicteBorder Alpha", "AddBorderPath Alpha 1 100", "SetBorderPath Alpha",
                           "DeleteBorderPath Alpha", "GetBordersList"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(run(line), 0u);
    EXPECT_EQ(error(), 0u);
  }
  EXPECT_TRUE(host_.objects.empty());
  EXPECT_EQ(Bytes(design("Alpha")->parts, design("Alpha")->parts + kPartSlots), before);
  EXPECT_EQ(design("Alpha")->designsize, kDefaultDesignSize);
  EXPECT_EQ(OS_CountNodes(instance_.library), 2);
}

TEST_F(Commands, EditBorderAnglesFollowTheirKeywords) {
  twoDesigns();
  ASSERT_EQ(run("DrawBorder 0 0 1 1 ROTATE 5"), 1u);
  host_.target = drawn();
  struct Case {
    const char *line;
    int32_t first, second;
  };
  // The cases run on one object, each starting from the angles the one before left, so their order
  // matters. The first shows the 5000 from DrawBorder surviving ROTATE 0. In the last, 370 degrees
  // less a full turn is 10, stored as 10000 in both angles.
  const std::vector<Case> cases = {
      {"EditBorder ROTATE 0", 5000, 5000},               // 0 does not reset
      {"EditBorder SLANT 10", 10000, 0},                 // the other angle 0
      {"EditBorder TWIST -20", 0, -20000},               // alone as well
      {"EditBorder SKEW 1 2", 1000, 2000},               // a pair
      {"EditBorder ROTATE 370 SKEW 1 2", 10000, 10000},  // ROTATE wins, reduced within a turn
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(run(c.line), 1u);
    EXPECT_EQ(host_.target->angles[0], c.first);
    EXPECT_EQ(host_.target->angles[1], c.second);
  }
}

TEST_F(Commands, PositionWithAdjustKeepsARotatedBordersCornerInPlace) {
  twoDesigns();
  ASSERT_EQ(run("DrawBorder 0 0 2 1 ROTATE 30"), 1u);
  HostObject *border = drawn();
  host_.target = border;
  // Gives the place where the box's top-left corner lands once turned. It reads the object's box,
  // angles and centre at each call, so the same lambda serves before and after an edit.
  auto corner = [&](COORD &x, COORD &y) {
    TM2D *matrix = objectMatrix(reinterpret_cast<Object *>(border));
    TV_ApplyTM2D(matrix, &x, &y, border->box[0], border->box[1]);
    TV_FreeTM2D(matrix);
  };
  COORD x0 = 0, y0 = 0;
  corner(x0, y0);
  // The box grows from 2 by 1 inches to 4 by 3, which moves its centre, and a turned corner would
  // move with it unless the box is shifted to make up for it. The tolerance of 2 below allows for
  // rounding the matrix results to whole units.
  ASSERT_EQ(run("EditBorder POSITION 0 0 4 3 ADJUST"), 1u);
  COORD x1 = 0, y1 = 0;
  corner(x1, y1);
  EXPECT_NEAR(x1, x0, 2);
  EXPECT_NEAR(y1, y0, 2);
  EXPECT_EQ(int64_t(border->box[2]) - border->box[0], 4 * 1828800);
  // The display box: the turned box grown by a quarter inch.
  EXPECT_LE(int64_t(border->display[0]), int64_t(std::min(border->box[0], x1)) - 457200);
  // Without ADJUST the box is taken as given and the corner moves.
  ASSERT_EQ(run("EditBorder POSITION 0 0 8 3"), 1u);
  EXPECT_EQ(border->box[0], 0);
  corner(x1, y1);
  EXPECT_GT(std::abs(int64_t(x1) - x0) + std::abs(int64_t(y1) - y0), 100);
}

TEST_F(Commands, EditBorderAppliesADesignAndTakesItBackWhenTheHostRefuses) {
  twoDesigns();
  ASSERT_EQ(run("DrawBorder 0 0 1 1 BORDERSTYLE Alpha THICKNESS 0.1"), 1u);
  HostObject *border = drawn();
  host_.target = border;
  ASSERT_EQ(run("EditBorder BORDERSTYLE zulu THICKNESS 0.25"), 1u);
  EXPECT_EQ(border->data.design.parts[1], 0x21);
  EXPECT_EQ(border->data.width, 457200);
  EXPECT_GT(host_.palette, 0);
  host_.refuse = true;
  const int damaged = border->damaged;
  // The border is unlocked and changed before the host says no to the angles, so the command must
  // restore the design, its path and the width, and damage the object again so that the old look
  // is redrawn.
  EXPECT_EQ(run("EditBorder BORDERSTYLE Alpha THICKNESS 5 ROTATE 45"), 0u);
  EXPECT_EQ(border->data.design.parts[1], 0x21) << "the design is taken back";
  EXPECT_EQ(border->data.width, 457200) << "the thickness is taken back";
  EXPECT_GT(border->damaged, damaged);
  EXPECT_EQ(pathBytes(border->data.design.path), pathBytes(design("zulu")->path));
  // Another kind of object, or none, is refused.
  host_.refuse = false;
  border->kind = 3;
  EXPECT_EQ(run("EditBorder THICKNESS 5"), 0u);
  host_.target = nullptr;
  EXPECT_EQ(run("EditBorder THICKNESS 5"), 0u);
}

TEST_F(Commands, GetBorderGivesThePositionAndTheId) {
  twoDesigns();
  ASSERT_EQ(run("DrawBorder 1 2 3 4"), 1u);
  host_.target = drawn();
  ASSERT_EQ(run("GetBorder POSITION where"), 1u);
  EXPECT_EQ(resultInt(), static_cast<int32_t>(drawn()->id));
  const MacroVar *where = variable("where");
  ASSERT_NE(where, nullptr);
  ASSERT_EQ(where->kind, MACROVAR_ARRAY);
  std::vector<std::string> names;
  for (void *node = TV_FirstNode(where->entries); node; node = TV_NextNode(node))
    names.push_back(static_cast<MacroVar *>(node)->name);
  EXPECT_EQ(names, (std::vector<std::string>{"LEFT", "TOP", "RIGHT", "BOTTOM"}));
  drawn()->kind = 2;
  EXPECT_EQ(run("GetBorder"), 0u);
}

TEST_F(Commands, SetBorderColorTakesTheColourWords) {
  twoDesigns();
  ASSERT_EQ(run("DrawBorder 0 0 1 1"), 1u);
  HostObject *border = drawn();
  host_.target = border;
  // Decodes the object's stored colour string over a default colour, so the assertions see what
  // was saved in the object and not the command's own working values.
  auto secondary = [&] {
    BorderColor colour;
    DefaultColorEdit(app_, &colour);
    ParseColorEdit(app_, nullptr, &colour, border->data.secondary, border->data.secondarylength);
    return colour;
  };
  // Percentages are kept in hundredths: 50 becomes 5000, both as the gray value and as the black
  // in process[3]. The tint was not named and stays at its full 10000.
  ASSERT_EQ(run("SetBorderColor SECONDARY CUSTOM GRAY 50"), 1u);
  BorderColor gray = secondary();
  EXPECT_EQ(gray.flags, kColorCustom);
  EXPECT_EQ(gray.model, kModelGray);
  EXPECT_EQ(gray.values[0], 5000);
  EXPECT_EQ(gray.tint, 10000);
  EXPECT_EQ(gray.process[3], 5000);
  // A model short of a value leaves the definition, but takes the tint.
  ASSERT_EQ(run("SetBorderColor SECONDARY CUSTOM CMYK 10 20 30"), 1u);
  EXPECT_EQ(secondary().model, kModelGray);
  EXPECT_EQ(secondary().values[0], 5000);
  const Bytes primary(border->data.primary, border->data.primary + border->data.primarylength);
  ASSERT_EQ(run("SetBorderColor CUSTOM RGB 100 0 0"), 1u) << "neither PRIMARY nor SECONDARY changes nothing";
  EXPECT_EQ(Bytes(border->data.primary, border->data.primary + border->data.primarylength), primary);
  ASSERT_EQ(run("SetBorderColor PRIMARY CUSTOM RGB 100 0 0"), 1u);
  EXPECT_NE(Bytes(border->data.primary, border->data.primary + border->data.primarylength), primary);
  border->kind = 1;
  EXPECT_EQ(run("SetBorderColor PRIMARY CUSTOM GRAY 10"), 0u);
}

// ------------------------------------------------------------ the library

TEST_F(Commands, GetBordersListNamesTheDesignsInOrder) {
  // No design has been added yet, and the command still succeeds and makes an array with no
  // entries.
  ASSERT_EQ(run("GetBordersList names"), 1u);
  EXPECT_EQ(resultInt(), 0);
  const MacroVar *empty = variable("names");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->kind, MACROVAR_ARRAY);
  EXPECT_EQ(TV_CountNodes(empty->entries), 0);
  twoDesigns();
  ASSERT_EQ(run("AddBorder beta"), 1u);
  ASSERT_EQ(run("GetBordersList names"), 1u);
  EXPECT_EQ(resultInt(), 3);
  std::vector<std::string> texts;
  for (void *node = TV_FirstNode(variable("names")->entries); node; node = TV_NextNode(node))
    texts.push_back(static_cast<MacroVar *>(node)->text);
  EXPECT_EQ(texts, (std::vector<std::string>{"Alpha", "beta", "zulu"}));
  EXPECT_EQ(run("GetBordersList"), 0u);
}

struct EntryCase {
  const char *words;
  // Index into the part table where the group starts. Second-layer groups add kLayer2 to the
  // first-layer index.
  int slot;
  std::vector<uint8_t> expected;  // the four entries of the group from `slot`
};

TEST_F(Commands, SetBorderEditsOneGroupOfThePartTable) {
  // An entry is a part number with flag bits added: JUSTONE 0x10, DONTFLIP 0x20, DONTSCALE 0x40.
  // So part 3 with DONTFLIP is 0x23, and part 4 with JUSTONE and DONTSCALE is 0x54. A word the
  // group does not know ends its list, and the entry is left as it was by then.
  const std::vector<EntryCase> cases = {
      {"CORNER 0 3 DONTFLIP", kCorners, {0x23, 1, 1, 1}},
      {"CORNER 1 DONTFLIP 3", kCorners, {1, 0x21, 1, 1}},  // a flag first keeps the number
      {"CORNER ALL UNUSED", kCorners, {kUnused, kUnused, kUnused, kUnused}},
      {"CORNER2 2 5 DONTSCALE DONTFLIP", kLayer2 + kCorners, {1, 1, 5, 1}},  // DONTSCALE ends CORNER2's words
      {"CORNER2 3 DONTFLIP", kLayer2 + kCorners, {1, 1, 1, 0x21}},
      {"MIDDLE 0 2 DONTSCALE CORNER 1 9", kCorners, {1, 9, 1, 1}},  // CORNER comes first: only it applies
      {"DASH ALL 4 JUSTONE DONTSCALE", kDashes, {0x54, 0x54, 0x54, 0x54}},
      {"DASH 1 JUSTONE", kDashes, {1, 0x11, 1, 1}},
      {"DASH 1 MANY", kDashes, {1, 1, 1, 1}},
      {"DASH2 0 7 JUSTONE", kLayer2 + kDashes, {7, 1, 1, 1}},
      {"MIDDLE2 3 8", kLayer2 + kMiddles, {1, 1, 1, 8}},
  };
  ASSERT_EQ(run("AddBorder Rope"), 1u);
  for (const EntryCase &c : cases) {
    SCOPED_TRACE(c.words);
    BorderDesign *rope = design("Rope");
    // Filling the table with 1 shows up any slot written by mistake, and gives the flag-first
    // cases a number to keep. The change mark is cleared as well, so that each line has to set it
    // by itself.
    std::memset(rope->parts, 1, kPartSlots);
    instance_.librarychanged = 0;
    ASSERT_EQ(run(std::string("SetBorder Rope ") + c.words), 1u);
    EXPECT_EQ(Bytes(rope->parts + c.slot, rope->parts + c.slot + 4), c.expected);
    EXPECT_EQ(instance_.librarychanged, 1);
  }
  // With "MIDDLE 0 2" and "CORNER 1 9" the corner group alone changes.
  BorderDesign *rope = design("Rope");
  std::memset(rope->parts, 1, kPartSlots);
  ASSERT_EQ(run("SetBorder Rope MIDDLE 0 2 CORNER 1 9"), 1u);
  EXPECT_EQ(rope->parts[kCorners + 1], 9);
  EXPECT_EQ(rope->parts[kMiddles], 1);
  EXPECT_EQ(run("SetBorder Rope"), 0u) << "no group";
  EXPECT_EQ(run("SetBorder Nobody CORNER 0 1"), 0u);
  ASSERT_EQ(run("SetBorder Rope DESIGNSIZE 1in"), 1u);
  EXPECT_EQ(rope->designsize, 1828800);
  ASSERT_EQ(run("SetBorder Rope DEFAULTSIZE 0.5in"), 1u);
  EXPECT_EQ(rope->defaultsize, 914400);
  // Renaming must also move the design in the list. By byte value Anchor would stand before aaa,
  // so finding aaa first shows that the order ignores case.
  ASSERT_EQ(run("AddBorder Anchor"), 1u);
  ASSERT_EQ(run("SetBorder Rope NAME aaa"), 1u);
  EXPECT_EQ(std::string(designName(static_cast<BorderDesign *>(OS_FirstNode(instance_.library)))), "aaa");
}

TEST_F(Commands, SetBorderPathChangesAPartHeader) {
  ASSERT_EQ(run("AddBorder Rope"), 1u);
  Bytes part;
  // The part is 10 by 20 with a box from (0, 100) to (50, 200). PATHWIDTH and PATHHEIGHT keep the
  // left and top and move the right and bottom, which is why the bottom becomes 100 plus an inch.
  // WIDTH and HEIGHT set the part's own size.
  memPart(part, 3, 10, 20, 0, 100, 50, 200);
  TV_MHFree(design("Rope")->path);
  design("Rope")->path = pathHandle(part);
  ASSERT_EQ(run("SetBorderPath Rope 3 PATHWIDTH 1in PATHHEIGHT 1in WIDTH 2in HEIGHT 3in"), 1u);
  PartHeader header;
  std::memcpy(&header, static_cast<uint8_t *>(design("Rope")->path->data) + 4, sizeof header);
  EXPECT_EQ(header.right, 1828800);
  EXPECT_EQ(header.bottom, 100 + 1828800);
  EXPECT_EQ(header.width, 2 * 1828800);
  EXPECT_EQ(header.height, 3 * 1828800);
  EXPECT_EQ(run("SetBorderPath Rope 3"), 1u) << "no keyword still succeeds";
  EXPECT_EQ(run("SetBorderPath Rope 4 WIDTH 1"), 0u) << "no such part";
  EXPECT_EQ(run("SetBorderPath Nobody 3 WIDTH 1"), 0u);
}

TEST_F(Commands, DesignsAreAddedCopiedGivenPartsAndDeleted) {
  const std::string longName(70, 'x');
  ASSERT_EQ(run("AddBorder " + longName), 1u);
  EXPECT_NE(design(std::string(63, 'x').c_str()), nullptr) << "names are cut to 63 bytes";
  ASSERT_EQ(run("AddBorder Rope"), 1u);
  BorderDesign *rope = design("Rope");
  EXPECT_EQ(rope->designsize, kDefaultDesignSize);
  EXPECT_EQ(rope->defaultsize, kDefaultDesignSize);
  EXPECT_EQ(Bytes(rope->parts, rope->parts + kPartSlots), Bytes(kPartSlots, kUnused));
  EXPECT_TRUE(pathBytes(rope->path).empty());

  memPoint(host_.outline, kMoveTo, {0, 0});
  memPoint(host_.outline, kLineTo, {400, 300});
  memPoint(host_.outline, kClosePath, {});
  // A local object outside the host's list, so TearDown does not see it. It needs no data because
  // its shape comes from host_.outline.
  HostObject shape;
  host_.target = &shape;
  ASSERT_EQ(run("AddBorderPath Rope 2 1in 2in"), 1u);
  // Offsets count from after the length in front of the path, so the first part is at 0, while
  // reading its header from the handle needs the extra 4.
  const int64_t at = findPartOffset(rope->path, 2);
  ASSERT_EQ(at, 0);
  PartHeader header;
  std::memcpy(&header, static_cast<uint8_t *>(rope->path->data) + 4, sizeof header);
  EXPECT_EQ(header.width, 1828800);
  EXPECT_EQ(header.height, 2 * 1828800);
  EXPECT_EQ(header.right, 400);
  EXPECT_EQ(header.bottom, 300);
  EXPECT_EQ(run("AddBorderPath Nobody 2 1 1"), 1u) << "a missing design does nothing";
  host_.target = nullptr;
  EXPECT_EQ(run("AddBorderPath Rope 2 1 1"), 0u) << "no object";

  ASSERT_EQ(run("DuplicteBorder Rope Cord"), 1u);
  BorderDesign *cord = design("Cord");
  ASSERT_NE(cord, nullptr);
  EXPECT_EQ(pathBytes(cord->path), pathBytes(rope->path));
  EXPECT_NE(cord->path, rope->path);
  // Duplicating a missing design answers 1 like a success, so the lookup that follows is what
  // shows that nothing was made.
  EXPECT_EQ(run("DuplicteBorder Nobody Other"), 1u);
  EXPECT_EQ(design("Other"), nullptr);

  ASSERT_EQ(run("DeleteBorderPath Cord 2"), 1u);
  EXPECT_TRUE(pathBytes(cord->path).empty());
  EXPECT_EQ(run("DeleteBorderPath Cord 2"), 0u);
  // The name is matched without case, so this removes Cord and leaves the cord pointer dangling;
  // from here on the test looks the design up by name.
  ASSERT_EQ(run("DeleteBorder cord"), 1u);
  EXPECT_EQ(design("Cord"), nullptr);
  EXPECT_EQ(run("DeleteBorder Cord"), 0u);
}

TEST_F(Commands, SaveBordersWritesTheLibraryOrAnswersInvalidFile) {
  ASSERT_EQ(run("AddBorder Rope"), 1u);
  ASSERT_EQ(run("SaveBorders"), 1u);
  char *path = libraryFilePath(&instance_);
  ASSERT_NE(path, nullptr);
  const fs::path file = path;
  TV_FreePath(path);
  EXPECT_TRUE(fs::exists(file));
  const auto saved = fs::file_size(file);
  // A folder in the file's place: the save fails and says so.
  fs::remove(file);
  // A folder with something in it cannot be replaced by a file or removed by a plain delete, so
  // the save has to fail whichever way it writes.
  fs::create_directories(file / "x");
  EXPECT_EQ(run("SaveBorders"), 0u);
  EXPECT_EQ(error(), 3u);
  EXPECT_GT(saved, 12u);
}

}  // namespace
}  // namespace talvenor::borders::test
