// The print dialog: four pages (general, plates, imposition, mail merge) in
// a tab control edit a working copy of the document's print settings; Print
// runs one PrintDocument line that every page adds its words to, from the
// working copy, so that a page never shown still says what it held when the
// dialog opened.
//
// The plates page changes page plates by SetPagePlate lines. They wait
// until Print, and Cancel drops them: a cancelled dialog leaves the
// document as it was.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "prefs/prefs.h"
#include "print/print.h"
#include "styles/styles.h"
#include "text/text.h"
#include "windows/windows.h"

namespace {

using talvenor::vlm::programText;
using talvenor::vlm::tagValue;
using talvenor::vlm::print::_outputarray;

// Ids 1 and 2 end the dialog in print_callback; an id without a case of its own there is passed on
// to the page now shown, so page control ids must stay clear of these.
constexpr uint16_t kDialog = 1002, kPrintButton = 1, kCancelButton = 2, kSetupButton = 6, kPrinterName = 20, kTabs = 90;
// The order is that of the tabs: print_callback uses the tab's position as the index into the
// dialog's pages, and Rprint_document pairs these ids with event functions by the same index.
constexpr uint16_t kPageIds[4] = {3143, 3144, 3146, 3164};
constexpr uint16_t kMarksDialog = 3145, kMarkOffset = 10, kMarkLength = 11;

// Page events.
constexpr uint16_t kFree = 0, kInstall = 1, kRemove = 2, kAccept = 3, kMessage = 4;
// The tag under which sendPage hands a page its window message. For the other events it carries a
// null pointer, and they do not read it.
constexpr uint32_t kMessageTag = TAG_USER + 1;

// The general page.
constexpr uint16_t kCopies = 120, kRangeKind = 121, kSides = 122, kRangeText = 123, kScaleMode = 125, kScale = 126,
                   kTiling = 127, kOverlap = 128, kOutput = 130, kPictures = 131, kCollate = 140, kMarksButton = 149;
// The plates page.
constexpr uint16_t kPlateList = 210, kPlatePrints = 211, kPlateOverprints = 212, kPlateScreen = 213,
                   kPlateFrequency = 214, kPlateAngle = 215;
// The imposition page.
constexpr uint16_t kImposition = 400, kFirstNumber = 401, kSecondNumber = 402, kOffset = 403, kHGap = 404, kVGap = 405,
                   kPreview = 420;
// The merge page.
constexpr uint16_t kMerge = 600, kColumns = 601, kFirstRecord = 602, kLastRecord = 603, kAssignNext = 605,
                   kInsertColumn = 606, kDeleteColumn = 607, kVariable = 608, kDefineVariables = 609, kMergeFile = 610,
                   kChooseFile = 611;

// The texts the dialog shows: the print button's two labels, the degree
// sign of angles, "Default" (the one the language list shows too) for an
// unset screen and the merge page's "(none)".
constexpr ProgramStringId kSaveText = STR_SAVEBUTTON, kPrintText = STR_PRINTBUTTON, kDegreeText = STR_DEGREES,
                          kDefaultText = STR_LANGUAGEDEFAULT, kNoVariableText = STR_NOVARIABLE;
constexpr uint16_t kKnocksOutIcon = 0xF0, kOverprintsIcon = 0xF1, kPrintsIcon = 0xF2, kNoPrintIcon = 0xF3;

constexpr uint16_t kThumbnailScale = 150;  // 15 %
// Pixels kept free on each side of the preview, so a control 200 pixels wide leaves 180 for the
// sheet.
constexpr int32_t kPreviewMargin = 10;

// Indexed by the sides setting, which is also the item number in the kSides control. The two
// orders must match; users of the array clamp the index to 2.
const char *const _pagesidearray[] = {"BOTH", "ODD", "EVEN"};

// A missing text becomes an empty string, so the result can go straight into a std::string, which
// must not be built from a null pointer.
const char *stringOf(ProgramStringId id) {
  const char *text = programText(id);
  return text ? text : "";
}

struct PrintDialog;
struct PrintPage;
using PageEvent = int32_t (*)(uint16_t event, PrintDialog *dialog, PrintPage *page, const TagItem *tags);

// The common head of the four page records. It has no virtual destructor, so a page is freed by
// sending kFree to its own event function, which knows the real type and deletes it as that.
struct PrintPage {
  PageEvent event;
  // Owned by the page and released by freePage. While the page is shown it is also attached to the
  // dialog's tab control.
  WindowHandle *subrequester;
};

// A plate of a page as the plates page shows and edits it.
struct PlateRow {
  // A copy of the plate record, so edits stay in the row until setPagePlate turns them into a
  // command.
  PagePlate plate;
  // A page, spread or master page object; setPagePlate tells them apart with typeOf. applyChange
  // compares the pointer itself to recognise the same page again.
  void *page;
};

// The rows are the data and the list is what the control shows of them. showRows rebuilds the list
// from the rows, so an edit goes into a row first and is then shown.
struct PlatesPage : PrintPage {
  std::vector<PlateRow> rows;
  List *list = nullptr;
  // An index into rows and, equally, the list position; -1 when nothing is selected.
  int32_t selected = -1;
};

// Rows of the column list count from 0, while the column numbers in the variables count from 1.
// Row 0 therefore stands for column 1, whose sample is samples[0].
struct MergePage : PrintPage {
  std::vector<std::string> samples;
  List *columns = nullptr;
  List *variables = nullptr;
  int32_t selected = -1;
};

// Created zeroed by Rprint_document and released by freeDialog, which copes with a half-built
// dialog. The pages keep their values in the working settings between visits, as their controls
// are filled afresh on each install.
struct PrintDialog {
  WindowHandle *requester;
  Document *document;
  // The layout element whose path goes into chapter and range words: the window's own, or the
  // document's when the window has none.
  LayoutElement *element;
  DWindow *window;
  List *tabs;
  PrintPage *pages[4];
  // The count stays 0 until the pages have been made, and sendPage ignores an index at or above
  // it.
  uint16_t current, pagecount;
  // Owns its own strings, such as the merge file path, so it must be released with
  // VLM_FreePrintSettings.
  PrintSettings working;
  // Set just while the pages handle kAccept; their accept functions use it without a test.
  MacroCmd *command;
  // Becomes true with the window's open message. drawPreview does nothing before that.
  bool open;
  uint32_t black, grey, white;
  // The plate settings the plates page asks for, run before printing.
  std::vector<PlateRow> plateChanges;
};

// ------------------------------------------------------------- controls

uintptr_t get(WindowHandle *r, uint16_t id, uint32_t tag) { return TV_GetReqObjAttr(r, id, tag); }
void set(WindowHandle *r, uint16_t id, uint32_t tag, uintptr_t value) { TV_SetReqObjAttr(r, id, tag, value, TAG_END); }
void enable(WindowHandle *r, uint16_t id, bool on) { set(r, id, CTRLATTR_Disabled, on ? 0 : 1); }
void show(WindowHandle *r, uint16_t id, bool on) { set(r, id, CTRLATTR_Hidden, on ? 0 : 1); }
void showText(WindowHandle *r, uint16_t id, const std::string &text) {
  set(r, id, CTRLATTR_String, reinterpret_cast<uintptr_t>(text.c_str()));
}
// The text is copied out, so the result stays usable after the control changes or is freed. A
// control without text gives an empty string.
std::string textOf(WindowHandle *r, uint16_t id) {
  const auto *text = reinterpret_cast<const char *>(get(r, id, CTRLATTR_String));
  return text ? text : "";
}
// Just the value 1 counts as on; another state the control may report reads as off.
bool stateOf(WindowHandle *r, uint16_t id) { return get(r, id, CTRLATTR_State) == 1; }
// The selected item forced into 0 to entries - 1, so it can be stored as a setting and used as an
// index: with 4 entries, -1 gives 0 and 7 gives 3.
uint16_t itemOf(WindowHandle *r, uint16_t id, uint16_t entries) {
  const auto item = static_cast<intptr_t>(get(r, id, CTRLATTR_Current));
  return static_cast<uint16_t>(item < 0 ? 0 : item >= entries ? entries - 1 : item);
}
// Reads a count from 1 to 9999. Zero or a negative number leaves the earlier value in place: with
// 3 kept, "0" gives 3, while "12000" gives 9999.
uint16_t countOf(const std::string &text, uint16_t kept) {
  const int32_t value = TV_AtoI(text.c_str());
  return value > 0 ? static_cast<uint16_t>(std::min(value, 9999)) : kept;
}
// The buffer has room for the longest 32-bit number, -2147483648, which takes 11 characters and
// the ending zero.
std::string numberText(int32_t value) {
  char buffer[16];
  TV_ItoA(value, buffer);
  return buffer;
}
// This helper and the three after it differ in the conversion they call. A field filled by one of
// them must be read back with its counterpart, here VLM_AtoRC, or the value changes meaning on the
// way through the dialog.
std::string rcText(COORD value) {
  char buffer[TV_CTOA_SIZE] = {};
  VLM_RCtoA(value, buffer);
  return buffer;
}
std::string hcText(COORD value) {
  char buffer[TV_CTOA_SIZE] = {};
  VLM_HCtoA(value, buffer);
  return buffer;
}
std::string vcText(COORD value) {
  char buffer[TV_CTOA_SIZE] = {};
  VLM_VCtoA(value, buffer);
  return buffer;
}
std::string tcText(COORD value) {
  char buffer[TV_CTOA_SIZE] = {};
  VLM_TCtoA(value, buffer);
  return buffer;
}
// The scale in per cent from thousandths: 750 gives "75%".
std::string scaleText(uint16_t scale) {
  char buffer[32] = {};
  TV_DtoA(scale, 10, "%", buffer);
  return buffer;
}
// The way back from scaleText: "75%" gives 750 again. Zero, negative numbers and values above
// 65535, which would not fit the setting, keep the old scale.
uint16_t scaleOf(const std::string &text, uint16_t kept) {
  const int32_t value = TV_AtoD(text.c_str(), 10, nullptr, nullptr);
  return value > 0 && value <= UINT16_MAX ? static_cast<uint16_t>(value) : kept;
}

void add(MacroCmd *command, const char *word) { TV_AddCmdStr(command, word); }
void add(MacroCmd *command, const std::string &word) { TV_AddCmdStr(command, word.c_str()); }
// Both states are written out, so the command line says OFF explicitly rather than leaving the
// choice to a default.
void addSwitch(MacroCmd *command, const char *keyword, uint16_t on) {
  add(command, keyword);
  add(command, on ? "ON" : "OFF");
}

// ------------------------------------------------------------ page list

// The range words of the working copy: the same for the command and the
// page list behind the plates and the preview. False when a path or range
// cannot be made.
bool rangeWords(const PrintDialog &dialog, std::vector<std::string> &words) {
  const PrintSettings &w = dialog.working;
  switch (w.rangekind) {
    // The empty word fills the place of the path, so the keyword is followed by one argument here
    // as it is for CHAPTER and PAGE.
    case PRINTRANGE_DOCUMENT: words.insert(words.end(), {"DOCUMENT", ""}); return true;
    case PRINTRANGE_CHAPTER: {
      char *path = VLM_BuildLayoutElementPath(dialog.element);
      if (!path) return false;
      // The vector makes its own strings from these pointers, which is why the path can be freed
      // right after.
      words.insert(words.end(), {"CHAPTER", path});
      TV_FreeString(path);
      return true;
    }
    case PRINTRANGE_PAGE: words.insert(words.end(), {"PAGE", ""}); return true;
    case PRINTRANGE_RANGE: {
      char *path = VLM_BuildLayoutElementPath(dialog.element);
      // The range is worked out only when the path was made. Both must exist before any word is
      // added, so a failure leaves the list untouched.
      char *range = path ? simplifypagerange(dialog.element, w.pagerange) : nullptr;
      const bool made = path && range;
      if (made) words.insert(words.end(), {"PAGERANGE", path, range});
      TV_FreeString(range);
      TV_FreeString(path);
      return made;
    }
    // An unknown kind adds nothing. build_pagearray then falls back to the current page.
    default: return false;
  }
}

// The pages the working copy prints (a block of the caller's, TV_MFree),
// or the current page.
void **build_pagearray(const PrintDialog &dialog, uint32_t &count) {
  // The command name takes the first place, as in an argument vector, and the range words follow
  // it.
  std::vector<std::string> words = {"PRINTDOCUMENT"};
  count = 0;
  if (rangeWords(dialog, words)) {
    // One page has no sides to choose from and no blank pages to skip, so these words are left out
    // for it.
    if (dialog.working.rangekind != PRINTRANGE_PAGE) {
      words.insert(words.end(), {"SIDES", _pagesidearray[std::min<uint16_t>(dialog.working.sides, 2)]});
      words.insert(words.end(), {"PRINTBLANK", dialog.working.printblank ? "ON" : "OFF"});
    }
  } else {
    words.insert(words.end(), {"PAGE", ""});
  }
  std::vector<char *> argv;
  // The pointers lead into the strings of words, so nothing may be added to that vector from here
  // until getpagearray has returned.
  for (std::string &word : words) argv.push_back(word.data());
  // The closing null is not counted: the size passed on is that of words, one less than that of
  // argv.
  argv.push_back(nullptr);
  // The error number is noted before the call, so that a failure can be put back to what it was.
  const uint32_t kept = static_cast<uint32_t>(TV_GetAppAttr(vlmApp, APPATTR_ErrorNumber));
  void **pages = getpagearray(static_cast<int32_t>(words.size()), argv.data(), &count, 0);
  // A page list the dialog only looks at leaves no script error behind.
  if (!pages) SetError(vlmApp, kept, 0, nullptr);
  return pages;
}

// ---------------------------------------------------------- general page

void showScaleMode(WindowHandle *r, uint16_t mode) {
  // The scale can be typed for custom size and thumbnails, whereas tiling and its overlap are
  // offered for actual and custom size. Custom is the one mode that enables all three controls.
  enable(r, kScale, mode == PRINTSCALE_CUSTOM || mode == PRINTSCALE_THUMBNAILS);
  const bool tiling = mode == PRINTSCALE_ACTUAL || mode == PRINTSCALE_CUSTOM;
  enable(r, kTiling, tiling);
  enable(r, kOverlap, tiling);
}

void showRangeKind(WindowHandle *r, uint16_t kind) {
  // Matches the command: a single page is written without SIDES, and the typed range is used just
  // for PRINTRANGE_RANGE.
  enable(r, kSides, kind != PRINTRANGE_PAGE);
  enable(r, kRangeText, kind == PRINTRANGE_RANGE);
}

// Fills the controls from the working copy, the reverse of print_general_remove. A setting added
// to one of the two must be added to the other, or it is lost when the user changes tabs.
void print_general_install(PrintDialog *dialog, PrintPage *page) {
  WindowHandle *r = page->subrequester;
  const PrintSettings &w = dialog->working;
  TV_AddSubRequester(dialog->requester, r, kTabs);
  showText(r, kCopies, numberText(w.copies));
  set(r, kRangeKind, CTRLATTR_Current, std::min<uint16_t>(w.rangekind, 3));
  set(r, kSides, CTRLATTR_Current, std::min<uint16_t>(w.sides, 2));
  showText(r, kRangeText, w.pagerange);
  set(r, kScaleMode, CTRLATTR_Current, std::min<uint16_t>(w.scalemode, 3));
  showText(r, kScale, scaleText(w.scale));
  set(r, kTiling, CTRLATTR_State, w.tiling ? 1 : 0);
  showText(r, kOverlap, rcText(w.tilingoverlap));
  set(r, kOutput, CTRLATTR_Current, std::min<uint16_t>(w.output, 4));
  set(r, kPictures, CTRLATTR_State, w.pictures ? 1 : 0);
  // The order follows the control ids from kCollate upwards: index 3, the printer marks, goes to
  // control 143. print_general_remove lists the same fields in the same order.
  const uint16_t switches[6] = {w.collate, w.reverseorder, w.printblank, w.printermarks, w.mirror, w.negative};
  for (uint16_t i = 0; i < 6; ++i) set(r, static_cast<uint16_t>(kCollate + i), CTRLATTR_State, switches[i] ? 1 : 0);
  showRangeKind(r, w.rangekind);
  showScaleMode(r, w.scalemode);
}

// Runs when the user leaves the tab and once more for the page shown when the dialog ends, so
// print_general_accept can work from the settings without touching controls.
void print_general_remove(PrintDialog *dialog, PrintPage *page) {
  WindowHandle *r = page->subrequester;
  PrintSettings &w = dialog->working;
  w.copies = countOf(textOf(r, kCopies), w.copies);
  w.rangekind = itemOf(r, kRangeKind, 4);
  w.sides = itemOf(r, kSides, 3);
  const std::string range = textOf(r, kRangeText);
  // Copies at most one character less than the field holds; the next line then ends the text in
  // the last place, so a range that is too long is cut and still terminated.
  TV_strncpy(w.pagerange, range.c_str(), sizeof w.pagerange - 1);
  w.pagerange[sizeof w.pagerange - 1] = 0;
  w.scalemode = itemOf(r, kScaleMode, 4);
  w.scale = scaleOf(textOf(r, kScale), w.scale);
  w.tiling = stateOf(r, kTiling) ? 1 : 0;
  w.tilingoverlap = VLM_AtoRC(textOf(r, kOverlap).c_str(), nullptr, nullptr);
  w.output = itemOf(r, kOutput, 5);
  w.pictures = stateOf(r, kPictures) ? 1 : 0;
  // Pointers to the settings in the order of the control ids, so one loop can store the six
  // switches.
  uint16_t *switches[6] = {&w.collate, &w.reverseorder, &w.printblank, &w.printermarks, &w.mirror, &w.negative};
  for (uint16_t i = 0; i < 6; ++i) *switches[i] = stateOf(r, static_cast<uint16_t>(kCollate + i)) ? 1 : 0;
}

// The printer marks' offset and length, in text units; OK keeps both.
void askPrinterMarks(PrintDialog *dialog) {
  WindowHandle *marks = TV_CreateRequester(vlmApp, kMarksDialog);
  if (!marks) return;
  TV_SetWindowAttr(marks, WINATTR_SheetParent, dialog->requester, TAG_END);
  showText(marks, kMarkOffset, tcText(dialog->working.markoffset));
  showText(marks, kMarkLength, tcText(dialog->working.marklength));
  // The requester ends on control 1 or 2, and the message that ended it tells them apart: 1 takes
  // the values over, and any other ending leaves the working copy as it was.
  const WinMsg *ending = TV_DoRequester(
      marks, [](WinMsg *message) -> int32_t { return message && message->type == WINMSG_CONTROL && message->id <= 2; },
      0);
  if (ending && ending->type == WINMSG_CONTROL && ending->id == 1) {
    // The texts are read while the requester still exists; it is freed a few lines below.
    dialog->working.markoffset = VLM_AtoTC(textOf(marks, kMarkOffset).c_str(), nullptr, nullptr);
    dialog->working.marklength = VLM_AtoTC(textOf(marks, kMarkLength).c_str(), nullptr, nullptr);
  }
  TV_FreeRequester(marks);
}

// Reacts to the controls that change other controls or open a dialog. Plain fields need no case
// here, because print_general_remove reads them when the page is left.
void print_general_callback(PrintDialog *dialog, PrintPage *page, const WinMsg &message) {
  WindowHandle *r = page->subrequester;
  if (message.type != WINMSG_CONTROL) return;
  switch (message.id) {
    case kScaleMode: {
      const uint16_t mode = itemOf(r, kScaleMode, 4);
      // Actual size and thumbnails put their own scale into the field, 15% for thumbnails. Custom
      // and full page leave the text alone, so choosing custom after thumbnails starts from 15%.
      if (mode == PRINTSCALE_ACTUAL) showText(r, kScale, scaleText(PRINT_FULLSCALE));
      if (mode == PRINTSCALE_THUMBNAILS) showText(r, kScale, scaleText(kThumbnailScale));
      showScaleMode(r, mode);
      break;
    }
    case kRangeKind: showRangeKind(r, itemOf(r, kRangeKind, 4)); break;
    case kMarksButton: askPrinterMarks(dialog); break;
    default: break;
  }
}

// Writes its words from the working copy and not from the controls, which may not be attached at
// this point. Its page comes first in the accept loop, so COPIES opens the argument list.
void print_general_accept(PrintDialog *dialog, PrintPage *) {
  const PrintSettings &w = dialog->working;
  MacroCmd *command = dialog->command;
  add(command, "COPIES");
  add(command, numberText(w.copies));
  std::vector<std::string> range;
  if (rangeWords(*dialog, range))
    for (const std::string &word : range) add(command, word);
  if (w.rangekind != PRINTRANGE_PAGE) {
    add(command, "SIDES");
    add(command, _pagesidearray[std::min<uint16_t>(w.sides, 2)]);
  }
  // Full page and actual size are named by a word; custom and thumbnails give a number. Thumbnails
  // at the preset scale add THUMBNAILS ON SCALE 15%.
  switch (w.scalemode) {
    case PRINTSCALE_CUSTOM:
      add(command, "SCALE");
      add(command, scaleText(w.scale));
      break;
    case PRINTSCALE_FULLPAGE:
      add(command, "SCALE");
      add(command, "FULLPAGE");
      break;
    case PRINTSCALE_THUMBNAILS:
      addSwitch(command, "THUMBNAILS", 1);
      add(command, "SCALE");
      add(command, scaleText(w.scale));
      break;
    default:
      add(command, "SCALE");
      add(command, "ACTUAL");
      break;
  }
  // Unlike the switches below, tiling is mentioned only when it is on, since the overlap has a
  // meaning only then.
  if (w.tiling) {
    addSwitch(command, "TILING", 1);
    add(command, "TILINGOVERLAP");
    VLM_AddCmdRCOORD(command, w.tilingoverlap);
  }
  add(command, "OUTPUT");
  // The clamp to 4 agrees with the five entries print_general_remove accepts from the output
  // control.
  add(command, _outputarray[std::min<uint16_t>(w.output, 4)]);
  addSwitch(command, "PICTURES", w.pictures);
  addSwitch(command, "COLLATE", w.collate);
  addSwitch(command, "REVERSEORDER", w.reverseorder);
  addSwitch(command, "PRINTBLANK", w.printblank);
  addSwitch(command, "PRINTERMARKS", w.printermarks);
  add(command, "PRINTERMARKSOFFSET");
  VLM_AddCmdRCOORD(command, w.markoffset);
  add(command, "PRINTERMARKSLENGTH");
  VLM_AddCmdRCOORD(command, w.marklength);
  addSwitch(command, "MIRROR", w.mirror);
  addSwitch(command, "NEGATIVE", w.negative);
}

// Frees the sub-requester but not the record: the caller deletes that itself, through a pointer of
// the real type.
void freePage(PrintPage *page) {
  if (page && page->subrequester) TV_FreeSubRequester(page->subrequester);
}

// Returns 1 for an event it knows and 0 for others. After kFree the page pointer is dead, and the
// holder must not use it again.
int32_t print_general_event(uint16_t event, PrintDialog *dialog, PrintPage *page, const TagItem *tags) {
  switch (event) {
    case kFree:
      freePage(page);
      delete page;
      return 1;
    case kInstall: print_general_install(dialog, page); return 1;
    case kRemove: print_general_remove(dialog, page); return 1;
    case kAccept: print_general_accept(dialog, page); return 1;
    case kMessage:
      if (const auto *message = tagValue<const WinMsg *>(tags, kMessageTag))
        print_general_callback(dialog, page, *message);
      return 1;
    default: return 0;
  }
}

// ----------------------------------------------------------- plates page

// A number written with up to `decimals` decimals, trailing zeros and point
// dropped, and the suffix after it: 13350 hundredths gives "133.5lpi".
std::string decimalText(int32_t value, uint16_t scale, const char *suffix) {
  char buffer[48] = {};
  TV_DtoA(value, scale, "", buffer);
  std::string text = buffer;
  // Zeros are dropped only behind a decimal point. Without this test a whole number such as "100"
  // would shrink to "1".
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  return text + suffix;
}
// The number counts only when its flag is set. Without the flag the plate follows the default, and
// the stored frequency is not shown.
std::string frequencyText(const PagePlate &plate) {
  return plate.flags & PAGEPLATE_FREQUENCY ? decimalText(plate.frequency, 100, "lpi") : stringOf(kDefaultText);
}
std::string angleText(const PagePlate &plate) {
  return plate.flags & PAGEPLATE_ANGLE ? decimalText(plate.angle, 1000, stringOf(kDegreeText)) : stringOf(kDefaultText);
}

std::string plateName(const PagePlate &plate) { return talvenor::vlm::nameText(plate.name); }

std::string pageName(void *page) {
  char name[VLM_PAGENAME_SIZE] = "";
  VLM_BuildPageName(page, name);
  return name;
}

// Column widths of a row, in pixels: found again by a click's position.
constexpr uint16_t kColumnWidths[7] = {48, 8, 96, 20, 20, 64, 56};

void *rowNode(const PlateRow &row) {
  // These strings are named variables because the cells hold bare pointers into them; they must
  // live until TV_CreateNode has returned.
  const std::string page = pageName(row.page), name = plateName(row.plate), frequency = frequencyText(row.plate),
                    angle = angleText(row.plate);
  NodeRecord cells[8] = {};
  const char *texts[7] = {page.c_str(), " ", name.c_str(), nullptr, nullptr, frequency.c_str(), angle.c_str()};
  // A null text marks an icon column. Those are 3 and 4, whose values are filled in below, and the
  // same numbers appear in print_plates_callback as the columns a click can toggle.
  for (int i = 0; i < 7; ++i) {
    cells[i].type = texts[i] ? NRTYPE_TEXT : NRTYPE_ICON;
    cells[i].width = kColumnWidths[i];
    cells[i].value = reinterpret_cast<uintptr_t>(texts[i]);
  }
  cells[3].value = reinterpret_cast<uintptr_t>(
      TV_GetIcon(vlmApp, (row.plate.flags & PAGEPLATE_NOPRINT) ? kNoPrintIcon : kPrintsIcon));
  cells[4].value = reinterpret_cast<uintptr_t>(
      TV_GetIcon(vlmApp, (row.plate.flags & PAGEPLATE_OVERPRINT) ? kOverprintsIcon : kKnocksOutIcon));
  return TV_CreateNode(vlmApp, 0, NODEATTR_Record, cells, TAG_END);
}

// The list shown again from the rows, the selection kept.
void showRows(PlatesPage *page) {
  WindowHandle *r = page->subrequester;
  set(r, kPlateList, CTRLATTR_List, 0);
  // The control was given no list just before, so it does not refer to the nodes that are thrown
  // away here.
  TV_ClearList(page->list);
  for (const PlateRow &row : page->rows)
    if (void *node = rowNode(row)) TV_AddNodeTail(page->list, node);
  TV_SetReqObjAttr(r, kPlateList, CTRLATTR_List, page->list, CTRLATTR_Current, intptr_t{page->selected}, TAG_END);
}

// The controls of the selected row, or none.
void showPlate(PlatesPage *page) {
  WindowHandle *r = page->subrequester;
  // Guards the index for an empty selection and for one beyond the rows. Without a valid row the
  // controls are cleared and disabled.
  const bool chosen = page->selected >= 0 && page->selected < static_cast<int32_t>(page->rows.size());
  for (uint16_t id : {kPlatePrints, kPlateOverprints, kPlateScreen}) enable(r, id, chosen);
  const PagePlate *plate = chosen ? &page->rows[static_cast<size_t>(page->selected)].plate : nullptr;
  // One of the two flags is enough to tick the box. savePlate later sets or clears both together,
  // so frequency and angle are switched as a pair.
  const bool screen = plate && (plate->flags & (PAGEPLATE_FREQUENCY | PAGEPLATE_ANGLE));
  set(r, kPlatePrints, CTRLATTR_State, plate && !(plate->flags & PAGEPLATE_NOPRINT) ? 1 : 0);
  set(r, kPlateOverprints, CTRLATTR_State, plate && (plate->flags & PAGEPLATE_OVERPRINT) ? 1 : 0);
  set(r, kPlateScreen, CTRLATTR_State, screen ? 1 : 0);
  showText(r, kPlateFrequency, screen ? decimalText(plate->frequency, 100, "") : "");
  showText(r, kPlateAngle, screen ? decimalText(plate->angle, 1000, "") : "");
  enable(r, kPlateFrequency, screen);
  enable(r, kPlateAngle, screen);
}

// The selected row from the controls.
void savePlate(PlatesPage *page) {
  // Without a selection the controls belong to no row, and there is nothing to store.
  if (page->selected < 0 || page->selected >= static_cast<int32_t>(page->rows.size())) return;
  WindowHandle *r = page->subrequester;
  PagePlate &plate = page->rows[static_cast<size_t>(page->selected)].plate;
  // Both bits are cleared first and then set from the boxes, so an unticked box really removes its
  // flag. Note that the first box is reversed: ticked means that NOPRINT is absent.
  plate.flags &= static_cast<uint16_t>(~(PAGEPLATE_NOPRINT | PAGEPLATE_OVERPRINT));
  if (!stateOf(r, kPlatePrints)) plate.flags |= PAGEPLATE_NOPRINT;
  if (stateOf(r, kPlateOverprints)) plate.flags |= PAGEPLATE_OVERPRINT;
  if (stateOf(r, kPlateScreen)) {
    plate.flags |= PAGEPLATE_FREQUENCY | PAGEPLATE_ANGLE;
    // Kept in hundredths, as decimalText expects: "133.5" becomes 13350. The angle below is in
    // thousandths, so "45" becomes 45000.
    plate.frequency = TV_AtoD(textOf(r, kPlateFrequency).c_str(), 100, nullptr, nullptr);
    plate.angle = TV_AtoD(textOf(r, kPlateAngle).c_str(), 1000, nullptr, nullptr);
  } else {
    // The flags go but the two numbers stay in the record, so ticking the box again brings the old
    // screen back.
    plate.flags &= static_cast<uint16_t>(~(PAGEPLATE_FREQUENCY | PAGEPLATE_ANGLE));
  }
}

// The plate's earlier change in this dialog, if any, on the fresh row.
void applyChange(const PrintDialog &dialog, PlateRow &row) {
  // Searches from the newest entry, because each visit to the page adds its rows again. A plate is
  // the same when page, kind and name agree, the name without regard to case.
  for (auto change = dialog.plateChanges.rbegin(); change != dialog.plateChanges.rend(); ++change)
    if (change->page == row.page && (change->plate.flags & PAGEPLATE_KIND) == (row.plate.flags & PAGEPLATE_KIND) &&
        TV_stricmp(plateName(change->plate).c_str(), plateName(row.plate).c_str()) == 0) {
      row.plate = change->plate;
      return;
    }
}

// The rows are made anew on each visit, since the range or the output may have been changed on the
// general page meanwhile. Edits from earlier visits come back through applyChange.
void print_plates_install(PrintDialog *dialog, PlatesPage *page) {
  TV_AddSubRequester(dialog->requester, page->subrequester, kTabs);
  page->rows.clear();
  page->selected = -1;
  const uint16_t mode = dialog->working.output;
  uint32_t count = 0;
  // Plates are listed from PRINTOUTPUT_SEPARATIONS upwards. For lower output kinds the count stays
  // 0 and the page shows an empty list.
  void **pages = mode >= PRINTOUTPUT_SEPARATIONS ? build_pagearray(*dialog, count) : nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    List *plates = VLM_BuildPagePlateList(pages[i], mode);
    for (void *node = TV_FirstNode(plates); node; node = TV_NextNode(node)) {
      // The plate is copied out of its node because the list is freed after the loop; the edits go
      // into this copy.
      PlateRow row{*static_cast<PagePlate *>(node), pages[i]};
      applyChange(*dialog, row);
      page->rows.push_back(row);
    }
    TV_FreeList(plates);
  }
  // Just the array is freed. The rows hold the page pointers that were stored in it, not addresses
  // inside it.
  if (pages) TV_MFree(pages);
  showRows(page);
  showPlate(page);
}

