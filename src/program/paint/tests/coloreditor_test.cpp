// The colour editor and the colour styles dialog on the no-display backend,
// answered as a person answers them: pop-up choices, arrows, typing and
// buttons; the colour each leaves and the command lines the styles record.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "TalvenorApp_testing.h"
#include "Vellumet_testing.h"
#include "common/common.h"
#include "common/global.h"
#include "paint/paint.h"
#include "styles/styles.h"
#include "tests/fsd_fixture.h"
#include "tests/object_fixture.h"
#include "tests/recording_fixture.h"
#include "tests/requester_fixture.h"
#include "windows/windows.h"

namespace coloreditor_test {
namespace {

namespace driver = talvenor::host::test;
namespace host = talvenor::host;
using talvenor::vlm::setName;

// These are requester ids, and the tests key user.parts by them. Control numbers are bare literals
// below. In the editor, 1 accepts, 2 cancels, 10 is the name, 12 the model pop-up, 13 the spot
// box, 15 the tint and 30 the swatch. In the styles dialog, 10 is the list, 5 New, 6 Edit, 7
// Delete, 8 Append, 11 Save and 2 closes it.
constexpr uint16_t kEditor = 1074, kStyles = 3086;

// ------------------------------------------------------------ the user

void clickAt(WindowHandle *requester, uint16_t id, double down = 0.5) {
  // A failed ASSERT in a helper returns from the helper alone, so the calling test goes on and may
  // report further failures after this one.
  CtrlHandle *control = requesterControl(requester, id);
  ASSERT_NE(control, nullptr) << "control " << id;
  auto *view = static_cast<host::View *>(control->view);
  const host::Rect frame = host::ViewFrame(view);
  // The click lands at the middle of the width and at the fraction down of the height. On an arrow
  // control 0.25 hits the up half and 0.75 the down half: with a height of 20 those are 5 and 15
  // pixels below the top edge.
  driver::Click(host::ViewWindow(view), frame.x + frame.width / 2, frame.y + static_cast<int32_t>(frame.height * down),
                host::kButtonPrimary, 1, 0);
  // Pending events are run before returning, so the caller can read the effect of the click at
  // once.
  driver::RunUntilIdle();
}

void choose(WindowHandle *requester, uint16_t id, int32_t position) {
  ASSERT_TRUE(choosePopupItem(requester, id, position)) << "pop-up " << id;
}

// The field emptied, then the text typed into it key by key.
void typeInto(WindowHandle *requester, uint16_t id, const char *text) {
  // The order matters. The old text is removed first so that the typed text replaces it, and the
  // click then puts the focus in the field, because TypeText sends its keys to the window and not
  // to a control.
  TV_SetReqObjAttr(requester, id, CTRLATTR_String, "", TAG_END);
  clickAt(requester, id);
  driver::TypeText(static_cast<host::Window *>(requester->hostwindow), text, 0);
  driver::RunUntilIdle();
}

std::string textOf(WindowHandle *requester, uint16_t id) {
  // The attribute is a character pointer passed as an integer. A null one is turned into an empty
  // string, since building a std::string from null is undefined.
  const auto *text = reinterpret_cast<const char *>(TV_GetReqObjAttr(requester, id, CTRLATTR_String));
  return text ? text : "";
}

intptr_t attrOf(WindowHandle *requester, uint16_t id, uint32_t attribute) {
  return static_cast<intptr_t>(TV_GetReqObjAttr(requester, id, attribute));
}

// A control event sent to the dialog's callback, as the control sends it.
void sendControl(WindowHandle *requester, uint16_t id, int32_t (*callback)(WinMsg *), uintptr_t data = 0) {
  // The callback is called directly, with no click and no event loop. Tests use this after setting
  // a list's selection by attribute, to make the dialog act on the new selection. The user data is
  // taken from the window so that the callback finds the same state as in a real event.
  WinMsg message{};
  message.window = requester;
  message.type = WINMSG_CONTROL;
  message.id = id;
  message.data = data;
  message.userdata = TV_GetWindowAttr(requester, WINATTR_UserData);
  callback(&message);
}

// The swatch's middle pixel as 0xRRGGBB.
uint32_t swatchOf(WindowHandle *requester) {
  CtrlHandle *control = requesterControl(requester, 30);
  // The result for a missing control has its top byte set, which the mask below removes from real
  // pixels, so it cannot be mistaken for a colour.
  if (!control) return 0xFFFFFFFFu;
  auto *view = static_cast<host::View *>(control->view);
  const host::Rect frame = host::ViewFrame(view);
  return driver::ReadPixel(host::ViewWindow(view), frame.x + frame.width / 2, frame.y + frame.height / 2) & 0xFFFFFFu;
}

using User = RequesterUser;
// The hook that plays the user. It is installed with a User as its data and runs the part stored
// under the id of the requester that opened; User::opened lists those ids in order.
constexpr auto answer = answerRequester;

// Components are in ten-thousandths, so 10000 is 100 %. The defaults are filled in first and then
// partly overwritten; the other way round they would wipe the colour. The flags are set to
// FSCOLOR_DEFINED alone, which leaves the colour without FSCOLOR_NAMED.
ColorEdit cmykColor(int32_t c, int32_t m, int32_t y, int32_t k) {
  ColorEdit color{};
  VLM_DefaultColorEdit(&color);
  color.flags = FSCOLOR_DEFINED;
  color.model = FSMODEL_CMYK;
  const int32_t values[4] = {c, m, y, k};
  for (int i = 0; i < 4; ++i) {
    color.values.components[i] = values[i];
    // The process equivalent mirrors the components, as fits an untinted CMYK colour. A test that
    // changes the model or the tint afterwards must set process itself where it matters.
    color.process[i] = static_cast<uint16_t>(values[i]);
  }
  return color;
}

class ColorDialogs : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    // Rdefine_colors does nothing while CurDWindow is null, so the tests that go through the menu
    // need an open document window.
    window = VLM_TestOpenDWindow(document, 600, 500, 1000);
    ASSERT_NE(window, nullptr);
  }

