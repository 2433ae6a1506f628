// The text cursor: its movements by position, word, paragraph, line,
// container and cell, the selection expanded to a word, paragraph, line,
// container or the whole text, and the commands that place, move and
// report it (SelectText, TextCursor, GetCursor, GetCursorCount). Movement
// never stops on an attribute command: a run of them between two
// positions is never split.
#include <algorithm>
#include <cstring>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "text/text.h"

using namespace talvenor::vlm;

// A question about what lies before an offset, asked of a long article
// from the nearest place a walk of its text began an item at, and from
// earlier ones while what lies after it does not settle the answer; from
// the text's start at last. `walk(from)` walks from `from` and answers
// whether the answer is settled (from the start it always is).
void talvenor::vlm::fromBoundaries(const TextSelect *select, uint32_t offset,
                                   const std::function<bool(uint32_t from)> &walk) {
  // Only an article has checkpoints. For other texts `marks` is null, `from` becomes 0 on the
  // first pass, and the walk runs once from the start of the text.
  TextCheckpoints *marks =
      select->kind == TEXTKIND_ARTICLE ? textCheckpoints(static_cast<Article *>(select->owner)) : nullptr;
  uint32_t from = offset;
  do {
    // Each pass asks for the boundary before the last one, so walks begin earlier and earlier and
    // read the later items again. A `walk` must therefore reset what it gathered, or return false
    // only when it has changed nothing. The loop ends only on a settled answer or at 0, which
    // relies on `boundaryBefore` always giving a smaller offset.
    from = marks ? marks->boundaryBefore(from) : 0;
    if (walk(from) || from == 0) return;
  } while (true);
}

namespace {

// Where a frame-space point is given to TSE_SELECTPOINT.
constexpr uint32_t kFrameCoordinates = 1;
// The tags of object event 57 that name a table's cell.
constexpr uint32_t kEventCellColumn = 0x800001AAu;
constexpr uint32_t kEventCellRow = 0x800001ABu;
// The smallest coordinate: a point before every position of a container.
constexpr COORD kFirstPoint = static_cast<COORD>(0x80000001);
// Half the side of the box SelectText AT looks in: 0.01 inch.
constexpr COORD kPointReach = 18288;

int32_t noSelection() { return SetError(vlmApp, ERR_NOSELECTION, 0, ERRSTR_NOSELECTION); }
int32_t noArticle() { return SetError(vlmApp, ERR_NOARTICLE, 0, ERRSTR_NOARTICLE); }

bool isParagraphBreak(const TextItem &item) {
  return !item.character && (item.code == TEXT_NEWPARA || item.code == TEXT_EOC || item.code == TEXT_EOP);
}
// This is a range test on the numbers of the codes: whatever is numbered from TEXT_NEWPARA to
// TEXT_EOP is a line break, while only the three codes named in isParagraphBreak end a paragraph.
// Renumbering the codes would change both answers.
bool isLineBreak(const TextItem &item) { return !item.character && item.code >= TEXT_NEWPARA && item.code <= TEXT_EOP; }
bool isField(const TextItem &item) { return !item.character && (item.flags & TEXTFLAG_FIELD); }
bool isPositionCommand(const TextItem &item) { return !item.character && (item.flags & TEXTFLAG_POSITION); }
bool isLetter(const TextItem &item) { return item.character && TV_UnicodeIsLetter(item.character); }

// The items of a text from an offset on, with where each begins and ends.
class ItemWalk {
 public:
  // An offset past the end is cut to the length, so the walk is simply empty. A text without data
  // leaves `cursor_` null, and `next` then answers false at once.
  ItemWalk(MHandle text, uint32_t from) {
    const TextBytes bytes = textBytes(text);
    base_ = bytes.items;
    length_ = static_cast<uint32_t>(bytes.length);
    cursor_ = base_ ? base_ + std::min(from, length_) : nullptr;
    remaining_ = static_cast<int32_t>(length_ - std::min(from, length_));
  }
  // Offsets are bytes from the start of the item data, and items differ in length, so a text can
  // only be read forwards. For an item of three bytes at offset 10, `at` is 10 and `after` is 13:
  // the first is the caret before the item, the second the caret behind it. When no item can be
  // read, `after` keeps its old value.
  bool next() {
    if (!cursor_) return false;
    at = static_cast<uint32_t>(cursor_ - base_);
    if (!nextTextItem(cursor_, remaining_, item)) return false;
    after = static_cast<uint32_t>(cursor_ - base_);
    return true;
  }
  uint32_t length() const { return length_; }

  TextItem item{};
  uint32_t at = 0, after = 0;

 private:
  const uint8_t *base_ = nullptr;
  const uint8_t *cursor_ = nullptr;
  int32_t remaining_ = 0;
  uint32_t length_ = 0;
};

uint32_t textLength(MHandle text) { return static_cast<uint32_t>(textBytes(text).length); }

void collapseAt(TextSelect *select, uint32_t offset) { select->start = select->end = offset; }

// The first position item at or after the offset; the offset itself when
// there is none.
uint32_t firstPositionFrom(MHandle text, uint32_t offset) {
  ItemWalk walk(text, offset);
  while (walk.next())
    if (isPositionItem(walk.item)) return walk.at;
  return offset;
}

// --------------------------------------------------- positions and lines

template <class T>
T position(TextSelect *select, uint32_t tag, T otherwise = T{}) {
  T value = otherwise;
  VLM_TextSelectEvent(select, TSE_GETPOSITION, tag, &value, TAG_END);
  return value;
}

// A container's line table as the selection's container answers it.
struct Lines {
  uint32_t textStart = 0;
  const LineEntry *entries = nullptr;
  int32_t count = 0;