// The plates as the page left them wait for Print.
void print_plates_remove(PrintDialog *dialog, PlatesPage *page) {
  // The selected row is taken from the controls first, in case a field was typed into but has sent
  // no message yet.
  savePlate(page);
  // Untouched rows are added as well. With 5 rows, leaving the page twice gives 10 entries; Print
  // runs them in this order, so the later state of a plate is the one that stays.
  dialog->plateChanges.insert(dialog->plateChanges.end(), page->rows.begin(), page->rows.end());
  page->rows.clear();
  page->selected = -1;
  set(page->subrequester, kPlateList, CTRLATTR_List, 0);
  TV_ClearList(page->list);
}

// The column a click at x (in the list's own pixels) hit, -1 past the last.
int32_t findnamefield(int32_t x) {
  // Adds up the widths until the click lies to the left of the sum. The right edges are 48, 56,
  // 152, 172, 192, 256 and 312, so x = 160 gives column 3, and x = 312 gives -1.
  int32_t right = 0;
  for (int32_t column = 0; column < 7; ++column) {
    right += kColumnWidths[column];
    if (x < right) return column;
  }
  return -1;
}

// A handled message changes the row and then falls through to showRows and showPlate at the end.
// Messages that change nothing return early and avoid the rebuild.
void print_plates_callback(PrintDialog *dialog, PlatesPage *page, const WinMsg &message) {
  if (message.type != WINMSG_CONTROL) return;
  WindowHandle *r = page->subrequester;
  const bool chosen = page->selected >= 0 && page->selected < static_cast<int32_t>(page->rows.size());
  switch (message.id) {
    case kPlateList: {
      const auto row = static_cast<int32_t>(static_cast<intptr_t>(get(r, kPlateList, CTRLATTR_Current)));
      // The first click on a row selects it; a click on the row already selected edits it.
      if (row == page->selected && chosen) {
        // A second click on the selected row changes the column it hit.
        CtrlHandle *list = getcontrol(static_cast<CtrlHandle *>(dialog->requester->maintree), kPlateList);
        PagePlate &plate = page->rows[static_cast<size_t>(row)].plate;
        // The message counts from the window, so the list's own position is taken off to get the x
        // that findnamefield expects. A list that cannot be found gives -1, which changes nothing.
        switch (list ? findnamefield(message.x - list->x) : -1) {
          case 3: plate.flags ^= PAGEPLATE_NOPRINT; break;
          case 4: plate.flags ^= PAGEPLATE_OVERPRINT; break;
          // Frequency and angle share one action: a click on either switches the screen of the
          // plate between its own values and the default.
          case 5:
          case 6:
            if (plate.flags & (PAGEPLATE_FREQUENCY | PAGEPLATE_ANGLE))
              plate.flags &= static_cast<uint16_t>(~(PAGEPLATE_FREQUENCY | PAGEPLATE_ANGLE));
            else
              plate.flags |= PAGEPLATE_FREQUENCY | PAGEPLATE_ANGLE;
            break;
          default: return;
        }
      } else {
        // The controls still show the old row here, so it must be stored before the selection
        // moves. In the other order its values would land in the newly chosen row.
        savePlate(page);
        page->selected = row >= 0 && row < static_cast<int32_t>(page->rows.size()) ? row : -1;
      }
      break;
    }
    case kPlatePrints:
    case kPlateOverprints:
    case kPlateFrequency:
    case kPlateAngle: savePlate(page); break;
    // Handled apart from the other controls because savePlate would read the still empty number
    // fields over the kept frequency and angle. Only the flags change here, and showPlate then
    // fills in the kept numbers.
    case kPlateScreen:
      if (chosen) {
        PagePlate &plate = page->rows[static_cast<size_t>(page->selected)].plate;
        if (stateOf(r, kPlateScreen))
          plate.flags |= PAGEPLATE_FREQUENCY | PAGEPLATE_ANGLE;
        else
          plate.flags &= static_cast<uint16_t>(~(PAGEPLATE_FREQUENCY | PAGEPLATE_ANGLE));
      }
      break;
    default: return;
  }
  showRows(page);
  showPlate(page);
}

