// Command targets and textual paths: the documents, chapters, master pages,
// pages and windows that script commands name, and the paths they name them
// by.

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "styles/styles.h"
#include "windows/windows.h"

using namespace talvenor::vlm;
using namespace talvenor::vlm::documents;

namespace {

// Limits of what the finders read.
constexpr size_t kDocumentNameLimit = 63;
// Measured on the raw text, backslashes included, so a part with escapes may name fewer characters
// than a plain one. 255 characters pass and 256 are refused.
constexpr size_t kPathPartLimit = 255;

constexpr char kEscape = '\\';
constexpr char kElementSeparator = ':';
constexpr char kItemSeparator = '~';
// Room for any int32_t in decimal: "-2147483648" is 11 characters, plus the terminator.
constexpr size_t kDecimalSize = 12;

// ---------------------------------------------------------- path syntax

// The position of the first `separator` not escaped with a backslash, or
// npos.
size_t findUnescaped(std::string_view text, char separator) {
  // Given "Sec\:1:x" and ':', the backslash at 3 hides the colon at 4, and the result is 6.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == kEscape) {
      // Backslash and next character are passed over as a pair, so after two backslashes a
      // separator counts again. A backslash at the very end moves i past the size and the loop
      // stops.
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
    // Without the bound check a trailing backslash would read past the end of the view; with it,
    // the backslash itself is copied.
    if (text[i] == kEscape && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

// The inverse of unescape. Both separators are escaped whatever kind of path the name goes into,
// so "Re~port" becomes "Re\~port" and reads back as one name.
std::string escape(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == kElementSeparator || c == kEscape || c == kItemSeparator) out += kEscape;
    out += c;
  }
  return out;
}

std::string escapedName(const VStr64 &name) { return escape(nativeText(name)); }

// The Build functions hand out what this allocates, so their caller owns the string and releases
// it with TV_FreeString.
char *duplicate(const std::string &text) { return TV_DuplicateString(vlmApp, text.c_str()); }

// A page number in a path or a PAGE word: decimal digits, 0 taken as 1 and
// anything above 9,999 as 9,999. A sign or any other word is error 2: read
// as a number it would name a page nobody asked for, and commands make the
// page they are given.
bool readPageNumber(std::string_view text, int32_t *number) {
  // An empty text must be refused by itself, because all_of is true for an empty range.
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    SetError(vlmApp, ERR_INVALIDPARAMETER, 0, ERRSTR_INVALIDPARAMETER);
    return false;
  }
  // Leading zeros go first so that the length alone tells the size of the number: "0012" becomes
  // "12", and "000" has no digit left.
  const size_t digits = text.find_first_not_of('0');
  const std::string_view value = digits == std::string_view::npos ? std::string_view() : text.substr(digits);
  // Testing the length before converting keeps long input from overflowing: at most four digits
  // reach TV_AtoI. So "000" gives PAGE_FIRST, "0012" gives 12 and "12345" gives PAGE_LAST.
  if (value.empty())
    *number = PAGE_FIRST;
  else if (value.size() > 4)
    *number = PAGE_LAST;
  else
    *number = std::clamp<int32_t>(TV_AtoI(std::string(value).c_str()), PAGE_FIRST, PAGE_LAST);
  return true;
}

// The length is compared first, so "LEFTX" or "LEF" is no side, and the bounded comparison never
// reads past a view that has no terminator. 0 means no side word.
int16_t sideOfWord(std::string_view word) {
  if (word.size() == 4 && TV_strnicmp(word.data(), "LEFT", 4) == 0) return SIDE_LEFT;
  if (word.size() == 6 && TV_strnicmp(word.data(), "CENTER", 6) == 0) return SIDE_CENTER;
  if (word.size() == 5 && TV_strnicmp(word.data(), "RIGHT", 5) == 0) return SIDE_RIGHT;
  return 0;
}

