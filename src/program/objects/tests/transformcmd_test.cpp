// The Transform command on boxes drawn by script: in place and as series of
// copies that move, turn, scale, run across pages and fade their paint; its
// undo step, its bad input and a series that fails half-way.
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/common.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "paint/paint.h"
#include "tests/fsd_fixture.h"
#include "tests/object_fixture.h"

namespace transformcmd_test {
namespace {

// A box's bounds as position plus size, so an expectation can be read off the drawing words: "1 1
// 2 2" becomes left 1, top 1, 1 wide and 1 high, in inches. Equality is exact; tests that must
// allow for rounding compare single fields with EXPECT_NEAR instead.
struct Extent {
  COORD left, top, width, height;
  bool operator==(const Extent &o) const {
    return std::tie(left, top, width, height) == std::tie(o.left, o.top, o.width, o.height);
  }
};

// Lets a failed EXPECT_EQ print the numbers instead of raw bytes. It has to stay in the namespace
// of Extent, where the test framework's argument-dependent lookup finds it.
std::ostream &operator<<(std::ostream &out, const Extent &e) {
  return out << "{" << e.left << " " << e.top << " " << e.width << "x" << e.height << "}";
}

// What a transform changes in a box.
struct Shape {
  // These are the stored fields, compared as they stand, whereas Extent is what the object reports
  // as its bounds. Angles are in thousandths of a degree: ROTATE 30 is expected as 30000.
  COORD x1, y1, x2, y2;
  int32_t angle1, angle2;
  COORD centerx, centery;
  bool operator==(const Shape &o) const {
    return std::tie(x1, y1, x2, y2, angle1, angle2, centerx, centery) ==
           std::tie(o.x1, o.y1, o.x2, o.y2, o.angle1, o.angle2, o.centerx, o.centery);
  }
};

std::ostream &operator<<(std::ostream &out, const Shape &s) {
  return out << "{" << s.x1 << " " << s.y1 << " " << s.x2 << " " << s.y2 << " turned " << s.angle1 << "/" << s.angle2
             << " about " << s.centerx << "," << s.centery << "}";
}

class TransformCommand : public ObjectTest {
 protected:
  // Valid only for an object that really is a Box, because the cast is unchecked. The corners are
  // read from the Box, the angles and the centre from the Object part.
  static Shape shapeOf(Object *object) {
    const Box &b = *reinterpret_cast<Box *>(object);
    return {b.x1, b.y1, b.x2, b.y2, object->angle1, object->angle2, object->centerx, object->centery};
  }

  // The object's coordinate bounds on its page.
  static Extent extentOf(Object *object) {
    // The bounds come back through the event's box argument, so it is cleared before the event is
    // sent. The map is made for this one question and has to be freed here, after the event has
    // used it.
    CBBox box;
    VLM_ClearCBBox(&box);
    TM2D *map = VLM_CreateObjectParentPageTM2D(object);
    VLM_ObjectEvent(object, OBJEVENT_COORDBBOX, OBJTAG_Box, &box, OBJTAG_TM2D, map, TAG_END);
    TV_FreeTM2D(map);
    return {box.left, box.top, box.right - box.left, box.bottom - box.top};
  }

  std::string newestStep() { return run("GetUndo") ? resultText() : "<none>"; }

  // The objects on page 1 that were not there before, back to front.
  std::vector<Object *> madeOnPage1(const std::vector<Object *> &before) {
    // Objects are told apart by pointer and keep their order on the page, so the result can be
    // compared directly with a list of copies.
    std::vector<Object *> made;
    for (Object *o : objectsOf(page1->objects))
      if (std::find(before.begin(), before.end(), o) == before.end()) made.push_back(o);
    return made;
  }

