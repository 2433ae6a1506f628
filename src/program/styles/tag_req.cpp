// The interactive side of text style tags: the paragraph and character
// style menus, the text styles dialog, and the dialogs that edit one tag.
// Nothing here changes a tag itself: every step ends in the style-tag
// commands, with the tag's attributes written by the attribute issuers
// between BEGINSTYLETAG and ENDSTYLETAG, so that each is recorded.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "styles/styles.h"
#include "text/text.h"
#include "windows/windows.h"

using namespace talvenor::vlm;
using talvenor::vlm::documents::asVStr;

namespace tagreq {
namespace {

// The ids below are positions in string table 101. stringText fetches them, and kBasedOnName is
// used by newTag as a printf format that takes the base tag's name.
constexpr uint16_t kTagStrings = 101;
constexpr uint16_t kNewParagraphName = 65, kNewCharacterName = 66, kBasedOnName = 538;
constexpr uint16_t kDialogOK = 1, kDialogCancel = 2;
constexpr int kPlainState = 6;  // the normal box's own mixed bit

using Issuer = void (*)(const TextAttributes *, const char *);
// captureTag runs a table from front to back, so the order here is the order in which the
// attribute commands are written. An attribute whose issuer is not listed is never written to a
// paragraph tag, however the dialog changed it.
constexpr Issuer kParagraphIssuers[] = {
    Rsetparagraphstyle, Rsetfont,      Rsettypesize,    Rsettypewidth, Rsetlanguage, Rsettypelinefill,
    Rsetalignment,      Rsetbold,      Rsetitalic,      Rsetunderline, Rsetoutline,  Rsetreverse,
    Rsetshadow,         Rsetsmallcaps, Rsetscript,      Rsettracking,  Rsetleading,  Rsetparagraphformat,
    Rsetparagraphrules, Rsettabruler,  Rsethyphenation, Rsetkerning};
// These are the paragraph entries with the character style in place of the paragraph style, less
// alignment, tracking, leading, paragraph format, paragraph rules, tab ruler, hyphenation and
// kerning. The 22 entries above become 14 here.
constexpr Issuer kCharacterIssuers[] = {Rsetcharacterstyle, Rsetfont,   Rsettypesize,  Rsettypewidth, Rsetlanguage,
                                        Rsettypelinefill,   Rsetbold,   Rsetitalic,    Rsetunderline, Rsetoutline,
                                        Rsetreverse,        Rsetshadow, Rsetsmallcaps, Rsetscript};

// A set bit means the record holds no usable value for that attribute. In these dialogs that
// stands for "the tag does not set this", so the field beside the bit must not be shown or written
// while it is on.
bool mixedIn(const FormatAttributes &record, int bit) {
  return (record.mixedBits[TEXTBIT_WORD(bit)] & TEXTBIT_MASK(bit)) != 0;
}

// Clearing the bit does not touch the value itself, so a caller that clears it has to store a
// valid value in the matching field as well.
void setMixedIn(FormatAttributes &record, int bit, bool on) {
  if (on)
    record.mixedBits[TEXTBIT_WORD(bit)] |= TEXTBIT_MASK(bit);
  else
    record.mixedBits[TEXTBIT_WORD(bit)] &= ~TEXTBIT_MASK(bit);
}

// What the tag does not set is left alone by it: the issuers skip it.
void undefinedAsMixed(TextAttributes &record) {
  // The bits are assigned, not merged, so whatever mixedBits held before is lost. This has to run
  // after the tag is read and before a dialog edits the record. If the low four defined bits are
  // 0101, the mixed bits there become 1010.
  for (int word = 0; word < 2; ++word) record.mixedBits[word] = ~record.definedBits[word];
  // A paint the tag never set is left alone as well.
  for (FillStrokeEdit *paint :
       {&record.textPaint, &record.underlinePaint, &record.outlinePaint, &record.reversePaint, &record.shadowPaint,
        &record.ruleAbovePaint, &record.ruleBelowPaint, &record.dropCapPaint, &record.bulletPaint, &record.numberPaint})
    paint->mixedflags |= ~paint->contentflags & (FSEDIT_FILLED | FSEDIT_STROKED);
}

// A command line of words, run as a script runs it; 0 when not run.
int32_t runLine(const std::vector<std::string> &words) {
  // The first word is the command and the rest are its arguments, so the list must not be empty.
  // Each word is added as one string of its own, which lets a tag name with spaces travel without
  // quoting.
  MacroCmd *cmd = TV_BeginCmd(vlmApp, words.front().c_str());
  if (!cmd) return 0;
  for (size_t i = 1; i < words.size(); ++i)
    if (!TV_AddCmdStr(cmd, words[i].c_str())) {
      // A half-built command is released here because it never reaches TV_ExecuteCmd. Running it
      // with an argument short would mean something else.
      TV_FreeCmd(cmd);
      return 0;
    }
  // The result is the command's own, so a 0 from here cannot be told from a command that was not
  // run.
  return TV_ExecuteCmd(cmd);
}

// The tag's data replaced by the record: every group it defines, written
// by the issuers between the capture commands, also when none writes.
template <size_t N>
void captureTag(const TextAttributes &record, const Issuer (&issuers)[N]) {
  // The capture names no tag, so it depends on the command run just before it, NEWSTYLETAG or
  // SETSTYLETAG, and no other command should come in between. The closing command must follow the
  // issuers, or later attribute commands would still fall inside the capture.
  runLine({"BEGINSTYLETAG"});
  for (Issuer issuer : issuers) issuer(&record, "STYLETAG");
  runLine({"ENDSTYLETAG"});
}

std::string stringText(uint16_t id) {
  // A string that cannot be found gives an empty one, so callers can build on the result without a
  // null test.
  const char *text = TV_GetString(vlmApp, kTagStrings, id);
  return text ? text : "";
}

std::string tagName(const VStr64 &name) { return nameText(name); }

// A working record of the program's defaults, as a tag defines none of them.
std::unique_ptr<TextAttributes> defaultRecord() {
  // The allocation does not throw. A null result has to be checked by the caller, and newTag and
  // editTag give up with 0 before a dialog opens.
  std::unique_ptr<TextAttributes> record(new (std::nothrow) TextAttributes{});
  if (record) VLM_DefaultTextAttributes(record.get());
  return record;
}

// The tag keeps its attributes as a byte stream, which is unpacked into the record here. Callers
// pass a record from defaultRecord, so fields the stream does not mention have the program's
// defaults rather than zeros.
void readTag(StyleTag *tag, LayoutElement *element, TextAttributes &record) {
  uint32_t length = 0;
  const uint8_t *bytes = tagStream(tag, &length);
  VLM_GetTA(element, nullptr, &record, bytes, length);
}

// ------------------------------------------------------------ tag dialogs

constexpr uint16_t kNameText = 10, kBasedOn = 11, kNextStyle = 12, kFontPopup = 15, kSizeField = 16, kWidthField = 17,
                   kLanguages = 18, kPaintButton = 19, kAlignment = 50, kTocBox = 80, kFontDialog = 60;

// State of one open tag dialog, owned by runTagDialog for as long as the requester runs. The
// buttons and sub-dialogs edit the working copy, and the caller's record is overwritten only on
// OK, so Cancel needs no undo. The requester only borrows the three lists, so they must be taken
// off its controls before they are freed.
struct TagDialog {
  WindowHandle *parent;
  LayoutElement *element;
  TextAttributes working;
  List *based, *next, *languages;
  WindowHandle *requester;
  bool paragraph;
};

void setField(WindowHandle *requester, uint16_t id, const char *text) {
  TV_SetReqObjAttr(requester, id, CTRLATTR_String, text, TAG_END);
}

// The text is copied at once, so the result does not depend on how long the control keeps its own
// buffer.
std::string fieldText(WindowHandle *requester, uint16_t id) {
  const auto *text = reinterpret_cast<const char *>(TV_GetReqObjAttr(requester, id, CTRLATTR_String));
  return text ? text : "";
}

// The cast goes through a signed type so that a control with no current entry can report a
// negative position, which entryTag turns into no tag.
int32_t positionIn(WindowHandle *requester, uint16_t id) {
  return static_cast<int32_t>(static_cast<intptr_t>(TV_GetReqObjAttr(requester, id, CTRLATTR_Current)));
}

// Null covers several cases alike: no list, a negative position, a position past the end, and an
// entry that carries no tag, such as "no style". Callers treat them all as "no tag chosen".
StyleTag *entryTag(List *list, int32_t position) {
  void *node = list && position >= 0 ? TV_FindNodePos(list, position) : nullptr;
  return node ? reinterpret_cast<StyleTag *>(TV_GetNodeAttr(node, NODEATTR_UserData)) : nullptr;
}

// Copies the working record to the controls and is the counterpart of readTagControls. Anything
// typed since the last read is overwritten, so a caller in mid-dialog must read the controls
// first. Mixed attributes appear as an empty field or no selection.
void showTag(TagDialog &dialog) {
  WindowHandle *requester = dialog.requester;
  const TextAttributes &record = dialog.working;
  TVD_SetCurrentFont(gd->display, requester, kFontPopup, mixedIn(record, TABIT_FONT) ? nullptr : record.fontName);
  char buffer[64] = {};
  if (mixedIn(record, TABIT_SIZE)) {
    setField(requester, kSizeField, "");
  } else {
    VLM_TCtoA(record.typeSize, buffer);
    setField(requester, kSizeField, buffer);
  }
  if (mixedIn(record, TABIT_WIDTH)) {
    setField(requester, kWidthField, "");
  } else {
    // The scale of 100 must match the one given to TV_AtoD in readTagControls, or the width would
    // change each time it is shown and read back.
    TV_DtoA(record.typeWidth, 100, nullptr, buffer);
    setField(requester, kWidthField, buffer);
  }
  const int32_t language =
      VLM_SetCurrentLanguage(dialog.languages, mixedIn(record, TABIT_LANGUAGE) ? nullptr : asVStr(record.language));
  TV_SetReqObjAttr(requester, kLanguages, CTRLATTR_List, dialog.languages, CTRLATTR_Current,
                   static_cast<intptr_t>(language), TAG_END);
  showStyleBoxes(requester, record);
  // The alignment control has an extra first entry for "not set", so stored values 0 to 3 sit at
  // positions 1 to 4. An alignment of 2 selects position 3, while a mixed or larger value selects
  // position 0.
  if (dialog.paragraph)
    TV_SetReqObjAttr(requester, kAlignment, CTRLATTR_Current,
                     static_cast<intptr_t>(mixedIn(record, TABIT_ALIGNMENT) ? 0
                                           : record.alignment <= 3          ? record.alignment + 1
                                                                            : 0),
                     TAG_END);
}

// Takes the controls back into the working record. A control that gives no usable value sets the
// mixed bit and leaves the old value in the field, so the issuers later skip that attribute
// instead of writing a stale one.
void readTagControls(TagDialog &dialog) {
  WindowHandle *requester = dialog.requester;
  TextAttributes &record = dialog.working;
  // The buffer starts zeroed, so the test of its first character below is valid even if the popup
  // writes nothing into it.
  char font[TEXT_NAMESIZE] = {};
  // A name in angle brackets is the menu's stand-in for no font.
  const bool chosen = TVD_GetCurrentFont(gd->display, requester, kFontPopup, font) && font[0] && font[0] != '<';
  if (chosen) TV_strncpy(record.fontName, font, TEXT_NAMESIZE - 1);
  setMixedIn(record, TABIT_FONT, !chosen);
  // Zero serves as "not set", so a typed size of 0 removes the size from the tag rather than
  // setting it to zero.
  const COORD size = VLM_AtoTC(fieldText(requester, kSizeField).c_str(), nullptr, nullptr);
  setMixedIn(record, TABIT_SIZE, size == 0);
  if (size) record.typeSize = size;
  const int32_t width = TV_AtoD(fieldText(requester, kWidthField).c_str(), 100, nullptr, nullptr);
  setMixedIn(record, TABIT_WIDTH, width == 0);
  // The record keeps the width in 16 bits, so the value is clamped before the cast. A parsed 70000
  // is stored as 65535 instead of wrapping to 4464, and a negative width becomes 1.
  if (width) record.typeWidth = static_cast<uint16_t>(std::clamp<int32_t>(width, 1, 65535));
  VStr64 language{};
  const bool named = dialog.languages && VLM_GetCurrentLanguage(dialog.languages, positionIn(requester, kLanguages),
                                                                asVStr(language), VSTR_NAMESIZE);
  if (named) record.language = language;
  setMixedIn(record, TABIT_LANGUAGE, !named);
  readStyleBoxes(requester, record);
  if (dialog.paragraph) {
    const int32_t alignment = positionIn(requester, kAlignment);
    // This undoes the shift made in showTag: position 3 gives alignment 2, and position 0 or a
    // negative one marks the alignment as not set.
    setMixedIn(record, TABIT_ALIGNMENT, alignment < 1 || alignment > 4);
    if (alignment >= 1 && alignment <= 4) record.alignment = static_cast<uint8_t>(alignment - 1);
  }
}

// Returns -1 to end the dialog and 0 to keep it running. OK, Cancel and the close box all end it
// the same way. Which one it was is decided in runTagDialog from the closing message, and the
// controls are read there, not here.
int32_t tagdialog_events(WinMsg *message) {
  if (!message) return 0;
  if (message->type == WINMSG_CLOSE) return -1;
  if (message->type != WINMSG_CONTROL) return 0;
  if (message->id == kDialogOK || message->id == kDialogCancel) return -1;
  auto *dialog = reinterpret_cast<TagDialog *>(message->userdata);
  if (!dialog) return 0;
  WindowHandle *requester = dialog->requester;
  LayoutElement *element = dialog->element;
  TextAttributes &record = dialog->working;
  const uint16_t id = message->id;
  // The style buttons get the first chance at the id. Once one has handled it, the tests below
  // must not see the same event again.
  if (styleButton(id, requester, element, record)) return 0;
  if (id == kPaintButton) {
    get_linefill(requester, element, &record.textPaint, LINEFILL_STROKES | LINEFILL_FILL, nullptr, nullptr);
  } else if (id == kFontDialog) {
    // Only a result of 1 refreshes the popup, and only the font is shown again, so text being
    // edited in the size and width fields stays as typed.
    if (get_font(requester, element, &record, 2) == 1)
      TVD_SetCurrentFont(gd->display, requester, kFontPopup, mixedIn(record, TABIT_FONT) ? nullptr : record.fontName);
  } else if (dialog->paragraph && id >= 51 && id <= 57) {
    switch (id) {
      case 51:
        // The paragraph format dialog works on the same record, and showTag afterwards rewrites
        // every control from it. Without this read, a name of a font or a size entered but not yet
        // stored would be replaced by the old value.
        readTagControls(*dialog);
        get_paragraphformat(requester, element, &record);
        showTag(*dialog);
        break;
      case 52: get_tabruler(requester, element, &record, 0); break;
      case 53: get_leading(requester, element, &record); break;
      case 54: get_tracking(requester, element, &record); break;
      case 55: get_hyphenation(requester, element, &record); break;
      case 56: get_kerning(requester, element, &record); break;
      default: get_paragraphrules(requester, element, &record); break;
    }
  } else {
    // Any id not claimed above is offered to the style boxes with its current mixed state, so a
    // new control needs its own branch before this one.
    styleBoxEvent(requester, id, TV_GetReqObjAttr(requester, id, CTRLATTR_MixedState), true);
  }
  return 0;
}

// Both dialogs: the paragraph one with its alignment, paragraph buttons
// and table-of-contents switch.
int32_t runTagDialog(bool paragraph, WindowHandle *parent, LayoutElement *element, VStr64 *name, VStr64 *next,
                     TextAttributes *record, int16_t *toc) {
  // The three pointers are both input and output, so they are required. The table-of-contents
  // pointer may be null, and the character dialog passes it so.
  if (!name || !next || !record) return 0;
  std::unique_ptr<TagDialog> dialog(new (std::nothrow) TagDialog{});
  if (!dialog) return 0;
  // The dialog edits this copy. The caller's record, name and next style keep their values unless
  // OK is chosen.
  dialog->working = *record;
  WindowHandle *requester = TV_CreateRequester(vlmApp, paragraph ? 1045 : 1154);
  if (!requester) return 0;
  if (parent) TV_SetWindowAttr(requester, WINATTR_SheetParent, parent, TAG_END);
  dialog->parent = parent;
  dialog->element = element;
  dialog->requester = requester;
  dialog->paragraph = paragraph;
  const uint16_t kind = paragraph ? STYLEKIND_PARAGRAPH : STYLEKIND_CHARACTER;
  setField(requester, kNameText, tagName(*name).c_str());
  if (paragraph && toc) TV_SetReqObjAttr(requester, kTocBox, CTRLATTR_State, *toc ? 1 : 0, TAG_END);

  const int bit = paragraph ? TABIT_PARAGRAPHTAG : TABIT_CHARACTERTAG;
  const VStr64 &base = paragraph ? dialog->working.paragraphTag : dialog->working.characterTag;
  dialog->based = TV_CreateList(vlmApp, TAG_END);
  dialog->next = TV_CreateList(vlmApp, TAG_END);
  // No tag, or one that is gone, shows the lists' first entry ("no style",
  // "same style"), which is what OK reads back for it.
  int32_t basedAt = dialog->based ? update_basetaglist(element, dialog->based, kind, asVStr(base), asVStr(*name)) : -1;
  if (basedAt < 0 || mixedIn(dialog->working, bit)) basedAt = 0;
  TV_SetReqObjAttr(requester, kBasedOn, CTRLATTR_List, dialog->based, CTRLATTR_Current, static_cast<intptr_t>(basedAt),
                   TAG_END);
  // The next style has no mixed bit. An empty name means "same style", so a plain lower limit of 0
  // is enough: a result of -1 becomes position 0.
  const int32_t nextAt =
      std::max(0, dialog->next ? update_nexttaglist(element, dialog->next, kind, asVStr(*next), asVStr(*name)) : -1);
  TV_SetReqObjAttr(requester, kNextStyle, CTRLATTR_List, dialog->next, CTRLATTR_Current, static_cast<intptr_t>(nextAt),
                   TAG_END);
  TVD_SetFontList(gd->display, requester, kFontPopup, 2);
  dialog->languages =
      VLM_CreateLanguageList(element ? VLM_ParentDOC(element) : nullptr, LANGLIST_DEFAULT | LANGLIST_UNSET);
  // The font list and the language list have to be in place by now, because showTag selects
  // entries in both.
  showTag(*dialog);

  const WinMsg *ending = TV_DoRequester(requester, paragraph ? parastyle_callback : charstyle_callback,
                                        reinterpret_cast<uintptr_t>(dialog.get()));
  // The ending message can be null, and a close box event carries another type, so both the type
  // and the id must match before the edits count as accepted.
  const bool accepted = ending && ending->type == WINMSG_CONTROL && ending->id == kDialogOK;
  if (accepted) {
    setName(*name, fieldText(requester, kNameText).c_str());
    if (paragraph && toc) *toc = TV_GetReqObjAttr(requester, kTocBox, CTRLATTR_State) ? 1 : 0;
    TextAttributes &working = dialog->working;
    VStr64 &style = paragraph ? working.paragraphTag : working.characterTag;
    // The entry is read back as a tag, and its name is copied into the record. An entry without a
    // tag only sets the mixed bit, so the first issuer leaves the based-on style out.
    if (StyleTag *tag = entryTag(dialog->based, positionIn(requester, kBasedOn))) {
      style = tag->name;
      setMixedIn(working, bit, false);
    } else {
      setMixedIn(working, bit, true);
    }
    if (StyleTag *tag = entryTag(dialog->next, positionIn(requester, kNextStyle)))
      *next = tag->name;
    else
      *next = VStr64{};
    readTagControls(*dialog);
    *record = working;
  }
  // The controls let go of the lists before these are freed, and the requester is freed last, so
  // it never holds a pointer to a list that is gone.
  TV_SetReqObjAttr(requester, kBasedOn, CTRLATTR_List, nullptr, TAG_END);
  TV_SetReqObjAttr(requester, kNextStyle, CTRLATTR_List, nullptr, TAG_END);
  TV_SetReqObjAttr(requester, kLanguages, CTRLATTR_List, nullptr, TAG_END);
  if (dialog->based) TV_FreeList(dialog->based);
  if (dialog->next) TV_FreeList(dialog->next);
  TVD_ClearFontList(gd->display, requester, kFontPopup);
  if (dialog->languages) VLM_FreeLanguageList(dialog->languages);
  TV_FreeRequester(requester);
  return accepted ? 1 : 0;
}

}  // namespace
}  // namespace tagreq

