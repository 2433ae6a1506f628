// Text objects: the commands that place and change them, the purge of
// empty ones, their composition and placing of lines, their text edits
// with undo, and their kind handlers and host functions.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "shell/shell.h"
#include "tests/compose_fixture.h"
#include "text/text.h"

namespace {

TextObj &record(Object *object) { return *reinterpret_cast<TextObj *>(object); }

class TextObjects : public ComposeTest {
 protected:
  void SetUp() override {
    ComposeTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_NE(gd->textdefaults, nullptr);
    TV_strncpy(gd->textdefaults->fontName, fontName.c_str(), TEXT_NAMESIZE - 1);
  }

  // Items 0 and 1 of the text-effect extension, as its plug-in installs
  // them.
  static void installEffects(bool warp = true) {
    auto install = reinterpret_cast<VLMHost_TagFunc>(TV_FindModuleFunc(modfunctbl, VLMHOST_Install));
    for (uint32_t item = 0; item < (warp ? 2u : 1u); ++item) {
      const TagItem tags[] = {{VLMINSTALL_Kind, item},
                              {VLMINSTALL_Name, reinterpret_cast<uintptr_t>("TextMorph")},
                              {VLMINSTALL_SubKind, KIND_TEXTOBJ},
                              {TAG_END, 0}};
      ASSERT_EQ(install(tags), 1);
    }
  }

  Object *draw(const std::string &words) {
    if (run("DrawTextObj " + words) != 1) return nullptr;
    return talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
  }

  // A text object holding the items, on page 1 at the origin given.
  Object *withText(const std::string &at, const TextStream &body) {
    Object *object = draw(at);
    if (!object) return nullptr;
    EXPECT_EQ(Mwrite_textobjdata(object, body.bytes().data(), body.size()), 1);
    object->flags |= TEXTOBJ_STALE;
    return object;
  }

  std::vector<LineEntry> linesOf(Object *object) {
    TextObj &t = record(object);
    if (object->flags & TEXTOBJ_STALE) calculate_textobjltable(object, page1);
    const auto *entries = static_cast<const LineEntry *>(t.lines->data);
    return {entries, entries + t.linecount};
  }

  // The type sizes the text's commands set, in order.
  static std::vector<uint32_t> commandValues(Object *object, uint32_t code) {
    std::vector<uint32_t> values;
    const talvenor::vlm::TextBytes bytes = talvenor::vlm::textBytes(record(object).text);
    const uint8_t *cursor = bytes.items;
    int32_t left = bytes.length;
    talvenor::vlm::TextItem item{};
    while (talvenor::vlm::nextTextItem(cursor, left, item)) {
      if (item.character || item.code != code) continue;
      const uint8_t *p = item.payload;
      int32_t l = static_cast<int32_t>(item.length);
      uint32_t v = 0;
      TV_GetVNumL(&p, &l, &v);
      values.push_back(v);
    }
    return values;
  }

  // The value of a command in force at the first character: the last such
  // command before it, or `otherwise`.
  static uint32_t inForce(Object *object, uint32_t code, uint32_t otherwise) {
    uint32_t value = otherwise;
    const talvenor::vlm::TextBytes bytes = talvenor::vlm::textBytes(record(object).text);
    const uint8_t *cursor = bytes.items;
    int32_t left = bytes.length;
    talvenor::vlm::TextItem item{};
    while (talvenor::vlm::nextTextItem(cursor, left, item) && !item.character) {
      if (item.code != code) continue;
      const uint8_t *p = item.payload;
      int32_t l = static_cast<int32_t>(item.length);
      TV_GetVNumL(&p, &l, &value);
    }
    return value;
  }

