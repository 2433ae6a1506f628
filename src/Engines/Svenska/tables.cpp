// The word tables of the Svenska engine: month and weekday names in three
// lengths, moon phases, day endings and the words of numbers.
// Letters outside ASCII are written as a backslash and their decimal code.
#include "LangFormat.h"

namespace talvenor::lang {
namespace {

constexpr const char *kMonth5[] = {"januari", "februari", "mars",      "april",   "maj",      "juni",
                                   "juli",    "augusti",  "september", "oktober", "november", "december"};
// The same twelve words as kMonth3: a corrected abbreviation has to be entered in both lists.
constexpr const char *kMonth4[] = {"jan", "feb", "mar", "apr", "maj", "jun", "jul", "aug", "sep", "okt", "nov", "dec"};
constexpr const char *kMonth3[] = {"jan", "feb", "mar", "apr", "maj", "jun", "jul", "aug", "sep", "okt", "nov", "dec"};
constexpr const char *kDay4[] = {"s\\00246ndag", "m\\00226ndag", "tisdag",      "onsdag",
                                 "torsdag",      "fredag",       "l\\00246rdag"};
constexpr const char *kDay3[] = {"s\\00246n", "m\\00226n", "tis", "ons", "tor", "fre", "l\\00246r"};
constexpr const char *kDay2[] = {"s\\00246", "m\\00226", "ti", "on", "to", "fr", "l\\00246"};
// Translated, unlike the phases of most engines here, but in the same order: the new moon is index
// 0, the full moon index 4 and the last waning phase index 7.
constexpr const char *kMoonPhase[] = {
    "Nym\\00229ne",   "Tilltagande nym\\00229ne", "F\\00246rsta kvarteret", "Tilltagande halvm\\00229ne",
    "Fullm\\00229ne", "Avtagande fullm\\00229ne", "Sista kvarteret",        "Nedan"};
// Values 0 to 19 by index, with ett at 1. That is also the form Swedish uses before hundra and
// tusen, so no separate word for one is listed as the Norsk tables do.
constexpr const char *kNumber1[] = {"noll",    "ett",        "tv\\00229", "tre",     "fyra",  "fem",   "sex",
                                    "sju",     "\\00229tta", "nio",       "tio",     "elva",  "tolv",  "tretton",
                                    "fjorton", "femton",     "sexton",    "sjutton", "arton", "nitton"};
// The index is the tens digit less two, so 80 is index 6, the entry that starts with an escape.
constexpr const char *kNumber2[] = {"tjugo",  "trettio", "fyrtio",      "femtio",
                                    "sextio", "sjuttio", "\\00229ttio", "nittio"};
constexpr const char *kHundred[] = {"hundra"};
constexpr const char *kThousand[] = {"tusen"};

}  // namespace

// DayOrdinal::Plain goes with no dayEnding list at all, so that member keeps its default. The
// quotes fill the first code of each pair with a low mark and leave the second 0.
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
    .dayOrdinal = DayOrdinal::Plain,
    .numberWords = NumberWords::Svenska,
    .quotes = {{0x201A, 0x0000}, {0x201E, 0x0000}},
    .indexTopics = kLatinIndexTopics,
};

}  // namespace talvenor::lang
