/* pict.h: the pict-raster filter's entries and what its reader and writer
 * share: the texts of its string table and the progress of a load or save. */
#ifndef TALVENOR_PICT_H
#define TALVENOR_PICT_H

#include <cstdint>

#include "TalvenorModule.h"

namespace talvenor::pict {

uintptr_t loadcheck(apphandle app, const TagItem *tags);
uintptr_t load(apphandle app, const TagItem *tags);
uintptr_t savecheck(apphandle app, const TagItem *tags);
uintptr_t save(apphandle app, const TagItem *tags);

/* Entries of the kept string table 102: the display name, the alerts'
 * button, and the two alerts of a load. */
constexpr int32_t kTextName = 0, kTextButton = 1, kTextNoImage = 2, kTextUnreadable = 3;

/* A caller's progress requester that a load or save moves a share of:
 * the requester, where the share starts, and how long it is. */
constexpr uint32_t kTagSharedProgress = TAG_USER + 0x97;
constexpr uint32_t kTagProgressBase = TAG_USER + 0x98;
constexpr uint32_t kTagProgressSpan = TAG_USER + 0x99;

/* The progress of one image's rows: an own requester (shown, its maximum
 * the rows) or a caller's (only its value moved, from `base` over `span`).
 * Every `interval` rows the value moves and the stop button is asked. */
class RowProgress {
 public:
  RowProgress() = default;
  /* Takes the requester of the call's tags, if any. */
  explicit RowProgress(const TagItem *tags);
  /* Starts counting `rows` rows. */
  void start(uint32_t rows);
  /* After row `row`: false when the user stopped. */
  bool row(uint32_t row);

 private:
  void *requester_ = nullptr;
  bool shared_ = false;
  uint32_t base_ = 0, span_ = 0, rows_ = 0, interval_ = 1, left_ = 1;
};

}  // namespace talvenor::pict

#endif
