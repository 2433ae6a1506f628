// Text positions: where a selection's ends lie in a container's composed
// lines, and which text offset lies under a point. The walk measures the
// glyphs as drawing places them, and outputs nothing.
#include <algorithm>
#include <climits>
#include <cstring>

#include "common/global.h"
#include "compose/compose.h"
#include "objects/objects.h"
#include "text/text.h"

using namespace talvenor::vlm;

namespace {

// Command flags: a bit of kPositionFlags takes a text position.
constexpr uint32_t kPositionFlags = 0xC;
constexpr uint32_t kTagOutput = 0x80000002u;
constexpr uint32_t kTagStartLine = 0x80000006u, kTagEndLine = 0x80000007u, kTagStartX = 0x80000008u,
                   kTagEndX = 0x80000009u;

bool takesPosition(const TextItem &item) { return item.character || (item.flags & kPositionFlags); }

// A position walk over the container's locked text and lines.
class Walk : public LockedLines {
 public:
  using LockedLines::LockedLines;

  // The line that shows an offset: an offset at a line's end belongs to the
  // next line, except on the last.
  int32_t lineOf(uint32_t offset) const {
    const uint32_t start = walk_->view->start;
    for (int32_t i = 0; i + 1 < count_; ++i)
      if (lines_[i].end + start > offset) return i;
    return std::max(count_ - 1, 0);
  }

  // Back in the line a former call walked into.
  void resume() {
    if (walk_->lineindex >= 0 && walk_->lineindex < count_) {
      walk_->line = &lines_[walk_->lineindex];
      walk_->lineend = at(walk_->view->start + walk_->line->end);
    }
  }

  // The attributes in force at an offset, as a walk from the text's start
  // finds them; the cursor there.
  void attributesFromStart(uint32_t offset) { attributesAt(walk_, items_, length_, offset); }

  // Attributes only, up to an offset: characters are passed over.
  void attributesTo(uint32_t offset, bool snapshot) {
    PositionContext &c = walk_->current;
    const uint8_t *end = at(offset);
    TextItem item;
    while (c.position < end) {
      const uint8_t *next = c.position;
      auto left = static_cast<int32_t>(end - c.position);
      if (!nextTextItem(next, left, item)) break;
      step(next);
      if (!item.character && item.code < TEXT_CODES && gd->textarrays) {
        const uint8_t *payload = item.payload;
        int32_t length = item.length;
        gd->textarrays->getattr[item.code](walk_, &payload, &length);
      }
      if (snapshot && takesPosition(item)) takeSnapshot();
    }
  }

  // The pen over the line up to an offset; no ligature reaches past it.
  void glyphsTo(uint32_t offset, bool snapshot) {
    PositionContext &c = walk_->current;
    const uint8_t *end = std::min(at(offset), walk_->lineend);
    TextItem item;
    while (c.position < end) {
      const uint8_t *next = c.position;
      auto left = static_cast<int32_t>(end - c.position);
      if (!nextTextItem(next, left, item)) break;
      if (item.character)
        PositionGlyph(walk_, &next, &left, item.character);
      else
        positionCommand(walk_, item);
      step(next);
      if (snapshot && takesPosition(item)) takeSnapshot();
    }
  }

  void takeSnapshot() {
    std::copy(std::begin(walk_->current.attributes.mixedBits), std::end(walk_->current.attributes.mixedBits),
              walk_->saved.attributes.mixedBits);
  }
};

void report(TextSelect *select, uint32_t lineTag, int32_t line, uint32_t xTag, COORD x) {
  const TagItem tags[] = {
      {lineTag, static_cast<uintptr_t>(line)}, {xTag, static_cast<uintptr_t>(static_cast<intptr_t>(x))}, {TAG_END, 0}};
  VLM_TextSelectEventA(select, TSE_SETPOSITION, tags);
}

// Generated characters (a bullet, a number) in their own font.
void positionInFont(PositionStruct *p, const char *font, const uint32_t *codes, size_t count) {
  char body[TEXT_NAMESIZE];
  TV_strncpy(body, p->current.attributes.fontName, sizeof body - 1);
  if (font[0]) putWalkFont(p, font);
  for (size_t i = 0; i < count; ++i) PositionGlyph(p, nullptr, nullptr, codes[i]);
  if (font[0]) putWalkFont(p, body);
}

// What a line starts with: its bullet or number, or a drop cap.
void lineStart(PositionStruct *p) {
  p->linestart = 0;
  TextAttributes &a = p->current.attributes;
  const uint16_t flags = p->line ? p->line->flags : 0;
  if ((flags & LINE_BULLET) && a.bulletChar) {
    const uint32_t codes[] = {a.bulletChar, 0x20};
    positionInFont(p, a.bulletFont, codes, 2);
  }
  if ((flags & LINE_NUMBER) && a.numbering) {
    uint32_t codes[12];
    positionInFont(p, a.numberFont, codes, numberCodes(p->paragraphs, codes));
  }
  p->dropcapchars = 0;
  if (p->paragraphline == 0 && a.dropCapChars) beginWalkDropCap(p);
}

}  // namespace

