// The view page of the preferences dialog, driven through its maker and its
// event function in a requester of the test's own that hosts it as the
// dialog does (its pane 100): what the controls show of the view defaults,
// what they give back, the SETVIEWDEFAULTS line the page issues and what
// that line sets when it runs; the RGB editor its colour buttons open, and
// the swatches it paints.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "TalvenorApp_testing.h"
#include "common/global.h"
#include "prefs/prefs.h"
#include "prefs/prefs_internal.h"
#include "tests/program_fixture.h"
#include "tests/recording_fixture.h"
#include "tests/requester_fixture.h"

namespace viewpage_test {
namespace {

namespace driver = talvenor::host::test;
namespace host = talvenor::host;

constexpr uint16_t kHostRequester = 900, kEditor = 3124;
constexpr uint16_t kScalePopup = 110, kScaleField = 111;

// The dialog as far as a page sees it: the pane that hosts the page, and
// the buttons that end it.
constexpr char kHost[] = R"(
REQUESTER #900 L:Preferences NOSIZE NOCENTER
VBOX
 PARENT #100
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END
)";

// The swatches, by the colour they show.
struct Swatch {
  uint16_t swatch, button;
  uint8_t (GlobalData::*field)[3];
  const char *keyword;
};
const Swatch kSwatches[] = {
    {148, 149, &GlobalData::pageshadowcolor, "PAGESHADOWCOLOR"},
    {146, 147, &GlobalData::pasteboardcolor, "PASTEBOARDCOLOR"},
    {140, 141, &GlobalData::gridcolor, "GRIDCOLOR"},
    {142, 143, &GlobalData::pageguidecolor, "PAGEGUIDECOLOR"},
    {144, 145, &GlobalData::rulerguidecolor, "RULERGUIDECOLOR"},
    {152, 153, &GlobalData::invisiblecolor, "INVISIBLECOLOR"},
    {154, 155, &GlobalData::columnoutlinecolor, "COLUMNOUTLINECOLOR"},
};

void setColour(uint8_t (GlobalData::*field)[3], uint32_t rgb) {
  uint8_t *colour = gd->*field;
  colour[0] = static_cast<uint8_t>(rgb >> 16);
  colour[1] = static_cast<uint8_t>(rgb >> 8);
  colour[2] = static_cast<uint8_t>(rgb);
}

uint32_t colourOf(uint8_t (GlobalData::*field)[3]) {
  const uint8_t *colour = gd->*field;
  return uint32_t{colour[0]} << 16 | uint32_t{colour[1]} << 8 | colour[2];
}

std::string textOf(WindowHandle *requester, uint16_t id) {
  const auto *text = reinterpret_cast<const char *>(TV_GetReqObjAttr(requester, id, CTRLATTR_String));
  return text ? text : "";
}

intptr_t attrOf(WindowHandle *requester, uint16_t id, uint32_t tag) {
  return static_cast<intptr_t>(TV_GetReqObjAttr(requester, id, tag));
}

// The words of a line from `keyword` on, `count` of them.
std::string wordsAfter(const std::string &line, const std::string &keyword, int count) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  const auto at = std::find(words.begin(), words.end(), keyword);
  std::string found;
  for (auto word = at; word != words.end() && word - at < count; ++word) found += (found.empty() ? "" : " ") + *word;
  return found;
}

// A control's pixel at its own (x, y), 0xRRGGBB; a negative place counts
// from the far edge.
uint32_t pixelOf(WindowHandle *requester, uint16_t id, int32_t x, int32_t y) {
  CtrlHandle *control = getcontrol(static_cast<CtrlHandle *>(requester->maintree), id);
  if (!control) return 0xFF000000u;
  auto *view = static_cast<host::View *>(control->view);
  const host::Rect frame = host::ViewFrame(view);
  if (x < 0) x += frame.width;
  if (y < 0) y += frame.height;
  return driver::ReadPixel(host::ViewWindow(view), frame.x + x, frame.y + y) & 0xFFFFFFu;
}

