// hpatterns ENGINES LANGUAGE...: compiles each language's pattern source in
// the Engines folder into its compiled pattern file with the engines' own
// code, as an engine does on first use, so that the run tree ships both.
// Prints what the engine reports of a source, and the sources that do not
// compile.
#include <cstdio>
#include <string>

#include "LangEngine.h"

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: hpatterns ENGINES LANGUAGE...\n");
    return 2;
  }
  namespace lang = talvenor::lang;
  int status = 0;
  for (int i = 2; i < argc; ++i) {
    const lang::Language language = {argv[i], false, 1, false};
    lang::LangInstance engine;
    engine.language = &language;
    engine.enginesFolder = argv[1];
    std::vector<uint8_t> source;
    if (!lang::readFile(engine, argv[1], lang::fileName(engine, "TextHPatterns"), source)) continue;
    if (!lang::build_hyphen_rules(engine)) {
      std::fprintf(stderr, "hpatterns: the patterns of %s do not compile\n", argv[i]);
      status = 1;
    }
  }
  return status;
}
