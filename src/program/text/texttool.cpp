// The text tool's mouse side: the caret placed by a press, selection by
// dragging and by multiple clicks, drag-and-drop of selected text, new
// frames and text objects drawn in empty space, the overflow marker that
// leads to the route-text tool, the caret's blink, focus, and the input
// method's settings. Every change of the document is a command line; a
// drag-select alone moves its selection itself and records its line.
#include <algorithm>
#include <cstdlib>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "Vellumet_testing.h"
#include "text/text.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

constexpr int32_t kTextDragMode = 107;
// Both are in pixels: the reach of a hit test to each side of the mouse, and the travel needed
// before a press becomes a frame.
constexpr int32_t kHitSlop = 4, kFrameThreshold = 6;
constexpr uint16_t kArrowPointer = 1, kBusyPointer = 2, kCrossPointer = 6, kBeamPointer = 8;
constexpr uint16_t kEmptyLinkPointer = 16, kFullLinkPointer = 17;
// Stands in for the caret height until press() finds the real one for the selection being dragged.
constexpr COORD kDefaultDropHeight = 457200;
// The drag-select's use of the window state word.
constexpr int32_t kMovedNothing = 0, kMovedCaret = 1, kMovedRange = 2;
// The input method's window attributes.
constexpr uint32_t kImeEnabled = 0x8000003Fu, kImeFirst = 0x80000040u;
constexpr uint16_t kEditPaletteCoordinates = 3017, kCoordinatesIcon = 44;

// One block for the whole stay in the tool. Rentertool_text allocates it, BeginMouseDrag hands the
// same pointer to the drag handlers, and Rleavetool_text frees it, so it must outlive a running
// drag.
struct TextToolState {
  // Ticks left until the caret's next change between shown and hidden.
  uint16_t countdown;
  // The last mouse position in layout coordinates. The hit tests on selections read it, so it has
  // to be updated before they run.
  COORD point[2];
  // Where a drag-select began; the recorded range starts here.
  COORD anchor[2];
  // Position in the document's selection list of the one being dragged, resolved again by
  // selectionAt on each move.
  uint16_t active;
  // hitIndex is meaningful only while overSelection is set. clearPending tells press() whether to
  // drop the document's text command defaults.
  uint16_t overSelection, overOverflow, clearPending, hitIndex, dropShown, noTarget;
  // Two points, x and y of one end and then of the other. While dropShown is set this is what is
  // on the screen, so the line must be erased before these values change.
  COORD dropLine[4];
  COORD dropHeight;
  uint16_t frameShown;
  // The press in window pixels, kept beside the layout point because the drag threshold is
  // measured in pixels.
  int16_t press[2];
  COORD frameStart[2], frameCorner[2];
  // The caret or range highlight is off the screen (blink or focus).
  uint16_t hidden;
};

TextToolState *stateOf(void *data) { return static_cast<TextToolState *>(data); }

void toPage(DWindow *window, int32_t x, int32_t y, COORD *point) { drag::toLayout(window, x, y, point); }

// Builds the search box around the mouse. A press at (100, 50) covers (96, 46) to (104, 54) in
// pixels; the corners are sorted after the conversion so that left does not exceed right nor top
// bottom.
CBBox hitBox(DWindow *window, int32_t x, int32_t y) {
  COORD a[2] = {}, b[2] = {};
  toPage(window, x - kHitSlop, y - kHitSlop, a);
  toPage(window, x + kHitSlop, y + kHitSlop, b);
  return {std::min(a[0], b[0]), std::min(a[1], b[1]), std::max(a[0], b[0]), std::max(a[1], b[1])};
}

// The search root is the document's current container if there is one, otherwise the page. Only
// with the page as root does the search go on to the pasteboard.
void *rootOf(DWindow *window) {
  Document *document = window->document;
  return document && document->currentcontainer ? static_cast<void *>(document->currentcontainer) : window->currentpage;
}

// A probe selection in the text container under the box, or NULL.
TextSelect *probeUnder(DWindow *window, const CBBox &box, bool frontFirst) {
  if (!window->currentpage) return nullptr;
  return recursive_gettextselect(window->currentpage, rootOf(window), &box, frontFirst ? 1 : 0);
}

// The search merely finds a container; this call then moves the probe to the spot in its text that
// lies at the point.
void caretAt(TextSelect *probe, const COORD *point) {
  VLM_TextSelectEvent(probe, TSE_SELECTPOINT, TSETAG_Offset, 1, TSETAG_StartX, point[0], TSETAG_StartY, point[1],
                      TAG_END);
}

