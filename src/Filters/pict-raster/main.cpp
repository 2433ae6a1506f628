// pict-raster: the bitmap filter of QuickDraw PICT pictures. It reads the
// pixel images of a picture into one bitmap, passing over its drawing, and
// writes a bitmap as a version 2 picture of one image.
#include <algorithm>
#include <iterator>

#include "Frame.h"
#include "TalvenorDisp.h"
#include "pict.h"

namespace talvenor::pict {

namespace {

// A picture is recognised here by its frame and version words, taken from the header bytes the
// host passes or, when those are too few, from the file itself. The module's command and info
// tables lead the host to that check, to the loader and saver, and to the cleanup. RowProgress
// serves a running conversion: built from the tags, given the row count by `start`, then called
// through `row`, whose false answer ends the work.
constexpr uint32_t kHeaderAt = 512, kHeaderBytes = 32, kHeaderUsed = 14;

uint16_t be16(const uint8_t *p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// The frame must be a box, and the version's opening words must follow.
uintptr_t checkHeader(const uint8_t *p) {
  // The coordinates are signed, so a frame may begin above or left of the origin: the bytes FF F6
  // read as -10, where an unsigned reading would give 65526 and fail the box test.
  const auto top = static_cast<int16_t>(be16(p + 2)), left = static_cast<int16_t>(be16(p + 4));
  const auto bottom = static_cast<int16_t>(be16(p + 6)), right = static_cast<int16_t>(be16(p + 8));
  if (top >= bottom || left >= right) return MODCHECK_NO;
  if (be16(p + 10) == 0x1101) return MODCHECK_YES;
  return be16(p + 10) == 0x0011 && be16(p + 12) == 0x02FF ? MODCHECK_YES : MODCHECK_NO;
}

}  // namespace

uintptr_t loadcheck(apphandle, const TagItem *tags) {
  const auto *bytes = reinterpret_cast<const uint8_t *>(TVModule_Tag(tags, MODTAG_Header, 0));
  if (!bytes) return MODCHECK_NO;
  const TagItem *length = OS_FindTagItem(MODTAG_HeaderLength, tags);
  // The words looked at end 14 bytes past offset 512, at 526, so a header of this length holds
  // them all. A shorter one, or one whose length is not given, is not trusted and the file is read
  // instead.
  if (length && length->ti_Data >= 529) return checkHeader(bytes + kHeaderAt);
  auto *file = reinterpret_cast<FileHandle *>(TVModule_Tag(tags, MODTAG_File, 0));
  if (!file) return MODCHECK_NO;
  // The file is read where it stands and put back there; a short picture
  // need only hold the words looked at.
  const uint32_t start = TV_GetFilePos(file);
  uint8_t header[kHeaderBytes] = {};
  uint32_t got = 0;
  const bool seeked = TV_SeekFile(file, static_cast<int32_t>(start + kHeaderAt), OSFILE_SEEK_START) != 0;
  if (seeked) TV_ReadFileV(file, header, sizeof header, &got);
  const bool back = TV_SeekFile(file, static_cast<int32_t>(start), OSFILE_SEEK_START) != 0;
  // A file position that could not be put back answers no even when the words match.
  return seeked && back && got >= kHeaderUsed ? checkHeader(header) : MODCHECK_NO;
}

RowProgress::RowProgress(const TagItem *tags) {
  // A requester of the conversion's own comes first; the base and span tags are read only without
  // one.
  requester_ = reinterpret_cast<void *>(TVModule_Tag(tags, MODTAG_Progress, 0));
  if (requester_) return;
  requester_ = reinterpret_cast<void *>(TVModule_Tag(tags, kTagSharedProgress, 0));
  shared_ = requester_ != nullptr;
  base_ = static_cast<uint32_t>(TVModule_Tag(tags, kTagProgressBase, 0));
  span_ = static_cast<uint32_t>(TVModule_Tag(tags, kTagProgressSpan, 0));
}

void RowProgress::start(uint32_t rows) {
  rows_ = rows;
  // At least 1, since `row` counts down before it tests for zero. 1000 rows give a step of 50, so
  // about 20 updates.
  interval_ = left_ = rows < 20 ? 1 : rows / 20;
  if (!span_) span_ = rows;
  if (!requester_) return;
  // A shared requester keeps its total and is not opened here: TAG_IGNORE makes the list pass over
  // `rows`.
  TV_BusyRequester(requester_, BUSYREQ_SET, PROGREQ_BarDisabled, 0, PROGREQ_ButtonDisabled, 0, PROGREQ_Current, base_,
                   shared_ ? TAG_IGNORE : PROGREQ_Total, rows, TAG_END);
  if (!shared_) TV_BusyRequester(requester_, BUSYREQ_OPEN, TAG_END);
}

bool RowProgress::row(uint32_t row) {
  // Calls are counted, not row numbers, so a cancel is noticed only at the end of a step.
  if (--left_) return true;
  left_ = interval_;
  if (!requester_ || !rows_) return true;
  // The product is taken in 64 bits so that it cannot wrap. With base 100 and span 50, row 500 of
  // 1000 gives 125.
  const auto value = static_cast<uint32_t>(base_ + uint64_t{row} * span_ / rows_);
  TV_BusyRequester(requester_, BUSYREQ_SET, PROGREQ_Current, value, TAG_END);
  return TV_BusyRequester(requester_, BUSYREQ_GET, PROGREQ_Cancelled, 0, TAG_END) == 0;
}

}  // namespace talvenor::pict

namespace pict = talvenor::pict;

const TagItem modtags[] = {
    {APPATTR_Name, TVMODULE_TEXT("pict-raster")},
    {APPATTR_Author, TVMODULE_TEXT("Vellumet5")},
    {APPATTR_Copyright, TVMODULE_TEXT("The Vellumet5 authors")},
    {APPATTR_Version, TVMODULE_TEXT("1.0g")},
    {APPATTR_Date, TVMODULE_TEXT("10/13/08")},
    {APPATTR_ProgramFolder, reinterpret_cast<uintptr_t>(FOLDER_FILTERS)},
    {TAG_END, 0},
};

TVMODULE_EXPORT const char rev_version[] = "1.0g";
TVMODULE_EXPORT const char rev_date[] = "10/13/08";
TVMODULE_EXPORT const char rev_verstring[] = "$VER: pict-raster 1.0g (13.10.08)";

void cleanup(void) { talvenor::bitmap::keptStringsCleanup(); }

const ModuleFunction cmd[] = {
    TVMODULE_FUNCTION(MODCMD_Load, pict::load),
    TVMODULE_FUNCTION(MODCMD_Save, pict::save),
    TVMODULE_FUNCTION(MODCMD_Cleanup, cleanup),
    TVMODULE_END,
};

const ModuleFunction checkcmd[] = {
    TVMODULE_FUNCTION(MODCMD_Load, pict::loadcheck),
    TVMODULE_FUNCTION(MODCMD_Save, pict::savecheck),
    TVMODULE_END,
};

namespace {
const char *const kExtensions[] = {"PCT", "PIC", "PICT", nullptr};
const char *const kMimeTypes[] = {"image/pict", nullptr};
}  // namespace

const TagItem mi[] = {
    {MODINFO_Type, MODTYPE_FILTER},
    {MODINFO_SubTypes, MODSUB_FILTER_BITMAP},
    {MODINFO_Name, TVMODULE_TEXT("pict-raster")},
    {MODINFO_Functions, TVMODULE_LIST(cmd)},
    {MODINFO_CheckFunctions, TVMODULE_LIST(checkcmd)},
    {MODINFO_DisplayName, TVMODULE_TEXT("PICT (Bitmap)")},
    {MODINFO_Author, TVMODULE_TEXT("Vellumet5")},
    {MODINFO_Copyright, TVMODULE_TEXT("The Vellumet5 authors")},
    {MODINFO_FileType, IFF_ID('P', 'I', 'C', 'T')},
    {MODINFO_Extension, TVMODULE_TEXT("PCT")},
    {MODINFO_Extensions, TVMODULE_LIST(kExtensions)},
    {MODINFO_MimeTypes, TVMODULE_LIST(kMimeTypes)},
    {MODINFO_ColorModels, 0x1F},
    {TAG_END, 0},
};

namespace {
// The list newinit answers: `mi` with the display name of the module's
// string table, which the effects' start writes into it.
TagItem shownInfo[std::size(mi)];
}  // namespace

TVMODULE_EXPORT const TagItem *newinit(apphandle app, uint32_t interface) {
  // Copied anew at each call, end tag included, because `mi` is constant and the display name must
  // be written into a list that outlives this call.
  std::copy(std::begin(mi), std::end(mi), shownInfo);
  return talvenor::bitmap::effectsInit(app, interface, modtags, shownInfo);
}
