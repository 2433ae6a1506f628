// The tags in use: which style tags some text or object of a document
// needs, so that the in-use style lists show only those. A scan clears the
// in-use mark of each tag of a layout element and marks again every tag its
// texts and objects name, resolved from that element upwards; chapters are
// scanned after their document, each as the element names resolve from.
#include <cstring>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "paint/paint.h"
#include "styles/styles.h"
#include "text/text.h"

using namespace talvenor::vlm;

namespace {

// Paint items whose payloads hold further paint: a fill (100), and counts
// of blocks of strokes (101) and of colours (102).
constexpr uint32_t kFill = 100, kStroke = 101, kColor = 102;
// Fill styles: a solid fill has one colour, the gradients two.
constexpr uint16_t kSolidFill = 1;
// The in-use lists are rebuilt paragraph, character, colour, object (the
// record keeps them colour, object, character, paragraph).
constexpr int kRebuildOrder[] = {3, 2, 0, 1};

bool isTagCode(uint32_t code) { return code >= STYLETAG_PARAGRAPH && code <= STYLETAG_LPATTERN; }

// The tag of that name for the scanned element gets the in-use mark; a
// name that resolves to nothing marks nothing (error 1006 stays set).
void markName(const TagInUseScan &scan, const VStr *name) {
  if (!name || !name->length) return;
  if (StyleTag *tag = VLM_SearchTag(scan.element, nullptr, nullptr, name)) tag->flags |= STYLEFLAG_INUSE;
}

void markName(const TagInUseScan &scan, const VStr64 &name) { markName(scan, reinterpret_cast<const VStr *>(&name)); }

// A reference's payload: a length block holding the name.
void markReference(const TagInUseScan &scan, const TextItem &item) {
  const uint8_t *at = item.payload;
  auto left = static_cast<int32_t>(item.length);
  uint32_t length = 0;
  if (TV_GetVNumL(&at, &left, &length) <= 0 || length > static_cast<uint32_t>(left)) return;
  std::vector<uint8_t> counted(sizeof length + length);
  std::memcpy(counted.data(), &length, sizeof length);
  if (length) std::memcpy(counted.data() + sizeof length, at, length);
  markName(scan, reinterpret_cast<const VStr *>(counted.data()));
}

// Each counted block of a stroke or colour list, as paint of its own.
void markBlocks(TagInUseScan *scan, const TextItem &item, int16_t filled, int16_t stroked) {
  const uint8_t *at = item.payload;
  auto left = static_cast<int32_t>(item.length);
  uint32_t count = 0;
  if (TV_GetVNumL(&at, &left, &count) <= 0) return;
  for (uint32_t n = 0; n < count && left > 0; ++n) {
    uint32_t length = 0;
    if (TV_GetVNumL(&at, &left, &length) <= 0 || length > static_cast<uint32_t>(left)) return;
    taginuse_objectdata(scan, at, length, filled, stroked);
    at += length;
    left -= static_cast<int32_t>(length);
  }
}

// The colour entries a fill paints with.
void markFillColours(TagInUseScan *scan, const FillEdit &fill) {
  const int count = fill.style == kSolidFill ? 1 : 2;
  for (int n = 0; n < count && n < FS_FILLCOLORS; ++n) taginuse_colorstyle(scan, &fill.colors[n]);
}

// Whether the item shows content: a character, or a field or inline
// object. Paragraph ends, tabs and the like do not.
bool showsContent(const TextItem &item) { return item.character || (item.flags & TEXTFLAG_FIELD); }

// The walk's context over the default attributes, tags found from the
// scanned element; what the walk saved is freed with it.
class AttributeWalk {
 public:
  explicit AttributeWalk(LayoutElement *element) {
    view_.element = element;
    context_ = static_cast<PositionStruct *>(TV_MAlloc(vlmApp, sizeof(PositionStruct)));
    if (!context_) return;
    context_->view = &view_;
    VLM_DefaultTextAttributes(&context_->current.attributes);
    context_->pairkern = 1;
    resetPaintTargets(context_);
  }
  ~AttributeWalk() {
    if (!context_) return;
    TV_MFree(context_->current.savedparagraph);
    TV_MFree(context_->current.savedcharacter);
    TV_MFree(context_);
  }
  AttributeWalk(const AttributeWalk &) = delete;
  AttributeWalk &operator=(const AttributeWalk &) = delete;

  bool ready() const { return context_ && gd && gd->textarrays; }
  void apply(const TextItem &item) {
    if (item.code >= TEXT_CODES) return;
    const uint8_t *payload = item.payload;
    auto size = static_cast<int32_t>(item.length);
    gd->textarrays->getattr[item.code](context_, &payload, &size);
  }
  const TextAttributes &attributes() const { return context_->current.attributes; }

