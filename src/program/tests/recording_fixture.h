// What tests that check the recorded command lines share: the lines
// recorded, one an entry, and coordinates written as the lines write them.
#ifndef VELLUMET_TESTS_RECORDING_FIXTURE_H
#define VELLUMET_TESTS_RECORDING_FIXTURE_H

#include <sstream>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "program_fixture.h"

// The lines recorded since recording began, without the line that began
// it; recording stops.
inline std::vector<std::string> recordedCommands() {
  const std::string text = recordedLines();
  TV_SetAppAttr(vlmApp, APPATTR_RecordMacro, 0, TAG_END);
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.rfind("StartRecording", 0) != 0 && line.rfind("STARTRECORDING", 0) != 0)
      lines.push_back(line);
  }
  return lines;
}

// The lines, each ended by a newline.
inline std::string joinedLines(const std::vector<std::string> &lines) {
  std::string all;
  for (const std::string &line : lines) all += line + "\n";
  return all;
}

// A coordinate as command lines write it, in the user's horizontal or
// vertical unit.
inline std::string coordText(COORD value, bool down) {
  vlmApp->flags |= APPFLAG_RESULTS;
  down ? VLM_SetCmdResultVCOORD(vlmApp, value) : VLM_SetCmdResultHCOORD(vlmApp, value);
  return vlmApp->resultkind == CMDRESULT_TEXT ? reinterpret_cast<const char *>(vlmApp->cmdresult) : "";
}

#endif
