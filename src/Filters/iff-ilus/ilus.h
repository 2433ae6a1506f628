/* ilus.h: the iff-ilus filter's own declarations: its instance, the state of
 * one load and one save, the records of FORM "ILUS" and the functions its
 * files share. */
#ifndef TALVENOR_IFF_ILUS_H
#define TALVENOR_IFF_ILUS_H

#include <vector>

#include "IffCommon.h"

namespace talvenor::ilus {

namespace iff = talvenor::iff;

/* ------------------------------------------------------------ identifiers */

constexpr uint32_t kILUS = IFF_ID('I', 'L', 'U', 'S');
constexpr uint32_t kPGDM = IFF_ID('P', 'G', 'D', 'M');
constexpr uint32_t kGRID = IFF_ID('G', 'R', 'I', 'D');
constexpr uint32_t kMRGN = IFF_ID('M', 'R', 'G', 'N');
constexpr uint32_t kHGUI = IFF_ID('H', 'G', 'U', 'I');
constexpr uint32_t kVGUI = IFF_ID('V', 'G', 'U', 'I');
constexpr uint32_t kARTI = IFF_ID('A', 'R', 'T', 'I');
constexpr uint32_t kCTXT = IFF_ID('C', 'T', 'X', 'T');
constexpr uint32_t kWRAP = IFF_ID('W', 'R', 'A', 'P');
constexpr uint32_t kIOBJ = IFF_ID('I', 'O', 'B', 'J');
constexpr uint32_t kILBM = IFF_ID('I', 'L', 'B', 'M');
constexpr uint32_t kAEPS = IFF_ID('A', 'E', 'P', 'S');
constexpr uint32_t kAPDF = IFF_ID('A', 'P', 'D', 'F');
constexpr uint32_t kPICT = IFF_ID('P', 'I', 'C', 'T');
constexpr uint32_t kCELL = IFF_ID('C', 'E', 'L', 'L');
constexpr uint32_t kOBMH = IFF_ID('O', 'B', 'M', 'H');
constexpr uint32_t kBODY = IFF_ID('B', 'O', 'D', 'Y');

/* Record ids and the codes of OB. */
constexpr uint16_t punk(char a, char b) { return IFF_PUNKID(a, b); }
constexpr uint16_t kOB = punk('O', 'B');
constexpr uint16_t kRT = punk('R', 'T'), kFR = punk('F', 'R'), kAT = punk('A', 'T'), kTC = punk('T', 'C');
constexpr uint16_t kIN = punk('I', 'N'), kCC = punk('C', 'C'), kTW = punk('T', 'W'), kIL = punk('I', 'L');
constexpr uint16_t kTL = punk('T', 'L');
constexpr uint16_t kDR = punk('D', 'R'), kGR = punk('G', 'R'), kCM = punk('C', 'M'), kBX = punk('B', 'X');
constexpr uint16_t kRB = punk('R', 'B'), kBC = punk('B', 'C'), kLN = punk('L', 'N'), kCI = punk('C', 'I');
constexpr uint16_t kAR = punk('A', 'R'), kGD = punk('G', 'D'), kG3 = punk('G', '3'), kPO = punk('P', 'O');
constexpr uint16_t kPA = punk('P', 'A'), kCO = punk('C', 'O'), kPI = punk('P', 'I'), kPS = punk('P', 'S');
constexpr uint16_t kTO = punk('T', 'O'), kTA = punk('T', 'A'), kDM = punk('D', 'M');
constexpr uint16_t kPD = punk('P', 'D'), kFP = punk('F', 'P'), kEP = punk('E', 'P');
constexpr uint16_t kXA = punk('X', 'A'); /* code of an extension kind: kXA + kind */
constexpr uint16_t kFX = punk('F', 'X'), kRH = punk('R', 'H'), kCW = punk('C', 'W');
/* Records of a table cell. */
constexpr uint16_t kCE = punk('C', 'E'), kCF = punk('C', 'F'), kCV = punk('C', 'V'), kLS = punk('L', 'S');
constexpr uint16_t kTS = punk('T', 'S'), kRS = punk('R', 'S'), kBS = punk('B', 'S');

/* Object kinds. */
enum Kind : uint16_t {
  KindDrawing = 2,
  KindGroup = 3,
  KindCompound = 4,
  KindBox = 5,
  KindLine = 6,
  KindEllipse = 7,
  KindGrid = 8,
  KindPolygon = 9,
  KindPath = 10,
  KindColumn = 11,
  KindPicture = 12,
  KindEPS = 13,
  KindTextObject = 14,
  KindTable = 16,
};

/* Node types of the host. */
constexpr uint16_t kNodeMasterPage = 2;
constexpr uint16_t kChildBitmap = 10;
constexpr uint16_t kChildCells = 12;

/* Host functions beyond VellumetHost.h's ids. */
enum HostId : uint32_t {
  HostWriteText = 23,
  HostNewTable = 84,
  HostNewCell = 85,
  HostWriteEPSData = 50,
  HostReadEPSData = 51,
};

/* Object and page attribute tags of the records. */
enum Attr : uint32_t {
  AttrLandscape = 0x8000003Cu,
  AttrPageRect = 0x8000003Du,
  AttrBleed = 0x8000003Eu,
  AttrGrid = 0x8000003Fu,
  AttrGridInterval = 0x80000040u,
  AttrMargins = 0x80000041u, /* master pages; text frames: insets */
  AttrColumns = 0x80000042u, /* {int16 count, int32 gutter} */
  AttrHGuideRange = 0x80000043u,
  AttrVGuideRange = 0x80000044u,
  AttrArticleNumber = 0x80000045u,
  AttrArticleFrames = 0x80000046u,
  AttrKind = 0x80000047u,
  AttrDisplayBox = 0x80000048u,
  AttrReferenceSize = 0x80000049u,
  AttrBox = 0x8000004Au,
  AttrLocked = 0x8000004Bu,
  AttrConstrain = 0x8000004Cu,
  AttrNoPrint = 0x8000004Du,
  AttrFilled = 0x8000004Eu,
  AttrStroked = 0x8000004Fu,
  AttrAngles = 0x80000050u,
  AttrFixedCentre = 0x80000051u,
  AttrCentre = 0x80000052u,
  AttrWrapRegion = 0x80000053u,
  AttrWrapMode = 0x80000054u,
  AttrFramed = 0x80000055u,
  AttrTextFrame = 0x80000057u,
  AttrFrameNumber = 0x80000059u,
  AttrContentScale = 0x8000005Au,
  AttrContentOffset = 0x8000005Bu,
  AttrContentRotation = 0x8000005Cu,
  AttrCornerType = 0x80000065u,
  AttrCornerRadii = 0x80000066u,
  AttrArcKind = 0x80000067u,
  AttrArcAngles = 0x80000068u,
  AttrGridCorners = 0x80000069u,
  AttrGridDivisions = 0x8000006Au,
  AttrPolygonShape = 0x8000006Bu,
  AttrPolygonSides = 0x8000006Cu,
  AttrPolygonOffset = 0x8000006Du,
  AttrPolygonDeflection = 0x8000006Eu,
  AttrPolygonAngleDeflection = 0x8000006Fu,
  AttrCornerIndex = 0x80000070u,
  AttrGraphicBox = 0x80000088u, /* EPS objects: the data's bounding box */
  AttrStandoffs = 0x80000089u,
  AttrEffectMode = 0x80000092u, /* text objects: 0 NONE, 1 BETWEEN, 2 ALONG, 3 WARP */
  AttrDistortX = 0x80000093u,
  AttrBendLines = 0x80000094u,
  AttrScaleToFit = 0x80000095u,
  AttrBitmapReduced = 0x8000009Du, /* a picture's bitmap: the proxy of an external file */
  AttrProxyXResolution = 0x800000A2u,
  AttrProxyYResolution = 0x800000A3u,
  AttrEffectPath = 0x800000ADu,
  AttrFrameArticle = 0x80000096u,
  AttrFramePath = 0x800000AEu,
  AttrAnchorX = 0x800000BAu,
  AttrAnchorY = 0x800000BBu,
  AttrAnchor = 0x800000BCu,
  AttrEPSDataType = 0x800000B8u,
  AttrBitmapWidth = 0x800000BEu,
  AttrBitmapHeight = 0x800000BFu,
  AttrBitmapXResolution = 0x800000C0u,
  AttrBitmapYResolution = 0x800000C1u,
  AttrProxyQuality = 0x800000C3u,
  AttrCustomColumns = 0x800000C7u, /* {int16 n, int32 values[2n - 1]} */
  AttrPreciseScale = 0x800000C8u,
  AttrRows = 0x800000C9u,
  AttrColumnWidths = 0x800000CAu, /* one int32 per column */
  AttrRowHeights = 0x800000CBu,   /* one int32 per row */
  AttrCellColumn = 0x800000CCu,
  AttrCellRow = 0x800000CDu,
  AttrCellColumnSpan = 0x800000CEu,
  AttrCellRowSpan = 0x800000CFu,
  AttrCellFormatKind = 0x800000D0u,
  AttrCellFormatText = 0x800000D1u, /* MHandle {uint32 length, bytes} */
  AttrCellValueKind = 0x800000D2u,
  AttrCellValueText = 0x800000D3u,
  AttrCellFill = 0x800000D4u, /* the paints: MHandle {uint32 length, FSD bytes} */
  AttrCellLeft = 0x800000D5u,
  AttrCellTop = 0x800000D6u,
  AttrCellRight = 0x800000D7u,
  AttrCellBottom = 0x800000D8u,
  AttrColumnCount = 0x800000DEu,
  AttrSourcePage = 0x800000DFu,
  AttrSourcePageCount = 0x800000E0u,
  AttrLayer = 0x800000E1u,
  AttrInvisible = 0x800000E2u,
  AttrNotEditable = 0x800000E3u,
};

/* A column count with its gutter, and custom columns, as the host lays them
 * out in memory. */
struct Columns {
  int16_t count;
  int32_t gutter;
};
struct CustomColumns {
  int16_t count;
  int32_t values[1]; /* 2 * count - 1 of them */
};

/* Makers of the host: (parent, four coordinates, tags). */
using MakerFunc = void *(*)(void *parent, COORD x1, COORD y1, COORD x2, COORD y2, const TagItem *tags);
using PolygonMakerFunc = void *(*)(void *parent, COORD x1, COORD y1, COORD x2, COORD y2, int32_t sides,
                                   const TagItem *tags);
using GridMakerFunc = void *(*)(void *parent, COORD x1, COORD y1, COORD x2, COORD y2, uint16_t across, uint16_t down,
                                const TagItem *tags);
using TextObjectMakerFunc = void *(*)(void *parent, int32_t x, int32_t y, const TagItem *tags);
using LoadObjectFunc = void *(*)(void *parent, int16_t kind);
using WriteFSFunc = int32_t (*)(void *object, const uint8_t *bytes, uint32_t length);
using ReadFSFunc = int32_t (*)(void *object, MHandle stream, uint32_t *length);
using WritePathFunc = int32_t (*)(void *object, const uint8_t *elements, uint32_t length);
using ReadPathFunc = int32_t (*)(void *object, MHandle elements, uint32_t *length);
using SaveObjectDataFunc = uintptr_t (*)(void *object, MHandle output, uint32_t *length);
using WriteTextFunc = int32_t (*)(void *node, const uint8_t *data, uint32_t length);

/* --------------------------------------------------------------- instance */

/* Slots of the other filters this one hands forms to. */
enum Slot { SlotText = 0, SlotBitmap = 1, SlotEPS = 2, SlotPDF = 3, SlotCount = 4 };

struct IlusInstance {
  apphandle app;
  apphandle strings; /* the filter's own record: its string table 102 */
  List *slots[SlotCount];
};

/* Entries of the string table. */
enum Message : uint16_t {
  MsgButtons = 1,
  MsgNoBitmapLoad = 2,
  MsgNoBitmapSave = 3,
  MsgTooNew = 4,
  MsgNoTextLoad = 5,
  MsgNoTextSave = 6,
  MsgNoEPSLoad = 7,
  MsgNoEPSSave = 8,
  MsgNoPDFLoad = 9,
};

extern const iff::FilterTraits kTraits;

/* --------------------------------------------------------------- loading */

struct IlusLoadState : iff::LoadContext {
  IlusInstance *instance = nullptr;
  void *article = nullptr;   /* set while a FORM ARTI is read */
  void *parent = nullptr;    /* receives new objects */
  void *object = nullptr;    /* made by the last object record */
  void *cell = nullptr;      /* set while a FORM CELL is read */
  std::vector<uint8_t> path; /* path elements of the current object, in memory form */
  uint16_t tableRows = 0;    /* of the table being read: its row and column sizes */
  uint16_t tableColumns = 0;
  bool pathGiven = false;
  VLMHost_AttrFunc getAttr = nullptr;
  VLMHost_ChildFunc getChild = nullptr;
  VLMHost_NewFunc newArticle = nullptr;
  VLMHost_WriteGuidesFunc writeGuides = nullptr;
  WriteTextFunc writeText = nullptr;
  WriteFSFunc writeFS = nullptr;
  WritePathFunc writePath = nullptr;
  LoadObjectFunc loadObject = nullptr;
};

/* The walk of the drawing form and of every form nested in it. */
int32_t parse_form(IlusLoadState &state, uint32_t remaining);
int32_t readILUS(iff::LoadContext &context, uint32_t remaining);

/* Object records (load.cpp) and the kinds of other data (media.cpp). */
int32_t open_IOBJ(IlusLoadState &state, uint32_t size);
/* A kind reader gets each record that is not a common one; the file stands
 * at its data. */
using KindReader = int32_t (*)(IlusLoadState &state, uint16_t id, uint32_t size);
int32_t open_PI(IlusLoadState &state, uint32_t size, const uint8_t *ob);
int32_t open_PS(IlusLoadState &state, uint32_t size, const uint8_t *ob);
int32_t open_TO(IlusLoadState &state, uint32_t size, const uint8_t *ob);
int32_t open_TA(IlusLoadState &state, uint32_t size, const uint8_t *ob);
int32_t load_IOBJpunks(IlusLoadState &state, uint32_t remaining, const uint8_t *ob, KindReader reader);
int32_t open_FORMCTXT(IlusLoadState &state, uint32_t size);
int32_t open_FORMILBM(IlusLoadState &state, uint32_t size);
int32_t open_FORMAEPS(IlusLoadState &state, uint32_t size);
int32_t open_FORMAPDF(IlusLoadState &state, uint32_t size);
int32_t open_FORMPICT(IlusLoadState &state, uint32_t size);
int32_t open_FORMCELL(IlusLoadState &state, uint32_t size);
int32_t open_OBMH(IlusLoadState &state, uint32_t size);
int32_t open_PICT(IlusLoadState &state, uint32_t size);
int32_t open_BODY(IlusLoadState &state, uint32_t size);
int32_t open_CELL(IlusLoadState &state, uint32_t size);
int32_t open_CTXT(IlusLoadState &state, uint32_t size);

/* Path elements (pathdata.cpp): records of the file appended to memory
 * elements; false when memory runs short. */
bool readpathdata(std::vector<uint8_t> &elements, const uint8_t *record, uint32_t length);

/* Frame and text-effect paths travel between the host and the filter as
 * the program keeps them: an int32 byte length, the elements, 4 spare
 * bytes. The elements of such a block (none when it holds none), and a
 * block made of elements (NULL when memory is short; the caller frees it). */
std::span<const uint8_t> pathElements(MHandle path);
MHandle pathBlock(apphandle app, std::span<const uint8_t> elements);

/* Adds a path record of `size` bytes (the file at its data) to the
 * current object's collected path elements. */
bool collectPath(IlusLoadState &state, uint32_t size);
/* Hands the collected path elements of the current object to it under
 * `tag` (a frame or text-effect path) and empties the collection; 1 when
 * none came. */
int32_t setCollectedPath(IlusLoadState &state, uint32_t tag);

/* ---------------------------------------------------------------- saving */

struct IlusSaveState : iff::SaveContext {
  IlusInstance *instance = nullptr;
  VLMHost_ReadGuidesFunc readGuides = nullptr;
  ReadFSFunc readFS = nullptr;
  ReadPathFunc readPath = nullptr;
  SaveObjectDataFunc saveObjectData = nullptr;
};

int32_t save_ILUS(IlusSaveState &state, void *target);
int32_t SaveObject(IlusSaveState &state, void *object);
int32_t saveIOBJ(IlusSaveState &state, void *object, uint16_t code);
int32_t save_PICTURE(IlusSaveState &state, void *object);
int32_t save_EPS(IlusSaveState &state, void *object);
int32_t save_TEXTOBJ(IlusSaveState &state, void *object);
int32_t save_TABLE(IlusSaveState &state, void *object);
int32_t SaveCell(IlusSaveState &state, void *cell);

/* Writes memory path elements as records of `id`, no record longer than
 * about 10,000 bytes and none splitting an element; 0 for an element of a
 * kind the file has no code for. */
int32_t writepathdata(IlusSaveState &state, const uint8_t *elements, uint32_t length, uint16_t id);

/* Opens a nested filter into its slot, with the alert of `message` when it
 * cannot be opened. */
bool openSlot(IlusInstance &instance, apphandle app, WindowHandle *window, Slot slot, uint16_t message);

}  // namespace talvenor::ilus

#endif
