// The engines as the program reaches them: through the module loader, one
// instance per module list, each language by its name.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>

#include "engine_fixture.h"

namespace talvenor::lang::test {
namespace {

// Extra tags a test chains behind the ones call() builds. The flag tag carries the address of a
// uint16_t that the engine writes its yes or no into; the list tag carries a List that 0x20 fills
// with suggestions.
constexpr uint32_t kTagFlag = TAG_USER + 0xFB;
constexpr uint32_t kTagList = TAG_USER + 0xFC;

// A resources folder with some of the built engines, the character sets,
// and the user's folders under the test's own configuration folder.
class Frame : public testing::Test {
 protected:
  // Everything on disk and in the environment is in place before the app record is made, and the
  // record is complete before a test opens its first list.
  void SetUp() override {
    root_ = makeTemporaryFolder("talvenor-frame");
    fs::create_directories(root_ / "Engines");
    for (const char *name : {"Deutsch.lan", "Francais.lan", "American.lan", "American.rsc"})
      fs::copy_file(fs::path(TALVENOR_RUN_DIR) / "Engines" / name, root_ / "Engines" / name);
    // Both languages get the same small pattern file, so a difference between their results comes
    // from the language's own settings and not from its patterns.
    for (const char *language : {"Deutsch", "Francais"})
      writeBytes(root_ / "Engines" / (std::string(language) + ".TextHPatterns"), dataFile("Testish.TextHPatterns"));
    // A link is enough here, and remove_all in TearDown deletes the link itself without following
    // it into the run folder.
    fs::create_directory_symlink(fs::path(TALVENOR_RUN_DIR) / "CSets", root_ / "CSets");
    const char *config = std::getenv("XDG_CONFIG_HOME");
    if (config) savedConfig_ = config;
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    app_ = createapprecord();
    TV_SetAppAttr(app_, APPATTR_Name, "LanguageTests", TAG_END);
    // The record owns this string, so the old one is freed before the pointer is replaced by a
    // copy of the test's folder.
    OS_FreeMemory(app_->resourcesfolder);
    app_->resourcesfolder = TV_DuplicateString(app_, root_.c_str());
    InitCharacterSets(app_);
  }