  static int elementCount(MHandle path) {
    const talvenor::vlm::PathSpan span = talvenor::vlm::pathSpan(path);
    int n = 0;
    for (const uint8_t *at = span.begin; at && at < span.end; ++n) {
      uint16_t type = 0;
      std::memcpy(&type, at, 2);
      switch (type & PATH_TYPEMASK) {
        case PATH_MOVETO:
        case PATH_LINETO: at += 12; break;
        case PATH_CURVETO: at += 28; break;
        case PATH_CLOSECURVE: at += 20; break;
        default: at += 2; break;
      }
    }
    return n;
  }
};

// ====================================================== the commands

TEST_F(TextObjects, DrawTextObjWithOnlyXFailsWithInvalidParameter) {
  EXPECT_EQ(run("DrawTextObj 1"), 0);
  EXPECT_EQ(error(), 2u);
}

// 12 points with 2 points of automatic leading make a 14 point line whose
// first baseline lies 66 % of it down: 9.24 points.
TEST_F(TextObjects, PointIsBaselineMovesTheOriginUpByTheFirstBaselineDistance) {
  gd->textdefaults->typeSize = 12 * kPoint;
  gd->textdefaults->leadingMode = 1;
  gd->textdefaults->leading = 2 * kPoint;
  gd->textdefaults->baselineLeadMode = 0;
  Object *plain = draw("1 2");
  Object *baseline = draw("1 2 POINTISBASELINE");
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(baseline, nullptr);
  EXPECT_EQ(record(plain).y1 - record(baseline).y1, static_cast<COORD>(int64_t{14} * kPoint * 6600 / 10000));
  EXPECT_EQ(record(plain).x1, record(baseline).x1);
}

TEST_F(TextObjects, WarpNeedsItemOneOfTheExtensionAndAPathBeforeItShapesText) {
  installEffects(false);
  Object *without = draw("1 1 TEXTMORPH WARP");
  ASSERT_NE(without, nullptr);
  EXPECT_EQ(record(without).mode, TEXTMORPH_NONE);
  VLM_FreeInstalledItems();
  installEffects(true);
  Object *with = withText("1 2 TEXTMORPH WARP", TextStream().chars(U"Warp"));
  ASSERT_NE(with, nullptr);
  EXPECT_EQ(record(with).mode, TEXTMORPH_WARP);
  ASSERT_FALSE(linesOf(with).empty());
  EXPECT_EQ(TV_FirstNode(record(with).container.objects), nullptr) << "no path: plain text, no outline";
}

TEST_F(TextObjects, EffectWordsAreReadOnlyWithTheExtension) {
  Object *object = draw("1 1 TEXTMORPH ALONG SCALETOFIT TRUE");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(record(object).mode, TEXTMORPH_NONE);
  EXPECT_EQ(record(object).effectflags, 0);
}

TEST_F(TextObjects, AlongNeedsAPathAndTakesAnEffectBoxTwoInchesWideInThePathsProportions) {
  installEffects();
  Object *object = withText("1 1", TextStream().chars(U"Along"));
  ASSERT_NE(object, nullptr);
  const std::string id = " OBJECTID " + idOf(object);
  ASSERT_EQ(run("EditTextObj TEXTMORPH ALONG" + id), 1);
  EXPECT_EQ(record(object).mode, TEXTMORPH_NONE) << "no path: nothing changes";
  // 100 by 50 units in the horizontal measure (inches by default).
  ASSERT_EQ(run("EditTextObj TEXTMORPHPATH MOVETO 0 0 LINETO 100 50" + id), 1);
  ASSERT_EQ(run("EditTextObj TEXTMORPH ALONG" + id), 1);
  const TextObj &t = record(object);
  EXPECT_EQ(t.mode, TEXTMORPH_ALONG);
  EXPECT_EQ(t.effectbox.right - t.effectbox.left, 2 * kInch);
  EXPECT_EQ(t.effectbox.bottom - t.effectbox.top, kInch);
}

TEST_F(TextObjects, PathWordsStopAtTheFirstOtherWord) {
  installEffects();
  Object *object = withText("1 1", TextStream().chars(U"x"));
  ASSERT_NE(object, nullptr);
  const std::string id = " OBJECTID " + idOf(object);
  ASSERT_EQ(run("EditTextObj TEXTMORPHPATH MOVETO 0 0 LINETO 100 100 ONPATH SCALETOFIT TRUE" + id), 1);
  EXPECT_EQ(elementCount(record(object).path), 3);
  EXPECT_TRUE(record(object).effectflags & TEXTMORPH_SCALETOFIT);
  ASSERT_EQ(run("EditTextObj" + id + " TEXTMORPHPATH MOVETO 0"), 1);
  EXPECT_EQ(elementCount(record(object).path), 0) << "a moveto without its y is not read";
}

// In WARP the box is the object's own; plain text would set it from its
// lines when composed.
TEST_F(TextObjects, APositionSmallerThanAPointBecomesOnePointEachWay) {
  installEffects();
  Object *object = withText("1 1 TEXTMORPH WARP", TextStream().chars(U"x"));
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(run("EditTextObj TEXTMORPHPATH MOVETO 0 0 LINETO 1 0 LINETO 1 1 CLOSEPATH OBJECTID " + idOf(object)), 1);
  ASSERT_EQ(run("EditTextObj POSITION 1 1 1.0069 1.0069 OBJECTID " + idOf(object)), 1);  // 0.5 point
  const TextObj &t = record(object);
  EXPECT_EQ(t.x2 - t.x1, kPoint);
  EXPECT_EQ(t.y2 - t.y1, kPoint);
}

// The box is resized by script from 100 x 20 points: the type follows the
// height, its horizontal size the width, capped at 655 %.
TEST_F(TextObjects, ResizingRescalesTheType) {
  struct Case {
    COORD width, height;
    uint32_t size, typewidth;
  } cases[] = {{200, 40, 24, 10000}, {200, 20, 12, 20000}, {1000, 20, 12, 65500}};
  for (const Case &c : cases) {
    Object *object = withText("1 1", TextStream().size(12 * kPoint).chars(U"Type"));
    ASSERT_NE(object, nullptr);
    TextObj &t = record(object);
    t.x1 = kInch, t.y1 = kInch, t.x2 = kInch + 100 * kPoint, t.y2 = kInch + 20 * kPoint;
    ASSERT_EQ(resize_textobj(object, c.width * kPoint, c.height * kPoint, 100 * kPoint, 20 * kPoint, nullptr), 1);
    EXPECT_EQ(inForce(object, TEXT_TYPESIZE, static_cast<uint32_t>(gd->textdefaults->typeSize)), c.size * kPoint)
        << c.width << " x " << c.height;
    EXPECT_EQ(inForce(object, TEXT_TYPEWIDTH, 10000), c.typewidth) << c.width << " x " << c.height;
  }
}

TEST_F(TextObjects, ResizingABoxWithoutExtentKeepsTheType) {
  Object *object = withText("1 1", TextStream().size(12 * kPoint).chars(U"Type"));
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(resize_textobj(object, 200 * kPoint, 40 * kPoint, 0, 20 * kPoint, nullptr), 1);
  EXPECT_EQ(commandValues(object, TEXT_TYPESIZE), std::vector<uint32_t>{12u * kPoint});
}

TEST_F(TextObjects, GetTextObjOnAnotherKindFailsWithNoTextObj) {
  Object *box = drawBox("1 1 2 2");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(run("GetTextObj OBJECTID " + idOf(box)), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NOTEXTOBJ));
}

