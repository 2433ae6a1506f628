// The index commands: topics, cross-references and marks, the index
// settings, and GenerateIndex, which writes the index as styled text at the
// text cursor in one undo step.
#include <cstring>
#include <string>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "styles/index_internal.h"
#include "styles/styles.h"
#include "text/text.h"

using namespace talvenor::vlm;

namespace {

// Views a fixed-size name as the general VStr without copying it. The result lives only as long as
// the name, and writes through it land in the name: IndexText::entry lets BuildPageNum fill a
// label this way.
VStr *asVStr(VStr64 &name) { return reinterpret_cast<VStr *>(&name); }

// Converts the word once, then compares it with each topic in list order and stops at the first
// match. The converted copy is freed here; the topic handed back still belongs to the document.
IndexTopic *topicNamedBy(Document *document, const char *word) {
  VStr *name = NativeToVStr(word);
  if (!name) return nullptr;
  IndexTopic *found = nullptr;
  for (void *node = TV_FirstNode(document->indextopics); node && !found; node = TV_NextNode(node))
    if (VStrsEqual(asVStr(static_cast<IndexTopic *>(node)->name), name)) found = static_cast<IndexTopic *>(node);
  VStrFree(name);
  return found;
}

// The name keyword takes precedence: when it is present and matches no topic, the result is null
// and the id keyword is not tried.
IndexTopic *topicOfWords(Document *document, int32_t count, char **words, const char *byname, const char *byid) {
  if (const char *name = keywordValue(count, words, byname)) return topicNamedBy(document, name);
  if (const char *id = keywordValue(count, words, byid))
    return VLM_FindIndexTopic(document, static_cast<uint32_t>(VLM_AtoI(id, nullptr, nullptr)));
  return nullptr;
}

// The first word that is the command's own argument, not a keyword's.
const char *firstArgument(int32_t count, char **words) { return count >= 2 ? words[1] : nullptr; }

// ---------------------------------------------------------- settings

// Native text into a setting, cut at a whole character.
void setPlain(VStr64 &field, const char *value) { setName(field, value); }

// A separator may hold tabs, breaks and number fields; one that does not
// fit leaves the setting as it was.
void setEncoded(VStr64 &field, const char *value) {
  // Larger than the field, so that text somewhat too long can still be converted and then turned
  // down by its length, not cut in the middle of a command.
  uint8_t encoded[VSTR_NAMESIZE * 4];
  uint32_t length = 0;
  // Both tests must come before the field is touched. They keep the old setting whole on failure,
  // and they bound the copy below to what the field holds.
  if (!VLM_NativeToSearchVStrBuffer(encoded, sizeof(encoded), &length, value) || length > VSTR_NAMESIZE) return;
  field.length = length;
  std::memcpy(field.text, encoded, length);
}

// Only FALSE switches off. Any other word, such as NO or 0, gives 1.
uint16_t switchValue(const char *value) { return StringsEqual(value, "FALSE") ? 0 : 1; }

// ---------------------------------------------------------- generation

// The heading alphabet of a language by its engine; NULL when none answers.
const uint32_t *alphabetOf(const char *language) {
  // With no global data, no module list or no language name there is nobody to ask, and the answer
  // is null.
  List *engines = gd ? gd->languagemodules : nullptr;
  const uint32_t *alphabet = nullptr;
  if (!engines || !language || !*language) return nullptr;
  // The engine is picked by its name, which must be the language's. It hands back a pointer to its
  // own array through the alphabet variable; nothing here copies or frees that array.
  if (!TV_DoModule(engines, MODCMD_GetIndexTopicArray, MODSUB_ENGINE_LANGUAGE, &alphabet, MODINFO_Name, language,
                   MODTAG_NoInteraction, uintptr_t{1}, TAG_END))
    return nullptr;
  return alphabet;
}

// The index language and its alphabet: the setting, else the document's,
// else the default language, else A to Z.
const uint32_t *indexAlphabet(Document *document, std::string &language) {
  // The document's language here is the one set for page numbering. It is used only when the index
  // language is empty, not when that language has no engine; that case goes on to the default
  // language.
  const VStr64 &own = document->index.language.length ? document->index.language : document->le.pagenumbering.language;
  language = nameText(own);
  if (const uint32_t *alphabet = alphabetOf(language.c_str())) return alphabet;
  const char *fallback = programText(STR_DEFAULTLANGUAGE);
  // The language is replaced along with the alphabet, because the caller also builds page labels
  // with it. It stays the default language even when the letters end up being A to Z.
  language = fallback ? fallback : "";
  const uint32_t *alphabet = alphabetOf(language.c_str());
  return alphabet ? alphabet : default_topics;
}

// Collects the index as one command string. Call begin first, then heading and entry in print
// order, and finish last. The kind of the last paragraph is remembered, so a run of paragraphs of
// one kind carries a single style command.
class IndexText {
 public:
  IndexText(Document *document, std::string language) : document_(document), language_(std::move(language)) {}

