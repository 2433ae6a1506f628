// The Layout menu: the switches of grid, guides and rulers, the rulers
// dialog and the dialogs that insert, delete and move pages. Each issues
// command lines; page fields are read as the user types page numbers.
#include <string>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "text/text.h"
#include "windows/windows.h"

using talvenor::vlm::CommandLine;
using talvenor::vlm::fieldText;
using talvenor::vlm::typeOf;
using talvenor::vlm::pages::chosenRow;

namespace {

// Control 1 confirms a dialog of this menu; control 2, written as kOk + 1, ends it without
// consent.
constexpr uint16_t kOk = 1;

// Beeps and hands back null when the requester can't be created, so callers only have to stop.
// Whoever receives a requester must free it.
WindowHandle *layoutRequester(uint16_t id) {
  WindowHandle *requester = TV_CreateRequester(vlmApp, id);
  if (!requester) TV_Beep();
  return requester;
}

// Control 1 alone counts as consent. Control 2, a close message and a null ending give false, and
// the callers then issue no command.
bool confirmedBy(const WinMsg *ending) { return ending && ending->type == WINMSG_CONTROL && ending->id == kOk; }

// Gives 1 for a close message and for control 1 or 2, and 0 for the rest, null included. The
// rulers, delete and move dialogs use it directly as their callback; insertpage_callback asks it
// first.
int32_t endOnButtons(WinMsg *message) {
  return message && (message->type == WINMSG_CLOSE ||
                     (message->type == WINMSG_CONTROL && (message->id == kOk || message->id == kOk + 1)));
}

// Index of the current row or choice. The two-way choices here agree that 1 stands for AFTER,
// RIGHT or DOWN.
intptr_t item(WindowHandle *requester, uint16_t id) { return TV_GetReqObjAttr(requester, id, CTRLATTR_Current); }

void showText(WindowHandle *requester, uint16_t id, const std::string &text) {
  TV_SetReqObjAttr(requester, id, CTRLATTR_String, text.c_str(), TAG_END);
}

// The element takes part in the conversion, so the text has to be read back by pageIn with the
// element it belongs to. The result is copied into a string before the local buffer goes out of
// scope.
std::string pageText(LayoutElement *element, int32_t number) {
  char text[VLM_ITOA_SIZE] = {};
  return VLM_PGNUMtoA(element, number, text);
}

// Page numbers go through VLM_AtoPGNUM with their element, unlike plain counts, which VLM_AtoI
// reads.
int32_t pageIn(WindowHandle *requester, uint16_t id, LayoutElement *element) {
  return VLM_AtoPGNUM(element, fieldText(requester, id).c_str());
}

// The document's elements in list 10, the window's chosen.
void showElements(WindowHandle *requester, uint16_t id, List *list, LayoutElement *element) {
  // update_lelist yields the row to select, so it has to run before the object is given the list
  // and that row.
  const int32_t row = update_lelist(list, element);
  TV_SetReqObjAttr(requester, id, CTRLATTR_List, list, CTRLATTR_Current, intptr_t{row}, TAG_END);
}

// The cast holds because showElements fills these lists with layout elements. Callers test for
// null before using the result.
LayoutElement *chosenElement(WindowHandle *requester, uint16_t id, List *list) {
  return static_cast<LayoutElement *>(chosenRow(requester, id, list));
}

// The window's page: the one it shows, or 1 over a master page.
int32_t currentPage(const DWindow *window) { return window->pagenumber & DW_MPGVIEW ? 1 : window->pagenumber; }

// A page dialog's lists, freed after the requester that shows them on
// every path.
struct PageLists {
  // Both lists exist before the constructor's body runs, which lets it skip the requester when
  // either could not be created.
  List *first = TV_CreateList(vlmApp, TAG_END), *second = TV_CreateList(vlmApp, TAG_END);
  uint16_t firstId = 0, secondId = 0;
  WindowHandle *requester = nullptr;
  // The ids a and b belong to the objects that show first and second. The requester stays null on
  // any failure, so callers need to test only that member.
  PageLists(uint16_t requesterId, uint16_t a, uint16_t b) : firstId(a), secondId(b) {
    if (first && second) requester = layoutRequester(requesterId);
  }
  ~PageLists() {
    if (requester) {
      // The objects are given a null list first, so neither still points at a list when the lists
      // are freed below. Where both ids are the same, as in the delete dialog, the second call
      // merely repeats the first.
      TV_SetReqObjAttr(requester, firstId, CTRLATTR_List, nullptr, TAG_END);
      TV_SetReqObjAttr(requester, secondId, CTRLATTR_List, nullptr, TAG_END);
      TV_FreeRequester(requester);
    }
    TV_FreeList(first);
    TV_FreeList(second);
  }
  // A copy would free the same requester and lists a second time in its destructor.
  PageLists(const PageLists &) = delete;
  PageLists &operator=(const PageLists &) = delete;
};

// ------------------------------------------------------------ rulers

namespace rulers {
constexpr uint16_t kRequester = 1108, kShown = 10, kOffsetX = 11, kOffsetY = 12, kZeroX = 13, kZeroY = 14;
constexpr uint16_t kAcross = 15, kDown = 16, kUnitX = 20, kUnitY = 21;
// Position matters: the index is both the row of the unit objects and the unit value held in the
// window, so 2 must stay CENTIMETERS. A new word has to match both.
const char *const kUnitWords[] = {"SAMEAS",       "INCHES",        "CENTIMETERS", "MILLIMETERS", "PICAS", "POINTS",
                                  "PRINTERPICAS", "PRINTERPOINTS", "CICEROS",     "DIDOTPOINTS", "FEET",  "METERS"};
// An index outside the twelve words, such as -1 or 12, falls back to SAMEAS instead of reading
// past the table.
const char *unitWord(intptr_t unit) {
  return unit >= 0 && unit < static_cast<intptr_t>(std::size(kUnitWords)) ? kUnitWords[unit] : kUnitWords[0];
}
}  // namespace rulers

// ------------------------------------------------------------ insert

namespace insert {
constexpr uint16_t kRequester = 1016, kElements = 10, kCount = 11, kWhere = 12, kPage = 13, kMasterPages = 14;
constexpr intptr_t kAfter = 1;
}  // namespace insert

// Borrows the two lists that PageLists owns and frees. It exists so that the single userdata value
// of a message can carry both to the callback.
struct InsertDialog {
  List *elements, *masterpages;
};

// Refills the master-page list for the chosen element and selects the one that governs the page in
// the page field. It reads the element list and that field, so both must be filled beforehand.
void update_insertpage(WindowHandle *requester, const InsertDialog &dialog) {
  LayoutElement *element = chosenElement(requester, insert::kElements, dialog.elements);
  // With no element chosen the row stays -1 and the list is cleared, so a master page of an
  // element chosen earlier can't be picked.
  int32_t row = -1;
  if (element) {
    uint16_t show = 0, infront = 0;
    MasterPage *governing = VLM_FindPageMasterPage(element, pageIn(requester, insert::kPage, element), &show, &infront);
    row = update_mplist(dialog.masterpages, element, governing);
  } else {
    TV_ClearList(dialog.masterpages);
  }
  TV_SetReqObjAttr(requester, insert::kMasterPages, CTRLATTR_List, dialog.masterpages, CTRLATTR_Current, intptr_t{row},
                   TAG_END);
}

int32_t insertpage_callback(WinMsg *message) {
  if (endOnButtons(message)) return -1;
  // The userdata is the address Rinsert_page handed to TV_DoRequester. A message from the element
  // list refreshes the master pages; one from another control leaves them alone.
  if (message && message->type == WINMSG_CONTROL && message->id == insert::kElements)
    update_insertpage(message->window, *reinterpret_cast<const InsertDialog *>(message->userdata));
  return 0;
}

// Issues INSERTPAGE and then, if a master page was chosen and the insertion ran, SELECTMASTERPAGE
// for the new pages. The fields are read here, so the requester must still exist.
void issueInsert(WindowHandle *requester, const InsertDialog &dialog) {
  LayoutElement *element = chosenElement(requester, insert::kElements, dialog.elements);
  if (!element) return;
  const int32_t count = VLM_AtoI(fieldText(requester, insert::kCount).c_str(), nullptr, nullptr);
  const int32_t page = pageIn(requester, insert::kPage, element);
  const bool after = item(requester, insert::kWhere) == insert::kAfter;
  // The master page is read before the insertion changes the list's rows.
  void *chosen = chosenRow(requester, insert::kMasterPages, dialog.masterpages);
  // A row is cast only once its type says master page. Any other kind of row, or none, means that
  // the second command is not sent.
  auto *masterpage = chosen && typeOf(chosen) == NODETYPE_MASTERPAGE ? static_cast<MasterPage *>(chosen) : nullptr;
  char *path = VLM_BuildPagePath(element, page, 0);
  if (!path) return;
  CommandLine line("INSERTPAGE");
  line.word("PAGE").word(path).word(after ? "AFTER" : "BEFORE");
  TV_FreeString(path);
  if (count != 1) line.word("COUNT").word(std::to_string(count).c_str());
  // A refused insertion leaves no pages to give a master page.
  if (!line.run() || !masterpage) return;
  // Inserting 3 pages after page 4 makes them 5 to 7; before page 4 they become 4 to 6. The end of
  // the range below is therefore first + count - 1.
  const int32_t first = after ? page + 1 : page;
  char *firstPath = VLM_BuildPagePath(element, first, 0);
  if (!firstPath) return;
  const std::string name = talvenor::vlm::documents::nativeText(masterpage->name);
  CommandLine select("SELECTMASTERPAGE");
  select.word("NAME").word(name.c_str()).word("PAGE").word(firstPath);
  TV_FreeString(firstPath);
  if (count != 1) select.word("TO").word(std::to_string(first + count - 1).c_str());
  select.run();
}

// ------------------------------------------------------------ delete and move

namespace pagerange {
constexpr uint16_t kDeleteRequester = 1017, kMoveRequester = 1018;
constexpr uint16_t kElements = 10, kFirst = 11, kLast = 12, kWhere = 13, kTarget = 14, kTargetElements = 15;
}  // namespace pagerange

// Asks the user only when the range is in order and holds objects. A range with last below first
// skips that check and goes to the command without FORCE.
void issueDelete(WindowHandle *requester, List *elements) {
  LayoutElement *element = chosenElement(requester, pagerange::kElements, elements);
  if (!element) return;
  const int32_t first = pageIn(requester, pagerange::kFirst, element);
  const int32_t last = pageIn(requester, pagerange::kLast, element);
  // Set only after the user has agreed to delete pages that hold objects; declining returns before
  // any command is built.
  bool force = false;
  if (last >= first && talvenor::vlm::pages::rangeHoldsObjects(element, first, last)) {
    if (!talvenor::vlm::pages::confirmDelete(first, last)) return;
    force = true;
  }
  // The path carries the element as well as the first page, which is why the end of the range can
  // follow as a bare number.
  char *path = VLM_BuildPagePath(element, first, 0);
  if (!path) return;
  CommandLine line("DELETEPAGE");
  line.word("PAGE").word(path);
  TV_FreeString(path);
  if (last != first) line.word("TO").word(std::to_string(last).c_str());
  if (force) line.word("FORCE");
  line.run();
}

// The command reads source page, optional TO, AFTER or BEFORE, then target, so the words must be
// added in that order.
void issueMove(WindowHandle *requester, List *sources, List *targets) {
  LayoutElement *element = chosenElement(requester, pagerange::kElements, sources);
  if (!element) return;
  const int32_t first = pageIn(requester, pagerange::kFirst, element);
  const int32_t last = pageIn(requester, pagerange::kLast, element);
  char *path = VLM_BuildPagePath(element, first, 0);
  if (!path) return;
  CommandLine line("MOVEPAGE");
  line.word("PAGE").word(path);
  TV_FreeString(path);
  if (last != first) line.word("TO").word(std::to_string(last).c_str());
  line.word(item(requester, pagerange::kWhere) == 1 ? "AFTER" : "BEFORE");
  LayoutElement *target = chosenElement(requester, pagerange::kTargetElements, targets);
  // The target number is read against the target element; the source element stands in when no
  // target row is chosen.
  const int32_t page = pageIn(requester, pagerange::kTarget, target ? target : element);
  // A path is built only for a move to another element. Within one element a bare number does:
  // moving page 3 after page 7 ends in AFTER 7.
  char *targetPath = target && target != element ? VLM_BuildPagePath(target, page, 0) : nullptr;
  line.word(targetPath ? targetPath : std::to_string(page).c_str());
  TV_FreeString(targetPath);
  line.run();
}

}  // namespace

