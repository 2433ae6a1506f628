// The script commands of document windows (open, close, list, hide,
// reveal, name, place, tools), of what they display (page, scale, output,
// grid, guides, rulers, snapping, refresh) and of timing and locked
// memory.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "pages/pages.h"
#include "windows/windows.h"

using namespace talvenor::vlm;
using namespace talvenor::vlm::documents;

// The place of a word is its meaning: fitWord returns the index plus one as the fit mode, and
// get_display goes back with the mode minus one. FULLPAGEWIDTH is therefore mode 3, and reordering
// the words changes both what scripts select and what they read back.
const char *const talvenor::vlm::kFitWords[6] = {
    "FULLPAGE", "FULLPASTEBOARD", "FULLPAGEWIDTH", "FULLPASTEBOARDWIDTH", "FULLPAGEHEIGHT", "FULLPASTEBOARDHEIGHT"};

namespace {

// This mask is kRefreshActivated with kRefreshWindowMenu added: 0x3F0FF3 and 0x400000 make
// 0x7F0FF3. A bit changed in one of those two has to be carried over here by hand.
constexpr uint32_t kRefreshOpened = 0x7F0FF3u;
constexpr uint32_t kRefreshActivated = 0x3F0FF3u;
constexpr uint32_t kRefreshWindowMenu = 0x400000u;
constexpr uint32_t kRefreshToolChanged = 0x300B1u;
constexpr uint32_t kRefreshElementChanged = 0x1C00C0u;
constexpr int32_t kSizeLimit = INT16_MAX;

int32_t fail(uint32_t code, const char *message) { return SetError(vlmApp, code, 0, message); }

// Zero means no match. Since modes start at 1, callers can use the result both as a test and as
// the fit mode.
int32_t fitWord(const char *word) {
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(kFitWords)); ++i)
    if (TV_stricmp(word, kFitWords[i]) == 0) return i + 1;
  return 0;
}

// The first word may be null and then matches nothing; the second is passed on unchecked.
bool same(const char *a, const char *b) { return a && TV_stricmp(a, b) == 0; }

// A percentage word as a zoom (thousandths), held to the scale range;
// false for a word that is no number.
bool percentZoom(const char *word, uint16_t &zoom) {
  if (!word || !*word) return false;
  char *end = nullptr;
  errno = 0;
  const double value = std::strtod(word, &end);
  // One per cent sign may follow the number and nothing else, so 50 and 50% pass while 50%% and
  // 50x fail. A refused word leaves zoom as the caller set it.
  if (end == word || (*end && !(end[0] == '%' && !end[1])) || std::isnan(value)) return false;
  // The value is cut, not rounded: 125.57 becomes 1255. It is clamped while still a double,
  // because converting a number too large for uint16_t would be undefined; an infinite value ends
  // at a scale limit in the same way.
  const double thousandths = std::trunc(value * 10);
  zoom = static_cast<uint16_t>(
      std::clamp(thousandths, static_cast<double>(gd->scalemin), static_cast<double>(gd->scalemax)));
  return true;
}

bool wholeWord(const char *word, int32_t &value) { return wholeNumber(word, value); }

void eachWindow(const auto &each) {
  for (void *doc = TV_FirstNode(gd->documents); doc; doc = TV_NextNode(doc))
    for (void *node = TV_FirstNode(static_cast<Document *>(doc)->windows), *next = nullptr; node; node = next) {
      // The successor is read before the callback runs, so the walk does not depend on the
      // window's links after the callback has worked on it.
      next = TV_NextNode(node);
      each(static_cast<DWindow *>(node));
    }
}

void hideWindow(DWindow *window) {
  TV_SetWindowAttr(window->window, WINATTR_Open, 0, TAG_END);
  if (window->output) TVD_ClearPens(window->output);
  window->flags |= DWFLAG_HIDDEN;
  // The tool is left while the window is still the current one, and CurDWindow is cleared after
  // that. Without the clearing, commands that fall back on CurDWindow would go on working with a
  // hidden window.
  if (window == CurDWindow) {
    VLM_LeaveTool(window);
    CurDWindow = nullptr;
  }
}

void showWindow(DWindow *window) {
  TV_SetWindowAttr(window->window, WINATTR_Open, 1, TAG_END);
  // hideWindow cleared the pens of the output, so DWFLAG_PENS goes up as the hidden flag comes
  // off. The flags are settled before the window is damaged.
  window->flags = (window->flags & ~DWFLAG_HIDDEN) | DWFLAG_PENS;
  VLM_DamageDWindow(window);
}

// The switch a word sets: ON 1, OFF 0, TOGGLE the other; anything else
// leaves it.
template <typename T>
bool applySwitch(const char *word, T &value) {
  // The result tells whether the value changed, not whether the word was understood. ON for a
  // switch that is already 1 returns false, as does an unknown or null word.
  const T before = value;
  if (same(word, "ON") || same(word, "SHOW"))
    value = 1;
  else if (same(word, "OFF") || same(word, "HIDE"))
    value = 0;
  else if (same(word, "TOGGLE"))
    value = value ? 0 : 1;
  return value != before;
}

bool applyFlag(const char *word, uint32_t &flags, uint32_t bit) {
  // The bit is lifted out as 0 or 1 so that applySwitch can work on it, then put back with the
  // other bits untouched. When nothing changes, flags is not written.
  int32_t value = (flags & bit) ? 1 : 0;
  if (!applySwitch(word, value)) return false;
  flags = value ? (flags | bit) : (flags & ~bit);
  return true;
}

const char *onOff(bool on) { return on ? "ON" : "OFF"; }

int32_t resultText(const char *text) { return TV_SetCmdResultStr(vlmApp, text); }

// The tool items of the toolbox in table order.
int32_t toolItems(const MainToolItem *items[GD_TOOLITEMS]) {
  int32_t count = 0;
  for (uint16_t i = 0; i < gd->maintoolcount && i < GD_TOOLITEMS; ++i)
    if (gd->maintoolitems[i].kind == TOOLITEM_TOOL) items[count++] = &gd->maintoolitems[i];
  return count;
}

int32_t neighbourTool(int32_t current, int32_t step) {
  const MainToolItem *items[GD_TOOLITEMS];
  const int32_t count = toolItems(items);
  if (!count) return 0;
  int32_t at = -1;
  for (int32_t i = 0; i < count; ++i)
    if (items[i]->toolid == current) at = i;
  // A current tool that is not in the toolbox has no neighbour, so a step forward starts at the
  // first item and a step back at the last.
  if (at < 0) return step > 0 ? items[0]->toolid : items[count - 1]->toolid;
  // Adding count keeps the sum from going negative before the remainder is taken. With 5 tools, a
  // step of -1 from item 0 gives (0 - 1 + 5) % 5 = 4, the last item.
  return items[(at + step + count) % count]->toolid;
}

