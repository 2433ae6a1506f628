// Font settings from the settings keys and back, the collections and usage
// records with their files, and the usage that passes between the catalogue
// and the history.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TalvenorOS_testing.h"
#include "fontcollection_fixture.h"

namespace fonttest {
namespace {

// The first word is the key and the rest are its values. The count is taken from the vector, so a
// key without values goes in as one word.
void setKey(apphandle app, std::vector<const char *> words) {
  TV_SetAppArgCV(app, static_cast<int32_t>(words.size()), words.data());
}

// The words are copied into strings, with the key itself first. A key that is not set gives an
// empty vector, so a comparison with it fails instead of reading a null array.
std::vector<std::string> keyWords(apphandle app, const char *key) {
  int32_t count = 0;
  char **words = nullptr;
  if (!TV_GetAppArgCV(app, key, &count, &words)) return {};
  return {words, words + count};
}

// ------------------------------------------------------------------ settings

TEST_F(FontTest, SystemFontsAreOffOnlyForOneWordThatSaysSo) {
  // The flag goes off for exactly one value, OFF or FALSE in either case. No value, another word
  // such as "no", or a second word after a valid one leaves it on.
  const struct {
    std::vector<const char *> words;
    uint16_t on;
  } cases[] = {
      {{"USESYSTEMFONTS", "OFF"}, 0},   {{"USESYSTEMFONTS", "false"}, 0},
      {{"USESYSTEMFONTS", "FaLsE"}, 0}, {{"USESYSTEMFONTS", "OFF", "NOW"}, 1},
      {{"USESYSTEMFONTS"}, 1},          {{"USESYSTEMFONTS", "TRUE"}, 1},
      {{"USESYSTEMFONTS", "no"}, 1},    {{"USESYSTEMFONTS", "FALSE", "FALSE"}, 1},
  };
  for (const auto &c : cases) {
    // The field starts at the opposite of the expected value, so a load that left it alone would
    // fail too. With on = 1 it starts at 0, and the load has to set it.
    display->usesystemfonts = static_cast<uint16_t>(1 - c.on);
    setKey(app, c.words);
    EXPECT_EQ(TVD_LoadFontSettings(display), 1);
    EXPECT_EQ(display->usesystemfonts, c.on) << c.words.size() << " words, " << c.words.back();
  }
}

TEST_F(FontTest, TheFontCacheSizeIsInKilobytesAndWordsLeftOutKeepTheirValues) {
  // Known values are put in first, so that the load of a size alone can be seen to leave them: 300
  // becomes 300 * 1024 = 307200 bytes, while 80 and 7 stay.
  display->glyphcacherows = 80;
  display->openfacelimit = 7;
  setKey(app, {"SETFONTCACHE", "300"});
  ASSERT_EQ(TVD_LoadFontSettings(display), 1);
  EXPECT_EQ(display->glyphcachebudget, 307200u);
  EXPECT_EQ(display->glyphcacherows, 80u);
  EXPECT_EQ(display->openfacelimit, 7u);

  // The OPENFONTS pair stands before the plain numbers here and must not take their places: 150 is
  // still the size (150 * 1024 = 153600), 60 the height and 12 the limit.
  setKey(app, {"SETFONTCACHE", "OPENFONTS", "12", "150", "60"});
  ASSERT_EQ(TVD_LoadFontSettings(display), 1);
  EXPECT_EQ(display->glyphcachebudget, 153600u);
  EXPECT_EQ(display->glyphcacherows, 60u);
  EXPECT_EQ(display->openfacelimit, 12u);
}

// 4,194,304 KB is 2^32 bytes: one more than a 32-bit budget holds.
TEST_F(FontTest, AFontCacheSizeThatWrapsOrIsNegativeKeepsTheSetting) {
  // The largest size taken is 4194303, which gives 2^32 - 1024 = 4294966272 bytes. Each word is
  // judged by itself: in the last row the size is refused, yet 50 and 3 from the same key are
  // used.
  const struct {
    const char *size, *height, *open;
    uint32_t budget, rows, limit;
  } cases[] = {
      {"4194304", "100", "10", 204800, 100, 10},
      {"4194303", "100", "10", 4294966272u, 100, 10},
      {"-1", "-5", "-2", 204800, 100, 10},
      {"2147483647", "50", "3", 204800, 50, 3},
  };
  for (const auto &c : cases) {
    // The rows share one display, so the values to be kept are put back before each load.
    // Otherwise the budget from the second row would still stand in the third.
    display->glyphcachebudget = 204800;
    display->glyphcacherows = 100;
    display->openfacelimit = 10;
    setKey(app, {"SETFONTCACHE", c.size, c.height, "OPENFONTS", c.open});
    ASSERT_EQ(TVD_LoadFontSettings(display), 1);
    EXPECT_EQ(display->glyphcachebudget, c.budget) << c.size;
    EXPECT_EQ(display->glyphcacherows, c.rows) << c.height;
    EXPECT_EQ(display->openfacelimit, c.limit) << c.open;
  }
}

TEST_F(FontTest, SavedSettingsAreTheWordsThatLoadThemAgain) {
  setKey(app, {"SETFONTPATH", "/srv/fonts"});
  ASSERT_EQ(TVD_LoadFontSettings(display), 1);
  EXPECT_STREQ(display->fontfolder, "/srv/fonts");
  // The budget is held in bytes but saved in kilobytes, so this comes out as the word 300.
  display->glyphcachebudget = 300 * 1024;
  display->glyphcacherows = 90;
  display->openfacelimit = 4;
  display->usesystemfonts = 0;
  ASSERT_EQ(TVD_SaveFontSettings(display), 1);
  EXPECT_EQ(keyWords(app, "SETFONTCACHE"), (std::vector<std::string>{"SETFONTCACHE", "300", "90", "OPENFONTS", "4"}));
  EXPECT_EQ(keyWords(app, "USESYSTEMFONTS"), (std::vector<std::string>{"USESYSTEMFONTS", "FALSE"}));
  EXPECT_EQ(keyWords(app, "SETFONTPATH"), (std::vector<std::string>{"SETFONTPATH", "/srv/fonts"}));

  // The fields are overwritten before the second load, so the values checked below can come only
  // from the saved words and not from what memory still held.
  display->glyphcachebudget = display->glyphcacherows = display->openfacelimit = 1;
  display->usesystemfonts = 1;
  ASSERT_EQ(TVD_LoadFontSettings(display), 1);
  EXPECT_EQ(display->glyphcachebudget, 307200u);
  EXPECT_EQ(display->glyphcacherows, 90u);
  EXPECT_EQ(display->openfacelimit, 4u);
  EXPECT_EQ(display->usesystemfonts, 0);
}

// A font added to a folder after its scan shows only when the folders are
// read again: the request does that once, and is FALSE in the file after.
TEST_F(FontCollectionTest, ARescanRequestIsHonouredOnceAndResetInTheSettingsFile) {
  REQUIRE_FOLDER(kDejaVu);
  const fs::path folder = folderOf("user", {kDejaVu / "DejaVuSans.ttf"});
  addFolder(folder);
  // The folder has been scanned by addFolder already, so the catalogue does not know this file
  // until the request makes it read the folder again.
  fs::copy_file(kDejaVu / "DejaVuSerif.ttf", folder / "DejaVuSerif.ttf");
  setKey(app, {"UPDATEFONTPATHS", "TRUE"});
  ASSERT_EQ(TVD_LoadFontSettings(display), 1);
  EXPECT_NE(entry("DejaVu Serif"), nullptr);
  EXPECT_EQ(keyWords(app, "UPDATEFONTPATHS"), (std::vector<std::string>{"UPDATEFONTPATHS", "FALSE"}));
  // The text of every regular file below the configuration folder is joined and searched, so the
  // test does not depend on the name of the settings file. Finding the words there shows that the
  // reset reached the disk and not just the key in memory.
  std::string settings;
  for (const auto &file : fs::recursive_directory_iterator(getenv("XDG_CONFIG_HOME")))
    if (file.is_regular_file()) settings += readFile(file.path());
  EXPECT_NE(settings.find("UPDATEFONTPATHS FALSE"), std::string::npos) << settings;

  // The key is FALSE by now, so this load must not look into the folder, and the third font stays
  // unknown.
  fs::copy_file(kDejaVu / "DejaVuSansMono.ttf", folder / "DejaVuSansMono.ttf");
  ASSERT_EQ(TVD_LoadFontSettings(display), 1);
  EXPECT_EQ(entry("DejaVu Sans Mono"), nullptr) << "read again only once";
}

// ------------------------------------------------------------------ collections

TEST_F(FontCollectionTest, CollectionsAndMembersAreAddedOnceAndMarkTheChange) {
  // The change flag is cleared before the steps whose effect on it is checked, as an earlier
  // addition would otherwise hide a missing mark.
  display->collectionschanged = 0;
  TVD_FontCollection *work = AddCollection(display, "Work");
  ASSERT_NE(work, nullptr);
  EXPECT_EQ(display->collectionschanged, 1);
  // A name already taken gives null and not the existing collection, so a caller that wants that
  // one has to look it up.
  EXPECT_EQ(AddCollection(display, "Work"), nullptr);
  EXPECT_NE(AddCollection(display, "work"), nullptr) << "names compare with case";
  display->collectionschanged = 0;
  // Kind 1 is a face and kind 2 a family. They are kept in separate lists, so one name can stand
  // in both, and removing the face later leaves the family.
  EXPECT_EQ(AddMemberToCollection(work, "DejaVu Sans", 1), 1);
  EXPECT_EQ(AddMemberToCollection(work, "DejaVu Sans", 1), 0);
  EXPECT_EQ(AddMemberToCollection(work, "DejaVu Sans", 2), 1) << "a family is another member";
  EXPECT_EQ(display->collectionschanged, 1);
  EXPECT_EQ(FontIsInCollection(work, "DejaVu Sans"), 1);
  EXPECT_EQ(FontIsInCollection(work, "dejavu sans"), 0);
  EXPECT_EQ(FamilyIsInCollection(work, "DejaVu Sans"), 1);
  display->collectionschanged = 0;
  // Removing a member that is not there returns 0 and must leave the flag clear, or the file would
  // be written for nothing.
  EXPECT_EQ(RemoveMemberFromCollection(work, "DejaVu Serif", 1), 0);
  EXPECT_EQ(display->collectionschanged, 0);
  EXPECT_EQ(RemoveMemberFromCollection(work, "DejaVu Sans", 1), 1);
  EXPECT_EQ(FontIsInCollection(work, "DejaVu Sans"), 0);
  RemoveCollection(work);
  EXPECT_EQ(collectionNames(), (std::vector<std::string>{"Favorites", "work"}));
}

// Favorites is appended behind what the file holds without setting the change flag. The second
// restart therefore finds nothing to write, and the file keeps its exact text.
TEST_F(FontCollectionTest, ACollectionsFileWithoutFavoritesGainsItButIsNotRewritten) {
  const std::string text = "COLLECTION Work\n\tFONT DejaVu Sans\nENDCOLLECTION\n";
  restartSelection({{"FontCollections", text}});
  EXPECT_EQ(collectionNames(), (std::vector<std::string>{"Work", "Favorites"}));
  EXPECT_EQ(display->collectionschanged, 0);
  restartSelection();
  EXPECT_EQ(readFile(preference("FontCollections")), text);
}

// Keywords match in either case, and blanks before them are skipped. The line end goes, with its
// carriage return, but blanks after a name belong to it, hence "DejaVu Serif  ". Members before
// the first collection or in a second block of a known name are dropped, as are an empty FONT and
// an unknown keyword. A new COLLECTION line ends the block before it even without ENDCOLLECTION.
TEST_F(FontCollectionTest, TheCollectionsReaderKeepsTheFirstBlockOfANameAndSkipsStrayLines) {
  restartSelection({{"FontCollections",
                     "\tFONT Before Any\n"
                     "collection Work\r\n"
                     "   family DejaVu Serif  \r\n"
                     "\tFONT DejaVu Sans\n"
                     "\tFONT \n"
                     "\tWEIGHT 700\n"
                     "ENDCOLLECTION\n"
                     "COLLECTION Work\n"
                     "\tFONT Dropped\n"
                     "COLLECTION Favorites\n"
                     "\tFAMILY DejaVu Sans Mono\n"
                     "COLLECTION\n"
                     "\tFONT No Collection Name\n"}});
  // Each value lists the families first, then the faces.
  const std::map<std::string, CollectionValue> expected = {
      {"Work", {{"DejaVu Serif  "}, {"DejaVu Sans"}}},
      {"Favorites",
       {{
            "DejaVu Sans Mono",
        },
        {"No Collection Name"}}},
  };
  EXPECT_EQ(collections(), expected) << "an empty COLLECTION line is no line: its members join the one before";
  // The map above sorts by name, so the order of the list is checked separately. Favorites stays
  // where the file had it and is not added a second time.
  EXPECT_EQ(collectionNames(), (std::vector<std::string>{"Work", "Favorites"}));
}

TEST_F(FontCollectionTest, CollectionsAreWrittenWithFamiliesFirstWhenChanged) {
  TVD_FontCollection *favorites = collection("Favorites");
  ASSERT_NE(favorites, nullptr);
  // The face is added before the family, so the order in the file must come from the writer and
  // not from the order of the calls.
  AddMemberToCollection(favorites, "DejaVu Sans Bold", 1);
  AddMemberToCollection(favorites, "DejaVu Serif", 2);
  AddCollection(display, "Empty");
  restartSelection();
  EXPECT_EQ(readFile(preference("FontCollections")),
            "COLLECTION Favorites\n\tFAMILY DejaVu Serif\n\tFONT DejaVu Sans Bold\nENDCOLLECTION\n"
            "COLLECTION Empty\nENDCOLLECTION\n");
  EXPECT_EQ(collectionNames(), (std::vector<std::string>{"Favorites", "Empty"}));
}

// 254 bytes and a two-byte character: the cut comes before the character.
TEST_F(FontCollectionTest, LongNamesAreCutAfterAWholeCharacter) {
  // Keeping the first byte of the character without its second would leave broken UTF-8, so both
  // are dropped along with the tail. Collection, member and usage names must be cut alike, or the
  // same long name would no longer match between the files.
  const std::string name = std::string(254, 'a') + "\xC3\xA9" + "tail";
  restartSelection({{"FontCollections", "COLLECTION " + name + "\n\tFONT " + name + "\n"},
                    {"FontUsage", "2013-05-03 09:07:02 12 " + name + "\n"}});
  EXPECT_EQ(collectionNames(), (std::vector<std::string>{std::string(254, 'a'), "Favorites"}));
  EXPECT_EQ(FontIsInCollection(collection(std::string(254, 'a').c_str()), std::string(254, 'a').c_str()), 1);
  EXPECT_NE(usage(std::string(254, 'a').c_str()), nullptr);
}

// ------------------------------------------------------------------ usage

TEST_F(FontCollectionTest, UsageLinesThatBreakThePatternAreSkipped) {
  // A count of 0 is skipped, and so is 2^64, while 2^64 - 1 still fits. A record needs a date or a
  // time that is not zero, so one second is enough. The year has 16 bits and the month 8, which
  // rules out 65536 and 256. The fourth line from the end of the numbers, with a count but no
  // name, is skipped as well.
  restartSelection({{"FontUsage",
                     "2013-05-03 09:07:02 12 Kept\n"
                     "  2014-01-02 03:04:05\t7\tTabs And Blanks\r\n"
                     "2013-05-03 09:07:02 0 Never Used\n"
                     "2013-O5-03 09:07:02 4 Letter In The Date\n"
                     "2013-05-03 09:07:02 18446744073709551616 Count Over 64 Bits\n"
                     "2013-05-03 09:07:02 18446744073709551615 Largest Count\n"
                     "0-0-0 0:0:0 5 No Date Or Time\n"
                     "0-0-0 0:0:1 5 Time Only\n"
                     "2013-05-03 09:07:02 3\n"
                     "2013-05-03 09:07 3 No Seconds\n"
                     "65536-01-01 00:00:01 3 Year Too Large\n"
                     "2013-256-01 00:00:01 3 Month Too Large\n"
                     "just words\n"
                     "2012-01-01 00:00:00 20 Kept\n"}});
  EXPECT_EQ(nodeNames(display->fontusage),
            (std::vector<std::string>{"Kept", "Tabs And Blanks", "Largest Count", "Time Only"}));
  // The two lines for this name are merged field by field: date and time come from the 2013 line,
  // the count from the 2012 line. The counts 12 and 20 give 20, not 32.
  const TVD_FontUsage *kept = usage("Kept");
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->date, packDate(2013, 5, 3)) << "the later use wins";
  EXPECT_EQ(kept->time, packTime(9, 7, 2));
  EXPECT_EQ(kept->count, 20u) << "the larger count wins";
  EXPECT_EQ(usage("Largest Count")->count, UINT64_MAX);
  EXPECT_EQ(usage("Tabs And Blanks")->time, packTime(3, 4, 5));
}

TEST_F(FontCollectionTest, EmptyMissingAndBinaryFilesReadAsNothing) {
  using namespace std::string_literals;
  // The s suffix keeps the length of the literal. Without it a string would end at its first zero
  // byte and the rest of the test data would be lost.
  for (const std::string &bytes : {""s, "\0\0\xFF\xFE\n\r\x01COLLECTION \0x\nCOLLECTION \0\n\tFONT \0y\n"s,
                                   "2013-05-03 09:07:02 12 \0\n"s, std::string(3000, '\xFF')}) {
    // Both files get the same bytes, so each reader also meets lines meant for the other.
    restartSelection({{"FontCollections", bytes}, {"FontUsage", bytes}});
    EXPECT_EQ(collectionNames().back(), "Favorites");
    EXPECT_EQ(TV_CountNodes(display->fontusage), 0);
  }
  fs::remove(preference("FontCollections"));
  fs::remove(preference("FontUsage"));
  // The loaders are called directly, because a restart ends the selection data first and could
  // write the files again. A missing file counts as success.
  EXPECT_EQ(LoadCollectionList(display), 1);
  EXPECT_EQ(LoadUsageList(display), 1);
}

// The history of a face reaches its entry when the folder is read, and what
// this run adds is written back with it.
TEST_F(FontCollectionTest, UsesOfThisRunAddToTheHistoryWhenWritten) {
  REQUIRE_FOLDER(kDejaVu);
  // The history is read before the folder, so the entry starts with the 12 uses on record when it
  // is created.
  restartSelection({{"FontUsage", "2013-05-03 09:07:02 12 DejaVu Sans\n2001-02-03 04:05:06 3 Gone Font\n"}});
  addFolder(folderOf("user", {kDejaVu / "DejaVuSans.ttf"}));
  TVD_FontEntry *sans = entry("DejaVu Sans");
  ASSERT_NE(sans, nullptr);
  EXPECT_EQ(sans->usecount, 12u);
  sans->usecount += 2;  // as text output counts two lines in this run
  sans->lastusedate = packDate(2026, 12, 14);
  sans->lastusetime = packTime(1, 2, 3);
  restartSelection();
  // The entry's 14 already contains the 12 from the history, so it replaces that count; adding the
  // two would give 26. The font without an entry keeps its record unchanged.
  EXPECT_EQ(readFile(preference("FontUsage")), "2026-12-14 01:02:03 14 DejaVu Sans\n2001-02-03 04:05:06 3 Gone Font\n");
  EXPECT_EQ(sans->usecount, 14u) << "the catalogue keeps what it had";
}

// Starting again takes the history into faces the catalogue already has.
TEST_F(FontCollectionTest, AStartGivesTheCatalogueItsHistory) {
  REQUIRE_FOLDER(kDejaVu);
  addFolder(folderOf("user", {kDejaVu / "DejaVuSans.ttf"}));
  // The file is placed between the end and the start: earlier, the end could replace it, and
  // later, the start would not read it. The face is in the catalogue before its history here, the
  // reverse of the test above.
  cleanupselectfont(display);
  writePreference("FontUsage", "2013-05-03 09:07:02 12 DejaVu Sans\n");
  initselectfont(display);
  EXPECT_EQ(entry("DejaVu Sans")->usecount, 12u);
  EXPECT_EQ(entry("DejaVu Sans")->lastusedate, packDate(2013, 5, 3));
}

TEST_F(FontCollectionTest, AFaceThatGoesHandsItsUsageToTheHistory) {
  REQUIRE_FOLDER(kDejaVu);
  TVD_FontPath *path = addFolder(folderOf("user", {kDejaVu / "DejaVuSans.ttf"}));
  // The count is 5 * 2^32 + 9 = 21474836489. If it passed through 32 bits on its way to the
  // history, just the 9 would remain.
  entry("DejaVu Sans")->usecount = uint64_t{5} << 32 | 9;
  entry("DejaVu Sans")->lastusedate = packDate(2020, 1, 2);
  fontpath_remove(display, path);
  const TVD_FontUsage *kept = usage("DejaVu Sans");
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->count, uint64_t{5} << 32 | 9);
  EXPECT_EQ(kept->date, packDate(2020, 1, 2));
}

