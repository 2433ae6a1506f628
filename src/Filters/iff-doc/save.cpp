// Writing a document as FORM "DOC ": its version and settings, the
// preference forms the host offers, its dates, then its layout-element
// body: information, numbering, lists, articles with their text (iff-ctxt),
// objects (iff-ilus), master pages, pages and spreads, and chapters, each
// with a body of its own.
#include <cstring>
#include <new>

#include "doc.h"

namespace talvenor::iff::doc {

namespace {

// Passed to beginSave by save(). The host's preference functions are left out of this list on
// purpose of the code below: their writers look them up one by one and leave a form out when the
// host has none.
constexpr uint32_t kSaveFunctions[] = {VLMHOST_NewResolveData, VLMHOST_GetNext,    VLMHOST_GetChild,    VLMHOST_GetAttr,
                                       VLMHOST_SetAttr,        VLMHOST_GetTag,     VLMHOST_GetRevision, VLMHOST_GetType,
                                       VLMHOST_ReadGuides,     VLMHOST_GetVariable};

// The getType answer that marks a spread in the child list which holds pages and spreads together;
// writeBody sends a node of another type to writePage.
constexpr uint16_t kSpreadType = 4;

// One of these lives on the stack of save() for a single save and is handed down by reference, so
// the article count starts again at 0 with the next save.
struct DocSaveState : SaveContext {
  Instance *instance = nullptr;
  // Looked up after beginSave has succeeded, because the lookup goes through state.host.
  VLMHost_ReadGuidesFunc readGuides = nullptr;
  uint32_t articles = 0;  // numbers given to articles in this save
};

// Tag values are integers, so the address of a variable the host is to fill in travels in this
// form. The variable must have the width the host writes for that attribute.
uintptr_t pointer(const void *data) { return reinterpret_cast<uintptr_t>(data); }

// Copies the list to append its TAG_END, so callers name just the attributes. A host answer of 0
// becomes false, on which the callers stop the save. The copy may throw bad_alloc, which save()
// catches.
bool getTags(DocSaveState &state, void *node, std::initializer_list<TagItem> tags) {
  std::vector<TagItem> list(tags);
  list.push_back({TAG_END, 0});
  return state.getAttr(node, list.data()) != 0;
}

int32_t writeRecord(DocSaveState &state, uint32_t id, const Bytes &bytes) {
  return writeChunk(state, id, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// A writer that fails returns 0 at once and leaves its form open; save() ends the IFF writer in
// that case too and throws the size away. On success the calls must pair up, or the next form
// would be nested in this one.
int32_t beginForm(DocSaveState &state, uint32_t type) { return TV_BeginFORM(state.writer, type) ? 1 : 0; }
int32_t endForm(DocSaveState &state) { return TV_EndFORM(state.writer) ? 1 : 0; }

// The objects of a node as a drawing; nothing when it has none.
int32_t saveObjects(DocSaveState &state, void *node) {
  // A node without objects succeeds before the slot is opened, so a document with no drawings can
  // be saved without iff-ilus.
  if (!state.getChild(node, VLMCHILD_OBJECTS)) return 1;
  if (!openSlot(*state.instance, state.app, state.window, SlotDrawing, kAlertNoDrawings)) return 0;
  return saveNested(state, state.instance->slots[SlotDrawing], slotName(SlotDrawing), MODSUB_FILTER_VECTOR, node);
}

// ------------------------------------------------------ document part

int32_t writePrefs(DocSaveState &state, GetPrefsFunc get) {
  // The scratch is shared by the whole save, so it is reset before the host fills it and its bytes
  // are written out before anything else uses it.
  uint32_t length = 0;
  if (!resetScratch(state) || !get(state.target, state.scratch, &length)) return 0;
  const std::span<const uint8_t> data = scratchBytes(state, length);
  // A span shorter than the length the host reported stops the save; otherwise the chunk would be
  // written with bytes that are not there.
  if (data.size() != length) return 0;
  return writeChunk(state, kPREF, data.data(), length);
}

// The form needs all three host functions; lacking one, it is left out and the save goes on. Each
// topic becomes an ITOP chunk holding its name first and then one XR part per cross-reference.
int32_t writeINDX(DocSaveState &state) {
  auto getPrefs = hostFunction<GetPrefsFunc>(state.host, kHostGetIndexPrefs);
  auto getTopic = hostFunction<GetTopicFunc>(state.host, kHostGetIndexTopic);
  auto getXref = hostFunction<GetXrefFunc>(state.host, kHostGetIndexXref);
  if (!getPrefs || !getTopic || !getXref) return 1;
  if (!beginForm(state, kINDX) || !writePrefs(state, getPrefs)) return 0;
  VStr *name = nullptr;
  // The host is asked by number from 0 up, and its first answer of 0 ends the list. That 0 is the
  // normal end and not a failure, unlike the 0 of the writer calls inside the loop.
  for (int32_t topic = 0; getTopic(state.target, topic, &name); ++topic) {
    Bytes bytes;
    if (!putvstr(bytes, name) || !TV_BeginCHUNK(state.writer, kITOP) ||
        !writePunk(state, kNM, bytes.data(), static_cast<uint32_t>(bytes.size())))
      return 0;
    VStr *reference = nullptr;
    for (int32_t index = 0; getXref(state.target, topic, index, &reference); ++index) {
      // putvstr appends, so without this the second reference would carry the topic's name and the
      // first reference in front of it.
      bytes.clear();
      if (!putvstr(bytes, reference) || !writePunk(state, kXR, bytes.data(), static_cast<uint32_t>(bytes.size())))
        return 0;
    }
    if (!TV_EndCHUNK(state.writer)) return 0;
  }
  return endForm(state);
}

int32_t writeTOF(DocSaveState &state) {
  auto getPrefs = hostFunction<GetPrefsFunc>(state.host, kHostGetTofPrefs);
  auto getFigureType = hostFunction<GetFigureTypeFunc>(state.host, kHostGetFigureType);
  if (!getPrefs || !getFigureType) return 1;
  if (!beginForm(state, kTOF) || !writePrefs(state, getPrefs)) return 0;
  VStr *name = nullptr;
  for (int32_t index = 0; getFigureType(state.target, index, &name); ++index) {
    // A type without a name is passed over and the count goes on, so the named types after it are
    // still written.
    if (!name || !name->length) continue;
    Bytes bytes;
    if (!putvstr(bytes, name) || !TV_BeginCHUNK(state.writer, kFTYP) ||
        !writePunk(state, kNM, bytes.data(), static_cast<uint32_t>(bytes.size())) || !TV_EndCHUNK(state.writer))
      return 0;
  }
  return endForm(state);
}

int32_t writePrefsForm(DocSaveState &state, uint32_t type, uint32_t id) {
  auto getPrefs = hostFunction<GetPrefsFunc>(state.host, id);
  if (!getPrefs) return 1;
  return beginForm(state, type) && writePrefs(state, getPrefs) && endForm(state) ? 1 : 0;
}

int32_t writeDocumentPart(DocSaveState &state) {
  VStr *storedText = nullptr;
  uint32_t dates[std::size(kDatePunks)] = {};
  std::vector<TagItem> asked{{DOCATTR_StoredText, pointer(&storedText)}};
  // The date attributes are asked for by consecutive ids from DOCATTR_CreatedDate, and dates[i] is
  // written below under kDatePunks[i]. The order of that table must therefore follow the order of
  // the attribute ids.
  for (uint32_t i = 0; i < std::size(dates); ++i) asked.push_back({DOCATTR_CreatedDate + i, pointer(&dates[i])});
  asked.push_back({TAG_END, 0});
  if (!state.getAttr(state.target, asked.data())) return 0;
  Bytes doc;
  doc.u32(0);
  if (!putvstr(doc, storedText)) return 0;
  if (!writeVERS(state) || !writeRecord(state, kDOC, doc) || !writeINDX(state) || !writeTOF(state) ||
      !writePrefsForm(state, kTOC, kHostGetTocPrefs) || !writePrefsForm(state, kPRNT, VLMHOST_GetPrintPrefs))
    return 0;
  if (!TV_BeginCHUNK(state.writer, kATTR)) return 0;
  for (uint32_t i = 0; i < std::size(dates); ++i) {
    uint8_t value[4];
    putU32(value, dates[i]);
    if (!writePunk(state, kDatePunks[i], value, sizeof value)) return 0;
  }
  return TV_EndCHUNK(state.writer) ? 1 : 0;
}

// ------------------------------------------------------- element body

// Only modes 1 to 3 are written; anything else is written as 0.
uint16_t modeNibble(uint16_t mode) { return mode >= 1 && mode <= 3 ? mode : 0; }

// Serves chapter and page numbering alike; writeBody gives the chunk id and the four attributes.
// The fields go out in a fixed order with the strings inline, so a reader finds a later field by
// reading the earlier ones.
int32_t writeNumbering(DocSaveState &state, void *element, uint32_t id, uint32_t recordTag, uint32_t formatTag,
                       uint32_t languageTag, uint32_t prefixTag) {
  HostNumbering record{};
  uint16_t format = 0;
  VStr *language = nullptr, *prefix = nullptr;
  if (!getTags(state, element,
               {{recordTag, pointer(&record)},
                {formatTag, pointer(&format)},
                {languageTag, pointer(&language)},
                {prefixTag, pointer(&prefix)}}))
    return 0;
  Bytes bytes;
  // The start mode takes the low four bits and the length mode the next four: start 3 and length 1
  // give 0x13. A start mode of 4 goes out as 0, giving 0x10.
  bytes.u16(static_cast<uint16_t>(modeNibble(record.startmode) | modeNibble(record.lengthmode) << 4))
      .i32(record.start)
      .i32(record.length);
  if (!putvstr(bytes, static_cast<const VStr *>(record.masterpage))) return 0;
  bytes.u16(format);
  if (!putvstr(bytes, language) || !putvstr(bytes, prefix)) return 0;
  return writeRecord(state, id, bytes);
}

int32_t writeArticle(DocSaveState &state, void *article) {
  // Saving renumbers the articles in the document itself. The count is not reset between chapters,
  // so with two articles in the document the first one of its first chapter gets 3.
  const TagItem numbered[] = {{ARTATTR_Number, ++state.articles}, {TAG_END, 0}};
  if (!state.setAttr(article, numbered)) return 0;
  int32_t number = 0, frames = 0;
  FileLink link{};
  if (!getTags(state, article,
               {{ARTATTR_Number, pointer(&number)},
                {ARTATTR_Containers, pointer(&frames)},
                {ARTATTR_FileLink, pointer(&link)}}))
    return 0;
  Bytes record;
  record.u32(0).i32(number).i32(frames);
  if (!beginForm(state, kARTI) || !writeRecord(state, kARTI, record) || !save_info(state, article) ||
      !save_REVS(state, article))
    return 0;
  // The text of an externally linked article stays in its own file, so the text filter is neither
  // opened nor run for it.
  if (!(link.flags & kLinkExternal)) {
    if (!openSlot(*state.instance, state.app, state.window, SlotText, kAlertNoTextOnSave)) return 0;
    if (!saveNested(state, state.instance->slots[SlotText], slotName(SlotText), MODSUB_FILTER_TEXT, article)) return 0;
  }
  return endForm(state);
}

int32_t writeGuides(DocSaveState &state, void *mpg, uint32_t id, const HostGuideRange &range, int16_t direction) {
  uint16_t count = 0;
  if (!resetScratch(state) || !state.readGuides(mpg, direction, state.scratch, &count)) return 0;
  // The host leaves the positions as plain 32-bit integers: three guides must yield 12 bytes, and
  // fewer stop the save.
  const std::span<const uint8_t> data = scratchBytes(state, count * uint32_t{sizeof(int32_t)});
  if (data.size() != count * sizeof(int32_t)) return 0;
  Bytes bytes;
  bytes.u32(range.flag & 1u).i32(range.distance);
  for (uint16_t i = 0; i < count; ++i) {
    int32_t position = 0;
    // Copied out byte by byte since the scratch is a byte buffer with no promise of alignment. In
    // the record a guide takes 6 bytes after a head of 8, so two guides make 20.
    std::memcpy(&position, data.data() + i * sizeof(int32_t), sizeof position);
    bytes.u16(0).i32(position);
  }
  return writeRecord(state, id, bytes);
}

int32_t writeMPG(DocSaveState &state, void *mpg) {
  uint16_t side = 0;
  HostGuideRange horizontal{}, vertical{};
  if (!getTags(state, mpg,
               {{MPGATTR_Side, pointer(&side)},
                {kAttrHGuideRange, pointer(&horizontal)},
                {kAttrVGuideRange, pointer(&vertical)}}))
    return 0;
  // Side 1 is written as LMPG and 2 as CMPG; any other value, 0 included, becomes RMPG.
  const uint32_t type = side == 1 ? kLMPG : side == 2 ? kCMPG : kRMPG;
  return beginForm(state, type) && writeGuides(state, mpg, kHGUI, horizontal, 0) &&
                 writeGuides(state, mpg, kVGUI, vertical, 1) && saveObjects(state, mpg) && endForm(state)
             ? 1
             : 0;
}

int32_t writeMasterPage(DocSaveState &state, void *masterpage) {
  uint16_t sides = 0, facing = 0, landscape = 0;
  int32_t rect[4] = {}, bleed[4] = {}, margins[4] = {};
  HostGrid grid{};
  uint16_t intervals[2] = {};
  HostColumns columns{};
  if (!getTags(state, masterpage,
               {{MPATTR_Double, pointer(&sides)},
                {MPATTR_Facing, pointer(&facing)},
                {MPATTR_Landscape, pointer(&landscape)},
                {MPATTR_Rect, pointer(rect)},
                {MPATTR_Bleed, pointer(bleed)},
                {MPATTR_Grid, pointer(&grid)},
                {MPATTR_GridInterval, pointer(intervals)},
                {MPATTR_Margins, pointer(margins)},
                {MPATTR_Columns, pointer(&columns)}}))
    return 0;
  Bytes flags, dimensions, snap, margin;
  // A double master page sets both low bits and a facing one adds 0x10, so double and facing
  // together give 0x13.
  flags.u32((sides ? 3u : 0u) | (facing ? 0x10u : 0u));
  dimensions.u32(landscape & 1u);
  for (int32_t value : rect) dimensions.i32(value);
  for (int32_t value : bleed) dimensions.i32(value);
  snap.u32(grid.flags & 1u)
      .i32(grid.spacingx)
      .i32(grid.spacingy)
      .i32(grid.offsetx)
      .i32(grid.offsety)
      .i32(grid.rangex)
      .i32(grid.rangey)
      .u16(intervals[0])
      .u16(intervals[1]);
  margin.u32(0);
  for (int32_t value : margins) margin.i32(value);
  margin.u16(columns.count).i32(columns.gutter);
  if (!beginForm(state, kMPAG) || !writeRecord(state, kMPAG, flags) || !save_info(state, masterpage) ||
      !save_REVS(state, masterpage) || !writeRecord(state, kPGDM, dimensions) || !writeRecord(state, kGRID, snap) ||
      !writeRecord(state, kMRGN, margin))
    return 0;
  for (void *mpg = state.getChild(masterpage, VLMCHILD_MPGS); mpg; mpg = state.getNext(mpg))
    if (!writeMPG(state, mpg)) return 0;
  return endForm(state);
}

int32_t writePage(DocSaveState &state, void *page) {
  uint32_t number = 0;
  uint16_t showMaster = 0, inFront = 0;
  VStr *masterpage = nullptr;
  if (!getTags(state, page,
               {{PAGEATTR_Number, pointer(&number)},
                {PAGEATTR_ShowMaster, pointer(&showMaster)},
                {PAGEATTR_MasterInFront, pointer(&inFront)},
                {PAGEATTR_MasterPage, pointer(&masterpage)}}))
    return 0;
  Bytes record;
  // Bit 0 says that the master page is shown and bit 1 that it lies in front; both together give
  // 3.
  record.u32((showMaster ? 1u : 0u) | (inFront ? 2u : 0u)).u32(number);
  if (!putvstr(record, masterpage)) return 0;
  return beginForm(state, kPAGE) && writeRecord(state, kPAGE, record) && save_info(state, page) &&
                 save_REVS(state, page) && saveObjects(state, page) && endForm(state)
             ? 1
             : 0;
}

int32_t writeSpread(DocSaveState &state, void *spread) {
  uint16_t arrangement = 0, automatic = 0;
  uint32_t first = 0, last = 0;
  if (!getTags(state, spread,
               {{SPREADATTR_Arrangement, pointer(&arrangement)},
                {SPREADATTR_Automatic, pointer(&automatic)},
                {SPREADATTR_First, pointer(&first)},
                {SPREADATTR_Last, pointer(&last)}}))
    return 0;
  Bytes record;
  // The arrangement is cut to its low four bits to keep it clear of the automatic flag:
  // arrangement 2 on an automatic spread gives 0x12.
  record.u32((arrangement & 0x0Fu) | (automatic ? 0x10u : 0u)).u32(first).u32(last);
  if (!beginForm(state, kSPRD) || !writeRecord(state, kSPRD, record)) return 0;
  for (void *page = state.getChild(spread, VLMCHILD_PAGES); page; page = state.getNext(page))
    if (!writePage(state, page)) return 0;
  return saveObjects(state, spread) && endForm(state) ? 1 : 0;
}

// Declared ahead because writeChapter and writeBody call each other; that recursion is what writes
// chapters within chapters.
int32_t writeBody(DocSaveState &state, void *element);

int32_t writeChapter(DocSaveState &state, void *chapter) {
  uint16_t number = 0;
  if (!getTags(state, chapter, {{CHAPATTR_Number, pointer(&number)}})) return 0;
  Bytes record;
  record.u32(0).u32(number);
  return beginForm(state, kCHAP) && writeRecord(state, kCHAP, record) && writeBody(state, chapter) && endForm(state)
             ? 1
             : 0;
}

// Writes the document and a chapter in the same layout. The first step that fails ends the walk,
// and the 0 passes up through the enclosing chapters.
int32_t writeBody(DocSaveState &state, void *element) {
  if (!save_info(state, element) ||
      !writeNumbering(state, element, kCNUM, LEATTR_ChapterNumbering, kAttrChapterFormat, kAttrChapterLanguage,
                      kAttrChapterPrefix) ||
      !writeNumbering(state, element, kPNUM, LEATTR_PageNumbering, kAttrPageFormat, kAttrPageLanguage,
                      kAttrPagePrefix) ||
      !save_REVS(state, element) || !save_CTAG(state, element) || !save_VARI(state, element))
    return 0;
  for (void *article = state.getChild(element, VLMCHILD_ARTICLES); article; article = state.getNext(article))
    if (!writeArticle(state, article)) return 0;
  if (!saveObjects(state, element)) return 0;
  for (void *masterpage = state.getChild(element, VLMCHILD_MASTERPAGES); masterpage;
       masterpage = state.getNext(masterpage))
    if (!writeMasterPage(state, masterpage)) return 0;
  for (void *node = state.getChild(element, VLMCHILD_PAGES); node; node = state.getNext(node))
    if (!(state.getType(node) == kSpreadType ? writeSpread(state, node) : writePage(state, node))) return 0;
  for (void *chapter = state.getChild(element, VLMCHILD_CHAPTERS); chapter; chapter = state.getNext(chapter))
    if (!writeChapter(state, chapter)) return 0;
  return 1;
}

}  // namespace

uintptr_t save(apphandle app, const TagItem *tags) {
  // Declared outside the try block so that the handler can still pass it to endSave.
  DocSaveState state;
  try {
    auto *instance = reinterpret_cast<Instance *>(TVModule_Tag(tags, MODTAG_Instance, 0));
    if (!instance) return 0;
    state.instance = instance;
    state.strings = instance->strings;
    if (!beginSave(state, app, tags, traits, kSaveFunctions)) return 0;
    state.readGuides = hostFunction<VLMHost_ReadGuidesFunc>(state.host, VLMHOST_ReadGuides);
    const bool written =
        beginForm(state, kDOC) && writeDocumentPart(state) && writeBody(state, state.target) && endForm(state);
    // The writer's answer is the size of what it wrote; a save stopped half
    // way answers 0 whatever was written.
    const uint32_t size = TV_EndIFFSave(state.writer);
    // The writer has been ended, so its pointer is cleared before endSave gets the state. After a
    // bad_alloc during writing the pointer is still set when endSave runs.
    state.writer = nullptr;
    endSave(state);
    return written ? size : 0;
  } catch (const std::bad_alloc &) {
    TV_dprintf(app, "iff-doc: out of memory while saving\n");
    endSave(state);
    return 0;
  }
}

}  // namespace talvenor::iff::doc
