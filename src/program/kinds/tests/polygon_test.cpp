// Polygons: the outlines of the six shapes, the side limits, the commands
// with their undo (which keeps the shape values), bounds that cover what
// the shapes paint, scaling and the host functions.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "tests/object_fixture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// The element types the tests compare with PathElement::type. A straight outline is one M, then an
// L for each further point, then Z.
constexpr int M = TVD_PATH_MOVETO, L = TVD_PATH_LINETO, C = TVD_PATH_CURVETO, Z = TVD_PATH_CLOSEPATH;

// Gives a view of the live object, not a copy: a reference taken before a command, an undo or an
// event shows the values afterwards. Nothing checks the kind here, so the object must be a
// polygon.
Polygon &polygonOf(Object *object) { return *reinterpret_cast<Polygon *>(object); }

// A point of the ellipse of radii r at an angle in degrees, y down.
std::vector<double> onEllipse(double r, double degrees) {
  // The sine is negated because y grows downwards: with r 1000, 90 degrees gives (0, -1000), the
  // top, and 180 gives (-1000, 0). A negative r lands on the opposite side of the centre, which
  // the negative deflection case relies on.
  return {r * std::cos(degrees * kPi / 180), -r * std::sin(degrees * kPi / 180)};
}

// Gives the tests two ways to a polygon: drawPolygon goes through the command and its keywords,
// polygon through the host function and its tags. outlineOf and coordBox then ask the object what
// it would paint and how far it reaches.
class Polygons : public ObjectTest {
 protected:
  // Returns nullptr when the command fails, so callers assert on the result before they use it.
  Object *drawPolygon(const std::string &words) {
    if (!run("DrawPolygon " + words)) return nullptr;
    // The command leaves the new object's id as its integer result, and the lookup takes the id as
    // text.
    return talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
  }

  // A polygon centred on the origin, radii r, of a shape (host number)
  // and deflections; offset 0.
  Object *polygon(COORD r, uint32_t sides, uint32_t shape, uint16_t deflection = 4000, int16_t angledeflection = 5000) {
    // Deflections are in hundredths of a percent. The angle deflection is signed and travels as
    // its low 16 bits, so -5000 goes into the tag as 60536 and is not widened with its sign.
    const TagItem tags[] = {{OBJATTR_PolygonShape, shape},
                            {OBJATTR_PolygonOffset, 0},
                            {OBJATTR_PolygonDeflection, deflection},
                            {OBJATTR_PolygonAngleDeflection, static_cast<uint16_t>(angledeflection)},
                            {TAG_END, 0}};
    // Both radii are r, so the ellipse is a circle and expected points can be worked out with
    // plain sines and cosines.
    return Mnew_polygon(page1, 0, 0, r, r, static_cast<int32_t>(sides), tags);
  }

  // Runs the polygon's own path builder on the shared measuring output and returns the elements by
  // value, so that two outlines can be compared in one expression. A new path is begun first;
  // otherwise the elements of an earlier call would still be in the output.
  static std::vector<PathElement> outlineOf(Object *object) {
    TVD_Output *output = gd->measuringoutput;
    TVD_Newpath(output);
    EXPECT_EQ(fillpath_polygon(object, output), 1);
    return pathElements(output);
  }

  // Compares value by value with an absolute tolerance. The size check guards the indexing below
  // it; when it fails it leaves this helper only, and the calling test goes on.
  static void expectNear(const std::vector<double> &got, const std::vector<double> &want, double within,
                         const std::string &what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], within) << what << " value " << i;
  }

  // The end point of an element.
  static std::vector<double> endOf(const PathElement &e) { return {e.xy[e.xy.size() - 2], e.xy.back()}; }

  // Asks the object for its coordinate box through the event. The box is cleared first, so the
  // answer does not depend on what the memory held before.
  static CBBox coordBox(Object *object) {
    CBBox box;
    VLM_ClearCBBox(&box);
    EXPECT_EQ(VLM_ObjectEvent(object, OBJEVENT_COORDBBOX, OBJTAG_Box, &box, TAG_END), 1u);
    return box;
  }
};

