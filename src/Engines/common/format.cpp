// The formatting calls of a language engine: dates, times and revisions
// from a picture, numbers in a style or in words, quote glyphs, the names a
// string number stands for and the index letters. Compiled once into a
// library that each engine links with its word tables (kWordTables); the
// results are built as 8-bit text with backslash escapes, then converted
// into the caller's buffer.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "LangFormat.h"
#include "TalvenorModule.h"

namespace talvenor::lang {

// Turns request objects into text through word tables, with no state kept between calls. A call
// finds its request in the tags, decodes the picture if it has one, and builds the whole answer as
// escaped 8-bit text; deliver then converts that and cuts it to the caller's room. Dates and
// revisions share one picture reader, while times have their own because an A or P needs the
// character after it. Words for numbers come from one scheme per language, chosen by the tables,
// and fall back to digits outside the scheme's range. The glyph and index topic calls skip the
// text stage and write straight into the caller's object.
const uint32_t kLatinIndexTopics[27] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N',
                                        'O', 'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', 0};

}  // namespace talvenor::lang

namespace {

using talvenor::lang::DayOrdinal;
using talvenor::lang::Forms;
using talvenor::lang::kWordTables;
using talvenor::lang::NumberWords;
using talvenor::lang::WordTable;
using talvenor::lang::WordTables;

// The most bytes a date, time, number or revision answer takes.
constexpr uint32_t kAnswerSize = 256;
// Must agree with the width that appendCharacter writes, or a digit following an escape would be
// read as part of it.
constexpr int kEscapeDigits = 5;

const WordTables &tables() { return kWordTables; }

bool isDigit(uint32_t c) { return c >= '0' && c <= '9'; }

// ------------------------------------------------------------------ 8-bit text

// One character of 8-bit table text: ASCII as itself, a backslash doubled,
// anything else as an escape the conversion reads back.
void appendCharacter(std::string &text, uint32_t code) {
  if (code == '\\') {
    text += "\\\\";
  } else if (code < 0x80) {
    text.push_back(static_cast<char>(code));
  } else {
    char escape[16];
    // Code 233 becomes \00233. The cap holds the escape to five digits; a sixth would be read back
    // as a character of its own.
    std::snprintf(escape, sizeof escape, "\\%05u", std::min<uint32_t>(code, 99999));
    text += escape;
  }
}

// The characters of an 8-bit table text (escapes decoded).
std::vector<uint32_t> charactersOfText(const std::string &text) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<uint8_t>(text[i++]);
    // A backslash that ends the text stands for itself.
    if (byte != '\\' || i == text.size()) {
      out.push_back(byte);
    } else if (isDigit(static_cast<uint8_t>(text[i]))) {
      uint32_t value = 0;
      // At most five digits belong to an escape, so \002337 is character 233 followed by the digit
      // 7.
      for (int digits = 0; digits < kEscapeDigits && i < text.size() && isDigit(static_cast<uint8_t>(text[i]));
           ++digits)
        value = value * 10 + static_cast<uint32_t>(text[i++] - '0');
      out.push_back(value);
    } else {
      // A backslash before anything but a digit gives that character, which undoes the doubling in
      // appendCharacter.
      out.push_back(static_cast<uint8_t>(text[i++]));
    }
  }
  return out;
}

std::string textOfCharacters(const std::vector<uint32_t> &characters) {
  std::string text;
  for (uint32_t c : characters) appendCharacter(text, c);
  return text;
}

// A text in case form 1 (first letter in capitals) or 2 (every letter).
std::string inForm(const std::string &text, int form) {
  // UTF-8 tables are returned unchanged: charactersOfText would take each byte of a sequence for a
  // character, and changing its case would break the text. Capitals for such a language have to be
  // listed in its tables.
  if (form == 0 || tables().utf8) return text;
  std::vector<uint32_t> characters = charactersOfText(text);
  for (size_t i = 0; i < characters.size() && (form == 2 || i == 0); ++i)
    characters[i] = TV_MakeUnicodeUpper(characters[i]);
  return textOfCharacters(characters);
}

// Takes off a text's last character (an escape whole).
std::string withoutLastCharacter(const std::string &text) {
  // Working on decoded characters matters here: cutting the last byte of \00233 would leave a
  // damaged escape.
  std::vector<uint32_t> characters = charactersOfText(text);
  if (!characters.empty()) characters.pop_back();
  return textOfCharacters(characters);
}

// The case form that a table answers: Esperanto and Cestina have one.
int formOf(int form) { return tables().oneForm ? 0 : form; }

std::string word(const WordTable &table, int form, size_t index) {
  // A missing table or an index past its end gives an empty word. Callers lean on this, as dateRun
  // does for a month out of range.
  if (!table.words || index >= table.count) return {};
  form = formOf(form);
  // Tables marked Same or One answer their listed word for each form; only Derived ones go on to
  // the listed or computed capitals.
  if (form == 0 || table.forms != Forms::Derived) return table.words[index];
  if (form == 1) return table.capitalised ? table.capitalised[index] : inForm(table.words[index], 1);
  return table.capitals ? table.capitals[index] : inForm(table.words[index], 2);
}

// A word of the system's own (a joining word or an ending) in a case form.
std::string literal(const char *text, int form) { return inForm(text, formOf(form)); }

std::string decimal(int64_t value, bool twoDigits = false) {
  char digits[32];
  std::snprintf(digits, sizeof digits, twoDigits ? "%02lld" : "%lld", static_cast<long long>(value));
  return digits;
}

// ------------------------------------------------------------------ numbers in words

// Texts one after another (appended, not added: GCC 12 misreads added
// temporaries at -O3).
std::string cat(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) text.append(part);
  return text;
}