int32_t print_plates_event(uint16_t event, PrintDialog *dialog, PrintPage *base, const TagItem *tags) {
  // The cast holds because Rprint_document creates the page with this event function as a
  // PlatesPage.
  auto *page = static_cast<PlatesPage *>(base);
  switch (event) {
    case kFree:
      // The sub-requester goes first, as its list control may still refer to the list freed next.
      freePage(page);
      TV_FreeList(page->list);
      delete page;
      return 1;
    case kInstall: print_plates_install(dialog, page); return 1;
    case kRemove: print_plates_remove(dialog, page); return 1;
    // Adds no words to the PrintDocument line: plates have their own command lines, which run
    // before it.
    case kAccept: return 1;
    case kMessage:
      if (const auto *message = tagValue<const WinMsg *>(tags, kMessageTag))
        print_plates_callback(dialog, page, *message);
      return 1;
    default: return 0;
  }
}

// One SetPagePlate line for a plate row.
void setPagePlate(const PlateRow &row) {
  MacroCmd *command = TV_BeginCmd(vlmApp, "SETPAGEPLATE");
  if (!command) return;
  char *path = nullptr;
  // A master page has a path builder of its own. Others are named by parent and page number, and a
  // spread by the number of its first page.
  if (talvenor::vlm::typeOf(row.page) == NODETYPE_MPG) {
    add(command, "MPG");
    path = VLM_BuildMPGPath(static_cast<MPG *>(row.page), 1);
  } else {
    add(command, "PAGE");
    const int32_t number = talvenor::vlm::typeOf(row.page) == NODETYPE_SPREAD ? static_cast<Spread *>(row.page)->first
                                                                              : static_cast<Page *>(row.page)->number;
    path = VLM_BuildPagePath(VLM_ParentLE(row.page), number, 1);
  }
  add(command, path ? path : "");
  TV_FreeString(path);
  const PagePlate &plate = row.plate;
  const std::string name = plateName(plate);
  switch (plate.flags & PAGEPLATE_KIND) {
    case PAGEPLATE_SPOT:
      add(command, "SPOT");
      add(command, name);
      break;
    default: {
      static const struct {
        uint16_t kind;
        const char *word;
      } process[] = {{PAGEPLATE_CYAN, "Cyan"},
                     {PAGEPLATE_MAGENTA, "Magenta"},
                     {PAGEPLATE_YELLOW, "Yellow"},
                     {PAGEPLATE_BLACK, "Black"}};
      add(command, "PROCESS");
      // The word for a kind that is neither spot nor in the table.
      const char *word = "Black";
      for (const auto &entry : process)
        if ((plate.flags & PAGEPLATE_KIND) == entry.kind) word = entry.word;
      add(command, word);
      break;
    }
  }
  add(command, (plate.flags & PAGEPLATE_NOPRINT) ? "NOPRINT" : "PRINT");
  add(command, (plate.flags & PAGEPLATE_OVERPRINT) ? "OVERPRINT" : "KNOCKOUT");
  add(command, "FREQUENCY");
  // The command takes the fixed word DEFAULT, whereas frequencyText gives the user the program's
  // own text for the same state.
  add(command, plate.flags & PAGEPLATE_FREQUENCY ? decimalText(plate.frequency, 100, "lpi") : std::string("DEFAULT"));
  add(command, "ANGLE");
  add(command,
      plate.flags & PAGEPLATE_ANGLE ? decimalText(plate.angle, 1000, stringOf(kDegreeText)) : std::string("DEFAULT"));
  TV_ExecuteCmd(command);
}

