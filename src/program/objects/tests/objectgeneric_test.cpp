// What most kinds share: the copy of event 12, the range tests, and the
// rotation page of the object edit palette.
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "tests/compose_fixture.h"
#include "tests/object_fixture.h"
#include "text/text.h"

namespace {

// Tests behaviour that object kinds share: copying by event, hit tests on boxes, scaling of turned
// objects, and the angle page of the edit palette. Copies are made by sending OBJEVENT_DUPLICATE
// to a source and then compared with it; a text frame's copy is also read back item by item from
// its own article. The palette tests write strings into the fields, let epobject_apply or
// epobject_event act on them, and look at the command lines recorded meanwhile. Those commands act
// on the object, so its angles are reset between cases.
class Shared : public ObjectTest {};

// Copies text frames on composed pages. A copy is judged by its article: articleOf finds it from
// the frame, and read turns its encoded bytes into characters and inline ids to set against the
// source's range.
class FrameCopies : public ComposeTest {
 protected:
  // The characters of an article's whole text, and the ids its inline
  // objects are named by.
  static std::u32string read(const Article *text, std::vector<uint32_t> *inlineIds) {
    const talvenor::vlm::TextBytes bytes = talvenor::vlm::textBytes(text->text);
    const uint8_t *cursor = bytes.items;
    int32_t left = bytes.length;
    std::u32string characters;
    talvenor::vlm::TextItem item{};
    // nextTextItem moves the cursor and the remaining length on together, so the loop ends when
    // the bytes are used up. An item with a nonzero character is text; the others are commands, of
    // which just the inline objects matter here.
    while (talvenor::vlm::nextTextItem(cursor, left, item)) {
      if (item.character) characters.push_back(static_cast<char32_t>(item.character));
      if (item.character || item.code != TEXT_INLINEOBJECT) continue;
      const uint8_t *payload = item.payload;
      auto size = static_cast<int32_t>(item.length);
      uint32_t id = 0;
      // The id is a variable-length number at the head of the payload. A payload that doesn't
      // decode adds nothing, so the count of ids can be smaller than the count of inline commands.
      if (TV_GetVNumL(&payload, &size, &id)) inlineIds->push_back(id);
    }
    return characters;
  }

  // Null when the frame has no article, so callers must assert on the result before reading its
  // text.
  Article *articleOf(Object *frame) {
    Article *found = nullptr;
    return VLM_FindArticle(frame, &found, nullptr) ? found : nullptr;
  }

