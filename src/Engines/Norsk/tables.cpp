// The word tables of the Norsk engine: month and weekday names in three
// lengths, moon phases, day endings and the words of numbers.
// Letters outside ASCII are written as a backslash and their decimal code.
#include "LangFormat.h"

namespace talvenor::lang {
namespace {

// Position is the only link between a name and its month: entry 0 is januar and entry 11 desember,
// so an inserted or dropped name shifts the ones after it.
constexpr const char *kMonth5[] = {"januar", "februar", "mars",      "april",   "mai",      "juni",
                                   "juli",   "august",  "september", "oktober", "november", "desember"};
constexpr const char *kMonth4[] = {"jan",  "feb", "mars", "apr", "mai", "juni",
                                   "juli", "aug", "sept", "okt", "nov", "des"};
constexpr const char *kMonth3[] = {"jan", "feb", "mar", "apr", "mai", "jun", "jul", "aug", "sep", "okt", "nov", "des"};
// The week starts on Sunday at index 0 and ends on Saturday at index 6. The doubled backslash
// leaves one backslash and five digits in the string.
constexpr const char *kDay4[] = {"s\\00248ndag", "mandag", "tirsdag", "onsdag", "torsdag", "fredag", "l\\00248rdag"};
constexpr const char *kDay3[] = {"s\\00248n", "man", "tirs", "ons", "tors", "fre", "l\\00248r"};
// One letter is enough except for tirsdag and torsdag, which share their t and take two.
constexpr const char *kDay2[] = {"s", "m", "ti", "o", "to", "f", "l"};
constexpr const char *kMoonPhase[] = {"New Moon",  "Waxing Crescent", "First Quarter", "Waxing Gibbous",
                                      "Full Moon", "Waning Gibbous",  "Last Quarter",  "Waning Crescent"};
// Indexed by the value itself from 0 to 19, so 12 finds tolv.
constexpr const char *kNumber1[] = {"null",    "en",         "to",      "tre",    "fire",   "fem",   "seks",
                                    "sju",     "\\00229tte", "ni",      "ti",     "elleve", "tolv",  "tretten",
                                    "fjorten", "femten",     "seksten", "sytten", "atten",  "nitten"};
// Starts at twenty, so the index is the tens digit less two: 40 has the digit 4 and sits at index
// 2.
constexpr const char *kNumber2[] = {"tjue", "tretti", "f\\00248rti", "femti", "seksti", "sytti", "\\00229tti", "nitti"};
constexpr const char *kHundred[] = {"hundre"};
constexpr const char *kThousand[] = {"tusen"};
// The neuter form of one, beside the en of kNumber1: Norwegian says ett hundre.
constexpr const char *kOne[] = {"ett"};
constexpr const char *kAndWord[] = {"og"};
// 0x00C6, 0x00D8 and 0x00C5 follow Z because the Norwegian alphabet ends with them. The closing 0
// is no letter and has to stay last.
constexpr uint32_t kIndexTopics[] = {0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, 0x0048, 0x0049, 0x004A,
                                     0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053, 0x0054,
                                     0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x00C6, 0x00D8, 0x00C5, 0};

}  // namespace

// Designated initialisers must keep the order in which WordTables declares its members; a member
// left out, such as dayEnding here, takes its default.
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
    .one = words(kOne),
    .andWord = words(kAndWord),
    .dayOrdinal = DayOrdinal::Dot,
    .numberWords = NumberWords::Norsk,
    .quotes = {{0x2019, 0x0000}, {0x00AB, 0x00BB}},
    .indexTopics = kIndexTopics,
};

}  // namespace talvenor::lang
