// What the driver asks of printer descriptions and option records while
// their reader and the options requester are not built: a small reader of
// the keys, UI entries and groups of a PPD file, and option records that are
// the driver's own Options.
#include <cstring>
#include <fstream>
#include <map>

#include "psdriver.h"

namespace talvenor::ps {

struct PPD {
  struct Key {
    std::string group, keyword, option, value;
  };
  int uses = 1;
  std::vector<Key> keys;
  std::map<std::string, std::string> top;    // the first value of each key without an option
  std::map<std::string, std::string> order;  // OrderDependency by the UI entry it names
  std::vector<std::string> groups;
};

namespace {

std::string trimmed(const std::string &text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The main keyword or option without its translation.
std::string beforeSlash(const std::string &text) { return trimmed(text.substr(0, text.find('/'))); }

void readPPD(std::istream &in, PPD &ppd) {
  std::vector<std::string> groups;
  for (std::string line; std::getline(in, line);) {
    if (line.size() < 2 || line[0] != '*' || line[1] == '%') continue;
    const size_t colon = line.find(':');
    std::string head = line.substr(1, colon == std::string::npos ? std::string::npos : colon - 1);
    std::string value = colon == std::string::npos ? std::string() : trimmed(line.substr(colon + 1));
    if (!value.empty() && value[0] == '"') {
      value.erase(0, 1);
      // A quoted value runs to its closing quote, over lines.
      while (value.find('"') == std::string::npos && std::getline(in, line)) value += "\n" + line;
      value = value.substr(0, value.find('"'));
    }
    const size_t blank = head.find_first_of(" \t");
    const std::string keyword = trimmed(head.substr(0, blank));
    const std::string option = blank == std::string::npos ? std::string() : beforeSlash(head.substr(blank + 1));
    if (keyword == "OpenGroup") {
      groups.push_back(beforeSlash(value));
      ppd.groups.push_back(groups.back());
    } else if (keyword == "CloseGroup") {
      if (!groups.empty()) groups.pop_back();
    } else if (keyword == "OrderDependency") {
      const size_t star = value.rfind('*');
      if (star != std::string::npos) ppd.order.emplace(beforeSlash(value.substr(star + 1)), value);
    } else if (option.empty()) {
      ppd.top.emplace(keyword, value);
    } else {
      ppd.keys.push_back({groups.empty() ? std::string() : groups.back(), keyword, option, value});
    }
  }
}

}  // namespace

// STAND-IN: PPD reader
PPD *ppdOpen(const char *path) {
  std::ifstream in(path ? path : "", std::ios::binary);
  if (!in) return nullptr;
  auto *ppd = new PPD;
  readPPD(in, *ppd);
  return ppd;
}

// STAND-IN: PPD reader
PPD *ppdRetain(PPD *ppd) {
  if (ppd) ++ppd->uses;
  return ppd;
}

// STAND-IN: PPD reader
void ppdFree(PPD *ppd) {
  if (ppd && --ppd->uses == 0) delete ppd;
}

// STAND-IN: PPD reader
const char *ppdTopValue(const PPD *ppd, const char *keyword) {
  if (!ppd || !keyword) return nullptr;
  const auto found = ppd->top.find(keyword);
  if (found != ppd->top.end()) return found->second.c_str();
  // A key with an option, such as *CustomPageSize True, answers its first value.
  for (const PPD::Key &key : ppd->keys)
    if (key.keyword == keyword) return key.value.c_str();
  return nullptr;
}

// STAND-IN: PPD reader
bool ppdHasGroup(const PPD *ppd, const char *group) {
  if (!ppd || !group) return false;
  for (const std::string &name : ppd->groups)
    if (name == group) return true;
  return false;
}

// STAND-IN: PPD reader
bool ppdFeatureCode(const PPD *ppd, const char *group, const char *entry, const char *option, std::string &code,
                    int32_t &order) {
  if (!ppd || !entry || !option) return false;
  for (const PPD::Key &key : ppd->keys) {
    if (key.keyword != entry || key.option != option || (group && key.group != group)) continue;
    code = key.value;
    const auto dependency = ppd->order.find(entry);
    order = getorder(dependency == ppd->order.end() ? nullptr : dependency->second.c_str());
    return true;
  }
  return false;
}

// STAND-IN: PPD reader
bool copyOptions(const void *settings, Options &out) {
  if (!settings) return false;
  std::memcpy(&out, settings, sizeof out);
  ppdRetain(out.ppd);
  return true;
}

// STAND-IN: PPD reader
void releaseOptions(Options &options) {
  ppdFree(options.ppd);
  options.ppd = nullptr;
}

// Option records for a destination: US Letter sent to the printer, with the
// printer description named by the call. No requester is offered and
// nothing is stored yet.
// STAND-IN: PPD reader
uintptr_t showgui(apphandle app, const TagItem *tags) {
  auto *settings = reinterpret_cast<Options *>(TVModule_Tag(tags, DRVTAG_Settings, 0));
  switch (TVModule_Tag(tags, DRVTAG_Action, 0)) {
    case TVD_SHOWGUI_NEW: {
      auto *made = static_cast<Options *>(TV_MAlloc(app, sizeof(Options)));
      if (!made) return 0;
      made->width = kLetterWidth;
      made->height = kLetterHeight;
      std::strcpy(made->paper, "Letter");
      if (const auto *file = reinterpret_cast<const char *>(TVModule_Tag(tags, DRVTAG_PrinterFile, 0)))
        made->ppd = ppdOpen(file);
      return reinterpret_cast<uintptr_t>(made);
    }
    case TVD_SHOWGUI_FREE:
      if (!settings) return 0;
      releaseOptions(*settings);
      TV_MFree(settings);
      return 1;
    default: return 0;
  }
}

}  // namespace talvenor::ps
