// Font folders and the catalogue cache: folder scans in full and of what
// changed, metrics files, the cache files written and read back, cut and
// hostile caches, and the system's font folders from fontconfig.
#include <fontconfig/fontconfig.h>

#include <fstream>
#include <functional>
#include <map>
#include <tuple>

#include "font_fixture.h"

namespace {

using namespace fonttest;

// ------------------------------------------------------------ cache bytes

std::string bigEndian(uint32_t value, int bytes) {
  // Puts out the lowest `bytes` bytes, the highest first: bigEndian(80, 4) is 00 00 00 50. More
  // than 4 bytes would shift a 32-bit value too far.
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>(value >> (8 * i));
  return out;
}

// Data of odd length gets one zero byte, so that what follows starts at an even offset.
std::string padded(const std::string &data) { return data.size() % 2 ? data + std::string(1, '\0') : data; }

// The size field holds the length without the pad byte: 3 bytes of data have size 3 but take up 4.
std::string chunk(const std::string &id, const std::string &data) {
  return id + bigEndian(uint32_t(data.size()), 4) + padded(data);
}

// The smaller unit inside a FENT chunk: a two-letter id and a 2-byte size, padded by the same rule
// as a chunk.
std::string item(const std::string &id, const std::string &data) {
  return id + bigEndian(uint32_t(data.size()), 2) + padded(data);
}

// The form's size counts its 4-byte type along with the body, but not the 8 bytes of id and size
// before them.
std::string form(const std::string &type, const std::string &body) {
  return "FORM" + bigEndian(uint32_t(body.size() + 4), 4) + type + body;
}

// The tests use 1, 2 as the version whose faces are taken from the cache, and 1, 1 as an older one
// whose folders are scanned instead.
std::string version(uint32_t major, uint32_t minor) { return chunk("VERS", bigEndian(major, 4) + bigEndian(minor, 4)); }

// NA and FA get the same text, so a test finds the face by that name whichever of the two is used.
// FD, which holds the file's three stamp values, is all zeros.
std::string face(const std::string &name, const std::string &file) {
  return chunk("FENT", item("NA", name) + item("FA", name) + item("ST", "") + item("WE", bigEndian(80, 4)) +
                           item("TY", bigEndian(1, 2)) + item("F1", file) + item("FD", std::string(12, '\0')));
}

// What a test compares of an entry.
using Fields = std::tuple<std::string, std::string, std::string, int32_t, int32_t, int32_t, uint16_t, uint16_t,
                          uint16_t, std::string, std::string, uint32_t, uint32_t, uint32_t, std::string, uint16_t>;

// The texts are copied into strings, so the fields outlive the entry, which a reload replaces. The
// folder is compared by name and flags because a reload also makes new folder nodes, whose
// addresses would differ.
Fields fieldsOf(const TVD_FontEntry &e) {
  return {e.name,
          e.family,
          e.style,
          e.width,
          e.weight,
          e.slant,
          e.sm,
          e.type,
          e.faceindex,
          e.fontfile,
          e.metricsfile,
          e.stamp[0],
          e.stamp[1],
          e.stamp[2],
          e.fontpath ? e.fontpath->folder : "",
          e.fontpath ? e.fontpath->flags : uint16_t(0)};
}

// Keeps the list's order, so comparing two results also compares the order of the faces.
std::vector<Fields> fieldsOf(List *list) {
  std::vector<Fields> fields;
  for (TVD_FontEntry *entry : entriesOf(list)) fields.push_back(fieldsOf(*entry));
  return fields;
}

class FontCacheTest : public FontTest {
 protected:
  // With SHOWFONTS each face looked at in a font file writes a line "checking font file:". Tests
  // count these lines, and empty output means that no file was opened.
  void showFonts() {
    const char *words[] = {"DEBUG", "NOSYSTEMFONTPATHS", "SHOWFONTS"};
    TV_SetAppArgCV(app, 3, words);
  }

  fs::path cacheFile(const std::string &bytes) {
    // Each call writes the same path, so a new cache replaces the one before.
    const fs::path file = scratch / "test.cache";
    writeFile(file, bytes);
    return file;
  }