int32_t parastyle_callback(WinMsg *message) {
  using namespace tagreq;
  return tagdialog_events(message);
}
int32_t charstyle_callback(WinMsg *message) {
  using namespace tagreq;
  return tagdialog_events(message);
}

void update_parastyle(WindowHandle *requester) {
  using namespace tagreq;
  if (auto *dialog = reinterpret_cast<TagDialog *>(TV_GetWindowAttr(requester, WINATTR_UserData))) showTag(*dialog);
}
// One routine serves both kinds, since showTag checks the dialog's paragraph flag before it
// touches the alignment control.
void update_charstyle(WindowHandle *requester) {
  using namespace tagreq;
  update_parastyle(requester);
}
void read_parastyle(WindowHandle *requester) {
  using namespace tagreq;
  if (auto *dialog = reinterpret_cast<TagDialog *>(TV_GetWindowAttr(requester, WINATTR_UserData)))
    readTagControls(*dialog);
}
void read_charstyle(WindowHandle *requester) {
  using namespace tagreq;
  read_parastyle(requester);
}

int32_t get_paragraphstyle(WindowHandle *parent, LayoutElement *element, VStr64 *name, VStr64 *next,
                           TextAttributes *record, int16_t *toc) {
  return tagreq::runTagDialog(true, parent, element, name, next, record, toc);
}

