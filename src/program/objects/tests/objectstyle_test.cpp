// Object styles, object information and Line and Fill on the selection,
// driven as a person drives them on a document window without a display:
// menu picks, the dialogs answered control by control, file dialogs
// answered in the user's place. The oracles are the command lines
// recorded, the document's style tags and the objects' paint.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "Vellumet_testing.h"
#include "host_testing.h"

#include "../../tests/fsd_fixture.h"
#include "../../tests/objecttool_fixture.h"
#include "../../tests/requester_fixture.h"
#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "shell/shell.h"
#include "styles/styles.h"
#include "windows/windows.h"

namespace objectstyle_test {
namespace {

namespace driver = talvenor::host::test;
namespace host = talvenor::host;

// Requester ids: they key RequesterUser::parts, which holds what the user does in each dialog, and
// they are what user.opened lists in the order of opening.
constexpr uint16_t kDefine = 1044, kStyleName = 3038, kLineFill = 3067;
// Menu ids handed to menupick. The object style entries are numbered upwards from kStyleMenu by
// their row in the list, so row 2 is 52002.
constexpr uint16_t kDefineItem = 2501, kLineFillItem = 501, kStyleMenu = 52000;
constexpr uint16_t kShift = 2;

// ------------------------------------------------------------ the user

std::string fieldOf(WindowHandle *requester, uint16_t id) {
  // The attribute comes back as an integer that holds a pointer. The text is copied into a
  // std::string, so what a test keeps outlives the requester, and a null pointer reads as an empty
  // field.
  const auto *text = reinterpret_cast<const char *>(TV_GetReqObjAttr(requester, id, CTRLATTR_String));
  return text ? text : "";
}
// Signed, so that a list's current row can be compared with what requesterRow returns, which is
// negative when the name is not listed.
intptr_t attributeOf(WindowHandle *requester, uint16_t id, uint32_t attribute) {
  return static_cast<intptr_t>(TV_GetReqObjAttr(requester, id, attribute));
}

// A click that the requester's own loop serves, then served at once.
void pressIn(WindowHandle *requester, uint16_t id) {
  // The idle run lets the click take effect, with any dialog it opens, before the next line of a
  // part reads the requester. The click that closes a requester is left without one, as the part's
  // last act.
  clickRequesterControl(requester, id);
  driver::RunUntilIdle();
}

// The styles chosen in Define Object Styles, as the list reports a choice.
void chooseStyles(WindowHandle *requester, const std::vector<std::string> &names) {
  // Row numbers in the order of the names, closed by -1: two names give two rows and the -1, three
  // entries in all.
  std::vector<int32_t> rows;
  for (const std::string &name : names) {
    rows.push_back(requesterRow(requester, 12, name));
    // In a helper a fatal assertion returns from the helper alone. The test body goes on, so a
    // missing name shows up as this failure and then as wrong states further down.
    ASSERT_GE(rows.back(), 0) << name;
  }
  rows.push_back(-1);
  // The first chosen row is also made the current one. With no names given, the front is the
  // closing -1.
  TV_SetReqObjAttr(requester, 12, CTRLATTR_Current, rows.front(), TAG_END);
  TV_SetReqObjAttr(requester, 12, CTRLATTR_SelectionArray, rows.data(), TAG_END);
  // The message is made by hand and given straight to the dialog's callback, with the requester's
  // own user data as its state. The buttons and the summary can therefore be read as soon as this
  // helper returns.
  WinMsg message{};
  message.window = requester;
  message.type = WINMSG_CONTROL;
  message.id = 12;
  message.userdata = TV_GetWindowAttr(requester, WINATTR_UserData);
  objectstyle_callback(&message);
}

// The name typed into the style-name dialog, which is then confirmed.
void nameStyle(WindowHandle *requester, const std::string &name) {
  // Control 10 is the name field and control 1 confirms. There is no idle run after the click, so
  // this has to be the last thing a part does with the requester.
  TV_SetReqObjAttr(requester, 10, CTRLATTR_String, name.c_str(), TAG_END);
  clickRequesterControl(requester, 1);
}

// The fill colour chosen in Line and Fill's fill page by its style.
void fillWith(WindowHandle *requester, const std::string &color) {
  // The popup is chosen by row, so the colour style's name is looked up first. The row depends on
  // which colour styles the document has.
  const int32_t row = requesterRow(requester, 120, color);
  ASSERT_GE(row, 0) << color;
  ASSERT_TRUE(choosePopupItem(requester, 120, row));
}

// What a file dialog answers: the path, or a cancel when empty.
struct FileAnswer {
  // The test can change the path between two dialogs, because the answerer reads it afresh on each
  // call. The count and the last request are written back for the test to check.
  std::string path;
  int32_t asked = 0;
  host::FileDialogRequest request;
};
// The data pointer is the FileAnswer given to SetFileDialogAnswerer, so that object has to live
// until the answerer is replaced or cleared.
host::FileDialogAnswer answerFile(const host::FileDialogRequest &request, void *data) {
  auto &answer = *static_cast<FileAnswer *>(data);
  ++answer.asked;
  answer.request = request;
  // A default answer stands for the user's cancel. Otherwise the answer is marked as accepted and
  // carries the single path.
  if (answer.path.empty()) return {};
  return {true, {answer.path}};
}

// The count grows with every alert, while the text is that of the last one. Tests reset the count
// between steps.
struct SeenAlert {
  int32_t count = 0;
  std::string text;
};
// Stands in for the user at an alert: it notes the message and returns 1 as the answer, so no
// alert waits for a person.
int32_t noteAlert(int32_t, const char *message, const char *, void *data) {
  auto &seen = *static_cast<SeenAlert *>(data);
  ++seen.count;
  seen.text = message ? message : "";
  return 1;
}

// How many times a requester was opened, since user.opened holds one entry for each opening.
int32_t opened(const RequesterUser &user, uint16_t id) {
  return static_cast<int32_t>(std::count(user.opened.begin(), user.opened.end(), id));
}

// Searching backwards from position 0 can match nowhere but at the start, so the rest of the line
// is not scanned.
bool startsWith(const std::string &line, const std::string &head) { return line.rfind(head, 0) == 0; }

// The heads of the lines, as many as given, for a readable comparison.
std::vector<std::string> commandsOf(const std::vector<std::string> &lines) {
  // A line without a blank is kept whole, because find then returns npos: "FILLED ON" gives
  // "FILLED" and "ENDSTYLETAG" stays as it is.
  std::vector<std::string> names;
  for (const std::string &line : lines) names.push_back(line.substr(0, line.find(' ')));
  return names;
}

// Fixture for the tests on a document window. It adds the two colour styles, helpers that build
// and look up styles, a recorder for the user's actions, and ways to read an object's paint.
class ObjectStyles : public ObjectTool {
 protected:
  void SetUp() override {
    ObjectTool::SetUp();
    // A skip or a fatal failure in the base SetUp does not end this function by itself. Without
    // the return, the lines below would use globals and a document that may not be set up.
    if (IsSkipped() || HasFatalFailure()) return;
    gd->linefillpanel = 1;  // Line and Fill opens on its fill page
    gd->undolevels = 32;    // every step of a test is kept
    // Every object style and every fill chosen in these tests names Red or Blue, so both have to
    // exist before a test body runs.
    colorStyle("Red", "RGB 100% 0% 0%");
    colorStyle("Blue", "RGB 0% 0% 100%");
  }
  // The hooks hold pointers to local variables of the test body, which are gone by now. They are
  // cleared before the base teardown so that nothing it closes can call into them.
  void TearDown() override {
    TV_TestSetRequesterHook(nullptr, nullptr);
    driver::SetFileDialogAnswerer(nullptr, nullptr);
    TV_TestSetAlertAnswer(nullptr, nullptr);
    ObjectTool::TearDown();
  }