 private:
  ContainerView view_{};
  PositionStruct *context_ = nullptr;
};

// The paint an object keeps besides its own (a table's cells and borders).
int32_t fsdCallback(Object *, FSD fsd, int16_t filled, int16_t stroked, const TagItem *eventTags) {
  auto *scan = reinterpret_cast<TagInUseScan *>(tagData(eventTags, OBJTAG_Data));
  uint32_t length = 0;
  const uint8_t *paint = fsdStream(fsd, &length);
  if (scan) taginuse_objectdata(scan, paint, length, filled, stroked);
  return 1;
}

int32_t objectCallback(Object *object, const TagItem *eventTags) {
  auto *scan = reinterpret_cast<TagInUseScan *>(tagData(eventTags, OBJTAG_Data));
  if (!object || !scan) return 1;
  uint32_t length = 0;
  const uint8_t *paint = fsdStream(object->fsd, &length);
  taginuse_objectdata(scan, paint, length, (object->flags & OBFLAG_FILLED) ? 1 : 0,
                      (object->flags & OBFLAG_STROKED) ? 1 : 0);
  const TagItem cells[] = {{OBJTAG_Callback, reinterpret_cast<uintptr_t>(&fsdCallback)},
                           {OBJTAG_Data, reinterpret_cast<uintptr_t>(scan)},
                           {TAG_END, 0}};
  VLM_ObjectEventA(object, OBJEVENT_FSDCALLBACK, cells);
  return 1;
}

int32_t textCallback(TextEdit *edit, const TagItem *tags) {
  auto *scan = reinterpret_cast<TagInUseScan *>(tagData(tags, TEXTWALKTAG_Data));
  if (!edit || !scan) return 1;
  const TextBytes text = textBytes(edit->text);
  taginuse_textdata(scan, text.items, static_cast<uint32_t>(text.length));
  return 1;
}

}  // namespace

// ============================================================ marking

int32_t taginuse_colorstyle(TagInUseScan *scan, const ColorEdit *color) {
  if (scan && color && (color->flags & FSCOLOR_NAMED)) markName(*scan, color->name);
  return 1;
}

int32_t taginuse_fillstyle(TagInUseScan *scan, const FillEdit *fill) {
  if (scan && fill) markFillColours(scan, *fill);
  return 1;
}

int32_t taginuse_fillstrokestyle(TagInUseScan *scan, const FillStrokeEdit *paint) {
  if (!scan || !paint) return 1;
  if (paint->filled) taginuse_fillstyle(scan, &paint->fill);
  if (paint->stroked)
    for (uint16_t n = 0; n < paint->strokecount && n < FS_STROKES; ++n)
      taginuse_fillstyle(scan, &paint->strokes[n].fill);
  return 1;
}

// The text's own paint counts unless it is drawn outlined; each effect's
// paint counts while the effect is on.
int32_t taginuse_textattr(TagInUseScan *scan, const TextAttributes *attributes) {
  if (!scan || !attributes) return 1;
  markName(*scan, attributes->paragraphTag);
  markName(*scan, attributes->characterTag);
  const uint32_t styles = attributes->styleBits;
  if (!(styles & TEXTSTYLE_OUTLINE)) taginuse_fillstrokestyle(scan, &attributes->textPaint);
  if (styles & TEXTSTYLE_UNDERLINE) taginuse_fillstrokestyle(scan, &attributes->underlinePaint);
  if (styles & TEXTSTYLE_OUTLINE) taginuse_fillstrokestyle(scan, &attributes->outlinePaint);
  if (styles & TEXTSTYLE_REVERSE) taginuse_fillstrokestyle(scan, &attributes->reversePaint);
  if (styles & TEXTSTYLE_SHADOW) taginuse_fillstrokestyle(scan, &attributes->shadowPaint);
  return 1;
}

// The attributes in force are looked at where content first shows, and
// again where it shows after each run of commands: a tag applied where
// nothing follows it is not in use.
int32_t taginuse_textdata(TagInUseScan *scan, const uint8_t *bytes, uint32_t length) {
  if (!scan || !bytes || !length) return 1;
  AttributeWalk walk(scan->element);
  if (!walk.ready()) return 0;
  const uint8_t *cursor = bytes;
  auto remaining = saturate(length);
  bool commandsSince = true;
  TextItem item{};
  while (nextTextItem(cursor, remaining, item)) {
    if (showsContent(item) && commandsSince) {
      taginuse_textattr(scan, &walk.attributes());
      commandsSince = false;
    }
    if (item.character) continue;
    walk.apply(item);
    if (!showsContent(item)) commandsSince = true;
  }
  return 1;
}

