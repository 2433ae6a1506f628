// Documents and chapters, their revisions, the targets that script commands
// name and the textual paths they name them by, the walks over a document
// tree and the lists that show it.
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "files/files.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "paint/paint.h"
#include "print/print.h"
#include "styles/styles.h"
#include "text/text.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

// Defaults of a new document and chapter.
constexpr uint16_t kPathFormNative = 5;
// Start mode 2 sits in bits 0-3 and bits 4-7 stay 0, so this one value sets both modes;
// applyNumbering packs and unpacks the pair in the same way.
constexpr uint16_t kNumberingModes = NUMBERING_AUTOODD;  // start AUTOODD, length AUTOMATIC
constexpr uint16_t kArabic = 1;
// The unit follows from the fraction: 228,600 for an eighth of an inch makes 1,828,800 to the
// inch.
constexpr COORD kTransformOffset = 228600;  // 1/8 inch
constexpr uint16_t kFullScale = 1000;
constexpr uint32_t kIndexFlags = 0x10001;
constexpr int32_t kIndexSequence[4] = {0, 10, 5, 0};

// Limits of what the finders read.
constexpr size_t kDocumentNameLimit = 63;
// Both limits are compared with the text as written, before unescape takes the backslashes out, so
// an escaped character counts as two bytes towards them.
constexpr size_t kPathPartLimit = 255;

constexpr char kEscape = '\\';
constexpr char kElementSeparator = ':';
constexpr char kItemSeparator = '~';
// Room for the longest 32-bit decimal: "-2147483648" is 11 characters, and the terminator makes
// 12.
constexpr size_t kDecimalSize = 12;
constexpr size_t kNativeNameSize = VSTR_TEXTSIZE * 8 + 1;

// Reads the type through a leading TreeNode, so whatever is passed must be non-null and begin with
// one. The list walks below depend on this to tell spreads from pages and chapters from documents.
uint16_t typeOf(const void *node) { return static_cast<const TreeNode *>(node)->nodetype; }

// Valid because the LayoutElement is the first member of Document and of Chapter, so both share
// one address. The cast checks nothing: make sure of the node type first, as
// VLM_LayoutElementChanged does before it calls asDocument.
Document *asDocument(LayoutElement *element) { return reinterpret_cast<Document *>(element); }
Chapter *asChapter(LayoutElement *element) { return reinterpret_cast<Chapter *>(element); }

// A null element answers false, which lets the loops that climb by parent use this one test to
// stop at the document.
bool isChapter(const LayoutElement *element) { return element && typeOf(element) == NODETYPE_CHAPTER; }

// ------------------------------------------------------- counted texts

// Record fields of 64 and 256 bytes are counted names with room for that
// many bytes; they are read and written through the string functions.
template <typename Field>
VStr *asVStr(Field &field) {
  // The cast loses the size of the field, since a VStr does not say how much room it has. Code
  // that writes through the result therefore has to pass the capacity itself, as setText does with
  // sizeof field.text.
  return reinterpret_cast<VStr *>(&field);
}

template <typename Field>
const VStr *asVStr(const Field &field) {
  return reinterpret_cast<const VStr *>(&field);
}

template <typename Field>
void setText(Field &field, const char *native) {
  // A null text is stored as the empty one. When the conversion fails the field keeps what it
  // held, and the caller is not told. The copy is bounded by the field's own text size, so the
  // same function serves the 64-byte and the 256-byte records.
  VStr *text = NativeToVStr(native ? native : "");
  if (!text) return;
  VStrCopy(asVStr(field), text, sizeof field.text);
  VStrFree(text);
}

template <typename Field>
std::string nativeText(const Field &field) {
  // The stored length is held to the size of the field before it is used, so a damaged length
  // cannot make the conversion read beyond the record. A conversion that fails gives an empty
  // string, which callers cannot tell from an empty field.
  char native[kNativeNameSize];
  const auto length = static_cast<int32_t>(std::min<uint32_t>(field.length, sizeof field.text));
  if (!TV_UnicodeToNativeBuffer(vlmApp, native, sizeof native, field.text, length, 0)) return {};
  return native;
}

// ---------------------------------------------------------- path syntax

// The position of the first `separator` not escaped with a backslash, or
// npos.
size_t findUnescaped(std::string_view text, char separator) {
  // Works on bytes and gives a position in the escaped text. In A\:B:C the backslash at 1 makes
  // the loop step over the colon at 2, and the answer is 4.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == kEscape) {
      // Steps over the escaped character; the loop's own increment then passes on. A backslash at
      // the very end simply runs the index past the size and ends the loop.
      ++i;
      continue;
    }
    if (text[i] == separator) return i;
  }
  return std::string_view::npos;
}

// A backslash makes the next character literal; one at the very end stands
// for itself.
std::string unescape(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // The size test keeps the last character readable: a\:b becomes a:b, while a lone backslash at
    // the end is copied as it stands.
    if (text[i] == kEscape && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

// The inverse of unescape: a name passed through both comes back unchanged. Each of the three
// marks is escaped wherever the name will stand, so one form serves element paths and item paths
// alike. A name Q:1~ is written Q\:1\~, and findUnescaped finds no separator in it.
std::string escape(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == kElementSeparator || c == kEscape || c == kItemSeparator) out += kEscape;
    out += c;
  }
  return out;
}

std::string escapedName(const VStr64 &name) { return escape(nativeText(name)); }

char *duplicate(const std::string &text) { return TV_DuplicateString(vlmApp, text.c_str()); }

// Page numbers in paths: 0 becomes 1, anything above 9,999 (negative
// numbers read as unsigned) becomes 9,999.
int32_t clampedPageNumber(const char *text) {
  // A minus sign does not reach a master-page page: "-3" answers PAGE_LAST, while "0" answers
  // PAGE_FIRST. Numbers below 0 have their own meaning in windows and documents, so a path must
  // not be able to produce one.
  const int32_t value = TV_AtoI(text);
  if (value == 0) return PAGE_FIRST;
  if (value < 0 || value > PAGE_LAST) return PAGE_LAST;
  return value;
}

// The size is compared first for two reasons: a string_view need not end in a zero, so no more
// than its own bytes may be read, and "LEFTOVER" must not pass for "LEFT". An answer of 0 means
// the word names no side, which VLM_GetArgMPG turns into an error.
int16_t sideOfWord(std::string_view word) {
  if (word.size() == 4 && TV_strnicmp(word.data(), "LEFT", 4) == 0) return SIDE_LEFT;
  if (word.size() == 6 && TV_strnicmp(word.data(), "CENTER", 6) == 0) return SIDE_CENTER;
  if (word.size() == 5 && TV_strnicmp(word.data(), "RIGHT", 5) == 0) return SIDE_RIGHT;
  return 0;
}

// The reverse of sideOfWord for building paths. Any side that is neither left nor centre is
// written as RIGHT, so the answer is never null.
const char *wordOfSide(uint16_t side) {
  if (side == SIDE_LEFT) return "LEFT";
  if (side == SIDE_CENTER) return "CENTER";
  return "RIGHT";
}

// ------------------------------------------------------------ the tree

LayoutElement *parentElement(LayoutElement *element) { return static_cast<LayoutElement *>(element->node.parent); }

// Compares addresses and never reads what `wanted` points at. Callers rely on this to ask about a
// node that may already have been freed, as the revision lookup does.
bool isListed(List *list, const void *wanted) {
  for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node))
    if (node == wanted) return true;
  return false;
}

// Whether a chapter is still in its document's tree: an undone NewChapter
// leaves it to the redo step, out of the tree.
bool attached(LayoutElement *element) {
  // A parent pointer is not taken as proof that the chapter is in the tree, so each level is
  // looked up in its parent's list of chapters. One level missing on the way up is enough to call
  // the whole branch detached. A document passes at once, since the loop covers chapters alone.
  for (LayoutElement *level = element; isChapter(level); level = parentElement(level))
    if (!isListed(parentElement(level)->chapters, level)) return false;
  return true;
}

// The element commands address when they name none; one that left the
// tree gives way to the document.
LayoutElement *currentElement(Document *document) {
  // Asking also repairs: a detached current chapter is forgotten here, so that later calls answer
  // the document until a command sets a new current element. The answer is never null for a
  // document that exists.
  if (document->currentle && !attached(document->currentle)) document->currentle = nullptr;
  return document->currentle ? document->currentle : &document->le;
}

LayoutElement *noChapter() {
  // The error call's answer is passed on as the null element, which lets finders end with a single
  // return of this function.
  return static_cast<LayoutElement *>(SetErrorLP(vlmApp, ERR_NOCHAPTER, 0, ERRSTR_NOCHAPTER));
}
Document *noDocument() { return static_cast<Document *>(SetErrorLP(vlmApp, ERR_NODOCUMENT, 0, ERRSTR_NODOCUMENT)); }
int32_t invalidParameter() { return SetError(vlmApp, ERR_INVALIDPARAMETER, 0, ERRSTR_INVALIDPARAMETER); }

// The layout element that names no chapter means: the current document's
// current one.
LayoutElement *currentElementOrError() {
  // With no document open the error set is the one for a missing chapter, not the one for a
  // missing document.
  if (!CurDocument) return noChapter();
  return currentElement(CurDocument);
}

// The first match wins. VLM_UniqueDocumentName numbers clashing names apart, which is what makes a
// name enough to identify an open document.
Document *documentNamed(const std::string &name) {
  for (void *node = TV_FirstNode(gd->documents); node; node = TV_NextNode(node))
    if (sameName(static_cast<Document *>(node)->le.name, name.c_str())) return static_cast<Document *>(node);
  return nullptr;
}

// A child chapter by name; the empty name means the first child.
LayoutElement *chapterNamed(LayoutElement *parent, const std::string &name) {
  // Looks at direct children and not deeper; getlehandle calls it once for each part of a path.
  for (void *node = TV_FirstNode(parent->chapters); node; node = TV_NextNode(node))
    if (name.empty() || sameName(static_cast<Chapter *>(node)->le.name, name.c_str()))
      return static_cast<LayoutElement *>(node);
  return nullptr;
}

// Whether `inner` is `outer` or lies within it.
bool within(LayoutElement *inner, LayoutElement *outer) {
  // Climbs from the inner element by its parents and compares addresses, so the cost follows the
  // depth and not the size of the tree. A null inner element lies within nothing.
  for (LayoutElement *level = inner; level; level = parentElement(level))
    if (level == outer) return true;
  return false;
}

// ------------------------------------------------------------ pages

// A window's page: its master-page page while it shows one, else its page
// of that number, made when missing.
void *pageOfWindow(DWindow *window) {
  // A negative number marks a master-page page, which has no place in the numbered pages, so the
  // window's own pointer is the one way to it. The other branch can add a page to the layout
  // element, so this is not a mere lookup.
  if (window->pagenumber < 0) return window->currentpage;
  return VLM_AutoPage(window->layoutelement, window->pagenumber, nullptr);
}

// The number is counted in the current element, which currentElement may first reset to the
// document when the current chapter has left the tree.
void *pageOfDocument(Document *document) {
  if (document->currentpagenumber < 0) return document->currentpage;
  return VLM_AutoPage(currentElement(document), document->currentpagenumber, nullptr);
}

// -------------------------------------------------------------- numbers

// The decimal a whole word holds; false for anything else.
bool wholeNumber(const char *word, int32_t &value) {
  // Without this test an empty word would pass, since strtol reads nothing, answers 0 and leaves
  // `end` on the terminator.
  if (!word || !*word) return false;
  char *end = nullptr;
  // strtol reports overflow through errno and does not clear it, so an error left by an earlier
  // call would otherwise spoil a good number.
  errno = 0;
  const long number = std::strtol(word, &end, 10);
  // "12x" fails because `end` stops at the x. 99999999999 fits a 64-bit long, so the explicit
  // 32-bit range is needed to refuse it. On failure `value` is left alone, which lets callers keep
  // a default in it.
  if (*end || errno || number < INT32_MIN || number > INT32_MAX) return false;
  value = static_cast<int32_t>(number);
  return true;
}

}  // namespace

// -------------------------------------------------------------- keywords

const char *talvenor::vlm::keywordValue(int32_t count, char **words, const char *keyword) {
  // Position 0 is the command's own name, so a match there does not count. A keyword that is the
  // last word has no value: for {"X", "PAGE"} the match is 1, 1 + 1 is not below 2, and the answer
  // is null. The text returned belongs to `words`.
  const int32_t at = TV_FindArg(count, words, keyword);
  return at > 0 && at + 1 < count ? words[at + 1] : nullptr;
}

// As keywordValue, but for keywords followed by `values` words: all of them must be there. With 0
// values the test comes down to whether the keyword occurs after the command's name.
bool talvenor::vlm::hasKeyword(int32_t count, char **words, const char *keyword, int32_t values) {
  const int32_t at = TV_FindArg(count, words, keyword);
  return at > 0 && at + values < count;
}

// ================================================================ records

