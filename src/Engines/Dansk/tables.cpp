// The word tables of the Dansk engine: month and weekday names in three
// lengths, moon phases, day endings and the words of numbers.
// Letters outside ASCII are written as a backslash and their decimal code.
#include "LangFormat.h"

namespace talvenor::lang {
namespace {

// The position is the month counted from 0, so "maj" sits at 4. The array takes its size from the
// list, and C++ joins adjacent literals: a lost comma would quietly fuse two names and move the
// later ones down by one.
constexpr const char *kMonth5[] = {"januar", "februar", "marts",     "april",   "maj",      "juni",
                                   "juli",   "august",  "september", "oktober", "november", "december"};
constexpr const char *kMonth4[] = {"jan", "feb", "mar", "apr", "maj", "jun", "jul", "aug", "sep", "okt", "nov", "dec"};
constexpr const char *kMonth3[] = {"jan", "feb", "mar", "apr", "maj", "jun", "jul", "aug", "sep", "okt", "nov", "dec"};
// The doubled backslash puts a real backslash and five digits into the string. With a single one
// the compiler would read \002 as an octal escape and leave 48 behind as text. The week starts
// with Sunday at 0.
constexpr const char *kDay4[] = {"s\\00248ndag", "mandag", "tirsdag", "onsdag", "torsdag", "fredag", "l\\00248rdag"};
constexpr const char *kDay3[] = {"s\\00248n", "man", "tirs", "ons", "tors", "fre", "l\\00248r"};
constexpr const char *kDay2[] = {"s\\00248", "ma", "ti", "on", "to", "fr", "l\\00248"};
constexpr const char *kMoonPhase[] = {"Nym\\00229ne",         "Tiltagende",
                                      "F\\00248rste kvarter", "Tiltagende halvm\\00229ne",
                                      "Fuldm\\00229ne",       "Aftagende fuldm\\00229ne",
                                      "Sidste kvarter",       "Aftagende"};
constexpr const char *kDayEnding[] = {"."};
constexpr const char *kNumber1[] = {"nul",     "en",     "to",      "tre",    "fire",   "fem",   "seks",
                                    "syv",     "otte",   "ni",      "ti",     "elleve", "tolv",  "tretten",
                                    "fjorten", "femten", "seksten", "sytten", "atten",  "nitten"};
// The list begins at twenty, so a word sits at the tens digit minus 2. 50 gives 5 - 2 = 3,
// "halvtreds"; "tredive" at 1 is 30.
constexpr const char *kNumber2[] = {"tyve", "tredive", "fyrre", "halvtreds", "tres", "halvfjerds", "firs", "halvfems"};
constexpr const char *kHundred[] = {"hundrede"};
constexpr const char *kThousand[] = {"tusinde"};

}  // namespace

// Designated initialisers must keep the order in which WordTables declares its members, and a
// member left out, such as .ten, gets its default. The quotes are Unicode code points in pairs,
// single marks first and double marks second.
const WordTables kWordTables = {
    .month5 = words(kMonth5, Forms::Same),
    .month4 = words(kMonth4, Forms::Same),
    .month3 = words(kMonth3, Forms::Same),
    .day4 = words(kDay4, Forms::Same),
    .day3 = words(kDay3, Forms::Same),
    .day2 = words(kDay2, Forms::Same),
    .moonPhase = words(kMoonPhase, Forms::One),
    .dayEnding = words(kDayEnding, Forms::Same),
    .number1 = words(kNumber1, Forms::Same),
    .number2 = words(kNumber2, Forms::Same),
    .hundred = words(kHundred, Forms::Same),
    .thousand = words(kThousand, Forms::Same),
    .dayOrdinal = DayOrdinal::Dot,
    .numberWords = NumberWords::Dansk,
    .quotes = {{0x201A, 0x2018}, {0x201E, 0x201C}},
    .indexTopics = kLatinIndexTopics,
};

}  // namespace talvenor::lang
