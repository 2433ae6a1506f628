// The layout table: every requester of every resource file of the source
// tree (the program's, the framework's, the display library's and the
// plug-ins'), opened on the running backend and read back from the host
// layer. A requester passes when its window fits a 1280 by 800 screen, no
// two of its controls or labels cover each other, every control lies inside
// the window, every label and button shows its text whole, and every width
// and height its description declares is kept (in the unit its kind reads
// it in) within 2 pixels. The no-display tests and the GTK tests under Xvfb
// run the same table.
#ifndef TALVENOR_APP_TESTS_LAYOUT_TABLE_H
#define TALVENOR_APP_TESTS_LAYOUT_TABLE_H

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "TalvenorApp.h"
#include "host.h"
#include "host_testing.h"

namespace layout_table {

namespace host = talvenor::host;
namespace driver = talvenor::host::test;

// The screen every requester has to fit.
constexpr int32_t kScreenWidth = 1280;
constexpr int32_t kScreenHeight = 800;
// How far a declared size may be missed.
constexpr int32_t kSlack = 2;

// Every resource file of the source tree, in a fixed order; the language
// overlays hold no requesters of their own.
inline std::vector<std::filesystem::path> resourceFiles(const std::filesystem::path &tree) {
  std::vector<std::filesystem::path> files;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(tree))
    if (entry.is_regular_file() && entry.path().extension() == ".rsc") files.push_back(entry.path());
  std::ranges::sort(files);
  return files;
}

// A rectangle on the window's content and what it is.
struct Box {
  std::string what;
  host::Rect rect;
};

inline bool overlap(const host::Rect &a, const host::Rect &b) {
  return a.width > 0 && a.height > 0 && b.width > 0 && b.height > 0 && a.x < b.x + b.width && b.x < a.x + a.width &&
         a.y < b.y + b.height && b.y < a.y + a.height;
}

// Layout groups and panes hold other controls: their own rectangles are
// meant to cover their children's.
inline bool holdsOthers(uint16_t kind) {
  return kind == CTRLKIND_TAB || (kind >= CTRLKIND_PANE && kind <= CTRLKIND_BGROUP);
}

// Kinds whose view is not their whole place: a list or a drawing and its
// scroll bar, and the text fields, whose view stands 3 pixels inside.
inline bool viewInsidePlace(uint16_t kind) {
  return kind == CTRLKIND_LISTVIEW || kind == CTRLKIND_FONTLIST || kind == CTRLKIND_DRAWING ||
         kind == CTRLKIND_STRING || kind == CTRLKIND_MULTILINE;
}

inline bool inside(const host::Rect &part, const host::Rect &whole) {
  return part.x >= whole.x && part.y >= whole.y && part.x + part.width <= whole.x + whole.width &&
         part.y + part.height <= whole.y + whole.height;
}

// Kinds whose view shows a title that has to be seen whole.
inline bool showsTitle(uint16_t kind) {
  return kind == CTRLKIND_BUTTON || kind == CTRLKIND_TOGGLE || kind == CTRLKIND_CHECKBOX;
}

// What the desktop shows of a view: a control's state, or for the views the
// toolkit draws itself (drawings, lists) the frame it set.
inline driver::ControlState shown(void *view) {
  driver::ControlState state;
  if (!driver::ReadControl(static_cast<host::View *>(view), state))
    state.placed = state.frame = host::ViewFrame(static_cast<host::View *>(view));
  return state;
}

// The pixels a declared width or height asks for, by the unit the kind reads
// it in: pixels, eight or sixteen pixel units, or characters of the width of
// "2". 0 when the description declares none.
struct Declared {
  int32_t width = 0, height = 0;
  bool exact = false;  // the control holds nothing that could need more
};

inline int32_t digitWidth(const CtrlHandle *control) {
  int32_t width = 0, height = 0;
  calcstringsize(const_cast<CtrlHandle *>(control), nullptr, "2", &width, &height, 0);
  return width;
}