namespace {

// Each list of a layout element, for making and freeing them alike.
std::vector<List **> elementLists(LayoutElement &le) {
  // Gives the addresses of the list fields, not the lists, so that makeLists can fill them and
  // destroy_lehandle can free them from the same set. A list field added to LayoutElement belongs
  // here too, or it would be neither made nor freed.
  return {&le.chapters,  &le.revisions,   &le.articles, &le.styletags,
          &le.variables, &le.masterpages, &le.pages,    &le.pasteboard};
}

// Stops at the first list that cannot be made and leaves the earlier ones in place. The callers
// answer a failure by deleting the whole element, which is what frees those.
bool makeLists(const std::vector<List **> &lists) {
  for (List **list : lists)
    if (!(*list = TV_CreateList(vlmApp, TAG_END))) return false;
  return true;
}

void initElement(LayoutElement &le, uint16_t nodetype, void *parent) {
  le.node.nodetype = nodetype;
  le.node.parent = parent;
  le.pathform = kPathFormNative;
}

void defaultNumbering(NumberingSettings &numbering) {
  // Assigning an empty block first clears the length, the master page, the language and the
  // prefix; the lines below set just what starts out different from zero.
  numbering = NumberingSettings{};
  numbering.modes = kNumberingModes;
  numbering.start = 1;
  numbering.format = kArabic;
}

void setProgramText(VStr64 &field, ProgramStringId string) { setText(field, programText(string)); }

void defaultGenerationSettings(Document &document) {
  IndexSettings &index = document.index;
  setProgramText(index.title, STR_INDEXTITLE);
  index.flags = kIndexFlags;
  setProgramText(index.texts[0], STR_INDEXTEXT1);
  setProgramText(index.texts[1], STR_INDEXTEXT2);
  setProgramText(index.texts[2], STR_INDEXTEXT3);
  std::copy(std::begin(kIndexSequence), std::end(kIndexSequence), index.sequence);
  setText(index.separator, ", ");
  setText(index.endseparator, ". ");
  setProgramText(index.continued, STR_INDEXCONTINUED);
  setProgramText(document.contents.texts[0], STR_CONTENTSTEXT1);
  setProgramText(document.contents.texts[1], STR_CONTENTSTEXT2);
  setProgramText(document.contents.texts[2], STR_CONTENTSTEXT3);
  FigureListSettings &figures = document.figurelist;
  setProgramText(figures.title, STR_FIGURESTITLE);
  figures.flags = 1;
  setProgramText(figures.texts[0], STR_FIGURESTEXT1);
  setProgramText(figures.texts[1], STR_FIGURESTEXT2);
  setProgramText(figures.texts[2], STR_FIGURESTEXT3);
}

// One copy at 100 % (1,000 thousandths), moved an eighth of an inch both ways. The fields not
// named here, such as the angles and the page offset, keep the values the document was made with.
void defaultTransform(TransformSettings &transform) {
  transform.copies = 1;
  transform.offsetx = transform.offsety = kTransformOffset;
  transform.scalex = transform.scaley = kFullScale;
  transform.infront = 1;
  VLM_DefaultFillStrokeEdit(&transform.fadeto);
}

// Everything of a new document but its place in the document list and its
// name; false when any of its lists or handles cannot be made.
bool initDocument(Document &document) {
  LayoutElement &le = document.le;
  initElement(le, NODETYPE_DOCUMENT, nullptr);
  le.flags = LEFLAG_NAMEFOLLOWSFILE;
  defaultNumbering(le.chapternumbering);
  defaultNumbering(le.pagenumbering);
  // One reading serves all five stamps, so a new document's dates agree exactly even when the
  // clock moves on during the set-up.
  const uint32_t date = TV_GetDate(), time = TV_GetTime();
  document.createddate = document.modifieddate = document.loadeddate = document.saveddate = document.printeddate = date;
  document.createdtime = document.modifiedtime = document.loadedtime = document.savedtime = document.printedtime = time;
  document.currentle = &le;
  document.currentpagenumber = 1;
  document.refreshmode = gd->refreshmode;
  document.lockanswer = -1;
  defaultTransform(document.transform);
  defaultGenerationSettings(document);
  if (!VLM_CopyPrintSettings(&document.print, &gd->printdefaults)) return false;
  VLM_DefaultPDFSettings(&document.pdf);
  // The document's own font substitutions and user kerning and tracking
  // tables live in the display library, behind these handles.
  document.fontsubstitution = TVD_CreateFontSubstitutionHandle(gd->display);
  document.kerning = TVD_CreateKerningHandle(gd->display);
  document.tracking = TVD_CreateTrackingHandle(gd->display);
  // The handles are tested together after all three attempts. Whatever was made stays in the
  // document on failure: VLM_CreateDocument hands it to VLM_DeleteDocument, which releases the
  // handles and lists along with the rest.
  if (!document.fontsubstitution || !document.kerning || !document.tracking) return false;
  // The document's own lists join those of its layout element, so that one call makes them and one
  // test covers them. They are freed separately: VLM_DeleteDocument sees to the document's,
  // destroy_lehandle to the element's.
  std::vector<List **> lists = elementLists(le);
  for (List **list : {&document.windows, &document.undolist, &document.redolist, &document.textselections,
                      &document.figuretypes, &document.bookmarks, &document.indextopics})
    lists.push_back(list);
  if (!makeLists(lists)) return false;
  // The selection is an OBList and not a plain list, so it has its own maker here and its own
  // VLM_FreeOBList at the end.
  document.selection = VLM_CreateOBList();
  return document.selection != nullptr;
}

// ------------------------------------------------- the layout-element records

// The undo records that keep a removed layout element: the deletion record
// owns it until undo puts it back, the creation record deletes it again.
struct ElementRecord {
  LayoutElement *element;
};

// Having no capture counts as success, since there is nothing to record. The undo function decides
// what the record means: the same structure serves creation and deletion.
bool addElementRecord(LayoutElement *element, UndoFunc fn, UndoCapture *capture) {
  if (!capture) return true;
  auto *record = static_cast<ElementRecord *>(VLM_AddToUndoCapture(capture, fn, sizeof(ElementRecord)));
  if (!record) return false;
  record->element = element;
  return true;
}

// Each revision is taken off the list before it is freed, because VLM_DeleteRevision does not
// unlink. The list itself remains, empty.
void freeRevisionList(List *revisions) {
  while (auto *revision = static_cast<Revision *>(TV_RemoveNodeHead(revisions))) VLM_DeleteRevision(revision, nullptr);
}

// Takes each node off the list (recorded) and deletes it with `remove`.
template <typename Node, typename Remove>
void deleteEach(List *list, UndoCapture *capture, Remove remove) {
  // Reads the head afresh each time round, since the removal changes it. The return on a failed
  // removal is what keeps the loop from meeting the same head for ever; what is left then stays on
  // the list. Removal is recorded before deletion, so undo can put the node back where it was.
  while (void *node = TV_FirstNode(list)) {
    if (!VLM_RemoveHNodeHead(list, capture)) return;
    remove(static_cast<Node *>(node), capture);
  }
}

// Pasteboard objects leave the list before their kinds delete them, so that
// a deletion kept for undo never frees an object still linked.
void deletePasteboard(LayoutElement *element, UndoCapture *capture) {
  if (!capture) {
    deleteObjects(element->pasteboard);
    return;
  }
  while (auto *object = static_cast<Object *>(TV_FirstNode(element->pasteboard))) {
    if (!VLM_RemoveObject(object, capture)) return;
    // With a capture the object's own kind carries out the deletion and is handed the capture
    // through the tag, which lets it record what undo needs.
    VLM_ObjectEvent(object, OBJEVENT_DELETE, OBJTAG_Capture, capture, TAG_END);
  }
}

// A window showing a deleted chapter shows the document's first page.
void showDocument(DWindow *window, Document *document) {
  // The element is changed together with everything cached from it (master page, number, page and
  // spread), as a mix of old and new would leave the window pointing into the chapter that went.
  // The display is worked out after all of them are set.
  window->layoutelement = &document->le;
  window->masterpage = nullptr;
  window->pagenumber = 1;
  // Finds the page without making it, so a document with no page 1 leaves both page pointers null.
  Page *page = VLM_FindPage(&document->le, 1);
  window->currentpage = page;
  // For a page that lies in a spread, the top page is the spread; otherwise the page stands for
  // itself.
  window->toppage = page && typeOf(page->node.parent) == NODETYPE_SPREAD ? page->node.parent : page;
  calc_newdisplay(window, 1);
  VLM_DamageDWindow(window);
}
// Nothing of an open document may point at an element that goes: it stops
// being current, and windows showing it show their document. Only
// addresses are compared, since what lay above the element may be gone.
void forgetElement(LayoutElement *element) {
  // Goes through every open document and not just the element's own, since finding the owner would
  // mean following parents that may be gone. A forgotten current element is set to null, and
  // currentElement then falls back on the document.
  for (void *node = TV_FirstNode(gd ? gd->documents : nullptr); node; node = TV_NextNode(node)) {
    auto *document = static_cast<Document *>(node);
    if (document->currentle == element) document->currentle = nullptr;
    for (void *window = TV_FirstNode(document->windows); window; window = TV_NextNode(window))
      if (static_cast<DWindow *>(window)->layoutelement == element)
        showDocument(static_cast<DWindow *>(window), document);
  }
}

// ------------------------------------------------------------- names

// The next name of a numbered series: a name without a number becomes the
// series' second one ("Chapter" then "Chapter 2"), since the plain name is
// its first.
void numberName(VStr64 &name) {
  // The length before numbering tells where a suffix would start. "Chapter" has 7 characters; the
  // first call makes "Chapter 1", 9 long with a space at 7 and a 1 at 8, so a second call moves it
  // on to "Chapter 2".
  const uint32_t before = name.length;
  XK_VStrUnique(asVStr(name), VSTR_NAMESIZE);
  const bool firstNumber = name.length == before + 2 && name.text[before] == ' ' && name.text[before + 1] == '1';
  if (firstNumber) XK_VStrUnique(asVStr(name), VSTR_NAMESIZE);
}

// Numbers the name until no other node of the list has it; each numbering
// is a new name, so at most one step per other node is needed.
template <typename Other>
void makeUnique(VStr64 &name, List *list, const void *self, Other nameOf) {
  // The scan starts again after each new name, because the new name may clash with a node already
  // passed. With "Chapter" and "Chapter 2" in the list, a third "Chapter" becomes "Chapter 2",
  // clashes again, becomes "Chapter 3" and is accepted in the third round. The node itself is
  // skipped by address, so it may already be in the list.
  const int32_t others = TV_CountNodes(list);
  for (int32_t step = 0; step <= others; ++step) {
    bool clash = false;
    for (void *node = TV_FirstNode(list); node && !clash; node = TV_NextNode(node))
      clash = node != self && VStrsEqual(asVStr(name), asVStr(nameOf(node)));
    if (!clash) return;
    numberName(name);
  }
}

// Works for the nodes of the document list and of a chapter list, as both kinds begin with their
// LayoutElement.
VStr64 &elementName(void *node) { return static_cast<LayoutElement *>(node)->name; }

}  // namespace

Document *VLM_CreateDocument(void) {
  auto *document = static_cast<Document *>(TV_CreateNode(vlmApp, sizeof(Document), TAG_END));
  if (!document) return nullptr;
  // The set-up runs before the document is listed, so a half-made one is never seen by a walk over
  // the open documents. VLM_DeleteDocument copes with this: it unlinks just what it finds in the
  // list.
  if (!initDocument(*document)) {
    VLM_DeleteDocument(document);
    return nullptr;
  }
  // New documents go to the head, so the newest is the first one that walks and name searches
  // meet. Making it the current document is left to the caller.
  TV_AddNodeHead(gd->documents, document);
  setName(document->le.name, programText(STR_DOCUMENTNAME));
  VLM_UniqueDocumentName(document);
  return document;
}

// Makes a chapter at the end of its parent's list, under a default name that is unique among its
// siblings. With a capture, the creation and the insertion are recorded for undo. On failure the
// chapter is destroyed and null is returned, but the capture may already hold a record, so the
// caller has to roll it back.
Chapter *VLM_CreateChapter(LayoutElement *parent, UndoCapture *capture) {
  if (!parent) return nullptr;
  auto *chapter = static_cast<Chapter *>(TV_CreateNode(vlmApp, sizeof(Chapter), TAG_END));
  if (!chapter) return nullptr;
  LayoutElement &le = chapter->le;
  initElement(le, NODETYPE_CHAPTER, parent);
  if (!makeLists(elementLists(le))) {
    destroy_lehandle(&le);
    return nullptr;
  }
  // A new chapter starts with a copy of its parent's numbering; changing the parent later does not
  // touch it.
  le.chapternumbering = parent->chapternumbering;
  le.pagenumbering = parent->pagenumbering;
  uint32_t highest = 0;
  for (void *node = TV_FirstNode(parent->chapters); node; node = TV_NextNode(node))
    highest = std::max(highest, static_cast<uint32_t>(static_cast<Chapter *>(node)->number));
  // The number is one above the highest among the siblings, so gaps are not filled: with chapters
  // 1 and 3 present, the next is 4. It is separate from the position in the list, which
  // VLM_GetChapterNumber answers.
  chapter->number = static_cast<int32_t>(highest + 1);
  // The creation record comes before the insertion's, so that undo unlinks
  // the chapter before the record deletes it into the redo step (which then
  // frees it when it goes). It stands for nothing until the insertion is made.
  ElementRecord *created = nullptr;
  if (capture) {
    created = static_cast<ElementRecord *>(VLM_AddToUndoCapture(capture, undo_createle, sizeof(ElementRecord)));
    if (!created) {
      destroy_lehandle(&le);
      return nullptr;
    }
    // Until the insertion succeeds the record must not name the chapter, since the failure path
    // below destroys it. Undoing a record that holds null reaches VLM_DeleteLE with no element,
    // which does nothing and answers 1.
    created->element = nullptr;
  }
  if (!VLM_AddHNodeTail(parent, parent->chapters, chapter, capture)) {
    destroy_lehandle(&le);
    return nullptr;
  }
  // From here on undo can take the chapter back: the record knows it, and the insertion's record
  // unlinks it first.
  if (created) created->element = &le;
  VLM_SetChapterName(chapter, programText(STR_CHAPTERNAME));
  return chapter;
}

int32_t VLM_UniqueDocumentName(Document *document) {
  makeUnique(document->le.name, gd->documents, document, elementName);
  VLM_DamageTextCmd(&document->le, TEXT_NAME, TEXTNAME_DOCUMENT);
  VLM_DamageTextCmd(&document->le, TEXT_NAME, TEXTNAME_CHAPTER);
  return 1;
}

int32_t VLM_SetDocumentNameV(Document *document, const VStr *name, int16_t keep) {
  if (!document || !name) return 0;
  // The old name is copied by value because the field is overwritten on the next line. The
  // comparison waits until the name has been made unique, since that step may add a number to the
  // name asked for.
  const VStr64 old = document->le.name;
  VStrCopy(asVStr(document->le.name), name, VSTR_NAMESIZE);
  VLM_UniqueDocumentName(document);
  if (!keep && !VStrCompare(asVStr(old), asVStr(document->le.name))) document->le.flags &= ~LEFLAG_NAMEFOLLOWSFILE;
  return 1;
}

int32_t VLM_SetDocumentName(Document *document, const char *name, int16_t keep) {
  // A null name is treated as the empty one. When the conversion itself fails, the null reaches
  // VLM_SetDocumentNameV, which answers 0 and leaves the name as it was.
  VStr *text = NativeToVStr(name ? name : "");
  const int32_t answer = VLM_SetDocumentNameV(document, text, keep);
  VStrFree(text);
  return answer;
}

int32_t VLM_UniqueChapterName(LayoutElement *parent, Chapter *chapter) {
  if (!parent || !chapter) return 0;
  // Names are kept apart among siblings alone. Chapters under different parents may share a name,
  // because a path names each level on the way down.
  makeUnique(chapter->le.name, parent->chapters, chapter, elementName);
  return VLM_DamageTextCmd(&chapter->le, TEXT_NAME, TEXTNAME_CHAPTER);
}

int32_t VLM_SetChapterNameV(Chapter *chapter, const VStr *name) {
  if (!chapter || !name) return 0;
  // The copy is cut to the room a name has before uniqueness is checked, so the comparison is made
  // on the text that is really stored.
  VStrCopy(asVStr(chapter->le.name), name, VSTR_NAMESIZE);
  return VLM_UniqueChapterName(parentElement(&chapter->le), chapter);
}

int32_t VLM_SetChapterName(Chapter *chapter, const char *name) {
  VStr *text = NativeToVStr(name ? name : "");
  const int32_t answer = VLM_SetChapterNameV(chapter, text);
  VStrFree(text);
  return answer;
}

