// Text objects: a text of their own placed freely on a page, set from an
// origin, along a path, between two paths or warped into a shape. This file
// holds the record, its undo, the script commands DrawTextObj, EditTextObj
// and GetTextObj, the purge of empty text objects, the kind's events and
// the host functions; composition, the text-container answers and the
// effect-path commands have files of their own.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "kinds/emptied_internal.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "paint/paint.h"
#include "shell/shell.h"
#include "text/text.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

constexpr COORD kPoint = 25400;
constexpr COORD kTwoInches = 3657600;
constexpr uint16_t kRecompose = 3;
constexpr int16_t kOnlyWhenWrapping = 1;
// Tool modes whose box handles a text object draws: select, crop, rotate.
constexpr uint32_t kBoxHandleModes = 0x18A;
constexpr uint32_t kLastToolMode = 8;
constexpr uint16_t kReshapeMode = 2;
// What a new text block holds beyond the text: the length word and slack.
constexpr size_t kTextSlack = 8;

TextObj &textOf(Object *object) { return *reinterpret_cast<TextObj *>(object); }
bool isTextObj(const Object *object) { return object && object->kind == KIND_TEXTOBJ; }
CornerRect rectOf(TextObj &t) { return {t.x1, t.y1, t.x2, t.y2}; }

uint32_t textLength(const TextObj &t) { return static_cast<uint32_t>(std::max<int32_t>(textBytes(t.text).length, 0)); }

LineEntry *linesOf(TextObj &t, int32_t &count) {
  count = 0;
  if (!t.lines || !t.lines->data) return nullptr;
  count = static_cast<int32_t>(std::min<size_t>(t.linecount, t.lines->size / sizeof(LineEntry)));
  return static_cast<LineEntry *>(t.lines->data);
}

COORD clampCoord(int64_t v) { return static_cast<COORD>(std::clamp<int64_t>(v, -COORD_MAX, COORD_MAX)); }

}  // namespace

// ================================================================= undo

namespace {

struct TextObjRecord {
  Object *object;
  COORD x1, y1, x2, y2;
  CBBox effectbox;
  CBBox displaybox;
  COORD centerx, centery;
  uint16_t mode, effectflags;
};

struct OwnedText {
  Object *object;
};

// Moves every line by (dx, dy): the lines of plain text are placed in the
// object's coordinates, so they follow the object without composing.
void moveLines(TextObj &t, int64_t dx, int64_t dy) {
  int32_t count = 0;
  LineEntry *lines = linesOf(t, count);
  for (int32_t i = 0; i < count; ++i) {
    LineEntry &e = lines[i];
    e.x = clampCoord(e.x + dx);
    if (e.baseline) e.baseline = clampCoord(e.baseline + dy);
    for (CBBox *box : {&e.linebox, &e.extentbox}) {
      box->left = clampCoord(box->left + dx), box->right = clampCoord(box->right + dx);
      box->top = clampCoord(box->top + dy), box->bottom = clampCoord(box->bottom + dy);
    }
  }
}

}  // namespace

int32_t captureundo_textobj(Object *object, UndoCapture *capture) {
  if (!capture) return 1;
  if (!isTextObj(object)) return 0;
  TextObj &t = textOf(object);
  return captureRecord(capture, undo_textobj,
                       TextObjRecord{object, t.x1, t.y1, t.x2, t.y2, t.effectbox, object->displaybox, object->centerx,
                                     object->centery, t.mode, t.effectflags});
}

int32_t undo_textobj(void *data, int32_t mode, UndoCapture *redo) {
  return takeBackGeometry<TextObjRecord>(data, mode, redo, captureundo_textobj, [](const TextObjRecord &r) {
    TextObj &t = textOf(r.object);
    const int64_t dx = int64_t{r.x1} - t.x1, dy = int64_t{r.y1} - t.y1;
    t.x1 = r.x1, t.y1 = r.y1, t.x2 = r.x2, t.y2 = r.y2;
    t.mode = r.mode, t.effectflags = r.effectflags, t.effectbox = r.effectbox;
    if (t.mode == TEXTMORPH_NONE) moveLines(t, dx, dy);
    r.object->displaybox = r.displaybox;
    r.object->centerx = r.centerx, r.object->centery = r.centery;
    keepCoordBox(*r.object, rectOf(t));
    VLM_SetContainerFlags(r.object, kRecompose);
    VLM_DamageContainers(r.object, kOnlyWhenWrapping);
  });
}

void destroy_textobj(Object *object) {
  if (!isTextObj(object)) return;
  TextObj &t = textOf(object);
  if (t.container.objects) {
    deleteObjects(t.container.objects);
    TV_FreeList(t.container.objects);
    t.container.objects = nullptr;
  }
  VLM_FreePath(t.path);
  t.path = nullptr;
  TV_MHFree(t.text);
  t.text = nullptr;
  TV_MHFree(t.lines);
  t.lines = nullptr;
  t.linecount = 0;
}

namespace {

int32_t undo_createtextobj(void *data, int32_t mode, UndoCapture *redo);

// A deleted text object keeps its text, lines and path while the step that
// can bring it back lives; undone, the object is back and its redo holds
// it again.
int32_t undo_deletetextobj(void *data, int32_t mode, UndoCapture *redo) {
  auto *record = static_cast<OwnedText *>(data);
  if (mode == UNDO_TAKEBACK) {
    if (record->object) captureRecord(redo, undo_createtextobj, OwnedText{record->object});
    record->object = nullptr;
  } else if (record->object) {
    destroy_textobj(record->object);
  }
  return 1;
}

int32_t undo_createtextobj(void *data, int32_t mode, UndoCapture *redo) {
  const auto *record = static_cast<const OwnedText *>(data);
  if (mode != UNDO_TAKEBACK || !record->object) return 1;
  // Taken back with no redo to hold it (a failed step), the object's text
  // goes now: nothing else will free it.
  if (!redo || !captureRecord(redo, undo_deletetextobj, OwnedText{record->object})) destroy_textobj(record->object);
  return 1;
}

}  // namespace

int32_t captureundo_createtextobj(Object *object, UndoCapture *capture) {
  return captureRecord(capture, undo_createtextobj, OwnedText{object});
}

int32_t captureundo_deletetextobj(Object *object, UndoCapture *capture) {
  return captureRecord(capture, undo_deletetextobj, OwnedText{object});
}

// ============================================================ the record

int32_t textmorphAvailable(uint16_t item) { return VLM_FindInstalledName(item, KIND_TEXTOBJ) != nullptr; }

namespace {

// The kind data of a new text object: an empty text with its slack, an
// empty line table and an empty list of generated objects; false, with
// nothing kept, when a block cannot be made.
bool initRecord(Object *object) {
  TextObj &t = textOf(object);
  t.text = TV_MHAlloc(vlmApp, kTextSlack, 0);
  t.lines = TV_MHAlloc(vlmApp, 0, 0);
  t.container.objects = TV_CreateList(vlmApp, TAG_END);
  if (!t.text || !t.lines || !t.container.objects) {
    TV_MHFree(t.text), TV_MHFree(t.lines), TV_FreeList(t.container.objects);
    t.text = t.lines = nullptr;
    t.container.objects = nullptr;
    return false;
  }
  std::memset(t.text->data, 0, kTextSlack);
  object->flags |= TEXTOBJ_STALE;
  return true;
}

void recomputePathBounds(TextObj &t) {
  const PathSpan span = pathSpan(t.path);
  LBBox box{};
  if (span.begin && TVD_CalcPathLBBox(&box, span.begin, static_cast<int32_t>(span.end - span.begin), nullptr))
    t.pathbounds = {box.left, box.top, box.right, box.bottom};
  else
    t.pathbounds = {0, 0, 0, 0};
}

// The effect mapping from the path's own units onto the effect box; a
// path without extent on an axis keeps its scale 1 there.
double ratio(int64_t to, int64_t from) { return from ? double(to) / double(from) : 1.0; }

}  // namespace

