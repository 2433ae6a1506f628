// Documents opened, saved and saved automatically through a document
// filter (the test filter in plugins/docfilter.cpp, which builds and reads
// documents through the host function table); the host functions of
// documents, chapters, revisions, pages and guides; loaded documents
// merged into open ones.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "TalvenorOS_testing.h"
#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "files/files.h"
#include "host.h"
#include "host_testing.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "prefs/prefs.h"
#include "shell/shell.h"
#include "styles/styles.h"
#include "tests/program_fixture.h"

namespace {

// The text form of a test document is this header line, then a name, a description and the line
// END. Tests write such a file and open it through the filter, or save a document and compare the
// whole file with document(), so one string comparison covers the name and the description
// together. The names and descriptions chosen also steer the outcome of some tests.
constexpr const char *kHeader = "VLMTEST1\n";
const std::string kDocumentFilter = std::string(TALVENOR_TEST_PLUGIN_DIR) + "/Documents/docfilter.dfl";

// A name that cannot be converted comes back as "<bad>", so a comparison fails with a readable
// message instead of looking at an unfilled buffer. Four times VSTR_NAMESIZE leaves room for names
// whose characters take up to four bytes each.
std::string nameOf(const VStr64 &name) {
  char text[VSTR_NAMESIZE * 4];
  return talvenor::vlm::nativeName(name, text, sizeof text) ? text : "<bad>";
}

std::string textOf(const VStr256 &field) { return talvenor::vlm::pageText(field); }

// Storage for a short VStr on the stack: a length followed directly by its bytes. asVStr()
// reinterprets it, so the order and types of these two fields have to match the start of VStr.
struct VStrBuffer {
  uint32_t length;
  uint8_t text[64];
};
// The text must fit in 64 bytes, because the copy is not checked against the array. The length
// leaves out the terminator: "ann" gives length 3 and three bytes, with zeros after them.
VStrBuffer vstr(const char *text) {
  VStrBuffer made{};
  made.length = static_cast<uint32_t>(std::strlen(text));
  std::memcpy(made.text, text, made.length);
  return made;
}
// The result points into the buffer and owns nothing, so the buffer has to outlive the call it is
// passed to.
const VStr *asVStr(const VStrBuffer &buffer) { return reinterpret_cast<const VStr *>(&buffer); }

// The attribute entries as plug-ins reach them, through the host table.
int32_t Mget_attr(void *node, const TagItem *tags) {
  // The entry is looked up in modfunctbl by its number at each call and cast to VLMHost_AttrFunc,
  // so a test through it also covers the table: a function registered under the wrong number would
  // show here.
  return reinterpret_cast<VLMHost_AttrFunc>(TV_FindModuleFunc(modfunctbl, VLMHOST_GetAttr))(node, tags);
}
int32_t Mset_attr(void *node, const TagItem *tags) {
  return reinterpret_cast<VLMHost_AttrFunc>(TV_FindModuleFunc(modfunctbl, VLMHOST_SetAttr))(node, tags);
}

// The program started with the test plug-ins' Filters folder, which holds
// the test document filter under the native filter's name.
class OpenSave : public ProgramTest {
 protected:
  // The resources variable has to be set before start(), or the program would come up with other
  // filters than the test's. SetUp asserts, so a program that did not start ends the test here,
  // before its body touches gd.
  void SetUp() override {
    SettingsFolder::SetUp();
    resources_.emplace("TALVENOR_RESOURCES", withDocumentFilter());
    ASSERT_NE(start(), nullptr) << said();
    ASSERT_NE(gd->filtermodules, nullptr);
    mkdir(path("docs").c_str(), 0700);
  }
  // The automatic save tests put a fixed clock in place. It is taken out here, also after a test
  // that failed halfway, so that the next test does not run with a stopped clock.
  void TearDown() override {
    OS_TestSetClock(nullptr);
    ProgramTest::TearDown();
  }

  // The run tree as a resources folder whose Filters folder holds the test
  // document filter alone.
  std::string withDocumentFilter() {
    namespace fs = std::filesystem;
    const fs::path run(TALVENOR_RUN_DIR), root(path("resources"));
    fs::create_directories(root / "Filters");
    // Everything in the run tree is linked except its Filters folder. That one is a real folder
    // here, so linking it as well would throw because the name is taken, and its filters would
    // compete with the test filter.
    for (const fs::directory_entry &entry : fs::directory_iterator(run))
      if (entry.path().filename() != "Filters") fs::create_symlink(entry.path(), root / entry.path().filename());
    fs::create_symlink(kDocumentFilter, root / "Filters" / "docfilter.dfl");
    return root;
  }

  // document("Report", "quarterly") gives "VLMTEST1\nReport\nquarterly\nEND\n". The same function
  // makes the input files and the text expected of saved ones, so a change of the format has to be
  // made here and in the filter together.
  static std::string document(const std::string &name, const std::string &description) {
    return std::string(kHeader) + name + "\n" + description + "\n" + "END\n";
  }

  // The quotes keep a path with a space, such as "probe doc.vlm", one argument of the command;
  // `rest` is added as it is and may hold several words.
  int32_t runQuoted(const std::string &command, const std::string &file, const std::string &rest) {
    return run(command + " \"" + file + "\" " + rest);
  }