// These switches keep no state here: TOGGLE leaves it to the command to find the present setting
// and reverse it.
void Rshow_grid(void) { talvenor::vlm::windows::issueCommand({"DISPLAYGRID", "TOGGLE"}); }
void Rsnap_to_grid(void) { talvenor::vlm::windows::issueCommand({"SNAPTOGRID", "TOGGLE"}); }
void Rshow_guides(void) { talvenor::vlm::windows::issueCommand({"DISPLAYGUIDES", "TOGGLE"}); }
void Rsnap_to_guides(void) { talvenor::vlm::windows::issueCommand({"SNAPTOGUIDES", "TOGGLE"}); }
void Rshow_rulers(void) { talvenor::vlm::windows::issueCommand({"DISPLAYRULER", "TOGGLE"}); }

// Fills the dialog from the current window and, once confirmed, sends the complete ruler setting
// as one command, unchanged fields included. The window itself is not written here.
void Rset_rulers(void) {
  DWindow *window = CurDWindow;
  if (!window) return;
  WindowHandle *requester = layoutRequester(rulers::kRequester);
  if (!requester) return;
  TV_SetReqObjAttr(requester, rulers::kShown, CTRLATTR_State, (window->flags & DWFLAG_RULERS) ? 1 : 0, TAG_END);
  showText(requester, rulers::kOffsetX, std::to_string(window->rulerx));
  showText(requester, rulers::kOffsetY, std::to_string(window->rulery));
  char text[TV_CTOA_SIZE] = {};
  VLM_HCtoA(window->rulerzerox, text);
  showText(requester, rulers::kZeroX, text);
  VLM_VCtoA(window->rulerzeroy, text);
  showText(requester, rulers::kZeroY, text);
  // Directions are held as signs: a positive one selects row 1, zero or a negative one row 0. The
  // tests for RIGHT and DOWN below rely on the same rows.
  TV_SetReqObjAttr(requester, rulers::kAcross, CTRLATTR_Current, intptr_t{window->rulerdirectionx > 0}, TAG_END);
  TV_SetReqObjAttr(requester, rulers::kDown, CTRLATTR_Current, intptr_t{window->rulerdirectiony > 0}, TAG_END);
  TV_SetReqObjAttr(requester, rulers::kUnitX, CTRLATTR_Current, intptr_t{window->rulerunitx}, TAG_END);
  TV_SetReqObjAttr(requester, rulers::kUnitY, CTRLATTR_Current, intptr_t{window->rulerunity}, TAG_END);
  if (confirmedBy(TV_DoRequester(requester, endOnButtons, 0))) {
    // Passing the text through VLM_AtoI and back puts a number in the command, not whatever was
    // typed.
    const auto integer = [&](uint16_t id) {
      return std::to_string(VLM_AtoI(fieldText(requester, id).c_str(), nullptr, nullptr));
    };
    CommandLine("DISPLAYRULER")
        .word(TV_GetReqObjAttr(requester, rulers::kShown, CTRLATTR_State) ? "SHOW" : "HIDE")
        .word("OFFSET")
        .word(integer(rulers::kOffsetX).c_str())
        .word(integer(rulers::kOffsetY).c_str())
        .word("ZERO")
        .across(VLM_AtoHC(fieldText(requester, rulers::kZeroX).c_str(), nullptr, nullptr))
        .down(VLM_AtoVC(fieldText(requester, rulers::kZeroY).c_str(), nullptr, nullptr))
        .word("DIRECTION")
        .word(item(requester, rulers::kAcross) == 1 ? "RIGHT" : "LEFT")
        .word(item(requester, rulers::kDown) == 1 ? "DOWN" : "UP")
        .word("MSYS")
        .word(rulers::unitWord(item(requester, rulers::kUnitX)))
        .word(rulers::unitWord(item(requester, rulers::kUnitY)))
        .run();
  }
  // Reached whether the dialog was confirmed or not, and only after the command has read its
  // fields.
  TV_FreeRequester(requester);
}