// Vertices begin at 90 degrees and advance by 360 / sides, so a triangle has them at 90, 210 and
// 330. A star puts an inner point after each vertex.
TEST_F(Polygons, StraightShapesPutTheirPointsCounterClockwiseFromTheTop) {
  struct Case {
    const char *name;
    uint32_t sides, shape;
    uint16_t deflection;
    int16_t angledeflection;
    std::vector<std::vector<double>> points;  // moveto, then linetos
  };
  const double r = 1000;
  std::vector<std::vector<double>> star;  // vertices and inner points at 40 %, 36 degrees after
  for (int i = 0; i < 5; ++i) {
    // With five sides the step is 72 degrees. Angle deflection 5000 is half a step, so the first
    // vertex at 90 is followed by an inner point at 90 + 36 = 126.
    star.push_back(onEllipse(r, 90 + 72 * i));
    star.push_back(onEllipse(0.4 * r, 90 + 72 * i + 36));
  }
  // An angle deflection of 0 leaves each inner point at its vertex's angle, so only the radius
  // tells them apart: deflection 10000 puts it on the vertex, -5000 on the far side of the centre
  // at half the radius.
  const Case cases[] = {
      {"square", 4, 0, 4000, 5000, {{0, -1000}, {-1000, 0}, {0, 1000}, {1000, 0}}},
      {"five-pointed star", 5, 1, 4000, 5000, star},
      {"star without deflection: every vertex twice",
       3,
       1,
       10000,
       0,
       {onEllipse(r, 90), onEllipse(r, 90), onEllipse(r, 210), onEllipse(r, 210), onEllipse(r, 330),
        onEllipse(r, 330)}},
      {"negative deflection: inner points beyond the centre",
       3,
       1,
       static_cast<uint16_t>(-5000),
       0,
       {onEllipse(r, 90), onEllipse(-0.5 * r, 90), onEllipse(r, 210), onEllipse(-0.5 * r, 210), onEllipse(r, 330),
        onEllipse(-0.5 * r, 330)}},
      {"too many sides are drawn as 99", 120, 0, 4000, 5000, {}},
  };
  for (const Case &c : cases) {
    Object *object = polygon(1000, c.sides, c.shape, c.deflection, c.angledeflection);
    ASSERT_NE(object, nullptr) << c.name;
    const std::vector<PathElement> outline = outlineOf(object);
    // An empty point list marks the case that is checked by its count alone: 120 sides must give
    // 99 points and one closing element, 100 in all.
    const size_t points = c.points.empty() ? 99 : c.points.size();
    ASSERT_EQ(outline.size(), points + 1) << c.name;
    EXPECT_EQ(outline.back().type, Z) << c.name;
    for (size_t i = 0; i < c.points.size(); ++i) {
      EXPECT_EQ(outline[i].type, i == 0 ? M : L) << c.name << " point " << i;
      expectNear(outline[i].xy, c.points[i], 2, std::string(c.name) + " point " + std::to_string(i));
    }
    // The limit of 99 applies when the outline is built. The object keeps the count it was given,
    // here 120.
    EXPECT_EQ(polygonOf(object).sides, c.sides) << c.name << ": stored as given";
  }
}