  // Any index is allowed here, even the -1 that comes from asking for the last line of an empty
  // table. Callers test for null instead of checking the range themselves.
  const LineEntry *at(int32_t index) const {
    return entries && index >= 0 && index < count ? &entries[index] : nullptr;
  }
};

// The entries are borrowed from the container's table, not copied, so a Lines must not be kept
// once that table may have been rebuilt. The `start` and `end` of an entry count from `textStart`,
// not from the start of the text.
Lines linesOf(TextSelect *select, bool end) {
  Lines lines;
  MHandle table = nullptr;
  int32_t count = 0;
  VLM_TextSelectEvent(select, TSE_GETPOSITION, end ? TSETAG_EndTextStart : TSETAG_StartTextStart, &lines.textStart,
                      end ? TSETAG_EndLineTable : TSETAG_StartLineTable, &table,
                      end ? TSETAG_EndLineCount : TSETAG_StartLineCount, &count, TAG_END);
  if (!table || !table->data || count <= 0) return lines;
  lines.entries = static_cast<const LineEntry *>(table->data);
  // The count is also limited by the size of the block. If the container reports 12 lines and the
  // block has room for 10 entries, 10 are used, and no loop over the lines reads past the block.
  lines.count = std::min<int32_t>(count, static_cast<int32_t>(table->size / sizeof(LineEntry)));
  return lines;
}

void setLines(TextSelect *select, int32_t start, int32_t end) {
  VLM_TextSelectEvent(select, TSE_SETPOSITION, TSETAG_StartLine, start, TSETAG_EndLine, end, TAG_END);
}

void setContainers(TextSelect *select, int32_t container) {
  VLM_TextSelectEvent(select, TSE_SETPOSITION, TSETAG_StartContainer, container, TSETAG_EndContainer, container,
                      TAG_END);
}

// A caret put on a line at x (frame coordinates), halfway down its box.
void caretOnLine(TextSelect *select, const LineEntry &line, COORD x, bool end) {
  // std::clamp needs an upper bound no smaller than the lower one, so a box whose right lies left
  // of its left is treated as having no width. The x of a caret beyond a short line ends up on
  // that line's edge.
  const COORD clamped = std::clamp(x, line.linebox.left, std::max(line.linebox.left, line.linebox.right));
  // The sum is made in 64 bits because two large coordinates could overflow a COORD. A box from
  // 100 to 300 gives 200, well inside the line, so the point does not touch a neighbouring line.
  const COORD y = static_cast<COORD>((int64_t{line.linebox.top} + line.linebox.bottom) / 2);
  VLM_TextSelectEvent(select, TSE_SELECTPOINT, TSETAG_Offset, 1, TSETAG_PointMode, kFrameCoordinates,
                      end ? TSETAG_EndX : TSETAG_StartX, clamped, end ? TSETAG_EndY : TSETAG_StartY, y, TAG_END);
}

bool encloses(const LineEntry &line, COORD x) { return line.linebox.left <= x && x <= line.linebox.right; }

// Movements take `char **`, so callers without a command line share this static array. They pass a
// count of 0 with it, and a movement must check its count before it reads a word.
char **noWords() {
  static char none[] = "";
  static char *words[] = {none};
  return words;
}

}  // namespace

// ======================================================= the movements

int32_t cursorleftTS(TextSelect *select, int32_t, char **) {
  // The last position item that begins before the start wins. With position items at 4 and 7, an
  // attribute command at 8 and the start at 10, the caret goes to 7, in front of the command too.
  // A selected range collapses to one item before its start, and a caret with nothing before it
  // stays.
  uint32_t target = select->start;
  fromBoundaries(select, select->start, [&](uint32_t from) {
    bool found = false;
    ItemWalk walk(select->text, from);
    while (walk.next() && walk.at < select->start)
      if (isPositionItem(walk.item)) {
        target = walk.at;
        found = true;
      }
    return found;
  });
  collapseAt(select, target);
  return 1;
}

// The movement starts at the end of the selection and passes over commands until one position item
// is behind the caret. With the end at 10, an attribute command from 10 to 13 and a letter from 13
// to 14, the caret goes to 14.
int32_t cursorrightTS(TextSelect *select, int32_t, char **) {
  uint32_t target = select->end;
  ItemWalk walk(select->text, select->end);
  while (walk.next()) {
    if (isPositionItem(walk.item)) {
      target = walk.after;
      break;
    }
  }
  collapseAt(select, target);
  return 1;
}

// Letters at the place a walk begins may continue a word begun before it:
// only a word start after a non-letter, or a field, settles the answer.
static int32_t cursorwordleftTS(TextSelect *select, int32_t, char **) {
  uint32_t target = 0;
  fromBoundaries(select, select->start, [&](uint32_t from) {
    // The start of the text counts as a non-letter, so a word that begins there is found. At a
    // later starting place the first letters are distrusted until a non-letter has been seen.
    bool afterNonLetter = from == 0, found = false;
    target = 0;
    ItemWalk walk(select->text, from);
    while (walk.next() && walk.at < select->start) {
      if (isLetter(walk.item)) {
        if (afterNonLetter) {
          target = walk.at;
          found = true;
        }
        // Attribute commands reach neither branch and leave the flag alone, so a word whose style
        // changes in the middle is still one word. For "one two" in single bytes with the caret at
        // 7, word starts are seen at 0 and then 4, and the caret goes to 4.
        afterNonLetter = false;
      } else if (walk.item.character || isPositionCommand(walk.item)) {
        afterNonLetter = true;
        if (isField(walk.item)) {
          target = walk.at;
          found = true;
        }
      }
    }
    return found;
  });
  collapseAt(select, std::min(target, select->start));
  return 1;
}

// The caret goes to the end of a word, not to the start of the next one. From 3 in "one two" the
// space is passed over and the letters carry the target to 7; from inside a word it goes to that
// word's end. A field met before any letter is a stop of its own. With neither ahead, the caret
// stays at the end of the selection.
static int32_t cursorwordrightTS(TextSelect *select, int32_t, char **) {
  uint32_t target = select->end;
  bool inWord = false;
  ItemWalk walk(select->text, select->end);
  while (walk.next()) {
    if (!inWord) {
      if (isLetter(walk.item)) {
        target = walk.after;
        inWord = true;
      } else if (isField(walk.item)) {
        target = walk.after;
        break;
      }
    } else if (isLetter(walk.item)) {
      target = walk.after;
    } else if (walk.item.character || isPositionCommand(walk.item)) {
      // Attribute commands do not end the word, but they do not move the target either, so those
      // that follow its last letter stay behind the caret.
      break;
    }
  }
  collapseAt(select, target);
  return 1;
}

static int32_t cursorboaTS(TextSelect *select, int32_t, char **) {
  // The target is the first position item rather than offset 0, so commands at the head of the
  // text stay in front of the caret.
  ItemWalk walk(select->text, 0);
  uint32_t target = select->start;
  while (walk.next()) {
    if (isPositionItem(walk.item)) {
      target = walk.at;
      break;
    }
  }
  collapseAt(select, target);
  return 1;
}

