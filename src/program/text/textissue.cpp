// The text attribute issuers: an edited TextAttributes record turned back
// into the Set commands, one line per attribute group that is not mixed,
// each ending in the caller's word (nothing for a text selection, FRAME,
// CELL, STYLETAG, USE or SAVE). Running the lines is what changes the text,
// records the macro and makes the undo step, so no dialog writes text data.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

#include "common/common.h"
#include "paint/fscmd_internal.h"
#include "paint/paint.h"
#include "text/text.h"

using namespace talvenor::vlm;

namespace {

// Null and an empty word both mean no closing word, so a caller issuing for the text selection may
// pass either.
IssueWords tailOf(const char *word) { return word && *word ? IssueWords{word} : IssueWords{}; }

bool mixed(const FormatAttributes &record, int32_t bit) {
  // The flags are an array of words, one bit per attribute. A set bit means that the record has no
  // single value for the attribute, and issuing one would overwrite differing values with it.
  return (record.mixedBits[TEXTBIT_WORD(bit)] & TEXTBIT_MASK(bit)) != 0;
}

// Percentages are kept in hundredths, so 12550 stands for 125.5 %.
void percent(IssueLine &line, int32_t hundredths) { line.decimal(hundredths, 100, "%"); }
// Angles are kept in thousandths, so 12500 stands for 12.5, and the unit's word comes from
// issuedAngleUnit.
void angle(IssueLine &line, int32_t thousandths) { line.decimal(thousandths, 1000, issuedAngleUnit()); }

// The stored length is capped at the size of a name, so a larger one does not make the read run on
// past it.
std::string nameOf(const VStr64 &name) { return issuedName(name.text, std::min<uint32_t>(name.length, VSTR_NAMESIZE)); }

// One character code as native text.
std::string characterOf(uint32_t code) {
  uint8_t encoded[VNUM_MAXBYTES];
  // A character in text data is its VNUM, so the encoded bytes can be read as a name of one
  // character.
  return issuedName(encoded, static_cast<uint32_t>(TV_MakeVNUM(encoded, code)));
}

const char *onOff(bool on) { return on ? "ON" : "OFF"; }

// A style's fill, then its stroke, each only when the edit record read one
// value over the selection; the target word leads the caller's word.
void issuePaint(const FillStrokeEdit &paint, const char *target, const char *word) {
  // The array has two entries in any case, but the count below is 1 for a null or empty word, so
  // the second one is then not part of the command. The casts are there because the paint issuers
  // take writable strings.
  char *words[] = {const_cast<char *>(target), const_cast<char *>(word)};
  const int32_t count = word && *word ? 2 : 1;
  // The paint issuers take a pointer they may write through, so they get a copy and the caller's
  // record stays as it is.
  FillStrokeEdit copy = paint;
  if (!(paint.mixedflags & FSEDIT_FILLED)) Rsetfsfill(&copy, count, words);
  if (!(paint.mixedflags & FSEDIT_STROKED)) Rsetfsstroke(&copy, count, words);
}

// The leading mode's word and value; false for a mode without one.
bool leadingWords(IssueLine &line, uint8_t mode, int32_t value) {
  switch (mode) {
    case 1: line.word("AUTOMATIC").text(value); return true;
    case 2: line.word("FIXED").text(value); return true;
    case 3:
      line.word("RELATIVE");
      // The value's meaning depends on the mode: a relative leading is in hundredths of a percent,
      // the other three are text distances. 12000 is 120 % in mode 3 and a distance in mode 2.
      percent(line, value);
      return true;
    case 4: line.word("LOCALGRID").text(value); return true;
    default: return false;
  }
}

// A style toggled off, or by its kind; the paint follows a style that is on.
template <typename Kind>
void issueStyle(const TextAttributes *record, const char *word, const char *command, int32_t bit, uint32_t style,
                Kind kind, const FillStrokeEdit *paint, const char *target) {
  // One mixed bit holds back both the switch and the paint, since without a common switch there is
  // nothing the paint could belong to.
  if (!record || mixed(*record, bit)) return;
  const IssueWords tail = tailOf(word);
  const bool on = (record->styleBits & style) != 0;
  {
    // The braces end this line object before issuePaint issues lines of its own.
    IssueLine line(command, tail);
    if (on)
      kind(line);
    else
      line.word("OFF");
    line.run();
  }
  // The paint comes after the line that turns the style on. Callers that pass no paint leave the
  // target null too, as it is not used then.
  if (on && paint) issuePaint(*paint, target, word);
}

}  // namespace

