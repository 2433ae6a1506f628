// The language engines beside their peers, in-process on both sides, the
// words read and converted before the clock:
// - hyphenation: every all-small-letter word of five letters or more of the
//   British list by the British engine (converted hyph_en_GB) and by
//   libhyphen on the same patterns with the same minima; the same for the
//   German list with the Deutsch patterns. Break points that differ are
//   printed and counted.
// - spelling: every word of the American list and 10,000 seeded
//   misspellings checked by the American engine and by Hunspell
//   (hunspell-en-us); suggestions for 1,000 of the misspellings. Load time
//   and the resident memory each side adds are counted.
#include <benchmark/benchmark.h>
#include <hunspell/hunspell.hxx>
#include <hyphen.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "LangEngine.h"
#include "TalvenorApp_testing.h"

namespace {

namespace fs = std::filesystem;
namespace lang = talvenor::lang;
using Bytes = std::vector<uint8_t>;

// Both sides read their hyphenation patterns from this folder: the engine through enginesFolder,
// libhyphen through the .LibHyphen.dic files. The spelling engine uses it for its dictionaries
// too.
const fs::path kEngines = fs::path(TALVENOR_RUN_DIR) / "Engines";

// Decodes UTF-8 to one value per character, so the size of the result is a letter count, where
// text.size() counts bytes.
std::vector<uint32_t> codes(const std::string &text) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<uint8_t>(text[i]);
    // The lead byte gives the number of continuation bytes; a byte below 0xC0 stands alone.
    const size_t extra = byte < 0xC0 ? 0 : byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
    // The mask narrows with the sequence length: 0x1F, 0x0F or 0x07 for one, two or three
    // continuation bytes. For C3 A9, C3 leaves 3, and 3 << 6 | 0x29 gives 0xE9.
    uint32_t value = byte & (0x3Fu >> extra);
    // The bound on i + k keeps a sequence cut off at the end of the text from reading past it;
    // what was gathered so far is then the value.
    for (size_t k = 1; k <= extra && i + k < text.size(); ++k)
      value = value << 6 | (static_cast<uint8_t>(text[i + k]) & 0x3F);
    out.push_back(extra ? value : byte);
    i += extra + 1;
  }
  return out;
}

// A file that cannot be opened gives an empty vector, just as an empty file does. Blank lines are
// dropped, so callers may take the remainder by a word's size without dividing by zero.
std::vector<std::string> lines(const fs::path &file) {
  std::vector<std::string> all;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) all.push_back(line);
  return all;
}

// Takes the VmRSS figure of Linux's process status, which is in KiB; atol skips the blanks before
// the number. Without such a line the result is 0.
long residentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// Built on the first call and shared by the hyphenation engines, the spelling engine and the
// suggestion list, so the character sets are set up once.
apphandle application() {
  static apphandle app = [] {
    apphandle made = createapprecord();
    made->resourcesfolder = TV_DuplicateString(made, TALVENOR_RUN_DIR);
    InitCharacterSets(made);
    return made;
  }();
  return app;
}

// ------------------------------------------------------------------ hyphenation

struct Hyphenation {
  lang::Language language;
  // Its language pointer refers to the member above, so a Hyphenation must stay at one address
  // once it is filled.
  lang::LangInstance engine;
  HyphenDict *dict = nullptr;
  // Passed to both sides, so that a difference in break points does not come from different
  // minima.
  int left = 2, right = 2;
  std::vector<std::string> words;  // UTF-8, for libhyphen
  std::vector<Bytes> requests;     // the settings command and the word, for the engine
  bool ready = false;
};

// The key must open the line, so LEFTHYPHENMIN does not match a line that begins with
// COMPOUNDLEFTHYPHENMIN. The first match wins.
int fileMinimum(const fs::path &dic, const char *key, int fallback) {
  for (const std::string &line : lines(dic))
    if (line.rfind(key, 0) == 0) return std::atoi(line.c_str() + std::strlen(key));
  return fallback;
}

