// Drawing composed text: the lines of one container on an output, glyph by
// glyph with the pen of the position walk, so that a caret placed by a hit
// test stands where its glyph was drawn; the decorations the attribute
// string cannot carry (rules, bullets, numbers, drop caps, leaders); text
// set along a path; and the damage of the lines an edit changed.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "common/global.h"
#include "compose/compose.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "text/text.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

constexpr uint32_t kHyphen = 0x2D, kSpace = 0x20;
// Bytes of a variable-length number: more follow while the top bit is set.
constexpr uint8_t kVnumMore = 0x80, kVnumValue = 0x7F;
constexpr uint32_t kTagContext = 0x80000002u;
// A decoration with its own paint says so in its flags.
constexpr uint32_t kOwnPaint = 0x2;
// Commands of these flags count toward the cancel check with characters.
constexpr uint32_t kCountedFlags = 0x8;
// Items drawn between two questions to the output whether the user
// cancelled; a line's first counted item asks at once.
constexpr int32_t kCancelPeriod = 25, kCancelFirst = 1000;
constexpr uint16_t kIconSpace = 213;
// The output's display flags show invisible characters with this bit.
constexpr uint32_t kShowInvisibles = 0x40;
constexpr int16_t kSpaceHotY = 6;
// Path segments shorter than this take their angle over the next one too.
constexpr double kShortSegment = 500.0;

// Baseline of a drop cap below its first line's top, percent of its size.
constexpr uint16_t dropcapoffsetarray[10] = {0, 77, 77, 77, 77, 77, 77, 77, 77, 77};

// The end of the character at `at`, or NULL when a command (or anything
// the item reader is to judge) stands there. A first byte with value bits
// is never the zero that starts a command.
const uint8_t *pastCharacter(const uint8_t *at, const uint8_t *end) {
  if (!(*at & kVnumValue)) return nullptr;
  for (int n = 0; at < end && n < VNUM_MAXBYTES; ++at, ++n)
    if (!(*at & kVnumMore)) return at + 1;
  return nullptr;
}

// The first place from `at` on where no character stands: a command, the
// end, or anything pastCharacter leaves to the item reader. One-byte
// characters (1 to 127) are passed over eight at a time: the text before
// a frame deep in a long chain is mostly them.
const uint8_t *pastCharacters(const uint8_t *at, const uint8_t *end) {
  while (at < end) {
    auto remaining = static_cast<int32_t>(end - at);
    skipPlainCharacters(at, remaining);
    if (at >= end) break;
    const uint8_t *after = pastCharacter(at, end);
    if (!after) break;
    at = after;
  }
  return at;
}

// A getattr walk kept as it differs from the defaults: the attributes,
// the buffers the paragraph and character tags saved, and the two flags
// the handlers set.
enum SavedBuffers : uint8_t { kSavedParagraph = 1, kSavedCharacter = 2, kSameBuffer = 4 };

TextCheckpoints::State keptAttributes(const PositionStruct *p) {
  TextAttributes defaults;
  VLM_DefaultTextAttributes(&defaults);
  const PositionContext &c = p->current;
  TextCheckpoints::State out;
  uint8_t saved = (c.savedparagraph ? kSavedParagraph : 0) | (c.savedcharacter ? kSavedCharacter : 0);
  if (c.savedcharacter && c.savedcharacter == c.savedparagraph) saved |= kSameBuffer;
  out.push_back(saved);
  out.push_back(static_cast<uint8_t>(p->metricsstale));
  out.push_back(static_cast<uint8_t>(p->pairkern));
  appendDifference(out, &c.attributes, &defaults, sizeof defaults);
  if (c.savedparagraph) appendDifference(out, c.savedparagraph, &defaults, sizeof defaults);
  if (c.savedcharacter && !(saved & kSameBuffer)) appendDifference(out, c.savedcharacter, &defaults, sizeof defaults);
  return out;
}

TextAttributes *readAttributes(const uint8_t *&cursor, const uint8_t *end, const TextAttributes &defaults) {
  auto *buffer = static_cast<TextAttributes *>(TV_MAlloc(vlmApp, sizeof(TextAttributes)));
  if (buffer && readDifference(cursor, end, buffer, &defaults, sizeof defaults)) return buffer;
  TV_MFree(buffer);
  return nullptr;
}

