// Compiled hyphenation patterns (FORM "HYPH" with CLAS and HPAT): any file
// reads within its bounds, and the tables it leaves rate words without
// reading past them.
#include "LangEngine.h"
#include "harness.h"

namespace talvenor::fuzz {

namespace {

const lang::Language kFuzzish = {"Fuzzish", false, 2, false};

}  // namespace

void Run(Bytes payload) {
  lang::LangInstance engine;
  engine.language = &kFuzzish;
  if (!lang::readCompiledPatterns(engine, payload.data(), payload.size())) return;
  engine.patternsTried = engine.patternsReady = 1;
  for (const std::vector<uint32_t> &word :
       {std::vector<uint32_t>{'h', 'y', 'p', 'h', 'e', 'n', 'a', 't', 'i', 'o', 'n'},
        std::vector<uint32_t>{'a', 'b', 'f', 0xFC, 'h', 'r', 't', 'e', 't'}, std::vector<uint32_t>(70, 'e')}) {
    std::vector<uint8_t> marks;
    if (lang::apply_hyphen_rules(engine, word.data(), word.size(), marks) && marks.size() != word.size())
      Fail("marks for other characters than the word's");
  }
}

}  // namespace talvenor::fuzz
