// The floating palettes without a display: the toolbox's buttons and
// fly-outs and the tool they choose, the edit palette's pages and the
// commands of its type page.
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "host_testing.h"
#include "shell/shell.h"
#include "tests/program_fixture.h"
#include "text/text.h"
#include "windows/windows.h"

namespace {

namespace driver = talvenor::host::test;
using talvenor::vlm::windows::editpaletteIcon;
using talvenor::vlm::windows::editpalettePage;
using talvenor::vlm::windows::editpaletteWindow;
using talvenor::vlm::windows::maintoolboxWindow;
using talvenor::vlm::windows::toolboxCells;

// Fixture for the toolbox, edit palette, navigator and script palette tests. It opens no document
// window by itself, so a test can look at the palettes without one first and call openWindow()
// when it needs one. TypePage builds on it and opens the window in SetUp().
class Palettes : public ProgramTest {
 protected:
  // The assertions return only from this helper, so a caller goes on after a failure, with
  // `document` or `window` possibly still null.
  void openWindow() {
    document = VLM_TestCreateDocument(4, 0);
    ASSERT_NE(document, nullptr);
    window = VLM_TestOpenDWindow(document, 600, 400, 1000);
    ASSERT_NE(window, nullptr);
  }

  // Asks for the toolbox window anew at every call, so it still works after a test has closed and
  // reopened the toolbox.
  static uintptr_t toolboxAttr(uint16_t id, uint32_t tag) { return TV_GetReqObjAttr(maintoolboxWindow(), id, tag); }

  // An id without a control reads as 0, which is how the tests show that a control does not exist.
  static uint32_t kindOf(uint16_t id) { return static_cast<uint32_t>(toolboxAttr(id, CTRLATTR_Kind)); }

  // A control event of the toolbox, as a click or a fly-out's pick sends it.
  static void pick(uint16_t id, uintptr_t entry) { sendwinmsg(maintoolboxWindow(), WINMSG_CONTROL, id, entry, 0); }

  // Returns the first item whose mode name matches, or nullptr. The pointer goes into
  // gd->maintoolitems itself, so subtracting the array's start gives the tool's index, and a
  // change through it changes the program's own table.
  static const MainToolItem *itemNamed(const char *mode) {
    for (uint16_t i = 0; i < gd->maintoolcount; ++i)
      if (std::string(gd->maintoolitems[i].toolmodename) == mode) return &gd->maintoolitems[i];
    return nullptr;
  }

