// The document report: what a document or one of its chapters is made of
// (its identity, the number of its objects, and the fonts, style tags,
// colour styles, reported objects, articles and revisions it uses), shown
// in a dialog and saved as text through any text filter, which reads the
// report through a small host table of its own. The report reads the
// model and changes nothing in it; asking whether an article is overset
// composes it.
#include <cstring>
#include <string>
#include <vector>

#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "files/files.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "paint/paint.h"
#include "styles/styles.h"
#include "text/text.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

constexpr uint16_t kReportRequester = 1024;
// The box ids of the sections stand in kSections; rebuildsReport and rebuild read them from there,
// so a section's box must not take one of the ids of the buttons, the text or the list.
constexpr uint16_t kCloseButton = 1, kSaveButton = 5, kReportText = 10, kElementList = 18;

// Each section: its bit, its box, its heading and where its lines wait.
struct Section {
  uint32_t bit;
  uint16_t box;
  ProgramStringId heading;
  // A pointer to a member rather than a list, because the table is constant while the lists belong
  // to whichever ReportRecord is being built; buildreport joins the two with
  // report->*section.lines.
  List *ReportRecord::*lines;
};
// The order here is the order of the sections in the finished report. One row links the box, the
// heading and the lines, so the dialog and buildreport need no section code of their own beyond
// the choice of sorting.
constexpr Section kSections[] = {
    {REPORT_FONTS, 11, STR_REPORT_FONTS, &ReportRecord::fonts},
    {REPORT_STYLETAGS, 16, STR_REPORT_STYLETAGS, &ReportRecord::styletags},
    {REPORT_COLORS, 12, STR_REPORT_COLORS, &ReportRecord::colors},
    {REPORT_FLAGGEDOBJECTS, 13, STR_REPORT_FLAGGEDOBJECTS, &ReportRecord::flagged},
    {REPORT_OTHEROBJECTS, 19, STR_REPORT_OTHEROBJECTS, &ReportRecord::others},
    {REPORT_ARTICLES, 14, STR_REPORT_ARTICLES, &ReportRecord::articles},
    {REPORT_REVISIONS, 15, STR_REPORT_REVISIONS, &ReportRecord::revisions},
};

// Items of an entry line's record besides the framework's text and icon.
constexpr uint8_t kIndentItem = 1;
constexpr uint16_t kIndentDetail = 10;
constexpr uint16_t kOversetIcon = 527, kObjectMarkIcon = 246;
// Event 1's answer: the line node, and whether the object flags it.
constexpr uint32_t kReportNode = 0x800001ACu;
// Paint items whose payloads hold further paint.
constexpr uint32_t kFill = 100, kStroke = 101, kColor = 102;
// Command bytes of a paragraph end in the text a filter reads.
constexpr uint32_t kParagraphFlags = 5;

// The answer can be null, so callers test it or put an empty string in its place before they
// compare or measure it.
const char *nodeName(void *node) { return reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name)); }

// Lines compare by name with case ignored; a line without a name sorts as
// an empty one.
bool sameLine(void *node, const char *name) {
  const char *own = nodeName(node);
  return TV_stricmp(own ? own : "", name) == 0;
}

// A null text becomes an empty line. buildreport uses the empty line on purpose, to set a section
// apart from what stands above it.
void headerLine(ReportRecord &report, const char *text) {
  TV_CreateNode(vlmApp, 0, NODEATTR_Name, text ? text : "", NODEATTR_AddTail, report.lines, TAG_END);
}

// A header line made from a string of the program's table with one value.
template <typename Value>
void formattedHeader(ReportRecord &report, ProgramStringId string, Value value) {
  const char *format = programText(string);
  char *text = TV_StringPrintF(vlmApp, format ? format : "%s", value);
  if (text) headerLine(report, text);
  TV_FreeString(text);
}

// An entry line: the indent, the icon when there is one, the text.
void *entryLine(const char *text, uint16_t icon, uintptr_t userdata) {
  // At most three of the four records are filled, for indent, icon and text. The last one stays
  // zeroed and ends the array, so a further item needs a larger array.
  NodeRecord items[4] = {};
  int n = 0;
  items[n].type = kIndentItem, items[n].reserved2 = kIndentDetail, items[n++].value = kIndentDetail;
  if (icon) {
    RsrcIcon *image = TV_GetIcon(vlmApp, icon);
    // An icon that can't be had is left out and the line is made without it, so the text is never
    // lost for want of a picture.
    if (image)
      items[n].type = NRTYPE_ICON, items[n].reserved2 = kIndentDetail,
      items[n++].value = reinterpret_cast<uintptr_t>(image);
  }
  items[n].type = NRTYPE_TEXT, items[n++].value = reinterpret_cast<uintptr_t>(text);
  // The line is given a record and no name of its own. Comparing, merging and saving lines read
  // NODEATTR_Name, so they rely on the framework answering it from the record's text item.
  return TV_CreateNode(vlmApp, 0, NODEATTR_Record, items, NODEATTR_UserData, userdata, TAG_END);
}

// A name goes into a list of names once, whatever its case.
void addName(List *list, const std::string &name) {
  if (name.empty() || !list) return;
  // The search runs through the whole list because names arrive in the order of the walk. The
  // first spelling met is kept: after "Times", a later "TIMES" adds nothing.
  for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node))
    if (sameLine(node, name.c_str())) return;
  if (void *line = entryLine(name.c_str(), 0, 0)) TV_AddNodeTail(list, line);
}

