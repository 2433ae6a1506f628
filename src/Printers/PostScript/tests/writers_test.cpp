// The writers of the PostScript driver: numbers, points and escaped
// characters as the file shows them, and the copying of outside files.
#include "ps_fixture.h"

namespace ps = talvenor::ps;

namespace {

// Calls the driver's writers directly on an open job and compares the exact bytes they produce.
// Tests of file output note the position after opening, write, flush, and read the file from that
// position, so whatever opening the job wrote does not matter. Feature blocks are instead
// collected in memory and checked there, and sort orders are read from small key lists built by
// hand. The fixture adds nothing to its base; jobs are opened without options, and close() ends
// both job and file.
class WritersTest : public DriverTest {};

// "Cyan " as a counted text: its length, then one byte a character.
const uint8_t kName[] = {5, 0, 0, 0, 'C', 'y', 'a', 'n', ' '};

TEST_F(WritersTest, NumbersPointsAndCharactersLookAsTheFileHasThem) {
  Job *job = open(nullptr);
  ASSERT_NE(job, nullptr);
  job->originx = 0;
  // Puts the origin 792 points up, the height of a Letter page. A y of 0 then comes out as 792,
  // and a y lying 50800 units short of the origin as 50800 / 25400 = 2.
  job->originy = 792 * 25400;
  struct Case {
    const char *what;
    // A plain function pointer, so the lambdas below can't capture anything and get the job as
    // their argument.
    bool (*write)(Job &);
    const char *written;
  };
  // Coordinates are divided by 25400 and shown with at most five decimals: 1 / 25400 = 0.0000394
  // becomes 0.00004. The A4 width is exactly 595.27559..., but the nearest single-precision value
  // is 595.27557, so calculating in double would change that case. Escapes are three octal digits,
  // 41 being 051; 256 doesn't fit a byte and writes nothing, yet the writer still reports success.
  const Case cases[] = {
      {"writec 12,700", [](Job &j) { return ps::writec(j, 12700); }, "0.5 "},
      {"writec -25,400", [](Job &j) { return ps::writec(j, -25400); }, "-1 "},
      {"writec 1", [](Job &j) { return ps::writec(j, 1); }, "0.00004 "},
      {"writec A4 width", [](Job &j) { return ps::writec(j, 15120000); }, "595.27557 "},
      {"writed one third", [](Job &j) { return ps::writed(j, 1, 3); }, "0.33333 "},
      {"writed -0.000004 rounds to zero", [](Job &j) { return ps::writed(j, -4, 1000000); }, "0 "},
      {"writen", [](Job &j) { return ps::writen(j, -42); }, "-42 "},
      {"writexy of the origin's corner", [](Job &j) { return ps::writexy(j, 0, 0); }, "0 792 "},
      {"writexy flips y", [](Job &j) { return ps::writexy(j, 25400, 792 * 25400 - 50800); }, "1 2 "},
      {"writeunicode2 )", [](Job &j) { return ps::writeunicode2(j, 41); }, "\\051"},
      {"writeunicode2 255", [](Job &j) { return ps::writeunicode2(j, 255); }, "\\377"},
      {"writeunicode2 256 is dropped", [](Job &j) { return ps::writeunicode2(j, 256); }, ""},
      {"writeunicode2 A", [](Job &j) { return ps::writeunicode2(j, 'A'); }, "A"},
      {"writeunicode2 backslash", [](Job &j) { return ps::writeunicode2(j, '\\'); }, "\\134"},
      {"writeunicode2 LF", [](Job &j) { return ps::writeunicode2(j, 10); }, "\\012"},
      {"writeline", [](Job &j) { return ps::writeline(j, "BO"); }, "BO\r\n"},
      {"writevstring", [](Job &j) { return ps::writevstring(j, kName + 4, 5); }, "Cyan "},
  };
  const uint32_t start = TV_GetFilePos(file);
  std::string expected;
  // The results are compared as one string, so the order of the cases matters and a separator that
  // is missing or doubled between two of them shows up too.
  for (const Case &c : cases) {
    EXPECT_TRUE(c.write(*job)) << c.what;
    expected += c.written;
  }
  // The job is still open and the file is read through a second stream, so buffered bytes must
  // reach the disk first.
  TV_FlushFile(file);
  const std::string text = readFile(out).substr(start);
  EXPECT_EQ(text, expected);
  // Whole points only: -12700 is -0.5 and gives 0 without a minus sign, while 38099 is one unit
  // short of 1.5 and gives 1.
  EXPECT_EQ(ps::pscitoa(-12700), "0");
  EXPECT_EQ(ps::pscitoa(38099), "1");
  EXPECT_EQ(ps::psctoa(20116800), "792");
  close(job);
}

TEST_F(WritersTest, FeatureBlocksCollectInTheBufferAndOrderNumbersComeFromTheirKey) {
  Job *job = open(nullptr);
  ASSERT_NE(job, nullptr);
  std::vector<ps::FeatureBlock> blocks;
  ASSERT_TRUE(ps::beginadd(*job));
  ASSERT_TRUE(ps::addline(*job, "PPDSetup{"));
  ASSERT_TRUE(ps::adddxdy(*job, 12700, 25400));
  ASSERT_TRUE(ps::addn(*job, 7));
  ASSERT_TRUE(ps::endadd(*job, blocks, 20));
  // The second block must start empty: its text is expected to be just "x", with nothing left from
  // the first.
  ASSERT_TRUE(ps::beginadd(*job));
  ASSERT_TRUE(ps::addstring(*job, "x"));
  ASSERT_TRUE(ps::endadd(*job, blocks, -16));
  ASSERT_EQ(blocks.size(), 2u);
  // addline ends its text with CR LF, the numbers each leave a space behind them, and addstring
  // adds nothing of its own.
  EXPECT_EQ(blocks[0].text, "PPDSetup{\r\n0.5 1 7 ");
  EXPECT_EQ(blocks[0].order, 20);
  EXPECT_EQ(blocks[1].text, "x");
  // The order of a UI entry is the number that starts its OrderDependency
  // key; an entry without one sorts as -16.
  char orderWord[] = "OrderDependency", defaultWord[] = "DefaultPageSize", letter[] = "Letter";
  char pageSize[] = "10 AnySetup *PageSize", duplex[] = "-5 DocumentSetup *Duplex";
  // The first member links to the next key, so the lists are built from the tail: numberedDefault
  // leads to order, which leads to later. getorder must pass over the DefaultPageSize key, take 10
  // from order and never get to the -5 behind it.
  ps::PPDKey later{nullptr, orderWord, nullptr, nullptr, ps::kPPDText, duplex, nullptr};
  ps::PPDKey order{&later, orderWord, nullptr, nullptr, ps::kPPDText, pageSize, nullptr};
  ps::PPDKey numberedDefault{&order, defaultWord, nullptr, nullptr, ps::kPPDSymbol, letter, nullptr};
  ps::PPDKey aloneDefault{nullptr, defaultWord, nullptr, nullptr, ps::kPPDSymbol, letter, nullptr};
  const ps::PPDUI numbered{nullptr, ps::kPPDPickOne, nullptr, &numberedDefault};
  // Starts at the tail key itself, so -5 is found and the sign has to be read as part of the
  // number.
  const ps::PPDUI negative{nullptr, ps::kPPDPickOne, nullptr, &later};
  const ps::PPDUI unnumbered{nullptr, ps::kPPDPickOne, nullptr, &aloneDefault};
  EXPECT_EQ(ps::getorder(&numbered), 10) << "the first OrderDependency key counts";
  EXPECT_EQ(ps::getorder(&negative), -5);
  EXPECT_EQ(ps::getorder(&unnumbered), -16);
  // A null entry sorts like one without an order key.
  EXPECT_EQ(ps::getorder(nullptr), -16);
  close(job);
}

// The prolog is copied whole whatever its size, and a missing one leaves
// no trace.
TEST_F(WritersTest, OutsideFilesAreCopiedWholeAndAMissingOneIsPassedOver) {
  for (size_t size : {size_t(0), size_t(50), size_t(100), size_t(250), size_t(1000), size_t(1001), size_t(2345)}) {
    std::string prolog;
    for (size_t i = 0; i < size; ++i) prolog += static_cast<char>('a' + i % 26);
    writeFile(root / "Printers" / "test.prolog", prolog);
    Job *job = open(nullptr);
    ASSERT_NE(job, nullptr);
    const uint32_t start = TV_GetFilePos(file);
    EXPECT_TRUE(ps::PS_sendfile(*job, "test.prolog")) << size;
    EXPECT_TRUE(ps::PS_sendfile(*job, "missing.prolog")) << size;
    TV_FlushFile(file);
    EXPECT_EQ(readFile(out).substr(start), prolog) << size;
    close(job);
  }
}

}  // namespace