  // Both pointers stay null until openWindow() has run.
  Document *document = nullptr;
  DWindow *window = nullptr;
};

// ------------------------------------------------------------ the toolbox

TEST_F(Palettes, TheDefaultToolsAndTheBorderToolGiveFiveButtonsAndSevenFlyouts) {
  ASSERT_NE(maintoolboxWindow(), nullptr) << "the preferences open the toolbox at start-up";
  EXPECT_EQ(gd->toolboxopen, 1);
  // Plain buttons are numbered from 1 and fly-outs from 21. Tools of one group share their
  // fly-out's id, as OBJECT and LASSO do with 21.
  const struct {
    const char *mode;
    uint16_t id;
  } kCases[] = {{"TEXT", 1},  {"MAGNIFY", 2}, {"EYEDROPPER", 3}, {"LINE", 4},  {"OBJECT", 21},   {"LASSO", 21},
                {"NOTE", 22}, {"RBOX", 23},   {"PIE", 24},       {"WAVY", 25}, {"FREEHAND", 26}, {"GRID", 27}};
  for (const auto &c : kCases) {
    const MainToolItem *item = itemNamed(c.mode);
    ASSERT_NE(item, nullptr) << c.mode;
    EXPECT_EQ(item->controlid, c.id) << c.mode;
  }
  for (uint16_t id : {1, 2, 3, 4}) EXPECT_EQ(kindOf(id), static_cast<uint32_t>(CTRLKIND_TOGGLE)) << id;
  for (uint16_t id = 21; id <= 27; ++id) EXPECT_EQ(kindOf(id), static_cast<uint32_t>(CTRLKIND_FLYOUT)) << id;
  // The run tree's Borders extension adds its tool as a fifth button.
  ASSERT_NE(itemNamed("Borders"), nullptr);
  EXPECT_EQ(itemNamed("Borders")->controlid, 5);
  EXPECT_EQ(kindOf(5), static_cast<uint32_t>(CTRLKIND_TOGGLE));
  // 6 and 28 are the ids just past the two runs, so finding nothing there bounds them at five
  // buttons and seven fly-outs.
  EXPECT_EQ(kindOf(6), 0u);
  EXPECT_EQ(kindOf(28), 0u);
  EXPECT_EQ(toolboxAttr(23, CTRLATTR_Total), 5u) << "five boxes";
  // Entries count from 0, so index 1 is the second of the five boxes. The same number is the entry
  // a pick from fly-out 23 sends.
  EXPECT_EQ(itemNamed("RBOX")->flyoutindex, 1);
  EXPECT_EQ(itemNamed("ROUTETEXT")->controlid, 0) << "without an icon the tool is never shown";
  const MainToolItem *magnify = itemNamed("MAGNIFY");
  EXPECT_EQ(magnify->icon, TV_GetIcon(vlmApp, 43));
  // gettoolhint() takes the tool's index in gd->maintoolitems, not its control id; the pointer
  // difference gives that index.
  const char *hint = gettoolhint(static_cast<uint16_t>(magnify - gd->maintoolitems));
  EXPECT_STREQ(hint ? hint : "", "Magnify");
}

// Laying out the cells also numbers the items: once the other tools of its group have lost their
// icons, OBJECT moves from fly-out id 21 to button id 1. The argument of toolboxCells() picks the
// layout: 1 is the horizontal strip, 2 the vertical block and 3 the horizontal block.
TEST_F(Palettes, AGroupWithOneShownToolIsAButtonAndBlocksWrapAfterFour) {
  // Only OBJECT keeps its icon in group 1: it becomes a button.
  for (const char *mode : {"RESHAPE", "CROP", "ROTATE", "LASSO"})
    const_cast<MainToolItem *>(itemNamed(mode))->icon = nullptr;
  std::vector<talvenor::vlm::windows::ToolboxCell> cells = toolboxCells(2);
  ASSERT_GE(cells.size(), 6u);
  EXPECT_FALSE(cells[0].flyout);
  EXPECT_EQ(cells[0].id, 1);
  EXPECT_EQ(itemNamed("OBJECT")->controlid, 1);
  // Vertical block: four down; the separator after the eyedropper starts
  // a new column, and so does the fifth tool after it.
  ASSERT_GE(cells.size(), 9u);
  // A cell is 23 high: cell 3 lies at -1 + 3 * 23 = 68. The second column starts 29 to the right
  // of the first (-1 to 28), the third only 25 further (28 to 53); the 4 extra belong to the
  // separator.
  const struct {
    size_t cell;
    int32_t x, y;
  } kVertical[] = {{0, -1, -1}, {3, -1, 68}, {4, 28, -1}, {7, 28, 68}, {8, 53, -1}};
  for (const auto &c : kVertical) {
    EXPECT_EQ(cells[c.cell].x, c.x) << c.cell;
    EXPECT_EQ(cells[c.cell].y, c.y) << c.cell;
  }
  cells = toolboxCells(3);
  ASSERT_GE(cells.size(), 9u);
  // The same sizes turned round: cells are 25 apart across, so cell 3 is at -1 + 3 * 25 = 74. The
  // second row is 27 down, 23 plus the separator's 4, and the third another 23, at 49.
  const struct {
    size_t cell;
    int32_t x, y;
  } kHorizontal[] = {{3, 74, -1}, {4, -1, 26}, {7, 74, 26}, {8, -1, 49}};
  for (const auto &c : kHorizontal) {
    EXPECT_EQ(cells[c.cell].x, c.x) << "horizontal block " << c.cell;
    EXPECT_EQ(cells[c.cell].y, c.y) << "horizontal block " << c.cell;
  }
  cells = toolboxCells(1);
  // One cell width from the first: -1 + 25 = 24, on the same row.
  EXPECT_EQ(cells[1].x, 24) << "horizontal strip";
  EXPECT_EQ(cells[1].y, -1);
}

// Follows a pick all the way round: the control event issues a command, the command changes the
// window's tool mode, and a refresh brings that mode back into the toolbox's controls.
TEST_F(Palettes, AFlyoutEntryIssuesItsToolModeAndShowsIt) {
  openWindow();
  // Without a window the buttons are disabled, so the toolbox is refreshed once the window is
  // there.
  refresh_maintoolbox();
  ASSERT_EQ(run("StartRecording"), 1);
  pick(23, 1);
  const std::string lines = recordedLines();
  // The lines are already copied; recording ends here so that the picks below are not recorded as
  // well.
  TV_SetAppAttr(vlmApp, APPATTR_RecordMacro, 0, TAG_END);
  EXPECT_NE(lines.find("SETTOOLMODE RBOX"), std::string::npos) << lines;
  EXPECT_EQ(window->toolmode, 16);
  refresh_maintoolbox();
  // Current holds the entry picked above, counted from 0.
  EXPECT_EQ(toolboxAttr(23, CTRLATTR_Current), 1u) << "the fly-out shows the rounded box";
  EXPECT_EQ(toolboxAttr(2, CTRLATTR_State), 0u);
  EXPECT_EQ(toolboxAttr(2, CTRLATTR_Disabled), 0u);
  pick(2, 0);
  EXPECT_EQ(window->toolmode, 5) << "the magnify button";
  refresh_maintoolbox();
  EXPECT_EQ(toolboxAttr(2, CTRLATTR_State), 1u);
  // 99 lies outside both id ranges, so no tool matches and the mode stays at 5 from the magnify
  // button.
  pick(99, 0);
  EXPECT_EQ(window->toolmode, 5) << "no item has that control";
}

TEST_F(Palettes, WithoutAWindowEveryButtonIsOffAndDisabled) {
  refresh_maintoolbox();
  // The four default buttons, and the first and last fly-out.
  for (uint16_t id : {1, 2, 3, 4, 21, 27}) {
    EXPECT_EQ(toolboxAttr(id, CTRLATTR_State), 0u) << id;
    EXPECT_EQ(toolboxAttr(id, CTRLATTR_Disabled), 1u) << id;
  }
  // The event is sent straight to the toolbox although the button is disabled, so the handler
  // itself has to cope with there being no current window.
  pick(2, 0);
  EXPECT_EQ(CurDWindow, nullptr);
}

// The window and gd->toolboxopen have to change together, whether the toolbox is closed by the
// command or by its own close message.
TEST_F(Palettes, ThePreferenceCommandClosesAndReopensTheToolboxWhereItWas) {
  ASSERT_NE(maintoolboxWindow(), nullptr);
  EXPECT_EQ(run("MAINTOOLBOX TOGGLE"), 1);
  EXPECT_EQ(maintoolboxWindow(), nullptr);
  EXPECT_EQ(gd->toolboxopen, 0);
  EXPECT_EQ(run("MAINTOOLBOX SHOW HBLOCK"), 1);
  ASSERT_NE(maintoolboxWindow(), nullptr);
  EXPECT_EQ(gd->toolboxopen, 1);
  // The reopened toolbox is asked for a control, to show that it was filled again and not merely
  // opened.
  EXPECT_EQ(kindOf(21), static_cast<uint32_t>(CTRLKIND_FLYOUT));
  // Closing the window runs the same command.
  sendwinmsg(maintoolboxWindow(), WINMSG_CLOSE, 0, 0, 0);
  EXPECT_EQ(maintoolboxWindow(), nullptr);
  EXPECT_EQ(gd->toolboxopen, 0);
}

// ------------------------------------------------------------ the edit palette

TEST_F(Palettes, TheToolChoosesTheEditPalettesPage) {
  ASSERT_NE(editpaletteWindow(), nullptr);
  refresh_editpalette();
  EXPECT_EQ(editpalettePage(), 0) << "no window, no page";
  openWindow();
  // The object tools share page 3016 and differ only in the icon, with LASSO showing the same one
  // as OBJECT; TEXT alone in this table leads to page 3040.
  const struct {
    const char *mode;
    int16_t page;
    uint16_t icon;
  } kCases[] = {{"OBJECT", 3016, 42}, {"RESHAPE", 3016, 54}, {"LASSO", 3016, 42},   {"MAGNIFY", 3016, 43},
                {"PIE", 3016, 542},   {"TABLE", 3016, 567},  {"ROTATE", 3016, 541}, {"TEXT", 3040, 129}};
  for (const auto &c : kCases) {
    ASSERT_EQ(run(std::string("SETTOOLMODE ") + c.mode), 1) << c.mode;
    // The page follows the tool when the palette is refreshed, so this comes between the command
    // and the checks.
    refresh_editpalette();
    EXPECT_EQ(editpalettePage(), c.page) << c.mode;
    EXPECT_EQ(editpaletteIcon(), TV_GetIcon(vlmApp, c.icon)) << c.mode;
  }
}

TEST_F(Palettes, ThePointerOutsideEveryWindowEmptiesThePosition) {
  openWindow();
  ASSERT_EQ(run("SETTOOLMODE BOX"), 1);
  refresh_editpalette();
  ASSERT_EQ(editpalettePage(), 3016);
  window->window->mousex = 72;
  window->window->mousey = 144;
  default_editpaletteupdate();
  // A missing string counts as empty here, since a std::string must not be built from a null
  // pointer.
  auto field = [](uint16_t id) {
    const auto *text = reinterpret_cast<const char *>(TV_GetReqObjAttr(editpaletteWindow(), id, CTRLATTR_String));
    return std::string(text ? text : "");
  };
  EXPECT_FALSE(field(10).empty());
  EXPECT_FALSE(field(12).empty());
  // A negative x alone marks the pointer as outside; y still holds 144.
  window->window->mousex = -1;
  default_editpaletteupdate();
  EXPECT_EQ(field(10), "");
  EXPECT_EQ(field(12), "");
}

// Starts every test on the type page, 3040, with a document window open, the text tool chosen and
// points as the unit, so that a bare "14" in a field is issued as 14pt.
class TypePage : public Palettes {
 protected:
  void SetUp() override {
    Palettes::SetUp();
    // A fatal failure in the base SetUp() returns only from that function, so it has to be checked
    // here before going on.
    if (HasFatalFailure()) return;
    openWindow();
    gd->hunit = gd->tunit = UNIT_POINTS;
    ASSERT_EQ(run("SETTOOLMODE TEXT"), 1);
    refresh_editpalette();
    ASSERT_EQ(editpalettePage(), 3040);
  }