void emptyLists(ReportRecord &report) {
  // The lists themselves stay and only their lines go, so the same record can be built again after
  // a change in the dialog. report.elements is not among them, since the dialog's list shows it
  // throughout.
  for (List *list : {report.lines, report.flagged, report.others, report.colors, report.styletags, report.fonts,
                     report.articles, report.revisions})
    TV_ClearList(list);
}

// The shown text of a line: two spaces for an indent, the text, the marks
// of the icons the report knows; CR LF at its end.
void appendShown(std::string &out, void *line) {
  // The items are read in the order entryLine wrote them, indent, icon, text, so an overset
  // article named Story becomes "  [+] Story" and the line end. A line without a record gives just
  // the line end.
  const auto *record = reinterpret_cast<const NodeRecord *>(TV_GetNodeAttr(line, NODEATTR_Record));
  for (const NodeRecord *item = record; item && item->type != NRTYPE_END; ++item) {
    if (item->type == kIndentItem && (item->reserved2 || item->value)) out += "  ";
    if (item->type == NRTYPE_TEXT && item->value) out += reinterpret_cast<const char *>(item->value);
    if (item->type == NRTYPE_ICON && item->value) {
      const uint16_t id = reinterpret_cast<const RsrcIcon *>(item->value)->id;
      if (id == kOversetIcon) out += "[+] ";
      if (id == kObjectMarkIcon) out += "[-] ";
    }
  }
  out += "\r\n";
}

// The text as the dialog shows it, in the report's handle.
void renderText(ReportRecord &report) {
  // The whole text is put together first and the handle resized once. The extra byte holds the
  // closing zero that showReport needs, and textlength leaves it out. When the handle can't be
  // resized, textlength stays 0.
  std::string out;
  for (void *line = TV_FirstNode(report.lines); line; line = TV_NextNode(line)) appendShown(out, line);
  report.textlength = 0;
  if (!report.text || !TV_MHRealloc(report.text, out.size() + 1)) return;
  std::memcpy(report.text->data, out.c_str(), out.size() + 1);
  report.textlength = static_cast<uint32_t>(out.size());
}

// The name a reference's payload holds (a length, then its characters),
// cut to what a style tag's name can be, after a whole character.
bool referenceName(const TextItem &item, VStr64 &name) {
  const uint8_t *at = item.payload;
  auto left = static_cast<int32_t>(item.length);
  uint32_t length = 0;
  // TV_GetVNumL moves `at` past the number and lowers `left`, so the length is held against the
  // bytes that really follow it. A length larger than that makes the reference unreadable, and the
  // caller passes over it.
  if (TV_GetVNumL(&at, &left, &length) <= 0 || length > static_cast<uint32_t>(left)) return false;
  // The payload counts its characters with a number of varying size, while VStrCopy takes a VStr,
  // whose length has a fixed size. The name is therefore laid out again with a plain 32-bit length
  // in front before it is copied.
  std::vector<uint8_t> counted(sizeof length + length);
  std::memcpy(counted.data(), &length, sizeof length);
  if (length) std::memcpy(counted.data() + sizeof length, at, length);
  name.length = 0;
  VStrCopy(reinterpret_cast<VStr *>(&name), reinterpret_cast<const VStr *>(counted.data()), VSTR_NAMESIZE);
  return true;
}

// A number as printf's %*d writes it: spaces before it to the width, or
// after it when `left` (%-*d); `zeros` fills with zeros instead (%0*d).
std::string padded(uint32_t value, size_t width, bool left = false, bool zeros = false) {
  // With width 2, the value 7 gives " 7", with `left` "7 ", and with `zeros` "07". A value wider
  // than the width is never cut: 123 stays "123".
  std::string digits = std::to_string(value);
  if (digits.size() >= width) return digits;
  const std::string fill(width - digits.size(), zeros ? '0' : ' ');
  return left ? digits + fill : fill + digits;
}

// A revision's line, "%2d.%-2d %4d/%2d/%2d %2d:%02d -%s": its version, the
// date and time it was logged, and its name.
std::string revisionLine(const Revision &revision, const std::string &name) {
  // The year sits in the upper 16 bits of the date, month and day in the two bytes below; hour and
  // minute are the top two bytes of the time. Version 2.5 with date 0x07E80309 and time 0x0E050000
  // reads " 2.5  2024/ 3/ 9 14:05 -" and then the name.
  std::string line = padded(revision.major, 2);
  line.append(".").append(padded(revision.minor, 2, true)).append(" ");
  line.append(padded(revision.date >> 16, 4)).append("/").append(padded((revision.date >> 8) & 0xFF, 2));
  line.append("/").append(padded(revision.date & 0xFF, 2)).append(" ").append(padded(revision.time >> 24, 2));
  line.append(":").append(padded((revision.time >> 16) & 0xFF, 2, false, true)).append(" -").append(name);
  return line;
}

// Each counted block of a stroke or colour list, as paint of its own.
void walkBlocks(ReportRecord *report, StyleTag *skip, StyleTag *skip2, const TextItem &item, int16_t fill,
                int16_t strokes) {
  // The payload is a count, then for each block its length and its bytes. Every block goes back to
  // buildreport_objectdata with the same skipped tags and the same fill and stroke choice, so
  // paint nested inside strokes and colours is followed to its end.
  const uint8_t *at = item.payload;
  auto left = static_cast<int32_t>(item.length);
  uint32_t count = 0;
  if (TV_GetVNumL(&at, &left, &count) <= 0) return;
  // Both the count and the bytes left bound the loop, so a count larger than the payload can hold
  // ends with the data. A block whose length runs past the payload ends the walk, because the
  // start of the next one can't be known.
  for (uint32_t n = 0; n < count && left > 0; ++n) {
    uint32_t length = 0;
    if (TV_GetVNumL(&at, &left, &length) <= 0 || length > static_cast<uint32_t>(left)) return;
    buildreport_objectdata(report, skip, skip2, at, length, fill, strokes);
    at += length;
    left -= static_cast<int32_t>(length);
  }
}

