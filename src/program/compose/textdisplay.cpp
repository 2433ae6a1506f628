// What each text command does while its line is drawn: attribute commands
// keep the walk's attributes as their attribute handlers do, without
// marking anything mixed or defined; fields, breaks and inline objects are
// drawn at the pen; invisible characters show their markers.
#include <algorithm>

#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "text/text.h"

using namespace talvenor::vlm;

namespace {

constexpr uint32_t kHyphen = 0x2D;
constexpr uint32_t kTagColumn = 0x80000003u, kTagFlag = 0x80000002u;
// The output's display flags show invisible characters with this bit.
constexpr uint32_t kShowInvisibles = 0x40;
constexpr int16_t kMarkerHotY = 7;
constexpr uint16_t kIconParagraph = 207, kIconIndent = 208, kIconTab = 209, kIconColumn = 210, kIconPage = 211,
                   kIconLine = 212, kIconMark = 214;

bool showsInvisibles(PositionStruct *p) {
  return (TVD_GetOutputAttrTag(p->output, OUTATTR_DisplayFlags) & kShowInvisibles) != 0;
}

void drawMarker(PositionStruct *p, uint16_t icon) {
  if (!showsInvisibles(p)) return;
  const uint8_t *rgb = gd->invisiblecolor;
  TVD_DrawIcon(p->output, icon, rgb[0] * 65536 + rgb[1] * 256 + rgb[2], 0, kMarkerHotY, p->current.nextx,
               p->current.baseline);
}

// ---------------------------------------------------------- attributes

// What the drawing needs of an attribute command's change.
enum class Effect {
  Look,  // the glyphs look different: the output's attributes are sent again
  Pen,   // only the pen or the decorations read it
};

// Applies the command as its attribute handler does, leaving the mixed
// and defined bits as they were. The handler marks a change in the mixed
// bits, which are cleared for it to tell.
template <uint16_t Code, Effect E>
void displayAttribute(PositionStruct *p, const uint8_t **cursor, int32_t *remaining) {
  TextAttributes &a = p->current.attributes;
  const uint32_t mixed[2] = {a.mixedBits[0], a.mixedBits[1]};
  const uint32_t defined[2] = {a.definedBits[0], a.definedBits[1]};
  const uint16_t stale = p->metricsstale;
  a.mixedBits[0] = a.mixedBits[1] = 0;
  gd->textarrays->getattr[Code](p, cursor, remaining);
  const bool changed = a.mixedBits[0] || a.mixedBits[1];
  for (int word = 0; word < 2; ++word) {
    a.mixedBits[word] = mixed[word];
    a.definedBits[word] = defined[word];
  }
  if (E == Effect::Pen)
    p->metricsstale = stale;
  else if (changed)
    p->metricsstale = 1;
}

template <uint16_t Icon>
void display_marker(PositionStruct *p, const uint8_t **, int32_t *) {
  drawMarker(p, Icon);
}

// ------------------------------------------------------------------ tabs

void display_TEXT_TAB(PositionStruct *p, const uint8_t **, int32_t *) {
  drawMarker(p, kIconTab);
  const TagItem tags[] = {{kTagColumn, p->view->column}, {kTagFlag, 1}, {TAG_END, 0}};
  const auto edge = static_cast<int64_t>(static_cast<COORD>(VLM_TextStructEventA(p->view, TSTR_GETHLEFTEDGE, tags)));
  const TextAttributes &a = p->current.attributes;
  const int32_t count = std::min<int32_t>(a.tabCount, TEXT_TABSTOPS);
  for (int32_t i = 0; i < count; ++i) {
    if (a.tabStops[i].position + edge <= p->current.nextx) continue;
    if (a.tabStops[i].leaderChar) DisplayLeader(p, a.tabStops[i].leaderChar);
    return;
  }
}

// ---------------------------------------------------------------- fields

using FieldFunc = int32_t (*)(ContainerView *, const FormatAttributes *, const uint8_t **, int32_t *, FieldText *);

void drawField(PositionStruct *p, const FieldText &text) {
  display_string(p, text.text, static_cast<int32_t>(std::min<uint32_t>(text.length, FIELDTEXT_SIZE)));
}

// Numbers and revisions show nothing when their text cannot be made;
// dates and times show whatever their function left.
template <FieldFunc Make, bool Always>
void display_field(PositionStruct *p, const uint8_t **cursor, int32_t *remaining) {
  FieldText text{};
  if (Make(p->view, &p->current.attributes, cursor, remaining, &text) || Always) drawField(p, text);
}

void display_TEXT_NAME(PositionStruct *p, const uint8_t **cursor, int32_t *remaining) {
  FieldText text{};
  string_TEXT_NAME(p->view, nullptr, cursor, remaining, &text, FIELDTEXT_SIZE);
  drawField(p, text);
}

// ---------------------------------------------------------------- breaks

bool atLineEnd(const PositionStruct *p) { return p->line && p->current.position == p->lineend; }

void display_TEXT_HYPHEN(PositionStruct *p, const uint8_t **, int32_t *) {
  if (atLineEnd(p)) DisplayGlyph(p, nullptr, nullptr, kHyphen);
}

// A break's text after its kind: drawn at a line end only, or always.
template <bool LineEndOnly>
void display_break(PositionStruct *p, const uint8_t **cursor, int32_t *remaining) {
  uint16_t kind = 0;
  const uint8_t *text = nullptr;
  int32_t length = 0;
  if (LineEndOnly && !atLineEnd(p)) return;
  if (TV_GetVNumW(cursor, remaining, &kind) && readBlock(cursor, remaining, &text, &length))
    display_string(p, text, length);
}

void display_TEXT_NONBREAKING(PositionStruct *p, const uint8_t **cursor, int32_t *remaining) {
  const uint8_t *text = nullptr;
  int32_t length = 0;
  if (readBlock(cursor, remaining, &text, &length)) display_string(p, text, length);
}

// ------------------------------------------------------- kerns and objects

void advance(PositionStruct *p, int64_t amount) {
  p->current.caretx = saturateAboveMarks(p->current.caretx + amount);
  p->current.nextx = saturateAboveMarks(p->current.nextx + amount);
}

void display_TEXT_KERN(PositionStruct *p, const uint8_t **cursor, int32_t *remaining) {
  int16_t kern = 0;
  if (!TV_GetSVNumW(cursor, remaining, &kern)) return;
  const TextAttributes &a = p->current.attributes;
  advance(p, static_cast<int64_t>(a.typeSize) * a.typeWidth / 10000 * kern / 10000);
  p->pairkern = 0;
}

// The inline object under the payload's reference, with its box.
Object *inlineOf(PositionStruct *p, const uint8_t **cursor, int32_t *remaining, CBBox *box) {
  uint32_t id = 0;
  if (!TV_GetVNumL(cursor, remaining, &id) || !id) return nullptr;
  Object *object = inlineObject(p->view, id);
  if (object) *box = objectBox(object);
  return object && box->right >= box->left ? object : nullptr;
}

// Draws the object with its box's top-left at the pen and the line's top.
void drawInline(PositionStruct *p, const uint8_t **cursor, int32_t *remaining, bool quick) {
  CBBox box;
  Object *object = inlineOf(p, cursor, remaining, &box);
  if (!object) return;
  const COORD top = p->line ? p->line->linebox.top : p->current.baseline;
  if (!quick) TVD_EndTextLine(p->output);
  TVD_BeginObjectOutput(p->output);
  TVD_Translate(p->output, saturateAboveMarks(static_cast<int64_t>(p->current.nextx) - box.left),
                saturateAboveMarks(static_cast<int64_t>(top) - box.top));
  VLM_ObjectEvent(object, quick ? OBJEVENT_REFRESHQ : OBJEVENT_REFRESH, OBJTAG_Output, p->output, OBJTAG_Region,
                  p->view->page, TAG_END);
  TVD_EndObjectOutput(p->output);
  if (!quick) TVD_BeginTextLine(p->output);
  advance(p, static_cast<int64_t>(box.right) - box.left);
  p->metricsstale = 1;
  p->pairkern = 0;
}

void display_TEXT_INLINEOBJECT(PositionStruct *p, const uint8_t **cursor, int32_t *remaining) {
  drawInline(p, cursor, remaining, false);
}

// Bookmarks show their marker; the cache of where they were drawn is kept
// by the marks.
// Page output (PDF bookmarks) learns from the cache where each bookmark was
// last drawn, so every drawing records it, shown or not.
void display_TEXT_BOOKMARK(PositionStruct *p, const uint8_t **cursor, int32_t *left) {
  const ContainerView *view = p->view;
  LayoutElement *element = view->element ? view->element : VLM_ParentLE(view->page ? view->page : view->owner);
  if (element && *left > 0)
    VLM_UpdateBookmarkCache(VLM_ParentDOC(element), *cursor, static_cast<uint32_t>(*left), view->page, p->current.nextx,
                            p->current.baseline);
  drawMarker(p, kIconMark);
}

}  // namespace

