// The word tables of the Slovak engine: month and weekday names in three
// lengths, moon phases, day endings and the words of numbers.
// Letters outside ASCII are written as a backslash and their decimal code.
#include "LangFormat.h"

namespace talvenor::lang {
namespace {

constexpr const char *kMonth5[] = {"january", "february", "march",     "april",   "may",      "june",
                                   "july",    "august",   "september", "october", "november", "december"};
constexpr const char *kMonth4[] = {"jan",  "feb", "mar",  "apr", "may", "june",
                                   "july", "aug", "sept", "oct", "nov", "dec"};
constexpr const char *kMonth3[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
constexpr const char *kDay4[] = {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"};
constexpr const char *kDay3[] = {"sun", "mon", "tue", "wed", "thr", "fri", "sat"};
constexpr const char *kDay2[] = {"su", "m", "tu", "w", "th", "f", "sa"};
constexpr const char *kMoonPhase[] = {"New Moon",  "Waxing Crescent", "First Quarter", "Waxing Gibbous",
                                      "Full Moon", "Waning Gibbous",  "Last Quarter",  "Waning Crescent"};
constexpr const char *kDayEnding[] = {"st", "nd", "rd", "th"};
constexpr const char *kNumber1[] = {"zero",     "one",     "two",     "three",     "four",      "five",    "six",
                                    "seven",    "eight",   "nine",    "ten",       "eleven",    "twelve",  "thirteen",
                                    "fourteen", "fifteen", "sixteen", "seventeen", "eightteen", "nineteen"};
constexpr const char *kNumber2[] = {"twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};
constexpr const char *kHundred[] = {"hundred"};
constexpr const char *kThousand[] = {"thousand"};

}  // namespace

const WordTables kWordTables = {
    .month5 = words(kMonth5),
    .month4 = words(kMonth4),
    .month3 = words(kMonth3),
    .day4 = words(kDay4),
    .day3 = words(kDay3),
    .day2 = words(kDay2),
    .moonPhase = words(kMoonPhase, Forms::One),
    .dayEnding = words(kDayEnding),
    .number1 = words(kNumber1),
    .number2 = words(kNumber2),
    .hundred = words(kHundred),
    .thousand = words(kThousand),
    .dayOrdinal = DayOrdinal::FourEndings,
    .numberWords = NumberWords::English,
    .indexTopics = kLatinIndexTopics,
};

}  // namespace talvenor::lang
