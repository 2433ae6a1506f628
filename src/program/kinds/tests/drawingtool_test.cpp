// The interactive side of drawings and EPS objects, driven as a person
// drives it on a document window without a display: the menu items, the
// content keys, the resize, crop and crop-move drags, the edit-palette
// pages, the information dialog and the PDF page dialog. The oracle is the
// command lines recorded meanwhile and what they did.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../../tests/objecttool_fixture.h"
#include "../../tests/requester_fixture.h"
#include "common/common.h"
#include "common/global.h"
#include "kinds/framed_internal.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "windows/windows.h"

namespace {

using talvenor::vlm::windows::editpaletteIcon;
using talvenor::vlm::windows::editpalettePage;
using talvenor::vlm::windows::editpaletteWindow;

constexpr uint32_t kKeyUp = 0x80000034u, kKeyDown = 0x80000035u, kKeyFit = 0x80000006u, kKeyCentre = 0x80000003u;

Drawing &drw(Object *object) { return *reinterpret_cast<Drawing *>(object); }
EPSObj &eps(Object *object) { return *reinterpret_cast<EPSObj *>(object); }

class DrawingTools : public ObjectTool {
 protected:
  void SetUp() override {
    ObjectTool::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    CurDWindow = window;
    CurDocument = document;
  }
  void TearDown() override {
    TV_TestSetRequesterHook(nullptr, nullptr);
    talvenor::host::test::SetFileDialogAnswerer(nullptr, nullptr);
    ObjectTool::TearDown();
  }

  // A drawing of one box from (1, 1) to (3, 2) inches, unframed (its frame
  // is the content's box); with `frame` the frame then becomes the inch
  // square at (1, 1), the content staying where it is.
  Object *drawing(bool frame = false, const std::string &box = "1i 1i 3i 2i") {
    if (!made("DrawBox " + box) || run("CreateDrawing") != 1) return nullptr;
    Object *object = talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
    if (!object || object->kind != KIND_DRAWING) return nullptr;
    if (frame && run("EditDrawing FRAMED POSITION 1i 1i 2i 2i OBJECTID " + idOf(object)) != 1) return nullptr;
    selectOnly({object});
    return object;
  }
  // A framed EPS object in the inch square at (1, 1): its graphic one inch
  // square at `percent` per cent, drawn from the frame's corner.
  Object *epsObject(int percent = 100) {
    Object *object =
        made("DrawEPS 1i 1i 2i 2i INTERNAL CONTENTSCALE " + std::to_string(percent) + " " + std::to_string(percent));
    if (object) selectOnly({object});
    return object;
  }

  uintptr_t key(Object *object, uint32_t code, uint16_t qualifiers) {
    WinMsg message{};
    message.type = WINMSG_SYSKEY;
    message.data = code;
    message.qualifiers = qualifiers;
    return VLM_ObjectEvent(object, OBJEVENT_WINMSG, OBJTAG_Data, &message, TAG_END);
  }
  std::vector<std::string> keyLines(Object *object, uint32_t code, uint16_t qualifiers) {
    startRecording();
    EXPECT_EQ(key(object, code, qualifiers), 1u);
    return recordedLines();
  }
  static std::string percent(int32_t thousandths) {
    char text[TV_CTOA_SIZE + 8];
    TV_DtoA(thousandths, 10, "%", text);
    return text;
  }

