/*
 * Fills the shared style lists in gd, works out which entry matches the selection, and shows the
 * result in the palette and the menu bar. The refresh_ functions for styles and languages rebuild
 * lists and then call the matching newta_ or newobj_ function, which stores the current entry and
 * updates a submenu. The palette reads those stored entries, so marking has to come before
 * showing. In the other direction, tag_event passes clicks to controlEvent, which switches kind or
 * list, opens dialogs or issues a style command. The lists don't depend on the palette being open.
 */
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "shell/shell.h"
#include "styles/styles.h"
#include "text/text.h"
#include "windows/windows.h"
// The style palette and the program's style lists. For paragraph,
// character and object styles the program keeps a list of every style of
// the current window's element and one of the styles in use, and a list of
// languages; the palette, the colour palette and the menu bar's submenus
// show them, each with its current entry for the selection.

using namespace talvenor::vlm;
using namespace talvenor::vlm::windows;

namespace {

// The three tab ids must stay consecutive and in the order of the STYLEKIND values, because
// controlEvent computes the kind from the id.
constexpr uint16_t kRequester = 1101, kParagraphTab = 11, kCharacterTab = 12, kObjectTab = 13, kInUse = 15;
constexpr uint16_t kList = 20, kMenu = 50;
constexpr uint16_t kImageAll = 550, kImageInUse = 551;
constexpr uint16_t kAllFlags = STYLELIST_NONE | STYLELIST_CURRENT;
constexpr uint16_t kMenuChange = 4;  // the change bit of the lists the submenus test and clear

// Where the program keeps each kind's lists: colour, object, character,
// paragraph.
constexpr int kParagraphList = 3, kCharacterList = 2, kObjectList = 1;

// Created afresh at each opening, so the palette starts on paragraph styles, while inUseOnly is
// kept outside and survives closing.
struct StylePaletteData {
  WindowHandle *parent = nullptr;  // the current document window's, for the style dialogs
  uint16_t kind = STYLEKIND_PARAGRAPH;
};

WindowHandle *palette = nullptr;
StylePaletteData *paletteData = nullptr;

// The palette's choice between every style and those in use, and the
// current entry of each list (all, in use) by its place in gd.
bool inUseOnly = false;
// Indexed like gd->stylelists, with -1 for no current entry. markCurrent writes both arrays even
// while the palette is closed, so the right row is known when it opens.
int32_t allCurrent[4] = {-1, -1, -1, -1}, inUseCurrent[4] = {-1, -1, -1, -1};
List *languages = nullptr;

// Needed because the list order differs from the order of the kinds. Anything other than object or
// character is taken as paragraph.
int listOf(uint16_t kind) {
  return kind == STYLEKIND_OBJECT ? kObjectList : kind == STYLEKIND_CHARACTER ? kCharacterList : kParagraphList;
}

// Must be paired with shownCurrent for the same kind: both follow inUseOnly, and a row number from
// one list means nothing in the other.
List *shownList(uint16_t kind) {
  const int index = listOf(kind);
  return inUseOnly ? gd->inusestylelists[index] : gd->stylelists[index];
}

int32_t shownCurrent(uint16_t kind) {
  const int index = listOf(kind);
  return inUseOnly ? inUseCurrent[index] : allCurrent[index];
}

// ------------------------------------------------------------ the lists

LayoutElement *currentElement() { return CurDWindow ? CurDWindow->layoutelement : nullptr; }

// Brings both lists of a kind up to date for the current element, which is null without a document
// window. Each pair holds the address of the slot in gd, so a list created on first use is stored
// there; later calls refill the same list and its pointer doesn't change.
void buildLists(uint16_t kind) {
  const int index = listOf(kind);
  LayoutElement *element = currentElement();
  for (auto [list, flags] :
       {std::pair{&gd->stylelists[index], kAllFlags},
        std::pair{&gd->inusestylelists[index], static_cast<uint16_t>(kAllFlags | STYLELIST_INUSE)}}) {
    if (!*list)
      *list = VLM_CreateStyleList(element, kind, flags);
    else
      VLM_SetStyleList(*list, element, kind, flags);
  }
}

// The submenu of the every-style list: rebuilt when the list changed for
// the menus, else only its check marks set again.
struct Submenu {
  // The menu and item that hold the submenu, and the id of its first entry. Row n has the id first
  // + n, so with first at 50000 row 3 is 50003.
  int32_t menu, item, first;
};

void updateSubmenu(List *list, int32_t current, bool changed, const Submenu &submenu) {
  TV_BeginMenuUpdate(vlmApp, MENUBAR_MAIN);
  if (changed || !list) {
    // Removes entries by counting up from the first id until one isn't found. This works only
    // while the ids have no gaps, which the loop below ensures by numbering every node, named or
    // not. With a null list the submenu is left empty.
    for (int32_t id = submenu.first; TV_RemoveSubItem(vlmApp, MENUBAR_MAIN, submenu.menu, submenu.item, id); ++id) {
    }
    int32_t position = 0;
    for (void *node = list ? TV_FirstNode(list) : nullptr; node; node = TV_NextNode(node), ++position) {
      const auto *name = reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name));
      TV_AddSubItem(vlmApp, MENUBAR_MAIN, submenu.menu, submenu.item, name ? name : "-", 0, 0, 1,
                    submenu.first + position);
    }
  }
  int32_t position = 0;
  // Nodes without a name are skipped but still counted, so ids and current keep matching the
  // list's rows. A current of -1 matches no row and clears every check mark.
  for (void *node = list ? TV_FirstNode(list) : nullptr; node; node = TV_NextNode(node), ++position)
    if (TV_GetNodeAttr(node, NODEATTR_Name))
      TV_CheckSubItem(vlmApp, MENUBAR_MAIN, submenu.menu, submenu.item, submenu.first + position, position == current);
  TV_EndMenuUpdate(vlmApp, MENUBAR_MAIN);
}

