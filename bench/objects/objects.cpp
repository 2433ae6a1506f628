// The object core beside its peers, in one run, each iteration timing both
// sides on the same objects:
//
//   Selection   select all of 100,000 boxes on a page, test each for
//               membership, deselect each; the peer does the same with a
//               std::unordered_set of the objects (goal: at most 3 times).
//   DeleteUndo  delete 10,000 boxes with an undo capture, Undo, Redo; the
//               peer of Undo and of Redo is the deletion (goal: each at most
//               twice its time).
//   Hit         the frontmost of 100,000 boxes on a page under a point;
//   Marquee     every one of them in a marquee around the page: the peer
//               of both walks the page's list reading each object's stored
//               display box (goal: at most 10 times).
//   SelectRange SelectObject RANGE selecting the lower 50,000 of them in
//               place of a selection of the upper 50,000; the peer is the
//               marquee walk alone over the same range (goal: at most 3
//               times).
//
// The program starts without a display, with its settings and command port
// in a temporary folder removed at the end.
#include "objects/objects.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "Vellumet_testing.h"
#include "bench_program.h"
#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "pages/pages.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// The times of one side over the iterations: the machine these run on is
// shared, so the best time of each side is reported beside the mean, and
// the ratio of the best times is the figure that load disturbs least.
struct Times {
  double total = 0, best = 1e9;
  int64_t count = 0;
  void add(double time) {
    total += time;
    best = std::min(best, time);
    ++count;
  }
  double mean() const { return count ? total / static_cast<double>(count) : 0; }
};

void report(benchmark::State &state, const std::string &name, const Times &ours, const std::string &peerName,
            const Times &peer) {
  state.counters[name + "_ms"] = ours.mean() * 1000;
  state.counters[name + "_best_ms"] = ours.best * 1000;
  state.counters[peerName + "_ms"] = peer.mean() * 1000;
  state.counters[peerName + "_best_ms"] = peer.best * 1000;
  state.counters["ratio_of_means"] = ours.mean() / peer.mean();
  state.counters["ratio_of_best"] = ours.best / peer.best;
}

class Program : public talvenor::bench::HeadlessProgram {
 public:
  Program() : HeadlessProgram("objects") {}
};

Program &program() {
  static Program started;
  return started;
}

// A one-page document holding `count` boxes; deleted with everything it
// holds when it goes.
class Scene {
 public:
  explicit Scene(int32_t count) : document_(VLM_TestCreateDocument(1, 0)) {
    page_ = document_ ? VLM_FindPage(&document_->le, 1) : nullptr;
    for (int32_t i = 0; page_ && i < count; ++i) add(i);
  }
  ~Scene() { VLM_DeleteDocument(document_); }
  Scene(const Scene &) = delete;
  Scene &operator=(const Scene &) = delete;

  bool ok() const { return page_ != nullptr; }
  Document *document() const { return document_; }
  Page *page() const { return page_; }
  std::vector<Object *> objects() const {
    std::vector<Object *> all;
    for (void *node = TV_FirstNode(page_->objects); node; node = TV_NextNode(node))
      all.push_back(static_cast<Object *>(node));
    return all;
  }
  void add(int32_t i) {
    auto *box = reinterpret_cast<Box *>(VLM_NewObject(page_, sizeof(Box), 1, nullptr));
    if (!box) return;
    const COORD x = (i % 100) * 10000, y = (i / 100) * 10000;
    box->object.kind = KIND_BOX;
    box->x1 = x, box->y1 = y, box->x2 = x + 9000, box->y2 = y + 9000;
    box->object.coordbox = box->object.displaybox = {x, y, x + 9000, y + 9000};
    box->object.centerx = x + 4500, box->object.centery = y + 4500;
  }

 private:
  Document *document_;
  Page *page_ = nullptr;
};