  // Opens the builder and writes the title paragraph, even for an empty title. The writer made
  // here replaces the null one from construction, so nothing may be written before this call.
  bool begin() {
    builder_ = TV_BeginCommandString();
    writer_ = Writer(builder_);
    const IndexSettings &settings = document_->index;
    style(settings.titlestyle);
    text(settings.title);
    paragraphEnd();
    return writer_.ok();
  }

  void heading(uint32_t letter) {
    // The style stays in force over following paragraphs, so it is written only when the kind
    // changes. Three headings in a row with no entries between them give one style command.
    if (last_ != Paragraph::kHeading) style(document_->index.headingstyle);
    // Letter 0 stands for the other group, which has no letter of its own and is headed by a
    // hyphen.
    writer_.u(letter ? letter : '-');
    paragraphEnd();
    last_ = Paragraph::kHeading;
  }

  // Writes one paragraph: the name, the page numbers, then the cross-references. With marks at
  // places A, A and B it gives name, aftertopic, label of A, betweenpagenumbers, label of B.
  void entry(const IndexTopic &topic) {
    const IndexSettings &settings = document_->index;
    if (last_ != Paragraph::kEntry) style(settings.topicstyle);
    last_ = Paragraph::kEntry;
    text(topic.name);
    void *lastplace = nullptr;
    bool first = true;
    for (void *node = TV_FirstNode(topic.marks); node; node = TV_NextNode(node)) {
      void *place = static_cast<IndexMarkEntry *>(node)->place;
      // Compares with the previous printed place only, so repeats vanish when they are neighbours:
      // A, A, B prints two labels, but A, B, A prints three. Marks without a place are passed over
      // and do not break a run.
      if (!place || place == lastplace) continue;
      text(first ? settings.aftertopic : settings.betweenpagenumbers);
      first = false;
      lastplace = place;
      VStr64 label{};
      BuildPageNum(place, language_.c_str(), asVStr(label), VSTR_NAMESIZE);
      text(label);
    }
    // Starts the separators afresh, since the first cross-reference needs its own lead-in whether
    // or not page numbers came before it.
    first = true;
    for (void *node = TV_FirstNode(topic.xrefs); node; node = TV_NextNode(node)) {
      // A cross-reference stores the target's id, not a pointer, so the topic is looked up at each
      // use. One whose target is not found is skipped before any separator is written.
      const IndexTopic *target = VLM_FindIndexTopic(document_, static_cast<IndexXRef *>(node)->target);
      if (!target) continue;
      // The lead-in waits for the first target that is found. If none is found, neither beforexref
      // nor seealso appears. With two, the text runs beforexref, seealso, first name,
      // betweenpagenumbers, second name.
      if (first) {
        text(settings.beforexref);
        text(settings.seealso);
      } else {
        text(settings.betweenpagenumbers);
      }
      first = false;
      text(target->name);
    }
    paragraphEnd();
  }

  // The closing empty style command; the text, or NULL.
  uint8_t *finish(uint32_t &length) { return finishGeneratedText(writer_, length); }

 private:
  // The title kind is the starting value and matches neither test in heading or entry, so the
  // first paragraph after the title gets its style command.
  enum class Paragraph { kTitle, kHeading, kEntry };

