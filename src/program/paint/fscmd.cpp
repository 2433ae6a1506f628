// The fill, stroke and colour commands: each builds one item of fill and
// stroke data and merges it into the paint of its targets (objects, table
// cells, the text attributes of the command capture, or a style tag), as one
// undo step.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "paint/fscmd_internal.h"
#include "prefs/prefs.h"
#include "styles/styles.h"
#include "text/text.h"

using namespace talvenor::vlm;

namespace {

using Bytes = FSDBytes;

// Eight bytes, used in two layouts. In an FSD handle the length is the second word and the stream
// follows both words. In a counted stream the length is the first word and the stream starts at
// byte 4, so the other four bytes lie unused behind it.
constexpr uint32_t kLeadingWords = 2 * sizeof(uint32_t);
// Stands in the place of an item code in Address::second, so it must stay different from any real
// code; replaced() tests for it and then asks paintItem().
constexpr uint16_t kWipeAll = 0xFFFF;
constexpr int32_t kPercent = 100;
constexpr int32_t kThousandths = 1000;

// Where a command aims inside fill and stroke data.
struct Address {
  // Strokes count from 1 here because 0 is the fill, while the STROKENUMBER word counts from 0.
  // STROKENUMBER 1 with COLORNUMBER 0 gives stroke 2 and color 0, the first colour block of the
  // second stroke. merge() sets each part to -1 as it steps down, and the level where both are -1
  // receives the item.
  int16_t stroke;   // -1 the top level, 0 the fill, n the n-th stroke
  int16_t color;    // -1 the level itself, k the (k+1)-th colour block
  uint16_t code;    // items with this code are replaced
  uint16_t second;  // items with this code go too; kWipeAll: every paint item
};

// ------------------------------------------------------------ targets

// clang-format off
struct Keyword {
  // Both keyword tables are scanned up to their closing row, so new rows go before it.
  const char *word;
  uint16_t number;
};
// The numbers are used as indexes and as offsets: they index kTextCommandOf, they match the rows
// of kDefaultPaints, and the cell targets must stay consecutive because cellPath() turns them into
// a border number by subtraction. Renumbering a row means changing all of these together.
const Keyword fstarray[] = {
    {"OBJECT", 0}, {"TEXT", 1}, {"SHADOW", 2}, {"OUTLINE", 3}, {"REVERSE", 4}, {"UNDERLINE", 5},
    {"RULEABOVE", 6}, {"RULEBELOW", 7}, {"CELLFILL", 8}, {"CELLTOP", 9}, {"CELLBOTTOM", 10},
    {"CELLLEFT", 11}, {"CELLRIGHT", 12}, {"DROPCAP", 13}, {"BULLET", 14}, {"NUMBERED", 15}, {"", 0}};
// The row order is also the order in which set_color() merges when a line holds several model
// words, so moving a row changes which model remains. The numbers index kModelValues up to
// FSMODEL_LIBRARY.
const Keyword fscarray[] = {
    {"BLACK", FSMODEL_BLACK}, {"WHITE", FSMODEL_WHITE}, {"GRAY", FSMODEL_GRAY}, {"RGB", FSMODEL_RGB},
    {"HLS", FSMODEL_HLS}, {"HSV", FSMODEL_HSV}, {"CMYK", FSMODEL_CMYK}, {"LIBRARY", FSMODEL_LIBRARY},
    {"TRUMATCH", FSMODEL_TRUMATCH}, {"FOCALTONE", FSMODEL_FOCALTONE}, {"YCC", FSMODEL_YCC},
    {"CIE", FSMODEL_CIE}, {"YIQ", FSMODEL_YIQ}, {"", 0}};
// clang-format on

constexpr uint16_t kTargetObject = 0;
constexpr uint16_t kTargetText = 1;
constexpr uint16_t kFirstCellTarget = 8;
constexpr uint16_t kLastCellTarget = 12;

// The text command that carries the paint of each text target beyond TEXT.
// clang-format off
constexpr uint32_t kTextCommandOf[] = {
    0, 0, TEXT_SHADOW, TEXT_OUTLINE, TEXT_REVERSE, TEXT_UNDERLINE, TEXT_RULEABOVE, TEXT_RULEBELOW,
    0, 0, 0, 0, 0, TEXT_DROPCAP, TEXT_BULLET, TEXT_NUMBERED};
// clang-format on

uint16_t targetOf(int32_t count, char **words) {
  // The table order decides, not the order of the words: a line holding both SHADOW and TEXT
  // paints TEXT, since its row comes first. A line that names no target means the object.
  for (const Keyword *row = fstarray; *row->word; ++row)
    if (TV_FindArg(count, words, row->word)) return row->number;
  return kTargetObject;
}

bool isCellTarget(uint16_t target) { return target >= kFirstCellTarget && target <= kLastCellTarget; }

// ----------------------------------------------------------- merging

void emptyBlock(CommandStringBuilder *b) { TV_AddCommandVNUM(b, 0); }

// Paint items that a new object style takes the place of; the switches,
// screens' parts and the mask stay.
bool paintItem(uint32_t code) {
  // The range test leans on the numeric order of the FSD codes. A code placed between FSD_FILL and
  // FSD_SCREEN is wiped by a new object style as well; one placed outside that range has to be
  // named here to go.
  return (code >= FSD_FILL && code <= FSD_SCREEN) || code == FSD_FILL_TRAPPING || code == FSD_COLOR_BLEND ||
         code == FSD_STYLETAG_COLOR || code == FSD_STYLETAG_FPATTERN || code == FSD_STYLETAG_LPATTERN;
}

// A zero in either code field matches nothing, which lets the count commands pass code 0 and
// second 0 and lose no item by code.
bool replaced(uint32_t code, const Address &a) {
  return (a.code && code == a.code) || (a.second && code == a.second) || (a.second == kWipeAll && paintItem(code));
}

struct NewItem {
  // Borrowed bytes of a complete command item, its framing included, so merge() can write them as
  // they are. A length of 0 means there is no item: on a stroke or colour address that turns the
  // merge into a count command.
  const uint8_t *bytes;
  uint32_t length;
};

// Declared early because merge() and mergeBlocks() call each other. Each call uses up one part of
// the address, so an address such as stroke 2, color 1 goes top level, stroke block, colour block
// and stops there.
void merge(CommandStringBuilder *b, Bytes level, Address a, const NewItem &item);

// The blocks of a strokes or colours item: the one the index names merged
// one level down, or in count mode the list cut or filled to `count`.
void mergeBlocks(CommandStringBuilder *b, Bytes payload, int32_t index, Address inner, const NewItem &item,
                 bool countMode) {
  // The payload starts with the number of blocks, followed by that many blocks, each with its own
  // length in front.
  const uint32_t n = payload.number();
  if (countMode) {
    // The index counts from 0, so the wanted count is one more. A stroke count of 3 arrives as
    // address stroke 3, index 2, and becomes 3 again. A list of one block then keeps it and gains
    // two empty ones; a list of five keeps its first three.
    const uint32_t count = static_cast<uint32_t>(index) + 1;
    TV_AddCommandVNUM(b, count);
    uint32_t i = 0;
    for (; i < std::min(n, count); ++i) copyFSDBlock(b, payload.block());
    for (; i < count; ++i) emptyBlock(b);
    return;
  }
  // The list keeps its length in this mode. An index at or beyond n matches no block, so the
  // blocks are copied unchanged and the new item is not written; the count commands are what
  // lengthen a list.
  TV_AddCommandVNUM(b, n);
  for (uint32_t i = 0; i < n; ++i) {
    Bytes block = payload.block();
    if (i != static_cast<uint32_t>(index)) {
      copyFSDBlock(b, block);
      continue;
    }
    // The block is rebuilt between the start and end calls because its length is known only after
    // the merge below it has run. The neighbouring blocks are copied without being parsed.
    TV_StartCommandLen(b);
    merge(b, block, inner, item);
    TV_EndCommandLen(b);
  }
  // Whatever follows the counted blocks stays as it was.
  TV_AddCommandDATA(b, payload.at, static_cast<uint32_t>(std::max(payload.left, 0)));
}

// The container a level lacks, made around the new item: a fill, the n-th
// stroke after n - 1 empty ones, the (k+1)-th colour after k empty ones.
void appendContainer(CommandStringBuilder *b, Address a, const NewItem &item) {
  // Shared by the three cases below, since a colour list can sit at the level itself, in a fill or
  // in a stroke. Without a colour number the item goes in bare. For stroke 2, color 1 the result
  // is a stroke item of two blocks, the first empty, the second holding a colour item of two
  // blocks, the first empty and the second with the new item.
  auto colours = [&] {
    if (a.color < 0) {
      TV_AddCommandDATA(b, item.bytes, item.length);
      return;
    }
    TV_StartCommand(b, FSD_COLOR, 0);
    TV_AddCommandVNUM(b, static_cast<uint32_t>(a.color) + 1);
    for (int16_t i = 0; i < a.color; ++i) emptyBlock(b);
    TV_StartCommandLen(b);
    TV_AddCommandDATA(b, item.bytes, item.length);
    TV_EndCommandLen(b);
    TV_EndCommand(b);
  };
  if (a.stroke < 0) {
    colours();
  } else if (a.stroke == 0) {
    TV_StartCommand(b, FSD_FILL, 0);
    colours();
    TV_EndCommand(b);
  } else {
    TV_StartCommand(b, FSD_STROKE, 0);
    TV_AddCommandVNUM(b, static_cast<uint32_t>(a.stroke));
    // Starts at 1 because the addressed stroke itself is the last block and is written after the
    // loop. With no new item that last block is empty too, so a stroke count of 3 on data without
    // strokes gives three empty blocks.
    for (int16_t i = 1; i < a.stroke; ++i) emptyBlock(b);
    TV_StartCommandLen(b);
    colours();
    TV_EndCommandLen(b);
    TV_EndCommand(b);
  }
}

// Reads the level item by item and writes a new one to the builder; the source bytes are not
// touched. The address is taken by value, so changing it here or passing a reduced one down does
// not disturb the caller's.
void merge(CommandStringBuilder *b, Bytes level, Address a, const NewItem &item) {
  if (a.code == FSD_STYLETAG_OBJECT) a.stroke = a.color = -1;  // an object style belongs to the top level
  const bool target = a.stroke < 0 && a.color < 0;
  // At its own level the new item is written first and the kept items follow in their old order.
  // Old items with the same code are dropped in the loop, so the new one does not end up beside
  // its predecessor.
  if (target && item.length) TV_AddCommandDATA(b, item.bytes, item.length);
  // The stroke part is settled before the colour part: a colour list is looked for at this level
  // only when the address names neither the fill nor a stroke, or once the recursion has entered
  // one.
  const uint32_t container = a.stroke == 0 ? FSD_FILL : a.stroke > 0 ? FSD_STROKE : FSD_COLOR;
  bool met = false;
  FSDItem current{};
  while (nextFSDItem(level, current)) {
    // Text streams mix characters with commands, and the same function merges into them, so
    // characters pass through unchanged.
    if (current.character) {
      copyFSDItem(b, current);
      continue;
    }
    // Each container item of this code is merged, not just the first, and met only records that at
    // least one was there. The container keeps its flags and its place among the other items.
    if (!target && current.code == container) {
      met = true;
      TV_StartCommand(b, current.code, current.flags);
      if (a.stroke == 0)
        merge(b, current.payload, {-1, a.color, a.code, a.second}, item);
      else if (a.stroke > 0)
        mergeBlocks(b, current.payload, a.stroke - 1, {-1, a.color, a.code, a.second}, item,
                    !item.length && a.color < 0);
      else
        mergeBlocks(b, current.payload, a.color, {-1, -1, a.code, a.second}, item, !item.length);
      TV_EndCommand(b);
      continue;
    }
    // This test runs on the levels passed through as well as on the addressed one. When a colour
    // definition goes into the fill, an item with the same code lying directly at the top level is
    // dropped on the way.
    if (!replaced(current.code, a)) copyFSDItem(b, current);
  }
  // A missing container is added behind the other items of the level. A level that has one was
  // merged in place, and appending here as well would give it a second.
  if (!target && !met) appendContainer(b, a, item);
}

// ----------------------------------------------------------- undo records

// The paint of an object or cell: the place its handle is kept, so that a
// handle replaced meanwhile is still the one restored.
struct FSDRecord {
  // Points at the member that holds the handle, so the object or cell must still be at the same
  // address when the record is taken back. The bytes are a copy, sized when the record is made.
  FSD *slot;
  uint32_t length;
  uint8_t bytes[];
};

int32_t undo_fsdhandle(void *data, int32_t mode, UndoCapture *redo);

// Returns 1 without recording when there is no capture, so callers can use it for changes that
// need no undo; 0 means the record could not be made. It must run before the stream is replaced,
// because it copies what the slot holds at that moment.
int32_t recordFSD(FSD *slot, UndoCapture *capture) {
  if (!capture) return 1;
  uint32_t length = 0;
  const uint8_t *stream = fsdStream(*slot, &length);
  auto *record = static_cast<FSDRecord *>(VLM_AddToUndoCapture(capture, undo_fsdhandle, sizeof(FSDRecord) + length));
  if (!record) return 0;
  record->slot = slot;
  record->length = length;
  if (length) std::memcpy(record->bytes, stream, length);
  return 1;
}

// Replaces the stream in the handle of the slot, made when there is none;
// `changed` is set when the bytes differ. A handle is never shrunk, so that
// taking a change back needs no memory. False when memory runs out (the
// handle is then as it was).
bool storeFSD(FSD *slot, const uint8_t *bytes, uint32_t length, int32_t *changed) {
  // An empty slot gets a new handle, and this counts as a change even when the stream is empty.
  // The slot is filled only once the handle exists, so a failure leaves it empty.
  if (!*slot) {
    FSD made = VLM_CreateFSD(bytes, length);
    if (!made) return false;
    *slot = made;
    if (changed) *changed = 1;
    return true;
  }
  uint32_t old = 0;
  const uint8_t *stream = fsdStream(*slot, &old);
  // Equal bytes leave changed alone. The flag is set to 1 on a change and is not cleared anywhere
  // here, so the caller has to start it at 0.
  if (old == length && (!length || std::memcmp(stream, bytes, length) == 0)) return true;
  // Compares with the whole size of the handle, leading words included: a stream of 20 bytes needs
  // 28. The one step that can fail comes before the first write, which is what keeps the old
  // stream intact on failure.
  if ((*slot)->size < kLeadingWords + length && !TV_MHRealloc(*slot, kLeadingWords + length)) return false;
  auto *data = static_cast<uint8_t *>((*slot)->data);
  // Only the second leading word is written; the first keeps whatever the handle had there.
  std::memcpy(data + sizeof(uint32_t), &length, sizeof length);
  if (length) std::memmove(data + kLeadingWords, bytes, length);
  if (changed) *changed = 1;
  return true;
}

// Modes other than taking back need no work, as the record owns no further memory, and answer 1.
// The same function serves undo and redo: taking back writes a record of the present state into
// redo, and that record is later taken back in the same way.
int32_t undo_fsdhandle(void *data, int32_t mode, UndoCapture *redo) {
  if (mode != UNDO_TAKEBACK) return 1;
  auto *record = static_cast<FSDRecord *>(data);
  // Must come before the store, which overwrites the state that redo has to bring back.
  if (redo) recordFSD(record->slot, redo);
  // A record of length 0 leaves an empty stream in the slot and does not take its handle away.
  return storeFSD(record->slot, record->bytes, record->length, nullptr) ? 1 : 0;
}

// ---------------------------------------------------------------- words

int32_t percentOf(const char *word) { return TV_AtoD(word, kPercent, nullptr, nullptr); }
int32_t thousandthsOf(const char *word) { return TV_AtoD(word, kThousandths, nullptr, nullptr); }
int32_t integerOf(const char *word) { return VLM_AtoI(word, nullptr, nullptr); }
COORD textCoordOf(const char *word) { return VLM_AtoTC(word, nullptr, nullptr); }

// FILL gives the fill, STROKENUMBER n the (n+1)-th stroke, else the level.
int16_t fillOrStroke(int32_t count, char **words) {
  // FILL is tested first and wins when a line holds both words. Without either the answer is -1,
  // the level itself, which differs from strokeSelector().
  if (TV_FindArg(count, words, "FILL")) return 0;
  const char *number = keywordValue(count, words, "STROKENUMBER");
  return number ? static_cast<int16_t>(integerOf(number) + 1) : -1;
}

// The paint a fill or colour command addresses: FILL, or neither FILL nor
// STROKENUMBER, gives the fill. Written at the top level the item would come
// before the fill item, whose own copy a reader meets last, and the command
// would change nothing. A style tag's data keeps being addressed at its own
// level, where a colour style holds its colour items.
int16_t fillSelector(int32_t count, char **words) {
  const int16_t selector = fillOrStroke(count, words);
  // The conditional takes in the whole test before it: with neither selector word the result is 0
  // on an ordinary line and -1 on one with STYLETAG. An explicit FILL or STROKENUMBER passes
  // through in both cases.
  return selector < 0 && !TV_FindArg(count, words, "STYLETAG") ? 0 : selector;
}

int16_t strokeSelector(int32_t count, char **words) {
  const char *number = keywordValue(count, words, "STROKENUMBER");
  // A line without STROKENUMBER means the first stroke, so the stroke commands that use this
  // address a stroke block by default and not the top level.
  return number ? static_cast<int16_t>(integerOf(number) + 1) : 1;
}

int16_t colorSelector(int32_t count, char **words) {
  const char *number = keywordValue(count, words, "COLORNUMBER");
  // Not raised by one, unlike the stroke number, because colours have no fill at 0 to step over:
  // COLORNUMBER 0 is the first block. Without the word the item goes straight into the fill or
  // stroke, outside any colour list.
  return number ? static_cast<int16_t>(integerOf(number)) : -1;
}

// A word as characters of a name, in the shared conversion buffer.
Bytes nameOf(const char *word) {
  // The result points into one buffer that the next call overwrites, so the bytes have to be added
  // to a builder before another word is converted.
  auto *buffer = reinterpret_cast<uint8_t *>(gd->unicodebuffer);
  int32_t length = 0;
  // A failed conversion gives a name of length 0 rather than an error, and the command goes on
  // with that.
  if (!TV_NativeToUnicodeBuffer(vlmApp, buffer, sizeof gd->unicodebuffer, &length, word, 0)) length = 0;
  return {buffer, length};
}

// Runs the steps on a fresh builder and takes over the finished bytes. When the builder cannot be
// started or ended, the result has no bytes and length 0, so callers test bytes to tell a failure
// from a stream that was built.
template <typename Steps>
Built buildItem(Steps steps) {
  Built made;
  CommandStringBuilder *b = TV_BeginCommandString();
  if (!b) return made;
  steps(b);
  made.bytes.reset(TV_EndCommandString(b, &made.length));
  if (!made.bytes) made.length = 0;
  return made;
}

// One command item with the numbers as its payload.
Built numbers(uint32_t code, std::initializer_list<uint32_t> values) {
  return buildItem([&](CommandStringBuilder *b) {
    TV_StartCommand(b, code, 0);
    for (uint32_t value : values) TV_AddCommandVNUM(b, value);
    TV_EndCommand(b);
  });
}

Built nameItem(uint32_t code, const char *word) {
  return buildItem([&](CommandStringBuilder *b) {
    // Converted before the item is opened and added at once, while the shared buffer still holds
    // it. The name is written as a block with its own length.
    const Bytes name = nameOf(word);
    TV_StartCommand(b, code, 0);
    TV_StartCommandLen(b);
    TV_AddCommandDATA(b, name.at, static_cast<uint32_t>(name.left));
    TV_EndCommandLen(b);
    TV_EndCommand(b);
  });
}

int32_t apply(int32_t count, char **words, Address a, const Built &item) {
  // This stop matters beyond the failure itself: passed on without bytes, the call would look like
  // a count command, and a list of strokes or colours could be cut instead of painted.
  if (!item.bytes) return 0;
  return set_fscommand(vlmApp, count, words, a.stroke, a.color, a.code, item.length, item.bytes.get(), a.second);
}

// ------------------------------------------------------------ object path

constexpr uint16_t kBoundingCodes[] = {FSD_STROKE_WEIGHT, FSD_STROKE_OFFSET, FSD_STROKED, FSD_STYLETAG_OBJECT};
// Changes to these codes ask for a refresh of the fill and stroke display after an object command;
// the other codes do not.
constexpr uint16_t kPaletteCodes[] = {FSD_FILL,        FSD_FILL_STYLE, FSD_COLOR_STYLE,     FSD_COLOR_TINT,
                                      FSD_COLOR_BLEND, FSD_STROKED,    FSD_STYLETAG_OBJECT, FSD_STYLETAG_COLOR};

template <size_t N>
bool among(uint16_t code, const uint16_t (&codes)[N]) {
  return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

// The merged stream of a handle, or none when memory runs out.
Built merged(FSD fsd, Address a, const NewItem &item) {
  // The handle is only read. Keeping the result in a buffer of its own lets the callers record the
  // old stream after the merge has succeeded and before anything is replaced.
  uint32_t length = 0;
  const uint8_t *stream = fsdStream(fsd, &length);
  return buildItem([&](CommandStringBuilder *b) {
    setfs_recursive(b, stream, length, a.stroke, a.color, a.code, item.length, item.bytes, a.second);
  });
}

// The order is damage, merge, record, store, rebound, damage. The steps that can run out of memory
// return false to onTargets(), which runs this once for each target object.
bool paintObject(Object *object, Address a, const NewItem &item, UndoCapture *capture, bool &anyChanged) {
  // Marks the area the object covers before the change. The second call further down covers the
  // new area, which can be larger after a heavier stroke.
  VLM_DamageObject(object);
  Built result = merged(object->fsd, a, item);
  // The old stream is recorded before VLM_SetObjectFSD() overwrites it; reversed, undo would
  // restore the new paint.
  if (!result.bytes || !recordFSD(&object->fsd, capture)) return false;
  int32_t changed = 0;
  if (!VLM_SetObjectFSD(object, result.bytes.get(), result.length, &changed)) return false;
  if (changed) {
    anyChanged = true;
    // Bounds depend on the weight, offset and presence of strokes, and on an object style that may
    // bring them, so only these codes cause the bounds to be worked out again.
    if (among(a.code, kBoundingCodes)) reboundPaint(object);
  }
  VLM_DamageObject(object);
  VLM_ObjectChanged(object);
  return true;
}

int32_t objectPath(int32_t count, char **words, Address a, const NewItem &item) {
  Document *document = nullptr;
  List *targets = VLM_CloneModifiableSelection(&document, count, words, LOCKMODE_CHANGE, 0, 1, 0);
  if (!targets) return 0;
  bool anyChanged = false;
  const int32_t answer = onTargets(document, targets, [&](Object *object, OBEntry *, UndoCapture *capture) {
    return paintObject(object, a, item, capture, anyChanged);
  });
  // Left alone when the command failed or each stream came out identical, since the display then
  // has nothing new to show.
  if (answer && anyChanged && among(a.code, kPaletteCodes)) RefreshFlags |= REFRESH_FILLSTROKE;
  return answer;
}

// -------------------------------------------------------------- cell path

bool anyCellSelected(List *targets) {
  // The cursor is the list entry of the current object, and the selected cells hang on that entry
  // rather than on the object.
  OBEntry *cursor = nullptr;
  for (Object *object = VLM_FirstObject(targets, &cursor); object; object = VLM_NextObject(&cursor))
    if (VLM_FirstPart(cursor, OBPART_CELL)) return true;
  return false;
}

// Objects without selected cells are passed over; when no target has one
// the line could paint nothing, and says so rather than answering 1.
int32_t cellPath(int32_t count, char **words, uint16_t target, Address a, const NewItem &item) {
  Document *document = nullptr;
  List *targets = VLM_CloneModifiableSelection(&document, count, words, LOCKMODE_CHANGE, 0, 1, 0);
  if (!targets) return 0;
  if (!anyCellSelected(targets)) {
    // The list is freed here because this branch leaves before onTargets() is given it.
    VLM_FreeOBList(targets);
    return SetError(vlmApp, ERR_NOSELECTION, 0, ERRSTR_NOSELECTION);
  }
  // Gives 0 for CELLFILL, then 1 to 4 for top, bottom, left and right, the numbering passed to
  // TABLE_CellFSD().
  const uint16_t border = static_cast<uint16_t>(target - kFirstCellTarget);
  return onTargets(document, targets, [&](Object *object, OBEntry *entry, UndoCapture *capture) {
    bool changed = false;
    for (OBPart *part = VLM_FirstPart(entry, OBPART_CELL); part; part = VLM_NextPart(part)) {
      FSD *slot = TABLE_CellFSD(object, part->cell[0], part->cell[1], border);
      if (!slot) return false;
      Built result = merged(*slot, a, item);
      int32_t differs = 0;
      // The tests run left to right and stop at the first failure: no store without a merged
      // stream, and none without its undo record. A failure in a later cell returns false for the
      // whole object.
      if (!result.bytes || !recordFSD(slot, capture) || !storeFSD(slot, result.bytes.get(), result.length, &differs))
        return false;
      // Collected over all selected cells, so that one changed cell is enough to redraw the object
      // and a later unchanged one does not cancel it.
      changed = changed || differs;
    }
    if (!changed) return true;
    // The streams are already replaced at this point, but the bounds are still the old ones, so
    // this call covers the old area and the one after the rebound covers the new.
    VLM_DamageObject(object);
    if (among(a.code, kBoundingCodes)) reboundPaint(object);
    VLM_DamageObject(object);
    VLM_ObjectChanged(object);
    return true;
  });
}

// -------------------------------------------------------------- text path

// The bytes of a text command's payload before its paint: what the leading
// parameters take, read only while bytes remain. -1 when the command
// carries no paint.
int32_t leadingBytes(uint32_t code, Bytes payload) {
  // The payload is a copy of the caller's view, so reading numbers from it moves nothing outside.
  // The answer is the distance from this start, which the caller then copies verbatim.
  const uint8_t *start = payload.at;
  auto taken = [&] { return static_cast<int32_t>(payload.at - start); };
  auto signedWhileAny = [&](int n) {
    for (int i = 0; i < n && !payload.empty(); ++i) payload.signedNumber();
  };
  switch (code) {
    // For this command and the next ones a first number of 0 means the feature is off: there is no
    // paint to merge into, and the answer is -1.
    case TEXT_OUTLINE: return payload.number() ? taken() : -1;
    case TEXT_SHADOW:
    case TEXT_REVERSE:
      if (!payload.number()) return -1;
      signedWhileAny(4);
      return taken();
    case TEXT_UNDERLINE:
      if (!payload.number()) return -1;
      if (!payload.empty()) payload.number();
      signedWhileAny(1);
      return taken();
    case TEXT_RULEABOVE:
    case TEXT_RULEBELOW: {
      const uint32_t kind = payload.number();
      if (!kind) return -1;
      // The numbers present depend on the values read. With kind 2 and second 1 the prefix is five
      // numbers: kind, a signed one, second, another signed one and a last plain one. With kind 1
      // and second 0 it is three. A wrong count here would make merge() read a parameter as a
      // paint item.
      if (kind == 2 || kind == 3) signedWhileAny(1);
      if (payload.empty()) return taken();
      const uint32_t second = payload.number();
      if (second == 1 || second == 2) signedWhileAny(1);
      if (!payload.empty()) payload.number();
      return taken();
    }
    case TEXT_DROPCAP:
      payload.number();
      payload.number();
      return taken();
    case TEXT_BULLET:
    // The prefix is one block, its length first and then its bytes. The length is saturated before
    // it is used as a signed skip, so that a huge value does not turn negative.
    case TEXT_NUMBERED: payload.skip(saturate(payload.number())); return taken();
    default: return -1;
  }
}

// A text command with its paint merged; the commands that hold their
// paint as a block get a new block.
void mergeTextCommand(CommandStringBuilder *b, const FSDItem &command, Address a, const NewItem &item) {
  // A command without paint is copied as it is, so painting does not switch on a feature that is
  // off.
  const int32_t leading = leadingBytes(command.code, command.payload);
  if (leading < 0) {
    copyFSDItem(b, command);
    return;
  }
  Bytes rest = command.payload;
  TV_StartCommand(b, command.code, command.flags);
  // The parameters are copied as bytes and not decoded and written again, so their encoding stays
  // exactly the same.
  TV_AddCommandDATA(b, rest.at, static_cast<uint32_t>(leading));
  rest.skip(leading);
  const bool blocked = command.code == TEXT_DROPCAP || command.code == TEXT_BULLET || command.code == TEXT_NUMBERED;
  if (blocked) {
    // In these three commands the paint has its own length in front; in the others it simply runs
    // to the end of the payload. Writing one form where the other is expected would shift whatever
    // is read next.
    Bytes paint = rest.block();
    TV_StartCommandLen(b);
    merge(b, paint, a, item);
    TV_EndCommandLen(b);
  } else {
    merge(b, rest, a, item);
  }
  TV_EndCommand(b);
}

// Text paint lives in text commands: TEXT is the captured stream itself,
// the other targets the paint inside their commands.
Built mergedText(const uint8_t *stream, uint32_t length, uint16_t target, Address a, const NewItem &item) {
  return buildItem([&](CommandStringBuilder *b) {
    // A style tag line without a target word arrives with the object target and is merged at the
    // top of the tag's stream, just like TEXT.
    if (target == kTargetText || target == kTargetObject) {
      merge(b, Bytes::of(stream, length), a, item);
      return;
    }
    // Each command of the wanted code gets the item; a stream that has none comes out with its
    // items unchanged, and no command is created to hold the paint. Cell targets must be kept out
    // by the caller, as their table entries are 0.
    Bytes level = Bytes::of(stream, length);
    FSDItem current{};
    while (nextFSDItem(level, current)) {
      if (!current.character && current.code == kTextCommandOf[target])
        mergeTextCommand(b, current, a, item);
      else
        copyFSDItem(b, current);
    }
  });
}

// The command capture: a 32-bit byte length, then the text commands.
const uint8_t *countedStream(MHandle handle, uint32_t *length) {
  *length = 0;
  // A missing or too small handle reads as an empty stream, and the merge then starts from
  // nothing.
  if (!handle || handle->size < sizeof(uint32_t)) return nullptr;
  const auto *data = static_cast<const uint8_t *>(handle->data);
  uint32_t stored = 0;
  // The stored length is not taken at its word but cut to what the handle can hold: a handle of 12
  // bytes that claims 100 yields 8.
  std::memcpy(&stored, data, sizeof stored);
  *length = static_cast<uint32_t>(std::min<size_t>(stored, handle->size - sizeof(uint32_t)));
  return data + sizeof(uint32_t);
}

// Room for the length word and four spare bytes, as the capture's other
// writers leave.
bool replaceCounted(MHandle handle, const uint8_t *bytes, uint32_t length) {
  // The bytes must not lie inside this handle, since resizing may move it; the callers pass a
  // merged buffer or an undo record. Unlike storeFSD() this fits the handle to the new length each
  // time, so it can also fail when a shorter stream is put back.
  if (!TV_MHRealloc(handle, length + kLeadingWords)) return false;
  auto *data = static_cast<uint8_t *>(handle->data);
  std::memcpy(data, &length, sizeof length);
  if (length) std::memcpy(data + sizeof(uint32_t), bytes, length);
  return true;
}

// ------------------------------------------------------ default text paint

// The paint the default text attributes keep for each text target.
struct DefaultPaint {
  // Pairs a target number with the member of TextAttributes that holds its paint, so one piece of
  // code can read and write any of them.
  uint16_t target;
  FillStrokeEdit TextAttributes::*paint;
};
// clang-format off
constexpr DefaultPaint kDefaultPaints[] = {
    {1, &TextAttributes::textPaint},       {2, &TextAttributes::shadowPaint},
    {3, &TextAttributes::outlinePaint},    {4, &TextAttributes::reversePaint},
    {5, &TextAttributes::underlinePaint},  {6, &TextAttributes::ruleAbovePaint},
    {7, &TextAttributes::ruleBelowPaint},  {13, &TextAttributes::dropCapPaint},
    {14, &TextAttributes::bulletPaint},    {15, &TextAttributes::numberPaint}};
// clang-format on

// The preference line that keeps the default paint of the text targets set
// so far: each target's word, then its fill and stroke data in hexadecimal
// digits. The paint commands share their names between targets and
// addresses, so their own lines could not be kept one per name.
constexpr const char *kTextPaintKey = "TEXTPAINT";

// Only the items a paint record is written as are read back from the line:
// it is a file anyone may edit.
constexpr uint16_t kPaintRecordCodes[] = {FSD_FILLED, FSD_STROKED, FSD_FILL, FSD_STROKE, FSD_SCREEN};

// Returns null for the object and for the cell targets, which keep no default text paint;
// defaultTextPath() answers that with an invalid parameter.
const DefaultPaint *defaultPaintOf(uint16_t target) {
  for (const DefaultPaint &row : kDefaultPaints)
    if (row.target == target) return &row;
  return nullptr;
}

const char *targetWord(uint16_t target) {
  for (const Keyword *row = fstarray; *row->word; ++row)
    if (row->number == target) return row->word;
  return nullptr;
}

// An unknown word falls back to the object target. That is harmless when the preference line is
// read, because the object has no row in kDefaultPaints and its pair is skipped.
uint16_t targetNamed(const char *word) {
  for (const Keyword *row = fstarray; *row->word; ++row)
    if (StringsEqual(row->word, word)) return row->number;
  return kTargetObject;
}

bool lastWordIs(int32_t count, char **words, const char *word) {
  // A count above 1 is required so that the command's own name is not taken for the closing word.
  return count > 1 && words[count - 1] && StringsEqual(words[count - 1], word);
}

Built paintRecordStream(const FillStrokeEdit &record) {
  // Turns the record into the same item stream as any other paint, so that merge() can work on it;
  // applyTextPaint() takes the way back.
  return buildItem([&](CommandStringBuilder *b) { getcmd_fsedit(b, &record); });
}

std::string hexOf(const uint8_t *bytes, uint32_t length) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * size_t(length));
  // The high half of the byte comes first, so 0x4F becomes 4f; bytesOfHex() relies on the same
  // order.
  for (uint32_t i = 0; i < length; ++i) text.append({kDigits[bytes[i] >> 4], kDigits[bytes[i] & 15]});
  return text;
}

