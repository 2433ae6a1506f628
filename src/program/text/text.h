/* text/text.h: the text stream, its commands and the attribute record,
 * text editing, the text selection and the text commands.
 *
 * A text stream interleaves characters with numbered text commands; the
 * numbers below are stored in documents and written by plug-ins, so every
 * one is binding. The attribute record holds every character and paragraph
 * attribute in force at one place of a text: walks over a stream carry one
 * and change it command by command.
 */
#ifndef VELLUMET_TEXT_H
#define VELLUMET_TEXT_H

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "TalvenorDisp.h"
#include "common/common.h"
#include "paint/paint.h"

struct Article;
struct DWindow;
struct Document;
struct FormatStruct;
struct LayoutElement;
struct Object;
struct PositionStruct;
struct StyleTag;
struct UndoCapture;

extern "C" {

/* The text-command arrays, made at start-up and freed at shut-down; the
 * text selection of a document brought up to date, its positions found
 * again, and the default text commands cleared. */
void create_funcarrays(void);
void destroy_funcarrays(void);
void VLM_RefreshTextSelection(struct Document *document);
void VLM_GetTSPositions(struct Document *document);
void VLM_RefreshNewTextSelection(struct Document *document);
void VLM_ClearTextCommandDefaults(struct Document *document);

/* ------------------------------------------------------------- the codes */

/* The flags value written with a command. Readers test bits, never whole
 * values: a bit of TEXTFLAG_POSITION set means the item takes a text
 * position, neither bit of TEXTFLAG_PLACEBOUND an attribute command. */
#define TEXTFLAG_ATTRIBUTE 0u
#define TEXTFLAG_BOUND 0x1u     /* bound to its place, not an attribute state */
#define TEXTFLAG_PRIVATE 0x2u   /* also place-bound (one filter's private code) */
#define TEXTFLAG_CHARACTER 0x4u /* takes a position as a character */
#define TEXTFLAG_FIELD 0x8u     /* takes a position as a field or inline object */
#define TEXTFLAG_STYLE 0x10u    /* switches a character style on or off */
#define TEXTFLAG_PLACEBOUND 0x3u
#define TEXTFLAG_POSITION 0xCu
#define TEXTFLAG_MARKER 0x1u     /* marker: place-bound, no position */
#define TEXTFLAG_STRUCTURAL 0x5u /* structural character */
#define TEXTFLAG_INLINE 0x9u     /* field or inline object */

#define STYLETAG_PARAGRAPH 1
#define STYLETAG_CHARACTER 2
#define STYLETAG_OBJECT 3
#define STYLETAG_COLOR 4
#define STYLETAG_FPATTERN 5
#define STYLETAG_LPATTERN 6
#define TEXT_TAB 10
#define TEXT_RINDENTTAB 11
#define TEXT_NEWPARA 12
#define TEXT_NEWLINE 13
#define TEXT_EOC 14
#define TEXT_EOP 15
#define TEXT_NUMBER 16
#define TEXT_REVISION 17
#define TEXT_DATE 18
#define TEXT_TIME 19
#define TEXT_NAME 20

/* Codes 25 (TEXT_TYPEFONT) to 37 (TEXT_CASE) are the display library's (TalvenorDisp.h). */
#define TEXT_TRACKSTRETCH 38
#define TEXT_TRACKING 50
#define TEXT_TRACKTABLE 51
#define TEXT_TRACKRANGE 52
#define TEXT_ALIGNMENT 53
#define TEXT_LASTLINEFLUSH 54
#define TEXT_MINLINELENGTH 55
#define TEXT_LEADING 56
#define TEXT_MAINTAINLEAD 57
#define TEXT_BASELINE 58
#define TEXT_BASELINELEAD 59
#define TEXT_PARALEADBEFORE 60
#define TEXT_WIDOWORPHAN 63
#define TEXT_LEFTINDENT 64
#define TEXT_FIRSTLINE 65
#define TEXT_INDENTMARK 66
#define TEXT_DROPCAP 67
#define TEXT_BULLET 68
#define TEXT_KERN 70
#define TEXT_KERN2 71
#define TEXT_AKERN 72
#define TEXT_OPTICALALIGN 73
#define TEXT_HANGINGPUNC 74
#define TEXT_ALIGATURE 75
#define TEXT_HYPHEN 76
#define TEXT_HYPHEN2 77
#define TEXT_AHYPHEN 78
#define TEXT_AHYPHENLANGUAGE 79
#define TEXT_SOFTBREAK 80
#define TEXT_NONBREAKING 81
#define TEXT_INDEXMARK 82
#define TEXT_MARK 83
#define TEXT_RANGE 84
#define TEXT_FOOTNOTE 85
#define TEXT_TABRULER 86
#define TEXT_NUMBERED 87
#define TEXT_DIRECTION 88
#define TEXT_LANGUAGE 89
#define TEXT_BREAKING 90
#define TEXT_DEFAULTTABSTOP 91
#define TEXT_RIGHTINDENT 92
#define TEXT_PARALEADAFTER 93
#define TEXT_INLINEOBJECT 94
#define TEXT_FIGUREMARK 95
#define TEXT_BOOKMARK 96
#define TEXT_RULEABOVE 97
#define TEXT_RULEBELOW 98

/* Codes 100 to 127 are the paint codes of fill and stroke data. */

/* Codes 0 to TEXT_CODES - 1 index the dispatch arrays; a larger code read
 * from a stream is passed over. */
#define TEXT_CODES 128

/* Sizes of the record's fields. */
#define TEXT_NAMESIZE 64   /* fonts (NUL-terminated), tag and language names */
#define TEXT_TAGNAMEMAX 63 /* longest style-tag name a command may give */
#define TEXT_TABSTOPS 40
#define TEXT_HYPHENDATA 16

/* Character-style switches of TextAttributes.styleBits. */
#define TEXTSTYLE_BOLD 0x1u
#define TEXTSTYLE_ITALIC 0x4u
#define TEXTSTYLE_UNDERLINE 0x8u
#define TEXTSTYLE_OUTLINE 0x10u
#define TEXTSTYLE_REVERSE 0x20u
#define TEXTSTYLE_SHADOW 0x40u
#define TEXTSTYLE_SMALLCAPS 0x80u
#define TEXTSTYLE_SUPERSCRIPT 0x100u
#define TEXTSTYLE_SUBSCRIPT 0x200u
#define TEXTSTYLE_CASE 0x400u

/* The attributes' bits in the mixed and defined words: word * 32 + bit,
 * so TABIT_LEFTINDENT is bit 0 of word 1. TEXTBIT_WORD and TEXTBIT_MASK
 * take one apart. */
#define TABIT_PARAGRAPHTAG 0
#define TABIT_CHARACTERTAG 1
#define TABIT_FONT 2
#define TABIT_SIZE 3
#define TABIT_WIDTH 4
#define TABIT_ANGLE 5
#define TABIT_BOLD 7
#define TABIT_ITALIC 8
#define TABIT_UNDERLINE 9
#define TABIT_OUTLINE 10
#define TABIT_REVERSE 11
#define TABIT_SHADOW 12
#define TABIT_SMALLCAPS 13
#define TABIT_SCRIPT 14
#define TABIT_CASE 15
#define TABIT_BASELINE 16
#define TABIT_ALIGNMENT 17
#define TABIT_TRACKTABLE 18
#define TABIT_TRACKING 19
#define TABIT_LASTLINEFLUSH 20
#define TABIT_TRACKRANGE 21
#define TABIT_LEADINGMODE 22
#define TABIT_LEADING 23
#define TABIT_MAINTAINLEAD 24
#define TABIT_BASELINELEADMODE 25
#define TABIT_BASELINELEAD 26
#define TABIT_SPACEBEFOREMODE 27
#define TABIT_SPACEBEFORE 28
#define TABIT_SPACEAFTERMODE 29
#define TABIT_SPACEAFTER 30
#define TABIT_LEFTINDENT 32
#define TABIT_RIGHTINDENT 33
#define TABIT_FIRSTLINE 34
#define TABIT_WIDOWORPHAN 35
#define TABIT_TRACKSTRETCH 36
#define TABIT_DROPCAP 38
#define TABIT_BULLET 39
#define TABIT_AHYPHEN 40
#define TABIT_AHYPHENLANGUAGE 41
#define TABIT_AKERN 42
#define TABIT_HANGINGPUNC 43
#define TABIT_OPTICALALIGN 44
#define TABIT_ALIGATURE 45
#define TABIT_DIRECTION 46
#define TABIT_LANGUAGE 47
#define TABIT_MINLINELENGTH 48
#define TABIT_TABRULER 49
#define TABIT_DEFAULTTABSTOP 50
#define TABIT_NUMBERED 51
#define TABIT_RULEABOVEMODE 52
#define TABIT_RULEABOVEOFFSET 53
#define TABIT_RULEABOVEWIDTH 54
#define TABIT_RULEABOVEINSETS 55
#define TABIT_RULEABOVESTYLE 56
#define TABIT_RULEBELOWMODE 57
#define TABIT_RULEBELOWOFFSET 58
#define TABIT_RULEBELOWWIDTH 59
#define TABIT_RULEBELOWINSETS 60
#define TABIT_RULEBELOWSTYLE 61
#define TEXTBIT_WORD(bit) ((bit) >> 5)
#define TEXTBIT_MASK(bit) (1u << ((bit)&31))

/* ------------------------------------------------------------ the record */

/* Tab-stop kinds; the decimal kinds align on '.' and ',', kind 6 on the
 * stop's own character. */
#define TABKIND_LEFT 1
#define TABKIND_CENTER 2
#define TABKIND_RIGHT 3
#define TABKIND_POINT 4
#define TABKIND_COMMA 5
#define TABKIND_CHARACTER 6

struct TabStop {
  int16_t kind;        /* TABKIND_ */
  uint32_t leaderChar; /* 0: none */
  uint32_t alignChar;
  int32_t position; /* COORD */
};

/* Percentages are in hundredths of a per cent (10,000 is 100 %), angles in
 * thousandths of a degree, lengths COORD. */
struct FormatAttributes {
  uint32_t mixedBits[2];      /* set when a command changed the attribute during a walk */
  uint32_t definedBits[2];    /* set whenever a command of the attribute was applied */
  struct VStr64 paragraphTag; /* empty: none */
  struct VStr64 characterTag;
  char fontName[TEXT_NAMESIZE]; /* UTF-8 */
  uint32_t styleBits;           /* TEXTSTYLE_ */
  int32_t typeSize;
  uint16_t typeWidth;
  int32_t typeAngle;
  int32_t slantAngle;
  uint8_t italicKind; /* 1 custom, 2 standard, 3 backslant */
  int32_t italicAngle;
  uint8_t underlineKind;                /* 1 custom, 2 single, 3 double, 4 strike-through */
  uint8_t underlineExtent;              /* 1 words, 2 characters, 3 everything */
  int16_t underlinePosition;            /* of the type size, below the baseline */
  uint8_t outlineKind;                  /* 1 custom, 2 standard */
  uint8_t reverseKind;                  /* 1 custom, 2 standard */
  int16_t reverseExtents[4];            /* of the type size */
  uint8_t shadowKind;                   /* 1 custom, 2 standard */
  int16_t shadowOffsetX, shadowOffsetY; /* of the type size */
  int32_t shadowRotation, shadowSkew;
  uint8_t smallCapsKind;    /* 1 custom, 2 standard, 3 title */
  uint8_t smallCapsLetters; /* 0 all, 1 lower only, 2 upper only, 3 all but lower, 4 all but upper */
  uint16_t smallCapsScales[2];
  uint8_t superscriptKind; /* 1 custom, 2 standard */
  int16_t superscriptOffset;
  uint16_t superscriptWidth, superscriptSize;
  uint8_t subscriptKind; /* 3 custom, 4 standard */
  int16_t subscriptOffset;
  uint16_t subscriptWidth, subscriptSize;
  uint8_t caseMode; /* 1 upper, 2 lower, 3 capitalised */
  int32_t baselineShift;
  uint8_t alignment;  /* 0 left, 1 centre, 2 right, 3 justified */
  uint8_t trackTable; /* 0 none, 1 monospaced, 10 very loose to 30 very tight */
  int16_t tracking;   /* of the em */
  uint32_t lastLineFlush;
  struct {
    int16_t spacing[3]; /* justification's spacing range */
    uint16_t scale[3];
  } trackRange;
  uint8_t leadingMode; /* 1 automatic, 2 fixed, 3 relative, 4 local grid, 5 global grid */
  int32_t leading;     /* COORD; a percentage in mode 3; 0 in mode 5 */
  uint8_t maintainLeading;
  uint8_t baselineLeadMode; /* 1 FIXED, 2 RELATIVE, 3 TFIXED, 4 TRELATIVE */
  uint32_t baselineLead;
  uint8_t spaceBeforeMode; /* 0 none, 1 fixed, 2 relative, 3 local grid, 4 global grid */
  int32_t spaceBefore;
  uint8_t spaceAfterMode;
  int32_t spaceAfter;
  uint32_t leftIndent;
  uint32_t rightIndent;
  int32_t firstLineIndent;
  uint8_t widowOrphanMode; /* 0 off, 1 keep together, 2 keep lines */
  uint16_t widowOrphanLines[2];
  uint16_t trackStretch[3]; /* minimum, optimum, maximum */
  uint8_t dropCapChars;     /* 0: off */
  uint8_t dropCapLines;
  char dropCapFont[TEXT_NAMESIZE]; /* empty: the text's font */
  uint8_t dropCapOutdent;
  uint32_t bulletChar; /* 0: none */
  char bulletFont[TEXT_NAMESIZE];
  uint8_t bulletOutdent;
  uint8_t autoHyphenate;
  uint8_t hyphenCount;
  uint32_t hyphenZone;
  struct VStr64 hyphenLanguage; /* empty: the text's language */
  uint16_t hyphenDataLength;
  uint8_t hyphenData[TEXT_HYPHENDATA];
  uint8_t kernAuto;
  uint8_t kernAbove;
  uint32_t kernAboveSize;
  uint8_t numbering;
  char numberFont[TEXT_NAMESIZE];
  uint8_t numberOutdent;
  uint8_t hangingPunctuation;
  uint8_t opticalAlign;
  uint8_t ligatures;
  uint8_t ligatureSet; /* 1 ANY, 2 NOFFIFFL */
  int16_t ligatureTrackMin, ligatureTrackMax;
  uint8_t direction; /* 1 left, 2 right, 3 up, 4 down */
  struct VStr64 language;
  uint32_t minLineLength;
  uint32_t defaultTabStop;
  uint16_t tabCount;
  struct TabStop tabStops[TEXT_TABSTOPS];
  uint8_t ruleAboveMode;      /* 0 off, 1 on, 2 relative offset, 3 fixed offset */
  uint8_t ruleAboveWidthMode; /* 0 full width, 1 or 2 one inset, 3 or 4 two */
  uint8_t ruleAboveStyle;     /* 1 standard thick, 2 own paint, else standard thin */
  uint8_t ruleBelowMode, ruleBelowWidthMode, ruleBelowStyle;
  int32_t ruleAboveOffset;
  int32_t ruleAboveInsets[2];
  int32_t ruleBelowOffset;
  int32_t ruleBelowInsets[2];
};

/* The whole record: the format part and the paint. A TextAttributes may be
 * handed wherever a FormatAttributes is taken. */
struct TextAttributes : FormatAttributes {
  struct FillStrokeEdit textPaint;
  struct FillStrokeEdit underlinePaint;
  struct FillStrokeEdit outlinePaint;
  struct FillStrokeEdit reversePaint;
  struct FillStrokeEdit shadowPaint;
  struct FillStrokeEdit ruleAbovePaint;
  struct FillStrokeEdit ruleBelowPaint;
  struct FillStrokeEdit dropCapPaint;
  struct FillStrokeEdit bulletPaint;
  struct FillStrokeEdit numberPaint;
};

/* ------------------------------------------------------ walking a text */

/* Style tags based on style tags are replayed at most this deep; a tag
 * already being replayed is never replayed again inside itself. */
#define TEXT_TAGDEPTH 16

/* ------------------------------------------------- the dispatch arrays */

/* A command's handler gets a cursor on its payload and the payload's length,
 * both its own to advance; a getcmd handler writes the one command that
 * states its attribute in the record, as a new command string (the
 * caller's, freed with TV_MFree), or answers NULL. */
typedef void (*TextCommandFunc)(struct PositionStruct *context, const uint8_t **cursor, int32_t *remaining);
typedef void (*FormatCommandFunc)(struct FormatStruct *context, const uint8_t **cursor, int32_t *remaining);
typedef uint8_t *(*GetCommandFunc)(const struct TextAttributes *record, uint32_t *length);

/* One handler per code in each array; codes no table names hold the
 * array's do-nothing handler. Made at start-up, never changed after. */
struct TextCommandArrays {
  TextCommandFunc getattr[TEXT_CODES];
  TextCommandFunc position[TEXT_CODES];
  TextCommandFunc display[TEXT_CODES];
  FormatCommandFunc format[TEXT_CODES];
  GetCommandFunc getcmd[TEXT_CODES];
};

void getattr_ignore(struct PositionStruct *context, const uint8_t **cursor, int32_t *remaining);
void position_ignore(struct PositionStruct *context, const uint8_t **cursor, int32_t *remaining);
void display_ignore(struct PositionStruct *context, const uint8_t **cursor, int32_t *remaining);
void format_ignore(struct FormatStruct *context, const uint8_t **cursor, int32_t *remaining);
uint8_t *getcmd_ignore(const struct TextAttributes *record, uint32_t *length);

/* The default attributes: made (or written again) from the defaults when
 * the typographic preferences are read, freed at shut-down. Copies of them
 * for a caller's record: the format part, and the whole record. */
int32_t VLM_InitText(void);
void VLM_ExitText(void);
void VLM_DefaultFormatTextAttributes(struct FormatAttributes *record);
void VLM_DefaultTextAttributes(struct TextAttributes *record);

/* Paint inside text: the rest of a payload applied as paint commands to
 * the record, through the getattr or the display array; the targets are
 * as they were afterwards. */
void getattr_parsefsedit(struct PositionStruct *context, const uint8_t **cursor, int32_t *remaining,
                         struct FillStrokeEdit *record);
void display_parsefsedit(struct PositionStruct *context, const uint8_t **cursor, int32_t *remaining,
                         struct FillStrokeEdit *record);

/* The writers of paint: each appends commands to the open builder and
 * answers 0 when the string cannot grow. */
int32_t getcmd_fsedit(struct CommandStringBuilder *builder, const struct FillStrokeEdit *record);
int32_t getcmd_fedit(struct CommandStringBuilder *builder, const struct FillEdit *fill);
int32_t getcmd_sedit(struct CommandStringBuilder *builder, const struct StrokeEdit *stroke);
int32_t getcmd_pedit(struct CommandStringBuilder *builder, const struct ScreenEdit *screen);
int32_t getcmd_cedit(struct CommandStringBuilder *builder, const struct ColorEdit *color);

/* Attribute strings: for the measuring output (glyph metrics only), for
 * drawing (the whole look), the paint of the characters alone (NULL with
 * outline on), and the commands of a pattern's defined attributes. Each is
 * a new string, the caller's (TV_MFree), NULL when memory runs out. */
uint8_t *VLM_BuildFormatTextAttr(const struct TextAttributes *record, uint32_t *length);
uint8_t *VLM_BuildTextAttr(const struct TextAttributes *record, uint32_t *length);
uint8_t *VLM_BuildTextColorAttr(const struct TextAttributes *record, uint32_t *length);
uint8_t *VLM_BuildDefinedTextAttr(const struct TextAttributes *pattern, uint32_t *length);

/* 1 when the record matches the pattern on every attribute it defines. */
int32_t VLM_CompareTextAttributes(const struct TextAttributes *pattern, const struct TextAttributes *record);

/* The type-attribute script commands: each Set command builds the text
 * command of its attribute and hands it to set_command with its words;
 * each Get command answers an attribute of the default attributes
 * ("DEFAULT") or of the selection. */
int32_t Sset_font(int32_t count, char **words);
int32_t Sset_typesize(int32_t count, char **words);
int32_t Sset_typewidth(int32_t count, char **words);
int32_t Sset_typeangle(int32_t count, char **words);
int32_t Sset_baseline(int32_t count, char **words);
int32_t Sset_normal(int32_t count, char **words);
int32_t Sset_bold(int32_t count, char **words);
int32_t Sset_italic(int32_t count, char **words);
int32_t Sset_outline(int32_t count, char **words);
int32_t Sset_shadow(int32_t count, char **words);
int32_t Sset_underline(int32_t count, char **words);
int32_t Sset_reverse(int32_t count, char **words);
int32_t Sset_smallcaps(int32_t count, char **words);
int32_t Sset_script(int32_t count, char **words);
int32_t Sset_superscript(int32_t count, char **words);
int32_t Sset_subscript(int32_t count, char **words);
int32_t Sset_case(int32_t count, char **words);
int32_t Sset_tracking(int32_t count, char **words);
int32_t Sset_tracktable(int32_t count, char **words);
int32_t Sset_trackrange(int32_t count, char **words);
int32_t Sset_trackstretch(int32_t count, char **words);
int32_t Sset_kerning(int32_t count, char **words);
int32_t Sset_optical(int32_t count, char **words);
int32_t Sset_hanging(int32_t count, char **words);
int32_t Sset_ligature(int32_t count, char **words);
int32_t Sset_hyphenation(int32_t count, char **words);
int32_t Sset_hyphenlanguage(int32_t count, char **words);
int32_t Sset_language(int32_t count, char **words);
int32_t Sset_alignment(int32_t count, char **words);
int32_t Sset_lastlineflush(int32_t count, char **words);
int32_t Sset_minlinelength(int32_t count, char **words);
int32_t Sset_leading(int32_t count, char **words);
int32_t Sset_baselineleading(int32_t count, char **words);
int32_t Sset_paragraphleading(int32_t count, char **words);
int32_t Sset_firstline(int32_t count, char **words);
int32_t Sset_indent(int32_t count, char **words);
int32_t Sset_widoworphan(int32_t count, char **words);
int32_t Sset_direction(int32_t count, char **words);
int32_t Sset_defaulttabstop(int32_t count, char **words);
int32_t Sset_tabruler(int32_t count, char **words);
int32_t Sset_dropcap(int32_t count, char **words);
int32_t Sset_bullet(int32_t count, char **words);
int32_t Sset_numbered(int32_t count, char **words);
int32_t Sset_ruleabove(int32_t count, char **words);
int32_t Sset_rulebelow(int32_t count, char **words);
int32_t Sget_font(int32_t count, char **words);
int32_t Sget_typesize(int32_t count, char **words);
int32_t Sget_typewidth(int32_t count, char **words);
int32_t Sget_baseline(int32_t count, char **words);
int32_t Sget_fontlist(int32_t count, char **words);
}  // extern "C"