namespace {

// The path's bounds mapped onto a box.
TM2D *pathOntoBox(const TextObj &t, const CBBox &e) {
  TM2D *map = TV_CreateTM2D(vlmApp);
  if (!map) return nullptr;
  const CBBox &b = t.pathbounds;
  const double sx = ratio(int64_t{e.right} - e.left, int64_t{b.right} - b.left);
  const double sy = ratio(int64_t{e.bottom} - e.top, int64_t{b.bottom} - b.top);
  const double values[6] = {sx, 0, 0, sy, e.left - b.left * sx, e.top - b.top * sy};
  TV_SetTM2DF(map, values);
  return map;
}

}  // namespace

TM2D *textobjEffectMap(Object *object) {
  if (!isTextObj(object)) return nullptr;
  TextObj &t = textOf(object);
  // BETWEEN and WARP show their path over the object box, where their
  // outlined text lies; only ALONG has an effect box of its own.
  const bool overBox = t.mode == TEXTMORPH_BETWEEN || t.mode == TEXTMORPH_WARP;
  return pathOntoBox(t, overBox ? CBBox{t.x1, t.y1, t.x2, t.y2} : t.effectbox);
}

// ============================================================ the purge

namespace {

// Removes one empty text object; with a capture the removal is recorded, so
// that the steps before it, which may name the object, still find it.
void purgeObject(Document *document, Object *object, UndoCapture *capture) {
  VLM_DamageObject(object);
  VLM_RemoveObjectFromSelection(object);
  if (document) {
    VLM_RefreshTextSelection(document);
    VLM_ClearTextSelection(document);
  }
  if (!VLM_RemoveObject(object, capture)) return;
  VLM_ObjectEvent(object, OBJEVENT_DELETE, OBJTAG_Capture, capture, TAG_END);
  if (!capture) destroyObject(object);
}

struct Purge {
  Document *document;
  UndoCapture *given;  // the capture of the command's own document
  UndoCapture *own = nullptr;

  UndoCapture *capture() {
    if (given) return given;
    if (!own) own = VLM_BeginUndoCapture(document, programText(STR_UNDO_DRAWTEXTOBJ));
    return own;
  }

  void objects(void *parent) {
    for (Object *object = VLM_GetChildOB(parent); object;) {
      Object *next = static_cast<Object *>(TV_NextNode(object));
      if (isTextObj(object) && textLength(textOf(object)) == 0) purgeObject(document, object, capture());
      object = next;
    }
  }

  void page(void *node) {
    for (void *child = VLM_GetChildPG(node); child; child = TV_NextNode(child)) page(child);
    objects(node);
  }

  void element(LayoutElement *le) {
    for (void *m = TV_FirstNode(le->masterpages); m; m = TV_NextNode(m))
      for (void *mpg = TV_FirstNode(static_cast<MasterPage *>(m)->mpgs); mpg; mpg = TV_NextNode(mpg)) page(mpg);
    for (void *p = TV_FirstNode(le->pages); p; p = TV_NextNode(p)) page(p);
    for (void *c = TV_FirstNode(le->chapters); c; c = TV_NextNode(c)) element(static_cast<LayoutElement *>(c));
    for (Object *object = static_cast<Object *>(TV_FirstNode(le->pasteboard)); object;) {
      Object *next = static_cast<Object *>(TV_NextNode(object));
      if (isTextObj(object) && textLength(textOf(object)) == 0) purgeObject(document, object, capture());
      object = next;
    }
  }
};

// Every open document loses its empty text objects. The removals are
// recorded: in `capture` for `into` (the document of the command that
// purges), in a step of its own for any other document, so that no undo
// step ever meets a freed object.
void purgeInto(Document *into, UndoCapture *capture) {
  if (!gd) return;
  for (void *node = TV_FirstNode(gd->documents); node; node = TV_NextNode(node)) {
    auto *document = static_cast<Document *>(node);
    Purge purge{document, document == into ? capture : nullptr};
    purge.element(&document->le);
    if (purge.own) VLM_EndUndoCapture(purge.own);
  }
}

}  // namespace

void purge_emptytextobj(void) { purgeInto(nullptr, nullptr); }

// ========================================================== rescaling

namespace {

constexpr int64_t kWidthCap = 65500;

// The command string TEXT_TYPESIZE size, TEXT_TYPEWIDTH width; empty when
// it cannot be made.
std::vector<uint8_t> sizeAndWidth(uint32_t size, uint32_t width) {
  Writer out(TV_BeginCommandString());
  out.command(TEXT_TYPESIZE, 0, [&] { out.u(size); }).command(TEXT_TYPEWIDTH, 0, [&] { out.u(width); });
  uint32_t length = 0;
  uint8_t *bytes = out.ok() ? TV_EndCommandString(out.builder(), &length) : nullptr;
  if (!out.ok()) TV_AbortCommandString(out.builder());
  std::vector<uint8_t> command(bytes, bytes + (bytes ? length : 0));
  TV_MFree(bytes);
  return command;
}

struct Run {
  int32_t size;
  uint16_t width;
};

}  // namespace

int32_t resize_textobj(Object *object, COORD width, COORD height, COORD oldwidth, COORD oldheight,
                       UndoCapture *capture) {
  if (!isTextObj(object)) return 0;
  object->flags |= TEXTOBJ_STALE;
  TextObj &t = textOf(object);
  if (t.mode != TEXTMORPH_NONE) return 1;
  // A box without extent gives no ratio to scale by: the type stays.
  if (oldwidth == 0 || oldheight == 0) return 1;
  TextAttributes current{};
  VLM_DefaultTextAttributes(&current);
  LayoutElement *element = VLM_ParentLE(object);
  TextEdit edit{TEXTKIND_TEXTOBJ, element, t.text, object, nullptr};
  // The answer of one run rewritten: where the walk goes on, -1 when the
  // run keeps its type (a new size of 0), 0 when the rewrite failed.
  auto rewrite = [&](uint32_t start, uint32_t end, const Run &run) -> int64_t {
    const int64_t size = int64_t{run.size} * height / oldheight;
    if (size <= 0 || size > COORD_MAX) return -1;
    const int64_t across = int64_t{run.size} * run.width / 10000;
    const int64_t acrossNew = across * width / oldwidth;
    const int64_t widthNew = std::clamp<int64_t>(acrossNew * 10000 / size, 0, kWidthCap);
    const std::vector<uint8_t> command = sizeAndWidth(static_cast<uint32_t>(size), static_cast<uint32_t>(widthNew));
    if (command.empty()) return 0;
    uint32_t s = start, e = end;
    if (!VLM_SetCommand(&edit, &s, &e, command.data(), static_cast<uint32_t>(command.size()), capture)) return 0;
    return e;
  };
  bool open = false;
  Run run{};
  uint32_t runStart = 0, offset = 0, previousEnd = 0;
  while (true) {
    const TextBytes bytes = textBytes(t.text);
    if (offset >= static_cast<uint32_t>(std::max(bytes.length, 0))) break;
    const uint8_t *cursor = bytes.items + offset;
    int32_t left = bytes.length - static_cast<int32_t>(offset);
    TextItem item{};
    if (!nextTextItem(cursor, left, item)) break;
    const uint32_t next = static_cast<uint32_t>(cursor - bytes.items);
    if (!isPositionItem(item)) {
      applyTextCommands(&current, element, bytes.items + offset, next - offset);
      offset = next;
      continue;
    }
    if (!open) {
      open = true, run = {current.typeSize, current.typeWidth}, runStart = offset;
    } else if (current.typeSize != run.size || current.typeWidth != run.width) {
      const int64_t end = rewrite(runStart, previousEnd, run);
      if (end == 0) return 0;
      if (end > 0) offset = static_cast<uint32_t>(end);
      open = false;
      continue;  // the item that closed the run opens the next one
    }
    previousEnd = next;
    offset = next;
  }
  if (!open) return 0;
  return rewrite(runStart, previousEnd, run) != 0 ? 1 : 0;
}