TEST_F(TextObjects, GetTextObjAnswersTheEffectAndTheComposedPosition) {
  installEffects();
  Object *object = withText("1 1", TextStream().chars(U"Answer"));
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(run("GetTextObj OBJECTID " + idOf(object) + " POSITION P TEXTMORPH M SCALETOFIT S"), 1);
  EXPECT_EQ(text(variable("M")), "NONE");
  EXPECT_EQ(text(variable("S")), "FALSE");
  ASSERT_NE(variable("P"), nullptr);
  for (const char *name : {"LEFT", "TOP", "RIGHT", "BOTTOM"}) EXPECT_NE(entry("P", name), nullptr) << name;
  EXPECT_FALSE(object->flags & TEXTOBJ_STALE) << "composed for the answer";
  EXPECT_GT(record(object).x2, record(object).x1) << "the composed text widens the box";
}

// An empty text object goes at the next DrawTextObj; every older step can
// still be taken back, the purge's removal first.
TEST_F(TextObjects, EmptyTextObjectsArePurgedAndUndoStillWorks) {
  ASSERT_EQ(run("SetUndoLevels 8"), 1);
  Object *empty = draw("1 1");
  ASSERT_NE(empty, nullptr);
  const uint32_t emptyId = empty->id;
  ASSERT_EQ(run("EditTextObj POSITION 1 1 3 3 OBJECTID " + std::to_string(emptyId)), 1);
  Object *next = withText("2 2", TextStream().chars(U"kept"));
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(talvenor::vlm::objectOfId(std::to_string(emptyId).c_str()), nullptr) << "purged";
  ASSERT_EQ(run("Undo"), 1);  // the second DrawTextObj, with the purge
  Object *back = talvenor::vlm::objectOfId(std::to_string(emptyId).c_str());
  ASSERT_EQ(back, empty);
  ASSERT_EQ(run("Undo"), 1);  // the EditTextObj, on the object brought back
  EXPECT_EQ(record(back).x2, record(back).x1);
  ASSERT_EQ(run("Undo"), 1);  // the first DrawTextObj
  EXPECT_EQ(talvenor::vlm::objectOfId(std::to_string(emptyId).c_str()), nullptr);
}