// False for a word that is not pairs of hexadecimal digits.
bool bytesOfHex(const char *word, std::vector<uint8_t> &bytes) {
  // Cleared first because the reader uses one vector for pair after pair.
  bytes.clear();
  const size_t length = std::strlen(word);
  if (length % 2) return false;
  // All characters are checked before any byte is stored, because hexnibble() returns 0 for a
  // character that is no digit and could not report it.
  for (size_t i = 0; i < length; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(word[i]))) return false;
  for (size_t i = 0; i < length; i += 2)
    bytes.push_back(static_cast<uint8_t>(hexnibble(word[i]) << 4 | hexnibble(word[i + 1])));
  return true;
}

// The items of a paint record, nothing else, from data read in.
Built paintRecordItems(const std::vector<uint8_t> &bytes) {
  return buildItem([&](CommandStringBuilder *b) {
    // The filter looks at the outermost items; a kept item is copied with its whole payload.
    // Characters and other codes are dropped, and the remaining items are still used.
    Bytes level = Bytes::of(bytes.data(), static_cast<uint32_t>(bytes.size()));
    FSDItem current{};
    while (nextFSDItem(level, current))
      if (!current.character && among(static_cast<uint16_t>(current.code), kPaintRecordCodes)) copyFSDItem(b, current);
  });
}

