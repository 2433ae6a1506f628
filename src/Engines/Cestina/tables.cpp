// The word tables of the Cestina engine: month and weekday names in three
// lengths, moon phases, day endings and the words of numbers.
// Letters outside ASCII are written as a backslash and their decimal code.
#include "LangFormat.h"

namespace talvenor::lang {
namespace {

// January comes first and December last, so a month's index is its number less one: "srpen", the
// eighth month, is at 7. The backslash is doubled so that it reaches the string as a character; a
// single one would make the compiler read the digits as an octal escape. Each code has five
// digits, padded with zeros, which keeps it apart from the letters after it: \00250 is U+00FA, so
// the second entry reads "únor".
constexpr const char *kMonth5[] = {"leden",
                                   "\\00250nor",
                                   "b\\00345ezen",
                                   "duben",
                                   "kv\\00283ten",
                                   "\\00269erven",
                                   "\\00269ervenec",
                                   "srpen",
                                   "z\\00225\\00345\\00237",
                                   "\\00345\\00237jen",
                                   "listopad",
                                   "prosinec"};
// June and July are shortened to "čen" and "čec", not cut after three letters: "červen" and
// "červenec" would both become "čer".
constexpr const char *kMonth4[] = {
    "led", "\\00250no",       "b\\00345e",       "dub", "kv\\00283", "\\00269en", "\\00269ec",
    "srp", "z\\00225\\00345", "\\00345\\00237j", "lis", "pro"};
// The same twelve words as kMonth4, in the same order; a change to one abbreviation usually
// belongs in both.
constexpr const char *kMonth3[] = {
    "led", "\\00250no",       "b\\00345e",       "dub", "kv\\00283", "\\00269en", "\\00269ec",
    "srp", "z\\00225\\00345", "\\00345\\00237j", "lis", "pro"};
// The week starts with Sunday: index 0 is "neděle" and index 6 "sobota". The shorter tables below
// keep this order.
constexpr const char *kDay4[] = {"ned\\00283le", "pond\\00283l\\00237", "\\00250ter\\00253",
                                 "st\\00345eda", "\\00269tvrtek",       "p\\00225tek",
                                 "sobota"};
// The customary Czech abbreviations have two letters, so this table and kDay2 hold the same words.
constexpr const char *kDay3[] = {"ne", "po", "\\00250t", "st", "\\00269t", "p\\00225", "so"};
constexpr const char *kDay2[] = {"ne", "po", "\\00250t", "st", "\\00269t", "p\\00225", "so"};
// The eight phases in the order of the cycle, from the new moon at 0 through the full moon at 4 to
// the waning crescent at 7.
constexpr const char *kMoonPhase[] = {"Nov",
                                      "Dor\\00367staj\\00237c\\00237 srpek",
                                      "Prvn\\00237 \\00269tvr\\00357",
                                      "Dor\\00367staj\\00237c\\00237 m\\00283s\\00237c",
                                      "\\00218pln\\00283k",
                                      "Couvaj\\00237c\\00237 m\\00283s\\00237c",
                                      "Posledn\\00237 \\00269tvr\\00357",
                                      "Ub\\00253vaj\\00237c\\00237 srpek"};
// The index is the number itself, from 0 to 19. One and two are in the feminine, "jedna" and
// "dvě".
constexpr const char *kNumber1[] = {"nula",
                                    "jedna",
                                    "dv\\00283",
                                    "t\\00345i",
                                    "\\00269ty\\00345i",
                                    "p\\00283t",
                                    "\\00353est",
                                    "sedm",
                                    "osm",
                                    "dev\\00283t",
                                    "deset",
                                    "jeden\\00225ct",
                                    "dvan\\00225ct",
                                    "t\\00345in\\00225ct",
                                    "\\00269trn\\00225ct",
                                    "patn\\00225ct",
                                    "\\00353estn\\00225ct",
                                    "sedmn\\00225ct",
                                    "osmn\\00225ct",
                                    "devaten\\00225ct"};
// Whole phrases for 100 to 900, at the hundreds digit less one, because the noun changes with the
// count: "sto", "dvě stě", "tři sta", "pět set".
constexpr const char *kHundred[] = {"sto",
                                    "dv\\00283 st\\00283",
                                    "t\\00345i sta",
                                    "\\00269ty\\00345i sta",
                                    "p\\00283t set",
                                    "\\00353est set",
                                    "sedm set",
                                    "osm set",
                                    "dev\\00283t set"};
// 1000 to 9000, again at the digit less one. Two to four take "tisíce", one and five upwards
// "tisíc".
constexpr const char *kThousand[] = {"tis\\00237c",
                                     "dva tis\\00237ce",
                                     "t\\00345i tis\\00237ce",
                                     "\\00269ty\\00345i tis\\00237ce",
                                     "p\\00283t tis\\00237c",
                                     "\\00353est tis\\00237c",
                                     "sedm tis\\00237c",
                                     "osm tis\\00237c",
                                     "dev\\00283t tis\\00237c"};
// One to nine without a zero entry, so five is at 4, where kNumber1 has it at 5. Two is the
// masculine "dva" here.
constexpr const char *kNumberx1[] = {"jedna",      "dva",  "t\\00345i", "\\00269ty\\00345i", "p\\00283t",
                                     "\\00353est", "sedm", "osm",       "dev\\00283t"};
// The tens from 20 to 90, at the tens digit less two: 40 is at 2. Ten and the teens are in
// kNumber1.
constexpr const char *kNumber10[] = {"dvacet",         "t\\00345icet",        "\\00269ty\\00345icet",
                                     "pades\\00225t",  "\\00353edes\\00225t", "sedmdes\\00225t",
                                     "osmdes\\00225t", "devades\\00225t"};
// Capital letters as Unicode code points, each accented one after its base letter, as U+010C after
// U+0043. The closing zero is no letter and has to stay last.
constexpr uint32_t kIndexTopics[] = {
    0x0041, 0x00C1, 0x0042, 0x0043, 0x010C, 0x0044, 0x010E, 0x0045, 0x00C9, 0x011A, 0x0046, 0x0047, 0x0048, 0x0049,
    0x00CD, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x0147, 0x004F, 0x00D3, 0x0050, 0x0051, 0x0052, 0x0158, 0x0053,
    0x0160, 0x0054, 0x0164, 0x0055, 0x00DA, 0x016E, 0x0056, 0x0057, 0x0058, 0x0059, 0x00DD, 0x005A, 0x017D, 0};

}  // namespace

// Designated initializers have to follow the order in which WordTables declares its members. Each
// word has a single form here, hence Forms::One throughout and oneForm set. The quotes give the
// low opening marks, single U+201A and double U+201E, with zero as the second value of each pair.
const WordTables kWordTables = {
    .month5 = words(kMonth5, Forms::One),
    .month4 = words(kMonth4, Forms::One),
    .month3 = words(kMonth3, Forms::One),
    .day4 = words(kDay4, Forms::One),
    .day3 = words(kDay3, Forms::One),
    .day2 = words(kDay2, Forms::One),
    .moonPhase = words(kMoonPhase, Forms::One),
    .number1 = words(kNumber1, Forms::One),
    .hundred = words(kHundred, Forms::One),
    .thousand = words(kThousand, Forms::One),
    .numberx1 = words(kNumberx1, Forms::One),
    .number10 = words(kNumber10, Forms::One),
    .dayOrdinal = DayOrdinal::Dot,
    .numberWords = NumberWords::Cestina,
    .quotes = {{0x201A, 0x0000}, {0x201E, 0x0000}},
    .indexTopics = kIndexTopics,
    .oneForm = true,
};

}  // namespace talvenor::lang
