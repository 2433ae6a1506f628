// The type-attribute commands: each Set command reads its words, builds the
// text command of one character or paragraph attribute and hands it, with
// its words, to the common attribute handler, which alone decides where it
// goes (the selection, frames, cells, articles, a style tag, the pending or
// the default attributes). The Get commands read the attributes back.
//
// Values are expressions; one that is not reads as 0 and is clamped like
// any other value, except a type size, which must be a measure. Texts that
// do not fit their conversion buffers refuse the command rather than write
// a part of them.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "objects/objects.h"
#include "text/text.h"

using namespace talvenor::vlm;

namespace {

// Buffers of Unicode conversion: language names, and bullet, decimal and
// leader texts.
constexpr int32_t kLanguageBuffer = 64;
constexpr int32_t kTextBuffer = 2048;

constexpr uint32_t kNoFlags = TEXTFLAG_ATTRIBUTE;
constexpr uint32_t kToggle = TEXTFLAG_STYLE;
constexpr uint32_t kIndentMarkFlags = 5;

// ---------------------------------------------------------------- values

int32_t pct(const char *word) { return TV_AtoD(word, 100, FUNC_atod, nullptr); }
int32_t mil(const char *word) { return TV_AtoD(word, 1000, FUNC_atod, nullptr); }
COORD tc(const char *word) { return VLM_AtoTC(word, FUNC_atod, nullptr); }
COORD hc(const char *word) { return VLM_AtoHC(word, FUNC_atod, nullptr); }
int32_t integer(const char *word) { return VLM_AtoI(word, FUNC_atod, nullptr); }

uint32_t ucoord(COORD value) { return static_cast<uint32_t>(BOUND_UCOORD(value)); }
uint32_t ucoordPlus(COORD value) { return static_cast<uint32_t>(BOUND_UCOORD_INC(value)); }
int32_t ems(int32_t value) { return BOUND_EMS(value); }
uint32_t uems(int32_t value) { return BOUND_UEMS(value); }
uint32_t uemsPlus(int32_t value) { return BOUND_UEMS_INC(value); }
uint32_t u16(int32_t value) { return BOUND_SLUINT16(value); }
uint32_t u16Plus(int32_t value) { return BOUND_SLUINT16_INC(value); }

// ----------------------------------------------------------------- words

// One command line: word 0 the command's name, keywords found among the
// rest without case. A keyword counts only with all the values it needs.
struct Words {
  int32_t count;
  char **words;

