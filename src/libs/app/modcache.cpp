// What the module loader keeps of each module file between runs: its
// module-info texts and numbers and the commands it serves, in the file
// "Module Descriptions" of the settings folder. A start then makes the
// records of unchanged modules from it and loads a module's library only
// when it is first called. A description holds only while the file's
// size and modification time and its folder's modification time are those
// it was taken with; anything else in the file, a torn or foreign file
// above all, is ignored and written anew.
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <span>

#include "mod_internal.h"

namespace talvenor::app::mod {

namespace {

constexpr char kHeader[] = "Vellumet module descriptions 1";
constexpr char kFileName[] = "Module Descriptions";
constexpr int kMaxTableHops = 64;

// Module-info tags a description keeps, by the kind of their value. A
// module whose list holds any other tag keeps no description: its values
// may point into its library.
constexpr uint32_t kTextTags[] = {MODINFO_Name, MODINFO_DisplayName, MODINFO_Author, MODINFO_Copyright,
                                  MODINFO_Extension};
constexpr uint32_t kNumberTags[] = {MODINFO_Type,     MODINFO_SubTypes, MODINFO_ColorModels,     MODINFO_Creator,
                                    MODINFO_FileType, MODINFO_FlagDC,   MODINFO_DeferredInstance};
constexpr uint32_t kTextListTags[] = {MODINFO_Extensions, MODINFO_MimeTypes};
// A longer list is taken for a fault of the module and kept no description.
constexpr size_t kMaxListTexts = 256;

bool among(uint32_t tag, std::span<const uint32_t> tags) { return std::ranges::find(tags, tag) != tags.end(); }

// The commands of a function list, across its continuations.
std::vector<uint32_t> commandsOf(const ModuleFunction *table) {
  std::vector<uint32_t> commands;
  for (int hops = 0; table && hops < kMaxTableHops; ++hops) {
    const ModuleFunction *entry = table;
    for (; entry->mf_ID != 0 && entry->mf_ID != MODFUNC_CONTINUE; ++entry) commands.push_back(entry->mf_ID);
    if (entry->mf_ID == 0) break;
    table = static_cast<const ModuleFunction *>(entry->mf_Func);
  }
  return commands;
}

// Texts are kept on one line: the backslash, tab and line breaks escaped.
std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

std::optional<std::string> unescaped(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case '\\': out += '\\'; break;
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      default: return std::nullopt;
    }
  }
  return out;
}

std::string stampText(const FileStamp &stamp) {
  return std::to_string(stamp.size) + '\t' + std::to_string(stamp.modified) + '\t' + std::to_string(stamp.folder);
}

void writeDescription(std::ostream &out, const std::string &path, const Description &description) {
  out << "module\t" << escaped(path) << '\t' << stampText(description.stamp) << '\n';
  for (const auto &[tag, text] : description.texts) out << "text\t" << tag << '\t' << escaped(text) << '\n';
  for (const auto &[tag, value] : description.numbers) out << "number\t" << tag << '\t' << value << '\n';
  for (const auto &[tag, texts] : description.textLists) {
    out << "texts\t" << tag;
    for (const std::string &text : texts) out << '\t' << escaped(text);
    out << '\n';
  }
  for (size_t list = 0; list < description.commands.size(); ++list) {
    if (!description.present[list]) continue;
    out << "commands\t" << list;
    for (uint32_t command : description.commands[list]) out << '\t' << command;
    out << '\n';
  }
}

