// Requester lines of resource files: the REQUESTER line and its control
// lines, nested in layout groups, with the item lists of pop-ups, list
// views and tabs.
#include <algorithm>
#include <array>
#include <functional>
#include <span>
#include <vector>

#include "TalvenorApp.h"
#include "rsrc_internal.h"

namespace rsrc = talvenor::app::rsrc;

namespace {

// A word that sets flag bits.
struct FlagWord {
  const char *word;
  uint16_t bits;
};

// A word that chooses one value.
struct ValueWord {
  const char *word;
  uint16_t value;
};

// NONE, RAISED and RECESSED are read through readValueWord by group, drawing and display lines,
// each of which starts from RSRCFRAME_NONE.
constexpr ValueWord kFrameWords[] = {
    {"NONE", RSRCFRAME_NONE}, {"RAISED", RSRCFRAME_RAISED}, {"RECESSED", RSRCFRAME_RECESSED}};

// The order is part of the format: readLabelPosition stores the index plus one, so LABEL_LEFT
// gives 1 and LABEL_ABOVE gives 3. Inserting or moving a word changes the value of those after it.
constexpr const char *kLabelPositions[] = {
    "LABEL_LEFT",        "LABEL_RIGHT",     "LABEL_ABOVE",      "LABEL_ABOVELEFT",  "LABEL_ABOVERIGHT",
    "LABEL_BELOW",       "LABEL_BELOWLEFT", "LABEL_BELOWRIGHT", "LABEL_CENTER",     "LABEL_CENTERLEFT",
    "LABEL_CENTERRIGHT", "LABEL_LEFTABOVE", "LABEL_LEFTBELOW",  "LABEL_RIGHTABOVE", "LABEL_RIGHTBELOW",
};

// Returns a pointer into the table itself, or null when the current key is none of its words. The
// first match wins.
template <class Word, size_t N>
const Word *findWord(const RsrcParser *parser, const Word (&words)[N]) {
  auto found = std::ranges::find_if(words, [parser](const Word &w) { return rsrc::keyIs(parser, w.word); });
  return found == std::end(words) ? nullptr : found;
}

// Gives 0 when there is no current requester, which is also the case when addrsrc_requester
// returned null. The result is the first of the numbers handed to autoString.
uint16_t requesterId(const RsrcParser *parser) { return parser->requester ? parser->requester->id : 0; }

// A string id as a label, which is signed: ids above 32,767 cannot be one.
int16_t labelOf(RsrcParser *parser, uint16_t id, const char *at) {
  // A label is positive for a string and negative for an icon, so the sign must stay free. Id
  // 40,000 cast to int16_t would be -25,536 and read as an icon; it becomes 0, no label, instead.
  if (id <= 0x7FFF) return static_cast<int16_t>(id);
  rsrc::note(parser, at, "text too late in the file to be a label");
  return 0;
}

// Flag words add their bits to one mask and take them from the other, so
// that the last word for a bit wins.
struct FlagMasks {
  // on() and off() keep the two masks disjoint: a bit added to one leaves the other. A bit in
  // neither mask keeps its default.
  uint16_t set = 0, clear = 0;
  void on(uint16_t bits) {
    set |= bits;
    clear &= static_cast<uint16_t>(~bits);
  }
  void off(uint16_t bits) {
    clear |= bits;
    set &= static_cast<uint16_t>(~bits);
  }
  // Clearing comes last, so a cleared bit beats a default. With defaults 0b011, set 0b100 and
  // clear 0b001 the result is 0b110.
  uint16_t apply(uint16_t defaults) const { return static_cast<uint16_t>((defaults | set) & ~clear); }
};

// ------------------------------------------------------------ control lines

// What the common words of a control line say.
struct ControlWords {
  uint16_t id = 0;
  int16_t left = 0, top = 0, right = 0, bottom = 0;
  // Positive for a string id, negative for an icon, 0 for none.
  int16_t label = 0;
  uint16_t hint = 0;
  uint16_t labelpos = 0;  // 0: the kind's own
  uint16_t width = 0, height = 0;
  FlagMasks flags;
  // Set once an id or icon value cannot be read, and not reset by a later good one. The handlers
  // then make no control from the line.
  bool bad = false;
};

// Which of the common words a kind takes.
enum Accepts : unsigned {
  kLabel = 1,        // L: and I#
  kSizeFlags = 2,    // SIZEX, NOSIZEX, SIZEY, NOSIZEY
  kLabelPos = 4,     // the LABEL_ words
  kWidthHeight = 8,  // W# and H#
};

using ExtraWord = std::function<bool(ControlWords &)>;

// Tries the current word as one of the four cell words and stores its number through the member
// pointer. A repeated word overwrites the earlier number.
bool readCell(RsrcParser *parser, ControlWords &w) {
  static constexpr struct {
    const char *word;
    int16_t ControlWords::*cell;
  } cells[] = {{"L#", &ControlWords::left},
               {"T#", &ControlWords::top},
               {"R#", &ControlWords::right},
               {"B#", &ControlWords::bottom}};
  auto found = std::ranges::find_if(cells, [parser](const auto &c) { return rsrc::keyIs(parser, c.word); });
  if (found == std::end(cells)) return false;
  w.*(found->cell) = static_cast<int16_t>(rsrc::number(parser->value));
  return true;
}

// Text and icon share one field, and the first that yields a nonzero label wins. A later L: or I#
// is still consumed, so it returns true without creating another string or looking up another
// icon.
bool readLabel(const char *const *cursor, RsrcParser *parser, ControlWords &w) {
  if (rsrc::keyIs(parser, "L:")) {
    if (!w.label) {
      // w.id is the id read so far, so "#" has to stand before L: on the line for the control's id
      // to reach autoString; otherwise that number is 0.
      const std::array<uint16_t, 4> numbers = {requesterId(parser), w.id, 0, 0};
      const uint16_t id = rsrc::autoString(parser, parser->value, RSRC_CONTEXT_REQUESTER, numbers, RSRC_CONTEXT_LABEL);
      w.label = labelOf(parser, id, *cursor);
    }
    return true;
  }
  if (rsrc::keyIs(parser, "I#")) {
    if (!w.label) {
      auto icon = rsrc::iconValue(parser, parser->value, *cursor);
      w.bad = w.bad || !icon;
      // Icons are stored negated to tell them from strings: icon 12 becomes -12. An unreadable
      // icon leaves 0 and marks the line bad.
      w.label = static_cast<int16_t>(-icon.value_or(0));
    }
    return true;
  }
  return false;
}

bool readSizeFlag(RsrcParser *parser, ControlWords &w) {
  static constexpr struct {
    const char *word;
    uint16_t bit;
    bool on;
  } words[] = {{"SIZEX", RSRCCTRLF_SIZEX, true},
               {"NOSIZEX", RSRCCTRLF_SIZEX, false},
               {"SIZEY", RSRCCTRLF_SIZEY, true},
               {"NOSIZEY", RSRCCTRLF_SIZEY, false}};
  auto found = std::ranges::find_if(words, [parser](const auto &s) { return rsrc::keyIs(parser, s.word); });
  if (found == std::end(words)) return false;
  // Both words of a pair act on the same bit, so SIZEX followed by NOSIZEX ends up cleared, and
  // the reverse order ends up set.
  found->on ? w.flags.on(found->bit) : w.flags.off(found->bit);
  return true;
}

bool readLabelPosition(RsrcParser *parser, ControlWords &w) {
  auto found = std::ranges::find_if(kLabelPositions, [parser](const char *word) { return rsrc::keyIs(parser, word); });
  if (found == std::end(kLabelPositions)) return false;
  // The added one keeps 0 free to mean that no position was given, which finish relies on.
  w.labelpos = static_cast<uint16_t>(found - std::begin(kLabelPositions) + 1);
  return true;
}

// Returns true when the word was consumed. Words a kind does not accept fall through to false,
// which lets the kind handle them itself, as parse_button does with W#.
bool readCommonWord(const char **cursor, RsrcParser *parser, unsigned accepts, ControlWords &w) {
  if (rsrc::keyIs(parser, "#")) {
    auto id = rsrc::idValue(parser, parser->value, *cursor);
    // An unreadable id marks the whole line bad, while a readable id of 0 does not; needs() treats
    // that as a missing id.
    w.bad = w.bad || !id;
    w.id = id.value_or(0);
    return true;
  }
  if (rsrc::keyIs(parser, ":")) {
    const std::array<uint16_t, 4> numbers = {requesterId(parser), w.id, 0, 0};
    // The first hint that gets a string id wins. As with labels, the control's id is passed along
    // only if it came earlier on the line.
    if (!w.hint) w.hint = rsrc::autoString(parser, parser->value, RSRC_CONTEXT_REQUESTER, numbers, RSRC_CONTEXT_HINT);
    return true;
  }
  if (readCell(parser, w)) return true;
  if ((accepts & kLabel) && readLabel(cursor, parser, w)) return true;
  if ((accepts & kSizeFlags) && readSizeFlag(parser, w)) return true;
  if ((accepts & kLabelPos) && readLabelPosition(parser, w)) return true;
  if (accepts & kWidthHeight) {
    // The comma operator stores the number and then returns true; the last W# or H# on the line
    // wins.
    if (rsrc::keyIs(parser, "W#")) return w.width = static_cast<uint16_t>(rsrc::number(parser->value)), true;
    if (rsrc::keyIs(parser, "H#")) return w.height = static_cast<uint16_t>(rsrc::number(parser->value)), true;
  }
  return false;
}

// Reads the words of a control line to its end and moves to the next line.
// The kind's own words go to `extra`, and its set-only flag words are
// `flagWords`; any other word is passed over.
ControlWords readControlLine(const char **cursor, RsrcParser *parser, unsigned accepts,
                             std::span<const FlagWord> flagWords, const ExtraWord &extra = {}) {
  // Forgets the control before, so that a LIST block after a line that makes nothing cannot fill
  // an earlier control. finish sets it again on success.
  parser->control = nullptr;
  ControlWords w;
  while (parseseg(cursor, parser)) {
    // Common words go first, so a kind's own words are seen only when no accepted common word
    // matches.
    if (readCommonWord(cursor, parser, accepts, w)) continue;
    auto flag = std::ranges::find_if(flagWords, [parser](const FlagWord &f) { return rsrc::keyIs(parser, f.word); });
    if (flag != flagWords.end())
      w.flags.on(flag->bits);
    else if (extra)
      extra(w);
  }
  // Only the cursor moves on. parser->linestart still points at this control line, so notes made
  // by the handler afterwards name the right place.
  parseline(cursor);
  return w;
}

// A text of a control line other than its label and hint.
uint16_t controlString(RsrcParser *parser, const ControlWords &w) {
  // The same four numbers as for the label and hint; RSRC_CONTEXT_STRING is what sets this text
  // apart from them.
  const std::array<uint16_t, 4> numbers = {requesterId(parser), w.id, 0, 0};
  return rsrc::autoString(parser, parser->value, RSRC_CONTEXT_REQUESTER, numbers, RSRC_CONTEXT_STRING);
}

// Whether a control line names what its kind needs; a line that does not
// is reported and makes nothing.
bool needs(RsrcParser *parser, const ControlWords &w, bool label = false) {
  // A bad line makes nothing and gets no further note here.
  if (w.bad) return false;
  // The label is checked only for kinds that ask for it. When the id is missing as well, the note
  // names the id.
  if (w.id && (!label || w.label)) return true;
  rsrc::note(parser, parser->linestart, w.id ? "control without a label" : "control without an id");
  return false;
}

// Common end of the handlers that make a single control. It accepts null, so a handler can pass
// the result of its addrsrc_ call straight in.
RsrcControl *finish(RsrcParser *parser, RsrcControl *control, const ControlWords &w, uint16_t defaults) {
  if (!control) return nullptr;
  control->flags = w.flags.apply(defaults);
  // Without a LABEL_ word the position set when the control was made stays.
  if (w.labelpos) control->labelpos = w.labelpos;
  control->hint = w.hint;
  // Makes this control the one that a LIST block right after it fills.
  parser->control = control;
  return control;
}

// Leaves value alone when no word matches, so the caller's initial value serves as the default.
// With several matching words on a line the last one wins, since each call overwrites.
bool readValueWord(RsrcParser *parser, std::span<const ValueWord> words, uint16_t &value) {
  auto found = std::ranges::find_if(words, [parser](const ValueWord &v) { return rsrc::keyIs(parser, v.word); });
  if (found == words.end()) return false;
  value = found->value;
  return true;
}

// ------------------------------------------------------------ layout groups

using ControlHandler = RsrcControl *(*)(const char **, RsrcParser *, uint16_t);

// kind is handed to the handler, which lets one handler serve several keywords. Handlers that make
// a single kind leave that parameter unnamed.
struct ControlKeyword {
  const char *word;
  uint16_t kind;
  ControlHandler handler;
};

// LIST fills an existing control and makes none, so it has no kind to pass.
constexpr uint16_t kNoKind = 0;

// Besides choosing the handler, this table decides which keywords open a nested block: those with
// parse_layout need a matching END, and opensGroup tests for exactly that. GROUP and PARENT are
// single lines despite the name.
constexpr ControlKeyword kControlKeywords[] = {
    {"VBOX", RSRCCTRL_VBOX, parse_layout},
    {"HBOX", RSRCCTRL_HBOX, parse_layout},
    {"GRID", RSRCCTRL_GRID, parse_layout},
    {"BGROUP", RSRCCTRL_BGROUP, parse_layout},
    {"GROUP", RSRCCTRL_GROUP, parse_group},
    {"PARENT", RSRCCTRL_GROUP, parse_group},
    {"TAB", RSRCCTRL_TAB, parse_tab},
    {"STRING", RSRCCTRL_STRING, parse_text},
    {"MULTILINE", RSRCCTRL_MULTILINE, parse_text},
    {"DRAWING", RSRCCTRL_DRAWING, parse_drawing},
    {"DISPLAY", RSRCCTRL_DISPLAY, parse_display},
    {"POPUP", RSRCCTRL_POPUP, parse_popup},
    {"MINIMENU", RSRCCTRL_MINIMENU, parse_popup},
    {"FLYOUT", RSRCCTRL_FLYOUT, parse_popup},
    {"LISTVIEW", RSRCCTRL_LISTVIEW, parse_listview},
    {"FONTLIST", RSRCCTRL_FONTLIST, parse_fontlist},
    {"LIST", kNoKind, parse_list},
    {"THERM", RSRCCTRL_THERM, parse_therm},
    {"SLIDER", RSRCCTRL_SLIDER, parse_slider},
    {"ARROW", RSRCCTRL_ARROW, parse_arrow},
    {"HELP", RSRCCTRL_HELP, parse_help},
    {"BUTTON", RSRCCTRL_BUTTON, parse_button},
    {"TOGGLE", RSRCCTRL_TOGGLE, parse_button},
    {"CHECKBOX", RSRCCTRL_CHECKBOX, parse_choose},
    {"FONTPOPUP", RSRCCTRL_FONTPOPUP, parse_choose},
    {"SPACE", RSRCCTRL_SPACE, parse_space},
};

// Has to agree with parse_control about what starts a block, so it asks the same table instead of
// keeping its own list of words.
bool opensGroup(const RsrcParser *parser) {
  const auto *keyword = findWord(parser, kControlKeywords);
  return keyword && keyword->handler == parse_layout;
}

// Moves to the next line that holds a word and reads that word; false at
// the end of the text.
bool nextWordLine(const char **cursor, RsrcParser *parser) {
  // Lines without a word are passed over. On success the word is in parser->key, the cursor stands
  // behind it on the same line, and linestart marks the beginning of that line for later notes.
  while (**cursor) {
    parser->linestart = *cursor;
    if (parseseg(cursor, parser)) return true;
    parseline(cursor);
  }
  return false;
}

// Passes over a group's lines up to its END, groups inside it included.
void skipGroup(const char **cursor, RsrcParser *parser) {
  // Depth starts at 1 because the group's own line has been read already. A VBOX inside raises it
  // to 2, its END brings it back to 1, and the next END stops the loop. The end of the text stops
  // it too.
  for (uint32_t depth = 1; depth > 0 && nextWordLine(cursor, parser);) {
    if (opensGroup(parser)) ++depth;
    if (rsrc::keyIs(parser, "END")) --depth;
    parseline(cursor);
  }
}

// Frees a control the parse cannot keep, with its children. The most
// recent control, which a LIST block after it would fill, may be among
// them.
void dropControl(RsrcParser *parser, RsrcControl *control) {
  // The pointer is cleared whether or not it lay inside the freed tree, because that is not
  // checked; left alone it could dangle and a later LIST would write through it.
  destroy_control(control);
  parser->control = nullptr;
}

// Reads the children of a group up to its END; false when the text ends
// before it.
bool readChildren(const char **cursor, RsrcParser *parser, RsrcControl *group) {
  // Looks at the first word of each line for END, then puts the cursor back so that parse_control
  // can read the same line from its start.
  for (;;) {
    const char *line = *cursor;
    if (!nextWordLine(cursor, parser)) return false;
    if (rsrc::keyIs(parser, "END")) {
      parseline(cursor);
      return true;
    }
    *cursor = line;
    // Null is normal here: LIST returns it after filling a control, and a line that was rejected
    // does too. The group simply goes on with the next line.
    if (RsrcControl *child = parse_control(cursor, parser)) {
      // A child that could not be attached has no owner, so it is freed here.
      if (!addchildrc(parser->handle, group, child)) dropControl(parser, child);
    }
    // parse_list sets this when an END closed its block, and has consumed that END. Resetting it
    // at once makes it end only this group and not the one around it.
    if (parser->groupend) {
      parser->groupend = 0;
      return true;
    }
  }
}

// ------------------------------------------------------------------- lists

bool takesItems(const RsrcControl *control) {
  // The kinds whose data array may be replaced by giveItems. Null is answered with false, so the
  // caller can pass parser->control unchecked.
  static constexpr uint16_t kinds[] = {RSRCCTRL_POPUP, RSRCCTRL_LISTVIEW, RSRCCTRL_TAB, RSRCCTRL_FLYOUT,
                                       RSRCCTRL_MINIMENU};
  return control && std::ranges::find(kinds, control->kind) != std::end(kinds);
}

// One LISTITEM line: its item id, or 0 when it names neither text nor icon.
int16_t readListItem(const char **cursor, RsrcParser *parser, bool &zeroSeen) {
  // The item's number from "#", which goes into the numbers for autoString. It stays 0 if the text
  // comes first on the line.
  uint16_t number = 0;
  int16_t item = 0;
  bool text = false, bad = false;
  while (parseseg(cursor, parser)) {
    if (rsrc::keyIs(parser, "#")) {
      auto value = rsrc::idValue(parser, parser->value, *cursor);
      bad = bad || !value;
      number = value.value_or(0);
      // Set for the rest of the LIST block once an item numbered 0 appears. From then on numbers
      // are shifted by one: items 0, 1, 2 are passed as 1, 2, 3, while a list that starts at 1 is
      // passed unchanged.
      zeroSeen = zeroSeen || (value && *value == 0);
    } else if (rsrc::keyIs(parser, ":") && !text && parser->value[0]) {
      const std::array<uint16_t, 4> numbers = {requesterId(parser), parser->control ? parser->control->id : uint16_t{0},
                                               static_cast<uint16_t>(number + (zeroSeen ? 1 : 0)), 0};
      const uint16_t id = rsrc::autoString(parser, parser->value, RSRC_CONTEXT_REQUESTER, numbers, RSRC_CONTEXT_LABEL);
      item = labelOf(parser, id, *cursor);
      // Text wins over an icon in either order: it overwrites an icon read before, and blocks one
      // that comes after. If the text yields no label, an icon can still be used.
      text = item != 0;
    } else if (rsrc::keyIs(parser, "I#") && !text) {
      auto icon = rsrc::iconValue(parser, parser->value, *cursor);
      bad = bad || !icon;
      item = static_cast<int16_t>(-icon.value_or(0));
    }
  }
  parseline(cursor);
  // An unreadable number or icon drops the item even when its text was fine.
  return bad ? 0 : item;
}

// Replaces the control's data with the items and a closing 0. A list view has two values in front
// of its items, which are carried over from the old data: items 5 and 6 give {a, b, 5, 6, 0} there
// and {5, 6, 0} for the other kinds.
void giveItems(RsrcParser *parser, RsrcControl *control, const std::vector<uint16_t> &items) {
  std::vector<uint16_t> data;
  if (control->kind == RSRCCTRL_LISTVIEW)
    data = {control->datacount > 0 ? control->data[0] : uint16_t{0},
            control->datacount > 1 ? control->data[1] : uint16_t{0}};
  // datacount is 16 bits wide, so the array may have 65,535 entries, closing 0 included. That
  // leaves 65,532 items for a list view and 65,534 for the others; the rest are cut off after a
  // note.
  const size_t room = 0xFFFF - data.size() - 1;
  if (items.size() > room) rsrc::note(parser, parser->linestart, "more list items than a control holds");
  data.insert(data.end(), items.begin(), items.begin() + static_cast<ptrdiff_t>(std::min(items.size(), room)));
  data.push_back(0);
  // Only now may the old array go, since the two leading values of a list view were copied from it
  // above.
  TV_MFree(control->data);
  // Reset before the allocation, so that a failure leaves null data with a count of 0 and not the
  // old count.
  control->datacount = 0;
  control->data =
      rsrc::counted(static_cast<uint16_t *>(TV_MAlloc(parser->handle->app, data.size() * sizeof(uint16_t))));
  if (!control->data) return;
  std::ranges::copy(data, control->data);
  control->datacount = static_cast<uint16_t>(data.size());
}

// ---------------------------------------------------------------- requesters

struct RequesterWord {
  const char *word;
  uint16_t set, clear, unset;  // unset: taken from the set mask only
};

// MINIDRAGBARLEFT puts the palette style bit in the clear mask, which removes it even when PALETTE
// put it in the defaults. MINIDRAGBARTOP by itself touches only the set mask, so a default bit
// stays.
constexpr RequesterWord kRequesterWords[] = {
    {"CENTER", RSRCREQ_CENTER, 0, 0},
    {"NOCENTER", 0, RSRCREQ_CENTER, 0},
    {"SIZE", RSRCREQ_SIZE, 0, 0},
    {"NOSIZE", 0, RSRCREQ_SIZE, 0},
    {"CLOSE", RSRCREQ_CLOSE, 0, 0},
    {"NOCLOSE", 0, RSRCREQ_CLOSE, 0},
    {"NOTITLE", RSRCREQ_NOTITLE, 0, 0},
    {"TITLE", 0, RSRCREQ_NOTITLE, 0},
    {"MINIDRAGBARLEFT", RSRCREQ_MINIDRAGBAR, RSRCREQ_PALETTESTYLE, 0},
    {"MINIDRAGBARTOP", RSRCREQ_MINIDRAGBAR, 0, RSRCREQ_PALETTESTYLE},
    {"SMALL", RSRCREQ_SMALL, 0, 0},
    {"TIGHT", RSRCREQ_TIGHT, 0, 0},
    {"TIGHTEST", RSRCREQ_TIGHTEST, 0, 0},
};

struct RequesterLine {
  uint16_t id = 0;
  uint16_t title = 0, hint = 0;
  uint16_t width = 0, height = 0;
  // What a requester gets when its line has no flag words.
  uint16_t defaults = RSRCREQ_CENTER | RSRCREQ_SIZE | RSRCREQ_CLOSE;
  FlagMasks flags;
};

// PALETTE and MODAL change the defaults rather than the masks.
bool readStyleWord(const RsrcParser *parser, RequesterLine &line) {
  // Because only the defaults change, explicit flag words win wherever they stand: both "CENTER
  // PALETTE" and "PALETTE CENTER" end up centered, while PALETTE alone does not.
  if (rsrc::keyIs(parser, "PALETTE")) {
    line.defaults &= static_cast<uint16_t>(~RSRCREQ_CENTER);
    line.defaults |= RSRCREQ_CLOSE | RSRCREQ_PALETTESTYLE | RSRCREQ_PALETTE | RSRCREQ_SMALL;
    return true;
  }
  if (rsrc::keyIs(parser, "MODAL")) {
    line.defaults &= static_cast<uint16_t>(~RSRCREQ_PALETTE);
    line.defaults |= RSRCREQ_CENTER | RSRCREQ_CLOSE;
    return true;
  }
  return false;
}

// For title and hint the first text that gets a string id wins; for sizes the last number does.
void readRequesterWord(RsrcParser *parser, RequesterLine &line) {
  // The id is known by now, because parse_requester insists on it as the first word.
  const std::array<uint16_t, 4> numbers = {line.id, 0, 0, 0};
  if (rsrc::keyIs(parser, "L:")) {
    if (!line.title)
      line.title = rsrc::autoString(parser, parser->value, RSRC_CONTEXT_REQUESTER, numbers, RSRC_CONTEXT_LABEL);
  } else if (rsrc::keyIs(parser, ":")) {
    if (!line.hint)
      line.hint = rsrc::autoString(parser, parser->value, RSRC_CONTEXT_REQUESTER, numbers, RSRC_CONTEXT_HINT);
  } else if (rsrc::keyIs(parser, "W#")) {
    line.width = static_cast<uint16_t>(rsrc::number(parser->value));
  } else if (rsrc::keyIs(parser, "H#")) {
    line.height = static_cast<uint16_t>(rsrc::number(parser->value));
  } else if (const RequesterWord *word = findWord(parser, kRequesterWords)) {
    // Each table row runs through both masks; the zero entries change nothing.
    line.flags.on(word->set);
    line.flags.off(word->clear);
    line.flags.set &= static_cast<uint16_t>(~word->unset);
  } else {
    // The result is not needed: a word that is no style word either is passed over.
    readStyleWord(parser, line);
  }
}

}  // namespace

