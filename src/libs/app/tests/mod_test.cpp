// Plug-in modules: the loader, module lists and instances, module calls and
// stream handles, with the test plug-ins and the hexadecimal stream copied
// into a private resources folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TalvenorApp.h"
#include "TalvenorApp_testing.h"
#include "TalvenorOS_testing.h"
#include "host.h"
#include "host_testing.h"
#include "settings_fixture.h"
#include "plugins/testplugin.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
namespace host = talvenor::host;
namespace driver = talvenor::host::test;

// Subtype masks, which tests combine with | when one list is to hold both kinds of filter.
constexpr uint32_t kBitmap = MODSUB_FILTER_BITMAP;
constexpr uint32_t kText = MODSUB_FILTER_TEXT;

// A file that cannot be opened reads as an empty string, just like an empty file, so a test to
// which the difference matters checks for existence separately.
std::string readFile(const fs::path &file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// The old content is dropped first, and the stream closes on return, so a loader or module opening
// the file in the next statement finds the new bytes complete.
void writeFile(const fs::path &file, const std::string &content) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << content;
}

// Test content whose position can be told from its bytes: 3, 10, 17 and so on, wrapping at 256, so
// index 36 gives 255 and index 37 gives 6. As 7 is odd, the pattern repeats only after 256 bytes,
// and data read from a wrong offset compares unequal.
std::string bytes(size_t count) {
  std::string text(count, '\0');
  for (size_t i = 0; i < count; ++i) text[i] = static_cast<char>(i * 7 + 3);
  return text;
}

// The attribute comes back as an integer holding a text pointer. The node must have a name, as a
// std::string cannot be made from null; see() tests for that itself because it also handles
// unnamed records.
std::string nodeName(void *node) { return reinterpret_cast<const char *>(OS_GetNodeAttr(node, NODEATTR_Name)); }

// The set forgets list order and folds equal names into one entry. Tests that care about order use
// Seen, and the test of equal module names compares file names instead.
std::set<std::string> names(List *list) {
  std::set<std::string> result;
  for (void *node = OS_FirstNode(list); node; node = OS_NextNode(node)) result.insert(nodeName(node));
  return result;
}

// Lets a unique_ptr end a list at the close of a scope, which is also when the list's module
// instances are cleaned up. Such a list has to go before the application record it was opened from
// is freed.
struct CloseList {
  void operator()(List *list) const { TV_CloseModule(list); }
};
using ModuleList = std::unique_ptr<List, CloseList>;

// The same for file handles. A handle on memory must be closed before that memory handle is freed,
// so tests reset the pointer explicitly before OS_FreeMemoryHandle.
struct CloseFile {
  void operator()(FileHandle *file) const { TV_CloseFile(file); }
};
using OpenFile = std::unique_ptr<FileHandle, CloseFile>;

// A resources folder of the test's own, holding the plug-ins it installs;
// the application record made for the test finds its plug-ins there.
class PluginTest : public testing::Test {
 protected:
  // The environment variable has to be set before createapprecord, since the record takes its
  // resources folder from it. mkdtemp replaces the X characters in place, hence a writable array
  // rather than a pointer to a literal.
  void SetUp() override {
    char pattern[] = "/tmp/talvenor-mod-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    for (const char *folder : {"Filters", "Special", "Effects"}) fs::create_directory(root_ / folder);
    // The value is copied because the setenv that follows may invalidate the pointer getenv
    // returned. An empty copy tells TearDown to unset the variable.
    if (const char *old = getenv("TALVENOR_RESOURCES")) savedResources_ = old;
    setenv("TALVENOR_RESOURCES", root_.c_str(), 1);
    app_ = createapprecord();
    ASSERT_NE(app_, nullptr);
  }

