// The Type menu's font, style, size and width items and its dialogs, on
// the no-display backend: menu picks on a selection, the dialogs answered
// as a person answers them, and the command lines recorded meanwhile.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host_testing.h"

#include "TalvenorApp_testing.h"
#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "shell/shell.h"
#include "styles/styles.h"
#include "tests/compose_fixture.h"
#include "tests/requester_fixture.h"
#include "tests/texttool_fixture.h"
#include "text/text.h"
#include "windows/windows.h"

using namespace talvenor::vlm;
using talvenor::vlm::documents::asVStr;

namespace typedialogs_test {
namespace {

using namespace texttool;
using Lines = std::vector<std::string>;

// Requester numbers, used as keys of RequesterUser::parts. They are separate from the menu item
// numbers given to pick, such as 412 for the attributes dialog.
constexpr uint16_t kAttributes = 1155, kTypeStyle = 1117, kSizeDialog = 1116;

// Hands a record from VLM_GetTSTextAttributes back to the toolkit's own allocator; plain delete
// would not match it.
struct Freed {
  void operator()(TextAttributes *record) const { TV_MFree(record); }
};
using Record = std::unique_ptr<TextAttributes, Freed>;

// Matches at the start of a line only, so "SETBOLD" finds both SETBOLD ON and SETBOLD OFF, while
// "SETTYPEWIDTH 1%" does not find SETTYPEWIDTH 100%. An absent entry that is just the command word
// therefore rules out every form of it.
bool hasLine(const Lines &lines, const std::string &prefix) {
  for (const std::string &line : lines)
    if (line.rfind(prefix, 0) == 0) return true;
  return false;
}

void setField(WindowHandle *requester, uint16_t id, const char *text) {
  TV_SetReqObjAttr(requester, id, CTRLATTR_String, text, TAG_END);
}

// The attribute comes back as an integer holding a pointer. The text is copied, so the result
// stays usable after the requester closes, and a null pointer reads as an empty field.
std::string fieldOf(WindowHandle *requester, uint16_t id) {
  const auto *text = reinterpret_cast<const char *>(TV_GetReqObjAttr(requester, id, CTRLATTR_String));
  return text ? text : "";
}

// The tests below rely on three values: 0 for off, 1 for on and 2 for undefined, when the
// selection is mixed.
uintptr_t boxOf(WindowHandle *requester, uint16_t id) { return TV_GetReqObjAttr(requester, id, CTRLATTR_MixedState); }

class TypeMenus : public TextToolTest {
 protected:
  void SetUp() override {
    TextToolTest::SetUp();
    // A fatal failure or skip in the base SetUp returns from that function only, so it is checked
    // here before the fixture is used.
    if (HasFatalFailure() || IsSkipped()) return;
    made = article(chars("one two"));
    ASSERT_NE(made, nullptr);
    ASSERT_NE(select(made, 0, 3), nullptr);
    VLM_GetTSPositions(document);
  }
  void TearDown() override {
    // The hook holds a pointer to a RequesterUser on a test's stack. It is cleared before the base
    // tears down, so that no requester opening later can reach a user that is gone.
    TV_TestSetRequesterHook(nullptr, nullptr);
    TextToolTest::TearDown();
  }