std::string joined(const std::vector<std::string> &parts, const char *between) {
  std::string text;
  // Empty parts are passed over together with their separator, so schemes can hand in missing
  // places without causing double spaces.
  for (const std::string &part : parts) {
    if (part.empty()) continue;
    if (!text.empty()) text += between;
    text += part;
  }
  return text;
}

// The number in words in one language's scheme; false when the scheme has
// no words for it (the caller then writes digits).
class NumberInWords {
 public:
  // The form is settled once here, so languages with a single form get form 0 throughout the
  // scheme.
  explicit NumberInWords(int form) : form_(formOf(form)), t_(tables()) {}

  bool write(uint64_t value, std::string &out) {
    // The range is checked on the 64-bit value, before the cast below could cut it. On false
    // nothing has been added to the output.
    if (value > limit()) return false;
    const auto v = static_cast<uint32_t>(value);
    // Zero has to be caught here, because the schemes write only places that are not zero and
    // would give an empty text.
    if (v == 0) {
      out += w1(0);
      return true;
    }
    // The value is split into thousands, hundreds digit and rest: 12345 gives 12, 3 and 45. The
    // thousands can therefore reach 99 and need the words below one hundred as well.
    out += scheme(v / 1000, v / 100 % 10, v % 100, v);
    return true;
  }

 private:
  // These three schemes pick the thousands by a single digit, so they end at 9999; the others
  // write up to 99 thousands.
  uint32_t limit() const {
    switch (t_.numberWords) {
      case NumberWords::Polski:
      case NumberWords::Esperanto:
      case NumberWords::Cestina: return 9999;
      default: return 99999;
    }
  }

  std::string w1(uint32_t n) const { return word(t_.number1, form_, n); }
  // The tens word of a table that starts at `first` tens.
  std::string tens(const WordTable &table, uint32_t n, uint32_t first) const {
    // The index counts from the table's first ten: 45 is entry 2 in a table starting at twenty and
    // entry 1 in one starting at thirty.
    return n / 10 >= first ? word(table, form_, n / 10 - first) : std::string();
  }
  std::string w2(uint32_t n) const { return tens(t_.number2, n, 2); }
  std::string one(const WordTable &table) const { return word(table, form_, 0); }
  std::string lit(const char *text) const { return literal(text, form_); }

  std::string scheme(uint32_t t, uint32_t h, uint32_t r, uint32_t v) const {
    switch (t_.numberWords) {
      case NumberWords::English: return english(t, h, r);
      case NumberWords::Deutsch: return deutsch(t, h, r, "und", true);
      case NumberWords::Slovenian: return deutsch(t, h, r, "in", false);
      case NumberWords::Nederlands: return nederlands(t, h, r);
      case NumberWords::Svenska: return svenska(t, h, r);
      case NumberWords::Dansk: return dansk(t, h, r);
      case NumberWords::Norsk: return norsk(t, h, r);
      case NumberWords::Francais: return francais(t, h, r);
      case NumberWords::Italiano: return italiano(t, h, r);
      case NumberWords::Espanol: return espanol(t, h, r, v);
      case NumberWords::Srpski: return srpski(t, h, r);
      case NumberWords::Magyar: return magyar(t, h, r);
      case NumberWords::Polski: return polski(t, h, r);
      case NumberWords::Esperanto: return esperanto(t, h, r);
      case NumberWords::Cestina: return cestina(t, h, r);
    }
    return {};
  }

  // Below 100 as tens and units with a space between.
  std::string spacedTens(uint32_t n) const {
    // Below 20 the first number table has a word for each value, so it needs entries 0 to 19. From
    // 20 on, 45 is the tens word and the word for 5, and 40 the tens word alone.
    if (n < 20) return w1(n);
    return joined({w2(n), n % 10 ? w1(n % 10) : std::string()}, " ");
  }

  std::string english(uint32_t t, uint32_t h, uint32_t r) const {
    // 2345 gives the word for 2, the thousand word, the word for 3, the hundred word and
    // spacedTens(45), parted by spaces.
    std::vector<std::string> parts;
    if (t) {
      parts.push_back(spacedTens(t));
      parts.push_back(one(t_.thousand));
    }
    if (h) {
      parts.push_back(w1(h));
      parts.push_back(one(t_.hundred));
    }
    if (r) parts.push_back(spacedTens(r));
    return joined(parts, " ");
  }

  // Units, the joining word and the tens (Deutsch "einundzwanzig").
  std::string unitsAndTens(uint32_t n, const char *joining, bool einund) const {
    if (n < 20) return w1(n);
    std::string units;
    // With einund set, a units digit of 1 takes this fixed text in place of the table's word for 1
    // plus the joining word. 45 takes the other branch: the word for 5, the joining word, then the
    // tens.
    if (n % 10 == 1 && einund)
      units = lit("einund");
    else if (n % 10)
      units = w1(n % 10) + lit(joining);
    return units + w2(n);
  }

  std::string deutsch(uint32_t t, uint32_t h, uint32_t r, const char *joining, bool einund) const {
    std::string text;
    // A single thousand or hundred is written without a numeral before it, so 1100 is just the
    // thousand word and the hundred word.
    if (t > 1) text += unitsAndTens(t, joining, einund);
    if (t) text += one(t_.thousand);
    if (h) text += (h > 1 ? w1(h) : std::string()) + one(t_.hundred);
    // This joining text is for Deutsch only; Slovenian shares the scheme but passes einund as
    // false.
    if (h && r && einund) text += lit("(und)");
    if (r) text += unitsAndTens(r, joining, einund);
    return text;
  }

  std::string nederlands(uint32_t t, uint32_t h, uint32_t r) const {
    std::string text;
    if (t) text += unitsAndTens(t, "en", false) + one(t_.thousand);
    if (h) text += w1(h) + one(t_.hundred);
    if (r) text += unitsAndTens(r, "en", false);
    return text;
  }