// ------------------------------------------------------- imposition page

void showImpositionFields(PrintDialog *dialog, WindowHandle *r, uint16_t kind) {
  const PrintSettings &w = dialog->working;
  const bool signature = kind == PRINTIMPOSE_SIGNATURE, repeating = kind == PRINTIMPOSE_REPEATING;
  // Two number fields serve both kinds: first and second for a signature, columns and rows for
  // repeating. That is why they must be read back before the kind changes.
  show(r, kFirstNumber, signature || repeating);
  show(r, kSecondNumber, signature || repeating);
  show(r, kOffset, signature);
  show(r, kHGap, repeating);
  show(r, kVGap, repeating);
  if (signature) {
    showText(r, kFirstNumber, numberText(w.signaturefirst));
    showText(r, kSecondNumber, numberText(w.signaturesecond));
    showText(r, kOffset, rcText(w.signatureoffset));
  } else if (repeating) {
    showText(r, kFirstNumber, numberText(w.repeatcolumns));
    showText(r, kSecondNumber, numberText(w.repeatrows));
    showText(r, kHGap, hcText(w.repeathgap));
    showText(r, kVGap, vcText(w.repeatvgap));
  }
}

// The kind must be the one the fields show at the moment. With the other kind, the shared number
// fields would store columns and rows as signature numbers, or the reverse.
void readImpositionFields(PrintDialog *dialog, WindowHandle *r, uint16_t kind) {
  PrintSettings &w = dialog->working;
  if (kind == PRINTIMPOSE_SIGNATURE) {
    w.signaturefirst = countOf(textOf(r, kFirstNumber), w.signaturefirst);
    w.signaturesecond = countOf(textOf(r, kSecondNumber), w.signaturesecond);
    w.signatureoffset = VLM_AtoRC(textOf(r, kOffset).c_str(), nullptr, nullptr);
  } else if (kind == PRINTIMPOSE_REPEATING) {
    w.repeatcolumns = countOf(textOf(r, kFirstNumber), w.repeatcolumns);
    w.repeatrows = countOf(textOf(r, kSecondNumber), w.repeatrows);
    w.repeathgap = VLM_AtoHC(textOf(r, kHGap).c_str(), nullptr, nullptr);
    w.repeatvgap = VLM_AtoVC(textOf(r, kVGap).c_str(), nullptr, nullptr);
  }
}

