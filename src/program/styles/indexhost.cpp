// What plug-ins, the document filter first, read and write of a document's
// index and contents: the settings as strings of commands whose codes and
// payloads the document files keep, and the topics and cross-references by
// name and position.
#include <algorithm>
#include <cstring>
#include <vector>

#include "common/common.h"
#include "documents/documents.h"
#include "styles/styles.h"
#include "text/text.h"

using namespace talvenor::vlm;

namespace {

// Ties a command code to one setting inside the document. Exactly one of the two pointers is set,
// and the code that reads and writes them tests number first. The pointers aim into the document,
// so a table must not outlive it; each call builds a new one.
struct PrefsField {
  uint32_t code;
  VStr64 *text;      // a text field, or
  uint16_t *number;  // a switch
};

// The codes are the stored form, so changing one would cut a setting off from data already
// written. Row order matters only for writing, where it sets the order of the commands; reading
// finds the row by code.
std::vector<PrefsField> indexFields(Document *document) {
  IndexSettings &index = document->index;
  return {{50, &index.title, nullptr},
          {51, nullptr, &index.includeheadings},
          {52, nullptr, &index.includeemptyheadings},
          {53, &index.titlestyle, nullptr},
          {54, &index.headingstyle, nullptr},
          {55, &index.topicstyle, nullptr},
          {58, &index.aftertopic, nullptr},
          {59, &index.betweenpagenumbers, nullptr},
          {80, &index.beforexref, nullptr},
          {56, &index.seealso, nullptr},
          {57, &index.language, nullptr}};
}

// Contents settings have no switches, so each row is a text field.
std::vector<PrefsField> tocFields(Document *document) {
  ContentsSettings &contents = document->contents;
  return {{60, &contents.title, nullptr},
          {61, &contents.titlestyle, nullptr},
          {62, &contents.styleprefix, nullptr},
          {63, &contents.language, nullptr}};
}

// Codes 71 and 72 are switches and the rest text, as with 51 and 52 in the index table.
std::vector<PrefsField> tofFields(Document *document) {
  FigureListSettings &figures = document->figurelist;
  return {{70, &figures.title, nullptr},
          {71, nullptr, &figures.includeheadings},
          {72, nullptr, &figures.includeemptyheadings},
          {73, &figures.titlestyle, nullptr},
          {74, &figures.headingstyle, nullptr},
          {75, &figures.itemstyle, nullptr},
          {76, &figures.language, nullptr}};
}

// Applies the commands one after another. Settings that the data does not mention keep their
// values, and if a code comes twice the later one wins. Null data changes nothing and still
// answers 1.
int32_t setFields(const std::vector<PrefsField> &fields, const uint8_t *data, uint32_t length) {
  if (!data) return 1;
  const uint8_t *cursor = data;
  auto remaining = static_cast<int32_t>(length);
  TextItem item{};
  while (nextTextItem(cursor, remaining, item)) {
    // Plain characters between commands carry no setting, and unknown codes are passed over below,
    // so data with extra commands can still be read.
    if (item.character) continue;
    const auto field =
        std::find_if(fields.begin(), fields.end(), [&](const PrefsField &each) { return each.code == item.code; });
    if (field == fields.end()) continue;
    if (field->number) {
      const uint8_t *payload = item.payload;
      // The number is read through local copies of the pointer and length, which the call moves
      // on. If it cannot be read, the switch keeps its old value.
      auto left = static_cast<int32_t>(item.length);
      uint16_t value = 0;
      if (TV_GetVNumW(&payload, &left, &value)) *field->number = value;
      continue;
    }
    // A payload longer than the field is cut to what the field holds.
    field->text->length = std::min<uint32_t>(item.length, VSTR_NAMESIZE);
    // Uses the length already limited above, not the payload's own, so the copy stays within the
    // field.
    std::memcpy(field->text->text, item.payload, field->text->length);
  }
  return 1;
}

// Writes each field of the table, empty or zero ones too, so that feeding the result to setFields
// restores those values as well. The answer is always 1; a failure shows only as a length of zero.
int32_t getFields(const std::vector<PrefsField> &fields, MHandle data, uint32_t *length) {
  if (length) *length = 0;
  Writer out(TV_BeginCommandString());
  for (const PrefsField &field : fields)
    out.command(field.code, 0, [&] {
      // The same test as in setFields decides the payload: a number for a switch, otherwise the
      // bytes of the text.
      if (field.number)
        out.u(*field.number);
      else
        out.name(*field.text);
    });
  uint32_t size = 0;
  uint8_t *bytes = nullptr;
  // The builder has to be closed either way: ended to get the bytes, or aborted when a write
  // failed.
  if (out.ok())
    bytes = TV_EndCommandString(out.builder(), &size);
  else
    TV_AbortCommandString(out.builder());
  // The length is reported only once the caller's handle has been resized and filled, so it never
  // promises bytes that are not there.
  if (bytes && data && TV_MHRealloc(data, size) == 1) {
    std::memcpy(data->data, bytes, size);
    if (length) *length = size;
  }
  // The handle has its own copy by now, so the built string is released whether or not it was
  // delivered.
  TV_MFree(bytes);
  return 1;
}

// The name last answered by position; a caller copies it before asking again.
VStr *lastAnswered = nullptr;

// Copies the name and releases the previous answer, so the host keeps at most one such copy and
// callers must not free it. The figure type names share this slot: asking for a topic ends the
// life of a figure type name answered before.
VStr *answerName(const VStr64 &name) {
  VStrFree(lastAnswered);
  lastAnswered = VStrCreate(name.length, name.text);
  return lastAnswered;
}

// Counts from 0. In a list of three, position 2 takes two steps and gives the last topic; position
// 3 takes a third step, runs off the end and gives null.
IndexTopic *topicAt(Document *document, int32_t position) {
  if (!document || position < 0) return nullptr;
  void *node = TV_FirstNode(document->indextopics);
  for (int32_t i = 0; node && i < position; ++i) node = TV_NextNode(node);
  return static_cast<IndexTopic *>(node);
}

}  // namespace