int32_t get_characterstyle(WindowHandle *parent, LayoutElement *element, VStr64 *name, VStr64 *next,
                           TextAttributes *record) {
  return tagreq::runTagDialog(false, parent, element, name, next, record, nullptr);
}

// ------------------------------------------------------------ tags

namespace tagreq {
namespace {

// The tag's data written from the record, and the palette told.
int32_t finishTag(bool paragraph, const TextAttributes &record) {
  if (paragraph)
    captureTag(record, kParagraphIssuers);
  else
    captureTag(record, kCharacterIssuers);
  RefreshFlags |= 0x80u;
  return 1;
}

// Starts from the program's defaults, overlays a base tag or a given set of attributes, lets the
// user edit the result, and only then issues the commands that create the tag. Cancel therefore
// returns 0 with nothing recorded. On OK, NEWSTYLETAG makes the tag and finishTag fills in its
// attributes.
int32_t newTag(bool paragraph, WindowHandle *parent, LayoutElement *element, StyleTag *base,
               const TextAttributes *attributes) {
  std::unique_ptr<TextAttributes> record = defaultRecord();
  if (!record) return 0;
  VStr64 name{}, next{};
  setName(name, stringText(paragraph ? kNewParagraphName : kNewCharacterName).c_str());
  int16_t toc = 0;
  if (base) {
    const std::string format = stringText(kBasedOnName), baseName = tagName(base->name);
    std::vector<char> made(format.size() + baseName.size() + 1);
    // A format without a %s, including the empty one from a missing string, is replaced by a bare
    // "%s", so the new tag then starts with the base's name unchanged.
    std::snprintf(made.data(), made.size(), format.find("%s") != std::string::npos ? format.c_str() : "%s",
                  baseName.c_str());
    setName(name, made.data());
    next = base->next;
    toc = (base->flags & STYLEFLAG_TOC) ? 1 : 0;
    readTag(base, static_cast<LayoutElement *>(base->node.parent), *record);
  }
  // This comes after the base is read, because it derives the mixed bits from what the base
  // defines. With no base, it works on the defaults alone.
  undefinedAsMixed(*record);
  // Given attributes replace the whole record, including the mixed bits just derived and anything
  // read from a base. Name, next style and table-of-contents switch still come from the base if
  // there is one.
  if (attributes) *record = *attributes;
  const int32_t confirmed = paragraph ? get_paragraphstyle(parent, element, &name, &next, record.get(), &toc)
                                      : get_characterstyle(parent, element, &name, &next, record.get());
  if (!confirmed) return 0;
  char *path = VLM_BuildLayoutElementPath(element);
  if (!path) return confirmed;
  // The path is copied so that the library's string can be freed here, before the remaining steps.
  const std::string where = path;
  TV_FreeString(path);
  std::vector<std::string> words{"NEWSTYLETAG", tagName(name), paragraph ? "PARAGRAPH" : "CHARACTER"};
  // An empty next style leaves out both the keyword and its value. A tag "Body" followed by "Text"
  // gives NEWSTYLETAG Body PARAGRAPH NEXTSTYLETAG Text, then TOC or NOTOC, then CHAPTER and the
  // path.
  if (next.length) {
    words.emplace_back("NEXTSTYLETAG");
    words.push_back(tagName(next));
  }
  if (paragraph) words.emplace_back(toc ? "TOC" : "NOTOC");
  words.emplace_back("CHAPTER");
  words.push_back(where);
  runLine(words);
  return finishTag(paragraph, *record);
}

// Changes an existing tag in the same order as newTag: read, edit, then commands. The name and
// next style are edited as copies, so the tag keeps its old values until the commands run.
int32_t editTag(bool paragraph, WindowHandle *parent, StyleTag *tag) {
  if (!tag) return 0;
  std::unique_ptr<TextAttributes> record = defaultRecord();
  if (!record) return 0;
  auto *element = static_cast<LayoutElement *>(tag->node.parent);
  readTag(tag, nullptr, *record);
  undefinedAsMixed(*record);
  VStr64 name = tag->name, next = tag->next;
  int16_t toc = (tag->flags & STYLEFLAG_TOC) ? 1 : 0;
  const int32_t confirmed = paragraph ? get_paragraphstyle(parent, element, &name, &next, record.get(), &toc)
                                      : get_characterstyle(parent, element, &name, &next, record.get());
  if (!confirmed) return 0;
  // The path is built while the tag still has its old name, and the renaming command uses it to
  // find the tag.
  char *path = VLM_BuildTagPath(tag, 1);
  if (!path) return confirmed;
  const std::string where = path;
  TV_FreeString(path);
  runLine({"SETSTYLETAGNAME", tagName(name), "STYLETAG", where});
  // Unlike in newTag, the next style is sent even when its name is empty, so a change back to
  // "same style" also reaches the command.
  std::vector<std::string> words{"SETSTYLETAG", "NEXTSTYLETAG", tagName(next)};
  if (paragraph) words.emplace_back(toc ? "TOC" : "NOTOC");
  runLine(words);
  return finishTag(paragraph, *record);
}

}  // namespace
}  // namespace tagreq

