// Field texts: what page and marker numbers, revisions, dates, times and
// names show in the text, for the page the text is composed for. Numbers,
// dates, times and revisions are the language engines' to format; without
// one a number shows its decimal digits and a date, time or revision its
// format text.
#include <algorithm>
#include <cstring>
#include <limits>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "styles/styles.h"
#include "text/text.h"

using namespace talvenor::vlm;

namespace {

// Builds the text a field command shows. Each string_TEXT_ function reads its settings from the
// command's payload, looks up the value through the view (page, layout element, article or
// document) and leaves the result in a FieldText. Payload moves the caller's own cursor and count,
// so the parts must be read in the order they are stored. Field writes through the output's own
// length word and keeps it within the room. Numbers, dates, times and revisions go to askEngines,
// which tries one language after another until an engine answers, and a plain text stands in when
// none does.
constexpr uint16_t kProgramStrings = 101;
constexpr uint16_t kSideLeftText = 39, kSideCentreText = 40, kSideOtherText = 41;

// Number kinds of the number fields.
enum NumberKind : uint16_t {
  // The values are those stored in a field's payload, so the order is fixed: kMark is 23 and
  // kFigureNumber 27. readNumberField tests that stretch as a range, and a kind put in between
  // would shift the ones after it.
  kPage = 1,
  kPrevPage,
  kNextPage,
  kFirstPage,
  kLastPage,
  kPageCount,
  kPageStart,
  kPageEnd,
  kChapter,
  kChapterCount,
  kChapterStart,
  kChapterEnd,
  kSubChapterCount,
  kSubChapterStart,
  kSubChapterEnd,
  kColumn,
  kColumnCount,
  kPrevColumn,
  kNextColumn,
  kSection,
  kParagraph,
  kLine,
  kMark,
  kIndexMark,
  kFigure,
  kIndexTopic,
  kFigureNumber
};

// The text of a field as it grows: whole characters only, never past its
// room.
class Field {
 public:
  // The other constructor first clamps whatever length the output came with, then clear() sets it
  // to zero, so a field made this way starts empty.
  Field(FieldText *out, uint32_t room) : Field(out->text, &out->length, room) { clear(); }
  // A text that already holds `*length` bytes, appended to.
  Field(uint8_t *text, uint32_t *length, uint32_t room)
      : text_(text), length_(length), room_(std::min<uint32_t>(room, FIELDTEXT_SIZE)) {
    *length_ = std::min(*length_, room_);
  }

  // Resets the count and leaves the bytes. The number fields use it to drop a provisional "-" once
  // there is a real value to show.
  void clear() { *length_ = 0; }
  uint8_t *text() { return text_; }
  uint32_t *lengthWord() { return length_; }
  uint32_t room() const { return room_; }
  uint32_t length() const { return *length_; }
  // Cannot wrap below zero: the constructor brings the length down to the room, and both
  // character() and grew() check against what is left.
  uint32_t left() const { return room_ - *length_; }
  uint8_t *end() { return text_ + *length_; }
  // Counts bytes that were already written at end(). The clamp keeps the length valid even if the
  // writer reports more than it was offered.
  void grew(uint32_t bytes) { *length_ += std::min(bytes, left()); }

  // Encodes into a local buffer first, because the size of a character is known only afterwards.
  // One that does not fit leaves the text as it was and gives false, so the text cannot end in
  // half a character.
  bool character(uint32_t code) {
    uint8_t bytes[VNUM_MAXBYTES];
    const auto count = static_cast<uint32_t>(TV_MakeVNUM(bytes, code));
    if (count > left()) return false;
    std::memcpy(end(), bytes, count);
    *length_ += count;
    return true;
  }

  // Characters as a text stream holds them.
  void characters(const uint8_t *text, uint32_t bytes) {
    const uint8_t *cursor = text;
    // The VNUM reader counts down a signed number of bytes, so the unsigned length is converted
    // before the loop.
    auto remaining = saturate(bytes);
    uint32_t code = 0;
    // Ends at the last byte, at a failed read, at a character code of zero, or at the first
    // character without room. What was appended up to then stays.
    while (remaining > 0 && TV_GetVNumL(&cursor, &remaining, &code) && code)
      if (!character(code)) return;
  }
  void name(const VStr *text) {
    if (text) characters(text->text, text->length);
  }
  void native(const char *text) {
    // The converted string belongs to this function and is freed after its characters are copied.
    // A null text or a failed conversion appends nothing.
    if (VStr *converted = text ? NativeToVStr(text) : nullptr) {
      name(converted);
      VStrFree(converted);
    }
  }

 private:
  uint8_t *text_;
  uint32_t *length_;
  uint32_t room_;
};

// A field's payload: 16-bit values and counted blocks, read as far as they
// go. A block longer than what is left ends the reading.
class Payload {
 public:
  // Keeps pointers to the caller's cursor and count instead of copies, so whatever is read here is
  // also consumed for the caller.
  Payload(const uint8_t **cursor, int32_t *remaining) : cursor_(cursor), remaining_(remaining) {}

