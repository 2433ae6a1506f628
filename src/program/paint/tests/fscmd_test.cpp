// The fill, stroke and colour commands: the item each builds, where it is
// merged, undo, text and cell targets, and bad words.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "TalvenorOS_testing.h"
#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "tests/fsd_fixture.h"
#include "tests/object_fixture.h"
#include "text/text.h"

namespace {

// Most tests here draw a box, run one command line and compare the box's paint stream byte for
// byte with a stream built by hand. A line without an OBJECTID has to land on the box just drawn.
// The capture helpers do the same for text, whose paint lives in the document's command capture.
class PaintCommands : public ObjectTest {
 protected:
  // A box whose paint is the stream (none: an empty FSD).
  Object *paintedBox(const Stream &paint = Stream()) { return paintedWith(drawBox("1 1 3 2 PAGE 1"), paint); }

  // The bytes left in the command capture.
  std::vector<uint8_t> captured() const {
    // The capture starts with a four-byte length and the command bytes follow it. The handle is
    // fetched from the document on each call, so no pointer is held across a command that rewrites
    // the capture.
    MHandle capture = document->commandcapture;
    uint32_t length = 0;
    std::memcpy(&length, capture->data, sizeof length);
    const auto *bytes = static_cast<const uint8_t *>(capture->data) + sizeof length;
    // The copy stops at the stored length, so spare room at the end of the allocation never gets
    // into a comparison.
    return std::vector<uint8_t>(bytes, bytes + length);
  }

  // Puts a stream into the document as its capture, in the layout that captured() reads. The eight
  // extra bytes cover the four of the length and leave four spare. The test that calls this frees
  // the handle itself when it is done.
  void capture(const Stream &stream) {
    document->commandcapture = TV_MHAlloc(vlmApp, stream.size() + 8, 0);
    // A failed ASSERT leaves this helper alone; the calling test goes on.
    ASSERT_NE(document->commandcapture, nullptr);
    const uint32_t length = stream.size();
    std::memcpy(document->commandcapture->data, &length, sizeof length);
    std::memcpy(static_cast<uint8_t *>(document->commandcapture->data) + 4, stream.data(), length);
  }

