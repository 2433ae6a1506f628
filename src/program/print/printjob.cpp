// PrintDocument and the print job: the command's words read into a job,
// the pages collected, a printer output of the display library opened with
// the words attached (its driver reads its own among them), the sheets laid
// out and printed twice, first gathering with printing disabled, then
// printing; with mail merge once for each record of the merge file.
#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "print/print.h"
#include "styles/styles.h"
#include "text/text.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

constexpr uint32_t kPrintedDateSource = 5;
constexpr COORD kMarkOffset = 228600;  // 1/8 in
constexpr COORD kMarkLength = 685800;  // 3/8 in
constexpr uint32_t kShowPictures = 4;  // display-mode bits the output keeps for the objects
constexpr uint32_t kShowDrawings = 8;
constexpr uint16_t kUnscaled = 1000;  // thousandths
constexpr uint16_t kImposeNormal = 0, kImposeSignature = 1, kImposeRepeating = 2;

// A null word matches no keyword, so callers can pass the result of a keyword lookup straight in
// without testing it first.
bool wordIs(const char *word, const char *keyword) { return word && StringsEqual(word, keyword); }

// Only the word ON turns an option on; a missing keyword or any other word counts as off.
bool isOn(int32_t count, char **words, const char *keyword) {
  return wordIs(keywordValue(count, words, keyword), "ON");
}

// A count of copies: none below 0, at most what the job's words hold.
uint16_t copiesOf(const char *word) { return static_cast<uint16_t>(std::clamp<int32_t>(TV_AtoI(word), 0, UINT16_MAX)); }

// Tag values travel as plain integers, so a pointer is passed as its address and nothing it points
// to is copied here.
uintptr_t pointerWord(const void *pointer) { return reinterpret_cast<uintptr_t>(pointer); }
// A signed value as the tag forms carry it: a full word.
uintptr_t signedWord(int32_t value) { return static_cast<uintptr_t>(static_cast<intptr_t>(value)); }

// The job and what it owns, freed whatever way the command ends.
struct JobRecord {
  // Both members start zeroed, so the destructor finds null pointers for whatever an early return
  // left unset.
  PrintJob job{};
  PlateRecord plate{};
  // Runs on each return of print_document, also when the merge was never begun or printpaperlist
  // has already ended it, so VLM_EndMailMerge must accept both. The merge is ended first, while
  // the path and the pages of the job still exist.
  ~JobRecord() {
    VLM_EndMailMerge(&job);
    TV_FreeString(job.mergepath);
    TV_MFree(job.pages);
    TV_FreeList(plate.plates);
  }
};

// "SIGNATURE" with its three words, "REPEATING" with its four; anything
// else, or either without all its words, is normal imposition.
void readImposition(int32_t count, char **words, PrintJob &job) {
  job.imposition = kImposeNormal;
  const int32_t at = TV_FindArg(count, words, "IMPOSITION");
  // Index 0 stands for not found, so a keyword is only recognised after the first word.
  if (!at || at + 1 >= count) return;
  const char *kind = words[at + 1];
  // Bounds are tested before any of the words is read. With IMPOSITION at index 3, SIGNATURE
  // stands at 4 and its words at 5 to 7, so count must be at least 8; REPEATING needs one more.
  if (wordIs(kind, "SIGNATURE") && at + 4 < count) {
    job.imposition = kImposeSignature;
    job.signaturefirst = copiesOf(words[at + 2]);
    job.signaturesecond = copiesOf(words[at + 3]);
    job.signatureoffset = VLM_AtoRC(words[at + 4], nullptr, nullptr);
  } else if (wordIs(kind, "REPEATING") && at + 5 < count) {
    job.imposition = kImposeRepeating;
    job.repeatcolumns = copiesOf(words[at + 2]);
    job.repeatrows = copiesOf(words[at + 3]);
    job.repeathgap = VLM_AtoHC(words[at + 4], nullptr, nullptr);
    job.repeatvgap = VLM_AtoVC(words[at + 5], nullptr, nullptr);
  }
}