  // No OBJTAG_Mode is passed, and the copy goes on the second page, so the source's page keeps its
  // objects as they were.
  Object *copyOf(Object *frame) {
    return reinterpret_cast<Object *>(VLM_ObjectEvent(frame, OBJEVENT_DUPLICATE, OBJTAG_Parent, page2, TAG_END));
  }
};

TEST_F(Shared, ABoxCopiesItsHeaderPaintAndCornersButNotItsFrameOrAttachment) {
  Object *box = drawBox("100 200 300 400");
  ASSERT_NE(box, nullptr);
  Box &source = *reinterpret_cast<Box *>(box);
  // Index 2, rather than the first, shows that the corner arrays are copied beyond their first
  // entry.
  source.corners[2] = 3;
  source.radii[2][0] = 77;
  box->angle1 = 1000, box->angle2 = 2000;
  box->standoffx = 5, box->standoffy = 6;
  box->flags |= OBFLAG_ATTACHED | OBFLAG_LOCKED;
  // The box's own address serves as a nonzero value here; what matters is that the copy comes out
  // with 0.
  box->attachment = reinterpret_cast<uintptr_t>(box);
  List *xdata = nullptr;
  MHandle data = TV_MHAlloc(vlmApp, 8, 0);
  ASSERT_EQ(VLM_SetXData(&xdata, 7, data), 1);
  TV_MHFree(data);
  // VLM_SetXData started from a null list, and the box takes over what it left there. Without this
  // the later check for null on the copy would pass for a box that never had extension data.
  box->xdata = xdata;

  auto *copy = reinterpret_cast<Object *>(
      VLM_ObjectEvent(box, OBJEVENT_DUPLICATE, OBJTAG_Parent, page2, OBJTAG_Mode, 0, TAG_END));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->id, box->id);
  EXPECT_EQ(copy->node.parent, page2);
  EXPECT_EQ(objectsOf(page2->objects).front(), copy) << "a copy not in front goes to the back";
  EXPECT_EQ(copy->kind, KIND_BOX);
  // The flags are compared whole, so OBFLAG_ATTACHED goes along with the copy even though the
  // attachment itself is cleared.
  EXPECT_EQ(copy->flags, box->flags);
  EXPECT_EQ(std::memcmp(&copy->coordbox, &box->coordbox, sizeof(CBBox)), 0);
  EXPECT_EQ(copy->angle1, 1000);
  EXPECT_EQ(copy->angle2, 2000);
  EXPECT_EQ(copy->standoffy, 6);
  EXPECT_EQ(copy->attachment, 0u);
  EXPECT_EQ(copy->xdata, nullptr) << "extension data stays with the source";
  ASSERT_NE(copy->fsd, nullptr);
  EXPECT_NE(copy->fsd, box->fsd) << "the copy owns its paint";
  const Box &copied = *reinterpret_cast<Box *>(copy);
  EXPECT_EQ(copied.x2, reinterpret_cast<Box *>(box)->x2);
  EXPECT_EQ(copied.corners[2], 3);
  EXPECT_EQ(copied.radii[2][0], 77);
}

TEST_F(Shared, ACopyInFrontGoesToTheFrontAndAFrameWithoutArticleCopiesPlainly) {
  Object *back = drawBox("0 0 10 10");
  Object *box = drawBox("1 2 3 4");
  ASSERT_NE(back, nullptr);
  ASSERT_NE(box, nullptr);
  // Marks the box as a text frame although no article holds it. The copy then has no text to take,
  // and must fall back to a plain copy that drops the flag.
  box->flags |= OBFLAG_TEXTFRAME;
  auto *copy = reinterpret_cast<Object *>(VLM_ObjectEvent(box, OBJEVENT_DUPLICATE, OBJTAG_Parent, page1, TAG_END));
  ASSERT_NE(copy, nullptr);
  // The list runs from back to front. With no OBJTAG_Mode the copy is last, in front of its
  // source, whereas mode 0 in the test above put it first.
  EXPECT_EQ(objectsOf(page1->objects), (std::vector<Object *>{back, box, copy}));
  EXPECT_FALSE(copy->flags & OBFLAG_TEXTFRAME);
  EXPECT_EQ(error(), 0u) << "the article lookup's failure is not the copy's";
}

TEST_F(Shared, ACopyIsRecordedAndUndone) {
  Object *box = drawBox("1 2 3 4");
  ASSERT_NE(box, nullptr);
  UndoCapture *capture = VLM_BeginUndoCapture(document, "Copy");
  ASSERT_NE(capture, nullptr);
  auto *copy = reinterpret_cast<Object *>(
      VLM_ObjectEvent(box, OBJEVENT_DUPLICATE, OBJTAG_Parent, page1, OBJTAG_Capture, capture, TAG_END));
  ASSERT_NE(copy, nullptr);
  // The capture has to be closed before Undo runs, since the step is complete only then. One Undo
  // must take back the copy and leave the box drawn before the capture.
  VLM_EndUndoCapture(capture);
  EXPECT_EQ(objectsOf(page1->objects).size(), 2u);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(objectsOf(page1->objects), std::vector<Object *>{box});
}

