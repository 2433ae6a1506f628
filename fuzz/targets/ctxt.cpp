// Text forms alone: the payload is a FORM CTXT read by the iff-ctxt filter
// through the module loader into an article of a small host, which keeps
// the text the filter writes. A text read is saved again from that host,
// and what was saved reads back as the same text.
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "IffCommon.h"
#include "app_record.h"
#include "host.h"

namespace talvenor::fuzz {

namespace {

// One article: the text the filter writes, the text a save reads, and
// the objects anchored in it, each found by its key and answering it as
// its id, so that an inline object keeps its number through a save.
struct Article {
  std::string text, stored;
  std::vector<std::string> tags;
  std::map<uintptr_t, uint32_t> objects;
};

Article *article = nullptr;

constexpr uint32_t kInlineObjectCode = 94;

void *resolve(int32_t, uint16_t kind, uint32_t, const TagItem *) {
  return kind == MODSUB_FILTER_TEXT ? article : nullptr;
}

int32_t writeText(void *node, const uint8_t *data, uint32_t length) {
  if (node != article) return 0;
  article->text.append(reinterpret_cast<const char *>(data), length);
  return 1;
}

int32_t readText(void *node, MHandle out, uint32_t *length) {
  if (node != article || !TV_MHRealloc(out, article->stored.size())) return 0;
  if (!article->stored.empty()) std::memcpy(out->data, article->stored.data(), article->stored.size());
  *length = static_cast<uint32_t>(article->stored.size());
  return 1;
}

int32_t setAttr(void *node, const TagItem *) { return node == article ? 1 : 0; }
int32_t getAttr(void *node, const TagItem *tags) {
  for (const TagItem *item = tags; item && item->ti_Tag != TAG_END; ++item) {
    if (node == article && item->ti_Tag == ARTATTR_Anchored) {
      auto *where = reinterpret_cast<uintptr_t *>(item->ti_Data);
      auto &object = *article->objects.try_emplace(*where, static_cast<uint32_t>(*where)).first;
      *where = reinterpret_cast<uintptr_t>(&object.second);
    } else if (node != article && item->ti_Tag == OBJATTR_Id) {
      *reinterpret_cast<uint32_t *>(item->ti_Data) = *static_cast<const uint32_t *>(node);
    }
  }
  return 1;
}

void *newTag(void *node, uint16_t, uint32_t, const iff::VStr *name, const iff::VStr *, const uint8_t *, uint32_t) {
  if (node != article) return nullptr;
  article->tags.emplace_back(name ? std::string(reinterpret_cast<const char *>(name->text), name->length) : "");
  return &article->tags.back();
}

void *newRevision(void *node, uint16_t, uint32_t, uint32_t, uint16_t, uint16_t, const iff::VStr *, const iff::VStr *) {
  return node;
}

void *getChild(void *, uint16_t) { return nullptr; }
void *getNext(void *) { return nullptr; }
int32_t getTag(void *, uint16_t *, uint16_t *, iff::VStr **, iff::VStr **, MHandle, uint32_t *) { return 0; }
int32_t getRevision(void *, uint16_t *, uint32_t *, uint32_t *, uint16_t *, uint16_t *, iff::VStr **, iff::VStr **) {
  return 0;
}
int32_t getVariable(void *, uint16_t *, uint16_t *, iff::VStr **, MHandle, uint32_t *) { return 0; }

template <typename F>
ModuleFunction row(uint32_t id, F function) {
  return {id, reinterpret_cast<const void *>(function)};
}

const ModuleFunction hostTable[] = {
    row(VLMHOST_NewResolveData, resolve),
    row(VLMHOST_WriteText, writeText),
    row(VLMHOST_ReadText, readText),
    row(VLMHOST_SetAttr, setAttr),
    row(VLMHOST_GetAttr, getAttr),
    row(VLMHOST_NewTag, newTag),
    row(VLMHOST_NewRevision, newRevision),
    row(VLMHOST_GetChild, getChild),
    row(VLMHOST_GetNext, getNext),
    row(VLMHOST_GetTag, getTag),
    row(VLMHOST_GetRevision, getRevision),
    row(71, getVariable),
    {0, nullptr},
};

// The filter's load of the first `length` bytes of a memory file, or its
// save into one, whose length it then answers in `length`.
uintptr_t call(apphandle app, List *modules, uint32_t command, MHandle handle, size_t &length) {
  FileHandle *file = command == MODCMD_Load
                         ? TV_OpenMHandleFile(app, handle, OSFILE_MODE_READ, FHOPEN_Length, length, TAG_END)
                         : TV_OpenMHandleFile(app, handle, OSFILE_MODE_CREATE, TAG_END);
  if (!file) return 0;
  const uintptr_t done =
      TV_DoModule(modules, command, MODSUB_FILTER_TEXT, nullptr, MODINFO_Name, "iff-ctxt", MODTAG_File, file,
                  MODTAG_HostFunctions, hostTable, MODTAG_NoInteraction, 1, TAG_END);
  length = TV_GetFileSizeFH(file);
  TV_CloseFile(file);
  return done;
}

// One item of a text: a character, or a command with its payload.
struct TextItem {
  uint32_t character = 0, code = 0, flags = 0;
  std::string_view payload;
};

bool nextItem(std::string_view &text, TextItem &item) {
  const auto *cursor = reinterpret_cast<const uint8_t *>(text.data());
  auto left = static_cast<int32_t>(text.size());
  uint32_t values[4] = {};
  if (left <= 0 || !TV_GetVNumArray(&cursor, &left, values)) return false;
  text.remove_prefix(static_cast<size_t>(cursor - reinterpret_cast<const uint8_t *>(text.data())));
  item = {values[0], values[1], values[2], {}};
  if (item.character) return true;
  item.payload = text.substr(0, values[3]);
  text.remove_prefix(item.payload.size());
  return true;
}

// The object an inline-object command names: the first VNUM of its payload,
// which is all the form defines there.
uint32_t inlineObject(std::string_view payload) {
  const auto *cursor = reinterpret_cast<const uint8_t *>(payload.data());
  auto left = static_cast<int32_t>(payload.size());
  uint32_t id = 0;
  TV_GetVNumL(&cursor, &left, &id);
  return id;
}

// Texts alike item by item. An inline-object command of an older version
// may carry bytes after its object's number; reading a saved text keeps
// only the number, so only the numbers are compared.
bool sameText(std::string_view first, std::string_view again) {
  TextItem a, b;
  for (;;) {
    const bool more = nextItem(first, a);
    if (more != nextItem(again, b)) return false;
    if (!more) return first == again;  // what no item can be read of is kept as it stands
    if (a.character != b.character || a.code != b.code || a.flags != b.flags) return false;
    const bool same = a.character || (a.code == kInlineObjectCode ? inlineObject(a.payload) == inlineObject(b.payload)
                                                                  : a.payload == b.payload);
    if (!same) return false;
  }
}

struct FreeHandle {
  void operator()(MHandle handle) const { TV_MHFree(handle); }
};
using Handle = std::unique_ptr<std::remove_pointer_t<MHandle>, FreeHandle>;

}  // namespace

void Run(Bytes payload) {
  AppRecord record(RunTreeFolder());
  if (!record) return;
  apphandle app = record.get();
  Modules modules = OpenFilter(app, MODSUB_FILTER_TEXT, "iff-ctxt");
  Handle input(TV_MHAlloc(app, payload.size(), 0)), output(TV_MHAlloc(app, 0, 0));
  if (!input || !output) Fail("no memory for the files");
  if (!payload.empty()) std::memcpy(input->data, payload.data(), payload.size());
  Article first;
  article = &first;
  uintptr_t loaded = 0;
  {
    FailingAllocations failing;
    size_t length = payload.size();
    loaded = call(app, modules.get(), MODCMD_Load, input.get(), length);
  }
  first.stored = first.text;
  size_t written = 0;
  const bool saved = loaded && call(app, modules.get(), MODCMD_Save, output.get(), written);
  Article again;
  article = &again;
  if (saved) {
    if (!call(app, modules.get(), MODCMD_Load, output.get(), written)) Fail("a saved text does not read");
    if (!sameText(first.text, again.text)) Fail("a saved text reads back otherwise");
  }
  article = nullptr;
}

}  // namespace talvenor::fuzz