// ------------------------------------------------------------ callbacks

int32_t fsdCallback(Object *, FSD fsd, int16_t filled, int16_t stroked, const TagItem *eventTags) {
  // Paint the object reports through its event is read like its own stream, but with the filled
  // and stroked values of the event, which need not be those in the object's flags.
  auto *report = reinterpret_cast<ReportRecord *>(tagData(eventTags, OBJTAG_Data));
  uint32_t length = 0;
  const uint8_t *paint = fsdStream(fsd, &length);
  if (report && paint) buildreport_objectdata(report, nullptr, nullptr, paint, length, filled, stroked);
  return 1;
}

// The callback takes the line over: it ends up in one of the two lists, where emptyLists or the
// freeing of the lists disposes of it, or it is freed here when there is no report to hold it.
int32_t reportLineCallback(Object *, const TagItem *tags) {
  auto *report = reinterpret_cast<ReportRecord *>(tagData(tags, OBJTAG_Data));
  void *line = reinterpret_cast<void *>(tagData(tags, kReportNode));
  if (!line) return 1;
  if (!report) {
    TV_FreeNode(line);
    return 1;
  }
  TV_AddNodeTail(tagData(tags, OBJTAG_Mode) ? report->flagged : report->others, line);
  return 1;
}

int32_t buildreport_objectcallback(Object *object, const TagItem *tags) {
  auto *report = reinterpret_cast<ReportRecord *>(tagData(tags, OBJTAG_Data));
  if (!object || !report) return 1;
  // The count rises here and not in buildreport_object, so it follows how often the object event
  // calls back, not how often a walk is started.
  ++report->objects;
  uint32_t length = 0;
  if (const uint8_t *paint = fsdStream(object->fsd, &length))
    buildreport_objectdata(report, nullptr, nullptr, paint, length, (object->flags & OBFLAG_FILLED) ? 1 : 0,
                           (object->flags & OBFLAG_STROKED) ? 1 : 0);
  const TagItem more[] = {{OBJTAG_Callback, reinterpret_cast<uintptr_t>(&fsdCallback)},
                          {OBJTAG_Data, reinterpret_cast<uintptr_t>(report)},
                          {TAG_END, 0}};
  // Two more questions go to the object after its own paint has been read: first for further
  // paint, which fsdCallback reads for colours, then for lines about itself, which
  // reportLineCallback sorts into flagged and others.
  VLM_ObjectEventA(object, OBJEVENT_FSDCALLBACK, more);
  const TagItem line[] = {{OBJTAG_Callback, reinterpret_cast<uintptr_t>(&reportLineCallback)},
                          {OBJTAG_Data, reinterpret_cast<uintptr_t>(report)},
                          {TAG_END, 0}};
  VLM_ObjectEventA(object, OBJEVENT_BUILDREPORT, line);
  return 1;
}

// The text is handed on as raw items; buildreport_textdata finds the tags, fonts and colours in
// it, just as it does for articles.
int32_t buildreport_textcallback(TextEdit *edit, const TagItem *tags) {
  auto *report = reinterpret_cast<ReportRecord *>(tagData(tags, TEXTWALKTAG_Data));
  if (!edit || !report) return 1;
  const TextBytes text = textBytes(edit->text);
  buildreport_textdata(report, text.items, static_cast<uint32_t>(text.length));
  return 1;
}

// The object walk and the text walk of one object.
void walkObject(Object *object, ReportRecord *report) {
  const TagItem objects[] = {{OBJTAG_Callback, reinterpret_cast<uintptr_t>(&buildreport_objectcallback)},
                             {OBJTAG_Data, reinterpret_cast<uintptr_t>(report)},
                             {TAG_END, 0}};
  VLM_ObjectEventA(object, OBJEVENT_OBJECTCALLBACK, objects);
  // The text callback looks for the report under TEXTWALKTAG_Data, so this event's OBJTAG_Data
  // carries a tag list and not the report itself, unlike the object event above. Passing the
  // report directly would make the callback read it as tags.
  const TagItem textData[] = {{TEXTWALKTAG_Data, reinterpret_cast<uintptr_t>(report)}, {TAG_END, 0}};
  const TagItem text[] = {{OBJTAG_Callback, reinterpret_cast<uintptr_t>(&buildreport_textcallback)},
                          {OBJTAG_Data, reinterpret_cast<uintptr_t>(textData)},
                          {TAG_END, 0}};
  VLM_ObjectEventA(object, OBJEVENT_TEXTCALLBACK, text);
}

// ------------------------------------------------------------ the dialog

struct ReportDialog {
  // Both pointers are borrowed. infodocument owns what they point to and keeps it until the
  // requester has finished.
  WindowHandle *requester;
  ReportRecord *report;
};

void showReport(const ReportDialog &dialog) {
  const ReportRecord &report = *dialog.report;
  // The string comes from the report's handle, so renderText must have run first; a missing handle
  // or missing data shows as empty text.
  TV_SetReqObjAttr(dialog.requester, kReportText, CTRLATTR_String,
                   report.text && report.text->data ? static_cast<const char *>(report.text->data) : "", TAG_END);
}