namespace talvenor::vlm {
// Hands every command of the run to its handler in the array, passing over
// characters and codes beyond the arrays; a command that claims more bytes
// than remain ends the run.
void walkTextCommands(struct PositionStruct *context, TextCommandFunc const *array, const uint8_t *bytes,
                      uint32_t length);
// Style-tag replay: enter answers false, and the tag is not to be
// replayed, when it is being replayed already or the chain is full;
// every entry that answered true is left once replay is done.
bool enterStyleTag(struct StyleTag *tag);
void leaveStyleTag(void);
// Points the paint targets at the paint of the current context's
// attributes, as at the start of a walk.
void resetPaintTargets(struct PositionStruct *context);
// Applies a run of text commands to the record through the getattr array,
// style tags found from the layout element (none: no tags); false when
// memory runs out, the record then as it was.
bool applyTextCommands(struct TextAttributes *record, struct LayoutElement *element, const uint8_t *bytes,
                       uint32_t length);
// Applies fill and stroke data to one paint of the record (the text's own
// or an effect's) through the getattr array, with no style tags; false
// when memory runs out, the record then as it was.
bool applyTextPaint(struct TextAttributes *record, struct FillStrokeEdit TextAttributes::*paint, const uint8_t *bytes,
                    uint32_t length);
// The length of UTF-8 text cut to at most `limit` bytes at a whole
// character.
int32_t wholeUtf8(const uint8_t *bytes, int32_t size, int32_t limit);
// Writes into a command-string builder; after the first add that fails
// every later one is passed over and ok() stays false.
class Writer {
 public:
  explicit Writer(CommandStringBuilder *builder) : builder_(builder), ok_(builder != nullptr) {}