void Selection(benchmark::State &state) {
  if (!program().started()) return state.SkipWithError("the program did not start");
  Scene scene(100000);
  if (!scene.ok()) return state.SkipWithError("no document");
  const std::vector<Object *> objects = scene.objects();
  Document *document = scene.document();
  Times ours, peer;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    VLM_SelectAllObjects(scene.page(), scene.page());
    for (Object *object : objects) benchmark::DoNotOptimize(VLM_FindObjectInOBList(document->selection, object));
    for (Object *object : objects) VLM_RemoveObjectFromSelection(object);
    const Clock::time_point middle = Clock::now();
    std::unordered_set<Object *> set;
    for (void *node = TV_FirstNode(scene.page()->objects); node; node = TV_NextNode(node))
      set.insert(static_cast<Object *>(node));
    for (Object *object : objects) benchmark::DoNotOptimize(set.find(object));
    for (Object *object : objects) set.erase(object);
    const Clock::time_point end = Clock::now();
    ours.add(seconds(start, middle));
    peer.add(seconds(middle, end));
    if (VLM_OBListCount(document->selection) != 0 || !set.empty()) return state.SkipWithError("not deselected");
  }
  report(state, "objects", ours, "unordered_set", peer);
}

int32_t command(int32_t (*handler)(int32_t, char **), const char *name) {
  std::string word = name;
  char *words[] = {word.data(), nullptr};
  return handler(1, words);
}

void DeleteUndo(benchmark::State &state) {
  if (!program().started()) return state.SkipWithError("the program did not start");
  Times deleting, undoing, redoing;
  for (auto _ : state) {
    state.PauseTiming();
    Scene scene(10000);
    if (!scene.ok()) return state.SkipWithError("no document");
    List *targets = VLM_CreateOBList();
    for (Object *object : scene.objects()) VLM_AddObjectToOBList(targets, object);
    state.ResumeTiming();

    const Clock::time_point start = Clock::now();
    UndoCapture *capture = VLM_BeginUndoCapture(scene.document(), "Delete");
    VLM_DeleteOBListObjects(scene.document(), targets, capture);
    VLM_EndUndoCapture(capture);
    const Clock::time_point deleted = Clock::now();
    const int32_t undone = command(undo_action, "Undo");
    const Clock::time_point back = Clock::now();
    const int32_t redone = command(redo_action, "Redo");
    const Clock::time_point end = Clock::now();

    state.PauseTiming();
    deleting.add(seconds(start, deleted));
    undoing.add(seconds(deleted, back));
    redoing.add(seconds(back, end));
    const bool emptied = TV_IsListEmpty(scene.page()->objects);
    VLM_FreeOBList(targets);
    state.ResumeTiming();
    if (!undone || !redone || !emptied) return state.SkipWithError("undo or redo failed");
  }
  state.counters["delete_ms"] = deleting.mean() * 1000;
  state.counters["delete_best_ms"] = deleting.best * 1000;
  state.counters["undo_ratio_of_means"] = undoing.mean() / deleting.mean();
  state.counters["redo_ratio_of_means"] = redoing.mean() / deleting.mean();
  state.counters["undo_ratio_of_best"] = undoing.best / deleting.best;
  state.counters["redo_ratio_of_best"] = redoing.best / deleting.best;
}

bool overlaps(const CBBox &a, const CBBox &b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// The plain walk: the last object whose stored display box the box
// touches, or each one it touches.
Object *lastUnder(List *objects, const CBBox &box) {
  Object *found = nullptr;
  for (void *node = TV_FirstNode(objects); node; node = TV_NextNode(node))
    if (overlaps(static_cast<Object *>(node)->displaybox, box)) found = static_cast<Object *>(node);
  return found;
}

void allUnder(List *objects, const CBBox &box, std::vector<Object *> &found) {
  for (void *node = TV_FirstNode(objects); node; node = TV_NextNode(node))
    if (overlaps(static_cast<Object *>(node)->displaybox, box)) found.push_back(static_cast<Object *>(node));
}

void Hit(benchmark::State &state) {
  if (!program().started()) return state.SkipWithError("the program did not start");
  Scene scene(100000);
  if (!scene.ok()) return state.SkipWithError("no document");
  Page *page = scene.page();
  // On the edge of the box in row 500, column 50.
  const CBBox point{500000 - 10, 5000000 + 4490, 500000 + 10, 5000000 + 4510};
  Times ours, peer;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    Object *found = nullptr;
    recursive_inrange(page, page, &found, &point, gd->measuringoutput, 1);
    const Clock::time_point middle = Clock::now();
    Object *plain = lastUnder(page->objects, point);
    const Clock::time_point end = Clock::now();
    ours.add(seconds(start, middle));
    peer.add(seconds(middle, end));
    if (!found || found != plain) return state.SkipWithError("the walks found different objects");
  }
  report(state, "inrange", ours, "plain_walk", peer);
}