// The element chosen in the list and the boxes ticked, then the report
// built again from them.
void rebuild(const ReportDialog &dialog) {
  ReportRecord &report = *dialog.report;
  // With no row chosen, or a row without an element behind it, the element of the last build stays
  // in place, so there is always something to report on.
  const auto row = static_cast<int32_t>(TV_GetReqObjAttr(dialog.requester, kElementList, CTRLATTR_Current));
  if (void *node = row >= 0 ? TV_FindNodePos(report.elements, row) : nullptr)
    if (auto *element = reinterpret_cast<LayoutElement *>(TV_GetNodeAttr(node, NODEATTR_UserData)))
      report.element = element;
  // The bits are gathered anew from the boxes each time, so an unticked box drops its section
  // without a step of its own. If just the fonts and articles boxes are ticked, sections becomes
  // REPORT_FONTS | REPORT_ARTICLES.
  report.sections = 0;
  for (const Section &section : kSections)
    if (TV_GetReqObjAttr(dialog.requester, section.box, CTRLATTR_State)) report.sections |= section.bit;
  buildreport(&report);
  showReport(dialog);
}

bool rebuildsReport(uint16_t id) {
  if (id == kElementList) return true;
  for (const Section &section : kSections)
    if (section.box == id) return true;
  return false;
}

// Host functions of the table a text filter reads the report through,
// each of the very type the filter calls it by.
void *returnNoChild(void *, uint16_t) { return nullptr; }
int32_t returnNoTag(void *, uint16_t *, uint16_t *, VStr **, VStr **, MHandle, uint32_t *) { return 1; }
int32_t returnNoRevision(void *, uint16_t *, uint32_t *, uint32_t *, uint16_t *, uint16_t *, VStr **, VStr **) {
  return 1;
}
int32_t returnNoVariable(void *, uint16_t *, uint16_t *, VStr **, MHandle, uint32_t *) { return 1; }

// Where the report was saved last, offered at the next save.
char reportName[TV_PATHSIZE];
char reportFolder[TV_PATHSIZE];

}  // namespace

// ============================================================ building

int32_t sortuserdata(void *a, void *b) {
  // Revision lines carry their version number in the user data, and ordering by it keeps 2.9 ahead
  // of 2.10, which an order by text would turn round. Equal values answer 1, never 0.
  return TV_GetNodeAttr(a, NODEATTR_UserData) < TV_GetNodeAttr(b, NODEATTR_UserData) ? -1 : 1;
}

// Lines that read alike, case ignored, become one with their count; the
// sort has put them side by side.
int32_t buildreport_appendlist(ReportRecord *report, List *list) {
  if (!report || !list) return 0;
  // Only the line at the head is compared with the one just taken, so like lines must be
  // neighbours. Unsorted, "Box", "Line", "Box" would come out as three lines; sorted, they give
  // "Box (2)" and "Line".
  TV_SortList(list, 1, 0);
  while (void *taken = TV_RemoveNodeHead(list)) {
    // The name is held as a string of its own because it is needed through the whole run of like
    // lines and again for the counted text. The merged line keeps the spelling of the line that
    // sorted first.
    const std::string name = nodeName(taken) ? nodeName(taken) : "";
    int32_t count = 1;
    while (void *next = TV_FirstNode(list)) {
      if (!sameLine(next, name.c_str())) break;
      TV_RemoveNode(next);
      TV_FreeNode(next);
      ++count;
    }
    // A line met once moves over untouched. For more, the record is copied so that the indent and
    // the icon stay and only the first text item changes; if the counted text can't be made, the
    // line keeps its plain name.
    if (count > 1) {
      const auto *record = reinterpret_cast<const NodeRecord *>(TV_GetNodeAttr(taken, NODEATTR_Record));
      std::vector<NodeRecord> copy;
      for (const NodeRecord *item = record; item && item->type != NRTYPE_END; ++item) copy.push_back(*item);
      copy.push_back(NodeRecord{});
      char *text = TV_StringPrintF(vlmApp, "%s (%d)", name.c_str(), count);
      for (NodeRecord &item : copy)
        if (item.type == NRTYPE_TEXT) {
          // The record points at the printed text, so that text may be freed only after
          // TV_SetNodeAttr has been given the record.
          item.value = reinterpret_cast<uintptr_t>(text);
          break;
        }
      if (text) TV_SetNodeAttr(taken, NODEATTR_Record, copy.data(), TAG_END);
      TV_FreeString(text);
    }
    // The node itself moves into the report's lines, and the section's list ends up empty.
    TV_AddNodeTail(report->lines, taken);
  }
  return 1;
}

