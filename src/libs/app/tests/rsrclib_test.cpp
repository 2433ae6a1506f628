// Application resources: language codes, overlays and the language export,
// installed languages and their names, string tables as arrays, and the
// framework's own resource file at start-up.
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "rsrc_fixture.h"
#include "settings_fixture.h"

namespace {

// The build is expected to return 1 even for codes that name no language, since those give "en_US"
// rather than an error. A failed expectation names the code's test but doesn't stop it.
std::string languageText(uint32_t code) {
  char text[RSRC_LANGTEXTSIZE];
  EXPECT_EQ(RSRC_BuildLanguageString(code, text), 1);
  return text;
}

// Each row is checked both ways, and the way back need not give the text that was parsed: "en"
// parses to the en_US code, which is written as "en_US". de_DE is 0x64654445, the ASCII bytes of
// d, e, D and E, but the codes for fr, es, it and pl do not hold their lower-case letters, so a
// code can't be worked out from its text alone.
TEST(RsrcLanguage, TextsAndCodes) {
  struct Case {
    const char *text;
    uint32_t code;
    const char *back;
  } cases[] = {
      {"en_US", RSRC_LANG_ENUS, "en_US"}, {"en", RSRC_LANG_ENUS, "en_US"},
      {"en_GB", RSRC_LANG_ENGB, "en_GB"}, {"de", 0x64650000, "de"},
      {"fr", 0x46520000, "fr"},           {"es", 0x53500000, "es"},
      {"it", 0x49540000, "it"},           {"pl", 0x504C0000, "pl"},
      {"sr", 0x73720000, "sr"},           {"sl", 0x736C0000, "sl"},
      {"ja", 0x6A610000, "ja"},           {"de_DE", 0x64654445, "de_DE"},
      {"pt_BR", 0x70744252, "pt_BR"},     {"zh-Hans", RSRC_LANG_ENUS, "en_US"},
      {"DE", RSRC_LANG_ENUS, "en_US"},    {"deu", RSRC_LANG_ENUS, "en_US"},
      {"de_de", RSRC_LANG_ENUS, "en_US"}, {"", RSRC_LANG_ENUS, "en_US"},
  };
  // Parsing is strict about case and length: "DE", "deu" and "de_de" are not near misses of German
  // but fall back to en_US, as the empty text does.
  for (const Case &c : cases) {
    EXPECT_EQ(RSRC_ParseLanguageString(c.text), c.code) << c.text;
    EXPECT_EQ(languageText(c.code), c.back) << c.text;
  }
  EXPECT_EQ(RSRC_ParseLanguageString(nullptr), RSRC_LANG_ENUS);
  // A code without a known text, 0 included, is written as en_US, so the caller still gets a
  // usable name.
  EXPECT_EQ(languageText(0), "en_US");
  EXPECT_EQ(languageText(0x41424344), "en_US");
  // Without a buffer there is nothing to write to, and this is the one case here that returns 0.
  EXPECT_EQ(RSRC_BuildLanguageString(RSRC_LANG_DE, nullptr), 0);
}

// ------------------------------------------------------------- overlays

TEST_F(RsrcTest, OverlayNamesFollowTheLanguageTextAndKeepShortExtensions) {
  // The language text goes in before the last dot, so Sample.v1.rsrc looks for Sample.v1_de.rsrc.
  // A long extension such as .resources is dropped altogether, which leaves Sample_de with no
  // extension.
  struct Case {
    const char *file, *overlay;
    uint32_t language;
  } cases[] = {
      {"Sample.rsc", "Sample_fr.rsc", RSRC_LANG_FR},
      {"Sample.rsc", "Sample_en_GB.rsc", RSRC_LANG_ENGB},
      {"Sample.v1.rsrc", "Sample.v1_de.rsrc", RSRC_LANG_DE},
      {"Sample.resources", "Sample_de", RSRC_LANG_DE},
  };
  for (const Case &c : cases) {
    const std::string file = write(c.file, "STRINGTABLE #1\nSTRINGITEM #1 :One\n");
    write(c.overlay, "STRINGTABLE #1\nSTRINGITEM #1 :Translated\n");
    RsrcHandle *made = RSRC_CreateRsrcHandle(app, file.c_str());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(RSRC_AppendLanguage(made, file.c_str(), c.language), 1) << c.overlay;
    EXPECT_STREQ(TV_GetStringRH(app, made, 1, 1), "Translated") << c.overlay;
    RSRC_DestroyRsrcHandle(made);
    // The first two rows share Sample.rsc, so an overlay left behind would still lie beside the
    // file of the next row.
    std::filesystem::remove(path(c.overlay));
  }
}

// Menu texts take ids of the automatic table in file order: File is 1, Open 2 and Close 3. Table 5
// repeats two of the words so that a replacement by text has to reach both tables.
TEST_F(RsrcTest, OverlayTranslationsByContextAndByText) {
  ASSERT_NE(load("MENU #1\nMTITLE #10 L:File\nMITEM #11 L:Open\nMITEM #12 L:Close\n"
                 "STRINGTABLE #5\nSTRINGITEM #1 :Close\nSTRINGITEM #2 :Open\n"
                 "REPLACE Open Ignored\n"),
            nullptr);
  // The B#12 line names no menu and goes by the M#1 of the line before it. The line starting with
  // = does the same as REPLACE. Close in the menu is matched by both the B#12 line and the = line,
  // while Close in table 5 has no context line and can take its translation by text alone.
  ASSERT_EQ(overlay(RSRC_LANG_DE, "de",
                    "LANGUAGE de\n"
                    "STRING M#1 A#10 :Datei\n"
                    "\t\t\tSTRING B#12 :Schließen\n"
                    "\t\t\tSTRING B#99 :NoSuchItem\n"
                    "REPLACE Open \"\\u00d6ffnen\"\n"
                    "= 'Close' 'Zu'\n"),
            1);
  EXPECT_EQ(text(RSRC_TABLE_AUTO, 1), "Datei");
  // The escape comes back as the overlay wrote it, backslash included. The base file's own REPLACE
  // line has no effect, or this would read Ignored.
  EXPECT_EQ(text(RSRC_TABLE_AUTO, 2), "\\u00d6ffnen");
  EXPECT_EQ(text(RSRC_TABLE_AUTO, 3), "Schließen");  // the context line came first
  EXPECT_EQ(text(5, 1), "Zu");
  EXPECT_EQ(text(5, 2), "\\u00d6ffnen");
  // Item 99 is on no menu, yet its line leaves no message behind.
  EXPECT_EQ(debug, "");
}

// --------------------------------------------------------------- export

TEST_F(RsrcTest, TheLanguageFileWritesEachTextWithItsOrigin) {
  // The doubled backslash puts the two characters \t into the file, not a tab, and the export has
  // to write them out again unchanged.
  ASSERT_NE(load("MENU #1\nMTITLE #10 L:File :Hint\nMITEM #11 L:Open\nMITEM #12 L:'Tab\\there'\n"
                 "STRINGTABLE #5\nSTRINGITEM #1 :One\n"),
            nullptr);
  // Writing any file into Locale creates the folder. Without it the export would go beside the
  // resource file instead.
  write("Locale/.keep", "");
  // Language 0 is exported as en_US. The result is 0 although the file is written, and a null
  // handle gives 0 as well, so the return value says nothing about success and the test reads the
  // file.
  EXPECT_EQ(RSRC_ExportLanguage(handle, resourceFile().c_str(), 0), 0);
  // The first text of the menu carries both the menu and the item, M#1 A#10. Later items give just
  // B# and rely on that line, and HINT belongs to the item above it, so the order of these lines
  // matters when they are read back.
  EXPECT_EQ(readFile(path("Locale/Sample_en_US.rsc")),
            "LANGUAGE en_US\n"
            "STRING M#1 A#10 :File\n\t#DEFAULT :File\n\n"
            "\t\tSTRING HINT :Hint\n\t#DEFAULT :Hint\n\n"
            "\t\t\tSTRING B#11 :Open\n\t\t\t#DEFAULT :Open\n\n"
            "\t\t\tSTRING B#12 :Tab\\there\n\t\t\t#DEFAULT :Tab\\there\n\n"
            "STRINGTABLE #5\n\tSTRINGITEM #1 :One\n\t#DEFAULT :One\n\n");
}

TEST_F(RsrcTest, AnExportedLanguageFileReadsBackTheSame) {
  // The file brings together the places a text can come from: menu labels and hints, requester
  // titles, control labels and contents, list items, help text and numbered tables. Quotes, a
  // trailing backslash and a \n test the quoting on the way out and in.
  ASSERT_NE(load("MENU #1\n"
                 "MTITLE #10 :'Hint first' L:Title\n"
                 "MITEM #11 L:Open K:<menu>O :'Opens a file'\n"
                 "MSUB #12 L:Sub\n"
                 "REQUESTER #7 L:Find :'Finds text'\n"
                 "VBOX\n"
                 " STRING #3 L:'Look for' S:'\"quoted\"'\n"
                 " POPUP #4 L:Where\n LIST\n LISTITEM #0 :Here\n LISTITEM #1 :'There\\\\'\n ENDLIST\n"
                 " HELP S:'Two\\nlines'\n"
                 " BUTTON #1 L:OK ISOK\n"
                 "END\n"
                 "STRINGTABLE #100\nSTRINGITEM #500 :Item of table 100\n"
                 "STRINGTABLE #5\nSTRINGITEM #1 :One\nSTRINGITEM #2 :Two\n"),
            nullptr);
  // Ten texts change: Eins and Eintrag by table and id, then Find, Hint first, Title, Here, There,
  // the quoted text, Two lines and Sub by their wording. The count at the end of the test depends
  // on this, so a line added here must be added there.
  std::string german =
      "STRINGTABLE #5\nSTRINGITEM #1 :Eins\nSTRINGTABLE #100\nSTRINGITEM #500 :Eintrag\n"
      "REPLACE Find Suchen\nREPLACE 'Hint first' 'Hinweis zuerst'\nREPLACE Title Titel\n"
      "REPLACE Here Hier\nREPLACE 'There\\\\' 'Dort\\\\'\nREPLACE '\"quoted\"' \"'zitiert'\"\n"
      "REPLACE 'Two\\nlines' 'Zwei\\nZeilen'\nREPLACE Sub Unter\n";
  ASSERT_EQ(overlay(RSRC_LANG_DE, "de", german), 1);
  write("Locale/.keep", "");
  RSRC_ExportLanguage(handle, resourceFile().c_str(), RSRC_LANG_DE);
  std::filesystem::remove(path("Sample_de.rsc"));  // the export is read from Locale

  // Both handles start from the untranslated file. One takes the exported overlay, the other stays
  // English as the measure of what was translated.
  RsrcHandle *again = RSRC_CreateRsrcHandle(app, resourceFile().c_str());
  RsrcHandle *english = RSRC_CreateRsrcHandle(app, resourceFile().c_str());
  ASSERT_TRUE(again && english);
  testing::internal::CaptureStdout();
  ASSERT_EQ(RSRC_AppendLanguage(again, resourceFile().c_str(), RSRC_LANG_DE), 1);
  // Silence shows that the reader accepts each line the export wrote.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  int translated = 0;
  for (uint16_t table : {uint16_t{RSRC_TABLE_AUTO}, uint16_t{5}}) {
    // The ids run up to 500 to take in the item numbered by hand in table 100, far beyond the
    // automatic ids.
    for (uint16_t id = 1; id <= 500; ++id) {
      const char *before = TV_GetStringRH(app, handle, table, id);
      const char *after = TV_GetStringRH(app, again, table, id);
      // An id must be missing from both handles or from neither. The comparison of texts below can
      // then skip the gaps.
      ASSERT_EQ(before == nullptr, after == nullptr) << table << " " << id;
      if (!before) continue;
      EXPECT_STREQ(after, before) << table << " " << id;
      // Comparing the two translated handles would also pass if neither held a translation, so the
      // texts that differ from the English ones are counted too.
      translated += std::strcmp(before, TV_GetStringRH(app, english, table, id)) != 0;
    }
  }
  EXPECT_EQ(translated, 10);
  RSRC_DestroyRsrcHandle(english);
  RSRC_DestroyRsrcHandle(again);
}

// Two controls of one id and list items without a number share an origin.
const char kSharedOrigins[] =
    "REQUESTER #7 L:Find\n"
    "VBOX\n"
    " BUTTON #5 L:Left\n BUTTON #5 L:Right\n"
    " POPUP #4 L:Where\n LIST\n LISTITEM :Here\n LISTITEM :There\n ENDLIST\n"
    "END\n";

// Lines of one origin translate its texts in turn (a pop-up's label and its
// unnumbered items share one); an empty text takes its turn too, and once
// every text had its turn a line goes to the first, which keeps its own.
TEST_F(RsrcTest, TextsOfOneOriginAreTranslatedInTurn) {
  // The automatic ids follow the file: Find 1, Left 2, Right 3, Where 4, Here 5 and There 6.
  ASSERT_NE(load(kSharedOrigins), nullptr);
  // For A#5, Links goes to Left, the empty line uses up the turn of Right, and Drittens finds no
  // text waiting and falls to Left, which stays Links. For A#4, the three lines go to Where, Here
  // and There.
  ASSERT_EQ(overlay(RSRC_LANG_DE, "de",
                    "STRING R#7 A#5 :Links\n\tSTRING :\n\tSTRING :Drittens\n"
                    "STRING R#7 A#4 :Wo\n\tSTRING :Hier\n\tSTRING :Dort\n"),
            1);
  EXPECT_EQ(text(RSRC_TABLE_AUTO, 2), "Links");
  // The empty translation used its turn but is not taken as a text, so the look-up falls back to
  // English.
  EXPECT_EQ(text(RSRC_TABLE_AUTO, 3), "Right");
  EXPECT_EQ(text(RSRC_TABLE_AUTO, 4), "Wo");
  EXPECT_EQ(text(RSRC_TABLE_AUTO, 5), "Hier");
  EXPECT_EQ(text(RSRC_TABLE_AUTO, 6), "Dort");
}

// The export writes such texts in list order, so a round trip keeps every
// translation.
TEST_F(RsrcTest, TextsOfOneOriginSurviveTheRoundTrip) {
  ASSERT_NE(load(kSharedOrigins), nullptr);
  // Replacing by wording can tell Left from Right although they share an origin, which gives the
  // export different translations to keep apart.
  ASSERT_EQ(
      overlay(RSRC_LANG_DE, "de", "REPLACE Left Links\nREPLACE Right Rechts\nREPLACE Here Hier\nREPLACE There Dort\n"),
      1);
  write("Locale/.keep", "");
  RSRC_ExportLanguage(handle, resourceFile().c_str(), RSRC_LANG_DE);
  std::filesystem::remove(path("Sample_de.rsc"));  // the export is read from Locale
  RsrcHandle *again = RSRC_CreateRsrcHandle(app, resourceFile().c_str());
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(RSRC_AppendLanguage(again, resourceFile().c_str(), RSRC_LANG_DE), 1);
  std::vector<std::string> before, after;
  for (uint16_t id = 1; id <= 6; ++id) {
    // text() reads the fixture's handle, which holds the translations as first made, and the
    // look-up below reads the handle made from the export.
    before.push_back(text(RSRC_TABLE_AUTO, id));
    const char *read = TV_GetStringRH(app, again, RSRC_TABLE_AUTO, id);
    // A missing text becomes a visible mark, since a std::string must not be built from a null
    // pointer.
    after.push_back(read ? read : "<none>");
  }
  RSRC_DestroyRsrcHandle(again);
  // Where has no translation but shares its origin with Here and There. The export has to keep its
  // place in the row, or Hier would land on Where when the file is read back.
  EXPECT_EQ(before, (std::vector<std::string>{"Find", "Links", "Rechts", "Where", "Hier", "Dort"}));
  EXPECT_EQ(after, before);
}

// With no Locale folder made, the export falls back to the folder of the resource file, under the
// name an overlay has there.
TEST_F(RsrcTest, AnExportWithoutALocaleFolderGoesBesideTheFile) {
  ASSERT_NE(load("STRINGTABLE #5\nSTRINGITEM #1 :One\n"), nullptr);
  RSRC_ExportLanguage(handle, resourceFile().c_str(), RSRC_LANG_FR);
  // A text without a translation is written empty, with its English wording on the #DEFAULT line
  // for the translator to work from.
  EXPECT_EQ(readFile(path("Sample_fr.rsc")), "LANGUAGE fr\nSTRINGTABLE #5\n\tSTRINGITEM #1 :\n\t#DEFAULT :One\n\n");
  // A fresh export read back as the overlay changes nothing.
  EXPECT_EQ(RSRC_AppendLanguage(handle, resourceFile().c_str(), RSRC_LANG_FR), 1);
  // The empty entry must not hide the English text, otherwise a half-translated file would blank
  // out what is still to be done.
  EXPECT_EQ(text(5, 1), "One");
  EXPECT_EQ(RSRC_ExportLanguage(nullptr, resourceFile().c_str(), RSRC_LANG_FR), 0);
}

// --------------------------------------------------- installed languages

class RsrcLocaleTest : public RsrcTest {
 protected:
  // The base set-up has to run first because it makes the app record changed here. The record's
  // resources folder is freed and replaced by a new copy, so that Locale is looked for in the
  // test's own folder, and the name Sample is what overlay files must begin with.
  void SetUp() override {
    RsrcTest::SetUp();
    OS_FreeMemory(app->resourcesfolder);
    app->resourcesfolder = TV_DuplicateString(app, root().c_str());
    TV_SetAppAttr(app, APPATTR_Name, "Sample", TAG_END);
    // The rows of table 110 cover a doubled comma, a field after the name, an overlong code and a
    // row with no comma. Id 7 is left out on purpose, so that id 8 shows where the walk stops.
    framework = RSRC_CreateRsrcHandle(
        app, write("TalvenorApp.rsc",
                   "STRINGTABLE #110\nSTRINGITEM #1 :de,Deutsch\nSTRINGITEM #2 :fr,,Français\n"
                   "STRINGITEM #3 :it,Italiano,more\nSTRINGITEM #4 :abcdefghij,Long\nSTRINGITEM #5 :nocomma\n"
                   "STRINGITEM #6 :en_GB,English (British)\nSTRINGITEM #8 :pl,Unreached\n")
                 .c_str());
    app->libraryrsrc = framework;
  }
  // The framework handle was made with the app record and is destroyed while that record still
  // exists.
  void TearDown() override {
    RSRC_DestroyRsrcHandle(framework);
    RsrcTest::TearDown();
  }