// The defaults describe no selection: nothing in them is mixed, and they
// keep no trace of the commands that made them.
void settleDefaults(TextAttributes *defaults) {
  defaults->mixedBits[0] = defaults->mixedBits[1] = 0;
  defaults->definedBits[0] = defaults->definedBits[1] = 0;
}

// The target's default paint written into the kept line in the place of
// its old pair, the other targets' pairs kept; the line goes to the
// settings file at once with SAVE, as the text commands' lines do.
int32_t keepDefaultPaint(const DefaultPaint &row, bool save) {
  // Builds the line as the key, then pairs of word and digits. The paint is read back from the
  // defaults after the change, so the line holds what they really keep, not the item that was
  // merged.
  const char *word = targetWord(row.target);
  Built stream = paintRecordStream(gd->textdefaults->*row.paint);
  if (!word || !stream.bytes) return 0;
  std::vector<std::string> line{kTextPaintKey};
  int32_t count = 0;
  char **kept = nullptr;
  // The words of the old line are copied into strings of our own before VLM_SavePref() is called
  // to replace that line. The walk goes in pairs, so a single word left at the end is not carried
  // over.
  if (TV_GetAppArgCV(vlmApp, kTextPaintKey, &count, &kept))
    for (int32_t i = 1; i + 1 < count; i += 2)
      if (kept[i] && kept[i + 1] && !StringsEqual(kept[i], word)) line.insert(line.end(), {kept[i], kept[i + 1]});
  line.insert(line.end(), {word, hexOf(stream.bytes.get(), stream.length)});
  if (save) line.emplace_back("SAVE");
  // The pointers are collected after the last word has been added. A string added later could move
  // the earlier ones in memory and leave these pointers behind.
  std::vector<char *> argv;
  for (std::string &each : line) argv.push_back(each.data());
  return VLM_SavePref(static_cast<int32_t>(argv.size()), argv.data());
}

