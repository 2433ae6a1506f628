// The PDF export dialog: four pages in a tab control edit a working copy of
// the document's export settings; Export stores the copy in the document
// and runs one ExportPDF line built from it.
//
// The passwords are typed each time and never kept in the document. The
// line runs with them but is recorded without them: a recorded macro is
// kept and shared, and a replayed line that asks for encryption without a
// password is refused rather than writing the file unprotected.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "pdf/pdf.h"
#include "print/print.h"
#include "windows/windows.h"

namespace {

constexpr uint16_t kDialog = 3162, kTabs = 90, kExportButton = 1, kCancelButton = 2;
// This count sizes the pages array and drives the loop in freeDialog, while Rsave_pdf fills the
// slots one by one. Raising it to 5 without also creating pages[4] there would make the null check
// reject the dialog each time it opens.
constexpr uint16_t kPageCount = 4;

// Page events.
constexpr uint16_t kFree = 0, kInstall = 1, kRemove = 2, kAccept = 3, kMessage = 4;
// This tag carries the window message through a page's tag list. sendPage writes it and the
// kMessage case of each page event reads it back.
constexpr uint32_t kMessageTag = TAG_USER + 1;

// Controls of the pages.
constexpr uint16_t kOutput = 100, kRangeKind = 101, kRangeText = 102, kBookmarks = 110, kIncludeTOC = 111,
                   kIncludeMarks = 112, kFullPage = 113;
constexpr uint16_t kCompression = 200, kPictureCompression = 201, kEncoding = 202, kDownsample = 210,
                   kDownsampleLimit = 211, kDownsampleTarget = 212, kQuality = 220, kQualityText = 221,
                   kQualityLow = 227, kQualityHigh = 228;
// kNoPrint is the first of four consecutive ids, 310 to 313. The security page reaches the rest as
// kNoPrint + i, in the order noprint, noedit, nocopy, noform, so the ids and those arrays must
// keep the same order.
constexpr uint16_t kEncryption = 300, kOwnerPassword = 301, kUserPassword = 302, kNoPrint = 310;
constexpr uint16_t kFontEmbedding = 400;

// These are the bits of bookmarkflags. The two extras are stored only together with kBookmarksOn:
// 5 is 1 + 4 and becomes the words ON INCLUDEMARKS, while 0 becomes OFF.
constexpr uint16_t kBookmarksOn = 1, kWithTOC = 2, kWithMarks = 4;

// The position in the table is the stored setting and also the pop-up's item number, so entries
// can't be reordered alone. Both compression settings share this table, and qualityShown relies on
// JPEG and JP2 being 2 and 3.
const char *const _compression_table[] = {"NONE", "FLATE", "JPEG", "JP2"};
const char *const _encoding_table[] = {"NONE", "ASCII85", "ASCIIHEX"};
// Entry 0 has to stay the unencrypted choice, because the security page and exportLine both test
// for 0 to leave out the passwords and the restrictions.
const char *const _encryption_table[] = {"NONE", "40BITRC4", "128BITRC4"};
const char *const _fontembedding_table[] = {"NONE", "NORMAL", "ALL"};

struct PDFDialog;
struct PDFPage;
using PageEvent = int32_t (*)(uint16_t event, PDFDialog *dialog, PDFPage *page, const TagItem *tags);

// One page of the tab control: its event function and the sub-requester it works on. The page owns
// the sub-requester, and kFree releases both together.
struct PDFPage {
  PageEvent event;
  WindowHandle *subrequester;
};

// The state of one run of the dialog. Rsave_pdf creates it zeroed, so freeDialog can be called
// after any failed step and finds null where nothing was made yet.
struct PDFDialog {
  apphandle app;
  WindowHandle *window;
  WindowHandle *requester;
  // The layout element whose path goes into the line for the chapter and page range choices.
  LayoutElement *element;
  List *tabs;
  // pagecount stays 0 until all four pages exist, which makes sendPage ignore events before then.
  // current is the index of the page now attached to the tab control.
  uint16_t pagecount, current;
  PDFPage *pages[kPageCount];
  // What the pages edit. A page's controls reach it only on kRemove, so while a page is showing,
  // its part of this copy may be out of date.
  PDFSettings working;
};

// ------------------------------------------------------------- controls

uintptr_t get(WindowHandle *page, uint16_t id, uint32_t tag) { return TV_GetReqObjAttr(page, id, tag); }
void set(WindowHandle *page, uint16_t id, uint32_t tag, uintptr_t value) {
  TV_SetReqObjAttr(page, id, tag, value, TAG_END);
}
// The attribute says disabled, so the flag is turned round here: on gives 0.
void enable(WindowHandle *page, uint16_t id, bool on) { set(page, id, CTRLATTR_Disabled, on ? 0 : 1); }

// A table index from a pop-up, kept within the table.
uint16_t itemOf(WindowHandle *page, uint16_t id, uint16_t entries) {
  // The attribute comes back unsigned. Read as signed, a value such as -1 becomes item 0 instead
  // of a huge index, and with four entries an item of 7 becomes 3.
  const auto item = static_cast<intptr_t>(get(page, id, CTRLATTR_Current));
  return static_cast<uint16_t>(item < 0 ? 0 : item >= entries ? entries - 1 : item);
}
// Only a state of exactly 1 counts as on; any other value reads as off.
bool stateOf(WindowHandle *page, uint16_t id) { return get(page, id, CTRLATTR_State) == 1; }

// A text field into a fixed buffer, cut after a whole character.
void readText(WindowHandle *page, uint16_t id, char *buffer, size_t size) {
  // A field that returns no string is treated as empty text, so the buffer still gets a
  // terminator.
  const auto *text = reinterpret_cast<const char *>(get(page, id, CTRLATTR_String));
  std::string value = text ? text : "";
  if (value.size() >= size) {
    // The cut starts at the last byte that leaves room for the terminator and backs up over UTF-8
    // continuation bytes. With size 8 and six letters followed by a two-byte character, cut goes
    // from 7 to 6 and the whole character is dropped.
    size_t cut = size - 1;
    while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
    value.resize(cut);
  }
  // The extra byte is the terminator. Bytes of the buffer beyond it keep their earlier contents,
  // which is why differ clears that tail before comparing.
  std::memcpy(buffer, value.c_str(), value.size() + 1);
}

// Reads a number field and falls back on the setting it already had: 0, a negative number or
// anything above 65535 returns kept.
uint16_t numberOf(WindowHandle *page, uint16_t id, uint16_t kept) {
  const auto value = static_cast<intptr_t>(get(page, id, CTRLATTR_Number));
  return value > 0 && value <= UINT16_MAX ? static_cast<uint16_t>(value) : kept;
}

// 2 and 3 are JPEG and JP2 in _compression_table, the picture formats for which the line carries a
// PICTUREQUALITY value.
bool qualityShown(uint16_t picturecompression) { return picturecompression == 2 || picturecompression == 3; }

// ---------------------------------------------------------- general page

void pdf_general_enable(PDFDialog *dialog, PDFPage *page) {
  WindowHandle *r = page->subrequester;
  // The choice is read from the control and not from the working copy, which isn't updated until
  // the page is removed.
  enable(r, kRangeText, itemOf(r, kRangeKind, 4) == PRINTRANGE_RANGE);
  const bool marks = stateOf(r, kBookmarks);
  enable(r, kIncludeTOC, marks);
  enable(r, kIncludeMarks, marks);
  (void)dialog;
}

// Loads the page from the working copy each time its tab is shown. A stored value outside a
// pop-up's items is replaced by a valid one, here 1 for the output and 0 for the range kind.
void pdf_general_install(PDFDialog *dialog, PDFPage *page) {
  WindowHandle *r = page->subrequester;
  const PDFSettings &w = dialog->working;
  TV_AddSubRequester(dialog->requester, r, kTabs);
  set(r, kOutput, CTRLATTR_Current, w.output <= 1 ? w.output : 1);
  set(r, kRangeKind, CTRLATTR_Current, w.rangekind <= PRINTRANGE_RANGE ? w.rangekind : 0);
  set(r, kRangeText, CTRLATTR_String, reinterpret_cast<uintptr_t>(w.pagerange));
  set(r, kBookmarks, CTRLATTR_State, (w.bookmarkflags & kBookmarksOn) ? 1 : 0);
  set(r, kIncludeTOC, CTRLATTR_State, (w.bookmarkflags & kWithTOC) ? 1 : 0);
  set(r, kIncludeMarks, CTRLATTR_State, (w.bookmarkflags & kWithMarks) ? 1 : 0);
  set(r, kFullPage, CTRLATTR_State, w.fullpage ? 1 : 0);
  // This has to follow the settings above, since it reads the controls back to decide which of the
  // others are usable.
  pdf_general_enable(dialog, page);
}

// The reverse of install: it must run while the controls still hold the user's choices, because
// the next install overwrites them from the working copy.
void pdf_general_remove(PDFDialog *dialog, PDFPage *page) {
  WindowHandle *r = page->subrequester;
  PDFSettings &w = dialog->working;
  w.output = itemOf(r, kOutput, 2);
  w.rangekind = itemOf(r, kRangeKind, 4);
  readText(r, kRangeText, w.pagerange, sizeof w.pagerange);
  // The flags are rebuilt from nothing. With bookmarks off they stay 0, so the ticks of the two
  // dependent switches are dropped and come back unticked at the next install.
  w.bookmarkflags = 0;
  if (stateOf(r, kBookmarks))
    w.bookmarkflags = static_cast<uint16_t>(kBookmarksOn | (stateOf(r, kIncludeTOC) ? kWithTOC : 0) |
                                            (stateOf(r, kIncludeMarks) ? kWithMarks : 0));
  w.fullpage = stateOf(r, kFullPage) ? 1 : 0;
}

// Any control message may have changed a choice that others depend on, so the enabling is worked
// out again in full rather than per control.
int32_t pdf_general_callback(PDFDialog *dialog, PDFPage *page, const WinMsg *message) {
  if (message && message->type == WINMSG_CONTROL) pdf_general_enable(dialog, page);
  return 1;
}

int32_t pdf_general_accept(PDFDialog *, PDFPage *) { return 1; }

// Shared by the four pages. The page is gone afterwards, so kFree may be sent once only and the
// dialog's pointer must not be used again.
void pdf_page_free(PDFPage *page) {
  if (page->subrequester) TV_FreeSubRequester(page->subrequester);
  delete page;
}
void pdf_general_free(PDFPage *page) { pdf_page_free(page); }

// The single entry point the dialog uses for this page. Only kMessage looks at the tags, which is
// why freeDialog can pass null for them.
int32_t pdf_general_event(uint16_t event, PDFDialog *dialog, PDFPage *page, const TagItem *tags) {
  switch (event) {
    case kFree: pdf_general_free(page); return 1;
    case kInstall: pdf_general_install(dialog, page); return 1;
    case kRemove: pdf_general_remove(dialog, page); return 1;
    case kAccept: return pdf_general_accept(dialog, page);
    case kMessage:
      return pdf_general_callback(dialog, page, talvenor::vlm::tagValue<const WinMsg *>(tags, kMessageTag));
    default: return 0;
  }
}

// ------------------------------------------------------ compression page

void showQuality(WindowHandle *r, uint16_t quality) {
  char text[16];
  // The text is the number, a percent sign and a line end: 75 gives "75%". At most 65535 can
  // arrive, so 16 bytes are enough.
  TV_sprintf(text, sizeof text, "%d%%\n", static_cast<int32_t>(quality));
  set(r, kQualityText, CTRLATTR_String, reinterpret_cast<uintptr_t>(text));
}

void pdf_compression_enable(PDFDialog *, PDFPage *page) {
  WindowHandle *r = page->subrequester;
  // The limit and target fields follow the downsample switch, matching the remove step, which
  // reads them only while the switch is on.
  const bool downsample = stateOf(r, kDownsample);
  enable(r, kDownsampleLimit, downsample);
  enable(r, kDownsampleTarget, downsample);
  const bool quality = qualityShown(itemOf(r, kPictureCompression, 4));
  // The slider, its text and its two end labels are enabled or disabled as one group.
  for (uint16_t id : {kQuality, kQualityText, kQualityLow, kQualityHigh}) enable(r, id, quality);
}

// Out-of-range compression values fall back to item 1, FLATE, and an out-of-range encoding to item
// 0, NONE.
void pdf_compression_install(PDFDialog *dialog, PDFPage *page) {
  WindowHandle *r = page->subrequester;
  const PDFSettings &w = dialog->working;
  TV_AddSubRequester(dialog->requester, r, kTabs);
  set(r, kCompression, CTRLATTR_Current, w.compression < 4 ? w.compression : 1);
  set(r, kPictureCompression, CTRLATTR_Current, w.picturecompression < 4 ? w.picturecompression : 1);
  set(r, kEncoding, CTRLATTR_Current, w.encoding < 3 ? w.encoding : 0);
  set(r, kDownsample, CTRLATTR_State, w.downsample ? 1 : 0);
  set(r, kDownsampleLimit, CTRLATTR_Number, w.downsamplelimit);
  set(r, kDownsampleTarget, CTRLATTR_Number, w.downsampletarget);
  set(r, kQuality, CTRLATTR_Current, w.quality);
  showQuality(r, w.quality);
  pdf_compression_enable(dialog, page);
}

void pdf_compression_remove(PDFDialog *dialog, PDFPage *page) {
  WindowHandle *r = page->subrequester;
  PDFSettings &w = dialog->working;
  w.compression = itemOf(r, kCompression, 4);
  w.picturecompression = itemOf(r, kPictureCompression, 4);
  w.encoding = itemOf(r, kEncoding, 3);
  w.downsample = stateOf(r, kDownsample) ? 1 : 0;
  // With downsampling off the two numbers are left alone, so switching it on again later brings
  // back the earlier limit and target.
  if (w.downsample) {
    w.downsamplelimit = numberOf(r, kDownsampleLimit, w.downsamplelimit);
    w.downsampletarget = numberOf(r, kDownsampleTarget, w.downsampletarget);
  }
  // Quality is likewise kept when the picture format doesn't use it. Otherwise it is held within 0
  // to 100, so a reading of 130 is stored as 100.
  if (qualityShown(w.picturecompression)) {
    const auto quality = static_cast<intptr_t>(get(r, kQuality, CTRLATTR_Current));
    w.quality = static_cast<uint16_t>(quality < 0 ? 0 : quality > 100 ? 100 : quality);
  }
}

int32_t pdf_compression_callback(PDFDialog *dialog, PDFPage *page, const WinMsg *message) {
  if (!message || message->type != WINMSG_CONTROL) return 1;
  WindowHandle *r = page->subrequester;
  // Keeps the percentage text in step while the quality control moves. The working copy isn't
  // touched here; it gets the value on kRemove.
  if (message->id == kQuality) {
    const auto quality = static_cast<intptr_t>(get(r, kQuality, CTRLATTR_Current));
    showQuality(r, static_cast<uint16_t>(quality < 0 ? 0 : quality > 100 ? 100 : quality));
  }
  pdf_compression_enable(dialog, page);
  return 1;
}

int32_t pdf_compression_accept(PDFDialog *, PDFPage *) { return 1; }
void pdf_compression_free(PDFPage *page) { pdf_page_free(page); }

int32_t pdf_compression_event(uint16_t event, PDFDialog *dialog, PDFPage *page, const TagItem *tags) {
  switch (event) {
    case kFree: pdf_compression_free(page); return 1;
    case kInstall: pdf_compression_install(dialog, page); return 1;
    case kRemove: pdf_compression_remove(dialog, page); return 1;
    case kAccept: return pdf_compression_accept(dialog, page);
    case kMessage:
      return pdf_compression_callback(dialog, page, talvenor::vlm::tagValue<const WinMsg *>(tags, kMessageTag));
    default: return 0;
  }
}

// --------------------------------------------------------- security page

void pdf_security_enable(PDFDialog *, PDFPage *page) {
  WindowHandle *r = page->subrequester;
  // Item 0 is NONE, and without encryption neither the passwords nor the restrictions have any
  // effect on the line.
  const bool encrypted = itemOf(r, kEncryption, 3) != 0;
  enable(r, kOwnerPassword, encrypted);
  enable(r, kUserPassword, encrypted);
  for (uint16_t i = 0; i < 4; ++i) enable(r, static_cast<uint16_t>(kNoPrint + i), encrypted);
}

void pdf_security_install(PDFDialog *dialog, PDFPage *page) {
  WindowHandle *r = page->subrequester;
  const PDFSettings &w = dialog->working;
  TV_AddSubRequester(dialog->requester, r, kTabs);
  set(r, kEncryption, CTRLATTR_Current, w.encryption < 3 ? w.encryption : 0);
  set(r, kOwnerPassword, CTRLATTR_String, reinterpret_cast<uintptr_t>(w.ownerpassword));
  set(r, kUserPassword, CTRLATTR_String, reinterpret_cast<uintptr_t>(w.userpassword));
  // The order must match the control ids from kNoPrint upwards, and the same order is used again
  // when the page is read back.
  const uint16_t switches[4] = {w.noprint, w.noedit, w.nocopy, w.noform};
  for (uint16_t i = 0; i < 4; ++i) set(r, static_cast<uint16_t>(kNoPrint + i), CTRLATTR_State, switches[i] ? 1 : 0);
  pdf_security_enable(dialog, page);
}

void pdf_security_remove(PDFDialog *dialog, PDFPage *page) {
  WindowHandle *r = page->subrequester;
  PDFSettings &w = dialog->working;
  w.encryption = itemOf(r, kEncryption, 3);
  // With no encryption the passwords and switches keep their last values in the working copy. They
  // return if encryption is chosen again in this dialog, and exportLine leaves them out meanwhile.
  if (w.encryption == 0) return;
  readText(r, kOwnerPassword, w.ownerpassword, sizeof w.ownerpassword);
  readText(r, kUserPassword, w.userpassword, sizeof w.userpassword);
  // Pointers to the fields let one loop store the four switches, each in the field that install
  // loaded it from.
  uint16_t *switches[4] = {&w.noprint, &w.noedit, &w.nocopy, &w.noform};
  for (uint16_t i = 0; i < 4; ++i) *switches[i] = stateOf(r, static_cast<uint16_t>(kNoPrint + i)) ? 1 : 0;
}

int32_t pdf_security_callback(PDFDialog *dialog, PDFPage *page, const WinMsg *message) {
  if (message && message->type == WINMSG_CONTROL) pdf_security_enable(dialog, page);
  return 1;
}

int32_t pdf_security_accept(PDFDialog *, PDFPage *) { return 1; }
void pdf_security_free(PDFPage *page) { pdf_page_free(page); }

int32_t pdf_security_event(uint16_t event, PDFDialog *dialog, PDFPage *page, const TagItem *tags) {
  switch (event) {
    case kFree: pdf_security_free(page); return 1;
    case kInstall: pdf_security_install(dialog, page); return 1;
    case kRemove: pdf_security_remove(dialog, page); return 1;
    case kAccept: return pdf_security_accept(dialog, page);
    case kMessage:
      return pdf_security_callback(dialog, page, talvenor::vlm::tagValue<const WinMsg *>(tags, kMessageTag));
    default: return 0;
  }
}

// ------------------------------------------------------------ fonts page

void pdf_fonts_install(PDFDialog *dialog, PDFPage *page) {
  TV_AddSubRequester(dialog->requester, page->subrequester, kTabs);
  set(page->subrequester, kFontEmbedding, CTRLATTR_Current,
      dialog->working.fontembedding < 3 ? dialog->working.fontembedding : 1);
}

// The bound of 3 is the number of entries in _fontembedding_table, so the stored value is a valid
// index for word.
void pdf_fonts_remove(PDFDialog *dialog, PDFPage *page) {
  dialog->working.fontembedding = itemOf(page->subrequester, kFontEmbedding, 3);
}

// The page has a single control and nothing that depends on it, so messages need no work.
int32_t pdf_fonts_callback(PDFDialog *, PDFPage *, const WinMsg *) { return 1; }
int32_t pdf_fonts_accept(PDFDialog *, PDFPage *) { return 1; }
void pdf_fonts_free(PDFPage *page) { pdf_page_free(page); }

int32_t pdf_fonts_event(uint16_t event, PDFDialog *dialog, PDFPage *page, const TagItem *tags) {
  switch (event) {
    case kFree: pdf_fonts_free(page); return 1;
    case kInstall: pdf_fonts_install(dialog, page); return 1;
    case kRemove: pdf_fonts_remove(dialog, page); return 1;
    case kAccept: return pdf_fonts_accept(dialog, page);
    case kMessage: return pdf_fonts_callback(dialog, page, talvenor::vlm::tagValue<const WinMsg *>(tags, kMessageTag));
    default: return 0;
  }
}

// ------------------------------------------------------------- the pages

PDFPage *pdf_page_create(PageEvent event, uint16_t id) {
  // Makes a page whole or not at all: if the sub-requester can't be created, the page is deleted
  // and null returned, so a page that exists has a sub-requester.
  auto *page = new (std::nothrow) PDFPage{event, nullptr};
  if (!page) return nullptr;
  page->subrequester = TV_CreateSubRequester(vlmApp, id);
  if (!page->subrequester) {
    delete page;
    return nullptr;
  }
  return page;
}
PDFPage *pdf_general_create() { return pdf_page_create(pdf_general_event, 3171); }
PDFPage *pdf_compression_create() { return pdf_page_create(pdf_compression_event, 3172); }
PDFPage *pdf_security_create() { return pdf_page_create(pdf_security_event, 3173); }
PDFPage *pdf_fonts_create() { return pdf_page_create(pdf_fonts_event, 3174); }

// Sends an event to the page at index and returns its answer, or 0 when there is no such page. The
// tag list lives on the stack, so a page must not hold on to it after the call.
int32_t sendPage(PDFDialog *dialog, uint16_t index, uint16_t event, const WinMsg *message = nullptr) {
  PDFPage *page = index < dialog->pagecount ? dialog->pages[index] : nullptr;
  if (!page) return 0;
  const TagItem tags[] = {{kMessageTag, reinterpret_cast<uintptr_t>(message)}, {TAG_END, 0}};
  return page->event(event, dialog, page, tags);
}

// Returns 1 to end the dialog and 0 to keep it running. Export and Cancel both end it; Rsave_pdf
// tells them apart by the id of the final message.
int32_t savepdf_callback(WinMsg *message) {
  if (!message) return 0;
  if (message->type == WINMSG_CLOSE) return 1;
  auto *dialog = reinterpret_cast<PDFDialog *>(message->userdata);
  if (!dialog) return 0;
  if (message->type == WINMSG_CONTROL) {
    switch (message->id) {
      case kExportButton:
      case kCancelButton: return 1;
      case kTabs: {
        const auto chosen = static_cast<intptr_t>(TV_GetReqObjAttr(dialog->requester, kTabs, CTRLATTR_Current));
        // Choosing the tab already shown does nothing; going on would detach and attach the same
        // page for no gain.
        if (chosen < 0 || chosen >= dialog->pagecount || chosen == dialog->current) return 0;
        // The order matters: the old page is read into the working copy while it is still current,
        // then detached, and only then does current move on so that install fills the new page.
        sendPage(dialog, dialog->current, kRemove);
        TV_RemSubRequester(dialog->requester, kTabs);
        dialog->current = static_cast<uint16_t>(chosen);
        sendPage(dialog, dialog->current, kInstall);
        TV_SetReqObjAttr(dialog->requester, kTabs, CTRLATTR_Current, chosen, TAG_END);
        return 0;
      }
      // Messages from controls inside the attached page arrive here and are passed on to it.
      default: sendPage(dialog, dialog->current, kMessage, message); return 0;
    }
  }
  if (message->type == WINMSG_REFRESH || message->type == WINMSG_OPEN || message->type == WINMSG_DRAWCONTROL)
    sendPage(dialog, dialog->current, kMessage, message);
  return 0;
}

// ------------------------------------------------------------ the command

// Whether two settings differ in what the document keeps (the passwords
// are not kept).
bool differ(const PDFSettings &a, const PDFSettings &b) {
  // Works on copies, so the passwords in the dialog's settings survive for the export that
  // follows.
  PDFSettings x = a, y = b;
  std::memset(x.ownerpassword, 0, sizeof x.ownerpassword);
  std::memset(x.userpassword, 0, sizeof x.userpassword);
  std::memset(y.ownerpassword, 0, sizeof y.ownerpassword);
  std::memset(y.userpassword, 0, sizeof y.userpassword);
  // Clears what lies behind the terminator. Typing "1-5" over "10-20" leaves a stray "0" in the
  // buffer, and memcmp would otherwise report a change where the text is the same.
  std::memset(x.pagerange + std::strlen(x.pagerange), 0, sizeof x.pagerange - std::strlen(x.pagerange));
  std::memset(y.pagerange + std::strlen(y.pagerange), 0, sizeof y.pagerange - std::strlen(y.pagerange));
  return std::memcmp(&x, &y, sizeof x) != 0;
}

template <size_t N>
const char *word(const char *const (&table)[N], uint16_t index) {
  // An index past the end gives entry 0, which is "NONE" in each of the tables used here.
  return table[index < N ? index : 0];
}

// The words of the line, in order; `secret` marks the password values.
struct Line {
  // The two vectors run in parallel, one flag for each word. Words should be added through add
  // alone, or runExport would pair words with the wrong flags.
  std::vector<std::string> words;
  std::vector<bool> secret;
  void add(const std::string &text, bool hidden = false) {
    words.push_back(text);
    secret.push_back(hidden);
  }
};

// Builds the whole command from the working copy, one vector entry per word, so paths and
// passwords with blanks need no quoting here.
Line exportLine(const PDFDialog &dialog) {
  const PDFSettings &w = dialog.working;
  Line line;
  line.add("EXPORTPDF");
  switch (w.rangekind) {
    case PRINTRANGE_CHAPTER:
      if (char *path = VLM_BuildLayoutElementPath(dialog.element)) {
        line.add("CHAPTER");
        line.add(path);
        TV_FreeString(path);
      }
      break;
    case PRINTRANGE_PAGE:
      line.add("PAGE");
      line.add("");
      break;
    case PRINTRANGE_RANGE: {
      // The range is simplified against the element the path names, so it is tried only when there
      // is a path. The three words go in together or not at all.
      char *path = VLM_BuildLayoutElementPath(dialog.element);
      char *range = path ? simplifypagerange(dialog.element, w.pagerange) : nullptr;
      if (path && range) {
        line.add("PAGERANGE");
        line.add(path);
        line.add(range);
      }
      TV_FreeString(range);
      TV_FreeString(path);
      break;
    }
    default:
      line.add("DOCUMENT");
      line.add("");
      break;
  }
  line.add("OUTPUT");
  line.add(talvenor::vlm::print::_outputarray[w.output <= 1 ? w.output : 1]);
  line.add("COMPRESSION");
  line.add(word(_compression_table, w.compression));
  line.add("PICTURECOMPRESSION");
  line.add(word(_compression_table, w.picturecompression));
  line.add("ENCODING");
  line.add(word(_encoding_table, w.encoding));
  line.add("FONTEMBEDDING");
  line.add(word(_fontembedding_table, w.fontembedding));
  line.add("ENCRYPTION");
  line.add(word(_encryption_table, w.encryption));
  if (w.encryption != 0) {
    // The keyword is marked as well as its value. Recording the keyword alone would make the next
    // recorded word look like the password.
    line.add("PASSWORD", true);
    line.add(w.ownerpassword, true);
    line.add("USERPASSWORD", true);
    line.add(w.userpassword, true);
    const uint16_t switches[4] = {w.noprint, w.noedit, w.nocopy, w.noform};
    const char *const names[4] = {"NOPRINT", "NOEDIT", "NOCOPY", "NOFORM"};
    // Only the restrictions that are switched on get a word, and these are not secret, so they
    // appear in the recorded line too.
    for (int i = 0; i < 4; ++i)
      if (switches[i]) line.add(names[i]);
  }
  line.add("PAGEMODE");
  line.add(w.fullpage ? "FULLPAGE" : "USENONE");
  if (qualityShown(w.picturecompression)) {
    line.add("PICTUREQUALITY");
    line.add(std::to_string(w.quality));
  }
  // One keyword with two values after it, the limit first and then the target.
  if (w.downsample) {
    line.add("PICTUREDOWNSAMPLE");
    line.add(std::to_string(w.downsamplelimit));
    line.add(std::to_string(w.downsampletarget));
  }
  line.add("BOOKMARKS");
  if (w.bookmarkflags == 0) {
    line.add("OFF");
  } else {
    line.add("ON");
    if (w.bookmarkflags & kWithTOC) line.add("INCLUDETOC");
    if (w.bookmarkflags & kWithMarks) line.add("INCLUDEMARKS");
  }
  line.add("ALERT");
  // A post-export script comes from the application's argument data; the keyword is added only
  // when there is a name to follow it.
  const char *script = TV_GetAppArgData(vlmApp, "SAVEASPDFSCRIPTPOST", 1);
  if (script && *script) {
    line.add("SCRIPTPOST");
    line.add(script);
  }
  return line;
}

// Runs the line with every word and records it without the passwords.
void runExport(const Line &line) {
  // executemacro takes writable char pointers, so it gets copies and the original words stay
  // intact for the recording below.
  std::vector<std::string> copies = line.words;
  std::vector<char *> argv;
  for (std::string &text : copies) argv.push_back(text.data());
  // The closing null is not part of the count passed to executemacro, which is the number of
  // words.
  argv.push_back(nullptr);
  vlmApp->flags &= ~APPFLAG_RESULTS;
  executemacro(vlmApp, static_cast<int32_t>(copies.size()), argv.data());
  // The first word is the command itself, so the loop below starts at 1.
  MacroCmd *recorded = TV_BeginCmd(vlmApp, line.words[0].c_str());
  if (!recorded) return;
  for (size_t i = 1; i < line.words.size(); ++i)
    if (!line.secret[i]) TV_AddCmdStr(recorded, line.words[i].c_str());
  TV_RecordCmd(recorded);
}

void freeDialog(PDFDialog *dialog) {
  // Runs over kPageCount and not pagecount, which is still 0 when creating one of the pages
  // failed; the pages already made have to be released even then.
  for (uint16_t i = 0; i < kPageCount; ++i)
    if (dialog->pages[i]) dialog->pages[i]->event(kFree, dialog, dialog->pages[i], nullptr);
  TV_FreeList(dialog->tabs);
  if (dialog->requester) TV_FreeRequester(dialog->requester);
  delete dialog;
}

}  // namespace