void Rsetfont(const TextAttributes *record, const char *word) {
  if (record && !mixed(*record, TABIT_FONT)) IssueLine("SETFONT", tailOf(word)).word(record->fontName).run();
}

void Rsettypesize(const TextAttributes *record, const char *word) {
  // Distances go out through text() or across() and percentages through percent(); the type size
  // is a distance.
  if (record && !mixed(*record, TABIT_SIZE)) IssueLine("SETTYPESIZE", tailOf(word)).text(record->typeSize).run();
}

void Rsettypewidth(const TextAttributes *record, const char *word) {
  if (!record || mixed(*record, TABIT_WIDTH)) return;
  // Where the line is a named object its tail is one as well, declared first, so it lives longer
  // than the line. The one-line issuers build, fill and run the line within a single expression.
  const IssueWords tail = tailOf(word);
  IssueLine line("SETTYPEWIDTH", tail);
  percent(line, record->typeWidth);
  line.run();
}

void Rsetlanguage(const TextAttributes *record, const char *word) {
  if (!record || mixed(*record, TABIT_LANGUAGE)) return;
  // An empty name stands for no language of its own and goes out as DEFAULT, because an empty word
  // would not name anything.
  IssueLine("SETLANGUAGE", tailOf(word)).word(record->language.length ? nameOf(record->language) : "DEFAULT").run();
}

void Rsetparagraphstyle(const TextAttributes *record, const char *word) {
  if (record && !mixed(*record, TABIT_PARAGRAPHTAG))
    IssueLine("SETPARAGRAPHSTYLE", tailOf(word)).word(nameOf(record->paragraphTag)).run();
}

void Rsetcharacterstyle(const TextAttributes *record, const char *word) {
  if (record && !mixed(*record, TABIT_CHARACTERTAG))
    IssueLine("SETCHARACTERSTYLE", tailOf(word)).word(nameOf(record->characterTag)).run();
}

void Rsetbold(const TextAttributes *record, const char *word) {
  if (record && !mixed(*record, TABIT_BOLD))
    IssueLine("SETBOLD", tailOf(word)).word(onOff(record->styleBits & TEXTSTYLE_BOLD)).run();
}

void Rsetitalic(const TextAttributes *record, const char *word) {
  if (!record) return;
  issueStyle(
      record, word, "SETITALIC", TABIT_ITALIC, TEXTSTYLE_ITALIC,
      [&](IssueLine &line) {
        // The angle belongs to the custom kind alone; the other two are complete with their word.
        switch (record->italicKind) {
          case 1:
            line.word("CUSTOM");
            angle(line, record->italicAngle);
            break;
          case 2: line.word("STANDARD"); break;
          case 3: line.word("BACKSLANT"); break;
          default: break;
        }
      },
      nullptr, nullptr);
}

void Rsetunderline(const TextAttributes *record, const char *word) {
  if (!record) return;
  issueStyle(
      record, word, "SETUNDERLINE", TABIT_UNDERLINE, TEXTSTYLE_UNDERLINE,
      [&](IssueLine &line) {
        switch (record->underlineKind) {
          case 1:
            line.word("CUSTOM");
            // The custom form is read by position: the place first, then the extent. An extent
            // other than 1 or 2 goes out as CONTINUOUS.
            percent(line, record->underlinePosition);
            line.word(record->underlineExtent == 1   ? "SWORD"
                      : record->underlineExtent == 2 ? "CHARACTER"
                                                     : "CONTINUOUS");
            break;
          case 2: line.word("SINGLE"); break;
          case 3: line.word("DOUBLE"); break;
          case 4: line.word("STRIKETHROUGH"); break;
          default: break;
        }
      },
      nullptr, nullptr);
  // Only the underline's stroke: its fill is the text's.
  if (!mixed(*record, TABIT_UNDERLINE) && (record->styleBits & TEXTSTYLE_UNDERLINE) &&
      !(record->underlinePaint.mixedflags & FSEDIT_STROKED)) {
    // issueStyle was given no paint, so the conditions above repeat its tests for a style that is
    // on and not mixed, and the stroke is issued from here.
    FillStrokeEdit copy = record->underlinePaint;
    char *words[] = {const_cast<char *>("UNDERLINE"), const_cast<char *>(word)};
    Rsetfsstroke(&copy, word && *word ? 2 : 1, words);
  }
}