// These are the words sideOfWord reads, so a built path can be read back. Any value other than the
// first two comes out as "RIGHT".
const char *wordOfSide(uint16_t side) {
  if (side == SIDE_LEFT) return "LEFT";
  if (side == SIDE_CENTER) return "CENTER";
  return "RIGHT";
}

// Every level up to the document is checked, because a chapter below a deleted one is still listed
// by its own parent. For the document itself the loop does not run and the answer is true.
bool attached(LayoutElement *element) {
  for (LayoutElement *level = element; isChapter(level); level = parentElement(level))
    if (!isListed(parentElement(level)->chapters, level)) return false;
  return true;
}

// The element commands address when they name none; one that left the
// tree gives way to the document.
LayoutElement *currentElement(Document *document) {
  // The reset is stored, so even a caller that only builds a path may change the document here.
  // attached reads the chapter, so a removed one must still be in memory at this point.
  if (document->currentle && !attached(document->currentle)) document->currentle = nullptr;
  // Never null: the document's own element is the fallback.
  return document->currentle ? document->currentle : &document->le;
}

Document *noDocument() { return static_cast<Document *>(SetErrorLP(vlmApp, ERR_NODOCUMENT, 0, ERRSTR_NODOCUMENT)); }

// The layout element that names no chapter means: the current document's
// current one.
LayoutElement *currentElementOrError() {
  // With no current document the error set is the one for a missing chapter, the same as for a
  // path that leads nowhere.
  if (!CurDocument) return noChapter();
  return currentElement(CurDocument);
}

// Expects a name already unescaped. It sets no error, so each caller reports the failure in its
// own terms.
Document *documentNamed(const std::string &name) {
  for (void *node = TV_FirstNode(gd->documents); node; node = TV_NextNode(node))
    if (sameName(static_cast<Document *>(node)->le.name, name.c_str())) return static_cast<Document *>(node);
  return nullptr;
}

// A child chapter by name; the empty name means the first child.
LayoutElement *chapterNamed(LayoutElement *parent, const std::string &name) {
  for (void *node = TV_FirstNode(parent->chapters); node; node = TV_NextNode(node))
    if (name.empty() || sameName(static_cast<Chapter *>(node)->le.name, name.c_str()))
      return static_cast<LayoutElement *>(node);
  return nullptr;
}

// ------------------------------------------------------------ pages

// A window's page: its master-page page while it shows one, else its page
// of that number, made when missing.
void *pageOfWindow(DWindow *window) {
  // A negative page number marks a window or document that shows a master-page page; there is then
  // no number to look up, and the stored pointer is the answer.
  if (window->pagenumber < 0) return window->currentpage;
  return VLM_AutoPage(window->layoutelement, window->pagenumber, nullptr);
}

// The rule of pageOfWindow for a document without a window. The number is looked up in the current
// element, which may be a chapter.
void *pageOfDocument(Document *document) {
  if (document->currentpagenumber < 0) return document->currentpage;
  return VLM_AutoPage(currentElement(document), document->currentpagenumber, nullptr);
}

}  // namespace

// =============================================================== targets

LayoutElement *getlehandle(const char *path) {
  // Null and empty differ: null means the current element, while "" means the current document
  // itself, even when one of its chapters is current.
  if (!path) return currentElementOrError();
  const std::string_view text(path);
  size_t end = findUnescaped(text, kElementSeparator);
  const std::string_view firstPart = text.substr(0, end);
  if (firstPart.size() > kPathPartLimit) return noChapter();
  const std::string first = unescape(firstPart);
  LayoutElement *element = nullptr;
  // A path that starts with a colon is relative to the current document: ":Two:Sec\:1" has an
  // empty first part, then the chapters "Two" and "Sec:1". Without a current document it names
  // nothing.
  if (first.empty())
    element = CurDocument ? &CurDocument->le : nullptr;
  else if (Document *document = documentNamed(first))
    element = &document->le;
  // `end` is the offset in the whole text of the colon before the next part. In "Book:Two:One" it
  // starts at 4; the rest is "Two:One" with its colon at 3, so the new end is 4 + 1 + 3 = 8. A
  // trailing colon leaves an empty part, which picks the first child.
  while (element && end != std::string_view::npos) {
    const std::string_view rest = text.substr(end + 1);
    const size_t next = findUnescaped(rest, kElementSeparator);
    const std::string_view part = rest.substr(0, next);
    // A part over the limit becomes null just like an unknown name, which ends the loop and gives
    // one error for both.
    element = part.size() > kPathPartLimit ? nullptr : chapterNamed(element, unescape(part));
    end = next == std::string_view::npos ? next : end + 1 + next;
  }
  if (!element) return noChapter();
  return element;
}

