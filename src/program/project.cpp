// Documents and chapters, the targets that script commands name and the
// textual paths they name them by.
#include <cstring>
#include <string>
#include <string_view>

#include "vellumet_internal.h"

using namespace talvenor::vlm;

namespace {

// Defaults of a new document.
constexpr uint16_t kPathFormNative = 5;
// Modes applied to both the chapter and the page numbering of a new document.
constexpr uint16_t kNumberingModes = NUMBERING_AUTOODD; // start AUTOODD, length AUTOMATIC
constexpr uint16_t kArabic = 1;
// In layout units, of which 1,828,800 make an inch: 1,828,800 / 8 = 228,600.
constexpr COORD kTransformOffset = 228600; // 1/8 inch
constexpr uint16_t kFullScale = 1000;

constexpr char kEscape = '\\';
// Parts the levels of an element path (document, chapter, chapter below it) and, in a master-page
// path, the name from the side word.
constexpr char kElementSeparator = ':';
// Parts the layout element from the item inside it, as in ":A~12" for page 12 of chapter A.
constexpr char kItemSeparator = '~';
// Room for the longest 32-bit number, "-2147483648": 11 characters and the closing NUL.
constexpr size_t kDecimalSize = 12;

// ---------------------------------------------------------- path syntax

// The position of the first `separator` not escaped with a backslash, or
// npos.
size_t findUnescaped(std::string_view text, char separator) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == kEscape) {
      // Steps over the escaped character as well, so it is never taken for a separator: in
      // "a\:b:c" the colon at 2 is passed and 4 is returned.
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
    // The bound leaves a final backslash in place: "a\:b" becomes "a:b", while "a\" stays as it
    // is.
    if (text[i] == kEscape && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

// The inverse of unescape. The three characters with a meaning in paths get a backslash, so
// "a:b~c" becomes "a\:b\~c" and findUnescaped sees no separator in it. Names must pass through
// here before they are joined into a path.
std::string escape(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == kElementSeparator || c == kEscape || c == kItemSeparator) out += kEscape;
    out += c;
  }
  return out;
}

// A name as it may stand in a path, converted to native text first and then escaped; a name that
// cannot be converted gives an empty string.
std::string escapedName(const VStr64 &name) {
  char native[VSTR_NAMESIZE * 8 + 1];
  return nativeName(name, native, sizeof native) ? escape(native) : std::string();
}

// Turns a path into a string of the toolkit, the form in which the path builders hand out their
// results; the receiver owns it and releases it with TV_FreeString.
char *duplicate(const std::string &text) { return TV_DuplicateString(vlmApp, text.c_str()); }

// Page numbers in paths: 0 becomes 1, anything above 9,999 (negative
// numbers read as unsigned) becomes 9,999.
int32_t clampedPageNumber(const char *text) {
  const int32_t value = TV_AtoI(text);
  if (value == 0) return PAGE_FIRST;
  if (value < 0 || value > PAGE_LAST) return PAGE_LAST;
  return value;
}

// Reads a side word in either case. The length is compared first because a view has no closing NUL
// and because a longer word such as "LEFTOVER" must not match on its first four letters. 0 means
// no side, which VLM_GetArgMPG turns into an error.
int16_t sideOfWord(std::string_view word) {
  if (word.size() == 4 && TV_strnicmp(word.data(), "LEFT", 4) == 0) return SIDE_LEFT;
  if (word.size() == 6 && TV_strnicmp(word.data(), "CENTER", 6) == 0) return SIDE_CENTER;
  if (word.size() == 5 && TV_strnicmp(word.data(), "RIGHT", 5) == 0) return SIDE_RIGHT;
  return 0;
}

// The counterpart of sideOfWord for building paths; a side that is neither left nor center is
// written as RIGHT.
const char *wordOfSide(uint16_t side) {
  if (side == SIDE_LEFT) return "LEFT";
  if (side == SIDE_CENTER) return "CENTER";
  return "RIGHT";
}

// ------------------------------------------------------------ the tree

LayoutElement *currentElement(Document *document) {
  // A document without a current element is treated as being on its own root element.
  return document->currentle ? document->currentle : &document->le;
}

// The layout element that names no chapter means: the current document's
// current one.
LayoutElement *currentElementOrError() {
  if (!CurDocument) return static_cast<LayoutElement *>(SetErrorLP(vlmApp, ERR_NOCHAPTER, 0, ERRSTR_NOCHAPTER));
  return currentElement(CurDocument);
}