// Takes up a kept walk into a fresh context; false, the context as it
// was, when the state cannot be read back.
bool resumeAttributes(PositionStruct *p, const TextCheckpoints::State &kept) {
  if (kept.size() < 3) return false;
  TextAttributes defaults;
  VLM_DefaultTextAttributes(&defaults);
  const uint8_t *cursor = kept.data() + 3, *end = kept.data() + kept.size();
  const uint8_t saved = kept[0];
  PositionContext &c = p->current;
  TextAttributes *savedParagraph = nullptr, *savedCharacter = nullptr;
  bool ok = readDifference(cursor, end, &c.attributes, &defaults, sizeof defaults);
  if (ok && (saved & kSavedParagraph)) ok = (savedParagraph = readAttributes(cursor, end, defaults)) != nullptr;
  if (ok && (saved & kSavedCharacter))
    ok = (savedCharacter = saved & kSameBuffer ? savedParagraph : readAttributes(cursor, end, defaults)) != nullptr;
  if (!ok) {
    TV_MFree(savedParagraph);
    VLM_DefaultTextAttributes(&c.attributes);
    return false;
  }
  c.savedparagraph = savedParagraph;
  c.savedcharacter = savedCharacter;
  p->metricsstale = kept[1];
  p->pairkern = kept[2];
  resetPaintTargets(p);
  return true;
}

// Whether the paint targets stand where a walk starts them, as they do
// between two commands: only then is the walk's state kept.
bool targetsAtRest(PositionStruct *p) {
  FillStrokeEdit *paint = p->paintTarget;
  StrokeEdit *stroke = p->strokeTarget;
  FillEdit *fill = p->fillTarget;
  ColorEdit *colour = p->colourTarget;
  resetPaintTargets(p);
  const bool rest =
      paint == p->paintTarget && stroke == p->strokeTarget && fill == p->fillTarget && colour == p->colourTarget;
  p->paintTarget = paint;
  p->strokeTarget = stroke;
  p->fillTarget = fill;
  p->colourTarget = colour;
  return rest;
}

bool outside(const CBBox &line, const int32_t (&visible)[4]) {
  return line.left > visible[2] || line.right < visible[0] || line.top > visible[3] || line.bottom < visible[1];
}

// The drawn container's locked text and lines.
class Locked : public LockedLines {
 public:
  using LockedLines::LockedLines;

  void attributesTo(const uint8_t *end) { attributeWalk(walk_, end); }

  // Whether the container's lines hold a command whose drawing reads the
  // pen: a tab (the stop it reaches and the leader's length), an inline
  // object (drawn at it), a bookmark (its place kept), or a command that
  // draws a text of its own, which may hold any of these.
  bool readsPen() const {
    uint32_t end = 0;
    for (int32_t i = 0; i < count_; ++i) end = std::max(end, lines_[i].end);
    const uint8_t *cursor = at(walk_->view->start);
    auto left = static_cast<int32_t>(at(walk_->view->start + end) - cursor);
    TextItem item;
    for (;;) {
      skipPlainCharacters(cursor, left);
      if (!nextTextItem(cursor, left, item)) return false;
      if (item.character) continue;
      switch (item.code) {
        case TEXT_TAB:
        case TEXT_INLINEOBJECT:
        case TEXT_BOOKMARK:
        case TEXT_NUMBER:
        case TEXT_REVISION:
        case TEXT_DATE:
        case TEXT_TIME:
        case TEXT_NAME:
        case TEXT_SOFTBREAK:
        case TEXT_NONBREAKING:
        case TEXT_BREAKING: return true;
        default: break;
      }
    }
  }

  // The attributes in force where the container starts.
  void start() { attributesAt(walk_, items_, length_, walk_->view->start); }
};

// The pen at the start of a line entry; the end of the line before is kept
// for leaders that continue its row.
void enterLine(PositionStruct *p, Locked &text, int32_t index) {
  p->saved.nextx = p->current.nextx;
  p->saved.baseline = p->current.baseline;
  p->view->column = text.line(index).column;
  text.enter(index);
}

bool cancelled(PositionStruct *p) { return TVD_GetOutputAttrTag(p->output, OUTATTR_Cancelled) == 1; }

// The one-byte codes a walk has sent in the output's glyph data of now,
// and those of them that begin no ligature in it. A line repeats most of
// its characters: a gathering walk sends each once (sending it again in
// the same glyph data records nothing new), and both walks ask once
// whether it begins a ligature, while the glyph data stays. Whatever may
// change the output's font (attributes sent, a command, a line's start)
// forgets them.
class SentCodes {
 public:
  bool sent(const TVD_Output *output, uint32_t code) const { return holds(output, code, sent_); }
  bool plain(const TVD_Output *output, uint32_t code) const { return holds(output, code, plain_); }
  void note(const TVD_Output *output, uint32_t code, bool plain) {
    const glyphdata *data = output->glyphdata;
    if (code >= kCodes || !data) return;
    if (data != data_ || data->fontdata != font_) {
      forget();
      data_ = data;
      font_ = data->fontdata;
    }
    const uint64_t bit = uint64_t{1} << (code % 64);
    sent_[code / 64] |= bit;
    if (plain) plain_[code / 64] |= bit;
  }
  void forget() {
    data_ = nullptr;
    font_ = nullptr;
    std::fill(std::begin(sent_), std::end(sent_), 0);
    std::fill(std::begin(plain_), std::end(plain_), 0);
  }