// ======================================================= composition

TEST_F(TextObjects, PlainLinesGrowTheBoxFromTheOriginAndAlignAgainstTheWidest) {
  const TextStream three = TextStream()
                               .chars(U"Wide line here")
                               .command(TEXT_NEWLINE, 5)
                               .chars(U"Short")
                               .command(TEXT_NEWLINE, 5)
                               .chars(U"Medium one");
  Object *object = withText("1 1", three);
  ASSERT_NE(object, nullptr);
  const std::vector<LineEntry> lines = linesOf(object);
  ASSERT_EQ(lines.size(), 3u);
  const TextObj &t = record(object);
  EXPECT_EQ(t.x1, kInch);
  EXPECT_EQ(t.y1, kInch);
  COORD right = t.x1, bottom = t.y1;
  for (const LineEntry &e : lines) {
    EXPECT_EQ(e.linebox.left, kInch) << "left aligned";
    right = std::max(right, e.linebox.right), bottom = std::max(bottom, e.linebox.bottom);
  }
  EXPECT_EQ(t.x2, right);
  EXPECT_EQ(t.y2, bottom);
}

TEST_F(TextObjects, CentredLinesMoveByHalfTheirSlack) {
  TextStream body;
  body.command(TEXT_ALIGNMENT, 0, TextStream::values({1}))
      .chars(U"Wide line here")
      .command(TEXT_NEWLINE, 5)
      .chars(U"Short");
  Object *object = withText("1 1", body);
  ASSERT_NE(object, nullptr);
  const std::vector<LineEntry> lines = linesOf(object);
  ASSERT_EQ(lines.size(), 2u);
  const COORD wide = lines[0].linebox.right - lines[0].linebox.left;
  const COORD narrow = lines[1].linebox.right - lines[1].linebox.left;
  EXPECT_EQ(lines[0].linebox.left, kInch);
  EXPECT_EQ(lines[1].linebox.left, kInch + ((wide - narrow) >> 1));
  EXPECT_EQ(lines[1].paragraphline, 0) << "the alignment is applied";
}

TEST_F(TextObjects, TypingIntoATurnedObjectKeepsItsFirstLineInPlace) {
  Object *object = withText("1 1 ROTATE 30", TextStream().chars(U"A"));
  ASSERT_NE(object, nullptr);
  linesOf(object);
  auto shown = [&] {
    TM2D *map = VLM_CreateObjectPageTM2D(object);
    COORD x = 0, y = 0;
    TV_ApplyTM2D(map, &x, &y, record(object).x1, record(object).y1);
    TV_FreeTM2D(map);
    return std::pair<COORD, COORD>{x, y};
  };
  const auto before = shown();
  const COORD centre = object->centerx;
  const TextStream more = TextStream().chars(U" longer text");
  ASSERT_EQ(Mwrite_textobjdata(object, more.bytes().data(), more.size()), 1);
  object->flags |= TEXTOBJ_STALE;
  linesOf(object);
  const auto after = shown();
  EXPECT_NE(object->centerx, centre) << "the centre moved with the box";
  EXPECT_NEAR(after.first, before.first, 2);
  EXPECT_NEAR(after.second, before.second, 2);
}

