/*
 * Recomputes the whole main menu bar from one snapshot of the current window, rather than patching
 * single items as things change. refresh_menu reads window, selection and text selections into a
 * State and hands it to one function per menu, a null State standing for no window. These
 * functions go through small helpers that pass each greying or check on to the menu bar, both
 * context menus and the tool bar, so the three agree. The palette step comes last because it
 * overrides items set by earlier steps. The context menus live in gd between VLM_InitMenus and
 * VLM_ExitMenus, and the helpers skip them while they are null.
 */
#include <cstdio>
#include <initializer_list>
#include <string>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "prefs/prefs.h"
#include "shell/shell.h"
#include "text/text.h"
#include "windows/windows.h"
// Menu state: the context menus and the menu bar's checks, greying and
// titles, kept to what can be done now.

using talvenor::vlm::drawingHasMask;
using talvenor::vlm::epsHasMask;
using talvenor::vlm::pictureHasMask;
using talvenor::vlm::programText;

// A menu is created only where its pointer is still null, so a second call keeps the existing
// ones. The result is 1 even if a creation gave null.
int32_t VLM_InitMenus(void) {
  if (!gd->textcontextmenu) gd->textcontextmenu = TV_CreateContextMenu(vlmApp, MENU_TEXTCONTEXT);
  if (!gd->objectcontextmenu) gd->objectcontextmenu = TV_CreateContextMenu(vlmApp, MENU_OBJECTCONTEXT);
  return 1;
}

// Clearing both pointers after the free makes contextDisable and contextCheck skip the menus, and
// lets a later VLM_InitMenus create them again.
void VLM_ExitMenus(void) {
  TV_FreeContextMenu(gd->textcontextmenu);
  TV_FreeContextMenu(gd->objectcontextmenu);
  gd->textcontextmenu = gd->objectcontextmenu = nullptr;
}

// ------------------------------------------------------- the item family

namespace {

// The tool-bar button of a menu item: the first menu command of the tool
// bar with that id, numbered as its buttons are.
uint32_t toolbarButtonOf(uint32_t item) {
  // Button numbers start at 100, so 0 is free to mean that the item has no button. Spaces take no
  // number, but entries of other kinds do. With menu item 110, a space, then menu item 201, the
  // buttons are 100 and 101, so item 201 answers 101.
  uint32_t number = 100;
  for (uint16_t i = 0; i < gd->toolbarcount; ++i) {
    const ToolbarItem &entry = gd->toolbaritems[i];
    if (entry.kind == TOOLBAR_SPACE) continue;
    if (entry.kind == TOOLBAR_MENU && entry.id == item) return number;
    ++number;
  }
  return 0;
}

// The framework's tool bar shows the buttons, once there is one.
void setButton(uint32_t item, uint32_t attribute, int32_t on) {
  // Only the first tool bar in the list is updated. Before one exists the call does nothing, so
  // state set that early does not reach the buttons.
  auto *toolbar = vlmApp->toolbars ? static_cast<ToolBarRecord *>(TV_FirstNode(vlmApp->toolbars)) : nullptr;
  if (!toolbar) return;
  if (const uint32_t button = toolbarButtonOf(item))
    TV_SetToolItemAttr(toolbar, button, attribute, on ? 1 : 0, TAG_END);
}

void contextDisable(int32_t item, int32_t disabled) {
  // Either menu may be null, before VLM_InitMenus or after VLM_ExitMenus, hence the test on each.
  for (ContextMenu *menu : {gd->textcontextmenu, gd->objectcontextmenu})
    if (menu) TV_DisableContextMenuItem(menu, item, disabled);
}

void contextCheck(int32_t item, int32_t checked) {
  for (ContextMenu *menu : {gd->textcontextmenu, gd->objectcontextmenu})
    if (menu) TV_CheckContextMenuItem(menu, item, checked);
}

// Builds the title of a show/hide item, which names the action a pick would take: the hide wording
// while the thing is shown, the show wording while it is hidden. Missing program text falls back
// to "%s", leaving the bare name, since a std::string must not be built from null.
std::string shownTitle(int32_t shown, uint16_t what) {
  const std::string name = programText(static_cast<ProgramStringId>(what)) ?: "";
  const char *format = programText(shown ? STR_HIDEITEM : STR_SHOWITEM);
  std::string title = format ? format : "%s";
  // The name is put in by search and replace, not by printf, so a per cent sign in either text is
  // harmless. Only the first %s is replaced.
  if (const size_t at = title.find("%s"); at != std::string::npos) title.replace(at, 2, name);
  return title;
}

}  // namespace

