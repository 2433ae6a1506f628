// Print settings: the program's defaults and every document's own copy,
// changed by SetPrintDefaults and by the PRINTDEFAULTS preference.
#include <cstring>

#include "vellumet_internal.h"

namespace {

// A NULL word matches no keyword, so the result of after() can be passed in unchecked.
bool is(const char *word, const char *keyword) { return word && TV_stricmp(word, keyword) == 0; }

// The n-th word after a keyword that has n words after it; NULL else.
const char *after(int32_t argc, char **argv, const char *keyword, int32_t n = 1) {
  // Index 0 counts as "not found" here, so a keyword is only seen from argv[1] on. With argc 3 and
  // the keyword at 1, n = 1 gives argv[2], while n = 2 gives NULL.
  const int32_t at = TV_FindArg(argc, argv, keyword);
  return at && at + n < argc ? argv[at + n] : nullptr;
}

COORD relative(const char *word) { return TV_AtoC(word, gd->runit ? gd->runit : gd->hunit, nullptr, nullptr); }

// Taking the field as a reference to an array makes the compiler reject a field of another size,
// so the bound matches the destination.
void setText(char (&field)[PRINT_RANGESIZE], const char *text) { TV_strncpy(field, text, PRINT_RANGESIZE - 1); }

// The settings own this string. The old one is freed before the new one is copied, so path must
// not point into it. A NULL path clears the field and counts as success; false means the copy
// failed, and the field is then NULL.
bool setMergeFile(PrintSettings &settings, const char *path) {
  TV_FreeString(settings.mergefile);
  settings.mergefile = path ? TV_DuplicateString(vlmApp, path) : nullptr;
  return !path || settings.mergefile;
}

// Ties a keyword to a member through a pointer to member, so one loop in applyWords serves the
// whole table and a new switch needs only a new row.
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

struct Distance {
  const char *keyword;
  COORD PrintSettings::*field;
};

const Distance kDistances[] = {
    {"PRINTERMARKSOFFSET", &PrintSettings::markoffset},
    {"PRINTERMARKSLENGTH", &PrintSettings::marklength},
    {"TILINGOVERLAP", &PrintSettings::tilingoverlap},
};

// The position of a word is the value stored in the output field, so COLOR is 1. Reordering the
// list would change the meaning of stored settings.
const char *const kOutputs[] = {"GRAYSCALE", "COLOR", "SEPARATIONS", "PROCESS", "SPOT"};
const char *const kSides[] = {"BOTH", "ODD", "EVEN"};

// The index of a word in a list of keywords, or -1.
template <size_t N>
int32_t indexOf(const char *word, const char *const (&keywords)[N]) {
  for (size_t i = 0; i < N; ++i)
    if (is(word, keywords[i])) return static_cast<int32_t>(i);
  // A missing keyword and an unknown value both end here, and the caller then leaves the setting
  // as it was.
  return -1;
}

// SCALE is handled before THUMBNAILS because the second part tests the mode and scale that the
// first may just have set.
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
  // Full page wins over THUMBNAILS, whether this command or an earlier one chose it.
  if (!thumbnails || settings.scalemode == PRINTSCALE_FULLPAGE) return;
  // ON changes the mode but not the scale, which lets OFF find the former mode again: after SCALE
  // 50 and THUMBNAILS ON, the scale still differs from full, so OFF returns to CUSTOM.
  if (is(thumbnails, "ON"))
    settings.scalemode = PRINTSCALE_THUMBNAILS;
  else if (is(thumbnails, "OFF"))
    settings.scalemode = settings.scale != PRINT_FULLSCALE ? PRINTSCALE_CUSTOM : PRINTSCALE_ACTUAL;
}

// A form is taken only when its last word is present, which implies the ones before it. IMPOSITION
// SIGNATURE 2 1 without an offset therefore changes nothing, not even the mode.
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
    // The file and record range stay, so a later plain MAILMERGE ON takes them up again.
    settings.mailmerge = 0;
    return;
  }
  if (!is(argv[at + 1], "ON")) return;
  settings.mailmerge = 1;
  for (int32_t i = at + 2; i < argc; ++i) {
    if (is(argv[i], "ASK")) {
      // ASK is stored as having no path.
      setMergeFile(settings, nullptr);
    } else if (is(argv[i], "FILE") && i + 1 < argc) {
      setMergeFile(settings, argv[++i]);
    } else if (is(argv[i], "FIRSTRECORD") && i + 1 < argc) {
      settings.firstrecord = TV_AtoI(argv[++i]);
    } else if (is(argv[i], "LASTRECORD") && i + 1 < argc) {
      settings.lastrecord = TV_AtoI(argv[++i]);
    } else {
      // An item name without a value after it also ends the list.
      break;
    }
  }
}