  // The record goes first, while its folder still exists and the variable still points there.
  // PluginRequesterTest arrives here with a null record, having ended its application itself.
  void TearDown() override {
    freeapprecord(app_);
    if (savedResources_.empty())
      unsetenv("TALVENOR_RESOURCES");
    else
      setenv("TALVENOR_RESOURCES", savedResources_.c_str(), 1);
    // With an error code given, remove_all reports a failure there instead of throwing out of the
    // teardown.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // A test filter from the build, under its own or another name.
  void install(const std::string &plugin, const std::string &as = "") {
    // copy_file throws when the target exists, so one name can be installed once per folder; a
    // test that wants another set of plug-ins empties the folder first.
    fs::copy_file(fs::path(TALVENOR_TEST_PLUGIN_DIR) / "Filters" / plugin, filters() / (as.empty() ? plugin : as));
  }

  void installFilters(std::initializer_list<const char *> plugins) {
    for (const char *plugin : plugins) install(plugin);
  }

  // The stream comes from the run folder, unlike the filters, which come from the folder of test
  // plug-ins.
  void installHexStream() {
    fs::copy_file(fs::path(TALVENOR_RUN_DIR) / "Special" / "hex-stream.str", root_ / "Special" / "hex-stream.str");
  }

  fs::path filters() const { return root_ / "Filters"; }
  fs::path file(const std::string &name) const { return root_ / name; }

  // A family keeps its module type as the user data of its node. Null means the application has no
  // family of that type yet, which records() turns into an empty result.
  ModuleFamily *family(uint32_t type) {
    for (void *node = OS_FirstNode(app_->modulefamilies); node; node = OS_NextNode(node))
      if (OS_GetNodeAttr(node, NODEATTR_UserData) == type) return static_cast<ModuleFamily *>(node);
    return nullptr;
  }

  // The pointers are borrowed from the application record, so they must not be used after
  // restart() or any other freeapprecord. The order is that of the family, which lets a test
  // compare two results to show that no record was added, replaced or moved.
  std::vector<ModuleRecord *> records(uint32_t type) {
    std::vector<ModuleRecord *> result;
    if (ModuleFamily *found = family(type))
      for (void *node = OS_FirstNode(found->records); node; node = OS_NextNode(node))
        result.push_back(static_cast<ModuleRecord *>(node));
    return result;
  }

  // Names come without their folder and exactly as spelled on disk, so "words.LAN" keeps its
  // capitals.
  std::set<std::string> recordFiles(uint32_t type) {
    std::set<std::string> result;
    for (ModuleRecord *record : records(type)) result.insert(record->filename);
    return result;
  }

  // The node belongs to one list and carries the instance made for that list, while the
  // ModuleRecord behind it is shared by the whole family. Two lists of the same filter therefore
  // have different nodes.
  ModuleNode *node(List *list, const char *name) {
    return static_cast<ModuleNode *>(OS_FindNodeName(list, name, SORT_CASE, nullptr));
  }

  // The result is null when no module loaded or described has one of the subtypes, and an empty
  // list when a name was found but is not listed; the subtype test goes through both.
  ModuleList openFilters(uint32_t subtypes, const TagItem *tags = nullptr) {
    return ModuleList(TV_OpenModuleA(app_, MODTYPE_FILTER, subtypes, tags));
  }

  // The call record travels to the test plug-in as the command's data, and the plug-in notes in it
  // what it was asked and given. The answer is the TESTFILTER_ value of the filter that ran, or 0
  // when none did. No module is named and interaction stays allowed, so under a running framework
  // several sure filters lead to the choice requester.
  uintptr_t load(List *list, TestCall &call, const fs::path &path, uint32_t subtypes = kBitmap) {
    return TV_DoModule(list, MODCMD_Load, subtypes, &call, MODTAG_FileName, path.c_str(), TAG_END);
  }

  fs::path root_;
  std::string savedResources_;
  // Owned by the fixture. A test that replaces the record frees the old one first, after closing
  // the lists opened from it.
  apphandle app_ = nullptr;
};

// ---------------------------------------------------------------- loader

TEST_F(PluginTest, FamilyLoadsEveryModuleOnceAndPassesOverTheRest) {
  // Two of these, refuse.gfl and noentry.gfl, are expected to leave no record. any.tfl is a text
  // filter and is there to show that loading does not depend on the subtypes asked for.
  installFilters({"yes.gfl", "maybe.gfl", "no.gfl", "any.tfl", "refuse.gfl", "noentry.gfl"});
  writeFile(filters() / "readme.gfl", "not a shared object\n");
  // All are copies of a filter that loads under its own name, so only the file name can keep them
  // out: a leading dot, resource endings in either case, no extension at all, and an extension
  // with one letter too many.
  for (const char *name : {".hidden.gfl", "yes.rsc", "yes.RSRC", "x.rsc.rsrc", "gfl", "yes.gflx"})
    install("yes.gfl", name);
  writeFile(filters() / "notes.txt", "text\n");
  // A folder may carry a module's extension too, and has to be passed over without spoiling the
  // scan.
  fs::create_directory(filters() / "folder.gfl");

  ModuleList bitmap = openFilters(kBitmap);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(names(bitmap.get()), (std::set<std::string>{"Yes", "Maybe", "No"}));
  // any.tfl is recorded although the list was opened for bitmaps: the scan takes in the whole
  // folder, and subtypes only decide what a list shows.
  const std::set<std::string> loaded{"yes.gfl", "maybe.gfl", "no.gfl", "any.tfl"};
  EXPECT_EQ(recordFiles(MODTYPE_FILTER), loaded);

  // A second opening finds the modules loaded, the text filter among them.
  const std::vector<ModuleRecord *> before = records(MODTYPE_FILTER);
  // Comparing the record pointers afterwards, not just their names, shows that the second opening
  // made no new records.
  ModuleList text = openFilters(kText);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(names(text.get()), std::set<std::string>{"Any"});
  EXPECT_EQ(records(MODTYPE_FILTER), before);
}

// A module file of another kind in the folder joins the family scanned,
// whatever its subtypes, and is listed only when they match.
TEST_F(PluginTest, ModuleFilesOfEveryKindJoinTheFamilyOfTheirFolder) {
  install("yes.gfl");
  install("any.tfl", "words.LAN");  // a language module's extension, in any case
  install("maybe.gfl", "maybe.eff");
  ModuleList bitmap = openFilters(kBitmap);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(names(bitmap.get()), (std::set<std::string>{"Yes", "Maybe"}));
  EXPECT_EQ(recordFiles(MODTYPE_FILTER), (std::set<std::string>{"yes.gfl", "words.LAN", "maybe.eff"}));
  ModuleList text = openFilters(kText);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(names(text.get()), std::set<std::string>{"Any"});
  EXPECT_EQ(recordFiles(MODTYPE_FILTER).size(), 3u) << "loaded once";
}

TEST_F(PluginTest, SubtypesAndNamesChooseTheListedModules) {
  installFilters({"yes.gfl", "maybe.gfl", "any.tfl"});
  // A null list and an empty one are different answers, hence the separate flag beside the
  // expected names.
  struct Case {
    uint32_t subtypes;
    const char *name;
    bool listed;  // false: no list at all
    std::set<std::string> modules;
  } cases[] = {
      {kBitmap, nullptr, true, {"Yes", "Maybe"}},
      {kBitmap | kText, nullptr, true, {"Yes", "Maybe", "Any"}},
      {MODSUB_FILTER_ANIMATION, nullptr, false, {}},
      {0, nullptr, false, {}},
      {kBitmap, "Maybe", true, {"Maybe"}},
      {kBitmap, "maybe", true, {}},  // found ignoring case, listed only as spelled
      {kText, "Maybe", false, {}},
      {0, "Maybe", true, {}},  // loaded already: the shortcut finds it, no subtype lists it
  };
  // The rows share one application record. The first row loads the family, and the last relies on
  // that: its name is found among modules already loaded, although it asks for no subtype.
  for (const Case &c : cases) {
    // A name tag whose value is null counts as no name, so the first rows get every filter of
    // their subtypes.
    const TagItem tags[] = {{MODINFO_Name, reinterpret_cast<uintptr_t>(c.name)}, {TAG_END, 0}};
    ModuleList list = openFilters(c.subtypes, tags);
    ASSERT_EQ(list != nullptr, c.listed) << c.subtypes << " " << (c.name ? c.name : "");
    if (list) {
      EXPECT_EQ(names(list.get()), c.modules) << c.subtypes << " " << (c.name ? c.name : "");
    }
  }
  EXPECT_EQ(TV_OpenModule(app_, 3, kBitmap, TAG_END), nullptr);
  EXPECT_EQ(TV_OpenModule(nullptr, MODTYPE_FILTER, kBitmap, TAG_END), nullptr);
}

TEST_F(PluginTest, EachListHasItsInstancesAndClosingCleansThemUp) {
  installFilters({"yes.gfl", "maybe.gfl", "no.gfl"});
  // The test plug-ins count into this record through the tag. It is declared outside the inner
  // scopes because closing a list still writes to it.
  TestInstances log{};
  const TagItem tags[] = {{TESTTAG_Instances, reinterpret_cast<uintptr_t>(&log)}, {TAG_END, 0}};
  {
    ModuleList list = openFilters(kBitmap, tags);
    ASSERT_NE(list, nullptr);
    // Three filters are listed but two instances are made, since No has no function to make one
    // and is listed with a null instance.
    EXPECT_EQ(log.made, 2);
    EXPECT_NE(node(list.get(), "Yes")->instance, nullptr);
    EXPECT_EQ(node(list.get(), "No")->instance, nullptr);  // no initinstance
    // One use belongs to the family and one to this open list, which makes 2; after the list
    // closes, the family's own use remains.
    for (ModuleRecord *record : records(MODTYPE_FILTER)) EXPECT_EQ(record->usecount, 2) << record->filename;
  }
  // Read after the scope has ended, because the list's destructor is what cleans the instances up:
  // two made, two cleaned.
  EXPECT_EQ(log.cleaned, 2);
  // The family still holds its modules: closing the list unloads nothing.
  for (ModuleRecord *record : records(MODTYPE_FILTER)) {
    EXPECT_EQ(record->usecount, 1) << record->filename;
    EXPECT_NE(record->library, nullptr) << record->filename;
  }

  // A module refusing its instance stays out of the list and is not cleaned up.
  log = {"Maybe", 0, 0};
  {
    ModuleList list = openFilters(kBitmap, tags);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(names(list.get()), (std::set<std::string>{"Yes", "No"}));
    // Only Yes counts here: Maybe refused and No has nothing to make, so one cleaning must follow.
    // Afterwards every use count has to be back at 1, which shows that the refusing module's use
    // was given back as well.
    EXPECT_EQ(log.made, 1);
  }
  EXPECT_EQ(log.cleaned, 1);
  for (ModuleRecord *record : records(MODTYPE_FILTER)) EXPECT_EQ(record->usecount, 1) << record->filename;
}

TEST_F(PluginTest, ModulesOfEqualNamesAreBothLoaded) {
  // The program lists them to the user; the loader keeps both.
  installFilters({"yes.gfl", "duplicate.gfl"});
  ModuleList list = openFilters(kBitmap);
  ASSERT_NE(list, nullptr);
  // File names are compared because names() would merge two modules of the same name into one
  // entry.
  EXPECT_EQ(recordFiles(MODTYPE_FILTER), (std::set<std::string>{"yes.gfl", "duplicate.gfl"}));
}

TEST_F(PluginTest, FindModuleNamesTheFileOfALoadedModule) {
  installFilters({"yes.gfl", "maybe.gfl"});
  ModuleList list = openFilters(kBitmap);
  ASSERT_NE(list, nullptr);
  // The folder may be given as a folder constant or as a path, and the name matches in any case.
  // What comes back is the bare file name. A null name accepts a module of the folder without
  // saying which.
  EXPECT_STREQ(findmodule(app_, FOLDER_FILTERS, "MAYBE"), "maybe.gfl");
  EXPECT_STREQ(findmodule(app_, filters().c_str(), "Yes"), "yes.gfl");
  EXPECT_NE(findmodule(app_, FOLDER_FILTERS, nullptr), nullptr);
  EXPECT_EQ(findmodule(app_, FOLDER_EFFECTS, "Yes"), nullptr);
  EXPECT_EQ(findmodule(app_, FOLDER_FILTERS, "Unknown"), nullptr);
}

TEST_F(PluginTest, LibrariesAreOpenedByAbsolutePathOnly) {
  install("yes.gfl");
  const std::string absolute = (filters() / "yes.gfl").string();
  // This relative path would name the installed file if it were resolved against the resources
  // folder; it has to be refused all the same.
  EXPECT_EQ(mod_OpenLibrary(app_, "Filters/yes.gfl", MODLIB_LOCAL), nullptr);
  EXPECT_EQ(mod_OpenLibrary(app_, nullptr, MODLIB_LOCAL), nullptr);
  void *library = mod_OpenLibrary(app_, absolute.c_str(), MODLIB_LOCAL);
  ASSERT_NE(library, nullptr);
  EXPECT_NE(mod_GetLibrarySymbol(app_, library, "newinit"), nullptr);
  EXPECT_EQ(mod_GetLibrarySymbol(app_, library, nullptr), nullptr);
  // Null is a valid argument for the library here: looking up a symbol answers null, and closing
  // it does nothing that ends the test.
  EXPECT_EQ(mod_GetLibrarySymbol(app_, nullptr, "newinit"), nullptr);
  mod_CloseLibrary(app_, library);
  mod_CloseLibrary(app_, nullptr);
}

// ------------------------------------------------------------ descriptions

// Starts of a named application with a settings folder of the test's own,
// where the loader keeps what it learnt of each module file.
class DescriptionTest : public PluginTest {
 protected:
  // The settings variable needs root_, so it follows the base SetUp. The filters can be installed
  // after the record was made because the folder is scanned when a list is first opened, not when
  // the record is created.
  void SetUp() override {
    PluginTest::SetUp();
    config_.emplace("XDG_CONFIG_HOME", (root_ / "config").string());
    name();
    installFilters({"yes.gfl", "maybe.gfl", "no.gfl", "any.tfl", "later.gfl"});
  }

  // The settings variable ends last, so that freeing the application record still runs with the
  // test's own settings folder.
  void TearDown() override {
    PluginTest::TearDown();
    config_.reset();
  }

  // The application's name is also the folder name that descriptions() expects, so it has to be
  // set again on each new record before the first list is opened.
  void name() { OS_SetNodeAttr(app_, NODEATTR_Name, "ModuleTest", TAG_END); }

  // A start of its own: the application record made again.
  void restart() {
    // Lists and record pointers taken from the old record must be gone by now. The libraries may
    // stay known to the process, but whether a module counts as loaded is read from the new
    // records.
    freeapprecord(app_);
    app_ = createapprecord();
    ASSERT_NE(app_, nullptr);
    name();
  }

  fs::path descriptions() const { return root_ / "config" / "ModuleTest" / "Module Descriptions"; }