  // Where the keyword stands when `values` words follow it; 0 when not.
  int32_t find(const char *keyword, int32_t values = 0) const {
    const int32_t at = TV_FindArg(count, words, keyword);
    return at > 0 && at + values < count ? at : 0;
  }
  bool has(const char *keyword, int32_t values = 0) const { return find(keyword, values) != 0; }
  // The word at `index`, or NULL past the last.
  const char *at(int32_t index) const { return index > 0 && index < count ? words[index] : nullptr; }
  bool is(int32_t index, const char *word) const {
    const char *w = at(index);
    return w && StringsEqual(w, word);
  }
  // The n-th value after the keyword (the keyword found with enough values).
  const char *value(int32_t keywordAt, int32_t n = 1) const { return words[keywordAt + n]; }
};

// Unicode characters of a word, each one VNUM; false when they do not fit
// the buffer.
struct Unicode {
  uint8_t bytes[kTextBuffer];
  int32_t length = 0;
  bool read(const char *word, int32_t buffer) {
    return TV_NativeToUnicodeBuffer(vlmApp, bytes, buffer, &length, word, 0) != 0;
  }
  // The first character, 0 for an empty text.
  uint32_t first() const {
    const uint8_t *at = bytes;
    int32_t left = length;
    uint32_t code = 0;
    TV_GetVNumL(&at, &left, &code);
    return code;
  }
};

// -------------------------------------------------------------- building

// Builds a command string with the body and hands it on. A body that
// answers false refuses the words (Invalid Parameter, nothing handed on);
// a string that cannot be made (out of memory) answers 0 with the error
// set, error 2 when none was, so that a script does not read it as done.
template <typename Body>
int32_t build(const Words &w, Body body) {
  const auto shortOfMemory = [] {
    return TV_GetAppAttr(vlmApp, APPATTR_ErrorNumber) ? int32_t{0} : invalidParameter();
  };
  // The runner leaves the last command's error standing; ours starts clean.
  SetError(vlmApp, 0, 0, nullptr);
  Writer out(TV_BeginCommandString());
  const bool accepted = body(out);
  if (!accepted || !out.ok()) {
    TV_AbortCommandString(out.builder());
    return accepted ? shortOfMemory() : invalidParameter();
  }
  uint32_t length = 0;
  uint8_t *bytes = TV_EndCommandString(out.builder(), &length);
  if (!bytes) return shortOfMemory();
  const int32_t answer = set_command(w.count, w.words, bytes, length);
  TV_MFree(bytes);
  return answer;
}

// One text command whose payload the body writes; the body always accepts.
template <typename Body>
int32_t one(const Words &w, uint32_t code, uint32_t flags, Body body) {
  return build(w, [&](Writer &out) {
    out.command(code, flags, [&] { body(out); });
    return true;
  });
}

// A command of one unsigned number.
int32_t oneNumber(const Words &w, uint32_t code, uint32_t flags, uint32_t number) {
  return one(w, code, flags, [&](Writer &out) { out.u(number); });
}

// The first of the keywords present (each with its values), as its index in
// the list; -1 when none is.
struct Choice {
  const char *keyword;
  int32_t values;
};
template <size_t N>
int32_t firstOf(const Words &w, const Choice (&choices)[N], int32_t *at = nullptr) {
  for (size_t i = 0; i < N; ++i)
    if (const int32_t k = w.find(choices[i].keyword, choices[i].values)) {
      if (at) *at = k;
      return static_cast<int32_t>(i);
    }
  return -1;
}

// A font name as a command's bytes, cut to what the attribute holds.
void writeFont(Writer &out, const char *name) {
  const auto *bytes = reinterpret_cast<const uint8_t *>(name);
  out.data(bytes, static_cast<uint32_t>(wholeUtf8(bytes, static_cast<int32_t>(std::strlen(name)), TEXT_NAMESIZE - 1)));
}

// The nested stream of drop caps, bullets and numbers: the optional font
// and the indent mark with its outdent switch.
void writeIndentMark(Writer &out, const Words &w) {
  out.block([&] {
    if (const int32_t k = w.find("FONT", 1)) out.command(TEXT_TYPEFONT, kNoFlags, [&] { writeFont(out, w.value(k)); });
    const int32_t k = w.find("OUTDENT", 1);
    const uint32_t outdent = k && StringsEqual(w.value(k), "FALSE") ? 0 : 1;
    out.command(TEXT_INDENTMARK, kIndentMarkFlags, [&] { out.u(outdent); });
  });
}

// Whether word 1 is there; a command that needs it refuses otherwise.
bool needs(const Words &w, int32_t words) { return w.count > words; }

// A command of one unsigned number read from word 1, which it needs.
template <typename Read>
int32_t fromWordOne(int32_t count, char **words, uint32_t code, Read read) {
  const Words w{count, words};
  if (!needs(w, 1)) return invalidParameter();
  return oneNumber(w, code, kNoFlags, read(words[1]));
}

}  // namespace

// ================================================ character attributes

int32_t Sset_font(int32_t count, char **words) {
  const Words w{count, words};
  if (!needs(w, 1)) return invalidParameter();
  return one(w, TEXT_TYPEFONT, kNoFlags, [&](Writer &out) { writeFont(out, words[1]); });
}

// A size that is no measure, or a negative one, is refused rather than
// read as the smallest size.
int32_t Sset_typesize(int32_t count, char **words) {
  if (count > 1 && (!numberWords(words + 1, 1) || tc(words[1]) < 0)) return invalidParameter();
  return fromWordOne(count, words, TEXT_TYPESIZE, [](const char *word) { return ucoordPlus(tc(word)); });
}

int32_t Sset_typewidth(int32_t count, char **words) {
  return fromWordOne(count, words, TEXT_TYPEWIDTH, [](const char *word) { return uemsPlus(pct(word)); });
}

int32_t Sset_typeangle(int32_t count, char **words) {
  const Words w{count, words};
  return one(w, TEXT_ROTATE, kNoFlags, [&](Writer &out) {
    if (const int32_t k = w.find("ROTATE", 1))
      out.s(mil(w.value(k)));
    else if (const int32_t s = w.find("SKEW", 2))
      out.s(mil(w.value(s))).s(mil(w.value(s, 2)));
    else
      out.s(0);
  });
}

int32_t Sset_baseline(int32_t count, char **words) {
  const Words w{count, words};
  if (!needs(w, 1)) return invalidParameter();
  return one(w, TEXT_BASELINE, kNoFlags, [&](Writer &out) { out.s(tc(words[1])); });
}

int32_t Sset_normal(int32_t count, char **words) {
  static constexpr uint32_t kToggles[] = {TEXT_BOLD,      TEXT_ITALIC,    TEXT_REVERSE, TEXT_OUTLINE, TEXT_SHADOW,
                                          TEXT_UNDERLINE, TEXT_SMALLCAPS, TEXT_CASE,    TEXT_SCRIPT};
  return build(Words{count, words}, [&](Writer &out) {
    for (uint32_t code : kToggles) out.command(code, kToggle, [&] { out.u(0); });
    return true;
  });
}