  // The name found belongs to the caller, so it is copied into a std::string before it is freed.
  std::string name(uint32_t code) {
    char *found = getlanguagename(app, code);
    std::string out = found ? found : "<none>";
    TV_FreeString(found);
    return out;
  }

  // Kept apart from app->libraryrsrc because a test sets that pointer to null, and the handle must
  // still be destroyed afterwards.
  RsrcHandle *framework = nullptr;
};

// The doubled comma before Français is skipped and the name Italiano ends at the next comma. The
// overlong code in row 4 and the row without a comma do not end the walk, since row 6 is still
// found.
TEST_F(RsrcLocaleTest, LanguageNamesComeFromTable110) {
  EXPECT_EQ(name(RSRC_LANG_DE), "Deutsch");
  EXPECT_EQ(name(RSRC_LANG_FR), "Français");
  EXPECT_EQ(name(RSRC_LANG_IT), "Italiano");
  EXPECT_EQ(name(RSRC_LANG_ENGB), "English (British)");
  EXPECT_EQ(name(RSRC_LANG_PL), "<none>");  // string 7 is missing: the walk ends there
  EXPECT_EQ(name(0x6A610000), "<none>");
  app->libraryrsrc = nullptr;
  // Without a framework file there is no table to search, and the look-up gives no name rather
  // than failing.
  EXPECT_EQ(name(RSRC_LANG_DE), "<none>");
}

// Four of the names count as overlays: de, it, en_GB and ja. The name and extension match in
// either case, as sample_it.RSC shows, but the language text does not, so DE is refused. A foreign
// name, another extension and a further suffix are passed over.
TEST_F(RsrcLocaleTest, InstalledLanguagesAreTheOverlaysInLocale) {
  for (const char *file : {"Sample_de.rsc", "sample_it.RSC", "Sample_en_GB.rsc", "Sample_ja.rsc", "Sample_deu.rsc",
                           "Sample_de.txt", "Other_fr.rsc", "Sample_DE.rsc", "Sample_fr.rsc.bak"})
    write(std::string("Locale/") + file, "STRINGTABLE #1\n");
  // A folder with the name of an overlay must not be offered as a language, so French stays out of
  // the list.
  std::filesystem::create_directory(path("Locale/Sample_fr.rsc"));
  List *list = TV_CreateList(app, TAG_END);
  const char *words[] = {"RSRCLOCALE", "it"};
  TV_SetAppArgCV(app, 2, words);
  testing::internal::CaptureStdout();
  const int32_t current = TV_GetLocaleList(app, list);
  const std::string said = testing::internal::GetCapturedStdout();
  std::vector<std::pair<std::string, uintptr_t>> entries;
  for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node))
    entries.emplace_back(reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name)),
                         TV_GetNodeAttr(node, NODEATTR_UserData));
  // The entries stand in order of name, not in the order the files were written. Japanese has no
  // row in table 110 and appears under its language text, ja.
  EXPECT_EQ(entries, (std::vector<std::pair<std::string, uintptr_t>>{{"Deutsch", RSRC_LANG_DE},
                                                                     {"English (British)", RSRC_LANG_ENGB},
                                                                     {"Italiano", RSRC_LANG_IT},
                                                                     {"ja", 0x6A610000}}));
  // Positions count from 0: Deutsch is 0, English 1 and Italiano, which the argument asks for, 2.
  EXPECT_EQ(current, 2);
  EXPECT_NE(said.find("getting charset list\n"), std::string::npos);
  EXPECT_NE(said.find("overlay for the unknown language DE passed over"), std::string::npos);
  EXPECT_NE(said.find("got charset list\n"), std::string::npos);

  TV_DeleteAppArg(app, "RSRCLOCALE");
  testing::internal::CaptureStdout();
  // With the argument gone the language wanted is no longer Italian, and a wanted language that is
  // not in the list gives -1 even though the list has entries.
  EXPECT_EQ(TV_GetLocaleList(app, list), -1);  // no en_US overlay
  EXPECT_EQ(TV_GetLocaleList(app, nullptr), -1);
  testing::internal::GetCapturedStdout();
  TV_FreeList(list);
}

