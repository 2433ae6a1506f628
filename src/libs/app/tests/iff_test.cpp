// The IFF writer: sizes written back into their headers and the pad bytes
// that keep parts on even sizes.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../../os/tests/temp_folder.h"
#include "TalvenorApp.h"
#include "TalvenorApp_testing.h"

namespace {

// Builds the expected bytes of IFF parts from tags, big-endian sizes and pad bytes, and compares
// them with what a writer left in its target. The fixture puts a file on a memory handle and a
// writer on that file before each test; a test then opens and ends parts in nested order and calls
// finish(), which must end the writer before the bytes are read. Tests that need another target,
// such as a disk file, a view or a small block, make their own file and writer beside the
// fixture's.
std::string be32(uint32_t value) {
  // Each cast keeps the low eight bits of the shifted value, so 24 becomes the bytes 0, 0, 0, 24.
  // The braces build the string from a list of chars, which keeps its zero bytes.
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
          static_cast<char>(value)};
}
std::string be16(uint16_t value) { return {static_cast<char>(value >> 8), static_cast<char>(value)}; }
// The length is given because a plain "\0" literal would convert to an empty string and the pad
// would vanish from the expected bytes.
const std::string kPad(1, '\0');

// A writer on a memory handle; the bytes and the writer's total are read
// back after it ends.
class IFFTest : public TempFolder {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    app = createapprecord();
    openWriter();
  }
  void TearDown() override {
    closeWriter();
    freeapprecord(app);
    TempFolder::TearDown();
  }

  // Each of the three is built on the one before it, so closeWriter() lets them go in reverse
  // order.
  void openWriter() {
    handle = TV_MHAlloc(app, 0, 0);
    file = TV_OpenMHandleFile(app, handle, OSFILE_MODE_CREATE, TAG_END);
    writer = TV_BeginIFFSave(app, file);
    // A failed ASSERT leaves only this function. From SetUp() it also keeps the test body from
    // running, but the loop over the padding cases would go on.
    ASSERT_NE(writer, nullptr);
  }
  void closeWriter() {
    TV_EndIFFSave(writer);
    TV_CloseFile(file);
    TV_MHFree(handle);
  }

  // Ends the writer and gives what it wrote; total receives its count.
  std::string finish(uint32_t *total = nullptr) {
    const uint32_t written = TV_EndIFFSave(writer);
    // closeWriter() still runs at tear-down and passes this null to TV_EndIFFSave, which answers 0
    // for it, so the writer is not ended twice.
    writer = nullptr;
    if (total) *total = written;
    // The length comes from the file and not from the writer's count, so the two can be checked
    // against each other. Giving it explicitly keeps zero bytes in the string.
    return {static_cast<const char *>(handle->data), TV_GetFileSizeFH(file)};
  }

  int32_t data(const std::string &bytes) {
    return TV_WriteDATA(writer, bytes.data(), static_cast<uint32_t>(bytes.size()));
  }

  apphandle app = nullptr;
  MHandle handle = nullptr;
  FileHandle *file = nullptr;
  IFFWriter *writer = nullptr;
};

TEST_F(IFFTest, ExampleComesOutByteForByte) {
  ASSERT_EQ(TV_BeginFORM(writer, IFF_ID('D', 'O', 'C', ' ')), 1);
  ASSERT_EQ(TV_BeginCHUNK(writer, IFF_ID('V', 'E', 'R', 'S')), 1);
  ASSERT_EQ(data("\x01\x02\x03"), 1);
  ASSERT_EQ(TV_EndCHUNK(writer), 1);
  ASSERT_EQ(TV_EndFORM(writer), 1);
  uint32_t total = 0;
  // FORM holds 4 bytes of type, 8 of chunk header, 3 of data and 1 pad, which makes 16. The
  // chunk's own size stays 3, and the total adds the outer 8-byte header: 24.
  EXPECT_EQ(finish(&total), "FORM" + be32(16) + "DOC " + "VERS" + be32(3) + "\x01\x02\x03" + kPad);
  EXPECT_EQ(total, 24u);
}