// ============================================================== commands

namespace {

const char *const kModeWords[] = {"NONE", "BETWEEN", "ALONG", "WARP"};

// The product a * b / c of the first-baseline rules, in double, truncated.
COORD mulDiv(int64_t a, int64_t b, int64_t c) {
  return c ? static_cast<COORD>(std::trunc(double(a) * double(b) / double(c))) : 0;
}

// How far the first baseline lies below the top of the first line, by the
// program's default leading and baseline leading.
COORD firstBaselineDistance() {
  TextAttributes a{};
  VLM_DefaultTextAttributes(&a);
  const int64_t s = a.typeSize, v = a.leading;
  int64_t leading = s;
  switch (a.leadingMode) {
    case 1: leading = s + v; break;
    case 2: leading = v; break;
    case 3: leading = mulDiv(s, static_cast<uint16_t>(v), 10000); break;
    case 4:
    case 5:
      if (v <= 0)
        leading = s;
      else if (v >= s)
        leading = v;
      else
        leading = (s + v - 1) / v * v;
      break;
    default: break;
  }
  const int64_t b = a.baselineLead;
  switch (a.baselineLeadMode) {
    case 1: return static_cast<COORD>(b);
    case 2: return mulDiv(leading, static_cast<uint16_t>(b), 10000);
    case 3: return static_cast<COORD>(b + mulDiv(leading, 28, 32));
    case 4: return static_cast<COORD>(mulDiv(leading, static_cast<uint16_t>(b), 10000) + mulDiv(leading, 28, 32));
    default: return mulDiv(leading, 6600, 10000);
  }
}

bool switchWord(const char *word) { return word && StringsEqual(word, "TRUE"); }

// DISTORTX, BENDLINES and SCALETOFIT, each followed by TRUE or another
// word; the flags that changed.
uint16_t readSwitches(int32_t count, char **words, uint16_t &flags) {
  static constexpr struct {
    const char *word;
    uint16_t bit;
  } kSwitches[] = {
      {"DISTORTX", TEXTMORPH_DISTORTX}, {"BENDLINES", TEXTMORPH_BENDLINES}, {"SCALETOFIT", TEXTMORPH_SCALETOFIT}};
  const uint16_t before = flags;
  for (const auto &s : kSwitches)
    if (hasKeyword(count, words, s.word, 1))
      flags = switchWord(keywordValue(count, words, s.word)) ? (flags | s.bit) : (flags & ~s.bit);
  return static_cast<uint16_t>(before ^ flags);
}

// BETWEEN, ALONG, WARP (with item 1 of the extension), or -1 for any other
// word.
int32_t effectOf(const char *word) {
  if (!word) return -1;
  if (StringsEqual(word, "BETWEEN")) return TEXTMORPH_BETWEEN;
  if (StringsEqual(word, "ALONG")) return TEXTMORPH_ALONG;
  if (StringsEqual(word, "WARP") && textmorphAvailable(1)) return TEXTMORPH_WARP;
  return -1;
}

}  // namespace

// The kind data of a text object made under a capture (or none): text,
// lines, generated list; the creation recorded so that the step owns them.
static bool newKindData(Object *object, UndoCapture *capture) {
  object->kind = KIND_TEXTOBJ;
  if (!initRecord(object)) return false;
  if (captureundo_createtextobj(object, capture)) return true;
  destroy_textobj(object);
  return false;
}

// DrawTextObj x y [POINTISBASELINE] [TEXTMORPH effect] [DISTORTX switch]
// [BENDLINES switch] [SCALETOFIT switch] and the creation keywords.
int32_t draw_textobj(int32_t count, char **words) {
  constexpr int32_t kDrawWords = 3;  // the name and the origin
  if (count < kDrawWords) {
    purge_emptytextobj();
    return invalidParameter();
  }
  void *parent = VLM_GetObjectParent(count, words);
  if (!parent) {
    purge_emptytextobj();
    return 0;
  }
  Document *document = VLM_ParentDOC(parent);
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_DRAWTEXTOBJ));
  if (!capture) {
    purge_emptytextobj();
    return 0;
  }
  purgeInto(document, capture);
  Object *object = VLM_DrawObjectPG(parent, count, words, sizeof(TextObj), capture);
  if (!object || !newKindData(object, capture)) return group::failStep(document, capture);
  TextObj &t = textOf(object);
  COORD x = VLM_AtoObjectHC(object, words[1], nullptr, nullptr);
  COORD y = VLM_AtoObjectVC(object, words[2], nullptr, nullptr);
  if (hasKeyword(count, words, "POINTISBASELINE")) y = clampCoord(int64_t{y} - firstBaselineDistance());
  t.x1 = t.x2 = x, t.y1 = t.y2 = y;
  if (textmorphAvailable(0)) {
    if (hasKeyword(count, words, "TEXTMORPH", 1)) {
      const int32_t mode = effectOf(keywordValue(count, words, "TEXTMORPH"));
      if (mode > 0) t.mode = static_cast<uint16_t>(mode);
      if (mode == TEXTMORPH_ALONG)
        t.effectbox = {x, y, clampCoord(int64_t{x} + kTwoInches), clampCoord(int64_t{y} + kTwoInches)};
    }
    readSwitches(count, words, t.effectflags);
  }
  placeRect(*object, rectOf(t));
  VLM_SetDefaultFSD(object);
  if (!VLM_ObjectDrawn(object, capture)) return group::failStep(document, capture);
  VLM_EndUndoCapture(capture);
  return 1;
}