class ViewPage : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    writeFile(path("Host.rsc"), kHost);
    resources = RSRC_CreateRsrcHandle(vlmApp, path("Host.rsc").c_str());
    ASSERT_NE(resources, nullptr);
    parent = TV_CreateRequesterRH(vlmApp, resources, kHostRequester);
    ASSERT_NE(parent, nullptr);
  }

  void TearDown() override {
    TV_TestSetRequesterHook(nullptr, nullptr);
    if (page && installed) send(PREFPAGE_REMOVE, 0);
    if (page) {
      EXPECT_EQ(page->event(PREFPAGE_FREE, page, nullptr), 1);
    }
    if (parent) TV_FreeRequester(parent);
    RSRC_DestroyRsrcHandle(resources);
    ProgramTest::TearDown();
  }

  int32_t send(uint32_t event, uintptr_t data) {
    const TagItem tags[] = {{PREFPAGE_TAG, data}, {TAG_END, 0}};
    return page->event(event, page, tags);
  }

  // The page made from the preferences as they are, and shown.
  void make() {
    page = create_view_prefs(parent);
    ASSERT_NE(page, nullptr);
    EXPECT_STREQ(page->title, "View");
    EXPECT_EQ(page->parent, parent);
    ASSERT_NE(page->subrequester, nullptr);
    install();
  }

  void install() {
    EXPECT_EQ(page->event(PREFPAGE_INSTALL, page, nullptr), 1);
    installed = true;
  }

  void remove() {
    EXPECT_EQ(page->event(PREFPAGE_REMOVE, page, nullptr), 1);
    installed = false;
  }

  WindowHandle *controls() const { return page->subrequester; }

  // A control's event as the dialog hands it to the page.
  void control(uint16_t id, uintptr_t data = 0) {
    WinMsg message{};
    message.window = parent;
    message.type = WINMSG_CONTROL;
    message.id = id;
    message.data = data;
    EXPECT_EQ(send(PREFPAGE_CALLBACK, reinterpret_cast<uintptr_t>(&message)), 0);
  }

  // The lines the page's accept issues (it is removed first, as the dialog
  // does), each run as it is issued.
  std::vector<std::string> accept(bool save) {
    if (installed) remove();
    EXPECT_EQ(run("StartRecording"), 1);
    EXPECT_EQ(send(PREFPAGE_ACCEPT, save ? 1 : 0), 1);
    return recordedCommands();
  }

  std::string acceptedLine() {
    const std::vector<std::string> lines = accept(false);
    EXPECT_EQ(lines.size(), 1u) << joinedLines(lines);
    return lines.empty() ? "" : lines.front();
  }

  // The page as a dialog shows it: the host open, its messages handed to
  // the page, every pending draw done; `drawn` counts the swatches drawn.
  void show() {
    TV_StartRequester(parent, forward, reinterpret_cast<uintptr_t>(this));
    driver::RunUntilIdle();
  }

  static int32_t forward(WinMsg *message) {
    auto *test = reinterpret_cast<ViewPage *>(message->userdata);
    if (message->type == WINMSG_DRAWCONTROL) ++test->drawn;
    if (message->type == WINMSG_CONTROL || message->type == WINMSG_REFRESH || message->type == WINMSG_OPEN ||
        message->type == WINMSG_DRAWCONTROL)
      test->send(PREFPAGE_CALLBACK, reinterpret_cast<uintptr_t>(message));
    return 0;
  }

  RsrcHandle *resources = nullptr;
  WindowHandle *parent = nullptr;
  PreferencePage *page = nullptr;
  bool installed = false;
  int32_t drawn = 0;
};

// ------------------------------------------------------------------ scale

// Each stored scale opens the pop-up at its position; the field holds the
// page's own value and is usable only at the last position.
TEST_F(ViewPage, TheStoredScaleChoosesThePopupPosition) {
  struct Case {
    uint16_t code, value;
    intptr_t position;
  } cases[] = {
      {0, 1170, 0},  {1, 1170, 1},  {2, 1170, 1},  {3, 1170, 2},  {4, 1170, 2},  {5, 1170, 2},
      {6, 1170, 2},  {7, 1170, 3},  {8, 1170, 4},  {9, 1170, 5},  {10, 1170, 5}, {11, 1170, 6},
      {12, 1170, 7}, {13, 1000, 0}, {13, 2000, 6}, {13, 4000, 7}, {13, 250, 3},  {13, 500, 4},
      {13, 750, 5},  {13, 1170, 8}, {13, 1500, 8}, {13, 10, 8},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " " + std::to_string(c.value));
    gd->viewscalemode = c.code;
    gd->viewscale = c.value;
    make();
    EXPECT_EQ(attrOf(controls(), kScalePopup, CTRLATTR_Current), c.position);
    char expected[TV_CTOA_SIZE];
    TV_DtoA(c.value, 10, "%", expected);
    EXPECT_EQ(textOf(controls(), kScaleField), expected);
    EXPECT_EQ(attrOf(controls(), kScaleField, CTRLATTR_Disabled) != 0, c.position != 8);
    for (uint16_t spare : {112, 113}) EXPECT_NE(attrOf(controls(), spare, CTRLATTR_Hidden), 0) << spare;
    remove();
    EXPECT_EQ(page->event(PREFPAGE_FREE, page, nullptr), 1);
    page = nullptr;
  }
}

