// The application record: attributes, wait state and pointers, help, debug
// output and semaphores.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "TalvenorApp.h"
#include "TalvenorApp_testing.h"
#include "TalvenorOS_testing.h"
#include "host.h"
#include "host_testing.h"
#include "settings_fixture.h"

namespace host = talvenor::host;
namespace driver = talvenor::host::test;

namespace {

// Checks the application record by setting attributes through the TV_ calls and comparing both
// what they answer and the fields behind them. Tests on the plain fixture start from a new record
// and free it afterwards, so settings do not pass from one test to the next. Help tests add a
// temporary book and a script in place of the desktop's opener; pointer tests start the no-display
// host and open the framework's resource file before they load pictures. Attribute words holding
// text are turned into strings for comparison, which needs a non-null word, so attributes expected
// to read 0 are compared as numbers.
std::string text(uintptr_t word) { return reinterpret_cast<const char *>(word); }

// A module-instance record as start-up makes one: sharing the lists and
// folders of its application and listed among its children.
apphandle makeChild(apphandle app) {
  // The child starts as a complete record with lists and a folder text of its own. Those are
  // released before the application's pointers replace them, since nothing would refer to them
  // afterwards. From then on both records hold the same pointers, and the parent field is what
  // marks the child as a borrower.
  apphandle child = createapprecord();
  if (!child) return nullptr;
  for (List *AppRecord::*list : {&AppRecord::timerrequests, &AppRecord::filewatches, &AppRecord::resultvariables}) {
    OS_DestroyList(child->*list);
    child->*list = app->*list;
  }
  OS_FreeMemory(child->resourcesfolder);
  child->resourcesfolder = app->resourcesfolder;
  child->parent = app;
  // Records are list nodes themselves, so the child is linked in directly. A test may leave it
  // there: freeing the application in TearDown takes the remaining children with it.
  OS_AddNodeTail(app->children, child);
  return child;
}

// The record is made by the member's initializer, before SetUp runs, so SetUp has only to check
// that it exists; a fatal failure there keeps the test body from running with a null handle. A
// test that frees the record itself must set app to nullptr, or TearDown would free it a second
// time.
class AppRecordTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(app, nullptr); }
  void TearDown() override { freeapprecord(app); }

  // Records one command whether or not recording is switched on. The assertion sits in a void
  // helper, so a failure leaves the helper but not the calling test.
  void addRecordedCommand() { ASSERT_EQ(TV_RecordCmd(TV_BeginCmd(app, "RECORDED")), 1); }

  apphandle app = createapprecord();
};

// Reads a new record before anything is set. The table also covers unassigned tags and TAG_END,
// which must answer 0 rather than fail, and the run of seven AboutCommand tags, which starts at 0
// and then counts 2 to 7.
TEST_F(AppRecordTest, ConstantsAndDefaults) {
  struct Case {
    uint32_t tag;
    uintptr_t value;
  } cases[] = {
      {APPATTR_ScreenWidth, 800},
      {APPATTR_ScreenHeight, 600},
      {APPATTR_ScreenDepth, 24},
      {APPATTR_ScreenValue, 2},
      {APPATTR_ScreenFlag, 1},
      {APPATTR_UserData, 0},
      {APPATTR_ResolutionX, 72},
      {APPATTR_ResolutionY, 72},
      {APPATTR_RecordMacro, 0},
      {APPATTR_Quit, 0},
      {APPATTR_ArgKeywords, 0},
      {APPATTR_ArgDefaults, 0},
      {APPATTR_MacroTable, 0},
      {APPATTR_Callback, 0},
      {APPATTR_Const16, 16},
      {APPATTR_Const17, 16},
      {APPATTR_ErrorNumber, 0},
      {APPATTR_ErrorDetail, 0},
      {APPATTR_ErrorText, 0},
      {APPATTR_Const1B, 1},
      {APPATTR_Const1C, 1},
      {APPATTR_Number1D, 0},
      {APPATTR_Number1E, 0},
      {APPATTR_AboutCommand, 0},
      {APPATTR_AboutCommand + 1, 2},
      {APPATTR_AboutCommand + 2, 3},
      {APPATTR_AboutCommand + 3, 4},
      {APPATTR_AboutCommand + 4, 5},
      {APPATTR_AboutCommand + 5, 6},
      {APPATTR_AboutCommand + 6, 7},
      {APPATTR_MenuBar, APP_NONE16},
      {APPATTR_FontSubmenuItem, APP_NONE16},
      {APPATTR_Flag2E, 1},
      {APPATTR_MsgUserData, 0},
      {APPATTR_CursorFlashOn, 0},
      {APPATTR_CursorFlashOff, 0},
      {APPATTR_Creator, 0},
      {APPATTR_FileType, 0},
      {APPATTR_FontMenu, APP_NONE16},
      {APPATTR_FontNames, 0},
      {APPATTR_Number38, 0},
      {APPATTR_CanPlayExternal, 0},
      {APPATTR_Locale, 0x656E5553},
      {APPATTR_PrefsCommand, 0},
      {APPATTR_AppMacroTable, 0},
      {APPATTR_DefaultTheme, 0},
      {TAG_USER + 0x11, 0},
      {TAG_USER + 0x34, 0},
      {TAG_USER + 0x49, 0},
      {TAG_USER, 0},
      {TAG_END, 0},
  };
  for (const Case &c : cases) EXPECT_EQ(TV_GetAppAttr(app, c.tag), c.value) << std::hex << c.tag;

  // These texts are empty strings when unset, not null, so callers can read them without a check.
  for (uint32_t tag : {APPATTR_Author, APPATTR_Version, APPATTR_Copyright, APPATTR_Date, APPATTR_ScreenText,
                       APPATTR_PortName, APPATTR_HelpFolder})
    EXPECT_EQ(text(TV_GetAppAttr(app, tag)), "") << std::hex << tag;
  EXPECT_EQ(text(TV_GetAppAttr(app, APPATTR_ProgramFolder)), programFolder());

  // A new record already asks for and shows the busy pointer, although its wait count is 0; the
  // arrow appears once someone asks for it.
  EXPECT_EQ(app->requestedpointer, POINTER_BUSY);
  EXPECT_EQ(app->shownpointer, POINTER_BUSY);
  EXPECT_EQ(app->pickedfontitem, -1);
  EXPECT_EQ(app->checkedfontitem, -1);
  EXPECT_EQ(app->randomstate, 0u);
  EXPECT_EQ(app->debugready, 0);
  // Without a record even a constant attribute answers 0, not its usual 16.
  EXPECT_EQ(TV_GetAppAttr(nullptr, APPATTR_Const16), 0u);
}