  // What the test filter's check saw as the file of the last save.
  static std::string lastSaveName() {
    // RTLD_NOLOAD gives a handle just when the library is already in memory, so this asks the copy
    // the program uses, with the name it recorded, and never loads a fresh one with empty state.
    // The handle still counts as a reference, which dlclose() gives back after the name has been
    // copied.
    void *handle = dlopen(kDocumentFilter.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return "<not loaded>";
    auto seen = reinterpret_cast<const char *(*)()>(dlsym(handle, "docfilter_lastsavename"));
    std::string name = seen ? seen() : "<no symbol>";
    dlclose(handle);
    return name;
  }

  // Three ways to fail one save: `readOnly` takes write permission from the folder, the
  // description "fail" makes the filter refuse, and `disk` replaces the file calls while the save
  // runs.
  void expectFailedSaveChangesNothing(bool readOnly, const char *description, const OSTestFileCalls *disk = nullptr);

  // setPageText() gets just the field and cannot know its document, so the change is reported by
  // hand afterwards. Tests of saving, reverting and quitting depend on the document counting as
  // changed. The result is null when no document could be made.
  static Document *newDocument(const char *name, const char *description) {
    Document *made = VLM_TestCreateDocument(1, 0);
    if (!made) return nullptr;
    VLM_SetDocumentName(made, name, 1);
    talvenor::vlm::setPageText(made->le.description, description);
    VLM_DocumentChanged(made);
    return made;
  }

 private:
  std::optional<ScopedEnv> resources_;
};

// ------------------------------------------------------------------ opening

TEST_F(OpenSave, OpenDocumentLoadsWhatTheFilterBuiltAsTheCurrentDocument) {
  const std::string file = path("docs/Report.vlm");
  writeFile(file, document("Report", "quarterly"));
  ASSERT_EQ(runQuoted("OpenDocument FILE", file, "FILTER iff-doc NOSTATUS"), 1) << errorText();
  Document *opened = CurDocument;
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(CurDWindow, nullptr) << "opened without a window";
  EXPECT_EQ(TV_CountNodes(gd->documents), 1) << "the temporary document is the loaded one, listed once";
  EXPECT_EQ(nameOf(opened->le.name), "Report") << "named after the file, without its extension";
  EXPECT_EQ(textOf(opened->le.description), "quarterly");
  EXPECT_STREQ(opened->le.filepath, file.c_str());
  EXPECT_STREQ(opened->le.filtername, "iff-doc");
  EXPECT_NE(opened->loadeddate, 0u);
  EXPECT_EQ(opened->loadeddate, TV_GetDate());

  // The file holds no more than a name and a description, so the two pages, the "Body" master
  // page, the chapter and revision 3.2 can come only from what the filter built during the load.
  // Finding them shows that the built document arrived whole.
  EXPECT_NE(VLM_FindPage(&opened->le, 1), nullptr);
  EXPECT_NE(VLM_FindPage(&opened->le, 2), nullptr);
  EXPECT_EQ(VLM_FindPage(&opened->le, 3), nullptr);
  EXPECT_NE(VLM_SearchMasterPage(&opened->le, "Body"), nullptr);
  EXPECT_EQ(TV_CountNodes(opened->le.chapters), 1);
  auto *revision = static_cast<Revision *>(TV_LastNode(opened->le.revisions));
  ASSERT_NE(revision, nullptr);
  EXPECT_EQ(revision->major, 3);
  EXPECT_EQ(revision->minor, 2);
}

TEST_F(OpenSave, ATemplateOpensUntitledBesideItsFileAndIsSavedAsOne) {
  const std::string file = path("docs/Form.vlm");
  // The description "template" is what has the filter mark this document as a template; in form
  // the file is like the others.
  writeFile(file, document("Form", "template"));
  ASSERT_EQ(runQuoted("OpenDocument FILE", file, "FILTER iff-doc NOSTATUS"), 1) << errorText();
  Document *opened = CurDocument;
  ASSERT_NE(opened, nullptr);
  const std::string untitled = talvenor::vlm::programText(STR_DOCUMENTNAME);
  EXPECT_EQ(nameOf(opened->le.name), untitled);
  // The path keeps the folder of the template but takes the untitled name, so it no longer points
  // at Form.vlm and a later save does not aim at the template itself.
  EXPECT_STREQ(opened->le.filepath, path("docs/" + untitled).c_str());
  EXPECT_TRUE(opened->le.flags & LEFLAG_NAMEFOLLOWSFILE);

  const std::string copy = path("docs/Copy.vlm");
  ASSERT_EQ(runQuoted("SaveDocument FILE", copy, "TEMPLATE FILTER iff-doc FORCE NOSTATUS"), 1) << errorText();
  // The file holds the untitled name and not "Copy": saving as a template does not rename the open
  // document, unlike an ordinary save, which names the document after its file before the filter
  // writes.
  EXPECT_EQ(readFile(copy), document(untitled, "template"));
  EXPECT_EQ(opened->le.filepath, nullptr) << "the open document stays untitled";
  EXPECT_EQ(nameOf(opened->le.name), untitled);
  EXPECT_FALSE(opened->le.flags & LEFLAG_TEMPLATE);
}

// A FILTER that names no installed filter is a wrong argument, not a bad
// file; nothing is written, opened or reverted.
TEST_F(OpenSave, AFilterThatIsNotInstalledIsAnInvalidParameter) {
  // One file exists and is readable with iff-doc, the other must never come into being. With a
  // good file the unknown filter name is the one thing left that can make the commands fail.
  const std::string existing = path("docs/Kept.vlm"), fresh = path("docs/New.vlm");
  writeFile(existing, document("Kept", "as it was"));
  ASSERT_EQ(runQuoted("OpenDocument FILE", existing, "FILTER iff-doc NOSTATUS"), 1) << errorText();
  Document *open = CurDocument;
  ASSERT_NE(open, nullptr);
  // Changed since it was read, so that RevertDocument would read it again.
  talvenor::vlm::setPageText(open->le.description, "edited");
  VLM_DocumentChanged(open);
  const std::string commands[] = {
      "SaveDocument FILE \"" + fresh + "\" FILTER no-such-filter FORCE NOSTATUS",
      "OpenDocument FILE \"" + existing + "\" FILTER no-such-filter NOSTATUS",
      "Open \"" + existing + "\" FILTER no-such-filter NOSTATUS",
      "RevertDocument FILTER no-such-filter NOSTATUS",
  };
  for (const std::string &command : commands) {
    // The error code matters as much as the failure: a command that went on to try the file would
    // also return 0, but with a different error.
    EXPECT_EQ(run(command), 0) << command;
    EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER)) << command << ": " << errorText();
  }
  EXPECT_FALSE(std::filesystem::exists(fresh));
  EXPECT_EQ(TV_CountNodes(gd->documents), 1);
  EXPECT_EQ(CurDocument, open);
  EXPECT_EQ(textOf(open->le.description), "edited");
  EXPECT_TRUE(open->le.status & NODE_CHANGED);
  EXPECT_EQ(readFile(existing), document("Kept", "as it was"));
}

TEST_F(OpenSave, AMissingOrTruncatedDocumentIsAnErrorAndLoadsNothing) {
  // A document that is already open makes both checks below mean something: a count of 1 shows
  // that no half-loaded document stayed in the list, and CurDocument shows that the failed load
  // did not take its place.
  Document *open = newDocument("Open", "kept");
  const std::string truncated = path("docs/Cut.vlm");
  // The text stops after the name, so the filter reaches the end of the file before the
  // description and the END line. The missing file fails earlier, with nothing to read at all.
  writeFile(truncated, std::string(kHeader) + "Cut\n");
  for (const std::string &file : {path("docs/Missing.vlm"), truncated}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(runQuoted("OpenDocument FILE", file, "FILTER iff-doc NOSTATUS"), 0);
    EXPECT_NE(error(), 0u);
    EXPECT_EQ(TV_CountNodes(gd->documents), 1) << "no temporary document stays";
    EXPECT_EQ(CurDocument, open);
  }
}

