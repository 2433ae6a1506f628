// A document saved and opened beside Scribus 1.5.8, in one run, the same
// seeded text on both sides: the 200 linked frames of paragraphs of the
// text benchmark, composed, saved as a native file (the iff-doc filter)
// and opened again from it, each --rounds times; Scribus lays the same text
// out in 200 linked frames without a window, saves it as its own file and
// opens it again as many times, timed inside its script (its start and the
// document's set-up left out). The sizes of both files are reported. Scribus
// does not flush its file to the disk; this side's saves are timed as the
// product makes them (durable, the headline) and, beside, with the file
// layer's flushes left out through its test hook (never in the product).
// Goal: save and open each at least 10 times faster than Scribus.
//
// Arguments: --rounds=N (default 10); --no-peers times this side alone.
// bench/text/install-peers.sh installs Scribus; when it is missing or
// cannot run here, that is reported.
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "pages/pages.h"
#include "text/text.h"
#include "TalvenorOS_testing.h"
#include "text_article.h"

namespace {

using namespace talvenor::bench;

struct Side {
  Figure save, load;
  Figure unflushed;  // the same saves with the file layer's flushes left out
  uintmax_t bytes = 0;
};

void printSide(const char *name, const Side &side) {
  std::printf("%s\n", name);
  print("save", side.save);
  print("open", side.load);
  if (!side.unflushed.seconds.empty()) print("save without flushes", side.unflushed);
  if (side.bytes) std::printf("  %-30s %ju bytes\n", "file", side.bytes);
}

// The characters of an article's text (its commands may be written
// otherwise, a size equal to the default left out).
std::vector<uint32_t> characters(Article *article) {
  std::vector<uint32_t> out;
  if (!article || !article->text) return out;
  const auto *data = static_cast<const uint8_t *>(TV_MHLock(article->text));
  int32_t left = 0;
  std::memcpy(&left, data, sizeof left);
  const uint8_t *cursor = data + sizeof left;
  talvenor::vlm::TextItem item;
  while (talvenor::vlm::nextTextItem(cursor, left, item))
    if (item.character) out.push_back(item.character);
  TV_MHUnlock(article->text);
  return out;
}

// What an opened document lacks of the saved one: its last page, or its
// article's characters; empty when it has both.
std::string lacks(Document *opened, const Scene &scene) {
  if (!VLM_FindPage(&opened->le, kArticleFrames)) return "page " + std::to_string(kArticleFrames);
  auto *article = static_cast<Article *>(TV_FirstNode(opened->le.articles));
  const std::vector<uint32_t> saved = characters(scene.article());
  if (saved.empty() || characters(article) != saved) return "the article's characters";
  return {};
}

// A flush the operating-system layer is handed instead of fsync while the
// unflushed saves run: it asks nothing of the disk.
int noFlush(int) { return 0; }

// The saves again into the same file with the file layer's flushes (of the
// file and of its folder) left out through the layer's test hook: what a
// save costs without them, for comparison with a peer that does not flush.
// The product always flushes; the hook is the benchmark's alone.
Figure unflushedSaves(Scene &scene, const fs::path &file, int rounds) {
  Figure figure;
  figure.pages = kArticleFrames;
  const std::string save = "SaveDocument FILE \"" + file.string() + "\" FILTER iff-doc FORCE NOSTATUS";
  const OSTestFileCalls calls{nullptr, noFlush, nullptr, nullptr};
  OS_TestSetFileCalls(&calls);
  std::string error;
  for (int round = 0; round < rounds; ++round) {
    CurDocument = scene.document();
    const Clock::time_point start = Clock::now();
    if (!Program::run(save, &error)) break;
    figure.add(since(start));
  }
  OS_TestSetFileCalls(nullptr);
  return figure;
}

// Saves the scene's document and opens the file again, `rounds` times
// each; the opened documents are closed untimed.
Side ours(const Program &program, Scene &scene, int rounds) {
  Side side;
  side.save.pages = side.load.pages = kArticleFrames;
  const fs::path file = program.root() / "vellumet.vlm";
  const std::string save = "SaveDocument FILE \"" + file.string() + "\" FILTER iff-doc FORCE NOSTATUS";
  const std::string open = "OpenDocument FILE \"" + file.string() + "\" FILTER iff-doc NOSTATUS";
  std::string error;
  for (int round = 0; round < rounds; ++round) {
    CurDocument = scene.document();
    const Clock::time_point start = Clock::now();
    if (!Program::run(save, &error)) {
      side.save.note = side.load.note = "SaveDocument failed: " + error;
      return side;
    }
    side.save.add(since(start));
  }
  side.bytes = fileSize(file);
  side.unflushed = unflushedSaves(scene, file, rounds);
  for (int round = 0; round < rounds; ++round) {
    CurDocument = scene.document();
    const Clock::time_point start = Clock::now();
    if (!Program::run(open, &error)) {
      side.load.note = "OpenDocument failed: " + error;
      return side;
    }
    side.load.add(since(start));
    if (!CurDocument || CurDocument == scene.document()) {
      side.load.note = "OpenDocument made no document";
      side.load.seconds.clear();
      return side;
    }
    if (const std::string missing = lacks(CurDocument, scene); !missing.empty()) {
      side.load.note = "the opened document lacks " + missing;
      side.load.seconds.clear();
    }
    VLM_DeleteDocument(CurDocument);
    if (!side.load.note.empty()) return side;
  }
  CurDocument = scene.document();
  return side;
}

// Scribus saves into one file `rounds` times, then opens and closes it as
// often; the seconds of each, one a line, and the file's size.
Side scribus(const fs::path &folder, const std::vector<std::vector<std::string>> &paragraphs, int rounds) {
  Side side;
  side.save.pages = side.load.pages = kArticleFrames;
  if (!installed("scribus")) {
    side.save.note = side.load.note = "scribus is not installed (bench/text/install-peers.sh)";
    return side;
  }
  const std::string count = std::to_string(rounds);
  const std::string script = scribusFrames(folder, kArticleFrames, paragraphs) + scribusSetText() +
                             "timed('save.txt', " + count +
                             ", lambda: scribus.saveDocAs(out('scribus.sla')))\n"
                             "scribus.closeDoc()\n"
                             "timed('load.txt', " +
                             count + ", lambda: scribus.openDoc(out('scribus.sla')), scribus.closeDoc)\n";
  const bool ran = runScribus(folder, script);
  for (double s : numbersIn(folder / "save.txt")) side.save.add(s);
  for (double s : numbersIn(folder / "load.txt")) side.load.add(s);
  side.bytes = fileSize(folder / "scribus.sla");
  if (side.save.seconds.empty()) side.save.note = scribusFailure(ran);
  if (side.load.seconds.empty()) side.load.note = scribusFailure(ran);
  return side;
}

// A home folder of the run's own, made before the program starts and
// removed after it ends: the backups a save keeps go under the home folder,
// and a benchmark leaves nothing in the user's.
class Home {
 public:
  Home() {
    char pattern[] = "/tmp/talvenor-bench-docfile-home-XXXXXX";
    if (!mkdtemp(pattern)) return;
    folder_ = pattern;
    setenv("HOME", pattern, 1);
  }
  ~Home() {
    std::error_code ignored;
    if (!folder_.empty()) fs::remove_all(folder_, ignored);
  }
  Home(const Home &) = delete;
  Home &operator=(const Home &) = delete;
  bool ready() const { return !folder_.empty(); }