int32_t new_paratag(WindowHandle *parent, LayoutElement *element, StyleTag *base, const TextAttributes *attributes) {
  using namespace tagreq;
  return newTag(true, parent, element, base, attributes);
}
int32_t new_chartag(WindowHandle *parent, LayoutElement *element, StyleTag *base, const TextAttributes *attributes) {
  using namespace tagreq;
  return newTag(false, parent, element, base, attributes);
}
int32_t edit_paratag(WindowHandle *parent, StyleTag *tag) {
  using namespace tagreq;
  return editTag(true, parent, tag);
}
int32_t edit_chartag(WindowHandle *parent, StyleTag *tag) {
  using namespace tagreq;
  return editTag(false, parent, tag);
}

// ------------------------------------------------------------ style menus

namespace tagreq {
namespace {

// The menus show the program's lists of every paragraph and character tag.
constexpr int kMenuParagraphs = 3, kMenuCharacters = 2;

// A plain pick applies the style to the text. With Shift held, the same pick edits the tag, or
// opens the text styles dialog when the entry has no tag.
void styleMenuPick(bool paragraph, uint16_t id, uint16_t qualifiers) {
  DWindow *window = CurDWindow;
  if (!window) return;
  List *list = gd->stylelists[paragraph ? kMenuParagraphs : kMenuCharacters];
  // Menu ids carry the list position on top of a base, 50000 for paragraph styles and 51000 for
  // character styles. Id 50003 is thus position 3 in the paragraph list, and an id with no entry
  // behind it does nothing.
  void *node = list ? TV_FindNodePos(list, id - (paragraph ? 50000 : 51000)) : nullptr;
  if (!node) return;
  auto *tag = reinterpret_cast<StyleTag *>(TV_GetNodeAttr(node, NODEATTR_UserData));
  if (qualifiers & QUAL_SHIFT) {
    if (tag)
      paragraph ? edit_paratag(window->window, tag) : edit_chartag(window->window, tag);
    else
      Rdefine_textstyles();
    return;
  }
  const char *word = nullptr;
  // The attributes are not used themselves. A null result means there is no text to apply a style
  // to, and the call also yields the optional extra word for the command.
  TextAttributes *attributes = VLM_GetTSTextAttributes(&word);
  if (!attributes) return;
  // An entry without a tag sends an empty name, so the command always has its name argument in
  // place before the optional word.
  std::vector<std::string> words{paragraph ? "SETPARAGRAPHSTYLE" : "SETCHARACTERSTYLE", tag ? tagName(tag->name) : ""};
  if (word) words.emplace_back(word);
  runLine(words);
  TV_MFree(attributes);
}

}  // namespace
}  // namespace tagreq