 private:
  static constexpr uint32_t kCodes = 256;
  bool holds(const TVD_Output *output, uint32_t code, const uint64_t (&bits)[kCodes / 64]) const {
    const glyphdata *data = output->glyphdata;
    return code < kCodes && data && data == data_ && data->fontdata == font_ && (bits[code / 64] >> (code % 64) & 1);
  }
  const glyphdata *data_ = nullptr;
  const fontdata *font_ = nullptr;
  uint64_t sent_[kCodes / 64] = {}, plain_[kCodes / 64] = {};
};

void gatherGlyph(PositionStruct *p, const uint8_t **cursor, int32_t *left, uint32_t character, SentCodes &sent);
bool beginsNoLigature(const PositionStruct *p, uint32_t code);

// A glyph of the drawing walk: a character known to begin no ligature in
// the face is drawn without asking again.
void drawGlyph(PositionStruct *p, const uint8_t **cursor, int32_t *left, uint32_t character, SentCodes &codes) {
  if (p->metricsstale) codes.forget();
  // A line's start may draw its bullet or number first, which moves what
  // the character follows.
  const bool settled = !p->linestart;
  const uint32_t single = changeCase(p->current.attributes, character, p->previous);
  if (settled && codes.plain(p->output, single)) return DisplayGlyph(p, nullptr, nullptr, character);
  DisplayGlyph(p, cursor, left, character);
  if (settled) codes.note(p->output, single, p->previous == single && beginsNoLigature(p, single));
}

// Draws the items of the current line; false when the user cancelled. A
// gathering walk that needs no pen (`penless`) reads each character only
// for the glyph it becomes; `codes` keeps what the walk learnt of the
// characters.
bool drawLine(PositionStruct *p, Locked &text, bool quick, bool penless, SentCodes &codes) {
  PositionContext &c = p->current;
  int32_t counter = kCancelFirst;
  TextItem item;
  while (c.position < p->lineend) {
    const uint8_t *next = c.position;
    auto left = static_cast<int32_t>(p->lineend - c.position);
    if (!nextTextItem(next, left, item)) break;
    if (item.character) {
      if (penless)
        gatherGlyph(p, &next, &left, item.character, codes);
      else
        drawGlyph(p, &next, &left, item.character, codes);
      text.step(next);
    } else {
      text.step(next);
      codes.forget();
      if (quick && item.code == TEXT_INLINEOBJECT) {
        const uint8_t *payload = item.payload;
        auto size = static_cast<int32_t>(item.length);
        displayq_TEXT_INLINEOBJECT(p, &payload, &size);
      } else {
        displayCommand(p, item);
      }
      if (!(item.flags & kCountedFlags)) continue;
    }
    if (quick || ++counter <= kCancelPeriod) continue;
    counter = 0;
    if (cancelled(p)) return false;
  }
  return true;
}

}  // namespace

void talvenor::vlm::attributeWalk(PositionStruct *p, const uint8_t *end) {
  PositionContext &c = p->current;
  const auto step = [&c](const uint8_t *next) {
    c.left -= static_cast<int32_t>(next - c.position);
    c.position = next;
  };
  TextItem item;
  while (c.position < end) {
    if (const uint8_t *after = pastCharacters(c.position, end); after != c.position) {
      step(after);
      continue;
    }
    const uint8_t *next = c.position;
    auto left = static_cast<int32_t>(end - c.position);
    if (!nextTextItem(next, left, item)) break;
    step(next);
    if (item.character || item.code >= TEXT_CODES || !gd->textarrays) continue;
    const uint8_t *payload = item.payload;
    auto size = static_cast<int32_t>(item.length);
    gd->textarrays->getattr[item.code](p, &payload, &size);
  }
}