void talvenor::vlm::drawInlineObject(PositionStruct *p, const uint8_t **cursor, int32_t *remaining, bool quick) {
  if (p && cursor && remaining) drawInline(p, cursor, remaining, quick);
}

void talvenor::vlm::displayCommand(PositionStruct *p, const TextItem &item) {
  if (item.code >= TEXT_CODES || !gd->textarrays) return;
  const uint8_t *cursor = item.payload;
  auto left = static_cast<int32_t>(item.length);
  gd->textarrays->display[item.code](p, &cursor, &left);
}

// ------------------------------------------------------------------ table

namespace {
template <uint16_t Code>
constexpr PositionCommandRow look{Code, displayAttribute<Code, Effect::Look>};
template <uint16_t Code>
constexpr PositionCommandRow pen{Code, displayAttribute<Code, Effect::Pen>};
}  // namespace

// Codes that matter only to composition are left out: they draw nothing.
// clang-format off
const struct PositionCommandRow display_func[] = {
    look<STYLETAG_PARAGRAPH>, look<STYLETAG_CHARACTER>,
    {TEXT_TAB, display_TEXT_TAB},                        {TEXT_RINDENTTAB, display_marker<kIconTab>},
    {TEXT_NEWPARA, display_marker<kIconParagraph>},      {TEXT_NEWLINE, display_marker<kIconLine>},
    {TEXT_EOC, display_marker<kIconColumn>},             {TEXT_EOP, display_marker<kIconPage>},
    {TEXT_NUMBER, display_field<string_TEXT_NUMBER, false>},
    {TEXT_REVISION, display_field<string_TEXT_REVISION, false>},
    {TEXT_DATE, display_field<string_TEXT_DATE, true>},  {TEXT_TIME, display_field<string_TEXT_TIME, true>},
    {TEXT_NAME, display_TEXT_NAME},
    look<TEXT_TYPEFONT>, look<TEXT_TYPEWIDTH>, look<TEXT_TYPESIZE>, look<TEXT_ROTATE>, look<TEXT_BOLD>,
    look<TEXT_ITALIC>, look<TEXT_OUTLINE>, look<TEXT_SHADOW>, look<TEXT_REVERSE>, look<TEXT_UNDERLINE>,
    look<TEXT_SCRIPT>, look<TEXT_SMALLCAPS>,
    pen<TEXT_CASE>, pen<TEXT_TRACKING>, pen<TEXT_TRACKTABLE>, pen<TEXT_LEADING>, pen<TEXT_BASELINE>,
    {TEXT_INDENTMARK, display_marker<kIconIndent>},
    look<TEXT_DROPCAP>, look<TEXT_BULLET>, look<TEXT_NUMBERED>, look<TEXT_RULEABOVE>, look<TEXT_RULEBELOW>,
    {TEXT_KERN, display_TEXT_KERN},                      {TEXT_KERN2, display_TEXT_KERN},
    pen<TEXT_AKERN>, pen<TEXT_OPTICALALIGN>, pen<TEXT_HANGINGPUNC>, pen<TEXT_ALIGATURE>,
    {TEXT_HYPHEN, display_TEXT_HYPHEN},                  {TEXT_HYPHEN2, display_TEXT_HYPHEN},
    {TEXT_SOFTBREAK, display_break<true>},               {TEXT_NONBREAKING, display_TEXT_NONBREAKING},
    {TEXT_BREAKING, display_break<false>},
    {TEXT_INDEXMARK, display_marker<kIconMark>},         {TEXT_MARK, display_marker<kIconMark>},
    {TEXT_FIGUREMARK, display_marker<kIconMark>},
    pen<TEXT_TABRULER>, pen<TEXT_DEFAULTTABSTOP>, pen<TEXT_DIRECTION>, pen<TEXT_LANGUAGE>,
    {TEXT_INLINEOBJECT, display_TEXT_INLINEOBJECT},      {TEXT_BOOKMARK, display_TEXT_BOOKMARK},
    {0, nullptr},
};
// clang-format on