// ------------------------------------------------------------------ glyphs

void PositionGlyph(PositionStruct *p, const uint8_t **cursor, int32_t *left, uint32_t character) {
  if (p->linestart) lineStart(p);
  if (p->metricsstale) sendWalkAttributes(p);
  const TextAttributes &a = p->current.attributes;
  uint32_t code = changeCase(a, character, p->previous);
  int32_t extra = 0;
  if (cursor && left) code = longestLigature(p->output, a, code, cursor, left, 10, &extra, &p->ligaturestarts);

  const GlyphSize size = glyphSize(a);
  const COORD vertical = size.vertical, across = size.across;
  int32_t track = a.tracking;
  if (a.trackTable) track += trackAmount(p->output, vertical, a.trackTable, code);
  int32_t advance = TVD_GetCharWidth(p->output, code);
  if (a.kernAuto == 1 && vertical >= static_cast<int64_t>(a.kernAboveSize) && p->pairkern)
    advance += TVD_GetKernAmount(p->output, p->previous, code);
  // The caret stands after half the tracking, the pen after all of it.
  const int32_t halfTrack = track >> 1;
  PositionContext &c = p->current;
  c.caretx = static_cast<COORD>(c.nextx + static_cast<int64_t>(across) * penAdvance(advance, halfTrack) / 10000);
  c.nextx = static_cast<COORD>(c.nextx + static_cast<int64_t>(across) * penAdvance(advance, track) / 10000);
  if (code == 0x20) c.nextx += p->wordextra;
  c.nextx += p->glyphextra;
  p->previous = code;
  p->pairkern = 1;
  countWalkDropCap(p);
}

void position_string(PositionStruct *p, const uint8_t *bytes, int32_t length) {
  if (!bytes || length <= 0 || !bytes[0]) return;
  const uint8_t *cursor = bytes;
  int32_t left = length;
  TextItem item;
  while (nextTextItem(cursor, left, item)) {
    if (item.character)
      PositionGlyph(p, &cursor, &left, item.character);
    else
      positionCommand(p, item);
  }
}

// --------------------------------------------------------------- selections

int32_t gettsposition(TextSelect *select) {
  // Cleared first: what placing reports goes through events that would
  // otherwise place it again.
  select->flags = static_cast<uint8_t>(select->flags & ~TEXTSELECT_UNPLACED);
  if (select->start < select->end && select->text) {
    TV_MHLock(select->text);
    const TextBytes text = textBytes(select->text);
    const uint8_t *items = text.items;
    const int32_t length = items ? text.length : 0;
    const uint32_t oldEnd = select->end;
    const uint8_t *cursor = items + std::min<uint32_t>(select->start, static_cast<uint32_t>(length));
    int32_t left = static_cast<int32_t>(items + length - cursor);
    TextItem item;
    bool found = false;
    // Attribute commands before the range's first position are left out.
    for (const uint8_t *before = cursor; nextTextItem(cursor, left, item); before = cursor)
      if (takesPosition(item)) {
        select->start = static_cast<uint32_t>(before - items);
        select->end = static_cast<uint32_t>(cursor - items);
        found = true;
        break;
      }
    if (!found) select->end = static_cast<uint32_t>(length);
    // ...and so are those after its last.
    while (found && static_cast<uint32_t>(cursor - items) < oldEnd && nextTextItem(cursor, left, item))
      if (takesPosition(item)) select->end = static_cast<uint32_t>(cursor - items);
    TV_MHUnlock(select->text);
  }
  const TagItem tags[] = {{kTagOutput, reinterpret_cast<uintptr_t>(gd->measuringoutput)}, {TAG_END, 0}};
  return static_cast<int32_t>(VLM_TextSelectEventA(select, TSE_UPDATEPOSITION, tags));
}

void VLM_GetTSPosition(TextSelect *select) {
  if (!select) return;
  TVD_BeginTileOutputA(gd->measuringoutput, nullptr);
  gettsposition(select);
  TVD_EndTileOutput(gd->measuringoutput);
}

int32_t GetTSStart(PositionStruct *p, TextSelect *select) {
  int32_t line = 0;
  COORD caret = 0;
  {
    Walk walk(p);
    if (walk.count() == 0) {
      walk.attributesFromStart(select->start);
    } else {
      line = walk.lineOf(select->start);
      walk.attributesFromStart(p->view->start + walk.line(line).start);
      walk.enter(line);
      walk.glyphsTo(select->start, false);
      caret = p->current.caretx;
    }
    p->walkoffset = walk.offsetOf(p->current.position);
  }
  select->attributes = p->current.attributes;
  select->attributes.mixedBits[0] = select->attributes.mixedBits[1] = 0;
  report(select, kTagStartLine, line, kTagStartX, caret);
  return 1;
}

