// Module calls: every piece of work a plug-in does goes through
// TV_DoModuleA, which picks the module (by name, or by asking the modules'
// check functions), opens the file of a filter load or save, and calls the
// module's function for the command.
//
// A save through a filter never writes over the user's file directly: the
// filter writes a new file beside it, which takes the file's name only when
// the filter succeeds. A failing filter leaves the old file as it was, and
// backups rotate only for a save that happened.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mod_internal.h"

using namespace talvenor::app::mod;
using talvenor::app::tagData;
using talvenor::app::tagPointer;

namespace {

// Framework string table 101: texts of the module calls.
enum ModuleString : int32_t {
  kProgressLoad = 1,
  kProgressSave = 2,
  kProgressPerform = 3,
  kNoSuchModule = 5,
  kNoLoader = 6,
  kNamedCannotSave = 7,
  kNoModule = 8,
  kNamedCannotPerform = 9,
};

// ---------------------------------------------------------------------------
// File patterns the file requester offers for a module.

constexpr size_t kPatternLabelSize = 256;

// "*.EXT" for each of the module's extensions, else for its default
// extension, else for the first three letters of its name.
std::string modulePatterns(const ModuleRecord &module, const char *name) {
  std::vector<std::string_view> extensions;
  if (const auto *list = reinterpret_cast<const char *const *>(infoValue(module, MODINFO_Extensions)))
    for (; *list; ++list) extensions.emplace_back(*list);
  if (extensions.empty()) {
    if (const char *extension = tagText(module.mi, MODINFO_Extension))
      extensions.emplace_back(extension);
    else
      extensions.push_back(std::string_view(name).substr(0, 3));
  }
  std::string patterns;
  for (std::string_view extension : extensions) {
    if (!patterns.empty()) patterns += ';';
    patterns += "*.";
    for (char c : extension) patterns += static_cast<char>(os_toupper(static_cast<unsigned char>(c)));
  }
  return patterns;
}

// Appends the module's entry to a pattern list: "name (patterns)", a zero,
// the patterns, a zero. The list ends with one more zero when it is used.
void addwinmodfiletypes(std::string &list, const ModuleRecord &module) {
  const char *name = moduleName(&module);
  if (!name) return;
  const std::string patterns = modulePatterns(module, name);
  char label[kPatternLabelSize];
  TV_sprintf(label, sizeof label, "%s (%s)", name, patterns.c_str());
  list.append(label).push_back('\0');
  list.append(patterns).push_back('\0');
}

// ---------------------------------------------------------------------------
// The tags of a call.

// What the module receives ahead of the caller's tags; unset items are
// TAG_IGNORE. The module's own progress requester goes here too, so that
// the caller's tag keeps its value.
class CallTags {
 public:
  enum Slot { kObject, kSubTypes, kFile, kHeader, kHeaderLength, kOptions, kInstance, kProgress, kSlots };

  CallTags(void *object, uint32_t subtypes, const TagItem *caller) {
    items_.fill({TAG_IGNORE, 0});
    set(kObject, reinterpret_cast<uintptr_t>(object));
    set(kSubTypes, subtypes);
    items_[kSlots] = {TAG_MORE, reinterpret_cast<uintptr_t>(caller)};
  }
  CallTags(const CallTags &) = delete;
  CallTags &operator=(const CallTags &) = delete;

  void set(Slot slot, uintptr_t value) { items_[slot] = {kTags[slot], value}; }
  const TagItem *tags() const { return items_.data(); }

