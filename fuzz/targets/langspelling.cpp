// Spelling files: any file indexes within its bounds, suggestions read only
// its entries, and learning its words keeps the user dictionary in order.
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
  engine.mainSpelling.data.assign(payload.begin(), payload.end());
  lang::buildspelldictindex(engine.mainSpelling);
  engine.mainSpelling.loaded = engine.userSpelling.loaded = 1;
  const lang::LangDict &dict = engine.mainSpelling;
  for (size_t slot = 0; slot < dict.index.size() && slot < 64; ++slot) {
    const std::vector<uint32_t> word = lang::entryCharacters(dict, slot);
    List *list = TV_CreateList(app.get(), TAG_END);
    lang::getsuggestions(engine, dict, word, list);
    TV_FreeList(list);
    lang::addspelling(engine, word);
  }
  const lang::LangDict &user = engine.userSpelling;
  for (size_t slot = 1; slot < user.index.size(); ++slot) {
    const std::vector<uint32_t> a = lang::entryCharacters(user, slot - 1), b = lang::entryCharacters(user, slot);
    if (lang::vstricmp(a.data(), a.size(), b.data(), b.size()) > 0) Fail("the user dictionary out of order");
  }
}

}  // namespace talvenor::fuzz