  // The window pixel of a point of the object's own coordinates (its
  // frame's: the parent's, turned by its angles).
  std::pair<int32_t, int32_t> pixelOfOwn(Object *object, COORD x, COORD y) {
    TM2D *parent = VLM_CreateObjectParentTM2D(object);
    TM2D *map = parent ? talvenor::vlm::turnedMap(parent, *object) : nullptr;
    COORD px = x, py = y;
    if (map) TV_ApplyTM2D(map, &px, &py, x, y);
    if (map) TV_FreeTM2D(map);
    if (parent) TV_FreeTM2D(parent);
    return pixelOf(px, py);
  }
  // Event 45, 41 or 46 as the tools send it for a press at a window pixel.
  uintptr_t grab(Object *object, uint32_t event, std::pair<int32_t, int32_t> at) {
    const auto a = layoutOf(at.first - 2, at.second - 2), b = layoutOf(at.first + 2, at.second + 2);
    const auto start = layoutOf(at.first, at.second);
    CBBox rect{std::min(a.first, b.first), std::min(a.second, b.second), std::max(a.first, b.first),
               std::max(a.second, b.second)};
    COORD point[2] = {start.first, start.second};
    WinMsg press{};
    press.window = window->window;
    press.type = WINMSG_BUTTONDOWN;
    press.x = static_cast<int16_t>(at.first);
    press.y = static_cast<int16_t>(at.second);
    TM2D *parent = VLM_CreateObjectParentTM2D(object);
    const uintptr_t answer =
        VLM_ObjectEvent(object, event, OBJTAG_TM2D, parent, OBJTAG_Box, &rect, OBJTAG_Point, point, OBJTAG_Data, &press,
                        OBJTAG_Output, window->output, OBJTAG_Mode, uintptr_t{0}, TAG_END);
    TV_FreeTM2D(parent);
    return answer;
  }
};

// =============================================================== menus

TEST_F(DrawingTools, CreateDrawingSendsBestAndTheDrawingTakesTheBackObjectsPlace) {
  Object *back = made("DrawBox 2i 2i 3i 3i");
  Object *middle = made("DrawBox 3i 3i 4i 4i");
  Object *front = made("DrawBox 1i 1i 2i 2i");
  ASSERT_TRUE(front && middle && back);
  selectOnly({front, back});
  startRecording();
  Rcreate_drawing();
  const auto lines = recordedLines();
  ASSERT_EQ(lines, std::vector<std::string>{"CREATEDRAWING BEST"}) << joined(lines);
  const std::vector<Object *> onPage = objectsOf(get_obhlisthandle(page1));
  ASSERT_EQ(onPage.size(), 2u);
  EXPECT_EQ(onPage[0]->kind, KIND_DRAWING) << "in the back object's place, behind the box left out";
  EXPECT_EQ(onPage[1], middle);
  EXPECT_FALSE(onPage[0]->flags & OBFLAG_FRAMED);

  selectOnly({middle});
  startRecording();
  Rcreate_layer();
  EXPECT_EQ(recordedLines(), std::vector<std::string>{"CREATEDRAWING BEST LAYER"});
  ASSERT_EQ(run("Undo"), 1);

  // Nothing selected: no item sends anything.
  VLM_ClearSelection(document);
  startRecording();
  Rcreate_drawing();
  Rcreate_layer();
  Rdissolve_drawing();
  Radd_to_drawing();
  Rremove_from_drawing();
  EXPECT_TRUE(recordedLines().empty());

  selectOnly({onPage[0]});
  startRecording();
  Rremove_from_drawing();
  Rdissolve_drawing();
  EXPECT_EQ(recordedLines(), (std::vector<std::string>{"REMOVEFROMDRAWING", "DISSOLVEDRAWING"}));
}

// ================================================================ keys

TEST_F(DrawingTools, OptionUpAtFullScaleKeepsThePointUnderTheFramesCentre) {
  Object *object = drawing();
  ASSERT_NE(object, nullptr);
  const auto lines = keyLines(object, kKeyUp, QUAL_OPTION);
  // The frame is 2 x 1 inches at offset 0: the centre lies 1 and 0.5 inch
  // in, and 5 % of that is what the offset gives up.
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  EXPECT_EQ(lines[0],
            "EDITDRAWING FRAMED CONTENTSCALE 105% 105% CONTENTOFFSET " + h(-kInch / 20) + " " + v(-kInch / 40));
  EXPECT_EQ(drw(object).contentscale[0], 1050);
  EXPECT_TRUE(object->flags & OBFLAG_FRAMED);
}

// The inch-square frame shows a 2 x 1 inch content from its corner.
TEST_F(DrawingTools, EachContentKeySendsItsCommandForBothKinds) {
  struct Case {
    uint32_t code;
    uint16_t qualifiers;
    std::string words;  // after the command word
  };
  const std::vector<Case> drawingCases = {
      {kKeyUp, 1, "FRAMED CONTENTSCALE 105% 105% CONTENTOFFSET " + h(-kInch / 40) + " " + v(-kInch / 40)},
      {kKeyUp, 3, "FRAMED CONTENTSCALE 101% 101% CONTENTOFFSET " + h(-kInch / 200) + " " + v(-kInch / 200)},
      {kKeyDown, 1, "FRAMED CONTENTSCALE 95% 95% CONTENTOFFSET " + h(kInch / 40) + " " + v(kInch / 40)},
      {kKeyDown, 3, "FRAMED CONTENTSCALE 99% 99% CONTENTOFFSET " + h(kInch / 200) + " " + v(kInch / 200)},
      {kKeyFit, 4, "FRAMED CONTENTSCALE 50% 100% CONTENTOFFSET " + h(0) + " " + v(0)},
      {kKeyFit, 6, "FRAMED CONTENTSCALE 50% 50% CONTENTOFFSET " + h(0) + " " + v(kInch / 4)},
      {kKeyCentre, 4, "FRAMED CONTENTOFFSET " + h(-kInch / 2) + " " + v(0)},
  };
  for (const Case &c : drawingCases) {
    Object *object = drawing(true);
    ASSERT_NE(object, nullptr);
    const auto lines = keyLines(object, c.code, c.qualifiers);
    ASSERT_EQ(lines.size(), 1u) << joined(lines);
    EXPECT_EQ(lines[0], "EDITDRAWING " + c.words);
  }
  // An EPS object at 200 %: its 2-inch content in the inch frame.
  const std::vector<Case> epsCases = {
      {kKeyUp, 1, "FRAMED CONTENTSCALE 205% 205% CONTENTOFFSET " + h(-kInch / 80) + " " + v(-kInch / 80)},
      {kKeyFit, 4, "FRAMED CONTENTSCALE 100% 100% CONTENTOFFSET " + h(0) + " " + v(0)},
      {kKeyFit, 6, "FRAMED CONTENTSCALE 100% 100% CONTENTOFFSET " + h(0) + " " + v(0)},
      {kKeyCentre, 4, "FRAMED CONTENTOFFSET " + h(-kInch / 2) + " " + v(-kInch / 2)},
  };
  for (const Case &c : epsCases) {
    Object *object = epsObject(200);
    ASSERT_NE(object, nullptr);
    const auto lines = keyLines(object, c.code, c.qualifiers);
    ASSERT_EQ(lines.size(), 1u) << joined(lines);
    EXPECT_EQ(lines[0], "EDITEPS " + c.words);
  }
  Object *object = drawing(true);
  EXPECT_EQ(key(object, 0x41, 0), 0u) << "a key of no row is not taken";
  EXPECT_EQ(key(object, kKeyFit, 0), 0u) << "nor one with other qualifiers";
}

TEST_F(DrawingTools, AspectToFitWithoutAVerticalScaleGivesNoScaleAndHalfTheFrameAcross) {
  Object *object = drawing(true);
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(run("EditDrawing FRAMED CONTENTSCALE 100% 0% OBJECTID " + idOf(object)), 1) << errorText();
  ASSERT_EQ(drw(object).contentscale[1], 0);
  const auto lines = keyLines(object, kKeyFit, QUAL_CONTROL | QUAL_SHIFT);
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  EXPECT_EQ(lines[0], "EDITDRAWING FRAMED CONTENTSCALE 0% 0% CONTENTOFFSET " + h(kInch / 2) + " " + v(0));
}

// A frame 40 times its content: the fitted scale is 4,000 %, more than the
// record's 16 bits hold; it is held at the largest scale rather than wrapped
// to a negative one.
TEST_F(DrawingTools, FittingAFrameFortyTimesItsContentHoldsTheLargestScale) {
  for (const uint16_t qualifiers : {uint16_t{QUAL_CONTROL}, uint16_t{QUAL_CONTROL | QUAL_SHIFT}}) {
    Object *object = drawing(false, "1i 1i 1.05i 1.05i");
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(run("EditDrawing FRAMED POSITION 1i 1i 3i 3i OBJECTID " + idOf(object)), 1) << errorText();
    const auto lines = keyLines(object, kKeyFit, qualifiers);
    ASSERT_EQ(lines.size(), 1u) << joined(lines);
    EXPECT_NE(lines[0].find("CONTENTSCALE 3276.7% 3276.7%"), std::string::npos) << lines[0];
    EXPECT_EQ(drw(object).contentscale[0], INT16_MAX);
  }
}

// A drawing's own map goes on into its content; its frame path does not:
// with the content at 200 % and offset, mask points go where they are
// given, and the frame path's handles show on its points in window pixels.
TEST_F(DrawingTools, FramePathPointsShowWhereGivenWhateverTheContentsScaleAndOffset) {
  Object *object = drawing(true);
  ASSERT_NE(object, nullptr);
  const std::string id = " OBJECTID " + idOf(object);
  ASSERT_EQ(run("EditDrawing FRAMED CONTENTSCALE 200% 200% CONTENTOFFSET -0.25i 0.125i" + id), 1) << errorText();
  ASSERT_EQ(run("AddDrawingMaskPoint MOVETO 1.25i 1.25i LINETO 1.75i 1.25i LINETO 1.75i 1.75i CLOSEPATH" + id), 1)
      << errorText();
  const Drawing &d = drw(object);
  ASSERT_NE(d.framepath, nullptr);
  EXPECT_NEAR(d.frame.left, kInch * 5 / 4, 2);
  EXPECT_NEAR(d.frame.top, kInch * 5 / 4, 2);
  EXPECT_NEAR(d.frame.right, kInch * 7 / 4, 2);
  EXPECT_NEAR(d.frame.bottom, kInch * 7 / 4, 2);
  talvenor::vlm::framed::Frame frame{drw(object).frame, drw(object).contentoffset, drw(object).framepath,
                                     drw(object).framepathbox};
  TM2D *map = talvenor::vlm::framed::windowFrameMap(object, frame);
  ASSERT_NE(map, nullptr);
  const CBBox &b = d.framepathbox;
  const struct {
    COORD pathX, pathY, givenX, givenY;
  } kPoints[] = {
      {b.left, b.top, kInch * 5 / 4, kInch * 5 / 4},
      {b.right, b.top, kInch * 7 / 4, kInch * 5 / 4},
      {b.right, b.bottom, kInch * 7 / 4, kInch * 7 / 4},
  };
  for (const auto &p : kPoints) {
    COORD x = 0, y = 0;
    TV_ApplyTM2D(map, &x, &y, p.pathX, p.pathY);
    EXPECT_EQ(pixelOf(x, y), pixelOfOwn(object, p.givenX, p.givenY)) << p.givenX << " " << p.givenY;
  }
  TV_FreeTM2D(map);
}

// Steps down stop at 1 %: a scale of 0 would divide the offsets by it. A
// scale already below 1 % is not raised by a step down; steps up stop at
// the largest scale.
TEST_F(DrawingTools, ContentStepsStopAtOnePerCentAndAtTheLargestScale) {
  struct Case {
    const char *from;
    uint32_t code;
    uint16_t qualifiers;
    int32_t to;
  };
  const Case cases[] = {
      {"3%", kKeyDown, QUAL_OPTION, 10},         {"1%", kKeyDown, QUAL_OPTION | QUAL_SHIFT, 10},
      {"0.5%", kKeyDown, QUAL_OPTION, 5},        {"0%", kKeyUp, QUAL_OPTION | QUAL_SHIFT, 10},
      {"3275%", kKeyUp, QUAL_OPTION, INT16_MAX},
  };
  for (const Case &c : cases) {
    for (const bool isEps : {false, true}) {
      Object *object = isEps ? epsObject() : drawing(true);
      ASSERT_NE(object, nullptr);
      const std::string command = isEps ? "EditEPS" : "EditDrawing";
      ASSERT_EQ(run(command + " FRAMED CONTENTSCALE " + c.from + " " + c.from), 1) << errorText();
      const int16_t *scale = isEps ? eps(object).contentscale : drw(object).contentscale;
      const COORD offset = isEps ? eps(object).contentoffset[0] : drw(object).contentoffset[0];
      const int32_t before = scale[0];
      const auto lines = keyLines(object, c.code, c.qualifiers);
      ASSERT_EQ(lines.size(), 1u) << joined(lines);
      EXPECT_NE(lines[0].find("CONTENTSCALE " + percent(c.to) + " " + percent(c.to) + " "), std::string::npos)
          << c.from << ": " << lines[0];
      EXPECT_EQ(scale[0], c.to) << c.from;
      EXPECT_EQ(scale[1], c.to) << c.from;
      if (c.to == before) {
        const COORD now = isEps ? eps(object).contentoffset[0] : drw(object).contentoffset[0];
        EXPECT_EQ(now, offset) << c.from << ": no step, no move";
      }
    }
  }
}

// =============================================================== drags

TEST_F(DrawingTools, EachDragEndsWithItsKindsWordsInItsOrder) {
  struct Case {
    const char *name;
    bool isEps;
    uint32_t event;
    COORD hx, hy;  // the press, own coordinates
    int32_t dx, dy;
    std::string start, end;
  };
  const COORD q = kInch / 4;
  const Case cases[] = {
      {"drawing resize", false, OBJEVENT_RESIZE, 8 * q, 8 * q, 30, 20, "EDITDRAWING POSITION ", " ADJUST SCALECONTENT"},
      {"EPS resize", true, OBJEVENT_RESIZE, 8 * q, 8 * q, 30, 20, "EDITEPS POSITION ", " SCALECONTENT ADJUST"},
      {"drawing crop", false, OBJEVENT_CROP, 8 * q, 8 * q, 300, 300, "EDITDRAWING POSITION ", " ADJUST FRAMED"},
      {"EPS crop", true, OBJEVENT_CROP, 8 * q, 8 * q, 300, 300, "EDITEPS POSITION ", " FRAMED ADJUST"},
      {"drawing crop-move", false, OBJEVENT_CROPMOVE, 6 * q, 6 * q, -20, 0, "MOVE OFFSET ", " NOSNAP CONTENTONLY"},
      {"EPS crop-move", true, OBJEVENT_CROPMOVE, 6 * q, 6 * q, -20, -20, "MOVE OFFSET ", " NOSNAP CONTENTONLY"},
  };
  for (const Case &c : cases) {
    Object *object = c.isEps ? epsObject(200) : drawing(true);
    ASSERT_NE(object, nullptr) << c.name;
    const auto at = pixelOfOwn(object, c.hx, c.hy);
    startRecording();
    ASSERT_EQ(grab(object, c.event, at), 1u) << c.name;
    ASSERT_NE(window->dragcallback, nullptr) << c.name;
    send(WINMSG_MOUSEMOVE, at.first + c.dx / 2, at.second + c.dy / 2);
    send(WINMSG_MOUSEMOVE, at.first + c.dx, at.second + c.dy);
    send(WINMSG_BUTTONUP, at.first + c.dx, at.second + c.dy);
    const auto lines = recordedLines();
    EXPECT_EQ(window->dragcallback, nullptr) << c.name;
    ASSERT_EQ(lines.size(), 1u) << c.name << ": " << joined(lines);
    EXPECT_EQ(lines[0].rfind(c.start, 0), 0u) << c.name << ": " << lines[0];
    EXPECT_TRUE(lines[0].ends_with(c.end)) << c.name << ": " << lines[0];
  }
  // The crop stops at the content: the drawing's bottom-right corner
  // dragged far out reaches the content's (3, 2) inches.
  Object *object = drawing(true);
  ASSERT_NE(object, nullptr);
  const auto at = pixelOfOwn(object, 2 * kInch, 2 * kInch);
  ASSERT_EQ(grab(object, OBJEVENT_CROP, at), 1u);
  send(WINMSG_MOUSEMOVE, at.first + 400, at.second + 400);
  send(WINMSG_BUTTONUP, at.first + 400, at.second + 400);
  EXPECT_EQ(drw(object).frame.right, 3 * kInch);
  EXPECT_EQ(drw(object).frame.bottom, 2 * kInch);
}

// A drag aborted, or ended by a second press, in either state (pressed,
// dragging) issues nothing and gives the mouse back.
TEST_F(DrawingTools, AbortedDragsIssueNothing) {
  const COORD q = kInch / 4;
  for (const uint32_t event : {uint32_t{OBJEVENT_RESIZE}, uint32_t{OBJEVENT_CROP}, uint32_t{OBJEVENT_CROPMOVE}})
    for (const bool isEps : {false, true})
      for (const uint16_t ending : {uint16_t{WINMSG_DRAGABORT}, uint16_t{WINMSG_BUTTONDOWN}})
        for (const int32_t move : {0, 1, 40}) {
          Object *object = isEps ? epsObject(200) : drawing(true);
          ASSERT_NE(object, nullptr);
          const COORD x = event == OBJEVENT_CROPMOVE ? 6 * q : 8 * q;
          const auto at = pixelOfOwn(object, x, x);
          const CBBox frame = isEps ? eps(object).frame : drw(object).frame;
          startRecording();
          ASSERT_EQ(grab(object, event, at), 1u) << event;
          send(WINMSG_MOUSEMOVE, at.first - move, at.second - move);
          send(ending, at.first - move, at.second - move);
          const std::string which = std::to_string(event) + (isEps ? " EPS " : " drawing ") + std::to_string(ending) +
                                    " after " + std::to_string(move);
          EXPECT_EQ(window->dragcallback, nullptr) << which;
          EXPECT_TRUE(recordedLines().empty()) << which;
          const CBBox now = isEps ? eps(object).frame : drw(object).frame;
          EXPECT_EQ(now.right, frame.right) << which;
          send(WINMSG_BUTTONUP, at.first - move, at.second - move);
        }
}

// A command run mid-drag (a script on a key) that deletes the object, with
// no undo levels to keep it, ends the drag at the next message: nothing is
// issued and nothing of the freed object is read.
TEST_F(DrawingTools, AnObjectDeletedMidDragEndsTheDrag) {
  ASSERT_EQ(run("SetUndoLevels 0"), 1);
  const COORD q = kInch / 4;
  for (const uint32_t event : {uint32_t{OBJEVENT_RESIZE}, uint32_t{OBJEVENT_CROP}, uint32_t{OBJEVENT_CROPMOVE}})
    for (const bool isEps : {false, true})
      for (const uint16_t next : {uint16_t{WINMSG_MOUSEMOVE}, uint16_t{WINMSG_BUTTONUP}}) {
        const std::string which =
            std::to_string(event) + (isEps ? " EPS, then " : " drawing, then ") + std::to_string(next);
        Object *object = isEps ? epsObject(200) : drawing(true);
        ASSERT_NE(object, nullptr) << which;
        const COORD x = event == OBJEVENT_CROPMOVE ? 6 * q : 8 * q;
        const auto at = pixelOfOwn(object, x, x);
        ASSERT_EQ(grab(object, event, at), 1u) << which;
        send(WINMSG_MOUSEMOVE, at.first - 20, at.second - 20);
        ASSERT_NE(window->dragcallback, nullptr) << which;
        const std::string id = idOf(object);
        ASSERT_EQ(run("DeleteObject OBJECTID " + id), 1) << which;
        ASSERT_EQ(talvenor::vlm::objectOfId(id.c_str()), nullptr) << which;
        startRecording();
        send(next, at.first - 30, at.second - 30);
        EXPECT_EQ(window->dragcallback, nullptr) << which;
        if (next != WINMSG_BUTTONUP) send(WINMSG_BUTTONUP, at.first - 30, at.second - 30);
        EXPECT_TRUE(recordedLines().empty()) << which << ": " << joined(recordedLines());
      }
}

// ============================================================== pages

TEST_F(DrawingTools, TheObjectPageShowsThePdfButtonOnlyForPdfData) {
  Object *object = drawing(true);
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(showPage(object), 1u);
  EXPECT_EQ(editpalettePage(), 3031);
  EXPECT_EQ(editpaletteIcon(), TV_GetIcon(vlmApp, 134));
  EXPECT_NE(TV_GetReqObjAttr(editpaletteWindow(), 53, CTRLATTR_Hidden), 0u) << "a drawing";
  EXPECT_EQ(field(18), "100%");

  Object *placed = epsObject(200);
  ASSERT_NE(placed, nullptr);
  struct Case {
    uint16_t kind;
    bool hidden;
  } cases[] = {{EPSDATA_POSTSCRIPT, true}, {EPSDATA_PDF, false}, {0, true}};
  for (const Case &c : cases) {
    eps(placed).datakind = c.kind;
    ASSERT_EQ(showPage(placed), 1u);
    EXPECT_EQ(editpalettePage(), 3031);
    EXPECT_EQ(editpaletteIcon(), TV_GetIcon(vlmApp, 136));
    EXPECT_EQ(TV_GetReqObjAttr(editpaletteWindow(), 53, CTRLATTR_Hidden) != 0, c.hidden) << c.kind;
    EXPECT_EQ(field(18), "200%");
  }
  // Without the palette or the tool mode the page is not shown.
  EXPECT_EQ(VLM_ObjectEvent(placed, OBJEVENT_EDITPALETTE, OBJTAG_Palette, palette(), TAG_END), 0u);
}

// Typing a content scale resizes the frame with the content: 50 % of a
// 200 % content halves the frame's size across as typed times 50 / 200.
TEST_F(DrawingTools, TheObjectPageResizesTheFrameByTheTypedScale) {
  Object *object = epsObject(200);
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(showPage(object), 1u);
  setField(18, "100%");
  setField(20, "400%");
  auto lines = control(objecteps_event, object, 5);
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  EXPECT_EQ(lines[0].rfind("EDITEPS POSITION ", 0), 0u) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(" SCALECONTENT")) << lines[0];
  EXPECT_EQ(eps(object).frame.right - eps(object).frame.left, kInch / 2);
  EXPECT_EQ(eps(object).frame.bottom - eps(object).frame.top, 2 * kInch);
  EXPECT_EQ(eps(object).contentscale[0], 1000) << "the content follows the frame";