 private:
  static constexpr uint32_t kTags[kSlots] = {MODTAG_Object,       MODTAG_SubTypes, MODTAG_File,     MODTAG_Header,
                                             MODTAG_HeaderLength, MODTAG_Options,  MODTAG_Instance, MODTAG_Progress};
  std::array<TagItem, kSlots + 1> items_;
};

uintptr_t callCheck(apphandle app, const void *check, void *instance, const CallTags &call) {
  const TagItem tags[] = {{instance ? MODTAG_Instance : TAG_IGNORE, reinterpret_cast<uintptr_t>(instance)},
                          {MODCHECK_Command, MODCMD_Check},
                          {TAG_MORE, reinterpret_cast<uintptr_t>(call.tags())}};
  return as<TV_ModuleCheckFunc>(check)(app, tags);
}

// The tags of an options call for the candidate; the module's options
// function and the caller's callback get the same.
std::array<TagItem, 5> optionTags(const Candidate &candidate, uint32_t action, void *data, const CallTags &call) {
  return {{{MODOPT_Action, action},
           {MODOPT_Data, reinterpret_cast<uintptr_t>(data)},
           {MODTAG_Instance, reinterpret_cast<uintptr_t>(candidate.instance)},
           {MODINFO_Name, reinterpret_cast<uintptr_t>(moduleName(candidate.module))},
           {TAG_MORE, reinterpret_cast<uintptr_t>(call.tags())}}};
}

// ---------------------------------------------------------------------------
// Files of filter calls.

struct CloseFile {
  void operator()(FileHandle *file) const { TV_CloseFile(file); }
};
using OpenFile = std::unique_ptr<FileHandle, CloseFile>;

// The path of a filter's file: asked with the file requester, or named by
// the caller's tags. NULL when there is none.
OwnedPath filterPath(apphandle app, bool save, const TagItem *tags, const std::string &patterns,
                     const ModuleRecord *module) {
  const char *name = tagText(tags, MODTAG_FileName);
  if (tagData(tags, MODTAG_UseRequester, !name) != 0) {
    OwnedPath chosen(fileRequester(app, save, tags, patterns.c_str(), module));
    return chosen && *chosen ? std::move(chosen) : nullptr;
  }
  const auto *folder = tagPointer<const char>(tags, MODTAG_Folder);
  return OwnedPath(folder ? TV_CreatePath(app, folder, name) : TV_CreatePath(app, name, nullptr));
}

// The file of a filter load: a view of the caller's handle, or the file
// named by the tags, opened for reading.
FileHandle *openLoadFile(apphandle app, const TagItem *tags, const std::string &patterns, const ModuleRecord *named) {
  if (auto *given = tagPointer<FileHandle>(tags, MODTAG_File)) return TV_OpenSubFile(given);
  OwnedPath path = filterPath(app, false, tags, patterns, named);
  if (!path) return nullptr;
  const TagItem open[] = {{OSFILE_HideExtension, tagData(tags, MODTAG_HideExtension)},
                          {OSFILE_WriteProtected, tagData(tags, MODTAG_ReadOnly)},
                          {TAG_END, 0}};
  return TV_OpenFileA(app, path.get(), OSFILE_MODE_READ, open);
}

// Hands the filters the first bytes of the file, leaving its position where
// it was whatever the read did.
void readHeader(FileHandle *file, std::span<uint8_t, MOD_HEADERSIZE> header, CallTags &call) {
  const uint32_t start = TV_GetFilePos(file);
  const uint32_t size = TV_GetFileSizeFH(file);
  const uint32_t count = std::min<uint32_t>(size > start ? size - start : 0, MOD_HEADERSIZE);
  const bool read = TV_ReadFile(file, header.data(), count) != 0;
  TV_SeekFile(file, static_cast<int32_t>(start), OSFILE_SEEK_START);
  if (!read) return;
  call.set(CallTags::kHeader, reinterpret_cast<uintptr_t>(header.data()));
  call.set(CallTags::kHeaderLength, count);
}

// The file a save writes: a new file beside the target, which takes the
// target's place when the save succeeds and is removed otherwise.
class SaveFile {
 public:
  SaveFile(apphandle app, const ModuleRecord &module, const TagItem *tags) : app_(app), tags_(tags) {
    if (auto *given = tagPointer<FileHandle>(tags, MODTAG_File)) {
      file_.reset(TV_OpenSubFile(given));
      return;
    }
    std::string patterns;
    addwinmodfiletypes(patterns, module);
    target_ = filterPath(app, true, tags, patterns, &module);
    if (target_ && makeTemporaryName())
      file_.reset(TV_OpenFileA(app, temporary_, OSFILE_MODE_CREATE, createTags(module).data()));
  }
  ~SaveFile() {
    if (!file_ || !target_) return;
    file_.reset();
    OS_DeleteFile(temporary_);
  }
  SaveFile(const SaveFile &) = delete;
  SaveFile &operator=(const SaveFile &) = delete;

  FileHandle *file() const { return file_.get(); }