int32_t namedTool(int32_t count, char **words) {
  const MainToolItem *items[GD_TOOLITEMS];
  const int32_t tools = toolItems(items);
  // The tools form the outer loop, so when several words name tools, the one earliest in the
  // toolbox wins, not the one written first. Items without a mode name are passed over.
  for (int32_t i = 0; i < tools; ++i)
    for (int32_t w = 1; w < count; ++w)
      if (items[i]->toolmodename[0] && TV_stricmp(items[i]->toolmodename, words[w]) == 0) return items[i]->toolid;
  return 0;
}

}  // namespace

// ============================================================ windows

int32_t open_docwindow(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  Document *document = VLM_GetDocument(count, words);
  if (!document) return 0;
  uint16_t zoom = 0;
  const char *scale = keywordValue(count, words, "SCALE");
  // Scale and master page are checked before opendwindow, so an error in either leaves no new
  // window behind. percentZoom fills zoom as part of the check; for a fit word zoom stays 0 and is
  // not used.
  if (scale && !fitWord(scale) && !percentZoom(scale, zoom)) return invalidParameter();
  const char *mpgName = keywordValue(count, words, "MPG");
  MPG *mpg = mpgName ? VLM_GetMPG(count, words) : nullptr;
  if (mpgName && !mpg) return 0;
  LayoutElement *element = nullptr;
  int32_t number = 0;
  // A master page takes precedence: when MPG is given, PAGE is not looked up at all.
  const bool page = !mpg && keywordValue(count, words, "PAGE") && VLM_GetPageNumber(count, words, &element, &number);
  DWindow *window = opendwindow(document);
  if (!window) return 0;
  if (scale && fitWord(scale)) {
    window->fitmode = fitWord(scale);
  } else if (scale) {
    window->fitmode = FIT_CUSTOM;
    window->zoom = zoom;
  }
  // This test has to come first, since the two words after OFFSET are read below without a further
  // check.
  if (hasKeyword(count, words, "OFFSET", 2)) {
    const int32_t at = TV_FindArg(count, words, "OFFSET");
    window->visible.left = VLM_AtoHC(words[at + 1], nullptr, nullptr);
    window->visible.top = VLM_AtoVC(words[at + 2], nullptr, nullptr);
  }
  if (mpg) {
    // The parent links lead from the side to its master page and from there to the layout element.
    // The page number combines DW_MPGVIEW with the side, which is how other code tells this view
    // from a page view.
    auto *masterpage = static_cast<MasterPage *>(mpg->node.parent);
    window->layoutelement = static_cast<LayoutElement *>(masterpage->node.parent);
    window->masterpage = masterpage;
    window->currentpage = window->toppage = mpg;
    window->pagenumber = DW_MPGVIEW | mpg->side;
    window->activelayer = nullptr;
  } else if (page) {
    window->layoutelement = element;
    window->masterpage = nullptr;
    window->pagenumber = number;
    window->currentpage = VLM_FindPage(element, number);
    window->activelayer = nullptr;
  }
  // The display is calculated once scale, origin and page are all in the record. The toolkit
  // window opens last, when it has its name and has been made current.
  calc_newdisplay(window, 0);
  SetDWindowName(window, words[1]);
  VLM_MakeCurrentWindow(window);
  TV_SetWindowAttr(window->window, WINATTR_Open, 1, TAG_END);
  RefreshFlags |= kRefreshOpened;
  update_navigator(0);
  return 1;
}

int32_t close_docwindow(int32_t count, char **words) {
  DWindow *window = VLM_GetWindow(count, words);
  if (!window) return 0;
  VLM_DWindowClose(window);
  RefreshFlags |= kRefreshOpened;
  update_navigator(0);
  return 1;
}

int32_t get_windows(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  Document *document = VLM_GetDocument(count, words);
  if (!document) return 0;
  // words[1] names the script variable. The callback returns the number of names it went through,
  // which is 0 for a document without windows.
  return setListVariable(words[1], [document](MacroArray *array) {
    int32_t listed = 0;
    for (void *node = TV_FirstNode(document->windows); node; node = TV_NextNode(node), ++listed)
      TV_AddMacroArrayStr(array, nullptr, static_cast<DWindow *>(node)->name);
    return listed;
  });
}

int32_t refresh_docwindow(int32_t count, char **words) {
  DWindow *window = VLM_GetWindow(count, words);
  if (!window) return 0;
  VLM_DamageDWindow(window);
  return 1;
}

int32_t hide_docwindow(int32_t count, char **words) {
  bool hidden = false;
  if (TV_FindArg(count, words, "EXCEPT") || TV_FindArg(count, words, "ALL")) {
    // EXCEPT beats ALL when both are given, and the current window is then spared. Windows already
    // hidden are skipped, so hidden stays false when there was nothing to do.
    const bool all = TV_FindArg(count, words, "ALL") && !TV_FindArg(count, words, "EXCEPT");
    eachWindow([&](DWindow *window) {
      if ((window->flags & DWFLAG_HIDDEN) || (!all && window == CurDWindow)) return;
      hideWindow(window);
      hidden = true;
    });
    // hideWindow clears CurDWindow only for a window it hides. A current window that was already
    // hidden is skipped above, and this line covers that case.
    if (all) CurDWindow = nullptr;
  } else {
    DWindow *window = keywordValue(count, words, "WINDOW") ? VLM_GetWindow(count, words) : CurDWindow;
    // An error number that is already set, such as one from looking up the named window, is kept.
    // The general no-window error is raised only when there is none.
    if (!window) return TV_GetAppAttr(vlmApp, APPATTR_ErrorNumber) ? 0 : fail(ERR_NOWINDOW, ERRSTR_NOWINDOW);
    if (window->flags & DWFLAG_HIDDEN) return fail(ERR_NOWINDOW, ERRSTR_NOWINDOW);
    hideWindow(window);
    hidden = true;
  }
  if (hidden) RefreshFlags |= kRefreshWindowMenu;
  update_navigator(0);
  return 1;
}

int32_t reveal_docwindow(int32_t count, char **words) {
  bool shown = false, madeCurrent = false;
  if (TV_FindArg(count, words, "ALL")) {
    eachWindow([&](DWindow *window) {
      if (window->flags & DWFLAG_HIDDEN) {
        showWindow(window);
        shown = true;
      }
      // Windows that were already visible take part too. Each call replaces the current window, so
      // the one visited last is asked for last.
      VLM_MakeCurrentWindow(window);
      madeCurrent = true;
    });
  } else {
    const bool named = keywordValue(count, words, "WINDOW") != nullptr;
    DWindow *window = named ? VLM_GetWindow(count, words) : CurDWindow;
    if (!window) return named ? 0 : fail(ERR_NOWINDOW, ERRSTR_NOWINDOW);
    if (window->flags & DWFLAG_HIDDEN) {
      showWindow(window);
      shown = true;
    } else {
      TV_WindowToFront(window->window);
    }
    // A window found through CurDWindow is the current one already, so only a window that the
    // script named has to be made current.
    if (named) {
      VLM_MakeCurrentWindow(window);
      madeCurrent = true;
    }
  }
  if (shown) RefreshFlags |= kRefreshWindowMenu;
  if (madeCurrent) RefreshFlags |= kRefreshActivated;
  update_navigator(0);
  return 1;
}