static int32_t cursoreoaTS(TextSelect *select, int32_t, char **) {
  uint32_t target = select->end;
  // The search starts from the length of the text. A last stretch that holds only attribute
  // commands settles nothing, and the walk begins again further back until a position item is
  // found.
  fromBoundaries(select, textLength(select->text), [&](uint32_t from) {
    bool found = false;
    ItemWalk walk(select->text, from);
    while (walk.next())
      if (isPositionItem(walk.item)) {
        target = walk.after;
        found = true;
      }
    return found;
  });
  collapseAt(select, target);
  return 1;
}

// Only a paragraph break after the place a walk begins settles where the
// paragraph begins.
static int32_t cursorbopTS(TextSelect *select, int32_t, char **) {
  // A caret where no character of its paragraph stands before it stays.
  uint32_t target = select->start;
  fromBoundaries(select, select->start, [&](uint32_t from) {
    target = select->start;
    bool waiting = true, broken = from == 0;
    ItemWalk walk(select->text, from);
    while (walk.next() && walk.at < select->start) {
      if (isParagraphBreak(walk.item)) {
        // Each break discards the candidate of the paragraph before it, and `waiting` lets only
        // the first character or field after the break become the new one. With a break from 5 to
        // 6 and letters at 6 and 7, a caret at 8 goes to 6, and a caret at 6 stays there.
        waiting = broken = true;
        target = select->start;
      } else if (waiting && (walk.item.character || isField(walk.item))) {
        target = walk.at;
        waiting = false;
      }
    }
    return broken;
  });
  collapseAt(select, target);
  return 1;
}

static int32_t cursoreopTS(TextSelect *select, int32_t, char **) {
  uint32_t target = select->end;
  bool started = false;
  ItemWalk walk(select->text, select->end);
  while (walk.next()) {
    if (isParagraphBreak(walk.item)) {
      // Breaks met before any text are passed over, so repeating the movement from the end of a
      // paragraph goes on to the end of the next one that has text. The break that stops the walk
      // stays behind the caret.
      if (started) break;
      continue;
    }
    if (isPositionItem(walk.item)) {
      target = walk.after;
      started = true;
    }
  }
  collapseAt(select, target);
  return 1;
}

int32_t cursorbolTS(TextSelect *select, int32_t, char **) {
  const Lines lines = linesOf(select, false);
  // Several entries may share one `row`, and all of them make up the line for this movement. If
  // entries 3, 4 and 5 have the same row, a caret in entry 5 goes to the start of entry 3.
  int32_t index = position<int32_t>(select, TSETAG_StartLine);
  const LineEntry *line = lines.at(index);
  // Without a line table, or with an index outside it, the caret stays and the movement still
  // counts as done. A 0 here would make text_cursor stop before the remaining selections.
  if (!line) return 1;
  while (index > 0 && lines.entries[index - 1].row == line->row) --index;
  const uint32_t start = firstPositionFrom(select->text, lines.textStart + lines.entries[index].start);
  // The selection keeps its line index apart from its offsets, so both are set. The next UP, DOWN
  // or EOL starts from that index, not from the offset.
  setLines(select, index, index);
  collapseAt(select, start);
  return 1;
}

int32_t cursoreolTS(TextSelect *select, int32_t, char **) {
  const Lines lines = linesOf(select, true);
  int32_t index = position<int32_t>(select, TSETAG_EndLine);
  const LineEntry *line = lines.at(index);
  if (!line) return 1;
  while (index + 1 < lines.count && lines.entries[index + 1].row == line->row) ++index;
  const LineEntry &last = lines.entries[index];
  // If nothing on the line counts, the caret stays at the start of its last entry.
  uint32_t end = lines.textStart + last.start;
  ItemWalk walk(select->text, end);
  while (walk.next() && walk.at < lines.textStart + last.end) {
    // Spaces and line breaks do not move the end, so trailing ones stay behind the caret, while a
    // space between words is taken in by the next character. In single bytes, "ab cd" from 20
    // followed by two spaces ends at 25, not at 27.
    const bool counts =
        walk.item.character ? walk.item.character != 0x20 : isPositionCommand(walk.item) && !isLineBreak(walk.item);
    if (counts) end = walk.after;
  }
  setLines(select, index, index);
  collapseAt(select, end);
  return 1;
}

int32_t cursorbofTS(TextSelect *select, int32_t, char **) {
  // If the container does not report where its text starts, the search begins at the selection's
  // own start, so the caret does not jump back.
  const uint32_t textStart = position<uint32_t>(select, TSETAG_StartTextStart, select->start);
  collapseAt(select, firstPositionFrom(select->text, textStart));
  return 1;
}

int32_t cursoreofTS(TextSelect *select, int32_t, char **) {
  const Lines lines = linesOf(select, true);
  const LineEntry *last = lines.at(lines.count - 1);
  if (!last) return 1;
  // Only the container's last line is walked, which is enough to find its last position. Unlike
  // EOL, this does not leave trailing spaces out by a test of its own; whatever isPositionItem
  // accepts moves the end.
  uint32_t end = lines.textStart + last->start;
  ItemWalk walk(select->text, end);
  while (walk.next() && walk.at < lines.textStart + last->end)
    if (isPositionItem(walk.item)) end = walk.after;
  collapseAt(select, end);
  return 1;
}

