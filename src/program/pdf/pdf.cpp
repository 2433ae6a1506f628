// ExportPDF: a document's pages as one PDF 1.7 file, written strictly front
// to back: header, the document-level objects, the page tree, the pages'
// contents rendered through the PDF output, the cross-reference table and
// the trailer.
//
// The file is written under a new name beside the target and takes the
// target's place only once the trailer is written and on the disk; a
// cancelled or failed export removes it and leaves the old file as it was.
#include "pdf/pdf.h"

#include <unistd.h>

#include <charconv>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "print/print.h"
#include "windows/windows.h"

namespace {

using talvenor::vlm::invalidParameter;
using talvenor::vlm::keywordValue;
using talvenor::vlm::programText;

// Serves both as the string pdf_producer hands out and, joined with kPlatform, as the Producer and
// Creator entries in pdf_info.
constexpr const char kVersionText[] = "Vellumet5.0.6.4 11/11/17";
constexpr const char kPlatform[] = "Linux";
constexpr int32_t kProgressBoost = 50;
constexpr int32_t kOutputDisplayFlags = 12;
// Page rectangles divided by this give PDF points: a page 15544800 units wide comes out as 612
// points.
constexpr int32_t kUnitsPerPoint = 25400;
constexpr uint32_t kFileType = 0x50444620;  // 'PDF '

// Header of every file, with the four bytes that mark it binary.
constexpr char kHeader[] = "%PDF-1.7\r\n%\xE2\xE3\xCF\xD3\r\n";

// Lets OpenFile close the handle on each way out of runExport; the writer only borrows the raw
// pointer.
struct CloseFile {
  void operator()(FileHandle *file) const { TV_CloseFile(file); }
};
using OpenFile = std::unique_ptr<FileHandle, CloseFile>;

// A match at index 0 does not count, so a keyword must stand after the first word.
bool hasWord(int32_t count, char **words, const char *keyword) { return TV_FindArg(count, words, keyword) > 0; }

// False both when the keyword is absent and when its value differs, so the chains in readOptions
// fall through to their last value in either case.
bool valueIs(int32_t count, char **words, const char *keyword, const char *value) {
  const char *found = keywordValue(count, words, keyword);
  return found && TV_stricmp(found, value) == 0;
}

// Accepts the text only if the number reaches its very end. A null text or a number too large for
// int32_t leaves out as it was, but "12x" stores 12 and still returns false, so false does not
// promise an unchanged out.
bool parseNumber(const char *text, int32_t &out) {
  if (!text) return false;
  const char *end = text + std::strlen(text);
  const auto [at, error] = std::from_chars(text, end, out);
  return error == std::errc() && at == end;
}

// The words after a keyword as two numbers; both must be there.
bool twoNumbers(int32_t count, char **words, const char *keyword, int32_t &first, int32_t &second) {
  const int32_t at = TV_FindArg(count, words, keyword);
  // Both words must lie inside the array: with count 5 a keyword at index 2 reads words 3 and 4,
  // while one at index 3 is refused because index 5 is past the end.
  if (at <= 0 || at + 2 >= count) return false;
  return parseNumber(words[at + 1], first) && parseNumber(words[at + 2], second);
}

// Options from the words, defaults first; false for words that cannot
// stand (encryption asked without a password).
bool readOptions(PDFWriter &writer, int32_t count, char **words) {
  writer.color = valueIs(count, words, "OUTPUT", "GRAYSCALE") ? 0 : 1;
  writer.compression = valueIs(count, words, "COMPRESSION", "NONE") ? PDFCOMPRESS_NONE : PDFCOMPRESS_FLATE;
  // Pictures follow the general compression until PICTURECOMPRESSION is given. With COMPRESSION
  // NONE and PICTURECOMPRESSION JPEG the page contents stay plain and the pictures are set to DCT.
  writer.picturecompression = writer.compression;
  if (const char *value = keywordValue(count, words, "PICTURECOMPRESSION")) {
    if (TV_stricmp(value, "NONE") == 0)
      writer.picturecompression = PDFCOMPRESS_NONE;
    else if (TV_stricmp(value, "JPEG") == 0)
      writer.picturecompression = PDFCOMPRESS_DCT;
    else if (TV_stricmp(value, "JP2") == 0 || TV_stricmp(value, "JPEG2000") == 0)
      writer.picturecompression = PDFCOMPRESS_JPX;
    else
      writer.picturecompression = PDFCOMPRESS_FLATE;
  }
  // Stays 25 when the keyword is absent, since parseNumber leaves its target alone for a null
  // text.
  int32_t quality = 25;
  parseNumber(keywordValue(count, words, "PICTUREQUALITY"), quality);
  writer.picturequality = static_cast<uint16_t>(quality);
  int32_t limit = 10000, target = 3000;
  // The defaults are set again because twoNumbers may fail after storing the first number: "600
  // abc" would otherwise leave a limit of 600 beside the default target.
  if (!twoNumbers(count, words, "PICTUREDOWNSAMPLE", limit, target)) limit = 10000, target = 3000;
  writer.downsamplelimit = static_cast<uint16_t>(limit);
  writer.downsampletarget = static_cast<uint16_t>(target);
  writer.fontembedding = valueIs(count, words, "FONTEMBEDDING", "NONE")  ? 0
                         : valueIs(count, words, "FONTEMBEDDING", "ALL") ? 2
                                                                         : 1;
  writer.encoding = valueIs(count, words, "ENCODING", "ASCII85")    ? PDFENCODING_ASCII85
                    : valueIs(count, words, "ENCODING", "ASCIIHEX") ? PDFENCODING_ASCIIHEX
                                                                    : PDFENCODING_NONE;
  writer.bookmarks = valueIs(count, words, "BOOKMARKS", "ON") ? 1 : 0;
  writer.includetoc = hasWord(count, words, "INCLUDETOC") ? 1 : 0;
  writer.includemarks = hasWord(count, words, "INCLUDEMARKS") ? 1 : 0;
  writer.fullpage = valueIs(count, words, "PAGEMODE", "FULLPAGE") ? 1 : 0;
  writer.encryption = valueIs(count, words, "ENCRYPTION", "40BITRC4")    ? PDFENCRYPT_RC4_40
                      : valueIs(count, words, "ENCRYPTION", "128BITRC4") ? PDFENCRYPT_RC4_128
                                                                         : PDFENCRYPT_NONE;
  // The password and permission words are read only when encryption is on; without it they have no
  // effect.
  if (writer.encryption == PDFENCRYPT_NONE) return true;
  // Encryption asked for without a password would write the file in the
  // clear: the export refuses instead.
  const char *password = keywordValue(count, words, "PASSWORD");
  if (!password) return false;
  writer.ownerpassword = password;
  const char *user = keywordValue(count, words, "USERPASSWORD");
  // Without USERPASSWORD the one password serves as both the owner's and the user's.
  writer.userpassword = user ? user : password;
  writer.noprint = hasWord(count, words, "NOPRINT") ? 1 : 0;
  writer.noedit = hasWord(count, words, "NOEDIT") ? 1 : 0;
  writer.nocopy = hasWord(count, words, "NOCOPY") ? 1 : 0;
  writer.noform = hasWord(count, words, "NOFORM") ? 1 : 0;
  return true;
}

// The document's file path with a "." among its last four characters and
// what follows it replaced by ".PDF".
std::string defaultPath(const Document &document) {
  std::string path = document.le.filepath ? document.le.filepath : "";
  // Guards the unsigned subtraction for paths of up to four characters. The search starts four
  // from the end, so "doc.vlm" becomes "doc.PDF", but "page.html" has its dot one place too early
  // and becomes "page.html.PDF".
  const size_t from = path.size() > 4 ? path.size() - 4 : 0;
  const size_t dot = path.find('.', from);
  if (dot != std::string::npos) path.resize(dot);
  return path + ".PDF";
}

// The save-file requester over the document window; empty when cancelled.
std::string chooseFile(const PDFWriter &writer) {
  char name[TV_PATHSIZE] = "";
  const Document &document = *writer.document;
  if (document.le.filepath)
    OS_GetFileName(document.le.filepath, name, sizeof name);
  else
    talvenor::vlm::nativeName(document.le.name, name, sizeof name);
  // The suggested name loses its extension by the same last-four-characters rule as in
  // defaultPath; the requester is given PDF as the extension separately.
  std::string start = name;
  const size_t from = start.size() > 4 ? start.size() - 4 : 0;
  if (const size_t dot = start.find('.', from); dot != std::string::npos) start.resize(dot);
  char file[TV_PATHSIZE] = {};
  // The array starts zeroed and the copy stops one byte short of its size, so the name stays
  // terminated even when it is cut.
  std::strncpy(file, start.c_str(), sizeof file - 1);
  char chosen[TV_PATHSIZE];
  int16_t hidden = 1;
  // TAG_IGNORE switches an entry off in place, so a missing folder or window needs no second tag
  // list. The entries hold addresses of locals, which is why file and hidden are declared in this
  // function and outlive the call.
  const TagItem tags[] = {{FILEREQ_Title, reinterpret_cast<uintptr_t>(programText(STR_PDFTITLE))},
                          {FILEREQ_OKText, reinterpret_cast<uintptr_t>(programText(STR_PDFPROMPT))},
                          {FILEREQ_CancelText, reinterpret_cast<uintptr_t>(programText(STR_FILECANCEL))},
                          {gd->pdfpath[0] ? FILEREQ_Drawer : TAG_IGNORE, reinterpret_cast<uintptr_t>(gd->pdfpath)},
                          {FILEREQ_File, reinterpret_cast<uintptr_t>(file)},
                          {FILEREQ_FileSize, sizeof file},
                          {FILEREQ_Type, kFileType},
                          {FILEREQ_FilterLabel, reinterpret_cast<uintptr_t>("PDF (*.pdf)\0*.pdf\0")},
                          {FILEREQ_Extension, reinterpret_cast<uintptr_t>("PDF")},
                          {FILEREQ_HideExtension, reinterpret_cast<uintptr_t>(&hidden)},
                          {writer.window ? FILEREQ_Window : TAG_IGNORE, reinterpret_cast<uintptr_t>(writer.window)},
                          {TAG_END, 0}};
  const char *path = TV_FileRequesterA(writer.app, FILEREQ_SAVE, chosen, sizeof chosen, tags);
  return path ? path : "";
}

// Picks the target path: FILE wins over DEFAULT, and the requester opens only when neither is
// given. An empty result makes runExport stop before any file is created.
std::string chooseOutput(const PDFWriter &writer, int32_t count, char **words) {
  if (const char *file = keywordValue(count, words, "FILE")) {
    char *path = TV_CreatePathFromString(writer.app, file);
    std::string result = path ? path : "";
    TV_FreePath(path);
    // A FILE value that gives no path sets an error here, unlike a cancelled requester, which also
    // returns an empty string but leaves the error cleared.
    if (result.empty()) SetError(vlmApp, ERR_INVALIDPARAMETER, 0, ERRSTR_INVALIDPARAMETER);
    return result;
  }
  if (hasWord(count, words, "DEFAULT")) return defaultPath(*writer.document);
  return chooseFile(writer);
}

// A name of our own beside the target that nothing has yet.
std::string temporaryBeside(const std::string &target) {
  char folder[TV_PATHSIZE];
  if (!OS_GetFilePath(target.c_str(), folder, sizeof folder)) return "";
  // Counts on through all exports of the process, so a name tried once is not tried again by a
  // later export. Process 4321 starts with ".tvpdf-4321-1" and moves to ".tvpdf-4321-2" if that
  // exists; after 100 taken names the result is empty and runExport reports the file as not
  // openable.
  static uint32_t serial = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[48], path[OSFILE_PATHSIZE];
    TV_sprintf(name, sizeof name, ".tvpdf-%u-%u", static_cast<uint32_t>(getpid()), ++serial);
    if (!OS_MakePath(folder, name, path, sizeof path)) return "";
    if (!OS_DoesFileExist(path)) return path;
  }
  return "";
}

