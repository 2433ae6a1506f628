// Files and folders.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "TalvenorOS.h"
#include "TalvenorOS_testing.h"
#include "temp_folder.h"

namespace {

using Strings = std::vector<std::string>;

// Base of the file tests: names are given relative to the test's temporary folder, and open()
// passes an empty tag list, so tests that need tags call OS_OpenFile themselves.
class Files : public TempFolder {
 protected:
  OSFile *open(const std::string &name, int32_t mode) { return OS_OpenFile(path(name).c_str(), mode, TAG_END); }

  // Reads what is left of an open file.
  static std::string rest(OSFile *file) {
    // The end of the file is a successful read of 0 bytes, so the loop has to test the count as
    // well as the answer. A failed read ends it too, and the text gathered so far is returned.
    std::string text;
    char buffer[64];
    uint32_t got = 0;
    while (OS_ReadFileV(file, buffer, sizeof buffer, &got) && got > 0) text.append(buffer, got);
    return text;
  }

  // A path of exactly `length` bytes inside the folder.
  std::string pathOfLength(size_t length) const {
    // The length must be at least that of the folder's path and its slash; below that the unsigned
    // subtraction would wrap to a huge count.
    std::string prefix = root() + "/";
    return prefix + std::string(length - prefix.size(), 'n');
  }
};

// ------------------------------------------------------------ open modes

TEST_F(Files, MissingFilesOpenOnlyForCreation) {
  // CREATE is the one mode left out here, and the check after the loop shows that the refused
  // opens did not leave an empty file behind.
  for (int32_t mode : {OSFILE_MODE_READ, OSFILE_MODE_APPEND, OSFILE_MODE_UPDATE})
    EXPECT_EQ(open("missing", mode), nullptr) << mode;
  EXPECT_FALSE(OS_DoesFileExist(path("missing").c_str()));
  OSFile *file = open("missing", OSFILE_MODE_CREATE);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->mode, OSFILE_MODE_CREATE);
  EXPECT_EQ(std::string(file->path), path("missing"));
  OS_CloseFile(file);
  EXPECT_EQ(readFile(path("missing")), "");
}

// The file is written anew for each mode, so no case sees the result of the one before. UPDATE
// starts at the first byte and cuts nothing off: NEW over the 8 bytes of "old text" changes three
// of them and leaves " text" standing.
TEST_F(Files, EachModeStartsWhereItShould) {
  struct Case {
    int32_t mode;
    const char *written;
    const char *result;
  } cases[] = {
      {OSFILE_MODE_CREATE, "new", "new"},
      {OSFILE_MODE_APPEND, "++", "old text++"},
      {OSFILE_MODE_UPDATE, "NEW", "NEW text"},
  };
  for (const Case &c : cases) {
    writeFile(path("f"), "old text");
    OSFile *file = open("f", c.mode);
    ASSERT_NE(file, nullptr) << c.mode;
    EXPECT_EQ(OS_WriteFile(file, c.written, std::strlen(c.written)), 1);
    OS_CloseFile(file);
    EXPECT_EQ(readFile(path("f")), c.result) << c.mode;
  }
  writeFile(path("f"), "old text");
  OSFile *reader = open("f", OSFILE_MODE_READ);
  EXPECT_EQ(OS_WriteFile(reader, "x", 1), 0) << "a reader cannot write";
  // Reading the whole text after the refused write also shows that the write did not move the
  // position.
  EXPECT_EQ(rest(reader), "old text");
  OS_CloseFile(reader);
}

// The handle is still open during both reads. The second one finds "half" without a flush or a
// close, so written bytes must reach the file at once and not wait in a buffer of the process.
TEST_F(Files, CreatingNamesTheNewFileWhileItIsWritten) {
  writeFile(path("doc"), "old content");
  OSFile *file = open("doc", OSFILE_MODE_CREATE);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(readFile(path("doc")), "") << "the path names the new, empty file at once";
  OS_WriteFile(file, "half", 4);
  EXPECT_EQ(readFile(path("doc")), "half");
  OS_CloseFile(file);
  EXPECT_EQ(names(root()), Strings{"doc"}) << "no temporary file is left";
}

// Creation is made to fail in two ways, first for want of a descriptor and then for want of
// memory. In both the old content must survive, and the folder must hold nothing but the old file.
TEST_F(Files, FailedCreationKeepsTheOldFile) {
  writeFile(path("doc"), "precious");
  // The path is built ahead of the limit, so that the block below holds just the call under test.
  const std::string doc = path("doc");
  OSFile *file = nullptr;
  {
    NoMoreDescriptors limit;  // nothing but the call itself here: checks of the test tools need descriptors
    file = OS_OpenFile(doc.c_str(), OSFILE_MODE_CREATE, TAG_END);
  }
  EXPECT_EQ(file, nullptr);
  // With 0 allowed, the first allocation already fails. The limit is lifted with -1 before the
  // file is checked.
  OS_TestFailAllocationsAfter(0);
  EXPECT_EQ(open("doc", OSFILE_MODE_CREATE), nullptr);
  OS_TestFailAllocationsAfter(-1);
  EXPECT_EQ(readFile(path("doc")), "precious");
  EXPECT_EQ(names(root()), Strings{"doc"});
}

TEST_F(Files, CreatingOverAFolderFailsAndKeepsIt) {
  ASSERT_EQ(mkdir(path("dir").c_str(), 0700), 0);
  writeFile(path("dir/inside"), "x");
  EXPECT_EQ(open("dir", OSFILE_MODE_CREATE), nullptr);
  EXPECT_EQ(readFile(path("dir/inside")), "x");
  EXPECT_EQ(names(root()), Strings{"dir"});
}

