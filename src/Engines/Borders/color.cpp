// The colours of a border object: the colour strings an object keeps, the
// record they are parsed into for editing, the colour words of scripts and
// the colour pop-ups of requesters.
#include <algorithm>
#include <cstring>

#include "borders.h"

namespace talvenor::borders {

namespace {

constexpr uint32_t kStyleReference = 4;
constexpr uint32_t kFillCode = 102;
constexpr uint32_t kFillStyle = 103;
constexpr uint32_t kFillPattern = 104;
constexpr uint32_t kDefinition = 111;
constexpr uint32_t kStyleTint = 112;
// 100% in hundredths of a percent, the unit of tints and colour components here; percent()
// produces the same scale.
constexpr uint16_t kFull = 10000;

// A counted name as the host's style functions take it.
struct Name {
  // Handed to the host cast to a VStr, and read back from one, so the order and size of these
  // fields must match that type.
  uint32_t length;
  // Must hold at least as many bytes as the name field of BorderColor, since up to that field's
  // full size is copied in.
  uint8_t text[72];
};

// Reads numbers and blocks of one payload, never past its end: a number
// missing reads as 0.
class Reader {
 public:
  // The remaining count is signed, as the host's number functions take it, so a length beyond
  // INT32_MAX is cut to fit.
  Reader(const uint8_t *bytes, uint32_t length)
      : cursor_(bytes), remaining_(static_cast<int32_t>(std::min<uint32_t>(length, INT32_MAX))) {}
  uint32_t vnum() {
    uint32_t value = 0;
    TV_GetVNumL(&cursor_, &remaining_, &value);
    return value;
  }
  int32_t svnum() {
    int32_t value = 0;
    TV_GetSVNumL(&cursor_, &remaining_, &value);
    return value;
  }
  // A length-prefixed block, cut at the end of the payload.
  std::pair<const uint8_t *, uint32_t> block() {
    const uint32_t length = std::min<uint32_t>(vnum(), static_cast<uint32_t>(remaining_));
    const uint8_t *start = cursor_;
    cursor_ += length;
    remaining_ -= static_cast<int32_t>(length);
    return {start, length};
  }
  bool empty() const { return remaining_ <= 0; }
  // The next item: a character (skipped by the caller) or a command with
  // its payload.
  bool item(uint32_t &code, Reader &payload) {
    // Of the four header numbers the first tells a character from a command, the second is the
    // command's code and the fourth the length of its payload.
    uint32_t header[4] = {};
    if (remaining_ <= 0 || TV_GetVNumArray(&cursor_, &remaining_, header) == 0) return false;
    if (header[0] != 0) {
      code = 0;
      // A character gets code 0 and an empty payload; parse() has no case for 0 and so passes over
      // it.
      payload = Reader(nullptr, 0);
      return true;
    }
    code = header[1];
    // A payload length that claims more than is left is cut to the rest, so a damaged string
    // cannot lead the reader past its end.
    const uint32_t length = std::min<uint32_t>(header[3], static_cast<uint32_t>(remaining_));
    payload = Reader(cursor_, length);
    // Steps over the whole payload at once, so the next item is found even if the payload is read
    // only in part or not at all.
    cursor_ += length;
    remaining_ -= static_cast<int32_t>(length);
    return true;
  }

