// The extension's interface to the program: each TVO_ function calls one
// host function by its id and answers a fixed fall-back when the host has
// none, so that the plug-in runs (doing less) in a host that offers less.
// The VLM_ routines are the plug-in's own versions of the program's.
#include <cstdarg>

#include "TalvenorModule.h"
#include "borders.h"

namespace talvenor::borders {

namespace {

// The table is whatever the application record holds under APPATTR_UserData. A null app gives a
// null table, which hostFunction turns into a null function and callHost into its fall-back, so
// the wrappers that go through these helpers need no test of their own.
const ModuleFunction *hostTable(apphandle app) {
  return app ? reinterpret_cast<const ModuleFunction *>(TV_GetAppAttr(app, APPATTR_UserData)) : nullptr;
}

// F is taken on trust: the table holds untyped pointers, and nothing compares the cast with the
// real signature of the entry. An id must therefore be used with exactly the type the host's
// function has, or the call is undefined.
template <typename F>
F hostFunction(apphandle app, uint32_t id) {
  const ModuleFunction *table = hostTable(app);
  return table ? reinterpret_cast<F>(TV_FindModuleFunc(table, id)) : nullptr;
}

// Calls host function `id` of type R(Args...) when it exists.
template <typename R, typename... Args>
R callHost(apphandle app, uint32_t id, R fallback, Args... args) {
  // The function type is built from the types of the arguments as they are passed, not from a
  // declaration. Changing an argument from int32_t to int16_t at a call site changes the signature
  // used to call the host, which is why some wrappers cast their arguments first.
  auto function = hostFunction<R (*)(Args...)>(app, id);
  return function ? function(args...) : fallback;
}

// A result the host gives as a full word, taken as the 16-bit value the
// caller knows.
template <typename R, typename... Args>
int16_t callHost16(apphandle app, uint32_t id, Args... args) {
  // R is the type the host really returns and must be named in full; the narrowing comes after the
  // call. Only the low 16 bits survive, so 0x00010001 is answered as 1. A missing function gives
  // 0, which the caller cannot tell from a host that answered 0.
  auto function = hostFunction<R (*)(Args...)>(app, id);
  return function ? static_cast<int16_t>(function(args...)) : 0;
}

// Lets the functions that are given only a window reach the host table. A null window yields a
// null app, so those calls end in their fall-back.
apphandle windowApp(WindowHandle *window) {
  return window ? reinterpret_cast<apphandle>(TV_GetWindowAttr(window, WINATTR_App)) : nullptr;
}

// Packs tag and value pairs into a list of at most 19 pairs: a TAG_END
// ends it, a TAG_MORE pair is kept and ends it; a 20th pair is reported
// and dropped with everything after it.
constexpr int kMaxPairs = 19;
// Both halves of a pair are read as uintptr_t, so callers must pass tags, data and the closing
// TAG_END at pointer width. The array has one slot more than kMaxPairs, which keeps room for the
// terminator even when the list is full.
void packTags(apphandle app, TagItem (&list)[kMaxPairs + 1], va_list args, const char *overflow) {
  int n = 0;
  for (;; ++n) {
    // The tag is read before the count is tested, so exactly 19 pairs followed by TAG_END pass
    // without a report: at n = 19 the end is seen first. Any other tag there, TAG_MORE included,
    // is dropped.
    const auto tag = static_cast<uint32_t>(va_arg(args, uintptr_t));
    if (tag == TAG_END) break;
    if (n == kMaxPairs) {
      TV_dprintf(app, overflow, kMaxPairs + 1);
      break;
    }
    list[n].ti_Tag = tag;
    list[n].ti_Data = va_arg(args, uintptr_t);
    // The data of a TAG_MORE pair points to a further list, so no arguments after it are read. The
    // count test above means n is at most 18 here, and the terminator lands in slot 19 at the
    // latest.
    if (tag == TAG_MORE) {
      ++n;
      list[n].ti_Tag = TAG_END;
      list[n].ti_Data = 0;
      return;
    }
  }
  // Reached on TAG_END and on overflow alike. n is then the number of pairs stored, so an empty
  // call puts the terminator in slot 0 and an overflowing one in slot 19.
  list[n].ti_Tag = TAG_END;
  list[n].ti_Data = 0;
}

}  // namespace

// Gives null when the tags carry no instance. The coordinate converters and update_msys accept
// that, but the routines that format or parse with a unit read the instance directly and need a
// real one.
BorderInstance *instanceOf(const TagItem *tags) {
  return reinterpret_cast<BorderInstance *>(TVModule_Tag(tags, MODTAG_Instance, 0));
}

// ------------------------------------------------------------ host calls

int32_t TVO_SnapPoint(WindowHandle *window, COORD point[2]) {
  // Without a host function the point keeps the coordinates it came with and the answer is 0.
  return callHost<int32_t>(windowApp(window), kHostSnapPoint, 0, window, point);
}

int32_t TVO_OnScreen(WindowHandle *window, COORD x, COORD y) {
  return callHost<int32_t>(windowApp(window), kHostOnScreen, 0, window, x, y);
}

int32_t TVO_SetPageClip(WindowHandle *window) {
  return callHost<int32_t>(windowApp(window), kHostSetPageClip, 0, window);
}

uintptr_t TVO_SetEditPalette(apphandle app, WindowHandle *page, RsrcIcon *icon, int32_t (*callback)(WinMsg *, void *),
                             void *data) {
  // The host answers a window handle, passed on as an integer; 0 stands for a null handle or a
  // host without the entry.
  return reinterpret_cast<uintptr_t>(
      callHost<WindowHandle *>(app, kHostSetEditPalette, nullptr, page, icon, callback, data));
}

void *TVO_GetPageCV(apphandle app, int16_t count, char **words) {
  // The count is widened because callHost takes the parameter type from the argument; left as
  // int16_t, the host would be called through a different signature. TVO_GetObjectCV does the
  // same.
  return callHost<void *>(app, kHostGetPageCV, nullptr, static_cast<int32_t>(count), words);
}

Object *TVO_CreateObjectA(apphandle app, int16_t kind, uint32_t size, const TagItem *tags) {
  return callHost<Object *>(app, kHostCreateObject, nullptr, kind, size, tags);
}

int16_t TVO_AddObjectInFront(apphandle app, void *parent, Object *object) {
  return callHost16<int32_t>(app, kHostAddInFront, parent, object);
}

int16_t TVO_AddObjectInBack(apphandle app, void *parent, Object *object) {
  return callHost16<int32_t>(app, kHostAddInBack, parent, object);
}

void *TVO_LockObject(apphandle app, Object *object) { return callHost<void *>(app, kHostLockObject, nullptr, object); }

// The host's unlock takes nothing: its lock only counts.
int32_t TVO_UnlockObject(apphandle app, Object *) { return callHost<int32_t>(app, kHostUnlockObject, 0); }

Object *TVO_DuplicateObject(apphandle app, void *parent, Object *object, uint32_t size) {
  return callHost<Object *>(app, kHostDuplicateObject, nullptr, parent, object, size);
}

int32_t TVO_DeleteObject(apphandle app, Object *object) { return callHost<int32_t>(app, kHostDeleteObject, 0, object); }

int16_t TVO_ReadObjectFillCmd(apphandle app, Object *object, MHandle handle, uint32_t *length) {
  // The cast to void * changes no value, only the function type that callHost16 deduces: the
  // host's entry takes a void * here. On a 0 answer from a missing entry, handle and length are
  // left untouched.
  return callHost16<int32_t>(app, kHostReadFillCmd, static_cast<void *>(object), handle, length);
}

int16_t TVO_ReadObjectStrokeCmd(apphandle app, Object *object, MHandle handle, uint32_t *length) {
  return callHost16<int32_t>(app, kHostReadStrokeCmd, static_cast<void *>(object), handle, length);
}

// The host answers a pointer, which callHost16 cannot narrow to a number, so only its being null
// or not is kept: 1 for an object added, 0 for a null answer or no entry.
int16_t TVO_AddObjectToList(apphandle app, List *list, Object *object) {
  auto function = hostFunction<void *(*)(List *, Object *)>(app, kHostAddObjectToList);
  return function && function(list, object) ? 1 : 0;
}

int16_t TVO_SetObjectAttrA(apphandle app, Object *object, const TagItem *tags) {
  return callHost16<int32_t>(app, kHostSetObjectAttr, object, tags);
}

int16_t TVO_GetObjectAttrA(apphandle app, Object *object, const TagItem *tags) {
  // The get entry takes its object as void * while the set entry above takes an Object *, hence a
  // cast in this one alone.
  return callHost16<int32_t>(app, kHostGetObjectAttr, static_cast<void *>(object), tags);
}

int16_t TVO_SelectObject(apphandle app, Object *object) { return callHost16<int32_t>(app, kHostSelectObject, object); }

int16_t TVO_DamageObject(apphandle app, Object *object) { return callHost16<int32_t>(app, kHostDamageObject, object); }

Object *TVO_GetObjectCV(apphandle app, int16_t count, char **words) {
  return callHost<Object *>(app, kHostGetObjectCV, nullptr, static_cast<int32_t>(count), words);
}

TM2D *TVO_CreateObjectTM2D(apphandle app, Object *object) {
  return callHost<TM2D *>(app, kHostCreateObjectTM2D, nullptr, object);
}

// A host without the entry cannot say: the object is taken as gone, so
// that a drag ends rather than use what may have been freed.
Object *TVO_LiveObject(apphandle app, uint32_t id) { return callHost<Object *>(app, kHostLiveObject, nullptr, id); }

int16_t TVO_InstallWindowCallback(apphandle app, int32_t (*callback)(void *, WinMsg *, void *), void *data) {
  return callHost16<int32_t>(app, kHostInstallWindowCallback, callback, data);
}

int16_t TVO_RemoveWindowCallback(apphandle app) { return callHost16<int32_t>(app, kHostRemoveWindowCallback); }

uintptr_t TVO_UpdateEditPalette(apphandle app, WindowHandle *page, RsrcIcon *icon) {
  // The host's signed word is widened with its sign, so an answer of -1 arrives as a value with
  // all bits set, not as 0xFFFFFFFF, where pointers are 64 bits wide.
  return static_cast<uintptr_t>(callHost<int32_t>(app, kHostUpdateEditPalette, 0, page, icon));
}

TM2D *TVO_CreateParentObjectTM2D(apphandle app, Object *object) {
  return callHost<TM2D *>(app, kHostCreateParentObjectTM2D, nullptr, object);
}

List *TVO_CreateStyleList(apphandle app, void *node, uint16_t kind, uint16_t flags) {
  return callHost<List *>(app, kHostCreateStyleList, nullptr, node, kind, flags);
}

int32_t TVO_SetStyleList(apphandle app, List *list, void *node, uint16_t kind, uint16_t flags) {
  return callHost<int32_t>(app, kHostSetStyleList, 0, list, node, kind, flags);
}

int16_t TVO_HasStyleListChanged(apphandle app, List *list, uint16_t mask) {
  // The host's answer is an unsigned 16-bit word handed back as a signed one, so a result with the
  // top bit set comes out negative. Test it against zero, not for being positive.
  return callHost16<uint16_t>(app, kHostHasStyleListChanged, list, mask);
}

int16_t TVO_SetStyleListChanged(apphandle app, List *list, uint16_t bits) {
  return callHost16<int32_t>(app, kHostSetStyleListChanged, list, bits);
}

int32_t TVO_UpdateStyleList(apphandle app, List *list) { return callHost<int32_t>(app, kHostUpdateStyleList, 0, list); }

int32_t TVO_FreeStyleList(apphandle app, List *list) { return callHost<int32_t>(app, kHostFreeStyleList, 0, list); }

// A host without the entry is answered with -1, here and in TVO_NoCurrentStyle, where most
// wrappers answer 0. A caller that tests only for nonzero would take the missing function for a
// result.
int16_t TVO_SetCurrentStyle(apphandle app, List *list, const VStr *name, int16_t changed) {
  auto function = hostFunction<int16_t (*)(List *, const VStr *, int16_t)>(app, kHostSetCurrentStyle);
  return function ? function(list, name, changed) : -1;
}

int16_t TVO_NoCurrentStyle(apphandle app, List *list) {
  auto function = hostFunction<int32_t (*)(List *)>(app, kHostNoCurrentStyle);
  return function ? static_cast<int16_t>(function(list)) : -1;
}

void *TVO_SearchTag(apphandle app, void *node, const VStr *name) {
  return callHost<void *>(app, kHostSearchTag, nullptr, node, name);
}

int16_t TVO_EditColor(apphandle app, void *object, MHandle colour, uint32_t *length) {
  return callHost16<int32_t>(app, kHostEditColor, object, colour, length);
}

// The results come back through the pointers. Without the host's entry none of them is written, so
// a caller must check the answer, or set its variables beforehand, before using them.
int16_t TVO_GetTagData(apphandle app, void *tag, uint16_t *kind, uint16_t *flags, VStr **name, VStr **next,
                       MHandle data, uint32_t *length) {
  return callHost16<int32_t>(app, kHostGetTag, tag, kind, flags, name, next, data, length);
}

int16_t TVO_ReadObjectFillPath(apphandle app, void *object, MHandle path, uint32_t *length) {
  return callHost16<int32_t>(app, kHostBuildFillPath, object, path, length);
}

WindowHandle *TVO_GetParentWH(apphandle app, Object *object) {
  return callHost<WindowHandle *>(app, kHostGetParentWH, nullptr, object);
}

// Takes the pairs as arguments and hands them on as a list. For a read, each data word is the
// address the host writes the value to, so it must point to storage large enough for that
// attribute. The list itself is local and lasts only for the call.
int16_t TVO_GetObjectAttr(apphandle app, Object *object, ...) {
  TagItem list[kMaxPairs + 1];
  va_list args;
  va_start(args, object);
  packTags(app, list, args, "TVO_GetObjectAttr buffer overflow %d\n");
  va_end(args);
  return TVO_GetObjectAttrA(app, object, list);
}

// When there are too many pairs the call still goes ahead with the first 19, and the answer is the
// host's for those; the dropped attributes show only in the debug message.
int16_t TVO_SetObjectAttr(apphandle app, Object *object, ...) {
  TagItem list[kMaxPairs + 1];
  va_list args;
  va_start(args, object);
  packTags(app, list, args, "Borders TVO_SetObjectAttr buffer overflow %d\n");
  va_end(args);
  return TVO_SetObjectAttrA(app, object, list);
}

// A path handle starts with a 32-bit count of the element bytes that follow, so four bytes holding
// 0 are an empty path. Null is answered when the allocation fails, and the caller must test for
// it.
MHandle TVO_CreatePath(apphandle app) {
  MHandle path = TV_MHAlloc(app, 4, 0);
  if (path) *static_cast<uint32_t *>(path->data) = 0;
  return path;
}

// ------------------------------------------------------- local routines

int32_t VLM_AllocPensFS(...) { return 1; }
int32_t VLM_BuildColorListFS(...) { return 1; }
int32_t VLM_AddToUndoCapture(...) { return 1; }
void VLM_AddObjectToOBList(...) {}
void VLM_SetContainerFlags(...) {}
void VLM_DamageContainers(...) {}
void VLM_RefreshContainer(...) {}
void VLM_SetDWindowTM2D(...) {}
void VLM_ScalePoint(apphandle, COORD *x, COORD *y, COORD x0, COORD y0) {
  *x = x0;
  *y = y0;
}
COORD VLM_GetStrokeWeight(...) { return kQuarterInch; }

// --------------------------------------------------------- coordinates

namespace {

// Host ids 336 to 338 convert between window, page and object
// coordinates; a host without them leaves the value as it is.
COORD convert(BorderInstance *instance, uint32_t id, void *node, COORD value, int32_t mode) {
  // The table comes from the instance here, not from the application record, so these conversions
  // need no app. A null instance or a null host also leaves the value unchanged.
  auto function = instance && instance->host
                      ? reinterpret_cast<COORD (*)(void *, COORD, int32_t)>(TV_FindModuleFunc(instance->host, id))
                      : nullptr;
  return function ? function(node, value, mode) : value;
}

// Writes the coordinate as text and adds it as a word of the command. The unit goes with bit
// 0x8000 set, unlike in the VLM_HCtoA family, which passes it bare, so the two should not be
// swapped for one another.
int16_t addCoord(MacroCmd *command, COORD value, uint16_t unit) {
  char text[64];
  TV_CtoA(value, static_cast<uint16_t>(unit | 0x8000), text);
  return static_cast<int16_t>(TV_AddCmdStr(command, text));
}

}  // namespace

// The three formatters differ only in which unit of the instance they use, and those units are
// filled by update_msys, which must have run for them to match the document. No buffer size is
// passed on: the caller's text must have room for the result (addCoord uses 64 bytes).
char *VLM_HCtoA(BorderInstance *instance, COORD value, char *text) { return TV_CtoA(value, instance->hunit, text); }
char *VLM_VCtoA(BorderInstance *instance, COORD value, char *text) { return TV_CtoA(value, instance->vunit, text); }
char *VLM_RCtoA(BorderInstance *instance, COORD value, char *text) { return TV_CtoA(value, instance->runit, text); }

// The counterpart of VLM_HCtoA: the same unit serves for reading and writing. The callback and its
// data go to TV_AtoC as they are.
COORD VLM_AtoHC(BorderInstance *instance, const char *text, OS_ExpressionWordFunc callback, void *data) {
  return TV_AtoC(text, instance->hunit, callback, data);
}
COORD VLM_AtoVC(BorderInstance *instance, const char *text, OS_ExpressionWordFunc callback, void *data) {
  return TV_AtoC(text, instance->vunit, callback, data);
}
COORD VLM_AtoRC(BorderInstance *instance, const char *text, OS_ExpressionWordFunc callback, void *data) {
  return TV_AtoC(text, instance->runit, callback, data);
}

int16_t VLM_AddCmdHCOORD(BorderInstance *instance, MacroCmd *command, COORD value) {
  return addCoord(command, value, instance->hunit);
}
int16_t VLM_AddCmdVCOORD(BorderInstance *instance, MacroCmd *command, COORD value) {
  return addCoord(command, value, instance->vunit);
}
int16_t VLM_AddCmdRCOORD(BorderInstance *instance, MacroCmd *command, COORD value) {
  return addCoord(command, value, instance->runit);
}

// The mode tells the host which conversion is wanted. In the callers below, horizontal values have
// odd modes and vertical ones the even mode after it; 1 to 4 follow the parsing of text, and 5 to
// 8 come before a value is written out.
COORD VLM_GetObjectCOORD(BorderInstance *instance, void *node, COORD value, int32_t mode) {
  return convert(instance, kHostObjectCoord, node, value, mode);
}
COORD VLM_GetPageCOORD(BorderInstance *instance, void *node, COORD value, int32_t mode) {
  return convert(instance, kHostPageCoord, node, value, mode);
}
COORD VLM_GetWindowCOORD(BorderInstance *instance, void *node, COORD value, int32_t mode) {
  return convert(instance, kHostWindowCoord, node, value, mode);
}

// Parsing comes first and conversion second, since the host converts a COORD and not text. The
// instance must not be null: its unit is read before convert makes its own test.
COORD VLM_AtoObjectHC(BorderInstance *instance, Object *object, const char *text, OS_ExpressionWordFunc callback,
                      void *data) {
  return VLM_GetObjectCOORD(instance, object, VLM_AtoHC(instance, text, callback, data), 1);
}
COORD VLM_AtoObjectVC(BorderInstance *instance, Object *object, const char *text, OS_ExpressionWordFunc callback,
                      void *data) {
  return VLM_GetObjectCOORD(instance, object, VLM_AtoVC(instance, text, callback, data), 2);
}
COORD VLM_AtoDWObjectHC(BorderInstance *instance, Object *object, const char *text, OS_ExpressionWordFunc callback,
                        void *data) {
  return VLM_GetObjectCOORD(instance, object, VLM_AtoHC(instance, text, callback, data), 3);
}
COORD VLM_AtoDWObjectVC(BorderInstance *instance, Object *object, const char *text, OS_ExpressionWordFunc callback,
                        void *data) {
  return VLM_GetObjectCOORD(instance, object, VLM_AtoVC(instance, text, callback, data), 4);
}
COORD VLM_AtoPageHC(BorderInstance *instance, void *node, const char *text, OS_ExpressionWordFunc callback,
                    void *data) {
  return VLM_GetPageCOORD(instance, node, VLM_AtoHC(instance, text, callback, data), 1);
}
COORD VLM_AtoPageVC(BorderInstance *instance, void *node, const char *text, OS_ExpressionWordFunc callback,
                    void *data) {
  return VLM_GetPageCOORD(instance, node, VLM_AtoVC(instance, text, callback, data), 2);
}

// The reverse order of the parsing routines: the value is converted first, then formatted in the
// instance's unit. Formatting first would write the unconverted coordinate.
char *VLM_DWObjectHCtoA(BorderInstance *instance, Object *object, COORD value, char *text) {
  return VLM_HCtoA(instance, VLM_GetObjectCOORD(instance, object, value, 7), text);
}
char *VLM_DWObjectVCtoA(BorderInstance *instance, Object *object, COORD value, char *text) {
  return VLM_VCtoA(instance, VLM_GetObjectCOORD(instance, object, value, 8), text);
}
char *VLM_WindowHCtoA(BorderInstance *instance, void *node, COORD value, char *text) {
  return VLM_HCtoA(instance, VLM_GetWindowCOORD(instance, node, value, 5), text);
}
char *VLM_WindowVCtoA(BorderInstance *instance, void *node, COORD value, char *text) {
  return VLM_VCtoA(instance, VLM_GetWindowCOORD(instance, node, value, 6), text);
}

// Uses mode 5, as the macro array version does, so a command and an array record the same
// converted coordinate for one object.
int16_t VLM_AddCmdObjectHCOORD(BorderInstance *instance, MacroCmd *command, Object *object, COORD value) {
  return VLM_AddCmdHCOORD(instance, command, VLM_GetObjectCOORD(instance, object, value, 5));
}
int16_t VLM_AddCmdObjectVCOORD(BorderInstance *instance, MacroCmd *command, Object *object, COORD value) {
  return VLM_AddCmdVCOORD(instance, command, VLM_GetObjectCOORD(instance, object, value, 6));
}
int16_t VLM_AddMacroArrayObjectHCOORD(BorderInstance *instance, MacroArray *array, const char *name, Object *object,
                                      COORD value) {
  // An array takes the COORD with its unit rather than finished text, and the unit is marked with
  // 0x4000 where addCoord uses 0x8000.
  return static_cast<int16_t>(TV_AddMacroArrayCOORD(array, name, VLM_GetObjectCOORD(instance, object, value, 5),
                                                    static_cast<uint16_t>(instance->hunit | 0x4000)));
}
int16_t VLM_AddMacroArrayObjectVCOORD(BorderInstance *instance, MacroArray *array, const char *name, Object *object,
                                      COORD value) {
  return static_cast<int16_t>(TV_AddMacroArrayCOORD(array, name, VLM_GetObjectCOORD(instance, object, value, 6),
                                                    static_cast<uint16_t>(instance->vunit | 0x4000)));
}

// Refreshes the instance's three units from the node, which the formatting, parsing and recording
// routines above then rely on.
void update_msys(apphandle, void *node, BorderInstance *instance) {
  auto getattr =
      instance && instance->host
          ? reinterpret_cast<int32_t (*)(void *, const TagItem *)>(TV_FindModuleFunc(instance->host, kHostGetAttr))
          : nullptr;
  // Without the host's entry the units stay as they were, and the zero replacement below is
  // skipped too.
  if (!getattr) return;
  // The data words are the addresses of the instance's own fields, so the host writes the units
  // straight into it; the fields must keep the width the host writes.
  const TagItem tags[] = {{0x8000012Du, reinterpret_cast<uintptr_t>(&instance->hunit)},
                          {0x8000012Eu, reinterpret_cast<uintptr_t>(&instance->vunit)},
                          {0x8000012Fu, reinterpret_cast<uintptr_t>(&instance->runit)},
                          {TAG_END, 0}};
  getattr(node, tags);
  // A unit of 0 counts as not given and takes the horizontal one: units of 3, 0 and 5 become 3, 3
  // and 5. The horizontal unit has no substitute, so if it is 0 the others can stay 0 as well.
  if (instance->vunit == 0) instance->vunit = instance->hunit;
  if (instance->runit == 0) instance->runit = instance->hunit;
}

}  // namespace talvenor::borders