// "MAILMERGE" "ON" and its items, up to the first word that is none.
bool readMailMerge(int32_t count, char **words, PrintJob &job) {
  const int32_t at = TV_FindArg(count, words, "MAILMERGE");
  if (!at || at + 1 >= count || !wordIs(words[at + 1], "ON")) return true;
  job.mailmerge = 1;
  int32_t first = 0, last = 0;
  // The header has no step because an item takes one or two words. In MAILMERGE ON FIRSTRECORD 3
  // LASTRECORD 7 OUTPUT the index moves from at + 2 to at + 4 to at + 6 and stops at OUTPUT. An
  // item that lacks its value at the end of the words also ends the loop.
  for (int32_t i = at + 2; i < count;) {
    // The last of ASK and FILE wins: ASK drops a path read before it and leaves the pointer null,
    // so the destructor does not free the old string again.
    if (wordIs(words[i], "ASK")) {
      TV_FreeString(job.mergepath);
      job.mergepath = nullptr;
      ++i;
    } else if (wordIs(words[i], "FILE") && i + 1 < count) {
      char *path = TV_CreatePathFromString(vlmApp, words[i + 1]);
      if (!path) return false;
      TV_FreeString(job.mergepath);
      // The job keeps a duplicate because its path is released with TV_FreeString, while the
      // string made by TV_CreatePathFromString has to go back through TV_FreePath. The old path is
      // freed just before this assignment, so a failed duplicate leaves null and not a dangling
      // pointer.
      job.mergepath = TV_DuplicateString(vlmApp, path);
      TV_FreePath(path);
      if (!job.mergepath) return false;
      i += 2;
    } else if (wordIs(words[i], "FIRSTRECORD") && i + 1 < count) {
      first = std::max(TV_AtoI(words[i + 1]), 0);
      i += 2;
    } else if (wordIs(words[i], "LASTRECORD") && i + 1 < count) {
      last = std::max(TV_AtoI(words[i + 1]), 0);
      i += 2;
    } else {
      break;
    }
  }
  // The words count records from 1, the job from 0: FIRSTRECORD 3 LASTRECORD 7 gives 2 and 6. A
  // value of 0, or a negative one raised to 0 above, counts as not given, so FIRSTRECORD 3 alone
  // runs from 2 to MAILMERGE_LASTRECORD.
  if (first || last) {
    job.rangegiven = 1;
    job.firstrecord = first ? static_cast<uint32_t>(first - 1) : 0;
    job.lastrecord = last ? static_cast<uint32_t>(last - 1) : MAILMERGE_LASTRECORD;
  }
  return true;
}

// A missing or unknown word falls through to grayscale and is not an error.
uint16_t outputMode(const char *word) {
  if (wordIs(word, "COLOR")) return PRINTOUTPUT_COLOR;
  if (wordIs(word, "SEPARATIONS")) return PRINTOUTPUT_SEPARATIONS;
  if (wordIs(word, "PROCESS")) return PRINTOUTPUT_PROCESS;
  if (wordIs(word, "SPOT")) return PRINTOUTPUT_SPOT;
  return PRINTOUTPUT_GRAYSCALE;
}

// A missing or unknown word selects both sides.
uint16_t sidesOf(const char *word) {
  if (wordIs(word, "ODD")) return PRINTSIDES_ODD;
  if (wordIs(word, "EVEN")) return PRINTSIDES_EVEN;
  return PRINTSIDES_BOTH;
}

// Copies: a collated job repeats the whole sheet list, a printer that makes
// no copies of its own gets each sheet again, any other makes them itself.
void readCopies(int32_t count, char **words, uint16_t printercopies, PrintJob &job) {
  // For sheets A and B and COPIES 3, COLLATE prints A B A B A B, a printer without copies of its
  // own gets A A A B B B, and any other gets A B with a copy count of 3. Just one of the three
  // counts takes n and the others stay 1, since they would multiply. A count of 0 is kept, and
  // printSheets then loops zero times and still succeeds.
  const char *copies = keywordValue(count, words, "COPIES");
  const uint16_t n = copies ? copiesOf(copies) : 1;
  job.collatedcopies = job.pagecopies = 1;
  job.copies = 1;
  if (isOn(count, words, "COLLATE"))
    job.collatedcopies = n;
  else if (!printercopies)
    job.pagecopies = n;
  else
    job.copies = n;
}

