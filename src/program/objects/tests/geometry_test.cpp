// Object geometry: coordinate text, the spaces of objects, pages and
// rulers, snapping, object offsets and maps, hit tests and marquees,
// damage and the text frames around a changed object.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "host_testing.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "tests/damage_fixture.h"
#include "tests/object_fixture.h"
#include "windows/windows.h"

using talvenor::vlm::programText;

namespace geometry_test {
namespace {

// Coordinates run at 1,828,800 units to the inch, so 8.5 in is 8.5 * 1,828,800 = 15,544,800.
constexpr COORD kLetterWidth = 15544800;  // 8.5 in
// The coordinate on an anchored pasteboard object that stands for the page's far edge: from page 1
// it converts to kLetterWidth, a shift of 15,544,800 - 182,880,000 = -167,335,200.
constexpr COORD kHundredInches = 182880000;

// Adds to the document of ObjectTest the three nodes the tests start from: page 3, the spread that
// holds it and the current master page. Page 3 lies one letter width right of its spread's corner,
// which is why many expected values differ by kLetterWidth.
class Geometry : public ObjectTest {
 protected:
  // The base fixture must run first, as it makes the document searched here. Each pointer is
  // checked before the next step reads through it.
  void SetUp() override {
    ObjectTest::SetUp();
    page3 = VLM_FindPage(&document->le, 3);
    ASSERT_NE(page3, nullptr);
    spread = static_cast<Spread *>(page3->node.parent);
    ASSERT_EQ(spread->node.nodetype, NODETYPE_SPREAD);
    masterpage = document->currentmasterpage;
    ASSERT_NE(masterpage, nullptr);
  }

  // A bare object of the box kind on a parent, with the boxes given.
  Object *bare(void *parent, CBBox box) {
    // The allocation is sized for a Box because the kind set below makes the object one. Null
    // comes back on failure; tests that make several objects in a row check the last.
    Object *object = VLM_NewObject(parent, sizeof(Box), 1, nullptr);
    if (object) {
      object->kind = KIND_BOX;
      // Both boxes are set by hand, as no draw command runs that would fill them in.
      object->coordbox = object->displaybox = box;
    }
    return object;
  }

  // A box drawn on page 1 (inches), moved onto the document's pasteboard.
  Object *onPasteboard(const std::string &corners) {
    Object *object = drawBox(corners);
    // Order matters: the object must leave page 1's list before it joins the document's. The first
    // step to fail ends the chain and gives null.
    if (!object || !VLM_RemoveObject(object, nullptr) || !VLM_AddOBTail(&document->le, object, nullptr)) return nullptr;
    return object;
  }

  // Every master-page page's guides: vertical ones at these x, no range.
  void verticalGuides(std::initializer_list<COORD> positions) {
    // Clearing the range lets a guide attract from any distance; with the default range only
    // points within 182,880 units would snap. An empty position list still clears it, which the
    // landscape test relies on.
    for (void *node = TV_FirstNode(masterpage->mpgs); node; node = TV_NextNode(node)) {
      auto *mpg = static_cast<MPG *>(node);
      mpg->flags &= ~MPGFLAG_GUIDERANGE;
      for (COORD x : positions) ASSERT_EQ(VLM_AddGuide(&mpg->vguides, x), 1);
    }
  }

  // Borrowed from the document; nothing here frees them.
  Page *page3 = nullptr;
  Spread *spread = nullptr;
  MasterPage *masterpage = nullptr;
};

std::string lastWord(const MacroCmd *cmd) {
  void *node = OS_LastNode(cmd->words);
  return node ? reinterpret_cast<const char *>(OS_GetNodeAttr(node, NODEATTR_Name)) : "<none>";
}

// Gives the framework's own text as the expected value where the test does not want to spell out a
// unit's format.
std::string formatted(COORD value, uint16_t unit) {
  char text[TV_CTOA_SIZE];
  TV_CtoA(value, unit, text);
  return text;
}

// ------------------------------------------------------ coordinate text

TEST_F(Geometry, EachAxisWritesInItsOwnUnit) {
  gd->hunit = UNIT_INCHES;
  // The other three axes follow the horizontal unit, so 914,400 units, half an inch, must read
  // 0.5i on each.
  gd->vunit = gd->runit = gd->tunit = UNIT_SAMEAS;
  MacroCmd *cmd = TV_BeginCmd(vlmApp, "Test");
  ASSERT_NE(cmd, nullptr);
  ASSERT_EQ(VLM_AddCmdVCOORD(cmd, 914400), 1);
  EXPECT_EQ(lastWord(cmd), "0.5i");
  ASSERT_EQ(VLM_AddCmdTCOORD(cmd, 914400), 1);
  EXPECT_EQ(lastWord(cmd), "0.5i") << "text unit 0 uses the horizontal unit";
  // Now the vertical and ruler units differ from the horizontal one. The horizontal word written
  // last must still be in inches, so no axis picks up another's unit.
  gd->vunit = UNIT_POINTS;
  gd->runit = 2;
  ASSERT_EQ(VLM_AddCmdVCOORD(cmd, 914400), 1);
  // The command-form bit is combined with the unit; it selects the spelling used in commands, such
  // as 0.5i, over the one shown to users, 0.5 with an inch mark.
  EXPECT_EQ(lastWord(cmd), formatted(914400, UNIT_POINTS | TV_UNIT_COMMANDFORM));
  ASSERT_EQ(VLM_AddCmdRCOORD(cmd, 914400), 1);
  EXPECT_EQ(lastWord(cmd), formatted(914400, 2 | TV_UNIT_COMMANDFORM));
  ASSERT_EQ(VLM_AddCmdHCOORD(cmd, 914400), 1);
  EXPECT_EQ(lastWord(cmd), "0.5i");
  TV_FreeCmd(cmd);

  gd->vunit = UNIT_SAMEAS;
  char text[TV_CTOA_SIZE];
  // The return value is the address of the terminating zero, so a caller can go on writing from
  // there.
  const char *end = VLM_VCtoA(914400, text);
  EXPECT_STREQ(text, "0.5\"");
  EXPECT_EQ(end, text + std::strlen(text));
  // The same value through the command-form writer: only the suffix changes.
  TV_MVCtoA(914400, text);
  EXPECT_STREQ(text, "0.5i");
}

TEST_F(Geometry, ResultsAndVariablesHoldNumbersInTheUnit) {
  gd->hunit = UNIT_INCHES;
  vlmApp->flags |= APPFLAG_RESULTS;
  // Emptied first, so that X can only come from the call below.
  clearmacrovarlist(vlmApp->resultvariables);
  ASSERT_EQ(VLM_SetMacroVarHCOORD(vlmApp, "X", 1828800), 1);
  const MacroVar *x = variable("X");
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->kind, MACROVAR_DEC);
  // One inch is held as the number 1.0 without a suffix, unlike the command result below, which is
  // text and keeps its unit.
  EXPECT_FLOAT_EQ(x->decimal, 1.0f);