TEST_F(Shared, PointsOnTheEdgeOfABoxAreInRange) {
  const CBBox box{100, 200, 300, 400};
  struct Case {
    COORD x, y;
    int32_t in;
  };
  // All four edges count as inside: both corners hit, while 99 is one unit left of the box and 401
  // one unit below it.
  for (const Case &c : {Case{100, 200, 1}, Case{300, 400, 1}, Case{200, 300, 1}, Case{99, 300, 0}, Case{200, 401, 0}})
    EXPECT_EQ(VLM_HandleInRange(nullptr, &box, c.x, c.y), c.in) << c.x << "," << c.y;
  TM2D *map = TV_CreateTM2D(vlmApp);
  ASSERT_NE(map, nullptr);
  // The map adds 1000 to x. So -700 becomes 300, exactly on the right edge, and 200 becomes 1200,
  // well outside.
  TV_TranslateTM2D(map, 1000, 0);
  EXPECT_EQ(VLM_HandleInRange(map, &box, -700, 300), 1) << "the point is mapped first";
  EXPECT_EQ(VLM_HandleInRange(map, &box, 200, 300), 0);
  CBBox bounds;
  // The box must be emptied first, so that the first point sets every side instead of widening
  // whatever was there. The points 5 and -5 map to 1005 and 995, and y passes through unchanged.
  VLM_ClearCBBox(&bounds);
  boundPoint(map, &bounds, 5, 6);
  boundPoint(map, &bounds, -5, 60);
  EXPECT_EQ(bounds.left, 995);
  EXPECT_EQ(bounds.right, 1005);
  EXPECT_EQ(bounds.top, 6);
  EXPECT_EQ(bounds.bottom, 60);
  TV_FreeTM2D(map);
}