// DOCUMENT is looked at before WINDOW, and without either the current document is the answer. An
// empty DOCUMENT value also leaves the current one in place.
Document *VLM_GetDocument(int32_t count, char **words) {
  Document *candidate = CurDocument;
  if (const char *value = keywordValue(count, words, "DOCUMENT")) {
    const std::string_view text(value);
    if (text.size() > kDocumentNameLimit) return noDocument();
    // The value is a name and not a path, so a bare colon is refused: "A:B" fails even when a
    // document has that name, while "A\:B" finds it.
    if (findUnescaped(text, kElementSeparator) != std::string_view::npos) return noDocument();
    const std::string name = unescape(text);
    // The result replaces the candidate even when it is null. An unknown name therefore ends in an
    // error and does not quietly select the current document.
    if (!name.empty()) candidate = documentNamed(name);
  } else if (keywordValue(count, words, "WINDOW")) {
    if (DWindow *window = VLM_GetWindow(count, words)) candidate = window->document;
  }
  if (!candidate) return noDocument();
  return candidate;
}

// CHAPTER goes before DOCUMENT, and DOCUMENT before WINDOW. DOCUMENT gives the document's own
// element, whatever chapter is current in it.
LayoutElement *VLM_GetLayoutElement(int32_t count, char **words) {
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
    // "Book:One~Cover" splits into the element path "Book:One" and the name "Cover". "~Cover" has
    // an empty path and means the current document, while plain "Cover" is searched from the
    // current element.
    const size_t tilde = findUnescaped(text, kItemSeparator);
    // The part is copied because getlehandle needs a terminated string and a view has none; the
    // temporary lives until the call returns.
    LayoutElement *element = tilde != std::string_view::npos ? getlehandle(std::string(text.substr(0, tilde)).c_str())
                                                             : currentElementOrError();
    // The lookup has already set its own error. Going on would replace it with ERR_NOMASTERPAGE.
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
    // The part before the tilde may name a chapter. Windows are listed by the document, so
    // VLM_ParentDOC leads from the element to its document.
    LayoutElement *element = getlehandle(std::string(text.substr(0, tilde)).c_str());
    if (!element) return nullptr;
    document = VLM_ParentDOC(element);
    view = text.substr(tilde + 1);
  } else if (!document) {
    noDocument();
    return nullptr;
  }
  // For "Re\~port~1" the document is "Re~port" and the window name "1". An empty name, as in
  // "Book~", takes the first window listed.
  const std::string name = unescape(view);
  for (void *node = TV_FirstNode(document->windows); node; node = TV_NextNode(node))
    if (name.empty() || TV_stricmp(static_cast<DWindow *>(node)->name, name.c_str()) == 0)
      return static_cast<DWindow *>(node);
  return static_cast<DWindow *>(SetErrorLP(vlmApp, ERR_NOWINDOW, 0, ERRSTR_NOWINDOW));
}

// `element` is read as well as written: without a tilde in the text, an element preset by the
// caller is kept and only a null one is filled in. A tilde always replaces it.
int32_t VLM_GetArgPageNumber(const char *text, LayoutElement **element, int32_t *number) {
  const std::string_view value(text ? text : "");
  const size_t tilde = findUnescaped(value, kItemSeparator);
  if (tilde != std::string_view::npos) {
    *element = getlehandle(std::string(value.substr(0, tilde)).c_str());
    if (!*element) return 0;
    return readPageNumber(value.substr(tilde + 1), number) ? 1 : 0;
  }
  // An empty value means the current page, taken from the current window first and from the
  // current document only when there is no window.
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
  return readPageNumber(value, number) ? 1 : 0;
}

