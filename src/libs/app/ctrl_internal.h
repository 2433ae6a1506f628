// What the control framework's files share among themselves: the framework,
// the trees, the layout groups, the panes, the classes and the requesters.
// What windows and the event loop ask of them is in win_internal.h.
#ifndef TALVENOR_APP_CTRL_INTERNAL_H
#define TALVENOR_APP_CTRL_INTERNAL_H

#include <span>

#include "TalvenorApp.h"
#include "app_internal.h"
#include "host.h"
#include "win_internal.h"

typedef struct _cairo_surface cairo_surface_t;

namespace talvenor::app::controls {

// ------------------------------------------------------------ records

// A class's record: the common part first, its own data after it.
template <class Record>
Record *recordOf(CtrlHandle *control) {
  return reinterpret_cast<Record *>(control);
}

// A zero-filled control record of `size` bytes as the user part of a list
// node, or NULL.
CtrlHandle *allocate(apphandle app, size_t size);
// The creation tags of a create message.
inline const TagItem *creationTags(const CtrlMsg &msg) { return reinterpret_cast<const TagItem *>(msg.argument); }
// A class's record of `size` bytes for a create message, its common part
// filled from the creation tags; NULL when memory runs out.
CtrlHandle *newControl(const CtrlMsg &msg, size_t size);
// The common getter's answer, 0 for a tag it does not serve.
uintptr_t commonAttr(CtrlHandle *control, uint32_t tag);
// Frames the view at the rectangle the layout wrote.
uintptr_t placeInRect(CtrlHandle *control);
// The common cleanup, then the node.
void release(CtrlHandle *control);

inline talvenor::host::View *viewOf(const CtrlHandle *control) {
  return control ? static_cast<talvenor::host::View *>(control->view) : nullptr;
}

// A host control for the control, made in the parking window with the
// control as its data; NULL when the host cannot make one.
talvenor::host::View *makeView(CtrlHandle *control, talvenor::host::ControlKind kind, int32_t width, int32_t height);

// The controls of a child list, in order.
template <class Visit>
void forEachChild(const CtrlHandle *control, Visit visit) {
  if (!control->children) return;
  for (void *node = TV_FirstNode(control->children); node; node = TV_NextNode(node))
    visit(static_cast<CtrlHandle *>(node));
}

inline bool hidden(const CtrlHandle *control) { return (control->flags & CTRLFLAG_HIDDEN) != 0; }

inline bool hasTag(const TagItem *tags, uint32_t tag) { return OS_FindTagItem(tag, tags) != nullptr; }
// A fixed minimum size from a tag (CTRLATTR_Width, CTRLATTR_Height) counted
// in `unit` pixels; `none` when the tag is absent or 0.
inline int32_t fixedMinimum(const TagItem *tags, uint32_t tag, int32_t unit, int32_t none = 0) {
  const auto value = static_cast<int32_t>(tagData(tags, tag));
  return value ? clamp32(int64_t{value} * unit) : none;
}

// The ignore lists of the classes: a tag counts when its value is nonzero.
extern const TagItem kTitleIgnore[];  // buttons, check boxes, help: label, label icon, label position
extern const TagItem kGroupIgnore[];  // layout groups and panes: label, label position

// ------------------------------------------------------------ services

// The interface font of a control's size level.
talvenor::host::TextFont fontOf(const CtrlHandle *control);
// A control event of the control to its window (nothing without one).
void sendControl(CtrlHandle *control, uintptr_t data, uint16_t value = 0);
// Copies text into a new string (TV_FreeString), NULL for NULL.
char *copyText(apphandle app, const char *text);
// Sets the text of a static-text view and the view's alignment for a label position.
void showLabelText(CtrlHandle *control);

// A list of copies of the items' records (and flag words when asked),
// owned by the control; an empty list for NULL items, NULL when memory runs
// out.
List *copyItems(apphandle app, List *items, bool withFlags);
// The name of a node, NULL when it has none or an empty one.
const char *nameOf(void *node);
// The position of the first item named `name` (compared without case), -1
// when none is.
int32_t findName(List *items, const char *name);
// Shows the icon's image on a button view, or no image (false) when it has
// none.
bool showIcon(apphandle app, talvenor::host::View *view, RsrcIcon *icon);
// Shows what is drawn on a cairo image surface as a button view's image.
void showImage(talvenor::host::View *view, cairo_surface_t *surface);
// A view of the control beside its own (a display's text, a list's or a
// drawing's scroll bar): where the control's views go, it goes; NULL for
// none.
talvenor::host::View *companionOf(CtrlHandle *control);
// A companion is hidden while its control is.
void followHidden(const CtrlHandle *control, talvenor::host::View *view);

// The built-in spacing table of a style (styles 1 to 3; any other the first).
const int16_t *builtinSpacing(uint32_t style);
// The table a group or pane reads from its creation tags.
const int16_t *spacingOf(const TagItem *tags);
// The table of a window's controls.
const int16_t *windowSpacing(const WindowHandle *window);

// ------------------------------------------------------------ trees in windows

// The control of that id in the trees of a requester: the main tree, the lent
// tree, then the bottom panel, the side panel and the top bar.
CtrlHandle *findInWindow(const WindowHandle *window, uint16_t id);
// A pane about to be destroyed gives an embedded tree back to its lender.
void returnLentTree(CtrlHandle *pane);

// ------------------------------------------------------------ class events

void buttonHit(CtrlHandle *control, const talvenor::host::Event &event);
void arrowStep(CtrlHandle *control, int32_t part);
void textChanged(CtrlHandle *control);
void sliderMoved(CtrlHandle *control, int32_t value, bool finished);
void displayDraw(CtrlHandle *display, void *context);
// Pop-ups, mini-menus and font pop-ups open their menu; the item chosen in
// it (position -1 none, and its command).
void menuButtonHit(CtrlHandle *control, const talvenor::host::Event &event);
void popupChosen(CtrlHandle *popup, int32_t position);
// The least size of a pop-up button around content of that size.
void popupButtonMinimum(CtrlHandle *control, int32_t width, int32_t height);
void miniMenuChosen(CtrlHandle *minimenu, int32_t position);
void fontChosen(CtrlHandle *fontpopup, int32_t position, int32_t number);
void fontPopUpMenu(CtrlHandle *fontpopup);
// A row of a pop-up's menu that the pop-up draws.
void popupRowDraw(CtrlHandle *popup, const talvenor::host::Event &event);
// A list-view widget as the control's view, made in the parking window and
// told the control it belongs to; false when it cannot be made.
bool makeListWidget(CtrlHandle *control, bool growbox);
// The user changed the current row of a list view or a font list.
void listViewChanged(CtrlHandle *listview);
void fontListChanged(CtrlHandle *fontlist);
// A drawing's scroll bar.
talvenor::host::View *drawingBar(CtrlHandle *drawing);
// The events of the drawings' scroll bars and of the wheel over them or
// their areas; true when the event was one.
bool drawingEvent(const talvenor::host::Event &event);
// The press, the held pointer and the release on a fly-out's button, and the
// timer and drawing of its pop-out (flyoutEvent: true when the event was one).
void flyoutMouse(CtrlHandle *flyout, const talvenor::host::Event &event);
bool flyoutEvent(const talvenor::host::Event &event);
// The static-text view a display shows its text in, or NULL.
talvenor::host::View *displayTextView(CtrlHandle *display);

}  // namespace talvenor::app::controls

#endif