void talvenor::vlm::attributesAt(PositionStruct *p, const uint8_t *items, uint32_t length, uint32_t offset) {
  offset = std::min(offset, length);
  const ContainerView *view = p->view;
  TextCheckpoints *marks =
      view && view->kind == TEXTKIND_ARTICLE ? textCheckpoints(static_cast<Article *>(view->ownerdata[1])) : nullptr;
  uint32_t from = 0;
  if (marks)
    if (const TextCheckpoints::State *kept = marks->nearest(TextCheckpoints::kAttributes, view->element, offset, from))
      if (!resumeAttributes(p, *kept)) from = 0;
  p->current.position = items + from;
  p->current.left = static_cast<int32_t>(length - from);
  // The state where the container starts is kept: the next walk into the
  // container, or past it, takes it up.
  const uint32_t start = view ? std::min(view->start, length) : 0;
  if (marks && from < start && start <= offset) {
    attributeWalk(p, items + start);
    if (p->current.position == items + start && targetsAtRest(p))
      marks->keep(TextCheckpoints::kAttributes, view->element, start, keptAttributes(p));
  }
  attributeWalk(p, items + offset);
}

namespace {

int32_t refreshLines(PositionStruct *p, bool quick) {
  if (!p || !p->view || !p->view->text || !gd->textarrays) return 1;
  Locked text(p);
  text.seek(0);
  text.start();
  p->line = nullptr;
  p->lineindex = -1;
  p->current.nextx = p->current.caretx = p->current.baseline = COORD_UNSET;
  int32_t visible[4] = {0, 0, 0, 0};
  const TagItem ask[] = {{OUTATTR_PageRect, reinterpret_cast<uintptr_t>(visible)}, {TAG_END, 0}};
  TVD_GetOutputAttrA(p->output, ask);
  const TagItem context[] = {{kTagContext, reinterpret_cast<uintptr_t>(p)}, {TAG_END, 0}};
  // A gathering walk (a quick one on an output that draws nothing) learns
  // only which characters each font shows: where they stand matters to it
  // only through the commands that read the pen.
  const bool penless = quick && TVD_GetOutputAttrTag(p->output, OUTATTR_Disabled) && !text.readsPen();
  SentCodes codes;
  int32_t result = 1;
  for (int32_t i = 0; i < text.count() && result; ++i) {
    const LineEntry &e = text.line(i);
    if (outside(e.linebox, visible)) {
      p->line = &e;
      p->lineindex = i;
      p->lineend = text.at(p->view->start + e.end);
      text.attributesTo(p->lineend);
      continue;
    }
    TVD_BeginTextLine(p->output);
    enterLine(p, text, i);
    VLM_TextStructEventA(p->view, TSTR_BUILDBASELINEPATH, context);
    if (!drawLine(p, text, quick, penless, codes))
      result = 0;
    else if (e.flags & LINE_AUTOHYPHEN)
      DisplayGlyph(p, nullptr, nullptr, kHyphen);
    // Between lines the walk reads attributes and may draw a hyphen: the
    // next line starts afresh.
    codes.forget();
    VLM_TextStructEventA(p->view, TSTR_RELEASE, context);
    TVD_EndTextLine(p->output);
  }
  return result;
}

// ----------------------------------------------------------------- glyphs

// Generated characters (a bullet, a number) in their own font and, when
// it carries its own, their own paint.
void drawInFont(PositionStruct *p, const char *font, const FillStrokeEdit &paint, const uint32_t *codes, size_t count) {
  TextAttributes &a = p->current.attributes;
  char body[TEXT_NAMESIZE];
  TV_strncpy(body, a.fontName, sizeof body - 1);
  const bool ownPaint = paint.contentflags & kOwnPaint;
  FillStrokeEdit bodyPaint;
  if (ownPaint) {
    bodyPaint = a.textPaint;
    a.textPaint = paint;
    p->metricsstale = 1;
  }
  if (font[0]) putWalkFont(p, font);
  for (size_t i = 0; i < count; ++i) DisplayGlyph(p, nullptr, nullptr, codes[i]);
  if (font[0]) putWalkFont(p, body);
  if (ownPaint) {
    a.textPaint = bodyPaint;
    p->metricsstale = 1;
  }
}

// A drop cap stands on its first line's top, by its size.
void startDropCap(PositionStruct *p) {
  beginWalkDropCap(p);
  const COORD size = p->current.attributes.typeSize;
  const uint16_t lines = dropCapLines(p->current.attributes.dropCapLines);
  if (p->line)
    p->current.baseline =
        saturateAboveMarks(p->line->linebox.top + static_cast<int64_t>(size) * dropcapoffsetarray[lines] / 100);
}

// What a line starts with: its rules, its bullet or number, a drop cap.
void lineStart(PositionStruct *p) {
  p->linestart = 0;
  TextAttributes &a = p->current.attributes;
  const uint16_t flags = p->line ? p->line->flags : 0;
  if ((flags & LINE_PARAGRAPHSTART) && a.ruleAboveMode) DisplayRuleAbove(p);
  if ((flags & LINE_HARDEND) && a.ruleBelowMode) DisplayRuleBelow(p);
  if ((flags & LINE_BULLET) && a.bulletChar) {
    const uint32_t codes[] = {a.bulletChar, kSpace};
    drawInFont(p, a.bulletFont, a.bulletPaint, codes, std::size(codes));
  }
  if ((flags & LINE_NUMBER) && a.numbering) {
    uint32_t codes[12];
    drawInFont(p, a.numberFont, a.numberPaint, codes, numberCodes(p->paragraphs, codes));
  }
  p->dropcapchars = 0;
  if (p->paragraphline == 0 && a.dropCapChars) startDropCap(p);
}

// The drop cap's last character puts the pen back on the line's baseline.
// Every glyph asks, and most lines have no drop cap: they skip the call.
void dropCapCountdown(PositionStruct *p) {
  if (p->dropcapchars && countWalkDropCap(p) && p->line) p->current.baseline = p->line->baseline;
}

COORD part(COORD size, int64_t tenThousandths) {
  return saturateAboveMarks(static_cast<int64_t>(size) * tenThousandths / 10000);
}

bool showsInvisibles(PositionStruct *p) {
  return (TVD_GetOutputAttrTag(p->output, OUTATTR_DisplayFlags) & kShowInvisibles) != 0;
}

// Where a glyph stands on a path, and the path's angle there.
struct Placement {
  int step;
  int32_t firstx, firsty, fromx, fromy;
  double togo;
  int32_t x, y;
  int32_t angle;
};

// Draws one glyph along the container's baseline path.
void glyphOnPath(PositionStruct *p, uint32_t code, const GlyphSize &g, int32_t width, int32_t track, COORD kern) {
  TextAttributes &a = p->current.attributes;
  PositionContext &c = p->current;
  const COORD vertical = part(g.vertical, p->sizescale), across = part(g.across, p->sizescale);
  if (kern) c.nextx = saturateAboveMarks(c.nextx + static_cast<int64_t>(across) * kern / 10000);
  const COORD advance = part(across, width);
  Placement place{};
  place.togo = static_cast<double>(c.nextx + (advance >> 1));
  TVD_ProcessPathF(p->baselinepath, p->baselinecount, nullptr, gettextplacefunc, reinterpret_cast<uintptr_t>(&place));
  int16_t sine = 0, cosine = 0;
  TV_GetSinCos(place.angle, &sine, &cosine);
  const COORD h = advance >> 1;
  const COORD v = p->valign == 15 ? -(vertical * 5 / 8) : p->valign == 14 ? -(vertical * 3 / 8) : 0;
  const COORD x = place.x - (TV_RotateXCOORD(h, cosine, v, sine));
  const COORD y = place.y - (TV_RotateYCOORD(v, cosine, h, sine));
  const int32_t angle = a.typeAngle, slant = a.slantAngle;
  const COORD size = a.typeSize;
  a.typeAngle += place.angle;
  a.slantAngle += place.angle;
  a.typeSize = part(a.typeSize, p->sizescale);
  sendWalkAttributes(p);
  TVD_OutputChar(p->output, x, y, code, advance);
  a.typeAngle = angle;
  a.slantAngle = slant;
  a.typeSize = size;
  p->metricsstale = 1;
  c.nextx = saturateAboveMarks(c.nextx + static_cast<int64_t>(across) * penAdvance(width, track) / 10000);
}

}  // namespace