// One line of a description into it; false for a line that is not one.
bool readLine(const std::vector<std::string_view> &parts, Description &description) {
  if (parts[0] == "text" && parts.size() == 3) {
    auto tag = keptNumber<uint32_t>(parts[1]);
    auto text = unescaped(parts[2]);
    if (!tag || !text || !among(*tag, kTextTags)) return false;
    description.texts.emplace_back(*tag, std::move(*text));
    return true;
  }
  if (parts[0] == "number" && parts.size() == 3) {
    auto tag = keptNumber<uint32_t>(parts[1]);
    auto value = keptNumber<uintptr_t>(parts[2]);
    if (!tag || !value || !among(*tag, kNumberTags)) return false;
    description.numbers.emplace_back(*tag, *value);
    return true;
  }
  if (parts[0] == "texts" && parts.size() >= 2) {
    auto tag = keptNumber<uint32_t>(parts[1]);
    if (!tag || !among(*tag, kTextListTags) || parts.size() - 2 > kMaxListTexts) return false;
    std::vector<std::string> texts;
    for (size_t i = 2; i < parts.size(); ++i) {
      auto text = unescaped(parts[i]);
      if (!text) return false;
      texts.push_back(std::move(*text));
    }
    description.textLists.emplace_back(*tag, std::move(texts));
    return true;
  }
  if (parts[0] == "commands" && parts.size() >= 2) {
    auto list = keptNumber<size_t>(parts[1]);
    if (!list || *list >= description.commands.size() || description.present[*list]) return false;
    description.present[*list] = true;
    for (size_t i = 2; i < parts.size(); ++i) {
      auto command = keptNumber<uint32_t>(parts[i]);
      if (!command) return false;
      description.commands[*list].push_back(*command);
    }
    return true;
  }
  return false;
}

// Every description of the file, or none when any line of it is not one or
// its closing count is missing or wrong.
std::map<std::string, Description> readDescriptions(const std::string &file) {
  std::ifstream in(file, std::ios::binary);
  std::string line;
  if (!in || !std::getline(in, line) || line != kHeader) return {};
  std::map<std::string, Description> read;
  Description *current = nullptr;
  while (std::getline(in, line)) {
    const std::vector<std::string_view> parts = keptFields(line);
    if (parts[0] == "end" && parts.size() == 2) {
      auto count = keptNumber<size_t>(parts[1]);
      const bool whole = count && *count == read.size() && !std::getline(in, line);
      return whole ? read : std::map<std::string, Description>{};
    }
    if (parts[0] == "module" && parts.size() == 5) {
      auto path = unescaped(parts[1]);
      auto size = keptNumber<uint64_t>(parts[2]);
      auto modified = keptNumber<int64_t>(parts[3]);
      auto folder = keptNumber<int64_t>(parts[4]);
      if (!path || path->empty() || !size || !modified || !folder || read.contains(*path)) return {};
      current = &read[*path];
      current->stamp = {*size, *modified, *folder};
      continue;
    }
    if (!current || !readLine(parts, *current)) return {};
  }
  return {};
}

int64_t nanoseconds(const timespec &time) { return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec; }

SettingsFileMemo<Descriptions> &knownDescriptions() {
  static SettingsFileMemo<Descriptions> known;
  return known;
}

}  // namespace

