// File handles over disk files, views and memory; special folders and
// paths; folder creation; file watches.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include "TalvenorApp.h"
#include "TalvenorApp_testing.h"
#include "TalvenorOS_testing.h"
#include "settings_fixture.h"

namespace {

// A framework path, freed after it is read; "<NULL>" for none.
std::string taken(char *path) {
  // The text is copied before the path is freed. A null path goes on to TV_FreePath as it is, a
  // call that PathsSplitAndCopy makes directly as well.
  std::string text = path ? path : "<NULL>";
  TV_FreePath(path);
  return text;
}

// An application named "Vellumet5" whose resources, home and configuration
// folders lie in the test's own folder.
class FileTest : public TempFolder {
 protected:
  // The variables are set before the record is created, so a lookup made then or later finds the
  // test's own folders. The three folders are just names here: nothing creates them, and a test
  // that needs one on disk makes it itself.
  void SetUp() override {
    TempFolder::SetUp();
    resources = path("resources");
    home = path("home");
    config = path("config");
    env.emplace_back("TALVENOR_RESOURCES", resources);
    env.emplace_back("HOME", home);
    env.emplace_back("XDG_CONFIG_HOME", config);
    env.emplace_back("TMPDIR", root());
    app = createapprecord();
    ASSERT_NE(app, nullptr);
    TV_SetAppAttr(app, APPATTR_Name, "Vellumet5", TAG_END);
  }
  // Undoes SetUp in reverse order. A test may free the record itself if it then sets app to null,
  // as DebugOutputGoesToTheDebugFile does; freeapprecord is then called with null here.
  void TearDown() override {
    freeapprecord(app);
    env.clear();
    TempFolder::TearDown();
  }

  // Reads up to length bytes and returns just those that came. It uses the form with a count
  // because that one answers 1 even when the file ends early: asking for 100 bytes with five left
  // gives a string of five.
  std::string read(FileHandle *file, uint32_t length) {
    std::string data(length, '\0');
    uint32_t count = 0;
    EXPECT_EQ(TV_ReadFileV(file, data.data(), length, &count), 1);
    data.resize(count);
    return data;
  }

  // Writes, seeks and reads on a disk handle, each checked against a model
  // of the plain file (its bytes and the position in it): what a read
  // gives, the position and the size after every step.
  enum Op { Write, Seek, Read };
  // One action of a script for play. Write and Read steps put 0 in mode, which play does not look
  // at for them.
  struct Step {
    Op op;
    int32_t mode;   // Seek
    int64_t value;  // Write: length (bytes counted up from 'a'); Seek: offset; Read: length
  };
  // The model is changed in place, so a caller can compare it with the closed file afterwards. It
  // must hold the file's bytes on entry, and position must be where the handle stands. A failed
  // ASSERT leaves play alone; the calling test goes on.
  void play(FileHandle *file, const std::vector<Step> &steps, std::string &model, size_t position = 0) {
    // Kept across the steps, so that one write goes on in the alphabet where the last one stopped
    // and neighbouring pieces can be told apart.
    char next = 'a';
    for (size_t i = 0; i < steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      const Step &step = steps[i];
      if (step.op == Write) {
        std::string bytes;
        // The letter moves on before it is appended, so the first byte written is 'b': a write of
        // 8 gives "bcdefghi" and a following write of 3 gives "jkl". After 'z' comes 'a'.
        for (int64_t n = 0; n < step.value; ++n) bytes += next = next == 'z' ? 'a' : static_cast<char>(next + 1);
        ASSERT_EQ(TV_WriteFile(file, bytes.data(), static_cast<uint32_t>(bytes.size())), 1);
        // Grows the model when the write ends past its end and leaves its length alone otherwise.
        // With 16 bytes and a write of 6 at position 15 the model becomes 21 long; the replace
        // below then has a full range to overwrite.
        model.resize(std::max(model.size(), position + bytes.size()));
        model.replace(position, bytes.size(), bytes);
        position += bytes.size();
      } else if (step.op == Seek) {
        // The offset counts from the start, the position or the end. The end is that of the model,
        // which includes bytes the handle has not yet handed to the file.
        const int64_t base = step.mode == OSFILE_SEEK_START     ? 0
                             : step.mode == OSFILE_SEEK_CURRENT ? static_cast<int64_t>(position)
                                                                : static_cast<int64_t>(model.size());
        // Moving back from the current position stops at the start.
        const int64_t target =
            step.mode == OSFILE_SEEK_CURRENT ? std::max<int64_t>(base + step.value, 0) : base + step.value;
        // A target before the start, reached from the start or the end, must be refused and must
        // leave the position alone. The checks at the foot of the loop prove that for the refused
        // step too.
        const bool valid = target >= 0;
        EXPECT_EQ(TV_SeekFile(file, static_cast<int32_t>(step.value), step.mode), valid ? 1 : 0);
        if (valid) position = static_cast<size_t>(target);
      } else {
        // substr throws when its start lies past the end, hence the min; it cuts the length by
        // itself. At position 200,000 of a 150,000-byte file the expected text is empty and the
        // position stays at 200,000.
        const std::string expected = model.substr(std::min(position, model.size()), static_cast<size_t>(step.value));
        EXPECT_EQ(read(file, static_cast<uint32_t>(step.value)), expected);
        position += expected.size();
      }
      // Checked after every step, so a wrong position or size is reported at the step that caused
      // it and not at some later read.
      EXPECT_EQ(TV_GetFilePos(file), position);
      EXPECT_EQ(TV_GetFileSizeFH(file), model.size());
    }
  }