// The expectation is worked out from the environment at run time, so the test holds with or
// without the variable. A variable that is set but empty counts as not set.
TEST_F(AppRecordTest, ResourcesFolderComesFromTheEnvironmentOrTheProgram) {
  const char *resources = std::getenv("TALVENOR_RESOURCES");
  ASSERT_NE(app->resourcesfolder, nullptr);
  EXPECT_EQ(std::string(app->resourcesfolder), resources && *resources ? resources : programFolder());
}

// Null brings back the default name, while an empty string is a name in its own right and stays
// empty.
TEST_F(AppRecordTest, NameDefaultsToUntitled) {
  struct Case {
    const char *set;
    const char *read;
  } cases[] = {{"Vellumet5", "Vellumet5"}, {nullptr, "Untitled"}, {"", ""}};
  for (const Case &c : cases) {
    TV_SetAppAttr(app, APPATTR_Name, c.set, TAG_END);
    EXPECT_EQ(text(TV_GetAppAttr(app, APPATTR_Name)), c.read);
  }
}

// The second number is the count of bytes kept. For the date, lengths 30, 31, 32 and 531 are
// tried: the first two come back whole and the other two come back as 31 bytes. The small steps
// around the limit catch a cut that is off by one. Null then empties the field.
TEST_F(AppRecordTest, TextsAreCutToTheirFields) {
  struct Case {
    uint32_t tag;
    size_t keeps;
  } cases[] = {
      {APPATTR_Author, 255}, {APPATTR_Version, 63},  {APPATTR_Copyright, 255},
      {APPATTR_Date, 31},    {APPATTR_PortName, 63},
  };
  for (const Case &c : cases) {
    for (size_t length : {c.keeps - 1, c.keeps, c.keeps + 1, c.keeps + 500}) {
      const std::string value(length, 'a');
      TV_SetAppAttr(app, c.tag, value.c_str(), TAG_END);
      EXPECT_EQ(text(TV_GetAppAttr(app, c.tag)), value.substr(0, c.keeps)) << std::hex << c.tag << " " << length;
    }
    TV_SetAppAttr(app, c.tag, nullptr, TAG_END);
    EXPECT_EQ(text(TV_GetAppAttr(app, c.tag)), "") << std::hex << c.tag;
  }
}

// The date keeps 31 bytes. Thirty letters and a 2-byte character make 32, and a plain cut at 31
// would leave half a character, so the whole character goes and 30 bytes remain. With 31 letters
// the character starts right at the cut and the letters fill the field. The literal in the third
// case is split because the b would otherwise be read as part of the hex escape.
TEST_F(AppRecordTest, CutTextsKeepWholeCharacters) {
  const std::string ascii(30, 'a');
  struct Case {
    std::string set, read;
  } cases[] = {
      {ascii + "\xC3\xA9", ascii},         // the 2-byte character would end at byte 32
      {ascii + "b\xC3\xA9", ascii + "b"},  // it starts at the cut
      {ascii + "\xC3\xA9"
               "b",
       ascii},  // cut after its first byte
      {"a" + ascii + "\xC3\xA9", "a" + ascii},
  };
  for (const Case &c : cases) {
    TV_SetAppAttr(app, APPATTR_Date, c.set.c_str(), TAG_END);
    EXPECT_EQ(text(TV_GetAppAttr(app, APPATTR_Date)), c.read);
  }
}

// Shows the width of each field by what survives. A 16-bit field keeps the low half, so 0x10060
// reads back as 0x60; the error detail keeps 32 bits without sign extension; the user data holds a
// full pointer-sized word. Quit turns a nonzero value into its flag, so 5 reads as APPFLAG_QUIT.
TEST_F(AppRecordTest, StoredNumbersReadBack) {
  struct Case {
    uint32_t tag;
    uintptr_t set, read;
  } cases[] = {
      {APPATTR_ResolutionX, 0x10060, 0x60},
      {APPATTR_ResolutionY, 300, 300},
      {APPATTR_ErrorNumber, 1009, 1009},
      {APPATTR_ErrorDetail, 0xFFFFFFFF, 0xFFFFFFFF},
      {APPATTR_Number1D, 7, 7},
      {APPATTR_Number1E, 8, 8},
      {APPATTR_AboutCommand, 100, 100},
      {APPATTR_AboutCommand + 6, 0x1FFFF, 0xFFFF},
      {APPATTR_FontSubmenuItem, 12, 12},
      {APPATTR_Flag2E, 0, 1},
      {APPATTR_MsgUserData, 0x12345678, 0x12345678},
      {APPATTR_CursorFlashOn, 30, 30},
      {APPATTR_CursorFlashOff, 20, 20},
      {APPATTR_Creator, 0x564C4D35, 0x564C4D35},
      {APPATTR_FileType, 0x444F4320, 0x444F4320},
      {APPATTR_FontMenu, 140, 140},
      {APPATTR_Number38, 38, 38},
      {APPATTR_PrefsCommand, 9, 9},
      {APPATTR_Quit, 5, APPFLAG_QUIT},
      {APPATTR_Quit, 0, 0},
      {APPATTR_UserData, UINTPTR_MAX - 7, UINTPTR_MAX - 7},
  };
  for (const Case &c : cases) {
    TV_SetAppAttr(app, c.tag, c.set, TAG_END);
    EXPECT_EQ(TV_GetAppAttr(app, c.tag), c.read) << std::hex << c.tag;
  }
}

TEST_F(AppRecordTest, ReadOnlyAttributesIgnoreSetting) {
  const uint32_t tags[] = {APPATTR_ScreenWidth, APPATTR_ScreenHeight,    APPATTR_ScreenDepth,
                           APPATTR_ScreenValue, APPATTR_ScreenFlag,      APPATTR_Const16,
                           APPATTR_Const1B,     APPATTR_CanPlayExternal, APPATTR_ScreenText};
  // The values are noted first because some belong to the screen or the build, not to this test.
  // The word passed in is a string's address, so a setter that took it either as a number or as
  // text would show up.
  std::vector<uintptr_t> before;
  for (uint32_t tag : tags) before.push_back(TV_GetAppAttr(app, tag));
  for (uint32_t tag : tags) TV_SetAppAttr(app, tag, "1234", TAG_END);
  for (size_t i = 0; i < std::size(tags); ++i) EXPECT_EQ(TV_GetAppAttr(app, tags[i]), before[i]) << std::hex << tags[i];
  // For a text attribute the comparison above sees only the address, which would stay the same if
  // the buffer were overwritten; the content is therefore checked too.
  EXPECT_EQ(text(TV_GetAppAttr(app, APPATTR_ScreenText)), "");

  // These attributes go the other way: they can be set but read as 0. The keyword array is kept by
  // address, not copied, so a caller has to keep it alive for as long as the record uses it.
  const char *keys[] = {"PAGE", nullptr};
  TV_SetAppAttr(app, APPATTR_ArgKeywords, keys, APPATTR_DefaultTheme, "Dark", TAG_END);
  EXPECT_EQ(app->argkeywords, keys);
  EXPECT_EQ(TV_GetAppAttr(app, APPATTR_ArgKeywords), 0u);
  EXPECT_EQ(TV_GetAppAttr(app, APPATTR_DefaultTheme), 0u);
}

