// Panes, tabs and sub-requesters: a pane control reserves a rectangle in a
// requester, and a sub-requester (a requester built from its own description
// but never shown) lends its control tree to it. A tab control lists its
// pages, each a sub-requester; when the user picks a tab the application
// embeds that page.
#include <algorithm>
#include <vector>

#include "TalvenorApp.h"
#include "ctrl_internal.h"
#include "host.h"
#include "win_internal.h"

namespace host = talvenor::host;
namespace controls = talvenor::app::controls;
using controls::viewOf;
using talvenor::app::tagData;

namespace {

// One record serves the tab, pane and group kinds. Embedded and lender are set together and
// cleared together by giveBack; ForgetLender clears only the lender, leaving a tree that can no
// longer be given back.
struct Pane {
  CtrlHandle common;
  int32_t count;    // items in the item list
  int16_t current;  // the selected tab (TAB only), -1 none
  uint16_t frame;   // CTRLFRAME_
  uint16_t spacingstyle;
  // Chosen from the tags at creation and indexed by the CTRLSPACE_ values; destroy does not free
  // it.
  const int16_t *table;
  List *items;           // owned: names and user-data words (a page's sub-requester)
  CtrlHandle *embedded;  // the root of the lent tree, also the only child
  WindowHandle *lender;  // the sub-requester that lent it
  // Offset of the embedded tree from the pane's corner. It is worked out by minimumSize and used
  // by place, so sizes must be calculated before placing.
  int32_t contentx, contenty;
};

Pane *paneOf(CtrlHandle *control) { return controls::recordOf<Pane>(control); }

// Must be asked before paneOf is used on a control of unknown kind, since only these kinds have a
// Pane record. Null is answered with false.
bool isPane(const CtrlHandle *control) {
  return control &&
         (control->kind == CTRLKIND_TAB || control->kind == CTRLKIND_PANE || control->kind == CTRLKIND_GROUP);
}

// The search covers the requester's main tree only, so a requester whose tree is currently lent
// out finds no pane.
CtrlHandle *paneIn(WindowHandle *requester, uint16_t id) {
  if (!requester || !requester->maintree) return nullptr;
  CtrlHandle *control = getcontrol(static_cast<CtrlHandle *>(requester->maintree), id);
  return isPane(control) ? control : nullptr;
}

int32_t margin(const Pane &pane, int index) { return pane.table[index]; }

// Copies names and user-data words of the given list.
bool copyItems(Pane &pane, List *given) {
  apphandle app = pane.common.app;
  // An existing list is emptied and reused, so its address stays the same across sets.
  if (pane.items)
    TV_ClearList(pane.items);
  else if (!(pane.items = TV_CreateListA(app, nullptr)))
    return false;
  pane.count = 0;
  for (void *node = TV_FirstNode(given); node; node = TV_NextNode(node)) {
    const auto *name = reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name));
    // An item without a name still gets a node, which keeps positions equal to those in the
    // caller's list.
    void *item = name ? TV_CreateNode(app, 0, NODEATTR_Name, name, TAG_END) : TV_CreateNodeA(app, 0, nullptr);
    // Running out of nodes ends the copy but is not reported as failure; count then covers just
    // the items that were added.
    if (!item) break;
    // The user-data word is copied as it is, so the pages themselves stay the caller's and must
    // live as long as the list names them.
    TV_SetNodeAttr(item, NODEATTR_UserData, TV_GetNodeAttr(node, NODEATTR_UserData), TAG_END);
    TV_AddNodeTail(pane.items, item);
    ++pane.count;
  }
  return true;
}

void showTabs(Pane &pane) {
  std::vector<const char *> titles;
  for (void *node = TV_FirstNode(pane.items); node; node = TV_NextNode(node))
    titles.push_back(reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name)));
  host::SetControlTabs(viewOf(&pane.common), titles.data(), static_cast<int32_t>(titles.size()));
}