// The kinds' scale step puts a turned object's corners where the scale
// puts them on the page, to within the one rounding of storing them: half
// the longer diagonal of the turned frame's unit square, however far the
// scale reaches.
TEST_F(Shared, AScaledTurnedCornerLandsWithinOneRoundingOfWhereTheScalePutsIt) {
  // Equal angles give a plain rotation, unequal ones a skewed frame. The factors are millionths,
  // so 1370001 scales by 1.370001; the last case shrinks x to about an eighth while stretching y
  // more than seven times.
  const struct {
    int32_t angle1, angle2;
    int32_t xnum, ynum;  // over 1,000,000
  } cases[] = {{30000, 30000, 1370001, 810007}, {-45000, -45000, 2999999, 333333}, {0, 30000, 1234567, 1234567},
               {17500, 17500, 765431, 1987653}, {90000, 90000, 1100003, 900001},   {-120000, 15000, 3141593, 2718281},
               {30000, 30000, 123457, 7654321}};
  TM2D *map = TV_CreateTM2D(vlmApp);
  ASSERT_NE(map, nullptr);
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.angle1) + "/" + std::to_string(c.angle2));
    Object object{};
    object.angle1 = c.angle1, object.angle2 = c.angle2;
    // The odd units added to the centre and the corners keep them off round values, so that
    // storing the results really has something to round.
    object.centerx = 3 * kInch + 12345, object.centery = 2 * kInch + 6789;
    COORD x1 = kInch + 101, y1 = kInch + 57, x2 = 5 * kInch - 33, y2 = 3 * kInch + 911;
    TM2D *scale = TV_CreateTM2D(vlmApp), *before = TV_CreateTM2D(vlmApp);
    ASSERT_NE(scale, nullptr);
    ASSERT_NE(before, nullptr);
    // The two opposite moves use the same amounts, so the scale between them works about a point
    // away from the origin, and an error in handling the offset would show.
    TV_TranslateTM2D(scale, kInch / 3, 7 * kInch / 4);
    TV_ScaleTM2D(scale, c.xnum, 1000000, c.ynum, 1000000);
    TV_TranslateTM2D(scale, -kInch / 3, -7 * kInch / 4);
    TV_RotateTM2D(before, c.angle1, 1000, c.angle2, 1000, object.centerx, object.centery);
    // Where the scale puts the two corners, unrounded.
    double wanted[2][2] = {};
    const double corners[2][2] = {{double(x1), double(y1)}, {double(x2), double(y2)}};
    for (int i = 0; i < 2; ++i) {
      // The expected place is worked out in floating point: first the turn puts the corner on the
      // page, then the scale moves it. The second call reads and writes the same pair, carrying on
      // from the first result.
      TV_ApplyTM2DF(before, &wanted[i][0], &wanted[i][1], &corners[i][0], &corners[i][1]);
      TV_ApplyTM2DF(scale, &wanted[i][0], &wanted[i][1], &wanted[i][0], &wanted[i][1]);
    }
    // The corners go in as the object's own unturned coordinates and come back changed in place,
    // rounded to whole units.
    ASSERT_TRUE(talvenor::vlm::scaleCorners(&object, map, scale, x1, y1, x2, y2));
    TM2D *after = TV_CreateTM2D(vlmApp);
    ASSERT_NE(after, nullptr);
    // Built after the call, from the centre as scaleCorners leaves it. The map made before the
    // scale would put the stored corners in the wrong place if the centre moved.
    TV_RotateTM2D(after, c.angle1, 1000, c.angle2, 1000, object.centerx, object.centery);
    // Half the longer diagonal of the frame's unit square on the page.
    const auto onPage = [after](double x, double y) {
      double p[2] = {};
      TV_ApplyTM2DF(after, &p[0], &p[1], &x, &y);
      return std::pair{p[0], p[1]};
    };
    // The image of the origin is subtracted below, so that just the lengths of the half diagonals
    // count and not where the frame lies.
    const auto [ox, oy] = onPage(0, 0);
    const auto [ax, ay] = onPage(0.5, 0.5);
    const auto [bx, by] = onPage(0.5, -0.5);
    // Rounding shifts each stored coordinate by at most 0.5, so the worst shift is a half diagonal
    // of the unit square. Unturned or purely rotated that is about 0.707; a skew lengthens one
    // diagonal, hence the larger of the two. The 1e-6 allows for floating-point error.
    const double reach = std::max(std::hypot(ax - ox, ay - oy), std::hypot(bx - ox, by - oy)) + 1e-6;
    const double stored[2][2] = {{double(x1), double(y1)}, {double(x2), double(y2)}};
    for (int i = 0; i < 2; ++i) {
      const auto [sx, sy] = onPage(stored[i][0], stored[i][1]);
      EXPECT_LE(std::hypot(sx - wanted[i][0], sy - wanted[i][1]), reach) << "corner " << i;
    }
    TV_FreeTM2D(after);
    TV_FreeTM2D(before);
    TV_FreeTM2D(scale);
  }
  TV_FreeTM2D(map);
}

TEST_F(Shared, OnlyObjectsThatHoldTextAreContainerHits) {
  Object *box = drawBox("100 200 300 400");
  ASSERT_NE(box, nullptr);
  // Left equals right and top equals bottom, so this is a single point, well inside the drawn box.
  // The miss is therefore due to the kind and not to the position.
  const CBBox point{150, 250, 150, 250};
  Object *found = nullptr;
  int16_t kind = -1;
  EXPECT_EQ(VLM_ContainerInRange(nullptr, box, &point, &found, &kind), 0) << "a box holds no text";
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(VLM_RefreshContainer(box, nullptr, nullptr), 1);
  EXPECT_EQ(VLM_RefreshQContainer(box, nullptr, nullptr), 1);
}

// The rotation page on a requester of its own: angle fields, steppers,
// flips and toggles under the ids every edit palette gives them.
constexpr char kRotationPage[] = R"(
REQUESTER #500 L:Rotation NOCENTER
VBOX #1
 STRING #40 L:Rotation
 BUTTON #41 L:Step
 STRING #42 L:Slant
 BUTTON #43 L:Step
 STRING #44 L:Twist
 BUTTON #45 L:Step
 BUTTON #46 L:Flip
 BUTTON #47 L:Flip
 CHECKBOX #50 L:Lock
 CHECKBOX #51 L:Constrain
 CHECKBOX #52 L:Print
