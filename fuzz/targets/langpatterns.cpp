// Language engine pattern sources: compiling any source ends, reads it only
// within its bounds, and writes a compiled form that reads back; words
// rated with it get marks only between their characters.
#include "LangEngine.h"
#include "app_record.h"
#include "harness.h"

namespace talvenor::fuzz {

namespace {

const lang::Language kFuzzish = {"Fuzzish", false, 1, false};

}  // namespace

void Run(Bytes payload) {
  AppRecord app;
  lang::LangInstance engine;
  engine.app = app.get();
  engine.language = &kFuzzish;
  std::vector<uint8_t> compiled;
  if (!lang::compilePatterns(engine, payload.data(), payload.size(), compiled)) return;
  if (!lang::readCompiledPatterns(engine, compiled.data(), compiled.size()))
    Fail("a compiled pattern set does not read back");
  engine.patternsTried = engine.patternsReady = 1;
  const std::vector<uint32_t> word = {'a', 'b', 'c', 'd', 'e', '-', 0xE9, 'f', 'g', 'h', 'i'};
  std::vector<uint8_t> marks;
  if (lang::apply_hyphen_rules(engine, word.data(), word.size(), marks) && marks.size() != word.size())
    Fail("marks for other characters than the word's");
}

}  // namespace talvenor::fuzz