  // The leading space lets the result be added straight to the end of a command line.
  static std::string id(const Object *object) { return " OBJECTID " + std::to_string(object->id); }
};

// Builds the payload of item 111: flags, process values, tint, model, then the values as the user
// gave them. Shares are in hundredths of a percent, so 10000 is 100%. The process values already
// include the tint: GRAY 50 TINT 50 keeps 5000 as its value and 5000 as its tint, but its process
// black is 5000 * 5000 / 10000 = 2500. The list of values may be empty.
Stream colorDefinition(uint32_t flags, std::initializer_list<uint32_t> process, uint32_t tint, uint32_t model,
                       std::initializer_list<uint32_t> values) {
  Stream payload = V(flags);
  for (uint32_t value : process) payload.v(value);
  payload.v(tint).v(model);
  for (uint32_t value : values) payload.v(value);
  return payload;
}

// Item 101 holds the number of strokes and then one block for each. This is the case of a single
// stroke, which a stroke command without STROKENUMBER is expected to write into an empty FSD.
Stream firstStroke(const Stream &items) { return Stream().cmd(101, V(1).block(items)); }

TEST_F(PaintCommands, EachCommandMergesItsItemIntoAnEmptyFSD) {
  // The expected weights below are written as plain multiples of 25400, such as 50800 for 2pt. If
  // the unit changed, this check would say so before every row failed.
  const COORD point = VLM_AtoTC("1pt", nullptr, nullptr);
  ASSERT_EQ(point, 25400) << "the test reads weights in points";
  // Shared by several rows. One of them asks for black 700 and TINT 200 and still expects this
  // payload, so values over 100% are held at 10000. Another names RGB first and CMYK second, and
  // the later model wins.
  const Stream cmyk = colorDefinition(0, {0, 0, 0, 10000}, 10000, 7, {0, 0, 0, 10000});
  // Stroke and colour numbers count from zero, so STROKENUMBER 1 on an empty FSD gives a list of
  // two with an empty first block. Without a target word the stroke commands go to stroke 0, and
  // the fill and colour commands to the fill. Pattern digits are packed high bit first, 10101010
  // becoming 0xAA, and in the hexadecimal pattern a letter that is no digit counts as zero, so Z1
  // gives 1.
  const struct {
    const char *line;
    Stream expected;
  } rows[] = {
      {"SetStrokeWeight 2pt", firstStroke(Stream().cmd(106, V(1).v(50800)))},
      {"SetStrokeJoin MITER 1", firstStroke(Stream().cmd(107, V(1).s(2000)))},
      {"SetStrokeJoin MITER DEFAULT", firstStroke(Stream().cmd(107, V(1)))},
      {"SetStrokeJoin BEVEL STROKENUMBER 1", Stream().cmd(101, V(2).block().block(Stream().cmd(107, V(3))))},
      {"SetStroke PATTERN 1010101010101010", firstStroke(Stream().cmd(105, V(2).v(16).raw({0xAA, 0xAA})))},
      {"SetStroke DASH 1pt 2 3pt 1pt", firstStroke(Stream().cmd(105, V(3).v(25400).v(2).v(76200).v(25400)))},
      {"SetStroke", firstStroke(Stream().cmd(105, V(1)))},
      {"SetStrokeBegin ARROW", firstStroke(Stream().cmd(108, V(4)))},
      {"SetStrokeEnd tip", firstStroke(Stream().cmd(109, V(1).text("tip")))},
      {"SetStrokeCap SQUARE", firstStroke(Stream().cmd(110, V(3)))},
      {"SetStrokeOffset -1pt", firstStroke(Stream().cmd(113, V(1).s(-25400)))},
      {"SetFill GRADIENT 45 ABSANGLE RAMP LOG",
       Stream().cmd(100, Stream().cmd(103, V(2).s(45000).v(3).block(V(0)).v(1).block(V(2))))},
      {"SetFill GRADIENT 45 RAMP LOG",
       Stream().cmd(100, Stream().cmd(103, V(2).s(45000).v(3).block(V(1)).v(1).block(V(4))))},
      {"SetFill SHAPE 1pt STROKENUMBER 0",
       firstStroke(Stream().cmd(103, V(4).v(2).block(V(2).v(25400)).v(1).block(V(2))))},
      {"SetFill SHAPE 1pt RAMP mine FILL",
       Stream().cmd(100, Stream().cmd(103, V(4).v(2).block(V(2).v(25400)).v(1).block(V(1).text("mine"))))},
      {"SetFill BASIC", Stream().cmd(100, Stream().cmd(103, V(1)))},
      {"SetFPattern PATTERN 0F0f0F0F0F0F0FZ1",
       Stream().cmd(100, Stream().cmd(104, V(2).v(8).v(8).raw({15, 15, 15, 15, 15, 15, 15, 1})))},
      {"SetFPattern", Stream().cmd(100, Stream().cmd(104, V(1)))},
      {"SetFPatternStyle Dots", Stream().cmd(100, Stream().cmd(5, Stream().block(Stream().text("Dots"))))},
      {"SetTrapping SPREAD 1pt", Stream().cmd(100, Stream().cmd(118, V(4).v(25400)))},
      {"SetTrapping KNOCKOUT FILL", Stream().cmd(100, Stream().cmd(118, V(1)))},
      {"SetColor CMYK 0 0 0 100 COLORNUMBER 1 FILL",
       Stream().cmd(100, Stream().cmd(102, V(2).block().block(Stream().cmd(111, cmyk))))},
      {"SetColor CMYK 0 0 0 100 COLORNUMBER 1",
       Stream().cmd(100, Stream().cmd(102, V(2).block().block(Stream().cmd(111, cmyk))))},
      {"SetColor RGB 0 0 0 CMYK 0 0 0 100", Stream().cmd(100, Stream().cmd(111, cmyk))},
      {"SetColor GRAY 50 TINT 50 OVERPRINT SPOT",
       Stream().cmd(100, Stream().cmd(111, colorDefinition(3, {0, 0, 0, 2500}, 5000, 3, {5000})))},
      {"SetColor CMYK 0 0 0 700 TINT 200", Stream().cmd(100, Stream().cmd(111, cmyk))},
      {"SetColorStyle Brand STROKENUMBER 0", firstStroke(Stream().cmd(4, Stream().block(Stream().text("Brand"))))},
      {"SetColorStyle Brand", Stream().cmd(100, Stream().cmd(4, Stream().block(Stream().text("Brand"))))},
      {"SetColorTint 50 FILL", Stream().cmd(100, Stream().cmd(112, V(5000)))},
      {"SetColorTint 50", Stream().cmd(100, Stream().cmd(112, V(5000)))},
      {"SetColorBlend SOLID 25", Stream().cmd(100, Stream().cmd(119, V(2).v(2500)))},
      {"SetColorBlend NONE STROKENUMBER 0", firstStroke(Stream().cmd(119, V(1)))},
      {"SetScreen 0", Stream().cmd(114, V(0))},
      {"SetScreen 1 DEFAULT DEFAULT DOT", Stream().cmd(114, V(1).block(Stream().cmd(115).cmd(116).cmd(117, V(2))))},
      {"SetScreen 1 133 45 round",
       Stream().cmd(114,
                    V(1).block(Stream().cmd(115, V(13300)).cmd(116, Stream().s(45000)).cmd(117, V(1).text("round"))))},
      {"SetStrokeCount 2", Stream().cmd(101, V(2).block().block())},
      {"SetColorCount 2 FILL", Stream().cmd(100, Stream().cmd(102, V(2).block().block()))},
      {"SetColorCount 2", Stream().cmd(100, Stream().cmd(102, V(2).block().block()))},
  };
  // Every row gets a box of its own, because the commands merge: on a shared box the items of
  // earlier rows would still be in the stream.
  for (const auto &row : rows) {
    Object *box = paintedBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(run(row.line), 1) << row.line << ": error " << error();
    EXPECT_EQ(streamOf(box->fsd), row.expected.bytes) << row.line;
  }
}

TEST_F(PaintCommands, AStrokeWeightReboundsTheBoxAndUndoRestoresTheBytes) {
  // The box starts with an unrelated item, so the test also shows that the stroke is added behind
  // it and that undo brings back a stream that was not empty.
  Object *box = paintedBox(Stream().cmd(126, V(1)));
  const std::vector<uint8_t> before = streamOf(box->fsd);
  // The refresh bits are global and drawing the box may have set some. Clearing them here means
  // that what is read below comes from this one command.
  RefreshFlags = 0;
  ASSERT_EQ(run("SetStrokeWeight 4pt" + id(box)), 1);
  const std::vector<uint8_t> after = streamOf(box->fsd);
  EXPECT_EQ(after, Stream().cmd(126, V(1)).cmd(101, V(1).block(Stream().cmd(106, V(1).v(101600)))).bytes);
  // The line weighs 4pt, which is 4 * 25400 = 101600, and the display box has to reach that far
  // beyond the coordinate box on the right.
  EXPECT_EQ(box->displaybox.right - box->coordbox.right, 101600) << "the bounds follow the stroke";
  EXPECT_EQ(RefreshFlags & REFRESH_FILLSTROKE, 0u) << "a weight is not shown on the palette";

  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(streamOf(box->fsd), before);
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(streamOf(box->fsd), after);

  // Cleared again so that the bit found below can only come from the style command, not from the
  // undo and redo before it.
  RefreshFlags = 0;
  ASSERT_EQ(run("SetColorStyle Brand" + id(box)), 1);
  EXPECT_NE(RefreshFlags & REFRESH_FILLSTROKE, 0u);
}

// The steps build on one another: each command meets the stream that the one before it left, so a
// step moved or removed changes what the later checks see.
TEST_F(PaintCommands, MergesKeepWhatTheyDoNotAddress) {
  const Stream definition = Stream().cmd(111, colorDefinition(0, {0, 0, 0, 0}, 10000, 2, {}));
  const Stream brand = Stream().cmd(4, Stream().block(Stream().text("Brand")));
  // The loose value in front belongs to no command and has to survive the merge. The colour holds
  // a definition and a separate tint item of 10, and that tint is the mark by which the first
  // colour is recognised further down.
  const Stream fill = Stream().v('x').cmd(100, Stream().cmd(102, V(1).block(Stream(definition).cmd(112, V(10)))));
  Object *box = paintedBox(Stream(fill).cmd(101, V(1).block(Stream().cmd(106, V(1).v(7)))));

  // The reference has to land in the slot of the definition, ahead of the tint item, while the
  // tint, the stroke and the loose value stay as they were.
  ASSERT_EQ(run("SetColorStyle Brand FILL COLORNUMBER 0"), 1);
  EXPECT_EQ(streamOf(box->fsd), Stream()
                                    .v('x')
                                    .cmd(100, Stream().cmd(102, V(1).block(Stream(brand).cmd(112, V(10)))))
                                    .cmd(101, V(1).block(Stream().cmd(106, V(1).v(7))))
                                    .bytes)
      << "a style reference takes the place of the definition";

  // Grows the list to two, paints the second stroke and shrinks the list again. The second stroke
  // has to go along with its weight.
  ASSERT_EQ(run("SetStrokeCount 2"), 1);
  ASSERT_EQ(run("SetStrokeWeight 1pt STROKENUMBER 1"), 1);
  ASSERT_EQ(run("SetStrokeCount 1"), 1);
  EXPECT_EQ(readRecord(streamOf(box->fsd).data(), static_cast<uint32_t>(streamOf(box->fsd).size())).strokecount, 1);
  const std::vector<uint8_t> oneStroke = streamOf(box->fsd);
  // The command still answers 1. This differs from STROKENUMBER 1 on an empty FSD, which makes the
  // list longer: two is the largest count that SetStrokeCount takes, so number 4 can never have a
  // stroke.
  ASSERT_EQ(run("SetStrokeWeight 1pt STROKENUMBER 4"), 1);
  EXPECT_EQ(streamOf(box->fsd), oneStroke) << "a stroke beyond the list changes nothing";

  ASSERT_EQ(run("SetColorCount 3 FILL"), 1);
  FillStrokeEdit record = readRecord(streamOf(box->fsd).data(), static_cast<uint32_t>(streamOf(box->fsd).size()));
  EXPECT_EQ(record.fill.colors[0].tint, 10) << "the first colour stays";
  // Gives the second colour a value of its own, so that its loss can be seen once the count goes
  // back to one.
  ASSERT_EQ(run("SetColor WHITE FILL COLORNUMBER 1"), 1);
  ASSERT_EQ(run("SetColorCount 1 FILL"), 1);
  record = readRecord(streamOf(box->fsd).data(), static_cast<uint32_t>(streamOf(box->fsd).size()));
  EXPECT_EQ(record.fill.colors[0].tint, 10);
  // The record can be read past its colour count. The slot has to give CMYK again and not what
  // SetColor WHITE put there.
  EXPECT_EQ(record.fill.colors[1].model, FSMODEL_CMYK) << "the second colour went";

  // A new object style replaces the paint but keeps the switches and mask.
  CommandStringBuilder *b = TV_BeginCommandString();
  // These three items are the ones that must outlive a new object style. The stream below adds
  // others behind them, and all of those have to vanish.
  const Stream kept = Stream().cmd(126, V(0)).cmd(120, Stream().cmd(121, V(2))).cmd(127, V(1));
  const Stream paint = Stream(kept).cmd(100).cmd(114, V(0)).cmd(118, V(1)).cmd(119, V(1)).cmd(5).cmd(6);
  const Stream style = Stream().cmd(3, Stream().block(Stream().text("S")));
  // Called directly, without a command line. It writes the merged stream into the builder, with
  // the new item 3 first and the kept items after it in their old order.
  setfs_recursive(b, paint.data(), paint.size(), -1, -1, 3, style.size(), style.data(), 0xFFFF);
  uint32_t length = 0;
  uint8_t *bytes = TV_EndCommandString(b, &length);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + length),
            (Stream(style).cmd(126, V(0)).cmd(120, Stream().cmd(121, V(2))).cmd(127, V(1)).bytes));
  // The finished byte string belongs to the caller, so it is freed here after the comparison has
  // copied it.
  TV_MFree(bytes);
}