void setInputMethod(DWindow *window, bool on) {
  // A null window is accepted, so the callers that leave the tool need no check of their own.
  if (!window || !window->window) return;
  if (!on) {
    // Switching off sends the one attribute; the four further settings are sent only when
    // switching on.
    const TagItem tags[] = {{kImeEnabled, 0}, {TAG_END, 0}};
    TV_SetReqWinAttrA(window->window, tags);
    return;
  }
  const TagItem tags[] = {{kImeEnabled, 1},   {kImeFirst, 0},     {kImeFirst + 1, 0},
                          {kImeFirst + 2, 1}, {kImeFirst + 3, 1}, {TAG_END, 0}};
  TV_SetReqWinAttrA(window->window, tags);
}

// The highlight of every selection drawn in complement mode in a page
// drawing of its own: drawn once it shows, drawn again it goes.
void toggleHighlight(DWindow *window, TextToolState *state) {
  // The drawing is a complement, so this flag has to agree with the screen or the next call would
  // do the opposite of what is wanted. Callers that need a definite state test hidden first and
  // toggle only if it differs.
  state->hidden = state->hidden ? 0 : 1;
  if (!VLM_BeginPageDraw(window)) return;
  VLM_DrawTextSelection(window);
  VLM_EndDraw(window);
}

bool allCarets(const Document *document) {
  // With no selection there is nothing to blink, so an empty list answers false. A single range
  // also answers false, which keeps range highlights steady.
  if (TV_IsListEmpty(document->textselections)) return false;
  for (void *node = TV_FirstNode(document->textselections); node; node = TV_NextNode(node)) {
    const auto *select = static_cast<const TextSelect *>(node);
    if (select->start != select->end) return false;
  }
  return true;
}

// ------------------------------------------------------------ hit tests

void updateInOverflow(DWindow *window, TextToolState *state, const WinMsg *message, const CBBox &box) {
  state->overOverflow = 0;
  TextSelect *probe = probeUnder(window, box, true);
  if (!probe) return;
  const int32_t pixel[2] = {message->x, message->y};
  state->overOverflow = VLM_TextSelectEvent(probe, TSE_INOVERFLOW, TSETAG_TopPage, window->currentpage, TSETAG_Other,
                                            window->output, TSETAG_Point, pixel, TAG_END) != 0
                            ? 1
                            : 0;
  TV_FreeNode(probe);
}

// Finds the first range under state->point and leaves its list position in hitIndex. Shift reports
// no hit, so that a shifted press on a range extends the selection and does not start a text drag.
void updateInSelection(DWindow *window, TextToolState *state, const WinMsg *message) {
  state->overSelection = 0;
  if (message->qualifiers & QUAL_SHIFT) return;
  state->hitIndex = 0;
  for (void *node = TV_FirstNode(window->document->textselections); node; node = TV_NextNode(node), ++state->hitIndex) {
    auto *select = static_cast<TextSelect *>(node);
    // Carets cannot be hit but still advance hitIndex, so it stays a true list position. With a
    // caret first and the hit range second it ends at 1, which selectionAt turns back into that
    // range.
    if (select->start == select->end) continue;
    if (VLM_TextSelectEvent(select, TSE_INSELECTION, TSETAG_TopPage, window->currentpage, TSETAG_Point, state->point,
                            TAG_END)) {
      state->overSelection = 1;
      return;
    }
  }
}

void pointerFromHits(DWindow *window, const TextToolState *state, const WinMsg *message) {
  const uint16_t pointer = state->overSelection  ? kArrowPointer
                           : state->overOverflow ? kEmptyLinkPointer
                                                 : kBeamPointer;
  VLM_SetMouse(window, pointer, message->x, message->y);
}

// Returns null when the list is shorter than the index, so callers must check the result.
TextSelect *selectionAt(Document *document, uint16_t index) {
  void *node = TV_FirstNode(document->textselections);
  for (uint16_t i = 0; node && i < index; ++i) node = TV_NextNode(node);
  return static_cast<TextSelect *>(node);
}

uint16_t countOf(List *list) {
  uint16_t count = 0;
  for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node)) ++count;
  return count;
}

// Ends a selection or drop drag and asks for the menus and text attributes to be refreshed. It
// clears dragstate, so whatever depends on that state has to run before it.
void endTextDrag(DWindow *window) {
  window->dragstate = 0;
  TV_SetWindowAttr(window->window, WINATTR_Dragging, 0, TAG_END);
  EndMouseDrag();
  RefreshFlags |= REFRESH_MENUS | REFRESH_TEXTATTRIBUTES;
}