TEST_F(Polygons, GearTeethAndGapsFollowTheFlankTurn) {
  // Four sides, deflection 50 %, angle deflection 50 %: a quarter step of
  // 22.5 degrees, flanks turned by 11.25.
  Object *gear = polygon(1000, 4, 5, 5000, 5000);
  ASSERT_NE(gear, nullptr);
  const std::vector<PathElement> outline = outlineOf(gear);
  ASSERT_FALSE(outline.empty());
  EXPECT_EQ(outline[0].type, M);
  // The start is placed with the whole-degree sine table, the arcs exactly.
  expectNear(outline[0].xy, onEllipse(1000, 78.75), 10, "the first tooth starts at 78.75 degrees");
  // The arcs join the current point by straight lines: the first lineto
  // starts the tooth where the moveto put it, the second the first gap.
  std::vector<size_t> lines;
  // Each lineto marks where a new arc begins, so the elements between two of these indices are the
  // curves of one tooth or gap.
  for (size_t i = 0; i < outline.size(); ++i)
    if (outline[i].type == L) lines.push_back(i);
  // Four teeth and four gaps each begin with a lineto, which makes at least eight.
  ASSERT_GE(lines.size(), 8u);
  expectNear(outline[lines[0]].xy, onEllipse(1000, 78.75), 2, "the tooth's arc starts at 78.75 degrees");
  // The element just before the second lineto is the tooth's last curve, so its end point is the
  // end of the tooth.
  expectNear(endOf(outline[lines[1] - 1]), onEllipse(1000, 101.25), 2, "the first tooth ends at 101.25 degrees");
  expectNear(outline[lines[1]].xy, onEllipse(500, 123.75), 2, "the first gap starts at 123.75 on half the radii");
  expectNear(endOf(outline[lines[2] - 1]), onEllipse(500, 146.25), 2, "the first gap ends at 146.25 degrees");
  EXPECT_EQ(outline.back().type, Z);
}

TEST_F(Polygons, BulgesFollowTheArcTable) {
  // A puffy or scalloped side without deflection is drawn straight through
  // its midpoint.
  for (uint32_t shape : {2u, 3u}) {
    // With no deflection the two curves of a side have to lie on the chord, which makes their
    // points easy to predict.
    Object *flat = polygon(1000, 4, shape, 0, 0);
    ASSERT_NE(flat, nullptr);
    const std::vector<PathElement> outline = outlineOf(flat);
    // One moveto, two curves for each of four sides and the closing element: ten in all.
    ASSERT_EQ(outline.size(), 1 + 4 * 2 + 1u) << "two curves a side";
    // The first side runs from the moveto a through the end of the first curve, q, to the end of
    // the second, b.
    const std::vector<double> a = outline[0].xy, q = endOf(outline[1]), b = endOf(outline[2]);
    expectNear(q, {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2}, 2, "the bulge point is the midpoint");
    // Handles of 18 % of the chord along it.
    const double chord = std::hypot(b[0] - a[0], b[1] - a[1]);
    // The first two values of a curve are its first control point. The tolerance grows with the
    // chord: a square of radius 1000 has a chord of about 1414, which allows about 2.8.
    expectNear({outline[1].xy[0], outline[1].xy[1]}, {a[0] + (b[0] - a[0]) * 0.18, a[1] + (b[1] - a[1]) * 0.18},
               chord * 0.002, "first handle");
  }
  // The bulge of a puffy square reaches the midpoint's distance times the
  // deflection beyond it; 200 % bulges as 120 % does.
  Object *puffy = polygon(1000, 4, 2, 5000, 0);
  const std::vector<PathElement> half = outlineOf(puffy);
  const std::vector<double> q = endOf(half[1]);
  // The middle of a square's side lies 1000 x cos 45 = 707 from the centre. At 50 % the puffy
  // bulge reaches 1061 and the scalloped one 354.
  const double mid = 1000 / std::sqrt(2.0);
  EXPECT_NEAR(std::hypot(q[0], q[1]), mid * 1.5, 3) << "half the midpoint's distance outward";
  // The y is negated to turn the downward axis into ordinary angles. The first side goes from 90
  // to 180 degrees, so its middle is at 135.
  EXPECT_NEAR(std::atan2(-q[1], q[0]) * 180 / kPi, 135, 0.1) << "in the middle of the side";
  Object *scallop = polygon(1000, 4, 3, 5000, 0);
  const std::vector<double> inward = endOf(outlineOf(scallop)[1]);
  EXPECT_NEAR(std::hypot(inward[0], inward[1]), mid * 0.5, 3) << "a scallop bulges inward";
  // The outlines must match exactly, since 20000 is held to 12000. The next line shows that 11000
  // still draws something different, so the limit does not lie lower.
  EXPECT_EQ(outlineOf(polygon(1000, 6, 2, 20000, 0)), outlineOf(polygon(1000, 6, 2, 12000, 0)));
  EXPECT_NE(outlineOf(polygon(1000, 6, 2, 11000, 0)), outlineOf(polygon(1000, 6, 2, 12000, 0)));
  // A wave crosses the ellipse at the vertex, the middle angle and the next
  // vertex: four curves a side.
  const std::vector<PathElement> wavy = outlineOf(polygon(1000, 4, 4, 4000, 0));
  // One moveto, sixteen curves and the closing element make 18. Element 2 ends in the middle of
  // the first side and element 4 at the second vertex.
  ASSERT_EQ(wavy.size(), 1 + 4 * 4 + 1u);
  expectNear(endOf(wavy[2]), onEllipse(1000, 135), 2, "the middle of the first side");
  expectNear(endOf(wavy[4]), onEllipse(1000, 180), 2, "the next vertex");
}

