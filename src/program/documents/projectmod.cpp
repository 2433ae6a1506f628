// Documents, chapters and revisions as plug-ins read and build them
// through the host function table.
#include <algorithm>

#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "files/files.h"
#include "objects/objects.h"
#include "pages/pages.h"

using namespace talvenor::vlm;

namespace {

// Attribute tags of layout elements, documents and chapters.
constexpr uint32_t kFilterName = 0x80000004u;
constexpr uint32_t kName = 0x80000029u;
constexpr uint32_t kDescription = 0x8000002Au;
constexpr uint32_t kAuthor = 0x8000002Bu;
constexpr uint32_t kCopyright = 0x8000002Cu;
constexpr uint32_t kFile = 0x8000002Eu;
constexpr uint32_t kStoredText = 0x8000002Fu;
constexpr uint32_t kChapterNumber = 0x80000030u;
constexpr uint32_t kChapterNumbering = 0x80000031u;
constexpr uint32_t kPageNumbering = 0x80000032u;
constexpr uint32_t kBounds = 0x80000048u;
constexpr uint32_t kTemplate = 0x8000008Bu;
constexpr uint32_t kChapterFormat = 0x8000008Cu;
constexpr uint32_t kChapterLanguage = 0x8000008Du;
constexpr uint32_t kChapterPrefix = 0x8000008Eu;
constexpr uint32_t kPageFormat = 0x8000008Fu;
constexpr uint32_t kPageLanguage = 0x80000090u;
constexpr uint32_t kPagePrefix = 0x80000091u;
// The eight date and time tags run without gaps from here to kPrintedTime, because dateField
// subtracts this value to get an array index. A tag moved out of the run, or a new one put inside
// it, breaks that lookup.
constexpr uint32_t kCreatedDate = 0x800000B0u;
constexpr uint32_t kPrintedTime = 0x800000B7u;

// What a plug-in hands in and reads back as a file record.
struct HostFileRecord {
  // Plug-ins fill and read this struct directly, so the order and width of its fields are a
  // contract with them.
  uint16_t flags;
  uint16_t pathform;
  uint32_t word1, word2;
  // When read back, this is the element's own path pointer and not a kept copy, so it lasts only
  // until the element's path is replaced.
  char *path;
};

// The text fields are fixed-size buffers that the string functions see as a plain VStr. The cast
// drops the size, so each copy into a field must pass the matching limit: VSTR_NAMESIZE for
// VStr64, VSTR_TEXTSIZE for VStr256.
VStr *asVStr(VStr64 &field) { return reinterpret_cast<VStr *>(&field); }
VStr *asVStr(VStr256 &field) { return reinterpret_cast<VStr *>(&field); }

// The tag list is read as flat pairs: the framework's control tags mean
// nothing here, and a pair with tag 0 ends it.
template <typename F>
void eachPair(const TagItem *tags, F &&apply) {
  // A null list gives no pairs. Pairs are applied in list order, so when a setter meets the same
  // tag twice the later one wins.
  for (const TagItem *item = tags; item && item->ti_Tag != TAG_END; ++item) apply(item->ti_Tag, item->ti_Data);
}

// Tag data that stands for an address is turned back into a pointer here. Nothing checks the type,
// so T must be what the plug-in passes for that tag.
template <typename T>
T *out(uintptr_t data) {
  return reinterpret_cast<T *>(data);
}

const VStr *given(uintptr_t data) { return reinterpret_cast<const VStr *>(data); }

void copyInto(VStr64 &field, uintptr_t data) {
  // Null data leaves the field as it was; it does not clear it.
  if (data) VStrCopy(asVStr(field), given(data), VSTR_NAMESIZE);
}
void copyInto(VStr256 &field, uintptr_t data) {
  if (data) VStrCopy(asVStr(field), given(data), VSTR_TEXTSIZE);
}

// Answers a kept copy of the field through the data pointer; false when no
// copy can be made.
template <typename Field>
bool answerCopy(HostCopySlot slot, Field &field, uintptr_t data) {
  // Making the new copy frees the one the slot held before, so a pointer answered earlier for the
  // same slot is dead once this succeeds.
  VStr *copy = VLM_HostCopy(slot, asVStr(field));
  if (!copy) return false;
  if (data) *out<VStr *>(data) = copy;
  return true;
}

void setNumbering(NumberingSettings &numbering, const HostNumbering &record) {
  talvenor::vlm::pages::notePageEdit();
  uint16_t modes = numbering.modes;
  // The start mode sits in the low four bits and the length mode in the four above. A mode beyond
  // NUMBERING_CUSTOM leaves its old bits standing. With modes 0x21, a start mode of 0 and a length
  // mode of 1, both in range, the first step gives 0x20 and the second 0x10.
  if (record.startmode <= NUMBERING_CUSTOM) modes = static_cast<uint16_t>((modes & ~0x0Fu) | record.startmode);
  if (record.lengthmode <= NUMBERING_CUSTOM) modes = static_cast<uint16_t>((modes & ~0xF0u) | (record.lengthmode << 4));
  numbering.modes = modes;
  // Numbers beyond the page records would step the page pairing through
  // billions of numbers and overflow it.
  numbering.start = std::clamp<int32_t>(record.start, -PAGE_LASTRECORD, PAGE_LASTRECORD);
  // A negative length becomes 0, while the start above may be negative down to -PAGE_LASTRECORD.
  numbering.length = std::clamp<int32_t>(record.length, 0, PAGE_LASTRECORD);
  // A null master page name keeps the present one.
  if (record.masterpage)
    VStrCopy(asVStr(numbering.masterpage), static_cast<const VStr *>(record.masterpage), VSTR_NAMESIZE);
}

// The master page copy is made first, so a failure leaves the caller's record untouched. The slot
// is a parameter because chapter and page numbering can be asked for in one tag list, and sharing
// a slot would free the first answer.
bool getNumbering(NumberingSettings &numbering, HostNumbering &record, HostCopySlot slot) {
  VStr *copy = VLM_HostCopy(slot, asVStr(numbering.masterpage));
  if (!copy) return false;
  record.startmode = numbering.modes & 0x0Fu;
  record.start = numbering.start;
  record.lengthmode = static_cast<uint16_t>((numbering.modes >> 4) & 0x0Fu);
  record.length = numbering.length;
  record.masterpage = copy;
  return true;
}

// A null path, or one that cannot be copied, leaves the element's old path in place; the other
// values of the record are taken either way.
void setFileRecord(LayoutElement &element, const HostFileRecord &record) {
  element.flags = record.flags;
  element.fileword1 = record.word1;
  element.fileword2 = record.word2;
  element.pathform = record.pathform;
  if (record.path) {
    // The copy is made before the old path is freed. Mget_leattr hands out element.filepath
    // itself, so a plug-in that reads a record, edits it and passes it back gives the very string
    // that is about to be freed.
    char *copy = TV_CreatePath(vlmApp, record.path, nullptr);
    if (copy) {
      TV_FreePath(element.filepath);
      element.filepath = copy;
    }
  }
  // Path and path form go in by address and together, since converting one can change the other.
  // This also runs when no path was given, because the path form may be new.
  VLM_MakeNativeFilePath(&element.filepath, &element.pathform);
}

// A null name clears the filter name, but a failed copy keeps the old one. As with the file path,
// the copy comes before the free because the name passed in may be the element's own string from
// Mget_leattr.
void setFilterName(LayoutElement &element, const char *name) {
  char *copy = name ? TV_DuplicateString(vlmApp, name) : nullptr;
  if (name && !copy) return;
  TV_FreeString(element.filtername);
  element.filtername = copy;
}

// The export context's object range stands for the node in its page field.
void *followReference(void *node) {
  // Only the getters come through here, since they take an untyped node. Null and nodes other than
  // an object range pass unchanged.
  if (node && static_cast<TreeNode *>(node)->nodetype == NODETYPE_OBJECTRANGE)
    return static_cast<ObjectRange *>(node)->page;
  return node;
}

// The caller must have checked that the tag lies between kCreatedDate and kPrintedTime, as the
// index is not tested here.
uint32_t *dateField(Document &document, uint32_t tag) {
  // The order must match the tag values, dates first and then times: 0x800000B3 gives index 3, the
  // printed date, and 0x800000B7 gives index 7, the printed time.
  uint32_t *dates[] = {&document.createddate, &document.modifieddate, &document.saveddate, &document.printeddate,
                       &document.createdtime, &document.modifiedtime, &document.savedtime, &document.printedtime};
  return dates[tag - kCreatedDate];
}

// Grows the box by the display box of every object on a list of pages and
// spreads, the pages of each spread first.
void pageBounds(void *first, CBBox *box) {
  // The recursion reaches the pages inside a spread, and the spread's own objects are added after
  // them. An empty list leaves the box as it was.
  for (void *node = first; node; node = TV_NextNode(node)) {
    if (static_cast<TreeNode *>(node)->nodetype == NODETYPE_SPREAD)
      pageBounds(TV_FirstNode(static_cast<Spread *>(node)->pages), box);
    // Whatever is not a spread is read as a Page, so no other node type may be in the list.
    List *objects = static_cast<TreeNode *>(node)->nodetype == NODETYPE_SPREAD ? static_cast<Spread *>(node)->objects
                                                                               : static_cast<Page *>(node)->objects;
    for (void *object = TV_FirstNode(objects); object; object = TV_NextNode(object))
      VLM_AddCBBoxCBBox(box, &static_cast<Object *>(object)->displaybox);
  }
}

}  // namespace

