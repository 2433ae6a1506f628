// The helpers every area of the framework shares: a wide result saturated
// into 32 bits, a tag's data with a default, and a control's fixed minimum
// size from its tags.
#include <gtest/gtest.h>

#include <cstdint>

#include "TalvenorApp.h"
#include "app_internal.h"
#include "ctrl_internal.h"

namespace {

using talvenor::app::clamp32;
using talvenor::app::tagData;
using talvenor::app::tagPointer;

TEST(SharedHelpers, Clamp32SaturatesAtTheEndsOfTheRange) {
  struct Case {
    int64_t value;
    int32_t expected;
  };
  constexpr Case kCases[] = {
      {0, 0},
      {-5, -5},
      {INT32_MAX, INT32_MAX},
      {INT32_MIN, INT32_MIN},
      {int64_t{INT32_MAX} + 1, INT32_MAX},
      {int64_t{INT32_MIN} - 1, INT32_MIN},
      {INT64_MAX, INT32_MAX},
      {INT64_MIN, INT32_MIN},
  };
  for (const Case &c : kCases) EXPECT_EQ(clamp32(c.value), c.expected) << c.value;
}

TEST(SharedHelpers, TagDataTellsAZeroGivenFromATagLeftOut) {
  static const char kText[] = "given";
  const TagItem tags[] = {
      {TAG_USER + 1, 0}, {TAG_USER + 2, 42}, {TAG_USER + 3, reinterpret_cast<uintptr_t>(kText)}, {TAG_END, 0}};
  EXPECT_EQ(tagData(tags, TAG_USER + 1, 7), 0u);  // given as 0: not the default
  EXPECT_EQ(tagData(tags, TAG_USER + 2, 7), 42u);
  EXPECT_EQ(tagData(tags, TAG_USER + 9, 7), 7u);
  EXPECT_EQ(tagData(tags, TAG_USER + 9), 0u);
  EXPECT_EQ(tagData(nullptr, TAG_USER + 2, 7), 7u);  // no list holds nothing
  EXPECT_EQ(tagPointer<const char>(tags, TAG_USER + 3), kText);
  EXPECT_EQ(tagPointer<const char>(tags, TAG_USER + 9, kText), kText);
  EXPECT_EQ(tagPointer<const char>(tags, TAG_USER + 9), nullptr);
}

TEST(SharedHelpers, AFixedMinimumCountsInItsUnitAndSaturates) {
  const TagItem tags[] = {{CTRLATTR_Width, 10}, {CTRLATTR_Height, static_cast<uintptr_t>(INT32_MAX / 2)}, {TAG_END, 0}};
  namespace controls = talvenor::app::controls;
  EXPECT_EQ(controls::fixedMinimum(tags, CTRLATTR_Width, 8), 80);
  EXPECT_EQ(controls::fixedMinimum(tags, CTRLATTR_Height, 16), INT32_MAX);
  EXPECT_EQ(controls::fixedMinimum(nullptr, CTRLATTR_Width, 8), 0);
  EXPECT_EQ(controls::fixedMinimum(nullptr, CTRLATTR_Width, 8, -1), -1);
  const TagItem zero[] = {{CTRLATTR_Width, 0}, {TAG_END, 0}};
  EXPECT_EQ(controls::fixedMinimum(zero, CTRLATTR_Width, 8, -1), -1);  // 0 is no minimum
}

}  // namespace
