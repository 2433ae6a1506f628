// What the PostScript driver's tests share: a resources folder of their own
// with the driver's files (or prologs the test writes), an application on
// it, jobs opened on a file of the test's and read back as lines, and
// Ghostscript to judge the files.
#ifndef TALVENOR_PRINTERS_POSTSCRIPT_TESTS_PS_FIXTURE_H
#define TALVENOR_PRINTERS_POSTSCRIPT_TESTS_PS_FIXTURE_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "TalvenorApp_testing.h"
#include "psdriver.h"

namespace fs = std::filesystem;
using talvenor::ps::Job;
using talvenor::ps::Options;

inline std::string readFile(const fs::path &file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const fs::path &file, const std::string &text) { std::ofstream(file, std::ios::binary) << text; }

// The lines of a file, each ended by CR LF; a last line without one is kept
// with a "(no CR LF)" mark so that a test sees it.
inline std::vector<std::string> crlfLines(const std::string &text) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(text.substr(at, end - at));
  if (at < text.size()) lines.push_back(text.substr(at) + "(no CR LF)");
  return lines;
}

inline bool hasLine(const std::vector<std::string> &lines, const std::string &line) {
  for (const std::string &l : lines)
    if (l == line) return true;
  return false;
}

inline int indexOf(const std::vector<std::string> &lines, const std::string &line) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == line) return static_cast<int>(i);
  return -1;
}

// Runs a shell command and answers its exit status and what it printed.
inline int run(const std::string &command, std::string *output = nullptr) {
  std::string text;
  FILE *pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  char buffer[4096];
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, got);
  const int status = pclose(pipe);
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool haveGhostscript() { return run("command -v gs >/dev/null") == 0; }

// The pages Ghostscript's bounding-box device counts in a file.
inline int gsPageCount(const fs::path &file) {
  std::string out;
  if (run("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=bbox '" + file.string() + "'", &out) != 0) return -1;
  int pages = 0;
  for (size_t at = 0; (at = out.find("%%BoundingBox:", at)) != std::string::npos; ++at) ++pages;
  return pages;
}