// The word matches the search direction used on screen: with Control the command looks from the
// back, as probeUnder does for the same key.
const char *mostWord(uint16_t qualifiers) { return (qualifiers & QUAL_CONTROL) ? "BACKMOST" : "FRONTMOST"; }

// ------------------------------------------------------------ drag-select

void dragSelectMove(DWindow *window, TextToolState *state, const WinMsg *message) {
  VLM_SetMouse(window, kBeamPointer, message->x, message->y);
  toPage(window, message->x, message->y, state->point);
  VLM_OnScreen(window, state->point[0], state->point[1]);
  TextSelect *select = selectionAt(window->document, state->active);
  if (!select) return;
  auto *copy = reinterpret_cast<TextSelect *>(VLM_TextSelectEvent(select, TSE_DUPLICATE, TAG_END));
  if (!copy) return;
  // A visible caret must be complemented away at its old place before the selection moves, or it
  // would stay on the screen. If the blink has hidden it there is nothing to erase.
  if (!state->hidden && select->start == select->end) VLM_DrawTSHilight(window, select);
  // The highlight counts as shown from here on, and the full countdown keeps the caret from
  // blinking off right after a move.
  state->hidden = 0;
  state->countdown = gd->cursoronrate;
  // In a backwards selection the start is the free end and the end is the anchor, so the point to
  // move is chosen by this flag, read before the move changes it.
  const bool reversed = select->flags & TEXTSELECT_BACKWARDS;
  if (reversed)
    VLM_TextSelectEvent(select, TSE_SELECTPOINT, TSETAG_StartX, state->point[0], TSETAG_StartY, state->point[1],
                        TAG_END);
  else
    VLM_TextSelectEvent(select, TSE_SELECTPOINT, TSETAG_EndX, state->point[0], TSETAG_EndY, state->point[1], TAG_END);
  // The new positions are needed before anything is drawn from the selection.
  VLM_GetTSPositions(window->document);
  // Replaces the duplicate's anchored end with the new free end. If the selection ran from 10 to
  // 20 and is dragged to 25, the duplicate becomes 20 to 25 and complementing it adds that
  // stretch. Dragged back to 15, it becomes 15 to 20 and the same drawing takes the highlight off.
  VLM_TextSelectEvent(copy, TSE_COPYPOINT, TSETAG_Other, select, TSETAG_FromEnd, reversed ? 0 : 1, TSETAG_ToEnd,
                      (copy->flags & TEXTSELECT_BACKWARDS) ? 1 : 0, TSETAG_Sort, 1, TAG_END);
  if (copy->start != copy->end) VLM_DrawTSHilight(window, copy);
  // When both ends meet again the range has vanished, so the caret is drawn in its place.
  if (select->start == select->end) {
    VLM_DrawTSHilight(window, select);
    window->dragstate = kMovedCaret;
  } else {
    window->dragstate = kMovedRange;
  }
  TV_FreeNode(copy);
}

// The drag's line goes into the recording as the drag left the
// selection, without running again.
void recordSelect(DWindow *window, const TextToolState *state, uint16_t qualifiers) {
  MacroCmd *cmd = TV_BeginCmd(vlmApp, "SELECTTEXT");
  if (!cmd) return;
  bool ok = true;
  // A range is recorded from the anchor to the release point. Otherwise the line places a caret at
  // the release point, which also covers a press that never moved.
  if (window->dragstate == kMovedRange) {
    ok = TV_AddCmdStr(cmd, "RANGE") && VLM_AddCmdHCOORD(cmd, state->anchor[0]) &&
         VLM_AddCmdVCOORD(cmd, state->anchor[1]) && VLM_AddCmdHCOORD(cmd, state->point[0]) &&
         VLM_AddCmdVCOORD(cmd, state->point[1]);
    // Option at the release marks the range as an addition to the selections already there.
    if (ok && (qualifiers & QUAL_OPTION)) ok = TV_AddCmdStr(cmd, "ADD");
  } else {
    ok = TV_AddCmdStr(cmd, "AT") && VLM_AddCmdHCOORD(cmd, state->point[0]) && VLM_AddCmdVCOORD(cmd, state->point[1]);
  }
  if (ok) ok = TV_AddCmdStr(cmd, mostWord(qualifiers));
  // The line is recorded only if every word was added, so a partial command does not reach the
  // recording. The command is freed either way.
  if (ok) TV_RecordCmd(cmd);
  TV_FreeCmd(cmd);
}