// A null document is not an error here: nothing is done and the answer is 1, as on success.
int32_t Mset_indexprefs(Document *document, const uint8_t *data, uint32_t length) {
  return document ? setFields(indexFields(document), data, length) : 1;
}

// For a null document the length is left untouched, because it is getFields that sets it to zero.
int32_t Mget_indexprefs(Document *document, MHandle data, uint32_t *length) {
  return document ? getFields(indexFields(document), data, length) : 1;
}

int32_t Mset_tocprefs(Document *document, const uint8_t *data, uint32_t length) {
  return document ? setFields(tocFields(document), data, length) : 1;
}

int32_t Mget_tocprefs(Document *document, MHandle data, uint32_t *length) {
  return document ? getFields(tocFields(document), data, length) : 1;
}

int32_t Mset_tofprefs(Document *document, const uint8_t *data, uint32_t length) {
  return document ? setFields(tofFields(document), data, length) : 1;
}

int32_t Mget_tofprefs(Document *document, MHandle data, uint32_t *length) {
  return document ? getFields(tofFields(document), data, length) : 1;
}

void *Mnew_figuretype(Document *document, const VStr *name) { return VLM_CreateFigureType(document, name, nullptr); }

// Position 0 is the built-in type, which files do not keep: it answers an
// empty name whatever became of that type.
void *Mget_figuretype(Document *document, int32_t position, VStr **name) {
  // The old answer goes before any check, so a failed request also ends the previous name. The
  // topic calls differ: they release it only when they have a new name to give.
  VStrFree(lastAnswered);
  lastAnswered = nullptr;
  if (name) *name = nullptr;
  if (!document || !document->figuretypes || position < 0) return nullptr;
  if (position == 0) {
    // An empty name is still a non-null answer, which keeps position 0 distinct from a position
    // past the end.
    lastAnswered = VStrCreate(0, nullptr);
  } else {
    // The built-in type counts as the first node, so position 1 takes one step and gives the
    // second node.
    void *node = TV_FirstNode(document->figuretypes);
    for (int32_t i = 0; node && i < position; ++i) node = TV_NextNode(node);
    if (node)
      lastAnswered =
          VStrCreate(static_cast<FigureType *>(node)->name.length, static_cast<FigureType *>(node)->name.text);
  }
  if (name) *name = lastAnswered;
  return lastAnswered;
}

void *Mnew_indextopic(Document *document, const VStr *name) { return VLM_CreateIndexTopic(document, name); }

// Takes both ends by name. Each call runs only if the one before gave a topic, so the
// cross-reference is never made with a null end. Unlike Cnew_indexxref, this opens no undo step
// and leaves choosing a current topic aside.
void *Mnew_indexxref(Document *document, const VStr *source, const VStr *target) {
  IndexTopic *from = VLM_CreateIndexTopic(document, source);
  IndexTopic *to = from ? VLM_CreateIndexTopic(document, target) : nullptr;
  return to ? VLM_CreateIndexXRef(document, from, to) : nullptr;
}

// The return value is the name, not the topic, and equals what is stored through the last
// argument. Null means no topic at that position.
void *Mget_indextopic(Document *document, int32_t position, VStr **name) {
  const IndexTopic *topic = topicAt(document, position);
  VStr *answer = topic ? answerName(topic->name) : nullptr;
  if (name) *name = answer;
  return answer;
}

// Both positions count from 0: the topic in the document, then the cross-reference within it. The
// name given is the target's, found by id. Null can mean a position out of range, but also a
// target that no longer exists, so it does not prove the end of the list.
void *Mget_indexxref(Document *document, int32_t topic, int32_t position, VStr **name) {
  const IndexTopic *source = topicAt(document, topic);
  void *node = source && position >= 0 ? TV_FirstNode(source->xrefs) : nullptr;
  for (int32_t i = 0; node && i < position; ++i) node = TV_NextNode(node);
  const IndexTopic *target = node ? VLM_FindIndexTopic(document, static_cast<IndexXRef *>(node)->target) : nullptr;
  VStr *answer = target ? answerName(target->name) : nullptr;
  if (name) *name = answer;
  return answer;
}