void Rsetoutline(const TextAttributes *record, const char *word) {
  if (!record) return;
  issueStyle(
      record, word, "SETOUTLINE", TABIT_OUTLINE, TEXTSTYLE_OUTLINE,
      [&](IssueLine &line) {
        if (record->outlineKind == 1) line.word("CUSTOM");
        if (record->outlineKind == 2) line.word("STANDARD");
      },
      &record->outlinePaint, "OUTLINE");
}

void Rsetreverse(const TextAttributes *record, const char *word) {
  if (!record) return;
  issueStyle(
      record, word, "SETREVERSE", TABIT_REVERSE, TEXTSTYLE_REVERSE,
      [&](IssueLine &line) {
        if (record->reverseKind == 1) {
          line.word("CUSTOM");
          // The extents have no keywords and are written in the order of the array, so that order
          // is part of the command.
          for (int16_t extent : record->reverseExtents) percent(line, extent);
        } else if (record->reverseKind == 2) {
          line.word("STANDARD");
        }
      },
      &record->reversePaint, "REVERSE");
}

void Rsetshadow(const TextAttributes *record, const char *word) {
  if (!record) return;
  issueStyle(
      record, word, "SETSHADOW", TABIT_SHADOW, TEXTSTYLE_SHADOW,
      [&](IssueLine &line) {
        if (record->shadowKind == 2) {
          line.word("STANDARD");
        } else if (record->shadowKind == 1) {
          line.word("CUSTOM");
          percent(line, record->shadowOffsetX);
          percent(line, record->shadowOffsetY);
          // Equal angles are a plain rotation and need one value: 15000 and 15000 give ROTATE with
          // 15. When they differ, as with 15000 and 0, SKEW carries both, the rotation first.
          if (record->shadowRotation == record->shadowSkew) {
            line.word("ROTATE");
            angle(line, record->shadowRotation);
          } else {
            line.word("SKEW");
            angle(line, record->shadowRotation);
            angle(line, record->shadowSkew);
          }
        }
      },
      &record->shadowPaint, "SHADOW");
}

void Rsetsmallcaps(const TextAttributes *record, const char *word) {
  if (!record) return;
  issueStyle(
      record, word, "SETSMALLCAPS", TABIT_SMALLCAPS, TEXTSTYLE_SMALLCAPS,
      [&](IssueLine &line) {
        if (record->smallCapsKind == 2) {
          line.word("STANDARD");
        } else if (record->smallCapsKind == 1) {
          // The stored value is the index into this list, so the order of the words must not
          // change. A value past its end goes out as ALL.
          static const char *const kLetters[] = {"ALL", "LOWERONLY", "UPPERONLY", "NOTLOWER", "NOTUPPER"};
          line.word("CUSTOM");
          percent(line, record->smallCapsScales[0]);
          percent(line, record->smallCapsScales[1]);
          line.word(record->smallCapsLetters < std::size(kLetters) ? kLetters[record->smallCapsLetters] : "ALL");
        }
      },
      nullptr, nullptr);
}

void Rsetscript(const TextAttributes *record, const char *word) {
  if (!record || mixed(*record, TABIT_SCRIPT)) return;
  const IssueWords tail = tailOf(word);
  IssueLine line("SETSCRIPT", tail);
  // Shared by superscript and subscript, so that both custom forms keep the same order: offset,
  // width, size.
  const auto three = [&](int16_t offset, uint16_t width, uint16_t size) {
    percent(line, offset);
    percent(line, width);
    percent(line, size);
  };
  // Superscript is tested first and wins if both bits are set; OFF is left for a record with
  // neither.
  if (record->styleBits & TEXTSTYLE_SUPERSCRIPT) {
    if (record->superscriptKind == 1) {
      line.word("CUSTOMSUPER");
      three(record->superscriptOffset, record->superscriptWidth, record->superscriptSize);
    } else if (record->superscriptKind == 2) {
      line.word("SUPER");
    }
  } else if (record->styleBits & TEXTSTYLE_SUBSCRIPT) {
    // The two positions share one numbering of kinds: 1 and 2 are custom and standard superscript,
    // 3 and 4 the same for subscript.
    if (record->subscriptKind == 3) {
      line.word("CUSTOMSUB");
      three(record->subscriptOffset, record->subscriptWidth, record->subscriptSize);
    } else if (record->subscriptKind == 4) {
      line.word("SUB");
    }
  } else {
    line.word("OFF");
  }
  line.run();
}