  // Puts the text into the control directly, without a click or keys. The fields are read when the
  // page is applied.
  static void setField(uint16_t id, const char *text) {
    TV_SetReqObjAttr(editpaletteWindow(), id, CTRLATTR_String, text, TAG_END);
  }
  // Entries count from 0. In the leading menu, control 54, the tests use 2 for relative, 3 for
  // fixed and 5 for the global grid.
  static void setMenu(uint16_t id, uint32_t entry) {
    TV_SetReqObjAttr(editpaletteWindow(), id, CTRLATTR_Current, entry, TAG_END);
  }
  static uintptr_t attr(uint16_t id, uint32_t tag) { return TV_GetReqObjAttr(editpaletteWindow(), id, tag); }

  // Records only what applying the page issues. EXPECT is used because the fatal ASSERT macros
  // cannot stand in a function that returns a value.
  std::string applied() {
    EXPECT_EQ(run("StartRecording"), 1);
    apply_type(editpaletteWindow());
    const std::string lines = recordedLines();
    TV_SetAppAttr(vlmApp, APPATTR_RecordMacro, 0, TAG_END);
    return lines;
  }

  // Switches to the paragraph page, 3041. Control ids are reused there: 40 is the size menu on the
  // type page but the left indent here, and 32 is italic there but centring here. A test must
  // therefore know which page is up before it sets a field.
  static void paragraphs() {
    sendwinmsg(editpaletteWindow(), WINMSG_CONTROL, 10, 0, 0);
    ASSERT_EQ(editpalettePage(), 3041);
  }