// The search starts at the head of the list, where VLM_CreateDocument puts new documents, and the
// first match wins when two share a name.
Document *documentNamed(const std::string &name) {
  for (void *node = TV_FirstNode(gd->documents); node; node = TV_NextNode(node))
    if (sameName(static_cast<Document *>(node)->le.name, name.c_str())) return static_cast<Document *>(node);
  return nullptr;
}

// A child chapter by name; the empty name means the first child.
LayoutElement *chapterNamed(LayoutElement *parent, const std::string &name) {
  // Looks at direct children only; getlehandle reaches deeper chapters by calling this once for
  // each level of the path.
  for (void *node = TV_FirstNode(parent->chapters); node; node = TV_NextNode(node))
    if (name.empty() || sameName(static_cast<Chapter *>(node)->le.name, name.c_str()))
      return static_cast<LayoutElement *>(node);
  return nullptr;
}

// ------------------------------------------------------------ pages

// A window's page: its master-page page while it shows one, else its page
// of that number, made when missing.
void *pageOfWindow(DWindow *window) {
  // A negative number marks the master-page case and must be caught first: VLM_AutoPage takes its
  // number as an ordinary page of the element.
  if (window->pagenumber < 0) return window->currentpage;
  return VLM_AutoPage(window->layoutelement, window->pagenumber, nullptr);
}

// The same rule as pageOfWindow, applied to the document's own current page and element when no
// window is involved.
void *pageOfDocument(Document *document) {
  if (document->currentpagenumber < 0) return document->currentpage;
  return VLM_AutoPage(currentElement(document), document->currentpagenumber, nullptr);
}

// ------------------------------------------------------------ documents

void freeObjects(List *objects) {
  // The objects go before the list, since deleteObjects still needs it to reach them.
  deleteObjects(objects);
  TV_FreeList(objects);
}

// Takes each master page off the list before destroying it, so the loop never follows a link out
// of freed memory.
void freeMasterPages(List *masterpages) {
  while (auto *masterpage = static_cast<MasterPage *>(TV_RemoveNodeHead(masterpages))) {
    for (void *mpg = TV_FirstNode(masterpage->mpgs); mpg; mpg = TV_NextNode(mpg)) {
      freeObjects(static_cast<MPG *>(mpg)->objects);
      // Cleared so that destroy_masterpage does not come upon a list that is already freed.
      static_cast<MPG *>(mpg)->objects = nullptr;
    }
    destroy_masterpage(masterpage);
  }
  TV_FreeList(masterpages);
}

// Handles single pages and spreads alike, telling them apart by the node type at the start of
// both. A spread's own pages are freed by recursion before its objects and before the spread
// itself. Freed lists are set to null because destroy_page is still given the node afterwards.
void freePages(List *pages) {
  while (void *node = TV_RemoveNodeHead(pages)) {
    if (static_cast<TreeNode *>(node)->nodetype == NODETYPE_SPREAD) {
      auto *spread = static_cast<Spread *>(node);
      freePages(spread->pages);
      spread->pages = nullptr;
      freeObjects(spread->objects);
      spread->objects = nullptr;
    } else {
      freeObjects(static_cast<Page *>(node)->objects);
      static_cast<Page *>(node)->objects = nullptr;
    }
    destroy_page(node);
  }
  TV_FreeList(pages);
}

// The anchored and container lists are released as lists only, without deleteObjects, unlike the
// object lists of pages and master pages.
void freeArticles(List *articles) {
  while (auto *article = static_cast<Article *>(TV_RemoveNodeHead(articles))) {
    TV_FreeList(article->anchored);
    TV_FreeList(article->containers);
    TV_MHFree(article->text);
    TV_FreePath(article->linkpath);
    TV_FreeString(article->linkformat);
    TV_FreeNode(article);
  }
  TV_FreeList(articles);
}

// Frees an element from the leaves up: child chapters with all they hold, then its own lists and
// strings, and the node last, as every list hangs from it. VLM_DeleteDocument passes the root
// element inside a Document, so freeing the node there frees the document; this needs le to stay
// the first member of Document.
void freeElement(LayoutElement *element) {
  while (auto *chapter = static_cast<LayoutElement *>(TV_RemoveNodeHead(element->chapters))) freeElement(chapter);
  TV_FreeList(element->chapters);
  TV_FreeList(element->revisions);
  freeArticles(element->articles);
  TV_FreeList(element->styletags);
  TV_FreeList(element->variables);
  freeMasterPages(element->masterpages);
  freePages(element->pages);
  freeObjects(element->pasteboard);
  TV_FreePath(element->filepath);
  TV_FreeString(element->filtername);
  TV_FreeNode(element);
}

}  // namespace