// ---------------------------------------------------------------------------

void parse_requester(const char **cursor, RsrcParser *parser) {
  RequesterLine line;
  // The id must be the first word of the line, since the strings of the words after it are made
  // with it.
  if (parseseg(cursor, parser) && rsrc::keyIs(parser, "#"))
    line.id = rsrc::idValue(parser, parser->value, *cursor).value_or(0);
  if (line.id == 0) {
    parseline(cursor);
    return;
  }
  while (parseseg(cursor, parser)) readRequesterWord(parser, line);
  parseline(cursor);
  // Returns before any control line is read, so the cursor is left on the line after the requester
  // line.
  if (!line.title) {
    rsrc::note(parser, parser->linestart, "requester without a title");
    return;
  }
  RsrcRequester *requester = addrsrc_requester(parser->handle, line.id, line.flags.apply(line.defaults), line.width,
                                               line.height, line.title, line.hint);
  // Set even when null, so that the control strings below do not carry the id of the requester
  // before. The controls are still parsed then, which moves the cursor past them.
  parser->requester = requester;
  // A requester has exactly one root control. Several controls need a layout group around them.
  RsrcControl *root = parse_control(cursor, parser);
  // If the root line is a LIST block that ran into END, no group is there to take the mark, and it
  // would otherwise close the first group of the next requester early.
  parser->groupend = 0;
  if (!root) {
    // A description read before keeps its controls.
    rsrc::note(parser, parser->linestart, "requester without controls");
  } else if (!requester) {
    // Without a requester nothing would own the tree.
    dropControl(parser, root);
  } else {
    // The old tree is freed only once a new one is there to replace it, so a failed parse does not
    // leave the requester empty.
    destroy_control(requester->root);
    requester->root = root;
  }
}