  // 3 * 914,400 = 2,743,200 units, which is 1.5 in.
  ASSERT_EQ(VLM_SetCmdResultVCOORD(vlmApp, 3 * 914400), 1);
  EXPECT_EQ(resultText(), "1.5i");
}

TEST_F(Geometry, AnglesReadAndWriteInDegrees) {
  // Angles are whole thousandths of a degree, so 45 degrees is 45,000.
  EXPECT_EQ(VLM_AtoAngle("45"), 45000);
  // PI times 1000 is 3141.59; the tolerance of 1 accepts both 3141 and 3142, so cutting and
  // rounding pass alike.
  EXPECT_NEAR(VLM_AtoAngle("PI"), 3141.6, 1) << "PI degrees, in thousandths";
  char text[TV_CTOA_SIZE];
  VLM_AngleToA(30500, text);
  EXPECT_EQ(std::string(text), std::string("30.5") + programText(STR_DEGREES));

  // The setting flips the sign on reading and on writing, so text survives a round trip: "45"
  // reads as -45,000 and that writes as "45" again.
  gd->reverseangle = 1;
  EXPECT_EQ(VLM_AtoAngle("45"), -45000);
  const char *end = VLM_AngleToA(-45000, text);
  EXPECT_EQ(std::string(text), std::string("45") + programText(STR_DEGREES));
  EXPECT_EQ(end, text + std::strlen(text));
  // Negating INT32_MIN gives 2,147,483,648, one more than 32 bits hold. In degrees that is
  // 2147483.648; only the seven digits before the point are compared.
  VLM_AngleToA(INT32_MIN, text);
  EXPECT_EQ(std::string(text).substr(0, 7), "2147483") << "the most negative angle turns without overflow";
}

TEST_F(Geometry, NumbersAndTheirSymbol) {
  double value = 0;
  // The symbol is accepted in lower case as well. The return value tells whether the text was a
  // known symbol, and the number goes through the pointer.
  EXPECT_EQ(FUNC_atod("pi", nullptr, &value), 1);
  EXPECT_DOUBLE_EQ(value, 3.14159265);
  EXPECT_EQ(FUNC_atoc("E", nullptr, &value), 0);
  EXPECT_EQ(FUNC_atoi(nullptr, nullptr, &value), 0);
  // The result is whole: 3 * 2 and 6.28 cut to an integer both give 6, so this does not settle at
  // which step the fraction is lost.
  EXPECT_EQ(VLM_AtoI("PI*2", FUNC_atoi, nullptr), 6);

  // 1000 * 3 / -4 = -750: the divisor's sign carries into the result.
  EXPECT_EQ(VLM_MuluDivsCOORD(1000, 3, -4), -750);
  EXPECT_EQ(VLM_MuluDivsCOORD(1000, 3, 4), 750);
  EXPECT_EQ(VLM_MuluDivsCOORD(INT32_MIN, 1, -1), INT32_MAX) << "saturates rather than overflows";
  EXPECT_EQ(VLM_MuluDivsCOORD(1000, 3, 0), INT32_MAX) << "the framework's quotient by 0";

  MacroCmd *cmd = TV_BeginCmd(vlmApp, "Test");
  ASSERT_NE(cmd, nullptr);
  // The value is written as a quotient, 1250 / 1000 = 1.25, with the given suffix directly behind
  // it.
  ASSERT_EQ(VLM_AddCmdDec(cmd, 1250, 1000, "%"), 1);
  EXPECT_EQ(lastWord(cmd), "1.25%");
  TV_FreeCmd(cmd);
}

TEST_F(Geometry, TextThatDoesNotReadGivesZero) {
  for (const char *text : {"", "abc"}) EXPECT_EQ(VLM_AtoHC(text, FUNC_atoc, nullptr), 0) << text;
  // The result is left unchecked on purpose: what matters is that a number with an unknown suffix
  // comes back at all.
  VLM_AtoHC("5km", FUNC_atoc, nullptr);
  VLM_AtoHC("PI/0", FUNC_atoc, nullptr);  // whatever it reads, it reads without a fault
  EXPECT_EQ(VLM_AtoAngle(nullptr), 0);
}

TEST_F(Geometry, NodeMembersConvertThroughTheirSpace) {
  gd->hunit = UNIT_INCHES;
  // The object belongs to the spread, not to a page, but at 10 in it lies over page 3, which
  // begins at 8.5 in.
  Object *object = bare(spread, {10 * kInch, 0, 11 * kInch, kInch});
  ASSERT_NE(object, nullptr);
  char a[TV_CTOA_SIZE], b[TV_CTOA_SIZE];
  VLM_ObjectHCtoA(nullptr, kInch, a);
  VLM_HCtoA(kInch, b);
  EXPECT_STREQ(a, b) << "no object converts nothing";
  // 10 - 8.5 = 1.5: the ruler value counts from page 3's edge although the object's parent is the
  // spread.
  VLM_DWObjectHCtoA(object, 10 * kInch, a);
  EXPECT_STREQ(a, "1.5\"") << "rulers measure from the page the object truly lies on";
  // The other direction: 1 in on page 3 is 1 + 8.5 = 9.5 in on the spread.
  VLM_PageHCtoA(page3, kInch, a);
  EXPECT_STREQ(a, "9.5\"");
  EXPECT_EQ(VLM_AtoPageHC(page3, "9.5", nullptr, nullptr), kInch);
  EXPECT_EQ(VLM_AtoDWObjectHC(object, "1.5", nullptr, nullptr), 10 * kInch);
  EXPECT_EQ(VLM_AtoObjectHC(nullptr, "2", nullptr, nullptr), 2 * kInch);
}

// ---------------------------------------------------- coordinate spaces

TEST_F(Geometry, ObjectsCountFromTheirPage) {
  // Moving the page gives the horizontal axis an offset that shows: 1,000 becomes 8,001,000. The
  // vertical axis is left alone and must convert to itself.
  page1->rect.left = 8000000;
  Object *object = bare(page1, {0, 0, 10, 10});
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(VLM_FromObjectHCOORD(nullptr, object, 1000), 8001000);
  EXPECT_EQ(VLM_ToObjectHCOORD(nullptr, object, 8001000), 1000);
  EXPECT_EQ(VLM_FromObjectVCOORD(nullptr, object, 1000), 1000);
  // INT32_MAX plus the page's 8,000,000 would wrap round to a negative coordinate; the limit is
  // kept instead. The next line does the same at the lower end.
  EXPECT_EQ(VLM_FromObjectHCOORD(nullptr, object, INT32_MAX), INT32_MAX) << "saturates";
  EXPECT_EQ(VLM_ToObjectHCOORD(nullptr, object, INT32_MIN), INT32_MIN) << "saturates";
  EXPECT_EQ(VLM_FromObjectHCOORD(nullptr, nullptr, 1000), 1000);
  EXPECT_EQ(VLM_FromPageHCOORD(page1, 1000), 8001000);
  EXPECT_EQ(VLM_ToPageHCOORD(page1, 8001000), 1000);
  EXPECT_EQ(VLM_FromPageHCOORD(&document->le, 1000), 1000) << "not a page";
}

TEST_F(Geometry, AnchoredPasteboardObjectsKeepTheirDistanceToThePageEdge) {
  Object *object = bare(&document->le, {0, 0, 10, 10});
  ASSERT_NE(object, nullptr);
  // Without the flag a pasteboard coordinate passes through unchanged, even when a page is given.
  EXPECT_EQ(VLM_FromObjectHCOORD(page1, object, kHundredInches), kHundredInches) << "not anchored";
  object->flags |= OBFLAG_PASTEBOARDH;
  // With the flag, 100 in stands for the page's right edge, so it converts to 8.5 in on a letter
  // page and would follow the edge if the page were wider.
  EXPECT_EQ(VLM_FromObjectHCOORD(page1, object, kHundredInches), kLetterWidth);
  EXPECT_EQ(VLM_ToObjectHCOORD(page1, object, kLetterWidth), kHundredInches);
  // With no page the width counts as zero, so the edge lies at 0.
  EXPECT_EQ(VLM_FromObjectHCOORD(nullptr, object, kHundredInches), 0) << "the document has no edges";
  EXPECT_EQ(VLM_FromObjectVCOORD(page1, object, 5), 5) << "only the anchored axis";
}

TEST_F(Geometry, RulersApplyTheWindowsZeroPointAndDirection) {
  // The converters take no window argument; they read the current one, which is why the test must
  // open a window first and close it before the last check.
  DWindow *window = VLM_TestOpenDWindow(document, 800, 600, 1000);
  ASSERT_NE(window, nullptr);
  window->rulerzerox = 1000000;
  window->rulerdirectionx = -1;
  // (3,000,000 - 1,000,000) * -1 = -2,000,000: the zero point is subtracted before the direction
  // is applied. The way back turns first and then adds the zero point.
  EXPECT_EQ(VLM_FromDWPageHCOORD(nullptr, 3000000), -2000000);
  EXPECT_EQ(VLM_ToDWPageHCOORD(nullptr, -2000000), 3000000);
  // Page 3's corner is first placed on the spread at 15,544,800; less the zero point that is
  // 14,544,800, then turned negative.
  EXPECT_EQ(VLM_FromDWPageHCOORD(page3, 0), -(kLetterWidth - 1000000));
  Object *object = bare(page1, {0, 0, 10, 10});
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(VLM_FromDWObjectHCOORD(nullptr, object, 3000000), -2000000);
  EXPECT_EQ(VLM_ToDWObjectHCOORD(nullptr, object, -2000000), 3000000);
  VLM_TestCloseDWindow(window);
  ASSERT_EQ(CurDWindow, nullptr);
  EXPECT_EQ(VLM_FromDWPageHCOORD(nullptr, 3000000), 3000000) << "no window: no ruler step";
}

TEST_F(Geometry, RulersMeasureFromThePageOrTheSpread) {
  Object *object = bare(spread, {10 * kInch, 0, 11 * kInch, 10});
  ASSERT_NE(object, nullptr);
  // No window is open, so only the page's origin counts: 18,288,000 - 15,544,800 = 2,743,200.
  EXPECT_EQ(VLM_FromDWObjectHCOORD(nullptr, object, 10 * kInch), 10 * kInch - kLetterWidth);
  // With this set the page's origin is no longer taken off, and the spread coordinate stays as it
  // is.
  gd->measurefromspread = 1;
  EXPECT_EQ(VLM_FromDWObjectHCOORD(nullptr, object, 10 * kInch), 10 * kInch);
}

// ------------------------------------------------------------- snapping

struct SnapCase {
  // Printed when a case fails, since the cases share one loop.
  const char *what;
  uint32_t mode;
  COORD x, y;
  // 1 when x snapped, 2 when y did, 3 for both.
  int32_t bits;
  // On an axis that does not snap these equal the input.
  COORD snappedX, snappedY;
};

constexpr uint32_t kGrid = DWFLAG_SNAPGRID;
// The general guide bit is tested before the kind of guide, so either bit alone snaps nothing; one
// case below checks that.
constexpr uint32_t kRulerGuides = DWFLAG_SNAPGUIDES | DWFLAG_SNAPRULERGUIDES;
constexpr uint32_t kPageGuides = DWFLAG_SNAPGUIDES | DWFLAG_SNAPPAGEGUIDES;
// VLM_SnapMPPoint reads a number below zero as a side in its low 16 bits instead of looking up the
// side of a page.
constexpr int32_t kRightMPG = DW_MPGVIEW | SIDE_RIGHT;

TEST_F(Geometry, PointsSnapToTheNearestGridLineOrGuide) {
  // The outside margin enters the column width, so the two column cases hold only with this value.
  // Their targets, 7,086,600 and 7,543,800, are 457,200 apart, the gutter between the columns.
  masterpage->marginoutside = 1828800;
  // The first guide is placed for the tie with the grid: from 300,000 it is 157,200 away, and so
  // is the grid line at 457,200. The other two tie at 1,500,000, 500,000 from each.
  verticalGuides({142800, 1000000, 2000000});
  // With a spacing of 457,200 the grid adds 228,600 and cuts: 228,599 gives 457,199 and falls to
  // 0, while 228,600 gives 457,200 and stays there. For -228,601 the sum is -1, whose remainder is
  // -1 too, so the line is 0, although -457,200 is slightly nearer.
  const SnapCase cases[] = {
      {"just under half the spacing", kGrid, 228599, 0, 3, 0, 0},
      {"half the spacing", kGrid, 228600, 457200, 3, 457200, 457200},
      {"grid offsets truncate toward zero", kGrid, -228601, 0, 3, 0, 0},
      {"halfway between guides: the first listed", kRulerGuides, 1500000, 7, 1, 1000000, 7},
      {"guide and grid equally near: the grid", kGrid | kRulerGuides, 300000, 0, 3, 457200, 0},
      {"right of the first column", kPageGuides, 7100000, -9000000, 3, 7086600, 0},
      {"left of the second column", kPageGuides, 7500000, -9000000, 3, 7543800, 0},
      {"the page's right edge", kPageGuides, 15000000, 0, 3, 15544800, 0},
      {"no guide snapping without its mode bit", DWFLAG_SNAPRULERGUIDES, 1000001, 0, 0, 1000001, 0},
  };
  for (const SnapCase &c : cases) {
    // A fresh copy for each case, because the snap writes its result over the point.
    COORD point[2] = {c.x, c.y};
    EXPECT_EQ(VLM_SnapMPPoint(masterpage, &document->le, kRightMPG, c.mode, point), c.bits) << c.what;
    EXPECT_EQ(point[0], c.snappedX) << c.what;
    EXPECT_EQ(point[1], c.snappedY) << c.what;
  }
}

TEST_F(Geometry, SnapRangesLimitTheGridAndTheGuides) {
  masterpage->flags |= MPFLAG_SNAPRANGE;
  // x lies 228,599 from its line at 0 and is left alone; y lies 50,000 from its own and snaps, so
  // only bit 2 comes back.
  masterpage->snaprangex = masterpage->snaprangey = 100000;
  COORD point[2] = {228599, 50000};
  EXPECT_EQ(VLM_SnapMPPoint(masterpage, &document->le, kRightMPG, kGrid, point), 2);
  EXPECT_EQ(point[0], 228599) << "too far from the grid line";
  EXPECT_EQ(point[1], 0);

  MPG *mpg = VLM_SearchMPG(masterpage, SIDE_RIGHT);
  ASSERT_NE(mpg, nullptr);
  ASSERT_TRUE(mpg->flags & MPGFLAG_GUIDERANGE) << "on by default";
  ASSERT_EQ(VLM_AddGuide(&mpg->vguides, 1000000), 1);
  // One unit apart, on either side of the default guide range of 182,880. A guide exactly at the
  // range still attracts.
  COORD far[2] = {1000000 + 182881, 0}, near[2] = {1000000 + 182880, 0};
  EXPECT_EQ(VLM_SnapMPPoint(masterpage, &document->le, kRightMPG, kRulerGuides, far), 0);
  EXPECT_EQ(VLM_SnapMPPoint(masterpage, &document->le, kRightMPG, kRulerGuides, near), 1);
  EXPECT_EQ(near[0], 1000000);
}

TEST_F(Geometry, LandscapePagesExchangeWidthAndHeight) {
  // Adds no guide; it is called to clear the range, as the point lies 4,455,200 beyond the right
  // edge and would otherwise not snap.
  verticalGuides({});
  COORD point[2] = {20000000, 0};
  EXPECT_EQ(VLM_SnapMPPoint(masterpage, &document->le, kRightMPG, kPageGuides, point), 3);
  EXPECT_EQ(point[0], kLetterWidth);
  masterpage->flags |= MPFLAG_LANDSCAPE;
  // x was overwritten by the first snap. From 20,000,000 the nearest edge is now 20,116,800, which
  // is 11 in.
  point[0] = 20000000;
  EXPECT_EQ(VLM_SnapMPPoint(masterpage, &document->le, kRightMPG, kPageGuides, point), 3);
  EXPECT_EQ(point[0], 20116800) << "the stored height is the width";
}

TEST_F(Geometry, DamagedSnapSettingsSnapWhatTheyCan) {
  verticalGuides({100});
  // The guide at 100 is nearer to x than the grid line at 0, so x ending at 0 shows that the guide
  // was not consulted.
  COORD point[2] = {200, 228599};
  EXPECT_EQ(VLM_SnapMPPoint(masterpage, &document->le, DW_MPGVIEW | 7, kGrid | kRulerGuides, point), 3)
      << "no master-page page of that side: the grid alone";
  EXPECT_EQ(point[0], 0);

  // A spacing of zero would be a division by zero; the x axis is skipped and y still snaps to its
  // grid.
  masterpage->gridx = 0;
  point[0] = 5;
  point[1] = 228599;
  EXPECT_EQ(VLM_SnapMPPoint(masterpage, &document->le, kRightMPG, kGrid, point), 2) << "no grid on x";
  EXPECT_EQ(point[0], 5);
  EXPECT_EQ(point[1], 0);

  // The gutters alone add up to 65,534 * 457,200 = 29,962,144,800, some 14 times the 32-bit limit.
  // In 64 bits the column guides land where they belong and the page edge at 0 stays nearest to 7.
  masterpage->columns = 65535;
  masterpage->gutter = 457200;
  point[0] = 7;
  EXPECT_EQ(VLM_SnapMPPoint(masterpage, &document->le, kRightMPG, kPageGuides, point), 3);
  EXPECT_EQ(point[0], 0) << "column arithmetic beyond 32 bits";

  // A guide list read without its end mark is read up to its handle's size.
  MPG *mpg = VLM_SearchMPG(masterpage, SIDE_RIGHT);
  ASSERT_NE(mpg, nullptr);
  // The old handle goes first, because the field holding its only address here is overwritten
  // next.
  TV_MHFree(mpg->vguides);
  mpg->vguides = TV_MHAlloc(vlmApp, 2 * sizeof(GuideEntry), 0);
  ASSERT_NE(mpg->vguides, nullptr);
  auto *entries = static_cast<GuideEntry *>(mpg->vguides->data);
  // Both entries are in use, so no end mark follows them; the handle's size, two entries, is what
  // ends the walk.
  entries[0] = {1, 0, {0, 0}, 1000000};
  entries[1] = {1, 0, {0, 0}, 3000000};
  // Nearest to the second entry, so the snap also shows that the last entry within the size is
  // still read.
  point[0] = 2900000;
  EXPECT_EQ(VLM_SnapMPPoint(masterpage, &document->le, kRightMPG, kRulerGuides, point), 1);
  EXPECT_EQ(point[0], 3000000);

  EXPECT_EQ(VLM_SnapMPPoint(nullptr, &document->le, kRightMPG, kGrid, point), 0);
  EXPECT_EQ(VLM_SnapPoint(nullptr, point), 0);
  EXPECT_EQ(VLM_SnapBBox(nullptr, nullptr, nullptr), 0);
}

TEST_F(Geometry, BoxesMoveByTheNearerCornersSnap) {
  verticalGuides({1000000, 3000000});
  DWindow *window = VLM_TestOpenDWindow(document, 800, 600, 1000);
  ASSERT_NE(window, nullptr);
  // The window's flags are the snap mode for VLM_SnapPoint, so assigning them leaves ruler guides
  // as the only source.
  window->flags = kRulerGuides;
  // The left edge is 10 from its guide and the right edge 4 from its own. The smaller move wins,
  // and the whole box shifts by 4, keeping its width: 1,000,010 becomes 1,000,014.
  CBBox box{1000010, 5, 2999996, 50};
  // Starts at 1 so that a zero written for the unmoved axis can be told from one never written.
  COORD offset[2] = {1, 1};
  EXPECT_EQ(VLM_SnapBBox(window, &box, offset), 1);
  // The offset is the old position minus the new: 2,999,996 - 3,000,000 = -4.
  EXPECT_EQ(offset[0], -4) << "the right edge is nearer its guide";
  EXPECT_EQ(offset[1], 0);
  EXPECT_EQ(box.left, 1000014);
  EXPECT_EQ(box.right, 3000000);
  EXPECT_EQ(box.top, 5);
  EXPECT_EQ(box.bottom, 50);

  CBBox same{1000010, 5, 2999996, 50};
  EXPECT_EQ(VLM_SnapMPBBox(masterpage, &document->le, kRightMPG, kRulerGuides, &same, offset), 1);
  EXPECT_EQ(same.left, 1000014);
}

TEST_F(Geometry, ASpreadSnapsInThePageUnderThePoint) {
  verticalGuides({100000});
  // Set before the window opens, because the test needs a window whose top page is the spread;
  // VLM_SnapPoint looks for the page under the point only then.
  document->currentpage = page3;
  document->currenttoppage = spread;
  document->currentpagenumber = 3;
  DWindow *window = VLM_TestOpenDWindow(document, 800, 600, 1000);
  ASSERT_NE(window, nullptr);
  window->flags = kRulerGuides;
  // Inside page 3 this is x = 150,000. It snaps there to 100,000, and the page's left edge is
  // added back afterwards.
  COORD point[2] = {kLetterWidth + 150000, 10};
  EXPECT_EQ(VLM_SnapPoint(window, point), 1);
  EXPECT_EQ(point[0], kLetterWidth + 100000) << "the guide counts from page 3's corner";
}

// -------------------------------------------------------------- questions

TEST_F(Geometry, WhereObjectsAndPagesLive) {
  // Filled with ones so that the zeros written for a node that is not a page show up below.
  CBBox rect{1, 1, 1, 1};
  VLM_GetPageDimensions(page3, &rect);
  EXPECT_EQ(rect.left, kLetterWidth);
  VLM_GetPageDimensions(&document->le, &rect);
  // The combined value is zero only if all four sides are.
  EXPECT_EQ(rect.left | rect.top | rect.right | rect.bottom, 0);

  // New objects go to the end of the page's list, so the one made later is the last child and lies
  // in front.
  Object *back = bare(page1, {0, 0, 10, 10});
  Object *front = bare(page1, {0, 0, 10, 10});
  ASSERT_NE(front, nullptr);
  EXPECT_EQ(VLM_GetLastChildOB(page1), front);
  EXPECT_EQ(get_obhlisthandle(page1), page1->objects);
  EXPECT_EQ(VLM_GetLastChildOB(back), nullptr) << "a box has no children";
  EXPECT_EQ(VLM_GetLastChildOB(nullptr), nullptr);
  EXPECT_EQ(VLM_ObjectOnPage(page1, back), 1);
  EXPECT_EQ(VLM_ObjectOnPage(page2, back), 0);
  EXPECT_EQ(get_pghlisthandle(&document->le), document->le.pages);
  EXPECT_EQ(get_pghlisthandle(spread), spread->pages);
  EXPECT_EQ(get_pghlisthandle(page1), nullptr);
}

// --------------------------------------------------- transforms and hits

TEST_F(Geometry, ObjectOffsetsPlaceObjectsInTheLayout) {
  Object *onPage3 = bare(page3, {0, 0, 10, 10});
  Object *anchored = bare(&document->le, {0, 0, 10, 10});
  ASSERT_NE(anchored, nullptr);
  anchored->flags |= OBFLAG_PASTEBOARDH;
  COORD x = 1, y = 1;
  VLM_GetObjectOffset(nullptr, onPage3, &x, &y);
  EXPECT_EQ(x, kLetterWidth);
  EXPECT_EQ(y, page3->rect.top);
  VLM_GetObjectOffset(page1, anchored, &x, &y);
  // 15,544,800 - 182,880,000: the same shift that brings 100 in to the page's right edge.
  EXPECT_EQ(x, -167335200);
  EXPECT_EQ(y, 0);
  VLM_GetObjectOffset(page1, nullptr, &x, &y);
  EXPECT_EQ(x | y, 0);

  TM2D *map = VLM_CreateObjectTM2D(onPage3);
  ASSERT_NE(map, nullptr);
  COORD px = 0, py = 0;
  // The object is not turned, so the map only moves: x gains page 3's left edge. The caller owns
  // the map and frees it.
  TV_ApplyTM2D(map, &px, &py, 5, 6);
  EXPECT_EQ(px, kLetterWidth + 5);
  EXPECT_EQ(py, 6);
  TV_FreeTM2D(map);
}

TEST_F(Geometry, MapsTurnByTheObjectsAngles) {
  Object *box = drawBox("1 1 3 3 ROTATE 90");
  ASSERT_NE(box, nullptr);
  TM2D *page = VLM_CreateObjectPageTM2D(box);
  TM2D *parent = VLM_CreateObjectParentPageTM2D(box);
  TM2D *expected = TV_CreateTM2D(vlmApp);
  ASSERT_TRUE(page && parent && expected);
  // Angles are in thousandths, hence the divisor of 1000, and the turn is about the object's own
  // centre.
  TV_RotateTM2D(expected, box->angle1, 1000, box->angle2, 1000, box->centerx, box->centery);
  EXPECT_TRUE(TV_IsEqualTM2D(page, expected));
  EXPECT_TRUE(TV_IsIdentityTM2D(parent)) << "a page turns nothing";
  EXPECT_EQ(createobjecttm2d(page1, expected), 1) << "not an object";
  EXPECT_EQ(VLM_CreateObjectTM2D(nullptr), nullptr);
  for (TM2D *m : {page, parent, expected}) TV_FreeTM2D(m);

  TVD_Output *output = gd->measuringoutput;
  // This points at the output's live transform, so changes made through the output can be seen
  // here without asking again.
  auto *transform = reinterpret_cast<TM2D *>(TVD_GetOutputAttrTag(output, OUTATTR_Transform));
  ASSERT_NE(transform, nullptr);
  // The measuring output is shared by other code, so its transform is kept here and copied back
  // once the checks are done.
  TM2D *saved = TV_CloneTM2D(transform);
  EXPECT_EQ(VLM_SetObjectOutputTM2D(box, output), 1);
  EXPECT_FALSE(TV_IsEqualTM2D(transform, saved)) << "the output turned";
  EXPECT_EQ(VLM_SetObjectOutputTM2D(page1, output), 1);
  TV_CopyTM2D(transform, saved);
  TV_FreeTM2D(saved);
}

// An object inside a turned container is turned by the container first,
// then by its own angles.
TEST_F(Geometry, ChainsTurnByTheOutermostContainerFirst) {
  Object *outer = bare(page1, {0, 0, 2 * kInch, 2 * kInch});
  Object *inner = bare(page1, {0, 0, kInch, kInch});
  ASSERT_NE(inner, nullptr);
  outer->angle1 = outer->angle2 = 90000;
  // The two centres must differ: turns about one common centre give the same result in either
  // order and could not show which came first.
  outer->centerx = outer->centery = kInch;
  inner->angle1 = inner->angle2 = 30000;
  inner->centerx = 3 * kInch;
  // Only the parent pointer changes; the object stays in page 1's list. It is set back before the
  // test ends, so that list and parent agree again for the teardown.
  inner->node.parent = outer;
  TM2D *map = VLM_CreateObjectPageTM2D(inner);
  TM2D *parent = VLM_CreateObjectParentPageTM2D(inner);
  TM2D *outerFirst = TV_CreateTM2D(vlmApp), *innerFirst = TV_CreateTM2D(vlmApp), *outerOnly = TV_CreateTM2D(vlmApp);
  ASSERT_TRUE(map && parent && outerFirst && innerFirst && outerOnly);
  const auto turn = [](TM2D *m, const Object *o) {
    TV_RotateTM2D(m, o->angle1, 1000, o->angle2, 1000, o->centerx, o->centery);
  };
  // Both orders are built, so the test can show that the right one matches and that the wrong one
  // does not.
  turn(outerFirst, outer), turn(outerFirst, inner);
  turn(innerFirst, inner), turn(innerFirst, outer);
  turn(outerOnly, outer);
  EXPECT_TRUE(TV_IsEqualTM2D(map, outerFirst));
  EXPECT_FALSE(TV_IsEqualTM2D(map, innerFirst));
  EXPECT_TRUE(TV_IsEqualTM2D(parent, outerOnly)) << "the container's turn alone";

  TVD_Output *output = gd->measuringoutput;
  auto *transform = reinterpret_cast<TM2D *>(TVD_GetOutputAttrTag(output, OUTATTR_Transform));
  ASSERT_NE(transform, nullptr);
  // The expected transform starts from the output's present one, because the object's turns are
  // added to it and do not replace it.
  TM2D *saved = TV_CloneTM2D(transform), *expected = TV_CloneTM2D(transform);
  ASSERT_TRUE(saved && expected);
  turn(expected, outer), turn(expected, inner);
  EXPECT_EQ(VLM_SetObjectOutputTM2D(inner, output), 1);
  EXPECT_TRUE(TV_IsEqualTM2D(transform, expected)) << "the output turned by the container, then the object";
  TV_CopyTM2D(transform, saved);
  for (TM2D *m : {saved, expected}) TV_FreeTM2D(m);
  inner->node.parent = page1;
  for (TM2D *m : {map, parent, outerFirst, innerFirst, outerOnly}) TV_FreeTM2D(m);
}

// A square of 20 units around a point, the small target that hit tests take in place of a bare
// point.
CBBox around(COORD x, COORD y) { return {x - 10, y - 10, x + 10, y + 10}; }

TEST_F(Geometry, HitTestsFindTheFrontOrTheBackObject) {
  Object *back = drawBox("1 1 3 3");
  Object *front = drawBox("2 2 4 4");
  ASSERT_NE(front, nullptr);
  TVD_Output *output = gd->measuringoutput;
  // On the first box's right edge and the second's top edge, filled or not.
  const CBBox point = around(3 * kInch, 2 * kInch);
  Object *found = nullptr;
  // The last argument picks the search order: 1 gives the frontmost object under the point, 0 the
  // rearmost.
  EXPECT_EQ(recursive_inrange(page1, page1, &found, &point, output, 1), 1);
  EXPECT_EQ(found, front);
  // Reset before each search, so that a result left by the previous one cannot pass for a new hit.
  found = nullptr;
  EXPECT_EQ(recursive_inrange(page1, page1, &found, &point, output, 0), 1);
  EXPECT_EQ(found, back);
  found = nullptr;
  EXPECT_EQ(recursive_inrange(&document->le, &document->le, &found, &point, output, 1), 1) << "pages walked first";
  EXPECT_EQ(found, front);
  found = nullptr;
  const CBBox nowhere = around(7 * kInch, 7 * kInch);
  EXPECT_EQ(recursive_inrange(page1, page1, &found, &nowhere, output, 1), 0);
  EXPECT_EQ(found, nullptr);
}

TEST_F(Geometry, ThePasteboardIsWalkedOnlyForTheReference) {
  Object *loose = onPasteboard("-3 1 -2 2");
  ASSERT_NE(loose, nullptr);
  // On the right edge of the loose object, halfway down, and left of the page itself.
  const CBBox point = around(-2 * kInch, 3 * kInch / 2);
  Object *found = nullptr;
  EXPECT_EQ(recursive_inrange(page1, page1, &found, &point, gd->measuringoutput, 1), 1);
  EXPECT_EQ(found, loose);
  found = nullptr;
  // The same point, but the node searched is no longer the reference node, so the pasteboard stays
  // out of the search.
  EXPECT_EQ(recursive_inrange(page3, page1, &found, &point, gd->measuringoutput, 1), 0);
  EXPECT_EQ(found, nullptr);
}

TEST_F(Geometry, AMarqueeCollectsTheObjectsInIt) {
  Object *a = drawBox("1 1 2 2");
  Object *b = drawBox("3 3 4 4");
  Object *loose = onPasteboard("-3 1 -2 2");
  ASSERT_NE(loose, nullptr);
  List *list = VLM_CreateOBList();
  ASSERT_NE(list, nullptr);
  // Reaches 5 in from the page's corner: both boxes lie inside it and the pasteboard object, at
  // negative x, does not.
  const CBBox marquee{0, 0, 5 * kInch, 5 * kInch};
  EXPECT_EQ(recursive_getselection(page1, page1, list, &marquee, 0, gd->measuringoutput), 1);
  EXPECT_EQ(targetsOf(list), (std::vector<Object *>{a, b}));
  EXPECT_EQ(recursive_getselection(page1, page1, nullptr, &marquee, 0, gd->measuringoutput), 0);
  VLM_FreeOBList(list);
}

TEST_F(Geometry, PathTestsAskTheOutputsPathAndRefuseABrokenStoredOne) {
  TVD_Output *output = gd->measuringoutput;
  // The path stays on the output as a one-inch square, and the tests below with no stored path ask
  // about it.
  ASSERT_TRUE(TVD_Newpath(output));
  TVD_Moveto(output, 0, 0);
  TVD_Lineto(output, kInch, 0);
  TVD_Lineto(output, kInch, kInch);
  TVD_Lineto(output, 0, kInch);
  TVD_Closepath(output);
  const CBBox inside = around(kInch / 2, kInch / 2), outside = around(2 * kInch, kInch / 2);
  // Centred on the square's right side, so it touches the outline itself.
  const CBBox edge = around(kInch, kInch / 2);
  EXPECT_EQ(VLM_IsPathInPath(output, &inside, nullptr), 1);
  EXPECT_EQ(VLM_IsPathInPath(output, &outside, nullptr), 0);
  EXPECT_EQ(VLM_IsPathNearPath(output, &edge, nullptr), 1);
  EXPECT_EQ(VLM_IsPathNearPath(output, &outside, nullptr), 0);

  // A stored path begins with a four-byte length. With 8 bytes in the handle a length of 4 just
  // fits (4 + 4 = 8), while 5 would reach byte 9.
  MHandle stored = TV_MHAlloc(vlmApp, 8, 0);
  ASSERT_NE(stored, nullptr);
  uint32_t length = 4;
  std::memcpy(stored->data, &length, sizeof length);
  EXPECT_EQ(VLM_IsPathInPath(output, &inside, stored), 1);
  length = 5;
  std::memcpy(stored->data, &length, sizeof length);
  EXPECT_EQ(VLM_IsPathInPath(output, &inside, stored), 0) << "a length beyond the handle";
  EXPECT_EQ(VLM_IsPathNearPath(output, &edge, stored), 0);
  // The refused paths count here too: an early return must also release the handle's lock.
  EXPECT_EQ(stored->locks, 0u) << "unlocked after the test";
  TV_MHFree(stored);
}

TEST_F(Geometry, AControlsDimensionsAreItsInclusiveRectangle) {
  CtrlHandle *space = CTRL_CreateControl(vlmApp, CTRLKIND_SPACE, TAG_END);
  ASSERT_NE(space, nullptr);
  space->id = 7;
  WindowHandle *requester = TV_CreateWindow(vlmApp, WINATTR_ControlTree, space, TAG_END);
  ASSERT_NE(requester, nullptr);
  // The right and bottom edges are the last pixels inside: 10 + 80 - 1 = 89 and 20 + 24 - 1 = 43.
  space->x = 10, space->y = 20, space->width = 80, space->height = 24;
  WinRect rect{1, 2, 3, 4};
  EXPECT_EQ(VLM_GetDimensions(requester, 7, &rect), 1);
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.top, 20);
  EXPECT_EQ(rect.right, 89);
  EXPECT_EQ(rect.bottom, 43);
  // Beyond the largest 16-bit value, 32,767, which a rectangle's side can hold.
  space->x = 40000;
  EXPECT_EQ(VLM_GetDimensions(requester, 7, &rect), 1);
  EXPECT_EQ(rect.left, INT16_MAX) << "kept to 16 bits";
  rect = {1, 2, 3, 4};
  EXPECT_EQ(VLM_GetDimensions(requester, 8, &rect), 0);
  EXPECT_EQ(rect.left, 1) << "untouched";
  EXPECT_EQ(VLM_GetDimensions(nullptr, 7, &rect), 0);