int32_t Rdrag_textselect(DWindow *window, WinMsg *message, void *data) {
  TextToolState *state = stateOf(data);
  if (!message || !state) return 0;
  switch (message->type) {
    case WINMSG_MOUSEMOVE: dragSelectMove(window, state, message); break;
    case WINMSG_BUTTONUP:
      // The release point is taken again because it ends the recorded line. Recording must come
      // before endTextDrag, which resets the dragstate that recordSelect reads.
      toPage(window, message->x, message->y, state->point);
      recordSelect(window, state, message->qualifiers);
      endTextDrag(window);
      setInputMethod(window, true);
      refresh_interface();
      break;
    case WINMSG_BUTTONDOWN:
    // Another press or an abort ends the drag without recording a line.
    case WINMSG_DRAGABORT: endTextDrag(window); break;
    case WINMSG_REFRESH: VLM_SetMouse(window, kBeamPointer, message->x, message->y); break;
    case WINMSG_TICK:
      if (window->flags & DWFLAG_POINTER) VLM_SetMouse(window, kBeamPointer, message->x, message->y);
      break;
    default: break;
  }
  return 0;
}

// ------------------------------------------------------------ drag-and-drop

void xorDropLine(DWindow *window, const TextToolState *state, bool bracket) {
  int32_t pixels[4] = {};
  drag::toPixels(window, state->dropLine[0], state->dropLine[1], pixels);
  drag::toPixels(window, state->dropLine[2], state->dropLine[3], pixels + 2);
  drag::xorPolyline(window, pixels, 2, 0xFFFF, bracket);
}

void dropMove(DWindow *window, TextToolState *state, const WinMsg *message) {
  toPage(window, message->x, message->y, state->point);
  const CBBox box = hitBox(window, message->x, message->y);
  // The old line has to go before dropLine is overwritten, since erasing means drawing exactly the
  // same line again.
  if (state->dropShown) xorDropLine(window, state, true);
  state->dropShown = 0;
  updateInSelection(window, state, message);
  // No insertion line is shown over selected text, because a release there does not move anything.
  if (!state->overSelection) {
    VLM_OnScreen(window, state->point[0], state->point[1]);
    if (TextSelect *probe = probeUnder(window, box, !(message->qualifiers & QUAL_CONTROL))) {
      caretAt(probe, state->point);
      // The probe's position must be worked out before its caret box is asked for.
      VLM_GetTSPosition(probe);
      CBBox line{};
      VLM_GetCursorLocation(probe, &line);
      state->dropLine[0] = line.left;
      state->dropLine[1] = line.top;
      state->dropLine[2] = line.right;
      state->dropLine[3] = line.bottom;
      state->noTarget = 0;
      TV_FreeNode(probe);
    } else {
      // With no text under the mouse, an upright line of dropHeight is centred on the pointer. At
      // a y of 1000000 and a height of 457200 it runs from 771400 to 1228600.
      state->noTarget = 1;
      state->dropLine[0] = state->dropLine[2] = state->point[0];
      state->dropLine[1] = state->point[1] - state->dropHeight / 2;
      state->dropLine[3] = state->dropLine[1] + state->dropHeight;
    }
    state->dropShown = 1;
    xorDropLine(window, state, true);
  }
  VLM_SetMouse(window, state->dropShown ? kArrowPointer : kBeamPointer, message->x, message->y);
}

void dropRelease(DWindow *window, TextToolState *state, const WinMsg *message) {
  if (state->dropShown) xorDropLine(window, state, true);
  state->dropShown = 0;
  toPage(window, message->x, message->y, state->point);
  updateInSelection(window, state, message);
  const char *most = mostWord(message->qualifiers);
  // Released over a selection, the drag turns into a plain click that places the caret.
  if (state->overSelection) {
    CommandLine("SELECTTEXT").word("AT").across(state->point[0]).down(state->point[1]).word(most).run();
    return;
  }
  // Empty space has no text to receive the drop, so a text object is first made at the top of the
  // insertion line. DROPTEXT follows and must run second.
  if (state->noTarget)
    CommandLine("DRAWTEXTOBJ")
        .across(state->dropLine[0])
        .down(state->dropLine[1])
        .word((message->qualifiers & QUAL_CONTROL) ? "INBACK" : "INFRONT")
        .run();
  CommandLine line("DROPTEXT");
  line.word("AT").across(state->point[0]).down(state->point[1]);
  // Option copies the text; without it the command goes out without the COPY word.
  if (message->qualifiers & QUAL_OPTION) line.word("COPY");
  line.word(most).run();
}

