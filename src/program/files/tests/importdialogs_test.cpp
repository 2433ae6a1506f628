// Import, Place Graphic, Insert Text, Export, Export Text and Export
// Graphic from the File menu with the file dialog answered as a person
// answers it, files dropped on a document window and data dragged out of
// it: the lines recorded, the undo steps, where the content goes, and the
// files written read back by other programs (pandoc, tiffinfo).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "TalvenorApp_testing.h"
#include "host_testing.h"

#include "common/global.h"
#include "compose/compose.h"
#include "files/files.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "tests/filter_fixture.h"
#include "tests/recording_fixture.h"
#include "tests/requester_fixture.h"
#include "tests/texttool_fixture.h"
#include "text/text.h"
#include "windows/windows.h"

namespace importdialogs_test {
namespace {

using namespace texttool;
using Lines = std::vector<std::string>;

const std::string kTextFilter = std::string(TALVENOR_TEST_PLUGIN_DIR) + "/Texts/wordtext.tfl";
const std::string kPictureFilter = std::string(TALVENOR_TEST_PLUGIN_DIR) + "/Pictures/pnmfilter.gfl";
const std::string kRunFilters = std::string(TALVENOR_RUN_DIR) + "/Filters/";

// The program with the test text and picture filters, a test window on the
// document, the file dialog answering with `chosen` (cancelled when empty)
// and the choice of filter confirmed.
class ImportDialogs : public TextToolTest {
 protected:
  void SetUp() override {
    SettingsFolder::SetUp();
    std::vector<std::string> filters = {kTextFilter, kPictureFilter};
    for (const std::string &name : extraFilters_) filters.push_back(kRunFilters + name);
    filters_.emplace("TALVENOR_RESOURCES", filterResources(path("resources"), filters));
    ASSERT_NE(start(), nullptr) << said();
    makeDocument();
    CurDocument = document;
    driver::SetClockMode(driver::ClockMode::Manual);
    window = VLM_TestOpenDWindow(document, 600, 500, 1000);
    ASSERT_NE(window, nullptr);
    hostWindow = static_cast<host::Window *>(window->window->hostwindow);
    if (!hostWindow) GTEST_SKIP() << "the test window has no host window";
    TV_RevealWindow(window->window);
    window->toolmode = window->mousemode = TOOL_TEXT;
    driver::RunUntilIdle();
    driver::SetFileDialogAnswerer(
        [](const host::FileDialogRequest &, void *data) -> host::FileDialogAnswer {
          auto *self = static_cast<ImportDialogs *>(data);
          ++self->asked;
          if (self->chosen.empty()) return {};
          return {true, {self->chosen}};
        },
        this);
    TV_TestSetRequesterHook(
        [](WindowHandle *requester, void *) {
          // The module loader's choice of filter, confirmed.
          if (TV_GetWindowAttr(requester, WINATTR_RequesterId) == 101) clickRequesterControl(requester, 1);
        },
        nullptr);
  }
  void TearDown() override {
    driver::SetFileDialogAnswerer(nullptr, nullptr);
    TV_TestSetRequesterHook(nullptr, nullptr);
    TextToolTest::TearDown();
  }

  std::string textFile(const std::string &name, const std::string &text) {
    const std::string file = path(name);
    std::ofstream(file, std::ios::binary) << "WORDTEXT\n" << text;
    return file;
  }
  // A grey PGM picture of a size at a resolution.
  std::string pgm(const std::string &name, uint32_t width, uint32_t height, uint32_t dpi) {
    const std::string file = path(name);
    std::ofstream out(file, std::ios::binary);
    out << "P5\n# dpi " << dpi << "\n" << width << " " << height << "\n255\n";
    out << std::string(size_t{width} * height, '\x80');
    return file;
  }