  uint16_t x = 0, y = 0;
  VLM_GetRDPI(requester, &x, &y);
  EXPECT_EQ(x, TV_GetWindowAttr(requester, WINATTR_DPIX));
  EXPECT_EQ(y, TV_GetWindowAttr(requester, WINATTR_DPIY));
  requester->references = 1;
  TV_FreeWindow(requester);
}

// ----------------------------------------------------------------- damage

class Damage : public Geometry {
 protected:
  // The window opens after the document is ready, and its refresh is held so that damage gathers
  // for the tests to read.
  void SetUp() override {
    Geometry::SetUp();
    window = VLM_TestOpenDWindow(document, 800, 600, 1000);
    ASSERT_NE(window, nullptr);
    holdRefresh(window);
  }

  std::vector<Pixels> damage() const { return heldDamage(window); }

  // Makes each object the frame of an article of its own.
  void makeFrames(std::initializer_list<Object *> objects) {
    // Separate articles keep the frames independent, so a mark on one cannot come from another
    // frame of the same text.
    for (Object *object : objects) {
      Article *article = VLM_CreateArticle(&document->le, nullptr);
      ASSERT_NE(article, nullptr);
      ASSERT_EQ(VLM_AddContainer(article, object, nullptr, nullptr), 1);
      frames.push_back(object);
    }
    // Joining an article may itself mark a container, so the tests begin with all marks cleared.
    clearMarks();
  }