  void colorStyle(const std::string &name, const std::string &color) {
    // The list needs one element type to be deduced, which is why the plain literals are wrapped
    // in std::string. SetColor has to stand between the BEGIN and END lines, where STYLETAG
    // addresses the style just made.
    for (const std::string &line : {"NewStyleTag " + name + " COLOR", std::string("BEGINSTYLETAG"),
                                    "SetColor " + color + " STYLETAG", std::string("ENDSTYLETAG")})
      ASSERT_EQ(run(line), 1) << line << ": " << errorText();
  }
  // An object style filled with a colour style and stroked.
  void objectStyle(const std::string &name, const std::string &color) {
    // The colour style has to exist already. It goes into colour 0 of the fill, the same slot that
    // fillColorOf and the stream checks read back.
    for (const std::string &line :
         {"NewStyleTag " + name + " OBJECT", std::string("BEGINSTYLETAG"), std::string("Filled ON OBJECT STYLETAG"),
          "SetColorStyle " + color + " COLORNUMBER 0 FILL OBJECT STYLETAG", std::string("Stroked ON OBJECT STYLETAG"),
          std::string("ENDSTYLETAG")})
      ASSERT_EQ(run(line), 1) << line << ": " << errorText();
  }

  // Looks in whatever document the member points to at the moment, so after a test replaces it the
  // search is in the new one. The result is null when no style has the name, which the tests use
  // to prove a deletion or a rename.
  StyleTag *style(const std::string &name) const {
    VStr *text = NativeToVStr(name.c_str());
    StyleTag *tag = VLM_SearchTagLevel(&document->le, text);
    // The converted name belongs to this function and is needed for the search alone.
    VStrFree(text);
    return tag;
  }
  // The names in list order, which some tests compare exactly. A node without a tag, such as the
  // entry for no style, is left out, and the names are copied before the list is freed.
  std::vector<std::string> objectStyleNames() const {
    std::vector<std::string> names;
    List *list = VLM_CreateStyleList(&document->le, STYLEKIND_OBJECT, STYLELIST_TREE);
    for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node))
      if (auto *tag = reinterpret_cast<StyleTag *>(TV_GetNodeAttr(node, NODEATTR_UserData)))
        names.push_back(talvenor::vlm::nameText(tag->name));
    VLM_FreeStyleList(list);
    return names;
  }

  // What the user's action recorded, the requesters answered by `user`.
  std::vector<std::string> recordedBy(RequesterUser &user, const std::function<void()> &action) {
    // Recording starts before the hook is set and the hook is gone before the lines are read, so
    // it covers the action alone. The user has to outlive the call; afterwards it tells which
    // requesters were opened.
    startRecording();
    TV_TestSetRequesterHook(answerRequester, &user);
    action();
    TV_TestSetRequesterHook(nullptr, nullptr);
    return recordedLines();
  }

  // The menu entry of an object style (none: the entry without a style), as
  // the interface refresh lists them.
  static uint16_t menuId(const std::string &name) {
    // The refresh comes first because styles made by command have to be in the list before rows
    // are counted. The row then gives the id, so an id can change whenever a style is added or
    // removed.
    refresh_objectstyles();
    int32_t row = 0;
    for (void *node = TV_FirstNode(gd->stylelists[1]); node; node = TV_NextNode(node), ++row) {
      auto *tag = reinterpret_cast<StyleTag *>(TV_GetNodeAttr(node, NODEATTR_UserData));
      // An empty name matches the node without a tag, any other name a tag of that name. The test
      // on the tag comes before its name is read, since the entry without a style has none.
      if (name.empty() ? !tag : tag && talvenor::vlm::nameText(tag->name) == name)
        return static_cast<uint16_t>(kStyleMenu + row);
    }
    // Zero means not found. It cannot be mistaken for an entry, as real ids start at 52000.
    return 0;
  }

