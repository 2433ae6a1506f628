// Preparing a loaded document for the document it joins: its marks
// numbered after the target's, every text and tag cleaned up, empty
// articles without a frame dropped, and the fonts it names but the system lacks
// replaced as the user (or the running script) chooses. A progress
// requester counts the work when the load was made for a user who waits.
#include <cstring>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "files/files.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "styles/styles.h"
#include "text/text.h"

using namespace talvenor::vlm;

namespace {

// Font names are compared in a buffer of this size; a longer name is left
// alone, as a cut one would name another font.
constexpr size_t kFontBuffer = 64;
constexpr uint32_t kParentWindow = 0x800000E8u;
constexpr uint32_t kArgCount = 0x8000001Eu;
constexpr uint32_t kArgWords = 0x8000001Fu;

void advance(void *progress) {
  if (!progress) return;
  const uintptr_t value = TV_GetProgressRequesterAttr(progress, PROGREQ_Current);
  TV_SetProgressRequesterAttr(progress, PROGREQ_Current, value + 1, TAG_END);
}

bool hasFrame(const Article &article) {
  for (void *node = TV_FirstNode(article.containers); node; node = TV_NextNode(node))
    if (static_cast<Container *>(node)->frame) return true;
  return false;
}

// An article no frame shows still holds its text, which a load must not
// lose: exports give each frame's part of the text an article of its own,
// of which the frames name only one. Only an empty one goes.
bool keepsArticle(const Article &article) {
  return hasFrame(article) || (article.flags & ARTICLE_KEEP) || textBytes(article.text).length > 0;
}

// ------------------------------------------------------------ font names

using Bytes = std::vector<uint8_t>;

// A font's name from a command's payload: up to its first zero byte.
bool fontName(const uint8_t *bytes, uint32_t length, char (&name)[kFontBuffer]) {
  size_t size = 0;
  while (size < length && bytes[size]) ++size;
  if (size == 0 || size >= kFontBuffer) return false;
  std::memcpy(name, bytes, size);
  name[size] = '\0';
  return true;
}

// The list holds each name once, in name order; each node has room for
// the name of the font that replaces it.
void addFont(List *fonts, const char *name) {
  if (TV_FindNodeName(fonts, name, 1, nullptr)) return;
  void *node = TV_CreateNode(vlmApp, kFontBuffer, NODEATTR_Name, name, NODEATTR_UserData, kFontBuffer, TAG_END);
  if (node) TV_AddNodeSorted(fonts, node, SORT_ASCENDING, 1);
}

// A drop cap's payload: two values, then its nested run; a bullet's and a
// number's: a block, then the nested run. False when there is none.
bool nestedRun(const TextItem &item, const uint8_t *&run, uint32_t &runLength, uint32_t &before) {
  const uint8_t *cursor = item.payload;
  auto remaining = static_cast<int32_t>(item.length);
  uint32_t value = 0;
  if (item.code == TEXT_DROPCAP) {
    if (!TV_GetVNumL(&cursor, &remaining, &value) || !TV_GetVNumL(&cursor, &remaining, &value)) return false;
  } else {
    if (!TV_GetVNumL(&cursor, &remaining, &value) || value > static_cast<uint32_t>(remaining)) return false;
    cursor += value;
    remaining -= static_cast<int32_t>(value);
  }
  before = static_cast<uint32_t>(cursor - item.payload);
  if (!TV_GetVNumL(&cursor, &remaining, &runLength) || runLength > static_cast<uint32_t>(remaining)) return false;
  run = cursor;
  return true;
}

bool isOrnament(const TextItem &item) {
  return !item.character && (item.code == TEXT_DROPCAP || item.code == TEXT_BULLET || item.code == TEXT_NUMBERED);
}

bool isFont(const TextItem &item) { return !item.character && item.code == TEXT_TYPEFONT; }

void gatherNested(List *fonts, const TextItem &item) {
  const uint8_t *run = nullptr;
  uint32_t length = 0, before = 0;
  if (!nestedRun(item, run, length, before)) return;
  auto remaining = static_cast<int32_t>(length);
  TextItem inner{};
  char name[kFontBuffer];
  while (nextTextItem(run, remaining, inner))
    if (isFont(inner) && fontName(inner.payload, inner.length, name)) addFont(fonts, name);
}

// The replacement of a font the list names, or none.
const char *replacementOf(List *fonts, const TextItem &item) {
  char name[kFontBuffer];
  if (!fontName(item.payload, item.length, name)) return nullptr;
  void *node = TV_FindNodeName(fonts, name, 1, nullptr);
  return node ? static_cast<const char *>(node) : nullptr;
}

void putCommand(Bytes &out, const TextItem &item, const uint8_t *payload, uint32_t length) {
  ItemBytes body(payload, payload + length);
  addCommand(out, item.code, item.flags, body);
}

// A run with every font the list names replaced; false when nothing
// changed.
bool fixRun(List *fonts, const uint8_t *data, int32_t length, Bytes &out);

bool fixItem(List *fonts, const TextItem &item, Bytes &out) {
  if (isFont(item)) {
    const char *replacement = replacementOf(fonts, item);
    if (!replacement) return false;
    putCommand(out, item, reinterpret_cast<const uint8_t *>(replacement),
               static_cast<uint32_t>(std::strlen(replacement)));
    return true;
  }
  if (!isOrnament(item)) return false;
  const uint8_t *run = nullptr;
  uint32_t runLength = 0, before = 0;
  Bytes fixed;
  if (!nestedRun(item, run, runLength, before) || !fixRun(fonts, run, static_cast<int32_t>(runLength), fixed))
    return false;
  ItemBytes payload(item.payload, item.payload + before);
  addBlock(payload, fixed.data(), static_cast<uint32_t>(fixed.size()));
  const uint8_t *after = run + runLength;
  payload.insert(payload.end(), after, item.payload + item.length);
  addCommand(out, item.code, item.flags, payload);
  return true;
}

bool fixRun(List *fonts, const uint8_t *data, int32_t length, Bytes &out) {
  const uint8_t *cursor = data;
  int32_t remaining = length;
  bool changed = false;
  TextItem item{};
  const uint8_t *begin = cursor;
  while (nextTextItem(cursor, remaining, item)) {
    if (fixItem(fonts, item, out))
      changed = true;
    else
      out.insert(out.end(), begin, cursor);
    begin = cursor;
  }
  // An item cut short stays as it was.
  out.insert(out.end(), begin, data + length);
  return changed;
}

List *fontListOf(const TagItem *tags) { return reinterpret_cast<List *>(tagData(tags, TEXTWALKTAG_Data)); }

// ---------------------------------------------------------------- walks

void adjustObjects(List *objects, void *progress) {
  for (void *node = TV_FirstNode(objects); node; node = TV_NextNode(node))
    adjust_object(static_cast<Object *>(node), progress);
}

// Empty frameless articles go, unless one is to carry the text of a text
// import.
void adjustArticles(Document *document, LayoutElement *element, void *progress) {
  void *next = nullptr;
  for (void *node = TV_FirstNode(element->articles); node; node = next) {
    next = TV_NextNode(node);
    auto *article = static_cast<Article *>(node);
    cleanup_article(article, nullptr);
    if (!keepsArticle(*article)) {
      TV_RemoveNode(article);
      VLM_DeleteArticle(article, nullptr);
    } else {
      document->currenttoppage = article;
      adjustObjects(article->anchored, progress);
      if (TextEdit *edit = createtextedit_ARTICLE(article)) {
        cleanup_textcallback(edit, nullptr);
        TV_MFree(edit);
      }
    }
    advance(progress);
  }
}

void adjustElement(Document *document, LayoutElement *element, void *progress) {
  for (void *tag = TV_FirstNode(element->styletags); tag; tag = TV_NextNode(tag))
    cleanup_styletag(static_cast<StyleTag *>(tag));
  adjustArticles(document, element, progress);
  for (void *masterpage = TV_FirstNode(element->masterpages); masterpage; masterpage = TV_NextNode(masterpage)) {
    for (void *mpg = TV_FirstNode(static_cast<MasterPage *>(masterpage)->mpgs); mpg; mpg = TV_NextNode(mpg)) {
      document->currenttoppage = mpg;
      adjust_page(mpg, progress);
      advance(progress);
    }
  }
  for (void *page = TV_FirstNode(element->pages); page; page = TV_NextNode(page)) {
    document->currenttoppage = page;
    adjust_page(page, progress);
  }
  document->currenttoppage = element;
  adjustObjects(element->pasteboard, progress);
  for (void *chapter = TV_FirstNode(element->chapters); chapter; chapter = TV_NextNode(chapter)) {
    adjustElement(document, static_cast<LayoutElement *>(chapter), progress);
    advance(progress);
  }
}

int32_t localizeText(void *edit, void *target) {
  return localize_textedit_callback(static_cast<TextEdit *>(edit), static_cast<Document *>(target));
}

// The target's mark numbers go on after its own; a document prepared for
// itself keeps its numbers.
void renumberMarks(Document *source, Document *target) {
  if (target == source) {
    target->textmarkbase = target->indexmarkbase = target->figuremarkbase = 0;
  } else {
    target->textmarkbase = VLM_GetNextMark(&target->le, TEXT_MARK);
    target->indexmarkbase = VLM_GetNextMark(&target->le, TEXT_INDEXMARK);
    target->figuremarkbase = VLM_GetNextMark(&target->le, TEXT_FIGUREMARK);
  }
  RecursiveContext *walk = VLM_InitRecursive(&source->le);
  if (!walk) return;
  walk->text = localizeText;
  VLM_Recursive(walk, target);
}

// Whether the load may put the substitution question to a user: not
// without a display, nor for a command that asked for no status (NOSTATUS,
// or its progress tag cleared), which must not wait for an answer.
bool mayAsk(const TagItem *tags) {
  if (TV_GetAppAttr(vlmApp, APPATTR_NoDisplay)) return false;
  if (const TagItem *progress = TV_FindTagItem(MODTAG_Progress, tags); progress && !progress->ti_Data) return false;
  const auto count = static_cast<int32_t>(tagData(tags, kArgCount));
  auto **words = reinterpret_cast<char **>(tagData(tags, kArgWords));
  return !words || TV_FindArg(count, words, "NOSTATUS") <= 0;
}

// What a font substitution is answered with: the user, or the words of
// the script command that loads; a load that may not ask takes the
// substitution table's default answer, as DEFAULTFONTSUBSTITUTION asks.
// `words` holds the words handed over.
std::vector<TagItem> substitutionTags(const TagItem *tags, std::vector<char *> &words) {
  static char kDefault[] = "DEFAULTFONTSUBSTITUTION";
  std::vector<TagItem> out;
  if (const uintptr_t window = tagData(tags, kParentWindow)) out.push_back({FONTSUBTAG_Parent, window});
  const uintptr_t count = tagData(tags, kArgCount);
  auto **given = reinterpret_cast<char **>(tagData(tags, kArgWords));
  if (count && given) words.assign(given, given + count);
  if (!mayAsk(tags)) words.push_back(kDefault);
  if (!words.empty()) {
    out.push_back({FONTSUBTAG_ArgCount, words.size()});
    out.push_back({FONTSUBTAG_ArgWords, reinterpret_cast<uintptr_t>(words.data())});
  }
  out.push_back({TAG_END, 0});
  return out;
}

// The fonts a load found missing, where a script's log can tell.
void reportSubstitutions(const TVD_FontSubstitutionHandle *table) {
  for (uint32_t i = 0; table && i < table->count; ++i)
    TV_dprintf(vlmApp, "font %s is missing: drawn with %s\n", table->entries[i].missing, table->entries[i].replacement);
}

int32_t substituteFonts(Document *source, Document *target, const TagItem *tags) {
  List *fonts = TV_CreateList(vlmApp, TAG_END);
  if (!fonts) return 0;
  VLM_ProcessText(&source->le, gatherfonts_textcallback, fonts);
  gatherfonts_tags(&source->le, fonts);
  std::vector<char *> words;
  const std::vector<TagItem> substitution = substitutionTags(tags, words);
  const int32_t result = TVD_SubstituteFontList(target->fontsubstitution, fonts, substitution.data());
  if (result == 1) reportSubstitutions(target->fontsubstitution);
  if (result == 1 && !TV_IsListEmpty(fonts)) {
    VLM_ProcessText(&source->le, fixfonts_textcallback, fonts);
    fixfonts_tags(&source->le, fonts);
    VLM_DocumentChanged(source);
  }
  TV_FreeList(fonts);
  return result;
}

}  // namespace