// The current entry of both lists of a kind for a style name (NULL: mixed,
// empty: none), or none without a selection to describe.
void markCurrent(int index, const VStr *name, bool described, int16_t changed, const Submenu &submenu) {
  // Both lists are marked, since the palette may show either, but the submenu follows only the
  // list of every style.
  List *all = gd->stylelists[index], *inuse = gd->inusestylelists[index];
  if (described) {
    allCurrent[index] = VLM_SetCurrentStyle(all, name, changed);
    inUseCurrent[index] = VLM_SetCurrentStyle(inuse, name, changed);
  } else {
    allCurrent[index] = VLM_NoCurrentStyle(all);
    inUseCurrent[index] = VLM_NoCurrentStyle(inuse);
  }
  // Asking about the change also clears it for the menus, so the answer is taken once and passed
  // on.
  const bool rebuild = !all || VLM_HasStyleListChanged(all, kMenuChange) != 0;
  updateSubmenu(all, allCurrent[index], rebuild, submenu);
}

// Views the fixed-size name as a VStr without copying it. The result is valid only as long as the
// record that holds the name.
const VStr *asVStr(const VStr64 &name) { return reinterpret_cast<const VStr *>(&name); }

// One attribute of a record as the command that states it; empty when the
// code states none.
std::vector<uint8_t> statedBy(GetCommandFunc getcmd, const TextAttributes &record) {
  // The command function hands back a buffer that is copied into the vector and freed here, so
  // callers have nothing to release. A missing function or a null buffer gives an empty vector.
  uint32_t length = 0;
  uint8_t *bytes = getcmd ? getcmd(&record, &length) : nullptr;
  std::vector<uint8_t> stated;
  if (bytes) stated.assign(bytes, bytes + length);
  TV_MFree(bytes);
  return stated;
}