// Unpacks a date with the year in the upper 16 bits, then month and day, and a time with hour,
// minute and second in its upper three bytes; the lowest time byte is dropped. Date 0x07E10B0B
// with time 0x11160000 gives "D:20171111172200".
void writeDateEntry(PDFWriter *writer, const char *key, uint32_t date, uint32_t time) {
  char text[40];
  TV_sprintf(text, sizeof text, "D:%04u%02u%02u%02u%02u%02u", date >> 16, (date >> 8) & 0xFF, date & 0xFF, time >> 24,
             (time >> 16) & 0xFF, (time >> 8) & 0xFF);
  // The string goes through the encryption layer along with its owning object, because PDF's RC4
  // encryption derives the key for a string from the number of the object that holds it.
  pdf_encryption_writestring(writer, writer->info, key, text);
}

// Gives the indirect reference form, such as "12 0 R" for object 12 of generation 0. The object
// must not be null; resourceEntries tests for that before calling.
std::string objectRef(const PDFObjectRef *object) {
  char text[32];
  TV_sprintf(text, sizeof text, "%u %u R", object->number, static_cast<uint32_t>(object->generation));
  return text;
}

// The objects of the file, in creation order: the document's, the
// encryption's, the page tree and each page's three.
bool createObjects(PDFWriter *writer) {
  // All these objects are created before any body is written, because the bodies refer forward:
  // the catalog names the page tree, and the page tree names pages that are written much later.
  writer->catalog = pdf_createobj(writer);
  writer->info = pdf_createobj(writer);
  writer->names = pdf_createobj(writer);
  pdf_encryption_begin(writer);
  writer->pages = pdf_createobj(writer);
  for (uint32_t i = 0; i < writer->pagecount; ++i) {
    // The three lists grow together, so one page index finds a page's dictionary, its contents and
    // its length object.
    writer->pageobjects.push_back(pdf_createobj(writer));
    writer->contentsobjects.push_back(pdf_createobj(writer));
    writer->lengthobjects.push_back(pdf_createobj(writer));
  }
  for (const PDFObjectRef *object : writer->pageobjects)
    if (!object) return false;
  return writer->catalog && writer->info && writer->names && writer->pages && !writer->failed;
}