int32_t set_docwindowname(int32_t count, char **words) {
  // A missing name is refused: no window goes without one.
  if (count < 2 || !words[1]) return invalidParameter();
  DWindow *window = VLM_GetWindow(count, words);
  if (!window) return 0;
  SetDWindowName(window, words[1]);
  RefreshFlags |= kRefreshWindowMenu;
  return 1;
}

int32_t current_window(int32_t count, char **words) {
  DWindow *window = VLM_GetWindow(count, words);
  return window ? resultText(window->name) : 0;
}

int32_t current_windowpath(int32_t count, char **words) {
  DWindow *window = VLM_GetWindow(count, words);
  if (!window) return 0;
  char *path = VLM_BuildWindowPath(window);
  if (!path) return 0;
  // The path is this function's to release, and that happens after the result is set, whether or
  // not setting it succeeded.
  const int32_t result = resultText(path);
  TV_FreeString(path);
  return result;
}

int32_t set_windowpos(int32_t count, char **words) {
  DWindow *window = VLM_GetWindow(count, words);
  if (!window) return 0;
  const int32_t at = TV_FindArg(count, words, "AT"), size = TV_FindArg(count, words, "SIZE");
  int32_t x = 0, y = 0, w = 0, h = 0;
  // A position of 0 stands for a keyword not found. Both groups are checked in full before either
  // is applied, so AT 10 20 SIZE 5 x moves nothing. With a count of 4, AT at position 2 is refused
  // because 2 + 2 reaches the count and the second number is absent.
  if (at && (at + 2 >= count || !wholeWord(words[at + 1], x) || !wholeWord(words[at + 2], y)))
    return invalidParameter();
  if (size && (size + 2 >= count || !wholeWord(words[size + 1], w) || !wholeWord(words[size + 2], h)))
    return invalidParameter();
  // Pixels of the toolkit are 16-bit: positions are held to that range, and
  // sizes to at least one pixel.
  if (at)
    TV_SetWindowAttr(window->window, WINATTR_Left, std::clamp(x, -kSizeLimit, kSizeLimit), WINATTR_Top,
                     std::clamp(y, -kSizeLimit, kSizeLimit), TAG_END);
  if (size)
    TV_SetWindowAttr(window->window, WINATTR_Width, std::clamp(w, 1, kSizeLimit), WINATTR_Height,
                     std::clamp(h, 1, kSizeLimit), TAG_END);
  // This runs after a move as well as after a resize, and also when neither keyword was given.
  window_newsize(window);
  return 1;
}

int32_t get_windowpos(int32_t count, char **words) {
  DWindow *window = VLM_GetWindow(count, words);
  if (!window) return 0;
  // One helper serves both pairs: a and b are the window attributes to read, ka and kb the keys
  // they are stored under. The words after AT and SIZE name the script arrays, and SIZE is not
  // tried once AT has failed.
  auto store = [window](const char *name, uint32_t a, uint32_t b, const char *ka, const char *kb) {
    return setArray(name, [&](MacroArray *array) {
      return TV_AddMacroArrayInt(array, ka, static_cast<int32_t>(TV_GetWindowAttr(window->window, a))) &&
             TV_AddMacroArrayInt(array, kb, static_cast<int32_t>(TV_GetWindowAttr(window->window, b)));
    });
  };
  if (const char *name = keywordValue(count, words, "AT"))
    if (!store(name, WINATTR_Left, WINATTR_Top, "X", "Y")) return 0;
  if (const char *name = keywordValue(count, words, "SIZE"))
    if (!store(name, WINATTR_Width, WINATTR_Height, "W", "H")) return 0;
  return 1;
}

int32_t set_toolmode(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  DWindow *window = VLM_GetWindow(count, words);
  if (!window) return 0;
  int32_t tool = 0;
  // tool stays 0 when the toolbox is empty, when no name matches, or when LASTUSED finds a
  // previous mode of 0. These cases share the parameter error below, raised before anything in the
  // window has changed.
  if (same(words[1], "LASTUSED"))
    tool = window->previoustoolmode;
  else if (same(words[1], "PREVIOUS"))
    tool = neighbourTool(window->toolmode, -1);
  else if (same(words[1], "NEXT"))
    tool = neighbourTool(window->toolmode, 1);
  else
    tool = namedTool(count, words);
  if (!tool) return invalidParameter();
  // Choosing the tool already in use succeeds without further work. Going on would store that same
  // tool as the previous one, and LASTUSED would lose the way back.
  if (tool == window->toolmode) return 1;
  VLM_LeaveTool(window);
  // Both modes are saved before they are overwritten, because the fallback for the text tool has
  // to restore the pair. With only toolmode put back, LASTUSED would point at the tool in use.
  const int32_t left = window->toolmode, lastUsed = window->previoustoolmode;
  window->previoustoolmode = window->toolmode;
  window->toolmode = window->mousemode = tool;
  window->dragstate = 0;
  // A drag the switch cut short ends here: the window holds the mouse no
  // longer.
  TV_SetWindowAttr(window->window, WINATTR_Dragging, 0, TAG_END);
  window->flags |= DWFLAG_POINTER;
  VLM_EnterTool(window);
  // The text tool cannot work without its state: when there was no memory
  // for it, the tool left is entered again.
  if (tool == TOOL_TEXT && !window->tooldata) {
    window->toolmode = window->mousemode = left;
    window->previoustoolmode = lastUsed;
    VLM_EnterTool(window);
    return 0;
  }
  if (window == CurDWindow) RefreshFlags |= kRefreshToolChanged;
  return 1;
}

int32_t get_toolmode(int32_t count, char **words) {
  DWindow *window = VLM_GetWindow(count, words);
  if (!window) return 0;
  const MainToolItem *items[GD_TOOLITEMS];
  const int32_t tools = toolItems(items);
  // The mode is looked up in the toolbox to get its script name; a mode with no entry there ends
  // in a parameter error.
  for (int32_t i = 0; i < tools; ++i)
    if (items[i]->toolid == window->toolmode) return resultText(items[i]->toolmodename);
  return invalidParameter();
}

// ============================================================ display