// ============================================================ editing

class TextObjectEdits : public TextObjects {
 protected:
  TextEdit editOf(Object *object) {
    return TextEdit{TEXTKIND_TEXTOBJ, VLM_ParentLE(object), record(object).text, object, nullptr};
  }
  TextSelect *selectOn(Object *object, uint32_t start, uint32_t end) {
    TextEdit edit = editOf(object);
    return reinterpret_cast<TextSelect *>(
        VLM_TextEditEvent(&edit, TEE_ADDTEXTSELECT, TEETAG_Start, start, TEETAG_End, end, TAG_END));
  }
  static std::string plain(Object *object) {
    std::string out;
    const talvenor::vlm::TextBytes bytes = talvenor::vlm::textBytes(record(object).text);
    const uint8_t *cursor = bytes.items;
    int32_t left = bytes.length;
    talvenor::vlm::TextItem item{};
    while (talvenor::vlm::nextTextItem(cursor, left, item))
      if (item.character) out.push_back(static_cast<char>(item.character));
    return out;
  }
};

TEST_F(TextObjectEdits, AnInsertionAtACaretSelectsTheInsertedBytes) {
  Object *object = withText("1 1", TextStream().chars(U"abcdef"));
  ASSERT_NE(object, nullptr);
  TextSelect *caret = selectOn(object, 3, 3);
  TextSelect *before = selectOn(object, 1, 3);
  TextSelect *from = selectOn(object, 3, 5);
  ASSERT_NE(caret, nullptr);
  TextEdit edit = editOf(object);
  const uint8_t bytes[] = {'x', 'y', 'z'};
  ASSERT_EQ(VLM_TextEditEvent(&edit, TEE_INSERTTEXT, TEETAG_Offset, 3, TEETAG_Data, bytes, TEETAG_Length, 3, TAG_END),
            1u);
  EXPECT_EQ(plain(object), "abcxyzdef");
  EXPECT_EQ(caret->start, 3u);
  EXPECT_EQ(caret->end, 6u);
  EXPECT_EQ(before->end, 6u) << "an end at the offset grows";
  EXPECT_EQ(from->start, 3u) << "a start at the offset stays";
  EXPECT_TRUE(object->flags & TEXTOBJ_STALE);
}

TEST_F(TextObjectEdits, ADeletionPullsOffsetsInsideItToItsStart) {
  Object *object = withText("1 1", TextStream().chars(U"0123456789abcdefghijklmn"));
  ASSERT_NE(object, nullptr);
  linesOf(object);
  TextObj &t = record(object);
  ASSERT_GE(t.linecount, 1u);
  auto *line = static_cast<LineEntry *>(t.lines->data);
  line->start = 4, line->end = 8;
  TextSelect *select = selectOn(object, 5, 20);
  TextEdit edit = editOf(object);
  ASSERT_EQ(VLM_TextEditEvent(&edit, TEE_DELETETEXT, TEETAG_Offset, 2, TEETAG_Length, 10, TAG_END), 1u);
  EXPECT_EQ(select->start, 2u);
  EXPECT_EQ(select->end, 10u);
  EXPECT_EQ(line->start, 2u);
  EXPECT_EQ(line->end, 2u);
  EXPECT_EQ(plain(object), "01cdefghijklmn");
}

