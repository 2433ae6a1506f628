// The kerning, tracking and ligature table editors opened from the menu, on
// the no-display backend: what each is handed (the current document's
// table, the document window as parent, the selection's font), and that
// what is done in them, kept with OK or dropped with Cancel, writes no
// command line and changes no table of the document.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host_testing.h"

#include "TalvenorApp_testing.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "shell/shell.h"
#include "tests/requester_fixture.h"
#include "tests/texttool_fixture.h"
#include "text/text.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace typetables_test {
namespace {

using namespace texttool;
using Lines = std::vector<std::string>;

constexpr uint16_t kKerningItem = 2503, kTrackingItem = 2506, kLigaturesItem = 2510;
// The editors' requesters, from the display library's resources.
constexpr uint16_t kKerningEditor = 1058, kLigatureEditor = 1059, kTrackingEditor = 1131;

// What an editor was handed, read from its record as it opened.
struct Handed {
  const void *table = nullptr;
  const WindowHandle *parent = nullptr;
  std::string font;
  int32_t rowsBefore = -1, rowsAfter = -1;
};

void changed(WindowHandle *requester, uint16_t id, uintptr_t data = 0) {
  WinMsg message{};
  message.window = requester;
  message.type = WINMSG_CONTROL;
  message.id = id;
  message.data = data;
  requester->callback(&message);
}

template <class State>
State *stateOf(WindowHandle *requester) {
  return reinterpret_cast<State *>(TV_GetWindowAttr(requester, WINATTR_UserPointer));
}

class TypeTables : public TextToolTest {
 protected:
  void SetUp() override {
    TextToolTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    Article *made = article(chars("one two"));
    ASSERT_NE(made, nullptr);
    ASSERT_NE(select(made, 0, 3), nullptr);
    VLM_GetTSPositions(document);
    ASSERT_NE(CurDWindow, nullptr);
  }
  void TearDown() override {
    TV_TestSetRequesterHook(nullptr, nullptr);
    TextToolTest::TearDown();
  }

  Lines pickAnswered(uint16_t id, RequesterUser &user) {
    TV_TestSetRequesterHook(answerRequester, &user);
    startRecording();
    menupick(id, 0);
    Lines lines = recorded();
    TV_TestSetRequesterHook(nullptr, nullptr);
    return lines;
  }

  std::string selectionFont() {
    const char *word = nullptr;
    TextAttributes *record = VLM_GetTSTextAttributes(&word);
    std::string font = record ? record->fontName : "";
    TV_MFree(record);
    return font;
  }
};

// Each editor, ended either way after an edit, is handed what the menu
// command gives it and leaves the document as it was.
TEST_F(TypeTables, EachEditorIsHandedTheDocumentsTableAndWritesNothing) {
  struct Case {
    const char *what;
    uint16_t item, editor;
    const void *table;
    // Reads what the editor was handed and makes an edit in it.
    std::function<void(WindowHandle *, Handed &)> act;
  };
  const Case cases[] = {
      {"kerning", kKerningItem, kKerningEditor, CurDocument->kerning,
       [](WindowHandle *r, Handed &handed) {
         const auto *state = stateOf<editkern_state>(r);
         ASSERT_NE(state, nullptr);
         handed.table = state->handle;
         handed.font = state->fontname;
         handed.rowsBefore = TV_CountNodes(state->pairs);
         TV_SetReqObjAttr(r, 12, CTRLATTR_String, "AV", TAG_END);
         changed(r, 12);
         TV_SetReqObjAttr(r, 14, CTRLATTR_String, "-9%", TAG_END);
         changed(r, 14);
         handed.rowsAfter = TV_CountNodes(state->pairs);
       }},
      {"tracking", kTrackingItem, kTrackingEditor, CurDocument->tracking,
       [](WindowHandle *r, Handed &handed) {
         const auto *state = stateOf<edittrack_state>(r);
         ASSERT_NE(state, nullptr);
         handed.table = state->handle;
         handed.font = state->fontname;
         handed.rowsBefore = TV_CountNodes(state->ranges);
         changed(r, 5);
         handed.rowsAfter = TV_CountNodes(state->ranges);
         EXPECT_EQ(handed.rowsAfter, handed.rowsBefore + 1) << "Add lists a new range";
       }},
      // Documents keep no ligature table of their own.
      {"ligatures", kLigaturesItem, kLigatureEditor, nullptr,
       [](WindowHandle *r, Handed &handed) {
         const auto *state = stateOf<editligature_state>(r);
         ASSERT_NE(state, nullptr);
         handed.table = state->handle;
         handed.font = state->fontname;
         handed.rowsBefore = handed.rowsAfter = state->count;
       }},
  };
  const std::string font = selectionFont();
  ASSERT_FALSE(font.empty());
  for (const Case &c : cases) {
    for (const uint16_t end : {uint16_t{1}, uint16_t{2}}) {
      SCOPED_TRACE(std::string(c.what) + (end == 1 ? " OK" : " Cancel"));
      std::vector<Handed> runs;
      // Opened twice: what the first run did is not there the second time.
      for (int n = 0; n < 2; ++n) {
        Handed handed;
        RequesterUser user;
        user.parts[c.editor] = [&](WindowHandle *r) {
          handed.parent = reinterpret_cast<const WindowHandle *>(TV_GetWindowAttr(r, WINATTR_SheetParent));
          c.act(r, handed);
          clickRequesterControl(r, end);
        };
        EXPECT_EQ(pickAnswered(c.item, user), Lines{}) << "an editor writes no command";
        ASSERT_EQ(user.opened, std::vector<uint16_t>{c.editor});
        runs.push_back(handed);
      }
      EXPECT_EQ(runs[0].table, c.table);
      EXPECT_EQ(runs[0].parent, CurDWindow->window);
      EXPECT_EQ(runs[0].font, font) << "the selection's font starts the editor";
      EXPECT_EQ(runs[1].rowsBefore, runs[0].rowsBefore) << "nothing the editor did was kept";
    }
  }
  EXPECT_EQ(CurDocument->kerning, cases[0].table);
  EXPECT_EQ(CurDocument->tracking, cases[1].table);
}

}  // namespace
}  // namespace typetables_test