  // A snapshot of how an object is painted, taken before an action and compared afterwards flag
  // for flag and byte for byte.
  struct Paint {
    uint32_t flags;
    std::vector<uint8_t> bytes;
    bool operator==(const Paint &) const = default;
  };
  // Only the filled and stroked flags are kept, so a change in any other flag of the object does
  // not count as a change of paint.
  static Paint paintOf(const Object *object) {
    return {object->flags & (OBFLAG_FILLED | OBFLAG_STROKED), streamOf(object->fsd)};
  }
  // Parses the object's stream anew on each call, so the record shows the paint at that moment,
  // including a preview while the dialog is open.
  static FillStrokeEdit recordOf(const Object *object) {
    const std::vector<uint8_t> bytes = streamOf(object->fsd);
    return readRecord(bytes.data(), static_cast<uint32_t>(bytes.size()));
  }
  static std::string fillColorOf(const Object *object) {
    const FillStrokeEdit record = recordOf(object);
    return nameOf(record.fill.colors[0].name);
  }
};

// ============================================================ the menu

TEST_F(ObjectStyles, TheMenuAppliesAnEntryOrOpensItsDialogWithShift) {
  objectStyle("Sky", "Blue");
  // A style whose data is no fill and stroke data gives the defaults.
  objectStyle("Odd", "Red");
  const uint8_t garbage[] = {0xFF, 0x13, 0x80, 0x80, 0x80, 0x80, 0x01};
  // The style keeps its name and loses its readable data, so applying it has to fall back on the
  // default record. The expected lines are built from those defaults instead of being written out.
  ASSERT_EQ(VLM_SetTagData(style("Odd"), garbage, sizeof garbage), 1);
  const FillStrokeEdit defaults = defaultRecord();
  const auto made = boxes({"1 1 2 2", "3 1 4 2"});
  // The second box stays unselected as a control: its object style has to be empty still after all
  // rows.
  selectOnly({made[0]});
  ASSERT_EQ(menuId(""), kStyleMenu) << "the entry without a style comes first";
  // The lines are compared whole and in order. A dialog of 0 means that no requester may open, and
  // styleAfter is the object style the selected box ends up with.
  struct Row {
    const char *what;
    std::string entry;
    uint16_t qualifiers;
    std::vector<std::string> lines;
    uint16_t dialog;
    std::string styleAfter;
  };
  // The order of the rows matters. The row without a style clears what the two before it applied,
  // and the shift rows expect an empty style because they open a dialog and leave the box as that
  // row left it.
  const Row rows[] = {
      {"a style",
       "Sky",
       0,
       {"BEGINLOCKCAPTURE", "FILLED ON", "STROKED ON", "SETOBJECTSTYLE Sky OBJECT", "ENDLOCKCAPTURE"},
       0,
       "Sky"},
      {"a style that does not parse",
       "Odd",
       0,
       {"BEGINLOCKCAPTURE", defaults.filled ? "FILLED ON" : "FILLED OFF",
        defaults.stroked ? "STROKED ON" : "STROKED OFF", "SETOBJECTSTYLE Odd OBJECT", "ENDLOCKCAPTURE"},
       0,
       "Odd"},
      {"no style", "", 0, {"BEGINLOCKCAPTURE", "SETOBJECTSTYLE \"\" OBJECT", "ENDLOCKCAPTURE"}, 0, ""},
      {"a style with shift", "Sky", kShift, {}, kStyleName, ""},
      {"no style with shift", "", kShift, {}, kDefine, ""},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    RequesterUser user;
    const uint16_t id = menuId(row.entry);
    // A missing entry would give 0, and picking 0 would test nothing, so it stops the test here.
    ASSERT_NE(id, 0);
    const auto lines = recordedBy(user, [&] { menupick(id, row.qualifiers); });
    EXPECT_EQ(lines, row.lines) << joined(lines);
    EXPECT_EQ(user.opened, row.dialog ? std::vector<uint16_t>{row.dialog} : std::vector<uint16_t>{});
    EXPECT_EQ(nameOf(recordOf(made[0]).objectstyle), row.styleAfter);
  }
  EXPECT_EQ(recordOf(made[1]).objectstyle.length, 0u) << "the unselected box keeps its paint";

  // Past the list, or without a document window, nothing happens.
  RequesterUser user;
  // With n entries the valid ids run from kStyleMenu to kStyleMenu + n - 1, so adding the count
  // gives the first id past the list.
  const uint16_t past = static_cast<uint16_t>(kStyleMenu + TV_CountNodes(gd->stylelists[1]));
  EXPECT_TRUE(recordedBy(user, [&] { execute_objectstylesmenu(past, 0); }).empty());
  // The window pointer is cleared just for these two calls and put back before the checks, so that
  // the teardown finds it as it was.
  DWindow *shown = CurDWindow;
  CurDWindow = nullptr;
  const auto without = recordedBy(user, [&] {
    execute_objectstylesmenu(menuId("Sky"), 0);
    execute_objectstylesmenu(menuId("Sky"), kShift);
  });
  CurDWindow = shown;
  EXPECT_TRUE(without.empty()) << joined(without);
  EXPECT_TRUE(user.opened.empty());
}