 private:
  fs::path folder_;
};

void times(const char *what, const Figure &ours, const Figure &peer) {
  if (ours.median() > 0 && peer.median() > 0) std::printf("  %-30s %.1f\n", what, peer.median() / ours.median());
}

}  // namespace

int main(int argc, char **argv) {
  int rounds = 10;
  bool peers = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::max(1, std::atoi(argv[i] + 9));
    if (std::strcmp(argv[i], "--no-peers") == 0) peers = false;
  }
  const Home home;
  if (!home.ready()) return std::fprintf(stderr, "no temporary home folder\n"), 1;
  Program program;
  if (!program.ready()) {
    std::fprintf(stderr, "the program did not start, or %s is missing\n", kFontFile);
    return 1;
  }
  std::printf("docfile: %d linked frames of seeded paragraphs, saved and opened %d times\n", kArticleFrames, rounds);
  Scene scene(kArticleFrames);
  if (!scene.ok()) return std::printf("  no scene\n"), 1;
  const std::vector<std::vector<std::string>> paragraphs = fillFrames(program, scene);
  if (!scene.compose()) return std::printf("  composition failed\n"), 1;
  const Side here = ours(program, scene, rounds);
  const fs::path folder = program.root() / "scribus";
  fs::create_directories(folder);
  Side peer;
  if (peers)
    peer = scribus(folder, paragraphs, rounds);
  else
    peer.save.note = peer.load.note = "--no-peers";
  printSide("Vellumet5 (iff-doc)", here);
  printSide("Scribus 1.5.8 (.sla)", peer);
  times("save: times faster than Scribus", here.save, peer.save);
  times("unflushed save: times faster", here.unflushed, peer.save);
  times("open: times faster than Scribus", here.load, peer.load);
  return 0;
}