// PAGE decides before WINDOW, then the current window, then the current document. The element is
// cleared first, so nothing the caller left in it reaches VLM_GetArgPageNumber.
int32_t VLM_GetPageNumber(int32_t count, char **words, LayoutElement **element, int32_t *number) {
  *element = nullptr;
  if (const char *value = keywordValue(count, words, "PAGE")) return VLM_GetArgPageNumber(value, element, number);
  DWindow *window = CurDWindow;
  if (keywordValue(count, words, "WINDOW")) {
    window = VLM_GetWindow(count, words);
    if (!window) return 0;
  }
  // A window that shows a master-page page has a negative number and cannot answer here.
  if (window && window->pagenumber >= 0) {
    *element = window->layoutelement;
    *number = window->pagenumber;
    return 1;
  }
  // The document is asked only when there is no window at all. A window on a master-page page thus
  // leads to the error below and not to the document's page number.
  if (!window && CurDocument && CurDocument->currentpagenumber >= 0) {
    *element = &CurDocument->le;
    *number = CurDocument->currentpagenumber;
    return 1;
  }
  return SetError(vlmApp, ERR_NODOCUMENT, 0, ERRSTR_NODOCUMENT);
}

namespace {

// The last page number a layout element has: its counted pages, or the
// last page made when that lies further.
int32_t lastPageNumber(LayoutElement *element) {
  int32_t last = element->pagenumbering.length;
  // With 4 counted pages and a last spread ending at 7 the result is 7. A spread is one node in
  // the list, so its `last` stands for the pages inside it.
  if (void *node = TV_LastNode(element->pages)) {
    const int32_t made =
        typeOf(node) == NODETYPE_SPREAD ? static_cast<Spread *>(node)->last : static_cast<Page *>(node)->number;
    last = std::max(last, made);
  }
  return last;
}

}  // namespace

// Refuses numbers past the end, which VLM_GetPageNumber lets through: with 3 as the last number,
// PAGE 3 passes and PAGE 4 gives ERR_NOPAGE.
int32_t talvenor::vlm::queriedPageNumber(int32_t count, char **words, LayoutElement **element, int32_t *number) {
  if (!VLM_GetPageNumber(count, words, element, number)) return 0;
  if (*element && *number > lastPageNumber(*element)) return SetError(vlmApp, ERR_NOPAGE, 0, ERRSTR_NOPAGE);
  return 1;
}

// `named` turns false only when the PAGE word could not be resolved, and the error is then set.
// Null with `named` still true means that the lookup itself gave no page.
void *talvenor::vlm::queriedPage(int32_t count, char **words, bool &named) {
  named = true;
  // MPG is sent on even when PAGE is present, because VLM_GetPage lets MPG win.
  if (!keywordValue(count, words, "PAGE") || keywordValue(count, words, "MPG")) return VLM_GetPage(count, words);
  LayoutElement *element = nullptr;
  int32_t number = 0;
  named = queriedPageNumber(count, words, &element, &number) != 0;
  // VLM_FindPage is used here because VLM_AutoPage would make a missing page just because it was
  // asked about.
  return named ? VLM_FindPage(element, number) : nullptr;
}

