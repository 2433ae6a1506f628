// Typing into the 200 linked frames of the text benchmark's article (12-point
// Nimbus Roman, justified, a 6.5 by 9 inch frame a page) in a 1200 by 900
// document window at 100 % without a display, the text tool active:
//
//   typing   a burst of 8 keys ("cat", a space, a double quote, "d" and two
//            hyphens, so that smart quotes and the dash run) typed after a
//            space at the start of the text, of frame 100 and of frame 200's
//            last line, each shown in the window; timed from the first key
//            through the tick that sends the burst to the redrawn line, and
//            reported per key;
//   INSERT   beside it, the command line the burst recorded run as a script
//            runs it, with the same composition and redraw;
//   Scribus  1.5.8 inserting the same text at the same places of the same
//            text in 200 linked frames and laying out the frame of the place,
//            timed inside its script under xvfb-run, once a run.
//
// Goals: typing at most 1.2 times the INSERT at each place; the end's time a
// key at most 1.5 times the start's; at most a tenth of Scribus's a burst.
// Each round types a burst and runs the line at every place, each undone
// after; the medians are the figures.
//
// Arguments: --rounds=N (default 15); --no-peers leaves Scribus out.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "TalvenorApp_testing.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "host_testing.h"
#include "text/text.h"
#include "text_article.h"
#include "windows/windows.h"

namespace {

using namespace talvenor::bench;
namespace driver = talvenor::host::test;

constexpr int kWidth = 1200, kHeight = 900, kTickMs = 150;
constexpr const char *kBurst = "cat \"d--";
constexpr size_t kBurstKeys = 8;

// One item of the text: its offset, and a character or a command's code.
struct Item {
  uint32_t offset = 0;
  uint32_t character = 0;  // 0: a command
  uint32_t code = 0;
};

std::vector<Item> itemsOf(Article *article) {
  std::vector<Item> items;
  auto *data = static_cast<const uint8_t *>(TV_MHLock(article->text));
  int32_t length = 0;
  std::memcpy(&length, data, sizeof length);
  const uint8_t *items0 = data + sizeof length, *cursor = items0;
  int32_t remaining = length;
  uint32_t value = 0;
  while (remaining > 0) {
    Item item{static_cast<uint32_t>(cursor - items0)};
    if (!TV_GetVNumL(&cursor, &remaining, &value)) break;
    if (value != 0) {
      item.character = value;
    } else {
      uint32_t flags = 0, size = 0;
      if (!TV_GetVNumL(&cursor, &remaining, &item.code) || !TV_GetVNumL(&cursor, &remaining, &flags) ||
          !TV_GetVNumL(&cursor, &remaining, &size) || static_cast<int32_t>(size) > remaining)
        break;
      cursor += size;
      remaining -= static_cast<int32_t>(size);
    }
    items.push_back(item);
  }
  TV_MHUnlock(article->text);
  return items;
}

int32_t textLength(Article *article) {
  int32_t length = 0;
  std::memcpy(&length, TV_MHLock(article->text), sizeof length);
  TV_MHUnlock(article->text);
  return length;
}

// A place typed at: the offset just after a space, the frame (0-based) and
// its page, and the place as Scribus counts it (characters and paragraph
// ends before it).
struct Place {
  const char *name;
  int frame;
  uint32_t offset = 0;
  int32_t story = 0;
};

// After the first space at or after `from` (or, `backwards`, the last
// before it).
bool findPlace(const std::vector<Item> &items, uint32_t from, bool backwards, Place &place) {
  int32_t story = 0;
  std::optional<std::pair<uint32_t, int32_t>> found;
  for (size_t i = 0; i + 1 < items.size(); ++i) {
    const Item &item = items[i];
    if (item.character || item.code == TEXT_NEWPARA) ++story;
    if (item.character != ' ') continue;
    if (backwards ? item.offset >= from : item.offset < from) continue;
    found = std::make_pair(items[i + 1].offset, story);
    if (!backwards) break;
  }
  if (!found) return false;
  place.offset = found->first;
  place.story = found->second;
  return true;
}

// The characters from `offset` up to `end`, as a Python string literal.
std::string pythonText(const std::vector<Item> &items, uint32_t offset, uint32_t end) {
  std::string literal = "'";
  for (const Item &item : items) {
    if (item.offset < offset || item.offset >= end || !item.character) continue;
    char code[16];
    std::snprintf(code, sizeof code, "\\u%04x", item.character);
    literal += item.character < 0x80 && item.character != '\'' && item.character != '\\'
                   ? std::string(1, static_cast<char>(item.character))
                   : std::string(code);
  }
  return literal + "'";
}

class Window {
 public:
  explicit Window(Scene &scene) : scene_(scene) {
    window_ = VLM_TestOpenDWindow(scene.document(), kWidth, kHeight, 1000);
    host_ = window_ ? static_cast<talvenor::host::Window *>(window_->window->hostwindow) : nullptr;
    if (!host_) return;
    driver::SetClockMode(driver::ClockMode::Manual);
    if (!Program::run("SetToolMode TEXT")) host_ = nullptr;
    TV_RevealWindow(window_->window);
    TV_SetWindowAttr(window_->window, WINATTR_Focus, 1, TAG_END);
    driver::RunUntilIdle();
  }
  ~Window() {
    if (window_) VLM_TestCloseDWindow(window_);
  }
  Window(const Window &) = delete;
  Window &operator=(const Window &) = delete;
  bool ok() const { return host_ != nullptr; }