// ---------------------------------------------------------- kept copies

static_assert(sizeof(GlobalData::hostcopies) / sizeof(VStr *) == HOSTCOPY_COUNT);

// Each slot owns one copy, which stays valid until the next successful call for that slot or until
// VLM_FreeHostCopies. Plug-ins therefore borrow the string and never free it.
VStr *VLM_HostCopy(HostCopySlot slot, const VStr *text) {
  if (slot < 0 || slot >= HOSTCOPY_COUNT || !text) return nullptr;
  // Cloning comes before freeing, so when memory runs out the slot's earlier copy is still good.
  VStr *copy = VStrClone(text);
  if (!copy) return nullptr;
  VStrFree(gd->hostcopies[slot]);
  gd->hostcopies[slot] = copy;
  return copy;
}

void VLM_FreeHostCopies(void) {
  if (!gd) return;
  // The loop variable is a reference so that the slot itself is set to null. Otherwise a later
  // VLM_HostCopy or a second call here would free the same copy again.
  for (VStr *&copy : gd->hostcopies) {
    VStrFree(copy);
    copy = nullptr;
  }
}

// ------------------------------------------------------ layout elements

void recursive_getchapbbox(void *first, CBBox *box) { pageBounds(first, box); }

// Chapters are followed to any depth before the element's own pages. The box is only ever grown,
// so the caller must clear it first, as Mget_docattr does.
void getchapbbox(LayoutElement *element, CBBox *box) {
  if (!element) return;
  for (void *chapter = TV_FirstNode(element->chapters); chapter; chapter = TV_NextNode(chapter))
    getchapbbox(static_cast<LayoutElement *>(chapter), box);
  recursive_getchapbbox(TV_FirstNode(element->pages), box);
}