// Builds in three steps: headers about the document and the element, a walk that collects into the
// section lists, then the chosen sections moved into report->lines and rendered as text. It starts
// from empty lists and a zero count, so it may be called again on the same record, as rebuild
// does.
int32_t buildreport(ReportRecord *report) {
  if (!report || !report->element) return 0;
  emptyLists(*report);
  report->objects = 0;
  report->walked.clear();
  // The headers describe the whole document even when the chosen element is a chapter; the
  // element's own path follows as a separate line.
  Document *document = VLM_ParentDOC(report->element);
  if (document) {
    formattedHeader(*report, STR_REPORT_NAME, nameText(document->le.name).c_str());
    for (const auto &[string, text] : {std::pair{STR_REPORT_DESCRIPTION, pageText(document->le.description)},
                                       std::pair{STR_REPORT_AUTHOR, nameText(document->le.author)},
                                       std::pair{STR_REPORT_COPYRIGHT, pageText(document->le.copyright)}})
      if (!text.empty()) formattedHeader(*report, string, text.c_str());
    if (document->le.filepath && *document->le.filepath)
      formattedHeader(*report, STR_REPORT_FILE, document->le.filepath);
  }
  if (char *path = VLM_BuildLayoutElementPath(report->element)) {
    if (*path) formattedHeader(*report, STR_REPORT_ELEMENT, path);
    TV_FreeString(path);
  }
  // The walk collects for all the sections, whatever boxes are ticked; the choice is applied only
  // when lines are moved over below. The number of objects is known only after it, which is why
  // that header follows the walk.
  recursive_buildreport_layoutelement(report->element, report);
  formattedHeader(*report, STR_REPORT_OBJECTS, static_cast<int32_t>(report->objects));
  for (const Section &section : kSections) {
    List *list = report->*section.lines;
    // A section that isn't wanted, or has nothing in it, leaves no heading and no blank line. Its
    // collected lines stay in their list until the next build clears them.
    if (!(report->sections & section.bit) || TV_IsListEmpty(list)) continue;
    headerLine(*report, "");
    headerLine(*report, programText(section.heading));
    // Three ways to order: revisions by version, objects and articles with like lines merged and
    // counted, and fonts, style tags and colours by name alone, since addName has already kept
    // those unique.
    if (section.bit == REPORT_REVISIONS)
      TV_SortListFunc(list, sortuserdata);
    else if (section.bit & (REPORT_FLAGGEDOBJECTS | REPORT_OTHEROBJECTS | REPORT_ARTICLES)) {
      buildreport_appendlist(report, list);
      // buildreport_appendlist has emptied the list and moved its lines, so nothing is left for
      // the loop below.
      continue;
    } else
      TV_SortList(list, 1, 0);
    while (void *line = TV_RemoveNodeHead(list)) TV_AddNodeTail(report->lines, line);
  }
  renderText(*report);
  return 1;
}

int32_t recursive_buildreport_layoutelement(LayoutElement *element, ReportRecord *report) {
  if (!element || !report) return 0;
  // report->current tells the text and paint walks which element to look style tags up in.
  // Chapters are walked by a call to this same method, so the outer element is kept and put back
  // at the end.
  LayoutElement *outer = report->current;
  report->current = element;
  for (void *node = TV_FirstNode(element->articles); node; node = TV_NextNode(node)) {
    auto *article = static_cast<Article *>(node);
    // An article without a name gets no line, and its anchored objects are not walked here, but
    // its text is still read below for tags, fonts and colours.
    if (article->name.length) {
      const std::string name = nameText(article->name);
      int32_t inline_ = 0;
      for (void *object = TV_FirstNode(article->anchored); object; object = TV_NextNode(object), ++inline_)
        buildreport_object(static_cast<Object *>(object), report);
      const bool overset = VLM_GetArticleOverset(article) != 0;
      // The number after the name counts the anchored objects: "Story (3)" has three. The count of
      // like lines is added later in the same form, so two such articles end as "Story (3) (2)".
      char *text = inline_ > 0 ? TV_StringPrintF(vlmApp, "%s (%d)", name.c_str(), inline_) : nullptr;
      if (void *line = entryLine(text ? text : name.c_str(), overset ? kOversetIcon : 0, 0))
        TV_AddNodeTail(report->articles, line);
      TV_FreeString(text);
    }
    const TextBytes text = textBytes(article->text);
    buildreport_textdata(report, text.items, static_cast<uint32_t>(text.length));
  }
  for (void *node = TV_FirstNode(element->revisions); node; node = TV_NextNode(node)) {
    const auto *revision = static_cast<const Revision *>(node);
    // A revision without a user name is left out, as the name is what its line ends with.
    if (!revision->user.length) continue;
    const std::string text = revisionLine(*revision, nameText(revision->user));
    // The major number fills the upper half and the minor the lower, so versions compare as whole
    // numbers: 2.9 is 131081 and 2.10 is 131082.
    const uintptr_t order = (uint32_t{revision->major} << 16) | revision->minor;
    if (void *line = entryLine(text.c_str(), 0, order)) TV_AddNodeTail(report->revisions, line);
  }
  for (void *object = TV_FirstNode(element->pasteboard); object; object = TV_NextNode(object))
    buildreport_object(static_cast<Object *>(object), report);
  for (void *master = TV_FirstNode(element->masterpages); master; master = TV_NextNode(master))
    for (void *mpg = TV_FirstNode(static_cast<MasterPage *>(master)->mpgs); mpg; mpg = TV_NextNode(mpg))
      recursive_buildreport_page(mpg, report);
  for (void *page = TV_FirstNode(element->pages); page; page = TV_NextNode(page))
    recursive_buildreport_page(page, report);
  for (void *chapter = TV_FirstNode(element->chapters); chapter; chapter = TV_NextNode(chapter))
    recursive_buildreport_layoutelement(static_cast<LayoutElement *>(chapter), report);
  report->current = outer;
  return 1;
}

int32_t recursive_buildreport_page(void *page, ReportRecord *report) {
  if (!page || !report) return 0;
  // Pages can hold pages, so the children are walked before the page's own objects. Neither order
  // nor depth shows in the report, because each section is sorted afterwards.
  for (void *child = VLM_GetChildPG(page); child; child = TV_NextNode(child)) recursive_buildreport_page(child, report);
  for (Object *object = VLM_GetChildOB(page); object; object = static_cast<Object *>(TV_NextNode(object)))
    buildreport_object(object, report);
  return 1;
}