  bool ok() const { return ok_; }
  CommandStringBuilder *builder() const { return builder_; }

  Writer &u(uint32_t number) {
    ok_ = ok_ && TV_AddCommandVNUM(builder_, number);
    return *this;
  }
  Writer &s(int32_t number) {
    ok_ = ok_ && TV_AddCommandSVNUM(builder_, number);
    return *this;
  }
  Writer &data(const void *bytes, uint32_t length) {
    ok_ = ok_ && (!length || TV_AddCommandDATA(builder_, bytes, length));
    return *this;
  }
  Writer &name(const VStr64 &text) {
    return data(text.text, text.length < VSTR_NAMESIZE ? text.length : VSTR_NAMESIZE);
  }
  Writer &check(bool done) {
    ok_ = ok_ && done;
    return *this;
  }

  template <typename Body>
  Writer &command(uint32_t code, uint32_t flags, Body body) {
    ok_ = ok_ && TV_StartCommand(builder_, code, flags);
    if (ok_) body();
    ok_ = ok_ && TV_EndCommand(builder_);
    return *this;
  }
  template <typename Body>
  Writer &block(Body body) {
    ok_ = ok_ && TV_StartCommandLen(builder_);
    if (ok_) body();
    ok_ = ok_ && TV_EndCommandLen(builder_);
    return *this;
  }

 private:
  CommandStringBuilder *builder_;
  bool ok_;
};
}  // namespace talvenor::vlm