  // The copies in the order the command made them, from its IDLIST.
  std::vector<Object *> idsOf(const std::string &name) {
    // The ids are looked up afresh, and one without a living object gives a null entry. With a
    // single source, entry i is copy i + 1, which the series tests rely on when they compute the
    // expected place from the index.
    std::vector<Object *> objects;
    for (int32_t id : integers(name)) objects.push_back(talvenor::vlm::objectOfId(std::to_string(id).c_str()));
    return objects;
  }
};

// --------------------------------------------------------------- in place

TEST_F(TransformCommand, WithoutCopiesTheTargetsThemselvesChangeInOneStep) {
  // The offsets are in page coordinates, the angles in thousandths of a degree. A row with an
  // angle is checked for its angles alone, so its zero offsets claim nothing.
  struct Case {
    const char *copies;
    const char *words;  // after the targets
    COORD dx, dy;
    int32_t angle1, angle2;
  };
  // The object size is that of the targets together. The boxes span 1 to 4 across and 1 to 3 down,
  // so +OBJECTWIDTH moves them by 3 inches and -OBJECTHEIGHT by 2 inches upwards. Where ROTATE and
  // SKEW meet, ROTATE 30 sets both angles to 30000; SKEW 10 20 alone sets them separately.
  const Case cases[] = {
      {"0", "OFFSET 1 0", kInch, 0, 0, 0},
      {"none", "OFFSET 1 0", kInch, 0, 0, 0},  // not a number: in place
      {"0", "OFFSET 1", 0, 0, 0, 0},           // a keyword needs all its values
      {"0", "+OBJECTWIDTH", 3 * kInch, 0, 0, 0},
      {"0", "-OBJECTHEIGHT OFFSET 0.5 0", kInch / 2, -2 * kInch, 0, 0},
      {"0", "ROTATE 30 SKEW 10 20", 0, 0, 30000, 30000},  // SKEW only without ROTATE
      {"0", "SKEW 10 20", 0, 0, 10000, 20000},
      {"0", "SCALE 200", 0, 0, 0, 0},  // one value: no scaling
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.copies) + " " + c.words);
    // A fresh document for each row, so that the object count of 2 below proves that no copies
    // were made.
    makeDocument();
    Object *a = drawBox("1 1 2 2"), *b = drawBox("3 2 4 3");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const Shape before = shapeOf(a);
    // Drops the steps of the two drawings; the single step counted below is then the command's
    // own.
    VLM_ClearUndo(document);
    ASSERT_EQ(run(std::string("Transform ") + c.copies + " " + idList({a, b}) + " " + c.words), 1) << errorText();
    // In place the result counts the targets; in a series it counts the copies made.
    EXPECT_EQ(resultInt(), 2) << "the targets transformed";
    EXPECT_EQ(objectsOf(page1->objects).size(), 2u) << "no copies";
    const Shape after = shapeOf(a);
    if (c.angle1 || c.angle2) {
      EXPECT_EQ(std::make_pair(after.angle1, after.angle2), std::make_pair(c.angle1, c.angle2));
    } else {
      EXPECT_EQ(after.x1 - before.x1, c.dx);
      EXPECT_EQ(after.y1 - before.y1, c.dy);
      // The unchanged width is what shows that a SCALE with a single value was ignored, since the
      // offsets would not tell.
      EXPECT_EQ(after.x2 - after.x1, before.x2 - before.x1);
    }
    EXPECT_EQ(document->undocount, 1);
    EXPECT_EQ(newestStep(), "Transform");
    ASSERT_EQ(run("Undo"), 1);
    // The undo has to restore corners, angles and centre together, so the whole Shape is compared.
    EXPECT_EQ(shapeOf(a), before);
  }
}

// Scale factors keep their width: beyond 6553.5 % (16 bits of tenths) and
// below 0, where the box turns over.
TEST_F(TransformCommand, ScalesOfAnyWidthKeepTheirFactor) {
  // The sizes are 64 bits wide so that the product with kInch below is worked out in 64 bits.
  struct Case {
    const char *scale;
    int64_t width, height;  // the 1-inch box's, in thousandths of an inch
  };
  // In tenths of a percent 7000 % is 70000, which cut to 16 bits would leave 4464, or 446.4 %.
  // Likewise 6553.6 % is 65536 and would leave 0, a box without width. The negative factor must
  // keep its sign and still give a positive width.
  const Case cases[] = {
      {"SCALE 10000 100", 100000, 1000},
      {"SCALE 100 7000", 1000, 70000},
      {"SCALE 6553.6 100", 65536, 1000},  // 16 low bits of 0
      {"SCALE -100 100", 1000, 1000},     // turned over, as wide as before
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.scale);
    makeDocument();
    Object *box = drawBox("1 1 2 2");
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(run(std::string("Transform 0 OBJECTID ") + idOf(box) + " " + c.scale), 1) << errorText();
    const Extent after = extentOf(box);
    // Multiplied before it is divided, or 65536 thousandths would be cut to 65 inches. The
    // tolerance of 2 coordinate units leaves room for rounding.
    EXPECT_NEAR(after.width, c.width * kInch / 1000, 2);
    EXPECT_NEAR(after.height, c.height * kInch / 1000, 2);
  }
}