TEST_F(TextObjectEdits, UndoAndRedoOfAnInsertionRestoreTextLinesAndSelections) {
  Object *object = withText("1 1", TextStream().chars(U"abcdef"));
  ASSERT_NE(object, nullptr);
  linesOf(object);
  TextSelect *select = selectOn(object, 4, 5);
  UndoCapture *capture = VLM_BeginUndoCapture(document, "test");
  ASSERT_NE(capture, nullptr);
  TextEdit edit = editOf(object);
  const uint8_t bytes[] = {'1', '2'};
  ASSERT_EQ(VLM_TextEditEvent(&edit, TEE_INSERTTEXT, TEETAG_Offset, 2, TEETAG_Data, bytes, TEETAG_Length, 2,
                              TEETAG_Capture, capture, TAG_END),
            1u);
  VLM_EndUndoCapture(capture);
  const LineEntry *line = static_cast<const LineEntry *>(record(object).lines->data);
  EXPECT_EQ(line->end, 8u);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(plain(object), "abcdef");
  EXPECT_EQ(select->start, 4u);
  EXPECT_EQ(select->end, 5u);
  EXPECT_EQ(line->end, 6u);
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(plain(object), "ab12cdef");
  EXPECT_EQ(select->start, 6u);
  EXPECT_EQ(select->end, 7u);
}

TEST_F(TextObjectEdits, EditsOutsideTheTextAreRefused) {
  Object *object = withText("1 1", TextStream().chars(U"abc"));
  ASSERT_NE(object, nullptr);
  TextEdit edit = editOf(object);
  const uint8_t bytes[] = {'x'};
  EXPECT_EQ(VLM_TextEditEvent(&edit, TEE_INSERTTEXT, TEETAG_Offset, 4, TEETAG_Data, bytes, TEETAG_Length, 1, TAG_END),
            0u);
  EXPECT_EQ(VLM_TextEditEvent(&edit, TEE_DELETETEXT, TEETAG_Offset, 2, TEETAG_Length, 2, TAG_END), 0u);
  EXPECT_EQ(VLM_TextEditEvent(&edit, TEE_DELETETEXT, TEETAG_Offset, 2, TAG_END), 0u) << "no length";
  EXPECT_EQ(plain(object), "abc");
}

TEST_F(TextObjectEdits, GetPositionNamesTheKindAndTheObjectAsItsOneContainer) {
  Object *object = withText("1 1", TextStream().chars(U"abc"));
  ASSERT_NE(object, nullptr);
  TextSelect *select = selectOn(object, 1, 2);
  char name[8] = {};
  int32_t containers = 0;
  Object *frame = nullptr;
  ASSERT_EQ(VLM_TextSelectEvent(select, TSE_GETPOSITION, TSETAG_KindName, name, TSETAG_ContainerCount, &containers,
                                TSETAG_StartFrame, &frame, TAG_END),
            1u);
  EXPECT_STREQ(name, "TEXTOBJ");
  EXPECT_EQ(containers, 1);
  EXPECT_EQ(frame, object);
}

TEST_F(TextObjectEdits, ScriptEditingWorksInATextObject) {
  Object *object = withText("1 1", TextStream().chars(U"Hello"));
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(run("SelectText INOBJECT " + idOf(object)), 1) << errorText();
  ASSERT_EQ(TV_CountNodes(document->textselections), 1);
  EXPECT_EQ(static_cast<TextSelect *>(TV_FirstNode(document->textselections))->kind, TEXTKIND_TEXTOBJ);
  ASSERT_EQ(run("Insert \"Oh \""), 1) << errorText();
  ASSERT_EQ(run("TextCursor EOL"), 1) << errorText();
  ASSERT_EQ(run("Insert \" there\""), 1) << errorText();
  EXPECT_EQ(plain(object), "Oh Hello there");
  ASSERT_EQ(run("SelectText INOBJECT " + idOf(object)), 1) << errorText();
  ASSERT_EQ(run("ReplaceText FIND Hello REPLACE Bye ALL"), 1) << errorText();
  EXPECT_EQ(plain(object), "Oh Bye there");
}

// ====================================================== kind handlers