// Positions count from 1 and are taken after the chapter has left its old list, so within one
// parent the caller must count without it. With A, B, C, moving A to 3 leaves B, C; nothing stands
// third, and A goes to the end. A position of 1 or less puts it first.
int32_t VLM_MoveChapter(Chapter *chapter, LayoutElement *target, int32_t position, UndoCapture *capture) {
  if (!chapter || !target) return 0;
  if (!VLM_RemoveHNode(parentElement(&chapter->le)->chapters, chapter, capture)) return 0;
  void *before = position > 1 ? TV_FindNodePos(target->chapters, position - 1) : TV_FirstNode(target->chapters);
  // A failure here comes after the chapter has been unlinked, so an answer of 0 does not mean that
  // nothing happened. Cmove_chapter meets it by undoing its whole step.
  if (before) return VLM_AddHNodeBefore(target, target->chapters, before, chapter, capture) ? 1 : 0;
  return VLM_AddHNodeTail(target, target->chapters, chapter, capture);
}

int32_t VLM_GetChapterNumber(Chapter *chapter) {
  // Answers the place among the siblings, counted from 1, and 0 for a chapter without a parent.
  // The count goes on to the end of the list when the chapter is not in it, giving one more than
  // the number of siblings.
  if (!chapter || !chapter->le.node.parent) return 0;
  int32_t position = 1;
  for (void *node = TV_FirstNode(parentElement(&chapter->le)->chapters); node && node != chapter;
       node = TV_NextNode(node))
    ++position;
  return position;
}

// ---------------------------------------------------------- changed marks

namespace {

void setWindowsModified(Document *document, uintptr_t modified) {
  for (void *node = TV_FirstNode(document->windows); node; node = TV_NextNode(node))
    TV_SetWindowAttr(static_cast<DWindow *>(node)->window, WINATTR_Modified, modified, TAG_END);
}

}  // namespace

int32_t VLM_DocumentChanged(Document *document) {
  if (!document) return 1;
  const uint32_t now = TV_GetTime();
  // A document already marked just has its times brought up to date; the windows and menus are
  // touched on the first change alone, which keeps this cheap enough to call after every edit. The
  // time of the first change is filled in again if something has set it back to 0.
  if (document->le.status & NODE_CHANGED) {
    if (!document->firstchange) document->firstchange = now;
    document->lastchange = now;
    return 1;
  }
  document->le.status |= NODE_CHANGED;
  document->firstchange = document->lastchange = now;
  setWindowsModified(document, 1);
  RefreshFlags |= REFRESH_MENUS;
  return 1;
}

int32_t VLM_DocumentUnchanged(Document *document) {
  // A document without the mark is left alone, so windows and menus are not refreshed for nothing.
  // Just the document's own mark is cleared; those on its chapters, master pages and pages stay,
  // and so do the times of the first and last change.
  if (!document || !(document->le.status & NODE_CHANGED)) return 1;
  document->le.status &= ~NODE_CHANGED;
  setWindowsModified(document, 0);
  RefreshFlags |= REFRESH_MENUS;
  return 1;
}

int32_t VLM_LayoutElementChanged(LayoutElement *element) {
  // Marks each chapter on the way up and hands the document itself to VLM_DocumentChanged, which
  // also deals with windows and menus. An element that no longer reaches a document marks what it
  // can and still answers 1.
  for (LayoutElement *level = element; level; level = parentElement(level)) {
    if (typeOf(level) == NODETYPE_DOCUMENT) return VLM_DocumentChanged(asDocument(level));
    level->status |= NODE_CHANGED;
  }
  return 1;
}

int32_t VLM_MasterPageChanged(MasterPage *masterpage) {
  if (!masterpage) return 1;
  masterpage->flags |= NODE_CHANGED;
  return VLM_LayoutElementChanged(static_cast<LayoutElement *>(masterpage->node.parent));
}

int32_t VLM_ArticleChanged(Article *article) {
  if (!article) return 1;
  article->flags |= NODE_CHANGED;
  return VLM_LayoutElementChanged(static_cast<LayoutElement *>(article->node.parent));
}

int32_t VLM_TagChanged(void *tag) {
  if (!tag) return 1;
  // The tag gets no mark of its own; the layout element that holds it is marked, and the marks
  // climb from there.
  return VLM_LayoutElementChanged(VLM_ParentLE(static_cast<TreeNode *>(tag)->parent));
}

// Marks the node and everything above it changed, up to its document;
// objects and articles on the way carry no mark of their own.
int32_t VLM_PageChanged(void *node) {
  for (auto *tree = static_cast<TreeNode *>(node); tree; tree = static_cast<TreeNode *>(tree->parent)) {
    // The mark is kept in a different field from one kind to the next, hence a cast for each. The
    // document ends the walk through VLM_DocumentChanged; a node outside any document runs out of
    // parents and answers 1 as well.
    switch (tree->nodetype) {
      case NODETYPE_MPG: reinterpret_cast<MPG *>(tree)->flags |= NODE_CHANGED; break;
      case NODETYPE_SPREAD: reinterpret_cast<Spread *>(tree)->flags |= NODE_CHANGED; break;
      case NODETYPE_PAGE: reinterpret_cast<Page *>(tree)->flags |= NODE_CHANGED; break;
      case NODETYPE_MASTERPAGE: reinterpret_cast<MasterPage *>(tree)->flags |= NODE_CHANGED; break;
      case NODETYPE_CHAPTER: reinterpret_cast<LayoutElement *>(tree)->status |= NODE_CHANGED; break;
      case NODETYPE_DOCUMENT: return VLM_DocumentChanged(reinterpret_cast<Document *>(tree));
      default: break;
    }
  }
  return 1;
}

// ------------------------------------------------------------- deletion

// The deletion record is made first, so that a record that cannot be made
// leaves the element whole; it goes to the front of the capture at the end,
// where it belongs, so that undo meets it before the records of the
// contents. Its revisions stay with the element for as long as the record
// can put it back.
int32_t VLM_DeleteLE(LayoutElement *element, UndoCapture *capture) {
  // The caller must have unlinked the element already, as the loop over the sub-chapters does
  // before each recursive call. Without a capture the element is freed and the pointer is dead on
  // return; with one it lives on, owned by the undo record.
  if (!element) return 1;
  void *record = nullptr;
  if (capture) {
    record = VLM_AddToUndoCapture(capture, undo_deletele, sizeof(ElementRecord));
    if (!record) return 0;
    // The record stays empty while the contents go, so it does not own an element that is only
    // half taken apart.
    static_cast<ElementRecord *>(record)->element = nullptr;
  }
  while (auto *chapter = static_cast<LayoutElement *>(VLM_RemoveHNodeHead(element->chapters, capture)))
    VLM_DeleteLE(chapter, capture);
  // Revisions are freed early here when nothing can bring the element back. With a capture they
  // stay on its list, and destroy_lehandle frees them when the record goes.
  if (!capture) freeRevisionList(element->revisions);
  deleteEach<Article>(element->articles, capture, VLM_DeleteArticle);
  deleteEach<StyleTag>(element->styletags, capture, VLM_DeleteTag);
  deleteEach<Variable>(element->variables, capture, VLM_DeleteVar);
  deleteEach<MasterPage>(element->masterpages, capture, VLM_DeleteMasterPage);
  deleteEach<void>(element->pages, capture, VLM_DeletePage);
  deletePasteboard(element, capture);
  if (!capture) return destroy_lehandle(element);
  // Moves the record from where it was made to the front. Sub-chapters have put their own records
  // there by now, so an outer chapter's record ends up before those of the chapters inside it.
  TV_RemoveNode(record);
  TV_AddNodeHead(capture->records, record);
  // Ownership passes to the record at this point and not before: undo_deletele gives the element
  // back or destroys it according to its mode.
  static_cast<ElementRecord *>(record)->element = element;
  return 1;
}

int32_t destroy_lehandle(LayoutElement *element) {
  if (!element) return 1;
  // Comes first, while the element still exists, since showing a document in a window involves
  // work on the display that must not meet freed memory.
  forgetElement(element);
  freeRevisionList(element->revisions);
  // Frees the lists and not the nodes in them, so articles, pages and the other contents must be
  // gone by now. VLM_DeleteLE empties the lists first; a chapter that failed during its making has
  // nothing in them.
  for (List **list : elementLists(*element)) TV_FreeList(*list);
  TV_FreeString(element->filtername);
  TV_FreePath(element->filepath);
  TV_FreeNode(element);
  return 1;
}

int32_t VLM_DeleteDocument(Document *document) {
  if (!document) return 0;
  // A document whose set-up failed was never listed, and unlinking a node that is in no list must
  // be avoided.
  if (isListed(gd->documents, document)) TV_RemoveNode(document);
  TV_FreeList(document->textselections);
  // Cleared at once, because closing the windows and clearing the undo steps below still work on
  // this document and must not meet the freed list.
  document->textselections = nullptr;
  VLM_FreeOBList(document->selection);
  document->selection = nullptr;
  TV_MHFree(document->commandcapture);
  TV_MHFree(document->commanddefaults);
  TV_MHFree(document->styletagcapture);
  while (auto *window = static_cast<DWindow *>(TV_FirstNode(document->windows))) VLM_DWindowClose(window);
  // By now the loop above has emptied the list. It reads the first window again each time, so it
  // ends only because closing a window takes that window out of the document's list.
  TV_FreeList(document->windows);
  // Undo records may own deleted chapters and revisions, so they are dropped while the document
  // and its layout element still exist.
  VLM_ClearUndo(document);
  if (document->opengroup) VLM_FreeUndo(document->opengroup);
  document->opengroup = nullptr;
  TV_FreeList(document->undolist);
  TV_FreeList(document->redolist);
  TVD_DestroyFontSubstitutionHandle(document->fontsubstitution);
  TVD_DestroyKerningHandle(document->kerning);
  TVD_DestroyTrackingHandle(document->tracking);
  for (List *list : {document->bookmarks, document->figuretypes, document->indextopics}) TV_FreeList(list);
  VLM_DeletePrintPrefs(document);
  // The globals are cleared before the memory goes, so that a command naming no document finds
  // none instead of a freed one.
  if (CurDocument == document) {
    CurDocument = nullptr;
    CurDWindow = nullptr;
  }
  // Without a capture this frees the contents and finally the document itself, which starts with
  // its LayoutElement. Nothing may touch the document after this line.
  return VLM_DeleteLE(&document->le, nullptr);
}

int32_t captureundo_createle(LayoutElement *element, UndoCapture *capture) {
  return addElementRecord(element, undo_createle, capture) ? 1 : 0;
}

int32_t captureundo_deletele(LayoutElement *element, UndoCapture *capture) {
  return addElementRecord(element, undo_deletele, capture) ? 1 : 0;
}

// The element goes back into the tree through the list records of its
// removal; the redo step then owns it through a creation record.
int32_t undo_deletele(void *record, int32_t mode, UndoCapture *redo) {
  auto &held = *static_cast<ElementRecord *>(record);
  if (!held.element) return 1;
  // Taking the deletion back hands the element to the redo step and empties this record. Without
  // the emptying, freeing the record later would destroy an element that is back in the tree.
  if (mode == UNDO_TAKEBACK) {
    captureundo_createle(held.element, redo);
    held.element = nullptr;
    return 1;
  }
  // In any other mode the record itself is going. It is the last owner of the deleted element, so
  // the element is destroyed with it.
  destroy_lehandle(held.element);
  held.element = nullptr;
  return 1;
}

int32_t undo_createle(void *record, int32_t mode, UndoCapture *redo) {
  auto &held = *static_cast<ElementRecord *>(record);
  // Taking a creation back is a deletion recorded in the redo step; with no redo step the chapter
  // is freed for good. In other modes nothing is done, since a created element belongs to the tree
  // and not to this record.
  return mode == UNDO_TAKEBACK ? VLM_DeleteLE(held.element, redo) : 1;
}

// =============================================================== targets

LayoutElement *getlehandle(const char *path) {
  // A null path means the current element, whereas an empty one means the current document itself.
  // Otherwise the first part names a document and each later part a chapter one level down:
  // Book:Part 1:Intro. A path starting with a colon leaves the document's name empty and so begins
  // at the current document.
  if (!path) return currentElementOrError();
  const std::string_view text(path);
  size_t end = findUnescaped(text, kElementSeparator);
  // When there is no separator `end` is npos, and substr then takes the whole text.
  const std::string_view firstPart = text.substr(0, end);
  if (firstPart.size() > kPathPartLimit) return noChapter();
  const std::string first = unescape(firstPart);
  LayoutElement *element = nullptr;
  if (first.empty())
    element = CurDocument ? &CurDocument->le : nullptr;
  else if (Document *document = documentNamed(first))
    element = &document->le;
  while (element && end != std::string_view::npos) {
    const std::string_view rest = text.substr(end + 1);
    const size_t next = findUnescaped(rest, kElementSeparator);
    const std::string_view part = rest.substr(0, next);
    // An empty part picks the first chapter, so "Book:" is the first chapter of Book. A null
    // element ends the loop, whatever parts are left.
    element = part.size() > kPathPartLimit ? nullptr : chapterNamed(element, unescape(part));
    // `next` counts from the start of `rest` and is turned back into a place in the whole path.
    // For Book:A:B, `end` is 4 and `next` is 1, giving 6, where the second colon stands.
    end = next == std::string_view::npos ? next : end + 1 + next;
  }
  if (!element) return noChapter();
  return element;
}

Document *VLM_GetDocument(int32_t count, char **words) {
  Document *candidate = CurDocument;
  if (const char *value = keywordValue(count, words, "DOCUMENT")) {
    // DOCUMENT comes before WINDOW, and without either the current document is meant. The value
    // must be a document's name and not a longer path, so an unescaped colon is refused; an empty
    // value keeps the current document.
    const std::string_view text(value);
    if (text.size() > kDocumentNameLimit) return noDocument();
    if (findUnescaped(text, kElementSeparator) != std::string_view::npos) return noDocument();
    const std::string name = unescape(text);
    if (!name.empty()) candidate = documentNamed(name);
  } else if (keywordValue(count, words, "WINDOW")) {
    if (DWindow *window = VLM_GetWindow(count, words)) candidate = window->document;
  }
  if (!candidate) return noDocument();
  return candidate;
}

LayoutElement *VLM_GetLayoutElement(int32_t count, char **words) {
  // The keywords are tried in the order CHAPTER, DOCUMENT, WINDOW. DOCUMENT on its own means the
  // root of that document and not the chapter current in it; with no keyword at all the current
  // element is the target.
  if (const char *path = keywordValue(count, words, "CHAPTER")) return getlehandle(path);
  if (keywordValue(count, words, "DOCUMENT")) {
    Document *document = VLM_GetDocument(count, words);
    return document ? &document->le : nullptr;
  }
  if (keywordValue(count, words, "WINDOW")) {
    if (DWindow *window = VLM_GetWindow(count, words)) return window->layoutelement;
  }
  return currentElementOrError();
}

