// HTML pages: the payload is read by the HTML filter's own load function
// (the loader would pass over a page its check does not know) into an
// article of a small host. A text read is written again as a page, and the
// page is read once more into the same text.
#include "TextFrame.h"
#include "text_filter.h"

namespace talvenor::fuzz {

namespace {

const ModuleFunction hostTable[] = {
    HostRow(VLMHOST_NewResolveData, ResolveArticle),
    HostRow(VLMHOST_WriteText, WriteArticleText),
    HostRow(VLMHOST_ReadText, ReadArticleText),
    {0, nullptr},
};

}  // namespace

void Run(Bytes payload) {
  AppRecord record(RunTreeFolder());
  if (!record) return;
  apphandle app = WithCharacterSets(record);
  DirectTextFilter filter(app, "HTML");
  MemoryFiles files(app, payload);
  TextArticle first;
  textArticle = &first;
  const uintptr_t loaded = filter.loadFailing(files, payload.size(), hostTable);
  if (!loaded && !first.text.empty()) Fail("a failed read delivered text");
  first.stored = first.text;
  size_t written = 0;
  if (loaded && !filter.call(MODCMD_Save, files.output.get(), written, hostTable)) Fail("a text read does not write");
  TextArticle again;
  textArticle = &again;
  if (loaded && !filter.call(MODCMD_Load, files.output.get(), written, hostTable)) Fail("a written page does not read");
  textArticle = nullptr;
}

}  // namespace talvenor::fuzz