// A Locale folder that cannot be scanned offers no language: the list is
// empty and no position is current, as with no overlay at all.
TEST_F(RsrcLocaleTest, AnUnreadableLocaleFolderGivesNoCurrentLanguage) {
  struct Case {
    const char *what;
    bool asFile;
  } cases[] = {{"missing", false}, {"a file", true}};
  // German is asked for because the list is given a German entry beforehand: if that entry
  // survived, it could be reported as the current language at position 0.
  const char *words[] = {"RSRCLOCALE", "de"};
  TV_SetAppArgCV(app, 2, words);
  for (const Case &c : cases) {
    // Each round starts without the folder, then the second puts a plain file in its place, so the
    // scan fails in two different ways.
    std::filesystem::remove_all(path("Locale"));
    if (c.asFile) write("Locale", "not a folder\n");
    List *list = TV_CreateList(app, TAG_END);
    // This entry stands for the result of an earlier call. The list must be emptied even when the
    // folder can't be read.
    TV_CreateNode(app, 0, NODEATTR_Name, "Deutsch", NODEATTR_UserData, RSRC_LANG_DE, NODEATTR_AddTail, list, TAG_END);
    testing::internal::CaptureStdout();
    EXPECT_EQ(TV_GetLocaleList(app, list), -1) << c.what;
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(TV_FirstNode(list), nullptr) << c.what;
    // The closing message is printed on this path too, so the failed scan doesn't cut the function
    // short.
    EXPECT_NE(said.find("got charset list\n"), std::string::npos) << c.what;
    TV_FreeList(list);
  }
}