extern "C" {

/* ------------------------------------------------------- the text stream
 *
 * A text is a handle holding a signed 32-bit byte length N in host order and
 * N bytes of items. An item is a character (a non-zero VNUM, its code point)
 * or a text command: a zero VNUM, then the VNUMs code, flags and payload
 * length L, then L payload bytes. Offsets into a text count from the first
 * item and always fall on item boundaries. */
#define TEXTSTREAM_HEADER 4

/* Container kinds: the first byte of every text-edit, text-selection and
 * composition record. */
#define TEXTKIND_ARTICLE 1
#define TEXTKIND_TEXTOBJ 2
#define TEXTKIND_CELL 3

/* A text and its owner, for text-edit events; made for one operation and
 * freed by the caller with TV_MFree. */
struct TextEdit {
  uint8_t kind;                  /* TEXTKIND_ */
  struct LayoutElement *element; /* the owner's layout element */
  MHandle text;
  void *owner; /* the article, the text object or the table */
  void *cell;  /* table cells only */
};

/* One text selection: a node of a document's text-selection list, made by
 * its container with the size its kind needs. Code outside the container
 * reads only these common fields; the kind's own position part follows. */
#define TEXTSELECT_BACKWARDS 0x2u /* the moving end is the start */
/* An insertion moved the selection and nothing has asked where its ends
 * lie since: the container, line, x and attribute fields are found the
 * first time something reads them (placeTS). */
#define TEXTSELECT_UNPLACED 0x4u
struct TextSelect {
  uint8_t kind;                     /* TEXTKIND_ */
  uint8_t flags;                    /* TEXTSELECT_ */
  struct TextAttributes attributes; /* in force at the start */
  uint32_t start, end;
  MHandle text;
  void *owner; /* the article, the text object or the table */
};

/* An article's text selection: the common part, then where its ends lie
 * in the article's containers and their line tables. */
struct ArticleSelect {
  struct TextSelect common;
  int32_t startcontainer, startline;
  COORD startx;
  int32_t endcontainer, endline;
  COORD endx;
};

/* A byte range of one text, for the text host functions and for saving;
 * freed with TV_FreeNode. */
#define NODETYPE_TEXTRANGE 0x8008
struct TextRange {
  uint16_t nodetype; /* NODETYPE_TEXTRANGE */
  struct LayoutElement *element;
  uint8_t kind; /* TEXTKIND_ */
  MHandle text;
  uint32_t start, end;
  struct List *styletags;
  struct List *variables;
  uint32_t reserved; /* 0 */
  void *owner;
  void *cell;
};

/* Text events. Codes and their tags are 0x80000000 + n. */
#define TSE_BUILDTEXTEDIT 0x80000001u
#define TSE_CHANGED 0x80000002u
#define TSE_GETOBJECTHANDLE 0x80000003u
#define TSE_AUTOCOLUMN 0x80000004u
#define TSE_MAKERANGE 0x80000005u
#define TSE_CLEANUPRANGE 0x80000006u
#define TSE_DRAWHILIGHT 0x80000007u
#define TSE_REFRESH 0x80000008u
#define TSE_DUPLICATE 0x80000009u
#define TSE_INSELECTION 0x8000000Au
#define TSE_EXTENDPOINT 0x8000000Bu
#define TSE_UPDATEPOSITION 0x8000000Cu
#define TSE_SELECTPOINT 0x8000000Du
#define TSE_SETPOSITION 0x8000000Eu
#define TSE_GETPOSITION 0x8000000Fu
#define TSE_INOVERFLOW 0x80000010u
#define TSE_COPYPOINT 0x80000011u
#define TSE_DAMAGE 0x80000012u
#define TSE_COMPARE 0x80000013u

#define TEE_DAMAGERANGE 0x80000001u
#define TEE_ADJUSTOFFSETS 0x80000002u
#define TEE_INSERTTEXT 0x80000003u
#define TEE_REPLACETEXT 0x80000004u
#define TEE_DELETETEXT 0x80000005u
#define TEE_REFORMAT 0x80000006u
#define TEE_GETPAGE 0x80000007u
#define TEE_ADDTEXTSELECT 0x80000008u
#define TEE_NEXTTEXTEDIT 0x80000009u
#define TEE_GETOWNER 0x8000000Au

/* The tag of the text-selection events that names another selection, a
 * copy of one or a list to link a copy into. */
#define TSETAG_Other 0x80000002u

/* Tags of the text-selection events. Where TSE_GETPOSITION answers through
 * a tag, its value points to what is written: the kind name 8 bytes, the
 * owner and article a pointer, containers, lines, counts and the cell an
 * int32_t, x's, baselines and a text start a COORD or uint32_t, a line box
 * four COORDs, a place (start x, baseline) two, a line table an MHandle,
 * a frame an Object pointer. Points are two COORDs ({x, y}), output points
 * two int32_t. Start and end tags come in pairs: the end's is the start's
 * plus one. */
#define TSETAG_Offset 0x80000001u /* also: the collapse flag of TSE_SELECTPOINT */
#define TSETAG_Point 0x80000003u
#define TSETAG_Capture 0x80000004u
#define TSETAG_TopPage 0x80000005u
#define TSETAG_StartLine 0x80000006u
#define TSETAG_EndLine 0x80000007u
#define TSETAG_StartX 0x80000008u
#define TSETAG_EndX 0x80000009u
#define TSETAG_StartY 0x8000000Au /* TSE_SELECTPOINT */
#define TSETAG_EndY 0x8000000Bu
#define TSETAG_StartBaseline 0x8000000Au /* TSE_GETPOSITION */
#define TSETAG_StartContainer 0x8000000Cu
#define TSETAG_EndContainer 0x8000000Du
#define TSETAG_StartFrame 0x8000000Eu
#define TSETAG_StartLineBox 0x80000010u
#define TSETAG_StartPlace 0x80000012u
#define TSETAG_KindName 0x80000014u
#define TSETAG_Owner 0x80000015u
#define TSETAG_Cell 0x80000016u
#define TSETAG_StartTextStart 0x80000017u
#define TSETAG_StartLineTable 0x80000019u
#define TSETAG_StartLineCount 0x8000001Bu
#define TSETAG_ContainerCount 0x8000001Du
#define TSETAG_FromEnd 0x8000001Eu /* TSE_COPYPOINT: nonzero takes the other's end */
#define TSETAG_ToEnd 0x8000001Fu   /* nonzero sets this selection's end */
#define TSETAG_Sort 0x80000020u
#define TSETAG_Article 0x80000021u
#define TSETAG_EndBaseline 0x8000000Bu /* TSE_GETPOSITION */
#define TSETAG_EndFrame 0x8000000Fu
#define TSETAG_EndLineBox 0x80000011u
#define TSETAG_EndPlace 0x80000013u
#define TSETAG_EndTextStart 0x80000018u
#define TSETAG_EndLineTable 0x8000001Au
#define TSETAG_EndLineCount 0x8000001Cu
#define TSETAG_PointMode 0x80000002u /* TSE_SELECTPOINT: 0 page, 1 frame coordinates */

/* TSE_SETPOSITION on a cell: a movement (CELLMOVE_), and for CELLMOVE_AT
 * the column and row it names. */
#define TSETAG_CellMove 0x80000020u
#define TSETAG_CellColumn 0x80000022u
#define TSETAG_CellRow 0x80000023u
#define CELLMOVE_AT 11

/* Tags of the text-edit events. */
#define TEETAG_List 0x80000002u
#define TEETAG_Data 0x80000006u
#define TEETAG_Length 0x80000007u
#define TEETAG_Offset 0x80000008u
#define TEETAG_Change 0x80000009u
#define TEETAG_Capture 0x8000000Au
#define TEETAG_Start 0x8000000Bu
#define TEETAG_End 0x8000000Cu

#define TSTR_BUILDBASELINEPATH 0x80000002u
#define TSTR_RELEASE 0x80000003u
#define TSTR_GETHHOLE 0x80000004u
#define TSTR_GETHLEFTEDGE 0x80000005u
#define TSTR_GETHRIGHTEDGE 0x80000006u

/* The data tag of the tag list handed to a walk's text callback. */
#define TEXTWALKTAG_Data 0x80000002u

/* An event handler of one container kind: the target record (a TextSelect,
 * a TextEdit or a composition request, each starting with the kind), the
 * event code and its tags. */
typedef uintptr_t (*TextEventFunc)(void *target, uint32_t event, const struct TagItem *tags);
struct TextEventRow {
  uint16_t kind; /* TEXTKIND_; 0 ends a table */
  TextEventFunc handler;
};
extern const struct TextEventRow textselectevent_func[];
extern const struct TextEventRow textstructevent_func[];
extern const struct TextEventRow texteditevent_func[];

uintptr_t VLM_TextSelectEventA(void *select, uint32_t event, const struct TagItem *tags);
uintptr_t VLM_TextSelectEvent(void *select, uint32_t event, ...);
uintptr_t VLM_TextStructEventA(void *view, uint32_t event, const struct TagItem *tags);
uintptr_t VLM_TextStructEvent(void *view, uint32_t event, ...);
uintptr_t VLM_TextEditEvent(struct TextEdit *edit, uint32_t event, ...);

/* Walks of every text of a layout element's tree: articles, master-page
 * pages, pages, then the pasteboard, chapters first. VLM_RecursiveText
 * hands each text to the walk's callback and stops, answering 0, at the
 * first callback that answers 0 (1 when the walk finished); callers put
 * their data behind the callback. VLM_ProcessText calls the callback for
 * every text whatever it answers, with a tag list holding
 * TEXTWALKTAG_Data = data. */
struct TextWalk;
typedef int16_t (*TextWalkFunc)(struct TextEdit *edit, struct TextWalk *walk);
struct TextWalk {
  TextWalkFunc callback;
};
typedef int32_t (*TextProcessFunc)(struct TextEdit *edit, const struct TagItem *tags);
int32_t VLM_RecursiveText(struct LayoutElement *element, struct TextWalk *walk);
void VLM_ProcessText(struct LayoutElement *element, TextProcessFunc callback, void *data);

/* Text editing. */
int32_t copy_text(int32_t count, char **words);
int32_t cut_text(int32_t count, char **words);
int32_t delete_text(int32_t count, char **words);
int32_t paste_text(int32_t count, char **words);
int32_t select_text(int32_t count, char **words);
int32_t readlocaltextdata(struct Document *document, MHandle text, uint32_t start, uint32_t end, MHandle out,
                          uint32_t *length);
int32_t writetextdata(struct Document *document, struct TextEdit *edit, uint32_t *position, const uint8_t *data,
                      uint32_t length, struct UndoCapture *capture);
void VLM_ClearTextSelection(struct Document *document);

/* Draws the highlight of every selection of the window's document, or of
 * one, in complement: a second drawing takes it off. */
void VLM_DrawTextSelection(struct DWindow *window);
void VLM_DrawTSHilight(struct DWindow *window, struct TextSelect *select);
void VLM_RemoveTSObject(struct Document *document, struct Object *object);
int32_t VLM_TextSelectIsRange(struct List *selections);
uintptr_t VLM_TextEditEventA(struct TextEdit *edit, uint32_t event, const struct TagItem *tags);

/* Raw edits through the text-edit events, each recorded in the capture
 * when one is given. */
int16_t VLM_RawInsert(struct TextEdit *edit, uint32_t offset, const uint8_t *data, uint32_t length,
                      struct UndoCapture *capture);
int16_t VLM_RawReplace(struct TextEdit *edit, uint32_t offset, const uint8_t *data, uint32_t length,
                       struct UndoCapture *capture);
int16_t VLM_RawDelete(struct TextEdit *edit, uint32_t offset, uint32_t length, struct UndoCapture *capture);

/* Inserts characters and text commands at every text selection of the
 * document, replacing a selected range when `replace` is set; every caret
 * ends after what went in. */
int32_t insert_data(struct Document *document, const uint8_t *data, uint32_t length, struct UndoCapture *capture,
                    int16_t redraw);
int32_t insert_data2(struct Document *document, const uint8_t *data, uint32_t length, struct UndoCapture *capture,
                     int16_t redraw, int16_t replace);

/* Deletes the selected range but keeps its attribute commands, so that
 * the text after it keeps its attributes. */
int32_t deleteTS(struct TextSelect *select, struct UndoCapture *capture);
int16_t refreshTS(struct TextSelect *select, struct TextSelect *before);
int32_t VLM_WordCount(const uint8_t *data, uint32_t length);

/* Attribute commands merged into a range of a text (the range moves with
 * the edits). */
int32_t VLM_SetCommand(struct TextEdit *edit, uint32_t *start, uint32_t *end, const uint8_t *data, uint32_t length,
                       struct UndoCapture *capture);

/* The common handler of the text-attribute script commands: the command
 * built from the words goes to the default attributes, a style tag, the
 * document's command capture, its pending attributes (nothing selected)
 * or the selected text, frames, articles or cells. 1, or 0 with the script
 * error set. */
int32_t set_command(int32_t count, char **words, const uint8_t *data, uint32_t length);

/* Applies every command of the data to the record. */
void ParseDefaultTA(struct TextAttributes *record, const uint8_t *data, uint32_t length);

/* After a style-tag reference of `code` was merged over the range, clears
 * from it the commands of every attribute the tag's data defines. */
int32_t VLM_SetTagSubCommand(struct StyleTag *tag, struct StyleTag *current, uint32_t code, struct TextEdit *edit,
                             uint32_t *start, uint32_t *end, const uint8_t *data, uint32_t length,
                             struct UndoCapture *capture);

/* "BeginCommandCapture" and "EndCommandCapture": the attribute commands
 * between the outermost pair are applied once, at its end. */
int32_t begin_commandcapture(int32_t count, char **words);
int32_t end_commandcapture(int32_t count, char **words);

/* The document's pending attributes merged into its selected ranges and
 * dropped (1 when there are none); a command string merged into every
 * selected range. */
int32_t apply_commanddefaults(struct Document *document, struct UndoCapture *capture);
int32_t apply_commands(struct Document *document, const uint8_t *data, uint32_t length, struct UndoCapture *capture);

/* The attributes the user works on, as a new record the caller frees with
 * TV_MFree (NULL when there is nothing to describe): in the object and
 * reshape tools those of the selected texts, *mode (may be NULL) set to
 * "FRAME" or "CELL"; in the text tool those at the first text selection
 * with the pending attributes applied, *mode NULL. Bits of mixedBits mark
 * attributes that vary inside what is described. */
struct TextAttributes *VLM_GetTSTextAttributes(const char **mode);

/* With the word DEFAULT, a copy of the default attributes; otherwise
 * VLM_GetTSTextAttributes. */
struct TextAttributes *VLM_GetTextAttributes(int32_t count, char **words);

/* The attributes a run of commands gives, from the defaults; style-tag
 * references are found from the element, nested ones from the tag. Out is
 * left as it was when no context can be made. */
void VLM_GetTA(struct LayoutElement *element, struct StyleTag *tag, struct TextAttributes *out, const uint8_t *bytes,
               uint32_t length);

/* Folds the attributes of [start, end) of one text into the record: what
 * changes inside the range is marked mixed. The end is cut to the text. */
void gettsattr(struct TextAttributes *record, struct Object *object, struct TextEdit *edit, uint32_t start,
               uint32_t end);

/* The text-damage bracket of an edit: phase 1 before the change, 0 after. */
#define TEXTDAMAGE_BEFORE 1
#define TEXTDAMAGE_AFTER 0
int32_t VLM_TextDamageUndoCapture(struct UndoCapture *capture, struct Document *document, int16_t phase);
int32_t textdamageundo(void *record, int32_t mode, struct UndoCapture *redo);

/* The raw undo records of article text. */
int32_t undorawinsertarticle(void *record, int32_t mode, struct UndoCapture *redo);
int32_t undorawreplacearticle(void *record, int32_t mode, struct UndoCapture *redo);
int32_t undorawdeletearticle(void *record, int32_t mode, struct UndoCapture *redo);

/* A readable summary of a fill and stroke record; the buffer holds
 * TEXT_SUMMARYSIZE bytes. */
#define TEXT_SUMMARYSIZE 5000
void VLM_GetFillStrokeEditString(const struct FillStrokeEdit *record, char *buffer);

/* Text editing commands: inserts, clipboard, deletion and drops, markers,
 * kerns, inline objects and case, cursor movement and selection. */
int32_t insert(int32_t count, char **words);
int32_t insert_char(int32_t count, char **words);
int32_t insert_space(int32_t count, char **words);
int32_t insert_dash(int32_t count, char **words);
int32_t insert_soft(int32_t count, char **words);
int32_t insert_nonbreaking(int32_t count, char **words);
int32_t insert_break(int32_t count, char **words);
int32_t insert_control(int32_t count, char **words);
int32_t insert_number(int32_t count, char **words);
int32_t insert_name(int32_t count, char **words);
int32_t insert_date(int32_t count, char **words);
int32_t insert_time(int32_t count, char **words);
int32_t insert_revision(int32_t count, char **words);
int32_t remove_soft(int32_t count, char **words);
int32_t Cdrop_text(int32_t count, char **words);
int32_t edit_text(int32_t count, char **words);

/* The work of CopyText and DeleteText, which CutText joins. */
int32_t CopyText(struct Document *document, int32_t count, char **words);
int32_t DeleteText(struct Document *document);
int32_t insert_mark(int32_t count, char **words);
int32_t Cinsert_figuremark(int32_t count, char **words);
int32_t Cinsert_bookmark(int32_t count, char **words);
int32_t insert_indexmark(int32_t count, char **words);
int32_t set_pairkern(int32_t count, char **words);
int32_t remove_pairkern(int32_t count, char **words);
int32_t insert_inlineobject(int32_t count, char **words);
int32_t make_uppercase(int32_t count, char **words);
int32_t make_lowercase(int32_t count, char **words);
int32_t make_capitalized(int32_t count, char **words);
int32_t text_cursor(int32_t count, char **words);
int32_t get_cursor(int32_t count, char **words);
int32_t get_cursorcount(int32_t count, char **words);

/* Expands the last text selection (every one from the first with
 * `fromfirst`) to the whole text, its paragraph, word, container or line
 * (EXPAND_); error 1010 without a selection. */
#define EXPAND_ALL 0
#define EXPAND_PARAGRAPH 1
#define EXPAND_WORD 2
#define EXPAND_CONTAINER 3
#define EXPAND_LINE 4
int32_t expandselect(struct Document *document, int16_t mode, int16_t fromfirst);
int32_t VLM_ParagraphSelect(struct TextSelect *select);
int32_t VLM_WordSelect(struct TextSelect *select);

/* The cursor movements: the selection, the words from the keyword on; 1,
 * or 0 when the words do not do. */
typedef int32_t (*CursorFunc)(struct TextSelect *select, int32_t count, char **words);
int32_t cursorleftTS(struct TextSelect *select, int32_t count, char **words);
int32_t cursorrightTS(struct TextSelect *select, int32_t count, char **words);
int32_t cursorbofTS(struct TextSelect *select, int32_t count, char **words);
int32_t cursoreofTS(struct TextSelect *select, int32_t count, char **words);
int32_t cursorbolTS(struct TextSelect *select, int32_t count, char **words);
int32_t cursoreolTS(struct TextSelect *select, int32_t count, char **words);

/* The caret kept in view; the input method told the caret moved, or
 * switched off. */
void VLM_CursorOnScreen(struct Document *document);
void VLM_InputMethodReset(struct Document *document);
void VLM_InputMethodOff(struct Document *document);

/* A new selection (the caller's) at the point of the text container
 * under the box of the page, or NULL. */
struct TextSelect *VLM_GetSelection(void *page, void *root, const struct CBBox *box, COORD x, COORD y,
                                    int16_t frontfirst);

/* A new selection (a caret at offset 0, in no list) in the first text
 * container under the box of the page, tried from `node` front-most first
 * (direction 1) or back-most first; NULL when there is none. */
struct TextSelect *recursive_gettextselect(void *page, void *node, const struct CBBox *box, int16_t direction);

/* The same test for one object, the box in its page's space, on a tile
 * open on the output: a caret in the text under the box, in no list. */
struct TextSelect *VLM_GetTextSelectContainerInRange(struct TVD_Output *output, struct Object *object,
                                                     const struct CBBox *box);

/* Cleans a whole text (tag TEETAG_Capture: the undo capture); 1, or 0 on
 * failure. */
int32_t cleanup_textcallback(struct TextEdit *edit, const struct TagItem *tags);

/* Marks for recomposition every text of the element and its chapters that
 * holds a field of that command (TEXT_NUMBER, TEXT_DATE, TEXT_TIME,
 * TEXT_NAME) and kind. The tag-list form also finds style-tag references
 * (codes 1 to 6 all match one another, also inside paint items) and the
 * name fields of one variable, and redraws the objects whose paint names
 * the tag. 1, or 0 (error 2) for a list without a code. */
#define TEXTNAME_DOCUMENT 1
#define TEXTNAME_CHAPTER 2
int32_t VLM_DamageTextCmd(struct LayoutElement *element, uint32_t command, uint32_t kind);
#define DAMAGETAG_Code 0x80000003u    /* the command code, 16 bits; required */
#define DAMAGETAG_Kind 0x80000004u    /* the field kind, 16 bits; 0 when absent */
#define DAMAGETAG_Name 0x80000005u    /* const struct VStr *: the tag's or variable's name */
#define DAMAGETAG_Capture 0x8000000Au /* an undo capture, taken and not used */
int32_t VLM_DamageTextCmdA(struct LayoutElement *element, const struct TagItem *tags);

/* The walk's steps: one text (the callback of object event 4), one
 * object's paint and its cells' (event 3), one fill and stroke handle
 * (event 58), a page with its child pages, and the check of a nested
 * stream (1 at the first match). */
int32_t damagetextcallback(struct TextEdit *edit, const struct TagItem *tags);
int32_t damageobjectcallback(struct Object *object, const struct TagItem *tags);
int32_t damagefsdcallback(struct Object *object, FSD fsd, int16_t filled, int16_t stroked, const struct TagItem *tags);
int32_t damagetextcmdpg(void *page, const struct TagItem *tags);
int32_t damagetext_subcmdparse(const uint8_t *bytes, uint32_t length, uint32_t code, uint32_t kind,
                               const struct VStr *name);

/* ------------------------------------------------- marks and bookmarks
 *
 * Markers in text carry a number as the first VNUM of their payload (text,
 * index and figure marks) or a bookmark id. Walks find the next free number
 * of a code in a layout element's tree and find a marker by number. */
uint32_t VLM_GetNextMark(struct LayoutElement *element, uint16_t code);
int32_t VLM_FindMark(struct LayoutElement *element, uint16_t code, uint32_t number, struct Object **frame,
                     int16_t format);
int32_t VLM_FindMarkName(struct LayoutElement *element, uint16_t code, uint32_t number, struct VStr *name,
                         uint32_t maximum);

/* A document's bookmark: a node of its bookmark list whose user data is
 * its id; where it was last drawn, and its name, unique without case. */
#define BOOKMARK_NAMESIZE 64
struct Bookmark {
  uint32_t id;
  COORD x, y;
  void *page;
  struct VStr64 name;
};
struct Bookmark *VLM_CreateBookmark(struct Document *document, const struct VStr *name, struct UndoCapture *capture);
int32_t VLM_UniqueBookmarkName(struct Document *document, struct Bookmark *bookmark);
struct Bookmark *VLM_GetBookmark(struct Document **document, int32_t count, char **words);
int32_t VLM_DeleteBookmark(struct Document *document, struct Bookmark *bookmark, struct UndoCapture *capture);
struct Bookmark *VLM_UpdateBookmarkCache(struct Document *document, const uint8_t *payload, uint32_t length, void *page,
                                         COORD x, COORD y);
int32_t Cedit_bookmark(int32_t count, char **words);
int32_t Cdelete_bookmark(int32_t count, char **words);

/* Palette lists of markers. The text-mark list shows, under a header row
 * per layout element (tree order, indented by depth), a row per text mark:
 * its number and name, user data the number | TEXTMARKROW_MARK. The
 * bookmarks list holds a row per bookmark of the document, labelled with
 * its name, user data the bookmark, sorted by label. The lists' user data
 * (LISTATTR_UserData) is their record. */
#define TEXTMARKROW_MARK 0x80000000u
struct TextMarkListRecord {
  struct List *list;
  struct LayoutElement *element;
  uint16_t indent;
};
struct BookmarksListRecord {
  struct Document *document;
};
struct List *VLM_CreateTextMarkList(struct LayoutElement *element);
int32_t VLM_UpdateTextMarkList(struct List *list);
void VLM_FreeTextMarkList(struct List *list);
int32_t VLM_SetCurrentTextMark(struct List *list);
struct List *VLM_CreateBookmarksList(struct Document *document);
int32_t VLM_UpdateBookmarksList(struct List *list);
void VLM_FreeBookmarksList(struct List *list);
int32_t VLM_SetCurrentBookmark(struct List *list, struct Bookmark *bookmark);

/* ------------------------------------------------ text data interchange
 *
 * A run of text travels with the attribute set in force at its start in
 * front of it (local form), and, for plug-ins, with every document-local id
 * replaced by a name (general form). A run put into a text is followed by
 * the set in force there, so that the text after it keeps its look. */
int32_t readgeneraltextdata(struct Document *document, MHandle text, uint32_t start, uint32_t end, MHandle out,
                            uint32_t *length);
uint8_t *generalize_text(struct Document *document, const uint8_t *data, uint32_t length, uint32_t *newlength);
uint8_t *localize_text(struct Document *document, const uint8_t *data, uint32_t length, uint32_t *newlength,
                       struct UndoCapture *capture);
int32_t localize_textedit_callback(struct TextEdit *edit, struct Document *document);

/* Removes missing-font commands and commands restating what is in force;
 * the capture comes as tag TEETAG_Capture. */
int32_t cleanup_textcallback(struct TextEdit *edit, const struct TagItem *tags);
int32_t cleanup_styletag(struct StyleTag *tag);
int32_t write_text(void *node, const uint8_t *data, uint32_t length, struct UndoCapture *capture);
int32_t Mwrite_text(void *node, const uint8_t *data, uint32_t length);
int32_t Mread_text(void *node, MHandle out, uint32_t *length);

/* The attribute set in force at an offset of a text, a new block (TV_MFree)
 * with its length; NULL when memory runs out. */
uint8_t *VLM_BuildAttributeSet(MHandle text, uint32_t offset, uint32_t *length);

/* ------------------------------- attribute summaries and selection queries */
void VLM_GetTextAttributesString(const struct TextAttributes *record, char *buffer);
char *GetColorEditString(char *end, const struct ColorEdit *color);
COORD VLM_GetTAFontSize(const struct TextAttributes *record);

/* The caret of a selection's start as a box of no width over its line, in
 * the frame's coordinates. */
int32_t VLM_GetCursorLocation(struct TextSelect *select, struct CBBox *box);

/* ------------------------------------------------------ find and replace */
int32_t find_text(int32_t count, char **words);
int32_t replace_text(int32_t count, char **words);
int32_t replace_attr(int32_t count, char **words);
int32_t findtext(MHandle text, uint32_t offset, uint32_t *start, uint32_t *end, int16_t skipfirst);
int32_t find_textselect(struct Document *document, int16_t skipfirst);
int32_t find_document(struct Document *document, struct Object **stop, int16_t skipfirst);
struct Object *find_getfirstobject_lehandle(struct LayoutElement *element);
struct Object *find_getnextobject(struct Object *object);
/* The first object of the first holder (page, spread, master-page page or
 * article of the document or a chapter, in the walk's order) after this
 * one that holds any; NULL after the last. */
struct Object *find_getnextobject_hnode(void *holder);
uint16_t UnicodeWordType(uint32_t code);
int32_t process_findattr(struct TextEdit *edit, const struct TagItem *tags);

/* Frees the stored search strings and patterns at shut-down. */
void VLM_ExitFind(void);

/* The Find and Replace palette, which stays open across documents and
 * keeps its texts, options, place and collapsed state in the global
 * record; closing it (also at shut-down) stores what its fields hold.
 * The repeat commands issue one FINDTEXT or REPLACETEXT line each and do
 * nothing while no find string is stored; next 1 keeps the palette's
 * direction, 0 turns it round. Menu items 220 to 223 (10221 and 10222
 * with shift). */
void open_findreplace(void);
void close_findreplace(void);
int32_t findreplace_callback(struct WinMsg *message);
int32_t Rfind_again(int16_t next);
int32_t Rreplace_again(int16_t next);
int32_t Rreplace_all(void);
void Rfindreplace(void);
void Rfind_next(void);
void Rfind_previous(void);
void Rreplace_next(void);
void Rreplace_previous(void);
/* The dialog of the attributes to find and to put in their place
 * (requester 3148), which issues REPLACEATTR on OK. */
void Rreplace_attributes(void);
void update_replaceattr(struct WindowHandle *requester, int16_t showfind, int16_t showreplace);
int32_t replaceattr_callback(struct WinMsg *message);

/* The Insert Formula dialog (requester 3169, menu item 4333): its record,
 * the requester's user pointer while it runs. The formula text is a 32-bit
 * length and the items; the expression is the last one formatted. */
struct InsertFormulaRecord {
  struct WindowHandle *window; /* the document window's */
  struct TVD_Output *output;   /* the preview's, opened on first drawing */
  MHandle text;
  struct LayoutElement *element;
  struct TextAttributes *attributes; /* at the selection when it opened */
  struct Expression *expression;
};
struct ExpressionNode;
void Rinsert_formula(void);
int32_t insertformula_callback(struct WinMsg *message);
void update_expsample(struct WindowHandle *requester);
/* Puts the formula into the document in one undo step: as text at the
 * text selection when it is flat, else as text objects and lines on the
 * current page one inch from its top left. 1 / 0. Each node function takes
 * its parent's origin and accumulated scale (millionths). */
int32_t place_expsample(struct InsertFormulaRecord *record);
int32_t check_expnode(struct Expression *expression, struct ExpressionNode *node, COORD x, COORD y, int32_t xscale,
                      int32_t yscale);
int32_t insert_expnode(struct Expression *expression, struct ExpressionNode *node, struct Document *document,
                       struct UndoCapture *capture, COORD x, COORD y, int32_t xscale, int32_t yscale);
int32_t place_expnode(struct Expression *expression, struct ExpressionNode *node, struct Document *document, void *page,
                      struct UndoCapture *capture, COORD x, COORD y, int32_t xscale, int32_t yscale);
}  // extern "C"