  // A drop or drag-out message on the window, as the window's event
  // handling hands it over: the filter's name, the open file and the tags
  // given.
  int32_t transfer(int32_t (*handler)(WinMsg *), const char *filter, FileHandle *file,
                   const std::vector<TagItem> &more = {}) {
    std::vector<TagItem> tags = {{filter ? MODINFO_Name : TAG_IGNORE, reinterpret_cast<uintptr_t>(filter)},
                                 {file ? MODTAG_File : TAG_IGNORE, reinterpret_cast<uintptr_t>(file)}};
    tags.insert(tags.end(), more.begin(), more.end());
    tags.push_back({TAG_END, 0});
    WinMsg message{};
    message.window = window->window;
    message.type = WINMSG_DROP;
    message.data = reinterpret_cast<uintptr_t>(tags.data());
    return handler(&message);
  }

  // What a command prints on its standard output.
  static std::string output(const std::string &command) {
    std::string text;
    if (FILE *pipe = popen(command.c_str(), "r")) {
      char buffer[256];
      while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
      pclose(pipe);
    }
    return text;
  }
  static bool installed(const std::string &tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
  }
  static std::string quoted(const std::string &file) { return "'" + file + "'"; }

  Lines pick(void (*item)(void)) {
    startRecording();
    item();
    return recorded();
  }

  std::vector<Object *> selectedObjects() const {
    std::vector<Object *> objects;
    List *list = VLM_CloneSelection(document, 1);
    OBEntry *cursor = nullptr;
    for (Object *object = VLM_FirstObject(list, &cursor); object; object = VLM_NextObject(&cursor))
      objects.push_back(object);
    if (list) VLM_FreeOBList(list);
    return objects;
  }

  int asked = 0;
  std::string chosen;
  std::optional<ScopedEnv> filters_;
  // Filters of the run tree the program starts with besides the test ones.
  std::vector<std::string> extraFilters_;
};

// Import follows the tool: with the text tool and a caret it inserts text,
// with the object tool it places a graphic; each records its line without
// running it again, in one undo step.
TEST_F(ImportDialogs, ImportInsertsTextAtACaretAndPlacesAGraphicOtherwise) {
  Article *text = caretIn(chars("hello"), 2);
  ASSERT_NE(text, nullptr);
  chosen = textFile("in.wtx", "XY");
  const uint16_t steps = document->undocount;
  Lines lines = pick(Rimport);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "INSERTTEXT FILE " + chosen + " FILTER wordtext STATUS");
  EXPECT_EQ(textOf(text), chars("heXYllo")) << "inserted once";
  EXPECT_EQ(document->undocount, steps + 1);
  EXPECT_EQ(std::string(gd->textpath), std::filesystem::path(chosen).parent_path().string())
      << "the dialog opens there next time";

  VLM_ClearTextSelection(document);
  window->toolmode = window->mousemode = TOOL_OBJECT;
  gd->pasteincenter = 1;
  chosen = pgm("big.pgm", 1200, 800, 72);  // 16.7 by 11.1 inches
  lines = pick(Rimport);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("PLACEGRAPHIC FILE " + chosen + " FILTER pnm STATUS AT ", 0), 0u) << lines[0];
  const std::vector<Object *> placed = selectedObjects();
  ASSERT_EQ(placed.size(), 1u);
  const CBBox &box = placed[0]->coordbox, &visible = window->visible;
  const COORD fitWidth = std::min<COORD>(visible.right - visible.left, window->spreadwidth);
  const COORD fitHeight = std::min<COORD>(visible.bottom - visible.top, window->spreadheight);
  EXPECT_LE(box.right - box.left, fitWidth);
  EXPECT_LE(box.bottom - box.top, fitHeight);
  EXPECT_GE(box.right - box.left, fitWidth * 99 / 100) << "shrunk to fit, not further";
  EXPECT_NEAR((box.left + box.right) / 2.0, (visible.left + visible.right) / 2.0, kInch / 100.0) << "centred";
  EXPECT_NEAR((box.top + box.bottom) / 2.0, (visible.top + visible.bottom) / 2.0, kInch / 100.0);
  EXPECT_EQ(document->undocount, steps + 2);
}