  // Tens then units, with nothing between (Svenska "tjugoett").
  std::string tensAndUnits(uint32_t n) const {
    if (n < 20) return w1(n);
    return w2(n) + (n % 10 ? w1(n % 10) : std::string());
  }

  std::string svenska(uint32_t t, uint32_t h, uint32_t r) const {
    std::string text;
    // One thousand takes the word for 1 without its last letter, so "ett" before "tusen" joins as
    // "ettusen" instead of with three t's.
    if (t == 1) text += withoutLastCharacter(w1(1));
    if (t > 1) text += tensAndUnits(t);
    if (t) text += one(t_.thousand);
    if (h) text += w1(h) + one(t_.hundred);
    if (r) text += tensAndUnits(r);
    return text;
  }

  std::string dansk(uint32_t t, uint32_t h, uint32_t r) const {
    std::string text;
    // Put before a place only when something is already written: 45 has none in front, while 2045
    // has one between the thousand word and the rest.
    const std::string og = cat({" ", lit("og"), " "});
    if (t) text += cat({unitsAndTens(t, "og", false), " ", one(t_.thousand)});
    if (h) text += cat({text.empty() ? "" : og, w1(h), " ", one(t_.hundred)});
    if (r) text += cat({text.empty() ? "" : og, unitsAndTens(r, "og", false)});
    return text;
  }

  std::string norsk(uint32_t t, uint32_t h, uint32_t r) const {
    std::string text;
    // A lone 1 before the thousand or hundred word comes from the table "one", not from the number
    // words; 21 thousand goes through tensAndUnits as usual.
    if (t) text += cat({t == 1 ? one(t_.one) : tensAndUnits(t), " ", one(t_.thousand)});
    if (h) text += cat({text.empty() ? "" : " ", h == 1 ? one(t_.one) : w1(h), " ", one(t_.hundred)});
    // The joining word precedes the last two digits only when a thousand or hundred stands before
    // them, so 45 alone starts without it.
    if (r) text += cat({text.empty() ? "" : cat({" ", one(t_.andWord), " "}), tensAndUnits(r)});
    return text;
  }

  // French words below one hundred.
  std::string frenchBelow100(uint32_t n) const {
    const std::string et = lit("-et-");
    const uint32_t units = n % 10;
    if (n < 20) return w1(n);
    // From 20 to 69 the units follow the tens after a space, except 1, which is joined by "-et-":
    // 21 is tens, "-et-" and the word for 1, and 22 is tens, a space and the word for 2.
    if (n < 70) return cat({w2(n), units == 1 ? cat({et, w1(1)}) : units ? cat({" ", w1(units)}) : std::string()});
    // The seventies count on from sixty, which is entry 4 of a table starting at twenty: 75 is
    // sixty and the word for 15.
    if (n < 80) return cat({word(t_.number2, form_, 4), " ", w1(n - 60)});
    const std::string eighty = word(t_.number2, form_, 6);
    if (n == 80) return eighty;
    if (n == 81) return eighty + et + w1(1);
    // Up to 99 the rest is counted from eighty, entry 6, so 95 is eighty and the word for 15. This
    // again needs number words up to 19.
    return cat({eighty, " ", w1(n - 80)});
  }

  std::string francais(uint32_t t, uint32_t h, uint32_t r) const {
    std::vector<std::string> parts;
    if (t) parts.push_back(cat({frenchBelow100(t), " ", one(t_.thousand)}));
    if (h) parts.push_back(cat({frenchBelow100(h), " ", one(t_.hundred)}));
    if (r) parts.push_back(frenchBelow100(r));
    return joined(parts, " ");
  }

  std::string italianBelow100(uint32_t n) const {
    if (n < 20) return w1(n);
    std::string tensWord = w2(n);
    if (n % 10 == 0) return tensWord;
    const std::string units = w1(n % 10);
    // Setting bit 0x20 makes an ASCII capital small, so one test serves all case forms.
    const char first = units.empty() ? 0 : static_cast<char>(units[0] | 0x20);
    // The tens word loses its final vowel before a units word starting with o or u: "venti" and
    // "otto" give "ventotto", while "venti" and "cinque" stay whole.
    if (first == 'o' || first == 'u') tensWord = withoutLastCharacter(tensWord);
    return tensWord + units;
  }

  std::string italiano(uint32_t t, uint32_t h, uint32_t r) const {
    std::vector<std::string> parts;
    if (t) parts.push_back(cat({italianBelow100(t), " ", one(t_.thousand)}));
    if (h) parts.push_back(cat({w1(h), " ", one(t_.hundred)}));
    if (r) parts.push_back(italianBelow100(r));
    return joined(parts, " ");
  }

  // Spanish words below one hundred: 0 to 29 are words of their own.
  std::string spanishBelow100(uint32_t n) const {
    if (n < 30) return w1(n);
    // The tens table starts at thirty here, so 45 is entry 1, " y " and the word for 5.
    return tens(t_.number2, n, 3) + (n % 10 ? lit(" y ") + w1(n % 10) : std::string());
  }

  std::string espanol(uint32_t t, uint32_t h, uint32_t r, uint32_t v) const {
    std::vector<std::string> parts;
    if (t > 1) parts.push_back(spanishBelow100(t));
    if (t) parts.push_back(one(t_.thousand));
    // Exactly one hundred has a word of its own, also after thousands as in 2100. Otherwise the
    // hundreds digit picks from hundred2: 101 takes entry 0 and 350 entry 2.
    if (v % 1000 == 100)
      parts.push_back(one(t_.hundred));
    else if (h)
      parts.push_back(word(t_.hundred2, form_, h - 1));
    if (r) parts.push_back(spanishBelow100(r));
    return joined(parts, " ");
  }

