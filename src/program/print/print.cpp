// Print settings: the program's defaults and every document's own copy,
// changed by SetPrintDefaults and by the PRINTDEFAULTS preference, and the
// print data a document file keeps of them.
#include "print/print.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "files/files.h"
#include "prefs/prefs.h"
#include "styles/styles.h"

namespace {

// Case does not matter, and a missing word matches nothing, so what after() returns can be passed
// in unchecked.
bool is(const char *word, const char *keyword) { return word && TV_stricmp(word, keyword) == 0; }

// The n-th word after a keyword that has n words after it; NULL else.
const char *after(int32_t argc, char **argv, const char *keyword, int32_t n = 1) {
  // TV_FindArg gives the keyword's index, and 0 counts as not found. With four words and PAGERANGE
  // at index 1, n = 2 gives the word at index 3, while n = 3 would reach index 4 and gives NULL.
  const int32_t at = TV_FindArg(argc, argv, keyword);
  return at && at + n < argc ? argv[at + n] : nullptr;
}

// A distance from a script is read in the ruler unit, or in hunit when runit is 0.
COORD relative(const char *word) { return TV_AtoC(word, gd->runit ? gd->runit : gd->hunit, nullptr, nullptr); }

void setText(char (&field)[PRINT_RANGESIZE], const char *text) { TV_strncpy(field, text, PRINT_RANGESIZE - 1); }

// Replaces the owned path. The old string is freed first, so the new path must not be that same
// string. A NULL path clears the field and counts as success; false means the copy could not be
// made, and the field is then NULL.
bool setMergeFile(PrintSettings &settings, const char *path) {
  TV_FreeString(settings.mergefile);
  settings.mergefile = path ? TV_DuplicateString(vlmApp, path) : nullptr;
  return !path || settings.mergefile;
}

// A keyword that takes ON or OFF, tied to the setting it switches by a pointer to member, so that
// one loop in applyWords serves the whole table.
struct Flag {
  const char *keyword;
  uint16_t PrintSettings::*field;
};

const Flag kFlags[] = {
    {"COLLATE", &PrintSettings::collate},       {"PRINTERMARKS", &PrintSettings::printermarks},
    {"MIRROR", &PrintSettings::mirror},         {"NEGATIVE", &PrintSettings::negative},
    {"PICTURES", &PrintSettings::pictures},     {"DRAWINGS", &PrintSettings::drawings},
    {"PRINTBLANK", &PrintSettings::printblank}, {"REVERSEORDER", &PrintSettings::reverseorder},
    {"TILING", &PrintSettings::tiling},
};

// A keyword followed by a distance, and the setting that receives it; applyWords reads the word
// through relative().
struct Distance {
  const char *keyword;
  COORD PrintSettings::*field;
};

const Distance kDistances[] = {
    {"PRINTERMARKSOFFSET", &PrintSettings::markoffset},
    {"PRINTERMARKSLENGTH", &PrintSettings::marklength},
    {"TILINGOVERLAP", &PrintSettings::tilingoverlap},
};

// The position of a word is the value stored in PrintSettings::output, so the order is fixed: the
// default of 1 means COLOR. The table's size also bounds what readPrintCode accepts for kOutput.
const char *const kOutputs[] = {"GRAYSCALE", "COLOR", "SEPARATIONS", "PROCESS", "SPOT"};
const char *const kSides[] = {"BOTH", "ODD", "EVEN"};

// The index of a word in a list of keywords, or -1.
template <size_t N>
int32_t indexOf(const char *word, const char *const (&keywords)[N]) {
  // A NULL word matches no entry and ends in -1, so a keyword that was not given needs no test of
  // its own. Callers must check for -1 before narrowing the result to 16 bits, where it would
  // become 65535.
  for (size_t i = 0; i < N; ++i)
    if (is(word, keywords[i])) return static_cast<int32_t>(i);
  return -1;
}

// SCALE is applied before THUMBNAILS because the thumbnail switch looks at the mode that SCALE
// leaves behind. Any word other than ACTUAL or FULLPAGE is taken as a number and makes the scale a
// custom one.
void applyScale(PrintSettings &settings, int32_t argc, char **argv) {
  if (const char *scale = after(argc, argv, "SCALE")) {
    if (is(scale, "ACTUAL")) {
      settings.scalemode = PRINTSCALE_ACTUAL;
      settings.scale = PRINT_FULLSCALE;
    } else if (is(scale, "FULLPAGE")) {
      settings.scalemode = PRINTSCALE_FULLPAGE;
      settings.scale = PRINT_FULLSCALE;
    } else {
      settings.scalemode = PRINTSCALE_CUSTOM;
      settings.scale = static_cast<uint16_t>(TV_AtoD(scale, 10, nullptr, nullptr));
    }
  }
  const char *thumbnails = after(argc, argv, "THUMBNAILS");
  // Full page wins over thumbnails, whether these words chose it or it was set earlier.
  if (!thumbnails || settings.scalemode == PRINTSCALE_FULLPAGE) return;
  // Turning thumbnails on leaves the scale alone, so turning them off can work out the mode again.
  // After a custom scale other than full size, OFF returns to CUSTOM; with the scale at
  // PRINT_FULLSCALE it returns to ACTUAL.
  if (is(thumbnails, "ON"))
    settings.scalemode = PRINTSCALE_THUMBNAILS;
  else if (is(thumbnails, "OFF"))
    settings.scalemode = settings.scale != PRINT_FULLSCALE ? PRINTSCALE_CUSTOM : PRINTSCALE_ACTUAL;
}

// A mode is taken only when its last number is present, which proves that the ones before it are
// too: SIGNATURE needs three words after it, REPEATING four. A shorter list changes nothing.
// Choosing another mode leaves the numbers of the previous one in the settings.
void applyImposition(PrintSettings &settings, int32_t argc, char **argv) {
  const char *imposition = after(argc, argv, "IMPOSITION");
  if (is(imposition, "NORMAL")) {
    settings.imposition = PRINTIMPOSE_NORMAL;
  } else if (is(imposition, "SIGNATURE") && after(argc, argv, "IMPOSITION", 4)) {
    settings.imposition = PRINTIMPOSE_SIGNATURE;
    settings.signaturefirst = static_cast<uint16_t>(TV_AtoI(after(argc, argv, "IMPOSITION", 2)));
    settings.signaturesecond = static_cast<uint16_t>(TV_AtoI(after(argc, argv, "IMPOSITION", 3)));
    settings.signatureoffset = relative(after(argc, argv, "IMPOSITION", 4));
  } else if (is(imposition, "REPEATING") && after(argc, argv, "IMPOSITION", 5)) {
    settings.imposition = PRINTIMPOSE_REPEATING;
    settings.repeatcolumns = static_cast<uint16_t>(TV_AtoI(after(argc, argv, "IMPOSITION", 2)));
    settings.repeatrows = static_cast<uint16_t>(TV_AtoI(after(argc, argv, "IMPOSITION", 3)));
    settings.repeathgap = relative(after(argc, argv, "IMPOSITION", 4));
    settings.repeatvgap = relative(after(argc, argv, "IMPOSITION", 5));
  }
}

// MAILMERGE ON is followed by its items up to the first other word.
void applyMailMerge(PrintSettings &settings, int32_t argc, char **argv) {
  const int32_t at = TV_FindArg(argc, argv, "MAILMERGE");
  if (!at || at + 1 >= argc) return;
  if (is(argv[at + 1], "OFF")) {
    // Only the switch changes; the merge file and the record range stay for the next ON.
    settings.mailmerge = 0;
    return;
  }
  if (!is(argv[at + 1], "ON")) return;
  settings.mailmerge = 1;
  // The items form one run, unlike the other keywords, which are searched for anywhere. In
  // MAILMERGE ON FILE a.txt FIRSTRECORD 2 COPIES 3 the loop stops at COPIES. Each value is skipped
  // with its keyword, so a file called ASK is still read as a file.
  for (int32_t i = at + 2; i < argc; ++i) {
    if (is(argv[i], "ASK")) {
      // No file name is how the settings say that the file is to be asked for.
      setMergeFile(settings, nullptr);
    } else if (is(argv[i], "FILE") && i + 1 < argc) {
      setMergeFile(settings, argv[++i]);
    } else if (is(argv[i], "FIRSTRECORD") && i + 1 < argc) {
      settings.firstrecord = TV_AtoI(argv[++i]);
    } else if (is(argv[i], "LASTRECORD") && i + 1 < argc) {
      settings.lastrecord = TV_AtoI(argv[++i]);
    } else {
      break;
    }
  }
}

// Applies script words to one set of settings. A setting whose keyword is missing, or whose word
// is not one of the listed choices, keeps its value. The order here is fixed and does not follow
// the order of the words in the script.
void applyWords(PrintSettings &settings, int32_t argc, char **argv) {
  if (const char *copies = after(argc, argv, "COPIES")) settings.copies = static_cast<uint16_t>(TV_AtoI(copies));
  for (const Flag &flag : kFlags) {
    const char *word = after(argc, argv, flag.keyword);
    // A word that is neither ON nor OFF, or none at all, leaves the switch as it is.
    if (is(word, "ON")) settings.*flag.field = 1;
    if (is(word, "OFF")) settings.*flag.field = 0;
  }
  for (const Distance &distance : kDistances)
    if (const char *word = after(argc, argv, distance.keyword)) settings.*distance.field = relative(word);
  if (const int32_t output = indexOf(after(argc, argv, "OUTPUT"), kOutputs); output >= 0)
    settings.output = static_cast<uint16_t>(output);
  applyScale(settings, argc, argv);
  if (const int32_t sides = indexOf(after(argc, argv, "SIDES"), kSides); sides >= 0)
    settings.sides = static_cast<uint16_t>(sides);
  applyImposition(settings, argc, argv);
  applyMailMerge(settings, argc, argv);
}

// Climbs from a chapter or other layout element to the document that holds it; NULL when the
// element is NULL or no document lies above it.
Document *documentOf(LayoutElement *le) {
  while (le && le->node.nodetype != NODETYPE_DOCUMENT) le = static_cast<LayoutElement *>(le->node.parent);
  // The cast relies on the layout element being the first member of Document, so that both have
  // one address.
  return reinterpret_cast<Document *>(le);
}

// Sets the script error and yields the pointer to return in one expression.
Document *noDocument() { return static_cast<Document *>(SetErrorLP(vlmApp, ERR_NODOCUMENT, 0, ERRSTR_NODOCUMENT)); }

// The document the words name, with the range it prints; NULL with the
// script error when there is none.
Document *targetOf(int32_t argc, char **argv) {
  // The first of DOCUMENT, CHAPTER, PAGE and PAGERANGE that has its words decides, and the later
  // ones are not looked at. The range kind is written into the document here, before applyWords
  // touches the other settings.
  if (after(argc, argv, "DOCUMENT")) {
    Document *document = VLM_GetDocument(argc, argv);
    if (document) document->print.rangekind = PRINTRANGE_DOCUMENT;
    return document;
  }
  if (const char *path = after(argc, argv, "CHAPTER")) {
    Document *document = documentOf(getlehandle(path));
    if (!document) return noDocument();
    document->print.rangekind = PRINTRANGE_CHAPTER;
    return document;
  }
  if (after(argc, argv, "PAGE")) {
    LayoutElement *le = nullptr;
    int32_t number = 0;
    if (!VLM_GetPageNumber(argc, argv, &le, &number)) return nullptr;
    Document *document = documentOf(le);
    if (!document) return noDocument();
    document->print.rangekind = PRINTRANGE_PAGE;
    return document;
  }
  // PAGERANGE takes two words: the element's path first, then the text of the range. With only one
  // of them the keyword is ignored and the current document is used.
  if (const char *range = after(argc, argv, "PAGERANGE", 2)) {
    Document *document = documentOf(getlehandle(after(argc, argv, "PAGERANGE")));
    if (!document) return noDocument();
    document->print.rangekind = PRINTRANGE_RANGE;
    setText(document->print.pagerange, range);
    return document;
  }
  // Without a target word the current document keeps the range it already has.
  return CurDocument ? CurDocument : noDocument();
}

// ------------------------------------------------------------ print data

// Codes of the print data, written in this order.
enum PrintDataCode : uint32_t {
  // These numbers are stored in document files. Changing one would make the reader pass over the
  // setting, or take it for another, in files already saved. The reader goes by the code alone, so
  // the order of the commands does not matter to it.
  kOutput = 1,
  kImposition = 10,
  kRepeatColumns = 14,
  kRepeatRows = 15,
  kRepeatHGap = 16,
  kRepeatVGap = 17,
  kSignatureFirst = 11,
  kSignatureSecond = 12,
  kSignatureOffset = 13,
  kMailMerge = 40,
  kMergeFile = 41,
  kFirstRecord = 42,
  kLastRecord = 43,
  kMergeFields = 44,
  kPdfOutput = 1000,
  kPdfCompression = 1001,
  kPdfPictureCompression = 1002,
  kPdfEncoding = 1003,
  kPdfFontEmbedding = 1004,
  kPdfEncryption = 1005,
  kPdfOwnerPassword = 1006,
  kPdfUserPassword = 1007,
  kPdfPageMode = 1011,
  kPdfPermissions = 1008,
  kPdfBookmarks = 1009,
  kPdfDownsample = 1010,
  kPrintSetup = 50,
};

// The form number written in front of the merge file's path. A path with this number is used as it
// stands; readPrintCode converts one with any other number.
constexpr uint16_t kPathFormNative = 5;

// The PDF permission bits.
constexpr uint32_t kNoPrint = 1, kNoEdit = 2, kNoCopy = 4, kNoForm = 8;

// Every stored value is a number the reader takes back as 32 bits; signed
// values travel as their two's complement.
uint32_t word(int32_t value) { return static_cast<uint32_t>(value); }

// Writes one command with its numbers as payload. A failure returns with the command still open,
// so the caller must give up the whole string, as buildPrintData does.
bool addNumbers(CommandStringBuilder *b, uint32_t code, std::initializer_list<uint32_t> numbers) {
  if (!TV_StartCommand(b, code, 0)) return false;
  for (uint32_t number : numbers)
    if (!TV_AddCommandVNUM(b, number)) return false;
  return TV_EndCommand(b) != 0;
}

bool addBytes(CommandStringBuilder *b, uint32_t code, const void *bytes, uint32_t length) {
  return TV_StartCommand(b, code, 0) && TV_AddCommandDATA(b, bytes, length) && TV_EndCommand(b);
}

// The mode is always written, but only the numbers of the chosen mode follow. For the others, a
// document that reads the data keeps the values it had.
bool addImposition(CommandStringBuilder *b, const PrintSettings &print) {
  if (!addNumbers(b, kImposition, {print.imposition})) return false;
  if (print.imposition == PRINTIMPOSE_REPEATING)
    return addNumbers(b, kRepeatColumns, {print.repeatcolumns}) && addNumbers(b, kRepeatRows, {print.repeatrows}) &&
           addNumbers(b, kRepeatHGap, {word(print.repeathgap)}) && addNumbers(b, kRepeatVGap, {word(print.repeatvgap)});
  if (print.imposition == PRINTIMPOSE_SIGNATURE)
    return addNumbers(b, kSignatureFirst, {print.signaturefirst}) &&
           addNumbers(b, kSignatureSecond, {print.signaturesecond}) &&
           addNumbers(b, kSignatureOffset, {word(print.signatureoffset)});
  return true;
}

// The document's variables bound to merge columns, in column order: the
// first variable of each column only.
std::map<uint32_t, const Variable *> mergeColumns(const Document &document) {
  std::map<uint32_t, const Variable *> columns;
  for (void *node = TV_FirstNode(document.le.variables); node; node = TV_NextNode(node)) {
    const auto *variable = static_cast<const Variable *>(node);
    // try_emplace keeps the entry already there. With A on column 2, B on column 0 and C on column
    // 2, the result is 0 for B, then 2 for A, and C is left out.
    if (variable->flags & VARIABLEFLAG_MERGE) columns.try_emplace(variable->column, variable);
  }
  return columns;
}

// Each bound column as its number and a length block of the variable's
// name; nothing when no variable is bound.
bool addMergeFields(CommandStringBuilder *b, const Document &document) {
  const std::map<uint32_t, const Variable *> columns = mergeColumns(document);
  if (columns.empty()) return true;
  // All fields share one command. Column 4 bound to a variable named Zip becomes the number 4, the
  // length 3 and the three bytes of the name, which is the layout VLM_AdjustPrintPrefs reads.
  if (!TV_StartCommand(b, kMergeFields, 0)) return false;
  for (const auto &[column, variable] : columns)
    if (!TV_AddCommandVNUM(b, column) || !TV_StartCommandLen(b) ||
        !TV_AddCommandDATA(b, variable->name.text, variable->name.length) || !TV_EndCommandLen(b))
      return false;
  return TV_EndCommand(b) != 0;
}

// The merge file, records and merge fields go only with mail merge on.
bool addMailMerge(CommandStringBuilder *b, const Document &document) {
  const PrintSettings &print = document.print;
  if (!addNumbers(b, kMailMerge, {print.mailmerge})) return false;
  if (!print.mailmerge) return true;
  // A missing merge file is written as an empty path, which takePrintData turns back into NULL.
  const char *path = print.mergefile ? print.mergefile : "";
  return TV_StartCommand(b, kMergeFile, 0) && TV_AddCommandVNUM(b, kPathFormNative) &&
         TV_AddCommandDATA(b, path, static_cast<uint32_t>(std::strlen(path))) && TV_EndCommand(b) &&
         addNumbers(b, kFirstRecord, {word(print.firstrecord)}) &&
         addNumbers(b, kLastRecord, {word(print.lastrecord)}) && addMergeFields(b, document);
}

// The passwords are written empty: a document file is no place for them in
// the clear, and the export dialog asks for them again.
bool addPdf(CommandStringBuilder *b, const PDFSettings &pdf) {
  // Four switches are packed into one number: printing and copying forbidden, with the rest
  // allowed, gives 1 + 4 = 5. The kPdfPermissions case of readPrintCode unpacks it with the same
  // bits.
  const uint32_t permissions = (pdf.noprint ? kNoPrint : 0) | (pdf.noedit ? kNoEdit : 0) | (pdf.nocopy ? kNoCopy : 0) |
                               (pdf.noform ? kNoForm : 0);
  return addNumbers(b, kPdfOutput, {pdf.output}) && addNumbers(b, kPdfCompression, {pdf.compression}) &&
         addNumbers(b, kPdfPictureCompression, {pdf.picturecompression}) &&
         addNumbers(b, kPdfEncoding, {pdf.encoding}) && addNumbers(b, kPdfFontEmbedding, {pdf.fontembedding}) &&
         addNumbers(b, kPdfEncryption, {pdf.encryption}) && addBytes(b, kPdfOwnerPassword, "", 0) &&
         addBytes(b, kPdfUserPassword, "", 0) && addNumbers(b, kPdfPageMode, {pdf.fullpage == 1 ? 1u : 0u}) &&
         addNumbers(b, kPdfPermissions, {permissions}) && addNumbers(b, kPdfBookmarks, {pdf.bookmarkflags}) &&
         addNumbers(b, kPdfDownsample, {pdf.downsample, pdf.downsamplelimit, pdf.downsampletarget});
}

// A setup without a page format has nothing to keep.
bool addPrintSetup(CommandStringBuilder *b, TVD_PrintSetup *setup) {
  if (!setup) return true;
  uint32_t size = 0;
  void *flat = TVD_SavePrintSetup(setup, &size);
  // No flat form counts as success, so such a setup does not keep the other settings from being
  // saved.
  const bool added = !flat || addBytes(b, kPrintSetup, flat, size);
  TV_MFree(flat);
  return added;
}

// Builds the data as a chain of commands and copies it into a vector, so that the caller has no
// block to free. An empty result alone would not tell a failure from data without content; built
// does.
std::vector<uint8_t> buildPrintData(const Document &document, bool &built) {
  built = false;
  CommandStringBuilder *b = TV_BeginCommandString();
  if (!b) return {};
  if (!addNumbers(b, kOutput, {document.print.output}) || !addImposition(b, document.print) ||
      !addMailMerge(b, document) || !addPdf(b, document.pdf) || !addPrintSetup(b, document.printsetup)) {
    // Any failed step drops the whole string, so half-written data never leaves this function.
    TV_AbortCommandString(b);
    return {};
  }
  uint32_t length = 0;
  uint8_t *bytes = TV_EndCommandString(b, &length);
  if (!bytes) return {};
  std::vector<uint8_t> data(bytes, bytes + length);
  TV_MFree(bytes);
  built = true;
  return data;
}

// One command's payload, read number by number; a number missing marks it
// cut short.
class Payload {
 public:
  // The payload only points into the caller's bytes, which must outlive it. Its own position moves
  // as numbers are read; the caller's cursor does not.
  Payload(const uint8_t *bytes, uint32_t length) : cursor_(bytes), remaining_(static_cast<int32_t>(length)) {}