// A plain open of a pipe for reading waits until a writer comes, so a layer that opened first and
// looked at the kind later could hang here instead of failing. Both names exist, which means the
// refusal comes from their kind.
TEST_F(Files, OnlyRegularFilesOpen) {
  ASSERT_EQ(mkdir(path("dir").c_str(), 0700), 0);
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  for (const char *name : {"dir", "fifo"})
    for (int32_t mode : {OSFILE_MODE_READ, OSFILE_MODE_APPEND, OSFILE_MODE_UPDATE})
      EXPECT_EQ(open(name, mode), nullptr) << name << " " << mode;
}

TEST_F(Files, PathsLongerThanTheRecordAreRefused) {
  // The longest accepted path has 259 bytes, which with its terminating zero makes 260. One byte
  // more is refused outright rather than cut to fit.
  const std::string longest = pathOfLength(259), tooLong = pathOfLength(260);
  // Counting from READ to UPDATE relies on the mode constants being consecutive numbers.
  for (int32_t mode = OSFILE_MODE_READ; mode <= OSFILE_MODE_UPDATE; ++mode)
    EXPECT_EQ(OS_OpenFile(tooLong.c_str(), mode, TAG_END), nullptr) << mode;
  EXPECT_FALSE(OS_DoesFileExist(tooLong.c_str())) << "nothing is created under a shortened name either";
  EXPECT_TRUE(names(root()).empty());
  OSFile *file = OS_OpenFile(longest.c_str(), OSFILE_MODE_CREATE, TAG_END);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(std::string(file->path), longest);
  OS_CloseFile(file);
  EXPECT_EQ(OS_OpenFile(nullptr, OSFILE_MODE_READ, TAG_END), nullptr);
  EXPECT_EQ(OS_OpenFile("", OSFILE_MODE_CREATE, TAG_END), nullptr);
  // The file of the longest path exists by now, so a NULL here is owed to the mode number and not
  // to a missing file. 0 and 5 lie outside the range of modes.
  for (int32_t mode : {0, 5}) EXPECT_EQ(OS_OpenFile(longest.c_str(), mode, TAG_END), nullptr) << mode;
}

TEST_F(Files, ReadersLearnWhatThePlatformCanTell) {
  writeFile(path("f"), "x");
  // Both start at 7, a value the call does not give, so that a 0 afterwards proves that it was
  // stored.
  uint16_t hidden = 7, writeProtected = 7;
  // The tags come in pairs of tag and data up to TAG_END. For a reader the data is the address of
  // a 16-bit variable that receives the answer.
  OSFile *file = OS_OpenFile(path("f").c_str(), OSFILE_MODE_READ, OSFILE_HideExtension, &hidden, OSFILE_WriteProtected,
                             &writeProtected, TAG_END);
  ASSERT_NE(file, nullptr);
  OS_CloseFile(file);
  EXPECT_EQ(hidden, 0);
  EXPECT_EQ(writeProtected, 0);
  // The superuser may write anything, so only others can see the other answer.
  if (geteuid() != 0) {
    // Mode 0444 takes the write permission from everybody, the owner included. The file must still
    // open for reading, because the answer is given by the open call itself.
    chmod(path("f").c_str(), 0444);
    OS_CloseFile(OS_OpenFile(path("f").c_str(), OSFILE_MODE_READ, OSFILE_WriteProtected, &writeProtected, TAG_END));
    EXPECT_EQ(writeProtected, 1);
  }
  // For a new file the same tag works the other way round: its data is still an address, but the
  // variable there holds the wanted value.
  uint16_t hide = 1;
  file = OS_OpenFile(path("g").c_str(), OSFILE_MODE_CREATE, OSFILE_Creator, 0x54564c4d, OSFILE_FileType, 0x444f4320,
                     OSFILE_HideExtension, &hide, TAG_END);
  EXPECT_NE(file, nullptr) << "type, creator and the extension flag are accepted";
  OS_CloseFile(file);
}

// ------------------------------------------------- reading and positions

TEST_F(Files, ReadingAtTheEnd) {
  writeFile(path("f"), "abc");
  OSFile *file = open("f", OSFILE_MODE_READ);
  char buffer[8] = {};
  // Starts at 99 so that the count must come from the call. Asking for 8 of 3 bytes succeeds with
  // 3, and asking again at the end succeeds with 0; a caller finds the end by the count, not by
  // the answer.
  uint32_t got = 99;
  EXPECT_EQ(OS_ReadFileV(file, buffer, 8, &got), 1);
  EXPECT_EQ(got, 3u);
  EXPECT_EQ(OS_ReadFileV(file, buffer, 8, &got), 1);
  EXPECT_EQ(got, 0u);
  // The count is the one way to learn of a short read, so a call without a place for it is
  // refused.
  EXPECT_EQ(OS_ReadFileV(file, buffer, 8, nullptr), 0);
  // Back at the start, 3 bytes are left. OS_ReadFile wants exactly 4 and fails, while a request
  // for 0 bytes is met anywhere.
  OS_SeekFile(file, 0, OSFILE_SEEK_START);
  EXPECT_EQ(OS_ReadFile(file, buffer, 4), 0) << "a short read is a failed exact read";
  EXPECT_EQ(OS_ReadFile(file, buffer, 0), 1);
  got = 5;
  EXPECT_EQ(OS_ReadFileV(file, buffer, 0, &got), 1);
  EXPECT_EQ(got, 0u);
  OS_CloseFile(file);
  // The count is set to 0 even when there is no file, so a loop that looks at the count alone ends
  // as well.
  got = 5;
  EXPECT_EQ(OS_ReadFileV(nullptr, buffer, 8, &got), 0);
  EXPECT_EQ(got, 0u);
}