  // The saved file takes the target's place, after the backups rotate.
  bool commit() {
    if (!target_) return true;
    // The last bytes reach the file only now: a file that did not take
    // them all must not replace the old one.
    const bool written = TV_FlushFile(file_.get()) != 0;
    file_.reset();
    if (!written) return abandon("TV_DoModule: the saved file could not be written whole (%s)\n");
    // A file the user may not write keeps its place: the backups must not
    // move it aside for the new one either.
    if (OS_DoesFileExist(target_.get()) && access(target_.get(), W_OK) != 0)
      return abandon("TV_DoModule: %s may not be written\n");
    // The new file keeps the old one's permissions, also when the backup
    // has moved the old one away before the new one takes its name.
    struct stat old {};
    const bool replacing = stat(target_.get(), &old) == 0 && S_ISREG(old.st_mode);
    backUp();
    if (OS_ReplaceFile(temporary_, target_.get())) {
      if (replacing && chmod(target_.get(), old.st_mode & 07777) != 0)
        TV_dprintf(app_, "TV_DoModule: %s did not keep its permissions\n", target_.get());
      target_.reset();
      return true;
    }
    return abandon("TV_DoModule: the saved file cannot replace %s\n");
  }

 private:
  // The saved file goes and the target stays as it is; the debug line
  // names the target.
  bool abandon(const char *line) {
    TV_dprintf(app_, line, target_.get());
    OS_DeleteFile(temporary_);
    target_.reset();
    return false;
  }

  std::array<TagItem, 8> createTags(const ModuleRecord &module) {
    const char *name = moduleName(&module);
    return {{{OSFILE_Creator, tagData(tags_, MODINFO_Creator, infoValue(module, MODINFO_Creator))},
             {OSFILE_FileType, tagData(tags_, MODINFO_FileType, infoValue(module, MODINFO_FileType))},
             {TAG_USER + 0x03, tagData(tags_, MODTAG_OpenTag3, infoValue(module, MODTAG_OpenTag3))},
             {TAG_USER + 0x04, tagData(tags_, MODINFO_Extension, infoValue(module, MODINFO_Extension))},
             {TAG_USER + 0x09,
              tagData(tags_, MODTAG_OpenTag9, infoValue(module, MODTAG_OpenTag9, reinterpret_cast<uintptr_t>(name)))},
             {OSFILE_HideExtension, tagData(tags_, MODTAG_HideExtension, reinterpret_cast<uintptr_t>(&hidden_))},
             {TAG_END, 0}}};
  }

  // A name of our own in the target's folder that nothing has yet.
  bool makeTemporaryName() {
    char folder[TV_PATHSIZE];
    if (!OS_GetFilePath(target_.get(), folder, sizeof folder)) return false;
    static uint32_t serial = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
      char name[40];
      TV_sprintf(name, sizeof name, ".tvsave-%u-%u", static_cast<uint32_t>(getpid()), ++serial);
      if (!OS_MakePath(folder, name, temporary_, sizeof temporary_)) return false;
      if (!OS_DoesFileExist(temporary_)) return true;
    }
    return false;
  }

  // Rotates the backups; the old file keeps its name until the saved file
  // replaces it, so that a failure or a crash never leaves the name empty.
  void backUp() {
    const auto *folder = tagPointer<const char>(tags_, MODTAG_BackupFolder);
    if (tagData(tags_, MODTAG_Backup) != 1 || !folder || !OS_DoesFileExist(target_.get())) return;
    OwnedPath path(TV_CreatePath(app_, folder, nullptr));
    const auto count = static_cast<int32_t>(tagData(tags_, MODTAG_BackupCount, MOD_BACKUPS));
    if (!path || !TV_CreateFolder(app_, folder) || !OS_BackupFile(target_.get(), path.get(), count))
      TV_dprintf(app_, "TV_DoModule: no backup of %s\n", target_.get());
  }

  apphandle app_;
  const TagItem *tags_;
  OwnedPath target_;
  char temporary_[OSFILE_PATHSIZE] = {};
  uint16_t hidden_ = 1;  // the hidden-extension word when the caller gives none
  OpenFile file_;
};

// ---------------------------------------------------------------------------
// Choosing the module.

ModuleNode *nodeIn(List *modules, const ModuleRecord *module) {
  for (void *entry = OS_FirstNode(modules); entry; entry = OS_NextNode(entry)) {
    auto *node = static_cast<ModuleNode *>(entry);
    if (node->module == module) return node;
  }
  return nullptr;
}

// A candidate's instance is made when it is first needed: a module that
// only might serve the call is not loaded for it.
Candidate makeCandidate(List *modules, ModuleRecord *module) {
  const char *display = tagText(module->mi, MODINFO_DisplayName);
  ModuleNode *node = nodeIn(modules, module);
  Candidate candidate{module, node ? node->instance : nullptr, display ? display : moduleName(module)};
  candidate.node = node;
  return candidate;
}

