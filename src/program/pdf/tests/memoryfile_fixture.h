// What the tests of writers share: a file in memory, what was written to
// it, and the thread held to one core as on a machine of one.
#ifndef VELLUMET_TESTS_MEMORYFILE_FIXTURE_H
#define VELLUMET_TESTS_MEMORYFILE_FIXTURE_H

#include <sched.h>

#include <string>

#include "Vellumet_testing.h"
#include "common/global.h"

class MemoryFile {
 public:
  MemoryFile()
      : memory_(OS_AllocateMemoryHandle(0)), file_(TV_OpenMHandleFile(vlmApp, memory_, OSFILE_MODE_CREATE, TAG_END)) {}
  ~MemoryFile() {
    TV_CloseFile(file_);
    OS_FreeMemoryHandle(memory_);
  }
  FileHandle *file() const { return file_; }
  std::string text() const { return std::string(static_cast<const char *>(memory_->data), TV_GetFileSizeFH(file_)); }

 private:
  MHandle memory_;
  FileHandle *file_;
};

// The calling thread held to the first core it may use until released (or
// the guard goes), so that what it starts is made as on one core.
class OneCore {
 public:
  OneCore() {
    if (sched_getaffinity(0, sizeof all_, &all_) != 0) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
      if (CPU_ISSET(cpu, &all_)) {
        CPU_SET(cpu, &one);
        break;
      }
    pinned_ = sched_setaffinity(0, sizeof one, &one) == 0;
  }
  ~OneCore() { release(); }
  OneCore(const OneCore &) = delete;
  OneCore &operator=(const OneCore &) = delete;
  bool pinned() const { return pinned_; }
  void release() {
    if (pinned_) sched_setaffinity(0, sizeof all_, &all_);
    pinned_ = false;
  }

 private:
  cpu_set_t all_{};
  bool pinned_ = false;
};

#endif