// Reads one control, with its whole contents if it is a group, and leaves the cursor on the line
// after it. Null means the end of the text, a rejected line or a LIST block.
RsrcControl *parse_control(const char **cursor, RsrcParser *parser) {
  if (!cursor || !*cursor || !parser || !nextWordLine(cursor, parser)) return nullptr;
  if (const ControlKeyword *keyword = findWord(parser, kControlKeywords))
    return keyword->handler(cursor, parser, keyword->kind);
  rsrc::note(parser, parser->linestart, rsrc::keyIs(parser, "END") ? "END outside a group" : "unknown control ",
             rsrc::keyIs(parser, "END") ? "" : parser->key);
  // Moving past the unknown line is what lets the loop in readChildren go forward.
  parseline(cursor);
  return nullptr;
}

RsrcControl *parse_layout(const char **cursor, RsrcParser *parser, uint16_t kind) {
  static constexpr FlagWord groupWords[] = {{"NOMARGIN", RSRCGROUP_NOMARGIN}, {"HIGHLIGHT", RSRCGROUP_HIGHLIGHT}};
  // Collected apart from w.flags, because addrsrc_control_layout takes them as an argument of
  // their own; this is why the two words are matched in the lambda and not passed as flagWords.
  uint16_t groupflags = 0;
  const ControlWords w = readControlLine(cursor, parser, kLabel, {}, [&](ControlWords &) {
    const FlagWord *word = findWord(parser, groupWords);
    if (word) groupflags |= word->bits;
    return word != nullptr;
  });
  // Groups recurse through readChildren and parse_control, so the limit bounds the call depth. The
  // contents must be skipped as well; otherwise the children would land in the outer group and
  // this group's END would close it.
  if (w.bad || parser->nesting >= RSRC_MAXNESTING) {
    if (!w.bad) rsrc::note(parser, parser->linestart, "groups nested too deep");
    skipGroup(cursor, parser);
    return nullptr;
  }
  RsrcControl *group = addrsrc_control_layout(parser->handle, nullptr, kind, w.id, w.left, w.top, w.right, w.bottom,
                                              w.label, groupflags);
  if (!group) {
    skipGroup(cursor, parser);
    return nullptr;
  }
  // Set directly and not through finish, so a group never becomes the control that a LIST block
  // fills. It also needs no id.
  group->hint = w.hint;
  // Raised only while the children are read; each path out of readChildren passes the decrement
  // below.
  ++parser->nesting;
  const bool ended = readChildren(cursor, parser, group);
  --parser->nesting;
  // An unfinished group is freed whole. The groups around it meet the same end of text and are
  // dropped in turn, so the requester gets no root and keeps its earlier controls.
  if (!ended) {
    rsrc::note(parser, *cursor, "text ends before the END of a group");
    dropControl(parser, group);
    return nullptr;
  }
  return group;
}