void writeXrefAndTrailer(PDFWriter *writer) {
  // Taken before the keyword is written, since startxref must give the byte offset of "xref"
  // itself.
  writer->xrefoffset = TV_GetFilePos(writer->file);
  pdf_writeline(writer, "xref");
  // The count includes the reserved entry 0: with three objects the line reads "0 4".
  pdf_writelinef(writer, "0 %u", writer->counter + 1);
  pdf_writeline(writer, "0000000000 65535 f");
  // A row carries no object number; its position is the number. The list must therefore be in
  // number order without gaps, and every offset must be known, so this runs after the last object.
  // Offset 1234 is written as "0000001234".
  for (const PDFObjectRef &object : writer->objects)
    pdf_writelinef(writer, "%010u %05u n", object.offset, static_cast<uint32_t>(object.generation));
  pdf_writeline(writer, "trailer");
  pdf_writeline(writer, "<<");
  pdf_writelinef(writer, "/Size %u", writer->counter + 1);
  pdf_writeline(writer, ("/Info " + objectRef(writer->info)).c_str());
  pdf_writeline(writer, ("/Root " + objectRef(writer->catalog)).c_str());
  pdf_encryption_trailer(writer);
  char id[40];
  TV_sprintf(id, sizeof id, "%02Y", 16, writer->fileid);
  // PDF wants a pair here, the first part lasting for the file's life and the second changing with
  // each update. For a newly written file both are the same.
  pdf_writelinef(writer, "/ID [<%s><%s>]", id, id);
  pdf_writeline(writer, ">>");
  pdf_writeline(writer, "startxref");
  pdf_writelinef(writer, "%u", writer->xrefoffset);
  pdf_writeline(writer, "%%EOF");
}