// Whether the text differs from its styles: what its paragraph and
// character styles give, from the defaults, against the text's own
// attributes, each attribute compared as the command that states it. The
// text attributes keep no override words, so the palette works them out.
bool differsFromStyles(const TextAttributes &attributes) {
  if (!gd->textarrays || !CurDWindow) return false;
  const TextCommandArrays &arrays = *gd->textarrays;
  std::vector<uint8_t> tags;
  // Collects the commands naming the text's two styles, paragraph first and then character. An
  // empty name means no such style and adds nothing.
  for (const uint8_t code : {STYLETAG_PARAGRAPH, STYLETAG_CHARACTER}) {
    const VStr64 &name = code == STYLETAG_PARAGRAPH ? attributes.paragraphTag : attributes.characterTag;
    if (name.length == 0) continue;
    const std::vector<uint8_t> stated = statedBy(arrays.getcmd[code], attributes);
    tags.insert(tags.end(), stated.begin(), stated.end());
  }
  auto styled = std::make_unique<TextAttributes>();
  // The defaults must be in place before VLM_GetTA, which works the styles into this same record;
  // the result is the text as it would look without local changes.
  VLM_DefaultTextAttributes(styled.get());
  VLM_GetTA(CurDWindow->layoutelement, nullptr, styled.get(), tags.data(), static_cast<uint32_t>(tags.size()));
  // Comparing command bytes rather than whole records means that only what a command can state
  // counts. If the styles gave size 12 and the text had 14, the two size commands would differ and
  // the answer would be true. The style names themselves are left out, as they say which styles
  // apply, not how the text departs from them. A code without a function gives two empty vectors,
  // which are equal.
  for (size_t code = 0; code < TEXT_CODES; ++code) {
    const GetCommandFunc getcmd = arrays.getcmd[code];
    if (code == STYLETAG_PARAGRAPH || code == STYLETAG_CHARACTER || getcmd == getcmd_ignore) continue;
    if (statedBy(getcmd, attributes) != statedBy(getcmd, *styled)) return true;
  }
  return false;
}

// ------------------------------------------------------------ the palette

void setControl(uint16_t id, uint32_t tag, uintptr_t value) { TV_SetReqObjAttr(palette, id, tag, value, TAG_END); }

// The control is emptied first, so without a document window it stays empty. The list and its
// current row are then set in one call, so the row is applied to the list it belongs to.
void showList(const StylePaletteData &data) {
  List *list = CurDWindow ? shownList(data.kind) : nullptr;
  setControl(kList, CTRLATTR_List, 0);
  if (list)
    TV_SetReqObjAttr(palette, kList, CTRLATTR_List, list, CTRLATTR_Current,
                     static_cast<uintptr_t>(shownCurrent(data.kind)), TAG_END);
}

// The style of the list's current row: its name (empty for row 0 or a
// row without a style), and the tag itself.
StyleTag *chosenStyle(const StylePaletteData &data, std::string &name) {
  // Cleared first, so a caller sees an empty name whenever no style is found or its name can't be
  // converted. The tag can be null, and callers that need it test for that.
  name.clear();
  List *list = shownList(data.kind);
  const auto row = static_cast<int32_t>(TV_GetReqObjAttr(palette, kList, CTRLATTR_Current));
  // Testing for more than 0 rules out both row 0 and the -1 of no selection.
  void *node = list && row > 0 ? TV_FindNodePos(list, row) : nullptr;
  auto *tag = node ? reinterpret_cast<StyleTag *>(TV_GetNodeAttr(node, NODEATTR_UserData)) : nullptr;
  char native[sizeof(VStr64::text) * 4 + 1];
  if (tag && nativeName(tag->name, native, sizeof(native))) name = native;
  return tag;
}

void defineStyles(const StylePaletteData &data) {
  if (data.kind == STYLEKIND_OBJECT)
    Rdefine_objectstyles();
  else
    Rdefine_textstyles();
}

// New, new from the selection's attributes and edit of a text tag; the
// object styles have only their definitions.
void textTagEntry(const StylePaletteData &data, uintptr_t entry) {
  // For text, entry 0 makes a new style, 1 makes one from the selection and 2 edits the chosen
  // one. It reads CurDWindow without a test, so menuEntry calls it only with a document window.
  if (data.kind == STYLEKIND_OBJECT) {
    defineStyles(data);
    return;
  }
  const bool paragraph = data.kind == STYLEKIND_PARAGRAPH;
  LayoutElement *element = CurDWindow->layoutelement;
  if (entry == 2) {
    std::string name;
    if (StyleTag *tag = chosenStyle(data, name)) paragraph ? edit_paratag(palette, tag) : edit_chartag(palette, tag);
    return;
  }
  // Null attributes are normal for entry 0, where the new style starts without any. For entry 1
  // they mean there is no selection to take them from, so nothing is created.
  TextAttributes *attributes = entry == 1 ? VLM_GetTSTextAttributes(nullptr) : nullptr;
  if (entry == 1 && !attributes) return;
  paragraph ? new_paratag(palette, element, nullptr, attributes) : new_chartag(palette, element, nullptr, attributes);
  TV_MFree(attributes);
}