END
)";

// Gives each test a requester built from kRotationPage and a box to edit. Tests fill the fields or
// set the angles directly, then call the palette functions themselves rather than going through an
// event loop.
class RotationPage : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    writeFile(path("Page.rsc"), kRotationPage);
    resources = RSRC_CreateRsrcHandle(vlmApp, path("Page.rsc").c_str());
    ASSERT_NE(resources, nullptr);
    palette = TV_CreateRequesterRH(vlmApp, resources, 500);
    ASSERT_NE(palette, nullptr);
    object = drawBox("1 1 2 2");
    ASSERT_NE(object, nullptr);
  }

  // Goes backwards through SetUp: the requester is freed before the resources it was created from,
  // and the base fixture goes last.
  void TearDown() override {
    TV_FreeRequester(palette);
    RSRC_DestroyRsrcHandle(resources);
    ObjectTest::TearDown();
  }

  void setFields(const char *rotation, const char *slant, const char *twist) {
    TV_SetReqObjAttr(palette, 40, CTRLATTR_String, rotation, TAG_END);
    TV_SetReqObjAttr(palette, 42, CTRLATTR_String, slant, TAG_END);
    TV_SetReqObjAttr(palette, 44, CTRLATTR_String, twist, TAG_END);
  }

  std::string field(uint16_t id) {
    const auto *text = reinterpret_cast<const char *>(TV_GetReqObjAttr(palette, id, CTRLATTR_String));
    return text ? text : "";
  }

  // The command lines that the steps issue, as they are recorded.
  template <class Steps>
  std::string recorded(Steps steps) {
    // Recording is on just while the steps run, so commands issued in preparing a case stay out of
    // the result. The macro is collected after recording is switched off.
    TV_SetAppAttr(vlmApp, APPATTR_RecordMacro, 1, TAG_END);
    steps();
    TV_SetAppAttr(vlmApp, APPATTR_RecordMacro, 0, TAG_END);
    List *macro = TV_CreateAppMacro(vlmApp);
    // Zero-filled, so that the result is an empty string when there is no macro. At most 512 bytes
    // are kept, enough for the single commands tested here.
    char text[512] = {};
    if (macro) TV_ExtractMacro(macro, text, sizeof text);
    TV_FreeMacro(macro);
    return text;
  }

  // Builds the message a control on the page would send, without any user input. The palette reads
  // the id, and for steppers the data and qualifiers too.
  WinMsg control(uint16_t id, uintptr_t data = 18, uint16_t qualifiers = 0) {
    WinMsg message{};
    message.window = palette;
    message.type = WINMSG_CONTROL;
    message.id = id;
    message.data = data;
    message.qualifiers = qualifiers;
    return message;
  }

  RsrcHandle *resources = nullptr;
  WindowHandle *palette = nullptr;
  Object *object = nullptr;
};

TEST_F(RotationPage, FieldsBecomeRotateOrSkewCommands) {
  const std::string degrees = talvenor::vlm::programText(STR_DEGREES);
  struct Case {
    const char *rotation, *slant, *twist;
    std::string line;
  };
  // The first angle is rotation plus slant and the second is rotation plus twist. So 10, 5, 0
  // gives 15 and 10, which differ and need SKEW, while 10, 0, 0 gives 10 twice and ROTATE is
  // enough.
  for (const Case &c : {Case{"10", "0", "0", "ROTATE 10" + degrees}, Case{"10", "5", "0", "SKEW 15" + degrees},
                        Case{"0", "0", "0", ""}}) {
    SCOPED_TRACE(c.rotation + std::string(" ") + c.slant);
    object->angle1 = object->angle2 = 0;  // the commands recorded turn the object
    setFields(c.rotation, c.slant, c.twist);
    const std::string lines = recorded([&] { epobject_apply(palette, object); });
    // An empty expectation needs an equality check, because searching for an empty string succeeds
    // in any text.
    if (c.line.empty())
      EXPECT_EQ(lines, "") << "fields that say the object's angles issue nothing";
    else
      EXPECT_NE(lines.find(c.line), std::string::npos) << lines;
  }
  object->angle1 = object->angle2 = 0;
  setFields("10", "5", "0");
  EXPECT_NE(recorded([&] { epobject_apply(palette, object); }).find("15" + degrees + " 10" + degrees),
            std::string::npos)
      << "SKEW names both angles";
}