// Setting stores the value as given, cut to 16 bits; it is the read that replaces it with 1. The
// order of the three checks matters, since looking at the field after the read would no longer
// show what was set.
TEST_F(AppRecordTest, Flag2EReadsOneWhateverWasSet) {
  for (uintptr_t set : {0u, 1u, 2u, 0xFFFFu}) {
    TV_SetAppAttr(app, APPATTR_Flag2E, set, TAG_END);
    EXPECT_EQ(app->flag2e, static_cast<uint16_t>(set));
    EXPECT_EQ(TV_GetAppAttr(app, APPATTR_Flag2E), 1u);
    EXPECT_EQ(app->flag2e, 1);
  }
}

TEST_F(AppRecordTest, LocaleWithoutArgumentIsUSEnglish) {
  EXPECT_EQ(TV_GetAppAttr(app, APPATTR_Locale), 0x656E5553u);
  // The code packs two language letters and two country letters, first letter in the highest byte:
  // e, n, U and S give 0x656E5553.
  EXPECT_EQ(TV_GetAppAttr(app, APPATTR_Locale), uintptr_t{'e'} << 24 | uintptr_t{'n'} << 16 | 'U' << 8 | 'S');
}

// The locale is kept as the language text of RSRCLOCALE, the argument the
// resources read, and read back as its code.
TEST_F(AppRecordTest, LocaleIsKeptAsTheLanguageArgument) {
  struct Case {
    uint32_t set;
    const char *stored;
    uint32_t read;
  } cases[] = {
      {RSRC_LANG_DE, "de", RSRC_LANG_DE},    {RSRC_LANG_ENGB, "en_GB", RSRC_LANG_ENGB},
      {RSRC_LANG_FR, "fr", RSRC_LANG_FR},    {0x70744252, "pt_BR", 0x70744252},  // "ptBR"
      {0x6E6C0000, "nl", 0x6E6C0000},                                            // two letters
      {0x41424344, "en_US", RSRC_LANG_ENUS},                                     // "ABCD" names no language
      {0, "en_US", RSRC_LANG_ENUS},
  };
  // Each code makes the round trip through text. 0x70744252 is stored as pt_BR and read back
  // unchanged; a code whose low half is 0 has no country and becomes two letters, as with nl.
  // Codes that name no language, 0 among them, end up as en_US.
  for (const Case &c : cases) {
    TV_SetAppAttr(app, APPATTR_Locale, c.set, TAG_END);
    EXPECT_STREQ(TV_GetAppArgData(app, "RSRCLOCALE", 1), c.stored) << std::hex << c.set;
    EXPECT_EQ(TV_GetAppAttr(app, APPATTR_Locale), c.read) << std::hex << c.set;
  }
  // The words start with the keyword itself; there is no program name in front. Setting them this
  // way bypasses the attribute, so the read has to parse the text: de_AT gives the letters d, e, A
  // and T.
  const char *words[] = {"RSRCLOCALE", "de_AT"};
  TV_SetAppArgCV(app, 2, words);
  EXPECT_EQ(TV_GetAppAttr(app, APPATTR_Locale), 0x64654154u) << "a language text given as an argument";
  words[1] = "German";
  TV_SetAppArgCV(app, 2, words);
  EXPECT_EQ(TV_GetAppAttr(app, APPATTR_Locale), RSRC_LANG_ENUS) << "a text that names no language";
}

// Follows the recorded list through off, on, on again, off and on. The list is emptied by the
// change from off to on, not by the value: the 7 given while recording is already on must leave
// the one new command in place.
TEST_F(AppRecordTest, RecordingEmptiesTheMacroOnlyWhenSwitchedOn) {
  addRecordedCommand();
  addRecordedCommand();
  TV_SetAppAttr(app, APPATTR_RecordMacro, 1, TAG_END);
  EXPECT_EQ(TV_GetAppAttr(app, APPATTR_RecordMacro), 1u);
  EXPECT_EQ(OS_CountNodes(app->recordedmacro), 0);

  addRecordedCommand();
  TV_SetAppAttr(app, APPATTR_RecordMacro, 7, TAG_END);
  EXPECT_EQ(OS_CountNodes(app->recordedmacro), 1) << "already on: the recording goes on";

  TV_SetAppAttr(app, APPATTR_RecordMacro, 0, TAG_END);
  EXPECT_EQ(TV_GetAppAttr(app, APPATTR_RecordMacro), 0u);
  EXPECT_EQ(OS_CountNodes(app->recordedmacro), 1) << "switching off keeps the macro";

  TV_SetAppAttr(app, APPATTR_RecordMacro, 1, TAG_END);
  EXPECT_EQ(OS_CountNodes(app->recordedmacro), 0);
}