// An index outside the list selects the first tab (none of an empty list).
// A new list is shown from its first tab whatever was chosen before.
void selectTab(Pane &pane, int32_t index, bool newList) {
  // Choosing the same tab again leaves the view alone, but after a new list the tabs have been
  // rebuilt and the value must be set even if the number is unchanged.
  if (index == pane.current && !newList) return;
  // -1 passes the test and means no tab. With 3 items, 2 is kept, while 3 or -2 becomes 0.
  pane.current = static_cast<int16_t>(index >= -1 && index < pane.count ? index : 0);
  if (pane.count == 0) pane.current = -1;
  host::SetControlValue(viewOf(&pane.common), pane.current);
}

uintptr_t set(Pane &pane, const TagItem *tags) {
  CtrlHandle *control = &pane.common;
  set_ctrlhandle_attrA(control, tags, controls::kGroupIgnore);
  const bool tab = control->kind == CTRLKIND_TAB;
  bool requested = false;
  int32_t index = pane.current;
  List *given = nullptr;
  const TagItem *cursor = tags;
  while (const TagItem *item = OS_NextTagItem(&cursor)) {
    switch (item->ti_Tag) {
      case CTRLATTR_Current:
        index = static_cast<int32_t>(item->ti_Data);
        requested = true;
        break;
      case CTRLATTR_List:
      case CTRLATTR_Items: given = reinterpret_cast<List *>(item->ti_Data); break;
      case CTRLATTR_Label:
        // A tab control ignores the label, as its titles come from the item list.
        if (!tab) host::SetControlText(viewOf(control), reinterpret_cast<const char *>(item->ti_Data));
        break;
      default: break;
    }
  }
  // The copy is made for every kind, because tab is tested last: a plain pane also keeps its
  // pages, which minimumSize measures, but it shows no tabs.
  const bool newList = given && copyItems(pane, given) && tab;
  if (newList) {
    showTabs(pane);
    // A new list overrides a CTRLATTR_Current given in the same call.
    index = pane.count > 0 ? 0 : -1;
  }
  if (tab && (requested || newList)) selectTab(pane, index, newList);
  if (given) LOCAL_control_changedsize(control);
  return 0;
}

// The frame matters only for panes and groups; a tab control gets the tabs view whatever its
// frame.
host::ControlKind viewKind(uint16_t kind, uint16_t frame) {
  if (kind == CTRLKIND_TAB) return host::ControlKind::Tabs;
  return frame == CTRLFRAME_NONE ? host::ControlKind::Panel : host::ControlKind::Frame;
}

uintptr_t create(const CtrlMsg &msg) {
  const TagItem *tags = controls::creationTags(msg);
  CtrlHandle *control = controls::newControl(msg, sizeof(Pane));
  if (!control) return 0;
  apphandle app = control->app;
  Pane &pane = *paneOf(control);
  pane.spacingstyle = static_cast<uint16_t>(tagData(tags, CTRLATTR_SpacingStyle, 0));
  pane.table = controls::spacingOf(tags);
  pane.frame = static_cast<uint16_t>(tagData(tags, CTRLATTR_Frame, CTRLFRAME_NONE));
  // No tab is chosen until set has copied some items.
  pane.current = -1;
  if (!controls::makeView(control, viewKind(control->kind, pane.frame), 50, 50)) {
    controls::release(control);
    return 0;
  }
  LOCAL_control_setfontsize(app, control, control->view, control->sizelevel);
  set(pane, tags);
  return reinterpret_cast<uintptr_t>(control);
}

void destroy(Pane &pane) {
  // Read out before release, after which the record may not be touched.
  List *items = pane.items;
  controls::release(&pane.common);
  TV_FreeList(items);
}

uintptr_t get(Pane &pane, uint32_t tag) {
  uintptr_t value = 0;
  if (get_ctrlhandle_attr(&value, &pane.common, tag)) return value;
  switch (tag) {
    case CTRLATTR_List:
    case CTRLATTR_Items: return reinterpret_cast<uintptr_t>(pane.items);
    case CTRLATTR_Total: return static_cast<uintptr_t>(pane.count);
    case CTRLATTR_Current:
      // Extended with its sign, so that "no tab" reaches the caller as -1 and not as 65535.
      return pane.common.kind == CTRLKIND_TAB ? static_cast<uintptr_t>(static_cast<intptr_t>(pane.current)) : 0;
    default: return 0;
  }
}