// The two name attributes give fixed texts that are not freed here, whereas the code attribute
// gives a string the caller must free. An attribute number that is not known gives 0.
TEST_F(RsrcLocaleTest, LocaleAttributes) {
  EXPECT_STREQ(reinterpret_cast<const char *>(TV_GetLocaleAttr(app, RSRC_LANG_DE, LOCALEATTR_LocalName)), "Local Name");
  EXPECT_STREQ(reinterpret_cast<const char *>(TV_GetLocaleAttr(app, RSRC_LANG_DE, LOCALEATTR_NativeName)),
               "Native Name");
  char *code = reinterpret_cast<char *>(TV_GetLocaleAttr(app, RSRC_LANG_ENGB, LOCALEATTR_Code));
  EXPECT_STREQ(code, "en_GB");
  TV_FreeString(code);
  EXPECT_EQ(TV_GetLocaleAttr(app, RSRC_LANG_DE, LOCALEATTR_Code + 1), 0u);
}

// ---------------------------------------------------------- string arrays

TEST_F(RsrcTest, StringTablesLoadAsArraysOfTexts) {
  // The ids are out of order and have a gap, to show that the array is sorted by id and packed:
  // Five, id 5, stands at index 2.
  write("Filters/TIFF.rsrc", "STRINGTABLE #3\nSTRINGITEM #5 :Five\nSTRINGITEM #1 :One\nSTRINGITEM #2 :Two\n");
  write("Filters/TIFF_de.rsrc", "STRINGTABLE #3\nSTRINGITEM #2 :Zwei\n");
  // The tags hold a bare pointer to this text, so the string has to live as long as they are used.
  const std::string folder = path("Filters");
  const TagItem tags[] = {{STRTABLE_Name, reinterpret_cast<uintptr_t>("TIFF")},
                          {STRTABLE_Folder, reinterpret_cast<uintptr_t>(folder.c_str())},
                          {TAG_END, 0}};
  char **array = nullptr;
  int32_t count = -1;
  ASSERT_EQ(TV_GetStringTableA(&array, &count, 3, tags), 1);
  ASSERT_EQ(count, 3);
  // The German overlay lies in the same folder, but this form is given no application and the
  // texts stay English.
  EXPECT_STREQ(array[0], "One");
  EXPECT_STREQ(array[1], "Two");
  EXPECT_STREQ(array[2], "Five");
  // The array has one entry more than the count says, a null that ends it for callers who don't
  // keep the count.
  EXPECT_EQ(array[3], nullptr);
  char **kept = array;
  // An array pointer that is not null counts as loaded: the call succeeds and leaves it alone. A
  // caller who wants another table or language has to free the first one.
  EXPECT_EQ(TV_GetStringTableA(&array, &count, 3, tags), 1);  // already loaded
  EXPECT_EQ(array, kept);
  TV_FreeStringTable(&array, &count);
  EXPECT_EQ(array, nullptr);
  EXPECT_EQ(count, 0);
  // Freeing sets the pointer to null and the count to 0, so a second call finds nothing to free.
  TV_FreeStringTable(&array, &count);

  const char *words[] = {"RSRCLOCALE", "de"};
  TV_SetAppArgCV(app, 2, words);
  // This form takes the application and with it the language argument, so the overlay applies. The
  // caller may leave out the count.
  ASSERT_EQ(TV_GetStringTableAH(app, &array, nullptr, 3, tags), 1);
  EXPECT_STREQ(array[1], "Zwei");
  TV_FreeStringTable(&array, nullptr);

  // The 7 is a marker: a failed load must leave the caller's count as it was, not set it to 0.
  count = 7;
  EXPECT_EQ(TV_GetStringTableA(&array, &count, 4, tags), 0);     // no such table
  EXPECT_EQ(TV_GetStringTableA(&array, &count, 3, nullptr), 0);  // no name
  EXPECT_EQ(array, nullptr);
  EXPECT_EQ(count, 7);
  // With nowhere to put an array there is nothing to load, and the call reports success.
  EXPECT_EQ(TV_GetStringTableA(nullptr, &count, 3, tags), 1);
}