// A value outside the range of int16_t must not be converted directly, as the result would be
// undefined. Very large drawings are cut here, so 40000 becomes 30000.
int16_t pixel(double value) { return static_cast<int16_t>(std::clamp(value, -30000.0, 30000.0)); }

// The sheet with the pages it takes, scaled into the control.
void drawPreview(PrintDialog *dialog, WindowHandle *r) {
  // Called on install as well as for messages, so it may come before the window is open; then
  // there is nothing to draw on yet.
  if (!dialog->open) return;
  auto *draw = reinterpret_cast<DrawHandle *>(get(r, kPreview, CTRLATTR_DrawHandle));
  if (!draw) return;
  const auto width = static_cast<int32_t>(TV_GetDrawAttr(draw, DRAWATTR_Width));
  const auto height = static_cast<int32_t>(TV_GetDrawAttr(draw, DRAWATTR_Height));
  TV_BeginDraw(draw);
  TV_SetForePen(draw, dialog->white);
  TV_DrawFilledBoxXY(draw, 0, 0, pixel(width - 1), pixel(height - 1));
  COORD paperwidth = 0, paperheight = 0;
  TVD_GetDefaultOutputAttr(gd->display, DEFATTR_PrintSetup, dialog->document->printsetup, DEFATTR_PageWidth,
                           &paperwidth, DEFATTR_PageHeight, &paperheight, TAG_END);
  const int32_t roomx = width - 2 * kPreviewMargin, roomy = height - 2 * kPreviewMargin;
  // Without a paper size or enough room the scale below would divide by zero or turn negative. The
  // drawing was begun already, so it is ended before leaving.
  if (paperwidth <= 0 || paperheight <= 0 || roomx <= 0 || roomy <= 0) {
    TV_EndDraw(draw);
    return;
  }
  // Paper units per pixel. The larger of the two ratios is taken so that both directions fit:
  // paper of 200 by 300 in a room of 100 by 100 gives 3, and the sheet is 67 by 100 pixels.
  const double scale = std::max(double(paperwidth) / roomx, double(paperheight) / roomy);
  const double left = (width - paperwidth / scale) / 2, top = (height - paperheight / scale) / 2;
  TV_SetForePen(draw, dialog->black);
  TV_DrawBoxXY(draw, pixel(left), pixel(top), pixel(left + paperwidth / scale), pixel(top + paperheight / scale));
  const PrintSettings &w = dialog->working;
  uint32_t count = 0;
  // Normal imposition shows the bare sheet, so the page list is built only for the other kinds.
  void **pages = w.imposition == PRINTIMPOSE_NORMAL ? nullptr : build_pagearray(*dialog, count);
  if (pages && count) {
    CBBox rect{};
    // The first page stands for the rest: its size is used for every cell in the drawing.
    VLM_GetPageDimensions(pages[0], &rect);
    double pw = double(rect.right) - rect.left, ph = double(rect.bottom) - rect.top;
    if (w.scalemode == PRINTSCALE_CUSTOM || w.scalemode == PRINTSCALE_THUMBNAILS) {
      pw = pw * w.scale / PRINT_FULLSCALE;
      ph = ph * w.scale / PRINT_FULLSCALE;
    }
    int32_t columns = 0, rows = 0;
    double hgap = 0, vgap = 0;
    if (w.imposition == PRINTIMPOSE_REPEATING) {
      columns = w.repeatcolumns, rows = w.repeatrows, hgap = w.repeathgap, vgap = w.repeatvgap;
    } else {
      // A signature is drawn as a grid of first by second number with no gaps; just repeating has
      // its own.
      columns = w.signaturefirst, rows = w.signaturesecond;
    }
    // Counts can reach 9999 in the fields. The limit keeps the loop to at most 10,000 cells.
    columns = std::min(columns, 100), rows = std::min(rows, 100);
    // Centres the whole grid on the paper. With paper 600 wide, 2 columns of 200 and a gap of 20,
    // the margin is (600 - 20 - 400) / 2 = 90, and the second column starts at 310.
    const double x0 = (double(paperwidth) - (columns - 1) * hgap - columns * pw) / 2;
    const double y0 = (double(paperheight) - rows * ph - (rows - 1) * vgap) / 2;
    for (int32_t row = 0; row < rows; ++row)
      for (int32_t column = 0; column < columns; ++column) {
        const double x = left + (x0 + column * (pw + hgap)) / scale, y = top + (y0 + row * (ph + vgap)) / scale;
        TV_SetForePen(draw, dialog->grey);
        TV_DrawFilledBoxXY(draw, pixel(x), pixel(y), pixel(x + pw / scale), pixel(y + ph / scale));
        TV_SetForePen(draw, dialog->black);
        TV_DrawBoxXY(draw, pixel(x), pixel(y), pixel(x + pw / scale), pixel(y + ph / scale));
      }
  }
  // Outside the block above, because an array may come back with a count of 0 and still has to be
  // freed.
  if (pages) TV_MFree(pages);
  TV_EndDraw(draw);
}

void print_imposition_install(PrintDialog *dialog, PrintPage *page) {
  WindowHandle *r = page->subrequester;
  TV_AddSubRequester(dialog->requester, r, kTabs);
  set(r, kImposition, CTRLATTR_Current, std::min<uint16_t>(dialog->working.imposition, 2));
  showImpositionFields(dialog, r, dialog->working.imposition);
  drawPreview(dialog, r);
}

void print_imposition_remove(PrintDialog *dialog, PrintPage *page) {
  WindowHandle *r = page->subrequester;
  // The item and the fields agree here, since print_imposition_callback swaps the fields as soon
  // as another kind is chosen.
  dialog->working.imposition = itemOf(r, kImposition, 3);
  readImpositionFields(dialog, r, dialog->working.imposition);
}

void print_imposition_callback(PrintDialog *dialog, PrintPage *page, const WinMsg &message) {
  WindowHandle *r = page->subrequester;
  if (message.type == WINMSG_CONTROL) {
    if (message.id == kImposition) {
      // Three steps in fixed order: store the fields under the old kind, take the new kind, then
      // fill the fields for it. Otherwise the shared numbers would be stored under the wrong kind.
      readImpositionFields(dialog, r, dialog->working.imposition);
      dialog->working.imposition = itemOf(r, kImposition, 3);
      showImpositionFields(dialog, r, dialog->working.imposition);
    } else if (message.id >= kFirstNumber && message.id <= kVGap) {
      readImpositionFields(dialog, r, dialog->working.imposition);
    }
  }
  // Redraws after control, open and refresh messages. A draw message counts only when it is meant
  // for the preview control.
  if (message.type != WINMSG_DRAWCONTROL || message.id == kPreview) drawPreview(dialog, r);
}

// The values after SIGNATURE and REPEATING have no keywords of their own, so their order gives
// them their meaning: first, second, offset, or columns, rows, horizontal gap, vertical gap.
void print_imposition_accept(PrintDialog *dialog, PrintPage *) {
  const PrintSettings &w = dialog->working;
  MacroCmd *command = dialog->command;
  add(command, "IMPOSITION");
  if (w.imposition == PRINTIMPOSE_SIGNATURE) {
    add(command, "SIGNATURE");
    add(command, numberText(w.signaturefirst));
    add(command, numberText(w.signaturesecond));
    VLM_AddCmdRCOORD(command, w.signatureoffset);
  } else if (w.imposition == PRINTIMPOSE_REPEATING) {
    add(command, "REPEATING");
    add(command, numberText(w.repeatcolumns));
    add(command, numberText(w.repeatrows));
    VLM_AddCmdHCOORD(command, w.repeathgap);
    VLM_AddCmdVCOORD(command, w.repeatvgap);
  } else {
    add(command, "NORMAL");
  }
}

