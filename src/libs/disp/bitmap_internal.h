// The bitmap record and its blocks: programs see a bitmap as a handle only;
// the tests look inside.
#ifndef TALVENOR_DISP_BITMAP_INTERNAL_H
#define TALVENOR_DISP_BITMAP_INTERNAL_H

#include "TalvenorDisp_bitmap.h"

// One block of pixels: block-height rows of the bitmap's block row length,
// resident in memory, or moved out to its slot in the scratch file, or both.
struct TVD_BitmapBlock {
  MHandle memory;    // 0 while not resident
  uint64_t offset;   // of the slot in the scratch file, when it has one
  uint64_t lastuse;  // the bitmap's use count at the block's last use, 0 before any
  uint16_t x, y;     // the bitmap pixel of its top-left corner
  int16_t resident;
  int16_t hasslot;
  int16_t changed;  // the memory differs from the slot
  int16_t pinned;   // not to be moved out
};

// A bitmap: the user bytes of a node of the bitmap list, most recently used
// first. Width and height are the stored pixels; the full size differs only
// in a reduced copy.
struct TVD_Bitmap {
  apphandle app;                     // the creator's
  int32_t scratchfile;               // descriptor of the scratch file, -1 until made
  struct TVD_ColorProfile *profile;  // one use held, or NULL
  uint32_t *palette;                 // palette model: 0x00RRGGBB entries
  struct TVD_BitmapBlock *blocks;    // blocks across x blocks down, row by row
  uint32_t blockcount;
  uint32_t residentblocks;  // of them in memory
  uint32_t flags;           // TVD_BITMAPF_
  uint32_t blocksize;       // bytes: block row length x block height
  uintptr_t userdata;
  uint16_t blockwidth, blockheight, blockrowbytes, blocksacross, blocksdown;
  uint16_t model;  // TVD_BITMAP_
  uint16_t width, fullwidth, height, fullheight;
  uint16_t depth, bytesperpixel, bytesperchannel, bitsperchannel;
  uint16_t channels;  // the drivers' channel word, never set here
  uint16_t reduction;
  uint16_t xresolution, fullxresolution, yresolution, fullyresolution;
  uint16_t paletteentries;
  int16_t listed;      // 1 once the bitmap is in the bitmap list
  int16_t mostrecent;  // 1 at the head of the bitmap list
  int16_t alpha;
  uint64_t scratchend;  // where the next new slot goes
  uint64_t uses;        // of its blocks so far, stamping each block's last use
  char *scratchpath;    // "BMVM.<n>" in the SETSCRATCHPATH folder, or NULL
  uint8_t *region;      // the mapping that holds the blocks' slots, or NULL: blocks from the heap
  uint64_t regionsize;  // bytes mapped
  uint32_t slotsize;    // a block's slot in the region: the block in whole pages
};

#endif
