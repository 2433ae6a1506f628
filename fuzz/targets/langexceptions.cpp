// Hyphenation exception files, in the IFF form or the text form: any file
// loads within its bounds, every entry it leaves reads whole, and the
// dictionary saves and loads back alike.
#include "LangEngine.h"
#include "app_record.h"
#include "harness.h"

namespace talvenor::fuzz {

namespace {

const lang::Language kFuzzish = {"Fuzzish", false, 1, false};
const lang::Language kBytewise = {"Fuzzish", true, 1, true};

}  // namespace

void Run(Bytes payload) {
  AppRecord app;
  const std::string folder = Folder();
  WriteFile("Fuzzish.UserHyphenation", payload);
  for (const lang::Language *language : {&kFuzzish, &kBytewise}) {
    lang::LangInstance engine;
    engine.app = app.get();
    engine.language = language;
    engine.enginesFolder = engine.dictionariesFolder = folder.c_str();
    lang::loadhyphenation(engine);
    const lang::LangDict &dict = engine.userHyphen;
    for (uint32_t offset : dict.index) {
      if (offset >= dict.data.size() || offset + 1 + dict.data[offset] > dict.data.size())
        Fail("an indexed entry past the data");
      const std::vector<uint32_t> word = lang::charactersOf(dict.data.data() + offset + 1, dict.data[offset]);
      std::vector<uint8_t> out;
      if (!word.empty() && !lang::findhyphenexception(engine, dict, word.data(), word.size(), &out, 1, 1))
        Fail("an entry of the dictionary is not found");
      lang::exceptionLine(app.get(), dict.data.data() + offset + 1, dict.data[offset]);
    }
    const std::vector<uint8_t> saved = lang::hyphenDictionaryFile(dict);
    lang::LangDict again;
    WriteFile("Fuzzish.Hyphenation", Bytes(saved.data(), saved.size()));
    lang::loadhyphendict(engine, again, "Fuzzish.Hyphenation");
    if (again.index.size() != dict.index.size()) Fail("a saved dictionary loads back otherwise");
  }
}

}  // namespace talvenor::fuzz