namespace {

// TEXTMORPHPATH and the element words after it: the path emptied (or
// made), then the elements appended while whole ones follow. False when
// the path cannot be emptied or made.
bool readEffectPath(Object *object, int32_t count, char **words, UndoCapture *capture) {
  TextObj &t = textOf(object);
  const int32_t at = TV_FindArg(count, words, "TEXTMORPHPATH");
  if (at <= 0) return true;
  if (t.path) {
    if (!TV_MHRealloc(t.path, 8)) return false;
    std::memset(t.path->data, 0, 8);
  } else if (!(t.path = VLM_CreatePath())) {
    return false;
  }
  if (t.mode != TEXTMORPH_NONE) object->flags |= TEXTOBJ_STALE;
  auto c = [&](int32_t i) { return VLM_AtoHC(words[i], nullptr, nullptr); };
  constexpr uint32_t kAppend = static_cast<uint32_t>(-1);
  for (int32_t i = at + 1; i < count;) {
    const char *w = words[i];
    const int32_t left = count - i - 1;
    if (StringsEqual(w, "ABOVEPATH")) {
      AddAbovePath(object, t.path, kAppend, 0, nullptr, capture), i += 1;
    } else if (StringsEqual(w, "ONPATH")) {
      AddOnPath(object, t.path, kAppend, 0, nullptr, capture), i += 1;
    } else if (StringsEqual(w, "BELOWPATH")) {
      AddBelowPath(object, t.path, kAppend, 0, nullptr, capture), i += 1;
    } else if (StringsEqual(w, "CLOSEPATH")) {
      AddClosePath(object, t.path, kAppend, 0, nullptr, capture), i += 1;
    } else if ((StringsEqual(w, "MOVETO") || StringsEqual(w, "LINETO")) && left >= 2) {
      (StringsEqual(w, "MOVETO") ? AddMoveTo : AddLineTo)(object, t.path, kAppend, c(i + 1), c(i + 2), 0, nullptr,
                                                          capture);
      i += 3;
    } else if (StringsEqual(w, "CURVETO") && left >= 6) {
      AddCurveTo(object, t.path, kAppend, c(i + 1), c(i + 2), c(i + 3), c(i + 4), c(i + 5), c(i + 6), 0, nullptr,
                 capture);
      i += 7;
    } else {
      break;
    }
  }
  recomputePathBounds(t);
  return true;
}

void changeEffect(Object *object, const char *word) {
  TextObj &t = textOf(object);
  const int32_t mode = effectOf(word);
  if (mode < 0) {
    if (t.mode != TEXTMORPH_NONE) {
      t.mode = TEXTMORPH_NONE;
      object->flags = (object->flags & ~(OBFLAG_FILLED | OBFLAG_STROKED)) | TEXTOBJ_STALE;
    }
    return;
  }
  if (!t.path || t.mode == mode) return;
  t.mode = static_cast<uint16_t>(mode);
  object->flags |= TEXTOBJ_STALE;
  if (mode == TEXTMORPH_ALONG) {
    const int64_t w = int64_t{t.pathbounds.right} - t.pathbounds.left;
    const int64_t h = int64_t{t.pathbounds.bottom} - t.pathbounds.top;
    t.effectbox = {t.x1, t.y1, clampCoord(int64_t{t.x1} + kTwoInches),
                   clampCoord(int64_t{t.y1} + (w ? static_cast<int64_t>(std::trunc(double(kTwoInches) * h / w)) : 0))};
    object->flags &= ~(OBFLAG_FILLED | OBFLAG_STROKED);
  } else if (!(object->flags & (OBFLAG_FILLED | OBFLAG_STROKED))) {
    object->flags |= OBFLAG_FILLED;
  }
  removetshilight_textobj(object);
}

// POSITION x1 y1 x2 y2 [ADJUST]: the new box keeps its place on the page
// as EditBox does, at least a point each way; the effect box keeps its
// distances from the box, and the type follows the new size.
bool newPosition(Object *object, char **position, bool adjust, UndoCapture *capture) {
  TextObj &t = textOf(object);
  TM2D *map = VLM_CreateObjectParentTM2D(object);
  if (!map) return false;
  const COORD oldWidth = TV_DiffCOORD(t.x2, t.x1), oldHeight = TV_DiffCOORD(t.y2, t.y1);
  const CBBox oldBox{t.x1, t.y1, t.x2, t.y2}, oldEffect = t.effectbox;
  object->flags |= TEXTOBJ_STALE;
  const bool about = (object->flags & OBFLAG_FIXEDCENTER) != 0;
  t.x1 = VLM_AtoObjectHC(object, position[0], nullptr, nullptr);
  t.y1 = VLM_AtoObjectVC(object, position[1], nullptr, nullptr);
  t.x2 = VLM_AtoObjectHC(object, position[2], nullptr, nullptr);
  t.y2 = VLM_AtoObjectVC(object, position[3], nullptr, nullptr);
  const Shown p = shownAt(map, *object, t.x1, t.y1);
  if (!about)
    object->centerx = clampCoord((int64_t{t.x1} + t.x2) >> 1),
    object->centery = clampCoord((int64_t{t.y1} + t.y2) >> 1);
  if (adjust) {
    const Shown q = shownAt(map, *object, t.x1, t.y1);
    const int64_t dx = int64_t{p.x} - q.x, dy = int64_t{p.y} - q.y;
    t.x1 = clampCoord(t.x1 + dx), t.x2 = clampCoord(t.x2 + dx), t.y1 = clampCoord(t.y1 + dy),
    t.y2 = clampCoord(t.y2 + dy);
    if (!about) object->centerx = clampCoord(object->centerx + dx), object->centery = clampCoord(object->centery + dy);
  }
  TV_FreeTM2D(map);
  if (TV_DiffCOORD(t.x2, t.x1) <= kPoint) t.x2 = clampCoord(int64_t{t.x1} + kPoint);
  if (TV_DiffCOORD(t.y2, t.y1) <= kPoint) t.y2 = clampCoord(int64_t{t.y1} + kPoint);
  t.effectbox = {clampCoord(int64_t{t.x1} + oldEffect.left - oldBox.left),
                 clampCoord(int64_t{t.y1} + oldEffect.top - oldBox.top),
                 clampCoord(int64_t{t.x2} + oldEffect.right - oldBox.right),
                 clampCoord(int64_t{t.y2} + oldEffect.bottom - oldBox.bottom)};
  keepCoordBox(*object, rectOf(t));
  return resize_textobj(object, TV_DiffCOORD(t.x2, t.x1), TV_DiffCOORD(t.y2, t.y1), oldWidth, oldHeight, capture) != 0;
}

}  // namespace

// EditTextObj [TEXTMORPHPATH elements] [TEXTMORPH effect] [DISTORTX
// switch] [BENDLINES switch] [SCALETOFIT switch] [POSITION x1 y1 x2 y2
// [ADJUST]] with the target and common keywords.
int32_t edit_textobj(int32_t count, char **words) {
  UndoCapture *capture = nullptr;
  Object *object = beginKindEdit(count, words, KIND_TEXTOBJ, capture,
                                 [](Object *o, UndoCapture *c) { return captureundo_textobj(o, c) != 0; });
  if (!object) return 0;
  TextObj &t = textOf(object);
  if (textmorphAvailable(0)) {
    if (!readEffectPath(object, count, words, capture)) return VLM_AbortObjectEdit(object, capture), 0;
    if (hasKeyword(count, words, "TEXTMORPH", 1)) changeEffect(object, keywordValue(count, words, "TEXTMORPH"));
    const uint16_t changed = readSwitches(count, words, t.effectflags);
    if ((changed & (TEXTMORPH_DISTORTX | TEXTMORPH_BENDLINES)) &&
        (t.mode == TEXTMORPH_BETWEEN || t.mode == TEXTMORPH_WARP))
      object->flags |= TEXTOBJ_STALE;
    if ((changed & TEXTMORPH_SCALETOFIT) && t.mode == TEXTMORPH_ALONG) object->flags |= TEXTOBJ_STALE;
  }
  if (hasKeyword(count, words, "POSITION", 4)) {
    const int32_t at = TV_FindArg(count, words, "POSITION");
    if (!newPosition(object, words + at + 1, hasKeyword(count, words, "ADJUST"), capture))
      return VLM_AbortObjectEdit(object, capture), 0;
  }
  return VLM_EndObjectEdit(object, capture);
}

// GetTextObj [POSITION variable] [TEXTMORPH variable] [DISTORTX variable]
// [BENDLINES variable] [SCALETOFIT variable] and the words of every Get
// command.
int32_t get_textobj(int32_t count, char **words) {
  Object *object = VLM_GetObject(count, words);
  if (!object) return 0;
  if (!isTextObj(object)) return SetError(vlmApp, ERR_NOTEXTOBJ, 0, ERRSTR_NOTEXTOBJ);
  TextObj &t = textOf(object);
  if (const char *name = keywordValue(count, words, "POSITION")) {
    if (object->flags & TEXTOBJ_STALE) calculate_textobjltable(object, VLM_TrueParentPG(object));
    const bool set = setArray(name, [&](MacroArray *array) {
      return VLM_AddMacroArrayObjectHCOORD(array, "LEFT", object, t.x1) &&
             VLM_AddMacroArrayObjectVCOORD(array, "TOP", object, t.y1) &&
             VLM_AddMacroArrayObjectHCOORD(array, "RIGHT", object, t.x2) &&
             VLM_AddMacroArrayObjectVCOORD(array, "BOTTOM", object, t.y2);
    });
    if (!set) return 0;
  }
  if (const char *name = keywordValue(count, words, "TEXTMORPH"))
    TV_SetMacroVarStr(vlmApp, name, kModeWords[t.mode <= TEXTMORPH_WARP ? t.mode : 0]);
  static constexpr struct {
    const char *word;
    uint16_t bit;
  } kSwitches[] = {
      {"DISTORTX", TEXTMORPH_DISTORTX}, {"BENDLINES", TEXTMORPH_BENDLINES}, {"SCALETOFIT", TEXTMORPH_SCALETOFIT}};
  for (const auto &s : kSwitches)
    if (const char *name = keywordValue(count, words, s.word))
      TV_SetMacroVarStr(vlmApp, name, (t.effectflags & s.bit) ? "TRUE" : "FALSE");
  return TV_SetCmdResultInt(vlmApp, static_cast<int32_t>(object->id));
}