int32_t Sset_bold(int32_t count, char **words) {
  const Words w{count, words};
  return oneNumber(w, TEXT_BOLD, kToggle, w.has("ON") ? 1 : 0);
}

int32_t Sset_italic(int32_t count, char **words) {
  const Words w{count, words};
  return one(w, TEXT_ITALIC, kToggle, [&](Writer &out) {
    static constexpr Choice kKinds[] = {{"STANDARD", 0}, {"BACKSLANT", 0}, {"CUSTOM", 1}};
    int32_t k = 0;
    switch (firstOf(w, kKinds, &k)) {
      case 0: out.u(2).s(12000); break;
      case 1: out.u(3).s(-12000); break;
      case 2: out.u(1).s(mil(w.value(k))); break;
      default: out.u(0); break;
    }
  });
}

int32_t Sset_outline(int32_t count, char **words) {
  const Words w{count, words};
  return oneNumber(w, TEXT_OUTLINE, kToggle, w.has("STANDARD") ? 2 : w.has("CUSTOM") ? 1 : 0);
}

int32_t Sset_shadow(int32_t count, char **words) {
  const Words w{count, words};
  return one(w, TEXT_SHADOW, kToggle, [&](Writer &out) {
    if (w.has("STANDARD")) {
      out.u(2).s(500).s(500).s(0).s(0);
      return;
    }
    const int32_t k = w.find("CUSTOM", 2);
    if (!k) {
      out.u(0);
      return;
    }
    out.u(1).s(pct(w.value(k))).s(pct(w.value(k, 2)));
    // The angles count only directly after the second offset.
    const int32_t next = k + 3;
    if (w.is(next, "ROTATE") && w.at(next + 1))
      out.s(mil(w.at(next + 1))).s(mil(w.at(next + 1)));
    else if (w.is(next, "SKEW") && w.at(next + 2))
      out.s(mil(w.at(next + 1))).s(mil(w.at(next + 2)));
    else
      out.s(0).s(0);
  });
}

int32_t Sset_underline(int32_t count, char **words) {
  const Words w{count, words};
  return one(w, TEXT_UNDERLINE, kToggle, [&](Writer &out) {
    static constexpr Choice kKinds[] = {{"SINGLE", 0}, {"DOUBLE", 0}, {"STRIKETHROUGH", 0}, {"CUSTOM", 1}};
    int32_t k = 0;
    switch (firstOf(w, kKinds, &k)) {
      case 0: out.u(2).u(3).s(1000); break;
      case 1: out.u(3).u(3).s(1000); break;
      case 2: out.u(4).u(3).s(-3000); break;
      case 3: {
        const uint32_t placement = w.is(k + 2, "WORD") || w.is(k + 2, "SWORD") ? 1 : w.is(k + 2, "CHARACTER") ? 2 : 3;
        out.u(1).u(placement).s(pct(w.value(k)));
        break;
      }
      default: out.u(0); break;
    }
  });
}

int32_t Sset_reverse(int32_t count, char **words) {
  const Words w{count, words};
  return one(w, TEXT_REVERSE, kToggle, [&](Writer &out) {
    if (w.has("STANDARD")) {
      out.u(2).s(500).s(8500).s(500).s(2500);
    } else if (const int32_t k = w.find("CUSTOM", 4)) {
      out.u(1);
      for (int32_t n = 1; n <= 4; ++n) out.s(pct(w.value(k, n)));
    } else {
      out.u(0);
    }
  });
}

int32_t Sset_smallcaps(int32_t count, char **words) {
  const Words w{count, words};
  return one(w, TEXT_SMALLCAPS, kToggle, [&](Writer &out) {
    if (w.has("STANDARD")) {
      out.u(2).u(10000).u(8000).u(1);
    } else if (w.has("TITLE")) {
      out.u(3).u(10000).u(8000).u(0);
    } else if (const int32_t k = w.find("CUSTOM", 2)) {
      static constexpr Choice kLetters[] = {{"LOWERONLY", 0}, {"UPPERONLY", 0}, {"NOTLOWER", 0}, {"NOTUPPER", 0}};
      out.u(1).u(uems(pct(w.value(k)))).u(uems(pct(w.value(k, 2)))).u(static_cast<uint32_t>(firstOf(w, kLetters) + 1));
    } else {
      out.u(0);
    }
  });
}