// Each pop-up position (and a typed value at the last) is issued as its
// SCALE word, and the line run gives the view defaults that zoom.
TEST_F(ViewPage, EachPopupPositionIsIssuedAndRunsToItsZoom) {
  struct Case {
    intptr_t position;
    const char *typed;
    const char *word;
    uint16_t mode, value;  // value 0: not looked at
  } cases[] = {
      {0, nullptr, "100%", 13, 1000}, {1, nullptr, "FULLPAGE", 1, 0},   {2, nullptr, "FULLPAGEWIDTH", 3, 0},
      {3, nullptr, "25%", 7, 250},    {4, nullptr, "50%", 8, 500},      {5, nullptr, "75%", 9, 750},
      {6, nullptr, "200%", 11, 2000}, {7, nullptr, "400%", 12, 4000},   {8, "117%", "117%", 13, 1170},
      {8, "150", "150%", 10, 1500},   {8, "5", "5%", 13, 50},           {8, "0.5%", "1%", 13, 10},
      {8, "nothing", "1%", 13, 10},   {8, "99999", "3000%", 13, 30000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.position) + (c.typed ? std::string(" ") + c.typed : ""));
    gd->viewscalemode = 1;
    gd->viewscale = 1170;
    make();
    TV_SetReqObjAttr(controls(), kScalePopup, CTRLATTR_Current, c.position, TAG_END);
    if (c.typed) TV_SetReqObjAttr(controls(), kScaleField, CTRLATTR_String, c.typed, TAG_END);
    const std::string line = acceptedLine();
    EXPECT_EQ(wordsAfter(line, "SCALE", 2), std::string("SCALE ") + c.word);
    EXPECT_EQ(error(), 0u) << errorText();
    EXPECT_EQ(gd->viewscalemode, c.mode);
    if (c.value) {
      EXPECT_EQ(gd->viewscale, c.value);
    }
    EXPECT_EQ(page->event(PREFPAGE_FREE, page, nullptr), 1);
    page = nullptr;
  }
}

// A stored code the pop-up cannot show is accepted as the one it shows:
// the pasteboard fits as page fits, 150 % as 75 %, a value of 200 % as
// the fixed zoom.
TEST_F(ViewPage, AStoredScaleIsAcceptedAsThePopupShowsIt) {
  struct Case {
    uint16_t code, value;
    const char *word;
    uint16_t mode;
  } cases[] = {
      {2, 1170, "FULLPAGE", 1}, {4, 1170, "FULLPAGEWIDTH", 3}, {6, 1170, "FULLPAGEWIDTH", 3},
      {10, 1170, "75%", 9},     {13, 2000, "200%", 11},        {13, 1170, "117%", 13},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " " + std::to_string(c.value));
    gd->viewscalemode = c.code;
    gd->viewscale = c.value;
    make();
    EXPECT_EQ(wordsAfter(acceptedLine(), "SCALE", 2), std::string("SCALE ") + c.word);
    EXPECT_EQ(gd->viewscalemode, c.mode);
    EXPECT_EQ(page->event(PREFPAGE_FREE, page, nullptr), 1);
    page = nullptr;
  }
}

