// The tool's and the border's interactive events as the host sends them,
// with what they may lack: the answers, and nothing done with what is
// missing.
#include "borders_fixture.h"

namespace talvenor::borders::test {
namespace {

uintptr_t toolEvent(uintptr_t event, std::vector<TagItem> own = {}) {
  own.insert(own.begin(), {MODTAG_Object, event});
  own.push_back({TAG_END, 0});
  return toolboxevent(nullptr, own.data());
}

// Entering makes a state that leaving frees; drawing and events 5 to 7
// answer 1 with nothing to do; a message without a state or a message,
// and any other event, answer 0.
TEST(ToolEvents, EachEventNumberHasItsAnswer) {
  const uintptr_t state = toolEvent(1);
  ASSERT_NE(state, 0u);
  EXPECT_EQ(toolEvent(3, {{0x80000192u, state}}), 1u);
  for (uintptr_t quiet : {5, 6, 7}) EXPECT_EQ(toolEvent(quiet), 1u) << quiet;
  for (uintptr_t unknown : {0, 8, 100}) EXPECT_EQ(toolEvent(unknown), 0u) << unknown;
  EXPECT_EQ(toolEvent(4), 0u) << "no state";
  EXPECT_EQ(toolEvent(4, {{0x80000192u, state}}), 0u) << "no message";
  WinMsg message{};
  message.type = WINMSG_MOUSEMOVE;
  EXPECT_EQ(toolEvent(4, {{0x80000192u, state}, {0x80000193u, reinterpret_cast<uintptr_t>(&message)}}), 1u)
      << "a move while idle, without a window or a host";
  EXPECT_EQ(toolEvent(2, {{0x80000192u, state}}), 1u);
  EXPECT_EQ(toolEvent(2), 1u) << "leaving without a state";
}

class BorderEvents : public testing::Test {
 protected:
  void SetUp() override {
    app_ = createapprecord();
    TV_SetAppAttr(app_, APPATTR_UserData, kFakeHost, TAG_END);
    object_.box[0] = object_.box[1] = 1000;
    object_.box[2] = object_.box[3] = 5000;
  }
  void TearDown() override { freeapprecord(app_); }
  uintptr_t send(uint32_t event, std::vector<TagItem> own) {
    return sendEvent(app_, event, &object_, std::move(own), &instance_);
  }
  apphandle app_ = nullptr;
  FakeObject object_;
  BorderInstance instance_{};
};

// A resize needs the view's matrix, the hit box, the point, the message and
// the output; without any of them the host goes on with its own handling,
// and a hit box away from every handle starts nothing.
TEST_F(BorderEvents, AResizeWithoutWhatItNeedsOrOffTheHandlesStartsNothing) {
  TM2D *view = TV_CreateTM2D(app_);
  CBBox onCorner{990, 990, 1010, 1010}, away{2000, 2000, 2010, 2010};
  COORD point[2] = {1000, 1000};
  WinMsg message{};
  const auto output = reinterpret_cast<uintptr_t>(&message);  // never drawn on before a move
  const std::vector<TagItem> whole = {{kTagTM2D, reinterpret_cast<uintptr_t>(view)},
                                      {kTagBox, reinterpret_cast<uintptr_t>(&away)},
                                      {kTagPoint, reinterpret_cast<uintptr_t>(point)},
                                      {kTagData, reinterpret_cast<uintptr_t>(&message)},
                                      {kTagOutput, output}};
  EXPECT_EQ(send(41, whole), 0u) << "no handle under the box";
  for (size_t missing = 0; missing < whole.size(); ++missing) {
    std::vector<TagItem> tags = whole;
    tags[1].ti_Data = reinterpret_cast<uintptr_t>(&onCorner);
    tags.erase(tags.begin() + static_cast<std::ptrdiff_t>(missing));
    EXPECT_EQ(send(41, tags), 0u) << missing;
  }
  TV_FreeTM2D(view);
}

// Keys come as window messages; anything else, or no message, is the
// host's.
TEST_F(BorderEvents, OnlyTheDeleteKeysAreTaken) {
  EXPECT_EQ(send(47, {}), 0u);
  WinMsg message{};
  message.type = WINMSG_MOUSEMOVE;
  message.data = 0x8000007Fu;
  EXPECT_EQ(send(47, {{kTagData, reinterpret_cast<uintptr_t>(&message)}}), 0u);
  message.type = WINMSG_KEY;
  message.data = 'x';
  EXPECT_EQ(send(47, {{kTagData, reinterpret_cast<uintptr_t>(&message)}}), 0u);
}

// The information alert needs the extension's own texts.
TEST_F(BorderEvents, TheAlertWithoutTheExtensionsTextsShowsNothing) { EXPECT_EQ(send(39, {}), 0u); }

// Where the handles are tested: the point through the matrix, in the box
// with its edges.
TEST(HandleInRange, ThePointMappedLiesInTheBoxEdgesIncluded) {
  TM2D *shift = TV_CreateTM2D(nullptr);
  TV_TranslateTM2D(shift, 100, 0);
  const CBBox box{100, 0, 110, 10};
  const struct {
    const TM2D *matrix;
    COORD x, y;
    int32_t in;
  } kCases[] = {{shift, 0, 0, 1},   {shift, 10, 10, 1},   {shift, 11, 5, 0}, {shift, -1, 5, 0},
                {nullptr, 0, 0, 0}, {nullptr, 105, 5, 1}, {shift, 5, -1, 0}};
  for (const auto &c : kCases) EXPECT_EQ(HandleInRange(c.matrix, &box, c.x, c.y), c.in) << c.x << ", " << c.y;
  EXPECT_EQ(HandleInRange(shift, nullptr, 0, 0), 0);
  TV_FreeTM2D(shift);
}

}  // namespace
}  // namespace talvenor::borders::test