void Rsetcase(const TextAttributes *record, const char *word) {
  if (!record || mixed(*record, TABIT_CASE)) return;
  const IssueWords tail = tailOf(word);
  IssueLine line("SETCASE", tail);
  // The style bit decides before the mode does, so a mode left in the record of a text without a
  // case style still gives OFF.
  if (!(record->styleBits & TEXTSTYLE_CASE))
    line.word("OFF");
  else if (record->caseMode >= 1 && record->caseMode <= 3)
    line.word(record->caseMode == 1 ? "UPPER" : record->caseMode == 2 ? "LOWER" : "CAPITALIZED");
  line.run();
}

void Rsettypelinefill(const TextAttributes *record, const char *word) {
  // No mixed bit of the record is tested here: the paint has flags of its own for fill and stroke,
  // and issuePaint goes by them.
  if (record) issuePaint(record->textPaint, "TEXT", word);
}

void Rsettypelinefill2(const FillStrokeEdit *record, const char *word) {
  // The same lines for a caller that holds only the paint and not a whole attribute record.
  if (record) issuePaint(*record, "TEXT", word);
}

void Rsetalignment(const TextAttributes *record, const char *word) {
  if (!record || mixed(*record, TABIT_ALIGNMENT)) return;
  // Indexed by the stored alignment, 0 for LEFT up to 3 for JUSTIFY, so the order is fixed by the
  // data.
  static const char *const kAlignments[] = {"LEFT", "CENTER", "RIGHT", "JUSTIFY"};
  const IssueWords tail = tailOf(word);
  IssueLine line("SETALIGNMENT", tail);
  if (record->alignment < std::size(kAlignments)) line.word(kAlignments[record->alignment]);
  line.run();
}

void Rsettrack(const TextAttributes *record, const char *word) {
  if (!record || mixed(*record, TABIT_TRACKING)) return;
  const IssueWords tail = tailOf(word);
  IssueLine line("SETTRACKING", tail);
  percent(line, record->tracking);
  line.run();
}

void Rsettracking(const TextAttributes *record, const char *word) {
  if (!record) return;
  const IssueWords tail = tailOf(word);
  if (!mixed(*record, TABIT_TRACKTABLE)) {
    IssueLine line("SETTRACKTABLE", tail);
    // The stored codes have gaps, so they are matched one by one and not used as an index.
    switch (record->trackTable) {
      case 0: line.word("NONE"); break;
      case 1: line.word("MONOSPACED"); break;
      case 10: line.word("VERYLOOSE"); break;
      case 15: line.word("LOOSE"); break;
      case 20: line.word("NORMAL"); break;
      case 25: line.word("TIGHT"); break;
      case 30: line.word("VERYTIGHT"); break;
      default: break;
    }
    line.run();
  }
  // Tracking tests its own mixed bit there, so it can go out when the track table is mixed, and
  // the other way round.
  Rsettrack(record, word);
  if (!mixed(*record, TABIT_LASTLINEFLUSH))
    IssueLine("SETLASTLINEFLUSH", tail).across(static_cast<COORD>(record->lastLineFlush)).run();
  if (!mixed(*record, TABIT_TRACKRANGE)) {
    IssueLine line("SETTRACKRANGE", tail);
    // All spacings come first and the scales follow, without keywords between them; the two arrays
    // set how many values the line has.
    for (int16_t spacing : record->trackRange.spacing) percent(line, spacing);
    for (uint16_t scale : record->trackRange.scale) percent(line, scale);
    line.run();
  }
  if (!mixed(*record, TABIT_TRACKSTRETCH)) {
    IssueLine line("SETTRACKSTRETCH", tail);
    for (uint16_t stretch : record->trackStretch) percent(line, stretch);
    line.run();
  }
}

void Rsetlead(const TextAttributes *record, const char *word) {
  // Both bits must be clear, since the value can be read only together with its mode. This form
  // leaves MAINTAIN out, which Rsetleading adds.
  if (!record || mixed(*record, TABIT_LEADINGMODE) || mixed(*record, TABIT_LEADING)) return;
  const IssueWords tail = tailOf(word);
  IssueLine line("SETLEADING", tail);
  leadingWords(line, record->leadingMode, record->leading);
  line.run();
}