  // Owned by the fixture between SetUp and TearDown.
  apphandle app = nullptr;
  std::string resources, home, config;
  // A list builds its elements in place and does not move them as it grows, so ScopedEnv needs
  // neither copy nor move.
  std::list<ScopedEnv> env;
};

// ============================================================ disk files

TEST_F(FileTest, DiskFileWritesAndReadsBack) {
  const std::string file = path("doc one.vlm");
  FileHandle *out = TV_OpenFile(app, file.c_str(), OSFILE_MODE_CREATE, TAG_END);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(TV_WriteFile(out, "hello, world", 12), 1);
  EXPECT_EQ(TV_GetFilePos(out), 12u);
  // Flushed while still open, so a flush with bytes written is seen to succeed before the close.
  EXPECT_EQ(TV_FlushFile(out), 1);
  TV_CloseFile(out);

  FileHandle *in = TV_OpenFile(app, file.c_str(), OSFILE_MODE_READ, TAG_END);
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(TV_GetFileSizeFH(in), 12u);
  char word[5];
  EXPECT_EQ(TV_ReadFile(in, word, 5), 1);
  EXPECT_EQ(std::string(word, 5), "hello");
  // Five back from the end of 12 bytes is offset 7, the 'w' of "world". The read after it asks for
  // 100 bytes and gets the five that are left.
  EXPECT_EQ(TV_SeekFile(in, -5, OSFILE_SEEK_END), 1);
  EXPECT_EQ(read(in, 100), "world");
  FileInfo info{};
  EXPECT_EQ(TV_GetExFileInfoFH(in, &info), 1);
  EXPECT_EQ(info.size, 12u);
  // The name is the last part of the path, without its folder.
  EXPECT_STREQ(info.name, "doc one.vlm");
  TV_CloseFile(in);
}

// A writer's small pieces, size fields patched in afterwards and reads of
// what was just written, against what a plain file would hold. Runs of
// 70,000 bytes are longer than any buffer a handle keeps, so that seeks both
// stay within and leave what is still waiting.
TEST_F(FileTest, WritesSeeksAndReadsActAsOnThePlainFile) {
  // Traced: the small writes and patches bring the file to 21 bytes, so the read of 30 from the
  // start gives 21. The first long run ends at 70,021 and the append at 70,031. The seek to 15
  // past 70,010 leaves 6 bytes for a read of 100, the seek to 3 before the end leaves 3 for a read
  // of 10, and the last seek is refused.
  const std::vector<Step> steps = {
      {Write, 0, 8},
      {Write, 0, 3},
      {Seek, OSFILE_SEEK_START, 2},
      {Write, 0, 4},
      {Seek, OSFILE_SEEK_END, 0},
      {Write, 0, 5},
      {Seek, OSFILE_SEEK_CURRENT, -7},
      {Read, 0, 4},
      {Write, 0, 2},
      {Seek, OSFILE_SEEK_END, -1},
      {Write, 0, 6},
      {Seek, OSFILE_SEEK_START, 0},
      {Read, 0, 30},
      {Write, 0, 70000},
      {Seek, OSFILE_SEEK_START, 5},
      {Write, 0, 4},
      {Seek, OSFILE_SEEK_END, 0},
      {Write, 0, 10},
      {Seek, OSFILE_SEEK_START, 69990},
      {Write, 0, 20},
      {Seek, OSFILE_SEEK_CURRENT, 15},
      {Read, 0, 100},
      {Seek, OSFILE_SEEK_START, 1},
      {Write, 0, 70000},
      {Seek, OSFILE_SEEK_END, -3},
      {Read, 0, 10},
      {Seek, OSFILE_SEEK_START, -1},
  };
  const std::string file = path("written");
  FileHandle *out = TV_OpenFile(app, file.c_str(), OSFILE_MODE_CREATE, TAG_END);
  ASSERT_NE(out, nullptr);
  std::string model;
  // The handle is opened to create the file, yet the script reads from it as well: that mode must
  // allow both.
  play(out, steps, model);
  // Asked before the explicit flush, so the size reported must already count what the handle may
  // still hold back.
  FileInfo info{};
  EXPECT_EQ(TV_GetExFileInfoFH(out, &info), 1);
  EXPECT_EQ(info.size, model.size());
  EXPECT_EQ(TV_FlushFile(out), 1);
  TV_CloseFile(out);
  // The last word is the disk's: after the close a separate reader must find the model byte for
  // byte.
  EXPECT_EQ(readFile(file), model);
}

// A file of 150,000 bytes, none repeating a short stretch, so that bytes
// read from a wrong place show.
std::string unrepeatedBytes() {
  // Each byte is the top eight bits of a 32-bit product that wraps round: offsets 0, 1 and 2 give
  // 0, 158 and 60. Bytes that simply counted up would repeat every 256, and a read misplaced by a
  // whole block would look right.
  std::string bytes(150000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((uint32_t(i) * 2654435761u) >> 24);
  return bytes;
}

// Small reads, reads across the end of what one read of the file gives
// (somewhere below 70,000 bytes), large reads begun from what was read
// ahead, seeks back and forth near the position and far from it, reads at
// and past the end, and a refused seek, on a file opened for reading.
TEST_F(FileTest, ReadsAndSeeksOfAReaderActAsOnThePlainFile) {
  // Some landmarks: the 12 bytes from 65,530 end at 65,542, and the 70,000 after them at 135,542.
  // Three reads from 5 reach 140,008, so stepping back 140,000 lands at 8; stepping back 1,000,000
  // from 10 stops at 0. From 20 before the end a read of 100 gives 20 and the next gives nothing.
  // After the refused seek the reading goes on at 149,004.
  const std::vector<Step> steps = {
      {Read, 0, 10},
      {Read, 0, 100},
      {Seek, OSFILE_SEEK_CURRENT, -50},
      {Read, 0, 5},
      {Seek, OSFILE_SEEK_CURRENT, 30},
      {Read, 0, 1},
      {Seek, OSFILE_SEEK_START, 0},
      {Read, 0, 3},
      {Seek, OSFILE_SEEK_START, 65530},
      {Read, 0, 12},
      {Read, 0, 70000},
      {Seek, OSFILE_SEEK_START, 5},
      {Read, 0, 70000},
      {Read, 0, 3},
      {Read, 0, 70000},
      {Seek, OSFILE_SEEK_CURRENT, -140000},
      {Read, 0, 2},
      {Seek, OSFILE_SEEK_CURRENT, -1000000},
      {Read, 0, 7},
      {Seek, OSFILE_SEEK_END, -20},
      {Read, 0, 100},
      {Read, 0, 10},
      {Seek, OSFILE_SEEK_CURRENT, -5},
      {Read, 0, 3},
      {Seek, OSFILE_SEEK_START, 200000},
      {Read, 0, 10},
      {Seek, OSFILE_SEEK_START, 149000},
      {Read, 0, 4},
      {Seek, OSFILE_SEEK_START, -1},
      {Read, 0, 4},
      {Seek, OSFILE_SEEK_END, -149990},
      {Read, 0, 20},
  };
  const std::string file = path("reader");
  std::string model = unrepeatedBytes();
  // The file and the model start out equal, since play compares with the model from the first step
  // on.
  writeFile(file, model);
  FileHandle *in = TV_OpenFile(app, file.c_str(), OSFILE_MODE_READ, TAG_END);
  ASSERT_NE(in, nullptr);
  play(in, steps, model);
  // A whole-length read that the file's end cuts short still answers 0.
  EXPECT_EQ(TV_SeekFile(in, -4, OSFILE_SEEK_END), 1);
  char tail[8];
  // The short read prints a message, which is caught and checked. A capture has to be ended by
  // GetCapturedStdout before another may start.
  testing::internal::CaptureStdout();
  EXPECT_EQ(TV_ReadFile(in, tail, sizeof tail), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("4 of 8 bytes"), std::string::npos);
  // The four bytes were read although the answer is 0: the position has moved to the end.
  EXPECT_EQ(TV_GetFilePos(in), model.size());
  TV_CloseFile(in);
}

// Writes between reads land where the handle stands, not where the file
// was last read to, and later reads see them; the file holds it all.
TEST_F(FileTest, ReadsAndWritesOfAnUpdateActAsOnThePlainFile) {
  // Traced: the first write covers offsets 10 to 14 and the second 13 to 15. The long one runs
  // from 66,000 to 136,000, inside the file, so the size stays 150,000 until four bytes are
  // appended. Six more after the read at the end make 150,010. The last read takes in both ends of
  // the long write.
  const std::vector<Step> steps = {
      {Read, 0, 10},
      {Write, 0, 5},
      {Read, 0, 10},
      {Seek, OSFILE_SEEK_CURRENT, -12},
      {Write, 0, 3},
      {Seek, OSFILE_SEEK_START, 0},
      {Read, 0, 30},
      {Seek, OSFILE_SEEK_START, 65000},
      {Read, 0, 1000},
      {Write, 0, 70000},
      {Read, 0, 10},
      {Seek, OSFILE_SEEK_CURRENT, -20},
      {Read, 0, 30},
      {Write, 0, 2},
      {Seek, OSFILE_SEEK_END, 0},
      {Write, 0, 4},
      {Seek, OSFILE_SEEK_START, 149990},
      {Read, 0, 100},
      {Write, 0, 6},
      {Seek, OSFILE_SEEK_START, 64990},
      {Read, 0, 80000},
  };
  const std::string file = path("updated");
  std::string model = unrepeatedBytes();
  writeFile(file, model);
  // Update mode keeps what the file holds: the model starts with all 150,000 bytes, and the first
  // step reads ten of them.
  FileHandle *io = TV_OpenFile(app, file.c_str(), OSFILE_MODE_UPDATE, TAG_END);
  ASSERT_NE(io, nullptr);
  play(io, steps, model);
  EXPECT_EQ(TV_FlushFile(io), 1);
  TV_CloseFile(io);
  EXPECT_EQ(readFile(file), model);
}

// A view shares its parent's waiting bytes: what either writes, the other
// sees at the right place, and the file holds it all once closed.
TEST_F(FileTest, ViewOfAFileBeingWrittenSharesItsBytes) {
  const std::string file = path("shared");
  FileHandle *out = TV_OpenFile(app, file.c_str(), OSFILE_MODE_CREATE, TAG_END);
  ASSERT_NE(out, nullptr);
  // These four bytes set where the view begins: it starts at the parent's position at the moment
  // it is opened.
  ASSERT_EQ(TV_WriteFile(out, "head", 4), 1);
  FileHandle *view = TV_OpenSubFile(out);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(TV_WriteFile(view, "0123456789", 10), 1);
  EXPECT_EQ(TV_GetFilePos(view), 10u);
  EXPECT_EQ(TV_GetFileSizeFH(view), 10u);
  // Offset 2 of the view is offset 6 of the file, so "ab" covers the digits 2 and 3 and leaves the
  // parent at 8.
  EXPECT_EQ(TV_SeekFile(view, 2, OSFILE_SEEK_START), 1);
  EXPECT_EQ(TV_WriteFile(view, "ab", 2), 1);
  EXPECT_EQ(TV_GetFilePos(out), 8u);
  TV_CloseFile(view);
  // View and parent share one position, which stands at 8 after the view's last write. Without
  // this seek "tail" would overwrite "4567".
  EXPECT_EQ(TV_SeekFile(out, 0, OSFILE_SEEK_END), 1);
  EXPECT_EQ(TV_WriteFile(out, "tail", 4), 1);
  TV_CloseFile(out);
  EXPECT_EQ(readFile(file), "head01ab456789tail");
}

// A file the system will not let grow (here a size limit of 4,096 bytes;
// a full disk acts the same) fails the write that reaches it, or, for bytes
// still waiting, the flush, and every flush after it. Run in a child so that
// the limit stays there.
TEST_F(FileTest, RefusedWriteIsReported) {
  const std::string small = path("small"), large = path("large");
  // Runs in the child that EXPECT_EXIT starts, and reports by exit code: a bit for each check that
  // failed, or 100 to 102 when the test could not be set up. The bits add up to 31 at most, so the
  // two kinds cannot be confused.
  const auto child = [&] {
    // By default this signal ends a process that writes past its size limit. Ignored, it lets the
    // write itself fail, which is what the test wants to see.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit = {4096, 4096};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(100);
    const std::string piece(3000, 'x');
    int failures = 0;
    FileHandle *out = TV_OpenFile(app, small.c_str(), OSFILE_MODE_CREATE, TAG_END);
    if (!out) std::_Exit(101);
    // 3,000 bytes fit under the limit of 4,096. The second 3,000 would make 6,000, and their
    // refusal has to come out at the flush.
    if (TV_WriteFile(out, piece.data(), 3000) != 1) failures |= 1;
    // waiting in the handle, refused only when handed to the file
    TV_WriteFile(out, piece.data(), 3000);
    if (TV_FlushFile(out) != 0) failures |= 2;
    // A second flush must fail too: the loss is not forgotten once it has been reported.
    if (TV_FlushFile(out) != 0) failures |= 4;
    TV_CloseFile(out);
    // Longer than what a handle keeps waiting, so this write has to reach the file at once and
    // fail by itself.
    const std::string whole(100000, 'y');
    out = TV_OpenFile(app, large.c_str(), OSFILE_MODE_CREATE, TAG_END);
    if (!out) std::_Exit(102);
    if (TV_WriteFile(out, whole.data(), 100000) != 0) failures |= 8;
    if (TV_FlushFile(out) != 0) failures |= 16;
    TV_CloseFile(out);
    // Ends the child on the spot, without exit handlers or static destructors.
    std::_Exit(failures);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

// A Linux path may hold ':'; only stream names are split there.
TEST_F(FileTest, ColonInAPathIsPartOfTheName) {
  const std::string file = path("ZLib:content.xml");
  FileHandle *out = TV_OpenFile(app, file.c_str(), OSFILE_MODE_CREATE, TAG_END);
  ASSERT_NE(out, nullptr);
  TV_CloseFile(out);
  // The test's folder holds this one entry and nothing else: the name was not split into two
  // parts, and SetUp did not create its three folders on disk.
  EXPECT_EQ(names(root()), std::vector<std::string>{"ZLib:content.xml"});
  EXPECT_EQ(TV_OpenStream(app, "ZLib:content.xml", OSFILE_MODE_READ, nullptr, TAG_END), nullptr)
      << "no stream plug-in serves it yet";
}

TEST_F(FileTest, MissingFileIsNotOpenedAndSaysSo) {
  testing::internal::CaptureStdout();
  // The message is checked along with the null answer: it has to give the full path.
  EXPECT_EQ(TV_OpenFile(app, path("absent").c_str(), OSFILE_MODE_READ, TAG_END), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("cannot open " + path("absent")), std::string::npos);
}

// ==================================================== reads of every kind

TEST_F(FileTest, ReadFileAnswersOneOnlyForTheWholeLength) {
  // The same 40 bytes stand behind a disk file, a plain memory block and a memory handle, and one
  // loop puts the same questions to all three, so a difference between the kinds shows up under
  // its kind number.
  const std::string content(40, 'x');
  writeFile(path("forty"), content);
  char block[40];
  std::memcpy(block, content.data(), sizeof block);
  MHandle handle = TV_MHAlloc(app, 40, 0);
  ASSERT_NE(handle, nullptr);
  // The handle's bytes are reached through a lock, which is released again before a file is opened
  // on it.
  std::memcpy(TV_MHLock(handle), content.data(), 40);
  TV_MHUnlock(handle);

  // The two memory kinds are told their length of 40, because nothing else marks how much of the
  // storage counts as data; the disk file knows its own.
  FileHandle *files[] = {
      TV_OpenFile(app, path("forty").c_str(), OSFILE_MODE_READ, TAG_END),
      TV_OpenMemoryFile(app, block, OSFILE_MODE_READ, FHOPEN_Length, 40, TAG_END),
      TV_OpenMHandleFile(app, handle, OSFILE_MODE_READ, FHOPEN_Length, 40, TAG_END),
  };
  for (FileHandle *file : files) {
    ASSERT_NE(file, nullptr);
    char buffer[100];
    // Set to a value no read here can give, so a count left untouched would show.
    uint32_t count = 99;
    EXPECT_EQ(TV_ReadFileV(file, buffer, 100, &count), 1) << "kind " << file->kind;
    EXPECT_EQ(count, 40u) << "kind " << file->kind;
    EXPECT_EQ(TV_ReadFileV(file, buffer, 100, &count), 1) << "the end is no failure with a count";
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(TV_SeekFile(file, 0, OSFILE_SEEK_START), 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(TV_ReadFile(file, buffer, 100), 0) << "kind " << file->kind;
    EXPECT_NE(testing::internal::GetCapturedStdout().find("40 of 100 bytes"), std::string::npos);
    // The refused read still took the 40 bytes and stands at the end, so the handle has to go back
    // before the exact read.
    EXPECT_EQ(TV_SeekFile(file, 0, OSFILE_SEEK_START), 1);
    EXPECT_EQ(TV_ReadFile(file, buffer, 40), 1) << "kind " << file->kind;
    TV_CloseFile(file);
  }
  // Closing the file left the handle alive; whoever allocated it frees it, after the close.
  TV_MHFree(handle);
}

// A handle opened with a length beyond its storage reads only what it holds.
TEST_F(FileTest, MemoryHandleReadsStopAtItsStorage) {
  // Storage of 8 bytes under a stated length of 1,000: the read must stop at 8 rather than run on
  // into foreign memory.
  MHandle handle = TV_MHAlloc(app, 8, 0);
  FileHandle *file = TV_OpenMHandleFile(app, handle, OSFILE_MODE_READ, FHOPEN_Length, 1000, TAG_END);
  ASSERT_NE(file, nullptr);
  char buffer[1000];
  uint32_t count = 0;
  EXPECT_EQ(TV_ReadFileV(file, buffer, sizeof buffer, &count), 1);
  EXPECT_EQ(count, 8u);
  TV_CloseFile(file);
  TV_MHFree(handle);
}

// A handle lent for reading is refused writes, directly and through a view,
// as a disk file opened to be read is; its bytes, length and position stay.
TEST_F(FileTest, MemoryHandleOpenedToBeReadRefusesWrites) {
  writeFile(path("read-only"), "abc");
  MHandle handle = TV_MHAlloc(app, 3, 0);
  std::memcpy(handle->data, "abc", 3);
  FileHandle *disk = TV_OpenFile(app, path("read-only").c_str(), OSFILE_MODE_READ, TAG_END);
  FileHandle *memory = TV_OpenMHandleFile(app, handle, OSFILE_MODE_READ, FHOPEN_Length, 3, TAG_END);
  ASSERT_NE(disk, nullptr);
  ASSERT_NE(memory, nullptr);
  // Position 1 is neither the start nor the end, so a refused write that moved it would show. The
  // view opened next begins there as well.
  ASSERT_EQ(TV_SeekFile(memory, 1, OSFILE_SEEK_START), 1);
  FileHandle *view = TV_OpenSubFile(memory);
  ASSERT_NE(view, nullptr);
  const std::pair<const char *, FileHandle *> handles[] = {
      {"disk file", disk}, {"memory handle", memory}, {"view of the memory handle", view}};
  // One expectation for all three handles: the disk file is the yardstick the two memory forms are
  // held to.
  for (const auto &[what, file] : handles) EXPECT_EQ(TV_WriteFile(file, "xyz", 3), 0) << what;
  // The view goes first because it works on its parent. The checks that follow are made on the
  // parent, where a write let through by the view would have left its mark.
  TV_CloseFile(view);
  EXPECT_EQ(TV_GetFileSizeFH(memory), 3u);
  EXPECT_EQ(TV_GetFilePos(memory), 1u);
  EXPECT_EQ(handle->size, 3u);
  EXPECT_EQ(std::string(static_cast<char *>(handle->data), 3), "abc");
  TV_CloseFile(memory);
  TV_CloseFile(disk);
  EXPECT_EQ(readFile(path("read-only")), "abc");
  TV_MHFree(handle);
}

TEST_F(FileTest, NullHandlesFail) {
  char buffer[4];
  // Starts at 7 to show that the count is set to 0 even when there is no handle to read from.
  uint32_t count = 7;
  EXPECT_EQ(TV_ReadFileV(nullptr, buffer, 4, &count), 0);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(TV_ReadFile(nullptr, buffer, 4), 0);
  EXPECT_EQ(TV_WriteFile(nullptr, buffer, 4), 0);
  EXPECT_EQ(TV_SeekFile(nullptr, 0, OSFILE_SEEK_START), 0);
  EXPECT_EQ(TV_GetFilePos(nullptr), 0u);
  EXPECT_EQ(TV_GetFileSizeFH(nullptr), 0u);
  EXPECT_EQ(TV_FlushFile(nullptr), 0);
  EXPECT_EQ(TV_OpenSubFile(nullptr), nullptr);
  EXPECT_EQ(TV_OpenMHandleFile(app, nullptr, OSFILE_MODE_CREATE, TAG_END), nullptr);
  EXPECT_EQ(TV_OpenMemoryFile(app, nullptr, OSFILE_MODE_CREATE, TAG_END), nullptr);
  // Nothing to check but that it returns.
  TV_CloseFile(nullptr);
}

// ================================================================= views

class ViewTest : public FileTest {
 protected:
  // Byte n of the file has the value n, so a byte read tells the offset it came from. The user
  // data and the position of 100 are set before the view is opened, because the view takes over
  // the one and starts at the other. It covers the last 100 of the 200 bytes.
  void SetUp() override {
    FileTest::SetUp();
    std::string content;
    for (int i = 0; i < 200; ++i) content += static_cast<char>(i);
    writeFile(path("data"), content);
    parent = TV_OpenFile(app, path("data").c_str(), OSFILE_MODE_READ, TAG_END);
    ASSERT_NE(parent, nullptr);
    TV_SetFileHandleAttr(parent, FHATTR_UserData, 77, TAG_END);
    ASSERT_EQ(TV_SeekFile(parent, 100, OSFILE_SEEK_START), 1);
    view = TV_OpenSubFile(parent);
    ASSERT_NE(view, nullptr);
  }
  // Closes the view before the parent it reads through. The view may be null when a test has
  // closed it already.
  void TearDown() override {
    TV_CloseFile(view);
    TV_CloseFile(parent);
    FileTest::TearDown();
  }
  FileHandle *parent = nullptr, *view = nullptr;
};

TEST_F(ViewTest, ViewCountsFromItsStart) {
  EXPECT_EQ(TV_GetFilePos(view), 0u);
  EXPECT_EQ(TV_GetFileSizeFH(view), 100u);
  EXPECT_EQ(TV_SeekFile(view, 10, OSFILE_SEEK_START), 1);
  // Offset 10 of the view is offset 110 of the file: seeking in the view moves its parent.
  EXPECT_EQ(TV_GetFilePos(parent), 110u);
  uint8_t byte = 0;
  EXPECT_EQ(TV_ReadFile(view, &byte, 1), 1);
  EXPECT_EQ(byte, 110);
  EXPECT_EQ(TV_GetFilePos(view), 11u);
  EXPECT_EQ(TV_SeekFile(view, -1, OSFILE_SEEK_CURRENT), 1);
  EXPECT_EQ(TV_GetFilePos(view), 10u);
  // The end of the view is the end of the file, counted from the view's start: 200 less 100.
  EXPECT_EQ(TV_SeekFile(view, 0, OSFILE_SEEK_END), 1);
  EXPECT_EQ(TV_GetFilePos(view), 100u);
}

TEST_F(ViewTest, ViewRefusesWhatLiesBeforeIt) {
  EXPECT_EQ(TV_SeekFile(view, -1, OSFILE_SEEK_START), 0);
  // 4 is none of the seek modes and is refused.
  EXPECT_EQ(TV_SeekFile(view, 0, 4), 0);
  // The parent may move to where the view does not reach. Fifty less the view's start of 100 would
  // be below zero; the view answers 0 instead.
  ASSERT_EQ(TV_SeekFile(parent, 50, OSFILE_SEEK_START), 1);
  EXPECT_EQ(TV_GetFilePos(view), 0u) << "the parent stands before the view";
}

TEST_F(ViewTest, ViewTakesItsParentsAttributesAndLeavesItOpen) {
  EXPECT_EQ(TV_GetFileHandleAttr(view, FHATTR_App), reinterpret_cast<uintptr_t>(app));
  EXPECT_EQ(TV_GetFileHandleAttr(view, FHATTR_UserData), 77u);
  EXPECT_EQ(view->mode, OSFILE_MODE_READ);
  FileInfo info{};
  EXPECT_EQ(TV_GetExFileInfoFH(view, &info), 1);
  // Information about the file speaks of all 200 bytes, unlike TV_GetFileSizeFH, which gives the
  // view's own 100.
  EXPECT_EQ(info.size, 200u) << "the whole file's information";
  TV_CloseFile(view);
  // Keeps TearDown from closing the view a second time.
  view = nullptr;
  uint8_t byte = 0;
  EXPECT_EQ(TV_ReadFile(parent, &byte, 1), 1) << "the parent stays open";
}

// ============================================================ memory kinds

TEST_F(FileTest, MemoryHandleGrowsAsItIsWritten) {
  MHandle handle = TV_MHAlloc(app, 0, 0);
  FileHandle *file = TV_OpenMHandleFile(app, handle, OSFILE_MODE_CREATE, TAG_END);
  ASSERT_NE(file, nullptr);
  const std::string data(4097, 'a');
  // A write and the storage expected after it. Ten bytes take a first block of 4,096, the next
  // 4,086 fill it exactly without growing it, and one byte more brings 8,192.
  struct Step {
    uint32_t length;
    size_t storage;
  } steps[] = {{10, 4096}, {4086, 4096}, {1, 8192}};
  uint32_t written = 0;
  for (const Step &step : steps) {
    EXPECT_EQ(TV_WriteFile(file, data.data() + written, step.length), 1);
    written += step.length;
    // The storage and the length of the data are separate numbers: the handle's size runs ahead in
    // blocks while the file's size and position follow the bytes written.
    EXPECT_EQ(handle->size, step.storage) << "after " << written << " bytes";
    EXPECT_EQ(TV_GetFileSizeFH(file), written);
    EXPECT_EQ(TV_GetFilePos(file), written);
  }
  // The bytes written before the storage grew must still be there after it.
  EXPECT_EQ(std::string(static_cast<char *>(handle->data), written), data);
  TV_CloseFile(file);
  EXPECT_EQ(handle->size, 8192u) << "the handle keeps its grown size";
  TV_MHFree(handle);
}

// Megabytes written in small pieces reallocate the handle a few dozen
// times, not once every 4 KiB; the file's close gives the spare back, so
// that the handle ends at the step above its data, cleared past them.
TEST_F(FileTest, MemoryHandleGrowsByHalvesAndEndsAtTheStepAboveItsData) {
  // The last number is the most allocations allowed during the writes. 1,100 pieces of 1,000 bytes
  // would need 269 of them at 4,096 bytes a time; 16 are allowed.
  const struct Case {
    uint32_t piece, pieces;
    uint32_t mostResizes;
  } cases[] = {{10, 1, 1}, {1000, 1100, 16}, {70000, 40, 12}, {4096, 1, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.pieces) + " pieces of " + std::to_string(c.piece));
    MHandle handle = TV_MHAlloc(app, 0, 0);
    FileHandle *file = TV_OpenMHandleFile(app, handle, OSFILE_MODE_CREATE, TAG_END);
    ASSERT_NE(file, nullptr);
    std::string data(size_t{c.piece} * c.pieces, '\0');
    // The values run from 1 to 251 and are never 0, so data cannot be taken for the cleared bytes
    // behind it. A period of 251 also falls out of step with the 4,096-byte blocks.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(1 + i % 251);
    // Taken after the handle and the file exist and compared before the close, so that the writes
    // alone are counted.
    const uint32_t before = OS_TestAllocationCount();
    for (uint32_t i = 0; i < c.pieces; ++i)
      ASSERT_EQ(TV_WriteFile(file, data.data() + size_t{i} * c.piece, c.piece), 1) << "piece " << i;
    EXPECT_LE(OS_TestAllocationCount() - before, c.mostResizes);
    EXPECT_EQ(TV_GetFileSizeFH(file), data.size());
    TV_CloseFile(file);
    // The next multiple of 4,096 that is greater than the length: 10 gives 4,096, 4,096 gives
    // 8,192 and 1,100,000 gives 1,101,824. At least one cleared byte therefore follows the data.
    const size_t step = (data.size() + 4096) & ~size_t{4095};
    EXPECT_EQ(handle->size, step);
    // Fetched after the close, since giving back the spare may move the storage.
    const auto *bytes = static_cast<const char *>(handle->data);
    EXPECT_EQ(std::string(bytes, data.size()), data);
    EXPECT_EQ(std::string(bytes + data.size(), step - data.size()), std::string(step - data.size(), '\0'))
        << "cleared past the data";
    TV_MHFree(handle);
  }
}

TEST_F(FileTest, MemoryHandleWithRoomIsNotCutDown) {
  MHandle handle = TV_MHAlloc(app, 10000, 0);
  FileHandle *file = TV_OpenMHandleFile(app, handle, OSFILE_MODE_CREATE, TAG_END);
  EXPECT_EQ(TV_WriteFile(file, "abc", 3), 1);
  // Three bytes would do with a single block of 4,096, yet a handle that came with more room keeps
  // it through the write.
  EXPECT_EQ(handle->size, 10000u);
  TV_CloseFile(file);
  TV_MHFree(handle);
}

TEST_F(FileTest, MemoryHandleThatCannotGrowKeepsItsData) {
  MHandle handle = TV_MHAlloc(app, 0, 0);
  FileHandle *file = TV_OpenMHandleFile(app, handle, OSFILE_MODE_CREATE, TAG_END);
  ASSERT_EQ(TV_WriteFile(file, "abc", 3), 1);
  // With the three bytes already there 5,003 are needed, more than the first block of 4,096 holds,
  // so this write cannot do without an allocation.
  const std::string big(5000, 'b');
  OS_TestFailAllocationsAfter(0);
  EXPECT_EQ(TV_WriteFile(file, big.data(), 5000), 0);
  // Failing is switched off again before anything else runs, so that one write alone meets it.
  OS_TestFailAllocationsAfter(-1);
  // The refused write took nothing: length, position and bytes stand as they did before it.
  EXPECT_EQ(TV_GetFileSizeFH(file), 3u);
  EXPECT_EQ(TV_GetFilePos(file), 3u);
  EXPECT_EQ(std::string(static_cast<char *>(handle->data), 3), "abc");
  TV_CloseFile(file);
  TV_MHFree(handle);
}

TEST_F(FileTest, MemoryBlockWritesOnlyWithinItsCapacity) {
  char block[8] = {};
  FileHandle *file = TV_OpenMemoryFile(app, block, OSFILE_MODE_CREATE, FHOPEN_Capacity, 8, TAG_END);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(TV_WriteFile(file, "12345", 5), 1);
  // Five and four make nine in a block of eight. The write is refused as a whole, and the length
  // stays 5 rather than going to 8.
  EXPECT_EQ(TV_WriteFile(file, "6789", 4), 0) << "one byte too many";
  EXPECT_EQ(TV_GetFileSizeFH(file), 5u);
  EXPECT_EQ(TV_GetFilePos(file), 5u);
  EXPECT_EQ(TV_WriteFile(file, "678", 3), 1);
  EXPECT_EQ(std::string(block, 8), "12345678");
  // Going back and writing two bytes changes "12345678" to "12xy5678", which is checked again
  // further down.
  EXPECT_EQ(TV_SeekFile(file, 2, OSFILE_SEEK_START), 1);
  EXPECT_EQ(TV_WriteFile(file, "xy", 2), 1);
  EXPECT_EQ(TV_GetFileSizeFH(file), 8u) << "overwriting keeps the length";
  TV_CloseFile(file);

  // Opened without a capacity: how large the block really is cannot be known from its address, so
  // even one byte is refused.
  FileHandle *unsized = TV_OpenMemoryFile(app, block, OSFILE_MODE_CREATE, TAG_END);
  EXPECT_EQ(TV_WriteFile(unsized, "a", 1), 0) << "no capacity, no writing";
  EXPECT_EQ(std::string(block, 8), "12xy5678");
  TV_CloseFile(unsized);
}

TEST_F(FileTest, MemorySeeksStayWithinTheData) {
  char block[40] = {};
  FileHandle *file = TV_OpenMemoryFile(app, block, OSFILE_MODE_READ, FHOPEN_Length, 40, TAG_END);
  ASSERT_NE(file, nullptr);
  // On 40 bytes of data. Unlike on a disk file, a target past the end is brought back to the end:
  // 99 from the start gives 40. A step back beyond the start from the current position stops at 0,
  // while a negative offset from the start is refused and leaves the 10. The modes 0 and 4 are
  // refused too.
  struct Case {
    uint32_t from;
    int32_t offset;
    int32_t mode;
    int32_t result;
    uint32_t position;
  } cases[] = {
      {10, 5, OSFILE_SEEK_START, 1, 5},
      {10, 99, OSFILE_SEEK_START, 1, 40},
      {10, -1, OSFILE_SEEK_START, 0, 10},
      {10, -50, OSFILE_SEEK_CURRENT, 1, 0},
      {10, 50, OSFILE_SEEK_CURRENT, 1, 40},
      {10, 3, OSFILE_SEEK_CURRENT, 1, 13},
      {10, 0, OSFILE_SEEK_END, 1, 40},
      {10, -4, OSFILE_SEEK_END, 1, 36},
      {10, 0, 0, 0, 10},
      {10, 0, 4, 0, 10},
  };
  for (const Case &c : cases) {
    // Puts the handle back first, so no case depends on where the one before it ended.
    ASSERT_EQ(TV_SeekFile(file, static_cast<int32_t>(c.from), OSFILE_SEEK_START), 1);
    EXPECT_EQ(TV_SeekFile(file, c.offset, c.mode), c.result) << c.offset << " mode " << c.mode;
    EXPECT_EQ(TV_GetFilePos(file), c.position) << c.offset << " mode " << c.mode;
  }
  TV_CloseFile(file);
}

// The view opens at 4, behind "head", and its write makes the parent's handle longer: the view
// counts 4 bytes, the parent 8.
TEST_F(FileTest, ViewOfMemoryHandleWritesIntoIt) {
  MHandle handle = TV_MHAlloc(app, 0, 0);
  FileHandle *file = TV_OpenMHandleFile(app, handle, OSFILE_MODE_CREATE, TAG_END);
  ASSERT_EQ(TV_WriteFile(file, "head", 4), 1);
  FileHandle *view = TV_OpenSubFile(file);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(TV_WriteFile(view, "body", 4), 1);
  EXPECT_EQ(TV_GetFilePos(view), 4u);
  EXPECT_EQ(TV_GetFileSizeFH(view), 4u);
  // Flushing succeeds although there is no disk file to flush to; asking for file information does
  // not.
  EXPECT_EQ(TV_FlushFile(view), 1);
  FileInfo info{};
  EXPECT_EQ(TV_GetExFileInfoFH(view, &info), 0) << "no file behind it";
  TV_CloseFile(view);
  EXPECT_EQ(TV_GetFileSizeFH(file), 8u);
  EXPECT_EQ(std::string(static_cast<char *>(handle->data), 8), "headbody");
  TV_CloseFile(file);
  TV_MHFree(handle);
}

// ============================================================ attributes

TEST_F(FileTest, HandleAttributes) {
  char block[4];
  FileHandle *file = TV_OpenMemoryFile(app, block, OSFILE_MODE_READ, TAG_END);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(TV_GetFileHandleAttr(file, FHATTR_App), reinterpret_cast<uintptr_t>(app));
  EXPECT_EQ(TV_GetFileHandleAttr(file, FHATTR_UserData), 0u);
  // Both attributes change in one call. Setting the application to null is allowed, and it then
  // reads back as 0.
  TV_SetFileHandleAttr(file, FHATTR_UserData, 42, FHATTR_App, nullptr, TAG_END);
  EXPECT_EQ(TV_GetFileHandleAttr(file, FHATTR_UserData), 42u);
  EXPECT_EQ(TV_GetFileHandleAttr(file, FHATTR_App), 0u);
  // A tag the handle does not know gives 0, and so does a null handle.
  EXPECT_EQ(TV_GetFileHandleAttr(file, TAG_USER + 3), 0u);
  EXPECT_EQ(TV_GetFileHandleAttr(nullptr, FHATTR_UserData), 0u);
  TV_CloseFile(file);
}

TEST_F(FileTest, DroppedPairIsReportedUnderTheFormsName) {
  char block[4];
  testing::internal::CaptureStdout();
  // Nineteen pairs with a tag of no meaning take up the list, so FHOPEN_Length comes twentieth and
  // does not fit.
  FileHandle *file = TV_OpenMemoryFile(
      app, block, OSFILE_MODE_READ, TAG_USER + 90, 1, TAG_USER + 90, 2, TAG_USER + 90, 3, TAG_USER + 90, 4,
      TAG_USER + 90, 5, TAG_USER + 90, 6, TAG_USER + 90, 7, TAG_USER + 90, 8, TAG_USER + 90, 9, TAG_USER + 90, 10,
      TAG_USER + 90, 11, TAG_USER + 90, 12, TAG_USER + 90, 13, TAG_USER + 90, 14, TAG_USER + 90, 15, TAG_USER + 90, 16,
      TAG_USER + 90, 17, TAG_USER + 90, 18, TAG_USER + 90, 19, FHOPEN_Length, 4, TAG_END);
  // Compared whole, so one line naming the called function and the pair's number is all that may
  // be printed.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "TV_OpenMemoryFile buffer overflow 20\n");
  EXPECT_EQ(TV_GetFileSizeFH(file), 0u) << "the twentieth pair is dropped";
  TV_CloseFile(file);
}

// The debug file of the application record is a file handle.
TEST_F(FileTest, DebugOutputGoesToTheDebugFile) {
  app->debugfile = TV_OpenFile(app, path("AppDebug.txt").c_str(), OSFILE_MODE_CREATE, TAG_END);
  ASSERT_NE(app->debugfile, nullptr);
  // The record needs the ready mark besides the open file for its output to go there.
  app->debugready = 1;
  TV_dprintf(app, "value %d%%\n", 5);
  // Freeing the record here comes before the reading, so what was printed has to be in the file by
  // then. app is then cleared for TearDown.
  freeapprecord(app);
  app = nullptr;
  EXPECT_EQ(readFile(path("AppDebug.txt")), "value 5%\n");
}

// ======================================================= special folders

TEST_F(FileTest, SpecialFoldersResolve) {
  const std::string prefs = config + "/Vellumet5";
  const std::string program = programFolder();
  // Special folders are small negative numbers carried in a path argument by TV_FOLDER. The
  // temporary folder, -25, is left out because asking for it creates one; it has tests of its own
  // below. The three program folders agree here because this record has no parent.
  struct Case {
    int32_t id;
    std::string path;
  } cases[] = {
      {0, ""},
      {-1, resources + "/Filters"},
      {-2, resources + "/Engines"},
      {-3, resources + "/Effects"},
      {-4, resources + "/Printers"},
      {-5, resources + "/Special"},
      {-6, resources + "/Colors"},
      {-7, resources + "/CSets"},
      {-8, program},
      {-9, resources + "/Profiles"},
      {-10, resources + "/FileIcons"},
      {-20, resources},
      {-21, program},
      {-22, program},
      {-23, home},
      {-24, prefs},
      {-26, resources + "/Help"},
      {-27, prefs + "/Dictionaries"},
      {-28, prefs + "/Borders"},
      {-29, resources + "/Engines/Borders"},
      {-30, resources + "/Defaults"},
      {-31, prefs + "/Colors"},
      {-32, resources + "/SharedSupport"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(taken(createspecialpath(app, TV_FOLDER(c.id))), c.path) << c.id;
    // Number 0 resolves to an empty path, not to null, and joining a name to it must not put a
    // slash in front: the result is "a.txt".
    const std::string joined = c.path.empty() ? "a.txt" : c.path + "/a.txt";
    EXPECT_EQ(taken(TV_CreatePath(app, TV_FOLDER(c.id), "a.txt")), joined) << c.id;
  }
  // Numbers in the gaps and beyond both ends of the range give null, not an empty path.
  for (int32_t id : {-11, -15, -19, -33, -1000})
    EXPECT_EQ(createspecialpath(app, TV_FOLDER(id)), nullptr) << id << " is no folder";
}

TEST_F(FileTest, PreferencesFolderFollowsXdg) {
  struct Case {
    // No value stands for the variable being unset, which is a different case from its being set
    // to nothing.
    std::optional<std::string> xdg;
    std::string path;
  } cases[] = {
      {config, config + "/Vellumet5"},
      {std::nullopt, home + "/.config/Vellumet5"},
      {"relative/config", home + "/.config/Vellumet5"},
      {"", home + "/.config/Vellumet5"},
  };
  for (const Case &c : cases) {
    // Lies over the value set by the fixture for one turn of the loop.
    ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    EXPECT_EQ(taken(createspecialpath(app, FOLDER_PREFERENCES)), c.path) << c.xdg.value_or("unset");
  }
}

// The application's name makes a folder name; one that would name another
// folder makes none.
TEST_F(FileTest, PreferencesFolderNeedsAPlainName) {
  // ".." would lead out of the configuration folder, "." would be that folder itself, and "a/b"
  // would reach a level deeper.
  for (const char *name : {"..", ".", "a/b", ""}) {
    OS_SetNodeAttr(app, NODEATTR_Name, name, TAG_END);
    EXPECT_EQ(createspecialpath(app, FOLDER_PREFERENCES), nullptr) << name;
  }
}

// A plug-in's record finds the application's folders, and its own program
// folder only under -22.
TEST_F(FileTest, ModuleRecordFindsItsApplicationsFolders) {
  apphandle child = createapprecord();
  ASSERT_NE(child, nullptr);
  // The link to the application is what the lookups follow. The two records are given different
  // names and program folders so that each answer shows whose was used.
  child->parent = app;
  TV_SetAppAttr(child, APPATTR_Name, "Borders", APPATTR_ProgramFolder, "/opt/plugins", TAG_END);
  TV_SetAppAttr(app, APPATTR_ProgramFolder, "/opt/v5", TAG_END);
  EXPECT_EQ(taken(createspecialpath(child, FOLDER_APPLICATION)), "/opt/v5");
  EXPECT_EQ(taken(createspecialpath(child, FOLDER_LIBRARIES)), "/opt/v5");
  EXPECT_EQ(taken(createspecialpath(child, FOLDER_MODULE)), "/opt/plugins");
  // Named after the application, not after "Borders": a plug-in shares its application's
  // preferences.
  EXPECT_EQ(taken(createspecialpath(child, FOLDER_PREFERENCES)), config + "/Vellumet5");
  child->parent = nullptr;
  freeapprecord(child);
}

TEST_F(FileTest, FoldersWithoutAnApplication) {
  char out[TV_PATHSIZE];
  // With no record at hand the program folders become ".", and a missing name still leaves the
  // slash: "./". Folders that depend on the application's name or resources have no answer.
  struct Case {
    const char *folder;
    const char *name;
    const char *path;  // NULL: none
  } cases[] = {
      {FOLDER_NONE, "a", "a"},
      {FOLDER_LIBRARIES, "a", "./a"},
      {FOLDER_APPLICATION, nullptr, "./"},
      {FOLDER_MODULE, "lib.so", "./lib.so"},
      {"/usr/share", "a", "/usr/share/a"},
      {FOLDER_PREFERENCES, "a", nullptr},
      {FOLDER_FILTERS, "a", nullptr},
      {FOLDER_RESOURCES, nullptr, nullptr},
  };
  for (const Case &c : cases) {
    const char *made = TV_MakePath(c.folder, c.name, out, sizeof out);
    // Null is turned into a word on both sides, since a std::string cannot be made from a null
    // pointer and a failure should print something readable.
    EXPECT_EQ(made ? std::string(made) : "<NULL>", c.path ? c.path : "<NULL>");
  }
  // The home folder comes from the environment, so it is found without a record.
  EXPECT_EQ(std::string(TV_MakePath(FOLDER_HOME, "a", out, sizeof out)), home + "/a");
}

TEST_F(FileTest, TildeStandsForHome) {
  EXPECT_EQ(taken(TV_CreatePath(app, "~/docs", "a.vlm")), home + "/docs/a.vlm");
  EXPECT_EQ(taken(createspecialpath(app, "~")), home);
  // In the middle of a path '~' is an ordinary character of the name.
  EXPECT_EQ(taken(TV_CreatePath(app, "docs/~x", "a")), "docs/~x/a") << "only a leading '~'";
}

// A home that depends on the working folder is no home: the user database
// answers instead.
TEST_F(FileTest, ARelativeHomeIsNotUsed) {
  // The expected answer comes from the same database, looked up by the user the test runs as.
  const passwd *user = getpwuid(getuid());
  ASSERT_NE(user, nullptr);
  for (const char *relative : {"relative/home", ""}) {
    ScopedEnv relativeHome("HOME", relative);
    EXPECT_EQ(taken(createspecialpath(app, FOLDER_HOME)), user->pw_dir) << relative;
  }
}

TEST_F(FileTest, OverLongPathsAreRefusedNotCut) {
  // The slash makes this one character longer than the buffer size. The name below fills its size
  // exactly and leaves no room for the closing zero.
  const std::string longFolder = "/" + std::string(FOLDER_PATHSIZE, 'f');
  const std::string longName(TV_PATHSIZE, 'n');
  // A slash and two characters fewer than the size: with the closing zero it fills the buffer to
  // the last byte, the longest that may pass.
  const std::string fits = "/" + std::string(FOLDER_PATHSIZE - 2, 'f');
  EXPECT_EQ(TV_CreatePath(app, longFolder.c_str(), "a"), nullptr);
  EXPECT_EQ(TV_CreatePath(app, "/tmp", longName.c_str()), nullptr);
  EXPECT_EQ(taken(createspecialpath(app, fits.c_str())), fits) << "511 bytes fit";
  EXPECT_EQ(TV_CreateFolder(app, longFolder.c_str()), 0);
  EXPECT_EQ(TV_BeginExamine(app, longFolder.c_str()), nullptr);
  EXPECT_EQ(TV_CreateFileName(app, ("/x/" + longName).c_str()), nullptr);
  const std::string longHome = "/" + std::string(FOLDER_PATHSIZE, 'h');
  // The limit also holds for a folder that comes out of the environment, both asked for directly
  // and reached through '~'.
  ScopedEnv tooLongHome("HOME", longHome);
  EXPECT_EQ(createspecialpath(app, FOLDER_HOME), nullptr);
  EXPECT_EQ(TV_CreatePath(app, "~/a", "b"), nullptr);

  char small[16];
  std::memset(small, '#', sizeof small);
  // The joined path is 20 characters long and needs 21 bytes, more than the 16 given.
  EXPECT_EQ(TV_MakePathAH(app, "/usr/share", "Vellumet5", small, sizeof small), nullptr);
  EXPECT_EQ(gettalvenorfolder(app, small, 4), 0);
  char enough[TV_PATHSIZE];
  EXPECT_EQ(gettalvenorfolder(app, enough, sizeof enough), 1);
  EXPECT_EQ(std::string(enough), resources);
}

// -25 is a folder of the process's own that only the user can enter; it
// goes when the process that made it exits, and only then.
TEST_F(FileTest, TemporaryFolderIsPrivateAndGoesAtExit) {
  // The first request creates the folder; later ones in the same process give the same path.
  const std::string folder = taken(createspecialpath(app, FOLDER_TEMPORARY));
  struct stat status {};
  // lstat does not follow a link, so the check for a folder cannot be met by a link that leads to
  // one.
  ASSERT_EQ(lstat(folder.c_str(), &status), 0) << folder;
  EXPECT_TRUE(S_ISDIR(status.st_mode));
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  EXPECT_EQ(folder.rfind(root() + "/talvenor-", 0), 0u) << "made in TMPDIR";
  EXPECT_EQ(taken(createspecialpath(app, FOLDER_TEMPORARY)), folder) << "one folder per process";

  // A child that exits leaves its parent's folder; one that made its own
  // takes that away with everything in it.
  for (bool childMakesOne : {false, true}) {
    // The child sends the path of its folder through this pipe, as its memory is not shared with
    // the parent.
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(pipeEnds[0]);
      std::string own;
      if (childMakesOne) {
        // The child has inherited the parent's record and memory, yet it must get a folder of its
        // own. The file put in it makes sure that a folder with something in it is removed too.
        own = taken(createspecialpath(app, FOLDER_TEMPORARY));
        FileHandle *file = TV_OpenFile(app, (own + "/spool").c_str(), OSFILE_MODE_CREATE, TAG_END);
        TV_CloseFile(file);
      }
      (void)!write(pipeEnds[1], own.data(), own.size());
      close(pipeEnds[1]);
      // A normal exit, because the clean-up happens at exit and _Exit would skip it. The fixture
      // object in the child is not destroyed by it, so the test's folder is left to the parent.
      std::exit(0);
    }
    // The parent lets go of its writing end before it reads. Otherwise the read would not see the
    // end of the pipe when the child sends nothing, and would wait without end.
    close(pipeEnds[1]);
    // Filled with zeros and read one byte short of its size, so the path in it is terminated.
    char buffer[FOLDER_PATHSIZE] = {};
    (void)!::read(pipeEnds[0], buffer, sizeof buffer - 1);
    close(pipeEnds[0]);
    int status = 0;
    // Waits until the child is gone before looking at the disk, since its folder disappears during
    // its exit.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << "the parent's folder stays";
    if (childMakesOne) {
      EXPECT_NE(std::string(buffer), folder);
      EXPECT_NE(std::string(buffer), "");
      EXPECT_FALSE(std::filesystem::exists(buffer)) << "the child's folder went at its exit";
    }
  }
}

TEST_F(FileTest, TemporaryFolderThatVanishedIsMadeAnew) {
  // The process remembers this path. Once the folder has been removed from outside, the next
  // request must notice and not hand out a path to nothing.
  const std::string first = taken(createspecialpath(app, FOLDER_TEMPORARY));
  std::filesystem::remove_all(first);
  const std::string second = taken(createspecialpath(app, FOLDER_TEMPORARY));
  EXPECT_TRUE(std::filesystem::is_directory(second));
}

// ====================================================== paths and folders

TEST_F(FileTest, PathsSplitAndCopy) {
  EXPECT_EQ(taken(TV_CreateFileName(app, "/a/b/c.txt")), "c.txt");
  EXPECT_EQ(taken(TV_CreateFilePath(app, "/a/b/c.txt")), "/a/b");
  EXPECT_EQ(taken(TV_CreatePathDisplayString(app, "/a/b/c.txt")), "c.txt");
  EXPECT_EQ(taken(TV_DuplicatePath(app, "/a")), "/a");
  EXPECT_EQ(taken(TV_CreatePathFromString(app, "/b")), "/b");
  EXPECT_EQ(taken(TV_CreateStringFromPath(app, "/c")), "/c");
  EXPECT_EQ(TV_DuplicatePath(app, nullptr), nullptr);
  // Eight bytes are enough for both parts, "c.txt" and "/a/b", though not for the full path they
  // are taken from.
  char out[8];
  EXPECT_STREQ(TV_GetFileName("/a/b/c.txt", out, sizeof out), "c.txt");
  EXPECT_STREQ(TV_GetFilePath("/a/b/c.txt", out, sizeof out), "/a/b");
  TV_FreePath(nullptr);
}

TEST_F(FileTest, CreateFolderMakesWhatIsMissing) {
  writeFile(path("plain"), "x");
  // The cases build on one another: the first makes three levels, and the next two find folders
  // already there, which counts as success. "plain" is a file, so it can neither pass for a folder
  // nor hold one.
  struct Case {
    std::string folder;
    int32_t result;
  } cases[] = {
      {path("a/b/c"), 1}, {path("a/b/c"), 1}, {path("a"), 1}, {path("plain"), 0}, {path("plain/inside"), 0}, {"", 0},
  };
  for (const Case &c : cases) EXPECT_EQ(TV_CreateFolder(app, c.folder.c_str()), c.result) << c.folder;
  EXPECT_TRUE(std::filesystem::is_directory(path("a/b/c")));
}

// The user's settings and data are the user's alone: every folder made on
// the way to them only the user may enter. Other folders take the umask.
TEST_F(FileTest, MakePrefPathMakesThePreferencesFoldersPrivate) {
  // Gives the permission bits of a folder, or 0 when it is missing, which matches none of the
  // expected values.
  const auto mode = [](const std::string &folder) {
    struct stat status {};
    return stat(folder.c_str(), &status) == 0 ? status.st_mode & 0777 : 0u;
  };
  EXPECT_EQ(makeprefpath(app), 1);
  // The listing is complete, so the Colors folder does not come from makeprefpath; it is made on
  // request a few lines below, with the same privacy.
  EXPECT_EQ(names(config + "/Vellumet5"), (std::vector<std::string>{"Borders", "Dictionaries"}));
  for (const std::string &folder : {config, config + "/Vellumet5", config + "/Vellumet5/Borders"})
    EXPECT_EQ(mode(folder), 0700u) << folder;
  EXPECT_EQ(TV_CreateFolder(app, FOLDER_USERCOLORS), 1);
  EXPECT_EQ(mode(config + "/Vellumet5/Colors"), 0700u);
  // The mask is set for this one call and put back at once, because it belongs to the whole
  // process. With 022 the full 0777 becomes 0755.
  const mode_t mask = umask(022);
  EXPECT_EQ(TV_CreateFolder(app, path("shared/docs").c_str()), 1);
  umask(mask);
  EXPECT_EQ(mode(path("shared")), 0755u);
  EXPECT_EQ(mode(path("shared/docs")), 0755u);
  EXPECT_EQ(makeprefpath(app), 1) << "again, all exist";

  // A plain file stands where the configuration folder should be, so nothing can be made beneath
  // it and the answer is 0.
  writeFile(path("blocked"), "");
  ScopedEnv blocked("XDG_CONFIG_HOME", path("blocked"));
  EXPECT_EQ(makeprefpath(app), 0);
}

TEST_F(FileTest, ExamineListsASpecialFolder) {
  std::filesystem::create_directories(resources + "/Filters");
  writeFile(resources + "/Filters/RTF.dfl", "");
  OSDirScan *scan = TV_BeginExamine(app, FOLDER_FILTERS);
  ASSERT_NE(scan, nullptr);
  const FileInfo *info = TV_ExamineFirstFile(scan);
  ASSERT_NE(info, nullptr);
  EXPECT_STREQ(info->name, "RTF.dfl");
  // One file and then the end: the entries "." and ".." are not reported.
  EXPECT_EQ(TV_ExamineNextFile(scan), nullptr);
  TV_EndExamine(scan);
  // The effects folder resolves to a path but was not created on disk, so there is nothing to
  // list.
  EXPECT_EQ(TV_BeginExamine(app, FOLDER_EFFECTS), nullptr) << "no such folder";
}

TEST_F(FileTest, FilesByPath) {
  writeFile(path("source"), "12345");
  const std::string source = path("source"), copy = path("copy"), moved = path("moved");
  EXPECT_EQ(TV_DoesFileExist(app, source.c_str()), 1);
  EXPECT_EQ(TV_GetFileSize(app, source.c_str()), 5u);
  FileInfo info{};
  EXPECT_EQ(TV_GetExFileInfo(app, source.c_str(), &info), 1);
  EXPECT_EQ(info.size, 5u);
  EXPECT_EQ(TV_CopyFile(app, copy.c_str(), source.c_str()), 1) << "the destination comes first";
  EXPECT_EQ(readFile(copy), "12345");
  // Here the old name comes first, the other way round from TV_CopyFile.
  EXPECT_EQ(TV_RenameFile(app, copy.c_str(), moved.c_str()), 1);
  EXPECT_EQ(TV_DeleteFile(app, moved.c_str()), 1);
  EXPECT_EQ(TV_DoesFileExist(app, moved.c_str()), 0);
  EXPECT_EQ(TV_LockFile(app, source.c_str(), 1), 0);
  TV_UnlockFile(app, 0);
}

// ============================================================ file watches

class WatchTest : public FileTest {
 protected:
  // The time is set after the writing, which would itself put the present moment on the file.
  void SetUp() override {
    FileTest::SetUp();
    file = path("linked.eps");
    writeFile(file, "%!PS");
    touch(file, kThen);
  }

  // The watches whose reports wait in the application's queue, in order.
  std::vector<FileWatch *> reports() const {
    // The queue is read without taking anything out, so reports add up over several checks.
    // Messages of other kinds are passed over, and the watch is carried as a number in the
    // message's value.
    std::vector<FileWatch *> watches;
    for (void *node = OS_FirstNode(app->postedmessages); node; node = OS_NextNode(node)) {
      const auto *message = static_cast<PostedMessage *>(node);
      if (message->kind == POSTED_APPMSG && message->type == APPMSG_FILENOTIFY)
        watches.push_back(reinterpret_cast<FileWatch *>(message->value));
    }
    return watches;
  }

  // Watches see whole seconds: times are set, not waited for.
  static void touch(const std::string &name, time_t seconds) {
    // Access and modification time alike, with no fraction of a second.
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
  }

  // The moment from which the tests count their times, so that they do not depend on the clock.
  static constexpr time_t kThen = 1700000000;
  std::string file;
};

TEST_F(WatchTest, ChangedFileIsReportedOnce) {
  FileWatch *watch = TV_StartFileNotify(app, file.c_str(), 5, TAG_END);
  ASSERT_NE(watch, nullptr);
  TV_CheckFileNotify(app);
  EXPECT_TRUE(reports().empty()) << "unchanged";
  // One second is the smallest difference a watch can see.
  touch(file, kThen + 1);
  TV_CheckFileNotify(app);
  EXPECT_EQ(reports(), std::vector<FileWatch *>{watch});
  TV_CheckFileNotify(app);
  EXPECT_EQ(reports().size(), 1u) << "no second report without a second change";
  // The report still waits in the queue and carries the watch's address, which must not be handed
  // out once the watch has ended.
  TV_EndFileNotify(watch);
  EXPECT_TRUE(reports().empty()) << "a report of a watch that is gone is dropped with it";
}

TEST_F(WatchTest, OnlyTheChangedFileOfSeveralIsReported) {
  writeFile(path("other"), "");
  touch(path("other"), kThen);
  FileWatch *first = TV_StartFileNotify(app, file.c_str(), 1, TAG_END);
  FileWatch *second = TV_StartFileNotify(app, path("other").c_str(), 2, TAG_END);
  // A minute back, not forward: a different time counts as a change, even an older one.
  touch(path("other"), kThen - 60);
  TV_CheckFileNotify(app);
  EXPECT_EQ(reports(), std::vector<FileWatch *>{second});
  // Reporting does not use a watch up; both stay on the record's list until they are ended.
  EXPECT_EQ(OS_CountNodes(app->filewatches), 2);
  TV_EndFileNotify(first);
  TV_EndFileNotify(second);
  EXPECT_EQ(OS_CountNodes(app->filewatches), 0);
}

TEST_F(WatchTest, DeletedFileIsNotReportedUntilItReturnsChanged) {
  FileWatch *watch = TV_StartFileNotify(app, file.c_str(), 0, TAG_END);
  ASSERT_NE(watch, nullptr);
  // The watch outlives its file. While the file is missing there is nothing to report, and the
  // time it comes back with is compared with the one known before.
  std::filesystem::remove(file);
  TV_CheckFileNotify(app);
  EXPECT_TRUE(reports().empty());
  writeFile(file, "%!PS-Adobe");
  touch(file, kThen + 30);
  TV_CheckFileNotify(app);
  EXPECT_EQ(reports(), std::vector<FileWatch *>{watch});
  TV_EndFileNotify(watch);
}

TEST_F(WatchTest, WatchAttributes) {
  EXPECT_EQ(TV_StartFileNotify(app, path("absent").c_str(), 1, TAG_END), nullptr);
  EXPECT_EQ(TV_StartFileNotify(nullptr, file.c_str(), 1, TAG_END), nullptr);

  // The argument gives 5 and the tag gives 6 for the same value.
  FileWatch *watch = TV_StartFileNotify(app, file.c_str(), 5, FNATTR_UserData, 6, TAG_END);
  ASSERT_NE(watch, nullptr);
  EXPECT_EQ(TV_GetFileNotifyAttr(watch, FNATTR_UserData), 6u) << "the tag replaces the user data";
  // The path comes back as a number that holds a pointer, so it is turned back and compared as
  // text.
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(TV_GetFileNotifyAttr(watch, FNATTR_Path))), file);
  EXPECT_EQ(TV_GetFileNotifyAttr(watch, TAG_USER + 3), 0u);
  // An address is used as the value because one cut to 32 bits would not compare equal on a 64-bit
  // system.
  TV_SetFileNotifyAttr(watch, FNATTR_UserData, &file, TAG_END);
  EXPECT_EQ(TV_GetFileNotifyAttr(watch, FNATTR_UserData), reinterpret_cast<uintptr_t>(&file))
      << "user data as wide as a pointer";
  // Reading, setting and ending all accept a null watch; reading answers 0.
  EXPECT_EQ(TV_GetFileNotifyAttr(nullptr, FNATTR_UserData), 0u);
  TV_SetFileNotifyAttr(nullptr, FNATTR_UserData, 1, TAG_END);
  TV_EndFileNotify(nullptr);
  // Left on the list: the record's clean-up ends it.
}

}  // namespace