  // The lines an action records.
  Lines linesOf(const std::function<void()> &act) {
    // Recording starts just before the action, so lines run while preparing a test are not in the
    // result.
    startRecording();
    act();
    return recorded();
  }
  Lines pick(uint16_t id, uint16_t qualifiers = 0) {
    return linesOf([&] { menupick(id, qualifiers); });
  }
  // The same with the user answering the requesters that open.
  Lines pickAnswered(uint16_t id, RequesterUser &user, uint16_t qualifiers = 0) {
    // The hook has to be in place before the pick, because the requester opens and is answered
    // inside it. It is removed again before returning, as the user belongs to the caller.
    TV_TestSetRequesterHook(answerRequester, &user);
    Lines lines = pick(id, qualifiers);
    TV_TestSetRequesterHook(nullptr, nullptr);
    return lines;
  }
  // An article partly bold, wholly selected.
  void partlyBold() {
    // Builds the bytes that switch bold on or off inside a text stream. With `on` false the
    // default record is left alone, so the command restores the default, plain style.
    const auto boldCommand = [](bool on) {
      TextAttributes record{};
      VLM_DefaultTextAttributes(&record);
      if (on) record.styleBits |= TEXTSTYLE_BOLD;
      uint32_t length = 0;
      uint8_t *bytes = gd->textarrays->getcmd[TEXT_BOLD](&record, &length);
      // The command is copied before its buffer is freed below; a null result becomes an empty
      // command.
      Bytes command = bytes ? Bytes(bytes, bytes + length) : Bytes{};
      TV_MFree(bytes);
      return command;
    };
    // Gives ab, bold on, cd, bold off, ef: only the middle pair is bold.
    Bytes text = chars("ab");
    for (const Bytes &part : {boldCommand(true), chars("cd"), boldCommand(false), chars("ef")})
      text.insert(text.end(), part.begin(), part.end());
    Article *mixed = article(text);
    ASSERT_NE(mixed, nullptr);
    // Drops the selection SetUp made in the first article, so that only the mixed one counts.
    VLM_ClearTextSelection(document);
    // The end is the size in bytes, commands included, not the six visible letters; an end of 6
    // would stop short of the text's end.
    ASSERT_NE(select(mixed, 0, static_cast<uint32_t>(text.size())), nullptr);
    VLM_GetTSPositions(document);
  }
  // Fetches a new record at each call and gives the caller ownership, so records taken before and
  // after a command can be compared.
  Record selection() {
    const char *word = nullptr;
    return Record(VLM_GetTSTextAttributes(&word));
  }
  // Expects a step to be there, so call it only after something was really issued.
  void undo() { EXPECT_EQ(run("Undo"), 1) << errorText(); }