// -------------------------------------------------------------- keywords

const char *talvenor::vlm::keywordValue(int32_t count, char **words, const char *keyword) {
  // A match at index 0 does not count, nor does a keyword with nothing after it: with three words
  // and PAGE at 1 the value is words[2], but with two words 1 + 1 < 2 fails and the answer is
  // null.
  const int32_t at = TV_FindArg(count, words, keyword);
  return at > 0 && at + 1 < count ? words[at + 1] : nullptr;
}

// Tells whether the keyword is followed by at least the given number of words. With two values and
// the keyword at 1, there must be four words, since 1 + 2 < 4.
bool talvenor::vlm::hasKeyword(int32_t count, char **words, const char *keyword, int32_t values) {
  const int32_t at = TV_FindArg(count, words, keyword);
  return at > 0 && at + values < count;
}

// ------------------------------------------------------------- documents

// The document with its lists, its numbering, the current view on itself,
// the transform defaults and its print and PDF settings, at the head of the
// document list and named. Making its name unique among the open documents,
// the display library's tables and the index, contents and figure settings
// come with the documents.
// STAND-IN: documents
Document *VLM_CreateDocument(void) {
  auto *document = static_cast<Document *>(TV_CreateNode(vlmApp, sizeof(Document), TAG_END));
  if (!document) return nullptr;
  LayoutElement &le = document->le;
  le.node.nodetype = NODETYPE_DOCUMENT;
  for (List **list : {&le.chapters, &le.revisions, &le.articles, &le.styletags, &le.variables, &le.masterpages,
                      &le.pages, &le.pasteboard, &document->windows, &document->undolist, &document->redolist,
                      &document->textselections})
    *list = TV_CreateList(vlmApp, TAG_END);
  le.flags = LEFLAG_NAMEFOLLOWSFILE;
  le.pathform = kPathFormNative;
  if (gd) VLM_CopyPrintSettings(&document->print, &gd->printdefaults);
  VLM_DefaultPDFSettings(&document->pdf);
  for (NumberingSettings *numbering : {&le.chapternumbering, &le.pagenumbering}) {
    numbering->modes = kNumberingModes;
    numbering->start = 1;
    numbering->format = kArabic;
  }
  // Read once, so that all five stamps of a new document are equal.
  const uint32_t date = TV_GetDate(), time = TV_GetTime();
  document->createddate = document->modifieddate = document->loadeddate = document->saveddate =
      document->printeddate = date;
  document->createdtime = document->modifiedtime = document->loadedtime = document->savedtime =
      document->printedtime = time;
  // The view starts on the document itself; currentElement and itemPrefix compare against this
  // pointer.
  document->currentle = &le;
  document->currentpagenumber = 1;
  document->refreshmode = gd->refreshmode;
  document->lockanswer = -1;
  TransformSettings &transform = document->transform;
  transform.copies = 1;
  transform.offsetx = transform.offsety = kTransformOffset;
  transform.scalex = transform.scaley = kFullScale;
  transform.infront = 1;
  VLM_DefaultFillStrokeEdit(&transform.fadeto);
  // Linked in before the selection is made, because the failure path below goes through
  // VLM_DeleteDocument, which takes the document off this list.
  TV_AddNodeHead(gd->documents, document);
  document->selection = VLM_CreateOBList();
  if (!document->selection) {
    VLM_DeleteDocument(document);
    return nullptr;
  }
  setName(le.name, programText(STR_DOCUMENTNAME));
  return document;
}

