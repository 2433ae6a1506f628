// The plug-in's script commands: four that draw, change and query border
// objects and nine that edit the border library.
#include <algorithm>
#include <cstring>
#include <vector>

#include "borders.h"
#include "library.h"

namespace talvenor::borders {

namespace {

// The sum is made in unsigned arithmetic, where overflow wraps, because overflowing a signed
// int32_t is undefined in C++. INT32_MAX plus 1 gives INT32_MIN here.
int32_t wrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t wrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

constexpr uint32_t kErrInvalidParameter = 2;
constexpr uint32_t kErrInvalidFile = 3;
constexpr uint32_t kAttrKind = 0x80000047u;
constexpr uint32_t kAttrConstrain = 0x8000004Cu;
constexpr uint32_t kAttrNoPrint = 0x8000004Du;
constexpr uint32_t kAttrId = 0x800000BDu;
// An entry index standing for all four entries of a group.
constexpr int32_t kAllEntries = -1;

// Stores the error number and text on the application and returns 0, the failure answer of a
// handler, so that callers can write `return scriptError(...)`. The text goes over as a bare
// pointer; both callers pass string literals, which live as long as the program.
int32_t scriptError(apphandle app, uint32_t code, const char *text) {
  TV_SetAppAttr(app, APPATTR_ErrorNumber, code, APPATTR_ErrorDetail, 0, APPATTR_ErrorText,
                reinterpret_cast<uintptr_t>(text), TAG_END);
  return 0;
}
int32_t invalidParameter(apphandle app) { return scriptError(app, kErrInvalidParameter, "Invalid Parameter"); }

using Words = char **;

// The index of a keyword among the words from `first` on when `values`
// words follow it; 0 when absent or short of values.
int32_t keyword(int32_t argc, Words argv, const char *word, int32_t values = 0, int32_t first = 1) {
  if (first >= argc) return 0;
  // The search window starts one word before `first`, so that word takes the place of the command
  // word and a result of 0 can mean "not found". With argc 6 and first 2 the window is the five
  // words from argv[1], and a hit at 2 in it is argv[3].
  const int32_t found = TV_FindArg(argc - first + 1, argv + first - 1, word);
  if (!found) return 0;
  const int32_t at = found + first - 1;
  // The last value word must still lie inside argv. With argc 5, a keyword at 3 that takes one
  // value is accepted, while the same keyword at 4 counts as absent.
  return at + values < argc ? at : 0;
}

// An angle word in thousandths of a degree, reduced within a turn.
int32_t angleOf(const char *word) { return static_cast<int32_t>(TV_AtoD(word, 1000, nullptr, nullptr) % kFullTurn); }

// The object attribute keywords as a tag list; the values live as long as
// the list.
struct Attributes {
  // The tags hold the addresses of these arrays and not their contents, so the structure must
  // neither move nor go out of scope before the host has read the list.
  COORD box[4] = {};
  int32_t angles[2] = {};
  COORD centre[2] = {};
  // Has no terminator until list() is called, which lets edit_border test it for empty to learn
  // whether any attribute was given.
  std::vector<TagItem> tags;
  bool angle = false;     // a nonzero angle pair was given
  bool rotation = false;  // ABOUT or ABOUTCENTER