// Unknown tags are skipped and the answer is 1 in every case, so a caller cannot learn from it
// whether a value was taken.
int32_t Mset_leattr(LayoutElement *element, const TagItem *tags) {
  if (!element) return 1;
  eachPair(tags, [&](uint32_t tag, uintptr_t data) {
    switch (tag) {
      case kFilterName: setFilterName(*element, reinterpret_cast<const char *>(data)); break;
      case kName:
        if (!data) break;
        // Both casts rely on the layout element being the first member of Chapter and Document.
        // Anything that is not a chapter is treated as a document, so other node types must not
        // get here.
        if (element->node.nodetype == NODETYPE_CHAPTER)
          VLM_SetChapterNameV(reinterpret_cast<Chapter *>(element), given(data));
        else
          VLM_SetDocumentNameV(reinterpret_cast<Document *>(element), given(data), 1);
        break;
      case kDescription: copyInto(element->description, data); break;
      case kAuthor: copyInto(element->author, data); break;
      case kCopyright: copyInto(element->copyright, data); break;
      case kFile:
        if (data) setFileRecord(*element, *out<HostFileRecord>(data));
        break;
      case kChapterNumbering:
        if (data) setNumbering(element->chapternumbering, *out<HostNumbering>(data));
        break;
      case kPageNumbering:
        if (data) setNumbering(element->pagenumbering, *out<HostNumbering>(data));
        break;
      // The format comes as the tag's value itself, not through a pointer as the texts and records
      // do, so 0 is a real setting and is stored.
      case kChapterFormat: element->chapternumbering.format = static_cast<uint16_t>(data); break;
      case kChapterLanguage: copyInto(element->chapternumbering.language, data); break;
      case kChapterPrefix: copyInto(element->chapternumbering.prefix, data); break;
      case kPageFormat: element->pagenumbering.format = static_cast<uint16_t>(data); break;
      case kPageLanguage: copyInto(element->pagenumbering.language, data); break;
      case kPagePrefix: copyInto(element->pagenumbering.prefix, data); break;
      default: break;
    }
  });
  return 1;
}

