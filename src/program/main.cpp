// Vellumet5: the program entry.
#include "TalvenorApp.h"

namespace {

// Arguments of the program itself and their defaults; the framework's own
// come on top.
const char *const kArgumentKeywords[] = {nullptr};

const AppArgDefault kArgumentDefaults[] = {
    {"PORTNAME", "Vellumet"},
    {nullptr, nullptr},
};

}  // namespace

int main(int argc, char **argv) {
  if (!TV_SystemInit()) return 1;
  apphandle app = TV_AppInit(argc, argv, APPATTR_Name, "Vellumet5", APPATTR_Version, "5.0", APPATTR_Author, "Vellumet5",
                             APPATTR_ArgKeywords, kArgumentKeywords, APPATTR_ArgDefaults, kArgumentDefaults, TAG_END);
  if (!app) {
    TV_SystemCleanup();
    return 1;
  }
  TV_AppCleanup(app);
  TV_SystemCleanup();
  return 0;
}