void Marquee(benchmark::State &state) {
  if (!program().started()) return state.SkipWithError("the program did not start");
  Scene scene(100000);
  if (!scene.ok()) return state.SkipWithError("no document");
  Page *page = scene.page();
  const CBBox marquee{-1000, -1000, 1000000, 10000000};
  List *list = VLM_CreateOBList();
  std::vector<Object *> plain;
  Times ours, peer;
  for (auto _ : state) {
    state.PauseTiming();
    VLM_ClearOBList(list);
    plain.clear();
    state.ResumeTiming();
    const Clock::time_point start = Clock::now();
    recursive_getselection(page, page, list, &marquee, 0, gd->measuringoutput);
    const Clock::time_point middle = Clock::now();
    allUnder(page->objects, marquee, plain);
    const Clock::time_point end = Clock::now();
    ours.add(seconds(start, middle));
    peer.add(seconds(middle, end));
    if (VLM_OBListCount(list) != plain.size() || plain.size() != 100000) {
      VLM_FreeOBList(list);
      return state.SkipWithError("the walks found different objects");
    }
  }
  VLM_FreeOBList(list);
  report(state, "getselection", ours, "plain_walk", peer);
}

// The lower half of the rows (500 to 999) in inches, as a script writes a
// range: its top lies in the gap between rows 499 and 500.
constexpr const char *kLowerHalf[] = {"-0.01", "2.7339", "0.6", "5.5"};

int32_t selectRange() {
  std::string line = "SelectObject RANGE";
  for (const char *word : kLowerHalf) line += std::string(" ") + word;
  char **words = nullptr;
  const int32_t count = TV_CreateArg(vlmApp, line.c_str(), &words);
  const int32_t answer = select_object(count, words);
  TV_DestroyArg(vlmApp, count, words);
  return answer;
}

void SelectRange(benchmark::State &state) {
  if (!program().started()) return state.SkipWithError("the program did not start");
  Scene scene(100000);
  if (!scene.ok()) return state.SkipWithError("no document");
  Page *page = scene.page();
  Document *document = scene.document();
  const std::vector<Object *> objects = scene.objects();
  const CBBox range{VLM_AtoHC(kLowerHalf[0], nullptr, nullptr), VLM_AtoVC(kLowerHalf[1], nullptr, nullptr),
                    VLM_AtoHC(kLowerHalf[2], nullptr, nullptr), VLM_AtoVC(kLowerHalf[3], nullptr, nullptr)};
  List *list = VLM_CreateOBList();
  Times ours, peer;
  for (auto _ : state) {
    state.PauseTiming();
    VLM_ClearSelection(document);
    VLM_BeginObjectSelection(document);
    for (size_t i = 0; i < objects.size() / 2; ++i) VLM_AddObjectToSelection(objects[i]);
    VLM_EndObjectSelection(document);
    VLM_ClearOBList(list);
    state.ResumeTiming();
    const Clock::time_point start = Clock::now();
    const int32_t answer = selectRange();
    const Clock::time_point middle = Clock::now();
    recursive_getselection(page, page, list, &range, 0, gd->measuringoutput);
    const Clock::time_point end = Clock::now();
    ours.add(seconds(start, middle));
    peer.add(seconds(middle, end));
    const bool lower = answer && VLM_OBListCount(document->selection) == 50000 &&
                       VLM_FindObjectInOBList(document->selection, objects.back()) &&
                       !VLM_FindObjectInOBList(document->selection, objects.front()) && VLM_OBListCount(list) == 50000;
    if (!lower) {
      VLM_FreeOBList(list);
      return state.SkipWithError("the range did not select the lower half alone");
    }
  }
  VLM_FreeOBList(list);
  VLM_ClearSelection(document);
  report(state, "selectobject", ours, "marquee_walk", peer);
}

}  // namespace

BENCHMARK(Selection)->Unit(benchmark::kMillisecond);
BENCHMARK(DeleteUndo)->Unit(benchmark::kMillisecond);
BENCHMARK(Hit)->Unit(benchmark::kMillisecond);
BENCHMARK(Marquee)->Unit(benchmark::kMillisecond);
BENCHMARK(SelectRange)->Unit(benchmark::kMillisecond);