  // Hands the key to the palette window itself, not to a field that has the focus;
  // ReturnTypedInAFieldAppliesThePage covers the other way.
  static void pressReturn() { sendwinmsg(editpaletteWindow(), WINMSG_SYSKEY, 0, 0x80000040u, 0); }
};

TEST_F(TypePage, ReturnAppliesSizeAndLeadingAsOneCapturedGroup) {
  setField(41, "14");
  // Entry 3 is fixed leading, with field 55 as its amount.
  setMenu(54, 3);
  setField(55, "0.1");
  ASSERT_EQ(run("StartRecording"), 1);
  pressReturn();
  const std::string lines = recordedLines();
  TV_SetAppAttr(vlmApp, APPATTR_RecordMacro, 0, TAG_END);
  const size_t begin = lines.find("BEGINCOMMANDCAPTURE"), size = lines.find("SETTYPESIZE 14pt");
  const size_t leading = lines.find("SETLEADING FIXED 0.25pt"), end = lines.find("ENDCOMMANDCAPTURE");
  ASSERT_NE(begin, std::string::npos) << lines;
  EXPECT_NE(size, std::string::npos) << lines;
  EXPECT_NE(leading, std::string::npos) << "raised to a quarter point: " << lines;
  // Fatal, because npos is the largest size_t: without an ENDCOMMANDCAPTURE the comparison of
  // leading with end below would still pass.
  ASSERT_NE(end, std::string::npos) << lines;
  EXPECT_LT(begin, size);
  EXPECT_LT(leading, end);
  EXPECT_EQ(lines.find("SETTYPEWIDTH"), std::string::npos) << "an empty field issues nothing: " << lines;
  EXPECT_EQ(lines.find("SETTRACKING"), std::string::npos) << lines;
}

TEST_F(TypePage, UnreadableOrTooWideFieldsIssueNothing) {
  // Text that is no number is passed over silently, while a readable width that is too large also
  // beeps. The limit falls between 655.35, accepted below, and 655.36: in hundredths 65535 and
  // 65536, the first being the largest unsigned 16-bit value.
  const struct {
    const char *size, *width, *tracking;
    bool beeps;
  } kCases[] = {{"abc", "", "", false}, {"", "x%", "1.2.3", false}, {"", "655.36", "", true}, {"", "700%", "", true}};
  for (const auto &c : kCases) {
    setField(41, c.size);
    setField(45, c.width);
    setField(51, c.tracking);
    setMenu(54, 0);
    // The counter runs on from case to case, so only the difference tells what this one did.
    const uint32_t beeps = driver::BeepCount();
    const std::string lines = applied();
    EXPECT_EQ(lines.find("SETTYPESIZE"), std::string::npos) << c.size << lines;
    EXPECT_EQ(lines.find("SETTYPEWIDTH"), std::string::npos) << c.width << lines;
    EXPECT_EQ(lines.find("SETTRACKING"), std::string::npos) << c.tracking << lines;
    EXPECT_EQ(driver::BeepCount() - beeps, c.beeps ? 1u : 0u) << c.width;
  }
  // The largest width accepted, and a negative tracking, which is valid. Both are typed without a
  // percent sign and issued with one.
  setField(45, "655.35");
  setField(51, "-5");
  const std::string lines = applied();
  EXPECT_NE(lines.find("SETTYPEWIDTH 655.35%"), std::string::npos) << lines;
  EXPECT_NE(lines.find("SETTRACKING -5%"), std::string::npos) << lines;
}

TEST_F(TypePage, RelativeLeadingBelowOnePercentIsRaised) {
  setMenu(54, 2);
  setField(55, "0.5");
  std::string lines = applied();
  EXPECT_NE(lines.find("SETLEADING RELATIVE 1%"), std::string::npos) << lines;
  // The global grid entry is issued by its name; the test gives it no new amount.
  setMenu(54, 5);
  lines = applied();
  EXPECT_NE(lines.find("SETLEADING GLOBALGRID"), std::string::npos) << lines;
}

TEST_F(TypePage, BoldMixedWithPlainShowsTheMixedIcon) {
  TextAttributes ta{};
  VLM_DefaultTextAttributes(&ta);
  ta.styleBits = TEXTSTYLE_BOLD | TEXTSTYLE_ITALIC;
  // The bit marks bold as differing within the text, and it outweighs the bold bit in styleBits:
  // the button is off and shows icon 219 in place of 70. Italic has no such mark and stays on.
  ta.mixedBits[TEXTBIT_WORD(TABIT_BOLD)] |= TEXTBIT_MASK(TABIT_BOLD);
  // Sizes are held in units of 1/25400 point, so 14 pt is 355600.
  ta.typeSize = 14 * 25400;
  newta_editpalette_record(&ta);
  EXPECT_EQ(attr(31, CTRLATTR_State), 0u) << "mixed bold is off";
  EXPECT_EQ(attr(31, CTRLATTR_LabelIcon), reinterpret_cast<uintptr_t>(TV_GetIcon(vlmApp, 219)));
  EXPECT_EQ(attr(32, CTRLATTR_State), 1u) << "italic throughout";
  EXPECT_EQ(attr(32, CTRLATTR_LabelIcon), reinterpret_cast<uintptr_t>(TV_GetIcon(vlmApp, 71)));
  EXPECT_EQ(attr(30, CTRLATTR_State), 0u) << "plain is off while a style is set";
  EXPECT_EQ(attr(40, CTRLATTR_Current), 8u) << "14 pt is the ninth size";
  // One unit more, 355601, is enough to match no menu entry: sizes are compared exactly, not
  // rounded.
  ta.typeSize = 14 * 25400 + 1;
  ta.mixedBits[TEXTBIT_WORD(TABIT_BOLD)] = 0;
  newta_editpalette_record(&ta);
  EXPECT_EQ(attr(31, CTRLATTR_State), 1u);
  EXPECT_EQ(attr(31, CTRLATTR_LabelIcon), reinterpret_cast<uintptr_t>(TV_GetIcon(vlmApp, 70)));
  // The attribute comes back unsigned, so it is cast before it is compared with -1, which means no
  // entry.
  EXPECT_EQ(static_cast<int32_t>(attr(40, CTRLATTR_Current)), -1) << "a size not in the menu";
  newta_editpalette_record(nullptr);
  EXPECT_EQ(attr(31, CTRLATTR_State), 0u) << "no text: every button off";
}

TEST_F(TypePage, ParagraphFieldsIssueTheirCommands) {
  paragraphs();
  // The sign chooses the keyword: -2pt becomes OUTDENT with the amount 2pt.
  setField(44, "-2pt");
  setField(23, "2");
  setField(24, "");
  // Both indents at zero are issued as a single SETINDENT NONE.
  setField(40, "0");
  setField(42, "0");
  std::string lines = applied();
  EXPECT_NE(lines.find("SETFIRSTLINE OUTDENT 2pt"), std::string::npos) << lines;
  EXPECT_EQ(lines.find("SETWIDOWORPHAN"), std::string::npos) << "only with both fields: " << lines;
  EXPECT_NE(lines.find("SETINDENT NONE"), std::string::npos) << lines;
  // Field 23 still holds its 2, so this completes the pair and KEEPLINES 2 3 is issued.
  setField(24, "3");
  // With this field empty, only the left indent is left to issue.
  setField(42, "");
  setField(40, "1pt");
  lines = applied();
  EXPECT_NE(lines.find("SETWIDOWORPHAN KEEPLINES 2 3"), std::string::npos) << lines;
  EXPECT_NE(lines.find("SETINDENT LEFT 1pt"), std::string::npos) << lines;
  ASSERT_EQ(run("StartRecording"), 1);
  // An alignment button issues its command at once, without the page being applied.
  sendwinmsg(editpaletteWindow(), WINMSG_CONTROL, 32, 0, 0);
  lines = recordedLines();
  TV_SetAppAttr(vlmApp, APPATTR_RecordMacro, 0, TAG_END);
  EXPECT_NE(lines.find("SETALIGNMENT CENTER"), std::string::npos) << lines;
}

// Typed as the user does: a click into the field, then the keys. The field
// keeps the Return for itself, so only its own report can apply the page.
TEST_F(TypePage, ReturnTypedInAFieldAppliesThePage) {
  // The type page's case has to come first: paragraphs() leads from that page to the paragraph
  // page, and nothing here leads back.
  const struct {
    bool paragraph;
    uint16_t field;
    const char *typed, *issued;
  } kCases[] = {{false, 41, "14", "SETTYPESIZE 14pt"}, {true, 40, "1pt", "SETINDENT LEFT 1pt"}};
  // The clock stands still, so that no timer falls due between the keys
  // however slowly a loaded machine types them; a failed assertion leaves
  // it running again for the tests after.
  struct StillClock {
    StillClock() { driver::SetClockMode(driver::ClockMode::Manual); }
    ~StillClock() { driver::SetClockMode(driver::ClockMode::RealTime); }
  } still;
  for (const auto &c : kCases) {
    if (c.paragraph) paragraphs();
    // Looked up only after the page has been chosen, since the same id names different controls on
    // the two pages.
    auto *root = static_cast<CtrlHandle *>(editpaletteWindow()->maintree);
    CtrlHandle *control = root ? getcontrol(root, c.field) : nullptr;
    ASSERT_NE(control, nullptr) << c.field;
    auto *view = static_cast<talvenor::host::View *>(control->view);
    const talvenor::host::Rect frame = talvenor::host::ViewFrame(view);
    // Emptied first, so that the field holds nothing but the typed text when Return comes.
    setField(c.field, "");
    driver::Click(talvenor::host::ViewWindow(view), frame.x + frame.width / 2, frame.y + frame.height / 2,
                  talvenor::host::kButtonPrimary, 1, 0);
    // Lets the click take effect, so that the field has the focus before the keys arrive.
    driver::RunUntilIdle();
    ASSERT_EQ(run("StartRecording"), 1);
    driver::TypeText(talvenor::host::ViewWindow(view), c.typed, 0);
    driver::RunUntilIdle();
    // Recording runs on across both checks, so the command has to be absent before Return and
    // present after it.
    EXPECT_EQ(recordedLines().find(c.issued), std::string::npos) << "typing alone applies nothing";
    driver::TypeText(talvenor::host::ViewWindow(view), "\n", 0);
    driver::RunUntilIdle();
    const std::string lines = recordedLines();
    TV_SetAppAttr(vlmApp, APPATTR_RecordMacro, 0, TAG_END);
    EXPECT_NE(lines.find(c.issued), std::string::npos) << c.typed << ": " << lines;
  }
}

}  // namespace