MasterPage *VLM_GetMasterPage(int32_t count, char **words) {
  MasterPage *found = nullptr;
  if (const char *value = keywordValue(count, words, "MASTERPAGE")) {
    const std::string_view text(value);
    // The value may carry an element path before a tilde, as in Book:Part 1~Title. Without the
    // tilde all of it is the master page's name, looked up from the current element.
    const size_t tilde = findUnescaped(text, kItemSeparator);
    // The slice is copied into a string because getlehandle needs a terminated text, which a part
    // of a larger one is not.
    LayoutElement *element = tilde != std::string_view::npos ? getlehandle(std::string(text.substr(0, tilde)).c_str())
                                                             : currentElementOrError();
    if (!element) return nullptr;
    const std::string_view name = tilde != std::string_view::npos ? text.substr(tilde + 1) : text;
    found = VLM_SearchMasterPage(element, unescape(name).c_str());
  } else if (keywordValue(count, words, "WINDOW")) {
    if (DWindow *window = VLM_GetWindow(count, words)) found = window->masterpage;
  } else if (CurDocument) {
    found = CurDocument->currentmasterpage;
  }
  if (!found) return static_cast<MasterPage *>(SetErrorLP(vlmApp, ERR_NOMASTERPAGE, 0, ERRSTR_NOMASTERPAGE));
  return found;
}

DWindow *VLM_GetWindow(int32_t count, char **words) {
  const char *value = keywordValue(count, words, "WINDOW");
  if (!value) {
    if (!CurDWindow) return static_cast<DWindow *>(SetErrorLP(vlmApp, ERR_NOWINDOW, 0, ERRSTR_NOWINDOW));
    return CurDWindow;
  }
  const std::string_view text(value);
  const size_t tilde = findUnescaped(text, kItemSeparator);
  Document *document = CurDocument;
  std::string_view view = text;
  if (tilde != std::string_view::npos) {
    // The part before the tilde may name a chapter as well as a document, as windows are listed by
    // document and the owning one is taken from whatever it names.
    LayoutElement *element = getlehandle(std::string(text.substr(0, tilde)).c_str());
    if (!element) return nullptr;
    document = VLM_ParentDOC(element);
    view = text.substr(tilde + 1);
  } else if (!document) {
    noDocument();
    return nullptr;
  }
  // An empty name, as in "Book~", picks the document's first window. Names are compared without
  // regard to case.
  const std::string name = unescape(view);
  for (void *node = TV_FirstNode(document->windows); node; node = TV_NextNode(node))
    if (name.empty() || TV_stricmp(static_cast<DWindow *>(node)->name, name.c_str()) == 0)
      return static_cast<DWindow *>(node);
  return static_cast<DWindow *>(SetErrorLP(vlmApp, ERR_NOWINDOW, 0, ERRSTR_NOWINDOW));
}

// `element` works both ways: a value already in it is kept when the text names no element, and a
// path before a tilde replaces it. Callers therefore have to set it, to null if nothing is
// preferred. With "Book~5" the element becomes Book and the number 5.
int32_t VLM_GetArgPageNumber(const char *text, LayoutElement **element, int32_t *number) {
  const std::string_view value(text ? text : "");
  const size_t tilde = findUnescaped(value, kItemSeparator);
  if (tilde != std::string_view::npos) {
    *element = getlehandle(std::string(value.substr(0, tilde)).c_str());
    if (!*element) return 0;
    *number = clampedPageNumber(std::string(value.substr(tilde + 1)).c_str());
    return 1;
  }
  if (value.empty()) {
    // An empty text asks for the page shown now: the current window's, or the current document's
    // when there is no window. The number is passed on as it is, so it can be below 0 here, unlike
    // numbers read from the text.
    if (CurDWindow) {
      if (!*element) *element = CurDWindow->layoutelement;
      *number = CurDWindow->pagenumber;
      return 1;
    }
    if (!CurDocument) return SetError(vlmApp, ERR_NODOCUMENT, 0, ERRSTR_NODOCUMENT);
    if (!*element) *element = &CurDocument->le;
    *number = CurDocument->currentpagenumber;
    return 1;
  }
  if (!*element) *element = currentElementOrError();
  if (!*element) return 0;
  *number = clampedPageNumber(text);
  return 1;
}

// Clears `element` first, so the preference that VLM_GetArgPageNumber would honour is not in play
// here. The page comes from PAGE, then the window named by WINDOW or the current one, then the
// current document.
int32_t VLM_GetPageNumber(int32_t count, char **words, LayoutElement **element, int32_t *number) {
  *element = nullptr;
  if (const char *value = keywordValue(count, words, "PAGE")) return VLM_GetArgPageNumber(value, element, number);
  DWindow *window = CurDWindow;
  if (keywordValue(count, words, "WINDOW")) {
    window = VLM_GetWindow(count, words);
    if (!window) return 0;
  }
  // A window showing a master-page page has a number below 0 and gives no answer; the current
  // document is not tried in its place.
  if (window && window->pagenumber >= 0) {
    *element = window->layoutelement;
    *number = window->pagenumber;
    return 1;
  }
  if (!window && CurDocument && CurDocument->currentpagenumber >= 0) {
    *element = &CurDocument->le;
    *number = CurDocument->currentpagenumber;
    return 1;
  }
  return SetError(vlmApp, ERR_NODOCUMENT, 0, ERRSTR_NODOCUMENT);
}

MPG *VLM_GetArgMPG(const char *text) {
  const std::string_view value(text ? text : "");
  // The tilde is looked for before the colon because an element path may hold colons itself. In
  // Book:Part 1~Title:LEFT the tilde separates the path, and the one colon after it separates the
  // master page from the side.
  const size_t tilde = findUnescaped(value, kItemSeparator);
  LayoutElement *element = tilde != std::string_view::npos ? getlehandle(std::string(value.substr(0, tilde)).c_str())
                                                           : currentElementOrError();
  if (!element) return nullptr;
  const std::string_view rest = tilde != std::string_view::npos ? value.substr(tilde + 1) : value;
  const size_t colon = findUnescaped(rest, kElementSeparator);
  MasterPage *masterpage = nullptr;
  std::string_view side = rest;
  if (colon != std::string_view::npos) {
    masterpage = VLM_SearchMasterPage(element, unescape(rest.substr(0, colon)).c_str());
    side = rest.substr(colon + 1);
  } else if (Document *document = VLM_ParentDOC(element)) {
    // A bare side such as LEFT refers to the document's current master page, or to its first one
    // when none is current. This is the short form that VLM_BuildMPGPath writes.
    masterpage = document->currentmasterpage ? document->currentmasterpage
                                             : static_cast<MasterPage *>(TV_FirstNode(document->le.masterpages));
  }
  const int16_t number = sideOfWord(side);
  if (!number) return static_cast<MPG *>(SetErrorLP(vlmApp, ERR_NOMPG, 0, ERRSTR_NOMPG));
  return VLM_SearchMPG(masterpage, number);
}

MPG *VLM_GetMPG(int32_t count, char **words) {
  if (const char *value = keywordValue(count, words, "MPG")) return VLM_GetArgMPG(value);
  if (!CurDocument) return nullptr;
  // While a master-page page is current, the document's current page already is the MPG, as the
  // negative number tells.
  if (CurDocument->currentpagenumber < 0) return static_cast<MPG *>(CurDocument->currentpage);
  LayoutElement *element = nullptr;
  int32_t number = 0;
  if (!VLM_GetPageNumber(count, words, &element, &number)) return nullptr;
  // Otherwise the answer is worked out from an ordinary page: the master page that applies to it,
  // and of that the side on which the page falls.
  MasterPage *masterpage = VLM_FindPageMasterPage(element, number, nullptr, nullptr);
  if (!masterpage) return nullptr;
  return VLM_SearchMPG(masterpage, VLM_GetPageSide(element, number, masterpage));
}

void *VLM_GetPage(int32_t count, char **words) {
  // MPG is tried first, then PAGE, then the window. The last two can make a page that does not
  // exist yet, so commands that merely ask about a page should go through queriedPage.
  if (keywordValue(count, words, "MPG")) return VLM_GetMPG(count, words);
  LayoutElement *element = nullptr;
  int32_t number = 0;
  if (keywordValue(count, words, "PAGE")) {
    if (!VLM_GetPageNumber(count, words, &element, &number)) return nullptr;
    return VLM_AutoPage(element, number, nullptr);
  }
  DWindow *window = CurDWindow;
  if (keywordValue(count, words, "WINDOW")) {
    window = VLM_GetWindow(count, words);
    if (!window) return nullptr;
  }
  if (window) return pageOfWindow(window);
  return CurDocument ? pageOfDocument(CurDocument) : nullptr;
}

namespace {

// A STYLETAG or VARIABLE value: its layout element and the name it gives,
// each part within the path limit; NULL element with the error set.
LayoutElement *itemTarget(const char *value, VStr **name) {
  const std::string_view text(value);
  const size_t tilde = findUnescaped(text, kItemSeparator);
  const std::string_view elementPart = tilde != std::string_view::npos ? text.substr(0, tilde) : std::string_view();
  const std::string_view namePart = tilde != std::string_view::npos ? text.substr(tilde + 1) : text;
  // Both parts are measured before any lookup. A part that is too long reports the missing-chapter
  // error, even when it is the name.
  if (elementPart.size() > kPathPartLimit || namePart.size() > kPathPartLimit) return noChapter();
  LayoutElement *element =
      tilde != std::string_view::npos ? getlehandle(std::string(elementPart).c_str()) : currentElementOrError();
  if (!element) return nullptr;
  // The name passes through a 64-byte record so that it is cut just as a stored name would be, and
  // then compares equal to one. The clone belongs to the caller, and it is null when it cannot be
  // made, so callers test the name as well as the element.
  VStr64 own{};
  setText(own, unescape(namePart).c_str());
  *name = VStrClone(asVStr(own));
  return element;
}

}  // namespace

StyleTag *VLM_GetTag(int32_t count, char **words) {
  const char *value = keywordValue(count, words, "STYLETAG");
  // Without the keyword the document's current tag is the answer, which may be null with no error
  // set.
  if (!value) return CurDocument ? static_cast<StyleTag *>(CurDocument->currentstyletag) : nullptr;
  VStr *name = nullptr;
  LayoutElement *element = itemTarget(value, &name);
  // Nothing leaks on this return: itemTarget sets the name only after it has found an element, so
  // a null element comes with a null name.
  if (!element || !name) return nullptr;
  StyleTag *tag = VLM_SearchTag(element, nullptr, nullptr, name);
  VStrFree(name);
  return tag;
}

Variable *VLM_GetVar(int32_t count, char **words) {
  const char *value = keywordValue(count, words, "VARIABLE");
  if (!value) return CurDocument ? static_cast<Variable *>(CurDocument->currentvariable) : nullptr;
  VStr *name = nullptr;
  LayoutElement *element = itemTarget(value, &name);
  if (!element || !name) return nullptr;
  Variable *variable = VLM_SearchVar(element, name);
  VStrFree(name);
  return variable;
}

// The parent named by MPG, PAGE, WINDOW or OBJECTID, else the current
// window's or document's current container or page.
void *VLM_GetObjectParent(int32_t count, char **words) {
  // A lone command name leaves no keywords to look for. MPG, PAGE, WINDOW and OBJECTID are tried
  // in that order, and the first one present decides, even when it then finds nothing.
  if (count > 1) {
    if (keywordValue(count, words, "MPG")) return VLM_GetMPG(count, words);
    LayoutElement *element = nullptr;
    int32_t number = 0;
    if (keywordValue(count, words, "PAGE")) {
      if (!VLM_GetPageNumber(count, words, &element, &number)) return nullptr;
      return VLM_AutoPage(element, number, nullptr);
    }
    if (keywordValue(count, words, "WINDOW")) {
      DWindow *window = VLM_GetWindow(count, words);
      return window ? pageOfWindow(window) : nullptr;
    }
    if (const char *id = keywordValue(count, words, "OBJECTID")) {
      if (Object *object = objectOfId(id)) return object;
      return SetErrorLP(vlmApp, ERR_NOOBJECT, 0, ERRSTR_NOOBJECT);
    }
  }
  // A window's active layer goes before its page. Without a window, the document's current
  // container goes before its current page in the same way.
  if (CurDWindow) return CurDWindow->activelayer ? CurDWindow->activelayer : pageOfWindow(CurDWindow);
  if (!CurDocument) return nullptr;
  if (CurDocument->currentcontainer) return CurDocument->currentcontainer;
  return pageOfDocument(CurDocument);
}

// ================================================================= paths

namespace {

std::string elementPath(LayoutElement *element) {
  // Built from the inside out: Intro gives ":Intro", and its parent then goes in front, making
  // ":Part 1:Intro". The document adds nothing, so the path starts with a colon, which getlehandle
  // reads as the current document.
  std::string path;
  for (LayoutElement *level = element; isChapter(level); level = parentElement(level))
    path.insert(0, kElementSeparator + escapedName(level->name));
  return path;
}

// The prefix of an item's path: its layout element's path and '~', when a
// full path is asked for or the element is not the current one.
std::string itemPrefix(LayoutElement *element, uint16_t full) {
  Document *document = VLM_ParentDOC(element);
  // The short form is safe to leave out just while the element is current, since the finders fill
  // in the current one. For page 5 of Intro it gives "5", the full form ":Part 1:Intro~5". `full`
  // has to be exactly 1 to force the long one.
  if (full != 1 && document && currentElement(document) == element) return {};
  return elementPath(element) + kItemSeparator;
}

}  // namespace

char *buildlepath(LayoutElement *element) { return duplicate(elementPath(element)); }

char *VLM_BuildLayoutElementPath(LayoutElement *element) { return buildlepath(element); }

// The buffer holds at least what buildlepath sizes for the element.
char *getmppath(LayoutElement *element, char *buffer) {
  const std::string path = elementPath(element);
  // Copies the terminator too and answers its address, so that a caller can append the rest of a
  // path from there.
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return buffer + path.size();
}

char *VLM_BuildPagePath(LayoutElement *element, int32_t number, uint16_t full) {
  char decimal[kDecimalSize];
  TV_ItoA(number, decimal);
  return duplicate(itemPrefix(element, full) + decimal);
}

char *VLM_BuildMasterPagePath(MasterPage *masterpage, uint16_t full) {
  if (!masterpage) return nullptr;
  auto *element = static_cast<LayoutElement *>(masterpage->node.parent);
  return duplicate(itemPrefix(element, full) + escapedName(masterpage->name));
}

char *VLM_BuildMPGPath(MPG *mpg, uint16_t full) {
  if (!mpg) return nullptr;
  auto *masterpage = static_cast<MasterPage *>(mpg->node.parent);
  const char *side = wordOfSide(mpg->side);
  Document *document = VLM_ParentDOC(masterpage);
  // Leaves out the master page as well as the element when the master page is the document's
  // current one: "LEFT" instead of ":Part 1~Title:LEFT". VLM_GetArgMPG takes both.
  if (full != 1 && document && document->currentmasterpage == masterpage) return duplicate(side);
  auto *element = static_cast<LayoutElement *>(masterpage->node.parent);
  return duplicate(itemPrefix(element, full) + escapedName(masterpage->name) + kElementSeparator + side);
}

