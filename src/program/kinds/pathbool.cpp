// The path Booleans: the targets' outlines collected into one path, one
// object after another, split where they cross, kept by winding and linked
// again, or only uncrossed; the result is one path object in the place and
// paint of the rearmost target, which the targets leave, in one undo step.
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "text/text.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

constexpr int32_t kUnion = 1, kIntersection = 2, kSubtraction = 3, kUncross = 4;
constexpr uint32_t kFirstProgressTotal = 600;
constexpr uint32_t kLaterStages = 3;
constexpr uint32_t kPaintFlags = OBFLAG_FILLED | OBFLAG_STROKED;
constexpr uint32_t kRefreshResult = REFRESH_MENUS | REFRESH_EDITPALETTE | REFRESH_FILLSTROKE;
constexpr uint32_t kAtEnd = 0xFFFFFFFFu;

PathObj &pathOf(Object *object) { return *reinterpret_cast<PathObj *>(object); }

// The progress requester of one operation, closed when it ends; without
// one (QUIET, or none could open) nothing is ever cancelled.
class Progress {
 public:
  explicit Progress(bool shown) {
    if (!shown) return;
    WindowHandle *window = CurDWindow ? CurDWindow->window : nullptr;
    requester_ = TV_CreateProgressRequester(vlmApp, PROGREQ_Total, kFirstProgressTotal, PROGREQ_Current, 0,
                                            PROGREQ_Window, window, PROGREQ_BarDisabled, 0, PROGREQ_ButtonDisabled, 0,
                                            PROGREQ_Open, 1, PROGREQ_Delayed, 0, TAG_END);
  }
  ~Progress() { TV_DestroyProgressRequester(requester_); }
  Progress(const Progress &) = delete;
  Progress &operator=(const Progress &) = delete;

  void *requester() const { return requester_; }
  // Once the subpaths are known: a step for each pair of them and for each
  // later stage.
  void start(uint32_t subpaths) {
    if (requester_)
      TV_SetProgressRequesterAttr(requester_, PROGREQ_Current, 1, PROGREQ_Total,
                                  subpaths + subpaths * (subpaths - 1) / 2 + kLaterStages, TAG_END);
  }
  void step() {
    if (requester_)
      TV_SetProgressRequesterAttr(requester_, PROGREQ_Current,
                                  TV_GetProgressRequesterAttr(requester_, PROGREQ_Current) + 1, TAG_END);
  }
  bool cancelled() const { return requester_ && TV_GetProgressRequesterAttr(requester_, PROGREQ_Cancelled); }

 private:
  void *requester_ = nullptr;
};

// The winding rule of an operation: one sign per contributing object.
std::vector<int32_t> signsOf(int32_t operation, uint32_t objects) {
  std::vector<int32_t> signs(objects, operation == kIntersection ? 1 : -1);
  if (operation == kSubtraction && objects > 0) signs[0] = 1;
  return signs;
}

// The result's chains from the collected outlines; NULL when the user
// cancelled or memory ran out.
NodePath *combine(MHandle collected, int32_t operation, Progress &progress) {
  uint32_t objects = 0;
  NodePath *nodes = buildnrnodepathfrompath(collected, &objects);
  if (!nodes) return nullptr;
  progress.start(nodes->count);
  NodePath *chains = progress.cancelled() ? nullptr : nr_node_path_uncross(nodes, progress.requester());
  nr_node_path_free(nodes);
  progress.step();
  if (chains && operation != kUncross && !progress.cancelled()) {
    const std::vector<int32_t> signs = signsOf(operation, objects);
    NodePath *contours = nr_node_path_rewind(chains, objects, signs.data());
    nr_node_path_free(chains);
    chains = contours;
  }
  progress.step();
  if (chains && progress.cancelled()) {
    nr_node_path_free(chains);
    chains = nullptr;
  }
  return chains;
}

// The command's words: the operation, the fewest targets, and the rest.
int32_t runPathMath(int32_t count, char **words, int32_t operation) {
  const int32_t fewest = operation == kUncross ? 1 : 2;
  Document *document = nullptr;
  List *targets = VLM_CloneModifiableSelection(&document, count, words, LOCKMODE_CHANGE, OBORDER_DEPTH, fewest, 0);
  if (!targets) return 0;
  // Named targets come in the order named: the rearmost goes first.
  VLM_SortOBList(targets, OBORDER_DEPTH);
  const int32_t done = pathmath(document, targets, operation, hasKeyword(count, words, "QUIET") ? 0 : 1);
  VLM_FreeOBList(targets);
  return done;
}

}  // namespace