// A paint line ending in USE or SAVE changes the default text attributes,
// as the text commands' lines do: the item is merged into the target's
// default paint, which needs no document.
int32_t defaultTextPath(uint16_t target, Address a, const NewItem &item, bool save) {
  TextAttributes *defaults = gd->textdefaults;
  const DefaultPaint *row = defaultPaintOf(target);
  if (!defaults || !row) return invalidParameter();
  // The record is written out as items, the new item is merged, and the result is read back into
  // the record. No undo capture takes part in this path.
  Built before = paintRecordStream(defaults->*row->paint);
  if (!before.bytes) return 0;
  Built after =
      buildItem([&](CommandStringBuilder *b) { merge(b, Bytes::of(before.bytes.get(), before.length), a, item); });
  if (!after.bytes || !applyTextPaint(defaults, row->paint, after.bytes.get(), after.length)) return 0;
  settleDefaults(defaults);
  return keepDefaultPaint(*row, save);
}

// Text is painted through the command capture, which applies itself to the
// text selection under its own undo step; without one there is nothing
// the line could paint.
int32_t textPath(int32_t count, char **words, uint16_t target, Address a, const NewItem &item) {
  // Tested before the document is looked up, so that defaults can be set with no document open.
  if (lastWordIs(count, words, "USE") || lastWordIs(count, words, "SAVE"))
    return defaultTextPath(target, a, item, lastWordIs(count, words, "SAVE"));
  Document *document = VLM_GetDocument(count, words);
  if (!document) return 0;
  if (!document->commandcapture) return SetError(vlmApp, ERR_NOSELECTION, 0, ERRSTR_NOSELECTION);
  uint32_t length = 0;
  const uint8_t *stream = countedStream(document->commandcapture, &length);
  // The merged stream is a separate buffer, so the capture can be resized and overwritten while it
  // is read. If the merge fails, the capture keeps its old commands.
  Built result = mergedText(stream, length, target, a, item);
  return result.bytes && replaceCounted(document->commandcapture, result.bytes.get(), result.length) ? 1 : 0;
}

