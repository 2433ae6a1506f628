// The object tools driven as a person drives them: clicks, drags, keys
// and menu picks on a document window without a display, the command
// lines recorded meanwhile read back as the oracle.
#ifndef VELLUMET_TESTS_OBJECTTOOL_FIXTURE_H
#define VELLUMET_TESTS_OBJECTTOOL_FIXTURE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Vellumet_testing.h"
#include "host_testing.h"

#include "common/common.h"
#include "common/global.h"
#include "objects/objects.h"
#include "shell/shell.h"
#include "windows/windows.h"
#include "object_fixture.h"
#include "objecttool_job.h"
#include "recording_fixture.h"

class ObjectTool : public ObjectTest {
 protected:
  // Ticks come when the tests advance the clock, never from the time a
  // loaded machine takes to draw.
  void SetUp() override {
    ObjectTest::SetUp();
    talvenor::host::test::SetClockMode(talvenor::host::test::ClockMode::Manual);
    openWindow();
  }
  void TearDown() override {
    talvenor::host::test::SetClockMode(talvenor::host::test::ClockMode::RealTime);
    ObjectTest::TearDown();
  }

  void openWindow() {
    window = VLM_TestOpenDWindow(document, 600, 500, 1000);
    ASSERT_NE(window, nullptr);
    hostWindow = static_cast<talvenor::host::Window *>(window->window->hostwindow);
    if (!hostWindow) GTEST_SKIP() << "the test window has no host window";
    window->flags &= ~(DWFLAG_RULERS | DWFLAG_SNAPGRID | DWFLAG_SNAPGUIDES | DWFLAG_SNAPRULERGUIDES |
                       DWFLAG_SNAPPAGEGUIDES | DWFLAG_GRID | DWFLAG_GUIDES);
    TV_RevealWindow(window->window);
    TV_SetWindowAttr(window->window, WINATTR_Focus, 1, TAG_END);
    talvenor::host::test::RunUntilIdle();
  }

  // The window pixel of a layout point.
  std::pair<int32_t, int32_t> pixelOf(COORD x, COORD y) {
    int32_t pixel[2] = {};
    VLM_SetDWindowTM2D(window);
    TVD_ApplyTM2D(window->output, pixel, x, y);
    return {pixel[0], pixel[1]};
  }
  // The layout distance of a number of pixels across and down.
  COORD across(int32_t pixels) { return layoutOf(pixels, 0).first - layoutOf(0, 0).first; }
  COORD down(int32_t pixels) { return layoutOf(0, pixels).second - layoutOf(0, 0).second; }
  std::pair<COORD, COORD> layoutOf(int32_t x, int32_t y) {
    int32_t point[2] = {};
    VLM_SetDWindowTM2D(window);
    TVD_ApplyITM2D(window->output, point, x, y);
    return {point[0], point[1]};
  }

  // Coordinates as the command lines write them.
  static std::string h(COORD value) {
    vlmApp->flags |= APPFLAG_RESULTS;
    VLM_SetCmdResultHCOORD(vlmApp, value);
    return resultText();
  }
  static std::string v(COORD value) {
    vlmApp->flags |= APPFLAG_RESULTS;
    VLM_SetCmdResultVCOORD(vlmApp, value);
    return resultText();
  }

  void startRecording() { ASSERT_EQ(run("StartRecording"), 1); }
  // The lines recorded since recording began, the line that began it left
  // out; recording stops.
  std::vector<std::string> recordedLines() { return recordedCommands(); }
  static std::string joined(const std::vector<std::string> &lines) {
    std::string all;
    for (const std::string &line : lines) all += line + "\n";
    return all;
  }