TEST_F(Polygons, BoundsCoverWhatTheShapesPaint) {
  // The coordinate box of a star whose points reach past the vertices
  // holds the points; a gear's holds its gaps when they lie outside the
  // teeth (the widest gap points at 22.5 degrees from the axis).
  struct Case {
    const char *name;
    uint32_t sides, shape;
    uint16_t deflection;
    double reach;  // half the width of the box
  };
  // The star's points stand midway between vertices, so they reach 2500 x cos 45 = 1768 along an
  // axis. The gear's gap corners reach 2000 x cos 22.5 = 1848.
  const Case cases[] = {
      {"square", 4, 0, 4000, 1000},
      {"star at 250 %", 4, 1, 25000, 2500 * std::cos(45 * kPi / 180)},
      {"gear with gaps at 200 %", 4, 5, 20000, 2000 * std::cos(22.5 * kPi / 180)},
  };
  for (const Case &c : cases) {
    // Stars get half a step of angle deflection so that their points fall midway. The others get
    // 0, which leaves the gear's flanks unturned and its gap corners at 22.5 degrees from the
    // axis.
    Object *object = polygon(1000, c.sides, c.shape, c.deflection, c.shape == 1 ? 5000 : 0);
    ASSERT_NE(object, nullptr);
    const CBBox box = coordBox(object);
    // Each reach is at least the vertices' 1000.
    EXPECT_NEAR(box.right, std::max(c.reach, 1000.0), 0.01 * c.reach + 3) << c.name;
    // The tolerance is one percent of the reach plus 3, about 21 for the star's 1768.
    EXPECT_NEAR(box.left, -std::max(c.reach, 1000.0), 0.01 * c.reach + 3) << c.name;
  }
  // A puffy square's bulges reach 1.5 x 707 = 1061 from the centre; turned
  // by 45 degrees they lie on the axes, beyond the vertices.
  Object *turned = polygon(1000, 4, 2, 5000, 0);
  // Offsets are in thousandths of a degree. The field is written directly, with no command or
  // event in between, so the box asked for next must be worked out from the current value.
  polygonOf(turned).offset = 45000;
  const CBBox box = coordBox(turned);
  EXPECT_NEAR(box.right, 1061, 4) << "every bulge is held";
  EXPECT_NEAR(box.top, -1061, 4);
}