// ---------------------------------------------------------- style-tag path

struct TagRecord {
  // Keeps the tag and not its data handle, because the handle may be made or resized between the
  // change and the undo.
  StyleTag *tag;
  uint32_t length;
  uint8_t bytes[];
};

int32_t undo_taghandle(void *data, int32_t mode, UndoCapture *redo);

// Follows the same rules as recordFSD(): 1 without a capture, 0 when the record cannot be made,
// and to be called while the tag still holds the old stream.
int32_t recordTag(StyleTag *tag, UndoCapture *capture) {
  if (!capture) return 1;
  uint32_t length = 0;
  const uint8_t *stream = tagStream(tag, &length);
  auto *record = static_cast<TagRecord *>(VLM_AddToUndoCapture(capture, undo_taghandle, sizeof(TagRecord) + length));
  if (!record) return 0;
  record->tag = tag;
  record->length = length;
  if (length) std::memcpy(record->bytes, stream, length);
  return 1;
}

int32_t undo_taghandle(void *data, int32_t mode, UndoCapture *redo) {
  if (mode != UNDO_TAKEBACK) return 1;
  auto *record = static_cast<TagRecord *>(data);
  // The present data is recorded for redo before the next line replaces it.
  if (redo) recordTag(record->tag, redo);
  return replaceTagData(record->tag, record->bytes, record->length) ? 1 : 0;
}

int32_t tagPath(int32_t count, char **words, uint16_t target, Address a, const NewItem &item) {
  StyleTag *tag = VLM_GetTag(count, words);
  if (!tag) return 0;
  // From here on each way out has to close the capture, with VLM_EndUndoCapture() after a change
  // or VLM_AbortUndoCapture() after a failure.
  UndoCapture *capture = VLM_BeginUndoCapture(VLM_ParentDOC(tag), programText(STR_UNDO_STYLETAG));
  if (!capture) return 0;
  uint32_t length = 0;
  const uint8_t *stream = tagStream(tag, &length);
  Built result = mergedText(stream, length, target, a, item);
  // The change goes on without its record when that cannot be made.
  if (result.bytes) recordTag(tag, capture);
  if (!result.bytes || !replaceTagData(tag, result.bytes.get(), result.length)) {
    VLM_AbortUndoCapture(capture);
    return 0;
  }
  return VLM_EndUndoCapture(capture);
}

// ------------------------------------------------------------ the commands

// ON, OFF or TOGGLE as the object's flag bit, or as the switch item of any
// other target (where TOGGLE is OFF).
int32_t set_filledstroked(int32_t count, char **words, uint32_t bit, uint16_t code) {
  const char *word = count > 1 ? words[1] : nullptr;
  const bool on = word && StringsEqual(word, "ON"), off = word && StringsEqual(word, "OFF");
  const bool toggle = word && StringsEqual(word, "TOGGLE");
  if (!on && !off && !toggle) return invalidParameter();
  // Filled and stroked are flag bits on an object but items in the stream elsewhere, so the other
  // targets take the ordinary merge at their top level, with 1 for ON and 0 otherwise.
  if (targetOf(count, words) != kTargetObject || TV_FindArg(count, words, "STYLETAG"))
    return apply(count, words, {-1, -1, code, 0}, numbers(code, {on ? 1u : 0u}));
  Document *document = nullptr;
  List *targets = VLM_CloneModifiableSelection(&document, count, words, LOCKMODE_CHANGE, 0, 1, 0);
  if (!targets) return 0;
  const int32_t answer = onTargets(document, targets, [&](Object *object, OBEntry *, UndoCapture *capture) {
    // TOGGLE flips each object by its own state: of two selected objects, one filled and one not,
    // the two swap. An object that already has the wanted flags is passed over without a redraw.
    const uint32_t flags = toggle ? object->flags ^ bit : on ? object->flags | bit : object->flags & ~bit;
    if (flags == object->flags) return true;
    if (!VLM_SetOBFlags(object, flags, capture)) return false;
    VLM_DamageObject(object);
    VLM_ObjectChanged(object);
    return true;
  });
  RefreshFlags |= REFRESH_FILLSTROKE;
  return answer;
}

// SetStroke PATTERN: '1' sets the position, first character first.
Built bitPattern(const char *word) {
  // Two bytes hold at most 16 positions, which FS_PATTERNPOSITIONS must not exceed. Position 0 is
  // bit 0x80 of the first byte; position 9 is bit 0x40 of the second. The caller has checked the
  // length of the word, so each index is inside it.
  uint8_t bytes[2] = {};
  for (int i = 0; i < FS_PATTERNPOSITIONS; ++i)
    if (word[i] == '1') bytes[i / 8] = static_cast<uint8_t>(bytes[i / 8] | (0x80 >> (i % 8)));
  return buildItem([&](CommandStringBuilder *b) {
    TV_StartCommand(b, FSD_STROKE_STYLE, 0);
    TV_AddCommandVNUM(b, FSSTROKE_PATTERN);
    TV_AddCommandVNUM(b, FS_PATTERNPOSITIONS);
    TV_AddCommandDATA(b, bytes, sizeof bytes);
    TV_EndCommand(b);
  });
}

// DASH phase count lengths...; none when fewer lengths follow.
bool dashList(int32_t count, char **words, Built &made) {
  const int32_t at = TV_FindArg(count, words, "DASH");
  if (!at || at + 2 >= count) return false;
  const auto n = static_cast<uint16_t>(integerOf(words[at + 2]));
  // The last length sits at word at + 2 + n. With DASH as word 1 and a count of 2, that is word 5,
  // so the line needs at least 6 words; one length fewer is refused.
  if (at + 2 + n >= count) return false;
  made = buildItem([&](CommandStringBuilder *b) {
    TV_StartCommand(b, FSD_STROKE_STYLE, 0);
    TV_AddCommandVNUM(b, FSSTROKE_DASH);
    TV_AddCommandVNUM(b, static_cast<uint32_t>(textCoordOf(words[at + 1])));
    TV_AddCommandVNUM(b, n);
    for (int32_t i = 0; i < n; ++i) TV_AddCommandVNUM(b, static_cast<uint32_t>(textCoordOf(words[at + 3 + i])));
    TV_EndCommand(b);
  });
  return true;
}

int32_t lineEndCommand(int32_t count, char **words, uint16_t code) {
  if (count < 2) return invalidParameter();
  const Address a{strokeSelector(count, words), -1, code, 0};
  const char *word = words[1];
  if (StringsEqual(word, "FLAT")) return apply(count, words, a, numbers(code, {FSEND_FLAT}));
  if (StringsEqual(word, "ROUND")) return apply(count, words, a, numbers(code, {FSEND_ROUND}));
  if (StringsEqual(word, "ARROW")) return apply(count, words, a, numbers(code, {FSEND_ARROW}));
  // Any other word is taken as the name of a line end. The name follows the kind without a length
  // of its own and so runs to the end of the item, which is why nothing can be written after it.
  return apply(count, words, a, buildItem([&](CommandStringBuilder *b) {
                 const Bytes name = nameOf(word);
                 TV_StartCommand(b, code, 0);
                 TV_AddCommandVNUM(b, FSEND_NAMED);
                 TV_AddCommandDATA(b, name.at, static_cast<uint32_t>(name.left));
                 TV_EndCommand(b);
               }));
}

// -------------------------------------------------------------- SetColor

// A value of 0 to 100 % scaled by the tint, both clamped, so that neither
// wraps in its 16 bits.
uint32_t tinted(int64_t value, int64_t tint) {
  // The product is formed in 64 bits and the division drops any fraction. Half of FS_FULL with a
  // tint of half FS_FULL gives a quarter of it.
  value = std::clamp<int64_t>(value, 0, FS_FULL);
  tint = std::clamp<int64_t>(tint, 0, FS_FULL);
  return static_cast<uint32_t>(value * tint / FS_FULL);
}

uint32_t clampedPercent(int32_t value) { return static_cast<uint32_t>(std::clamp<int32_t>(value, 0, FS_FULL)); }

struct Definition {
  // Starts out with the flags and tint of the line, and definitionItem() works on a copy, so the
  // process values of one model do not leak into the next. They begin at zero, which is already
  // right for WHITE.
  uint32_t flags, tint;
  uint16_t model;
  uint32_t process[4];
};