  // Null pointers count as an empty payload, which lets the field functions be called without one
  // and fall back to their defaults.
  bool more() const { return cursor_ && *cursor_ && remaining_ && *remaining_ > 0; }
  // With nothing left it returns before touching the output, so a default set by the caller stays
  // in force.
  bool value(uint16_t &out) {
    if (!more()) return false;
    return TV_GetVNumW(cursor_, remaining_, &out) != 0;
  }
  bool block(const uint8_t *&data, uint32_t &length) {
    uint32_t count = 0;
    if (!more() || !TV_GetVNumL(cursor_, remaining_, &count)) return false;
    // The count is checked against the bytes left after the count itself was read. A count of 10
    // with 6 bytes left skips those 6 and sets the remainder to zero, so the reads that follow
    // find nothing instead of taking block data for values.
    if (count > static_cast<uint32_t>(*remaining_)) {
      *cursor_ += *remaining_;
      *remaining_ = 0;
      return false;
    }
    // The block is not copied: the pointer leads into the payload and holds as long as the payload
    // does. The divider and format kept in the field structures rely on this.
    data = *cursor_;
    length = count;
    *cursor_ += count;
    *remaining_ -= static_cast<int32_t>(count);
    return true;
  }

 private:
  const uint8_t **cursor_;
  int32_t *remaining_;
};

// A language block as the native name an engine is chosen by; empty when
// none is given.
void languageName(const uint8_t *text, uint32_t length, char (&name)[TEXT_NAMESIZE]) {
  // Emptied first, so a missing block gives an empty name. A conversion that returns zero is also
  // turned into an empty name, and askEngines passes over those.
  name[0] = 0;
  if (text && length && !TV_UnicodeToNativeBuffer(vlmApp, name, sizeof name, text, static_cast<int32_t>(length), 0))
    name[0] = 0;
}

// ---------------------------------------------------------- places

bool isPage(void *node) { return typeOf(node) == NODETYPE_PAGE; }
bool isMPG(void *node) { return typeOf(node) == NODETYPE_MPG; }

// An element set in the view wins. Otherwise it is looked up from the page, or from the owner
// object when the view has no page. Callers test the result before using it.
LayoutElement *elementOf(const ContainerView *view) {
  if (view->element) return view->element;
  return VLM_ParentLE(view->page ? view->page : view->owner);
}

// The article and container position of a field, when it stands in an
// article's frame.
Article *articleOf(const ContainerView *view, int32_t *position) {
  // For another kind of view the result is null and the position stays as the caller set it. In an
  // article's view, slot 1 of ownerdata is the article and slot 2 is the container position
  // itself, stored in the pointer and not to be dereferenced.
  if (view->kind != TEXTKIND_ARTICLE) return nullptr;
  if (position) *position = static_cast<int32_t>(reinterpret_cast<intptr_t>(view->ownerdata[2]));
  return static_cast<Article *>(view->ownerdata[1]);
}

const char *sideText(const MPG *mpg) {
  const uint16_t id = mpg->side == SIDE_LEFT     ? kSideLeftText
                      : mpg->side == SIDE_CENTER ? kSideCentreText
                                                 : kSideOtherText;
  return TV_GetString(vlmApp, kProgramStrings, id);
}

// The page an object lies on, and the number it shows there.
void *pageOf(Object *object) { return object ? VLM_TrueParentPG(object) : nullptr; }

// ------------------------------------------------------------ engines

// Asks the language engines, by name, in the order the field's place
// gives: its own language, the attributes', the layout element's, the
// program's default, then the first engine.
template <class Request>
bool askEngines(uint32_t operation, Request *request, const char *own, const FormatAttributes *attributes,
                LayoutElement *element) {
  // Without the program data or a list of language modules there is nobody to ask, and callers use
  // their plain text.
  List *engines = gd ? gd->languagemodules : nullptr;
  if (!engines) return false;
  const auto ask = [&](const char *name) {
    // A null or empty name counts as a refusal without a module call, so a language left unset
    // simply passes the question on to the next one.
    return name && *name &&
           TV_DoModule(engines, operation, MODSUB_ENGINE_LANGUAGE, request, MODINFO_Name, name, MODTAG_NoInteraction,
                       uintptr_t{1}, TAG_END) != 0;
  };
  // One buffer serves the attributes' and the element's language in turn. languageName empties it
  // before each conversion, so the earlier name cannot be asked twice by accident.
  char name[TEXT_NAMESIZE];
  if (ask(own)) return true;
  if (attributes) {
    languageName(attributes->language.text, attributes->language.length, name);
    if (ask(name)) return true;
  }
  if (element) {
    languageName(element->pagenumbering.language.text, element->pagenumbering.language.length, name);
    if (ask(name)) return true;
  }
  if (ask(programText(STR_DEFAULTLANGUAGE))) return true;
  // Reached when the named languages gave no answer. The first module in the list is asked under
  // its own name, so the request has the same form as before.
  void *first = TV_FirstNode(engines);
  return first && ask(reinterpret_cast<const char *>(TV_GetNodeAttr(first, NODEATTR_Name)));
}

// What an engine wrote: in the field's rest, or where it pointed the
// request's output.
void takeAnswer(Field &field, const uint8_t *output, uint32_t length) {
  // The length is clipped before the copy, so an answer longer than the rest of the field is cut.
  // The copy is a memmove because the engine may have pointed the output into the same buffer;
  // when it wrote at end(), the bytes are already in place and are just counted.
  length = std::min(length, field.left());
  if (output && output != field.end()) std::memmove(field.end(), output, length);
  field.grew(length);
}

// Formats a number into the field's rest.
void appendNumber(Field &field, LayoutElement *element, const FormatAttributes *attributes, char *language,
                  int32_t number, uint16_t style) {
  // The request goes out with the free end of the field and its room. It comes back with the bytes
  // written, which takeAnswer adds to the length.
  NumberRequest request{number, style, field.end(), field.left()};
  NumberToAscii(element, attributes, language, &request);
  takeAnswer(field, request.output, request.outputlength);
}

// ------------------------------------------------------------ nearest frame

struct Box {
  COORD left, top, right, bottom;
};

// Returns the box through the object's parent-page map when one can be made, so that frames lying
// in different parents can be compared. Without a map the object's own coordbox stands. The map is
// made for this call and freed here.
Box boxOf(Object *object) {
  CBBox box = object->coordbox;
  if (TM2D *map = VLM_CreateObjectParentPageTM2D(object)) {
    VLM_ObjectEvent(object, OBJEVENT_COORDBBOX, OBJTAG_TM2D, map, OBJTAG_Box, &box, TAG_END);
    TV_FreeTM2D(map);
  }
  return {box.left, box.top, box.right, box.bottom};
}

// Distance along one axis from the end of one span to the start of another, zero when they touch
// or overlap: gap(100, 130) is 30 and gap(130, 100) is 0. The subtraction is done in 64 bits so
// that far-apart coordinates do not overflow.
int64_t gap(COORD lowEnd, COORD highStart) { return highStart > lowEnd ? int64_t{highStart} - lowEnd : 0; }

// The frame near the field object whose article a page field or the
// article name refers to: among the text frames beside it on its parent,
// those of articles with a frame on the wanted side, nearest first.
Object *nearestFrame(Object *field, uint16_t kind) {
  if (!field) return nullptr;
  // Backs up to the first sibling so that the scan covers the frames before the field as well as
  // those after it.
  void *head = field;
  while (void *before = TV_PrevNode(head)) head = before;
  const Box own = boxOf(field);
  Object *best = nullptr;
  int64_t bestDistance = 0;
  for (void *node = head; node; node = TV_NextNode(node)) {
    auto *candidate = static_cast<Object *>(node);
    Article *article = nullptr;
    int32_t position = 0;
    if (candidate == field || !(candidate->flags & OBFLAG_TEXTFRAME) ||
        !VLM_FindArticle(candidate, &article, &position) || !article)
      continue;
    // Previous and first look for an article with a frame before the candidate, next and last for
    // one with a frame after it. In an article of three frames the frame at position 0 is refused
    // for kPrevPage and accepted for kNextPage. Kind 0, used for the article name, skips this test
    // and accepts single-frame articles too.
    const bool backwards = kind == kPrevPage || kind == kFirstPage;
    if (kind != 0 && (article->containercount < 2 || (backwards && position == 0) ||
                      (!backwards && position == article->containercount - 1)))
      continue;
    const Box box = boxOf(candidate);
    int64_t distance = 0;
    if (backwards) {
      // Looking backwards, just the height between the candidate's bottom edge and the field's top
      // edge counts: 190 against 200 gives 10, and so does 210 against 200. The sideways offset
      // plays no part.
      distance = std::abs(int64_t{box.bottom} - own.top);
    } else {
      // Looking forwards, the horizontal and vertical gaps are added. A candidate spanning 0 to
      // 100 beside a field spanning 130 to 200, at overlapping heights, is 30 away. One that
      // overlaps the field on both axes is at distance 0.
      distance = std::max(gap(box.right, own.left), gap(own.right, box.left)) +
                 std::max(gap(box.bottom, own.top), gap(own.bottom, box.top));
    }
    // The strict comparison keeps the earlier sibling when two frames are equally far away.
    if (!best || distance < bestDistance) {
      best = candidate;
      bestDistance = distance;
    }
  }
  return best;
}

// The page of another frame of the field's article: the one before or
// after the field's frame, or the first or last.
void *relatedPage(const ContainerView *view, uint16_t kind) {
  int32_t position = 0;
  Article *article = articleOf(view, &position);
  // The field's own article is used when it runs through at least two frames. A field in a
  // separate small text takes the article of the nearest suitable frame instead, and position then
  // becomes that frame's place.
  if (!article || article->containercount < 2) {
    Object *near = nearestFrame(view->owner, kind);
    // Cleared before the lookup, since the article pointer is tested afterwards and the field's
    // own article must not pass for a found one.
    article = nullptr;
    if (!near || !VLM_FindArticle(near, &article, &position) || !article) return nullptr;
  }
  int32_t wanted = position;
  switch (kind) {
    case kPrevPage: wanted = position - 1; break;
    case kNextPage: wanted = position + 1; break;
    case kFirstPage: wanted = 0; break;
    default: wanted = article->containercount - 1; break;
  }
  // Positions count from 0, so in an article of three frames kNextPage at position 2 asks for 3
  // and gets no page. The number field then keeps its "-".
  if (wanted < 0 || wanted >= article->containercount) return nullptr;
  auto *container = static_cast<Container *>(TV_FindNodePos(article->containers, wanted));
  return container ? pageOf(container->frame) : nullptr;
}

// ------------------------------------------------------------ markers

// Marker numbers are counted over the whole document, so a field finds its
// marker anywhere in it. The frames' stored ranges tell where the marker
// stands: the field may be composed while those frames are.
Object *markerFrame(LayoutElement *element, uint16_t code, uint32_t number) {
  Document *document = VLM_ParentDOC(element);
  Object *frame = nullptr;
  if (!document || !VLM_FindMark(&document->le, code, number, &frame, 0)) return nullptr;
  return frame;
}

// The name of the marker, when it is found.
bool markerName(Field &field, LayoutElement *element, uint16_t code, const uint8_t *block, uint32_t length) {
  // Decodes the marker's number through copies, so the caller's block stays as it was. False means
  // no document, no readable number or no such marker, and the caller then shows "-".
  const uint8_t *cursor = block;
  auto left = static_cast<int32_t>(length);
  uint32_t number = 0;
  Document *document = VLM_ParentDOC(element);
  if (!block || !document || !TV_GetVNumL(&cursor, &left, &number)) return false;
  VStr256 name{};
  if (!VLM_FindMarkName(&document->le, code, number, reinterpret_cast<VStr *>(&name), VSTR_TEXTSIZE)) return false;
  field.name(reinterpret_cast<const VStr *>(&name));
  return true;
}

// ------------------------------------------------------------ numbers

struct NumberField {
  // These defaults stand for whatever the payload does not hold, so an empty payload asks for the
  // plain page number. A style of 0 means the element's own number format wherever a prefix is
  // shown. The divider leads into the payload.
  uint16_t kind = 1;
  uint32_t argument = 0;
  uint16_t style = 0;
  char language[TEXT_NAMESIZE] = {};
  uint16_t levelmode = 0;
  const uint8_t *divider = nullptr;
  uint32_t dividerlength = 0;
};

// Reads kind, argument block, style, language block, level mode and divider block, in that order.
// The first part that is missing ends the reading, and the parts after it keep their defaults.
NumberField readNumberField(const uint8_t **cursor, int32_t *remaining) {
  NumberField f;
  Payload payload(cursor, remaining);
  if (!payload.value(f.kind)) return f;
  const uint8_t *block = nullptr;
  uint32_t length = 0;
  if (!payload.block(block, length)) return f;
  // The argument block is stepped over for each kind, but decoded as a number for the marker and
  // figure kinds alone. Copies of pointer and length keep the payload's own cursor untouched.
  if (f.kind >= kMark && f.kind <= kFigureNumber && length) {
    const uint8_t *in = block;
    auto left = static_cast<int32_t>(length);
    TV_GetVNumL(&in, &left, &f.argument);
  }
  if (!payload.value(f.style)) return f;
  if (!payload.block(block, length)) return f;
  languageName(block, length, f.language);
  if (!payload.value(f.levelmode)) return f;
  // A divider of more than 12 bytes is consumed but not kept, and without a divider the full
  // chapter numbers are left out. An empty divider is kept, so the numbers then follow each other
  // directly.
  if (payload.block(block, length) && length <= 12) {
    f.divider = block;
    f.dividerlength = length;
  }
  return f;
}

// What a page number field shows for a page: the element's prefix and its
// number in the element's style, or on a master-page page the side text.
// False when there is no page.
bool pageNumber(Field &field, void *page, const NumberField &f, const FormatAttributes *attributes, char *language,
                bool full) {
  if (isMPG(page)) {
    field.native(sideText(static_cast<MPG *>(page)));
    return true;
  }
  if (!isPage(page)) return false;
  LayoutElement *element = VLM_ParentLE(page);
  if (!element) return false;
  // The text is cleared only once page and element are both known, so an earlier return leaves the
  // caller's "-" in place.
  field.clear();
  field.name(reinterpret_cast<const VStr *>(&element->pagenumbering.prefix));
  if (full && f.levelmode == 2 && f.divider)
    recursive_fullnumber(field.text(), field.room(), field.lengthWord(), element, f.divider, f.dividerlength,
                         attributes, language, f.style);
  // Page numbers count from 1 within the element: page 3 of an element that starts at 10 shows 12.
  // The sum is made in 64 bits so that it cannot overflow on the way.
  const int64_t number = int64_t{static_cast<Page *>(page)->number} + element->pagenumbering.start - 1;
  appendNumber(field, element, attributes, language, static_cast<int32_t>(number),
               f.style ? f.style : element->pagenumbering.format);
  return true;
}

}  // namespace