  // Scale fields that say no number, or more than 16 bits hold, issue
  // nothing; thirty digits elsewhere are a number like another.
  for (const char *scale : {"", "abc", "3276.8%", "-3276.9%", "123456789012345678901234567890"}) {
    ASSERT_EQ(showPage(object), 1u);
    setField(18, scale);
    EXPECT_TRUE(control(objecteps_event, object, 5).empty()) << scale;
  }
  ASSERT_EQ(showPage(object), 1u);
  setField(14, "123456789012345678901234567890");
  control(objecteps_event, object, 5);

  // The width arrow with a content scale of 0 gives no width.
  Object *flat = drawing(true);
  ASSERT_NE(flat, nullptr);
  ASSERT_EQ(run("EditDrawing CONTENTSCALE 0% 100% OBJECTID " + idOf(flat)), 1);
  ASSERT_EQ(showPage(flat), 1u);
  gd->nudgestep = kInch / 10;
  lines = control(objectdrawing_event, flat, 15, 18);
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  const auto w = wordsOf(lines[0]);
  ASSERT_GE(w.size(), 6u);
  EXPECT_EQ(w[4], w[2]) << "x + 0: " << lines[0];
}

// The crop page's width arrow widens the frame by one step times the
// frame scale, the content staying in place; its scale arrows step the
// content scale by 10 points, with Shift by one.
TEST_F(DrawingTools, TheCropPageStepsTheFrameByTheFrameScaleAndTheContentByPoints) {
  Object *object = drawing(true);
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(showPage(object, TOOL_CROP), 1u);
  if (editpalettePage() != 3058) GTEST_SKIP() << "the crop page (3058) is not among the resources";
  EXPECT_EQ(field(18), "100%");
  EXPECT_EQ(field(42), "100%");
  gd->nudgestep = kInch / 10;
  setField(18, "200%");
  const COORD contentLeft = getdrawingcontentbbox(object).left;
  auto lines = control(cropdrawing_event, object, 15, 18);
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  EXPECT_TRUE(lines[0].ends_with(" FRAMED")) << lines[0];
  const Drawing &d = drw(object);
  EXPECT_EQ(d.frame.right - d.frame.left, 2 * (kInch + kInch / 10));
  EXPECT_EQ(getdrawingcontentbbox(object).left, contentLeft) << "the content stays where it shows";
  ASSERT_EQ(showPage(object, TOOL_CROP), 1u);
  lines = control(cropdrawing_event, object, 43, 19, QUAL_SHIFT);
  EXPECT_EQ(lines, std::vector<std::string>{"EDITDRAWING CONTENTSCALE 99% 100% FRAMED"});
  ASSERT_EQ(showPage(object, TOOL_CROP), 1u);
  lines = control(cropdrawing_event, object, 45, 18);
  EXPECT_EQ(lines, std::vector<std::string>{"EDITDRAWING CONTENTSCALE 99% 110% FRAMED"});
}