int32_t Rdrag_textdrop(DWindow *window, WinMsg *message, void *data) {
  TextToolState *state = stateOf(data);
  if (!message || !state) return 0;
  switch (message->type) {
    case WINMSG_MOUSEMOVE: dropMove(window, state, message); break;
    case WINMSG_BUTTONUP:
      // The release must run before endTextDrag, while the drag is still set up.
      dropRelease(window, state, message);
      endTextDrag(window);
      break;
    case WINMSG_BUTTONDOWN:
    case WINMSG_DRAGABORT:
      // Cancelling takes the line off the screen and runs no command.
      if (state->dropShown) xorDropLine(window, state, true);
      state->dropShown = 0;
      endTextDrag(window);
      break;
    case WINMSG_REFRESH:
      // The repaint has wiped the line, so it is drawn once more and dropShown stays as it is.
      if (state->dropShown) xorDropLine(window, state, false);
      break;
    case WINMSG_TICK:
      if (window->flags & DWFLAG_POINTER)
        VLM_SetMouse(window, state->dropShown ? kArrowPointer : kBeamPointer, message->x, message->y);
      break;
    default: break;
  }
  return 0;
}

// ------------------------------------------------------------ new frames

CBBox frameBox(const TextToolState *state) {
  return {std::min(state->frameStart[0], state->frameCorner[0]), std::min(state->frameStart[1], state->frameCorner[1]),
          std::max(state->frameStart[0], state->frameCorner[0]), std::max(state->frameStart[1], state->frameCorner[1])};
}

void draw_textframe(DWindow *window, const TextToolState *state, bool bracket) {
  // Does nothing until the frame is shown, which lets callers erase and draw without testing
  // first.
  if (state->frameShown) drag::xorRectangle(window, frameBox(state), 0xFFFF, bracket);
}

void mm_textframe(DWindow *window, TextToolState *state, int32_t x, int32_t y, uint16_t qualifiers) {
  // Erases the rectangle at its old corner. This must come before frameCorner changes; the
  // matching call at the end draws it at the new one.
  draw_textframe(window, state, true);
  toPage(window, x, y, state->frameCorner);
  VLM_SnapPoint(window, state->frameCorner);
  // Shift makes the frame square by setting its height to its width, on the side the mouse is on.
  // From (100, 100) a corner at (300, 150) becomes (300, 300), and one at (300, 50) becomes (300,
  // -100).
  if (qualifiers & QUAL_SHIFT) {
    const COORD width = std::abs(TV_DiffCOORD(state->frameCorner[0], state->frameStart[0]));
    state->frameCorner[1] =
        state->frameCorner[1] >= state->frameStart[1] ? state->frameStart[1] + width : state->frameStart[1] - width;
  }
  int32_t start[2] = {}, corner[2] = {};
  drag::toPixels(window, state->frameStart[0], state->frameStart[1], start);
  drag::toPixels(window, state->frameCorner[0], state->frameCorner[1], corner);
  // Both the raw mouse travel and the snapped frame must reach six pixels on both axes. Without
  // the first test a tiny move could snap to a distant guide and count as a drag; 10 pixels across
  // and 4 down is still a click.
  const bool farEnough =
      std::abs(x - state->press[0]) >= kFrameThreshold && std::abs(y - state->press[1]) >= kFrameThreshold &&
      std::abs(corner[0] - start[0]) >= kFrameThreshold && std::abs(corner[1] - start[1]) >= kFrameThreshold;
  if (!state->frameShown && farEnough) {
    state->frameShown = 1;
    // The frame may drop below the threshold and return, so this runs each time it appears, not on
    // every move.
    set_editpalette(kEditPaletteCoordinates, kCoordinatesIcon, nullptr, nullptr);
  } else if (state->frameShown && !farEnough) {
    state->frameShown = 0;
  }
  if (state->frameShown) {
    VLM_OnScreen(window, state->frameCorner[0], state->frameCorner[1]);
    VLM_SetMouse(window, kCrossPointer, static_cast<int16_t>(x), static_cast<int16_t>(y));
  }
  draw_textframe(window, state, true);
}

// Finishes the gesture: a shown frame becomes a one-column text frame, and a press without enough
// travel becomes a text object. Both then select at the new spot, so the caret lands in the new
// text.
void commitFrame(DWindow *window, TextToolState *state, uint16_t qualifiers) {
  // Has to run while frameShown is still set, or the rectangle would stay on the screen.
  draw_textframe(window, state, true);
  TV_SetWindowAttr(window->window, WINATTR_Dragging, 0, TAG_END);
  EndMouseDrag();
  const char *most = mostWord(qualifiers);
  const char *place = (qualifiers & QUAL_CONTROL) ? "INBACK" : "INFRONT";
  if (state->frameShown) {
    const CBBox box = frameBox(state);
    CommandLine line("DRAWCOLUMN");
    line.across(box.left).down(box.top).across(box.right).down(box.bottom).word("COLUMNS").word("1").word("GUTTER");
    line.across(gd->columngutter);
    if (qualifiers & QUAL_SHIFT) line.word("CONSTRAIN");
    line.word(place).run();
    CommandLine("SELECTTEXT").word("AT").across(box.left).down(box.top).word(most).run();
    RefreshFlags |= REFRESH_EDITPALETTE;
  } else {
    COORD press[2] = {};
    // The text object is placed at the press itself, converted again from pixels, because
    // frameStart has already been snapped.
    toPage(window, state->press[0], state->press[1], press);
    CommandLine("DRAWTEXTOBJ").across(press[0]).down(press[1]).word("POINTISBASELINE").word(place).run();
    CommandLine("SELECTTEXT").word("AT").across(press[0]).down(press[1]).word(most).run();
  }
  state->frameShown = 0;
  refresh_interface();
}