// ================================================================= numbers

// Every enclosing chapter, outermost first: its prefix, its number and the
// divider. The document adds nothing.
int32_t recursive_fullnumber(uint8_t *output, uint32_t room, uint32_t *length, LayoutElement *element,
                             const uint8_t *divider, uint32_t dividerlength, const FormatAttributes *attributes,
                             char *language, uint16_t style) {
  // The recursion ends at the first element that is not a chapter, or at the top. The parents are
  // written before this level adds its own part. With plain digits, a "." divider and no prefixes,
  // chapter 2 inside chapter 1 gives "1.2.", and the closing divider joins the number the caller
  // appends, as in "1.2.5".
  if (!output || !length || !element || typeOf(element) != NODETYPE_CHAPTER) return 1;
  LayoutElement *parent = element->node.parent ? VLM_ParentLE(element->node.parent) : nullptr;
  recursive_fullnumber(output, room, length, parent, divider, dividerlength, attributes, language, style);
  Field field(output, length, room);
  field.name(reinterpret_cast<const VStr *>(&element->chapternumbering.prefix));
  // With a style of 0 each level uses its own chapter format, so one full number can mix formats.
  appendNumber(field, element, attributes, language, reinterpret_cast<Chapter *>(element)->number,
               style ? style : element->chapternumbering.format);
  field.characters(divider, dividerlength);
  return 1;
}

