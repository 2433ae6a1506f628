// The index, contents and figure-list settings as document files keep them
// (host functions 72, 78 and 82), and the payloads of index and figure
// marks as a damaged text could hand them to the caches. Settings that
// were read must write back as a string that reads the same again, and
// nothing may be read past what was given.
#include <cstring>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "program.h"
#include "styles/styles.h"

namespace talvenor::fuzz {

namespace {

using Setter = int32_t (*)(Document *, const uint8_t *, uint32_t);
using Getter = int32_t (*)(Document *, MHandle, uint32_t *);

std::vector<uint8_t> settings(Document *document, Getter get) {
  MHandle handle = TV_MHAlloc(vlmApp, 0, 0);
  if (!handle) Fail("no handle");
  uint32_t length = 0;
  get(document, handle, &length);
  const auto *bytes = static_cast<const uint8_t *>(handle->data);
  std::vector<uint8_t> copy(bytes, bytes + length);
  TV_MHFree(handle);
  return copy;
}

}  // namespace

void Run(Bytes payload) {
  static Program program;
  Document *document = VLM_TestCreateDocument(1, 0);
  if (!document) Fail("no document");
  const std::vector<uint8_t> data(payload.begin(), payload.end());
  const struct {
    Setter set;
    Getter get;
  } kinds[] = {{Mset_indexprefs, Mget_indexprefs}, {Mset_tocprefs, Mget_tocprefs}, {Mset_tofprefs, Mget_tofprefs}};
  for (const auto &kind : kinds) {
    {
      FailingAllocations failing;
      kind.set(document, data.data(), static_cast<uint32_t>(data.size()));
    }
    const std::vector<uint8_t> first = settings(document, kind.get);
    kind.set(document, first.data(), static_cast<uint32_t>(first.size()));
    if (settings(document, kind.get) != first) Fail("settings do not read back as written");
  }
  VStr *name = VStrCreate(static_cast<uint32_t>(std::min<size_t>(data.size(), 64)), data.data());
  if (name) {
    VLM_CreateIndexTopic(document, name);
    VLM_CreateFigureType(document, name, nullptr);
    VStrFree(name);
  }
  {
    FailingAllocations failing;
    VLM_UpdateIndexMarkCache(document, data.data(), static_cast<uint32_t>(data.size()), nullptr);
    VLM_UpdateFigureMarkCache(document, data.data(), static_cast<uint32_t>(data.size()), nullptr, nullptr, 0, nullptr,
                              0, 0);
    VLM_SortIndex(document);
    VLM_SortFigureCache(document);
  }
  VLM_DeleteDocument(document);
  CurDocument = nullptr;
  SetError(vlmApp, 0, 0, nullptr);
}

}  // namespace talvenor::fuzz