// One line without children or END. The id is required, the label is not.
RsrcControl *parse_group(const char **cursor, RsrcParser *parser, uint16_t) {
  uint16_t frame = RSRCFRAME_NONE;
  const ControlWords w = readControlLine(cursor, parser, kLabel, {},
                                         [&](ControlWords &) { return readValueWord(parser, kFrameWords, frame); });
  if (!needs(parser, w)) return nullptr;
  return finish(parser,
                addrsrc_control_group(parser->handle, nullptr, w.id, w.left, w.top, w.right, w.bottom, w.label, frame),
                w, 0);
}

// Made without items. They come from a LIST block on the lines after it, which finds the control
// through parser->control.
RsrcControl *parse_tab(const char **cursor, RsrcParser *parser, uint16_t) {
  const ControlWords w = readControlLine(cursor, parser, kLabel, {});
  if (!needs(parser, w)) return nullptr;
  return finish(parser,
                addrsrc_control_tab(parser->handle, nullptr, w.id, w.left, w.top, w.right, w.bottom, w.label, nullptr),
                w, 0);
}

RsrcControl *parse_text(const char **cursor, RsrcParser *parser, uint16_t kind) {
  static constexpr FlagWord words[] = {{"READONLY", RSRCCTRLF_READONLY}};
  uint16_t maxchars = 0, text = 0;
  const ControlWords w =
      readControlLine(cursor, parser, kLabel | kSizeFlags | kLabelPos | kWidthHeight, words, [&](ControlWords &line) {
        if (rsrc::keyIs(parser, "CHARS#")) return maxchars = static_cast<uint16_t>(rsrc::number(parser->value)), true;
        if (!rsrc::keyIs(parser, "S:")) return false;
        // The first S: that gets a string id wins; later ones are consumed without making another
        // string.
        if (!text) text = controlString(parser, line);
        return true;
      });
  if (!needs(parser, w)) return nullptr;
  // Both kinds start with SIZEX, and MULTILINE with SIZEY too. NOSIZEX and NOSIZEY on the line
  // still take these away when finish applies the masks.
  const uint16_t defaults = kind == RSRCCTRL_MULTILINE ? RSRCCTRLF_SIZEX | RSRCCTRLF_SIZEY : RSRCCTRLF_SIZEX;
  return finish(parser,
                addrsrc_control_text(parser->handle, nullptr, kind, w.id, w.left, w.top, w.right, w.bottom, w.label,
                                     maxchars, w.width, w.height, text),
                w, defaults);
}

