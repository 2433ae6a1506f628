// The frames with a kept string table against resource files written
// here, getbmattr's list as the host receives it, and the word packer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "BitmapCommon.h"
#include "Frame.h"
#include "TalvenorApp_testing.h"
#include "TalvenorDisp.h"

namespace {

namespace bitmap = talvenor::bitmap;

TEST(BitmapFrame, KeepsTableOneHundredTwoUntilCleanup) {
  // mkdtemp replaces the six X's in place, so this has to be a writable array. The tag lists built
  // below point at it and therefore see the final path.
  char folder[] = "/tmp/bitmapframeXXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  std::ofstream(std::string(folder) + "/withtable.rsc")
      << "STRINGTABLE #102\nSTRINGITEM #1 :Shown name\nSTRINGITEM #2 :Second\n";
  std::ofstream(std::string(folder) + "/without.rsc") << "STRINGTABLE #100\nSTRINGITEM #1 :Other\n";
  apphandle app = createapprecord();
  ASSERT_NE(app, nullptr);
  // The tags hold bare addresses: the name must be a literal or outlive the returned list, and
  // folder lasts as long as the test.
  const auto modtags = [&](const char *name) {
    return std::vector<TagItem>{{APPATTR_Name, reinterpret_cast<uintptr_t>(name)},
                                {APPATTR_ProgramFolder, reinterpret_cast<uintptr_t>(folder)},
                                {TAG_END, 0}};
  };
  const std::vector<TagItem> with = modtags("withtable"), without = modtags("without"), missing = modtags("nofile");
  // Not const, because effectsInit overwrites the data of the second entry when it succeeds. The
  // checks below address that entry as mi[1], so its place in the list matters.
  TagItem mi[] = {{MODINFO_Name, reinterpret_cast<uintptr_t>("withtable")},
                  {MODINFO_DisplayName, reinterpret_cast<uintptr_t>("Built-in")},
                  {TAG_END, 0}};

  // The tags member is a reference, so the three vectors above must stay alive while the cases
  // run.
  const struct {
    const char *name;
    uint32_t interface;
    const std::vector<TagItem> &tags;
    bool started;
  } cases[] = {
      {"the loader's interface and the table", TVMODULE_INTERFACE, with, true},
      {"another interface", TVMODULE_INTERFACE + 1, with, false},
      {"no table 102 in the file", TVMODULE_INTERFACE, without, false},
      {"no resource file", TVMODULE_INTERFACE, missing, false},
  };
  for (const auto &c : cases) {
    // Success is told by getting back the very mi that was passed in, so the comparison turns the
    // answer into a bool to set against started.
    EXPECT_EQ(bitmap::keptStringsInit(app, c.interface, c.tags.data(), mi) == mi, c.started) << c.name;
    EXPECT_EQ(bitmap::keptStringCount(), c.started ? 2 : 0) << c.name;
    if (c.started) {
      // Items are numbered from 1 in the resource file but from 0 here: STRINGITEM #2 is
      // keptString(1), and index 2 is already past the end and gives null.
      EXPECT_STREQ(bitmap::keptString(1), "Second");
      EXPECT_EQ(bitmap::keptString(2), nullptr);
      EXPECT_STREQ(reinterpret_cast<const char *>(mi[1].ti_Data), "Built-in") << "the plain frame keeps the name";
    }
    // Runs after the refused cases too, so cleanup has to cope with an init that kept nothing. It
    // also gives the next case an empty start.
    bitmap::keptStringsCleanup();
    EXPECT_EQ(bitmap::keptString(0), nullptr) << c.name;
  }

  // A refused start must leave the display name alone. This is checked before the successful call,
  // which replaces it with string 0 of the table.
  EXPECT_EQ(bitmap::effectsInit(app, TVMODULE_INTERFACE + 1, with.data(), mi), nullptr);
  EXPECT_STREQ(reinterpret_cast<const char *>(mi[1].ti_Data), "Built-in");
  ASSERT_EQ(bitmap::effectsInit(app, TVMODULE_INTERFACE, with.data(), mi), mi);
  EXPECT_STREQ(reinterpret_cast<const char *>(mi[1].ti_Data), "Shown name");
  bitmap::keptStringsCleanup();
  freeapprecord(app);
  std::system((std::string("rm -rf ") + folder).c_str());
}

// Shared between the recorder and the test: each call of recordAttributes replaces the list, so
// the checks must come before the next getbmattr.
std::vector<TagItem> received;
int32_t answer = 1;
// Stands in for the host's attribute function. It copies the list up to and including TAG_END or
// TAG_MORE, then adds one entry whose data is the node it was asked about. The size is thus pairs
// + 2: two pairs give 4 entries, with the node in received[3].
int32_t recordAttributes(void *node, const TagItem *tags) {
  received.clear();
  for (const TagItem *item = tags;; ++item) {
    received.push_back(*item);
    if (item->ti_Tag == TAG_END || item->ti_Tag == TAG_MORE) break;
  }
  received.push_back({0xFFFF, reinterpret_cast<uintptr_t>(node)});
  return answer;
}

TEST(BitmapFrame, GetbmattrHandsTheHostOneListOfAtMostNineteenPairs) {
  int node = 0;
  const bitmap::AttrSource source{nullptr, recordAttributes, &node};
  uint16_t a = 0, b = 0;
  ASSERT_EQ(bitmap::getbmattr(&source, BMATTR_Width, &a, BMATTR_Height, &b, TAG_END), 1);
  ASSERT_EQ(received.size(), 4u);
  EXPECT_EQ(received[0].ti_Tag, BMATTR_Width);
  EXPECT_EQ(received[0].ti_Data, reinterpret_cast<uintptr_t>(&a));
  EXPECT_EQ(received[1].ti_Data, reinterpret_cast<uintptr_t>(&b));
  EXPECT_EQ(received[2].ti_Tag, TAG_END);
  EXPECT_EQ(received[3].ti_Data, reinterpret_cast<uintptr_t>(&node)) << "the source's bitmap is asked";

  // 25 pairs: the list ends at the twentieth place.
  uint16_t many[25];
// Expands to two arguments, a tag and its pointer, so each P fills one place of the list.
#define P(i) BMATTR_Width, &many[i]
  bitmap::getbmattr(&source, P(0), P(1), P(2), P(3), P(4), P(5), P(6), P(7), P(8), P(9), P(10), P(11), P(12), P(13),
                    P(14), P(15), P(16), P(17), P(18), P(19), P(20), P(21), P(22), P(23), P(24), TAG_END);
#undef P
  // Nineteen pairs, the TAG_END put in the twentieth place and the recorder's node entry make 21.
  // Pairs 20 to 25 are dropped, and the last one kept is many[18].
  ASSERT_EQ(received.size(), 21u);
  EXPECT_EQ(received[18].ti_Data, reinterpret_cast<uintptr_t>(&many[18]));
  EXPECT_EQ(received[19].ti_Tag, TAG_END);

  const TagItem more[] = {{BMATTR_Depth, reinterpret_cast<uintptr_t>(&b)}, {TAG_END, 0}};
  // TAG_MORE closes the list just as TAG_END does, so the height pair after it is not handed on:
  // the width pair, TAG_MORE and the node entry make 3.
  bitmap::getbmattr(&source, BMATTR_Width, &a, TAG_MORE, more, BMATTR_Height, &b, TAG_END);
  ASSERT_EQ(received.size(), 3u) << "nothing follows TAG_MORE";
  EXPECT_EQ(received[1].ti_Tag, TAG_MORE);

  answer = 0x12345;
  // Only the low 16 bits of the host's 32-bit answer come back: 0x12345 becomes 0x2345.
  EXPECT_EQ(bitmap::getbmattr(&source, BMATTR_Width, &a, TAG_END), 0x2345);
  answer = 1;
  // A source without a function answers 0. The recorder is set to answer 1 again first, so a 0
  // cannot have come from it.
  const bitmap::AttrSource none{};
  EXPECT_EQ(bitmap::getbmattr(&none, BMATTR_Width, &a, TAG_END), 0);
}

TEST(PackBits, WordRowsPackAsCountedInWords) {
  const auto packed = [](const std::vector<uint16_t> &row) {
    std::vector<uint8_t> out;
    bitmap::packBitsWords(row, out);
    return out;
  };
  // Word i has i in both of its bytes, 0x0505 for 5, so equal bytes lie side by side while no two
  // neighbouring words are equal. A packer comparing bytes would find runs here; one comparing
  // words must write literals only.
  std::vector<uint16_t> rising(130);
  for (size_t i = 0; i < rising.size(); ++i) rising[i] = static_cast<uint16_t>(i * 0x0101);
  // The header byte counts words, not bytes. A literal of n words starts with n - 1, and a run of
  // n words with 257 - n followed by the word once, high byte first: two words give 0xFF, three
  // 0xFE and 128 give 0x81. The 129th equal word is left over as a literal of one.
  const struct {
    const char *name;
    std::vector<uint16_t> row;
    std::vector<uint8_t> expected;
  } cases[] = {
      {"one word", {0x1234}, {0, 0x12, 0x34}},
      {"two equal words run", {0x1234, 0x1234}, {0xFF, 0x12, 0x34}},
      {"equal bytes of unequal words stay a literal", {0xAAAA, 0xAABB}, {1, 0xAA, 0xAA, 0xAA, 0xBB}},
      {"three equal words end a literal", {1, 2, 2, 2}, {0, 0, 1, 0xFE, 0, 2}},
      {"a run of 129 words splits", std::vector<uint16_t>(129, 0x0102), {0x81, 1, 2, 0, 1, 2}},
  };
  for (const auto &c : cases) EXPECT_EQ(packed(c.row), c.expected) << c.name;
  const std::vector<uint8_t> out = packed(rising);
  // 130 words make a literal of 128 (header and 256 bytes) and one of 2 (header and 4 bytes), 262
  // bytes in all. The second header therefore stands at 257.
  ASSERT_EQ(out.size(), 1u + 256 + 1 + 4);
  EXPECT_EQ(out[0], 127) << "a literal holds at most 128 words";
  EXPECT_EQ(out[257], 1);
}

}  // namespace