// Ids in one call are compared with the id the record had when the call began, not with the tag
// before. Starting at 5, the list 6, 7, 5 ends at 7, because the final 5 equals the starting id
// and is passed over. Starting at none, the list 5, none ends at 5 for the same reason.
TEST_F(AppRecordTest, MenuBarChangesOnlyOnADifferentId) {
  struct Case {
    const char *what;
    uint16_t before;
    std::vector<uintptr_t> ids;
    uint16_t after;
  } cases[] = {
      {"a new id is built", APP_NONE16, {5}, 5},
      {"the current id changes nothing", 5, {5}, 5},
      {"none frees the menu bar", 5, {APP_NONE16}, APP_NONE16},
      {"a repeat of the current id is not a change", APP_NONE16, {5, APP_NONE16}, 5},
      {"the last differing id wins", 5, {6, 7, 5}, 7},
      {"ids are 16-bit", APP_NONE16, {0x10009}, 9},
  };
  // A bar is built, and its id kept, only from a MENU resource of that id.
  char file[] = "/tmp/talvenor-menubars-XXXXXX";
  // The file gets a unique name from mkstemp and is unlinked as soon as the resource handle
  // exists, ahead of the check on that handle, so a failed test leaves nothing behind in the
  // folder.
  const int fd = mkstemp(file);
  ASSERT_GE(fd, 0);
  const std::string menus = "MENU #5\nMENU #6\nMENU #7\nMENU #9\n";
  ASSERT_EQ(write(fd, menus.data(), menus.size()), static_cast<ssize_t>(menus.size()));
  close(fd);
  app->rsrc = RSRC_CreateRsrcHandle(app, file);
  unlink(file);
  ASSERT_NE(app->rsrc, nullptr);
  for (const Case &c : cases) {
    // Each case first brings the record to its own starting id, so the outcome of the case before
    // does not matter. The assertion stops the test if that start was not reached, since the
    // result after it would mean nothing.
    TV_SetAppAttr(app, APPATTR_MenuBar, c.before, TAG_END);
    ASSERT_EQ(TV_GetAppAttr(app, APPATTR_MenuBar), c.before) << c.what;
    std::vector<TagItem> tags;
    for (uintptr_t id : c.ids) tags.push_back({APPATTR_MenuBar, id});
    tags.push_back({TAG_END, 0});
    TV_SetAppAttrA(app, tags.data());
    EXPECT_EQ(TV_GetAppAttr(app, APPATTR_MenuBar), c.after) << c.what;
  }
  TV_SetAppAttr(app, APPATTR_MenuBar, 8, TAG_END);
  EXPECT_EQ(TV_GetAppAttr(app, APPATTR_MenuBar), APP_NONE16) << "no MENU 8: no bar";
  // The test opened the handle, so it closes it and clears the field before TearDown frees the
  // record; otherwise the record would still point at a destroyed handle.
  RSRC_DestroyRsrcHandle(static_cast<RsrcHandle *>(app->rsrc));
  app->rsrc = nullptr;
}

TEST_F(AppRecordTest, ControlTagsAreHonoured) {
  TagItem more[] = {{APPATTR_Version, reinterpret_cast<uintptr_t>("2.0")}, {TAG_END, 0}};
  TagItem tags[] = {{TAG_SKIP, 1},
                    {APPATTR_Author, reinterpret_cast<uintptr_t>("skipped")},
                    {TAG_IGNORE, 0},
                    {APPATTR_Date, reinterpret_cast<uintptr_t>("2024")},
                    {TAG_MORE, reinterpret_cast<uintptr_t>(more)},
                    {APPATTR_Copyright, reinterpret_cast<uintptr_t>("after more")},
                    {TAG_END, 0}};
  TV_SetAppAttrA(app, tags);
  EXPECT_EQ(text(TV_GetAppAttr(app, APPATTR_Author)), "");
  EXPECT_EQ(text(TV_GetAppAttr(app, APPATTR_Date)), "2024");
  EXPECT_EQ(text(TV_GetAppAttr(app, APPATTR_Version)), "2.0");
  EXPECT_EQ(text(TV_GetAppAttr(app, APPATTR_Copyright)), "");
  TV_SetAppAttrA(app, nullptr);
  TV_SetAppAttrA(nullptr, tags);
}

// The array has room for 20 items, of which one is the end marker, so 19 pairs survive. The
// nineteenth sets the number to 19; the twentieth pair, for the other attribute, is dropped and
// reported, and that attribute stays 0.
TEST_F(AppRecordTest, VariableFormReportsDroppedPairs) {
  const uint32_t t = APPATTR_Number1D;
  testing::internal::CaptureStdout();
  TV_SetAppAttr(app, t, 1, t, 2, t, 3, t, 4, t, 5, t, 6, t, 7, t, 8, t, 9, t, 10, t, 11, t, 12, t, 13, t, 14, t, 15, t,
                16, t, 17, t, 18, t, 19, APPATTR_Number1E, 20, TAG_END);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "TV_SetAppAttr buffer overflow 20\n");
  EXPECT_EQ(TV_GetAppAttr(app, APPATTR_Number1D), 19u);
  EXPECT_EQ(TV_GetAppAttr(app, APPATTR_Number1E), 0u);
}

// The caller's own table is sorted in place and kept by address, so it must be writable and
// outlive its use. The order ignores case: Alpha comes before ALPHA2, where a byte comparison
// would reverse them. The entry with a null name ends the table and is not counted.
TEST_F(AppRecordTest, CommandTablesAreSortedAndCounted) {
  MacroCommand table[] = {
      {"zoom", nullptr}, {"Alpha", nullptr}, {"beta", nullptr}, {"ALPHA2", nullptr}, {nullptr, nullptr}};
  testing::internal::CaptureStdout();
  TV_SetAppAttr(app, APPATTR_MacroTable, table, TAG_END);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "sortmacrotable count:4\n");
  EXPECT_EQ(TV_GetAppAttr(app, APPATTR_MacroTable), reinterpret_cast<uintptr_t>(table));
  EXPECT_EQ(app->macrocount, 4u);
  std::vector<std::string> names;
  for (const MacroCommand &entry : table)
    if (entry.name) names.push_back(entry.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "ALPHA2", "beta", "zoom"}));

  AppMacroCommand second[] = {{"b", nullptr}, {"A", nullptr}, {nullptr, nullptr}};
  testing::internal::CaptureStdout();
  TV_SetAppAttr(app, APPATTR_AppMacroTable, second, TAG_END);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "sortmacrotable count:2\n");
  EXPECT_EQ(app->appmacrocount, 2u);
  EXPECT_STREQ(second[0].name, "A");

  // A table that starts with the null name is empty: nothing is sorted or reported, and the entry
  // behind the terminator stays as it was. A null table likewise sets the count to 0.
  AppMacroCommand empty[] = {{nullptr, nullptr}, {"x", nullptr}};
  testing::internal::CaptureStdout();
  TV_SetAppAttr(app, APPATTR_MacroTable, nullptr, APPATTR_AppMacroTable, empty, TAG_END);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(app->macrocount, 0u);
  EXPECT_EQ(app->appmacrocount, 0u);
  EXPECT_STREQ(empty[1].name, "x");
}

