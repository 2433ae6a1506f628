// The helpers every area of the library shares: a 64-bit value pinned to
// 32 bits, a tag's data with a default, the element sizes of both path
// layouts and what counts as a vector output.
#include <gtest/gtest.h>

#include <cstdint>

#include "TalvenorDisp.h"
#include "disp_internal.h"

namespace {

namespace disp = talvenor::disp;

// The cases sit on both limits, one step beyond them and at the far ends of 64 bits. The limits
// are widened to int64_t before the step is added, because the same sum in 32 bits would overflow
// before clamp32 saw it.
TEST(DispHelpers, Clamp32KeepsWhatFitsAndPinsWhatDoesNotToTheNearerEnd) {
  const struct {
    int64_t value;
    int32_t pinned;
  } cases[] = {
      {0, 0},
      {-1, -1},
      {INT32_MAX, INT32_MAX},
      {INT32_MIN, INT32_MIN},
      {int64_t{INT32_MAX} + 1, INT32_MAX},
      {int64_t{INT32_MIN} - 1, INT32_MIN},
      {INT64_MAX, INT32_MAX},
      {INT64_MIN, INT32_MIN},
  };
  for (const auto &c : cases) EXPECT_EQ(disp::clamp32(c.value), c.pinned) << c.value;
}

TEST(DispHelpers, TagDataFindsATagThroughTheListsControlItems) {
  constexpr uint32_t kWanted = TAG_USER + 7, kOther = TAG_USER + 8;
  // The second item alone, reached as tail + 1, also serves as the empty list below.
  const TagItem tail[] = {{kWanted, 42}, {TAG_END, 0}};
  // TAG_SKIP with 1 passes over the next item, so the wanted tag's value 1 must not be found. The
  // other tag is passed by, and TAG_MORE carries the search on to tail, where the answer is 42. No
  // TAG_END is needed, since TAG_MORE ends this array.
  const TagItem skipped[] = {{TAG_SKIP, 1}, {kWanted, 1}, {kOther, 5}, {TAG_MORE, reinterpret_cast<uintptr_t>(tail)}};
  const TagItem plain[] = {{kOther, 5}, {kWanted, 9}, {TAG_END, 0}};
  const struct {
    const char *name;
    const TagItem *tags;
    uintptr_t expected;
  } cases[] = {
      {"no list", nullptr, 77},
      {"an empty list", tail + 1, 77},
      {"in the list", plain, 9},
      {"behind a skip and a continuation", skipped, 42},
  };
  // No list holds 77, so getting it back proves that the default was used.
  for (const auto &c : cases) EXPECT_EQ(disp::tagData(c.tags, kWanted, 77), c.expected) << c.name;
  // Without a third argument the default is 0.
  EXPECT_EQ(disp::tagData(nullptr, kWanted), 0u);
}

// The layouts differ on unknown types such as 0 and 4: the current one gives them size 0, while
// the old one gives them the same size as a closepath.
TEST(DispHelpers, EachLayoutGivesItsElementsTheirSizes) {
  const struct {
    uint16_t type;
    uint32_t size, oldSize;
  } cases[] = {
      {TVD_PATH_MOVETO, TVD_PATH_POINTSIZE, TVD_OLDPATH_POINTSIZE},
      {TVD_PATH_LINETO, TVD_PATH_POINTSIZE, TVD_OLDPATH_POINTSIZE},
      {TVD_PATH_CURVETO, TVD_PATH_CURVESIZE, TVD_OLDPATH_CURVESIZE},
      {TVD_PATH_CLOSEPATH, TVD_PATH_CLOSESIZE, TVD_OLDPATH_OTHERSIZE},
      {0, 0, TVD_OLDPATH_OTHERSIZE},
      {4, 0, TVD_OLDPATH_OTHERSIZE},
      {TVD_PATH_TYPEMASK, 0, TVD_OLDPATH_OTHERSIZE},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(disp::elementSize(c.type), c.size) << c.type;
    EXPECT_EQ(disp::oldElementSize(c.type), c.oldSize) << c.type;
  }
}

TEST(DispHelpers, OnlyPDFAndPostScriptOutputsAreVectorOutputs) {
  for (uint16_t kind : {TVD_OUTPUT_SCREEN, TVD_OUTPUT_SPECIAL, TVD_OUTPUT_PRINTER, TVD_OUTPUT_PDF,
                        TVD_OUTPUT_POSTSCRIPT, TVD_OUTPUT_RASTERPRINTER, TVD_OUTPUT_BITMAP, TVD_OUTPUT_EPS}) {
    // All fields but the kind are zero, so the kind alone must decide the answer. EPS and both
    // printer kinds are expected to give false.
    TVD_Output output{};
    output.kind = kind;
    EXPECT_EQ(disp::isVector(output), kind == TVD_OUTPUT_PDF || kind == TVD_OUTPUT_POSTSCRIPT) << kind;
  }
}

}  // namespace
