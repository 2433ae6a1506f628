// The frame path the framed kinds share (pictures, drawings, EPS objects):
// points added to a bare frame show where they were given, a moved point
// takes the frame along, and one Undo gives the frame back; the mask
// commands are each taken back and repeated whole; a mask made of turned
// content keeps its outlines under the kind's mask map.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "VellumetHost.h"
#include "common/global.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "tests/object_fixture.h"

namespace framed_test {
namespace {

// Runs the mask commands of pictures, drawings and EPS objects as scripts and compares the object
// records afterwards. Each test holds a table of kinds whose lambdas make an object and read its
// record, so one body of checks serves the three record types. A snapshot of frame, offsets, mask
// bytes and object count is carried from before a command past its Undo and Redo. The last test
// walks the mask's path bytes itself and maps the points back to the page.
constexpr COORD kInch = 1828800;
constexpr COORD kHalf = kInch / 2;

class FramedKinds : public ObjectTest {
 protected:
  Object *made(const std::string &command) {
    // Anything but 1 means the command failed and there is no new id to look up; the tests check
    // for null and print the error text.
    if (run(command) != 1) return nullptr;
    return talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
  }
};

struct Kind {
  const char *name;
  // Makes a framed object of the kind over 1 to 3 inches.
  std::function<Object *()> make;
  const char *addPoint;  // the kind's AddXMaskPoint
  // Gives a reference into the record, so a frame fetched once shows the values left by later
  // commands too.
  std::function<const CBBox &(Object *object)> frame;
  std::function<COORD(Object *object)> offsetX;
  std::function<bool(const Object *object)> masked;
};

// The frame from 1 to 3 inches shrinks to the extent of the points, 1.5 to 2.5, and then grows to
// 3 when a corner is moved by half an inch.
TEST_F(FramedKinds, PointsShowWhereGivenAndTheFrameFollowsThem) {
  const Kind kinds[] = {
      {"picture", [this] { return made("DrawPicture 1 1 3 3 INTERNAL"); }, "AddPictureMaskPoint",
       [](Object *o) -> const CBBox & { return reinterpret_cast<PictureObj *>(o)->frame; },
       [](Object *o) { return reinterpret_cast<PictureObj *>(o)->contentoffset[0]; }, talvenor::vlm::pictureHasMask},
      {"drawing",
       [this] {
         // A drawing is made from an object already on the page, so a box of the wanted size comes
         // first; if that fails, null goes on to the ASSERT in the loop.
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
    // Read before the points are added, because adding them changes the offset.
    const COORD offset = k.offsetX(object);
    ASSERT_EQ(run(std::string(k.addPoint) + " MOVETO 1.5 1.5 LINETO 2.5 1.5 LINETO 2.5 2.5 CLOSEPATH" + id), 1)
        << errorText();
    ASSERT_TRUE(k.masked(object));
    const CBBox &f = k.frame(object);
    EXPECT_EQ(f.left, 3 * kHalf);
    EXPECT_EQ(f.top, 3 * kHalf);
    EXPECT_EQ(f.right, 5 * kHalf) << "the far side where the points were given";
    EXPECT_EQ(f.bottom, 5 * kHalf);
    // The frame's left edge went from 1 to 1.5 inches and the offset is relative to the frame, so
    // it must fall by the same half inch.
    EXPECT_EQ(k.offsetX(object), offset - kHalf) << "the content stays where it shows";

    // Points count from 0, so index 2 is the corner at 2.5 2.5. Moved by 0.5 0.5 it lies at 3 3
    // and pushes out both the right and the bottom edge; the point at 2.5 1.5 would have left the
    // bottom alone.
    ASSERT_EQ(run("SelectPoint POINTINDEX 2" + id), 1) << errorText();
    ASSERT_EQ(run("MovePoint OFFSET 0.5 0.5"), 1) << errorText();
    EXPECT_EQ(f.left, 3 * kHalf);
    EXPECT_EQ(f.right, 3 * kInch) << "the frame follows the moved point";
    EXPECT_EQ(f.bottom, 3 * kInch);
    // A single Undo has to take back the point's move and the frame's growth together.
    ASSERT_EQ(run("Undo"), 1) << errorText();
    EXPECT_EQ(f.right, 5 * kHalf) << "one step";
    EXPECT_EQ(f.bottom, 5 * kHalf);
  }
}

// What one Undo of a mask command must give back.
struct State {
  CBBox frame;
  COORD offset[2];
  bool framed;
  // A copy, so that it outlives changes to the path it was read from.
  std::vector<uint8_t> mask;  // the frame path's bytes, empty without one
  size_t objects;             // on the page
};

// The cast checks nothing: Record must be the object's own record type. The count is passed in
// because it belongs to the page, not to the object.
template <typename Record>
State stateOf(Object *object, size_t objects) {
  auto &r = *reinterpret_cast<Record *>(object);
  State s{r.frame, {r.contentoffset[0], r.contentoffset[1]}, (object->flags & OBFLAG_FRAMED) != 0, {}, objects};
  if (r.framepath) {
    const auto *data = static_cast<const uint8_t *>(r.framepath->data);
    // VLM_GetPathLength leaves out the 4 bytes in front of the path, so they are added: a path of
    // 40 bytes is copied as 44.
    s.mask.assign(data, data + 4 + VLM_GetPathLength(r.framepath));
  }
  return s;
}

void expectSame(const State &now, const State &was, const char *when) {
  SCOPED_TRACE(when);
  EXPECT_EQ(now.frame.left, was.frame.left);
  EXPECT_EQ(now.frame.top, was.frame.top);
  EXPECT_EQ(now.frame.right, was.frame.right);
  EXPECT_EQ(now.frame.bottom, was.frame.bottom);
  EXPECT_EQ(now.offset[0], was.offset[0]);
  EXPECT_EQ(now.offset[1], was.offset[1]);
  EXPECT_EQ(now.framed, was.framed);
  EXPECT_EQ(now.mask.size(), was.mask.size());
  EXPECT_TRUE(now.mask == was.mask) << "the mask's bytes";
  EXPECT_EQ(now.objects, was.objects);
}

// Three kinds times three commands make nine rounds. The second Undo in a round shows that Redo
// left a step that can be taken back in its turn.
TEST_F(FramedKinds, EachMaskCommandIsTakenBackAndRepeatedWhole) {
  struct Kind {
    const char *name;  // as the commands spell it
    std::function<Object *()> make;
    std::function<State(Object *object, size_t objects)> state;
  };
  const Kind kinds[] = {
      {"Picture", [this] { return made("DrawPicture 1 1 3 3 INTERNAL"); }, stateOf<PictureObj>},
      {"Drawing",
       [this] {
         Object *box = drawBox("1 1 3 3");
         return box ? made("CreateDrawing FRAMED OBJECTID " + idOf(box)) : nullptr;
       },
       stateOf<Drawing>},
      {"EPS", [this] { return made("DrawEPS 1 1 3 3"); }, stateOf<EPSObj>},
  };
  struct Command {
    const char *verb;
    // Release and Clear need a mask to work on, so their rounds first add one by points; Make
    // starts bare and gets its mask from a box.
    bool masked;  // the object has a mask before the command
  };
  const Command commands[] = {{"Make", false}, {"Release", true}, {"Clear", true}};
  for (const Kind &k : kinds) {
    for (const Command &c : commands) {
      SCOPED_TRACE(std::string(c.verb) + k.name + "Mask");
      Object *object = k.make();
      ASSERT_NE(object, nullptr) << errorText();
      const std::string id = idOf(object);
      std::string targets = " OBJECTID " + id;
      if (c.masked) {
        ASSERT_EQ(run(std::string("Add") + k.name + "MaskPoint MOVETO 1.5 1.5 LINETO 2.5 1.5 LINETO 2.5 2.5 CLOSEPATH" +
                      targets),
                  1)
            << errorText();
      } else {
        // A box in front of it becomes its mask.
        Object *shape = drawBox("1.5 1.25 2.75 2.5");
        ASSERT_NE(shape, nullptr) << errorText();
        targets = " " + idList({object, shape});
      }
      auto now = [&] { return k.state(object, objectsOf(page1->objects).size()); };
      // Taken once the mask or the box is in place, so that Undo is measured against the command
      // alone.
      const State before = now();
      ASSERT_EQ(run(std::string(c.verb) + k.name + "Mask" + targets), 1) << errorText();
      const State after = now();
      // Without this check a command that does nothing would pass the comparisons below.
      EXPECT_NE(after.mask, before.mask) << "the command changed the mask";
      ASSERT_EQ(run("Undo"), 1) << errorText();
      // The id must lead to the same record again, since now() goes on using the old pointer.
      ASSERT_EQ(talvenor::vlm::objectOfId(id.c_str()), object);
      expectSame(now(), before, "after Undo");
      ASSERT_EQ(run("Redo"), 1) << errorText();
      expectSame(now(), after, "after Redo");
      ASSERT_EQ(run("Undo"), 1) << errorText();
      expectSame(now(), before, "after Undo again");
      ASSERT_EQ(run("DeleteObject " + idList(objectsOf(page1->objects))), 1) << errorText();
    }
  }
}

// The outlines a mask is made of are kept in the content's own
// coordinates: the mask map (the frame's corner, the content scale, a
// picture's content offset, and the content angles each divided by 360,000
// as degrees) takes the mask's points back onto the outlines' corners.
TEST_F(FramedKinds, AMaskOfTurnedContentKeepsTheOutlinesUnderTheMaskMap) {
  struct Kind {
    const char *name;  // as the commands spell it
    std::function<Object *()> make;
    std::function<TM2D *(Object *object)> maskMap;
    std::function<MHandle(Object *object)> mask;
  };
  // The map from the record's fields; `full` is the content scale's 100 %.
  auto mapOf = [](const CBBox &frame, int32_t scaleH, int32_t scaleV, int32_t full, const COORD *offset, int32_t slant,
                  int32_t twist) {
    // The order of the steps matters: the frame's corner goes in before the scale and the content
    // offset after it, and swapping them would give another map. The caller owns the result and
    // frees it.
    TM2D *map = TV_CreateTM2D(vlmApp);
    TV_TranslateTM2D(map, frame.left, frame.top);
    TV_ScaleTM2D(map, scaleH, full, scaleV, full);
    if (offset) TV_TranslateTM2D(map, offset[0], offset[1]);
    TV_RotateTM2D(map, slant, 360000, twist, 360000, 0, 0);
    return map;
  };
  const Kind kinds[] = {
      {"Picture", [this] { return made("DrawPicture 1 1 3 3 INTERNAL"); },
       [&](Object *o) {
         const auto &r = *reinterpret_cast<PictureObj *>(o);
         // A picture's scale counts 1,000,000 as full size, the other two kinds 1000, so half size
         // is 500,000 here and 500 there.
         return mapOf(r.frame, r.contentscale[0], r.contentscale[1], 1000000, r.contentoffset, r.contentslant,
                      r.contenttwist);
       },
       [](Object *o) { return reinterpret_cast<PictureObj *>(o)->framepath; }},
      {"Drawing",
       [this] {
         Object *box = drawBox("1 1 3 3");
         return box ? made("CreateDrawing FRAMED OBJECTID " + idOf(box)) : nullptr;
       },
       [&](Object *o) {
         const auto &r = *reinterpret_cast<Drawing *>(o);
         return mapOf(r.frame, r.contentscale[0], r.contentscale[1], 1000, nullptr, r.contentslant, r.contenttwist);
       },
       [](Object *o) { return reinterpret_cast<Drawing *>(o)->framepath; }},
      {"EPS", [this] { return made("DrawEPS 1 1 3 3"); },
       [&](Object *o) {
         const auto &r = *reinterpret_cast<EPSObj *>(o);
         return mapOf(r.frame, r.contentscale[0], r.contentscale[1], 1000, nullptr, r.contentslant, r.contenttwist);
       },
       [](Object *o) { return reinterpret_cast<EPSObj *>(o)->framepath; }},
  };
  // The corners of the box drawn in the loop, in units: 5 * kInch / 4 is 2,286,000, exactly 1.25
  // inches.
  const COORD corners[][2] = {{3 * kInch / 2, 5 * kInch / 4},
                              {11 * kInch / 4, 5 * kInch / 4},
                              {11 * kInch / 4, 5 * kInch / 2},
                              {3 * kInch / 2, 5 * kInch / 2}};
  for (const Kind &k : kinds) {
    SCOPED_TRACE(k.name);
    Object *object = k.make();
    ASSERT_NE(object, nullptr) << errorText();
    ASSERT_EQ(run(std::string("Edit") + k.name + " CONTENTROTATE 90 OBJECTID " + idOf(object)), 1) << errorText();
    // Built from the record after the turn but before the mask command, so the mask's points are
    // held against the map the content had when the outlines were given.
    TM2D *map = k.maskMap(object);
    ASSERT_NE(map, nullptr);
    Object *shape = drawBox("1.5 1.25 2.75 2.5");
    ASSERT_NE(shape, nullptr) << errorText();
    ASSERT_EQ(run(std::string("Make") + k.name + "Mask " + idList({object, shape})), 1) << errorText();
    MHandle mask = k.mask(object);
    ASSERT_NE(mask, nullptr);
    const auto *begin = static_cast<const uint8_t *>(mask->data) + 4;
    const auto *end = begin + VLM_GetPathLength(mask);
    int points = 0;
    for (const uint8_t *at = begin; wholePathElement(at, end); at = nextPathElement(at, end)) {
      const uint32_t size = pathElementSize(pathElementType(at) & PATH_TYPEMASK);
      // An element is 4 bytes of its own and then coordinates of 4 bytes: 12 bytes hold two of
      // them, one point, and 28 hold six, three points. The size is tested first because the
      // subtraction is unsigned and would wrap below 4.
      for (uint32_t i = 0; size > 4 && i + 1 < (size - 4) / 4; i += 2) {
        COORD x = 0, y = 0;
        TV_ApplyTM2D(map, &x, &y, pathCoord(at, i), pathCoord(at, i + 1));
        ++points;
        const bool onCorner = std::any_of(std::begin(corners), std::end(corners), [&](const COORD *c) {
          // Four units, about 0.000002 inch, leave room for rounding on the way into the content's
          // coordinates and back.
          return std::abs(int64_t{x} - c[0]) <= 4 && std::abs(int64_t{y} - c[1]) <= 4;
        });
        EXPECT_TRUE(onCorner) << "point " << points << " maps to " << x << ", " << y;
      }
    }
    // An empty path would pass the loop without a single check.
    EXPECT_GE(points, 4);
    TV_FreeTM2D(map);
    ASSERT_EQ(run("DeleteObject " + idList(objectsOf(page1->objects))), 1) << errorText();
  }
}

}  // namespace
}  // namespace framed_test
