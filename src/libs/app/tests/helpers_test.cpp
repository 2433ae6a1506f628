// The helpers every area of the framework shares: a wide result saturated
// into 32 bits, a tag's data with a default, a control's fixed minimum
// size from its tags, and a settings file read once while it stays.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "TalvenorApp.h"
#include "app_internal.h"
#include "ctrl_internal.h"
#include "../../os/tests/temp_folder.h"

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

// A settings file is read again exactly when it is no longer the file read:
// replaced by a rename (as every writer of ours replaces it), even with the
// same size and time, or changed in place to another size; a file that is
// not there reads as nothing; what was written is what the next reader
// gets; and a version handed out stays whole when a later one is read.
class SettingsFileMemoTest : public TempFolder {};

TEST_F(SettingsFileMemoTest, AFileIsReadAgainOnlyWhenItIsAnotherFile) {
  talvenor::app::SettingsFileMemo<std::string> memo;
  int reads = 0;
  const auto read = [&reads](const std::string &file) {
    ++reads;
    return readFile(file).value_or("?");
  };
  const std::string file = path("settings"), other = path("settings.new");
  EXPECT_EQ(memo.get(file, read), "") << "no file: nothing, and nothing read";
  EXPECT_EQ(reads, 0);
  writeFile(file, "first");
  const std::string &first = memo.get(file, read);
  EXPECT_EQ(first, "first");
  EXPECT_EQ(memo.get(file, read), "first");
  EXPECT_EQ(reads, 1) << "the same file is read once";

  // Renamed over with the same size and time: another file all the same.
  struct stat before {};
  ASSERT_EQ(stat(file.c_str(), &before), 0);
  writeFile(other, "again");
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, other.c_str(), times, 0), 0);
  ASSERT_EQ(std::rename(other.c_str(), file.c_str()), 0);
  EXPECT_EQ(memo.get(file, read), "again");
  EXPECT_EQ(reads, 2);
  EXPECT_EQ(first, "first") << "a version handed out stays";

  writeFile(file, "changed in place");
  EXPECT_EQ(memo.get(file, read), "changed in place");
  EXPECT_EQ(reads, 3);

  writeFile(other, "written");
  ASSERT_EQ(std::rename(other.c_str(), file.c_str()), 0);
  EXPECT_EQ(memo.written(file, "written"), "written");
  EXPECT_EQ(memo.get(file, read), "written");
  EXPECT_EQ(reads, 3) << "what was written is known without a read";

  EXPECT_EQ(memo.get(path("elsewhere"), read), "") << "another path that is not there";
  writeFile(path("elsewhere"), "elsewhere");
  EXPECT_EQ(memo.get(path("elsewhere"), read), "elsewhere");
  EXPECT_EQ(memo.get(file, read), "written");
  EXPECT_EQ(reads, 5) << "one file is known at a time";
}

}  // namespace
