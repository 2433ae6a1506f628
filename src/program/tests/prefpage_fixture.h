// What the tests of the preferences dialog's pages share: a dialog of the
// test's own whose control 100 hosts a page, as the preferences dialog's
// does, so that a page is driven through its maker and event function
// alone.
#ifndef VELLUMET_TESTS_PREFPAGE_FIXTURE_H
#define VELLUMET_TESTS_PREFPAGE_FIXTURE_H

#include <cstdio>
#include <string>

#include "TalvenorApp.h"
#include "common/global.h"

class PrefPageHost {
 public:
  // The dialog made from a resource file written at `file`; false when it
  // could not be made.
  bool open(const std::string &file) {
    if (FILE *out = std::fopen(file.c_str(), "w")) {
      std::fputs(kResources, out);
      std::fclose(out);
    }
    resources_ = RSRC_CreateRsrcHandle(vlmApp, file.c_str());
    dialog_ = resources_ ? TV_CreateRequesterRH(vlmApp, resources_, kId) : nullptr;
    return dialog_ != nullptr;
  }
  // Before the program ends.
  void close() {
    if (dialog_) TV_FreeRequester(dialog_);
    if (resources_) RSRC_DestroyRsrcHandle(resources_);
    dialog_ = nullptr;
    resources_ = nullptr;
  }
  WindowHandle *dialog() const { return dialog_; }
  static constexpr uint16_t kId = 900;

 private:
  static constexpr const char *kResources = R"(
REQUESTER #900 L:Preferences NOSIZE
VBOX
 PARENT #100
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END
)";
  RsrcHandle *resources_ = nullptr;
  WindowHandle *dialog_ = nullptr;
};

#endif