int32_t print_imposition_event(uint16_t event, PrintDialog *dialog, PrintPage *page, const TagItem *tags) {
  switch (event) {
    case kFree:
      freePage(page);
      delete page;
      return 1;
    case kInstall: print_imposition_install(dialog, page); return 1;
    case kRemove: print_imposition_remove(dialog, page); return 1;
    case kAccept: print_imposition_accept(dialog, page); return 1;
    case kMessage:
      if (const auto *message = tagValue<const WinMsg *>(tags, kMessageTag))
        print_imposition_callback(dialog, page, *message);
      return 1;
    default: return 0;
  }
}

// ------------------------------------------------------------ merge page

std::string variableName(const Variable &variable) { return talvenor::vlm::nameText(variable.name); }

bool isMerge(const Variable &variable) { return (variable.flags & VARIABLEFLAG_MERGE) != 0; }

// Collects pointers to the document's own variables, not copies: a change made through them is a
// change in the document.
std::vector<Variable *> variablesOf(const Document &document) {
  std::vector<Variable *> all;
  for (void *node = TV_FirstNode(document.le.variables); node; node = TV_NextNode(node))
    all.push_back(static_cast<Variable *>(node));
  return all;
}

// Columns count from 1. If two variables carried the same number, the first in the document's list
// would be returned; a column without a variable gives null.
Variable *mergeVariable(const Document &document, uint32_t column) {
  for (Variable *variable : variablesOf(document))
    if (isMerge(*variable) && variable->column == column) return variable;
  return nullptr;
}

// Gives 0 when no variable is used for merging, so the first one assigned gets column 1.
uint32_t largestColumn(const Document &document) {
  uint32_t largest = 0;
  for (Variable *variable : variablesOf(document))
    if (isMerge(*variable)) largest = std::max(largest, variable->column);
  return largest;
}