// ------------------------------------------------------------------ writing

int failRename(const char *, const char *) { return -1; }

TEST_F(FontCollectionTest, AFailedWriteLeavesTheOldFile) {
  const std::string old = "COLLECTION Old\nENDCOLLECTION\n";
  restartSelection({{"FontCollections", old}, {"FontUsage", "2013-05-03 09:07:02 12 Old\n"}});
  // Both lists are changed so that the end has a reason to write both files, and each write then
  // meets the failing rename.
  AddCollection(display, "New");
  AddFontToUsageList(display, "New", packTime(1, 0, 0), packDate(2020, 1, 1), 1, 0);
  const OSTestFileCalls failing{nullptr, nullptr, failRename, nullptr};
  // The calls are replaced after the first restart, so the starting files are set up normally.
  // They are put back before the test returns, as the table is a local object.
  OS_TestSetFileCalls(&failing);
  restartSelection();
  OS_TestSetFileCalls(nullptr);
  EXPECT_EQ(readFile(preference("FontCollections")), old);
  EXPECT_EQ(readFile(preference("FontUsage")), "2013-05-03 09:07:02 12 Old\n");
  // A failed write also has to clear away its temporary file, so none with the extension .new may
  // remain in the folder.
  for (const auto &file : fs::directory_iterator(preference("FontUsage").parent_path()))
    EXPECT_NE(file.path().extension(), ".new") << file.path() << " left behind";
}