// The document's windows close, its undo steps (with the objects they
// keep) and its selection go, then its tree, objects deleted through their
// kinds. The text selections with what they hold come with the documents.
// STAND-IN: documents
int32_t VLM_DeleteDocument(Document *document) {
  if (!document) return 0;
  // Unlinked first, so that documentNamed no longer finds a document that is being taken apart.
  TV_RemoveNode(document);
  VLM_DeletePrintPrefs(document);
  while (auto *window = static_cast<DWindow *>(TV_FirstNode(document->windows))) VLM_DWindowClose(window);
  TV_FreeList(document->windows);
  VLM_ClearUndo(document);
  // The open group is held by its own pointer, so it is released separately from the steps
  // VLM_ClearUndo handles.
  if (document->opengroup) VLM_FreeUndo(document->opengroup);
  document->opengroup = nullptr;
  TV_FreeList(document->undolist);
  TV_FreeList(document->redolist);
  VLM_FreeOBList(document->selection);
  document->selection = nullptr;
  TV_FreeList(document->textselections);
  TV_MHFree(document->commandcapture);
  TV_MHFree(document->commanddefaults);
  TV_MHFree(document->styletagcapture);
  // The current window is dropped together with the current document, since the windows were
  // closed above and the pointer must not outlive them.
  if (CurDocument == document) {
    CurDocument = nullptr;
    CurDWindow = nullptr;
  }
  // Has to come last: it frees the memory of the document itself, and no field may be read after
  // it.
  freeElement(&document->le);
  return 1;
}

// Records a change. The step from unchanged to changed sets both times, marks the windows and asks
// for a menu refresh; later calls only move the last time. Changes at 100 and 160 leave
// firstchange at 100 and lastchange at 160. No document is not an error and answers 1.
int32_t VLM_DocumentChanged(Document *document) {
  if (!document) return 1;
  const uint32_t now = TV_GetTime();
  if (document->le.status & NODE_CHANGED) {
    // Fills in the first time again if it was reset to zero while the document stayed marked.
    if (!document->firstchange) document->firstchange = now;
    document->lastchange = now;
    return 1;
  }
  document->le.status |= NODE_CHANGED;
  document->firstchange = document->lastchange = now;
  // Reached only while NODE_CHANGED was still clear, so the windows are not told again at every
  // edit. Code that clears the flag makes the next change run this part once more.
  for (void *node = TV_FirstNode(document->windows); node; node = TV_NextNode(node))
    TV_SetWindowAttr(static_cast<DWindow *>(node)->window, WINATTR_Modified, 1, TAG_END);
  RefreshFlags |= REFRESH_MENUS;
  return 1;
}

// Marks the node and everything above it changed, up to its document;
// objects and articles on the way carry no mark of their own.
int32_t VLM_PageChanged(void *node) {
  // The node type has to be right at each level, as it alone decides which structure the node is
  // cast to; the mark is in flags for pages and master pages but in status for layout elements.
  for (auto *tree = static_cast<TreeNode *>(node); tree; tree = static_cast<TreeNode *>(tree->parent)) {
    switch (tree->nodetype) {
      case NODETYPE_MPG: reinterpret_cast<MPG *>(tree)->flags |= NODE_CHANGED; break;
      case NODETYPE_SPREAD: reinterpret_cast<Spread *>(tree)->flags |= NODE_CHANGED; break;
      case NODETYPE_PAGE: reinterpret_cast<Page *>(tree)->flags |= NODE_CHANGED; break;
      case NODETYPE_MASTERPAGE: reinterpret_cast<MasterPage *>(tree)->flags |= NODE_CHANGED; break;
      case NODETYPE_CHAPTER: reinterpret_cast<LayoutElement *>(tree)->status |= NODE_CHANGED; break;
      // The document ends the climb, as its times, windows and menus need more than a flag. A
      // branch not attached to a document just runs out of parents and also answers 1.
      case NODETYPE_DOCUMENT: return VLM_DocumentChanged(reinterpret_cast<Document *>(tree));
      default: break;
    }
  }
  return 1;
}

// --------------------------------------------------------------- targets

LayoutElement *getlehandle(const char *path) {
  // A null path and an empty one differ: null gives the current element, which may be a chapter,
  // while "" gives the current document's root element.
  if (!path) return currentElementOrError();
  const std::string_view text(path);
  size_t end = findUnescaped(text, kElementSeparator);
  const std::string first = unescape(text.substr(0, end));
  LayoutElement *element = nullptr;
  // An empty first part stands for the current document, so ":A" is chapter A in it. This is the
  // form buildlepath writes.
  if (first.empty())
    element = CurDocument ? &CurDocument->le : nullptr;
  else if (Document *document = documentNamed(first))
    element = &document->le;
  // One level for each turn; a level that is not found makes element null and ends the walk. For
  // "Doc:A:B", end is 3, the rest "A:B" has its colon at 1, so end becomes 3 + 1 + 1 = 5, and the
  // next turn reads "B".
  while (element && end != std::string_view::npos) {
    const std::string_view rest = text.substr(end + 1);
    const size_t next = findUnescaped(rest, kElementSeparator);
    element = chapterNamed(element, unescape(rest.substr(0, next)));
    // The colon was found relative to the rest, which begins at end + 1, and is turned back into a
    // position in the whole text.
    end = next == std::string_view::npos ? next : end + 1 + next;
  }
  if (!element) return static_cast<LayoutElement *>(SetErrorLP(vlmApp, ERR_NOCHAPTER, 0, ERRSTR_NOCHAPTER));
  return element;
}