namespace {

// A script's kind, offset and two sizes; the custom kinds read them from
// the three values after the keyword.
void writeScript(Writer &out, const Words &w, int32_t customAt, uint32_t customKind) {
  out.u(customKind).s(ems(pct(w.value(customAt)))).u(uemsPlus(pct(w.value(customAt, 2))));
  out.u(uemsPlus(pct(w.value(customAt, 3))));
}
void writeSuper(Writer &out) { out.u(2).s(4000).u(6500).u(6000); }
void writeSub(Writer &out) { out.u(4).s(2000).u(6500).u(6000); }

}  // namespace

int32_t Sset_script(int32_t count, char **words) {
  const Words w{count, words};
  return one(w, TEXT_SCRIPT, kToggle, [&](Writer &out) {
    static constexpr Choice kKinds[] = {{"SUPER", 0}, {"CUSTOMSUPER", 3}, {"SUB", 0}, {"CUSTOMSUB", 3}};
    int32_t k = 0;
    switch (firstOf(w, kKinds, &k)) {
      case 0: writeSuper(out); break;
      case 1: writeScript(out, w, k, 1); break;
      case 2: writeSub(out); break;
      case 3: writeScript(out, w, k, 3); break;
      default: out.u(0); break;
    }
  });
}

int32_t Sset_superscript(int32_t count, char **words) {
  const Words w{count, words};
  return one(w, TEXT_SCRIPT, kToggle, [&](Writer &out) {
    if (w.has("STANDARD"))
      writeSuper(out);
    else if (const int32_t k = w.find("CUSTOM", 3))
      writeScript(out, w, k, 1);
    else
      out.u(0);
  });
}

int32_t Sset_subscript(int32_t count, char **words) {
  const Words w{count, words};
  return one(w, TEXT_SCRIPT, kToggle, [&](Writer &out) {
    if (w.has("STANDARD"))
      writeSub(out);
    else if (const int32_t k = w.find("CUSTOM", 3))
      writeScript(out, w, k, 3);
    else
      out.u(0);
  });
}

int32_t Sset_case(int32_t count, char **words) {
  const Words w{count, words};
  static constexpr Choice kCases[] = {{"UPPER", 0}, {"LOWER", 0}, {"CAPITALIZED", 0}};
  return oneNumber(w, TEXT_CASE, kToggle, static_cast<uint32_t>(firstOf(w, kCases) + 1));
}

// ================================== spacing, hyphenation and language

int32_t Sset_tracking(int32_t count, char **words) {
  const Words w{count, words};
  if (!needs(w, 1)) return invalidParameter();
  return one(w, TEXT_TRACKING, kNoFlags, [&](Writer &out) { out.s(pct(words[1])); });
}

int32_t Sset_tracktable(int32_t count, char **words) {
  const Words w{count, words};
  if (!needs(w, 1)) return invalidParameter();
  struct TrackTable {
    const char *word;
    uint32_t number;
  };
  static constexpr TrackTable kTables[] = {{"MONOSPACED", 1}, {"VERYLOOSE", 10}, {"LOOSE", 15},
                                           {"NORMAL", 20},    {"TIGHT", 25},     {"VERYTIGHT", 30}};
  uint32_t number = 0;
  for (const TrackTable &t : kTables)
    if (StringsEqual(words[1], t.word)) number = t.number;
  return oneNumber(w, TEXT_TRACKTABLE, kNoFlags, number);
}

int32_t Sset_trackrange(int32_t count, char **words) {
  const Words w{count, words};
  if (!needs(w, 6)) return invalidParameter();
  return one(w, TEXT_TRACKRANGE, kNoFlags, [&](Writer &out) {
    for (int32_t n = 1; n <= 3; ++n) out.s(ems(pct(words[n])));
    for (int32_t n = 4; n <= 6; ++n) out.u(uems(pct(words[n])));
  });
}

int32_t Sset_trackstretch(int32_t count, char **words) {
  const Words w{count, words};
  if (!needs(w, 3)) return invalidParameter();
  constexpr int32_t kLeastMinimum = 1000;  // 10 %
  const int32_t minimum = pct(words[1]), normal = pct(words[2]), maximum = pct(words[3]);
  if (minimum <= kLeastMinimum || minimum >= normal || normal >= maximum) return invalidParameter();
  return one(w, TEXT_TRACKSTRETCH, kNoFlags,
             [&](Writer &out) { out.s(1).u(uems(minimum)).u(uems(normal)).u(uems(maximum)); });
}

int32_t Sset_kerning(int32_t count, char **words) {
  const Words w{count, words};
  return one(w, TEXT_AKERN, kNoFlags, [&](Writer &out) {
    out.u(w.has("OFF") ? 0 : 1).u(1);
    if (const int32_t k = w.find("KERNABOVE", 1)) out.u(ucoordPlus(tc(w.value(k))));
  });
}