static int32_t cursorupTS(TextSelect *select, int32_t count, char **words) {
  const Lines lines = linesOf(select, false);
  const int32_t current = position<int32_t>(select, TSETAG_StartLine);
  const int32_t container = position<int32_t>(select, TSETAG_StartContainer);
  if (const LineEntry *line = lines.at(current)) {
    for (int32_t index = current - 1; index >= 0; --index) {
      const LineEntry &entry = lines.entries[index];
      // Entries of one column follow each other in the table, so an entry with another column
      // means the caret was on the top line of its own. It goes to the end of the column before.
      // The end's line and container are set because cursoreolTS reads those, not the start's.
      if (entry.column != line->column) {
        VLM_TextSelectEvent(select, TSE_SETPOSITION, TSETAG_EndLine, index, TSETAG_EndContainer, container, TAG_END);
        return cursoreolTS(select, count, words);
      }
      // Entries level with the current line belong to the same row and are passed over. With tops
      // 200, 200, 300, 300 and the caret in the last entry, index 3, entry 2 is skipped and entry
      // 1 is the first one above.
      if (entry.linebox.top >= line->linebox.top) continue;
      const COORD x = position<COORD>(select, TSETAG_StartX);
      // Of the entries with the same top, the one whose box holds the caret's x is taken. If none
      // does, the nearest in the table stays chosen, and caretOnLine moves x to its edge.
      int32_t chosen = index;
      for (int32_t other = index; other >= 0 && lines.entries[other].linebox.top == entry.linebox.top; --other) {
        if (encloses(lines.entries[other], x)) {
          chosen = other;
          break;
        }
      }
      setLines(select, chosen, chosen);
      caretOnLine(select, lines.entries[chosen], x, false);
      return 1;
    }
  }
  if (container > 0) {
    // The container must be changed first, because the line count read next is that of the
    // container the selection then stands in. A container without lines gives index 0, and
    // cursoreolTS then leaves the offsets alone.
    setContainers(select, container - 1);
    const int32_t previous = position<int32_t>(select, TSETAG_StartLineCount);
    const int32_t last = std::max(previous - 1, 0);
    setLines(select, last, last);
    return cursoreolTS(select, count, words);
  }
  // Nothing lies above, so the caret goes to the start of the text.
  setLines(select, current, current);
  return cursorboaTS(select, count, words);
}

// This mirrors UP, but works from the end of the selection, so a selected range is left at its
// lower side. A new column or container is entered at the beginning of its first line.
static int32_t cursordownTS(TextSelect *select, int32_t count, char **words) {
  const Lines lines = linesOf(select, true);
  const int32_t current = position<int32_t>(select, TSETAG_EndLine);
  const int32_t container = position<int32_t>(select, TSETAG_EndContainer);
  const int32_t containers = position<int32_t>(select, TSETAG_ContainerCount);
  if (const LineEntry *line = lines.at(current)) {
    for (int32_t index = current + 1; index < lines.count; ++index) {
      const LineEntry &entry = lines.entries[index];
      if (entry.column != line->column) {
        // The start's line and container are set here, since cursorbolTS reads the start's, not
        // the end's.
        VLM_TextSelectEvent(select, TSE_SETPOSITION, TSETAG_StartLine, index, TSETAG_StartContainer, container,
                            TAG_END);
        return cursorbolTS(select, count, words);
      }
      if (entry.linebox.top <= line->linebox.top) continue;
      const COORD x = position<COORD>(select, TSETAG_EndX);
      int32_t chosen = index;
      for (int32_t other = index; other < lines.count && lines.entries[other].linebox.top == entry.linebox.top;
           ++other) {
        if (encloses(lines.entries[other], x)) {
          chosen = other;
          break;
        }
      }
      setLines(select, chosen, chosen);
      caretOnLine(select, lines.entries[chosen], x, true);
      return 1;
    }
  }
  if (container + 1 < containers) {
    setContainers(select, container + 1);
    // A following container may hold no lines when the text ends before it. The selection is then
    // put back in its own container, and the caret goes to the end of the text.
    if (position<int32_t>(select, TSETAG_StartLineCount) > 0) {
      setLines(select, 0, 0);
      return cursorbolTS(select, count, words);
    }
    setContainers(select, container);
  }
  return cursoreoaTS(select, count, words);
}

namespace {

// Cell movements: the table moves the selection to the cell; articles and
// text objects pass the tag over, so these act as BOC there.
int32_t cellMove(TextSelect *select, uint32_t movement) {
  VLM_TextSelectEvent(select, TSE_SETPOSITION, TSETAG_CellMove, movement, TAG_END);
  return cursorbofTS(select, 0, noWords());
}

}  // namespace

static int32_t cursorcellTS(TextSelect *select, int32_t count, char **words) {
  // `words` begins at the keyword, so words[1] is the column and words[2] the row. With fewer than
  // three words the movement fails, and text_cursor stops with 0.
  if (count < 3) return 0;
  VLM_TextSelectEvent(select, TSE_SETPOSITION, TSETAG_CellMove, CELLMOVE_AT, TSETAG_CellColumn,
                      VLM_AtoI(words[1], nullptr, nullptr), TSETAG_CellRow, VLM_AtoI(words[2], nullptr, nullptr),
                      TAG_END);
  return cursorbofTS(select, count, words);
}

// clang-format off
static int32_t cursorcellleftTS(TextSelect *s, int32_t, char **) { return cellMove(s, 1); }
// These wrappers exist because a CursorFunc has no parameter for the kind of movement. The numbers
// are the values TSETAG_CellMove takes, so they must stay in step with the code that answers that
// tag.
static int32_t cursorcellrightTS(TextSelect *s, int32_t, char **) { return cellMove(s, 2); }
static int32_t cursorcellupTS(TextSelect *s, int32_t, char **) { return cellMove(s, 3); }
static int32_t cursorcelldownTS(TextSelect *s, int32_t, char **) { return cellMove(s, 4); }
static int32_t cursorcellstartTS(TextSelect *s, int32_t, char **) { return cellMove(s, 5); }
static int32_t cursorcellendTS(TextSelect *s, int32_t, char **) { return cellMove(s, 6); }
static int32_t cursorcellrowstartTS(TextSelect *s, int32_t, char **) { return cellMove(s, 7); }
static int32_t cursorcellrowendTS(TextSelect *s, int32_t, char **) { return cellMove(s, 8); }
static int32_t cursorcellcolumnstartTS(TextSelect *s, int32_t, char **) { return cellMove(s, 9); }
static int32_t cursorcellcolumnendTS(TextSelect *s, int32_t, char **) { return cellMove(s, 10); }