char *VLM_BuildWindowPath(DWindow *window) {
  if (!window || !window->document) return nullptr;
  // Writes the document's own name in front, unlike the element paths, so the result also finds a
  // window of a document that is not the current one.
  return duplicate(escapedName(window->document->le.name) + kItemSeparator + window->name);
}

// ====================================================== document commands

namespace {

constexpr uint32_t kRefreshRenamed = 0x400600u;  // window menu, document and page palettes
constexpr uint32_t kRefreshChapters = 0x602u;    // window bar, page and document palettes
constexpr uint32_t kRefreshChapterName = 0x600u;
constexpr uint32_t kRefreshClosed = 0x7F0FF3u;
constexpr uint32_t kLockedColorKinds[2] = {STR_WHITENAME, STR_BLACKNAME};
constexpr uint32_t kColorStyleCommand = 111;
constexpr uint16_t kAlertQuestion = 2;
constexpr int32_t kButtonSave = 1, kButtonDontSave = 2;
// Both ends of these ranges are included; setNumbering marks each kind from the first to the last.
constexpr uint32_t kFirstPageNumberKind = 1, kLastPageNumberKind = 8;
constexpr uint32_t kFirstChapterNumberKind = 9, kLastChapterNumberKind = 15;
constexpr size_t kCopyrightSize = 300;

// An undo step around an edit that the step itself does not record, so that
// the undo menu lists it.
template <typename Edit>
bool inStep(Document *document, ProgramStringId name, Edit edit) {
  // The edit does not run when the step cannot be begun, so false means that nothing was changed.
  // True says merely that the edit ran: its own result is not looked at.
  UndoCapture *step = VLM_BeginUndoCapture(document, programText(name));
  if (!step) return false;
  edit(step);
  VLM_EndUndoCapture(step);
  return true;
}

int32_t resultText(const std::string &text) { return TV_SetCmdResultStr(vlmApp, text.c_str()); }

// A script variable holding the texts or numbers, numbered by position.
template <typename Each>
int32_t setListVariable(const char *name, Each each) {
  MacroArray *array = TV_BeginMacroArray(vlmApp);
  if (!array) return 0;
  // The callback fills the array and answers how many entries it added; that count becomes the
  // command's result, while the entries go into the named variable.
  const int32_t count = each(array);
  TV_EndMacroArray(array);
  TV_SetMacroVarArray(vlmApp, name, array);
  TV_FreeMacroArray(array);
  return TV_SetCmdResultInt(vlmApp, count);
}

// The account's full name: its passwd entry's comment field up to the
// first comma; empty when there is none.
std::string userFullName() {
  passwd entry{}, *found = nullptr;
  // getpwuid_r puts its strings into this buffer, so the comment field is copied into a string
  // before the buffer goes.
  std::vector<char> buffer(16384);
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_gecos) return {};
  const std::string gecos(found->pw_gecos);
  // "Full Name,Room 4" gives "Full Name". Without a comma find answers npos, and substr keeps the
  // whole field.
  return gecos.substr(0, gecos.find(','));
}

// The two colours every document starts with and no one may change.
void addLockedColors(Document *document) {
  const uint32_t values[2][7] = {{0, 0, 0, 0, 0, 10000, 2}, {0, 0, 0, 0, 10000, 10000, 1}};
  for (int i = 0; i < 2; ++i) {
    CommandStringBuilder *builder = TV_BeginCommandString();
    if (!builder) return;
    bool built = TV_StartCommand(builder, kColorStyleCommand, 0);
    // Once one part fails, `built` stays false and the remaining calls are skipped by the short
    // circuit.
    for (uint32_t value : values[i]) built = built && TV_AddCommandVNUM(builder, value);
    built = built && TV_EndCommand(builder);
    uint32_t length = 0;
    // The builder is finished in one of two ways: ended when all parts went in, aborted otherwise.
    // Name and data are both needed for the tag, but each is released whether or not the tag was
    // made.
    uint8_t *data = built ? TV_EndCommandString(builder, &length) : nullptr;
    if (!built) TV_AbortCommandString(builder);
    VStr *name = NativeToVStr(programText(static_cast<ProgramStringId>(kLockedColorKinds[i])));
    if (data && name) Mnew_tag(document, STYLEKIND_COLOR, STYLEFLAG_LOCKED, name, nullptr, data, length);
    VStrFree(name);
    TV_MFree(data);
  }
}

// The default style tags from the files named by the program's strings, in
// the preferences folder or else the Defaults folder; false when a path
// cannot be formed.
bool addDefaultTags(Document *document) {
  const struct {
    ProgramStringId file;
    uint32_t kinds;
  } files[] = {{STR_TEXTSTYLESFILE, 6}, {STR_OBJECTSTYLESFILE, 8}, {STR_COLORSTYLESFILE, 16}};
  for (const auto &file : files) {
    const char *format = programText(file.file);
    if (!format) return false;
    std::string name(format);
    // The placeholder is replaced by hand and once, so the text from the program's strings is
    // never used as a format.
    if (const size_t at = name.find("%s"); at != std::string::npos) name.replace(at, 2, "Vellumet5");
    char path[TV_PATHSIZE];
    if (!TV_MakePathAH(vlmApp, FOLDER_PREFERENCES, name.c_str(), path, sizeof path)) return false;
    // The second call does its work as a side effect: when the file is not in the preferences
    // folder, `path` is rewritten for the Defaults folder. The function fails when a path cannot
    // be formed; whether the fallback file exists is not checked here.
    if (!TV_DoesFileExist(vlmApp, path) && !TV_MakePathAH(vlmApp, FOLDER_DEFAULTS, name.c_str(), path, sizeof path))
      return false;
    VLM_AppendStyleTags(document, path, file.kinds);
  }
  return true;
}

void setAuthor(Document *document) {
  const std::string name = userFullName();
  if (name.empty()) return;
  setText(document->le.author, name.c_str());
  char copyright[kCopyrightSize];
  // The upper half of the packed date is the year: 0x07D0 there reads as 2000. A long name is cut
  // to the buffer here, and setText cuts again to the room of the record.
  std::snprintf(copyright, sizeof copyright, "Copyright %d %s", static_cast<int>(TV_GetDate() >> 16), name.c_str());
  setText(document->le.copyright, copyright);
}

template <typename Field>
int32_t setDocumentText(int32_t count, char **words, Field LayoutElement::*field) {
  if (count < 2) return invalidParameter();
  Document *document = VLM_GetDocument(count, words);
  if (!document) return 0;
  if (!inStep(document, STR_UNDO_DOCUMENTSETUP, [&](UndoCapture *) { setText(document->le.*field, words[1]); }))
    return 0;
  return VLM_DocumentChanged(document);
}

template <typename Field>
int32_t getDocumentText(int32_t count, char **words, Field LayoutElement::*field) {
  Document *document = VLM_GetDocument(count, words);
  return document ? resultText(nativeText(document->le.*field)) : 0;
}

}  // namespace

int32_t Cnew_document(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  Document *document = VLM_CreateDocument();
  if (!document) return 0;
  // `keep` is 1, so naming the new document leaves its name-follows-file flag as it was set up.
  VLM_SetDocumentName(document, words[1], 1);
  addLockedColors(document);
  // When a path to the default styles cannot be formed the new document is thrown away whole. The
  // current document has not been changed by then, so a failure leaves the user where they were.
  if (!addDefaultTags(document)) {
    VLM_DeleteDocument(document);
    return 0;
  }
  setAuthor(document);
  // The tool in use belongs to the window that is about to stop being current, so it is left while
  // that window can still be reached. The new document has no window yet, hence the null below.
  if (CurDWindow) VLM_LeaveTool(CurDWindow);
  CurDocument = document;
  CurDWindow = nullptr;
  // The name is read back from the document, because making it unique may have added a number to
  // the one asked for.
  return resultText(nativeText(document->le.name));
}

int32_t Cget_documents(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  return setListVariable(words[1], [](MacroArray *array) {
    int32_t listed = 0;
    for (void *node = TV_FirstNode(gd->documents); node; node = TV_NextNode(node), ++listed)
      TV_AddMacroArrayStr(array, nullptr, nativeText(static_cast<Document *>(node)->le.name).c_str());
    return listed;
  });
}

int32_t Cset_documentname(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  Document *document = VLM_GetDocument(count, words);
  if (!document) return 0;
  const bool done = inStep(document, STR_UNDO_DOCUMENTSETUP, [&](UndoCapture *) {
    // Renaming the document also makes its root the current element, as the chapter commands do
    // with the chapter they change.
    document->currentle = &document->le;
    VLM_SetDocumentName(document, words[1], 0);
  });
  if (!done) return 0;
  VLM_WindowRenamed(document);
  VLM_DocumentChanged(document);
  RefreshFlags |= kRefreshRenamed;
  return 1;
}

int32_t Cget_documentname(int32_t count, char **words) { return getDocumentText(count, words, &LayoutElement::name); }

int32_t Cset_documentdesc(int32_t count, char **words) {
  return setDocumentText(count, words, &LayoutElement::description);
}

int32_t Cget_documentdesc(int32_t count, char **words) {
  return getDocumentText(count, words, &LayoutElement::description);
}

int32_t Cset_documentauthor(int32_t count, char **words) {
  return setDocumentText(count, words, &LayoutElement::author);
}

int32_t Cget_documentauthor(int32_t count, char **words) {
  return getDocumentText(count, words, &LayoutElement::author);
}

int32_t Cset_documentcopyright(int32_t count, char **words) {
  return setDocumentText(count, words, &LayoutElement::copyright);
}

int32_t Cget_documentcopyright(int32_t count, char **words) {
  return getDocumentText(count, words, &LayoutElement::copyright);
}

int32_t Cset_documentstatus(int32_t count, char **words) {
  Document *document = VLM_GetDocument(count, words);
  if (!document) return 0;
  // CHANGED wins when both words are given, and with neither the command does nothing and
  // succeeds.
  if (TV_FindArg(count, words, "CHANGED") > 0) return VLM_DocumentChanged(document);
  if (TV_FindArg(count, words, "UNCHANGED") > 0) {
    VLM_DocumentUnchanged(document);
    // The undo steps go as well, so that none is left leading away from the state that now counts
    // as unchanged.
    VLM_ClearUndo(document);
    RefreshFlags |= REFRESH_MENUS;
  }
  return 1;
}

int32_t Cget_documentstatus(int32_t count, char **words) {
  Document *document = VLM_GetDocument(count, words);
  if (!document) return 0;
  return TV_SetCmdResultStr(vlmApp, document->le.status & NODE_CHANGED ? "CHANGED" : "UNCHANGED");
}

// The document's windows stay open until it goes; a changed document goes
// only when FORCE says so, or after the user chose to save it (and it was
// saved) or to let the changes go.
int32_t Cclose_document(int32_t count, char **words) {
  Document *document = VLM_GetDocument(count, words);
  if (!document) return 0;
  if ((document->le.status & NODE_CHANGED) && TV_FindArg(count, words, "FORCE") <= 0) {
    // Without FORCE or ALERT a changed document is refused outright, so that a script does not
    // lose changes or stop at a question it did not ask for.
    if (TV_FindArg(count, words, "ALERT") <= 0) return invalidParameter();
    std::string message = programText(STR_CLOSEQUESTION) ? programText(STR_CLOSEQUESTION) : "";
    // The placeholders are filled in order, the program's name in the first and the document's in
    // the second. A message with fewer of them is left as it is.
    for (const std::string &argument : {std::string("Vellumet5"), nativeText(document->le.name)})
      if (const size_t at = message.find("%s"); at != std::string::npos) message.replace(at, 2, argument);
    // The question is tied to the current window only when that window belongs to the document
    // being closed.
    DWindow *window = CurDWindow && CurDWindow->document == document ? CurDWindow : nullptr;
    const int32_t answer = TV_AlertRequesterA(vlmApp, window ? window->window : nullptr, kAlertQuestion,
                                              message.c_str(), programText(STR_CLOSEBUTTONS), nullptr);
    if (answer == kButtonSave) {
      if (!Rsave_document()) return invalidParameter();
    } else if (answer != kButtonDontSave) {
      // Any answer other than the two handled above keeps the document open with its changes.
      return invalidParameter();
    }
  }
  VLM_DeleteDocument(document);
  RefreshFlags |= kRefreshClosed;
  update_navigator(0);
  return 1;
}

// ======================================================= chapter commands

namespace {

Chapter *chapterTarget(int32_t count, char **words) {
  LayoutElement *element = VLM_GetLayoutElement(count, words);
  if (!element) return nullptr;
  // VLM_GetLayoutElement may well answer a document, for instance when no chapter is current.
  // Commands that need a real chapter come through here and get the missing-chapter error in that
  // case.
  if (!isChapter(element)) return reinterpret_cast<Chapter *>(noChapter());
  return asChapter(element);
}

// The pages, articles and pasteboard objects of the document move into the
// chapter, recorded.
void takePagesFromDocument(Document *document, Chapter *chapter, UndoCapture *step) {
  LayoutElement &from = document->le, &to = chapter->le;
  // Each loop takes from the head and adds at the tail, which keeps the order. Master pages, style
  // tags and variables are not moved; they stay with the document.
  while (auto *article = static_cast<Article *>(TV_FirstNode(from.articles))) {
    if (!VLM_RemoveHNodeHead(from.articles, step) || !VLM_AddHNodeTail(&to, to.articles, article, step)) return;
    // Names have to be distinct within their new owner, so each article is checked again once it
    // has arrived.
    VLM_UniqueArticleName(&to, article);
  }
  while (void *page = TV_FirstNode(from.pages))
    if (!VLM_RemoveHNodeHead(from.pages, step) || !VLM_AddHNodeTail(&to, to.pages, page, step)) return;
  while (auto *object = static_cast<Object *>(TV_FirstNode(from.pasteboard)))
    if (!VLM_RemoveObject(object, step) || !VLM_AddOBTail(&to, object, step)) return;
}

}  // namespace

