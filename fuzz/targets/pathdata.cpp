// Path data from plug-ins: the payload is the bytes a plug-in hands to
// Mwrite_pathdata for a new path object in the program (started once,
// without a display). Bytes the host takes read back the same through
// Mread_pathdata; smoothing, flattening, reversing, joining the subpaths
// and the frame's fit then run on them and must leave whole elements, and
// bytes refused leave the path as it was.
#include <cstring>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "program.h"

namespace talvenor::fuzz {

namespace {

std::vector<uint8_t> bytesOf(Object *object) {
  MHandle elements = TV_MHAlloc(vlmApp, 0, 0);
  uint32_t length = 0;
  std::vector<uint8_t> bytes;
  if (elements && Mread_pathdata(object, elements, &length) && length)
    bytes.assign(static_cast<const uint8_t *>(elements->data), static_cast<const uint8_t *>(elements->data) + length);
  TV_MHFree(elements);
  return bytes;
}

// Whether the path's length is covered by whole elements.
bool whole(MHandle path) {
  const talvenor::vlm::PathSpan span = talvenor::vlm::pathSpan(path);
  const uint8_t *at = span.begin;
  while (wholePathElement(at, span.end)) at = nextPathElement(at, span.end);
  return at == span.end;
}

}  // namespace

void Run(Bytes payload) {
  static Program program;
  Document *document = VLM_TestCreateDocument(1, 0);
  if (!document) Fail("no document");
  if (!Command({"CreatePath", "1", "1", "2", "2"})) Fail("CreatePath fails on a new document");
  OBEntry *cursor = nullptr;
  Object *object = VLM_FirstObject(document->selection, &cursor);
  if (!object || object->kind != KIND_PATH) Fail("CreatePath selects no path object");
  MHandle path = reinterpret_cast<PathObj *>(object)->path;
  const std::vector<uint8_t> given(payload.begin(), payload.end());
  int32_t written = 0;
  {
    FailingAllocations failing;
    written = Mwrite_pathdata(object, given.data(), static_cast<uint32_t>(given.size()));
  }
  const std::vector<uint8_t> read = bytesOf(object);
  if (written && read != given) Fail("path data taken does not read back the same");
  if (!written && !read.empty()) Fail("refused path data changed the path");
  {
    FailingAllocations failing;
    VLM_SmoothPath(path, nullptr);
    VLM_FlattenPath(path, 5000, nullptr);
    VLM_ReversePath(path, nullptr);
    VLM_MergeSubPaths(object, path, nullptr);
    fix_PATH(object, nullptr);
  }
  if (!whole(path)) Fail("a whole-path operation left a cut element");
  VLM_DeleteDocument(document);
  CurDocument = nullptr;
  SetError(vlmApp, 0, 0, nullptr);
}

}  // namespace talvenor::fuzz
