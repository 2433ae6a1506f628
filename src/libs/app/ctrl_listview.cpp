// List views: a scrolling list of rows, one per item, each drawn from the
// item's record in columns, with single or multiple selection. The rows, the
// keys, the mouse and the selection are the list-view widget's; the control
// owns copies of the items, speaks to the widget through its data and
// reports the user's changes to its window.
#include <algorithm>
#include <vector>

#include "TalvenorApp.h"
#include "ctrl_internal.h"
#include "host.h"
#include "win_internal.h"

namespace host = talvenor::host;
namespace controls = talvenor::app::controls;
using controls::fixedMinimum;
using talvenor::app::tagData;
using talvenor::app::tagPointer;

namespace {

// The common handle is a member of the record, so listViewOf leads from a control to its record
// and &listview.common leads back.
struct ListView {
  CtrlHandle common;
  List *items;  // copies of the caller's
  // Fixed at creation, because the widget takes its grow box setting only when it is made.
  uint16_t leaveroom;
  // Mirrors the widget's VIEWDATA_MULTIPLE. The getter answers from here, so whoever changes one
  // must change the other.
  uint16_t multiple;
  // Makes listViewMinimum skip the rows, so a long name cannot widen the control.
  uint16_t ignorecontent;
};

ListView *listViewOf(CtrlHandle *control) { return controls::recordOf<ListView>(control); }

// Widening through intptr_t keeps the sign: row -1 becomes a word with all bits set, and casting
// that back to int32_t gives -1 again.
uintptr_t number(int32_t value) { return static_cast<uintptr_t>(static_cast<intptr_t>(value)); }

// The widget gets the address and size of the value, so T must be exactly the type the tag stands
// for: a uint8_t for VIEWDATA_MULTIPLE, a pointer for VIEWDATA_LIST.
template <class T>
void give(CtrlHandle *control, uint32_t tag, T value) {
  setlistviewdata(control->view, tag, sizeof(value), &value);
}

// A failed query also answers -1, so callers need only one test for "no row".
int32_t currentRow(CtrlHandle *control) {
  int32_t row = -1;
  if (getlistviewdata(control->view, VIEWDATA_CURRENT, sizeof(row), &row, nullptr) != VIEWSTATUS_OK) return -1;
  return row;
}

// Only a pointer is fetched, not the rows themselves; null means the widget could not answer.
const int32_t *selection(CtrlHandle *control) {
  const int32_t *array = nullptr;
  if (getlistviewdata(control->view, VIEWDATA_SELECTION, sizeof(array), &array, nullptr) != VIEWSTATUS_OK)
    return nullptr;
  return array;
}

// What one set call gives: the items are replaced while the tags are
// walked; a name wins over a row and an array given with it.
uintptr_t setListView(ListView &listview, const TagItem *tags) {
  CtrlHandle *control = &listview.common;
  set_ctrlhandle_attrA(control, tags, nullptr);
  talvenor::app::win::ShowListWidgetBar(control->view, !controls::hidden(control));
  bool listGiven = false, selectionGiven = false;
  // Declared outside the loop because the widget is handed rows.data() only after the walk.
  std::vector<int32_t> rows;
  const int32_t *array = nullptr;
  const TagItem *cursor = tags;
  while (const TagItem *item = OS_NextTagItem(&cursor)) {
    const uintptr_t data = item->ti_Data;
    switch (item->ti_Tag) {
      case CTRLATTR_List:
      case CTRLATTR_Items:
        // When the copy fails, the old items stay and listGiven remains false, so the widget keeps
        // its list and no new layout is asked for.
        if (List *copy = controls::copyItems(control->app, reinterpret_cast<List *>(data), true)) {
          TV_FreeList(listview.items);
          listview.items = copy;
          listGiven = true;
        }
        break;
      case CTRLATTR_Current:
        // Row lists end in -1: Current 3 gives {3, -1}, while Current -1 gives a list that begins
        // with its end mark. Dropping the array here and the rows in the next case lets the later
        // of the two tags win.
        rows = {static_cast<int32_t>(data), -1};
        array = nullptr;
        selectionGiven = true;
        break;
      case CTRLATTR_SelectionArray:
        array = reinterpret_cast<const int32_t *>(data);
        rows.clear();
        selectionGiven = true;
        break;
      case CTRLATTR_MultiSelect:
        listview.multiple = data ? 1 : 0;
        // Sent during the walk, hence before the list and the selection, which go to the widget at
        // the end.
        give(control, VIEWDATA_MULTIPLE, static_cast<uint8_t>(listview.multiple));
        break;
      default: break;
    }
  }
  // Looked up after the walk, so the name is searched in the items given by this same call,
  // wherever the tags stand in it.
  if (controls::hasTag(tags, CTRLATTR_String)) {
    const char *name = tagPointer<const char>(tags, CTRLATTR_String);
    rows = {controls::findName(listview.items, name), -1};
    array = nullptr;
    selectionGiven = true;
  }
  // The list goes before the selection, since the rows chosen are positions in the new list.
  if (listGiven) give(control, VIEWDATA_LIST, listview.items);
  if (selectionGiven) give(control, VIEWDATA_SELECTION, array ? array : rows.data());
  // Only the items enter into the minimum size, so a new selection alone needs no new layout.
  if (listGiven) LOCAL_control_changedsize(control);
  return 0;
}

uintptr_t createListView(const CtrlMsg &msg) {
  const TagItem *tags = controls::creationTags(msg);
  CtrlHandle *control = controls::newControl(msg, sizeof(ListView));
  if (!control) return 0;
  apphandle app = control->app;
  ListView &listview = *listViewOf(control);
  const auto flags = static_cast<uint16_t>(tagData(tags, CTRLATTR_Flags, 0));
  listview.leaveroom = flags & CTRLFLAG_LEAVEROOM ? 1 : 0;
  listview.multiple = tagData(tags, CTRLATTR_MultiSelect, 0) ? 1 : 0;
  listview.ignorecontent = flags & CTRLFLAG_CLASS8000 ? 1 : 0;
  // The widget must exist before any data is given. If it cannot be made, the record is released
  // and the caller gets 0.
  if (!controls::makeListWidget(control, listview.leaveroom != 0)) {
    controls::release(control);
    return 0;
  }
  give(control, VIEWDATA_MULTIPLE, static_cast<uint8_t>(listview.multiple));
  LOCAL_control_setminsize(control, control->view, fixedMinimum(tags, CTRLATTR_Width, 8),
                           fixedMinimum(tags, CTRLATTR_Height, 16));
  LOCAL_control_addhint(app, control, control->view, tagPointer<const char>(tags, CTRLATTR_Hint));
  LOCAL_control_setfontsize(app, control, control->view, control->sizelevel);
  // The creation tags take the same path as a later set, which is how the first items and
  // selection get in.
  setListView(listview, tags);
  return reinterpret_cast<uintptr_t>(control);
}

void destroyListView(ListView &listview) {
  CtrlHandle *control = &listview.common;
  // Kept in a local because the record may not be read after release. The widget goes first, while
  // the list it shows still exists, and the items go last.
  List *items = listview.items;
  DisposeWidget(control->view);
  control->view = nullptr;
  controls::release(control);
  TV_FreeList(items);
}

// The index picks from left, top, width and height. The array starts at zero, so a failed query
// reads as 0.
float frameField(CtrlHandle *control, int index) {
  float frame[4] = {};
  getlistviewdata(control->view, VIEWDATA_FRAME, sizeof(frame), frame, nullptr);
  return frame[index];
}

uintptr_t getListView(ListView &listview, uint32_t tag) {
  CtrlHandle *control = &listview.common;
  uintptr_t value = 0;
  // Attributes common to all controls are answered first; a tag taken there never reaches the
  // switch.
  if (get_ctrlhandle_attr(&value, control, tag)) return value;
  switch (tag) {
    case CTRLATTR_List:
    // This is the control's own list, not a copy. It is freed by the next set that brings new
    // items and when the control is destroyed.
    case CTRLATTR_Items: return reinterpret_cast<uintptr_t>(listview.items);
    case CTRLATTR_Current: return number(currentRow(control));
    case CTRLATTR_SelectionArray: return reinterpret_cast<uintptr_t>(selection(control));
    case CTRLATTR_String: {
      const int32_t row = currentRow(control);
      // With no items or no current row there is no node, and the name comes back as 0.
      void *node = listview.items && row >= 0 ? TV_FindNodePos(listview.items, row) : nullptr;
      return node ? TV_GetNodeAttr(node, NODEATTR_Name) : 0;
    }
    case CTRLATTR_Total: return number(listview.items ? TV_CountNodes(listview.items) : 0);
    case CTRLATTR_MultiSelect: return listview.multiple;
    // The fraction is cut off before the subtraction: a frame 100.7 wide gives 100 - 3 = 97.
    case CTRLATTR_ViewWidth: return number(static_cast<int32_t>(frameField(control, 2)) - 3);
    case CTRLATTR_ViewHeight: return number(static_cast<int32_t>(frameField(control, 3)) - 3);
    case CTRLATTR_ViewLeft: return number(static_cast<int32_t>(frameField(control, 0)));
    default: return 0;
  }
}

// One row tall and as wide as the widest row, with room for the scroll bar,
// unless the content is not to count.
uintptr_t listViewMinimum(ListView &listview) {
  CtrlHandle *control = &listview.common;
  int32_t width = 0, height = 0;
  // Starting from null skips the loop when there are no items or the content is ignored; the
  // minimum is then 22 by 4, or the fixed minimum where that is larger.
  for (void *node = listview.items && !listview.ignorecontent ? TV_FirstNode(listview.items) : nullptr; node;
       node = TV_NextNode(node)) {
    int32_t rowWidth = 0, rowHeight = 0;
    calcnamefieldsize(control, reinterpret_cast<const NodeRecord *>(TV_GetNodeAttr(node, NODEATTR_Record)), &rowWidth,
                      &rowHeight);
    width = std::max(width, rowWidth);
    height = std::max(height, rowHeight);
  }
  // With a widest row of 100 and a fixed minimum of 80 the result is 122; with a fixed minimum of
  // 150 it is 150.
  control->minwidth = std::max(width + 22, control->fixedminwidth);
  control->minheight = std::max(height + 4, control->fixedminheight);
  return 0;
}

uintptr_t placeListView(CtrlHandle *control) {
  talvenor::app::win::PlaceListWidget(control->view, {control->x, control->y, control->width, control->height});
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------

uintptr_t dolistview(CtrlMsg *msg) {
  if (!msg || !msg->control) return 0;
  // Creation is handled before listViewOf, because the record is only made by createListView.
  if (msg->operation == CTRLOP_CREATE) return createListView(*msg);
  ListView &listview = *listViewOf(msg->control);
  switch (msg->operation) {
    case CTRLOP_DESTROY: destroyListView(listview); return 0;
    case CTRLOP_GET: return getListView(listview, static_cast<uint32_t>(msg->argument));
    case CTRLOP_SET: return setListView(listview, reinterpret_cast<const TagItem *>(msg->argument));
    case CTRLOP_ISCONTROL:
    case CTRLOP_WANTFOCUS: return 1;
    case CTRLOP_MINSIZE: return listViewMinimum(listview);
    case CTRLOP_PLACE: return placeListView(msg->control);
    default: return 0;
  }
}

bool controls::makeListWidget(CtrlHandle *control, bool growbox) {
  // A provisional size; placeListView gives the widget its real rectangle when the control is laid
  // out.
  const WinRect bounds{0, 0, 49, 49};
  void *container = nullptr;
  if (CreateListviewWidget(control->app, host::ParkingWindow(), &bounds, growbox ? 1 : 0, &container) != VIEWSTATUS_OK)
    return false;
  control->view = container;
  // What is stored is the control's address, hence the size of a pointer. The control must
  // therefore outlive the widget, as the order in destroyListView ensures.
  setlistviewdata(container, VIEWDATA_CONTROL, sizeof(control), &control);
  return true;
}

// The row is asked of the widget at this moment, so the message carries the present one, or -1 for
// none. With multiple selection the other rows have to be read through CTRLATTR_SelectionArray.
void controls::listViewChanged(CtrlHandle *control) { sendControl(control, number(currentRow(control))); }