  // What a start sees of the family: each record's file, name and mask in
  // family order, and the names each list holds in list order.
  struct Seen {
    // Vectors rather than sets, because a start from the descriptions has to give the same order
    // too.
    std::vector<std::string> records;
    std::vector<std::string> bitmap, text;
    bool operator==(const Seen &) const = default;
    // GoogleTest finds this by argument-dependent lookup and prints both sides of a failed
    // comparison with it: records, bitmap names and text names, each part closed by a bar.
    friend void PrintTo(const Seen &seen, std::ostream *out) {
      for (const auto *part : {&seen.records, &seen.bitmap, &seen.text}) {
        for (const std::string &entry : *part) *out << entry << "; ";
        *out << "| ";
      }
    }
  };
  // Opening the lists is part of the effect: on a first start it loads the family and leaves the
  // descriptions file behind, which is why some tests call this and drop the result. Both lists
  // are closed again on return.
  Seen see() {
    Seen seen;
    ModuleList bitmap = openFilters(kBitmap), text = openFilters(kText);
    for (ModuleRecord *record : records(MODTYPE_FILTER)) {
      const auto *own = reinterpret_cast<const char *>(OS_GetNodeAttr(record, NODEATTR_Name));
      // An entry is the file, the name and the subtype mask, parted by spaces, with "-" for a
      // record that has no name.
      seen.records.push_back(std::string(record->filename) + " " + (own ? own : "-") + " " +
                             std::to_string(record->subtypes));
    }
    for (auto [list, names] : {std::pair{bitmap.get(), &seen.bitmap}, std::pair{text.get(), &seen.text}})
      for (void *entry = OS_FirstNode(list); entry; entry = OS_NextNode(entry)) names->push_back(nodeName(entry));
    return seen;
  }

  // A load named for "Later", the module made from its description.
  uintptr_t loadLater(List *list, TestCall &call) {
    // The named module is asked for alone, so no other filter can answer in its place: the result
    // is TESTFILTER_LATER, or 0 when the module could not be loaded, started or given its
    // instance.
    writeFile(file("picture.bin"), bytes(100));
    return TV_DoModule(list, MODCMD_Load, kBitmap, &call, MODINFO_Name, "Later", MODTAG_FileName,
                       file("picture.bin").c_str(), TAG_END);
  }

  // A record made from a description has a null library until its module is needed, so this tells
  // loaded modules from those merely described.
  std::set<std::string> loaded() {
    std::set<std::string> files;
    for (ModuleRecord *record : records(MODTYPE_FILTER))
      if (record->library) files.insert(record->filename);
    return files;
  }

  // Optional, since the value depends on a folder made in SetUp and has to end at a fixed point of
  // TearDown.
  std::optional<ScopedEnv> config_;
};

// A start after the first makes its records from the descriptions: the
// same records and lists, and only the modules whose instances the lists
// need now are loaded; the rest load at their first call, which works as
// before.
TEST_F(DescriptionTest, AStartFromTheDescriptionsListsTheSameAndLoadsModulesWhenCalled) {
  // The settings folder is new, so no descriptions exist yet and all five modules have to be
  // loaded to learn what they are.
  const Seen first = see();
  EXPECT_EQ(loaded(), (std::set<std::string>{"yes.gfl", "maybe.gfl", "no.gfl", "any.tfl", "later.gfl"}));
  ASSERT_TRUE(fs::exists(descriptions()));

  restart();
  ModuleList bitmap = openFilters(kBitmap);
  ASSERT_NE(bitmap, nullptr);
  // The text filter is not needed by a bitmap list, No makes no instances, and Later puts its own
  // off until its call. That leaves Yes and Maybe.
  EXPECT_EQ(loaded(), (std::set<std::string>{"yes.gfl", "maybe.gfl"})) << "only those making instances now";
  EXPECT_EQ(node(bitmap.get(), "Later")->instance, nullptr) << "its instance waits for its call";
  EXPECT_EQ(see(), first);

  // Asking what a module serves, or its texts, loads nothing.
  EXPECT_EQ(TV_QueryModule(bitmap.get(), "No", MODCMD_Load), 1);
  EXPECT_EQ(TV_QueryModule(bitmap.get(), "No", MODCMD_Perform), 0);
  // The test filters give their own TESTFILTER_ value times 0x100 as colour models, so the number
  // shows whose information was returned. Here it has to come from the description, as the next
  // check finds the module still unloaded.
  EXPECT_EQ(TV_DoModule(bitmap.get(), MODCMD_Query, kBitmap, nullptr, MODINFO_Name, "Later", MODTAG_Mode,
                        MODINFO_ColorModels, TAG_END),
            uintptr_t{TESTFILTER_LATER * 0x100u});
  EXPECT_EQ(loaded().count("later.gfl"), 0u);

  // The named call loads the module and makes its instance first.
  writeFile(file("picture.bin"), bytes(100));
  TestCall call{};
  EXPECT_EQ(TV_DoModule(bitmap.get(), MODCMD_Load, kBitmap, &call, MODINFO_Name, "Later", MODTAG_FileName,
                        file("picture.bin").c_str(), TAG_END),
            uintptr_t{TESTFILTER_LATER});
  EXPECT_STREQ(call.called, "Later");
  EXPECT_NE(call.instance, nullptr);
  // The instance made during the call is kept in the list's node, where later calls and the
  // closing of the list find it.
  EXPECT_EQ(call.instance, node(bitmap.get(), "Later")->instance);
  EXPECT_EQ(loaded().count("later.gfl"), 1u);
  // A call among all asks the checks of loaded and unloaded modules alike.
  call = {};
  // Which filter answers is left open here; the point is the set of checks asked, which includes
  // No although its module was not loaded until now.
  EXPECT_NE(TV_DoModule(bitmap.get(), MODCMD_Load, kBitmap, &call, MODTAG_FileName, file("picture.bin").c_str(),
                        MODTAG_NoInteraction, 1, TAG_END),
            0u);
  EXPECT_EQ(call.checks, uint32_t{TESTFILTER_YES | TESTFILTER_MAYBE | TESTFILTER_NO});
  EXPECT_EQ(loaded().count("no.gfl"), 1u) << "loaded for its check";
}

// A first call that runs short of memory while the module starts or while
// its instance is made fails alone: the next call loads the module and
// makes its instance, as a call that had all the memory it asked for.
TEST_F(DescriptionTest, AFirstCallShortOfMemoryLeavesTheModuleToTheNextCall) {
  // Leaves a descriptions file behind, so that each restart in the loop begins with later.gfl
  // known but not loaded.
  see();
  int32_t allowed = 0;
  // Each round grants the first call one allocation more than the last. With 0 the first request
  // fails, with 1 the second, and so on, so every allocation the call makes gets its turn to fail.
  // The loop ends with the first round in which nothing was refused.
  for (;; ++allowed) {
    ASSERT_LT(allowed, 1000) << "the first call never had all it asked for";
    restart();
    ModuleList bitmap = openFilters(kBitmap);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_EQ(loaded().count("later.gfl"), 0u);
    TestCall call{};
    // The count is taken just before the failures are switched on, so that the difference
    // afterwards covers only what the first call asked for.
    const uint32_t asked = OS_TestAllocationCount();
    OS_TestFailAllocationsAfter(allowed);
    const uintptr_t first = loadLater(bitmap.get(), call);
    // Switched off before anything else runs, as the second call has to have all its memory.
    OS_TestFailAllocationsAfter(-1);
    // Refused requests count too. A call needing 7 allocations asks for a 7th when only 6 are
    // allowed, and 7 is more than 6, so it was cut short; with 7 allowed the difference fits and
    // the call had everything.
    const bool whole = OS_TestAllocationCount() - asked <= static_cast<uint32_t>(allowed);
    // Cleared so that the name and instance checked below can come only from the second call.
    call = {};
    ASSERT_EQ(loadLater(bitmap.get(), call), uintptr_t{TESTFILTER_LATER}) << "after " << allowed << " allocations";
    ASSERT_NE(call.instance, nullptr) << "after " << allowed << " allocations";
    EXPECT_EQ(call.instance, node(bitmap.get(), "Later")->instance);
    if (whole) {
      EXPECT_EQ(first, uintptr_t{TESTFILTER_LATER});
      break;
    }
  }
  EXPECT_GT(allowed, 2) << "the file, the module's start and its instance take memory";
}

// A module that no longer starts when first called (its file changed after
// the start described it, say) fails that call and every later one: it is
// not loaded again at each call.
TEST_F(DescriptionTest, AModuleThatNoLongerStartsIsNotTriedAgain) {
  see();
  restart();
  ModuleList bitmap = openFilters(kBitmap);
  ASSERT_NE(bitmap, nullptr);
  TestCall call{};
  {
    // The test plug-in named in this variable declines to start. The variable ends with the block,
    // so the second call meets a module that could start, and a 0 there can only mean that it was
    // not tried again.
    ScopedEnv refused(TESTPLUGIN_REFUSE_START, "Later");
    EXPECT_EQ(loadLater(bitmap.get(), call), 0u);
  }
  EXPECT_EQ(loadLater(bitmap.get(), call), 0u) << "its file could start now, but it is not tried again";
  // Both calls used the same record, so an empty name shows that neither of them reached the
  // module.
  EXPECT_STREQ(call.called, "");
  EXPECT_EQ(loaded().count("later.gfl"), 0u);
  EXPECT_EQ(node(bitmap.get(), "Later")->instance, nullptr);
}

// Lists of texts in a module's information, its file extensions and media
// types, are kept with its description: a start that makes the record from
// it answers them as the module does, without loading it.
TEST_F(DescriptionTest, ListsOfTextsAreKeptWithTheDescription) {
  // The answer is an array of texts ended by a null pointer. The texts are copied because the
  // array belongs to the module or its record, which a restart frees. A null answer gives an empty
  // vector.
  auto texts = [&](List *list, uint32_t tag) {
    std::vector<std::string> found;
    const auto *item = reinterpret_cast<const char *const *>(
        TV_DoModule(list, MODCMD_Query, kBitmap, nullptr, MODINFO_Name, "Later", MODTAG_Mode, tag, TAG_END));
    for (; item && *item; ++item) found.emplace_back(*item);
    return found;
  };
  // The second extension contains a tab, the character that parts the fields of a descriptions
  // line, so it comes back whole only if the file writes it in a way that can be undone.
  const std::vector<std::string> extensions = {"LTR", "L\tT"}, types = {"image/x-later"};
  ModuleList loadedList = openFilters(kBitmap);
  ASSERT_EQ(texts(loadedList.get(), MODINFO_Extensions), extensions);
  ASSERT_EQ(texts(loadedList.get(), MODINFO_MimeTypes), types);
  // The list has to be closed before restart() frees the record it was opened from.
  loadedList.reset();
  restart();
  ModuleList bitmap = openFilters(kBitmap);
  EXPECT_EQ(texts(bitmap.get(), MODINFO_Extensions), extensions);
  EXPECT_EQ(texts(bitmap.get(), MODINFO_MimeTypes), types);
  EXPECT_EQ(loaded().count("later.gfl"), 0u) << "answered from the description";
}

// A description holds only for the file and folder it was taken from: a
// changed file is loaded again and described anew, and the start after that
// needs its library no more. (This process keeps a library it loaded under
// its path, so a file replaced here still shows the module loaded first.)
TEST_F(DescriptionTest, AChangedModuleFileIsLoadedAgainAndDescribedAnew) {
  const fs::path later = filters() / "later.gfl";
  const struct Case {
    const char *change;
    std::function<void()> make;
  } cases[] = {
      {"touched", [&] { fs::last_write_time(later, fs::last_write_time(later) + 1s); }},
      {"a file added beside it", [&] { writeFile(filters() / "later.rsc", "x\n"); }},
      {"replaced by a file of another size",
       [&] {
         // Removing the file first is needed because copy_file refuses an existing target. It also
         // gives the new content a file of its own, so the library this process has mapped is not
         // overwritten underneath it.
         fs::remove(later);
         fs::copy_file(fs::path(TALVENOR_TEST_PLUGIN_DIR) / "Filters" / "also.gfl", later);
       }},
  };
  // The size the descriptions file holds for later.gfl.
  auto describedSize = [&] {
    // Takes the field after the path in a line of the form module, path, size, parted by tabs:
    // when the path is followed by "1234" and a tab, the result is "1234". A file without a line
    // for later.gfl gives an empty string, which equals no size.
    const std::string text = readFile(descriptions());
    const std::string line = "module\t" + later.string() + "\t";
    const size_t at = text.find(line);
    return at == std::string::npos
               ? std::string()
               : text.substr(at + line.size(), text.find('\t', at + line.size()) - at - line.size());
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.change);
    // Each case takes three starts: one on descriptions that fit, one after the change, which must
    // load the module and describe it again, and one more that must manage with the new
    // description alone.
    restart();
    const Seen before = see();
    const std::string size = describedSize();
    c.make();
    restart();
    EXPECT_EQ(see(), before);
    EXPECT_EQ(loaded().count("later.gfl"), 1u) << "loaded again";
    EXPECT_EQ(describedSize(), std::to_string(fs::file_size(later)));
    // Only the replacement changes the size. The other two cases show that an equal size is not
    // enough for a description to be used.
    if (std::string(c.change).starts_with("replaced")) {
      EXPECT_NE(describedSize(), size);
    }
    restart();
    EXPECT_EQ(see(), before);
    EXPECT_EQ(loaded().count("later.gfl"), 0u) << "described anew: left unloaded";
  }
}