void Rsetleading(const TextAttributes *record, const char *word) {
  if (!record) return;
  const IssueWords tail = tailOf(word);
  if (!mixed(*record, TABIT_LEADINGMODE) && !mixed(*record, TABIT_LEADING)) {
    IssueLine line("SETLEADING", tail);
    leadingWords(line, record->leadingMode, record->leading);
    // MAINTAIN is part of the leading line and has no command of its own here. When only this
    // switch is mixed the words are left out and the leading still goes out; when the leading is
    // mixed, the switch is not issued either.
    if (!mixed(*record, TABIT_MAINTAINLEAD)) line.word("MAINTAIN").word(record->maintainLeading ? "ON" : "OFF");
    line.run();
  }
  if (!mixed(*record, TABIT_BASELINELEADMODE) && !mixed(*record, TABIT_BASELINELEAD)) {
    IssueLine line("SETBASELINELEADING", tail);
    const auto value = static_cast<int32_t>(record->baselineLead);
    // The numbers differ from those of the leading mode: FIXED is 1 here and 2 there, RELATIVE 2
    // here and 3 there. leadingWords can therefore not serve for both.
    switch (record->baselineLeadMode) {
      case 1: line.word("FIXED").text(value); break;
      case 2:
        line.word("RELATIVE");
        percent(line, value);
        break;
      case 3: line.word("TFIXED").text(value); break;
      case 4:
        line.word("TRELATIVE");
        percent(line, value);
        break;
      default: break;
    }
    line.run();
  }
}

void Rsetindent(const TextAttributes *record, const char *word) {
  if (!record) return;
  // The two sides are mixed independently but share one command, so the form of the line depends
  // on which of them has a common value.
  const bool left = !mixed(*record, TABIT_LEFTINDENT), right = !mixed(*record, TABIT_RIGHTINDENT);
  if (!left && !right) return;
  const auto l = static_cast<COORD>(record->leftIndent), r = static_cast<COORD>(record->rightIndent);
  const IssueWords tail = tailOf(word);
  IssueLine line("SETINDENT", tail);
  // With one side mixed only the other is named, which keeps the mixed one out of the command. A
  // single side of 0 still goes out as a distance, because NONE is written just for both sides
  // together.
  if (!right)
    line.word("LEFT").across(l);
  else if (!left)
    line.word("RIGHT").across(r);
  else if (l || r)
    line.word("LEFTRIGHT").across(l).across(r);
  else
    line.word("NONE");
  line.run();
}

void Rsetfirstline(const TextAttributes *record, const char *word) {
  if (!record || mixed(*record, TABIT_FIRSTLINE)) return;
  const IssueWords tail = tailOf(word);
  IssueLine line("SETFIRSTLINE", tail);
  // The sign becomes a word and the distance goes out positive: -500 is issued as OUTDENT with
  // 500.
  const COORD first = record->firstLineIndent;
  if (first == 0)
    line.word("NONE");
  else if (first > 0)
    line.word("INDENT").across(first);
  else
    // The most negative distance has no opposite: it stays the widest one.
    line.word("OUTDENT").across(first == INT32_MIN ? INT32_MAX : -first);
  line.run();
}

void Rsettabruler(const TextAttributes *record, const char *word) {
  if (!record) return;
  const IssueWords tail = tailOf(word);
  if (!mixed(*record, TABIT_TABRULER)) {
    // Indexed by the stop's kind. Entry 0 only fills the place, since kind 0, a negative one and
    // one past the end are issued as LEFT.
    static const char *const kKinds[] = {"", "LEFT", "CENTER", "RIGHT", "USDECIMAL", "EURODECIMAL"};
    IssueLine line("SETTABRULER", tail);
    // The count is capped at the size of the array, so a larger stored count does not read past
    // the last stop.
    const uint16_t count = std::min<uint16_t>(record->tabCount, TEXT_TABSTOPS);
    for (uint16_t i = 0; i < count; ++i) {
      // All stops go on one line, each as its kind, its position and, if it has one, its leader.
      // Two left stops, the second with a dot leader, give LEFT and a position, then LEFT, a
      // position, LEADER and the dot.
      const TabStop &stop = record->tabStops[i];
      // A custom decimal stop without its character aligns as a left stop.
      if (stop.kind == TABKIND_CHARACTER && stop.alignChar)
        line.word("CUSTOMDECIMAL").word(characterOf(stop.alignChar));
      else if (stop.kind > 0 && stop.kind < static_cast<int16_t>(std::size(kKinds)))
        line.word(kKinds[stop.kind]);
      else
        line.word("LEFT");
      line.across(stop.position);
      if (stop.leaderChar) line.word("LEADER").word(characterOf(stop.leaderChar));
    }
    line.run();
  }
  if (!mixed(*record, TABIT_DEFAULTTABSTOP))
    IssueLine("SETDEFAULTTABSTOP", tail).across(static_cast<COORD>(record->defaultTabStop)).run();
}