// Choosing a zoom writes it into the field at once and leaves the field
// shut; choosing the last position opens the field and leaves its text.
TEST_F(ViewPage, ChoosingAZoomWritesItIntoTheField) {
  gd->viewscalemode = 13;
  gd->viewscale = 1170;
  make();
  struct Choice {
    intptr_t position;
    const char *text;
    bool enabled;
  } choices[] = {{3, "25%", false}, {8, "25%", true},   {7, "400%", false}, {1, "100%", false},
                 {5, "75%", false}, {6, "200%", false}, {8, "200%", true},  {0, "100%", false}};
  for (const Choice &step : choices) {
    SCOPED_TRACE(step.position);
    TV_SetReqObjAttr(controls(), kScalePopup, CTRLATTR_Current, step.position, TAG_END);
    control(kScalePopup, static_cast<uintptr_t>(step.position));
    EXPECT_EQ(textOf(controls(), kScaleField), step.text);
    EXPECT_EQ(attrOf(controls(), kScaleField, CTRLATTR_Disabled) == 0, step.enabled);
  }
  // As a person chooses it: the pop-up's menu, through the host.
  show();
  ASSERT_TRUE(choosePopupItem(parent, kScalePopup, 3));
  EXPECT_EQ(textOf(controls(), kScaleField), "25%");
  ASSERT_TRUE(choosePopupItem(parent, kScalePopup, 8));
  EXPECT_EQ(textOf(controls(), kScaleField), "25%");
  EXPECT_EQ(attrOf(controls(), kScaleField, CTRLATTR_Disabled), 0);
  TV_SetReqObjAttr(controls(), kScaleField, CTRLATTR_String, "33%", TAG_END);
  EXPECT_EQ(wordsAfter(acceptedLine(), "SCALE", 2), "SCALE 33%");
  EXPECT_EQ(gd->viewscale, 330);
}

// ------------------------------------------------------- checks and pop-ups

// Each switch shows its bit, and gives back what the control holds, both
// ways, as the word of its keyword.
TEST_F(ViewPage, EachSwitchShowsItsBitAndIssuesIt) {
  struct Case {
    uint16_t id;
    bool modes;
    uint32_t bit;
    const char *keyword, *on, *off;
    intptr_t onState;  // the control's value with the bit set
    uint32_t attribute;
  } cases[] = {
      {121, true, WINMODE_GRID, "GRID", "SHOW", "HIDE", 1, CTRLATTR_State},
      {122, true, WINMODE_SNAPTOGRID, "SNAPTOGRID", "ON", "OFF", 1, CTRLATTR_State},
      {123, true, WINMODE_GUIDES, "GUIDES", "SHOW", "HIDE", 1, CTRLATTR_State},
      {124, true, WINMODE_SNAPTOGUIDES, "SNAPTOGUIDES", "ON", "OFF", 1, CTRLATTR_State},
      {125, true, WINMODE_RULER, "RULER", "SHOW", "HIDE", 1, CTRLATTR_State},
      {126, false, VIEW_PICTURES, "PICTURES", "SHOW", "HIDE", 1, CTRLATTR_State},
      {127, false, VIEW_DRAWINGS, "DRAWINGS", "SHOW", "HIDE", 1, CTRLATTR_State},
      {128, false, VIEW_OUTLINE, "OUTLINE", "SHOW", "HIDE", 1, CTRLATTR_State},
      {129, false, VIEW_TEXTLINKS, "TEXTLINKS", "SHOW", "HIDE", 1, CTRLATTR_State},
      {130, false, VIEW_INVISIBLES, "INVISIBLES", "SHOW", "HIDE", 1, CTRLATTR_State},
      {150, false, VIEW_WIREFRAME, "WIREFRAME", "SHOW", "HIDE", 1, CTRLATTR_State},
      {160, false, VIEW_GRIDINFRONT, "DISPLAYGRID", "INFRONT", "INBACK", 0, CTRLATTR_Current},
      {161, false, VIEW_GUIDESINFRONT, "DISPLAYGUIDES", "INFRONT", "INBACK", 0, CTRLATTR_Current},
  };
  const intptr_t offState[] = {0, 1};  // a check box, a pop-up
  for (const Case &c : cases) {
    for (bool on : {true, false}) {
      SCOPED_TRACE(std::string(c.keyword) + (on ? " on" : " off"));
      uint32_t &bits = c.modes ? gd->newwindowmodes : gd->viewflags;
      bits = on ? bits | c.bit : bits & ~c.bit;
      const uint32_t others = bits & ~c.bit;
      const intptr_t off = offState[c.attribute == CTRLATTR_Current];
      make();
      EXPECT_EQ(attrOf(controls(), c.id, c.attribute), on ? c.onState : off);
      // The person turns it over.
      TV_SetReqObjAttr(controls(), c.id, c.attribute, on ? off : c.onState, TAG_END);
      const std::string line = acceptedLine();
      EXPECT_EQ(wordsAfter(line, c.keyword, 2), std::string(c.keyword) + " " + (on ? c.off : c.on)) << line;
      EXPECT_EQ(bits & c.bit, on ? 0u : c.bit);
      EXPECT_EQ(bits & ~c.bit, others) << "the other switches stay";
      EXPECT_EQ(page->event(PREFPAGE_FREE, page, nullptr), 1);
      page = nullptr;
    }
  }
}