void SetToolbarDisabled(uint32_t item, int32_t disabled) { setButton(item, TOOLITEMATTR_Disabled, disabled); }

void SetToolbarSelect(uint32_t item, int32_t selected) { setButton(item, TOOLITEMATTR_Selected, selected); }

// Greys one command wherever it appears: menu bar, context menus and tool bar. The last two know
// it by its item id alone, so bar and menu matter only to the first call.
void DisableMenuIconItems(int32_t bar, int32_t menu, int32_t item, int32_t disabled) {
  TV_DisableMenuItem(vlmApp, bar, menu, item, disabled);
  contextDisable(item, disabled);
  SetToolbarDisabled(static_cast<uint32_t>(item), disabled);
}

void DisableIconItems(int32_t bar, int32_t menu, int32_t item, int32_t disabled) {
  DisableMenuIconItems(bar, menu, item, disabled);
}

// For a sub-item the context menus and the tool bar are keyed by the sub id; the parent item only
// locates it in the menu bar.
void DisableSubIconItems(int32_t bar, int32_t menu, int32_t item, int32_t sub, int32_t disabled) {
  TV_DisableSubItem(vlmApp, bar, menu, item, sub, disabled);
  contextDisable(sub, disabled);
  SetToolbarDisabled(static_cast<uint32_t>(sub), disabled);
}

void DisableSIconItems(int32_t bar, int32_t menu, int32_t item, int32_t sub, int32_t disabled) {
  DisableSubIconItems(bar, menu, item, sub, disabled);
}

void CheckMenuIconItems(int32_t bar, int32_t menu, int32_t item, int32_t checked) {
  TV_CheckMenuItem(vlmApp, bar, menu, item, checked);
  contextCheck(item, checked);
  SetToolbarSelect(static_cast<uint32_t>(item), checked);
}

void CheckSubIconItems(int32_t bar, int32_t menu, int32_t item, int32_t sub, int32_t checked) {
  TV_CheckSubItem(vlmApp, bar, menu, item, sub, checked);
  contextCheck(sub, checked);
  SetToolbarSelect(static_cast<uint32_t>(sub), checked);
}

// The state is told by the title, not by a check mark, while the tool-bar button still shows it as
// selected.
void ShowHideMenuIconItems(int32_t bar, int32_t menu, int32_t item, int32_t shown, uint16_t what) {
  TV_RenameMenuItem(vlmApp, bar, menu, item, shownTitle(shown, what).c_str());
  SetToolbarSelect(static_cast<uint32_t>(item), shown);
}

void ShowHideSubIconItems(int32_t bar, int32_t menu, int32_t item, int32_t sub, int32_t shown, uint16_t what) {
  TV_RenameSubItem(vlmApp, bar, menu, item, sub, shownTitle(shown, what).c_str());
  SetToolbarSelect(static_cast<uint32_t>(sub), shown);
}

// ------------------------------------------------------------ the refresh