int32_t buildreport_object(Object *object, ReportRecord *report) {
  if (!object || !report) return 0;
  // Objects on pages, on the pasteboard and anchored in articles all come through here, so they
  // are counted and searched in the same way.
  walkObject(object, report);
  return 1;
}

// The attributes in force are sampled where text first shows, and again
// where it shows after commands that opened a run.
int32_t buildreport_textdata(ReportRecord *report, const uint8_t *bytes, uint32_t length) {
  if (!report || !bytes || !length || !gd || !gd->textarrays) return 0;
  ContainerView view{};
  // The position is made for the element now being walked, so report->current must be set before
  // text is read.
  view.element = report->current;
  PositionStruct *position = VLM_CreatePositionStruct(gd->measuringoutput, &view);
  if (!position) return 0;
  const uint8_t *cursor = bytes;
  auto remaining = saturate(length);
  bool sample = true;
  TextItem item{};
  while (nextTextItem(cursor, remaining, item)) {
    const bool text = item.character || (item.flags & TEXTFLAG_FIELD);
    // The test against TEXT_CODES keeps the code inside the handler table. The handler runs before
    // the sampling below, so a field, which is both a command and shown text, is sampled with its
    // own effect in place.
    if (!item.character && item.code < TEXT_CODES) {
      // The handler gets the addresses of the pointer and the size and may move them, so it works
      // on copies and the item stays as it was read.
      const uint8_t *payload = item.payload;
      auto size = static_cast<int32_t>(item.length);
      gd->textarrays->getattr[item.code](position, &payload, &size);
    }
    // For the text "ab", a command, then "cd", the attributes are taken at "a" and at "c"; "b" and
    // "d" share what was already sampled. Several commands in a row lead to a single sample, and
    // commands with no text after them to none.
    if (text && sample) {
      buildreport_textattr(report, &position->current.attributes);
      sample = false;
    }
    if (!text) sample = true;
  }
  VLM_FreePositionStruct(position);
  return 1;
}

int32_t buildreport_textattr(ReportRecord *report, const TextAttributes *attributes) {
  if (!report || !attributes) return 0;
  for (const VStr64 *tag : {&attributes->paragraphTag, &attributes->characterTag})
    if (tag->length) addName(report->styletags, nameText(*tag));
  addName(report->fonts, attributes->fontName);
  const uint32_t styles = attributes->styleBits;
  buildreport_fillstrokestyle(report,
                              (styles & TEXTSTYLE_OUTLINE) ? &attributes->outlinePaint : &attributes->textPaint);
  if (styles & TEXTSTYLE_UNDERLINE) buildreport_fillstrokestyle(report, &attributes->underlinePaint);
  if (styles & TEXTSTYLE_REVERSE) buildreport_fillstrokestyle(report, &attributes->reversePaint);
  if (styles & TEXTSTYLE_SHADOW) buildreport_fillstrokestyle(report, &attributes->shadowPaint);
  return 1;
}

int32_t buildreport_fillstrokestyle(ReportRecord *report, const FillStrokeEdit *paint) {
  if (!report || !paint) return 0;
  // The two fields are compared with 1 rather than with 0, so paint with another nonzero value
  // there adds no colours.
  if (paint->filled == 1) buildreport_fillstyle(report, &paint->fill);
  if (paint->stroked == 1)
    for (uint16_t n = 0; n < paint->strokecount && n < FS_STROKES; ++n)
      buildreport_fillstyle(report, &paint->strokes[n].fill);
  return 1;
}

int32_t buildreport_fillstyle(ReportRecord *report, const FillEdit *fill) {
  if (!report || !fill) return 0;
  // Style 1 uses one colour, styles 2 to 4 use two, and other styles none; a fill of style 3 thus
  // reports colors[0] and colors[1].
  const int count = fill->style == 1 ? 1 : (fill->style >= 2 && fill->style <= 4) ? 2 : 0;
  for (int n = 0; n < count && n < FS_FILLCOLORS; ++n) buildreport_colorstyle(report, &fill->colors[n]);
  return 1;
}

int32_t buildreport_colorstyle(ReportRecord *report, const ColorEdit *color) {
  if (!report || !color) return 0;
  // A colour is reported by its name only, so one without the named flag or with an empty name
  // leaves no line.
  if ((color->flags & FSCOLOR_NAMED) && color->name.length) addName(report->colors, nameText(color->name));
  return 1;
}

