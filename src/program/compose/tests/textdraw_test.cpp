// Drawing composed text: lines sent to an output where the line table puts
// them, glyphs on a bitmap as cairo draws them, drop caps, manual kerns,
// discretionary hyphens, invisible markers and the attribute handlers of
// drawing.
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <set>

#include "common/global.h"
#include "compose/compose.h"
#include "objects/objects.h"
#include "raster_scene.h"
#include "tests/compose_fixture.h"
#include "text/text.h"

namespace {

// One text line as the PDF callback received it.
struct SentLine {
  TVD_TextCommand record;
  std::vector<uint8_t> string;
};

int16_t recordText(TVD_Output *, void *log, uint32_t command, const TagItem *tags) {
  if (command != TVD_CMD_FILLTEXT && command != TVD_CMD_STROKETEXT) return 1;
  for (const TagItem *tag = tags; tag && tag->ti_Tag != TAG_END; ++tag) {
    if (tag->ti_Tag != DRVTAG_TextLine) continue;
    SentLine line{*reinterpret_cast<const TVD_TextCommand *>(tag->ti_Data), {}};
    line.string.assign(line.record.string, line.record.string + line.record.length);
    static_cast<std::vector<SentLine> *>(log)->push_back(line);
  }
  return 1;
}

// The characters of a sent line, and the type size its attributes set.
std::u32string charactersOf(const SentLine &line) {
  std::u32string out;
  const uint8_t *cursor = line.string.data();
  auto left = static_cast<int32_t>(line.string.size());
  talvenor::vlm::TextItem item;
  while (talvenor::vlm::nextTextItem(cursor, left, item))
    if (item.character) out.push_back(static_cast<char32_t>(item.character));
  return out;
}

uint32_t sizeOf(const SentLine &line) {
  const uint8_t *cursor = line.string.data();
  auto left = static_cast<int32_t>(line.string.size());
  talvenor::vlm::TextItem item;
  uint32_t size = 0;
  while (talvenor::vlm::nextTextItem(cursor, left, item))
    if (!item.character && item.code == TEXT_TYPESIZE) {
      const uint8_t *payload = item.payload;
      auto length = static_cast<int32_t>(item.length);
      TV_GetVNumL(&payload, &length, &size);
    }
  return size;
}

constexpr COORD kA4Width = 595 * kPoint, kA4Height = 842 * kPoint;

class TextDrawing : public ComposeTest {
 protected:
  void TearDown() override {
    if (pdf) TVD_CloseOutput(pdf);
    ComposeTest::TearDown();
  }

  // Composes the article's text in the frame and makes a view of it.
  void compose(Object *frame, const TextStream &text) {
    setText(text);
    ASSERT_EQ(VLM_FormatTextContainer(page1, article, nullptr), 1);
    Container *container = containerOf(frame);
    ASSERT_NE(container, nullptr);
    view = viewOf(frame, *container);
  }

  int32_t draw(TVD_Output *output, bool quick = false) {
    PositionStruct *p = VLM_CreatePositionStruct(output, &view);
    EXPECT_NE(p, nullptr);
    if (!p) return -1;
    const int32_t result = quick ? RefreshQLTable(p) : RefreshLTable(p);
    VLM_FreePositionStruct(p);
    return result;
  }

  // The lines the frame sends to a PDF output of an A4 page.
  std::vector<SentLine> sent(uint32_t displayFlags = 0) {
    if (!pdf) {
      pdf = TVD_OpenOutput(gd->display, TVD_OUTPUT_PDF, OUTATTR_PDFCallback, recordText, OUTATTR_PDFUserData, &log,
                           TAG_END);
      EXPECT_NE(pdf, nullptr);
      if (!pdf) return {};
      EXPECT_EQ(TVD_BeginTileOutput(pdf, BRKTAG_Right, kA4Width, BRKTAG_Bottom, kA4Height, TAG_END), 1);
    }
    TVD_SetOutputAttr(pdf, OUTATTR_DisplayFlags, displayFlags, TAG_END);
    log.clear();
    EXPECT_EQ(draw(pdf), 1);
    return log;
  }