// Runs the dialog from start to end: copy the settings, build the pages, run the requester, read
// back the last page and, after Export, store and run. Without a current document it does nothing.
void Rsave_pdf(void) {
  DWindow *window = CurDWindow;
  Document *document = window ? window->document : nullptr;
  if (!document) return;
  auto *dialog = new (std::nothrow) PDFDialog{};
  if (!dialog) return;
  dialog->app = vlmApp;
  dialog->requester = TV_CreateRequester(vlmApp, kDialog);
  if (!dialog->requester) {
    freeDialog(dialog);
    return;
  }
  // The pages work on this copy, so Cancel needs no undoing: the document's settings are untouched
  // until the export branch.
  dialog->working = document->pdf;
  // The passwords are asked for each time.
  std::memset(dialog->working.ownerpassword, 0, sizeof dialog->working.ownerpassword);
  std::memset(dialog->working.userpassword, 0, sizeof dialog->working.userpassword);
  dialog->window = window->window;
  // A window without a layout element of its own falls back to the document's.
  dialog->element = window->layoutelement ? window->layoutelement : &document->le;
  if (dialog->window) TV_SetWindowAttr(dialog->requester, WINATTR_SheetParent, dialog->window, TAG_END);
  // savepdf_callback finds the dialog through this user data.
  TV_SetWindowAttr(dialog->requester, WINATTR_UserData, dialog, TAG_END);
  dialog->pages[0] = pdf_general_create();
  dialog->pages[1] = pdf_compression_create();
  dialog->pages[2] = pdf_security_create();
  dialog->pages[3] = pdf_fonts_create();
  // All four pages are required, because the tab loop below uses pages[position] without a check.
  for (PDFPage *page : dialog->pages)
    if (!page) {
      freeDialog(dialog);
      return;
    }
  // Has to be set before the first sendPage, which ignores any index not below it.
  dialog->pagecount = kPageCount;
  dialog->current = 0;
  sendPage(dialog, 0, kInstall);
  TV_SetReqObjAttr(dialog->requester, kTabs, CTRLATTR_Current, 0, TAG_END);
  // The tab control's items, each given its page's sub-requester.
  dialog->tabs = TV_CreateList(vlmApp, TAG_END);
  // The requester's own items supply only the tab names. New nodes with the same names are built
  // in a list that can also carry the sub-requesters.
  auto *items = reinterpret_cast<List *>(TV_GetReqObjAttr(dialog->requester, kTabs, CTRLATTR_List));
  uint16_t position = 0;
  for (void *node = TV_FirstNode(items); node && dialog->tabs; node = TV_NextNode(node), ++position) {
    const auto *name = reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name));
    // An item beyond the fourth keeps its name but gets no sub-requester.
    WindowHandle *sub = position < kPageCount ? dialog->pages[position]->subrequester : nullptr;
    if (void *tab = TV_CreateNode(vlmApp, 0, NODEATTR_Name, name ? name : "", NODEATTR_UserData, sub, TAG_END))
      TV_AddNodeTail(dialog->tabs, tab);
  }
  if (dialog->tabs) TV_SetReqObjAttr(dialog->requester, kTabs, CTRLATTR_List, dialog->tabs, TAG_END);
  const WinMsg *ending = TV_DoRequester(dialog->requester, savepdf_callback, reinterpret_cast<uintptr_t>(dialog));
  const bool exported = ending && ending->type == WINMSG_CONTROL && ending->id == kExportButton;
  // The page still showing hasn't been read yet. This is done after Cancel too, where the result
  // is simply discarded with the dialog.
  sendPage(dialog, dialog->current, kRemove);
  TV_RemSubRequester(dialog->requester, kTabs);
  if (exported) {
    for (uint16_t i = 0; i < dialog->pagecount; ++i) sendPage(dialog, i, kAccept);
    // The document is marked as changed only for a real difference, so exporting again with the
    // same settings, or with just a new password, doesn't mark it.
    if (differ(dialog->working, document->pdf)) {
      VLM_DocumentChanged(document);
      // A second copy is cleared because exportLine still needs the passwords in dialog->working.
      PDFSettings kept = dialog->working;
      std::memset(kept.ownerpassword, 0, sizeof kept.ownerpassword);
      std::memset(kept.userpassword, 0, sizeof kept.userpassword);
      document->pdf = kept;
    }
    // A document read from an older file may still hold passwords.
    std::memset(document->pdf.ownerpassword, 0, sizeof document->pdf.ownerpassword);
    std::memset(document->pdf.userpassword, 0, sizeof document->pdf.userpassword);
    // Must come before freeDialog, since the line is built from the dialog's working copy and
    // element.
    runExport(exportLine(*dialog));
  }
  freeDialog(dialog);
}