  std::string srpski(uint32_t t, uint32_t h, uint32_t r) const {
    std::vector<std::string> parts;
    if (t == 1) parts.push_back(one(t_.thousand));
    if (t == 2) parts.push_back(lit("dve"));
    if (t >= 3) parts.push_back(spacedTens(t));
    // One thousand is the first form alone, 2 to 4 thousand take the second form and higher counts
    // the third. 2345 is thus "dve", thousand2, the word for 3, hundred2 and spacedTens(45).
    if (t >= 2) parts.push_back(t <= 4 ? one(t_.thousand2) : one(t_.thousand3));
    if (h == 2) parts.push_back(lit("dve"));
    if (h >= 3) parts.push_back(w1(h));
    if (h) parts.push_back(h == 2 || h == 3 ? one(t_.hundred2) : one(t_.hundred));
    if (r) parts.push_back(spacedTens(r));
    return joined(parts, " ");
  }

  // Magyar below one hundred: a two after a tens prefix, or as the units of
  // the whole number, takes its ending form.
  std::string magyarBelow100(uint32_t n, bool wholeUnits) const {
    // Two as the thousands count keeps its plain word, since magyar passes false for it: 2002 is
    // the word for 2, the thousand word and the ending form of two.
    if (n < 10) return n == 2 && wholeUnits ? one(t_.twoEnding) : w1(n);
    // Ten and twenty standing alone are separate words; the table entries used below are the
    // prefixes that units follow. That table starts at ten, so 12 is entry 0 and the ending form
    // of two.
    if (n == 10) return one(t_.ten);
    if (n == 20) return one(t_.twenty);
    const uint32_t units = n % 10;
    return tens(t_.number2, n, 1) + (units == 2 ? one(t_.twoEnding) : units ? w1(units) : std::string());
  }

  std::string magyar(uint32_t t, uint32_t h, uint32_t r) const {
    std::string text;
    if (t > 1) text += magyarBelow100(t, false);
    if (t) text += one(t_.thousand);
    if (h) text += (h > 1 ? w1(h) : std::string()) + one(t_.hundred);
    if (r) text += magyarBelow100(r, true);
    return text;
  }

  std::string polski(uint32_t t, uint32_t h, uint32_t r) const {
    return joined(
        {t ? word(t_.thousand, form_, t - 1) : "", h ? word(t_.hundred, form_, h - 1) : "", r ? spacedTens(r) : ""},
        " ");
  }

  // Esperanto: each place is the digit's word (above one) and the place's.
  std::string esperanto(uint32_t t, uint32_t h, uint32_t r) const {
    std::vector<std::string> parts;
    // 1234 comes out as thousand, two, hundred, three, ten, four: a digit of 1 leaves just the
    // place's word, and a zero leaves the place out.
    const auto place = [&](uint32_t digit, const WordTable &table) {
      if (!digit) return;
      if (digit > 1) parts.push_back(w1(digit));
      parts.push_back(one(table));
    };
    place(t, t_.thousand);
    place(h, t_.hundred);
    place(r / 10, t_.ten);
    if (r % 10) parts.push_back(w1(r % 10));
    return joined(parts, " ");
  }

  std::string cestina(uint32_t t, uint32_t h, uint32_t r) const {
    std::string last;
    if (r >= 20)
      last = joined({tens(t_.number10, r, 2), r % 10 ? word(t_.numberx1, form_, r % 10 - 1) : ""}, " ");
    else if (r)
      last = w1(r);
    return joined({t ? word(t_.thousand, form_, t - 1) : "", h ? word(t_.hundred, form_, h - 1) : "", last}, " ");
  }

  int form_;
  const talvenor::lang::WordTables &t_;
};

// getlongnumber: the value in words, or in digits past the scheme's range.
void appendWords(std::string &out, int64_t value, int form) {
  NumberInWords words(form);
  // The sign is tested first, because a negative value cast to unsigned would turn into a huge
  // one. A failed write adds nothing, so the digits don't follow half a number.
  if (value < 0 || !words.write(static_cast<uint64_t>(value), out)) out += decimal(value);
}

// American's ordinal words: the cardinal words with the first matching
// ending replaced.
void appendOrdinalWords(std::string &out, int64_t value, int form) {
  // The words are built apart from the output, so that the ending is matched against this number
  // alone and not against picture text already written.
  std::string text;
  NumberInWords words(form);
  if (value < 0 || !words.write(static_cast<uint64_t>(value), text)) {
    out += decimal(value);
    return;
  }
  const WordTable &pairs = tables().ordinalExceptions;
  // The table is read as pairs and the first match wins, so a longer ending has to stand before a
  // shorter one that it ends with. A pair of "one" and "first" would turn "twenty one" into
  // "twenty first".
  for (size_t i = 0; i + 1 < pairs.count; i += 2) {
    const std::string ending = word(pairs, form, i);
    if (text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0) {
      text.replace(text.size() - ending.size(), ending.size(), word(pairs, form, i + 1));
      break;
    }
  }
  out += text;
}

// ------------------------------------------------------------------ number styles

constexpr char kRomanDigits[] = "ivxIVXxlcXLCcdmCDMmoeMOEezyEZY";

