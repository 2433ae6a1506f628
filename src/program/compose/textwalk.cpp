// What the position walk and the drawing pass share: the container's text
// and lines locked for one call, the pen set at a line entry, the
// attributes sent to the output, drop caps, the sizes a glyph is set at
// and the characters of a line's number.
#include <cstdio>

#include "compose/compose.h"
#include "text/text.h"

using namespace talvenor::vlm;

namespace {

// A drop cap with its own paint says so in its flags.
constexpr uint32_t kOwnPaint = 0x2;
constexpr uint32_t kSpace = 0x20;

}  // namespace

// The text is locked even when it holds no items, and the length is then 0. The lines are locked
// only when the view has some, so a container without composed lines can still be walked for its
// attributes.
talvenor::vlm::LockedLines::LockedLines(PositionStruct *position) : walk_(position) {
  const ContainerView *view = position->view;
  TV_MHLock(view->text);
  const TextBytes text = textBytes(view->text);
  items_ = text.items;
  length_ = items_ ? static_cast<uint32_t>(text.length) : 0;
  if (view->lines && view->linecount > 0) {
    lines_ = static_cast<const LineEntry *>(TV_MHLock(view->lines));
    count_ = view->linecount;
  }
}

talvenor::vlm::LockedLines::~LockedLines() {
  // The current line points into the locked entries, so it is cleared before they are unlocked.
  walk_->line = nullptr;
  if (lines_) TV_MHUnlock(walk_->view->lines);
  TV_MHUnlock(walk_->view->text);
}

void talvenor::vlm::LockedLines::seek(uint32_t offset) {
  walk_->current.position = at(offset);
  // The remaining length is taken from the position just set, not from the offset asked for, so
  // the two agree.
  walk_->current.left = static_cast<int32_t>(length_ - offsetOf(walk_->current.position));
}

void talvenor::vlm::LockedLines::step(const uint8_t *next) {
  walk_->current.left -= static_cast<int32_t>(next - walk_->current.position);
  walk_->current.position = next;
}

// Sets only the pen and the line's own values. The caller must first bring the cursor and
// attributes to the line's start, as GetTSStart does, and the index must be below the line count.
void talvenor::vlm::LockedLines::enter(int32_t index) {
  const LineEntry &e = lines_[index];
  PositionContext &c = walk_->current;
  c.caretx = c.nextx = e.x;
  c.baseline = e.baseline;
  walk_->wordextra = e.wordextra;
  walk_->glyphextra = e.glyphextra;
  walk_->row = e.row;
  walk_->paragraphs = e.paragraphs;
  walk_->paragraphline = e.paragraphline;
  walk_->spare = 0;
  walk_->previous = 0;
  // Makes the next PositionGlyph place the line's bullet, number or drop cap before its own glyph.
  walk_->linestart = 1;
  walk_->line = &e;
  walk_->lineindex = index;
  walk_->lineend = at(walk_->view->start + e.end);
}

void talvenor::vlm::sendWalkAttributes(PositionStruct *p) {
  uint32_t length = 0;
  if (uint8_t *string = VLM_BuildTextAttr(&p->current.attributes, &length)) {
    TVD_SetOutputAttr(p->output, OUTATTR_TextAttrs, string, OUTATTR_TextAttrsLength, length, TAG_END);
    TV_MFree(string);
  }
  p->metricsstale = 0;
}

void talvenor::vlm::putWalkFont(PositionStruct *p, const char *name) {
  TV_strncpy(p->current.attributes.fontName, name, TEXT_NAMESIZE - 1);
  // Nothing is sent yet: the next glyph sends the attributes once, however many changes came
  // before it.
  p->metricsstale = 1;
}

void talvenor::vlm::beginWalkDropCap(PositionStruct *p) {
  TextAttributes &a = p->current.attributes;
  p->dropcapchars = a.dropCapChars;
  // An empty saved name tells countWalkDropCap that the font was not changed.
  p->savedfont[0] = 0;
  if (a.dropCapFont[0]) {
    TV_strncpy(p->savedfont, a.fontName, TEXT_NAMESIZE - 1);
    putWalkFont(p, a.dropCapFont);
  }
  p->savedsize = a.typeSize;
  p->paintsaved = (a.dropCapPaint.contentflags & kOwnPaint) != 0;
  if (p->paintsaved) {
    p->savedpaint = a.textPaint;
    a.textPaint = a.dropCapPaint;
  }
  // The leading must be worked out before the body size is overwritten. The table holds
  // percentages: an entry of 250 would turn a leading of 1000 into a size of 2500.
  const COORD leading = leadingOf(a.leadingMode, a.leading, a.typeSize);
  a.typeSize = static_cast<COORD>(static_cast<int64_t>(leading) * dropcapsizearray[dropCapLines(a.dropCapLines)] / 100);
  p->metricsstale = 1;
}

// Called after each glyph. With three drop cap characters, two calls only count down; the third
// restores the body's font, size and paint and answers true.
bool talvenor::vlm::countWalkDropCap(PositionStruct *p) {
  if (p->dropcapchars == 0 || --p->dropcapchars > 0) return false;
  TextAttributes &a = p->current.attributes;
  if (p->savedfont[0]) putWalkFont(p, p->savedfont);
  a.typeSize = p->savedsize;
  if (p->paintsaved) a.textPaint = p->savedpaint;
  p->paintsaved = 0;
  p->metricsstale = 1;
  return true;
}

size_t talvenor::vlm::numberCodes(uint16_t paragraphs, uint32_t (&codes)[12]) {
  char digits[sizeof codes / sizeof codes[0] - 1];
  // The count is zero-based: 0 gives "1" and a space, so 2 codes. The largest, 65535, gives 65536
  // and needs 6 of the 12.
  const int count = std::snprintf(digits, sizeof digits, "%d", paragraphs + 1);
  for (int i = 0; i < count; ++i) codes[i] = static_cast<uint8_t>(digits[i]);
  codes[count] = kSpace;
  return static_cast<size_t>(count) + 1;
}