inline Declared declared(const RsrcControl &description, const CtrlHandle *control) {
  const auto word = [&](uint16_t index) -> int32_t {
    return description.data && index < description.datacount ? description.data[index] : 0;
  };
  Declared d;
  switch (description.kind) {
    case CTRLKIND_BUTTON:
    case CTRLKIND_TOGGLE: d.width = word(0); break;
    case CTRLKIND_STRING:
      if (word(2)) d.width = digitWidth(control) * word(2) + 6;
      break;
    case CTRLKIND_DISPLAY:
    case CTRLKIND_LISTVIEW:
    case CTRLKIND_FONTLIST: d = {word(0) * 8, word(1) * 16}; break;
    case CTRLKIND_DRAWING: {
      const int32_t scroll = 16;
      d = {word(2) + (word(0) == 2 ? scroll : 0), word(3) + (word(0) == 1 ? scroll : 0), true};
      break;
    }
    case CTRLKIND_SPACE: d = {word(0), word(1), true}; break;
    default: break;
  }
  return d;
}

// The descriptions of a requester by control id.
inline void describe(const RsrcControl *description, std::map<uint16_t, const RsrcControl *> &byId) {
  if (!description) return;
  if (description->id) byId.emplace(description->id, description);
  for (void *node = TV_FirstNode(description->children); node; node = TV_NextNode(node))
    describe(static_cast<const RsrcControl *>(node), byId);
}

// Whether a description holds a control that shows something: a
// requester of spaces alone is a frame its program fills at run time.
inline bool declaresShown(const RsrcControl *description) {
  if (!description) return false;
  if (!TV_FirstNode(description->children)) return description->kind != CTRLKIND_SPACE;
  for (void *node = TV_FirstNode(description->children); node; node = TV_NextNode(node))
    if (declaresShown(static_cast<const RsrcControl *>(node))) return true;
  return false;
}

// One requester opened: its window, its controls' boxes and what is wrong.
struct Opened {
  std::string name;
  host::Bounds frame;
  host::Size content;
  std::vector<Box> boxes;    // every control and label that shows something, in tree order
  std::vector<Box> painted;  // the controls that draw something of their own
  std::vector<std::string> faults;
  bool declaresShown = true;  // false for a frame its program fills at run time
};

inline std::string nameOf(const CtrlHandle *control) {
  return "control " + std::to_string(control->id) + " (kind " + std::to_string(control->kind) + ")";
}

inline void checkFits(Opened &opened, const std::string &what, const driver::ControlState &state) {
  if (state.natural.width > state.placed.width)
    opened.faults.push_back(what + " \"" + state.text + "\" needs " + std::to_string(state.natural.width) +
                            " pixels and has " + std::to_string(state.placed.width));
}

inline void checkDeclared(Opened &opened, const CtrlHandle *control, const host::Rect &rect,
                          const std::map<uint16_t, const RsrcControl *> *byId) {
  if (!byId) return;
  const auto found = byId->find(control->id);
  if (found == byId->end() || found->second->kind != control->kind) return;
  const Declared d = declared(*found->second, control);
  const auto check = [&](const char *axis, int32_t wanted, int32_t got, int32_t minimum) {
    if (!wanted) return;
    if (got < wanted - kSlack)
      opened.faults.push_back(nameOf(control) + " declares " + axis + " " + std::to_string(wanted) + " and has " +
                              std::to_string(got));
    if (d.exact && std::abs(minimum - wanted) > kSlack)
      opened.faults.push_back(nameOf(control) + " declares " + axis + " " + std::to_string(wanted) + " and asks for " +
                              std::to_string(minimum));
  };
  check("width", d.width, rect.width, control->minwidth);
  check("height", d.height, rect.height, control->minheight);
}