// A style chosen from the menu bar gives the box its fill: the style's own.
TEST_F(ObjectStyles, AStyleFromTheMenuPaintsTheBoxAsItsStyle) {
  objectStyle("Sky", "Blue");
  const auto made = boxes({"1 1 2 2"});
  selectOnly({made[0]});
  // The fill is switched off first, so the filled flag checked at the end can come from nothing
  // but the style.
  ASSERT_EQ(run("Filled OFF"), 1);
  // Through the menu bar: Objects, Object Style, the style's entry.
  talvenor::host::test::RunUntilIdle();
  void *menu = nullptr;
  int32_t position = 0;
  // Looks the entry up by its menu and item ids to get the menu that holds it and its place there.
  // The place is lowered by one for the host call, so a first entry found at 1 is chosen as 0.
  ASSERT_NE(find_menu_item(vlmApp, MENUBAR_MAIN, 500, 550, menuId("Sky"), &menu, &position), nullptr);
  ASSERT_TRUE(
      talvenor::host::test::ChooseMenuBarItem(hostWindow, static_cast<talvenor::host::Menu *>(menu), position - 1));
  // The pick is served by the event loop, so the box is not repainted until the loop has run dry.
  talvenor::host::test::RunUntilIdle();
  EXPECT_TRUE(made[0]->flags & OBFLAG_FILLED);
  EXPECT_TRUE(made[0]->flags & OBFLAG_STROKED);
  EXPECT_EQ(nameOf(recordOf(made[0]).objectstyle), "Sky");
}

// ============================================================ Define Object Styles

TEST_F(ObjectStyles, DefineShowsTheSummaryOfOneStyleAndDeletesSeveral) {
  objectStyle("Sky", "Blue");
  objectStyle("Sea", "Blue");
  objectStyle("Sun", "Red");
  // The starting values are the opposite of what is expected with nothing chosen. If the part for
  // the dialog never ran, the checks on the first look would fail instead of passing by default.
  struct Seen {
    bool editOff = false, deleteOff = false, kindShown = true;
    std::string summary;
  } none, one, two;
  // Reads what the dialog shows for the current choice: whether Edit (6) and Delete (7) are
  // disabled, whether control 11 is visible, and the text of the summary (20).
  const auto look = [](WindowHandle *r, Seen &seen) {
    seen.editOff = attributeOf(r, 6, CTRLATTR_Disabled) != 0;
    seen.deleteOff = attributeOf(r, 7, CTRLATTR_Disabled) != 0;
    seen.kindShown = attributeOf(r, 11, CTRLATTR_Hidden) == 0;
    seen.summary = fieldOf(r, 20);
  };
  std::vector<std::string> listedAfter;
  RequesterUser user;
  user.parts[kDefine] = [&](WindowHandle *r) {
    look(r, none);
    chooseStyles(r, {"Sun"});
    look(r, one);
    chooseStyles(r, {"Sky", "Sea"});
    look(r, two);
    // Delete acts on the choice made last, Sky and Sea. Sun was chosen earlier and has to survive.
    pressIn(r, 7);
    // The list is read while the dialog is still open, so this shows that the dialog itself was
    // brought up to date and not just the document.
    for (const char *name : {"Sky", "Sea", "Sun"})
      if (requesterRow(r, 12, name) >= 0) listedAfter.push_back(name);
    clickRequesterControl(r, 1);
  };
  const auto lines = recordedBy(user, [] { menupick(kDefineItem, 0); });
  EXPECT_EQ(user.opened, std::vector<uint16_t>{kDefine});
  EXPECT_TRUE(none.editOff && none.deleteOff && none.summary.empty() && !none.kindShown);
  EXPECT_FALSE(one.editOff);
  EXPECT_FALSE(one.deleteOff);
  EXPECT_NE(one.summary.find("Red"), std::string::npos) << one.summary;
  EXPECT_TRUE(two.editOff) << "two styles cannot be edited at once";
  EXPECT_FALSE(two.deleteOff);
  EXPECT_TRUE(two.summary.empty()) << two.summary;
  // One command for each deleted style, and nothing for choosing styles or looking at them.
  ASSERT_EQ(lines.size(), 2u) << joined(lines);
  for (const std::string &line : lines) EXPECT_TRUE(startsWith(line, "DELETESTYLETAG STYLETAG ")) << line;
  EXPECT_EQ(style("Sky"), nullptr);
  EXPECT_EQ(style("Sea"), nullptr);
  EXPECT_NE(style("Sun"), nullptr);
  EXPECT_EQ(listedAfter, std::vector<std::string>{"Sun"}) << "the list is rebuilt after the deletion";
}

