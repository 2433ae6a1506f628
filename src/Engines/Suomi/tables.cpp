// The word tables of the Suomi engine: month and weekday names in three
// lengths, moon phases, day endings and the words of numbers.
// Letters outside ASCII are written as a backslash and their decimal code.
#include "LangFormat.h"

namespace talvenor::lang {
namespace {

// The full names all end in kuu, the word for month, which the two shorter lists drop.
constexpr const char *kMonth5[] = {"tammikuu",       "helmikuu", "maaliskuu", "huhtikuu", "toukokuu",  "kes\\00228kuu",
                                   "hein\\00228kuu", "elokuu",   "syyskuu",   "lokakuu",  "marraskuu", "joulukuu"};
// Lengths vary from three to five letters: tam and hel have three, syys and loka four, and the
// July entry five once its escape is decoded.
constexpr const char *kMonth4[] = {"tam",         "hel", "maa",  "huh",  "tou", "kes\\00228",
                                   "hein\\00228", "elo", "syys", "loka", "mar", "jou"};
// Cutting to three letters stops before the escaped letter in June and July, so these entries are
// plain ASCII.
constexpr const char *kMonth3[] = {"tam", "hel", "maa", "huh", "tou", "kes", "hei", "elo", "syy", "lok", "mar", "jou"};
constexpr const char *kDay4[] = {"sunnuntai", "maanantai", "tiistai", "keskiviikko",
                                 "torstai",   "perjantai", "lauantai"};
constexpr const char *kDay3[] = {"sun", "maa", "tii", "kes", "tor", "per", "lau"};
constexpr const char *kDay2[] = {"su", "ma", "ti", "ke", "to", "pe", "la"};
constexpr const char *kMoonPhase[] = {"New Moon",  "Waxing Crescent", "First Quarter", "Waxing Gibbous",
                                      "Full Moon", "Waning Gibbous",  "Last Quarter",  "Waning Crescent"};
// Finnish ends an ordinal number with the last letter of the spoken word: ensimmainen and toinen
// give 1:n and 2:n, kolmas and neljas give 3:s and 4:s. The entries stand in that order.
constexpr const char *kDayEnding[] = {":n", ":n", ":s", ":s"};
// Runs parallel to kDayEnding, since wordsWithCapitalised takes both lists: entry 2 is :s there
// and :S here, and a change to one needs the same change in the other.
constexpr const char *kDayEndingCapitalised[] = {":N", ":N", ":S", ":S"};
// Indexed by value from 0 to 19. From 11 to 19 the word is the unit followed by toista, so 13 is
// kolme and toista.
constexpr const char *kNumber1[] = {"nolla",
                                    "yksi",
                                    "kaksi",
                                    "kolme",
                                    "nelj\\00228",
                                    "viisi",
                                    "kuusi",
                                    "seitsem\\00228n",
                                    "kahdeksan",
                                    "yhdeks\\00228n",
                                    "kymmenen",
                                    "yksitoista",
                                    "kaksitoista",
                                    "kolmetoista",
                                    "nelj\\00228toista",
                                    "viisitoista",
                                    "kuusitoista",
                                    "seitsem\\00228ntoista",
                                    "kahdeksantoista",
                                    "yhdeks\\00228ntoista"};
// The index is the tens digit less two; each word is the unit followed by the word for tens, as 50
// at index 3 starts with viisi.
constexpr const char *kNumber2[] = {"kaksikymment\\00228",       "kolmekymment\\00228",
                                    "nelj\\00228kymment\\00228", "viisikymment\\00228",
                                    "kuusikymment\\00228",       "seitsem\\00228nkymment\\00228",
                                    "kahdeksankymment\\00228",   "yhdeks\\00228nkymment\\00228"};
// Must keep the order and the length of kNumber2, with which wordsWithCapitals pairs it: index 0
// is twenty in both.
constexpr const char *kNumber2Capitals[] = {"Kaksikymment\\00196",       "kolmekymment\\00196",
                                            "nelj\\00228kymment\\00196", "viisikymment\\00196",
                                            "kuusikymment\\00196",       "seitsem\\00228nkymment\\00196",
                                            "kahdeksankymment\\00196",   "yhdeks\\00228nkymment\\00196"};
constexpr const char *kHundred[] = {"sata"};
constexpr const char *kThousand[] = {"tuhat"};

}  // namespace

// The number words use NumberWords::English, so these lists have to fit that scheme with one word
// each for hundred and thousand. No quotes are given, so that member keeps its default.
const WordTables kWordTables = {
    .month5 = words(kMonth5),
    .month4 = words(kMonth4),
    .month3 = words(kMonth3),
    .day4 = words(kDay4),
    .day3 = words(kDay3),
    .day2 = words(kDay2),
    .moonPhase = words(kMoonPhase, Forms::One),
    .dayEnding = wordsWithCapitalised(kDayEnding, kDayEndingCapitalised),
    .number1 = words(kNumber1),
    .number2 = wordsWithCapitals(kNumber2, kNumber2Capitals),
    .hundred = words(kHundred),
    .thousand = words(kThousand),
    .dayOrdinal = DayOrdinal::FourEndings,
    .numberWords = NumberWords::English,
    .indexTopics = kLatinIndexTopics,
};

}  // namespace talvenor::lang