// ============================================================ dialogs

struct Dialog {
  uint16_t button = 1;
  std::string path, name = "Plan";
  bool linked = false;
  int opened = 0;
  std::string size;
  uintptr_t linkShown = 2;
};

void answerInfo(WindowHandle *requester, void *data) {
  auto &d = *static_cast<Dialog *>(data);
  ++d.opened;
  EXPECT_EQ(TV_GetWindowAttr(requester, WINATTR_RequesterId), 1072u);
  d.size = talvenor::vlm::fieldText(requester, 8);
  d.linkShown = TV_GetReqObjAttr(requester, 10, CTRLATTR_State);
  TV_SetReqObjAttr(requester, 5, CTRLATTR_String, d.name.c_str(), TAG_END);
  TV_SetReqObjAttr(requester, 9, CTRLATTR_String, d.path.c_str(), TAG_END);
  TV_SetReqObjAttr(requester, 10, CTRLATTR_State, d.linked ? 1 : 0, TAG_END);
  clickRequesterControl(requester, d.button);
}

TEST_F(DrawingTools, TheInformationDialogSendsTheLinkThenTheTexts) {
  Object *object = drawing(true);
  ASSERT_NE(object, nullptr);
  Dialog d;
  TV_TestSetRequesterHook(answerInfo, &d);
  startRecording();
  EXPECT_EQ(VLM_ObjectEvent(object, OBJEVENT_INFO, TAG_END), 1u);
  auto lines = recordedLines();
  ASSERT_EQ(d.opened, 1);
  char w[TV_CTOA_SIZE] = {}, hh[TV_CTOA_SIZE] = {};
  VLM_HCtoA(2 * kInch, w);
  VLM_VCtoA(kInch, hh);
  EXPECT_EQ(d.size, std::string(w) + "," + hh) << "the content's size";
  EXPECT_EQ(d.linkShown, 0u);
  ASSERT_EQ(lines.size(), 2u) << joined(lines);
  const std::string id = idOf(object);
  EXPECT_EQ(lines[0], "EDITDRAWING INTERNAL FILE \"\" OBJECTID " + id) << "an empty word for no path";
  EXPECT_EQ(lines[1], "SETDRAWING NAME Plan DESC \"\" OBJECTID " + id);
  EXPECT_EQ(talvenor::vlm::nameText(drw(object).name), "Plan");

  // The EPS object's lines act on the selection: no OBJECTID.
  Object *placed = epsObject();
  ASSERT_NE(placed, nullptr);
  d.linked = true;
  d.path = "/nowhere/a.eps";
  startRecording();
  EXPECT_EQ(VLM_ObjectEvent(placed, OBJEVENT_INFO, TAG_END), 1u);
  lines = recordedLines();
  ASSERT_EQ(lines.size(), 2u) << joined(lines);
  EXPECT_EQ(lines[0], "EDITEPS EXTERNAL FILE /nowhere/a.eps");
  EXPECT_EQ(lines[1], "SETEPS NAME Plan DESC \"\"");
  EXPECT_TRUE(d.size.empty()) << "no size for EPS objects";

  // Cancel sends nothing.
  d.button = 2;
  startRecording();
  EXPECT_EQ(VLM_ObjectEvent(placed, OBJEVENT_INFO, TAG_END), 1u);
  EXPECT_TRUE(recordedLines().empty());
}

