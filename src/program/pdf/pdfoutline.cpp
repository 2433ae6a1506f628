// The outline of an exported file: the document, its chapters below it and,
// when asked, its bookmarks and contents entries below their chapter, each
// jumping to the first exported page it stands for. The tree is built
// before the pages, so that its objects are numbered right after theirs,
// and written after them.
#include <algorithm>
#include <memory>
#include <new>

#include "common/common.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "pdf/pdf.h"
#include "styles/styles.h"
#include "text/text.h"

namespace {

// A mark's destination stands a quarter inch above it.
constexpr COORD kAboveMark = 457200;
// Seventy-two of these make an inch, so kAboveMark comes to 457200 / 25400 = 18 points.
constexpr COORD kPoint = 25400;
// The share of the progress display the contents walk takes.
constexpr int32_t kContentsProgress = 50;

using Items = std::vector<std::unique_ptr<PDFOutlineItem>>;

std::vector<uint8_t> titleOf(const uint8_t *characters, uint32_t length) {
  return std::vector<uint8_t>(characters, characters + length);
}

// Makes an item at the end of the list, claiming its object number at once so that neighbours can
// refer to it before it is written. Without an object it returns NULL and leaves the list alone.
// The list holds owning pointers, so the returned address, also kept as a parent by children,
// survives the list's growth.
PDFOutlineItem *appendItem(PDFWriter *writer, Items &list, PDFOutlineItem *parent, std::vector<uint8_t> title,
                           PDFObjectRef *page, COORD x, COORD y) {
  auto item = std::make_unique<PDFOutlineItem>();
  item->object = pdf_createobj(writer);
  if (!item->object) return nullptr;
  item->title = std::move(title);
  item->page = page;
  item->x = x;
  item->y = y;
  item->parent = parent;
  list.push_back(std::move(item));
  return list.back().get();
}

// Matches by element, which buildRecursive alone sets after appending; titles play no part, so two
// chapters with the same name keep separate items.
PDFOutlineItem *findItem(const Items &list, void *element) {
  for (const auto &item : list)
    if (item->element == element) return item.get();
  return nullptr;
}

// The item of a layout element, made with its ancestors' when missing.
PDFOutlineItem *buildRecursive(PDFWriter *writer, LayoutElement *element, PDFObjectRef *page, COORD x, COORD y) {
  auto *parentElement = static_cast<LayoutElement *>(element->node.parent);
  // Ancestors come first because their item owns the list this element is looked up in; an element
  // without a parent goes into the writer's top list. If an ancestor could not be made, the
  // descent stops rather than hanging the chapter on the wrong level.
  PDFOutlineItem *parent = parentElement ? buildRecursive(writer, parentElement, page, x, y) : nullptr;
  if (parentElement && !parent) return nullptr;
  Items &list = parent ? parent->children : writer->outlineitems;
  // An item already there keeps its page and position. As pages are visited in export order, that
  // leaves each chapter pointing at its first exported page.
  if (PDFOutlineItem *found = findItem(list, element)) return found;
  PDFOutlineItem *item =
      appendItem(writer, list, parent, titleOf(element->name.text, element->name.length), page, x, y);
  if (item) item->element = element;
  return item;
}

// The characters of captured text; its commands (styles, fields) have no
// place in a title.
std::vector<uint8_t> plainTitle(const uint8_t *text, uint32_t length) {
  std::vector<uint8_t> title;
  const uint8_t *cursor = text;
  auto remaining = static_cast<int32_t>(length);
  talvenor::vlm::TextItem item{};
  // nextTextItem moves cursor past one item while at still marks where that item began, so the
  // bytes from at to cursor are exactly one character, however many it takes. Commands are stepped
  // over without being copied.
  for (const uint8_t *at = cursor; talvenor::vlm::nextTextItem(cursor, remaining, item); at = cursor)
    if (item.character) title.insert(title.end(), at, cursor);
  return title;
}

bool sameTitle(const std::vector<uint8_t> &title, const uint8_t *text, uint32_t length) {
  const std::vector<uint8_t> plain = plainTitle(text, length);
  VStr *a = VStrCreate(static_cast<uint32_t>(title.size()), title.data());
  VStr *b = VStrCreate(static_cast<uint32_t>(plain.size()), plain.data());
  // When either string could not be made the titles count as different, so the contents entry is
  // kept rather than lost.
  const bool same = a && b && VStrsEqual(a, b);
  VStrFree(a);
  VStrFree(b);
  return same;
}

// The entries and bookmarks of one page below its element's item.
void addMarks(PDFWriter *writer, PDFOutlineItem *item, void *pageNode, PDFObjectRef *page, const CBBox &rect,
              List *contents) {
  if (writer->includemarks)
    for (void *node = TV_FirstNode(writer->document->bookmarks); node; node = TV_NextNode(node)) {
      const auto *bookmark = static_cast<Bookmark *>(node);
      if (bookmark->page != pageNode) continue;
      // Document y grows downwards and PDF y upwards, hence the subtraction from the page's
      // bottom. On a page 792 points high, a mark 100 points down lands at 792 - 100 + 18 = 710.
      appendItem(writer, item->children, item, titleOf(bookmark->name.text, bookmark->name.length), page, bookmark->x,
                 rect.bottom - bookmark->y + kAboveMark);
    }
  if (!contents) return;
  for (void *node = TV_FirstNode(contents); node; node = TV_NextNode(node)) {
    const auto *entry = static_cast<TocEntry *>(node);
    // The heading test below applies only while the item has no children. Bookmarks are added
    // before this loop, so a bookmark on the page is enough to keep a heading that repeats the
    // chapter's name.
    if (entry->place != pageNode) continue;
    // A chapter's heading that repeats the chapter's name adds nothing.
    if (item->children.empty() && sameTitle(item->title, entry->text, entry->textlength)) continue;
    appendItem(writer, item->children, item, plainTitle(entry->text, entry->textlength), page, entry->x,
               rect.bottom - entry->y + kAboveMark);
  }
}

// Writes each item followed by its whole subtree. The links to siblings and children may name
// objects not written yet, because the build gave every item its number beforehand.
void writeItems(PDFWriter *writer, const Items &list) {
  for (size_t i = 0; i < list.size(); ++i) {
    const PDFOutlineItem &item = *list[i];
    pdf_beginobj(writer, item.object, PDFOBJ_DICTIONARY);
    const PDFObjectRef *parent = item.parent ? item.parent->object : writer->outlines;
    pdf_writelinef(writer, "/Parent %u %u R", parent->number, static_cast<uint32_t>(parent->generation));
    // Coordinates are kept in document units until here; the division to whole points drops any
    // fraction. The null leaves the reader's zoom as it is.
    pdf_writelinef(writer, "/Dest [%u %u R /XYZ %d %d null]", item.page->number,
                   static_cast<uint32_t>(item.page->generation), static_cast<int32_t>(item.x / kPoint),
                   static_cast<int32_t>(item.y / kPoint));
    // The item's object is passed along because in an encrypted file a string's key depends on the
    // object that holds it.
    pdf_encryption_writeunistring(writer, item.object, "Title", item.title.data(),
                                  static_cast<uint32_t>(item.title.size()));
    if (i > 0)
      pdf_writelinef(writer, "/Prev %u %u R", list[i - 1]->object->number,
                     static_cast<uint32_t>(list[i - 1]->object->generation));
    if (i + 1 < list.size())
      pdf_writelinef(writer, "/Next %u %u R", list[i + 1]->object->number,
                     static_cast<uint32_t>(list[i + 1]->object->generation));
    if (!item.children.empty()) {
      // A negative count marks the item as closed, its size being the children that opening it
      // would reveal: three bookmarks give /Count -3.
      const PDFObjectRef *first = item.children.front()->object, *last = item.children.back()->object;
      // Every item starts closed.
      pdf_writelinef(writer, "/Count -%u", static_cast<uint32_t>(item.children.size()));
      pdf_writelinef(writer, "/First %u %u R", first->number, static_cast<uint32_t>(first->generation));
      pdf_writelinef(writer, "/Last %u %u R", last->number, static_cast<uint32_t>(last->generation));
    }
    pdf_endobj(writer, item.object, PDFOBJ_DICTIONARY);
    writeItems(writer, item.children);
  }
}

}  // namespace