  uint32_t number() {
    uint32_t value = 0;
    // A failed read is only noted here. The caller can read several numbers in a row and ask
    // whole() once at the end, because the mark is never taken back.
    if (TV_GetVNumL(&cursor_, &remaining_, &value) <= 0) whole_ = false;
    return value;
  }
  int32_t signedNumber() {
    int32_t value = 0;
    if (TV_GetSVNumL(&cursor_, &remaining_, &value) <= 0) whole_ = false;
    return value;
  }
  // What is left of the payload.
  std::string_view rest() const {
    // The count is held at 0 or above, since a negative one would turn into a huge size.
    return {reinterpret_cast<const char *>(cursor_), static_cast<size_t>(std::max(remaining_, 0))};
  }
  bool whole() const { return whole_; }

 private:
  const uint8_t *cursor_;
  int32_t remaining_;
  bool whole_ = true;
};

// What print data says, gathered before any of it reaches the document.
// The settings start as the document's own; their pointers stay the
// document's, and what the data replaces of them is kept apart.
struct PrintData {
  // In the optional fields, no value means that the data had no such code and the document's own
  // stays, while an empty value means that the code was there and clears it.
  PrintSettings print;
  PDFSettings pdf;
  std::optional<std::string> mergefile;
  std::optional<std::string> mergefields;
  std::optional<std::string> printsetup;
};

// An enumeration takes only the values it has: another would index past
// the tables that name them.
void setChoice(uint16_t &field, uint32_t value, uint32_t count) {
  // With the five outputs, 4 is taken and 5 leaves the field as it was. An unknown value does not
  // count as damaged data.
  if (value < count) field = static_cast<uint16_t>(value);
}

void setBytes(char (&field)[PDF_PASSWORDSIZE], std::string_view bytes) {
  // A longer text is cut so that the closing zero still fits.
  const size_t length = std::min(bytes.size(), sizeof field - 1);
  std::memcpy(field, bytes.data(), length);
  field[length] = 0;
}

// Unknown codes are passed over; false when a known one is cut short.
bool readPrintCode(PrintData &data, uint32_t code, Payload payload) {
  PrintSettings &print = data.print;
  PDFSettings &pdf = data.pdf;
  // Values go into the gathered copy even when a number turns out to be missing; that does no
  // harm, because Mset_printprefs drops the whole copy on false. When a code occurs twice, the
  // later one counts.
  switch (code) {
    case kOutput: setChoice(print.output, payload.number(), std::size(kOutputs)); break;
    case kImposition: setChoice(print.imposition, payload.number(), PRINTIMPOSE_REPEATING + 1); break;
    case kRepeatColumns: print.repeatcolumns = static_cast<uint16_t>(payload.number()); break;
    case kRepeatRows: print.repeatrows = static_cast<uint16_t>(payload.number()); break;
    case kRepeatHGap: print.repeathgap = static_cast<COORD>(payload.number()); break;
    case kRepeatVGap: print.repeatvgap = static_cast<COORD>(payload.number()); break;
    case kSignatureFirst: print.signaturefirst = static_cast<uint16_t>(payload.number()); break;
    case kSignatureSecond: print.signaturesecond = static_cast<uint16_t>(payload.number()); break;
    case kSignatureOffset: print.signatureoffset = static_cast<COORD>(payload.number()); break;
    case kMailMerge: print.mailmerge = payload.number() ? 1 : 0; break;
    case kMergeFile: {
      const uint32_t form = payload.number();
      // The form is checked before it is used, since a payload without it says nothing about how
      // to read the path.
      if (!payload.whole()) return false;
      std::string path(payload.rest());
      if (!path.empty() && form != kPathFormNative) {
        uint16_t pathform = static_cast<uint16_t>(form);
        // The duplicate is handed over to VLM_MakeNativeFile, and only the path it returns is
        // freed here. A path that cannot be converted becomes empty, so the document ends up
        // without a merge file.
        char *native = VLM_MakeNativeFile(TV_DuplicatePath(vlmApp, path.c_str()), &pathform);
        path = native ? native : "";
        TV_FreePath(native);
      }
      data.mergefile = std::move(path);
      break;
    }
    // The cast undoes word(): a record number of -5 is written as 4294967291 and comes back as -5.
    case kFirstRecord: print.firstrecord = static_cast<int32_t>(payload.number()); break;
    case kLastRecord: print.lastrecord = static_cast<int32_t>(payload.number()); break;
    // The bytes are kept undecoded; VLM_AdjustPrintPrefs matches them with the document's
    // variables.
    case kMergeFields: data.mergefields = std::string(payload.rest()); break;
    case kPdfOutput: setChoice(pdf.output, payload.number(), 2); break;
    case kPdfCompression: setChoice(pdf.compression, payload.number(), 4); break;
    case kPdfPictureCompression: setChoice(pdf.picturecompression, payload.number(), 4); break;
    case kPdfEncoding: setChoice(pdf.encoding, payload.number(), 3); break;
    case kPdfFontEmbedding: setChoice(pdf.fontembedding, payload.number(), 3); break;
    case kPdfEncryption: setChoice(pdf.encryption, payload.number(), 3); break;
    case kPdfOwnerPassword: setBytes(pdf.ownerpassword, payload.rest()); break;
    case kPdfUserPassword: setBytes(pdf.userpassword, payload.rest()); break;
    case kPdfPageMode: pdf.fullpage = payload.number() == 1 ? 1 : 0; break;
    case kPdfPermissions: {
      // The value 5 sets noprint and nocopy and clears the other two. Bits without a meaning here
      // are dropped.
      const uint32_t bits = payload.number();
      pdf.noprint = bits & kNoPrint ? 1 : 0;
      pdf.noedit = bits & kNoEdit ? 1 : 0;
      pdf.nocopy = bits & kNoCopy ? 1 : 0;
      pdf.noform = bits & kNoForm ? 1 : 0;
      break;
    }
    case kPdfBookmarks: payload.number(); break;
    case kPdfDownsample:
      pdf.downsample = static_cast<uint16_t>(payload.signedNumber());
      pdf.downsamplelimit = static_cast<uint16_t>(payload.number());
      pdf.downsampletarget = static_cast<uint16_t>(payload.number());
      break;
    case kPrintSetup: data.printsetup = std::string(payload.rest()); break;
    default: break;
  }
  return payload.whole();
}

// Reads every command of the data; false when one is cut short, its header
// or its payload running past the end, or a number of it missing.
bool readPrintData(PrintData &data, const uint8_t *bytes, uint32_t length) {
  // The readers count what remains in a signed 32-bit number, so a longer block could not be
  // counted.
  if (length > static_cast<uint32_t>(INT32_MAX)) return false;
  const uint8_t *cursor = bytes;
  auto remaining = static_cast<int32_t>(length);
  while (remaining > 0) {
    uint32_t item[4] = {};
    if (TV_GetVNumArray(&cursor, &remaining, item) <= 0) return false;
    if (item[0]) continue;  // a character has no place here; passed over
    // The payload is fixed before the cursor moves on. The step is the length the header declares,
    // not what readPrintCode used up, so unknown codes and extra numbers at the end of a payload
    // do not upset the next command.
    const Payload payload(cursor, item[3]);
    cursor += item[3];
    remaining -= static_cast<int32_t>(item[3]);
    if (!readPrintCode(data, item[1], payload)) return false;
  }
  return true;
}

// A copy of bytes in a block of the program's, or NULL when there are none
// or memory ran out.
uint8_t *copyBlock(const std::string &bytes) {
  if (bytes.empty()) return nullptr;
  auto *block = static_cast<uint8_t *>(TV_MAlloc(vlmApp, bytes.size()));
  if (block) std::memcpy(block, bytes.data(), bytes.size());
  return block;
}

// Moves gathered settings into the document. The plain assignments leave the document's pointers
// as they were, because the gathered copy was made from them, so the replacements below free the
// right blocks. Call it only after readPrintData succeeded.
void takePrintData(Document &document, const PrintData &data) {
  document.print = data.print;
  document.pdf = data.pdf;
  if (data.mergefile) setMergeFile(document.print, data.mergefile->empty() ? nullptr : data.mergefile->c_str());
  if (data.mergefields) {
    TV_MFree(document.print.mergefields);
    document.print.mergefields = copyBlock(*data.mergefields);
    // The length follows the block: if the copy failed it is 0, never the size of a block that is
    // not there.
    document.print.mergefieldslength = document.print.mergefields ? static_cast<uint32_t>(data.mergefields->size()) : 0;
  }
  if (data.printsetup) {
    TVD_FreePrintSetup(document.printsetup);
    document.printsetup =
        TVD_LoadPrintSetup(gd->display, data.printsetup->data(), static_cast<uint32_t>(data.printsetup->size()));
  }
}

}  // namespace