void readPlate(int32_t count, char **words, PlateRecord &plate) {
  // 1000 thousandths is full size. This record is the starting point that the paper list builders
  // receive by pointer.
  plate.scalex = plate.scaley = kUnscaled;
  plate.printermarks = isOn(count, words, "PRINTERMARKS") ? 1 : 0;
  const char *offset = keywordValue(count, words, "PRINTERMARKSOFFSET");
  const char *length = keywordValue(count, words, "PRINTERMARKSLENGTH");
  plate.markoffset = offset ? VLM_AtoRC(offset, nullptr, nullptr) : kMarkOffset;
  plate.marklength = length ? VLM_AtoRC(length, nullptr, nullptr) : kMarkLength;
  plate.mirror = isOn(count, words, "MIRROR") ? 1 : 0;
  plate.negative = isOn(count, words, "NEGATIVE") ? 1 : 0;
}

// Both bits start set, which gives 12. PICTURES OFF leaves 8, DRAWINGS OFF leaves 4, and both
// together leave 0, because the second test masks the result of the first instead of replacing it.
uint32_t displayMode(int32_t count, char **words) {
  uint32_t mode = kShowPictures | kShowDrawings;
  if (wordIs(keywordValue(count, words, "PICTURES"), "OFF")) mode = kShowDrawings;
  if (wordIs(keywordValue(count, words, "DRAWINGS"), "OFF")) mode &= kShowPictures;
  return mode;
}

// Needs job.document, job.output and job.copies to be set already. The caller owns the output and
// has to close it.
TVD_Output *openPrinter(const PrintJob &job, int32_t count, char **words, uint32_t mode) {
  const Document &document = *job.document;
  WindowHandle *window = CurDWindow ? CurDWindow->window : nullptr;
  // Entries that do not apply keep their place in the fixed array under TAG_IGNORE, so one
  // initialiser serves with or without a print setup or a window.
  const TagItem tags[] = {{OUTATTR_Color, job.output == PRINTOUTPUT_COLOR ? 1u : 0u},
                          {OUTATTR_Copies, job.copies},
                          {OUTATTR_FontSubstitution, pointerWord(document.fontsubstitution)},
                          {OUTATTR_UserData2, pointerWord(document.kerning)},
                          {OUTATTR_UserData3, pointerWord(document.tracking)},
                          {OUTATTR_FileName, pointerWord(gd->printpath)},
                          {document.printjob ? OUTATTR_Print : TAG_IGNORE, pointerWord(document.printjob)},
                          {window ? OUTATTR_Window : TAG_IGNORE, pointerWord(window)},
                          {OUTATTR_Progress, pointerWord(programText(STR_PRINTOPENPROGRESS))},
                          {OUTATTR_DisplayFlags, mode},
                          {OUTATTR_ArgCount, static_cast<uintptr_t>(count)},
                          {OUTATTR_ArgWords, pointerWord(words)},
                          {TAG_END, 0}};
  return TVD_OpenOutputA(gd->display, TVD_OUTPUT_PRINTER, tags);
}

List *buildSheets(int32_t count, char **words, PrintJob &job, TVD_Output *output, PlateRecord &plate) {
  // Thumbnails take precedence over whatever imposition the words asked for.
  if (job.thumbnails) return build_thumbnail_paperlist(count, words, &job, output, &plate);
  switch (job.imposition) {
    case kImposeRepeating: return build_repeating_paperlist(count, words, &job, output, &plate);
    case kImposeSignature: return build_signature_paperlist(count, words, &job, output, &plate);
    default: return build_normal_paperlist(count, words, &job, output, &plate);
  }
}

// ---------------------------------------------------------- the sheet loop

// The values of the merge variables as the tile's first strip met them:
// later strips of the tile start from them again, so that every strip of
// a tile shows the same records.
class MergeValues {
 public:
  // Takes its snapshot at construction, so it has to be built before the first strip advances the
  // merge. It keeps raw Variable pointers, so the variables must outlive it.
  explicit MergeValues(const Document &document) {
    for (void *node = TV_FirstNode(document.le.variables); node; node = TV_NextNode(node)) {
      auto *variable = static_cast<Variable *>(node);
      if (!(variable->flags & VARIABLEFLAG_MERGE)) continue;
      uint32_t length = 0;
      const uint8_t *bytes = nullptr;
      // A value starts with its length in a uint32_t, followed by the bytes. The stored length is
      // cut to what the block really holds: a block of 10 bytes that claims 20 yields 6. A missing
      // value or one too short for the length is kept as empty.
      if (variable->value && variable->value->size >= sizeof length) {
        std::memcpy(&length, variable->value->data, sizeof length);
        length = std::min<uint32_t>(length, static_cast<uint32_t>(variable->value->size - sizeof length));
        bytes = static_cast<const uint8_t *>(variable->value->data) + sizeof length;
      }
      kept_.push_back({variable, std::vector<uint8_t>(bytes, bytes + (bytes ? length : 0))});
    }
  }
  // Stops at the first variable that cannot be set, so after false some variables hold the kept
  // values and others do not.
  bool restore() const {
    for (const auto &[variable, bytes] : kept_)
      if (!VLM_SetVarData(variable, bytes.data(), static_cast<uint32_t>(bytes.size()))) return false;
    return true;
  }