// A descriptions file that is torn, foreign or damaged is not read at all:
// the start loads every module, lists the same, and writes the file anew.
TEST_F(DescriptionTest, ADamagedDescriptionsFileIsIgnoredAndWrittenAnew) {
  const Seen first = see();
  const std::string whole = readFile(descriptions());
  // What stands before the first module line is the header; the cases insert their damage at this
  // point, so everything around it is still well formed.
  const size_t firstModule = whole.find("module\t");
  ASSERT_NE(firstModule, std::string::npos);
  // Most contents are the good file with one thing wrong, so a reader that skips one kind of check
  // fails one case. The inserted module line "/x, 1, 2, 3" has the right form: one case spoils it
  // by the number line that follows, another by writing 1x for 1.
  const struct {
    const char *damage;
    std::string content;
  } cases[] = {
      {"empty", ""},
      {"cut in half", whole.substr(0, whole.size() / 2)},
      {"without its end line", whole.substr(0, whole.rfind("end\t"))},
      {"a wrong count", whole.substr(0, whole.rfind("end\t")) + "end\t99\n"},
      {"lines after the end", whole + "module\t/x\t1\t2\t3\n"},
      {"another header", "Other descriptions 2" + whole.substr(whole.find('\n'))},
      {"a line of no kind", whole.substr(0, firstModule) + "rubbish\n" + whole.substr(firstModule)},
      {"a tag it keeps no value of", whole.substr(0, firstModule) + "module\t/x\t1\t2\t3\nnumber\t" +
                                         std::to_string(MODINFO_Functions) + "\t5\n" + whole.substr(firstModule)},
      {"a bad number", whole.substr(0, firstModule) + "module\t/x\t1x\t2\t3\n" + whole.substr(firstModule)},
      {"binary", bytes(3000)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.damage);
    writeFile(descriptions(), c.content);
    restart();
    EXPECT_EQ(see(), first);
    // A start that believed even part of the file would leave later.gfl, for one, unloaded and
    // give fewer than five.
    EXPECT_EQ(loaded().size(), 5u) << "nothing was taken from the file";
    // The new file has to match the first one byte for byte, so what is written may depend only on
    // the modules and their order.
    EXPECT_EQ(readFile(descriptions()), whole);
  }
}

// ------------------------------------------------------------ calls

TEST_F(PluginTest, LoadCallsOnlyTheFilterSureOfTheFile) {
  installFilters({"yes.gfl", "maybe.gfl", "no.gfl"});
  ModuleList list = openFilters(kBitmap);
  ASSERT_NE(list, nullptr);
  // An empty file, a short one and two longer ones. The checks must see as much as there is, up to
  // MOD_HEADERSIZE: the 100-byte file gives a header of 100 bytes, not one padded to full size.
  for (size_t size : {0u, 100u, 2048u, 5000u}) {
    const std::string content = bytes(size);
    writeFile(file("picture.bin"), content);
    TestCall call{};
    EXPECT_EQ(load(list.get(), call, file("picture.bin")), uintptr_t{TESTFILTER_YES}) << size;
    EXPECT_STREQ(call.called, "Yes");
    // All three filters are asked although the first sure answer might seem enough, because a
    // second sure filter would make it a matter of choice. Maybe is then left aside, since one
    // filter is sure.
    EXPECT_EQ(call.checks, uint32_t{TESTFILTER_YES | TESTFILTER_MAYBE | TESTFILTER_NO});
    // Even the empty file comes with a header, whose length is 0, so a check can tell an empty
    // file from no file.
    ASSERT_TRUE(call.hadHeader);
    const size_t expected = std::min<size_t>(size, MOD_HEADERSIZE);
    ASSERT_EQ(call.headerLength, expected);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(call.header), expected), content.substr(0, expected));
    // Reading the header must not use up the file: the module starts reading at its first byte.
    EXPECT_EQ(call.position, 0u) << size;
    EXPECT_EQ(call.instance, node(list.get(), "Yes")->instance);
  }
}

TEST_F(PluginTest, CandidatesByTheChecksAnswers) {
  struct Case {
    std::vector<const char *> installed;
    const char *called;  // "" none
  } cases[] = {
      {{"maybe.gfl", "no.gfl"}, "Maybe"},
      {{"no.gfl"}, ""},
      {{"any.tfl"}, "Any"},  // without a check, a candidate for any file
  };
  writeFile(file("picture.bin"), "GIF89a");
  for (const Case &c : cases) {
    // The folder is scanned once for an application record, so a new set of plug-ins needs both an
    // empty folder and a new record. The list of the previous row has already been closed at the
    // end of its round.
    for (const auto &entry : fs::directory_iterator(filters())) fs::remove(entry.path());
    for (const char *plugin : c.installed) install(plugin);
    freeapprecord(app_);
    app_ = createapprecord();
    ModuleList list = openFilters(kBitmap | kText);
    ASSERT_NE(list, nullptr);
    TestCall call{};
    load(list.get(), call, file("picture.bin"), kBitmap | kText);
    EXPECT_STREQ(call.called, c.called);
  }
}

TEST_F(PluginTest, TheGivenFileIsSeenThroughAViewAndKeepsItsPosition) {
  installFilters({"yes.gfl"});
  ModuleList list = openFilters(kBitmap);
  ASSERT_NE(list, nullptr);
  const std::string content = bytes(300);
  writeFile(file("picture.bin"), content);
  OpenFile given(TV_OpenFile(app_, file("picture.bin").c_str(), OSFILE_MODE_READ, TAG_END));
  ASSERT_NE(given, nullptr);
  // The module must take the current position as the start of the file: of 300 bytes it sees the
  // 200 from offset 100 on, its own position counts from 0, and the caller's handle is still at
  // 100 afterwards.
  ASSERT_EQ(TV_SeekFile(given.get(), 100, OSFILE_SEEK_START), 1);
  TestCall call{};
  EXPECT_NE(TV_DoModule(list.get(), MODCMD_Load, kBitmap, &call, MODTAG_File, given.get(), TAG_END), 0u);
  EXPECT_EQ(call.headerLength, 200u);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(call.header), 200), content.substr(100));
  EXPECT_EQ(call.position, 0u);
  EXPECT_EQ(TV_GetFilePos(given.get()), 100u);
}