  void clearMarks() {
    for (Object *frame : frames) container(frame)->flags = 0;
  }

  // Callers use the result without a check, so a frame must have been through makeFrames first.
  static Container *container(Object *frame) {
    Container *found = nullptr;
    VLM_FindArticle2(frame, nullptr, &found);
    return found;
  }

  // The frames marked for recomposition since the last look, in the
  // order they were made.
  std::vector<const Object *> marked() {
    std::vector<const Object *> found;
    for (Object *frame : frames)
      if (container(frame)->flags) found.push_back(frame);
    // Reading clears the marks, so each look reports only what happened since the one before.
    clearMarks();
    return found;
  }

  // The test window's draw cycles run the step a test left.
  static int32_t paint(WinMsg *msg) {
    // The window's user data is the address of the test's own function object, which must
    // therefore live as long as messages can arrive.
    auto &step = *reinterpret_cast<std::function<void()> *>(msg->userdata);
    if ((msg->type == WINMSG_OPEN || msg->type == WINMSG_REFRESH) && step) {
      // Taken out and emptied before it runs, so a further refresh cannot run it a second time;
      // the empty step also tells the test that it was drawn.
      const std::function<void()> run = std::move(step);
      step = nullptr;
      TV_BeginWindowDraw(msg->window);
      run();
      TV_EndWindowDraw(msg->window);
    }
    return 0;
  }

