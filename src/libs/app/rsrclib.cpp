// Application resources: the two resource handles of every application
// record, language codes and overlays, the language export, the installed
// languages, and string tables loaded as plain arrays.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "TalvenorApp.h"
#include "rsrc_internal.h"

namespace {

// Languages whose code is not made of their letters.
struct NamedLanguage {
  const char *text;
  uint32_t code;
};

constexpr NamedLanguage kNamedLanguages[] = {
    {"en_US", RSRC_LANG_ENUS}, {"en", RSRC_LANG_ENUS}, {"en_GB", RSRC_LANG_ENGB}, {"de", RSRC_LANG_DE},
    {"fr", RSRC_LANG_FR},      {"es", RSRC_LANG_ES},   {"it", RSRC_LANG_IT},      {"pl", RSRC_LANG_PL},
    {"sr", RSRC_LANG_SR},      {"sl", RSRC_LANG_SL},
};

bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }

uint32_t packed(std::string_view letters) {
  uint32_t code = 0;
  for (size_t i = 0; i < 4; ++i) code = code << 8 | (i < letters.size() ? static_cast<unsigned char>(letters[i]) : 0u);
  return code;
}

char letter(uint32_t code, int place) { return static_cast<char>(code >> (24 - 8 * place)); }

}  // namespace

// ---------------------------------------------------------------------------
// Language codes.

uint32_t RSRC_ParseLanguageString(const char *text) {
  if (!text) return RSRC_LANG_ENUS;
  const std::string_view view(text);
  for (const NamedLanguage &named : kNamedLanguages)
    if (view == named.text) return named.code;
  if (view.size() == 2 && isLower(view[0]) && isLower(view[1])) return packed(view);
  if (view.size() == 5 && isLower(view[0]) && isLower(view[1]) && view[2] == '_' && isUpper(view[3]) && isUpper(view[4]))
    return packed(std::string(view.substr(0, 2)) + std::string(view.substr(3)));
  return RSRC_LANG_ENUS;
}

// A code that no language text reads as is written as "en_US".
int32_t RSRC_BuildLanguageString(uint32_t code, char *out) {
  if (!out) return 0;
  std::string text = "en_US";
  auto named = std::ranges::find(kNamedLanguages, code, &NamedLanguage::code);
  const char a = letter(code, 0), b = letter(code, 1), c = letter(code, 2), d = letter(code, 3);
  if (named != std::end(kNamedLanguages))
    text = named->text;
  else if (isLower(a) && isLower(b) && !c && !d)
    text = {a, b};
  else if (isLower(a) && isLower(b) && isUpper(c) && isUpper(d))
    text = {a, b, '_', c, d};
  std::memcpy(out, text.c_str(), text.size() + 1);
  return 1;
}

// ---------------------------------------------------------------------------
// Language overlays.

namespace {

std::string languageText(uint32_t code) {
  char text[RSRC_LANGTEXTSIZE];
  RSRC_BuildLanguageString(code, text);
  return text;
}

// Codes that no language text gives (such as 'ABCD') name no overlay.
bool isKnownLanguage(uint32_t code) { return RSRC_ParseLanguageString(languageText(code).c_str()) == code; }

struct SplitPath {
  std::string_view folder;  // with its trailing '/', or empty
  std::string_view name;
};

SplitPath splitPath(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {{}, path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// Sample.rsc gets the overlay Sample_de.rsc; an extension longer than 7
// characters with its dot is left out.
std::string overlayName(std::string_view name, uint32_t language) {
  const size_t dot = name.rfind('.');
  std::string_view base = name.substr(0, dot), extension;
  if (dot != std::string_view::npos && name.size() - dot <= 7) extension = name.substr(dot);
  return std::string(base) + "_" + languageText(language) + std::string(extension);
}

std::string joined(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && path.back() != '/') path += '/';
  return path + std::string(name);
}

}  // namespace

int32_t RSRC_AppendLanguage(RsrcHandle *handle, const char *path, uint32_t language) {
  if (!handle || !path) return 0;
  if (language == 0 || language == handle->language) return 1;
  if (!isKnownLanguage(language)) {
    TV_dprintf(handle->app, "no overlay for the unknown language %x of %s\n", language, path);
    return 0;
  }
  const SplitPath split = splitPath(path);
  const std::string name = overlayName(split.name, language);
  std::string overlay = joined(split.folder, name);
  if (!OS_DoesFileExist(overlay.c_str())) overlay = joined(joined(split.folder, "Locale"), name);
  char *text = rsrc::readTextFile(handle->app, overlay.c_str());
  if (!text) return 0;
  TV_MFree(handle->text);
  handle->text = text;
  const int32_t parsed = parsersrcfile(handle, language);
  TV_MFree(handle->text);
  handle->text = nullptr;
  if (parsed) handle->language = language;
  return parsed;
}
