// The word tables of the Nederlands engine: month and weekday names in three
// lengths, moon phases, day endings and the words of numbers.
// Letters outside ASCII are written as a backslash and their decimal code.
#include "LangFormat.h"

namespace talvenor::lang {
namespace {

// The months count from 0, so "mei" is at 4. None of the words in these tables needs a letter
// code; one that did would have to double its backslash, as the compiler reads a single one as an
// escape.
constexpr const char *kMonth5[] = {"januari", "februari", "maart",     "april",   "mei",      "juni",
                                   "juli",    "augustus", "september", "oktober", "november", "december"};
// Longer than kMonth3 in three places only: "juni", "juli" and "sept" against "jun", "jul" and
// "sep".
constexpr const char *kMonth4[] = {"jan",  "feb", "maa",  "apr", "mei", "juni",
                                   "juli", "aug", "sept", "okt", "nov", "dec"};
constexpr const char *kMonth3[] = {"jan", "feb", "maa", "apr", "mei", "jun", "jul", "aug", "sep", "okt", "nov", "dec"};
constexpr const char *kDay4[] = {"zondag", "maandag", "dinsdag", "woensdag", "donderdag", "vrijdag", "zaterdag"};
constexpr const char *kDay3[] = {"zon", "maa", "din", "woe", "don", "vri", "zat"};
constexpr const char *kDay2[] = {"zo", "ma", "di", "wo", "do", "vr", "za"};
constexpr const char *kMoonPhase[] = {"Nieuwe maan", "Wassende maansikkel", "Eerste kwartier",  "Wassende maan",
                                      "Volle maan",  "Afnemende maan",      "Laatste kwartier", "Afnemende maansikkel"};
constexpr const char *kDayEnding[] = {"ste", "de"};
// The position is the number, 0 to 19, so 14 is "veertien". A word inserted in the middle would
// shift the number of each one after it.
constexpr const char *kNumber1[] = {"nul",      "een",      "twee",    "drie",      "vier",     "vijf",     "zes",
                                    "zeven",    "acht",     "negen",   "tien",      "elf",      "twaalf",   "dertien",
                                    "veertien", "vijftien", "zestien", "zeventien", "achttien", "negentien"};
// Begins where kNumber1 ends. Subtract 2 from the tens digit for the position: 80 is at 8 - 2 = 6,
// "tachtig".
constexpr const char *kNumber2[] = {"twintig", "dertig",   "veertig", "vijftig",
                                    "zestig",  "zeventig", "tachtig", "negentig"};
constexpr const char *kHundred[] = {"honderd"};
constexpr const char *kThousand[] = {"duizend"};

}  // namespace

// A const at namespace scope is private to its source file unless an earlier declaration makes it
// extern, so other files can reach kWordTables only if LangFormat.h declares it that way. The
// arrays above stay private in any case through the unnamed namespace, which lets each engine
// reuse the same array names.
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
    .dayOrdinal = DayOrdinal::Nederlands,
    .numberWords = NumberWords::Nederlands,
    .quotes = {{0x201A, 0x2018}, {0x201E, 0x201C}},
    .indexTopics = kLatinIndexTopics,
};

}  // namespace talvenor::lang