  // The qualifier keys held from now on.
  void hold(uint16_t qualifiers) {
    if (qualifiers == held_) return;
    talvenor::host::test::PressKey(hostWindow, 0, 0, qualifiers);
    talvenor::host::test::RunUntilIdle();
    held_ = qualifiers;
  }
  // Each press a second after the last, so that none counts as a double
  // click.
  void press(int32_t x, int32_t y, uint16_t qualifiers = 0) {
    hold(qualifiers);
    talvenor::host::test::AdvanceClock(1000);
    talvenor::host::test::PressButton(hostWindow, x, y, talvenor::host::kButtonPrimary, qualifiers);
    talvenor::host::test::RunUntilIdle();
  }
  void moveTo(int32_t x, int32_t y, uint16_t qualifiers = 0) {
    hold(qualifiers);
    talvenor::host::test::MoveMouse(hostWindow, x, y, qualifiers);
    talvenor::host::test::RunUntilIdle();
  }
  void release(int32_t x, int32_t y, uint16_t qualifiers = 0) {
    hold(qualifiers);
    talvenor::host::test::ReleaseButton(hostWindow, x, y, talvenor::host::kButtonPrimary, qualifiers);
    talvenor::host::test::RunUntilIdle();
    hold(0);
  }
  // A press, moves through the points and a release at the last.
  void dragThrough(const std::vector<std::pair<int32_t, int32_t>> &points, uint16_t qualifiers = 0) {
    press(points.front().first, points.front().second, qualifiers);
    for (size_t i = 1; i < points.size(); ++i) moveTo(points[i].first, points[i].second, qualifiers);
    release(points.back().first, points.back().second, qualifiers);
  }
  // A message straight to the window's callback, as the framework sends
  // them.
  void send(uint16_t type, int32_t x, int32_t y, uint16_t qualifiers = 0, uintptr_t data = 0) {
    WinMsg message{};
    message.window = window->window;
    message.type = type;
    message.x = static_cast<int16_t>(x);
    message.y = static_cast<int16_t>(y);
    message.qualifiers = qualifiers;
    message.data = data;
    dwindow_event(&message);
  }