RsrcControl *parse_drawing(const char **cursor, RsrcParser *parser, uint16_t) {
  static constexpr FlagWord words[] = {{"LEAVEROOM", RSRCCTRLF_LEAVEROOM}};
  // One value, not a set of bits: "HSCROLL VSCROLL" gives 2, the last word, and not both.
  static constexpr ValueWord scrollWords[] = {{"NOSCROLL", 0}, {"HSCROLL", 1}, {"VSCROLL", 2}};
  uint16_t scroll = 0, frame = RSRCFRAME_NONE;
  const ControlWords w =
      readControlLine(cursor, parser, kLabel | kSizeFlags | kLabelPos | kWidthHeight, words, [&](ControlWords &) {
        return readValueWord(parser, scrollWords, scroll) || readValueWord(parser, kFrameWords, frame);
      });
  if (!needs(parser, w)) return nullptr;
  return finish(parser,
                addrsrc_control_drawing(parser->handle, nullptr, w.id, w.left, w.top, w.right, w.bottom, w.label,
                                        scroll, frame, w.width, w.height),
                w, RSRCCTRLF_SIZEX | RSRCCTRLF_SIZEY);
}

RsrcControl *parse_display(const char **cursor, RsrcParser *parser, uint16_t) {
  static constexpr FlagWord words[] = {{"SMALL", RSRCCTRLF_SMALL}};
  static constexpr ValueWord alignWords[] = {{"LEFT", 1}, {"RIGHT", 2}, {"CENTER", 3}, {"JUSTIFY", 4}};
  // Alignment 3 is CENTER in the table above.
  uint16_t alignment = 3, frame = RSRCFRAME_NONE, defaults = RSRCCTRLF_SIZEX;
  // Signed like a label: positive for a string from S:, negative for an icon from J#. The first
  // that gives a nonzero value wins.
  int16_t text = 0;
  bool bad = false;
  const ControlWords w =
      readControlLine(cursor, parser, kLabel | kSizeFlags | kLabelPos | kWidthHeight, words, [&](ControlWords &line) {
        if (rsrc::keyIs(parser, "S:")) {
          if (!text) text = labelOf(parser, controlString(parser, line), parser->linestart);
          return true;
        }
        if (rsrc::keyIs(parser, "J#")) {
          if (text) return true;
          auto icon = rsrc::iconValue(parser, parser->value, parser->linestart);
          bad = bad || !icon;
          text = static_cast<int16_t>(-icon.value_or(0));
          // An icon loses the default SIZEX, but a SIZEX word on the line still sets it, because
          // the defaults are applied only in finish.
          if (text) defaults = 0;
          return true;
        }
        return readValueWord(parser, alignWords, alignment) || readValueWord(parser, kFrameWords, frame);
      });
  // An unreadable J# value is tested first, so such a line gets no extra note about its id.
  if (bad || !needs(parser, w)) return nullptr;
  return finish(parser,
                addrsrc_control_display(parser->handle, nullptr, w.id, w.left, w.top, w.right, w.bottom, w.label,
                                        alignment, frame, text, w.width, w.height),
                w, defaults);
}