  // The style name sits in a block of its own inside the attribute command, hence the nested
  // calls.
  void style(const VStr64 &name) {
    writer_.command(STYLETAG_PARAGRAPH, TEXTFLAG_ATTRIBUTE, [&] { writer_.block([&] { writer_.name(name); }); });
  }
  void text(const VStr64 &piece) { writer_.name(piece); }
  void paragraphEnd() {
    writer_.command(TEXT_NEWPARA, TEXTFLAG_STRUCTURAL, [] {});
  }

  Document *document_;
  std::string language_;
  CommandStringBuilder *builder_ = nullptr;
  Writer writer_{nullptr};
  Paragraph last_ = Paragraph::kTitle;
};

// Asks only whether either list has a node. It does not look at a mark's place or whether a target
// can still be found.
bool hasReferences(const IndexTopic &topic) { return TV_FirstNode(topic.marks) || TV_FirstNode(topic.xrefs); }

// Every group's heading and entries: the other group first, then each
// letter; the progress shows the topics looked at so far.
void writeGroups(Document *document, const uint32_t *alphabet, IndexText &out, void *progress) {
  const IndexSettings &settings = document->index;
  uint32_t examined = 0;
  // Handles one group in two passes, because the heading must be written before the entries and
  // may depend on whether there are any. Take matching topics Cat without references, Cow with
  // some and Cub without: the first pass counts Cat and stops at Cow, the second starts there and
  // counts Cow and Cub. That makes three, each counted once.
  const auto group = [&](uint32_t letter) {
    void *first = nullptr;
    for (void *node = TV_FirstNode(document->indextopics); node && !first; node = TV_NextNode(node)) {
      auto *topic = static_cast<IndexTopic *>(node);
      if (isheading(alphabet, letter, asVStr(topic->name)) && hasReferences(*topic))
        first = node;
      else if (isheading(alphabet, letter, asVStr(topic->name)))
        ++examined;
    }
    // An empty group gets a heading only when both switches are on; includeemptyheadings alone
    // does nothing.
    if (settings.includeheadings && (first || settings.includeemptyheadings)) out.heading(letter);
    for (void *node = first; node; node = TV_NextNode(node)) {
      auto *topic = static_cast<IndexTopic *>(node);
      if (!isheading(alphabet, letter, asVStr(topic->name))) continue;
      ++examined;
      if (hasReferences(*topic)) out.entry(*topic);
    }
    if (progress) TV_SetProgressRequesterAttr(progress, PROGREQ_Current, examined, TAG_END);
  };
  // The letter list ends with a zero, so the loop below can never reach group 0 and it has to be
  // called separately.
  group(0);
  for (const uint32_t *letter = alphabet; *letter; ++letter) group(*letter);
}

}  // namespace

// ====================================================== topic arguments

IndexTopic *VLM_GetIndexTopic(Document **found, int32_t count, char **words) {
  // Naming a topic has a side effect: it becomes the document's current topic. Without a match for
  // either keyword the current topic is returned unchanged, which may be null. The document is
  // reported even when there is no topic.
  Document *document = VLM_GetDocument(count, words);
  if (found) *found = document;
  if (!document) return nullptr;
  if (IndexTopic *topic = topicOfWords(document, count, words, "TOPIC", "TOPICID")) document->currentindextopic = topic;
  return static_cast<IndexTopic *>(document->currentindextopic);
}

// Unlike the source topic, a target has no fallback to the current topic: it must be named. A null
// document is accepted, since VLM_GetIndexXRef passes on whatever its own lookup gave.
IndexTopic *VLM_GetIndexTopicXRef(Document *document, int32_t count, char **words) {
  return document ? topicOfWords(document, count, words, "TOPICXREF", "TOPICXREFID") : nullptr;
}