// Style tags named by the paint are followed by name, so that the colours
// of an object style count. A tag already walked in this walk is not
// walked again: tags that name one another in a ring, of whatever size,
// would otherwise be followed for ever.
int32_t buildreport_objectdata(ReportRecord *report, StyleTag *skip, StyleTag *skip2, const uint8_t *bytes,
                               uint32_t length, int16_t fill, int16_t strokes) {
  // Calls itself for nested fills and for the data of named tags, and through walkBlocks for
  // strokes and colours. The fill and stroke choice is handed down unchanged, so a style's fill
  // adds no colour for an object that isn't filled.
  if (!report || !bytes) return 0;
  const uint8_t *cursor = bytes;
  auto remaining = saturate(length);
  TextItem item{};
  while (nextTextItem(cursor, remaining, item)) {
    if (item.character) continue;
    // The range stands for all kinds of style tag, so it relies on their codes lying between these
    // two.
    if (item.code >= STYLETAG_PARAGRAPH && item.code <= STYLETAG_LPATTERN) {
      VStr64 name{};
      if (!referenceName(item, name)) continue;
      // The colour's name is noted before the tag is looked up, so a colour that is named but has
      // no tag to be found still appears in the report.
      if (item.code == STYLETAG_COLOR && name.length) addName(report->colors, nameText(name));
      StyleTag *tag = VLM_SearchTag(report->current, skip, skip2, reinterpret_cast<const VStr *>(&name));
      if (!tag || !tag->data) continue;
      bool walked = false;
      // walked holds the tags now open, from the outermost to this one. When A names B and B names
      // A again, the list holds A and B, the second A is found in it, and the walk turns back.
      for (const StyleTag *seen : report->walked) walked = walked || seen == tag;
      if (walked) continue;
      report->walked.push_back(tag);
      const TextBytes data = textBytes(tag->data);
      // The first tag entered stays as `skip` and the latest becomes `skip2`. When A names B and B
      // names C, the data of B is read with A and B, and that of C with A and C; both go on to
      // VLM_SearchTag.
      buildreport_objectdata(report, skip ? skip : tag, tag, data.items, static_cast<uint32_t>(data.length), fill,
                             strokes);
      // The tag is taken off once its data is read, so it can be entered again from another
      // reference beside this one. That repeats work but no lines, since addName keeps each name
      // once.
      report->walked.pop_back();
    } else if (item.code == kFill && fill) {
      buildreport_objectdata(report, skip, skip2, item.payload, item.length, fill, strokes);
    } else if ((item.code == kStroke && strokes) || item.code == kColor) {
      // Strokes count only when the object is stroked, colours in every case, for a colour also
      // turns up inside fills and strokes that have already passed their own test.
      walkBlocks(report, skip, skip2, item, fill, strokes);
    }
  }
  return 1;
}

// ============================================================ the dialog

int32_t report_callback(WinMsg *message) {
  // An answer of -1 ends the dialog and 0 keeps it open.
  if (!message) return 0;
  if (message->type == WINMSG_CLOSE) return -1;
  if (message->type != WINMSG_CONTROL) return 0;
  auto *dialog = reinterpret_cast<ReportDialog *>(message->userdata);
  if (message->id == kCloseButton) return -1;
  if (!dialog) return 0;
  // A save that succeeds closes the dialog as the close button does; after one that is given up or
  // fails, the report stays on show.
  if (message->id == kSaveButton) return save_report(dialog->report) ? -1 : 0;
  if (rebuildsReport(message->id)) rebuild(*dialog);
  return 0;
}

int32_t infodocument(Document *document) {
  if (!document) return 0;
  // Every field starts zeroed, so when one of the lists or the text handle can't be made, the
  // tests and the freeing below find null and not a stray value.
  ReportRecord report{};
  report.parent = CurDWindow ? CurDWindow->window : nullptr;
  report.elements = TV_CreateList(vlmApp, TAG_END);
  for (List **list : {&report.lines, &report.flagged, &report.others, &report.colors, &report.styletags, &report.fonts,
                      &report.articles, &report.revisions})
    *list = TV_CreateList(vlmApp, TAG_END);
  // One byte is enough to begin with, as renderText resizes the handle to fit; without a handle it
  // would have nothing to write into.
  report.text = TV_MHAlloc(vlmApp, 1, 0);
  report.element = &document->le;
  report.sections = REPORT_ALLSECTIONS;
  WindowHandle *requester = nullptr;
  bool made = report.elements && report.lines && report.flagged && report.others && report.colors && report.styletags &&
              report.fonts && report.articles && report.revisions && report.text;
  if (made) requester = TV_CreateRequester(vlmApp, kReportRequester);
  if (requester) {
    if (report.parent) TV_SetWindowAttr(requester, WINATTR_SheetParent, report.parent, TAG_END);
    // The elements are filled in before the list is attached to the control, and the row answered
    // is the one shown as chosen at the start.
    const int32_t row = update_lelist(report.elements, &document->le);
    TV_SetReqObjAttr(requester, kElementList, CTRLATTR_List, report.elements, CTRLATTR_Current, row, TAG_END);
    for (const Section &section : kSections)
      TV_SetReqObjAttr(requester, section.box, CTRLATTR_State, (report.sections & section.bit) ? 1 : 0, TAG_END);
    // The callback gets the address of this local, which holds because TV_DoRequester ends before
    // the block does. The first build comes ahead of it, so the dialog opens with a full report.
    ReportDialog dialog{requester, &report};
    buildreport(&report);
    showReport(dialog);
    TV_DoRequester(requester, report_callback, reinterpret_cast<uintptr_t>(&dialog));
    // The requester goes before the lists, because its element control still refers to
    // report.elements.
    TV_FreeRequester(requester);
  }
  TV_MHFree(report.text);
  for (List *list : {report.lines, report.flagged, report.others, report.colors, report.styletags, report.fonts,
                     report.articles, report.revisions})
    TV_FreeList(list);
  TV_FreeList(report.elements);
  return requester ? 1 : 0;
}

void Rreports(void) {
  if (CurDWindow && CurDWindow->document) infodocument(CurDWindow->document);
}

// ============================================================ saving