namespace {

// The table ends with a row whose keyword is null. Both the search and the test for an unknown
// movement in text_cursor depend on that row, so new rows go before it.
struct CursorRow {
  const char *keyword;
  CursorFunc move;
};

// The first row whose keyword is among the words wins.
constexpr CursorRow cursortable[] = {
    {"LEFT", cursorleftTS}, {"RIGHT", cursorrightTS}, {"WORDLEFT", cursorwordleftTS},
    {"WORDRIGHT", cursorwordrightTS}, {"BOA", cursorboaTS}, {"EOA", cursoreoaTS}, {"BOP", cursorbopTS},
    {"EOP", cursoreopTS}, {"UP", cursorupTS}, {"DOWN", cursordownTS}, {"BOL", cursorbolTS}, {"EOL", cursoreolTS},
    {"BOC", cursorbofTS}, {"EOC", cursoreofTS}, {"BOF", cursorbofTS}, {"EOF", cursoreofTS},
    {"CELL", cursorcellTS}, {"CELLLEFT", cursorcellleftTS}, {"CELLRIGHT", cursorcellrightTS},
    {"CELLUP", cursorcellupTS}, {"CELLDOWN", cursorcelldownTS}, {"CELLSTART", cursorcellstartTS},
    {"CELLEND", cursorcellendTS}, {"CELLROWSTART", cursorcellrowstartTS}, {"CELLROWEND", cursorcellrowendTS},
    {"CELLCOLUMNSTART", cursorcellcolumnstartTS}, {"CELLCOLUMNEND", cursorcellcolumnendTS}, {nullptr, nullptr}};
// clang-format on

// ============================================================ expansion

// Word classes of word selection: a space, digits, other ASCII signs up to
// '@', everything above, and position or break commands.
constexpr int kSpaceClass = 0;
constexpr int kCommandClass = 9;
// "top-2" falls into three runs: letters of class 2, the sign of class 10 and the digit of class
// 1. Signs above '@', such as '_', count as letters here, unlike in the word movements, which use
// isLetter. The classes are only compared for equality, but none may be -1, which VLM_WordSelect
// uses for "none yet".
int wordClass(const TextItem &item) {
  if (!item.character) return kCommandClass;
  if (item.character == 0x20) return kSpaceClass;
  if (item.character >= 0x30 && item.character <= 0x39) return 1;
  return item.character <= 0x40 ? 10 : 2;
}

// The selection's start moved by one movement and its end by another,
// each end taken back from a copy made before the move.
bool expandWith(TextSelect *select, CursorFunc toStart, CursorFunc toEnd) {
  // Every movement collapses the selection, so the end that must survive is kept in a copy. Take
  // 12 to 15 on a line from 10 to 30: the first movement gives 10 to 10 and the end is put back to
  // 15; the second gives 30 to 30 and the start is put back to 10, leaving 10 to 30.
  auto *copy = reinterpret_cast<TextSelect *>(VLM_TextSelectEvent(select, TSE_DUPLICATE, TAG_END));
  if (!copy) return false;
  toStart(select, 0, noWords());
  // The start may have moved past the old end, for example over commands at the head of a line;
  // the end is then pulled along so that it never lies before the start. TSE_COPYPOINT carries
  // over the rest of what belongs to that end, such as its line and container.
  select->end = std::max(copy->end, select->start);
  VLM_TextSelectEvent(select, TSE_COPYPOINT, TSETAG_Other, copy, TSETAG_FromEnd, 1, TSETAG_ToEnd, 1, TAG_END);
  TV_FreeNode(copy);
  copy = reinterpret_cast<TextSelect *>(VLM_TextSelectEvent(select, TSE_DUPLICATE, TAG_END));
  if (!copy) return false;
  toEnd(select, 0, noWords());
  select->start = std::min(copy->start, select->end);
  VLM_TextSelectEvent(select, TSE_COPYPOINT, TSETAG_Other, copy, TSETAG_FromEnd, 0, TSETAG_ToEnd, 0, TAG_END);
  TV_FreeNode(copy);
  return true;
}

// The common ending of the commands that moved selections.
void selectionsMoved(Document *document, bool onScreen) {
  // Callers run VLM_RefreshTextSelection before they change a selection and this after it, so the
  // two enclose the change. A new command that moves selections needs both.
  VLM_GetTSPositions(document);
  VLM_RefreshNewTextSelection(document);
  VLM_ClearTextCommandDefaults(document);
  if (onScreen) VLM_CursorOnScreen(document);
  VLM_InputMethodReset(document);
  RefreshFlags |= REFRESH_MENUS | REFRESH_TEXTATTRIBUTES;
}

// No text selection is left, and nothing pending or typed goes on.
void selectionCleared(Document *document) {
  VLM_ClearTextSelection(document);
  VLM_ClearTextCommandDefaults(document);
  VLM_InputMethodOff(document);
  RefreshFlags |= REFRESH_MENUS | REFRESH_TEXTATTRIBUTES;
}

}  // namespace

int32_t VLM_ParagraphSelect(TextSelect *select) {
  if (!select) return 0;
  // Back to where the paragraph of the start begins (a paragraph break
  // after the place a walk begins settles it)...
  uint32_t start = select->start, from = 0;
  fromBoundaries(select, select->start, [&](uint32_t begin) {
    start = select->start;
    from = 0;
    bool started = false, broken = begin == 0;
    ItemWalk walk(select->text, begin);
    // The walk reads up to the item that reaches the selection's start, and `from` is left behind
    // that item so that the second walk can go on from there. With a break from 5 to 6, letters at
    // 6, 7 and 8, a break at 9 and the caret at 7, `start` becomes 6, `from` 7 and the end 9.
    while (walk.next()) {
      if (isParagraphBreak(walk.item)) {
        start = walk.after;
        started = broken = true;
      } else if (!started && isPositionItem(walk.item)) {
        start = walk.at;
        started = true;
      }
      from = walk.after;
      if (walk.after >= select->start) break;
    }
    return broken;
  });
  // ...and on to its break, which stays out.
  // A caret already at the break keeps its end.
  uint32_t end = select->end;
  ItemWalk rest(select->text, from);
  for (bool first = true; rest.next() && !isParagraphBreak(rest.item); first = false) {
    // As soon as something of the paragraph lies past `from`, the old end is dropped and found
    // again from there. A range over several paragraphs thus shrinks to the one its start stands
    // in.
    if (first) end = from;
    if (isPositionItem(rest.item)) end = rest.after;
  }
  select->start = start;
  select->end = std::max(end, start);
  return 1;
}