// ------------------------------------------------------------------ lines

int32_t RefreshLTable(PositionStruct *p) { return refreshLines(p, false); }

int32_t RefreshQLTable(PositionStruct *p) {
  refreshLines(p, true);
  return 1;
}

void DisplayGlyph(PositionStruct *p, const uint8_t **cursor, int32_t *left, uint32_t character) {
  if (p->linestart) lineStart(p);
  if (p->metricsstale) sendWalkAttributes(p);
  const TextAttributes &a = p->current.attributes;
  uint32_t code = changeCase(a, character, p->previous);
  int32_t extra = 0;
  if (cursor && left) code = longestLigature(p->output, a, code, cursor, left, 10, &extra, &p->ligaturestarts);
  const GlyphSize g = glyphSize(a);
  int32_t track = a.tracking;
  if (a.trackTable) track += trackAmount(p->output, g.vertical, a.trackTable, code);
  COORD kern = 0;
  if (a.kernAuto == 1 && g.vertical >= static_cast<int64_t>(a.kernAboveSize) && p->pairkern && p->previous)
    kern = TVD_GetKernAmount(p->output, p->previous, code);
  const int32_t width = TVD_GetCharWidth(p->output, code);
  PositionContext &c = p->current;
  const COORD before = c.nextx;
  if (p->baselinepath && p->baselinecount > 0) {
    glyphOnPath(p, code, g, width, track, kern);
  } else {
    if (kern) c.nextx = saturateAboveMarks(c.nextx + static_cast<int64_t>(g.across) * kern / 10000);
    TVD_OutputChar(p->output, c.nextx, saturateAboveMarks(static_cast<int64_t>(c.baseline) + g.rise), code,
                   part(g.across, width));
    c.nextx = saturateAboveMarks(c.nextx + static_cast<int64_t>(g.across) * penAdvance(width, track) / 10000);
  }
  if (code == kSpace) {
    if (showsInvisibles(p)) {
      const uint8_t *rgb = gd->invisiblecolor;
      TVD_DrawIcon(p->output, kIconSpace, rgb[0] * 65536 + rgb[1] * 256 + rgb[2], 0, kSpaceHotY, before, c.baseline);
    }
    c.nextx += p->wordextra;
  }
  c.nextx += p->glyphextra;
  c.caretx = c.nextx;
  p->previous = code;
  p->pairkern = 1;
  dropCapCountdown(p);
}