namespace {

// Keeps the view being left for the word LASTUSED. The number is stored together with its
// master-page flag, which later tells setdisplaypage what kind of view to bring back.
void rememberView(DWindow *window, LayoutElement *element, MasterPage *masterpage, int32_t number) {
  window->lastlayoutelement = element;
  window->lastmasterpage = masterpage;
  window->lastpagenumber = number;
}

int32_t setdisplayscale(DWindow *window, const char *word, bool &changed) {
  int32_t fit = fitWord(word);
  // zoom starts as the present value, so a fit word changes the mode and leaves the zoom to the
  // display calculation's input as it was.
  uint16_t zoom = window->zoom;
  if (fit) {
  } else if (same(word, "LASTUSED")) {
    fit = window->previousfitmode;
    zoom = window->previouszoom;
  } else if (same(word, "ZOOMIN")) {
    fit = FIT_CUSTOM;
    // The product is worked out in full integer width and limited before the cast to 16 bits. A
    // zoom of 1500 becomes 3000, or scalemax if that is lower; ZOOMOUT turns 1500 into 750 but
    // does not go below scalemin.
    zoom = static_cast<uint16_t>(std::min<int32_t>(gd->scalemax, window->zoom * 200 / 100));
  } else if (same(word, "ZOOMOUT")) {
    fit = FIT_CUSTOM;
    zoom = static_cast<uint16_t>(std::max<int32_t>(gd->scalemin, window->zoom * 50 / 100));
  } else if (percentZoom(word, zoom)) {
    fit = FIT_CUSTOM;
  } else {
    return invalidParameter();
  }
  if (fit == window->fitmode && zoom == window->zoom) return 1;
  // The pair being left is stored before the new one goes in. LASTUSED has already copied the
  // older pair into fit and zoom, so repeating it swaps between two settings instead of losing
  // one.
  window->previousfitmode = window->fitmode;
  window->previouszoom = window->zoom;
  window->fitmode = fit;
  window->zoom = zoom;
  calc_newdisplay(window, 2);
  changed = true;
  return 1;
}

// The page a word names in a page view; 0 after the script error.
int32_t pageWord(DWindow *window, const char *word, LayoutElement *&element, int32_t &number) {
  // An element without pages counts as one page, so END gives page 1 and not 0.
  const int32_t pages = std::max(VLM_GetPageCount(window->layoutelement), 1);
  const int32_t first = window->firstpage, last = window->lastpage;
  // Gives the first page of the spread that holds the page. from starts as the page itself, which
  // is the answer if the call does not write to it.
  auto spreadStart = [window](int32_t page) {
    int32_t from = page, to = page;
    VLM_GetPageSpread(window->layoutelement, page, nullptr, &from, &to);
    return from;
  };
  if (same(word, "PREVIOUS") || same(word, "PREVIOUS10")) {
    if (first <= 1) return fail(ERR_NOPAGE, ERRSTR_NOPAGE);
    // Steps back start from the first page on view and land at the start of a spread. With pages 4
    // and 5 shown, PREVIOUS looks up page 3 and gives 2 if pages 2 and 3 form a spread. PREVIOUS10
    // looks up page 4 from page 14, but goes straight to page 1 from page 10 or lower.
    number = same(word, "PREVIOUS") ? spreadStart(first - 1) : (first <= 10 ? 1 : spreadStart(first - 10));
  } else if (same(word, "DOWN")) {
    if (window->pagenumber < 2) return fail(ERR_NOPAGE, ERRSTR_NOPAGE);
    number = window->pagenumber - 1;
  } else if (same(word, "START")) {
    number = 1;
  } else if (same(word, "NEXT")) {
    // NEXT and UP are not limited here, so they can give a number past the last page. NEXT10 is
    // held to the page count: with 12 pages and page 5 last on view it gives 12, not 15.
    number = last + 1;
  } else if (same(word, "NEXT10")) {
    if (window->pagenumber == pages) return fail(ERR_NOPAGE, ERRSTR_NOPAGE);
    number = std::min(pages, last + 10);
  } else if (same(word, "UP")) {
    number = window->pagenumber + 1;
  } else if (same(word, "END")) {
    number = pages;
  } else {
    // Another word is taken as a page reference, and the lookup fills in the element as well. The
    // early return keeps the assignment below from replacing it with the window's own element.
    return VLM_GetArgPageNumber(word, &element, &number);
  }
  element = window->layoutelement;
  return 1;
}

// The side a word names in a master-page view; 0 after the script error.
int32_t sideWord(int32_t side, const char *word, int32_t &to) {
  // The sides are treated as a row of left, centre and right. A single step moves by one place,
  // and a step off the left end is an error that leaves the view alone.
  if (same(word, "PREVIOUS") || same(word, "DOWN")) {
    if (side == SIDE_LEFT) return fail(ERR_NOMPG, ERRSTR_NOMPG);
    to = side == SIDE_CENTER ? SIDE_LEFT : SIDE_CENTER;
  } else if (same(word, "PREVIOUS10")) {
    if (side == SIDE_LEFT) return fail(ERR_NOMPG, ERRSTR_NOMPG);
    to = SIDE_LEFT;
  } else if (same(word, "START")) {
    to = SIDE_LEFT;
  } else if (same(word, "NEXT") || same(word, "UP")) {
    if (side == SIDE_RIGHT) return fail(ERR_NOMPG, ERRSTR_NOMPG);
    to = side + 1;
  } else if (same(word, "NEXT10")) {
    if (side != SIDE_LEFT) return fail(ERR_NOMPG, ERRSTR_NOMPG);
    to = SIDE_RIGHT;
  } else if (same(word, "END")) {
    to = SIDE_RIGHT;
  } else {
    // Zero with a success result says that the word is no step between sides. setdisplaypage then
    // reads it as a page reference and leaves the master-page view.
    to = 0;
  }
  return 1;
}

// Clearing masterpage is part of switching to a page view. currentpage is not set here, unlike in
// showMPG; setdisplaypage calls calc_newdisplay afterwards.
void showPage(DWindow *window, LayoutElement *element, int32_t number) {
  window->layoutelement = element;
  window->masterpage = nullptr;
  window->pagenumber = number;
}

// The element and master page are taken from the side's parent links, so the three always belong
// together. The mpg must therefore be linked into a master page.
void showMPG(DWindow *window, MPG *mpg) {
  auto *masterpage = static_cast<MasterPage *>(mpg->node.parent);
  window->currentpage = mpg;
  window->masterpage = masterpage;
  window->layoutelement = static_cast<LayoutElement *>(masterpage->node.parent);
  window->pagenumber = DW_MPGVIEW | mpg->side;
}

int32_t setdisplaypage(DWindow *window, const char *word, bool &changed) {
  // The old view is taken down first, because the branches overwrite the record and the
  // comparisons at the end need both states.
  LayoutElement *oldElement = window->layoutelement;
  MasterPage *oldMaster = window->masterpage;
  const int32_t oldNumber = window->pagenumber, oldFirst = window->firstpage, oldLast = window->lastpage;
  if (same(word, "LASTUSED")) {
    LayoutElement *element = window->lastlayoutelement;
    const int32_t number = window->lastpagenumber;
    // The master-page flag is the sign bit, so a negative number means a master-page view, and the
    // mask leaves the side: 0x80000002 gives 2. If neither a master page nor an element was
    // remembered, the view stays as it is and the command still succeeds.
    if (number < 0 && window->lastmasterpage) {
      if (MPG *mpg = VLM_SearchMPG(window->lastmasterpage, static_cast<int16_t>(number & 0x7FFFFFFF)))
        showMPG(window, mpg);
    } else if (element) {
      showPage(window, element, std::max(number, 1));
    }
  } else if (window->pagenumber < 0) {
    int32_t side = 0;
    if (!sideWord(window->pagenumber & 0x7FFFFFFF, word, side)) return 0;
    if (side) {
      if (MPG *mpg = VLM_SearchMPG(window->masterpage, static_cast<int16_t>(side))) showMPG(window, mpg);
    } else {
      LayoutElement *element = nullptr;
      int32_t number = 0;
      if (!VLM_GetArgPageNumber(word, &element, &number)) return 0;
      showPage(window, element, number);
    }
  } else {
    LayoutElement *element = nullptr;
    int32_t number = 0;
    if (!pageWord(window, word, element, number)) return 0;
    showPage(window, element, number);
  }
  calc_newdisplay(window, 1);
  // This comparison asks whether other pages or another element came on view, which calls for a
  // redraw through changed.
  if (window->firstpage != oldFirst || window->lastpage != oldLast || window->layoutelement != oldElement) {
    rememberView(window, oldElement, oldMaster, oldNumber);
    RefreshFlags |= REFRESH_LAYERPALETTE;
    changed = true;
  }
  // This one also catches a step within a spread, say from page 4 to page 5 with both on view. The
  // pages shown stay the same, but the window bar has to show the new number and LASTUSED has to
  // remember the old one.
  if (window->pagenumber != oldNumber || window->layoutelement != oldElement) {
    rememberView(window, oldElement, oldMaster, oldNumber);
    RefreshFlags |= window->layoutelement != oldElement ? 0x202u : REFRESH_WINDOWBAR;
  }
  return 1;
}

int32_t setdisplaympg(DWindow *window, const char *word, bool &changed) {
  // The lookup comes before anything is written, so a word that names no master page leaves the
  // view untouched.
  MPG *mpg = VLM_GetArgMPG(word);
  if (!mpg) return 0;
  LayoutElement *oldElement = window->layoutelement;
  MasterPage *oldMaster = window->masterpage;
  const int32_t oldNumber = window->pagenumber;
  showMPG(window, mpg);
  calc_newdisplay(window, 1);
  if (window->layoutelement != oldElement || window->masterpage != oldMaster) {
    rememberView(window, oldElement, oldMaster, oldNumber);
    changed = true;
  }
  // The side is part of the page number, so going from the left to the right side of the same
  // master page counts here and is remembered for LASTUSED.
  if (window->masterpage != oldMaster || window->pagenumber != oldNumber) {
    rememberView(window, oldElement, oldMaster, oldNumber);
    RefreshFlags |= 0x802u;
  }
  return 1;
}

// A longer spot name is cut to what the record holds, always ended.
void setPlateName(DWindow *window, const char *name) {
  // One byte is held back for the closing zero, which is written explicitly because a name that
  // fills the field may leave no room for one.
  TV_strncpy(window->platename, name, DW_PLATENAMESIZE - 1);
  window->platename[DW_PLATENAMESIZE - 1] = 0;
}

// OUTPUT and PLATE; true when they changed what the window shows.
bool setOutput(DWindow *window, int32_t count, char **words) {
  bool changed = false;
  if (const char *kind = keywordValue(count, words, "OUTPUT")) {
    const char *const modes[] = {"GRAYSCALE", "COLOR", "SEPARATIONS", "PROCESS", "SPOT"};
    for (uint16_t mode = 0; mode < 5; ++mode) {
      if (!same(kind, modes[mode])) continue;
      changed = changed || window->outputmode != mode;
      // The mode is the index of the word in the table. For the first two words plate takes the
      // same number, 0 or 1; the other three leave plate as it was.
      window->outputmode = mode;
      if (mode <= 1) window->plate = mode;
    }
  }
  const int32_t plate = TV_FindArg(count, words, "PLATE");
  if (plate && plate + 2 < count) {
    const char *kind = words[plate + 1], *value = words[plate + 2];
    const uint16_t before = window->plate;
    if (same(kind, "PROCESS")) {
      const char *const names[] = {"CYAN", "MAGENTA", "YELLOW", "BLACK"};
      const ProgramStringId strings[] = {STR_CYANNAME, STR_MAGENTANAME, STR_YELLOWNAME, STR_BLACKNAME};
      for (uint16_t i = 0; i < 4; ++i) {
        if (!same(value, names[i])) continue;
        // Plate numbers go on after 0 and 1: cyan is 2, magenta 3, yellow 4 and black 5, with 6
        // for spot colours. Scripts use the fixed words, while the stored name comes from the
        // program's strings, with the script word in its place when there is no string.
        window->plate = static_cast<uint16_t>(2 + i);
        const char *text = programText(strings[i]);
        setPlateName(window, text ? text : names[i]);
      }
    } else if (same(kind, "SPOT")) {
      window->plate = 6;
      // Spot colours share plate number 6, so changing from one to another shows only in the name.
      // The comparison of plate numbers below would miss it.
      if (TV_stricmp(value, window->platename) != 0) {
        setPlateName(window, value);
        changed = true;
      }
    }
    changed = changed || window->plate != before;
  }
  return changed;
}

}  // namespace