  void TearDown() override {
    // The hook and the file answerer hold pointers to locals of the test body, which are gone by
    // now. Both are cleared before the base class shuts down, so that nothing opened there can
    // reach them.
    TV_TestSetRequesterHook(nullptr, nullptr);
    driver::SetFileDialogAnswerer(nullptr, nullptr);
    ObjectTest::TearDown();
  }

  // Returns what edit_color answers: 1 when the part pressed control 1, 0 when it pressed control
  // 2. The colour is edited in place.
  int32_t editColor(ColorEdit &color, User &user) {
    TV_TestSetRequesterHook(answer, &user);
    const int32_t result = edit_color(nullptr, &document->le, &color);
    TV_TestSetRequesterHook(nullptr, nullptr);
    return result;
  }

  // The styles dialog from the menu, the lines it records.
  std::vector<std::string> defineColors(User &user) {
    // Recording starts here and not in SetUp, so styles a test made beforehand with makeStyle do
    // not appear among the lines it counts.
    EXPECT_EQ(run("StartRecording"), 1);
    TV_TestSetRequesterHook(answer, &user);
    Rdefine_colors();
    TV_TestSetRequesterHook(nullptr, nullptr);
    return recordedCommands();
  }

  // Builds a style through the command language: the SETCOLOR between the begin and end lines goes
  // to the style just created. Colours are given in percent here, so 90 shows as "90%" in the
  // editor. Locking takes a command of its own afterwards.
  void makeStyle(const std::string &name, const std::string &color, bool locked = false) {
    for (const std::string &line : {"NewStyleTag " + name + " COLOR", std::string("BEGINSTYLETAG"),
                                    "SetColor " + color + " STYLETAG", std::string("ENDSTYLETAG")})
      ASSERT_EQ(run(line), 1) << line << ": " << errorText();
    if (locked) {
      ASSERT_EQ(run("SetStyleTag STYLETAG " + name + " LOCKED"), 1) << errorText();
    }
  }

  // Gives null when the document has no style of that name, which is how the tests check a
  // deletion or a rename. The converted name is needed for the search alone and is freed here.
  StyleTag *style(const char *name) {
    VStr *text = NativeToVStr(name);
    StyleTag *tag = VLM_SearchTagLevel(&document->le, text);
    VStrFree(text);
    return tag;
  }

