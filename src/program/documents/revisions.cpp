// Revisions: their records with ids, the revision of a node made or changed,
// and their script commands.

#include <unordered_map>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "pages/pages.h"

using namespace talvenor::vlm;
using namespace talvenor::vlm::documents;

// ============================================================== revisions

namespace {

// Every revision from its making to its freeing, by id. An id names a live
// revision only while the revision is in an open document's tree: one
// deleted (and kept by an undo step) or inside a deleted chapter, master
// page or page names nothing. The tree is searched by address alone, so
// that an entry whose revision went with its page is never read.
class RevisionRegistry {
 public:
  // Ids start at 1 and are not used again after a revision is freed. The last one is INT32_MAX
  // because scripts get ids as signed 32-bit numbers; after that, add refuses and leaves the
  // revision unregistered.
  bool add(Revision *revision) {
    if (next_ > kLastId) return false;
    revision->id = next_++;
    revisions_.emplace(revision->id, revision);
    return true;
  }
  void remove(const Revision *revision) {
    const auto found = revisions_.find(revision->id);
    // The address is compared as well as the id, so that a revision which was never added cannot
    // remove another one's entry.
    if (found != revisions_.end() && found->second == revision) revisions_.erase(found);
  }
  Revision *live(uint32_t id) const {
    const auto found = revisions_.find(id);
    // The tree search must come before the first read through the pointer, since the revision may
    // already have been freed along with its page.
    if (found == revisions_.end() || !inOpenDocument(found->second)) return nullptr;
    // Memory can be used again. If revision 7 went with its page and revision 12 was then made at
    // the same address, entry 7 finds that address in the tree, but the id there is 12, so 7
    // answers null.
    return found->second->id == id ? found->second : nullptr;
  }

  // Compares addresses only, so it may be called with a pointer whose revision is already gone.
  static bool inOpenDocument(const Revision *revision) {
    for (void *node = TV_FirstNode(gd->documents); node; node = TV_NextNode(node))
      if (inElement(static_cast<LayoutElement *>(node), revision)) return true;
    return false;
  }

 private:
  static constexpr uint32_t kLastId = INT32_MAX;
  // A spread is checked for its own list and then, by recursion, for the lists of its pages. Nodes
  // other than spreads are read as pages.
  static bool inPages(List *pages, const Revision *revision) {
    for (void *node = TV_FirstNode(pages); node; node = TV_NextNode(node)) {
      if (typeOf(node) == NODETYPE_SPREAD) {
        auto *spread = static_cast<Spread *>(node);
        if (isListed(spread->revisions, revision) || inPages(spread->pages, revision)) return true;
      } else if (isListed(static_cast<Page *>(node)->revisions, revision)) {
        return true;
      }
    }
    return false;
  }
  // Looks through the element's own list, its pages, its master pages and then its chapters to any
  // depth. A new kind of node that carries revisions must be added here too, or the ids of its
  // revisions would name nothing.
  static bool inElement(LayoutElement *element, const Revision *revision) {
    if (isListed(element->revisions, revision) || inPages(element->pages, revision)) return true;
    for (void *node = TV_FirstNode(element->masterpages); node; node = TV_NextNode(node))
      if (isListed(static_cast<MasterPage *>(node)->revisions, revision)) return true;
    for (void *node = TV_FirstNode(element->chapters); node; node = TV_NextNode(node))
      if (inElement(static_cast<LayoutElement *>(node), revision)) return true;
    return false;
  }