TEST_F(RsrcTest, TheVariableStringTableFormTakesItsTags) {
  write("Filters/TIFF.rsc", "STRINGTABLE #3\nSTRINGITEM #1 :One\n");
  const std::string folder = path("Filters");
  char **array = nullptr;
  int32_t count = 0;
  ASSERT_EQ(TV_GetStringTable(&array, &count, 3, STRTABLE_Name, "TIFF", STRTABLE_Folder, folder.c_str(), TAG_END), 1);
  EXPECT_EQ(count, 1);
  TV_FreeStringTable(&array, &count);
  const uint32_t t = TAG_IGNORE;
  testing::internal::CaptureStdout();
  // Nineteen ignored pairs put the name in twentieth place, where the message about the full
  // buffer appears, and no table is loaded.
  TV_GetStringTable(&array, &count, 3, t, 1, t, 2, t, 3, t, 4, t, 5, t, 6, t, 7, t, 8, t, 9, t, 10, t, 11, t, 12, t, 13,
                    t, 14, t, 15, t, 16, t, 17, t, 18, t, 19, STRTABLE_Name, "TIFF", TAG_END);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "TV_GetStringTable buffer overflow 20\n");
  EXPECT_EQ(array, nullptr);
}

// ------------------------------------------------- the framework's own file