MPG *VLM_GetArgMPG(const char *text) {
  const std::string_view value(text ? text : "");
  const size_t tilde = findUnescaped(value, kItemSeparator);
  LayoutElement *element = tilde != std::string_view::npos ? getlehandle(std::string(value.substr(0, tilde)).c_str())
                                                           : currentElementOrError();
  if (!element) return nullptr;
  const std::string_view rest = tilde != std::string_view::npos ? value.substr(tilde + 1) : value;
  // Searched only after the tilde, so the colons of the element path are not mistaken for the one
  // before the side: "Book:One~A:LEFT" gives master page "A" and side "LEFT".
  const size_t colon = findUnescaped(rest, kElementSeparator);
  MasterPage *masterpage = nullptr;
  std::string_view side = rest;
  if (colon != std::string_view::npos) {
    masterpage = VLM_SearchMasterPage(element, unescape(rest.substr(0, colon)).c_str());
    side = rest.substr(colon + 1);
  } else if (Document *document = VLM_ParentDOC(element)) {
    // A bare side word such as "LEFT" belongs to the document's current master page, or to its
    // first one when none is current.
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
  // With a negative number the current page already is a master-page page, which makes the cast
  // valid.
  if (CurDocument->currentpagenumber < 0) return static_cast<MPG *>(CurDocument->currentpage);
  LayoutElement *element = nullptr;
  int32_t number = 0;
  if (!VLM_GetPageNumber(count, words, &element, &number)) return nullptr;
  // Without an MPG word the answer follows from the page: first the master page that applies to
  // it, then the side this page has under that master page.
  MasterPage *masterpage = VLM_FindPageMasterPage(element, number, nullptr, nullptr);
  if (!masterpage) return nullptr;
  return VLM_SearchMPG(masterpage, VLM_GetPageSide(element, number, masterpage));
}

// MPG wins over PAGE, and PAGE over WINDOW. A page reached by number is made when it is missing,
// so commands that only ask use queriedPage.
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

namespace {

// A STYLETAG or VARIABLE value: its layout element and the name it gives,
// each part within the path limit; NULL element with the error set.
LayoutElement *itemTarget(const char *value, VStr **name) {
  const std::string_view text(value);
  const size_t tilde = findUnescaped(text, kItemSeparator);
  const std::string_view elementPart = tilde != std::string_view::npos ? text.substr(0, tilde) : std::string_view();
  const std::string_view namePart = tilde != std::string_view::npos ? text.substr(tilde + 1) : text;
  // Both lengths are checked before any lookup, and a name that is too long gives the same error
  // as a missing chapter.
  if (elementPart.size() > kPathPartLimit || namePart.size() > kPathPartLimit) return noChapter();
  LayoutElement *element =
      tilde != std::string_view::npos ? getlehandle(std::string(elementPart).c_str()) : currentElementOrError();
  if (!element) return nullptr;
  // The local field ends with this function, so the caller gets a clone and must release it with
  // VStrFree. On the earlier returns `name` is untouched.
  VStr64 own{};
  setText(own, unescape(namePart).c_str());
  *name = VStrClone(asVStr(own));
  return element;
}

}  // namespace

StyleTag *VLM_GetTag(int32_t count, char **words) {
  const char *value = keywordValue(count, words, "STYLETAG");
  // Without the keyword the current tag is returned, which may be null with no error set here.
  if (!value) return CurDocument ? static_cast<StyleTag *>(CurDocument->currentstyletag) : nullptr;
  VStr *name = nullptr;
  LayoutElement *element = itemTarget(value, &name);
  // When the element is missing no name was made, so nothing needs freeing; a null name with an
  // element means the clone failed.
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
  // As in VLM_GetTag, the name exists only when the element does, and it is freed right after the
  // search.
  if (!element || !name) return nullptr;
  Variable *variable = VLM_SearchVar(element, name);
  VStrFree(name);
  return variable;
}

// The parent named by MPG, PAGE, WINDOW or OBJECTID, else the current
// window's or document's current container or page.
void *VLM_GetObjectParent(int32_t count, char **words) {
  // With one word or none no keyword is looked for, and the current window or document decides.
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
      // Here the parent is an object. The result may thus be an object, a page or a layer, and
      // callers must check the node's type.
      if (Object *object = objectOfId(id)) return object;
      return SetErrorLP(vlmApp, ERR_NOOBJECT, 0, ERRSTR_NOOBJECT);
    }
  }
  // An active layer goes before the window's page, and any current window goes before the
  // document's container.
  if (CurDWindow) return CurDWindow->activelayer ? CurDWindow->activelayer : pageOfWindow(CurDWindow);
  if (!CurDocument) return nullptr;
  if (CurDocument->currentcontainer) return CurDocument->currentcontainer;
  return pageOfDocument(CurDocument);
}