  // Pixels of an inch on the window at 100 %.
  int32_t inches(double n) const { return static_cast<int32_t>(n * window->resolutionx); }

  DWindow *window = nullptr;
  std::vector<Object *> frames;
};

TEST_F(Damage, RectanglesGrowByAPixelAndStayInTheView) {
  Object *outside = bare(page1, {-3 * kInch, kInch, -2 * kInch, 2 * kInch});
  Object *across = bare(page1, {-kInch, kInch, kInch, 2 * kInch});
  ASSERT_NE(across, nullptr);
  // Making the objects may have left damage of its own; dropping it leaves only what the calls
  // below add.
  forgetDamage(window);
  EXPECT_EQ(VLM_DamageObject(outside), 1);
  EXPECT_TRUE(damage().empty()) << "wholly left of the view";
  EXPECT_EQ(VLM_DamageObject(across), 1);
  // The object runs from -1 to 1 in across and from 1 to 2 in down. Each side grows by one pixel,
  // and the left is then cut at the view's edge, 0.
  EXPECT_EQ(damage(), (std::vector<Pixels>{{0, inches(1) - 1, inches(1) + 1, inches(2) + 1}}));

  forgetDamage(window);
  across->flags |= OBFLAG_TEXTFRAME;
  // With this setting a text frame grows by 16 pixels at the top and 11 at the bottom in place of
  // 1.
  TVD_SetOutputAttr(window->output, OUTATTR_DisplayFlags, 0x20, TAG_END);
  VLM_DamageObject(across);
  EXPECT_EQ(damage(), (std::vector<Pixels>{{0, inches(1) - 16, inches(1) + 1, inches(2) + 11}}))
      << "text links above, overflow below";
}