// Only what is painted counts: a fill while the object is filled, strokes
// while it is stroked; colour blocks always.
int32_t taginuse_objectdata(TagInUseScan *scan, const uint8_t *bytes, uint32_t length, int16_t filled,
                            int16_t stroked) {
  if (!scan || !bytes) return 1;
  const uint8_t *cursor = bytes;
  auto remaining = saturate(length);
  TextItem item{};
  while (nextTextItem(cursor, remaining, item)) {
    if (item.character) continue;
    if (isTagCode(item.code))
      markReference(*scan, item);
    else if (item.code == kFill && filled)
      taginuse_objectdata(scan, item.payload, item.length, filled, stroked);
    else if ((item.code == kStroke && stroked) || item.code == kColor)
      markBlocks(scan, item, filled, stroked);
  }
  return 1;
}

// ============================================================ the walk

int32_t taginuse_object(Object *object, TagInUseScan *scan) {
  if (!object || !scan) return 0;
  const TagItem paint[] = {{OBJTAG_Callback, reinterpret_cast<uintptr_t>(&objectCallback)},
                           {OBJTAG_Data, reinterpret_cast<uintptr_t>(scan)},
                           {TAG_END, 0}};
  VLM_ObjectEventA(object, OBJEVENT_OBJECTCALLBACK, paint);
  const TagItem textData[] = {{TEXTWALKTAG_Data, reinterpret_cast<uintptr_t>(scan)}, {TAG_END, 0}};
  const TagItem text[] = {{OBJTAG_Callback, reinterpret_cast<uintptr_t>(&textCallback)},
                          {OBJTAG_Data, reinterpret_cast<uintptr_t>(textData)},
                          {TAG_END, 0}};
  VLM_ObjectEventA(object, OBJEVENT_TEXTCALLBACK, text);
  return 1;
}

// Child pages first (the pages of a spread), then the page's objects.
int32_t recursive_taginuse_page(void *page, TagInUseScan *scan) {
  for (void *child = TV_FirstNode(get_pghlisthandle(page)); child; child = TV_NextNode(child))
    recursive_taginuse_page(child, scan);
  for (void *object = TV_FirstNode(get_obhlisthandle(page)); object; object = TV_NextNode(object))
    taginuse_object(static_cast<Object *>(object), scan);
  return 1;
}

int32_t recursive_taginuse_lehandle(LayoutElement *element, TagInUseScan *scan) {
  if (!element || !scan) return 0;
  LayoutElement *outer = scan->element;
  scan->element = element;
  for (void *tag = TV_FirstNode(element->styletags); tag; tag = TV_NextNode(tag))
    static_cast<StyleTag *>(tag)->flags &= ~STYLEFLAG_INUSE;
  for (void *node = TV_FirstNode(element->articles); node; node = TV_NextNode(node)) {
    auto *article = static_cast<Article *>(node);
    for (void *object = TV_FirstNode(article->anchored); object; object = TV_NextNode(object))
      taginuse_object(static_cast<Object *>(object), scan);
    const TextBytes text = textBytes(article->text);
    taginuse_textdata(scan, text.items, static_cast<uint32_t>(text.length));
  }
  for (void *object = TV_FirstNode(element->pasteboard); object; object = TV_NextNode(object))
    taginuse_object(static_cast<Object *>(object), scan);
  for (void *master = TV_FirstNode(element->masterpages); master; master = TV_NextNode(master))
    for (void *mpg = TV_FirstNode(static_cast<MasterPage *>(master)->mpgs); mpg; mpg = TV_NextNode(mpg))
      recursive_taginuse_page(mpg, scan);
  for (void *page = TV_FirstNode(element->pages); page; page = TV_NextNode(page)) recursive_taginuse_page(page, scan);
  for (void *chapter = TV_FirstNode(element->chapters); chapter; chapter = TV_NextNode(chapter))
    recursive_taginuse_lehandle(static_cast<LayoutElement *>(chapter), scan);
  scan->element = outer;
  return 1;
}

int32_t VLM_UpdateTagInUse(Document *document) {
  if (!document) return 0;
  TagInUseScan scan{&document->le};
  recursive_taginuse_lehandle(&document->le, &scan);
  if (gd)
    for (const int kind : kRebuildOrder)
      if (gd->inusestylelists[kind]) VLM_UpdateStyleList(gd->inusestylelists[kind]);
  return 1;
}