// ------------------------------------------------------------ the line

// With the defaults, untouched: the whole line, and with the save flag the
// same line ending in SAVE, which writes the settings file.
TEST_F(ViewPage, TheDefaultsAreIssuedAsOneLine) {
  const std::string expected =
      "SETVIEWDEFAULTS SCALE FULLPAGE GRID SHOW SNAPTOGRID ON DISPLAYGRID INBACK GUIDES SHOW SNAPTOGUIDES ON "
      "DISPLAYGUIDES INBACK RULER SHOW PICTURES SHOW DRAWINGS SHOW OUTLINE SHOW TEXTLINKS HIDE INVISIBLES HIDE "
      "WIREFRAME HIDE PAGECOLOR 255 255 255 PAGEBORDERCOLOR 0 0 0 PAGESHADOWCOLOR 170 170 170 PASTEBOARDCOLOR 230 "
      "230 230 GRIDCOLOR 0 0 0 PAGEGUIDECOLOR 0 255 255 RULERGUIDECOLOR 255 0 255 INVISIBLECOLOR 0 0 255 "
      "COLUMNOUTLINECOLOR 192 192 192";
  const std::string settings = preferencesFile("Vellumet5");
  const auto stored = [&] {
    std::ifstream in(settings);
    std::stringstream text;
    text << in.rdbuf();
    return text.str().find("SETVIEWDEFAULTS") != std::string::npos;
  };
  make();
  EXPECT_EQ(accept(false), std::vector<std::string>{expected});
  EXPECT_FALSE(stored()) << "without SAVE the file is not written";
  EXPECT_EQ(accept(true), std::vector<std::string>{expected + " SAVE"});
  EXPECT_TRUE(stored()) << settings;
  // Without the save flag's tag the page issues nothing.
  EXPECT_EQ(run("StartRecording"), 1);
  EXPECT_EQ(page->event(PREFPAGE_ACCEPT, page, nullptr), 0);
  EXPECT_TRUE(recordedCommands().empty());
}

// What the page holds, changed through its controls, is what the line sets
// when it runs; a page made again shows it.
TEST_F(ViewPage, TheIssuedLineSetsThePreferences) {
  make();
  TV_SetReqObjAttr(controls(), 121, CTRLATTR_State, 0, TAG_END);
  TV_SetReqObjAttr(controls(), 150, CTRLATTR_State, 1, TAG_END);
  TV_SetReqObjAttr(controls(), 161, CTRLATTR_Current, 0, TAG_END);
  TV_SetReqObjAttr(controls(), kScalePopup, CTRLATTR_Current, 4, TAG_END);
  control(kScalePopup, 4);
  const std::string line = acceptedLine();
  EXPECT_EQ(error(), 0u) << errorText();
  EXPECT_EQ(gd->newwindowmodes & (WINMODE_GRID | WINMODE_RULER), WINMODE_RULER);
  EXPECT_EQ(gd->viewflags & (VIEW_WIREFRAME | VIEW_GUIDESINFRONT | VIEW_GRIDINFRONT),
            VIEW_WIREFRAME | VIEW_GUIDESINFRONT);
  EXPECT_EQ(gd->viewscalemode, 8);
  EXPECT_EQ(gd->viewscale, 500);
  EXPECT_EQ(page->event(PREFPAGE_FREE, page, nullptr), 1);
  page = nullptr;
  make();
  EXPECT_EQ(attrOf(controls(), 121, CTRLATTR_State), 0);
  EXPECT_EQ(attrOf(controls(), 150, CTRLATTR_State), 1);
  EXPECT_EQ(attrOf(controls(), 161, CTRLATTR_Current), 0);
  EXPECT_EQ(attrOf(controls(), kScalePopup, CTRLATTR_Current), 4);
  EXPECT_EQ(acceptedLine(), line) << "the same values issue the same line";
}