TEST_F(Damage, DamagedGeometryDamagesNothingAndNeverFaults) {
  Object *inverted = bare(page1, {2 * kInch, kInch, kInch, 2 * kInch});
  // The box spans the whole 32-bit range, so even its width does not fit in 32 bits.
  Object *huge = bare(page1, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX});
  ASSERT_NE(huge, nullptr);
  forgetDamage(window);
  VLM_DamageObject(inverted);
  EXPECT_TRUE(damage().empty()) << "left above right";
  VLM_DamageObject(huge);
  EXPECT_EQ(damage(), (std::vector<Pixels>{{0, 0, 800, 600}})) << "the whole view";
  // No result is checked from here to the last line: a zero zoom, an empty view and null arguments
  // only have to come back.
  window->zoom = 0;
  VLM_DamageObject(huge);
  window->viewwidth = window->viewheight = 0;
  VLM_DamageObject(huge);
  VLM_DamageContainers(nullptr, 0);
  VLM_ReformatMPGContainers(nullptr);
  VLM_DamageDWindowObject(nullptr, huge);
  EXPECT_EQ(VLM_ObjectChanged(nullptr), VLM_PageChanged(nullptr));
}

TEST_F(Damage, OneRectangleForTheListedObjectsTheWindowShows) {
  Object *a = bare(page1, {kInch, kInch, 2 * kInch, 2 * kInch});
  Object *b = bare(page1, {3 * kInch, 3 * kInch, 4 * kInch, 4 * kInch});
  Object *elsewhere = bare(page2, {0, 0, kInch, kInch});
  ASSERT_NE(elsewhere, nullptr);
  List *list = VLM_CreateOBList();
  // The object on page 2 stands between the other two in the list, so it must be passed over
  // without ending the walk.
  for (Object *object : {a, elsewhere, b}) ASSERT_NE(VLM_AddObjectToOBList(list, object), nullptr);
  forgetDamage(window);
  EXPECT_EQ(VLM_DamageOBList(list), 1);
  // One rectangle from the first box's corner to the second's, a pixel larger all round. Had page
  // 2's object counted, it would begin at 0.
  EXPECT_EQ(damage(), (std::vector<Pixels>{{inches(1) - 1, inches(1) - 1, inches(4) + 1, inches(4) + 1}}));
  forgetDamage(window);
  VLM_DamageObject(elsewhere);
  EXPECT_TRUE(damage().empty()) << "the window shows page 1";
  VLM_FreeOBList(list);
  EXPECT_EQ(VLM_DamageOBList(nullptr), 1);
  EXPECT_EQ(VLM_DamageObject(nullptr), 1);
}

