// c-source: exports a bitmap as text of hexadecimal pixel values, a line a
// row, to be pasted into program source. It only saves.
#include <new>
#include <vector>

#include "FilterHost.h"
#include "Frame.h"

namespace talvenor::csource {

namespace {

namespace bm = talvenor::bitmap;

// The busy requester of a save, opened when the caller asks for progress
// and closed whatever the result.
class Busy {
 public:
  // The requester stays null when no progress is wanted or it can't be created. The save goes on
  // either way, with get() handing that null to the progress counter.
  Busy(apphandle app, bool wanted) {
    if (!wanted) return;
    requester_ = reinterpret_cast<void *>(TV_BusyRequester(nullptr, BUSYREQ_CREATE, PROGREQ_App, app, TAG_END));
    if (!requester_) return;
    TV_BusyRequester(requester_, BUSYREQ_OPEN, TAG_END);
    TV_BusyRequester(requester_, BUSYREQ_SET, PROGREQ_Text, kWriting, TAG_END);
  }
  // Runs on each way out of save once the object exists, early returns and a caught bad_alloc
  // included, so no return there has to free the requester itself.
  ~Busy() {
    if (requester_) TV_BusyRequester(requester_, BUSYREQ_FREE, TAG_END);
  }
  void *get() const { return requester_; }

 private:
  static constexpr const char *kWriting = "Writing...";
  void *requester_ = nullptr;
};

}  // namespace

// Answers from the bitmap's attributes alone and reads no pixels. What it accepts has to fit what
// save can write, six hexadecimal digits a pixel, since save does not test the model or depth
// again.
uintptr_t savecheck(apphandle app, const TagItem *tags) {
  const auto *host = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(tags, MODTAG_HostFunctions, 0));
  const auto getAttr = bm::hostFunction<bm::GetAttrFunc>(host, bm::kHostGetAttr);
  if (!getAttr || !TVModule_Tag(tags, MODTAG_Object, 0)) return MODCHECK_NO;
  void *bitmap = bm::saveTarget(host, tags);
  if (!bitmap) return MODCHECK_NO;
  // Starting values that lead to a refusal: a depth of 100 is neither below 9 nor 24, so a host
  // that leaves it unset gets MODCHECK_NO.
  uint16_t model = 0xFFFF, depth = 100;
  const bm::AttrSource source{app, getAttr, bitmap};
  bm::getbmattr(&source, BMATTR_ColorModel, &model, BMATTR_Depth, &depth, TAG_END);
  // Grey of 4 bits passes here, while grey of 16 falls through to the RGB test and is refused
  // there. RGB of 32 bits fails on its depth.
  if ((model == TVD_BITMAP_PALETTE || model == TVD_BITMAP_GREY) && depth < 9) return MODCHECK_YES;
  return model == TVD_BITMAP_RGB && depth == 24 ? MODCHECK_YES : MODCHECK_NO;
}

