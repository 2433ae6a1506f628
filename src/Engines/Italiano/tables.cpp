// The word tables of the Italiano engine: month and weekday names in three
// lengths, moon phases, day endings and the words of numbers.
// Letters outside ASCII are written as a backslash and their decimal code.
#include "LangFormat.h"

namespace talvenor::lang {
namespace {

// January is entry 0. Neighbouring literals without a comma are joined by the compiler without an
// error, which would leave eleven names and put the later months one place too early.
constexpr const char *kMonth5[] = {"gennaio", "febbraio", "marzo",     "aprile",  "maggio",   "giugno",
                                   "luglio",  "agosto",   "settembre", "ottobre", "novembre", "dicembre"};
constexpr const char *kMonth4[] = {"gen", "feb", "mar", "apr", "mag", "giu", "lug", "ago", "set", "ott", "nov", "dic"};
constexpr const char *kMonth3[] = {"gen", "feb", "mar", "apr", "mag", "giu", "lug", "ago", "set", "ott", "nov", "dic"};
constexpr const char *kDay4[] = {"domenica",      "luned\\00236",  "marted\\00236", "mercoled\\00236",
                                 "gioved\\00236", "venerd\\00236", "sabato"};
// A capitals list is needed because the final ì is stored as digits, out of reach of a change of
// case on ASCII letters: 00236 in "marted\00236" becomes 00204 here, 32 lower. Entries pair with
// kDay4 by position, Sunday first.
constexpr const char *kDay4Capitals[] = {"DOMENICA",      "LUNED\\00236",  "MARTED\\00204", "MERCOLED\\00204",
                                         "GIOVED\\00204", "VENERD\\00204", "SABATO"};
constexpr const char *kDay3[] = {"dom", "lun", "mar", "mer", "gio", "ven", "sab"};
constexpr const char *kDay2[] = {"do", "lu", "ma", "me", "gi", "ve", "sa"};
constexpr const char *kMoonPhase[] = {"Luna nuova", "Luna crescente",  "Primo quarto",  "Gobba a ponente",
                                      "Luna piena", "Gobba a levante", "Ultimo quarto", "Luna calante"};
// The last two letters of the ordinals from first to tenth, so the position is the number minus 1:
// 3 is "terzo" and takes "zo" at 2, 8 is "ottavo" and takes "vo" at 7.
constexpr const char *kDayEnding[] = {"mo", "do", "zo", "to", "to", "to", "mo", "vo", "no", "mo"};
constexpr const char *kNumber1[] = {"zero",     "uno",    "due",         "tre",      "quattro",
                                    "cinque",   "sei",    "sette",       "otto",     "nove",
                                    "dieci",    "undici", "dodici",      "tredici",  "quattordici",
                                    "quindici", "sedici", "diciassette", "diciotto", "diciannove"};
// Twenty is entry 0, as kNumber1 covers everything below it: 80 is at 8 - 2 = 6, "ottanta".
constexpr const char *kNumber2[] = {"venti",    "trenta",   "quaranta", "cinquanta",
                                    "sessanta", "settanta", "ottanta",  "novanta"};
constexpr const char *kHundred[] = {"cento"};
constexpr const char *kThousand[] = {"mille"};

}  // namespace

// Only .day4 comes with separate capitals. .quotes is not named and so keeps its default. New
// members must be placed in the order in which WordTables declares them, as designated
// initialisers allow no other.
const WordTables kWordTables = {
    .month5 = words(kMonth5),
    .month4 = words(kMonth4),
    .month3 = words(kMonth3),
    .day4 = wordsWithCapitals(kDay4, kDay4Capitals),
    .day3 = words(kDay3),
    .day2 = words(kDay2),
    .moonPhase = words(kMoonPhase, Forms::One),
    .dayEnding = words(kDayEnding),
    .number1 = words(kNumber1),
    .number2 = words(kNumber2),
    .hundred = words(kHundred),
    .thousand = words(kThousand),
    .dayOrdinal = DayOrdinal::Italiano,
    .numberWords = NumberWords::Italiano,
    .indexTopics = kLatinIndexTopics,
};

}  // namespace talvenor::lang