int32_t Sset_optical(int32_t count, char **words) {
  const Words w{count, words};
  return oneNumber(w, TEXT_OPTICALALIGN, kNoFlags, w.has("OFF") ? 0 : 1);
}

int32_t Sset_hanging(int32_t count, char **words) {
  const Words w{count, words};
  return oneNumber(w, TEXT_HANGINGPUNC, kNoFlags, w.has("OFF") ? 0 : 1);
}

int32_t Sset_ligature(int32_t count, char **words) {
  const Words w{count, words};
  return one(w, TEXT_ALIGATURE, kNoFlags, [&](Writer &out) {
    if (w.has("OFF")) {
      out.u(0);
      return;
    }
    out.u(1);
    static constexpr Choice kSets[] = {{"ANY", 2}, {"NOFFIFFL", 2}};
    int32_t k = 0;
    const int32_t set = firstOf(w, kSets, &k);
    if (set >= 0) out.u(static_cast<uint32_t>(set + 1)).s(pct(w.value(k))).s(pct(w.value(k, 2)));
  });
}

int32_t Sset_hyphenation(int32_t count, char **words) {
  const Words w{count, words};
  return one(w, TEXT_AHYPHEN, kNoFlags, [&](Writer &out) {
    if (w.has("OFF")) {
      out.u(0);
      return;
    }
    out.u(1);
    if (const int32_t k = w.find("ZONE", 2)) out.u(ucoord(hc(w.value(k)))).u(u16Plus(integer(w.value(k, 2))));
  });
}

int32_t Sset_hyphenlanguage(int32_t count, char **words) {
  const Words w{count, words};
  if (!needs(w, 1)) return invalidParameter();
  const bool standard = StringsEqual(words[1], "DEFAULT");
  Unicode name;
  if (!standard && !name.read(words[1], kLanguageBuffer)) return invalidParameter();
  return one(w, TEXT_AHYPHENLANGUAGE, kNoFlags, [&](Writer &out) {
    out.block([&] { out.data(name.bytes, static_cast<uint32_t>(name.length)); });
    out.block([&] {
      if (const int32_t k = w.find("DATA", 4)) {
        for (int32_t n = 1; n <= 3; ++n) out.u(u16(integer(w.value(k, n))));
        // The capitals switch goes as given: the language engines read it.
        out.u(static_cast<uint32_t>(integer(w.value(k, 4))));
      }
    });
  });
}

int32_t Sset_language(int32_t count, char **words) {
  const Words w{count, words};
  if (!needs(w, 1)) return invalidParameter();
  Unicode name;
  if (!StringsEqual(words[1], "DEFAULT") && !name.read(words[1], kLanguageBuffer)) return invalidParameter();
  return one(w, TEXT_LANGUAGE, kNoFlags,
             [&](Writer &out) { out.data(name.bytes, static_cast<uint32_t>(name.length)); });
}

// =================================================== paragraph attributes

int32_t Sset_alignment(int32_t count, char **words) {
  const Words w{count, words};
  static constexpr Choice kAlignments[] = {{"LEFT", 0}, {"CENTER", 0}, {"RIGHT", 0}};
  const int32_t alignment = firstOf(w, kAlignments);
  return oneNumber(w, TEXT_ALIGNMENT, kNoFlags, alignment < 0 ? 3 : static_cast<uint32_t>(alignment));
}

int32_t Sset_lastlineflush(int32_t count, char **words) {
  return fromWordOne(count, words, TEXT_LASTLINEFLUSH, [](const char *word) { return ucoord(hc(word)); });
}

int32_t Sset_minlinelength(int32_t count, char **words) {
  return fromWordOne(count, words, TEXT_MINLINELENGTH, [](const char *word) { return ucoordPlus(hc(word)); });
}

int32_t Sset_leading(int32_t count, char **words) {
  const Words w{count, words};
  static constexpr Choice kModes[] = {
      {"AUTOMATIC", 1}, {"FIXED", 1}, {"RELATIVE", 1}, {"LOCALGRID", 1}, {"GLOBALGRID", 0}};
  int32_t k = 0;
  const int32_t mode = firstOf(w, kModes, &k);
  if (mode < 0) return invalidParameter();
  return build(w, [&](Writer &out) {
    out.command(TEXT_LEADING, kNoFlags, [&] {
      out.u(static_cast<uint32_t>(mode + 1));
      switch (mode) {
        case 0: out.s(tc(w.value(k))); break;
        case 1: out.u(ucoordPlus(tc(w.value(k)))); break;
        case 2: out.u(uemsPlus(pct(w.value(k)))); break;
        case 3: out.u(ucoordPlus(tc(w.value(k)))); break;
        default: break;
      }
    });
    if (const int32_t m = w.find("MAINTAIN"))
      out.command(TEXT_MAINTAINLEAD, kNoFlags, [&] { out.u(w.is(m + 1, "OFF") ? 0 : 1); });
    return true;
  });
}