// Serves POPUP, MINIMENU and FLYOUT. There are no default flags, so the size bits are set only by
// words on the line, and the items follow in a LIST block.
RsrcControl *parse_popup(const char **cursor, RsrcParser *parser, uint16_t kind) {
  const ControlWords w = readControlLine(cursor, parser, kLabel | kSizeFlags, {});
  if (!needs(parser, w)) return nullptr;
  return finish(
      parser,
      addrsrc_control_popup(parser->handle, nullptr, kind, w.id, w.left, w.top, w.right, w.bottom, w.label, nullptr), w,
      0);
}

RsrcControl *parse_listview(const char **cursor, RsrcParser *parser, uint16_t) {
  static constexpr FlagWord words[] = {{"MULTISELECT", RSRCCTRLF_MULTISELECT},
                                       {"LEAVEROOM", RSRCCTRLF_LEAVEROOM},
                                       {"IGNORECONTENTSIZE", RSRCCTRLF_IGNORECONTENTSIZE}};
  const ControlWords w = readControlLine(cursor, parser, kLabel | kSizeFlags | kLabelPos | kWidthHeight, words);
  if (!needs(parser, w)) return nullptr;
  // Width and height come before the label here, unlike in the calls for text, drawing and
  // display. The arguments are all integers, so a swapped order would still compile.
  return finish(parser,
                addrsrc_control_listview(parser->handle, nullptr, w.id, w.left, w.top, w.right, w.bottom, w.width,
                                         w.height, w.label, nullptr),
                w, RSRCCTRLF_SIZEX | RSRCCTRLF_SIZEY);
}