 private:
  const uint8_t *cursor_;
  int32_t remaining_;
};

// Saturates where a plain cast would wrap: 70000 becomes 65535 and not 4464.
uint16_t word16(uint32_t value) { return static_cast<uint16_t>(std::min<uint32_t>(value, 0xFFFF)); }

// Native text to VNUM characters; plain ASCII when the character sets are
// not there.
uint32_t toUnicode(apphandle app, const char *text, uint8_t *out, uint32_t size) {
  int32_t length = 0;
  // The host's length is limited to the buffer size, so callers can use the result as a count of
  // valid bytes.
  if (TV_NativeToUnicodeBuffer(app, out, static_cast<int32_t>(size), &length, text, 0) && length >= 0)
    return static_cast<uint32_t>(std::min<int32_t>(length, static_cast<int32_t>(size)));
  uint32_t used = 0;
  for (const char *c = text; *c; ++c) {
    uint8_t encoded[VNUM_MAXBYTES];
    const auto n = static_cast<uint32_t>(TV_MakeVNUM(encoded, static_cast<uint8_t>(*c)));
    // Stops before a character that does not fit whole, so the output never ends in half a number.
    if (used + n > size) break;
    std::memcpy(out + used, encoded, n);
    used += n;
  }
  return used;
}

// Cuts VNUM characters at a whole character within `size` bytes.
uint32_t wholeCharacters(const uint8_t *text, uint32_t length, uint32_t size) {
  const uint8_t *cursor = text;
  // Looks at no more than `size` bytes. Of a name of 80 bytes cut to 72, a two-byte character that
  // starts at byte 71 is dropped and 71 is returned.
  int32_t remaining = static_cast<int32_t>(std::min(length, size));
  uint32_t kept = 0;
  while (remaining > 0) {
    const uint8_t *before = cursor;
    if (!TV_SkipVNum(&cursor, &remaining)) break;
    kept += static_cast<uint32_t>(cursor - before);
  }
  return kept;
}

void toNative(apphandle app, const uint8_t *text, uint32_t length, char *out, uint32_t size) {
  // `size` must be at least 1, because the last byte is set to 0 at the end whichever way the text
  // was converted.
  std::memset(out, 0, size);
  if (!TV_UnicodeToNativeBuffer(app, out, static_cast<int32_t>(size), text, static_cast<int32_t>(length), 0)) {
    // No character sets: ASCII characters pass, others are dropped.
    Reader reader(text, length);
    uint32_t used = 0;
    while (!reader.empty() && used + 1 < size) {
      const uint32_t c = reader.vnum();
      if (c && c < 0x80) out[used++] = static_cast<char>(c);
    }
  }
  out[size - 1] = 0;
}

// Declared ahead because styleReference and parse call each other.
void parse(apphandle app, Object *context, BorderColor *record, const uint8_t *data, uint32_t length, int depth);

void styleReference(apphandle app, Object *context, BorderColor *record, Reader payload, int depth) {
  const auto [name, length] = payload.block();
  // The name is cut at a whole character so that the stored bytes remain readable as numbers.
  record->namelength = wholeCharacters(name, length, sizeof record->name);
  std::memcpy(record->name, name, record->namelength);
  record->flags = static_cast<uint8_t>((record->flags | kColorStyle) & ~kColorCustom);
  // Without a context object only the name is taken and the style is not looked up. The depth test
  // ends the search when styles refer to one another in a circle.
  if (!context || depth + 1 >= kColorDepth) return;
  Name lookup{record->namelength, {}};
  std::memcpy(lookup.text, record->name, record->namelength);
  void *tag = TVO_SearchTag(app, context, reinterpret_cast<const VStr *>(&lookup));
  if (!tag) return;
  MHandle stored = TV_MHAlloc(app, 0, 0);
  if (!stored) return;
  uint16_t kind = 0, flags = 0;
  VStr *tagName = nullptr, *next = nullptr;
  uint32_t storedLength = 0;
  if (TVO_GetTagData(app, tag, &kind, &flags, &tagName, &next, stored, &storedLength)) {
    const uint8_t saved = record->flags;
    // Reads the style's own definition into the same record, so that besides the name it also
    // holds the model and values the style stands for.
    parse(app, context, record, static_cast<const uint8_t *>(stored->data),
          static_cast<uint32_t>(std::min<size_t>(storedLength, stored->size)), depth + 1);
    // Parsing a style's definition marks the record as custom. The saved flags put it back to a
    // reference by name, which is what the object's string contains.
    record->flags = saved;
  }
  TV_MHFree(stored);
}

// Reads the fields in exactly the order buildDefinition writes them: flags, process values, tint,
// model and then the model's own values. A change to one needs the same change in the other.
void definition(apphandle app, BorderColor *record, Reader p) {
  record->flags = static_cast<uint8_t>((record->flags & ~kColorStyle) | kColorCustom);
  const uint32_t flags = p.vnum();
  // Bit 0 is overprint and bit 1 spot, so flags of 3 turn on both.
  record->overprint = flags & 1;
  record->spot = (flags >> 1) & 1;
  for (uint16_t &value : record->process) value = word16(p.vnum());
  record->tint = word16(p.vnum());
  record->model = word16(p.vnum());
  int32_t *values = record->values;
  switch (record->model) {
    // Black and white carry no value in the string, so the fixed one is filled in here.
    case kModelBlack: values[0] = kFull; break;
    case kModelWhite: values[0] = 0; break;
    case kModelGray: values[0] = static_cast<int32_t>(p.vnum()); break;
    case kModelRGB:
      for (int i = 0; i < 3; ++i) values[i] = static_cast<int32_t>(p.vnum());
      break;
    case kModelHLS:
    case kModelHSV:
      // The first value of HLS and HSV is stored signed, the other two unsigned.
      values[0] = p.svnum();
      values[1] = static_cast<int32_t>(p.vnum());
      values[2] = static_cast<int32_t>(p.vnum());
      break;
    case kModelCMYK:
      for (int i = 0; i < 4; ++i) values[i] = static_cast<int32_t>(p.vnum());
      break;
    case kModelLibrary: {
      const auto [library, libraryLength] = p.block();
      const auto [colour, colourLength] = p.block();
      toNative(app, library, libraryLength, record->names.library, sizeof record->names.library);
      toNative(app, colour, colourLength, record->names.colour, sizeof record->names.colour);
      break;
    }
    default: break;
  }
}

// Later items overwrite what earlier ones set, and fields that no item mentions keep their value.
// Callers that need a complete record therefore fill it with DefaultColorEdit first.
void parse(apphandle app, Object *context, BorderColor *record, const uint8_t *data, uint32_t length, int depth) {
  if (!data || depth >= kColorDepth) return;
  Reader items(data, length);
  uint32_t code = 0;
  Reader payload(nullptr, 0);
  while (items.item(code, payload)) {
    switch (code) {
      case kStyleReference: styleReference(app, context, record, payload, depth); break;
      case kFillCode:
        // A first number of 0 means no nested block is read, and the colour in the record stays as
        // it is.
        if (payload.vnum() != 0) {
          const auto [block, size] = payload.block();
          parse(app, context, record, block, size, depth + 1);
        }
        break;
      case kDefinition: definition(app, record, payload); break;
      case kStyleTint: record->styletint = word16(payload.vnum()); break;
      default: break;
    }
  }
}

void numberCommand(CommandStringBuilder *b, uint32_t code, uint32_t value) {
  TV_StartCommand(b, code, 0);
  TV_AddCommandVNUM(b, value);
  TV_EndCommand(b);
}

// Writes the length in front of the bytes, the form that Reader::block() expects.
void nameBlock(CommandStringBuilder *b, const void *bytes, uint32_t length) {
  TV_StartCommandLen(b);
  TV_AddCommandDATA(b, bytes, length);
  TV_EndCommandLen(b);
}

void buildDefinition(apphandle app, CommandStringBuilder *b, const BorderColor *record) {
  TV_StartCommand(b, kDefinition, 0);
  // Spot alone gives 2, overprint alone 1 and both together 3.
  TV_AddCommandVNUM(b, 2u * (record->spot ? 1u : 0u) + (record->overprint ? 1u : 0u));
  for (uint16_t value : record->process) TV_AddCommandVNUM(b, value);
  TV_AddCommandVNUM(b, record->tint);
  TV_AddCommandVNUM(b, record->model);
  const int32_t *values = record->values;
  auto unsignedValues = [&](int count) {
    // These values are written as unsigned numbers, so a negative one is raised to 0; otherwise it
    // would turn into a huge one.
    for (int i = 0; i < count; ++i) TV_AddCommandVNUM(b, static_cast<uint32_t>(std::max(values[i], 0)));
  };
  switch (record->model) {
    case kModelGray: unsignedValues(1); break;
    case kModelRGB: unsignedValues(3); break;
    case kModelHLS:
    case kModelHSV:
      TV_AddCommandSVNUM(b, values[0]);
      TV_AddCommandVNUM(b, static_cast<uint32_t>(std::max(values[1], 0)));
      TV_AddCommandVNUM(b, static_cast<uint32_t>(std::max(values[2], 0)));
      break;
    case kModelCMYK: unsignedValues(4); break;
    case kModelLibrary: {
      // One byte longer than the fields and filled with zeros, so that a name which uses its whole
      // field is still terminated.
      char library[sizeof record->names.library + 1] = {}, colour[sizeof record->names.colour + 1] = {};
      std::memcpy(library, record->names.library, sizeof record->names.library);
      std::memcpy(colour, record->names.colour, sizeof record->names.colour);
      uint8_t text[128];
      // The buffer can serve both names because the first one is already in the command string
      // when the second is converted.
      nameBlock(b, text, toUnicode(app, library, text, sizeof text));
      nameBlock(b, text, toUnicode(app, colour, text, sizeof text));
      break;
    }
    default: break;
  }
  TV_EndCommand(b);
}

bool isWord(const char *word, const char *keyword) { return word && TV_stricmp(word, keyword) == 0; }

// Starts at word 0 and answers -1 when the word is absent, unlike keyword() in cmd.cpp, where 0
// means absent.
int findWord(int32_t argc, char **argv, const char *keyword) {
  for (int32_t i = 0; i < argc; ++i)
    if (isWord(argv[i], keyword)) return i;
  return -1;
}

// Gives hundredths of a percent, so "12.5" becomes 1250.
int32_t percent(const char *text) { return TV_AtoD(text, 100, nullptr, nullptr); }

uint16_t tinted(int64_t value, int64_t tint) {
  // Multiplies in 64 bits before dividing: 5000 at a tint of 5000 gives 2500. The clamp keeps the
  // result in 16 bits for negative or very large input.
  return static_cast<uint16_t>(std::clamp<int64_t>(value * tint / kFull, 0, 0xFFFF));
}

// The CUSTOM words from the model word at `at`; false when the model is
// not one the words describe or a value is missing.
bool customWords(BorderColor *record, int32_t argc, char **argv, int at, int32_t tint) {
  const char *model = argv[at];
  // Counts the words after the model word. Each model checks it before reading its values, so a
  // short command is refused with the model untouched.
  const int32_t left = argc - at - 1;
  char **values = argv + at + 1;
  uint16_t cmyk[4] = {};
  if (isWord(model, "BLACK")) {
    record->model = kModelBlack;
    record->values[0] = kFull;
    // Black has no components of its own, so the tint itself becomes the fourth process value.
    const uint16_t process[4] = {0, 0, 0, word16(static_cast<uint32_t>(std::max(tint, 0)))};
    std::memcpy(record->process, process, sizeof process);
    return true;
  }
  if (isWord(model, "WHITE")) {
    record->model = kModelWhite;
    record->values[0] = 0;
    std::memset(record->process, 0, sizeof record->process);
    return true;
  }
  if (isWord(model, "GRAY") && left >= 1) {
    record->model = kModelGray;
    record->values[0] = percent(values[0]);
    // Gray prints in the fourth process value only: GRAY 50 with a tint of 50% gives 2500.
    const uint16_t process[4] = {0, 0, 0, tinted(record->values[0], tint)};
    std::memcpy(record->process, process, sizeof process);
    return true;
  }
  if (isWord(model, "CMYK") && left >= 4) {
    record->model = kModelCMYK;
    for (int i = 0; i < 4; ++i) {
      record->values[i] = percent(values[i]);
      record->process[i] = tinted(record->values[i], tint);
    }
    return true;
  }
  // Expects `cmyk` to hold the converted colour, so the conversion has to run before this is
  // called. The tint goes into the process values only; record->values keeps the numbers as given.
  auto fromModel = [&](uint16_t m) {
    record->model = m;
    for (int i = 0; i < 4; ++i) record->process[i] = tinted(cmyk[i], tint);
    return true;
  };
  // Clamps before narrowing, so a negative component becomes 0 and does not wrap to a large one.
  auto component = [](int32_t v) { return static_cast<uint16_t>(std::clamp<int32_t>(v, 0, 0xFFFF)); };
  if (isWord(model, "RGB") && left >= 3) {
    for (int i = 0; i < 3; ++i) record->values[i] = percent(values[i]);
    TVD_RGBtoCMYK(component(record->values[0]), component(record->values[1]), component(record->values[2]), &cmyk[0],
                  &cmyk[1], &cmyk[2], &cmyk[3]);
    return fromModel(kModelRGB);
  }
  if ((isWord(model, "HSV") || isWord(model, "HLS")) && left >= 3) {
    // The first value is an angle in thousandths of a degree and may be negative, so it skips the
    // clamp that the two percentages get.
    record->values[0] = TV_AtoD(values[0], 1000, nullptr, nullptr);
    record->values[1] = percent(values[1]);
    record->values[2] = percent(values[2]);
    const bool hsv = isWord(model, "HSV");
    (hsv ? TVD_HSVtoCMYK : TVD_HLStoCMYK)(record->values[0], component(record->values[1]), component(record->values[2]),
                                          &cmyk[0], &cmyk[1], &cmyk[2], &cmyk[3]);
    return fromModel(hsv ? kModelHSV : kModelHLS);
  }
  return false;
}

}  // namespace

// ------------------------------------------------------------ records

void DefaultColorEdit(apphandle app, BorderColor *record) {
  // Sets up full black twice, as a reference to the style "Black" and as CMYK values, so that the
  // record can be written in either form.
  std::memset(record, 0, sizeof *record);
  record->flags = kColorStyle;
  record->namelength = toUnicode(app, "Black", record->name, sizeof record->name);
  record->styletint = kFull;
  record->model = kModelCMYK;
  record->values[3] = kFull;
  record->process[3] = kFull;
  record->tint = kFull;
}

void ParseColorEdit(apphandle app, Object *context, BorderColor *record, const uint8_t *data, uint32_t length) {
  if (record) parse(app, context, record, data, length, 0);
}

// The bytes returned belong to the caller, who frees them with TV_MFree. On failure the result is
// null and the length 0.
uint8_t *BuildColorEdit(apphandle app, const BorderColor *record, uint32_t *length, int16_t colouronly) {
  if (length) *length = 0;
  if (!record) return nullptr;
  CommandStringBuilder *b = TV_BeginCommandString();
  if (!b) return nullptr;
  // The complete form adds fill style and pattern, and below it spells the colour out as a
  // definition even when the record refers to a style.
  if (!colouronly) {
    numberCommand(b, kFillStyle, 1);
    numberCommand(b, kFillPattern, 1);
  }
  TV_StartCommand(b, kFillCode, 0);
  TV_AddCommandVNUM(b, 1);
  TV_StartCommandLen(b);
  if ((record->flags & kColorCustom) || !colouronly) {
    buildDefinition(app, b, record);
  } else {
    TV_StartCommand(b, kStyleReference, 0);
    nameBlock(b, record->name, std::min<uint32_t>(record->namelength, sizeof record->name));
    TV_EndCommand(b);
  }
  // Written after the reference or definition. As parse() goes through items in order, this tint
  // is the last one applied when the string is read back.
  numberCommand(b, kStyleTint, record->styletint);
  TV_EndCommandLen(b);
  TV_EndCommand(b);
  uint32_t made = 0;
  uint8_t *bytes = TV_EndCommandString(b, &made);
  if (bytes && length) *length = made;
  return bytes;
}

// ------------------------------------------------------- colour words

int32_t parsebordercolor(apphandle app, BorderInstance *, int32_t argc, char **argv, Object *object, uint8_t **string,
                         uint32_t *length) {
  auto *record = static_cast<BorderColor *>(TV_MAlloc(app, sizeof(BorderColor)));
  // Without memory the colour stays as it is.
  if (!record) return 1;
  // Starts from the defaults and lays the current colour over them, so that parts the words do not
  // mention keep their present value.
  DefaultColorEdit(app, record);
  ParseColorEdit(app, object, record, *string, *length);
  const int style = findWord(argc, argv, "STYLE");
  const int custom = findWord(argc, argv, "CUSTOM");
  // STYLE wins when both words are given. A STYLE without a name after it is ignored, and CUSTOM
  // is then tried.
  if (style >= 0 && style + 1 < argc) {
    record->namelength = wholeCharacters(record->name, toUnicode(app, argv[style + 1], record->name, 63), 63);
    record->flags = static_cast<uint8_t>((record->flags | kColorStyle) & ~kColorCustom);
  } else if (custom >= 0 && custom + 1 < argc) {
    // These two are switched off when their word is missing; they are not carried over from the
    // old colour. A missing TINT likewise means 100%.
    record->overprint = findWord(argc, argv, "OVERPRINT") >= 0 ? 1 : 0;
    record->spot = findWord(argc, argv, "SPOT") >= 0 ? 1 : 0;
    const int tintAt = findWord(argc, argv, "TINT");
    const int32_t tint = tintAt >= 0 && tintAt + 1 < argc ? percent(argv[tintAt + 1]) : kFull;
    record->tint = word16(static_cast<uint32_t>(std::max(tint, 0)));
    // If the model words cannot be understood, the record keeps its kind, style or custom.
    if (customWords(record, argc, argv, custom + 1, tint))
      record->flags = static_cast<uint8_t>((record->flags & ~kColorStyle) | kColorCustom);
  }
  // Separate from TINT and applied with either kind of colour, or on its own to change just the
  // style tint.
  const int styleTint = findWord(argc, argv, "STYLETINT");
  if (styleTint >= 0 && styleTint + 1 < argc)
    record->styletint = word16(static_cast<uint32_t>(std::max(percent(argv[styleTint + 1]), 0)));
  // The new string is made before the old one goes: a colour that cannot
  // be built keeps what it had.
  uint32_t built = 0;
  uint8_t *bytes = BuildColorEdit(app, record, &built, 1);
  TV_MFree(record);
  if (!bytes) return 0;
  // The object owns its string, so the old one is freed at the moment the new one takes over.
  TV_MFree(*string);
  *string = bytes;
  *length = built;
  return 1;
}

// Appends a scaled number as one word: 1250 at a scale of 100 stands for 12.5 and is followed by
// the suffix.
int32_t XK_AddCmdDec(MacroCmd *command, int32_t value, int32_t scale, const char *suffix) {
  char text[64];
  TV_DtoA(value, static_cast<uint16_t>(scale), suffix, text);
  return TV_AddCmdStr(command, text);
}

// Turns a record into command words, the reverse of parsebordercolor: STYLE with a name, or CUSTOM
// with the model, its values and the SPOT, OVERPRINT and TINT settings. STYLETINT follows in both
// cases.
int32_t apply_setcolor(BorderInstance *instance, MacroCmd *command, const BorderColor *record) {
  apphandle app = instance ? instance->application : nullptr;
  auto word = [&](const char *text) { TV_AddCmdStr(command, text); };
  auto pct = [&](int32_t value) { XK_AddCmdDec(command, value, 100, "%"); };
  if (record->flags & kColorStyle) {
    word("STYLE");
    char name[256];
    toNative(app, record->name, std::min<uint32_t>(record->namelength, sizeof record->name), name, sizeof name);
    word(name);
  } else {
    word("CUSTOM");
    const int32_t *v = record->values;
    switch (record->model) {
      case kModelBlack: word("BLACK"); break;
      case kModelWhite: word("WHITE"); break;
      case kModelGray:
        // The two ends of the gray scale are recorded as WHITE and BLACK; only values in between
        // become GRAY with a percentage.
        if (v[0] == 0)
          word("WHITE");
        else if (v[0] == kFull)
          word("BLACK");
        else
          word("GRAY"), pct(v[0]);
        break;
      case kModelRGB:
        word("RGB");
        for (int i = 0; i < 3; ++i) pct(v[i]);
        break;
      case kModelHLS:
      case kModelHSV: {
        word(record->model == kModelHLS ? "HLS" : "HSV");
        // Without a module or a string for the degree sign the number is written with no suffix.
        const char *degree =
            instance && instance->moduleapp ? TV_GetString(instance->moduleapp, kStringTable, kDegreeString) : "";
        XK_AddCmdDec(command, v[0], 1000, degree ? degree : "");
        pct(v[1]);
        pct(v[2]);
        break;
      }
      case kModelCMYK:
        word("CMYK");
        for (int i = 0; i < 4; ++i) pct(v[i]);
        break;
      case kModelLibrary: {
        word("LIBRARY");
        char library[sizeof record->names.library + 1] = {}, colour[sizeof record->names.colour + 1] = {};
        std::memcpy(library, record->names.library, sizeof record->names.library);
        std::memcpy(colour, record->names.colour, sizeof record->names.colour);
        word(library);
        word(colour);
        break;
      }
      default: break;
    }
    word(record->spot ? "SPOT" : "PROCESS");
    word(record->overprint ? "OVERPRINT" : "KNOCKOUT");
    word("TINT");
    pct(record->tint);
  }
  word("STYLETINT");
  pct(record->styletint);
  return 1;
}

// ------------------------------------------------------- colour pop-ups

int32_t remove_linefill_color(BorderInstance *instance, WindowHandle *requester, List *styles, BorderColor *record,
                              uint16_t control) {
  apphandle app = instance ? instance->application : nullptr;
  // Reading the control replaces an earlier "none" state, so the flag for it is cleared first.
  record->popupflags = 0;
  const auto index = static_cast<int32_t>(TV_GetReqObjAttr(requester, control, CTRLATTR_Current));
  void *node = styles && index >= 0 ? TV_FindNodePos(styles, index) : nullptr;
  void *tag = node ? reinterpret_cast<void *>(TV_GetNodeAttr(node, NODEATTR_UserData)) : nullptr;
  // No selection, or a row that carries no style, means a custom colour. The values already in the
  // record stay as they are.
  if (!tag) {
    record->flags = static_cast<uint8_t>((record->flags & ~kColorStyle) | kColorCustom);
    return 1;
  }
  MHandle stored = TV_MHAlloc(app, 0, 0);
  uint16_t kind = 0, flags = 0;
  VStr *name = nullptr, *next = nullptr;
  uint32_t length = 0;
  if (stored && TVO_GetTagData(app, tag, &kind, &flags, &name, &next, stored, &length)) {
    if (name) {
      const auto *counted = reinterpret_cast<const Name *>(name);
      // The name is taken from the style itself, cut at a whole character to fit the record.
      record->namelength = wholeCharacters(counted->text, counted->length, sizeof record->name);
      std::memcpy(record->name, counted->text, record->namelength);
    }
    // The null context keeps styles named inside this one from being looked up. Parsing starts at
    // depth 1 because the style itself counts as one level.
    parse(app, nullptr, record, static_cast<const uint8_t *>(stored->data),
          static_cast<uint32_t>(std::min<size_t>(length, stored->size)), 1);
  }
  TV_MHFree(stored);
  // Set last, because parsing the style's definition will have marked the record as custom.
  record->flags = static_cast<uint8_t>((record->flags | kColorStyle) & ~kColorCustom);
  return 1;
}

int32_t install_linefill_color(BorderInstance *instance, WindowHandle *requester, List *styles, BorderColor *record,
                               uint16_t control) {
  apphandle app = instance ? instance->application : nullptr;
  int16_t entry = -1;
  if (record->popupflags & kColorNone) {
    entry = TVO_NoCurrentStyle(app, styles);
  } else {
    // A custom colour is passed as a name of length 0, so no style name is given to the host for
    // the selection.
    Name name{0, {}};
    if (record->flags & kColorStyle) {
      name.length = std::min<uint32_t>(record->namelength, sizeof record->name);
      std::memcpy(name.text, record->name, name.length);
    }
    entry = TVO_SetCurrentStyle(app, styles, reinterpret_cast<const VStr *>(&name), 0);
  }
  TV_SetReqObjAttr(requester, control, CTRLATTR_Current, static_cast<intptr_t>(entry), TAG_END);
  return 1;
}

int32_t edit_linefill_color(BorderInstance *instance, WindowHandle *requester, List *styles, BorderColor *record,
                            uint16_t control) {
  apphandle app = instance ? instance->application : nullptr;
  // Brings the record up to date with the pop-up before the editor opens. This changes the record
  // even if the user then cancels.
  remove_linefill_color(instance, requester, styles, record, control);
  uint32_t length = 0;
  uint8_t *bytes = BuildColorEdit(app, record, &length, 1);
  // The editor works on a memory handle and reports the new length, so the built string is moved
  // into one and freed.
  MHandle edited = bytes ? TV_MHAlloc(app, length, 0) : nullptr;
  if (edited) std::memcpy(edited->data, bytes, length);
  TV_MFree(bytes);
  if (!edited) return 0;
  int32_t answer = 0;
  if (TVO_EditColor(app, instance ? instance->edited : nullptr, edited, &length)) {
    // Starts again from the defaults, so that nothing of the old colour is left in fields the
    // edited string does not mention.
    DefaultColorEdit(app, record);
    ParseColorEdit(app, instance ? instance->edited : nullptr, record, static_cast<const uint8_t *>(edited->data),
                   static_cast<uint32_t>(std::min<size_t>(length, edited->size)));
    // The edited colour may be another style or a custom one, so the pop-up is set to match the
    // record again.
    install_linefill_color(instance, requester, styles, record, control);
    answer = 1;
  }
  TV_MHFree(edited);
  return answer;
}

}  // namespace talvenor::borders