int32_t Cnew_chapter(int32_t count, char **words) {
  if (count <= 2) return invalidParameter();
  // The element named here is the parent of the new chapter. words[1] is the chapter's name and
  // words[2] its position, which is why at least three words are needed.
  LayoutElement *element = VLM_GetLayoutElement(count, words);
  if (!element) return 0;
  Document *document = VLM_ParentDOC(element);
  UndoCapture *step = VLM_BeginUndoCapture(document, programText(STR_UNDO_NEWCHAPTER));
  if (!step) return 0;
  Chapter *chapter = VLM_CreateChapter(element, step);
  if (!chapter) {
    // Undone and not merely aborted, since the creation may have left records in the step before
    // it failed.
    VLM_DoUndo(step, nullptr);
    return 0;
  }
  VLM_SetChapterName(chapter, words[1]);
  // The chapter was made at the end of the list and is now moved within it, in the same undo step.
  // A position of 1 or less puts it first, one past the end leaves it last.
  VLM_MoveChapter(chapter, element, TV_AtoI(words[2]), step);
  document->currentle = &chapter->le;
  const bool pages = TV_FindArg(count, words, "PAGESFROMDOCUMENT") > 0;
  if (pages) takePagesFromDocument(document, chapter, step);
  VLM_LayoutElementChanged(&chapter->le);
  // Runs after the pages have moved, since page numbers depend on which element holds them.
  VLM_UpdatePageRange(document, step);
  if (pages) VLM_DamagePageRange(&document->le, 1, 0);
  VLM_EndUndoCapture(step);
  RefreshFlags |= kRefreshChapters;
  // The result is the chapter's path and not its bare name, so a script can use it directly as a
  // CHAPTER value.
  char *path = buildlepath(&chapter->le);
  const int32_t answer = path ? TV_SetCmdResultStr(vlmApp, path) : 0;
  TV_FreeString(path);
  return answer;
}

int32_t Cget_chapters(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  LayoutElement *element = VLM_GetLayoutElement(count, words);
  if (!element) return 0;
  return setListVariable(words[1], [element](MacroArray *array) {
    int32_t listed = 0;
    for (void *node = TV_FirstNode(element->chapters); node; node = TV_NextNode(node), ++listed)
      TV_AddMacroArrayStr(array, nullptr, nativeText(static_cast<LayoutElement *>(node)->name).c_str());
    return listed;
  });
}

int32_t Cset_chaptername(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  Chapter *chapter = chapterTarget(count, words);
  if (!chapter) return 0;
  Document *document = VLM_ParentDOC(chapter);
  const bool done = inStep(document, STR_UNDO_CHAPTERSETUP, [&](UndoCapture *) {
    VLM_SetChapterName(chapter, words[1]);
    document->currentle = &chapter->le;
    VLM_LayoutElementChanged(&chapter->le);
  });
  if (done) RefreshFlags |= kRefreshChapterName;
  return done ? 1 : 0;
}

int32_t Ccurrent_chapter(int32_t count, char **words) {
  LayoutElement *element = VLM_GetLayoutElement(count, words);
  return element ? resultText(nativeText(element->name)) : 0;
}

int32_t Ccurrent_chapterpath(int32_t count, char **words) {
  LayoutElement *element = VLM_GetLayoutElement(count, words);
  // For a document the path is empty, and that still reads back correctly: getlehandle takes an
  // empty path as the current document.
  return element ? resultText(elementPath(element)) : 0;
}

int32_t Cset_chapterdesc(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  Chapter *chapter = chapterTarget(count, words);
  if (!chapter) return 0;
  Document *document = VLM_ParentDOC(chapter);
  return inStep(document, STR_UNDO_CHAPTERSETUP,
                [&](UndoCapture *) {
                  setText(chapter->le.description, words[1]);
                  document->currentle = &chapter->le;
                  VLM_LayoutElementChanged(&chapter->le);
                })
             ? 1
             : 0;
}

int32_t Cget_chapterdesc(int32_t count, char **words) {
  LayoutElement *element = VLM_GetLayoutElement(count, words);
  return element ? resultText(nativeText(element->description)) : 0;
}

int32_t Cmove_chapter(int32_t count, char **words) {
  if (count <= 1) return invalidParameter();
  // Splits the command at the first of the three keywords: the words before it name the chapter to
  // move, those after it the place.
  int32_t at = 1;
  while (at < count && TV_stricmp(words[at], "BEFORE") && TV_stricmp(words[at], "AFTER") &&
         TV_stricmp(words[at], "ATEND"))
    ++at;
  if (at >= count) return invalidParameter();
  // The words from the keyword on name the new parent; the word before
  // them stands in for the command's name.
  LayoutElement *element = VLM_GetLayoutElement(at, words);
  if (!element) return 0;
  // Take {"X", "CHAPTER", ":B", "AFTER", "2", "DOCUMENT", "Book"}: `at` is 3, so the second search
  // gets 5 words starting at ":B". The offset matters because keywordValue ignores a match at
  // position 0.
  LayoutElement *parent = VLM_GetLayoutElement(count - at + 1, words + at - 1);
  if (!parent) return 0;
  int32_t position = 0;
  if (!TV_stricmp(words[at], "ATEND")) {
    // Positions count from 1: the end is one past the last chapter, BEFORE 2 means 2 and AFTER 2
    // means 3.
    position = TV_CountNodes(parent->chapters) + 1;
  } else {
    if (at + 1 >= count || !wholeNumber(words[at + 1], position)) return invalidParameter();
    if (!TV_stricmp(words[at], "AFTER")) ++position;
  }
  // A chapter moved into itself or into one of its own sub-chapters would form a ring cut off from
  // the document, and every climb to the parents would run for ever.
  if (element == parent || within(parent, element)) return invalidParameter();
  if (!isChapter(element)) {
    noChapter();
    return 0;
  }
  Chapter *chapter = asChapter(element);
  // VLM_MoveChapter counts after taking the chapter out, so a later place in the same list moves
  // down by one. With A, B, C, "AFTER 3" for A gives 4, then 3; B and C remain, nothing stands
  // third, and A goes last. When the chapter already stands at the place asked for, no undo step
  // is made.
  if (parentElement(element) == parent) {
    const int32_t current = VLM_GetChapterNumber(chapter);
    if (current == position) return 1;
    if (current < position) --position;
  }
  Document *document = VLM_ParentDOC(parent);
  UndoCapture *step = VLM_BeginUndoCapture(document, programText(STR_UNDO_MOVECHAPTER));
  if (!step) return 0;
  if (!VLM_MoveChapter(chapter, parent, position, step)) {
    // The chapter may already be out of its old list, so the step is undone to put it back, and no
    // redo is kept.
    VLM_DoUndo(step, nullptr);
    return 0;
  }
  // The new siblings may include one of the same name, so the check is made after the move,
  // against the list the chapter is in now.
  VLM_UniqueChapterName(parent, chapter);
  document->currentle = element;
  VLM_AdjustAllArticleLevels(document, step);
  VLM_UpdatePageRange(document, step);
  VLM_LayoutElementChanged(element);
  VLM_EndUndoCapture(step);
  RefreshFlags |= kRefreshChapters;
  return 1;
}

int32_t Cget_chapternumber(int32_t count, char **words) {
  Chapter *chapter = chapterTarget(count, words);
  // Answers the number given when the chapter was made, not its place among its siblings;
  // VLM_GetChapterNumber counts the latter.
  return chapter ? TV_SetCmdResultInt(vlmApp, chapter->number) : 0;
}

int32_t Cdelete_chapter(int32_t count, char **words) {
  Chapter *chapter = chapterTarget(count, words);
  if (!chapter) return 0;
  LayoutElement *element = &chapter->le;
  Document *document = VLM_ParentDOC(element);
  UndoCapture *step = VLM_BeginUndoCapture(document, programText(STR_UNDO_DELETECHAPTER));
  if (!step) return 0;
  // Unlinked before it is deleted, as VLM_DeleteLE expects. The two failures differ: here the step
  // is just aborted, while below the removal has been made and must be undone.
  if (!VLM_RemoveHNode(parentElement(element)->chapters, chapter, step)) {
    VLM_AbortUndoCapture(step);
    return 0;
  }
  if (!VLM_DeleteLE(element, step)) {
    VLM_DoUndo(step, nullptr);
    return 0;
  }
  // The element can still be read here, because with a capture VLM_DeleteLE leaves it alive in the
  // undo record. The mark goes to the parent, which is still in the tree.
  VLM_LayoutElementChanged(parentElement(element));
  // The selections may hold objects and texts of the deleted chapter, so both kinds are emptied
  // before anything draws again.
  VLM_BeginObjectSelection(document);
  VLM_ClearSelection(document);
  VLM_EndObjectSelection(document);
  VLM_ClearTextSelection(document);
  // Whatever pointed into the chapter (a sub-chapter too) lets go of it.
  if (document->currentle && within(document->currentle, element)) {
    // The four are cleared together: master page, top page and page all belong to the view of the
    // element that went. currentElement answers the document from then on.
    document->currentle = nullptr;
    document->currentmasterpage = nullptr;
    document->currenttoppage = nullptr;
    document->currentpage = nullptr;
  }
  for (void *node = TV_FirstNode(document->windows); node; node = TV_NextNode(node))
    if (within(static_cast<DWindow *>(node)->layoutelement, element))
      showDocument(static_cast<DWindow *>(node), document);
  VLM_UpdatePageRange(document, step);
  VLM_EndUndoCapture(step);
  RefreshFlags |= REFRESH_UNDONE;
  return 1;
}

// ===================================================== numbering commands

namespace {

const char *const kModeWords[] = {"AUTOMATIC", "AUTOEVEN", "AUTOODD", "CUSTOM"};
// The number stored along with a mode when the word alone is given, in the same order as
// kModeWords: AUTOEVEN stores 2, the other two automatic modes 1. The entry for CUSTOM is not
// used, since readMode takes that number from the command.
const int32_t kModeValues[] = {1, 2, 1, 0};
const struct {
  const char *name;
  uint16_t code;
} kFormats[] = {{"DEFAULT", 0},    {"LONG", 6},       {"ARABIC", 1},    {"ROMANUPPER", 2},
                {"ROMANLOWER", 3}, {"ALPHAUPPER", 4}, {"ALPHALOWER", 5}};
constexpr uint16_t kModeMask = 0xF;
constexpr int kLengthShift = 4;

// A START or LENGTH value: its mode and number; false for a word that is no
// mode, or CUSTOM without a number.
bool readMode(int32_t count, char **words, const char *keyword, uint16_t &mode, int32_t &value) {
  const int32_t at = TV_FindArg(count, words, keyword);
  // A keyword that is absent is no error: mode and value keep what the caller put in, which is the
  // present setting.
  if (at <= 0) return true;
  if (at + 1 >= count) return false;
  for (uint16_t m = 0; m < 4; ++m) {
    if (TV_stricmp(words[at + 1], kModeWords[m])) continue;
    mode = m;
    if (m != NUMBERING_CUSTOM) {
      value = kModeValues[m];
      return true;
    }
    // CUSTOM needs its number: "START CUSTOM 12" gives mode 3 and value 12, while "START AUTOEVEN"
    // gives mode 1 and value 2. "START 12" matches no mode word and is refused.
    return at + 2 < count && wholeNumber(words[at + 2], value);
  }
  return false;
}

// Applies the keywords to a copy of the settings; answers false for bad
// values, and tells whether the numbers shown may change.
bool applyNumbering(int32_t count, char **words, NumberingSettings &settings, bool &renumber) {
  uint16_t start = settings.modes & kModeMask, length = (settings.modes >> kLengthShift) & kModeMask;
  int32_t startValue = settings.start, lengthValue = settings.length;
  if (!readMode(count, words, "START", start, startValue) || !readMode(count, words, "LENGTH", length, lengthValue))
    return false;
  // Compared before the settings are overwritten below, so that text showing numbers is marked
  // only when a number may differ.
  renumber = start != (settings.modes & kModeMask) || startValue != settings.start ||
             length != ((settings.modes >> kLengthShift) & kModeMask) || lengthValue != settings.length;
  // The start mode goes into bits 0-3 and the length mode into bits 4-7; the bits above are kept.
  // AUTOEVEN with a CUSTOM length gives 1 | 3 << 4, which is 0x31.
  settings.modes = static_cast<uint16_t>((settings.modes & ~0xFFu) | start | (length << kLengthShift));
  settings.start = startValue;
  settings.length = lengthValue;
  // Does not count as renumbering, since the master page of empty pages has no effect on the
  // numbers shown.
  if (const char *name = keywordValue(count, words, "MASTERPAGE")) setText(settings.masterpage, name);
  if (const char *format = keywordValue(count, words, "FORMAT")) {
    // A word that is not in the table leaves the format as it was.
    for (const auto &known : kFormats) {
      if (TV_stricmp(format, known.name)) continue;
      renumber = renumber || known.code != settings.format;
      settings.format = known.code;
    }
  }
  if (const char *language = keywordValue(count, words, "LANGUAGE")) {
    const bool fallback = !TV_stricmp(language, "DEFAULT");
    // DEFAULT is stored as the empty language. It counts as a change only when a language was set
    // before; naming a language counts every time, even when it is the same one.
    renumber = renumber || !fallback || settings.language.length;
    setText(settings.language, fallback ? "" : language);
  }
  if (const char *prefix = keywordValue(count, words, "PREFIX")) {
    renumber = true;
    setText(settings.prefix, prefix);
  }
  return true;
}

int32_t setNumbering(int32_t count, char **words, NumberingSettings LayoutElement::*block, uint32_t firstKind,
                     uint32_t lastKind) {
  if (count < 2) return invalidParameter();
  LayoutElement *element = VLM_GetLayoutElement(count, words);
  if (!element) return 0;
  // The keywords are applied to a copy, so a bad value found halfway leaves the element untouched
  // and no undo step begun.
  NumberingSettings settings = element->*block;
  bool renumber = false;
  if (!applyNumbering(count, words, settings, renumber)) return invalidParameter();
  Document *document = VLM_ParentDOC(element);
  const ProgramStringId name = isChapter(element) ? STR_UNDO_CHAPTERSETUP : STR_UNDO_DOCUMENTSETUP;
  const bool done = inStep(document, name, [&](UndoCapture *step) {
    element->*block = settings;
    document->currentle = element;
    VLM_LayoutElementChanged(element);
    VLM_UpdatePageRange(document, step);
  });
  if (!done) return 0;
  RefreshFlags |= kRefreshChapters;
  // The marking starts from the document and not from the element, and takes in each kind of
  // number from the first to the last.
  if (renumber)
    for (uint32_t kind = firstKind; kind <= lastKind; ++kind) VLM_DamageTextCmd(&document->le, TEXT_NUMBER, kind);
  return 1;
}

int32_t getNumbering(int32_t count, char **words, NumberingSettings LayoutElement::*block) {
  if (count < 2) return invalidParameter();
  LayoutElement *element = VLM_GetLayoutElement(count, words);
  if (!element) return 0;
  const NumberingSettings &settings = element->*block;
  MacroArray *array = TV_BeginMacroArray(vlmApp);
  if (!array) return 0;
  // The mask keeps the index within the four words, whatever the stored bits hold.
  TV_AddMacroArrayStr(array, "STARTMODE", kModeWords[settings.modes & 3]);
  TV_AddMacroArrayInt(array, "START", settings.start);
  TV_AddMacroArrayStr(array, "LENGTHMODE", kModeWords[(settings.modes >> kLengthShift) & 3]);
  TV_AddMacroArrayInt(array, "LENGTH", settings.length);
  TV_AddMacroArrayStr(array, "MASTERPAGE", nativeText(settings.masterpage).c_str());
  // A stored code that is not in the table leaves the array without a FORMAT entry.
  for (const auto &known : kFormats)
    if (known.code == settings.format) TV_AddMacroArrayStr(array, "FORMAT", known.name);
  // Writes the word that the set command takes for an empty language, so a script can hand the
  // values back as it got them.
  TV_AddMacroArrayStr(array, "LANGUAGE", settings.language.length ? nativeText(settings.language).c_str() : "DEFAULT");
  TV_AddMacroArrayStr(array, "PREFIX", nativeText(settings.prefix).c_str());
  TV_EndMacroArray(array);
  const int32_t answer = TV_SetMacroVarArray(vlmApp, words[1], array);
  TV_FreeMacroArray(array);
  return answer;
}

}  // namespace