  // The map does not own the revisions, and an entry may outlast its revision; only live may be
  // used to turn an id into a pointer.
  std::unordered_map<uint32_t, Revision *> revisions_;
  uint32_t next_ = 1;
};

// There is one registry for all documents, made on first use, so an id is unique across everything
// open.
RevisionRegistry &revisionRegistry() {
  static RevisionRegistry revisions;
  return revisions;
}

// The revision list of a document, chapter, master page or page; NULL for
// any other node.
List *revisionsOf(void *node) {
  if (!node) return nullptr;
  switch (typeOf(node)) {
    case NODETYPE_DOCUMENT:
    // Documents and chapters share this case because both begin with a LayoutElement.
    case NODETYPE_CHAPTER: return static_cast<LayoutElement *>(node)->revisions;
    case NODETYPE_MASTERPAGE: return static_cast<MasterPage *>(node)->revisions;
    case NODETYPE_PAGE: return static_cast<Page *>(node)->revisions;
    default: return nullptr;
  }
}

// One minor step above the highest version logged, or 1.0.
void nextVersion(List *revisions, uint16_t &major, uint16_t &minor) {
  major = 1;
  minor = 0;
  // With 1.0, 1.1, 2.0 and 1.5 in the list, the result goes from 1.0 to 1.1, 1.2 and 2.1, and 1.5
  // changes nothing, so the new version is 2.1. The list need not be sorted. Versions with major 0
  // are passed over, so a list holding only those still gives 1.0.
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
  // Null means that the record holds nothing and has nothing to free.
  Revision *revision;
};

int32_t undo_deleterevision(void *record, int32_t mode, UndoCapture *redo);

// Belongs to a redo step. Taking that step back removes the revision from the tree again, so a
// fresh delete record takes charge of it. When the step is merely dropped, the revision is in the
// tree and must not be freed.
int32_t undo_restorerevision(void *record, int32_t mode, UndoCapture *redo) {
  if (mode != UNDO_TAKEBACK || !redo) return 1;
  Revision *revision = static_cast<RevisionRecord *>(record)->revision;
  auto *held = static_cast<RevisionRecord *>(VLM_AddToUndoCapture(redo, undo_deleterevision, sizeof(RevisionRecord)));
  if (held) held->revision = revision;
  return 1;
}

// While this record holds the revision, it is the one that must free it. Taking the step back
// returns the revision to the tree, so ownership ends without a free; in any other mode the step
// is being dropped and the revision goes with it.
int32_t undo_deleterevision(void *record, int32_t mode, UndoCapture *redo) {
  auto &held = *static_cast<RevisionRecord *>(record);
  if (!held.revision) return 1;
  if (mode == UNDO_TAKEBACK) {
    if (redo) {
      auto *restored =
          static_cast<RevisionRecord *>(VLM_AddToUndoCapture(redo, undo_restorerevision, sizeof(RevisionRecord)));
      if (restored) restored->revision = held.revision;
    }
  } else {
    VLM_DeleteRevision(held.revision, nullptr);
  }
  // Cleared in both modes, so running the record again cannot free or hand over the revision a
  // second time.
  held.revision = nullptr;
  return 1;
}

// The node LogRevision and GetRevisions name: a chapter, page, master page,
// else the document.
void *revisionTarget(int32_t count, char **words) {
  // The first keyword found decides, so CHAPTER wins over PAGE and PAGE over MASTERPAGE. If the
  // named node cannot be found, the answer is null and does not fall back to the document.
  if (keywordValue(count, words, "CHAPTER")) return VLM_GetLayoutElement(count, words);
  if (keywordValue(count, words, "PAGE")) return VLM_GetPage(count, words);
  if (keywordValue(count, words, "MASTERPAGE")) return VLM_GetMasterPage(count, words);
  Document *document = VLM_GetDocument(count, words);
  return document ? &document->le : nullptr;
}

void makeCurrent(Revision *revision) {
  // Nothing happens when the revision has no parent document.
  if (Document *document = VLM_ParentDOC(revision)) document->currentrevision = revision;
}

}  // namespace

Revision *VLM_CreateRevision(void *node, UndoCapture *capture) {
  List *revisions = revisionsOf(node);
  if (!revisions) return static_cast<Revision *>(invalidParameterLP());
  auto *revision = static_cast<Revision *>(TV_CreateNode(vlmApp, sizeof(Revision), TAG_END));
  if (!revision) return nullptr;
  revision->node.nodetype = NODETYPE_REVISION;
  revision->kind = REVISION_MODIFIED;
  revision->date = TV_GetDate();
  revision->time = TV_GetTime();
  // The version is worked out before the revision joins the list, so it is compared only with the
  // older ones.
  nextVersion(revisions, revision->major, revision->minor);
  if (!revisionRegistry().add(revision)) {
    // The registry refused the revision, so there is no entry to remove and the node is freed
    // directly.
    TV_FreeNode(revision);
    return nullptr;
  }
  if (!VLM_AddHNodeTail(node, revisions, revision, capture)) {
    // By now the registry has an entry, so the revision must go through VLM_DeleteRevision, which
    // drops that entry as well as the memory.
    VLM_DeleteRevision(revision, nullptr);
    return nullptr;
  }
  return revision;
}

// Answers 1 when at least one keyword was applied, even if the value is the same as before.
// Cset_revision uses this to decide whether to report a change.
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
  // VERSION needs two words after it. With count 5 and VERSION at index 2, words 3 and 4 are read;
  // at index 3 the second number would lie past the end, so the keyword is ignored and BUMPMAJOR
  // gets its turn.
  if (version > 0 && version + 2 < count) {
    revision->major = static_cast<uint16_t>(TV_AtoI(words[version + 1]));
    revision->minor = static_cast<uint16_t>(TV_AtoI(words[version + 2]));
    changed = 1;
  } else if (TV_FindArg(count, words, "BUMPMAJOR") > 0) {
    // The minor number starts over, so 1.4 becomes 2.0.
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
  Revision *revision = VLM_CreateRevision(node, nullptr);
  // The result is ignored because the revision is new in any case; the keywords only replace the
  // defaults given at creation.
  if (revision) SetRevision(revision, count, words);
  return revision;
}