// A placed picture undone goes to the redo step with its bitmap and file
// path, comes back whole with Redo, and undone again is freed with the
// redo step when the program ends (the leak checker sees what is not).
TEST_F(ImportDialogs, APlacedPictureUndoneKeepsItsDataForRedoAndFreesItAfter) {
  window->toolmode = window->mousemode = TOOL_OBJECT;
  gd->pasteincenter = 1;
  chosen = pgm("undone.pgm", 20, 10, 20);
  ASSERT_EQ(pick(Rimport).size(), 1u);
  ASSERT_EQ(selectedObjects().size(), 1u);
  const std::string id = std::to_string(selectedObjects()[0]->id);
  ASSERT_EQ(run("Undo"), 1) << errorText();
  EXPECT_EQ(run("GetPicture OBJECTID " + id), 0) << "the picture went";
  ASSERT_EQ(run("Redo"), 1) << errorText();
  ASSERT_EQ(run("GetPicture OBJECTID " + id + " BITMAPSIZE b"), 1) << errorText();
  EXPECT_EQ(entry("b", "W") ? entry("b", "W")->integer : -1, 20) << "its bitmap came back";
  const auto *picture = reinterpret_cast<const PictureObj *>(talvenor::vlm::objectOfId(id.c_str()));
  ASSERT_NE(picture, nullptr);
  EXPECT_STREQ(picture->path, chosen.c_str()) << "and its file path";
  ASSERT_EQ(run("Undo"), 1) << errorText();
}

// The program with the native vector filter too, so that a graphic placed
// can be a drawing.
class PlacedDrawings : public ImportDialogs {
 protected:
  PlacedDrawings() { extraFilters_ = {"iff-ilus.gfl", "iff-ilus.rsc"}; }
};