// Draws with different keywords and reads the stored fields. Side counts of 2 and 100 are passed
// over without an error and leave the default of 5; 99 is still taken.
TEST_F(Polygons, DrawPolygonReadsItsKeywordsAndIgnoresSidesOutOfRange) {
  struct Case {
    const char *words;
    uint32_t shape;
    uint16_t sides;
    int32_t offset;
    uint16_t deflection;
    int16_t angledeflection;
  };
  // Offsets are stored in thousandths of a degree and deflections in hundredths of a percent: 12.5
  // becomes 12500, 25.5 becomes 2550 and -10 becomes -1000. Where two shape words are given, one
  // is taken and the command still succeeds.
  const Case cases[] = {
      {"3 3 1 0.5", POLYGON_NORMAL, 5, 0, 4000, 5000},  // the preference's defaults
      {"3 3 1 0.5 STAR SIDES 7 OFFSETANGLE 12.5 DEFLECTION 25.5 ANGLEDEFLECTION -10", POLYGON_STAR, 7, 12500, 2550,
       -1000},
      {"3 3 1 0.5 SIDES 2", POLYGON_NORMAL, 5, 0, 4000, 5000},
      {"3 3 1 0.5 SIDES 100", POLYGON_NORMAL, 5, 0, 4000, 5000},
      {"3 3 1 0.5 SIDES 99 GEAR WAVY", POLYGON_WAVY, 99, 0, 4000, 5000},  // WAVY is tested before GEAR
      {"3 3 1 0.5 GEAR NORMAL", POLYGON_NORMAL, 5, 0, 4000, 5000},
      {"3 3 1 0.5 SCALLOP PUFFY", POLYGON_PUFFY, 5, 0, 4000, 5000},
  };
  for (const Case &c : cases) {
    Object *object = drawPolygon(c.words);
    ASSERT_NE(object, nullptr) << c.words;
    const Polygon &p = polygonOf(object);
    EXPECT_EQ(object->kind, KIND_POLYGON);
    // One comparison checks three things: the shape bits match, the stroke flag is set and the
    // fill flag is not.
    EXPECT_EQ(object->flags & (POLYGON_SHAPEMASK | OBFLAG_STROKED | OBFLAG_FILLED), c.shape | OBFLAG_STROKED)
        << c.words;
    EXPECT_EQ(p.sides, c.sides) << c.words;
    EXPECT_EQ(p.offset, c.offset) << c.words;
    EXPECT_EQ(p.deflection, c.deflection) << c.words;
    EXPECT_EQ(p.angledeflection, c.angledeflection) << c.words;
    EXPECT_EQ(p.rx, kInch);
    EXPECT_EQ(p.ry, kInch / 2);
    // The object's general centre has to agree with the polygon's own.
    EXPECT_EQ(object->centerx, p.cx);
  }
  // With the second radius missing the command fails, returns 0 and sets error 2.
  EXPECT_EQ(run("DrawPolygon 3 3 1"), 0);
  EXPECT_EQ(error(), 2u);
}

// Values come back in the units the command reads. Shape values are text with their sign and unit,
// so -12.5 is answered as "-12.5%", while positions are numbers.
TEST_F(Polygons, GetPolygonAnswersPositionAndShape) {
  Object *object = drawPolygon("3 2 1 -0.5 GEAR SIDES 6 OFFSETANGLE 30 DEFLECTION 80 ANGLEDEFLECTION -12.5");
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(run("GetPolygon POSITION at SHAPE shape OBJECTID " + idOf(object)), 1);
  EXPECT_EQ(resultInt(), static_cast<int32_t>(object->id));
  EXPECT_FLOAT_EQ(entry("at", "CENTERX")->decimal, 3.0f);
  EXPECT_FLOAT_EQ(entry("at", "RADIUSY")->decimal, -0.5f) << "radii are kept signed";
  EXPECT_EQ(text(entry("shape", "TYPE")), "GEAR");
  EXPECT_EQ(entry("shape", "SIDES")->integer, 6);
  EXPECT_EQ(text(entry("shape", "OFFSETANGLE")), "30" + std::string(talvenor::vlm::programText(STR_DEGREES)));
  EXPECT_EQ(text(entry("shape", "DEFLECTION")), "80%");
  EXPECT_EQ(text(entry("shape", "ANGLEDEFLECTION")), "-12.5%");

  // A grid stands in as an object of the wrong kind. The query has to fail with its own error and
  // must not create the array it was asked to fill.
  ASSERT_EQ(run("DrawGrid 1 1 2 2"), 1);
  EXPECT_EQ(run("GetPolygon POSITION other OBJECTID " + std::to_string(resultInt())), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NOPOLYGON));
  EXPECT_EQ(errorText(), "No Polygon");
  EXPECT_EQ(variable("other"), nullptr);
}

