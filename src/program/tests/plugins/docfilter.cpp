// A document filter for the program's tests, under the native filter's
// name so that the automatic save finds it. It reads and writes a small
// text file, and builds and reads documents only through the host
// function table, as every document filter does:
//   VLMTEST1
//   <name>
//   <description>
//   END
// A load builds two pages, a master page "Body", a chapter numbered 7 and a
// revision 3.2 (the page-range pass numbers the chapter again), and a
// document described as "template" is a template; a file without its end
// line is refused. A save writes the
// document's name and description; a document described as "fail" makes
// the save fail after writing half of the file.
#include <cstring>
#include <string>

#include "TalvenorModule.h"
#include "VellumetHost.h"

namespace {

constexpr const char *kHeader = "VLMTEST1\n";
constexpr const char *kEnd = "END\n";

// The host's counted text.
struct Text {
  uint32_t length;
  uint8_t text[256];
};

Text text(const char *value) {
  Text made{};
  made.length = static_cast<uint32_t>(std::strlen(value));
  std::memcpy(made.text, value, made.length);
  return made;
}

std::string lastSaveName;

const ModuleFunction *hostTable(const TagItem *tags) {
  return reinterpret_cast<const ModuleFunction *>(TVModule_Tag(tags, MODTAG_HostFunctions, 0));
}

template <typename F>
F hostFunction(const TagItem *tags, uint32_t id) {
  const ModuleFunction *table = hostTable(tags);
  return table ? reinterpret_cast<F>(TV_FindModuleFunc(table, id)) : nullptr;
}

// The context travels in the call's tags, which tell the host what the
// loader did (the file, the filter's name) too.
void *resolve(const TagItem *tags, uint32_t operation) {
  auto resolveData = hostFunction<VLMHost_NewResolveFunc>(tags, VLMHOST_NewResolveData);
  return resolveData ? resolveData(1, MODSUB_FILTER_DOCUMENT, operation, tags) : nullptr;
}

bool readAll(FileHandle *file, std::string &content) {
  const uint32_t size = TV_GetFileSizeFH(file);
  content.resize(size);
  return size == 0 || TV_ReadFile(file, content.data(), size) != 0;
}

uintptr_t checkLoad(apphandle, const TagItem *tags) {
  const auto *header = reinterpret_cast<const char *>(TVModule_Tag(tags, MODTAG_Header, 0));
  const auto length = TVModule_Tag(tags, MODTAG_HeaderLength, 0);
  const size_t wanted = std::strlen(kHeader);
  return header && length >= wanted && std::memcmp(header, kHeader, wanted) == 0 ? MODCHECK_YES : MODCHECK_NO;
}

uintptr_t checkSave(apphandle, const TagItem *tags) {
  const auto *name = reinterpret_cast<const char *>(TVModule_Tag(tags, MODTAG_FileName, 0));
  lastSaveName = name ? name : "<none>";
  return MODCHECK_YES;
}

uintptr_t load(apphandle, const TagItem *tags) {
  auto *file = reinterpret_cast<FileHandle *>(TVModule_Tag(tags, MODTAG_File, 0));
  std::string content;
  if (!file || !readAll(file, content)) return 0;
  const size_t endAt = content.rfind(kEnd);
  if (content.rfind(kHeader, 0) != 0 || endAt == std::string::npos || endAt + std::strlen(kEnd) != content.size())
    return 0;
  void *document = resolve(tags, MODCMD_Load);
  auto newMasterPage = hostFunction<VLMHost_NewFunc>(tags, VLMHOST_NewMasterPage);
  auto newPage = hostFunction<VLMHost_NewPageFunc>(tags, VLMHOST_NewPage);
  auto newChapter = hostFunction<VLMHost_NewFunc>(tags, VLMHOST_NewChapter);
  auto newRevision =
      hostFunction<void *(*)(void *, uint16_t, uint32_t, uint32_t, uint16_t, uint16_t, const Text *, const Text *)>(
          tags, VLMHOST_NewRevision);
  auto setAttr = hostFunction<VLMHost_AttrFunc>(tags, VLMHOST_SetAttr);
  if (!document || !newMasterPage || !newPage || !newChapter || !newRevision || !setAttr) return 0;
  const Text body = text("Body"), user = text("tester"), note = text("loaded");
  const TagItem masterTags[] = {{LEATTR_Name, reinterpret_cast<uintptr_t>(&body)}, {TAG_END, 0}};
  const TagItem chapterTags[] = {{CHAPATTR_Number, 7}, {TAG_END, 0}};
  if (!newMasterPage(document, masterTags) || !newPage(document, 1, nullptr) || !newPage(document, 2, nullptr) ||
      !newChapter(document, chapterTags) || !newRevision(document, 1, 0, 0, 3, 2, &user, &note))
    return 0;
  // The description is the third line.
  const size_t first = std::strlen(kHeader);
  const size_t nameEnd = content.find('\n', first);
  const size_t descriptionEnd = nameEnd == std::string::npos ? nameEnd : content.find('\n', nameEnd + 1);
  if (descriptionEnd != std::string::npos && descriptionEnd < endAt) {
    const Text description = text(content.substr(nameEnd + 1, descriptionEnd - nameEnd - 1).c_str());
    const bool isTemplate = content.compare(nameEnd + 1, descriptionEnd - nameEnd - 1, "template") == 0;
    const TagItem described[] = {{LEATTR_Description, reinterpret_cast<uintptr_t>(&description)},
                                 {DOCATTR_Template, isTemplate ? 1u : 0u},
                                 {TAG_END, 0}};
    setAttr(document, described);
  }
  return 1;
}

uintptr_t save(apphandle, const TagItem *tags) {
  auto *file = reinterpret_cast<FileHandle *>(TVModule_Tag(tags, MODTAG_File, 0));
  void *document = resolve(tags, MODCMD_Save);
  auto getAttr = hostFunction<VLMHost_AttrFunc>(tags, VLMHOST_GetAttr);
  if (!file || !document || !getAttr) return 0;
  Text *name = nullptr;
  Text *description = nullptr;
  const TagItem asked[] = {{LEATTR_Name, reinterpret_cast<uintptr_t>(&name)},
                           {LEATTR_Description, reinterpret_cast<uintptr_t>(&description)},
                           {TAG_END, 0}};
  if (!getAttr(document, asked) || !name || !description) return 0;
  const std::string described(reinterpret_cast<const char *>(description->text), description->length);
  const std::string content = std::string(kHeader) +
                              std::string(reinterpret_cast<const char *>(name->text), name->length) + "\n" + described +
                              "\n" + kEnd;
  if (described == "fail") {
    TV_WriteFile(file, content.data(), static_cast<uint32_t>(content.size() / 2));
    return 0;
  }
  return TV_WriteFile(file, content.data(), static_cast<uint32_t>(content.size())) != 0;
}

}  // namespace

// What the last save's check saw as the file name, for the tests.
TVMODULE_EXPORT const char *docfilter_lastsavename(void) { return lastSaveName.c_str(); }

const ModuleFunction cmd[] = {
    TVMODULE_FUNCTION(MODCMD_Load, load),
    TVMODULE_FUNCTION(MODCMD_Save, save),
    TVMODULE_END,
};

const ModuleFunction check[] = {
    TVMODULE_FUNCTION(MODCMD_Load, checkLoad),
    TVMODULE_FUNCTION(MODCMD_Save, checkSave),
    TVMODULE_END,
};

const TagItem mi[] = {
    {MODINFO_Type, MODTYPE_FILTER},
    {MODINFO_SubTypes, MODSUB_FILTER_DOCUMENT},
    {MODINFO_Name, TVMODULE_TEXT("iff-doc")},
    {MODINFO_DisplayName, TVMODULE_TEXT("Test documents")},
    {MODINFO_Extension, TVMODULE_TEXT("vlm")},
    {MODINFO_Functions, TVMODULE_LIST(cmd)},
    {MODINFO_CheckFunctions, TVMODULE_LIST(check)},
    {TAG_END, 0},
};

TVMODULE_NEWINIT