int32_t Sset_baselineleading(int32_t count, char **words) {
  const Words w{count, words};
  static constexpr Choice kModes[] = {{"FIXED", 1}, {"RELATIVE", 1}, {"TFIXED", 1}, {"TRELATIVE", 1}};
  int32_t k = 0;
  const int32_t mode = firstOf(w, kModes, &k);
  if (mode < 0) return invalidParameter();
  const bool relative = mode == 1 || mode == 3;
  const uint32_t value = relative ? uems(pct(w.value(k))) : ucoord(tc(w.value(k)));
  return one(w, TEXT_BASELINELEAD, kNoFlags, [&](Writer &out) { out.u(static_cast<uint32_t>(mode + 1)).u(value); });
}

namespace {

// The space before or after a paragraph; the space after is never negative.
void writeParagraphSpace(Writer &out, const Words &w, const char *keyword, uint32_t code, bool after) {
  const int32_t k = w.find(keyword, 1);
  if (!k) return;
  const char *x = w.at(k + 2);
  out.command(code, kNoFlags, [&] {
    if (x && w.is(k + 1, "FIXED"))
      out.u(1).u(ucoord(tc(x)));
    else if (x && w.is(k + 1, "RELATIVE"))
      after ? out.u(2).s(static_cast<int32_t>(uems(pct(x)))) : out.u(2).s(ems(pct(x)));
    else if (x && w.is(k + 1, "LOCALGRID"))
      out.u(3).u(ucoord(tc(x)));
    else if (w.is(k + 1, "GLOBALGRID"))
      out.u(4);
    else
      out.u(0);
  });
}

}  // namespace

int32_t Sset_paragraphleading(int32_t count, char **words) {
  const Words w{count, words};
  return build(w, [&](Writer &out) {
    writeParagraphSpace(out, w, "BEFORE", TEXT_PARALEADBEFORE, false);
    writeParagraphSpace(out, w, "AFTER", TEXT_PARALEADAFTER, true);
    return true;
  });
}

int32_t Sset_firstline(int32_t count, char **words) {
  const Words w{count, words};
  return one(w, TEXT_FIRSTLINE, kNoFlags, [&](Writer &out) {
    if (const int32_t k = w.find("INDENT", 1))
      out.s(hc(w.value(k)));
    else if (const int32_t o = w.find("OUTDENT", 1))
      out.s(saturate(-int64_t{hc(w.value(o))}));
    else
      out.s(0);
  });
}

int32_t Sset_indent(int32_t count, char **words) {
  const Words w{count, words};
  // Which indents change, and to what.
  bool left = true, right = true;
  COORD l = 0, r = 0;
  if (const int32_t k = w.find("LEFTRIGHT", 2)) {
    l = hc(w.value(k));
    r = hc(w.value(k, 2));
  } else if (const int32_t kl = w.find("LEFT", 1)) {
    l = hc(w.value(kl));
    right = false;
  } else if (const int32_t kr = w.find("RIGHT", 1)) {
    r = hc(w.value(kr));
    left = false;
  }
  // The left and right indents are read back unsigned.
  if (l < 0 || r < 0) return invalidParameter();
  return build(w, [&](Writer &out) {
    if (left) out.command(TEXT_LEFTINDENT, kNoFlags, [&] { out.s(l); });
    if (right) out.command(TEXT_RIGHTINDENT, kNoFlags, [&] { out.s(r); });
    return true;
  });
}

int32_t Sset_widoworphan(int32_t count, char **words) {
  const Words w{count, words};
  return one(w, TEXT_WIDOWORPHAN, kNoFlags, [&](Writer &out) {
    if (w.has("KEEPPARAGRAPH"))
      out.u(1);
    else if (const int32_t k = w.find("KEEPLINES", 2))
      out.u(2).u(u16(integer(w.value(k)))).u(u16(integer(w.value(k, 2))));
    else
      out.u(0);
  });
}

int32_t Sset_direction(int32_t count, char **words) {
  const Words w{count, words};
  static constexpr Choice kDirections[] = {{"RIGHT", 0}, {"UP", 0}, {"DOWN", 0}};
  const int32_t direction = firstOf(w, kDirections);
  return oneNumber(w, TEXT_DIRECTION, kNoFlags, direction < 0 ? 1 : static_cast<uint32_t>(direction + 2));
}