// ------------------------------------------------------------ the navigator

namespace {

using talvenor::vlm::windows::NavigatorTip;
using talvenor::vlm::windows::navigatorTipText;
using talvenor::vlm::windows::navigatorWindow;

// A tip file of `count` tips announced and `nodes` present, tip n reading
// "Tip n".
std::string tipFile(int64_t count, int32_t nodes) {
  // The announced count and the nodes written are separate, so a file can promise more tips than
  // it holds. The lines end partly in CR LF and partly in LF, so the reader has to take both.
  std::string file = "@Count=" + std::to_string(count) + "\n";
  for (int32_t n = 1; n <= nodes; ++n)
    file += "@node " + std::to_string(n) + " \"x\"\r\nTip " + std::to_string(n) + "\n\n@endnode\n";
  return file;
}

// `current` is an index from 0 while `shown` is the number from 1. From 54 a step of 10 gives 64,
// less 57 is index 7, tip 8; from 3 a step of -10 gives -7, plus 57 is index 50, tip 51.
TEST(NavigatorTips, StepsWrapRoundTheTips) {
  const std::string file = tipFile(57, 57);
  const struct {
    uint32_t current;
    int32_t step;
    uint32_t shown;
  } kCases[] = {{0, -1, 57}, {54, 10, 8}, {56, 1, 1}, {3, -10, 51}, {0, 1, 2}};
  for (const auto &c : kCases) {
    NavigatorTip tip;
    ASSERT_TRUE(navigatorTipText(file, c.current, c.step, 0, tip)) << c.current << " " << c.step;
    EXPECT_EQ(tip.index + 1, c.shown) << c.current << " " << c.step;
    EXPECT_EQ(tip.text, "Tip " + std::to_string(c.shown));
    EXPECT_EQ(tip.count, 57u);
  }
}

// A step of 0 asks for a random tip, and the fourth argument, here from 0 to 32767, is scaled to
// the number of tips.
TEST(NavigatorTips, ARandomTipStaysAmongTheTipsPresent) {
  NavigatorTip tip;
  ASSERT_TRUE(navigatorTipText(tipFile(57, 57), 0, 0, 32767, tip));
  EXPECT_EQ(tip.index, 56u) << "the top of the range is lowered into the tips";
  ASSERT_TRUE(navigatorTipText(tipFile(57, 57), 0, 0, 0, tip));
  EXPECT_EQ(tip.index, 0u);
  // A huge count would overflow in 32 bits; only three tips are present.
  ASSERT_TRUE(navigatorTipText(tipFile(2000000000, 3), 0, 0, 20000, tip));
  // The announced count is lowered to the three nodes found before scaling: 20000 of 32767 is
  // about 0.61, times 3 is 1.83, so index 1, the second tip.
  EXPECT_EQ(tip.count, 3u);
  EXPECT_EQ(tip.index, 1u);
  EXPECT_EQ(tip.text, "Tip 2");
}

TEST(NavigatorTips, FilesWithoutTipsShowNone) {
  // A count that is missing, zero or not a number yields no tip even though a node follows. In the
  // last file, one step from index 0 asks for node 2, and the nodes are found by their number, so
  // node 3 does not take its place.
  const char *kFiles[] = {"", "no count\n@node 1\nTip\n@endnode\n", "@Count=0\n@node 1\nTip\n",
                          "@Count=x3\n@node 1\nTip\n",
                          // two nodes present, and the second of them missing
                          "@Count=3\n@node 1\nA\n@node 3\nC\n"};
  for (const char *file : kFiles) {
    NavigatorTip tip;
    EXPECT_FALSE(navigatorTipText(file, 0, 1, 0, tip)) << file;
  }
  NavigatorTip tip;
  // C3 begins a two-byte UTF-8 character but "(" cannot continue it, so that one byte becomes '?'
  // and the "(" is kept. E2 82 AC is a complete three-byte character and passes unchanged. The
  // text runs to the end of the file, as no @endnode closes it.
  ASSERT_TRUE(navigatorTipText("@Count=1\n@node 1\nA\xC3(\xE2\x82\xAC", 0, 0, 0, tip)) << "a file without line ends";
  EXPECT_EQ(tip.text, "A?(\xE2\x82\xAC") << "a broken character shows as '?'";
}

// The navigator shows as long as no document window is visible, and it changes only when
// update_navigator() is called, hence the call after each step.
TEST_F(Palettes, TheFirstWindowClosesTheNavigatorAndTheLastReopensIt) {
  update_navigator(0);
  ASSERT_NE(navigatorWindow(), nullptr) << "no window: the navigator shows";
  openWindow();
  update_navigator(0);
  EXPECT_EQ(navigatorWindow(), nullptr);
  window->flags |= DWFLAG_HIDDEN;
  update_navigator(0);
  EXPECT_NE(navigatorWindow(), nullptr) << "only hidden windows";
  window->flags &= ~DWFLAG_HIDDEN;
  VLM_TestCloseDWindow(window);
  // The window is gone, so the fixture must not keep pointing to it.
  window = nullptr;
  update_navigator(0);
  EXPECT_NE(navigatorWindow(), nullptr);
}

TEST_F(Palettes, TheNavigatorShowsTheShippedTips) {
  update_navigator(0);
  // Taken once and used throughout: stepping through the tips changes the texts in this same
  // window.
  WindowHandle *navigator = navigatorWindow();
  ASSERT_NE(navigator, nullptr);
  auto text = [navigator](uint16_t id) {
    const auto *shown = reinterpret_cast<const char *>(TV_GetReqObjAttr(navigator, id, CTRLATTR_String));
    return std::string(shown ? shown : "");
  };
  sendwinmsg(navigator, WINMSG_CONTROL, 23, 0, 0);
  EXPECT_EQ(text(36), "5 of 5") << "back from the first tip: the last; " << text(10);
  EXPECT_NE(text(10).find("plus sign"), std::string::npos) << text(10);
  // From the last tip this wraps round to the first; control 24 below then goes on to the second.
  sendwinmsg(navigator, WINMSG_CONTROL, 34, 0, 0);
  EXPECT_EQ(text(36), "1 of 5");
  sendwinmsg(navigator, WINMSG_CONTROL, 24, 0, 0);
  EXPECT_EQ(text(36), "2 of 5");
}

}  // namespace

