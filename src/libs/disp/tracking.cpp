// User tracking tables: the editing handle and the file TrackingData.
#include "TalvenorDisp.h"
#include "disp_internal.h"
#include "font_internal.h"

namespace font = talvenor::disp::font;

namespace {
constexpr char kTrackingFile[] = "TrackingData";
}  // namespace

// =================================================================== user tables

TVD_TrackingHandle *TVD_CreateTrackingHandle(TVD_Display *owner) {
  return font::createUserHandle<TVD_TrackingHandle>(owner);
}

void TVD_DestroyTrackingHandle(TVD_TrackingHandle *handle) { font::destroyUserHandle(handle); }

TVD_TrackingHandle *loadtrackingfile(TVD_Display *display) {
  // Only the table is read here; no handle is made, so callers get null whatever the read gave.
  font::readUserTable(display, kTrackingFile);
  return nullptr;
}

int32_t savetrackingfile(TVD_TrackingHandle *handle) {
  // A null handle has nothing to save and counts as success; a handle without an owner gives 0
  // before any save is tried.
  if (!handle) return 1;
  return handle->owner && font::saveUserTable(handle->owner, kTrackingFile) ? 1 : 0;
}