// ------------------------------------------------------------------ series

TEST_F(TransformCommand, CopiesWithTheObjectWidthLieSideBySideAndAreNotSelected) {
  Object *box = drawBox("1 1 2 2");
  ASSERT_NE(box, nullptr);
  // The command below names no target and so works on the selection; this makes sure that the
  // drawn box is in it.
  ASSERT_EQ(selected(), std::vector<Object *>{box});
  ASSERT_EQ(run("Transform 3 +OBJECTWIDTH IDLIST ids"), 1) << errorText();
  EXPECT_EQ(resultInt(), 3);
  const std::vector<Object *> copies = idsOf("ids");
  ASSERT_EQ(copies.size(), 3u);
  for (size_t i = 0; i < copies.size(); ++i) {
    ASSERT_NE(copies[i], nullptr);
    // The source starts at 1 inch and is 1 inch wide, so copy 1 (i = 0) starts at 2 inches and
    // copy 3 at 4 inches.
    EXPECT_EQ(extentOf(copies[i]), (Extent{static_cast<COORD>(i + 2) * kInch, kInch, kInch, kInch})) << i;
  }
  // The page is listed back to front and the ids in the order made, so equality means that a later
  // copy lies in front of an earlier one.
  EXPECT_EQ(madeOnPage1({box}), copies) << "each in front of its source";
  EXPECT_TRUE(selected().empty());
  // A series leaves its source where it was, unlike the same words with a count of 0.
  EXPECT_EQ(extentOf(box), (Extent{kInch, kInch, kInch, kInch}));
}