// ------------------------------------------------------------ size-up

void sizeup_object(Object *, uint32_t *counter) {
  if (counter) ++*counter;
}

void sizeup_page(void *page, uint32_t *counter) {
  if (!page || !counter) return;
  for (void *child = TV_FirstNode(get_pghlisthandle(page)); child; child = TV_NextNode(child))
    sizeup_page(child, counter);
  for (void *object = TV_FirstNode(get_obhlisthandle(page)); object; object = TV_NextNode(object))
    sizeup_object(static_cast<Object *>(object), counter);
  ++*counter;
}

void sizeup_lehandle(LayoutElement *element, uint32_t *counter) {
  if (!element || !counter) return;
  for (void *node = TV_FirstNode(element->articles); node; node = TV_NextNode(node)) {
    const auto *article = static_cast<Article *>(node);
    if (keepsArticle(*article)) *counter += static_cast<uint32_t>(TV_CountNodes(article->anchored)) + 1;
  }
  for (void *masterpage = TV_FirstNode(element->masterpages); masterpage; masterpage = TV_NextNode(masterpage)) {
    for (void *mpg = TV_FirstNode(static_cast<MasterPage *>(masterpage)->mpgs); mpg; mpg = TV_NextNode(mpg)) {
      sizeup_page(mpg, counter);
      ++*counter;
    }
  }
  for (void *page = TV_FirstNode(element->pages); page; page = TV_NextNode(page)) sizeup_page(page, counter);
  *counter += static_cast<uint32_t>(TV_CountNodes(element->pasteboard));
  for (void *chapter = TV_FirstNode(element->chapters); chapter; chapter = TV_NextNode(chapter))
    sizeup_lehandle(static_cast<LayoutElement *>(chapter), counter);
  ++*counter;
}