void applyStyle(const StylePaletteData &data) {
  std::string name;
  chosenStyle(data, name);
  // Indexed by kind, so the order must match the STYLEKIND values; the empty first slot is there
  // because the kinds start at 1.
  static const char *const kCommands[] = {"", "SETPARAGRAPHSTYLE", "SETCHARACTERSTYLE", "SETOBJECTSTYLE"};
  // On row 0 the name is empty and the command is still issued, with an empty second word. For a
  // paragraph style called Body the words are SETPARAGRAPHSTYLE and Body, followed by the scope if
  // there is one.
  std::vector<std::string> words{kCommands[data.kind], name};
  if (data.kind != STYLEKIND_OBJECT) {
    const char *scope = nullptr;
    // Called only for the scope it reports; the attributes that come with it are not needed and
    // are freed at once.
    TextAttributes *attributes = VLM_GetTSTextAttributes(&scope);
    TV_MFree(attributes);
    if (scope) words.emplace_back(scope);
  }
  issueCommand(words);
}

void toggleInUse() {
  inUseOnly = !inUseOnly;
  // Only the switch to styles in use requests a refresh. The bits are picked up by the next tick
  // in tag_event, which calls refresh_interface while any are set.
  if (inUseOnly) RefreshFlags |= REFRESH_TAGSINUSE | 0x40000u | 0x80000u | 0x100000u | 0x80u | 0x40u;
}

void menuEntry(const StylePaletteData &data, uintptr_t entry) {
  const bool objects = data.kind == STYLEKIND_OBJECT;
  switch (entry) {
    case 0:
    case 1:
    case 2:
      // Making and editing styles needs a document window for its element. The entries below have
      // no such test; they choose only between object functions and the text functions that
      // paragraph and character styles share.
      if (CurDWindow) textTagEntry(data, entry);
      break;
    case 3: {
      std::string name;
      if (StyleTag *tag = chosenStyle(data, name)) deletetag(palette, tag);
      break;
    }
    case 5: objects ? append_objectstyle(palette) : append_texttag(palette); break;
    case 7: objects ? save_objectstyle(palette) : save_texttag(); break;
    case 8: objects ? saveas_objectstyle() : saveas_texttag(palette); break;
    default: break;  // 4 and 6 are separators
  }
}

void controlEvent(StylePaletteData &data, const WinMsg &message) {
  switch (message.id) {
    case kParagraphTab:
    case kCharacterTab:
    case kObjectTab:
      // Tab 12 gives 12 - 11 + STYLEKIND_PARAGRAPH, one above paragraph, which is the character
      // kind.
      data.kind = static_cast<uint16_t>(message.id - kParagraphTab + STYLEKIND_PARAGRAPH);
      refresh_tagpalette();
      break;
    case kInUse:
      toggleInUse();
      refresh_tagpalette();
      break;
    case kList:
      if (message.qualifiers & QUAL_SHIFT)
        defineStyles(data);
      else
        applyStyle(data);
      break;
    case kMenu: menuEntry(data, message.data); break;
    default: break;
  }
}

}  // namespace

// ------------------------------------------------------------ the lists

void refresh_paragraphstyles(void) {
  // The lists are built first, because the current entry is then looked up in them. The attributes
  // may be null when no text is selected, which the newta_ function accepts; it only reads them,
  // and they are freed here.
  buildLists(STYLEKIND_PARAGRAPH);
  TextAttributes *attributes = VLM_GetTSTextAttributes(nullptr);
  newta_paragraphstyles(attributes);
  TV_MFree(attributes);
}

