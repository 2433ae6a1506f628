// The English words of months, weekdays, day endings and numbers, which
// the British engine and the engines that list the same words share; each
// gives its own moon phases.
// Letters outside ASCII are written as a backslash and their decimal code.
#ifndef TALVENOR_ENGINES_ENGLISHWORDS_H
#define TALVENOR_ENGINES_ENGLISHWORDS_H

#include "LangFormat.h"

namespace talvenor::lang::english {

// Holds the English calendar and number words as constant arrays and gathers them into one
// WordTables record. An engine calls tables() with its own moon phases; everything else in the
// record is the same for each caller. Entries carry no key, so position gives the meaning: the
// three month arrays run from January and the three weekday arrays from Sunday, and they must keep
// that order in step.
inline constexpr const char *kMonth5[] = {"january", "february", "march",     "april",   "may",      "june",
                                          "july",    "august",   "september", "october", "november", "december"};
inline constexpr const char *kMonth4[] = {"jan",  "feb", "mar",  "apr", "may", "june",
                                          "july", "aug", "sept", "oct", "nov", "dec"};
inline constexpr const char *kMonth3[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                          "jul", "aug", "sep", "oct", "nov", "dec"};
inline constexpr const char *kDay4[] = {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"};
inline constexpr const char *kDay3[] = {"sun", "mon", "tue", "wed", "thr", "fri", "sat"};
// One letter where it is unique, two for the days that share T or S.
inline constexpr const char *kDay2[] = {"su", "m", "tu", "w", "th", "f", "sa"};
// tables() does not read this array; a caller that wants these phases has to pass them in.
inline constexpr const char *kMoonPhase[] = {"New Moon",  "Waxing Crescent", "First Quarter", "Waxing Gibbous",
                                             "Full Moon", "Waning Gibbous",  "Last Quarter",  "Waning Crescent"};
inline constexpr const char *kDayEnding[] = {"st", "nd", "rd", "th"};
inline constexpr const char *kNumber1[] = {
    "zero", "one",    "two",    "three",    "four",     "five",    "six",     "seven",     "eight",     "nine",
    "ten",  "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eightteen", "nineteen"};
// Tens start at twenty because kNumber1 runs through nineteen: entry i is (i + 2) * 10, so 47 is
// entry 2 here, "forty", and entry 7 there, "seven".
inline constexpr const char *kNumber2[] = {"twenty", "thirty",  "forty",  "fifty",
                                           "sixty",  "seventy", "eighty", "ninety"};
inline constexpr const char *kHundred[] = {"hundred"};
inline constexpr const char *kThousand[] = {"thousand"};

// Designated initializers must follow the order in which WordTables declares its fields, or this
// does not compile.
constexpr WordTables tables(WordTable moonPhase) {
  return {
      .month5 = words(kMonth5),
      .month4 = words(kMonth4),
      .month3 = words(kMonth3),
      .day4 = words(kDay4),
      .day3 = words(kDay3),
      .day2 = words(kDay2),
      .moonPhase = moonPhase,
      .dayEnding = words(kDayEnding),
      .number1 = words(kNumber1),
      .number2 = words(kNumber2),
      .hundred = words(kHundred),
      .thousand = words(kThousand),
      .dayOrdinal = DayOrdinal::FourEndings,
      .numberWords = NumberWords::English,
      .indexTopics = kLatinIndexTopics,
  };
}

}  // namespace talvenor::lang::english

#endif