// ------------------------------------------------------------ clean-up

int32_t calcbbox_objectcallback(Object *object, const TagItem *) {
  if (object) object->flags |= OBFLAG_STALEBOUNDS;
  return 1;
}

void adjust_object(Object *object, void *progress) {
  if (!object) return;
  TM2D *map = VLM_CreateObjectParentTM2D(object);
  VLM_ObjectEvent(object, OBJEVENT_LOADED, OBJTAG_TM2D, map, TAG_END);
  TV_FreeTM2D(map);
  VLM_ObjectEvent(object, OBJEVENT_TEXTCALLBACK, OBJTAG_Callback, cleanup_textcallback, TAG_END);
  advance(progress);
}

void adjust_page(void *page, void *progress) {
  if (!page) return;
  for (void *child = TV_FirstNode(get_pghlisthandle(page)); child; child = TV_NextNode(child))
    adjust_page(child, progress);
  adjustObjects(get_obhlisthandle(page), progress);
  advance(progress);
}

// The document's current top page is what object fix-ups consult while
// the walk runs; the document gets its own back afterwards.
void adjust_lehandle(Document *document, LayoutElement *element, void *progress) {
  if (!document || !element) return;
  void *toppage = document->currenttoppage;
  adjustElement(document, element, progress);
  document->currenttoppage = toppage;
}