int32_t Rdraw_textframe(DWindow *window, WinMsg *message, void *data) {
  TextToolState *state = stateOf(data);
  if (!message || !state) return 0;
  switch (message->type) {
    case WINMSG_MOUSEMOVE:
    // A change of modifier keys is handled like a move, so Shift squares the frame without the
    // mouse having to travel.
    case WINMSG_QUALUP:
    case WINMSG_QUALDOWN: mm_textframe(window, state, message->x, message->y, message->qualifiers); break;
    case WINMSG_BUTTONUP: commitFrame(window, state, message->qualifiers); break;
    case WINMSG_TICK:
      // A tick that finds the mouse off the screen finishes the frame just as a release does.
      if (!VLM_MouseOnScreen(window, message->x, message->y)) {
        commitFrame(window, state, message->qualifiers);
      } else if (window->flags & DWFLAG_POINTER) {
        VLM_SetMouse(window, state->frameShown ? kCrossPointer : kBeamPointer, message->x, message->y);
      }
      break;
    case WINMSG_BUTTONDOWN:
    case WINMSG_DRAGABORT:
      // Erases the rectangle before frameShown is cleared; no command runs, so the document stays
      // as it was.
      draw_textframe(window, state, true);
      state->frameShown = 0;
      TV_SetWindowAttr(window->window, WINATTR_Dragging, 0, TAG_END);
      EndMouseDrag();
      break;
    case WINMSG_REFRESH: draw_textframe(window, state, false); break;
    default: break;
  }
  return 0;
}

// ------------------------------------------------------------ presses

void multipleClick(DWindow *window, const TextToolState *state, const WinMsg *message, bool firstButton) {
  static constexpr const char *kPlain[] = {"WORD", "PARAGRAPH", "ALL"};
  static constexpr const char *kShifted[] = {"LINE", "FRAME", "NONE"};
  // message->data counts from 1 and must not be 0 here, which both callers check. 1 selects a
  // word, 2 a paragraph, and 3 or more takes the last entry.
  const auto index = static_cast<size_t>(std::min<uintptr_t>(message->data, 3) - 1);
  // The third button without Shift picks the same alternative set as Shift with the first button.
  const bool shifted = !firstButton || (message->qualifiers & QUAL_SHIFT);
  VLM_SetMouse(window, kBusyPointer, message->x, message->y);
  CommandLine("SELECTTEXT").word(shifted ? kShifted[index] : kPlain[index]).run();
  pointerFromHits(window, state, message);
  refresh_interface();
}