void *instanceOf(Candidate &candidate) {
  if (!candidate.instance) candidate.instance = nodeInstance(candidate.node);
  return candidate.instance;
}

class ModuleCall {
 public:
  ModuleCall(List *modules, const ModuleListData &data, uint32_t command, uint32_t subtypes, void *object,
             const TagItem *tags)
      : modules_(modules),
        app_(data.app),
        type_(data.type),
        command_(command),
        subtypes_(subtypes),
        tags_(tags),
        name_(tagText(tags, MODINFO_Name)),
        quiet_(tagData(tags, MODTAG_NoInteraction) != 0),
        call_(object, subtypes, tags) {}

  uintptr_t run() {
    if (isFilterCall(MODCMD_Load) && !openLoad()) return 0;
    ModuleFamily *family = findFamily(app_, type_);
    if (!family) return 0;
    if (name_) {
      if (std::optional<uintptr_t> answer = chooseNamed(*family)) return *answer;
    } else {
      chooseAmong(*family);
    }
    if (candidates_.empty()) {
      reportNoCandidate();
      return 0;
    }
    Candidate *chosen = choose();
    return chosen ? callModule(*chosen) : 0;
  }

 private:
  bool isFilterCall(uint32_t command) const { return type_ == MODTYPE_FILTER && command_ == command; }

  bool openLoad() {
    file_.reset(openLoadFile(app_, tags_, loadPatterns(), namedModule()));
    if (!file_) {
      TV_dprintf(app_, "TV_DoModule: no file to load\n");
      return false;
    }
    readHeader(file_.get(), header_, call_);
    call_.set(CallTags::kFile, reinterpret_cast<uintptr_t>(file_.get()));
    return true;
  }

  ModuleRecord *namedModule() const {
    const ModuleFamily *family = name_ ? findFamily(app_, type_) : nullptr;
    return family ? findNamedModule(*family, name_, subtypes_) : nullptr;
  }

  // The patterns of the module named, else of every module of the call's
  // subtypes.
  std::string loadPatterns() const {
    std::string patterns;
    const ModuleFamily *family = findFamily(app_, type_);
    if (!family) return patterns;
    if (ModuleRecord *named = namedModule()) {
      addwinmodfiletypes(patterns, *named);
      return patterns;
    }
    for (void *node = OS_FirstNode(family->records); node; node = OS_NextNode(node)) {
      const auto *module = static_cast<ModuleRecord *>(node);
      if (servesSubtypes(module->subtypes, subtypes_, false)) addwinmodfiletypes(patterns, *module);
    }
    return patterns;
  }

  bool serves(const ModuleRecord &module) const { return moduleServes(module, MODINFO_Functions, command_); }
  const void *mainFunction(ModuleRecord &module) const { return loadedFunction(module, MODINFO_Functions, command_); }
  const void *checkFunction(ModuleRecord &module) const {
    return loadedFunction(module, MODINFO_CheckFunctions, command_);
  }

  // A module-info query the module does not serve itself is the loader's.
  // A module made from its description answers its texts and numbers
  // unloaded; its function lists only once loaded.
  std::optional<uintptr_t> queryAnswer(ModuleRecord &module) const {
    const TagItem *asked = OS_FindTagItem(MODTAG_Mode, tags_);
    if (command_ != MODCMD_Query || !asked) return std::nullopt;
    const auto tag = static_cast<uint32_t>(asked->ti_Data);
    if (tag >= MODINFO_Functions && tag <= MODINFO_OptionsFunctions) loadLibraryOf(module);
    return infoValue(module, tag);
  }

  // The named module is the only candidate, when its check does not
  // refuse; a query it has no function for is answered at once.
  std::optional<uintptr_t> chooseNamed(const ModuleFamily &family) {
    ModuleRecord *module = findNamedModule(family, name_, subtypes_);
    if (!module) {
      TV_dprintf(app_, "TV_DoModule: no module %s\n", name_);
      if (!quiet_) showAlert(app_, tags_, kNoSuchModule);
      return 0;
    }
    Candidate candidate = makeCandidate(modules_, module);
    if (!serves(*module)) return queryAnswer(*module);
    const void *check = checkFunction(*module);
    if (!check || callCheck(app_, check, instanceOf(candidate), call_) != MODCHECK_NO) candidates_.push_back(candidate);
    return std::nullopt;
  }