// The pane is as large as its largest page, embedded or not, and its tabs.
uintptr_t minimumSize(Pane &pane) {
  // For example, tabs needing 168 by 22, pages of 200 by 100 and 150 by 120, and margins of 5 give
  // 200 + 10 = 210 wide and 22 + 10 + 120 = 152 high, if the fixed minimums are smaller.
  CtrlHandle *control = &pane.common;
  int32_t tabsWidth = 0, tabsHeight = 0;
  if (control->kind == CTRLKIND_TAB) {
    for (void *node = TV_FirstNode(pane.items); node; node = TV_NextNode(node)) {
      const auto *name = reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name));
      if (!name) continue;
      int32_t width = 0, height = 0;
      calcstringsize(control, control->view, name, &width, &height, 0);
      tabsWidth += width + 16;
      tabsHeight = std::max(tabsHeight, height + 8);
    }
  }
  const int32_t mx = margin(pane, CTRLSPACE_MARGINX), my = margin(pane, CTRLSPACE_MARGINY);
  pane.contentx = mx;
  pane.contenty = tabsHeight + my;
  // Cleared first because take only adds flags; otherwise the pane would stay stretchable after
  // its last stretchable page had gone.
  control->flags &= ~(CTRLFLAG_SIZEX | CTRLFLAG_SIZEY);
  int32_t width = 0, height = 0;
  auto take = [&](CtrlHandle *root) {
    CTRL_CalculateMinSize(root);
    control->flags |= root->flags & (CTRLFLAG_SIZEX | CTRLFLAG_SIZEY);
    width = std::max(width, root->minwidth);
    height = std::max(height, root->minheight);
  };
  // The embedded tree is measured on its own, because its lender's maintree is null while it is
  // lent and the loop below passes over it.
  if (pane.embedded) take(pane.embedded);
  for (void *node = TV_FirstNode(pane.items); node; node = TV_NextNode(node)) {
    auto *page = reinterpret_cast<WindowHandle *>(TV_GetNodeAttr(node, NODEATTR_UserData));
    if (page && page->maintree) take(static_cast<CtrlHandle *>(page->maintree));
  }
  control->minwidth = std::max(control->fixedminwidth, std::max(width, tabsWidth) + 2 * mx);
  control->minheight = std::max(control->fixedminheight, tabsHeight + 2 * my + height);
  return 0;
}

uintptr_t place(Pane &pane) {
  CtrlHandle *control = &pane.common;
  controls::placeInRect(control);
  if (CtrlHandle *root = pane.embedded) {
    const int32_t mx = margin(pane, CTRLSPACE_MARGINX), my = margin(pane, CTRLSPACE_MARGINY);
    // The top margin is already in contenty, so only the bottom one is taken off the height. A
    // pane at 10, 10 of 300 by 200 with margins of 5 and tabs 22 high puts the tree at 15, 37 with
    // 290 by 168.
    controls::PlaceTree(root, control->x + pane.contentx, control->y + pane.contenty, control->width - 2 * mx,
                        control->height - pane.contenty - my);
  }
  return 0;
}