// New captures the paint of a new record between BEGINSTYLETAG and
// ENDSTYLETAG: the defaults when the line-and-fill dialog was never
// opened, the blue fill when it was.
TEST_F(ObjectStyles, NewCapturesTheDefaultsOrTheLineAndFillChosen) {
  struct Row {
    const char *what;
    bool lineFill;
    std::string color;  // of the new style's fill: "" for the default
  };
  const Row rows[] = {{"never opened", false, ""}, {"a blue fill", true, "Blue"}};
  const FillStrokeEdit defaults = defaultRecord();
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    const std::string name = row.lineFill ? "Sky" : "Plain";
    RequesterUser user;
    // Control 5 opens the name dialog, whose own part runs inside this press. The Define dialog is
    // confirmed once that is over.
    user.parts[kDefine] = [](WindowHandle *r) {
      pressIn(r, 5);
      clickRequesterControl(r, 1);
    };
    user.parts[kStyleName] = [&](WindowHandle *r) {
      EXPECT_EQ(fieldOf(r, 10), talvenor::vlm::programText(STR_STYLETAGNAME)) << "the name offered";
      // Control ids belong to their requester: 20 opens Line and Fill here, while in Define Object
      // Styles it is the summary.
      if (row.lineFill) pressIn(r, 20);
      nameStyle(r, name);
    };
    user.parts[kLineFill] = [](WindowHandle *r) {
      fillWith(r, "Blue");
      clickRequesterControl(r, 1);
    };
    const auto lines = recordedBy(user, [] { menupick(kDefineItem, 0); });
    // The shortest valid recording is the new tag, the begin line, one paint line and the end
    // line. Checking the length first keeps the indexing below within the list.
    ASSERT_GE(lines.size(), 4u) << joined(lines);
    EXPECT_TRUE(startsWith(lines[0], "NEWSTYLETAG " + name + " OBJECT CHAPTER ")) << lines[0];
    EXPECT_EQ(lines[1], "BEGINSTYLETAG");
    EXPECT_TRUE(startsWith(lines[2], "FILLED ")) << lines[2];
    EXPECT_EQ(lines.back(), "ENDSTYLETAG");
    // Runs over the lines between BEGINSTYLETAG and ENDSTYLETAG. Each has to address the style,
    // since without STYLETAG it would paint the selection.
    for (size_t i = 2; i + 1 < lines.size(); ++i)
      EXPECT_NE(lines[i].find(" OBJECT STYLETAG"), std::string::npos) << lines[i];
    StyleTag *made = style(name);
    ASSERT_NE(made, nullptr);
    uint32_t length = 0;
    const uint8_t *bytes = talvenor::vlm::tagStream(made, &length);
    const FillStrokeEdit captured = readRecord(bytes, length);
    EXPECT_EQ(captured.filled, defaults.filled);
    EXPECT_EQ(captured.strokecount, defaults.strokecount);
    // The colour is checked in the style's stored data, not in the recorded text, so it proves
    // that the commands took effect as well as that they were issued.
    EXPECT_EQ(nameOf(captured.fill.colors[0].name),
              row.color.empty() ? nameOf(defaults.fill.colors[0].name) : row.color);
    EXPECT_EQ(opened(user, kLineFill), row.lineFill ? 1 : 0);
  }
}

TEST_F(ObjectStyles, EditRenamesAndRepaintsTheStyle) {
  objectStyle("Sky", "Blue");
  RequesterUser user;
  std::string offered;
  user.parts[kDefine] = [](WindowHandle *r) {
    chooseStyles(r, {"Sky"});
    pressIn(r, 6);
    clickRequesterControl(r, 1);
  };
  user.parts[kStyleName] = [&](WindowHandle *r) {
    offered = fieldOf(r, 10);
    pressIn(r, 20);
    nameStyle(r, "Dusk");
  };
  bool blueShown = false;
  user.parts[kLineFill] = [&](WindowHandle *r) {
    // Has to be read before the part picks Red, since it shows which colour the dialog opened
    // with.
    blueShown = attributeOf(r, 120, CTRLATTR_Current) == requesterRow(r, 120, "Blue");
    fillWith(r, "Red");
    clickRequesterControl(r, 1);
  };
  const auto lines = recordedBy(user, [] { menupick(kDefineItem, 0); });
  EXPECT_EQ(offered, "Sky");
  EXPECT_TRUE(blueShown) << "the dialog opens on the style's fill";
  ASSERT_GE(lines.size(), 3u) << joined(lines);
  // The rename is recorded ahead of the new paint, and both concern the one existing style: the
  // old name is gone afterwards and no NEWSTYLETAG comes first.
  EXPECT_TRUE(startsWith(lines[0], "SETSTYLETAGNAME Dusk STYLETAG ")) << lines[0];
  EXPECT_EQ(lines[1], "BEGINSTYLETAG");
  EXPECT_EQ(lines.back(), "ENDSTYLETAG");
  EXPECT_EQ(style("Sky"), nullptr);
  StyleTag *dusk = style("Dusk");
  ASSERT_NE(dusk, nullptr);
  uint32_t length = 0;
  const uint8_t *bytes = talvenor::vlm::tagStream(dusk, &length);
  EXPECT_EQ(nameOf(readRecord(bytes, length).fill.colors[0].name), "Red");
}