TEST_F(AppRecordTest, FontNamesAreCopied) {
  List *names = OS_CreateListA(nullptr);
  std::string first = "Helvetica";
  OS_CreateNode(0, NODEATTR_Name, first.c_str(), NODEATTR_UserData, 10, NODEATTR_AddTail, names, TAG_END);
  OS_CreateNode(0, NODEATTR_Name, "Times", NODEATTR_UserData, 11, NODEATTR_AddTail, names, TAG_END);
  TV_SetAppAttr(app, APPATTR_FontNames, names, TAG_END);
  // The source text is changed and the source list destroyed before the record is read, so names
  // merely pointed at instead of copied would show up here.
  first = "changed";
  OS_DestroyList(names);

  auto *copy = reinterpret_cast<List *>(TV_GetAppAttr(app, APPATTR_FontNames));
  ASSERT_EQ(OS_CountNodes(copy), 2);
  void *node = OS_FirstNode(copy);
  EXPECT_EQ(text(OS_GetNodeAttr(node, NODEATTR_Name)), "Helvetica");
  EXPECT_EQ(OS_GetNodeAttr(node, NODEATTR_UserData), 10u);
  EXPECT_EQ(text(OS_GetNodeAttr(OS_NextNode(node), NODEATTR_Name)), "Times");

  // Handing the record its own list is the awkward case: emptying the list before copying would
  // lose the names. Null does empty it, but the list itself stays at the same address.
  TV_SetAppAttr(app, APPATTR_FontNames, copy, TAG_END);
  EXPECT_EQ(OS_CountNodes(copy), 2) << "the record's own list keeps its names";
  TV_SetAppAttr(app, APPATTR_FontNames, nullptr, TAG_END);
  EXPECT_EQ(TV_GetAppAttr(app, APPATTR_FontNames), reinterpret_cast<uintptr_t>(copy));
  EXPECT_EQ(OS_CountNodes(copy), 0);
}

// The cases run in order and build on each other: the refused path and the value -21 both have to
// leave /opt/v5 from the first case. A help folder below the resources is read back relative to
// them. The comparison must stop at a path separator: with resources in /r, the path /r/Manual
// reads as Manual, but /rHelp stays whole.
TEST_F(AppRecordTest, FoldersTakePathsWhole) {
  const std::string base = app->resourcesfolder;
  const std::string tooLong = "/" + std::string(300, 'x'), manual = base + "/Manual", prefixed = base + "Help";
  struct Case {
    const char *what;
    uint32_t tag;
    uintptr_t set;
    std::string read;
  } cases[] = {
      {"a program folder path", APPATTR_ProgramFolder, reinterpret_cast<uintptr_t>("/opt/v5"), "/opt/v5"},
      {"a path too long is refused", APPATTR_ProgramFolder, reinterpret_cast<uintptr_t>(tooLong.c_str()), "/opt/v5"},
      {"-21 is the program folder itself", APPATTR_ProgramFolder, static_cast<uintptr_t>(-21), "/opt/v5"},
      {"folder 0 is the empty path", APPATTR_ProgramFolder, 0, ""},
      {"help below the resources", APPATTR_HelpFolder, reinterpret_cast<uintptr_t>(manual.c_str()), "Manual"},
      {"help elsewhere", APPATTR_HelpFolder, reinterpret_cast<uintptr_t>("/usr/share/help"), "/usr/share/help"},
      {"a name sharing the prefix is not below", APPATTR_HelpFolder, reinterpret_cast<uintptr_t>(prefixed.c_str()),
       prefixed},
  };
  for (const Case &c : cases) {
    TV_SetAppAttr(app, c.tag, c.set, TAG_END);
    EXPECT_EQ(text(TV_GetAppAttr(app, c.tag)), c.read) << c.what;
  }
}

// Freeing a record clears the global handle only if it is the one the global refers to. Both
// records are gone by the end, so the member is cleared for TearDown.
TEST_F(AppRecordTest, GlobalRecordIsForgottenWithIt) {
  apphandle other = createapprecord();
  globalah = other;
  freeapprecord(app);
  EXPECT_EQ(globalah, other);
  freeapprecord(other);
  EXPECT_EQ(globalah, nullptr);
  app = nullptr;
}

TEST_F(AppRecordTest, RecordsSurviveAllocationFailure) {
  freeapprecord(app);
  app = nullptr;
  // Lets 0, then 1, up to 39 allocations succeed, so that the failure moves through creation and
  // then through the calls below. One allocation is enough to get a record, perhaps with parts
  // missing, and the calls and the freeing must cope with those gaps. With 0 there is no record,
  // and freeing null has to work.
  for (int32_t allowed = 0; allowed < 40; ++allowed) {
    OS_TestFailAllocationsAfter(allowed);
    apphandle record = createapprecord();
    if (record) {
      // A book that is not there: the shipped one would start the desktop's
      // opener on every round.
      TV_SetAppAttr(record, APPATTR_Name, "Low", APPATTR_RecordMacro, 1, APPATTR_FontNames, record->windows,
                    APPATTR_HelpFolder, "/nonexistent/help", TAG_END);
      TV_AppWaitState(record, 1);
      TV_AppWaitState(record, 0);
      TV_CreateSemaphore(record, "S");
      TV_Help(record, nullptr, "index.html", nullptr);
    }
    freeapprecord(record);
    EXPECT_EQ(record != nullptr, allowed > 0) << allowed;
  }
  // The limit is global; -1 lifts it, and without this the tests that follow would run out of
  // memory.
  OS_TestFailAllocationsAfter(-1);
}

// ------------------------------------------------------------ wait state

TEST_F(AppRecordTest, NestedWaitsNeedAsManyLeaves) {
  TV_SetAppPointer(app, POINTER_ARROW);
  TV_AppWaitState(app, 1);
  TV_AppWaitState(app, 1);
  EXPECT_EQ(app->shownpointer, POINTER_BUSY);
  TV_AppWaitState(app, 0);
  EXPECT_EQ(app->busycount, 1u);
  EXPECT_EQ(app->shownpointer, POINTER_BUSY);
  TV_AppWaitState(app, 0);
  EXPECT_EQ(app->busycount, 0u);
  EXPECT_EQ(app->shownpointer, POINTER_ARROW);

  TV_AppWaitState(app, 0);
  EXPECT_EQ(app->busycount, 0u) << "an extra leave keeps the count at 0";
  TV_AppWaitState(app, 1);
  EXPECT_EQ(app->busycount, 1u);
  TV_AppWaitState(nullptr, 1);
}