TEST_F(Polygons, UndoOfEditPolygonRestoresShapeValuesWithTheGeometry) {
  Object *object = drawPolygon("3 3 1 1 STAR SIDES 6");
  ASSERT_NE(object, nullptr);
  // A copy of the whole polygon, because the commands below change the object in place.
  const Polygon before = polygonOf(object);
  const CBBox displayBefore = object->displaybox;
  const std::string id = " OBJECTID " + idOf(object);
  // Changes the shape, all shape values and the geometry in one command, so that a single undo has
  // to bring all of them back together.
  ASSERT_EQ(run("EditPolygon GEAR SIDES 9 OFFSETANGLE 10 DEFLECTION 70 ANGLEDEFLECTION 20 POSITION 4 4 2 1" + id), 1);
  // A reference, unlike the copy above: the same p is read after the edit, the undo and the redo.
  const Polygon &p = polygonOf(object);
  EXPECT_EQ(object->flags & POLYGON_SHAPEMASK, POLYGON_GEAR);
  EXPECT_EQ(p.sides, 9);
  EXPECT_EQ(p.rx, 2 * kInch);
  EXPECT_EQ(object->centerx, 4 * kInch);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(object->flags & POLYGON_SHAPEMASK, POLYGON_STAR);
  EXPECT_EQ(p.sides, before.sides) << "the shape values come back with the geometry";
  EXPECT_EQ(p.offset, before.offset);
  EXPECT_EQ(p.deflection, before.deflection);
  EXPECT_EQ(p.angledeflection, before.angledeflection);
  EXPECT_EQ(p.cx, before.cx);
  EXPECT_EQ(p.rx, before.rx);
  // The display box is checked too, since it depends on both the geometry and the shape values.
  EXPECT_EQ(object->displaybox.right, displayBefore.right);
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(p.sides, 9);
  EXPECT_EQ(p.deflection, 7000);

  // A count out of range does not fail the command: it returns 1 and the sides stay at 9.
  EXPECT_EQ(run("EditPolygon SIDES 100" + id), 1);
  EXPECT_EQ(p.sides, 9) << "ignored";
  // Naming an object that is not a polygon fails the command.
  EXPECT_EQ(run("EditPolygon STAR OBJECTID " + idOf(drawBox("1 1 2 2"))), 0);
}

// The polygon is drawn with a horizontal radius of -1 inch, so that the first scaling has a
// mirrored radius to turn positive.
TEST_F(Polygons, ScalingMakesRadiiPositiveAndNudgingMovesTheCentre) {
  Object *object = drawPolygon("3 2 -1 0.5");
  ASSERT_NE(object, nullptr);
  TM2D *scale = TV_CreateTM2D(vlmApp);
  TM2D *map = TV_CreateTM2D(vlmApp);
  ASSERT_EQ(VLM_ObjectEvent(object, OBJEVENT_SCALE, OBJTAG_ScaleTM2D, scale, OBJTAG_TM2D, map, TAG_END), 1u);
  const Polygon &p = polygonOf(object);
  EXPECT_EQ(p.rx, kInch) << "an identity scale unmirrors";
  EXPECT_EQ(p.cx, 3 * kInch);
  // Doubles the horizontal direction alone. The centre goes from 3 to 6 inches as the radius goes
  // from 1 to 2, so the scaling is about the origin and not about the centre.
  TV_ScaleTM2D(scale, 2, 1, 1, 1);
  ASSERT_EQ(VLM_ObjectEvent(object, OBJEVENT_SCALE, OBJTAG_ScaleTM2D, scale, OBJTAG_TM2D, map, TAG_END), 1u);
  EXPECT_EQ(p.rx, 2 * kInch);
  EXPECT_EQ(p.cx, 6 * kInch);
  EXPECT_EQ(object->centerx, p.cx);
  TV_FreeTM2D(scale);
  TV_FreeTM2D(map);

  // Copied before the nudge, because the event moves the object's own display box.
  const CBBox display = object->displaybox;
  COORD offset[2] = {1000, 2000};
  ASSERT_EQ(VLM_ObjectEvent(object, OBJEVENT_NUDGE, OBJTAG_Data, offset, TAG_END), 1u);
  EXPECT_EQ(p.cx, 6 * kInch + 1000);
  EXPECT_EQ(p.rx, 2 * kInch) << "a nudge leaves the radii";
  EXPECT_EQ(object->displaybox.top, display.top + 2000);
}