// Changes just the settings whose keyword comes with a usable value, so a command may name a
// single one and keep the rest.
void applyWords(PrintSettings &settings, int32_t argc, char **argv) {
  if (const char *copies = after(argc, argv, "COPIES")) settings.copies = static_cast<uint16_t>(TV_AtoI(copies));
  for (const Flag &flag : kFlags) {
    const char *word = after(argc, argv, flag.keyword);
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

Document *documentOf(LayoutElement *le) {
  while (le && le->node.nodetype != NODETYPE_DOCUMENT) le = static_cast<LayoutElement *>(le->node.parent);
  // The cast relies on the layout element lying at the very start of a Document. A NULL element,
  // or one with no document above it, gives NULL.
  return reinterpret_cast<Document *>(le);
}

Document *noDocument() { return static_cast<Document *>(SetErrorLP(vlmApp, ERR_NODOCUMENT, 0, ERRSTR_NODOCUMENT)); }

// The document the words name, with the range it prints; NULL with the
// script error when there is none.
Document *targetOf(int32_t argc, char **argv) {
  // The first keyword found in this order decides: DOCUMENT, CHAPTER, PAGE, PAGERANGE. The range
  // kind is written into the document's own settings before applyWords runs.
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
  // Two words are needed, the element and the range text; with fewer, the current document is
  // used.
  if (const char *range = after(argc, argv, "PAGERANGE", 2)) {
    Document *document = documentOf(getlehandle(after(argc, argv, "PAGERANGE")));
    if (!document) return noDocument();
    document->print.rangekind = PRINTRANGE_RANGE;
    setText(document->print.pagerange, range);
    return document;
  }
  // Without a range keyword the document's earlier range kind stays in force.
  return CurDocument ? CurDocument : noDocument();
}

}  // namespace

void VLM_DefaultPrintSettings(PrintSettings *settings) {
  // The drawings and mail-merge switches keep their values: they have no
  // start value of their own.
  const uint16_t drawings = settings->drawings, mailmerge = settings->mailmerge;
  // Must run before the reset below, which would overwrite the only pointer to the owned path. The
  // caller's mergefile must therefore already be NULL or an owned string.
  VLM_FreePrintSettings(settings);
  *settings = PrintSettings{};
  settings->drawings = drawings;
  settings->mailmerge = mailmerge;
  settings->copies = 1;
  setText(settings->pagerange, "1");
  settings->scale = PRINT_FULLSCALE;
  // Lengths count 25400 to the point: this is 72 pt or 1 in, and the mark offset and length below
  // are 5 pt and 20 pt.
  settings->tilingoverlap = 1828800;
  // The index of COLOR in kOutputs.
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

int32_t VLM_CopyPrintSettings(PrintSettings *to, const PrintSettings *from) {
  char *old = to->mergefile;
  *to = *from;
  // After the assignment this pointer is the source's string. It is cleared so that setMergeFile
  // does not free what the source still owns.
  to->mergefile = nullptr;
  TV_FreeString(old);
  // On failure 0 is returned with the other fields already copied and no merge file.
  return setMergeFile(*to, from->mergefile) ? 1 : 0;
}

void VLM_FreePrintSettings(PrintSettings *settings) {
  TV_FreeString(settings->mergefile);
  // Keeps a later setMergeFile or copy from freeing the same string twice.
  settings->mergefile = nullptr;
}

void VLM_DeletePrintPrefs(Document *document) {
  if (document) VLM_FreePrintSettings(&document->print);
}

// Loading and DEFAULT both change the program's defaults; otherwise the words go to the document
// that targetOf finds.
int32_t Pset_printdefaults(int32_t argc, char **argv, int32_t loading) {
  const bool program = loading || TV_FindArg(argc, argv, "DEFAULT");
  Document *document = program ? nullptr : targetOf(argc, argv);
  if (!program && !document) return 0;
  applyWords(program ? gd->printdefaults : document->print, argc, argv);
  // Only a DEFAULT command goes on to be saved: a document's settings are no program preference,
  // and a preference being loaded need not be written back.
  if (loading || document) return 1;
  return VLM_SavePref(argc, argv);
}

int32_t Cset_printdefaults(int32_t argc, char **argv) { return Pset_printdefaults(argc, argv, 0); }