// The PDF output every page renders on, its drawing sent to the writer.
TVD_Output *openOutput(PDFWriter *writer, int32_t count, char **words) {
  const Document &document = *writer->document;
  // The output calls pdf_outputfunc with the writer's address, so the writer must stay where it is
  // until the output is closed; runExport closes it before returning. The command's words travel
  // along to the output as well.
  const TagItem tags[] = {{OUTATTR_PDFCallback, reinterpret_cast<uintptr_t>(pdf_outputfunc)},
                          {OUTATTR_PDFUserData, reinterpret_cast<uintptr_t>(writer)},
                          {OUTATTR_Color, writer->color},
                          {OUTATTR_UserData1, reinterpret_cast<uintptr_t>(document.fontsubstitution)},
                          {OUTATTR_UserData2, reinterpret_cast<uintptr_t>(document.kerning)},
                          {OUTATTR_UserData3, reinterpret_cast<uintptr_t>(document.tracking)},
                          {OUTATTR_DisplayFlags, kOutputDisplayFlags},
                          {OUTATTR_Window, reinterpret_cast<uintptr_t>(writer->window)},
                          {OUTATTR_ArgCount, static_cast<uintptr_t>(count)},
                          {OUTATTR_ArgWords, reinterpret_cast<uintptr_t>(words)},
                          {TAG_END, 0}};
  return TVD_OpenOutputA(gd->display, TVD_OUTPUT_PDF, tags);
}

// Writes the whole file on an open output; false when anything failed or
// the user cancelled.
bool writeFile(PDFWriter *writer) {
  pdf_writestring(writer, kHeader);
  if (!createObjects(writer)) return false;
  // Comes before pdf_catalog, which looks at writer->outlines to decide on the /Outlines entry and
  // the page mode.
  pdf_outlines_build(writer);
  pdf_catalog(writer);
  pdf_info(writer);
  // The result is held back rather than acted on at once: the outlines, names and encryption
  // objects are still written, and the test after them decides whether the file gets its
  // cross-reference table.
  const bool paged = pdf_pages(writer) != 0;
  pdf_outlines_write(writer);
  pdf_names(writer);
  pdf_encryption_write(writer);
  if (!paged || writer->failed) return false;
  writeXrefAndTrailer(writer);
  return !writer->failed;
}

// Shows the path the user asked for, not the temporary name that could not be opened. Built-in
// English texts stand in when the program has no text for the message or the button.
void showOpenAlert(const PDFWriter &writer) {
  const char *message = talvenor::vlm::programText(STR_PDFCANNOTOPEN);
  const char *buttons = talvenor::vlm::programText(STR_OK);
  TV_AlertRequester(writer.app, writer.window, ALERT_ERROR, message ? message : "%s: %s", buttons ? buttons : "OK",
                    "Vellumet5", writer.path.c_str());
}