// Builds the command from the inside out, because each length has to be known before the bytes it
// counts: the four values, then the payload with their size in front, then the command with the
// payload's size in front.
Bytes settingsCommand(uint32_t before, uint32_t after) {
  Bytes data, payload, out{0};
  for (uint32_t value : {5u, before, after, 1u}) lang::appendVnum(data, value);
  lang::appendVnum(payload, 0);
  lang::appendVnum(payload, static_cast<uint32_t>(data.size()));
  payload.insert(payload.end(), data.begin(), data.end());
  lang::appendVnum(out, lang::kTextHyphenLanguage);
  lang::appendVnum(out, 0);
  lang::appendVnum(out, static_cast<uint32_t>(payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

// The breaks as text: the engine's rewritten word, or libhyphen's rating.
std::string engineBreaks(lang::LangInstance &engine, const Bytes &request, size_t letters) {
  Bytes out;
  lang::hyphenate(engine, request, out);
  // One mark for each letter, with '-' where a break may follow it. libhyphenBreaks uses the same
  // form, so the two strings compare directly.
  std::string marks(letters, '.');
  size_t index = 0;
  const uint8_t *cursor = out.data(), *end = out.data() + out.size();
  lang::Item item;
  while (lang::nextItem(cursor, end, item)) {
    // A command seen after index letters marks the letter before it: after two letters of a
    // five-letter word the marks read ".-...". The settings command at the front comes at index 0
    // and is passed over.
    if (item.command && index > 0) marks[index - 1] = '-';
    if (!item.command) ++index;
  }
  return marks;
}

std::string libhyphenBreaks(const Hyphenation &h, const std::string &word, size_t letters) {
  // libhyphen requires a buffer five bytes longer than the word.
  std::vector<char> hyphens(word.size() + 5);
  char **rep = nullptr;
  int *pos = nullptr, *cut = nullptr;
  hnj_hyphen_hyphenate3(h.dict, word.c_str(), static_cast<int>(word.size()), hyphens.data(), nullptr, &rep, &pos, &cut,
                        h.left, h.right, h.left, h.right);
  std::free(rep);
  std::free(pos);
  std::free(cut);
  std::string marks(letters, '.');
  // An odd rating allows a break after the letter and an even one forbids it, so 3 is marked and 4
  // is not. The last letter is left out, as nothing follows it to break from.
  for (size_t i = 0; i + 1 < letters; ++i)
    if (hyphens[i] & 1) marks[i] = '-';
  return marks;
}

// Prepares a language on its first use and returns the same object afterwards, so the benchmark
// pair shares words and minima, and the comparison is printed once. A language that failed to load
// is kept as well and is not tried again.
Hyphenation &hyphenation(const char *name, const char *list) {
  static std::vector<std::unique_ptr<Hyphenation>> made;
  for (auto &h : made)
    if (std::strcmp(h->language.name, name) == 0) return *h;
  // Held by pointer so that growth of the vector moves neither the object nor the language its
  // engine points to.
  auto h = std::make_unique<Hyphenation>();
  h->language = {name, false, 1, false};
  h->engine.app = application();
  h->engine.language = &h->language;
  // Static because the engine keeps only a pointer to the characters, which must outlive this
  // call.
  static std::string engines = kEngines.string();
  h->engine.enginesFolder = engines.c_str();
  const fs::path dic = kEngines / (std::string(name) + ".LibHyphen.dic");
  h->dict = fs::exists(dic) ? hnj_hyphen_load(dic.c_str()) : nullptr;
  lang::load_hyphen_rules(h->engine);
  // Words are gathered only when both sides have patterns; otherwise ready stays false and the
  // benchmarks skip themselves.
  if (h->dict && h->engine.patternsReady) {
    h->left = fileMinimum(dic, "LEFTHYPHENMIN", 2);
    h->right = fileMinimum(dic, "RIGHTHYPHENMIN", 2);
    const Bytes settings = settingsCommand(static_cast<uint32_t>(h->left), static_cast<uint32_t>(h->right));
    for (const std::string &word : lines(fs::path("/usr/share/dict") / list)) {
      const std::vector<uint32_t> characters = codes(word);
      // Counts characters, not bytes: "über" has five bytes but four letters and is left out.
      bool small = characters.size() >= 5;
      // A letter the engine puts in class 1 or below also rules the word out, so both sides get
      // the same words.
      for (uint32_t c : characters) small = small && TV_UnicodeIsLower(c) && lang::unicode_to_class(h->engine, c) > 1;
      if (!small) continue;
      h->words.push_back(word);
      // Each request carries its own copy of the settings, so every call to the engine states the
      // minima.
      Bytes request = settings;
      lang::appendCharacters(request, characters);
      h->requests.push_back(std::move(request));
    }
    int mismatches = 0;
    for (size_t i = 0; i < h->words.size(); ++i) {
      const size_t letters = codes(h->words[i]).size();
      const std::string ours = engineBreaks(h->engine, h->requests[i], letters);
      const std::string theirs = libhyphenBreaks(*h, h->words[i], letters);
      // The count rises only for words that differ, by the short circuit, and goes on past the
      // five that are printed.
      if (ours != theirs && ++mismatches <= 5)
        std::printf("%s: %s engine %s libhyphen %s\n", name, h->words[i].c_str(), ours.c_str(), theirs.c_str());
    }
    std::printf("%s: %zu words, %d with other break points than libhyphen's\n", name, h->words.size(), mismatches);
    h->ready = true;
  }
  made.push_back(std::move(h));
  return *made.back();
}

void hyphenateEngine(benchmark::State &state, const char *name, const char *list) {
  // Runs before the timed loop, so loading, filtering and comparing do not enter the measured
  // time.
  Hyphenation &h = hyphenation(name, list);
  if (!h.ready) return state.SkipWithError("the converted patterns or the word list are missing");
  Bytes out;
  for (auto _ : state)
    for (const Bytes &request : h.requests) {
      lang::hyphenate(h.engine, request, out);
      benchmark::DoNotOptimize(out.data());
    }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * h.requests.size()));
}

void hyphenateLibhyphen(benchmark::State &state, const char *name, const char *list) {
  Hyphenation &h = hyphenation(name, list);
  if (!h.ready) return state.SkipWithError("the converted patterns or the word list are missing");
  // One buffer serves all the words, so that allocation stays out of the timing. With the five
  // extra bytes libhyphen needs, it holds words of up to 251 bytes.
  std::vector<char> hyphens(256);
  for (auto _ : state)
    for (const std::string &word : h.words) {
      char **rep = nullptr;
      int *pos = nullptr, *cut = nullptr;
      hnj_hyphen_hyphenate3(h.dict, word.c_str(), static_cast<int>(word.size()), hyphens.data(), nullptr, &rep, &pos,
                            &cut, h.left, h.right, h.left, h.right);
      benchmark::DoNotOptimize(hyphens.data());
    }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * h.words.size()));
}