TEST_F(PluginTest, NamedModulesAreLookedUpInTheFamily) {
  installFilters({"yes.gfl", "maybe.gfl", "no.gfl", "any.tfl"});
  ModuleList bitmap = openFilters(kBitmap);
  ModuleList text = openFilters(kText);
  ASSERT_NE(bitmap, nullptr);
  ASSERT_NE(text, nullptr);
  writeFile(file("picture.bin"), "data");
  struct Case {
    List *list;
    const char *name;
    uint32_t subtypes;
    const char *called;
    bool instance;
  } cases[] = {
      {bitmap.get(), "maybe", kBitmap, "Maybe", true},  // a maybe is enough when named
      {bitmap.get(), "No", kBitmap, "", false},         // its check refuses
      {bitmap.get(), "Any", kBitmap, "", false},        // not of these subtypes
      {bitmap.get(), "Unknown", kBitmap, "", false},
      {text.get(), "Yes", kBitmap, "Yes", false},  // loaded, but not in this list
  };
  for (const Case &c : cases) {
    TestCall call{};
    // Without the no-interaction tag, a name that is not found raises an error alert, which this
    // fixture has nobody to answer.
    TV_DoModule(c.list, MODCMD_Load, c.subtypes, &call, MODINFO_Name, c.name, MODTAG_FileName,
                file("picture.bin").c_str(), MODTAG_NoInteraction, 1, TAG_END);
    EXPECT_STREQ(call.called, c.called) << c.name;
    // An instance belongs to the list used for the call. Yes runs through the text list, which
    // does not contain it, and so gets none.
    EXPECT_EQ(call.instance != nullptr, c.instance) << c.name;
  }
}

TEST_F(PluginTest, ModuleInfoQueriesAreAnsweredWithoutTheModule) {
  installFilters({"yes.gfl", "maybe.gfl"});
  ModuleList list = openFilters(kBitmap);
  ASSERT_NE(list, nullptr);
  TestCall call{};
  EXPECT_EQ(TV_DoModule(list.get(), MODCMD_Query, kBitmap, &call, MODINFO_Name, "Maybe", MODTAG_Mode,
                        MODINFO_ColorModels, MODTAG_NoInteraction, 1, TAG_END),
            uintptr_t{TESTFILTER_MAYBE * 0x100u});
  // A mask with all bits set matches whatever subtypes the module has. The answer is a pointer to
  // the display name, carried as an integer.
  const auto display = TV_DoModule(list.get(), MODCMD_Query, 0xFFFFFFFFu, &call, MODINFO_Name, "yes", MODTAG_Mode,
                                   MODINFO_DisplayName, MODTAG_NoInteraction, 1, TAG_END);
  EXPECT_STREQ(reinterpret_cast<const char *>(display), "Yes filter");
  EXPECT_EQ(TV_DoModule(list.get(), MODCMD_Query, kBitmap, &call, MODINFO_Name, "Yes", MODTAG_Mode, MODINFO_Extension,
                        TAG_END),
            0u);
  // No check was asked and no command reached a module, so the answers came from what the loader
  // had already noted.
  EXPECT_EQ(call.checks, 0u);
  EXPECT_STREQ(call.called, "");

  // This asks whether a module serves a command, not whether it would take some file. Names match
  // in any case, and a null name is accepted too; an unknown module or a null list answers 0.
  EXPECT_EQ(TV_QueryModule(list.get(), "maybe", MODCMD_Save), 1);
  EXPECT_EQ(TV_QueryModule(list.get(), "Maybe", MODCMD_Perform), 0);
  EXPECT_EQ(TV_QueryModule(list.get(), nullptr, MODCMD_Load), 1);
  EXPECT_EQ(TV_QueryModule(list.get(), "Unknown", MODCMD_Load), 0);
  EXPECT_EQ(TV_QueryModule(nullptr, "Yes", MODCMD_Load), 0);
}

TEST_F(PluginTest, TheCallReportsTheModuleAndShowsNoProgressItCannotMake) {
  installFilters({"yes.gfl"});
  ModuleList list = openFilters(kBitmap);
  ASSERT_NE(list, nullptr);
  writeFile(file("picture.bin"), "data");
  TestCall call{};
  // The call writes a pointer to the module's name through this address; the text is not the
  // caller's to free.
  const char *called = nullptr;
  EXPECT_NE(TV_DoModule(list.get(), MODCMD_Load, kBitmap, &call, MODTAG_FileName, file("picture.bin").c_str(),
                        MODTAG_CalledName, &called, MODTAG_Progress, 1, TAG_END),
            0u);
  EXPECT_STREQ(called, "Yes");
  // Asked for, the progress requester is what the module finds, never the
  // caller's flag: there is none yet.
  EXPECT_TRUE(call.hadProgress);
  EXPECT_EQ(call.progress, 0u);
}

TEST_F(PluginTest, ModuleCallsRefuseWhatIsNoModuleList) {
  // A plain list has the same type as a module list, so the compiler cannot tell them apart and
  // the call itself has to refuse it.
  List *plain = OS_CreateListA(nullptr);
  TestCall call{};
  EXPECT_EQ(TV_DoModule(plain, MODCMD_Load, kBitmap, &call, TAG_END), 0u);
  EXPECT_EQ(TV_DoModule(nullptr, MODCMD_Load, kBitmap, &call, TAG_END), 0u);
  OS_DestroyList(plain);
  TV_CloseModule(nullptr);
}

TEST_F(PluginTest, ALoadWithoutAFileCallsNoModule) {
  installFilters({"any.tfl"});
  ModuleList list = openFilters(kText);
  ASSERT_NE(list, nullptr);
  TestCall call{};
  // No name: the file requester asks, and nobody answers it here.
  EXPECT_EQ(TV_DoModule(list.get(), MODCMD_Load, kText, &call, TAG_END), 0u);
  EXPECT_EQ(load(list.get(), call, file("missing.txt"), kText), 0u);
  EXPECT_STREQ(call.called, "");
}

// --------------------------------------------------------------- saving

class PluginSaveTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    install("any.tfl");
    // Kept in a member because each save of a test goes through the same list.
    list_ = openFilters(kText);
    ASSERT_NE(list_, nullptr);
    writeFile(target(), "old contents\n");
  }
  void TearDown() override {
    // The list must be closed before the base class frees the application record.
    list_.reset();
    PluginTest::TearDown();
  }

  fs::path target() const { return file("document.txt"); }
  fs::path backups() const { return file("Backups"); }

  // The plug-in writes the given text and then reports success or failure as told. The save
  // answers 1 when the target was replaced and 0 otherwise. The backup folder and a count of 2 are
  // always passed, so only the backup flag decides whether they are used.
  uintptr_t save(const char *text, bool fail, bool backup) {
    TestCall call{};
    call.saveText = text;
    call.failSave = fail;
    return TV_DoModule(list_.get(), MODCMD_Save, kText, &call, MODTAG_FileName, target().c_str(), MODTAG_Backup,
                       backup ? 1 : 0, MODTAG_BackupFolder, backups().c_str(), MODTAG_BackupCount, 2, TAG_END);
  }

  // Lists everything in the root folder, so a temporary file left behind or a Backups folder made
  // too early shows as an extra name. Sorted because a directory gives its entries in no fixed
  // order.
  std::vector<std::string> namesBeside() const {
    std::vector<std::string> result;
    for (const auto &entry : fs::directory_iterator(root_)) result.push_back(entry.path().filename().string());
    std::ranges::sort(result);
    return result;
  }

  ModuleList list_;
};

TEST_F(PluginSaveTest, ASuccessfulSaveReplacesTheFile) {
  EXPECT_EQ(save("new contents\n", false, false), 1u);
  EXPECT_EQ(readFile(target()), "new contents\n");
  EXPECT_EQ(namesBeside(), (std::vector<std::string>{"Effects", "Filters", "Special", "document.txt"}));
}

TEST_F(PluginSaveTest, AFailingSaveLeavesTheOldFileAsItWas) {
  EXPECT_EQ(save("half of the new", true, true), 0u);
  EXPECT_EQ(readFile(target()), "old contents\n");
  // Backups were asked for, yet no Backups folder may appear: nothing is rotated until the module
  // has reported success.
  EXPECT_EQ(namesBeside(), (std::vector<std::string>{"Effects", "Filters", "Special", "document.txt"}));
}

// Fails as the platform's call would, with -1 and errno set, so the save takes its ordinary error
// path.
int failingSync(int) {
  errno = EIO;
  return -1;
}

ssize_t fullDiskWrite(int, const void *, size_t) {
  errno = ENOSPC;
  return -1;
}

