// Clipboard flavours of file handles on the host layer's in-process
// clipboard: what a writer puts there is what a reader gets, flavour by
// flavour, and a reader takes only a type that serves it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TalvenorApp.h"
#include "TalvenorApp_testing.h"
#include "TalvenorOS_testing.h"
#include "clipboard_fixture.h"
#include "host.h"

namespace host = talvenor::host;

namespace {

// Numbers 17 and 18 are left out on purpose, as they have no type and must fail to open. Both 10
// and 26 are listed although they stand for one flavour.
constexpr int32_t kAllFlavours[] = {10, 11, 12, 13, 14, 15, 16, 19, 20, 21, 22, 23, 24, 25, 26};

class ClipboardTest : public testing::Test {
 protected:
  // The host layer has to run before a record is made and given the system clipboard. A failed
  // assertion here ends the set-up and gtest then skips the test body, so tests can use app
  // without checking it.
  void SetUp() override {
    ASSERT_EQ(host::Start({.noDisplay = true}), host::Backend::NoDisplay);
    app = createapprecord();
    ASSERT_NE(app, nullptr);
    app->clipboard = host::SystemClipboard();
    host::ClearClipboard(host::SystemClipboard());
  }
  void TearDown() override {
    freeapprecord(app);
    host::Stop();
  }

  // Writes one flavour whole and closes it.
  bool put(int32_t flavour, const std::string &data, int32_t mode = OSFILE_MODE_CREATE) {
    // The mode decides whether the flavour replaces the contents (create, the default) or joins
    // them. A refused open gives false without writing anything.
    FileHandle *file = TV_OpenClipboard(app, flavour, mode);
    if (!file) return false;
    // The result is kept until after the close, because the handle has to be closed whether or not
    // the write succeeded, and the close is what hands the data to the clipboard.
    const int32_t written = TV_WriteFile(file, data.data(), static_cast<uint32_t>(data.size()));
    TV_CloseFile(file);
    return written == 1;
  }

  std::string take(int32_t flavour) { return takeFlavour(app, flavour); }

  // Puts items on the clipboard by type name, without going through a file handle, as another
  // program would. The assertion needs a void function and returns from this helper alone, so a
  // failure here doesn't stop the calling test.
  void offer(std::vector<host::ClipboardItem> items) {
    ASSERT_TRUE(host::SetClipboardItems(host::SystemClipboard(), items.data(), items.size()));
  }

