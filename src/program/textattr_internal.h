/* textattr_internal.h: the text commands and the attribute record.
 *
 * A text stream interleaves characters with numbered text commands; the
 * numbers below are stored in documents and written by plug-ins, so every
 * one is binding. The attribute record holds every character and paragraph
 * attribute in force at one place of a text: walks over a stream carry one
 * and change it command by command.
 */
#ifndef VELLUMET_TEXTATTR_INTERNAL_H
#define VELLUMET_TEXTATTR_INTERNAL_H

extern "C" {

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

struct FormatStruct;
struct PositionStruct;
struct StyleTag;
struct LayoutElement;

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
  Writer &name(const VStr64 &text) { return data(text.text, text.length < VSTR_NAMESIZE ? text.length : VSTR_NAMESIZE); }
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

#endif