int32_t Cset_chapternumbering(int32_t count, char **words) {
  return setNumbering(count, words, &LayoutElement::chapternumbering, kFirstChapterNumberKind, kLastChapterNumberKind);
}

int32_t Cset_pagenumbering(int32_t count, char **words) {
  return setNumbering(count, words, &LayoutElement::pagenumbering, kFirstPageNumberKind, kLastPageNumberKind);
}

int32_t Cget_chapternumbering(int32_t count, char **words) {
  return getNumbering(count, words, &LayoutElement::chapternumbering);
}

int32_t Cget_pagenumbering(int32_t count, char **words) {
  return getNumbering(count, words, &LayoutElement::pagenumbering);
}

// ============================================================== revisions

namespace {

// Every revision from its making to its freeing, by id. An id names a live
// revision only while the revision is in an open document's tree: one
// deleted (and kept by an undo step) or inside a deleted chapter, master
// page or page names nothing. The tree is searched by address alone, so
// that an entry whose revision went with its page is never read.
class RevisionRegistry {
 public:
  bool add(Revision *revision) {
    // Ids go to scripts as signed 32-bit numbers, so they stop at that limit instead of wrapping
    // round and naming two revisions. They start at 1, which leaves 0 free to mean none.
    if (next_ > kLastId) return false;
    revision->id = next_++;
    revisions_.emplace(revision->id, revision);
    return true;
  }
  void remove(const Revision *revision) {
    const auto found = revisions_.find(revision->id);
    // The entry is erased only when it points at this very revision, so another one's entry cannot
    // be lost by mistake.
    if (found != revisions_.end() && found->second == revision) revisions_.erase(found);
  }
  Revision *live(uint32_t id) const {
    const auto found = revisions_.find(id);
    // The address is looked for in the open documents before anything is read through it, since a
    // revision freed along with its page leaves its entry behind.
    if (found == revisions_.end() || !inOpenDocument(found->second)) return nullptr;
    // The same address may since have been given to a newer revision. Reading the id is allowed by
    // now, and it tells the two apart.
    return found->second->id == id ? found->second : nullptr;
  }

  static bool inOpenDocument(const Revision *revision) {
    // Searches the whole tree of each open document, so it costs time in proportion to their size.
    // It is static because VLM_GetRevision puts the same question about the current revision,
    // without an id.
    for (void *node = TV_FirstNode(gd->documents); node; node = TV_NextNode(node))
      if (inElement(static_cast<LayoutElement *>(node), revision)) return true;
    return false;
  }

 private:
  static constexpr uint32_t kLastId = INT32_MAX;
  static bool inPages(List *pages, const Revision *revision) {
    for (void *node = TV_FirstNode(pages); node; node = TV_NextNode(node)) {
      if (typeOf(node) == NODETYPE_SPREAD) {
        auto *spread = static_cast<Spread *>(node);
        // A spread can hold revisions itself and also contains pages with their own, so the search
        // goes down into it.
        if (isListed(spread->revisions, revision) || inPages(spread->pages, revision)) return true;
      } else if (isListed(static_cast<Page *>(node)->revisions, revision)) {
        return true;
      }
    }
    return false;
  }
  static bool inElement(LayoutElement *element, const Revision *revision) {
    if (isListed(element->revisions, revision) || inPages(element->pages, revision)) return true;
    for (void *node = TV_FirstNode(element->masterpages); node; node = TV_NextNode(node))
      if (isListed(static_cast<MasterPage *>(node)->revisions, revision)) return true;
    for (void *node = TV_FirstNode(element->chapters); node; node = TV_NextNode(node))
      if (inElement(static_cast<LayoutElement *>(node), revision)) return true;
    return false;
  }

  // Pointers for lookup only: the revisions belong to the lists of their nodes or to undo records.
  std::unordered_map<uint32_t, Revision *> revisions_;
  uint32_t next_ = 1;
};

RevisionRegistry &revisionRegistry() {
  static RevisionRegistry revisions;
  return revisions;
}

// The revision list of a document, chapter, master page or page; NULL for
// any other node.
List *revisionsOf(void *node) {
  // A null node and a kind not listed here both answer null, which VLM_CreateRevision turns into
  // an invalid-parameter error.
  if (!node) return nullptr;
  switch (typeOf(node)) {
    case NODETYPE_DOCUMENT:
    case NODETYPE_CHAPTER: return static_cast<LayoutElement *>(node)->revisions;
    case NODETYPE_MASTERPAGE: return static_cast<MasterPage *>(node)->revisions;
    case NODETYPE_PAGE: return static_cast<Page *>(node)->revisions;
    default: return nullptr;
  }
}

// One minor step above the highest version logged, or 1.0.
void nextVersion(List *revisions, uint16_t &major, uint16_t &minor) {
  // The order of the list does not matter. With 1.0, 1.4 and 2.1 the proposal goes from 1.0 to
  // 1.1, then 1.5, then 2.2. Versions with a lower major number than the one held are passed over,
  // so a list with nothing but 0.5 still gives 1.0.
  major = 1;
  minor = 0;
  for (void *node = TV_FirstNode(revisions); node; node = TV_NextNode(node)) {
    const auto *revision = static_cast<Revision *>(node);
    if (revision->major > major) {
      major = revision->major;
      minor = static_cast<uint16_t>(revision->minor + 1);
    } else if (revision->major == major && revision->minor >= minor) {
      minor = static_cast<uint16_t>(revision->minor + 1);
    }
  }
}

// A deleted revision is kept by its step until undo puts it back; the redo
// step then keeps it through the opposite record.
struct RevisionRecord {
  Revision *revision;
};

int32_t undo_deleterevision(void *record, int32_t mode, UndoCapture *redo);

int32_t undo_restorerevision(void *record, int32_t mode, UndoCapture *redo) {
  // This record owns nothing, as the revision is in the tree while it exists, so dropping it frees
  // nothing. Taken back, it passes the revision on to a deletion record, which does own it; the
  // list records do the unlinking.
  if (mode != UNDO_TAKEBACK || !redo) return 1;
  Revision *revision = static_cast<RevisionRecord *>(record)->revision;
  auto *held = static_cast<RevisionRecord *>(VLM_AddToUndoCapture(redo, undo_deleterevision, sizeof(RevisionRecord)));
  if (held) held->revision = revision;
  return 1;
}

int32_t undo_deleterevision(void *record, int32_t mode, UndoCapture *redo) {
  auto &held = *static_cast<RevisionRecord *>(record);
  if (!held.revision) return 1;
  if (mode == UNDO_TAKEBACK) {
    // The revision is put back by the list record of its removal. What is left to do here is to
    // leave a record in the redo step and to give up ownership.
    if (redo) {
      auto *restored =
          static_cast<RevisionRecord *>(VLM_AddToUndoCapture(redo, undo_restorerevision, sizeof(RevisionRecord)));
      if (restored) restored->revision = held.revision;
    }
  } else {
    VLM_DeleteRevision(held.revision, nullptr);
  }
  // Cleared in both cases, so that a second call on this record finds nothing to free.
  held.revision = nullptr;
  return 1;
}

// The node LogRevision and GetRevisions name: a chapter, page, master page,
// else the document.
void *revisionTarget(int32_t count, char **words) {
  // CHAPTER is tried before PAGE and MASTERPAGE. PAGE goes through VLM_GetPage, so naming a page
  // that does not exist yet makes it.
  if (keywordValue(count, words, "CHAPTER")) return VLM_GetLayoutElement(count, words);
  if (keywordValue(count, words, "PAGE")) return VLM_GetPage(count, words);
  if (keywordValue(count, words, "MASTERPAGE")) return VLM_GetMasterPage(count, words);
  Document *document = VLM_GetDocument(count, words);
  return document ? &document->le : nullptr;
}

void makeCurrent(Revision *revision) {
  if (Document *document = VLM_ParentDOC(revision)) document->currentrevision = revision;
}

}  // namespace

Revision *VLM_CreateRevision(void *node, UndoCapture *capture) {
  List *revisions = revisionsOf(node);
  if (!revisions) return static_cast<Revision *>(SetErrorLP(vlmApp, ERR_INVALIDPARAMETER, 0, ERRSTR_INVALIDPARAMETER));
  auto *revision = static_cast<Revision *>(TV_CreateNode(vlmApp, sizeof(Revision), TAG_END));
  if (!revision) return nullptr;
  revision->node.nodetype = NODETYPE_REVISION;
  revision->kind = REVISION_MODIFIED;
  revision->date = TV_GetDate();
  revision->time = TV_GetTime();
  // Worked out before the revision joins the list, so that it is not measured against itself.
  nextVersion(revisions, revision->major, revision->minor);
  // Registered before it is inserted, so that VLM_DeleteRevision can undo both on the failure path
  // below. When the registering fails there is no entry, and freeing the node is enough.
  if (!revisionRegistry().add(revision)) {
    TV_FreeNode(revision);
    return nullptr;
  }
  if (!VLM_AddHNodeTail(node, revisions, revision, capture)) {
    VLM_DeleteRevision(revision, nullptr);
    return nullptr;
  }
  return revision;
}

// Applies whichever keywords are present and answers 1 if any was, even when the new value equals
// the old. Callers use this to decide whether the document has changed.
int32_t SetRevision(Revision *revision, int32_t count, char **words) {
  int32_t changed = 0;
  if (const char *description = keywordValue(count, words, "DESCRIPTION")) {
    setText(revision->description, description);
    changed = 1;
  }
  if (const char *user = keywordValue(count, words, "USER")) {
    setText(revision->user, user);
    changed = 1;
  }
  const int32_t version = TV_FindArg(count, words, "VERSION");
  // VERSION needs both numbers and then takes the place of BUMPMAJOR. The numbers are cut to 16
  // bits. BUMPMAJOR turns 1.4 into 2.0.
  if (version > 0 && version + 2 < count) {
    revision->major = static_cast<uint16_t>(TV_AtoI(words[version + 1]));
    revision->minor = static_cast<uint16_t>(TV_AtoI(words[version + 2]));
    changed = 1;
  } else if (TV_FindArg(count, words, "BUMPMAJOR") > 0) {
    ++revision->major;
    revision->minor = 0;
    changed = 1;
  }
  if (TV_FindArg(count, words, "CREATED") > 0) {
    revision->kind = REVISION_CREATED;
    changed = 1;
  } else if (TV_FindArg(count, words, "MODIFIED") > 0) {
    revision->kind = REVISION_MODIFIED;
    changed = 1;
  }
  return changed;
}

Revision *AddRevision(void *node, int32_t count, char **words) {
  // Passes no capture, so logging a revision cannot be undone.
  Revision *revision = VLM_CreateRevision(node, nullptr);
  if (revision) SetRevision(revision, count, words);
  return revision;
}

Revision *VLM_GetRevision(int32_t count, char **words) {
  if (const char *word = keywordValue(count, words, "REVISION")) {
    int32_t id = 0;
    // A REVISION word that is no live id answers null and does not fall back on the current
    // revision, so a script cannot change the wrong one by a mistyped id.
    return wholeNumber(word, id) && id > 0 ? revisionRegistry().live(static_cast<uint32_t>(id)) : nullptr;
  }
  if (!CurDocument) return nullptr;
  auto *current = static_cast<Revision *>(CurDocument->currentrevision);
  // The document's pointer is not cleared when a page or chapter takes its revision away, so it is
  // checked by address before it is used.
  return current && RevisionRegistry::inOpenDocument(current) ? current : nullptr;
}

// The caller must have taken the revision off its list. The capture is ignored: a deletion that
// can be undone goes through Cdelete_revision and its record. The registry is told first, because
// it reads the id from the node.
int32_t VLM_DeleteRevision(Revision *revision, UndoCapture *) {
  if (!revision) return 1;
  revisionRegistry().remove(revision);
  TV_FreeNode(revision);
  return 1;
}

int32_t Clog_revision(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  void *node = revisionTarget(count, words);
  if (!node) return 0;
  Revision *revision = AddRevision(node, count, words);
  if (!revision) return 0;
  makeCurrent(revision);
  // The id is what later commands pass as REVISION.
  return TV_SetCmdResultInt(vlmApp, static_cast<int32_t>(revision->id));
}

int32_t Cget_revisions(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  void *node = revisionTarget(count, words);
  if (!node) return 0;
  // Ids are listed in the order in which the revisions stand on the node, new ones being added at
  // the end.
  List *revisions = revisionsOf(node);
  return setListVariable(words[1], [revisions](MacroArray *array) {
    int32_t listed = 0;
    for (void *entry = TV_FirstNode(revisions); entry; entry = TV_NextNode(entry), ++listed)
      TV_AddMacroArrayInt(array, nullptr, static_cast<int32_t>(static_cast<Revision *>(entry)->id));
    return listed;
  });
}

int32_t Cset_revision(int32_t count, char **words) {
  Revision *revision = VLM_GetRevision(count, words);
  if (!revision) return SetError(vlmApp, ERR_NOREVISION, 0, ERRSTR_NOREVISION);
  makeCurrent(revision);
  return inStep(VLM_ParentDOC(revision), STR_UNDO_SETREVISION,
                [&](UndoCapture *) {
                  // The marks climb from the node that the revision belongs to, and only when one
                  // of the keywords set something.
                  if (SetRevision(revision, count, words)) VLM_PageChanged(revision->node.parent);
                })
             ? 1
             : 0;
}

int32_t Cget_revision(int32_t count, char **words) {
  Revision *revision = VLM_GetRevision(count, words);
  if (!revision) return SetError(vlmApp, ERR_NOREVISION, 0, ERRSTR_NOREVISION);
  makeCurrent(revision);
  // In this command the word after a keyword is not a value but the name of the script variable to
  // fill, and keywords left out are skipped.
  if (const char *name = keywordValue(count, words, "DESCRIPTION"))
    TV_SetMacroVarStr(vlmApp, name, nativeText(revision->description).c_str());
  if (const char *name = keywordValue(count, words, "VERSION")) {
    MacroArray *array = TV_BeginMacroArray(vlmApp);
    if (array) {
      TV_AddMacroArrayInt(array, "Major", revision->major);
      TV_AddMacroArrayInt(array, "Minor", revision->minor);
      TV_EndMacroArray(array);
      TV_SetMacroVarArray(vlmApp, name, array);
      TV_FreeMacroArray(array);
    }
  }
  if (const char *name = keywordValue(count, words, "TYPE"))
    TV_SetMacroVarStr(vlmApp, name, revision->kind == REVISION_CREATED ? "CREATED" : "MODIFIED");
  if (const char *name = keywordValue(count, words, "USER"))
    TV_SetMacroVarStr(vlmApp, name, nativeText(revision->user).c_str());
  return 1;
}