// The settings must already be initialised, zeroed at the least, because the strings they own are
// freed before the new values are written.
void VLM_DefaultPrintSettings(PrintSettings *settings) {
  // The drawings and mail-merge switches keep their values: they have no
  // start value of their own.
  const uint16_t drawings = settings->drawings, mailmerge = settings->mailmerge;
  // Freed before the assignment below, which would otherwise lose the only pointers to these
  // blocks.
  VLM_FreePrintSettings(settings);
  *settings = PrintSettings{};
  settings->drawings = drawings;
  settings->mailmerge = mailmerge;
  settings->copies = 1;
  setText(settings->pagerange, "1");
  settings->scale = PRINT_FULLSCALE;
  settings->tilingoverlap = 1828800;
  settings->output = 1;
  settings->pictures = 1;
  settings->printblank = 1;
  settings->markoffset = 127000;
  settings->marklength = 508000;
  settings->signaturefirst = 2;
  settings->signaturesecond = 1;
  settings->repeatcolumns = 3;
  settings->repeatrows = 10;
}

// The merge fields a loaded file brought belong to that document alone:
// a copy has none.
int32_t VLM_CopyPrintSettings(PrintSettings *to, const PrintSettings *from) {
  // The target must be initialised and must not be the source, whose strings would be freed here
  // before they are copied.
  VLM_FreePrintSettings(to);
  *to = *from;
  // After the plain copy both sides point to the same blocks. The pointers must be cleared before
  // setMergeFile runs, or it would free the source's path. A result of 0 means that the path alone
  // could not be copied.
  to->mergefile = nullptr;
  to->mergefields = nullptr;
  to->mergefieldslength = 0;
  return setMergeFile(*to, from->mergefile) ? 1 : 0;
}

