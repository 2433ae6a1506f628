// Index topics and figure types of a document. Until indexes are built
// each is a name with an id in the document's list, which is all that text
// marks need of them.
#include <algorithm>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "styles/styles.h"

using talvenor::vlm::keywordValue;

namespace {

template <class Entry>
Entry *entryNamed(List *list, const VStr *name) {
  for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node)) {
    auto *entry = static_cast<Entry *>(node);
    if (VStrsEqual(reinterpret_cast<const VStr *>(&entry->name), name)) return entry;
  }
  return nullptr;
}

// A new entry after the highest id in use, named (at most 64 bytes).
template <class Entry>
Entry *appendEntry(List *list, const VStr *name) {
  uint32_t highest = 0;
  for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node))
    highest = std::max(highest, static_cast<Entry *>(node)->id);
  auto *entry = static_cast<Entry *>(TV_CreateNode(vlmApp, sizeof(Entry), NODEATTR_UserData, highest + 1, TAG_END));
  if (!entry) return nullptr;
  entry->id = highest + 1;
  if (name) VStrCopy2(reinterpret_cast<VStr *>(&entry->name), name, VSTR_NAMESIZE);
  TV_AddNodeTail(list, entry);
  return entry;
}

}  // namespace

// The topic of that name, or a new one.
// STAND-IN: indexes
IndexTopic *VLM_CreateIndexTopic(Document *document, const VStr *name) {
  if (!document || !name) return nullptr;
  if (IndexTopic *topic = entryNamed<IndexTopic>(document->indextopics, name)) return topic;
  return appendEntry<IndexTopic>(document->indextopics, name);
}

// STAND-IN: indexes
FigureType *VLM_FindFigureType(Document *document, const VStr *name) {
  if (!document || !name) return nullptr;
  return entryNamed<FigureType>(document->figuretypes, name);
}

// A new type, its name numbered while another type has it.
// STAND-IN: indexes
FigureType *VLM_CreateFigureType(Document *document, const VStr *name, UndoCapture *) {
  if (!document) return nullptr;
  FigureType *type = appendEntry<FigureType>(document->figuretypes, name);
  if (!type) return nullptr;
  auto *own = reinterpret_cast<VStr *>(&type->name);
  for (int32_t round = TV_CountNodes(document->figuretypes) + 2; round > 0; --round) {
    FigureType *same = entryNamed<FigureType>(document->figuretypes, own);
    if (same == type) break;
    XK_VStrUnique2(own, VSTR_NAMESIZE);
  }
  return type;
}

FigureType *VLM_GetFigureType(Document **found, int32_t count, char **words) {
  Document *document = VLM_GetDocument(count, words);
  if (found) *found = document;
  if (!document) return nullptr;
  FigureType *type = nullptr;
  if (const char *word = keywordValue(count, words, "TYPE")) {
    if (VStr *name = NativeToVStr(word)) {
      type = VLM_FindFigureType(document, name);
      VStrFree(name);
    }
  } else if (const char *id = keywordValue(count, words, "TYPEID")) {
    type = static_cast<FigureType *>(
        TV_FindNodeUserData(document->figuretypes, static_cast<uint32_t>(VLM_AtoI(id, nullptr, nullptr)), nullptr));
  }
  // A type named but not found leaves the current one in force.
  if (type) document->currentfiguretype = type;
  return static_cast<FigureType *>(document->currentfiguretype);
}