// Starts with SIZEY only, where a list view starts with both size bits. LIST blocks do not apply,
// as takesItems does not name this kind.
RsrcControl *parse_fontlist(const char **cursor, RsrcParser *parser, uint16_t) {
  const ControlWords w = readControlLine(cursor, parser, kLabel | kSizeFlags | kLabelPos | kWidthHeight, {});
  if (!needs(parser, w)) return nullptr;
  return finish(parser,
                addrsrc_control_fontlist(parser->handle, nullptr, w.id, w.left, w.top, w.right, w.bottom, w.width,
                                         w.height, w.label),
                w, RSRCCTRLF_SIZEY);
}

// The items of the control line before: LISTITEM lines up to the first line
// of another word, which ends the block; END there ends the group too.
RsrcControl *parse_list(const char **cursor, RsrcParser *parser, uint16_t) {
  // The control made by the last handler that reached finish, or null if the line before made
  // none.
  RsrcControl *target = parser->control;
  parseline(cursor);
  std::vector<uint16_t> items;
  bool zeroSeen = false;
  while (nextWordLine(cursor, parser)) {
    if (!rsrc::keyIs(parser, "LISTITEM")) {
      // This END is consumed below, so the enclosing readChildren cannot see it; the mark tells it
      // to stop.
      if (rsrc::keyIs(parser, "END")) parser->groupend = 1;
      // The closing line is consumed whatever its word is, so nothing on it is parsed as a
      // control.
      parseline(cursor);
      break;
    }
    // A result of 0 is left out, which keeps 0 free to mark the end of the stored list.
    if (int16_t item = readListItem(cursor, parser, zeroSeen)) items.push_back(static_cast<uint16_t>(item));
  }
  // An empty block still goes through here and leaves the control with an empty list. A second
  // block for the same control replaces the items of the first.
  if (takesItems(target))
    giveItems(parser, target, items);
  else if (!items.empty())
    rsrc::note(parser, parser->linestart, "list items without a control to hold them");
  return nullptr;
}

RsrcControl *parse_therm(const char **cursor, RsrcParser *parser, uint16_t) {
  const ControlWords w = readControlLine(cursor, parser, kLabel | kSizeFlags, {});
  if (!needs(parser, w)) return nullptr;
  return finish(parser, addrsrc_control_therm(parser->handle, nullptr, w.id, w.left, w.top, w.right, w.bottom, w.label),
                w, RSRCCTRLF_SIZEX);
}