// The choose button opens the desktop's file dialog in the folder of the
// path typed; the file chosen is the one linked, and a cancelled choice
// keeps the path typed.
struct Chooser {
  std::vector<talvenor::host::FileDialogRequest> asked;
  std::string answer;
};

talvenor::host::FileDialogAnswer answerChooser(const talvenor::host::FileDialogRequest &request, void *data) {
  auto &c = *static_cast<Chooser *>(data);
  c.asked.push_back(request);
  talvenor::host::FileDialogAnswer answer;
  if (!c.answer.empty()) answer = {true, {c.answer}};
  return answer;
}

// `data` is the file typed into the field before Choose is pressed.
void chooseThenConfirm(WindowHandle *requester, void *data) {
  if (TV_GetWindowAttr(requester, WINATTR_RequesterId) != 1072u) {
    clickRequesterControl(requester, 2);
    return;
  }
  TV_SetReqObjAttr(requester, 9, CTRLATTR_String, static_cast<const std::string *>(data)->c_str(), TAG_END);
  TV_SetReqObjAttr(requester, 10, CTRLATTR_State, 1, TAG_END);
  clickRequesterControl(requester, 11);
  clickRequesterControl(requester, 1);
}

TEST_F(DrawingTools, TheInformationDialogsChooseButtonLinksTheFileChosen) {
  Object *placed = epsObject();
  ASSERT_NE(placed, nullptr);
  const std::string file = path("chosen.eps");
  writeFile(file, "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 72 72\n%%EOF\n");
  // The dialog opens in the folder of the file typed, which is there.
  const std::string plans = path("plans"), old = plans + "/old.eps";
  std::filesystem::create_directories(plans);
  for (const bool cancelled : {false, true}) {
    SCOPED_TRACE(cancelled ? "cancelled" : "chosen");
    Chooser c;
    if (!cancelled) c.answer = file;
    talvenor::host::test::SetFileDialogAnswerer(answerChooser, &c);
    TV_TestSetRequesterHook(chooseThenConfirm, const_cast<std::string *>(&old));
    startRecording();
    EXPECT_EQ(VLM_ObjectEvent(placed, OBJEVENT_INFO, TAG_END), 1u);
    const auto lines = recordedLines();
    TV_TestSetRequesterHook(nullptr, nullptr);
    talvenor::host::test::SetFileDialogAnswerer(nullptr, nullptr);
    ASSERT_FALSE(c.asked.empty());
    EXPECT_EQ(c.asked[0].mode, talvenor::host::FileDialogMode::Open);
    EXPECT_EQ(c.asked[0].folder, plans);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "EDITEPS EXTERNAL FILE " + (cancelled ? old : file));
  }
}