namespace talvenor::vlm {
// Where a selection's ends lie (containers, lines, x, the attributes at
// its start) is found after an insertion only when first read: every
// reader of those fields asks placeTS first, which places a selection
// left unplaced and does nothing to one that is placed. Text selection
// events that read them ask it themselves.
void placeTS(struct TextSelect *select);
// Every unplaced selection of the document that shows the article placed.
void placeArticleTS(struct Article *article);
// Whether a text event reads where a selection's ends lie.
bool readsPlace(uint32_t event, const struct TagItem *tags);
// Items of a text being built: characters and commands as VNUMs.
using ItemBytes = std::vector<uint8_t>;
void addVnum(ItemBytes &out, uint32_t number);
// A block: its length as a VNUM, then its bytes.
void addBlock(ItemBytes &out, const uint8_t *data, uint32_t length);
void addCommand(ItemBytes &out, uint32_t code, uint32_t flags, const ItemBytes &payload);
// A word of a command line in the current character set as characters (a
// backslash and digits name a code point); false when it does not convert.
bool addNativeText(ItemBytes &out, const char *text);
// Whether a word is the keyword, letters without case.
bool sameWord(const char *word, const char *keyword);
// Items inserted at every text selection inside the open capture, which
// the call closes: bracketed by text-damage records, a failure taken back.
int32_t insertItemsStep(struct Document *document, const uint8_t *data, uint32_t length, struct UndoCapture *capture,
                        bool replace);
// An edit of every text selection as one undo step named `name`, bracketed
// by text-damage records with the highlight hidden: `each` edits one
// selection inside the capture, answers false when it failed and sets `redraw` when the
// selection changed. A failure takes the whole step back (0); otherwise
// the selections are placed again, with the extras of TEXTSTEP_.
constexpr uint32_t TEXTSTEP_ONSCREEN = 0x1;     // the caret scrolled into view
constexpr uint32_t TEXTSTEP_DROPPENDING = 0x2;  // pending attributes dropped
constexpr uint32_t TEXTSTEP_INPUTRESET = 0x4;   // the input method told
constexpr uint32_t TEXTSTEP_REFRESH = 0x8;      // menus and text attributes refreshed
int32_t editEachSelection(
    struct Document *document, enum ProgramStringId name, uint32_t extras,
    const std::function<bool(struct TextSelect *select, struct UndoCapture *capture, bool &redraw)> &each);
// The items of a text: where the first begins and how many bytes they
// take, never more than the handle holds (none for a NULL handle).
struct TextBytes {
  const uint8_t *items;
  int32_t length;
};
TextBytes textBytes(MHandle text);
// One item of a text: a character, or a command with its payload.
struct TextItem {
  uint32_t character;  // 0 for a command
  uint32_t code, flags;
  const uint8_t *payload;
  uint32_t length;
};
// Reads the item at the cursor and moves past it. False at the end, and
// for an item cut short (a payload longer than what remains), which is
// never read: the walk ends there with the cursor on it.
bool readTextItem(const uint8_t *&cursor, int32_t &remaining, TextItem &item);
// The same, asked several times a glyph: most of a text is characters from
// 1 to 127, each a whole number of one byte, read here without a call.
inline bool nextTextItem(const uint8_t *&cursor, int32_t &remaining, TextItem &item) {
  if (cursor && remaining > 0 && static_cast<uint8_t>(*cursor - 1) < 0x7F) {
    item = TextItem{};
    item.character = *cursor++;
    --remaining;
    return true;
  }
  return readTextItem(cursor, remaining, item);
}
// Moves the cursor past the characters below 128 at it (one byte each) and
// answers how many there were. Walks that look only for commands step over
// such a run without reading it item by item.
int32_t skipPlainCharacters(const uint8_t *&cursor, int32_t &remaining);
// Called with the items an edit puts into or takes out of a text of the
// document: when they hold a figure mark, the figure cache is stale.
void figureMarksEdited(struct Document *document, const uint8_t *items, uint32_t length);
// Whether the item takes a text position (a caret stands before and after
// it), and whether it is an attribute command.
inline bool isPositionItem(const TextItem &item) { return item.character || (item.flags & TEXTFLAG_POSITION); }
inline bool isAttributeItem(const TextItem &item) { return !item.character && !(item.flags & TEXTFLAG_PLACEBOUND); }

// What walks over an article's text found at some of its offsets (the
// attributes in force, a pre-scan's state, a merge's value of one code),
// kept so that the next walk starts at the nearest kept place at or before
// its target instead of at the text's start. A state holds while the text
// before its offset, the document's style tags and the text defaults stay
// as they were: an edit drops the states past it; a text changed any other
// way, another tag or other defaults drop them all.
class TextCheckpoints {
 public:
  using State = std::vector<uint8_t>;
  // Kinds of walk kept apart; a merge keeps each code apart (kMerge + code).
  static constexpr uint32_t kAttributes = 0, kPreScan = 1, kMerge = 0x100;

