// The word tables of the Srpski engine: month and weekday names in three
// lengths, moon phases, day endings and the words of numbers.
// Letters outside ASCII are written as a backslash and their decimal code.
#include "LangFormat.h"

namespace talvenor::lang {
namespace {

// January is index 0 and December index 11, in Latin script like the rest of these tables.
constexpr const char *kMonth5[] = {"januar", "februar", "mart",      "april",   "maj",      "jun",
                                   "jul",    "avgust",  "septembar", "oktobar", "novembar", "decembar"};
constexpr const char *kMonth4[] = {"jan", "feb", "mar", "apr", "maj", "jun", "jul", "avg", "sep", "okt", "nov", "dec"};
constexpr const char *kMonth3[] = {"jan", "feb", "mar", "apr", "maj", "jun", "jul", "avg", "sep", "okt", "nov", "dec"};
constexpr const char *kDay4[] = {"nedelja", "ponedeljak", "utorak", "sreda", "\\00269etvrtak", "petak", "subota"};
constexpr const char *kDay3[] = {"ned", "pon", "uto", "sre", "\\00269et", "pet", "sub"};
constexpr const char *kDay2[] = {"ne", "po", "ut", "sr", "\\00269e", "pe", "su"};
constexpr const char *kMoonPhase[] = {"New Moon",  "Waxing Crescent", "First Quarter", "Waxing Gibbous",
                                      "Full Moon", "Waning Gibbous",  "Last Quarter",  "Waning Crescent"};
// Values 0 to 19 by index. Sounds shift in some teens, 16 being no plain join of 6 and an ending,
// so each is written out.
constexpr const char *kNumber1[] = {"nula",     "jedan",          "dva",        "tri",       "\\00269etiri",
                                    "pet",      "\\00353est",     "sedam",      "osam",      "devet",
                                    "deset",    "jedanaest",      "dvanaest",   "trinaest",  "\\00269etrnaest",
                                    "petnaest", "\\00353esnaest", "sedamnaest", "osamnaest", "devetnaest"};
// The index is the tens digit less two: 50 is index 3, pedeset, which drops the t of pet.
constexpr const char *kNumber2[] = {"dvadeset",       "trideset",   "\\00269etrdeset", "pedeset",
                                    "\\00353ezdeset", "sedamdeset", "osamdeset",       "devedeset"};
constexpr const char *kHundred[] = {"sto"};
// The form of hundred inside a multiple, as in dvesta and trista, where kHundred has the word for
// 100 alone.
constexpr const char *kHundred2[] = {"sta"};
// Serbian changes the noun with the count: hiljadu for one thousand, hiljade after 2 to 4, hiljada
// from 5 on. The three lists must not be swapped, though they differ in one letter.
constexpr const char *kThousand[] = {"hiljadu"};
constexpr const char *kThousand2[] = {"hiljade"};
constexpr const char *kThousand3[] = {"hiljada"};

}  // namespace

// This is the one table here that fills hundred2, thousand2 and thousand3, which go with
// NumberWords::Srpski.
const WordTables kWordTables = {
    .month5 = words(kMonth5),
    .month4 = words(kMonth4),
    .month3 = words(kMonth3),
    .day4 = words(kDay4),
    .day3 = words(kDay3),
    .day2 = words(kDay2),
    .moonPhase = words(kMoonPhase, Forms::One),
    .number1 = words(kNumber1),
    .number2 = words(kNumber2),
    .hundred = words(kHundred),
    .thousand = words(kThousand),
    .hundred2 = words(kHundred2),
    .thousand2 = words(kThousand2),
    .thousand3 = words(kThousand3),
    .dayOrdinal = DayOrdinal::Dot,
    .numberWords = NumberWords::Srpski,
    .quotes = {{0x201A, 0x0000}, {0x201E, 0x0000}},
    .indexTopics = kLatinIndexTopics,
};

}  // namespace talvenor::lang
