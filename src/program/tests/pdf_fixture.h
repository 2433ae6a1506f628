// What the PDF writer's tests share: a file in memory that a writer
// writes to, and what was written; a writer on it, made once the program
// runs.
#ifndef VELLUMET_TESTS_PDF_FIXTURE_H
#define VELLUMET_TESTS_PDF_FIXTURE_H

#include <string>

#include "program_fixture.h"
#include "vellumet_internal.h"

class MemoryFile {
 public:
  MemoryFile()
      : memory_(OS_AllocateMemoryHandle(0)), file_(TV_OpenMHandleFile(vlmApp, memory_, OSFILE_MODE_CREATE, TAG_END)) {}
  ~MemoryFile() {
    TV_CloseFile(file_);
    OS_FreeMemoryHandle(memory_);
  }
  MemoryFile(const MemoryFile &) = delete;
  MemoryFile &operator=(const MemoryFile &) = delete;
  FileHandle *file() const { return file_; }
  std::string text() const { return std::string(static_cast<const char *>(memory_->data), TV_GetFileSizeFH(file_)); }

 private:
  MHandle memory_;
  FileHandle *file_;
};

class PDFWriterTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (HasFatalFailure()) return;
    writer_.app = vlmApp;
    writer_.file = memory_.file();
    ASSERT_EQ(pdf_init(&writer_), 1);
  }
  void TearDown() override {
    pdf_cleanup(&writer_);
    ProgramTest::TearDown();
  }
  PDFWriter writer_{};
  MemoryFile memory_;
};

#endif