  // Two fixture folders as user folders: three faces.
  void catalogueFixtures() {
    addFolder(folderOf("ttc", {kFixtures / "FixtureSans.ttc"}));
    addFolder(folderOf("univers", {kFixtures / "LinotypeUnivers-Thin.ttf"}));
  }
};

// ------------------------------------------------------------ writing and reading

TEST_F(FontCacheTest, ACacheReadsBackAsItWasWrittenWithoutOpeningAFile) {
  catalogueFixtures();
  TVD_FontEntry *bold = findfontentry(display, "Fixture Sans Bold", nullptr);
  bold->sm = 1;
  bold->slant = 110;
  // A scan of this folder would not pair such a metrics file, so the path can only come back
  // through the cache.
  TV_strcpy(bold->metricsfile, "/fonts/Fixture.afm");
  // Taken as copies before the load below, which replaces the entries.
  const std::vector<Fields> before = fieldsOf(display->fonts);
  ASSERT_EQ(before.size(), 3u);
  const fs::path file = scratch / "user.cache";
  ASSERT_EQ(fontlist_save(display, file.c_str(), TVD_FONTPATH_USER), 1);

  showFonts();
  const std::string said = debugOutput([&] {
    EXPECT_EQ(fontlist_load(display, file.c_str(), TVD_FONTPATH_USER), 1);
    fontentry_update(display);
  });
  EXPECT_EQ(said, "");
  EXPECT_EQ(fieldsOf(display->fonts), before);
  EXPECT_EQ(display->systemfontschanged, 0);
}

// Only the folders of the mask are written, with their faces.
TEST_F(FontCacheTest, TheMaskChoosesTheFolders) {
  catalogueFixtures();
  // The folder is in the catalogue already, so fontpath_add answers the existing node, and its
  // flags can be changed from user to system.
  fontpath_add(display, (scratch / "ttc").c_str(), TVD_FONTPATH_USER)->flags = TVD_FONTPATH_SYSTEM;
  const fs::path file = scratch / "system.cache";
  ASSERT_EQ(fontlist_save(display, file.c_str(), TVD_FONTPATH_SYSTEM), 1);
  // A load replaces the catalogue, which is why one folder is left of two. fontlist_append in the
  // tests below adds to it instead.
  fontlist_load(display, file.c_str(), TVD_FONTPATH_SYSTEM);
  EXPECT_EQ(namesOf(display->fonts), (std::vector<std::string>{"Fixture Sans", "Fixture Sans Bold"}));
  EXPECT_EQ(TV_CountNodes(display->fontpaths), 1);
}

TEST_F(FontCacheTest, TheBytesOfASmallCache) {
  TVD_FontPath *path = fontpath_add(display, "/f", TVD_FONTPATH_USER);
  TVD_FontEntry *entry = handMade("Ab", "A", 80, 0, 87);
  entry->fontpath = path;
  entry->sm = 1;
  entry->type = TVD_FONTTYPE_SFNT;
  entry->faceindex = 1;
  TV_strcpy(entry->fontfile, "/f/a.ttf");
  entry->stamp[0] = 1;
  entry->stamp[1] = 2;
  entry->stamp[2] = 3;
  const fs::path file = scratch / "small.cache";
  ASSERT_EQ(fontlist_save(display, file.c_str(), TVD_FONTPATH_USER), 1);
  // The string lengths are given because the data holds zero bytes, and the literals are split
  // where a letter after a hex escape would be read as part of it. The sizes add up: the ten items
  // take 0x4E = 78 bytes, and 16 for VERS, 10 for FNTP, 86 for FENT and 4 for the type make 0x74 =
  // 116. Weight 80 is 0x50 and width 87 is 0x57. SM and ST are there with no data.
  const std::string expected =
      std::string(
          "FORM\0\0\0\x74"
          "FENT",
          12) +
      std::string("VERS\0\0\0\x08\0\0\0\x01\0\0\0\x02", 16) + std::string("FNTP\0\0\0\x02/f", 10) +
      std::string("FENT\0\0\0\x4E", 8) +
      std::string(
          "NA\0\x01"
          "A\0",
          6) +
      std::string(
          "FA\0\x02"
          "Ab",
          6) +
      std::string("ST\0\0", 4) + std::string("WE\0\x04\0\0\0\x50", 8) + std::string("WI\0\x04\0\0\0\x57", 8) +
      std::string("SM\0\0", 4) + std::string("TY\0\x02\0\x01", 6) + std::string("F1\0\x08/f/a.ttf", 12) +
      std::string("FD\0\x0C\0\0\0\x01\0\0\0\x02\0\0\0\x03", 16) + std::string("FI\0\x04\0\0\0\x01", 8);
  EXPECT_EQ(readFile(file), expected);
}

TEST_F(FontCacheTest, AnOlderVersionIsScannedAgainAndMarksTheCatalogueChanged) {
  const fs::path folder = folderOf("ttc", {kFixtures / "FixtureSans.ttc"});
  // Ghost stands for what an old cache claims. Its name must not appear, because a cache of
  // version 1, 1 only serves to name the folder to scan.
  const fs::path file = cacheFile(
      form("FENT", version(1, 1) + chunk("FNTP", folder.string()) + face("Ghost", (folder / "g.ttf").string())));
  EXPECT_EQ(fontlist_append(display, file.c_str(), TVD_FONTPATH_USER), 1);
  fontentry_update(display);
  EXPECT_EQ(namesOf(display->fonts), (std::vector<std::string>{"Fixture Sans", "Fixture Sans Bold"}));
  EXPECT_EQ(display->systemfontschanged, 1);
}

TEST_F(FontCacheTest, FacesBeforeTheVersionAreIgnored) {
  // Ghost comes before the version chunk and is dropped; Real comes after it and is taken without
  // a folder chunk.
  const fs::path file = cacheFile(form("FENT", face("Ghost", "/f/g.ttf") + version(1, 2) + face("Real", "/f/r.ttf")));
  EXPECT_EQ(fontlist_append(display, file.c_str(), TVD_FONTPATH_USER), 1);
  EXPECT_EQ(namesOf(display->fonts), std::vector<std::string>{"Real"});
  EXPECT_EQ(display->systemfontschanged, 0);
}

TEST_F(FontCacheTest, TheOlderLayoutNamesFoldersToScan) {
  // A folder name of odd length, so that its chunk has a pad byte.
  const fs::path folder = folderOf(scratch.string().size() % 2 ? "a" : "ab", {kFixtures / "LinotypeUnivers-Thin.ttf"});
  // The slash and the name add 3 to an even length or 2 to an odd one, so the sum is odd either
  // way.
  ASSERT_EQ(folder.string().size() % 2, 1u);
  // The unknown JUNK chunk has odd length too. A reader that missed a pad byte would look for the
  // next chunk one byte too early.
  const fs::path file = cacheFile(form("FNTP", chunk("FNTP", folder.string()) + chunk("JUNK", "xyz")));
  EXPECT_EQ(fontlist_append(display, file.c_str(), TVD_FONTPATH_USER), 1);
  EXPECT_EQ(namesOf(display->fonts), std::vector<std::string>{"LinotypeUnivers Thin"});
  EXPECT_EQ(display->systemfontschanged, 1);
}

TEST_F(FontCacheTest, WhatIsNoCacheAddsNothing) {
  // An empty file, a bare id, a well-formed header of another form type, and bytes without any
  // structure.
  for (const std::string &bytes :
       {std::string(), std::string("FORM"), std::string("FORM\0\0\0\x04ILBM", 12), std::string(40, '\x7F')}) {
    // Set back for each content, or the 1 left by the one before would satisfy the check.
    display->systemfontschanged = 0;
    const fs::path file = cacheFile(bytes);
    EXPECT_EQ(fontlist_append(display, file.c_str(), TVD_FONTPATH_USER), 1);
    EXPECT_EQ(TV_CountNodes(display->fonts), 0);
    EXPECT_EQ(display->systemfontschanged, 1);
  }
  // A file that is not there is answered like one without a cache in it.
  EXPECT_EQ(fontlist_append(display, (scratch / "none.cache").c_str(), TVD_FONTPATH_USER), 1);
}

// Cut anywhere, a cache keeps the faces read whole before the cut and no
// part of a face.
TEST_F(FontCacheTest, ACutCacheKeepsWhatWasReadWhole) {
  addFolder(folderOf("ttc", {kFixtures / "FixtureSans.ttc"}));
  const fs::path whole = scratch / "whole.cache";
  ASSERT_EQ(fontlist_save(display, whole.c_str(), TVD_FONTPATH_USER), 1);
  const std::string bytes = readFile(whole);
  // The loads of cut files may write messages; they are captured here and not looked at.
  debugOutput([&] {
    for (size_t length = 0; length < bytes.size(); ++length) {
      const fs::path file = cacheFile(bytes.substr(0, length));
      // The first 12 bytes are FORM, the size and the type. A shorter file is no cache at all and
      // answers 1, as in the test above; from 12 bytes on the file is known as a cache, and its
      // missing rest gives 0.
      EXPECT_EQ(fontlist_load(display, file.c_str(), TVD_FONTPATH_USER), length < 12 ? 1 : 0) << length;
      EXPECT_LE(TV_CountNodes(display->fonts), 2) << length;
      // Both checks would fail for a face that was added before its chunk had been read to the
      // end.
      for (TVD_FontEntry *entry : entriesOf(display->fonts)) {
        EXPECT_NE(entry->name[0], 0) << length;
        EXPECT_NE(entry->fontpath, nullptr) << length;
      }
    }
  });
  EXPECT_EQ(fontlist_load(display, whole.c_str(), TVD_FONTPATH_USER), 1);
  EXPECT_EQ(TV_CountNodes(display->fonts), 2);
}

TEST_F(FontCacheTest, SizesPastTheEndAndOverlongTextsAreRefused) {
  const std::string head = version(1, 2);
  // `result` is 0 where the data ends too early and 1 where a chunk was refused but the next could
  // still be read. `changed` is 1 for the refused faces, and 0 for refused folders and cut data.
  // The size 0xFFFFFFF0 would wrap round if added to a position in 32 bits. The face past the end
  // claims 14 bytes where 6 follow.
  struct {
    const char *what;
    std::string body;
    int32_t result;
    std::vector<std::string> names;
    uint16_t changed;
  } cases[] = {
      {"a folder past the end", "FNTP" + bigEndian(0xFFFFFFF0u, 4) + "/f", 0, {}, 0},
      {"a huge folder", chunk("FNTP", std::string(600, 'f')) + face("Kept", "/f/k.ttf"), 1, {"Kept"}, 0},
      {"a folder with a zero", chunk("FNTP", std::string("/f\0g", 4)) + face("Kept", "/f/k.ttf"), 1, {"Kept"}, 0},
      {"a name too long",
       chunk("FENT", item("NA", std::string(128, 'n')) + item("F1", "/f/n.ttf")) + face("Kept", "/f/k.ttf"),
       1,
       {"Kept"},
       1},
      {"a file too long", chunk("FENT", item("NA", "Long") + item("F1", "/" + std::string(255, 'f'))), 1, {}, 1},
      {"a face past the end", "FENT" + bigEndian(14, 4) + "NA" + bigEndian(10, 2) + "Cu", 0, {}, 0},
      // Items are read by their own sizes; the next chunk's header is then cut.
      {"an item past the chunk", "FENT" + bigEndian(2, 4) + item("NA", "Cut"), 0, {"Cut"}, 0},
  };
  for (const auto &c : cases) {
    // Set back for each case, since cases that expect 0 come after ones that leave 1.
    display->systemfontschanged = 0;
    const fs::path file = cacheFile(form("FENT", head + c.body));
    debugOutput([&] { EXPECT_EQ(fontlist_load(display, file.c_str(), TVD_FONTPATH_USER), c.result) << c.what; });
    EXPECT_EQ(namesOf(display->fonts), c.names) << c.what;
    EXPECT_EQ(display->systemfontschanged, c.changed) << c.what;
  }
}

// A save that cannot complete answers 0 and leaves the old file as it was.
TEST_F(FontCacheTest, ASaveIsWholeOrNothing) {
  catalogueFixtures();
  // The folder of the target is missing, and the save must not create it.
  EXPECT_EQ(fontlist_save(display, (scratch / "missing" / "x.cache").c_str(), TVD_FONTPATH_USER), 0);
  EXPECT_FALSE(fs::exists(scratch / "missing"));
  // Here the target itself is a folder, which has to survive the attempt.
  fs::create_directory(scratch / "folder");
  EXPECT_EQ(fontlist_save(display, (scratch / "folder").c_str(), TVD_FONTPATH_USER), 0);
  EXPECT_TRUE(fs::is_directory(scratch / "folder"));
  const fs::path file = cacheFile("old");
  ASSERT_EQ(fontlist_save(display, file.c_str(), TVD_FONTPATH_USER), 1);
  // The second file did not exist before. Equal bytes show that nothing of "old" is left in the
  // first, and that the same catalogue is written the same way twice.
  const fs::path again = scratch / "again.cache";
  ASSERT_EQ(fontlist_save(display, again.c_str(), TVD_FONTPATH_USER), 1);
  EXPECT_EQ(readFile(file), readFile(again));
}

// ------------------------------------------------------------ folder scans

TEST_F(FontCacheTest, AnIncrementalScanOpensOnlyWhatChanged) {
  const fs::path folder = folderOf("scan", {kFixtures / "FixtureSans.ttc", kFixtures / "LinotypeUnivers-Thin.ttf"});
  writeFile(folder / "notes.txt", "no font");
  showFonts();
  TVD_FontPath *path = nullptr;
  std::string said = debugOutput([&] { path = addFolder(folder); });
  EXPECT_EQ(countOf(said, "checking font file:"), 4u) << said;  // two faces, one face, one file of none
  // Pointers, not names, are kept: the scan of changed files has to leave the very same entries in
  // the list.
  const std::vector<TVD_FontEntry *> before = entriesOf(display->fonts);

  // Not even notes.txt is opened again, although it gave no face: the first scan remembers such
  // files as well.
  said = debugOutput([&] { fontpath_update(display, path, TVD_RESCAN_CHANGED); });
  EXPECT_EQ(said, "");
  fontentry_update(display);
  EXPECT_EQ(entriesOf(display->fonts), before);  // the same entries, both faces of the collection kept

  // A different time stamp is enough to have this file opened again; the collection beside it is
  // left alone.
  stampFile(folder / "LinotypeUnivers-Thin.ttf", 5);
  said = debugOutput([&] { fontpath_update(display, path, TVD_RESCAN_CHANGED); });
  EXPECT_EQ(said,
            "checking font file:" + (folder / "LinotypeUnivers-Thin.ttf").string() + " faceindex:0 (numfaces:1)\n");

  // Both faces of the collection leave with their file.
  fs::remove(folder / "FixtureSans.ttc");
  fontpath_update(display, path, TVD_RESCAN_CHANGED);
  fontentry_update(display);
  EXPECT_EQ(namesOf(display->fonts), std::vector<std::string>{"LinotypeUnivers Thin"});
}

// A cache names its folders to be read again: the root and the kernel's
// and devices' files are no font folders, named directly or through a link
// (their files may block a read or never end).
TEST_F(FontCacheTest, ACacheNamingTheRootOrTheSystemsFilesHasNothingThereRead) {
  const fs::path link = scratch / "link";
  fs::create_directory_symlink("/proc", link);
  // The devices' folder is refused alike, but a test that failed would
  // open every device.
  const std::vector<std::string> folders = {"/", "/proc", "/proc/self/..", "/sys", link.string(), link.string() + "/1"};
  // The list covers the folders by name, by a path with .. in it, by a link, and by a folder below
  // a link.
  for (const std::string &folder : folders) {
    const fs::path file = cacheFile(form("FNTP", chunk("FNTP", folder)));
    EXPECT_EQ(fontlist_append(display, file.c_str(), TVD_FONTPATH_USER), 1) << folder;
    EXPECT_EQ(TV_CountNodes(display->fonts), 0) << folder;
    // Files without faces are remembered in fontnofaces, so an empty list shows that the scan did
    // not try them.
    EXPECT_EQ(TV_CountNodes(display->fontnofaces), 0) << folder << ": its files were looked into";
  }
  // The refusal depends on where a link leads, not on its being a link.
  const fs::path folder = folderOf("beside", {kFixtures / "LinotypeUnivers-Thin.ttf"});
  fs::create_directory_symlink(folder, scratch / "fonts");
  const fs::path file = cacheFile(form("FNTP", chunk("FNTP", (scratch / "fonts").string())));
  EXPECT_EQ(fontlist_append(display, file.c_str(), TVD_FONTPATH_USER), 1);
  EXPECT_EQ(namesOf(display->fonts), std::vector<std::string>{"LinotypeUnivers Thin"}) << "a link to a font folder";
}

TEST_F(FontCacheTest, TheEngineOffLooksAtFilesButMakesNoFaces) {
  const char *words[] = {"DEBUG", "NOSYSTEMFONTPATHS", "NOFREETYPE", "SHOWFONTS"};
  TV_SetAppArgCV(app, 4, words);
  const std::string said = debugOutput([&] { addFolder(folderOf("off", {kFixtures / "FixtureSans.ttc"})); });
  EXPECT_EQ(said, "");
  EXPECT_EQ(TV_CountNodes(display->fonts), 0);
  EXPECT_EQ(TV_CountNodes(display->fontnofaces), 0);  // nothing was looked into, so nothing is remembered
}

TEST_F(FontCacheTest, AFolderThatCannotBeReadHasNoFaces) {
  const fs::path folder = folderOf("gone", {kFixtures / "FixtureSans.ttc"});
  TVD_FontPath *path = addFolder(folder);
  ASSERT_EQ(TV_CountNodes(display->fonts), 2);
  fs::remove_all(folder);
  // A folder that has vanished counts as one without files, so its faces are taken out.
  fontpath_update(display, path, TVD_RESCAN_CHANGED);
  EXPECT_EQ(TV_CountNodes(display->fonts), 0);
  fs::create_directory(folder);
  fs::copy_file(kFixtures / "FixtureSans.ttc", folder / "FixtureSans.ttc");
  fontpath_update(display, path, TVD_RESCAN_ALL);
  EXPECT_EQ(TV_CountNodes(display->fonts), 2);
  // A folder that never existed can be added and scanned. It brings no faces, and those of the
  // other folder stay.
  fontpath_update(display, fontpath_add(display, (scratch / "never").c_str(), TVD_FONTPATH_USER), TVD_RESCAN_ALL);
  EXPECT_EQ(TV_CountNodes(display->fonts), 2);
}

// An AFM beats a PFM; the metrics file pairs by the font file's name up to
// its extension, with case.
TEST_F(FontCacheTest, MetricsFilesPairWithTheirFontFiles) {
  REQUIRE_FOLDER(kType1);
  const fs::path folder = scratch / "times";
  fs::create_directories(folder);
  fs::copy_file(kType1 / "NimbusSans-Regular.t1", folder / "Times.t1");
  // Pairing goes by file name, so the contents need not be real metrics.
  writeFile(folder / "Times.pfm", "pfm");
  // Were case ignored, this AFM would win over the PFM.
  writeFile(folder / "TIMES.afm", "other case");
  TVD_FontPath *path = addFolder(folder);
  const TVD_FontEntry *times = byFile(folder / "Times.t1");
  ASSERT_NE(times, nullptr);
  EXPECT_EQ(std::string(times->metricsfile), (folder / "Times.pfm").string());

  fs::copy_file(kType1 / "NimbusSans-Regular.afm", folder / "Times.afm");
  fontpath_update(display, path, TVD_RESCAN_CHANGED);
  // `times` may still be used here, because a scan of changed files keeps the entry of an
  // unchanged font file.
  EXPECT_EQ(std::string(times->metricsfile), (folder / "Times.afm").string());  // the same entry, its file unchanged
  fontpath_update(display, path, TVD_RESCAN_ALL);
  // The entry is looked up anew after the full scan, as the old pointer need not have survived it.
  EXPECT_EQ(std::string(byFile(folder / "Times.t1")->metricsfile), (folder / "Times.afm").string());
}

TEST_F(FontCacheTest, TheUnsafeFileIsNeverOpened) {
  const fs::path folder = folderOf("unsafe", {kFixtures / "LinotypeUnivers-Thin.ttf"});
  // The content is a working font under the refused name, so the name alone decides.
  fs::copy_file(kFixtures / "FixtureSans.ttc", folder / "AppleMyungjo.ttf");
  showFonts();
  const std::string said = debugOutput([&] { addFolder(folder); });
  EXPECT_EQ(said.find("AppleMyungjo"), std::string::npos) << said;
  EXPECT_EQ(namesOf(display->fonts), std::vector<std::string>{"LinotypeUnivers Thin"});
}

TEST_F(FontCacheTest, FolderNamesAndFileNames) {
  TVD_FontPath *path = fontpath_add(display, "/fonts/a", TVD_FONTPATH_USER);
  // The slash at the end is ignored when folders are compared, so this is the same node.
  EXPECT_EQ(fontpath_add(display, "/fonts/a/", TVD_FONTPATH_SYSTEM), path);
  EXPECT_EQ(path->flags, TVD_FONTPATH_USER);                              // an existing folder keeps its flags
  EXPECT_NE(fontpath_add(display, "/fonts/A", TVD_FONTPATH_USER), path);  // names with case, as the file system
  EXPECT_EQ(TV_GetNodeAttr(path, NODEATTR_UserData), 1u);
  EXPECT_EQ(TV_CountNodes(display->fontpaths), 2);
  EXPECT_EQ(fontpath_add(display, nullptr, 1), nullptr);

  char *escaped = makefnamestring(app, "a/b/c");
  EXPECT_STREQ(escaped, "a\\/b\\/c");
  TV_MFree(escaped);
  // The refused name is matched with case: the same letters in lower case are accepted.
  EXPECT_EQ(issafefontfile("AppleMyungjo.ttf"), 0);
  EXPECT_EQ(issafefontfile("applemyungjo.ttf"), 1);
  char *local = createlocalpath(app, "/fonts/a.ttf");
  EXPECT_STREQ(local, "/fonts/a.ttf");
  freelocalpath(local);
}

TEST_F(FontCacheTest, RemovingAFolderRemovesItsFaces) {
  catalogueFixtures();
  // The folder was added by catalogueFixtures, so this call looks up its node and adds nothing.
  TVD_FontPath *ttc = fontpath_add(display, (scratch / "ttc").c_str(), TVD_FONTPATH_USER);
  EXPECT_EQ(fontpath_remove(display, ttc), 1);
  EXPECT_EQ(namesOf(display->fonts), std::vector<std::string>{"LinotypeUnivers Thin"});
  // An update of what is left must not bring the removed folder's faces back.
  EXPECT_EQ(fontpath_update_all(display), 1);
  EXPECT_EQ(TV_CountNodes(display->fonts), 1);
  EXPECT_EQ(fontpath_remove_all(display), 1);
  EXPECT_EQ(TV_CountNodes(display->fonts), 0);
  EXPECT_EQ(TV_CountNodes(display->fontpaths), 0);
}

// ------------------------------------------------------------ system folders

// Displays started one after another on one application, its preferences
// folder and a private fontconfig configuration naming `system` as the
// only font folder.
class SystemFontTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(resources.made());
    root = resources.root();
    // The caches and the kept folder list are written here when a display ends.
    fs::create_directories(root / "config" / "DisplayTests");
    fs::create_directories(system);
    // fontconfig's own cache goes below the private root as well, so nothing outside it is read or
    // written for these tests.
    std::ofstream(root / "fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig>\n<dir>" << system.string()
                                       << "</dir>\n<cachedir>" << (root / "fccache").string()
                                       << "</cachedir>\n</fontconfig>\n";
    // Has to be in place before the first display start, which asks fontconfig for its folders.
    config.emplace("FONTCONFIG_FILE", (root / "fonts.conf").string());
    app = createTestApp("SHOWFONTS");
    ASSERT_NE(app, nullptr);
  }
  void TearDown() override { freeapprecord(app); }