struct PdfDialog {
  std::string typed;
  uintptr_t sliderOff = 2, arrowsOff = 2;
  int opened = 0;
  std::vector<std::string> followed;
};

void answerPdf(WindowHandle *requester, void *data) {
  auto &d = *static_cast<PdfDialog *>(data);
  ++d.opened;
  EXPECT_EQ(TV_GetWindowAttr(requester, WINATTR_RequesterId), 3128u);
  d.sliderOff = TV_GetReqObjAttr(requester, 11, CTRLATTR_Disabled);
  d.arrowsOff = TV_GetReqObjAttr(requester, 12, CTRLATTR_Disabled);
  if (d.sliderOff == 0) {
    // The field and the slider follow each other; an arrow steps by one.
    auto event = [&](uint16_t id, uintptr_t value, uintptr_t arrow) {
      WinMsg message{};
      message.window = requester;
      message.type = WINMSG_CONTROL;
      message.id = id;
      message.value = static_cast<uint16_t>(value);
      message.data = arrow;
      editepspdf_callback(&message);
    };
    TV_SetReqObjAttr(requester, 11, CTRLATTR_Current, 4, TAG_END);
    event(11, 0, 0);
    d.followed.push_back(talvenor::vlm::fieldText(requester, 10));
    event(12, 0, 19);
    d.followed.push_back(talvenor::vlm::fieldText(requester, 10));
    event(12, 0, 18);
    event(12, 0, 18);
    d.followed.push_back(talvenor::vlm::fieldText(requester, 10));
    TV_SetReqObjAttr(requester, 10, CTRLATTR_String, "2", TAG_END);
    event(10, 0, 0);
    d.followed.push_back(std::to_string(TV_GetReqObjAttr(requester, 11, CTRLATTR_Current)));
  }
  TV_SetReqObjAttr(requester, 10, CTRLATTR_String, d.typed.c_str(), TAG_END);
  clickRequesterControl(requester, 1);
}

