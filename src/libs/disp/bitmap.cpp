// Bitmaps: their records and reduced copies, blocks and scratch files,
// pixel access, raster output of bitmaps and the callbacks that filters and
// printer drivers read them through.
//
// A bitmap keeps its pixels in blocks of at most 64 KB, so that no picture
// needs one large allocation. When memory runs short, the least recently
// used blocks of the least recently used bitmaps that allow it move out to a
// scratch file of their bitmap and come back when a pixel is next touched;
// the bitmap list keeps the bitmaps in the order of their use for that.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "TalvenorDisp.h"
#include "TalvenorDisp_testing.h"
#include "bitmap_internal.h"
#include "disp_internal.h"

using talvenor::disp::appOf;
using talvenor::disp::DriverCommand;
using talvenor::disp::tagData;
using talvenor::disp::word;

namespace {

// ===================================================================== state

List *_bmlist = nullptr;        // every bitmap, most recently used first
int32_t _bmcount = 0;           // display contexts started
uint32_t _vmfilenamecount = 1;  // the number of the next scratch file

// What the blocks of all bitmaps hold in memory, and the budget tests put
// on it (0: none).
uint64_t residentBytes = 0;
size_t memoryBudget = 0;

// The system never says how much memory is left, so a shortage would only
// show once an allocation failed, long after the machine had begun to swap.
// Bitmaps that allow scratch storage therefore keep no more than this much
// of their blocks in memory together; past it the least recently used of
// them move out as if memory were short. Bitmaps that do not allow it
// neither count nor lose blocks, and nothing fails for the cap.
constexpr uint64_t kResidentScratchCap = uint64_t{12} << 20;
uint64_t residentScratchCap = kResidentScratchCap;
uint64_t residentScratchBytes = 0;  // what the blocks of those bitmaps hold
uint64_t mappedBytes = 0;           // the regions of large bitmaps' blocks

constexpr uint32_t kRoomFloor = 524288;  // makeroom's threshold is never below this
constexpr int kScratchNameSize = 256;    // "BMVM.<n>"
constexpr int kScratchAttempts = 1000;   // names tried when others are taken
constexpr uint16_t kResolutionDefault = 72;
constexpr uint16_t kResolutionLow = 20, kResolutionHigh = 9999;
constexpr int32_t kMillion = 1000000;
constexpr int32_t kInch = TVD_COORD_PER_INCH;
constexpr uint32_t kPaperInk = 39;  // inks at most this light fill the box instead

uint32_t shortAddress(const void *pointer) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer)); }

// ============================================================ default palettes

// clang-format off
constexpr uint32_t _def_1_palette[] = {0x000000, 0xFFFFFF};
constexpr uint32_t _def_2_palette[] = {0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF};
constexpr uint32_t _def_3_palette[] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
constexpr uint32_t _def_4_palette[] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080,
                                       0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
// clang-format on

// The colour cube of six levels from white down, red slowest, without its
// black; then ten levels of red, green, blue and grey; then black.
constexpr std::array<uint32_t, 256> makeEightBitPalette() {
  std::array<uint32_t, 256> p{};
  constexpr uint32_t cube[] = {0xFF, 0xCC, 0x99, 0x66, 0x33, 0x00};
  constexpr uint32_t ramp[] = {0xEE, 0xDD, 0xBB, 0xAA, 0x88, 0x77, 0x55, 0x44, 0x22, 0x11};
  size_t n = 0;
  for (uint32_t r : cube)
    for (uint32_t g : cube)
      for (uint32_t b : cube)
        if (n < 215) p[n++] = r << 16 | g << 8 | b;
  for (uint32_t shift : {16u, 8u, 0u})
    for (uint32_t level : ramp) p[n++] = level << shift;
  for (uint32_t level : ramp) p[n++] = level * 0x010101;
  p[n] = 0;
  return p;
}
constexpr std::array<uint32_t, 256> _def_8_palette = makeEightBitPalette();

struct DefaultPalette {
  const uint32_t *entries;
  size_t count;
};

// By depth; 5, 6 and 7 bits have none.
constexpr DefaultPalette _def_palettes[9] = {
    {nullptr, 0},
    {_def_1_palette, std::size(_def_1_palette)},
    {_def_2_palette, std::size(_def_2_palette)},
    {_def_3_palette, std::size(_def_3_palette)},
    {_def_4_palette, std::size(_def_4_palette)},
    {nullptr, 0},
    {nullptr, 0},
    {nullptr, 0},
    {_def_8_palette.data(), _def_8_palette.size()},
};

// ============================================================== the record

bool isPalette(const TVD_Bitmap &bm) { return bm.model == TVD_BITMAP_PALETTE; }
bool hasScratch(const TVD_Bitmap &bm) { return (bm.flags & TVD_BITMAPF_SCRATCH) != 0; }

// The pixel geometry a model and depth give; false when the depth does not
// suit the model.
bool deriveGeometry(TVD_Bitmap &bm) {
  uint16_t bits, bytes, channels;
  const uint16_t d = bm.depth;
  switch (bm.model) {
    case TVD_BITMAP_PALETTE:
      if (d > 8) return false;
      bits = d, bytes = 1, channels = 1;
      break;
    case TVD_BITMAP_BW:
      if (d != 1) return false;
      bits = 1, bytes = 1, channels = 1;
      break;
    case TVD_BITMAP_GREY:
      if (d > 16) return false;
      bits = d, bytes = static_cast<uint16_t>((d + 7) / 8), channels = 1;
      break;
    case TVD_BITMAP_RGB:
      if (d > 48 || d % 3) return false;
      bits = d / 3, bytes = static_cast<uint16_t>((bits + 7) / 8), channels = 3;
      break;
    case TVD_BITMAP_CMYK:
      if (d > 64 || d % 4) return false;
      bits = d / 4, bytes = static_cast<uint16_t>((bits + 7) / 8), channels = 4;
      break;
    default: return false;
  }
  bm.bitsperchannel = bits;
  bm.bytesperchannel = bytes;
  bm.bytesperpixel = static_cast<uint16_t>(bytes * (channels + (bm.alpha ? 1 : 0)));
  return true;
}

void modelDebugLine(apphandle app, const TVD_Bitmap &bm) {
  switch (bm.model) {
    case TVD_BITMAP_BW: TV_dprintf(app, "BW alpha:%d bpp:%d bpc:%d\n", bm.alpha, bm.bytesperpixel, 1); break;
    case TVD_BITMAP_PALETTE:
      TV_dprintf(app, "PAL alpha:%d bpp:%d bpc:%d\n", bm.alpha, bm.bytesperpixel, bm.bytesperchannel);
      break;
    case TVD_BITMAP_GREY:
      TV_dprintf(app, "GRAY alpha:%d bpp:%d bpc:%d\n", bm.alpha, bm.bytesperpixel, bm.bytesperchannel);
      break;
    case TVD_BITMAP_RGB:
      TV_dprintf(app, "RGB alpha:%d bpp:%d bpc:%d\n", bm.alpha, bm.bytesperpixel, bm.bytesperchannel);
      break;
  }
}

// The line that closes a creation or a change, with the record's bytes.
void summaryLine(apphandle app, const char *what, const TVD_Bitmap &bm) {
  TV_dprintf(app, "%s bm:%X w:%d h:%d d:%d orgw:%d orgh:%d (%2Y)\n", what, shortAddress(&bm), bm.width, bm.height,
             bm.depth, bm.fullwidth, bm.fullheight, static_cast<int>(sizeof(TVD_Bitmap)), &bm);
}

uint16_t resolutionTag(const TagItem *tags, uint32_t tag) {
  const TagItem *item = TV_FindTagItem(tag, tags);
  if (!item) return kResolutionDefault;
  const auto value = static_cast<int32_t>(item->ti_Data);
  return value >= kResolutionLow && value <= kResolutionHigh ? static_cast<uint16_t>(value) : kResolutionDefault;
}

void setFlag(uint32_t &flags, uint32_t bit, bool on) { flags = on ? flags | bit : flags & ~bit; }

uint32_t initialFlags(apphandle app, const TagItem *tags) {
  auto flags = static_cast<uint32_t>(tagData(tags, BMATTR_Flags));
  constexpr std::pair<uint32_t, uint32_t> bits[] = {{BMATTR_Packed, TVD_BITMAPF_PACKED},
                                                    {BMATTR_Reduced, TVD_BITMAPF_REDUCED},
                                                    {BMATTR_Scratch, TVD_BITMAPF_SCRATCH}};
  for (auto [tag, bit] : bits)
    if (const TagItem *item = TV_FindTagItem(tag, tags)) setFlag(flags, bit, item->ti_Data != 0);
  if (!TV_FindTagItem(BMATTR_Scratch, tags)) {
    const char *use = TV_GetAppArgData(app, "USESCRATCH", 1);
    if (use && TV_stricmp(use, "TRUE") == 0) flags |= TVD_BITMAPF_SCRATCH;
  }
  return flags;
}

// The resolution a reduced copy keeps of a full resolution at its level;
// `asked` is the tag that level 4 and above may name one by.
uint16_t reducedResolution(uint16_t full, uint16_t level, const TagItem *asked) {
  switch (level) {
    case 1: return full;
    case 2: return full <= 19 ? 10 : full / 2;
    case 3: return full <= 39 ? 10 : full / 4;
  }
  uint32_t r = 36;
  if (full <= 71) r = std::max(full / 2, 10);
  if (asked && asked->ti_Data >= 4 && asked->ti_Data <= full) r = static_cast<uint32_t>(asked->ti_Data);
  return static_cast<uint16_t>(r);
}

// A stored side of a reduced copy: scaled to its resolution, or as the tag
// names it; never beyond the full side, and at least one pixel.
uint16_t reducedSide(uint16_t full, uint16_t fullRes, uint16_t res, uintptr_t asked) {
  uint32_t side = (uint32_t(full) * res + fullRes / 2) / fullRes;
  if (asked) side = static_cast<uint32_t>(std::min<uintptr_t>(asked, UINT16_MAX));
  return static_cast<uint16_t>(std::clamp<uint32_t>(side, 1, full));
}

void reduce(TVD_Bitmap &bm, const TagItem *tags) {
  bm.reduction = static_cast<uint16_t>(tagData(tags, BMATTR_Reduction));
  const uint16_t rx =
      reducedResolution(bm.fullxresolution, bm.reduction, TV_FindTagItem(BMATTR_ReducedXResolution, tags));
  const uint16_t ry =
      reducedResolution(bm.fullyresolution, bm.reduction, TV_FindTagItem(BMATTR_ReducedYResolution, tags));
  bm.width = reducedSide(bm.fullwidth, bm.fullxresolution, rx, tagData(tags, BMATTR_ReducedWidth));
  bm.height = reducedSide(bm.fullheight, bm.fullyresolution, ry, tagData(tags, BMATTR_ReducedHeight));
  bm.xresolution = rx;
  bm.yresolution = ry;
}

// A palette from R, G, B triples, at most as many as it has entries.
void readTriples(TVD_Bitmap &bm, const uint8_t *triples, uint32_t count) {
  count = std::min<uint32_t>(count, bm.paletteentries);
  for (uint32_t i = 0; i < count; ++i, triples += 3)
    bm.palette[i] = uint32_t(triples[0]) << 16 | uint32_t(triples[1]) << 8 | triples[2];
}

void defaultPalette(TVD_Bitmap &bm) {
  const DefaultPalette &given = _def_palettes[bm.depth];
  if (given.entries) {
    std::copy_n(given.entries, given.count, bm.palette);
    return;
  }
  const uint32_t last = bm.paletteentries - 1u;
  for (uint32_t i = 0; i <= last; ++i) bm.palette[i] = (i * 255 / last) * 0x010101;
}

bool makePalette(TVD_Bitmap &bm, const TagItem *tags) {
  bm.paletteentries = static_cast<uint16_t>(1u << bm.depth);
  bm.palette = static_cast<uint32_t *>(TV_MAlloc(bm.app, sizeof(uint32_t) * bm.paletteentries));
  if (!bm.palette) return false;
  const auto *triples = reinterpret_cast<const uint8_t *>(tagData(tags, MOD_BitmapPalette));
  const auto count = static_cast<uint32_t>(tagData(tags, BMATTR_PaletteCount, bm.paletteentries));
  if (triples && count)
    readTriples(bm, triples, count);
  else
    defaultPalette(bm);
  return true;
}

// The palette as R, G, B triples, each entry between the copy's two lines.
void translatebitmaptomodpalette(const TVD_Bitmap &bm, uint8_t *to) {
  for (uint32_t i = 0; i < bm.paletteentries; ++i) {
    const uint32_t left = bm.paletteentries - i;
    TV_dprintf(bm.app, "translatebitmaptomodpalette#1 to:%x from:%x count:%d\n", shortAddress(to),
               shortAddress(bm.palette + i), left);
    to[0] = static_cast<uint8_t>(bm.palette[i] >> 16);
    to[1] = static_cast<uint8_t>(bm.palette[i] >> 8);
    to[2] = static_cast<uint8_t>(bm.palette[i]);
    to += 3;
    TV_dprintf(bm.app, "translatebitmaptomodpalette#2 to:%x from:%x count:%d\n", shortAddress(to),
               shortAddress(bm.palette + i + 1), left - 1);
  }
}