// Decides what a single press begins, in this order: routing from an overflow marker, dragging
// selected text, extending the last selection with Shift, drawing a new frame, or placing a caret.
// The last two selection cases go on to start a drag-select.
void press(DWindow *window, TextToolState *state, WinMsg *message) {
  Document *document = window->document;
  // The selection test below reads state->point, so the conversion comes first.
  toPage(window, message->x, message->y, state->point);
  const CBBox box = hitBox(window, message->x, message->y);
  updateInOverflow(window, state, message, box);
  updateInSelection(window, state, message);
  if (state->overOverflow) {
    CommandLine("SETTOOLMODE").word("ROUTETEXT").run();
    VLM_SetMouse(window, kFullLinkPointer, message->x, message->y);
    VLM_RefreshTextSelection(document);
    return;
  }
  if (state->overSelection) {
    TV_SetWindowAttr(window->window, WINATTR_Dragging, 1, TAG_END);
    state->dropHeight = kDefaultDropHeight;
    if (TextSelect *hit = selectionAt(document, state->hitIndex)) {
      CBBox line{};
      VLM_GetCursorLocation(hit, &line);
      // The caret box has no width, so the distance between its corners is the height of the line.
      state->dropHeight = TV_CalcDistanceCOORD(line.left, line.top, line.right, line.bottom);
    }
    state->dropShown = 0;
    BeginMouseDrag(kTextDragMode, Rdrag_textdrop, state);
    return;
  }
  const bool frontFirst = !(message->qualifiers & QUAL_CONTROL);
  state->clearPending = 1;
  // Shift extends the newest selection, the last in the list. A probe under the mouse supplies the
  // text position and is freed afterwards; without one the point alone is passed. With an empty
  // list Shift acts like a plain press.
  if ((message->qualifiers & QUAL_SHIFT) && !TV_IsListEmpty(document->textselections)) {
    state->active = static_cast<uint16_t>(countOf(document->textselections) - 1);
    VLM_RefreshTextSelection(document);
    auto *last = static_cast<TextSelect *>(TV_LastNode(document->textselections));
    if (TextSelect *probe = probeUnder(window, box, frontFirst)) {
      caretAt(probe, state->point);
      VLM_TextSelectEvent(last, TSE_EXTENDPOINT, TSETAG_Other, probe, TSETAG_Point, state->point, TAG_END);
      TV_FreeNode(probe);
    } else {
      VLM_TextSelectEvent(last, TSE_EXTENDPOINT, TSETAG_Point, state->point, TAG_END);
    }
  } else {
    TextSelect *probe = probeUnder(window, box, frontFirst);
    // No text lies here, so a frame drag begins. The start is snapped to the guides, while the
    // press is kept unsnapped for the threshold and for a plain click.
    if (!probe) {
      state->press[0] = message->x;
      state->press[1] = message->y;
      state->frameStart[0] = state->frameCorner[0] = state->point[0];
      state->frameStart[1] = state->frameCorner[1] = state->point[1];
      VLM_SnapPoint(window, state->frameStart);
      TV_SetWindowAttr(window->window, WINATTR_Dragging, 1, TAG_END);
      state->frameShown = 0;
      BeginMouseDrag(kTextDragMode, Rdraw_textframe, state);
      return;
    }
    VLM_RefreshTextSelection(document);
    VLM_SelectObject(reinterpret_cast<Object *>(VLM_TextSelectEvent(probe, TSE_GETOBJECTHANDLE, TAG_END)));
    caretAt(probe, state->point);
    // Option keeps the existing selections and adds another caret; without it they are cleared
    // before the new one is linked.
    if (!(message->qualifiers & QUAL_OPTION)) {
      void *only = TV_FirstNode(document->textselections);
      // A click on the spot where the only caret already stands keeps the text command defaults.
      // The comparison must come before the clearing, which removes the selection it compares
      // with.
      if (only && !TV_NextNode(only) && VLM_TextSelectEvent(only, TSE_COMPARE, TSETAG_Other, probe, TAG_END))
        state->clearPending = 0;
      VLM_ClearTextSelection(document);
    }
    // The list takes over the probe, so it is not freed here as the other probes are.
    TV_AddNodeTail(document->textselections, probe);
    state->active = static_cast<uint16_t>(countOf(document->textselections) - 1);
  }
  TV_SetWindowAttr(window->window, WINATTR_Dragging, 1, TAG_END);
  state->anchor[0] = state->point[0];
  state->anchor[1] = state->point[1];
  BeginMouseDrag(kTextDragMode, Rdrag_textselect, state);
  // Marks the drag as not yet moved; dragSelectMove replaces this on the first move.
  window->dragstate = kMovedNothing;
  if (state->clearPending) VLM_ClearTextCommandDefaults(document);
  VLM_GetTSPositions(document);
  VLM_RefreshNewTextSelection(document);
}

// Runs on each tick the tool receives: it renews the pointer shape and moves the caret's blink
// along.
void blink(DWindow *window, TextToolState *state, const WinMsg *message) {
  if (window->flags & DWFLAG_POINTER) pointerFromHits(window, state, message);
  // An off time of 0 switches blinking off, so a hidden highlight is brought back and then left
  // alone.
  if (gd->cursoroffrate == 0) {
    if (state->hidden) toggleHighlight(window, state);
    return;
  }
  if (state->countdown > 0) --state->countdown;
  if (state->countdown > 0) return;
  // The new countdown is the length of the phase that is about to begin: the on time if the caret
  // is hidden now, the off time if it is shown. It restarts even when a range keeps the highlight
  // from toggling.
  state->countdown = state->hidden ? gd->cursoronrate : gd->cursoroffrate;
  if (allCarets(window->document)) toggleHighlight(window, state);
}

}  // namespace

// ============================================================ services

void VLM_InputMethodReset(Document *document) {
  DWindow *window = CurDWindow;
  if (window && (!document || document == window->document)) setInputMethod(window, true);
}