  // Modules sure of the call win over those that only might serve it.
  void chooseAmong(const ModuleFamily &family) {
    std::vector<Candidate> maybe;
    for (void *node = OS_FirstNode(family.records); node; node = OS_NextNode(node)) {
      auto *module = static_cast<ModuleRecord *>(node);
      if (!servesSubtypes(module->subtypes, subtypes_, false) || !serves(*module)) continue;
      Candidate candidate = makeCandidate(modules_, module);
      const void *check = checkFunction(*module);
      const uintptr_t answer = check ? callCheck(app_, check, instanceOf(candidate), call_) : MODCHECK_YES;
      if (answer == MODCHECK_YES) {
        candidates_.push_back(candidate);
        maybe.clear();
      } else if (answer == MODCHECK_MAYBE && candidates_.empty()) {
        maybe.push_back(candidate);
      }
    }
    if (candidates_.empty()) candidates_ = std::move(maybe);
  }

  void reportNoCandidate() const {
    TV_dprintf(app_, "TV_DoModule: no module serves command %u of type %u\n", command_ - TAG_USER, type_);
    if (quiet_) return;
    if (isFilterCall(MODCMD_Load)) {
      showAlert(app_, tags_, kNoLoader);
    } else if (isFilterCall(MODCMD_Save)) {
      showAlert(app_, tags_, name_ ? kNamedCannotSave : kNoModule);
    } else if (type_ == MODTYPE_EFFECT && command_ == MODCMD_Perform) {
      showAlert(app_, tags_, name_ ? kNamedCannotPerform : kNoModule);
    }
  }

  const void *optionsFunction(const Candidate &candidate) const {
    return loadedFunction(*candidate.module, MODINFO_OptionsFunctions, command_);
  }

  TV_ModuleOptionsCallback optionsCallback() const {
    return reinterpret_cast<TV_ModuleOptionsCallback>(tagData(tags_, MODTAG_OptionsCallback));
  }

  // One options action for the module's panel (or, creating, without one)
  // and for the caller's.
  uintptr_t moduleOptions(const Candidate &candidate, uint32_t action, void *panel) const {
    const void *options = optionsFunction(candidate);
    return options ? as<TV_ModuleOptionsFunc>(options)(app_, optionTags(candidate, action, panel, call_).data()) : 0;
  }
  uintptr_t callerOptions(const Candidate &candidate, uint32_t action, void *panel) const {
    TV_ModuleOptionsCallback callback = optionsCallback();
    return callback ? callback(app_, type_, subtypes_, command_, optionTags(candidate, action, panel, call_).data())
                    : 0;
  }

  // Asks the module and the caller for the option panels of a candidate.
  bool makePanels(Candidate &candidate) const {
    if (optionsFunction(candidate)) instanceOf(candidate);
    candidate.modulePanel = reinterpret_cast<void *>(moduleOptions(candidate, MODOPT_CREATE, nullptr));
    candidate.callerPanel = reinterpret_cast<void *>(callerOptions(candidate, MODOPT_CREATE, nullptr));
    return candidate.modulePanel || candidate.callerPanel;
  }

  void destroyPanels(const Candidate &candidate) const {
    if (candidate.modulePanel) moduleOptions(candidate, MODOPT_DESTROY, candidate.modulePanel);
    if (candidate.callerPanel) callerOptions(candidate, MODOPT_DESTROY, candidate.callerPanel);
  }

  // The confirmed panels are read; the module's answer goes to the command.
  void readPanels(const Candidate &candidate) {
    if (candidate.modulePanel) options_ = moduleOptions(candidate, MODOPT_READ, candidate.modulePanel);
    if (candidate.callerPanel) callerOptions(candidate, MODOPT_READ, candidate.callerPanel);
  }

  // The candidate the choice requester shows selected first.
  size_t firstSelection() const {
    if (const char *selected = tagText(tags_, MODTAG_Selected)) {
      for (size_t i = 0; i < candidates_.size(); ++i) {
        const char *name = moduleName(candidates_[i].module);
        if (name && OS_stricmp(name, selected) == 0) return i;
      }
    }
    return 0;
  }

