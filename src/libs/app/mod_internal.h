// What the module loader and the module calls share.
#ifndef TALVENOR_APP_MOD_INTERNAL_H
#define TALVENOR_APP_MOD_INTERNAL_H

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "TalvenorApp.h"
#include "app_internal.h"

namespace talvenor::app::mod {

// The extensions of module files, in the order a named file is looked for.
inline constexpr std::array<std::string_view, 10> kModuleExtensions = {".eff", ".lan", ".ext", ".prt", ".cod",
                                                                       ".spl", ".str", ".tfl", ".gfl", ".dfl"};

struct FreePath {
  void operator()(char *path) const { TV_FreePath(path); }
};
// A path made by the file handles' path functions.
using OwnedPath = std::unique_ptr<char, FreePath>;

// Entries of function lists and symbols of libraries are addresses of
// functions of the shape their command or name promises.
template <class Function>
Function as(const void *address) {
  return reinterpret_cast<Function>(const_cast<void *>(address));
}

inline const char *moduleName(const ModuleRecord *module) {
  return reinterpret_cast<const char *>(OS_GetNodeAttr(const_cast<ModuleRecord *>(module), NODEATTR_Name));
}

inline uintptr_t infoValue(const ModuleRecord &module, uint32_t tag, uintptr_t fallback = 0) {
  return tagData(module.mi, tag, fallback);
}

// The function of `command` in one of the module's lists (MODINFO_Functions,
// MODINFO_CheckFunctions or MODINFO_OptionsFunctions), or NULL.
inline const void *moduleFunction(const TagItem *mi, uint32_t list, uint32_t command) {
  const TagItem *item = OS_FindTagItem(list, mi);
  return item ? TV_FindModuleFunc(reinterpret_cast<const ModuleFunction *>(item->ti_Data), command) : nullptr;
}

// Whether a module of mask `module` serves a request for `asked`. Some
// look-ups let an asked mask of 0 stand for any module.
inline bool servesSubtypes(uint32_t module, uint32_t asked, bool zeroAsksAny) {
  return (module & asked) != 0 || (asked == 0 && zeroAsksAny);
}

inline uint32_t familyType(void *family) { return static_cast<uint32_t>(OS_GetNodeAttr(family, NODEATTR_UserData)); }

// The family of `type` among the record's families, or NULL.
ModuleFamily *findFamily(apphandle app, uint32_t type);

// The first module of the family serving `asked` (an asked mask of 0: any)
// whose name equals `name` ignoring case; NULL when none.
ModuleRecord *findNamedModule(const ModuleFamily &family, const char *name, uint32_t asked);

// The user data of a module list, or NULL for a list that is not one.
inline ModuleListData *listData(List *modules) {
  return modules ? reinterpret_cast<ModuleListData *>(OS_GetListAttr(modules, LISTATTR_UserData)) : nullptr;
}

// The text of `tag`, or NULL when the list has none or an empty one.
inline const char *tagText(const TagItem *tags, uint32_t tag) {
  const auto *text = reinterpret_cast<const char *>(tagData(tags, tag));
  return text && *text ? text : nullptr;
}

// Every module family of the record goes, without calling its modules;
// safe to call twice.
void freeModuleFamilies(apphandle app);

// ---------------------------------------------------------------------------
// Descriptions of module files kept between runs (modcache.cpp), and the
// records made from them, whose libraries load at their first call
// (modload.cpp).

// What a description is valid for: the file's size and modification time
// and its folder's modification time (a resource file added or removed
// beside a module changes the folder's), in nanoseconds.
struct FileStamp {
  uint64_t size = 0;
  int64_t modified = 0;
  int64_t folder = 0;
  bool operator==(const FileStamp &) const = default;
};

// The stamp of a regular file, or none (missing, a folder, a device).
std::optional<FileStamp> stampOf(const char *path, int64_t folderModified);
int64_t folderModified(const char *folder);

// A module's module-info texts and numbers and the commands of its three
// function lists, as its newinit answered them.
struct Description {
  FileStamp stamp;
  std::vector<std::pair<uint32_t, std::string>> texts;
  std::vector<std::pair<uint32_t, uintptr_t>> numbers;
  std::vector<std::pair<uint32_t, std::vector<std::string>>> textLists;  // NULL-ended lists of texts
  std::array<std::vector<uint32_t>, 3> commands;  // MODINFO_Functions, CheckFunctions, OptionsFunctions
  std::array<bool, 3> present{};                  // whether the module has that list
  bool operator==(const Description &) const = default;
  // Whether the function list `list` (MODINFO_Functions, ...) has `command`.
  bool serves(uint32_t list, uint32_t command) const;
};

// The description of a module-info list, or none when the list holds a tag
// whose value cannot be kept apart from the library.
std::optional<Description> describeModule(const TagItem *mi, const FileStamp &stamp);

// A module-info list made from a description; its texts point into it,
// and its lists of texts into `lists`, which must live as long.
std::vector<TagItem> infoList(const Description &description, std::vector<std::vector<const char *>> &lists);

using Descriptions = std::map<std::string, Description>;

// The descriptions file of an application's settings folder. Each family's
// scan at a start opens it: what it holds is read once in a process while
// the file stays the one read, and shared until a scan changes it.
class DescriptionFile {
 public:
  explicit DescriptionFile(apphandle app);
  static std::string pathFor(apphandle app);
  // The description kept for the file at `path`, when its stamp is `stamp`.
  const Description *find(const std::string &path, const FileStamp &stamp) const;
  void keep(const std::string &path, Description description);
  void forget(const std::string &path);
  // Writes the file when a description changed.
  void save();