// The call answers the pointer asked for before, not the one on show. During the wait the busy
// pointer is displayed, yet asking for the cross answers the arrow; the cross is remembered and
// appears when the wait ends.
TEST_F(AppRecordTest, PointerAskedForWhileWaitingShowsAfterTheWait) {
  EXPECT_EQ(TV_SetAppPointer(app, POINTER_ARROW), POINTER_BUSY);
  TV_AppWaitState(app, 1);
  EXPECT_EQ(TV_SetAppPointer(app, POINTER_CROSS), POINTER_ARROW);
  EXPECT_EQ(app->shownpointer, POINTER_BUSY);
  TV_AppWaitState(app, 0);
  EXPECT_EQ(app->shownpointer, POINTER_CROSS);

  EXPECT_EQ(TV_SetAppPointer(app, POINTER_HIDDEN), POINTER_CROSS);
  EXPECT_EQ(app->shownpointer, POINTER_HIDDEN);
  TV_SetAppPointer(app, POINTER_ROTATE);
  EXPECT_EQ(app->shownpointer, POINTER_ROTATE);
  TV_SetAppPointer(app, 999);
  EXPECT_EQ(app->shownpointer, 999) << "an unknown id is asked for, shown as the arrow";
  EXPECT_EQ(TV_SetAppPointer(nullptr, POINTER_ARROW), 0);
}

// A wait entered on the module counts on both records and is left on both. The other way round, a
// wait on the application leaves the module's count at 0, but still holds back a pointer the
// module asks for.
TEST_F(AppRecordTest, ModuleWaitHoldsItsApplication) {
  apphandle child = makeChild(app);
  ASSERT_NE(child, nullptr);
  TV_SetAppPointer(app, POINTER_ARROW);
  TV_AppWaitState(child, 1);
  EXPECT_EQ(child->busycount, 1u);
  EXPECT_EQ(app->busycount, 1u);
  EXPECT_EQ(app->shownpointer, POINTER_BUSY);

  TV_AppWaitState(child, 0);
  EXPECT_EQ(app->busycount, 0u);
  EXPECT_EQ(app->shownpointer, POINTER_ARROW);

  TV_SetAppPointer(child, POINTER_ARROW);
  TV_AppWaitState(app, 1);
  EXPECT_EQ(child->busycount, 0u);
  TV_SetAppPointer(child, POINTER_IBEAM);
  EXPECT_EQ(child->shownpointer, POINTER_ARROW) << "the application waits, so the module's pointer waits too";
}

// Freeing the first child must unlink it from the application's list, or the later walk of that
// list would reach freed memory. The second child, with a semaphore of its own, is left for
// TearDown to free along with the application.
TEST_F(AppRecordTest, ModuleRecordsAreFreedFirstOrWithTheApplication) {
  apphandle first = makeChild(app);
  apphandle second = makeChild(app);
  ASSERT_NE(second, nullptr);
  TV_CreateSemaphore(second, "own");
  freeapprecord(first);
  EXPECT_EQ(OS_CountNodes(app->children), 1);
  EXPECT_EQ(OS_FirstNode(app->children), second);
}

// ------------------------------------------------------------------ help

// A help book in a folder of the test's own and, as the desktop's opener, a
// script on PATH that writes down the arguments it was started with.
class HelpTest : public TempFolder {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    // The base class comes first because path() refers to the folder it makes.
    TempFolder::SetUp();
    ASSERT_NE(app, nullptr);
    fs::create_directories(path("book/sub"));
    fs::create_directories(path("bin"));
    for (const char *page : {"book/index.html", "book/My Page.html", "book/-n.html", "outside.html"})
      writeFile(path(page), "<html/>");
    // The link lies inside the book but leads out of it, so a check on the name alone would let it
    // through.
    fs::create_symlink(path("outside.html"), path("book/link.html"));
    // The script writes the number of arguments and then one argument per line, which shows an
    // address that was split in two. It uses the absolute path of the shell and built-in commands,
    // since the search path is about to be narrowed.
    writeFile(path("bin/xdg-open"), "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" + path("opened") + "\"\n");
    fs::permissions(path("bin/xdg-open"), fs::perms::owner_all);
    // The search path is replaced by the test's folder alone, so that the real desktop opener
    // cannot be started. The holder is optional so that the change can begin here, once the folder
    // exists.
    search_.emplace("PATH", path("bin"));
    // The path is resolved in case the temporary folder is itself reached through a link; the
    // expected addresses are built from the resolved form.
    book = fs::canonical(path("book")).string();
    TV_SetAppAttr(app, APPATTR_HelpFolder, book.c_str(), TAG_END);
  }

  void TearDown() override {
    freeapprecord(app);
    search_.reset();
    TempFolder::TearDown();
  }

  // The arguments the opener got from one call, each on a line after their
  // count; empty when no opener was started.
  std::string opened(const std::string &page, const char *anchor, int32_t &answer) {
    // Removes what an earlier call left, so that old output cannot pass for new.
    std::filesystem::remove(path("opened"));
    answer = TV_Help(app, nullptr, page.c_str(), anchor);
    int status = 0;
    // The wait fails when there is no child process, which is how the helper learns that no opener
    // was started. Otherwise it waits for the script to end before its output is read. This relies
    // on TV_Help starting the opener as a direct child and not collecting it.
    if (waitpid(-1, &status, 0) < 0) return "";
    return readFile(path("opened")).value_or("<nothing written>");
  }

  apphandle app = createapprecord();
  std::string book;

 private:
  std::optional<ScopedEnv> search_;
};

// Only a file inside the book is shown, however it is named; the opener gets
// it as one file address, built here, whatever characters the name holds.
TEST_F(HelpTest, OnlyPagesInsideTheBookReachTheOpener) {
  const std::string address = "file://" + book;
  struct Case {
    std::string page;
    const char *anchor;
    std::string shown;  // the address, or empty when nothing is shown
  } cases[] = {
      {"index.html", nullptr, address + "/index.html"},
      {"My Page.html", "part 2", address + "/My%20Page.html#part%202"},
      {"-n.html", nullptr, address + "/-n.html"},
      {"sub", nullptr, ""},
      {"missing.html", nullptr, ""},
      {"../outside.html", nullptr, ""},
      {"link.html", nullptr, ""},
      {book + "/index.html", "top", address + "/index.html#top"},
      {path("outside.html"), nullptr, ""},
      {"file://" + book + "/My%20Page.html#intro", nullptr, address + "/My%20Page.html#intro"},
      {"FILE://localhost" + book + "/index.html#intro", "given", address + "/index.html#given"},
      {"file://elsewhere" + book + "/index.html", nullptr, ""},
      {"file://" + book + "/index.html%00.txt", nullptr, ""},
      {"file://" + book + "/%2e%2e/outside.html", nullptr, ""},
      {"file://" + book + "/index.html%", nullptr, ""},
      {"http://example.com/index.html", nullptr, ""},
  };
  for (const Case &c : cases) {
    int32_t answer = -1;
    const std::string arguments = opened(c.page, c.anchor, answer);
    EXPECT_EQ(answer, c.shown.empty() ? 0 : 1) << c.page;
    EXPECT_EQ(arguments, c.shown.empty() ? "" : "1\n" + c.shown + "\n") << c.page;
  }
}