// One export, with the file it makes and the output it renders on.
int32_t runExport(PDFWriter *writer, int32_t count, char **words) {
  // A cancelled file dialog fails without an error of its own, and without
  // one an earlier command left.
  SetError(vlmApp, 0, 0, nullptr);
  const std::string target = chooseOutput(*writer, count, words);
  if (target.empty()) return 0;
  writer->path = target;
  if (!pdf_init(writer)) return 0;
  const std::string temporary = temporaryBeside(target);
  // An empty temporary name becomes a null handle, so both a failed name search and a failed open
  // end in the same error below.
  OpenFile file(temporary.empty() ? nullptr
                                  : TV_OpenFile(writer->app, temporary.c_str(), OSFILE_MODE_CREATE, OSFILE_FileType,
                                                kFileType, TAG_END));
  if (!file) {
    if (hasWord(count, words, "ALERT")) showOpenAlert(*writer);
    return SetError(vlmApp, ERR_INVALIDFILE, 0, ERRSTR_INVALIDFILE);
  }
  // The writer gets the pointer on loan; file keeps ownership, and the loan is taken back below
  // before the handle is closed.
  writer->file = file.get();
  writer->output = openOutput(writer, count, words);
  bool written = writer->output && writeFile(writer);
  // The output is closed while the file is still open and before the flush, so the flush comes
  // after all the output's work.
  if (writer->output) TVD_CloseOutput(writer->output);
  writer->output = nullptr;
  writer->file = nullptr;
  // From here each step runs only if the ones before it succeeded: flush, then close, then
  // replace. The target is not touched before OS_ReplaceFile, so a failure up to that point leaves
  // the old file in place.
  written = written && TV_FlushFile(file.get());
  file.reset();
  written = written && OS_ReplaceFile(temporary.c_str(), target.c_str());
  // Also covers a failed replacement, so a complete but unplaced temporary file does not stay
  // behind.
  if (!written) OS_DeleteFile(temporary.c_str());
  // The script runs after success and failure alike, and gets the target path and the word
  // EXPORTPDF. The arguments are writable copies because the array holds plain char pointers.
  if (const char *script = keywordValue(count, words, "SCRIPTPOST")) {
    std::string path = target;
    char word[] = "EXPORTPDF";
    char *arguments[] = {path.data(), word};
    TV_PlayExternalMacro(vlmApp, script, 2, arguments);
  }
  // Set after the script has run, so the export's error is the last one recorded. A text noted in
  // the writer takes precedence over the general one.
  if (!written) return SetError(vlmApp, ERR_INVALIDFILE, 0, writer->errortext ? writer->errortext : ERRSTR_INVALIDFILE);
  return 1;
}

// The pages the words select, SIDES read; words that name no pages
// export the whole current document.
void **selectedPages(int32_t count, char **words, uint32_t *pagecount) {
  for (const char *keyword : {"DOCUMENT", "CHAPTER", "PAGERANGE", "PAGE"})
    if (hasWord(count, words, keyword)) return getpagearray(count, words, pagecount, 0);
  // Works on a copy with DOCUMENT appended, leaving the caller's array alone: three words without
  // a page keyword are passed on as four. The copy lasts only for this call, while the returned
  // page array is the caller's to free with TV_MFree.
  std::vector<char *> all(words, words + count);
  char document[] = "DOCUMENT";
  all.push_back(document);
  return getpagearray(count + 1, all.data(), pagecount, 0);
}

}  // namespace

const char *pdf_producer(void) { return kVersionText; }

// ------------------------------------------------------------- the command

int32_t export_pdf(int32_t count, char **words) {
  auto writer = std::make_unique<PDFWriter>();
  writer->app = vlmApp;
  writer->window = CurDWindow ? CurDWindow->window : nullptr;
  if (!readOptions(*writer, count, words)) {
    // Called on each way out of this function, even where pdf_encryption_begin has not run, so it
    // has to accept a writer in that state.
    pdf_encryption_end(writer.get());
    return invalidParameter();
  }
  uint32_t pagecount = 0;
  void **pages = selectedPages(count, words, &pagecount);
  if (!pages || pagecount == 0) {
    pdf_encryption_end(writer.get());
    TV_MFree(pages);
    return 0;
  }
  writer->pagearray = pages;
  writer->pagecount = pagecount;
  // The first page's document stands for the whole export: its path, title, dates and font tables
  // are the ones used, whichever pages follow.
  writer->document = VLM_ParentDOC(pages[0]);
  int32_t result = 0;
  // If notePrinted refuses, nothing is exported and the command returns 0, but the clean-up below
  // still takes place.
  if (writer->document && talvenor::vlm::print::notePrinted(*writer->document))
    result = runExport(writer.get(), count, words);
  pdf_encryption_end(writer.get());
  // Runs before the page array is freed, because writer->pagearray still points to it. It is also
  // reached when runExport stopped before pdf_init, so it cannot rely on that having run.
  pdf_cleanup(writer.get());
  TV_MFree(pages);
  TV_CheckFileNotify(vlmApp);
  return result;
}