TEST_F(PaintCommands, FilledAndStrokedSwitchObjectFlagsAsOneStep) {
  Object *box = paintedBox();
  ASSERT_EQ(run("Filled ON"), 1);
  // Taken after Filled ON, so the starting state is known whatever a new box comes with. The two
  // undos below have to lead back to exactly this value.
  const uint32_t flags = box->flags;
  ASSERT_NE(flags & OBFLAG_FILLED, 0u);
  ASSERT_EQ(run("Filled OFF"), 1);
  EXPECT_EQ(box->flags & OBFLAG_FILLED, 0u);
  ASSERT_EQ(run("Stroked TOGGLE"), 1);
  // The exclusive or flips the one bit, so the check holds whether the new box was stroked or not.
  EXPECT_EQ(box->flags & OBFLAG_STROKED, (flags & OBFLAG_STROKED) ^ OBFLAG_STROKED);
  // Two undos take back the toggle and then Filled OFF, which shows that each command made one
  // step. The step of Filled ON stays.
  ASSERT_EQ(run("Undo"), 1);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(box->flags, flags);
  EXPECT_TRUE(streamOf(box->fsd).empty()) << "the object's own switch is its flag";

  for (const char *line : {"Filled", "Filled MAYBE", "Stroked 1"}) {
    EXPECT_EQ(run(line), 0) << line;
    EXPECT_EQ(error(), 2u) << line;
  }
}