bool appendRoman(std::string &out, uint32_t value, bool capitals) {
  // Five places are written, so 99999 is the largest value; the caller falls back to digits beyond
  // it.
  if (value >= 100000) return false;
  // Each digit as positions in its place's symbols: 0 is the one, 1 the five and 2 the ten. So 4
  // is one, five and 9 is one, ten.
  static constexpr uint8_t kPatterns[10][4] = {{},  {0},    {0, 0},    {0, 0, 0},    {0, 1},
                                               {1}, {1, 0}, {1, 0, 0}, {1, 0, 0, 0}, {0, 2}};
  // The lengths are needed because the unused ends of the patterns are zero, which is also a valid
  // position.
  static constexpr uint8_t kLengths[10] = {0, 1, 2, 3, 2, 1, 2, 3, 4, 2};
  uint32_t scale = 10000;
  for (int place = 4; place >= 0; --place, scale /= 10) {
    const uint32_t digit = value / scale % 10;
    // Each place has six symbols, three small and three capital, and its ten repeats the one of
    // the next place. In capitals 1994 reads M from place 3, CM from place 2, XC from place 1 and
    // IV from place 0.
    const char *symbols = kRomanDigits + place * 6 + (capitals ? 3 : 0);
    for (int k = 0; k < kLengths[digit]; ++k) out.push_back(symbols[kPatterns[digit][k]]);
  }
  return true;
}

// recursive_alpha: bijective base 26.
void appendLetters(std::string &out, uint32_t value, char first) {
  // Taking 1 off first makes 26 a single letter: 26 is Z, 27 is AA, 28 is AB and 52 is AZ. The
  // value must be at least 1, as 0 would wrap around in the unsigned subtraction.
  if (value > 26) appendLetters(out, (value - 1) / 26, first);
  out.push_back(static_cast<char>(first + (value - 1) % 26));
}

std::string numberInStyle(int32_t number, uint32_t style) {
  std::string text;
  const auto value = static_cast<uint32_t>(number);
  if (style >= 2 && style <= 5 && number == 0) return "0";
  // Styles 2 and 3 are Roman in capitals and small letters, 4 and 5 letters in the same two cases,
  // 6 words. Whatever a style cannot write, such as a negative number, ends up as digits below.
  switch (style) {
    case 2:
    case 3:
      if (number > 0 && appendRoman(text, value, style == 2)) return text;
      break;
    case 4:
    case 5:
      if (number > 0) {
        appendLetters(text, value, style == 4 ? 'A' : 'a');
        return text;
      }
      break;
    case 6: appendWords(text, number, 0); return text;
    default: break;
  }
  return decimal(number);
}

// ------------------------------------------------------------------ answers

// Converts 8-bit text into `capacity` bytes of VNUM characters, cut at a
// whole character; answers the bytes written.
uint32_t deliver(apphandle app, const std::string &text, uint8_t *output, uint32_t capacity) {
  if (!output || !capacity) return 0;
  // Sized so that each byte of the text could become a character of the longest VNUM form.
  std::vector<uint8_t> unicode(text.size() * VNUM_MAXBYTES + 8);
  int32_t length = 0;
  if (!TV_NativeToUnicodeBuffer(app, unicode.data(), static_cast<int32_t>(unicode.size()), &length, text.c_str(),
                                tables().utf8 ? CSET_UTF8 : CSET_CURRENT))
    return 0;
  const uint8_t *cursor = unicode.data();
  int32_t left = length;
  uint32_t kept = 0, code = 0;
  while (left > 0) {
    // TV_GetVNumL moves the cursor on, so the start is kept to measure the character and copy its
    // bytes.
    const uint8_t *before = cursor;
    if (!TV_GetVNumL(&cursor, &left, &code)) break;
    const auto size = static_cast<uint32_t>(cursor - before);
    // A character that doesn't fit whole ends the copy. With room for 2 bytes, a one-byte
    // character followed by a two-byte one leaves 1 byte written.
    if (kept + size > capacity) break;
    std::memcpy(output + kept, before, size);
    kept += size;
  }
  return kept;
}

// The room of an answer: the caller's, at most the answer size.
uint32_t roomOf(uint32_t outputLength) { return std::min(outputLength, kAnswerSize); }

template <class Request>
Request *requestOf(const TagItem *tags) {
  // Without the tag this gives a null pointer. The cast checks nothing, so each call has to name
  // the type that its callers pass.
  return reinterpret_cast<Request *>(TVModule_Tag(tags, MODTAG_Object, 0));
}

template <class Request>
uintptr_t answer(apphandle app, Request &request, const std::string &text) {
  // The field works both ways: on entry it holds the room in the buffer, afterwards the bytes
  // written.
  request.outputlength = deliver(app, text, request.output, roomOf(request.outputlength));
  return 1;
}

// ------------------------------------------------------------------ pictures

// A run of one code letter in a picture: its length and case form.
struct Run {
  uint32_t letter;  // small
  size_t length;
  int form;
};

uint32_t smallLetter(uint32_t c) { return c >= 'A' && c <= 'Z' ? c + 0x20 : c; }
bool isCapital(uint32_t c) { return c >= 'A' && c <= 'Z'; }

std::vector<uint32_t> pictureOf(const uint8_t *bytes, uint32_t length) {
  std::vector<uint32_t> out;
  if (!bytes) return out;
  const uint8_t *cursor = bytes;
  // The decoder counts in signed 32 bits, so a larger length is capped before it could turn
  // negative.
  auto left = static_cast<int32_t>(std::min<uint32_t>(length, INT32_MAX));
  uint32_t c = 0;
  while (left > 0 && TV_GetVNumL(&cursor, &left, &c)) out.push_back(c);
  return out;
}