  DWindow *window = nullptr;
};

// ====================================================== the colour editor

TEST_F(ColorDialogs, CMYKBlackToRGB255AndBack) {
  // Going through 0 to 255 loses precision, so the expected values follow the same integer steps.
  // A channel of 5000 shows as 5000 * 255 / 10000 = 127 and is stored as (127 * 10000 + 127) / 255
  // = 4980, not 5000.
  ColorEdit color = cmykColor(0, 0, 0, 10000);
  uint16_t rgb[3] = {};
  TVD_CMYKtoRGB(0, 0, 0, 10000, &rgb[0], &rgb[1], &rgb[2]);
  std::vector<std::string> shown;
  intptr_t maximum = 0;
  User user;
  user.parts[kEditor] = [&](WindowHandle *requester) {
    // Pop-up positions are not model numbers: 0 is grey, 1 CMYK, 3 RGB in 0 to 255, 4 RGB in
    // hexadecimal and 7 the first library. Positions 3 and 4 both edit FSMODEL_RGB.
    choose(requester, 12, 3);
    for (uint16_t id : {302, 312, 322}) shown.push_back(textOf(requester, id));
    maximum = attrOf(requester, 300, CTRLATTR_Max);
    choose(requester, 12, 1);
    clickRequesterControl(requester, 1);
  };
  ASSERT_EQ(editColor(color, user), 1);
  std::vector<std::string> expected;
  for (uint16_t channel : rgb) expected.push_back(std::to_string(channel * 255 / 10000));
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(maximum, 255);
  // Back in CMYK the colour is the conversion of the RGB it was stored as.
  uint16_t cmyk[4] = {};
  int32_t stored[3] = {};
  // Evaluated from left to right: the first division drops to a whole step of 255, and the rest
  // scales that step back with rounding. Merging the two divisions would hide the loss the test
  // expects.
  for (int i = 0; i < 3; ++i) stored[i] = (rgb[i] * 255 / 10000 * 10000 + 127) / 255;
  TVD_RGBtoCMYK(static_cast<uint16_t>(stored[0]), static_cast<uint16_t>(stored[1]), static_cast<uint16_t>(stored[2]),
                &cmyk[0], &cmyk[1], &cmyk[2], &cmyk[3]);
  EXPECT_EQ(color.model, FSMODEL_CMYK);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(color.values.components[i], cmyk[i]) << i;
}

TEST_F(ColorDialogs, TheArrowsStopAtTheTopAndTypedValuesAreClamped) {
  const struct {
    const char *what;
    uint16_t model;
    // Grey and RGB are in ten-thousandths, hue in thousandths of a degree. The row for hexadecimal
    // 10 starts from 100000 / 255 + 1 = 393, because 393 * 255 / 10000 gives 10, while 392 would
    // give 9.
    int32_t first;   // the first component as stored
    uint16_t entry;  // the model chosen before acting, or 0xFFFF
    std::function<void(WindowHandle *)> act;
    uint16_t text;      // the text read afterwards
    std::string shows;  // what it shows
    // A value n of 255 is stored as (n * 10000 + 127) / 255. For "1G" reading stops at the G, so 1
    // is stored as 10127 / 255 = 39 although the field still shows the typed text. The untouched
    // 393 comes back from OK as 100127 / 255 = 392.
    int32_t stored;     // the first component stored at OK
  } rows[] = {
      {"grey 99.5 % up twice", FSMODEL_GRAY, 9950, 0xFFFF,
       [](WindowHandle *r) {
         // From 99.5 % the first click can reach 100 %; the second checks that the value stays
         // there.
         clickAt(r, 101, 0.25);
         clickAt(r, 101, 0.25);
       },
       102, "100%", 10000},
      {"grey down from 0", FSMODEL_GRAY, 0, 0xFFFF, [](WindowHandle *r) { clickAt(r, 101, 0.75); }, 102, "0%", 0},
      {"hue 400", FSMODEL_HSV, 90000, 0xFFFF, [](WindowHandle *r) { typeInto(r, 402, "400"); }, 402,
       "360" + std::string(talvenor::vlm::programText(STR_DEGREES)), 360000},
      {"grey 150 %", FSMODEL_GRAY, 0, 0xFFFF, [](WindowHandle *r) { typeInto(r, 102, "150"); }, 102, "100%", 10000},
      {"red 300 of 255", FSMODEL_RGB, 0, 3, [](WindowHandle *r) { typeInto(r, 302, "300"); }, 302, "255", 10000},
      {"hexadecimal ff", FSMODEL_RGB, 0, 4, [](WindowHandle *r) { typeInto(r, 302, "ff"); }, 302, "ff", 10000},
      {"hexadecimal 1G reads 1", FSMODEL_RGB, 0, 4, [](WindowHandle *r) { typeInto(r, 302, "1G"); }, 302, "1G",
       (10000 + 127) / 255},
      {"hexadecimal 10 shows a space and A", FSMODEL_RGB, 10 * 10000 / 255 + 1, 4, [](WindowHandle *) {}, 302, " A",
       (10 * 10000 + 127) / 255},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    // The helper serves here for a valid record with zero values; the row then supplies the model
    // and the first component.
    ColorEdit color = cmykColor(0, 0, 0, 0);
    color.model = row.model;
    color.values.components[0] = row.first;
    std::string shows;
    User user;
    user.parts[kEditor] = [&](WindowHandle *requester) {
      // The model has to be chosen before acting, since it decides whether field 302 reads its
      // text as decimal or hexadecimal. Rows with 0xFFFF stay in the model the editor opened with.
      if (row.entry != 0xFFFF) choose(requester, 12, row.entry);
      row.act(requester);
      shows = textOf(requester, row.text);
      clickRequesterControl(requester, 1);
    };
    ASSERT_EQ(editColor(color, user), 1);
    EXPECT_EQ(shows, row.shows);
    EXPECT_EQ(color.values.components[0], row.stored);
  }
}

