// The Borders extension: decorative border objects of their own kind, drawn
// from border designs, with the records its files share. Everything here is
// the plug-in's own (namespace talvenor::borders); only the module entry
// points are exported.
#ifndef TALVENOR_BORDERS_H
#define TALVENOR_BORDERS_H

#include <cstdint>

#include "TalvenorApp.h"
#include "TalvenorDisp.h"

struct Object;
struct VStr;
struct WinMsg;
struct MacroCmd;
struct MacroArray;

namespace talvenor::borders {

// ------------------------------------------------------------------ records

// The plug-in's state for one module list, made by initinstance.
struct BorderInstance {
  apphandle application;
  apphandle moduleapp;                // our own record: string table 101, icons, requesters
  struct TVD_Display *display;        // the host's, never ended here
  struct WindowHandle *editpalette;   // sub-requester 101
  struct RsrcIcon *icon;              // icon 100
  const struct ModuleFunction *host;  // the host function table
  MHandle scratch;                    // fill, stroke and path data read from objects
  struct Object *edited;
  int16_t selectedrow;
  struct List *library;  // the border designs, NULL until first used
  uint16_t librarychanged;
  uint16_t hunit, vunit, runit;
};

// One border design; also the draw record at the end of a border object's
// kind data. The path handle is the first word: the library's clean-up
// frees a node through it.
struct BorderDesign {
  MHandle path;  // {u32 byte length, elements in memory form}; 0 for none
  COORD designsize;
  COORD defaultsize;
  uint8_t parts[32];
};

// The kind data of a border object, behind the object's common header.
struct BorderData {
  uint32_t flags;  // kBorderStroke, kBorderFill
  COORD width;
  uint32_t primarylength;
  uint8_t *primary;  // TV_MAlloc'd colour string, or NULL
  uint32_t secondarylength;
  uint8_t *secondary;
  BorderDesign design;
};

// A colour string parsed for editing.
struct BorderColor {
  uint8_t flags;       // kColorStyle, kColorCustom
  uint8_t popupflags;  // kColorNone
  uint32_t namelength;
  uint8_t name[64];  // the style name as VNUM characters
  uint16_t styletint;
  uint16_t model;  // kModel...
  union {
    int32_t values[4];
    struct {
      char library[8];
      char colour[24];
    } names;
  };
  uint8_t overprint;
  uint8_t spot;
  uint16_t process[4];  // cyan, magenta, yellow, black, tint applied
  uint16_t tint;
};

// ---------------------------------------------------------------- constants

constexpr uint16_t kBorderKind = 15;
constexpr uint32_t kBorderStroke = 0x1u;
constexpr uint32_t kBorderFill = 0x2u;
constexpr COORD kQuarterInch = 457200;

// What the host asks of event 54: the size of the kind data. The stored
// form, not this record, is what documents keep.
constexpr uint32_t kBorderDataSize = sizeof(BorderData);

// Part references.
constexpr uint8_t kPartNumber = 0x0F;
constexpr uint8_t kJustOne = 0x10;
constexpr uint8_t kDontFlip = 0x20;
constexpr uint8_t kDontScale = 0x40;
constexpr uint8_t kUnused = 0x80;
// Part-table slots: four groups of four, then the second layer.
constexpr int kCorners = 0;
constexpr int kMiddles = 4;
constexpr int kDashes = 8;
constexpr int kAltDashes = 12;
constexpr int kLayer2 = 16;
constexpr int kPartSlots = 32;

// Path elements: the low five bits of the element word are the type; the
// flags kept in files are kElemFlags, the rest is cleared on the way in
// and out.
constexpr uint16_t kElemType = 0x1F;
constexpr uint16_t kElemFlags = 0x100 | 0x4000 | 0x8000;
constexpr uint16_t kMoveTo = 1;
constexpr uint16_t kLineTo = 2;
constexpr uint16_t kCurveTo = 3;
constexpr uint16_t kArcLeft = 4;   // files only: counter-clockwise
constexpr uint16_t kArcRight = 5;  // files only: clockwise
constexpr uint16_t kClosePath = 6;
constexpr uint16_t kCloseCurve = 7;
constexpr uint16_t kOldPartHeader = 8;  // files only, read as kPartHeader
constexpr uint16_t kAbovePath = 13;
constexpr uint16_t kOnPath = 14;
constexpr uint16_t kBelowPath = 15;
constexpr uint16_t kPartHeader = 16;

// Part header, both forms: word, u16 part number, width, height, box.
constexpr uint32_t kPartHeaderSize = 28;
struct PartHeader {
  uint16_t word;
  uint16_t number;
  int32_t width, height;
  int32_t left, top, right, bottom;
};
static_assert(sizeof(PartHeader) == kPartHeaderSize, "a part header is 28 bytes in both forms");

// Memory size of an element by its word (walking a design path): 12 for
// moves and lines, 28 for curves and part headers, 20 for closecurves, 2
// for everything else.
uint32_t elementSize(uint16_t word);
// File-form size of a stored object path element; 0 for a type not stored.
uint32_t fileElementSize(uint16_t word);

// Stored form of a border object.
constexpr uint32_t kBobjSize = 52;

// Colour records.
constexpr uint8_t kColorStyle = 0x1;
constexpr uint8_t kColorCustom = 0x2;
constexpr uint8_t kColorNone = 0x1;
constexpr uint16_t kModelBlack = 1, kModelWhite = 2, kModelGray = 3, kModelRGB = 4, kModelHLS = 5, kModelHSV = 6,
                   kModelCMYK = 7, kModelLibrary = 8;
constexpr int kColorDepth = 16;  // style references followed at most this deep

// Resources: string table 101 (3 the degree suffix, 4 the library file
// name, 5 the tool hint), icons 100 (palette) and 101 (tool), requesters
// 100 (editor) and 101 (edit palette).
constexpr uint16_t kStringTable = 101;
constexpr uint16_t kDegreeString = 3;
constexpr uint16_t kLibraryString = 4;
constexpr uint16_t kHintString = 5;
constexpr uint16_t kPaletteIcon = 100;
constexpr uint16_t kToolIcon = 101;
constexpr uint16_t kEditorRequester = 100;
constexpr uint16_t kPaletteRequester = 101;

// Tags of the calls the host makes.
constexpr uint32_t kTagHostTable = 0x8000000Du;
constexpr uint32_t kTagDisplay = 0x8000000Eu;
constexpr uint32_t kTagInstance = 0x80000026u;
constexpr uint32_t kTagCount = 0x80000192u;
constexpr uint32_t kTagObject = 0x80000193u;
constexpr uint32_t kTagCallback = 0x80000194u;
constexpr uint32_t kTagOutput = 0x80000195u;
constexpr uint32_t kTagParent = 0x80000197u;
constexpr uint32_t kTagRegion = 0x8000019Au;
constexpr uint32_t kTagTM2D = 0x8000019Cu;
constexpr uint32_t kTagBox = 0x8000019Du;
constexpr uint32_t kTagMode = 0x8000019Eu;
constexpr uint32_t kTagData = 0x8000019Fu;
constexpr uint32_t kTagPoint = 0x800001A0u;
constexpr uint32_t kTagSize = 0x800001A8u;

// Object attributes this plug-in reads and writes.
constexpr uint32_t kAttrDisplayBox = 0x80000048u;
constexpr uint32_t kAttrCoordBox = 0x8000004Au;
constexpr uint32_t kAttrAngles = 0x80000050u;
constexpr uint32_t kAttrFixedCentre = 0x80000051u;
constexpr uint32_t kAttrCentre = 0x80000052u;
constexpr uint32_t kAttrId = 0x800000BDu;

// Output attributes of a fill given as command data.
constexpr uint32_t kOutFillData = 0x80000020u;
constexpr uint32_t kOutFillLength = 0x80000021u;

// Host function ids.
constexpr uint32_t kHostSetAttr = 15, kHostGetAttr = 16, kHostGetTag = 21, kHostBuildFillPath = 33,
                   kHostGetParentWH = 92, kHostInstall = 300, kHostSnapPoint = 301, kHostOnScreen = 302,
                   kHostSetPageClip = 303, kHostSetEditPalette = 304, kHostGetPageCV = 305, kHostCreateObject = 306,
                   kHostAddInFront = 307, kHostAddInBack = 308, kHostLockObject = 309, kHostUnlockObject = 310,
                   kHostDuplicateObject = 311, kHostDeleteObject = 312, kHostReadFillCmd = 313,
                   kHostReadStrokeCmd = 314, kHostAddObjectToList = 315, kHostSetObjectAttr = 316,
                   kHostGetObjectAttr = 317, kHostSelectObject = 318, kHostDamageObject = 319, kHostGetObjectCV = 320,
                   kHostCreateObjectTM2D = 321, kHostInstallWindowCallback = 322, kHostRemoveWindowCallback = 323,
                   kHostUpdateEditPalette = 324, kHostCreateParentObjectTM2D = 325, kHostCreateStyleList = 326,
                   kHostSetStyleList = 327, kHostHasStyleListChanged = 328, kHostSetStyleListChanged = 329,
                   kHostUpdateStyleList = 330, kHostFreeStyleList = 331, kHostSetCurrentStyle = 332,
                   kHostNoCurrentStyle = 333, kHostSearchTag = 334, kHostEditColor = 335, kHostWindowCoord = 336,
                   kHostPageCoord = 337, kHostObjectCoord = 338, kHostLiveObject = 339;

// Minstall items and their tags.
constexpr uint32_t kInstallItem = 0x80000191u;
constexpr uint32_t kInstallName = 0x80000004u;
constexpr uint32_t kInstallKind = 0x80000047u;
constexpr uint32_t kInstallData = 0x8000000Eu;
constexpr uint32_t kInstallHint = 0x80000016u;
constexpr uint32_t kItemTool = 0x80000066u;
constexpr uint32_t kItemObjectKind = 0x80000068u;
constexpr uint32_t kItemCommand = 0x80000069u;

constexpr const char *kModuleName = "Borders";

// Big-endian access to stored bytes.
inline uint32_t readBE32(const uint8_t *p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
inline uint16_t readBE16(const uint8_t *p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline void writeBE32(uint8_t *p, uint32_t v) {
  p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
}
inline void writeBE16(uint8_t *p, uint16_t v) { p[0] = uint8_t(v >> 8), p[1] = uint8_t(v); }

// --------------------------------------------------- main.cpp: the frame

uintptr_t extensionevent(apphandle app, const TagItem *tags);

// ------------------------------------- object.cpp: the border object kind

uintptr_t objectevent_BORDER(apphandle app, const TagItem *tags);
uintptr_t create_BORDER(apphandle app, struct Object *object, const TagItem *tags);
uintptr_t buildreport_BORDER(apphandle app, struct Object *object, const TagItem *tags);
uintptr_t objectcallback_BORDER(apphandle app, struct Object *object, const TagItem *tags);
uintptr_t load_BORDER(apphandle app, struct Object *object, const TagItem *tags);
uintptr_t save_BORDER(apphandle app, struct Object *object, const TagItem *tags);
uintptr_t setattr_BORDER(apphandle app, struct Object *object, const TagItem *tags);
uintptr_t getattr_BORDER(apphandle app, struct Object *object, const TagItem *tags);
uintptr_t delete_BORDER(apphandle app, struct Object *object, const TagItem *tags);
uintptr_t duplicate_BORDER(apphandle app, struct Object *object, const TagItem *tags);
uintptr_t gettm2d_BORDER(apphandle app, struct Object *object, const TagItem *tags);
uintptr_t setoutputtm2d_BORDER(apphandle app, struct Object *object, const TagItem *tags);
uintptr_t bound_BORDER(apphandle app, struct Object *object, const TagItem *tags);
uintptr_t getdisplaybbox_BORDER(apphandle app, struct Object *object, const TagItem *tags);
uintptr_t getcoordbbox_BORDER(apphandle app, struct Object *object, const TagItem *tags);
uintptr_t inrange_BORDER(apphandle app, struct Object *object, const TagItem *tags);
uintptr_t getselection_BORDER(apphandle app, struct Object *object, const TagItem *tags);
uintptr_t allocpens_BORDER(apphandle app, struct Object *object, const TagItem *tags);
uintptr_t refresh_BORDER(apphandle app, struct Object *object, const TagItem *tags);
uintptr_t outline_BORDER(apphandle app, struct Object *object, const TagItem *tags);
uintptr_t drawhandles_BORDER(apphandle app, struct Object *object, const TagItem *tags);
uintptr_t generatefillpath_BORDER(apphandle app, struct Object *object, const TagItem *tags);
int32_t fillpath_border(apphandle app, struct Object *object, struct TVD_Output *output);
// Stored form without an object (the fuzz target and the tests): the kind
// data from bytes, and bytes from the kind data; both as the events do.
void defaultBorderData(apphandle app, BorderData &data);
int32_t readBorderData(apphandle app, BorderData &data, const uint8_t *bytes, uint32_t size);
int32_t writeBorderData(const BorderData &data, MHandle out, uint32_t *size);
void freeBorderData(BorderData &data);

// ----------------------------------------------------- draw.cpp: drawing

int16_t refresh_border(apphandle app, struct Object *object, struct TVD_Output *output);
int16_t drawborder(apphandle app, struct TVD_Output *output, const BorderDesign *draw, const COORD rect[4], COORD width,
                   const uint8_t *primary, uint32_t primarylength, const uint8_t *secondary, uint32_t secondarylength);
int16_t drawbordertop(apphandle app, struct TVD_Output *output, const BorderDesign *draw, const COORD rect[4],
                      COORD width, const uint8_t *primary, uint32_t primarylength, const uint8_t *secondary,
                      uint32_t secondarylength);
int32_t border_draw(apphandle app, struct TVD_Output *output, MHandle path, uint8_t part, COORD x, COORD y,
                    float xfactor, float yfactor, int32_t angle, int16_t mirrorx, int16_t mirrory, const uint8_t *fill,
                    uint32_t filllength);
COORD getpartwidth(MHandle path, uint8_t part, float factor);
COORD getpartheight(MHandle path, uint8_t part, float factor);
COORD *boundpoint(const TM2D *matrix, COORD box[4], COORD x, COORD y);
// The part header with the reference's number, or NULL (walking from the
// start of the path). It may lie unaligned: read it with memcpy.
const PartHeader *findPart(MHandle path, uint8_t part);

// ---------------------------------------------------- color.cpp: colours

void DefaultColorEdit(apphandle app, BorderColor *record);
void ParseColorEdit(apphandle app, struct Object *context, BorderColor *record, const uint8_t *data, uint32_t length);
uint8_t *BuildColorEdit(apphandle app, const BorderColor *record, uint32_t *length, int16_t colouronly);
int32_t parsebordercolor(apphandle app, BorderInstance *instance, int32_t argc, char **argv, struct Object *object,
                         uint8_t **string, uint32_t *length);
int32_t apply_setcolor(BorderInstance *instance, struct MacroCmd *command, const BorderColor *record);
int32_t remove_linefill_color(BorderInstance *instance, struct WindowHandle *requester, struct List *styles,
                              BorderColor *record, uint16_t control);
int32_t install_linefill_color(BorderInstance *instance, struct WindowHandle *requester, struct List *styles,
                               BorderColor *record, uint16_t control);
int32_t edit_linefill_color(BorderInstance *instance, struct WindowHandle *requester, struct List *styles,
                            BorderColor *record, uint16_t control);
int32_t XK_AddCmdDec(struct MacroCmd *command, int32_t value, int32_t scale, const char *suffix);

// -------------------------- temp.cpp: the object interface to the host

// Each calls one host function by id (found through the application's
// host-table attribute) and answers the fall-back when it is missing.
int32_t TVO_SnapPoint(struct WindowHandle *window, COORD point[2]);
int32_t TVO_OnScreen(struct WindowHandle *window, COORD x, COORD y);
int32_t TVO_SetPageClip(struct WindowHandle *window);
uintptr_t TVO_SetEditPalette(apphandle app, struct WindowHandle *page, struct RsrcIcon *icon,
                             int32_t (*callback)(struct WinMsg *, void *), void *data);
void *TVO_GetPageCV(apphandle app, int16_t count, char **words);
struct Object *TVO_CreateObjectA(apphandle app, int16_t kind, uint32_t size, const TagItem *tags);
int16_t TVO_AddObjectInFront(apphandle app, void *parent, struct Object *object);
int16_t TVO_AddObjectInBack(apphandle app, void *parent, struct Object *object);
void *TVO_LockObject(apphandle app, struct Object *object);
int32_t TVO_UnlockObject(apphandle app, struct Object *object);
struct Object *TVO_DuplicateObject(apphandle app, void *parent, struct Object *object, uint32_t size);
int32_t TVO_DeleteObject(apphandle app, struct Object *object);
int16_t TVO_ReadObjectFillCmd(apphandle app, struct Object *object, MHandle handle, uint32_t *length);
int16_t TVO_ReadObjectStrokeCmd(apphandle app, struct Object *object, MHandle handle, uint32_t *length);
int16_t TVO_AddObjectToList(apphandle app, struct List *list, struct Object *object);
int16_t TVO_SetObjectAttrA(apphandle app, struct Object *object, const TagItem *tags);
int16_t TVO_GetObjectAttrA(apphandle app, struct Object *object, const TagItem *tags);
int16_t TVO_SelectObject(apphandle app, struct Object *object);
int16_t TVO_DamageObject(apphandle app, struct Object *object);
struct Object *TVO_GetObjectCV(apphandle app, int16_t count, char **words);
TM2D *TVO_CreateObjectTM2D(apphandle app, struct Object *object);
struct Object *TVO_LiveObject(apphandle app, uint32_t id);
int16_t TVO_InstallWindowCallback(apphandle app, int32_t (*callback)(void *, struct WinMsg *, void *), void *data);
int16_t TVO_RemoveWindowCallback(apphandle app);
uintptr_t TVO_UpdateEditPalette(apphandle app, struct WindowHandle *page, struct RsrcIcon *icon);
TM2D *TVO_CreateParentObjectTM2D(apphandle app, struct Object *object);
struct List *TVO_CreateStyleList(apphandle app, void *node, uint16_t kind, uint16_t flags);
int32_t TVO_SetStyleList(apphandle app, struct List *list, void *node, uint16_t kind, uint16_t flags);
int16_t TVO_HasStyleListChanged(apphandle app, struct List *list, uint16_t mask);
int16_t TVO_SetStyleListChanged(apphandle app, struct List *list, uint16_t bits);
int32_t TVO_UpdateStyleList(apphandle app, struct List *list);
int32_t TVO_FreeStyleList(apphandle app, struct List *list);
int16_t TVO_SetCurrentStyle(apphandle app, struct List *list, const struct VStr *name, int16_t changed);
int16_t TVO_NoCurrentStyle(apphandle app, struct List *list);
void *TVO_SearchTag(apphandle app, void *node, const struct VStr *name);
int16_t TVO_EditColor(apphandle app, void *object, MHandle colour, uint32_t *length);
int16_t TVO_GetTagData(apphandle app, void *tag, uint16_t *kind, uint16_t *flags, struct VStr **name,
                       struct VStr **next, MHandle data, uint32_t *length);
int16_t TVO_ReadObjectFillPath(apphandle app, void *object, MHandle path, uint32_t *length);
struct WindowHandle *TVO_GetParentWH(apphandle app, struct Object *object);
// Tag and value pairs ended by TAG_END; at most 19 pairs reach the host.
int16_t TVO_GetObjectAttr(apphandle app, struct Object *object, ...);
int16_t TVO_SetObjectAttr(apphandle app, struct Object *object, ...);
MHandle TVO_CreatePath(apphandle app);
// The instance a call of the module list carries.
BorderInstance *instanceOf(const TagItem *tags);

// The plug-in's own versions of routines of the program: they never call
// the host.
int32_t VLM_AllocPensFS(...);
int32_t VLM_BuildColorListFS(...);
int32_t VLM_AddToUndoCapture(...);
void VLM_AddObjectToOBList(...);
void VLM_SetContainerFlags(...);
void VLM_DamageContainers(...);
void VLM_RefreshContainer(...);
void VLM_SetDWindowTM2D(...);
void VLM_ScalePoint(apphandle app, COORD *x, COORD *y, COORD x0, COORD y0);
COORD VLM_GetStrokeWeight(...);

// Coordinates in the instance's units; conversions through host ids 336
// to 338 keep the value where the host has no such id.
char *VLM_HCtoA(BorderInstance *instance, COORD value, char *text);
char *VLM_VCtoA(BorderInstance *instance, COORD value, char *text);
char *VLM_RCtoA(BorderInstance *instance, COORD value, char *text);
COORD VLM_AtoHC(BorderInstance *instance, const char *text, OS_ExpressionWordFunc callback, void *data);
COORD VLM_AtoVC(BorderInstance *instance, const char *text, OS_ExpressionWordFunc callback, void *data);
COORD VLM_AtoRC(BorderInstance *instance, const char *text, OS_ExpressionWordFunc callback, void *data);
int16_t VLM_AddCmdHCOORD(BorderInstance *instance, struct MacroCmd *command, COORD value);
int16_t VLM_AddCmdVCOORD(BorderInstance *instance, struct MacroCmd *command, COORD value);
int16_t VLM_AddCmdRCOORD(BorderInstance *instance, struct MacroCmd *command, COORD value);
COORD VLM_GetObjectCOORD(BorderInstance *instance, void *node, COORD value, int32_t mode);
COORD VLM_GetPageCOORD(BorderInstance *instance, void *node, COORD value, int32_t mode);
COORD VLM_GetWindowCOORD(BorderInstance *instance, void *node, COORD value, int32_t mode);
COORD VLM_AtoObjectHC(BorderInstance *instance, struct Object *object, const char *text, OS_ExpressionWordFunc callback,
                      void *data);
COORD VLM_AtoObjectVC(BorderInstance *instance, struct Object *object, const char *text, OS_ExpressionWordFunc callback,
                      void *data);
COORD VLM_AtoDWObjectHC(BorderInstance *instance, struct Object *object, const char *text,
                        OS_ExpressionWordFunc callback, void *data);
COORD VLM_AtoDWObjectVC(BorderInstance *instance, struct Object *object, const char *text,
                        OS_ExpressionWordFunc callback, void *data);
COORD VLM_AtoPageHC(BorderInstance *instance, void *node, const char *text, OS_ExpressionWordFunc callback, void *data);
COORD VLM_AtoPageVC(BorderInstance *instance, void *node, const char *text, OS_ExpressionWordFunc callback, void *data);
char *VLM_DWObjectHCtoA(BorderInstance *instance, struct Object *object, COORD value, char *text);
char *VLM_DWObjectVCtoA(BorderInstance *instance, struct Object *object, COORD value, char *text);
char *VLM_WindowHCtoA(BorderInstance *instance, void *node, COORD value, char *text);
char *VLM_WindowVCtoA(BorderInstance *instance, void *node, COORD value, char *text);
int16_t VLM_AddCmdObjectHCOORD(BorderInstance *instance, struct MacroCmd *command, struct Object *object, COORD value);
int16_t VLM_AddCmdObjectVCOORD(BorderInstance *instance, struct MacroCmd *command, struct Object *object, COORD value);
int16_t VLM_AddMacroArrayObjectHCOORD(BorderInstance *instance, struct MacroArray *array, const char *name,
                                      struct Object *object, COORD value);
int16_t VLM_AddMacroArrayObjectVCOORD(BorderInstance *instance, struct MacroArray *array, const char *name,
                                      struct Object *object, COORD value);
void update_msys(apphandle app, void *node, BorderInstance *instance);

// ------------------ tool.cpp: the border tool, resizing, keys and info

// Command 0x66 of the module: the tool entered (answering its state, which
// the host hands back with every later event), left, drawn and its window
// messages.
uintptr_t toolboxevent(apphandle app, const TagItem *tags);
// Object events 39 (the information alert), 41 (a press on one of the eight
// handles starts a resize: 1, or 0 when no handle is hit) and 47 (the
// delete keys).
uintptr_t info_BORDER(apphandle app, struct Object *object, const TagItem *tags);
uintptr_t resize_BORDER(apphandle app, struct Object *object, const TagItem *tags);
uintptr_t winmsg_BORDER(apphandle app, struct Object *object, const TagItem *tags);
// 1 when the point mapped by the matrix lies in the box, edges included.
int32_t HandleInRange(const TM2D *matrix, const struct CBBox *box, COORD x, COORD y);

// ------------------------------- req.cpp: the edit palette and the editor

uintptr_t editpalette_BORDER(apphandle app, struct Object *object, const TagItem *tags);

// The edit palette's border page (sub-requester 101) and the border editor
// (requester 100), by control id.
constexpr uint16_t kPalApply = 5;
constexpr uint16_t kPalLeft = 10, kPalLeftArrow = 11, kPalTop = 12, kPalTopArrow = 13;
constexpr uint16_t kPalWidth = 14, kPalWidthArrow = 15, kPalHeight = 16, kPalHeightArrow = 17;
constexpr uint16_t kPalScaleX = 18, kPalScaleY = 20;
constexpr uint16_t kPalRotation = 40, kPalRotationArrow = 41, kPalSkew1 = 42, kPalSkew1Arrow = 43, kPalSkew2 = 44,
                   kPalSkew2Arrow = 45, kPalTurnSkew1 = 46, kPalTurnSkew2 = 47;
constexpr uint16_t kPalLock = 50, kPalConstrain = 51, kPalNoPrint = 52, kPalEditor = 53;
constexpr uint16_t kPalDesign = 70, kPalThickness = 71;
constexpr uint16_t kEdOK = 1, kEdCancel = 2, kEdApply = 3, kEdList = 10;
constexpr uint16_t kEdPrimary = 20, kEdEditPrimary = 21, kEdPrimaryTint = 22;
constexpr uint16_t kEdSecondary = 23, kEdEditSecondary = 24, kEdSecondaryTint = 25, kEdThickness = 30;
constexpr int16_t kEdVisibleRows = 3;

// The palette page, made on first use (NULL when it cannot be made).
struct WindowHandle *borderPalette(BorderInstance *instance);
// Shows the page in the edit palette without an event function, as a drag
// does; answers the page, or NULL when the host shows none.
struct WindowHandle *showDragPalette(BorderInstance *instance);
// Writes a field of the page quietly (NULL palette ignored).
void setPaletteText(struct WindowHandle *palette, uint16_t id, const char *text);
// The library row of the design whose path holds the same bytes as the
// drawn design's; -1 for none.
int32_t designRow(const BorderInstance *instance, const BorderDesign &drawn);

int32_t editpalborder_event(struct WinMsg *message, void *instance);
int32_t apply_border(BorderInstance *instance, struct WindowHandle *palette, struct Object *object);
int32_t ep_rotate(BorderInstance *instance, struct WindowHandle *palette, struct Object *object, int32_t d, int32_t d1,
                  int32_t d2);
int32_t editborder(BorderInstance *instance, struct Object *object);
int32_t editborder_callback(struct WinMsg *message);
void editborder_update(struct WindowHandle *requester);
void draw_borderselect(struct WindowHandle *requester);
int32_t applyborder(struct WindowHandle *requester);

// -------------------------------- cmd.cpp: designs, files and commands

// One script command: its name and its handler, called with the words
// from the command's name on.
using ScriptHandler = int32_t (*)(apphandle app, BorderInstance *instance, int32_t argc, char **argv);
struct ScriptEntry {
  const char *name;
  ScriptHandler handler;
};
// Ended by an entry whose name is NULL.
extern const ScriptEntry scripttable[];
uintptr_t scriptevent(apphandle app, const TagItem *tags);

}  // namespace talvenor::borders

#endif