// The steps build on each other, each starting where the last one ended. A move back from the
// current position stops at 0: from 5, -9 would give -4 and lands on 0. A negative offset from the
// start is refused instead, and a refused step, such as one with the unknown modes 0 and 4, leaves
// the position at 7.
TEST_F(Files, SeekingSizesAndPositions) {
  writeFile(path("f"), "0123456789");
  OSFile *file = open("f", OSFILE_MODE_UPDATE);
  struct Step {
    int32_t offset, mode, result;
    uint32_t position;
  } steps[] = {
      {4, OSFILE_SEEK_START, 1, 4},
      {3, OSFILE_SEEK_CURRENT, 1, 7},
      {-2, OSFILE_SEEK_CURRENT, 1, 5},
      {-9, OSFILE_SEEK_CURRENT, 1, 0},
      {0, OSFILE_SEEK_END, 1, 10},
      {-3, OSFILE_SEEK_END, 1, 7},
      {-1, OSFILE_SEEK_START, 0, 7},
      {2, 0, 0, 7},
      {2, 4, 0, 7},
  };
  for (const Step &s : steps) {
    EXPECT_EQ(OS_SeekFile(file, s.offset, s.mode), s.result) << s.offset << " " << s.mode;
    EXPECT_EQ(OS_GetFilePos(file), s.position) << s.offset << " " << s.mode;
  }
  EXPECT_EQ(OS_GetFileSizeFH(file), 10u);
  EXPECT_EQ(OS_FlushFile(file), 1);
  OS_CloseFile(file);
  EXPECT_EQ(OS_FlushFile(nullptr), 0);
  EXPECT_EQ(OS_GetFilePos(nullptr), 0u);
  EXPECT_EQ(OS_GetFileSizeFH(nullptr), 0u);
  EXPECT_EQ(OS_SeekFile(nullptr, 0, OSFILE_SEEK_START), 0);
}

TEST_F(Files, ViewsCountFromWhereTheyBegin) {
  writeFile(path("f"), "headerBODY");
  OSFile *file = open("f", OSFILE_MODE_UPDATE);
  // The parent's position at the moment of opening becomes the start of the view: 6, just behind
  // "header". Of the 10 bytes, 4 are left for the view, and its positions count from there.
  OS_SeekFile(file, 6, OSFILE_SEEK_START);
  OSFile *view = OS_OpenSubFile(file);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->start, 6u);
  EXPECT_TRUE(view->flags & OSFILEF_VIEW);
  EXPECT_EQ(OS_GetFilePos(view), 0u);
  EXPECT_EQ(OS_GetFileSizeFH(view), 4u);
  EXPECT_EQ(rest(view), "BODY");
  EXPECT_EQ(OS_SeekFile(view, 1, OSFILE_SEEK_START), 1);
  EXPECT_EQ(rest(view), "ODY");
  // Offsets from the start are checked against the whole file, not the view. 6 - 4 = 2 is a place
  // in the file and is accepted, though the reported position stays at 0; 6 - 7 = -1 is none and
  // is refused.
  EXPECT_EQ(OS_SeekFile(view, -4, OSFILE_SEEK_START), 1) << "there are bytes before the view";
  EXPECT_EQ(OS_GetFilePos(view), 0u);
  EXPECT_EQ(OS_SeekFile(view, -7, OSFILE_SEEK_START), 0) << "there are not that many";
  EXPECT_EQ(OS_SeekFile(view, -3, OSFILE_SEEK_CURRENT), 1);
  EXPECT_EQ(OS_GetFilePos(view), 0u) << "a move back stops at the view's start";
  // The position is the view's start again, so the two bytes replace BO at byte 6 of the file and
  // leave DY alone.
  EXPECT_EQ(OS_WriteFile(view, "bo", 2), 1);
  // Moves the parent away from the end, so that the 10 found after the close can only come from
  // the close. The "!" written next then lands behind the last byte.
  OS_SeekFile(file, 0, OSFILE_SEEK_START);
  OS_CloseFile(view);
  EXPECT_EQ(OS_GetFilePos(file), 10u) << "closing a writing view leaves the parent at the end";
  EXPECT_EQ(OS_WriteFile(file, "!", 1), 1) << "and the parent still open";
  OS_CloseFile(file);
  EXPECT_EQ(readFile(path("f")), "headerboDY!");
  EXPECT_EQ(OS_OpenSubFile(nullptr), nullptr);
}

// ------------------------------------------------------ file information

TEST_F(Files, InformationOfFilesAndFolders) {
  writeFile(path("data.txt"), "twelve bytes");
  ASSERT_EQ(mkdir(path("dir").c_str(), 0700), 0);
  // 2021-03-04 05:06:07 local time, whatever the zone.
  std::tm when{};
  // tm counts years from 1900 and months from 0, so 121 and 2 mean March 2021.
  when.tm_year = 121, when.tm_mon = 2, when.tm_mday = 4, when.tm_hour = 5, when.tm_min = 6, when.tm_sec = 7;
  // With -1, mktime works out by itself whether summer time applies on that day, which keeps the
  // hour at 5 in any zone.
  when.tm_isdst = -1;
  // The extra half second must be dropped and not rounded up: the time expected below is 5:06:07.
  // The first entry sets the access time and the second the modification time.
  const timespec times[2] = {{mktime(&when), 500000000}, {mktime(&when), 500000000}};
  ASSERT_EQ(utimensat(AT_FDCWD, path("data.txt").c_str(), times, 0), 0);

  FileInfo info{};
  ASSERT_EQ(OS_GetFileInfo(path("data.txt").c_str(), &info), 1);
  EXPECT_EQ(info.size, 12u);
  EXPECT_EQ(info.kind, FILEINFO_FILE);
  EXPECT_EQ(info.date, OS_DATE(2021, 3, 4));
  EXPECT_EQ(info.time, OS_TIME(5, 6, 7));
  EXPECT_STREQ(info.name, "data.txt");

  FileInfo fromHandle{};
  OSFile *file = open("data.txt", OSFILE_MODE_READ);
  ASSERT_EQ(OS_GetFileInfoFH(file, &fromHandle), 1);
  OS_CloseFile(file);
  // Compares every byte, the unused end of the name included, so the path call and the handle call
  // must fill the record in the same way. Both records start out from empty braces.
  EXPECT_EQ(std::memcmp(&info, &fromHandle, sizeof info), 0);

  // The slash at the end must not leave the name empty. The record still holds the data of the
  // file, so kind, size and name all have to be written anew.
  ASSERT_EQ(OS_GetFileInfo((path("dir") + "/").c_str(), &info), 1);
  EXPECT_EQ(info.kind, FILEINFO_FOLDER);
  EXPECT_EQ(info.size, 0u);
  EXPECT_STREQ(info.name, "dir");

  EXPECT_EQ(OS_GetFileSize(path("data.txt").c_str()), 12u);
  // A missing file has size 0 here, so the size alone does not tell whether a file exists.
  EXPECT_EQ(OS_GetFileSize(path("missing").c_str()), 0u);
  EXPECT_EQ(OS_GetFileInfo(path("missing").c_str(), &info), 0);
  EXPECT_EQ(OS_GetFileInfoFH(nullptr, &info), 0);
  EXPECT_TRUE(OS_DoesFileExist(path("dir").c_str()));
  EXPECT_FALSE(OS_DoesFileExist(nullptr));
}

