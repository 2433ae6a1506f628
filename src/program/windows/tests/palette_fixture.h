// What the palettes' tests share: the command lines a gesture records, and
// a check that a line holds words in order.
#ifndef VELLUMET_WINDOWS_TESTS_PALETTE_FIXTURE_H
#define VELLUMET_WINDOWS_TESTS_PALETTE_FIXTURE_H

#include <string>
#include <vector>

#include "common/global.h"
#include "tests/program_fixture.h"

class PaletteTest : public ProgramTest {
 protected:
  // What a gesture records, recording on only around it.
  template <typename Gesture>
  std::string recordedBy(const Gesture &gesture) {
    EXPECT_EQ(run("StartRecording"), 1);
    gesture();
    const std::string lines = recordedLines();
    TV_SetAppAttr(vlmApp, APPATTR_RecordMacro, 0, TAG_END);
    return lines;
  }
};

// The words of a line in order, each found after the one before.
inline ::testing::AssertionResult inOrder(const std::string &lines, const std::vector<std::string> &words) {
  size_t at = 0;
  for (const std::string &word : words) {
    const size_t found = lines.find(word, at);
    if (found == std::string::npos) return ::testing::AssertionFailure() << "no \"" << word << "\" in: " << lines;
    at = found + word.size();
  }
  return ::testing::AssertionSuccess();
}

#endif
