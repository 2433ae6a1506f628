// What the control framework's files share among themselves (the framework,
// the trees, the layout groups, the panes and the classes) and with the
// window layer and the event loop.
#ifndef TALVENOR_APP_CTRL_INTERNAL_H
#define TALVENOR_APP_CTRL_INTERNAL_H

#include <span>

#include "TalvenorApp.h"
#include "host.h"

namespace ctrlinternal {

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

// The data of a tag in a list, or `fallback` when the list has none.
uintptr_t tagData(const TagItem *tags, uint32_t tag, uintptr_t fallback);
inline bool hasTag(const TagItem *tags, uint32_t tag) { return OS_FindTagItem(tag, tags) != nullptr; }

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
// The ids of the window's default and cancel controls, 0 when none.
uint16_t defaultControl(const WindowHandle *window);
uint16_t cancelControl(const WindowHandle *window);
// Whether the window's control of this id is a push button (BUTTON).
bool isPushButton(const WindowHandle *window, uint16_t id);
// The id of the control that has the keyboard in the window, 0 when none.
uint16_t focusedControl(const WindowHandle *window);
// Gives the keyboard to the control.
void focusControl(WindowHandle *window, CtrlHandle *control);
// Gives the keyboard to the main tree's first focus control.
void focusFirstControl(WindowHandle *window);

// A panel of a document window: the controls of the requester description
// of that id in the window's resources, bound to the window with their views
// in it, their minimum size computed; NULL leaves the panel out.
CtrlHandle *buildPanel(WindowHandle *window, uint16_t id);
// Binds a tree to a window: its views into the window and its controls told
// their window.
void attachTree(WindowHandle *window, CtrlHandle *root);
// A tree's minimum and present size, 0 by 0 for none.
struct Size {
  int32_t width, height;
};
Size minimumSize(const CtrlHandle *root);
Size currentSize(const CtrlHandle *root);
// Gives a tree its rectangle and lays it out.
void placeTree(CtrlHandle *root, int32_t x, int32_t y, int32_t width, int32_t height);

// A released window: a tree it had lent stays where it is, with its pane,
// which no longer names the window as the lender.
void forgetLender(WindowHandle *window);
// A pane about to be destroyed gives an embedded tree back to its lender.
void returnLentTree(CtrlHandle *pane);

// ------------------------------------------------------------ host events

// The events of the host's controls (clicks, steps, changes, panels' draws);
// true when the event was a control's.
bool handleControlEvent(talvenor::host::Event &event, int32_t &answer);

// What a key typed while a text field has the focus leaves to do.
enum class TextKey {
  NoField,  // no text field has the focus
  Handled,  // the field took the key: nothing more happens
  Field,    // the field inserts the key; the window does nothing with it
  Window,   // the window handles the key as usual
};
TextKey textFieldKey(WindowHandle *window, const talvenor::host::Event &event);

// ------------------------------------------------------------ class events

void buttonHit(CtrlHandle *control, const talvenor::host::Event &event);
void arrowStep(CtrlHandle *control, int32_t part);
void textChanged(CtrlHandle *control);
void sliderMoved(CtrlHandle *control, int32_t value, bool finished);
void displayDraw(CtrlHandle *display, void *context);
// The static-text view a display shows its text in, or NULL.
talvenor::host::View *displayTextView(CtrlHandle *display);

}  // namespace ctrlinternal

#endif