// Reads a picture: quoted text and escaped characters are copied, a code
// letter's run goes to `code` (which answers whether it took it), anything
// else is copied.
template <class IsCode, class Code>
std::string readPicture(const std::vector<uint32_t> &picture, IsCode isCode, Code code) {
  std::string text;
  for (size_t i = 0; i < picture.size();) {
    const uint32_t c = picture[i];
    if (c == '"') {
      // Code letters inside quotes are plain text. A quote without its partner runs to the end of
      // the picture.
      for (++i; i < picture.size() && picture[i] != '"'; ++i) appendCharacter(text, picture[i]);
      ++i;
    } else if (c == '\\') {
      if (i + 1 < picture.size()) appendCharacter(text, picture[i + 1]);
      // A backslash at the end writes nothing; the index then passes the size, which the loop's
      // less-than test allows for.
      i += 2;
    } else if (isCode(c)) {
      const uint32_t letter = smallLetter(c);
      // Case is ignored in measuring a run, so "Mmmm" is one run of four.
      size_t end = i + 1;
      while (end < picture.size() && smallLetter(picture[end]) == letter) ++end;
      // The first two characters settle the form: "mmmm" is small, "Mmmm" and a single "M" are
      // capitalised, "MMMM" is in capitals.
      const int form = !isCapital(c) ? 0 : end > i + 1 && picture[i + 1] == c ? 2 : 1;
      // The callback must answer at least 1, or the loop would stay on the same character for
      // ever.
      i += code(Run{letter, end - i, form}, i, text);
    } else {
      appendCharacter(text, c);
      ++i;
    }
  }
  return text;
}

// "%d" for one letter, "%02d" for two or more.
std::string numberRun(int64_t value, size_t length) { return decimal(value, length >= 2); }

// The run's length, limited to the longest code that has a meaning: the
// engines without empty long runs read longer runs as the longest code.
size_t codeLength(size_t length, size_t longest) { return tables().longRunsEmpty ? length : std::min(length, longest); }

// ------------------------------------------------------------------ dates

// The Gregorian day of the week, 0 Sunday. Years before 1600 are moved on
// by whole 400-year cycles (which hold whole weeks), so that no
// intermediate value is negative.
int weekday(int year, int month, int day) {
  // The days before each month in a common year, modulo 7.
  static constexpr int kMonthKey[12] = {0, 3, 3, 6, 1, 4, 6, 2, 5, 0, 3, 5};
  // 1500 moves on to 1900. A cycle of 400 years has 146097 days, which is 20871 whole weeks, so
  // the weekday stays the same.
  if (year < 1600) year += (1600 - year + 399) / 400 * 400;
  const int since = year - 1600;
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  // Each year shifts the weekday by one and each leap day by one more. For 1 January 2000 this is
  // 1 + 2000 + 100 - 4 + 1 = 2098; less 1595 that is 503, and 503 % 7 is 6, a Saturday.
  int v = day + year + since / 4 - since / 100 + since / 400;
  if (month >= 1 && month <= 12) v += kMonthKey[month - 1];
  // The sum already counts this year's leap day, so in January and February of a leap year it is
  // taken off again.
  v -= leap && month <= 2 ? 1595 : 1594;
  // The second modulo keeps the answer at 0 to 6 even for a negative sum; dateRun uses it as an
  // unsigned index.
  return ((v % 7) + 7) % 7;
}

// The index of the four-ending rule: 1, 21, 31 / 2, 22 / 3, 23 / others.
size_t fourEndingIndex(int day) {
  if (day == 1 || day == 21 || day == 31) return 0;
  if (day == 2 || day == 22) return 1;
  if (day == 3 || day == 23) return 2;
  return 3;
}

std::string ordinalDay(int day, int form, size_t run) {
  const WordTable &ending = tables().dayEnding;
  const std::string digits = decimal(day);
  switch (tables().dayOrdinal) {
    case DayOrdinal::Deutsch: return digits + word(ending, form, day == 1 || day == 6 || day >= 20 ? 0 : 1);
    case DayOrdinal::Dot: return digits + ".";
    case DayOrdinal::Francais: return digits + (day == 1 ? word(ending, form, 0) : std::string());
    case DayOrdinal::Plain: return digits;
    case DayOrdinal::FourEndings: return digits + word(ending, form, fourEndingIndex(day));
    case DayOrdinal::Nederlands: return digits + word(ending, form, day == 1 || day == 8 || day >= 20 ? 0 : 1);
    case DayOrdinal::Italiano:
      // Days 1 to 9 take entries 0 to 8, and all others share entry 9.
      return digits + word(ending, form, day >= 1 && day <= 9 ? static_cast<size_t>(day - 1) : 9);
    case DayOrdinal::American: {
      std::string text;
      const int last = day % 10;
      if (run == 3) {
        // 11 to 13 and last digits 0 and 4 to 9 take entry 0; otherwise the last digit is the
        // entry. So 22 takes entry 2 and 12 takes entry 0.
        const bool th = (day % 100 >= 11 && day % 100 <= 13) || last == 0 || last > 3;
        return digits + word(tables().ordinal, form, th ? 0 : static_cast<size_t>(last));
      }
      // Four letters give the cardinal words and five the ordinal ones; a longer run, possible
      // when long runs are to be empty, leaves the text empty.
      if (run == 4) appendWords(text, day, form);
      if (run == 5) appendOrdinalWords(text, day, form);
      return text;
    }
  }
  return digits;
}

