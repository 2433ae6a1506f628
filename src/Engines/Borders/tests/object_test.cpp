// The border object kind: its stored form read and written, and the
// events that need no output, sent as the host sends them to a test host.
#include <climits>

#include "borders_fixture.h"

namespace talvenor::borders::test {
namespace {

// The stored form's chunks.
Bytes bobj(uint32_t flags, COORD width, COORD designsize, COORD defaultsize, uint8_t fill = 0x80) {
  // Five 32-bit values and 32 part slots make the full chunk of 52 bytes. With the default fill
  // each slot holds 0x80.
  Bytes data;
  for (uint32_t v :
       {0u, flags, static_cast<uint32_t>(width), static_cast<uint32_t>(designsize), static_cast<uint32_t>(defaultsize)})
    be32(data, v);
  for (int i = 0; i < kPartSlots; ++i) data.push_back(static_cast<uint8_t>(fill + (fill == 0x80 ? 0 : i % 16)));
  return data;
}

// Each colour is stored after its own length. The secondary length is passed apart from the bytes,
// so that a case can claim more than is there or use the other byte order.
Bytes bclr(const Bytes &primary, const Bytes &secondary, uint32_t secondaryLength) {
  Bytes data;
  be32(data, static_cast<uint32_t>(primary.size()));
  data.insert(data.end(), primary.begin(), primary.end());
  be32(data, secondaryLength);
  data.insert(data.end(), secondary.begin(), secondary.end());
  return data;
}

// Stored path elements.
void filePoint(Bytes &out, uint16_t word, std::initializer_list<int32_t> coords) {
  be16(out, word);
  for (int32_t c : coords) be32(out, static_cast<uint32_t>(c));
}
void filePart(Bytes &out, uint16_t word, uint16_t number, std::initializer_list<int32_t> fields) {
  be16(out, word);
  be16(out, number);
  for (int32_t f : fields) be32(out, static_cast<uint32_t>(f));
}

// The design path's elements, as words and numbers in memory form.
std::vector<uint16_t> words(const BorderData &data) {
  // Steps from word to word with elementSize, which is given the word with its flag bits still
  // set. A path of length zero gives no words, but the handle itself must exist.
  std::vector<uint16_t> out;
  uint32_t length = 0;
  std::memcpy(&length, data.design.path->data, 4);
  const auto *bytes = static_cast<const uint8_t *>(data.design.path->data) + 4;
  for (uint32_t at = 0; at + 2 <= length;) {
    uint16_t word = 0;
    std::memcpy(&word, bytes + at, 2);
    out.push_back(word);
    at += elementSize(word);
  }
  return out;
}

class ObjectKind : public testing::Test {
 protected:
  void SetUp() override {
    app_ = createapprecord();
    TV_SetAppAttr(app_, APPATTR_UserData, kFakeHost, TAG_END);
    defaultBorderData(app_, data_);
  }
  void TearDown() override {
    freeBorderData(data_);
    // Copies made by the duplicate event are freed here and not by the tests. The lists are
    // emptied so that the next test starts without them.
    for (auto &copy : fakeCopies()) freeBorderData(copy->data);
    fakeCopies().clear();
    fakeListed().clear();
    freeapprecord(app_);
  }
  // Going back to the defaults first keeps one case from seeing what the last one read. The reader
  // answers 1 for malformed forms too; what it left out shows only in the data.
  void read(const Bytes &bytes) {
    freeBorderData(data_);
    defaultBorderData(app_, data_);
    EXPECT_EQ(readBorderData(app_, data_, bytes.data(), static_cast<uint32_t>(bytes.size())), 1);
  }
  Bytes written(const BorderData &data) {
    // The handle starts empty and the writer makes it grow, so its data pointer is looked up only
    // after the call. The size returned says how many of its bytes belong to the form.
    MHandle out = TV_MHAlloc(app_, 0, 0);
    uint32_t size = 0;
    EXPECT_EQ(writeBorderData(data, out, &size), 1);
    Bytes bytes(static_cast<uint8_t *>(out->data), static_cast<uint8_t *>(out->data) + size);
    TV_MHFree(out);
    return bytes;
  }
  apphandle app_ = nullptr;
  BorderData data_{};
};

// Every edge of the stored form in one table: what the kind data holds
// after reading it.
TEST_F(ObjectKind, TheStoredFormIsReadWithinItsChunks) {
  const Bytes red = {0, 1, 2, 3, 4}, blue(16, 7);
  Bytes part8, flagged, overrun, unknownType, curve7;
  // Word 8 comes back as 16 with the same layout, as the case for it below expects.
  filePart(part8, 8, 3, {100, 200, 0, 0, 100, 200});
  filePoint(flagged, 3 | 0x4000 | 0x20 | 0x40, {1, 2, 3, 4, 5, 6});
  filePart(flagged, 16 | 0x8000 | 0x100, 1, {1, 1, 0, 0, 1, 1});
  filePoint(overrun, 1, {10, 20});
  filePoint(overrun, 2, {30});  // a lineto cut after one coordinate
  filePoint(unknownType, 9, {});
  filePoint(unknownType, 2, {5, 6});
  // The closepath after the closecurve is found only if all four coordinates, 16 bytes, are
  // stepped over.
  filePoint(curve7, 7, {1, 2, 3, 4});
  filePoint(curve7, 6, {});
  struct Case {
    const char *what;
    Bytes bytes;
    uint32_t flags;
    COORD width;
    uint32_t primary, secondary;
    // The words expected in the path after reading, with the flag bits that are kept.
    std::vector<uint16_t> path;
  };
  auto form = [](std::initializer_list<std::pair<const char *, Bytes>> chunks) {
    Bytes out;
    for (const auto &[id, data] : chunks) chunk(out, id, data);
    return out;
  };
  Bytes cut = form({{"BOBJ", bobj(1, 900, 457200, 457200)}});
  cut.resize(cut.size() - 1);  // the chunk's size passes the end
  // Four bytes short of the full 52. Its flags of 3 and width of 99 would show if the chunk were
  // read all the same.
  Bytes short48 = bobj(3, 99, 1, 1);
  short48.resize(48);
  Bytes badPrimary, colours = bclr(red, blue, 16);
  // Byte 3 is the lowest byte of the big-endian primary length. The chunk is 4 + 5 + 4 + 16 = 29
  // bytes long.
  colours[3] = 200;  // a primary length of 200 in a chunk of 29 bytes
  chunk(badPrimary, "BCLR", colours);
  // After the red colour and both lengths 16 bytes remain in the chunk. A secondary length of 17
  // is therefore refused while the primary stays, and 0x10000000 passes the end as it stands but
  // is 16 with its bytes reversed. A primary length past the chunk loses both colours, since the
  // secondary is found only through it.
  const Case cases[] = {
      {"nothing", {}, 0, kQuarterInch, 0, 0, {}},
      {"eight bytes", Bytes(8, 'B'), 0, kQuarterInch, 0, 0, {}},
      {"BOBJ of 52", form({{"BOBJ", bobj(3, 123456, 457200, 457200)}}), 3, 123456, 0, 0, {}},
      {"BOBJ of 48 ignored", form({{"BOBJ", short48}}), 0, kQuarterInch, 0, 0, {}},
      {"a chunk longer than the data ends the reading", cut, 0, kQuarterInch, 0, 0, {}},
      {"colours", form({{"BCLR", bclr(red, blue, 16)}}), 0, kQuarterInch, 5, 16, {}},
      {"secondary length in the other byte order",
       form({{"BCLR", bclr(red, blue, 0x10000000)}}),
       0,
       kQuarterInch,
       5,
       16,
       {}},
      {"primary length past the chunk", badPrimary, 0, kQuarterInch, 0, 0, {}},
      {"secondary length past the chunk", form({{"BCLR", bclr(red, blue, 17)}}), 0, kQuarterInch, 5, 0, {}},
      {"type 8 read as a part header", form({{"PATH", part8}}), 0, kQuarterInch, 0, 0, {16}},
      {"flag bits kept and cleared", form({{"PATH", flagged}}), 0, kQuarterInch, 0, 0, {3 | 0x4000, 16 | 0x8100}},
      {"an element cut short ends the path", form({{"PATH", overrun}}), 0, kQuarterInch, 0, 0, {1}},
      {"an unknown type is stepped over", form({{"PATH", unknownType}}), 0, kQuarterInch, 0, 0, {2}},
      {"closecurves are kept", form({{"PATH", curve7}}), 0, kQuarterInch, 0, 0, {7, 6}},
      {"unknown chunks are skipped", form({{"ZZZZ", Bytes(3, 1)}, {"BOBJ", bobj(2, 77, 1, 1)}}), 2, 77, 0, 0, {}},
  };
  for (const Case &c : cases) {
    read(c.bytes);
    EXPECT_EQ(data_.flags, c.flags) << c.what;
    EXPECT_EQ(data_.width, c.width) << c.what;
    EXPECT_EQ(data_.primarylength, c.primary) << c.what;
    EXPECT_EQ(data_.secondarylength, c.secondary) << c.what;
    // The pointer and the length go together: a colour that is absent has a null pointer and a
    // length of zero.
    EXPECT_EQ(data_.primary != nullptr, c.primary != 0) << c.what;
    EXPECT_EQ(data_.secondary != nullptr, c.secondary != 0) << c.what;
    EXPECT_EQ(words(data_), c.path) << c.what;
    // These are the cases in which no BOBJ was taken, so the design must still hold its defaults
    // as well.
    if (c.flags == 0 && c.width == kQuarterInch) {
      EXPECT_EQ(data_.design.designsize, kQuarterInch) << c.what;
      EXPECT_EQ(data_.design.parts[0], kUnused) << c.what;
      EXPECT_EQ(data_.design.parts[31], kUnused) << c.what;
    }
  }
  // The table compares only lengths and words, so two forms are read again here to check the bytes
  // themselves.
  read(form({{"BCLR", bclr(red, blue, 0x10000000)}}));
  EXPECT_EQ(Bytes(data_.secondary, data_.secondary + 16), blue);
  read(form({{"PATH", curve7}}));
  int32_t coords[4] = {};
  // Skips the 4-byte length, then the element's word and the two bytes after it, to reach the
  // first coordinate.
  std::memcpy(coords, static_cast<uint8_t *>(data_.design.path->data) + 8, sizeof coords);
  EXPECT_EQ(coords[0], 1);
  EXPECT_EQ(coords[3], 4);
}

// What is written reads back into the same kind data and is written again
// byte for byte; the chunks are padded to even lengths.
TEST_F(ObjectKind, TheStoredFormSurvivesARoundTrip) {
  Bytes elements;
  memPart(elements, 2, 100, 50, -50, 0, 50, 50, 16 | 0x8000);
  memPoint(elements, kMoveTo, {-50, 0});
  memPoint(elements, kCurveTo, {1, 2, 3, 4, 5, 6});
  memPoint(elements, kCloseCurve, {7, 8, 9, 10});
  memPoint(elements, kClosePath, {});
  memPoint(elements, kAbovePath, {});
  memPoint(elements, 0x4000 | kLineTo, {-7, 70000});
  // The kind data owns its path, so the default one is freed before it is replaced.
  TV_MHFree(data_.design.path);
  data_.design.path = pathHandle(elements);
  data_.flags = 3;
  data_.width = 914400;
  data_.design.designsize = 228600;
  for (int i = 0; i < kPartSlots; ++i) data_.design.parts[i] = static_cast<uint8_t>(i * 7);
  // Allocated the way freeBorderData expects, because TearDown releases it. Three bytes is an odd
  // length, which makes the padding matter; the secondary colour is left absent on purpose.
  data_.primary = static_cast<uint8_t *>(TV_MAlloc(nullptr, 3));
  std::memcpy(data_.primary, "abc", 3);
  data_.primarylength = 3;
  const Bytes first = written(data_);
  ASSERT_EQ(first.size() % 2, 0u);
  EXPECT_EQ(std::string(first.begin(), first.begin() + 4), "BOBJ");
  BorderData again{};
  defaultBorderData(app_, again);
  ASSERT_EQ(readBorderData(app_, again, first.data(), static_cast<uint32_t>(first.size())), 1);
  EXPECT_EQ(written(again), first);
  const auto length = static_cast<uint32_t>(elements.size());
  // The block may be larger than its content, so only the length and the elements are compared.
  ASSERT_GE(again.design.path->size, 4 + length);
  EXPECT_EQ(Bytes(static_cast<uint8_t *>(again.design.path->data),
                  static_cast<uint8_t *>(again.design.path->data) + 4 + length),
            Bytes(static_cast<uint8_t *>(data_.design.path->data),
                  static_cast<uint8_t *>(data_.design.path->data) + 4 + length));
  EXPECT_EQ(again.secondary, nullptr);
  freeBorderData(again);
}

// Event 54 needs no object; others need one and a code of 1 to 52; the
// geometry answers come from the host's header.
TEST_F(ObjectKind, EventsAnswerFromTheHeader) {
  FakeObject object;
  defaultBorderData(app_, object.data);
  object.box[2] = 1828800;
  object.box[3] = 914400;
  // The size of the kind data is answered without an object, while event 2 below needs one.
  EXPECT_EQ(sendEvent(app_, 54, nullptr, {}), kBorderDataSize);
  EXPECT_EQ(sendEvent(app_, 2, nullptr, {}), 0u) << "no object";
  EXPECT_EQ(sendEvent(app_, 53, &object, {}), 0u);
  EXPECT_EQ(sendEvent(app_, 0, &object, {}), 0u);
  for (uint32_t code : {2u, 4u, 22u, 25u, 52u}) EXPECT_EQ(sendEvent(app_, code, &object, {}), 1u) << code;
  EXPECT_EQ(sendEvent(app_, 9, &object, {}), 0u) << "an event it does not serve";
  EXPECT_EQ(sendEvent(app_, 24, &object, {}), 0u) << "no output";

  TM2D *identity = TV_CreateTM2D(app_);
  EXPECT_EQ(sendEvent(app_, 15, &object, {{kTagTM2D, reinterpret_cast<uintptr_t>(identity)}}), 1u);
  // The box grown by 457200 on each side: 0 - 457200, 1828800 + 457200 = 2286000 and 914400 +
  // 457200 = 1371600.
  const COORD display[4] = {-457200, -457200, 2286000, 1371600};
  EXPECT_EQ(std::vector<COORD>(object.display, object.display + 4), std::vector<COORD>(display, display + 4));
  EXPECT_EQ(sendEvent(app_, 15, &object, {}), 0u) << "no matrix";

  // A quarter turn about the origin. The box has a corner there, so the zero box handed to the
  // event adds nothing to the result.
  object.angles[0] = object.angles[1] = 90000;
  object.centre[0] = object.centre[1] = 0;
  COORD grown[4] = {0, 0, 0, 0};
  EXPECT_EQ(
      sendEvent(app_, 17, &object,
                {{kTagBox, reinterpret_cast<uintptr_t>(grown)}, {kTagTM2D, reinterpret_cast<uintptr_t>(identity)}}),
      1u);
  // The box turned a quarter about the origin spans 914400 one way and
  // 1828800 the other.
  EXPECT_EQ(grown[2] - grown[0], 914400);
  EXPECT_EQ(grown[3] - grown[1], 1828800);
  TV_FreeTM2D(identity);

  int calls = 0;
  // The callback must be a plain function pointer, so the lambda cannot capture; a static pointer
  // lets it reach the counter.
  static int *counter = nullptr;
  counter = &calls;
  auto callback = +[](Object *, const TagItem *) -> int32_t {
    ++*counter;
    return 0x12345;
  };
  // Event 1 calls the callback but answers 0 whatever it returns. Event 3 passes on the low 16
  // bits, so 0x12345 comes back as 0x2345.
  EXPECT_EQ(sendEvent(app_, 1, &object, {{kTagCallback, reinterpret_cast<uintptr_t>(callback)}}), 0u);
  EXPECT_EQ(sendEvent(app_, 3, &object, {{kTagCallback, reinterpret_cast<uintptr_t>(callback)}}),
            static_cast<uintptr_t>(0x2345));
  EXPECT_EQ(calls, 2);
  freeBorderData(object.data);
}

// A copy owns its own path and colours; a colour the original lacks stays
// absent in the copy.
TEST_F(ObjectKind, DuplicatesOwnTheirData) {
  FakeObject object;
  defaultBorderData(app_, object.data);
  object.data.primary = static_cast<uint8_t *>(TV_MAlloc(nullptr, 4));
  std::memcpy(object.data.primary, "wxyz", 4);
  object.data.primarylength = 4;
  EXPECT_EQ(sendEvent(app_, 12, &object, {}), 0u) << "no parent";
  // Only the address is used, as a parent that is not null.
  int parent = 0;
  auto *copy = reinterpret_cast<FakeObject *>(
      sendEvent(app_, 12, &object, {{kTagParent, reinterpret_cast<uintptr_t>(&parent)}}));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->data.primary, object.data.primary);
  EXPECT_EQ(std::memcmp(copy->data.primary, "wxyz", 4), 0);
  EXPECT_EQ(copy->data.secondary, nullptr);
  EXPECT_EQ(copy->data.secondarylength, 0u);
  // The copy has a handle of its own, with a block of the same size.
  EXPECT_NE(copy->data.design.path, object.data.design.path);
  EXPECT_EQ(copy->data.design.path->size, object.data.design.path->size);
  // The event frees the object's data and leaves null pointers, so the test does not free it
  // again. The copy stays until TearDown.
  EXPECT_EQ(sendEvent(app_, 10, &object, {}), 1u);
  EXPECT_EQ(object.data.primary, nullptr);
  EXPECT_EQ(object.data.design.path, nullptr);
}

// Load and save through the events, with the host's data and size tags.
TEST_F(ObjectKind, LoadAndSaveEventsUseTheHostsTags) {
  FakeObject object;
  Bytes stored;
  chunk(stored, "BOBJ", bobj(2, 654321, 457200, 228600));
  // Data without its size is refused, and the same data is read once the size tag is added.
  EXPECT_EQ(sendEvent(app_, 5, &object, {{kTagData, reinterpret_cast<uintptr_t>(stored.data())}}), 0u);
  EXPECT_EQ(
      sendEvent(app_, 5, &object, {{kTagData, reinterpret_cast<uintptr_t>(stored.data())}, {kTagSize, stored.size()}}),
      1u);
  EXPECT_EQ(object.data.width, 654321);
  // Differs from the design size of 457200, so the two fields cannot be taken for each other
  // unnoticed.
  EXPECT_EQ(object.data.design.defaultsize, 228600);
  MHandle out = TV_MHAlloc(app_, 0, 0);
  uint32_t size = 0;
  EXPECT_EQ(sendEvent(app_, 6, &object,
                      {{kTagData, reinterpret_cast<uintptr_t>(out)}, {kTagSize, reinterpret_cast<uintptr_t>(&size)}}),
            1u);
  // Other chunks may follow, so only the start is compared: BOBJ is written first and must match
  // the bytes that were loaded.
  ASSERT_GE(size, stored.size());
  EXPECT_EQ(Bytes(static_cast<uint8_t *>(out->data), static_cast<uint8_t *>(out->data) + stored.size()), stored);
  TV_MHFree(out);
  freeBorderData(object.data);
}

}  // namespace
}  // namespace talvenor::borders::test