// Answers 1 only after the last row is written. On a failure it answers 0 and leaves the rows
// already written in the file.
uintptr_t save(apphandle app, const TagItem *tags) {
  const auto *host = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(tags, MODTAG_HostFunctions, 0));
  auto *file = reinterpret_cast<FileHandle *>(TVModule_Tag(tags, MODTAG_File, 0));
  const auto getAttr = bm::hostFunction<bm::GetAttrFunc>(host, bm::kHostGetAttr);
  const auto readRow = bm::hostFunction<bm::RowFunc>(host, bm::kHostReadRow);
  if (!file || !getAttr || !readRow || !TVModule_Tag(tags, MODTAG_Object, 0)) return 0;
  void *bitmap = bm::saveTarget(host, tags);
  if (!bitmap) return 0;
  // Made outside the try block so that it outlives progress, which is given its requester.
  Busy busy(app, TVModule_Tag(tags, MODTAG_Progress, 0) != 0);
  uint16_t model = 0, width = 0, height = 0, depth = 0;
  const bm::AttrSource source{app, getAttr, bitmap};
  bm::getbmattr(&source, BMATTR_ColorModel, &model, BMATTR_Width, &width, BMATTR_Height, &height, BMATTR_Depth, &depth,
                TAG_END);
  try {
    std::vector<uint32_t> row(width);
    // Six digits a pixel plus the tab, carriage return and line feed: a width of 4 needs 27 bytes.
    // There is no terminating zero, since the line is written by its length. The buffer is reused
    // for each row.
    std::vector<char> line(6u * width + 3);
    // A twentieth of the height but at least 1, as the division would give 0 below 20 rows: 100
    // rows give 5, 7 rows give 1.
    bm::Progress progress(busy.get(), height, height >= 20 ? height / 20 : 1);
    static constexpr char kDigits[] = "0123456789abcdef";
    for (uint32_t y = 0; y < height; ++y) {
      readRow(bitmap, 0, y, width, row.data());
      char *at = line.data();
      *at++ = '\t';
      // Takes four bits at a time from bit 23 down, which keeps leading zeros: 0xAB becomes
      // 0000ab. Bits above 23 are dropped. The shift binds tighter than the mask, so no brackets
      // are needed.
      for (uint32_t x = 0; x < width; ++x)
        for (int shift = 20; shift >= 0; shift -= 4) *at++ = kDigits[row[x] >> shift & 0xF];
      *at++ = '\r';
      *at++ = '\n';
      if (!TV_WriteFile(file, line.data(), static_cast<uint32_t>(at - line.data()))) return 0;
      // y + 1 is the number of rows written so far. A false answer ends the save as a failure.
      if (!progress.row(y + 1)) return 0;
    }
    progress.done(height);
    return 1;
  } catch (const std::bad_alloc &) {
    // Either buffer may fail to allocate. The exception is caught here so that the caller gets the
    // same 0 as for other failures.
    TV_dprintf(app, "c-source: out of memory while saving\n");
    return 0;
  }
}

}  // namespace talvenor::csource

namespace csource = talvenor::csource;

const TagItem modtags[] = {
    {APPATTR_Name, TVMODULE_TEXT("c-source")},
    {APPATTR_Author, TVMODULE_TEXT("Vellumet5")},
    {APPATTR_Copyright, TVMODULE_TEXT("The Vellumet5 authors")},
    {APPATTR_Version, TVMODULE_TEXT("1.0 Beta.1")},
    {APPATTR_Date, TVMODULE_TEXT("5/1/96")},
    {APPATTR_ProgramFolder, reinterpret_cast<uintptr_t>(FOLDER_FILTERS)},
    {RSRCINIT_OwnFile, 0},
    {TAG_END, 0},
};

namespace {
// No code reads this, hence the attribute against the compiler's warning. "$VER:" is the Amiga
// marker for a version text.
[[maybe_unused]] const char kVersion[] = "$VER: c-source 1.0 Beta.1 (1.5.96)";
const char *const kMimeTypes[] = {"image/raw", nullptr};
}  // namespace

// Nothing to release: what save allocates is gone when it returns, and the filter keeps no state
// between calls.
void cleanup(void) {}

// No load command is listed, so a load can't be offered without adding one here and its check to
// checkcmd.
const ModuleFunction cmd[] = {
    TVMODULE_FUNCTION(MODCMD_Save, csource::save),
    TVMODULE_FUNCTION(MODCMD_Cleanup, cleanup),
    TVMODULE_END,
};

const ModuleFunction checkcmd[] = {
    TVMODULE_FUNCTION(MODCMD_Save, csource::savecheck),
    TVMODULE_END,
};

// Points at cmd, checkcmd and kMimeTypes, which must therefore be declared above it.
const TagItem mi[] = {
    {MODINFO_Type, MODTYPE_FILTER},
    {MODINFO_SubTypes, MODSUB_FILTER_BITMAP},
    {MODINFO_Name, TVMODULE_TEXT("c-source")},
    {MODINFO_Functions, TVMODULE_LIST(cmd)},
    {MODINFO_CheckFunctions, TVMODULE_LIST(checkcmd)},
    {MODINFO_DisplayName, TVMODULE_TEXT("c-source")},
    {MODINFO_Author, TVMODULE_TEXT("Vellumet5")},
    {MODINFO_Copyright, TVMODULE_TEXT("The Vellumet5 authors")},
    {MODINFO_FileType, IFF_ID('T', 'E', 'X', 'T')},
    {MODINFO_Extension, TVMODULE_TEXT("txt")},
    {MODINFO_MimeTypes, TVMODULE_LIST(kMimeTypes)},
    {TAG_END, 0},
};

TVMODULE_NEWINIT