// The descriptor is opened without the close-on-exec flag, so a started program would normally
// inherit it. The script looks for the same number among its own descriptors and writes down what
// it finds.
TEST_F(HelpTest, TheOpenerGetsNoneOfTheProgramsFiles) {
  const int held = open(path("held").c_str(), O_CREAT | O_WRONLY, 0600);  // inherited unless closed
  ASSERT_GT(held, STDERR_FILENO);
  writeFile(path("bin/xdg-open"), "#!/bin/sh\nif [ -e /proc/$$/fd/" + std::to_string(held) +
                                      " ]; then echo held; else echo closed; fi > \"" + path("opened") + "\"\n");
  int32_t answer = -1;
  EXPECT_EQ(opened("index.html", nullptr, answer), "closed\n");
  EXPECT_EQ(answer, 1);
  close(held);
}

TEST_F(HelpTest, WithoutABookAnOpenerOrAPageNothingIsShown) {
  int32_t answer = -1;
  {
    // The folder is empty, so no opener can be found in it. The block limits the change, and the
    // checks after it have the test's script on the path again.
    ScopedEnv noOpener("PATH", path("book/sub"));
    EXPECT_EQ(opened("index.html", nullptr, answer), "");
    EXPECT_EQ(answer, 0) << "no opener to start";
  }
  EXPECT_EQ(TV_Help(app, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(TV_Help(nullptr, nullptr, "index.html", nullptr), 0);
  TV_SetAppAttr(app, APPATTR_HelpFolder, path("missing").c_str(), TAG_END);
  // The page itself exists, so the refusal comes from the missing book folder. None of these
  // failures may leave an error text behind.
  EXPECT_EQ(opened(book + "/index.html", nullptr, answer), "");
  EXPECT_EQ(answer, 0) << "no book";
  EXPECT_EQ(TV_GetErrorString(), nullptr);
}

// ------------------------------------------------------- pointers and beep

// The framework's resource file and its pointers on the no-display host.
class PointerTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(host::Start({.noDisplay = true}), host::Backend::NoDisplay);
    ASSERT_NE(app, nullptr);
    testing::internal::CaptureStdout();
    // The application's own file is left out, so the pictures come from the framework's file.
    // Capture ends before the result is asserted, because a failed assertion returns at once and
    // would leave standard output captured.
    const TagItem frameworkOnly[] = {{RSRCINIT_OwnFile, 0}, {TAG_END, 0}};
    const int32_t opened = initapprsrc(app, frameworkOnly);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(opened, 1);
    init_pointers(app);
  }

  // Cleans up in reverse order: pictures, resources, record, then the host that holds the cursors.
  // Some tests have already cleaned up part of this themselves, so the clean-up calls have to bear
  // being repeated.
  void TearDown() override {
    cleanup_pointers(app);
    cleanupapprsrc(app);
    freeapprecord(app);
    host::Stop();
  }

  host::Cursor *image(uint16_t id) const { return static_cast<host::Cursor *>(app->pointerimages[id]); }

  apphandle app = createapprecord();
};

TEST_F(PointerTest, TheDrawnPointersComeFromTheFrameworksPictures) {
  struct Drawn {
    uint16_t id;
    int32_t hotX, hotY;
  };
  const Drawn drawn[] = {{3, 6, 6},    {4, 6, 6},    {5, 1, 15},   {9, 0, 0},    {10, 13, 9}, {11, 0, 13}, {12, 7, 11},
                         {13, 7, 11},  {15, 7, 7},   {16, 2, 2},   {17, 2, 2},   {18, 8, 8},  {20, 1, 1},  {21, 7, 7},
                         {22, 11, 11}, {23, 15, 15}, {24, 15, 15}, {25, 15, 15}, {26, 1, 15}};
  // Goes through the whole id range, not just the table, so that a picture appearing under an
  // unlisted id fails as well. Listed ids must have a 16 by 16 picture with the given hot spot;
  // the others must have an empty slot.
  for (uint16_t id = 0; id < POINTER_COUNT; ++id) {
    const auto found = std::ranges::find(drawn, id, &Drawn::id);
    driver::CursorImage picture;
    if (found == std::end(drawn)) {
      EXPECT_EQ(image(id), nullptr) << "the system's pointer: " << id;
      continue;
    }
    ASSERT_TRUE(driver::ReadCursor(image(id), picture)) << id;
    EXPECT_EQ(std::make_tuple(picture.width, picture.height, picture.hotX, picture.hotY),
              std::make_tuple(16, 16, found->hotX, found->hotY))
        << id;
    // Black with a white outline on a clear ground, in the host's 0xAARRGGBB.
    const std::span<const uint32_t> pixels(picture.pixels, 16 * 16);
    for (uint32_t pixel : pixels) EXPECT_TRUE(pixel == 0xFF000000 || pixel == 0xFFFFFFFF || pixel >> 24 == 0) << id;
    // The loop above would also accept a blank picture, so both black and white have to occur at
    // least once.
    EXPECT_EQ(std::ranges::count(pixels, 0xFF000000u) > 0 && std::ranges::count(pixels, 0xFFFFFFFFu) > 0, true) << id;
  }
}

// Checks the shape and the cursor together: a drawn pointer must report the image shape and show
// the very cursor in its slot, and a system shape must show no cursor at all. The unknown id 999
// falls back to the arrow.
TEST_F(PointerTest, EachIdShowsItsPictureOrTheNearestSystemPointer) {
  using Shape = host::PointerShape;
  const struct {
    uint16_t id;
    Shape shape;
    bool picture;
  } cases[] = {
      {POINTER_SYSTEM, Shape::Arrow, false},
      {POINTER_ARROW, Shape::Arrow, false},
      {POINTER_BUSY, Shape::Busy, false},
      {POINTER_MAGNIFY, Shape::Image, true},
      {POINTER_CROSS, Shape::Cross, false},
      {POINTER_OPENHAND, Shape::OpenHand, false},
      {POINTER_IBEAM, Shape::IBeam, false},
      {POINTER_HIDDEN, Shape::Hidden, false},
      {POINTER_CLOSEDHAND, Shape::ClosedHand, false},
      {POINTER_ROTATE4, Shape::Image, true},
      {999, Shape::Arrow, false},
  };
  for (const auto &c : cases) {
    TV_SetAppPointer(app, c.id);
    EXPECT_EQ(host::CurrentPointer(), c.shape) << c.id;
    EXPECT_EQ(driver::ShownCursor(), c.picture ? image(c.id) : nullptr) << c.id;
  }
}