// ------------------------------------------------- document-level objects

int32_t pdf_catalog(PDFWriter *writer) {
  pdf_beginobj(writer, writer->catalog, PDFOBJ_DICTIONARY);
  pdf_writeline(writer, "/Type /Catalog");
  pdf_writeline(writer, ("/Pages " + objectRef(writer->pages)).c_str());
  if (writer->outlines) pdf_writeline(writer, ("/Outlines " + objectRef(writer->outlines)).c_str());
  // FULLPAGE wins over bookmarks: with both, the file opens full screen, though the /Outlines
  // entry is still written above.
  pdf_writeline(writer, writer->fullpage   ? "/PageMode /FullScreen"
                        : writer->outlines ? "/PageMode /UseOutlines"
                                           : "/PageMode /UseNone");
  pdf_writeline(writer, ("/Names " + objectRef(writer->names)).c_str());
  pdf_endobj(writer, writer->catalog, PDFOBJ_DICTIONARY);
  return 1;
}

// Every text goes through the encryption functions together with the info object, so an encrypted
// export covers these entries too. Title, author and description are passed with their lengths;
// the description fills both Subject and Keywords.
int32_t pdf_info(PDFWriter *writer) {
  const Document &document = *writer->document;
  PDFObjectRef *info = writer->info;
  pdf_beginobj(writer, info, PDFOBJ_DICTIONARY);
  writeDateEntry(writer, "CreationDate", document.createddate, document.createdtime);
  char producer[80];
  TV_sprintf(producer, sizeof producer, "%s for %s", kVersionText, kPlatform);
  pdf_encryption_writestring(writer, info, "Producer", producer);
  pdf_encryption_writeunistring(writer, info, "Title", document.le.name.text, document.le.name.length);
  pdf_encryption_writeunistring(writer, info, "Author", document.le.author.text, document.le.author.length);
  pdf_encryption_writestring(writer, info, "Creator", producer);
  writeDateEntry(writer, "ModDate", document.modifieddate, document.modifiedtime);
  pdf_encryption_writeunistring(writer, info, "Subject", document.le.description.text, document.le.description.length);
  pdf_encryption_writeunistring(writer, info, "Keywords", document.le.description.text, document.le.description.length);
  pdf_endobj(writer, info, PDFOBJ_DICTIONARY);
  return 1;
}

// Writes an empty dictionary. The catalog refers to this object in every export, so it needs a
// body even with nothing to list.
int32_t pdf_names(PDFWriter *writer) {
  pdf_beginobj(writer, writer->names, PDFOBJ_DICTIONARY);
  pdf_endobj(writer, writer->names, PDFOBJ_DICTIONARY);
  return 1;
}

// ------------------------------------------------------------- the pages