BENCHMARK_CAPTURE(hyphenateEngine, British, "British", "british-english")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(hyphenateLibhyphen, British, "British", "british-english")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(hyphenateEngine, Deutsch, "Deutsch", "ngerman")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(hyphenateLibhyphen, Deutsch, "Deutsch", "ngerman")->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------------ spelling

const lang::Language kAmerican{"American", true, 1, true};

// words and blocks run in parallel: the same index gives the same word as UTF-8 for Hunspell and
// as a command string for the engine. The indexes in misspelled are valid for both.
struct Spelling {
  lang::LangInstance engine;
  std::unique_ptr<Hunspell> hunspell;
  std::vector<std::string> words;  // the list and the misspellings
  std::vector<Bytes> blocks;       // the same as command strings
  std::vector<size_t> misspelled;  // indexes of 1,000 misspellings
  double engineLoadMs = 0, hunspellLoadMs = 0;
  long engineKiB = 0, hunspellKiB = 0;
  bool ready = false;
};

Spelling &spelling() {
  static Spelling s = [] {
    Spelling made;
    const std::vector<std::string> list = lines("/usr/share/dict/american-english");
    // An empty list has to stop here, since the remainder by list.size() below would divide by
    // zero.
    if (list.empty() || !fs::exists(kEngines / "American.Spelling") || !fs::exists("/usr/share/hunspell/en_US.dic"))
      return made;
    made.words = list;
    // The fixed seed and the standard's definition of mt19937 give the same misspellings on each
    // run with the same list.
    std::mt19937 random(83);
    for (int i = 0; i < 10000; ++i) {
      std::string word = list[random() % list.size()];
      // C++17 evaluates the right side first, so the letter is drawn before the position;
      // splitting the statement the other way round would change the words. The result can still
      // be a correct word, as "cat" may become "bat".
      word[random() % word.size()] = static_cast<char>('a' + random() % 26);
      // Taken before the push, so the size is the index the new word is about to get.
      if (i < 1000) made.misspelled.push_back(made.words.size());
      made.words.push_back(word);
    }
    for (const std::string &word : made.words) {
      Bytes block;
      lang::appendCharacters(block, codes(word));
      made.blocks.push_back(std::move(block));
    }
    made.engine.app = application();
    // Language and folder both point to static storage, so they stay valid when made is returned
    // from the lambda.
    made.engine.language = &kAmerican;
    static std::string engines = kEngines.string();
    made.engine.enginesFolder = made.engine.dictionariesFolder = engines.c_str();
    using Clock = std::chrono::steady_clock;
    // Read after the words and blocks are built, so their memory is not counted as the engine's.
    long before = residentKiB();
    auto start = Clock::now();
    lang::loadspelling(made.engine);
    made.engineLoadMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    made.engineKiB = residentKiB() - before;
    // A new baseline after the engine's load keeps the engine's memory out of Hunspell's figure.
    before = residentKiB();
    start = Clock::now();
    made.hunspell = std::make_unique<Hunspell>("/usr/share/hunspell/en_US.aff", "/usr/share/hunspell/en_US.dic");
    made.hunspellLoadMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    made.hunspellKiB = residentKiB() - before;
    made.ready = true;
    return made;
  }();
  return s;
}