// Releases the two blocks the settings own and clears their pointers, so that nothing refers to
// freed memory. The other settings keep their values.
void VLM_FreePrintSettings(PrintSettings *settings) {
  TV_FreeString(settings->mergefile);
  settings->mergefile = nullptr;
  TV_MFree(settings->mergefields);
  settings->mergefields = nullptr;
  settings->mergefieldslength = 0;
}

// Releases what the document owns for printing: the settings' strings, the page setup and the
// print job. The document itself stays.
void VLM_DeletePrintPrefs(Document *document) {
  if (!document) return;
  VLM_FreePrintSettings(&document->print);
  TVD_FreePrintSetup(document->printsetup);
  document->printsetup = nullptr;
  TVD_FreePrint(document->printjob);
  document->printjob = nullptr;
}

// Unbinds every variable of the document, then binds the first variable of
// each stored name to its column. An item cut short ends the reading.
void VLM_AdjustPrintPrefs(Document *document) {
  if (!document) return;
  // All bindings go first, so a variable the stored fields do not name ends up unbound.
  for (void *node = TV_FirstNode(document->le.variables); node; node = TV_NextNode(node)) {
    auto *variable = static_cast<Variable *>(node);
    variable->flags &= ~VARIABLEFLAG_MERGE;
    variable->column = 0;
  }
  const uint8_t *cursor = document->print.mergefields;
  auto remaining = talvenor::vlm::saturate(document->print.mergefieldslength);
  while (cursor && remaining > 0) {
    uint32_t column = 0, length = 0;
    // The name's length is compared with what is left before a byte of it is copied. Bindings made
    // from earlier items stay.
    if (TV_GetVNumL(&cursor, &remaining, &column) <= 0 || TV_GetVNumL(&cursor, &remaining, &length) <= 0 ||
        length > static_cast<uint32_t>(remaining))
      break;
    // VStrsEqual compares strings that carry their length in front, so the stored name is laid out
    // that way: a name of 3 bytes gives a block of 4 + 3 = 7 bytes beginning with the number 3.
    std::vector<uint8_t> name(sizeof length + length);
    std::memcpy(name.data(), &length, sizeof length);
    if (length) std::memcpy(name.data() + sizeof length, cursor, length);
    cursor += length;
    remaining -= static_cast<int32_t>(length);
    for (void *node = TV_FirstNode(document->le.variables); node; node = TV_NextNode(node)) {
      auto *variable = static_cast<Variable *>(node);
      if (VStrsEqual(reinterpret_cast<const VStr *>(&variable->name), reinterpret_cast<const VStr *>(name.data()))) {
        variable->flags |= VARIABLEFLAG_MERGE;
        variable->column = column;
        // Only the first variable of the name is bound. If two items carry the same name, the
        // later column replaces the earlier one.
        break;
      }
    }
  }
  // The fields are used up by this call. Calling it again without loading new ones would only
  // unbind the variables.
  TV_MFree(document->print.mergefields);
  document->print.mergefields = nullptr;
  document->print.mergefieldslength = 0;
}