TEST_F(PaintCommands, BadWordsAreRefusedAndChangeNothing) {
  Object *box = paintedBox();
  // The lines fail in different ways: counts outside the range, missing words, unknown words and
  // lists of the wrong length. A stroke pattern of 15 digits is refused where 16 are taken, and
  // DASH 1 3 1 1 announces three further lengths but gives two.
  for (const char *line :
       {"SetStrokeCount 3", "SetStrokeCount 0", "SetStroke PATTERN 101010101010101", "SetStroke DASH 1 3 1 1",
        "SetColor TRUMATCH", "SetColor CMYK 0 0 0", "SetColor LIBRARY x", "SetStrokeJoin", "SetStrokeJoin MITER",
        "SetTrapping CHOKE", "SetColorCount 0", "SetScreen 2 1 2 DOT", "SetStrokeWeight", "SetObjectStyle",
        "SetFPattern PATTERN 123", "SetColorTint", "SetColorBlend"}) {
    EXPECT_EQ(run(line), 0) << line;
    EXPECT_EQ(error(), 2u) << line;
  }
  // All the lines ran against the same box, so one look at the end covers the whole list.
  EXPECT_TRUE(streamOf(box->fsd).empty());
  // OVERPRINT is a word the command knows, so this is no syntax error: the line answers 0 but
  // leaves no error number.
  EXPECT_EQ(run("SetColor OVERPRINT"), 0) << "no model";
  EXPECT_EQ(error(), 0u);
}

// Walks the point of failure through the whole command. Each round lets one more allocation
// succeed than the round before, until the command gets through. After each failed round both
// boxes and the undo count have to be as they were.
TEST_F(PaintCommands, AStepThatRunsOutOfMemoryTakesItsChangesBack) {
  // The fill and stroke commands and the mask commands share the step.
  for (const char *command : {"SetStrokeWeight 3pt", "SetMask BASIC"}) {
    SCOPED_TRACE(command);
    // The two boxes get different items, so bytes put back into the wrong box would show.
    Object *first = paintedBox(Stream().cmd(126, V(1)));
    Object *second = paintedBox(Stream().cmd(127, V(1)));
    const std::vector<uint8_t> firstBefore = streamOf(first->fsd), secondBefore = streamOf(second->fsd);
    const std::string line =
        std::string(command) + " OBJECTIDLIST 2 " + std::to_string(first->id) + " " + std::to_string(second->id);
    const uint16_t steps = document->undocount;
    int32_t answer = 0;
    // The limit of 200 ends the loop if the command never succeeds; the assertion after it then
    // reports that.
    for (int32_t allowed = 0; allowed < 200 && !answer; ++allowed) {
      OS_TestFailAllocationsAfter(allowed);
      answer = run(line);
      // The failing has to be switched off before anything else runs, because the checks below
      // allocate memory too.
      OS_TestFailAllocationsAfter(-1);
      // Once the command succeeds the streams are meant to differ, so the checks for restored
      // bytes must be skipped.
      if (answer) break;
      EXPECT_EQ(streamOf(first->fsd), firstBefore) << allowed;
      EXPECT_EQ(streamOf(second->fsd), secondBefore) << allowed;
      EXPECT_EQ(document->undocount, steps) << allowed;
    }
    ASSERT_EQ(answer, 1);
    // The second box is the last one in the list, so a change in it shows that the command went
    // through to the end.
    EXPECT_NE(streamOf(second->fsd), secondBefore);
  }
}

TEST_F(PaintCommands, TextTargetsRewriteTheCommandCapture) {
  EXPECT_EQ(run("SetStrokeWeight 1pt UNDERLINE"), 0) << "no capture: nothing the line could paint";
  EXPECT_EQ(error(), 1010u) << "No Selection";
  // Item 34 is what UNDERLINE addresses. It has three values of its own, and the paint of the
  // underline has to be added after them inside the same item.
  const Stream text = Stream().v('a').cmd(34, V(1).v(0).s(-3));
  // Item 68 is what BULLET addresses. Its paint sits in a block at the end, so a bullet command
  // has to change the inside of that block and leave the outer level alone.
  capture(Stream(text).cmd(68, V(2).raw({7, 8}).block(Stream().cmd(126, V(1)))));
  // Paint for the text itself goes to the top level, in front of the first character, so that it
  // applies from there on. The item 126 inside the bullet has to keep its value of 1.
  ASSERT_EQ(run("Filled TOGGLE TEXT"), 1);
  EXPECT_EQ(captured(), Stream()
                            .cmd(126, V(0))
                            .v('a')
                            .cmd(34, V(1).v(0).s(-3))
                            .cmd(68, V(2).raw({7, 8}).block(Stream().cmd(126, V(1))))
                            .bytes)
      << "TOGGLE is OFF for text";

  // The two targets are changed one after the other and checked together, which shows that neither
  // command disturbs the other's item or the text paint set before.
  ASSERT_EQ(run("SetStrokeWeight 1pt UNDERLINE"), 1);
  ASSERT_EQ(run("Filled OFF BULLET"), 1);
  EXPECT_EQ(captured(), Stream()
                            .cmd(126, V(0))
                            .v('a')
                            .cmd(34, V(1).v(0).s(-3).cmd(101, V(1).block(Stream().cmd(106, V(1).v(25400)))))
                            .cmd(68, V(2).raw({7, 8}).block(Stream().cmd(126, V(0))))
                            .bytes);
  const std::vector<uint8_t> before = captured();
  // The answer is 1 although there is nothing to paint: a capture exists, and that is what tells
  // this case from the first line of the test.
  EXPECT_EQ(run("SetStrokeWeight 1pt SHADOW"), 1);
  EXPECT_EQ(captured(), before) << "a command the capture lacks changes nothing";
  // The test put the handle there and takes it away again. Clearing the pointer keeps the document
  // from holding on to freed memory.
  TV_MHFree(document->commandcapture);
  document->commandcapture = nullptr;
}