TEST_F(DrawingTools, ThePdfPageDialogSendsThePageTyped) {
  Object *placed = epsObject();
  ASSERT_NE(placed, nullptr);
  EPSObj &e = eps(placed);
  e.datakind = EPSDATA_PDF;
  e.page = 1;
  e.pagecount = 5;
  PdfDialog d;
  d.typed = "3";
  TV_TestSetRequesterHook(answerPdf, &d);
  startRecording();
  Redit_epspdf();
  EXPECT_EQ(recordedLines(), std::vector<std::string>{"EDITEPS DRAWPAGE 3"});
  EXPECT_EQ(e.page, 3);
  EXPECT_EQ(d.sliderOff, 0u);
  EXPECT_EQ(d.arrowsOff, 0u);
  EXPECT_EQ(d.followed, (std::vector<std::string>{"4", "3", "5", "2"}));

  // One page: the slider and the arrows are off; the number typed is still
  // sent, and a page the data does not have is the command's error, the
  // object unchanged.
  e.pagecount = 1;
  e.page = 1;
  for (const char *typed : {"3", "0", "-1", "x"}) {
    d = PdfDialog();
    d.typed = typed;
    startRecording();
    clearError();
    Redit_epspdf();
    EXPECT_EQ(d.opened, 1) << typed;
    EXPECT_EQ(d.sliderOff, 1u) << typed;
    EXPECT_EQ(d.arrowsOff, 1u) << typed;
    EXPECT_EQ(error(), 2u) << typed;
    EXPECT_EQ(e.page, 1) << typed;
    recordedLines();
  }
  ASSERT_EQ(run("EditEPS DRAWPAGE 1"), 1) << errorText();
  EXPECT_EQ(run("EditEPS DRAWPAGE 2"), 0);

  // Two objects selected: no dialog.
  Object *other = epsObject();
  selectOnly({placed, other});
  d = PdfDialog();
  d.typed = "1";
  Redit_epspdf();
  EXPECT_EQ(d.opened, 0);
}