 private:
  std::vector<std::pair<Variable *, std::vector<uint8_t>>> kept_;
};

// The plate tags every tile, page and thumbnail bracket carries.
void plateTags(std::vector<TagItem> &tags, const PlateRecord &plate) {
  // Adds no terminator, so the caller appends TAG_END afterwards and takes data() only then, as
  // growth may move the array.
  tags.insert(tags.end(), {{BRKTAG_Separation, plate.separation},
                           {BRKTAG_ColorMode, plate.plate},
                           {BRKTAG_Knockout, plate.overprint},
                           {BRKTAG_PlateName, pointerWord(plate.platename)},
                           {BRKTAG_Screens, pointerWord(plate.screens)}});
}

const char *bracketName(void *node) { return reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name)); }

// On false no tile bracket is open, so the caller must not end one.
bool openTile(TVD_Output *output, PrintSheet &sheet) {
  const PlateRecord &plate = sheet.plate;
  std::vector<TagItem> tags = {{BRKTAG_Title, pointerWord(bracketName(&sheet))},
                               {BRKTAG_Left, signedWord(plate.tilerect.left)},
                               {BRKTAG_Top, signedWord(plate.tilerect.top)},
                               {BRKTAG_Right, signedWord(plate.tilerect.right)},
                               {BRKTAG_Bottom, signedWord(plate.tilerect.bottom)},
                               {BRKTAG_Mirror, plate.mirror},
                               {BRKTAG_Negative, plate.negative},
                               {BRKTAG_Marks, plate.printermarks},
                               {BRKTAG_MarkOffset, signedWord(plate.markoffset)},
                               {BRKTAG_MarkLength, signedWord(plate.marklength)},
                               {BRKTAG_ScaleX, plate.scalex},
                               {BRKTAG_ScaleY, plate.scaley}};
  plateTags(tags, plate);
  tags.push_back({TAG_END, 0});
  return TVD_BeginTileOutputA(output, tags.data()) != 0;
}

// One placement in its thumbnail or page bracket.
bool printPlacement(TVD_Output *output, SheetPlacement &placement) {
  std::vector<TagItem> tags = {{BRKTAG_Title, pointerWord(bracketName(&placement))}};
  const uint32_t edges[] = {BRKTAG_Left, BRKTAG_Top, BRKTAG_Right, BRKTAG_Bottom};
  // offsets holds left, top, right and bottom in that order, matching the tag array index by
  // index.
  for (int i = 0; i < 4; ++i) tags.push_back({edges[i], signedWord(placement.offsets[i])});
  // Only a page bracket also carries the page corners, filled from the same four offsets.
  if (!placement.thumbnail) {
    const uint32_t corners[] = {BRKTAG_PageX, BRKTAG_PageY, BRKTAG_PageFarX, BRKTAG_PageFarY};
    for (int i = 0; i < 4; ++i) tags.push_back({corners[i], signedWord(placement.offsets[i])});
  }
  plateTags(tags, placement.plate);
  tags.push_back({TAG_END, 0});
  if (placement.thumbnail) {
    if (!TVD_BeginThumbnailOutputA(output, tags.data())) return false;
    const bool drawn = printpage(output, placement.page) != 0;
    // The end call stands on the left of the && so that the bracket is closed even when drawing
    // failed; swapping the operands would skip it. The page branch below does the same.
    return TVD_EndThumbnailOutput(output) && drawn;
  }
  if (!TVD_BeginPageOutputA(output, tags.data())) return false;
  const bool drawn = printpage(output, placement.page) != 0;
  return TVD_EndPageOutput(output) && drawn;
}

