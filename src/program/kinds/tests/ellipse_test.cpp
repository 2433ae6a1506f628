// Ellipses, arcs and pies: the commands with their type words and angles,
// bounds that follow the arc, the fill of an arc's wedge beside the stroke
// of its arc, scaling, undo and the host functions.
#include <cstring>
#include <string>
#include <vector>

#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "shell/shell.h"
#include "tests/object_fixture.h"

namespace ellipse_test {
namespace {

// Draws ellipses, arcs and pies through text commands and host functions, then checks the stored
// geometry, display boxes, painted pixels, undo and hit tests. Each test makes an object, usually
// with drawEllipse, and reads it through ellipseOf. Angles are held in thousandths of a degree,
// with 0 pointing right and 90 up while y grows downwards. Display boxes are read only after bound
// has run, and flags or paint that affect the box are set before it.
constexpr COORD kPoint = 25400;

// The cast checks nothing, so the object must be non-null and of the ellipse kind; callers assert
// the pointer first.
Ellipse &ellipseOf(Object *object) { return *reinterpret_cast<Ellipse *>(object); }

class Ellipses : public ObjectTest {
 protected:
  // A command that succeeds leaves the new object's id as its integer result, and the id is turned
  // into text to look the object up. A failed command gives nullptr.
  Object *drawEllipse(const std::string &words) {
    if (!run("DrawEllipse " + words)) return nullptr;
    return talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
  }

  // Sends the bound event with a fresh map. The ASSERT needs a void function and leaves only this
  // helper, so a failed test body still runs on.
  static void bound(Object *object) {
    TM2D *map = TV_CreateTM2D(vlmApp);
    ASSERT_EQ(VLM_ObjectEvent(object, OBJEVENT_BOUND, OBJTAG_TM2D, map, TAG_END), 1u);
    TV_FreeTM2D(map);
  }