  TVD_Output *pdf = nullptr;
  std::vector<SentLine> log;
  ContainerView view{};
};

const std::u32string kText =
    U"Drawn text stands where the composer put it: every line at the x of its entry and on its "
    U"baseline, with each glyph at the advance the measuring output gave it.";

// Each line arrives whole, at its entry's x and baseline.
TEST_F(TextDrawing, LinesAreSentAtTheLineTablesXAndBaselines) {
  Object *frame = this->frame("1 1 3 4");
  ASSERT_NE(frame, nullptr);
  compose(frame, TextStream().size(12 * kPoint).chars(kText));
  const std::vector<LineEntry> table = lines(frame);
  ASSERT_GE(table.size(), 3u);
  const std::vector<SentLine> drawn = sent();
  ASSERT_EQ(drawn.size(), table.size());
  for (size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(drawn[i].record.x, table[i].x);
    EXPECT_EQ(drawn[i].record.y, table[i].baseline);
    std::u32string text = textOf(table[i].start, table[i].end);
    EXPECT_EQ(charactersOf(drawn[i]), text);
    EXPECT_LE(drawn[i].record.endx, table[i].x + table[i].available);
  }
}

// Lines outside the page drawn are not sent, but the commands in them still
// count: a size set on an undrawn line is the size of the next one.
TEST_F(TextDrawing, LinesOutsideThePageAreSkippedWithTheirAttributesApplied) {
  Object *frame = this->frame("1 -0.25 3 2");
  ASSERT_NE(frame, nullptr);
  compose(frame, TextStream().size(12 * kPoint).chars(U"First line.").paragraph().size(14 * kPoint).chars(U"Second."));
  const std::vector<LineEntry> table = lines(frame);
  ASSERT_EQ(table.size(), 2u);
  ASSERT_LT(table[0].linebox.bottom, 0) << "the fixture needs the first line above the page";
  ASSERT_GT(table[1].linebox.bottom, 0);
  const std::vector<SentLine> drawn = sent();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(charactersOf(drawn[0]), U"Second.");
  EXPECT_EQ(sizeOf(drawn[0]), 14u * kPoint);
}

// A frame after the first starts with the attributes the text before it
// set, characters of every length passed over on the way.
TEST_F(TextDrawing, ALaterFrameDrawsWithTheAttributesOfTheTextBeforeIt) {
  Object *first = this->frame("1 1 3 1.5");
  Object *second = this->frame("1 2 3 4");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  std::u32string filler;
  for (int i = 0; i < 40; ++i) filler += U"wide \u00e9t\u00e9 \u4e2d\U0001F600 ";
  compose(second, TextStream().size(12 * kPoint).chars(U"\u00e9t\u00e9 \u4e2d").size(14 * kPoint).chars(filler));
  ASSERT_GT(view.start, 0u) << "the fixture needs text in the first frame";
  const std::vector<SentLine> drawn = sent();
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(sizeOf(drawn[0]), 14u * kPoint);
}

// 12 x 375 % of a 10-point size with 2 points of extra leading is 45
// points; its baseline stands 77 % of that below the line's top, and the
// text after it goes back to the line's baseline.
TEST_F(TextDrawing, AThreeLineDropCapDrawsAtItsSizeBelowTheLineTop) {
  Object *frame = this->frame("1 1 4 6");
  ASSERT_NE(frame, nullptr);
  std::vector<uint8_t> leading = TextStream::values({1});
  const std::vector<uint8_t> extra = TextStream::signedValues({2 * kPoint});
  leading.insert(leading.end(), extra.begin(), extra.end());
  compose(frame, TextStream()
                     .size(10 * kPoint)
                     .command(TEXT_LEADING, 0, leading)
                     .command(TEXT_DROPCAP, 0, TextStream::values({1, 3}))
                     .chars(U"The drop cap is the first letter of this paragraph, drawn three lines high."));
  const std::vector<LineEntry> table = lines(frame);
  ASSERT_GE(table.size(), 2u);
  const std::vector<SentLine> drawn = sent();
  ASSERT_GE(drawn.size(), 2u);
  constexpr COORD kDropCap = 45 * kPoint;
  EXPECT_EQ(charactersOf(drawn[0]), U"T");
  EXPECT_EQ(sizeOf(drawn[0]), static_cast<uint32_t>(kDropCap));
  EXPECT_EQ(drawn[0].record.y, table[0].linebox.top + kDropCap * 77 / 100);
  EXPECT_EQ(drawn[1].record.y, table[1].baseline);
  EXPECT_EQ(sizeOf(drawn[1]), 10u * kPoint);
}

// A manual kern of -500 at 12 points and 100 % width: 12 x 25,400 x 500 /
// 10,000 units to the left; no pair kern is added at the same place.
TEST_F(TextDrawing, AManualKernMovesTheNextGlyph) {
  Object *frame = this->frame("1 1 4 6");
  ASSERT_NE(frame, nullptr);
  const std::vector<uint8_t> kern = TextStream::signedValues({-500});
  const Metrics m = measure(U"AV", 12 * kPoint);
  std::vector<COORD> ends;
  for (bool kerned : {false, true}) {
    TextStream text;
    text.size(12 * kPoint).chars(U"A");
    if (kerned) text.command(TEXT_KERN, 1, kern);
    compose(frame, text.chars(U"V"));
    const std::vector<SentLine> drawn = sent();
    ASSERT_EQ(drawn.size(), 1u);
    ends.push_back(drawn[0].record.endx);
  }
  const COORD pairKern = static_cast<COORD>(int64_t{12 * kPoint} * m.kerns[1] / 10000);
  EXPECT_EQ(ends[1] - ends[0], -15240 - pairKern);
}

// A drawn bookmark tells the document where it stands: on the line's
// baseline, after the glyphs before it.
TEST_F(TextDrawing, ADrawnBookmarkRecordsWhereItStands) {
  Object *frame = this->frame("1 1 4 6");
  ASSERT_NE(frame, nullptr);
  compose(frame, TextStream().size(12 * kPoint).chars(U"Ab").command(TEXT_BOOKMARK, TEXTFLAG_MARKER, {7}).chars(U"cd"));
  const std::vector<LineEntry> table = lines(frame);
  ASSERT_EQ(table.size(), 1u);
  ASSERT_EQ(sent().size(), 1u);
  auto *bookmark = static_cast<Bookmark *>(TV_FindNodeUserData(document->bookmarks, 7, nullptr));
  ASSERT_NE(bookmark, nullptr);
  EXPECT_EQ(bookmark->id, 7u);
  EXPECT_EQ(bookmark->y, table[0].baseline);
  EXPECT_GT(bookmark->x, table[0].x) << "after A and b";
  EXPECT_LT(bookmark->x, table[0].x + table[0].available);
}

// A discretionary hyphen shows where the line breaks at it, and nowhere
// else.
TEST_F(TextDrawing, ADiscretionaryHyphenShowsOnlyAtALineEnd) {
  const COORD width = widest(U"word word extra-", 12 * kPoint) + 2 * kPoint;
  const std::string right = std::to_string(1 + static_cast<double>(width) / kInch);
  Object *frame = this->frame("1 1 " + right + " 4");
  ASSERT_NE(frame, nullptr);
  compose(frame, TextStream()
                     .size(12 * kPoint)
                     .chars(U"word word extra")
                     .command(TEXT_HYPHEN, 1)
                     .chars(U"ordinary in")
                     .command(TEXT_HYPHEN, 1)
                     .chars(U"to"));
  const std::vector<SentLine> drawn = sent();
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(charactersOf(drawn[0]), U"word word extra-");
  EXPECT_EQ(charactersOf(drawn[1]), U"ordinary into");
}

// A tab stop with a leader fills the segment the tab ends with leader
// characters on the grid of their width, none past the segment's right.
TEST_F(TextDrawing, ATabLeaderFillsItsSegmentOnTheGridOfItsWidth) {
  Object *frame = this->frame("1 1 4 6");
  ASSERT_NE(frame, nullptr);
  const COORD size = 12 * kPoint, stop = 2 * kInch;
  std::vector<uint8_t> ruler = TextStream::values({1, TABKIND_LEFT, static_cast<uint32_t>(stop)});
  const std::vector<uint8_t> leader = TextStream::values({1, 1, '.'});
  ruler.push_back(static_cast<uint8_t>(leader.size()));
  ruler.insert(ruler.end(), leader.begin(), leader.end());
  compose(frame, TextStream().size(size).command(TEXT_TABRULER, 0, ruler).chars(U"a").command(TEXT_TAB, 5).chars(U"b"));
  const std::vector<LineEntry> table = lines(frame);
  ASSERT_GE(table.size(), 2u);
  const Metrics m = measure(U"a.", size);
  const int64_t dot = int64_t{size} * m.widths[1] / 10000;
  const int64_t afterA = table[0].x + int64_t{size} * std::max<int64_t>(m.widths[0] + m.tracks[0], 0) / 10000;
  int64_t pen = dot * static_cast<uint16_t>((afterA + dot / 2) / dot);
  size_t dots = 0;
  for (; pen + dot <= table[0].linebox.right; pen += dot) ++dots;
  ASSERT_GT(dots, 10u);
  std::u32string all;
  for (const SentLine &line : sent()) all += charactersOf(line);
  EXPECT_EQ(all, U"a" + std::u32string(dots, U'.') + U"b");
}

// The gathering walk of an export (quick, on an output that draws nothing)
// notes in the font the characters the drawing walk then sends, and no
// other: a ligature as its glyph, a leader only where its tab reaches a
// stop, each character again in a face that follows another on the line.
TEST_F(TextDrawing, TheGatheringWalkNotesTheCharactersTheDrawingSends) {
  const COORD size = 12 * kPoint;
  const auto ruler = [](COORD stop) {
    std::vector<uint8_t> bytes = TextStream::values({1, TABKIND_LEFT, static_cast<uint32_t>(stop)});
    const std::vector<uint8_t> leader = TextStream::values({1, 1, '~'});
    bytes.push_back(static_cast<uint8_t>(leader.size()));
    bytes.insert(bytes.end(), leader.begin(), leader.end());
    return bytes;
  };
  struct Case {
    const char *name;
    TextStream text;
    bool leader;  // whether '~' is drawn
  };
  std::vector<Case> cases = {
      {"plain text with ligatures", TextStream().size(size).chars(U"Official fluffy waffles, fifty of them."), false},
      {"a tab reaching a stop with a leader",
       TextStream().size(size).command(TEXT_TABRULER, 0, ruler(2 * kInch)).chars(U"a").command(TEXT_TAB, 5).chars(U"b"),
       true},
      {"a tab past every stop",
       TextStream()
           .size(size)
           .command(TEXT_TABRULER, 0, ruler(kInch / 8))
           .chars(U"Several words")
           .command(TEXT_TAB, 5)
           .chars(U"end"),
       false},
      {"leaders in one paragraph, plain text in the next",
       TextStream()
           .size(size)
           .command(TEXT_TABRULER, 0, ruler(2 * kInch))
           .chars(U"x")
           .command(TEXT_TAB, 5)
           .chars(U"y")
           .paragraph()
           .chars(U"Plain words follow, quite a few of them."),
       true},
  };
  // The walk's last face is the one read back: it repeats the characters
  // the face before it had.
  const std::filesystem::path sans = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";  // fonts-urw-base35
  if (const std::string second = addFont(sans); !second.empty())
    cases.push_back({"a second face on the line repeats the first face's characters",
                     TextStream().size(size).chars(U"abc ab").font(second).chars(U"cab d"), false});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    article = VLM_CreateArticle(&document->le, nullptr);
    ASSERT_NE(article, nullptr);
    Object *frame = this->frame("1 1 4 6");
    ASSERT_NE(frame, nullptr);
    compose(frame, c.text);
    TVD_Output *output = TVD_OpenOutput(gd->display, TVD_OUTPUT_PDF, OUTATTR_PDFCallback, recordText,
                                        OUTATTR_PDFUserData, &log, TAG_END);
    ASSERT_NE(output, nullptr);
    ASSERT_EQ(TVD_BeginTileOutput(output, BRKTAG_Right, kA4Width, BRKTAG_Bottom, kA4Height, TAG_END), 1);
    TVD_SetOutputAttr(output, OUTATTR_Disabled, 1, TAG_END);
    EXPECT_EQ(draw(output, true), 1);
    std::set<uint32_t> gathered;
    if (output->glyphdata && output->glyphdata->fontdata && output->glyphdata->fontdata->csetarray) {
      const fontdata &data = *output->glyphdata->fontdata;
      const auto *entries = static_cast<const TVD_CSetEntry *>(TV_MHLock(data.csetarray));
      for (uint32_t i = 0; i < data.csetarraycount; ++i) gathered.insert(static_cast<uint32_t>(entries[i].code));
      TV_MHUnlock(data.csetarray);
    }
    TVD_SetOutputAttr(output, OUTATTR_Disabled, 0, TAG_END);
    log.clear();
    EXPECT_EQ(draw(output), 1);
    std::set<uint32_t> drawn;
    for (const SentLine &line : log)
      for (char32_t character : charactersOf(line)) drawn.insert(static_cast<uint32_t>(character));
    TVD_EndTileOutput(output);
    TVD_CloseOutput(output);
    EXPECT_EQ(drawn.count('~'), c.leader ? 1u : 0u);
    EXPECT_EQ(gathered, drawn);
  }
}