int32_t GetTSEnd(PositionStruct *p, TextSelect *select) {
  for (PositionContext *c : {&p->current, &p->saved}) c->attributes.mixedBits[0] = c->attributes.mixedBits[1] = 0;
  int32_t line = 0;
  COORD caret = 0;
  {
    Walk walk(p);
    walk.seek(p->walkoffset);
    if (walk.count() == 0) {
      walk.attributesTo(select->end, true);
    } else {
      line = walk.lineOf(select->end);
      walk.resume();
      if (line != p->lineindex) {
        walk.attributesTo(p->view->start + walk.line(line).start, true);
        walk.enter(line);
      }
      walk.glyphsTo(select->end, true);
      caret = p->current.caretx;
    }
    p->walkoffset = walk.offsetOf(p->current.position);
  }
  std::copy(std::begin(p->saved.attributes.mixedBits), std::end(p->saved.attributes.mixedBits),
            select->attributes.mixedBits);
  report(select, kTagEndLine, line, kTagEndX, caret);
  return 1;
}

// ----------------------------------------------------------------- hit test

namespace {

COORD distance(COORD value, COORD low, COORD high) {
  if (value >= low && value <= high) return 0;
  return std::min(TV_DiffCOORD(value, low), TV_DiffCOORD(value, high));
}

// The line of the column nearest the point: nearest in y, then in x; the
// first wins ties.
int32_t nearestLine(const Walk &walk, COORD x, COORD y, uint16_t column) {
  int32_t best = -1;
  COORD bestY = INT32_MAX, bestX = INT32_MAX;
  for (int32_t i = 0; i < walk.count(); ++i) {
    const LineEntry &e = walk.line(i);
    if (e.column != column) continue;
    const COORD dy = distance(y, e.linebox.top, e.linebox.bottom);
    const COORD dx = distance(x, e.linebox.left, e.linebox.right);
    if (best < 0 || dy < bestY || (dy == bestY && dx < bestX)) {
      best = i;
      bestY = dy;
      bestX = dx;
    }
  }
  return best < 0 ? 0 : best;
}

// The offset of the line where the point lies: before the glyph whose
// middle is right of it, never after a hard line end.
uint32_t hitInLine(PositionStruct *p, Walk &walk, COORD x) {
  PositionContext &c = p->current;
  uint32_t hit = walk.offsetOf(c.position);
  TextItem item;
  while (c.position < p->lineend) {
    const COORD before = c.caretx;
    const uint32_t at = walk.offsetOf(c.position);
    const uint8_t *next = c.position;
    auto left = static_cast<int32_t>(p->lineend - c.position);
    if (!nextTextItem(next, left, item)) break;
    if (item.character)
      PositionGlyph(p, &next, &left, item.character);
    else
      positionCommand(p, item);
    walk.step(next);
    if (!takesPosition(item)) continue;
    hit = at;
    if (!item.character && item.code >= TEXT_NEWPARA && item.code <= TEXT_EOP) break;
    const COORD middle = static_cast<COORD>((static_cast<int64_t>(before) + c.caretx) >> 1);
    if (x <= middle) break;
    hit = walk.offsetOf(c.position);
    p->saved.position = c.position;
    p->saved.caretx = c.caretx;
    p->saved.nextx = c.nextx;
    p->saved.baseline = c.baseline;
    if (x <= c.caretx) break;
  }
  return hit;
}

}  // namespace

int32_t SetTS(PositionStruct *p, TextSelect *select, COORD x, COORD y, uint16_t column, uint16_t pointislocal,
              uint16_t setstart) {
  if (!pointislocal && p->view->owner) {
    if (TM2D *map = VLM_CreateObjectTM2D(p->view->owner)) {
      TV_InverseApplyTM2D(map, &x, &y, x, y);
      TV_FreeTM2D(map);
    }
  }
  int32_t line = 0;
  uint32_t hit = p->view->start;
  {
    Walk walk(p);
    if (walk.count() > 0) {
      line = nearestLine(walk, x, y, column);
      const LineEntry &e = walk.line(line);
      if (y < e.linebox.top) x = e.linebox.left;
      if (y > e.linebox.bottom) x = e.linebox.right;
      walk.attributesFromStart(p->view->start + e.start);
      walk.enter(line);
      hit = hitInLine(p, walk, x);
    }
  }
  if (setstart)
    select->start = hit;
  else
    select->end = hit;
  const TagItem tags[] = {{setstart ? kTagStartLine : kTagEndLine, static_cast<uintptr_t>(line)}, {TAG_END, 0}};
  VLM_TextSelectEventA(select, TSE_SETPOSITION, tags);
  return 1;
}