// The boxes of a control and those of its children; with their descriptions
// by id (may be NULL), the sizes they declare are checked too.
inline void collect(Opened &opened, const CtrlHandle *control, const std::map<uint16_t, const RsrcControl *> *byId) {
  if (!control || (control->flags & CTRLFLAG_HIDDEN)) return;
  if (control->labelview) {
    const driver::ControlState label = shown(control->labelview);
    opened.boxes.push_back({"label of " + nameOf(control), label.placed});
    checkFits(opened, "label of " + nameOf(control), label);
  }
  if (holdsOthers(control->kind)) {
    for (void *node = TV_FirstNode(control->children); node; node = TV_NextNode(node))
      collect(opened, static_cast<const CtrlHandle *>(node), byId);
    return;
  }
  if (!control->view) return;  // a space claims room and shows nothing
  driver::ControlState state = shown(control->view);
  if (viewInsidePlace(control->kind)) {
    const host::Rect whole{control->x, control->y, control->width, control->height};
    if (!inside(state.placed, whole)) opened.faults.push_back(nameOf(control) + " lies outside its place");
    state.placed = whole;
  }
  opened.boxes.push_back({nameOf(control), state.placed});
  if (showsTitle(control->kind) && !(control->flags & CTRLFLAG_ICONLABEL)) checkFits(opened, nameOf(control), state);
  checkDeclared(opened, control, state.placed, byId);
  auto *self = const_cast<CtrlHandle *>(control);
  const auto *text = reinterpret_cast<const char *>(CTRL_GetControlAttr(self, CTRLATTR_String));
  const bool blankDisplay =
      control->kind == CTRLKIND_DISPLAY && !(text && *text) && !CTRL_GetControlAttr(self, CTRLATTR_Icon);
  if (control->kind != CTRLKIND_DRAWING && !blankDisplay) opened.painted.push_back({nameOf(control), state.placed});
}

inline void checkBoxes(Opened &opened) {
  const auto &boxes = opened.boxes;
  for (size_t i = 0; i < boxes.size(); ++i) {
    const host::Rect &r = boxes[i].rect;
    if (r.x < 0 || r.y < 0 || r.x + r.width > opened.content.width || r.y + r.height > opened.content.height)
      opened.faults.push_back(boxes[i].what + " lies outside the window's content");
    for (size_t j = i + 1; j < boxes.size(); ++j)
      if (overlap(r, boxes[j].rect)) opened.faults.push_back(boxes[i].what + " covers " + boxes[j].what);
  }
}

// Reads a window's control tree back from the host layer and checks its
// boxes; `byId` as for collect.
inline Opened readTree(const std::string &name, const WindowHandle *window,
                       const std::map<uint16_t, const RsrcControl *> *byId = nullptr) {
  Opened opened;
  opened.name = name;
  auto *shown = static_cast<host::Window *>(window->hostwindow);
  opened.frame = host::WindowFrame(shown);
  opened.content = host::WindowContentSize(shown);
  collect(opened, static_cast<const CtrlHandle *>(window->maintree), byId);
  checkBoxes(opened);
  return opened;
}

// Reads an open requester back from the host layer and checks it.
inline Opened readBack(const std::string &name, WindowHandle *requester, const RsrcRequester &description) {
  std::map<uint16_t, const RsrcControl *> byId;
  describe(description.root, byId);
  Opened opened = readTree(name, requester, &byId);
  opened.declaresShown = declaresShown(description.root);
  const int32_t width = opened.frame.right - opened.frame.left + 1;
  const int32_t height = opened.frame.bottom - opened.frame.top + 1;
  if (width > kScreenWidth || height > kScreenHeight)
    opened.faults.push_back("the window is " + std::to_string(width) + " by " + std::to_string(height) +
                            " pixels, more than a screen of " + std::to_string(kScreenWidth) + " by " +
                            std::to_string(kScreenHeight));
  if (opened.content.width < description.width - kSlack || opened.content.height < description.height - kSlack)
    opened.faults.push_back("the window's content is smaller than the requester declares");
  return opened;
}

// The requesters of a resource handle, in file order.
// A handle may read requesters at their first look-up; one given table
// 100 whole has read them all.
inline std::vector<const RsrcRequester *> requestersOf(const RsrcHandle *handle) {
  RSRC_GetRsrc(const_cast<RsrcHandle *>(handle), RSRC_KIND_STRINGTABLE, RSRC_TABLE_AUTO);
  std::vector<const RsrcRequester *> found;
  for (void *node = TV_FirstNode(handle->requesters); node; node = TV_NextNode(node))
    found.push_back(static_cast<const RsrcRequester *>(node));
  return found;
}

}  // namespace layout_table

#endif