// The triples of a palette bitmap in memory of their own; empty for other
// models. Throws std::bad_alloc.
std::vector<uint8_t> paletteTriples(const TVD_Bitmap &bm) {
  std::vector<uint8_t> triples;
  if (!isPalette(bm)) return triples;
  triples.resize(size_t(bm.paletteentries) * 3);
  translatebitmaptomodpalette(bm, triples.data());
  return triples;
}

// ========================================================== the bitmap list

// A bitmap at the head of the list, where the next shortage of memory looks
// last; the mark saves moving it again while it stays there.
void addAtHead(TVD_Bitmap &bm) {
  auto *head = static_cast<TVD_Bitmap *>(TV_FirstNode(_bmlist));
  if (head) head->mostrecent = 0;
  TV_AddNodeHead(_bmlist, &bm);
  bm.mostrecent = 1;
}

// Bitmaps are in the list from the end of their creation on.
void bringToFront(TVD_Bitmap &bm) {
  if (!bm.listed || !_bmlist) return;
  TV_RemoveNode(&bm);
  addAtHead(bm);
}

void touch(TVD_Bitmap &bm) {
  if (!bm.mostrecent) bringToFront(bm);
}

// ============================================================ block memory

// A large bitmap's blocks lie in one mapping of its own, each in a slot of
// whole pages, the mapping asked for in huge pages: its pixels then take a
// few dozen page faults where blocks from the heap took one a 4 KiB page
// (a 4000 by 3000 RGB picture about 9,000, which cost more than reading
// it). The mapping goes back to the system with the bitmap. A bitmap that
// allows scratch storage takes its blocks from the heap all the same: its
// blocks move out and back as other bitmaps need room, and the heap hands
// the memory one gives up to the next block of any bitmap, where a slot
// given back would take its pages anew, a fault each 4 KiB. Smaller
// bitmaps, and those whose mapping the system refuses, use the heap too.
constexpr uint64_t kRegionFloor = uint64_t{2} << 20;  // the block bytes of one huge page
constexpr uintptr_t kHugePage = uintptr_t{2} << 20;

uint64_t pageSize() {
  static const long size = sysconf(_SC_PAGESIZE);
  return size > 0 ? static_cast<uint64_t>(size) : 4096;
}

// The slots start on a huge page: one huge page more is mapped and the
// ends cut off.
void mapRegion(TVD_Bitmap &bm) {
  const uint64_t page = pageSize();
  const uint64_t slot = (uint64_t{bm.blocksize} + page - 1) / page * page;
  const uint64_t size = slot * bm.blockcount;
  if (hasScratch(bm) || bm.blockcount < 2 || size < kRegionFloor || size > SIZE_MAX - kHugePage) return;
  void *mapped = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return;
  const auto start = reinterpret_cast<uintptr_t>(mapped), end = start + size + kHugePage;
  const uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
  if (aligned > start) munmap(mapped, aligned - start);
  if (end > aligned + size) munmap(reinterpret_cast<void *>(aligned + size), end - (aligned + size));
#ifdef MADV_HUGEPAGE
  madvise(reinterpret_cast<void *>(aligned), size, MADV_HUGEPAGE);
#endif
  bm.region = reinterpret_cast<uint8_t *>(aligned);
  bm.regionsize = size;
  mappedBytes += size;
  bm.slotsize = static_cast<uint32_t>(slot);
}

void unmapRegion(TVD_Bitmap &bm) {
  if (!bm.region) return;
  munmap(bm.region, bm.regionsize);
  mappedBytes -= bm.regionsize;
  bm.region = nullptr;
  bm.regionsize = 0;
  bm.slotsize = 0;
}

// A region block's handle alone comes from the allocator, one allocation
// a block as a block of the heap is, so that a shortage fails the same
// block either way.
MHandle allocateBlock(apphandle app, TVD_Bitmap &bm, uint32_t index) {
  MHandle memory = nullptr;
  if (bm.region) {
    memory = static_cast<MHandle>(TV_MAlloc(app, sizeof(MemoryHandle)));
    if (memory) {
      memory->data = bm.region + uint64_t{index} * bm.slotsize;
      memory->size = bm.blocksize;
    }
  } else {
    memory = TV_MHAlloc(app, bm.blocksize, 0);
  }
  if (memory) {
    ++bm.residentblocks;
    residentBytes += bm.blocksize;
    if (hasScratch(bm)) residentScratchBytes += bm.blocksize;
  }
  return memory;
}

// A region block's slot stays mapped until the bitmap goes: such a
// bitmap never moves its blocks out.
void freeBlockMemory(TVD_Bitmap &bm, TVD_BitmapBlock &b) {
  if (!b.memory) return;
  if (bm.region) {
    TV_MFree(b.memory);
  } else {
    TV_MHFree(b.memory);
  }
  b.memory = 0;
  b.resident = 0;
  --bm.residentblocks;
  residentBytes -= bm.blocksize;
  if (hasScratch(bm)) residentScratchBytes -= bm.blocksize;
}

// The flags of a bitmap changed: what its resident blocks count for.
void setFlags(TVD_Bitmap &bm, uint32_t flags) {
  const bool before = hasScratch(bm);
  bm.flags = flags;
  if (before == hasScratch(bm)) return;
  const uint64_t resident = uint64_t{bm.residentblocks} * bm.blocksize;
  if (before)
    residentScratchBytes -= resident;
  else
    residentScratchBytes += resident;
}

// Whether `size` bytes could be had now. The framework's allocator hands
// out zero-filled blocks, and placing a picture tries thousands of blocks
// that are freed at once: the allocator is asked for a block of no size,
// so that a shortage it reports still fails the trial, and the size itself
// is asked of the system's allocator, whose block is never touched.
bool trialAllocation(uint32_t size) {
  if (memoryBudget) return residentBytes + size <= memoryBudget;
  void *asked = TV_MAlloc(nullptr, 0);
  void *trial = asked ? std::malloc(size) : nullptr;
  const bool had = trial != nullptr;
  std::free(trial);
  TV_MFree(asked);
  return had;
}

// ============================================================= scratch files

// "BMVM.<n>" in the folder, taking the next number of the run.
char *scratchPath(apphandle app, const char *folder) {
  char name[kScratchNameSize];
  TV_sprintf(name, sizeof name, "BMVM.%d", static_cast<int>(_vmfilenamecount++));
  return TV_CreatePath(app, folder, name);
}

// The scratch file is made anew, readable by its owner alone, and never
// through a link: a name that another run or another user holds is left
// alone for the next number.
bool openScratch(TVD_Bitmap &bm) {
  if (bm.scratchfile >= 0) return true;
  if (!bm.scratchpath) return false;
  for (int attempt = 0; attempt < kScratchAttempts; ++attempt) {
    const int fd = open(bm.scratchpath, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      bm.scratchfile = fd;
      bm.scratchend = 0;
      return true;
    }
    if (errno == EINTR) continue;
    if (errno != EEXIST) break;
    char folder[1024];
    if (!TV_GetFilePath(bm.scratchpath, folder, sizeof folder)) break;
    char *next = scratchPath(bm.app, folder);
    if (!next) break;
    TV_FreePath(bm.scratchpath);
    bm.scratchpath = next;
  }
  TV_dprintf(bm.app, "bitmap scratch file %s: %s\n", bm.scratchpath, std::strerror(errno));
  return false;
}