void removetshilight_textobj(Object *object) {
  Document *document = VLM_ParentDOC(object);
  if (!document) return;
  for (void *node = TV_FirstNode(document->textselections); node;) {
    void *next = TV_NextNode(node);
    auto *select = static_cast<TextSelect *>(node);
    if (select->kind == TEXTKIND_TEXTOBJ && select->owner == object) {
      if (CurDWindow && CurDWindow->document == document) VLM_DrawTSHilight(CurDWindow, select);
      TV_RemoveNode(node);
      TV_FreeNode(node);
    }
    node = next;
  }
}

// ============================================================ the events

int32_t fillpath_textobj(Object *object, TVD_Output *output) {
  if (!isTextObj(object) || !output || !TVD_BeginSubPath(output)) return 0;
  const TextObj &t = textOf(object);
  const bool built = TVD_Moveto(output, t.x1, t.y1) && TVD_Lineto(output, t.x2, t.y1) &&
                     TVD_Lineto(output, t.x2, t.y2) && TVD_Lineto(output, t.x1, t.y2) && TVD_Closepath(output);
  const int32_t ended = TVD_EndSubPath(output);
  return built ? ended : 0;
}

namespace {

List *generatedOf(Object *object) { return textOf(object).container.objects; }
bool hasGenerated(Object *object) { return TV_FirstNode(generatedOf(object)) != nullptr; }

// Sends every generated object the event; 0 at the first that answers 0.
uintptr_t generatedFollow(Object *object, uint32_t event, const TagItem *tags) {
  for (void *node = TV_FirstNode(generatedOf(object)); node; node = TV_NextNode(node))
    if (!VLM_ObjectEventA(static_cast<Object *>(node), event, tags)) return 0;
  return 1;
}

void composeIfStale(Object *object, void *page = nullptr) {
  if (object->flags & TEXTOBJ_STALE) calculate_textobjltable(object, page ? page : VLM_TrueParentPG(object));
}

int32_t boundOnly(Object *object, const TagItem *tags) {
  const TM2D *map = mapOf(tags);
  if (!map) return 0;
  composeIfStale(object);
  return boundRect(*object, rectOf(textOf(object)), map, VLM_GetStrokeWeight(object, 0));
}

int32_t bound_TEXTOBJ(Object *object, const TagItem *tags) {
  return boundOnly(object, tags) && generatedFollow(object, OBJEVENT_BOUND, tags) ? 1 : 0;
}

void moveBy(Object *object, int64_t dx, int64_t dy) {
  TextObj &t = textOf(object);
  t.x1 = clampCoord(t.x1 + dx), t.x2 = clampCoord(t.x2 + dx);
  t.y1 = clampCoord(t.y1 + dy), t.y2 = clampCoord(t.y2 + dy);
  t.effectbox = {clampCoord(t.effectbox.left + dx), clampCoord(t.effectbox.top + dy),
                 clampCoord(t.effectbox.right + dx), clampCoord(t.effectbox.bottom + dy)};
  if (t.mode == TEXTMORPH_NONE) moveLines(t, dx, dy);
  keepCoordBox(*object, rectOf(t));
}

// A nudge goes on when its record cannot be made: the text moves either
// way, only its undo is lost.
int32_t recordOrGoOn(Object *object, UndoCapture *capture) {
  captureundo_textobj(object, capture);
  return 1;
}

int32_t nudge_TEXTOBJ(Object *object, const TagItem *tags) {
  if (!nudgeShape(object, tags, recordOrGoOn, moveBy)) return 0;
  return static_cast<int32_t>(generatedFollow(object, OBJEVENT_NUDGE, tags));
}

int32_t scale_TEXTOBJ(Object *object, const TagItem *tags) {
  const auto *scale = tagValue<const TM2D *>(tags, OBJTAG_ScaleTM2D);
  const TM2D *map = mapOf(tags);
  if (!scale || !map) return 0;
  UndoCapture *capture = captureOf(tags);
  if (!captureundo_textobj(object, capture)) return 0;
  TextObj &t = textOf(object);
  const COORD oldWidth = TV_DiffCOORD(t.x2, t.x1), oldHeight = TV_DiffCOORD(t.y2, t.y1);
  const int64_t el = int64_t{t.effectbox.left} - t.x1, et = int64_t{t.effectbox.top} - t.y1,
                er = int64_t{t.effectbox.right} - t.x2, eb = int64_t{t.effectbox.bottom} - t.y2;
  if (!scaleCorners(object, map, scale, t.x1, t.y1, t.x2, t.y2)) return 0;
  t.effectbox = {clampCoord(t.x1 + el), clampCoord(t.y1 + et), clampCoord(t.x2 + er), clampCoord(t.y2 + eb)};
  if (TV_DiffCOORD(t.x2, t.x1) <= kPoint) t.x2 = clampCoord(int64_t{t.x1} + kPoint);
  if (TV_DiffCOORD(t.y2, t.y1) <= kPoint) t.y2 = clampCoord(int64_t{t.y1} + kPoint);
  keepCoordBox(*object, rectOf(t));
  if (!generatedFollow(object, OBJEVENT_SCALE, tags)) return 0;
  if (!resize_textobj(object, TV_DiffCOORD(t.x2, t.x1), TV_DiffCOORD(t.y2, t.y1), oldWidth, oldHeight, capture))
    return 0;
  return boundOnly(object, tags) ? 1 : 0;
}

// The outlines of the generated objects, painted with the text object's
// own fill or stroke.
int32_t generatedOutline(Object *object, TVD_Output *output) {
  const TagItem tags[] = {{OBJTAG_Output, reinterpret_cast<uintptr_t>(output)}, {TAG_END, 0}};
  return static_cast<int32_t>(generatedFollow(object, OBJEVENT_FILLPATH, tags));
}

int32_t refresh_TEXTOBJ(Object *object, const TagItem *tags) {
  TVD_Output *output = outputOf(tags);
  if (!output || !TV_FindTagItem(OBJTAG_Region, tags)) return 0;
  void *page = reinterpret_cast<void *>(tagData(tags, OBJTAG_Region));
  composeIfStale(object, page);
  if (hasGenerated(object)) {
    if ((object->flags & OBFLAG_FILLED) && !fillOutline(output, object, generatedOutline)) return 0;
    if ((object->flags & OBFLAG_STROKED) && !strokeOutline(output, object, generatedOutline)) return 0;
    return 1;
  }
  if (!beginTurned(output, *object)) return 0;
  bool done = true;
  if (object->flags & OBFLAG_FILLED) done = fillOutline(output, object, fillpath_textobj);
  done = done && refresh_textobj(object, output, page);
  if (object->flags & OBFLAG_STROKED) done = done && strokeOutline(output, object, fillpath_textobj);
  return endTurned(output, done);
}

int32_t refreshq_TEXTOBJ(Object *object, const TagItem *tags) {
  TVD_Output *output = outputOf(tags);
  if (!output || !TV_FindTagItem(OBJTAG_Region, tags)) return 0;
  return refreshq_textobj(object, output, reinterpret_cast<void *>(tagData(tags, OBJTAG_Region)));
}

// Events 30 to 32: with the effects the glyph outlines (or the warped
// outline), without them the rectangle.
int32_t topath_TEXTOBJ(Object *object, const TagItem *tags) {
  TVD_Output *output = outputOf(tags);
  if (!output) return 0;
  if (!textmorphAvailable(0)) return outlineOnOutput(object, tags, fillpath_textobj);
  if (hasGenerated(object)) return generatedOutline(object, output);
  if (!beginTurned(output, *object)) return 0;
  return endTurned(output, refresh_textobj(object, output, VLM_TrueParentPG(object)) != 0);
}

int32_t inrange_TEXTOBJ(Object *object, const TagItem *tags) {
  composeIfStale(object);
  return rectInRange(object, tags, fillpath_textobj, false);
}

// The point transform: the object's window-page map followed by the
// effect mapping; NULL without memory.
TM2D *pointMap(Object *object) {
  TM2D *effect = textobjEffectMap(object);
  TM2D *window = VLM_CreateObjectTM2D(object);
  if (!effect || !window) {
    TV_FreeTM2D(effect), TV_FreeTM2D(window);
    return nullptr;
  }
  TV_ConcateTM2D(effect, window);
  TV_FreeTM2D(window);
  return effect;
}

int32_t getselection_TEXTOBJ(Object *object, const TagItem *tags) {
  auto *list = tagValue<List *>(tags, OBJTAG_Data);
  const auto *rect = tagValue<const CBBox *>(tags, OBJTAG_Box);
  if (!list) return 0;
  if (!inrange_TEXTOBJ(object, tags)) return 1;
  if (!VLM_AddObjectToOBList(list, object)) return 0;
  TextObj &t = textOf(object);
  if (!t.path || !rect) return 1;
  CBBox box = *rect;
  if (const auto *offset = tagValue<const COORD *>(tags, OBJTAG_Point))
    box = {clampCoord(int64_t{box.left} + offset[0]), clampCoord(int64_t{box.top} + offset[1]),
           clampCoord(int64_t{box.right} + offset[0]), clampCoord(int64_t{box.bottom} + offset[1])};
  TM2D *map = pointMap(object);
  if (!map) return 0;
  VLM_GetSelectionPathPoint(list, object, t.path, map, &box);
  TV_FreeTM2D(map);
  return 1;
}

// After a point event: the box follows the path's bounds.
void followPath(Object *object) {
  TextObj &t = textOf(object);
  const CBBox old = t.pathbounds;
  recomputePathBounds(t);
  t.x1 = clampCoord(int64_t{t.x1} + t.pathbounds.left - old.left);
  t.y1 = clampCoord(int64_t{t.y1} + t.pathbounds.top - old.top);
  t.x2 = clampCoord(int64_t{t.x2} + t.pathbounds.right - old.right);
  t.y2 = clampCoord(int64_t{t.y2} + t.pathbounds.bottom - old.bottom);
  object->flags |= TEXTOBJ_STALE;
  keepCoordBox(*object, rectOf(t));
}

int32_t pointEvent(Object *object, const TagItem *tags,
                   int32_t (*edit)(Object *, MHandle, const TM2D *, const TagItem *)) {
  TextObj &t = textOf(object);
  if (!t.path) return 0;
  TM2D *map = pointMap(object);
  if (!map) return 0;
  const int32_t edited = edit(object, t.path, map, tags);
  TV_FreeTM2D(map);
  if (!edited) return 0;
  followPath(object);
  return boundAfter(object, tags, bound_TEXTOBJ);
}

int32_t deletepoint_TEXTOBJ(Object *object, const TagItem *tags) {
  TextObj &t = textOf(object);
  if (!t.path) return 0;
  int32_t empty = 0;
  if (!VLM_DeletePathPoint(object, t.path, tags, &empty)) return 0;
  VLM_ObjectChanged(object);
  if (!empty) {
    followPath(object);
    return boundAfter(object, tags, bound_TEXTOBJ);
  }
  // The deletion frees the object itself when there is no capture.
  return deleteEmptiedObject(object, tags);
}

int32_t splitpoint_TEXTOBJ(Object *object, const TagItem *tags) {
  TextObj &t = textOf(object);
  if (!t.path || !VLM_SplitPathPoint(object, t.path, tags)) return 0;
  followPath(object);
  return 1;
}

// The effect path as the handles show it: mapped into the object's own
// coordinates over the effect box (ALONG) or the object box. The points
// are mapped rather than the output scaled, so that a box many times the
// path's size keeps its handles where the point events find them. NULL
// without memory; the caller frees it.
MHandle shownEffectPath(Object *object) {
  MHandle copy = VLM_DuplicatePath(textOf(object).path);
  TM2D *map = copy ? textobjEffectMap(object) : nullptr;
  const bool mapped = map && VLM_TransformPath(copy, map, nullptr);
  TV_FreeTM2D(map);
  if (mapped) return copy;
  VLM_FreePath(copy);
  return nullptr;
}

// Box handles for the tools that move, crop or turn objects; the effect
// path's outline and points for the reshape tool, the box handles when
// there is no path to reshape.
int32_t drawhandles_TEXTOBJ(Object *object, const TagItem *tags) {
  TVD_Output *output = outputOf(tags);
  if (!output || !TV_FindTagItem(OBJTAG_Mode, tags)) return 0;
  const auto mode = static_cast<uint16_t>(tagData(tags, OBJTAG_Mode));
  const bool reshape = mode == kReshapeMode;
  if (!reshape && !(mode <= kLastToolMode && ((kBoxHandleModes >> mode) & 1))) return 1;
  if (!beginTurned(output, *object)) return 0;
  const TextObj &t = textOf(object);
  bool done;
  if (reshape && t.path) {
    MHandle shown = shownEffectPath(object);
    done = shown && VLM_DrawPathOutlineAndHandles(output, shown, 1, tags);
    VLM_FreePath(shown);
  } else {
    const CBBox handles{std::min(t.x1, t.x2), std::min(t.y1, t.y2), std::max(t.x1, t.x2), std::max(t.y1, t.y2)};
    done = TVD_DrawCBBoxHandles(output, TVD_HANDLE_SQUARE, &handles) != 0;
  }
  return endTurned(output, done);
}

// Event 29: the selected point's marks, placed as the handles are.
int32_t drawparthandles_TEXTOBJ(Object *object, const TagItem *tags) {
  TVD_Output *output = outputOf(tags);
  if (!output || !textOf(object).path || !beginTurned(output, *object)) return 0;
  MHandle shown = shownEffectPath(object);
  const bool done = shown && VLM_DrawPointHandles(output, shown, tags);
  VLM_FreePath(shown);
  return endTurned(output, done);
}

// Event 2: the colours the whole text uses, then the object's own paint.
int32_t colorlist_TEXTOBJ(Object *object, const TagItem *tags) {
  if (!VLM_BuildColorListText(reinterpret_cast<void *>(tagData(tags, OBJTAG_Data)), VLM_ParentLE(object),
                              textOf(object).text, 0, ~0u))
    return 0;
  return VLM_BuildColorListFS(object, tags, OBFLAG_FILLED | OBFLAG_STROKED);
}

// Event 3: the callback on the object, then on each outline it generated
// when the callback asks to go on.
int32_t objectcallback_TEXTOBJ(Object *object, const TagItem *tags) {
  if (!callObjectBack(object, tags)) return 0;
  return static_cast<int32_t>(generatedFollow(object, OBJEVENT_OBJECTCALLBACK, tags));
}

// Event 24: every generated outline's pens, then the object's own.
int32_t allocpens_TEXTOBJ(Object *object, const TagItem *tags) {
  for (void *node = TV_FirstNode(generatedOf(object)); node; node = TV_NextNode(node))
    VLM_ObjectEventA(static_cast<Object *>(node), OBJEVENT_ALLOCPENS, tags);
  return VLM_AllocPensFS(outputOf(tags), object);
}

int32_t delete_TEXTOBJ(Object *object, const TagItem *tags) {
  UndoCapture *capture = captureOf(tags);
  if (!capture) {
    destroy_textobj(object);
    return 1;
  }
  while (Object *generated = VLM_RemoveOBHead(object, capture)) VLM_ObjectEventA(generated, OBJEVENT_DELETE, tags);
  return captureundo_deletetextobj(object, capture);
}

// A copy with blocks of its own; its outlines are made again when it is
// first composed.
uintptr_t duplicate_TEXTOBJ(Object *object, const TagItem *tags) {
  TextObj &t = textOf(object);
  const size_t textSize = size_t{textLength(t)} + kTextSlack;
  MHandle text = TV_MHAlloc(vlmApp, textSize, 0);
  MHandle lines = TV_MHAlloc(vlmApp, t.lines ? t.lines->size : 0, 0);
  MHandle path = t.path ? VLM_DuplicatePath(t.path) : nullptr;
  List *generated = TV_CreateList(vlmApp, TAG_END);
  auto fail = [&]() -> uintptr_t {
    TV_MHFree(text), TV_MHFree(lines), VLM_FreePath(path), TV_FreeList(generated);
    return 0;
  };
  if (!text || !lines || (t.path && !path) || !generated) return fail();
  std::memcpy(text->data, t.text->data, std::min(textSize, t.text->size));
  if (lines->size) std::memcpy(lines->data, t.lines->data, lines->size);
  const uintptr_t made = duplicateKind(object, tags, sizeof(TextObj));
  if (!made) return fail();
  auto *copy = reinterpret_cast<Object *>(made);
  TextObj &c = textOf(copy);
  c.text = text, c.lines = lines, c.path = path, c.container.objects = generated;
  copy->flags |= TEXTOBJ_STALE;
  return made;
}

int32_t textcallback_TEXTOBJ(Object *object, const TagItem *tags) {
  auto callback = reinterpret_cast<TextProcessFunc>(tagData(tags, OBJTAG_Callback));
  if (!callback) return 0;
  if (!generatedFollow(object, OBJEVENT_TEXTCALLBACK, tags)) return 0;
  TextEdit edit{TEXTKIND_TEXTOBJ, VLM_ParentLE(object), textOf(object).text, object, nullptr};
  return callback(&edit, reinterpret_cast<const TagItem *>(tagData(tags, OBJTAG_Data)));
}

int32_t loaded_TEXTOBJ(Object *object, const TagItem *tags) {
  object->flags &= ~OBFLAG_STALEBOUNDS;
  return boundOnly(object, tags);
}

uintptr_t newTextEdit(Object *object) {
  auto *edit = static_cast<TextEdit *>(TV_MAlloc(vlmApp, sizeof(TextEdit)));
  if (!edit) return 0;
  *edit = TextEdit{TEXTKIND_TEXTOBJ, VLM_ParentLE(object), textOf(object).text, object, nullptr};
  return reinterpret_cast<uintptr_t>(edit);
}

}  // namespace

