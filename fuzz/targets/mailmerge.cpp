// Mail-merge files: the payload is the merge file of a print job on a new
// document with three merge variables, read record by record to its end,
// with the place saved after the first record and gone back to at the end,
// from where the same records must read again.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "print/print.h"
#include "program.h"
#include "styles/styles.h"

namespace talvenor::fuzz {

namespace {

// More records than any seed holds stops the reading: a file read to the
// end within it is what the target checks.
constexpr int kMostRecords = 4096;

// A value's characters, behind its 32-bit length.
std::string valueOf(const Variable *variable) {
  uint32_t length = 0;
  if (!variable->value || variable->value->size < sizeof length) return "";
  std::memcpy(&length, variable->value->data, sizeof length);
  const auto *bytes = static_cast<const char *>(variable->value->data) + sizeof length;
  return std::string(bytes, std::min<size_t>(length, variable->value->size - sizeof length));
}

// The records from here on as the variables show them; false when
// reading failed.
bool readAll(PrintJob &job, const std::vector<Variable *> &variables, std::vector<std::string> &records) {
  for (int i = 0; i < kMostRecords; ++i) {
    uint16_t more = 0;
    if (!VLM_GetNextMailMerge(&job, &more)) return false;
    if (!more) return true;
    std::string record;
    for (const Variable *variable : variables) record += valueOf(variable) + '\0';
    records.push_back(record);
  }
  return true;
}

// After the first record: the rest read to the end, then again from the
// place saved, which must give the same records. A short record keeps the
// values before it, so the second reading starts from the values the first
// did, as a later strip of a tile does.
template <typename Check>
void readTwice(PrintJob &job, const std::vector<Variable *> &variables, Check check) {
  VLM_SaveMailMergeLocation(&job);
  std::vector<std::string> saved, first, again;
  for (const Variable *variable : variables) saved.push_back(valueOf(variable));
  if (!check(readAll(job, variables, first), "a record does not read")) return;
  if (!check(VLM_RestoreMailMergeLocation(&job) != 0, "the saved place cannot be gone back to")) return;
  for (size_t i = 0; i < variables.size(); ++i)
    if (!check(VLM_SetVarData(variables[i], reinterpret_cast<const uint8_t *>(saved[i].data()),
                              static_cast<uint32_t>(saved[i].size())) != 0,
               "a value cannot be set again"))
      return;
  if (!check(readAll(job, variables, again), "a record does not read again")) return;
  if (!FailsAllocations() && again != first) Fail("the records read again differ");
}

}  // namespace

void Run(Bytes payload) {
  static Program program;
  const std::string input = WriteFile("input.txt", payload);
  Document *document = VLM_TestCreateDocument(1, 0);
  if (!document) Fail("no document");
  std::vector<Variable *> variables;
  for (uint32_t column = 1; column <= 3; ++column) {
    Variable *variable = VLM_CreateVar(&document->le);
    if (!variable || !VLM_SetVarName(&document->le, variable, ("Field" + std::to_string(column)).c_str()))
      Fail("no variable");
    variable->flags |= VARIABLEFLAG_MERGE;
    variable->column = column;
    variables.push_back(variable);
  }
  PrintJob job{};
  job.document = document;
  job.mailmerge = 1;
  job.mergepath = TV_DuplicateString(vlmApp, input.c_str());
  if (!job.mergepath) Fail("no path");
  {
    FailingAllocations failing;
    // Where allocations fail, reading may fail too, but nothing may break.
    const auto check = [](bool held, const char *why) {
      if (!held && !FailsAllocations()) Fail(why);
      return held;
    };
    uint16_t more = 0;
    if (check(VLM_BeginMailMerge(&job) != 0, "the merge file does not open") &&
        check(VLM_GetFirstMailMerge(&job, &more) != 0, "the first record does not read") && more)
      readTwice(job, variables, check);
  }
  VLM_EndMailMerge(&job);
  TV_FreeString(job.mergepath);
  VLM_DeleteDocument(document);
  CurDocument = nullptr;
  SetError(vlmApp, 0, 0, nullptr);
}

}  // namespace talvenor::fuzz
