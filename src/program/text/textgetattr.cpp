// Attributes at a position and at the selection: the one record that menus,
// palettes and the attribute getters show for whatever the user works on,
// with the attributes that vary inside it marked mixed.
#include <algorithm>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "styles/styles.h"
#include "text/text.h"
#include "text/text_internal.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

// A record the caller owns, filled with the program's defaults.
TextAttributes *newDefaults() {
  auto *record = static_cast<TextAttributes *>(TV_MAlloc(vlmApp, sizeof(TextAttributes)));
  if (record) VLM_DefaultTextAttributes(record);
  return record;
}

void clearMixed(TextAttributes &record) { record.mixedBits[0] = record.mixedBits[1] = 0; }

// A position context carrying only the attributes, for replaying commands
// through the getattr handlers; freed when it goes.
class Replay {
 public:
  explicit Replay(ContainerView &view) : context_(VLM_CreatePositionStruct(gd->measuringoutput, &view)) {}
  ~Replay() { VLM_FreePositionStruct(context_); }
  Replay(const Replay &) = delete;
  Replay &operator=(const Replay &) = delete;

  explicit operator bool() const { return context_ && gd->textarrays; }
  TextAttributes &attributes() { return context_->current.attributes; }

  void start(const TextAttributes &record) {
    context_->current.attributes = record;
    resetPaintTargets(context_);
  }
  void tag(StyleTag *tag) { context_->firsttag = context_->currenttag = tag; }
  void run(const uint8_t *bytes, uint32_t length) {
    walkTextCommands(context_, gd->textarrays->getattr, bytes, length);
  }
  void apply(const TextItem &item) {
    if (item.code >= TEXT_CODES) return;
    const uint8_t *payload = item.payload;
    auto size = static_cast<int32_t>(item.length);
    gd->textarrays->getattr[item.code](context_, &payload, &size);
  }

 private:
  PositionStruct *context_;
};

// Where the last position item of [start, end) ends; 0 when it holds none.
uint32_t afterLastPosition(const TextBytes &text, uint32_t start, uint32_t end) {
  const uint8_t *cursor = text.items + start;
  auto remaining = static_cast<int32_t>(end - start);
  uint32_t after = 0;
  TextItem item{};
  while (nextTextItem(cursor, remaining, item))
    if (isPositionItem(item)) after = static_cast<uint32_t>(cursor - text.items);
  return after;
}

enum class Mode { None, Frame, Cell };

// gettsattr's fold; false when it ran out of memory and folded nothing.
bool foldText(TextAttributes *record, Object *object, TextEdit *edit, uint32_t start, uint32_t end);

// Texts of selected objects fold one after the other into the record.
class SelectedTexts {
 public:
  SelectedTexts(Document *document, TextAttributes *record, bool reshape)
      : document_(document), record_(record), reshape_(reshape) {}

  Mode fold() {
    OBEntry *cursor = nullptr;
    for (Object *object = VLM_FirstObject(document_->selection, &cursor); object && !failed_;
         object = VLM_NextObject(&cursor)) {
      if (object->flags & OBFLAG_TEXTFRAME)
        frame(object);
      else if (reshape_ && object->kind == KIND_TABLE)
        cells(object);
      else
        texts(object);
    }
    return mode_;
  }
  bool failed() const { return failed_; }

 private:
  void frame(Object *frame) {
    Article *article = nullptr;
    Container *container = nullptr;
    if (!VLM_FindArticle2(frame, &article, &container) || !article || !container) return;
    TextEdit *edit = createtextedit_ARTICLE(article);
    if (!edit) {
      failed_ = true;
      return;
    }
    settleOffsets(article, container);
    if (!foldText(record_, frame, edit, container->textstart, container->textend)) failed_ = true;
    TV_MFree(edit);
    framed();
  }

  void cells(Object *table) {
    OBEntry *entry = VLM_FindObjectInOBList(document_->selection, table);
    for (OBPart *part = entry ? VLM_FirstPart(entry, OBPART_CELL) : nullptr; part; part = VLM_NextPart(part)) {
      auto *edit =
          reinterpret_cast<TextEdit *>(VLM_ObjectEvent(table, OBJEVENT_TEXTEDIT, OBJTAG_TextPosition, part, TAG_END));
      // None for a part of a table with cells: it could not be built, and
      // a summary without that cell would be wrong.
      if (!edit) {
        failed_ = true;
        return;
      }
      if (!foldText(record_, table, edit, 0, UINT32_MAX)) failed_ = true;
      TV_MFree(edit);
      mode_ = Mode::Cell;
    }
  }

  // Every text the object holds; kinds without a next text answer none.
  // A cell that could not be built fails the read: a summary of fewer
  // cells would be wrong.
  void texts(Object *object) {
    TextEdit *edit = firstObjectText(object, failed_);
    while (edit) {
      if (!foldText(record_, object, edit, 0, UINT32_MAX)) failed_ = true;
      framed();
      TextEdit *next = followingText(edit, failed_);
      TV_MFree(edit);
      edit = next;
    }
  }