TEST_F(RotationPage, TheFieldsShowTheSmallerAngleAsTheRotation) {
  // The smaller angle, -10, becomes the rotation. The slant is then -10 - (-10) = 0 and the twist
  // 20 - (-10) = 30.
  object->angle1 = -10000;
  object->angle2 = 20000;
  epobject_set(palette, object);
  EXPECT_EQ(VLM_AtoAngle(field(40).c_str()), -10000) << field(40);
  EXPECT_EQ(VLM_AtoAngle(field(42).c_str()), 0) << field(42);
  EXPECT_EQ(VLM_AtoAngle(field(44).c_str()), 30000) << field(44);

  // 5 - 15 = -10 and 5 + 15 = 20, so the fields already match the object. Rewriting them would
  // replace what the user typed with another spelling of the same angles.
  setFields("5", "-15", "15");  // the same two angles, said otherwise
  epobject_set(palette, object);
  EXPECT_EQ(VLM_AtoAngle(field(40).c_str()), 5000) << "fields that say the angles stay";

  object->flags |= OBFLAG_LOCKED | OBFLAG_NOPRINT;
  epobject_set(palette, object);
  EXPECT_EQ(TV_GetReqObjAttr(palette, 50, CTRLATTR_State), 1u);
  EXPECT_EQ(TV_GetReqObjAttr(palette, 51, CTRLATTR_State), 0u);
  EXPECT_EQ(TV_GetReqObjAttr(palette, 52, CTRLATTR_State), 1u) << "the print toggle is on for a non-printing object";
}

TEST_F(RotationPage, ButtonsStepFlipAndToggle) {
  const std::string degrees = talvenor::vlm::programText(STR_DEGREES);
  setFields("0", "0", "0");
  struct Case {
    uint16_t id;
    uintptr_t data;
    uint16_t qualifiers;
    std::string line;
  };
  // The two stepper cases differ in both data and qualifiers: 18 alone asks for 5 degrees, 19 with
  // shift for -0.5.
  for (const Case &c :
       {Case{50, 18, 0, "LOCK"}, Case{51, 18, 0, "EDITOBJECT CONSTRAIN"}, Case{52, 18, 0, "EDITOBJECT NOPRINT"},
        Case{41, 18, 0, "ROTATE 5" + degrees}, Case{41, 19, QUAL_SHIFT, "ROTATE -0.5" + degrees}}) {
    SCOPED_TRACE(c.line);
    object->angle1 = object->angle2 = 0;
    setFields("0", "0", "0");
    WinMsg message = control(c.id, c.data, c.qualifiers);
    EXPECT_NE(recorded([&] { epobject_event(palette, &message, object); }).find(c.line), std::string::npos);
  }
  // Set directly, so that the button's other direction is tested whatever the earlier commands did
  // to the object.
  object->flags |= OBFLAG_LOCKED;
  WinMsg unlock = control(50);
  EXPECT_NE(recorded([&] { epobject_event(palette, &unlock, object); }).find("UNLOCK"), std::string::npos);

  setFields("30", "0", "0");
  WinMsg flip = control(46);
  epobject_event(palette, &flip, object);
  // The flip negates the rotation and sets a slant of 180. The first angle thus goes from 30 to
  // -30 + 180 = 150, its mirror image across the vertical.
  EXPECT_EQ(VLM_AtoAngle(field(40).c_str()), -30000);
  EXPECT_EQ(VLM_AtoAngle(field(42).c_str()), 180000);
}

