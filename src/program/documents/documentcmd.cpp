// The script commands of documents and chapters: NewDocument to
// CloseDocument, the chapter commands and the numbering of pages and
// chapters.

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "documents/documents_internal.h"
#include "files/files.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "styles/styles.h"
#include "text/text.h"
#include "windows/windows.h"

using namespace talvenor::vlm;
using namespace talvenor::vlm::documents;

// The decimal a whole word holds; false for anything else.
bool talvenor::vlm::documents::wholeNumber(const char *word, int32_t &value) {
  // A null or empty word is refused up front, because strtol would answer 0 for an empty word and
  // leave the end pointer on the terminator, just as for a good number.
  if (!word || !*word) return false;
  char *end = nullptr;
  // strtol sets errno only when it fails and never clears it, so an old value left here would make
  // a good number look out of range.
  errno = 0;
  const long number = std::strtol(word, &end, 10);
  // The whole word must be used up: "12" passes, while "12a" stops at the "a" and fails. The range
  // check matters where long is wider than 32 bits, since 3000000000 then converts without an
  // error. On failure `value` keeps what the caller put there.
  if (*end || errno || number < INT32_MIN || number > INT32_MAX) return false;
  value = static_cast<int32_t>(number);
  return true;
}

namespace {

// The cast holds only for an element that really is a chapter and only while the layout element
// sits at the start of Chapter. Callers test isChapter first, as chapterTarget and Cmove_chapter
// do.
Chapter *asChapter(LayoutElement *element) { return reinterpret_cast<Chapter *>(element); }

// Whether `inner` is `outer` or lies within it.
bool within(LayoutElement *inner, LayoutElement *outer) {
  // The walk starts at `inner` itself, so an element counts as lying within itself, and a null
  // `inner` answers false. It goes up through the parents and ends at the first level without one.
  for (LayoutElement *level = inner; level; level = parentElement(level))
    if (level == outer) return true;
  return false;
}

}  // namespace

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
constexpr uint32_t kFirstPageNumberKind = 1, kLastPageNumberKind = 8;
constexpr uint32_t kFirstChapterNumberKind = 9, kLastChapterNumberKind = 15;
constexpr size_t kCopyrightSize = 300;

int32_t resultText(const std::string &text) { return TV_SetCmdResultStr(vlmApp, text.c_str()); }

// The account's full name: its passwd entry's comment field up to the
// first comma; empty when there is none.
std::string userFullName() {
  // The strings of the entry live in `buffer`, so the comment field is copied into a std::string
  // before the buffer goes. getpwuid_r also returns 0 when the user has no entry, and only a null
  // `found` tells that case apart.
  passwd entry{}, *found = nullptr;
  std::vector<char> buffer(16384);
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_gecos) return {};
  const std::string gecos(found->pw_gecos);
  // Without a comma, find answers npos and substr takes the whole field. With "Ann Example,Room 4"
  // the result is "Ann Example".
  return gecos.substr(0, gecos.find(','));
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
    // The marker is replaced as plain text and not through a printf call, so any other percent
    // sign in the program's string stays as it is. Only the first "%s" is filled in, and a name
    // without one is used unchanged.
    if (const size_t at = name.find("%s"); at != std::string::npos) name.replace(at, 2, "Vellumet5");
    char path[TV_PATHSIZE];
    if (!TV_MakePathAH(vlmApp, FOLDER_PREFERENCES, name.c_str(), path, sizeof path)) return false;
    // The preferences folder wins when it holds the file. Otherwise the same buffer is overwritten
    // with the path in the Defaults folder, and that path is handed on without a check that the
    // file exists there. Only a path that cannot be formed ends the work early.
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
  // The upper 16 bits of the date are printed as the year. snprintf cuts the line to fit the
  // array, so a very long name gives at most 299 characters and still ends in a terminator.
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