// An application on a resources folder of the test's own whose Printers
// folder holds the driver's files from the run tree, unless the test lays
// its own there.
class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/talvenor-ps-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    fs::create_directories(root / "Printers");
    fs::create_directories(root / "home");
    const fs::path run(TALVENOR_RUN_DIR);
    for (const char *file : {"PostScript.prt", "PostScript.rsc", "PostScript.prolog", "PostScript.ehandler"})
      if (fs::exists(run / "Printers" / file)) fs::copy_file(run / "Printers" / file, root / "Printers" / file);
    if (fs::exists(run / "TalvenorDisp.rsc")) fs::create_symlink(run / "TalvenorDisp.rsc", root / "TalvenorDisp.rsc");
    if (fs::exists(run / "Profiles")) fs::create_directory_symlink(run / "Profiles", root / "Profiles");
    if (const char *old = getenv("TALVENOR_RESOURCES")) savedResources = old;
    if (const char *old = getenv("HOME")) savedHome = old;
    setenv("TALVENOR_RESOURCES", root.c_str(), 1);
    setenv("HOME", (root / "home").c_str(), 1);
    app = createapprecord();
    ASSERT_NE(app, nullptr);
    TV_SetAppAttr(app, APPATTR_Name, "DriverTests", TAG_END);
    InitCharacterSets(app);
    instance.app = app;
  }
  void TearDown() override {
    freeapprecord(app);
    setenv("TALVENOR_RESOURCES", savedResources.c_str(), 1);
    setenv("HOME", savedHome.c_str(), 1);
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  // Options as a print setup would hold them: US Letter to the printer.
  static Options letter() {
    Options o{};
    o.width = talvenor::ps::kLetterWidth;
    o.height = talvenor::ps::kLetterHeight;
    std::strcpy(o.paper, "Letter");
    return o;
  }

  // The option record a print setup holds for these options, sharing their
  // description.
  static talvenor::ps::PSPPData record(const Options &o) {
    talvenor::ps::PSPPData r{};
    r.ppd = o.ppd;
    r.colordevice = o.colordevice;
    for (int i = 0; i < talvenor::ps::kScreenSets; ++i) {
      r.screens[i].frequencygiven = o.screens[i].frequencygiven;
      r.screens[i].anglegiven = o.screens[i].anglegiven;
      r.screens[i].frequency = static_cast<int32_t>(o.screens[i].frequency);
      r.screens[i].angle = static_cast<int32_t>(o.screens[i].angle);
    }
    std::memcpy(r.inputslot, o.inputslot, sizeof r.inputslot);
    std::memcpy(r.paper, o.paper, sizeof r.paper);
    std::memcpy(r.duplex, o.duplex, sizeof r.duplex);
    r.width = o.width;
    r.height = o.height;
    r.widthoffset = o.widthoffset;
    r.heightoffset = o.heightoffset;
    r.orientation = o.landscape;
    r.eps = o.eps;
    r.errorhandler = o.ehandler;
    r.fontunload = o.fontunload;
    r.sendto = o.sendto;
    r.tofile = o.sendto != talvenor::ps::kSendToPrinter;
    r.ucr = o.ucr;
    r.gcr = o.gcr;
    return r;
  }

  // A job on a new file of the test's; without options an EPS job.
  Job *open(const Options *options, std::initializer_list<TagItem> more = {}) {
    out = root / ("job" + std::to_string(++jobs) + ".ps");
    file = TV_OpenFile(app, out.c_str(), OSFILE_MODE_CREATE, TAG_END);
    if (!file) return nullptr;
    std::vector<TagItem> tags = {{MODTAG_Instance, reinterpret_cast<uintptr_t>(&instance)},
                                 {DRVTAG_File, reinterpret_cast<uintptr_t>(file)}};
    talvenor::ps::PSPPData held{};
    if (options) {
      held = record(*options);
      tags.push_back({DRVTAG_Settings, reinterpret_cast<uintptr_t>(&held)});
    }
    tags.insert(tags.end(), more);
    tags.push_back({TAG_END, 0});
    return reinterpret_cast<Job *>(talvenor::ps::PS_OpenOutput(app, tags.data()));
  }

  // One command on the job with the given tags.
  uintptr_t call(uintptr_t (*command)(apphandle, const TagItem *), Job *job, std::initializer_list<TagItem> more = {}) {
    std::vector<TagItem> tags = {{MODTAG_Object, reinterpret_cast<uintptr_t>(job)}};
    tags.insert(tags.end(), more);
    tags.push_back({TAG_END, 0});
    return command(app, tags.data());
  }

  // Closes the job and its file and answers what was written.
  std::string close(Job *job) {
    EXPECT_EQ(call(talvenor::ps::PS_CloseOutput, job, {{DRVTAG_File, reinterpret_cast<uintptr_t>(file)}}), 1u);
    TV_CloseFile(file);
    file = nullptr;
    return readFile(out);
  }

  // A counted text as documents give their titles.
  std::vector<uint8_t> counted(const char *text) {
    std::vector<uint8_t> data(4 + 4 * std::strlen(text) + 8);
    int32_t length = 0;
    TV_NativeToUnicodeBuffer(app, data.data() + 4, static_cast<int32_t>(data.size() - 4), &length, text, 0);
    std::memcpy(data.data(), &length, sizeof length);
    data.resize(4 + size_t(length));
    return data;
  }

  fs::path root, out;
  apphandle app = nullptr;
  talvenor::ps::Instance instance{};
  FileHandle *file = nullptr;
  int jobs = 0;

 private:
  std::string savedResources, savedHome;
};

inline uintptr_t word(const void *pointer) { return reinterpret_cast<uintptr_t>(pointer); }

#endif