  // Without interaction the first candidate is taken; otherwise the user
  // chooses among several, or sets the options of a single one.
  Candidate *choose() {
    if (quiet_) return &candidates_.front();
    bool panels = false;
    for (Candidate &candidate : candidates_) panels = makePanels(candidate) || panels;
    if (candidates_.size() == 1 && !panels) return &candidates_.front();
    std::ranges::stable_sort(candidates_, [](const Candidate &a, const Candidate &b) {
      return OS_stricmp(a.display ? a.display : "", b.display ? b.display : "") < 0;
    });
    const int32_t picked = runChoiceRequester(app_, candidates_, firstSelection(), tags_);
    if (picked >= 0) readPanels(candidates_[static_cast<size_t>(picked)]);
    for (const Candidate &candidate : candidates_) destroyPanels(candidate);
    return picked >= 0 ? &candidates_[static_cast<size_t>(picked)] : nullptr;
  }

  void discardOptions(const Candidate &candidate) const {
    if (options_) moduleOptions(candidate, MODOPT_DISCARD, nullptr);
  }

  int32_t progressTitle() const {
    if (command_ == MODCMD_Load) return kProgressLoad;
    if (command_ == MODCMD_Save) return kProgressSave;
    if (command_ == MODCMD_Perform) return kProgressPerform;
    return 0;
  }

  uintptr_t callModule(Candidate &candidate) {
    if (options_) call_.set(CallTags::kOptions, options_);
    const void *function = mainFunction(*candidate.module);
    if (void *instance = function ? instanceOf(candidate) : candidate.instance)
      call_.set(CallTags::kInstance, reinterpret_cast<uintptr_t>(instance));
    if (!function) return queryAnswer(*candidate.module).value_or(0);
    std::optional<SaveFile> save;
    if (isFilterCall(MODCMD_Save)) {
      save.emplace(app_, *candidate.module, tags_);
      if (!save->file()) {
        TV_dprintf(app_, "TV_DoModule: no file to save\n");
        discardOptions(candidate);
        return 0;
      }
      call_.set(CallTags::kFile, reinterpret_cast<uintptr_t>(save->file()));
    }
    if (auto **called = reinterpret_cast<const char **>(tagData(tags_, MODTAG_CalledName)); called && !*called)
      *called = moduleName(candidate.module);
    void *progress = nullptr;
    const bool showProgress = tagData(tags_, MODTAG_Progress) != 0;
    if (showProgress) {
      const bool onFile = command_ == MODCMD_Load || command_ == MODCMD_Save;
      progress = openProgressRequester(app_, progressTitle(), onFile ? tagText(tags_, MODTAG_FileName) : nullptr);
      call_.set(CallTags::kProgress, reinterpret_cast<uintptr_t>(progress));
    }
    const uintptr_t result = as<TV_ModuleCommandFunc>(function)(app_, call_.tags());
    if (showProgress) closeProgressRequester(progress);
    if (save && result && !save->commit()) return 0;
    return result;
  }

  List *modules_;
  apphandle app_;
  uint32_t type_;
  uint32_t command_;
  uint32_t subtypes_;
  const TagItem *tags_;
  const char *name_;
  bool quiet_;
  CallTags call_;
  std::array<uint8_t, MOD_HEADERSIZE> header_{};
  OpenFile file_;
  std::vector<Candidate> candidates_;
  uintptr_t options_ = 0;
};

}  // namespace

uintptr_t TV_DoModuleA(List *modules, uint32_t command, uint32_t subtypes, void *object, const TagItem *tags) {
  const ModuleListData *data = listData(modules);
  if (!data) return 0;
  return ModuleCall(modules, *data, command, subtypes, object, tags).run();
}

uintptr_t(TV_DoModule)(List *modules, uint32_t command, uint32_t subtypes, void *object, ...) {
  // Module calls take the large list; the overflow line goes to standard output.
  OS_VARARG_TAGS(tags, TAGARRAY_SIZE_LARGE, object,
                 TV_dprintf(nullptr, "TV_DoModule buffer overflow %d\n", TAGARRAY_SIZE_LARGE));
  return TV_DoModuleA(modules, command, subtypes, object, tags);
}

int32_t TV_QueryModule(List *modules, const char *name, uint32_t command) {
  const ModuleListData *data = listData(modules);
  const ModuleFamily *family = data ? findFamily(data->app, data->type) : nullptr;
  if (!family) return 0;
  for (void *node = OS_FirstNode(family->records); node; node = OS_NextNode(node)) {
    auto *module = static_cast<ModuleRecord *>(node);
    const char *own = moduleName(module);
    if (module->subtypes == 0 || (name && (!own || OS_stricmp(own, name) != 0))) continue;
    return moduleServes(*module, MODINFO_Functions, command) ? 1 : 0;
  }
  return 0;
}