void VLM_InputMethodOff(Document *document) {
  DWindow *window = CurDWindow;
  if (window && (!document || document == window->document)) setInputMethod(window, false);
}

// Finds the text under the box and puts a caret at (x, y) in it. Without a root the search starts
// at the page and so includes the pasteboard. The result is in no list and belongs to the caller.
TextSelect *VLM_GetSelection(void *page, void *root, const CBBox *box, COORD x, COORD y, int16_t frontfirst) {
  if (!page || !box) return nullptr;
  TextSelect *found = recursive_gettextselect(page, root ? root : page, box, frontfirst);
  if (!found) return nullptr;
  const COORD point[2] = {x, y};
  caretAt(found, point);
  return found;
}

// ============================================================ the tool

int32_t Rselect_text(WinMsg *message, void *data) {
  DWindow *window = CurDWindow;
  TextToolState *state = stateOf(data);
  if (!message || !window || !window->document || !state) return 1;
  switch (message->type) {
    case WINMSG_MOUSEMOVE: {
      toPage(window, message->x, message->y, state->point);
      updateInOverflow(window, state, message, hitBox(window, message->x, message->y));
      updateInSelection(window, state, message);
      pointerFromHits(window, state, message);
      break;
    }
    case WINMSG_BUTTONDOWN:
      // The text buffer is flushed before the selection changes, and dragstate is reset so nothing
      // remains from an earlier drag.
      VLM_FlushTextBuffer(window);
      window->dragstate = 0;
      if (message->data >= 1)
        multipleClick(window, state, message, true);
      else
        press(window, state, message);
      break;
    case WINMSG_BUTTON3DOWN:
      VLM_FlushTextBuffer(window);
      window->dragstate = 0;
      // A single click of the third button goes no further than the flush; only a repeated one
      // selects.
      if (message->data >= 1) multipleClick(window, state, message, false);
      break;
    case WINMSG_BUTTON2DOWN:
      if (gd->textcontextmenu) TV_StartContextMenu(gd->textcontextmenu, message);
      break;
    case WINMSG_TICK: blink(window, state, message); break;
    case WINMSG_FOCUSIN:
      VLM_FlushTextBuffer(window);
      // With the countdown at 0 the first tick after the focus returns already begins a new blink
      // phase.
      state->countdown = 0;
      if (state->hidden) toggleHighlight(window, state);
      break;
    case WINMSG_FOCUSOUT:
      VLM_FlushTextBuffer(window);
      // Without the focus the highlight is taken off the screen; WINMSG_FOCUSIN puts it back.
      if (!state->hidden) toggleHighlight(window, state);
      break;
    case WINMSG_REFRESH: pointerFromHits(window, state, message); break;
    default: break;
  }
  return 1;
}

// Sets up the tool's state and shows the current selections. The returned block comes back as data
// to the other functions of the tool and is freed by Rleavetool_text; null means the tool could
// not start.
void *Rentertool_text(DWindow *window) {
  if (!window || !window->document) return nullptr;
  auto *state = static_cast<TextToolState *>(TV_MAlloc(vlmApp, sizeof(TextToolState)));
  if (!state) return nullptr;
  VLM_GetTSPositions(window->document);
  // Nothing is drawn yet, so the flag starts as hidden and the toggle below both draws the
  // highlight and clears it.
  state->hidden = 1;
  toggleHighlight(window, state);
  setInputMethod(window, true);
  state->countdown = gd->cursoronrate;
  state->dropHeight = kDefaultDropHeight;
  return state;
}

void Rleavetool_text(DWindow *window, void *data) {
  TextToolState *state = stateOf(data);
  // The highlight is removed only if it is showing, since a toggle would otherwise draw it and
  // leave it behind.
  if (window && state && !state->hidden) toggleHighlight(window, state);
  setInputMethod(window, false);
  TV_MFree(state);
}

// Repaints the highlight as part of a page redraw. It leaves hidden unchanged, because the redraw
// restores what was on the screen and does not switch it.
void Rdrawtool_text(DWindow *window, void *data) {
  TextToolState *state = stateOf(data);
  if (!window || !window->document) return;
  VLM_GetTSPositions(window->document);
  if (state && !state->hidden) VLM_DrawTextSelection(window);
}

// Answers 1 when the highlight is shown, 0 when it is hidden and -1 when the window is not in the
// text tool. The mode is checked first because tooldata is read as this tool's state.
int32_t VLM_TestTextCaretShown(DWindow *window) {
  if (!window || window->toolmode != TOOL_TEXT || !window->tooldata) return -1;
  return stateOf(window->tooldata)->hidden ? 0 : 1;
}