  // The caret at the place, its page shown; untimed.
  void caretAt(const Place &place) {
    Document *document = scene_.document();
    VLM_ClearTextSelection(document);
    TextEdit *edit = createtextedit_ARTICLE(scene_.article());
    if (edit) {
      VLM_TextEditEvent(edit, TEE_ADDTEXTSELECT, TEETAG_Start, place.offset, TEETAG_End, place.offset, TAG_END);
      TV_MFree(edit);
    }
    VLM_GetTSPositions(document);
    Program::run("Display PAGE " + std::to_string(place.frame + 1));
    driver::RunUntilIdle();
  }

  // The burst typed, sent at the tick and drawn: seconds.
  double type() {
    const Clock::time_point start = Clock::now();
    driver::TypeText(host_, kBurst, 0);
    driver::RunUntilIdle();
    driver::AdvanceClock(kTickMs);
    driver::RunUntilIdle();
    return since(start);
  }
  bool sent() const { return window_->typingcount == 0; }

  // The lines, run as a script runs them, and drawn: seconds.
  static double insert(const std::vector<std::string> &lines) {
    const Clock::time_point start = Clock::now();
    for (const std::string &line : lines) Program::run(line);
    driver::RunUntilIdle();
    return since(start);
  }

  static void undo() {
    Program::run("Undo");
    driver::RunUntilIdle();
  }

  // The lines one burst records.
  std::vector<std::string> recordedBurst() {
    Program::run("StartRecording");
    type();
    List *macro = TV_CreateAppMacro(vlmApp);
    std::string text(static_cast<size_t>(TV_MacroLength(macro)) + 1, '\0');
    text.resize(static_cast<size_t>(TV_ExtractMacro(macro, text.data(), static_cast<int32_t>(text.size()))));
    TV_FreeMacro(macro);
    TV_SetAppAttr(vlmApp, APPATTR_RecordMacro, 0, TAG_END);
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find_first_of("\r\n", at);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(at, end - at);
      if (!line.empty() && strncasecmp(line.c_str(), "STARTRECORDING", 14) != 0) lines.push_back(line);
      at = end + 1;
    }
    return lines;
  }

 private:
  Scene &scene_;
  DWindow *window_ = nullptr;
  talvenor::host::Window *host_ = nullptr;
};