// ---------------------------------------------------------------- fonts

void gatherfonts_textdata(List *fonts, const uint8_t *data, uint32_t length) {
  if (!fonts || !data) return;
  const uint8_t *cursor = data;
  auto remaining = static_cast<int32_t>(length);
  TextItem item{};
  char pending[kFontBuffer] = "";
  while (nextTextItem(cursor, remaining, item)) {
    if (isFont(item)) {
      if (!fontName(item.payload, item.length, pending)) pending[0] = '\0';
    } else if (item.character && pending[0]) {
      addFont(fonts, pending);
      pending[0] = '\0';
    } else if (isOrnament(item)) {
      gatherNested(fonts, item);
    }
  }
  if (pending[0]) addFont(fonts, pending);
}

int32_t fixfonts_textdata(List *fonts, MHandle text) try {
  if (!fonts || !text) return 0;
  const TextBytes bytes = textBytes(text);
  Bytes fixed;
  if (!fixRun(fonts, bytes.items, bytes.length, fixed)) return 1;
  if (!TV_MHRealloc(text, static_cast<uint32_t>(fixed.size()) + TEXTSTREAM_HEADER)) return 0;
  const auto count = static_cast<int32_t>(fixed.size());
  std::memcpy(text->data, &count, sizeof count);
  if (count) std::memcpy(static_cast<uint8_t *>(text->data) + TEXTSTREAM_HEADER, fixed.data(), fixed.size());
  return 1;
} catch (const std::bad_alloc &) {
  return 0;
}

