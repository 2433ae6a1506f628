// The Spell Check palette's walk over a whole document: the 200 linked
// frames of the text benchmark's article (seeded paragraphs, 12-point Nimbus
// Roman, a frame a page), one word a page misspelt (its first letter made a
// 'z', which no seeded syllable has), the American engine knowing every
// other word from a word list of the text's words. Timed from the palette's
// open message through Skip at each stop to the end message, in process,
// without a display; every stop is counted and must be one of the
// misspellings.
//
// Beside it, in the same run: hunspell -l over the same text as a plain
// file, whole process, (a) with a dictionary of the same words (what the
// engine knows here; like with like) and (b) with Debian's en_US dictionary,
// to which the seeded words are unknown (it lists nearly every word).
//
// Goal: the walk at most the time of hunspell's process.
//
// Arguments: --rounds=N (default 5); --no-peers leaves hunspell out.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "text/spell_internal.h"
#include "text/text.h"
#include "text_article.h"

namespace {

using namespace talvenor::bench;

constexpr uint16_t kSkip = 3, kMessage = 13, kDoneMessage = 388;

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::string lowered(std::string word) {
  std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::tolower(c); });
  return word;
}

// The letters of a seeded word, without its comma or full stop.
std::string bare(const std::string &word) {
  std::string out;
  for (char c : word)
    if (std::isalpha(static_cast<unsigned char>(c))) out += c;
  return out;
}

// The text's bytes (every item of the seeded text one byte, below 128).
std::vector<uint8_t> itemBytes(Article *article) {
  const talvenor::vlm::TextBytes text = talvenor::vlm::textBytes(article->text);
  return std::vector<uint8_t>(text.items, text.items + text.length);
}

// The first letter of the first whole word of each frame made a 'z'; the
// misspellings made, in order.
std::vector<std::string> misspell(Scene &scene) {
  std::vector<std::string> made;
  auto *data = static_cast<uint8_t *>(TV_MHLock(scene.article()->text)) + TEXTSTREAM_HEADER;
  const std::vector<uint8_t> items = itemBytes(scene.article());
  for (int i = 0; i < kArticleFrames; ++i) {
    Container *container = scene.container(i);
    talvenor::vlm::settleOffsets(scene.article(), container);
    if (!container) continue;
    for (uint32_t at = container->textstart + 1; at + 1 < container->textend && at < items.size(); ++at) {
      if (items[at - 1] != ' ' || !std::isalpha(items[at])) continue;
      data[at] = 'z';
      std::string word;
      for (uint32_t end = at; end < items.size() && std::isalpha(data[end]); ++end)
        word += static_cast<char>(data[end]);
      made.push_back(word);
      break;
    }
  }
  TV_MHUnlock(scene.article()->text);
  return made;
}

// The text as a plain file: its characters, a line a paragraph.
std::string plainText(Article *article) {
  const std::vector<uint8_t> items = itemBytes(article);
  const uint8_t *cursor = items.data();
  auto remaining = static_cast<int32_t>(items.size());
  std::string out;
  talvenor::vlm::TextItem item{};
  while (talvenor::vlm::nextTextItem(cursor, remaining, item)) {
    if (item.character && item.character < 128) out += static_cast<char>(item.character);
    if (!item.character && item.code == TEXT_NEWPARA) out += '\n';
  }
  return out;
}

// The engine's main word list: a length byte and the characters of each
// word, in order without regard to case.
bool writeEngineList(const std::set<std::string> &words) {
  char *path = TV_CreatePath(vlmApp, FOLDER_DICTIONARIES, "American.Spelling");
  if (!path) return false;
  const fs::path file(path);
  TV_FreePath(path);
  std::vector<std::string> sorted(words.begin(), words.end());
  std::sort(sorted.begin(), sorted.end(),
            [](const std::string &a, const std::string &b) { return lowered(a) < lowered(b); });
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  std::ofstream out(file, std::ios::binary);
  for (const std::string &word : sorted) out << static_cast<char>(word.size()) << word;
  return static_cast<bool>(out);
}

void sendToPalette(uint32_t type, uint16_t id) {
  WinMsg message{};
  message.window = talvenor::vlm::spellcheckPalette();
  message.type = type;
  message.id = id;
  message.userdata = TV_GetReqWinAttr(talvenor::vlm::spellcheckPalette(), WINATTR_UserData);
  spellcheck_callback(&message);
}

std::string shownMessage() {
  const auto *text =
      reinterpret_cast<const char *>(TV_GetReqObjAttr(talvenor::vlm::spellcheckPalette(), kMessage, CTRLATTR_String));
  return text ? text : "";
}