// In the request, outputlength is the room on the way in and the bytes written on the way out.
// When no engine answers, the decimal digits are copied as far as they fit, and a null output
// yields length 0. The result is 1 for any request given.
int32_t NumberToAscii(LayoutElement *element, const FormatAttributes *attributes, char *language,
                      NumberRequest *request) {
  if (!request) return 0;
  if (askEngines(MODCMD_FormatNumber, request, language, attributes, element)) return 1;
  char digits[VLM_ITOA_SIZE];
  VLM_ItoA(request->number, digits);
  // Plain digits are one byte each as characters: what fits is kept.
  uint32_t written = 0;
  for (const char *c = digits; *c && written < request->outputlength && request->output; ++c)
    request->output[written++] = static_cast<uint8_t>(*c);
  request->outputlength = written;
  return 1;
}

int32_t string_TEXT_NUMBER(ContainerView *view, const FormatAttributes *attributes, const uint8_t **cursor,
                           int32_t *remaining, FieldText *out) {
  if (!out) return 0;
  Field field(out, FIELDTEXT_SIZE);
  // Stands as the answer until a case has a value: the helpers below clear it when they write, and
  // a case that finds nothing returns with "-" showing.
  field.character('-');
  // Read before the view is tested, so the caller's cursor has moved past the parts even when
  // there is no view.
  NumberField f = readNumberField(cursor, remaining);
  if (!view) return 1;
  LayoutElement *element = elementOf(view);
  int32_t position = 0;
  Article *article = articleOf(view, &position);
  auto *chapter = typeOf(element) == NODETYPE_CHAPTER ? reinterpret_cast<Chapter *>(element) : nullptr;
  // A number with no prefix: the "-" goes.
  const auto plain = [&](int32_t number) {
    field.clear();
    appendNumber(field, element, attributes, f.language, number, f.style);
  };
  // The prefix comes first, then the enclosing chapters when a full number is asked for, then the
  // number itself, as in pageNumber. The field's style wins over the numbering's format unless it
  // is 0.
  const auto withPrefix = [&](const NumberingSettings &numbering, int32_t number, bool full) {
    field.clear();
    field.name(reinterpret_cast<const VStr *>(&numbering.prefix));
    if (full && f.levelmode == 2 && f.divider)
      recursive_fullnumber(field.text(), field.room(), field.lengthWord(), element, f.divider, f.dividerlength,
                           attributes, f.language, f.style);
    appendNumber(field, element, attributes, f.language, number, f.style ? f.style : numbering.format);
  };
  switch (f.kind) {
    case kPage: pageNumber(field, view->page, f, attributes, f.language, true); return 1;
    case kPrevPage:
    case kNextPage:
    case kFirstPage:
    // The answer of pageNumber is not needed here: when it fails, the "-" is still in the field.
    case kLastPage: pageNumber(field, relatedPage(view, f.kind), f, attributes, f.language, true); return 1;
    case kPageCount:
      if (element) plain(element->pagenumbering.length);
      return 1;
    case kPageStart:
      if (element) withPrefix(element->pagenumbering, element->pagenumbering.start, true);
      return 1;
    case kPageEnd:
      // The last page is the start plus the length less one: ten pages from 5 end at 14.
      if (element)
        withPrefix(element->pagenumbering,
                   static_cast<int32_t>(int64_t{element->pagenumbering.start} + element->pagenumbering.length - 1),
                   false);
      return 1;
    case kChapter:
      if (chapter) withPrefix(element->chapternumbering, chapter->number, true);
      return 1;
    case kChapterCount:
      if (chapter) plain(element->chapternumbering.length);
      return 1;
    case kChapterStart:
      if (chapter) withPrefix(element->chapternumbering, element->chapternumbering.start, true);
      return 1;
    case kChapterEnd:
      if (chapter)
        withPrefix(element->chapternumbering,
                   static_cast<int32_t>(int64_t{element->chapternumbering.start} + element->chapternumbering.length),
                   true);
      return 1;
    // The sub-chapter kinds need just an element, so they also work where the field stands
    // directly in the document. The chapter kinds above leave "-" there.
    case kSubChapterCount:
      if (element) plain(element->chapternumbering.length);
      return 1;
    case kSubChapterStart:
      if (element) withPrefix(element->chapternumbering, element->chapternumbering.start, false);
      return 1;
    case kSubChapterEnd:
      if (element)
        withPrefix(element->chapternumbering,
                   static_cast<int32_t>(int64_t{element->chapternumbering.start} + element->chapternumbering.length),
                   false);
      return 1;
    case kColumn:
      // Container positions count from 0 and columns are shown from 1. The previous column's
      // number is therefore the position itself, and the next one's is position + 2: in the second
      // of three frames these are 1 and 3. The first frame has no previous column and the last no
      // next one, and both show "-".
      if (article) plain(position + 1);
      return 1;
    case kColumnCount:
      if (article) plain(article->containercount);
      return 1;
    case kPrevColumn:
      if (article && position > 0) plain(position);
      return 1;
    case kNextColumn:
      if (article && position + 1 < article->containercount) plain(position + 2);
      return 1;
    case kSection:
    case kParagraph:
    case kLine: appendNumber(field, element, attributes, f.language, 0, f.style); return 1;
    case kMark:
    case kIndexMark:
    case kFigure: {
      const uint16_t code = f.kind == kMark ? TEXT_MARK : f.kind == kIndexMark ? TEXT_INDEXMARK : TEXT_FIGUREMARK;
      pageNumber(field, pageOf(markerFrame(element, code, f.argument)), f, attributes, f.language, true);
      return 1;
    }
    case kFigureNumber: {
      Document *document = VLM_ParentDOC(element);
      // The cache is sorted before the lookup because the number shown comes from the entry's
      // sequence. That counts from 0, so the first figure shows 1. A figure that is not found
      // shows 0, since plain() clears the "-".
      VLM_SortFigureCache(document);
      const FigureEntry *figure = VLM_FindFigure(document, f.argument);
      plain(figure ? static_cast<int32_t>(figure->sequence + 1) : 0);
      return 1;
    }
    // A kind without a case, such as kIndexTopic, answers 0, and formatField and positionField
    // then show nothing, not even the "-".
    default: return 0;
  }
}