namespace {

// Whether the walk's face, as the ligature look-up just asked it, has no
// ligature that the code begins.
bool beginsNoLigature(const PositionStruct *p, uint32_t code) {
  const LigatureStarts &starts = p->ligaturestarts;
  if (code >= TVD_WIDTHTABLE_SIZE || !p->output->glyphdata || starts.glyphdata != p->output->glyphdata) return false;
  const uint64_t bit = uint64_t{1} << (code % 64);
  return (starts.asked[code / 64] & bit) && !(starts.begins[code / 64] & bit);
}

// A glyph of a gathering walk that needs no pen: the characters the glyph
// shows reach the output as drawing would send them, but nothing of its
// place is worked out. Text set along a path takes the drawing's way: its
// glyphs are sent at their own sizes.
void gatherGlyph(PositionStruct *p, const uint8_t **cursor, int32_t *left, uint32_t character, SentCodes &sent) {
  if (p->baselinepath && p->baselinecount > 0) {
    sent.forget();
    return DisplayGlyph(p, cursor, left, character);
  }
  if (p->linestart || p->metricsstale) sent.forget();
  if (p->linestart) lineStart(p);
  if (p->metricsstale) sendWalkAttributes(p);
  const TextAttributes &a = p->current.attributes;
  uint32_t code = changeCase(a, character, p->previous);
  if (!sent.plain(p->output, code)) {
    const uint32_t single = code;
    int32_t extra = 0;
    code = longestLigature(p->output, a, code, cursor, left, 10, &extra, &p->ligaturestarts);
    if (!sent.sent(p->output, code)) TVD_OutputChar(p->output, p->current.nextx, p->current.baseline, code, 0);
    sent.note(p->output, code, code == single && beginsNoLigature(p, code));
  }
  if (code == kSpace && showsInvisibles(p)) {
    const uint8_t *rgb = gd->invisiblecolor;
    TVD_DrawIcon(p->output, kIconSpace, rgb[0] * 65536 + rgb[1] * 256 + rgb[2], 0, kSpaceHotY, p->current.nextx,
                 p->current.baseline);
  }
  p->previous = code;
  p->pairkern = 1;
  dropCapCountdown(p);
}

}  // namespace

void display_string(PositionStruct *p, const uint8_t *bytes, int32_t length) {
  if (!p || !bytes || length <= 0 || !bytes[0]) return;
  const uint8_t *cursor = bytes;
  int32_t left = length;
  TextItem item;
  while (nextTextItem(cursor, left, item)) {
    if (item.character)
      DisplayGlyph(p, &cursor, &left, item.character);
    else
      displayCommand(p, item);
  }
}

// ------------------------------------------------------------------ rules