int32_t pdf_outlines_build(PDFWriter *writer) {
  // With bookmarks off, outlines is not created here, and pdf_outlines_write takes a missing
  // outlines object as nothing to write.
  if (!writer->bookmarks) return 1;
  writer->outlines = pdf_createobj(writer);
  if (!writer->outlines) return 1;
  List *contents = nullptr;
  if (writer->includetoc) {
    void *progress = reinterpret_cast<void *>(TVD_GetOutputAttrTag(writer->output, OUTATTR_ProgressHandle));
    const auto base = static_cast<int32_t>(TVD_GetOutputAttrTag(writer->output, OUTATTR_ProgressValue));
    // The contents list is gathered once for the whole document, and addMarks then picks out the
    // entries of each page.
    contents = build_toclist(writer->document, progress, base, kContentsProgress);
  }
  try {
    for (uint32_t i = 0; i < writer->pagecount; ++i) {
      void *pageNode = writer->pagearray[i];
      PDFObjectRef *page = writer->pageobjects[i];
      CBBox rect{};
      VLM_GetPageDimensions(pageNode, &rect);
      LayoutElement *element = VLM_ParentLE(pageNode);
      // A new chapter item aims at the page's left edge and at rect.bottom, which in
      // upward-running PDF coordinates is the top of the page. Pages without a layout element get
      // no item.
      PDFOutlineItem *item = element ? buildRecursive(writer, element, page, rect.left, rect.bottom) : nullptr;
      if (item) addMarks(writer, item, pageNode, page, rect, contents);
    }
  } catch (const std::bad_alloc &) {
    // What was made is written; the rest is simply absent.
  }
  // Stands after the try block so that the list is released even when memory ran out halfway
  // through the pages.
  free_toclist(contents);
  return 1;
}

int32_t pdf_outlines_write(PDFWriter *writer) {
  if (!writer->outlines) return 1;
  const Items &top = writer->outlineitems;
  pdf_beginobj(writer, writer->outlines, PDFOBJ_DICTIONARY);
  // Positive, unlike the items' counts: with every item closed, just the top level is visible, so
  // its size is the full number.
  pdf_writelinef(writer, "/Count %u", static_cast<uint32_t>(top.size()));
  if (!top.empty()) {
    pdf_writelinef(writer, "/First %u %u R", top.front()->object->number,
                   static_cast<uint32_t>(top.front()->object->generation));
    pdf_writelinef(writer, "/Last %u %u R", top.back()->object->number,
                   static_cast<uint32_t>(top.back()->object->generation));
  }
  pdf_endobj(writer, writer->outlines, PDFOBJ_DICTIONARY);
  writeItems(writer, top);
  return 1;
}

// Clearing the top list destroys the whole tree, since each item owns its children;
// pdf_outlines_write must have run by then.
void pdf_outlines_free(PDFWriter *writer) { writer->outlineitems.clear(); }