namespace {

// A paragraph space by its mode; the global grid keeps its word, so that
// a paragraph issued unchanged keeps its grid.
void spaceWords(IssueLine &line, uint8_t mode, int32_t value) {
  // Mode 0 and unknown modes share NONE. The value is a percentage in mode 2, a distance in modes
  // 1 and 3, and is not used in mode 4.
  switch (mode) {
    case 1: line.word("FIXED").text(value); break;
    case 2:
      line.word("RELATIVE");
      percent(line, value);
      break;
    case 3: line.word("LOCALGRID").text(value); break;
    case 4: line.word("GLOBALGRID"); break;
    default: line.word("NONE"); break;
  }
}

// A paragraph mark (numbering, bullet, drop cap): ON, its own values, FONT
// and the name when there is one, OUTDENT and the switch; else OFF. Its
// paint follows a mark that is on, only when its record was read from data
// that held it.
template <typename Values>
void issueMark(const TextAttributes &record, const char *word, int32_t bit, const char *command, bool on, Values values,
               const char *font, uint8_t outdent, const FillStrokeEdit &paint, const char *target) {
  // A single bit covers the whole mark, so a mixed mark issues neither its line nor its paint.
  if (mixed(record, bit)) return;
  {
    const IssueWords tail = tailOf(word);
    IssueLine line(command, tail);
    if (on) {
      line.word("ON");
      // The mark's own values stand directly after ON and before any keyword, where the command
      // can tell them by position. They are not asked for when the mark is off.
      values(line);
      // An empty name means that the mark has no font of its own. The first character is read
      // without a test, so font must not be null.
      if (font[0]) line.word("FONT").word(font);
      line.word("OUTDENT").word(outdent ? "TRUE" : "FALSE");
    } else {
      line.word("OFF");
    }
    line.run();
  }
  if (on && (paint.contentflags & FSEDIT_FILLED)) issuePaint(paint, target, word);
}

}  // namespace

void Rsetparagraphformat(const TextAttributes *record, const char *word) {
  if (!record) return;
  // Indents and first line have issuers of their own and test their own bits; this call adds the
  // rest of the paragraph's format to them.
  Rsetindent(record, word);
  Rsetfirstline(record, word);
  const IssueWords tail = tailOf(word);
  const bool before = !mixed(*record, TABIT_SPACEBEFOREMODE), after = !mixed(*record, TABIT_SPACEAFTERMODE);
  if (before || after) {
    IssueLine line("SETPARAGRAPHLEADING", tail);
    // Each side needs both its mode and its value unmixed, as the mode says how the value is read.
    // A side that fails is left out of the line and the other still goes.
    if (before && !mixed(*record, TABIT_SPACEBEFORE)) {
      line.word("BEFORE");
      spaceWords(line, record->spaceBeforeMode, record->spaceBefore);
    }
    if (after && !mixed(*record, TABIT_SPACEAFTER)) {
      line.word("AFTER");
      spaceWords(line, record->spaceAfterMode, record->spaceAfter);
    }
    line.run();
  }
  if (!mixed(*record, TABIT_WIDOWORPHAN)) {
    IssueLine line("SETWIDOWORPHAN", tail);
    // Only mode 2 carries the two line counts; mode 1 is a bare word and any other mode is OFF.
    if (record->widowOrphanMode == 2)
      line.word("KEEPLINES").number(record->widowOrphanLines[0]).number(record->widowOrphanLines[1]);
    else
      line.word(record->widowOrphanMode == 1 ? "KEEPPARAGRAPH" : "OFF");
    line.run();
  }
  // Numbering has no values to put after ON, hence the function that does nothing.
  issueMark(
      *record, word, TABIT_NUMBERED, "SETNUMBERED", record->numbering != 0, [](IssueLine &) {}, record->numberFont,
      record->numberOutdent, record->numberPaint, "NUMBERED");
  // The bullet character is its own switch: 0 means no bullet, and any other code is written as
  // the first value after ON.
  issueMark(
      *record, word, TABIT_BULLET, "SETBULLET", record->bulletChar != 0,
      [&](IssueLine &line) { line.word(characterOf(record->bulletChar)); }, record->bulletFont, record->bulletOutdent,
      record->bulletPaint, "BULLET");
  // A drop cap is on only with characters to drop: the text engine keeps
  // the line count of one that is off.
  issueMark(
      *record, word, TABIT_DROPCAP, "SETDROPCAP", record->dropCapLines != 0 && record->dropCapChars != 0,
      [&](IssueLine &line) { line.number(record->dropCapLines).number(record->dropCapChars); }, record->dropCapFont,
      record->dropCapOutdent, record->dropCapPaint, "DROPCAP");
}