// Scribus inserts the text at each place (the last place first, so that
// the places before it keep their counts) and lays out the frame there;
// the seconds in the places' order, none when it did not run.
std::vector<double> scribusBursts(const fs::path &folder, const std::vector<std::vector<std::string>> &paragraphs,
                                  const std::vector<Place> &places, const std::string &literal) {
  fs::create_directories(folder);
  std::string script = scribusFrames(folder, kArticleFrames, paragraphs) + scribusSetText();
  script += "burst = " + literal + "\nplaces = [";
  for (const Place &place : places) {
    char pair[48];
    std::snprintf(pair, sizeof pair, "(%d, %d), ", place.story, place.frame);
    script += pair;
  }
  script +=
      "]\n"
      "seconds = [0.0] * len(places)\n"
      "for i in reversed(range(len(places))):\n"
      "    at, frame = places[i]\n"
      "    start = time.time()\n"
      "    scribus.insertText(burst, at, frames[0])\n"
      "    scribus.layoutText(frames[frame])\n"
      "    seconds[i] = time.time() - start\n"
      "open(out('seconds.txt'), 'w').write('\\n'.join(map(repr, seconds)))\n";
  if (!runScribus(folder, script)) return {};
  return numbersIn(folder / "seconds.txt");
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char **argv) {
  int rounds = 15;
  bool peers = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::max(1, std::atoi(argv[i] + 9));
    if (std::strcmp(argv[i], "--no-peers") == 0) peers = false;
  }
  Program program;
  if (!program.ready()) {
    std::fprintf(stderr, "the program did not start, or %s is missing\n", kFontFile);
    return 1;
  }
  Scene scene(kArticleFrames);
  if (!scene.ok()) return std::fprintf(stderr, "no scene\n"), 1;
  const std::vector<std::vector<std::string>> paragraphs = fillFrames(program, scene);
  if (!scene.compose()) return std::fprintf(stderr, "composition failed\n"), 1;

  // The places: after the first space of the text, of frame 100, and the
  // last space of frame 200.
  std::vector<Place> places = {{"start", 0}, {"middle", 99}, {"end", kArticleFrames - 1}};
  const std::vector<Item> items = itemsOf(scene.article());
  for (Place &place : places) {
    Container *container = scene.container(place.frame);
    talvenor::vlm::settleOffsets(scene.article(), container);
    const bool end = place.frame == kArticleFrames - 1;
    if (!container || !findPlace(items, end ? container->textend : container->textstart, end, place))
      return std::fprintf(stderr, "no place in frame %d\n", place.frame + 1), 1;
  }

  std::printf("typing: bursts of %zu keys into %d linked frames, window %dx%d without a display (load %.1f)\n",
              kBurstKeys, kArticleFrames, kWidth, kHeight, loadAverage());
  std::vector<std::vector<double>> typed(places.size()), inserted(places.size());
  std::string literal;
  {
    Window window(scene);
    if (!window.ok()) return std::fprintf(stderr, "no window\n"), 1;
    const int32_t length = textLength(scene.article());
    // What a burst records, from a burst at the start; the text it adds.
    window.caretAt(places[0]);
    const std::vector<std::string> lines = window.recordedBurst();
    const int32_t grown = textLength(scene.article()) - length;
    literal = pythonText(itemsOf(scene.article()), places[0].offset, places[0].offset + static_cast<uint32_t>(grown));
    Window::undo();
    if (lines.empty() || grown <= 0 || textLength(scene.article()) != length)
      return std::fprintf(stderr, "the burst recorded nothing, or its undo left the text changed\n"), 1;
    std::printf("  the burst records:");
    for (const std::string &line : lines) std::printf(" %s", line.c_str());
    std::printf("\n");

    for (int round = 0; round < rounds; ++round)
      for (size_t p = 0; p < places.size(); ++p) {
        window.caretAt(places[p]);
        typed[p].push_back(window.type());
        if (!window.sent() || textLength(scene.article()) != length + grown)
          return std::fprintf(stderr, "the burst at the %s was not sent whole\n", places[p].name), 1;
        Window::undo();
        window.caretAt(places[p]);
        inserted[p].push_back(Window::insert(lines));
        if (textLength(scene.article()) != length + grown)
          return std::fprintf(stderr, "the line at the %s inserted another text\n", places[p].name), 1;
        Window::undo();
        if (textLength(scene.article()) != length) return std::fprintf(stderr, "undo left the text changed\n"), 1;
      }
  }

  std::vector<double> scribus;
  std::string scribusNote = "not run (--no-peers)";
  if (peers) {
    scribusNote = "scribus is not installed (bench/text/install-peers.sh)";
    if (installed("scribus")) {
      scribus = scribusBursts(program.root() / "scribus", paragraphs, places, literal);
      scribusNote = scribus.size() == places.size() ? "" : scribusFailure(!scribus.empty());
      if (!scribusNote.empty()) scribus.clear();
    }
  }

  std::printf("  %-7s %14s %14s %9s %16s %10s\n", "place", "typing ms/key", "INSERT ms/key", "over", "Scribus ms/burst",
              "over");
  const double keys = static_cast<double>(kBurstKeys);
  std::vector<double> perKey(places.size());
  for (size_t p = 0; p < places.size(); ++p) {
    const double burst = median(typed[p]), line = median(inserted[p]);
    perKey[p] = burst / keys * 1000;
    std::printf("  %-7s %14.3f %14.3f %9.2f", places[p].name, perKey[p], line / keys * 1000, burst / line);
    if (!scribus.empty())
      std::printf(" %16.1f %10.4f\n", scribus[p] * 1000, burst / scribus[p]);
    else
      std::printf(" %16s\n", "-");
  }
  std::printf("  end over start, a key: %.2f\n", perKey.back() / perKey.front());
  if (!scribusNote.empty()) std::printf("  Scribus 1.5.8: %s\n", scribusNote.c_str());
  std::printf("  (typing over INSERT: goal 1.2; end over start: goal 1.5; typing over Scribus: goal 0.1)\n");
  return 0;
}