TEST_F(PointerTest, AWaitShowsTheBusyPointerAndThenTheOneAskedFor) {
  TV_SetAppPointer(app, POINTER_CROP);
  TV_AppWaitState(app, 1);
  EXPECT_EQ(host::CurrentPointer(), host::PointerShape::Busy);
  TV_AppWaitState(app, 0);
  EXPECT_EQ(driver::ShownCursor(), image(POINTER_CROP));

  // The busy slot is normally empty. Here it borrows the rotate picture, to show that a picture
  // takes precedence over the system's busy shape. The slot is cleared again at the end, since
  // clean-up would otherwise meet the same cursor in two slots.
  app->pointerimages[POINTER_BUSY] = image(POINTER_ROTATE);  // a busy pointer with a picture of its own
  TV_AppWaitState(app, 1);
  EXPECT_EQ(driver::ShownCursor(), image(POINTER_ROTATE));
  TV_AppWaitState(app, 0);
  app->pointerimages[POINTER_BUSY] = nullptr;
}

// The picture is released while it is on show, so the host has to be switched to the arrow. The
// saved handle is kept only to ask the driver whether it still knows that cursor.
TEST_F(PointerTest, CleanUpReleasesThePicturesAndShowsTheArrow) {
  TV_SetAppPointer(app, POINTER_ROTATE);
  host::Cursor *rotate = image(POINTER_ROTATE);
  cleanup_pointers(app);
  EXPECT_TRUE(std::ranges::all_of(app->pointerimages, [](void *slot) { return slot == nullptr; }));
  driver::CursorImage picture;
  EXPECT_FALSE(driver::ReadCursor(rotate, picture));
  EXPECT_EQ(host::CurrentPointer(), host::PointerShape::Arrow);
  TV_SetAppPointer(app, POINTER_ROTATE);
  EXPECT_EQ(host::CurrentPointer(), host::PointerShape::Arrow) << "without its picture, the system's arrow";
}

// Loading pointers with no resource file must report the gaps and carry on. The slots stay empty,
// and asking for a drawn pointer shows the arrow instead.
TEST_F(PointerTest, WithoutTheFrameworksFileTheSystemPointersStandIn) {
  cleanup_pointers(app);
  cleanupapprsrc(app);
  testing::internal::CaptureStdout();
  init_pointers(app);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("pointer 3 has no picture"), std::string::npos);
  EXPECT_TRUE(std::ranges::all_of(app->pointerimages, [](void *slot) { return slot == nullptr; }));
  TV_SetAppPointer(app, POINTER_MAGNIFY);
  EXPECT_EQ(host::CurrentPointer(), host::PointerShape::Arrow);
}

TEST_F(PointerTest, TheAlertSoundsOnTheHost) {
  // The host's counter may already be above 0, so the test compares the difference.
  const uint32_t before = driver::BeepCount();
  TV_Beep();
  TV_Beep();
  EXPECT_EQ(driver::BeepCount(), before + 2);
}

// ---------------------------------------------------------- debug output

TEST_F(AppRecordTest, DebugOutputGoesToStandardOutputUntilReady) {
  struct Case {
    apphandle app;
    uint16_t ready;
    std::string written;
  } cases[] = {
      {nullptr, 0, "100% done 50%\n"},
      {app, 0, "100% done 50%\n"},
      {app, 1, ""},  // ready, and no DEBUG argument asks for standard output
  };
  for (const Case &c : cases) {
    // The flag is set on the fixture's record even in the case that passes a null handle; there
    // the null alone must lead to standard output. The text 100% goes in as an argument, so its
    // percent sign must come out untouched, while %% in the format prints one.
    app->debugready = c.ready;
    testing::internal::CaptureStdout();
    TV_dprintf(c.app, "%s %s 50%%\n", "100%", "done");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.written) << c.ready;
  }
}

// Of 5,000 characters the first 2,047 are written, and the rest is dropped without a message.
TEST_F(AppRecordTest, LongDebugTextIsCut) {
  const std::string longText(5000, 'x');
  testing::internal::CaptureStdout();
  TV_dprintf(app, "%s", longText.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), longText.substr(0, 2047));
}

// ------------------------------------------------------------ semaphores

TEST_F(AppRecordTest, SemaphoresAreFoundByName) {
  EXPECT_EQ(TV_FindSemaphore(app, "KrondalSemaphore"), nullptr) << "before any was made";
  AppSemaphore *krondal = TV_CreateSemaphore(app, "KrondalSemaphore");
  AppSemaphore *other = TV_CreateSemaphore(app, "Other");
  ASSERT_NE(krondal, nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(krondal->app, app);
  EXPECT_EQ(TV_FindSemaphore(app, "KrondalSemaphore"), krondal);
  EXPECT_EQ(TV_FindSemaphore(app, "Other"), other);
  EXPECT_EQ(TV_FindSemaphore(app, "Missing"), nullptr);
  EXPECT_EQ(TV_FindSemaphore(app, nullptr), nullptr);

  TV_LockSemaphore(krondal);
  // The same thread holds the lock, and the attempt still fails with 0: a semaphore cannot be
  // taken twice by its holder.
  EXPECT_EQ(TV_TryLockSemaphore(krondal), 0);
  TV_UnlockSemaphore(krondal);
  TV_LockSemaphore(nullptr);
  TV_UnlockSemaphore(nullptr);

  // Freeing takes the semaphore off the record's list, so its name is no longer found and its
  // neighbour still is. The other one stays for TearDown to free with the record.
  TV_FreeSemaphore(krondal);
  EXPECT_EQ(TV_FindSemaphore(app, "KrondalSemaphore"), nullptr);
  EXPECT_EQ(TV_FindSemaphore(app, "Other"), other);
  TV_FreeSemaphore(nullptr);
  EXPECT_EQ(TV_CreateSemaphore(nullptr, "x"), nullptr);
  EXPECT_EQ(TV_FindSemaphore(nullptr, "Other"), nullptr);
}

TEST_F(AppRecordTest, SemaphoreWithoutItsNameIsNotMade) {
  ASSERT_NE(TV_CreateSemaphore(app, "first"), nullptr);
  // Creation still fails with two allocations allowed, so each round stops it at a different step.
  // The first semaphore was made with memory available, and a final count of 1 shows that no
  // half-made one stayed on the list.
  for (int32_t allowed : {0, 1, 2}) {
    OS_TestFailAllocationsAfter(allowed);
    EXPECT_EQ(TV_CreateSemaphore(app, "second"), nullptr) << allowed;
    OS_TestFailAllocationsAfter(-1);
  }
  EXPECT_EQ(OS_CountNodes(app->semaphores), 1);
}

}  // namespace