// The saved file must reach the disk before it takes the old one's name: a
// save whose data cannot get there fails and the old file stays. The
// module's bytes wait in the file handle, so a full disk shows only when
// the save hands them over after the module has answered.
TEST_F(PluginSaveTest, ASaveThatCannotReachTheDiskKeepsTheOldFile) {
  // A null entry leaves that call to the platform, so each table breaks one step only. They are
  // static because the framework holds a pointer to the table while it is installed.
  static const OSTestFileCalls kFullDisk{fullDiskWrite, nullptr, nullptr, nullptr};
  static const OSTestFileCalls kFailingSync{nullptr, failingSync, nullptr, nullptr};
  for (const OSTestFileCalls *failing : {&kFullDisk, &kFailingSync}) {
    OS_TestSetFileCalls(failing);
    const uintptr_t saved = save("new contents\n", false, false);
    // The platform's calls are put back before the expectations, so that a failed check cannot
    // leave the broken ones in place for later tests.
    OS_TestSetFileCalls(nullptr);
    EXPECT_EQ(saved, 0u) << (failing == &kFullDisk ? "full disk" : "failing sync");
    EXPECT_EQ(readFile(target()), "old contents\n");
    EXPECT_EQ(namesBeside(), (std::vector<std::string>{"Effects", "Filters", "Special", "document.txt"}));
  }
}

// A global because the replaced call is a plain function with rename's own parameters and has no
// room for test data.
std::string refusedRenameTarget;

// Refuses renames onto one name only, passing the others to the platform.
int refusingRename(const char *from, const char *to) {
  if (refusedRenameTarget == to) {
    errno = EIO;
    return -1;
  }
  return rename(from, to);
}

// A new file that cannot take the name after the backups rotated must not
// leave the name empty.
TEST_F(PluginSaveTest, AReplacementThatFailsAfterTheBackupPutsTheOldFileBack) {
  static const OSTestFileCalls failing{nullptr, nullptr, refusingRename, nullptr};
  // The refusal covers every rename onto the target while the table is installed, the one that
  // would move the new file there included. Renames into the backup folder still work, so the
  // failure comes after the rotation.
  refusedRenameTarget = target().string();
  OS_TestSetFileCalls(&failing);
  const uintptr_t saved = save("new contents\n", false, true);
  OS_TestSetFileCalls(nullptr);
  EXPECT_EQ(saved, 0u);
  EXPECT_EQ(readFile(target()), "old contents\n");
  // The Backups folder may remain, as the rotation had begun, but no temporary file may be left
  // beside the document.
  EXPECT_EQ(namesBeside(), (std::vector<std::string>{"Backups", "Effects", "Filters", "Special", "document.txt"}));
}

TEST_F(PluginSaveTest, BackupsRotateOnlyForSavesThatHappen) {
  // The newest backup is bak1. Saving "second" puts the old contents there; saving "third" moves
  // them to bak2 and puts "second" in bak1. The failing save of "fourth" must leave all three
  // files as they are.
  ASSERT_EQ(save("second\n", false, true), 1u);
  EXPECT_EQ(readFile(backups() / "document.txt.bak1"), "old contents\n");
  ASSERT_EQ(save("third\n", false, true), 1u);
  EXPECT_EQ(readFile(backups() / "document.txt.bak1"), "second\n");
  EXPECT_EQ(readFile(backups() / "document.txt.bak2"), "old contents\n");

  EXPECT_EQ(save("fourth\n", true, true), 0u);
  EXPECT_EQ(readFile(target()), "third\n");
  EXPECT_EQ(readFile(backups() / "document.txt.bak1"), "second\n");
  EXPECT_EQ(readFile(backups() / "document.txt.bak2"), "old contents\n");
}

TEST_F(PluginSaveTest, ASaveIntoAGivenFileWritesThere) {
  MHandle memory = OS_AllocateMemoryHandle(0);
  ASSERT_NE(memory, nullptr);
  OpenFile given(TV_OpenMHandleFile(app_, memory, OSFILE_MODE_CREATE, TAG_END));
  ASSERT_NE(given, nullptr);
  TestCall call{};
  call.saveText = "into memory";
  // The save writes to the handle but does not close it, so its size can still be asked for: "into
  // memory" has 11 characters.
  EXPECT_EQ(TV_DoModule(list_.get(), MODCMD_Save, kText, &call, MODTAG_File, given.get(), TAG_END), 1u);
  EXPECT_EQ(TV_GetFileSizeFH(given.get()), 11u);
  EXPECT_EQ(std::string(static_cast<char *>(memory->data), 11), "into memory");
  // The file works on the memory handle's data and must be closed before that is freed.
  given.reset();
  OS_FreeMemoryHandle(memory);
  EXPECT_EQ(readFile(target()), "old contents\n");
}

// -------------------------------------------------------------- streams

class StreamHandleTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    installHexStream();
    memory_ = OS_AllocateMemoryHandle(0);
    ASSERT_NE(memory_, nullptr);
    // Opened on an empty memory handle, which grows as the stream writes, so a test can look at
    // the output without a file on disk.
    file_.reset(TV_OpenMHandleFile(app_, memory_, OSFILE_MODE_CREATE, TAG_END));
    ASSERT_NE(file_, nullptr);
  }
  void TearDown() override {
    // File before memory before application: each rests on the one that follows.
    file_.reset();
    OS_FreeMemoryHandle(memory_);
    PluginTest::TearDown();
  }

  // The length comes from the file, as the memory has no terminator. Close the stream first,
  // because its last digits and end mark are written only then.
  std::string written() {
    const uint32_t size = TV_GetFileSizeFH(file_.get());
    return std::string(static_cast<char *>(memory_->data), size);
  }

  MHandle memory_ = nullptr;
  OpenFile file_;
};

TEST_F(StreamHandleTest, TheHexStreamWritesDigitsInLinesAndItsEndMark) {
  // A line break follows directly after the 120th byte of a line. Exactly 120 bytes therefore
  // leave the end mark on a line of its own, while the 121st byte starts a new line as "3C>".
  std::string line;  // 120 bytes of 0x3C make one full line
  for (int i = 0; i < 120; ++i) line += "3C";
  struct Case {
    std::string data;
    std::string text;
  } cases[] = {
      {"", ">\r\n"},
      {std::string("\x00\x0F\xA5\xFF", 4), "000FA5FF>\r\n"},
      {std::string(120, '\x3C'), line + "\r\n>\r\n"},
      {std::string(121, '\x3C'), line + "\r\n3C>\r\n"},
  };
  for (const Case &c : cases) {
    MHandle memory = OS_AllocateMemoryHandle(0);
    OpenFile target(TV_OpenMHandleFile(app_, memory, OSFILE_MODE_CREATE, TAG_END));
    FileHandle *stream = TV_OpenStream(app_, "hex-stream", OSFILE_MODE_CREATE, target.get(), TAG_END);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(TV_WriteFile(stream, c.data.data(), static_cast<uint32_t>(c.data.size())), 1);
    // Closing the stream writes the end mark but leaves the file underneath open, which is why the
    // target can be measured afterwards and has to be closed separately.
    TV_CloseFile(stream);
    EXPECT_EQ(std::string(static_cast<char *>(memory->data), TV_GetFileSizeFH(target.get())), c.text);
    target.reset();
    OS_FreeMemoryHandle(memory);
  }
}

// A module's record starts without stream plug-ins of its own: ending it must
// leave the application's stream family usable.
TEST_F(StreamHandleTest, EndingAModuleRecordKeepsTheApplicationsStreams) {
  FileHandle *first = TV_OpenStream(app_, "hex-stream", OSFILE_MODE_CREATE, file_.get(), TAG_END);
  ASSERT_NE(first, nullptr);
  TV_CloseFile(first);
  // Making and ending this record between two openings is the point: had it shared the
  // application's stream family, its cleanup would have taken the plug-in away from the second
  // opening.
  apphandle module = TV_ModuleInit(app_, RSRCINIT_OwnFile, 0, TAG_END);
  ASSERT_NE(module, nullptr);
  TV_ModuleCleanup(module);
  FileHandle *again = TV_OpenStream(app_, "hex-stream", OSFILE_MODE_CREATE, file_.get(), TAG_END);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(TV_WriteFile(again, "\x01", 1), 1);
  TV_CloseFile(again);
  // Both streams write to the same file one after the other: the first, empty one leaves only its
  // end mark, the second adds 01 and its own.
  EXPECT_EQ(written(), ">\r\n01>\r\n");
}

TEST_F(StreamHandleTest, ManyWritesFillLinesAcrossTheBuffer) {
  // What follows the colon is not part of the module's name, so the same plug-in is found.
  FileHandle *stream = TV_OpenStream(app_, "hex-stream:ignored", OSFILE_MODE_CREATE, file_.get(), TAG_END);
  ASSERT_NE(stream, nullptr);
  const std::string data = bytes(20000);
  // 1000 is 8 lines of 120 bytes and 40 more, so most writes end in the middle of a line and the
  // stream has to carry its column from one write to the next.
  for (size_t at = 0; at < data.size(); at += 1000) ASSERT_EQ(TV_WriteFile(stream, data.data() + at, 1000), 1);
  TV_CloseFile(stream);
  std::string expected;
  constexpr char digits[] = "0123456789ABCDEF";
  for (size_t i = 0; i < data.size(); ++i) {
    // Without the unsigned type, bytes from 0x80 up could be negative and index outside the
    // digits.
    const auto byte = static_cast<unsigned char>(data[i]);
    expected += digits[byte >> 4];
    expected += digits[byte & 15];
    // 20000 bytes make 166 full lines and a last one of 80 bytes, which the end mark closes
    // without a break of its own before it.
    if ((i + 1) % 120 == 0) expected += "\r\n";
  }
  expected += ">\r\n";
  EXPECT_EQ(written(), expected);
}