// What a walk learnt of the characters that begin no ligature holds for
// one face: an f of a face without ligatures does not keep the next face's
// fi from joining, in composition (the line as wide as with the ligature
// written) or in drawing. The first character after a change of face is
// asked of the face anyway, so each face's f comes after another character.
TEST_F(TextDrawing, AFaceChangeMidLineFormsTheNewFacesLigatures) {
  Object *frame = this->frame("1 1 6 6");
  ASSERT_NE(frame, nullptr);
  const COORD size = 12 * kPoint;
  const auto drawn = [&](const TextStream &text) {
    compose(frame, text);
    std::u32string all;
    for (const SentLine &line : sent()) all += charactersOf(line);
    return all;
  };
  // A symbol face: its f and i begin no ligature.
  const std::filesystem::path file = "/usr/share/fonts/opentype/urw-base35/StandardSymbolsPS.otf";  // fonts-urw-base35
  const std::string symbols = addFont(file);
  if (symbols.empty()) GTEST_SKIP() << "no " << file;
  const std::u32string apart = drawn(TextStream().size(size).font(symbols).chars(U"fif"));
  ASSERT_EQ(apart.size(), 3u) << "three glyphs in the symbol face";
  ASSERT_EQ(drawn(TextStream().size(size).chars(U"afi")), U"a\uFB01") << "the test font's fi ligature";
  struct Case {
    const char *name;
    TextStream text, written;  // `written` spells the ligatures out
    std::u32string characters;
  };
  const Case cases[] = {
      {"none, then the ligature", TextStream().size(size).font(symbols).chars(U"fif").font(fontName).chars(U"afi"),
       TextStream().size(size).font(symbols).chars(U"fif").font(fontName).chars(U"a\uFB01"), apart + U"a\uFB01"},
      {"the ligature, none, the ligature again",
       TextStream().size(size).chars(U"afi").font(symbols).chars(U"fif").font(fontName).chars(U"afi"),
       TextStream().size(size).chars(U"a\uFB01").font(symbols).chars(U"fif").font(fontName).chars(U"a\uFB01"),
       U"a\uFB01" + apart + U"a\uFB01"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    compose(frame, c.written);
    ASSERT_EQ(lines(frame).size(), 1u);
    const COORD width = lines(frame)[0].width;
    EXPECT_EQ(drawn(c.text), c.characters);
    ASSERT_EQ(lines(frame).size(), 1u);
    EXPECT_EQ(lines(frame)[0].width, width);
  }
}

// Markers of invisible characters and the line's cancel checks leave the
// text where it was; the quick redraw sends the same lines.
TEST_F(TextDrawing, InvisiblesAndTheQuickRedrawSendTheSameText) {
  Object *frame = this->frame("1 1 4 6");
  ASSERT_NE(frame, nullptr);
  compose(frame, TextStream().size(12 * kPoint).chars(U"One two.").paragraph().chars(U"Three."));
  const std::vector<SentLine> plain = sent();
  const std::vector<SentLine> shown = sent(0x40);
  ASSERT_EQ(plain.size(), 2u);
  ASSERT_EQ(shown.size(), plain.size());
  log.clear();
  EXPECT_EQ(draw(pdf, true), 1);
  ASSERT_EQ(log.size(), plain.size());
  for (size_t i = 0; i < plain.size(); ++i) {
    EXPECT_EQ(shown[i].string, plain[i].string);
    EXPECT_EQ(log[i].string, plain[i].string);
    EXPECT_EQ(shown[i].record.x, plain[i].record.x);
    EXPECT_EQ(log[i].record.endx, plain[i].record.endx);
  }
}

// Drawing applies attribute commands without marking them mixed or
// defined, as the walk that measured the text found them.
TEST_F(TextDrawing, DisplayHandlersTouchNoMixedOrDefinedBits) {
  Object *frame = this->frame("1 1 4 6");
  ASSERT_NE(frame, nullptr);
  compose(frame, TextStream().chars(U"x"));
  PositionStruct *p = VLM_CreatePositionStruct(pdf ? pdf : gd->measuringoutput, &view);
  ASSERT_NE(p, nullptr);
  TextAttributes &a = p->current.attributes;
  a.mixedBits[0] = a.mixedBits[1] = a.definedBits[0] = a.definedBits[1] = 0;
  const std::vector<uint8_t> size = TextStream::values({20 * kPoint}), bold = TextStream::values({1}),
                             tracking = TextStream::signedValues({-300});
  struct Case {
    uint16_t code;
    const std::vector<uint8_t> &payload;
    bool stale;
  } cases[] = {{TEXT_TYPESIZE, size, true}, {TEXT_BOLD, bold, true}, {TEXT_TRACKING, tracking, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    p->metricsstale = 0;
    const uint8_t *cursor = c.payload.data();
    auto left = static_cast<int32_t>(c.payload.size());
    gd->textarrays->display[c.code](p, &cursor, &left);
    EXPECT_EQ(p->metricsstale, c.stale ? 1 : 0);
    EXPECT_EQ(a.mixedBits[0] | a.mixedBits[1] | a.definedBits[0] | a.definedBits[1], 0u);
  }
  EXPECT_EQ(a.typeSize, 20 * kPoint);
  EXPECT_TRUE(a.styleBits & TEXTSTYLE_BOLD);
  EXPECT_EQ(a.tracking, -300);
  VLM_FreePositionStruct(p);
}

// Every marker of an invisible character is in the program's resources,
// with pixels to draw.
TEST_F(TextDrawing, TheInvisibleMarkersAreIcons) {
  for (uint16_t id = 207; id <= 214; ++id) {
    SCOPED_TRACE(id);
    RsrcIconImage *image = TV_GetIconItem(vlmApp, TV_GetIcon(vlmApp, id));
    ASSERT_NE(image, nullptr);
    EXPECT_NE(TV_GetIconItemAttr(image, ICONITEMATTR_Pixels), 0u);
  }
}

// ------------------------------------------------------------ bitmaps

// Glyphs on a 300-dpi bitmap output match cairo drawing the same glyphs of
// the same font file at the same device points, placed by the line table
// and the font's own widths, kerns and tracking.
TEST_F(TextDrawing, ABitmapFrameMatchesCairoDrawingTheSameGlyphs) {
  constexpr int kWidth = 700, kHeight = 330;
  const std::filesystem::path file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";  // fonts-dejavu-core
  const std::string dejavu = addFont(file);
  if (dejavu.empty()) GTEST_SKIP() << "no " << file;
  fontName = dejavu;
  Object *frame = this->frame("0.1 0.1 2.2 1");
  ASSERT_NE(frame, nullptr);
  const COORD size = 12 * kPoint;
  // Without ligatures, so that cairo is given one glyph a character.
  compose(frame, TextStream().size(size).command(TEXT_ALIGATURE, 0, TextStream::values({0})).chars(kText));
  const std::vector<LineEntry> table = lines(frame);
  ASSERT_GE(table.size(), 3u);

  TVD_Bitmap *target = TVD_CreateBitmap(vlmApp, TVD_BITMAP_GREY, kWidth, kHeight, 8, TAG_END);
  ASSERT_NE(target, nullptr);
  TVD_Output *o = TVD_OpenOutput(gd->display, TVD_OUTPUT_BITMAP, OUTATTR_Target, target, OUTATTR_XResolution, 300,
                                 OUTATTR_YResolution, 300, TAG_END);
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(TVD_BeginTileOutput(o, TAG_END), 1);
  ASSERT_EQ(TVD_BeginStripOutput(o), 1);
  ASSERT_NE(o->tileraster, nullptr);
  EXPECT_EQ(draw(o), 1);
  std::vector<uint8_t> ink(size_t(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      ink[size_t(y) * kWidth + x] = 255 - o->tileraster->data[y * o->tileraster->rowbytes + x];

  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  ASSERT_EQ(FT_New_Face(library, file.c_str(), 0, &face), 0);
  std::vector<cairo_glyph_t> glyphs;
  for (const LineEntry &e : table) {
    const std::u32string text = textOf(e.start, e.end);
    const Metrics m = measure(text, size);
    int64_t pen = e.x;
    for (size_t i = 0; i < text.size(); ++i) {
      pen += int64_t{size} * m.kerns[i] / 10000;
      int32_t device[2] = {0, 0};
      TVD_ApplyTM2D(o, device, static_cast<COORD>(pen), e.baseline);
      if (text[i] != U' ') glyphs.push_back({FT_Get_Char_Index(face, text[i]), double(device[0]), double(device[1])});
      pen += int64_t{size} * std::max<int64_t>(m.widths[i] + m.tracks[i], 0) / 10000;
    }
  }
  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_A8, kWidth, kHeight);
  cairo_t *cr = cairo_create(surface);
  cairo_font_face_t *cairoFace = cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_DEFAULT);
  cairo_set_font_face(cr, cairoFace);
  cairo_set_font_size(cr, 50);  // 12 points at 300 dpi
  cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
  cairo_surface_flush(surface);
  const talvenor::bench::CoverageDifference d =
      talvenor::bench::compareCoverage(ink.data(), kWidth, cairo_image_surface_get_data(surface),
                                       cairo_image_surface_get_stride(surface), kWidth, kHeight);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  cairo_font_face_destroy(cairoFace);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  TVD_CloseOutput(o);
  TVD_FreeBitmap(target);
  EXPECT_GT(d.inked, 5000);
  EXPECT_LE(d.shareOver32, 0.005);
  EXPECT_LT(d.meanPerInked, 0.5);
}

}  // namespace