TEST_F(PaintCommands, CellTargetsNeedCellsAndNoStyleTag) {
  Object *box = paintedBox();
  ASSERT_EQ(run("DrawTable 1 3 4 4 ROWS 2 COLUMNS 2 PAGE 1"), 1) << errorText();
  Object *table = talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
  ASSERT_NE(table, nullptr);
  const std::vector<uint8_t> boxBefore = streamOf(box->fsd);
  // The rows pair each target word with the index of the cell's FSD: 0 for the fill, then 1 to 4
  // for top, bottom, left and right. A box has no cells, and a table named without CELLINDEX has
  // none chosen, so both give error 1010.
  const struct {
    std::string line;
    int32_t answer;
    uint32_t error;
    uint16_t border;  // of cell 0 0 that the line paints
  } rows[] = {
      {"SetStrokeWeight 1pt CELLTOP" + id(box), 0, 1010, 1},
      {"SetFill CELLFILL BASIC" + id(box), 0, 1010, 0},
      {"SetColorTint 50 CELLRIGHT" + id(table), 0, 1010, 4},
      {"SetStrokeWeight 1pt CELLBOTTOM CELLINDEX 0 0" + id(table), 1, 0, 2},
      {"SetColorTint 50 CELLLEFT CELLINDEX 0 0" + id(table), 1, 0, 3},
  };
  for (const auto &row : rows) {
    // Looked up afresh for every row, since each row watches another border of the cell.
    FSD *cell = TABLE_CellFSD(table, 0, 0, row.border);
    ASSERT_NE(cell, nullptr) << row.line;
    const std::vector<uint8_t> cellBefore = streamOf(*cell);
    const uint16_t steps = document->undocount;
    // Rows that succeed expect error 0, so a number left by an earlier row must not be there.
    clearError();
    EXPECT_EQ(run(row.line), row.answer) << row.line;
    EXPECT_EQ(error(), row.error) << row.line << ": a line that can paint no cell says No Selection";
    // The answer is 0 or 1 and so is also the number of undo steps the line may add: a refused
    // line leaves none.
    EXPECT_EQ(document->undocount, steps + row.answer) << row.line;
    EXPECT_EQ(streamOf(*cell) != cellBefore, row.answer == 1) << row.line;
  }
  EXPECT_EQ(streamOf(box->fsd), boxBefore) << "a cell target never paints the object";
  clearError();
  // A style tag has no cells, so the two words cannot go together. The line is refused without an
  // error number.
  EXPECT_EQ(run("SetStrokeWeight 1pt CELLTOP STYLETAG Brand"), 0);
  EXPECT_EQ(error(), 0u);
}

// The road end to end: a colour style defined by script paints a box, and
// undo and redo move between the two paints.
class PaintScript : public ProgramTest {
 protected:
  // The paint of a new box on page 1, solid as drawn, after the command
  // line given the box's OBJECTID; a zero record when either fails.
  FillStrokeEdit newBoxPaintedBy(const std::string &line) {
    if (run("DrawBox 1i 1i 3i 2i PAGE 1") != 1) return failed("DrawBox");
    // The result of DrawBox is the new object's number. It has to be read before another command
    // runs and sets a result of its own.
    const std::string box = std::to_string(resultInt());
    Object *object = talvenor::vlm::objectOfId(box.c_str());
    if (!object) return failed("no box");
    // Confirms the starting point. The callers want to see a solid fill replaced, which would
    // prove nothing if the box had begun without one.
    std::vector<uint8_t> paint = streamOf(object->fsd);
    EXPECT_EQ(readRecord(paint.data(), static_cast<uint32_t>(paint.size())).fill.style, TVD_FILL_SOLID)
        << "a new box is solid";
    if (run(line + " OBJECTID " + box) != 1) return failed(line);
    paint = streamOf(object->fsd);
    return readRecord(paint.data(), static_cast<uint32_t>(paint.size()), &CurDocument->le);
  }

 private:
  // ASSERT macros cannot be used in a function that returns a value. This records the failure and
  // hands back a zero record, so the caller goes on to its own checks.
  static FillStrokeEdit failed(const std::string &what) {
    ADD_FAILURE() << what << " failed";
    return {};
  }
};