  // Undoes SetUp backwards: the lists close while the app record they were opened with still
  // exists, and the folder goes last. Tests therefore don't close their lists themselves.
  void TearDown() override {
    for (List *list : lists_) TV_CloseModule(list);
    ExitCharacterSets(app_);
    freeapprecord(app_);
    // An empty string means the variable was not set before, so it is removed again instead of
    // being set to nothing.
    if (savedConfig_.empty())
      unsetenv("XDG_CONFIG_HOME");
    else
      setenv("XDG_CONFIG_HOME", savedConfig_.c_str(), 1);
    // With an error code remove_all doesn't throw, so a folder that can't be deleted doesn't fail
    // the test.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // Each call gives a new list. A null result is returned but not recorded, which is why the tests
  // assert the list before using it.
  List *open() {
    List *list = TV_OpenModule(app_, MODTYPE_ENGINE, MODSUB_ENGINE_LANGUAGE, TAG_END);
    if (list) lists_.push_back(list);
    return list;
  }

  // Sends one command to the engine whose name matches the language. The third tag either chains
  // to the caller's array or ends the list, so `more` must carry its own TAG_END and stay alive
  // during the call.
  static uintptr_t call(List *list, const char *language, uint32_t id, void *object, const TagItem *more = nullptr) {
    const TagItem tags[] = {
        {MODINFO_Name, reinterpret_cast<uintptr_t>(language)},
        {MODTAG_NoInteraction, 1},
        {more ? static_cast<uint32_t>(TAG_MORE) : static_cast<uint32_t>(TAG_END), reinterpret_cast<uintptr_t>(more)}};
    return TV_DoModuleA(list, MODCMD(id), MODSUB_ENGINE_LANGUAGE, object, tags);
  }

  // A handle {u32 length, bytes}, the caller's.
  static MHandle handleOf(const Bytes &bytes) {
    MHandle handle = TV_MHAlloc(nullptr, 4, 0);
    writeHandle(handle, bytes);
    return handle;
  }

  static std::string hyphenated(List *list, const char *language, const std::string &text, uint32_t id = 0x19,
                                uint16_t *flag = nullptr) {
    // The engine changes the handle in place, so the result is read back from the handle that
    // carried the word. An answer of 0 becomes "(refused)", which can't be mistaken for a word
    // that came back without breaks.
    MHandle handle = handleOf(word(text));
    const TagItem more[] = {{kTagFlag, reinterpret_cast<uintptr_t>(flag)}, {TAG_END, 0}};
    const uintptr_t answer = call(list, language, id, handle, more);
    Bytes bytes;
    readHandle(handle, bytes);
    TV_MHFree(handle);
    return answer ? shown(bytes) : "(refused)";
  }

  // For commands that take the word in a handle, such as 0x1B to store an exception and 0x27 to
  // delete one. A ~ in the text marks a break: "Wor~te" is later read back as "Wor-te".
  static uintptr_t edit(List *list, const char *language, uint32_t id, const std::string &text) {
    MHandle handle = handleOf(word(text));
    const uintptr_t answer = call(list, language, id, handle);
    TV_MHFree(handle);
    return answer;
  }

  // SuggestSpelling's flag for the word.
  static int spelled(List *list, const char *language, const std::string &text) {
    // The spelling commands take a flat block instead of a handle: four bytes of length, then the
    // word. The length counts only the bytes after itself.
    Bytes block(4);
    const Bytes bytes = word(text);
    const auto length = static_cast<uint32_t>(bytes.size());
    std::memcpy(block.data(), &length, 4);
    block.insert(block.end(), bytes.begin(), bytes.end());
    // Starts at a value that is neither 0 nor 1, so a call that succeeds without writing the flag
    // shows up as 7. A refused call gives -1.
    uint16_t flag = 7;
    const TagItem more[] = {{kTagFlag, reinterpret_cast<uintptr_t>(&flag)}, {TAG_END, 0}};
    if (!call(list, language, 0x20, block.data(), more)) return -1;
    return flag;
  }

  // Same block as in spelled(), but without a flag tag; the answer tells whether the edit was
  // taken.
  static uintptr_t spellingEdit(List *list, const char *language, uint32_t id, const std::string &text) {
    Bytes block(4);
    const Bytes bytes = word(text);
    const auto length = static_cast<uint32_t>(bytes.size());
    std::memcpy(block.data(), &length, 4);
    block.insert(block.end(), bytes.begin(), bytes.end());
    return call(list, language, id, block.data());
  }

  // The middle folder is the application name given in SetUp, so the two must change together.
  fs::path dictionaries() const { return root_ / "config" / "LanguageTests" / "Dictionaries"; }
  const fs::path &root() const { return root_; }

 private:
  fs::path root_;
  std::string savedConfig_;
  apphandle app_ = nullptr;
  std::vector<List *> lists_;
};

TEST_F(Frame, TwoListsAreTwoIndependentInstances) {
  List *first = open(), *second = open();
  ASSERT_TRUE(first && second);
  // Shows that the word is unknown at first, so the 1 after the edit can only come from the edit.
  EXPECT_EQ(spelled(first, "Deutsch", "Zyzzyva"), 0);
  EXPECT_EQ(spellingEdit(first, "Deutsch", 0x21, "Zyzzyva"), 1u);
  EXPECT_EQ(spelled(first, "Deutsch", "Zyzzyva"), 1);
  EXPECT_EQ(spelled(second, "Deutsch", "Zyzzyva"), 0) << "an unsaved word of one list";
  EXPECT_EQ(spelled(first, "Francais", "Zyzzyva"), 0) << "another language";
}

TEST_F(Frame, SavingWritesOnlyWhatChanged) {
  List *list = open();
  ASSERT_TRUE(list);
  // A lookup alone must not count as a change: the save after it succeeds and still creates no
  // folder.
  EXPECT_EQ(spelled(list, "Deutsch", "Wort"), 0);
  EXPECT_EQ(call(list, "Deutsch", 0x02, nullptr), 1u);
  EXPECT_FALSE(fs::exists(dictionaries())) << "nothing changed, no file written";
  spellingEdit(list, "Deutsch", 0x21, "Wort");
  edit(list, "Deutsch", 0x1B, "Wor~te");
  EXPECT_EQ(call(list, "Deutsch", 0x02, nullptr), 1u);
  EXPECT_TRUE(fs::exists(dictionaries() / "Deutsch.UserSpelling"));
  EXPECT_EQ(readBytes(dictionaries() / "Deutsch.UserHyphenation").substr(0, 4), "FORM");
  EXPECT_FALSE(fs::exists(dictionaries() / "Deutsch.Spelling")) << "the main dictionary is never changed";

  // The first list is still open, but lists share no unsaved words, so what this one knows must
  // have come from the files.
  List *later = open();
  EXPECT_EQ(spelled(later, "Deutsch", "Wort"), 1) << "a later list reads the saved words";
  // Asked in small letters, answered with the capital of the stored entry.
  EXPECT_EQ(hyphenated(later, "Deutsch", "worte", 0x1A), "Wor-te") << "the entry as it was stored";
}

TEST_F(Frame, ASaveThatCannotWriteAnswersZeroAndKeepsTheEdits) {
  // Only the parent is created; a plain file then takes the name of the dictionaries folder.
  // Unlike removed permissions, this also stops a test run as root.
  fs::create_directories(dictionaries().parent_path());
  writeBytes(dictionaries(), "a file where the folder should be");
  List *list = open();
  ASSERT_TRUE(list);
  spellingEdit(list, "Deutsch", 0x21, "Wort");
  EXPECT_EQ(call(list, "Deutsch", 0x02, nullptr), 0u);
  // The failed save must not mark the edits as done. Once the blocking file is gone, the same list
  // saves them without a new edit.
  EXPECT_EQ(spelled(list, "Deutsch", "Wort"), 1);
  fs::remove(dictionaries());
  EXPECT_EQ(call(list, "Deutsch", 0x02, nullptr), 1u) << "the edits are still there to save";
  EXPECT_TRUE(fs::exists(dictionaries() / "Deutsch.UserSpelling"));
}

TEST_F(Frame, CancellingDropsExceptionEditsButNotSpelling) {
  List *list = open();
  ASSERT_TRUE(list);
  EXPECT_EQ(edit(list, "Deutsch", 0x1B, "Ab~ba~bab"), 1u);
  EXPECT_EQ(spellingEdit(list, "Deutsch", 0x21, "Abbabab"), 1u);
  // Again a value the engine doesn't write, so both the 1 and the later 0 are proved to be its
  // own.
  uint16_t flag = 9;
  EXPECT_EQ(hyphenated(list, "Deutsch", "abbabab", 0x1A, &flag), "Ab-ba-bab");
  EXPECT_EQ(flag, 1);
  // 0x14 takes back the exception, which was never saved, so the lookup returns the bare word with
  // flag 0. The spelling word added beside it stays known.
  EXPECT_EQ(call(list, "Deutsch", 0x14, nullptr), 1u);
  EXPECT_EQ(hyphenated(list, "Deutsch", "abbabab", 0x1A, &flag), "abbabab");
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(spelled(list, "Deutsch", "Abbabab"), 1);
  EXPECT_EQ(edit(list, "Deutsch", 0x27, "abbabab"), 0u) << "nothing left to delete";
}

TEST_F(Frame, CapitalisedNounsByLanguage) {
  List *list = open();
  ASSERT_TRUE(list);
  EXPECT_EQ(hyphenated(list, "Deutsch", "Ababab"), "Ab-a-b-ab") << "capitals mode 2 in Deutsch";
  EXPECT_EQ(hyphenated(list, "Francais", "Ababab"), "Ababab") << "capitals mode 1";
  // The same letters without the capital do break, so the unbroken "Ababab" above is due to the
  // capital and not to missing patterns.
  EXPECT_EQ(hyphenated(list, "Francais", "ababab"), "ab-a-b-ab");
  EXPECT_EQ(hyphenated(list, "American", "information"), "in-for-ma-tion");
}

TEST_F(Frame, CallsWithoutTheirObjectAndUnservedIds) {
  List *list = open();
  ASSERT_TRUE(list);
  // These commands need an object and answer 0 without one, rather than reading through the null
  // pointer.
  for (uint32_t id : {0x19u, 0x1Au, 0x1Bu, 0x27u, 0x28u, 0x20u, 0x21u, 0x22u, 0x26u})
    EXPECT_EQ(call(list, "Deutsch", id, nullptr), 0u) << id;
  EXPECT_EQ(call(list, "Deutsch", 0x14, nullptr), 1u) << "CancelEdits answers 1 in any case";
  for (uint32_t id : {0x1Cu, 0x1Eu, 0x1Fu}) {
    EXPECT_EQ(TV_QueryModule(list, "Deutsch", MODCMD(id)), 0) << id;
    // A non-null object is passed on purpose: the 0 then comes from the id and not from a missing
    // object.
    EXPECT_EQ(call(list, "Deutsch", id, list), 0u) << id;
  }
  EXPECT_EQ(TV_QueryModule(list, "Deutsch", MODCMD(0x19)), 1);
}

TEST_F(Frame, ExportWritesMainThenUser) {
  // Written before the list is opened, so that the engine finds it as the main dictionary when it
  // loads.
  writeBytes(root() / "Engines" / "Francais.Hyphenation", "ma~in\n");
  List *list = open();
  ASSERT_TRUE(list);
  // Built by hand because this break carries the value 4, which comes out in the export as "~4";
  // the plain break of the main entry stays "~".
  Bytes entry;
  appendVnum(entry, 'u');
  appendVnum(entry, 's');
  appendHyphen(entry, 4);
  appendVnum(entry, 'e');
  appendVnum(entry, 'r');
  MHandle handle = handleOf(entry);
  EXPECT_EQ(call(list, "Francais", 0x1B, handle), 1u);
  TV_MHFree(handle);
  const std::string path = (root() / "export.txt").string();
  EXPECT_EQ(call(list, "Francais", 0x28, const_cast<char *>(path.c_str())), 1u);
  // Main entries first, an empty line, then the user's. The file read had a bare line feed, but
  // each exported line ends in CR LF.
  EXPECT_EQ(readBytes(path), "ma~in\r\n\r\nus~4er\r\n");
  spellingEdit(list, "Francais", 0x21, "mot");
  EXPECT_EQ(call(list, "Francais", 0x26, const_cast<char *>(path.c_str())), 1u);
  // This folder has no main Francais spelling file, so the export starts with the separating empty
  // line. It also replaces the earlier export at the same path.
  EXPECT_EQ(readBytes(path), "\r\nmot\r\n");
  // The export doesn't create a missing folder; it answers 0.
  const std::string nowhere = (root() / "missing" / "export.txt").string();
  EXPECT_EQ(call(list, "Francais", 0x28, const_cast<char *>(nowhere.c_str())), 0u);
}

// No file may grow past one byte while it lives: a write past that fails
// as on a full disk (the signal such a write raises is ignored meanwhile).
class ExportSizeLimit {
 public:
  ExportSizeLimit() {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit lowered = saved_;
    // Only the soft limit is lowered. The hard one stays, so the destructor may raise the limit
    // again without special rights.
    lowered.rlim_cur = 1;
    setrlimit(RLIMIT_FSIZE, &lowered);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
  }
  ~ExportSizeLimit() {
    // The limit is lifted before the signal's old handling returns; in the other order a write in
    // between could end the process.
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }
  // A copy would restore the limit a second time, when its own life ends.
  ExportSizeLimit(const ExportSizeLimit &) = delete;
  ExportSizeLimit &operator=(const ExportSizeLimit &) = delete;