std::string dateRun(const DateRequest &request, const Run &run) {
  const int day = request.day, month = request.month, year = request.year;
  // For a month outside 1 to 12 this index lies past any table, so word() gives an empty name
  // instead of reading before the first entry.
  const size_t monthIndex = month >= 1 && month <= 12 ? static_cast<size_t>(month - 1) : SIZE_MAX;
  std::string text;
  switch (run.letter) {
    case 'd': {
      const size_t length = codeLength(run.length, 5);
      if (length <= 2) return numberRun(day, length);
      return length <= 5 ? ordinalDay(day, run.form, length) : std::string();
    }
    case 'm': {
      const size_t length = codeLength(run.length, 5);
      if (length <= 2) return numberRun(month, length);
      // Run lengths 3, 4 and 5 pick these in order. The length test in the return keeps a longer
      // run from indexing past the array.
      const WordTable *names[] = {&tables().month3, &tables().month4, &tables().month5};
      return length <= 5 ? word(*names[length - 3], run.form, monthIndex) : std::string();
    }
    case 'w': {
      const size_t length = codeLength(run.length, 4);
      const auto day7 = static_cast<size_t>(weekday(year, month, day));
      // A single letter gives the day as a digit, 0 for Sunday; the name tables are indexed by the
      // same number and so start at Sunday.
      if (length == 1) return decimal(static_cast<int64_t>(day7));
      const WordTable *names[] = {&tables().day2, &tables().day3, &tables().day4};
      return length <= 4 ? word(*names[length - 2], run.form, day7) : std::string();
    }
    case 'y': {
      // Ordinal words for the year need six letters, which only the engines with empty long runs
      // can reach; the others cut the run to five, the cardinal words.
      const size_t length = codeLength(run.length, tables().longRunsEmpty ? 6 : 5);
      // Of 2005, "y" gives 5 and "yy" gives 05; three or four letters give the whole year.
      if (length <= 2) return numberRun(year % 100, length);
      if (length <= 4) return decimal(year);
      if (length == 5) appendWords(text, year, run.form);
      if (length == 6) appendOrdinalWords(text, year, run.form);
      return text;
    }
    default: return {};
  }
}

bool isDateCode(uint32_t c) {
  const uint32_t letter = smallLetter(c);
  return letter == 'd' || letter == 'm' || letter == 'w' || letter == 'y';
}

// ------------------------------------------------------------------ times

bool hasDayHalf(const std::vector<uint32_t> &picture) {
  return std::any_of(picture.begin(), picture.end(),
                     [](uint32_t c) { return c == 'A' || c == 'a' || c == 'P' || c == 'p'; });
}

// An "AM" or "PM" mark: written for its half of the day, in the picture's
// case ("AM", "Am" or "am").
std::string dayHalf(uint32_t first, uint32_t second, bool shown) {
  if (!shown) return {};
  const char letter = smallLetter(first) == 'a' ? 'A' : 'P';
  std::string mark;
  mark.push_back(isCapital(first) ? letter : static_cast<char>(letter + 0x20));
  // The M is a capital only if both letters are, so "aM" comes out as "am".
  mark.push_back(isCapital(first) && isCapital(second) ? 'M' : 'm');
  return mark;
}

class TimePicture {
 public:
  // Whether hours run to twelve is settled from the whole picture beforehand, since in "hh:mm AM"
  // the hour is written before the mark is reached. Request and picture are held by reference and
  // must outlive the object.
  TimePicture(const TimeRequest &request, const std::vector<uint32_t> &picture)
      : request_(request), picture_(picture), twelve_(hasDayHalf(picture)) {}

  static bool isCode(uint32_t c) {
    const uint32_t letter = smallLetter(c);
    return letter == 'h' || letter == '1' || letter == '2' || letter == 'm' || letter == 's' || letter == 'i' ||
           letter == 'a' || letter == 'p';
  }

  // Writes one run; answers the picture characters it took.
  size_t code(const Run &run, size_t at, std::string &text) const {
    const int hour = request_.hour;
    const int hour12 = hour > 12 ? hour - 12 : hour;
    switch (run.letter) {
      case 'h':
      // These letters follow the clock that the picture implies: hour 15 is 3 beside an AM or PM
      // mark and 15 without one. The code "1" below gives 3 either way.
      case '2': text += numberRun(twelve_ ? hour12 : hour, run.length); return run.length;
      case '1': text += numberRun(hour12, run.length); return run.length;
      case 'm': text += numberRun(request_.minute, run.length); return run.length;
      case 's': text += numberRun(request_.second, run.length); return run.length;
      case 'i': text += numberRun(request_.low, run.length); return run.length;
      default: return dayHalfMark(run.letter == 'a', at, text);
    }
  }

 private:
  // An A or P: with M after it the mark, at the end of the picture a digit,
  // else nothing (the next character is read normally).
  size_t dayHalfMark(bool morning, size_t at, std::string &text) const {
    const bool shown = morning ? request_.hour <= 12 : request_.hour >= 13 && request_.hour <= 23;
    if (at + 1 == picture_.size()) {
      if (shown) text += morning ? "0" : "1";
      return 1;
    }
    const uint32_t next = picture_[at + 1];
    // Only the A or P is used up here, so the character after it is read by the caller as if it
    // stood alone.
    if (smallLetter(next) != 'm') return 1;
    text += dayHalf(picture_[at], next, shown);
    // The M is taken even when the mark isn't shown, or it would be read as a minute code. In
    // "AMPM" at hour 15 the first pair writes nothing and the second "PM".
    return 2;
  }

  const TimeRequest &request_;
  const std::vector<uint32_t> &picture_;
  bool twelve_;
};

// Runs of A and P are single letters: each is a mark of its own.
template <class Code>
std::string readTimePicture(const std::vector<uint32_t> &picture, Code code) {
  std::string text;
  for (size_t i = 0; i < picture.size();) {
    const uint32_t c = picture[i];
    const uint32_t letter = smallLetter(c);
    if (c == '"') {
      for (++i; i < picture.size() && picture[i] != '"'; ++i) appendCharacter(text, picture[i]);
      ++i;
    } else if (c == '\\') {
      if (i + 1 < picture.size()) appendCharacter(text, picture[i + 1]);
      i += 2;
    } else if (letter == 'a' || letter == 'p') {
      // The position goes along because the mark depends on the next character, and the answer may
      // be 2 though the run is 1. Using it as the step is what skips the M.
      i += code(Run{letter, 1, 0}, i, text);
    } else if (TimePicture::isCode(c)) {
      size_t end = i + 1;
      while (end < picture.size() && smallLetter(picture[end]) == letter) ++end;
      i += code(Run{letter, end - i, 0}, i, text);
    } else {
      appendCharacter(text, c);
      ++i;
    }
  }
  return text;
}

}  // namespace