// DOCUMENT is looked at before WINDOW; with neither, the current document is meant.
Document *VLM_GetDocument(int32_t count, char **words) {
  Document *candidate = CurDocument;
  if (const char *value = keywordValue(count, words, "DOCUMENT")) {
    const std::string_view text(value);
    const size_t colon = findUnescaped(text, kElementSeparator);
    // A document is named alone here: a value with an unescaped colon is a chapter path and is
    // refused.
    if (colon != std::string_view::npos)
      return static_cast<Document *>(SetErrorLP(vlmApp, ERR_NODOCUMENT, 0, ERRSTR_NODOCUMENT));
    const std::string name = unescape(text);
    // An empty name leaves the current document as the candidate.
    if (!name.empty()) candidate = documentNamed(name);
  } else if (keywordValue(count, words, "WINDOW")) {
    if (DWindow *window = VLM_GetWindow(count, words)) candidate = window->document;
  }
  if (!candidate) return static_cast<Document *>(SetErrorLP(vlmApp, ERR_NODOCUMENT, 0, ERRSTR_NODOCUMENT));
  return candidate;
}

// Finds the window named by WINDOW, else the current one. The value is a window name, or an
// element path, '~' and a window name; without the path the current document's windows are
// searched.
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
    LayoutElement *element = getlehandle(std::string(text.substr(0, tilde)).c_str());
    if (!element) return nullptr;
    // Only the document counts, so a path to a chapter searches all windows of the document it
    // belongs to.
    document = VLM_ParentDOC(element);
    view = text.substr(tilde + 1);
  } else if (!document) {
    return static_cast<DWindow *>(SetErrorLP(vlmApp, ERR_NODOCUMENT, 0, ERRSTR_NODOCUMENT));
  }
  const std::string name = unescape(view);
  // Nothing after the '~' means the document's first window; names are compared without regard to
  // case.
  for (void *node = TV_FirstNode(document->windows); node; node = TV_NextNode(node))
    if (name.empty() || TV_stricmp(static_cast<DWindow *>(node)->name, name.c_str()) == 0)
      return static_cast<DWindow *>(node);
  return static_cast<DWindow *>(SetErrorLP(vlmApp, ERR_NOWINDOW, 0, ERRSTR_NOWINDOW));
}

