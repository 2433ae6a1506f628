// One face on a measuring output, seen by a display that knows no other:
// a temporary home and configuration, the system's font folders left out,
// the face copied into a font folder of its own, and an output at 72 dpi
// whose current font it is, at 12 points. Everything is removed at the end;
// the run tree holds the resources.
#ifndef TALVENOR_BENCH_MEASURING_FACE_H
#define TALVENOR_BENCH_MEASURING_FACE_H

#include <stdlib.h>

#include <filesystem>
#include <system_error>

#include "TalvenorApp_testing.h"
#include "TalvenorDisp.h"
#include "bench_app.h"

namespace talvenor::bench {

class MeasuringFace {
 public:
  MeasuringFace(const char *appName, const std::filesystem::path &face, const char *family) {
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/talvenor-bench-XXXXXX";
    if (!mkdtemp(pattern)) return;
    root_ = pattern;
    fs::create_directories(root_ / "config");
    fs::create_directories(root_ / "fonts");
    if (fs::exists(face)) fs::copy_file(face, root_ / "fonts" / face.filename());
    setenv("HOME", root_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    setenv("TALVENOR_RESOURCES", TALVENOR_RUN_DIR, 1);
    app_ = createapprecord();
    if (!app_) return;
    TV_SetAppAttr(app_, APPATTR_Name, appName, TAG_END);
    InitCharacterSets(app_);
    useOwnFontsQuietly(app_);
    display_ = TVD_DisplayInitA(app_, nullptr);
    if (!display_) return;
    TVD_FontPath *path = fontpath_add(display_, (root_ / "fonts").c_str(), TVD_FONTPATH_USER);
    fontpath_update(display_, path, TVD_RESCAN_ALL);
    fontentry_update(display_);
    output_ = TVD_OpenOutput(display_, TVD_OUTPUT_SPECIAL, OUTATTR_XResolution, 72, TAG_END);
    if (!output_) return;
    TV_strcpy(output_->gstate.fontname, family);
    output_->gstate.typesize = 12 * 25400;
    ready_ = currentfont(output_) && findfontentry(display_, family, nullptr);
  }
  ~MeasuringFace() {
    if (display_) TVD_DisplayExit(display_);
    if (app_) freeapprecord(app_);
    std::error_code ignored;
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
  }
  MeasuringFace(const MeasuringFace &) = delete;
  MeasuringFace &operator=(const MeasuringFace &) = delete;

  bool ready() const { return ready_; }
  TVD_Display *display() const { return display_; }
  TVD_Output *output() const { return output_; }

 private:
  std::filesystem::path root_;
  apphandle app_ = nullptr;
  TVD_Display *display_ = nullptr;
  TVD_Output *output_ = nullptr;
  bool ready_ = false;
};

}  // namespace talvenor::bench

#endif
