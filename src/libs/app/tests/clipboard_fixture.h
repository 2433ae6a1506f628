// What the clipboard tests of both backends share: a flavour read whole.
#ifndef TALVENOR_APP_TESTS_CLIPBOARD_FIXTURE_H
#define TALVENOR_APP_TESTS_CLIPBOARD_FIXTURE_H

#include <gtest/gtest.h>

#include <string>

#include "TalvenorApp.h"

// The flavour's data as the clipboard holds them; "<none>" when it cannot
// be opened for reading.
inline std::string takeFlavour(apphandle app, int32_t flavour) {
  FileHandle *file = TV_OpenClipboard(app, flavour, OSFILE_MODE_READ);
  if (!file) return "<none>";
  std::string data(TV_GetFileSizeFH(file), '\0');
  EXPECT_EQ(TV_ReadFile(file, data.data(), static_cast<uint32_t>(data.size())), 1);
  TV_CloseFile(file);
  return data;
}

#endif
