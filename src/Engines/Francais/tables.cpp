// The word tables of the Francais engine: month and weekday names in three
// lengths, moon phases, day endings and the words of numbers.
// Letters outside ASCII are written as a backslash and their decimal code.
#include "LangFormat.h"

namespace talvenor::lang {
namespace {

// The position is the month counted from 0, so "ao\00251t" is at 7. Its backslash is doubled to
// reach the string as text: \002 would otherwise be read as an octal escape, followed by a loose
// 51.
constexpr const char *kMonth5[] = {"janvier", "f\\00233vrier", "mars",      "avril",   "mai",      "juin",
                                   "juillet", "ao\\00251t",    "septembre", "octobre", "novembre", "d\\00233cembre"};
constexpr const char *kMonth4[] = {"jan",  "f\\00233v",  "mars", "avr", "mai", "juin",
                                   "juil", "ao\\00251t", "sept", "oct", "nov", "d\\00233c"};
constexpr const char *kMonth3[] = {"jan", "f\\00233v", "mar", "avr", "mai", "uin",
                                   "uil", "ao\\00251", "sep", "oct", "nov", "d\\00233c"};
constexpr const char *kDay4[] = {"dimanche", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi"};
constexpr const char *kDay3[] = {"dim", "lun", "mar", "mer", "jeu", "ven", "sam"};
// Shortened as far as the days stay distinct: Tuesday and Wednesday share their first letter and
// so keep two, "ma" and "me", while the others need one.
constexpr const char *kDay2[] = {"d", "l", "ma", "me", "j", "v", "s"};
constexpr const char *kMoonPhase[] = {"Nouvelle Lune",    "Premier Croissant",
                                      "Premier Quartier", "Lune Gibbeuse Croissante",
                                      "Pleine Lune",      "Lune Gibbeuse D\\00233croissante",
                                      "Dernier Quartier", "Dernier Croissant"};
constexpr const char *kDayEnding[] = {"er", "\\00232me", "\\00232me", "\\00232me"};
constexpr const char *kDayEndingCapitalised[] = {"Er", "\\00232Me", "\\00232Me", "\\00232Me"};
// The position is the number, 0 to 19. From 17 on an entry is two words with a space between them,
// so code that splits at spaces would break "dix sept" apart.
constexpr const char *kNumber1[] = {"z\\00233ro", "un",     "deux",  "trois",    "quatre",   "cinq",    "six",
                                    "sept",       "huit",   "neuf",  "dix",      "onze",     "douze",   "treize",
                                    "quatorze",   "quinze", "seize", "dix sept", "dix huit", "dix neuf"};
constexpr const char *kNumber1Capitalised[] = {
    "Z\\00233ro", "Un",   "Deux",  "Trois",  "Quatre",   "Cinq",   "Six",   "Sept",     "Huit",     "Neuf",
    "Dix",        "Onze", "Douze", "Treize", "Quatorze", "Quinze", "Seize", "Dix Sept", "Dix Huit", "Dix Neuf"};
// The tens digit minus 2 gives the position. 70 and 90 have entries of their own although they are
// built on 60 and 80: 70 is at 7 - 2 = 5, "soixante dix".
constexpr const char *kNumber2[] = {"vingt",    "trente",       "quarante",     "cinquante",
                                    "soixante", "soixante dix", "quatre vingt", "quatre vingt dix"};
// Each word of an entry has its capital, as in "Quatre Vingt". Raising the first letter alone
// would give "Quatre vingt", hence a second list, which must match kNumber2 in order and length.
constexpr const char *kNumber2Capitalised[] = {"Vingt",    "Trente",       "Quarante",     "Cinquante",
                                               "Soixante", "Soixante Dix", "Quatre Vingt", "Quatre Vingt Dix"};
constexpr const char *kHundred[] = {"cent"};
constexpr const char *kThousand[] = {"mille"};

}  // namespace

// wordsWithCapitalised takes the plain list first and its capitalised partner second. The quotes
// are code points: single angle marks, then double ones, the opening mark first in each pair.
const WordTables kWordTables = {
    .month5 = words(kMonth5),
    .month4 = words(kMonth4),
    .month3 = words(kMonth3),
    .day4 = words(kDay4),
    .day3 = words(kDay3),
    .day2 = words(kDay2),
    .moonPhase = words(kMoonPhase, Forms::One),
    .dayEnding = wordsWithCapitalised(kDayEnding, kDayEndingCapitalised),
    .number1 = wordsWithCapitalised(kNumber1, kNumber1Capitalised),
    .number2 = wordsWithCapitalised(kNumber2, kNumber2Capitalised),
    .hundred = words(kHundred),
    .thousand = words(kThousand),
    .dayOrdinal = DayOrdinal::Francais,
    .numberWords = NumberWords::Francais,
    .quotes = {{0x2039, 0x203A}, {0x00AB, 0x00BB}},
    .indexTopics = kLatinIndexTopics,
};

}  // namespace talvenor::lang