// Finds a cross-reference either by its own id among all topics, or by its source and target
// topics. The document is reported before any failure return, while the owner is written only on
// success.
IndexXRef *VLM_GetIndexXRef(Document **found, int32_t count, char **words, IndexTopic **owner) {
  // A given XREFID settles the matter: if no cross-reference has that id, the topic keywords are
  // not tried. This path also leaves the current topic alone.
  if (const char *word = keywordValue(count, words, "XREFID")) {
    Document *document = VLM_GetDocument(count, words);
    if (found) *found = document;
    if (!document) return nullptr;
    const auto id = static_cast<uint32_t>(VLM_AtoI(word, nullptr, nullptr));
    for (void *node = TV_FirstNode(document->indextopics); node; node = TV_NextNode(node))
      for (void *xref = TV_FirstNode(static_cast<IndexTopic *>(node)->xrefs); xref; xref = TV_NextNode(xref))
        if (static_cast<IndexXRef *>(xref)->xrefid == id) {
          if (owner) *owner = static_cast<IndexTopic *>(node);
          return static_cast<IndexXRef *>(xref);
        }
    return nullptr;
  }
  Document *document = nullptr;
  IndexTopic *source = VLM_GetIndexTopic(&document, count, words);
  if (found) *found = document;
  IndexTopic *target = VLM_GetIndexTopicXRef(document, count, words);
  if (!source || !target) return nullptr;
  // The source's list is searched by target id, and the first match wins if the same target is
  // listed twice.
  for (void *xref = TV_FirstNode(source->xrefs); xref; xref = TV_NextNode(xref))
    if (static_cast<IndexXRef *>(xref)->target == target->id) {
      if (owner) *owner = source;
      return static_cast<IndexXRef *>(xref);
    }
  return nullptr;
}

// ============================================================ commands

int32_t Cnew_indextopic(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  Document *document = VLM_GetDocument(count, words);
  if (!document) return 0;
  return undoableStep(document, STR_UNDO_NEWINDEXTOPIC, [&](UndoCapture *) {
    // The converted name is only needed for the call that creates the topic and is freed before
    // the result is tested, so the failure path frees it too.
    VStr *name = NativeToVStr(firstArgument(count, words));
    IndexTopic *topic = name ? VLM_CreateIndexTopic(document, name) : nullptr;
    VStrFree(name);
    if (!topic) return false;
    document->currentindextopic = topic;
    VLM_DocumentChanged(document);
    return true;
  });
}

// TOPIC or TOPICID chooses the topic and NAME gives the new name. Without NAME the topic still
// becomes current and a sort is still asked for.
int32_t Cedit_indextopic(int32_t count, char **words) {
  Document *document = nullptr;
  IndexTopic *topic = VLM_GetIndexTopic(&document, count, words);
  if (!topic) return 0;
  return undoableStep(document, STR_UNDO_EDITINDEXTOPIC, [&](UndoCapture *) {
    if (const char *name = keywordValue(count, words, "NAME")) {
      // The name is stored first, because VLM_UniqueIndexTopicName is given the topic, not the
      // wanted name, and works on what the topic holds.
      setName(topic->name, name);
      VLM_UniqueIndexTopicName(document, topic);
      VLM_DocumentChanged(document);
    }
    wantTopicSort(document);
    document->currentindextopic = topic;
    return true;
  });
}

int32_t Cdelete_indextopic(int32_t count, char **words) {
  Document *document = nullptr;
  IndexTopic *topic = VLM_GetIndexTopic(&document, count, words);
  if (!topic) return 0;
  return undoableStep(document, STR_UNDO_DELETEINDEXTOPIC, [&](UndoCapture *capture) {
    // Cross-references in other topics hold this topic's id, so they are removed while the topic
    // still exists. Both removals share one capture and so belong to the same undo step.
    VLM_DeleteIndexXRefsTo(document, topic, capture);
    return VLM_DeleteIndexTopic(document, topic, capture) != 0;
  });
}

int32_t Cnew_indexxref(int32_t count, char **words) {
  Document *document = nullptr;
  // This call must come first: it fills in the document that the target lookup on the next line
  // needs.
  IndexTopic *source = VLM_GetIndexTopic(&document, count, words);
  IndexTopic *target = VLM_GetIndexTopicXRef(document, count, words);
  if (!source || !target) return 0;
  return undoableStep(document, STR_UNDO_NEWINDEXTOPIC, [&](UndoCapture *) {
    if (!VLM_CreateIndexXRef(document, source, target)) return false;
    document->currentindextopic = source;
    VLM_DocumentChanged(document);
    return true;
  });
}

int32_t Cedit_indexxref(int32_t, char **) { return 0; }

