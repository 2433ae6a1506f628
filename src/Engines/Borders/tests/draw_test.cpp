// Drawing a design around a rectangle, read back from the fills a PDF
// output hands its writer: every piece is one filled path, whose points
// (mapped back to document units) say where the piece went.
#include <algorithm>
#include <cmath>

#include "TalvenorDisp_testing.h"
#include "borders_fixture.h"

namespace talvenor::borders::test {
namespace {

struct Fill {
  std::vector<std::pair<COORD, COORD>> points;  // document units
  std::string paint;
  COORD left() const {
    COORD v = INT32_MAX;
    for (auto &p : points) v = std::min(v, p.first);
    return v;
  }
  COORD right() const {
    COORD v = INT32_MIN;
    for (auto &p : points) v = std::max(v, p.first);
    return v;
  }
  COORD top() const {
    COORD v = INT32_MAX;
    for (auto &p : points) v = std::min(v, p.second);
    return v;
  }
  COORD bottom() const {
    COORD v = INT32_MIN;
    for (auto &p : points) v = std::max(v, p.second);
    return v;
  }
  COORD centreX() const { return (left() + right()) / 2; }
  COORD centreY() const { return (top() + bottom()) / 2; }
};

struct Recorded {
  std::vector<Fill> fills;
  std::vector<std::string> commands;  // "fill" and "stroke" in order
};

// Device points back to document units, rounded to the nearest unit: the
// device path keeps 32-bit coordinates at the output's resolution.
std::pair<COORD, COORD> back(TVD_Output *output, int32_t x, int32_t y) {
  int32_t point[2] = {};
  TVD_ApplyITM2D(output, point, x, y);
  return {point[0], point[1]};
}

int16_t record(TVD_Output *output, void *data, uint32_t command, const TagItem *tags) {
  auto *recorded = static_cast<Recorded *>(data);
  if (command != TVD_CMD_FILLPATH && command != TVD_CMD_STROKEPATH) return 1;
  recorded->commands.push_back(command == TVD_CMD_FILLPATH ? "fill" : "stroke");
  if (command != TVD_CMD_FILLPATH) return 1;
  const TagItem *item = OS_FindTagItem(DRVTAG_PathPaint, tags);
  if (!item) return 1;
  const auto *paint = reinterpret_cast<const TVD_PathPaint *>(item->ti_Data);
  Fill fill;
  fill.paint.assign(reinterpret_cast<const char *>(paint->paint), paint->paintlength);
  const auto *bytes = static_cast<const uint8_t *>(paint->path);
  for (uint32_t at = 0; at + 2 <= paint->pathlength;) {
    uint16_t word = 0;
    std::memcpy(&word, bytes + at, 2);
    const uint16_t type = word & TVD_PATH_TYPEMASK;
    const uint32_t size = type == TVD_PATH_CURVETO                             ? TVD_OLDPATH_CURVESIZE
                          : type == TVD_PATH_MOVETO || type == TVD_PATH_LINETO ? TVD_OLDPATH_POINTSIZE
                                                                               : TVD_OLDPATH_OTHERSIZE;
    if (size > 2) {
      int32_t xy[6] = {};
      std::memcpy(xy, bytes + at + 4, size - 4);
      for (uint32_t i = 0; i < (size - 4) / 8; ++i) fill.points.push_back(back(output, xy[2 * i], xy[2 * i + 1]));
    }
    at += size;
  }
  recorded->fills.push_back(fill);
  return 1;
}

// A coordinate read back is within a unit of the one drawn.
constexpr COORD kSlack = 40;

class Drawing : public testing::Test {
 protected:
  void SetUp() override {
    // The font catalogue keeps its files in the configuration folder.
    root_ = makeTemporaryFolder("talvenor-borderdraw");
    if (const char *config = std::getenv("XDG_CONFIG_HOME")) savedConfig_ = config;
    setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
    app_ = createapprecord();
    ASSERT_NE(app_, nullptr);
    TV_SetAppAttr(app_, APPATTR_Name, "BorderTests", TAG_END);
    InitCharacterSets(app_);
    const char *words[] = {"DEBUG", "NOSYSTEMFONTPATHS"};
    TV_SetAppArgCV(app_, 2, words);
    display_ = TVD_DisplayInitA(app_, nullptr);
    ASSERT_NE(display_, nullptr);
  }
  void TearDown() override {
    TVD_DisplayExit(display_);
    ExitCharacterSets(app_);
    freeapprecord(app_);
    if (savedConfig_.empty())
      unsetenv("XDG_CONFIG_HOME");
    else
      setenv("XDG_CONFIG_HOME", savedConfig_.c_str(), 1);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  TVD_Output *open(Recorded &recorded) {
    return TVD_OpenOutput(display_, TVD_OUTPUT_PDF, OUTATTR_PDFCallback, record, OUTATTR_PDFUserData, &recorded,
                          TAG_END);
  }

  // Draws the design around the rectangle at the design's own size.
  int16_t draw(const BorderDesign &design, std::array<COORD, 4> rect, Recorded &recorded, bool top = false) {
    TVD_Output *output = open(recorded);
    EXPECT_NE(output, nullptr);
    if (!output) return -1;
    BorderColor colours[2];
    uint32_t lengths[2] = {};
    uint8_t *strings[2] = {};
    const uint16_t grays[2] = {10000, 5000};
    for (int i = 0; i < 2; ++i) {
      DefaultColorEdit(app_, &colours[i]);
      colours[i].flags = kColorCustom;
      colours[i].model = kModelGray;
      colours[i].values[0] = grays[i];
      colours[i].process[3] = grays[i];
      strings[i] = BuildColorEdit(app_, &colours[i], &lengths[i], 0);
    }
    const int16_t answer = (top ? drawbordertop : drawborder)(app_, output, &design, rect.data(), design.designsize,
                                                              strings[0], lengths[0], strings[1], lengths[1]);
    for (uint8_t *s : strings) TV_MFree(s);
    TVD_CloseOutput(output);
    return answer;
  }

  fs::path root_;
  std::string savedConfig_;
  apphandle app_ = nullptr;
  TVD_Display *display_ = nullptr;
};

// A design of box-shaped parts; its slots all unused until a case sets
// them. Dashes and middles are centred on their point across x, corners
// grow right and down from theirs.
struct Design {
  Bytes elements;
  BorderDesign design{};
  Design() {
    design.designsize = design.defaultsize = 1000;
    std::memset(design.parts, kUnused, sizeof design.parts);
  }
  ~Design() { TV_MHFree(design.path); }
  void dash(uint16_t number, int32_t width, int32_t height = 50) {
    memPart(elements, number, width, height, -width / 2, 0, width - width / 2, height);
    memPoint(elements, kMoveTo, {-width / 2, 0});
    memPoint(elements, kLineTo, {width - width / 2, 0});
    memPoint(elements, kLineTo, {width - width / 2, height});
    memPoint(elements, kLineTo, {-width / 2, height});
    memPoint(elements, kClosePath, {});
  }
  void corner(uint16_t number, int32_t width, int32_t height) { memBoxPart(elements, number, width, height); }
  // A corner whose first point tells a mirror from a shift: a triangle
  // with its right angle at the part's origin.
  void triangle(uint16_t number, int32_t size) {
    memPart(elements, number, size, size, 0, 0, size, size);
    memPoint(elements, kMoveTo, {0, 0});
    memPoint(elements, kLineTo, {size, 0});
    memPoint(elements, kLineTo, {0, size});
    memPoint(elements, kClosePath, {});
  }
  const BorderDesign &done() {
    TV_MHFree(design.path);
    design.path = pathHandle(elements);
    return design;
  }
};

std::vector<COORD> centresX(const Recorded &r) {
  std::vector<COORD> out;
  for (const Fill &f : r.fills) out.push_back(f.centreX());
  return out;
}

void expectNear(const std::vector<COORD> &got, const std::vector<COORD> &want, const char *what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], kSlack) << what << " #" << i;
}

// The top side of a 1000-wide rectangle with only a dash: repeated,
// counted with gaps, or stretched once, as its flags ask.
TEST_F(Drawing, TheTopSideFitsItsDashes) {
  constexpr COORD kTop = 20000;
  const struct {
    const char *what;
    int32_t width;
    uint8_t flags;
    std::vector<COORD> centres;
    COORD firstWidth;
  } cases[] = {
      {"dash of 100", 100, 0, {50, 150, 250, 350, 450, 550, 650, 750, 850, 950}, 100},
      {"DONTSCALE dash of 300", 300, kDontScale, {175, 500, 825}, 300},
      {"JUSTONE dash of 100", 100, kJustOne, {500}, 1000},
  };
  for (const auto &c : cases) {
    Design d;
    d.dash(1, c.width);
    d.design.parts[kDashes + 0] = static_cast<uint8_t>(1 | c.flags);
    Recorded r;
    EXPECT_EQ(draw(d.done(), {10000, kTop, 11000, kTop + 4000}, r), 1) << c.what;
    std::vector<COORD> want;
    for (COORD x : c.centres) want.push_back(10000 + x);
    expectNear(centresX(r), want, c.what);
    if (r.fills.empty()) continue;
    EXPECT_NEAR(r.fills[0].right() - r.fills[0].left(), c.firstWidth, kSlack) << c.what;
    EXPECT_NEAR(r.fills[0].top(), kTop, kSlack) << c.what;
  }
}

// A corner longer than its half stops the whole border, which counts as
// drawn; the top strip draws it all the same.
TEST_F(Drawing, ACornerThatDoesNotFitDrawsNothing) {
  Design d;
  d.corner(2, 600, 100);
  d.dash(1, 100);
  d.design.parts[kCorners + 0] = 2;
  d.design.parts[kDashes + 0] = 1;
  Recorded r;
  EXPECT_EQ(draw(d.done(), {0, 0, 1000, 4000}, r), 1);
  EXPECT_TRUE(r.fills.empty()) << r.fills.size() << " fills";
  Recorded strip;
  EXPECT_EQ(draw(d.done(), {0, 0, 1000, 4000}, strip, true), 1);
  EXPECT_FALSE(strip.fills.empty());
}

// W = 1001: a split side's halves are 500 then 501 along the top (left to
// right) and 500 then 501 along the bottom (right to left).
TEST_F(Drawing, OddLengthsSplitTheSidesUnevenly) {
  Design d;
  d.dash(1, 100);
  d.dash(3, 100);
  d.design.parts[kDashes + 0] = 1 | kJustOne;
  d.design.parts[kAltDashes + 0] = 3 | kJustOne;
  d.design.parts[kDashes + 2] = 1 | kJustOne;
  d.design.parts[kAltDashes + 2] = 3 | kJustOne;
  Recorded r;
  ASSERT_EQ(draw(d.done(), {0, 0, 1001, 400}, r), 1);
  ASSERT_EQ(r.fills.size(), 4u);
  // Each copy is stretched over its half and placed at its half's middle
  // (halved arithmetically): top 500 at 250 and 501 at 750; bottom, from
  // the right, 500 at 751 and 501 at 251.
  const struct { COORD width, centre; } want[] = {{500, 250}, {501, 750}, {500, 751}, {501, 251}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(r.fills[i].right() - r.fills[i].left(), want[i].width) << i;
    EXPECT_NEAR(r.fills[i].centreX(), want[i].centre, 1) << i;
  }
}

// The top-right corner is the top-left one mirrored; with DONTFLIP it is
// moved left by its width instead, so its right angle stays on the left.
// (DONTSCALE keeps it from stretching along the empty sides.)
TEST_F(Drawing, DontFlipShiftsTheCornerInsteadOfMirroringIt) {
  for (const bool dontflip : {false, true}) {
    Design d;
    d.triangle(4, 100);
    d.design.parts[kCorners + 1] = static_cast<uint8_t>(4 | kDontScale | (dontflip ? kDontFlip : 0));
    Recorded r;
    ASSERT_EQ(draw(d.done(), {0, 0, 1000, 1000}, r), 1);
    ASSERT_EQ(r.fills.size(), 1u);
    const Fill &f = r.fills[0];
    EXPECT_NEAR(f.left(), 900, kSlack);
    EXPECT_NEAR(f.right(), 1000, kSlack);
    // The first point is the right angle: at the right edge when
    // mirrored, at the left of the piece when shifted.
    EXPECT_NEAR(f.points[0].first, dontflip ? 900 : 1000, kSlack) << (dontflip ? "DONTFLIP" : "mirrored");
  }
}

// Every layer-1 piece is followed by its layer-2 piece in the secondary
// colour when that slot is used; with all layer-2 slots unused only the
// layer-1 pieces are drawn, all in the primary colour.
TEST_F(Drawing, LayerTwoFollowsLayerOneInTheSecondaryColour) {
  for (const bool layer2 : {false, true}) {
    Design d;
    d.dash(1, 100);
    d.dash(2, 60, 20);
    d.design.parts[kDashes + 0] = 1;
    if (layer2) d.design.parts[kLayer2 + kDashes + 0] = 2;
    Recorded r;
    ASSERT_EQ(draw(d.done(), {0, 0, 1000, 1000}, r), 1);
    ASSERT_EQ(r.fills.size(), layer2 ? 20u : 10u);
    for (size_t i = 0; i < r.fills.size(); ++i) {
      const bool second = layer2 && i % 2 == 1;
      EXPECT_EQ(r.fills[i].paint == r.fills[0].paint, !second) << i;
      if (second) {
        EXPECT_NEAR(r.fills[i].centreX(), r.fills[i - 1].centreX(), kSlack) << i;
      }
    }
  }
}

// The four sides in order with their corners: top left to right, right
// top to bottom, bottom right to left, left bottom to top; side pieces
// turned to lie along their side.
TEST_F(Drawing, TheSidesGoRoundTheRectangle) {
  Design d;
  d.corner(2, 100, 100);
  d.dash(1, 100, 40);
  for (int i = 0; i < 4; ++i) {
    d.design.parts[kCorners + i] = 2;
    d.design.parts[kDashes + i] = 1;
  }
  Recorded r;
  ASSERT_EQ(draw(d.done(), {0, 0, 1000, 600}, r), 1);
  // Corners of 100 on each side leave 800 across and 400 down: 8 and 4
  // dashes.
  ASSERT_EQ(r.fills.size(), 4u + 8 + 4 + 8 + 4);
  EXPECT_NEAR(r.fills[0].left(), 0, kSlack);
  EXPECT_NEAR(r.fills[1].centreX(), 150, kSlack);
  EXPECT_NEAR(r.fills[8].centreX(), 850, kSlack);
  EXPECT_NEAR(r.fills[9].right(), 1000, kSlack) << "top-right corner";
  const Fill &right = r.fills[10];
  EXPECT_NEAR(right.centreY(), 150, kSlack) << "first piece down the right side";
  EXPECT_NEAR(right.right() - right.left(), 40, kSlack) << "turned: its height across";
  EXPECT_NEAR(r.fills[14].bottom(), 600, kSlack) << "bottom-right corner";
  EXPECT_NEAR(r.fills[15].centreX(), 850, kSlack) << "bottom side from the right";
  EXPECT_NEAR(r.fills[23].left(), 0, kSlack) << "bottom-left corner";
  EXPECT_NEAR(r.fills[24].centreY(), 450, kSlack) << "left side from the bottom";
}

// Hostile designs draw nothing rather than dividing by nothing: a part of
// no width, a design size of 0.
TEST_F(Drawing, HostileDesignsDrawBoundedWork) {
  {
    Design d;
    d.dash(1, 0);
    d.design.parts[kDashes + 0] = 1;
    Recorded r;
    EXPECT_EQ(draw(d.done(), {0, 0, 1000, 1000}, r), 1);
    EXPECT_TRUE(r.fills.empty());
  }
  {
    Design d;
    d.dash(1, 100);
    d.design.parts[kDashes + 0] = 1;
    d.design.designsize = 0;
    Recorded r;
    EXPECT_EQ(draw(d.done(), {0, 0, 1000, 1000}, r), 1);
    EXPECT_TRUE(r.fills.empty());
  }
}

// Across a side, pieces take the factor their corner got from the
// neighbouring side: corners with nothing between them on the left and
// right sides stretch to fill them. The editor's top strip draws every
// piece at the base factor across instead.
TEST_F(Drawing, TheTopStripKeepsTheBaseFactorAcross) {
  Design d;
  d.corner(2, 100, 100);
  d.dash(1, 100, 40);
  for (int i = 0; i < 4; ++i) d.design.parts[kCorners + i] = 2;
  d.design.parts[kDashes + 0] = 1;
  for (const bool strip : {false, true}) {
    Recorded r;
    ASSERT_EQ(draw(d.done(), {0, 0, 1000, 600}, r, strip), 1);
    ASSERT_EQ(r.fills.size(), strip ? 10u : 12u);
    // The left side's 600 over its corners' 200: three times as tall.
    const COORD scale = strip ? 1 : 3;
    EXPECT_NEAR(r.fills[0].bottom() - r.fills[0].top(), 100 * scale, kSlack) << (strip ? "strip" : "border");
    EXPECT_NEAR(r.fills[1].bottom() - r.fills[1].top(), 40 * scale, kSlack) << (strip ? "strip" : "border");
    EXPECT_NEAR(r.fills[1].right() - r.fills[1].left(), 100, kSlack);
  }
}

// A border object's refresh: the box filled under the border, the border's
// pieces, then the box stroked over them; each only when its flag is set.
TEST_F(Drawing, TheFillLiesUnderTheBorderAndTheStrokeOverIt) {
  TV_SetAppAttr(app_, APPATTR_UserData, kFakeHost, TAG_END);
  BorderInstance instance{};
  instance.scratch = TV_MHAlloc(app_, 0, 0);
  for (const uint32_t flags : {0u, kBorderFill | kBorderStroke}) {
    FakeObject object;
    defaultBorderData(app_, object.data);
    Design d;
    d.dash(1, 100);
    d.design.parts[kDashes + 0] = 1;
    const BorderDesign &design = d.done();
    TV_MHFree(object.data.design.path);
    object.data.design = design;
    object.data.design.path = pathHandle(d.elements);
    object.data.width = 1000;
    object.data.flags = flags;
    const COORD box[4] = {0, 0, 1000, 1000};
    std::memcpy(object.box, box, sizeof box);
    Recorded r;
    TVD_Output *output = open(r);
    ASSERT_NE(output, nullptr);
    int region = 0;
    EXPECT_EQ(sendEvent(app_, 26, &object,
                        {{kTagOutput, reinterpret_cast<uintptr_t>(output)},
                         {kTagRegion, reinterpret_cast<uintptr_t>(&region)}},
                        &instance),
              1u);
    EXPECT_EQ(sendEvent(app_, 26, &object, {{kTagOutput, reinterpret_cast<uintptr_t>(output)}}, &instance), 0u)
        << "no region";
    TVD_CloseOutput(output);
    std::vector<std::string> want;
    if (flags & kBorderFill) want.push_back("fill");
    want.insert(want.end(), 10, "fill");
    if (flags & kBorderStroke) want.push_back("stroke");
    EXPECT_EQ(r.commands, want) << flags;
    if (flags & kBorderFill) {
      ASSERT_FALSE(r.fills.empty());
      EXPECT_NEAR(r.fills[0].right() - r.fills[0].left(), 1000, kSlack) << "the box first";
    }
    freeBorderData(object.data);
  }
  TV_MHFree(instance.scratch);
}

// A filled border is hit inside its box; one that is only stroked is hit
// near its edge alone (in mode 0), and anywhere in the box in mode 1.
TEST_F(Drawing, HitTestsFollowTheFlags) {
  TV_SetAppAttr(app_, APPATTR_UserData, kFakeHost, TAG_END);
  FakeObject object;
  defaultBorderData(app_, object.data);
  const COORD box[4] = {0, 0, 100000, 100000}, display[4] = {-457200, -457200, 557200, 557200};
  std::memcpy(object.box, box, sizeof box);
  std::memcpy(object.display, display, sizeof display);
  Recorded r;
  TVD_Output *output = open(r);
  ASSERT_NE(output, nullptr);
  const CBBox centre{49000, 49000, 51000, 51000}, edge{99000, 49000, 101000, 51000},
      away{900000, 900000, 900001, 900001};
  const struct {
    uint32_t flags;
    uintptr_t mode;
    const CBBox &region;
    uintptr_t hit;
  } cases[] = {
      {kBorderFill, 0, centre, 1},   {kBorderStroke, 0, centre, 0}, {kBorderStroke, 0, edge, 1},
      {kBorderStroke, 1, centre, 1}, {kBorderFill, 2, centre, 0},   {kBorderFill, 0, away, 0},
  };
  for (const auto &c : cases) {
    object.data.flags = c.flags;
    EXPECT_EQ(sendEvent(app_, 18, &object,
                        {{kTagBox, reinterpret_cast<uintptr_t>(&c.region)},
                         {kTagOutput, reinterpret_cast<uintptr_t>(output)},
                         {kTagMode, c.mode}}),
              c.hit)
        << "flags " << c.flags << " mode " << c.mode << " region " << c.region.left;
  }
  TVD_CloseOutput(output);
  freeBorderData(object.data);
}

TEST_F(Drawing, PartsAreMeasuredAndBoxesGrown) {
  Design d;
  d.dash(1, 100, 40);
  d.corner(7, 30, 20);
  const BorderDesign &design = d.done();
  EXPECT_EQ(getpartwidth(design.path, 1, 10000), 100);
  EXPECT_EQ(getpartheight(design.path, 1, 25000), 100);
  EXPECT_EQ(getpartwidth(design.path, 7, 15000), 45);
  EXPECT_EQ(getpartwidth(design.path, 5, 10000), 0) << "no such part";
  EXPECT_EQ(getpartwidth(design.path, 1 | kUnused, 10000), 0);
  TM2D *m = TV_CreateTM2D(app_);
  TV_TranslateTM2D(m, 10, 20);
  COORD box[4] = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  boundpoint(m, box, 5, 5);
  boundpoint(m, box, -5, 15);
  EXPECT_EQ(box[0], 5);
  EXPECT_EQ(box[1], 25);
  EXPECT_EQ(box[2], 15);
  EXPECT_EQ(box[3], 35);
  TV_FreeTM2D(m);
}

}  // namespace
}  // namespace talvenor::borders::test