// ------------------------------------------------------------------ the calls

uintptr_t FormatDate(apphandle app, const TagItem *tags) {
  auto *request = requestOf<DateRequest>(tags);
  if (!request) return 0;
  const std::vector<uint32_t> picture = pictureOf(request->format, request->formatlength);
  const std::string text = readPicture(picture, isDateCode, [&](const Run &run, size_t, std::string &out) {
    out += dateRun(*request, run);
    // The whole run is used up even if it wrote nothing, so letters of an unknown length don't
    // show in the result.
    return run.length;
  });
  return answer(app, *request, text);
}

uintptr_t FormatTime(apphandle app, const TagItem *tags) {
  auto *request = requestOf<TimeRequest>(tags);
  if (!request) return 0;
  const std::vector<uint32_t> picture = pictureOf(request->format, request->formatlength);
  // Both the request and the picture stay alive to the end of this call, as the object's
  // references require.
  const TimePicture time(*request, picture);
  const std::string text =
      readTimePicture(picture, [&](const Run &run, size_t at, std::string &out) { return time.code(run, at, out); });
  return answer(app, *request, text);
}

uintptr_t FormatRevision(apphandle app, const TagItem *tags) {
  auto *request = requestOf<RevisionRequest>(tags);
  if (!request) return 0;
  const std::vector<uint32_t> picture = pictureOf(request->format, request->formatlength);
  const auto isCode = [](uint32_t c) { return smallLetter(c) == 'j' || smallLetter(c) == 'n'; };
  const std::string text = readPicture(picture, isCode, [&](const Run &run, size_t, std::string &out) {
    const uint32_t value = run.letter == 'j' ? request->major : request->minor;
    // One or two letters give digits, the second adding a leading zero: 7 is "7" or "07". Longer
    // runs give words in the run's case.
    if (run.length <= 2)
      out += numberRun(value, run.length);
    else
      appendWords(out, value, run.form);
    return run.length;
  });
  return answer(app, *request, text);
}

uintptr_t FormatNumber(apphandle app, const TagItem *tags) {
  auto *request = requestOf<NumberRequest>(tags);
  if (!request) return 0;
  // Only the low 16 bits choose the style; whatever the upper half holds is ignored.
  return answer(app, *request, numberInStyle(request->number, request->style & 0xFFFF));
}

uintptr_t LocalizeGlyph(apphandle, const TagItem *tags) {
  const auto &quotes = tables().quotes;
  const uint32_t replacements[4] = {quotes.single[0], quotes.single[1], quotes.doubled[0], quotes.doubled[1]};
  // With nothing to replace, the call succeeds without looking at the request at all.
  if (std::all_of(std::begin(replacements), std::end(replacements), [](uint32_t c) { return c == 0; })) return 1;
  auto *glyph = requestOf<uint32_t>(tags);
  if (!glyph) return 0;
  // The order must match that of the replacements above, as both are read with the same index.
  static constexpr uint32_t kTyped[4] = {0x2018, 0x2019, 0x201C, 0x201D};
  for (int i = 0; i < 4; ++i)
    if (*glyph == kTyped[i]) {
      // The character is changed in place, and a zero replacement leaves it as typed.
      if (replacements[i]) *glyph = replacements[i];
      break;
    }
  return 1;
}

namespace {

// The table word a string number stands for, or nullptr.
const WordTable *localizedTable(uint32_t id, size_t &index) {
  struct Range {
    uint32_t first, count;
    const WordTable *table;
  };
  // Each table owns a block of numbers: 104 is entry 4 of month5. Numbers between blocks, such as
  // 112, match nothing, and the caller's own text is used instead.
  const Range ranges[] = {
      {100, 12, &tables().month5}, {120, 12, &tables().month4}, {140, 12, &tables().month3},   {200, 7, &tables().day4},
      {210, 7, &tables().day3},    {220, 7, &tables().day2},    {300, 8, &tables().moonPhase},
  };
  for (const Range &range : ranges)
    if (id >= range.first && id < range.first + range.count) {
      index = id - range.first;
      return range.table;
    }
  return nullptr;
}

}  // namespace

uintptr_t LocalizeString(apphandle app, const TagItem *tags) {
  auto *request = requestOf<StringRequest>(tags);
  if (!request || !request->output) return 0;
  size_t index = 0;
  if (const WordTable *table = localizedTable(request->id, index)) {
    // Names are given in the capitalised form, and here the caller's full room counts, not the
    // limit that answer() sets.
    request->outputlength = deliver(app, word(*table, 1, index), request->output, request->outputlength);
    return 1;
  }
  // Text that doesn't fit is refused rather than cut, unlike a table word, and a null pointer is
  // accepted only with a length of zero.
  if (request->textlength > request->outputlength || (request->textlength && !request->text)) return 0;
  // memmove allows the caller to pass the same or an overlapping buffer for text and output.
  if (request->textlength) std::memmove(request->output, request->text, request->textlength);
  request->outputlength = request->textlength;
  return 1;
}

uintptr_t GetIndexTopicArray(apphandle, const TagItem *tags) {
  // The request is itself a pointer variable that is set to a constant array of the engine. The
  // caller reads up to the closing zero and must not free it.
  auto *topics = requestOf<const uint32_t *>(tags);
  if (!topics) return 0;
  *topics = tables().indexTopics ? tables().indexTopics : talvenor::lang::kLatinIndexTopics;
  return 1;
}