namespace {

// The fields of one paragraph rule, and the first of its five mixed bits
// (mode, offset, inset kind, insets, width kind).
struct IssuedRule {
  const char *command, *target;
  // Mode 0 is a rule that is off, 2 a relative offset, 3 a fixed one, and any other mode a rule
  // without an offset. Width kind 1 is thick, 2 custom, and the rest thin.
  uint8_t mode, insetKind, widthKind;
  int32_t offset;
  // The insets and the paint are references into the attribute record, so this description must
  // not outlive it. It is built only for the length of one issueRule call.
  const int32_t (&insets)[2];
  const FillStrokeEdit &paint;
  // issueRule counts up from here, so the five bits have to stay consecutive when attribute bits
  // are renumbered.
  int32_t bit;
};

// A rule's inset value: a percentage for the relative kinds (1 and 3), a
// text distance for the fixed ones (2 and 4).
void insetValue(IssueLine &line, uint8_t kind, int32_t value) {
  // Must agree with the words issueRule writes: kinds 1 and 3 go out as RELATIVE, and a distance
  // printed there would be read as a percentage.
  if (kind == 1 || kind == 3)
    percent(line, value);
  else
    line.text(value);
}

void issueRule(const TextAttributes &record, const IssuedRule &rule, const char *word) {
  // The one command states all five properties, so a single mixed one holds back the rule
  // altogether, its stroke included.
  for (int32_t bit = rule.bit; bit < rule.bit + 5; ++bit)
    if (mixed(record, bit)) return;
  const bool custom = rule.mode != 0 && rule.widthKind == 2;
  {
    const IssueWords tail = tailOf(word);
    IssueLine line(rule.command, tail);
    if (rule.mode == 0) {
      line.word("OFF");
    } else {
      line.word("ON").word("OFFSET");
      if (rule.mode == 3) {
        line.word("FIXED").text(rule.offset);
      } else if (rule.mode == 2) {
        line.word("RELATIVE");
        percent(line, rule.offset);
      } else {
        line.word("NONE");
      }
      // The stream keeps one inset for both sides (kinds 1 and 2) or two
      // (3 and 4); the right one is written only when it differs.
      line.word("INSET");
      if (rule.insetKind >= 1 && rule.insetKind <= 4) {
        line.word(rule.insetKind == 1 || rule.insetKind == 3 ? "RELATIVE" : "FIXED");
        insetValue(line, rule.insetKind, rule.insets[0]);
        // With relative insets of 500 and 500 the line has just the 5 %; with 500 and 800 it goes
        // on with RIGHT and 8 %.
        if (rule.insets[1] != rule.insets[0]) {
          line.word("RIGHT");
          insetValue(line, rule.insetKind, rule.insets[1]);
        }
      } else {
        line.word("NONE");
      }
      line.word("TYPE").word(rule.widthKind == 1 ? "THICK" : custom ? "CUSTOM" : "THIN");
    }
    line.run();
  }
  // Only a custom rule has a line of its own to give, and only its stroke.
  if (custom && !(rule.paint.mixedflags & FSEDIT_STROKED)) {
    // Built like the words in issuePaint, with the rule's target first, but without a fill.
    FillStrokeEdit copy = rule.paint;
    char *words[] = {const_cast<char *>(rule.target), const_cast<char *>(word)};
    Rsetfsstroke(&copy, word && *word ? 2 : 1, words);
  }
}

}  // namespace

void Rsetparagraphrules(const TextAttributes *record, const char *word) {
  if (!record) return;
  // The braces fill IssuedRule by position. The record's width mode lands in insetKind and its
  // style in widthKind, so go by the order of the fields and not by the names when changing either
  // side.
  issueRule(*record,
            {"SETRULEABOVE", "RULEABOVE", record->ruleAboveMode, record->ruleAboveWidthMode, record->ruleAboveStyle,
             record->ruleAboveOffset, record->ruleAboveInsets, record->ruleAbovePaint, TABIT_RULEABOVEMODE},
            word);
  issueRule(*record,
            {"SETRULEBELOW", "RULEBELOW", record->ruleBelowMode, record->ruleBelowWidthMode, record->ruleBelowStyle,
             record->ruleBelowOffset, record->ruleBelowInsets, record->ruleBelowPaint, TABIT_RULEBELOWMODE},
            word);
}