TEST_F(PaintScript, AColourStyleDefinedByScriptPaintsABoxWithUndo) {
  ASSERT_EQ(run("NewDocument Book"), 1);
  ASSERT_EQ(run("NewMasterPage Main 8.5i 11i"), 1);
  ASSERT_EQ(run("NewStyleTag Brand COLOR"), 1);
  // The commands that give the style its colour stand between BEGINSTYLETAG and ENDSTYLETAG, and
  // SetColor also names the tag it writes to.
  ASSERT_EQ(run("BEGINSTYLETAG"), 1);
  ASSERT_EQ(run("SetColor CMYK 0 100 80 10 STYLETAG Brand"), 1);
  ASSERT_EQ(run("ENDSTYLETAG"), 1);
  EXPECT_EQ(styleTagData("Brand"),
            Stream().cmd(111, colorDefinition(0, {0, 10000, 8000, 1000}, 10000, 7, {0, 10000, 8000, 1000})).bytes)
      << "a colour style holds its colour at its own level, not in a fill";
  ASSERT_EQ(run("DrawBox 1i 1i 3i 2i PAGE 1"), 1);
  Object *box = talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
  ASSERT_NE(box, nullptr);
  const std::vector<uint8_t> before = streamOf(box->fsd);

  ASSERT_EQ(run("SetColorStyle Brand FILL"), 1);
  const std::vector<uint8_t> after = streamOf(box->fsd);
  const FillStrokeEdit record = readRecord(after.data(), static_cast<uint32_t>(after.size()), &CurDocument->le);
  EXPECT_EQ(nameOf(record.fill.colors[0].name), "Brand");
  // Equality, not a bit test: no other flag may come along with the reference.
  EXPECT_EQ(record.fill.colors[0].flags, FSCOLOR_NAMED);
  EXPECT_EQ(record.fill.colors[0].process[1], 10000) << "the values come from the style";
  EXPECT_EQ(record.fill.colors[0].process[2], 8000);
  EXPECT_EQ(record.fill.colors[0].process[3], 1000);

  // Clears the flag behind the program's back, so that Filled ON has something to change. This
  // makes no undo step, which matters for the count of undos below.
  box->flags &= ~OBFLAG_FILLED;
  ASSERT_EQ(run("Filled ON"), 1);
  EXPECT_NE(box->flags & OBFLAG_FILLED, 0u);
  ASSERT_EQ(run("GetColors names"), 1);
  EXPECT_EQ(resultInt(), 3);

  // The first undo takes back Filled ON and the second the colour style. The single redo then
  // brings back the style alone, which is what the saved bytes hold.
  ASSERT_EQ(run("Undo"), 1);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(streamOf(box->fsd), before);
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(streamOf(box->fsd), after);
}

// A new box carries a solid fill item of its own; a fill style set by script
// must win over it, with or without the FILL word.
TEST_F(PaintScript, AFillStyleSetByScriptReplacesTheNewBoxsSolidFill) {
  ASSERT_EQ(run("NewDocument Book"), 1);
  ASSERT_EQ(run("NewMasterPage Main 8.5i 11i"), 1);
  // The rows give the same gradient with and without FILL and expect the same record, so the word
  // may be left out.
  const struct {
    const char *words;
    uint16_t style;
    uint16_t ramp;
  } rows[] = {
      {"GRADIENT 45 RAMP LOG", TVD_FILL_LINEAR, FSRAMP_LOG},
      {"GRADIENT 45 RAMP LOG FILL", TVD_FILL_LINEAR, FSRAMP_LOG},
      {"SHAPE 1pt RAMP SIN", TVD_FILL_SHAPE, FSRAMP_SIN},
  };
  for (const auto &row : rows) {
    // Each row paints a box of its own, so no row can pass on the fill left by the one before.
    const FillStrokeEdit record = newBoxPaintedBy(std::string("SetFill ") + row.words);
    EXPECT_EQ(record.fill.style, row.style) << row.words;
    EXPECT_EQ(record.fill.ramp, row.ramp) << row.words;
    EXPECT_EQ(record.strokes[0].fill.style, TVD_FILL_SOLID) << row.words << ": the stroke keeps its fill";
  }
}

// The colour commands without FILL paint the new box's fill, whose own
// colour items a reader meets after anything at the top level.
TEST_F(PaintScript, AColourSetByScriptWithoutFillReplacesTheNewBoxsColour) {
  ASSERT_EQ(run("NewDocument Book"), 1);
  ASSERT_EQ(run("NewMasterPage Main 8.5i 11i"), 1);
  // The two ways of giving a tint are kept apart. SetColorTint 50 is stored as the colour's tint,
  // 5000. TINT 50 within SetColor is worked into the process values, so magenta 10000 * 5000 /
  // 10000 gives 5000 while the colour's tint stays 10000.
  const struct {
    const char *words;
    uint16_t tint;
    uint16_t magenta;
  } rows[] = {
      {"SetColorTint 50", 5000, 0},
      {"SetColor CMYK 0 100 0 0", 10000, 10000},
      {"SetColor CMYK 0 100 0 0 TINT 50 COLORNUMBER 0", 10000, 5000},
  };
  for (const auto &row : rows) {
    const FillStrokeEdit record = newBoxPaintedBy(row.words);
    EXPECT_EQ(record.fill.colors[0].tint, row.tint) << row.words;
    EXPECT_EQ(record.fill.colors[0].process[1], row.magenta) << row.words;
    // The magenta of the stroke has to stay at 0, so a colour written to both the fill and the
    // stroke would be caught here.
    EXPECT_EQ(record.strokes[0].fill.colors[0].process[1], 0) << row.words << ": the stroke keeps its colour";
  }
}