class FrameworkFileTest : public RsrcTest {
 protected:
  // The shipped file is loaded under the fixture's own file name, which is why the German overlay
  // is copied to Sample_de.rsc in the test further down.
  RsrcHandle *loadFramework() { return load(*readFile(std::string(TALVENOR_APP_SOURCE) + "/TalvenorApp.rsc")); }
  RsrcRequester *requester(uint16_t id) {
    return static_cast<RsrcRequester *>(RSRC_GetRsrc(handle, RSRC_KIND_REQUESTER, id));
  }
  // The ids of a requester's controls, depth first.
  static void ids(const RsrcControl *control, std::vector<uint16_t> &out) {
    // An id of 0 marks a control without a number, such as a layout group, and is left out of the
    // list.
    if (control->id) out.push_back(control->id);
    for (void *node = TV_FirstNode(control->children); node; node = TV_NextNode(node))
      ids(static_cast<RsrcControl *>(node), out);
  }
  // The ids are sorted so that moving controls about in the layout doesn't break a test. A missing
  // requester gives an empty list, which fails the comparison instead of crashing.
  std::vector<uint16_t> controls(uint16_t requesterId) {
    std::vector<uint16_t> out;
    if (RsrcRequester *found = requester(requesterId); found && found->root) ids(found->root, out);
    std::ranges::sort(out);
    return out;
  }
};

TEST_F(FrameworkFileTest, HoldsEverythingTheFrameworkLooksUp) {
  ASSERT_NE(loadFramework(), nullptr);
  EXPECT_EQ(debug, "") << "the framework's file has no bad lines";
  for (uint16_t id : {1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 17}) EXPECT_NE(text(101, id), "<none>") << id;
  // This text is used as a format, so a rewording must keep its %s.
  EXPECT_NE(text(101, 16).find("%s"), std::string::npos);
  EXPECT_EQ(text(101, 17), "Untitled");
  EXPECT_EQ(controls(100), (std::vector<uint16_t>{100, 101, 102}));
  EXPECT_EQ(controls(101), (std::vector<uint16_t>{1, 2, 10, 11, 12, 13}));
  EXPECT_EQ(controls(103), (std::vector<uint16_t>{1, 2, 3, 10, 11, 20}));
  for (uint16_t icon : {112, 113, 114, 115}) {
    RsrcIconImage *image = TV_GetIconItem(app, TV_GetIconRH(app, handle, icon));
    ASSERT_NE(image, nullptr) << icon;
    EXPECT_EQ(image->width, 32);
  }
  for (uint16_t pointer : {3, 4, 5, 9, 10, 11, 12, 13, 15, 16, 17, 18, 20, 21, 22, 23, 24, 25, 26}) {
    // Pointer images are stored as ordinary icons, with their ids offset by RSRC_POINTERICONS.
    RsrcIconImage *image = TV_GetIconItem(app, TV_GetIconRH(app, handle, RSRC_POINTERICONS + pointer));
    ASSERT_NE(image, nullptr) << pointer;
    EXPECT_EQ(image->width, 16);
    EXPECT_EQ(image->height, 16);
  }
  // getlanguagename searches the record's framework file, so the handle is lent to the record for
  // this loop and taken back after it, as the fixture still owns it.
  app->libraryrsrc = handle;
  for (uint32_t code : {RSRC_LANG_ENUS, RSRC_LANG_ENGB, RSRC_LANG_DE, RSRC_LANG_FR, RSRC_LANG_PL}) {
    char *name = getlanguagename(app, code);
    EXPECT_NE(name, nullptr) << code;
    TV_FreeString(name);
  }
  app->libraryrsrc = nullptr;
}

