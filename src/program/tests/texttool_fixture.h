// What the text tool's tests share: a document window with the text tool
// and without a display, keys and the mouse given to it as a person gives
// them, the loop's tick, the command lines recorded meanwhile and the
// characters of an article.
#ifndef VELLUMET_TESTS_TEXTTOOL_FIXTURE_H
#define VELLUMET_TESTS_TEXTTOOL_FIXTURE_H

#include <sstream>
#include <string>
#include <vector>

#include "host_testing.h"

#include "common/global.h"
#include "compose/compose.h"
#include "prefs/prefs.h"
#include "text/text.h"
#include "recording_fixture.h"
#include "textcmd_fixture.h"
#include "windows/windows.h"

namespace texttool {
namespace driver = talvenor::host::test;
namespace host = talvenor::host;

// One key: a character, or a special key's code, with its qualifiers.
struct Key {
  uint32_t character = 0, code = 0;
  uint16_t qualifiers = 0;
};
inline Key ch(uint32_t character, uint16_t qualifiers = 0) { return {character, 0, qualifiers}; }
inline Key special(uint32_t code, uint16_t qualifiers = 0) { return {0, code, qualifiers}; }
inline Key control(char letter) { return ch(static_cast<uint8_t>(letter), QUAL_CONTROL); }

inline std::string utf8(const std::u32string &text) {
  std::string out;
  for (const char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

class TextToolTest : public TextCommandTest {
 protected:
  // The typing buffer goes out at the loop's tick: ticks come when the tests
  // advance the clock, never from the time a loaded machine takes to type.
  void SetUp() override {
    TextCommandTest::SetUp();
    driver::SetClockMode(driver::ClockMode::Manual);
    window = VLM_TestOpenDWindow(document, 600, 500, 1000);
    ASSERT_NE(window, nullptr);
    hostWindow = static_cast<host::Window *>(window->window->hostwindow);
    if (!hostWindow) GTEST_SKIP() << "the test window has no host window";
    window->flags &= ~(DWFLAG_RULERS | DWFLAG_SNAPGRID | DWFLAG_SNAPGUIDES | DWFLAG_SNAPRULERGUIDES |
                       DWFLAG_SNAPPAGEGUIDES | DWFLAG_GRID | DWFLAG_GUIDES);
    TV_RevealWindow(window->window);
    TV_SetWindowAttr(window->window, WINATTR_Focus, 1, TAG_END);
    window->toolmode = window->mousemode = TOOL_TEXT;
    driver::RunUntilIdle();
    gd->smartflags = SMART_DASHES | SMART_BULLETS | SMART_DOUBLEQUOTES | SMART_SINGLEQUOTES;
  }
  void TearDown() override {
    driver::SetClockMode(driver::ClockMode::RealTime);
    TextCommandTest::TearDown();
  }

  // An article of the text with a caret at `at` (the end when -1).
  Article *caretIn(const Bytes &text, int32_t at = -1) {
    Article *made = article(text);
    const auto offset = static_cast<uint32_t>(at < 0 ? static_cast<int32_t>(text.size()) : at);
    if (made && !select(made, offset, offset)) return nullptr;
    // As a press places it: with its position and the attributes there.
    VLM_GetTSPositions(document);
    return made;
  }

  // A key as the framework hands it to the window: a character typed with
  // control or command as a special key (a control letter as its control
  // code), straight to the window, past the menus' key equivalents.
  void press(const Key &key) {
    if (key.code) {
      send(WINMSG_SYSKEY, 0, 0, key.qualifiers, key.code);
    } else if (key.qualifiers & (QUAL_CONTROL | QUAL_COMMAND)) {
      const uint32_t letter = key.character | 0x20u;
      const bool controlLetter =
          (key.qualifiers & QUAL_CONTROL) && letter >= 'a' && letter <= 'z' && !(key.qualifiers & QUAL_SHIFT);
      send(WINMSG_SYSKEY, 0, 0, key.qualifiers, controlLetter ? 0x80000000u + (letter - 'a' + 1) : key.character);
    } else {
      send(WINMSG_KEY, 0, 0, key.qualifiers, key.character);
    }
    driver::RunUntilIdle();
  }
  // A message straight to the window's callback, as the framework sends it.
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
  void type(const std::vector<Key> &keys) {
    for (const Key &key : keys) press(key);
  }
  void typeText(const char *text) {
    driver::TypeText(hostWindow, text, 0);
    driver::RunUntilIdle();
  }
  // The loop's tick, which sends what was typed.
  void tick() {
    driver::AdvanceClock(150);
    driver::RunUntilIdle();
  }

  void startRecording() { ASSERT_EQ(run("StartRecording"), 1); }
  // The lines recorded since recording began, unmerged; recording stops.
  static std::vector<std::string> recorded() { return recordedCommands(); }

  // The characters of the article's text, commands left out.
  static std::u32string charactersOf(const Article *made) {
    std::u32string out;
    for (const talvenor::vlm::TextItem &item : itemsOf(textOf(made)))
      if (item.character) out += static_cast<char32_t>(item.character);
    return out;
  }

  DWindow *window = nullptr;
  host::Window *hostWindow = nullptr;
};

}  // namespace texttool

#endif