  // A grey fill and a black stroke of 4 points.
  static void paint(Object *object) {
    FillStrokeEdit edit{};
    VLM_DefaultFillStrokeEdit(&edit);
    VLM_DefaultGrayColor(&edit.fill.colors[0]);
    edit.strokes[0].weight = 4 * kPoint;
    uint32_t length = 0;
    uint8_t *bytes = VLM_BuildFillStrokeAttr(&edit, &length);
    ASSERT_NE(bytes, nullptr);
    ASSERT_EQ(VLM_SetObjectFSD(object, bytes, length, nullptr), 1);
    TV_MFree(bytes);
  }
};

TEST_F(Ellipses, DrawEllipseReadsTheTypeWordsAndAngles) {
  struct Case {
    const char *words;
    uint32_t type;
    int32_t begin, end;
  };
  // Where several type words are given, ELLIPSE beats PIE and PIE beats ARC. Without ANGLES even a
  // whole ellipse stores 90000 and 360000, and 90.5 degrees is stored as 90500.
  const Case cases[] = {
      {"3 3 1 0.5", ELLIPSE_WHOLE, 90000, 360000},
      {"3 3 1 0.5 ARC", ELLIPSE_ARC, 90000, 360000},  // the arc preference's angles
      {"3 3 1 0.5 ARC PIE", ELLIPSE_PIE, 90000, 360000},
      {"3 3 1 0.5 PIE ELLIPSE", ELLIPSE_WHOLE, 90000, 360000},
      {"3 3 1 0.5 ARC ANGLES 270 90.5", ELLIPSE_ARC, 270000, 90500},
  };
  for (const Case &c : cases) {
    Object *object = drawEllipse(c.words);
    ASSERT_NE(object, nullptr) << c.words;
    EXPECT_EQ(object->kind, KIND_ELLIPSE);
    // The mask includes the fill bit, so equality also proves that a new ellipse is stroked but
    // not filled.
    EXPECT_EQ(object->flags & (ELLIPSE_TYPEMASK | OBFLAG_STROKED | OBFLAG_FILLED), c.type | OBFLAG_STROKED) << c.words;
    EXPECT_EQ(ellipseOf(object).begin, c.begin) << c.words;
    EXPECT_EQ(ellipseOf(object).end, c.end) << c.words;
    EXPECT_EQ(ellipseOf(object).rx, kInch);
    EXPECT_EQ(ellipseOf(object).ry, kInch / 2);
    EXPECT_EQ(object->centerx, ellipseOf(object).cx);
  }
  // Runs after the table, whose rows without ANGLES expect 90 and 360 degrees; from here a new arc
  // takes 10 and 20.
  ASSERT_EQ(run("SetArcDefaults ANGLES 10 20"), 1);
  Object *arc = drawEllipse("1 1 1 1 ARC");
  ASSERT_NE(arc, nullptr);
  EXPECT_EQ(ellipseOf(arc).begin, 10000);
  EXPECT_EQ(ellipseOf(arc).end, 20000);

  // Three numbers are one short of centre and two radii, so the command fails with error 2.
  EXPECT_EQ(run("DrawEllipse 1 1 1"), 0);
  EXPECT_EQ(error(), 2u);
}

TEST_F(Ellipses, GetEllipseAnswersPositionAndAngles) {
  Object *object = drawEllipse("3 2 1 0.5 PIE ANGLES 45 112.5");
  ASSERT_NE(object, nullptr);
  // The words after POSITION and ANGLES name the variables that receive the entries.
  ASSERT_EQ(run("GetEllipse POSITION at ANGLES arc OBJECTID " + idOf(object)), 1);
  EXPECT_EQ(resultInt(), static_cast<int32_t>(object->id));
  EXPECT_FLOAT_EQ(entry("at", "CENTERX")->decimal, 3.0f);
  EXPECT_FLOAT_EQ(entry("at", "RADIUSY")->decimal, 0.5f);
  EXPECT_STREQ(entry("arc", "TYPE")->text, "PIE");
  // Angles come back as text with the program's own degree sign and no trailing zeros: 112500
  // reads as 112.5.
  const std::string degrees = talvenor::vlm::programText(STR_DEGREES);
  EXPECT_EQ(std::string(entry("arc", "BEGIN")->text), "45" + degrees);
  EXPECT_EQ(std::string(entry("arc", "END")->text), "112.5" + degrees);

  // An object of another kind is refused before the variable is made, so the name given stays
  // undefined.
  Object *box = drawBox("1 1 2 2");
  EXPECT_EQ(run("GetEllipse POSITION other OBJECTID " + idOf(box)), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NOELLIPSE));
  EXPECT_EQ(errorText(), "No Ellipse");
  EXPECT_EQ(variable("other"), nullptr);
}

TEST_F(Ellipses, TheBoundsFollowTheArc) {
  // Centre (10, 10) inches, radii 2: the display box of each shape, in
  // inches, before the stroke's growth.
  struct Case {
    const char *words;
    bool filled;
    double left, top, right, bottom;
  };
  // An arc from 30 to 60 degrees with radius 2 runs from x = 10 + 2 cos 60 = 11 to 10 + 2 cos 30 =
  // 11.732. Filling it or making it a pie pulls the box back to the centre at 10.
  const Case cases[] = {
      {"ELLIPSE", false, 8, 8, 12, 12},
      {"ARC ANGLES 270 90", false, 10, 8, 12, 12},  // through 0: the right half, centre on its edge
      {"ARC ANGLES 0 90", false, 10, 8, 12, 10},
      {"ARC ANGLES 30 60", false, 10 + 2 * 0.5, 10 - 2 * 0.866, 10 + 2 * 0.866, 10 - 2 * 0.5},
      {"ARC ANGLES 30 60", true, 10, 10 - 2 * 0.866, 10 + 2 * 0.866, 10},  // a filled arc's centre counts
      {"PIE ANGLES 30 60", false, 10, 10 - 2 * 0.866, 10 + 2 * 0.866, 10},
  };
  for (const Case &c : cases) {
    Object *object = drawEllipse(std::string("10 10 2 2 ") + c.words);
    ASSERT_NE(object, nullptr) << c.words;
    // Set before the bound event, because the fill decides whether the centre belongs to the box.
    if (c.filled) object->flags |= OBFLAG_FILLED;
    bound(object);
    const COORD weight = VLM_GetStrokeWeight(object, 0);
    // Wide enough for the table's 0.866, a rounded sine of 60 degrees.
    const double tolerance = kInch / 500.0;
    const CBBox &d = object->displaybox;
    // The page's place in the layout, where the object's coordinates are.
    const double x0 = ellipseOf(object).cx - 10.0 * kInch, y0 = ellipseOf(object).cy - 10.0 * kInch;
    // The box grows by the full stroke weight on every side, so that is taken off before
    // comparing.
    EXPECT_NEAR(d.left + weight, x0 + c.left * kInch, tolerance) << c.words;
    EXPECT_NEAR(d.top + weight, y0 + c.top * kInch, tolerance) << c.words;
    EXPECT_NEAR(d.right - weight, x0 + c.right * kInch, tolerance) << c.words;
    EXPECT_NEAR(d.bottom - weight, y0 + c.bottom * kInch, tolerance) << c.words;
  }

  // Slanted, a whole ellipse's box still holds its whole outline.
  Object *slanted = drawEllipse("10 10 2 1 SLANT 30");
  ASSERT_NE(slanted, nullptr);
  bound(slanted);
  // The outline is built in the measuring output within the object's turned space, and the path is
  // read after that space is closed.
  TVD_Output *output = gd->measuringoutput;
  TVD_Newpath(output);
  ASSERT_TRUE(talvenor::vlm::beginTurned(output, *slanted));
  ASSERT_EQ(strokepath_ellipse(slanted, output), 1);
  TVD_EndObjectOutput(output);
  const TVD_Path *path = output->documentpath;
  ASSERT_GT(path->length, 0u);
  EXPECT_GT(slanted->displaybox.right - slanted->displaybox.left, 4 * kInch) << "wider than the unslanted ellipse";
}

TEST_F(Ellipses, AFilledArcPaintsItsWedgeAndStrokesItsArc) {
  // Centre (20, 50) points, radius 40, a quarter from 0 to 90 degrees;
  // one pixel is one point.
  auto render = [&](uint32_t type, bool filled) {
    Object *object = Mnew_arc(page1, 20 * kPoint, 50 * kPoint, 40 * kPoint, 40 * kPoint, 0, 90000, nullptr);
    EXPECT_NE(object, nullptr);
    std::vector<std::vector<uint8_t>> pixels;
    if (!object) return pixels;
    // The old type bits are cleared first, so that the arc's bit does not mix with the new type.
    object->flags = (object->flags & ~ELLIPSE_TYPEMASK) | type;
    if (filled) object->flags |= OBFLAG_FILLED;
    paint(object);
    bound(object);
    TVD_Bitmap *target = TVD_CreateBitmap(vlmApp, TVD_BITMAP_GREY, 100, 60, 8, TAG_END);
    TVD_Output *raster = TVD_OpenOutput(gd->display, TVD_OUTPUT_BITMAP, OUTATTR_Target, target, TAG_END);
    EXPECT_EQ(TVD_BeginTileOutput(raster, TAG_END), 1);
    EXPECT_EQ(TVD_BeginStripOutput(raster), 1);
    EXPECT_EQ(VLM_ObjectEvent(object, OBJEVENT_REFRESH, OBJTAG_Output, raster, OBJTAG_Region, page1, TAG_END), 1u);
    const zz_raster *r = raster->tileraster;
    // Paper, inside the wedge, on the arc at 45 degrees, on the lower
    // radius just inside and just outside the wedge.
    for (auto [x, y] : {std::pair{90, 55}, {35, 35}, {48, 22}, {40, 48}, {40, 50}}) {
      const uint8_t *at = r->data + y * r->rowbytes + x * r->bytesperpixel;
      // Whole pixels are copied out before the output is closed and the bitmap freed, and compare
      // equal whatever their byte count.
      pixels.emplace_back(at, at + r->bytesperpixel);
    }
    TVD_CloseOutput(raster);
    TVD_FreeBitmap(target);
    return pixels;
  };
  const auto arc = render(ELLIPSE_ARC, true);
  ASSERT_EQ(arc.size(), 5u);
  const auto &paper = arc[0], &fill = arc[1], &stroke = arc[2];
  EXPECT_NE(fill, paper);
  EXPECT_NE(stroke, fill);
  EXPECT_EQ(arc[3], fill) << "the radius of a filled arc is not stroked";
  EXPECT_EQ(arc[4], paper);

  const auto pie = render(ELLIPSE_PIE, false);
  ASSERT_EQ(pie.size(), 5u);
  // The grey fill is set here as well, but without the filled flag the middle stays paper.
  EXPECT_EQ(pie[1], paper) << "not filled";
  EXPECT_EQ(pie[2], stroke);
  EXPECT_EQ(pie[4], stroke) << "a pie strokes its radius";
}

TEST_F(Ellipses, EditEllipseAndUndoRestoreTypeAndAngles) {
  Object *object = drawEllipse("3 3 1 1 ARC ANGLES 0 90");
  ASSERT_NE(object, nullptr);
  const std::string id = " OBJECTID " + idOf(object);
  // One command changes type, angles, centre and radii, and a single Undo must bring all of them
  // back. The object pointer is used again after both Undo and Redo.
  ASSERT_EQ(run("EditEllipse PIE ANGLES 10 20 POSITION 4 4 2 1" + id), 1);
  EXPECT_EQ(object->flags & ELLIPSE_TYPEMASK, ELLIPSE_PIE);
  EXPECT_EQ(ellipseOf(object).begin, 10000);
  EXPECT_EQ(ellipseOf(object).rx, 2 * kInch);
  EXPECT_EQ(object->centerx, 4 * kInch);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(object->flags & ELLIPSE_TYPEMASK, ELLIPSE_ARC);
  EXPECT_EQ(ellipseOf(object).begin, 0) << "the angles come back too";
  EXPECT_EQ(ellipseOf(object).end, 90000);
  EXPECT_EQ(ellipseOf(object).rx, kInch);
  EXPECT_EQ(object->centerx, 3 * kInch);
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(ellipseOf(object).end, 20000);

  ASSERT_EQ(run("EditEllipse PIE ELLIPSE" + id), 1);
  EXPECT_EQ(object->flags & ELLIPSE_TYPEMASK, ELLIPSE_WHOLE) << "ELLIPSE is tested first";
  EXPECT_EQ(run("EditEllipse PIE OBJECTID " + idOf(drawBox("1 1 2 2"))), 0);
}

// Mirrors in x: the centre goes from 3 to -3 inches, while the radius stays 1 inch instead of
// turning negative and the angles keep their values.
TEST_F(Ellipses, ScalingByMinusOneKeepsRadiiPositive) {
  Object *object = drawEllipse("3 2 1 0.5 ARC ANGLES 0 90");
  ASSERT_NE(object, nullptr);
  TM2D *scale = TV_CreateTM2D(vlmApp);
  TV_ScaleTM2D(scale, -1, 1, 1, 1);
  TM2D *map = TV_CreateTM2D(vlmApp);
  ASSERT_EQ(VLM_ObjectEvent(object, OBJEVENT_SCALE, OBJTAG_ScaleTM2D, scale, OBJTAG_TM2D, map, TAG_END), 1u);
  TV_FreeTM2D(scale);
  TV_FreeTM2D(map);
  // A reference to the live object, so the checks after the nudge see the moved centre.
  const Ellipse &e = ellipseOf(object);
  EXPECT_EQ(e.cx, -3 * kInch);
  EXPECT_EQ(e.rx, kInch);
  EXPECT_EQ(e.ry, kInch / 2);
  EXPECT_EQ(e.begin, 0);
  EXPECT_EQ(e.end, 90000);
  EXPECT_EQ(object->centerx, e.cx);

  COORD offset[2] = {1000, 2000};
  ASSERT_EQ(VLM_ObjectEvent(object, OBJEVENT_NUDGE, OBJTAG_Data, offset, TAG_END), 1u);
  EXPECT_EQ(e.cx, -3 * kInch + 1000);
  EXPECT_EQ(e.rx, kInch) << "a nudge leaves the radii";
}

TEST_F(Ellipses, AnOpenArcIsTakenByARangeOnlyNearItsArc) {
  Object *arc = drawEllipse("10 10 2 2 ARC ANGLES 0 90");
  ASSERT_NE(arc, nullptr);
  // Half an inch right of and above the centre is about 0.71 inches out at 45 degrees, well short
  // of the 2 inch arc. Mode 0 therefore misses the unfilled arc, while mode 1 takes it.
  const COORD x = ellipseOf(arc).cx + kInch / 2, y = ellipseOf(arc).cy - kInch / 2;  // inside the wedge
  const CBBox probe{x - 10, y - 10, x + 10, y + 10};
  auto hit = [&](uint16_t mode) {
    return VLM_ObjectEvent(arc, OBJEVENT_INRANGE, OBJTAG_Box, &probe, OBJTAG_Output, gd->measuringoutput, OBJTAG_Mode,
                           mode, TAG_END);
  };
  EXPECT_EQ(hit(0), 0u);
  EXPECT_EQ(hit(1), 1u) << "a click takes the wedge";
}

TEST_F(Ellipses, HostFunctionsMakeEllipsesAndArcs) {
  using ArcFunc = Object *(*)(void *, COORD, COORD, COORD, COORD, int32_t, int32_t, const TagItem *);
  // The function is found by number and cast without a check, so ArcFunc must match its real
  // signature exactly.
  auto makeArc = reinterpret_cast<ArcFunc>(TV_FindModuleFunc(modfunctbl, VLMHOST_NewArc));
  ASSERT_NE(makeArc, nullptr);
  Object *arc = makeArc(page1, 100, 200, 30, 40, 45000, 90000, nullptr);
  ASSERT_NE(arc, nullptr);
  EXPECT_EQ(arc->flags & (ELLIPSE_TYPEMASK | OBFLAG_STROKED | OBFLAG_FILLED), ELLIPSE_ARC | OBFLAG_STROKED);
  EXPECT_EQ(ellipseOf(arc).begin, 45000);

  const COORD geometry[4] = {10, 20, 30, 40};
  const int32_t angles[2] = {1000, 2000};
  // Boxes and angles are passed by pointer, the type by value. The unknown type 7 follows the
  // valid 2, so it would show if it overwrote it.
  const TagItem tags[] = {{OBJATTR_CoordBox, reinterpret_cast<uintptr_t>(geometry)},
                          {OBJATTR_ArcType, 2},
                          {OBJATTR_ArcAngles, reinterpret_cast<uintptr_t>(angles)},
                          {OBJATTR_ArcType, 7},
                          {TAG_END, 0}};
  Object *pie = Mnew_ellipse(page1, 0, 0, 0, 0, tags);
  ASSERT_NE(pie, nullptr);
  EXPECT_EQ(pie->flags & ELLIPSE_TYPEMASK, ELLIPSE_PIE) << "an unknown type changes nothing";
  EXPECT_EQ(pie->centery, 20);

  COORD read[4] = {};
  uint16_t type = 9;
  int32_t readAngles[2] = {};
  // For reading, each tag carries the address to fill, including a uint16_t for the type. The
  // starting 9 differs from the expected 2, so an unwritten value fails.
  const TagItem get[] = {{OBJATTR_CoordBox, reinterpret_cast<uintptr_t>(read)},
                         {OBJATTR_ArcType, reinterpret_cast<uintptr_t>(&type)},
                         {OBJATTR_ArcAngles, reinterpret_cast<uintptr_t>(readAngles)},
                         {TAG_END, 0}};
  EXPECT_EQ(Mget_ellipseattr(pie, get), 1);
  EXPECT_EQ(std::memcmp(read, geometry, sizeof read), 0);
  EXPECT_EQ(type, 2);
  EXPECT_EQ(readAngles[1], 2000);
  // With no tags the ellipse is whole and ends at 360 degrees.
  Object *whole = Mnew_ellipse(page1, 1, 2, 3, 4, nullptr);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(ellipseOf(whole).end, 360000);
  EXPECT_EQ(Mget_ellipseattr(drawBox("1 1 2 2"), get), 0);
}

}  // namespace
}  // namespace ellipse_test