 private:
  apphandle app_;
  std::string file_;
  const Descriptions *descriptions_;
  std::unique_ptr<Descriptions> own_;  // descriptions_ once changed here
  bool changed_ = false;

  Descriptions &own();
};

// Loads the library of a module made from its description and takes its
// own module-info list; true when the library is loaded.
bool loadLibraryOf(ModuleRecord &module);

// Whether the module's function list `list` has `command`, answered from
// its description while its library is not loaded.
bool moduleServes(const ModuleRecord &module, uint32_t list, uint32_t command);

// The function of `command` in the module's list `list`, its library loaded
// first when it is not; NULL when it has none or its library cannot load.
const void *loadedFunction(ModuleRecord &module, uint32_t list, uint32_t command);

// The instance of the node, made now when its module asked to make it at
// its first call.
void *nodeInstance(ModuleNode *node);

// ---------------------------------------------------------------------------
// What the module calls ask of the user, through the standard requesters
// (req.cpp).

// A module the choice requester offers, with the option panels it shows.
struct Candidate {
  ModuleRecord *module;
  void *instance;
  const char *display;  // the name the choice requester shows
  void *modulePanel = nullptr;
  void *callerPanel = nullptr;
  ModuleNode *node = nullptr;  // its entry of the list, whose instance may still wait
};

// String `id` of the framework's table 101 in an alert of type 3, with
// string 4 as its button, on the window of MODTAG_Window.
void showAlert(apphandle app, const TagItem *tags, int32_t id);

// Requester 101: the candidates, sorted by display name, with `selected`
// selected; their option panels swap as the user picks. The pick confirmed
// with button 1, or -1.
int32_t runChoiceRequester(apphandle app, std::span<const Candidate> candidates, size_t selected, const TagItem *tags);

// A progress requester with the title of string `title` of table 101 and
// the file name, for the length of a module call; NULL when none is shown.
void *openProgressRequester(apphandle app, int32_t title, const char *fileName);
void closeProgressRequester(void *requester);

// The file requester (TV_FileRequesterA, mode 1 load or 2 save) with the
// caller's title, folder, name and window, offering the pattern list (label,
// zero, patterns, zero, ..., an extra zero) and the extension, creator and
// type of the caller, else of `module` (may be NULL). The chosen folder and
// name go back into the caller's texts as far as MODTAG_FolderSize and
// MODTAG_FileNameSize allow. The chosen path (TV_FreePath), or NULL.
char *fileRequester(apphandle app, bool save, const TagItem *tags, const char *patterns, const ModuleRecord *module);

}  // namespace talvenor::app::mod

#endif