// ================================================================= paths

std::string talvenor::vlm::documents::elementPath(LayoutElement *element) {
  std::string path;
  // The climb runs from the innermost chapter outwards, so each name goes in front: first ":One",
  // then ":Two:One". The document adds nothing, and its own path is empty.
  for (LayoutElement *level = element; isChapter(level); level = parentElement(level))
    path.insert(0, kElementSeparator + escapedName(level->name));
  return path;
}

namespace {

// The prefix of an item's path: its layout element's path and '~', when a
// full path is asked for or the element is not the current one.
std::string itemPrefix(LayoutElement *element, uint16_t full) {
  Document *document = VLM_ParentDOC(element);
  // Only the value 1 asks for the full form. The element is compared with the current one of its
  // own document, which need not be CurDocument. Page 3 of the current chapter Two gives "3", or
  // ":Two~3" in full.
  if (full != 1 && document && currentElement(document) == element) return {};
  return elementPath(element) + kItemSeparator;
}

}  // namespace

char *buildlepath(LayoutElement *element) { return duplicate(elementPath(element)); }

char *VLM_BuildLayoutElementPath(LayoutElement *element) { return buildlepath(element); }

// The buffer holds at least what buildlepath sizes for the element.
char *getmppath(LayoutElement *element, char *buffer) {
  const std::string path = elementPath(element);
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  // Returns the position of the terminator, so the caller can append to the path without measuring
  // it.
  return buffer + path.size();
}

char *VLM_BuildPagePath(LayoutElement *element, int32_t number, uint16_t full) {
  char decimal[kDecimalSize];
  TV_ItoA(number, decimal);
  return duplicate(itemPrefix(element, full) + decimal);
}

char *VLM_BuildMasterPagePath(MasterPage *masterpage, uint16_t full) {
  if (!masterpage) return nullptr;
  // The owning element is read from the parent link, so the master page must belong to a layout
  // element when its path is built.
  auto *element = static_cast<LayoutElement *>(masterpage->node.parent);
  return duplicate(itemPrefix(element, full) + escapedName(masterpage->name));
}

char *VLM_BuildTagPath(StyleTag *tag, uint16_t full) {
  if (!tag) return nullptr;
  auto *element = static_cast<LayoutElement *>(tag->node.parent);
  return duplicate(itemPrefix(element, full) + escapedName(tag->name));
}

char *VLM_BuildVarPath(Variable *variable, uint16_t full) {
  if (!variable) return nullptr;
  auto *element = static_cast<LayoutElement *>(variable->node.parent);
  return duplicate(itemPrefix(element, full) + escapedName(variable->name));
}

char *VLM_BuildMPGPath(MPG *mpg, uint16_t full) {
  if (!mpg) return nullptr;
  auto *masterpage = static_cast<MasterPage *>(mpg->node.parent);
  const char *side = wordOfSide(mpg->side);
  Document *document = VLM_ParentDOC(masterpage);
  // The bare side word is enough here, since VLM_GetArgMPG reads it as a side of the document's
  // current master page. In all other cases the path is like ":Two~Cover:LEFT".
  if (full != 1 && document && document->currentmasterpage == masterpage) return duplicate(side);
  auto *element = static_cast<LayoutElement *>(masterpage->node.parent);
  return duplicate(itemPrefix(element, full) + escapedName(masterpage->name) + kElementSeparator + side);
}

char *VLM_BuildWindowPath(DWindow *window) {
  // A window without a document has no path, since the first part is always the document's name.
  if (!window || !window->document) return nullptr;
  return duplicate(escapedName(window->document->le.name) + kItemSeparator + window->name);
}