TEST_F(Polygons, HostFunctionsSetAndAnswerTheirTags) {
  // Centre x and y, then radii x and y. The tag list carries the address of this array, and its
  // values win over the 0, 0, 10, 10 passed as arguments below.
  const COORD geometry[4] = {100, 200, 300, 400};
  const TagItem tags[] = {
      {OBJATTR_CoordBox, reinterpret_cast<uintptr_t>(geometry)},    {OBJATTR_PolygonShape, 3},
      {OBJATTR_PolygonOffset, static_cast<uint32_t>(-9000)},        {OBJATTR_PolygonDeflection, 1234},
      {OBJATTR_PolygonAngleDeflection, static_cast<uint16_t>(-77)}, {TAG_END, 0}};
  // The host function takes 300 sides as they are, unlike the commands, which pass over a count
  // out of range.
  Object *object = Mnew_polygon(page1, 0, 0, 10, 10, 300, tags);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->flags & (POLYGON_SHAPEMASK | OBFLAG_STROKED | OBFLAG_FILLED), POLYGON_SCALLOP | OBFLAG_STROKED);
  EXPECT_EQ(object->centerx, 100);
  COORD got[4] = {};
  // The starting values differ from the expected answers, so a tag that is not answered fails its
  // check.
  uint16_t shape = 99, sides = 0, deflection = 0;
  int32_t offset = 0;
  int16_t angledeflection = 0;
  // Here each tag holds the address of a variable to fill. The variable's type must match the
  // width of the attribute, 32 bits for the offset and 16 for the other shape values.
  const TagItem asked[] = {{OBJATTR_CoordBox, reinterpret_cast<uintptr_t>(got)},
                           {OBJATTR_PolygonShape, reinterpret_cast<uintptr_t>(&shape)},
                           {OBJATTR_PolygonSides, reinterpret_cast<uintptr_t>(&sides)},
                           {OBJATTR_PolygonOffset, reinterpret_cast<uintptr_t>(&offset)},
                           {OBJATTR_PolygonDeflection, reinterpret_cast<uintptr_t>(&deflection)},
                           {OBJATTR_PolygonAngleDeflection, reinterpret_cast<uintptr_t>(&angledeflection)},
                           {TAG_END, 0}};
  ASSERT_EQ(Mget_polygonattr(object, asked), 1);
  EXPECT_EQ(std::memcmp(got, geometry, sizeof got), 0);
  EXPECT_EQ(shape, 3);
  EXPECT_EQ(sides, 300) << "the host stores the count as given";
  EXPECT_EQ(offset, -9000);
  EXPECT_EQ(deflection, 1234);
  EXPECT_EQ(angledeflection, -77);
  // Setting a shape number of 6 still returns 1, but the object keeps its scalloped shape.
  const TagItem unknownShape[] = {{OBJATTR_PolygonShape, 6}, {TAG_END, 0}};
  ASSERT_EQ(Mset_polygonattr(object, unknownShape), 1);
  EXPECT_EQ(object->flags & POLYGON_SHAPEMASK, POLYGON_SCALLOP) << "passed over";
  Object *box = drawBox("1 1 2 2");
  // For an object of another kind both functions return 0.
  EXPECT_EQ(Mset_polygonattr(box, unknownShape), 0);
  EXPECT_EQ(Mget_polygonattr(box, asked), 0);
}

}  // namespace