// Names the user types: cut after a whole character within 64 bytes, one
// word on the command line, a keyword kept as a name; an empty name keeps
// the name offered, since an empty one reads as no style.
TEST_F(ObjectStyles, NamesReachTheCommandAsOneWholeWord) {
  // 300 characters: 100 e-acute then 200 x. A name keeps what its 64
  // bytes hold, cut after a whole character: 32 e-acute.
  std::string longName;
  // Each e-acute takes two bytes in UTF-8, so this loop adds 200 bytes and the first 64 hold
  // exactly 32 of them.
  for (int i = 0; i < 100; ++i) longName += "\xc3\xa9";
  longName += std::string(200, 'x');
  const std::string cut = longName.substr(0, 64);
  // An odd number of bytes would split the 33rd e-acute: "x" first.
  const std::string shifted = "x" + longName;
  // An empty listed name means that no style may be made. An empty typed name is a different case,
  // in which the offered name is expected.
  struct Row {
    const char *what;
    std::string typed, listed;
  };
  // A name that is the command's CHAPTER keyword is read as that keyword:
  // the command refuses it and no style is made.
  const Row rows[] = {{"a keyword", "OBJECT", "OBJECT"},
                      {"the chapter keyword", "CHAPTER", ""},
                      {"blanks and quotes", "Deep \"Sea\" Blue", "Deep \"Sea\" Blue"},
                      {"300 characters", longName, cut},
                      {"300 characters, a split one left out", shifted, shifted.substr(0, 63)},
                      {"empty: the name offered is kept", "", talvenor::vlm::programText(STR_STYLETAGNAME)}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    // Styles made by earlier rows stay in the document, so the refused name is judged against this
    // list and not against an empty one.
    const auto before = objectStyleNames();
    RequesterUser user;
    user.parts[kDefine] = [](WindowHandle *r) {
      pressIn(r, 5);
      clickRequesterControl(r, 1);
    };
    user.parts[kStyleName] = [&](WindowHandle *r) { nameStyle(r, row.typed); };
    const auto lines = recordedBy(user, [] { menupick(kDefineItem, 0); });
    ASSERT_FALSE(lines.empty());
    // The command is recorded for a refused name too, so this check comes before the rows part
    // ways.
    EXPECT_TRUE(startsWith(lines[0], "NEWSTYLETAG ")) << lines[0];
    const auto after = objectStyleNames();
    if (row.listed.empty()) {
      EXPECT_EQ(after, before) << "no style made";
      continue;
    }
    EXPECT_NE(std::find(after.begin(), after.end(), row.listed), after.end()) << joined(after);
    // The recorded line, replayed once the style is gone, names it again.
    StyleTag *made = style(row.listed);
    ASSERT_NE(made, nullptr);
    char *where = VLM_BuildTagPath(made, 1);
    ASSERT_NE(where, nullptr);
    // The command is put together argument by argument, so a path with blanks or quotes reaches it
    // as one word without any quoting by the test.
    MacroCmd *remove = TV_BeginCmd(vlmApp, "DELETESTYLETAG");
    TV_AddCmdStr(remove, "STYLETAG");
    TV_AddCmdStr(remove, where);
    TV_FreeString(where);
    ASSERT_EQ(TV_ExecuteCmd(remove), 1) << errorText();
    // The style has to be gone before the replay. Otherwise the list afterwards would look right
    // even if the recorded line had made nothing.
    ASSERT_EQ(style(row.listed), nullptr);
    ASSERT_EQ(run(lines[0]), 1) << lines[0] << ": " << errorText();
    // The same names in the same order as before the deletion, so the recorded line's quoting
    // brings back the exact name.
    EXPECT_EQ(objectStyleNames(), after);
  }
}

// Save writes a chosen file, Save As the default file; Append reads one
// back into another document; cancelled, garbage or too-long choices
// issue nothing and append nothing.
TEST_F(ObjectStyles, StyleFilesSaveAndAppend) {
  // A style named like the command's own keyword goes through the file as well, to show that it is
  // saved and read as a name.
  objectStyle("OBJECT", "Blue");
  objectStyle("Sky", "Blue");
  const std::filesystem::path folder = path("styles");
  std::filesystem::create_directories(folder);
  const std::string chosen = (folder / "mine.tag").string();
  FileAnswer file;
  file.path = chosen;
  driver::SetFileDialogAnswerer(answerFile, &file);
  // Opens Define Object Styles, presses the one button and confirms. In this dialog 10 saves to a
  // chosen file, 9 saves to the default file and 8 appends.
  const auto inDefine = [&](uint16_t button) {
    RequesterUser user;
    user.parts[kDefine] = [button](WindowHandle *r) {
      pressIn(r, button);
      clickRequesterControl(r, 1);
    };
    return recordedBy(user, [] { menupick(kDefineItem, 0); });
  };
  auto lines = inDefine(10);
  EXPECT_EQ(file.asked, 1);
  EXPECT_EQ(file.request.mode, host::FileDialogMode::Save);
  EXPECT_TRUE(startsWith(file.request.name, "Vellumet5 Object Styles")) << file.request.name;
  // The path is expected without quotes, so this holds as long as the test folder's path needs
  // none.
  EXPECT_EQ(lines, std::vector<std::string>{"SAVESTYLETAGS OBJECT FILE " + chosen}) << joined(lines);
  ASSERT_TRUE(std::filesystem::exists(chosen));

  file.asked = 0;
  lines = inDefine(9);
  EXPECT_EQ(file.asked, 0) << "Save As writes the default file without asking";
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  EXPECT_TRUE(startsWith(lines[0], "SAVESTYLETAGS OBJECT FILE ")) << lines[0];
  std::string defaultFile = lines[0].substr(std::string("SAVESTYLETAGS OBJECT FILE ").size());
  // Takes off the quotes of a path recorded as a quoted word: a text of 7 characters with its
  // quotes leaves the 5 between them.
  if (defaultFile.size() > 1 && defaultFile.front() == '"') defaultFile = defaultFile.substr(1, defaultFile.size() - 2);
  EXPECT_TRUE(std::filesystem::exists(defaultFile)) << defaultFile << ": " << errorText();
  // Removed so that an old file cannot satisfy the existence check in a later run.
  std::filesystem::remove(defaultFile);

  // A second document appends the chosen file.
  document = VLM_TestCreateDocument(1, 0);
  // The member now points to the new document, so the name helpers look there. Its list has to be
  // empty at first, so that the names found later can have come from the file alone.
  ASSERT_NE(document, nullptr);
  DWindow *second = VLM_TestOpenDWindow(document, 600, 500, 1000);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(CurDWindow, second);
  ASSERT_TRUE(objectStyleNames().empty());
  file.asked = 0;
  lines = inDefine(8);
  EXPECT_EQ(file.asked, 1);
  EXPECT_EQ(file.request.mode, host::FileDialogMode::Open);
  EXPECT_EQ(lines, std::vector<std::string>{"APPENDSTYLETAGS OBJECT FILE " + chosen}) << joined(lines);
  EXPECT_EQ(objectStyleNames(), (std::vector<std::string>{"OBJECT", "Sky"}));

  // Nothing appended from what is no style file, nothing issued for a
  // cancel or a path too long to keep.
  const std::string garbage = (folder / "garbage.tag").string();
  // The stream is a temporary that is closed at the end of this statement, so the file is complete
  // before the dialog reads it.
  std::ofstream(garbage) << "FORM\x01\x02garbage that is no style file";
  // The loop adds 7 characters at a time until the path has at least 300, which puts it past the
  // limit of 255 named in the alert.
  std::string tooLong = folder.string() + "/";
  while (tooLong.size() < 300) tooLong += "deeper/";
  tooLong += "styles.tag";
  SeenAlert alert;
  TV_TestSetAlertAnswer(noteAlert, &alert);
  // The garbage file still gets its command, which then appends nothing, while the other two are
  // stopped before any command. An alert count of -1 means that alerts are not checked for that
  // row.
  struct Bad {
    const char *what;
    std::string path;
    size_t lines;
    int32_t alerts;
  };
  for (const Bad &bad : {Bad{"garbage", garbage, 1, -1}, Bad{"cancelled", "", 0, 0}, Bad{"too long", tooLong, 0, 1}}) {
    SCOPED_TRACE(bad.what);
    file.path = bad.path;
    alert.count = 0;
    lines = inDefine(8);
    EXPECT_EQ(lines.size(), bad.lines) << joined(lines);
    if (bad.alerts >= 0) {
      EXPECT_EQ(alert.count, bad.alerts);
    }
    EXPECT_EQ(objectStyleNames(), (std::vector<std::string>{"OBJECT", "Sky"}));
  }
  // The text is that of the last alert, so the row with the long path has to stay last for this
  // check.
  EXPECT_NE(alert.text.find("255"), std::string::npos) << alert.text;
  file.path = tooLong;
  alert.count = 0;
  EXPECT_TRUE(inDefine(10).empty()) << "a save is refused alike";
  EXPECT_EQ(alert.count, 1);
  // Looks for a file under the first 255 characters of the path, which is where a save with a
  // cut-off path would have ended up.
  EXPECT_FALSE(std::filesystem::exists(tooLong.substr(0, 255)));
}