  // A display's start and end; `said` is what the start wrote.
  std::vector<std::string> start(std::string &said) {
    // Names and folders are copied out before the display ends. The end belongs to the test too:
    // it writes the caches that the next start reads.
    TVD_Display *display = nullptr;
    said = debugOutput([&] { display = TVD_DisplayInitA(app, nullptr); });
    EXPECT_NE(display, nullptr);
    if (!display) return {};
    std::vector<std::string> names = namesOf(display->fonts);
    // `folders` describes the latest start alone.
    folders.clear();
    for (void *node = TV_FirstNode(display->fontpaths); node; node = TV_NextNode(node))
      folders.emplace_back(static_cast<TVD_FontPath *>(node)->folder);
    TVD_DisplayExit(display);
    return names;
  }

  // The order of these members matters: root is made from resources, and system from root.
  PrivateResources resources{{}};
  fs::path root = resources.root();
  fs::path system = root / "system";
  // Optional because the variable is set in SetUp, once the configuration file has been written.
  std::optional<ScopedVariable> config;
  apphandle app = nullptr;
  std::vector<std::string> folders;
};

TEST_F(SystemFontTest, FoldersBelowTheConfiguredOnesAreReadOnceAndCached) {
  fs::create_directories(system / "a");
  fs::create_directories(system / "b");
  fs::copy_file(kFixtures / "FixtureSans.ttc", system / "a" / "FixtureSans.ttc");
  fs::copy_file(kFixtures / "LinotypeUnivers-Thin.ttf", system / "b" / "Univers.ttf");
  fs::create_directory_symlink(system, system / "b" / "loop");  // a cycle
  fs::create_directory_symlink(system / "a", system / "c");     // one folder twice
  writeFile(system / "fonts.dir", "0\n");

  std::string said;
  const std::vector<std::string> names = start(said);
  EXPECT_EQ(names, (std::vector<std::string>{"Fixture Sans", "Fixture Sans Bold", "LinotypeUnivers Thin"}));
  // Neither the loop in b nor the second way to a appears: a folder reached again through a link
  // is left out.
  EXPECT_EQ(folders, (std::vector<std::string>{system.string(), (system / "a").string(), (system / "b").string()}));
  // Two faces of the collection, one of Univers, and one look at fonts.dir, which holds no font.
  EXPECT_EQ(countOf(said, "checking font file:"), 4u) << said;
  const fs::path cache = root / "config" / "DisplayTests" / "DisplayTests System Fonts.cache";
  EXPECT_TRUE(fs::exists(cache));

  EXPECT_EQ(start(said), names);
  EXPECT_EQ(said, "");  // everything came from the cache

  // One changed file costs one look, although the rest came from the cache.
  stampFile(system / "b" / "Univers.ttf", 9);
  EXPECT_EQ(start(said), names);
  EXPECT_EQ(said, "checking font file:" + (system / "b" / "Univers.ttf").string() + " faceindex:0 (numfaces:1)\n");

  fs::remove_all(system / "b");
  EXPECT_EQ(start(said), (std::vector<std::string>{"Fixture Sans", "Fixture Sans Bold"}));
  EXPECT_EQ(folders, (std::vector<std::string>{system.string(), (system / "a").string()}));
  // The start before dropped folder b and wrote the cache without it, so this one finds nothing to
  // look at.
  EXPECT_EQ(start(said), (std::vector<std::string>{"Fixture Sans", "Fixture Sans Bold"}));
  EXPECT_EQ(said, "");
}