TEST_F(FrameworkFileTest, TheGermanOverlayTranslatesAndTheRestFallsBack) {
  ASSERT_NE(loadFramework(), nullptr);
  std::filesystem::copy_file(std::string(TALVENOR_APP_SOURCE) + "/TalvenorApp_de.rsc", path("Sample_de.rsc"));
  testing::internal::CaptureStdout();
  ASSERT_EQ(RSRC_AppendLanguage(handle, resourceFile().c_str(), RSRC_LANG_DE), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  for (uint16_t id : {1, 2, 3, 5, 6, 7, 8, 9, 16, 17}) {
    // A look-up now answers in German, so the English text is taken straight from the English
    // strings of table 101 to compare with.
    RsrcStringTable *table = addrsrc_stringtable(handle, 101);
    RsrcString *english = nullptr;
    for (void *node = TV_FirstNode(addrsrc_stringlanguage(handle, table, RSRC_LANG_ENUS)->strings); node;
         node = TV_NextNode(node))
      if (static_cast<RsrcString *>(node)->id == id) english = static_cast<RsrcString *>(node);
    ASSERT_NE(english, nullptr);
    EXPECT_NE(text(101, id), english->text) << id;
  }
  EXPECT_EQ(text(101, 1), "Laden");
  // The title field holds no text but an id into the automatic table, which autoText resolves, so
  // it follows the overlay as well.
  EXPECT_EQ(autoText(requester(100)->title), "Fortschritt");
  EXPECT_EQ(autoText(requester(101)->title), "Zusatzmodul wählen");
  // The walk goes to the second child of the requester's root and takes the first control in it.
  // Rearranging requester 103 in the resource file would lead it to another control.
  auto *across = static_cast<RsrcControl *>(
      TV_FirstNode(static_cast<RsrcControl *>(TV_NextNode(TV_FirstNode(requester(103)->root->children)))->children));
  EXPECT_EQ(autoText(across->label), "Waagrecht");
  EXPECT_EQ(autoText(across->data[1]), "72");  // not translated: the English text
}

// ----------------------------------------------------------- start-up

class RsrcStartUpTest : public SettingsFolder {
 protected:
  // The test gets a resources folder of its own, with copies of the framework files and a small
  // file for the application. The locale variables are unset, as otherwise the language of the
  // machine running the test would decide which texts appear.
  void SetUp() override {
    SettingsFolder::SetUp();
    std::filesystem::create_directories(path("run/Locale"));
    for (const char *file : {"TalvenorApp.rsc", "TalvenorApp_de.rsc"})
      std::filesystem::copy_file(std::string(TALVENOR_APP_SOURCE) + "/" + file, path(std::string("run/") + file));
    writeFile(path("run/Sample.rsc"), "STRINGTABLE #1\nSTRINGITEM #1 :Own\n");
    resources_.emplace("TALVENOR_RESOURCES", path("run").c_str());
    for (const char *variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
      locale_.emplace_back(variable, std::nullopt);
  }
  // The application is cleaned up before the system, and the environment is put back after both,
  // so neither sees the variables change under it.
  void TearDown() override {
    TV_AppCleanup(app);
    TV_SystemCleanup();
    locale_.clear();
    resources_.reset();
    SettingsFolder::TearDown();
  }

  // `ownFile` 0 leaves the application's own resource file out.
  apphandle start(std::vector<std::string> words, const char *name = "Sample", uint32_t ownFile = 1) {
    Words vector(std::move(words));
    TV_SystemInit();
    testing::internal::CaptureStdout();
    app = TV_AppInit(vector.argc(), vector.argv(), APPATTR_Name, name, RSRCINIT_OwnFile, ownFile, TAG_END);
    said = testing::internal::GetCapturedStdout();
    return app;
  }

  RsrcHandle *framework() const { return static_cast<RsrcHandle *>(app->libraryrsrc); }
  RsrcHandle *own() const { return static_cast<RsrcHandle *>(app->rsrc); }
  std::string frameworkText(uint16_t table, uint16_t id) const {
    const char *found = TV_GetStringRH(app, framework(), table, id);
    return found ? found : "<none>";
  }

  apphandle app = nullptr;
  std::string said;

 private:
  std::optional<ScopedEnv> resources_;
  // A list leaves its elements where they are as it grows, so each saved variable is restored
  // once, when the list is cleared.
  std::list<ScopedEnv> locale_;
};

TEST_F(RsrcStartUpTest, StartUpReadsTheFrameworkFileAndTheApplicationsOwn) {
  ASSERT_NE(start({}), nullptr);
  ASSERT_NE(framework(), nullptr);
  EXPECT_EQ(frameworkText(101, 1), "Loading");
  ASSERT_NE(own(), nullptr);
  EXPECT_STREQ(TV_GetString(app, 1, 1), "Own");

  std::filesystem::create_directory(path("mods"));
  writeFile(path("mods/Mod.rsc"), "STRINGTABLE #1\nSTRINGITEM #1 :Module\n");
  const std::string folder = path("mods");
  apphandle child = TV_ModuleInit(app, APPATTR_Name, "Mod", APPATTR_ProgramFolder, folder.c_str(), TAG_END);
  ASSERT_NE(child, nullptr);
  // A module shares the framework handle of its parent instead of reading the file again, so the
  // parent has to outlive it.
  EXPECT_EQ(child->libraryrsrc, app->libraryrsrc);
  EXPECT_STREQ(TV_GetString(child, 1, 1), "Module");
  apphandle bare = TV_ModuleInit(app, APPATTR_Name, "Mod", APPATTR_ProgramFolder, folder.c_str(), RSRCINIT_OwnFile,
                                 0x10000, TAG_END);
  ASSERT_NE(bare, nullptr);
  // The tag value 0x10000 leaves the file out just as 0 does: its low 16 bits are all zero.
  // Mod.rsc exists in the folder, so it is the tag and not a missing file that gives null.
  EXPECT_EQ(bare->rsrc, nullptr);
  TV_ModuleCleanup(bare);
  TV_ModuleCleanup(child);
}

// Without its own resource file a record does not start, unless its init
// tags leave that file out; the framework's file is read either way.
TEST_F(RsrcStartUpTest, AMissingOwnFileFailsTheStartUnlessTheTagLeavesItOut) {
  std::filesystem::remove(path("run/Sample.rsc"));
  // DEBUG is passed so that the message with the full path of the missing file is printed and can
  // be checked.
  EXPECT_EQ(start({"DEBUG"}), nullptr);
  EXPECT_NE(said.find(path("run/Sample.rsc") + " is missing\n"), std::string::npos) << said;
  ASSERT_NE(start({}, "Sample", 0x10000), nullptr);
  EXPECT_EQ(own(), nullptr);
  EXPECT_EQ(frameworkText(101, 1), "Loading");

  testing::internal::CaptureStdout();
  EXPECT_EQ(TV_ModuleInit(app, APPATTR_Name, "Mod", TAG_END), nullptr) << "no Mod.rsc and no module file of that name";
  testing::internal::GetCapturedStdout();
  apphandle child = TV_ModuleInit(app, APPATTR_Name, "Mod", RSRCINIT_OwnFile, 0, TAG_END);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->rsrc, nullptr);
  EXPECT_EQ(child->libraryrsrc, app->libraryrsrc);
  TV_ModuleCleanup(child);
}

TEST_F(RsrcStartUpTest, StartUpFailsWithoutTheFrameworkFile) {
  std::filesystem::remove(path("run/TalvenorApp.rsc"));
  EXPECT_EQ(start({"DEBUG"}), nullptr);
  EXPECT_NE(said.find(path("run/TalvenorApp.rsc") + " is missing\n"), std::string::npos) << said;
}

TEST_F(RsrcStartUpTest, AnUnreadableOwnFileFailsStartUp) {
  // An empty file exists but can't be used, and this fails the start in the same way as a missing
  // one.
  writeFile(path("run/Sample.rsc"), "");
  EXPECT_EQ(start({}), nullptr);
  writeFile(path("other.rsc"), "STRINGTABLE #1\nSTRINGITEM #1 :Other\n");
  // RSRCFILE takes the place of the application's own file, so the start succeeds although
  // Sample.rsc is still empty.
  ASSERT_NE(start({"RSRCFILE=" + path("other.rsc"), "DEBUG"}), nullptr);
  EXPECT_STREQ(TV_GetString(app, 1, 1), "Other");
  EXPECT_NE(said.find("initapprsrc name:<NULL> theme:<NULL>\n"), std::string::npos) << said;
}

// The argument outranks the system's setting, and its value default hands the choice back to it.
// LC_ALL outranks LANG, and the encoding or modifier after the language is ignored. For LANGUAGE
// the first entry decides: fr has no overlay here, and the texts stay English rather than going on
// to de.
TEST_F(RsrcStartUpTest, TheLanguageComesFromTheArgumentOrTheSystem) {
  struct Case {
    std::vector<std::pair<const char *, const char *>> environment;
    std::vector<std::string> words;
    const char *first;
  } cases[] = {
      {{}, {}, "Loading"},
      {{}, {"RSRCLOCALE=de"}, "Laden"},
      {{{"LANG", "de_DE.UTF-8"}}, {}, "Laden"},
      {{{"LANG", "de_DE.UTF-8"}}, {"RSRCLOCALE=en_US"}, "Loading"},
      {{{"LANG", "de_DE.UTF-8"}}, {"RSRCLOCALE=default"}, "Laden"},
      {{{"LC_ALL", "C"}, {"LANG", "de_DE"}}, {}, "Loading"},
      {{{"LANGUAGE", "fr:de"}, {"LANG", "de_DE"}}, {}, "Loading"},
      {{{"LC_MESSAGES", "de@euro"}}, {}, "Laden"},
  };
  for (const Case &c : cases) {
    // Declared inside the loop so that the variables of one row are restored before the next row
    // sets its own.
    std::list<ScopedEnv> environment;
    for (auto [name, value] : c.environment) environment.emplace_back(name, value);
    ASSERT_NE(start(c.words), nullptr);
    EXPECT_EQ(frameworkText(101, 1), c.first) << (c.words.empty() ? "" : c.words[0]);
    TV_AppCleanup(app);
    // Cleared so that TearDown does not clean up the same record a second time.
    app = nullptr;
  }
}

// No French overlay exists, so the export holds the English wording as defaults. It goes to
// run/Locale because the set-up made that folder.
TEST_F(RsrcStartUpTest, TheExportArgumentWritesLanguageFiles) {
  ASSERT_NE(start({"RSRCEXPORT", "RSRCLOCALE=fr"}), nullptr);
  const auto exported = readFile(path("run/Locale/TalvenorApp_fr.rsc"));
  ASSERT_TRUE(exported);
  // Searching backwards from position 0 can match just at the start, so this checks that the file
  // begins with the language line.
  EXPECT_EQ(exported->rfind("LANGUAGE fr\n", 0), 0u);
  EXPECT_NE(exported->find("\t#DEFAULT :Loading\n"), std::string::npos);
}

}  // namespace