bool writeScratch(const TVD_Bitmap &bm, const uint8_t *data, uint64_t offset) {
  for (uint32_t done = 0; done < bm.blocksize;) {
    const ssize_t n = pwrite(bm.scratchfile, data + done, bm.blocksize - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<uint32_t>(n);
  }
  return true;
}

bool readScratch(const TVD_Bitmap &bm, uint8_t *data, uint64_t offset) {
  for (uint32_t done = 0; done < bm.blocksize;) {
    const ssize_t n = pread(bm.scratchfile, data + done, bm.blocksize - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<uint32_t>(n);
  }
  return true;
}

// A slot of its own at the end of the scratch file, holding `data`. The
// end moves on only once the slot is written, so that a failed write never
// leaves two blocks sharing one slot.
bool newSlot(TVD_Bitmap &bm, TVD_BitmapBlock &b, const uint8_t *data) {
  if (!openScratch(bm) || !writeScratch(bm, data, bm.scratchend)) return false;
  b.offset = bm.scratchend;
  b.hasslot = 1;
  bm.scratchend += bm.blocksize;
  return true;
}

// A block goes to its slot, written only when it changed since it was last
// there; false, the block still resident, when the file fails.
bool moveOut(TVD_Bitmap &bm, TVD_BitmapBlock &b) {
  const auto *data = static_cast<const uint8_t *>(TV_MHLock(b.memory));
  bool written = true;
  if (!b.hasslot)
    written = newSlot(bm, b, data);
  else if (b.changed)
    written = writeScratch(bm, data, b.offset);
  TV_MHUnlock(b.memory);
  if (!written) return false;
  b.changed = 0;
  freeBlockMemory(bm, b);
  return true;
}

TVD_BitmapBlock *oldestResident(TVD_Bitmap &bm) {
  TVD_BitmapBlock *oldest = nullptr;
  for (uint32_t i = 0; i < bm.blockcount; ++i) {
    TVD_BitmapBlock &b = bm.blocks[i];
    if (b.resident && !b.pinned && (!oldest || b.lastuse < oldest->lastuse)) oldest = &b;
  }
  return oldest;
}

// Moves the least recently used blocks of bitmaps that allow scratch
// storage out until `size` more of theirs fit under the cap, or none is
// left to move.
void keepUnderCap(uint32_t size) {
  for (auto *bm = static_cast<TVD_Bitmap *>(TV_LastNode(_bmlist)); bm;
       bm = static_cast<TVD_Bitmap *>(TV_PrevNode(bm))) {
    if (!hasScratch(*bm) || !bm->residentblocks) continue;
    while (residentScratchBytes + size > residentScratchCap) {
      TVD_BitmapBlock *oldest = oldestResident(*bm);
      if (!oldest || !moveOut(*bm, *oldest)) break;
    }
    if (residentScratchBytes + size <= residentScratchCap) return;
  }
}

void closeScratch(TVD_Bitmap &bm) {
  if (bm.scratchfile >= 0) {
    close(bm.scratchfile);
    TV_DeleteFile(bm.app, bm.scratchpath);
    bm.scratchfile = -1;
  }
  TV_FreePath(bm.scratchpath);
  bm.scratchpath = nullptr;
}

// ================================================================== blocks

// Halves the height, then the width, and so on, until a block holds at most
// 64 KB; a side that has reached one pixel stays there.
void shapeBlocks(TVD_Bitmap &bm) {
  uint32_t w = bm.width, h = bm.height;
  for (bool heightTurn = true; uint64_t(w) * h * bm.bytesperpixel > TVD_BITMAP_BLOCKBYTES; heightTurn = !heightTurn) {
    uint32_t &side = heightTurn ? h : w;
    side = std::max<uint32_t>(side >> 1, 1);
  }
  bm.blockwidth = static_cast<uint16_t>(w);
  bm.blockheight = static_cast<uint16_t>(h);
  bm.blockrowbytes = static_cast<uint16_t>(w * bm.bytesperpixel);
  bm.blocksize = uint32_t(bm.blockrowbytes) * h;
  bm.blocksacross = static_cast<uint16_t>((bm.width + w - 1) / w);
  bm.blocksdown = static_cast<uint16_t>((bm.height + h - 1) / h);
  bm.blockcount = uint32_t(bm.blocksacross) * bm.blocksdown;
}

// A bitmap of one block never moves out; one that may gets the path of its
// scratch file now, which takes a number even if the file is never made.
// A creator that asks for scratch storage itself gets it in the process's
// own temporary folder when no scratch folder is set.
void decideScratch(apphandle app, TVD_Bitmap &bm, bool asked) {
  if (bm.blockcount == 1) bm.flags &= ~TVD_BITMAPF_SCRATCH;
  if (!hasScratch(bm)) return;
  const char *folder = TV_GetAppArgData(app, "SETSCRATCHPATH", 1);
  if (!folder && asked) folder = FOLDER_TEMPORARY;
  if (folder) bm.scratchpath = scratchPath(app, folder);
  if (!bm.scratchpath) bm.flags &= ~TVD_BITMAPF_SCRATCH;
}

// Blocks start resident and zero; when memory is short, a bitmap that may
// use scratch storage starts them out in zeroed slots instead.
bool allocateBlocks(apphandle app, TVD_Bitmap &bm) {
  bm.blocks = static_cast<TVD_BitmapBlock *>(TV_MAlloc(app, sizeof(TVD_BitmapBlock) * bm.blockcount));
  if (!bm.blocks) return false;
  mapRegion(bm);
  static const uint8_t zeros[TVD_BITMAP_BLOCKBYTES] = {};
  for (uint32_t i = 0; i < bm.blockcount; ++i) {
    TVD_BitmapBlock &b = bm.blocks[i];
    b.x = static_cast<uint16_t>(i % bm.blocksacross * bm.blockwidth);
    b.y = static_cast<uint16_t>(i / bm.blocksacross * bm.blockheight);
    b.lastuse = 0;
    if (makeroom(nullptr, bm.blocksize) && (b.memory = allocateBlock(app, bm, i))) {
      b.resident = 1;
      continue;
    }
    if (!hasScratch(bm) || !newSlot(bm, b, zeros)) return false;
  }
  return true;
}

void releaseBlocks(TVD_Bitmap &bm) {
  if (bm.blocks)
    for (uint32_t i = 0; i < bm.blockcount; ++i) freeBlockMemory(bm, bm.blocks[i]);
  TV_MFree(bm.blocks);
  bm.blocks = nullptr;
  unmapRegion(bm);
  closeScratch(bm);
}

// Everything a bitmap holds, and the bitmap.
void release(TVD_Bitmap *bm) {
  TVD_CloseColorProfile(bm->profile);
  TV_MFree(bm->palette);
  releaseBlocks(*bm);
  TV_FreeNode(bm);
}

int32_t usebmrect(TVD_Bitmap *bitmap, uint32_t block);

// Pixel functions bring a block in first; without scratch storage its
// blocks are always there and nothing is aged.
bool usable(TVD_Bitmap &bm, uint32_t block) {
  if (!hasScratch(bm) && bm.blocks[block].resident) return true;
  return usebmrect(&bm, block) != 0;
}

// A block's bytes while it is locked.
class LockedBlock {
 public:
  explicit LockedBlock(TVD_BitmapBlock &b) : block_(b), data_(static_cast<uint8_t *>(TV_MHLock(b.memory))) {}
  ~LockedBlock() { TV_MHUnlock(block_.memory); }
  LockedBlock(const LockedBlock &) = delete;
  LockedBlock &operator=(const LockedBlock &) = delete;
  uint8_t *data() const { return data_; }

 private:
  TVD_BitmapBlock &block_;
  uint8_t *data_;
};

// ============================================================ block walks

// Where a pixel lies in its block.
struct Spot {
  uint32_t block;
  uint32_t x, y;  // within the block
};

Spot spotOf(const TVD_Bitmap &bm, uint32_t x, uint32_t y) {
  const uint32_t bx = x / bm.blockwidth, by = y / bm.blockheight;
  return {by * bm.blocksacross + bx, x - bx * bm.blockwidth, y - by * bm.blockheight};
}

uint8_t *byteOf(const TVD_Bitmap &bm, uint8_t *data, const Spot &s) {
  return data + size_t(s.y) * bm.blockrowbytes + size_t(s.x) * bm.bytesperpixel;
}

bool pixelInside(const TVD_Bitmap &bm, uint32_t x, uint32_t y) { return x < bm.width && y < bm.height; }
bool rowInside(const TVD_Bitmap &bm, uint32_t x, uint32_t y, uint32_t count) {
  return y < bm.height && x + count <= bm.width;
}
bool columnInside(const TVD_Bitmap &bm, uint32_t x, uint32_t y, uint32_t count) {
  return x < bm.width && y + count <= bm.height;
}
bool rectInside(const TVD_Bitmap &bm, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  return x + w <= bm.width && y + h <= bm.height;
}

// A rectangle block by block, block rows from the top, blocks from the left:
// piece(bytes, first column, first row, columns, rows), rows a block row
// length apart.
template <class Piece>
bool walkRect(TVD_Bitmap &bm, uint32_t x, uint32_t y, uint32_t w, uint32_t h, bool writes, Piece piece) {
  for (uint32_t row = 0; row < h;) {
    const uint32_t rows = std::min(h - row, bm.blockheight - spotOf(bm, x, y + row).y);
    for (uint32_t column = 0; column < w;) {
      const Spot s = spotOf(bm, x + column, y + row);
      const uint32_t columns = std::min(w - column, bm.blockwidth - s.x);
      if (!usable(bm, s.block)) return false;
      TVD_BitmapBlock &b = bm.blocks[s.block];
      LockedBlock locked(b);
      piece(byteOf(bm, locked.data(), s), column, row, columns, rows);
      if (writes) b.changed = 1;
      column += columns;
    }
    row += rows;
  }
  return true;
}

// A run of a row, block by block from the left: piece(bytes, index of the
// first pixel, pixels).
template <class Piece>
bool walkRow(TVD_Bitmap &bm, uint32_t x, uint32_t y, uint32_t count, bool writes, Piece piece) {
  return walkRect(bm, x, y, count, 1, writes,
                  [&](uint8_t *p, uint32_t first, uint32_t, uint32_t n, uint32_t) { piece(p, first, n); });
}

// The same down a column: piece(bytes, first, pixels), rows a block row
// length apart.
template <class Piece>
bool walkColumn(TVD_Bitmap &bm, uint32_t x, uint32_t y, uint32_t count, bool writes, Piece piece) {
  return walkRect(bm, x, y, 1, count, writes,
                  [&](uint8_t *p, uint32_t, uint32_t first, uint32_t, uint32_t n) { piece(p, first, n); });
}

// ============================================================= plain values

uint32_t readValue(const uint8_t *p, uint16_t size) {
  uint32_t v = 0;
  for (uint16_t i = 0; i < size; ++i) v = v << 8 | p[i];
  return v;
}

void writeValue(uint8_t *p, uint16_t size, uint32_t v) {
  for (int i = size - 1; i >= 0; --i, v >>= 8) p[i] = static_cast<uint8_t>(v);
}

constexpr uint16_t kPlainBytes = 4;  // the most a plain value holds

// The bytes of one pixel, copied a byte at a time: pixels are a few bytes
// long, too short for a general copy to pay.
void copyPixel(uint8_t *to, const uint8_t *from, size_t size) {
  for (size_t k = 0; k < size; ++k) to[k] = from[k];
}

bool plain(const TVD_Bitmap &bm) { return bm.bytesperpixel <= kPlainBytes; }

bool packs(const TVD_Bitmap &bm) {
  return (bm.flags & TVD_BITMAPF_PACKED) && bm.bitsperchannel != 8 && bm.channels != 1;
}

void packAll(const TVD_Bitmap &bm, uint32_t *values, size_t count) {
  if (!packs(bm)) return;
  for (size_t i = 0; i < count; ++i) values[i] = TVD_PackPixel(bm.bitsperchannel, bm.channels, values[i]);
}

void unpackAll(const TVD_Bitmap &bm, uint32_t *values, size_t count) {
  if (!packs(bm)) return;
  for (size_t i = 0; i < count; ++i) values[i] = TVD_UnpackPixel(bm.bitsperchannel, bm.channels, values[i]);
}

// A run of pixels as words and back with the pixel size known at compile
// time: rows are long, and loops of a fixed shape are widened by the
// compiler where the general byte loop is not.
template <uint16_t Size>
void readRun(const uint8_t *p, uint32_t *to, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t v = 0;
    for (uint16_t k = 0; k < Size; ++k) v = v << 8 | p[i * Size + k];
    to[i] = v;
  }
}
template <uint16_t Size>
void writeRun(uint8_t *p, const uint32_t *from, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i)
    for (uint16_t k = 0; k < Size; ++k) p[i * Size + k] = static_cast<uint8_t>(from[i] >> (8 * (Size - 1 - k)));
}

bool readRowValues(TVD_Bitmap &bm, uint32_t x, uint32_t y, uint32_t count, uint32_t *values) {
  const uint16_t size = bm.bytesperpixel;
  return walkRow(bm, x, y, count, false, [&](const uint8_t *p, uint32_t first, uint32_t n) {
    switch (size) {
      case 1: readRun<1>(p, values + first, n); break;
      case 2: readRun<2>(p, values + first, n); break;
      case 3: readRun<3>(p, values + first, n); break;
      case 4: readRun<4>(p, values + first, n); break;
      default:
        for (uint32_t i = 0; i < n; ++i, p += size) values[first + i] = readValue(p, size);
    }
  });
}

bool writeRowValues(TVD_Bitmap &bm, uint32_t x, uint32_t y, uint32_t count, const uint32_t *values) {
  const uint16_t size = bm.bytesperpixel;
  return walkRow(bm, x, y, count, true, [&](uint8_t *p, uint32_t first, uint32_t n) {
    switch (size) {
      case 1: writeRun<1>(p, values + first, n); break;
      case 2: writeRun<2>(p, values + first, n); break;
      case 3: writeRun<3>(p, values + first, n); break;
      case 4: writeRun<4>(p, values + first, n); break;
      default:
        for (uint32_t i = 0; i < n; ++i, p += size) writeValue(p, size, values[first + i]);
    }
  });
}

bool writeRowBytes(TVD_Bitmap &bm, uint32_t x, uint32_t y, uint32_t count, const uint8_t *bytes) {
  const size_t size = bm.bytesperpixel;
  return walkRow(bm, x, y, count, true,
                 [&](uint8_t *p, uint32_t first, uint32_t n) { std::memcpy(p, bytes + first * size, n * size); });
}

// ============================================================ reduced copies

// Where a full-size row goes in a reduced copy: written, passed over (0),
// or nothing to write (1).
enum class Mapped { Write, PassedOver, Empty };

// Rows from the accumulator that starts at half the stored height: after k
// full-size rows it has moved the stored row on (h / 2 + k h - 1) / H times.
uint64_t storedRowAfter(uint64_t k, uint64_t h, uint64_t H) { return k == 0 ? 0 : (h / 2 + k * h - 1) / H; }

// Thins a full-size row of `size`-byte pixels out in place: output pixel 0
// is pixel 0, then an accumulator that starts at half the count steps on.
void resample(uint8_t *buffer, size_t size, uint32_t from, uint32_t to) {
  uint64_t accumulator = from / 2;
  uint32_t source = 0;
  for (uint32_t i = 0; i < to; ++i) {
    if (source != i) std::memmove(buffer + size_t(i) * size, buffer + size_t(source) * size, size);
    for (accumulator += from; accumulator > to; accumulator -= to) ++source;
  }
}

// A row given in full-size pixels, taken to the stored pixels of a reduced
// copy; the caller's buffer is resampled when the width is reduced.
Mapped mapReducedRow(const TVD_Bitmap &bm, uint16_t &x, uint16_t &y, uint16_t &count, uint8_t *buffer, size_t size) {
  const uint32_t h = bm.height, H = bm.fullheight, w = bm.width, W = bm.fullwidth;
  if (y >= std::max(h, H) || uint32_t(x) + count > std::max(w, W)) return Mapped::PassedOver;
  if (h < H && y > 0) {
    const uint64_t row = storedRowAfter(y, h, H);
    if (row == storedRowAfter(y - 1u, h, H) || row >= h) return Mapped::PassedOver;
    y = static_cast<uint16_t>(row);
  }
  if (w < W) {
    const uint32_t r = bm.xresolution, R = bm.fullxresolution;
    if (R == 0) return Mapped::PassedOver;
    const auto reduced = static_cast<uint32_t>((uint64_t(count) * r + R / 2) / R);
    if (reduced == 0) return Mapped::Empty;
    if (reduced < count) resample(buffer, size, count, reduced);
    x = static_cast<uint16_t>(uint64_t(x) * r / R);
    count = static_cast<uint16_t>(std::min<uint32_t>(reduced, count));
  }
  return Mapped::Write;
}

// ========================================================= raster output

// Luminance parts of R, G and B, halves rounded up.
constexpr std::array<uint8_t, 256> ntscTable(uint32_t percent) {
  std::array<uint8_t, 256> t{};
  for (uint32_t v = 0; v < 256; ++v) t[v] = static_cast<uint8_t>((v * percent + 50) / 100);
  return t;
}
constexpr std::array<uint8_t, 256> _ntscconv_red = ntscTable(30);
constexpr std::array<uint8_t, 256> _ntscconv_green = ntscTable(59);
constexpr std::array<uint8_t, 256> _ntscconv_blue = ntscTable(11);

// The largest value of n bits, n = 0 to 8.
constexpr uint32_t kMaxValue[9] = {0, 1, 3, 7, 15, 31, 63, 127, 255};

uint32_t luminance(uint32_t r, uint32_t g, uint32_t b) {
  return _ntscconv_red[r & 0xFF] + _ntscconv_green[g & 0xFF] + _ntscconv_blue[b & 0xFF];
}

// A channel of n bits up to 8 as a byte, round(v x 255 / (2^n - 1)), halves
// up; values past the largest count as it.
uint32_t toByte(uint32_t v, uint16_t bits) {
  if (bits >= 8) return v;
  const uint32_t top = kMaxValue[bits];
  return top ? (std::min(v, top) * 510 + top) / (2 * top) : 0;
}

// How makedbmarray reads a pixel in A form: each channel by its high byte,
// as many bits as that holds.
struct PixelLayout {
  uint16_t step;   // bytes a channel
  uint16_t bits;   // of the value read, 1 to 8
  uint16_t first;  // the first colour channel's byte
  bool alpha;