int32_t VLM_WordSelect(TextSelect *select) {
  if (!select) return 0;
  uint32_t start = 0, end = 0;
  int last = -1;
  bool any = false;
  // The run of the start's class begins at a change of class seen after
  // the place a walk begins; a run met there may have begun before it.
  fromBoundaries(select, select->start, [&](uint32_t from) {
    start = end = 0;
    last = -1;
    any = false;
    bool seen = from == 0;
    ItemWalk walk(select->text, from);
    while (walk.next()) {
      // Attribute commands are passed over, so a change of style does not break a run into two.
      if (!walk.item.character && !isPositionItem(walk.item) && !isLineBreak(walk.item)) continue;
      const int kind = wordClass(walk.item);
      if (kind != last) {
        // The first run of a walk that begins inside the text has no certain start. Only a second
        // run, or a walk from 0, makes `start` reliable; otherwise the walk is repeated from an
        // earlier place.
        seen = last != -1 || from == 0;
        start = walk.at;
      }
      last = kind;
      end = walk.after;
      any = true;
      if (walk.after < select->start) continue;
      // A caret right after a space belongs to what follows. In "one two" a caret at 4 passes over
      // the space and selects 4 to 7, while a caret at 3 stops at the "e" and selects 0 to 3.
      if (walk.after == select->start && kind == kSpaceClass) continue;
      break;
    }
    return any && seen;
  });
  // An empty text has no run at all; the selection is left as it is, and this is not a failure.
  if (!any) return 1;
  ItemWalk rest(select->text, end);
  while (rest.next()) {
    // A run of commands goes on until a character. A run of characters ends at another class, a
    // position command or a break, but takes in the attribute commands in it and directly after
    // it.
    if (last == kCommandClass) {
      if (rest.item.character) break;
    } else if (rest.item.character) {
      if (wordClass(rest.item) != last) break;
    } else if (isPositionItem(rest.item) || isLineBreak(rest.item)) {
      break;
    }
    end = rest.after;
  }
  select->start = start;
  select->end = end;
  return 1;
}

int32_t expandselect(Document *document, int16_t mode, int16_t fromfirst) {
  if (!document) return 0;
  // With `fromfirst` 0, as select_text calls it, only the last selection in the list is expanded.
  // That is the newest one, since selectUnder adds at the tail.
  void *node = fromfirst ? TV_FirstNode(document->textselections) : TV_LastNode(document->textselections);
  if (!node) return noSelection();
  VLM_RefreshTextSelection(document);
  for (; node; node = TV_NextNode(node)) {
    auto *select = static_cast<TextSelect *>(node);
    switch (mode) {
      case EXPAND_ALL:
        // The whole text is taken from offset 0 to its full length, so commands at both ends are
        // included, unlike with BOA and EOA.
        select->start = 0;
        select->end = textLength(select->text);
        break;
      case EXPAND_PARAGRAPH: VLM_ParagraphSelect(select); break;
      case EXPAND_WORD: VLM_WordSelect(select); break;
      case EXPAND_CONTAINER: expandWith(select, cursorbofTS, cursoreofTS); break;
      case EXPAND_LINE: expandWith(select, cursorbolTS, cursoreolTS); break;
      default: break;
    }
  }
  selectionsMoved(document, false);
  return 1;
}

// ============================================================= commands