TEST_F(StreamHandleTest, StreamsThatCannotBeOpened) {
  // 32 characters, one case of several that must give null and write nothing, not even an end
  // mark.
  const std::string longName(32, 'x');
  struct Case {
    const char *name;
    int32_t mode;
  } cases[] = {
      {"hex-stream", OSFILE_MODE_UPDATE},  // reading and writing at once
      {"hex-stream", 0},                   // no mode
      {"no-such-stream", OSFILE_MODE_CREATE},
      {longName.c_str(), OSFILE_MODE_CREATE},  // longer than a stream module's name may be
      {"", OSFILE_MODE_CREATE},
  };
  for (const Case &c : cases) EXPECT_EQ(TV_OpenStream(app_, c.name, c.mode, file_.get(), TAG_END), nullptr) << c.name;
  EXPECT_EQ(written(), "");
}

// The framework hands reads, seeks and sizes of a stream opened for
// reading to the plug-in, which decodes what its writing side wrote.
TEST_F(StreamHandleTest, AStreamOpenedForReadingHandsOutTheBytesItsTextStandsFor) {
  const std::string data("\x00\x0F\xA5\xFF", 4);
  FileHandle *writing = TV_OpenStream(app_, "hex-stream", OSFILE_MODE_CREATE, file_.get(), TAG_END);
  ASSERT_NE(writing, nullptr);
  ASSERT_EQ(TV_WriteFile(writing, data.data(), 4), 1);
  TV_CloseFile(writing);
  // The reading stream starts where the file underneath stands, which after writing is its end.
  ASSERT_EQ(TV_SeekFile(file_.get(), 0, OSFILE_SEEK_START), 1);
  FileHandle *reading = TV_OpenStream(app_, "hex-stream", OSFILE_MODE_READ, file_.get(), TAG_END);
  ASSERT_NE(reading, nullptr);
  // The size counts decoded bytes: the text is 11 characters long, 8 digits and the end mark with
  // its line break, and stands for 4 bytes.
  EXPECT_EQ(TV_GetFileSizeFH(reading), 4u);
  char buffer[8] = {};
  uint32_t count = 0;
  // Asked for 8 bytes, the call succeeds with the 4 there are and tells their number through the
  // count.
  EXPECT_EQ(TV_ReadFileV(reading, buffer, sizeof buffer, &count), 1);
  EXPECT_EQ(std::string(buffer, count), data);
  // Positions count decoded bytes too: 2 leads to A5, the fifth digit of the text.
  ASSERT_EQ(TV_SeekFile(reading, 2, OSFILE_SEEK_START), 1);
  EXPECT_EQ(TV_ReadFile(reading, buffer, 2), 1);
  EXPECT_EQ(std::string(buffer, 2), data.substr(2));
  EXPECT_EQ(TV_WriteFile(reading, "x", 1), 0) << "a reading stream takes no bytes";
  TV_CloseFile(reading);
  EXPECT_EQ(written(), "000FA5FF>\r\n") << "reading leaves the file as it was";
}

TEST_F(StreamHandleTest, AStreamReadsNothing) {
  FileHandle *stream = TV_OpenStream(app_, "hex-stream", OSFILE_MODE_CREATE, file_.get(), TAG_END);
  ASSERT_NE(stream, nullptr);
  char buffer[8];
  // Starts at a value no read could give, so a count left untouched would show.
  uint32_t count = 99;
  EXPECT_EQ(TV_ReadFile(stream, buffer, sizeof buffer), 0);
  TV_ReadFileV(stream, buffer, sizeof buffer, &count);
  EXPECT_EQ(count, 0u);
  TV_CloseFile(stream);
  EXPECT_EQ(written(), ">\r\n");
}

// ----------------------------------------------------- function tables

uintptr_t first(apphandle, const TagItem *) { return 1; }
uintptr_t second(apphandle, const TagItem *) { return 2; }

TEST(ModuleFunctionTables, TablesAreSearchedAcrossTheirContinuations) {
  // The search has to pass from the first table into this one: 3 is found at once, 7 only by way
  // of the continuation, and 8 in neither.
  const ModuleFunction more[] = {{7, reinterpret_cast<const void *>(&second)}, {0, nullptr}};
  const ModuleFunction table[] = {{3, reinterpret_cast<const void *>(&first)}, {MODFUNC_CONTINUE, more}, {0, nullptr}};
  const ModuleFunction loop[] = {{MODFUNC_CONTINUE, nullptr}, {0, nullptr}};
  const_cast<ModuleFunction &>(loop[0]).mf_Func = loop;
  EXPECT_EQ(TV_FindModuleFunc(table, 3), reinterpret_cast<const void *>(&first));
  EXPECT_EQ(TV_FindModuleFunc(table, 7), reinterpret_cast<const void *>(&second));
  EXPECT_EQ(TV_FindModuleFunc(table, 8), nullptr);
  // 0 is the identifier that ends a table, so asking for it must give null rather than the end
  // entry.
  EXPECT_EQ(TV_FindModuleFunc(table, 0), nullptr);
  EXPECT_EQ(TV_FindModuleFunc(nullptr, 3), nullptr);
  // This table continues in itself, so the search needs a limit of its own to come to an end.
  EXPECT_EQ(TV_FindModuleFunc(loop, 3), nullptr);
}

// ------------------------------------------------------------ requesters

// A framework started on the host without a display, its own resources
// beside the plug-ins: the choice, file and progress requesters of module
// calls are real, and the tests answer them in the user's place.
class PluginRequesterTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    fs::copy_file(fs::path(TALVENOR_RUN_DIR) / "TalvenorApp.rsc", root_ / "TalvenorApp.rsc");
    for (const char *folder : {"config", "home", "runtime"}) fs::create_directory(root_ / folder);
    // The XDG base directory rules require the runtime folder to be open to its owner alone.
    fs::permissions(root_ / "runtime", fs::perms::owner_all);
    config_.emplace("XDG_CONFIG_HOME", (root_ / "config").string());
    home_.emplace("HOME", (root_ / "home").string());
    runtime_.emplace("XDG_RUNTIME_DIR", (root_ / "runtime").string());
    // TV_AppInit makes a record of its own, so the one from the base class is given up first. The
    // pointer is cleared at once so that a failed assertion before TV_AppInit does not leave
    // TearDown with a freed record.
    freeapprecord(app_);
    app_ = nullptr;
    ASSERT_EQ(host::Start({.noDisplay = true}), host::Backend::NoDisplay);
    driver::SetClockMode(driver::ClockMode::Manual);
    // The metric fixes the size of the controls, and kRowHeight holds for these numbers; change
    // the two together.
    driver::SetTextMetric(7, 16);
    TV_SystemInit();
    Words words({});
    app_ = TV_AppInit(words.argc(), words.argv(), APPATTR_Name, "PluginTest", RSRCINIT_OwnFile, 0, TAG_END);
    ASSERT_NE(app_, nullptr);
  }
  void TearDown() override {
    // The hooks go first because their data are locals of the test, which are gone by now. After
    // that the application, the system and the host end in the reverse of their start.
    TV_TestSetRequesterHook(nullptr, nullptr);
    TV_TestSetAlertAnswer(nullptr, nullptr);
    driver::SetFileDialogAnswerer(nullptr, nullptr);
    TV_AppCleanup(app_);
    app_ = nullptr;
    TV_SystemCleanup();
    driver::SetTextMetric(0, 0);
    host::Stop();
    config_.reset();
    home_.reset();
    runtime_.reset();
    PluginTest::TearDown();
  }

 private:
  std::optional<ScopedEnv> config_, home_, runtime_;
};

// The choice requester's controls used here are 1 to accept, 2 to cancel, 10 for the list of
// filters and 11 for the name of a single one.
CtrlHandle *controlOf(WindowHandle *requester, uint16_t id) {
  return getcontrol(static_cast<CtrlHandle *>(requester->maintree), id);
}

// The offsets count from the control's upper left corner; adding them to its frame gives the place
// in the window that the host is told was clicked.
void clickAt(CtrlHandle *control, int32_t dx, int32_t dy) {
  auto *view = static_cast<host::View *>(control->view);
  const host::Rect frame = host::ViewFrame(view);
  driver::Click(host::ViewWindow(view), frame.x + dx, frame.y + dy, host::kButtonPrimary, 1, 0);
}

void clickMiddle(CtrlHandle *control) {
  const host::Rect frame = host::ViewFrame(static_cast<host::View *>(control->view));
  clickAt(control, frame.width / 2, frame.height / 2);
}

// Accepts what the requester has already selected, without touching the list.
void confirmChoice(WindowHandle *requester, void *) { clickMiddle(controlOf(requester, 1)); }

// What the choice requester showed, and what the user does in it: picks a
// row (none: -1), then ends it with a button.
struct ChoiceUser {
  int32_t row = -1;
  uint16_t button = 1;
  std::vector<std::string> rows{};
  bool listShown = false;
  std::string single{};
  int shown = 0;
};

constexpr int32_t kRowHeight = 18;  // a row of the list with the tests' text metric

void useChoice(WindowHandle *requester, void *data) {
  auto *user = static_cast<ChoiceUser *>(data);
  ++user->shown;
  // Everything is read before the clicks, since the button ends the requester and its controls may
  // be gone afterwards.
  CtrlHandle *list = controlOf(requester, 10);
  for (void *node = OS_FirstNode(reinterpret_cast<List *>(CTRL_GetControlAttr(list, CTRLATTR_List))); node;
       node = OS_NextNode(node))
    user->rows.push_back(nodeName(node));
  user->listShown = CTRL_GetControlAttr(list, CTRLATTR_Hidden) == 0;
  const auto *single = reinterpret_cast<const char *>(TV_GetReqObjAttr(requester, 11, CTRLATTR_String));
  user->single = single ? single : "";
  // Aims at the middle of the row: row 1 gives 18 + 9 = 27 below the top of the list.
  if (user->row >= 0) clickAt(list, 20, user->row * kRowHeight + kRowHeight / 2);
  clickMiddle(controlOf(requester, user->button));
}