uintptr_t objectevent_textobj(Object *object, uint32_t event, const TagItem *tags) {
  if (!isTextObj(object)) return 0;
  switch (event) {
    case OBJEVENT_COLORLIST: return colorlist_TEXTOBJ(object, tags);
    case OBJEVENT_OBJECTCALLBACK: return objectcallback_TEXTOBJ(object, tags);
    case OBJEVENT_TEXTCALLBACK: return textcallback_TEXTOBJ(object, tags);
    case OBJEVENT_LOAD:
    case OBJEVENT_SAVE: return 1;
    case OBJEVENT_DELETE: return delete_TEXTOBJ(object, tags);
    case OBJEVENT_DUPLICATE: return duplicate_TEXTOBJ(object, tags);
    case OBJEVENT_SETOUTPUTTM2D: return turnOutput(object, tags);
    case OBJEVENT_BOUND: return bound_TEXTOBJ(object, tags);
    case OBJEVENT_COORDBBOX: return addRectCorners(object, rectOf(textOf(object)), tags);
    case OBJEVENT_INRANGE: return inrange_TEXTOBJ(object, tags);
    case OBJEVENT_GETSELECTION: return getselection_TEXTOBJ(object, tags);
    case OBJEVENT_ROTATE:
      if (!generatedFollow(object, OBJEVENT_ROTATE, tags) || !nudgeShape(object, tags, recordOrGoOn, moveBy)) return 0;
      return boundAfter(object, tags, boundOnly);
    case OBJEVENT_NUDGE: return nudge_TEXTOBJ(object, tags);
    case OBJEVENT_SCALE: return scale_TEXTOBJ(object, tags);
    case OBJEVENT_REFRESHQ: return refreshq_TEXTOBJ(object, tags);
    case OBJEVENT_REFRESH: return refresh_TEXTOBJ(object, tags);
    case OBJEVENT_OUTLINE: return outlineFeedback(object, tags, fillpath_textobj);
    case OBJEVENT_DRAWHANDLES: return drawhandles_TEXTOBJ(object, tags);
    case OBJEVENT_DRAWPARTHANDLES: return drawparthandles_TEXTOBJ(object, tags);
    case OBJEVENT_ALLOCPENS: return allocpens_TEXTOBJ(object, tags);
    case OBJEVENT_TOPATH:
    case OBJEVENT_FILLPATH:
    case OBJEVENT_STROKEPATH: return topath_TEXTOBJ(object, tags);
    case OBJEVENT_SELECTPART: return textOf(object).path ? VLM_SelectPathPoint(object, textOf(object).path, tags) : 0;
    case OBJEVENT_CREATEPOINT: return pointEvent(object, tags, VLM_CreatePathPoint);
    case OBJEVENT_EDITPOINT: return pointEvent(object, tags, VLM_EditPathPoint);
    case OBJEVENT_NUDGEPOINT: return pointEvent(object, tags, VLM_NudgePathPoint);
    case OBJEVENT_DELETEPOINT: return deletepoint_TEXTOBJ(object, tags);
    case OBJEVENT_SPLITPOINT: return splitpoint_TEXTOBJ(object, tags);
    case OBJEVENT_INFO: return info_TEXTOBJ(object, tags);
    case OBJEVENT_EDITPALETTE: return editpalette_TEXTOBJ(object, tags);
    case OBJEVENT_RESIZE: return resize_TEXTOBJ(object, tags);
    case OBJEVENT_RESHAPE: return reshape_TEXTOBJ(object, tags);
    case OBJEVENT_RESHAPEMOVE: return 0;
    case OBJEVENT_WINMSG: return winmsg_TEXTOBJ(object, tags);
    case OBJEVENT_POINTGRAB: return pointgrab_TEXTOBJ(object, tags);
    case OBJEVENT_LOADED: return loaded_TEXTOBJ(object, tags);
    case OBJEVENT_TEXTEDIT: return newTextEdit(object);
    default: return commonKindEvent(object, event, tags);
  }
}