int32_t Cdisplay(int32_t count, char **words) {
  DWindow *window = VLM_GetWindow(count, words);
  if (!window) return 0;
  const COORD oldLeft = window->visible.left, oldTop = window->visible.top;
  LayoutElement *oldElement = window->layoutelement;
  void *oldPage = window->currentpage;
  bool changed = false, proofChanged = false;
  // The table pairs a script word with the address of its field, so one loop handles the five
  // switches. proofmode is recognised by its address, because of these five it is the one that
  // makes the display be calculated again below.
  const struct {
    const char *word;
    int16_t *value;
  } switches[] = {{"PROOFMODE", &window->proofmode},
                  {"PRINTERMARKS", &window->printermarks},
                  {"NEGATIVE", &window->negative},
                  {"MIRROR", &window->mirror},
                  {"OVERPRINT", &window->overprint}};
  for (const auto &entry : switches)
    if (const char *value = keywordValue(count, words, entry.word))
      if (applySwitch(value, *entry.value)) {
        changed = true;
        proofChanged = proofChanged || entry.value == &window->proofmode;
      }
  // setOutput stands on the left so that it runs even when changed is already true; with the
  // operands swapped, || would skip it.
  changed = setOutput(window, count, words) || changed;
  if (const char *scale = keywordValue(count, words, "SCALE"))
    if (!setdisplayscale(window, scale, changed)) return 0;
  int32_t result = 1;
  if (const char *page = keywordValue(count, words, "PAGE"))
    result = setdisplaypage(window, page, changed);
  else if (const char *mpg = keywordValue(count, words, "MPG"))
    if (!setdisplaympg(window, mpg, changed)) return 0;
  if (hasKeyword(count, words, "OFFSET", 2)) {
    const int32_t at = TV_FindArg(count, words, "OFFSET");
    const COORD left = VLM_AtoHC(words[at + 1], nullptr, nullptr), top = VLM_AtoVC(words[at + 2], nullptr, nullptr);
    if (left != window->visible.left || top != window->visible.top) {
      window->visible.left = left;
      window->visible.top = top;
      new_scrollbars(window);
    }
  }
  // The active layer is kept only while the same page stays current; after a move to another page
  // none is chosen.
  if (window->currentpage != oldPage) window->activelayer = nullptr;
  if (changed) {
    if (proofChanged) calc_newdisplay(window, 2);
    // The bar is refreshed right here, so the pending request for it is withdrawn first. Otherwise
    // the same work would be asked for a second time.
    RefreshFlags &= ~REFRESH_WINDOWBAR;
    refresh_dwindowbar(window);
    VLM_DamageDWindow(window);
    RefreshFlags |= REFRESH_LAYERPALETTE;
  } else if (window->visible.left != oldLeft || window->visible.top != oldTop) {
    // The new origin is set aside and the old one restored, so that VLM_MoveDisplay starts from
    // the position still on the screen and is given the target separately. This path is for a
    // changed origin alone; other changes go through the full redraw above.
    const COORD left = window->visible.left, top = window->visible.top;
    window->visible.left = oldLeft;
    window->visible.top = oldTop;
    VLM_MoveDisplay(window, left, top);
  }
  if (window->layoutelement != oldElement) RefreshFlags |= kRefreshElementChanged;
  VLM_MakeCurrentWindow(window);
  return result;
}