Revision *VLM_GetRevision(int32_t count, char **words) {
  if (const char *word = keywordValue(count, words, "REVISION")) {
    int32_t id = 0;
    // A word that is not a positive whole number, or an id that names nothing live, gives null.
    // The current revision is not tried instead, so a mistyped id cannot act on another revision.
    return wholeNumber(word, id) && id > 0 ? revisionRegistry().live(static_cast<uint32_t>(id)) : nullptr;
  }
  if (!CurDocument) return nullptr;
  auto *current = static_cast<Revision *>(CurDocument->currentrevision);
  // The document's pointer can outlive the revision, for instance when its page was deleted, so it
  // is looked up by address before anyone reads from it.
  return current && RevisionRegistry::inOpenDocument(current) ? current : nullptr;
}

int32_t VLM_DeleteRevision(Revision *revision, UndoCapture *) {
  if (!revision) return 1;
  // The entry must go before the node is freed, since remove reads the id from the revision.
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
  // The script gets the id as its result and can pass it back after REVISION.
  return TV_SetCmdResultInt(vlmApp, static_cast<int32_t>(revision->id));
}

int32_t Cget_revisions(int32_t count, char **words) {
  // The first word after the command names the variable that receives the list, so it must be
  // there.
  if (count < 2) return invalidParameter();
  void *node = revisionTarget(count, words);
  if (!node) return 0;
  List *revisions = revisionsOf(node);
  return setListVariable(words[1], [revisions](MacroArray *array) {
    // The loop counts as it adds, and the count is returned to setListVariable; a node without
    // revisions gives 0.
    int32_t listed = 0;
    for (void *entry = TV_FirstNode(revisions); entry; entry = TV_NextNode(entry), ++listed)
      TV_AddMacroArrayInt(array, nullptr, static_cast<int32_t>(static_cast<Revision *>(entry)->id));
    return listed;
  });
}

int32_t Cset_revision(int32_t count, char **words) {
  Revision *revision = VLM_GetRevision(count, words);
  if (!revision) return SetError(vlmApp, ERR_NOREVISION, 0, ERRSTR_NOREVISION);
  // Naming a revision makes it the current one, even if no keyword below changes it.
  makeCurrent(revision);
  return inStep(VLM_ParentDOC(revision), STR_UNDO_SETREVISION,
                [&](UndoCapture *) {
                  // The change is reported for the node that holds the revision, and only when a
                  // keyword was applied.
                  if (SetRevision(revision, count, words)) VLM_PageChanged(revision->node.parent);
                })
             ? 1
             : 0;
}

int32_t Cget_revision(int32_t count, char **words) {
  Revision *revision = VLM_GetRevision(count, words);
  if (!revision) return SetError(vlmApp, ERR_NOREVISION, 0, ERRSTR_NOREVISION);
  makeCurrent(revision);
  // For each keyword here, the word after it is the name of the macro variable to fill, not a
  // value to compare.
  if (const char *name = keywordValue(count, words, "DESCRIPTION"))
    TV_SetMacroVarStr(vlmApp, name, nativeText(revision->description).c_str());
  if (const char *name = keywordValue(count, words, "VERSION")) {
    MacroArray *array = TV_BeginMacroArray(vlmApp);
    // Without memory for the array the version variable is left unset, and the other keywords are
    // still answered.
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
  // The document is looked up while the revision is still linked, because the step and the
  // clearing of the current revision below both need it.
  Document *document = VLM_ParentDOC(revision);
  UndoCapture *step = VLM_BeginUndoCapture(document, programText(STR_UNDO_DELETEREVISION));
  if (!step) return 0;
  // The record is reserved before the revision leaves the tree. If it cannot be had, the step is
  // aborted with nothing changed, and no unlinked revision is left without an owner.
  auto *held = static_cast<RevisionRecord *>(VLM_AddToUndoCapture(step, undo_deleterevision, sizeof(RevisionRecord)));
  if (!held) {
    VLM_AbortUndoCapture(step);
    return 0;
  }
  // It stays null until the removal has succeeded. If the step is aborted before then, the record
  // holds nothing and cannot free a revision that is still in the tree.
  held->revision = nullptr;
  if (!VLM_RemoveHNode(revisionsOf(revision->node.parent), revision, step)) {
    VLM_AbortUndoCapture(step);
    return 0;
  }
  // From here the step owns the revision. It keeps its registry entry, so its id names nothing
  // while it is out of the tree and works again once undo puts it back.
  held->revision = revision;
  // Cleared so that commands without a REVISION keyword do not go on pointing at the deleted one;
  // undo of this step does not set it again here.
  if (document->currentrevision == revision) document->currentrevision = nullptr;
  VLM_EndUndoCapture(step);
  return 1;
}
