// What tests that read their output files back with system tools share:
// whether a tool is installed, and what a command line prints.
#ifndef VELLUMET_TESTS_COMMAND_TOOLS_H
#define VELLUMET_TESTS_COMMAND_TOOLS_H

#include <cstdio>
#include <cstdlib>
#include <string>

inline bool haveCommand(const std::string &name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::string commandOutput(const std::string &command) {
  std::string out;
  if (FILE *pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

#endif