// A failed copy does not stop the walk: the remaining tags are still answered and the result is 0
// at the end. Pairs without a place to write are skipped.
int32_t Mget_leattr(void *node, const TagItem *tags) {
  auto *element = static_cast<LayoutElement *>(followReference(node));
  if (!element) return 1;
  bool copied = true;
  eachPair(tags, [&](uint32_t tag, uintptr_t data) {
    if (!data) return;
    switch (tag) {
      // This is the element's own string, not a kept copy; setting the filter name again frees it.
      case kFilterName: *out<const char *>(data) = element->filtername; break;
      // The call stands to the left of the && so that it is made even after an earlier copy has
      // failed. Swapped round, one failure would leave all later texts unanswered.
      case kName: copied = answerCopy(HOSTCOPY_NAME, element->name, data) && copied; break;
      case kDescription: copied = answerCopy(HOSTCOPY_DESCRIPTION, element->description, data) && copied; break;
      case kAuthor: copied = answerCopy(HOSTCOPY_AUTHOR, element->author, data) && copied; break;
      case kCopyright: copied = answerCopy(HOSTCOPY_COPYRIGHT, element->copyright, data) && copied; break;
      case kFile: {
        auto &record = *out<HostFileRecord>(data);
        record.flags = static_cast<uint16_t>(element->flags);
        record.pathform = element->pathform;
        record.word1 = element->fileword1;
        record.word2 = element->fileword2;
        record.path = element->filepath;
        break;
      }
      case kChapterNumbering:
        copied =
            getNumbering(element->chapternumbering, *out<HostNumbering>(data), HOSTCOPY_CHAPTERMASTERPAGE) && copied;
        break;
      case kPageNumbering:
        copied = getNumbering(element->pagenumbering, *out<HostNumbering>(data), HOSTCOPY_PAGEMASTERPAGE) && copied;
        break;
      // The caller's storage must be 16 bits wide here, although the setter takes the same format
      // by value.
      case kChapterFormat: *out<uint16_t>(data) = element->chapternumbering.format; break;
      case kChapterLanguage:
        copied = answerCopy(HOSTCOPY_CHAPTERLANGUAGE, element->chapternumbering.language, data) && copied;
        break;
      case kChapterPrefix:
        copied = answerCopy(HOSTCOPY_CHAPTERPREFIX, element->chapternumbering.prefix, data) && copied;
        break;
      case kPageFormat: *out<uint16_t>(data) = element->pagenumbering.format; break;
      case kPageLanguage:
        copied = answerCopy(HOSTCOPY_PAGELANGUAGE, element->pagenumbering.language, data) && copied;
        break;
      case kPagePrefix: copied = answerCopy(HOSTCOPY_PAGEPREFIX, element->pagenumbering.prefix, data) && copied; break;
      default: break;
    }
  });
  return copied ? 1 : 0;
}

// ------------------------------------------------------------ documents

int32_t Mset_docattr(Document *document, const TagItem *tags) {
  // The list is walked twice, here for the tags only documents have and in Mset_leattr for those
  // shared with chapters. Each walk ignores the tags of the other.
  if (!document || !tags) return 1;
  eachPair(tags, [&](uint32_t tag, uintptr_t data) {
    if (tag == kStoredText) {
      copyInto(document->storedtext, data);
    } else if (tag == kTemplate) {
      // The data is a plain truth value: any nonzero value sets the flag and 0 clears it.
      if (data)
        document->le.flags |= LEFLAG_TEMPLATE;
      else
        document->le.flags &= ~LEFLAG_TEMPLATE;
    } else if (tag >= kCreatedDate && tag <= kPrintedTime) {
      *dateField(*document, tag) = static_cast<uint32_t>(data);
    }
  });
  return Mset_leattr(&document->le, tags);
}

