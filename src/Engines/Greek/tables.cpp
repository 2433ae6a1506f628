// The word tables of the Greek engine: month and weekday names in three
// lengths, moon phases, day endings and the words of numbers.
// Stored as UTF-8.
#include "LangFormat.h"

namespace talvenor::lang {
namespace {

// The words are real Greek letters and not letter codes, so a letter takes two bytes and "Ιαν"
// takes six: a byte count is no letter count. The file has to be saved and compiled as UTF-8 for
// these strings to keep their bytes.
constexpr const char *kMonth5[] = {"Ιανουάριος", "Φεβρουάριος", "Μάρτιος",     "Απρίλιος",  "Μάιος",     "Ιούνιος",
                                   "Ιούλιος",    "Αύγουστος",   "Σεπτέμβριος", "Οκτώβριος", "Νοέμβριος", "Δεκέμβριος"};
constexpr const char *kMonth4[] = {"Ιαν", "Φεβ", "Μαρ", "Απρ", "Μαι", "Ιον", "Ιολ", "Αυγ", "Σεπ", "Οκτ", "Νοε", "Δεκ"};
constexpr const char *kMonth3[] = {"Ιαν",  "Φεβ", "Μαρ", "Απρ", "Μαι", "Ιουν",
                                   "Ιουλ", "Αυγ", "Σεπ", "Οκτ", "Νοε", "Δεκ"};
constexpr const char *kDay4[] = {"Κυριακή", "Δευτέρα", "Τρίτη", "Τετάρτη", "Πέμπτη", "Παρασκευή", "Σάββατο"};
constexpr const char *kDay3[] = {"Κυρ", "Δευ", "Τρι", "Τετ", "Πεμ", "Παρ", "Σαβ"};
// Monday manages with one letter, as no other day begins with Δ. Tuesday and Wednesday both begin
// with Τ, and Thursday and Friday with Π, so these need two.
constexpr const char *kDay2[] = {"Κυ", "Δ", "Τρ", "Τε", "Πε", "Πα", "Σα"};
constexpr const char *kMoonPhase[] = {"New Moon",  "Waxing Crescent", "First Quarter", "Waxing Gibbous",
                                      "Full Moon", "Waning Gibbous",  "Last Quarter",  "Waning Crescent"};
constexpr const char *kDayEnding[] = {"η", "η", "η", "η"};
// The position is the number from 0 to 19; 12 is "δώδεκα".
constexpr const char *kNumber1[] = {"μηδέν",     "ένα",     "δύο",      "τρία",     "τέσσερα",
                                    "πέντε",     "έξι",     "επτά",     "οκτώ",     "εννέα",
                                    "δέκα",      "έντεκα",  "δώδεκα",   "δεκατρία", "δεκατέσσερα",
                                    "δεκαπέντε", "δεκαέξι", "δεκαεπτά", "δεκαοκτώ", "δεκαεννέα"};
// Continues from kNumber1 in steps of ten, so the position is the tens digit minus 2: 40 gives 4 -
// 2 = 2, "σαράντα".
constexpr const char *kNumber2[] = {"είκοσι", "τριάντα",   "σαράντα", "πενήντα",
                                    "εξήντα", "εβδομήντα", "ογδόντα", "εννενήντα"};
constexpr const char *kHundred[] = {"εκατόν"};
constexpr const char *kThousand[] = {"χίλια"};
// The 24 capitals from Α to Ω as code points. The run jumps from 0x03A1 to 0x03A3 because Unicode
// assigns no letter to 0x03A2, so it cannot be replaced by a plain count from first to last. The 0
// ends the list and has to stay last.
constexpr uint32_t kIndexTopics[] = {0x0391, 0x0392, 0x0393, 0x0394, 0x0395, 0x0396, 0x0397, 0x0398, 0x0399,
                                     0x039A, 0x039B, 0x039C, 0x039D, 0x039E, 0x039F, 0x03A0, 0x03A1, 0x03A3,
                                     0x03A4, 0x03A5, 0x03A6, 0x03A7, 0x03A8, 0x03A9, 0};

}  // namespace

// .utf8 belongs with the way the strings above are stored, so the flag and the spelling have to
// change together. The numbers use NumberWords::English, and the two number lists have the split
// that suits it: 0 to 19, then the tens from twenty.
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
    .dayOrdinal = DayOrdinal::FourEndings,
    .numberWords = NumberWords::English,
    .indexTopics = kIndexTopics,
    .utf8 = true,
};

}  // namespace talvenor::lang
