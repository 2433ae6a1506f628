// Mail merge reading: records and fields of files with LF, CR LF and mixed
// line ends, with and without a final line end; fields longer than a
// variable takes; record ranges; short and long records; the location a
// tile saves and its strips go back to, across refills of the buffer.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/global.h"
#include "print/print.h"
#include "styles/styles.h"
#include "print/tests/merge_value.h"
#include "tests/object_fixture.h"

namespace {

class MailMerge : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    for (uint32_t column : {1u, 2u}) {
      Variable *variable = VLM_CreateVar(&document->le);
      ASSERT_NE(variable, nullptr);
      ASSERT_EQ(VLM_SetVarName(&document->le, variable, ("Field" + std::to_string(column)).c_str()), 1);
      variable->flags |= VARIABLEFLAG_MERGE;
      variable->column = column;
      fields.push_back(variable);
    }
  }
  void TearDown() override {
    VLM_EndMailMerge(&job);
    TV_FreeString(job.mergepath);
    ObjectTest::TearDown();
  }

  // The job reads the file of these bytes, in a record range when one is
  // given (1-based, 0 for none, as the command's words).
  void begin(const std::string &bytes, int32_t first = 0, int32_t last = 0) {
    VLM_EndMailMerge(&job);
    TV_FreeString(job.mergepath);
    job = PrintJob{};
    job.document = document;
    const std::string file = path("merge.txt");
    std::ofstream(file, std::ios::binary) << bytes;
    job.mergepath = TV_DuplicateString(vlmApp, file.c_str());
    job.mailmerge = 1;
    if (first || last) {
      job.rangegiven = 1;
      job.firstrecord = first ? static_cast<uint32_t>(first - 1) : 0;
      job.lastrecord = last ? static_cast<uint32_t>(last - 1) : MAILMERGE_LASTRECORD;
    }
    ASSERT_EQ(VLM_BeginMailMerge(&job), 1);
  }

  // The next record as the two variables show it; "end" when none is left.
  std::string next() {
    uint16_t more = 7;
    if (!VLM_GetNextMailMerge(&job, &more)) return "failed";
    if (!more) return "end";
    return mergeValue(fields[0]) + "|" + mergeValue(fields[1]);
  }
  std::vector<std::string> records() {
    std::vector<std::string> out;
    for (std::string record = next(); out.size() < 100; record = next()) {
      out.push_back(record);
      if (record == "end" || record == "failed") break;
    }
    return out;
  }

  PrintJob job{};
  std::vector<Variable *> fields;
};

using Records = std::vector<std::string>;

TEST_F(MailMerge, LinesAreRecordsAndTabsSeparateTheirFields) {
  const std::string x300(300, 'x');
  struct Case {
    const char *name;
    std::string bytes;
    int32_t first, last;
    Records records;
  } cases[] = {
      {"no final line end", "a\tb\nc\td", 0, 0, {"a|b", "c|d", "end"}},
      {"CR LF", "a\tb\r\nc\td\r\n", 0, 0, {"a|b", "c|d", "end"}},
      {"CR only", "a\tb\rc\td\r", 0, 0, {"a|b", "c|d", "end"}},
      // The first line end is CR: LF is passed over wherever it stands, so
      // lines ended by LF alone run into the next.
      {"LF after CR LF", "a\r\nb\nc\r\nd", 0, 0, {"a|", "bc|", "d|", "end"}},
      {"short record keeps the old value", "a\tb\nc\n", 0, 0, {"a|b", "c|b", "end"}},
      {"extra fields dropped", "a\tb\tz\tzz\n", 0, 0, {"a|b", "end"}},
      {"long field cut", x300 + "\tb\n", 0, 0, {std::string(MAILMERGE_VALUESIZE, 'x') + "|b", "end"}},
      {"empty file", "", 0, 0, {"end"}},
      {"empty last line", "a\n\n", 0, 0, {"a|", "|", "end"}},
      {"FIRSTRECORD 3", "1\n2\n3\n4\n5\n", 3, 0, {"3|", "4|", "5|", "end"}},
      {"LASTRECORD 3", "1\n2\n3\n4\n5\n", 0, 3, {"1|", "2|", "3|", "end"}},
      {"FIRSTRECORD 2 LASTRECORD 4", "1\n2\n3\n4\n5\n", 2, 4, {"2|", "3|", "4|", "end"}},
      {"skipped records touch nothing", "a\tb\r\nc\td\r\ne\tf\r\n", 3, 0, {"e|f", "end"}},
  };
  for (const Case &c : cases) {
    for (Variable *variable : fields) ASSERT_EQ(VLM_SetVarData(variable, nullptr, 0), 1);
    begin(c.bytes, c.first, c.last);
    EXPECT_EQ(records(), c.records) << c.name;
  }
}

// A field longer than the work buffer is cut, and the record after it
// reads as it should.
TEST_F(MailMerge, AFieldLongerThanTheWorkBufferIsCut) {
  const std::string huge(3 * MAILMERGE_FIELDSIZE, 'y');
  begin("a\t" + huge + "\nnext\tone\n");
  EXPECT_EQ(records(), (Records{"a|" + std::string(MAILMERGE_VALUESIZE, 'y'), "next|one", "end"}));
}