// ========================================================== dates, times

namespace {

// Sources of a date or time; an article's revision (9), like any other,
// gives the modified one: articles keep no revisions.
constexpr uint16_t kSourceFixed = 0, kSourceCreated = 1, kSourceModified = 2, kSourceSaved = 3, kSourceLoaded = 4,
                   kSourcePrinted = 5, kSourceDocumentRevision = 6, kSourceChapterRevision = 7, kSourcePageRevision = 8;

struct Stamp {
  uint32_t date, time;
};

// The revision list a kind names: the document's, the element's, the
// page's (a master-page page's master page's) or the article's.
List *revisionsOf(const ContainerView *view, uint16_t kind) {
  // Kinds 1 to 3 are used both by the revision field directly and by stampOf, which maps its
  // sources onto them. Another kind has no list.
  LayoutElement *element = elementOf(view);
  switch (kind) {
    case 1: {
      Document *document = VLM_ParentDOC(element);
      return document ? document->le.revisions : nullptr;
    }
    case 2: return element ? element->revisions : nullptr;
    case 3:
      if (isPage(view->page)) return static_cast<Page *>(view->page)->revisions;
      if (isMPG(view->page)) {
        auto *masterpage = static_cast<MasterPage *>(static_cast<MPG *>(view->page)->node.parent);
        return masterpage ? masterpage->revisions : nullptr;
      }
      return nullptr;
    default: return nullptr;
  }
}

Stamp stampOf(const ContainerView *view, uint16_t source, uint32_t fixed) {
  Document *document = VLM_ParentDOC(elementOf(view));
  const Stamp modified = document ? Stamp{document->modifieddate, document->modifiedtime} : Stamp{0, 0};
  // Without a document just a fixed stamp has a value, and the other sources give zeros.
  if (!document) return source == kSourceFixed ? Stamp{fixed, fixed} : modified;
  switch (source) {
    case kSourceFixed: return {fixed, fixed};
    case kSourceCreated: return {document->createddate, document->createdtime};
    case kSourceSaved: return {document->saveddate, document->savedtime};
    case kSourceLoaded: return {document->loadeddate, document->loadedtime};
    case kSourcePrinted: return {document->printeddate, document->printedtime};
    case kSourceDocumentRevision:
    case kSourceChapterRevision:
    case kSourcePageRevision:
      // Subtracting 5 turns the sources 6, 7 and 8 into the list kinds 1, 2 and 3 of revisionsOf.
      // Without a revision the document's modified stamp is used.
      if (auto *revision = static_cast<Revision *>(TV_FirstNode(revisionsOf(view, source - 5))))
        return {revision->date, revision->time};
      return modified;
    default: return modified;
  }
}

// The parts every date and time field has after its source.
struct StampField {
  // The defaults cover a short payload: the modified date in the default format, with no language
  // of the field's own.
  uint16_t source = kSourceModified;
  uint32_t fixed = 0;
  const uint8_t *format = nullptr;
  uint32_t formatlength = 0;
  char language[TEXT_NAMESIZE] = {};
};

StampField readStampField(const uint8_t **cursor, int32_t *remaining) {
  StampField f;
  Payload payload(cursor, remaining);
  if (!payload.value(f.source)) return f;
  const uint8_t *block = nullptr;
  uint32_t length = 0;
  if (!payload.block(block, length)) return f;
  // Four bytes with the highest first: 07 D0 0C 1F becomes 0x07D00C1F. A shorter block leaves 0,
  // and bytes beyond the fourth are ignored.
  if (length >= 4)
    f.fixed = uint32_t{block[0]} << 24 | uint32_t{block[1]} << 16 | uint32_t{block[2]} << 8 | uint32_t{block[3]};
  if (!payload.block(f.format, f.formatlength)) f.format = nullptr;
  if (payload.block(block, length)) languageName(block, length, f.language);
  return f;
}

// The format of a field, or the default as characters.
struct Format {
  uint8_t bytes[16];
  const uint8_t *text;
  uint32_t length;
};

Format formatOf(const StampField &f, const char *fallback) {
  Format format{};
  // An empty format block counts as no format, so the fallback is used for it too.
  if (f.format && f.formatlength) {
    format.text = f.format;
    format.length = f.formatlength;
    return format;
  }
  for (const char *c = fallback; *c && format.length < sizeof format.bytes; ++c)
    format.bytes[format.length++] = static_cast<uint8_t>(*c);
  format.text = format.bytes;
  return format;
}

}  // namespace

