/*
 * Runs one palette window and swaps pages in its holder. refresh_editpalette has choosePage pick a
 * page for the current window, and set_editpalette fetches that page from a cache; modules bring
 * their own page through Mset_editpalette. Events enter at editpalette_event and pass to the
 * callback stored with the page. On the two type pages, newta_editpalette_record brings text
 * attributes in and rewrites the controls that differ, while the set functions read the fields
 * back and send commands. All of this shares palette and paletteData, so open_editpalette has to
 * succeed before a page can be shown.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "shell/hostentry.h"
#include "text/text.h"
#include "windows/windows.h"
// The edit palette: one page at a time, chosen by the current window's
// tool and selection; the type page edits the attributes of the selected
// text. Every change is issued as a command line.

using namespace talvenor::vlm;
using namespace talvenor::vlm::windows;

namespace {

constexpr uint16_t kPalette = 1113, kIconButton = 5, kPageHolder = 1;
constexpr uint16_t kGeneralPage = 3016, kCharacterPage = 3040, kParagraphPage = 3041, kTypeIcon = 129;
constexpr uint16_t kObjectIcon = 42;
constexpr uint16_t kPointerX = 10, kPointerY = 12;
// Stored in pageid for a page handed in by a module. Such a page is not in the cache, so only the
// page pointer tells one module's page from another's.
constexpr uint16_t kPluginPage = 1;
constexpr uint32_t kReturnKey = 0x80000040u, kEnterKey = 0x80000041u;
// A point is 1828800 / 72 = 25400 units, so a quarter point is 6350. It is the smallest fixed or
// local grid leading that setleadingamount sends.
constexpr int32_t kQuarterPoint = 6350;
constexpr int32_t kCoordPerInch = 1828800;

// Pages made when the palette opens; any other is made on first use.
constexpr uint16_t kCachedPages[] = {3015, 3016, 3017, 3020, 3021, 3023, 3024, 3027, 3028,
                                     3031, 3033, 3040, 3041, 3058, 3123, 3130, 3139, 3165};

// State that lives as long as the palette is open. The cache owns the pages made by cachedPage;
// page merely points at the one in the holder, which may instead belong to a module.
struct EditPaletteData {
  RsrcIcon *icon = nullptr;
  // Zero while the holder is empty, kPluginPage for a module's page, otherwise the id the page was
  // created from. It changes together with page.
  int16_t pageid = 0;
  WindowHandle *page = nullptr;
  // Gets the control events of the page, and Return or Enter, along with pagedata. Null means that
  // the page has no handler and control events just give the document window the keys.
  int32_t (*pagefunc)(WinMsg *, void *) = nullptr;
  void *pagedata = nullptr;
  // Which of the two type pages to show, nonzero for the paragraph page. It outlasts a change of
  // tool, so coming back to the text tool brings back the same page.
  uint16_t paragraphmode = 0;
  // Set when the controls may not match shown, so that the next attribute record is written in
  // full instead of by differences.
  uint16_t forceupdate = 0;
  // The attributes last written to a type page, which the next record is compared with.
  TextAttributes shown{};
  List *cache = nullptr;  // nodes named "EP#<id>", each holding its page
};

// Both pointers are null while the palette is closed. During opening, palette is set first, so
// code that needs the record tests paletteData as well.
WindowHandle *palette = nullptr;
EditPaletteData *paletteData = nullptr;

// Finds a page by its node name or makes and stores it, so each id is created once and keeps its
// controls between uses. Id 3016 is filed as "EP#3016"; the longest possible name, "EP#65535",
// takes 9 of the 16 bytes. A null result leaves nothing in the cache, so a later call tries again.
WindowHandle *cachedPage(EditPaletteData &data, uint16_t id) {
  char name[16];
  std::snprintf(name, sizeof(name), "EP#%u", id);
  if (void *node = TV_FindNodeName(data.cache, name, 0, nullptr))
    return reinterpret_cast<WindowHandle *>(TV_GetNodeAttr(node, NODEATTR_UserData));
  WindowHandle *page = TV_CreateSubRequester(vlmApp, id);
  if (!page) return nullptr;
  void *node = TV_CreateNode(vlmApp, 0, NODEATTR_Name, name, NODEATTR_UserData, page, TAG_END);
  // Without a node nothing would own the page, so it is freed here and not shown uncached.
  if (!node) {
    TV_FreeSubRequester(page);
    return nullptr;
  }
  TV_AddNodeTail(data.cache, node);
  return page;
}

// Frees the pages along with their nodes, so none of them may still sit in the palette's holder.
// The page goes before its node because the node holds the only pointer to it.
void freeCache(EditPaletteData &data) {
  while (void *node = TV_RemoveNodeHead(data.cache)) {
    TV_FreeSubRequester(reinterpret_cast<WindowHandle *>(TV_GetNodeAttr(node, NODEATTR_UserData)));
    TV_FreeNode(node);
  }
  TV_FreeList(data.cache);
  data.cache = nullptr;
}

// Empties the holder but frees nothing: a cached page stays in the cache and a module's page stays
// with the module. With page null, setText, setControl and the read helpers do nothing until
// another page is in.
void takeOutPage(EditPaletteData &data) {
  if (data.page) TV_RemSubRequester(palette, kPageHolder);
  data.page = nullptr;
  data.pageid = 0;
}

// A null icon also disables the button. The comparison avoids setting the same icon again on each
// refresh.
void showIcon(EditPaletteData &data, RsrcIcon *icon) {
  if (icon == data.icon) return;
  data.icon = icon;
  TV_SetReqObjAttr(palette, kIconButton, CTRLATTR_LabelIcon, icon, CTRLATTR_Disabled, icon == nullptr, TAG_END);
}

// Page controls: set quietly, read as text.
void setText(uint16_t id, const char *text) {
  if (paletteData && paletteData->page) TV_SetReqObjAttr(paletteData->page, id, CTRLATTR_String, text, TAG_END);
}

// An empty string stands for no page, no text and an empty field alike, so callers need a single
// test.
std::string fieldText(uint16_t id) {
  if (!paletteData || !paletteData->page) return {};
  const auto *text = reinterpret_cast<const char *>(TV_GetReqObjAttr(paletteData->page, id, CTRLATTR_String));
  return text ? text : "";
}

// Gives 0 when no page is shown, which menu readers such as setleadingamount take as no usable
// entry.
uintptr_t controlValue(uint16_t id, uint32_t tag) {
  return paletteData && paletteData->page ? TV_GetReqObjAttr(paletteData->page, id, tag) : 0;
}

void setControl(uint16_t id, uint32_t tag, uintptr_t value) {
  if (paletteData && paletteData->page) TV_SetReqObjAttr(paletteData->page, id, tag, value, TAG_END);
}

}  // namespace

// ------------------------------------------------------------ pages

void set_editpalette(uint16_t page, uint16_t icon, void *callback, void *data) {
  // Shows the page with this id and makes callback its handler; page 0 empties the holder and
  // clears the icon. The callback arrives as a void pointer and must really have the signature
  // int32_t (WinMsg *, void *), as it is cast back without a check.
  if (!palette || !paletteData) return;
  EditPaletteData &record = *paletteData;
  record.pagefunc = reinterpret_cast<int32_t (*)(WinMsg *, void *)>(callback);
  record.pagedata = data;
  // The same id keeps its page in place and changes only handler, data and icon. This lets callers
  // repeat the call on every refresh without the page being taken out and put back.
  if (static_cast<int16_t>(page) != record.pageid) {
    takeOutPage(record);
    if (page) {
      WindowHandle *made = cachedPage(record, page);
      // page and pageid are recorded only once the page is in the holder. If making or adding it
      // fails, pageid stays 0 and the next call for the same id tries again.
      if (made && TV_AddSubRequester(palette, made, kPageHolder)) {
        record.page = made;
        record.pageid = static_cast<int16_t>(page);
      }
    }
  }
  showIcon(record, page && icon ? TV_GetIcon(vlmApp, icon) : nullptr);
}

// The module's way in: shows a page the caller made, bypassing the cache. A null page returns the
// palette to the general page and drops the module's handler. The result is the palette window, or
// null while the palette is closed.
WindowHandle *Mset_editpalette(WindowHandle *page, RsrcIcon *icon, void *callback, void *data) {
  if (!palette || !paletteData) return nullptr;
  if (!page) {
    set_editpalette(kGeneralPage, kObjectIcon, nullptr, nullptr);
    return palette;
  }
  EditPaletteData &record = *paletteData;
  record.pagefunc = reinterpret_cast<int32_t (*)(WinMsg *, void *)>(callback);
  record.pagedata = data;
  // Every module page has the same pageid, so the pointers must be compared too, or a second
  // module's page would be taken for the first one's.
  if (record.pageid != kPluginPage || record.page != page) {
    takeOutPage(record);
    if (TV_AddSubRequester(palette, page, kPageHolder)) {
      record.page = page;
      record.pageid = kPluginPage;
    }
  }
  showIcon(record, icon);
  return palette;
}

// Answers 1 when the update was taken and 0 when the caller's page and icon are not the ones
// showing, which tells the module that its page has been replaced. A null page asks only for the
// pointer position to be updated.
int32_t Mupdate_editpalette(WindowHandle *page, RsrcIcon *icon) {
  if (!page) {
    default_editpaletteupdate();
    return 1;
  }
  if (!palette || !paletteData || paletteData->pageid != kPluginPage || paletteData->page != page ||
      paletteData->icon != icon)
    return 0;
  refresh_editpalette();
  return 1;
}

namespace {

struct ToolIcon {
  int32_t mode;
  uint16_t icon;
};
// The general page's icon of each drawing tool; other modes show the
// object tool's.
constexpr ToolIcon kToolIcons[] = {
    {5, 43},   {6, 382},  {9, 44},   {10, 44}, {11, 44},  {13, 44},  {14, 45},  {15, 46},  {16, 47},
    {17, 530}, {18, 531}, {19, 532}, {20, 48}, {21, 49},  {22, 542}, {23, 100}, {24, 533}, {25, 534},
    {26, 535}, {27, 536}, {29, 93},  {30, 94}, {31, 278}, {32, 567}, {7, 541},  {2, 54},   {3, 383},
};

// A linear search through the table; a mode without a row, such as the object tool's, gets icon
// 42.
uint16_t toolIcon(int32_t mode) {
  for (const ToolIcon &row : kToolIcons)
    if (row.mode == mode) return row.icon;
  return kObjectIcon;
}

// Picks the page from tool and selection count. With an object-type tool, one object gets the page
// of its kind, several get the shared page and none gets the general page; the rotate tool only
// asks whether anything is selected.
void choosePage(DWindow &window) {
  const int32_t mode = window.mousemode;
  Document *document = window.document;
  // A window without a document, or a document without a selection list, counts as nothing
  // selected.
  const uint32_t selected = document && document->selection ? TV_CountNodes(document->selection) : 0;
  switch (mode) {
    case TOOL_OBJECT:
    case TOOL_RESHAPE:
    case TOOL_CROP:
    case TOOL_LASSO:
      // A kind without a page of its own shows the general page: the
      // page shown before may belong to another object.
      if (selected == 1 && editpalette_object(static_cast<OBEntry *>(TV_FirstNode(document->selection)), mode)) return;
      if (selected > 1)
        editpalette_MULTIPLEOBJECTS(mode);
      else
        set_editpalette(kGeneralPage, toolIcon(mode == TOOL_LASSO ? TOOL_OBJECT : mode), nullptr, nullptr);
      return;
    case TOOL_TEXT: set_typeeditpalette(palette); return;
    case TOOL_ROTATE:
      if (selected)
        editpalette_ROTATEMODE(mode);
      else
        set_editpalette(kGeneralPage, toolIcon(mode), nullptr, nullptr);
      return;
    default: set_editpalette(kGeneralPage, toolIcon(mode), nullptr, nullptr); return;
  }
}

}  // namespace

// Brings the palette into line with the current window; without a window the holder is emptied.
// The top bar is updated from here too, so it follows the same changes, but only while the palette
// is open.
void refresh_editpalette(void) {
  if (!palette) return;
  if (!CurDWindow) {
    set_editpalette(0, 0, nullptr, nullptr);
    return;
  }
  choosePage(*CurDWindow);
  if (gd->usetopbar) topbar_update(CurDWindow);
}

// Writes the pointer position, measured from the ruler's zero point, into the two position fields.
// It acts on four pages only, because control ids repeat between pages: id 10 is the position
// field here but the paragraph switch on the type pages.
void default_editpaletteupdate(void) {
  DWindow *window = CurDWindow;
  if (!palette || !paletteData || !window) return;
  const int16_t page = paletteData->pageid;
  if (page != 3016 && page != 3017 && page != 3021 && page != 3023) return;
  const int32_t px = window->window->mousex, py = window->window->mousey;
  // A coordinate of -1 means there is no position to show, so both fields are blanked and no stale
  // value remains.
  if (px == -1 || py == -1) {
    setText(kPointerX, "");
    setText(kPointerY, "");
    return;
  }
  // A zero zoom or resolution would divide by zero below, so 1000 and 72 stand in. At those values
  // 72 pixels make one inch, so zoom 1000 is actual size.
  const int64_t zoom = window->zoom ? window->zoom : 1000;
  const int64_t rx = window->resolutionx ? window->resolutionx : 72,
                ry = window->resolutiony ? window->resolutiony : 72;
  // Pixels become document units: at zoom 2000 and resolution 72, pixel 36 gives 36 * 1828800 *
  // 1000 / 144000 = 457200, a quarter inch from the visible edge. The product must be 64 bits
  // wide, as two pixels already overflow 32.
  COORD point[2] = {static_cast<COORD>(window->visible.left + px * int64_t{kCoordPerInch} * 1000 / (zoom * rx)),
                    static_cast<COORD>(window->visible.top + py * int64_t{kCoordPerInch} * 1000 / (zoom * ry))};
  // Snapping works on document coordinates, so it comes before the ruler's zero point and
  // direction are applied.
  VLM_SnapPoint(window, point);
  char text[TV_CTOA_SIZE];
  VLM_HCtoA(static_cast<COORD>((point[0] - window->rulerzerox) * window->rulerdirectionx), text);
  setText(kPointerX, text);
  VLM_VCtoA(static_cast<COORD>((point[1] - window->rulerzeroy) * window->rulerdirectiony), text);
  setText(kPointerY, text);
}

// ------------------------------------------------------------ life cycle

void open_editpalette(int16_t collapsed, int16_t left, int16_t top) {
  // A second call while the palette is open does nothing, so the existing record and cache are
  // never overwritten.
  if (palette) return;
  auto *data = new (std::nothrow) EditPaletteData;
  if (!data) return;
  data->cache = TV_CreateList(vlmApp, TAG_END);
  palette = data->cache ? openPaletteWindow(kPalette, collapsed, left, top) : nullptr;
  if (!palette) {
    TV_FreeList(data->cache);
    delete data;
    return;
  }
  // The record must be in place before refresh_editpalette, because set_editpalette returns at
  // once without it.
  paletteData = data;
  // Results are ignored on purpose: a page that cannot be made now is tried again by
  // set_editpalette when it is needed.
  for (uint16_t id : kCachedPages) cachedPage(*data, id);
  // showIcon skips an icon equal to the stored one, and the record starts with null. The empty,
  // disabled button therefore has to be set directly.
  TV_SetReqObjAttr(palette, kIconButton, CTRLATTR_LabelIcon, nullptr, CTRLATTR_Disabled, 1, TAG_END);
  refresh_editpalette();
  TV_StartRequester(palette, editpalette_event, 0);
}

void position_editpalette(int16_t collapsed, int16_t left, int16_t top) {
  placePaletteWindow(palette, collapsed, left, top);
}

void close_editpalette(void) {
  if (!palette) return;
  // The callback takes a cached page out of the window, since freeCache frees that page
  // afterwards; a module's page is not taken out. The callback reads paletteData, so the record is
  // deleted only after this call.
  closePaletteWindow(palette, gd->palettes[PALETTE_EDIT], false, [] {
    if (paletteData->pageid != kPluginPage) takeOutPage(*paletteData);
  });
  freeCache(*paletteData);
  delete paletteData;
  paletteData = nullptr;
  palette = nullptr;
}

void hide_editpalette(void) { showPalette(palette, false); }

void reveal_editpalette(void) { showPalette(palette, true); }

// Also drops the page's handler and the icon. The cached pages stay, so the next refresh can show
// one again without making it.
void getoffscreen_editpalette(void) { set_editpalette(0, 0, nullptr, nullptr); }

void getonscreen_editpalette(void) {}

WindowHandle *talvenor::vlm::windows::editpaletteWindow() { return palette; }
int16_t talvenor::vlm::windows::editpalettePage() { return paletteData ? paletteData->pageid : 0; }
RsrcIcon *talvenor::vlm::windows::editpaletteIcon() { return paletteData ? paletteData->icon : nullptr; }

// Entry point for the window's messages. Closing is issued as a command and does not call
// close_editpalette directly. When the page's handler takes a message, its result is returned and
// the handler decides whether the document window gets the keys back.
int32_t editpalette_event(WinMsg *message) {
  if (!message || !paletteData) return 0;
  switch (message->type) {
    case WINMSG_CLOSE: issueCommand({"EDITPALETTE", "TOGGLE"}); break;
    case WINMSG_SYSKEY: {
      const auto key = static_cast<uint32_t>(message->data);
      // Only Return and Enter go to the page. Other keys are tried as palette keys or menu
      // shortcuts, and then the document window becomes active again.
      if ((key == kReturnKey || key == kEnterKey) && paletteData->pagefunc)
        return paletteData->pagefunc(message, paletteData->pagedata);
      paletteKeyOrMenu(message);
      VLM_ActivateCurDWindow(0);
      break;
    }
    case WINMSG_CONTROL:
      if (paletteData->pagefunc) return paletteData->pagefunc(message, paletteData->pagedata);
      VLM_ActivateCurDWindow(0);
      break;
    case WINMSG_OPEN: refresh_editpalette(); break;
    case WINMSG_TICK: paletteTick(); break;
    default:
      if (paletteKeyOrMenu(message)) VLM_ActivateCurDWindow(0);
      break;
  }
  return 0;
}

// ============================================================ the type page

namespace {

// Control ids of the type pages. The two pages use the same numbers for different controls: 40 is
// the size menu on one and the left indent field on the other, so an id means something only
// together with pageid.
constexpr uint16_t kParagraphSwitch = 10, kCharacterSwitch = 11, kStyleMenu = 20;
constexpr uint16_t kApply = 5, kSizeMenu = 40, kSizeField = 41, kWidthMenu = 44, kWidthField = 45;
constexpr uint16_t kTrackMenu = 50, kTrackField = 51, kLeadingMenu = 54, kLeadingField = 55;
constexpr uint16_t kKeepMenu = 22, kWidowField = 23, kOrphanField = 24, kLeftField = 40, kRightField = 42;
constexpr uint16_t kFirstField = 44, kBeforeMenu = 50, kBeforeField = 51, kAfterMenu = 52, kAfterField = 53;
// Sizes of the menu's entries in order, at 25400 units to the point: 152400 is 6 point and 3657600
// is 144. The closing 0 ends the search in indexIn and is not an entry. The menu's list must keep
// this order, because the entry number is used directly as the index.
constexpr int32_t kSizeArray[] = {152400,  177800,  203200,  228600,  254000,  279400,  304800,  330200,
                                  355600,  381000,  406400,  457200,  508000,  609600,  762000,  914400,
                                  1066800, 1219200, 1422400, 1625600, 1828800, 2743200, 3657600, 0};
// Widths in hundredths of a percent, so 8500 is 85 %. Order and closing 0 work as in kSizeArray.
constexpr int32_t kWidthArray[] = {5000,  7500,  8000,  8500,  9000,  9500,  10000, 10500,
                                   11000, 11500, 12000, 12500, 15000, 20000, 0};
// The track tables of menu entries 1 to 7.
constexpr uint8_t kTrackTables[] = {0, 10, 15, 20, 25, 30, 1};
// Runs parallel to kTrackTables: table 20 is at index 3, shows as menu entry 4 and is sent as
// NORMAL.
const char *const kTrackWords[] = {"NONE", "VERYLOOSE", "LOOSE", "NORMAL", "TIGHT", "VERYTIGHT", "MONOSPACED"};
// Buttons 31 to 39: the style bit, its mixed bit and the icons on and mixed.
struct StyleButton {
  uint32_t style;
  int32_t mixedbit;
  uint16_t icon, mixedicon;
};
// Row i belongs to button 31 + i, and from button 32 on the order must also match kStyleCommands.
// Superscript and subscript share one mixed bit, so both show as mixed together.
constexpr StyleButton kStyleButtons[] = {
    {TEXTSTYLE_BOLD, TABIT_BOLD, 70, 219},           {TEXTSTYLE_ITALIC, TABIT_ITALIC, 71, 220},
    {TEXTSTYLE_UNDERLINE, TABIT_UNDERLINE, 72, 221}, {TEXTSTYLE_OUTLINE, TABIT_OUTLINE, 73, 223},
    {TEXTSTYLE_REVERSE, TABIT_REVERSE, 156, 224},    {TEXTSTYLE_SHADOW, TABIT_SHADOW, 74, 225},
    {TEXTSTYLE_SMALLCAPS, TABIT_SMALLCAPS, 75, 226}, {TEXTSTYLE_SUPERSCRIPT, TABIT_SCRIPT, 76, 227},
    {TEXTSTYLE_SUBSCRIPT, TABIT_SCRIPT, 77, 228},
};
constexpr int32_t kStyleMixedBit = 6;
// The style bits that decide whether button 30, plain text, is on; a style outside this mask does
// not turn it off.
constexpr uint32_t kShownStyles = 0x3FDu;

bool mixed(const TextAttributes &ta, int32_t bit) { return (ta.mixedBits[TEXTBIT_WORD(bit)] & TEXTBIT_MASK(bit)) != 0; }

// Returns the menu entry for a value, or -1 when it has none, which leaves the menu without a
// choice. For sizes, 304800 (12 point) gives 6. The array must end in 0, as nothing else stops the
// loop.
int32_t indexIn(const int32_t *array, int32_t value) {
  for (int32_t i = 0; array[i]; ++i)
    if (array[i] == value) return i;
  return -1;
}

// Turns a stored percentage into field text without the sign: 8750 becomes "87.50". percentField
// reads it back as 8750.
std::string hundredths(int32_t value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.2f", value / 100.0);
  return text;
}

std::string textCoord(COORD value) {
  char text[TV_CTOA_SIZE];
  VLM_TCtoA(value, text);
  return text;
}

std::string horizontalCoord(COORD value) {
  char text[TV_CTOA_SIZE];
  VLM_HCtoA(value, text);
  return text;
}

void setIcon(uint16_t id, uint16_t icon) {
  setControl(id, CTRLATTR_LabelIcon, reinterpret_cast<uintptr_t>(TV_GetIcon(vlmApp, icon)));
}

// Writes a control when a full update is due, or when the attribute's
// mixed state or value differs from what the page shows.
class PageUpdate {
 public:
  // Keeps references to both records, so they must outlive the object and stay unchanged while it
  // is in use. This is why newta_editpalette_record copies the new record into shown only after
  // the page has been written.
  PageUpdate(const TextAttributes &now, const TextAttributes &shown, bool force)
      : now_(now), shown_(shown), force_(force) {}
  bool due(int32_t bit, bool same) const { return force_ || mixed(now_, bit) != mixed(shown_, bit) || !same; }

 private:
  const TextAttributes &now_, &shown_;
  bool force_;
};

// Writes the character page from ta. Where the selection mixes several values, the field is
// emptied and the menu loses its choice, so a later Apply finds nothing to send for that attribute
// and leaves the mixture alone.
void updateCharacterPage(const TextAttributes &ta, const TextAttributes &old, bool force) {
  const PageUpdate page(ta, old, force);
  const bool stylemixed = mixed(ta, kStyleMixedBit);
  if (page.due(kStyleMixedBit, (ta.styleBits & kShownStyles) == (old.styleBits & kShownStyles))) {
    setControl(30, CTRLATTR_State, !stylemixed && !(ta.styleBits & kShownStyles));
    setIcon(30, 69);
  }
  for (uint16_t i = 0; i < std::size(kStyleButtons); ++i) {
    const StyleButton &button = kStyleButtons[i];
    if (!page.due(button.mixedbit, (ta.styleBits & button.style) == (old.styleBits & button.style))) continue;
    const bool buttonmixed = mixed(ta, button.mixedbit);
    setControl(static_cast<uint16_t>(31 + i), CTRLATTR_State, !buttonmixed && (ta.styleBits & button.style));
    setIcon(static_cast<uint16_t>(31 + i), buttonmixed ? button.mixedicon : button.icon);
  }
  if (page.due(TABIT_SIZE, ta.typeSize == old.typeSize)) {
    const bool m = mixed(ta, TABIT_SIZE);
    setControl(kSizeMenu, CTRLATTR_Current, static_cast<uintptr_t>(m ? -1 : indexIn(kSizeArray, ta.typeSize)));
    setText(kSizeField, m ? "" : textCoord(ta.typeSize).c_str());
  }
  if (page.due(TABIT_WIDTH, ta.typeWidth == old.typeWidth)) {
    const bool m = mixed(ta, TABIT_WIDTH);
    setControl(kWidthMenu, CTRLATTR_Current, static_cast<uintptr_t>(m ? -1 : indexIn(kWidthArray, ta.typeWidth)));
    setText(kWidthField, m ? "" : hundredths(ta.typeWidth).c_str());
  }
  if (page.due(TABIT_TRACKTABLE, ta.trackTable == old.trackTable)) {
    uintptr_t entry = 0;
    // Entry 0 means mixed or a table without an entry. Found entries count from 1, hence i + 1.
    for (uint16_t i = 0; i < std::size(kTrackTables) && !mixed(ta, TABIT_TRACKTABLE); ++i)
      if (kTrackTables[i] == ta.trackTable) entry = i + 1u;
    setControl(kTrackMenu, CTRLATTR_Current, entry);
  }
  if (page.due(TABIT_TRACKING, ta.tracking == old.tracking))
    setText(kTrackField, mixed(ta, TABIT_TRACKING) ? "" : hundredths(ta.tracking).c_str());
  if (page.due(TABIT_LEADINGMODE, ta.leadingMode == old.leadingMode && ta.leading == old.leading)) {
    // Menu items by leading mode: automatic, fixed, relative, local grid, global grid.
    static const uint16_t kItems[] = {0, 1, 3, 2, 4, 5};
    // The test for a mode above 5 also keeps the index inside the six-entry table. Menu order
    // differs from mode order: mode 3 becomes item 2, shown as a percentage, while mode 2 becomes
    // item 3, shown as a measure.
    const bool m = mixed(ta, TABIT_LEADINGMODE) || mixed(ta, TABIT_LEADING) || ta.leadingMode > 5;
    const uint16_t item = m ? 0 : kItems[ta.leadingMode];
    setControl(kLeadingMenu, CTRLATTR_Current, item);
    std::string text;
    if (item == 1 || item == 3 || item == 4) text = textCoord(ta.leading);
    if (item == 2) text = hundredths(ta.leading);
    setText(kLeadingField, text.c_str());
  }
}

// Shows the space before or after a paragraph. Mode 0 selects entry 1 (none), mode 1 entry 3
// (fixed) and mode 2 entry 2 (relative); a mixed or unknown mode selects entry 0. The value's
// mixed bit is taken to be the one right after modebit, so those bits must stay neighbours.
void showSpace(const PageUpdate &page, const TextAttributes &ta, int32_t modebit, uint8_t mode, int32_t value,
               bool same, uint16_t menu, uint16_t field) {
  if (!page.due(modebit, same) && !page.due(modebit + 1, same)) return;
  const bool m = mixed(ta, modebit);
  const uint16_t item = m ? 0 : mode == 2 ? 2 : mode == 1 ? 3 : mode == 0 ? 1 : 0;
  setControl(menu, CTRLATTR_Current, item);
  // Entries 0 and 1 carry no value, so the field is closed for them.
  setControl(field, CTRLATTR_Disabled, item <= 1);
  std::string text;
  if (!mixed(ta, modebit + 1) && item == 2) text = hundredths(value);
  if (!mixed(ta, modebit + 1) && item == 3) text = textCoord(value);
  setText(field, text.c_str());
}

void updateParagraphPage(const TextAttributes &ta, const TextAttributes &old, bool force) {
  const PageUpdate page(ta, old, force);
  if (page.due(TABIT_WIDOWORPHAN, ta.widowOrphanMode == old.widowOrphanMode &&
                                      ta.widowOrphanLines[0] == old.widowOrphanLines[0] &&
                                      ta.widowOrphanLines[1] == old.widowOrphanLines[1])) {
    // Modes 0 to 2 are menu entries 1 to 3, which leaves entry 0 for a mixed or unknown mode. The
    // line counts apply only to mode 2; in the other modes the fields are empty, so
    // setkeeplinesamount sends nothing.
    const bool m = mixed(ta, TABIT_WIDOWORPHAN) || ta.widowOrphanMode > 2;
    setControl(kKeepMenu, CTRLATTR_Current, m ? 0u : ta.widowOrphanMode + 1u);
    const bool lines = !m && ta.widowOrphanMode == 2;
    setControl(kWidowField, CTRLATTR_Disabled, !lines);
    setControl(kOrphanField, CTRLATTR_Disabled, !lines);
    setText(kWidowField, lines ? std::to_string(ta.widowOrphanLines[0]).c_str() : "");
    setText(kOrphanField, lines ? std::to_string(ta.widowOrphanLines[1]).c_str() : "");
  }
  if (page.due(TABIT_ALIGNMENT, ta.alignment == old.alignment)) {
    // Indexed by alignment value, which runs left, center, right, justify. The buttons run left,
    // right, center, so alignment 1 lights button 32.
    static const uint16_t kButtons[] = {30, 32, 31, 33};
    for (uint16_t i = 0; i < 4; ++i)
      setControl(kButtons[i], CTRLATTR_State, !mixed(ta, TABIT_ALIGNMENT) && ta.alignment == i);
  }
  if (page.due(TABIT_LEFTINDENT, ta.leftIndent == old.leftIndent))
    setText(kLeftField, mixed(ta, TABIT_LEFTINDENT) ? "" : horizontalCoord(static_cast<COORD>(ta.leftIndent)).c_str());
  if (page.due(TABIT_RIGHTINDENT, ta.rightIndent == old.rightIndent))
    setText(kRightField,
            mixed(ta, TABIT_RIGHTINDENT) ? "" : horizontalCoord(static_cast<COORD>(ta.rightIndent)).c_str());
  if (page.due(TABIT_FIRSTLINE, ta.firstLineIndent == old.firstLineIndent))
    setText(kFirstField, mixed(ta, TABIT_FIRSTLINE) ? "" : horizontalCoord(ta.firstLineIndent).c_str());
  showSpace(page, ta, TABIT_SPACEBEFOREMODE, ta.spaceBeforeMode, ta.spaceBefore,
            ta.spaceBeforeMode == old.spaceBeforeMode && ta.spaceBefore == old.spaceBefore, kBeforeMenu, kBeforeField);
  showSpace(page, ta, TABIT_SPACEAFTERMODE, ta.spaceAfterMode, ta.spaceAfter,
            ta.spaceAfterMode == old.spaceAfterMode && ta.spaceAfter == old.spaceAfter, kAfterMenu, kAfterField);
}

// Without text at the selection: nothing shows a value.
void clearTypePage(bool paragraphs) {
  setControl(kStyleMenu, CTRLATTR_Current, static_cast<uintptr_t>(-1));
  for (uint16_t id = 30; id <= (paragraphs ? 33 : 39); ++id) setControl(id, CTRLATTR_State, 0);
  if (paragraphs) {
    setControl(kKeepMenu, CTRLATTR_Current, 0);
    setControl(kWidowField, CTRLATTR_Disabled, 1);
    setControl(kOrphanField, CTRLATTR_Disabled, 1);
    for (uint16_t id : {kLeftField, kRightField, kFirstField, kBeforeField, kAfterField}) setText(id, "");
    setControl(kBeforeMenu, CTRLATTR_Current, 0);
    setControl(kAfterMenu, CTRLATTR_Current, 0);
    return;
  }
  setControl(kSizeMenu, CTRLATTR_Current, static_cast<uintptr_t>(-1));
  setControl(kWidthMenu, CTRLATTR_Current, static_cast<uintptr_t>(-1));
  for (uint16_t id : {kSizeField, kWidthField, kTrackField, kLeadingField}) setText(id, "");
  setControl(kTrackMenu, CTRLATTR_Current, 0);
  setControl(kLeadingMenu, CTRLATTR_Current, 0);
}

}  // namespace

// Entry point for new text attributes. It ignores them unless a type page is showing, as the
// control ids mean other things elsewhere; a null record blanks the page.
void newta_editpalette_record(const TextAttributes *ta) {
  if (!palette || !paletteData) return;
  EditPaletteData &data = *paletteData;
  const bool paragraphs = data.pageid == kParagraphPage;
  if (data.pageid != kCharacterPage && !paragraphs) return;
  if (!ta) {
    clearTypePage(paragraphs);
    return;
  }
  if (paragraphs)
    updateParagraphPage(*ta, data.shown, data.forceupdate != 0);
  else
    updateCharacterPage(*ta, data.shown, data.forceupdate != 0);
  data.shown = *ta;
  data.forceupdate = 0;
}

void newta_editpalette(void) {
  if (!palette) return;
  TextAttributes *ta = VLM_GetTSTextAttributes(nullptr);
  newta_editpalette_record(ta);
  TV_MFree(ta);
}

// Puts up the type page chosen by paragraphmode and fills it. The page is swapped only if it is
// not already showing, but the switches, lists and values are set again each time. The window
// argument is not used.
void set_typeeditpalette(WindowHandle *) {
  TV_dprintf(vlmApp, "set_typeeditpalette #1\n");
  if (!palette || !paletteData || !CurDWindow) {
    TV_dprintf(vlmApp, "set_typeeditpalette -done\n");
    return;
  }
  EditPaletteData &data = *paletteData;
  if (data.paragraphmode) {
    if (data.pageid != kParagraphPage)
      set_editpalette(kParagraphPage, kTypeIcon, reinterpret_cast<void *>(editpaltype_event), nullptr);
    setControl(kParagraphSwitch, CTRLATTR_State, 1);
    setControl(kCharacterSwitch, CTRLATTR_State, 0);
  } else {
    if (data.pageid != kCharacterPage)
      set_editpalette(kCharacterPage, kTypeIcon, reinterpret_cast<void *>(editpaltype_event), nullptr);
    setControl(kCharacterSwitch, CTRLATTR_State, 1);
    setControl(kParagraphSwitch, CTRLATTR_State, 0);
    // The lists go in before newta_editpalette runs at the end, because that call selects an entry
    // in them.
    if (gd->typesizes) setControl(kSizeMenu, CTRLATTR_List, reinterpret_cast<uintptr_t>(gd->typesizes));
    if (gd->typewidths) setControl(kWidthMenu, CTRLATTR_List, reinterpret_cast<uintptr_t>(gd->typewidths));
  }
  TV_dprintf(vlmApp, "set_typeeditpalette #11\n");
  // shown may describe the other type page or an earlier selection, so comparing with it could
  // skip controls that need writing.
  data.forceupdate = 1;
  TV_dprintf(vlmApp, "set_typeeditpalette #12\n");
  newta_editpalette();
  TV_dprintf(vlmApp, "set_typeeditpalette -done\n");
}

void update_editpalette_fontlist(void) {
  if (!palette || !paletteData || !CurDWindow) return;
  if (CurDWindow->mousemode == TOOL_TEXT && !paletteData->paragraphmode && paletteData->pageid == kCharacterPage)
    refresh_editpalette();
}

// ------------------------------------------------------------ commands

namespace {

// A command line built word by word and executed (recorded while
// recording is on).
class Command {
 public:
  explicit Command(const char *name) : cmd_(TV_BeginCmd(vlmApp, name)) {}
  Command(const Command &) = delete;
  Command &operator=(const Command &) = delete;
  ~Command() {
    if (cmd_) TV_ExecuteCmd(cmd_);
  }
  Command &word(const char *text) {
    if (cmd_) TV_AddCmdStr(cmd_, text);
    return *this;
  }
  Command &text(COORD value) {
    if (cmd_) VLM_AddCmdTCOORD(cmd_, value);
    return *this;
  }
  Command &horizontal(COORD value) {
    if (cmd_) VLM_AddCmdHCOORD(cmd_, value);
    return *this;
  }
  // Takes hundredths and writes them as a decimal with a percent sign, using 100 as the divisor:
  // 8750 stands for 87.5 %.
  Command &percent(int32_t hundredths) {
    if (cmd_) VLM_AddCmdDec(cmd_, hundredths, 100, "%");
    return *this;
  }
  Command &number(int32_t value) {
    if (cmd_) TV_AddCmdInt(cmd_, value);
    return *this;
  }

 private:
  MacroCmd *cmd_;
};

// A field's number, or nothing for an empty or unreadable field.
bool readField(uint16_t id, std::string &text) {
  text = fieldText(id);
  if (text.find_first_not_of(" \t") == std::string::npos) return false;
  char *word = text.data();
  return numberWords(&word, 1);
}

bool textField(uint16_t id, COORD &value) {
  std::string text;
  if (!readField(id, text)) return false;
  value = VLM_AtoTC(text.c_str(), nullptr, nullptr);
  return true;
}

bool horizontalField(uint16_t id, COORD &value) {
  std::string text;
  if (!readField(id, text)) return false;
  value = VLM_AtoHC(text.c_str(), nullptr, nullptr);
  return true;
}

// A percentage field as hundredths; a trailing "%" is allowed.
bool percentField(uint16_t id, int64_t &value) {
  std::string text = fieldText(id);
  while (!text.empty() && (text.back() == ' ' || text.back() == '%')) text.pop_back();
  if (text.find_first_not_of(" \t") == std::string::npos) return false;
  char *end = nullptr;
  // Rounds half away from zero, so 87.5 becomes 8750 and -2.5 becomes -250. Anything but blanks
  // after the number is refused, and the range test is written so that NaN fails it too and the
  // cast to an integer stays in range.
  const double number = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || end[std::strspn(end, " \t")] != '\0' || !(number > -1e7 && number < 1e7)) return false;
  value = static_cast<int64_t>(number * 100.0 + (number < 0 ? -0.5 : 0.5));
  return true;
}

bool integerField(uint16_t id, int32_t &value) {
  std::string text;
  if (!readField(id, text)) return false;
  value = VLM_AtoI(text.c_str(), nullptr, nullptr);
  return true;
}

uint32_t menuEntry(uint16_t id) { return static_cast<uint32_t>(controlValue(id, CTRLATTR_Current)); }

}  // namespace

// Sends size and width as separate commands, each only if its field holds a nonzero value. An
// empty field, as shown for a mixed selection, leaves that attribute as it is.
void settypesizewidth(WindowHandle *) {
  COORD size = 0;
  if (textField(kSizeField, size) && size != 0) Command("SETTYPESIZE").text(size);
  int64_t width = 0;
  if (!percentField(kWidthField, width) || width == 0) return;
  // The width is kept in 16 bits: 655.36 % and more cannot be set.
  if (width < 0 || width > 0xFFFF) {
    TV_Beep();
    return;
  }
  Command("SETTYPEWIDTH").percent(static_cast<int32_t>(width));
}

void settrackamount(WindowHandle *) {
  int64_t tracking = 0;
  // Tracking has to fit in 16 signed bits, -327.68 % to 327.67 %. A value outside that range is
  // dropped without a command.
  if (percentField(kTrackField, tracking) && tracking >= INT16_MIN && tracking <= INT16_MAX)
    Command("SETTRACKING").percent(static_cast<int32_t>(tracking));
}

// The menu entry decides how the field is read: a percentage for 2, a measure for 1, 3 and 4, and
// not at all for 5, the global grid. Entry 0 sends nothing, so mixed leading is kept.
void setleadingamount(WindowHandle *) {
  const uint32_t menu = menuEntry(kLeadingMenu);
  if (menu == 5) {
    Command("SETLEADING").word("GLOBALGRID");
    return;
  }
  if (menu == 2) {
    int64_t relative = 0;
    if (percentField(kLeadingField, relative))
      Command("SETLEADING").word("RELATIVE").percent(static_cast<int32_t>(std::clamp<int64_t>(relative, 100, 65535)));
    return;
  }
  COORD value = 0;
  if (menu < 1 || menu > 4 || !textField(kLeadingField, value)) return;
  if (menu == 1) {
    Command("SETLEADING").word("AUTOMATIC").text(value);
    return;
  }
  Command("SETLEADING").word(menu == 3 ? "FIXED" : "LOCALGRID").text(std::max<COORD>(value, kQuarterPoint));
}

void setkeeplinesamount(WindowHandle *) {
  int32_t widows = 0, orphans = 0;
  if (integerField(kWidowField, widows) && integerField(kOrphanField, orphans))
    Command("SETWIDOWORPHAN").word("KEEPLINES").number(widows).number(orphans);
}

// A side with an empty field is left out of the command, so a mixed indent on one side survives a
// change to the other. NONE is sent only when both fields hold zero.
void setindentamount(WindowHandle *) {
  COORD left = 0, right = 0;
  const bool hasleft = horizontalField(kLeftField, left), hasright = horizontalField(kRightField, right);
  if (hasleft && hasright) {
    if (left == 0 && right == 0)
      Command("SETINDENT").word("NONE");
    else
      Command("SETINDENT").word("LEFTRIGHT").horizontal(left).horizontal(right);
  } else if (hasleft) {
    Command("SETINDENT").word("LEFT").horizontal(left);
  } else if (hasright) {
    Command("SETINDENT").word("RIGHT").horizontal(right);
  }
}

void setfirstlineamount(WindowHandle *) {
  COORD first = 0;
  if (!horizontalField(kFirstField, first)) return;
  // The sign picks the word and the amount is sent as positive: a field of minus half an inch
  // becomes OUTDENT with 914400 units.
  if (first > 0)
    Command("SETFIRSTLINE").word("INDENT").horizontal(first);
  else if (first < 0)
    Command("SETFIRSTLINE").word("OUTDENT").horizontal(-first);
  else
    Command("SETFIRSTLINE").word("NONE");
}

namespace {

// One side of the paragraph spacing: whether it is to be set, and its words.
bool spaceHolds(uint16_t menu, uint16_t field) {
  const uint32_t entry = menuEntry(menu);
  return entry == 1 || (entry > 1 && !fieldText(field).empty());
}

// Adds a side only once its value has been read, so the side's word never goes in without its mode
// and amount.
void addSpace(Command &command, const char *side, uint16_t menu, uint16_t field) {
  const uint32_t entry = menuEntry(menu);
  if (entry == 1) {
    command.word(side).word("NONE");
  } else if (entry == 3) {
    COORD value = 0;
    if (textField(field, value)) command.word(side).word("FIXED").text(value);
  } else if (entry == 2) {
    int64_t value = 0;
    if (percentField(field, value) && value >= INT32_MIN && value <= INT32_MAX)
      command.word(side).word("RELATIVE").percent(static_cast<int32_t>(value));
  }
}

}  // namespace

void setparagraphleading(WindowHandle *) {
  const bool before = spaceHolds(kBeforeMenu, kBeforeField), after = spaceHolds(kAfterMenu, kAfterField);
  if (!before && !after) return;
  // One named command collects both sides and runs when the function returns, so BEFORE and AFTER
  // reach the document in a single step.
  Command command("SETPARAGRAPHLEADING");
  if (before) addSpace(command, "BEFORE", kBeforeMenu, kBeforeField);
  if (after) addSpace(command, "AFTER", kAfterMenu, kAfterField);
}

// Sends the whole visible page. Each set function skips fields that are empty, so running all of
// them is harmless for mixed attributes. The two capture commands enclose the rest and must stay
// paired, so no return may be added between them.
void apply_type(WindowHandle *window) {
  if (!paletteData) return;
  issueCommand({"BEGINCOMMANDCAPTURE"});
  if (paletteData->pageid == kParagraphPage) {
    setkeeplinesamount(window);
    setindentamount(window);
    setfirstlineamount(window);
    setparagraphleading(window);
  } else if (paletteData->pageid == kCharacterPage) {
    settypesizewidth(window);
    settrackamount(window);
    setleadingamount(window);
  }
  issueCommand({"ENDCOMMANDCAPTURE"});
  VLM_ActivateCurDWindow(0);
}

// ------------------------------------------------------------ page events

namespace {

using MenuCommand = void (*)();
// Buttons 32 to 39 of the character page: the style and its dialog.
constexpr MenuCommand kStyleCommands[][2] = {
    {Ritalic, Ritalic_style},           {Runderline, Runderline_style}, {Routline, Routline_style},
    {Rreverse, Rreverse_style},         {Rshadow, Rshadow_style},       {Rsmallcaps, Rsmallcaps_style},
    {Rsuperscript, Rsuperscript_style}, {Rsubscript, Rsubscript_style},
};

// The mode must be stored first, because the refresh reaches set_typeeditpalette, which reads it.
// With a tool other than text the refresh shows that tool's page instead.
void switchMode(uint16_t paragraphmode) {
  paletteData->paragraphmode = paragraphmode;
  refresh_editpalette();
}

// Answers whether the event ends by giving the document window the keys.
bool characterControl(const WinMsg &message, bool shift) {
  switch (message.id) {
    // apply_type already activates the document window, so the answer is false to avoid doing it
    // twice.
    case kApply: apply_type(palette); return false;
    case kParagraphSwitch: shift ? Rparagraph_format() : switchMode(1); return false;
    case kCharacterSwitch:
      if (shift) Rattributes();
      return false;
    case kStyleMenu:  // the style lists arrive with the style palette
    case 21: return true;
    case 22: Rfont_chooser(); return true;
    case 30: Rstyle_normal(); return true;
    case 31: Rbold(); return true;
    case kSizeMenu:
      // The bound leaves out the closing 0 of the array. It also stops any entry number beyond the
      // table.
      if (message.data < std::size(kSizeArray) - 1) Command("SETTYPESIZE").text(kSizeArray[message.data]);
      return true;
    case kWidthMenu:
      if (message.data < std::size(kWidthArray) - 1) Command("SETTYPEWIDTH").percent(kWidthArray[message.data]);
      return true;
    case kTrackMenu:
      if (message.data >= 1 && message.data <= std::size(kTrackWords))
        issueCommand({"SETTRACKTABLE", kTrackWords[message.data - 1]});
      return true;
    // The old value may be in another unit, a percentage instead of a measure, so it is cleared.
    // No command is sent yet; the palette keeps the keys so that a value can be typed and applied.
    case kLeadingMenu: setText(kLeadingField, ""); return false;
    default: break;
  }
  if (message.id >= 32 && message.id <= 39) {
    kStyleCommands[message.id - 32][shift ? 1 : 0]();
    return true;
  }
  return false;
}

bool paragraphControl(const WinMsg &message, bool shift) {
  switch (message.id) {
    case kApply: apply_type(palette); return false;
    case kParagraphSwitch:
      if (shift) Rparagraph_format();
      return false;
    case kCharacterSwitch: shift ? Rattributes() : switchMode(0); return false;
    case kStyleMenu: return true;
    case kKeepMenu:
      // Entry 3 needs two numbers, so it only empties and opens the fields; the command follows
      // from setkeeplinesamount on Apply. Entries 1 and 2 need no number and are sent at once.
      if (message.data == 3) {
        for (uint16_t id : {kWidowField, kOrphanField}) {
          setText(id, "");
          setControl(id, CTRLATTR_Disabled, 0);
        }
      } else if (message.data == 2) {
        issueCommand({"SETWIDOWORPHAN", "KEEPPARAGRAPH"});
      } else if (message.data == 1) {
        issueCommand({"SETWIDOWORPHAN", "OFF"});
      }
      return true;
    case 30: issueCommand({"SETALIGNMENT", "LEFT"}); return true;
    case 31: issueCommand({"SETALIGNMENT", "RIGHT"}); return true;
    case 32: issueCommand({"SETALIGNMENT", "CENTER"}); return true;
    case 33: issueCommand({"SETALIGNMENT", "JUSTIFY"}); return true;
    case kBeforeMenu:
    case kAfterMenu: {
      const uint16_t field = message.id == kBeforeMenu ? kBeforeField : kAfterField;
      setText(field, "");
      setControl(field, CTRLATTR_Disabled, 0);
      // With the field just emptied, spaceHolds accepts this side only for entry 1. No space
      // therefore takes effect at once, while fixed and relative wait for a typed value. The other
      // side is sent along if it holds.
      setparagraphleading(palette);
      return false;
    }
    default: return false;
  }
}

// Needs the page as well as the id, because 40 is a field on the paragraph page and a menu on the
// character page. Any page other than the paragraph page is checked against the character fields.
bool typeField(uint16_t page, uint16_t id) {
  constexpr uint16_t kCharacterFields[] = {kSizeField, kWidthField, kTrackField, kLeadingField};
  constexpr uint16_t kParagraphFields[] = {kWidowField, kOrphanField, kLeftField, kRightField,
                                           kFirstField, kBeforeField, kAfterField};
  if (page == kParagraphPage) return std::ranges::find(kParagraphFields, id) != std::end(kParagraphFields);
  return std::ranges::find(kCharacterFields, id) != std::end(kCharacterFields);
}

}  // namespace

// Handler that set_typeeditpalette installs for both type pages. Return and Enter apply the page,
// and so does a field reporting Return; other controls go to the function for the page showing,
// whose answer decides whether the document window is activated.
int32_t editpaltype_event(WinMsg *message, void *) {
  if (!message || !paletteData) return 0;
  if (message->type == WINMSG_SYSKEY) {
    const auto key = static_cast<uint32_t>(message->data);
    if (key == kReturnKey || key == kEnterKey)
      apply_type(palette);
    else
      syskeyevent(message);
    return 0;
  }
  if (message->type != WINMSG_CONTROL) return 0;
  // A text field keeps the Return typed into it and reports it as its own
  // event, so the palette never sees the key: that report applies the page.
  if (message->data == CTRLTEXT_RETURN && typeField(paletteData->pageid, message->id)) {
    apply_type(palette);
    VLM_ActivateCurDWindow(0);
    return 0;
  }
  const bool shift = (message->qualifiers & QUAL_SHIFT) != 0;
  const bool activate =
      paletteData->pageid == kParagraphPage ? paragraphControl(*message, shift) : characterControl(*message, shift);
  if (activate) VLM_ActivateCurDWindow(0);
  return 0;
}

// Functions of this palette that modules reach through the host. The last row leads on to the next
// table, so new entries belong above it.
const ModuleFunction palettemodfunctbl[] = {
    {VLMHOST_SetEditPalette, hostEntry<Mset_editpalette>()},
    {VLMHOST_UpdateEditPalette, hostEntry<Mupdate_editpalette>()},
    {MODFUNC_CONTINUE, fillstrokemodfunctbl},
};
