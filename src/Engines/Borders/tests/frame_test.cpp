// The extension as the program reaches it: through the module loader, its
// instance made with the host function table, installing its tool, its
// commands and its object kind.
#include <dlfcn.h>

#include <cstring>

#include "borders_fixture.h"

namespace talvenor::borders::test {
namespace {

struct Installed {
  uint32_t item;
  uintptr_t data;
  std::string hint, name;
  uintptr_t kind;
};
std::vector<Installed> installs;

int32_t recordInstall(const TagItem *tags) {
  auto text = [&](uint32_t tag) {
    const TagItem *item = OS_FindTagItem(tag, tags);
    return item && item->ti_Data ? std::string(reinterpret_cast<const char *>(item->ti_Data)) : std::string();
  };
  const TagItem *item = OS_FindTagItem(kInstallItem, tags);
  const TagItem *data = OS_FindTagItem(kInstallData, tags);
  const TagItem *kind = OS_FindTagItem(kInstallKind, tags);
  installs.push_back({item ? static_cast<uint32_t>(item->ti_Data) : 0u, data ? data->ti_Data : 0, text(kInstallHint),
                      text(kInstallName), kind ? kind->ti_Data : 0});
  return 1;
}

const ModuleFunction kHost[] = {{kHostInstall, reinterpret_cast<const void *>(recordInstall)}, {0, nullptr}};
const ModuleFunction kHostWithoutInstall[] = {{kHostGetAttr, reinterpret_cast<const void *>(recordInstall)},
                                              {0, nullptr}};

class Frame : public testing::Test {
 protected:
  void SetUp() override {
    installs.clear();
    root_ = makeTemporaryFolder("talvenor-borders");
    fs::create_directories(root_ / "Engines");
    for (const char *name : {"Borders.ext", "Borders.rsc"})
      fs::copy_file(fs::path(TALVENOR_RUN_DIR) / "Engines" / name, root_ / "Engines" / name);
    app_ = createapprecord();
    OS_FreeMemory(app_->resourcesfolder);
    app_->resourcesfolder = TV_DuplicateString(app_, root_.c_str());
  }

  void TearDown() override {
    for (List *list : lists_) TV_CloseModule(list);
    freeapprecord(app_);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  List *open(const ModuleFunction *host, uintptr_t display = 1) {
    List *list = TV_OpenModule(app_, MODTYPE_ENGINE, MODSUB_ENGINE_EXTENSION, kTagHostTable, host, kTagDisplay, display,
                               TAG_END);
    if (list) lists_.push_back(list);
    return list;
  }

  static uintptr_t call(List *list, uint32_t id, uintptr_t object, const TagItem *more = nullptr) {
    const TagItem tags[] = {
        {MODINFO_Name, reinterpret_cast<uintptr_t>("Borders")},
        {MODTAG_NoInteraction, 1},
        {more ? static_cast<uint32_t>(TAG_MORE) : static_cast<uint32_t>(TAG_END), reinterpret_cast<uintptr_t>(more)}};
    return TV_DoModuleA(list, MODCMD(id), MODSUB_ENGINE_EXTENSION, reinterpret_cast<void *>(object), tags);
  }

  fs::path root_;
  apphandle app_ = nullptr;
  std::vector<List *> lists_;
};

// The tool with its icon and hint, then the object kind 15, all under the
// module's name; nothing when the host lacks Minstall or a display.
TEST_F(Frame, TheInstanceInstallsTheToolAndTheKindUnderItsName) {
  List *list = open(kHost);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(TV_FindNodeName(list, "Borders", 0, nullptr), nullptr) << "the instance was made";
  ASSERT_GE(installs.size(), 2u);
  EXPECT_EQ(installs.front().item, kItemTool);
  EXPECT_NE(installs.front().data, 0u) << "icon 101";
  EXPECT_EQ(installs.front().hint, "Border tool");
  EXPECT_EQ(installs.back().item, kItemObjectKind);
  EXPECT_EQ(installs.back().kind, kBorderKind);
  for (const Installed &installed : installs) EXPECT_EQ(installed.name, "Borders");
  size_t commands = 0;
  for (const ScriptEntry *entry = scripttable; entry->name; ++entry) ++commands;
  EXPECT_EQ(installs.size(), commands + 2) << "one install a command of the table";

  installs.clear();
  for (auto [host, display] : {std::pair{kHostWithoutInstall, uintptr_t{1}}, std::pair{kHost, uintptr_t{0}}}) {
    List *without = open(host, display);
    EXPECT_TRUE(!without || !TV_FindNodeName(without, "Borders", 0, nullptr)) << "the module is dropped";
  }
  EXPECT_TRUE(installs.empty());
}

// Without string table 100 of its resource file the extension refuses to
// start; with it, it answers its module-info list. (Its own copy of the
// library, so that the loader's kept modules play no part.)
TEST_F(Frame, NoResourceFileNoExtension) {
  using NewInit = const TagItem *(*)(apphandle, uint32_t);
  for (const bool withTable : {true, false}) {
    const fs::path library = root_ / "Engines" / (withTable ? "Borders-a.ext" : "Borders-b.ext");
    fs::copy_file(root_ / "Engines" / "Borders.ext", library);
    if (!withTable) fs::remove(root_ / "Engines" / "Borders.rsc");
    void *handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto newinit = reinterpret_cast<NewInit>(dlsym(handle, "newinit"));
    ASSERT_NE(newinit, nullptr);
    const TagItem *info = newinit(app_, TVMODULE_INTERFACE);
    EXPECT_EQ(info != nullptr, withTable);
    EXPECT_EQ(newinit(app_, TVMODULE_INTERFACE + 1), nullptr) << "another interface";
    if (info) reinterpret_cast<void (*)()>(dlsym(handle, "cleanup"))();
    dlclose(handle);
  }
}

// Event 54 needs no object; every extension event is refused.
TEST_F(Frame, AnswersTheKindDataSizeAndNoExtensionEvent) {
  List *list = open(kHost);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(call(list, 0x68, 54), kBorderDataSize);
  EXPECT_EQ(call(list, 0x68, 26), 0u) << "no object";
  for (uintptr_t event : {0u, 1u, 8u, 100u}) EXPECT_EQ(call(list, 0x65, event), 0u) << event;
}

}  // namespace
}  // namespace talvenor::borders::test