int32_t string_TEXT_DATE(ContainerView *view, const FormatAttributes *attributes, const uint8_t **cursor,
                         int32_t *remaining, FieldText *out) {
  if (!out) return 0;
  Field field(out, FIELDTEXT_SIZE);
  const StampField f = readStampField(cursor, remaining);
  const Format format = formatOf(f, "yy/mm/dd");
  // Without a view there is no document to ask, so the fixed value is taken whatever the source
  // says.
  const uint32_t date = view ? stampOf(view, f.source, f.fixed).date : f.fixed;
  // The date is packed with the year in the upper 16 bits, then month and day in a byte each:
  // 0x07D00C1F splits into 2000, 12 and 31.
  DateRequest request{static_cast<int16_t>(date >> 16),
                      static_cast<uint8_t>(date >> 8),
                      static_cast<uint8_t>(date),
                      format.text,
                      format.length,
                      field.end(),
                      field.left()};
  if (askEngines(MODCMD_FormatDate, &request, f.language, attributes, view ? elementOf(view) : nullptr)) {
    takeAnswer(field, request.output, request.outputlength);
  } else {
    field.characters(format.text, format.length);
  }
  return 1;
}

int32_t string_TEXT_TIME(ContainerView *view, const FormatAttributes *attributes, const uint8_t **cursor,
                         int32_t *remaining, FieldText *out) {
  if (!out) return 0;
  Field field(out, FIELDTEXT_SIZE);
  const StampField f = readStampField(cursor, remaining);
  const Format format = formatOf(f, "hh:mm");
  const uint32_t time = view ? stampOf(view, f.source, f.fixed).time : f.fixed;
  // The time is packed as four bytes, highest first: 0x0D1E0F00 splits into 13, 30, 15 and 0.
  TimeRequest request{static_cast<uint8_t>(time >> 24),
                      static_cast<uint8_t>(time >> 16),
                      static_cast<uint8_t>(time >> 8),
                      static_cast<uint8_t>(time),
                      format.text,
                      format.length,
                      field.end(),
                      field.left()};
  if (askEngines(MODCMD_FormatTime, &request, f.language, attributes, view ? elementOf(view) : nullptr)) {
    takeAnswer(field, request.output, request.outputlength);
  } else {
    field.characters(format.text, format.length);
  }
  return 1;
}

