// RTF files: the payload is read by the RTF filter through the module
// loader into an article of a small host that keeps the text and the style
// tags the filter makes. A text read is written again from that host, with
// those tags as the document's, and what was written is read once more.
#include <cstring>
#include <deque>
#include <string>

#include "TextFrame.h"
#include "text_filter.h"

namespace talvenor::fuzz {

namespace {

struct Tag {
  uint16_t kind;
  std::string name, data;
  std::string store;  // the name as the VStr the host answers
};

struct Article : TextArticle {
  std::deque<Tag> tags;
};

Article *article = nullptr;

int32_t getAttr(void *node, const TagItem *tags) {
  if (node != article) return 0;
  for (const TagItem *item = tags; item && item->ti_Tag != TAG_END; ++item)
    *reinterpret_cast<VStr **>(item->ti_Data) = nullptr;
  return 1;
}

void *newTag(void *node, uint16_t kind, uint32_t, const VStr *name, const VStr *, const uint8_t *data,
             uint32_t length) {
  if (node != article || !name) return nullptr;
  std::string text(reinterpret_cast<const char *>(name->text), name->length);
  // A name taken already gets a number, as the program gives it.
  for (int n = 2;; ++n) {
    bool taken = false;
    for (const Tag &tag : article->tags) taken |= tag.name == text;
    if (!taken) break;
    text = std::string(reinterpret_cast<const char *>(name->text), name->length) + " " + std::to_string(n);
  }
  article->tags.push_back({kind, text, std::string(reinterpret_cast<const char *>(data), length), {}});
  return &article->tags.back();
}

VStr *vstr(std::string &store, const std::string &text) {
  store.assign(sizeof(uint32_t), '\0');
  store += text;
  auto *v = reinterpret_cast<VStr *>(store.data());
  v->length = static_cast<uint32_t>(text.size());
  return v;
}

int32_t getTag(void *tag, uint16_t *kind, uint16_t *flags, VStr **name, VStr **next, MHandle data, uint32_t *length) {
  auto *t = static_cast<Tag *>(tag);
  *kind = t->kind;
  *flags = 0;
  *name = vstr(t->store, t->name);
  *next = nullptr;
  if (data && !TV_MHRealloc(data, t->data.size())) return 0;
  if (data && !t->data.empty()) std::memcpy(data->data, t->data.data(), t->data.size());
  *length = static_cast<uint32_t>(t->data.size());
  return 1;
}

void *getChild(void *node, uint16_t kind) {
  return node == article && kind == 7 && !article->tags.empty() ? &article->tags.front() : nullptr;
}

void *getNext(void *tag) {
  for (size_t i = 0; i + 1 < article->tags.size(); ++i)
    if (&article->tags[i] == tag) return &article->tags[i + 1];
  return nullptr;
}

const ModuleFunction hostTable[] = {
    HostRow(VLMHOST_NewResolveData, ResolveArticle),
    HostRow(VLMHOST_WriteText, WriteArticleText),
    HostRow(VLMHOST_ReadText, ReadArticleText),
    HostRow(VLMHOST_GetAttr, getAttr),
    HostRow(VLMHOST_NewTag, newTag),
    HostRow(VLMHOST_GetTag, getTag),
    HostRow(VLMHOST_GetChild, getChild),
    HostRow(VLMHOST_GetNext, getNext),
    {0, nullptr},
};

uintptr_t call(apphandle app, List *modules, uint32_t command, MHandle handle, size_t &length) {
  FileHandle *file = OpenMemoryFile(app, command, handle, length);
  if (!file) return 0;
  const uintptr_t done = TV_DoModule(modules, command, MODSUB_FILTER_TEXT, nullptr, MODINFO_Name, "RTF", MODTAG_File,
                                     file, MODTAG_HostFunctions, hostTable, MODTAG_NoInteraction, 1, TAG_END);
  length = TV_GetFileSizeFH(file);
  TV_CloseFile(file);
  return done;
}

}  // namespace

void Run(Bytes payload) {
  AppRecord record(RunTreeFolder());
  if (!record) return;
  apphandle app = WithCharacterSets(record);
  Modules modules = OpenFilter(app, MODSUB_FILTER_TEXT, "RTF");
  MemoryFiles files(app, payload);
  Article first;
  UseArticle(article, &first);
  uintptr_t loaded = 0;
  {
    FailingAllocations failing;
    size_t length = payload.size();
    loaded = call(app, modules.get(), MODCMD_Load, files.input.get(), length);
  }
  if (!loaded && !first.text.empty()) Fail("a failed read delivered text");
  first.stored = first.text;
  size_t written = 0;
  if (loaded && !call(app, modules.get(), MODCMD_Save, files.output.get(), written)) Fail("a text read does not write");
  Article again;
  UseArticle(article, &again);
  if (loaded) call(app, modules.get(), MODCMD_Load, files.output.get(), written);
  UseArticle<Article>(article, nullptr);
}

}  // namespace talvenor::fuzz