int32_t get_display(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  DWindow *window = VLM_GetWindow(count, words);
  if (!window) return 0;
  // A negative page number marks a master-page view, in which currentpage holds an MPG; that is
  // what permits the cast. Otherwise the path is built from the element and the number.
  char *path = window->pagenumber < 0 ? VLM_BuildMPGPath(static_cast<MPG *>(window->currentpage), 0)
                                      : VLM_BuildPagePath(window->layoutelement, window->pagenumber, 0);
  const bool stored = setArray(words[1], [&](MacroArray *array) {
    bool ok = !path || TV_AddMacroArrayStr(array, "PAGE", path);
    // Fit modes are turned back into the words that scripts use to set them. A mode that is
    // neither one of these six nor FIT_CUSTOM adds no MODE key.
    if (window->fitmode >= FIT_FULLPAGE && window->fitmode <= FIT_FULLPASTEBOARDHEIGHT)
      ok = ok && TV_AddMacroArrayStr(array, "MODE", kFitWords[window->fitmode - 1]);
    else if (window->fitmode == FIT_CUSTOM)
      ok = ok && TV_AddMacroArrayStr(array, "MODE", "CUSTOM");
    char left[64], top[64];
    return ok && VLM_AddMacroArrayDec(array, "SCALE", window->zoom, 10) &&
           TV_AddMacroArrayStr(array, "LEFT", VLM_HCtoA(window->visible.left, left)) &&
           TV_AddMacroArrayStr(array, "TOP", VLM_VCtoA(window->visible.top, top));
  });
  TV_FreeString(path);
  return stored ? 1 : 0;
}

int32_t display_grid(int32_t count, char **words) {
  DWindow *window = VLM_GetWindow(count, words);
  if (!window) return 0;
  // If several of the words are given, SHOW goes before HIDE and HIDE before TOGGLE. With none of
  // them the command succeeds and does nothing.
  const char *word = TV_FindArg(count, words, "SHOW")     ? "SHOW"
                     : TV_FindArg(count, words, "HIDE")   ? "HIDE"
                     : TV_FindArg(count, words, "TOGGLE") ? "TOGGLE"
                                                          : nullptr;
  if (word && applyFlag(word, window->flags, DWFLAG_GRID)) {
    VLM_DamageDWindow(window);
    RefreshFlags |= REFRESH_MENUS;
  }
  return 1;
}

int32_t get_griddisplay(int32_t count, char **words) {
  DWindow *window = VLM_GetWindow(count, words);
  return window ? resultText(onOff(window->flags & DWFLAG_GRID)) : 0;
}

int32_t display_guides(int32_t count, char **words) {
  DWindow *window = VLM_GetWindow(count, words);
  if (!window) return 0;
  // counted records whether the picture differs. The finer flags matter only while DWFLAG_GUIDES
  // is set, so the main word is applied first and the others are weighed against its result. With
  // guides hidden, PAGE ON stores the flag but causes no redraw.
  bool counted = false;
  for (const char *word : {"SHOW", "HIDE", "TOGGLE"})
    if (TV_FindArg(count, words, word)) {
      counted = applyFlag(word, window->flags, DWFLAG_GUIDES);
      break;
    }
  if (const char *value = keywordValue(count, words, "PAGE"))
    if (applyFlag(value, window->flags, DWFLAG_PAGEGUIDES) && (window->flags & DWFLAG_GUIDES)) counted = true;
  if (const char *value = keywordValue(count, words, "RULER"))
    if (applyFlag(value, window->flags, DWFLAG_RULERGUIDES)) counted = counted || (window->flags & DWFLAG_GUIDES);
  if (counted) {
    VLM_DamageDWindow(window);
    RefreshFlags |= REFRESH_MENUS;
  }
  return 1;
}

int32_t get_guidedisplay(int32_t count, char **words) {
  DWindow *window = VLM_GetWindow(count, words);
  if (!window) return 0;
  // PAGE and RULER name the script variables to fill. Their flags are reported as stored, so PAGE
  // can read ON while the command's own result, the main switch, is OFF.
  if (const char *name = keywordValue(count, words, "PAGE"))
    TV_SetMacroVarStr(vlmApp, name, onOff(window->flags & DWFLAG_PAGEGUIDES));
  if (const char *name = keywordValue(count, words, "RULER"))
    TV_SetMacroVarStr(vlmApp, name, onOff(window->flags & DWFLAG_RULERGUIDES));
  return resultText(onOff(window->flags & DWFLAG_GUIDES));
}

namespace {

// The index of a word is the unit number stored in rulerunitx and rulerunity, and get_rulerdisplay
// reads the table the other way. FEET is 10, for example; inserting a word before it would change
// the meaning of numbers already stored.
const char *const kUnitWords[] = {"SAMEAS",       "INCHES",        "CENTIMETERS", "MILLIMETERS", "PICAS", "POINTS",
                                  "PRINTERPICAS", "PRINTERPOINTS", "CICEROS",     "DIDOTPOINTS", "FEET",  "METERS"};

// An unknown word returns false and leaves unit as it was, which lets display_ruler ignore the
// result and compare the units before and after.
bool unitWord(const char *word, uint8_t &unit) {
  for (uint8_t i = 0; i < std::size(kUnitWords); ++i)
    if (same(word, kUnitWords[i])) {
      unit = i;
      return true;
    }
  return false;
}

}  // namespace

