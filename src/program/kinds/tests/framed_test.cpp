// The frame path the framed kinds share (pictures, drawings, EPS objects):
// points added to a bare frame show where they were given, a moved point
// takes the frame along, and one Undo gives the frame back.
#include <functional>
#include <string>
#include <vector>

#include "VellumetHost.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "tests/object_fixture.h"

namespace framed_test {
namespace {

constexpr COORD kInch = 1828800;
constexpr COORD kHalf = kInch / 2;

class FramedKinds : public ObjectTest {
 protected:
  Object *made(const std::string &command) {
    if (run(command) != 1) return nullptr;
    return talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
  }
};

struct Kind {
  const char *name;
  // Makes a framed object of the kind over 1 to 3 inches.
  std::function<Object *()> make;
  const char *addPoint;  // the kind's AddXMaskPoint
  std::function<const CBBox &(Object *object)> frame;
  std::function<COORD(Object *object)> offsetX;
  std::function<bool(const Object *object)> masked;
};

TEST_F(FramedKinds, PointsShowWhereGivenAndTheFrameFollowsThem) {
  const Kind kinds[] = {
      {"picture", [this] { return made("DrawPicture 1 1 3 3 INTERNAL"); }, "AddPictureMaskPoint",
       [](Object *o) -> const CBBox & { return reinterpret_cast<PictureObj *>(o)->frame; },
       [](Object *o) { return reinterpret_cast<PictureObj *>(o)->contentoffset[0]; }, talvenor::vlm::pictureHasMask},
      {"drawing",
       [this] {
         Object *box = drawBox("1 1 3 3");
         return box ? made("CreateDrawing FRAMED OBJECTID " + idOf(box)) : nullptr;
       },
       "AddDrawingMaskPoint", [](Object *o) -> const CBBox & { return reinterpret_cast<Drawing *>(o)->frame; },
       [](Object *o) { return reinterpret_cast<Drawing *>(o)->contentoffset[0]; }, talvenor::vlm::drawingHasMask},
      {"EPS object", [this] { return made("DrawEPS 1 1 3 3"); }, "AddEPSMaskPoint",
       [](Object *o) -> const CBBox & { return reinterpret_cast<EPSObj *>(o)->frame; },
       [](Object *o) { return reinterpret_cast<EPSObj *>(o)->contentoffset[0]; }, talvenor::vlm::epsHasMask},
  };
  for (const Kind &k : kinds) {
    SCOPED_TRACE(k.name);
    Object *object = k.make();
    ASSERT_NE(object, nullptr) << errorText();
    const std::string id = " OBJECTID " + idOf(object);
    const COORD offset = k.offsetX(object);
    ASSERT_EQ(run(std::string(k.addPoint) + " MOVETO 1.5 1.5 LINETO 2.5 1.5 LINETO 2.5 2.5 CLOSEPATH" + id), 1)
        << errorText();
    ASSERT_TRUE(k.masked(object));
    const CBBox &f = k.frame(object);
    EXPECT_EQ(f.left, 3 * kHalf);
    EXPECT_EQ(f.top, 3 * kHalf);
    EXPECT_EQ(f.right, 5 * kHalf) << "the far side where the points were given";
    EXPECT_EQ(f.bottom, 5 * kHalf);
    EXPECT_EQ(k.offsetX(object), offset - kHalf) << "the content stays where it shows";

    ASSERT_EQ(run("SelectPoint POINTINDEX 2" + id), 1) << errorText();
    ASSERT_EQ(run("MovePoint OFFSET 0.5 0.5"), 1) << errorText();
    EXPECT_EQ(f.left, 3 * kHalf);
    EXPECT_EQ(f.right, 3 * kInch) << "the frame follows the moved point";
    EXPECT_EQ(f.bottom, 3 * kInch);
    ASSERT_EQ(run("Undo"), 1) << errorText();
    EXPECT_EQ(f.right, 5 * kHalf) << "one step";
    EXPECT_EQ(f.bottom, 5 * kHalf);
  }
}

}  // namespace
}  // namespace framed_test