// The source is composed first, so the copy takes what the frame shows
// now, however stale its range was.
TEST_F(FrameCopies, ACopiedFrameTakesTheTextItShowsWithCopiesOfItsInlineObjects) {
  Object *first = frame("1 1 2.5 1.5");
  Object *second = frame("1 3 2.5 5");
  Object *anchored = drawBox("0 0 0.1 0.1");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(anchored, nullptr);
  // The box is drawn on the page and must leave the page's list before it is linked into the
  // article's, where an inline command can find it by id.
  ASSERT_EQ(VLM_RemoveObject(anchored, nullptr), 1);
  ASSERT_EQ(VLM_AddOBTail(article, anchored, nullptr), 1);
  anchored->flags |= OBFLAG_ATTACHED;
  TextStream body;
  // The second inline command names no object the article holds: the copy
  // leaves it out.
  body.chars(U"ab")
      .command(TEXT_INLINEOBJECT, TEXTFLAG_INLINE, TextStream::values({anchored->id}))
      .command(TEXT_INLINEOBJECT, TEXTFLAG_INLINE, TextStream::values({anchored->id + 1000}))
      .chars(U"cd ");
  // 60 times 12 characters is 720, far more than a frame half an inch high can show, so the text
  // runs on into the second frame.
  for (int i = 0; i < 60; ++i) body.chars(U"lorem ipsum ");
  setText(body);
  containerOf(first)->gutter = kInch / 8;

  Object *copy = copyOf(first);
  ASSERT_NE(copy, nullptr);
  Article *copied = articleOf(copy);
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, article);
  EXPECT_NE(copy->flags & OBFLAG_TEXTFRAME, 0u);
  EXPECT_EQ(containerOf(copy)->gutter, kInch / 8) << "the frame's settings go with it";
  // Read after the copy, because copying composes the source and may move its range. The range
  // counts bytes of the encoded text, which is why its end is compared with the byte length.
  const Container *shown = containerOf(first);
  ASSERT_GT(shown->textend, shown->textstart);
  ASSERT_LT(shown->textend, static_cast<uint32_t>(talvenor::vlm::textBytes(article->text).length))
      << "the first frame shows part of the text";
  std::vector<uint32_t> ids;
  EXPECT_EQ(read(copied, &ids), textOf(shown->textstart, shown->textend));
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_NE(ids[0], anchored->id);
  auto *inlineCopy = static_cast<Object *>(TV_FirstNode(copied->anchored));
  ASSERT_NE(inlineCopy, nullptr);
  EXPECT_EQ(inlineCopy->id, ids[0]);
  EXPECT_EQ(inlineCopy->kind, KIND_BOX);
  // An inline object's attachment is its own address, so the copy must point to itself and not to
  // the object it was copied from.
  EXPECT_EQ(inlineCopy->attachment, reinterpret_cast<uintptr_t>(inlineCopy));
  EXPECT_NE(inlineCopy->flags & OBFLAG_ATTACHED, 0u);
  EXPECT_EQ(TV_CountNodes(article->anchored), 1) << "the source keeps its own";

  Object *later = copyOf(second);
  ASSERT_NE(later, nullptr);
  Article *laterText = articleOf(later);
  ASSERT_NE(laterText, nullptr);
  // read appends to the list, so ids from the first copy would otherwise be counted again.
  ids.clear();
  const Container *range = containerOf(second);
  EXPECT_EQ(read(laterText, &ids), textOf(range->textstart, range->textend));
  // Both inline commands stand at the start of the text, in the first frame's range. A copy of the
  // second frame must therefore bring neither inline ids nor anchored objects.
  EXPECT_TRUE(ids.empty());
  EXPECT_TRUE(TV_IsListEmpty(laterText->anchored));
}

}  // namespace