TEST_F(OpenSave, RevertDocumentReadsTheFileAgainOnlyForAChangedDocument) {
  const std::string file = path("docs/Report.vlm");
  writeFile(file, document("Report", "saved"));
  ASSERT_EQ(runQuoted("OpenDocument FILE", file, "FILTER iff-doc NOSTATUS"), 1) << errorText();
  Document *old = CurDocument;
  EXPECT_EQ(run("RevertDocument FILTER iff-doc NOSTATUS"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NODOCUMENT)) << "an unchanged document is not reverted";

  talvenor::vlm::setPageText(old->le.description, "edited");
  VLM_DocumentChanged(old);
  // Moving the file away makes the read fail while the document is still marked changed. The old
  // document may be given up only after the new one has loaded; otherwise a failed revert would
  // lose the edits.
  std::filesystem::rename(file, file + ".away");
  EXPECT_EQ(run("RevertDocument FILTER iff-doc NOSTATUS"), 0);
  EXPECT_EQ(CurDocument, old) << "a file that cannot be read keeps the document";
  EXPECT_EQ(textOf(old->le.description), "edited");

  std::filesystem::rename(file + ".away", file);
  // This revert succeeds and removes the old document, so `old` must not be used from here on; the
  // checks go through CurDocument instead.
  ASSERT_EQ(run("RevertDocument FILTER iff-doc NOSTATUS"), 1) << errorText();
  ASSERT_NE(CurDocument, nullptr);
  EXPECT_EQ(TV_CountNodes(gd->documents), 1) << "the old document went";
  EXPECT_EQ(textOf(CurDocument->le.description), "saved");
  EXPECT_FALSE(CurDocument->le.status & NODE_CHANGED);
}

TEST_F(OpenSave, ResolvingChecksItsArguments) {
  Document *plain = newDocument("Plain", "");
  // MODTAG_Object can carry a document or a LoadContext. The resolver has to tell them apart: a
  // document comes straight back, while a context leads to a temporary document made for the load.
  const TagItem withNode[] = {{MODTAG_Object, reinterpret_cast<uintptr_t>(plain)}, {TAG_END, 0}};
  EXPECT_EQ(Mnewresolve_data(1, DATAKIND_DOCUMENT, MODCMD_Load, withNode), plain) << "a plain node comes back";

  LoadContext *context = VLM_BeginLoad(DATAKIND_DOCUMENT, nullptr, nullptr, TAG_END);
  ASSERT_NE(context, nullptr);
  const TagItem withContext[] = {{MODTAG_Object, reinterpret_cast<uintptr_t>(context)}, {TAG_END, 0}};
  struct Case {
    int32_t version;
    uint16_t kind;
    uint32_t operation;
  };
  // Each case spoils one argument and leaves the others valid: the version, the kind twice, then
  // the operation. The refused calls must not use up the context, since the valid resolve after
  // the loop still has to succeed with it.
  for (const Case &bad : {Case{2, DATAKIND_DOCUMENT, MODCMD_Load}, Case{1, 16, MODCMD_Load}, Case{1, 64, MODCMD_Load},
                          Case{1, DATAKIND_DOCUMENT, MODCMD_Perform}}) {
    clearError();
    EXPECT_EQ(Mnewresolve_data(bad.version, bad.kind, bad.operation, withContext), nullptr);
    EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER)) << bad.version << " " << bad.kind;
  }
  // A context gives out its temporary document once. The second resolve returns null, so two
  // callers cannot both fill the same load, and until the load ends the current document stays as
  // it was.
  void *temporary = Mresolve_data(1, DATAKIND_DOCUMENT, MODCMD_Load, context);
  ASSERT_NE(temporary, nullptr);
  EXPECT_EQ(Mresolve_data(1, DATAKIND_DOCUMENT, MODCMD_Load, context), nullptr) << "a second resolve is refused";
  EXPECT_EQ(CurDocument, plain) << "the temporary document is not the current one";
  // Aborting takes the temporary document out of the list again, which leaves `plain` as the one
  // document counted.
  VLM_AbortLoad(context);
  EXPECT_EQ(TV_CountNodes(gd->documents), 1);

  clearError();
  EXPECT_EQ(VLM_BeginLoad(DATAKIND_TEXT, plain, nullptr, TAG_END), nullptr) << "text needs one text selection";
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NOARTICLE));
}

TEST_F(OpenSave, FileNamesNameDocuments) {
  struct Case {
    const char *path;
    const char *name;
  };
  // An ending goes when it has one to three characters and something stands before the dot: "x.y"
  // gives "x", "a.bc" gives "a" and "Report.vlm" gives "Report". Four characters, as in
  // "Report.html", are too many, and ".vl" stays because dropping it would leave an empty name.
  for (const Case &c : {Case{"/a/Report.vlm", "Report"}, Case{"/a/Report.html", "Report.html"}, Case{"/a/ab", "ab"},
                        Case{"/a/x.y", "x"}, Case{"/a/.vl", ".vl"}, Case{"/a/a.bc", "a"}}) {
    char name[64];
    VLM_DocumentNameFromFile(c.path, name, sizeof name);
    EXPECT_STREQ(name, c.name) << c.path;
  }
}

TEST_F(OpenSave, StoredPathsOfOtherSystemsBecomeNative) {
  struct Case {
    const char *path;
    uint16_t form;
    const char *native;
    uint16_t formAfter;
  };
  // Three of these paths come in with form 0, with colons alone or mixed with slashes, so the
  // layout has to be read from the path itself. A leading colon disappears and a volume name
  // becomes the first folder. In a file URL "%20" turns into a space, but "%zz" is no hexadecimal
  // pair and stays as it is. The form ends as 5 each time, also for a path that was native before.
  for (const Case &c :
       {Case{":Folder:Sub:File", 0, "Folder/Sub/File", 5}, Case{"Disk:Folder:File", 0, "Disk/Folder/File", 5},
        Case{"file:///a%20b", 4, "/a b", 5}, Case{"Work:dir/file", 0, "Work/dir/file", 5},
        Case{"file:///a%zz", 4, "/a%zz", 5}, Case{"/home/x/Report.vlm", 5, "/home/x/Report.vlm", 5}}) {
    uint16_t form = c.form;
    char *native = VLM_MakeNativeFile(TV_CreatePath(vlmApp, c.path, nullptr), &form);
    ASSERT_NE(native, nullptr);
    EXPECT_STREQ(native, c.native) << c.path;
    EXPECT_EQ(form, c.formAfter) << c.path;
    TV_FreePath(native);
  }
  char *plain = TV_CreatePath(vlmApp, "Report", nullptr);
  uint16_t form = 0;
  // With nothing to convert, the same pointer comes back, so one TV_FreePath() covers both;
  // freeing argument and result separately would free the path twice.
  EXPECT_EQ(VLM_MakeNativeFile(plain, &form), plain) << "a plain name is the same path";
  EXPECT_EQ(form, 5);
  TV_FreePath(plain);
}

