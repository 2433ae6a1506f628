// Reading FORM "DOC " into the document the host makes: the document's
// settings, its chapters, articles, master pages, spreads and pages, each
// chunk given to the node of its kind that is open, and the drawings and
// texts inside handed whole to iff-ilus and iff-ctxt.
#include <cstring>
#include <new>
#include <vector>

#include "doc.h"

namespace talvenor::iff::doc {

namespace {

// Walks the chunks of a form through one table, kChunks, whose handlers set attributes on the node
// that is open or make new nodes through host functions. load() prepares a DocLoadState and has
// readForm called, and open_FORM comes back to the same table for nested forms. The state carries
// the open nodes between handlers, so a form has to fill its slot before its parts are read and
// put the former value back afterwards. A handler answers 0 for failure, and 1 both for a chunk it
// used and for one it passed over.
constexpr uint32_t kLoadFunctions[] = {
    VLMHOST_NewResolveData, VLMHOST_SetAttr,       VLMHOST_NewTag,      VLMHOST_NewRevision,
    VLMHOST_NewChapter,     VLMHOST_NewMasterPage, VLMHOST_NewMPG,      VLMHOST_WriteGuides,
    VLMHOST_NewSpread,      VLMHOST_NewPage,       VLMHOST_NewVariable, VLMHOST_NewArticle,
};

// Forms nested deeper than this are passed over: chapters of our files nest
// a few levels, and a hostile file must not exhaust the stack.
constexpr int kMaxDepth = 64;

// A revision name of this many bytes or more reaches the host empty.
constexpr uint32_t kLongestRevisionName = 256;

// The pages made in one layout element and the numbers they are to have.
struct PageNumber {
  void *page;
  // Starts as the page's position in its element, counted from 1, and is replaced by the number in
  // the PAGE chunk when there is one.
  uint32_t number;
};

// Holds what one load needs and lives on the stack of load(). The slots do not own their nodes;
// they say where the next chunk belongs, and more than one can be filled at once, such as a page
// within a spread. Handlers that can serve several nodes therefore test the slots in a fixed
// order.
struct DocLoadState : LoadContext {
  Instance *instance = nullptr;
  // The open nodes; none outside their forms.
  void *element = nullptr;
  void *masterpage = nullptr;
  void *mpg = nullptr;
  void *spread = nullptr;
  void *page = nullptr;
  void *article = nullptr;
  // Set by readFlagged while a preference form is read. PREF, ITOP and FTYP chunks have no node of
  // their own and look here to learn which form they stand in.
  bool inIndex = false, inToc = false, inTof = false, inPrint = false;
  // Number of open_FORM calls now on the stack, held against kMaxDepth.
  int depth = 0;
  // The pages of the element being read, numbered when it ends.
  std::vector<PageNumber> *pages = nullptr;
  // Revisions of the open page, kept until its drawing is known.
  std::vector<RevisionRecord> pageRevisions;
  // Set by open_FORMILUS when the drawing goes to the open page, and read at the end of
  // open_FORMPAGE to decide what becomes of pageRevisions.
  bool pageDrawn = false;