TEST_F(TransformCommand, EachCopyTurnsFurtherAboutACentreThatTravelsWithTheTurningOffset) {
  // The steps build on one another: entry i is applied to a box that already went through the
  // entries before it, and the result must match copy i + 1.
  struct Case {
    const char *words;
    // The Rotate and Move lines that take a fresh box where each copy lies.
    std::vector<std::string> steps;
  };
  // In the second row the centre moves by the offset just used: from (3, 3) by (1, 0) to (4, 3),
  // then by (0, -1) to (4, 2). Since y grows downwards, the quarter turn of (1, 0) points up, to
  // (0, -1).
  const Case cases[] = {
      {"4 ROTATE 90 ABOUT 3 3",
       {"Rotate 90 ABOUT 3 3", "Rotate 90 ABOUT 3 3", "Rotate 90 ABOUT 3 3", "Rotate 90 ABOUT 3 3"}},
      // The offset turns with the copies: (1, 0), then (0, -1), (-1, 0).
      {"3 ROTATE 90 ABOUT 3 3 OFFSET 1 0",
       {"Rotate 90 ABOUT 3 3;Move NOSNAP OFFSET 1 0", "Rotate 90 ABOUT 4 3;Move NOSNAP OFFSET 0 -1",
        "Rotate 90 ABOUT 4 2;Move NOSNAP OFFSET -1 0"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.words);
    makeDocument();
    Object *box = drawBox("1.5 1.5 2.5 2");
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(run(std::string("Transform ") + c.words + " IDLIST ids"), 1) << errorText();
    const std::vector<Object *> copies = idsOf("ids");
    ASSERT_EQ(copies.size(), c.steps.size());
    // Drawn after the series has run, so that it is not among the targets, and from the same words
    // as the source, so that both start from equal shapes.
    Object *probe = drawBox("1.5 1.5 2.5 2");
    ASSERT_NE(probe, nullptr);
    for (size_t i = 0; i < copies.size(); ++i) {
      std::string lines = c.steps[i];
      for (size_t at = 0; at != std::string::npos;) {
        const size_t end = lines.find(';', at);
        // Runs the lines between semicolons one at a time. For the last one the end is npos, and
        // substr cuts the oversized length at the end of the string.
        ASSERT_EQ(run(lines.substr(at, end - at) + " OBJECTID " + idOf(probe)), 1);
        at = end == std::string::npos ? end : end + 1;
      }
      EXPECT_EQ(shapeOf(copies[i]), shapeOf(probe)) << "copy " << i + 1;
      // The angle starts again at a full circle: the fourth quarter turn is 360000 and is stored
      // as 0.
      EXPECT_EQ(copies[i]->angle1, static_cast<int32_t>(((i + 1) * 90000) % 360000)) << "copy " << i + 1;
    }
  }
}

TEST_F(TransformCommand, TheScaleAxesTurnWithTheRotation) {
  Object *box = drawBox("2 2 3 3");
  ASSERT_NE(box, nullptr);
  // The turn is applied before the scaling. A quarter turn leaves the square as it was, so copy 1
  // is simply 2 inches wide and 1 high, from 1.5 to 3.5 across.
  ASSERT_EQ(run("Transform 2 SCALE 200 100 ROTATE 90 IDLIST ids"), 1) << errorText();
  const std::vector<Object *> copies = idsOf("ids");
  ASSERT_EQ(copies.size(), 2u);
  // About the box's centre (2.5, 2.5): first twice as wide, then (turned
  // once more) twice as tall as the first copy after its turn.
  EXPECT_EQ(extentOf(copies[0]), (Extent{3 * kInch / 2, 2 * kInch, 2 * kInch, kInch}));
  // The second turn makes the 2 by 1 shape 1 wide and 2 high. The axes have turned with it, so the
  // factor of 200 now acts downwards: 4 inches high, from 0.5 to 4.5 about the centre at 2.5.
  EXPECT_EQ(extentOf(copies[1]), (Extent{2 * kInch, kInch / 2, kInch, 4 * kInch}));
}

TEST_F(TransformCommand, StackPutsCopiesBehindTheirSourceOnlyForInBack) {
  struct Case {
    const char *words;
    bool infront;
  };
  // Case does not matter for INBACK. An unknown word, a STACK without its value and no STACK at
  // all give the same result: the copy goes in front.
  for (const Case &c : {Case{"STACK inback", false}, Case{"STACK BEHIND", true}, Case{"STACK", true}, Case{"", true}}) {
    SCOPED_TRACE(c.words);
    makeDocument();
    Object *box = drawBox("1 1 2 2");
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(run(std::string("Transform 1 OFFSET 1 0 ") + c.words), 1) << errorText();
    const std::vector<Object *> onPage = objectsOf(page1->objects);
    ASSERT_EQ(onPage.size(), 2u);
    // Index 0 is the backmost object, so the source is found there when the copy lies in front of
    // it.
    EXPECT_EQ(onPage[c.infront ? 0 : 1], box);
  }
}

TEST_F(TransformCommand, PageOffsetPutsEachCopyThatManyPagesOn) {
  // Spreads are paired again when a page is made, and that pairing is not
  // recorded: the pages are made first.
  ASSERT_NE(VLM_AutoPage(&document->le, 4, nullptr), nullptr);
  Object *onFirst = drawBox("1 1 2 2 PAGE 1");
  ASSERT_NE(onFirst, nullptr);
  ASSERT_EQ(run("Transform 3 PAGEOFFSET 1 IDLIST ids OBJECTID " + idOf(onFirst)), 1) << errorText();
  const std::vector<Object *> copies = idsOf("ids");
  ASSERT_EQ(copies.size(), 3u);
  const void *pages[] = {page2, VLM_FindPage(&document->le, 3), VLM_FindPage(&document->le, 4)};
  for (size_t i = 0; i < copies.size(); ++i) {
    EXPECT_EQ(VLM_TrueParentPG(copies[i]), pages[i]) << i;
    // The same place on each page, whether it stands alone or in a spread.
    CBBox rect;
    // The page's own corner is taken off because a page in a spread need not start at 0, while the
    // box has to keep its distance of 1 inch from that corner.
    VLM_GetPageDimensions(VLM_TrueParentPG(copies[i]), &rect);
    const Extent e = extentOf(copies[i]);
    EXPECT_EQ(e.left - rect.left, kInch) << i;
    EXPECT_EQ(e.top - rect.top, kInch) << i;
  }
  ASSERT_EQ(run("Undo"), 1);
  // This has to come before the next Transform: a new step empties the redo list, which holds the
  // step that could bring these copies back.
  for (Object *copy : copies) EXPECT_EQ(talvenor::vlm::objectOfId(idOf(copy).c_str()), nullptr);

  // A step before the first page lands on the first.
  ASSERT_EQ(run("Transform 1 PAGEOFFSET -5 IDLIST ids OBJECTID " + idOf(onFirst)), 1) << errorText();
  const std::vector<Object *> back = idsOf("ids");
  ASSERT_EQ(back.size(), 1u);
  // Page 1 plus -5 would be page -4; the target is held at the first page and the command still
  // succeeds.
  EXPECT_EQ(VLM_TrueParentPG(back[0]), page1);
}

TEST_F(TransformCommand, PageOffsetFromTheLastPageMakesTheNextOne) {
  // Replaces the document by one with a single page. The check for page 2 further down guards that
  // start; without it, a page found after the command would not prove that the command made it.
  document = VLM_TestCreateDocument(1, 0);
  ASSERT_NE(document, nullptr);
  Object *box = drawBox("1 1 2 2");
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(VLM_FindPage(&document->le, 2), nullptr);
  ASSERT_EQ(run("Transform 1 PAGEOFFSET 1 IDLIST ids"), 1) << errorText();
  Page *made = VLM_FindPage(&document->le, 2);
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(idsOf("ids").size(), 1u);
  EXPECT_EQ(VLM_TrueParentPG(idsOf("ids")[0]), made);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(VLM_FindPage(&document->le, 2), nullptr) << "undo takes the page back too";
}

// ------------------------------------------------------------------ fading

namespace fade {

// The process inks are derived from the same three values, so both descriptions of the colour
// agree. Starting from a zeroed record keeps unset fields equal between calls, which the byte
// comparisons depend on.
ColorEdit rgb(uint16_t r, uint16_t g, uint16_t b) {
  ColorEdit color{};
  color.flags = FSCOLOR_DEFINED;
  color.tint = 10000;
  color.blend = FSBLEND_NONE;
  color.model = FSMODEL_RGB;
  color.values.components[0] = r, color.values.components[1] = g, color.values.components[2] = b;
  TVD_RGBtoCMYK(r, g, b, &color.process[0], &color.process[1], &color.process[2], &color.process[3]);
  color.definitiontint = 10000;
  return color;
}

// Fill and stroke share one colour, while weight and screen frequency are free, so a test can
// watch a colour, a length and a setting change independently. What is not set here comes from the
// default record.
FillStrokeEdit paint(const ColorEdit &fill, int32_t weight, int32_t frequency) {
  FillStrokeEdit record{};
  VLM_DefaultFillStrokeEdit(&record);
  record.fill.colors[0] = fill;
  record.strokes[0].weight = weight;
  record.strokes[0].fill.colors[0] = fill;
  record.screens[0].frequency = frequency;
  return record;
}

// The paint as Transform writes it: colours by definition.
std::vector<uint8_t> built(const FillStrokeEdit &record) {
  CommandStringBuilder *b = TV_BeginCommandString();
  BuildFillStrokeAttr(b, &record, FSBUILD_BYNAME);
  uint32_t length = 0;
  uint8_t *bytes = TV_EndCommandString(b, &length);
  std::vector<uint8_t> out(bytes, bytes + length);
  TV_MFree(bytes);
  return out;
}

// Returns a copy, which stays valid when the object's paint changes later. An object without a
// stream gives an empty vector.
std::vector<uint8_t> paintOf(Object *object) {
  uint32_t length = 0;
  const uint8_t *stream = talvenor::vlm::fsdStream(object->fsd, &length);
  return stream ? std::vector<uint8_t>(stream, stream + length) : std::vector<uint8_t>();
}

}  // namespace fade

TEST_F(TransformCommand, FadingCopiesEndOnTheFadeToPaint) {
  Object *box = drawBox("1 1 2 2");
  ASSERT_NE(box, nullptr);
  // Both flags are needed for the whole paint to fade; further down the fill flag is cleared to
  // show that the fill is then left out.
  box->flags |= OBFLAG_FILLED | OBFLAG_STROKED;
  const FillStrokeEdit source = fade::paint(fade::rgb(10000, 0, 0), 10000, 1000);
  const std::vector<uint8_t> sourceBytes = fade::built(source);
  ASSERT_EQ(VLM_SetObjectFSD(box, sourceBytes.data(), static_cast<uint32_t>(sourceBytes.size()), nullptr), 1);
  // The paint to end on is a setting of the document. The FADETO word in the command merely
  // switches the fading on.
  document->transform.fadeto = fade::paint(fade::rgb(0, 0, 10000), 60000, 2000);

  ASSERT_EQ(run("Transform 5 OFFSET 1 0 FADETO true IDLIST ids"), 1) << errorText();
  EXPECT_EQ(resultInt(), 5);
  const std::vector<Object *> copies = idsOf("ids");
  ASSERT_EQ(copies.size(), 5u);
  // Compared as bytes, so the last copy may not be off by even a rounding error from the fade-to
  // paint.
  EXPECT_EQ(fade::paintOf(copies[4]), fade::built(document->transform.fadeto)) << "exactly the fade-to paint";
  for (size_t i = 0; i < copies.size(); ++i) {
    SCOPED_TRACE("copy " + std::to_string(i + 1));
    const std::vector<uint8_t> bytes = fade::paintOf(copies[i]);
    const FillStrokeEdit read = readRecord(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // Half of 5 is 2: only the first copy keeps the source's screens.
    EXPECT_EQ(read.screens[0].frequency, i == 0 ? 1000 : 2000);
    // Each copy fades from the source, not from the copy before it.
    EXPECT_EQ(read.fill.colors[0].values.components[0], static_cast<int32_t>(10000 - 2000 * (i + 1)));
    // Red falls by 2000 a copy (8000, 6000, down to 0) and the weight grows by 10000 (20000 up to
    // 60000): a fifth of the distance each time.
    EXPECT_EQ(read.strokes[0].weight, static_cast<int32_t>(10000 + 10000 * (i + 1)));
  }
  EXPECT_EQ(fade::paintOf(box), sourceBytes) << "the source keeps its paint";

  // Without FADETO TRUE the copies keep the source's paint.
  ASSERT_EQ(run("Transform 2 FADETO yes IDLIST ids OBJECTID " + idOf(box)), 1) << errorText();
  for (Object *copy : idsOf("ids")) EXPECT_EQ(fade::paintOf(copy), sourceBytes);

  // A source that is not filled fades only its strokes.
  box->flags &= ~OBFLAG_FILLED;
  ASSERT_EQ(run("Transform 2 FADETO TRUE IDLIST ids OBJECTID " + idOf(box)), 1) << errorText();
  const std::vector<uint8_t> unfilled = fade::paintOf(idsOf("ids")[0]);
  const FillStrokeEdit read = readRecord(unfilled.data(), static_cast<uint32_t>(unfilled.size()));
  EXPECT_EQ(read.fill.colors[0].values.components[0], 10000);
  // The first of two copies is halfway: the weight between 10000 and 60000 is 35000, while the
  // fill above still has the source's 10000.
  EXPECT_EQ(read.strokes[0].weight, 35000);

  VLM_ClearUndo(document);
  const std::vector<Object *> before = objectsOf(page1->objects);
  ASSERT_EQ(run("Transform 5 FADETO TRUE OBJECTID " + idOf(box)), 1);
  EXPECT_EQ(objectsOf(page1->objects).size(), before.size() + 5);
  ASSERT_EQ(run("Undo"), 1);
  // Pointers and order are compared, so the earlier copies must also be back in their places in
  // the stack.
  EXPECT_EQ(objectsOf(page1->objects), before) << "one undo removes every copy";
}

// ------------------------------------------------------- events and failures

TEST_F(TransformCommand, CopiesChangeWithoutRecordsTargetsInPlaceWithThem) {
  startWithLog();
  Object *source = logged(page1);
  Object *copy = logged(page1);
  ASSERT_NE(source, nullptr);
  ASSERT_NE(copy, nullptr);
  // The logged object is handed out as the duplicate, so the events that the command sends to its
  // copy end up in the same log.
  log.answers[OBJEVENT_DUPLICATE] = reinterpret_cast<uintptr_t>(copy);
  struct Case {
    const char *words;
    bool recorded;
  };
  for (const Case &c : {Case{"1", false}, Case{"0", true}}) {
    SCOPED_TRACE(c.words);
    // Starts the log again for this row, so that the events of the row before are not counted.
    log.count = 0;
    ASSERT_EQ(run(std::string("Transform ") + c.words + " ROTATE 10 SCALE 50 50 OFFSET 1 1 OBJECTID " + idOf(source)),
              1)
        << errorText();
    std::vector<uint32_t> changes;
    for (int32_t i = 0; i < log.count; ++i) {
      const ObjectLogEntry &e = log.entries[i];
      if (e.event != OBJEVENT_ROTATE && e.event != OBJEVENT_SCALE && e.event != OBJEVENT_NUDGE) continue;
      if (changes.size() == 3) break;  // re-homing may move it again
      changes.push_back(e.event);
      // The capture tag is what lets a change be recorded. A target changed in place needs it to
      // be restored; a copy does not, because undo takes the whole copy away.
      EXPECT_EQ(loggedTag(e, OBJTAG_Capture).has_value(), c.recorded) << e.event;
      EXPECT_TRUE(loggedTag(e, OBJTAG_TM2D).has_value()) << e.event;
    }
    // The order matters as well as the set: the turn comes before the scaling and the move last,
    // which the expected shapes in the series tests depend on.
    EXPECT_EQ(changes, (std::vector<uint32_t>{OBJEVENT_ROTATE, OBJEVENT_SCALE, OBJEVENT_NUDGE}));
  }
}

TEST_F(TransformCommand, BadInputChangesNothing) {
  struct Case {
    const char *line;
    bool selected;
    uint32_t error;
  };
  // In the last row a box is selected and still must not be used: an id that is not found is an
  // error and does not fall back to the selection.
  const Case cases[] = {
      {"Transform", true, ERR_INVALIDPARAMETER},
      {"Transform 2", false, ERR_NOSELECTION},
      {"Transform 2 OBJECTID 999999", true, ERR_NOOBJECT},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    makeDocument();
    Object *box = drawBox("1 1 2 2");
    ASSERT_NE(box, nullptr);
    if (!c.selected) VLM_ClearSelection(document);
    const Shape before = shapeOf(box);
    // Clears the step of the drawing, so that the count of 0 below shows that the refused command
    // stored none.
    VLM_ClearUndo(document);
    EXPECT_EQ(run(c.line), 0);
    EXPECT_EQ(error(), c.error);
    EXPECT_EQ(shapeOf(box), before);
    EXPECT_EQ(objectsOf(page1->objects).size(), 1u);
    EXPECT_EQ(document->undocount, 0);
  }
}

TEST_F(TransformCommand, AKindThatCannotCopyEndsTheSeriesWithAStepThatUndoesTheCopiesMade) {
  startWithLog();
  Object *box = drawBox("1 1 2 2");
  ASSERT_NE(box, nullptr);
  Object *uncopyable = logged(page1);
  ASSERT_NE(uncopyable, nullptr);
  // An answer of 0 to the duplicate event means that no copy was made.
  log.answers[OBJEVENT_DUPLICATE] = 0;
  VLM_ClearUndo(document);
  // The series goes round by round over the targets. Round 1 copies the box and then fails at the
  // second object, which leaves 2 + 1 = 3 objects; finishing the box first would have left 5.
  EXPECT_EQ(run("Transform 3 OFFSET 1 0 IDLIST ids " + idList({box, uncopyable})), 0);
  EXPECT_EQ(objectsOf(page1->objects).size(), 3u) << "the box's first copy was made";
  // The list of ids is not written when the command fails, so a script cannot mistake a partial
  // series for a full one.
  EXPECT_EQ(variable("ids"), nullptr);
  // Although the command answers 0, the copy it made stays on the page, so a step must exist to
  // take it away.
  EXPECT_EQ(document->undocount, 1);
  EXPECT_EQ(newestStep(), "Transform");
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(objectsOf(page1->objects), (std::vector<Object *>{box, uncopyable}));

  // Nothing copied: no step at all.
  EXPECT_EQ(run("Transform 3 OBJECTID " + idOf(uncopyable)), 0);
  EXPECT_EQ(document->undocount, 0);
}

}  // namespace
}  // namespace transformcmd_test