// ---------------------------------------------------------------- paths

TEST(Paths, MakePathJoinsWithOneSeparator) {
  struct Case {
    const char *folder, *name;
    int32_t outsize;
    const char *result;  // NULL: does not fit
  } cases[] = {
      {"a/", "b", 16, "a/b"},          {"a", "b", 16, "a/b"},        {"", "b", 16, "b"},
      {nullptr, "b", 16, "b"},         {"a", nullptr, 16, "a"},      {"a", "/b", 16, "a//b"},
      {"a/", "b", 4, nullptr},         {"a/", "b", 5, "a/b"},        {"a", "b", 4, "a/b"},
      {"a", "b", 3, nullptr},          {"abc", nullptr, 3, nullptr}, {"/", "b", 16, "/b"},
      {nullptr, nullptr, 16, nullptr}, {"a", "b", 0, nullptr},
  };
  for (const Case &c : cases) {
    char out[16];
    // Filled with x, so that a refused call can be shown to have left the buffer untouched.
    std::memset(out, 'x', sizeof out);
    char *result = OS_MakePath(c.folder, c.name, out, c.outsize);
    const std::string label = std::string(c.folder ? c.folder : "(null)") + " + " + (c.name ? c.name : "(null)");
    if (c.result) {
      EXPECT_EQ(result, out) << label;
      EXPECT_STREQ(out, c.result) << label;
    } else {
      EXPECT_EQ(result, nullptr) << label;
      EXPECT_EQ(out[0], 'x') << label << ": nothing written";
    }
  }
  char folder[16] = "base";
  EXPECT_STREQ(OS_MakePath(folder, "leaf", folder, sizeof folder), "base/leaf") << "the folder may be the output";
}

// Slashes at the end do not count as part of a name: "/x/y//" gives y in /x. A path without a
// folder lies in ".", and the empty path gives "." for both parts.
TEST(Paths, NamesAndFoldersFollowPosixRules) {
  struct Case {
    const char *path, *name, *folder;
  } cases[] = {
      {"a/b", "b", "a"}, {"a/b/", "b", "a"},    {"b", "b", "."}, {"/", "/", "/"},
      {"/a", "a", "/"},  {"/x/y//", "y", "/x"}, {"", ".", "."},
  };
  for (const Case &c : cases) {
    char name[8], folder[8];
    EXPECT_STREQ(OS_GetFileName(c.path, name, sizeof name), c.name) << c.path;
    EXPECT_STREQ(OS_GetFilePath(c.path, folder, sizeof folder), c.folder) << c.path;
  }
  // Three bytes hold two characters and the zero, so neither "abc" nor "/abc" fits. The answer is
  // then NULL and not a shortened name.
  char small[3];
  EXPECT_EQ(OS_GetFileName("/x/abc", small, sizeof small), nullptr);
  EXPECT_EQ(OS_GetFilePath("/abc/x", small, sizeof small), nullptr);
  EXPECT_EQ(OS_GetFileName(nullptr, small, sizeof small), nullptr);
  char inPlace[16] = "dir/file";
  EXPECT_STREQ(OS_GetFileName(inPlace, inPlace, sizeof inPlace), "file") << "the path may be the output";
}

// ------------------------------------------- deleting, renaming, copying