void execute_paragraphstylesmenu(uint16_t id, uint16_t qualifiers) {
  using namespace tagreq;
  styleMenuPick(true, id, qualifiers);
}
void execute_characterstylesmenu(uint16_t id, uint16_t qualifiers) {
  using namespace tagreq;
  styleMenuPick(false, id, qualifiers);
}

// ------------------------------------------------------------ text styles dialog

namespace tagreq {
namespace {

constexpr uint16_t kFromSelection = 4, kNewTag = 5, kEditTag = 6, kDeleteTags = 7, kAppendTags = 8, kSaveAs = 9,
                   kSaveDefault = 10, kKindShown = 11, kTagList = 12, kElementPopup = 15, kSummary = 20;

// State of the text styles dialog, owned by Rdefine_textstyles. Both tag lists exist throughout
// and paragraphsShown picks the one on display, so list positions mean something only together
// with that flag.
struct StylesDialog {
  bool paragraphsShown;
  WindowHandle *parent;
  LayoutElement *element;
  List *elements;
  List *paragraphs, *characters;
  WindowHandle *requester;
};

List *shownTags(StylesDialog &dialog) { return dialog.paragraphsShown ? dialog.paragraphs : dialog.characters; }

// The list's selected rows, ended by -1.
std::vector<int32_t> selectedRows(WindowHandle *requester) {
  std::vector<int32_t> rows;
  const auto *array = reinterpret_cast<const int32_t *>(TV_GetReqObjAttr(requester, kTagList, CTRLATTR_SelectionArray));
  for (; array && *array >= 0; ++array) rows.push_back(*array);
  return rows;
}

// The control is first given no list, so that it takes the list up afresh even when the pointer is
// the same and only the contents have changed.
void showTagList(StylesDialog &dialog) {
  TV_SetReqObjAttr(dialog.requester, kTagList, CTRLATTR_List, nullptr, TAG_END);
  TV_SetReqObjAttr(dialog.requester, kTagList, CTRLATTR_List, shownTags(dialog), TAG_END);
}

}  // namespace
}  // namespace tagreq