namespace {

struct RuleSpec {
  const FillStrokeEdit &paint;
  uint8_t widthMode, mode;
  const int32_t (&insets)[2];
  int32_t offset;
  bool above;
};

void drawRule(PositionStruct *p, const RuleSpec &rule) {
  if (!p->line || !p->view->lines) return;
  uint32_t length = 0;
  if (uint8_t *string = VLM_BuildStrokeAttr(&rule.paint, &length)) {
    TVD_SetOutputAttr(p->output, OUTATTR_TextAttrs, string, OUTATTR_TextAttrsLength, length, TAG_END);
    TV_MFree(string);
  }
  p->metricsstale = 1;
  const LineEntry &e = *p->line;
  const auto *lines = static_cast<const LineEntry *>(TV_MHLock(p->view->lines));
  int64_t left = e.x, right = static_cast<int64_t>(e.x) + e.width;
  // Other segments of the same row widen the rule.
  if (rule.above) {
    for (int32_t i = p->lineindex + 1; i < p->view->linecount && lines[i].linebox.top < e.linebox.bottom; ++i) {
      left = std::min<int64_t>(left, lines[i].x);
      right = std::max<int64_t>(right, static_cast<int64_t>(lines[i].x) + lines[i].width);
    }
  } else {
    for (int32_t i = p->lineindex - 1; i >= 0 && lines[i].linebox.bottom > e.linebox.top; --i) {
      left = std::min<int64_t>(left, lines[i].x);
      right = std::max<int64_t>(right, static_cast<int64_t>(lines[i].x) + lines[i].width);
    }
  }
  TV_MHUnlock(p->view->lines);
  const int64_t span = right - left;
  if (rule.widthMode == 1 || rule.widthMode == 3) {
    left += span * static_cast<int16_t>(rule.insets[0]) / 10000;
    right -= span * static_cast<int16_t>(rule.insets[1]) / 10000;
  } else if (rule.widthMode == 2 || rule.widthMode == 4) {
    left += rule.insets[0];
    right -= rule.insets[1];
  }
  const int64_t height = static_cast<int64_t>(e.linebox.bottom) - e.linebox.top;
  const int64_t edge = rule.above ? e.linebox.top : e.linebox.bottom;
  const int64_t sign = rule.above ? -1 : 1;
  int64_t y = edge;
  if (rule.mode == 3) y = edge + sign * rule.offset;
  if (rule.mode == 2) y = edge + sign * height * static_cast<int16_t>(rule.offset) / 10000;
  TVD_Newpath(p->output);
  TVD_Moveto(p->output, saturateAboveMarks(left), saturateAboveMarks(y));
  TVD_Lineto(p->output, saturateAboveMarks(right), saturateAboveMarks(y));
  TVD_Stroke(p->output);
}

}  // namespace

void DisplayRuleAbove(PositionStruct *p) {
  const TextAttributes &a = p->current.attributes;
  drawRule(p, {a.ruleAbovePaint, a.ruleAboveWidthMode, a.ruleAboveMode, a.ruleAboveInsets, a.ruleAboveOffset, true});
}

void DisplayRuleBelow(PositionStruct *p) {
  const TextAttributes &a = p->current.attributes;
  drawRule(p, {a.ruleBelowPaint, a.ruleBelowWidthMode, a.ruleBelowMode, a.ruleBelowInsets, a.ruleBelowOffset, false});
}

// ---------------------------------------------------------------- leaders

void DisplayLeader(PositionStruct *p, uint32_t leader) {
  PositionContext &c = p->current;
  if (p->linestart) {
    p->linestart = 0;
    p->dropcapchars = 0;
    // A segment that continues the row takes the leader on from where the
    // segment before it ended.
    if (c.baseline == p->saved.baseline && p->saved.nextx != COORD_UNSET) c.nextx = p->saved.nextx;
  }
  if (p->metricsstale) sendWalkAttributes(p);
  const GlyphSize g = glyphSize(c.attributes);
  const COORD e = part(g.across, TVD_GetCharWidth(p->output, leader));
  p->previous = 0;
  p->pairkern = 0;
  if (e <= 0 || !p->line) return;
  // On the grid of the leader's width, so that the leaders of different
  // lines line up.
  const auto cells = static_cast<uint16_t>((static_cast<int64_t>(c.nextx) + e / 2) / e);
  c.nextx = saturateAboveMarks(static_cast<int64_t>(e) * cells);
  const COORD y = saturateAboveMarks(static_cast<int64_t>(c.baseline) + g.rise);
  while (static_cast<int64_t>(c.nextx) + e <= p->line->linebox.right) {
    TVD_OutputChar(p->output, c.nextx, y, leader, e);
    c.nextx += e;
  }
  c.caretx = c.nextx;
}

// ---------------------------------------------------------- text on paths

int16_t gettextplacefunc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TVD_ProcessPathInfo *info) {
  auto &s = *reinterpret_cast<Placement *>(info->userdata);
  if (s.step == 0) {
    s.firstx = x1;
    s.firsty = y1;
    s.step = 1;
  } else if (s.step == 3) {
    s.angle = TV_CalcAngleCOORD(s.fromx, s.fromy, x2, y2);
    return 0;
  }
  const double dx = static_cast<double>(x1) - x2, dy = static_cast<double>(y1) - y2;
  const double length = std::sqrt(dx * dx + dy * dy);
  if (s.togo > length) {
    s.togo -= length;
    s.x = x2;
    s.y = y2;
    s.angle = 0;
    s.fromx = x1;
    s.fromy = y1;
    s.step = 2;
    return 1;
  }
  const double t = length > 0 ? s.togo / length : 0;
  s.x = static_cast<int32_t>(x1 + (static_cast<double>(x2) - x1) * t);
  s.y = static_cast<int32_t>(y1 + (static_cast<double>(y2) - y1) * t);
  if (length < kShortSegment && s.step != 2) {
    s.fromx = x1;
    s.fromy = y1;
    s.step = 3;
    return 1;
  }
  s.angle = length < kShortSegment ? TV_CalcAngleCOORD(s.fromx, s.fromy, x2, y2) : TV_CalcAngleCOORD(x1, y1, x2, y2);
  return 0;
}

