// The word tables of the Esperanto engine: month and weekday names in three
// lengths, moon phases, day endings and the words of numbers.
// Letters outside ASCII are written as a backslash and their decimal code.
#include "LangFormat.h"

namespace talvenor::lang {
namespace {

constexpr const char *kMonth5[] = {"januaro", "februaro",      "marto",     "aprilo",  "majo",     "junio",
                                   "julio",   "a\\00365gusto", "septembro", "oktobro", "novembro", "decembro"};
constexpr const char *kMonth4[] = {"jan", "feb",       "mar", "apr", "maj", "jun",
                                   "jul", "a\\00365g", "sep", "okt", "nov", "dec"};
constexpr const char *kMonth3[] = {"jan", "feb",       "mar", "apr", "maj", "jun",
                                   "jul", "a\\00365g", "sep", "okt", "nov", "dec"};
// The codes here go beyond 255 (265 is ĉ, 309 ĵ and 365 ŭ), so none of these letters would fit in
// a single byte of text. The five-digit form holds them in a plain char string.
constexpr const char *kDay4[] = {"diman\\00265o",     "lundo",    "mardo", "merkredo",
                                 "\\00309a\\00365do", "vendredo", "sabato"};
constexpr const char *kDay3[] = {"dim", "lun", "mar", "mer", "\\00309a\\00365", "ven", "sab"};
// Holds the same words as kDay3, three letters each, so a correction to one list has to be made in
// the other as well.
constexpr const char *kDay2[] = {"dim", "lun", "mar", "mer", "\\00309a\\00365", "ven", "sab"};
constexpr const char *kMoonPhase[] = {
    "nova luno",  "kreskanta lunarko",           "unua kvarono", "kreskanta \\00349velluno",
    "plena luno", "malkreskanta \\00349velluno", "lasta kvaron", "malkreskanta lunarko"};
// Four equal endings, one for each place that goes with DayOrdinal::FourEndings in the table
// below.
constexpr const char *kDayEnding[] = {"a", "a", "a", "a"};
constexpr const char *kHundred[] = {"cent"};
constexpr const char *kThousand[] = {"mil"};
constexpr const char *kTen[] = {"dek"};
// Only the digits 0 to 9 are listed. Esperanto builds its tens from a digit and "dek", as in
// "dudek" for 20, so kTen takes the place of a list of tens.
constexpr const char *kNumber1[] = {"nulo", "unu", "du", "tri", "kvar", "kvin", "ses", "sep", "ok", "naux"};
// Capital letters as Unicode code points in alphabetical order, each accented one right after its
// base letter: 0x0108 (Ĉ) follows 0x0043 (C). Q, W, X and Y are absent, as Esperanto does not use
// them. The closing 0 is no letter but the end mark, so new letters go before it.
constexpr uint32_t kIndexTopics[] = {0x0041, 0x0042, 0x0043, 0x0108, 0x0044, 0x0045, 0x0046, 0x0047, 0x011C, 0x0048,
                                     0x0124, 0x0049, 0x004A, 0x0134, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050,
                                     0x0052, 0x0053, 0x015C, 0x0054, 0x0055, 0x016C, 0x0056, 0x005A, 0};

}  // namespace

// Every list is passed with Forms::One, in step with .oneForm at the end. .number2 is left out and
// keeps its default.
const WordTables kWordTables = {
    .month5 = words(kMonth5, Forms::One),
    .month4 = words(kMonth4, Forms::One),
    .month3 = words(kMonth3, Forms::One),
    .day4 = words(kDay4, Forms::One),
    .day3 = words(kDay3, Forms::One),
    .day2 = words(kDay2, Forms::One),
    .moonPhase = words(kMoonPhase, Forms::One),
    .dayEnding = words(kDayEnding, Forms::One),
    .number1 = words(kNumber1, Forms::One),
    .hundred = words(kHundred, Forms::One),
    .thousand = words(kThousand, Forms::One),
    .ten = words(kTen, Forms::One),
    .dayOrdinal = DayOrdinal::FourEndings,
    .numberWords = NumberWords::Esperanto,
    .indexTopics = kIndexTopics,
    .oneForm = true,
};

}  // namespace talvenor::lang