// Overwrites the settings without freeing anything. Fields not named below take the value an empty
// PDFSettings has.
void VLM_DefaultPDFSettings(PDFSettings *settings) {
  *settings = PDFSettings{};
  settings->output = 1;
  TV_strncpy(settings->pagerange, "1", PRINT_RANGESIZE - 1);
  settings->compression = 1;
  settings->picturecompression = 1;
  settings->fontembedding = 1;
  settings->bookmarkflags = 7;
  settings->quality = 25;
  settings->downsamplelimit = 225;
  settings->downsampletarget = 150;
}

int32_t Mget_printprefs(Document *document, MHandle handle, uint32_t *length) {
  // Cleared before any work, so that a failure further down reads as no data.
  if (length) *length = 0;
  if (!document) return 0;
  bool built = false;
  const std::vector<uint8_t> data = buildPrintData(*document, built);
  // Failing to build the data or to size the block still returns 1, with a length of 0; only a
  // missing document returns 0.
  if (!built || !TV_MHRealloc(handle, data.size())) return 1;
  if (!data.empty()) std::memcpy(TV_MHLock(handle), data.data(), data.size());
  TV_MHUnlock(handle);
  if (length) *length = static_cast<uint32_t>(data.size());
  return 1;
}

// Damaged data changes nothing: the document keeps the settings it has and
// still loads, and the fault is the script error and a debug line.
int32_t Mset_printprefs(Document *document, const uint8_t *data, uint32_t length) {
  if (!document) return 0;
  if (!data) return 1;
  // Starting from the document's own settings means that a code missing from the data leaves its
  // setting unchanged.
  PrintData incoming{document->print, document->pdf, {}, {}, {}};
  if (!readPrintData(incoming, data, length)) {
    TV_dprintf(vlmApp, "print preferences: the data is cut short, the document keeps its print settings\n");
    SetError(vlmApp, ERR_INVALIDFILE, 0, ERRSTR_INVALIDFILE);
    return 1;
  }
  takePrintData(*document, incoming);
  return 1;
}

int32_t Pset_printdefaults(int32_t argc, char **argv, int32_t loading) {
  // While preferences load, the words go to the program's defaults even without DEFAULT, and no
  // document is looked up.
  const bool program = loading || TV_FindArg(argc, argv, "DEFAULT");
  Document *document = program ? nullptr : targetOf(argc, argv);
  if (!program && !document) return 0;
  // Both targets take the same words; a document's range was already set by targetOf.
  applyWords(program ? gd->printdefaults : document->print, argc, argv);
  // Only a change of the program's defaults made by a script is saved. While loading, the words
  // come from the preferences, so there is nothing to write back.
  if (loading || document) return 1;
  return VLM_SavePref(argc, argv);
}

// The script command passes 0 for loading, so that DEFAULT saves what it changes.
int32_t Cset_printdefaults(int32_t argc, char **argv) { return Pset_printdefaults(argc, argv, 0); }

// The first five names stand in the order of kOutputs, so a stored output can index either table.
// DEFAULT, at index 5, lies outside what OUTPUT or the print data can store.
const char *const talvenor::vlm::print::_outputarray[6] = {"GRAYSCALE", "COLOR", "SEPARATIONS",
                                                           "PROCESS",   "SPOT",  "DEFAULT"};