int32_t Cdelete_revision(int32_t count, char **words) {
  Revision *revision = VLM_GetRevision(count, words);
  if (!revision) return SetError(vlmApp, ERR_NOREVISION, 0, ERRSTR_NOREVISION);
  Document *document = VLM_ParentDOC(revision);
  UndoCapture *step = VLM_BeginUndoCapture(document, programText(STR_UNDO_DELETEREVISION));
  if (!step) return 0;
  auto *held = static_cast<RevisionRecord *>(VLM_AddToUndoCapture(step, undo_deleterevision, sizeof(RevisionRecord)));
  if (!held) {
    VLM_AbortUndoCapture(step);
    return 0;
  }
  // The record is made first so that nothing has been removed if it cannot be had. It stays empty
  // until the removal succeeds; otherwise dropping the aborted step would free a revision that is
  // still in its list.
  held->revision = nullptr;
  if (!VLM_RemoveHNode(revisionsOf(revision->node.parent), revision, step)) {
    VLM_AbortUndoCapture(step);
    return 0;
  }
  held->revision = revision;
  if (document->currentrevision == revision) document->currentrevision = nullptr;
  VLM_EndUndoCapture(step);
  return 1;
}

// ================================================================== walks

namespace {

// The key under which recursive_object hides the walk's context in its data list;
// recursive_textcallback looks it up again by the same key.
constexpr uint32_t kTextWalkTag = 0x80000002u;

int32_t recursive_objectcallback(Object *object, const TagItem *tags) {
  // The context travels in the event's data tag, written by recursive_object. Without it there is
  // nothing to report to, and the answer is 0.
  auto *context = reinterpret_cast<RecursiveContext *>(tagData(tags, OBJTAG_Data));
  if (!context) return 0;
  if (context->object) context->object(object, context->data);
  return 1;
}

int32_t recursive_textcallback(TextEdit *edit, const TagItem *tags) {
  auto *context = reinterpret_cast<RecursiveContext *>(tagData(tags, kTextWalkTag));
  if (!context) return 0;
  if (context->text) context->text(edit, context->data);
  return 1;
}

// Texts can lie in objects, so a walk that wants only texts has to visit the objects too.
bool wantsObjects(const RecursiveContext &context) { return context.object || context.text; }

void visitObjects(List *objects, RecursiveContext *context) {
  // The next node is read after the visit, so a callback must not remove or free the node it is
  // handed.
  for (void *node = TV_FirstNode(objects); node; node = TV_NextNode(node))
    recursive_object(static_cast<Object *>(node), context);
}

}  // namespace

RecursiveContext *VLM_InitRecursive(LayoutElement *root) {
  auto *context = static_cast<RecursiveContext *>(TV_MAlloc(vlmApp, sizeof(RecursiveContext)));
  // Clears all callbacks, so those the caller does not set are skipped by the walk.
  if (!context) return nullptr;
  *context = RecursiveContext{};
  context->root = context->current = root;
  return context;
}

void VLM_Recursive(RecursiveContext *context, void *data) {
  if (!context) return;
  context->data = data;
  if (context->root) recursive_layoutelement(context->root, context);
  // The context is freed even when there was no root to walk, so it serves one walk and must not
  // be used afterwards.
  TV_MFree(context);
}

void recursive_object(Object *object, RecursiveContext *context) {
  // Objects and texts are asked for by two separate events, objects first. The object's own kind
  // calls back for what it contains, so this code does not need to know the kinds. The tag lists
  // live on the stack and are good for the length of the call.
  if (context->object) {
    const TagItem tags[] = {{OBJTAG_Callback, reinterpret_cast<uintptr_t>(&recursive_objectcallback)},
                            {OBJTAG_Data, reinterpret_cast<uintptr_t>(context)},
                            {TAG_END, 0}};
    VLM_ObjectEventA(object, OBJEVENT_OBJECTCALLBACK, tags);
  }
  if (context->text) {
    // The kinds hand each text to the callback with the data tag list.
    const TagItem data[] = {{kTextWalkTag, reinterpret_cast<uintptr_t>(context)}, {TAG_END, 0}};
    const TagItem tags[] = {{OBJTAG_Callback, reinterpret_cast<uintptr_t>(&recursive_textcallback)},
                            {OBJTAG_Data, reinterpret_cast<uintptr_t>(data)},
                            {TAG_END, 0}};
    VLM_ObjectEventA(object, OBJEVENT_TEXTCALLBACK, tags);
  }
}

// Spreads come before their pages, pages before their objects.
void recursive_page(void *node, RecursiveContext *context) {
  // Serves spreads, pages and master-page pages alike: the two list functions find what the node
  // holds, and a spread leads to its pages through the recursion.
  if (context->page) context->page(node, context->data);
  for (void *page = TV_FirstNode(get_pghlisthandle(node)); page; page = TV_NextNode(page))
    recursive_page(page, context);
  if (wantsObjects(*context)) visitObjects(get_obhlisthandle(node), context);
}

void recursive_layoutelement(LayoutElement *element, RecursiveContext *context) {
  // Follows the walk down and is not set back after a sub-chapter, so it names the element entered
  // last.
  context->current = element;
  // The order within an element is fixed: the element, its articles, the pasteboard, the master
  // pages, the pages, and last the sub-chapters. What a callback answers is ignored, so it cannot
  // stop the walk.
  if (context->layoutelement) context->layoutelement(element, context->data);
  if (context->article || wantsObjects(*context)) {
    for (void *node = TV_FirstNode(element->articles); node; node = TV_NextNode(node)) {
      auto *article = static_cast<Article *>(node);
      if (context->article) context->article(article, context->data);
      if (!context->text) continue;
      // The TextEdit is made for this one call and freed right after it, so the callback must not
      // keep it. An article for which none can be made is passed over.
      if (TextEdit *edit = createtextedit_ARTICLE(article)) {
        context->text(edit, context->data);
        TV_MFree(edit);
      }
    }
  }
  if (wantsObjects(*context)) visitObjects(element->pasteboard, context);
  // Pages are also walked for the sake of their objects, even when no page callback is set; the
  // same test decides about the pages inside master pages.
  const bool pages = context->page || wantsObjects(*context);
  if (context->masterpage || pages) {
    for (void *node = TV_FirstNode(element->masterpages); node; node = TV_NextNode(node)) {
      if (context->masterpage) context->masterpage(node, context->data);
      if (!pages) continue;
      for (void *mpg = TV_FirstNode(static_cast<MasterPage *>(node)->mpgs); mpg; mpg = TV_NextNode(mpg))
        recursive_page(mpg, context);
    }
  }
  if (pages)
    for (void *node = TV_FirstNode(element->pages); node; node = TV_NextNode(node)) recursive_page(node, context);
  for (void *node = TV_FirstNode(element->chapters); node; node = TV_NextNode(node))
    recursive_layoutelement(static_cast<LayoutElement *>(node), context);
}

// ================================================================== lists

namespace {

constexpr uint8_t kIndentItem = 1;
constexpr uint16_t kIndentStep = 8;
constexpr uint16_t kElementIcon = 246, kSingleSidedIcon = 244, kDoubleSidedIcon = 245;
constexpr uint16_t kTreeIconWidth = 8, kMasterPageIconWidth = 10;
constexpr uint8_t kWantedRow = 1;
constexpr uint32_t kElementRowFlag = 1;  // an element heading among master-page rows

// The mask may span several bits, and all of them must be set; a master page with just some of
// them counts as single-sided.
bool isDoubleSided(const MasterPage &masterpage) { return (masterpage.flags & MPFLAG_SIDES) == MPFLAG_SIDES; }

uint16_t masterPageIcon(const MasterPage &masterpage) {
  return isDoubleSided(masterpage) ? kDoubleSidedIcon : kSingleSidedIcon;
}

NodeRecord iconItem(uint16_t icon, uint16_t width) {
  NodeRecord item{};
  item.type = NRTYPE_ICON;
  item.width = width;
  // Icon 0 gives an item without a picture but with its width, so the columns of a row stay in
  // place.
  item.value = icon ? reinterpret_cast<uintptr_t>(TV_GetIcon(vlmApp, icon)) : 0;
  return item;
}

NodeRecord textItem(const std::string &text, bool wanted) {
  NodeRecord item{};
  item.type = NRTYPE_TEXT;
  item.reserved1 = wanted ? kWantedRow : 0;
  // Stores the address of the characters and not a copy, so the string must live until addRow has
  // made the node. A temporary built within the same call to addRow lasts long enough; one from an
  // earlier statement would not.
  item.value = reinterpret_cast<uintptr_t>(text.c_str());
  return item;
}

// A row of a list: the items (copied into the node) and what it stands for.
bool addRow(List *list, std::vector<NodeRecord> items, void *standsFor, uint32_t flags = 0) {
  // An empty record ends the list of items. The vector is taken by value so that this can be added
  // without touching the caller's.
  items.push_back(NodeRecord{});
  void *row = TV_CreateNode(vlmApp, 0, NODEATTR_Record, items.data(), NODEATTR_UserData, standsFor, NODEATTR_Flags,
                            flags, TAG_END);
  if (!row) return false;
  TV_AddNodeTail(list, row);
  return true;
}

bool addTreeRow(List *list, LayoutElement *element, uint16_t level) {
  NodeRecord indent{};
  indent.type = kIndentItem;
  // Eight units per level: a chapter two levels down is set in by 16. The top row gets an empty
  // icon item instead of the chapter icon.
  indent.value = level * kIndentStep;
  const std::string name = nativeText(element->name);
  return addRow(list, {indent, level ? iconItem(kElementIcon, kTreeIconWidth) : iconItem(0, 0), textItem(name, false)},
                element);
}

int32_t rowOf(List *list, const void *wanted) {
  if (!wanted) return -1;
  // Rows count from 0 and are found by what they stand for, not by their text, so equal names do
  // not mislead it. Heading rows count as well.
  int32_t row = 0;
  for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node), ++row)
    if (reinterpret_cast<void *>(TV_GetNodeAttr(node, NODEATTR_UserData)) == wanted) return row;
  return -1;
}

void uplelist(List *list, LayoutElement *element, uint16_t level) {
  // The parent's row is added before the recursion, so each chapter is followed by its
  // sub-chapters.
  addTreeRow(list, element, level);
  for (void *node = TV_FirstNode(element->chapters); node; node = TV_NextNode(node))
    uplelist(list, static_cast<LayoutElement *>(node), static_cast<uint16_t>(level + 1));
}

// The master pages of one element, in rows from `first` on, sorted by name
// without case; a document's first master page, its default, stays first.
void sortMasterPageRows(List *list, LayoutElement *element, int32_t first) {
  // `first` is the row of the element's first master page. For a document with 4 of them in rows 1
  // to 4, the default in row 1 is left out and rows 2 to 4 are sorted. With fewer than two rows
  // left there is nothing to sort.
  int32_t count = TV_CountNodes(element->masterpages);
  if (typeOf(element) == NODETYPE_DOCUMENT && count > 0) {
    ++first;
    --count;
  }
  if (count >= 2) TV_SortListRange(list, SORT_ASCENDING, 0, first, first + count - 1);
}

void upmplist(List *list, LayoutElement *element, MasterPage *wanted) {
  // Goes up to the document before adding anything, so the rows run from the document down to the
  // element. Only the chain of parents is shown, not the chapters beside it.
  if (LayoutElement *parent = parentElement(element)) upmplist(list, parent, wanted);
  addRow(list, {iconItem(kElementIcon, kMasterPageIconWidth), textItem(nativeText(element->name), false)}, element,
         kElementRowFlag);
  // Counted after the heading is in, so the heading stays out of the range that is sorted.
  const int32_t first = TV_CountNodes(list);
  for (void *node = TV_FirstNode(element->masterpages); node; node = TV_NextNode(node)) {
    auto *masterpage = static_cast<MasterPage *>(node);
    addRow(list,
           {iconItem(masterPageIcon(*masterpage), kMasterPageIconWidth),
            textItem(nativeText(masterpage->name), masterpage == wanted)},
           masterpage);
  }
  sortMasterPageRows(list, element, first);
}

void uplayoutlist(List *list, LayoutElement *element, uint16_t level) {
  addTreeRow(list, element, level);
  const int32_t first = TV_CountNodes(list);
  for (void *node = TV_FirstNode(element->masterpages); node; node = TV_NextNode(node)) {
    auto *masterpage = static_cast<MasterPage *>(node);
    NodeRecord indent{};
    indent.type = kIndentItem;
    // One step deeper than the element's own row: at level 1 the chapter stands at 8 and its
    // master pages at 16.
    indent.value = level * kIndentStep + kIndentStep;
    addRow(
        list,
        {indent, iconItem(masterPageIcon(*masterpage), kTreeIconWidth), textItem(nativeText(masterpage->name), false)},
        masterpage);
  }
  // Sorted before the sub-chapters are added, while the master pages are still the last rows of
  // the list.
  sortMasterPageRows(list, element, first);
  for (void *node = TV_FirstNode(element->chapters); node; node = TV_NextNode(node))
    uplayoutlist(list, static_cast<LayoutElement *>(node), static_cast<uint16_t>(level + 1));
}

}  // namespace

int32_t update_lelist(List *list, LayoutElement *element) {
  if (!list) return -1;
  TV_ClearList(list);
  // Without an element the one shown in the current window is looked for, and its row becomes the
  // answer.
  if (!element && CurDWindow) element = CurDWindow->layoutelement;
  Document *document = VLM_ParentDOC(element);
  if (!document) return -1;
  // The list shows the whole document from its root, whichever chapter was given; the element
  // merely decides which row is answered.
  uplelist(list, &document->le, 0);
  return rowOf(list, element);
}

int32_t update_mplist(List *list, LayoutElement *element, MasterPage *masterpage) {
  if (!list) return -1;
  TV_ClearList(list);
  if (!element) return -1;
  // With no master page given, the document's first one, its default, is marked and looked for.
  if (!masterpage) {
    Document *document = VLM_ParentDOC(element);
    masterpage = document ? static_cast<MasterPage *>(TV_FirstNode(document->le.masterpages)) : nullptr;
  }
  upmplist(list, element, masterpage);
  return rowOf(list, masterpage);
}

int32_t update_layoutlist(List *list, LayoutElement *element, void *wanted) {
  if (!list) return -1;
  TV_ClearList(list);
  if (!element) return -1;
  // Starts at the element given and not at the document, so its row has no indent and chapters
  // outside it are not listed. `wanted` may be an element or a master page, as both kinds of row
  // keep their node.
  uplayoutlist(list, element, 0);
  return rowOf(list, wanted);
}