  apphandle app = nullptr;
};

TEST_F(ClipboardTest, EveryFlavourComesBackAsWritten) {
  for (int32_t flavour : kAllFlavours) {
    // The explicit length 6 keeps the embedded zero byte, at which a plain C string would end.
    // Flavour 10 thus writes 16 bytes, "data of 10" and six more, and a zero or a non-ASCII byte
    // must not cut or change them.
    const std::string data = "data of " + std::to_string(flavour) + std::string("\0\xFF end", 6);
    ASSERT_TRUE(put(flavour, data)) << flavour;
    EXPECT_EQ(take(flavour), data) << flavour;
    EXPECT_EQ(host::ClipboardTypes(host::SystemClipboard()).size(), 1u) << "mode 2 replaces the contents";
  }
  ASSERT_TRUE(put(10, "plain"));
  EXPECT_EQ(take(26), "plain") << "10 and 26 are one flavour";
}

TEST_F(ClipboardTest, EachFlavourHasItsOwnType) {
  std::vector<std::string> types;
  for (int32_t flavour : kAllFlavours) {
    FileHandle *file = TV_OpenClipboard(app, flavour, OSFILE_MODE_CREATE);
    ASSERT_NE(file, nullptr) << flavour;
    EXPECT_EQ(file->kind, FH_CLIPBOARD);
    EXPECT_EQ(file->clipboard.flavour, flavour);
    // CLIPFLAVOUR_UTF8 is passed over because 10 and 26 share a type, which would otherwise count
    // as a duplicate. The name is copied into a string before the handle is closed.
    if (flavour != CLIPFLAVOUR_UTF8) types.emplace_back(file->clipboard.type);
    TV_CloseFile(file);
  }
  // Sorting comes first because unique compares neighbours only. The range it returns starts at
  // the new logical end, which equals types.end() exactly when nothing was dropped.
  std::ranges::sort(types);
  EXPECT_EQ(std::ranges::unique(types).begin(), types.end()) << "no two flavours share a type";
}

TEST_F(ClipboardTest, OtherWritingModesAddAFlavourToTheItem) {
  ASSERT_TRUE(put(10, "text"));
  ASSERT_TRUE(put(11, "FORM CTXT", OSFILE_MODE_APPEND));
  ASSERT_TRUE(put(20, "old png", OSFILE_MODE_UPDATE));
  ASSERT_TRUE(put(20, "new png", OSFILE_MODE_APPEND));
  EXPECT_EQ(take(10), "text");
  EXPECT_EQ(take(11), "FORM CTXT");
  EXPECT_EQ(take(20), "new png") << "a flavour added again replaces its data";
  // Four flavours were put but 20 came twice, so 10, 11 and 20 remain.
  EXPECT_EQ(host::ClipboardTypes(host::SystemClipboard()).size(), 3u);
  ASSERT_TRUE(put(22, "<p>"));
  EXPECT_EQ(take(10), "<none>") << "mode 2 clears what was there";
  EXPECT_EQ(take(22), "<p>");
}

TEST_F(ClipboardTest, NothingReachesTheClipboardBeforeTheWriterCloses) {
  ASSERT_TRUE(put(10, "before"));
  FileHandle *file = TV_OpenClipboard(app, 10, OSFILE_MODE_CREATE);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(TV_WriteFile(file, "after", 5), 1);
  // The open writer was created in replacing mode and already holds "after", yet a second handle
  // still reads the old contents. Opening alone therefore must not clear the clipboard.
  EXPECT_EQ(take(10), "before");
  TV_CloseFile(file);
  EXPECT_EQ(take(10), "after");
}

// A flavour whose writer could not write all it meant to is never
// offered: its handle closes leaving the clipboard as it was, whether the
// flavour was to replace the contents or join them.
TEST_F(ClipboardTest, AFlavourShortOfItsDataNeverReachesTheClipboard) {
  const std::string large(1 << 16, 'x');  // past the handle's first growth
  // The length is what the failing write claims to pass. With UINT32_MAX it exceeds the 65536
  // bytes behind the pointer, so the write has to be refused before anything is copied: 6 bytes
  // already held plus 4294967295 don't fit a 32-bit length.
  struct Case {
    const char *what;
    int32_t mode;
    bool memoryRunsOut;
    uint32_t length;
  };
  const Case cases[] = {
      {"replacing, memory running out", OSFILE_MODE_CREATE, true, static_cast<uint32_t>(large.size())},
      {"adding, memory running out", OSFILE_MODE_APPEND, true, static_cast<uint32_t>(large.size())},
      {"replacing, past a handle's length", OSFILE_MODE_CREATE, false, UINT32_MAX},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(put(CLIPFLAVOUR_TEXT, "before"));
    FileHandle *file = TV_OpenClipboard(app, CLIPFLAVOUR_RTF, c.mode);
    ASSERT_NE(file, nullptr);
    // This write succeeds, so the handle holds partial data that the close must keep back.
    EXPECT_EQ(TV_WriteFile(file, "{\\rtf1", 6), 1);
    if (c.memoryRunsOut) OS_TestFailAllocationsAfter(0);
    EXPECT_EQ(TV_WriteFile(file, large.data(), c.length), 0);
    // Allocation works again before the close. If the flavour is still not offered, that is due to
    // the remembered failed write and not to a close that ran out of memory itself.
    OS_TestFailAllocationsAfter(-1);
    TV_CloseFile(file);
    EXPECT_EQ(take(CLIPFLAVOUR_TEXT), "before");
    EXPECT_EQ(host::ClipboardTypes(host::SystemClipboard()).size(), 1u) << "nothing joined it";
  }
}

// Writes and seeks on "abcdef": the seek, then "XY" written where it left
// the position.
struct SeekCase {
  // An answer of 0 means the seek was refused, in which case the position must stay at 6, the end
  // of "abcdef".
  const char *name;
  int32_t offset, mode;
  int32_t answer;
  uint32_t position;   // after the seek
  const char *result;  // after writing "XY"
};

// Targets outside the data are clamped: 100 from the start becomes 6, and -50 from position 6
// becomes 0. A negative offset from the start and an unknown mode are refused instead.
const SeekCase kSeekCases[] = {
    {"overwrite inside", 2, OSFILE_SEEK_START, 1, 2, "abXYef"},
    {"run past the end", 5, OSFILE_SEEK_START, 1, 5, "abcdeXY"},
    {"start beyond the data", 100, OSFILE_SEEK_START, 1, 6, "abcdefXY"},
    {"back before the start", -50, OSFILE_SEEK_CURRENT, 1, 0, "XYcdef"},
    {"back one", -1, OSFILE_SEEK_CURRENT, 1, 5, "abcdeXY"},
    {"forward past the end", 3, OSFILE_SEEK_CURRENT, 1, 6, "abcdefXY"},
    {"the end", 0, OSFILE_SEEK_END, 1, 6, "abcdefXY"},
    {"negative from the start", -1, OSFILE_SEEK_START, 0, 6, "abcdefXY"},
    {"no such mode", 0, 4, 0, 6, "abcdefXY"},
};

TEST_F(ClipboardTest, WritesAppendOverwriteAndExtend) {
  for (const SeekCase &c : kSeekCases) {
    FileHandle *file = TV_OpenClipboard(app, 10, OSFILE_MODE_CREATE);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(TV_WriteFile(file, "abc", 3), 1);
    ASSERT_EQ(TV_WriteFile(file, "def", 3), 1) << "at the end the bytes are appended";
    EXPECT_EQ(TV_SeekFile(file, c.offset, c.mode), c.answer) << c.name;
    EXPECT_EQ(TV_GetFilePos(file), c.position) << c.name;
    EXPECT_EQ(TV_WriteFile(file, "XY", 2), 1) << c.name;
    EXPECT_EQ(TV_GetFilePos(file), c.position + 2) << c.name;
    // Overwriting inside keeps the size at 6, while writing from 5 replaces the "f" and grows it
    // to 7.
    EXPECT_EQ(TV_GetFileSizeFH(file), std::string(c.result).size()) << c.name;
    EXPECT_EQ(TV_FlushFile(file), 1);
    TV_CloseFile(file);
    EXPECT_EQ(take(10), c.result) << c.name;
  }
}

TEST_F(ClipboardTest, ReadsStopAtTheEndOfTheData) {
  ASSERT_TRUE(put(12, "0123456789"));
  FileHandle *file = TV_OpenClipboard(app, 12, OSFILE_MODE_READ);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(TV_SeekFile(file, 4, OSFILE_SEEK_START), 1);
  char buffer[100] = {};
  uint32_t count = 0;
  // From position 4 six bytes are left, though 100 are asked for. With a count to report them in,
  // the short read still succeeds.
  EXPECT_EQ(TV_ReadFileV(file, buffer, sizeof buffer, &count), 1);
  EXPECT_EQ(std::string(buffer, count), "456789");
  EXPECT_EQ(TV_SeekFile(file, 0, OSFILE_SEEK_START), 1);
  // Whatever the failing read prints is captured and dropped, keeping it out of the test's own
  // output.
  testing::internal::CaptureStdout();
  EXPECT_EQ(TV_ReadFile(file, buffer, sizeof buffer), 0) << "without a count, a short read fails";
  testing::internal::GetCapturedStdout();
  TV_CloseFile(file);
  EXPECT_EQ(take(12), "0123456789") << "reading leaves the clipboard as it was";
}

// Multi-byte characters, a 4-byte one among them, pass unchanged, also
// when a reader takes them in pieces that split them.
TEST_F(ClipboardTest, Utf8TextPassesByteForByte) {
  const std::string text = "Grüße aus Köln — 東京 ☃ \xF0\x9F\x98\x80!";
  ASSERT_TRUE(put(10, text));
  FileHandle *file = TV_OpenClipboard(app, 26, OSFILE_MODE_READ);
  ASSERT_NE(file, nullptr);
  std::string read;
  // Three bytes at a time split characters: the first piece holds "G", "r" and the first of the
  // two bytes of "ü".
  char piece[3];
  uint32_t count = 0;
  while (TV_ReadFileV(file, piece, sizeof piece, &count) == 1 && count > 0) read.append(piece, count);
  TV_CloseFile(file);
  EXPECT_EQ(read, text);
  std::string offered;
  ASSERT_TRUE(host::ClipboardData(host::SystemClipboard(), "text/plain;charset=utf-8", offered));
  EXPECT_EQ(offered, text);
}

TEST_F(ClipboardTest, FlavoursWithoutATypeCannotBeOpened) {
  // The low 16 bits of 0x1000A are 10, so this value would open if the flavour were cut to 16
  // bits.
  for (int32_t flavour : {17, 18, 0, 9, 27, -10, 0x1000A})
    for (int32_t mode : {OSFILE_MODE_READ, OSFILE_MODE_CREATE, OSFILE_MODE_APPEND})
      EXPECT_EQ(TV_OpenClipboard(app, flavour, mode), nullptr) << flavour << " mode " << mode;
  EXPECT_EQ(TV_OpenClipboard(nullptr, 10, OSFILE_MODE_CREATE), nullptr);
  app->clipboard = nullptr;
  EXPECT_EQ(TV_OpenClipboard(app, 10, OSFILE_MODE_CREATE), nullptr) << "a record without a clipboard";
}

TEST_F(ClipboardTest, ReadingFailsWithoutAServingType) {
  EXPECT_EQ(take(10), "<none>") << "an empty clipboard";
  ASSERT_TRUE(put(20, "\x89PNG"));
  EXPECT_EQ(take(10), "<none>") << "text from a picture alone";
  EXPECT_EQ(take(13), "<none>");
  EXPECT_EQ(take(20), "\x89PNG");
}

// Other programs name their types in their own ways.
TEST_F(ClipboardTest, ConformingTypesServeAReader) {
  offer({{"image/png", "p", 1}, {"UTF8_STRING", "first", 5}, {"text/plain;charset=utf-8", "second", 6}});
  EXPECT_EQ(take(10), "first") << "the first conforming type in the clipboard's order";
  // Type names match whatever their case, and alternative names for a picture format serve its
  // flavour too.
  offer({{"TEXT/PLAIN;CHARSET=UTF-8", "upper", 5}, {"application/eps", "%!PS", 4}, {"image/x-bmp", "BM", 2}});
  EXPECT_EQ(take(10), "upper");
  EXPECT_EQ(take(14), "%!PS");
  EXPECT_EQ(take(23), "BM");
  // Plain "text/plain" without a character set is also refused for flavour 10, while the macintosh
  // one serves flavour 25.
  offer({{"text/plain;charset=macintosh", "mac", 3}, {"STRING", "latin", 5}, {"text/plain", "ascii", 5}});
  EXPECT_EQ(take(10), "<none>") << "text in other character sets is not UTF-8";
  EXPECT_EQ(take(25), "mac");
}

}  // namespace