int32_t string_TEXT_REVISION(ContainerView *view, const FormatAttributes *attributes, const uint8_t **cursor,
                             int32_t *remaining, FieldText *out) {
  if (!out) return 0;
  Field field(out, FIELDTEXT_SIZE);
  Payload payload(cursor, remaining);
  uint16_t kind = 0;
  // A missing kind stays 0, which names no list, so the format text is shown.
  payload.value(kind);
  const uint8_t *format = nullptr, *block = nullptr;
  uint32_t formatlength = 0, length = 0;
  // A payload that ends before the format is accepted, but a format block that is cut short makes
  // the function answer 0, and the caller then shows no text.
  if (payload.more() && !payload.block(format, formatlength)) return 0;
  char language[TEXT_NAMESIZE] = {};
  if (payload.block(block, length)) languageName(block, length, language);
  // Articles keep no revisions of their own.
  List *list = view ? revisionsOf(view, kind) : nullptr;
  // The last entry of the list supplies the numbers. Without one, or when no engine answers,
  // control falls through to the format text below.
  if (auto *revision = static_cast<Revision *>(TV_LastNode(list))) {
    RevisionRequest request{revision->major, revision->minor, format, formatlength, field.end(), field.left()};
    if (askEngines(MODCMD_FormatRevision, &request, language, attributes, elementOf(view))) {
      takeAnswer(field, request.output, request.outputlength);
      return 1;
    }
  }
  field.characters(format, formatlength);
  return 1;
}