// A linked picture, drawing or EPS object whose file lies under a folder
// that is gone is looked for once, when the window first draws it: the
// search asks the user once, in the nearest folder that is left (a
// desktop dialog sent to a missing folder opens at the root and lists
// it), and the cancelled search marks the object missing, so that the
// redraws after it look for nothing.
TEST_F(DrawingTools, AFileUnderAMissingFolderIsAskedForOnceAndThenMarkedMissing) {
  struct Asked {
    std::vector<std::string> folders;
  } asked;
  talvenor::host::test::SetFileDialogAnswerer(
      [](const talvenor::host::FileDialogRequest &request, void *data) {
        static_cast<Asked *>(data)->folders.push_back(request.folder);
        return talvenor::host::FileDialogAnswer{};
      },
      &asked);
  const std::string left = path("");
  const std::string gone = path("gone/deeper");
  ASSERT_FALSE(std::filesystem::exists(path("gone")));
  Object *placed = epsObject();
  Object *framed = drawing(true);
  ASSERT_TRUE(placed && framed);
  ASSERT_EQ(run("EditDrawing EXTERNAL FILE \"" + gone + "/art.ilu\" OBJECTID " + idOf(framed)), 1) << errorText();
  selectOnly({placed});
  ASSERT_EQ(run("EditEPS EXTERNAL FILE \"" + gone + "/art.eps\""), 1) << errorText();
  Object *picture = made("DrawPicture 2i 2i 3i 3i FILE \"" + gone + "/art.pnm\"");
  ASSERT_NE(picture, nullptr) << errorText();
  auto missing = [&] {
    return std::vector<bool>{(eps(placed).link & EPS_MISSING) != 0, (drw(framed).link & DRAWING_MISSING) != 0,
                             (reinterpret_cast<PictureObj *>(picture)->link & PICTURE_MISSING) != 0};
  };
  EXPECT_EQ(missing(), std::vector<bool>(3, false)) << "EPS, drawing, picture: not looked for yet";

  for (int round = 0; round < 3; ++round) {
    VLM_DamageDWindow(window);
    shown();
    EXPECT_EQ(asked.folders.size(), 3u) << "round " << round << ": one question for each object, the first time only";
  }
  for (const std::string &folder : asked.folders)
    EXPECT_EQ(std::filesystem::path(folder), std::filesystem::path(left).parent_path())
        << "the nearest folder that is there";
  EXPECT_EQ(missing(), std::vector<bool>(3, true)) << "EPS, drawing, picture: marked missing";
}

}  // namespace