// A library colour's process values: a CMYK library's own, an RGB one's
// converted; 0 for any other library, or when the library or the colour is
// not there.
void libraryProcess(const char *id, const char *name, uint32_t process[4]) {
  const ColorLibrary *library = nullptr;
  const LibraryColor *color = libraryColor(id, name, &library);
  // Leaves the process values alone, so the zeros the caller started with are the answer for a
  // missing colour.
  if (!color) return;
  const uint16_t *values = color->components;
  if (library->colortype == FSMODEL_CMYK) {
    for (int i = 0; i < 4; ++i) process[i] = clampedPercent(values[i]);
  } else if (library->colortype == FSMODEL_RGB) {
    uint16_t c = 0, m = 0, y = 0, k = 0;
    TVD_RGBtoCMYK(values[0], values[1], values[2], &c, &m, &y, &k);
    process[0] = c, process[1] = m, process[2] = y, process[3] = k;
  }
}

// The words each model reads after its keyword; models beyond LIBRARY
// have no definition here.
constexpr int32_t kModelValues[] = {0, 0, 0, 1, 3, 3, 3, 4, 2};

// The COLOR_STYLE item of one model keyword, its values in the words `v`.
Built definitionItem(uint16_t model, char **v, const Definition &base) {
  // The caller must have checked that all the words the model reads are there, since v is indexed
  // without a test. The process values are worked out first, then written together with the
  // model's own values.
  Definition d = base;
  d.model = model;
  uint32_t values[4] = {};
  int32_t hue = 0;
  uint16_t c = 0, m = 0, y = 0, k = 0;
  switch (model) {
    case FSMODEL_BLACK: d.process[3] = FS_FULL; break;
    case FSMODEL_GRAY:
      values[0] = clampedPercent(percentOf(v[0]));
      // The gray value is used directly as the amount of black, so a larger number is darker.
      d.process[3] = values[0];
      break;
    case FSMODEL_RGB:
      for (int i = 0; i < 3; ++i) values[i] = clampedPercent(percentOf(v[i]));
      TVD_RGBtoCMYK(static_cast<uint16_t>(values[0]), static_cast<uint16_t>(values[1]),
                    static_cast<uint16_t>(values[2]), &c, &m, &y, &k);
      break;
    case FSMODEL_HLS:
    case FSMODEL_HSV:
      // The hue is kept in thousandths, is not clamped and may be negative, so it is written as a
      // signed number below; the other two values are clamped percentages.
      hue = thousandthsOf(v[0]);
      values[1] = clampedPercent(percentOf(v[1]));
      values[2] = clampedPercent(percentOf(v[2]));
      (model == FSMODEL_HLS ? TVD_HLStoCMYK : TVD_HSVtoCMYK)(hue, static_cast<uint16_t>(values[1]),
                                                             static_cast<uint16_t>(values[2]), &c, &m, &y, &k);
      break;
    case FSMODEL_CMYK:
      for (int i = 0; i < 4; ++i) d.process[i] = values[i] = clampedPercent(percentOf(v[i]));
      break;
    case FSMODEL_LIBRARY: libraryProcess(v[0], v[1], d.process); break;
    default: break;
  }
  // The conversion results are copied for the converted models only. For the others they are still
  // zero and would erase the values set in the switch.
  if (model == FSMODEL_RGB || model == FSMODEL_HLS || model == FSMODEL_HSV)
    d.process[0] = c, d.process[1] = m, d.process[2] = y, d.process[3] = k;
  // The order of the payload is flags, four process values, tint, model, then the model's values.
  // The tint is worked into the process values but not into the model's own: CMYK 0 0 0 100 with
  // TINT 50 writes half black in the first group and full black in the last, so the colour as
  // entered is preserved.
  return buildItem([&](CommandStringBuilder *b) {
    TV_StartCommand(b, FSD_COLOR_STYLE, 0);
    TV_AddCommandVNUM(b, d.flags);
    for (uint32_t value : d.process) TV_AddCommandVNUM(b, tinted(value, d.tint));
    TV_AddCommandVNUM(b, d.tint);
    TV_AddCommandVNUM(b, model);
    switch (model) {
      case FSMODEL_GRAY: TV_AddCommandVNUM(b, values[0]); break;
      case FSMODEL_RGB:
        for (int i = 0; i < 3; ++i) TV_AddCommandVNUM(b, values[i]);
        break;
      case FSMODEL_HLS:
      case FSMODEL_HSV:
        TV_AddCommandSVNUM(b, hue);
        TV_AddCommandVNUM(b, values[1]);
        TV_AddCommandVNUM(b, values[2]);
        break;
      case FSMODEL_CMYK:
        for (uint32_t value : values) TV_AddCommandVNUM(b, value);
        break;
      case FSMODEL_LIBRARY:
        // The library word comes first, then the colour's. Each is converted and added in its own
        // turn, because both use the same buffer.
        for (int i = 0; i < 2; ++i) {
          const Bytes name = nameOf(v[i]);
          TV_StartCommandLen(b);
          TV_AddCommandDATA(b, name.at, static_cast<uint32_t>(name.left));
          TV_EndCommandLen(b);
        }
        break;
      default: break;
    }
    TV_EndCommand(b);
  });
}

}  // namespace

bool talvenor::vlm::replaceTagData(StyleTag *tag, const uint8_t *bytes, uint32_t length) {
  // A tag without data first gets a small handle, which replaceCounted() then resizes to fit.
  if (!tag->data && !(tag->data = TV_MHAlloc(vlmApp, kLeadingWords, 0))) return false;
  return replaceCounted(tag->data, bytes, length);
}

// Takes one item from the front of the level and moves the view past it, so a caller simply loops
// until false. The item points into the source bytes, which must stay in place while it is used.
bool talvenor::vlm::nextFSDItem(Bytes &level, FSDItem &item) {
  if (level.empty()) return false;
  item = FSDItem{};
  // A zero byte opens a command, made of code, flags and a payload block; any other byte starts a
  // character.
  if (*level.at != 0) {
    item.character = true;
    item.bytes.at = level.at;
    const int32_t size = TV_SkipVNum(&level.at, &level.left);
    // A character that cannot be measured ends the reading. Emptying the view makes later calls
    // return false too, so a damaged stream cannot loop forever.
    if (size <= 0) {
      level.left = 0;
      return false;
    }
    item.bytes.left = size;
    return true;
  }
  level.skip(1);
  item.code = level.number();
  item.flags = level.number();
  item.payload = level.block();
  return true;
}

void talvenor::vlm::copyFSDItem(CommandStringBuilder *b, const FSDItem &item) {
  if (item.character) {
    TV_AddCommandDATA(b, item.bytes.at, static_cast<uint32_t>(item.bytes.left));
    return;
  }
  TV_StartCommand(b, item.code, item.flags);
  // A negative remainder is raised to 0, as the cast would turn it into a huge length.
  TV_AddCommandDATA(b, item.payload.at, static_cast<uint32_t>(std::max(item.payload.left, 0)));
  TV_EndCommand(b);
}

void talvenor::vlm::copyFSDBlock(CommandStringBuilder *b, Bytes block) {
  TV_StartCommandLen(b);
  TV_AddCommandDATA(b, block.at, static_cast<uint32_t>(std::max(block.left, 0)));
  TV_EndCommandLen(b);
}

// Tries GRADIENT, RADIAL and SHAPE in that order and builds the first that has its values behind
// it. The result false, with made untouched, tells the caller to choose something else, as
// set_fill() does with a solid fill. The radial and shape types must follow the linear one
// directly, since they are reached by adding 1 and 2.
bool talvenor::vlm::gradientItem(int32_t count, char **words, uint16_t code, uint16_t linear, Built &made) {
  auto gradient = [&](uint32_t type, auto values, int32_t rampAt) {
    return buildItem([&](CommandStringBuilder *b) {
      TV_StartCommand(b, code, 0);
      TV_AddCommandVNUM(b, type);
      values(b);
      // The ramp is read at a fixed place behind the values: in GRADIENT 45 RAMP LOG, with
      // GRADIENT as word 1, it is looked for at word 3.
      getrampmacro(b, rampAt, count, words);
      TV_EndCommand(b);
    });
  };
  auto take = [&](Built item) {
    made = std::move(item);
    return true;
  };
  if (int32_t at = TV_FindArg(count, words, "GRADIENT"); at && at + 1 < count) {
    const bool absolute = at + 2 < count && StringsEqual(words[at + 2], "ABSANGLE");
    return take(gradient(
        linear,
        [&](CommandStringBuilder *b) {
          TV_AddCommandSVNUM(b, thousandthsOf(words[at + 1]));
          TV_AddCommandVNUM(b, FSKEY_EXTENT);
          TV_StartCommandLen(b);
          TV_AddCommandVNUM(b, absolute ? 0 : 1);
          TV_EndCommandLen(b);
        },
        at + 2));
  }
  if (int32_t at = TV_FindArg(count, words, "RADIAL"); at && at + 2 < count)
    return take(gradient(
        linear + 1,
        [&](CommandStringBuilder *b) {
          TV_AddCommandVNUM(b, FSKEY_GEOMETRY);
          TV_StartCommandLen(b);
          TV_AddCommandVNUM(b, 2);
          TV_AddCommandSVNUM(b, VLM_AtoHC(words[at + 1], nullptr, nullptr));
          TV_AddCommandSVNUM(b, VLM_AtoVC(words[at + 2], nullptr, nullptr));
          TV_EndCommandLen(b);
        },
        at + 3));
  if (int32_t at = TV_FindArg(count, words, "SHAPE"); at && at + 1 < count)
    return take(gradient(
        linear + 2,
        [&](CommandStringBuilder *b) {
          TV_AddCommandVNUM(b, FSKEY_GEOMETRY);
          TV_StartCommandLen(b);
          TV_AddCommandVNUM(b, 2);
          TV_AddCommandVNUM(b, static_cast<uint32_t>(VLM_AtoRC(words[at + 1], nullptr, nullptr)));
          TV_EndCommandLen(b);
        },
        at + 2));
  return false;
}