  VLMHost_NewFunc newChapter = nullptr, newMasterPage = nullptr, newArticle = nullptr;
  VLMHost_NewMPGFunc newMPG = nullptr;
  VLMHost_WriteGuidesFunc writeGuides = nullptr;
  VLMHost_NewSpreadFunc newSpread = nullptr;
  VLMHost_NewPageFunc newPage = nullptr;
  // The functions above are called without a null test and have their ids in kLoadFunctions. These
  // and the ones below are not in that list, so open_PREF, open_ITOP and open_FTYP test them
  // before use; a new user must do the same.
  SetPrefsFunc setIndexPrefs = nullptr, setTocPrefs = nullptr, setTofPrefs = nullptr, setPrintPrefs = nullptr;
  NewTopicFunc newTopic = nullptr;
  NewXrefFunc newXref = nullptr;
  NewFigureTypeFunc newFigureType = nullptr;
};

// The downcast holds because the context handed to these callbacks is the DocLoadState that load()
// made.
DocLoadState &stateOf(LoadContext &context) { return static_cast<DocLoadState &>(context); }

// Names, descriptions and file links go to the open article, else master
// page, else page, else the layout element; never to an MPG or a spread.
void *informationTarget(LoadContext &context) {
  DocLoadState &state = stateOf(context);
  if (state.article) return state.article;
  if (state.masterpage) return state.masterpage;
  if (state.page) return state.page;
  return state.element;
}

// The innermost open chapter, or the document outside chapters, even while an article, page or
// master page is open.
void *listTarget(LoadContext &context) { return stateOf(context).element; }

// Style tags are converted only in version-1 files; version 0 stores them
// as they are today.
bool convertTags(LoadContext &context, std::span<const uint8_t> data, std::vector<uint8_t> &out) {
  // A VERS chunk sets this version, so it bears on tags read after it, not on those before. For
  // any version but 1 the test ends here and `out` is left untouched.
  return context.version == 1 && convertVersion1(context, data, out);
}

// Adds the TAG_END itself, so callers leave it out. The list is a copy that lasts for this one
// call.
bool setTags(DocLoadState &state, void *node, std::initializer_list<TagItem> tags) {
  std::vector<TagItem> list(tags);
  list.push_back({TAG_END, 0});
  return state.setAttr(node, list.data()) != 0;
}

// Tag values are integers, so records and strings travel as addresses. What is pointed at must
// stay alive until the setAttr call returns, which is why the handlers keep their records in
// locals outside the tag list.
uintptr_t pointer(const void *data) { return reinterpret_cast<uintptr_t>(data); }

// A chunk of a node that is not open is passed over.
int32_t notOpen(DocLoadState &state, const char *chunk) {
  TV_dprintf(state.app, "iff-doc: a %s chunk outside its form is passed over\n", chunk);
  return 1;
}

// A fixed record: what the chunk holds of it, the rest zero.
template <size_t N>
bool readRecord(DocLoadState &state, uint32_t size, uint8_t (&record)[N]) {
  return readFixed(state.file, size, record, N);
}

// ------------------------------------------------------ document chunks

int32_t open_DOC(DocLoadState &state, uint32_t size) {
  std::vector<uint8_t> bytes;
  if (!readAll(state.file, size, bytes)) return 0;
  // Four bytes come before the string, and a string takes at least 2, so a chunk under 6 bytes has
  // no text to give. That is not an error, and neither is a string that cannot be taken.
  if (bytes.size() < 6) return 1;
  const uint8_t *cursor = bytes.data() + 4, *end = bytes.data() + bytes.size();
  OwnedVStr name;
  if (!takevstr(cursor, end, name)) return 1;
  return setTags(state, state.element, {{DOCATTR_StoredText, pointer(name.get())}}) ? 1 : 0;
}

int32_t open_ATTR(DocLoadState &state, uint32_t size) {
  std::vector<TagItem> dates;
  const int32_t read = forEachPunk(state, size, [&](uint16_t id, uint32_t punkSize) -> int32_t {
    for (uint32_t i = 0; i < std::size(kDatePunks); ++i) {
      if (kDatePunks[i] != id || punkSize < 4) continue;
      uint32_t value = 0;
      if (!readU32(state.file, value)) return 0;
      // The place in kDatePunks chooses the tag: DC is entry 0 and gives DOCATTR_CreatedDate
      // itself, TC is entry 4 and gives DOCATTR_CreatedDate + 4. Reordering the table would put
      // dates into the wrong attributes.
      dates.push_back({DOCATTR_CreatedDate + i, value});
    }
    return 1;
  });
  if (!read) return 0;
  if (dates.empty()) return 1;
  dates.push_back({TAG_END, 0});
  return state.setAttr(state.element, dates.data()) ? 1 : 0;
}

int32_t open_CHAPchunk(DocLoadState &state, uint32_t size) {
  uint8_t record[8];
  if (!readRecord(state, size, record)) return 0;
  // The number is the second word of the record. It goes to state.element, which is the new
  // chapter while a CHAP form is read.
  return setTags(state, state.element, {{CHAPATTR_Number, getU32(record + 4)}}) ? 1 : 0;
}

// A mode of 4 or more is passed as it stands: the host keeps the mode it
// had for any value it does not know.
int32_t openNumbering(DocLoadState &state, uint32_t size, uint32_t recordTag, uint32_t formatTag, uint32_t languageTag,
                      uint32_t prefixTag) {
  std::vector<uint8_t> bytes;
  if (!readAll(state.file, size, bytes)) return 0;
  uint8_t fixed[10] = {};
  // The cursor moves on by what takeFixed answers and not by a fixed 10. Fields missing from a
  // short chunk keep the zeros set above.
  const uint8_t *cursor = bytes.data() + takeFixed(bytes, fixed, sizeof fixed);
  const uint8_t *end = bytes.data() + bytes.size();
  const uint16_t modes = getU16(fixed);
  // Declared out here because the tag list holds their addresses until setAttr at the end; inside
  // the nested blocks below they would be gone by then.
  OwnedVStr masterpage, language, prefix;
  const bool hasMasterPage = end - cursor >= 2 && takevstr(cursor, end, masterpage);
  // One word carries both modes, four bits each: 0x0021 gives 1 for the first and 2 for the
  // second. Without a master page name the record gets a null pointer.
  HostNumbering record{static_cast<uint16_t>(modes & 0x0Fu), getI32(fixed + 2),
                       static_cast<uint16_t>((modes >> 4) & 0x0Fu), getI32(fixed + 6),
                       hasMasterPage ? masterpage.get() : nullptr};
  std::vector<TagItem> tags{{recordTag, pointer(&record)}};
  // The rest is optional but strictly in order: format, language, prefix. The first part missing
  // ends the search, since nothing would tell where a later one starts. A chunk that stops after
  // the master page name sets the numbering record alone.
  if (hasMasterPage && end - cursor >= 2) {
    tags.push_back({formatTag, getU16(cursor)});
    cursor += 2;
    if (end - cursor >= 2 && takevstr(cursor, end, language)) {
      tags.push_back({languageTag, pointer(language.get())});
      if (end - cursor >= 2 && takevstr(cursor, end, prefix)) tags.push_back({prefixTag, pointer(prefix.get())});
    }
  }
  tags.push_back({TAG_END, 0});
  return state.setAttr(state.element, tags.data()) ? 1 : 0;
}

int32_t open_CNUM(DocLoadState &state, uint32_t size) {
  return openNumbering(state, size, LEATTR_ChapterNumbering, kAttrChapterFormat, kAttrChapterLanguage,
                       kAttrChapterPrefix);
}

int32_t open_PNUM(DocLoadState &state, uint32_t size) {
  return openNumbering(state, size, LEATTR_PageNumbering, kAttrPageFormat, kAttrPageLanguage, kAttrPagePrefix);
}

// Revisions belong to the node whose form holds them. Those of a page wait
// for the end of its form: a page's drawing carries the same revisions, and
// a page with a drawing takes them from there.
int32_t open_REVSchunk(DocLoadState &state, uint32_t size) {
  // An article or master page open inside the page takes its revisions directly, so they are kept
  // out of the page's waiting list.
  if (!state.article && !state.masterpage && state.page) {
    return readREVS(state, size, [&](const RevisionRecord &record) {
      state.pageRevisions.push_back(record);
      return 1;
    });
  }
  void *owner = state.article ? state.article : state.masterpage ? state.masterpage : state.element;
  return readREVS(state, size, [&](const RevisionRecord &record) { return newRevision(state, owner, record); });
}

// The document's version is the low 16 bits of the chunk's first word.
int32_t open_VERSchunk(DocLoadState &state, uint32_t size) {
  uint8_t record[8];
  if (!readRecord(state, size, record)) return 0;
  state.version = getU32(record) & 0xFFFFu;
  state.revision = getU32(record + 4);
  // The refusal comes when the chunk is met. Settings and nodes read before it have already
  // reached the host.
  if (state.version < kRefusedVersion) return 1;
  TV_dprintf(state.app, "iff-doc: document version %u is too new\n", static_cast<unsigned>(state.version));
  showAlert(state.strings, state.window, traits, kAlertTooNew);
  return 0;
}

// ---------------------------------------------------------- node chunks

int32_t open_ARTIchunk(DocLoadState &state, uint32_t size) {
  // ARTI names both a form and a chunk: the form makes the article and fills the slot, and this
  // chunk inside it brings the number. CHAP, MPAG, SPRD and PAGE are paired the same way.
  if (!state.article) return notOpen(state, "ARTI");
  uint8_t record[12];
  if (!readRecord(state, size, record)) return 0;
  return setTags(state, state.article, {{ARTATTR_Number, getU32(record + 4)}}) ? 1 : 0;
}

int32_t open_MPAGchunk(DocLoadState &state, uint32_t size) {
  if (!state.masterpage) return notOpen(state, "MPAG");
  uint8_t record[4];
  if (!readRecord(state, size, record)) return 0;
  const uint32_t flags = getU32(record);
  // The low four bits are compared as a whole, and bit 4 stands alone: flags of 0x13 give Double 1
  // and Facing 1, flags of 0x12 give Double 0 and Facing 1.
  return setTags(state, state.masterpage,
                 {{MPATTR_Double, (flags & 0x0Fu) == 3 ? 1u : 0u}, {MPATTR_Facing, (flags >> 4) & 1u}})
             ? 1
             : 0;
}

int32_t open_PGDM(DocLoadState &state, uint32_t size) {
  if (!state.masterpage) return notOpen(state, "PGDM");
  uint8_t record[36];
  if (!readRecord(state, size, record)) return 0;
  int32_t rect[4], bleed[4];
  // The 36 bytes are a flag word, four values for the rectangle from byte 4 and four for the bleed
  // from byte 20. For i = 1 the two are read at bytes 8 and 24.
  for (int i = 0; i < 4; ++i) {
    rect[i] = getI32(record + 4 + 4 * i);
    bleed[i] = getI32(record + 20 + 4 * i);
  }
  return setTags(
             state, state.masterpage,
             {{MPATTR_Landscape, getU32(record) & 1u}, {MPATTR_Rect, pointer(rect)}, {MPATTR_Bleed, pointer(bleed)}})
             ? 1
             : 0;
}

int32_t open_GRID(DocLoadState &state, uint32_t size) {
  if (!state.masterpage) return notOpen(state, "GRID");
  uint8_t record[32];
  if (!readRecord(state, size, record)) return 0;
  const HostGrid grid{getU32(record) & 1u, getI32(record + 4),  getI32(record + 8), getI32(record + 12),
                      getI32(record + 16), getI32(record + 20), getI32(record + 24)};
  const uint16_t intervals[2] = {getU16(record + 28), getU16(record + 30)};
  return setTags(state, state.masterpage, {{MPATTR_Grid, pointer(&grid)}, {MPATTR_GridInterval, pointer(intervals)}})
             ? 1
             : 0;
}

int32_t open_MRGN(DocLoadState &state, uint32_t size) {
  if (!state.masterpage) return notOpen(state, "MRGN");
  uint8_t record[26];
  if (!readRecord(state, size, record)) return 0;
  // Margins fill bytes 4 to 19. The columns follow as a 16-bit value at 20 and a 32-bit one at 22,
  // which makes the record 26 bytes; the word at 0 is not used.
  const int32_t margins[4] = {getI32(record + 4), getI32(record + 8), getI32(record + 12), getI32(record + 16)};
  const HostColumns columns{getU16(record + 20), 0, getI32(record + 22)};
  return setTags(state, state.masterpage, {{MPATTR_Margins, pointer(margins)}, {MPATTR_Columns, pointer(&columns)}})
             ? 1
             : 0;
}

// Guide records are 6 bytes; a shorter tail is passed over.
int32_t openGuides(DocLoadState &state, uint32_t size, uint32_t rangeTag, int16_t direction, const char *chunk) {
  if (!state.mpg) return notOpen(state, chunk);
  std::vector<uint8_t> bytes;
  if (!readAll(state.file, size, bytes)) return 0;
  // The range comes from the first 8 bytes and is set even when the chunk is shorter, with zeros
  // for what is missing.
  uint8_t fixed[8] = {};
  takeFixed(bytes, fixed, sizeof fixed);
  const HostGuideRange range{getU32(fixed) & 1u, getI32(fixed + 4)};
  if (!setTags(state, state.mpg, {{rangeTag, pointer(&range)}})) return 0;
  // The position sits 2 bytes into a record. A chunk of 21 bytes has records at 8 and 14; the next
  // would start at 20 and end at 26, so the loop stops there.
  for (size_t at = sizeof fixed; at + 6 <= bytes.size(); at += 6) {
    const int32_t position = getI32(bytes.data() + at + 2);
    if (!state.writeGuides(state.mpg, direction, &position, 1)) return 0;
  }
  return 1;
}

int32_t open_HGUI(DocLoadState &state, uint32_t size) { return openGuides(state, size, kAttrHGuideRange, 0, "HGUI"); }

int32_t open_VGUI(DocLoadState &state, uint32_t size) { return openGuides(state, size, kAttrVGuideRange, 1, "VGUI"); }

int32_t open_SPRDchunk(DocLoadState &state, uint32_t size) {
  if (!state.spread) return notOpen(state, "SPRD");
  uint8_t record[12];
  if (!readRecord(state, size, record)) return 0;
  const uint32_t flags = getU32(record);
  // Flags of 0x12 give an arrangement of 2 and the automatic flag set.
  return setTags(state, state.spread,
                 {{SPREADATTR_Arrangement, flags & 0x0Fu},
                  {SPREADATTR_Automatic, (flags >> 4) & 1u},
                  {SPREADATTR_First, getU32(record + 4)},
                  {SPREADATTR_Last, getU32(record + 8)}})
             ? 1
             : 0;
}

// The page's number waits for the end of its layout element (see
// open_FORMPAGE); its flags and master page are set at once.
int32_t open_PAGEchunk(DocLoadState &state, uint32_t size) {
  if (!state.page) return notOpen(state, "PAGE");
  std::vector<uint8_t> bytes;
  if (!readAll(state.file, size, bytes)) return 0;
  uint8_t fixed[8] = {};
  takeFixed(bytes, fixed, sizeof fixed);
  const uint32_t flags = getU32(fixed);
  // The number goes to the newest entry of the element's list and only if that entry is the open
  // page, so it cannot land on another page. Without a PAGE chunk the position given by
  // open_FORMPAGE stands.
  if (state.pages && !state.pages->empty() && state.pages->back().page == state.page)
    state.pages->back().number = getU32(fixed + 4);
  const uint8_t *cursor = bytes.data() + std::min<size_t>(bytes.size(), sizeof fixed);
  const uint8_t *end = bytes.data() + bytes.size();
  OwnedVStr masterpage;
  // Without a name TAG_IGNORE takes the place of the master page tag, so the page's master page is
  // left alone instead of being set to null.
  const bool named = end - cursor >= 2 && takevstr(cursor, end, masterpage);
  return setTags(state, state.page,
                 {{PAGEATTR_ShowMaster, flags & 1u},
                  {PAGEATTR_MasterInFront, (flags >> 1) & 1u},
                  {named ? PAGEATTR_MasterPage : TAG_IGNORE, pointer(masterpage.get())}})
             ? 1
             : 0;
}

// --------------------------------------------------- preference forms

int32_t open_PREF(DocLoadState &state, uint32_t size) {
  std::vector<uint8_t> bytes;
  if (!readAll(state.file, size, bytes)) return 0;
  // Outside the four preference forms, or when the host lacks the function, there is no setter and
  // the chunk is passed over.
  SetPrefsFunc set = state.inIndex   ? state.setIndexPrefs
                     : state.inToc   ? state.setTocPrefs
                     : state.inTof   ? state.setTofPrefs
                     : state.inPrint ? state.setPrintPrefs
                                     : nullptr;
  if (!set) return 1;
  // Preferences go to state.target, the document, even when the form stands inside a chapter. The
  // bytes are handed on without being looked into.
  return set(state.target, bytes.data(), size) ? 1 : 0;
}

int32_t open_ITOP(DocLoadState &state, uint32_t size) {
  if (!state.inIndex || !state.newTopic || !state.newXref) return 1;
  // Kept outside the callback because the XR entries that follow refer to the last NM. NM, XR, XR,
  // NM, XR gives the first topic two references and the second topic one; an XR before any NM is
  // passed over.
  OwnedVStr topic;
  bool named = false;
  return forEachPunk(state, size, [&](uint16_t id, uint32_t) -> int32_t {
    if (id == kNM) {
      if (!readvstr(state.file, topic) || !state.newTopic(state.target, topic.get())) return 0;
      named = true;
    } else if (id == kXR && named) {
      OwnedVStr reference;
      if (!readvstr(state.file, reference) || !state.newXref(state.target, topic.get(), reference.get())) return 0;
    }
    return 1;
  });
}

int32_t open_FTYP(DocLoadState &state, uint32_t size) {
  if (!state.inTof || !state.newFigureType) return 1;
  return forEachPunk(state, size, [&](uint16_t id, uint32_t) -> int32_t {
    if (id != kNM) return 1;
    OwnedVStr name;
    return readvstr(state.file, name) && state.newFigureType(state.target, name.get()) ? 1 : 0;
  });
}

// --------------------------------------------------------------- forms

int32_t open_FORM(DocLoadState &state, uint32_t size);

// One table serves the forms at all levels, so a handler cannot take for granted that its node is
// open and has to test the slot. The null entry ends the table.
const ChunkEntry kChunks[] = {
    {kFORM, handler<DocLoadState, open_FORM>},
    {kDOC, handler<DocLoadState, open_DOC>},
    {kCHAP, handler<DocLoadState, open_CHAPchunk>},
    {kATTR, handler<DocLoadState, open_ATTR>},
    {kMPAG, handler<DocLoadState, open_MPAGchunk>},
    {kSPRD, handler<DocLoadState, open_SPRDchunk>},
    {kPAGE, handler<DocLoadState, open_PAGEchunk>},
    {kPGDM, handler<DocLoadState, open_PGDM>},
    {kGRID, handler<DocLoadState, open_GRID>},
    {kMRGN, handler<DocLoadState, open_MRGN>},
    {kVGUI, handler<DocLoadState, open_VGUI>},
    {kHGUI, handler<DocLoadState, open_HGUI>},
    {kCNUM, handler<DocLoadState, open_CNUM>},
    {kPNUM, handler<DocLoadState, open_PNUM>},
    {kARTI, handler<DocLoadState, open_ARTIchunk>},
    {kCTAG, open_CTAG},
    {kVARI, open_VARI},
    {kREVS, handler<DocLoadState, open_REVSchunk>},
    {kFILE, open_FILE},
    {kNAME, open_NAME},
    {kANNO, open_ANNO},
    {kAUTH, open_AUTH},
    {kCOPY, open__C_b},
    {kVERS, handler<DocLoadState, open_VERSchunk>},
    {kITOP, handler<DocLoadState, open_ITOP>},
    {kFTYP, handler<DocLoadState, open_FTYP>},
    {kPREF, handler<DocLoadState, open_PREF>},
    {0, nullptr},
};

// Reads the parts of a form with `slot` holding `node` meanwhile; the slot
// is cleared again afterwards, whatever the form did.
int32_t readWith(DocLoadState &state, void *&slot, void *node, uint32_t remaining) {
  // The value from before comes back, so after a form nested in one of its own kind the outer node
  // is open again.
  void *const before = slot;
  slot = node;
  const int32_t read = parseForm(state, kChunks, remaining);
  slot = before;
  return read;
}

// The pages of a layout element are made by appending and numbered when
// the element has been read: the host's append answers the page of the
// highest number instead of a new one while numbered pages stand in the
// element, so the pages wait with number 0 meanwhile.
int32_t numberPages(DocLoadState &state, const std::vector<PageNumber> &pages) {
  for (const PageNumber &made : pages)
    if (!setTags(state, made.page, {{PAGEATTR_Number, made.number}})) return 0;
  return 1;
}

int32_t readElement(DocLoadState &state, void *element, uint32_t remaining) {
  std::vector<PageNumber> pages;
  // The list is a local, so the pointer to it must be put back before returning. Pages that follow
  // a nested chapter then join the outer element's list again, while the chapter's own pages have
  // been numbered with the chapter.
  std::vector<PageNumber> *const outer = state.pages;
  state.pages = &pages;
  const int32_t read = readWith(state, state.element, element, remaining);
  state.pages = outer;
  return read && numberPages(state, pages) ? 1 : 0;
}

int32_t open_FORMCHAP(DocLoadState &state, uint32_t remaining) {
  // state.element is still the surrounding element here, which makes it the parent. readElement
  // switches to the new chapter afterwards.
  void *chapter = state.newChapter(state.element, nullptr);
  if (!chapter) return 0;
  // A chapter's parts never reach the nodes of the element around it.
  void *const masterpage = state.masterpage, *const mpg = state.mpg, *const spread = state.spread,
              *const page = state.page, *const article = state.article;
  state.masterpage = state.mpg = state.spread = state.page = state.article = nullptr;
  const int32_t read = readElement(state, chapter, remaining);
  state.masterpage = masterpage;
  state.mpg = mpg;
  state.spread = spread;
  state.page = page;
  state.article = article;
  return read;
}

int32_t open_FORMPAGE(DocLoadState &state, uint32_t remaining) {
  // Inside a spread the page is appended to the spread, though it is still listed and numbered
  // with the layout element.
  void *container = state.spread ? state.spread : state.element;
  void *page = state.newPage(container, kAppend, nullptr);
  if (!page || !setTags(state, page, {{PAGEATTR_Number, 0}})) return 0;
  // The size is taken before the entry is added, so the first page gets 1 and the third gets 3
  // until a PAGE chunk says otherwise.
  if (state.pages) state.pages->push_back({page, static_cast<uint32_t>(state.pages->size() + 1)});
  std::vector<RevisionRecord> revisions;
  // Sets aside what an outer page has gathered, so that this page starts with an empty list. The
  // swap at the end brings it back and drops this page's records.
  revisions.swap(state.pageRevisions);
  const bool drawn = state.pageDrawn;
  state.pageDrawn = false;
  int32_t read = readWith(state, state.page, page, remaining);
  // Without a drawing nothing else brings the page's revisions, so the gathered ones are made now.
  // With a drawing they are dropped, or they would be there twice.
  if (read && !state.pageDrawn)
    for (const RevisionRecord &record : state.pageRevisions)
      if (!newRevision(state, page, record)) read = 0;
  revisions.swap(state.pageRevisions);
  state.pageDrawn = drawn;
  return read;
}

int32_t open_FORMMPG(DocLoadState &state, uint32_t remaining, int16_t side) {
  if (!state.masterpage) return notOpen(state, "master-page page");
  void *mpg = state.newMPG(state.masterpage, side, nullptr);
  if (!mpg) return 0;
  return readWith(state, state.mpg, mpg, remaining);
}

// Leaves the open nodes as they are, as these forms describe settings and not a node of the tree.
int32_t readFlagged(DocLoadState &state, bool &flag, uint32_t remaining) {
  flag = true;
  const int32_t read = parseForm(state, kChunks, remaining);
  flag = false;
  return read;
}

int32_t open_FORMCTXT(DocLoadState &state, uint32_t size) {
  // A text outside an ARTI form gets an article of its own in the layout element; inside one it
  // fills the article that is open.
  void *article = state.article ? state.article : state.newArticle(state.element, nullptr);
  if (!article) return 0;
  if (!openSlot(*state.instance, state.app, state.window, SlotText, kAlertNoTextOnLoad)) return 0;
  return loadNested(state, state.instance->slots[SlotText], slotName(SlotText), MODSUB_FILTER_TEXT, article, size);
}

int32_t open_FORMILUS(DocLoadState &state, uint32_t size) {
  // The innermost candidate wins: a master page's page before a page, a page before its spread,
  // and the layout element when none is open.
  void *target = state.mpg ? state.mpg : state.page ? state.page : state.spread ? state.spread : state.element;
  if (!openSlot(*state.instance, state.app, state.window, SlotDrawing, kAlertNoDrawings)) return 0;
  // Marks the open page as drawn, so that open_FORMPAGE leaves its revisions to the drawing.
  if (target == state.page && !state.mpg) state.pageDrawn = true;
  return loadNested(state, state.instance->slots[SlotDrawing], slotName(SlotDrawing), MODSUB_FILTER_VECTOR, target,
                    size);
}

int32_t openForm(DocLoadState &state, uint32_t type, uint32_t size) {
  // The type word has been read already. open_FORM turns away sizes under 4, so the unsigned
  // subtraction cannot wrap; a size of 4 leaves 0.
  const uint32_t remaining = size - 4;
  switch (type) {
    case kCHAP: return open_FORMCHAP(state, remaining);
    case kMPAG: {
      void *masterpage = state.newMasterPage(state.element, nullptr);
      return masterpage ? readWith(state, state.masterpage, masterpage, remaining) : 0;
    }
    case kLMPG: return open_FORMMPG(state, remaining, 1);
    case kCMPG: return open_FORMMPG(state, remaining, 2);
    // Both kinds are made with side 3, so the host is not told which of the two the file held.
    case kRMPG:
    case kSMPG: return open_FORMMPG(state, remaining, 3);
    case kSPRD: {
      // The spread is appended first; its first and last page numbers come later from the SPRD
      // chunk.
      void *spread = state.newSpread(state.element, kAppend, kAppend, nullptr);
      return spread ? readWith(state, state.spread, spread, remaining) : 0;
    }
    case kPAGE: return open_FORMPAGE(state, remaining);
    case kARTI: {
      void *article = state.newArticle(state.element, nullptr);
      return article ? readWith(state, state.article, article, remaining) : 0;
    }
    // The nested filters get the full size, type word included, where the other forms get what
    // remains after it.
    case kCTXT: return open_FORMCTXT(state, size);
    case kILUS: return open_FORMILUS(state, size);
    case kINDX: return readFlagged(state, state.inIndex, remaining);
    case kTOF: return readFlagged(state, state.inTof, remaining);
    case kTOC: return readFlagged(state, state.inToc, remaining);
    case kPRNT: return readFlagged(state, state.inPrint, remaining);
    // A form of an unknown type is no error, so the load goes on after it.
    default: return 1;
  }
}

// The walker that meets a nested form counts it once, as one chunk.
int32_t open_FORM(DocLoadState &state, uint32_t size) {
  uint32_t type = 0;
  if (size < 4) return 1;
  if (!readU32(state.file, type)) return 0;
  // The depth is 0 for a form directly inside the document's, so 64 levels are read and a form at
  // the 65th is passed over while the load goes on.
  if (state.depth >= kMaxDepth) {
    TV_dprintf(state.app, "iff-doc: forms nested too deep are passed over\n");
    return 1;
  }
  // Reading the nested form moves the count, so the value from before is put back whether the form
  // was read or failed.
  const uint32_t done = state.progress.done;
  ++state.depth;
  const int32_t read = openForm(state, type, size);
  --state.depth;
  state.progress.done = done;
  return read;
}

int32_t readForm(LoadContext &context, uint32_t remaining) {
  DocLoadState &state = stateOf(context);
  // The document is read as a layout element like a chapter, so pages standing directly in it are
  // numbered at the end too.
  return readElement(state, state.target, remaining);
}

template <typename F>
F host(const DocLoadState &state, uint32_t id) {
  // The type is not checked against the id, so the caller must name the signature that belongs to
  // it.
  return hostFunction<F>(state.host, id);
}

}  // namespace

// External linkage comes from the extern declaration in doc.h; a const at namespace scope would
// otherwise be private to its source. The entries are matched by position.
const FilterTraits traits = {
    kDOC, MODSUB_FILTER_DOCUMENT, 0, kLongestRevisionName, kAlertButtons, kAlertTooNew, informationTarget, listTarget,
};

uintptr_t load(apphandle app, const TagItem *tags) {
  try {
    auto *instance = reinterpret_cast<Instance *>(TVModule_Tag(tags, MODTAG_Instance, 0));
    if (!instance) return 0;
    DocLoadState state;
    state.instance = instance;
    state.strings = instance->strings;
    state.convert = convertTags;
    // Has to come before the lines below, which rely on state.host and state.target; nothing above
    // sets those two.
    if (!beginLoad(state, app, tags, traits, kLoadFunctions)) return 0;
    state.element = state.target;
    state.newChapter = host<VLMHost_NewFunc>(state, VLMHOST_NewChapter);
    state.newMasterPage = host<VLMHost_NewFunc>(state, VLMHOST_NewMasterPage);
    state.newArticle = host<VLMHost_NewFunc>(state, VLMHOST_NewArticle);
    state.newMPG = host<VLMHost_NewMPGFunc>(state, VLMHOST_NewMPG);
    state.writeGuides = host<VLMHost_WriteGuidesFunc>(state, VLMHOST_WriteGuides);
    state.newSpread = host<VLMHost_NewSpreadFunc>(state, VLMHOST_NewSpread);
    state.newPage = host<VLMHost_NewPageFunc>(state, VLMHOST_NewPage);
    state.setIndexPrefs = host<SetPrefsFunc>(state, kHostSetIndexPrefs);
    state.setTocPrefs = host<SetPrefsFunc>(state, kHostSetTocPrefs);
    state.setTofPrefs = host<SetPrefsFunc>(state, kHostSetTofPrefs);
    state.setPrintPrefs = host<SetPrefsFunc>(state, VLMHOST_SetPrintPrefs);
    state.newTopic = host<NewTopicFunc>(state, kHostNewIndexTopic);
    state.newXref = host<NewXrefFunc>(state, kHostNewIndexXref);
    state.newFigureType = host<NewFigureTypeFunc>(state, kHostNewFigureType);
    return loadForm(state, readForm) ? 1 : 0;
  } catch (const std::bad_alloc &) {
    // Buffers and lists grow with the file's contents, so memory can run out anywhere in the walk.
    // Catching it here turns that into an ordinary failed load instead of letting the exception
    // reach the caller.
    TV_dprintf(app, "iff-doc: out of memory while loading\n");
    return 0;
  }
}

}  // namespace talvenor::iff::doc
