// What the probes share, programs that tests start in a process of their
// own to see which libraries a start maps: the libraries of a list found in
// this process's map, and the framework started without a display as the
// program starts it.
#ifndef TALVENOR_TESTS_PROBE_H
#define TALVENOR_TESTS_PROBE_H

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

#include "TalvenorApp.h"

namespace talvenor::probe {

// Those of `libraries` (file names up to their version) in this process's
// map, in their order, separated by spaces.
inline std::string mapped(std::initializer_list<const char *> libraries) {
  std::ifstream maps("/proc/self/maps");
  const std::string all((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
  std::string found;
  for (const char *library : libraries)
    if (all.find(std::string("/") + library) != std::string::npos)
      found += std::string(found.empty() ? "" : " ") + library;
  return found;
}

// The operating-system layer and an application record named "Probe";
// none when either does not start.
inline apphandle startFramework(char *program) {
  if (TV_SystemInit() != 1) return nullptr;
  char *words[] = {program, nullptr};
  return TV_AppInit(1, words, APPATTR_Name, "Probe", RSRCINIT_OwnFile, 0, TAG_END);
}

}  // namespace talvenor::probe

#endif