int32_t fixfonts_taghandle(List *fonts, StyleTag *tag) { return tag ? fixfonts_textdata(fonts, tag->data) : 0; }

int32_t gatherfonts_textcallback(TextEdit *edit, const TagItem *tags) {
  List *fonts = fontListOf(tags);
  if (!fonts) return 0;
  if (edit) {
    const TextBytes bytes = textBytes(edit->text);
    gatherfonts_textdata(fonts, bytes.items, static_cast<uint32_t>(bytes.length));
  }
  return 1;
}

int32_t fixfonts_textcallback(TextEdit *edit, const TagItem *tags) {
  List *fonts = fontListOf(tags);
  if (!fonts) return 0;
  if (edit) fixfonts_textdata(fonts, edit->text);
  if (edit && edit->kind == TEXTKIND_ARTICLE) textRewritten(static_cast<Article *>(edit->owner));
  return 1;
}

void gatherfonts_tags(LayoutElement *element, List *fonts) {
  if (!element || !fonts) return;
  for (void *chapter = TV_FirstNode(element->chapters); chapter; chapter = TV_NextNode(chapter))
    gatherfonts_tags(static_cast<LayoutElement *>(chapter), fonts);
  for (void *node = TV_FirstNode(element->styletags); node; node = TV_NextNode(node)) {
    const TextBytes bytes = textBytes(static_cast<StyleTag *>(node)->data);
    gatherfonts_textdata(fonts, bytes.items, static_cast<uint32_t>(bytes.length));
  }
}

void fixfonts_tags(LayoutElement *element, List *fonts) {
  if (!element || !fonts) return;
  for (void *chapter = TV_FirstNode(element->chapters); chapter; chapter = TV_NextNode(chapter))
    fixfonts_tags(static_cast<LayoutElement *>(chapter), fonts);
  for (void *node = TV_FirstNode(element->styletags); node; node = TV_NextNode(node))
    fixfonts_taghandle(fonts, static_cast<StyleTag *>(node));
}

// ------------------------------------------------------------ preparing

int32_t VLM_PrepareLoadedDocument(Document *source, Document *target, const TagItem *tags, int16_t showProgress) {
  if (!source || !target) return 0;
  void *progress = nullptr;
  if (showProgress) {
    uint32_t total = 0;
    sizeup_lehandle(&source->le, &total);
    const char *title = programText(STR_PROCESSING);
    progress = TV_CreateProgressRequester(vlmApp, PROGREQ_Title, title ? title : "", PROGREQ_Total, total,
                                          PROGREQ_Current, 0, TAG_END);
  }
  renumberMarks(source, target);
  adjust_lehandle(source, &source->le, progress);
  TV_DestroyProgressRequester(progress);
  return substituteFonts(source, target, tags);
}