TEST_F(ColorDialogs, TheSwatchShowsTheTintedColour) {
  ColorEdit color = cmykColor(0, 0, 0, 10000);
  // Half of full black leaves a middle grey: 127 of 255 is 0x7F in the three channels. Typing a
  // tint of 100 then gives solid black.
  color.definitiontint = 5000;
  uint32_t half = 0, full = 0;
  User user;
  user.parts[kEditor] = [&](WindowHandle *requester) {
    // The swatch is updated by a direct call, and the idle run lets it be drawn before its pixel
    // is read.
    update_colorswatch(requester);
    driver::RunUntilIdle();
    half = swatchOf(requester);
    typeInto(requester, 15, "100");
    full = swatchOf(requester);
    clickRequesterControl(requester, 2);
  };
  EXPECT_EQ(editColor(color, user), 0);
  EXPECT_EQ(half, 0x7F7F7Fu);
  EXPECT_EQ(full, 0x000000u);
}

// A library colour's CMYK before its tint, with the tint 0 left undivided.
TEST_F(ColorDialogs, BlackAndWhiteDivideTheirEquivalentByTheTint) {
  // The expected black is process * 10000 / tint: 2500 at a tint of 5000 gives 5000, and 8000 at
  // 10000 stays 8000. With a tint of 0 the division is impossible, so 3000 is expected back
  // unchanged.
  const struct {
    uint16_t tint, process;
    uint16_t black;
  } rows[] = {{5000, 2500, 5000}, {10000, 8000, 8000}, {0, 3000, 3000}};
  for (const auto &row : rows) {
    ColorEdit color = cmykColor(0, 0, 0, 0);
    color.model = FSMODEL_BLACK;
    color.definitiontint = row.tint;
    color.process[3] = row.process;
    // The starting values are the opposite of what is expected, so an output that getcebasecmyk
    // left unwritten would fail the checks.
    uint16_t c = 1, m = 1, y = 1, k = 0;
    getcebasecmyk(&color, &c, &m, &y, &k);
    EXPECT_EQ(k, row.black) << row.tint;
    EXPECT_EQ(c + m + y, 0);
  }
}