  explicit PixelLayout(const TVD_Bitmap &bm)
      : step(bm.bytesperchannel),
        bits(static_cast<uint16_t>(std::clamp<uint16_t>(bm.bitsperchannel, 1, 8))),
        first(bm.alpha ? bm.bytesperchannel : 0),
        alpha(bm.alpha != 0) {}
  uint32_t channel(const uint8_t *p, int k) const { return p[first + k * step]; }
  uint32_t alpha8(const uint8_t *p) const { return std::min<uint32_t>(toByte(p[0], bits), 255); }
};

// The pixel's alpha as the opacity of every channel the tile raster has.
void alphaOpacities(zz_pen &pen, uint32_t alpha) {
  for (uint8_t &o : pen.opacity) o = static_cast<uint8_t>(alpha);
}

// Pens from the bitmap's own colours.
void ownColourPen(const TVD_Bitmap &bm, TVD_Output *o, const PixelLayout &l, const uint8_t *p, zz_pen &pen) {
  switch (bm.model) {
    case TVD_BITMAP_PALETTE: {
      const uint32_t entry = bm.palette[l.channel(p, 0) & (bm.paletteentries - 1u)];
      get_pen_from_8bit_rgb(o, static_cast<uint8_t>(entry >> 16), static_cast<uint8_t>(entry >> 8),
                            static_cast<uint8_t>(entry), &pen);
      break;
    }
    case TVD_BITMAP_BW: get_pen_from_8bit_gray(o, l.channel(p, 0) ? 0 : 255, &pen); return;
    case TVD_BITMAP_GREY: get_pen_from_n_bit_gray(o, static_cast<uint16_t>(l.channel(p, 0)), l.bits, &pen); break;
    case TVD_BITMAP_RGB:
      get_pen_from_n_bit_rgb(o, static_cast<uint16_t>(l.channel(p, 0)), static_cast<uint16_t>(l.channel(p, 1)),
                             static_cast<uint16_t>(l.channel(p, 2)), l.bits, &pen);
      break;
    case TVD_BITMAP_CMYK:
      get_pen_from_n_bit_cmyk(o, static_cast<uint16_t>(l.channel(p, 0)), static_cast<uint16_t>(l.channel(p, 1)),
                              static_cast<uint16_t>(l.channel(p, 2)), static_cast<uint16_t>(l.channel(p, 3)), l.bits,
                              &pen);
      break;
  }
  if (l.alpha) alphaOpacities(pen, l.alpha8(p));
}

// Pens of the fill colour, tinted by how dark the pixel is.
void tintPen(const TVD_Bitmap &bm, TVD_Output *o, const PixelLayout &l, const uint8_t *p, TVD_ColorAttr &colour,
             uint32_t tint, zz_pen &pen) {
  const uint32_t top = kMaxValue[l.bits];
  auto tinted = [&](uint32_t dark, uint32_t max) {
    colour.tint = static_cast<uint16_t>(tint * dark / max);
    get_pen_from_coloredit(o, &colour, &pen);
  };
  switch (bm.model) {
    case TVD_BITMAP_PALETTE: {
      const uint32_t entry = bm.palette[l.channel(p, 0) & (bm.paletteentries - 1u)];
      tinted(255 - luminance(entry >> 16, entry >> 8, entry), 255);
      break;
    }
    case TVD_BITMAP_BW:
      if (l.channel(p, 0)) {
        colour.tint = static_cast<uint16_t>(tint);
        get_pen_from_coloredit(o, &colour, &pen);
      } else {
        get_pen_from_8bit_gray(o, 255, &pen);
      }
      return;
    case TVD_BITMAP_GREY:
      tinted(top - std::min(l.channel(p, 0), top), top);
      if (l.alpha) {
        const uint32_t a = l.alpha8(p);
        for (uint8_t &op : pen.opacity) op = static_cast<uint8_t>((a * (op + 1u)) >> 8);
      }
      return;
    case TVD_BITMAP_RGB:
      tinted(255 - luminance(toByte(l.channel(p, 0), l.bits), toByte(l.channel(p, 1), l.bits),
                             toByte(l.channel(p, 2), l.bits)),
             255);
      break;
    case TVD_BITMAP_CMYK: {
      const auto left = [&](int k) {
        const int64_t v = int64_t(top) - l.channel(p, k) - l.channel(p, 3);
        return static_cast<uint32_t>(std::max<int64_t>(v, 0));
      };
      tinted(top - std::min(luminance(left(0), left(1), left(2)), top), top);
      break;
    }
  }
  if (l.alpha) alphaOpacities(pen, l.alpha8(p));
}

// The strip as far as the tile raster holds it.
struct Strip {
  int32_t width, height;
};

Strip stripOf(const TVD_Output &o) {
  const zz_raster *t = o.tileraster;
  if (!t || !t->data) return {0, 0};
  return {std::min(o.stripwidth, t->width), std::min(o.stripheight, t->height)};
}

// The accumulator walk of an axis-aligned placement along one side: where
// the source stands after k device pixels, and how far past it.
int64_t sourceAfter(int64_t k, int64_t size, int64_t device) { return k <= 0 ? 0 : (size / 2 + k * size - 1) / device; }

// The device box of an axis-aligned placement, clipped to the strip.
struct DeviceBox {
  int64_t x, y, w, h;                // the whole placement
  int32_t left, top, right, bottom;  // what the strip shows of it
};

bool placementBox(const TVD_Output &o, int32_t x, int32_t y, const TM2D *m, const TVD_Bitmap &bm, DeviceBox &box) {
  COORD x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  TV_ApplyTM2D(m, &x0, &y0, 0, 0);
  TV_ApplyTM2D(m, &x1, &y1, bm.width, bm.height);
  box = {x, y, int64_t(x1) - x0, int64_t(y1) - y0, 0, 0, 0, 0};
  const Strip strip = stripOf(o);
  if (box.w <= 0 || box.h <= 0 || x + box.w - 1 < 0 || x >= strip.width || y + box.h - 1 < 0 || y >= strip.height)
    return false;
  box.left = std::max(x, 0);
  box.top = std::max(y, 0);
  box.right = static_cast<int32_t>(std::min<int64_t>(x + box.w - 1, strip.width - 1));
  box.bottom = static_cast<int32_t>(std::min<int64_t>(y + box.h - 1, strip.height - 1));
  return true;
}

// A source row sampled across the device columns left to right: the
// columns left of the strip only move the accumulator on.
uint32_t sampleRow(const TVD_Bitmap &bm, const DeviceBox &box, const uint8_t *source, uint8_t *sampled) {
  const size_t size = bm.bytesperpixel;
  int64_t pixel = sourceAfter(box.left - box.x, bm.width, box.w);
  int64_t accumulator =
      box.left > box.x ? bm.width / 2 + (box.left - box.x) * int64_t(bm.width) - pixel * box.w : bm.width / 2;
  uint32_t count = 0;
  for (int32_t column = box.left; column <= box.right && pixel < bm.width; ++column) {
    copyPixel(sampled + count * size, source + size_t(pixel) * size, size);
    ++count;
    for (accumulator += bm.width; accumulator > box.w; accumulator -= box.w) ++pixel;
  }
  return count;
}

bool opaque(const zz_pen &pen, int channels) {
  for (int k = 0; k < channels; ++k)
    if (pen.opacity[k] != 255) return false;
  return true;
}

// The tile raster's pixel of (x, y).
uint8_t *tilePixel(const zz_raster &t, int32_t x, int32_t y) {
  return t.data + size_t(y) * size_t(t.rowbytes) + size_t(x) * t.bytesperpixel;
}

}  // namespace

// ================================================================ memory budget

void TVD_TestSetMemoryBudget(size_t bytes) { memoryBudget = bytes; }
void TVD_TestSetScratchCap(size_t bytes) { residentScratchCap = bytes ? bytes : kResidentScratchCap; }
size_t TVD_TestResidentScratchBytes(void) { return static_cast<size_t>(residentScratchBytes); }
size_t TVD_TestResidentBitmapBytes(void) { return static_cast<size_t>(residentBytes); }
size_t TVD_TestMappedBitmapBytes(void) { return static_cast<size_t>(mappedBytes); }

int32_t makeroom(apphandle, uint32_t size) {
  const uint64_t threshold = std::max(size, kRoomFloor);
  auto known = [] { return static_cast<uint64_t>(TV_GetAvailableMemory()); };
  if (residentScratchBytes + size > residentScratchCap) keepUnderCap(size);
  if ((known() == 0 || known() >= threshold) && trialAllocation(size)) return 1;
  for (auto *bm = static_cast<TVD_Bitmap *>(TV_LastNode(_bmlist)); bm;
       bm = static_cast<TVD_Bitmap *>(TV_PrevNode(bm))) {
    if (!hasScratch(*bm)) continue;
    while (TVD_BitmapBlock *oldest = oldestResident(*bm)) {
      if (!moveOut(*bm, *oldest)) break;
      const uint64_t available = known();
      if (available != 0 && available >= threshold && trialAllocation(size)) return 1;
    }
  }
  return trialAllocation(size) ? 1 : 0;
}

namespace {

// 1 when the block is in memory, loaded back from its slot when it was
// moved out; the blocks of a bitmap with scratch storage are aged.
int32_t usebmrect(TVD_Bitmap *bitmap, uint32_t block) {
  if (!bitmap || block >= bitmap->blockcount) return 0;
  TVD_Bitmap &bm = *bitmap;
  TVD_BitmapBlock &b = bm.blocks[block];
  // Blocks moved out come back also after scratch storage was turned off.
  if (!hasScratch(bm) && b.resident) return 1;
  if (!b.resident) {
    if (!b.hasslot || !makeroom(bm.app, bm.blocksize)) return 0;
    b.memory = allocateBlock(bm.app, bm, block);
    if (!b.memory) return 0;
    const bool read = readScratch(bm, static_cast<uint8_t *>(TV_MHLock(b.memory)), b.offset);
    TV_MHUnlock(b.memory);
    if (!read) {
      freeBlockMemory(bm, b);
      return 0;
    }
    b.resident = 1;
    b.changed = 0;
  }
  // A stamp in place of a rank kept on every block: the order is the same
  // (blocks never used tie as the oldest, the first of them going first)
  // and a use no longer walks the whole bitmap.
  b.lastuse = ++bm.uses;
  return 1;
}

}  // namespace

// ====================================================================== bitmaps

TVD_Bitmap *TVD_CreateBitmapA(apphandle app, uint32_t model, uint32_t width, uint32_t height, uint32_t depth,
                              const TagItem *tags) {
  TVD_Bitmap shape{};
  shape.model = static_cast<uint16_t>(model);
  shape.width = static_cast<uint16_t>(width);
  shape.height = static_cast<uint16_t>(height);
  shape.depth = static_cast<uint16_t>(depth);
  shape.alpha = tagData(tags, BMATTR_Alpha) ? 1 : 0;
  if (!shape.width || !shape.height || !shape.depth || !deriveGeometry(shape)) return nullptr;
  modelDebugLine(app, shape);
  if (!_bmlist) return nullptr;

  auto *bm = static_cast<TVD_Bitmap *>(TV_CreateNodeA(app, sizeof(TVD_Bitmap), nullptr));
  if (!bm) return nullptr;
  *bm = shape;
  bm->app = nullptr;
  bm->scratchfile = -1;
  bm->flags = initialFlags(app, tags);
  bm->fullwidth = bm->width;
  bm->fullheight = bm->height;
  bm->xresolution = bm->fullxresolution = resolutionTag(tags, BMATTR_XResolution);
  bm->yresolution = bm->fullyresolution = resolutionTag(tags, BMATTR_YResolution);
  if (bm->flags & TVD_BITMAPF_REDUCED) reduce(*bm, tags);
  if (isPalette(*bm) && !makePalette(*bm, tags)) {
    release(bm);
    return nullptr;
  }
  shapeBlocks(*bm);
  decideScratch(app, *bm, tagData(tags, BMATTR_Scratch) != 0);
  if (!allocateBlocks(app, *bm)) {
    release(bm);
    return nullptr;
  }

  bm->app = app;
  addAtHead(*bm);
  bm->listed = 1;
  bm->profile = TVD_CloneColorProfile(reinterpret_cast<TVD_ColorProfile *>(tagData(tags, MOD_ColorProfileHandle)));
  TV_dprintf(app, "TVD_CreateBitmapA FPOFlag:%d\n", bm->flags & TVD_BITMAPF_REDUCED);
  summaryLine(app, "TVD_CreateBitmap", *bm);
  return bm;
}

TVD_Bitmap *(TVD_CreateBitmap)(apphandle app, uint32_t model, uint32_t width, uint32_t height, uint32_t depth, ...) {
  COLLECT_TAGS(tags, depth, app, "TVD_CreateBitmap");
  return TVD_CreateBitmapA(app, model, width, height, depth, tags);
}