namespace {

constexpr int32_t kBar = MENUBAR_MAIN;
// Items are numbered within their menu's hundred, as 104 in menu 100, and sub-items mostly extend
// their item's number, as 4020 under 402.
constexpr int32_t kFile = 100, kEdit = 200, kLayout = 300, kType = 400, kObjects = 500, kScripts = 600, kView = 700;
// Type sizes are held in units of 1/25400 point, so 12 pt is 304800.
constexpr COORD kPoint = 25400;

// clang-format off
const uint16_t _disable_typeitem_list[] = {401, 402, 405, 412, 413, 414, 415, 420, 421, 440, 441, 497, 498, 499, 442, 425, 0};
// Each group is an item, its sub-items and a closing 0, and one more 0 ends the list. A group
// without its closing 0 would have the next item taken for one of its sub-items.
const uint16_t _disable_typesubitem_list1[] = {
    401, 4009, 0,
    402, 4020, 4021, 4022, 4023, 4024, 4025, 4026, 4027, 4028, 4029, 4030, 4031, 4032, 4033, 4034, 4035, 4036,
         4037, 4038, 4039, 4040, 4041, 4042, 0,
    405, 4050, 4051, 4052, 4053, 4054, 4055, 4056, 4057, 4058, 4059, 4060, 4061, 4062, 4063, 4064, 0,
    410, 4100, 4101, 4102, 4103, 14103, 4104, 14104, 4105, 14105, 4106, 14106, 4107, 14107, 4108, 14108, 4109, 14109,
         4110, 14110, 0,
    422, 4220, 4221, 4222, 4223, 0,
    423, 4230, 4231, 4232, 4233, 0,
    424, 4240, 4241, 4242, 4243, 0,
    0};
// These groups are kept apart from the first list because they need the text tool, while the first
// is also open to tools 1 and 2.
const uint16_t _disable_typesubitem_list2[] = {
    430, 4300, 4301, 4302, 0,
    431, 4310, 4311, 14311, 4314, 14314, 4312, 14312, 4313, 14313, 4315, 14315, 4316, 14316, 4317, 4318, 4319, 4320,
         4321, 4322, 4323, 4324, 4325, 4328, 4329, 4330, 4331, 4332, 4326, 4327, 4334, 0,
    434, 4340, 4341, 4342, 0,
    0};
// Used only to grey the items when no object tool is active. objectsMenu sets the same items one
// by one in its other branch, so an item added here must be added there too.
const uint16_t _disable_objectitem_list[] = {501, 502, 510, 511, 512, 513, 514, 515, 516, 520, 531, 532, 533, 534, 550, 0};
// The sub-items likewise have a counterpart in objectsMenu, where each has its own condition.
const uint16_t _disable_objectsubitem_list[] = {
    524, 5240, 5241, 5242, 5243, 5244, 5245, 5246, 5247, 5248, 5249, 0,
    530, 5300, 5301, 5302, 0,
    535, 5350, 5351, 5352, 5353, 0,
    540, 5400, 5401, 5402, 0,
    541, 5410, 5411, 5412, 5413, 5414, 0,
    0};
struct MenuSize { COORD size; uint16_t item; };
// Matched exactly by sizeItem, and ended by the row whose item is 0. Item 4020 is left out on
// purpose, as it stands for sizes not listed.
const MenuSize _menusize[] = {
    {7 * kPoint, 4021}, {8 * kPoint, 4022}, {9 * kPoint, 4023}, {10 * kPoint, 4024}, {11 * kPoint, 4025},
    {12 * kPoint, 4026}, {13 * kPoint, 4027}, {14 * kPoint, 4028}, {15 * kPoint, 4029}, {16 * kPoint, 4030},
    {18 * kPoint, 4031}, {20 * kPoint, 4032}, {24 * kPoint, 4033}, {30 * kPoint, 4034}, {36 * kPoint, 4035},
    {42 * kPoint, 4036}, {48 * kPoint, 4037}, {56 * kPoint, 4038}, {64 * kPoint, 4039}, {72 * kPoint, 4040},
    {108 * kPoint, 4041}, {144 * kPoint, 4042}, {0, 0}};
struct MenuWidth { uint16_t width, item; };
// Widths are in hundredths of a per cent, so 7500 is 75%. Item 4050 takes the widths not listed.
const MenuWidth _menuwidth[] = {
    {5000, 4051}, {7500, 4052}, {8000, 4053}, {8500, 4054}, {9000, 4055}, {9500, 4056}, {10000, 4057},
    {10500, 4058}, {11000, 4059}, {11500, 4060}, {12000, 4061}, {12500, 4062}, {15000, 4063}, {20000, 4064},
    {0, 0}};
// clang-format on

void enable(int32_t menu, int32_t item, bool on) { DisableMenuIconItems(kBar, menu, item, on ? 0 : 1); }

void enableSub(int32_t menu, int32_t item, int32_t sub, bool on) {
  DisableSubIconItems(kBar, menu, item, sub, on ? 0 : 1);
}

void enableAll(int32_t menu, std::initializer_list<int32_t> items, bool on) {
  for (int32_t item : items) enable(menu, item, on);
}

// The groups of a list, {item, its sub-items..., 0}, ended by an empty one.
void enableGroups(int32_t menu, const uint16_t *groups, bool on, bool (*subOn)(uint16_t sub) = nullptr) {
  // A 0 where an item is due ends the list. For {401, 4009, 0, 402, ...} the first round sets 401
  // and 4009, steps over the 0 and goes on at 402.
  while (*groups) {
    const uint16_t item = *groups++;
    enable(menu, item, on);
    // A sub-item is on only if its group is on and the optional test, when given, also accepts it.
    for (; *groups; ++groups) enableSub(menu, item, *groups, on && (!subOn || subOn(*groups)));
    // Without this step the group's closing 0 would be read as the end of the list, and later
    // groups would keep their old state.
    ++groups;
  }
}

void enableList(int32_t menu, const uint16_t *items, bool on) {
  for (; *items; ++items) enable(menu, *items, on);
}

std::string withText(ProgramStringId string, const std::string &text) {
  std::string title = programText(string) ?: "%s";
  if (const size_t at = title.find("%s"); at != std::string::npos) title.replace(at, 2, text);
  return title;
}

std::string pointsText(COORD size) {
  char text[32];
  // With %g whole sizes show no decimals: 304800 gives "12 pt" and 317500 gives "12.5 pt".
  std::snprintf(text, sizeof text, "%g pt", static_cast<double>(size) / kPoint);
  return text;
}

// What the refresh reads of the current window.
struct State {
  DWindow *window;
  Document *document;
  bool proof;
  int32_t tool;
  int32_t selected;  // N
  bool textFrame;    // TF
  // The kind of the selected object when exactly one is selected, else 0.
  int32_t kind;      // K
  // Counts text selections, including those that are only an insertion point; range tells whether
  // at least one of them spans text.
  int32_t texts;     // S
  bool range;        // R
  bool objectTool;   // OT
  // Each of these tells that at least one selected object is of that kind, not that all are.
  bool drawing, eps, picture, group, compound, path;
  bool mask;  // MK
};

bool hasMask(const Object *object) {
  switch (object->kind) {
    case KIND_DRAWING: return drawingHasMask(object);
    case KIND_EPS: return epsHasMask(object);
    case KIND_PICTURE: return pictureHasMask(object);
    default: return false;
  }
}

// Entries of the selection list are separate nodes that carry their object as user data. Text
// selections differ: there the list node is the TextSelect itself.
Object *entryObject(void *node) { return reinterpret_cast<Object *>(TV_GetNodeAttr(node, NODEATTR_UserData)); }

State readState(DWindow *window) {
  State state{};
  state.window = window;
  state.document = window->document;
  state.proof = window->proofmode != 0;
  state.tool = window->mousemode;
  // In proof mode the rest stays zero, so conditions on selected objects, text selections or
  // objectTool fail without testing proof themselves. The tool is already set and can still be
  // read.
  if (state.proof) return state;
  const int32_t tool = state.tool;
  state.objectTool = tool == 1 || tool == 2 || tool == 3 || tool == 7 || tool == 8;
  if (List *selection = state.document->selection) {
    for (void *node = TV_FirstNode(selection); node; node = TV_NextNode(node)) {
      Object *object = entryObject(node);
      // An entry without an object is not counted, so selected is the number of real objects and
      // may be less than the length of the list.
      if (!object) continue;
      ++state.selected;
      state.kind = object->kind;
      state.textFrame |= (object->flags & OBFLAG_TEXTFRAME) != 0;
      state.drawing |= object->kind == KIND_DRAWING;
      state.eps |= object->kind == KIND_EPS;
      state.picture |= object->kind == KIND_PICTURE;
      state.group |= object->kind == KIND_GROUP;
      state.compound |= object->kind == KIND_COMPOUND;
      state.path |= object->kind == KIND_PATH;
      state.mask |= hasMask(object);
    }
    // The loop leaves the kind of the last object behind, which would mislead objectsMenu when
    // several are selected.
    if (state.selected != 1) state.kind = 0;
  }
  if (List *texts = state.document->textselections) {
    for (void *node = TV_FirstNode(texts); node; node = TV_NextNode(node)) {
      ++state.texts;
      const auto *select = static_cast<const TextSelect *>(node);
      state.range |= select->start != select->end;
    }
  }
  return state;
}

bool hasFile(const Document &document) { return document.le.filepath && *document.le.filepath; }

void fileMenu(const State *state) {
  // The menu itself stays open without a window, so that commands such as 104, which depends only
  // on gd->recentcount, can be reached.
  TV_DisableMenu(vlmApp, kBar, kFile, 0);
  const bool window = state != nullptr;
  const bool proof = window && state->proof;
  enable(kFile, 104, gd->recentcount > 0);
  enable(kFile, 103, window && !proof);
  const bool changed = window && (state->document->le.status & NODE_CHANGED);
  enable(kFile, 111, changed);
  // Needs both unsaved changes and a file path; a document whose path is null or empty has only
  // 111 enabled.
  enable(kFile, 114, changed && hasFile(*state->document));
  enableAll(kFile, {110, 112, 113, 115, 116, 140}, window);
  enable(kFile, 124, window);
  enable(kFile, 125, window && !proof);
  // The selection must suit the tool: text selections count only with tool 4, objects only with an
  // object tool.
  enable(kFile, 126, window && ((state->texts > 0 && state->tool == 4) || (state->selected > 0 && state->objectTool)));
}

// Shared by the full refresh and refresh_undomenu. The first node of each list gives the step to
// name; with an empty list, no document or proof mode the item is greyed and its title says that
// nothing can be undone or redone.
void undoItems(Document *document, bool proof) {
  const auto *undo = document ? static_cast<UndoCapture *>(TV_FirstNode(document->undolist)) : nullptr;
  const auto *redo = document ? static_cast<UndoCapture *>(TV_FirstNode(document->redolist)) : nullptr;
  const bool canUndo = undo && !proof, canRedo = redo && !proof;
  enable(kEdit, 201, canUndo);
  enable(kEdit, 202, canRedo);
  const std::string undoTitle = canUndo ? withText(STR_UNDOITEM, undo->name ? undo->name : "<Undo Error>")
                                        : std::string(programText(STR_CANTUNDO) ?: "");
  const std::string redoTitle = canRedo ? withText(STR_REDOITEM, redo->name ? redo->name : "<Redo Error>")
                                        : std::string(programText(STR_CANTREDO) ?: "");
  TV_RenameMenuItem(vlmApp, kBar, kEdit, 201, undoTitle.c_str());
  TV_RenameMenuItem(vlmApp, kBar, kEdit, 202, redoTitle.c_str());
}

void editMenu(const State *state) {
  TV_DisableMenu(vlmApp, kBar, kEdit, 0);
  const bool proof = state && state->proof;
  undoItems(state ? state->document : nullptr, proof);
  if (!state) {
    enableAll(kEdit, {210, 211, 212, 213, 214, 220, 221, 222, 223, 230, 240, 241, 299}, false);
  } else if (state->tool == 4) {
    // These two need a span of text; a mere insertion point leaves them greyed.
    enableAll(kEdit, {210, 211}, state->range);
    enable(kEdit, 212, state->texts == 1);
    enableAll(kEdit, {213, 214, 222, 299}, state->texts > 0);
    enableAll(kEdit, {220, 221, 223, 230}, true);
    // Item 241 is provisional here: paletteItems greys it again when external playing is not
    // available.
    enableAll(kEdit, {240, 241}, state->texts == 1);
  } else if (state->objectTool) {
    enableAll(kEdit, {210, 211, 213, 299}, state->selected > 0);
    enableAll(kEdit, {212, 214, 230}, true);
    enableAll(kEdit, {220, 221, 222, 223}, false);
    enableAll(kEdit, {240, 241}, state->selected == 1);
  } else {
    enableAll(kEdit, {210, 211, 212, 213, 214, 220, 221, 222, 223, 230, 240, 241, 299}, false);
  }
  // The reverse of most items here: it is on only while no window is current.
  enable(kEdit, 231, !state);
  if (state) enable(kEdit, 231, false);
  const bool defines = state && !proof;
  enable(kEdit, 250, defines);
  for (int32_t sub : {2500, 2501, 2502, 2507, 2508, 2509}) enableSub(kEdit, 250, sub, defines);
  enable(kEdit, 270, defines);
  for (int32_t sub : {2700, 2701, 2702}) enableSub(kEdit, 270, sub, defines);
}

void layoutMenu(const State *state) {
  const bool on = state && !state->proof;
  TV_DisableMenu(vlmApp, kBar, kLayout, state ? 0 : 1);
  enableAll(kLayout, {301, 302, 304, 330, 333, 340, 350, 351}, on);
  // True when the window shows a layout element other than the one embedded in the document
  // itself.
  const bool chapter = state && state->window->layoutelement && state->window->layoutelement != &state->document->le;
  enable(kLayout, 303, on && chapter);
  const bool masterPage = state && talvenor::vlm::typeOf(state->window->currentpage) == NODETYPE_MPG;
  enableAll(kLayout, {310, 311, 312}, on && !masterPage);
  enableAll(kLayout, {320, 321}, state != nullptr);
  const uint32_t flags = state ? state->window->flags : 0;
  const bool proof = state && state->proof;
  // Proof mode counts as on for these view settings whatever the window's flags say, and the items
  // are greyed below so that they cannot be changed there.
  ShowHideMenuIconItems(kBar, kLayout, 331, proof || (flags & DWFLAG_GRID), STR_GRIDITEM);
  ShowHideMenuIconItems(kBar, kLayout, 334, proof || (flags & DWFLAG_GUIDES), STR_GUIDESITEM);
  ShowHideMenuIconItems(kBar, kLayout, 341, proof || (flags & DWFLAG_RULERS), STR_RULERSITEM);
  CheckMenuIconItems(kBar, kLayout, 332, proof || (flags & DWFLAG_SNAPGRID));
  CheckMenuIconItems(kBar, kLayout, 335, proof || (flags & DWFLAG_SNAPGUIDES));
  enableAll(kLayout, {331, 332, 334, 335, 341}, on);
  // No proof test is needed: readState leaves texts at 0 and textFrame false in that mode.
  const bool breakable =
      state && ((state->texts > 0 && state->tool == 4) || (state->textFrame && (state->tool == 1 || state->tool == 2)));
  enable(kLayout, 352, breakable);
}

// Answers false for 4232 and 4242 only. typeMenu consults it when the text tool is not active, so
// these two are greyed for tools 1 and 2 while the other sub-items follow their group.
bool onlyInTextTool(uint16_t sub) { return sub != 4232 && sub != 4242; }

uint16_t sizeItem(COORD size) {
  for (const MenuSize *row = _menusize; row->item; ++row)
    if (row->size == size) return row->item;
  return 4020;
}

uint16_t widthItem(uint16_t width) {
  for (const MenuWidth *row = _menuwidth; row->item; ++row)
    if (row->width == width) return row->item;
  return 4050;
}

void typeMenu(const State *state) {
  // Attributes are asked for only with tools 1, 2 and 4. A null result, from either cause, greys
  // the menu, and every later read of attributes depends on that test.
  TextAttributes *attributes =
      state && (state->tool == 1 || state->tool == 2 || state->tool == 4) ? VLM_GetTSTextAttributes(nullptr) : nullptr;
  const bool on = attributes != nullptr;
  TV_DisableMenu(vlmApp, kBar, kType, on ? 0 : 1);
  enableList(kType, _disable_typeitem_list, on);
  // Static so that the lambda below can read it without a capture, since only a lambda without
  // captures converts to the plain function pointer enableGroups takes. It is set anew on each
  // call.
  static bool textTool = false;
  textTool = state && state->tool == 4;
  enableGroups(kType, _disable_typesubitem_list1, on, [](uint16_t sub) { return textTool || onlyInTextTool(sub); });
  enableGroups(kType, _disable_typesubitem_list2, on && textTool);
  // With no attributes the value is 0, which matches no row, so all size checks are cleared.
  const uint16_t size = on ? sizeItem(attributes->typeSize) : 0;
  for (const MenuSize *row = _menusize; row->item; ++row)
    CheckSubIconItems(kBar, kType, 402, row->item, row->item == size);
  CheckSubIconItems(kBar, kType, 402, 4020, size == 4020);
  // A size of 330200 matches no row, so 4020 is checked and its title carries "13 pt". The
  // temporary title lives until the call ends, so its c_str stays valid for it.
  TV_RenameSubItem(
      vlmApp, kBar, kType, 402, 4020,
      size == 4020 ? withText(STR_OTHERVALUE, pointsText(attributes->typeSize)).c_str() : programText(STR_OTHERSIZE));
  const uint16_t width = on ? widthItem(attributes->typeWidth) : 0;
  for (const MenuWidth *row = _menuwidth; row->item; ++row)
    CheckSubIconItems(kBar, kType, 405, row->item, row->item == width);
  CheckSubIconItems(kBar, kType, 405, 4050, width == 4050);
  if (width == 4050) {
    char percent[16];
    // A width of 8200 is not in the table and reads "82%"; 8500 is, so it checks 4054 instead and
    // 4050 keeps its general title.
    std::snprintf(percent, sizeof percent, "%g%%", attributes->typeWidth / 100.0);
    TV_RenameSubItem(vlmApp, kBar, kType, 405, 4050, withText(STR_OTHERVALUE, percent).c_str());
  } else {
    TV_RenameSubItem(vlmApp, kBar, kType, 405, 4050, programText(STR_OTHERSIZE));
  }
  if (on) {
    const uint32_t bits = attributes->styleBits;
    CheckSubIconItems(kBar, kType, 410, 4101, bits == 0);
    // Maps items 4102 to 4110 to bits of styleBits, passing over bit 1. With only bit 3 set, i is
    // 2 and item 4104 is checked.
    const int32_t styleBit[] = {0, 2, 3, 4, 5, 6, 7, 8, 9};
    for (int32_t i = 0; i < 9; ++i) CheckSubIconItems(kBar, kType, 410, 4102 + i, (bits >> styleBit[i]) & 1);
    for (int32_t i = 0; i < 4; ++i) CheckSubIconItems(kBar, kType, 422, 4220 + i, attributes->alignment == i);
    TV_CheckFontMenuItem(vlmApp, attributes->fontName);
  } else {
    TV_CheckFontMenuItem(vlmApp, nullptr);
  }
  // The attributes are freed here and nowhere else, so an early return added above would leak
  // them.
  TV_MFree(attributes);
}

void objectsMenu(const State *state) {
  const bool on = state && state->objectTool;
  TV_DisableMenu(vlmApp, kBar, kObjects, on ? 0 : 1);
  // Returning here spares the code below a null test, but the frame checks must be cleared first
  // or they would keep showing the last object's type.
  if (!on) {
    enableList(kObjects, _disable_objectitem_list, false);
    enableGroups(kObjects, _disable_objectsubitem_list, false);
    CheckSubIconItems(kBar, kObjects, 540, 5400, 0);
    CheckSubIconItems(kBar, kObjects, 540, 5401, 0);
    return;
  }
  const State &s = *state;
  const bool any = s.selected > 0, several = s.selected >= 2;
  enableAll(kObjects, {501, 502, 510, 511, 512, 513, 515, 516, 524, 530, 533, 534, 541, 535, 550}, any);
  enableSub(kObjects, 524, 5242, any);
  enableSub(kObjects, 530, 5300, any);
  for (int32_t sub : {5350, 5351, 5352, 5353}) enableSub(kObjects, 535, sub, any);
  enableAll(kObjects, {514, 531, 520}, several);
  for (int32_t sub : {5240, 5246, 5247, 5248, 5249}) enableSub(kObjects, 524, sub, several);
  enable(kObjects, 532, any && s.group);
  enableSub(kObjects, 524, 5241, s.compound || s.path);
  for (int32_t sub : {5243, 5244, 5245}) enableSub(kObjects, 524, sub, s.path);
  enableSub(kObjects, 530, 5301, s.drawing);
  // Needs one drawing among two or more objects; the others may be of other kinds.
  enableSub(kObjects, 530, 5302, s.drawing && several);
  enableSub(kObjects, 541, 5410, several && (s.drawing || s.picture || s.eps));
  for (int32_t sub : {5411, 5412, 5414}) enableSub(kObjects, 541, sub, any && s.mask);
  enableSub(kObjects, 541, 5413, any && s.picture);
  // Relies on the order of the kind constants: a kind inserted between KIND_BOX and KIND_COLUMN
  // becomes frameable as well.
  const bool frameable = s.selected == 1 && s.kind >= KIND_BOX && s.kind <= KIND_COLUMN;
  enable(kObjects, 540, frameable);
  enableSub(kObjects, 540, 5400, frameable);
  enableSub(kObjects, 540, 5401, frameable);
  enableSub(kObjects, 540, 5402, frameable && s.textFrame);
  // With one object selected exactly one of 5400 and 5401 is checked; with none or several,
  // neither is.
  CheckSubIconItems(kBar, kObjects, 540, 5400, s.selected == 1 && !s.textFrame);
  CheckSubIconItems(kBar, kObjects, 540, 5401, s.selected == 1 && s.textFrame);
}

void scriptsMenu() {
  TV_DisableMenu(vlmApp, kBar, kScripts, 0);
  // Starting and stopping exclude each other, so exactly one of 602 and 603 is on.
  const bool recording = TV_GetAppAttr(vlmApp, APPATTR_RecordMacro) != 0;
  enable(kScripts, 602, !recording);
  enable(kScripts, 603, recording);
}

uint16_t scaleItem(const DWindow &window) {
  static const uint16_t byFit[] = {7010, 7011, 7012, 7013, 7013, 7014, 7014, 7015, 7016, 7017, 7018, 7019, 7020};
  // The fit mode wins over the zoom. Values 0 to 12 index byFit, so the bound must change with the
  // table; other values fall through to the zoom.
  if (window.fitmode >= 0 && window.fitmode <= 12) return byFit[window.fitmode];
  // Zoom is in tenths of a per cent: 1500 is 150% and gives 7018, while 1250 has no item and gives
  // 7021, whose title viewMenu sets to "125%".
  switch (window.zoom) {
    case 250: return 7015;
    case 500: return 7016;
    case 750: return 7017;
    case 1000: return 7010;
    case 1500: return 7018;
    case 2000: return 7019;
    case 4000: return 7020;
    default: return 7021;
  }
}

void viewMenu(const State *state) {
  TV_DisableMenu(vlmApp, kBar, kView, 0);
  const bool window = state != nullptr;
  enable(kView, 701, window);
  const uint16_t current = window ? scaleItem(*state->window) : 0;
  for (uint16_t item = 7010; item <= 7021; ++item) CheckSubIconItems(kBar, kView, 701, item, item == current);
  // Only scaleItem yields 7021, and it is called only with a window, so state is not null in this
  // branch.
  if (current == 7021) {
    char zoom[16];
    std::snprintf(zoom, sizeof zoom, "%g%%", state->window->zoom / 10.0);
    TV_RenameSubItem(vlmApp, kBar, kView, 701, 7021, withText(STR_OTHERVALUE, zoom).c_str());
  } else {
    TV_RenameSubItem(vlmApp, kBar, kView, 701, 7021, programText(STR_OTHERSIZE));
  }
  const bool shows = window && !state->proof;
  const uint32_t flags = gd->viewflags;
  // One mask for each of the items 7030 to 7035, in that order. The last is not the next bit up:
  // 0x8000 belongs to 7035.
  const uint32_t bits[] = {0x4u, 0x8u, 0x10u, 0x20u, 0x40u, 0x8000u};
  for (int32_t i = 0; i < 6; ++i) {
    enableSub(kView, 703, 7030 + i, shows);
    CheckSubIconItems(kBar, kView, 703, 7030 + i, (flags & bits[i]) != 0);
  }
  for (int32_t sub : {7025, 7026}) enableSub(kView, 702, sub, window);
  enableAll(kView, {702, 703, 705, 730, 731}, window);
  // Item 732 also serves when no window is current but some open document still has one; the
  // search stops at the first found.
  bool anyWindow = false;
  for (void *node = TV_FirstNode(gd->documents); node && !anyWindow; node = TV_NextNode(node))
    anyWindow = !TV_IsListEmpty(static_cast<Document *>(node)->windows);
  enable(kView, 732, window || anyWindow);
}

void paletteItems() {
  ShowHideMenuIconItems(kBar, kView, 718, gd->toolbarshown, STR_TOOLBARITEM);
  ShowHideMenuIconItems(kBar, kView, 710, gd->toolboxopen, STR_TOOLBOXITEM);
  // The rows pair item ids with palettes explicitly because the ids do not run on: 719 stands
  // between 714 and 715.
  const struct {
    int32_t item;
    PaletteId palette;
    ProgramStringId name;
  } palettes[] = {{711, PALETTE_EDIT, STR_EDITPALETTEITEM},        {712, PALETTE_COLOR, STR_COLORPALETTEITEM},
                  {713, PALETTE_STYLE, STR_STYLEPALETTEITEM},      {714, PALETTE_SCRIPT, STR_SCRIPTPALETTEITEM},
                  {719, PALETTE_LAYER, STR_LAYERPALETTEITEM},      {715, PALETTE_PAGE, STR_PAGEPALETTEITEM},
                  {716, PALETTE_DOCUMENT, STR_DOCUMENTPALETTEITEM}};
  for (const auto &row : palettes)
    ShowHideMenuIconItems(kBar, kView, row.item, gd->palettes[row.palette].open, row.name);
  enable(kView, 717, !gd->autorememberwinpos);
  // These greyings must follow editMenu, which may have just enabled 241; run earlier, this one
  // would be undone.
  if (!TV_GetAppAttr(vlmApp, APPATTR_CanPlayExternal)) {
    enable(kScripts, 601, false);
    enable(kEdit, 241, false);
  }
}

}  // namespace

void refresh_menu(void) {
  // A window without a document counts as no window, so the menu functions may use state->document
  // without a test whenever state is not null.
  DWindow *window = CurDWindow && CurDWindow->document ? CurDWindow : nullptr;
  State read{};
  if (window) read = readState(window);
  // Points at a local, so the menu functions may use it only during this refresh and must not keep
  // it.
  const State *state = window ? &read : nullptr;
  // The changes are bracketed as one update of the bar; each path must reach the matching end
  // call.
  TV_BeginMenuUpdate(vlmApp, kBar);
  fileMenu(state);
  editMenu(state);
  layoutMenu(state);
  typeMenu(state);
  objectsMenu(state);
  scriptsMenu();
  viewMenu(state);
  paletteItems();
  TV_EndMenuUpdate(vlmApp, kBar);
}

// Refreshes just the undo and redo items, without reading selections. With no window or document
// it leaves them as they are, unlike refresh_menu, which greys them.
void refresh_undomenu(void) {
  DWindow *window = CurDWindow;
  if (!window || !window->document) return;
  TV_BeginMenuUpdate(vlmApp, kBar);
  undoItems(window->document, window->proofmode != 0);
  TV_EndMenuUpdate(vlmApp, kBar);
}