// A placed drawing undone goes to the redo step with its content, comes
// back whole with Redo, and undone again is freed with the redo step when
// a new step drops it (the leak checker sees what is not).
TEST_F(PlacedDrawings, APlacedDrawingUndoneKeepsItsContentForRedoAndFreesItAfter) {
  window->toolmode = window->mousemode = TOOL_OBJECT;
  gd->pasteincenter = 1;
  chosen = path("art.ilu");
  Object *box = drawBox("1 1 2 2");
  ASSERT_NE(box, nullptr) << errorText();
  ASSERT_EQ(run("ExportGraphic FILTER iff-ilus FILE \"" + chosen + "\" OBJECTID " + idOf(box)), 1) << errorText();
  ASSERT_EQ(run("DeleteObject OBJECTID " + idOf(box)), 1) << errorText();
  ASSERT_EQ(pick(Rimport).size(), 1u);
  ASSERT_EQ(selectedObjects().size(), 1u);
  Object *placed = selectedObjects()[0];
  ASSERT_EQ(placed->kind, KIND_DRAWING);
  const std::string id = std::to_string(placed->id);
  const auto contentCount = [](Object *drawing) {
    return TV_CountNodes(reinterpret_cast<const Drawing *>(drawing)->container.objects);
  };
  ASSERT_EQ(contentCount(placed), 1);
  ASSERT_EQ(run("Undo"), 1) << errorText();
  EXPECT_EQ(talvenor::vlm::objectOfId(id.c_str()), nullptr) << "the drawing went";
  ASSERT_EQ(run("Redo"), 1) << errorText();
  Object *back = talvenor::vlm::objectOfId(id.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(contentCount(back), 1) << "its content came back";
  ASSERT_EQ(run("Undo"), 1) << errorText();
  ASSERT_NE(drawBox("3 3 4 4"), nullptr) << "a new step drops the redo step";
}

// A filter that fails, and a cancelled file dialog, record nothing and
// leave no undo step.
TEST_F(ImportDialogs, AFailedOrCancelledImportRecordsNothing) {
  Article *text = caretIn(chars("hello"), 5);
  ASSERT_NE(text, nullptr);
  const uint16_t steps = document->undocount;
  struct Case {
    std::string name, file;
    void (*item)(void);
    int32_t tool;
  };
  const Case cases[] = {
      {"damaged text", textFile("damaged.wtx", "FAIL"), Rinsert_text, TOOL_TEXT},
      {"cancelled text", "", Rinsert_text, TOOL_TEXT},
      {"cancelled graphic", "", Rplace_graphic, TOOL_OBJECT},
      {"no picture", textFile("notapicture.pgm", "x"), Rplace_graphic, TOOL_OBJECT},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    window->toolmode = window->mousemode = c.tool;
    chosen = c.file;
    asked = 0;
    EXPECT_TRUE(pick(c.item).empty());
    EXPECT_GE(asked, 1);
    EXPECT_EQ(document->undocount, steps);
    EXPECT_EQ(textOf(text), chars("hello"));
    EXPECT_TRUE(selectedObjects().empty());
  }
}

// Export with the object tool and nothing selected asks nothing.
TEST_F(ImportDialogs, ExportWithNothingSelectedDoesNothing) {
  window->toolmode = window->mousemode = TOOL_OBJECT;
  asked = 0;
  EXPECT_TRUE(pick(Rexport).empty());
  EXPECT_EQ(asked, 0);
}

// A file dropped on the window: a picture onto a text selection goes into
// the text inline, one dropped with the object tool is centred on the drop
// point; either is one undo step and records nothing. Files no filter
// reads, and drops without a file, change nothing.
TEST_F(ImportDialogs, DroppedFilesGoInlineIntoTextOrCentredOnTheDrop) {
  const std::string picture = pgm("drop.pgm", 20, 10, 20);  // 1 by 0.5 inch
  auto drop = [&](const std::string &file, const char *filter, bool at, int32_t x, int32_t y) {
    FileHandle *handle = TV_OpenFile(vlmApp, file.c_str(), OSFILE_MODE_READ, TAG_END);
    const TagItem tags[] = {{MODINFO_Name, reinterpret_cast<uintptr_t>(filter)},
                            {handle ? MODTAG_File : TAG_IGNORE, reinterpret_cast<uintptr_t>(handle)},
                            {at ? DROPTAG_X : TAG_IGNORE, static_cast<uintptr_t>(x)},
                            {at ? DROPTAG_Y : TAG_IGNORE, static_cast<uintptr_t>(y)},
                            {TAG_END, 0}};
    WinMsg message{};
    message.window = window->window;
    message.type = WINMSG_DROP;
    message.data = reinterpret_cast<uintptr_t>(tags);
    const int32_t answer = window->mousemode == TOOL_TEXT ? drop_text(&message) : drop_graphic(&message);
    if (handle) TV_CloseFile(handle);
    return answer;
  };
  Article *text = caretIn(chars("ab"), 1);
  ASSERT_NE(text, nullptr);
  const uint16_t steps = document->undocount;
  startRecording();
  ASSERT_EQ(drop(picture, "pnm", true, 300, 250), 1) << errorText();
  const Bytes after = textOf(text);
  EXPECT_GT(after.size(), 2u) << "a reference to the picture in the text";
  EXPECT_EQ(after.front(), 'a');
  EXPECT_EQ(after.back(), 'b');
  EXPECT_EQ(document->undocount, steps + 1);

  VLM_ClearTextSelection(document);
  window->toolmode = window->mousemode = TOOL_OBJECT;
  const int32_t px = 200, py = 150;
  ASSERT_EQ(drop(picture, "pnm", true, px, py), 1) << errorText();
  const std::vector<Object *> placed = selectedObjects();
  ASSERT_EQ(placed.size(), 1u);
  COORD point[2] = {};
  VLM_SetDWindowTM2D(window);
  talvenor::vlm::drag::toLayout(window, px, py, point);
  const CBBox &box = placed[0]->coordbox;
  EXPECT_NEAR((box.left + box.right) / 2.0, point[0], kInch / 50.0) << "centred on the drop";
  EXPECT_NEAR((box.top + box.bottom) / 2.0, point[1], kInch / 50.0);
  EXPECT_NEAR(box.right - box.left, kInch, kInch / 50.0) << "at its own size";
  EXPECT_EQ(document->undocount, steps + 2);

  // Files of any kind: what the filter cannot read is refused, whole.
  const std::string noise = path("noise.pgm"), empty = path("empty.pgm"), missing = path("missing.pgm");
  std::ofstream(noise, std::ios::binary) << "P5\n99999999 99999999\n255\n\x01\x02";
  std::ofstream(empty, std::ios::binary).flush();
  for (const std::string &file : {noise, empty, missing, picture}) {
    SCOPED_TRACE(file);
    const bool named = file != picture;
    EXPECT_EQ(drop(file, named ? "pnm" : "", true, px, py), 0);
    EXPECT_EQ(document->undocount, steps + 2);
  }
  EXPECT_TRUE(recorded().empty()) << "drops record nothing";
}

// A picture dropped without a drop position, or with only one of its two
// coordinates, is no drop on a point: it goes onto the window's top page
// where its filter puts it, at its own size, and a large one is shrunk to
// fit the view and the spread.
TEST_F(ImportDialogs, AGraphicDroppedWithoutAPositionIsPlacedLooseAndFitted) {
  window->toolmode = window->mousemode = TOOL_OBJECT;
  const std::string small = pgm("small.pgm", 20, 10, 20);     // 1 by 0.5 inch
  const std::string large = pgm("large.pgm", 1200, 800, 72);  // 16.7 by 11.1 inches
  const uint16_t steps = document->undocount;
  auto dropped = [&](const std::string &file, const std::vector<TagItem> &more) -> std::optional<CBBox> {
    VLM_ClearSelection(document);
    FileHandle *handle = TV_OpenFile(vlmApp, file.c_str(), OSFILE_MODE_READ, TAG_END);
    EXPECT_NE(handle, nullptr) << file;
    const int32_t answer = transfer(drop_graphic, "pnm", handle, more);
    if (handle) TV_CloseFile(handle);
    const std::vector<Object *> placed = selectedObjects();
    if (answer != 1 || placed.size() != 1) return std::nullopt;
    return placed[0]->coordbox;
  };
  startRecording();
  const std::optional<CBBox> none = dropped(small, {});
  ASSERT_TRUE(none) << errorText();
  EXPECT_NEAR(none->right - none->left, kInch, kInch / 50.0) << "at its own size";
  EXPECT_NEAR(none->bottom - none->top, kInch / 2, kInch / 50.0);
  EXPECT_GE(none->left, 0) << "not centred on a point it was not given";
  EXPECT_GE(none->top, 0);
  for (const uint32_t alone : {DROPTAG_X, DROPTAG_Y}) {
    SCOPED_TRACE(alone == DROPTAG_X ? "x alone" : "y alone");
    const std::optional<CBBox> half = dropped(small, {{alone, 200}});
    ASSERT_TRUE(half) << errorText();
    EXPECT_EQ(half->left, none->left);
    EXPECT_EQ(half->top, none->top);
  }
  const std::optional<CBBox> fitted = dropped(large, {});
  ASSERT_TRUE(fitted) << errorText();
  const CBBox &visible = window->visible;
  EXPECT_LE(fitted->right - fitted->left, std::min<COORD>(visible.right - visible.left, window->spreadwidth));
  EXPECT_LE(fitted->bottom - fitted->top, std::min<COORD>(visible.bottom - visible.top, window->spreadheight));
  EXPECT_EQ(document->undocount, steps + 4) << "one step a drop";
  EXPECT_TRUE(recorded().empty()) << "drops record nothing";
}

// ------------------------------------------------------------ exports

// The test filters read and write nothing: Export Text then finds no filter
// that writes text, says so, asks for no file and records nothing.
TEST_F(ImportDialogs, ExportTextWithoutAFilterThatWritesTextRecordsNothing) {
  Article *text = article(chars("Plain words"));
  ASSERT_NE(text, nullptr);
  ASSERT_NE(select(text, 0, 5), nullptr);
  VLM_GetTSPositions(document);
  std::vector<std::string> alerts;
  TV_TestSetAlertAnswer(
      [](int32_t, const char *message, const char *, void *data) -> int32_t {
        static_cast<std::vector<std::string> *>(data)->push_back(message ? message : "");
        return 1;
      },
      &alerts);
  chosen = path("words.txt");
  EXPECT_TRUE(pick(Rexport).empty());
  TV_TestSetAlertAnswer(nullptr, nullptr);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(alerts.size(), 1u) << "the user is told";
  EXPECT_FALSE(std::filesystem::exists(chosen));
}

// The program with the run tree's RTF and TIFF filters besides the test
// filters, which write nothing.
class ExportDialogs : public ImportDialogs {
 protected:
  ExportDialogs() { extraFilters_ = {"RTF.tfl", "RTF.rsc", "TIFF.gfl", "TIFF.rsc"}; }

  // The line ends as a menu export's does: the file picked, the filter that
  // wrote it, STATUS and ALERT; the filter's option words come before.
  static void expectExportLine(const std::string &line, const std::string &command, const std::string &file,
                               const std::string &filter) {
    const std::string tail = " FILE " + file + " FILTER " + filter + " STATUS ALERT";
    EXPECT_EQ(line.rfind(command + " ", 0), 0u) << line;
    EXPECT_TRUE(line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0) << line;
  }
};

// File › Export Text with a range of text selected: the file the user picks
// is Rich Text Format that another reader reads as that text, the dialog
// opens in its folder next time, and the line recorded writes the same
// text again when run.
TEST_F(ExportDialogs, ExportTextWritesTheSelectionAsRtfAndRecordsItsLine) {
  if (!installed("pandoc")) GTEST_SKIP() << "pandoc is not installed (scripts/packages.txt lists it)";
  Article *text = article(chars("Plain words to export"));
  ASSERT_NE(text, nullptr);
  ASSERT_NE(select(text, 6, 21), nullptr);
  VLM_GetTSPositions(document);
  std::filesystem::create_directories(path("out"));
  chosen = path("out/words.rtf");
  const uint16_t steps = document->undocount;
  const Lines lines = pick(Rexport);
  EXPECT_EQ(asked, 1);
  ASSERT_EQ(lines.size(), 1u) << errorText();
  expectExportLine(lines[0], "EXPORTTEXT", chosen, "RTF");
  const std::string read = "pandoc -f rtf -t plain " + quoted(chosen);
  EXPECT_EQ(output(read), "words to export\n");
  EXPECT_EQ(std::string(gd->textpath), path("out")) << "the dialog opens there next time";
  EXPECT_EQ(document->undocount, steps) << "an export changes nothing";
  std::filesystem::remove(chosen);
  ASSERT_EQ(run(lines[0]), 1) << lines[0] << ": " << errorText();
  EXPECT_EQ(output(read), "words to export\n") << "the recorded line writes it again";
}

// File › Export Graphic with a drawn box selected offers the bitmap filters
// too: the box written through TIFF is a picture of the box's proportions
// that libtiff reads as RGB.
TEST_F(ExportDialogs, ExportGraphicWritesADrawnBoxAsATiffPicture) {
  if (!installed("tiffinfo")) GTEST_SKIP() << "tiffinfo is not installed (libtiff-tools)";
  window->toolmode = window->mousemode = TOOL_OBJECT;
  Object *box = drawBox("1i 1i 3i 2i PAGE 1");
  ASSERT_NE(box, nullptr) << errorText();
  VLM_ClearSelection(document);
  ASSERT_EQ(VLM_SelectObject(box), 1);
  chosen = path("box.tif");
  const Lines lines = pick(Rexport);
  EXPECT_EQ(asked, 1);
  ASSERT_EQ(lines.size(), 1u) << errorText();
  expectExportLine(lines[0], "EXPORTGRAPHIC", chosen, "TIFF");
  const std::string info = output("tiffinfo " + quoted(chosen) + " 2>&1");
  unsigned width = 0, height = 0;
  const size_t at = info.find("Image Width: ");
  ASSERT_NE(at, std::string::npos) << info;
  ASSERT_EQ(std::sscanf(info.c_str() + at, "Image Width: %u Image Length: %u", &width, &height), 2) << info;
  ASSERT_GT(height, 0u) << info;
  EXPECT_NEAR(static_cast<double>(width) / height, 2.0, 0.05) << "the box is two inches by one\n" << info;
  EXPECT_NE(info.find("Photometric Interpretation: RGB"), std::string::npos) << info;
}

// ---------------------------------------------------------- drags out

// The program with a drawing filter too, so that the clipboard plug-in
// opens: it needs one filter of each kind.
class DragOut : public ExportDialogs {
 protected:
  DragOut() { extraFilters_.insert(extraFilters_.end(), {"iff-ilus.gfl", "iff-ilus.rsc"}); }
};

// Text dragged out is written into the drag's file by the text filter it
// names: the selected range, in that filter's format. A filter that is not
// there, or a drag without a filter or a file, writes nothing. Nothing is
// recorded and no undo step is made.
TEST_F(DragOut, SelectedTextIsWrittenByTheFilterNamed) {
  if (!installed("pandoc")) GTEST_SKIP() << "pandoc is not installed (scripts/packages.txt lists it)";
  Article *text = article(chars("Plain words to drag"));
  ASSERT_NE(text, nullptr);
  ASSERT_NE(select(text, 6, 11), nullptr);
  VLM_GetTSPositions(document);
  const uint16_t steps = document->undocount;
  startRecording();
  struct Case {
    const char *what, *filter;
    bool file;
    int32_t answer;
  } cases[] = {
      {"RTF", "RTF", true, 1},
      {"a filter not there", "nosuch", true, 0},
      {"no filter", nullptr, true, 0},
      {"no file", "RTF", false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = path("drag.rtf");
    std::filesystem::remove(file);
    FileHandle *handle = c.file ? TV_OpenFile(vlmApp, file.c_str(), OSFILE_MODE_CREATE, TAG_END) : nullptr;
    EXPECT_EQ(c.file, handle != nullptr);
    EXPECT_EQ(transfer(getdrop_text, c.filter, handle), c.answer) << errorText();
    if (handle) TV_CloseFile(handle);
    if (c.answer)
      EXPECT_EQ(output("pandoc -f rtf -t plain " + quoted(file)), "words\n");
    else
      EXPECT_EQ(std::filesystem::exists(file) ? std::filesystem::file_size(file) : 0u, 0u);
  }
  EXPECT_EQ(textOf(text), chars("Plain words to drag"));
  EXPECT_EQ(document->undocount, steps);
  EXPECT_TRUE(recorded().empty());
}

// Objects dragged out go through the clipboard plug-in, whatever filter
// the drag prefers: the selection is on the clipboard as a drawing, which
// PasteObject brings back as the same box. Without a filter's name or a
// file there is no drag.
TEST_F(DragOut, SelectedObjectsGoThroughTheClipboardPlugin) {
  ASSERT_TRUE(gd->clipboardmodules && !TV_IsListEmpty(gd->clipboardmodules)) << "the clipboard plug-in opens";
  host::Clipboard *clipboard = host::SystemClipboard();
  host::ClearClipboard(clipboard);
  window->toolmode = window->mousemode = TOOL_OBJECT;
  Object *made = drawBox("1i 1i 3i 2i PAGE 1");
  ASSERT_NE(made, nullptr) << errorText();
  VLM_ClearSelection(document);
  ASSERT_EQ(VLM_SelectObject(made), 1);
  const std::vector<Object *> drawn = selectedObjects();
  ASSERT_EQ(drawn.size(), 1u);
  const CBBox box = drawn[0]->coordbox;
  const uint16_t steps = document->undocount;
  FileHandle *handle = TV_OpenFile(vlmApp, path("drag.ilus").c_str(), OSFILE_MODE_CREATE, TAG_END);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(transfer(getdrop_object, nullptr, handle), 0) << "no filter named";
  EXPECT_EQ(transfer(getdrop_object, "iff-ilus", nullptr), 0) << "no file";
  EXPECT_TRUE(host::ClipboardTypes(clipboard).empty());
  EXPECT_EQ(transfer(getdrop_object, "iff-ilus", handle), 1) << errorText();
  TV_CloseFile(handle);
  EXPECT_EQ(host::ClipboardTypes(clipboard), std::vector<std::string>{"application/x-vellumet-ilus"});
  EXPECT_EQ(document->undocount, steps) << "a drag out changes nothing";
  ASSERT_EQ(run("PasteObject"), 1) << errorText();
  const std::vector<Object *> pasted = selectedObjects();
  ASSERT_EQ(pasted.size(), 1u);
  EXPECT_NE(pasted[0], drawn[0]);
  EXPECT_EQ(pasted[0]->coordbox.right - pasted[0]->coordbox.left, box.right - box.left);
  EXPECT_EQ(pasted[0]->coordbox.bottom - pasted[0]->coordbox.top, box.bottom - box.top);
}

}  // namespace
}  // namespace importdialogs_test