  // The state kept for the kind and the layout element the walk found its
  // tags from at the greatest offset not past `offset`, and that offset in
  // `at`; NULL when none is kept.
  const State *nearest(uint32_t kind, const void *element, uint32_t offset, uint32_t &at);
  bool has(uint32_t kind, const void *element, uint32_t offset) const;
  // The greatest kept offset of any kind below `offset`, 0 when none is:
  // every kept offset is where an item of the text begins.
  uint32_t boundaryBefore(uint32_t offset) const;
  // A state not kept (memory ran out) only makes a later walk longer.
  void keep(uint32_t kind, const void *element, uint32_t offset, State state);
  // The text of `before` bytes became `after` bytes long by an edit at
  // `offset`: the states past it go.
  void changedAt(uint32_t offset, int32_t before, int32_t after);
  void forgetAll();
  // Whether the store may answer for the text now, in the document, at
  // most two states a frame kept; what it kept for another text, other
  // tags or other defaults goes first.
  bool holds(MHandle text, struct Document *document, size_t frames);
  // Raised whenever every state goes: what was kept beside the states
  // under an older count holds no more.
  uint64_t forgotten() const { return forgotten_; }

 private:
  struct Key {
    uint32_t kind;
    const void *element;
    bool operator<(const Key &other) const {
      return kind != other.kind ? kind < other.kind : std::less<const void *>()(element, other.element);
    }
  };
  struct Kept {
    State state;
    uint64_t used = 0;
  };
  void trim();

  std::map<Key, std::map<uint32_t, Kept>> points_;
  size_t count_ = 0, limit_ = 0;
  uint64_t clock_ = 0, forgotten_ = 0;
  MHandle text_ = nullptr;
  int32_t length_ = -1;
  uint64_t tags_ = 0;
  std::vector<uint8_t> defaults_;
};
// A record as the runs of bytes in which it differs from a base record of
// the same size, appended to `out`; read back over a copy of the base,
// false when the bytes are not such runs.
void appendDifference(TextCheckpoints::State &out, const void *record, const void *base, size_t size);
bool readDifference(const uint8_t *&cursor, const uint8_t *end, void *record, const void *base, size_t size);
}  // namespace talvenor::vlm

namespace talvenor::vlm {
// The text tool's key tables. A key row: the key (a character, or a
// special key's code), the qualifier bits it must have, its handler, which
// gets the key's message.
using TextKeyFunc = void (*)(struct WinMsg *message);
struct TextKeyRow {
  uint32_t key;  // 0 ends a table
  uint16_t qualifiers;
  TextKeyFunc handler;
};
// Compose sequences: two ASCII keys give a character, or run a command
// (whose character the character selector shows as the keys' hint).
struct ComposeRow {
  uint32_t character;  // 0 ends the table
  char first, second;
};
struct ComposeFuncRow {
  TextKeyFunc handler;  // NULL ends the table
  char first, second;
  uint32_t character;  // 0: none
};
extern const TextKeyRow textkey_func[];
extern const TextKeyRow textsyskey_func[];
extern const ComposeRow controlctable[];
extern const ComposeFuncRow controlcfunctable[];

// Calls `walk(from)` from the nearest place before `offset` where an item
// of the selection's text is known to begin, then from earlier ones, until
// it answers that what it saw settles its question; from the text's start
// at last. Long articles are then read from near the offset only.
void fromBoundaries(const struct TextSelect *select, uint32_t offset, const std::function<bool(uint32_t from)> &walk);

// A word of the character favourites setting as a code point: one leading
// 0 passed over, hexadecimal after x or before a closing h, else decimal;
// 0 for a word that does not parse or a number past 32 bits.
uint32_t favouriteCode(const char *word);

// Characters drawn into a drawing area of a requester through a screen
// output of its own (the character selector's grid and sample, the kern
// dialog's pair): openGlyphArea opens it (NULL when it cannot), the caller
// closes it. beginGlyphArea begins a pass, the output's tile and strip and
// fills the area with paper; false, with nothing begun, when the area
// cannot be drawn. Its size in pixels comes back.
struct TVD_Output *openGlyphArea(struct WindowHandle *requester, uint16_t id);
// The area asked to be drawn again: its control draws it in its own draw
// cycle (the message for the control), the only time its origin in the
// window is known.
void redrawGlyphArea(struct TVD_Output *output);
bool beginGlyphArea(struct TVD_Output *output, int32_t *width, int32_t *height);
void endGlyphArea(struct TVD_Output *output);
// Pixels of the output as document units.
COORD glyphCoordX(struct TVD_Output *output, int32_t pixels);
COORD glyphCoordY(struct TVD_Output *output, int32_t pixels);
// The attributes' look at a size of its own and full width set on the
// output; the string, to keep until the drawing ends (TV_MFree).
uint8_t *setGlyphLook(struct TVD_Output *output, const struct TextAttributes *attributes, COORD size, uint32_t *length);
// A character's advance at the size, and the character drawn on its
// baseline at x, y.
COORD glyphAdvance(struct TVD_Output *output, uint32_t code, COORD size);
void drawGlyph(struct TVD_Output *output, COORD x, COORD y, uint32_t code, COORD advance);
// A dashed guide of the interface from one point to another.
void drawGlyphGuide(struct TVD_Output *output, COORD x1, COORD y1, COORD x2, COORD y2);
}  // namespace talvenor::vlm