void TVD_FreeBitmap(TVD_Bitmap *bitmap) {
  if (!bitmap) return;
  TVD_Bitmap &bm = *bitmap;
  TV_dprintf(bm.app, "TVD_FreeBitmap bm:%X\n", shortAddress(bitmap));
  if (bm.listed) TV_RemoveNode(bitmap);
  release(bitmap);
}

TVD_Bitmap *TVD_DuplicateBitmap(TVD_Bitmap *bitmap) {
  if (!bitmap) return nullptr;
  TVD_Bitmap &s = *bitmap;
  std::vector<uint8_t> triples;
  try {
    triples = paletteTriples(s);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
  TVD_Bitmap *copy = TVD_CreateBitmap(s.app, s.model, s.width, s.height, s.depth, BMATTR_XResolution, s.xresolution,
                                      BMATTR_YResolution, s.yresolution, BMATTR_Alpha, s.alpha, MOD_BitmapPalette,
                                      triples.empty() ? nullptr : triples.data(), TAG_END);
  if (!copy) return nullptr;
  TVD_Bitmap &d = *copy;
  d.profile = TVD_CloneColorProfile(s.profile);
  d.fullwidth = s.fullwidth;
  d.fullheight = s.fullheight;
  d.fullxresolution = s.fullxresolution;
  d.fullyresolution = s.fullyresolution;
  // A reduced copy may keep resolutions below what creation takes.
  d.xresolution = s.xresolution;
  d.yresolution = s.yresolution;
  d.flags = s.flags;
  for (uint32_t i = 0; i < s.blockcount; ++i) {
    if (!usebmrect(&s, i)) continue;
    s.blocks[i].pinned = 1;
    if (usebmrect(&d, i)) {
      LockedBlock from(s.blocks[i]), to(d.blocks[i]);
      std::memcpy(to.data(), from.data(), s.blocksize);
      d.blocks[i].changed = 1;
    }
    s.blocks[i].pinned = 0;
  }
  return copy;
}

namespace {

template <class T>
void store(uintptr_t at, T value) {
  if (at) std::memcpy(reinterpret_cast<void *>(at), &value, sizeof value);
}

void store16(uintptr_t at, uint32_t value) { store(at, static_cast<uint16_t>(value)); }

void getAttribute(TVD_Bitmap &bm, const TagItem &item) {
  const uintptr_t at = item.ti_Data;
  switch (item.ti_Tag) {
    case BMATTR_ColorModel: return store16(at, bm.model);
    case BMATTR_XResolution:
    case BMATTR_ReducedXResolution: return store16(at, bm.xresolution);
    case BMATTR_YResolution:
    case BMATTR_ReducedYResolution: return store16(at, bm.yresolution);
    case BMATTR_Width:
    case BMATTR_ReducedWidth: return store16(at, bm.width);
    case BMATTR_Height:
    case BMATTR_ReducedHeight: return store16(at, bm.height);
    case BMATTR_Depth: return store16(at, bm.depth);
    case MOD_BitmapPalette:
      if (!isPalette(bm)) return;
      TV_dprintf(bm.app, "TVD_GetBitmapAttrA MOD_BitmapPalette data:%X pal:%X palent:%d\n",
                 shortAddress(reinterpret_cast<void *>(at)), shortAddress(bm.palette), bm.paletteentries);
      return translatebitmaptomodpalette(bm, reinterpret_cast<uint8_t *>(at));
    case BMATTR_PaletteCount:
      if (isPalette(bm)) store16(at, bm.paletteentries);
      return;
    case BMATTR_Flags: return store<uint32_t>(at, bm.flags);
    case BMATTR_Packed: return store16(at, bm.flags & TVD_BITMAPF_PACKED);
    case BMATTR_Reduced: return store16(at, bm.flags & TVD_BITMAPF_REDUCED);
    case BMATTR_Scratch: return store16(at, bm.flags & TVD_BITMAPF_SCRATCH);
    case BMATTR_UserData: return store<uintptr_t>(at, bm.userdata);
    case BMATTR_BitsPerChannel: return store16(at, bm.bitsperchannel);
    case BMATTR_Channels: return store16(at, bm.channels);
    case BMATTR_FullWidth: return store16(at, bm.fullwidth);
    case BMATTR_FullHeight: return store16(at, bm.fullheight);
    case BMATTR_FullXResolution: return store16(at, bm.fullxresolution);
    case BMATTR_FullYResolution: return store16(at, bm.fullyresolution);
    case BMATTR_Reduction: return store16(at, bm.reduction);
    case BMATTR_Alpha: return store16(at, static_cast<uint16_t>(bm.alpha));
    case BMATTR_BytesPerPixel: return store16(at, bm.bytesperpixel);
    case MOD_ColorProfileHandle:
      TV_dprintf(bm.app, "TVD_GetBitmapAttrA MOD_ColorProfileHandle cph:%X\n", shortAddress(bm.profile));
      return store<TVD_ColorProfile *>(at, TVD_CloneColorProfile(bm.profile));
  }
}

// The resolution tags change a reduced copy's full resolution: its stored
// one belongs to the pixels it has.
void setResolution(TVD_Bitmap &bm, uintptr_t value, uint16_t &stored, uint16_t &full) {
  const auto v = static_cast<int32_t>(value);
  if (v < kResolutionLow || v > kResolutionHigh) return;
  (bm.flags & TVD_BITMAPF_REDUCED ? full : stored) = static_cast<uint16_t>(v);
}

void setAttribute(TVD_Bitmap &bm, const TagItem &item) {
  const uintptr_t v = item.ti_Data;
  const auto v16 = static_cast<uint16_t>(v);
  switch (item.ti_Tag) {
    case BMATTR_XResolution: return setResolution(bm, v, bm.xresolution, bm.fullxresolution);
    case BMATTR_YResolution: return setResolution(bm, v, bm.yresolution, bm.fullyresolution);
    case MOD_BitmapPalette:
      if (isPalette(bm) && v) readTriples(bm, reinterpret_cast<const uint8_t *>(v), bm.paletteentries);
      return;
    case BMATTR_Flags: return setFlags(bm, static_cast<uint32_t>(v));
    case BMATTR_Packed: return setFlag(bm.flags, TVD_BITMAPF_PACKED, v != 0);
    case BMATTR_Reduced: return setFlag(bm.flags, TVD_BITMAPF_REDUCED, v != 0);
    case BMATTR_Scratch:
      if (!v || bm.blockcount >= 2)
        setFlags(bm, v ? bm.flags | TVD_BITMAPF_SCRATCH : bm.flags & ~uint32_t{TVD_BITMAPF_SCRATCH});
      return;
    case BMATTR_UserData: bm.userdata = v; return;
    case BMATTR_ReducedXResolution: bm.xresolution = v16; return;
    case BMATTR_ReducedYResolution: bm.yresolution = v16; return;
    case BMATTR_FullWidth: bm.fullwidth = v16; return;
    case BMATTR_FullHeight: bm.fullheight = v16; return;
    case BMATTR_FullXResolution: bm.fullxresolution = v16; return;
    case BMATTR_FullYResolution: bm.fullyresolution = v16; return;
    case BMATTR_Reduction: bm.reduction = v16; return;
    case MOD_ColorProfileHandle: {
      auto *profile = reinterpret_cast<TVD_ColorProfile *>(v);
      TV_dprintf(bm.app, "TVD_SetBitmapAttrA MOD_ColorProfileHandle cph:%X\n", shortAddress(profile));
      TVD_ColorProfile *held = TVD_CloneColorProfile(profile);
      TVD_CloseColorProfile(bm.profile);
      bm.profile = held;
      return;
    }
  }
}

int32_t pairCount(const TagItem *tags) {
  int32_t count = 0;
  for (const TagItem *cursor = tags; TV_NextTagItem(&cursor);) ++count;
  return count;
}

}  // namespace

int32_t TVD_GetBitmapAttrA(TVD_Bitmap *bitmap, const TagItem *tags) {
  if (!bitmap) return 0;
  TVD_Bitmap &bm = *bitmap;
  TV_dprintf(bm.app, "TVD_GetBitmapAttrA bm:%X\n", shortAddress(bitmap));
  const TagItem *cursor = tags;
  while (const TagItem *item = TV_NextTagItem(&cursor)) {
    TV_dprintf(bm.app, "TVD_GetBitmapAttrA tag:%X\n", static_cast<unsigned>(item->ti_Tag));
    if (item->ti_Data) getAttribute(bm, *item);
  }
  TV_dprintf(bm.app, "TVD_GetBitmapAttrA done\n");
  return 1;
}

int32_t(TVD_GetBitmapAttr)(TVD_Bitmap *bitmap, ...) {
  apphandle app = appOf(bitmap);
  COLLECT_TAGS(tags, bitmap, app, "TVD_GetBitmapAttr");
  TV_dprintf(app, "TVD_GetBitmapAttr bm:%X i:%d\n", shortAddress(bitmap), pairCount(tags));
  return TVD_GetBitmapAttrA(bitmap, tags);
}

int32_t TVD_SetBitmapAttrA(TVD_Bitmap *bitmap, const TagItem *tags) {
  if (!bitmap) return 0;
  TVD_Bitmap &bm = *bitmap;
  TV_dprintf(bm.app, "TVD_SetBitmapAttrA bm:%X\n", shortAddress(bitmap));
  const TagItem *cursor = tags;
  while (const TagItem *item = TV_NextTagItem(&cursor)) setAttribute(bm, *item);
  TV_dprintf(bm.app, "TVD_SetBitmapAttrA FPOFlag:%d\n", bm.flags & TVD_BITMAPF_REDUCED);
  summaryLine(bm.app, "TVD_SetBitmapAttrA done", bm);
  return 1;
}

int32_t(TVD_SetBitmapAttr)(TVD_Bitmap *bitmap, ...) {
  apphandle app = appOf(bitmap);
  COLLECT_TAGS(tags, bitmap, app, "TVD_SetBitmapAttr");
  TV_dprintf(app, "TVD_SetBitmapAttr bm:%X i:%d\n", shortAddress(bitmap), pairCount(tags));
  return TVD_SetBitmapAttrA(bitmap, tags);
}

int32_t initbitmaps(TVD_Display *display) {
  if (!_bmlist) _bmlist = TV_CreateListA(appOf(display), nullptr);
  ++_bmcount;
  return 1;
}

// Bitmaps their owners left are released with the list, scratch files and
// all, so that the end of the display leaves nothing behind on the disk.
void cleanupbitmaps(void) {
  if (_bmcount > 0) --_bmcount;
  if (_bmcount > 0 || !_bmlist) return;
  while (auto *bm = static_cast<TVD_Bitmap *>(TV_RemoveNodeHead(_bmlist))) release(bm);
  TV_FreeList(_bmlist);
  _bmlist = nullptr;
}

// =================================================================== pixel access

int16_t TVD_ReadBitmapPixelA(TVD_Bitmap *bitmap, uint16_t x, uint16_t y, uint8_t *buffer) {
  if (!bitmap || !buffer) return 0;
  TVD_Bitmap &bm = *bitmap;
  touch(bm);
  if (!pixelInside(bm, x, y)) return 0;
  return walkRow(bm, x, y, 1, false,
                 [&](const uint8_t *p, uint32_t, uint32_t) { std::memcpy(buffer, p, bm.bytesperpixel); });
}

int16_t TVD_WriteBitmapPixelA(TVD_Bitmap *bitmap, uint16_t x, uint16_t y, const uint8_t *buffer) {
  if (!bitmap || !buffer) return 0;
  TVD_Bitmap &bm = *bitmap;
  touch(bm);
  if (!pixelInside(bm, x, y)) return 0;
  return writeRowBytes(bm, x, y, 1, buffer);
}

int16_t TVD_ReadBitmapRowA(TVD_Bitmap *bitmap, uint16_t x, uint16_t y, uint16_t count, uint8_t *buffer) {
  if (!bitmap || (count && !buffer)) return 0;
  TVD_Bitmap &bm = *bitmap;
  touch(bm);
  if (!rowInside(bm, x, y, count)) return 0;
  const size_t size = bm.bytesperpixel;
  return walkRow(bm, x, y, count, false, [&](const uint8_t *p, uint32_t first, uint32_t n) {
    std::memcpy(buffer + first * size, p, n * size);
  });
}

int16_t TVD_WriteBitmapRowA(TVD_Bitmap *bitmap, uint16_t x, uint16_t y, uint16_t count, uint8_t *buffer) {
  if (!bitmap || (count && !buffer)) return 0;
  TVD_Bitmap &bm = *bitmap;
  touch(bm);
  if (bm.flags & TVD_BITMAPF_REDUCED) {
    const Mapped mapped = mapReducedRow(bm, x, y, count, buffer, bm.bytesperpixel);
    if (mapped != Mapped::Write) return mapped == Mapped::Empty;
  }
  if (!rowInside(bm, x, y, count)) return 0;
  return writeRowBytes(bm, x, y, count, buffer);
}

int16_t TVD_ReadBitmapColumnA(TVD_Bitmap *bitmap, uint16_t x, uint16_t y, uint16_t count, uint8_t *buffer) {
  if (!bitmap || (count && !buffer)) return 0;
  TVD_Bitmap &bm = *bitmap;
  touch(bm);
  if (!columnInside(bm, x, y, count)) return 0;
  const size_t size = bm.bytesperpixel;
  return walkColumn(bm, x, y, count, false, [&](const uint8_t *p, uint32_t first, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i, p += bm.blockrowbytes) std::memcpy(buffer + (first + i) * size, p, size);
  });
}

