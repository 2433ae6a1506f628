// Import, Place Graphic, Insert Text and Export from the File menu with the
// file dialog answered as a person answers it, and files dropped on a
// document window: the lines recorded, the undo steps, where the content
// goes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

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

// The program with the test text and picture filters, a test window on the
// document, the file dialog answering with `chosen` (cancelled when empty)
// and the choice of filter confirmed.
class ImportDialogs : public TextToolTest {
 protected:
  void SetUp() override {
    SettingsFolder::SetUp();
    filters_.emplace("TALVENOR_RESOURCES", filterResources(path("resources"), {kTextFilter, kPictureFilter}));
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

}  // namespace
}  // namespace importdialogs_test
