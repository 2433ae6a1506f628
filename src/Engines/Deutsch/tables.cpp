// The word tables of the Deutsch engine: month and weekday names in three
// lengths, moon phases, day endings and the words of numbers.
// Letters outside ASCII are written as a backslash and their decimal code.
#include "LangFormat.h"

namespace talvenor::lang {
namespace {

// Counted from 0, so "m\00228rz" is at 2. The five digits are decimal: 228 is the letter ä. The
// backslash is doubled because \002 alone would be an octal escape to the compiler.
constexpr const char *kMonth5[] = {"januar", "februar", "m\\00228rz", "april",   "mai",      "juni",
                                   "juli",   "august",  "september",  "oktober", "november", "dezember"};
constexpr const char *kMonth4[] = {"jan",  "feb", "m\\00228rz", "apr", "mai", "juni",
                                   "juli", "aug", "sept",       "okt", "nov", "dez"};
// March has no umlaut here, so "mrz" is three plain letters, while both longer lists need a letter
// code for it.
constexpr const char *kMonth3[] = {"jan", "feb", "mrz", "apr", "mai", "jun", "jul", "aug", "sep", "okt", "nov", "dez"};
constexpr const char *kDay4[] = {"sonntag", "montag", "dienstag", "mittwoch", "donnerstag", "freitag", "samstag"};
constexpr const char *kDay3[] = {"son", "mon", "die", "mit", "don", "fre", "sam"};
constexpr const char *kDay2[] = {"so", "mo", "di", "mi", "do", "fr", "sa"};
constexpr const char *kMoonPhase[] = {"Neumond",  "Zunehmende Mondsichel", "Erstes Viertel",  "Zunehmender Mond",
                                      "Vollmond", "Abnehmender Mond",      "Letztes Viertel", "Abnehmende Mondsichel"};
constexpr const char *kDayEnding[] = {"ster", "ter"};
// The position is the number itself, from 0 to 19, so 12 is "zw\00246lf". Putting a word in or
// taking one out would change the number of each word after it.
constexpr const char *kNumber1[] = {"null",           "eins",     "zwei",        "drei",     "vier",
                                    "f\\00252nf",     "sechs",    "sieben",      "acht",     "neun",
                                    "zehn",           "elf",      "zw\\00246lf", "dreizehn", "vierzehn",
                                    "f\\00252nfzehn", "sechzehn", "siebzehn",    "achtzehn", "neunzehn"};
constexpr const char *kNumber2[] = {"zwanzig", "drei\\00223ig", "vierzig", "f\\00252nfzig",
                                    "sechzig", "siebzig",       "achtzig", "neunzig"};
// Runs parallel to kNumber2, so both need the same order and length. The umlaut is stored as
// digits, which changing the case of ASCII letters cannot touch: 252 has to become 220 by hand.
// The ß keeps 223, as Latin-1 has no capital for it.
constexpr const char *kNumber2Capitals[] = {"ZWANZIG", "DREI\\00223IG", "VIERZIG", "F\\00220NFZIG",
                                            "SECHZIG", "SIEBZIG",       "ACHTZIG", "NEUNZIG"};
constexpr const char *kHundred[] = {"hundert"};
constexpr const char *kThousand[] = {"tausend"};

}  // namespace

// The tens are the one list here with a capitals array of its own, passed through
// wordsWithCapitals. The members have to stay in the order WordTables declares them, or the
// designated initialisers do not compile.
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
    .number2 = wordsWithCapitals(kNumber2, kNumber2Capitals),
    .hundred = words(kHundred),
    .thousand = words(kThousand),
    .dayOrdinal = DayOrdinal::Deutsch,
    .numberWords = NumberWords::Deutsch,
    .quotes = {{0x201A, 0x2018}, {0x201E, 0x201C}},
    .indexTopics = kLatinIndexTopics,
};

}  // namespace talvenor::lang