// A file record's path is made native in place with its record's form; a
// record without a path stays without one.
TEST_F(OpenSave, AFileRecordsPathIsMadeNativeInPlace) {
  Document *built = newDocument("Linked", "");
  ASSERT_NE(built, nullptr);
  LayoutElement &element = built->le;
  // The path is replaced in the record, so the old one is freed first and the new one comes from
  // TV_CreatePath(), the same allocator TV_FreePath() below expects.
  TV_FreePath(element.filepath);
  element.filepath = TV_CreatePath(vlmApp, "Disk:Work:Report.vlm", nullptr);
  element.pathform = 2;
  char *made = VLM_MakeNativeFilePath(&element.filepath, &element.pathform);
  EXPECT_EQ(made, element.filepath);
  EXPECT_STREQ(element.filepath, "Disk/Work/Report.vlm");
  EXPECT_EQ(element.pathform, 5);
  // A second call returns the same pointer, so converting a record twice does no harm and a
  // pointer taken after the first call stays valid.
  EXPECT_EQ(VLM_MakeNativeFilePath(&element.filepath, &element.pathform), made) << "a native path stays itself";

  TV_FreePath(element.filepath);
  element.filepath = nullptr;
  element.pathform = 0;
  // A null path stays null and keeps form 0 instead of being marked as converted. A null address
  // for the path itself is accepted too and gives null.
  EXPECT_EQ(VLM_MakeNativeFilePath(&element.filepath, &element.pathform), nullptr);
  EXPECT_EQ(element.pathform, 0);
  EXPECT_EQ(VLM_MakeNativeFilePath(nullptr, &element.pathform), nullptr);
}

// ------------------------------------------------------------------ saving

TEST_F(OpenSave, SaveDocumentDefaultOnANeverSavedDocumentPassesAnEmptyName) {
  // The document has no path, so DEFAULT has no file to go back to. The filter's check is handed
  // an empty name, the save fails with an error, and path, date and changed state stay as they
  // were.
  Document *unsaved = newDocument("Unsaved", "draft");
  const uint32_t saveddate = unsaved->saveddate;
  EXPECT_EQ(run("SaveDocument DEFAULT FILTER iff-doc NOSTATUS"), 0);
  EXPECT_EQ(lastSaveName(), "");
  EXPECT_NE(error(), 0u);
  EXPECT_EQ(unsaved->le.filepath, nullptr);
  EXPECT_EQ(unsaved->saveddate, saveddate);
  EXPECT_TRUE(unsaved->le.status & NODE_CHANGED);
}

// What the file dialog of a save or an open was asked, and its answer.
struct Dialogs {
  std::vector<talvenor::host::FileDialogRequest> asked;
  // Left at its default, the answer stands for a cancelled dialog, which is how the first part of
  // the test uses it.
  talvenor::host::FileDialogAnswer answer;
};

// The request is copied into `asked` before the answer goes back, so the test can examine it after
// the command has returned. `data` must point to a Dialogs that lives as long as the answerer is
// installed.
talvenor::host::FileDialogAnswer answerDialog(const talvenor::host::FileDialogRequest &request, void *data) {
  auto *dialogs = static_cast<Dialogs *>(data);
  dialogs->asked.push_back(request);
  return dialogs->answer;
}

// A save without FILE offers the document's own name, in the folder of the
// file it came from; cancelled, the save and the open fail without an error
// and change nothing; chosen, the file is written where the user said.
TEST_F(OpenSave, TheSaveDialogOffersTheDocumentAndACancelFailsQuietly) {
  const std::string file = path("docs/probe doc.vlm");
  writeFile(file, document("probe doc", "first"));
  ASSERT_EQ(runQuoted("OpenDocument FILE", file, "FILTER iff-doc NOSTATUS"), 1) << errorText();
  Document *opened = CurDocument;
  ASSERT_NE(opened, nullptr);
  // The document now says "second" while its file still says "first", so anything written by the
  // cancelled commands would show in the file.
  talvenor::vlm::setPageText(opened->le.description, "second");
  VLM_DocumentChanged(opened);
  Dialogs dialogs;
  talvenor::host::test::SetFileDialogAnswerer(answerDialog, &dialogs);
  struct Case {
    const char *command;
    talvenor::host::FileDialogMode mode;
  } cases[] = {{"SaveDocument NOSTATUS", talvenor::host::FileDialogMode::Save},
               {"OpenDocument NOSTATUS", talvenor::host::FileDialogMode::Open},
               {"Open", talvenor::host::FileDialogMode::Open}};
  for (const Case &c : cases) {
    dialogs.asked.clear();
    EXPECT_EQ(run(c.command), 0) << c.command;
    EXPECT_EQ(error(), 0u) << c.command << ": a cancel is no error, " << errorText();
    ASSERT_EQ(dialogs.asked.size(), 1u) << c.command;
    EXPECT_EQ(dialogs.asked[0].mode, c.mode);
  }
  EXPECT_EQ(readFile(file), document("probe doc", "first")) << "nothing saved";
  EXPECT_TRUE(opened->le.status & NODE_CHANGED);
  EXPECT_EQ(TV_CountNodes(gd->documents), 1) << "nothing opened";

  dialogs.asked.clear();
  // The dialog is still cancelled, so the result says nothing new here; what counts is the name
  // and folder the request offered.
  run("SaveDocument NOSTATUS");
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].name, "probe doc.vlm");
  EXPECT_EQ(dialogs.asked[0].folder, path("docs"));

  Document *fresh = newDocument("Fresh", "new");
  CurDocument = fresh;
  dialogs.asked.clear();
  run("SaveDocument NOSTATUS");
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].name, "Fresh.vlm") << "a new document offers its name";

  CurDocument = opened;
  // From here the dialog answers with a file. The saved text then starts with the name "copy",
  // because the document takes its name from the chosen file before the filter writes it.
  dialogs.answer = {true, {path("docs/copy.vlm")}};
  EXPECT_EQ(run("SaveDocument NOSTATUS"), 1) << errorText();
  EXPECT_EQ(readFile(path("docs/copy.vlm")), document("copy", "second")) << "saved under the name chosen";
  talvenor::host::test::SetFileDialogAnswerer(nullptr, nullptr);
}

TEST_F(OpenSave, SavingWithBackupsKeepsTheOldFileAsTheNewestBackup) {
  const std::string file = path("docs/Report.vlm");
  writeFile(file, "old");
  // The test does not create the backups folder, so finding a file in it shows that saving made
  // it. The limit of 3 lies above the two saves below, so neither backup is removed to make room.
  gd->prefflags |= PREF_AUTOBACKUP;
  StringCopy(gd->backuppath, path("backups").c_str());
  gd->backupcount = 3;
  Document *saved = newDocument("Unsaved", "fresh");
  ASSERT_EQ(runQuoted("SaveDocument FILE", file, "FILTER iff-doc FORCE NOSTATUS"), 1) << errorText();
  EXPECT_EQ(lastSaveName(), file);
  EXPECT_EQ(readFile(file), document("Report", "fresh")) << "the file holds the name it gives the document";
  const std::vector<std::string> backups = names(path("backups"));
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(readFile(path("backups/" + backups[0])), "old");
  EXPECT_EQ(names(path("docs")), std::vector<std::string>{"Report.vlm"}) << "no file left beside it";
  EXPECT_STREQ(saved->le.filepath, file.c_str());
  EXPECT_EQ(nameOf(saved->le.name), "Report");
  EXPECT_STREQ(saved->le.filtername, "iff-doc");
  EXPECT_EQ(saved->saveddate, TV_GetDate());
  EXPECT_FALSE(saved->le.status & NODE_CHANGED);

  // DEFAULT now has a path to use, the one the first save stored. Its backup needs a name of its
  // own, or it would replace the first and the count would stay at 1.
  ASSERT_EQ(run("SaveDocument DEFAULT FILTER iff-doc FORCE NOSTATUS"), 1) << errorText();
  EXPECT_EQ(names(path("backups")).size(), 2u) << "a second save keeps a second backup";
}