// ================================================================== names

int32_t string_TEXT_NAME(ContainerView *view, void *, const uint8_t **cursor, int32_t *remaining, FieldText *out,
                         uint32_t room) {
  if (!out) return 0;
  // The caller sets the room here, and Field still limits it to FIELDTEXT_SIZE.
  Field field(out, room);
  Payload payload(cursor, remaining);
  uint16_t kind = 0;
  payload.value(kind);
  const uint8_t *block = nullptr;
  uint32_t length = 0;
  // The block is the argument of the marker and variable kinds. The other kinds do without it, so
  // an unreadable block is not an error.
  if (!payload.block(block, length)) block = nullptr;
  if (!view) return 1;
  LayoutElement *element = elementOf(view);
  Document *document = VLM_ParentDOC(element);
  switch (kind) {
    case 1:
      if (document) field.name(reinterpret_cast<const VStr *>(&document->le.name));
      break;
    case 2:
      if (element) field.name(reinterpret_cast<const VStr *>(&element->name));
      break;
    case 3: {
      MasterPage *masterpage = nullptr;
      // A master page's page has its master page as parent node, while an ordinary page has it
      // looked up by page number.
      if (isMPG(view->page)) masterpage = static_cast<MasterPage *>(static_cast<MPG *>(view->page)->node.parent);
      if (isPage(view->page) && element)
        masterpage = VLM_FindPageMasterPage(element, static_cast<Page *>(view->page)->number, nullptr, nullptr);
      if (masterpage) field.name(reinterpret_cast<const VStr *>(&masterpage->name));
      break;
    }
    case 4:
      if (isMPG(view->page)) field.native(sideText(static_cast<MPG *>(view->page)));
      if (isPage(view->page)) field.name(reinterpret_cast<const VStr *>(&static_cast<Page *>(view->page)->name));
      break;
    case 5:
      if (document && document->le.filepath) {
        const char *path = document->le.filepath;
        // Shows what follows the last slash, so "a/b/c" gives "c". A path without a slash is shown
        // whole.
        const char *slash = std::strrchr(path, '/');
        field.native(slash ? slash + 1 : path);
      }
      break;
    case 6:
    case 7:
    case 9: {
      const uint16_t code = kind == 6 ? TEXT_MARK : kind == 7 ? TEXT_INDEXMARK : TEXT_FIGUREMARK;
      // A marker that cannot be found shows "-", so the field stays visible in the text.
      if (!markerName(field, element, code, block, length)) field.character('-');
      break;
    }
    case 8: {
      Variable *variable = nullptr;
      // The name is copied into a string just for the search and freed right after it.
      if (VStr *name = block && length ? VStrCreate(length, block) : nullptr) {
        variable = VLM_SearchVar(element, name);
        VStrFree(name);
      }
      uint32_t bytes = 0;
      const uint8_t *value = variable ? talvenor::vlm::variableValue(variable, &bytes) : nullptr;
      // An unknown variable shows "-", while a known one without a value shows nothing.
      if (!variable)
        field.character('-');
      else if (value)
        field.characters(value, bytes);
      break;
    }
    case 11:
      if (document && document->le.filepath) field.native(document->le.filepath);
      break;
    case 12: {
      Article *article = articleOf(view, nullptr);
      // An article that has a single frame does not name itself: the article of the nearest text
      // frame is named instead, and with no such frame the field stays empty.
      if (!article || article->containercount < 2) {
        Object *near = nearestFrame(view->owner, 0);
        article = nullptr;
        int32_t ignored = 0;
        if (near) VLM_FindArticle(near, &article, &ignored);
      }
      if (article) field.name(reinterpret_cast<const VStr *>(&article->name));
      break;
    }
    default: break;
  }
  return 1;
}

// ========================================================= quick drawing

// Inline objects in quick redraws are drawn with the objects' quick
// refresh, keeping the pending text line.
void displayq_TEXT_INLINEOBJECT(PositionStruct *p, const uint8_t **cursor, int32_t *remaining) {
  talvenor::vlm::drawInlineObject(p, cursor, remaining, true);
}