// ===================================================================== API

int32_t hexnibble(int32_t character) {
  // Both letter cases are accepted, b and B giving 11. Any other character counts as 0 without
  // notice, so a caller that must refuse bad digits has to test them first.
  if (character >= '0' && character <= '9') return character - '0';
  if (character >= 'a' && character <= 'f') return character - 'a' + 10;
  if (character >= 'A' && character <= 'F') return character - 'A' + 10;
  return 0;
}

void getrampmacro(CommandStringBuilder *builder, int32_t index, int32_t count, char **words) {
  if (!builder) return;
  // clang-format off
  static const Keyword ramps[] = {{"LINEAR", FSRAMP_LINEAR}, {"INVLINEAR", FSRAMP_INVLINEAR}, {"LOG", FSRAMP_LOG},
                                  {"INVLOG", FSRAMP_INVLOG}, {"SIN", FSRAMP_SIN}, {"INVSIN", FSRAMP_INVSIN},
                                  {"SAW", FSRAMP_SAW}, {"INVSAW", FSRAMP_INVSAW}, {"", 0}};
  // clang-format on
  TV_AddCommandVNUM(builder, FSKEY_RAMP);
  TV_StartCommandLen(builder);
  // The word RAMP has to stand exactly at the index and have a word behind it; it is not searched
  // for elsewhere. In any other case the linear ramp is written, so the item has a ramp either
  // way.
  if (index > 0 && index + 1 < count && StringsEqual(words[index], "RAMP")) {
    const char *word = words[index + 1];
    const Keyword *row = ramps;
    while (*row->word && !StringsEqual(row->word, word)) ++row;
    if (*row->word) {
      TV_AddCommandVNUM(builder, row->number);
    } else {
      // A word that is not one of the built-in ramps is passed on as a name, with no check here
      // that such a ramp exists.
      const Bytes name = nameOf(word);
      TV_AddCommandVNUM(builder, FSRAMP_NAMED);
      TV_AddCommandDATA(builder, name.at, static_cast<uint32_t>(name.left));
    }
  } else {
    TV_AddCommandVNUM(builder, FSRAMP_LINEAR);
  }
  TV_EndCommandLen(builder);
}

int32_t setfs_recursive(CommandStringBuilder *builder, const uint8_t *bytes, uint32_t length, int16_t stroke,
                        int16_t color, uint16_t code, uint32_t newlength, const uint8_t *newbytes, uint16_t second) {
  // Missing bytes force the length to 0, so a null pointer with a stray length is treated as
  // having no item. The result 1 says nothing about memory; callers learn of that when they end
  // the builder.
  merge(builder, Bytes::of(bytes, length), {stroke, color, code, second}, {newbytes, newbytes ? newlength : 0});
  return 1;
}

int32_t set_fscommand(apphandle, int32_t count, char **words, int16_t stroke, int16_t color, uint16_t code,
                      uint32_t length, const uint8_t *bytes, uint16_t second) {
  const uint16_t target = targetOf(count, words);
  const Address a{stroke, color, code, second};
  const NewItem item{bytes, bytes ? length : 0};
  // STYLETAG is tested first because the same target words then mean the commands inside the tag's
  // data and not the selection. Cell targets have no place in a tag and are refused.
  if (TV_FindArg(count, words, "STYLETAG")) return isCellTarget(target) ? 0 : tagPath(count, words, target, a, item);
  if (isCellTarget(target)) return cellPath(count, words, target, a, item);
  if (target == kTargetObject) return objectPath(count, words, a, item);
  return textPath(count, words, target, a, item);
}

void talvenor::vlm::readDefaultTextPaint() {
  TextAttributes *defaults = gd ? gd->textdefaults : nullptr;
  int32_t count = 0;
  char **words = nullptr;
  if (!defaults || !TV_GetAppArgCV(vlmApp, kTextPaintKey, &count, &words)) return;
  std::vector<uint8_t> bytes;
  for (int32_t i = 1; i + 1 < count; i += 2) {
    // A pair with an unknown target or bad digits is skipped and the walk goes on, so one damaged
    // pair does not cost the others.
    const DefaultPaint *row = words[i] ? defaultPaintOf(targetNamed(words[i])) : nullptr;
    if (!row || !words[i + 1] || !bytesOfHex(words[i + 1], bytes)) continue;
    Built items = paintRecordItems(bytes);
    if (items.bytes) applyTextPaint(defaults, row->paint, items.bytes.get(), items.length);
  }
  // Done once after the last pair, so that nothing applied in the loop leaves its marks in the
  // defaults.
  settleDefaults(defaults);
}

int32_t VLM_SetObjectFSD(Object *object, const uint8_t *bytes, uint32_t length, int32_t *changed) {
  // Null bytes are accepted with length 0, which empties the stream. This call neither records
  // undo nor redraws; paintObject() does both around it.
  if (!object || (!bytes && length)) return 0;
  return storeFSD(&object->fsd, bytes, length, changed) ? 1 : 0;
}

// A missing handle address is a failure, while a missing capture is passed on and counts as
// success.
int32_t captureundo_fsdhandle(FSD *handle, UndoCapture *capture) { return handle ? recordFSD(handle, capture) : 0; }

int32_t captureundo_taghandle(StyleTag *tag, UndoCapture *capture) { return tag ? recordTag(tag, capture) : 0; }

// ------------------------------------------------------------- handlers

int32_t set_filled(int32_t count, char **words) { return set_filledstroked(count, words, OBFLAG_FILLED, FSD_FILLED); }

int32_t set_stroked(int32_t count, char **words) {
  return set_filledstroked(count, words, OBFLAG_STROKED, FSD_STROKED);
}

int32_t set_objectstyle(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  // A style that has a name takes the place of the object's own paint items. When the name
  // converts to nothing, only the old style item is replaced and the own paint stays.
  const uint16_t second = nameOf(words[1]).left > 0 ? kWipeAll : 0;
  return apply(count, words, {-1, -1, FSD_STYLETAG_OBJECT, second}, nameItem(FSD_STYLETAG_OBJECT, words[1]));
}

int32_t set_strokestyle(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  // Uses fillOrStroke(), so a line without a selector addresses the top level and not the first
  // stroke as the other stroke commands do.
  return apply(count, words, {fillOrStroke(count, words), -1, FSD_STYLETAG_LPATTERN, 0},
               nameItem(FSD_STYLETAG_LPATTERN, words[1]));
}

int32_t set_fpatternstyle(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  return apply(count, words, {fillSelector(count, words), -1, FSD_STYLETAG_FPATTERN, 0},
               nameItem(FSD_STYLETAG_FPATTERN, words[1]));
}

int32_t set_colorstyle(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  // A named colour and a colour definition exclude each other: this command removes the definition
  // at the same address, and set_color() removes the name in turn.
  return apply(count, words,
               {fillSelector(count, words), colorSelector(count, words), FSD_STYLETAG_COLOR, FSD_COLOR_STYLE},
               nameItem(FSD_STYLETAG_COLOR, words[1]));
}

int32_t set_strokecount(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  const int32_t strokes = integerOf(words[1]);
  if (strokes < 1 || strokes > FS_STROKES) return invalidParameter();
  // No bytes and code 0 make this a count command: merge() keeps the first strokes, drops those
  // beyond the count and adds empty ones as needed.
  return set_fscommand(vlmApp, count, words, static_cast<int16_t>(strokes), -1, 0, 0, nullptr, 0);
}

int32_t set_stroke(int32_t count, char **words) {
  const Address a{strokeSelector(count, words), -1, FSD_STROKE_STYLE, 0};
  if (const char *bits = keywordValue(count, words, "PATTERN")) {
    // bitPattern() reads exactly this many characters, so a shorter word must be turned away
    // before it.
    if (std::strlen(bits) != FS_PATTERNPOSITIONS) return invalidParameter();
    return apply(count, words, a, bitPattern(bits));
  }
  if (TV_FindArg(count, words, "DASH")) {
    Built dashes;
    if (!dashList(count, words, dashes)) return invalidParameter();
    return apply(count, words, a, dashes);
  }
  return apply(count, words, a, numbers(FSD_STROKE_STYLE, {FSSTROKE_SOLID}));
}

int32_t set_strokeweight(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  const auto weight = static_cast<uint32_t>(textCoordOf(words[1]));
  return apply(count, words, {strokeSelector(count, words), -1, FSD_STROKE_WEIGHT, 0},
               numbers(FSD_STROKE_WEIGHT, {1, weight}));
}

int32_t set_strokejoin(int32_t count, char **words) {
  const Address a{strokeSelector(count, words), -1, FSD_STROKE_JOIN, 0};
  // MITER is looked for before ROUND and BEVEL and wins over them. DEFAULT writes the join without
  // a limit; any other value is raised to at least FS_MITERFLOOR.
  if (const char *limit = keywordValue(count, words, "MITER")) {
    if (StringsEqual(limit, "DEFAULT")) return apply(count, words, a, numbers(FSD_STROKE_JOIN, {FSJOIN_MITER}));
    const int32_t value = std::max<int32_t>(thousandthsOf(limit), FS_MITERFLOOR);
    return apply(count, words, a, buildItem([&](CommandStringBuilder *b) {
                   TV_StartCommand(b, FSD_STROKE_JOIN, 0);
                   TV_AddCommandVNUM(b, FSJOIN_MITER);
                   TV_AddCommandSVNUM(b, value);
                   TV_EndCommand(b);
                 }));
  }
  if (TV_FindArg(count, words, "ROUND")) return apply(count, words, a, numbers(FSD_STROKE_JOIN, {FSJOIN_ROUND}));
  if (TV_FindArg(count, words, "BEVEL")) return apply(count, words, a, numbers(FSD_STROKE_JOIN, {FSJOIN_BEVEL}));
  return invalidParameter();
}