// Each case writes parts and compares every byte: a pad byte follows a part
// whose enclosing part became odd, and is counted there only.
TEST_F(IFFTest, PartsArePaddedInTheirEnclosingPart) {
  // The writer is a parameter because the table is built before the loop opens the writer that a
  // case will use.
  struct Case {
    const char *what;
    std::function<void(IFFWriter *)> write;
    std::string bytes;
  } cases[] = {
      {"an empty chunk has no pad",
       [](IFFWriter *w) {
         TV_BeginCHUNK(w, IFF_ID('N', 'A', 'M', 'E'));
         TV_EndCHUNK(w);
       },
       "NAME" + be32(0)},
      {"a top-level chunk of odd size has no pad",
       [](IFFWriter *w) {
         // Nothing encloses this chunk, so no outer size turns odd: 8 + 3 = 11 bytes come out.
         TV_BeginCHUNK(w, IFF_ID('N', 'A', 'M', 'E'));
         TV_WriteDATA(w, "abc", 3);
         TV_EndCHUNK(w);
       },
       "NAME" + be32(3) + "abc"},
      {"a top-level PUNK of odd size has no pad",
       [](IFFWriter *w) {
         // A PUNK header is 4 bytes, two for the tag and two for the size, so this gives 7 bytes.
         TV_BeginPUNK(w, IFF_PUNKID('P', 'K'));
         TV_WriteDATA(w, "abc", 3);
         TV_EndPUNK(w);
       },
       "PK" + be16(3) + "abc"},
      {"a PUNK inside a chunk is padded to even length in the chunk",
       [](IFFWriter *w) {
         // P1 takes 4 + 5 = 9 bytes and leaves the chunk odd, so a pad makes it 10; P2 adds 4 + 2
         // for 16. P1's size field still says 5.
         TV_BeginFORM(w, IFF_ID('T', 'E', 'S', 'T'));
         TV_BeginCHUNK(w, IFF_ID('D', 'A', 'T', 'A'));
         TV_BeginPUNK(w, IFF_PUNKID('P', '1'));
         TV_WriteDATA(w, "12345", 5);
         TV_EndPUNK(w);
         TV_BeginPUNK(w, IFF_PUNKID('P', '2'));
         TV_WriteDATA(w, "67", 2);
         TV_EndPUNK(w);
         TV_EndCHUNK(w);
         TV_EndFORM(w);
       },
       "FORM" + be32(4 + 8 + 16) + "TEST" + "DATA" + be32(4 + 5 + 1 + 4 + 2) + "P1" + be16(5) + "12345" + kPad + "P2" +
           be16(2) + "67"},
      {"an odd FORM inside a LIST is padded in the LIST",
       [](IFFWriter *w) {
         TV_BeginLIST(w, IFF_ID('I', 'L', 'U', 'S'));
         TV_BeginFORM(w, IFF_ID('O', 'D', 'D', ' '));
         // Data written straight into a FORM makes it odd: 4 + 1 = 5, or 13 with its header. The
         // LIST then stands at 4 + 13 = 17, is padded to 18, and the second FORM's 22 bytes bring
         // it to 40.
         TV_WriteDATA(w, "x", 1);
         TV_EndFORM(w);
         TV_BeginFORM(w, IFF_ID('E', 'V', 'E', 'N'));
         TV_BeginCHUNK(w, IFF_ID('B', 'O', 'D', 'Y'));
         TV_WriteDATA(w, "yz", 2);
         TV_EndCHUNK(w);
         TV_EndFORM(w);
         TV_EndLIST(w);
       },
       "LIST" + be32(4 + 13 + 1 + 22) + "ILUS" + "FORM" + be32(5) + "ODD " + "x" + kPad + "FORM" + be32(14) + "EVEN" +
           "BODY" + be32(2) + "yz"},
      {"nested FORMs with odd chunks",
       [](IFFWriter *w) {
         // The pad after ONE counts in the inner FORM, 4 + 8 + 1 + 1 = 14, so that FORM is even
         // and needs no pad in the outer one. TWO takes 11 bytes and a pad, giving 4 + 22 + 12 =
         // 38.
         TV_BeginFORM(w, IFF_ID('O', 'U', 'T', ' '));
         TV_BeginFORM(w, IFF_ID('I', 'N', ' ', ' '));
         TV_BeginCHUNK(w, IFF_ID('O', 'N', 'E', ' '));
         TV_WriteDATA(w, "1", 1);
         TV_EndCHUNK(w);
         TV_EndFORM(w);
         TV_BeginCHUNK(w, IFF_ID('T', 'W', 'O', ' '));
         TV_WriteDATA(w, "222", 3);
         TV_EndCHUNK(w);
         TV_EndFORM(w);
       },
       "FORM" + be32(4 + 22 + 12) + "OUT " + "FORM" + be32(14) + "IN  " + "ONE " + be32(1) + "1" + kPad + "TWO " +
           be32(3) + "222" + kPad},
      {"a top-level FORM of odd size has no pad",
       [](IFFWriter *w) {
         TV_BeginFORM(w, IFF_ID('R', 'A', 'W', ' '));
         TV_WriteDATA(w, "abc", 3);
         TV_EndFORM(w);
       },
       "FORM" + be32(7) + "RAW " + "abc"},
  };
  for (const Case &c : cases) {
    // Replaces the unused writer from SetUp(), or the one the previous case ended, so that every
    // case starts on an empty handle.
    closeWriter();
    openWriter();
    c.write(writer);
    uint32_t total = 0;
    const std::string bytes = finish(&total);
    EXPECT_EQ(bytes, c.bytes) << c.what;
    EXPECT_EQ(total, c.bytes.size()) << c.what;
  }
}