TEST_F(Files, DeletingFilesAndEmptyFolders) {
  writeFile(path("f"), "x");
  ASSERT_EQ(mkdir(path("empty").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(path("full").c_str(), 0700), 0);
  writeFile(path("full/x"), "x");
  EXPECT_EQ(OS_DeleteFile(path("f").c_str()), 1);
  EXPECT_EQ(OS_DeleteFile(path("empty").c_str()), 1);
  EXPECT_EQ(OS_DeleteFile(path("full").c_str()), 0);
  EXPECT_EQ(OS_DeleteFile(path("missing").c_str()), 0);
  EXPECT_EQ(OS_DeleteFile(nullptr), 0);
  EXPECT_EQ(names(root()), Strings{"full"});
}

// The POSIX rename replaces an existing target silently, so the refusal has to come from the
// layer. Both files are read afterwards to show that neither was lost.
TEST_F(Files, RenamingNeverReplaces) {
  writeFile(path("a"), "A");
  writeFile(path("b"), "B");
  EXPECT_EQ(OS_RenameFile(path("a").c_str(), path("b").c_str()), 0);
  EXPECT_EQ(readFile(path("a")), "A");
  EXPECT_EQ(readFile(path("b")), "B");

  ASSERT_EQ(mkdir(path("dir").c_str(), 0700), 0);
  EXPECT_EQ(OS_RenameFile(path("a").c_str(), path("dir/c").c_str()), 1) << "a move into another folder";
  EXPECT_EQ(readFile(path("dir/c")), "A");
  EXPECT_EQ(OS_RenameFile(path("missing").c_str(), path("d").c_str()), 0);
  EXPECT_EQ(OS_RenameFile(nullptr, path("d").c_str()), 0);
  EXPECT_EQ(names(root()), (Strings{"b", "dir"}));
}

TEST_F(Files, CopyingReplacesTheDestination) {
  std::string big;
  // The values run through all 256 bytes before they repeat, since 7 is odd, and the first is a
  // zero. A copy that stopped at a zero byte or treated the data as text would show at once.
  for (int i = 0; i < 3000; ++i) big += static_cast<char>(i * 7);  // spans several transfer blocks
  writeFile(path("src"), big);
  writeFile(path("dst"), "old");
  EXPECT_EQ(OS_CopyFile(path("src").c_str(), path("dst").c_str()), 1);
  EXPECT_EQ(readFile(path("dst")), big);
  writeFile(path("empty"), "");
  // An empty source over 3000 bytes checks that the old content goes entirely and is not just
  // written over from the front.
  EXPECT_EQ(OS_CopyFile(path("empty").c_str(), path("dst").c_str()), 1);
  EXPECT_EQ(readFile(path("dst")), "");
  // Emptying the destination before reading the source would destroy the data here, as both are
  // one file.
  EXPECT_EQ(OS_CopyFile(path("src").c_str(), path("src").c_str()), 1) << "a copy onto itself keeps the data";
  EXPECT_EQ(readFile(path("src")), big);
  EXPECT_EQ(names(root()), (Strings{"dst", "empty", "src"}));
}

TEST_F(Files, FailedCopiesLeaveNoPartialDestination) {
  writeFile(path("src"), std::string(20000, 's'));
  writeFile(path("kept"), "old destination");
  ASSERT_EQ(mkdir(path("dir").c_str(), 0700), 0);
  {
    // 5000 of the 20000 bytes fit, so the copy fails after it has begun to write. One destination
    // is new and must not appear; the other exists and must keep its old content.
    FileSizeLimit limit(5000);  // the disk fills up in the middle of the copy
    EXPECT_EQ(OS_CopyFile(path("src").c_str(), path("new").c_str()), 0);
    EXPECT_EQ(OS_CopyFile(path("src").c_str(), path("kept").c_str()), 0);
  }
  EXPECT_EQ(OS_CopyFile(path("missing").c_str(), path("new").c_str()), 0);
  EXPECT_EQ(OS_CopyFile(path("dir").c_str(), path("new").c_str()), 0) << "a folder has no data to copy";
  EXPECT_EQ(OS_CopyFile(path("src").c_str(), path("nowhere/new").c_str()), 0);
  EXPECT_EQ(OS_CopyFile(path("src").c_str(), path("dir").c_str()), 0);
  EXPECT_EQ(OS_CopyFile(path("src").c_str(), nullptr), 0);
  // The listing covers temporary files too: anything a failed copy left in the folder would show
  // up as an extra name.
  EXPECT_EQ(names(root()), (Strings{"dir", "kept", "src"}));
  EXPECT_TRUE(names(path("dir")).empty());
  EXPECT_EQ(readFile(path("kept")), "old destination");
}

// ---------------------------------------------------------------- backups

class Backups : public Files {
 protected:
  void SetUp() override {
    // The base comes first, because path() needs the temporary folder to exist.
    Files::SetUp();
    ASSERT_EQ(mkdir(path("docs").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(path("backup").c_str(), 0700), 0);
    writeFile(path("docs/report.txt"), "current");
  }
  // Maps each name in the backup folder to its content, so that one comparison finds wrong data as
  // well as missing or surplus files.
  std::map<std::string, std::string> backups() const {
    std::map<std::string, std::string> result;
    for (const std::string &name : names(path("backup"))) result[name] = *readFile(path("backup/" + name));
    return result;
  }
  int32_t backup(int32_t count) {
    return OS_BackupFile(path("docs/report.txt").c_str(), path("backup").c_str(), count);
  }
};

// With a count of 3, each backup moves up one number and the oldest drops out: "three" is gone,
// "two" becomes bak3, "one" becomes bak2. The moves must run from the highest number down, or bak1
// would overwrite bak2 before that had moved on.
TEST_F(Backups, CountThreeRotatesTheNumbers) {
  writeFile(path("backup/report.txt.bak1"), "one");
  writeFile(path("backup/report.txt.bak2"), "two");
  writeFile(path("backup/report.txt.bak3"), "three");
  EXPECT_EQ(backup(3), 1);
  EXPECT_EQ(backups(), (std::map<std::string, std::string>{
                           {"report.txt.bak1", "current"}, {"report.txt.bak2", "one"}, {"report.txt.bak3", "two"}}));
  EXPECT_EQ(readFile(path("docs/report.txt")), "current") << "the name never stands empty";
}

// The backup keeps the old data once a new file takes the name, and the
// next backup keeps that one.
TEST_F(Backups, TheNewestBackupOutlivesTheReplacement) {
  ASSERT_EQ(backup(2), 1);
  writeFile(path("new"), "replaced");
  // The new file takes over the name instead of being written into the old file. If the backup
  // shares its data with the report, writing in place would change the backup as well.
  ASSERT_EQ(OS_ReplaceFile(path("new").c_str(), path("docs/report.txt").c_str()), 1);
  EXPECT_EQ(backups(), (std::map<std::string, std::string>{{"report.txt.bak1", "current"}}));
  ASSERT_EQ(backup(2), 1);
  EXPECT_EQ(backups(),
            (std::map<std::string, std::string>{{"report.txt.bak1", "replaced"}, {"report.txt.bak2", "current"}}));
  EXPECT_EQ(readFile(path("docs/report.txt")), "replaced");
}

// bak2 moves to bak3 although there is no bak1, and the gap moves along with it: no bak2 exists
// afterwards.
TEST_F(Backups, MissingNumbersArePassedOver) {
  writeFile(path("backup/report.txt.bak2"), "two");
  EXPECT_EQ(backup(3), 1);
  EXPECT_EQ(backups(),
            (std::map<std::string, std::string>{{"report.txt.bak1", "current"}, {"report.txt.bak3", "two"}}));
  writeFile(path("docs/report.txt"), "later");
  // A count of 1 reaches no further than bak1. The bak3 of the earlier, larger count is neither
  // moved nor deleted.
  EXPECT_EQ(backup(1), 1);
  EXPECT_EQ(backups(), (std::map<std::string, std::string>{{"report.txt.bak1", "later"}, {"report.txt.bak3", "two"}}));
}

TEST_F(Backups, CountZeroTouchesNothing) {
  writeFile(path("backup/report.txt.bak1"), "one");
  EXPECT_EQ(backup(0), 1);
  EXPECT_EQ(backups(), (std::map<std::string, std::string>{{"report.txt.bak1", "one"}}));
  EXPECT_EQ(readFile(path("docs/report.txt")), "current");
}

TEST_F(Backups, RefusedWithoutTouchingAnything) {
  writeFile(path("backup/report.txt.bak1"), "one");
  // The folder's name alone takes 250 bytes; with the root before it and the report's name behind
  // it, the path exceeds the 259 bytes that a path may have.
  const std::string longFolder = path("backup/") + std::string(250, 'f');
  EXPECT_EQ(OS_BackupFile(path("docs/report.txt").c_str(), longFolder.c_str(), 2), 0) << "the backup path does not fit";
  EXPECT_EQ(OS_BackupFile(nullptr, path("backup").c_str(), 2), 0);
  EXPECT_EQ(OS_BackupFile(path("docs/report.txt").c_str(), nullptr, 2), 0);
  // With a count of 1, making room would already cost the single old backup. The missing source
  // must therefore be noticed before anything is moved.
  EXPECT_EQ(OS_BackupFile(path("docs/missing").c_str(), path("backup").c_str(), 1), 0);
  EXPECT_EQ(backups(), (std::map<std::string, std::string>{{"report.txt.bak1", "one"}}));
  EXPECT_EQ(readFile(path("docs/report.txt")), "current");
}

// A backup folder on another file system takes a copy where a move cannot go.
TEST_F(Backups, CopiesAcrossFileSystems) {
  // An array and not a pointer to a literal, because mkdtemp writes the final name over the X's.
  // On Linux this folder usually lies in memory, on a file system of its own, and neither a rename
  // nor a hard link can lead there from another one.
  char pattern[] = "/dev/shm/talvenor-test-XXXXXX";
  if (!mkdtemp(pattern)) GTEST_SKIP() << "no second file system here";
  const std::string other = pattern;
  writeFile(other + "/report.txt.bak1", "one");
  const int32_t result = OS_BackupFile(path("docs/report.txt").c_str(), other.c_str(), 2);
  // The results are read first, then the folder is removed, and the checks come last. The folder
  // lies outside root(), so the test has to clean it up itself.
  const auto bak1 = readFile(other + "/report.txt.bak1"), bak2 = readFile(other + "/report.txt.bak2");
  std::filesystem::remove_all(other);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(bak1, "current");
  EXPECT_EQ(bak2, "one");
  EXPECT_EQ(readFile(path("docs/report.txt")), "current") << "a copy leaves the file in place";
}

// ------------------------------------------------------ durable replacing

// The layer's file calls, seen in order; the sync of a file (not a folder)
// fails while `failFileSync` is set.
struct FileCallLog {
  static inline Strings calls;
  static inline bool failFileSync = false;

  static ssize_t write(int fd, const void *data, size_t size) {
    calls.push_back("write");
    return ::write(fd, data, size);
  }
  static int fsync(int fd) {
    // The descriptor does not tell a name, so its kind decides which entry is logged.
    struct stat status {};
    const bool folder = fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
    calls.push_back(folder ? "sync folder" : "sync file");
    // Fails as a disk error would, with errno set and without calling the system. Syncs of folders
    // still go through.
    if (!folder && failFileSync) {
      errno = EIO;
      return -1;
    }
    return ::fsync(fd);
  }
  static int rename(const char *from, const char *to) {
    // Logs the target alone, as the name of a temporary source is not known to the tests.
    calls.push_back(std::string("rename to ") + to);
    return ::rename(from, to);
  }
  static int openFolder(const char *path) {
    calls.push_back(std::string("open folder ") + path);
    return ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
};

// Runs each test with the log in place of the layer's file calls. The log is shared by all tests,
// so it is emptied and its failure switch turned off before each of them.
class Replacing : public Files {
 protected:
  void SetUp() override {
    Files::SetUp();
    FileCallLog::calls.clear();
    FileCallLog::failFileSync = false;
    // Static, because the layer is handed the address of the table and may use it until TearDown
    // takes it out.
    static const OSTestFileCalls logged{FileCallLog::write, FileCallLog::fsync, FileCallLog::rename,
                                        FileCallLog::openFolder};
    OS_TestSetFileCalls(&logged);
  }
  void TearDown() override {
    // Takes the log out before the base cleans up, so that later tests run on the layer's usual
    // calls.
    OS_TestSetFileCalls(nullptr);
    Files::TearDown();
  }

  // Builds the same list of one item on each call, so two saves produce the same bytes. The test
  // of unchanged settings depends on this.
  int32_t savePreferences(const std::string &name) {
    List *list = OS_CreateListA(nullptr);
    const char *words[] = {"ZOOM", "200"};
    OS_SetPreferenceItem(list, 2, words);
    const int32_t saved = OS_SavePreferenceFile(list, path(name).c_str());
    OS_ClearPreferenceList(list);
    OS_DestroyList(list);
    return saved;
  }
};

// Whatever replaces a file writes the new one, brings its data to the disk,
// renames it over the old one and then brings the folder's entry there too.
TEST_F(Replacing, EveryReplacementSyncsTheFileThenRenamesThenSyncsTheFolder) {
  // The order is what protects the data: renaming before the file's sync could leave the name on
  // incomplete data after a crash, and without the folder's sync the rename itself could be lost.
  const Strings committed = {"sync file", "rename to " + path("target"), "open folder " + root(), "sync folder"};
  Strings written = {"write"};
  written.insert(written.end(), committed.begin(), committed.end());

  EXPECT_EQ(savePreferences("target"), 1);
  EXPECT_EQ(FileCallLog::calls, written) << "a preference file";

  FileCallLog::calls.clear();
  // Written after the log was cleared and yet absent from it: the test's own helper does not go
  // through the layer's calls.
  writeFile(path("source"), "copied");
  EXPECT_EQ(OS_CopyFile(path("source").c_str(), path("target").c_str()), 1);
  EXPECT_EQ(FileCallLog::calls, written) << "a copy";
  EXPECT_EQ(readFile(path("target")), "copied");

  FileCallLog::calls.clear();
  writeFile(path("finished"), "replaced");
  // The file is already complete, so no write is expected, but its data is synced all the same
  // before the rename. The listing below shows that "finished" has moved and was not copied.
  EXPECT_EQ(OS_ReplaceFile(path("finished").c_str(), path("target").c_str()), 1);
  EXPECT_EQ(FileCallLog::calls, committed) << "a finished file";
  EXPECT_EQ(readFile(path("target")), "replaced");
  EXPECT_EQ(names(root()), (Strings{"source", "target"}));

  FileCallLog::calls.clear();
  ASSERT_EQ(mkdir(path("backup").c_str(), 0700), 0);
  // Neither a write nor a rename through these calls is expected, as the file keeps its name and
  // the backup adds another entry. What must reach the disk is the folder that gained it.
  EXPECT_EQ(OS_BackupFile(path("target").c_str(), path("backup").c_str(), 1), 1);
  EXPECT_EQ(FileCallLog::calls, (Strings{"open folder " + path("backup"), "sync folder"})) << "a backup";
}

TEST_F(Replacing, AFailedSyncFailsTheReplacementAndKeepsTheOldFile) {
  writeFile(path("target"), "old");
  writeFile(path("source"), "new");
  FileCallLog::failFileSync = true;
  EXPECT_EQ(savePreferences("target"), 0);
  EXPECT_EQ(OS_CopyFile(path("source").c_str(), path("target").c_str()), 0);
  EXPECT_EQ(OS_ReplaceFile(path("source").c_str(), path("target").c_str()), 0);
  EXPECT_EQ(readFile(path("target")), "old");
  EXPECT_EQ(names(root()), (Strings{"source", "target"})) << "no temporary file is left behind";
  // The sync failed in each of the three calls, so none of them may even have tried to rename.
  // Unchanged content alone would not show that.
  EXPECT_TRUE(std::ranges::none_of(FileCallLog::calls, [](const std::string &c) { return c.starts_with("rename"); }));
}

// Settings saved unchanged, as at every quit, leave their file alone: no
// write and no flush to the disk. Any other content is replaced as ever.
TEST_F(Replacing, AFileThatHoldsTheSameSettingsIsLeftAlone) {
  ASSERT_EQ(savePreferences("prefs"), 1);
  const std::string saved = readFile(path("prefs")).value_or("");
  // Stops here if nothing was saved, as the shortened variant below takes one byte off the size.
  ASSERT_FALSE(saved.empty());
  FileCallLog::calls.clear();
  EXPECT_EQ(savePreferences("prefs"), 1);
  EXPECT_EQ(FileCallLog::calls, Strings{});
  EXPECT_EQ(readFile(path("prefs")), saved);
  // Three near misses: other bytes of the same length, the saved text with more behind it, and the
  // saved text without its last byte. A comparison of the length alone, or of the common part
  // alone, would take one of them for unchanged.
  const std::string others[] = {std::string(saved.size(), 'x'), saved + "MORE\n", saved.substr(0, saved.size() - 1)};
  for (const std::string &other : others) {
    writeFile(path("prefs"), other);
    FileCallLog::calls.clear();
    EXPECT_EQ(savePreferences("prefs"), 1);
    EXPECT_EQ(std::ranges::count(FileCallLog::calls, "sync file"), 1) << other;
    EXPECT_EQ(readFile(path("prefs")), saved);
  }
  EXPECT_EQ(names(root()), Strings{"prefs"});
}

// A new file's large blocks start for the disk as they are written, so that
// the flush before it takes its name finds little left; small writes, and
// writes to a file that was there, start nothing. Whatever is started, the
// file holds what was written.
TEST_F(Files, LargeWritesToANewFileStartItsWriteback) {
  // 32768 bytes is the smallest write that counts as large; the other block is one byte shorter.
  // Three small writes make 98301 bytes together and still start nothing, so each write is judged
  // by itself and not by the sum.
  const std::string block(32 * 1024, 'b'), small(32 * 1024 - 1, 's');
  writeFile(path("kept"), "old");
  struct Case {
    const char *name;
    int32_t mode;
    const std::string *data;
    uint32_t writes;
    uint32_t started;
  };
  // The cases run in order on the same files. The second finds "new" already there, and creation
  // still begins with an empty file; the last finds "kept" as the append left it, with 3 + 2 *
  // 32768 = 65539 bytes.
  const Case cases[] = {
      {"new", OSFILE_MODE_CREATE, &block, 3, 3},
      {"new", OSFILE_MODE_CREATE, &small, 3, 0},
      {"kept", OSFILE_MODE_APPEND, &block, 2, 0},
      {"kept", OSFILE_MODE_UPDATE, &block, 1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(c.mode) + " of " + std::to_string(c.data->size()));
    const std::string before = readFile(path(c.name)).value_or("");
    OSFile *file = open(c.name, c.mode);
    ASSERT_NE(file, nullptr);
    // The counter runs on from case to case, so the difference is what counts.
    const uint32_t counted = OS_TestWritebackCount();
    for (uint32_t i = 0; i < c.writes; ++i)
      EXPECT_EQ(OS_WriteFile(file, c.data->data(), static_cast<uint32_t>(c.data->size())), 1);
    OS_CloseFile(file);
    EXPECT_EQ(OS_TestWritebackCount() - counted, c.started);
    std::string expected = c.mode == OSFILE_MODE_APPEND ? before : "";
    for (uint32_t i = 0; i < c.writes; ++i) expected += *c.data;
    // An update keeps what lies beyond the written part: after 32768 new bytes, the remaining
    // 32771 of the 65539 follow from the old content.
    if (c.mode == OSFILE_MODE_UPDATE && before.size() > expected.size()) expected += before.substr(expected.size());
    EXPECT_EQ(readFile(path(c.name)), expected);
  }
}

// However little memory there is, the answer says whether the target was
// replaced: 0 leaves the old file, 1 holds the new one.
TEST_F(Files, ReplacingShortOfMemoryAnswersWhatHappenedToTheTarget) {
  bool replaced = false;
  // Each round allows one allocation more, so the failure moves through the call step by step
  // until the first success ends the loop.
  for (int32_t allowed = 0; allowed < 20 && !replaced; ++allowed) {
    // Both files are written anew in each round, so every attempt starts from the same state,
    // whatever the one before did to them.
    writeFile(path("target"), "old");
    writeFile(path("finished"), "new");
    OS_TestFailAllocationsAfter(allowed);
    const int32_t answer = OS_ReplaceFile(path("finished").c_str(), path("target").c_str());
    // Lifted before the files are read, so the limit touches the call under test and not the
    // checks.
    OS_TestFailAllocationsAfter(-1);
    replaced = answer == 1;
    EXPECT_EQ(readFile(path("target")), replaced ? "new" : "old") << "after " << allowed << " allocations";
  }
  EXPECT_TRUE(replaced) << "20 allocations are enough to replace a file";
}

// A folder is refused as a source even though the system could rename one. After all four calls
// the target must hold its old content, the one with a NULL target included, where it is the
// source.
TEST_F(Files, ReplacingRefusesWhatIsNoFile) {
  writeFile(path("target"), "old");
  ASSERT_EQ(mkdir(path("dir").c_str(), 0700), 0);
  EXPECT_EQ(OS_ReplaceFile(path("missing").c_str(), path("target").c_str()), 0);
  EXPECT_EQ(OS_ReplaceFile(path("dir").c_str(), path("target").c_str()), 0);
  EXPECT_EQ(OS_ReplaceFile(nullptr, path("target").c_str()), 0);
  EXPECT_EQ(OS_ReplaceFile(path("target").c_str(), nullptr), 0);
  EXPECT_EQ(readFile(path("target")), "old");
}

// ---------------------------------------------------------- folder scans

TEST_F(Files, ScansListEveryEntryButDotAndDotDot) {
  writeFile(path("a.txt"), "12345");
  writeFile(path(".hidden"), "");
  ASSERT_EQ(mkdir(path("sub").c_str(), 0700), 0);
  // The target does not exist, so the link itself is described: it is listed as a file of 7 bytes,
  // the length of "nowhere".
  ASSERT_EQ(symlink("nowhere", path("broken").c_str()), 0);
  // A pipe, and a link to one, would block whoever reads what the scan lists.
  ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
  // This link does lead somewhere and is judged by its target, so both it and the pipe are missing
  // from the expected entries.
  ASSERT_EQ(symlink("pipe", path("to-pipe").c_str()), 0);
  OSDirScan *scan = OS_BeginDirectoryScan(root().c_str());
  ASSERT_NE(scan, nullptr);
  std::map<std::string, std::pair<uint16_t, uint32_t>> seen;
  while (FileInfo *info = OS_ScanNextFile(scan)) {
    // Each call hands out the same record inside the scan and fills it again, so the test copies
    // name, kind and size before it goes on.
    EXPECT_EQ(info, &scan->info);
    seen[info->name] = {info->kind, info->size};
  }
  // Asking again after the end gives NULL once more and does not start over.
  EXPECT_EQ(OS_ScanNextFile(scan), nullptr);
  OS_EndDirectoryScan(scan);
  // A map, because the system lists a folder's entries in no fixed order. The folder is reported
  // with size 0.
  EXPECT_EQ(seen, (std::map<std::string, std::pair<uint16_t, uint32_t>>{{".hidden", {FILEINFO_FILE, 0}},
                                                                        {"a.txt", {FILEINFO_FILE, 5}},
                                                                        {"broken", {FILEINFO_FILE, 7}},
                                                                        {"sub", {FILEINFO_FOLDER, 0}}}));
}

// An empty folder gives a valid scan whose first step already answers NULL, whereas a file, a
// missing name and a NULL path give no scan at all. Stepping and ending accept NULL, so a caller
// need not check before cleaning up.
TEST_F(Files, ScansOfEmptyMissingAndNonFolders) {
  OSDirScan *scan = OS_BeginDirectoryScan(root().c_str());
  ASSERT_NE(scan, nullptr);
  EXPECT_EQ(OS_ScanNextFile(scan), nullptr);
  OS_EndDirectoryScan(scan);
  writeFile(path("file"), "x");
  EXPECT_EQ(OS_BeginDirectoryScan(path("file").c_str()), nullptr);
  EXPECT_EQ(OS_BeginDirectoryScan(path("missing").c_str()), nullptr);
  EXPECT_EQ(OS_BeginDirectoryScan(nullptr), nullptr);
  EXPECT_EQ(OS_ScanNextFile(nullptr), nullptr);
  OS_EndDirectoryScan(nullptr);
}

}  // namespace