// A save that fails changes nothing: the old file stays, no file is left
// beside it, and the document keeps its path, name, flags and dates.
void OpenSave::expectFailedSaveChangesNothing(bool readOnly, const char *description, const OSTestFileCalls *disk) {
  // The file gets a folder to itself, so that permissions can be taken away without touching the
  // rest, and the listing afterwards shows a leftover temporary file at once.
  const std::string folder = path("docs/report");
  mkdir(folder.c_str(), 0700);
  const std::string file = folder + "/Report.vlm";
  writeFile(file, "old");
  if (readOnly) chmod(folder.c_str(), 0500);
  Document *kept = newDocument("Kept", description);
  // Date and flags are noted before the save. The command carries the word TEMPLATE, so a save
  // that set the template flag early and failed without putting it back would differ from this
  // value.
  const uint32_t saveddate = kept->saveddate, flags = kept->le.flags;
  if (disk) OS_TestSetFileCalls(disk);
  EXPECT_EQ(runQuoted("SaveDocument FILE", file, "TEMPLATE FILTER iff-doc FORCE NOSTATUS"), 0);
  // The replaced file calls cover the save alone, and the folder gets its permissions back below
  // before its contents are read and checked.
  OS_TestSetFileCalls(nullptr);
  EXPECT_NE(error(), 0u);
  chmod(folder.c_str(), 0700);
  EXPECT_EQ(readFile(file), "old");
  EXPECT_EQ(names(folder), std::vector<std::string>{"Report.vlm"});
  EXPECT_EQ(kept->le.filepath, nullptr);
  EXPECT_EQ(kept->le.filtername, nullptr);
  EXPECT_EQ(nameOf(kept->le.name), "Kept");
  EXPECT_EQ(kept->le.flags, flags) << "the template flag is as it was";
  EXPECT_EQ(kept->saveddate, saveddate);
  EXPECT_TRUE(kept->le.status & NODE_CHANGED);
}

TEST_F(OpenSave, ASaveIntoAFolderThatCannotBeWrittenChangesNothing) {
  // Root may write into a folder of mode 0500, so the save would succeed and the test would fail
  // for no fault of the program.
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop root from writing";
  expectFailedSaveChangesNothing(true, "fresh");
}

TEST_F(OpenSave, ASaveTheFilterFailsChangesNothing) { expectFailedSaveChangesNothing(false, "fail"); }

// Behaves like write() on a full disk: -1 with errno set to ENOSPC, for each call and whatever its
// size.
ssize_t refuseEveryWrite(int, const void *, size_t) {
  errno = ENOSPC;
  return -1;
}

// The filter's bytes wait in the file handle after it has answered: a full
// disk that refuses them then fails the save all the same.
TEST_F(OpenSave, ASaveTheDiskRefusesChangesNothing) {
  static const OSTestFileCalls kFullDisk{refuseEveryWrite, nullptr, nullptr, nullptr};
  expectFailedSaveChangesNothing(false, "fresh", &kFullDisk);
}

TEST_F(OpenSave, QuitAsksAboutChangedDocumentsUnlessForced) {
  newDocument("Changed", "");
  EXPECT_EQ(run("Quit"), 0);
  EXPECT_EQ(TV_GetAppAttr(vlmApp, APPATTR_Quit), 0u);
  int32_t asked = 0;
  // The alert is answered with 0, which declines, and the counter shows that it came up exactly
  // once. Plain Quit has to fail without an alert, and FORCE comes last because it sets the quit
  // attribute that the earlier steps expect to be zero.
  TV_TestSetAlertAnswer(
      [](int32_t, const char *, const char *, void *data) {
        ++*static_cast<int32_t *>(data);
        return 0;
      },
      &asked);
  EXPECT_EQ(run("Quit ALERT"), 0);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(TV_GetAppAttr(vlmApp, APPATTR_Quit), 0u);
  EXPECT_EQ(run("Quit FORCE"), 1);
  EXPECT_NE(TV_GetAppAttr(vlmApp, APPATTR_Quit), 0u);
}

// One quit command, whatever its spelling: no application command of the
// framework's own goes round the question about changed documents. With
// no one to ask, plain QUIT says why the program goes on; FORCE quits.
TEST_F(OpenSave, QuitIsTheOneQuitCommandAndSaysWhatHeldItBack) {
  // The search ignores case, as the command line does, so a second quit command would be found in
  // any spelling.
  for (uint32_t i = 0; i < vlmApp->appmacrocount; ++i)
    EXPECT_STRCASENE(vlmApp->appmacrotable[i].name, "QUIT") << "a second quit command";
  Document *changed = newDocument("Changed", "");
  for (const char *line : {"QUIT", "Quit", "quit"}) {
    EXPECT_EQ(run(line), 0) << line;
    EXPECT_EQ(error(), static_cast<uint32_t>(ERR_DOCUMENTCHANGED)) << line;
    EXPECT_EQ(TV_GetAppAttr(vlmApp, APPATTR_Quit), 0u) << line;
  }
  // The document is marked unchanged rather than saved, so nothing but its changed state differs
  // between the refused QUIT and the one that works.
  VLM_DocumentUnchanged(changed);
  EXPECT_EQ(run("QUIT"), 1);
  EXPECT_NE(TV_GetAppAttr(vlmApp, APPATTR_Quit), 0u);
}

TEST_F(OpenSave, QuitForceEndsWithAChangedDocument) {
  newDocument("Changed", "");
  EXPECT_EQ(run("QUIT FORCE"), 1) << errorText();
  EXPECT_NE(TV_GetAppAttr(vlmApp, APPATTR_Quit), 0u);
}

// ------------------------------------------------------- the automatic save

class AutoSave : public OpenSave {
 protected:
  // The preferences live in gd, which is ready only after the base SetUp has started the program.
  // The interval counts minutes: the cases below expect a save just after five.
  void SetUp() override {
    OpenSave::SetUp();
    gd->prefflags |= PREF_AUTOSAVE;
    gd->backupinterval = 5;
    StringCopy(gd->backuppath, path("backups").c_str());
  }