int32_t Sset_defaulttabstop(int32_t count, char **words) {
  return fromWordOne(count, words, TEXT_DEFAULTTABSTOP, [](const char *word) { return ucoordPlus(hc(word)); });
}

namespace {

struct TabWord {
  const char *word;
  uint32_t kind;
};
// clang-format off
constexpr TabWord kTabKinds[] = {{"LEFT", TABKIND_LEFT}, {"CENTER", TABKIND_CENTER}, {"RIGHT", TABKIND_RIGHT},
                                 {"USDECIMAL", TABKIND_POINT}, {"EURODECIMAL", TABKIND_COMMA}};
// clang-format on
constexpr int32_t kMostTabStops = 40;

struct Tab {
  uint32_t kind, position, decimal, leader;
};

uint32_t simpleTabKind(const char *word) {
  for (const TabWord &t : kTabKinds)
    if (StringsEqual(word, t.word)) return t.kind;
  return 0;
}

// The first character of a text, or false when it does not fit its buffer.
bool firstCharacter(const char *word, uint32_t &code) {
  Unicode text;
  if (!text.read(word, kTextBuffer)) return false;
  code = text.first();
  return true;
}

// Reads the tab stops from word 1 on, at most 40; an unknown word ends them.
// False when a decimal or leader text does not fit its buffer.
bool readTabs(const Words &w, std::vector<Tab> &tabs) {
  int32_t i = 1;
  while (i < w.count && static_cast<int32_t>(tabs.size()) < kMostTabStops) {
    const int32_t left = w.count - i;
    Tab tab{};
    if (left >= 2 && (tab.kind = simpleTabKind(w.words[i]))) {
      tab.position = ucoord(hc(w.words[i + 1]));
      i += 2;
    } else if (left >= 3 && StringsEqual(w.words[i], "CUSTOMDECIMAL")) {
      tab.kind = TABKIND_CHARACTER;
      if (!firstCharacter(w.words[i + 1], tab.decimal)) return false;
      tab.position = ucoord(hc(w.words[i + 2]));
      i += 3;
    } else {
      break;
    }
    if (w.count - i >= 2 && StringsEqual(w.words[i], "LEADER")) {
      if (!firstCharacter(w.words[i + 1], tab.leader)) return false;
      i += 2;
    }
    tabs.push_back(tab);
  }
  return true;
}

}  // namespace

int32_t Sset_tabruler(int32_t count, char **words) {
  const Words w{count, words};
  std::vector<Tab> tabs;
  if (!readTabs(w, tabs)) return invalidParameter();
  return one(w, TEXT_TABRULER, kNoFlags, [&](Writer &out) {
    out.u(static_cast<uint32_t>(tabs.size()));
    for (const Tab &tab : tabs) {
      out.u(tab.kind).u(tab.position);
      out.block([&] {
        if (tab.kind == TABKIND_CHARACTER) out.u(tab.decimal);
        if (tab.leader) out.u(1).block([&] { out.u(tab.leader); });
      });
    }
  });
}

int32_t Sset_dropcap(int32_t count, char **words) {
  const Words w{count, words};
  return one(w, TEXT_DROPCAP, kNoFlags, [&](Writer &out) {
    if (const int32_t k = w.find("ON", 2)) {
      // The script names the lines first, but the text stream holds the
      // characters first: a count of 0 there is what switches it off.
      out.u(u16(integer(w.value(k, 2)))).u(u16(integer(w.value(k))));
      writeIndentMark(out, w);
    } else {
      out.u(0);
    }
  });
}

int32_t Sset_bullet(int32_t count, char **words) {
  const Words w{count, words};
  const int32_t k = w.find("ON", 1);
  if (!k && !w.has("OFF")) return invalidParameter();
  Unicode text;
  if (k && !text.read(w.value(k), kTextBuffer)) return invalidParameter();
  return one(w, TEXT_BULLET, kNoFlags, [&](Writer &out) {
    if (!k) {
      out.u(0);
      return;
    }
    out.block([&] { out.data(text.bytes, static_cast<uint32_t>(text.length)); });
    writeIndentMark(out, w);
  });
}

int32_t Sset_numbered(int32_t count, char **words) {
  const Words w{count, words};
  const bool on = w.has("ON");
  return one(w, TEXT_NUMBERED, kNoFlags, [&](Writer &out) {
    out.block([&] { out.u(on ? 1 : 0); });
    if (on) writeIndentMark(out, w);
  });
}