  void add(uint32_t tag, uintptr_t value) { tags.push_back({tag, value}); }
  // Each call appends another terminator, so call it once, after the last add(). The pointer it
  // returns is good until `tags` grows again.
  const TagItem *list() {
    tags.push_back({TAG_END, 0});
    return tags.data();
  }
};

// Shared by DrawBorder and EditBorder. It adds tags only for the keywords present, so an attribute
// that is not mentioned is not sent. Where two opposite words are both given, the one tested first
// wins: CONSTRAIN over FREE, NOPRINT over PRINT, ABOUT over ABOUTCENTER.
void attributeKeywords(BorderInstance *instance, int32_t argc, Words argv, Attributes &attributes) {
  if (keyword(argc, argv, "CONSTRAIN"))
    attributes.add(kAttrConstrain, 1);
  else if (keyword(argc, argv, "FREE"))
    attributes.add(kAttrConstrain, 0);
  if (keyword(argc, argv, "NOPRINT"))
    attributes.add(kAttrNoPrint, 1);
  else if (keyword(argc, argv, "PRINT"))
    attributes.add(kAttrNoPrint, 0);
  if (const int32_t at = keyword(argc, argv, "ABOUT", 2)) {
    attributes.centre[0] = VLM_AtoHC(instance, argv[at + 1], nullptr, nullptr);
    attributes.centre[1] = VLM_AtoVC(instance, argv[at + 2], nullptr, nullptr);
    // A given centre is sent together with the flag that fixes it. ABOUTCENTER below clears the
    // flag and sends no centre.
    attributes.add(kAttrFixedCentre, 1);
    attributes.add(kAttrCentre, reinterpret_cast<uintptr_t>(attributes.centre));
    attributes.rotation = true;
  } else if (keyword(argc, argv, "ABOUTCENTER")) {
    attributes.add(kAttrFixedCentre, 0);
    attributes.rotation = true;
  }
  int32_t *angles = attributes.angles;
  // ROTATE hides SKEW, and either of them hides SLANT and TWIST. ROTATE 30 fills both angles with
  // 30000; SLANT 10 alone gives 10000 and 0, and since the pair is sent whole, the second angle is
  // then set to 0.
  if (const int32_t at = keyword(argc, argv, "ROTATE", 1)) {
    // The remainder in angleOf keeps the sign of its word, so a negative angle stays negative. An
    // exact full turn comes out as 0 and is then treated like no angle at all.
    angles[0] = angles[1] = angleOf(argv[at + 1]);
  } else if (const int32_t skew = keyword(argc, argv, "SKEW", 2)) {
    angles[0] = angleOf(argv[skew + 1]);
    angles[1] = angleOf(argv[skew + 2]);
  } else {
    if (const int32_t slant = keyword(argc, argv, "SLANT", 1)) angles[0] = angleOf(argv[slant + 1]);
    if (const int32_t twist = keyword(argc, argv, "TWIST", 1)) angles[1] = angleOf(argv[twist + 1]);
  }
  // ROTATE 0 does not reset a rotation.
  if (angles[0] || angles[1]) {
    attributes.add(kAttrAngles, reinterpret_cast<uintptr_t>(angles));
    attributes.angle = true;
  }
}

int16_t objectKind(apphandle app, Object *object) {
  // Stays -1 when the host fills in nothing, so that the result is never read uninitialised.
  int16_t kind = -1;
  TVO_GetObjectAttr(app, object, kAttrKind, reinterpret_cast<uintptr_t>(&kind), TAG_END);
  return kind;
}

// Finds the object the command words refer to and accepts it only when it is a border, because the
// callers go on to treat its locked data as BorderData.
Object *borderObject(apphandle app, int32_t argc, Words argv) {
  Object *object = TVO_GetObjectCV(app, static_cast<int16_t>(argc), argv);
  return object && objectKind(app, object) == kBorderKind ? object : nullptr;
}

// Makes the object's id the result of the command and returns 1, so a handler can end with it as
// its success answer.
int32_t answerId(apphandle app, Object *object) {
  uint32_t id = 0;
  TVO_GetObjectAttr(app, object, kAttrId, reinterpret_cast<uintptr_t>(&id), TAG_END);
  TV_SetCmdResultInt(app, static_cast<int32_t>(id));
  return 1;
}

// A colour string of the style "Black" at a style tint, in its complete
// form: fill style and pattern, then the colour as the tint before the
// style reference.
uint8_t *blackColour(apphandle app, uint16_t tint, uint32_t *length) {
  const std::vector<uint8_t> name = unicodeName(app, "Black");
  CommandStringBuilder *builder = TV_BeginCommandString();
  if (!builder) return nullptr;
  // The chain stops at the first call that fails, and the half-made string is then aborted as a
  // whole. The nesting matters: commands 112 and 4 lie inside the length-counted block of command
  // 102, where parse() in color.cpp finds them by opening that block.
  const bool ok = TV_StartCommand(builder, 103, 0) && TV_AddCommandVNUM(builder, 1) && TV_EndCommand(builder) &&
                  TV_StartCommand(builder, 104, 0) && TV_AddCommandVNUM(builder, 1) && TV_EndCommand(builder) &&
                  TV_StartCommand(builder, 102, 0) && TV_AddCommandVNUM(builder, 1) && TV_StartCommandLen(builder) &&
                  TV_StartCommand(builder, 112, 0) && TV_AddCommandVNUM(builder, tint) && TV_EndCommand(builder) &&
                  TV_StartCommand(builder, 4, 0) && TV_StartCommandLen(builder) &&
                  TV_AddCommandDATA(builder, name.data(), static_cast<uint32_t>(name.size())) &&
                  TV_EndCommandLen(builder) && TV_EndCommand(builder) && TV_EndCommandLen(builder) &&
                  TV_EndCommand(builder);
  if (!ok) {
    TV_AbortCommandString(builder);
    return nullptr;
  }
  return TV_EndCommandString(builder, length);
}

// A design's sizes, part table and path given to a border's kind data;
// the old path goes back in `previous` for the caller to free or restore.
bool applyDesign(BorderData &data, const BorderDesign &design, MHandle &previous) {
  // A design without a path still gets a handle of its own, with just the four bytes that come
  // before the first part (set_borderpath skips the same four).
  MHandle path = design.path ? copyDesignPath(design.path) : TV_MHAlloc(nullptr, 4, 0);
  // Nothing in `data` has been touched yet, so a failed copy leaves the border as it was.
  if (!path) return false;
  // Must be saved before the record is assigned, since that assignment overwrites the only other
  // reference to the old path.
  previous = data.design.path;
  data.width = design.defaultsize;
  data.design = design;
  // The assignment above also copied the library's own path handle. Putting the copy in its place
  // gives the object a path it can free without taking the library's away.
  data.design.path = path;
  return true;
}

// --------------------------------------------------------------- handlers

int32_t draw_border(apphandle app, BorderInstance *instance, int32_t argc, Words argv) {
  // The command word and the four edges of the box: left, top, right and bottom, in that order.
  if (argc < 5) return invalidParameter(app);
  void *page = TVO_GetPageCV(app, static_cast<int16_t>(argc), argv);
  if (!page) return invalidParameter(app);
  Attributes attributes;
  attributes.box[0] = VLM_AtoPageHC(instance, page, argv[1], nullptr, nullptr);
  attributes.box[1] = VLM_AtoPageVC(instance, page, argv[2], nullptr, nullptr);
  attributes.box[2] = VLM_AtoPageHC(instance, page, argv[3], nullptr, nullptr);
  attributes.box[3] = VLM_AtoPageVC(instance, page, argv[4], nullptr, nullptr);
  attributes.add(kAttrCoordBox, reinterpret_cast<uintptr_t>(attributes.box));
  attributeKeywords(instance, argc, argv, attributes);
  Object *object = TVO_CreateObjectA(app, kBorderKind, kBorderDataSize, attributes.list());
  if (!object) return 0;
  // The library has to be loaded before findDesign or the first-entry fallback below can find
  // anything.
  loadborderpaths(instance);
  BorderDesign *design = nullptr;
  if (const int32_t at = keyword(argc, argv, "BORDERSTYLE", 1)) design = findDesign(instance, argv[at + 1]);
  // A missing or unknown style falls back to the first design of the library. With an empty
  // library `design` stays null and the values from defaultBorderData remain.
  if (!design && instance->library) design = static_cast<BorderDesign *>(OS_FirstNode(instance->library));
  auto *data = static_cast<BorderData *>(TVO_LockObject(app, object));
  if (data) {
    // Clears the block first, so that the path and colour pointers start out null before defaults
    // are filled in.
    std::memset(data, 0, sizeof *data);
    defaultBorderData(app, *data);
    MHandle previous = nullptr;
    // The path that the defaults may have set is no longer referenced once the design has been
    // applied, so it is freed here.
    if (design && applyDesign(*data, *design, previous) && previous) TV_MHFree(previous);
    // The primary colour gets the full tint, 10000 or 100%, and the secondary half of it, 5000 or
    // 50%.
    data->primary = blackColour(app, 10000, &data->primarylength);
    data->secondary = blackColour(app, 5000, &data->secondarylength);
    // A null string must go with a length of 0, because the two fields are later passed on as a
    // pair.
    if (!data->primary) data->primarylength = 0;
    if (!data->secondary) data->secondarylength = 0;
    // Comes after applyDesign, which sets the width to the design's default size and would
    // otherwise overwrite the thickness asked for.
    if (const int32_t at = keyword(argc, argv, "THICKNESS", 1))
      data->width = VLM_AtoRC(instance, argv[at + 1], nullptr, nullptr);
    TVO_UnlockObject(app, object);
  }
  TVO_AddObjectInFront(app, page, object);
  TVO_SelectObject(app, object);
  TVO_DamageObject(app, object);
  return answerId(app, object);
}

// The transform of an object's parent turned by its angles about a centre.
TM2D *turnedParent(apphandle app, Object *object, const int32_t angles[2], COORD cx, COORD cy) {
  // When the host returns no parent matrix a new one is made to take the turn. The result can
  // still be null, and a matrix that is returned belongs to the caller, who must free it.
  TM2D *matrix = TVO_CreateParentObjectTM2D(app, object);
  if (!matrix) matrix = TV_CreateTM2D(app);
  if (matrix) TV_RotateTM2D(matrix, angles[0], 1000, angles[1], 1000, cx, cy);
  return matrix;
}

// Works in stages: design and thickness are written straight into the locked data, the object
// attributes are then sent in one list, and a refusal of that list rolls the first stage back.
// Only after the host has accepted is the old path freed and the display box computed again.
int32_t edit_border(apphandle app, BorderInstance *instance, int32_t argc, Words argv) {
  Object *object = borderObject(app, argc, argv);
  if (!object) return 0;
  auto *data = static_cast<BorderData *>(TVO_LockObject(app, object));
  if (!data) return 0;
  bool changed = false;
  // Damages the object before the first change only, while it still has its old look, so that the
  // old area is repainted. The damage call near the end covers the new look.
  auto damage = [&] {
    if (!changed) TVO_DamageObject(app, object);
    changed = true;
  };
  // What steps 2 and 3 change, kept to be put back when the host refuses
  // the attributes.
  const COORD oldWidth = data->width;
  // A shallow copy: its path is the very handle the object owns now. That handle must stay
  // allocated until the attributes are accepted, since a rollback puts it back.
  const BorderDesign oldDesign = data->design;
  bool newDesign = false;
  if (const int32_t at = keyword(argc, argv, "BORDERSTYLE", 1)) {
    loadborderpaths(instance);
    if (const BorderDesign *design = findDesign(instance, argv[at + 1])) {
      damage();
      MHandle previous = nullptr;
      // `previous` is not used further, because oldDesign.path already names the same handle.
      newDesign = applyDesign(*data, *design, previous);
    }
  }
  if (const int32_t at = keyword(argc, argv, "THICKNESS", 1)) {
    damage();
    data->width = VLM_AtoRC(instance, argv[at + 1], nullptr, nullptr);
  }
  // The data is released before the attribute calls below and locked again only if the change has
  // to be undone.
  TVO_UnlockObject(app, object);

  Attributes attributes;
  int32_t angles[2] = {};
  COORD centre[2] = {};
  int16_t fixed = 0;
  // Reads the angles, centre and fixed flag as they are before this command changes them; POSITION
  // with ADJUST needs the old values.
  TVO_GetObjectAttr(app, object, kAttrAngles, reinterpret_cast<uintptr_t>(angles), kAttrCentre,
                    reinterpret_cast<uintptr_t>(centre), kAttrFixedCentre, reinterpret_cast<uintptr_t>(&fixed),
                    TAG_END);
  const int32_t position = keyword(argc, argv, "POSITION", 4);
  if (position) {
    COORD *box = attributes.box;
    box[0] = VLM_AtoObjectHC(instance, object, argv[position + 1], nullptr, nullptr);
    box[1] = VLM_AtoObjectVC(instance, object, argv[position + 2], nullptr, nullptr);
    box[2] = VLM_AtoObjectHC(instance, object, argv[position + 3], nullptr, nullptr);
    box[3] = VLM_AtoObjectVC(instance, object, argv[position + 4], nullptr, nullptr);
    // Becomes the new box's first corner as it lands when turned about the old centre. Without a
    // matrix it stays the unturned corner.
    COORD p1x = box[0], p1y = box[1];
    if (TM2D *matrix = turnedParent(app, object, angles, centre[0], centre[1])) {
      TV_ApplyTM2D(matrix, &p1x, &p1y, box[0], box[1]);
      TV_FreeTM2D(matrix);
    }
    COORD cx = centre[0], cy = centre[1];
    // A centre that is not fixed follows the box, so it moves to the middle of the new one.
    if (!fixed) {
      // The sum is made in 64 bits because two large coordinates can exceed 32. The shift rounds
      // down, so edges 1 and 4 give 2.
      cx = static_cast<COORD>((int64_t(box[0]) + box[2]) >> 1);
      cy = static_cast<COORD>((int64_t(box[1]) + box[3]) >> 1);
    }
    // Shifts the box so that its turned corner keeps the place it had about the old centre. If
    // that corner was at (100, 40) and lands at (90, 50) about the new centre, dx is 10 and dy is
    // -10; both edges of each direction move alike, so the size is kept. With a fixed centre both
    // points agree and the shift is 0.
    if (keyword(argc, argv, "ADJUST")) {
      COORD p2x = box[0], p2y = box[1];
      if (TM2D *matrix = turnedParent(app, object, angles, cx, cy)) {
        TV_ApplyTM2D(matrix, &p2x, &p2y, box[0], box[1]);
        TV_FreeTM2D(matrix);
      }
      const COORD dx = wrapSub(p1x, p2x), dy = wrapSub(p1y, p2y);
      box[0] = wrapAdd(box[0], dx), box[2] = wrapAdd(box[2], dx);
      box[1] = wrapAdd(box[1], dy), box[3] = wrapAdd(box[3], dy);
    }
    attributes.add(kAttrCoordBox, reinterpret_cast<uintptr_t>(box));
  }
  attributeKeywords(instance, argc, argv, attributes);
  // Must come before the attributes are set, while the object still covers its old area.
  if (!attributes.tags.empty()) damage();
  if (!TVO_SetObjectAttrA(app, object, attributes.list())) {
    // Refused: the design and thickness go back as they were, so that a
    // failed command leaves the border unchanged.
    if (auto *again = static_cast<BorderData *>(TVO_LockObject(app, object))) {
      // Frees the copy made by applyDesign and gives the object its former path back. The width is
      // restored separately, because THICKNESS can change it without a new design.
      if (newDesign) {
        TV_MHFree(again->design.path);
        again->design = oldDesign;
      }
      again->width = oldWidth;
      TVO_UnlockObject(app, object);
    }
    if (changed) TVO_DamageObject(app, object);
    return 0;
  }
  // From here on nothing can be rolled back, so the old path, which the object no longer refers
  // to, can go.
  if (newDesign && oldDesign.path) TV_MHFree(oldDesign.path);
  // The display box depends on the box, the centre and the angles, so it is left alone when only
  // design, thickness or flags changed.
  if (position || attributes.rotation || attributes.angle) {
    COORD box[4] = {};
    TVO_GetObjectAttr(app, object, kAttrCoordBox, reinterpret_cast<uintptr_t>(box), TAG_END);
    if (TM2D *matrix = TVO_CreateObjectTM2D(app, object)) {
      // Starts inside out, so that the first corner replaces all four limits.
      COORD bounds[4] = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
      // All four corners are transformed because after a turn any of them can be the outermost.
      // Corners with x at 10, 50, 30 and -10 give limits of -10 and 50.
      for (const auto &[x0, y0] : {std::pair{box[0], box[1]}, std::pair{box[2], box[1]}, std::pair{box[2], box[3]},
                                   std::pair{box[0], box[3]}}) {
        COORD x = x0, y = y0;
        TV_ApplyTM2D(matrix, &x, &y, x0, y0);
        bounds[0] = std::min(bounds[0], x), bounds[1] = std::min(bounds[1], y);
        bounds[2] = std::max(bounds[2], x), bounds[3] = std::max(bounds[3], y);
      }
      TV_FreeTM2D(matrix);
      // Widens the limits by a quarter inch on each side, with wrapping arithmetic because the
      // coordinates may already lie at the end of their range.
      bounds[0] = wrapSub(bounds[0], kQuarterInch), bounds[1] = wrapSub(bounds[1], kQuarterInch);
      bounds[2] = wrapAdd(bounds[2], kQuarterInch), bounds[3] = wrapAdd(bounds[3], kQuarterInch);
      TVO_SetObjectAttr(app, object, kAttrDisplayBox, reinterpret_cast<uintptr_t>(bounds), TAG_END);
    }
  }
  if (changed) {
    // The second damage, now for the area the border covers after the change.
    TVO_DamageObject(app, object);
    TVO_UpdateEditPalette(app, instance->editpalette, instance->icon);
  }
  return 1;
}

int32_t get_border(apphandle app, BorderInstance *instance, int32_t argc, Words argv) {
  Object *object = TVO_GetObjectCV(app, static_cast<int16_t>(argc), argv);
  if (!object) return 0;
  // Runs for an object of any kind, before the test that limits the rest of the command to
  // borders.
  update_msys(app, object, instance);
  if (objectKind(app, object) != kBorderKind) return 0;
  if (const int32_t at = keyword(argc, argv, "POSITION", 1)) {
    COORD box[4] = {};
    TVO_GetObjectAttr(app, object, kAttrCoordBox, reinterpret_cast<uintptr_t>(box), TAG_END);
    MacroArray *array = TV_BeginMacroArray(app);
    if (!array) return 0;
    // Adds the edges in order and stops at the first failure, in which case the macro variable is
    // not set.
    const bool filled = VLM_AddMacroArrayObjectHCOORD(instance, array, "LEFT", object, box[0]) &&
                        VLM_AddMacroArrayObjectVCOORD(instance, array, "TOP", object, box[1]) &&
                        VLM_AddMacroArrayObjectHCOORD(instance, array, "RIGHT", object, box[2]) &&
                        VLM_AddMacroArrayObjectVCOORD(instance, array, "BOTTOM", object, box[3]);
    // The array must be ended before it is handed to the variable. It is freed below whether or
    // not that succeeded.
    const bool set = filled && TV_EndMacroArray(array) && TV_SetMacroVarArray(app, argv[at + 1], array);
    TV_FreeMacroArray(array);
    if (!set) return 0;
  }
  return answerId(app, object);
}

int32_t get_borderslist(apphandle app, BorderInstance *instance, int32_t argc, Words argv) {
  if (argc < 2) return 0;
  loadborderpaths(instance);
  MacroArray *array = TV_BeginMacroArray(app);
  if (!array) return 0;
  int32_t count = 0;
  bool filled = true;
  for (void *node = instance->library ? OS_FirstNode(instance->library) : nullptr; filled && node;
       node = OS_NextNode(node), ++count) {
    const char *name = designName(static_cast<BorderDesign *>(node));
    // A design without a name is added as an empty string, so that the number of array entries and
    // the count stay equal.
    filled = TV_AddMacroArrayStr(array, nullptr, name ? name : "") != 0;
  }
  const bool set = filled && TV_EndMacroArray(array) && TV_SetMacroVarArray(app, argv[1], array);
  TV_FreeMacroArray(array);
  if (!set) return 0;
  TV_SetCmdResultInt(app, count);
  return 1;
}

int32_t set_bordercolor(apphandle app, BorderInstance *instance, int32_t argc, Words argv) {
  Object *object = borderObject(app, argc, argv);
  if (!object) return 0;
  const bool primary = keyword(argc, argv, "PRIMARY") != 0;
  // With neither word there is nothing to change, which counts as success. When both are given
  // PRIMARY wins.
  if (!primary && !keyword(argc, argv, "SECONDARY")) return 1;
  auto *data = static_cast<BorderData *>(TVO_LockObject(app, object));
  if (!data) return 0;
  // The string and length are replaced in place through pointers into the object's data, so the
  // object has to stay locked during the call.
  const int32_t applied =
      primary ? parsebordercolor(app, instance, argc, argv, object, &data->primary, &data->primarylength)
              : parsebordercolor(app, instance, argc, argv, object, &data->secondary, &data->secondarylength);
  TVO_UnlockObject(app, object);
  TVO_DamageObject(app, object);
  TVO_UpdateEditPalette(app, instance->editpalette, instance->icon);
  return applied;
}

int32_t save_borders(apphandle app, BorderInstance *instance, int32_t, Words) {
  // Loads before saving, so that what is written comes from a library that has been read in.
  loadborderpaths(instance);
  if (saveborderpaths(instance)) return 1;
  return scriptError(app, kErrInvalidFile, "Invalid File");
}

// Called by each handler that edits the library, after its change has been made; a new editing
// command has to do the same.
void changedLibrary(BorderInstance *instance) { instance->librarychanged = 1; }

int32_t add_border(apphandle app, BorderInstance *instance, int32_t argc, Words argv) {
  if (argc < 2) return 0;
  loadborderpaths(instance);
  BorderDesign *design = newDesign(instance, argv[1]);
  if (!design) return 0;
  design->designsize = design->defaultsize = kDefaultDesignSize;
  // The entries are single bytes, so this marks every part of the new design as unused.
  std::memset(design->parts, kUnused, sizeof design->parts);
  design->path = TV_MHAlloc(app, 4, 0);
  // A new design has to be put in its place in the order of the library, as after a rename.
  sortLibrary(instance);
  changedLibrary(instance);
  return 1;
}

int32_t duplicate_border(apphandle, BorderInstance *instance, int32_t argc, Words argv) {
  if (argc < 3) return 0;
  loadborderpaths(instance);
  const BorderDesign *design = findDesign(instance, argv[1]);
  if (!design) return 1;
  // Copied by value before newDesign adds to the library, so the record no longer depends on the
  // pointer that findDesign returned.
  const BorderDesign record = *design;
  BorderDesign *copy = newDesign(instance, argv[2]);
  if (!copy) return 0;
  *copy = record;
  // The copied record still names the source's path. The duplicate needs its own, or freeing one
  // design would leave the other with a dead handle.
  copy->path = copyDesignPath(record.path);
  sortLibrary(instance);
  changedLibrary(instance);
  return 1;
}

int32_t add_borderpath(apphandle app, BorderInstance *instance, int32_t argc, Words argv) {
  if (argc < 5) return 0;
  Object *object = TVO_GetObjectCV(app, static_cast<int16_t>(argc), argv);
  if (!object) return 0;
  uint32_t length = 0;
  if (!instance->scratch) return 0;
  // A path that cannot be read counts as an empty one of length 0, and the decision is left to
  // addPartFromOutline.
  if (!TVO_ReadObjectFillPath(app, object, instance->scratch, &length)) length = 0;
  // Never lets the length exceed the scratch handle's size, so the outline is not read past its
  // end.
  length = static_cast<uint32_t>(std::min<size_t>(length, instance->scratch->size));
  loadborderpaths(instance);
  BorderDesign *design = findDesign(instance, argv[1]);
  if (!design) return 1;
  // Part numbers have 16 bits, so larger ones wrap: 65537 becomes 1.
  const auto number = static_cast<uint16_t>(TV_AtoI(argv[2]));
  const COORD width = VLM_AtoHC(instance, argv[3], nullptr, nullptr);
  const COORD height = VLM_AtoVC(instance, argv[4], nullptr, nullptr);
  if (!addPartFromOutline(app, design, number, width, height, static_cast<const uint8_t *>(instance->scratch->data),
                          length))
    return 0;
  changedLibrary(instance);
  return 1;
}

// The part-table groups SetBorder edits, in the order it looks for them,
// and the flag words each accepts.
struct Group {
  const char *keyword;
  // Index in the design's part table of the first of the group's four entries.
  int first;
  // The bits whose words may follow this group's keyword; flagWord does not recognise the others
  // here.
  uint8_t flags;
};
constexpr Group kGroups[] = {
    {"CORNER", kCorners, kDontFlip | kDontScale},         {"CORNER2", kLayer2 + kCorners, kDontFlip},
    {"MIDDLE", kMiddles, kDontFlip | kDontScale},         {"MIDDLE2", kLayer2 + kMiddles, kDontFlip},
    {"DASH", kDashes, kJustOne | kDontScale | kDontFlip}, {"DASH2", kLayer2 + kDashes, kDontFlip},
};
struct FlagWord {
  const char *word;
  uint8_t bit;
  // True when the word sets its bit, false when it clears it; each bit has one word of either
  // kind.
  bool set;
};
constexpr FlagWord kFlagWords[] = {
    {"DONTFLIP", kDontFlip, true}, {"FLIP", kDontFlip, false},  {"DONTSCALE", kDontScale, true},
    {"SCALE", kDontScale, false},  {"JUSTONE", kJustOne, true}, {"MANY", kJustOne, false},
};

// A flag word that the group does not accept gives null, just like an unknown word. JUSTONE after
// CORNER is therefore no flag and ends the list of flags there.
const FlagWord *flagWord(const char *word, uint8_t accepted) {
  for (const FlagWord &flag : kFlagWords)
    if ((flag.bit & accepted) && TV_stricmp(word, flag.word) == 0) return &flag;
  return nullptr;
}

// One part-table entry after the words of a group from `at` on.
uint8_t entryAfter(uint8_t entry, int32_t argc, Words argv, int32_t at, uint8_t accepted) {
  // The first word may be a number or a flag, later ones only flags, and anything else ends the
  // entry. "5 DONTFLIP" replaces the entry by 5 with that bit set, while "FLIP" alone clears the
  // bit and keeps the part number already there.
  for (int32_t i = at; i < argc; ++i) {
    if (const FlagWord *flag = flagWord(argv[i], accepted))
      entry = flag->set ? uint8_t(entry | flag->bit) : uint8_t(entry & ~flag->bit);
    else if (i == at)
      entry = static_cast<uint8_t>(TV_AtoI(argv[i]));
    else
      break;
  }
  return entry;
}

int32_t set_border(apphandle app, BorderInstance *instance, int32_t argc, Words argv) {
  if (argc < 2) return invalidParameter(app);
  loadborderpaths(instance);
  BorderDesign *design = findDesign(instance, argv[1]);
  if (!design) return 0;
  // Keywords are looked for after the name, which may itself be one.
  for (const Group &group : kGroups) {
    // The search starts at word 2 and requires two words after the keyword: the entry index and
    // the value.
    const int32_t at = keyword(argc, argv, group.keyword, 2, 2);
    if (!at) continue;
    int32_t index = kAllEntries;
    if (TV_stricmp(argv[at + 1], "ALL") != 0) {
      index = TV_AtoI(argv[at + 1]);
      if (index < 0 || index > 3) return invalidParameter(app);
    }
    const bool unused = TV_stricmp(argv[at + 2], "UNUSED") == 0;
    for (int entry = 0; entry < 4; ++entry) {
      if (index != kAllEntries && entry != index) continue;
      // The index counts within the group, so index 2 after MIDDLE edits parts[kMiddles + 2]. ALL
      // goes through the four entries and applies the same words to each.
      uint8_t &slot = design->parts[group.first + entry];
      slot = unused ? kUnused : entryAfter(slot, argc, argv, at + 2, group.flags);
    }
    changedLibrary(instance);
    // One group is edited per command. The first match in table order ends it, and the size and
    // name keywords below are then not looked at.
    return 1;
  }
  if (const int32_t at = keyword(argc, argv, "DESIGNSIZE", 1, 2)) {
    const COORD size = VLM_AtoRC(instance, argv[at + 1], nullptr, nullptr);
    // A design size of 0 is refused with an error before anything is stored.
    if (size == 0) return invalidParameter(app);
    design->designsize = size;
  } else if (const int32_t size = keyword(argc, argv, "DEFAULTSIZE", 1, 2)) {
    design->defaultsize = VLM_AtoRC(instance, argv[size + 1], nullptr, nullptr);
  } else if (const int32_t name = keyword(argc, argv, "NAME", 1, 2)) {
    char kept[kNameBytes + 1];
    cutName(app, argv[name + 1], kept, sizeof kept);
    // A failed rename leaves before the library is sorted or marked as changed.
    if (!renameDesign(design, kept)) return 0;
    sortLibrary(instance);
  } else {
    return 0;
  }
  changedLibrary(instance);
  return 1;
}

int32_t set_borderpath(apphandle, BorderInstance *instance, int32_t argc, Words argv) {
  if (argc < 3) return 0;
  loadborderpaths(instance);
  BorderDesign *design = findDesign(instance, argv[1]);
  if (!design) return 0;
  // A negative offset means the design has no part with this number.
  const int64_t offset = findPartOffset(design->path, static_cast<uint16_t>(TV_AtoI(argv[2])));
  if (offset < 0) return 0;
  // Offsets count from behind the path's first four bytes, hence the 4 added here.
  uint8_t *at = static_cast<uint8_t *>(design->path->data) + 4 + offset;
  PartHeader header;
  // The header is copied out, edited and copied back because its place among the packed parts need
  // not be aligned for a PartHeader.
  std::memcpy(&header, at, sizeof header);
  if (const int32_t w = keyword(argc, argv, "WIDTH", 1, 3))
    header.width = VLM_AtoHC(instance, argv[w + 1], nullptr, nullptr);
  if (const int32_t h = keyword(argc, argv, "HEIGHT", 1, 3))
    header.height = VLM_AtoVC(instance, argv[h + 1], nullptr, nullptr);
  // PATHWIDTH keeps the left edge and moves the right one: left 100 with a width of 50 gives right
  // 150. WIDTH sets a separate field and leaves the path's bounds alone.
  if (const int32_t w = keyword(argc, argv, "PATHWIDTH", 1, 3))
    header.right = wrapAdd(header.left, VLM_AtoHC(instance, argv[w + 1], nullptr, nullptr));
  if (const int32_t h = keyword(argc, argv, "PATHHEIGHT", 1, 3))
    header.bottom = wrapAdd(header.top, VLM_AtoVC(instance, argv[h + 1], nullptr, nullptr));
  std::memcpy(at, &header, sizeof header);
  changedLibrary(instance);
  return 1;
}

int32_t delete_border(apphandle app, BorderInstance *instance, int32_t argc, Words argv) {
  if (argc < 2) return invalidParameter(app);
  loadborderpaths(instance);
  BorderDesign *design = findDesign(instance, argv[1]);
  if (!design) return 0;
  // `design` must not be used after this call.
  freeDesign(design);
  changedLibrary(instance);
  return 1;
}

int32_t delete_borderpath(apphandle app, BorderInstance *instance, int32_t argc, Words argv) {
  if (argc < 3) return 0;
  loadborderpaths(instance);
  BorderDesign *design = findDesign(instance, argv[1]);
  if (!design || !delborderpath(app, instance, design, static_cast<uint16_t>(TV_AtoI(argv[2])))) return 0;
  changedLibrary(instance);
  return 1;
}

}  // namespace

// "DuplicteBorder" is spelled as recorded scripts spell it.
const ScriptEntry scripttable[] = {
    {"DrawBorder", draw_border},
    {"EditBorder", edit_border},
    {"GetBorder", get_border},
    {"GetBordersList", get_borderslist},
    {"SetBorderColor", set_bordercolor},
    {"SaveBorders", save_borders},
    {"AddBorder", add_border},
    {"DuplicteBorder", duplicate_border},
    {"AddBorderPath", add_borderpath},
    {"SetBorder", set_border},
    {"SetBorderPath", set_borderpath},
    {"DeleteBorder", delete_border},
    {"DeleteBorderPath", delete_borderpath},
    {nullptr, nullptr},
};

// Entry point for script commands. It takes the instance, word count and words from the tags,
// finds the handler by the first word and passes its answer on; 0 stands for failure or a command
// not in the table.
uintptr_t scriptevent(apphandle app, const TagItem *tags) {
  const TagItem *instanceTag = TV_FindTagItem(kTagInstance, tags);
  auto *instance = instanceTag ? reinterpret_cast<BorderInstance *>(instanceTag->ti_Data) : nullptr;
  const TagItem *count = TV_FindTagItem(kTagCount, tags);
  const TagItem *wordsTag = TV_FindTagItem(kTagObject, tags);
  auto **words = wordsTag ? reinterpret_cast<char **>(wordsTag->ti_Data) : nullptr;
  // Nothing can be dispatched without all three tags and a command word.
  if (!instance || !count || !words || !words[0]) return 0;
  const auto argc = static_cast<int32_t>(count->ti_Data);
  if (argc < 1) return 0;
  // The table ends at the entry with a null name, and names match in either case. The handler
  // receives the command word too, so its first argument is argv[1].
  for (const ScriptEntry *entry = scripttable; entry->name; ++entry)
    if (TV_stricmp(entry->name, words[0]) == 0)
      return static_cast<uintptr_t>(entry->handler(app, instance, argc, words));
  return 0;
}

}  // namespace talvenor::borders
