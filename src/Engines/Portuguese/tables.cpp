// The word tables of the Portuguese engine: the English words of the
// British engine, with Portuguese moon phases.
#include "EnglishWords.h"

namespace talvenor::lang {
namespace {

constexpr const char *kMoonPhase[] = {"Lua Nova",  "Waxing Crescent", "Quarto Crescente", "Waxing Gibbous",
                                      "Lua Cheia", "Waning Gibbous",  "Quarto Minguante", "Waning Crescent"};

}  // namespace

const WordTables kWordTables = english::tables(words(kMoonPhase, Forms::One));

}  // namespace talvenor::lang