// Keeps the summary and buttons in step with the selection. With three rows selected, the summary
// is empty, editing is disabled and deleting is enabled. With none, both buttons are disabled.
// Clearing the summary first means every early way out leaves it empty.
void update_texttaginfo(WindowHandle *requester) {
  using namespace tagreq;
  auto *dialog = reinterpret_cast<StylesDialog *>(TV_GetWindowAttr(requester, WINATTR_UserData));
  if (!dialog) return;
  setField(requester, kSummary, "");
  const std::vector<int32_t> rows = selectedRows(requester);
  if (rows.size() == 1) {
    if (StyleTag *tag = entryTag(shownTags(*dialog), positionIn(requester, kTagList))) {
      std::unique_ptr<TextAttributes> record = defaultRecord();
      std::vector<char> summary(5000);
      if (record) {
        readTag(tag, static_cast<LayoutElement *>(tag->node.parent), *record);
        VLM_GetTextAttributesString(record.get(), summary.data());
        summary.back() = 0;
        setField(requester, kSummary, summary.data());
      }
    }
  }
  TV_SetReqObjAttr(requester, kEditTag, CTRLATTR_Disabled, rows.size() == 1 ? 0 : 1, TAG_END);
  TV_SetReqObjAttr(requester, kDeleteTags, CTRLATTR_Disabled, rows.empty() ? 1 : 0, TAG_END);
}