// Gives the embedded tree back to the sub-requester that lent it: out of the
// pane, its views back into the sub-requester's window, its main tree again.
bool giveBack(Pane &pane) {
  CtrlHandle *root = pane.embedded;
  WindowHandle *lender = pane.lender;
  // Without a lender there is no window to return the views to, so nothing is changed.
  if (!root || !lender) return false;
  TV_RemoveNode(root);
  root->parent = nullptr;
  recursive_addsubview(lender->hostwindow, root);
  // Having its main tree again lets the sub-requester be embedded anew. The pane's own links are
  // cleared last, once the tree is back.
  lender->maintree = root;
  lender->lenttree = nullptr;
  addctrlwh(root, lender);
  pane.embedded = nullptr;
  pane.lender = nullptr;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------

uintptr_t doparent(CtrlMsg *msg) {
  if (!msg || !msg->control) return 0;
  if (msg->operation == CTRLOP_CREATE) return create(*msg);
  Pane &pane = *paneOf(msg->control);
  switch (msg->operation) {
    case CTRLOP_DESTROY: destroy(pane); return 0;
    case CTRLOP_GET: return get(pane, static_cast<uint32_t>(msg->argument));
    case CTRLOP_SET: return set(pane, reinterpret_cast<const TagItem *>(msg->argument));
    case CTRLOP_MINSIZE: return minimumSize(pane);
    case CTRLOP_PLACE: return place(pane);
    // Focus and control queries end here with 0, unlike in a list view.
    default: return 0;
  }
}

int32_t tabitem_clicked_callback(CtrlHandle *pane, int32_t index) {
  if (!pane || pane->kind != CTRLKIND_TAB || !pane->window) return 0;
  Pane &tabs = *paneOf(pane);
  // A click on the tab already chosen is no change and sends nothing.
  if (index == tabs.current || index < 0 || index >= tabs.count) return 0;
  // Stored before the message goes out, so code that reads the current tab in response sees the
  // new one. The page itself is not swapped here.
  tabs.current = static_cast<int16_t>(index);
  controls::sendControl(pane, static_cast<uintptr_t>(index));
  return 1;
}

// A requester cannot lend its own tree into itself.
int32_t TV_AddSubRequester(WindowHandle *requester, WindowHandle *subrequester, uint16_t id) {
  // A sub-requester that is already lent has no main tree, so it is refused here and cannot sit in
  // two panes.
  if (!requester || !subrequester || requester == subrequester || !subrequester->maintree) return 0;
  CtrlHandle *control = paneIn(requester, id);
  if (!control) return 0;
  Pane &pane = *paneOf(control);
  // A pane holds one tree at a time. If the present one cannot be given back because its lender is
  // gone, the new one is refused.
  if (pane.embedded && !TV_RemSubRequester(requester, id)) return 0;
  // The child list is made on first use, before the tree is detached, so a failure leaves the
  // sub-requester with its tree.
  if (!control->children && !(control->children = TV_CreateListA(control->app, nullptr))) return 0;
  auto *root = static_cast<CtrlHandle *>(subrequester->maintree);
  recursive_removesubview(root);
  subrequester->maintree = nullptr;
  // The tree moves from maintree to lenttree, through which ForgetLender later finds the pane.
  subrequester->lenttree = root;
  TV_AddNodeTail(control->children, root);
  root->parent = control;
  recursive_addsubview(host::ViewWindow(viewOf(control)), root);
  pane.embedded = root;
  pane.lender = subrequester;
  addctrlwh(root, requester);
  // The embedded tree counts in the pane's minimum size, so the layout has to be worked out again.
  LOCAL_control_changedsize(control);
  return 1;
}

// A tree whose lender is gone stays in its pane.
int32_t TV_RemSubRequester(WindowHandle *requester, uint16_t id) {
  CtrlHandle *control = paneIn(requester, id);
  return control && giveBack(*paneOf(control)) ? 1 : 0;
}

void controls::returnLentTree(CtrlHandle *pane) {
  // The result is dropped, since a pane with nothing to return is no error.
  if (isPane(pane)) giveBack(*paneOf(pane));
}

void controls::ForgetLender(WindowHandle *window) {
  auto *root = static_cast<CtrlHandle *>(window ? window->lenttree : nullptr);
  if (!root || !isPane(root->parent)) return;
  Pane &pane = *paneOf(root->parent);
  // Only the link is cut: embedded stays set, so the pane goes on measuring and placing the tree,
  // while giveBack refuses from now on.
  if (pane.lender == window) pane.lender = nullptr;
  window->lenttree = nullptr;
}
