// IFF FTXT files: the payload is read through the shared walker of foreign
// IFF files by the iff-ftxt filter's own load function into an article of
// a small host that keeps the text and the information texts. A form read
// is written again with those texts, and the form written is read once
// more.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "TextFrame.h"
#include "text_filter.h"

namespace talvenor::fuzz {

namespace {

// The article with the information texts the filter sets, and the blocks
// they are answered in.
struct Article : TextArticle {
  std::map<uint32_t, std::string> info;
  std::vector<std::vector<uint32_t>> answers;
};

Article *article = nullptr;

int32_t setAttr(void *node, const TagItem *tags) {
  if (!node || node != article) return 0;
  article->touched = true;
  for (const TagItem *item = tags; item->ti_Tag != TAG_END; ++item) {
    const auto *text = reinterpret_cast<const VStr *>(item->ti_Data);
    if (text) article->info[item->ti_Tag] = std::string(reinterpret_cast<const char *>(text->text), text->length);
  }
  return 1;
}

// The information texts read, answered as VStr blocks of the host's.
int32_t getAttr(void *node, const TagItem *tags) {
  if (!node || node != article) return 0;
  for (const TagItem *item = tags; item->ti_Tag != TAG_END; ++item) {
    VStr *answer = nullptr;
    if (auto found = article->info.find(item->ti_Tag); found != article->info.end()) {
      std::vector<uint32_t> &block = article->answers.emplace_back(2 + found->second.size() / 4);
      answer = reinterpret_cast<VStr *>(block.data());
      answer->length = static_cast<uint32_t>(found->second.size());
      if (!found->second.empty()) std::memcpy(answer->text, found->second.data(), found->second.size());
    }
    *reinterpret_cast<VStr **>(item->ti_Data) = answer;
  }
  return 1;
}

const ModuleFunction hostTable[] = {
    HostRow(VLMHOST_NewResolveData, ResolveArticle),
    HostRow(VLMHOST_WriteText, WriteArticleText),
    HostRow(VLMHOST_ReadText, ReadArticleText),
    HostRow(VLMHOST_SetAttr, setAttr),
    HostRow(VLMHOST_GetAttr, getAttr),
    {0, nullptr},
};

}  // namespace

void Run(Bytes payload) {
  AppRecord record(RunTreeFolder());
  if (!record) return;
  apphandle app = WithCharacterSets(record);
  DirectTextFilter filter(app, "iff-ftxt");
  MemoryFiles files(app, payload);
  Article first;
  UseArticle(article, &first);
  const uintptr_t loaded = filter.loadFailing(files, payload.size(), hostTable);
  if (!loaded && first.touched) Fail("a failed read wrote into the target");
  first.stored = first.text;
  size_t written = 0;
  if (loaded && !filter.call(MODCMD_Save, files.output.get(), written, hostTable)) Fail("a text read does not write");
  Article again;
  UseArticle(article, &again);
  if (loaded && !filter.call(MODCMD_Load, files.output.get(), written, hostTable)) Fail("a written form does not read");
  if (loaded && again.info != first.info) Fail("the information texts written do not read back");
  UseArticle<Article>(article, nullptr);
}

}  // namespace talvenor::fuzz