// To be called after a command has added, changed or removed tags. The control lets go of its list
// before the entries are rebuilt under it. The hidden list is rebuilt too, because switching kinds
// only shows the other list and does not refresh it.
void update_texttagreq(WindowHandle *requester) {
  using namespace tagreq;
  auto *dialog = reinterpret_cast<StylesDialog *>(TV_GetWindowAttr(requester, WINATTR_UserData));
  if (!dialog) return;
  TV_SetReqObjAttr(requester, kTagList, CTRLATTR_List, nullptr, TAG_END);
  if (dialog->characters) VLM_UpdateStyleList(dialog->characters);
  if (dialog->paragraphs) VLM_UpdateStyleList(dialog->paragraphs);
  showTagList(*dialog);
  update_texttaginfo(requester);
}

int32_t tag_callback(WinMsg *message) {
  using namespace tagreq;
  if (!message) return 0;
  if (message->type == WINMSG_CLOSE) return -1;
  if (message->type != WINMSG_CONTROL) return 0;
  auto *dialog = reinterpret_cast<StylesDialog *>(message->userdata);
  // A missing dialog also ends the requester, since no control could be handled without its state.
  if (message->id == kDialogOK || message->id == kDialogCancel || !dialog) return -1;
  WindowHandle *requester = dialog->requester;
  const bool paragraph = dialog->paragraphsShown;
  switch (message->id) {
    case kFromSelection: {
      TextAttributes *attributes = VLM_GetTSTextAttributes(nullptr);
      if (!attributes) break;
      // The selection's attributes go in as the complete record, with no base tag. They belong to
      // this case and are freed once the nested dialog is done with them.
      const int32_t made = paragraph ? new_paratag(requester, dialog->element, nullptr, attributes)
                                     : new_chartag(requester, dialog->element, nullptr, attributes);
      if (made) update_texttagreq(requester);
      TV_MFree(attributes);
      break;
    }
    case kNewTag: {
      // With Shift held, the current row becomes the base for the new tag. If that row has no tag,
      // the result is null and the tag starts from the defaults.
      StyleTag *base =
          (message->qualifiers & QUAL_SHIFT) ? entryTag(shownTags(*dialog), positionIn(requester, kTagList)) : nullptr;
      const int32_t made = paragraph ? new_paratag(requester, dialog->element, base, nullptr)
                                     : new_chartag(requester, dialog->element, base, nullptr);
      if (made) update_texttagreq(requester);
      break;
    }
    case kEditTag: {
      StyleTag *tag = entryTag(shownTags(*dialog), positionIn(requester, kTagList));
      if (tag && (paragraph ? edit_paratag(requester, tag) : edit_chartag(requester, tag)))
        update_texttagreq(requester);
      break;
    }
    case kDeleteTags: {
      // The tags first, then the commands: each deletion rebuilds nothing
      // of the list until all are done.
      std::vector<StyleTag *> tags;
      for (int32_t row : selectedRows(requester))
        if (StyleTag *tag = entryTag(shownTags(*dialog), row)) tags.push_back(tag);
      int32_t deleted = 0;
      // Results are added up, so the lists are rebuilt once after the last deletion and not at all
      // when nothing was deleted.
      for (StyleTag *tag : tags) deleted += deletetag(requester, tag);
      if (deleted) update_texttagreq(requester);
      break;
    }
    case kAppendTags:
      if (append_texttag(requester)) update_texttagreq(requester);
      break;
    case kSaveAs: saveas_texttag(requester); break;
    case kSaveDefault: save_texttag(); break;
    case kKindShown:
      // Position 1 is the paragraph kind, matching the value set when the dialog opens. The flag
      // must change before the two calls below, as both look up the shown list through it.
      dialog->paragraphsShown = positionIn(requester, kKindShown) == 1;
      showTagList(*dialog);
      update_texttaginfo(requester);
      break;
    case kTagList: update_texttaginfo(requester); break;
    case kElementPopup: {
      void *node = dialog->elements ? TV_FindNodePos(dialog->elements, positionIn(requester, kElementPopup)) : nullptr;
      // The element only changes when the entry yields one. It decides where new tags are created,
      // while the tag lists stay as they are.
      if (auto *element = node ? reinterpret_cast<LayoutElement *>(TV_GetNodeAttr(node, NODEATTR_UserData)) : nullptr)
        dialog->element = element;
      break;
    }
    default: break;
  }
  return 0;
}