// ------------------------------------------------------------ the script palette

namespace {

using talvenor::vlm::windows::scriptpaletteWindow;

// Button 2 plays, 3 records, and 4 is enabled only while one of them has something going on to act
// upon, here the recording.
TEST_F(Palettes, WhileRecordingPlayIsDisabledAndRecordOn) {
  ASSERT_NE(scriptpaletteWindow(), nullptr) << "the preferences open the script palette at start-up";
  auto button = [](uint16_t id, uint32_t tag) { return TV_GetReqObjAttr(scriptpaletteWindow(), id, tag); };
  update_scriptpalette_buttons();
  EXPECT_EQ(button(2, CTRLATTR_Disabled), 1u) << "no row is current";
  EXPECT_EQ(button(3, CTRLATTR_Disabled), 0u);
  EXPECT_EQ(button(4, CTRLATTR_Disabled), 1u);
  // The buttons are checked after this without another update call, so the click itself has to
  // bring them up to date.
  sendwinmsg(scriptpaletteWindow(), WINMSG_CONTROL, 3, 0, 0);
  EXPECT_TRUE(TV_GetAppAttr(vlmApp, APPATTR_RecordMacro)) << "the record button starts recording";
  EXPECT_EQ(button(2, CTRLATTR_Disabled), 1u);
  EXPECT_EQ(button(3, CTRLATTR_State), 1u);
  EXPECT_EQ(button(3, CTRLATTR_Disabled), 0u);
  EXPECT_EQ(button(4, CTRLATTR_Disabled), 0u);
  TV_SetAppAttr(vlmApp, APPATTR_RecordMacro, 0, TAG_END);
  // The flag is set by hand in place of running a script. It is cleared again before the next
  // command is run.
  gd->scriptrunning = 1;
  update_scriptpalette_buttons();
  EXPECT_EQ(button(2, CTRLATTR_State), 1u);
  EXPECT_EQ(button(3, CTRLATTR_Disabled), 1u) << "while a script plays, recording cannot start";
  gd->scriptrunning = 0;
  EXPECT_EQ(run("SCRIPTPALETTE TOGGLE"), 1);
  EXPECT_EQ(scriptpaletteWindow(), nullptr);
}

// The rows follow the order of gd->scripts, counted from 0. The new script is added at the tail,
// so its row is count - 1.
TEST_F(Palettes, TheScriptsMenuDeletesTheScriptOfTheCurrentRow) {
  ASSERT_NE(scriptpaletteWindow(), nullptr);
  ScriptRecord *script = talvenor::vlm::newScript("Beep");
  ASSERT_NE(script, nullptr);
  TV_AddNodeTail(gd->scripts, script);
  refresh_scriptpalette();
  const int32_t count = TV_CountNodes(gd->scripts);
  TV_SetReqObjAttr(scriptpaletteWindow(), 1, CTRLATTR_Current, static_cast<uintptr_t>(count - 1), TAG_END);
  // Cleared so that the bits checked below can only come from the deletion.
  RefreshFlags = 0;
  sendwinmsg(scriptpaletteWindow(), WINMSG_CONTROL, 50, 2, 0);
  EXPECT_EQ(TV_CountNodes(gd->scripts), count - 1);
  // The deleted script's pointer is only compared here, never followed.
  for (void *node = TV_FirstNode(gd->scripts); node; node = TV_NextNode(node)) EXPECT_NE(node, script);
  EXPECT_EQ(RefreshFlags & 0x2000100u, 0x2000100u) << "the Scripts menu and the palette are refreshed";
  // With no row current the entries that need a script do nothing.
  TV_SetReqObjAttr(scriptpaletteWindow(), 1, CTRLATTR_Current, static_cast<uintptr_t>(-1), TAG_END);
  // Delete, entry 2, is among these: with Current at -1 it must not fall back on some other row,
  // so the count stays the same.
  for (uintptr_t entry : {1u, 2u, 9u}) sendwinmsg(scriptpaletteWindow(), WINMSG_CONTROL, 50, entry, 0);
  EXPECT_EQ(TV_CountNodes(gd->scripts), count - 1);
}

}  // namespace