RsrcControl *parse_slider(const char **cursor, RsrcParser *parser, uint16_t) {
  static constexpr ValueWord orientations[] = {{"HORIZONTAL", 1}, {"VERTICAL", 2}};
  uint16_t orientation = 1;
  // The range when N# and M# are absent; each word replaces just its own end.
  int16_t minimum = 0, maximum = 100;
  const ControlWords w = readControlLine(cursor, parser, kLabel | kSizeFlags, {}, [&](ControlWords &) {
    if (rsrc::keyIs(parser, "N#")) return minimum = static_cast<int16_t>(rsrc::number(parser->value)), true;
    if (rsrc::keyIs(parser, "M#")) return maximum = static_cast<int16_t>(rsrc::number(parser->value)), true;
    return readValueWord(parser, orientations, orientation);
  });
  if (!needs(parser, w)) return nullptr;
  // The default size bit follows the final orientation, so VERTICAL gives SIZEY wherever it stands
  // on the line.
  return finish(parser,
                addrsrc_control_slider(parser->handle, nullptr, w.id, w.left, w.top, w.right, w.bottom, w.label,
                                       orientation, minimum, maximum),
                w, orientation == 2 ? RSRCCTRLF_SIZEY : RSRCCTRLF_SIZEX);
}

RsrcControl *parse_arrow(const char **cursor, RsrcParser *parser, uint16_t) {
  static constexpr ValueWord styles[] = {{"UPDOWN", 5}, {"LEFTRIGHT", 6}, {"ANGLE", 7}, {"RUPDOWN", 8}};
  // UPDOWN, unless another style word follows; the last one wins.
  uint16_t style = 5;
  const ControlWords w = readControlLine(cursor, parser, kLabel | kSizeFlags, {},
                                         [&](ControlWords &) { return readValueWord(parser, styles, style); });
  if (!needs(parser, w)) return nullptr;
  return finish(parser,
                addrsrc_control_arrow(parser->handle, nullptr, w.id, w.left, w.top, w.right, w.bottom, w.label, style),
                w, 0);
}

RsrcControl *parse_help(const char **cursor, RsrcParser *parser, uint16_t) {
  static constexpr ValueWord modes[] = {{"LABEL", 1}, {"NOLABEL", 2}};
  uint16_t mode = 1, text = 0;
  // kLabel is not accepted, so L: and I# reach the lambda, match nothing there and are passed
  // over.
  const ControlWords w = readControlLine(cursor, parser, kSizeFlags, {}, [&](ControlWords &line) {
    if (!rsrc::keyIs(parser, "S:")) return readValueWord(parser, modes, mode);
    if (!text) text = controlString(parser, line);
    return true;
  });
  // Tests only for a bad line and does not call needs, so a help control may go without an id.
  if (w.bad) return nullptr;
  return finish(
      parser, addrsrc_control_help(parser->handle, nullptr, w.id, w.left, w.top, w.right, w.bottom, mode, text), w, 0);
}

RsrcControl *parse_button(const char **cursor, RsrcParser *parser, uint16_t kind) {
  // ISOK and DEFAULT set the same bit, as do ISCANCEL and ESCAPE. These words only set bits; none
  // of them clears one.
  static constexpr FlagWord words[] = {{"ISOK", RSRCCTRLF_ISOK},         {"DEFAULT", RSRCCTRLF_ISOK},
                                       {"ISCANCEL", RSRCCTRLF_ISCANCEL}, {"ESCAPE", RSRCCTRLF_ISCANCEL},
                                       {"ROUND", RSRCCTRLF_ROUND},       {"NOBORDER", RSRCCTRLF_NOBORDER}};
  uint16_t width = 0;
  const ControlWords w = readControlLine(cursor, parser, kLabel | kSizeFlags, words, [&](ControlWords &) {
    // Read here and not through kWidthHeight, which would also accept H#, a word this kind has no
    // use for.
    if (!rsrc::keyIs(parser, "W#")) return false;
    width = static_cast<uint16_t>(rsrc::number(parser->value));
    return true;
  });
  // A button or toggle without a text or icon label is reported and not made.
  if (!needs(parser, w, true)) return nullptr;
  return finish(
      parser,
      addrsrc_control_button(parser->handle, nullptr, kind, w.id, w.left, w.top, w.right, w.bottom, width, w.label), w,
      0);
}

RsrcControl *parse_choose(const char **cursor, RsrcParser *parser, uint16_t kind) {
  static constexpr FlagWord words[] = {{"ISOK", RSRCCTRLF_ISOK},
                                       {"DEFAULT", RSRCCTRLF_ISOK},
                                       {"ISCANCEL", RSRCCTRLF_ISCANCEL},
                                       {"ESCAPE", RSRCCTRLF_ISCANCEL}};
  const ControlWords w = readControlLine(cursor, parser, kLabel | kSizeFlags, words);
  // Only a CHECKBOX must have a label; a FONTPOPUP needs just its id.
  if (!needs(parser, w, kind == RSRCCTRL_CHECKBOX)) return nullptr;
  return finish(parser,
                addrsrc_control_choose(parser->handle, nullptr, kind, w.id, w.left, w.top, w.right, w.bottom, w.label),
                w, 0);
}

RsrcControl *parse_space(const char **cursor, RsrcParser *parser, uint16_t) {
  static constexpr FlagWord words[] = {{"SMALL", RSRCCTRLF_SMALL}};
  const ControlWords w = readControlLine(cursor, parser, kLabel | kSizeFlags | kLabelPos | kWidthHeight, words);
  // A space needs neither id nor label, so only an unreadable id or icon stops it.
  if (w.bad) return nullptr;
  return finish(parser,
                addrsrc_control_space(parser->handle, nullptr, w.id, w.left, w.top, w.right, w.bottom, w.label, w.width,
                                      w.height),
                w, 0);
}
