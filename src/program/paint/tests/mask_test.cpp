// The transparency-mask commands: the items SetMask and SetMaskBlend build,
// how they merge into a mask that is there, undo of object masks, style
// tags, and bad words.
#include <optional>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "tests/fsd_fixture.h"
#include "tests/object_fixture.h"
#include "tests/recording_fixture.h"

namespace mask_test {
namespace {

// Runs the mask commands as script lines on freshly drawn boxes and on a style tag, then compares
// the paint stream with one built by hand. The stream builders nest the way the data does: a mask
// holds a type item and a blend list, and the list holds levels in hundredths of a percent.
// MaskIssuers goes the other way: it hands a mask record to Rsetmask, checks the lines recorded,
// and parses the resulting paint back into a record. Recording has to start before the call whose
// lines are wanted, and a command that names no target needs a selection.
class MaskCommands : public ObjectTest {
 protected:
  Object *paintedBox(const Stream &paint = Stream()) { return paintedWith(drawBox("1 1 3 2 PAGE 1"), paint); }

  static std::string id(const Object *object) { return " OBJECTID " + std::to_string(object->id); }
};

Stream mask(const Stream &content) { return Stream().cmd(120, content); }
Stream blends(const Stream &list) { return Stream().cmd(122, list); }
Stream level(uint32_t hundredths) { return Stream().cmd(123, V(hundredths)); }
// Joins two runs of items at the same depth. The first is taken by value, so a caller's stream
// such as basic or twoLevels stays as it was and can serve in later rows.
Stream then(Stream first, const Stream &second) {
  first.bytes.insert(first.bytes.end(), second.bytes.begin(), second.bytes.end());
  return first;
}

TEST_F(MaskCommands, EachLineMergesItsItemIntoTheMask) {
  const Stream basic = Stream().cmd(121, V(2));
  const Stream twoLevels = blends(V(2).block(level(1000)).block(level(2000)));
  // An item outside the mask. Rows that start with it show that a command leaves the neighbouring
  // paint in place and puts a new mask behind it.
  const Stream paint = Stream().cmd(126, V(1));
  const struct {
    const char *line;
    // Angles are written in thousandths of a degree, so 30 is 30000, and 1pt is 25400. BLENDNUMBER
    // counts from 0, and slots below it that do not exist are written as empty blocks: BLENDNUMBER
    // 3 on a list of two gives a count of 4 with a length of 0 in the third place. Amounts are
    // held between 0 and 10000. GRADIENT without an angle ends up as type 1, just as NONE does.
    Stream before, expected;
  } rows[] = {
      {"SetMask", Stream(), mask(Stream().cmd(121, V(1)))},
      {"SetMask NONE", paint, then(paint, mask(Stream().cmd(121, V(1))))},
      {"SetMask BASIC", Stream(), mask(basic)},
      {"SetMask GRADIENT 30 RAMP LOG", Stream(),
       mask(Stream().cmd(121, V(3).s(30000).v(3).block(V(1)).v(1).block(V(4))))},
      {"SetMask GRADIENT 30 ABSANGLE", Stream(),
       mask(Stream().cmd(121, V(3).s(30000).v(3).block(V(0)).v(1).block(V(2))))},
      {"SetMask GRADIENT", Stream(), mask(Stream().cmd(121, V(1)))},
      {"SetMask RADIAL 1pt 2pt RAMP SAW", Stream(),
       mask(Stream().cmd(121, V(4).v(2).block(V(2).s(25400).s(50800)).v(1).block(V(8))))},
      {"SetMask SHAPE 1pt RADIAL 1pt", Stream(),
       mask(Stream().cmd(121, V(5).v(2).block(V(2).v(25400)).v(1).block(V(2))))},
      {"SetMask BASIC GRADIENT 30", Stream(), mask(basic)},
      // A new type goes behind the blend list.
      {"SetMask GRADIENT 30", mask(then(basic, twoLevels)),
       mask(then(twoLevels, Stream().cmd(121, V(3).s(30000).v(3).block(V(1)).v(1).block(V(2)))))},
      {"SetMaskBlend 50 BLENDNUMBER 1", Stream(), mask(blends(V(2).v(0).block(level(5000))))},
      {"SetMaskBlend 25", paint, then(paint, mask(blends(V(1).block(level(2500)))))},
      {"SetMaskBlend 30", mask(then(basic, twoLevels)),
       mask(then(basic, blends(V(2).block(level(3000)).block(level(2000)))))},
      {"SetMaskBlend 30 BLENDNUMBER 3", mask(twoLevels),
       mask(blends(V(4).block(level(1000)).block(level(2000)).v(0).block(level(3000))))},
      // A mask without a list gets one at its end; a stray level at the
      // mask level goes.
      {"SetMaskBlend 10", mask(then(level(7), basic)), mask(then(basic, blends(V(1).block(level(1000)))))},
      {"SetMaskBlend 150", Stream(), mask(blends(V(1).block(level(10000))))},
      {"SetMaskBlend -5", Stream(), mask(blends(V(1).block(level(0))))},
  };
  for (const auto &row : rows) {
    Object *box = paintedBox(row.before);
    ASSERT_NE(box, nullptr);
    // SetMask takes the target first, so that a keyword's values are only
    // the row's words; SetMaskBlend's amount stays word 1.
    std::string line = row.line;
    const bool blend = line.rfind("SetMaskBlend", 0) == 0;
    const size_t name = line.find(' ');
    // The text from id() starts with a space, so it fits before the first space or at the end:
    // SetMask GRADIENT 30 becomes SetMask OBJECTID 7 GRADIENT 30, while SetMaskBlend 25 becomes
    // SetMaskBlend 25 OBJECTID 7.
    line.insert(blend || name == std::string::npos ? line.size() : name, id(box));
    EXPECT_EQ(run(line), 1) << line << ": error " << error();
    EXPECT_EQ(streamOf(box->fsd), row.expected.bytes) << row.line;
  }
}

TEST_F(MaskCommands, ADamagedBlendCountIsCutToItsBytes) {
  // The list claims a billion blocks in three bytes.
  Stream damaged = mask(Stream().cmd(122, V(1000000000).block(level(1))));
  Object *box = paintedBox(damaged);
  ASSERT_EQ(run("SetMaskBlend 20" + id(box)), 1);
  const std::vector<uint8_t> after = streamOf(box->fsd);
  // Only the size is bounded. Even an empty block costs a length byte, so writing as many blocks
  // as the count claims would take about a billion bytes.
  EXPECT_LT(after.size(), 64u);
}

TEST_F(MaskCommands, ObjectMasksAreOneUndoStepAndComeBackWithRedo) {
  Object *first = paintedBox(Stream().cmd(126, V(1)));
  Object *second = paintedBox();
  const std::vector<uint8_t> firstBefore = streamOf(first->fsd), secondBefore = streamOf(second->fsd);
  const uint16_t steps = document->undocount;
  const std::string both = " OBJECTIDLIST 2 " + std::to_string(first->id) + " " + std::to_string(second->id);
  ASSERT_EQ(run("SetMaskBlend 40 BLENDNUMBER 1" + both), 1);
  EXPECT_EQ(document->undocount, steps + 1);
  const std::vector<uint8_t> firstAfter = streamOf(first->fsd), secondAfter = streamOf(second->fsd);
  // A second mask command on the same boxes gives the first Undo a state between the two to land
  // on.
  ASSERT_EQ(run("SetMask SHAPE 2pt" + both), 1);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(streamOf(first->fsd), firstAfter) << "undo takes back the mask, not the command before";
  EXPECT_EQ(streamOf(second->fsd), secondAfter);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(streamOf(first->fsd), firstBefore);
  EXPECT_EQ(streamOf(second->fsd), secondBefore);
  // Two steps were undone and one is redone, so the boxes hold the blend again but not the shape.
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(streamOf(first->fsd), firstAfter);
  EXPECT_EQ(streamOf(second->fsd), secondAfter);
}

TEST_F(MaskCommands, AStyleTagsMaskChangesWithoutAnUndoStep) {
  ASSERT_EQ(run("NewStyleTag Frame OBJECT"), 1);
  ASSERT_TRUE(styleTagData("Frame"));
  // Read after NewStyleTag, so whatever that command does to the count does not matter here.
  const uint16_t steps = CurDocument->undocount;
  ASSERT_EQ(run("SetMask BASIC STYLETAG Frame"), 1);
  ASSERT_EQ(run("SetMaskBlend 60 STYLETAG Frame"), 1);
  EXPECT_EQ(styleTagData("Frame"), mask(then(Stream().cmd(121, V(2)), blends(V(1).block(level(6000))))).bytes);
  EXPECT_EQ(CurDocument->undocount, steps);
  EXPECT_EQ(run("SetMask BASIC STYLETAG Nothing"), 0);
  EXPECT_EQ(error(), 1006u);
}

TEST_F(MaskCommands, BadWordsAreRefusedAndChangeNothing) {
  Object *box = paintedBox();
  const struct {
    const char *line;
    // With 0 here only the refusal is checked, not the error number.
    uint32_t error;
  } rows[] = {
      {"SetMaskBlend", 2},
      {"SetMaskBlend 20 BLENDNUMBER -1", 2},
      {"SetMask BASIC OBJECTID 99999", 0},
  };
  for (const auto &row : rows) {
    EXPECT_EQ(run(row.line), 0) << row.line;
    if (row.error) {
      EXPECT_EQ(error(), row.error) << row.line;
    }
  }
  EXPECT_TRUE(streamOf(box->fsd).empty());
  VLM_ClearSelection(document);
  EXPECT_EQ(run("SetMask BASIC"), 0) << "nothing selected";
}

class MaskIssuers : public MaskCommands {
 protected:
  std::vector<std::string> issued(MaskEdit mask, std::vector<const char *> words) {
    EXPECT_EQ(run("StartRecording"), 1);
    Rsetmask(&mask, static_cast<int32_t>(words.size()), const_cast<char **>(words.data()));
    return recordedCommands();
  }
};

// Half an inch (36 points), which every unit writes exactly.
constexpr COORD kHalfInch = 914400;

// Fills in the parameters of several kinds whatever the kind asked for, so the expected lines also
// prove that unused ones are left out: a uniform mask writes no angle, ramp or second level.
MaskEdit maskRecord(uint16_t kind) {
  MaskEdit mask{};
  VLM_DefaultMaskEdit(&mask);
  mask.kind = kind;
  mask.levels[0] = 2500;
  // This is 6025, or 60.25%, which needs both decimals, while 2500 is written as plain 25%. The
  // angle 30500 comes out as 30.5.
  mask.levels[1] = 12050 / 2;
  mask.angle = 30500;
  mask.geometry[0] = kHalfInch;
  mask.geometry[1] = 2 * kHalfInch;
  mask.ramp = FSRAMP_LOG;
  return mask;
}

TEST_F(MaskIssuers, ARecordBecomesTheLinesThatReproduceIt) {
  const std::string across = coordText(kHalfInch, false), down = coordText(2 * kHalfInch, true);
  const struct {
    uint16_t kind;
    std::vector<std::string> lines;
  } rows[] = {
      {TVD_MASK_NONE, {"SETMASK NONE OBJECT"}},
      {TVD_MASK_UNIFORM, {"SETMASK BASIC OBJECT", "SETMASKBLEND 25% BLENDNUMBER 0 OBJECT"}},
      {TVD_MASK_LINEAR,
       {std::string("SETMASK GRADIENT 30.5") + talvenor::vlm::programText(STR_DEGREES) + " RAMP LOG OBJECT",
        "SETMASKBLEND 25% BLENDNUMBER 0 OBJECT", "SETMASKBLEND 60.25% BLENDNUMBER 1 OBJECT"}},
      {TVD_MASK_RADIAL,
       {"SETMASK RADIAL " + across + " " + down + " RAMP LOG OBJECT", "SETMASKBLEND 25% BLENDNUMBER 0 OBJECT",
        "SETMASKBLEND 60.25% BLENDNUMBER 1 OBJECT"}},
  };
  for (const auto &row : rows) {
    Object *box = paintedBox();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(run("SelectObject OBJECTID " + std::to_string(box->id)), 1);
    EXPECT_EQ(issued(maskRecord(row.kind), {"OBJECT"}), row.lines) << row.kind;
  }
}

TEST_F(MaskIssuers, ReplayingTheLinesGivesTheSameMask) {
  for (uint16_t kind : {TVD_MASK_UNIFORM, TVD_MASK_LINEAR, TVD_MASK_RADIAL, TVD_MASK_SHAPE}) {
    Object *box = paintedBox();
    ASSERT_NE(box, nullptr);
    // The word list below keeps a bare pointer into this string, so it has to outlive the call.
    const std::string target = std::to_string(box->id);
    const MaskEdit wanted = maskRecord(kind);
    MaskEdit copy = wanted;
    std::vector<const char *> words = {"OBJECTID", target.c_str()};
    EXPECT_EQ(Rsetmask(&copy, 2, const_cast<char **>(words.data())), 1) << kind;
    const std::vector<uint8_t> paint = streamOf(box->fsd);
    MaskEdit read{};
    VLM_DefaultMaskEdit(&read);
    VLM_ParseMaskEdit(nullptr, &read, paint.data(), static_cast<uint32_t>(paint.size()));
    EXPECT_EQ(read.kind, wanted.kind);
    EXPECT_EQ(read.levels[0], wanted.levels[0]) << kind;
    // A uniform mask is issued with one level and no ramp, so there is nothing further to compare.
    if (kind == TVD_MASK_UNIFORM) continue;
    EXPECT_EQ(read.levels[1], wanted.levels[1]) << kind;
    EXPECT_EQ(read.ramp, wanted.ramp) << kind;
    if (kind == TVD_MASK_LINEAR) {
      EXPECT_EQ(read.angle, wanted.angle);
    } else {
      EXPECT_EQ(read.geometry[0], wanted.geometry[0]) << kind;
    }
    if (kind == TVD_MASK_RADIAL) {
      EXPECT_EQ(read.geometry[1], wanted.geometry[1]);
    }
  }
  VLM_ClearSelection(document);
  EXPECT_EQ(run("StartRecording"), 1);
  // The line is recorded although the call returns 0: with nothing selected there is no object to
  // change, but the recording still gets the command. Slot 0 adds no BLENDNUMBER to it here.
  EXPECT_EQ(Rsetblend(4000, 0, nullptr), 0) << "nothing selected";
  EXPECT_EQ(recordedCommands(), std::vector<std::string>{"SETMASKBLEND 40%"});
}

}  // namespace
}  // namespace mask_test
