// A file in memory for the tests of writers: what was written to it.
#ifndef VELLUMET_TESTS_MEMORYFILE_FIXTURE_H
#define VELLUMET_TESTS_MEMORYFILE_FIXTURE_H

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

#endif
