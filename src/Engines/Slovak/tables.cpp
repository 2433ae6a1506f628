// The word tables of the Slovak engine: the English words, as the British engine lists them.
#include "EnglishWords.h"

namespace talvenor::lang {

const WordTables kWordTables = english::tables(words(english::kMoonPhase, Forms::One));

}  // namespace talvenor::lang