// The folders fontconfig names are kept with what fontconfig read them
// from, and asked again only when any of that changed. To see which start
// asked, the kept list is altered to name another folder: a start that
// trusts it reads that folder.
TEST_F(SystemFontTest, FontconfigsFoldersAreKeptUntilWhatTheyCameFromChanges) {
  const fs::path kept = root / "config" / "DisplayTests" / "Font Folders";
  const fs::path other = root / "other";
  fs::create_directories(other);
  // Swaps the folder in the kept list's root line for `other`, an empty folder fontconfig does not
  // name. A start that reads `other` has used the list; one that reads `system` has asked again.
  const auto alterKept = [&] {
    std::string text = readFile(kept);
    const std::string line = "root " + system.string() + "\n";
    const size_t at = text.find(line);
    ASSERT_NE(at, std::string::npos) << text;
    writeFile(kept, text.replace(at, line.size(), "root " + other.string() + "\n"));
  };
  // Writes the whole file anew, so it serves both to change the configuration and to restore it.
  const auto configuration = [&](const fs::path &folder) {
    writeFile(root / "fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig>\n<dir>" + folder.string() +
                                       "</dir>\n<cachedir>" + (root / "fccache").string() +
                                       "</cachedir>\n</fontconfig>\n");
  };
  struct Case {
    const char *change;
    std::function<void()> apply;
    bool asked;
  };
  // Declared outside the cases because one of them sets it, and the loop takes it back before the
  // next case.
  std::optional<ScopedVariable> variable;
  // The first case, with no change, is the control for the others. In the second, system / "."
  // names the same folder in different text, so the file changes but not where it leads. Files
  // added by a case stay there; the two starts at the top of the loop make them part of the next
  // case's starting point.
  const std::vector<Case> cases = {
      {"nothing", [] {}, false},
      {"the configuration file", [&] { configuration(system / "."); }, true},
      {"a file beside it", [&] { writeFile(root / "extra.conf", "\n"); }, true},
      {"a user configuration file appears",
       [&] {
         fs::create_directories(root / "config" / "fontconfig");
         writeFile(root / "config" / "fontconfig" / "fonts.conf", "<fontconfig/>\n");
       },
       true},
      {"a variable fontconfig reads", [&] { variable.emplace("XDG_DATA_DIRS", root.string()); }, true},
      {"the kept list is cut short", [&] { writeFile(kept, readFile(kept).substr(0, 40)); }, true},
  };
  std::string said;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.change);
    configuration(system);
    variable.reset();
    start(said);
    ASSERT_EQ(folders, std::vector<std::string>{system.string()});
    ASSERT_TRUE(fs::exists(kept));
    start(said);  // the list, written anew at a change, is now as the start left it
    alterKept();
    c.apply();
    start(said);
    // Paths are compared in canonical form because the changed configuration writes the folder
    // with a dot at its end.
    const std::string expected = c.asked ? fs::weakly_canonical(system / ".").string() : other.string();
    std::vector<std::string> seen;
    for (const std::string &folder : folders) seen.push_back(fs::weakly_canonical(folder).string());
    EXPECT_EQ(seen, std::vector<std::string>{expected});
    if (c.asked) {
      // Asking again also has to replace the altered list, or the next start would go back to
      // `other`.
      EXPECT_EQ(readFile(kept).find("root " + other.string()), std::string::npos) << "kept anew";
    }
  }
}