// ============================================================ information

TEST_F(ObjectStyles, InformationShowsTheOneSelectedObjectsOwnNote) {
  const auto made = boxes({"1 1 2 2", "3 1 4 2"});
  SeenAlert alert;
  TV_TestSetAlertAnswer(noteAlert, &alert);
  struct Row {
    const char *what;
    std::vector<Object *> selected;
    int32_t alerts;
  };
  for (const Row &row : {Row{"one box", {made[0]}, 1}, Row{"two boxes", {made[0], made[1]}, 0}, Row{"none", {}, 0}}) {
    SCOPED_TRACE(row.what);
    selectOnly(row.selected);
    // Cleared for each row, so an alert from the row before cannot be counted again.
    alert = {};
    Robject_info();
    EXPECT_EQ(alert.count, row.alerts);
  }
  selectOnly({made[1]});
  Robject_info();
  EXPECT_EQ(alert.text, talvenor::vlm::programText(STR_OBJECTINFO));
}

// ============================================================ line and fill

TEST_F(ObjectStyles, LineAndFillOnAFilledAndAnUnfilledObjectOpensMixed) {
  const auto made = boxes({"1 1 2 2", "3 1 4 2"});
  // Each box gets its fill setting while selected alone, which makes the two differ. Both are then
  // selected for the dialog.
  selectOnly({made[0]});
  ASSERT_EQ(run("Filled ON"), 1);
  selectOnly({made[1]});
  ASSERT_EQ(run("Filled OFF"), 1);
  selectOnly({made[0], made[1]});
  ASSERT_TRUE(made[0]->flags & OBFLAG_FILLED);
  uintptr_t switchShown = 0;
  RequesterUser user;
  user.parts[kLineFill] = [&](WindowHandle *r) {
    // Read as the dialog opens, before anything is touched. The part then confirms without a
    // change, so what is recorded comes from the untouched controls.
    switchShown = attributeOf(r, 100, CTRLATTR_MixedState);
    clickRequesterControl(r, 1);
  };
  const auto lines = recordedBy(user, [] { menupick(kLineFillItem, 0); });
  EXPECT_EQ(switchShown, 2u) << "the fill shows mixed";
  // A stroke's own fill is addressed by its stroke number.
  const auto ofTheFill = [](const std::string &line) { return line.find("STROKENUMBER") == std::string::npos; };
  std::vector<std::string> fillLines;
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(fillLines), ofTheFill);
  const auto names = commandsOf(fillLines);
  EXPECT_EQ(std::count(names.begin(), names.end(), "FILLED"), 0) << joined(lines);
  EXPECT_EQ(std::count(names.begin(), names.end(), "SETFILL"), 0) << joined(lines);
  // STROKED is still recorded once, so the zero counts above mean that the mixed fill was left out
  // and not that OK recorded nothing.
  EXPECT_EQ(std::count(names.begin(), names.end(), "STROKED"), 1) << joined(lines);
  EXPECT_TRUE(made[0]->flags & OBFLAG_FILLED);
  EXPECT_FALSE(made[1]->flags & OBFLAG_FILLED);
}