int32_t set_strokebegin(int32_t count, char **words) { return lineEndCommand(count, words, FSD_STROKE_LINESTART); }

int32_t set_strokeend(int32_t count, char **words) { return lineEndCommand(count, words, FSD_STROKE_LINEEND); }

int32_t set_strokecap(int32_t count, char **words) {
  // ROUND is tested before SQUARE, and a line with neither gives the plain cap, so this command
  // has no invalid form.
  const uint32_t cap = TV_FindArg(count, words, "ROUND")    ? FSCAP_ROUND
                       : TV_FindArg(count, words, "SQUARE") ? FSCAP_SQUARE
                                                            : FSCAP_PLAIN;
  return apply(count, words, {strokeSelector(count, words), -1, FSD_STROKE_CAPEND, 0},
               numbers(FSD_STROKE_CAPEND, {cap}));
}

int32_t set_strokeoffset(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  const COORD offset = textCoordOf(words[1]);
  return apply(count, words, {strokeSelector(count, words), -1, FSD_STROKE_OFFSET, 0},
               buildItem([&](CommandStringBuilder *b) {
                 TV_StartCommand(b, FSD_STROKE_OFFSET, 0);
                 TV_AddCommandVNUM(b, 1);
                 // Written as a signed number, unlike the weight, because an offset may go to
                 // either side.
                 TV_AddCommandSVNUM(b, offset);
                 TV_EndCommand(b);
               }));
}

int32_t set_fill(int32_t count, char **words) {
  Built item;
  if (!gradientItem(count, words, FSD_FILL_STYLE, TVD_FILL_LINEAR, item))
    item = numbers(FSD_FILL_STYLE, {TVD_FILL_SOLID});
  return apply(count, words, {fillSelector(count, words), -1, FSD_FILL_STYLE, 0}, item);
}

int32_t set_fpattern(int32_t count, char **words) {
  const Address a{fillSelector(count, words), -1, FSD_FILL_PATTERN, 0};
  const char *digits = keywordValue(count, words, "PATTERN");
  if (!digits) return apply(count, words, a, numbers(FSD_FILL_PATTERN, {TVD_PATTERN_SOLID}));
  // Sixteen digits make eight rows of eight dots, two digits a row: F0 becomes 0xF0, the first
  // four dots set.
  if (std::strlen(digits) != 16) return invalidParameter();
  uint8_t rows[8];
  for (int i = 0; i < 8; ++i)
    rows[i] = static_cast<uint8_t>(hexnibble(digits[2 * i]) << 4 | hexnibble(digits[2 * i + 1]));
  return apply(count, words, a, buildItem([&](CommandStringBuilder *b) {
                 TV_StartCommand(b, FSD_FILL_PATTERN, 0);
                 for (uint32_t number : {TVD_PATTERN_BITMAP, 8, 8}) TV_AddCommandVNUM(b, number);
                 TV_AddCommandDATA(b, rows, sizeof rows);
                 TV_EndCommand(b);
               }));
}

int32_t set_trapping(int32_t count, char **words) {
  const Address a{fillSelector(count, words), -1, FSD_FILL_TRAPPING, 0};
  // The words are tried in a fixed order and the first one found decides, wherever it stands in
  // the line. CHOKE and SPREAD come last and need an amount behind them.
  if (TV_FindArg(count, words, "DEFAULT")) return apply(count, words, a, numbers(a.code, {FSTRAP_DEFAULT}));
  if (TV_FindArg(count, words, "KNOCKOUT")) return apply(count, words, a, numbers(a.code, {FSTRAP_KNOCKOUT}));
  if (TV_FindArg(count, words, "OVERPRINT")) return apply(count, words, a, numbers(a.code, {FSTRAP_OVERPRINT}));
  for (auto [word, mode] : {std::pair{"CHOKE", FSTRAP_CHOKE}, std::pair{"SPREAD", FSTRAP_SPREAD}})
    if (const char *amount = keywordValue(count, words, word))
      return apply(count, words, a,
                   numbers(a.code, {static_cast<uint32_t>(mode), static_cast<uint32_t>(textCoordOf(amount))}));
  return invalidParameter();
}

int32_t set_colorcount(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  const int32_t colors = integerOf(words[1]);
  if (colors < 1) return invalidParameter();
  // The address counts colours from 0 and mergeBlocks() adds the one back: for three colours 2 is
  // passed and the list becomes three blocks long.
  return set_fscommand(vlmApp, count, words, fillSelector(count, words), static_cast<int16_t>(colors - 1), 0, 0,
                       nullptr, 0);
}

// Each model keyword present is its own merge, in table order, so the last
// in that order stays.
int32_t set_color(int32_t count, char **words) {
  Definition base{};
  base.flags = (TV_FindArg(count, words, "OVERPRINT") ? FSDEFINE_OVERPRINT : 0u) |
               (TV_FindArg(count, words, "SPOT") ? FSDEFINE_SPOT : 0u);
  const char *tint = keywordValue(count, words, "TINT");
  // Without TINT the full value is used, which leaves the process values as they are.
  base.tint = tint ? clampedPercent(percentOf(tint)) : FS_FULL;
  const Address a{fillSelector(count, words), colorSelector(count, words), FSD_COLOR_STYLE, FSD_STYLETAG_COLOR};
  bool any = false;
  for (const Keyword *row = fscarray; *row->word; ++row) {
    const int32_t at = TV_FindArg(count, words, row->word);
    if (!at) continue;
    any = true;
    // The model is compared first, so the table of word counts is not read past its end. RGB as
    // word 1 needs words 2 to 4: with 5 words, 1 + 3 is below the count and passes, with 4 it is
    // refused.
    if (row->number > FSMODEL_LIBRARY || at + kModelValues[row->number] >= count) return invalidParameter();
    if (!apply(count, words, a, definitionItem(row->number, words + at + 1, base))) return 0;
  }
  return any ? 1 : 0;
}

int32_t Sset_colorblend(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  const Address a{fillSelector(count, words), colorSelector(count, words), FSD_COLOR_BLEND, 0};
  if (const char *amount = keywordValue(count, words, "SOLID"))
    return apply(count, words, a, numbers(FSD_COLOR_BLEND, {FSBLEND_SOLID, static_cast<uint32_t>(percentOf(amount))}));
  return apply(count, words, a, numbers(FSD_COLOR_BLEND, {FSBLEND_NONE}));
}

int32_t set_colortint(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  // The tint is an item of its own here; the colour definition beside it, with the tint it was
  // made with, is not rewritten.
  return apply(count, words, {fillSelector(count, words), colorSelector(count, words), FSD_COLOR_TINT, 0},
               numbers(FSD_COLOR_TINT, {static_cast<uint32_t>(percentOf(words[1]))}));
}

// SetScreen n, then n triples of frequency, angle and spot; DEFAULT leaves
// its item empty.
int32_t set_screen(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  const int32_t n = integerOf(words[1]);
  // Two words come before the triples, so n = 2 needs at least 8 words. The sum is formed in 64
  // bits because three times a large n would overflow 32. A count of 0 is allowed and writes an
  // empty list.
  if (n < 0 || 2 + 3 * int64_t(n) > count) return invalidParameter();
  return apply(count, words, {-1, -1, FSD_SCREEN, 0}, buildItem([&](CommandStringBuilder *b) {
                 TV_StartCommand(b, FSD_SCREEN, 0);
                 TV_AddCommandVNUM(b, static_cast<uint32_t>(n));
                 for (int32_t i = 0; i < n; ++i) {
                   char **triple = words + 2 + 3 * i;
                   // Each triple becomes one block of three items in the order frequency, angle,
                   // spot. An item is written for DEFAULT too, so the block has the same three
                   // parts in every case.
                   TV_StartCommandLen(b);
                   TV_StartCommand(b, FSD_SCREEN_FREQUENCY, 0);
                   if (!StringsEqual(triple[0], "DEFAULT"))
                     TV_AddCommandVNUM(b, static_cast<uint32_t>(percentOf(triple[0])));
                   TV_EndCommand(b);
                   TV_StartCommand(b, FSD_SCREEN_ANGLE, 0);
                   if (!StringsEqual(triple[1], "DEFAULT")) TV_AddCommandSVNUM(b, thousandthsOf(triple[1]));
                   TV_EndCommand(b);
                   TV_StartCommand(b, FSD_SCREEN_SPOT, 0);
                   if (StringsEqual(triple[2], "DOT"))
                     TV_AddCommandVNUM(b, 2);
                   else if (StringsEqual(triple[2], "LINE"))
                     TV_AddCommandVNUM(b, 3);
                   else if (!StringsEqual(triple[2], "DEFAULT")) {
                     // A word other than DOT, LINE or DEFAULT is kept as a name behind the number
                     // 1. It runs to the end of its item, so no length is written.
                     const Bytes name = nameOf(triple[2]);
                     TV_AddCommandVNUM(b, 1);
                     TV_AddCommandDATA(b, name.at, static_cast<uint32_t>(name.left));
                   }
                   TV_EndCommand(b);
                   TV_EndCommandLen(b);
                 }
                 TV_EndCommand(b);
               }));
}
