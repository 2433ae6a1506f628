// The object interface: host functions reached by id, the fall-backs where
// the host has none, the packing of tag pairs, and the units.
#include <cstdio>
#include <functional>

#include "borders_fixture.h"

namespace talvenor::borders::test {
namespace {

// Holds the tag list from the latest keepTags call, so a test can inspect what reached the host
// after the call has returned.
std::vector<TagItem> received;
// Copying stops before TAG_END, so the size of received counts only the pairs ahead of it. A
// TAG_MORE pair is pushed first and then ends the loop, which keeps it as the last element without
// following the list it points to. The answer 7 differs from the fall-backs 0 and -1, so it shows
// that the host's result came back.
int32_t keepTags(Object *, const TagItem *tags) {
  received.clear();
  for (const TagItem *item = tags; item->ti_Tag != TAG_END; ++item) {
    received.push_back(*item);
    if (item->ti_Tag == TAG_MORE) break;
  }
  return 7;
}
int32_t answerMinus1(Object *, const TagItem *) { return -1; }
uint16_t unitsAnswered[3];
// Each of the tags 0x8000012D to 0x8000012F carries the address of a 16-bit variable, which is
// filled with the horizontal, vertical and relative unit in that order. The tag search result is
// used directly, so the caller's list must contain all three tags.
int32_t getUnits(void *, const TagItem *tags) {
  for (int i = 0; i < 3; ++i)
    *reinterpret_cast<uint16_t *>(OS_FindTagItem(0x8000012Du + static_cast<uint32_t>(i), tags)->ti_Data) =
        unitsAnswered[i];
  return 1;
}

class ObjectInterface : public testing::Test {
 protected:
  // A new record for each test keeps a host table set by one test from reaching the next.
  void SetUp() override { app_ = createapprecord(); }
  void TearDown() override { freeapprecord(app_); }
  // Tables passed here end with a {0, nullptr} entry and are locals of the test body, so they
  // outlive the calls made through them.
  void host(const ModuleFunction *table) { TV_SetAppAttr(app_, APPATTR_UserData, table, TAG_END); }
  apphandle app_ = nullptr;
};

// Without a host table, or with one that lacks the id, nothing is called:
// the style-list queries answer -1, everything else 0 or NULL.
TEST_F(ObjectInterface, MissingIdsAnswerTheirFallBacks) {
  // These pointers only have to be non-null: no host function is expected to run, so nothing
  // should look behind them.
  Object *object = reinterpret_cast<Object *>(&received);
  List *list = reinterpret_cast<List *>(&received);
  uint32_t length = 0;
  // Lambdas delay the calls so that the same list can run once per table. Widening to intptr_t
  // lets pointers and integers share one comparison and also checks the sign: an unsigned 16-bit
  // 0xFFFF would become 65535 and not match -1.
  const struct {
    const char *name;
    std::function<intptr_t()> call;
    intptr_t fallback;
  } cases[] = {
      {"GetPageCV", [&] { return reinterpret_cast<intptr_t>(TVO_GetPageCV(app_, 0, nullptr)); }, 0},
      {"CreateObjectA", [&] { return reinterpret_cast<intptr_t>(TVO_CreateObjectA(app_, 15, 8, nullptr)); }, 0},
      {"AddObjectInFront", [&] { return intptr_t{TVO_AddObjectInFront(app_, object, object)}; }, 0},
      {"LockObject", [&] { return reinterpret_cast<intptr_t>(TVO_LockObject(app_, object)); }, 0},
      {"UnlockObject", [&] { return intptr_t{TVO_UnlockObject(app_, object)}; }, 0},
      {"DuplicateObject", [&] { return reinterpret_cast<intptr_t>(TVO_DuplicateObject(app_, object, object, 8)); }, 0},
      {"ReadObjectFillCmd", [&] { return intptr_t{TVO_ReadObjectFillCmd(app_, object, nullptr, &length)}; }, 0},
      {"SetObjectAttrA", [&] { return intptr_t{TVO_SetObjectAttrA(app_, object, nullptr)}; }, 0},
      {"GetObjectAttr", [&] { return intptr_t{TVO_GetObjectAttr(app_, object, TAG_END)}; }, 0},
      {"CreateObjectTM2D", [&] { return reinterpret_cast<intptr_t>(TVO_CreateObjectTM2D(app_, object)); }, 0},
      {"SetCurrentStyle", [&] { return intptr_t{TVO_SetCurrentStyle(app_, list, nullptr, 0)}; }, -1},
      {"NoCurrentStyle", [&] { return intptr_t{TVO_NoCurrentStyle(app_, list)}; }, -1},
      {"SearchTag", [&] { return reinterpret_cast<intptr_t>(TVO_SearchTag(app_, object, nullptr)); }, 0},
      {"EditColor", [&] { return intptr_t{TVO_EditColor(app_, object, nullptr, &length)}; }, 0},
      {"GetTagData",
       [&] { return intptr_t{TVO_GetTagData(app_, object, nullptr, nullptr, nullptr, nullptr, nullptr, &length)}; }, 0},
      {"GetParentWH", [&] { return reinterpret_cast<intptr_t>(TVO_GetParentWH(app_, object)); }, 0},
      {"SnapPoint", [&] { return intptr_t{TVO_SnapPoint(nullptr, nullptr)}; }, 0},
  };
  const ModuleFunction unrelated[] = {{kHostGetAttr, reinterpret_cast<const void *>(getUnits)}, {0, nullptr}};
  // The cast is needed because a bare nullptr and an array would give the braced list two
  // different element types.
  for (const ModuleFunction *table : {static_cast<const ModuleFunction *>(nullptr), unrelated}) {
    host(table);
    for (const auto &c : cases) EXPECT_EQ(c.call(), c.fallback) << c.name << (table ? " (other ids)" : " (no table)");
  }
}

// 25 pairs: the first 19 reach the host, the 20th is reported with the
// number 20 and ends the list; a TAG_MORE pair is kept and ends it too.
TEST_F(ObjectInterface, VariableTagsStopAtNineteenPairs) {
  const ModuleFunction table[] = {{kHostSetObjectAttr, reinterpret_cast<const void *>(keepTags)},
                                  {kHostGetObjectAttr, reinterpret_cast<const void *>(keepTags)},
                                  {0, nullptr}};
  host(table);
  Object *object = reinterpret_cast<Object *>(&received);
  // Capturing redirects the output stream, so text still in the stdio buffer would otherwise end
  // up in the captured string.
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  // Pair n has tag 0x80001000 + n and data n, so a lost or shifted pair shows up by its number.
  // Overflow does not cancel the call: the host still gets the shortened list and its 7 is
  // returned.
  const int16_t answer = TVO_SetObjectAttr(
      app_, object, 0x80001001u, 1, 0x80001002u, 2, 0x80001003u, 3, 0x80001004u, 4, 0x80001005u, 5, 0x80001006u, 6,
      0x80001007u, 7, 0x80001008u, 8, 0x80001009u, 9, 0x8000100Au, 10, 0x8000100Bu, 11, 0x8000100Cu, 12, 0x8000100Du,
      13, 0x8000100Eu, 14, 0x8000100Fu, 15, 0x80001010u, 16, 0x80001011u, 17, 0x80001012u, 18, 0x80001013u, 19,
      0x80001014u, 20, 0x80001015u, 21, 0x80001016u, 22, 0x80001017u, 23, 0x80001018u, 24, 0x80001019u, 25, TAG_END);
  std::fflush(stdout);
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_EQ(answer, 7);
  ASSERT_EQ(received.size(), 19u);
  for (uint32_t i = 0; i < 19; ++i) {
    EXPECT_EQ(received[i].ti_Tag, 0x80001001u + i);
    EXPECT_EQ(received[i].ti_Data, i + 1);
  }
  EXPECT_NE(said.find("Borders TVO_SetObjectAttr buffer overflow 20"), std::string::npos) << said;

  // Two pairs must arrive: the first one and TAG_MORE with the address of this array. Neither
  // 0x80002000 from the array nor 0x80001003 after the link may be in received.
  const TagItem more[] = {{0x80002000u, 5}, {TAG_END, 0}};
  testing::internal::CaptureStdout();
  EXPECT_EQ(TVO_GetObjectAttr(app_, object, 0x80001001u, 1, TAG_MORE, more, 0x80001003u, 3, TAG_END), 7);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[1].ti_Tag, static_cast<uint32_t>(TAG_MORE));
  EXPECT_EQ(received[1].ti_Data, reinterpret_cast<uintptr_t>(more));