#define VLM_TextSelectEvent(select, event, ...) (VLM_TextSelectEvent)(select, event, TV_TAGWORDS(__VA_ARGS__))
#define VLM_TextStructEvent(view, event, ...) (VLM_TextStructEvent)(view, event, TV_TAGWORDS(__VA_ARGS__))
#define VLM_TextEditEvent(edit, event, ...) (VLM_TextEditEvent)(edit, event, TV_TAGWORDS(__VA_ARGS__))

struct WinMsg;

extern "C" {
/* ---------------------------------------------------------------- typing
 *
 * With the text tool, typed characters collect in the document window's
 * typing buffer (VNUMs) and go into the text as one INSERT when anything
 * else happens (VLM_FlushTextBuffer, windows.h): the tick, a mouse press,
 * another key, a menu item. Key tables turn chords into commands, compose
 * sequences two keys or a decimal code into a character, and the smart
 * punctuation switches dashes, bullets and quotes into their typographic
 * forms. */
/* Appends a character to the window's buffer; 1, 0 without memory. */
int32_t VLM_AddTextBuffer(struct DWindow *window, uint32_t character);
/* The character before the caret of the document's first selection,
 * followed by the typing buffer: 0 at the start of the text or after a
 * structural character, 0xFFFF after a field. `code` gets the code of the
 * last positional command before it, `onlyblanks` 1 when only spaces and
 * tabs stand before the caret in its paragraph or line. */
uint32_t VLM_GetPreviousCharacter(struct DWindow *window, uint32_t *code, int16_t *onlyblanks);
/* Takes the last typed character back (1), or deletes the one before the
 * caret with EDITTEXT BACKSPACE (0). */
int32_t VLM_DeletePreviousCharacter(struct DWindow *window);
/* An apostrophe that ends a word becomes the language's closing single
 * quote; with `flush` the buffer is flushed after. */
void FixSmartSingleQuote(int16_t flush);
/* Compose sequences begin: two keys, or (control-D without shift) a decimal
 * code of up to five digits. */
void Rcontrol_c(struct WinMsg *message);
void Rcontrol_d(struct WinMsg *message);

/* The keyboard text commands: each runs one command line on the selection.
 * Shift (in the key message) extends the selection or picks the shifted
 * variant. */
void Rinsert_indentmark(struct WinMsg *message);
void Rinsert_nbhyphen(struct WinMsg *message);
void Rinsert_nbspace(struct WinMsg *message);
void Rinsert_endash(struct WinMsg *message);
void Rinsert_nbendash(struct WinMsg *message);
void Rinsert_emdash(struct WinMsg *message);
void Rinsert_nbemdash(struct WinMsg *message);
void Rinsert_softhyphen(struct WinMsg *message);
void Rinsert_tab(struct WinMsg *message);
void Rinsert_newpara(struct WinMsg *message);
void Rinsert_break(struct WinMsg *message);
void Rcursor_charleft(struct WinMsg *message);
void Rcursor_charright(struct WinMsg *message);
void Rcursor_lineup(struct WinMsg *message);
void Rcursor_linedown(struct WinMsg *message);
void Rcursor_wordleft(struct WinMsg *message);
void Rcursor_wordright(struct WinMsg *message);
void Rcursor_beginofline(struct WinMsg *message);
void Rcursor_endofline(struct WinMsg *message);
void Rcursor_beginofpara(struct WinMsg *message);
void Rcursor_endofpara(struct WinMsg *message);
void Rcursor_beginofcolumn(struct WinMsg *message);
void Rcursor_endofcolumn(struct WinMsg *message);
void Rcursor_beginofframe(struct WinMsg *message);
void Rcursor_endofframe(struct WinMsg *message);
void Rcursor_beginofarticle(struct WinMsg *message);
void Rcursor_endofarticle(struct WinMsg *message);
void Rtext_backspace(struct WinMsg *message);
void Rtext_delete(struct WinMsg *message);
void Rtext_delwordleft(struct WinMsg *message);
void Rtext_delwordright(struct WinMsg *message);

/* The type steps the keys reach: size, width, tracking (on a caret the
 * pair kern) and leading. */
void Rtypesize_larger(struct WinMsg *message);
void Rtypesize_larger1pt(struct WinMsg *message);
void Rtypesize_smaller(struct WinMsg *message);
void Rtypesize_smaller1pt(struct WinMsg *message);
void Rtypewidth_larger5e(struct WinMsg *message);
void Rtypewidth_larger1e(struct WinMsg *message);
void Rtypewidth_smaller5e(struct WinMsg *message);
void Rtypewidth_smaller1e(struct WinMsg *message);
void Rtrack_looser5e(struct WinMsg *message);
void Rtrack_looser1e(struct WinMsg *message);
void Rtrack_tighter5e(struct WinMsg *message);
void Rtrack_tighter1e(struct WinMsg *message);
void Rleading_looser5e(struct WinMsg *message);
void Rleading_looser1e(struct WinMsg *message);
void Rleading_tighter5e(struct WinMsg *message);
void Rleading_tighter1e(struct WinMsg *message);

/* The character selector: a character of a font chosen from a grid by
 * Unicode block (1, the character stored), or with an insert callback each
 * character chosen inserted while it stays open (0 when closed). The font
 * flag shows the font list and writes the font chosen back into the
 * attributes; the label flag names the choosing button OK. */
typedef void (*CharacterInsertFunc)(struct TextAttributes *attributes, uint32_t character);
int32_t VLM_GetCharacterSelector(struct WindowHandle *parent, struct TextAttributes *attributes, uint32_t *character,
                                 int16_t fontflag, int16_t labelflag, CharacterInsertFunc insert);
int32_t getcharacterselector_callback(struct WinMsg *message);
/* The insert callback of Insert Character: the attributes' font (unless
 * mixed), then the character by its code. */
void insertunicode_func(struct TextAttributes *attributes, uint32_t character);

/* The number dialogs' record, their requester's user pointer: the
 * document, the layout element of its window, the language list, the mark
 * number of a field found at the selection (0 when none) and the marks
 * list the dialog shows, if any. insertpagenum_set presets the format
 * controls (10 language, 11 format, 12 level, 13 divider) from a field of
 * the code and kind inside the selection; insertpagenum_callback keeps
 * them consistent; insertpagenum_cmd adds their words to a command. */
struct InsertNumberRecord {
  struct Document *document;
  struct LayoutElement *element;
  struct List *languages;
  uint32_t number;
  struct List *marks;
};
struct MacroCmd;
void insertpagenum_set(struct WindowHandle *requester, uint32_t code, uint32_t kind);
int32_t insertpagenum_callback(struct WinMsg *message);
void insertpagenum_cmd(struct WindowHandle *requester, struct MacroCmd *cmd);

/* The text dialogs' requesters. */
#define REQ_CHARACTERSELECTOR 1036
#define REQ_INSERTNUMBER 1049
#define REQ_INSERTDATE 1050
#define REQ_INSERTTIME 1051
#define REQ_MANUALKERN 1056
#define REQ_INSERTTEXTMARK 1147
#define REQ_INSERTREVISION 1150
#define REQ_EDITVARIABLE 3073
#define REQ_TEXTMARKPAGE 3099
#define REQ_TEXTMARKNAME 3100
#define REQ_VARIABLES 3101

/* The manual pair kern at a lone caret: the characters on either side,
 * the kern between them in ten-thousandths of an em, and whether it is a
 * manual kern (1) or the font's own (0). 0 when no character follows the
 * caret. The steps kern the pair tighter or looser by 0.01 or 0.05 em. */
int32_t getkernpairs(uint32_t *left, uint32_t *right, int16_t *amount, int16_t *manual);
int32_t Rkern_tighter1e(void);
int32_t Rkern_tighter5e(void);
int32_t Rkern_looser1e(void);
int32_t Rkern_looser5e(void);
/* The kern dialog's requester callback. */
int32_t manualkern_callback(struct WinMsg *message);
}  // extern "C"