int16_t TVD_WriteBitmapColumnA(TVD_Bitmap *bitmap, uint16_t x, uint16_t y, uint16_t count, const uint8_t *buffer) {
  if (!bitmap || (count && !buffer)) return 0;
  TVD_Bitmap &bm = *bitmap;
  touch(bm);
  if (!columnInside(bm, x, y, count)) return 0;
  const size_t size = bm.bytesperpixel;
  return walkColumn(bm, x, y, count, true, [&](uint8_t *p, uint32_t first, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i, p += bm.blockrowbytes) std::memcpy(p, buffer + (first + i) * size, size);
  });
}

int16_t TVD_FillBitmapRectA(TVD_Bitmap *bitmap, uint16_t x, uint16_t y, uint16_t width, uint16_t height,
                            const uint8_t *pixel) {
  if (!bitmap || !pixel) return 0;
  TVD_Bitmap &bm = *bitmap;
  touch(bm);
  if (!rectInside(bm, x, y, width, height)) return 0;
  const size_t size = bm.bytesperpixel;
  return walkRect(bm, x, y, width, height, true, [&](uint8_t *p, uint32_t, uint32_t, uint32_t columns, uint32_t rows) {
    for (uint32_t j = 0; j < rows; ++j, p += bm.blockrowbytes)
      for (uint32_t i = 0; i < columns; ++i) std::memcpy(p + i * size, pixel, size);
  });
}

uint32_t TVD_ReadBitmapPixel(TVD_Bitmap *bitmap, uint16_t x, uint16_t y) {
  if (!bitmap) return 0;
  TVD_Bitmap &bm = *bitmap;
  touch(bm);
  uint32_t value = 0;
  if (!plain(bm) || !pixelInside(bm, x, y) || !readRowValues(bm, x, y, 1, &value)) return 0;
  unpackAll(bm, &value, 1);
  return value;
}

int16_t TVD_WriteBitmapPixel(TVD_Bitmap *bitmap, uint16_t x, uint16_t y, uint32_t value) {
  if (!bitmap) return 0;
  TVD_Bitmap &bm = *bitmap;
  touch(bm);
  if (!plain(bm) || !pixelInside(bm, x, y)) return 0;
  packAll(bm, &value, 1);
  return writeRowValues(bm, x, y, 1, &value);
}

int16_t TVD_ReadBitmapRow(TVD_Bitmap *bitmap, uint16_t x, uint16_t y, uint16_t count, uint32_t *values) {
  if (!bitmap || (count && !values)) return 0;
  TVD_Bitmap &bm = *bitmap;
  touch(bm);
  if (!plain(bm) || !rowInside(bm, x, y, count)) return 0;
  return readRowValues(bm, x, y, count, values);
}

int16_t TVD_WriteBitmapRow(TVD_Bitmap *bitmap, uint16_t x, uint16_t y, uint16_t count, uint32_t *values) {
  if (!bitmap || (count && !values)) return 0;
  TVD_Bitmap &bm = *bitmap;
  touch(bm);
  if (!plain(bm)) return 0;
  packAll(bm, values, count);
  if (bm.flags & TVD_BITMAPF_REDUCED) {
    const Mapped mapped = mapReducedRow(bm, x, y, count, reinterpret_cast<uint8_t *>(values), sizeof *values);
    if (mapped != Mapped::Write) return mapped == Mapped::Empty;
  }
  if (!rowInside(bm, x, y, count)) return 0;
  return writeRowValues(bm, x, y, count, values);
}

int16_t TVD_ReadBitmapColumn(TVD_Bitmap *bitmap, uint16_t x, uint16_t y, uint16_t count, uint32_t *values) {
  if (!bitmap || (count && !values)) return 0;
  TVD_Bitmap &bm = *bitmap;
  touch(bm);
  if (!plain(bm) || !columnInside(bm, x, y, count)) return 0;
  const uint16_t size = bm.bytesperpixel;
  return walkColumn(bm, x, y, count, false, [&](const uint8_t *p, uint32_t first, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i, p += bm.blockrowbytes) values[first + i] = readValue(p, size);
  });
}

int16_t TVD_WriteBitmapColumn(TVD_Bitmap *bitmap, uint16_t x, uint16_t y, uint16_t count, uint32_t *values) {
  if (!bitmap || (count && !values)) return 0;
  TVD_Bitmap &bm = *bitmap;
  touch(bm);
  if (!plain(bm) || !columnInside(bm, x, y, count)) return 0;
  packAll(bm, values, count);
  const uint16_t size = bm.bytesperpixel;
  return walkColumn(bm, x, y, count, true, [&](uint8_t *p, uint32_t first, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i, p += bm.blockrowbytes) writeValue(p, size, values[first + i]);
  });
}

int16_t TVD_ReadBitmapRect(TVD_Bitmap *bitmap, uint16_t x, uint16_t y, uint16_t width, uint16_t height,
                           uint32_t *values) {
  if (!bitmap || !values) return 0;
  TVD_Bitmap &bm = *bitmap;
  touch(bm);
  if (!plain(bm) || !rectInside(bm, x, y, width, height)) return 0;
  const uint16_t size = bm.bytesperpixel;
  const bool read =
      walkRect(bm, x, y, width, height, false, [&](const uint8_t *p, uint32_t i0, uint32_t j0, uint32_t w, uint32_t h) {
        for (uint32_t j = 0; j < h; ++j, p += bm.blockrowbytes)
          for (uint32_t i = 0; i < w; ++i) values[size_t(j0 + j) * width + i0 + i] = readValue(p + i * size, size);
      });
  if (read) unpackAll(bm, values, size_t(width) * height);
  return read;
}

int16_t TVD_WriteBitmapRect(TVD_Bitmap *bitmap, uint16_t x, uint16_t y, uint16_t width, uint16_t height,
                            uint32_t *values) {
  if (!bitmap || !values) return 0;
  TVD_Bitmap &bm = *bitmap;
  touch(bm);
  if (!plain(bm) || !rectInside(bm, x, y, width, height)) return 0;
  packAll(bm, values, size_t(width) * height);
  const uint16_t size = bm.bytesperpixel;
  return walkRect(bm, x, y, width, height, true, [&](uint8_t *p, uint32_t i0, uint32_t j0, uint32_t w, uint32_t h) {
    for (uint32_t j = 0; j < h; ++j, p += bm.blockrowbytes)
      for (uint32_t i = 0; i < w; ++i) writeValue(p + i * size, size, values[size_t(j0 + j) * width + i0 + i]);
  });
}

int16_t TVD_FillBitmapRect(TVD_Bitmap *bitmap, uint16_t x, uint16_t y, uint16_t width, uint16_t height,
                           uint32_t value) {
  if (!bitmap) return 0;
  TVD_Bitmap &bm = *bitmap;
  touch(bm);
  if (!plain(bm) || !rectInside(bm, x, y, width, height)) return 0;
  packAll(bm, &value, 1);
  uint8_t pixel[kPlainBytes];
  writeValue(pixel, bm.bytesperpixel, value);
  return TVD_FillBitmapRectA(bitmap, x, y, width, height, pixel);
}

// Byte k of the value goes into the bit field k of `bits` bits; fields past
// the 32 bits are dropped.
uint32_t TVD_PackPixel(uint16_t bits, uint16_t channels, uint32_t value) {
  if (bits == 8 || channels == 1) return value;
  uint32_t packed = 0;
  for (uint32_t k = 0; k < 4 && k * bits < 32; ++k) packed |= ((value >> (8 * k)) & 0xFF) << (k * bits);
  return packed;
}

uint32_t TVD_UnpackPixel(uint16_t bits, uint16_t channels, uint32_t value) {
  if (bits == 8 || channels == 1) return value;
  const uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
  uint32_t unpacked = 0;
  for (uint32_t k = 0; k < 4 && k * bits < 32; ++k) unpacked |= ((value >> (k * bits)) & mask & 0xFF) << (8 * k);
  return unpacked;
}

int16_t TVD_CopyBitmapRect(TVD_Bitmap *a, TVD_Bitmap *b) {
  if (b) bringToFront(*b);
  if (a) bringToFront(*a);
  return 0;
}

// ================================================================== callbacks

int32_t Mset_bmattr(TVD_Bitmap *bitmap, const TagItem *tags) {
  TVD_SetBitmapAttrA(bitmap, tags);
  return 1;
}

int32_t Mget_bmattr(TVD_Bitmap *bitmap, const TagItem *tags) {
  TVD_GetBitmapAttrA(bitmap, tags);
  return 1;
}

int32_t Mwrite_bmrow(TVD_Bitmap *bitmap, uint32_t x, uint32_t y, uint32_t count, uint32_t *values) {
  TVD_WriteBitmapRow(bitmap, static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(count), values);
  return 1;
}

int32_t Mread_bmrow(TVD_Bitmap *bitmap, uint32_t x, uint32_t y, uint32_t count, uint32_t *values) {
  TVD_ReadBitmapRow(bitmap, static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(count), values);
  return 1;
}

int32_t Mwrite_bmrowa(TVD_Bitmap *bitmap, uint32_t x, uint32_t y, uint32_t count, uint8_t *bytes) {
  TVD_WriteBitmapRowA(bitmap, static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(count), bytes);
  return 1;
}

int32_t Mread_bmrowa(TVD_Bitmap *bitmap, uint32_t x, uint32_t y, uint32_t count, uint8_t *bytes) {
  TVD_ReadBitmapRowA(bitmap, static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(count), bytes);
  return 1;
}

namespace {

// Bytes a pixel of a strip raster gives: 0 for kinds without channels.
uint32_t stripPixelSize(uint16_t kind) {
  switch (kind) {
    case TVD_RASTER_GREY: return 1;
    case TVD_RASTER_RGB:
    case TVD_RASTER_BGR: return 3;
    case TVD_RASTER_CMYK: return 4;
    default: return 0;
  }
}

// The first byte of a run of the output's strip, or NULL when the run does
// not lie inside it; `size` 0 for a raster without channels.
const uint8_t *stripRun(const TVD_Output *o, uint32_t x, uint32_t y, uint32_t count, uint32_t &size) {
  const zz_raster *r = o ? o->tileraster : nullptr;
  if (!r || !r->data) return nullptr;
  size = stripPixelSize(r->kind);
  const auto x16 = static_cast<uint16_t>(x), y16 = static_cast<uint16_t>(y), n16 = static_cast<uint16_t>(count);
  if (y16 >= r->height || int32_t(x16) + n16 > r->width) return nullptr;
  return r->data + size_t(y16) * size_t(r->rowbytes) + size_t(x16) * size;
}

}  // namespace

int32_t Mraster_readrow(TVD_Output *output, uint32_t x, uint32_t y, uint32_t count, uint32_t *values) {
  uint32_t size = 0;
  const uint8_t *p = stripRun(output, x, y, count, size);
  if (!p) return 0;
  const auto n = static_cast<uint16_t>(count);
  if (size == 0 || n == 0) return 1;
  if (!values) return 0;
  for (uint32_t i = 0; i < n; ++i, p += size) values[i] = readValue(p, static_cast<uint16_t>(size));
  return 1;
}

int32_t Mraster_readrowalpha(TVD_Output *output, uint32_t x, uint32_t y, uint32_t count, uint8_t *bytes) {
  uint32_t size = 0;
  const uint8_t *p = stripRun(output, x, y, count, size);
  if (!p) return 0;
  const auto n = static_cast<uint16_t>(count);
  if (size == 0 || n == 0) return 1;
  if (!bytes) return 0;
  std::memcpy(bytes, p, size_t(n) * size);
  return 1;
}

// clang-format off
const ModuleFunction _bmmodfunctbl[] = {
    {TVD_BMFUNC_SETATTR, reinterpret_cast<const void *>(&Mset_bmattr)},
    {TVD_BMFUNC_GETATTR, reinterpret_cast<const void *>(&Mget_bmattr)},
    {TVD_BMFUNC_WRITEROW, reinterpret_cast<const void *>(&Mwrite_bmrow)},
    {TVD_BMFUNC_READROW, reinterpret_cast<const void *>(&Mread_bmrow)},
    {TVD_BMFUNC_WRITEROWA, reinterpret_cast<const void *>(&Mwrite_bmrowa)},
    {TVD_BMFUNC_READROWA, reinterpret_cast<const void *>(&Mread_bmrowa)},
    {0, nullptr},
};

const ModuleFunction _rastermodfunctbl[] = {
    {TVD_BMFUNC_READROW, reinterpret_cast<const void *>(&Mraster_readrow)},
    {TVD_BMFUNC_READROWA, reinterpret_cast<const void *>(&Mraster_readrowalpha)},
    {0, nullptr},
};
// clang-format on