// What one strip draws: each placement, a further merge record before
// every placement after the first (placing stops when none is left), or
// the sheet's page.
bool printStrip(PrintJob &job, TVD_Output *output, PrintSheet &sheet) {
  if (!sheet.placements) return printpage(output, sheet.page) != 0;
  bool first = true;
  for (void *node = TV_FirstNode(sheet.placements); node; node = TV_NextNode(node)) {
    // The current record serves the first placement. With four placements and two records left,
    // the first two are drawn, the third finds no record, and the strip still counts as printed.
    if (!first && job.mailmerge) {
      uint16_t more = 0;
      if (!VLM_GetNextMailMerge(&job, &more)) return false;
      if (!more) break;
    }
    first = false;
    if (!printPlacement(output, *static_cast<SheetPlacement *>(node))) return false;
  }
  return true;
}

// One copy of a sheet: a tile, in as many strips as the output asks for.
// A failure still closes the brackets it opened, so that the output ends
// at the nesting its caller opened.
bool printSheet(PrintJob &job, TVD_Output *output, PrintSheet &sheet) {
  if (!openTile(output, sheet)) return false;
  std::unique_ptr<MergeValues> values;
  if (job.mailmerge) {
    // The position and the values are both kept once per tile, before any strip, because
    // printStrip moves the merge on as it fills the placements.
    VLM_SaveMailMergeLocation(&job);
    values = std::make_unique<MergeValues>(*job.document);
  }
  bool printed = true;
  int16_t more = 0;
  for (bool first = true; printed; first = false) {
    // Each strip goes back to the record the tile began with. The first needs no values restored,
    // since they were captured just above and nothing has moved yet. Without this, the second
    // strip of a sheet with four placements would start at the fourth record instead of the first.
    if (job.mailmerge && (!VLM_RestoreMailMergeLocation(&job) || (!first && !values->restore()))) {
      printed = false;
      break;
    }
    if (!TVD_BeginStripOutput(output)) {
      printed = false;
      break;
    }
    printed = printStrip(job, output, sheet);
    // Cleared for each strip, so that an earlier answer cannot keep the loop running if the end
    // call fails without writing one.
    more = 0;
    if (!TVD_EndStripOutput(output, &more)) printed = false;
    if (!more) break;
  }
  // The tile is ended before the result is tested, so a failed strip does not leave it open.
  return TVD_EndTileOutput(output) && printed;
}

bool printSheets(PrintJob &job, TVD_Output *output, List *sheets) {
  // The whole list repeats in the outer loop and a single sheet in the inner one; the first
  // failure ends all of them.
  for (uint16_t copy = 0; copy < job.collatedcopies; ++copy)
    for (void *node = TV_FirstNode(sheets); node; node = TV_NextNode(node))
      for (uint16_t again = 0; again < job.pagecopies; ++again)
        if (!printSheet(job, output, *static_cast<PrintSheet *>(node))) return false;
  return true;
}

}  // namespace

// The new date and time are stored before the text is damaged, and they stay stored if that fails.
bool talvenor::vlm::print::notePrinted(Document &document) {
  const uint32_t today = TV_GetDate();
  const bool changed = document.printeddate != today;
  document.printeddate = today;
  document.printedtime = TV_GetTime();
  // Date text is damaged only when the day differs from the last printing, so a second print on
  // the same day touches the time text alone.
  if (changed && !VLM_DamageTextCmd(&document.le, TEXT_DATE, kPrintedDateSource)) return false;
  return VLM_DamageTextCmd(&document.le, TEXT_TIME, kPrintedDateSource) != 0;
}

// The first keyword present decides: DOCUMENT, then CHAPTER, then PAGERANGE, and only without
// these the page the words name. A CHAPTER or PAGERANGE path that resolves to nothing gives null
// and does not fall through to the next choice.
Document *getprintdocument(int32_t count, char **words) {
  if (TV_FindArg(count, words, "DOCUMENT")) return VLM_GetDocument(count, words);
  if (const char *path = keywordValue(count, words, "CHAPTER")) {
    LayoutElement *element = getlehandle(path);
    return element ? VLM_ParentDOC(element) : nullptr;
  }
  if (hasKeyword(count, words, "PAGERANGE", 2)) {
    LayoutElement *element = getlehandle(words[TV_FindArg(count, words, "PAGERANGE") + 1]);
    return element ? VLM_ParentDOC(element) : nullptr;
  }
  void *page = VLM_GetPage(count, words);
  return page ? VLM_ParentDOC(page) : nullptr;
}