// A cache of an older version is read by scanning its folders again; the
// start that did so writes it anew, so the start after it reads the cache.
TEST_F(SystemFontTest, AnOlderCacheIsScannedOnceAndWrittenAnew) {
  fs::copy_file(kFixtures / "LinotypeUnivers-Thin.ttf", system / "Univers.ttf");
  std::string said;
  const std::vector<std::string> names = start(said);
  ASSERT_EQ(names, std::vector<std::string>{"LinotypeUnivers Thin"});
  const fs::path cache = root / "config" / "DisplayTests" / "DisplayTests System Fonts.cache";
  std::string bytes = readFile(cache);
  const size_t at = bytes.find(version(1, 2));
  ASSERT_NE(at, std::string::npos);
  // Both version chunks are 16 bytes long, so the swap moves nothing and the form's size stays
  // right.
  bytes.replace(at, version(1, 1).size(), version(1, 1));
  writeFile(cache, bytes);

  EXPECT_EQ(start(said), names);
  EXPECT_EQ(countOf(said, "checking font file:"), 1u) << "the old cache's folder is scanned: " << said;
  EXPECT_NE(readFile(cache).find(version(1, 2)), std::string::npos) << "written anew";
  EXPECT_EQ(start(said), names);
  EXPECT_EQ(said, "") << "everything came from the cache";
}

