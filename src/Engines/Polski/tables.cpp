// The word tables of the Polski engine: month and weekday names in three
// lengths, moon phases, day endings and the words of numbers.
// Letters outside ASCII are written as a backslash and their decimal code.
#include "LangFormat.h"

namespace talvenor::lang {
namespace {

// January comes first and December last. An escape takes six characters in the string for one
// letter, so the stored length of a name is not its length in letters.
constexpr const char *kMonth5[] = {
    "stycze\\00324", "luty",           "marzec",         "kwiecie\\00324",    "maj",      "czerwiec",
    "lipiec",        "sierpie\\00324", "wrzesie\\00324", "pa\\00378dziernik", "listopad", "grudzie\\00324"};
// Mixed lengths: luty, sier, wrze and list have four letters and the others three. The October
// entry holds eight characters, yet reads as three letters once its escape is decoded.
constexpr const char *kMonth4[] = {"sty", "luty", "mar",  "kwi",       "maj",  "cze",
                                   "lip", "sier", "wrze", "pa\\00378", "list", "gru"};
constexpr const char *kMonth3[] = {"sty", "lut", "mar", "kwi",       "maj", "cze",
                                   "lip", "sie", "wrz", "pa\\00378", "lis", "gru"};
// Sunday is index 0, so poniedzialek, the Polish Monday, is index 1. The two shorter lists below
// keep the same order.
constexpr const char *kDay4[] = {"niedziela", "poniedzia\\00322ek", "wtorek", "\\00347roda",
                                 "czwartek",  "pi\\00261tek",       "sobota"};
constexpr const char *kDay3[] = {"nie", "pon", "wto", "\\00347rd", "czw", "pi\\00261", "sob"};
constexpr const char *kDay2[] = {"n", "pn", "wt", "\\00347r", "cz", "pi", "so"};
constexpr const char *kMoonPhase[] = {"New Moon",  "Waxing Crescent", "First Quarter", "Waxing Gibbous",
                                      "Full Moon", "Waning Gibbous",  "Last Quarter",  "Waning Crescent"};
// One entry is enough because the same dot follows whatever the day number is; the Slovenian and
// Suomi tables list four endings instead.
constexpr const char *kDayEnding[] = {"."};
// The value is the index, from zero at 0 to nineteen at 19. The teens are words of their own and
// are not put together from a unit and a ten.
constexpr const char *kNumber1[] = {"zero",
                                    "jeden",
                                    "dwa",
                                    "trzy",
                                    "cztery",
                                    "pi\\00281\\00263",
                                    "sze\\00347\\00263",
                                    "siedem",
                                    "osiem",
                                    "dziewi\\00281\\00263",
                                    "dziesi\\00281\\00263",
                                    "jedena\\00347cie",
                                    "dwana\\00347cie",
                                    "trzyna\\00347cie",
                                    "czterna\\00347cie",
                                    "pi\\00281tna\\00347cie",
                                    "szesna\\00347cie",
                                    "siedemna\\00347cie",
                                    "osiemna\\00347cie",
                                    "dziewi\\00281tna\\00347cie"};
// Index is the tens digit less two, so 50 is at index 3. The words are listed whole because their
// endings change: 20, 30 and 40 end differently from 50 and up.
constexpr const char *kNumber2[] = {"dwadzie\\00347cia",
                                    "trzydzie\\00347ci",
                                    "czterdzie\\00347ci",
                                    "pi\\00281\\00263dziesi\\00261t",
                                    "sze\\00347\\00263dziesi\\00261t",
                                    "siedemdziesi\\00261t",
                                    "osiemdziesi\\00261t",
                                    "dziewi\\00281\\00263dziesi\\00261t"};
// Polish has a separate word for each hundred, so there are nine entries and the index is the
// hundreds digit less one: 200 is at index 1 and 500 at index 4.
constexpr const char *kHundred[] = {"sto",
                                    "dwie\\00347cie",
                                    "trzysta",
                                    "czterysta",
                                    "pi\\00281\\00263set",
                                    "sze\\00347\\00263set",
                                    "siedemset",
                                    "osiemset",
                                    "dziewi\\00281\\00263set"};
// Each entry already contains its digit word, so 3000 is index 2 complete and needs nothing from
// kNumber1. The noun changes with the count: one form for 1, a second for 2 to 4 and a third for 5
// to 9. The list stops at nine thousand.
constexpr const char *kThousand[] = {"tysi\\00261c",
                                     "dwa tysi\\00261ce",
                                     "trzy tysi\\00261ce",
                                     "cztery tysi\\00261ce",
                                     "pi\\00281\\00263 tysi\\00281cy",
                                     "sze\\00347\\00263 tysi\\00281cy",
                                     "siedem tysi\\00281cy",
                                     "osiem tysi\\00281cy",
                                     "dziewi\\00281\\00263 tysi\\00281cy"};
// A letter with a mark is a topic of its own right behind its base letter, as 0x0104 is behind
// 0x0041. The closing 0 ends the list.
constexpr uint32_t kIndexTopics[] = {0x0041, 0x0104, 0x0042, 0x0043, 0x0106, 0x0044, 0x0045, 0x0118, 0x0046,
                                     0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x0141, 0x004D, 0x004E,
                                     0x0143, 0x004F, 0x00D3, 0x0050, 0x0051, 0x0052, 0x0053, 0x015A, 0x0054,
                                     0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x017B, 0x0179, 0};

}  // namespace

// The lists pass Forms::Same, except the moon phases with Forms::One; a list added here needs the
// same choice made for it. The nine entries of hundred and of thousand belong with
// NumberWords::Polski, while the other engines here give one word for each.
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
    .numberWords = NumberWords::Polski,
    .quotes = {{0x201A, 0x0000}, {0x201E, 0x0000}},
    .indexTopics = kIndexTopics,
};

}  // namespace talvenor::lang