// Begins and ends its own merge, so print_document can call it twice on one job and both passes
// start from the first record.
int32_t printpaperlist(PrintJob *job, TVD_Output *output, List *sheets) {
  if (!job || !output) return 0;
  // Starting at 1 lets a job without mail merge enter the loop once. With a merge, the first
  // lookup overwrites it, and a merge with no records prints nothing yet returns 1.
  uint16_t more = 1;
  if (job->mailmerge) {
    if (!VLM_BeginMailMerge(job)) return 0;
    if (!VLM_GetFirstMailMerge(job, &more)) {
      VLM_EndMailMerge(job);
      return 0;
    }
  }
  bool printed = true;
  while (more) {
    printed = printSheets(*job, output, sheets);
    if (!printed || !job->mailmerge) break;
    // Moves on from the record the sheets stopped at. A job of one sheet with four placements uses
    // records 0 to 3 in the first pass, and this call makes the next pass start at 4.
    if (!VLM_GetNextMailMerge(job, &more)) printed = false;
    if (!printed) break;
  }
  if (job->mailmerge) VLM_EndMailMerge(job);
  return printed ? 1 : 0;
}

int32_t print_document(int32_t count, char **words) {
  // The record owns the merge path, the page array and the plate list, so the early returns below
  // need no cleanup of their own.
  auto record = std::make_unique<JobRecord>();
  PrintJob &job = record->job;
  PlateRecord &plate = record->plate;
  Document *document = getprintdocument(count, words);
  if (!document) return 0;
  // Set before anything else reads the job, because openPrinter and printSheet dereference it
  // without a test.
  job.document = document;
  uint16_t printercopies = 0;
  COORD width = 0, height = 0;
  // printercopies has to be known before readCopies, which uses it to decide who repeats the
  // sheets.
  if (!TVD_GetDefaultOutputAttr(gd->display, DEFATTR_PrintSetup, document->printsetup, DEFATTR_Copies, &printercopies,
                                DEFATTR_Screens, job.screens, DEFATTR_PageWidth, &width, DEFATTR_PageHeight, &height,
                                TAG_END))
    return 0;
  job.paperwidth = width;
  job.paperheight = height;
  readCopies(count, words, printercopies, job);
  readPlate(count, words, plate);
  const uint32_t mode = displayMode(count, words);
  job.reverse = isOn(count, words, "REVERSEORDER") ? 1 : 0;
  job.thumbnails = isOn(count, words, "THUMBNAILS") ? 1 : 0;
  job.output = outputMode(keywordValue(count, words, "OUTPUT"));
  job.sides = sidesOf(keywordValue(count, words, "SIDES"));
  readImposition(count, words, job);
  // Read before the output is opened, so a bad merge path ends the command with nothing to close.
  if (!readMailMerge(count, words, job)) return 0;
  job.pages = getpagearray(count, words, &job.pagecount, job.imposition == kImposeSignature);
  if (!job.pages || !job.pagecount) return 0;
  // Runs once the job is known to have pages but before the printer opens, so the new date stays
  // in the document even if opening fails.
  if (!print::notePrinted(*document)) return 0;
  TVD_Output *output = openPrinter(job, count, words, mode);
  if (!output) return 0;
  int32_t result = 0;
  // Replaces the progress text given for the opening phase.
  TVD_SetOutputAttr(output, OUTATTR_Progress, programText(STR_PRINTPROGRESS), TAG_END);
  if (TVD_BeginDocumentOutput(output, BRKTAG_Copies, job.copies, BRKTAG_Title, &document->le.name, BRKTAG_For,
                              &document->le.author, BRKTAG_Copyright, &document->le.copyright, TAG_END)) {
    // Without sheets the result stays 0, but the document bracket and the output are still closed
    // below.
    if (List *sheets = buildSheets(count, words, job, output, plate)) {
      TVD_SetOutputAttr(output, OUTATTR_Disabled, 1, TAG_END);
      // Both passes walk the same list, so it is freed only after the second. Disabled is cleared
      // whether or not gathering succeeded, and a failed gathering skips the real printing.
      const int32_t gathered = printpaperlist(&job, output, sheets);
      TVD_SetOutputAttr(output, OUTATTR_Disabled, 0, TAG_END);
      if (gathered) result = printpaperlist(&job, output, sheets);
      freepaperlist(sheets);
    }
    TVD_EndDocumentOutput(output);
  }
  // Reached on every path once the output is open, after the document bracket has ended.
  TVD_CloseOutput(output);
  TV_CheckFileNotify(vlmApp);
  return result;
}