// Reads "element~number", a number alone, or nothing. The element is both input and output: a
// value preset by the caller is kept when the text names none, so it must be set or null on entry.
// Answers 0 after an error.
int32_t VLM_GetArgPageNumber(const char *text, LayoutElement **element, int32_t *number) {
  const std::string_view value(text ? text : "");
  const size_t tilde = findUnescaped(value, kItemSeparator);
  if (tilde != std::string_view::npos) {
    *element = getlehandle(std::string(value.substr(0, tilde)).c_str());
    if (!*element) return 0;
    *number = clampedPageNumber(std::string(value.substr(tilde + 1)).c_str());
    return 1;
  }
  // An empty text means the current page, the window's before the document's; its number is taken
  // as it stands, without clamping.
  if (value.empty()) {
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

int32_t VLM_GetPageNumber(int32_t count, char **words, LayoutElement **element, int32_t *number) {
  *element = nullptr;
  // The element was cleared just before, so a PAGE value without '~' refers to the current element
  // and not to something left by the caller.
  if (const char *value = keywordValue(count, words, "PAGE")) return VLM_GetArgPageNumber(value, element, number);
  DWindow *window = CurDWindow;
  if (keywordValue(count, words, "WINDOW")) {
    window = VLM_GetWindow(count, words);
    if (!window) return 0;
  }
  // Negative numbers are turned away, as they stand for a master page. A window showing one leads
  // to the error below and does not fall back to the document, which is asked only when there is
  // no window.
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

// Reads a master-page path in its short and long forms: "LEFT", "Master:LEFT" or ":A~Master:LEFT".
// These are the forms VLM_BuildMPGPath writes.
MPG *VLM_GetArgMPG(const char *text) {
  const std::string_view value(text ? text : "");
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
    // With only a side given, the master page is the document's current one, else the first of the
    // document, even if the element is a chapter.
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
  // While the number is negative, currentpage holds a master-page page, hence the cast. This has
  // to precede VLM_GetPageNumber, which gives an error for negative numbers.
  if (CurDocument->currentpagenumber < 0) return static_cast<MPG *>(CurDocument->currentpage);
  LayoutElement *element = nullptr;
  int32_t number = 0;
  if (!VLM_GetPageNumber(count, words, &element, &number)) return nullptr;
  // An ordinary page leads to its master page first, and then to the side on which the page falls.
  MasterPage *masterpage = VLM_FindPageMasterPage(element, number, nullptr, nullptr);
  if (!masterpage) return nullptr;
  return VLM_SearchMPG(masterpage, VLM_GetPageSide(element, number, masterpage));
}

// MPG goes before PAGE, and PAGE before WINDOW. The result can be a page or a master-page page, so
// callers have to look at its node type before casting it.
void *VLM_GetPage(int32_t count, char **words) {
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

// The parent named by MPG, PAGE, WINDOW or OBJECTID, else the current
// window's or document's current container or page.
void *VLM_GetObjectParent(int32_t count, char **words) {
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
    // An object can itself be the parent, so the answer is not necessarily a page.
    if (const char *id = keywordValue(count, words, "OBJECTID")) {
      if (Object *object = objectOfId(id)) return object;
      return SetErrorLP(vlmApp, ERR_NOOBJECT, 0, ERRSTR_NOOBJECT);
    }
  }
  // The active layer counts only for the current window; one named with WINDOW gives its page. The
  // document's container is considered only without a window.
  if (CurDWindow) return CurDWindow->activelayer ? CurDWindow->activelayer : pageOfWindow(CurDWindow);
  if (!CurDocument) return nullptr;
  if (CurDocument->currentcontainer) return CurDocument->currentcontainer;
  return pageOfDocument(CurDocument);
}

// ----------------------------------------------------------------- paths

char *buildlepath(LayoutElement *element) {
  // Climbs from the element and puts each name in front, stopping at the document, whose name is
  // left out: chapter B within A gives ":B" and then ":A:B", and a document gives "". Read back by
  // getlehandle, the path is therefore taken from the current document.
  std::string path;
  for (LayoutElement *level = element; level && level->node.nodetype == NODETYPE_CHAPTER;
       level = static_cast<LayoutElement *>(level->node.parent))
    path.insert(0, kElementSeparator + escapedName(level->name));
  return duplicate(path);
}

namespace {

// The prefix of an item's path: its layout element's path and '~', when a
// full path is asked for or the element is not the current one.
std::string itemPrefix(LayoutElement *element, uint16_t full) {
  Document *document = VLM_ParentDOC(element);
  // Only the value 1 forces the full form. An empty prefix is enough for the current element,
  // because the readers assume that element when there is no '~'.
  if (full != 1 && document && currentElement(document) == element) return {};
  char *path = buildlepath(element);
  std::string prefix = path ? std::string(path) + kItemSeparator : std::string();
  TV_FreeString(path);
  return prefix;
}

}  // namespace

// Page 12 gives "12" in the current element and ":A~12" in chapter A when that is not current or a
// full path is asked for. The caller frees the string.
char *VLM_BuildPagePath(LayoutElement *element, int32_t number, uint16_t full) {
  char decimal[kDecimalSize];
  TV_ItoA(number, decimal);
  return duplicate(itemPrefix(element, full) + decimal);
}

char *VLM_BuildMPGPath(MPG *mpg, uint16_t full) {
  if (!mpg) return nullptr;
  auto *masterpage = static_cast<MasterPage *>(mpg->node.parent);
  const char *side = wordOfSide(mpg->side);
  Document *document = VLM_ParentDOC(masterpage);
  // The side alone is enough for the document's current master page, as VLM_GetArgMPG fills in
  // that one when there is no colon.
  if (full != 1 && document && document->currentmasterpage == masterpage) return duplicate(side);
  auto *element = static_cast<LayoutElement *>(masterpage->node.parent);
  // Only the name is escaped; the colon before the side has to stay a separator for VLM_GetArgMPG
  // to split on.
  return duplicate(itemPrefix(element, full) + escapedName(masterpage->name) + kElementSeparator + side);
}