namespace {

// A caret at the first position of the container a new selection stands
// in.
void caretAtFirst(TextSelect *select) {
  VLM_TextSelectEvent(select, TSE_SELECTPOINT, TSETAG_Offset, 1, TSETAG_StartX, kFirstPoint, TSETAG_StartY, kFirstPoint,
                      TAG_END);
}

// The text edit of an object's text: a frame's article, or the object's
// own (a cell of it with the cell's column and row).
TextEdit *objectTextEdit(Object *object, int32_t count, char **words, int32_t &container, bool &noArticleFound) {
  container = -1;
  // A text frame only shows part of an article, so the edit is made for the article, and
  // `container` tells which part the frame is. For other objects it stays -1, and the caller then
  // adds the selection without naming a container.
  if (object->flags & OBFLAG_TEXTFRAME) {
    Article *article = nullptr;
    int32_t position = 0;
    if (!VLM_FindArticle(object, &article, &position) || !article) {
      noArticleFound = true;
      return nullptr;
    }
    container = position;
    return createtextedit_ARTICLE(article);
  }
  const int32_t cell = TV_FindArg(count, words, "CELLINDEX");
  // Both numbers must follow the keyword: with CELLINDEX at 3 the count must be at least 6.
  // Otherwise the keyword is ignored and the object is asked without a cell.
  if (cell > 0 && cell + 2 < count)
    return reinterpret_cast<TextEdit *>(VLM_ObjectEvent(object, OBJEVENT_TEXTEDIT, kEventCellColumn,
                                                        VLM_AtoI(words[cell + 1], nullptr, nullptr), kEventCellRow,
                                                        VLM_AtoI(words[cell + 2], nullptr, nullptr), TAG_END));
  return reinterpret_cast<TextEdit *>(VLM_ObjectEvent(object, OBJEVENT_TEXTEDIT, TAG_END));
}

int32_t selectInObject(Document *document, int32_t count, char **words, const char *id, bool add) {
  Object *object = objectOfId(id);
  // The id is checked before anything is cleared, so an unknown object leaves the present
  // selection alone.
  if (!object) return SetError(vlmApp, ERR_NOOBJECT, 0, ERRSTR_NOOBJECT);
  VLM_RefreshTextSelection(document);
  if (!add) VLM_ClearTextSelection(document);
  int32_t container = -1;
  bool frameWithoutArticle = false;
  TextEdit *edit = objectTextEdit(object, count, words, container, frameWithoutArticle);
  TextSelect *added = nullptr;
  if (edit) {
    added = container >= 0 ? reinterpret_cast<TextSelect *>(
                                 VLM_TextEditEvent(edit, TEE_ADDTEXTSELECT, TEETAG_Offset, container, TAG_END))
                           : reinterpret_cast<TextSelect *>(VLM_TextEditEvent(edit, TEE_ADDTEXTSELECT, TAG_END));
    // The edit is needed only to make the selection and is freed whether or not that worked.
    TV_MFree(edit);
  }
  if (!added) {
    // Without a text to select in, the document is left with no text selection, and that includes
    // those ADD would have kept.
    selectionCleared(document);
    return noArticle();
  }
  caretAtFirst(added);
  selectionsMoved(document, false);
  return 1;
}

int32_t selectInArticle(Document *document, const char *id, bool add) {
  Article *article = VLM_FindArticleNumber(&document->le, VLM_AtoI(id, nullptr, nullptr));
  if (!article) return noArticle();
  VLM_RefreshTextSelection(document);
  if (!add) VLM_ClearTextSelection(document);
  if (TextEdit *edit = createtextedit_ARTICLE(article)) {
    if (auto *added = reinterpret_cast<TextSelect *>(VLM_TextEditEvent(edit, TEE_ADDTEXTSELECT, TAG_END)))
      caretAtFirst(added);
    TV_MFree(edit);
  }
  selectionsMoved(document, false);
  return 1;
}

int32_t selectUnder(Document *document, void *page, int32_t count, char **words, const CBBox &box, bool add) {
  // Inside an open container, only that container is searched, not the whole page.
  void *root = document->currentcontainer ? static_cast<void *>(document->currentcontainer) : page;
  const int16_t direction = TV_FindArg(count, words, "BACKMOST") > 0 ? 0 : 1;
  TextSelect *found = recursive_gettextselect(page, root, &box, direction);
  VLM_RefreshTextSelection(document);
  // A place without text clears the selection, even with ADD, and still counts as success.
  if (!found) {
    selectionCleared(document);
    return 1;
  }
  VLM_TextSelectEvent(found, TSE_SELECTPOINT, TSETAG_StartX, box.left, TSETAG_StartY, box.top, TSETAG_EndX, box.right,
                      TSETAG_EndY, box.bottom, TAG_END);
  VLM_SelectObject(reinterpret_cast<Object *>(VLM_TextSelectEvent(found, TSE_GETOBJECTHANDLE, TAG_END)));
  bool keepPending = false;
  if (!add) {
    void *only = TV_FirstNode(document->textselections);
    // If the only selection equals the new one, the pending text defaults are kept, so selecting
    // the same place twice does not lose attributes set for the next typing. The comparison must
    // come before the list is cleared, since `only` belongs to that list.
    keepPending =
        only && !TV_NextNode(only) && VLM_TextSelectEvent(only, TSE_COMPARE, TSETAG_Other, found, TAG_END) != 0;
    VLM_ClearTextSelection(document);
  }
  // From here on the list owns the selection.
  TV_AddNodeTail(document->textselections, found);
  VLM_GetTSPositions(document);
  VLM_RefreshNewTextSelection(document);
  VLM_InputMethodReset(document);
  if (!keepPending) VLM_ClearTextCommandDefaults(document);
  RefreshFlags |= REFRESH_MENUS | REFRESH_TEXTATTRIBUTES;
  return 1;
}

// The word after INOBJECT or INARTICLE is the id it names, never a keyword
// of its own: "INOBJECT NONE" names an object, and fails when none has
// that id.
bool isIdWord(char **words, int32_t at) {
  // words[0] is the command, so INOBJECT can stand at 1 at the earliest and its id at 2.
  return at > 1 && words[at - 1] &&
         (TV_stricmp(words[at - 1], "INOBJECT") == 0 || TV_stricmp(words[at - 1], "INARTICLE") == 0);
}

bool givesKeyword(int32_t count, char **words, const char *keyword) {
  for (int32_t at = 1; at < count; ++at)
    if (words[at] && TV_stricmp(words[at], keyword) == 0 && !isIdWord(words, at)) return true;
  return false;
}

}  // namespace

int32_t select_text(int32_t count, char **words) {
  void *page = VLM_GetPage(count, words);
  if (!page) return 0;
  Document *document = VLM_ParentDOC(VLM_TopParentPG(page));
  if (!document) return 0;
  // The array is indexed by the mode, so its order must follow the EXPAND values from EXPAND_ALL
  // to EXPAND_LINE; FRAME is the word for EXPAND_CONTAINER. If several are given, the first in
  // this order wins, wherever it stands in the command, and NONE is looked at only after them.
  static constexpr const char *kExpansions[] = {"ALL", "PARAGRAPH", "WORD", "FRAME", "LINE"};
  for (int16_t mode = EXPAND_ALL; mode <= EXPAND_LINE; ++mode)
    if (givesKeyword(count, words, kExpansions[mode])) return expandselect(document, mode, 0);
  if (givesKeyword(count, words, "NONE")) {
    VLM_RefreshTextSelection(document);
    selectionCleared(document);
    return 1;
  }
  const bool add = TV_FindArg(count, words, "ADD") > 0;
  if (const char *id = keywordValue(count, words, "INOBJECT")) return selectInObject(document, count, words, id, add);
  if (const char *id = keywordValue(count, words, "INARTICLE")) return selectInArticle(document, id, add);
  CBBox box{};
  if (!rangeOrAt(count, words, box, kPointReach)) return invalidParameter();
  return selectUnder(document, page, count, words, box, add);
}

int32_t text_cursor(int32_t count, char **words) {
  Document *document = VLM_GetDocument(count, words);
  if (!document) return 0;
  if (TV_IsListEmpty(document->textselections)) return noSelection();
  const CursorRow *row = cursortable;
  int32_t from = 0;
  for (; row->keyword; ++row)
    if ((from = TV_FindArg(count, words, row->keyword)) > 0) break;
  // A command that names no movement succeeds and changes nothing.
  if (!row->keyword) return 1;
  const bool extend = TV_FindArg(count, words, "EXTEND") > 0;
  VLM_RefreshTextSelection(document);
  for (void *node = TV_FirstNode(document->textselections); node; node = TV_NextNode(node)) {
    auto *select = static_cast<TextSelect *>(node);
    if (!extend) {
      // The words are passed on from the keyword. For "TextCursor CELL 2 3", `from` is 1, so the
      // movement gets a count of 3 with "2" at words[1].
      if (!row->move(select, count - from, words + from)) return 0;
      continue;
    }
    auto *anchor = reinterpret_cast<TextSelect *>(VLM_TextSelectEvent(select, TSE_DUPLICATE, TAG_END));
    if (!anchor) return 0;
    // The end that moves is the start of a backwards selection and the end of any other. It is
    // copied over the opposite end, so the movement works from a caret at that place and not from
    // the fixed side.
    const bool reversed = select->flags & TEXTSELECT_BACKWARDS;
    VLM_TextSelectEvent(select, TSE_COPYPOINT, TSETAG_Other, select, TSETAG_FromEnd, reversed ? 0 : 1, TSETAG_ToEnd,
                        reversed ? 1 : 0, TAG_END);
    if (!row->move(select, count - from, words + from)) {
      TV_FreeNode(anchor);
      return 0;
    }
    // The fixed end comes from the anchor: its end if it was backwards, else its start. Extending
    // 10 to 15 to the right collapses it to 15, moves it to 16 and puts 10 back as the start. The
    // flag is read again because the movement may have changed it, and TSETAG_Sort lets the moved
    // end cross the fixed one.
    const bool anchorReversed = anchor->flags & TEXTSELECT_BACKWARDS;
    const bool nowReversed = select->flags & TEXTSELECT_BACKWARDS;
    VLM_TextSelectEvent(select, TSE_COPYPOINT, TSETAG_Other, anchor, TSETAG_FromEnd, anchorReversed ? 1 : 0,
                        TSETAG_ToEnd, nowReversed ? 1 : 0, TSETAG_Sort, 1, TAG_END);
    TV_FreeNode(anchor);
  }
  selectionsMoved(document, true);
  return 1;
}