// A word counts as known when either list has it; the main list is searched only if the user's
// lacks it. Turning the block back into characters happens here, and so within the timed loops.
bool engineKnows(const Spelling &s, const Bytes &block) {
  const std::vector<uint32_t> word = lang::charactersOf(block.data(), block.size());
  return lang::findword(s.engine.userSpelling, word) || lang::findword(s.engine.mainSpelling, word);
}

void countLoad(benchmark::State &state, double ms, long kib) {
  state.counters["load_ms"] = ms;
  state.counters["resident_MiB"] = static_cast<double>(kib) / 1024.0;
}

void checkEngine(benchmark::State &state) {
  Spelling &s = spelling();
  if (!s.ready) return state.SkipWithError("the American word list, its conversion or hunspell-en-us is missing");
  size_t known = 0;
  for (auto _ : state) {
    // Reset on each pass, so the counter reports the words known in one pass, whatever the number
    // of iterations, and can be compared with Hunspell's.
    known = 0;
    for (const Bytes &block : s.blocks) known += engineKnows(s, block);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * s.blocks.size()));
  state.counters["known"] = static_cast<double>(known);
  countLoad(state, s.engineLoadMs, s.engineKiB);
}

void checkHunspell(benchmark::State &state) {
  Spelling &s = spelling();
  if (!s.ready) return state.SkipWithError("the American word list, its conversion or hunspell-en-us is missing");
  size_t known = 0;
  for (auto _ : state) {
    known = 0;
    for (const std::string &word : s.words) known += s.hunspell->spell(word);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * s.words.size()));
  state.counters["known"] = static_cast<double>(known);
  countLoad(state, s.hunspellLoadMs, s.hunspellKiB);
}

void suggestEngine(benchmark::State &state) {
  Spelling &s = spelling();
  if (!s.ready) return state.SkipWithError("the American word list, its conversion or hunspell-en-us is missing");
  // Created after the early return, so a skipped run has no list to free.
  List *list = TV_CreateList(application(), TAG_END);
  size_t offered = 0;
  for (auto _ : state) {
    offered = 0;
    for (size_t index : s.misspelled) {
      const std::vector<uint32_t> word = lang::charactersOf(s.blocks[index].data(), s.blocks[index].size());
      // Some altered words are still correct and get no suggestions. They remain in the items
      // processed, so the rate is for words examined.
      if (engineKnows(s, s.blocks[index])) continue;
      // Cleared once for each word and filled from both dictionaries, so the count below is that
      // word's suggestions from the two together.
      TV_ClearList(list);
      lang::getsuggestions(s.engine, s.engine.mainSpelling, word, list);
      lang::getsuggestions(s.engine, s.engine.userSpelling, word, list);
      offered += static_cast<size_t>(TV_CountNodes(list));
    }
  }
  TV_FreeList(list);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * s.misspelled.size()));
  state.counters["suggestions"] = static_cast<double>(offered);
}

void suggestHunspell(benchmark::State &state) {
  Spelling &s = spelling();
  if (!s.ready) return state.SkipWithError("the American word list, its conversion or hunspell-en-us is missing");
  size_t offered = 0;
  for (auto _ : state) {
    offered = 0;
    for (size_t index : s.misspelled) {
      // The same test as on the engine's side, but by Hunspell's own dictionary, so the two sides
      // may skip different words.
      if (s.hunspell->spell(s.words[index])) continue;
      offered += s.hunspell->suggest(s.words[index]).size();
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * s.misspelled.size()));
  state.counters["suggestions"] = static_cast<double>(offered);
}

BENCHMARK(checkEngine)->Unit(benchmark::kMillisecond);
BENCHMARK(checkHunspell)->Unit(benchmark::kMillisecond);
BENCHMARK(suggestEngine)->Unit(benchmark::kMillisecond);
// Iterations(1) fixes a single pass in place of a count chosen by the library, so this time is one
// sample over the 1,000 words.
BENCHMARK(suggestHunspell)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