void refresh_characterstyles(void) {
  buildLists(STYLEKIND_CHARACTER);
  TextAttributes *attributes = VLM_GetTSTextAttributes(nullptr);
  newta_characterstyles(attributes);
  TV_MFree(attributes);
}

void refresh_objectstyles(void) {
  buildLists(STYLEKIND_OBJECT);
  FillStrokeEdit *record = VLM_GetFillStrokeEdit();
  newobj_objectstyles(record);
  TV_MFree(record);
}

// A style is marked changed locally ("+") when the text differs from what
// its styles give.
void newta_paragraphstyles(const TextAttributes *attributes) {
  // Three cases reach markCurrent. Null attributes mean nothing to describe and no current entry;
  // a mixed selection, say paragraphs in Body and in Heading, passes a null name; otherwise the
  // one style name is passed. The comparison with the styles is skipped when mixed, as there is no
  // single style to compare with.
  const bool mixed = attributes && (attributes->mixedBits[0] & TEXTBIT_MASK(TABIT_PARAGRAPHTAG));
  const bool changed = attributes && !mixed && differsFromStyles(*attributes);
  markCurrent(kParagraphList, mixed || !attributes ? nullptr : asVStr(attributes->paragraphTag), attributes != nullptr,
              changed ? 1 : 0, {400, 440, 50000});
}

void newta_characterstyles(const TextAttributes *attributes) {
  const bool mixed = attributes && (attributes->mixedBits[0] & TEXTBIT_MASK(TABIT_CHARACTERTAG));
  const bool changed = attributes && !mixed && differsFromStyles(*attributes);
  markCurrent(kCharacterList, mixed || !attributes ? nullptr : asVStr(attributes->characterTag), attributes != nullptr,
              changed ? 1 : 0, {400, 441, 51000});
}

// Works like the text versions, but passes 0 for changed, so object styles are never marked as
// changed locally.
void newobj_objectstyles(const FillStrokeEdit *record) {
  const bool mixed = record && (record->mixedflags & FSEDIT_OBJECTSTYLE);
  markCurrent(kObjectList, mixed || !record ? nullptr : asVStr(record->objectstyle), record != nullptr, 0,
              {500, 550, 52000});
}

void refresh_languagelist(void) {
  void *document = CurDWindow ? CurDWindow->document : nullptr;
  // Created at the first refresh and refilled after that, so the pointer languageList returns
  // stays the same until freeLanguageList.
  if (!languages)
    languages = VLM_CreateLanguageList(document, 3);
  else
    VLM_SetLanguageList(languages, document, 3);
  TextAttributes *attributes = VLM_GetTSTextAttributes(nullptr);
  newta_languagelist(attributes);
  TV_MFree(attributes);
}

void newta_languagelist(const TextAttributes *attributes) {
  // Can be called before the first refresh or after the list was freed, and then does nothing.
  if (!languages) return;
  int32_t current = -1;
  if (!attributes)
    current = VLM_NoCurrentLanguage(languages);
  else
    current = VLM_SetCurrentLanguage(languages,
                                     (attributes->mixedBits[1] & 0x80000000u) ? nullptr : asVStr(attributes->language));
  const bool rebuild = VLM_HasLanguageListChanged(languages, kMenuChange) != 0;
  updateSubmenu(languages, current, rebuild, {400, 442, 57000});
}

List *talvenor::vlm::windows::languageList() { return languages; }

// Clearing the pointer lets a later refresh create the list again and makes newta_languagelist
// return early until then.
void talvenor::vlm::windows::freeLanguageList() {
  VLM_FreeLanguageList(languages);
  languages = nullptr;
}

// ------------------------------------------------------------ the palette

void open_tagpalette(int16_t collapsed, int16_t left, int16_t top, int16_t width, int16_t height) {
  if (palette) return;
  auto *data = new (std::nothrow) StylePaletteData;
  if (!data) return;
  palette = openPaletteWindow(kRequester, collapsed, left, top, width, height);
  if (!palette) {
    delete data;
    return;
  }
  // Set before the refresh and before the requester starts, since refresh_tagpalette and tag_event
  // both return at once while it is null.
  paletteData = data;
  refresh_tagpalette();
  TV_StartRequester(palette, tag_event, 0);
}