extern "C" {
/* Menu items (menupick): each reads the current document, window and
 * selection itself. */
void Rinsert_special(void);
void Rinsert_page_number(void);
void Rinsert_page_number_define(void);
void Rinsert_page_count(void);
void Rinsert_page_count_define(void);
void Rinsert_prevpage_number(void);
void Rinsert_prevpage_number_define(void);
void Rinsert_nextpage_number(void);
void Rinsert_nextpage_number_define(void);
void Rinsert_chapter_number(void);
void Rinsert_chapter_number_define(void);
void Rinsert_chapter_count(void);
void Rinsert_chapter_count_define(void);
void Rinsert_document_name(void);
void Rinsert_chapter_name(void);
void Rinsert_masterpage_name(void);
void Rinsert_page_name(void);
void Rinsert_article_name(void);
void Rinsert_date(void);
void Rinsert_time(void);
void Rinsert_revision_number(void);
void Rinsert_textmark(void);
void Rinsert_textmarkpage(void);
void Rinsert_textmarkname(void);
void Rinsert_variable(void);
void Rdefine_variables(void);
void Rsend_to_editor(void);
void Rfont(void);
void Rfont_chooser(void);
void Rsize_other(void);
void Rsize_set7(void);
void Rsize_set8(void);
void Rsize_set9(void);
void Rsize_set10(void);
void Rsize_set11(void);
void Rsize_set12(void);
void Rsize_set13(void);
void Rsize_set14(void);
void Rsize_set15(void);
void Rsize_set16(void);
void Rsize_set18(void);
void Rsize_set20(void);
void Rsize_set24(void);
void Rsize_set30(void);
void Rsize_set36(void);
void Rsize_set42(void);
void Rsize_set48(void);
void Rsize_set56(void);
void Rsize_set64(void);
void Rsize_set72(void);
void Rsize_set108(void);
void Rsize_set144(void);
void Rwidth_other(void);
void Rwidth_set50(void);
void Rwidth_set75(void);
void Rwidth_set80(void);
void Rwidth_set85(void);
void Rwidth_set90(void);
void Rwidth_set95(void);
void Rwidth_set100(void);
void Rwidth_set105(void);
void Rwidth_set110(void);
void Rwidth_set115(void);
void Rwidth_set120(void);
void Rwidth_set125(void);
void Rwidth_set150(void);
void Rwidth_set200(void);
void Rstyle_set(void);
void Rstyle_normal(void);
void Rbold(void);
void Ritalic(void);
void Ritalic_style(void);
void Runderline(void);
void Runderline_style(void);
void Routline(void);
void Routline_style(void);
void Rreverse(void);
void Rreverse_style(void);
void Rshadow(void);
void Rshadow_style(void);
void Rsmallcaps(void);
void Rsmallcaps_style(void);
void Rsuperscript(void);
void Rsuperscript_style(void);
void Rsubscript(void);
void Rsubscript_style(void);
/* ------------------------------------------------------------ issuers */

/* The issuers: one attribute group of an edited record turned into the
 * command line that sets it, run as a script runs it, the word (NULL:
 * none) last on every line. A group whose mixed bit is set is left out
 * whole. Callers wrap several groups in a command capture; an issuer never
 * opens one. */
void Rsetfont(const struct TextAttributes *record, const char *word);
void Rsettypesize(const struct TextAttributes *record, const char *word);
void Rsettypewidth(const struct TextAttributes *record, const char *word);
void Rsetlanguage(const struct TextAttributes *record, const char *word);
void Rsetparagraphstyle(const struct TextAttributes *record, const char *word);
void Rsetcharacterstyle(const struct TextAttributes *record, const char *word);
void Rsetbold(const struct TextAttributes *record, const char *word);
void Rsetitalic(const struct TextAttributes *record, const char *word);
void Rsetunderline(const struct TextAttributes *record, const char *word);
void Rsetoutline(const struct TextAttributes *record, const char *word);
void Rsetreverse(const struct TextAttributes *record, const char *word);
void Rsetshadow(const struct TextAttributes *record, const char *word);
void Rsetsmallcaps(const struct TextAttributes *record, const char *word);
void Rsetscript(const struct TextAttributes *record, const char *word);
void Rsetcase(const struct TextAttributes *record, const char *word);
void Rsettypelinefill(const struct TextAttributes *record, const char *word);
void Rsettypelinefill2(const struct FillStrokeEdit *record, const char *word);
void Rsetalignment(const struct TextAttributes *record, const char *word);
void Rsettracking(const struct TextAttributes *record, const char *word);
void Rsettrack(const struct TextAttributes *record, const char *word);
void Rsetleading(const struct TextAttributes *record, const char *word);
void Rsetlead(const struct TextAttributes *record, const char *word);
void Rsetindent(const struct TextAttributes *record, const char *word);
void Rsetfirstline(const struct TextAttributes *record, const char *word);
void Rsettabruler(const struct TextAttributes *record, const char *word);
void Rsetparagraphformat(const struct TextAttributes *record, const char *word);
void Rsethyphenation(const struct TextAttributes *record, const char *word);
void Rsetkerning(const struct TextAttributes *record, const char *word);
void Rsetparagraphrules(const struct TextAttributes *record, const char *word);
void VLM_SetDefaultTextAttributePrefs(const struct TextAttributes *record, int32_t save);

void Rattributes(void);
void Rtracking(void);
void Rleading(void);
void Rset_tabruler(void);
void Rparagraph_format(void);
void Rparagraph_rules(void);
void Ralign_text_left(void);
void Ralign_text_center(void);
void Ralign_text_right(void);
void Ralign_text_justify(void);
void Rhyphenation_set(void);
void Rhyphenation(void);
void Rremove_hyphenation(void);
void Rinsert_soft_hyphen(void);
void Rkerning_set(void);
void Rkerning(void);
void Rset_pairkern(void);
void Rremove_pairkern(void);
void Rmake_uppercase(void);
void Rmake_lowercase(void);
void Rmake_capitalized(void);
void Rindent_left(void);
void Rindent_right(void);
void Rhanging_indent(void);
void Rdefine_hyphenation(void);
void Rdefine_kerning(void);
void Rdefine_tracking(void);
void Rdefine_ligatures(void);
void execute_languagelistmenu(uint16_t id);

/* ------------------------------------------------- type dialogs and menus */

/* Line and fill of the selected text, with Apply taken back by Cancel. */
void Rtype_linefill(void);
void typelinefill_apply(struct LayoutElement *element, struct FillStrokeEdit *record, void *context);
void Rsize_set(void);

/* The dialogs edit a copy of the record and copy it back only on OK (1);
 * 0 when cancelled or when the requester cannot be made, the record then
 * untouched. A mixed bit in the record shows its attribute undefined and
 * leaves it out of what the issuers write. get_font runs the display
 * library's font chooser (mode 1 from the menu and the attributes dialog,
 * 2 from the style-tag dialogs). */
int32_t get_font(struct WindowHandle *parent, struct LayoutElement *element, struct TextAttributes *record,
                 uint16_t mode);
int32_t get_fontsize(struct WindowHandle *parent, struct LayoutElement *element, struct TextAttributes *record);
int32_t sizeset_callback(struct WinMsg *message);
int32_t get_style(struct WindowHandle *parent, struct LayoutElement *element, struct TextAttributes *record);
int32_t style_callback(struct WinMsg *message);
int32_t get_italicstyle(struct WindowHandle *parent, struct LayoutElement *element, struct TextAttributes *record);
int32_t get_underlinestyle(struct WindowHandle *parent, struct LayoutElement *element, struct TextAttributes *record);
int32_t get_outlinestyle(struct WindowHandle *parent, struct LayoutElement *element, struct TextAttributes *record);
int32_t get_shadowstyle(struct WindowHandle *parent, struct LayoutElement *element, struct TextAttributes *record);
int32_t get_reversestyle(struct WindowHandle *parent, struct LayoutElement *element, struct TextAttributes *record);
int32_t get_smallcapsstyle(struct WindowHandle *parent, struct LayoutElement *element, struct TextAttributes *record);
int32_t get_superscriptstyle(struct WindowHandle *parent, struct LayoutElement *element, struct TextAttributes *record);
int32_t get_subscriptstyle(struct WindowHandle *parent, struct LayoutElement *element, struct TextAttributes *record);
int32_t get_textattributes(struct WindowHandle *parent, struct LayoutElement *element, struct TextAttributes *record);
void update_attribute(struct WindowHandle *requester);
void read_attribute(struct WindowHandle *requester);
int32_t textattr_callback(struct WinMsg *message);

/* The paragraph dialogs the attribute and style dialogs open on their
 * record; the same contract. get_tabruler's switch is 1 from the menu. */
int32_t get_paragraphformat(struct WindowHandle *parent, struct LayoutElement *element, struct TextAttributes *record);
int32_t get_tabruler(struct WindowHandle *parent, struct LayoutElement *element, struct TextAttributes *record,
                     int16_t menu);
int32_t get_leading(struct WindowHandle *parent, struct LayoutElement *element, struct TextAttributes *record);
int32_t get_tracking(struct WindowHandle *parent, struct LayoutElement *element, struct TextAttributes *record);
int32_t get_hyphenation(struct WindowHandle *parent, struct LayoutElement *element, struct TextAttributes *record);
int32_t get_kerning(struct WindowHandle *parent, struct LayoutElement *element, struct TextAttributes *record);
int32_t get_paragraphrules(struct WindowHandle *parent, struct LayoutElement *element, struct TextAttributes *record);
/* The callbacks of the leading, paragraph format and rules requesters; their
 * user data is the dialog's record. */
int32_t leading_callback(struct WinMsg *message);
int32_t paragraphformat_callback(struct WinMsg *message);
int32_t paragraphrules_callback(struct WinMsg *message);
int32_t tabs_callback(struct WinMsg *message);
int32_t hyphenation_callback(struct WinMsg *message);
int32_t kern_callback(struct WinMsg *message);

/* The indent steps' grid: the stop before and after a position, from the
 * record's tab stops in record order and the multiples of its default
 * interval, a point around the position left out. With an interval of 0
 * only the tab stops are taken. */
COORD getnexttableft(const struct TextAttributes *record, COORD position);
COORD getnexttabright(const struct TextAttributes *record, COORD position);

/* Hyphenation words: a handle of a 32-bit length and the word's items, a
 * VNUM a character and a TEXT_HYPHEN command with its rating before the
 * character after each point. build_hyphenword reads tilde notation (k
 * tildes rating k - 1, a tilde with digits their number), with marks 0
 * dropping the points; NULL for a word of no characters, of items over 256
 * bytes or, with marks, of a rating over 16,383. build_displayword writes
 * a word back in tilde notation, freed with TV_MFree; NULL when it does not
 * convert or exceeds 1,023 bytes. */
MHandle build_hyphenword(const char *text, int16_t marks);
char *build_displayword(MHandle word);
int32_t definehyphenation_callback(struct WinMsg *message);

/* The text sample of the style dialogs: a line of `text` in the record's
 * attributes, drawn into drawing control `id` at the height of the control
 * inside a margin of two pixels and full width, on the pen that keeps the
 * text visible; an empty text only clears the control. The output is
 * opened on the first call and kept in *output for the caller to close.
 * The record keeps its own size and width. VLM_GetTextBackgroundPen:
 * 0xFFFFFF (white) or 0 (black) for the record's text colour. */
void update_textsample(struct WindowHandle *requester, uint16_t id, const char *text, struct TextAttributes *record,
                       struct TVD_Output **output);
uint32_t VLM_GetTextBackgroundPen(const struct TextAttributes *record);
}  // extern "C"

namespace talvenor::vlm {
/* Where a sample of a control `height` pixels high at `resolution` dots per
 * inch draws: its type size, and its baseline in pixels below the inner
 * top. */
struct TextSampleGeometry {
  COORD typeSize;
  int32_t baseline;
};
TextSampleGeometry textSampleGeometry(int32_t height, int32_t resolution);

/* The style check boxes the attribute, type style and style-tag dialogs
 * share (20 normal, 22 to 34 the styles, 36 superscript, 38 subscript;
 * 0 off, 1 on, 2 undefined): shown from the record, read back into it (an
 * undefined box marks its style mixed), and the boxes a change excludes:
 * normal on turns every style off, a style on turns normal off,
 * superscript and subscript turn each other off; with `undefinedSpreads`
 * an undefined normal makes every style undefined and an undefined script
 * box the other. styleButton runs the style dialog of a button (25 to 39,
 * odd) on the record; false for any other control. */
/* The words of a hyphenation word list: split at tabs, spaces, carriage
 * returns and line feeds, ended by a zero byte; words over 255 bytes are
 * left out. */
std::vector<std::string> hyphenationListWords(std::string_view text);

void showStyleBoxes(struct WindowHandle *requester, const struct TextAttributes &record);
void readStyleBoxes(struct WindowHandle *requester, struct TextAttributes &record);
void styleBoxEvent(struct WindowHandle *requester, uint16_t id, uintptr_t state, bool undefinedSpreads);
bool styleButton(uint16_t id, struct WindowHandle *requester, struct LayoutElement *element,
                 struct TextAttributes &record);
/* What the type and paragraph dialogs do with a control: its text, the
 * item its pop-up shows (0 the first), whether it may be used, and
 * hundredths shown as a percentage. */
void setControlText(struct WindowHandle *requester, uint16_t id, const char *text);
int32_t controlItem(struct WindowHandle *requester, uint16_t id);
void showControlItem(struct WindowHandle *requester, uint16_t id, int32_t item);
void enableControl(struct WindowHandle *requester, uint16_t id, bool on);
void showControlPercent(struct WindowHandle *requester, uint16_t id, int32_t hundredths);
}  // namespace talvenor::vlm

#endif