TEST_F(PaintScript, AStyleTagsPaintIsEditedByScriptWithUndo) {
  ASSERT_EQ(run("NewDocument Book"), 1);
  ASSERT_EQ(run("NewStyleTag Frame OBJECT"), 1);
  // Reads the tag anew on every call, so each comparison sees what the last command, undo or redo
  // left.
  auto data = [] { return styleTagData("Frame"); };
  // Checks that the tag exists. A tag without any bytes passes too, since the optional then holds
  // an empty list.
  ASSERT_TRUE(data());
  const std::optional<std::vector<uint8_t>> before = data();
  ASSERT_EQ(run("SetStrokeWeight 2pt STYLETAG Frame"), 1);
  const std::optional<std::vector<uint8_t>> after = data();
  // The bytes are the same as for an object: the command merges into a style tag's data as it does
  // into an FSD.
  EXPECT_EQ(after, firstStroke(Stream().cmd(106, V(1).v(50800))).bytes);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(data(), before);
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(data(), after);
  // An unknown tag is refused with an error number of its own instead of being made.
  EXPECT_EQ(run("SetStrokeWeight 2pt STYLETAG Nothing"), 0);
  EXPECT_EQ(error(), 1006u);
}

TEST_F(PaintCommands, LibraryColoursArePaintedByTheirProcessValues) {
  // The lookup uses capitals and the command below uses small letters, so the names have to match
  // without regard to case.
  ASSERT_NE(talvenor::vlm::libraryColor("VLMBASIC", "Deep Red", nullptr), nullptr)
      << "the program's own library is read at start-up";
  Object *box = paintedBox();
  ASSERT_EQ(run("SetColor LIBRARY vlmbasic \"deep red\" FILL"), 1);
  std::vector<uint8_t> stream = streamOf(box->fsd);
  FillStrokeEdit record = readRecord(stream.data(), static_cast<uint32_t>(stream.size()));
  // This is a reference into the record, which is filled again further down. The checks on this
  // colour therefore have to come before that.
  const ColorEdit &color = record.fill.colors[0];
  EXPECT_EQ(color.model, FSMODEL_LIBRARY);
  // These values show that the library was found, even though the id stored in the record is one
  // letter short.
  EXPECT_EQ(std::vector<uint16_t>(color.process, color.process + 4), (std::vector<uint16_t>{0, 10000, 8000, 1000}));
  EXPECT_STREQ(color.values.library.id, "vlmbasi") << "the words as given, cut to the record";
  EXPECT_STREQ(color.values.library.name, "deep red");

  // An unknown library is no error: the command answers 1 and writes a colour whose process values
  // are all zero.
  ASSERT_EQ(run("SetColor LIBRARY nowhere red FILL"), 1);
  stream = streamOf(box->fsd);
  record = readRecord(stream.data(), static_cast<uint32_t>(stream.size()));
  EXPECT_EQ(std::vector<uint16_t>(record.fill.colors[0].process, record.fill.colors[0].process + 4),
            (std::vector<uint16_t>{0, 0, 0, 0}));
}

// Paint lines ending in USE or SAVE change the default text attributes,
// which need no document: the program runs here without one.
class DefaultTextPaint : public ProgramTest {
 protected:
  // Goes through the global data on each call, so after a restart it gives the new program's
  // attributes and not the old ones.
  static const TextAttributes &defaults() { return *gd->textdefaults; }
  // Joins all four words of bits, so the result is zero exactly when no attribute is marked as
  // mixed or as defined.
  static uint32_t marks() {
    const TextAttributes &d = defaults();
    return d.mixedBits[0] | d.mixedBits[1] | d.definedBits[0] | d.definedBits[1];
  }
  // The words of the kept line of the default text paint; none without it.
  static std::vector<std::string> keptLine() {
    int32_t count = 0;
    char **words = nullptr;
    if (!TV_GetAppArgCV(vlmApp, "TEXTPAINT", &count, &words)) return {};
    return std::vector<std::string>(words, words + count);
  }
  // Writes two small hexadecimal digits for each byte, the form in which the kept line holds
  // paint.
  static std::string hexOf(const Stream &stream) {
    std::string text;
    for (uint8_t byte : stream.bytes) {
      char pair[3];
      std::snprintf(pair, sizeof pair, "%02x", byte);
      text += pair;
    }
    return text;
  }
};

TEST_F(DefaultTextPaint, EachPaintLineWithUseChangesItsTargetsDefaultPaint) {
  ASSERT_EQ(CurDocument, nullptr);
  using Read = int32_t (*)(const TextAttributes &);
  // Each row brings its own way to read the one value it changes. The lambdas capture nothing, so
  // they can be held as plain function pointers. Percentages are read back in hundredths, 40% as
  // 4000.
  const struct {
    const char *line;
    const char *target;
    Read read;
    int32_t expected;
  } rows[] = {
      {"SetColorTint 40% COLORNUMBER 0 FILL TEXT USE", "TEXT",
       [](const TextAttributes &t) -> int32_t { return t.textPaint.fill.colors[0].tint; }, 4000},
      {"SetColorStyle Red COLORNUMBER 0 FILL TEXT USE", "TEXT",
       [](const TextAttributes &t) -> int32_t { return nameOf(t.textPaint.fill.colors[0].name) == "Red"; }, 1},
      {"Filled OFF TEXT USE", "TEXT", [](const TextAttributes &t) -> int32_t { return t.textPaint.filled; }, 0},
      {"Stroked ON TEXT USE", "TEXT", [](const TextAttributes &t) -> int32_t { return t.textPaint.stroked; }, 1},
      {"SetStrokeWeight 2pt STROKENUMBER 0 TEXT USE", "TEXT",
       [](const TextAttributes &t) -> int32_t { return t.textPaint.strokes[0].weight; }, 50800},
      {"SetFill GRADIENT 45 TEXT USE", "TEXT",
       [](const TextAttributes &t) -> int32_t { return t.textPaint.fill.style; }, 2},
      {"SetStrokeCap ROUND UNDERLINE USE", "UNDERLINE",
       [](const TextAttributes &t) -> int32_t { return t.underlinePaint.strokes[0].cap; }, 2},
      {"SetTrapping OVERPRINT SHADOW USE", "SHADOW",
       [](const TextAttributes &t) -> int32_t { return t.shadowPaint.fill.trapping; }, 2},
      {"SetColorTint 25% COLORNUMBER 0 FILL BULLET USE", "BULLET",
       [](const TextAttributes &t) -> int32_t { return t.bulletPaint.fill.colors[0].tint; }, 2500},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.line);
    // If the default already had the expected value, the row would pass without the command doing
    // anything.
    ASSERT_NE(row.read(defaults()), row.expected) << "the line changes nothing";
    EXPECT_EQ(run(row.line), 1) << errorText();
    EXPECT_EQ(error(), 0u) << errorText();
    EXPECT_EQ(row.read(defaults()), row.expected);
    EXPECT_EQ(marks(), 0u) << "the defaults are neither mixed nor marked";
    const std::vector<std::string> kept = keptLine();
    EXPECT_NE(std::find(kept.begin(), kept.end(), row.target), kept.end()) << "kept for the settings";
  }
  // The rows share one set of defaults, so a second pass checks that no later line has undone an
  // earlier one: the gradient, for example, must leave the text tint at 4000.
  for (const auto &row : rows) EXPECT_EQ(row.read(defaults()), row.expected) << row.line << " stays";
  EXPECT_EQ(CurDocument, nullptr);
}