namespace {

// A module without a resource file of its own reads the module file that
// the loader found for it, which holds no resource lines.
TEST_F(RsrcTest, AModuleWithoutAResourceFileReadsItsModuleFile) {
  OS_FreeMemory(app->resourcesfolder);
  // The record gets its own copy of the test folder's path, because it owns the string that was
  // freed above.
  app->resourcesfolder = TV_DuplicateString(app, root().c_str());
  std::filesystem::create_directory(path("Filters"));
  std::filesystem::copy_file(std::string(TALVENOR_TEST_PLUGIN_DIR) + "/Filters/yes.gfl", path("Filters/yes.gfl"));
  // The modules are opened first, so that the loader knows yes.gfl by the time the module named
  // Yes asks for its file.
  List *filters = TV_OpenModule(app, MODTYPE_FILTER, MODSUB_FILTER_BITMAP, TAG_END);
  ASSERT_NE(filters, nullptr);
  testing::internal::CaptureStdout();
  apphandle child = TV_ModuleInit(app, APPATTR_Name, "Yes", APPATTR_ProgramFolder, FOLDER_FILTERS, TAG_END);
  const std::string said = testing::internal::GetCapturedStdout();
  ASSERT_NE(child, nullptr);
  ASSERT_NE(child->rsrc, nullptr);
  // The module's handle keeps the path of the file it was really made from, in the spelling found
  // on disk and not that of the module's name.
  EXPECT_EQ(std::string(static_cast<RsrcHandle *>(child->rsrc)->path), path("Filters/yes.gfl"));
  // The ordinary resource file is tried first and reported missing, although the start then
  // succeeds with the module file.
  EXPECT_NE(said.find(path("Filters/Yes.rsc") + " is missing\n"), std::string::npos) << said;
  // The child is cleaned up before the module list it was found through is closed.
  TV_ModuleCleanup(child);
  TV_CloseModule(filters);
}

}  // namespace
