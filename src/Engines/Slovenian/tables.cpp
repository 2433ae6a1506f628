// The word tables of the Slovenian engine: month and weekday names in three
// lengths, moon phases, day endings and the words of numbers.
// Letters outside ASCII are written as a backslash and their decimal code.
#include "LangFormat.h"

namespace talvenor::lang {
namespace {

constexpr const char *kMonth5[] = {"januar", "februar", "marec",     "april",   "maj",      "junij",
                                   "julij",  "avgust",  "september", "oktober", "november", "december"};
// Holds the same twelve words as kMonth3, so the middle length looks no different from the short
// one; a change to an abbreviation has to be made in both.
constexpr const char *kMonth4[] = {"jan", "feb", "mar", "apr", "maj", "jun", "jul", "avg", "sep", "okt", "nov", "dec"};
constexpr const char *kMonth3[] = {"jan", "feb", "mar", "apr", "maj", "jun", "jul", "avg", "sep", "okt", "nov", "dec"};
constexpr const char *kDay4[] = {"nedelja", "ponedeljek", "torek", "sreda", "\\00269etrtek", "petek", "sobota"};
constexpr const char *kDay3[] = {"ned", "pon", "tor", "sre", "\\00269et", "pet", "sob"};
// The first two letters of each weekday from Sunday on. The Thursday entry spends six characters
// on its first letter, code 269.
constexpr const char *kDay2[] = {"ne", "po", "to", "sr", "\\00269e", "pe", "so"};
constexpr const char *kMoonPhase[] = {"New Moon",  "Waxing Crescent", "First Quarter", "Waxing Gibbous",
                                      "Full Moon", "Waning Gibbous",  "Last Quarter",  "Waning Crescent"};
// DayOrdinal::FourEndings below goes with four entries. Slovenian writes a dot after any ordinal
// number, so the four are equal, but the count still has to be kept.
constexpr const char *kDayEnding[] = {".", ".", ".", "."};
// Values 0 to 19 by index: 4 finds the word that starts with the letter of code 353, and 14 the
// same word with its teen ending.
constexpr const char *kNumber1[] = {"ni\\00269",
                                    "ena",
                                    "dva",
                                    "tri",
                                    "\\00353tiri",
                                    "pet",
                                    "\\00353est",
                                    "sedem",
                                    "osem",
                                    "devet",
                                    "deset",
                                    "enajst",
                                    "dvanajst",
                                    "trinajst",
                                    "\\00353tirinajst",
                                    "petnajst",
                                    "\\00353estnajst",
                                    "sedemnajst",
                                    "osemnajst",
                                    "devetnajst"};
// The index is the tens digit less two, so 60 is index 4 and 90 is index 7.
constexpr const char *kNumber2[] = {"dvajset",         "trideset",   "\\00353tirideset", "petdeset",
                                    "\\00353estdeset", "sedemdeset", "osemdeset",        "devetdeset"};
constexpr const char *kHundred[] = {"sto"};
constexpr const char *kThousand[] = {"tiso\\00269"};

}  // namespace

// Slovenian says the unit before the ten, as in enaindvajset for 21. The tables hold no such
// joined words, so the order of the parts is not to be read from them but rests on the numberWords
// choice.
const WordTables kWordTables = {
    .month5 = words(kMonth5),
    .month4 = words(kMonth4),
    .month3 = words(kMonth3),
    .day4 = words(kDay4),
    .day3 = words(kDay3),
    .day2 = words(kDay2),
    .moonPhase = words(kMoonPhase, Forms::One),
    .dayEnding = words(kDayEnding, Forms::Same),
    .number1 = words(kNumber1),
    .number2 = words(kNumber2),
    .hundred = words(kHundred),
    .thousand = words(kThousand),
    .dayOrdinal = DayOrdinal::FourEndings,
    .numberWords = NumberWords::Slovenian,
    .quotes = {{0x201A, 0x0000}, {0x201E, 0x0000}},
    .indexTopics = kLatinIndexTopics,
};

}  // namespace talvenor::lang