// Reads in two walks like Mset_docattr. The template tag is answered as a 16-bit 2 when the flag
// is set and 0 when it is not.
int32_t Mget_docattr(void *node, const TagItem *tags) {
  auto *document = static_cast<Document *>(followReference(node));
  if (!document) return 1;
  bool copied = true;
  eachPair(tags, [&](uint32_t tag, uintptr_t data) {
    if (!data) return;
    if (tag == kStoredText) {
      copied = answerCopy(HOSTCOPY_STOREDTEXT, document->storedtext, data) && copied;
    } else if (tag == kBounds) {
      auto *box = out<CBBox>(data);
      // getchapbbox only adds to the box, so without this the plug-in's old contents would count
      // as part of the bounds. A document without objects answers the cleared box.
      VLM_ClearCBBox(box);
      getchapbbox(&document->le, box);
    } else if (tag == kTemplate) {
      *out<uint16_t>(data) = (document->le.flags & LEFLAG_TEMPLATE) ? 2 : 0;
    } else if (tag >= kCreatedDate && tag <= kPrintedTime) {
      *out<uint32_t>(data) = *dateField(*document, tag);
    }
  });
  // Mget_leattr comes first in the condition so that the shared tags are answered even when the
  // stored text could not be copied.
  return Mget_leattr(document, tags) && copied ? 1 : 0;
}

// ------------------------------------------------------------- chapters

int32_t Mset_chapattr(Chapter *chapter, const TagItem *tags) {
  if (!chapter) return 1;
  eachPair(tags, [&](uint32_t tag, uintptr_t data) {
    if (tag == kChapterNumber) chapter->number = static_cast<int32_t>(data);
  });
  return Mset_leattr(&chapter->le, tags);
}

int32_t Mget_chapattr(void *node, const TagItem *tags) {
  auto *chapter = static_cast<Chapter *>(followReference(node));
  if (!chapter) return 1;
  eachPair(tags, [&](uint32_t tag, uintptr_t data) {
    // The number is held wider in the chapter but answered in 16 bits, so the caller must supply a
    // uint16_t.
    if (tag == kChapterNumber && data) *out<uint16_t>(data) = static_cast<uint16_t>(chapter->number);
  });
  return Mget_leattr(chapter, tags);
}

Chapter *Mnew_chapter(LayoutElement *element, const TagItem *tags) {
  // No undo step is passed, so the creation is not recorded in one here. Null comes back when no
  // chapter could be made; without tags the chapter is returned just as created.
  Chapter *chapter = VLM_CreateChapter(element, nullptr);
  if (!chapter || !tags) return chapter;
  eachPair(tags, [&](uint32_t tag, uintptr_t data) {
    if (tag == kChapterNumber) chapter->number = static_cast<uint16_t>(data);
  });
  Mset_leattr(&chapter->le, tags);
  return chapter;
}

// ------------------------------------------------------------ revisions

Revision *Mnew_revision(void *node, uint16_t kind, uint32_t date, uint32_t time, uint16_t major, uint16_t minor,
                        const VStr *user, const VStr *description) {
  // Creation also fills in the present date and time and the next free version. The assignments
  // below replace these with the plug-in's values, so the version need not follow on from those
  // already logged.
  Revision *revision = VLM_CreateRevision(node, nullptr);
  if (!revision) return nullptr;
  revision->kind = kind;
  revision->date = date;
  revision->time = time;
  revision->major = major;
  revision->minor = minor;
  if (user) VStrCopy(asVStr(revision->user), user, VSTR_NAMESIZE);
  if (description) VStrCopy(asVStr(revision->description), description, VSTR_TEXTSIZE);
  return revision;
}

// Each output pointer may be null when that value is not wanted.
int32_t Mget_revision(Revision *revision, uint16_t *kind, uint32_t *date, uint32_t *time, uint16_t *major,
                      uint16_t *minor, VStr **user, VStr **description) {
  if (!revision) return 0;
  if (kind) *kind = revision->kind;
  if (date) *date = revision->date;
  if (time) *time = revision->time;
  if (major) *major = revision->major;
  if (minor) *minor = revision->minor;
  // The slots are the ones Mget_leattr uses for name and description, so texts read from an
  // element and from a revision cannot be held side by side. On a failed copy the numbers above
  // have already been written and the text pointer is set to null.
  if (user && !(*user = VLM_HostCopy(HOSTCOPY_NAME, asVStr(revision->user)))) return 0;
  if (description && !(*description = VLM_HostCopy(HOSTCOPY_DESCRIPTION, asVStr(revision->description)))) return 0;
  return 1;
}