namespace {

// The tree is flat, with every page a direct child of one node. Only references are needed, so it
// can be written before any page is rendered. As each page creates three objects in a row,
// consecutive numbering would give kids such as "6 0 R 9 0 R 12 0 R".
void writePagesObject(PDFWriter *writer) {
  pdf_beginobj(writer, writer->pages, PDFOBJ_DICTIONARY);
  pdf_writeline(writer, "/Type /Pages");
  std::string kids = "/Kids [";
  for (uint32_t i = 0; i < writer->pagecount; ++i) kids.append(i ? " " : "").append(objectRef(writer->pageobjects[i]));
  pdf_writeline(writer, (kids + "]").c_str());
  pdf_writelinef(writer, "/Count %u", writer->pagecount);
  pdf_endobj(writer, writer->pages, PDFOBJ_DICTIONARY);
}

// Sets the page both passes work on. It must come before renderPage and writePageObject, which
// read the rectangle stored here.
void notePage(PDFWriter *writer, void *page) {
  writer->page = page;
  writer->layoutelement = VLM_ParentLE(page);
  VLM_GetPageDimensions(page, &writer->pagerect);
  writer->pagebox = writer->pagerect;
}

// Renders the noted page inside its tile bracket.
bool renderPage(PDFWriter *writer) {
  const CBBox &rect = writer->pagerect;
  // The size is given as width and height before the tile is opened, while the tile takes the
  // page's edges, which need not start at 0.
  TVD_SetOutputAttr(writer->output, OUTATTR_PageWidth, rect.right - rect.left, OUTATTR_PageHeight,
                    rect.bottom - rect.top, TAG_END);
  if (!TVD_BeginTileOutput(writer->output, OUTATTR_PageLeft, rect.left, OUTATTR_PageTop, rect.top, OUTATTR_PageRight,
                           rect.right, OUTATTR_PageBottom, rect.bottom, TAG_END))
    return false;
  // The result is kept until the tile is closed, so a page that fails to draw still ends the
  // bracket it began.
  const bool drawn = printpage(writer->output, writer->page) != 0;
  TVD_EndTileOutput(writer->output);
  return drawn;
}

// Prepares the drawing pass for one page. Fonts, graphics states, colour spaces and patterns stay
// in their lists for the whole file and only lose their used mark, so a later page can refer to
// the same object again. Images are listed per page, so that list is emptied.
void clearPageMarks(PDFWriter *writer) {
  pdf_beginpagestate(writer);
  writer->content.clear();
  writer->hascontent = true;
  writer->images.clear();
  writer->procset = 0;
  writer->textcache.clear();
  for (auto *list :
       {&writer->fonts, &writer->fillstates, &writer->strokestates, &writer->colorspaces, &writer->patterns})
    for (PDFResource &entry : *list) entry.used = 0;
}

// The entries of the used members of a list.
std::string resourceEntries(const char *prefix, const std::vector<PDFResource> &list, bool shadings = false) {
  std::string line;
  for (const PDFResource &entry : list) {
    // Patterns pass through here twice, once for the pattern object and once for its shading. An
    // entry lacking the wanted object is skipped, so a pattern without a shading appears only
    // under /Pattern.
    const PDFObjectRef *object = shadings ? entry.shading : entry.object;
    if (!entry.used || !object) continue;
    char item[64];
    // A used fill state numbered 3 and held by object 12 gives "/Fs3 12 0 R ".
    TV_sprintf(item, sizeof item, "/%s%u %s ", prefix, entry.number, objectRef(object).c_str());
    line += item;
  }
  return line;
}

// A resource dictionary on one line, only when it has entries.
std::string resourceLine(const char *name, const std::string &entries) {
  // Empty entries give an empty line, which writePageObject leaves out instead of writing an empty
  // dictionary.
  return entries.empty() ? entries : std::string("/") + name + "<<" + entries + ">>";
}

// Must follow the rendering of the same page: the procset bits, the image list and the used marks
// it reads are cleared by clearPageMarks and describe only the page just drawn.
void writePageObject(PDFWriter *writer, uint32_t index) {
  PDFObjectRef *page = writer->pageobjects[index];
  pdf_beginobj(writer, page, PDFOBJ_DICTIONARY);
  pdf_writeline(writer, "/Type /Page");
  pdf_writeline(writer, ("/Parent " + objectRef(writer->pages)).c_str());
  pdf_writeline(writer, "/Resources<<");
  static constexpr const char *kProcSets[] = {"/PDF", "/Text", "/ImageB", "/ImageC", "/ImageI"};
  std::string procset = "/ProcSet [";
  // Each bit selects the name at its own index: a procset of 5, bits 0 and 2, gives "/PDF/ImageB".
  // No spaces are needed, as the slash begins a new name.
  for (uint32_t bit = 0; bit < 5; ++bit)
    if (writer->procset & (1u << bit)) procset += kProcSets[bit];
  pdf_writeline(writer, (procset + "]").c_str());
  std::string images = "/XObject<<";
  // Images are named by object number, unlike the other resources, which have numbers of their
  // own: object 20 is listed as "/I20 20 0 R".
  for (const PDFObjectRef *image : writer->images) {
    char item[64];
    TV_sprintf(item, sizeof item, "/I%u %s ", image->number, objectRef(image).c_str());
    images += item;
  }
  pdf_writeline(writer, (images + ">>").c_str());
  for (const std::string &line : {resourceLine("Font", resourceEntries("F", writer->fonts)),
                                  resourceLine("ExtGState", resourceEntries("Fs", writer->fillstates) +
                                                                resourceEntries("Ss", writer->strokestates)),
                                  resourceLine("ColorSpace", resourceEntries("Cs", writer->colorspaces)),
                                  resourceLine("Pattern", resourceEntries("P", writer->patterns)),
                                  resourceLine("Shading", resourceEntries("Sh", writer->patterns, true))})
    if (!line.empty()) pdf_writeline(writer, line.c_str());
  pdf_writeline(writer, ">>");
  const CBBox &rect = writer->pagerect;
  // The box always starts at 0 0, whatever the page's own left and top are. The division drops
  // fractions of a point, so a width of 595.27 points is written as 595.
  pdf_writelinef(writer, "/MediaBox [0 0 %d %d]", static_cast<int>((rect.right - rect.left) / kUnitsPerPoint),
                 static_cast<int>((rect.bottom - rect.top) / kUnitsPerPoint));
  pdf_writeline(writer, "/B [ ]");
  pdf_writeline(writer, "/Rotate 0");
  pdf_writeline(writer, ("/Contents " + objectRef(writer->contentsobjects[index])).c_str());
  pdf_endobj(writer, page, PDFOBJ_DICTIONARY);
}

// Writes the contents stream and then its length object. The stream's dictionary comes first in
// the file and only refers to the length, whose number is written once the stream is out, so the
// writer never has to go back.
bool writeContents(PDFWriter *writer, uint32_t index) {
  PDFObjectRef *contents = writer->contentsobjects[index];
  const int32_t compression = writer->compression ? PDFCOMPRESS_FLATE : PDFCOMPRESS_NONE;
  pdf_beginobj(writer, contents, PDFOBJ_PLAIN);
  pdf_writestring(writer, "<<");
  pdf_stream_writefilterstring(writer, 0, writer->encryption, compression);
  pdf_writelinef(writer, "/Length %s >>", objectRef(writer->lengthobjects[index]).c_str());
  pdf_writeline(writer, "stream");
  uint32_t built = 0;
  // Returns a block that this function frees, with its size in built. The contents object is
  // passed in because stream encryption, like that of strings, depends on the object's number.
  uint8_t *block =
      pdf_stream_build(writer, contents, writer->content.data(), static_cast<uint32_t>(writer->content.size()), 0,
                       writer->encryption, compression, &built);
  // The buffer keeps its room for the next page, which is about as long.
  writer->content.clear();
  // Closes the page's content buffer; clearPageMarks opens it again for the next page.
  writer->hascontent = false;
  if (!block) {
    // Marks the whole export as failed, so that writeFile leaves out the cross-reference table and
    // runExport deletes the temporary file.
    writer->failed = true;
    return false;
  }
  pdf_stream_writedata(writer, block, built);
  TV_MFree(block);
  pdf_writeline(writer, "endobj");
  PDFObjectRef *length = writer->lengthobjects[index];
  pdf_beginobj(writer, length, PDFOBJ_PLAIN);
  // This is the size of the block after compression and encryption, not that of the content as it
  // was gathered.
  pdf_writelinef(writer, "%u", built);
  pdf_writeline(writer, "endobj");
  return !writer->failed;
}

bool cancelled(const PDFWriter *writer) { return TVD_GetOutputAttrTag(writer->output, OUTATTR_Cancelled) == 1; }

}  // namespace