TEST_F(TextObjects, ScalingPlainTextDoublesItsTypeAlongTextScalesOnlyItsPath) {
  installEffects();
  Object *plainText = withText("1 1", TextStream().size(12 * kPoint).chars(U"Scale"));
  Object *along = withText("1 3", TextStream().size(12 * kPoint).chars(U"Scale"));
  ASSERT_NE(plainText, nullptr);
  ASSERT_NE(along, nullptr);
  ASSERT_EQ(run("EditTextObj TEXTMORPHPATH MOVETO 0 0 LINETO 100 0 TEXTMORPH ALONG OBJECTID " + idOf(along)), 1);
  linesOf(plainText), linesOf(along);
  for (Object *object : {plainText, along}) {
    TM2D *map = TV_CreateTM2D(vlmApp);
    TM2D *scale = TV_CreateTM2D(vlmApp);
    TV_ScaleTM2D(scale, 2, 1, 2, 1);
    EXPECT_EQ(VLM_ObjectEvent(object, OBJEVENT_SCALE, OBJTAG_TM2D, map, OBJTAG_ScaleTM2D, scale, TAG_END), 1u);
    TV_FreeTM2D(map), TV_FreeTM2D(scale);
  }
  EXPECT_EQ(inForce(plainText, TEXT_TYPESIZE, 0), 24u * kPoint);
  EXPECT_EQ(commandValues(along, TEXT_TYPESIZE), std::vector<uint32_t>{12u * kPoint});
}

TEST_F(TextObjects, NudgingMovesTheDrawnLinesWithoutComposing) {
  Object *object = withText("1 1", TextStream().chars(U"Nudge"));
  ASSERT_NE(object, nullptr);
  const std::vector<LineEntry> before = linesOf(object);
  ASSERT_FALSE(before.empty());
  COORD offset[2] = {kInch, kInch / 2};
  ASSERT_EQ(VLM_ObjectEvent(object, OBJEVENT_NUDGE, OBJTAG_Data, offset, TAG_END), 1u);
  EXPECT_FALSE(object->flags & TEXTOBJ_STALE);
  const auto *after = static_cast<const LineEntry *>(record(object).lines->data);
  EXPECT_EQ(after->linebox.left, before[0].linebox.left + kInch);
  EXPECT_EQ(after->linebox.top, before[0].linebox.top + kInch / 2);
  EXPECT_EQ(record(object).x1, 2 * kInch);
}

TEST_F(TextObjects, TheBoxAttributeAnswersTheEffectBoxOnlyAlongAPath) {
  installEffects();
  Object *object = withText("1 1", TextStream().chars(U"Box"));
  ASSERT_NE(object, nullptr);
  CBBox box{};
  const TagItem ask[] = {{0x8000004Au, reinterpret_cast<uintptr_t>(&box)}, {TAG_END, 0}};
  ASSERT_EQ(Mget_textobjattr(object, ask), 1);
  EXPECT_EQ(box.left, record(object).x1);
  ASSERT_EQ(run("EditTextObj TEXTMORPHPATH MOVETO 0 0 LINETO 100 50 TEXTMORPH ALONG OBJECTID " + idOf(object)), 1);
  ASSERT_EQ(Mget_textobjattr(object, ask), 1);
  EXPECT_EQ(box.right - box.left, 2 * kInch);
  EXPECT_EQ(box.bottom - box.top, kInch);
}

TEST_F(TextObjects, DataWrittenIntoANewObjectIsSetAtItsFirstComposition) {
  Object *object = Mnew_textobj(page1, kInch, kInch, nullptr);
  ASSERT_NE(object, nullptr);
  EXPECT_TRUE(object->flags & TEXTOBJ_STALE);
  const TextStream body = TextStream().chars(U"Plug-in text");
  ASSERT_EQ(Mwrite_textobjdata(object, body.bytes().data(), body.size()), 1);
  const std::vector<LineEntry> lines = linesOf(object);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].end, body.size());
  EXPECT_GT(record(object).x2, kInch);
}

// ==================================================== effect commands

TEST_F(TextObjects, EffectPathCommandsNeedItemOne) {
  installEffects(false);
  Object *object = withText("1 1", TextStream().chars(U"x"));
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(run("ClearTextMorphPath OBJECTID " + idOf(object)), 0);
}