int32_t save_report(ReportRecord *report) {
  if (!report || !gd) return 0;
  const char *title = programText(STR_EXPORTTEXTTITLE);
  // The report travels as MODTAG_Object. The filter gets it back through the resolve functions of
  // the host table and reads its lines with Mread_reporttext, so what is saved is the report as
  // last built, with the sections then chosen.
  const TagItem tags[] = {{MODTAG_HostFunctions, reinterpret_cast<uintptr_t>(savetextmodfunctbl)},
                          {MODTAG_Selected, reinterpret_cast<uintptr_t>("ASCII")},
                          {MODTAG_FileName, reinterpret_cast<uintptr_t>(reportName)},
                          {MODTAG_FileNameSize, sizeof reportName},
                          {MODTAG_Folder, reinterpret_cast<uintptr_t>(reportFolder)},
                          {MODTAG_FolderSize, sizeof reportFolder},
                          {MODTAG_RequesterTitle, reinterpret_cast<uintptr_t>(title)},
                          {MODTAG_ChoiceButton1, reinterpret_cast<uintptr_t>(programText(STR_SAVEBUTTON))},
                          {MODTAG_ChoiceButton2, reinterpret_cast<uintptr_t>(programText(STR_FILECANCEL))},
                          {MODTAG_ChoiceTitle, reinterpret_cast<uintptr_t>(title)},
                          {TAG_USER + 0x15, reinterpret_cast<uintptr_t>(programText(STR_FILEFORMAT))},
                          {MODTAG_Progress, 1},
                          {MODTAG_Backup, 0},
                          {MODTAG_NoInteraction, 0},
                          {report->parent ? MODTAG_Window : TAG_IGNORE, reinterpret_cast<uintptr_t>(report->parent)},
                          {MODTAG_Object, reinterpret_cast<uintptr_t>(report)},
                          {TAG_END, 0}};
  // The tags hold the buffer's address and not its contents, so filling it after they are set
  // still reaches the module. The text folder from gd is used only while no folder is held yet.
  if (!reportFolder[0]) StringCopy(reportFolder, gd->textpath);
  return TV_DoModuleA(gd->filtermodules, MODCMD_Save, MODSUB_FILTER_TEXT, report, tags) ? 1 : 0;
}

// The object handed over is already the report, so resolving it is just giving it back; the
// function below finds the same pointer in the tags.
void *Mresolve_reportdata(int32_t, uint16_t, uint32_t, void *object) { return object; }

void *Mnewresolve_reportdata(int32_t, uint16_t, uint32_t, const TagItem *tags) {
  const TagItem *found = TV_FindTagItem(MODTAG_Object, tags);
  if (!found) return invalidParameterLP();
  return reinterpret_cast<void *>(found->ti_Data);
}

// The lines' texts, one paragraph each: neither the indents nor the marks
// of the shown text.
int32_t Mread_reporttext(void *node, MHandle out, uint32_t *length) {
  auto *report = static_cast<ReportRecord *>(node);
  if (length) *length = 0;
  // The handle is emptied and the length set to 0 before anything else, so a missing report reads
  // as empty text with success, and a failure further down leaves a length of 0.
  if (!out || !TV_MHRealloc(out, 0)) return 0;
  if (!report) return 1;
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> characters;
  for (void *line = TV_FirstNode(report->lines); line; line = TV_NextNode(line)) {
    const char *name = nodeName(line);
    if (!name) continue;
    // Room for the largest number of bytes a character can take as a VNUM, for each byte of the
    // name, and one more. The buffer is kept from line to line and only grows.
    const size_t size = std::strlen(name) * VNUM_MAXBYTES + 1;
    if (characters.size() < size) characters.resize(size);
    int32_t written = 0;
    // An empty line, or one that can't be converted, adds no characters but still gets its
    // paragraph end, so the blank lines between sections are kept.
    if (*name &&
        TV_NativeToUnicodeBuffer(vlmApp, characters.data(), static_cast<int32_t>(characters.size()), &written, name, 0))
      bytes.insert(bytes.end(), characters.begin(), characters.begin() + written);
    // A zero byte opens the command, and three numbers follow: the code, the flags and a 0. The
    // array has room for all three at their longest.
    uint8_t end[1 + 3 * VNUM_MAXBYTES] = {0};
    int32_t n = 1;
    n += TV_MakeVNUM(end + n, TEXT_NEWPARA);
    n += TV_MakeVNUM(end + n, kParagraphFlags);
    n += TV_MakeVNUM(end + n, 0);
    bytes.insert(bytes.end(), end, end + n);
  }
  // All the lines are gathered before the handle is resized, so it never holds half a report.
  if (!TV_MHRealloc(out, bytes.size())) return 0;
  if (!bytes.empty()) std::memcpy(out->data, bytes.data(), bytes.size());
  if (length) *length = static_cast<uint32_t>(bytes.size());
  return 1;
}

void *Mreturn_null(void *) { return nullptr; }
int32_t Mreturn_noerror(void *, const TagItem *) { return 1; }

const ModuleFunction savetextmodfunctbl[] = {
    {VLMHOST_ResolveData, reinterpret_cast<const void *>(&Mresolve_reportdata)},
    {VLMHOST_NewResolveData, reinterpret_cast<const void *>(&Mnewresolve_reportdata)},
    {VLMHOST_ReadText, reinterpret_cast<const void *>(&Mread_reporttext)},
    {VLMHOST_GetNext, reinterpret_cast<const void *>(&Mreturn_null)},
    {VLMHOST_GetChild, reinterpret_cast<const void *>(&returnNoChild)},
    {VLMHOST_GetAttr, reinterpret_cast<const void *>(&Mreturn_noerror)},
    {VLMHOST_GetTag, reinterpret_cast<const void *>(&returnNoTag)},
    {VLMHOST_GetRevision, reinterpret_cast<const void *>(&returnNoRevision)},
    {VLMHOST_GetVariable, reinterpret_cast<const void *>(&returnNoVariable)},
    {0, nullptr},
};