// One walk from the document's start; its time and its stops (the words
// selected), or nothing when the palette did not open.
std::optional<double> walk(Document *document, std::vector<std::string> &stops) {
  VLM_ClearTextSelection(document);
  stops.clear();
  Rspell_check();
  if (!talvenor::vlm::spellcheckPalette()) return std::nullopt;
  const char *done = TV_GetString(vlmApp, 101, kDoneMessage);
  const Clock::time_point start = Clock::now();
  sendToPalette(WINMSG_OPEN, 0);
  while (shownMessage() != (done ? done : "")) {
    const auto *select = static_cast<TextSelect *>(TV_FirstNode(document->textselections));
    if (!select || stops.size() > 10000) break;
    const talvenor::vlm::TextBytes text = talvenor::vlm::textBytes(select->text);
    stops.emplace_back(reinterpret_cast<const char *>(text.items) + select->start, select->end - select->start);
    sendToPalette(WINMSG_CONTROL, kSkip);
  }
  const double seconds = since(start);
  close_spellcheck();
  return seconds;
}

// hunspell -l over the file with the dictionary named: its time, and how
// many words it listed.
std::optional<Finished> hunspell(const fs::path &folder, const std::string &dictionary, size_t &listed) {
  const fs::path out = folder / "listed.txt";
  const auto done = runMeasured(folder, "hunspell -d " + dictionary + " -l text.txt", 600, out.string());
  std::ifstream in(out);
  listed = 0;
  for (std::string line; std::getline(in, line);) listed += !line.empty();
  return done;
}

}  // namespace

int main(int argc, char **argv) {
  int rounds = 5;
  bool peers = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::max(1, std::atoi(argv[i] + 9));
    if (std::strcmp(argv[i], "--no-peers") == 0) peers = false;
  }
  Program program;
  if (!program.ready()) return std::fprintf(stderr, "the program did not start, or %s is missing\n", kFontFile), 1;
  Scene scene(kArticleFrames);
  if (!scene.ok()) return std::fprintf(stderr, "no scene\n"), 1;
  const std::vector<std::vector<std::string>> paragraphs = fillFrames(program, scene);
  if (!scene.compose()) return std::fprintf(stderr, "composition failed\n"), 1;
  std::set<std::string> words;
  for (const auto &paragraph : paragraphs)
    for (const std::string &word : paragraph)
      if (const std::string letters = bare(word); !letters.empty()) words.insert(letters);
  const std::vector<std::string> misspelt = misspell(scene);
  if (misspelt.size() != kArticleFrames) return std::fprintf(stderr, "a frame without a word to misspell\n"), 1;
  for (const std::string &word : misspelt)
    if (words.count(word)) return std::fprintf(stderr, "a misspelling %s is a word of the text\n", word.c_str()), 1;
  if (!writeEngineList(words)) return std::fprintf(stderr, "the engine's word list was not written\n"), 1;

  const fs::path folder = program.root() / "spellwalk";
  fs::create_directories(folder);
  std::ofstream(folder / "text.txt") << plainText(scene.article());
  {
    std::ofstream dic(folder / "same.dic"), aff(folder / "same.aff");
    aff << "SET UTF-8\n";
    dic << words.size() << '\n';
    for (const std::string &word : words) dic << word << '\n';
  }
  const size_t textWords = [&] {
    size_t n = 0;
    for (const auto &p : paragraphs) n += p.size();
    return n;
  }();
  std::printf("spellwalk: %d linked frames, %zu words (%zu distinct), one misspelling a frame, load %.2f\n",
              kArticleFrames, textWords, words.size(), loadAverage());

  std::vector<double> walks, same, english;
  size_t sameListed = 0, englishListed = 0;
  const bool withPeers = peers && installed("hunspell");
  if (peers && !withPeers) std::printf("  hunspell is not installed (bench/spellwalk/install-peers.sh): no peer\n");
  for (int round = 0; round < rounds; ++round) {
    std::vector<std::string> stops;
    const std::optional<double> seconds = walk(scene.document(), stops);
    if (!seconds) return std::fprintf(stderr, "the palette did not open\n"), 1;
    if (stops != misspelt) {
      std::fprintf(stderr, "the walk stopped %zu times where %zu misspellings are\n", stops.size(), misspelt.size());
      return 1;
    }
    walks.push_back(*seconds);
    if (!withPeers) continue;
    if (auto done = hunspell(folder, "./same", sameListed)) same.push_back(done->seconds);
    if (auto done = hunspell(folder, "en_US", englishListed)) english.push_back(done->seconds);
  }
  std::printf("  walk, Skip at each of %zu stops: median %.4f s (%.4f to %.4f), %d rounds\n", misspelt.size(),
              median(walks), *std::min_element(walks.begin(), walks.end()),
              *std::max_element(walks.begin(), walks.end()), rounds);
  if (!same.empty())
    std::printf("  hunspell -l, the same words as its dictionary, whole process: median %.4f s, %zu words listed\n",
                median(same), sameListed);
  if (!english.empty())
    std::printf("  hunspell -l, en_US, whole process: median %.4f s, %zu words listed\n", median(english),
                englishListed);
  if (!same.empty())
    std::printf("  walk over hunspell (same words): %.3f (goal at most 1.0)\n", median(walks) / median(same));
  if (!english.empty()) std::printf("  walk over hunspell (en_US): %.3f\n", median(walks) / median(english));
  std::printf("  load %.2f\n", loadAverage());
  return 0;
}