int32_t Cdelete_indexxref(int32_t count, char **words) {
  Document *document = nullptr;
  IndexXRef *xref = VLM_GetIndexXRef(&document, count, words, nullptr);
  // Only a missing document ends the command here. A cross-reference that was not found is
  // reported from inside the step, by returning false.
  if (!document) return 0;
  return undoableStep(document, STR_UNDO_DELETEINDEXTOPIC, [&](UndoCapture *capture) {
    if (!xref) return false;
    VLM_RemoveIndexXRef(document, xref, capture);
    VLM_DocumentChanged(document);
    return true;
  });
}

int32_t Cdelete_indexmark(int32_t count, char **words) {
  if (count < 2) return 0;
  const auto number = static_cast<uint32_t>(VLM_AtoI(firstArgument(count, words), nullptr, nullptr));
  // Zero is refused as a mark number before any document is looked up.
  if (!number) return 0;
  Document *document = VLM_GetDocument(count, words);
  if (!document) return 0;
  return undoableStep(document, STR_UNDO_DELETEINDEXMARK,
                      [&](UndoCapture *capture) { return VLM_DeleteIndexMark(document, number, capture) != 0; });
}

// Changes only the settings whose keywords are given. The values go straight into the document's
// index settings, without an undo step.
int32_t Cset_index(int32_t count, char **words) {
  Document *document = VLM_GetDocument(count, words);
  if (!document) return 0;
  IndexSettings &settings = document->index;
  // Pairs a keyword with its field and the way to store it, so that a new text setting needs only
  // one more row below.
  struct Field {
    const char *keyword;
    VStr64 *field;
    void (*set)(VStr64 &, const char *);
  };
  // The three separators take the encoded form, so they can hold commands; titles and style names
  // are plain text. The language has a setter of its own.
  const Field fields[] = {
      {"TITLE", &settings.title, setPlain},
      {"TITLESTYLE", &settings.titlestyle, setPlain},
      {"HEADINGSTYLE", &settings.headingstyle, setPlain},
      {"TOPICSTYLE", &settings.topicstyle, setPlain},
      {"SEEALSO", &settings.seealso, setPlain},
      {"AFTERTOPIC", &settings.aftertopic, setEncoded},
      {"BETWEENPAGENUMBERS", &settings.betweenpagenumbers, setEncoded},
      {"BEFOREXREF", &settings.beforexref, setEncoded},
      {"LANGUAGE", &settings.language, setLanguageSetting},
  };
  for (const Field &each : fields)
    if (const char *value = keywordValue(count, words, each.keyword)) each.set(*each.field, value);
  if (const char *value = keywordValue(count, words, "INCLUDEHEADINGS")) settings.includeheadings = switchValue(value);
  if (const char *value = keywordValue(count, words, "INCLUDEEMPTYHEADINGS"))
    settings.includeemptyheadings = switchValue(value);
  return 1;
}

int32_t Cgenerate_index(int32_t count, char **words) {
  Document *document = VLM_GetDocument(count, words);
  if (!document) return 0;
  // The step asks for finished text through this callback, which returns the bytes and sets their
  // length.
  return generateAtCursors(document, STR_UNDO_GENERATEINDEX, [&](uint32_t &length) {
    std::string language;
    const uint32_t *alphabet = indexAlphabet(document, language);
    // The total is the number of topics, the same unit in which writeGroups counts the ones it has
    // examined.
    void *progress =
        TV_CreateProgressRequester(vlmApp, PROGREQ_Title, programText(STR_UNDO_GENERATEINDEX), PROGREQ_Total,
                                   TV_CountNodes(document->indextopics), PROGREQ_Current, 0, TAG_END);
    // Both calls must come before any text is written: groups print topics in list order, and
    // entry drops a repeated place only next to its twin.
    VLM_BuildIndexCache(document);
    VLM_SortIndex(document);
    IndexText out(document, language);
    // When the title cannot be written the groups are skipped, but finish is still called, as it
    // settles the writer and gives the result.
    if (out.begin()) writeGroups(document, alphabet, out, progress);
    TV_DestroyProgressRequester(progress);
    return out.finish(length);
  });
}