std::optional<FileStamp> stampOf(const char *path, int64_t folderModified) {
  struct stat status {};
  if (stat(path, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return FileStamp{static_cast<uint64_t>(status.st_size), nanoseconds(status.st_mtim), folderModified};
}

int64_t folderModified(const char *folder) {
  struct stat status {};
  return stat(folder, &status) == 0 ? nanoseconds(status.st_mtim) : -1;
}

std::optional<Description> describeModule(const TagItem *mi, const FileStamp &stamp) {
  Description description;
  description.stamp = stamp;
  for (const TagItem *item = mi; item && item->ti_Tag != TAG_END; ++item) {
    const uint32_t tag = item->ti_Tag;
    if (tag == TAG_IGNORE) continue;
    if (among(tag, kTextTags)) {
      const auto *text = reinterpret_cast<const char *>(item->ti_Data);
      if (text) description.texts.emplace_back(tag, text);
    } else if (among(tag, kNumberTags)) {
      description.numbers.emplace_back(tag, item->ti_Data);
    } else if (among(tag, kTextListTags)) {
      const auto *texts = reinterpret_cast<const char *const *>(item->ti_Data);
      if (!texts) return std::nullopt;
      std::vector<std::string> kept;
      for (; *texts; ++texts) {
        if (kept.size() == kMaxListTexts) return std::nullopt;
        kept.emplace_back(*texts);
      }
      description.textLists.emplace_back(tag, std::move(kept));
    } else if (tag >= MODINFO_Functions && tag <= MODINFO_OptionsFunctions) {
      const size_t list = tag - MODINFO_Functions;
      if (description.present[list]) return std::nullopt;
      description.present[list] = true;
      description.commands[list] = commandsOf(reinterpret_cast<const ModuleFunction *>(item->ti_Data));
    } else {
      return std::nullopt;
    }
  }
  return description;
}

std::vector<TagItem> infoList(const Description &description, std::vector<std::vector<const char *>> &lists) {
  std::vector<TagItem> info;
  for (const auto &[tag, text] : description.texts) info.push_back({tag, reinterpret_cast<uintptr_t>(text.c_str())});
  for (const auto &[tag, value] : description.numbers) info.push_back({tag, value});
  lists.clear();
  lists.reserve(description.textLists.size());
  for (const auto &[tag, texts] : description.textLists) {
    std::vector<const char *> &pointers = lists.emplace_back();
    for (const std::string &text : texts) pointers.push_back(text.c_str());
    pointers.push_back(nullptr);
    info.push_back({tag, reinterpret_cast<uintptr_t>(pointers.data())});
  }
  info.push_back({TAG_END, 0});
  return info;
}

bool Description::serves(uint32_t list, uint32_t command) const {
  const size_t index = list - MODINFO_Functions;
  return index < commands.size() && std::ranges::find(commands[index], command) != commands[index].end();
}

std::string DescriptionFile::pathFor(apphandle app) {
  char *path = TV_CreatePath(app, FOLDER_PREFERENCES, kFileName);
  std::string file = path ? path : "";
  TV_FreePath(path);
  return file;
}

DescriptionFile::DescriptionFile(apphandle app) : app_(app), file_(pathFor(app)), descriptions_(nullptr) {
  static const Descriptions kNone;
  descriptions_ = file_.empty() ? &kNone : &knownDescriptions().get(file_, readDescriptions);
}

Descriptions &DescriptionFile::own() {
  if (!own_) {
    own_ = std::make_unique<Descriptions>(*descriptions_);
    descriptions_ = own_.get();
  }
  return *own_;
}

const Description *DescriptionFile::find(const std::string &path, const FileStamp &stamp) const {
  auto found = descriptions_->find(path);
  return found != descriptions_->end() && found->second.stamp == stamp ? &found->second : nullptr;
}

void DescriptionFile::keep(const std::string &path, Description description) {
  auto found = descriptions_->find(path);
  if (found != descriptions_->end() && found->second == description) return;
  own()[path] = std::move(description);
  changed_ = true;
}

void DescriptionFile::forget(const std::string &path) {
  if (!descriptions_->contains(path)) return;
  own().erase(path);
  changed_ = true;
}

// Written beside and renamed over, so that a run that stops half-way leaves
// the old file or none; descriptions of files that are gone are dropped.
void DescriptionFile::save() {
  if (!changed_ || file_.empty() || !TV_CreateFolder(app_, FOLDER_PREFERENCES)) return;
  changed_ = false;
  Descriptions &kept = own();
  std::erase_if(kept, [](const auto &entry) {
    struct stat status {};
    return stat(entry.first.c_str(), &status) != 0;
  });
  const std::string written = file_ + ".new";
  {
    std::ofstream out(written, std::ios::binary | std::ios::trunc);
    out << kHeader << '\n';
    for (const auto &[path, description] : kept) writeDescription(out, path, description);
    out << "end\t" << kept.size() << '\n';
    if (!out.flush()) return (void)std::remove(written.c_str());
  }
  if (std::rename(written.c_str(), file_.c_str()) != 0) return (void)std::remove(written.c_str());
  // Further changes here go into a copy of their own.
  descriptions_ = &knownDescriptions().written(file_, std::move(kept));
  own_.reset();
}

}  // namespace talvenor::app::mod