// Objects made later lie further in front, so of the frames overlapping the moved one, the first
// is behind it and the third before it.
TEST_F(Damage, WrappingMarksOnlyFramesBehindTheObject) {
  Object *behind = bare(page1, {kInch, kInch, 3 * kInch, 3 * kInch});
  Object *moved = bare(page1, {2 * kInch, 2 * kInch, 4 * kInch, 4 * kInch});
  Object *before = bare(page1, {2 * kInch, 2 * kInch, 5 * kInch, 5 * kInch});
  Object *apart = bare(page1, {6 * kInch, 6 * kInch, 7 * kInch, 7 * kInch});
  ASSERT_NE(apart, nullptr);
  makeFrames({behind, moved, before, apart});
  // Without wrapping, only the object's own frame needs composing again.
  VLM_DamageContainers(moved, 1);
  EXPECT_EQ(marked(), (std::vector<const Object *>{moved})) << "wrap mode 0";

  // Turns on a wrap mode; the mask below clears it again.
  moved->flags |= 1;
  forgetDamage(window);
  VLM_DamageContainers(moved, 1);
  EXPECT_EQ(marked(), (std::vector<const Object *>{behind, moved}));
  EXPECT_EQ(damage().size(), 1u) << "the frame behind is redrawn";

  moved->flags &= ~OBFLAG_WRAPMODE;
  // A second argument of 0 drops the wrapping condition, so the overlapping frame behind is marked
  // although the mode is 0.
  VLM_DamageContainers(moved, 0);
  EXPECT_EQ(marked(), (std::vector<const Object *>{behind, moved})) << "wrapping or not";

  VLM_ReformatMPGContainers(page1);
  EXPECT_EQ(marked(), (std::vector<const Object *>{behind, moved, before, apart}));
}