// ============================================================= raster output

namespace {

// `count` pixels of the bitmap in A form made pens of the output's tile raster.
// The pens one drawing has made, by the pixel they were made from: a
// picture repeats its colours, in enlargements many times over. Pens hold
// only within one drawing, where the output's colour state stands still;
// each drawing starts a new generation. Pixels of more than four bytes are
// not kept.
class PenCache {
 public:
  PenCache() {
    if (++generation_ == 0) {
      std::fill(std::begin(entries_), std::end(entries_), Entry{});
      generation_ = 1;
    }
  }
  PenCache(const PenCache &) = delete;
  PenCache &operator=(const PenCache &) = delete;

  // The pen of the pixel of this key, or NULL; `slot` then takes it.
  const zz_pen *find(uint32_t key, zz_pen *&slot) {
    Entry &e = entries_[(key * 0x9E3779B1u) >> (32 - kBits)];
    if (e.generation == generation_ && e.key == key) return &e.pen;
    e.generation = generation_;
    e.key = key;
    slot = &e.pen;
    return nullptr;
  }

 private:
  static constexpr int kBits = 14;
  struct Entry {
    uint32_t generation, key;
    zz_pen pen;
  };
  static inline Entry entries_[size_t(1) << kBits] = {};
  static inline uint32_t generation_ = 0;
};

// The pens of one drawing of a bitmap, pixel by pixel: its own colours, or
// a tint of the fill when the fill is on. Alike neighbours share the pen
// made last; other pixels seen before in the drawing find theirs in the
// cache.
class PenMaker {
 public:
  PenMaker(const TVD_Bitmap &bm, TVD_Output &o)
      : bm_(bm),
        o_(o),
        layout_(bm),
        size_(bm.bytesperpixel),
        filled_(o.gstate.textpaint.filled != 0),
        colour_(o.gstate.textpaint.fill.colors[0]),
        tint_(colour_.tint) {}

  // Whether the pixels are their own pens, to be copied into the tile
  // raster as they are: 8-bit RGB without alpha in its own colours, on an
  // output that passes such colours through, without a clip to lay them
  // through or an alpha byte to raise.
  bool copies() const {
    const zz_raster *t = o_.tileraster;
    return !filled_ && bm_.model == TVD_BITMAP_RGB && bm_.bitsperchannel == 8 && !bm_.alpha && t && !t->alpha &&
           !o_.clipraster && talvenor::disp::rgbPensArePlain(o_);
  }

  const zz_pen &pen(const uint8_t *pixel) {
    if (size_ > kPlainBytes) {
      if (!made_ || std::memcmp(last_, pixel, size_) != 0) {
        make(pixel, pen_);
        std::memcpy(last_, pixel, size_);
      }
    } else if (const uint32_t key = readValue(pixel, size_); !made_ || key != key_) {
      key_ = key;
      zz_pen *slot = nullptr;
      if (const zz_pen *known = cache_.find(key, slot)) {
        pen_ = *known;
      } else {
        make(pixel, pen_);
        *slot = pen_;
      }
    }
    made_ = true;
    return pen_;
  }

 private:
  void make(const uint8_t *pixel, zz_pen &pen) {
    pen = zz_pen{};
    if (filled_)
      tintPen(bm_, &o_, layout_, pixel, colour_, tint_, pen);
    else
      ownColourPen(bm_, &o_, layout_, pixel, pen);
  }

  const TVD_Bitmap &bm_;
  TVD_Output &o_;
  const PixelLayout layout_;
  const uint16_t size_;
  const bool filled_;
  TVD_ColorAttr colour_;  // the fill's first colour, its tint changed pixel by pixel
  const uint32_t tint_;
  PenCache cache_;
  bool made_ = false;
  uint32_t key_ = 0;
  uint8_t last_[16] = {};
  zz_pen pen_{};
};

// `count` pixels of the bitmap in A form made pens of the output's tile raster.
void makedbmarray(PenMaker &maker, zz_pen *pens, const uint8_t *pixels, uint32_t count, uint16_t size) {
  for (uint32_t i = 0; i < count; ++i, pixels += size) pens[i] = maker.pen(pixels);
}

// A pen laid over a tile pixel at the clip's coverage c (255 without a
// clip): the alpha byte keeps the larger amount, each channel moves towards
// the pen's value by its opacity.
void layPen(uint8_t *px, const zz_pen &pen, const zz_raster &t, int channels, bool clipped, int32_t c) {
  if (t.alpha) {
    const int32_t a = clipped ? ((c + 1) * pen.opacity[0]) >> 8 : pen.opacity[0];
    *px = static_cast<uint8_t>(std::max<int32_t>(*px, a));
    ++px;
  }
  for (int k = 0; k < channels; ++k) {
    const int32_t v = pen.value[k];
    int32_t op = pen.opacity[k];
    if (clipped) op = ((op + 1) * c) >> 8;
    px[k] = static_cast<uint8_t>(op == 255 ? v : px[k] + (((op + 1) * (v - px[k])) >> 8));
  }
}

}  // namespace

void drawzzpenarray(TVD_Output *output, int32_t x, int32_t y, const zz_pen *pens, uint32_t count) {
  if (!output || !pens) return;
  const zz_raster *t = output->tileraster, *clip = output->clipraster;
  if (!t || !t->data || (clip && !clip->data)) return;
  int32_t width = t->width, height = t->height;
  if (clip) width = std::min(width, clip->width), height = std::min(height, clip->height);
  if (y < 0 || y >= height || x < 0 || x >= width) return;
  const auto n = static_cast<int32_t>(std::min<int64_t>(count, width - x));
  const uint8_t *coverage = clip ? clip->data + size_t(y) * size_t(clip->rowbytes) + size_t(x) : nullptr;
  uint8_t *px = tilePixel(*t, x, y);
  const int channels = std::min<int>(t->channels, 4);
  for (int32_t i = 0; i < n; ++i, px += t->bytesperpixel) {
    const zz_pen &pen = pens[i];
    if (!coverage && !t->alpha && opaque(pen, channels)) {
      for (int k = 0; k < channels; ++k) px[k] = pen.value[k];
      continue;
    }
    layPen(px, pen, *t, channels, coverage != nullptr, coverage ? coverage[i] : 255);
  }
}

namespace {

// The placements of a bitmap on a raster output: its top-left corner at the
// device pixel (x, y), `matrix` taking bitmap pixels to device pixels.
void scalebm_shape(TVD_Output *output, int32_t x, int32_t y, TM2D *matrix, TVD_Bitmap *bitmap) {
  if (!output || !matrix || !bitmap) return;
  TVD_Output &o = *output;
  TVD_Bitmap &bm = *bitmap;
  DeviceBox box;
  if (!placementBox(o, x, y, matrix, bm, box)) return;
  const size_t size = bm.bytesperpixel, columns = size_t(box.right - box.left + 1);
  std::vector<uint8_t> sampled, source;
  std::vector<zz_pen> pens;
  try {
    sampled.resize(columns * size);
    source.resize(size_t(bm.width) * size);
    pens.resize(columns);
  } catch (const std::bad_alloc &) {
    return;
  }
  int64_t row = sourceAfter(box.top - box.y, bm.height, box.h);
  int64_t accumulator =
      box.top > box.y ? bm.height / 2 + (box.top - box.y) * int64_t(bm.height) - row * box.h : bm.height / 2;
  int64_t read = -1, sampledFrom = -1;
  uint32_t count = 0;
  PenMaker maker(bm, o);
  const bool copies = maker.copies();
  for (int32_t r = box.top; r <= box.bottom && row < bm.height; ++r) {
    if (row != read) {
      TVD_ReadBitmapRowA(&bm, 0, static_cast<uint16_t>(row), bm.width, source.data());
      read = row;
    }
    if (sampledFrom != row) {
      count = sampleRow(bm, box, source.data(), sampled.data());
      if (!copies) makedbmarray(maker, pens.data(), sampled.data(), count, bm.bytesperpixel);
      sampledFrom = row;
    }
    if (copies)
      std::memcpy(tilePixel(*o.tileraster, box.left, r), sampled.data(), size_t(count) * size);
    else
      drawzzpenarray(&o, box.left, r, pens.data(), count);
    for (accumulator += bm.height; accumulator > box.h; accumulator -= box.h) ++row;
  }
}

// The bounding box of the bitmap's corners through the matrix, moved by
// the offset, and what of it the strip shows.
struct TurnedBox {
  int64_t left, top, right, bottom;
};

bool turnedBox(const TVD_Output &o, const TM2D *m, const TVD_Bitmap &bm, int64_t dx, int64_t dy, TurnedBox &box) {
  const COORD corners[4][2] = {{0, bm.height}, {bm.width, bm.height}, {bm.width, 0}, {0, 0}};
  box = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
  for (const auto &corner : corners) {
    COORD cx = 0, cy = 0;
    TV_ApplyTM2D(m, &cx, &cy, corner[0], corner[1]);
    box = {std::min<int64_t>(box.left, cx + dx), std::min<int64_t>(box.top, cy + dy),
           std::max<int64_t>(box.right, cx + dx), std::max<int64_t>(box.bottom, cy + dy)};
  }
  const Strip strip = stripOf(o);
  if (box.right < 0 || box.bottom < 0 || box.left >= strip.width || box.top >= strip.height) return false;
  box = {std::max<int64_t>(box.left, 0), std::max<int64_t>(box.top, 0), std::min<int64_t>(box.right, strip.width - 1),
         std::min<int64_t>(box.bottom, strip.height - 1)};
  return true;
}

// Where a run of device columns maps back into the bitmap: each column
// takes the bitmap pixel nearest to where it maps, stepping from the exact
// start of the run. (Stepping between the rounded ends of the run would
// shift pixels by up to half a bitmap pixel along it.) A column that maps
// halfway between two pixels takes the right or lower one, as rounding
// does, also when the arithmetic lands a hair short of halfway.
struct InverseRun {
  double u, v;    // where the first column maps
  double du, dv;  // the step of one column
};

constexpr double kHalfway = 0.5 + 1e-7;

// The steps i = 0 to n of start + i x step that lie at least a hair inside
// [0, size); an empty range (first > last) when none does.
struct StepRange {
  int64_t first, last;
};

StepRange insideSteps(double start, double step, double size, int64_t n) {
  constexpr double kHair = 1e-6;
  const double low = kHair, high = size - kHair;
  if (step == 0) return start >= low && start <= high ? StepRange{0, n} : StepRange{1, 0};
  double from = (low - start) / step, to = (high - start) / step;
  if (step < 0) std::swap(from, to);
  const auto clamp = [n](double v) { return static_cast<int64_t>(std::clamp(v, -1.0, double(n) + 1)); };
  return {std::max<int64_t>(clamp(std::ceil(from)), 0), std::min<int64_t>(clamp(std::floor(to)), n)};
}

// Calls take(column, x, y) for the columns first to last of a run that map
// into a bitmap of width by height pixels; stops with false when take does.
// The columns well inside the bitmap go to span(column, count, x, y, dx,
// dy) instead, in fixed point of 32 fraction bits; those near its edges are
// checked one by one.
template <class Take, class Span>
bool walkRun(const InverseRun &run, int64_t first, int64_t last, uint16_t width, uint16_t height, Take take,
             Span span) {
  const double u0 = run.u + kHalfway, v0 = run.v + kHalfway;
  const int64_t n = last - first;
  auto checked = [&](int64_t from, int64_t to) {
    for (int64_t i = from; i <= to; ++i) {
      const double u = u0 + double(i) * run.du, v = v0 + double(i) * run.dv;
      if (u >= 0 && u < width && v >= 0 && v < height &&
          !take(first + i, static_cast<uint32_t>(u), static_cast<uint32_t>(v)))
        return false;
    }
    return true;
  };
  const StepRange across = insideSteps(u0, run.du, width, n), down = insideSteps(v0, run.dv, height, n);
  const int64_t from = std::max(across.first, down.first), to = std::min(across.last, down.last);
  if (from > to) return checked(0, n);
  if (!checked(0, from - 1)) return false;
  constexpr double kOne = 4294967296.0;
  const int64_t u = std::llround((u0 + double(from) * run.du) * kOne);
  const int64_t v = std::llround((v0 + double(from) * run.dv) * kOne);
  if (!span(first + from, to - from + 1, u, v, std::llround(run.du * kOne), std::llround(run.dv * kOne))) return false;
  return checked(to + 1, n);
}

// A span taken pixel by pixel.
template <class Take>
bool eachOfSpan(Take &take, int64_t column, int64_t count, int64_t u, int64_t v, int64_t du, int64_t dv) {
  for (int64_t i = 0; i < count; ++i, u += du, v += dv)
    if (!take(column + i, static_cast<uint32_t>(u >> 32), static_cast<uint32_t>(v >> 32))) return false;
  return true;
}

// The block that holds the pixels being read: its place in the bitmap and
// its bytes, which stay locked while reading stays inside it.
struct BlockWindow {
  const uint8_t *data = nullptr;
  uint32_t x0 = 0, y0 = 0, width = 0, height = 0;  // an empty window holds no pixel
  uint32_t rowbytes = 0, size = 0;