// The page and page-border colours, which the page does not show, go out
// as they came in, and so does every colour when the page is never shown.
TEST_F(ViewPage, ColoursWithoutASwatchAreIssuedUnchanged) {
  setColour(&GlobalData::pagecolor, 0x123456);
  setColour(&GlobalData::pagebordercolor, 0xFEDCBA);
  setColour(&GlobalData::gridcolor, 0x0A0B0C);
  page = create_view_prefs(parent);
  ASSERT_NE(page, nullptr);
  const std::string line = acceptedLine();
  EXPECT_EQ(wordsAfter(line, "PAGECOLOR", 4), "PAGECOLOR 18 52 86");
  EXPECT_EQ(wordsAfter(line, "PAGEBORDERCOLOR", 4), "PAGEBORDERCOLOR 254 220 186");
  EXPECT_EQ(wordsAfter(line, "GRIDCOLOR", 4), "GRIDCOLOR 10 11 12");
  EXPECT_EQ(colourOf(&GlobalData::pagecolor), 0x123456u);
  EXPECT_EQ(colourOf(&GlobalData::pagebordercolor), 0xFEDCBAu);
}

// ------------------------------------------------------------ the editor

// Numbers typed into the editor are taken as 0 to 255 (their 16-bit form),
// the arrows step the slider before them, the slider its number; OK gives
// the colour to the page and the line.
TEST_F(ViewPage, TheEditorKeepsEachNumberWithinAByte) {
  struct Typed {
    const char *text, *shown;
  } typed[] = {{"300", "255"}, {"-5", "0"}, {"128", "128"}, {"70000", "255"},
               {"65535", "0"}, {"x", "0"},  {"255", "255"}};
  make();
  for (const Typed &t : typed) {
    SCOPED_TRACE(t.text);
    RequesterUser user;
    user.parts[kEditor] = [&](WindowHandle *editor) {
      TV_SetReqObjAttr(editor, 12, CTRLATTR_String, t.text, TAG_END);
      sendwinmsg(editor, WINMSG_CONTROL, 12, CTRLTEXT_CHANGED, 0);
      EXPECT_EQ(textOf(editor, 12), t.text) << "a key alone changes nothing";
      sendwinmsg(editor, WINMSG_CONTROL, 12, CTRLTEXT_RETURN, 0);
      EXPECT_EQ(textOf(editor, 12), t.shown);
      EXPECT_EQ(std::to_string(attrOf(editor, 10, CTRLATTR_Current)), t.shown);
      clickRequesterControl(editor, 1);
    };
    TV_TestSetRequesterHook(answerRequester, &user);
    control(141);
    TV_TestSetRequesterHook(nullptr, nullptr);
    EXPECT_EQ(user.opened, std::vector<uint16_t>{kEditor});
    EXPECT_EQ(wordsAfter(acceptedLine(), "GRIDCOLOR", 4), std::string("GRIDCOLOR ") + t.shown + " 0 0");
    install();
  }
}