  // Sets the test clock to a local time on a fixed day. With dayAfter_ set, hours before noon fall
  // on the next day, so 23:58 followed by 0:01 moves forward. A tm_isdst of -1 lets mktime() work
  // out summer time itself.
  static void at(int hour, int minute, int second) {
    std::tm local{};
    local.tm_year = 126;
    local.tm_mon = 2;
    local.tm_mday = hour < 12 && dayAfter_ ? 11 : 10;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    const timespec now{std::mktime(&local), 0};
    OS_TestSetClock(&now);
  }

  // The clock of the check at `seconds` after 10:00:00, when the first
  // automatic save happened; -1 when none did by `last`.
  static int32_t firstSave(Document *document, int32_t step, bool keepChanging, int32_t last) {
    for (int32_t seconds = step; seconds <= last; seconds += step) {
      at(10, seconds / 60, seconds % 60);
      if (keepChanging) VLM_DocumentChanged(document);
      auto_save();
      if (document->firstchange == 0) return seconds;
    }
    return -1;
  }

  // Shared by all tests because at() is static, so a test that sets it has to set it back to
  // false.
  static inline bool dayAfter_ = false;
};

TEST_F(AutoSave, AChangedDocumentIsSavedWhenItsIntervalAndGraceHavePassed) {
  struct Case {
    bool keepChanging;
    int32_t savedAt;  // seconds after 10:00:00
  };
  // Changed once, the document is saved at 310 seconds: at 300 the five minutes are reached but
  // not yet passed, and the next check comes 10 seconds later. Changed before each check, it is
  // put off for another two minutes, to 420 seconds, and saved at the check after that, 430.
  for (const Case &c : {Case{true, 7 * 60 + 10}, Case{false, 5 * 60 + 10}}) {
    SCOPED_TRACE(c.keepChanging ? "changed every 10 s" : "changed once");
    // The clock is set before the document is made, because making it also marks it changed and
    // the interval counts from that moment.
    at(10, 0, 0);
    Document *changed = newDocument("Report", "fresh");
    EXPECT_EQ(firstSave(changed, 10, c.keepChanging, 15 * 60), c.savedAt);
    EXPECT_EQ(readFile(path("backups/Report.tmp")), document("Report", "fresh"));
    EXPECT_TRUE(changed->le.status & NODE_CHANGED) << "the safety copy leaves the document changed";
    EXPECT_EQ(changed->le.filepath, nullptr);
    EXPECT_EQ(nameOf(changed->le.name), "Report");
    // Without this the second case would start with two changed documents of the same name, both
    // heading for Report.tmp.
    VLM_DeleteDocument(changed);
  }
}

TEST_F(AutoSave, TimesOverMidnightStayPositive) {
  dayAfter_ = false;
  // As seconds of the day, 23:58:00 is 86280 and 0:01:00 is 60. Subtracted plainly that gives
  // -86220; with one day of 86400 added it is 180, the true three minutes. The check at 0:03:10
  // then stands at 310 seconds, past the interval.
  at(23, 58, 0);
  Document *changed = newDocument("Late", "night");
  dayAfter_ = true;
  at(0, 1, 0);
  auto_save();
  EXPECT_NE(changed->firstchange, 0u) << "three minutes are not five";
  at(0, 3, 10);
  auto_save();
  dayAfter_ = false;
  EXPECT_EQ(changed->firstchange, 0u);
  EXPECT_TRUE(readFile(path("backups/Late.tmp")).has_value());
}

TEST_F(AutoSave, ANameThatLeadsOutOfTheBackupFolderStaysInIt) {
  at(10, 0, 0);
  Document *changed = newDocument("../x", "escape");
  // Makes sure the name kept its dots and slash. If naming had cleaned it, the rest of the test
  // would pass without trying anything.
  ASSERT_EQ(nameOf(changed->le.name), "../x");
  at(10, 6, 0);
  auto_save();
  EXPECT_EQ(changed->firstchange, 0u);
  // The slash becomes an underscore, so "../x" is saved as ".._x.tmp" inside the folder. Left as
  // it was, backups/../x.tmp would be a file beside the folder, which the next check looks for.
  EXPECT_EQ(names(path("backups")), std::vector<std::string>{".._x.tmp"});
  EXPECT_FALSE(readFile(path("x.tmp")).has_value());
}

TEST_F(AutoSave, AFailedSaveTriesAgainAtTheNextCheck) {
  at(10, 0, 0);
  Document *changed = newDocument("Report", "fail");
  at(10, 6, 0);
  auto_save();
  EXPECT_NE(changed->firstchange, 0u);
  // The description is replaced without reporting a change, so the save at the next check can come
  // only from the firstchange that the failed save left standing.
  talvenor::vlm::setPageText(changed->le.description, "fixed");
  at(10, 6, 10);
  auto_save();
  EXPECT_EQ(changed->firstchange, 0u);
  EXPECT_EQ(readFile(path("backups/Report.tmp")), document("Report", "fixed"));
}

// ----------------------------------------------------------- host functions

TEST_F(OpenSave, HostFunctionsOfChaptersAndRevisions) {
  Document *built = newDocument("Built", "");
  Chapter *chapter = Mnew_chapter(&built->le, nullptr);
  ASSERT_NE(chapter, nullptr);
  // The attribute is handed out in 16 bits, so 70000 arrives as 70000 - 65536 = 4464. A caller has
  // to pass the address of a uint16_t, as here.
  chapter->number = 70000;
  uint16_t number = 0;
  const TagItem asked[] = {{CHAPATTR_Number, reinterpret_cast<uintptr_t>(&number)}, {TAG_END, 0}};
  EXPECT_EQ(Mget_attr(chapter, asked), 1);
  EXPECT_EQ(number, 4464);

  // Two revisions exist already, so 3 and 2 in the new one must come from the arguments and not
  // from counting on from the others.
  VLM_CreateRevision(built, nullptr);
  VLM_CreateRevision(built, nullptr);
  const VStrBuffer user = vstr("ann"), note = vstr("imported");
  Revision *revision = Mnew_revision(built, 1, 0x07EA030A, 0, 3, 2, asVStr(user), asVStr(note));
  ASSERT_NE(revision, nullptr);
  uint16_t major = 0, minor = 0;
  VStr *userCopy = nullptr;
  // Null leaves a field out, so a plug-in asks for just the parts it wants.
  EXPECT_EQ(Mget_revision(revision, nullptr, nullptr, nullptr, &major, &minor, &userCopy, nullptr), 1);
  EXPECT_EQ(major, 3);
  EXPECT_EQ(minor, 2);
  ASSERT_NE(userCopy, nullptr);
  // The text is compared by its length and not as a terminated string. It is read now because the
  // host keeps one copy for names, and asking for the document's name below replaces this one.
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(userCopy->text), userCopy->length), "ann");

  VStr *name = nullptr, *description = nullptr;
  const TagItem texts[] = {{LEATTR_Name, reinterpret_cast<uintptr_t>(&name)},
                           {LEATTR_Description, reinterpret_cast<uintptr_t>(&description)},
                           {TAG_END, 0}};
  EXPECT_EQ(Mget_attr(built, texts), 1);
  EXPECT_NE(name, description) << "each kind of text has its own copy";
  EXPECT_EQ(gd->hostcopies[HOSTCOPY_NAME], name) << "the name copy replaced the revision user's";
}