// The user cache comes after the system folders and keeps its folders as
// user folders.
TEST_F(SystemFontTest, TheUserCacheIsReadAtStart) {
  fs::create_directories(root / "user");
  fs::copy_file(kFixtures / "LinotypeUnivers-Thin.ttf", root / "user" / "Univers.ttf");
  // "User Face" is not the name the font file itself gives, so finding it shows that the face came
  // from the cache and not from a scan.
  const std::string bytes = form("FENT", version(1, 2) + chunk("FNTP", (root / "user").string()) +
                                             face("User Face", (root / "user" / "Univers.ttf").string()));
  writeFile(root / "config" / "DisplayTests" / "DisplayTests User Fonts.cache", bytes);
  std::string said;
  EXPECT_EQ(start(said), std::vector<std::string>{"User Face"});
  EXPECT_EQ(folders, (std::vector<std::string>{system.string(), (root / "user").string()}));
}

TEST(SystemFonts, EveryFaceFontconfigListsIsCataloguedOrADuplicate) {
  PrivateResources resources({});
  ASSERT_TRUE(resources.made());
  fs::create_directories(resources.root() / "config" / "DisplayTests");
  apphandle app = createTestApp("CHECKSYSTEMFONTS");
  TVD_Display *display = nullptr;
  const std::string said = debugOutput([&] { display = TVD_DisplayInitA(app, nullptr); });
  ASSERT_NE(display, nullptr);

  FcConfig *config = FcInitLoadConfigAndFonts();
  FcPattern *all = FcPatternCreate();
  FcObjectSet *objects = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
  // A pattern without properties matches every font, and the object set limits the answer to file
  // and face index.
  FcFontSet *fonts = FcFontList(config, all, objects);
  ASSERT_NE(fonts, nullptr);
  // Faces are identified by file and index. Duplicates count as known: the display has seen them
  // but lists them apart.
  std::map<std::pair<std::string, uint16_t>, bool> known;
  for (List *list : {display->fonts, display->fontduplicates})
    for (TVD_FontEntry *entry : entriesOf(list)) known[{entry->fontfile, entry->faceindex}] = true;
  for (int i = 0; i < fonts->nfont; ++i) {
    FcChar8 *file = nullptr;
    int index = 0;
    FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file);
    FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &index);
    // For variable fonts fontconfig puts the number of a named instance in the upper 16 bits of
    // the index. The mask leaves the face: 0x10002 is face 2.
    EXPECT_TRUE(known.contains({reinterpret_cast<const char *>(file), uint16_t(index & 0xFFFF)})) << file;
  }
  // CHECKSYSTEMFONTS writes one line for each face that fontconfig lists, so the counts have to
  // agree.
  EXPECT_EQ(linesStartingWith(said, "Font "), size_t(fonts->nfont));
  FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(all);
  FcConfigDestroy(config);
  TVD_DisplayExit(display);

  // The system cache was written at the end and spares the next start every file.
  const char *words[] = {"DEBUG", "SHOWFONTS"};
  // The arguments are replaced on the same application, whose preferences folder holds the cache
  // the first display wrote. SHOWFONTS makes any file that is opened visible.
  TV_SetAppArgCV(app, 2, words);
  const std::string again = debugOutput([&] { display = TVD_DisplayInitA(app, nullptr); });
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(countOf(again, "checking font file:"), 0u) << again.substr(0, 400);
  TVD_DisplayExit(display);
  freeapprecord(app);
}

}  // namespace