void Rsethyphenation(const TextAttributes *record, const char *word) {
  if (!record) return;
  const IssueWords tail = tailOf(word);
  if (!mixed(*record, TABIT_AHYPHEN)) {
    IssueLine line("SETHYPHENATION", tail);
    // The zone and the count are written only with ON; a record that is off does not pass its
    // stored values on.
    if (record->autoHyphenate)
      line.word("ON").word("ZONE").across(static_cast<COORD>(record->hyphenZone)).number(record->hyphenCount);
    else
      line.word("OFF");
    line.run();
  }
  if (!mixed(*record, TABIT_AHYPHENLANGUAGE)) {
    IssueLine line("SETHYPHENLANGUAGE", tail);
    // DATA is written even when no numbers follow it, and the language goes out as DEFAULT when it
    // is empty.
    line.word(record->hyphenLanguage.length ? nameOf(record->hyphenLanguage) : "DEFAULT").word("DATA");
    const uint8_t *cursor = record->hyphenData;
    // Capped at the size of the array, so a larger stored length does not read past the data.
    auto remaining = static_cast<int32_t>(std::min<uint16_t>(record->hyphenDataLength, TEXT_HYPHENDATA));
    // TV_GetVNumL moves the cursor and lowers the remaining count, so each pass takes the next
    // number. The loop ends when the bytes are used up or a number cannot be read, and those read
    // before it stay on the line.
    for (uint32_t number = 0; remaining > 0 && TV_GetVNumL(&cursor, &remaining, &number);)
      line.number(static_cast<int32_t>(number));
    line.run();
  }
}

void Rsetkerning(const TextAttributes *record, const char *word) {
  if (!record) return;
  const IssueWords tail = tailOf(word);
  if (!mixed(*record, TABIT_AKERN)) {
    IssueLine line("SETKERNING", tail);
    // The size from which kerning applies goes out only with ON.
    if (record->kernAuto)
      line.word("ON").word("KERNABOVE").text(static_cast<COORD>(record->kernAboveSize));
    else
      line.word("OFF");
    line.run();
  }
  if (!mixed(*record, TABIT_ALIGATURE)) {
    IssueLine line("SETLIGATURE", tail);
    if (record->ligatures) {
      line.word("ON");
      // A set other than 1 or 2 adds no word; the two tracking limits follow ON in every case, the
      // lower one first.
      if (record->ligatureSet == 2) line.word("NOFFIFFL");
      if (record->ligatureSet == 1) line.word("ANY");
      percent(line, record->ligatureTrackMin);
      percent(line, record->ligatureTrackMax);
    } else {
      line.word("OFF");
    }
    line.run();
  }
  if (!mixed(*record, TABIT_HANGINGPUNC)) IssueLine("SETHANGING", tail).word(onOff(record->hangingPunctuation)).run();
  if (!mixed(*record, TABIT_OPTICALALIGN)) IssueLine("SETOPTICAL", tail).word(onOff(record->opticalAlign)).run();
}

// The whole record as the program's defaults: every group that is not
// mixed, each line ending in USE, or SAVE to keep it in the settings file
// too. The case is no default.
void VLM_SetDefaultTextAttributePrefs(const TextAttributes *record, int32_t save) {
  if (!record) return;
  // This word closes every line the issuers run, including the paint lines, where it stands after
  // the target.
  const char *word = save ? "SAVE" : "USE";
  using Issue = void (*)(const TextAttributes *, const char *);
  // Rsettrack, Rsetlead, Rsetindent and Rsetfirstline are missing from the list because
  // Rsettracking, Rsetleading and Rsetparagraphformat already issue what they do; adding them
  // would run those lines twice.
  for (Issue issuer : {Rsetfont,           Rsettypesize,       Rsettypewidth,       Rsetlanguage,
                       Rsetparagraphstyle, Rsetcharacterstyle, Rsettypelinefill,    Rsetalignment,
                       Rsetbold,           Rsetitalic,         Rsetunderline,       Rsetoutline,
                       Rsetreverse,        Rsetshadow,         Rsetsmallcaps,       Rsetscript,
                       Rsettracking,       Rsetleading,        Rsetparagraphformat, Rsetparagraphrules,
                       Rsettabruler,       Rsethyphenation,    Rsetkerning})
    issuer(record, word);
}