void Rdefine_textstyles(void) {
  using namespace tagreq;
  DWindow *window = CurDWindow;
  if (!window || !window->document) return;
  std::unique_ptr<StylesDialog> dialog(new (std::nothrow) StylesDialog{});
  if (!dialog) return;
  WindowHandle *requester = TV_CreateRequester(vlmApp, 1044);
  if (!requester) return;
  TV_SetWindowAttr(requester, WINATTR_SheetParent, window->window, TAG_END);
  // The user data is set here because update_texttaginfo reads the dialog through the window, and
  // it is called before TV_DoRequester starts.
  TV_SetWindowAttr(requester, WINATTR_UserData, reinterpret_cast<uintptr_t>(dialog.get()), TAG_END);
  dialog->parent = window->window;
  dialog->element = &window->document->le;
  dialog->requester = requester;
  dialog->paragraphs = VLM_CreateStyleList(dialog->element, STYLEKIND_PARAGRAPH, STYLELIST_TREE);
  dialog->characters = VLM_CreateStyleList(dialog->element, STYLEKIND_CHARACTER, STYLELIST_TREE);
  dialog->elements = TV_CreateList(vlmApp, TAG_END);
  const int32_t at = dialog->elements ? update_lelist(dialog->elements, dialog->element) : -1;
  TV_SetReqObjAttr(requester, kElementPopup, CTRLATTR_List, dialog->elements, CTRLATTR_Current,
                   static_cast<intptr_t>(at), TAG_END);
  TV_SetReqObjAttr(requester, kKindShown, CTRLATTR_Current, 1, TAG_END);
  dialog->paragraphsShown = true;
  showTagList(*dialog);
  TextAttributes *selection = VLM_GetTSTextAttributes(nullptr);
  // "From selection" is offered only when there are text attributes to take at opening time. The
  // handler asks for them again, so it does not rely on this check.
  TV_SetReqObjAttr(requester, kFromSelection, CTRLATTR_Disabled, selection ? 0 : 1, TAG_END);
  TV_MFree(selection);
  update_texttaginfo(requester);
  TV_DoRequester(requester, tag_callback, reinterpret_cast<uintptr_t>(dialog.get()));
  // As in the tag dialog, the controls give up their lists before these are freed. The style lists
  // go through VLM_FreeStyleList, the counterpart of the call that made them, and the element list
  // through TV_FreeList.
  TV_SetReqObjAttr(requester, kTagList, CTRLATTR_List, nullptr, TAG_END);
  TV_SetReqObjAttr(requester, kElementPopup, CTRLATTR_List, nullptr, TAG_END);
  if (dialog->elements) TV_FreeList(dialog->elements);
  if (dialog->paragraphs) VLM_FreeStyleList(dialog->paragraphs);
  if (dialog->characters) VLM_FreeStyleList(dialog->characters);
  TV_FreeRequester(requester);
}
