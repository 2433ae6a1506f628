// A language engine for the tests of the built-in script functions: it
// formats a date as its numbers followed by the format, names the strings it
// localises by their id ("#102"), and hands any other text back unchanged.
#include <cstdio>
#include <cstring>

#include "TalvenorModule.h"

namespace {

// Writes native text as the Unicode answer of a request.
template <class Request>
uintptr_t answer(apphandle app, Request &request, const char *text) {
  int32_t length = 0;
  if (!TV_NativeToUnicodeBuffer(app, request.output, static_cast<int32_t>(request.outputlength), &length, text, 0))
    return 0;
  request.outputlength = static_cast<uint32_t>(length);
  return 1;
}

uintptr_t formatDate(apphandle app, const TagItem *tags) {
  auto *request = reinterpret_cast<DateRequest *>(TVModule_Tag(tags, MODTAG_Object, 0));
  if (!request) return 0;
  char format[256];
  if (!TV_UnicodeToNativeBuffer(app, format, sizeof format, request->format,
                                static_cast<int32_t>(request->formatlength), 0))
    return 0;
  char text[300];
  std::snprintf(text, sizeof text, "%d-%d-%d %s", request->year, request->month, request->day, format);
  return answer(app, *request, text);
}

bool isLocalized(uint32_t id) {
  const uint32_t ranges[][2] = {{100, 111}, {120, 131}, {140, 151}, {200, 206}, {210, 216}, {220, 226}, {300, 307}};
  for (const auto &range : ranges)
    if (id >= range[0] && id <= range[1]) return true;
  return false;
}

uintptr_t localizeString(apphandle app, const TagItem *tags) {
  auto *request = reinterpret_cast<StringRequest *>(TVModule_Tag(tags, MODTAG_Object, 0));
  if (!request) return 0;
  if (isLocalized(request->id)) {
    char text[16];
    std::snprintf(text, sizeof text, "#%u", request->id);
    return answer(app, *request, text);
  }
  if (request->textlength > request->outputlength) return 0;
  std::memcpy(request->output, request->text, request->textlength);
  request->outputlength = request->textlength;
  return 1;
}

}  // namespace

const ModuleFunction cmd[] = {
    TVMODULE_FUNCTION(MODCMD_FormatDate, formatDate),
    TVMODULE_FUNCTION(MODCMD_LocalizeString, localizeString),
    TVMODULE_END,
};

const TagItem mi[] = {
    {MODINFO_Type, MODTYPE_ENGINE},
    {MODINFO_SubTypes, MODSUB_ENGINE_LANGUAGE},
    {MODINFO_Name, TVMODULE_TEXT("Testish")},
    {MODINFO_Functions, TVMODULE_LIST(cmd)},
    {TAG_END, 0},
};

TVMODULE_NEWINIT