// A text frame among the targets hands its place in its article to the
// result only once the result is certain, recorded in the step: a failure
// or an undo gives the frame its text back.
int32_t pathmath(Document *document, List *targets, int32_t operation, int32_t progress) {
  if (!document || !targets) return 0;
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_MERGEPATHS));
  if (!capture) return 0;
  VLM_ObjectDamage2UndoCapture(capture, document, targets);
  VLM_DamageOBList(targets);
  Object *result = newPathRecord(VLM_CreatePath(), capture);
  if (!result) return group::failStep(document, capture);
  Progress shown(progress != 0);
  VLM_BeginObjectSelection(document);
  const auto fail = [&] {
    VLM_EndObjectSelection(document);
    return group::failStep(document, capture);
  };

  // The outlines, each closed by a separator, in the coordinates they draw
  // in: the result's content map is the identity.
  TM2D *identity = TV_CreateTM2D(vlmApp);
  if (!identity) return fail();
  Object *frame = nullptr;
  bool contributed = false, lost = false;
  OBEntry *cursor = nullptr;
  for (Object *target = VLM_FirstObject(targets, &cursor); target && !lost; target = VLM_NextObject(&cursor)) {
    MHandle collected = pathOf(result).path;
    if (!appendOutline(target, collected, identity)) continue;
    lost = !AddSeparator(nullptr, collected, kAtEnd, 0, nullptr, nullptr);
    contributed = true;
    if ((target->flags & OBFLAG_TEXTFRAME) && !frame) {
      Article *article = nullptr;
      Container *container = nullptr;
      lost = lost || !VLM_FindArticle2(target, &article, &container) || !container;
      frame = target;
    }
  }
  TV_FreeTM2D(identity);
  if (lost || !contributed) return fail();

  NodePath *chains = combine(pathOf(result).path, operation, shown);
  if (!chains) return fail();
  if (MHandle combined = buildpathfromnrnodepath(chains)) {
    VLM_FreePath(pathOf(result).path);
    pathOf(result).path = combined;
  }
  nr_node_path_free(chains);
  shown.step();

  // The result takes the rearmost target's place and paint; a copy of the
  // paint, so that undo gives the target back with its own.
  Object *first = VLM_FirstObject(targets, nullptr);
  if (!VLM_AddOBBefore(first->node.parent, first, result, capture)) return fail();
  result->flags = (result->flags & ~kPaintFlags) | (first->flags & kPaintFlags);
  result->fsd = first->fsd ? VLM_DuplicateFSData(first->fsd) : nullptr;
  if (frame && !passText(frame, result, capture)) return fail();
  cursor = nullptr;
  for (Object *target = VLM_FirstObject(targets, &cursor); target; target = VLM_NextObject(&cursor)) {
    VLM_RemoveObjectFromSelection(target);
    if (VLM_RemoveObject(target, capture)) VLM_ObjectEvent(target, OBJEVENT_DELETE, OBJTAG_Capture, capture, TAG_END);
  }
  fix_PATH(result, capture);
  boundOnPage(result);
  VLM_AddObjectToSelection(result);
  VLM_DamageObject(result);
  VLM_ObjectChanged(result);
  VLM_ClearTextSelection(document);
  RefreshFlags |= kRefreshResult;
  VLM_EndObjectSelection(document);
  VLM_EndUndoCapture(capture);
  return 1;
}

// PathMath [AND | INTERSECTION | SUBTRACTION | XOR | UNCROSS] [QUIET] and
// the target words: the first operation found in that order, else a union.
int32_t Spath_math(int32_t count, char **words) {
  int32_t operation = kUnion;
  if (hasKeyword(count, words, "AND") || hasKeyword(count, words, "INTERSECTION"))
    operation = kIntersection;
  else if (hasKeyword(count, words, "SUBTRACTION"))
    operation = kSubtraction;
  else if (hasKeyword(count, words, "XOR") || hasKeyword(count, words, "UNCROSS"))
    operation = kUncross;
  return runPathMath(count, words, operation);
}

int32_t Spathmath_or(int32_t count, char **words) { return runPathMath(count, words, kUnion); }
int32_t Spathmath_and(int32_t count, char **words) { return runPathMath(count, words, kIntersection); }
int32_t Spathmath_xor(int32_t count, char **words) { return runPathMath(count, words, kUncross); }
int32_t Spathmath_sub(int32_t count, char **words) { return runPathMath(count, words, kSubtraction); }