// ====================================================== host functions

namespace {

constexpr uint32_t kTagBox = 0x8000004Au, kTagMode = 0x80000092u, kTagDistortX = 0x80000093u,
                   kTagBendLines = 0x80000094u, kTagScaleToFit = 0x80000095u, kTagPath = 0x800000ADu;

template <typename T>
T take(uintptr_t where) {
  T value{};
  std::memcpy(&value, reinterpret_cast<const void *>(where), sizeof value);
  return value;
}

template <typename T>
void put(uintptr_t where, const T &value) {
  if (where) std::memcpy(reinterpret_cast<void *>(where), &value, sizeof value);
}

// The text object a host node names: the object, a reference to it, or a
// range of its text.
Object *textObjectOf(void *node) {
  if (!node) return nullptr;
  if (static_cast<TreeNode *>(node)->nodetype == NODETYPE_TEXTRANGE) {
    auto *range = static_cast<TextRange *>(node);
    return range->kind == TEXTKIND_TEXTOBJ ? static_cast<Object *>(range->owner) : nullptr;
  }
  Object *object = objectOfNode(node);
  return isTextObj(object) ? object : nullptr;
}

void setFlag(uint16_t &flags, uint16_t bit, uintptr_t on) { flags = on ? (flags | bit) : (flags & ~bit); }

void setTag(Object *object, uint32_t tag, uintptr_t data) {
  TextObj &t = textOf(object);
  switch (tag) {
    case kTagBox: {
      if (!data) break;
      const CBBox box = take<CBBox>(data);
      t.effectbox = box;
      t.x1 = box.left, t.y1 = box.top, t.x2 = box.right, t.y2 = box.bottom;
      placeRect(*object, rectOf(t));
      break;
    }
    case kTagMode:
      if (data <= TEXTMORPH_WARP) t.mode = static_cast<uint16_t>(data);
      break;
    case kTagDistortX: setFlag(t.effectflags, TEXTMORPH_DISTORTX, data); break;
    case kTagBendLines: setFlag(t.effectflags, TEXTMORPH_BENDLINES, data); break;
    case kTagScaleToFit: setFlag(t.effectflags, TEXTMORPH_SCALETOFIT, data); break;
    case kTagPath: {
      if (!data) break;
      if (!t.path && !(t.path = VLM_CreatePath())) break;
      if (VLM_CopyPathToPath(t.path, reinterpret_cast<MHandle>(data))) recomputePathBounds(t);
      break;
    }
    default: return;
  }
  // A plug-in that changes the effect on a composed object sees it set again.
  if (tag != kTagBox) object->flags |= TEXTOBJ_STALE;
}

void getTag(Object *object, uint32_t tag, uintptr_t where) {
  TextObj &t = textOf(object);
  switch (tag) {
    case kTagBox: put(where, t.mode == TEXTMORPH_ALONG ? t.effectbox : CBBox{t.x1, t.y1, t.x2, t.y2}); break;
    case kTagMode: put<uint16_t>(where, t.mode); break;
    case kTagDistortX: put<uint16_t>(where, (t.effectflags & TEXTMORPH_DISTORTX) ? 1 : 0); break;
    case kTagBendLines: put<uint16_t>(where, (t.effectflags & TEXTMORPH_BENDLINES) ? 1 : 0); break;
    case kTagScaleToFit: put<uint16_t>(where, (t.effectflags & TEXTMORPH_SCALETOFIT) ? 1 : 0); break;
    case kTagPath:
      // Without a path the plug-in's handle is emptied: it holds no path.
      if (where) {
        if (t.path)
          VLM_CopyPathToPath(reinterpret_cast<MHandle>(where), t.path);
        else if (MHandle empty = VLM_CreatePath()) {
          VLM_CopyPathToPath(reinterpret_cast<MHandle>(where), empty);
          VLM_FreePath(empty);
        }
      }
      break;
    default: break;
  }
}

}  // namespace

