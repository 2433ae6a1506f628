// Plain text: the payload's first byte chooses the switches (quotes, dashes,
// line feeds, a drawing's table, the answer to the conversion alert), its
// second byte the character set, by its place among the loaded sets; the
// rest is the file, read by the ASCII filter's own load function into a
// small host. A text read is written again in the same set and the file
// written is read once more.
#include <cstring>
#include <string>
#include <vector>

#include "TalvenorApp_testing.h"
#include "TextFrame.h"
#include "text_filter.h"

namespace talvenor::fuzz {

namespace {

// The four integers are never read: their addresses are the nodes the host hands out, and the
// callbacks tell nodes apart by comparing pointers. The text of a load gathers in text, stored is
// what a save reads, and written keeps the last node written to.
struct Host {
  int article = 0, drawing = 0, table = 0, cell = 0;
  std::string text, stored;
  void *written = nullptr;
};

// The callbacks get no context argument and use this pointer unchecked, so it must be set before
// each call of the filter.
Host *host = nullptr;

void *resolve(int32_t, uint16_t kind, uint32_t, const TagItem *) {
  if (kind == MODSUB_FILTER_TEXT) return &host->article;
  return kind == MODSUB_FILTER_VECTOR ? &host->drawing : nullptr;
}

// Text for different nodes lands in one string, in the order of the calls. A node this host did
// not hand out is refused with 0.
int32_t writeText(void *node, const uint8_t *data, uint32_t length) {
  if (node != &host->article && node != &host->cell && node != &host->drawing) return 0;
  host->written = node;
  host->text.append(reinterpret_cast<const char *>(data), length);
  return 1;
}

// Only the article reads back. The handle is resized before the copy, and an empty text skips the
// copy but still reports length 0.
int32_t readText(void *node, MHandle out, uint32_t *length) {
  if (node != &host->article || !TV_MHRealloc(out, host->stored.size())) return 0;
  if (!host->stored.empty()) std::memcpy(out->data, host->stored.data(), host->stored.size());
  *length = static_cast<uint32_t>(host->stored.size());
  return 1;
}

int32_t setAttr(void *, const TagItem *) { return 1; }

// Only the version tag is answered, through the pointer its data holds; other tags are left as
// they are, and the call still succeeds.
int32_t getAppAttr(const TagItem *tags) {
  for (const TagItem *item = tags; item->ti_Tag != TAG_END; ++item)
    if (item->ti_Tag == VLMAPP_Major) *reinterpret_cast<const char **>(item->ti_Data) = "5";
  return 1;
}

// Tables are made only in the drawing and cells only in the table, so a load as text, which gets
// the article, can make neither.
void *newTable(void *parent, COORD, COORD, COORD, COORD, const TagItem *) {
  return parent == &host->drawing ? &host->table : nullptr;
}

void *newCell(void *table, int32_t, int32_t, int32_t, int32_t, const TagItem *) {
  return table == &host->table ? &host->cell : nullptr;
}

const ModuleFunction hostTable[] = {
    HostRow(VLMHOST_NewResolveData, resolve), HostRow(VLMHOST_WriteText, writeText),
    HostRow(VLMHOST_ReadText, readText),      HostRow(VLMHOST_SetAttr, setAttr),
    HostRow(VLMHOST_GetAppAttr, getAppAttr),  HostRow(VLMHOST_NewTable, newTable),
    HostRow(VLMHOST_NewCell, newCell),        {0, nullptr},
};

// The answer is read through the pointer at each alert, so a later change of the caller's variable
// changes it.
int32_t answer(int32_t, const char *, const char *, void *data) { return *static_cast<int32_t *>(data); }

// The filter's load or save of a kind with the script's words.
uintptr_t call(DirectTextFilter &filter, uint32_t command, uint32_t kind, MHandle handle, size_t &length,
               std::vector<const char *> words) {
  // The tags hold bare pointers into the words, so the strings behind them must outlive the call.
  const TagItem more[] = {{MODTAG_SubTypes, kind},
                          {TAG_USER + 0x1E, words.size()},
                          {TAG_USER + 0x1F, reinterpret_cast<uintptr_t>(words.data())},
                          {TAG_END, 0}};
  return filter.call(command, handle, length, hostTable, more);
}

// The set at a place among the loaded ones.
std::string setName(apphandle app, uint8_t place) {
  List *sets = TV_CreateListA(app, nullptr);
  if (!sets) Fail("no memory for the list of sets");
  TV_GetCharacterSetsList(app, sets, nullptr);
  const int32_t count = TV_CountNodes(sets);
  // The byte wraps around the number of sets: with 3 sets, 7 gives position 1. An empty list is
  // kept from the division and ends in UTF8.
  void *node = count ? TV_FindNodePos(sets, place % count) : nullptr;
  auto *set = node ? reinterpret_cast<CharacterSetTable *>(TV_GetNodeAttr(node, NODEATTR_UserData)) : nullptr;
  std::string name = set ? set->name : "UTF8";
  TV_FreeList(sets);
  return name;
}

}  // namespace

void Run(Bytes payload) {
  if (payload.size() < 2) return;
  AppRecord record(RunTreeFolder());
  if (!record) return;
  apphandle app = WithCharacterSets(record);
  DirectTextFilter filter(app, "ASCII");

  // Bits 1, 2 and 4 set the quote, dash and line feed switches, 8 loads as a drawing and 16
  // answers alerts with 1. So 9 converts quotes in a drawing.
  const uint8_t switches = payload[0];
  const std::string set = setName(app, payload[1]);
  const Bytes file = payload.subspan(2);
  int32_t keep = switches & 16 ? 1 : 0;
  TV_TestSetAlertAnswer(answer, &keep);
  const auto flag = [&](int bit) { return switches & bit ? "TRUE" : "FALSE"; };
  const uint32_t kind = switches & 8 ? MODSUB_FILTER_VECTOR : MODSUB_FILTER_TEXT;

  MemoryFiles files(app, file);
  Host first;
  host = &first;
  uintptr_t loaded = 0;
  {
    // Only this first load runs with failing allocations; the save and second load below are
    // outside the scope, so their failure is reported.
    FailingAllocations failing;
    size_t length = file.size();
    loaded = call(filter, MODCMD_Load, kind, files.input.get(), length,
                  {"InsertText", "CONVERTQUOTE", flag(1), "CONVERTDASH", flag(2), "LINEHASLF", flag(4), "CHARACTERSET",
                   set.c_str()});
  }
  // The node is tested, not the text, so even a write of no characters counts as delivered.
  if (!loaded && first.written) Fail("a failed read delivered text");
  // The save always goes through the article, so text loaded into a drawing's cells is handed over
  // here too.
  first.stored = first.text;
  const std::vector<const char *> saveWords = {"ExportText", "CONVERTQUOTE", flag(1),    "CONVERTDASH",
                                               flag(2),      "CHARACTERSET", set.c_str()};
  size_t written = 0;
  if (loaded && !call(filter, MODCMD_Save, MODSUB_FILTER_TEXT, files.output.get(), written, saveWords))
    Fail("a text read does not write");
  Host again;
  host = &again;
  keep = 0;
  if (loaded && written &&
      !call(filter, MODCMD_Load, MODSUB_FILTER_TEXT, files.output.get(), written,
            {"InsertText", "CHARACTERSET", set.c_str()}))
    Fail("a written text does not read in its own set");
  // Both hosts and the alert's variable are locals of this run, so the pointers to them are
  // dropped before it returns.
  host = nullptr;
  TV_TestSetAlertAnswer(nullptr, nullptr);
}

}  // namespace talvenor::fuzz