// The first line of the file's first 2,000 bytes, split at TAB.
void readSamples(MergePage *page, const char *path) {
  // Cleared before the file is opened, so a missing or unreadable file leaves no samples of the
  // previous one.
  page->samples.clear();
  FileHandle *file = path && *path ? TV_OpenFile(vlmApp, path, OSFILE_MODE_READ, TAG_END) : nullptr;
  if (!file) return;
  char buffer[2000];
  uint32_t got = 0;
  TV_ReadFileV(file, buffer, sizeof buffer, &got);
  TV_CloseFile(file);
  if (got == 0) return;
  std::string line(buffer, std::min<size_t>(got, sizeof buffer));
  // When there is no line end in the buffer the search gives the largest size value, and the
  // minimum keeps the whole text.
  line.resize(std::min(line.size(), line.find_first_of("\r\n")));
  size_t from = 0;
  // Takes the text before each TAB; the line after the loop adds the rest. "Name", TAB, "City"
  // gives two samples, and a TAB at the end of the line gives a last empty one.
  for (size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
    page->samples.push_back(line.substr(from, tab - from));
  page->samples.push_back(line.substr(from));
}

void refreshLists(PrintDialog *dialog, MergePage *page) {
  WindowHandle *r = page->subrequester;
  const Document &document = *dialog->document;
  set(r, kColumns, CTRLATTR_List, 0);
  set(r, kVariable, CTRLATTR_List, 0);
  TV_ClearList(page->columns);
  TV_ClearList(page->variables);
  const std::string none = std::string(" ") + stringOf(kNoVariableText);
  // Enough rows for both the file and the assigned columns. With 3 samples and a largest column of
  // 5 there are 5 rows, and the last two show "?" as their sample.
  const uint32_t n = std::max<uint32_t>(static_cast<uint32_t>(page->samples.size()), largestColumn(document));
  for (uint32_t i = 1; i <= n; ++i) {
    Variable *variable = mergeVariable(document, i);
    const std::string name = variable ? variableName(*variable) : none;
    const std::string sample = i <= page->samples.size() ? page->samples[i - 1] : "?";
    NodeRecord cells[3] = {};
    cells[0].type = NRTYPE_TEXT, cells[0].width = 120, cells[0].value = reinterpret_cast<uintptr_t>(name.c_str());
    cells[1].type = NRTYPE_TEXT, cells[1].value = reinterpret_cast<uintptr_t>(sample.c_str());
    if (void *row = TV_CreateNode(vlmApp, 0, NODEATTR_Record, cells, NODEATTR_UserData, variable, TAG_END))
      TV_AddNodeTail(page->columns, row);
  }
  if (void *entry = TV_CreateNode(vlmApp, 0, NODEATTR_Name, none.c_str(), TAG_END))
    TV_AddNodeTail(page->variables, entry);
  std::vector<Variable *> all = variablesOf(document);
  // One or two variables keep the document's order. From three on they are sorted by name without
  // regard to case, equal names staying in their order.
  if (all.size() >= 3)
    std::stable_sort(all.begin(), all.end(), [](const Variable *a, const Variable *b) {
      return TV_stricmp(variableName(*a).c_str(), variableName(*b).c_str()) < 0;
    });
  for (Variable *variable : all)
    if (void *entry = TV_CreateNode(vlmApp, 0, NODEATTR_Name, variableName(*variable).c_str(), NODEATTR_UserData,
                                    variable, TAG_END))
      TV_AddNodeTail(page->variables, entry);
  // The selection may point past the end once the lists have become shorter; it is dropped then.
  if (page->selected >= static_cast<int32_t>(n)) page->selected = -1;
  TV_SetReqObjAttr(r, kColumns, CTRLATTR_List, page->columns, CTRLATTR_Current, intptr_t{page->selected}, TAG_END);
  set(r, kVariable, CTRLATTR_List, reinterpret_cast<uintptr_t>(page->variables));
  const bool chosen = page->selected >= 0;
  for (uint16_t id : {kInsertColumn, kDeleteColumn, kVariable}) enable(r, id, chosen && stateOf(r, kMerge));
  if (chosen) {
    const Variable *variable = mergeVariable(document, static_cast<uint32_t>(page->selected) + 1);
    // Entry 0 is the "(none)" line without a variable, so the search starts at the second node
    // with position 1. If nothing matches, "(none)" is chosen.
    intptr_t entry = 0, position = 1;
    for (void *node = TV_NextNode(TV_FirstNode(page->variables)); node; node = TV_NextNode(node), ++position)
      if (variable && TV_GetNodeAttr(node, NODEATTR_UserData) == reinterpret_cast<uintptr_t>(variable))
        entry = position;
    set(r, kVariable, CTRLATTR_Current, static_cast<uintptr_t>(entry));
  }
}

// Shows the page for the state of the merge box. The working copy is left alone, even when the
// fields are blanked.
void refreshMerge(PrintDialog *dialog, MergePage *page) {
  WindowHandle *r = page->subrequester;
  const bool on = stateOf(r, kMerge);
  // Covers the whole id range from 601 to 611. It comes before refreshLists, which then disables
  // the column buttons and the variable list again if no row is selected.
  for (uint16_t id = kColumns; id <= kChooseFile; ++id) enable(r, id, on);
  if (!on) {
    for (uint16_t id : {kMergeFile, kFirstRecord, kLastRecord}) showText(r, id, "");
    set(r, kColumns, CTRLATTR_List, 0);
    set(r, kVariable, CTRLATTR_List, 0);
    TV_ClearList(page->columns);
    TV_ClearList(page->variables);
    return;
  }
  const PrintSettings &w = dialog->working;
  showText(r, kMergeFile, w.mergefile ? w.mergefile : "");
  // A record number of 0 means that no limit is set, and it is shown as an empty field.
  showText(r, kFirstRecord, w.firstrecord ? numberText(w.firstrecord) : "");
  showText(r, kLastRecord, w.lastrecord ? numberText(w.lastrecord) : "");
  refreshLists(dialog, page);
}

// The copy is made before the old path is freed, so running out of memory keeps the old one and
// returns false. An empty path stores null, which print_merge_accept turns into ASK.
bool takeMergeFile(PrintSettings &w, const std::string &path) {
  char *copy = path.empty() ? nullptr : TV_DuplicateString(vlmApp, path.c_str());
  if (!path.empty() && !copy) return false;
  TV_FreeString(w.mergefile);
  w.mergefile = copy;
  return true;
}

void print_merge_install(PrintDialog *dialog, MergePage *page) {
  WindowHandle *r = page->subrequester;
  TV_AddSubRequester(dialog->requester, r, kTabs);
  set(r, kMerge, CTRLATTR_State, dialog->working.mailmerge ? 1 : 0);
  refreshMerge(dialog, page);
}

void print_merge_remove(PrintDialog *dialog, MergePage *page) {
  WindowHandle *r = page->subrequester;
  PrintSettings &w = dialog->working;
  w.mailmerge = stateOf(r, kMerge) ? 1 : 0;
  // With merging off the fields were blanked by refreshMerge. Reading them would wipe the file and
  // record numbers still held in the working copy.
  if (!w.mailmerge) return;
  w.firstrecord = std::max(TV_AtoI(textOf(r, kFirstRecord).c_str()), 0);
  w.lastrecord = std::max(TV_AtoI(textOf(r, kLastRecord).c_str()), 0);
  takeMergeFile(w, textOf(r, kMergeFile));
}

// For use after a change to the variables: it reports the document's layout element as changed and
// rebuilds both lists, whose names and positions may be out of date.
void mergeChanged(PrintDialog *dialog, MergePage *page) {
  VLM_LayoutElementChanged(&dialog->document->le);
  refreshLists(dialog, page);
}

void print_merge_callback(PrintDialog *dialog, MergePage *page, const WinMsg &message) {
  if (message.type != WINMSG_CONTROL) return;
  WindowHandle *r = page->subrequester;
  Document &document = *dialog->document;
  // The selected row, counted from 0; its column number is s + 1. No selection also gives 0, which
  // is why the column cases test page->selected first.
  const auto s = static_cast<uint32_t>(page->selected < 0 ? 0 : page->selected);
  switch (message.id) {
    case kMerge:
      dialog->working.mailmerge = stateOf(r, kMerge) ? 1 : 0;
      if (dialog->working.mailmerge) readSamples(page, dialog->working.mergefile);
      refreshMerge(dialog, page);
      break;
    case kColumns: {
      const auto row = static_cast<int32_t>(static_cast<intptr_t>(get(r, kColumns, CTRLATTR_Current)));
      page->selected = row;
      refreshLists(dialog, page);
      break;
    }
    case kAssignNext: {
      // The first variable in the document's order that is not yet merged gets the number after
      // the largest. If they are all merged already, no variable changes.
      const uint32_t next = largestColumn(document) + 1;
      for (Variable *variable : variablesOf(document))
        if (!isMerge(*variable)) {
          variable->flags |= VARIABLEFLAG_MERGE;
          variable->column = next;
          break;
        }
      mergeChanged(dialog, page);
      break;
    }
    case kInsertColumn:
      if (page->selected < 0) break;
      for (Variable *variable : variablesOf(document))
        if (isMerge(*variable) && variable->column > s) ++variable->column;
      mergeChanged(dialog, page);
      break;
    case kDeleteColumn:
      if (page->selected < 0) break;
      // The column's variable is released first and the later ones then move down. With row 1
      // selected, column 2 is released and column 3 becomes 2. The other order would give two
      // variables the same number for a moment.
      if (Variable *variable = mergeVariable(document, s + 1)) variable->flags &= ~VARIABLEFLAG_MERGE;
      for (Variable *variable : variablesOf(document))
        if (isMerge(*variable) && variable->column > s + 1) --variable->column;
      mergeChanged(dialog, page);
      break;
    case kVariable: {
      if (page->selected < 0) break;
      // Released before the new choice is set, so the column does not end up with two variables.
      // Choosing "(none)" stops here and leaves the column empty.
      if (Variable *variable = mergeVariable(document, s + 1)) variable->flags &= ~VARIABLEFLAG_MERGE;
      const auto entry = static_cast<intptr_t>(get(r, kVariable, CTRLATTR_Current));
      void *node = entry > 0 ? TV_FindNodePos(page->variables, static_cast<int32_t>(entry)) : nullptr;
      if (auto *chosen = node ? reinterpret_cast<Variable *>(TV_GetNodeAttr(node, NODEATTR_UserData)) : nullptr) {
        chosen->flags |= VARIABLEFLAG_MERGE;
        // A variable that already had another column moves here, since it holds a single column
        // number.
        chosen->column = s + 1;
      }
      mergeChanged(dialog, page);
      break;
    }
    case kDefineVariables:
      Rdefine_variables();
      // The variables may have been changed in that dialog, and the list nodes hold pointers to
      // them, so both lists are built again.
      refreshLists(dialog, page);
      break;
    case kMergeFile: takeMergeFile(dialog->working, textOf(r, kMergeFile)); break;
    case kChooseFile: {
      const std::string chosen = talvenor::vlm::print::chooseMergeFile(textOf(r, kMergeFile).c_str());
      // No file was chosen; the earlier one stays.
      if (chosen.empty()) break;
      takeMergeFile(dialog->working, chosen);
      showText(r, kMergeFile, chosen);
      readSamples(page, chosen.c_str());
      refreshLists(dialog, page);
      break;
    }
    default: break;
  }
}

void print_merge_accept(PrintDialog *dialog, MergePage *) {
  const PrintSettings &w = dialog->working;
  MacroCmd *command = dialog->command;
  addSwitch(command, "MAILMERGE", w.mailmerge);
  // The file and record words would have no use without merging, so the line ends with MAILMERGE
  // OFF.
  if (!w.mailmerge) return;
  if (w.mergefile && *w.mergefile) {
    add(command, "FILE");
    add(command, w.mergefile);
  } else {
    add(command, "ASK");
  }
  if (w.firstrecord) {
    add(command, "FIRSTRECORD");
    add(command, numberText(w.firstrecord));
  }
  if (w.lastrecord) {
    add(command, "LASTRECORD");
    add(command, numberText(w.lastrecord));
  }
}

int32_t print_merge_event(uint16_t event, PrintDialog *dialog, PrintPage *base, const TagItem *tags) {
  auto *page = static_cast<MergePage *>(base);
  switch (event) {
    case kFree:
      freePage(page);
      TV_FreeList(page->columns);
      TV_FreeList(page->variables);
      delete page;
      return 1;
    case kInstall: print_merge_install(dialog, page); return 1;
    case kRemove: print_merge_remove(dialog, page); return 1;
    case kAccept: print_merge_accept(dialog, page); return 1;
    case kMessage:
      if (const auto *message = tagValue<const WinMsg *>(tags, kMessageTag))
        print_merge_callback(dialog, page, *message);
      return 1;
    default: return 0;
  }
}

// ------------------------------------------------------------ the dialog

template <class Record>
PrintPage *makePage(PageEvent event, uint16_t id) {
  // Value initialisation, so the list pointers start out null. A failure here or below gives null,
  // and the tab of a missing page cannot be chosen in print_callback.
  auto *page = new (std::nothrow) Record();
  if (!page) return nullptr;
  page->event = event;
  page->subrequester = TV_CreateSubRequester(vlmApp, id);
  if (!page->subrequester) {
    delete page;
    return nullptr;
  }
  return page;
}

// The single way events reach a page once the dialog is built. A page that could not be made is
// passed over with the result 0.
int32_t sendPage(PrintDialog *dialog, uint16_t index, uint16_t event, const WinMsg *message = nullptr) {
  PrintPage *page = index < dialog->pagecount ? dialog->pages[index] : nullptr;
  if (!page) return 0;
  const TagItem tags[] = {{kMessageTag, reinterpret_cast<uintptr_t>(message)}, {TAG_END, 0}};
  return page->event(event, dialog, page, tags);
}

// The printer's name in control 20 and the wording of control 1; false
// when the printer's defaults cannot be read.
bool showPrinter(PrintDialog *dialog) {
  // With a null dialog this is just the test whether the defaults can be read, which
  // Rprint_document makes before it builds anything.
  uint16_t toFile = 0;
  char name[TVD_PRINTERNAME_SIZE] = {};
  if (!TVD_GetDefaultOutputAttr(gd->display, DEFATTR_ToFile, &toFile, DEFATTR_Printer, name, TAG_END)) return false;
  if (dialog) {
    TV_SetReqObjAttr(dialog->requester, kPrintButton, CTRLATTR_Label, stringOf(toFile ? kSaveText : kPrintText),
                     TAG_END);
    showText(dialog->requester, kPrinterName, name);
  }
  return true;
}

// A result of 1 ends the requester and 0 keeps it running. The dialog comes from the window's user
// data, which has to be set before the requester runs.
int32_t print_callback(WinMsg *message) {
  if (!message) return 0;
  auto *dialog = reinterpret_cast<PrintDialog *>(message->userdata);
  if (!dialog) return 0;
  if (message->type == WINMSG_CLOSE) return 1;
  if (message->type == WINMSG_OPEN) dialog->open = true;
  if (message->type == WINMSG_CONTROL) {
    switch (message->id) {
      case kPrintButton:
      case kCancelButton: return 1;
      case kTabs: {
        const auto chosen = static_cast<intptr_t>(TV_GetReqObjAttr(dialog->requester, kTabs, CTRLATTR_Current));
        // Ignores a click on the tab already shown and on a tab whose page could not be created.
        if (chosen < 0 || chosen > 3 || chosen == dialog->current || !dialog->pages[chosen]) return 0;
        // The order matters: the old page reads its controls while they are still attached, then
        // they are taken off, and then the new page is put in the same place.
        sendPage(dialog, dialog->current, kRemove);
        TV_RemSubRequester(dialog->requester, kTabs);
        dialog->current = static_cast<uint16_t>(chosen);
        sendPage(dialog, dialog->current, kInstall);
        return 0;
      }
      case kSetupButton:
        Rprint_prefs();
        // The user may have picked another printer there, which changes the name and also whether
        // the button says print or save.
        showPrinter(dialog);
        return 0;
      default: sendPage(dialog, dialog->current, kMessage, message); return 0;
    }
  }
  // These reach the page for the sake of the imposition preview; the other pages ignore everything
  // but control messages.
  if (message->type == WINMSG_REFRESH || message->type == WINMSG_OPEN || message->type == WINMSG_DRAWCONTROL)
    sendPage(dialog, dialog->current, kMessage, message);
  return 0;
}

void freeDialog(PrintDialog *dialog) {
  // Goes through the four places instead of pagecount, which is still 0 when the dialog fails
  // early. Places not filled are null, as the dialog starts out zeroed.
  for (uint16_t i = 0; i < 4; ++i)
    if (dialog->pages[i]) dialog->pages[i]->event(kFree, dialog, dialog->pages[i], nullptr);
  TV_FreeList(dialog->tabs);
  TV_FreePen(vlmApp, dialog->black);
  TV_FreePen(vlmApp, dialog->grey);
  TV_FreePen(vlmApp, dialog->white);
  if (dialog->requester) TV_FreeRequester(dialog->requester);
  VLM_FreePrintSettings(&dialog->working);
  delete dialog;
}

// The file a printer that writes files writes this job into: the display
// library opens printers without letting their drivers ask, so the dialog
// asks, and the line names the file. Empty when cancelled.
std::string chooseJobFile(const Document &document, const DWindow &window) {
  char file[TV_PATHSIZE] = {};
  const std::string name = talvenor::vlm::nameText(document.le.name) + ".ps";
  // The buffer starts zeroed and one character is held back, so a long document name is cut but
  // still ends properly.
  TV_strncpy(file, name.c_str(), sizeof file - 1);
  char chosen[TV_PATHSIZE];
  // A drawer or window that is not there turns its entry into TAG_IGNORE, which lets one fixed
  // list serve all cases.
  const TagItem tags[] = {{FILEREQ_Title, reinterpret_cast<uintptr_t>(stringOf(kPrintText))},
                          {FILEREQ_OKText, reinterpret_cast<uintptr_t>(stringOf(kSaveText))},
                          {gd->printpath[0] ? FILEREQ_Drawer : TAG_IGNORE, reinterpret_cast<uintptr_t>(gd->printpath)},
                          {FILEREQ_File, reinterpret_cast<uintptr_t>(file)},
                          {FILEREQ_FileSize, sizeof file},
                          {FILEREQ_FilterLabel, reinterpret_cast<uintptr_t>("PostScript (*.ps)\0*.ps\0")},
                          {FILEREQ_Extension, reinterpret_cast<uintptr_t>("PS")},
                          {window.window ? FILEREQ_Window : TAG_IGNORE, reinterpret_cast<uintptr_t>(window.window)},
                          {TAG_END, 0}};
  const char *path = TV_FileRequesterA(vlmApp, FILEREQ_SAVE, chosen, sizeof chosen, tags);
  return path ? path : "";
}

// The printing system's own dialog, and one line from what it chose.
void systemPrint(Document *document, DWindow *window) {
  TVD_Print *job = TVD_PrintRequester(gd->display, PRTTAG_LastPage, VLM_GetPageCount(&document->le), PRTTAG_PrintSetup,
                                      document->printsetup, PRTTAG_Parent, window->window, TAG_END);
  if (!job) return;
  // The job hangs on the document while the command runs, and is freed and cleared at the end.
  // Without the clearing, the next Rprint_document would free it a second time.
  document->printjob = job;
  MacroCmd *command = TV_BeginCmd(vlmApp, "PRINTDOCUMENT");
  if (command) {
    add(command, "OUTPUT");
    add(command, TVD_GetPrintAttrTag(job, PRINTATTR_Color) ? "COLOR" : "GRAYSCALE");
    const auto first = static_cast<int32_t>(TVD_GetPrintAttrTag(job, PRINTATTR_FirstPage));
    const auto last = static_cast<int32_t>(TVD_GetPrintAttrTag(job, PRINTATTR_LastPage));
    char range[48];
    // Zero means an open end on its side, so two zeros stand for the whole document. Equal numbers
    // give a single page.
    if (first == 0 && last == 0) {
      add(command, "DOCUMENT");
      add(command, "");
    } else if (first == last) {
      add(command, "PAGE");
      add(command, numberText(first));
    } else {
      add(command, "PAGERANGE");
      add(command, "");
      // A first page of 0 with last 5 gives "-5", first 3 with last 0 gives "3-", and 3 with 7
      // gives "3-7".
      if (first == 0)
        TV_sprintf(range, sizeof range, "-%d", last);
      else if (last == 0)
        TV_sprintf(range, sizeof range, "%d-", first);
      else
        TV_sprintf(range, sizeof range, "%d-%d", first, last);
      add(command, range);
    }
    TV_ExecuteCmd(command);
  }
  TVD_FreePrint(document->printjob);
  document->printjob = nullptr;
}

}  // namespace

