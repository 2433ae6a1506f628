// The word tables of the Magyar engine: month and weekday names in three
// lengths, moon phases, day endings and the words of numbers.
// Letters outside ASCII are written as a backslash and their decimal code.
#include "LangFormat.h"

namespace talvenor::lang {
namespace {

constexpr const char *kMonth5[] = {"janu\\00225r", "febru\\00225r", "m\\00225rcius", "\\00225prilis",
                                   "m\\00225jus",  "j\\00250nius",  "j\\00250lius",  "augusztus",
                                   "szeptember",   "okt\\00243ber", "november",      "december"};
// September is the one month that differs from kMonth3: "szep" here, "sep" there.
constexpr const char *kMonth4[] = {"jan",       "feb", "m\\00225r", "\\00225pr", "m\\00225j", "j\\00250n",
                                   "j\\00250l", "aug", "szep",      "okt",       "nov",       "dec"};
constexpr const char *kMonth3[] = {"jan",       "feb", "m\\00225r", "\\00225pr", "m\\00225j", "j\\00250n",
                                   "j\\00250l", "aug", "sep",       "okt",       "nov",       "dec"};
constexpr const char *kDay4[] = {"h\\00233tf\\00245", "kedd",    "szerda",        "cs\\00252t\\00246rt\\00246k",
                                 "p\\00233ntek",      "szombat", "vas\\00225rnap"};
constexpr const char *kDay3[] = {"h\\00233t", "ked", "sze", "cs\\00252", "p\\00233n", "szo", "vas"};
constexpr const char *kDay2[] = {"h", "k", "sz", "cs", "p", "so", "va"};
constexpr const char *kMoonPhase[] = {"New Moon",  "Waxing Crescent", "First Quarter", "Waxing Gibbous",
                                      "Full Moon", "Waning Gibbous",  "Last Quarter",  "Waning Crescent"};
constexpr const char *kDayEnding[] = {"."};
// Stops at 9, unlike lists that run to 19, because Hungarian forms 11 to 19 regularly from a word
// for ten and a digit. The position is the digit, and 2 is "k\00233t", the form used before
// another word.
constexpr const char *kNumber1[] = {"nulla",    "egy", "k\\00233t", "h\\00225rom", "n\\00233gy",
                                    "\\00246t", "hat", "h\\00233t", "nyolc",       "kilenc"};
// Pairs with kNumber1 by position. An accented letter has its own code for the capital, as in
// "K\00201T" for "k\00233t", since the digits do not change with the case of the letters around
// them.
constexpr const char *kNumber1Capitals[] = {"NULLA",    "EGY", "K\\00201T", "H\\00225ROM", "N\\00233GY",
                                            "\\00214T", "HAT", "H\\00201T", "NYOLC",       "KILENC"};
// Starts at ten, so the position is the tens digit minus 1: 30 is at 3 - 1 = 2. The first two
// entries are the joining forms, which need a digit after them: "tizen" in 11 to 19 and "huszon"
// in 21 to 29.
constexpr const char *kNumber2[] = {"tizen",  "huszon", "harminc",  "negyven",  "\\00246tven",
                                    "hatvan", "hetven", "nyolcvan", "kilencven"};
constexpr const char *kHundred[] = {"sz\\00225z"};
constexpr const char *kThousand[] = {"ezer"};
// The word for exactly 10, where no digit follows and "tizen" would be wrong.
constexpr const char *kTen[] = {"t\\00237z"};
// The same for exactly 20, in place of "huszon".
constexpr const char *kTwenty[] = {"h\\00250sz"};
// The form of 2 that ends a number: 12 is "tizen" with "kett\00245", whereas 200 starts with
// "k\00233t".
constexpr const char *kTwoEnding[] = {"kett\\00245"};

}  // namespace

// .ten, .twenty and .twoEnding supply the exceptions to the two number lists, so they belong with
// NumberWords::Magyar. In each quotes pair only the first mark, the low opening one, is given; the
// second value is 0.
const WordTables kWordTables = {
    .month5 = words(kMonth5),
    .month4 = words(kMonth4),
    .month3 = words(kMonth3),
    .day4 = words(kDay4),
    .day3 = words(kDay3),
    .day2 = words(kDay2),
    .moonPhase = words(kMoonPhase, Forms::One),
    .dayEnding = words(kDayEnding, Forms::Same),
    .number1 = wordsWithCapitals(kNumber1, kNumber1Capitals),
    .number2 = words(kNumber2),
    .hundred = words(kHundred),
    .thousand = words(kThousand),
    .ten = words(kTen),
    .twenty = words(kTwenty),
    .twoEnding = words(kTwoEnding),
    .dayOrdinal = DayOrdinal::Dot,
    .numberWords = NumberWords::Magyar,
    .quotes = {{0x201A, 0x0000}, {0x201E, 0x0000}},
    .indexTopics = kLatinIndexTopics,
};

}  // namespace talvenor::lang
