// The word tables of the Espanol engine: month and weekday names in three
// lengths, moon phases, day endings and the words of numbers.
// Letters outside ASCII are written as a backslash and their decimal code.
#include "LangFormat.h"

namespace talvenor::lang {
namespace {

// Entry 0 is January and entry 11 December. The size comes from the list, so the compiler does not
// notice a missing name here, nor a lost comma that joins two neighbours into one string.
constexpr const char *kMonth5[] = {"enero", "febrero", "marzo",      "abril",   "mayo",      "junio",
                                   "julio", "agosto",  "septiembre", "octubre", "noviembre", "diciembre"};
// Differs from kMonth3 in one place only: May is written out as "mayo" here and cut to "may"
// there. The digit in an array name is therefore no measure of the length of its words.
constexpr const char *kMonth4[] = {"ene", "feb", "mar", "abr", "mayo", "jun", "jul", "ago", "sep", "oct", "nov", "dic"};
constexpr const char *kMonth3[] = {"ene", "feb", "mar", "abr", "may", "jun", "jul", "ago", "sep", "oct", "nov", "dic"};
// Sunday is entry 0 and Saturday entry 6, and the two shorter weekday lists keep the same order.
// The backslash is doubled so that the string holds a backslash and five digits; written once,
// \002 would be taken as an octal escape.
constexpr const char *kDay4[] = {"domingo", "lunes", "martes", "mi\\00233rcoles", "jueves", "viernes", "s\\00225bado"};
constexpr const char *kDay3[] = {"dom", "lun", "mar", "mi\\00233", "jue", "vie", "s\\00225b"};
// Two letters are enough to tell the days apart: "ma" is Tuesday and "mi" Wednesday. Saturday
// still takes seven characters in memory, because its á is stored as a backslash and five digits.
constexpr const char *kDay2[] = {"do", "lu", "ma", "mi", "ju", "vi", "s\\00225"};
constexpr const char *kMoonPhase[] = {"Luna Nueva", "Creciente Iluminante", "Cuarto Creciente", "Gibosa Iluminante",
                                      "Luna Lena",  "Gibosa Menguante",     "Cuarto Menguante", "Creciente Menguante"};
// The position is the number, and the list runs to 29 instead of 19 because Spanish writes 21 to
// 29 as single words. So 22 is read whole at 22 and is not put together from a word for twenty and
// "dos". The tens in kNumber2 start where this list stops, and the two have to be changed
// together.
constexpr const char *kNumber1[] = {"cero",
                                    "uno",
                                    "dos",
                                    "tres",
                                    "cuatro",
                                    "cinco",
                                    "seis",
                                    "siete",
                                    "ocho",
                                    "nueve",
                                    "diez",
                                    "once",
                                    "doce",
                                    "trece",
                                    "catorce",
                                    "quince",
                                    "diecis\\00233is",
                                    "diecisiete",
                                    "dieciocho",
                                    "diecinueve",
                                    "veinte",
                                    "veintiuno",
                                    "veintid\\00243s",
                                    "veintitr\\00233s",
                                    "veinticuatro",
                                    "veinticinco",
                                    "veintis\\00233is",
                                    "veintisiete",
                                    "veintiocho",
                                    "veintinueve"};
// Parallel to kNumber1: entry n is the same number with a capital first letter. All three lists of
// these words need the same length and order, since a word added to one alone would pair different
// numbers from there on.
constexpr const char *kNumber1Capitalised[] = {"Cero",
                                               "Uno",
                                               "Dos",
                                               "Tres",
                                               "Cuatro",
                                               "Cinco",
                                               "Seis",
                                               "Siete",
                                               "Ocho",
                                               "Nueve",
                                               "Diez",
                                               "Once",
                                               "Doce",
                                               "Trece",
                                               "Catorce",
                                               "Quince",
                                               "Diecis\\00233is",
                                               "Diecisiete",
                                               "Dieciocho",
                                               "Diecinueve",
                                               "Veinte",
                                               "Veintiuno",
                                               "Veintid\\00243s",
                                               "Veintitr\\00233s",
                                               "Veinticuatro",
                                               "Veinticinco",
                                               "Veintis\\00233is",
                                               "Veintisiete",
                                               "Veintiocho",
                                               "Veintinueve"};
// The accented letters are the reason for spelling the capitals out. An accent is held as digits,
// which a change of case on ASCII letters leaves alone, so ó and Ó need different codes: 22 has
// 00243 in kNumber1 and 00211 here, 32 lower.
constexpr const char *kNumber1Capitals[] = {"CERO",
                                            "UNO",
                                            "DOS",
                                            "TRES",
                                            "CUATRO",
                                            "CINCO",
                                            "SEIS",
                                            "SIETE",
                                            "OCHO",
                                            "NUEVE",
                                            "DIEZ",
                                            "ONCE",
                                            "DOCE",
                                            "TRECE",
                                            "CATORCE",
                                            "QUINCE",
                                            "DIECIS\\00233IS",
                                            "DIECISIETE",
                                            "DIECIOCHO",
                                            "DIECINUEVE",
                                            "VEINTE",
                                            "VEINTIUNO",
                                            "VEINTID\\00211S",
                                            "VEINTITR\\00201S",
                                            "VEINTICUATRO",
                                            "VEINTICINCO",
                                            "VEINTIS\\00201IS",
                                            "VEINTISIETE",
                                            "VEINTIOCHO",
                                            "VEINTINUEVE"};
// Starts at thirty, because kNumber1 already reaches 29. A word therefore sits at the tens digit
// minus 3: 70 gives 7 - 3 = 4, "setenta". In the tables that start at twenty the step is 2, so an
// index rule cannot be carried over from them.
constexpr const char *kNumber2[] = {"trienta", "cuarenta", "cincuenta", "sesenta", "setenta", "ochenta", "noventa"};
constexpr const char *kThousand[] = {"mil"};
constexpr const char *kHundred[] = {"cein"};
// The hundreds have a list of their own because some are irregular and cannot be made from the
// digit word: 500 is "quinientos", 700 "setecientos" and 900 "novecientos". The position is the
// hundreds digit minus 1, so 500 is at 5 - 1 = 4.
constexpr const char *kHundred2[] = {"cientos",     "doscientos",  "trescientos", "cuatrocientos", "quinientos",
                                     "seiscientos", "setecientos", "ochocientos", "novecientos"};

}  // namespace

// The numbers up to 29 go in as three arrays, in the order plain, capitalised, capitals; they
// share one type, so the compiler would accept them swapped. There is no .dayEnding, which goes
// with DayOrdinal::Plain, and no .quotes, so both members keep their defaults. The remaining
// members must follow the order of their declaration in WordTables.
const WordTables kWordTables = {
    .month5 = words(kMonth5),
    .month4 = words(kMonth4),
    .month3 = words(kMonth3),
    .day4 = words(kDay4),
    .day3 = words(kDay3),
    .day2 = words(kDay2),
    .moonPhase = words(kMoonPhase, Forms::One),
    .number1 = words(kNumber1, kNumber1Capitalised, kNumber1Capitals),
    .number2 = words(kNumber2),
    .hundred = words(kHundred),
    .thousand = words(kThousand),
    .hundred2 = words(kHundred2),
    .dayOrdinal = DayOrdinal::Plain,
    .numberWords = NumberWords::Espanol,
    .indexTopics = kLatinIndexTopics,
};

}  // namespace talvenor::lang