TEST_F(PluginRequesterTest, FiltersSureOfAFileAreOfferedSortedAndThePickedOneRuns) {
  installFilters({"yes.gfl", "also.gfl", "maybe.gfl"});
  ModuleList list = openFilters(kBitmap);
  ASSERT_NE(list, nullptr);
  writeFile(file("picture.bin"), "data");
  struct Case {
    int32_t row;
    uint16_t button;
    const char *called;
  } cases[] = {{1, 1, "Yes"}, {-1, 1, "Also"}, {1, 2, ""}};
  // Yes is picked in the second row, Also runs when nothing is picked because the first row is
  // selected from the start, and cancelling calls nothing even with a row picked.
  for (const Case &c : cases) {
    ChoiceUser user{.row = c.row, .button = c.button};
    TV_TestSetRequesterHook(useChoice, &user);
    TestCall call{};
    const uintptr_t answer = load(list.get(), call, file("picture.bin"));
    EXPECT_EQ(user.shown, 1);
    EXPECT_EQ(user.rows, (std::vector<std::string>{"Also filter", "Yes filter"})) << "the maybe filter is no candidate";
    EXPECT_TRUE(user.listShown);
    EXPECT_STREQ(call.called, c.called) << c.row << " " << c.button;
    EXPECT_EQ(answer != 0, c.button == 1) << "a cancelled choice calls nothing";
  }
}

TEST_F(PluginRequesterTest, ASingleFilterWithOptionsIsShownByName) {
  installFilters({"yes.gfl"});
  ModuleList list = openFilters(kBitmap);
  ASSERT_NE(list, nullptr);
  writeFile(file("picture.bin"), "data");
  ChoiceUser user;
  TV_TestSetRequesterHook(useChoice, &user);
  TestCall call{};
  // The filter offers a panel of options, so the requester has a use although there is nothing to
  // choose: the list stays hidden and the filter's display name stands in the text instead.
  call.wantPanel = 1;
  EXPECT_NE(load(list.get(), call, file("picture.bin")), 0u);
  EXPECT_EQ(user.shown, 1);
  EXPECT_FALSE(user.listShown);
  EXPECT_EQ(user.single, "Yes filter");
  EXPECT_EQ(call.options, uintptr_t{TESTOPTIONS_ANSWER});
  EXPECT_EQ(call.panelsDestroyed, 1);
}

TEST_F(PluginRequesterTest, OptionPanelsAreReadAndDestroyed) {
  TV_TestSetRequesterHook(confirmChoice, nullptr);
  installFilters({"yes.gfl", "also.gfl", "maybe.gfl"});
  ModuleList list = openFilters(kBitmap);
  ASSERT_NE(list, nullptr);
  writeFile(file("picture.bin"), "data");
  struct Case {
    const char *selected;
    int32_t quiet;
    int32_t wantPanel;
    std::set<std::string> called;
    uintptr_t options;
    int32_t panels;
  } cases[] = {
      {nullptr, 0, 1, {"Also"}, TESTOPTIONS_ANSWER, 2},  // the first by display name
      {"YES", 0, 1, {"Yes"}, TESTOPTIONS_ANSWER, 2},
      {"Yes", 0, 0, {"Yes"}, 0, 0},
      {"Yes", 1, 1, {"Yes", "Also"}, 0, 0},  // no interaction: the first, without panels
  };
  // Both sure filters make a panel, so 2 are made and 2 destroyed, but only the chosen one's is
  // read. The maybe filter makes none. Without interaction no panel is made, and either sure
  // filter may run.
  for (const Case &c : cases) {
    TestCall call{};
    call.wantPanel = c.wantPanel;
    TV_DoModule(list.get(), MODCMD_Load, kBitmap, &call, MODTAG_FileName, file("picture.bin").c_str(), MODTAG_Selected,
                c.selected, MODTAG_NoInteraction, c.quiet, TAG_END);
    EXPECT_TRUE(c.called.contains(call.called)) << call.called;
    EXPECT_EQ(call.options, c.options);
    EXPECT_EQ(call.panelsMade, c.panels);
    EXPECT_EQ(call.panelsDestroyed, c.panels);
    EXPECT_EQ(call.panelsRead, c.panels ? 1 : 0);
  }
}

struct Dialogs {
  std::vector<host::FileDialogRequest> asked;
  host::FileDialogAnswer answer;
};

// Keeps each request for the test to look at and gives the same answer until the test changes it.
host::FileDialogAnswer answerDialog(const host::FileDialogRequest &request, void *data) {
  auto *dialogs = static_cast<Dialogs *>(data);
  dialogs->asked.push_back(request);
  return dialogs->answer;
}

// The caller's folder and name texts take the chosen ones only as far as the
// sizes it gives.
TEST_F(PluginRequesterTest, AFilterLoadOpensTheFileTheFileRequesterChose) {
  installFilters({"yes.gfl"});
  ModuleList list = openFilters(kBitmap);
  ASSERT_NE(list, nullptr);
  writeFile(file("picture.bin"), "picture data");
  Dialogs dialogs;
  dialogs.answer = {true, {file("picture.bin").string()}};
  driver::SetFileDialogAnswerer(answerDialog, &dialogs);
  struct Case {
    // "picture.bin" has 11 characters and needs 12 with its terminator, so a size of 11 leaves the
    // caller's text as it was instead of cutting the name short. The folder row works the same
    // way.
    uint32_t folderSize, nameSize;
    std::string folder, name;
  } cases[] = {
      {256, 256, root_.string(), "picture.bin"},
      {0, 0, "start", "old.bin"},
      {static_cast<uint32_t>(root_.string().size()), 11, "start", "old.bin"},  // no room for the terminator
  };
  for (const Case &c : cases) {
    // Fresh texts for each row, so that "start" and "old.bin" show when nothing was written.
    char folder[256] = "start", name[256] = "old.bin";
    TestCall call{};
    EXPECT_NE(TV_DoModule(list.get(), MODCMD_Load, kBitmap, &call, MODTAG_UseRequester, 1, MODTAG_RequesterTitle,
                          "Open a picture", MODTAG_Folder, folder, MODTAG_FolderSize, c.folderSize, MODTAG_FileName,
                          name, MODTAG_FileNameSize, c.nameSize, TAG_END),
              0u);
    EXPECT_STREQ(call.called, "Yes");
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(call.header), call.headerLength), "picture data");
    EXPECT_EQ(folder, c.folder) << c.folderSize;
    EXPECT_EQ(name, c.name) << c.nameSize;
  }
  ASSERT_FALSE(dialogs.asked.empty());
  EXPECT_EQ(dialogs.asked[0].mode, host::FileDialogMode::Open);
  EXPECT_EQ(dialogs.asked[0].title, "Open a picture");

  // An answer left at its defaults counts as a cancelled dialog.
  dialogs.answer = {};
  TestCall call{};
  EXPECT_EQ(TV_DoModule(list.get(), MODCMD_Load, kBitmap, &call, MODTAG_UseRequester, 1, TAG_END), 0u);
  EXPECT_STREQ(call.called, "") << "cancelled: no file, no call";
}

TEST_F(PluginRequesterTest, TheModuleFindsAProgressRequesterThatOnlyAskedForItsOpening) {
  installFilters({"yes.gfl"});
  ModuleList list = openFilters(kBitmap);
  ASSERT_NE(list, nullptr);
  writeFile(file("picture.bin"), "data");
  TestCall call{};
  EXPECT_NE(TV_DoModule(list.get(), MODCMD_Load, kBitmap, &call, MODTAG_FileName, file("picture.bin").c_str(),
                        MODTAG_Progress, 1, TAG_END),
            0u);
  ASSERT_NE(call.progress, 0u);
  EXPECT_NE(call.progress, 1u) << "the requester, not the caller's flag";
  // The application may have no list of modal windows at all, which counts as none open.
  EXPECT_EQ(app_->modallist ? TV_CountNodes(app_->modallist) : 0, 0) << "a quick load shows nothing";
}

struct Alerted {
  int32_t type = 0;
  std::string message, buttons;
};

// Answers with 1, the first button, and keeps the texts as copies because the pointers belong to
// the alert.
int32_t keepAlert(int32_t type, const char *message, const char *buttons, void *data) {
  *static_cast<Alerted *>(data) = {type, message, buttons};
  return 1;
}

TEST_F(PluginRequesterTest, AMissingNamedModuleIsReportedInAnErrorAlert) {
  installFilters({"yes.gfl"});
  ModuleList list = openFilters(kBitmap);
  ASSERT_NE(list, nullptr);
  Alerted alerted;
  TV_TestSetAlertAnswer(keepAlert, &alerted);
  TestCall call{};
  writeFile(file("picture.bin"), "data");
  EXPECT_EQ(TV_DoModule(list.get(), MODCMD_Load, kBitmap, &call, MODINFO_Name, "Nowhere", MODTAG_FileName,
                        file("picture.bin").c_str(), TAG_END),
            0u);
  EXPECT_EQ(alerted.type, 3);
  // The message has parts separated by a bar; only the first is compared. Without a bar, find
  // gives npos and the whole message is taken.
  EXPECT_EQ(alerted.message.substr(0, alerted.message.find('|')), "The plug-in cannot be found");
  EXPECT_EQ(alerted.buttons, "OK");
}

}  // namespace