void Rinsert_page(void) {
  DWindow *window = CurDWindow;
  if (!window) return;
  PageLists lists(insert::kRequester, insert::kElements, insert::kMasterPages);
  WindowHandle *requester = lists.requester;
  if (!requester) return;
  // The callback gets this object's address, so it must stay alive until TV_DoRequester returns.
  const InsertDialog dialog{lists.first, lists.second};
  showElements(requester, insert::kElements, dialog.elements, window->layoutelement);
  showText(requester, insert::kCount, "1");
  TV_SetReqObjAttr(requester, insert::kWhere, CTRLATTR_Current, intptr_t{0}, TAG_END);
  showText(requester, insert::kPage, pageText(window->layoutelement, currentPage(window)));
  // Must follow the element list and the page field, because it reads both to find the governing
  // master page.
  update_insertpage(requester, dialog);
  if (confirmedBy(TV_DoRequester(requester, insertpage_callback, reinterpret_cast<uintptr_t>(&dialog))))
    issueInsert(requester, dialog);
}

void Rdelete_page(void) {
  DWindow *window = CurDWindow;
  if (!window) return;
  // This dialog shows a single list, so one id is given twice; the second list is created and
  // freed without being shown.
  PageLists lists(pagerange::kDeleteRequester, pagerange::kElements, pagerange::kElements);
  WindowHandle *requester = lists.requester;
  if (!requester) return;
  showElements(requester, pagerange::kElements, lists.first, window->layoutelement);
  // Both ends start at the same page, so confirming the dialog untouched concerns that page alone.
  const std::string page = pageText(window->layoutelement, currentPage(window));
  showText(requester, pagerange::kFirst, page);
  showText(requester, pagerange::kLast, page);
  if (confirmedBy(TV_DoRequester(requester, endOnButtons, 0))) issueDelete(requester, lists.first);
}

void Rmove_page(void) {
  DWindow *window = CurDWindow;
  if (!window) return;
  PageLists lists(pagerange::kMoveRequester, pagerange::kElements, pagerange::kTargetElements);
  WindowHandle *requester = lists.requester;
  if (!requester) return;
  showElements(requester, pagerange::kElements, lists.first, window->layoutelement);
  // Source and target are chosen separately and so need a list each. Both start at the window's
  // element, which makes a move within it the initial choice.
  showElements(requester, pagerange::kTargetElements, lists.second, window->layoutelement);
  const std::string page = pageText(window->layoutelement, currentPage(window));
  showText(requester, pagerange::kFirst, page);
  showText(requester, pagerange::kLast, page);
  showText(requester, pagerange::kTarget, page);
  TV_SetReqObjAttr(requester, pagerange::kWhere, CTRLATTR_Current, intptr_t{0}, TAG_END);
  if (confirmedBy(TV_DoRequester(requester, endOnButtons, 0))) issueMove(requester, lists.first, lists.second);
}