// ---------------------------------------------------------------- damage

namespace {

bool sameLine(const LineEntry &a, const LineEntry &b) {
  return a.paragraphs == b.paragraphs && a.paragraphline == b.paragraphline && a.wordextra == b.wordextra &&
         a.glyphextra == b.glyphextra && a.start == b.start && a.end == b.end && a.linebox.left == b.linebox.left &&
         a.linebox.top == b.linebox.top && a.linebox.right == b.linebox.right && a.linebox.bottom == b.linebox.bottom &&
         a.x == b.x && a.baseline == b.baseline;
}

void damageLines(DWindow *window, const LineEntry *lines, int32_t from, int32_t to) {
  for (int32_t i = from; i < to; ++i) {
    const CBBox &b = lines[i].extentbox;
    const COORD box[4] = {b.left, b.top, b.right, b.bottom};
    VLM_DamageDWindowTextBBox(window, box);
  }
}

}  // namespace

int32_t RefreshTSLTable(PositionStruct *p, TextSelect *, MHandle oldlines, int32_t oldcount, uint32_t firstline,
                        uint32_t lastline) {
  DWindow *window = CurDWindow;
  if (!p || !p->view || !window || !window->output) return 1;
  const int64_t n = std::max(p->view->linecount, 0), b = std::max(oldcount, 0);
  const auto *now = n && p->view->lines ? static_cast<const LineEntry *>(TV_MHLock(p->view->lines)) : nullptr;
  const auto *old = b && oldlines ? static_cast<const LineEntry *>(TV_MHLock(oldlines)) : nullptr;
  const int64_t c = firstline, d = lastline;
  int64_t i = 0;
  if (now && old)
    for (const int64_t most = std::min({c, d, n, b}); i < most && sameLine(old[i], now[i]);) ++i;
  int64_t oldEnd = b, newEnd = n;
  if (now && old)
    for (int64_t k = std::min({d, n, b}) + 1; k < std::min(n, b); ++k) {
      if (sameLine(old[k], now[k])) {
        oldEnd = newEnd = k;
        break;
      }
      if (k + 1 < n && sameLine(old[k], now[k + 1])) {
        oldEnd = k;
        newEnd = k + 1;
        break;
      }
    }
  VLM_SetDWindowTM2D(window);
  if (Object *frame = p->view->owner) {
    COORD x = 0, y = 0;
    VLM_GetObjectOffset(window->currentpage, frame, &x, &y);
    TVD_Translate(window->output, x, y);
    VLM_SetObjectOutputTM2D(frame, window->output);
  }
  if (old) damageLines(window, old, static_cast<int32_t>(i), static_cast<int32_t>(oldEnd));
  if (now) damageLines(window, now, static_cast<int32_t>(i), static_cast<int32_t>(newEnd));
  if (old) TV_MHUnlock(oldlines);
  if (now) TV_MHUnlock(p->view->lines);
  return 1;
}

void VLM_DamageDWindowTextBBox(DWindow *window, const COORD *box) {
  if (!window || !window->output || !box) return;
  int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN;
  for (auto [x, y] : {std::pair{box[0], box[1]}, {box[2], box[1]}, {box[0], box[3]}, {box[2], box[3]}}) {
    int32_t pixel[2] = {0, 0};
    TVD_ApplyTM2D(window->output, pixel, x, y);
    left = std::min<int64_t>(left, pixel[0]);
    top = std::min<int64_t>(top, pixel[1]);
    right = std::max<int64_t>(right, pixel[0]);
    bottom = std::max<int64_t>(bottom, pixel[1]);
  }
  --left;
  --top;
  ++right;
  ++bottom;
  if (left > window->viewwidth || top > window->viewheight || right < 0 || bottom < 0) return;
  VLM_DamageDWindowLRect(window, static_cast<int32_t>(std::max<int64_t>(left, 0)),
                         static_cast<int32_t>(std::max<int64_t>(top, 0)),
                         static_cast<int32_t>(std::min<int64_t>(right, window->viewwidth)),
                         static_cast<int32_t>(std::min<int64_t>(bottom, window->viewheight)));
}