  const ModuleFunction negative[] = {{kHostSetObjectAttr, reinterpret_cast<const void *>(answerMinus1)}, {0, nullptr}};
  host(negative);
  EXPECT_EQ(TVO_SetObjectAttr(app_, object, 0x80001001u, 1, TAG_END), -1) << "a 16-bit answer keeps its sign";
}

// The units come from the host's attribute call; a vertical or relative
// unit of 0 means the horizontal one. Without ids 336 to 338 a coordinate
// read for an object is exactly the text's value in the horizontal unit.
TEST_F(ObjectInterface, UnitsAndUnconvertedCoordinates) {
  BorderInstance instance{};
  instance.hunit = instance.vunit = instance.runit = 1;
  update_msys(app_, nullptr, &instance);
  EXPECT_EQ(instance.hunit + instance.vunit + instance.runit, 3) << "no host: the units stay";

  // The table is attached to the instance, and this test never calls host(), so the units have to
  // be found through instance.host.
  const ModuleFunction table[] = {{kHostGetAttr, reinterpret_cast<const void *>(getUnits)}, {0, nullptr}};
  instance.host = table;
  // The last row shows that the two zeros are handled separately: vertical 0 becomes 5 while
  // relative keeps 2. As the instance is reused, a vertical unit that was merely left alone would
  // still be 4 from the row before.
  const uint16_t answers[][3] = {{3, 0, 0}, {2, 4, 5}, {5, 0, 2}};
  const uint16_t expected[][3] = {{3, 3, 3}, {2, 4, 5}, {5, 5, 2}};
  for (size_t i = 0; i < 3; ++i) {
    std::memcpy(unitsAnswered, answers[i], sizeof unitsAnswered);
    update_msys(app_, nullptr, &instance);
    EXPECT_EQ(instance.hunit, expected[i][0]) << i;
    EXPECT_EQ(instance.vunit, expected[i][1]) << i;
    EXPECT_EQ(instance.runit, expected[i][2]) << i;
  }
  // The table still offers only the attribute call, so no conversion function can be found. The
  // horizontal unit is reset to 2 because the last row left it at 5, and the expected value is
  // computed with the same 2.
  for (const char *text : {"1.5", "72", "-3"}) {
    instance.hunit = 2;
    EXPECT_EQ(VLM_AtoObjectHC(&instance, reinterpret_cast<Object *>(&instance), text, nullptr, nullptr),
              TV_AtoC(text, 2, nullptr, nullptr))
        << text;
  }
  // A new path is a 4-byte block holding a zero, obtained without a host table. The caller owns it
  // and releases it with TV_MHFree.
  MHandle path = TVO_CreatePath(app_);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->size, 4u);
  EXPECT_EQ(*static_cast<uint32_t *>(path->data), 0u);
  TV_MHFree(path);
}

}  // namespace
}  // namespace talvenor::borders::test
