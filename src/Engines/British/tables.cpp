// The word tables of the British engine: the English words.
#include "EnglishWords.h"

namespace talvenor::lang {

const WordTables kWordTables = english::tables(words(english::kMoonPhase, Forms::One));

}  // namespace talvenor::lang
