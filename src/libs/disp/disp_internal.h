// What the display library's own areas share inside the library: the
// services of areas not built yet, answered as their callers' quiet paths
// need until those areas arrive.
#ifndef TALVENOR_DISP_INTERNAL_H
#define TALVENOR_DISP_INTERNAL_H

#include <span>

#include "TalvenorDisp.h"

// Special folders the library forms paths in.
inline constexpr int32_t kProfilesFolder = -9;
inline constexpr int32_t kResourcesFolder = -20;

// The full path of `name` in a special folder, written into `out`; false
// when the folder is unknown or the path does not fit.
bool specialFolderPath(apphandle app, int32_t folder, const char *name, std::span<char> out);

// Releases the output's current font, so that the next text output selects
// it again from the graphics state.
void closecurrentfont(TVD_Output *output);

#endif