namespace {

// A paragraph rule: off, or on with its offset, its insets and its width
// type.
int32_t setRule(int32_t count, char **words, uint32_t code) {
  const Words w{count, words};
  return one(w, code, kNoFlags, [&](Writer &out) {
    if (!w.has("ON")) {
      out.u(0);
      return;
    }
    const int32_t o = w.find("OFFSET", 2);
    if (o && w.is(o + 1, "RELATIVE"))
      out.u(2).s(ems(pct(w.value(o, 2))));
    else if (o && w.is(o + 1, "FIXED"))
      out.u(3).s(tc(w.value(o, 2)));
    else
      out.u(1);

    const int32_t i = w.find("INSET", 2);
    const bool relative = i && w.is(i + 1, "RELATIVE"), fixed = i && w.is(i + 1, "FIXED");
    const bool both = (relative || fixed) && w.is(i + 3, "RIGHT") && w.at(i + 4);
    auto inset = [&](const char *word) { return relative ? ems(pct(word)) : tc(word); };
    if (relative || fixed) {
      out.u((both ? 3u : 1u) + (fixed ? 1u : 0u)).s(inset(w.value(i, 2)));
      if (both) out.s(inset(w.value(i, 4)));
    } else {
      out.u(0);
    }

    const int32_t t = w.find("TYPE", 1);
    out.u(t && w.is(t + 1, "THICK") ? 1 : t && w.is(t + 1, "CUSTOM") ? 2 : 0);
  });
}

}  // namespace

int32_t Sset_ruleabove(int32_t count, char **words) { return setRule(count, words, TEXT_RULEABOVE); }
int32_t Sset_rulebelow(int32_t count, char **words) { return setRule(count, words, TEXT_RULEBELOW); }

// ========================================================= reading back

namespace {

// A width in hundredths of a per cent, always with two decimals (10,000
// reads "100.00").
std::string hundredths(uint16_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%02u", static_cast<unsigned>(value / 100), static_cast<unsigned>(value % 100));
  return text;
}

struct FreeAttributes {
  void operator()(TextAttributes *record) const { TV_MFree(record); }
};

// Answers one attribute of the default attributes ("DEFAULT") or of the
// selection: "MIXED" when the selection holds several values.
template <typename Answer>
int32_t getAttribute(int32_t count, char **words, int bit, Answer answer) {
  // A read that fails sets its error; none set after it means nothing is
  // selected. An error an earlier command left must not read as either.
  SetError(vlmApp, 0, 0, nullptr);
  std::unique_ptr<TextAttributes, FreeAttributes> record(VLM_GetTextAttributes(count, words));
  if (!record)
    return TV_GetAppAttr(vlmApp, APPATTR_ErrorNumber) ? 0 : SetError(vlmApp, ERR_NOSELECTION, 0, ERRSTR_NOSELECTION);
  if (record->mixedBits[TEXTBIT_WORD(bit)] & TEXTBIT_MASK(bit)) return TV_SetCmdResultStr(vlmApp, "MIXED");
  return answer(*record);
}

}  // namespace

int32_t Sget_font(int32_t count, char **words) {
  return getAttribute(count, words, TABIT_FONT,
                      [](const TextAttributes &r) { return TV_SetCmdResultStr(vlmApp, r.fontName); });
}

int32_t Sget_typesize(int32_t count, char **words) {
  return getAttribute(count, words, TABIT_SIZE,
                      [](const TextAttributes &r) { return VLM_SetCmdResultTCOORD(vlmApp, r.typeSize); });
}

int32_t Sget_typewidth(int32_t count, char **words) {
  return getAttribute(count, words, TABIT_WIDTH, [](const TextAttributes &r) {
    return TV_SetCmdResultStr(vlmApp, hundredths(r.typeWidth).c_str());
  });
}

int32_t Sget_baseline(int32_t count, char **words) {
  return getAttribute(count, words, TABIT_BASELINE,
                      [](const TextAttributes &r) { return VLM_SetCmdResultTCOORD(vlmApp, r.baselineShift); });
}

int32_t Sget_fontlist(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  MacroArray *array = TV_BeginMacroArray(vlmApp);
  if (!array) return 0;
  List *fonts = TVD_GetFontList(gd->display, 0);
  bool made = fonts != nullptr;
  int32_t names = 0;
  for (void *node = fonts ? TV_FirstNode(fonts) : nullptr; node && made; node = TV_NextNode(node)) {
    const auto *name = reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name));
    made = TV_AddMacroArrayStr(array, nullptr, name ? name : "") != 0;
    names += made ? 1 : 0;
  }
  TVD_FreeFontList(fonts);
  if (made) {
    TV_EndMacroArray(array);
    made = TV_SetMacroVarArray(vlmApp, words[1], array) != 0;
  }
  TV_FreeMacroArray(array);
  return made ? TV_SetCmdResultInt(vlmApp, names) : 0;
}