int32_t display_ruler(int32_t count, char **words) {
  DWindow *window = VLM_GetWindow(count, words);
  if (!window) return 0;
  int16_t oldx = 0, oldy = 0;
  VLM_GetRulerOffset(window, &oldx, &oldy);
  // recompute asks for a new display calculation and a full redraw, redraw for the rulers alone.
  // Showing or hiding the rulers sets the first; direction, zero point and units set only the
  // second.
  bool recompute = false, redraw = false;
  const bool shown = window->flags & DWFLAG_RULERS;
  if (TV_FindArg(count, words, "SHOW")) {
    recompute = redraw = !shown;
    window->flags |= DWFLAG_RULERS;
  } else if (TV_FindArg(count, words, "HIDE")) {
    recompute = shown;
    window->flags &= ~DWFLAG_RULERS;
  } else if (TV_FindArg(count, words, "TOGGLE")) {
    window->flags ^= DWFLAG_RULERS;
    recompute = true;
    redraw = !shown;
  }
  if (const int32_t at = TV_FindArg(count, words, "OFFSET"); at && at + 2 < count) {
    int32_t x = 0, y = 0;
    if (!wholeWord(words[at + 1], x) || !wholeWord(words[at + 2], y)) return invalidParameter();
    window->rulerx = static_cast<int16_t>(std::clamp(x, 0, kSizeLimit));
    window->rulery = static_cast<int16_t>(std::clamp(y, 0, kSizeLimit));
    int16_t newx = 0, newy = 0;
    VLM_GetRulerOffset(window, &newx, &newy);
    // The comparison uses the offsets that VLM_GetRulerOffset reports before and after, not the
    // stored numbers. Storing a value that leaves the reported offset the same costs no new
    // calculation.
    if (newx != oldx || newy != oldy) recompute = redraw = true;
  }
  if (const int32_t at = TV_FindArg(count, words, "DIRECTION"); at && at + 2 < count) {
    const int16_t before[2] = {window->rulerdirectionx, window->rulerdirectiony};
    if (same(words[at + 1], "LEFT")) window->rulerdirectionx = -1;
    if (same(words[at + 1], "RIGHT")) window->rulerdirectionx = 1;
    if (same(words[at + 2], "UP")) window->rulerdirectiony = -1;
    if (same(words[at + 2], "DOWN")) window->rulerdirectiony = 1;
    redraw = redraw || before[0] != window->rulerdirectionx || before[1] != window->rulerdirectiony;
  }
  if (hasKeyword(count, words, "ZERO", 2)) {
    const int32_t at = TV_FindArg(count, words, "ZERO");
    const COORD x = VLM_AtoHC(words[at + 1], nullptr, nullptr), y = VLM_AtoVC(words[at + 2], nullptr, nullptr);
    redraw = redraw || x != window->rulerzerox || y != window->rulerzeroy;
    window->rulerzerox = x;
    window->rulerzeroy = y;
  }
  if (const int32_t at = TV_FindArg(count, words, "MSYS"); at && at + 2 < count) {
    const uint8_t before[2] = {window->rulerunitx, window->rulerunity};
    // Each axis is set on its own, so a word that is no unit leaves that axis alone while the
    // other still changes.
    unitWord(words[at + 1], window->rulerunitx);
    unitWord(words[at + 2], window->rulerunity);
    redraw = redraw || before[0] != window->rulerunitx || before[1] != window->rulerunity;
  }
  if (recompute) {
    calc_newdisplay(window, 2);
    VLM_DamageDWindow(window);
  } else if ((window->flags & DWFLAG_RULERS) && redraw && VLM_BeginFullDraw(window)) {
    VLM_DrawRulers(window);
    VLM_EndDraw(window);
  }
  RefreshFlags |= REFRESH_MENUS | REFRESH_EDITPALETTE;
  return 1;
}

int32_t get_rulerdisplay(int32_t count, char **words) {
  DWindow *window = VLM_GetWindow(count, words);
  if (!window) return 0;
  // A missing keyword counts as success, so the chain below goes on to the next pair. A store that
  // fails ends the chain, and the command returns 0 without setting a result text.
  auto pair = [&](const char *keyword, const auto &fill) {
    const char *name = keywordValue(count, words, keyword);
    return !name || setArray(name, fill);
  };
  const bool stored =
      pair("OFFSET",
           [&](MacroArray *array) {
             return TV_AddMacroArrayInt(array, "X", window->rulerx) && TV_AddMacroArrayInt(array, "Y", window->rulery);
           }) &&
      pair("DIRECTION",
           [&](MacroArray *array) {
             return TV_AddMacroArrayStr(array, "H", window->rulerdirectionx < 0 ? "LEFT" : "RIGHT") &&
                    TV_AddMacroArrayStr(array, "V", window->rulerdirectiony < 0 ? "UP" : "DOWN");
           }) &&
      pair("ZERO",
           [&](MacroArray *array) {
             char x[64], y[64];
             return TV_AddMacroArrayStr(array, "X", VLM_HCtoA(window->rulerzerox, x)) &&
                    TV_AddMacroArrayStr(array, "Y", VLM_VCtoA(window->rulerzeroy, y));
           }) &&
      pair("MSYS", [&](MacroArray *array) {
        // The remainder keeps the index within the 12 words whatever the stored byte holds: 11
        // stays 11, and 13 would read entry 1.
        return TV_AddMacroArrayStr(array, "H", kUnitWords[window->rulerunitx % std::size(kUnitWords)]) &&
               TV_AddMacroArrayStr(array, "V", kUnitWords[window->rulerunity % std::size(kUnitWords)]);
      });
  return stored ? resultText(onOff(window->flags & DWFLAG_RULERS)) : 0;
}

int32_t snap_to_grid(int32_t count, char **words) {
  DWindow *window = VLM_GetWindow(count, words);
  if (!window) return 0;
  // Only the first word found in this order is applied; applying several would let TOGGLE undo an
  // ON.
  for (const char *word : {"ON", "OFF", "TOGGLE"})
    if (TV_FindArg(count, words, word)) {
      applyFlag(word, window->flags, DWFLAG_SNAPGRID);
      break;
    }
  RefreshFlags |= REFRESH_MENUS;
  return 1;
}

int32_t get_gridsnap(int32_t count, char **words) {
  DWindow *window = VLM_GetWindow(count, words);
  return window ? resultText(onOff(window->flags & DWFLAG_SNAPGRID)) : 0;
}