TEST_F(ViewPage, TheEditorsArrowsAndSlidersMoveTheNumbers) {
  setColour(&GlobalData::rulerguidecolor, 0x00FF80);
  make();
  RequesterUser user;
  user.parts[kEditor] = [&](WindowHandle *editor) {
    EXPECT_EQ(attrOf(editor, 10, CTRLATTR_Current), 0);
    EXPECT_EQ(textOf(editor, 15), "255");
    EXPECT_EQ(textOf(editor, 18), "128");
    sendwinmsg(editor, WINMSG_CONTROL, 17, CTRLARROW_INCREMENT, 0);  // the lower arrow
    EXPECT_EQ(textOf(editor, 18), "127");
    sendwinmsg(editor, WINMSG_CONTROL, 17, CTRLARROW_DECREMENT, 0);  // the upper arrow
    sendwinmsg(editor, WINMSG_CONTROL, 17, CTRLARROW_DECREMENT, 0);
    EXPECT_EQ(textOf(editor, 18), "129");
    EXPECT_EQ(attrOf(editor, 16, CTRLATTR_Current), 129);
    sendwinmsg(editor, WINMSG_CONTROL, 14, CTRLARROW_DECREMENT, 0);
    EXPECT_EQ(textOf(editor, 15), "255") << "no step past the top";
    sendwinmsg(editor, WINMSG_CONTROL, 11, CTRLARROW_INCREMENT, 0);
    EXPECT_EQ(textOf(editor, 12), "0") << "none below the bottom";
    TV_SetReqObjAttr(editor, 10, CTRLATTR_Current, 77, TAG_END);
    sendwinmsg(editor, WINMSG_CONTROL, 10, 77, SLIDER_FINISH);
    EXPECT_EQ(textOf(editor, 12), "77");
    // Typed but not entered: OK takes what the field shows.
    TV_SetReqObjAttr(editor, 15, CTRLATTR_String, "100", TAG_END);
    clickRequesterControl(editor, 1);
  };
  TV_TestSetRequesterHook(answerRequester, &user);
  control(145);
  TV_TestSetRequesterHook(nullptr, nullptr);
  EXPECT_EQ(user.opened, std::vector<uint16_t>{kEditor});
  EXPECT_EQ(wordsAfter(acceptedLine(), "RULERGUIDECOLOR", 4), "RULERGUIDECOLOR 77 100 129");
  EXPECT_EQ(colourOf(&GlobalData::rulerguidecolor), 0x4D6481u);
}

// ------------------------------------------------------------ the swatches

// Each swatch shows its colour 2 pixels in from its edges, and the edge
// keeps the control's own colour.
TEST_F(ViewPage, EachSwatchShowsItsColourInsetByTwoPixels) {
  const uint32_t colours[] = {0xC00000, 0x00A000, 0x0000B0, 0x808000, 0x800080, 0x008080, 0x402010};
  for (size_t i = 0; i < std::size(kSwatches); ++i) setColour(kSwatches[i].field, colours[i]);
  make();
  show();
  for (size_t i = 0; i < std::size(kSwatches); ++i) {
    const uint16_t id = kSwatches[i].swatch;
    SCOPED_TRACE(kSwatches[i].keyword);
    for (auto [x, y] : {std::pair{2, 2}, {-3, -3}, {2, -3}, {-3, 2}, {10, 8}})
      EXPECT_EQ(pixelOf(parent, id, x, y), colours[i]) << x << "," << y;
    for (auto [x, y] : {std::pair{1, 1}, {-2, -2}, {0, 5}, {5, -1}})
      EXPECT_NE(pixelOf(parent, id, x, y), colours[i]) << x << "," << y;
  }
}

// A colour confirmed in the editor is painted at once; one cancelled
// changes nothing and paints nothing.
TEST_F(ViewPage, TheEditorRepaintsOnlyWhenConfirmed) {
  setColour(&GlobalData::pasteboardcolor, 0x102030);
  make();
  show();
  ASSERT_EQ(pixelOf(parent, 146, 5, 5), 0x102030u);
  for (bool confirm : {false, true}) {
    SCOPED_TRACE(confirm ? "OK" : "Cancel");
    RequesterUser user;
    user.parts[kEditor] = [&](WindowHandle *editor) {
      TV_SetReqObjAttr(editor, 12, CTRLATTR_String, "250", TAG_END);
      sendwinmsg(editor, WINMSG_CONTROL, 12, CTRLTEXT_RETURN, 0);
      clickRequesterControl(editor, confirm ? 1 : 2);
    };
    drawn = 0;
    TV_TestSetRequesterHook(answerRequester, &user);
    control(147);
    TV_TestSetRequesterHook(nullptr, nullptr);
    driver::RunUntilIdle();
    if (confirm) {
      EXPECT_GE(drawn, 7) << "every swatch is drawn again";
      EXPECT_EQ(pixelOf(parent, 146, 5, 5), 0xFA2030u);
    } else {
      EXPECT_EQ(drawn, 0) << "nothing is drawn again";
      EXPECT_EQ(pixelOf(parent, 146, 5, 5), 0x102030u);
      EXPECT_EQ(wordsAfter(acceptedLine(), "PASTEBOARDCOLOR", 4), "PASTEBOARDCOLOR 16 32 48");
      install();
      driver::RunUntilIdle();
    }
  }
}

}  // namespace
}  // namespace viewpage_test
