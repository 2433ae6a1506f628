// The font catalogue's cache files: the payload is a cache read into an
// empty catalogue (FreeType kept off, so that a folder the cache names is
// listed but no file in it opened). What was read is written as a cache,
// read into a second catalogue and written again: both writes are equal.
#include <fstream>
#include <iterator>
#include <string>

#include "font_display.h"

namespace talvenor::fuzz {

namespace {

std::string contentsOf(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Written with every folder of the catalogue, system and user.
constexpr uint16_t kEveryFolder = TVD_FONTPATH_SYSTEM | TVD_FONTPATH_USER;

}  // namespace

void Run(Bytes payload) {
  const std::string input = WriteFile("input.cache", payload);
  const std::string first = Folder() + "/first.cache", second = Folder() + "/second.cache";
  AppRecord record;
  if (!record) return;
  apphandle app = record.get();
  const char *debug[] = {"DEBUG", "NOFREETYPE"};
  TV_SetAppArgCV(app, 2, debug);
  {
    FontDisplay display(app);
    if (!display) return;
    int32_t read = 0;
    {
      FailingAllocations failing;
      read = fontlist_append(&display.display, input.c_str(), TVD_FONTPATH_USER);
    }
    if (!read || !fontlist_save(&display.display, first.c_str(), kEveryFolder)) return;
  }
  FontDisplay again(app);
  if (!again || !fontlist_append(&again.display, first.c_str(), TVD_FONTPATH_USER))
    Fail("a written cache does not read");
  if (!fontlist_save(&again.display, second.c_str(), kEveryFolder)) Fail("a cache read back is not written");
  if (contentsOf(first) != contentsOf(second)) Fail("a cache written, read and written again differs");
}

}  // namespace talvenor::fuzz