// Renders every page twice, first with the output disabled so that needs are gathered across the
// whole document, then for real, writing each page's objects as soon as it is drawn. Returns 1
// only if every page succeeded, the document bracket closed properly and no write failed.
int32_t pdf_pages(PDFWriter *writer) {
  if (cancelled(writer)) return 0;
  writePagesObject(writer);
  if (!TVD_BeginDocumentOutput(writer->output, TAG_END)) return 0;
  TVD_SetOutputAttr(writer->output, OUTATTR_Disabled, 1, TAG_END);
  bool ok = true;
  // The gathering pass: objects note what they will need (the characters
  // of each font) without drawing.
  for (uint32_t i = 0; ok && i < writer->pagecount; ++i) {
    notePage(writer, writer->pagearray[i]);
    ok = renderPage(writer);
  }
  TVD_SetOutputAttr(writer->output, OUTATTR_Disabled, 0, TAG_END);
  // Read after the gathering pass and raised by a fixed amount before drawing starts: a maximum of
  // 200 becomes 250.
  const auto maximum = static_cast<int32_t>(TVD_GetOutputAttrTag(writer->output, OUTATTR_ProgressMax));
  TVD_SetOutputAttr(writer->output, OUTATTR_ProgressMax, maximum + kProgressBoost, TAG_END);
  for (uint32_t i = 0; ok && i < writer->pagecount; ++i) {
    notePage(writer, writer->pagearray[i]);
    // Done in this pass only, before each page is drawn, so that no resource of the previous page,
    // and none noted while gathering, is listed for this one.
    clearPageMarks(writer);
    // Cancelling is noticed after each page; that page's objects are then not written and the loop
    // ends.
    ok = renderPage(writer) && !cancelled(writer);
    // Pairs with pdf_beginpagestate in clearPageMarks, so it runs even when the page failed or the
    // user cancelled.
    pdf_endpagestate(writer);
    if (ok) {
      writePageObject(writer, i);
      ok = writeContents(writer, i);
    }
  }
  writer->hascontent = false;
  // Called whether or not the pages succeeded, to close what TVD_BeginDocumentOutput opened; a
  // failure here alone also fails the export.
  const bool ended = TVD_EndDocumentOutput(writer->output) != 0;
  return ok && ended && !writer->failed ? 1 : 0;
}