// Handles are drawn inverted on the window: drawn again, they are gone.
// The drawing runs in the window's draw cycles, whose picture the host
// keeps.
TEST_F(Damage, HandlesDrawnTwiceLeaveTheWindowAsItWas) {
  Object *box = drawBox("1 1 2 2");
  ASSERT_NE(box, nullptr);
  auto *host = static_cast<talvenor::host::Window *>(window->window->hostwindow);
  if (!host) GTEST_SKIP() << "the test window has no picture of the host";
  std::function<void()> step;
  // The callback gets the address of the step, so each cycle can be given a new drawing without
  // touching the window.
  TV_SetWindowAttr(window->window, WINATTR_Callback, &Damage::paint, WINATTR_UserData, &step, TAG_END);
  TV_RevealWindow(window->window);
  const auto inCycle = [&](std::function<void()> draw) {
    step = std::move(draw);
    // The corners are inclusive, hence the -1; the whole view is damaged so that the cycle is sure
    // to come.
    TV_DamageWindow(window->window, 0, 0, int16_t(window->viewwidth - 1), int16_t(window->viewheight - 1));
    talvenor::host::test::RunUntilIdle();
    EXPECT_FALSE(step) << "the window was not drawn";
  };
  // Three inches cover the box, which ends at 2 in, and leave room for the handles around it.
  const int32_t size = inches(3);
  const auto picture = [&] {
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < size; ++y)
      for (int32_t x = 0; x < size; ++x) pixels.push_back(talvenor::host::test::ReadPixel(host, x, y));
    return pixels;
  };
  // An empty cycle first, so the picture to compare with has also been through a draw cycle.
  inCycle([] {});
  const std::vector<uint32_t> before = picture();
  const auto handles = [&] {
    talvenor::vlm::xorRotationPoint(window, 3 * kInch / 2, 3 * kInch / 2);
    talvenor::vlm::xorObjectHandles(window, box, nullptr);
  };
  inCycle(handles);
  // Compared with == inside the check, which keeps a failure from printing every pixel.
  EXPECT_FALSE(picture() == before) << "the handles show";
  inCycle(handles);
  EXPECT_TRUE(picture() == before) << "drawn again, they are gone";
}

// --------------------------------------------------------------- handles

uintptr_t tagOf(const ObjectLogEntry &entry, uint32_t tag) {
  // Bounded by the stored array as well as by the count, so an event with more tags than the log
  // keeps is not read past its end. A missing tag gives 0.
  for (int32_t i = 0; i < entry.tagcount && i < OBJECTLOG_TAGS; ++i)
    if (entry.tags[i].ti_Tag == tag) return entry.tags[i].ti_Data;
  return 0;
}

TEST_F(ObjectTest, HandlesAndOutlinesAreDrawnByTheObjectsOwnEvents) {
  startWithLog();
  Object *shown = logged(page1);
  Object *elsewhere = logged(page2);
  ASSERT_NE(elsewhere, nullptr);
  DWindow *window = VLM_TestOpenDWindow(document, 800, 600, 1000);
  ASSERT_NE(window, nullptr);
  if (!VLM_BeginPageDraw(window)) GTEST_SKIP() << "the test window cannot be drawn on here";
  VLM_EndDraw(window);

  // Cleared before each step, so the list holds only the events that step caused.
  log.count = 0;
  VLM_SelectObject(shown);
  ASSERT_EQ(loggedEvents(), std::vector<uint32_t>{OBJEVENT_DRAWHANDLES});
  const ObjectLogEntry &drawn = log.entries[0];
  EXPECT_EQ(tagOf(drawn, OBJTAG_Output), reinterpret_cast<uintptr_t>(window->output));
  EXPECT_EQ(tagOf(drawn, OBJTAG_Mode), uintptr_t{TOOL_OBJECT});
  // The event's data is the selection's list node, not the object itself.
  EXPECT_EQ(tagOf(drawn, OBJTAG_Data), reinterpret_cast<uintptr_t>(TV_FirstNode(document->selection)));

  log.count = 0;
  VLM_RefreshSelectionHandles(document);
  VLM_DrawSelectionOutline(document);
  VLM_DrawSampleOutline(document, gd->measuringoutput);
  EXPECT_EQ(loggedEvents(), (std::vector<uint32_t>{OBJEVENT_DRAWHANDLES, OBJEVENT_OUTLINE, OBJEVENT_OUTLINE}));

  log.count = 0;
  // The single event belongs to the object that was selected before: its handles are drawn once
  // more and so vanish.
  VLM_SelectObject(elsewhere);
  EXPECT_EQ(loggedEvents(), std::vector<uint32_t>{OBJEVENT_DRAWHANDLES})
      << "the old handles go; the window shows page 1, not the new object's";
}

}  // namespace
}  // namespace geometry_test