  void framed() {
    if (mode_ != Mode::Cell) mode_ = Mode::Frame;
  }

  Document *document_;
  TextAttributes *record_;
  bool reshape_;
  Mode mode_ = Mode::None;
  bool failed_ = false;
};

TextAttributes *selectedObjects(Document *document, bool reshape, const char **mode) {
  TextAttributes *record = newDefaults();
  if (!record) {
    if (!TV_GetAppAttr(vlmApp, APPATTR_ErrorNumber)) invalidParameter();
    return nullptr;
  }
  SelectedTexts texts(document, record, reshape);
  const Mode found = texts.fold();
  if (texts.failed()) {
    // Out of memory: NULL with the error, error 2 when none was set.
    TV_MFree(record);
    if (!TV_GetAppAttr(vlmApp, APPATTR_ErrorNumber)) invalidParameter();
    return nullptr;
  }
  if (found == Mode::None) {
    TV_MFree(record);
    return nullptr;
  }
  if (mode) *mode = found == Mode::Cell ? "CELL" : "FRAME";
  return record;
}

// The first selection's attributes with the pending attributes on top:
// what the next typed text gets, so nothing of it is mixed.
TextAttributes *selectedText(Document *document) {
  auto *select = static_cast<TextSelect *>(TV_FirstNode(document->textselections));
  if (!select) return nullptr;
  placeTS(select);
  auto *record = static_cast<TextAttributes *>(TV_MAlloc(vlmApp, sizeof(TextAttributes)));
  if (!record) return nullptr;
  *record = select->attributes;
  if (!document->commanddefaults) return record;
  ContainerView view{};
  view.element = &document->le;
  Replay replay(view);
  if (!replay) return record;
  replay.start(*record);
  const TextBytes pending = textBytes(document->commanddefaults);
  replay.run(pending.items, static_cast<uint32_t>(pending.length));
  *record = replay.attributes();
  clearMixed(*record);
  return record;
}

}  // namespace

namespace {

bool foldText(TextAttributes *record, Object *object, TextEdit *edit, uint32_t start, uint32_t end) {
  if (!record || !edit || !gd || !gd->textarrays) return true;
  ContainerView view{};
  view.kind = edit->kind;
  view.element = edit->element;
  view.owner = object;
  view.text = edit->text;
  Replay replay(view);
  if (!replay) return false;
  replay.start(*record);

  TV_MHLock(edit->text);
  const TextBytes text = textBytes(edit->text);
  const auto length = static_cast<uint32_t>(text.length);
  end = std::min(end, length);
  if (start < end) {
    // Commands after the range's last position do not reach into it; a
    // range of commands alone reads on to the end of the text.
    const uint32_t last = afterLastPosition(text, start, end);
    const uint32_t limit = last ? last : length;
    const uint8_t *cursor = text.items;
    auto remaining = static_cast<int32_t>(limit);
    bool inside = false;
    TextItem item{};
    while (nextTextItem(cursor, remaining, item)) {
      // From the range's first position on, a change is a mixed value.
      if (!inside && isPositionItem(item) && static_cast<uint32_t>(cursor - text.items) > start) {
        clearMixed(replay.attributes());
        inside = true;
      }
      if (!item.character) replay.apply(item);
    }
    *record = replay.attributes();
  }
  TV_MHUnlock(edit->text);
  return true;
}

}  // namespace

void gettsattr(TextAttributes *record, Object *object, TextEdit *edit, uint32_t start, uint32_t end) {
  foldText(record, object, edit, start, end);
}

void VLM_GetTA(LayoutElement *element, StyleTag *tag, TextAttributes *out, const uint8_t *bytes, uint32_t length) {
  if (!out || !gd) return;
  ContainerView view{};
  view.element = element;
  Replay replay(view);
  if (!replay) return;
  TextAttributes defaults{};
  VLM_DefaultTextAttributes(&defaults);
  replay.start(defaults);
  replay.tag(tag);
  if (bytes) replay.run(bytes, length);
  *out = replay.attributes();
}

namespace {

// Without a window the commands that set attributes act on the current
// document's text selection, or else on its selected objects; the getters
// read what they would act on.
int32_t windowlessToolMode(const Document &document) {
  return TV_IsListEmpty(document.textselections) ? TOOL_OBJECT : TOOL_TEXT;
}

}  // namespace

TextAttributes *VLM_GetTSTextAttributes(const char **mode) {
  if (mode) *mode = nullptr;
  DWindow *window = CurDWindow;
  Document *document = window ? window->document : CurDocument;
  if (!document || !gd) return nullptr;
  switch (window ? window->toolmode : windowlessToolMode(*document)) {
    case TOOL_OBJECT: return selectedObjects(document, false, mode);
    case TOOL_RESHAPE: return selectedObjects(document, true, mode);
    case TOOL_TEXT: return selectedText(document);
    default: return nullptr;
  }
}

TextAttributes *VLM_GetTextAttributes(int32_t count, char **words) {
  if (TV_FindArg(count, words, "DEFAULT")) return newDefaults();
  return VLM_GetTSTextAttributes(nullptr);
}