// The replacement is a plain function pointer and carries no data of its own, so the names are
// gathered in a variable outside the test. It has to be cleared before each run that is measured.
std::vector<std::string> renamed;
// The real rename is still done, so the files change as usual. Just the file name of the target is
// noted, without its folder.
int recordRename(const char *from, const char *to) {
  renamed.push_back(std::filesystem::path(to).filename().string());
  return rename(from, to);
}

// A run that changes no history and no collection leaves both files as they
// were, unflushed; a changed history is written, the collections still not.
TEST_F(FontCollectionTest, UnchangedFilesAreNotWrittenAgain) {
  const std::string history = "2013-05-03 09:07:02 12 Old\n";
  // This collections file has no Favorites, so the start adds it in memory. That addition must not
  // count as a change in either run below.
  restartSelection({{"FontCollections", "COLLECTION Old\nENDCOLLECTION\n"}, {"FontUsage", history}});
  const OSTestFileCalls recording{nullptr, nullptr, recordRename, nullptr};
  OS_TestSetFileCalls(&recording);
  renamed.clear();
  restartSelection();
  // The list is copied because the second run uses it again.
  const std::vector<std::string> unchanged = renamed;
  renamed.clear();
  // The time comes before the date in this call, while the file has the date first: the record is
  // written as "2020-01-01 01:00:00 1 New".
  AddFontToUsageList(display, "New", packTime(1, 0, 0), packDate(2020, 1, 1), 1, 0);
  restartSelection();
  OS_TestSetFileCalls(nullptr);
  EXPECT_EQ(unchanged, std::vector<std::string>{});
  // The number of renames is left open. At least one must happen, and each target must begin with
  // FontUsage, which shows that the collections were not touched.
  EXPECT_FALSE(renamed.empty());
  for (const std::string &name : renamed) EXPECT_TRUE(name.starts_with("FontUsage")) << name;
  EXPECT_EQ(readFile(preference("FontUsage")), history + "2020-01-01 01:00:00 1 New\n");
  EXPECT_EQ(readFile(preference("FontCollections")), "COLLECTION Old\nENDCOLLECTION\n");
}

}  // namespace
}  // namespace fonttest