// Applies preview on the objects; Cancel leaves their paint byte for byte,
// OK leaves one undo step from the paint before the dialog.
TEST_F(ObjectStyles, ApplyPreviewsCancelTakesBackAndOKIsOneStep) {
  const auto made = boxes({"1 1 2 2", "3 1 4 2"});
  selectOnly({made[0], made[1]});
  // Taken once for both rounds. The Cancel round has to bring the boxes back to exactly this
  // paint, or the OK round would start from something else.
  const Paint before[] = {paintOf(made[0]), paintOf(made[1])};
  const uint16_t stepsBefore = document->undocount;
  for (bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    std::string previewed[2];
    RequesterUser user;
    // Applies twice, Blue and then Red, so that both Cancel and OK have to deal with more than one
    // preview.
    user.parts[kLineFill] = [&](WindowHandle *r) {
      fillWith(r, "Blue");
      pressIn(r, 3);
      fillWith(r, "Red");
      pressIn(r, 3);
      // Read from the objects while the dialog is still open, which shows that Apply (3) paints
      // them before OK.
      previewed[0] = fillColorOf(made[0]);
      previewed[1] = fillColorOf(made[1]);
      clickRequesterControl(r, ok ? 1 : 2);
    };
    TV_TestSetRequesterHook(answerRequester, &user);
    menupick(kLineFillItem, 0);
    TV_TestSetRequesterHook(nullptr, nullptr);
    EXPECT_EQ(previewed[0], "Red");
    EXPECT_EQ(previewed[1], "Red");
    if (!ok) {
      EXPECT_EQ(paintOf(made[0]), before[0]);
      EXPECT_EQ(paintOf(made[1]), before[1]);
      EXPECT_EQ(document->undocount, stepsBefore);
      continue;
    }
    EXPECT_EQ(fillColorOf(made[0]), "Red");
    EXPECT_EQ(fillColorOf(made[1]), "Red");
    // Two previews and the OK add up to a single step: with 4 steps before the dialog, the count
    // is 5 afterwards.
    EXPECT_EQ(document->undocount, stepsBefore + 1);
    auto *step = static_cast<UndoCapture *>(TV_FirstNode(document->undolist));
    ASSERT_NE(step, nullptr);
    EXPECT_STRNE(step->name ? step->name : "", "1") << "the preview never reaches the Undo menu";
    // One Undo has to go back to the paint before the dialog, past both previews, and one Redo has
    // to bring back Red without stopping at Blue.
    ASSERT_EQ(run("Undo"), 1) << errorText();
    EXPECT_EQ(paintOf(made[0]), before[0]);
    EXPECT_EQ(paintOf(made[1]), before[1]);
    ASSERT_EQ(run("Redo"), 1) << errorText();
    EXPECT_EQ(fillColorOf(made[0]), "Red");
    EXPECT_EQ(fillColorOf(made[1]), "Red");
  }
}

// Inside a script's undo group the preview is a capture of its own: Cancel
// takes back the preview and leaves what the group recorded before.
TEST_F(ObjectStyles, APreviewInsideAnUndoGroupLeavesTheGroupAlone) {
  const auto made = boxes({"1 1 2 2"});
  selectOnly({made[0]});
  ASSERT_EQ(run("BeginUndoGroup"), 1);
  // The group records a change before the dialog opens. The paint noted next is what Cancel has to
  // return to, with the stroke off.
  ASSERT_EQ(run("Stroked OFF"), 1);
  const Paint grouped = paintOf(made[0]);
  RequesterUser user;
  user.parts[kLineFill] = [](WindowHandle *r) {
    fillWith(r, "Red");
    pressIn(r, 3);
    clickRequesterControl(r, 2);
  };
  TV_TestSetRequesterHook(answerRequester, &user);
  menupick(kLineFillItem, 0);
  TV_TestSetRequesterHook(nullptr, nullptr);
  EXPECT_EQ(paintOf(made[0]), grouped);
  // If Cancel had closed or dropped the group, the EndUndoGroup below would have nothing to end.
  ASSERT_NE(document->opengroup, nullptr) << "the script's group is still open";
  ASSERT_EQ(run("EndUndoGroup"), 1);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_TRUE(made[0]->flags & OBFLAG_STROKED) << "the group's own change is undone";
}

TEST_F(ObjectStyles, LineAndFillWithoutASelectionOpensNothing) {
  // A box exists but is not selected, so it is the empty selection that keeps both actions from
  // doing anything.
  boxes({"1 1 2 2"});
  selectOnly({});
  RequesterUser user;
  const auto lines = recordedBy(user, [] {
    menupick(kLineFillItem, 0);
    Robject_info();
  });
  EXPECT_TRUE(lines.empty()) << joined(lines);
  EXPECT_TRUE(user.opened.empty());
}

// ============================================================ information of a plug-in kind

class ObjectInformation : public ObjectTest {};

TEST_F(ObjectInformation, OneSelectedObjectGetsEvent39AndTwoNothing) {
  startWithLog();
  DWindow *window = VLM_TestOpenDWindow(document, 600, 500, 1000);
  ASSERT_NE(window, nullptr);
  // Both modes are set to the object tool before any object is selected.
  window->toolmode = window->mousemode = TOOL_OBJECT;
  Object *a = logged(page1), *b = logged(page1, {400, 200, 600, 400});
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // The pair of objects comes first and expects no event, the single object expects one. The
  // selection is cleared at the start of each round, so the second round does not inherit the
  // first.
  for (const auto &[selection, events] : {std::pair{std::vector<Object *>{a, b}, 0}, std::pair{std::vector{a}, 1}}) {
    ASSERT_EQ(run("SelectObject NONE"), 1);
    for (Object *object : selection) ASSERT_TRUE(VLM_AddObjectToSelection(object));
    // The log is emptied after selecting and not before, so events caused by the selection itself
    // are not counted.
    log.count = 0;
    Robject_info();
    const auto seen = loggedEvents();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), uint32_t{OBJEVENT_INFO}), events);
    if (events) {
      // Checks that the information event is also the last one logged. It is read just in the
      // round that expects an event, as the index needs at least one entry.
      EXPECT_EQ(log.entries[log.count - 1].event, uint32_t{OBJEVENT_INFO});
    }
  }
}

}  // namespace
}  // namespace objectstyle_test
