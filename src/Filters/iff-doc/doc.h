// iff-doc: the program's native document files, FORM "DOC ": the whole
// document tree, with the objects of every level written by iff-ilus and
// the text of every article by iff-ctxt on the same file. What the
// filter's files share: its instance, the ids of its form and the traits
// its reader and writer give the native forms' common code.
#ifndef TALVENOR_IFF_DOC_H
#define TALVENOR_IFF_DOC_H

#include "IffCommon.h"

namespace talvenor::iff::doc {

constexpr uint32_t kDOC = IFF_ID('D', 'O', 'C', ' ');
constexpr uint32_t kCHAP = IFF_ID('C', 'H', 'A', 'P');
constexpr uint32_t kATTR = IFF_ID('A', 'T', 'T', 'R');
constexpr uint32_t kMPAG = IFF_ID('M', 'P', 'A', 'G');
constexpr uint32_t kSPRD = IFF_ID('S', 'P', 'R', 'D');
constexpr uint32_t kPAGE = IFF_ID('P', 'A', 'G', 'E');
constexpr uint32_t kPGDM = IFF_ID('P', 'G', 'D', 'M');
constexpr uint32_t kGRID = IFF_ID('G', 'R', 'I', 'D');
constexpr uint32_t kMRGN = IFF_ID('M', 'R', 'G', 'N');
constexpr uint32_t kVGUI = IFF_ID('V', 'G', 'U', 'I');
constexpr uint32_t kHGUI = IFF_ID('H', 'G', 'U', 'I');
constexpr uint32_t kCNUM = IFF_ID('C', 'N', 'U', 'M');
constexpr uint32_t kPNUM = IFF_ID('P', 'N', 'U', 'M');
constexpr uint32_t kARTI = IFF_ID('A', 'R', 'T', 'I');
constexpr uint32_t kITOP = IFF_ID('I', 'T', 'O', 'P');
constexpr uint32_t kFTYP = IFF_ID('F', 'T', 'Y', 'P');
constexpr uint32_t kPREF = IFF_ID('P', 'R', 'E', 'F');
constexpr uint32_t kLMPG = IFF_ID('L', 'M', 'P', 'G');
constexpr uint32_t kCMPG = IFF_ID('C', 'M', 'P', 'G');
constexpr uint32_t kRMPG = IFF_ID('R', 'M', 'P', 'G');
constexpr uint32_t kSMPG = IFF_ID('S', 'M', 'P', 'G');
constexpr uint32_t kCTXT = IFF_ID('C', 'T', 'X', 'T');
constexpr uint32_t kILUS = IFF_ID('I', 'L', 'U', 'S');
constexpr uint32_t kINDX = IFF_ID('I', 'N', 'D', 'X');
constexpr uint32_t kTOF = IFF_ID('T', 'O', 'F', ' ');
constexpr uint32_t kTOC = IFF_ID('T', 'O', 'C', ' ');
constexpr uint32_t kPRNT = IFF_ID('P', 'R', 'N', 'T');
constexpr uint16_t kNM = IFF_PUNKID('N', 'M');
constexpr uint16_t kXR = IFF_PUNKID('X', 'R');

// The PUNKs of ATTR in the order they are written, and the document's
// dates and times they carry (the tags follow each other in this order).
constexpr uint16_t kDatePunks[] = {IFF_PUNKID('D', 'C'), IFF_PUNKID('D', 'M'), IFF_PUNKID('D', 'S'),
                                   IFF_PUNKID('D', 'P'), IFF_PUNKID('T', 'C'), IFF_PUNKID('T', 'M'),
                                   IFF_PUNKID('T', 'S'), IFF_PUNKID('T', 'P')};

// Host functions of the document tree beyond VellumetHost.h's ids: the
// index, contents, figure-list and print preferences, index topics and
// figure types. A host without them gets no such form.
constexpr uint32_t kHostSetIndexPrefs = 72;
constexpr uint32_t kHostGetIndexPrefs = 73;
constexpr uint32_t kHostNewIndexTopic = 74;
constexpr uint32_t kHostNewIndexXref = 75;
constexpr uint32_t kHostGetIndexTopic = 76;
constexpr uint32_t kHostGetIndexXref = 77;
constexpr uint32_t kHostSetTofPrefs = 78;
constexpr uint32_t kHostGetTofPrefs = 79;
constexpr uint32_t kHostNewFigureType = 80;
constexpr uint32_t kHostGetFigureType = 81;
constexpr uint32_t kHostSetTocPrefs = 82;
constexpr uint32_t kHostGetTocPrefs = 83;

using SetPrefsFunc = int32_t (*)(void *document, const uint8_t *data, uint32_t length);
using GetPrefsFunc = int32_t (*)(void *document, MHandle data, uint32_t *length);
using NewTopicFunc = void *(*)(void *document, const VStr *topic);
using NewXrefFunc = void *(*)(void *document, const VStr *topic, const VStr *reference);
using GetTopicFunc = void *(*)(void *document, int32_t topic, VStr **name);
using GetXrefFunc = void *(*)(void *document, int32_t topic, int32_t reference, VStr **name);
using NewFigureTypeFunc = void *(*)(void *document, const VStr *name);
using GetFigureTypeFunc = void *(*)(void *document, int32_t index, VStr **name);

// The host's attribute records (VellumetHost.h), as the filter's own names.
using ::HostColumns;
using ::HostGrid;
using ::HostGuideRange;
using ::HostNumbering;

// The guide flag and value of an MPG as HGUI and VGUI carry them.
constexpr uint32_t kAttrHGuideRange = 0x80000043u;
constexpr uint32_t kAttrVGuideRange = 0x80000044u;
constexpr uint32_t kAttrChapterFormat = 0x8000008Cu;
constexpr uint32_t kAttrChapterLanguage = 0x8000008Du;
constexpr uint32_t kAttrChapterPrefix = 0x8000008Eu;
constexpr uint32_t kAttrPageFormat = 0x8000008Fu;
constexpr uint32_t kAttrPageLanguage = 0x80000090u;
constexpr uint32_t kAttrPagePrefix = 0x80000091u;

// The page number by which the host appends a page or a spread.
constexpr int32_t kAppend = 32767;

// Entries of the filter's string table of alerts.
constexpr uint16_t kAlertButtons = 0;
constexpr uint16_t kAlertNoDrawings = 1;
constexpr uint16_t kAlertTooNew = 3;
constexpr uint16_t kAlertNoTextOnLoad = 4;
constexpr uint16_t kAlertNoTextOnSave = 5;

// One per module list that opened the filter: the nested filters, opened
// on first need and kept until the instance ends.
enum Slot : uint8_t { SlotText = 2, SlotDrawing = 3, SlotCount = 4 };
struct Instance {
  apphandle app;
  apphandle strings;  // the filter's own record: its string table 102
  List *slots[SlotCount];
};

// Opens a nested filter into its slot, alerting with `message` when it
// cannot be opened.
bool openSlot(Instance &instance, apphandle app, WindowHandle *window, Slot slot, uint16_t message);
const char *slotName(Slot slot);

uintptr_t load(apphandle app, const TagItem *tags);
uintptr_t save(apphandle app, const TagItem *tags);

extern const FilterTraits traits;

}  // namespace talvenor::iff::doc

#endif
