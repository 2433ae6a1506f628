// The user kerning, ligature and tracking tables: editing handles with empty
// lists, files found and read at the start but kept as no table, and savers
// that write the three bytes every such file holds.
#include <gtest/gtest.h>

#include "TalvenorOS_testing.h"
#include "fontcollection_fixture.h"

namespace fonttest {
namespace {

// Puts table files of several kinds on disk, restarts the display and checks what it kept, then
// drives the create, save and destroy calls of the three handle kinds directly. The names here are
// used for the files a test plants and for those it reads back after a save. Handles are made from
// the fixture's current `display`, which a restart replaces, and each test destroys the handles it
// makes.
constexpr const char *kFiles[] = {"KerningData", "LigatureData", "TrackingData"};

class UserTablesTest : public FontCollectionTest {
 protected:
  // Gives an empty path when the folder's path cannot be made.
  fs::path defaults(const char *name) const {
    char path[FOLDER_PATHSIZE];
    return TV_MakePathAH(app, FOLDER_DEFAULTS, name, path, sizeof path) ? fs::path(path) : fs::path();
  }

  // The display stopped and started again, as a new run of the program.
  std::string restartDisplay() {
    // The capture spans both the stop and the start. `display` is null if the start fails, so
    // callers check it before use.
    return debugOutput([&] {
      TVD_DisplayExit(display);
      display = TVD_DisplayInitA(app, nullptr);
    });
  }
};

TEST_F(UserTablesTest, AStartWithOrWithoutTheFilesLeavesTheSlotsEmptyAndSaysNothing) {
  enum class Where { Nowhere, Preferences, Defaults };
  const struct {
    const char *what;
    Where where;
    // The same bytes go under all three names; the largest case is 1,048,576 + 1 bytes.
    std::string bytes;
  } cases[] = {
      {"no files", Where::Nowhere, ""},
      {"empty files", Where::Preferences, ""},
      {"files with text", Where::Preferences, "AV -80\nfi fb01\n"},
      {"files over a megabyte", Where::Preferences, std::string((1u << 20) + 1, 'x')},
      {"files in Defaults only", Where::Defaults, "\tC\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    for (const char *name : kFiles) {
      std::error_code ignored;
      // Both folders are cleared in each round: without that, the Defaults case would still find
      // the oversized files of the round before in Preferences.
      fs::remove(preference(name), ignored);
      fs::remove(defaults(name), ignored);
      if (c.where == Where::Nowhere) continue;
      const fs::path file = c.where == Where::Defaults ? defaults(name) : preference(name);
      fs::create_directories(file.parent_path());
      writeFile(file, c.bytes);
    }
    const std::string said = restartDisplay();
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->kerning, nullptr);
    EXPECT_EQ(display->tracking, nullptr);
    // All three file names contain "Data", so one search catches a message naming any of them.
    EXPECT_EQ(said.find("Data"), std::string::npos) << said;
    EXPECT_EQ(loadligaturefile(display), nullptr);
  }
  EXPECT_EQ(loadkerningfile(nullptr), nullptr);
  EXPECT_EQ(loadtrackingfile(nullptr), nullptr);
}

TEST_F(UserTablesTest, ASaveWritesExactlyTheThreeBytesWhateverTheHandleHolds) {
  TVD_KerningHandle *kerning = TVD_CreateKerningHandle(display);
  TVD_LigatureHandle *ligature = TVD_CreateLigatureHandle(display);
  TVD_TrackingHandle *tracking = TVD_CreateTrackingHandle(display);
  ASSERT_TRUE(kerning && ligature && tracking);
  EXPECT_EQ(kerning->owner, display);
  EXPECT_TRUE(TV_IsListEmpty(kerning->list));
  TV_AddNodeTail(tracking->list, TV_CreateNode(app, 8, TAG_END));
  // Longer than the three bytes a save writes, so a save that left the old tail in place would
  // fail the comparison below.
  writePreference("KerningData", "an older and much longer table\n");

  EXPECT_EQ(savekerningfile(kerning), 1);
  EXPECT_EQ(saveligaturefile(ligature), 1);
  EXPECT_EQ(savetrackingfile(tracking), 1);
  for (const char *name : kFiles) EXPECT_EQ(readFile(preference(name)), "\tC\n") << name;
  EXPECT_FALSE(fs::exists(preference("KerningData").string() + ".new"));

  // A null handle answers 1, the same as a save that worked.
  EXPECT_EQ(savekerningfile(nullptr), 1);
  EXPECT_EQ(saveligaturefile(nullptr), 1);
  EXPECT_EQ(savetrackingfile(nullptr), 1);
  TVD_DestroyKerningHandle(kerning);
  TVD_DestroyLigatureHandle(ligature);
  TVD_DestroyTrackingHandle(tracking);
  TVD_DestroyKerningHandle(nullptr);
  TVD_DestroyLigatureHandle(nullptr);
  TVD_DestroyTrackingHandle(nullptr);
}

// A preferences folder that is a file: the new file cannot be made.
TEST_F(UserTablesTest, ASaveThatCannotMakeTheFileAnswersZero) {
  const fs::path folder = preference("KerningData").parent_path();
  std::error_code ignored;
  // The folder has to go first, so that a plain file can take its name.
  fs::remove_all(folder, ignored);
  writeFile(folder, "not a folder");
  TVD_KerningHandle *kerning = TVD_CreateKerningHandle(display);
  ASSERT_NE(kerning, nullptr);
  EXPECT_EQ(savekerningfile(kerning), 0);
  TVD_DestroyKerningHandle(kerning);
  fs::remove(folder, ignored);
}

// Each allocation of a handle fails in turn: no handle comes back, and the
// sanitizer's leak check sees nothing left behind.
TEST_F(UserTablesTest, AHandleThatCannotBeMadeLeavesNothingMade) {
  const uint32_t before = OS_TestAllocationCount();
  TVD_DestroyKerningHandle(TVD_CreateKerningHandle(display));
  // Counted on a kerning handle alone; the count sets the rounds for all three kinds. With 2
  // allocations, `fail` is 0, then 1: the first fails, then the second after one success.
  const auto allocations = static_cast<int32_t>(OS_TestAllocationCount() - before);
  ASSERT_GE(allocations, 2);
  for (int32_t fail = 0; fail < allocations; ++fail) {
    SCOPED_TRACE(fail);
    // Set once for three creations: the second and third come back null only because allocations
    // keep failing once the limit is reached.
    OS_TestFailAllocationsAfter(fail);
    TVD_KerningHandle *kerning = TVD_CreateKerningHandle(display);
    TVD_LigatureHandle *ligature = TVD_CreateLigatureHandle(display);
    TVD_TrackingHandle *tracking = TVD_CreateTrackingHandle(display);
    OS_TestFailAllocationsAfter(-1);
    EXPECT_EQ(kerning, nullptr);
    EXPECT_EQ(ligature, nullptr);
    EXPECT_EQ(tracking, nullptr);
    // Does real work only when an expectation above failed and a handle exists after all.
    TVD_DestroyKerningHandle(kerning);
    TVD_DestroyLigatureHandle(ligature);
    TVD_DestroyTrackingHandle(tracking);
  }
}

}  // namespace
}  // namespace fonttest