int32_t snap_to_guides(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  DWindow *window = VLM_GetWindow(count, words);
  if (!window) return 0;
  // A first word that is no switch word changes nothing and is no error. A command that begins
  // with PAGE or RULER therefore leaves the main flag alone and sets just the finer one.
  applyFlag(words[1], window->flags, DWFLAG_SNAPGUIDES);
  if (const char *value = keywordValue(count, words, "RULER")) applyFlag(value, window->flags, DWFLAG_SNAPRULERGUIDES);
  if (const char *value = keywordValue(count, words, "PAGE")) applyFlag(value, window->flags, DWFLAG_SNAPPAGEGUIDES);
  RefreshFlags |= REFRESH_MENUS;
  return 1;
}

int32_t get_guidesnap(int32_t count, char **words) {
  DWindow *window = VLM_GetWindow(count, words);
  if (!window) return 0;
  if (const char *name = keywordValue(count, words, "PAGE"))
    TV_SetMacroVarStr(vlmApp, name, onOff(window->flags & DWFLAG_SNAPPAGEGUIDES));
  if (const char *name = keywordValue(count, words, "RULER"))
    TV_SetMacroVarStr(vlmApp, name, onOff(window->flags & DWFLAG_SNAPRULERGUIDES));
  return resultText(onOff(window->flags & DWFLAG_SNAPGUIDES));
}

int32_t Crefresh(int32_t count, char **words) {
  int32_t mode = -1;
  // The index becomes the stored refresh mode, and get_refreshmode compares that with the
  // REFRESHMODE constants, so this order has to agree with theirs.
  const char *const modes[] = {"ON", "OFF", "WAIT", "CONTINUE"};
  for (int32_t i = 0; i < 4 && mode < 0; ++i)
    if (TV_FindArg(count, words, modes[i])) mode = i;
  if (mode < 0) return invalidParameter();
  const auto set = static_cast<uint16_t>(mode);
  // The document's own mode is stored before its windows are told, so get_refreshmode can answer
  // for a document without asking its windows.
  auto refreshDocument = [set](Document *document) {
    document->refreshmode = set;
    for (void *node = TV_FirstNode(document->windows); node; node = TV_NextNode(node))
      VLM_SetRefresh(static_cast<DWindow *>(node), set);
  };
  if (TV_FindArg(count, words, "DOCUMENT")) {
    Document *document = VLM_GetDocument(count, words);
    if (!document) return 0;
    refreshDocument(document);
  } else if (keywordValue(count, words, "WINDOW")) {
    DWindow *window = VLM_GetWindow(count, words);
    if (!window) return 0;
    VLM_SetRefresh(window, set);
  } else {
    // Without a target the mode is stored for the program and then passed down through the
    // documents to their windows, replacing the modes that the documents held.
    gd->refreshmode = set;
    for (void *doc = TV_FirstNode(gd->documents); doc; doc = TV_NextNode(doc))
      refreshDocument(static_cast<Document *>(doc));
  }
  return 1;
}

int32_t get_refreshmode(int32_t count, char **words) {
  uint16_t mode = gd->refreshmode;
  if (TV_FindArg(count, words, "DOCUMENT")) {
    Document *document = VLM_GetDocument(count, words);
    if (!document) return 0;
    mode = document->refreshmode;
  } else if (keywordValue(count, words, "WINDOW")) {
    DWindow *window = VLM_GetWindow(count, words);
    if (!window) return 0;
    const auto suspension = static_cast<uint16_t>(window->suspension);
    // A window is judged by its suspension value: 0 reads as ON, a value with bit 0x8000 as OFF,
    // and another nonzero value as WAIT. So 0x8001 gives OFF and 0x0001 gives WAIT.
    mode = !suspension ? REFRESHMODE_ON : (suspension & 0x8000) ? REFRESHMODE_OFF : REFRESHMODE_WAIT;
  }
  switch (mode) {
    // CONTINUE can be stored as a mode by Crefresh but is reported as ON.
    case REFRESHMODE_ON:
    case REFRESHMODE_CONTINUE: return resultText("ON");
    case REFRESHMODE_OFF: return resultText("OFF");
    case REFRESHMODE_WAIT: return resultText("WAIT");
    default: return invalidParameter();
  }
}

// ============================================================ timing

namespace {

// The time is packed with hours, minutes, seconds and hundredths in one byte each, from the top
// down. 0x00010203 is 1 minute, 2 seconds and 3 hundredths: 6000 + 200 + 3 = 6203. The unpacking
// is needed because the bytes do not carry at 60 or 100, so packed values cannot simply be
// subtracted.
int64_t hundredths(uint32_t time) {
  return ((time >> 24) & 0xFF) * 360000LL + ((time >> 16) & 0xFF) * 6000LL + ((time >> 8) & 0xFF) * 100LL +
         (time & 0xFF);
}

}  // namespace

namespace {

// One hundredth is 10 milliseconds, so from 6203 to 6253 the result is 500. The difference is
// taken in 64 bits and narrowed at the end.
int32_t elapsedMilliseconds(uint32_t start, uint32_t end) {
  return static_cast<int32_t>((hundredths(end) - hundredths(start)) * 10);
}

}  // namespace

int32_t get_displaytime(int32_t count, char **words) {
  uint32_t start = gd->picturestart, end = gd->pictureend;
  const char *format = "Display Time :%d milliseconds";
  if (TV_FindArg(count, words, "FORMAT")) {
    start = gd->formatstart;
    end = gd->formatend;
    format = "Text Format Time :%d milliseconds";
  } else if (TV_FindArg(count, words, "QTABLE")) {
    start = end = 0;
    format = "QTable Generation Time :%d milliseconds";
  }
  const int32_t elapsed = elapsedMilliseconds(start, end);
  // The message is written to the shared text buffer with or without ALERT, cut to the buffer's
  // size. The script's result is the bare number, not this text.
  std::snprintf(gd->textbuffer, sizeof gd->textbuffer, format, static_cast<int>(elapsed));
  if (TV_FindArg(count, words, "ALERT")) {
    const uintptr_t none[1] = {0};
    TV_AlertRequesterA(vlmApp, CurDWindow ? CurDWindow->window : nullptr, ALERT_NOTE, gd->textbuffer, "Wow", none);
  }
  return TV_SetCmdResultInt(vlmApp, elapsed);
}

int32_t check_lock(int32_t, char **) {
  // The framework reports no locked handle on this platform; a build that
  // tracks locks answers here.
  const int32_t found = TV_AppDebugFindLockedMH() ? 1 : 0;
  if (found) {
    TV_Beep();
    char message[96];
    std::snprintf(message, sizeof message, "%ld handles have beed left locked.", static_cast<long>(found));
    const uintptr_t none[1] = {0};
    TV_AlertRequesterA(vlmApp, CurDWindow ? CurDWindow->window : nullptr, ALERT_ERROR, message, "Bad Vellumet", none);
  }
  return TV_SetCmdResultInt(vlmApp, 0);
}

void checklocked(const char *) {
  // No handle is ever reported locked here (see check_lock), so there is
  // nothing to write.
}
