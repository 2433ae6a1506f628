// A text filter for the program's tests: it reads files that begin with
// the line "WORDTEXT" and writes the rest of the file, as plain
// characters, into the text the load resolves to, through the host
// function table it is given, as every text filter does; a file whose rest
// is "FAIL" fails as a damaged file would, after the load has begun. The
// words of the command that called it are kept for the tests.
#include <cstring>
#include <string>

#include "TalvenorModule.h"
#include "VellumetHost.h"
#include "keptwords.h"

namespace {

constexpr char kMagic[] = "WORDTEXT\n";
constexpr size_t kMagicLength = sizeof kMagic - 1;

using WriteText = int32_t (*)(void *node, const uint8_t *data, uint32_t length);

// The command's words the last load was handed (its options), joined by
// spaces, for the tests.
std::string lastWords;

uintptr_t checkLoad(apphandle, const TagItem *tags) {
  const auto *header = reinterpret_cast<const char *>(TVModule_Tag(tags, MODTAG_Header, 0));
  const auto length = TVModule_Tag(tags, MODTAG_HeaderLength, 0);
  return header && length >= kMagicLength && std::memcmp(header, kMagic, kMagicLength) == 0 ? MODCHECK_YES
                                                                                            : MODCHECK_NO;
}

uintptr_t load(apphandle, const TagItem *tags) {
  keepWords(lastWords, tags);
  auto *file = reinterpret_cast<FileHandle *>(TVModule_Tag(tags, MODTAG_File, 0));
  const auto *table = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(tags, MODTAG_HostFunctions, 0));
  if (!file || !table) return 0;
  auto resolve = reinterpret_cast<VLMHost_NewResolveFunc>(TV_FindModuleFunc(table, VLMHOST_NewResolveData));
  auto write = reinterpret_cast<WriteText>(TV_FindModuleFunc(table, VLMHOST_WriteText));
  void *target = resolve ? resolve(1, MODSUB_FILTER_TEXT, MODCMD_Load, tags) : nullptr;
  if (!target || !write) return 0;
  std::string text(TV_GetFileSizeFH(file), '\0');
  if (!text.empty() && !TV_ReadFile(file, text.data(), static_cast<uint32_t>(text.size()))) return 0;
  if (text.compare(0, kMagicLength, kMagic) != 0) return 0;
  text.erase(0, kMagicLength);
  if (text == "FAIL") return 0;
  if (text.empty()) return 1;
  return write(target, reinterpret_cast<const uint8_t *>(text.data()), static_cast<uint32_t>(text.size())) ? 1 : 0;
}

}  // namespace

TVMODULE_EXPORT const char *wordtext_lastwords(void) { return lastWords.c_str(); }

const ModuleFunction cmd[] = {
    TVMODULE_FUNCTION(MODCMD_Load, load),
    TVMODULE_END,
};

const ModuleFunction check[] = {
    TVMODULE_FUNCTION(MODCMD_Load, checkLoad),
    TVMODULE_END,
};

const TagItem mi[] = {
    {MODINFO_Type, MODTYPE_FILTER},
    {MODINFO_SubTypes, MODSUB_FILTER_TEXT},
    {MODINFO_Name, TVMODULE_TEXT("wordtext")},
    {MODINFO_DisplayName, TVMODULE_TEXT("Test texts")},
    {MODINFO_Extension, TVMODULE_TEXT("wtx")},
    {MODINFO_Functions, TVMODULE_LIST(cmd)},
    {MODINFO_CheckFunctions, TVMODULE_LIST(check)},
    {TAG_END, 0},
};

TVMODULE_NEWINIT