// Replaces the program's colour libraries with a single one of three inks, so positions in the
// pop-up and in the library's list are known.
class LibraryColors : public ColorDialogs {
 protected:
  void SetUp() override {
    ColorDialogs::SetUp();
    saved = gd->colorlibraries;
    gd->colorlibraries = TV_CreateList(vlmApp, TAG_END);
    ASSERT_NE(gd->colorlibraries, nullptr);
    auto *library = static_cast<ColorLibrary *>(TV_CreateNode(vlmApp, sizeof(ColorLibrary), TAG_END));
    ASSERT_NE(library, nullptr);
    std::strcpy(library->id, "INKS");
    std::strcpy(library->name, "Inks");
    // The full colour name is prefix, name and suffix run together, so the spaces belong to these
    // strings: "Ink " + "30" + " CV" gives "Ink 30 CV".
    std::strcpy(library->prefix, "Ink ");
    std::strcpy(library->suffix, " CV");
    std::strcpy(library->copyright1, "First notice");
    // This is what makes the test expect the spot box to be on, and the colour's spot field to be
    // 1, once an ink is picked.
    library->separation = COLORLIB_SPOT;
    library->colortype = FSMODEL_CMYK;
    library->range = 100;
    library->colors = TV_CreateList(vlmApp, TAG_END);
    // 10 and 30 lie as far from 20 each; 50 is further.
    const struct {
      const char *name;
      uint16_t cyan;
    } colours[] = {{"50", 5000}, {"10", 1000}, {"30", 3000}};
    // The inks are added in the order written, not sorted by name or cyan, so "50" is row 0, "10"
    // row 1 and "30" row 2. The test relies on these positions.
    for (const auto &c : colours) {
      auto *color = static_cast<LibraryColor *>(TV_CreateNode(vlmApp, sizeof(LibraryColor), TAG_END));
      ASSERT_NE(color, nullptr);
      std::strcpy(color->name, c.name);
      color->components[0] = c.cyan;
      TV_AddNodeTail(library->colors, color);
    }
    // The count is kept by hand and must match the number of nodes added above.
    library->colorcount = 3;
    TV_AddNodeTail(gd->colorlibraries, library);
  }

  void TearDown() override {
    if (gd) {
      // VLM_ExitColors runs while gd still holds the test's list. The loaded list is put back only
      // afterwards, in time for the base class to shut down with it.
      VLM_ExitColors();
      gd->colorlibraries = saved;
    }
    ColorDialogs::TearDown();
  }

  List *saved = nullptr;
};

TEST_F(LibraryColors, ALibraryPicksTheNearestColourAndRenamesTheColour) {
  // A cyan of 2000 lies 3000 from row 0 and 1000 from rows 1 and 2, so row 1 must be chosen. The
  // colour starts with the name "Mine" so that the renaming shows.
  ColorEdit color = cmykColor(2000, 0, 0, 0);
  color.flags = FSCOLOR_NAMED;
  setName(color.name, "Mine");
  intptr_t nearest = -1;
  std::string name, cyan, notice;
  intptr_t spot = -1;
  User user;
  user.parts[kEditor] = [&](WindowHandle *requester) {
    choose(requester, 12, 7);
    nearest = attrOf(requester, 600, CTRLATTR_Current);
    notice = textOf(requester, 620);
    // Row 2 is "30". Its selection is set by attribute and then reported to the callback, after
    // which the name, the cyan text and the spot box must all follow it.
    TV_SetReqObjAttr(requester, 600, CTRLATTR_Current, 2, TAG_END);
    sendControl(requester, 600, editcolor_callback);
    name = textOf(requester, 10);
    cyan = textOf(requester, 610);
    spot = attrOf(requester, 13, CTRLATTR_State);
    clickRequesterControl(requester, 1);
  };
  ASSERT_EQ(editColor(color, user), 1);
  EXPECT_EQ(nearest, 1) << "10 and 30 are as near: the earlier wins";
  EXPECT_EQ(notice, "First notice");
  EXPECT_EQ(name, "Ink 30 CV");
  EXPECT_EQ(cyan, "30%");
  EXPECT_EQ(spot, 1);
  EXPECT_EQ(nameOf(color.name), "Ink 30 CV");
  EXPECT_EQ(color.model, FSMODEL_LIBRARY);
  EXPECT_STREQ(color.values.library.id, "INKS");
  // The record keeps the library's id and the bare ink name, while color.name carries the prefix
  // and suffix. The process equivalent is the ink's own cyan, 3000.
  EXPECT_STREQ(color.values.library.name, "30");
  EXPECT_EQ(color.process[0], 3000);
  EXPECT_EQ(color.spot, 1);
}

