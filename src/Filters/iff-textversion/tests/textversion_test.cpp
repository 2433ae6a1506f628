// Old native text data turned into today's text commands: the version-1
// conversion that every native filter shares, and iff-ctxt's version-2
// conversion and rebuilding pass.
#include "textversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace textversion_test {
namespace {

namespace iff = talvenor::iff;
using namespace std::string_literals;

using Data = std::string;

// An encoder of our own, so that the expectations do not come from the code
// under test.
Data vnum(uint32_t value) {
  // Seven bits go into each byte, highest group first, and the high bit is set on every byte but
  // the last. 300 is 2 * 128 + 44, so it becomes 0x82 0x2C.
  Data out;
  // At least one group, so zero still takes a byte. The limit of five is tested first, because a
  // shift by 35 bits would be undefined for a 32-bit value.
  int groups = 1;
  while (groups < 5 && value >> (7 * groups)) ++groups;
  for (int i = groups - 1; i >= 0; --i) {
    auto byte = static_cast<char>((value >> (7 * i)) & 0x7F);
    out += i ? static_cast<char>(byte | 0x80) : byte;
  }
  return out;
}

// The first byte gives up bit 0x40 to the sign and so holds only six bits of the magnitude. -5 is
// the single byte 0x45, while 64 already needs two bytes, 0x80 0x40.
Data svnum(int32_t value) {
  // Negating in unsigned arithmetic keeps the lowest int32_t, whose magnitude has no signed
  // counterpart, from overflowing.
  const uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  Data out;
  int groups = 1;
  while (groups < 5 && magnitude >> (6 + 7 * (groups - 1))) ++groups;
  for (int i = groups - 1; i >= 0; --i) {
    auto byte = static_cast<char>((magnitude >> (7 * i)) & 0x7F);
    out += i ? static_cast<char>(byte | 0x80) : byte;
  }
  // The sign can be added last because the group count left this bit of the first byte free.
  if (value < 0) out[0] = static_cast<char>(out[0] | 0x40);
  return out;
}

// A zero where a character would stand introduces a command. The length counts payload bytes, so
// cmd(2, 1, "Body") is 0, 2, 1, 4 and then the four letters.
Data cmd(uint32_t code, uint32_t flags, const Data &payload) {
  return Data(1, '\0') + vnum(code) + vnum(flags) + vnum(static_cast<uint32_t>(payload.size())) + payload;
}

Data block(const Data &bytes) { return vnum(static_cast<uint32_t>(bytes.size())) + bytes; }

// Old payloads stored their numbers as big-endian words.
Data u16(uint32_t value) { return {static_cast<char>(value >> 8), static_cast<char>(value)}; }
// High word first: 12000 is 0x2EE0 and gives the bytes 00 00 2E E0.
Data u32(uint32_t value) { return u16(value >> 16) + u16(value & 0xFFFF); }

Data chars(const std::string &text) {
  Data out;
  // The loop variable must be unsigned: a negative char would widen to a huge value and take five
  // bytes.
  for (unsigned char c : text) out += vnum(c);
  return out;
}

// Only a view, so the string has to outlive every use of the span.
std::span<const uint8_t> bytesOf(const Data &data) {
  return {reinterpret_cast<const uint8_t *>(data.data()), data.size()};
}

// Null bytes and an empty result both come back as an empty string, so callers check the
// conversion's return value separately.
Data text(const iff::ConvertedText &converted) {
  return converted.bytes ? Data(reinterpret_cast<const char *>(converted.bytes.get()), converted.length) : Data();
}

Data version1(const Data &old, bool clearSwitches = false) {
  iff::TextConversion how;
  how.clearOpticalSwitches = clearSwitches;
  iff::ConvertedText out;
  EXPECT_TRUE(iff::convertVersion1(bytesOf(old), how, out));
  EXPECT_FALSE(how.cancelled);
  return text(out);
}

// The literal is split because "a" is a hex digit and would otherwise be read as part of the \x67
// escape.
const Data kOldFrench(
    "Fran\x81\x67"
    "ais",
    9);

struct Case {
  const char *what;
  Data old;
  Data current;
};

TEST(Version1, RewritesTheCommandsWhoseShapeChanged) {
  // Details the rows pin down: a style stays in force for later families, hence "C-B"; spacing
  // mode 0 has no value, so the byte after it is already the mode of the second part; only the
  // first block of command 79 is respelled; and commands 31 to 34 come out with flags 16 whatever
  // they had. Literals holding a zero byte need the s suffix, or they would end there.
  const Case cases[] = {
      {"characters are copied", chars("Ab") + vnum(0x20AC), chars("Ab") + vnum(0x20AC)},
      {"family, style, family", cmd(25, 0, "A") + cmd(26, 0, "B") + cmd(25, 0, "C"),
       cmd(25, 0, "A") + cmd(25, 0, "A-B") + cmd(25, 0, "C-B")},
      {"a style before any family", cmd(26, 3, "Bold"), cmd(25, 0, "-Bold")},
      {"a size alone takes the full width", cmd(27, 0, u32(12000)), cmd(27, 0, vnum(12000)) + cmd(26, 0, vnum(10000))},
      {"a size with its width", cmd(27, 0, u32(12000) + u16(8000)), cmd(27, 0, vnum(12000)) + cmd(26, 0, vnum(8000))},
      {"space before and after", cmd(60, 0, "\x00"s + "\x02"s + u32(static_cast<uint32_t>(-5))),
       cmd(60, 0, vnum(0)) + cmd(93, 0, vnum(2) + svnum(-5))},
      {"unsigned spacing and an automatic one", cmd(60, 0, "\x01"s + u32(300) + "\x04"s),
       cmd(60, 0, vnum(1) + vnum(300)) + cmd(93, 0, vnum(4))},
      {"left and right indents", cmd(64, 0, u32(1000) + u32(2000)), cmd(64, 0, vnum(1000)) + cmd(92, 0, vnum(2000))},
      {"a tag name becomes a block", cmd(2, 1, "Body"), cmd(2, 1, block("Body"))},
      {"the old French spelling", cmd(89, 0, kOldFrench), cmd(89, 0, "Francais")},
      {"another nine-byte language is kept", cmd(89, 0, "Norwegian"), cmd(89, 0, "Norwegian")},
      {"a hyphenation language and its dictionary", cmd(79, 2, block(kOldFrench) + block(kOldFrench)),
       cmd(79, 2, block("Francais") + block(kOldFrench))},
      {"a date field", cmd(18, 9, u16(3) + block("dd") + block("mm") + block(kOldFrench)),
       cmd(18, 9, vnum(3) + block("dd") + block("mm") + block("Francais"))},
      {"a number field", cmd(16, 9, u16(1) + block("x") + u16(7) + block(kOldFrench)),
       cmd(16, 9, vnum(1) + block("x") + vnum(7) + block("Francais"))},
      {"a revision field", cmd(17, 9, u16(2) + block("v") + block("English")),
       cmd(17, 9, vnum(2) + block("v") + block("English"))},
      {"outline off", cmd(31, 0, "\x00"s), cmd(31, 16, vnum(0))},
      {"shadow on with its paint",
       cmd(32, 0, "\x01"s + u16(static_cast<uint16_t>(-2)) + u16(3) + u32(4) + u32(5) + cmd(25, 0, "P")),
       cmd(32, 16, vnum(1) + svnum(-2) + svnum(3) + svnum(4) + svnum(5) + cmd(25, 0, "P"))},
      {"reverse on", cmd(33, 0, "\x01"s + u16(1) + u16(2) + u16(3) + u16(static_cast<uint16_t>(-4))),
       cmd(33, 16, vnum(1) + svnum(1) + svnum(2) + svnum(3) + svnum(-4))},
      {"underline on", cmd(34, 0, "\x01"s + "\x05"s + u16(6)), cmd(34, 16, vnum(1) + vnum(5) + svnum(6))},
      {"strokes hold blocks of paint", cmd(101, 0, u16(2) + block(cmd(64, 0, u32(1) + u32(2))) + block(chars("z"))),
       cmd(101, 0, vnum(2) + block(cmd(64, 0, vnum(1)) + cmd(92, 0, vnum(2))) + block(chars("z")))},
      {"other codes are copied", cmd(53, 0, vnum(2)) + cmd(12, 5, ""), cmd(53, 0, vnum(2)) + cmd(12, 5, "")},
      {"optical switches are kept by default", cmd(73, 0, vnum(1)), cmd(73, 0, vnum(1))},
  };
  for (const Case &c : cases) EXPECT_EQ(version1(c.old), c.current) << c.what;
}

TEST(Version1, NestedPaintStartsWithoutAFamilyOrStyle) {
  // The inner family gets no "-Bold" because nested data is converted with empty names of its own.
  // The outer style survives the nested run and joins "Outer".
  const Data old = cmd(26, 0, "Bold") + cmd(100, 0, cmd(25, 0, "Inner")) + cmd(25, 0, "Outer");
  EXPECT_EQ(version1(old), cmd(25, 0, "-Bold") + cmd(100, 0, cmd(25, 0, "Inner")) + cmd(25, 0, "Outer-Bold"));
}

TEST(Version1, TextFiltersSwitchOpticalAlignmentAndHangingPunctuationOff) {
  // The whole payload is replaced by a single 0, so the 9 disappears too, while the flags stay.
  const Data old = cmd(73, 3, vnum(1) + vnum(9)) + cmd(74, 0, vnum(1));
  EXPECT_EQ(version1(old, true), cmd(73, 3, vnum(0)) + cmd(74, 0, vnum(0)));
}

// Names longer than 63 bytes are cut at a whole character: "é" is two
// bytes in UTF-8 and may not be split.
TEST(Version1, LongFontNamesAreCutAtAWholeCharacter) {
  // The name is 68 bytes long. A cut at 63 would fall on the second byte of "é", so it moves back
  // to 62.
  const Data family = Data(62, 'f') + "\xC3\xA9" + "tail";
  EXPECT_EQ(version1(cmd(25, 0, family)), cmd(25, 0, Data(62, 'f')));
  // Each name fits by itself; only the joined one is cut, to 40 + 1 + 22 = 63 bytes.
  const Data joined = version1(cmd(25, 0, Data(40, 'a')) + cmd(26, 0, Data(40, 'b')));
  EXPECT_EQ(joined, cmd(25, 0, Data(40, 'a')) + cmd(25, 0, Data(40, 'a') + "-" + Data(22, 'b')));
}

// Old writers never left fields out, but files can be cut: what is missing
// is left out of the command, and nothing past the payload is read.
TEST(Version1, ShortPayloadsAreReadWithinThemselves) {
  // A number cut short uses up the rest of its payload, which is why spacing with a lone byte
  // after its mode leaves command 93 empty. A block cut short is different: it keeps the bytes
  // present and gets a new length, 2 instead of 50. The stroke count is copied as 9 although one
  // block follows.
  const Case cases[] = {
      {"spacing without its after part", cmd(60, 0, "\x02"s + u32(7)), cmd(60, 0, vnum(2) + vnum(7)) + cmd(93, 0, "")},
      {"spacing without its value", cmd(60, 0, "\x01\x00"s), cmd(60, 0, vnum(1)) + cmd(93, 0, "")},
      {"one indent", cmd(64, 0, u32(5)), cmd(64, 0, vnum(5)) + cmd(92, 0, "")},
      {"a size cut short", cmd(27, 0, "\x01\x02"s), cmd(27, 0, "") + cmd(26, 0, vnum(10000))},
      {"a field cut in its block", cmd(17, 0, u16(1) + vnum(50) + "ab"), cmd(17, 0, vnum(1) + block("ab"))},
      {"strokes counting more blocks than they hold", cmd(101, 0, u16(9) + block(chars("q"))),
       cmd(101, 0, vnum(9) + block(chars("q")))},
      {"shadow without parameters", cmd(32, 0, "\x01"s + "\x00"s), cmd(32, 16, vnum(1))},
      {"a command running past the data ends it", chars("ok") + Data(1, '\0') + vnum(53) + vnum(0) + vnum(40) + "x",
       chars("ok")},
  };
  for (const Case &c : cases) EXPECT_EQ(version1(c.old), c.current) << c.what;
}

TEST(Version1, NestingDeeperThanACommandStringHoldsFails) {
  Data old = chars("x");
  // Each round wraps the previous result as the payload of another command 100. Once the builder
  // refuses a step, the later ones are skipped and no output is handed over.
  for (int level = 0; level < 30; ++level) old = cmd(100, 0, old);
  iff::TextConversion how;
  iff::ConvertedText out;
  EXPECT_FALSE(iff::convertVersion1(bytesOf(old), how, out));
  EXPECT_EQ(out.bytes, nullptr);
}

// Records every report and cancels once `cancelAt` bytes are consumed.
struct Watcher {
  std::vector<uint32_t> reports;
  // The default lies above any input used here, so such a watcher never cancels.
  uint32_t cancelAt = UINT32_MAX;
  static bool report(void *user, uint32_t consumed) {
    // The pointer must be the one stored as the last member of the TextConversion initialiser.
    auto *self = static_cast<Watcher *>(user);
    self->reports.push_back(consumed);
    return consumed < self->cancelAt;
  }
};

TEST(Version1, ReportsProgressEvery300BytesAndStopsWhenCancelled) {
  const Data old = chars(std::string(1000, 'a'));
  Watcher watcher;
  iff::TextConversion how{false, Watcher::report, nullptr, &watcher};
  iff::ConvertedText out;
  ASSERT_TRUE(iff::convertVersion1(bytesOf(old), how, out));
  // Each letter is one byte, so reports fall exactly on multiples of 300. The last 100 bytes bring
  // none.
  EXPECT_EQ(watcher.reports, (std::vector<uint32_t>{300, 600, 900}));
  EXPECT_EQ(text(out), old);

  Watcher canceller;
  canceller.cancelAt = 600;
  iff::TextConversion cancelled{false, Watcher::report, nullptr, &canceller};
  iff::ConvertedText partial;
  // Cancelling is not a failure: the call returns true with the text made so far, and only the
  // flag tells the difference. Progress is checked after an item is written, so the 600th letter
  // is included.
  ASSERT_TRUE(iff::convertVersion1(bytesOf(old), cancelled, partial));
  EXPECT_TRUE(cancelled.cancelled);
  EXPECT_EQ(text(partial), chars(std::string(600, 'a')));
}

// Stored ids 7 and 8 belong to objects that carry 70 and 80 today.
uint32_t resolveTimesTen(void *, uint32_t id) { return id == 7 || id == 8 ? id * 10 : 0; }

Data convert(uint32_t version, uint32_t revision, const Data &stored, bool *asStored = nullptr) {
  iff::TextConversion how;
  how.resolve = resolveTimesTen;
  iff::ConvertedText out;
  EXPECT_TRUE(iff::convertText(version, revision, bytesOf(stored), how, out));
  // Success with null bytes means that the caller should go on using its own data.
  if (asStored) *asStored = out.bytes == nullptr;
  return out.bytes ? text(out) : stored;
}

TEST(Version2, ResolvesInlineObjectsAndSwitchesOpticalCommandsOff) {
  // Id 3 is unknown to the resolver and becomes 0. Whatever follows the id, here "rest", is
  // dropped.
  const Data stored = chars("a") + cmd(94, 9, vnum(7) + "rest") + cmd(94, 9, vnum(3)) + cmd(73, 2, vnum(1)) +
                      cmd(74, 0, vnum(1)) + cmd(53, 0, vnum(1));
  EXPECT_EQ(convert(2, 0, stored), chars("a") + cmd(94, 9, vnum(70)) + cmd(94, 9, vnum(0)) + cmd(73, 2, vnum(0)) +
                                       cmd(74, 0, vnum(0)) + cmd(53, 0, vnum(1)));
}

TEST(Rebuild, CurrentTextWithoutInlineObjectsIsUsedAsStored) {
  const Data stored = chars("Hello") + cmd(73, 0, vnum(1)) + cmd(25, 0, "Serif");
  // Starts as the opposite of the expected answer, so the check cannot pass on a value that was
  // never set.
  bool asStored = false;
  EXPECT_EQ(convert(2, 1, stored, &asStored), stored);
  EXPECT_TRUE(asStored);
}

TEST(Rebuild, InlineObjectsAndLongPayloadsAreBuiltAgain) {
  // Command 73 keeps its 1: revision 1 is rebuilt only for the inline object, without switching
  // anything off.
  const Data stored = cmd(94, 9, vnum(8)) + cmd(73, 0, vnum(1));
  bool asStored = true;
  EXPECT_EQ(convert(2, 1, stored, &asStored), cmd(94, 9, vnum(80)) + cmd(73, 0, vnum(1)));
  EXPECT_FALSE(asStored);

  // A payload of 65536 bytes is the smallest that forces rebuilding. The bytes come out the same,
  // so only the flag shows that a new copy was made; one byte less is used as stored.
  const Data longPayload = cmd(120, 0, Data(65536, 'p'));
  EXPECT_EQ(convert(2, 3, longPayload, &asStored), longPayload);
  EXPECT_FALSE(asStored);
  const Data justShort = cmd(120, 0, Data(65535, 'p'));
  EXPECT_EQ(convert(2, 1, justShort, &asStored), justShort);
  EXPECT_TRUE(asStored);
}

TEST(ConvertText, VersionsZeroAndOneTakeTheVersion1Conversion) {
  const Data old = cmd(25, 0, "A") + cmd(26, 0, "B");
  for (uint32_t version : {0u, 1u}) EXPECT_EQ(convert(version, 0, old), cmd(25, 0, "A") + cmd(25, 0, "A-B"));
}

}  // namespace
}  // namespace textversion_test