  // A pixel on a box's outline, which is what hits an unfilled box, a
  // quarter of the way along its top edge: away from its handles.
  std::pair<int32_t, int32_t> middleOf(const Object *object) {
    return pixelOf(object->coordbox.left + (object->coordbox.right - object->coordbox.left) / 4, object->coordbox.top);
  }
  // The view's pixels as the window shows them once every refresh asked
  // for has run.
  std::vector<uint32_t> shown() {
    talvenor::host::test::RunUntilIdle();
    std::vector<uint32_t> seen;
    seen.reserve(static_cast<size_t>(window->viewwidth) * window->viewheight);
    for (int32_t y = 0; y < window->viewheight; ++y)
      for (int32_t x = 0; x < window->viewwidth; ++x) seen.push_back(talvenor::host::test::ReadPixel(hostWindow, x, y));
    return seen;
  }
  // What the whole view shows when everything in it is drawn again.
  std::vector<uint32_t> redrawn() {
    VLM_DamageDWindow(window);
    return shown();
  }
  // How many pixels two pictures of the view differ in.
  static size_t differing(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b) {
    if (a.size() != b.size()) return std::max(a.size(), b.size());
    size_t count = 0;
    for (size_t i = 0; i < a.size(); ++i) count += a[i] != b[i];
    return count;
  }
  // The lines of a press at one layout point, a move half way, a move to
  // the other and a release there.
  std::vector<std::string> drawFrom(std::pair<COORD, COORD> from, std::pair<COORD, COORD> to, uint16_t qualifiers = 0) {
    const auto a = pixelOf(from.first, from.second), b = pixelOf(to.first, to.second);
    startRecording();
    press(a.first, a.second, qualifiers);
    moveTo((a.first + b.first) / 2, (a.second + b.second) / 2, qualifiers);
    moveTo(b.first, b.second, qualifiers);
    release(b.first, b.second, qualifiers);
    return recordedLines();
  }
  // A layout point as the pointer gives it: through its window pixel.
  std::pair<COORD, COORD> viaPixel(COORD x, COORD y) {
    const auto p = pixelOf(x, y);
    return layoutOf(p.first, p.second);
  }
  // The object a line made, selected alone; NULL when the line failed.
  Object *made(const std::string &line) {
    if (run(line) != 1) return nullptr;
    Object *object = talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
    if (object) selectOnly({object});
    return object;
  }
  // The press on an object's point (its own coordinates), moves by pixels
  // and the release: the lines.
  std::vector<std::string> dragPoint(Object *object, COORD x, COORD y, int32_t dx, int32_t dy,
                                     uint16_t qualifiers = 0) {
    TM2D *map = VLM_CreateObjectTM2D(object);
    COORD px = x, py = y;
    if (map) {
      TV_ApplyTM2D(map, &px, &py, x, y);
      TV_FreeTM2D(map);
    }
    const auto p = pixelOf(px, py);
    startRecording();
    press(p.first, p.second);
    moveTo(p.first + dx / 2, p.second + dy / 2, qualifiers);
    moveTo(p.first + dx, p.second + dy, qualifiers);
    release(p.first + dx, p.second + dy, qualifiers);
    EXPECT_EQ(window->dragcallback, nullptr);
    return recordedLines();
  }
  // The edit palette, opened when it is not, and an object's page on it.
  WindowHandle *palette() {
    if (!talvenor::vlm::windows::editpaletteWindow()) open_editpalette(0, 0, 0);
    return talvenor::vlm::windows::editpaletteWindow();
  }
  uintptr_t showPage(Object *object, uintptr_t mode = TOOL_OBJECT) {
    return VLM_ObjectEvent(object, OBJEVENT_EDITPALETTE, OBJTAG_Palette, palette(), OBJTAG_Mode, mode, TAG_END);
  }
  static std::string field(uint16_t id) {
    return talvenor::vlm::fieldText(talvenor::vlm::windows::editpaletteWindow(), id);
  }
  static void setField(uint16_t id, const std::string &text) {
    TV_SetReqObjAttr(talvenor::vlm::windows::editpaletteWindow(), id, CTRLATTR_String, text.c_str(), TAG_END);
  }
  // A field of the page shown emptied, clicked into and typed into as a
  // person does; the lines the typing recorded. Empty when the page has no
  // such field.
  std::vector<std::string> typeIntoField(uint16_t id, const char *typed) {
    CtrlHandle *control = getcontrol(static_cast<CtrlHandle *>(palette()->maintree), id);
    if (!control) {
      ADD_FAILURE() << "no field " << id << " on the page shown";
      return {};
    }
    namespace host = talvenor::host;
    auto *view = static_cast<host::View *>(control->view);
    const host::Rect frame = host::ViewFrame(view);
    setField(id, "");
    host::test::Click(host::ViewWindow(view), frame.x + frame.width / 2, frame.y + frame.height / 2,
                      host::kButtonPrimary, 1, 0);
    host::test::RunUntilIdle();
    startRecording();
    host::test::TypeText(host::ViewWindow(view), typed, 0);
    host::test::RunUntilIdle();
    return recordedLines();
  }
  // A control event of the page shown, to the page's own event function.
  std::vector<std::string> control(int32_t (*event)(WinMsg *, void *), Object *object, uint16_t id, uintptr_t data = 0,
                                   uint16_t qualifiers = 0, uint16_t type = WINMSG_CONTROL) {
    WinMsg message{};
    message.type = type;
    message.id = id;
    message.data = data;
    message.qualifiers = qualifiers;
    startRecording();
    event(&message, object);
    return recordedLines();
  }
  // A command line's words.
  static std::vector<std::string> wordsOf(const std::string &line) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size()) {
      const size_t end = line.find(' ', at);
      words.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
      if (end == std::string::npos) break;
      at = end + 1;
    }
    return words;
  }
  void selectOnly(const std::vector<Object *> &objects) {
    VLM_ClearSelection(document);
    for (Object *object : objects) ASSERT_TRUE(VLM_AddObjectToSelection(object));
  }

  // The fixture as the start-to-end job drives it.
  struct Job {
    ObjectTool &t;
    int32_t run(const std::string &line) { return t.run(line); }
    static int32_t resultInt() { return ObjectTool::resultInt(); }
    static const MacroVar *entry(const std::string &array, const std::string &key) {
      return ObjectTool::entry(array, key);
    }
    std::pair<int32_t, int32_t> pixelOf(COORD x, COORD y) { return t.pixelOf(x, y); }
    void press(std::pair<int32_t, int32_t> at) { t.press(at.first, at.second); }
    void moveTo(std::pair<int32_t, int32_t> at) { t.moveTo(at.first, at.second); }
    void release(std::pair<int32_t, int32_t> at, uint16_t qualifiers) { t.release(at.first, at.second, qualifiers); }
    static void holdForDragDelay() {
      talvenor::host::test::AdvanceClock(600);
      talvenor::host::test::RunUntilIdle();
    }
    bool chooseEdit(int32_t id) {
      void *menu = nullptr;
      int32_t position = 0;
      if (!find_menu_item(vlmApp, MENUBAR_MAIN, objecttool_job::kEditMenu, id, MENU_NONE, &menu, &position))
        return false;
      const bool chosen = talvenor::host::test::ChooseMenuBarItem(
          t.hostWindow, static_cast<talvenor::host::Menu *>(menu), position - 1);
      talvenor::host::test::RunUntilIdle();
      return chosen;
    }
    int32_t objectsOnPage() const { return static_cast<int32_t>(TV_CountNodes(get_obhlisthandle(t.page1))); }
  };

  DWindow *window = nullptr;
  talvenor::host::Window *hostWindow = nullptr;
  uint16_t held_ = 0;
};

#endif
