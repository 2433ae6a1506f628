// The formatting calls of a language engine: dates, times, numbers,
// revisions, quote glyphs, localised strings and index topics, and the word
// tables each language gives them (src/Engines/<Language>/tables.cpp).
#ifndef TALVENOR_LANG_FORMAT_H
#define TALVENOR_LANG_FORMAT_H

#include <cstddef>
#include <cstdint>

#include "TalvenorApp.h"

uintptr_t FormatDate(apphandle app, const struct TagItem *tags);
uintptr_t FormatTime(apphandle app, const struct TagItem *tags);
uintptr_t FormatNumber(apphandle app, const struct TagItem *tags);
uintptr_t FormatRevision(apphandle app, const struct TagItem *tags);
uintptr_t LocalizeGlyph(apphandle app, const struct TagItem *tags);
uintptr_t LocalizeString(apphandle app, const struct TagItem *tags);
uintptr_t GetIndexTopicArray(apphandle app, const struct TagItem *tags);

namespace talvenor::lang {

// How a table gives its three case forms (0 small, 1 capitalised, 2
// capitals): made from the small words, the small words repeated, or one
// form that every case run takes.
enum class Forms : uint8_t { Derived, Same, One };

// Words as 8-bit texts, letters outside ASCII as a backslash and five
// decimal digits (Greek: UTF-8). Listed forms stand in for derived ones.
struct WordTable {
  const char *const *words = nullptr;
  size_t count = 0;
  Forms forms = Forms::Derived;
  const char *const *capitalised = nullptr;
  const char *const *capitals = nullptr;
};

template <size_t N>
constexpr WordTable words(const char *const (&list)[N], Forms forms = Forms::Derived) {
  return {list, N, forms, nullptr, nullptr};
}

template <size_t N>
constexpr WordTable words(const char *const (&list)[N], const char *const (&capitalised)[N],
                          const char *const (&capitals)[N]) {
  return {list, N, Forms::Derived, capitalised, capitals};
}

template <size_t N>
constexpr WordTable wordsWithCapitalised(const char *const (&list)[N], const char *const (&capitalised)[N]) {
  return {list, N, Forms::Derived, capitalised, nullptr};
}

template <size_t N>
constexpr WordTable wordsWithCapitals(const char *const (&list)[N], const char *const (&capitals)[N]) {
  return {list, N, Forms::Derived, nullptr, capitals};
}

// The ordinal form of the day (a run of three or more "d").
enum class DayOrdinal : uint8_t {
  Deutsch,      // "ster" for 1, 6 and from 20, else "ter"
  Dot,          // the day and "."
  Francais,     // "er" after day 1 only
  Plain,        // the day alone
  FourEndings,  // the first ending for 1, 21, 31, the second for 2, 22, the third for 3, 23, else the fourth
  Nederlands,   // "ste" for 1, 8 and from 20, else "de"
  Italiano,     // the ending of days 1 to 9, the tenth from 10 on
  American,     // endings by the last digit; four d in words, five as ordinal words
};

// How a number is written in words.
enum class NumberWords : uint8_t {
  English,
  Deutsch,
  Nederlands,
  Slovenian,
  Svenska,
  Dansk,
  Norsk,
  Francais,
  Italiano,
  Espanol,
  Srpski,
  Magyar,
  Polski,
  Esperanto,
  Cestina,
};

// How the typed quotes U+2018, U+2019, U+201C and U+201D become the
// language's: 0 keeps the character.
struct QuoteGlyphs {
  uint32_t single[2];
  uint32_t doubled[2];
};

struct WordTables {
  WordTable month5{}, month4{}, month3{}, day4{}, day3{}, day2{}, moonPhase{}, dayEnding{};
  WordTable number1{}, number2{}, hundred{}, thousand{};
  // Further words of some schemes: Espanol and Srpski's second hundred,
  // Srpski's second and third thousand, Norsk's one and and, Magyar's ten,
  // twenty and two at the end, Cestina's units and tens.
  WordTable hundred2{}, thousand2{}, thousand3{}, one{}, andWord{}, ten{}, twenty{}, twoEnding{}, numberx1{},
      number10{};
  // American's ordinal endings and its (ending, replacement) pairs.
  WordTable ordinal{}, ordinalExceptions{};
  DayOrdinal dayOrdinal = DayOrdinal::Plain;
  NumberWords numberWords = NumberWords::English;
  QuoteGlyphs quotes{};
  const uint32_t *indexTopics = nullptr;  // zero-terminated
  bool oneForm = false;                   // every table has one form; case runs are ignored
  bool utf8 = false;                      // the tables are UTF-8, not the application's set
  bool longRunsEmpty = false;             // runs past the longest code give nothing
};

// The engine's tables, defined in its language's folder.
extern const WordTables kWordTables;

// The 26 letters A to Z, for the engines that group their index so.
extern const uint32_t kLatinIndexTopics[27];

}  // namespace talvenor::lang

#endif