// The entry point of printing for the current window. It leaves early for the system's dialog;
// otherwise it builds the dialog, runs it, and turns the working copy into commands when the user
// confirms.
void Rprint_document(void) {
  DWindow *window = CurDWindow;
  Document *document = window ? window->document : nullptr;
  if (!document) {
    TV_Beep();
    return;
  }
  TVD_FreePrint(document->printjob);
  document->printjob = nullptr;
  if (gd->usesystemprinting) {
    systemPrint(document, window);
    return;
  }
  // Without readable printer defaults the user gets one chance to set a printer; if that does not
  // help, the dialog is not opened.
  if (!showPrinter(nullptr)) {
    Rprint_prefs();
    if (!showPrinter(nullptr)) {
      TV_Beep();
      return;
    }
  }
  // The braces zero every field, which freeDialog relies on when it is called for a dialog that is
  // only partly built.
  auto *dialog = new (std::nothrow) PrintDialog{};
  if (!dialog) return;
  dialog->black = TV_AllocPenRGB(vlmApp, 0, 0, 0);
  dialog->grey = TV_AllocPenRGB(vlmApp, 180, 180, 180);
  dialog->white = TV_AllocPenRGB(vlmApp, 255, 255, 255);
  dialog->document = document;
  dialog->window = window;
  dialog->element = window->layoutelement ? window->layoutelement : &document->le;
  dialog->requester = TV_CreateRequester(vlmApp, kDialog);
  if (!dialog->requester || !VLM_CopyPrintSettings(&dialog->working, &document->print)) {
    freeDialog(dialog);
    return;
  }
  dialog->pages[0] = makePage<PrintPage>(print_general_event, kPageIds[0]);
  dialog->pages[1] = makePage<PlatesPage>(print_plates_event, kPageIds[1]);
  dialog->pages[2] = makePage<PrintPage>(print_imposition_event, kPageIds[2]);
  dialog->pages[3] = makePage<MergePage>(print_merge_event, kPageIds[3]);
  if (auto *plates = static_cast<PlatesPage *>(dialog->pages[1]))
    if (!(plates->list = TV_CreateList(vlmApp, TAG_END))) {
      // A page without its list cannot work. It is freed and its place set to null, and the dialog
      // goes on without it.
      plates->event(kFree, dialog, plates, nullptr);
      dialog->pages[1] = nullptr;
    }
  if (auto *merge = static_cast<MergePage *>(dialog->pages[3])) {
    merge->columns = TV_CreateList(vlmApp, TAG_END);
    merge->variables = TV_CreateList(vlmApp, TAG_END);
    merge->selected = -1;
    if (!merge->columns || !merge->variables) {
      merge->event(kFree, dialog, merge, nullptr);
      dialog->pages[3] = nullptr;
    } else if (dialog->working.mailmerge) {
      // Read here because print_merge_install shows the samples but does not load them; later they
      // are loaded when merging is switched on or a file is chosen.
      readSamples(merge, dialog->working.mergefile);
    }
  }
  dialog->pagecount = 4;
  // The general page is the one the dialog cannot do without, as it is shown first.
  if (!dialog->pages[0]) {
    freeDialog(dialog);
    return;
  }
  TV_SetWindowAttr(dialog->requester, WINATTR_SheetParent, window->window, TAG_END);
  TV_SetWindowAttr(dialog->requester, WINATTR_UserData, dialog, TAG_END);
  // The tab control's items, each given its page's sub-requester.
  dialog->tabs = TV_CreateList(vlmApp, TAG_END);
  // The control's own items give the names only. They are copied into a new list whose nodes also
  // carry the sub-requester of the page at the same position.
  auto *items = reinterpret_cast<List *>(TV_GetReqObjAttr(dialog->requester, kTabs, CTRLATTR_List));
  uint16_t position = 0;
  for (void *node = TV_FirstNode(items); node && dialog->tabs; node = TV_NextNode(node), ++position) {
    const auto *name = reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name));
    WindowHandle *sub = position < 4 && dialog->pages[position] ? dialog->pages[position]->subrequester : nullptr;
    if (void *tab = TV_CreateNode(vlmApp, 0, NODEATTR_Name, name ? name : "", NODEATTR_UserData, sub, TAG_END))
      TV_AddNodeTail(dialog->tabs, tab);
  }
  if (dialog->tabs) TV_SetReqObjAttr(dialog->requester, kTabs, CTRLATTR_List, dialog->tabs, TAG_END);
  dialog->current = 0;
  // The first page is filled before the requester runs, so the window opens with its values in
  // place.
  sendPage(dialog, 0, kInstall);
  showPrinter(dialog);
  const WinMsg *ending = TV_DoRequester(dialog->requester, print_callback, reinterpret_cast<uintptr_t>(dialog));
  bool printing = ending && ending->type == WINMSG_CONTROL && ending->id == kPrintButton;
  // Done after Cancel too: the page moves its values into the working copy, which freeDialog then
  // throws away. For Print this step brings in what was typed on the page last shown.
  sendPage(dialog, dialog->current, kRemove);
  TV_RemSubRequester(dialog->requester, kTabs);
  uint16_t toFile = 0;
  std::string file;
  if (printing && TVD_GetDefaultOutputAttr(gd->display, DEFATTR_ToFile, &toFile, TAG_END) && toFile) {
    file = chooseJobFile(*document, *window);
    // No file name means the user backed out, and the job is dropped: neither plate changes nor
    // settings are taken over.
    printing = !file.empty();
  }
  if (printing) {
    // Run before the PrintDocument line so that the job already sees the changed plates, oldest
    // change first.
    for (const PlateRow &row : dialog->plateChanges) setPagePlate(row);
    dialog->command = TV_BeginCmd(vlmApp, "PRINTDOCUMENT");
    if (dialog->command) {
      // Pages the user did not open add their words as well, since the accept functions need just
      // the working copy.
      for (uint16_t i = 0; i < dialog->pagecount; ++i) sendPage(dialog, i, kAccept);
      if (!file.empty()) {
        add(dialog->command, "DISKFILE");
        add(dialog->command, file);
      }
      TV_ExecuteCmd(dialog->command);
      dialog->command = nullptr;
    }
    PrintSettings kept{};
    // The copy is made before the document's old settings are freed, so a failure keeps those. On
    // success the document takes over the strings of kept, which is therefore not freed here.
    if (VLM_CopyPrintSettings(&kept, &dialog->working)) {
      VLM_FreePrintSettings(&document->print);
      document->print = kept;
    }
  }
  freeDialog(dialog);
}