TEST_F(DefaultTextPaint, WithoutUseOrSaveATextPaintLineNeedsADocument) {
  // A copy, not a reference, so that it still holds the old tint if the refused line were to
  // change the defaults.
  const TextAttributes before = defaults();
  EXPECT_EQ(run("SetColorTint 40% COLORNUMBER 0 FILL TEXT"), 0);
  EXPECT_EQ(error(), 1000u) << "No Document";
  EXPECT_EQ(defaults().textPaint.fill.colors[0].tint, before.textPaint.fill.colors[0].tint);
  // With another word behind it USE no longer counts, and the line needs a document again.
  EXPECT_EQ(run("SetColorTint 40% COLORNUMBER 0 FILL TEXT USE NOW"), 0) << "USE is the last word or none";
  EXPECT_EQ(keptLine(), std::vector<std::string>{});
}

// The later line of a target takes the place of the earlier in the kept
// line; the settings file gives the next start the same paint.
TEST_F(DefaultTextPaint, SavedPaintIsTheDefaultAfterARestart) {
  // The order of the four lines matters. Two tints for the same target show that the later one
  // wins, and the style set between them shows that a later line merges with what is kept and does
  // not wipe it out.
  ASSERT_EQ(run("SetColorTint 30% COLORNUMBER 0 FILL TEXT SAVE"), 1) << errorText();
  ASSERT_EQ(run("SetStrokeWeight 3pt UNDERLINE SAVE"), 1) << errorText();
  ASSERT_EQ(run("SetColorStyle Red COLORNUMBER 0 FILL TEXT SAVE"), 1) << errorText();
  ASSERT_EQ(run("SetColorTint 60% COLORNUMBER 0 FILL TEXT SAVE"), 1) << errorText();
  const std::vector<std::string> kept = keptLine();
  EXPECT_EQ(std::count(kept.begin(), kept.end(), "TEXT"), 1) << "one pair a target";
  // Ends the program and starts it again within the test, so the values below can only come from
  // what was saved.
  VLM_TestEndProgram();
  ASSERT_NE(start(), nullptr) << said();
  EXPECT_EQ(defaults().textPaint.fill.colors[0].tint, 6000);
  // The last line for TEXT set nothing but a tint, so the style from the line before it has to be
  // in the kept pair as well.
  EXPECT_EQ(nameOf(defaults().textPaint.fill.colors[0].name), "Red");
  EXPECT_EQ(defaults().underlinePaint.strokes[0].weight, 3 * 25400);
  EXPECT_EQ(marks(), 0u);
}

// The settings file may be edited by hand: words that do not read are
// passed over, and only paint is taken from the digits.
TEST_F(DefaultTextPaint, AKeptLineGivesPaintAloneAndPassesOverWhatDoesNotRead) {
  // Makes sure that the shadow is filled at first, so that the 0 found after the restart must have
  // come from the file.
  ASSERT_EQ(defaults().shadowPaint.filled, 1);
  const std::string font = defaults().fontName;
  // A typeface command is put in front of the paint item. The reader has to leave it out and still
  // reach the item behind it.
  const Stream painted = Stream().cmd(TEXT_TYPEFONT, Stream().raw({'C', 'o', 'u', 'r'})).cmd(126, V(0));
  const std::string file = preferencesFile("Vellumet5");
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  {
    // The stream is closed at the end of this block, which puts the text on disk before the
    // program starts again and reads it.
    std::ofstream out(file);
    // The pairs fail in turn: zz is not hexadecimal, 123 has an odd number of digits, NOSUCH is no
    // target, and the last TEXT has nothing after it. The good SHADOW pair stands among them, so
    // the reader has to go on after a bad pair.
    out << PREFERENCEFILE_HEADER << "\nTEXTPAINT TEXT zz UNDERLINE 123 NOSUCH 00 SHADOW " << hexOf(painted)
        << " TEXT\n";
  }
  // The file is already written when the program ends, so the checks below also depend on the
  // ending program leaving that line as it is.
  VLM_TestEndProgram();
  ASSERT_NE(start(), nullptr) << said();
  EXPECT_EQ(defaults().shadowPaint.filled, 0) << "the paint is read";
  EXPECT_EQ(defaults().fontName, font) << "a text command among the paint is not";
  // Neither the unreadable pair for TEXT nor the lone word at the end may touch the text's own
  // paint.
  EXPECT_EQ(defaults().textPaint.filled, 1);
  EXPECT_EQ(marks(), 0u);
}

}  // namespace