// The two colours every document starts with and no one may change.
void talvenor::vlm::documents::addLockedColors(Document *document) {
  // Each row belongs to the name at the same index in kLockedColorKinds, so rows and names must be
  // reordered together. The seven values are written in this order as the arguments of one colour
  // command.
  const uint32_t values[2][7] = {{0, 0, 0, 0, 0, 10000, 2}, {0, 0, 0, 0, 10000, 10000, 1}};
  for (int i = 0; i < 2; ++i) {
    CommandStringBuilder *builder = TV_BeginCommandString();
    if (!builder) return;
    bool built = TV_StartCommand(builder, kColorStyleCommand, 0);
    // Once one call fails, `built` stays false and the remaining calls are skipped by the short
    // circuit, so a command with a gap in its values never reaches the style tag.
    for (uint32_t value : values[i]) built = built && TV_AddCommandVNUM(builder, value);
    built = built && TV_EndCommand(builder);
    uint32_t length = 0;
    // The builder is finished in exactly one of two ways: ended here when all went well, or
    // aborted on the next line. `data` stays null after an abort, which also keeps the tag from
    // being made.
    uint8_t *data = built ? TV_EndCommandString(builder, &length) : nullptr;
    if (!built) TV_AbortCommandString(builder);
    VStr *name = NativeToVStr(programText(static_cast<ProgramStringId>(kLockedColorKinds[i])));
    if (data && name) Mnew_tag(document, STYLEKIND_COLOR, STYLEFLAG_LOCKED, name, nullptr, data, length);
    VStrFree(name);
    TV_MFree(data);
  }
}

int32_t Cnew_document(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  Document *document = VLM_CreateDocument();
  if (!document) return 0;
  // The document is fully set up before it becomes the current one. If the default tags fail, it
  // is deleted while CurDocument and CurDWindow still hold their earlier values.
  VLM_SetDocumentName(document, words[1], 1);
  addLockedColors(document);
  if (!addDefaultTags(document)) {
    VLM_DeleteDocument(document);
    return 0;
  }
  setAuthor(document);
  // The tool is left while CurDWindow still points to the old window. After that the new document
  // becomes current with no window, since none has been opened for it here.
  if (CurDWindow) VLM_LeaveTool(CurDWindow);
  CurDocument = document;
  CurDWindow = nullptr;
  // The name is read back from the document instead of echoing the script's word, so the script
  // gets the name as it was stored.
  return resultText(nativeText(document->le.name));
}

int32_t Cget_documents(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  // The lambda fills the array and returns how many entries it added. The counter moves together
  // with the node, so an empty document list gives 0.
  return setListVariable(words[1], [](MacroArray *array) {
    int32_t listed = 0;
    for (void *node = TV_FirstNode(gd->documents); node; node = TV_NextNode(node), ++listed)
      TV_AddMacroArrayStr(array, nullptr, nativeText(static_cast<Document *>(node)->le.name).c_str());
    return listed;
  });
}