// A plug-in asking for page 32,767 (or beyond) gets a new page after the
// others each time, never one it already has: in an empty chapter page 1,
// after pages 1 and 2 pages 3 and 4, and likewise inside a spread.
TEST_F(OpenSave, PagesAskedForPastTheLastRecordAreAppended) {
  Document *built = newDocument("Built", "");
  Chapter *chapter = Mnew_chapter(&built->le, nullptr);
  ASSERT_NE(chapter, nullptr);
  // Lists page numbers in list order, for a chapter and a spread alike, so a page put in the wrong
  // place shows as well as a wrong number.
  const auto numbers = [](void *container) {
    std::vector<int32_t> found;
    for (void *node = TV_FirstNode(get_pghlisthandle(container)); node; node = TV_NextNode(node))
      found.push_back(static_cast<Page *>(node)->number);
    return found;
  };
  Page *first = Mnew_page(&chapter->le, 32767, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(numbers(&chapter->le), (std::vector<int32_t>{1}));
  // A small number asks for that very page, so the chapter holds 1 and 2. The two requests past
  // the limit, at 32767 and beyond it, then have to give 3 and 4.
  ASSERT_NE(VLM_AutoPage(&chapter->le, 2, nullptr), nullptr);
  for (const int32_t asked : {32767, 40000}) {
    Page *made = Mnew_page(&chapter->le, asked, nullptr);
    ASSERT_NE(made, nullptr) << asked;
    EXPECT_EQ(made, TV_LastNode(chapter->le.pages)) << asked;
  }
  EXPECT_EQ(numbers(&chapter->le), (std::vector<int32_t>{1, 2, 3, 4}));

  Spread *spread = Mnew_spread(&built->le, 1, 2, nullptr);
  ASSERT_NE(spread, nullptr);
  // The spread's own pages are read and not assumed. Each request must add one page at the end,
  // numbered one above the last, or 1 if there was none.
  std::vector<int32_t> inSpread = numbers(spread);
  for (int i = 0; i < 2; ++i) {
    Page *made = Mnew_page(reinterpret_cast<LayoutElement *>(spread), 32767, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made, TV_LastNode(spread->pages));
    inSpread.push_back(inSpread.empty() ? 1 : inSpread.back() + 1);
    EXPECT_EQ(numbers(spread), inSpread);
  }
}

TEST_F(OpenSave, HostFunctionsOfPagesSpreadsAndGuides) {
  Document *built = newDocument("Built", "");
  Chapter *empty = Mnew_chapter(&built->le, nullptr);
  ASSERT_NE(empty, nullptr);
  Page *page = Mnew_page(&empty->le, 40000, nullptr);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->number, 1) << "a number past the last record appends";
  // Renumbering follows another rule than creation: a number past the last record is not turned
  // into the next free one but ignored, and the page stays 1.
  const TagItem renumber[] = {{PAGEATTR_Number, 40000}, {TAG_END, 0}};
  Mset_attr(page, renumber);
  EXPECT_EQ(page->number, 1);

  auto *masterpage = static_cast<MasterPage *>(TV_FirstNode(built->le.masterpages));
  MPG *right = Mnew_mpg(masterpage, 0, nullptr);
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(right->side, SIDE_RIGHT);

  // The positions are unsorted and 300 is there twice. They come back sorted and without the
  // repeat, as 100 and 300, which is why the count is 2.
  const int32_t positions[] = {300, 100, 300};
  EXPECT_EQ(Mwrite_guidedata(right, 1, positions, 3), 1);
  MHandle read = TV_MHAlloc(vlmApp, 4, 0);
  // Starts at a value that is not a possible answer here, so a read that never wrote the count
  // would be noticed.
  uint16_t count = 99;
  ASSERT_EQ(Mread_guidedata(right, 1, read, &count), 1);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(static_cast<int32_t *>(read->data)[0], 100);
  EXPECT_EQ(static_cast<int32_t *>(read->data)[1], 300);
  EXPECT_EQ(Mread_guidedata(right, 0, read, &count), 1);
  EXPECT_EQ(count, 0) << "no horizontal guides";
  EXPECT_EQ(Mread_guidedata(right, 2, read, &count), 0);
  TV_MHFree(read);

  VLM_AutoPage(&built->le, 3, nullptr);
  const TagItem sideBySide[] = {{SPREADATTR_Arrangement, 1}, {TAG_END, 0}};
  Spread *spread = Mnew_spread(&built->le, 2, 3, sideBySide);
  ASSERT_NE(spread, nullptr);
  // Plug-ins and records number the arrangement differently: 1 from outside is kept as 2 in the
  // flags and has to come back as 1. Both directions are checked, since two matching mistakes
  // would pass a round trip alone.
  EXPECT_EQ(spread->flags & SPREADFLAG_ARRANGEMENT, 2u) << "stored as HORIZONTAL";
  uint16_t arrangement = 0;
  const TagItem asked[] = {{SPREADATTR_Arrangement, reinterpret_cast<uintptr_t>(&arrangement)}, {TAG_END, 0}};
  EXPECT_EQ(Mget_attr(spread, asked), 1);
  EXPECT_EQ(arrangement, 1);
}