// The size field has 16 bits: a longer PUNK stays open rather than having
// a wrong size written.
TEST_F(IFFTest, PunkTooLongForItsSizeIsRefused) {
  ASSERT_EQ(TV_BeginCHUNK(writer, IFF_ID('D', 'A', 'T', 'A')), 1);
  ASSERT_EQ(TV_BeginPUNK(writer, IFF_PUNKID('B', 'G')), 1);
  // One byte over the limit is 65536, which 16 bits would store as 0.
  const std::string big(IFF_PUNKMAXSIZE + 1, 'b');
  ASSERT_EQ(data(big), 1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(TV_EndPUNK(writer), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("65536 bytes"), std::string::npos);
  const std::string bytes = finish();
  // The writer is ended with both parts still open, so the chunk's size field holds 0 as well as
  // the PUNK's.
  EXPECT_EQ(bytes.substr(0, 12), "DATA" + be32(0) + "BG" + be16(0)) << "no size was written";
}

TEST_F(IFFTest, PunkOfTheLargestSizeEnds) {
  ASSERT_EQ(TV_BeginCHUNK(writer, IFF_ID('D', 'A', 'T', 'A')), 1);
  ASSERT_EQ(TV_BeginPUNK(writer, IFF_PUNKID('B', 'G')), 1);
  ASSERT_EQ(data(std::string(IFF_PUNKMAXSIZE, 'b')), 1);
  EXPECT_EQ(TV_EndPUNK(writer), 1);
  EXPECT_EQ(TV_EndCHUNK(writer), 1);
  const std::string bytes = finish();
  // 4 + 65535 is odd, so the enclosing chunk also counts a pad and reaches 65540, while the PUNK's
  // own field holds 65535.
  EXPECT_EQ(bytes.substr(0, 12), "DATA" + be32(4 + IFF_PUNKMAXSIZE + 1) + "BG" + be16(IFF_PUNKMAXSIZE));
}

// A format nested in another writes through a view with a writer of its
// own; the outer writer counts those bytes without writing them again.
TEST_F(IFFTest, NestedWriterOnAViewIsCountedWithWroteData) {
  ASSERT_EQ(TV_BeginFORM(writer, IFF_ID('D', 'O', 'C', ' ')), 1);
  ASSERT_EQ(TV_BeginCHUNK(writer, IFF_ID('T', 'E', 'X', 'T')), 1);
  // Opened once the DOC and TEXT headers are written, so the nested FORM lands right behind them.
  FileHandle *view = TV_OpenSubFile(file);
  ASSERT_NE(view, nullptr);
  IFFWriter *inner = TV_BeginIFFSave(app, view);
  ASSERT_NE(inner, nullptr);
  TV_BeginFORM(inner, IFF_ID('C', 'T', 'X', 'T'));
  TV_BeginCHUNK(inner, IFF_ID('P', 'A', 'R', 'A'));
  TV_WriteDATA(inner, "hello", 5);
  TV_EndCHUNK(inner);
  TV_EndFORM(inner);
  // The inner writer ends before its view is closed. Its count covers headers and pad: 8 + 4 + 8 +
  // 5 + 1 = 26.
  const uint32_t nested = TV_EndIFFSave(inner);
  TV_CloseFile(view);
  EXPECT_EQ(nested, 26u);
  // Must come before TV_EndCHUNK, since the sizes of TEXT and of the FORM around it have to
  // include these 26 bytes.
  EXPECT_EQ(TV_WroteDATA(writer, nested), 1);
  ASSERT_EQ(TV_EndCHUNK(writer), 1);
  ASSERT_EQ(TV_EndFORM(writer), 1);
  EXPECT_EQ(finish(), "FORM" + be32(4 + 8 + 26) + "DOC " + "TEXT" + be32(26) + "FORM" + be32(18) + "CTXT" + "PARA" +
                          be32(5) + "hello" + kPad);
}

TEST_F(IFFTest, DiskFileGetsTheSameBytes) {
  FileHandle *disk = TV_OpenFile(app, path("doc.vlm").c_str(), OSFILE_MODE_CREATE, TAG_END);
  ASSERT_NE(disk, nullptr);
  IFFWriter *w = TV_BeginIFFSave(app, disk);
  TV_BeginFORM(w, IFF_ID('D', 'O', 'C', ' '));
  TV_BeginCHUNK(w, IFF_ID('V', 'E', 'R', 'S'));
  TV_WriteDATA(w, "\x01\x02\x03", 3);
  TV_EndCHUNK(w);
  TV_EndFORM(w);
  EXPECT_EQ(TV_EndIFFSave(w), 24u);
  TV_CloseFile(disk);
  EXPECT_EQ(readFile(path("doc.vlm")), "FORM" + be32(16) + "DOC " + "VERS" + be32(3) + "\x01\x02\x03" + kPad);
}

// A write that the handle refuses fails the operation.
TEST_F(IFFTest, FailedWritesFail) {
  char block[10];
  FileHandle *small = TV_OpenMemoryFile(app, block, OSFILE_MODE_CREATE, FHOPEN_Capacity, 10, TAG_END);
  IFFWriter *w = TV_BeginIFFSave(app, small);
  // Tag and size take 8 of the 10 bytes, and the 4-byte type would end at 12.
  EXPECT_EQ(TV_BeginFORM(w, IFF_ID('D', 'O', 'C', ' ')), 0) << "the type does not fit";
  EXPECT_EQ(TV_WriteDATA(w, "xyz", 3), 0) << "past the block's end";
  // Counting touches no memory in the block, so it succeeds even after the writes above were
  // refused.
  EXPECT_EQ(TV_WriteDATA(w, nullptr, 1), 1) << "NULL data only count";
  EXPECT_EQ(TV_WriteDATA(w, "x", 0), 1) << "nothing to write";
  TV_EndIFFSave(w);
  TV_CloseFile(small);
}

TEST_F(IFFTest, MisuseFails) {
  EXPECT_EQ(TV_EndIFFPart(writer), 0) << "no part is open";
  EXPECT_EQ(TV_BeginIFFPart(writer, 3, IFF_ID('A', 'B', 'C', 'D')), 0) << "no kind 3";
  EXPECT_EQ(TV_BeginIFFPart(writer, IFFPART_ROOT, 0), 0);
  EXPECT_EQ(TV_BeginIFFSave(app, nullptr), nullptr);
  EXPECT_EQ(TV_EndIFFSave(nullptr), 0u);
  EXPECT_EQ(TV_WriteDATA(nullptr, "x", 1), 0);
  EXPECT_EQ(TV_WroteDATA(nullptr, 1), 0);
  EXPECT_EQ(TV_EndFORM(nullptr), 0);
  // A refused call must not leave even a part's header behind.
  EXPECT_EQ(finish(), "") << "nothing written";
}

}  // namespace