void position_tagpalette(int16_t collapsed, int16_t left, int16_t top, int16_t width, int16_t height) {
  placePaletteWindow(palette, collapsed, left, top, width, height);
}

void close_tagpalette(void) {
  // The callback frees nothing, because the style lists belong to gd and the submenus go on using
  // them.
  closePalette(palette, paletteData, gd->palettes[PALETTE_STYLE], true, [](StylePaletteData &) {});
}

void hide_tagpalette(void) { showPalette(palette, false); }

void reveal_tagpalette(void) { showPalette(palette, true); }

void refresh_tagpalette(void) {
  if (!palette || !paletteData) return;
  StylePaletteData &data = *paletteData;
  const bool window = CurDWindow != nullptr;
  data.parent = window ? CurDWindow->window : nullptr;
  // Only the kind on show is rebuilt, and this must come before showList, which hands the
  // resulting list to the control.
  if (window) buildLists(data.kind);
  for (uint16_t id : {kParagraphTab, kCharacterTab, kObjectTab, kInUse, kList, kMenu})
    setControl(id, CTRLATTR_Disabled, !window);
  showList(data);
  setControl(kParagraphTab, CTRLATTR_State, data.kind == STYLEKIND_PARAGRAPH);
  setControl(kCharacterTab, CTRLATTR_State, data.kind == STYLEKIND_CHARACTER);
  setControl(kObjectTab, CTRLATTR_State, data.kind == STYLEKIND_OBJECT);
  // The icon shows the list now on display, not the one a click would switch to.
  setControl(kInUse, CTRLATTR_LabelIcon,
             reinterpret_cast<uintptr_t>(TV_GetIcon(vlmApp, inUseOnly ? kImageInUse : kImageAll)));
}

// The argument serves only as a flag: nonzero selects the stored current entry, zero selects none.
// That entry comes from markCurrent, so newta_paragraphstyles or newta_characterstyles has to run
// first. Object styles are left to newobj_tagpalette.
void newta_tagpalette(int32_t attributes) {
  if (!palette || !paletteData || paletteData->kind == STYLEKIND_OBJECT) return;
  List *list = shownList(paletteData->kind);
  TV_SetReqObjAttr(palette, kList, CTRLATTR_List, list, CTRLATTR_Current,
                   static_cast<uintptr_t>(attributes ? shownCurrent(paletteData->kind) : -1), TAG_END);
}

void newobj_tagpalette(int32_t fillstroke) {
  if (!palette || !paletteData || paletteData->kind != STYLEKIND_OBJECT) return;
  List *list = shownList(STYLEKIND_OBJECT);
  TV_SetReqObjAttr(palette, kList, CTRLATTR_List, list, CTRLATTR_Current,
                   static_cast<uintptr_t>(fillstroke ? shownCurrent(STYLEKIND_OBJECT) : -1), TAG_END);
}

// After a key, menu or control message the document window is made active again, so work continues
// there and not in the palette. The close box only issues the toggle command.
int32_t tag_event(WinMsg *message) {
  if (!message || !paletteData) return 0;
  switch (message->type) {
    case WINMSG_CLOSE: issueCommand({"STYLEPALETTE", "TOGGLE"}); break;
    case WINMSG_KEY:
    case WINMSG_SYSKEY:
    case WINMSG_MENU:
      paletteKeyOrMenu(message);
      VLM_ActivateCurDWindow(0);
      break;
    case WINMSG_CONTROL:
      controlEvent(*paletteData, *message);
      VLM_ActivateCurDWindow(0);
      break;
    case WINMSG_OPEN: refresh_tagpalette(); break;
    case WINMSG_TICK:
      if (RefreshFlags) refresh_interface();
      break;
    default: break;
  }
  return 0;
}

WindowHandle *talvenor::vlm::windows::tagpaletteWindow() { return palette; }

// Gives 0, which is none of the kinds, while the palette is closed.
uint16_t talvenor::vlm::windows::tagpaletteKind() { return paletteData ? paletteData->kind : 0; }