 private:
  rlimit saved_{};
  void (*previous_)(int) = SIG_DFL;
};

// An export's lines wait in the file handle until it closes: a disk that
// refuses them then fails the export, and the file that was there stays
// as it was, with no unfinished file beside it.
TEST_F(Frame, ExportTheDiskRefusesFails) {
  writeBytes(root() / "Engines" / "Francais.Hyphenation", "ma~in\n");
  List *list = open();
  ASSERT_TRUE(list);
  spellingEdit(list, "Francais", 0x21, "mot");
  const struct {
    uint32_t id;
    const char *name;
  } exports[] = {{0x28, "hyphenation"}, {0x26, "spelling"}};
  for (const auto &kind : exports) {
    const std::string path = (root() / (std::string(kind.name) + ".txt")).string();
    // loads the dictionaries, so that the export alone writes below
    ASSERT_EQ(call(list, "Francais", kind.id, const_cast<char *>(path.c_str())), 1u) << kind.name;
    const std::string old = "the user's own file\n";
    // Replaces the good export with known content, so any change by the failing export is noticed.
    writeBytes(path, old);
    uintptr_t answer = 0;
    {
      // The limit holds for the whole process, including test output sent to a file, so the scope
      // covers the export alone and the checks come after it.
      const ExportSizeLimit full;
      answer = call(list, "Francais", kind.id, const_cast<char *>(path.c_str()));
    }
    EXPECT_EQ(answer, 0u) << kind.name;
    EXPECT_EQ(readBytes(path), old) << kind.name;
    // Looks for a leftover temporary file, which would show as a name starting with a dot.
    for (const fs::directory_entry &entry : fs::directory_iterator(root()))
      EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
    // With the limit gone the same list exports again, so the failure left it usable.
    ASSERT_EQ(call(list, "Francais", kind.id, const_cast<char *>(path.c_str())), 1u) << kind.name;
    EXPECT_NE(readBytes(path), old) << kind.name;
  }
}

TEST_F(Frame, SuggestionsFillTheCallersListOnlyForUnknownWords) {
  List *list = open();
  ASSERT_TRUE(list);
  spellingEdit(list, "Deutsch", 0x21, "hello");
  List *suggestions = TV_CreateList(nullptr, TAG_END);
  // A marker node: it survives a question about a known word, and is gone once suggestions are
  // filled in.
  TV_AddNodeTail(suggestions, TV_CreateNode(nullptr, 0, NODEATTR_Name, "kept", TAG_END));
  auto ask = [&](const char *text) {
    Bytes block(4);
    const Bytes bytes = word(text);
    const auto length = static_cast<uint32_t>(bytes.size());
    std::memcpy(block.data(), &length, 4);
    block.insert(block.end(), bytes.begin(), bytes.end());
    const TagItem more[] = {{kTagList, reinterpret_cast<uintptr_t>(suggestions)}, {TAG_END, 0}};
    return call(list, "Deutsch", 0x20, block.data(), more);
  };
  auto names = [&] {
    std::vector<std::string> all;
    for (void *node = TV_FirstNode(suggestions); node; node = TV_NextNode(node))
      all.emplace_back(reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name)));
    return all;
  };
  EXPECT_EQ(ask("Hello"), 1u);
  EXPECT_EQ(names(), std::vector<std::string>{"kept"}) << "a known word leaves the list as it was";
  EXPECT_EQ(ask("HELO"), 1u);
  // The old content is replaced, not added to, and the suggestion for "hello" takes the capitals
  // of the word asked.
  EXPECT_EQ(names(), std::vector<std::string>{"HELLO"});
  // The list was created without an owner and isn't among those TearDown closes, so the test frees
  // it.
  TV_FreeList(suggestions);
}

// The American engine starts only with both of its string tables; the
// others read no resource file.
TEST_F(Frame, AmericanNeedsItsStringTables) {
  // Overwrites the copied file with one that has a single table holding a single entry.
  writeBytes(root() / "Engines" / "American.rsc", "STRINGTABLE #103\nSTRINGITEM #1 :only one\n");
  List *list = open();
  ASSERT_TRUE(list);
  // The list itself still opens; American merely serves no command, and the other engines are
  // unaffected.
  EXPECT_EQ(TV_QueryModule(list, "American", MODCMD(0x19)), 0);
  EXPECT_EQ(TV_QueryModule(list, "Deutsch", MODCMD(0x19)), 1);
}

TEST_F(Frame, AmericanWithoutItsResourceFile) {
  // The same outcome is expected when the file is absent altogether.
  fs::remove(root() / "Engines" / "American.rsc");
  List *list = open();
  ASSERT_TRUE(list);
  EXPECT_EQ(TV_QueryModule(list, "American", MODCMD(0x19)), 0);
  EXPECT_EQ(TV_QueryModule(list, "Francais", MODCMD(0x19)), 1);
}

}  // namespace
}  // namespace talvenor::lang::test