// Strips go back to where the tile saved its place, also when the buffer
// was refilled from the file in between; the variables keep what was read
// last.
TEST_F(MailMerge, RestoringReadsTheSameRecordsAgainAcrossRefills) {
  std::string bytes;
  Records expected;
  for (int i = 0; i < 2000; ++i) {
    bytes += "n" + std::to_string(i) + "\tv\n";
    expected.push_back("n" + std::to_string(i) + "|v");
  }
  ASSERT_GT(bytes.size(), 2u * MAILMERGE_BUFFERSIZE);
  begin(bytes);
  ASSERT_EQ(next(), expected[0]);
  ASSERT_EQ(VLM_SaveMailMergeLocation(&job), 1);
  Records first;
  for (int i = 0; i < 1500; ++i) first.push_back(next());
  EXPECT_EQ(first, Records(expected.begin() + 1, expected.begin() + 1501));
  ASSERT_EQ(VLM_RestoreMailMergeLocation(&job), 1);
  EXPECT_EQ(mergeValue(fields[0]), "n1500") << "the variables are not restored";
  Records again;
  for (int i = 0; i < 1500; ++i) again.push_back(next());
  EXPECT_EQ(again, first);
  // Within one buffer, nothing needs to be read again.
  ASSERT_EQ(VLM_SaveMailMergeLocation(&job), 1);
  const std::string after = next();
  ASSERT_EQ(VLM_RestoreMailMergeLocation(&job), 1);
  EXPECT_EQ(next(), after);
}

// Bytes of every kind read without harm: NUL, high bytes, lone CRs in an LF
// file, and no line end at all.
TEST_F(MailMerge, AnyBytesReadAsRecords) {
  std::string bytes(1, '\0');
  bytes += "\xff\xfe\t\x01\n\r\r\n";
  bytes += std::string(6000, '\t');
  begin(bytes);
  const Records read = records();
  ASSERT_FALSE(read.empty());
  EXPECT_EQ(read.back(), "end");
  EXPECT_EQ(read.size(), 3u) << "two records, then the end";
}

// Files that are no merge file, or are cut short, end with the end or a
// failure after the records the reader can take, never by reading on.
TEST_F(MailMerge, EveryFileEndsWithinItsBytes) {
  const std::string longRecord = std::string(3 * MAILMERGE_BUFFERSIZE, 'y') + "\tz";
  const std::string postscript = "%!PS-Adobe-3.0\n%%Pages: 1\n%%EndComments\nshowpage\n%%EOF\n";
  std::string binary;
  for (int i = 0; i < 3 * MAILMERGE_BUFFERSIZE; ++i) binary += static_cast<char>((i * 37 + 11) & 0xFF);
  // Whichever of CR and LF comes first ends the lines.
  const char lineEnd = binary[binary.find_first_of("\r\n")];
  const auto binaryLines = static_cast<size_t>(std::count(binary.begin(), binary.end(), lineEnd));
  struct Case {
    const char *name;
    std::string bytes;
    size_t records;
  } const cases[] = {
      {"empty", "", 0},
      {"no line end", "a\tb", 1},
      {"only line ends", "\n\n\n", 3},
      {"record longer than the buffer", longRecord, 1},
      {"PostScript text", postscript, 5},
      {"binary", binary, binaryLines + 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    begin(c.bytes);
    const Records read = records();
    ASSERT_EQ(read.size(), c.records + 1);
    EXPECT_EQ(read.back(), "end");
  }
  begin(longRecord);
  EXPECT_EQ(next(), std::string(MAILMERGE_VALUESIZE, 'y') + "|z") << "the long field cut, the next one whole";
}

// A file that grows while it is read, as the job's own output would, is
// read to the size it had when the job opened it; one that shrinks still
// ends.
TEST_F(MailMerge, AFileChangingWhileReadEnds) {
  const std::string file = path("merge.txt");
  begin("a\nb\n");
  std::ofstream(file, std::ios::binary | std::ios::app) << std::string(20000, '\n');
  EXPECT_EQ(records(), (Records{"a|", "b|", "end"}));

  begin(std::string(2 * MAILMERGE_BUFFERSIZE, '\n'));
  ASSERT_EQ(next(), "|") << "the first buffer is read";
  std::ofstream(file, std::ios::binary | std::ios::trunc) << "c\n";
  size_t taken = 1;
  std::string record;
  for (record = next(); record != "failed" && record != "end" && taken < 3 * MAILMERGE_BUFFERSIZE; record = next())
    ++taken;
  // Whether the open file still shows the old bytes is the framework's
  // affair; either way the reading ends within them.
  EXPECT_TRUE(record == "failed" || record == "end") << record;
  EXPECT_LE(taken, size_t{2 * MAILMERGE_BUFFERSIZE});
}

}  // namespace