namespace {

// One GetCursor result: the keyword, and the tag that answers it.
struct CursorResult {
  const char *keyword;
  // get_cursor reads the value as an int32_t, so only tags that write one may be listed in
  // `kNumbers`.
  uint32_t tag;
};

// clang-format off
constexpr CursorResult kNumbers[] = {
    {"FRAMESTART", TSETAG_StartContainer}, {"FRAMEEND", TSETAG_EndContainer}, {"LINESTART", TSETAG_StartLine},
    {"LINEEND", TSETAG_EndLine}};
// clang-format on

bool positionArray(TextSelect *select, const char *name, bool end) {
  MacroArray *array = TV_BeginMacroArray(vlmApp);
  if (!array) return false;
  COORD x = 0;
  COORD point[2] = {0, 0};
  CBBox box{};
  VLM_TextSelectEvent(select, TSE_GETPOSITION, end ? TSETAG_EndX : TSETAG_StartX, &x,
                      end ? TSETAG_EndPlace : TSETAG_StartPlace, point, end ? TSETAG_EndLineBox : TSETAG_StartLineBox,
                      &box, TAG_END);
  // The first element that cannot be added stops the chain, and the variable is then not set. The
  // array is freed on both paths.
  const bool ok = VLM_AddMacroArrayHCOORD(array, end ? "X2" : "X1", x) &&
                  VLM_AddMacroArrayVCOORD(array, end ? "Y2" : "Y1", point[1]) &&
                  VLM_AddMacroArrayVCOORD(array, end ? "TOP2" : "TOP1", box.top) &&
                  VLM_AddMacroArrayVCOORD(array, end ? "BOTTOM2" : "BOTTOM1", box.bottom) &&
                  TV_SetMacroVarArray(vlmApp, name, array);
  TV_FreeMacroArray(array);
  return ok;
}

int32_t objectId(Object *object) { return object ? static_cast<int32_t>(object->id) : 0; }

}  // namespace

int32_t get_cursor(int32_t count, char **words) {
  Document *document = VLM_GetDocument(count, words);
  if (!document) return 0;
  const char *indexWord = keywordValue(count, words, "INDEX");
  const int32_t index = indexWord ? VLM_AtoI(indexWord, nullptr, nullptr) : 0;
  // The index counts from 0: with two selections, INDEX 1 names the last one and INDEX 2 fails.
  // Without INDEX the first is reported.
  if (index < 0 || TV_CountNodes(document->textselections) <= index) return noSelection();
  auto *select = static_cast<TextSelect *>(TV_FindNodePos(document->textselections, index));
  if (!select) return noSelection();
  if (const char *name = keywordValue(count, words, "TYPE")) {
    // The event is not told the size of the buffer, so the name it writes must fit in 8 bytes. The
    // last byte is then set to 0, which leaves at most seven characters.
    char kind[8] = {};
    VLM_TextSelectEvent(select, TSE_GETPOSITION, TSETAG_KindName, kind, TAG_END);
    kind[sizeof kind - 1] = 0;
    TV_SetMacroVarStr(vlmApp, name, kind);
  }
  if (const char *name = keywordValue(count, words, "ARTICLEID")) {
    auto *article = position<Article *>(select, TSETAG_Owner);
    TV_SetMacroVarInt(vlmApp, name, article ? article->number : 0);
  }
  if (const char *name = keywordValue(count, words, "OBJECTID"))
    TV_SetMacroVarInt(vlmApp, name, objectId(position<Object *>(select, TSETAG_Cell)));
  if (const char *name = keywordValue(count, words, "FRAMESTARTID"))
    TV_SetMacroVarInt(vlmApp, name, objectId(position<Object *>(select, TSETAG_StartFrame)));
  if (const char *name = keywordValue(count, words, "FRAMEENDID"))
    TV_SetMacroVarInt(vlmApp, name, objectId(position<Object *>(select, TSETAG_EndFrame)));
  for (const CursorResult &result : kNumbers)
    if (const char *name = keywordValue(count, words, result.keyword))
      TV_SetMacroVarInt(vlmApp, name, position<int32_t>(select, result.tag));
  // These are byte offsets into the item data, in which commands take room too, so they are not a
  // count of the characters before the caret.
  if (const char *name = keywordValue(count, words, "CHARACTERSTART"))
    TV_SetMacroVarInt(vlmApp, name, static_cast<int32_t>(select->start));
  if (const char *name = keywordValue(count, words, "CHARACTEREND"))
    TV_SetMacroVarInt(vlmApp, name, static_cast<int32_t>(select->end));
  // When an array cannot be made the command fails, but the variables set before it keep their new
  // values.
  if (const char *name = keywordValue(count, words, "POSITIONSTART"))
    if (!positionArray(select, name, false)) return 0;
  if (const char *name = keywordValue(count, words, "POSITIONEND"))
    if (!positionArray(select, name, true)) return 0;
  return 1;
}

int32_t get_cursorcount(int32_t count, char **words) {
  Document *document = VLM_GetDocument(count, words);
  if (!document) return 0;
  // No selection gives a count of 0 and success, whereas get_cursor reports it as an error.
  TV_SetCmdResultInt(vlmApp, TV_CountNodes(document->textselections));
  return 1;
}