// ====================================================== the colour styles

TEST_F(ColorDialogs, NewRecordsTheStyleAndItsColour) {
  User user;
  // New opens the editor from inside this click, so the editor's part runs to its end before
  // control 2 closes the styles dialog. That is why opened lists the styles first and the editor
  // second.
  user.parts[kStyles] = [](WindowHandle *requester) {
    clickAt(requester, 5);
    clickRequesterControl(requester, 2);
  };
  user.parts[kEditor] = [](WindowHandle *requester) {
    choose(requester, 12, 0);
    typeInto(requester, 102, "40");
    clickRequesterControl(requester, 1);
  };
  const std::vector<std::string> lines = defineColors(user);
  EXPECT_EQ(user.opened, (std::vector<uint16_t>{kStyles, kEditor}));
  ASSERT_EQ(lines.size(), 4u) << joinedLines(lines);
  // The default name is read from the program's strings, so the test does not depend on its
  // wording. The editor's part leaves the name alone, and the style must therefore be found under
  // it.
  const std::string name = talvenor::vlm::nameText([] {
    VStr64 n{};
    setName(n, TV_GetString(vlmApp, 101, 63));
    return n;
  }());
  // Here rfind with position 0 tests for a prefix: it looks at the start of the line and nowhere
  // else.
  EXPECT_EQ(lines[0].rfind("NEWSTYLETAG ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(" COLOR CHAPTER "), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1], "BEGINSTYLETAG");
  EXPECT_EQ(lines[2].rfind("SETCOLOR ", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3], "ENDSTYLETAG");
  const StyleTag *made = style(name.c_str());
  ASSERT_NE(made, nullptr) << name;
  ColorEdit color{};
  // The record needs its defaults before parsing, because the stream sets just the items it
  // contains. The 40 typed as a percentage must come back as 4000.
  VLM_DefaultColorEdit(&color);
  uint32_t length = 0;
  const uint8_t *data = talvenor::vlm::tagStream(made, &length);
  VLM_ParseColorEdit(nullptr, &color, data, length);
  EXPECT_EQ(color.model, FSMODEL_GRAY);
  EXPECT_EQ(color.values.components[0], 4000);
}

TEST_F(ColorDialogs, EditRenamesBeforeTheNewDefinition) {
  makeStyle("Red", "CMYK 0 100 100 0");
  User user;
  user.parts[kStyles] = [](WindowHandle *requester) {
    clickAt(requester, 6);
    clickRequesterControl(requester, 2);
  };
  user.parts[kEditor] = [](WindowHandle *requester) {
    TV_SetReqObjAttr(requester, 10, CTRLATTR_String, "Crimson", TAG_END);
    clickRequesterControl(requester, 1);
  };
  // Chosen works both ways: it names the line selected when the dialog opens and returns the name
  // selected when it closes. Rdefine_colors passes null for it, so this test calls
  // define_colorstyle itself.
  VStr64 chosen{};
  setName(chosen, "Red");
  EXPECT_EQ(run("StartRecording"), 1);
  TV_TestSetRequesterHook(answer, &user);
  // In the styles dialog control 2 closes with the answer 1, whereas in the editor the same number
  // cancels with 0.
  EXPECT_EQ(define_colorstyle(nullptr, &document->le, &chosen), 1);
  TV_TestSetRequesterHook(nullptr, nullptr);
  const std::vector<std::string> lines = recordedCommands();
  ASSERT_EQ(lines.size(), 4u) << joinedLines(lines);
  // The rename has to come first in the recording, so that the definition after it is applied to
  // the style under its new name.
  EXPECT_EQ(lines[0].rfind("SETSTYLETAGNAME Crimson STYLETAG ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1], "BEGINSTYLETAG");
  EXPECT_EQ(lines[2].rfind("SETCOLOR ", 0), 0u) << lines[2];
  EXPECT_EQ(nameOf(chosen), "Crimson");
  EXPECT_EQ(style("Red"), nullptr);
  ASSERT_NE(style("Crimson"), nullptr);
}

TEST_F(ColorDialogs, DeleteOfTwoStylesOneLockedDeletesOne) {
  makeStyle("Red", "CMYK 0 100 100 0");
  makeStyle("Gold", "CMYK 0 20 90 0", true);
  bool deleteOff = false;
  User user;
  user.parts[kStyles] = [&](WindowHandle *requester) {
    // The selection is a list of row numbers ended by -1. A style that was not found would give a
    // negative row and could end the list early, hence the two checks before it is used.
    const int32_t rows[] = {requesterRow(requester, 10, "Gold"), requesterRow(requester, 10, "Red"), -1};
    ASSERT_GE(rows[0], 0);
    ASSERT_GE(rows[1], 0);
    TV_SetReqObjAttr(requester, 10, CTRLATTR_SelectionArray, rows, TAG_END);
    sendControl(requester, 10, colortag_callback);
    deleteOff = attrOf(requester, 7, CTRLATTR_Disabled) != 0;
    // The event is sent straight to the callback although the button is off, which a click could
    // not do. It shows that the callback itself passes over the locked style and deletes the
    // other.
    sendControl(requester, 7, colortag_callback);
    clickRequesterControl(requester, 2);
  };
  const std::vector<std::string> lines = defineColors(user);
  EXPECT_TRUE(deleteOff) << "a locked style among the selected disables Delete";
  ASSERT_EQ(lines.size(), 1u) << joinedLines(lines);
  EXPECT_EQ(lines[0].rfind("DELETESTYLETAG STYLETAG ", 0), 0u) << lines[0];
  EXPECT_EQ(style("Red"), nullptr);
  EXPECT_NE(style("Gold"), nullptr);
}

TEST_F(ColorDialogs, SaveWritesTheDefaultFileAndAppendReadsItBack) {
  makeStyle("Teal", "CMYK 100 0 40 0");
  int32_t asked = 0;
  std::string offered;
  driver::SetFileDialogAnswerer(
      [](const host::FileDialogRequest &, void *data) {
        // The answer returned is empty, but the point is the count: Save must not open a file
        // dialog, so it has to stay 0.
        ++*static_cast<int32_t *>(data);
        return host::FileDialogAnswer{};
      },
      &asked);
  User user;
  user.parts[kStyles] = [](WindowHandle *requester) {
    clickAt(requester, 11);
    clickRequesterControl(requester, 2);
  };
  std::vector<std::string> lines = defineColors(user);
  EXPECT_EQ(asked, 0) << "Save asks nothing";
  ASSERT_EQ(lines.size(), 1u) << joinedLines(lines);
  char *path = TV_CreatePath(vlmApp, FOLDER_PREFERENCES, "Vellumet5 Colors.tag");
  ASSERT_NE(path, nullptr);
  // The path is copied before TV_FreePath releases it, as it is needed again for the second half
  // of the test.
  const std::string file = path;
  TV_FreePath(path);
  EXPECT_TRUE(std::filesystem::exists(file)) << file;
  EXPECT_NE(lines[0].find("SAVESTYLETAGS COLOR FILE"), std::string::npos) << lines[0];

  // The style is removed so that its presence at the end can come only from the file read back.
  ASSERT_EQ(run("DeleteStyleTag STYLETAG Teal"), 1) << errorText();
  ASSERT_EQ(style("Teal"), nullptr);
  struct Chosen {
    std::string path;
    int32_t asked = 0;
  } chosen{file};
  driver::SetFileDialogAnswerer(
      [](const host::FileDialogRequest &, void *data) {
        auto &c = *static_cast<Chosen *>(data);
        // Append does ask for a file, exactly once, and is given the one Save has just written.
        ++c.asked;
        return host::FileDialogAnswer{true, {c.path}};
      },
      &chosen);
  user.parts[kStyles] = [](WindowHandle *requester) {
    clickAt(requester, 8);
    clickRequesterControl(requester, 2);
  };
  lines = defineColors(user);
  EXPECT_EQ(chosen.asked, 1);
  ASSERT_EQ(lines.size(), 1u) << joinedLines(lines);
  EXPECT_EQ(lines[0].rfind("APPENDSTYLETAGS COLOR FILE", 0), 0u) << lines[0];
  EXPECT_NE(style("Teal"), nullptr);
}

// Two unlocked styles selected allow Delete but not Edit; deleting the last
// line selects the one before it; New starts from the colour of the line
// selected, locked or not.
TEST_F(ColorDialogs, SelectionsDeleteTheLastAndNewFromALockedStyle) {
  makeStyle("Red", "CMYK 0 100 100 0");
  makeStyle("Teal", "CMYK 100 0 40 0");
  makeStyle("Gold", "CMYK 0 20 90 0", true);
  // Both flags start at the opposite of what is expected, so the checks fail if the dialog's part
  // does not run.
  bool editOff = false, deleteOff = true;
  std::string after;
  int32_t started = -1;
  User user;
  user.parts[kStyles] = [&](WindowHandle *requester) {
    const int32_t both[] = {requesterRow(requester, 10, "Red"), requesterRow(requester, 10, "Teal"), -1};
    TV_SetReqObjAttr(requester, 10, CTRLATTR_SelectionArray, both, TAG_END);
    sendControl(requester, 10, colortag_callback);
    editOff = attrOf(requester, 6, CTRLATTR_Disabled) != 0;
    deleteOff = attrOf(requester, 7, CTRLATTR_Disabled) != 0;
    // Teal is the last line of the list, so after its deletion there is no following line to
    // select and the text read from the list must be that of Red.
    const int32_t last[] = {requesterRow(requester, 10, "Teal"), -1};
    TV_SetReqObjAttr(requester, 10, CTRLATTR_SelectionArray, last, TAG_END);
    sendControl(requester, 10, colortag_callback);
    sendControl(requester, 7, colortag_callback);
    after = textOf(requester, 10);
    // New is sent with Gold as the current line; the editor's part below checks which colour it
    // starts from.
    TV_SetReqObjAttr(requester, 10, CTRLATTR_Current, requesterRow(requester, 10, "Gold"), TAG_END);
    sendControl(requester, 5, colortag_callback);
    clickRequesterControl(requester, 2);
  };
  user.parts[kEditor] = [&](WindowHandle *requester) {
    started = static_cast<int32_t>(attrOf(requester, 12, CTRLATTR_Current));
    const std::string yellow = textOf(requester, 222);
    // Two checks share one number: started keeps the pop-up position, 1 for CMYK, only if the
    // yellow field shows Gold's 90 %. Another yellow turns it into -2 and fails the expectation.
    started = yellow == "90%" ? started : -2;
    clickRequesterControl(requester, 2);
  };
  defineColors(user);
  EXPECT_TRUE(editOff);
  EXPECT_FALSE(deleteOff);
  EXPECT_EQ(after.rfind("Red", 0), 0u) << after;
  EXPECT_EQ(style("Teal"), nullptr);
  EXPECT_EQ(started, 1) << "the editor opens on Gold's CMYK";
}

TEST_F(ColorDialogs, ANameThatIsNoStyleShowsAsALineWithEditAndDeleteOff) {
  makeStyle("Red", "CMYK 0 100 100 0");
  std::vector<std::string> rows;
  bool editOff = false, deleteOff = false;
  User user;
  user.parts[kStyles] = [&](WindowHandle *requester) {
    editOff = attrOf(requester, 6, CTRLATTR_Disabled) != 0;
    deleteOff = attrOf(requester, 7, CTRLATTR_Disabled) != 0;
    // The text of the list is that of its selected line, so this shows that the unknown name has a
    // line of its own and is selected on opening.
    rows.push_back(textOf(requester, 10));
    clickRequesterControl(requester, 2);
  };
  VStr64 chosen{};
  setName(chosen, "Nowhere");
  TV_TestSetRequesterHook(answer, &user);
  EXPECT_EQ(define_colorstyle(nullptr, &document->le, &chosen), 1);
  TV_TestSetRequesterHook(nullptr, nullptr);
  EXPECT_TRUE(editOff);
  EXPECT_TRUE(deleteOff);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], "Nowhere");
  // Closing the dialog hands the unknown name back unchanged, so a colour that refers to a style
  // the document lacks does not lose its name.
  EXPECT_EQ(nameOf(chosen), "Nowhere");
}

}  // namespace
}  // namespace coloreditor_test