// Numbers and sizes a file hands the host stay within what page records
// hold: a spread or a numbering far past the last record would send the
// page pairing through billions of numbers, and a page past the largest
// one would overflow the layout of its spread.
TEST_F(OpenSave, PageNumbersAndSizesFromAFileStayWithinTheRecords) {
  Document *built = newDocument("Built", "");
  ASSERT_NE(built, nullptr);
  struct Range {
    int32_t first, last;
  };
  // The ranges fail for different reasons: a first page below 1, an end past the last record, an
  // end before the start, a negative start, and both numbers far too large. None of them is cut
  // down to fit; the spread is refused.
  for (const Range bad : {Range{0, 1}, Range{5, 40000}, Range{3, 2}, Range{-1, 2}, Range{0x7FFFFF00, 0x7FFFFF01}})
    EXPECT_EQ(Mnew_spread(&built->le, bad.first, bad.last, nullptr), nullptr) << bad.first << " to " << bad.last;

  Spread *spread = Mnew_spread(&built->le, 1, 2, nullptr);
  ASSERT_NE(spread, nullptr);
  const TagItem far[] = {{SPREADATTR_First, 0x7FFFFF00u}, {SPREADATTR_Last, 0x7FFFFF01u}, {TAG_END, 0}};
  // The call still answers 1 although both values were left out, so the caller cannot tell from
  // the result; the spread itself has to be checked.
  EXPECT_EQ(Mset_attr(spread, far), 1);
  EXPECT_EQ(std::make_pair(spread->first, spread->last), std::make_pair(1, 2)) << "passed over";
  // Only the start is given. It moves from 1 to 5, past the old end of 2, so the end is pulled up
  // to 5 as well.
  const TagItem later[] = {{SPREADATTR_First, 5}, {TAG_END, 0}};
  EXPECT_EQ(Mset_attr(spread, later), 1);
  EXPECT_EQ(std::make_pair(spread->first, spread->last), std::make_pair(5, 5)) << "never ending before it starts";
  // PAGE_LASTRECORD asks for a place after the pages there are. The spread above ends at 5, so
  // this one becomes 6 to 6 and does not land on the limit itself.
  Spread *appended = Mnew_spread(&built->le, PAGE_LASTRECORD, PAGE_LASTRECORD, nullptr);
  ASSERT_NE(appended, nullptr);
  EXPECT_EQ(std::make_pair(appended->first, appended->last), std::make_pair(6, 6)) << "after the last there is";

  HostNumbering numbering{};
  // Unlike a spread's numbers, which are passed over, start and length are cut down to
  // PAGE_LASTRECORD.
  numbering.start = INT32_MAX;
  numbering.length = INT32_MAX;
  const TagItem numbered[] = {{LEATTR_PageNumbering, reinterpret_cast<uintptr_t>(&numbering)}, {TAG_END, 0}};
  EXPECT_EQ(Mset_attr(&built->le, numbered), 1);
  EXPECT_EQ(built->le.pagenumbering.start, PAGE_LASTRECORD);
  EXPECT_EQ(built->le.pagenumbering.length, PAGE_LASTRECORD);

  auto *masterpage = static_cast<MasterPage *>(TV_FirstNode(built->le.masterpages));
  ASSERT_NE(masterpage, nullptr);
  const CBBox before = masterpage->rect;
  // Lengths are in units of 1828800 to the inch, so the first rectangle's right and bottom edges,
  // 15544800 and 20116800, are 8.5 and 11 inches. The largest page accepted here is 200 inches
  // wide, and 201 is refused.
  constexpr int32_t kInch = 1828800;
  struct Rect {
    int32_t v[4];
    bool taken;
  };
  const Rect rects[] = {
      {{1281963059, 0, 15544800, 20116800}, false},  // backwards
      {{0, 0, 0, 20116800}, false},                  // no width
      {{0, 0, 201 * kInch, kInch}, false},           // past the largest page
      {{0, 0, 200 * kInch, 11 * kInch}, true},
  };
  for (const Rect &rect : rects) {
    // Each case starts from the original rectangle, so one that is wrongly accepted cannot hide
    // the result of the next. The call answers 1 either way, and only the comparison shows whether
    // the rectangle was taken.
    masterpage->rect = before;
    const TagItem tags[] = {{MPATTR_Rect, reinterpret_cast<uintptr_t>(rect.v)}, {TAG_END, 0}};
    EXPECT_EQ(Mset_attr(masterpage, tags), 1);
    const CBBox expected = rect.taken ? CBBox{rect.v[0], rect.v[1], rect.v[2], rect.v[3]} : before;
    EXPECT_EQ(std::memcmp(&masterpage->rect, &expected, sizeof expected), 0) << rect.v[0] << " " << rect.v[2];
  }
}

// ------------------------------------------------------------------ merging

TEST_F(OpenSave, AppendingFollowsTheLastPageThatHoldsObjects) {
  Document *target = VLM_TestCreateDocument(5, 0);
  ASSERT_NE(target, nullptr);
  // The box makes page 2 the last one that holds something. Pages 3 to 5 are empty and give way,
  // so the source's pages 1 and 2 arrive as 3 and 4.
  ASSERT_NE(Mnew_box(VLM_FindPage(&target->le, 2), 0, 0, 1828800, 1828800, nullptr), nullptr);
  Document *source = VLM_CreateDocument();
  ASSERT_NE(source, nullptr);
  Page *first = VLM_AutoPage(&source->le, 1, nullptr);
  Page *second = VLM_AutoPage(&source->le, 2, nullptr);
  ASSERT_NE(second, nullptr);

  ASSERT_EQ(VLM_MergeDocuments(target, source, nullptr), 1);
  // The pointers are compared and not just the numbers: the source's pages move into the target
  // and are not copied. The source document then leaves the list, which the count of 1 shows.
  EXPECT_EQ(VLM_FindPage(&target->le, 3), first);
  EXPECT_EQ(VLM_FindPage(&target->le, 4), second);
  EXPECT_EQ(VLM_FindPage(&target->le, 5), nullptr) << "the empty pages 3 to 5 went";
  EXPECT_EQ(TV_CountNodes(gd->documents), 1);
}

TEST_F(OpenSave, MergedStylesAreDroppedWhenEqualAndRenamedWhenNot) {
  Document *target = VLM_TestCreateDocument(1, 0);
  Document *source = VLM_CreateDocument();
  ASSERT_NE(source, nullptr);
  const VStrBuffer body = vstr("Body"), head = vstr("Head");
  // "Body" has the same four bytes in both documents, so the arriving one is dropped. "Head"
  // differs in its last byte, 5 against 4, so both have to stay and the arriving one needs a new
  // name.
  const uint8_t plain[] = {1, 2, 3, 4}, bold[] = {1, 2, 3, 5};
  ASSERT_NE(Mnew_tag(target, 1, 0, asVStr(body), nullptr, plain, sizeof plain), nullptr);
  ASSERT_NE(Mnew_tag(target, 1, 0, asVStr(head), nullptr, plain, sizeof plain), nullptr);
  ASSERT_NE(Mnew_tag(source, 1, 0, asVStr(body), nullptr, plain, sizeof plain), nullptr);
  ASSERT_NE(Mnew_tag(source, 1, 0, asVStr(head), nullptr, bold, sizeof bold), nullptr);
  // Counted after the target has its own two styles, so the one style more after the merge is the
  // differing "Head" alone.
  const int32_t before = TV_CountNodes(target->le.styletags);

  ASSERT_EQ(VLM_MergeDocuments(target, source, nullptr), 1);
  ASSERT_EQ(TV_CountNodes(target->le.styletags), before + 1);
  auto *arrived = static_cast<StyleTag *>(TV_LastNode(target->le.styletags));
  const std::string name = nameOf(arrived->name);
  EXPECT_EQ(name.rfind("Head", 0), 0u) << name;
  // The new name begins with "Head", is longer than that and ends in a digit. The exact number is
  // left open.
  EXPECT_TRUE(name.size() > 4 && std::isdigit(static_cast<unsigned char>(name.back()))) << name;
}

}  // namespace