Object *Mnew_textobj(void *parent, int32_t x, int32_t y, const TagItem *tags) {
  Object *object = VLM_NewObject(parent, sizeof(TextObj), 1, nullptr);
  if (!object) return nullptr;
  object->kind = KIND_TEXTOBJ;
  if (!initRecord(object)) return keptIf(object, false);
  TextObj &t = textOf(object);
  t.x1 = t.x2 = x, t.y1 = t.y2 = y;
  keepCoordBox(*object, rectOf(t));
  object->centerx = x, object->centery = y;
  return keptIf(object, Mset_textobjattr(object, tags) != 0);
}

int32_t Mset_textobjattr(void *node, const TagItem *tags) {
  if (!tags) return 1;
  Object *object = textObjectOf(node);
  if (!object) return 0;
  const TagItem *cursor = tags;
  while (const TagItem *item = TV_NextTagItem(&cursor)) setTag(object, item->ti_Tag, item->ti_Data);
  return Mset_objectattr(object, tags);
}

int32_t Mget_textobjattr(void *node, const TagItem *tags) {
  if (!tags) return 1;
  Object *object = textObjectOf(node);
  if (!object) return 0;
  const TagItem *cursor = tags;
  while (const TagItem *item = TV_NextTagItem(&cursor)) getTag(object, item->ti_Tag, item->ti_Data);
  return Mget_objectattr(object, tags);
}

// Items appended to a text object (no undo: a plug-in builds a new
// object), or written at a range of one through the text writer.
int32_t write_textobjdata(void *node, const uint8_t *bytes, uint32_t length, UndoCapture *capture) {
  if (!node || (!bytes && length)) return 0;
  if (static_cast<TreeNode *>(node)->nodetype == NODETYPE_TEXTRANGE) {
    auto *range = static_cast<TextRange *>(node);
    auto *object = static_cast<Object *>(range->owner);
    if (range->kind != TEXTKIND_TEXTOBJ || !isTextObj(object)) return 0;
    TextEdit edit{TEXTKIND_TEXTOBJ, VLM_ParentLE(object), range->text, object, nullptr};
    uint32_t at = range->start;
    const int32_t done = writetextdata(VLM_ParentDOC(object), &edit, &at, bytes, length, capture);
    range->start = at;
    return done == 1 ? 1 : 0;
  }
  Object *object = objectOfNode(node);
  if (!isTextObj(object)) return 0;
  TextObj &t = textOf(object);
  const uint32_t old = textLength(t);
  if (length > static_cast<uint32_t>(INT32_MAX) - old - kTextSlack) return 0;
  const size_t needed = size_t{old} + length + kTextSlack;
  if (t.text->size < needed && !TV_MHRealloc(t.text, needed)) return 0;
  auto *items = static_cast<uint8_t *>(t.text->data) + TEXTSTREAM_HEADER;
  if (length) std::memcpy(items + old, bytes, length);
  const auto stored = static_cast<int32_t>(old + length);
  std::memcpy(t.text->data, &stored, sizeof stored);
  return 1;
}

int32_t Mwrite_textobjdata(void *node, const uint8_t *bytes, uint32_t length) {
  return write_textobjdata(node, bytes, length, nullptr);
}

int32_t Mread_textobjdata(void *node, MHandle out, uint32_t *length) {
  if (!node) return 0;
  if (static_cast<TreeNode *>(node)->nodetype == NODETYPE_TEXTRANGE) {
    auto *range = static_cast<TextRange *>(node);
    auto *object = static_cast<Object *>(range->owner);
    if (range->kind != TEXTKIND_TEXTOBJ || !isTextObj(object)) return 0;
    const uint32_t end = std::min(range->end, textLength(textOf(object))), start = std::min(range->start, end);
    return readgeneraltextdata(VLM_ParentDOC(object), range->text, start, end, out, length);
  }
  Object *object = objectOfNode(node);
  if (!isTextObj(object)) return 0;
  TextObj &t = textOf(object);
  return readgeneraltextdata(VLM_ParentDOC(object), t.text, 0, textLength(t), out, length);
}

Object *talvenor::vlm::placeTextObject(void *page, COORD x, COORD y, const uint8_t *text, uint32_t length,
                                       UndoCapture *capture) {
  if (!page || (!text && length)) return nullptr;
  Object *object = VLM_NewObject(page, sizeof(TextObj), 1, capture);
  if (!object) return nullptr;
  if (!newKindData(object, capture)) return nullptr;
  TextObj &t = textOf(object);
  t.x1 = t.x2 = x, t.y1 = t.y2 = y;
  placeRect(*object, rectOf(t));
  VLM_SetDefaultFSD(object);
  if (!write_textobjdata(object, text, length, nullptr)) return nullptr;
  return object;
}