  Article *made = nullptr;
};

// ------------------------------------------------------------ menus

// Each item turns the attribute at the selection into its one line.
TEST_F(TypeMenus, ItemsIssueTheLineOfTheirAttribute) {
  // `before` is a command line run first to set the starting attribute, or null to start from the
  // plain text.
  struct Case {
    const char *before;
    uint16_t id;
    Lines lines;
  };
  // An item whose value is already set switches it off, while a different value is replaced: from
  // SUB, item 4109 gives SUPER, and from SUPER it gives OFF. Any italic kind counts as on, so a
  // backslant also goes to OFF. The size and width items issue fixed values.
  const Case cases[] = {
      {nullptr, 4102, {"SETBOLD ON"}},
      {"SetBold ON", 4102, {"SETBOLD OFF"}},
      {"SetScript SUB", 4109, {"SETSCRIPT SUPER"}},
      {"SetScript SUPER", 4109, {"SETSCRIPT OFF"}},
      {"SetScript SUPER", 4110, {"SETSCRIPT SUB"}},
      {"SetItalic BACKSLANT", 4103, {"SETITALIC OFF"}},
      {nullptr, 4101, {"SETNORMAL"}},
      {nullptr, 4021, {"SETTYPESIZE 7pt"}},
      {nullptr, 4031, {"SETTYPESIZE 18pt"}},
      {nullptr, 4042, {"SETTYPESIZE 144pt"}},
      {nullptr, 4051, {"SETTYPEWIDTH 50%"}},
      {nullptr, 4057, {"SETTYPEWIDTH 100%"}},
      {nullptr, 4064, {"SETTYPEWIDTH 200%"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id);
    if (c.before) {
      ASSERT_EQ(run(c.before), 1) << c.before << ": " << errorText();
    }
    EXPECT_EQ(pick(c.id), c.lines) << (c.before ? c.before : "");
    undo();
    // A case with `before` made two steps, the preparing line and the pick. Both must go, or the
    // next case would start from this one's attribute.
    if (c.before) undo();
  }
}

// On partly bold text the value the record holds for the whole range is
// inverted and set on all of it.
TEST_F(TypeMenus, ATogglesValueIsTheRecordsForTheWholeRange) {
  partlyBold();
  Record before = selection();
  ASSERT_TRUE(before);
  ASSERT_TRUE(before->mixedBits[0] & TEXTBIT_MASK(TABIT_BOLD)) << "the range is partly bold";
  // A mixed range still carries one bold value in styleBits. The expected line is worked out from
  // it instead of assuming which part of the range it came from.
  const bool wasBold = (before->styleBits & TEXTSTYLE_BOLD) != 0;
  EXPECT_EQ(pick(4102), Lines{wasBold ? "SETBOLD OFF" : "SETBOLD ON"});
  Record after = selection();
  ASSERT_TRUE(after);
  EXPECT_FALSE(after->mixedBits[0] & TEXTBIT_MASK(TABIT_BOLD)) << "one value over the whole range";
  EXPECT_EQ((after->styleBits & TEXTSTYLE_BOLD) != 0, !wasBold);
}

// The Overview's road: Bold chosen from the desktop's menu bar makes the
// selected text bold in one undo step, and Undo takes it back.
TEST_F(TypeMenus, BoldFromTheMenuBarIsOneUndoStep) {
  // The menus are brought up to date with the selection before the item is looked up and chosen.
  refresh_menu();
  void *menu = nullptr;
  int32_t position = 0;
  ASSERT_TRUE(find_menu_item(vlmApp, MENUBAR_MAIN, 400, 410, 4102, &menu, &position));
  // Taken before the choice, so the count can be compared with exactly one step more.
  const uint16_t steps = document->undocount;
  startRecording();
  // The position found is lowered by one for the driver, which counts from one less than the
  // lookup does.
  ASSERT_TRUE(driver::ChooseMenuBarItem(hostWindow, static_cast<host::Menu *>(menu), position - 1));
  // Lets the choice be carried out before the recorded lines are read.
  driver::RunUntilIdle();
  EXPECT_EQ(recorded(), Lines{"SETBOLD ON"});
  Record bold = selection();
  ASSERT_TRUE(bold);
  EXPECT_TRUE(bold->styleBits & TEXTSTYLE_BOLD);
  EXPECT_EQ(document->undocount, steps + 1);
  undo();
  Record plain = selection();
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->styleBits & TEXTSTYLE_BOLD);
}

// With whole frames selected each line ends in FRAME; without text nothing
// is issued.
TEST_F(TypeMenus, SelectedFramesEndEveryLineAndNoTextIssuesNothing) {
  // Both the text selection and the text tool must go; otherwise the pick would still act on the
  // selected letters. The first pick then finds neither text nor a frame.
  VLM_ClearTextSelection(document);
  window->toolmode = window->mousemode = TOOL_OBJECT;
  EXPECT_EQ(pick(4102), Lines{}) << "nothing selected";
  // Selects the frame of the article's last container as an object, which is what turns the same
  // picks into FRAME lines.
  ASSERT_EQ(VLM_AddObjectToSelection(static_cast<Container *>(TV_LastNode(made->containers))->frame), 1);
  EXPECT_EQ(pick(4102), Lines{"SETBOLD ON FRAME"});
  EXPECT_EQ(pick(4101), Lines{"SETNORMAL FRAME"});
  EXPECT_EQ(pick(4024), Lines{"SETTYPESIZE 10pt FRAME"});
}

// ------------------------------------------------------------ size and width dialog

TEST_F(TypeMenus, TheSizeDialogFollowsTheFieldsAndClampsThem) {
  // 17 points is not in the size list, so the dialog has to open with no item current. Each case
  // undoes only its own step, so the next one opens at 17 points again.
  ASSERT_EQ(run("SetTypeSize 17pt"), 1) << errorText();
  struct Case {
    const char *size, *width;
    Lines lines;
  };
  // Zero is raised to the smallest value, 0.25pt or 1%. A width of 1000 is cut to 655.35%, which
  // is 65535 hundredths, the top of an unsigned 16-bit number. An emptied size issues no size line
  // at all.
  const Case cases[] = {
      {"18pt", "120%", {"BEGINCOMMANDCAPTURE", "SETTYPESIZE 18pt", "SETTYPEWIDTH 120%", "ENDCOMMANDCAPTURE"}},
      {"0", "0", {"BEGINCOMMANDCAPTURE", "SETTYPESIZE 0.25pt", "SETTYPEWIDTH 1%", "ENDCOMMANDCAPTURE"}},
      {"", "1000", {"BEGINCOMMANDCAPTURE", "SETTYPEWIDTH 655.35%", "ENDCOMMANDCAPTURE"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.size);
    // Both start at values the checks below reject, 0 against -1 and -1 against 11, so a dialog
    // that never opened cannot pass for a right answer in the 18pt case.
    int32_t shownItem = 0, itemAfterTyping = -1;
    std::string shownSize;
    RequesterUser user;
    user.parts[kSizeDialog] = [&](WindowHandle *r) {
      // Going through the signed pointer-sized type keeps "no item" as -1.
      shownItem = static_cast<int32_t>(static_cast<intptr_t>(TV_GetReqObjAttr(r, 10, CTRLATTR_Current)));
      shownSize = fieldOf(r, 11);
      setField(r, 11, c.size);
      // The field is filled from code, so the edit message is built by hand and given to the
      // dialog's callback, which then matches the list to the typed size.
      WinMsg edit{};
      edit.window = r;
      edit.type = WINMSG_CONTROL;
      edit.id = 11;
      edit.userdata = TV_GetWindowAttr(r, WINATTR_UserData);
      sizeset_callback(&edit);
      itemAfterTyping = static_cast<int32_t>(static_cast<intptr_t>(TV_GetReqObjAttr(r, 10, CTRLATTR_Current)));
      setField(r, 13, c.width);
      clickRequesterControl(r, 1);
    };
    EXPECT_EQ(pickAnswered(4020, user), c.lines);
    EXPECT_EQ(shownItem, -1) << "17 points is no item of the list";
    EXPECT_EQ(shownSize, "17pt");
    if (std::string(c.size) == "18pt") {
      EXPECT_EQ(itemAfterTyping, 11) << "18 points selects its item";
    }
    undo();
  }
}

// ------------------------------------------------------------ text attributes dialog

TEST_F(TypeMenus, TheAttributesDialogIssuesWhatIsNotMixed) {
  // Makes bold the undefined attribute while size, width, italic and alignment have one value over
  // the range.
  partlyBold();
  struct Case {
    const char *what;
    std::function<void(WindowHandle *)> act;
    std::vector<std::string> present, absent;
  };
  // OK issues every attribute that has one value, touched or not, and leaves out the mixed bold.
  // Switching normal on settles the mixed bold, so SETBOLD OFF then appears.
  const Case cases[] = {
      {"unchanged",
       [](WindowHandle *) {},
       {"BEGINCOMMANDCAPTURE", "SETTYPESIZE 12pt", "SETTYPEWIDTH 100%", "SETITALIC OFF", "SETALIGNMENT LEFT",
        "ENDCOMMANDCAPTURE"},
       {"SETBOLD"}},
      {"size 0, width 0",
       [](WindowHandle *r) {
         setField(r, 16, "0");
         setField(r, 17, "0");
       },
       {"SETTYPESIZE 0.25pt", "SETTYPEWIDTH 1%"},
       {}},
      {"emptied size, width 1000",
       [](WindowHandle *r) {
         setField(r, 16, "");
         setField(r, 17, "1000");
       },
       {"SETTYPEWIDTH 655.35%"},
       {"SETTYPESIZE"}},
      {"normal on",
       [](WindowHandle *r) {
         TV_SetReqObjAttr(r, 20, CTRLATTR_MixedState, 1, TAG_END);
         // Reports the box as changed after its state is set, so the dialog adjusts the other
         // style boxes.
         styleBoxEvent(r, 20, 1, false);
       },
       {"SETBOLD OFF", "SETUNDERLINE OFF", "SETSCRIPT OFF"},
       {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    uintptr_t boldShown = 0;
    RequesterUser user;
    user.parts[kAttributes] = [&](WindowHandle *r) {
      boldShown = boxOf(r, 22);
      c.act(r);
      clickRequesterControl(r, 1);
    };
    const Lines lines = pickAnswered(412, user);
    EXPECT_EQ(boldShown, 2u) << "mixed bold shows undefined";
    for (const std::string &line : c.present) EXPECT_TRUE(hasLine(lines, line)) << line;
    for (const std::string &line : c.absent) EXPECT_FALSE(hasLine(lines, line)) << line;
    // The captured lines undo as one step, which brings the mixed bold back for the next case.
    // With nothing issued there would be no step to take.
    if (!lines.empty()) undo();
  }
}

// The language chosen in the attributes dialog and in a paragraph tag's
// dialog is the one OK keeps: the pop-up shows a copy of the list, whose
// entries do not carry the engines.
TEST_F(TypeMenus, TheLanguageChosenIsTheOneKept) {
  if (!gd->languagemodules || TV_IsListEmpty(gd->languagemodules)) GTEST_SKIP() << "no language engines";
  // The dialogs' list, made alike: its last entry is the last engine by
  // name, whatever entries stand before the engines.
  const auto lastLanguage = [](uint16_t options) {
    List *list = VLM_CreateLanguageList(nullptr, options);
    VStr64 name{};
    // Rows count from zero, so the last is the count less one. The name is written to a local
    // buffer, which outlives the list freed next.
    const bool named = list && VLM_GetCurrentLanguage(list, TV_CountNodes(list) - 1, asVStr(name), VSTR_NAMESIZE);
    VLM_FreeLanguageList(list);
    return named ? nameText(name) : std::string();
  };
  // Serves both dialogs, since each keeps its language pop-up in control 18 and OK in control 1.
  const auto chooseLast = [](WindowHandle *r) {
    const auto rows = static_cast<int32_t>(TV_GetReqObjAttr(r, 18, CTRLATTR_Total));
    ASSERT_GT(rows, 0);
    TV_SetReqObjAttr(r, 18, CTRLATTR_Current, static_cast<intptr_t>(rows - 1), TAG_END);
    clickRequesterControl(r, 1);
  };

  // The options must match those of the attributes dialog's list; the tag dialog's list below is
  // made with others, so each expected name is worked out separately.
  const std::string spoken = lastLanguage(LANGLIST_DEFAULT | 0x2u);
  ASSERT_FALSE(spoken.empty());
  RequesterUser user;
  user.parts[kAttributes] = chooseLast;
  const Lines lines = pickAnswered(412, user);
  EXPECT_TRUE(hasLine(lines, "SETLANGUAGE " + spoken)) << "the attributes dialog keeps " << spoken;

  const std::string tagged = lastLanguage(LANGLIST_DEFAULT | LANGLIST_UNSET);
  ASSERT_FALSE(tagged.empty());
  TextAttributes record{};
  VLM_DefaultTextAttributes(&record);
  VStr64 name{}, next{};
  int16_t toc = 0;
  RequesterUser tagUser;
  tagUser.parts[1045] = chooseLast;
  // This dialog is called directly instead of through a menu pick, so the hook is set and cleared
  // by hand around it.
  TV_TestSetRequesterHook(answerRequester, &tagUser);
  const int32_t kept = get_paragraphstyle(nullptr, CurDWindow->layoutelement, &name, &next, &record, &toc);
  TV_TestSetRequesterHook(nullptr, nullptr);
  ASSERT_EQ(kept, 1);
  // The name alone is not enough: the language must also no longer be marked as undefined in the
  // record.
  EXPECT_FALSE(record.mixedBits[TEXTBIT_WORD(TABIT_LANGUAGE)] & TEXTBIT_MASK(TABIT_LANGUAGE));
  EXPECT_EQ(nameText(record.language), tagged) << "the tag dialog keeps the language chosen";
}

// Cancel issues nothing, even after a style dialog was confirmed inside it.
TEST_F(TypeMenus, CancelIssuesNothingAfterConfirmedStyleDialogs) {
  RequesterUser user;
  user.parts[kAttributes] = [](WindowHandle *r) {
    // Opens the italic dialog from inside the attributes dialog. It is confirmed with OK by the
    // other part before the outer one is cancelled with control 2.
    clickRequesterControl(r, 25);
    driver::RunUntilIdle();
    clickRequesterControl(r, 2);
  };
  user.parts[1037] = [](WindowHandle *r) {
    ASSERT_TRUE(choosePopupItem(r, 10, 1));
    clickRequesterControl(r, 1);
  };
  EXPECT_EQ(pickAnswered(412, user), Lines{});
  // Shows that the inner dialog really opened; without this the empty result would prove little.
  EXPECT_EQ(user.opened, (std::vector<uint16_t>{kAttributes, 1037}));
}

// The type style dialog's boxes exclude each other as the attributes
// dialog's do.
TEST_F(TypeMenus, TheTypeStyleDialogRebuildsTheStylesFromItsBoxes) {
  RequesterUser user;
  // 9 is no box state, so a handler that never ran fails the checks for 0.
  uintptr_t subAfterSuper = 9, normalAfterBold = 9;
  user.parts[kTypeStyle] = [&](WindowHandle *r) {
    // Subscript is set without an event, then superscript with one, so it is the superscript event
    // that has to clear subscript.
    TV_SetReqObjAttr(r, 38, CTRLATTR_MixedState, 1, TAG_END);
    TV_SetReqObjAttr(r, 36, CTRLATTR_MixedState, 1, TAG_END);
    styleBoxEvent(r, 36, 1, false);
    subAfterSuper = boxOf(r, 38);
    TV_SetReqObjAttr(r, 22, CTRLATTR_MixedState, 1, TAG_END);
    styleBoxEvent(r, 22, 1, false);
    normalAfterBold = boxOf(r, 20);
    clickRequesterControl(r, 1);
  };
  const Lines lines = pickAnswered(4100, user);
  EXPECT_EQ(subAfterSuper, 0u);
  EXPECT_EQ(normalAfterBold, 0u);
  EXPECT_TRUE(hasLine(lines, "SETBOLD ON"));
  EXPECT_TRUE(hasLine(lines, "SETSCRIPT SUPER"));
  EXPECT_TRUE(hasLine(lines, "BEGINCOMMANDCAPTURE"));
}

// ------------------------------------------------------------ style dialogs

TEST_F(TypeMenus, StyleDialogsIssueTheKindChosen) {
  struct Case {
    const char *what;
    uint16_t item, requester;
    std::function<void(WindowHandle *)> act;
    std::string shown;  // field 11 after the choice
    std::vector<std::string> present, absent;
  };
  // A custom shadow five per cent across and down, turned by `angle`.
  const auto customShadow = [](const char *angle) {
    return [angle](WindowHandle *r) {
      ASSERT_TRUE(choosePopupItem(r, 10, 2));
      setField(r, 11, "5");
      setField(r, 12, "5");
      setField(r, 13, angle);
    };
  };
  const auto choose = [](int32_t item) {
    return [item](WindowHandle *r) { ASSERT_TRUE(choosePopupItem(r, 10, item)); };
  };
  // Item 0 of each pop-up means no change and issues no line for that attribute. A custom shadow
  // with an angle of 15 becomes SKEW 15 and 0 degrees, while 0 becomes ROTATE 0. A small-caps size
  // of 0 is raised to 1%.
  const Case cases[] = {
      {"italic standard", 4103, 1037, choose(1), "12\xC2\xB0", {"SETITALIC STANDARD"}, {}},
      {"backslant", 4103, 1037, choose(2), "-12\xC2\xB0", {"SETITALIC BACKSLANT"}, {}},
      {"italic custom 20",
       4103,
       1037,
       [](WindowHandle *r) {
         ASSERT_TRUE(choosePopupItem(r, 10, 3));
         setField(r, 11, "20");
       },
       "",
       {"SETITALIC CUSTOM 20\xC2\xB0"},
       {}},
      {"italic no change", 4103, 1037, choose(0), "", {}, {"SETITALIC"}},
      {"subscript standard", 4110, 1042, choose(1), "65%", {"SETSCRIPT SUB"}, {}},
      {"subscript no change", 4110, 1042, choose(0), "", {}, {"SETSCRIPT"}},
      {"superscript no change", 4109, 1041, choose(0), "", {}, {"SETSCRIPT"}},
      {"shadow angle 15", 4107, 1039, customShadow("15"), "", {"SETSHADOW CUSTOM 5% 5% SKEW 15\xC2\xB0 0\xC2\xB0"}, {}},
      {"shadow angle 0", 4107, 1039, customShadow("0"), "", {"SETSHADOW CUSTOM 5% 5% ROTATE 0\xC2\xB0"}, {}},
      {"double underline", 4104, 1038, choose(2), "", {"SETUNDERLINE DOUBLE"}, {}},
      {"small caps custom size 0",
       4108,
       1040,
       [](WindowHandle *r) {
         ASSERT_TRUE(choosePopupItem(r, 10, 3));
         setField(r, 11, "0");
         setField(r, 12, "50");
       },
       "",
       {"SETSMALLCAPS CUSTOM 1% 50%"},
       {}},
      {"second small-caps item", 4108, 1040, choose(2), "100%", {"SETSMALLCAPS STANDARD"}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string shown;
    RequesterUser user;
    user.parts[c.requester] = [&](WindowHandle *r) {
      c.act(r);
      shown = fieldOf(r, 11);
      clickRequesterControl(r, 1);
    };
    // Shift makes the item open its dialog; without it the same item toggles the attribute at
    // once.
    const Lines lines = pickAnswered(c.item, user, QUAL_SHIFT);
    EXPECT_EQ(user.opened, std::vector<uint16_t>{c.requester});
    if (!c.shown.empty()) {
      EXPECT_EQ(shown, c.shown);
    }
    for (const std::string &line : c.present) EXPECT_TRUE(hasLine(lines, line)) << line << " in " << lines.size();
    for (const std::string &line : c.absent) EXPECT_FALSE(hasLine(lines, line)) << line;
    if (!lines.empty()) undo();
  }
}

// Double underline gives two strokes, the second a point below the first;
// a standard italic shows 12 degrees and is drawn slanted by 12,000.
TEST_F(TypeMenus, StyleDialogsStoreTheStandardValues) {
  TextAttributes record{};
  VLM_DefaultTextAttributes(&record);
  RequesterUser user;
  user.parts[1038] = [](WindowHandle *r) {
    ASSERT_TRUE(choosePopupItem(r, 10, 2));
    clickRequesterControl(r, 1);
  };
  user.parts[1037] = [](WindowHandle *r) {
    ASSERT_TRUE(choosePopupItem(r, 10, 2));
    clickRequesterControl(r, 1);
  };
  // One user answers both dialogs, and both write to the same record, so the italic dialog must
  // leave the underline values in place.
  TV_TestSetRequesterHook(answerRequester, &user);
  EXPECT_EQ(get_underlinestyle(nullptr, &document->le, &record), 1);
  EXPECT_EQ(get_italicstyle(nullptr, &document->le, &record), 1);
  TV_TestSetRequesterHook(nullptr, nullptr);
  EXPECT_EQ(record.underlineKind, 3);
  ASSERT_EQ(record.underlinePaint.strokecount, 2);
  // 25400 units are one point.
  EXPECT_EQ(record.underlinePaint.strokes[1].offset - record.underlinePaint.strokes[0].offset, 25400);
  EXPECT_EQ(record.italicKind, 3);
  // Item 2 of the italic pop-up is the backslant, hence the negative sign: 12 degrees are held as
  // 12000 thousandths.
  EXPECT_EQ(record.italicAngle, -12000);
  EXPECT_TRUE(record.styleBits & TEXTSTYLE_ITALIC);
}

// ------------------------------------------------------------ line and fill

// Apply changes the text at once; Cancel takes every Apply back, OK keeps
// one step.
TEST_F(TypeMenus, LineAndFillApplyIsTakenBackByCancel) {
  const Bytes before = textOf(made);
  const uint16_t steps = document->undocount;
  // Either ending must leave the text as it began, so the second round starts from the same state
  // and can use the same `before` and `steps`.
  for (const bool confirm : {false, true}) {
    SCOPED_TRACE(confirm ? "OK" : "Cancel");
    Bytes applied;
    RequesterUser user;
    user.parts[3067] = [&](WindowHandle *r) {
      clickRequesterControl(r, 3);
      driver::RunUntilIdle();
      // A second Apply shows that Cancel takes back more than the last one, and that OK folds
      // several into a single step.
      clickRequesterControl(r, 3);
      driver::RunUntilIdle();
      // Read while the dialog is still open, before Cancel can restore the text.
      applied = textOf(made);
      clickRequesterControl(r, confirm ? 1 : 2);
    };
    const Lines lines = pickAnswered(413, user);
    EXPECT_NE(applied, before) << "Apply changed the text";
    EXPECT_TRUE(hasLine(lines, "BEGINCOMMANDCAPTURE"));
    if (confirm) {
      EXPECT_EQ(document->undocount, steps + 1);
      undo();
    } else {
      // Undo is not run here: with no step left by the dialog it would take back something older.
      EXPECT_EQ(document->undocount, steps) << "the applied lines left no step";
    }
    EXPECT_EQ(textOf(made), before);
  }
}

// ------------------------------------------------------------ text sample

TEST_F(TypeMenus, TheSampleFillsTheControlInsideItsMargin) {
  const TextSampleGeometry geometry = textSampleGeometry(40, 72);
  // 36 points in units of 25400 to the point. At 72 to the inch a pixel is a point, so the 40
  // given leaves 4 for the margin.
  EXPECT_EQ(geometry.typeSize, 36 * 25400);
  EXPECT_EQ(geometry.baseline, 30);
}

TEST_F(TypeMenus, LightTextIsShownOnBlack) {
  struct Case {
    const char *what;
    uint16_t black;  // of the fill's first colour
    uint16_t style;
    uint16_t secondBlack;
    uint32_t pen;
  };
  // A pen of 0xFFFFFF is white and 0 is black. With style 1 the first colour decides, even where
  // the second is light. In the two blends the second does: light then dark is shown on white,
  // black to white on black.
  const Case cases[] = {
      {"black text", 10000, 1, 0, 0xFFFFFFu},
      {"white text", 0, 1, 0, 0u},
      {"a light then dark blend", 0, 2, 10000, 0xFFFFFFu},
      {"radial to white", 10000, 3, 0, 0u},
  };
  for (const Case &c : cases) {
    TextAttributes record{};
    VLM_DefaultTextAttributes(&record);
    FillEdit &fill = record.textPaint.fill;
    // Switches the stroke off, so the fill alone decides.
    record.textPaint.stroked = 0;
    fill.style = c.style;
    for (int n = 0; n < 2; ++n) {
      fill.colors[n].tint = 10000;
      fill.colors[n].process[0] = fill.colors[n].process[1] = fill.colors[n].process[2] = 0;
      // Only the black part differs between the colours, from 0 for white to 10000 for full black.
      fill.colors[n].process[3] = n == 0 ? c.black : c.secondBlack;
    }
    EXPECT_EQ(VLM_GetTextBackgroundPen(&record), c.pen) << c.what;
    record.styleBits |= TEXTSTYLE_OUTLINE;
    // The outline takes the same paint as the text, so the answer must not change once the outline
    // style is on.
    record.outlinePaint = record.textPaint;
    EXPECT_EQ(VLM_GetTextBackgroundPen(&record), c.pen) << c.what << " outlined";
  }
}

// The italic dialog's sample is drawn on the background of its text:
// mostly paper for black text, mostly black for white text.
TEST_F(TypeMenus, TheSampleIsDrawnOnItsBackground) {
  for (const bool white : {false, true}) {
    SCOPED_TRACE(white ? "white" : "black");
    TextAttributes record{};
    VLM_DefaultTextAttributes(&record);
    if (white) {
      for (uint16_t &part : record.textPaint.fill.colors[0].process) part = 0;
      // Without this the default stroke could still add dark ink to the white letters.
      record.textPaint.stroked = 0;
    }
    ControlInk ink;
    int32_t area = 0;
    RequesterUser user;
    user.parts[1037] = [&](WindowHandle *r) {
      ASSERT_TRUE(choosePopupItem(r, 10, 1));
      // The sample must be redrawn for the chosen item before its ink is counted, and counted
      // before the requester closes.
      driver::RunUntilIdle();
      CtrlHandle *control = requesterControl(r, 20);
      ASSERT_NE(control, nullptr);
      const host::Rect frame = host::ViewFrame(static_cast<host::View *>(control->view));
      area = frame.width * frame.height;
      ink = requesterControlInk(r, 20);
      clickRequesterControl(r, 2);
    };
    TV_TestSetRequesterHook(answerRequester, &user);
    get_italicstyle(nullptr, &document->le, &record);
    TV_TestSetRequesterHook(nullptr, nullptr);
    // Also catches a handler that never ran, because the area starts at 0.
    ASSERT_GT(area, 0);
    // Half the control's area separates the cases: a black background counts as ink almost
    // everywhere, while black letters on paper cover only a small part.
    if (white)
      EXPECT_GT(ink.count, area / 2);
    else
      EXPECT_LT(ink.count, area / 2);
  }
}

}  // namespace
}  // namespace typedialogs_test