// The ellipse the text is warped into leaves in the command's undo step:
// Undo brings it back and the text object's path and mode with it.
TEST_F(TextObjects, MakeTextMorphPathWarpsTextIntoAShapeAndUndoBringsTheShapeBack) {
  installEffects();
  ASSERT_EQ(run("SetUndoLevels 8"), 1);
  Object *object = withText("1 1", TextStream().chars(U"Warp me"));
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(run("DrawEllipse 3 3 1 0.5"), 1) << errorText();
  const std::string ellipseId = std::to_string(resultInt());
  ASSERT_EQ(run("MakeTextMorphPath OBJECTIDLIST 2 " + idOf(object) + " " + ellipseId), 1) << errorText();
  EXPECT_EQ(talvenor::vlm::objectOfId(ellipseId.c_str()), nullptr) << "consumed";
  EXPECT_EQ(record(object).mode, TEXTMORPH_WARP);
  EXPECT_GT(elementCount(record(object).path), 0);
  EXPECT_TRUE(object->flags & OBFLAG_FILLED);
  EXPECT_NEAR(record(object).x1, 2 * kInch, kPoint / 10) << "the box is the outline's";
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_NE(talvenor::vlm::objectOfId(ellipseId.c_str()), nullptr) << "back";
  EXPECT_EQ(record(object).mode, TEXTMORPH_NONE);
  EXPECT_EQ(elementCount(record(object).path), 0);
}

TEST_F(TextObjects, MakeTextMorphPathNeedsATextObjectAndTwoTargets) {
  installEffects();
  Object *object = withText("1 1", TextStream().chars(U"Alone"));
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(run("MakeTextMorphPath OBJECTID " + idOf(object)), 0);
  Object *a = drawBox("1 1 2 2"), *b = drawBox("3 3 4 4");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(run("MakeTextMorphPath OBJECTIDLIST 2 " + idOf(a) + " " + idOf(b)), 0);
  EXPECT_EQ(talvenor::vlm::objectOfId(idOf(a).c_str()), a) << "nothing consumed";
}

TEST_F(TextObjects, ReleaseAndClearResetTheEffect) {
  installEffects();
  Object *object = withText("1 1", TextStream().chars(U"Along"));
  ASSERT_NE(object, nullptr);
  const std::string id = " OBJECTID " + idOf(object);
  ASSERT_EQ(run("EditTextObj TEXTMORPHPATH" + id), 1);
  object->flags |= OBFLAG_FILLED;
  record(object).mode = TEXTMORPH_WARP;
  ASSERT_EQ(run("ReleaseTextMorphPath" + id), 1);
  EXPECT_EQ(record(object).mode, TEXTMORPH_NONE);
  EXPECT_EQ(record(object).path, nullptr);
  EXPECT_FALSE(object->flags & OBFLAG_FILLED);
  ASSERT_EQ(run("EditTextObj TEXTMORPHPATH MOVETO 0 0 LINETO 1 0 TEXTMORPH ALONG" + id), 1);
  const size_t before = TV_CountNodes(document->selection);
  ASSERT_EQ(run("ReleaseTextMorphPath" + id), 1);
  EXPECT_EQ(record(object).mode, TEXTMORPH_NONE);
  EXPECT_EQ(TV_CountNodes(document->selection), before + 1) << "the released path is selected";
  ASSERT_EQ(run("EditTextObj TEXTMORPHPATH MOVETO 0 0 LINETO 1 0 TEXTMORPH ALONG" + id), 1);
  ASSERT_EQ(run("ClearTextMorphPath" + id), 1);
  EXPECT_EQ(record(object).path, nullptr);
  EXPECT_EQ(record(object).mode, TEXTMORPH_NONE);
}

TEST_F(TextObjects, AddTextMorphPointMakesAPathFirstAndAddsThePoint) {
  installEffects();
  Object *object = withText("1 1", TextStream().chars(U"Point"));
  ASSERT_NE(object, nullptr);
  const std::string id = " OBJECTID " + idOf(object);
  ASSERT_EQ(run("AddTextMorphPoint MOVETO 1 1" + id), 1) << errorText();
  ASSERT_EQ(run("AddTextMorphPoint LINETO 2 1" + id), 1) << errorText();
  EXPECT_EQ(elementCount(record(object).path), 2);
}

}  // namespace