  bool holds(uint32_t x, uint32_t y) const { return x - x0 < width && y - y0 < height; }
  const uint8_t *pixel(uint32_t x, uint32_t y) const {
    return data + size_t(y - y0) * rowbytes + size_t(x - x0) * size;
  }
};

class BlockCursor {
 public:
  explicit BlockCursor(TVD_Bitmap &bm) : bm_(bm) {}
  ~BlockCursor() { release(); }
  BlockCursor(const BlockCursor &) = delete;
  BlockCursor &operator=(const BlockCursor &) = delete;

  // The block of the pixel, brought in and locked, the one before unlocked;
  // an empty window when it cannot be brought in.
  BlockWindow window(uint32_t x, uint32_t y) {
    if (window_.data && window_.holds(x, y)) return window_;
    release();
    const Spot s = spotOf(bm_, x, y);
    if (!usable(bm_, s.block)) return {};
    block_ = &bm_.blocks[s.block];
    window_ = {static_cast<const uint8_t *>(TV_MHLock(block_->memory)),
               block_->x,
               block_->y,
               bm_.blockwidth,
               bm_.blockheight,
               bm_.blockrowbytes,
               bm_.bytesperpixel};
    return window_;
  }

 private:
  void release() {
    if (window_.data) TV_MHUnlock(block_->memory);
    window_ = {};
  }
  TVD_Bitmap &bm_;
  TVD_BitmapBlock *block_ = nullptr;
  BlockWindow window_;
};

// A span of a row of pixels that are their own pens (three bytes), copied
// into the tile raster from `out` on; false when a block cannot be brought
// in. The block's bounds are kept in fixed point, and the offset of its
// first byte from where the bitmap's pixel (0, 0) would be, in locals, which
// the copying cannot touch: the loop then keeps everything it steps in
// registers. (Inlined into its caller, it would not.)
[[gnu::noinline]] bool copySpan(BlockCursor &cursor, uint8_t *out, int64_t count, int64_t u, int64_t v, int64_t du,
                                int64_t dv) {
  const uint8_t *data = nullptr;
  size_t origin = 0, rowbytes = 0;
  int64_t left = 0, right = 0, top = 0, bottom = 0;  // an empty block until the first pixel
  for (uint8_t *end = out + count * 3; out != end; out += 3, u += du, v += dv) {
    if (u < left || u >= right || v < top || v >= bottom) {
      const BlockWindow w = cursor.window(static_cast<uint32_t>(u >> 32), static_cast<uint32_t>(v >> 32));
      if (!w.data) return false;
      data = w.data;
      rowbytes = w.rowbytes;
      origin = size_t(w.y0) * rowbytes + size_t(w.x0) * 3;
      left = int64_t(w.x0) << 32, right = int64_t(w.x0 + w.width) << 32;
      top = int64_t(w.y0) << 32, bottom = int64_t(w.y0 + w.height) << 32;
    }
    const uint8_t *p = data + (size_t(v >> 32) * rowbytes + size_t(u >> 32) * 3 - origin);
    out[0] = p[0], out[1] = p[1], out[2] = p[2];
  }
  return true;
}

// A run of a row of pixels that are their own pens, copied into the tile
// raster's row; false when a block cannot be brought in.
bool copyRun(const InverseRun &run, int64_t left, int64_t right, const TVD_Bitmap &bm, BlockCursor &cursor,
             uint8_t *row) {
  auto take = [row, &cursor](int64_t c, uint32_t u, uint32_t v) {
    const BlockWindow w = cursor.window(u, v);
    if (!w.data) return false;
    const uint8_t *p = w.pixel(u, v);
    uint8_t *px = row + c * 3;
    px[0] = p[0], px[1] = p[1], px[2] = p[2];
    return true;
  };
  return walkRun(run, left, right, bm.width, bm.height, take,
                 [row, &cursor](int64_t c, int64_t count, int64_t u, int64_t v, int64_t du, int64_t dv) {
                   return copySpan(cursor, row + c * 3, count, u, v, du, dv);
                 });
}

// abnormal_shape inverts the matrix in place.
void abnormal_shape(TVD_Output *output, int32_t x, int32_t y, TM2D *matrix, TVD_Bitmap *bitmap) {
  if (!output || !matrix || !bitmap) return;
  TVD_Output &o = *output;
  TVD_Bitmap &bm = *bitmap;
  COORD ox = 0, oy = 0;
  TV_ApplyTM2D(matrix, &ox, &oy, 0, 0);
  const int64_t dx = int64_t(x) - ox, dy = int64_t(y) - oy;
  TurnedBox box;
  if (!turnedBox(o, matrix, bm, dx, dy, box) || !TV_InvertTM2D(matrix)) return;
  std::vector<zz_pen> pens;
  try {
    pens.resize(size_t(box.right - box.left + 1));
  } catch (const std::bad_alloc &) {
    return;
  }
  touch(bm);
  BlockCursor cursor(bm);
  PenMaker maker(bm, o);
  const bool copies = maker.copies();
  const TM2D &inverse = *matrix;
  for (int64_t r = box.top; r <= box.bottom; ++r) {
    const double cx = double(box.left - dx), cy = double(r - dy);
    const InverseRun run{inverse.a * cx + inverse.c * cy + inverse.tx, inverse.b * cx + inverse.d * cy + inverse.ty,
                         inverse.a, inverse.b};
    if (copies) {
      if (!copyRun(run, box.left, box.right, bm, cursor, tilePixel(*o.tileraster, 0, static_cast<int32_t>(r)))) return;
      continue;
    }
    int64_t first = -1;
    uint32_t count = 0;
    auto take = [&](int64_t c, uint32_t u, uint32_t v) {
      const BlockWindow w = cursor.window(u, v);
      if (!w.data) return false;
      if (first < 0) first = c;
      pens[count++] = maker.pen(w.pixel(u, v));
      return true;
    };
    if (!walkRun(run, box.left, box.right, bm.width, bm.height, take,
                 [&take](int64_t c, int64_t n, int64_t u, int64_t v, int64_t du, int64_t dv) {
                   return eachOfSpan(take, c, n, u, v, du, dv);
                 }))
      return;
    if (count) drawzzpenarray(&o, static_cast<int32_t>(first), static_cast<int32_t>(r), pens.data(), count);
  }
}

// A fill whose inks are all but paper fills the bitmap's box: a tint of it
// would not show the picture.
bool paperLike(TVD_Output &o, TVD_ColorAttr &colour) {
  uint16_t c = 0, m = 0, y = 0, k = 0, opacity = 0;
  get_uems_from_coloredit(&o, &colour, &c, &m, &y, &k, &opacity);
  return c <= kPaperInk && m <= kPaperInk && y <= kPaperInk && k <= kPaperInk;
}

// The bitmap's size in document units at the scales and its resolution.
TM2D *bitmapScale(apphandle app, const TM2D *start, int32_t xscale, int32_t yscale, const TVD_Bitmap &bm) {
  TM2D *m = start ? TV_CloneTM2D(start) : TV_CreateTM2D(app);
  if (!m) return nullptr;
  TV_ScaleTM2D(m, xscale, kMillion, yscale, kMillion);
  TV_ScaleTM2D(m, kInch, bm.xresolution, kInch, bm.yresolution);
  return m;
}

void fillBox(TVD_Output &o, COORD x, COORD y, int32_t xscale, int32_t yscale, const TVD_Bitmap &bm) {
  TM2D *m = bitmapScale(o.app, nullptr, xscale, yscale, bm);
  if (!m) return;
  COORD w = 0, h = 0;
  TV_ApplyTM2D(m, &w, &h, bm.width, bm.height);
  TV_FreeTM2D(m);
  const CBBox box{x, y, x + w, y + h};
  TVD_FillCBBox(&o, &box);
}

void place(TVD_Output &o, COORD x, COORD y, int32_t xscale, int32_t yscale, TVD_Bitmap &bm) {
  TM2D *m = bitmapScale(o.app, o.transform, xscale, yscale, bm);
  if (!m) return;
  COORD px = 0, py = 0;
  TV_ApplyTM2D(o.transform, &px, &py, x, y);
  savegstate(&o);
  if (o.rotatex || o.rotatey)
    abnormal_shape(&o, px, py, m, &bm);
  else
    scalebm_shape(&o, px, py, m, &bm);
  restoregstate(&o);
  TV_FreeTM2D(m);
}

// The paint a vector output draws a bitmap with: whether the fill is on,
// the fill when it is, and the screens, as a command string of their own
// (NULL when memory fails).
uint8_t *bitmapPaint(TVD_Output &o, uint32_t &length) {
  CommandStringBuilder *builder = TV_BeginCommandString();
  if (!builder) return nullptr;
  TVD_Paint &paint = o.gstate.textpaint;
  if (!TV_StartCommand(builder, FSD_FILLED, 0) || !TV_AddCommandVNUM(builder, paint.filled ? 1 : 0) ||
      !TV_EndCommand(builder)) {
    TV_AbortCommandString(builder);
    return nullptr;
  }
  if (paint.filled) tvd_buildfill(&o, builder, &paint.fill);
  tvd_buildscreen(&o, builder, paint.screens);
  return TV_EndCommandString(builder, &length);
}

// The bitmap goes to the printer driver or the PDF callback, which read its
// rows through the callback table while the command lasts.
int16_t sendBitmap(TVD_Output &o, COORD x, COORD y, int32_t xscale, int32_t yscale, TVD_Bitmap &bm) {
  std::vector<uint8_t> triples;
  try {
    triples = paletteTriples(bm);
  } catch (const std::bad_alloc &) {
    return 0;
  }
  uint32_t length = 0;
  uint8_t *paint = bitmapPaint(o, length);
  if (!paint) return 1;
  const int32_t longScale[2] = {xscale, yscale};
  const int16_t shortScale[2] = {static_cast<int16_t>(xscale / 1000), static_cast<int16_t>(yscale / 1000)};
  const int32_t position[2] = {x, y};
  const int32_t rotation[2] = {0, 0};
  const int32_t sent = DriverCommand(o, "TVD_OutputRasterL")
                           .add(DRVTAG_Data, word(paint))
                           .add(DRVTAG_DataLength, length)
                           .add(DRVTAG_Table, word(_bmmodfunctbl))
                           .add(DRVTAG_LScale, word(longScale))
                           .add(DRVTAG_Scale, word(shortScale))
                           .add(DRVTAG_Position, word(position))
                           .add(DRVTAG_Rotation, word(rotation))
                           .add(BMATTR_ColorModel, bm.model)
                           .add(BMATTR_Alpha, static_cast<uint16_t>(bm.alpha))
                           .add(BMATTR_BytesPerPixel, bm.bytesperpixel)
                           .add(BMATTR_BitsPerChannel, bm.bitsperchannel)
                           .add(BMATTR_Channels, bm.channels)
                           .add(BMATTR_Width, bm.width)
                           .add(BMATTR_Height, bm.height)
                           .add(BMATTR_Depth, bm.depth)
                           .add(BMATTR_XResolution, bm.xresolution)
                           .add(BMATTR_YResolution, bm.yresolution)
                           .add(BMATTR_PaletteCount, bm.paletteentries)
                           .add(MOD_BitmapPalette, triples.empty() ? 0 : word(triples.data()))
                           .add(DRVTAG_Bitmap, word(&bm))
                           .send(TVD_CMD_SENDBITMAP, MODSUB_PRINTER_POSTSCRIPT);
  TV_MFree(paint);
  return sent ? 1 : 0;
}

}  // namespace

int16_t TVD_OutputRasterL(TVD_Output *output, COORD x, COORD y, int32_t xscale, int32_t yscale, TVD_Bitmap *bitmap) {
  if (!output || !bitmap) return 0;
  TVD_Output &o = *output;
  if (o.kind == TVD_OUTPUT_SPECIAL || !o.enabled) return 1;
  if (o.kind == TVD_OUTPUT_PDF || o.kind == TVD_OUTPUT_POSTSCRIPT) return sendBitmap(o, x, y, xscale, yscale, *bitmap);
  TVD_Paint &paint = o.gstate.textpaint;
  if (paint.filled) {
    if (!is_filledit_printable(&o, &paint.fill)) return 1;
    if (paperLike(o, paint.fill.colors[0])) {
      fillBox(o, x, y, xscale, yscale, *bitmap);
      return 1;
    }
  }
  place(o, x, y, xscale, yscale, *bitmap);
  return 1;
}

int16_t TVD_OutputRaster(TVD_Output *output, COORD x, COORD y, int16_t xscale, int16_t yscale, TVD_Bitmap *bitmap) {
  return TVD_OutputRasterL(output, x, y, int32_t(xscale) * 1000, int32_t(yscale) * 1000, bitmap);
}

int32_t TVD_AddBitmapPens(TVD_Output *, TVD_Bitmap *) { return 1; }