// The rename and the change of current element form one undo step. Windows are told and the
// refresh flags raised only after the step succeeded, so a failed rename leaves the display alone.
int32_t Cset_documentname(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  Document *document = VLM_GetDocument(count, words);
  if (!document) return 0;
  const bool done = inStep(document, STR_UNDO_DOCUMENTSETUP, [&](UndoCapture *) {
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
  // CHANGED is looked for first and wins when both words are given. TV_FindArg must answer above
  // 0, as index 0 is the command's own name. With neither word the command changes nothing and
  // still answers 1.
  if (TV_FindArg(count, words, "CHANGED") > 0) return VLM_DocumentChanged(document);
  if (TV_FindArg(count, words, "UNCHANGED") > 0) {
    VLM_DocumentUnchanged(document);
    // Declaring the document unchanged also drops its undo history, so earlier steps cannot be
    // undone after this. The menus are refreshed because of that.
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
    // A changed document is never dropped silently: without FORCE or ALERT the command fails and
    // the document stays open. An unchanged one skips this whole block.
    if (TV_FindArg(count, words, "ALERT") <= 0) return invalidParameter();
    std::string message = programText(STR_CLOSEQUESTION) ? programText(STR_CLOSEQUESTION) : "";
    // The two markers are filled from left to right, the program's name first and the document's
    // name second. As the document's name goes in last, a "%s" inside it is not taken for a
    // marker.
    for (const std::string &argument : {std::string("Vellumet5"), nativeText(document->le.name)})
      if (const size_t at = message.find("%s"); at != std::string::npos) message.replace(at, 2, argument);
    // The requester is tied to the current window only if that window shows this document;
    // otherwise it gets no parent window.
    DWindow *window = CurDWindow && CurDWindow->document == document ? CurDWindow : nullptr;
    const int32_t answer = TV_AlertRequesterA(vlmApp, window ? window->window : nullptr, kAlertQuestion,
                                              message.c_str(), programText(STR_CLOSEBUTTONS), nullptr);
    if (answer == kButtonSave) {
      // A save that fails ends the command here, before the delete, so the changes are not lost.
      // An answer other than the two known buttons is treated as a cancel.
      if (!Rsave_document()) return invalidParameter();
    } else if (answer != kButtonDontSave) {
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

// Resolves the words to a chapter for the commands that cannot work on the document itself.
// Callers must stop on a null answer. Commands that accept either kind of element call
// VLM_GetLayoutElement directly.
Chapter *chapterTarget(int32_t count, char **words) {
  LayoutElement *element = VLM_GetLayoutElement(count, words);
  if (!element) return nullptr;
  if (!isChapter(element)) return reinterpret_cast<Chapter *>(noChapter());
  return asChapter(element);
}

// The pages, articles and pasteboard objects of the document move into the
// chapter, recorded.
void takePagesFromDocument(Document *document, Chapter *chapter, UndoCapture *step) {
  LayoutElement &from = document->le, &to = chapter->le;
  // Each turn takes the first article and appends it at the chapter's tail, which keeps the order
  // and empties the source list, so the loop ends. A failed removal or addition leaves the
  // function at once, because the same head could otherwise come up for ever.
  while (auto *article = static_cast<Article *>(TV_FirstNode(from.articles))) {
    if (!VLM_RemoveHNodeHead(from.articles, step) || !VLM_AddHNodeTail(&to, to.articles, article, step)) return;
    // The name is made unique after the article has joined the chapter, since names must differ
    // among the articles there.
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
  LayoutElement *element = VLM_GetLayoutElement(count, words);
  if (!element) return 0;
  Document *document = VLM_ParentDOC(element);
  // All edits from here on belong to one undo step. If the chapter cannot be created, the step is
  // undone; otherwise it has to reach VLM_EndUndoCapture below.
  UndoCapture *step = VLM_BeginUndoCapture(document, programText(STR_UNDO_NEWCHAPTER));
  if (!step) return 0;
  Chapter *chapter = VLM_CreateChapter(element, step);
  if (!chapter) {
    VLM_DoUndo(step, nullptr);
    return 0;
  }
  VLM_SetChapterName(chapter, words[1]);
  // The chapter is created first and then moved to the position in words[2], so both actions are
  // recorded in the same step and one undo takes back both.
  VLM_MoveChapter(chapter, element, TV_AtoI(words[2]), step);
  document->currentle = &chapter->le;
  const bool pages = TV_FindArg(count, words, "PAGESFROMDOCUMENT") > 0;
  if (pages) takePagesFromDocument(document, chapter, step);
  VLM_LayoutElementChanged(&chapter->le);
  // Page ranges are updated after the pages have moved and before the step is closed, so that the
  // update is recorded with it.
  VLM_UpdatePageRange(document, step);
  if (pages) VLM_DamagePageRange(&document->le, 1, 0);
  VLM_EndUndoCapture(step);
  RefreshFlags |= kRefreshChapters;
  // The script receives the full path of the new chapter, not just its name, as chapters under
  // different parents are told apart by their path. The path string is owned here and freed once
  // the result is set.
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
    // Only the direct children of the element are listed. A script that wants deeper levels has to
    // ask again for each chapter.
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
  int32_t at = 1;
  while (at < count && TV_stricmp(words[at], "BEFORE") && TV_stricmp(words[at], "AFTER") &&
         TV_stricmp(words[at], "ATEND"))
    ++at;
  if (at >= count) return invalidParameter();
  // The words from the keyword on name the new parent; the word before
  // them stands in for the command's name.
  LayoutElement *element = VLM_GetLayoutElement(at, words);
  if (!element) return 0;
  LayoutElement *parent = VLM_GetLayoutElement(count - at + 1, words + at - 1);
  if (!parent) return 0;
  int32_t position = 0;
  if (!TV_stricmp(words[at], "ATEND")) {
    // Positions count from 1, so one past the number of children is the end of the list.
    position = TV_CountNodes(parent->chapters) + 1;
  } else {
    if (at + 1 >= count || !wholeNumber(words[at + 1], position)) return invalidParameter();
    // AFTER is turned into BEFORE the next place: AFTER 4 becomes position 5. From here on both
    // keywords are treated alike.
    if (!TV_stricmp(words[at], "AFTER")) ++position;
  }
  // A chapter cannot go into itself or into one of its own sub-chapters, since the parent chain
  // would then form a loop and walks such as the one in `within` would never end.
  if (element == parent || within(parent, element)) return invalidParameter();
  if (!isChapter(element)) {
    noChapter();
    return 0;
  }
  Chapter *chapter = asChapter(element);
  // Within the same parent, taking the chapter out moves the later ones up by one. Moving chapter
  // 2 AFTER 4 gives position 5, which is lowered to 4, the place right behind the former fourth.
  // Moving it BEFORE 1 needs no correction. A chapter already at the position asked for is left
  // alone, without an undo step.
  if (parentElement(element) == parent) {
    const int32_t current = VLM_GetChapterNumber(chapter);
    if (current == position) return 1;
    if (current < position) --position;
  }
  Document *document = VLM_ParentDOC(parent);
  UndoCapture *step = VLM_BeginUndoCapture(document, programText(STR_UNDO_MOVECHAPTER));
  if (!step) return 0;
  if (!VLM_MoveChapter(chapter, parent, position, step)) {
    VLM_DoUndo(step, nullptr);
    return 0;
  }
  // The name is checked against the new parent's chapters only after the move, because the chapter
  // may meet a namesake there.
  VLM_UniqueChapterName(parent, chapter);
  document->currentle = element;
  // Article levels and page ranges depend on where the chapter sits in the tree, so both are
  // brought up to date after the move and inside the step.
  VLM_AdjustAllArticleLevels(document, step);
  VLM_UpdatePageRange(document, step);
  VLM_LayoutElementChanged(element);
  VLM_EndUndoCapture(step);
  RefreshFlags |= kRefreshChapters;
  return 1;
}

int32_t Cget_chapternumber(int32_t count, char **words) {
  Chapter *chapter = chapterTarget(count, words);
  return chapter ? TV_SetCmdResultInt(vlmApp, chapter->number) : 0;
}

int32_t Cdelete_chapter(int32_t count, char **words) {
  Chapter *chapter = chapterTarget(count, words);
  if (!chapter) return 0;
  LayoutElement *element = &chapter->le;
  Document *document = VLM_ParentDOC(element);
  UndoCapture *step = VLM_BeginUndoCapture(document, programText(STR_UNDO_DELETECHAPTER));
  if (!step) return 0;
  // The chapter is unlinked from its parent first and deleted second. If unlinking fails, the
  // capture is simply dropped; if deleting fails, the unlinking is already recorded and has to be
  // undone.
  if (!VLM_RemoveHNode(parentElement(element)->chapters, chapter, step)) {
    VLM_AbortUndoCapture(step);
    return 0;
  }
  if (!VLM_DeleteLE(element, step)) {
    VLM_DoUndo(step, nullptr);
    return 0;
  }
  VLM_LayoutElementChanged(parentElement(element));
  // The object and text selections are cleared for the whole document, so that neither can go on
  // referring to something in the deleted chapter.
  VLM_BeginObjectSelection(document);
  VLM_ClearSelection(document);
  VLM_EndObjectSelection(document);
  VLM_ClearTextSelection(document);
  // Whatever pointed into the chapter (a sub-chapter too) lets go of it.
  if (document->currentle && within(document->currentle, element)) {
    // The current element and the three page pointers are reset together, as they describe one
    // place. If the current element lies outside the chapter, all four are kept.
    document->currentle = nullptr;
    document->currentmasterpage = nullptr;
    document->currenttoppage = nullptr;
    document->currentpage = nullptr;
  }
  // Windows that showed the chapter or something below it are switched to the document, so none is
  // left displaying a removed element.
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
// Runs parallel to kModeWords: the number stored with each automatic mode, so AUTOEVEN stores 2
// and AUTOODD stores 1. The last entry is not used by readMode, which takes the number for CUSTOM
// from the script.
const int32_t kModeValues[] = {1, 2, 1, 0};
const struct {
  const char *name;
  uint16_t code;
} kFormats[] = {{"DEFAULT", 0},    {"LONG", 6},       {"ARABIC", 1},    {"ROMANUPPER", 2},
                {"ROMANLOWER", 3}, {"ALPHAUPPER", 4}, {"ALPHALOWER", 5}};
// Both modes share one field: the start mode is in the lowest four bits and the length mode in the
// four above. START AUTOEVEN (1) with LENGTH AUTOODD (2) gives 1 | 2 << 4, which is 0x21.
constexpr uint16_t kModeMask = 0xF;
constexpr int kLengthShift = 4;

// A START or LENGTH value: its mode and number; false for a word that is no
// mode, or CUSTOM without a number.
bool readMode(int32_t count, char **words, const char *keyword, uint16_t &mode, int32_t &value) {
  const int32_t at = TV_FindArg(count, words, keyword);
  // A missing keyword is no error: mode and value keep the current settings the caller passed in,
  // so a script can change START without repeating LENGTH.
  if (at <= 0) return true;
  if (at + 1 >= count) return false;
  for (uint16_t m = 0; m < 4; ++m) {
    if (TV_stricmp(words[at + 1], kModeWords[m])) continue;
    mode = m;
    if (m != NUMBERING_CUSTOM) {
      value = kModeValues[m];
      return true;
    }
    // CUSTOM needs a whole number as the word after it: "START CUSTOM 5" stores 5, while "START
    // CUSTOM" alone is refused.
    return at + 2 < count && wholeNumber(words[at + 2], value);
  }
  return false;
}

// Applies the keywords to a copy of the settings; answers false for bad
// values, and tells whether the numbers shown may change.
bool applyNumbering(int32_t count, char **words, NumberingSettings &settings, bool &renumber) {
  uint16_t start = settings.modes & kModeMask, length = (settings.modes >> kLengthShift) & kModeMask;
  int32_t startValue = settings.start, lengthValue = settings.length;
  // Both values are read into locals before any setting is touched, so a bad START or LENGTH
  // leaves `settings` exactly as it came in.
  if (!readMode(count, words, "START", start, startValue) || !readMode(count, words, "LENGTH", length, lengthValue))
    return false;
  renumber = start != (settings.modes & kModeMask) || startValue != settings.start ||
             length != ((settings.modes >> kLengthShift) & kModeMask) || lengthValue != settings.length;
  // Only the low eight bits are replaced; the higher bits of `modes` are carried over untouched.
  settings.modes = static_cast<uint16_t>((settings.modes & ~0xFFu) | start | (length << kLengthShift));
  settings.start = startValue;
  settings.length = lengthValue;
  if (const char *name = keywordValue(count, words, "MASTERPAGE")) setText(settings.masterpage, name);
  if (const char *format = keywordValue(count, words, "FORMAT")) {
    // A format that matches no entry changes nothing and is not reported as an error.
    for (const auto &known : kFormats) {
      if (TV_stricmp(format, known.name)) continue;
      renumber = renumber || known.code != settings.format;
      settings.format = known.code;
    }
  }
  if (const char *language = keywordValue(count, words, "LANGUAGE")) {
    const bool fallback = !TV_stricmp(language, "DEFAULT");
    // Naming a language always counts as a change, even if it is the one already set. DEFAULT
    // counts only when a language was stored before, and is itself stored as an empty text.
    renumber = renumber || !fallback || settings.language.length;
    setText(settings.language, fallback ? "" : language);
  }
  if (const char *prefix = keywordValue(count, words, "PREFIX")) {
    renumber = true;
    setText(settings.prefix, prefix);
  }
  return true;
}

// The common body for chapter and page numbering: `block` picks which settings are changed, and
// the two kinds bound the number commands in text that depend on them. The keywords are checked on
// a copy before a step is opened, so invalid words leave no undo entry behind.
int32_t setNumbering(int32_t count, char **words, NumberingSettings LayoutElement::*block, uint32_t firstKind,
                     uint32_t lastKind) {
  if (count < 2) return invalidParameter();
  LayoutElement *element = VLM_GetLayoutElement(count, words);
  if (!element) return 0;
  NumberingSettings settings = element->*block;
  bool renumber = false;
  if (!applyNumbering(count, words, settings, renumber)) return invalidParameter();
  Document *document = VLM_ParentDOC(element);
  const ProgramStringId name = isChapter(element) ? STR_UNDO_CHAPTERSETUP : STR_UNDO_DOCUMENTSETUP;
  const bool done = inStep(document, name, [&](UndoCapture *step) {
    element->*block = settings;
    talvenor::vlm::pages::notePageEdit();
    document->currentle = element;
    VLM_LayoutElementChanged(element);
    VLM_UpdatePageRange(document, step);
  });
  if (!done) return 0;
  RefreshFlags |= kRefreshChapters;
  // Text is damaged for the whole document and not only for this element, because a new start or
  // length can shift the numbers that follow. Both ends of the range of kinds are included.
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
  // Masking with 3 keeps the index inside the four mode words whatever the field holds. The keys
  // used here match the keywords of the set commands, except that modes have their own STARTMODE
  // and LENGTHMODE entries.
  TV_AddMacroArrayStr(array, "STARTMODE", kModeWords[settings.modes & 3]);
  TV_AddMacroArrayInt(array, "START", settings.start);
  TV_AddMacroArrayStr(array, "LENGTHMODE", kModeWords[(settings.modes >> kLengthShift) & 3]);
  TV_AddMacroArrayInt(array, "LENGTH", settings.length);
  TV_AddMacroArrayStr(array, "MASTERPAGE", nativeText(settings.masterpage).c_str());
  for (const auto &known : kFormats)
    if (known.code == settings.format) TV_AddMacroArrayStr(array, "FORMAT", known.name);
  // An empty language is reported as DEFAULT, the same word applyNumbering turns into an empty
  // text, so the value can be passed back as it is.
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
