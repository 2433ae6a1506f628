// The Type menu's paragraph items and dialogs on the no-display backend:
// alignment, tracking, leading, the paragraph format and rules dialogs and
// the language menu, picked on a selection and answered as a person answers
// them, with the command lines recorded meanwhile and the records read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host_testing.h"

#include "TalvenorApp_testing.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "shell/shell.h"
#include "tests/requester_fixture.h"
#include "tests/texttool_fixture.h"
#include "text/text.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace paradialogs_test {
namespace {

using namespace texttool;
using Lines = std::vector<std::string>;

// Requester ids. They key the parts of a RequesterUser and are what its opened list is compared
// with, so a part stored under another id would leave the dialog without its answer.
constexpr uint16_t kTracking = 1046, kLeading = 1047, kFormat = 1048, kRules = 1151, kLineAndFill = 3067;
// Menu item ids, given to menupick. They are a separate numbering from the requester ids above:
// item 414 opens requester 1046. The Line and Fill requester has no item here because the rules
// dialog opens it.
constexpr uint16_t kTrackingItem = 414, kLeadingItem = 415, kFormatItem = 421, kRulesItem = 425;

// Lets a unique_ptr release a record with TV_MFree instead of delete. unique_ptr skips the deleter
// when it holds null, so a selection without a record needs no special case.
struct Freed {
  void operator()(TextAttributes *record) const { TV_MFree(record); }
};
using Record = std::unique_ptr<TextAttributes, Freed>;

// Matches at the start of a line, since rfind with position 0 cannot look further in. "SETLEADING"
// therefore does not match a SETBASELINELEADING line, and a prefix may stop before the arguments a
// test does not care about. With no lines at all the result is false.
bool hasLine(const Lines &lines, const std::string &prefix) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string &line) { return line.rfind(prefix, 0) == 0; });
}

// Finds the part anywhere in a line, for arguments that follow others whose text the test leaves
// open.
bool mentions(const Lines &lines, const std::string &part) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string &line) { return line.find(part) != std::string::npos; });
}

// Stores the text as an attribute and calls no dialog callback itself, unlike choose(). Tests that
// need the callback to run must call it separately.
void setField(WindowHandle *r, uint16_t id, const char *text) {
  TV_SetReqObjAttr(r, id, CTRLATTR_String, text, TAG_END);
}

// A field without a string yields an empty one, because building a std::string from a null pointer
// is undefined.
std::string fieldOf(WindowHandle *r, uint16_t id) {
  const auto *text = reinterpret_cast<const char *>(TV_GetReqObjAttr(r, id, CTRLATTR_String));
  return text ? text : "";
}

int32_t itemOf(WindowHandle *r, uint16_t id) {
  return static_cast<int32_t>(static_cast<intptr_t>(TV_GetReqObjAttr(r, id, CTRLATTR_Current)));
}

bool disabled(WindowHandle *r, uint16_t id) { return TV_GetReqObjAttr(r, id, CTRLATTR_Disabled) != 0; }

// The mixed bits are spread over an array of words, so an attribute's bit number is split into a
// word index and a mask. A set bit means the record holds no single value for that attribute, as
// when the selected paragraphs disagree.
bool mixed(const TextAttributes &record, int bit) {
  return (record.mixedBits[TEXTBIT_WORD(bit)] & TEXTBIT_MASK(bit)) != 0;
}

class ParagraphMenus : public TextToolTest {
 protected:
  void SetUp() override {
    TextToolTest::SetUp();
    // A fatal failure or a skip in the base SetUp returns from that function alone, so it has to
    // be checked here before the document is used.
    if (HasFatalFailure() || IsSkipped()) return;
    // Two paragraphs, the first of them selected.
    made = article(join({chars("one"), command(TEXT_NEWPARA, 5), chars("two")}));
    // The first paragraph's letters take positions 0 to 2, so the range 0 to 2 lies wholly inside
    // it. The tests reach the second paragraph with 5 to 6, and changing this text means changing
    // those numbers too.
    ASSERT_NE(made, nullptr);
    selectRange(0, 2);
  }
  void TearDown() override {
    // The hook holds a pointer to a RequesterUser on a test's stack, so it is cleared before the
    // base fixture is taken down.
    TV_TestSetRequesterHook(nullptr, nullptr);
    TextToolTest::TearDown();
  }

  // Replaces the selection and then has its positions worked out again for the menu items that
  // follow. The end is exclusive. The assertion leaves this helper alone, so a caller goes on
  // after a failure.
  void selectRange(uint32_t start, uint32_t end) {
    VLM_ClearTextSelection(document);
    ASSERT_NE(select(made, start, end), nullptr);
    VLM_GetTSPositions(document);
  }
  // Both paragraphs, after `line` was run on the second alone.
  void secondDiffers(const std::string &line) {
    // Leaves the whole text selected, so an attribute set by the line reads as mixed if the first
    // paragraph differs. The line is an undo step of its own, which the caller must take back if
    // later cases need the original text.
    selectRange(5, 6);
    ASSERT_EQ(run(line), 1) << line << ": " << errorText();
    selectRange(0, static_cast<uint32_t>(textOf(made).size()));
  }

  // Gives back the lines issued while act runs. Setup commands belong before this call, or they
  // would appear in the exact comparisons.
  Lines linesOf(const std::function<void()> &act) {
    startRecording();
    act();
    return recorded();
  }
  Lines pick(uint16_t id) {
    return linesOf([&] { menupick(id, 0); });
  }
  // The hook is in place just for the pick, and user must outlive it. Afterwards user.opened lists
  // the requesters that came up, in order, including one opened from inside another.
  Lines pickAnswered(uint16_t id, RequesterUser &user) {
    TV_TestSetRequesterHook(answerRequester, &user);
    Lines lines = pick(id);
    TV_TestSetRequesterHook(nullptr, nullptr);
    return lines;
  }
  // A dialog run on a record of its own.
  template <typename Dialog>
  int32_t answered(Dialog dialog, TextAttributes &record, RequesterUser &user) {
    // Calls the dialog function directly, without the menu or a recording, so the outcome is read
    // from the record. The tests expect 1 after OK and 0 after Cancel.
    TV_TestSetRequesterHook(answerRequester, &user);
    const int32_t result = dialog(nullptr, &document->le, &record);
    TV_TestSetRequesterHook(nullptr, nullptr);
    return result;
  }
  // The caller owns the record and may get an empty pointer, hence the assertions on it in the
  // tests. The word is an output of the call that is not used here.
  Record selection() {
    const char *word = nullptr;
    return Record(VLM_GetTSTextAttributes(&word));
  }
  // Takes back one step and fails the test if there was none, so the number of undo() calls also
  // checks how many steps an action made.
  void undo() { EXPECT_EQ(run("Undo"), 1) << errorText(); }

  Article *made = nullptr;
};

// A control event as the requester's loop hands it to the callback.
void changed(WindowHandle *r, uint16_t id, int32_t (*callback)(WinMsg *)) {
  // The message starts zeroed, so fields not set below reach the callback as zero. The user data
  // comes from the window itself, giving the callback the running dialog's own data.
  WinMsg message{};
  message.window = r;
  message.type = WINMSG_CONTROL;
  message.id = id;
  message.userdata = TV_GetWindowAttr(r, WINATTR_UserData);
  callback(&message);
}

void choose(WindowHandle *r, uint16_t id, int32_t item, int32_t (*callback)(WinMsg *)) {
  // The item is set before the event goes out, so a callback that reads the pop-up finds the new
  // choice and can update the dependent controls.
  TV_SetReqObjAttr(r, id, CTRLATTR_Current, static_cast<intptr_t>(item), TAG_END);
  changed(r, id, callback);
}

// ------------------------------------------------------------ alignment and steps

TEST_F(ParagraphMenus, AlignmentItemsIssueOneLineForTheSelection) {
  struct Case {
    uint16_t id;
    const char *line;
  };
  // Lines are compared whole and as a list, so an item that issued a second line would fail.
  // Undoing after each pick starts the next one from the same alignment.
  const Case cases[] = {{4220, "SETALIGNMENT LEFT"},
                        {4221, "SETALIGNMENT CENTER"},
                        {4222, "SETALIGNMENT RIGHT"},
                        {4223, "SETALIGNMENT JUSTIFY"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(pick(c.id), Lines{c.line});
    undo();
  }
  // Paragraphs of differing alignments take one alignment, in one line.
  secondDiffers("SetAlignment CENTER");
  Record before = selection();
  ASSERT_TRUE(before);
  // Checked before the pick, so that the cleared bit afterwards shows the pick's effect and not a
  // selection that agreed from the start.
  ASSERT_TRUE(mixed(*before, TABIT_ALIGNMENT));
  EXPECT_EQ(pick(4223), Lines{"SETALIGNMENT JUSTIFY"});
  Record after = selection();
  ASSERT_TRUE(after);
  EXPECT_FALSE(mixed(*after, TABIT_ALIGNMENT));
  // 3 is how justified alignment is stored.
  EXPECT_EQ(after->alignment, 3);
}

// Tracking steps stop at the 16 bits that hold the amount.
TEST_F(ParagraphMenus, TrackingStepsStopAtTheLimitOfTheAmount) {
  struct Case {
    const char *before;
    void (*step)(WinMsg *);
    const char *line;
  };
  // The amount is held in hundredths of a percent. 325% looser by 5 would be 33,000, past the
  // 32,767 that signed 16 bits hold, so it stops at 327.67%. Downwards it stops at -327.67%, and
  // 10% tighter by 5 is well inside and gives 5%.
  const Case cases[] = {
      {"SetTracking 325%", Rtrack_looser5e, "SETTRACKING 327.67%"},
      {"SetTracking 327.67%", Rtrack_looser1e, "SETTRACKING 327.67%"},
      {"SetTracking -325%", Rtrack_tighter5e, "SETTRACKING -327.67%"},
      {"SetTracking 10%", Rtrack_tighter5e, "SETTRACKING 5%"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.before);
    ASSERT_EQ(run(c.before), 1) << errorText();
    EXPECT_EQ(linesOf([&] { c.step(nullptr); }), Lines{c.line});
    // One undo for the step and one for the SetTracking before it. The row already at 327.67%
    // needs both as well: a step that cannot move the amount still issues its line and makes an
    // undo step.
    undo();
    undo();
  }
}

// ------------------------------------------------------------ tracking dialog

TEST_F(ParagraphMenus, TheTrackingDialogIssuesItsFieldsInOneStep) {
  struct Case {
    const char *what;
    std::function<void(WindowHandle *)> act;
    Lines present;
    std::vector<std::string> absent;
  };
  // Lines in present may come in any order, as each is looked up separately. The begin and end of
  // the command capture enclose the dialog's commands, which is why a single undo() below takes
  // them all back.
  const Case cases[] = {
      {"unchanged",
       [](WindowHandle *) {},
       {"BEGINCOMMANDCAPTURE", "SETTRACKTABLE", "SETTRACKING 0%", "SETTRACKRANGE", "SETTRACKSTRETCH",
        "ENDCOMMANDCAPTURE"},
       {}},
      {"one range field emptied",
       [](WindowHandle *r) { setField(r, 24, ""); },
       {"SETTRACKING 0%", "SETTRACKSTRETCH"},
       {"SETTRACKRANGE"}},
      {"amount past the limit, table tight",
       [](WindowHandle *r) {
         // 400% would be 40,000 hundredths, so it is bounded to 327.67% like the steps. Item 5 of
         // the table pop-up is the tight table.
         setField(r, 11, "400");
         TV_SetReqObjAttr(r, 10, CTRLATTR_Current, 5, TAG_END);
       },
       {"SETTRACKING 327.67%", "SETTRACKTABLE TIGHT"},
       {}},
      {"no table, amount emptied",
       [](WindowHandle *r) {
         // An emptied field means the attribute is left alone, not set to 0, so no amount line is
         // issued. Item 0 of the pop-up likewise issues no table line, while the untouched range
         // is still sent.
         setField(r, 11, "");
         TV_SetReqObjAttr(r, 10, CTRLATTR_Current, 0, TAG_END);
       },
       {"SETTRACKRANGE"},
       {"SETTRACKING ", "SETTRACKTABLE"}},
      {"negative flush", [](WindowHandle *r) { setField(r, 12, "-3"); }, {"SETLASTLINEFLUSH 0"}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    RequesterUser user;
    user.parts[kTracking] = [&](WindowHandle *r) {
      c.act(r);
      clickRequesterControl(r, 1);
    };
    const Lines lines = pickAnswered(kTrackingItem, user);
    EXPECT_EQ(user.opened, std::vector<uint16_t>{kTracking});
    for (const std::string &line : c.present) EXPECT_TRUE(hasLine(lines, line)) << line;
    for (const std::string &line : c.absent) EXPECT_FALSE(hasLine(lines, line)) << line;
    // Each case expects the original tracking when its dialog opens, so the changes are taken
    // back. With no lines recorded there is no step of the dialog's to undo.
    if (!lines.empty()) undo();
  }
}

// ------------------------------------------------------------ leading dialog

TEST_F(ParagraphMenus, TheLeadingDialogBoundsWhatIsTyped) {
  struct Case {
    const char *what;
    int32_t item;
    const char *value;
    uint8_t mode;
    int32_t leading;
    bool leadingMixed;
  };
  // The item is the position in the pop-up, not the stored mode: item 2 stores mode 3 and item 3
  // stores mode 2. Relative leading is in hundredths of a percent, so 50 becomes 5,000, and 0.5 is
  // raised from 50 to the least, 100. Lengths have 25,400 units to a point: a 0 is raised to
  // 6,350, but automatic leading may be negative, as -2pt gives -50,800.
  const Case cases[] = {
      {"relative 50", 2, "50", 3, 5000, false},
      {"relative below 1", 2, "0.5", 3, 100, false},
      {"fixed 0", 3, "0", 2, 6350, false},
      {"local grid 0", 4, "0", 4, 6350, false},
      {"automatic below 0", 1, "-2pt", 1, -50800, false},
      {"no item", 0, "", 1, 0, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TextAttributes record{};
    VLM_DefaultTextAttributes(&record);
    RequesterUser user;
    user.parts[kLeading] = [&](WindowHandle *r) {
      // The mode is chosen before the value is filled in, so nothing the callback does to the
      // field can replace the typed text.
      choose(r, 10, c.item, leading_callback);
      setField(r, 11, c.value);
      clickRequesterControl(r, 1);
    };
    // Kept for the case without an item: there the dialog marks mode and leading as mixed and must
    // leave the stored mode as it was.
    const TextAttributes before = record;
    ASSERT_EQ(answered(get_leading, record, user), 1);
    EXPECT_EQ(mixed(record, TABIT_LEADINGMODE), c.leadingMixed);
    EXPECT_EQ(mixed(record, TABIT_LEADING), c.leadingMixed);
    EXPECT_EQ(record.leadingMode, c.leadingMixed ? before.leadingMode : c.mode);
    if (!c.leadingMixed) {
      EXPECT_EQ(record.leading, c.leading);
    }
  }
}

TEST_F(ParagraphMenus, TheLeadingDialogShowsAndIssuesTheBaselineAndMaintain) {
  // Makes mode, value and maintain differ between the two paragraphs. Every case below starts from
  // this mixture, which the expectations on the shown controls confirm.
  secondDiffers("SetLeading FIXED 14pt MAINTAIN ON");
  struct Case {
    const char *what;
    std::function<void(WindowHandle *)> act;
    std::vector<std::string> present, absent;
  };
  const Case cases[] = {
      {"unchanged", [](WindowHandle *) {}, {}, {"SETLEADING"}},
      {"baseline 80",
       [](WindowHandle *r) { choose(r, 12, 1, leading_callback); },
       {"SETBASELINELEADING RELATIVE 80%"},
       {"SETLEADING"}},
      {"relative 50 with maintain left undefined",
       [](WindowHandle *r) {
         // The mode and value are now defined but maintain is still undefined, so the line must
         // leave MAINTAIN out. Sending it would force one setting on paragraphs that differ.
         choose(r, 10, 2, leading_callback);
         setField(r, 11, "50");
       },
       {"SETLEADING RELATIVE 50%"},
       {"SETLEADING RELATIVE 50% MAINTAIN"}},
      {"other baseline, emptied",
       [](WindowHandle *r) {
         // Choosing a baseline kind that needs a value and then emptying the value leaves nothing
         // to send, so no line may be issued.
         choose(r, 12, 4, leading_callback);
         setField(r, 13, "");
       },
       {},
       {"SETBASELINELEADING"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Starting values that differ from the expected ones, so a dialog that did not open cannot
    // pass by accident.
    uintptr_t maintainShown = 9;
    int32_t modeShown = -1;
    bool valueDisabled = false;
    RequesterUser user;
    user.parts[kLeading] = [&](WindowHandle *r) {
      maintainShown = TV_GetReqObjAttr(r, 15, CTRLATTR_MixedState);
      modeShown = itemOf(r, 10);
      valueDisabled = disabled(r, 11);
      c.act(r);
      clickRequesterControl(r, 1);
    };
    const Lines lines = pickAnswered(kLeadingItem, user);
    EXPECT_EQ(maintainShown, 2u) << "paragraphs that do not agree show undefined";
    EXPECT_EQ(modeShown, 0) << "a mixed mode shows no item";
    EXPECT_TRUE(valueDisabled);
    for (const std::string &line : c.present) EXPECT_TRUE(hasLine(lines, line)) << line;
    for (const std::string &line : c.absent) EXPECT_FALSE(hasLine(lines, line)) << line;
    // Undoing when the dialog issued nothing would take back the SetLeading run at the start, and
    // the following cases would no longer see mixed paragraphs.
    if (!lines.empty()) undo();
  }
}

// ------------------------------------------------------------ paragraph format

TEST_F(ParagraphMenus, TheParagraphFormatDialogsEdgeCases) {
  struct Case {
    const char *what;
    const char *before;  // run on the second paragraph
    bool secondOnly;     // which then is all that is selected
    std::function<void(WindowHandle *)> act;
    std::vector<std::string> present, absent, within;
    int32_t beforeShown;  // the space-before pop-up's item (-1: any)
  };
  const Case cases[] = {
      {"space after none",
       nullptr,
       false,
       [](WindowHandle *r) { choose(r, 22, 1, paragraphformat_callback); },
       {"SETPARAGRAPHLEADING", "SETALIGNMENT LEFT"},
       {},
       {"AFTER NONE"},
       -1},
      {"a drop cap in one paragraph of two",
       "SetDropCap ON 2 1",
       false,
       [](WindowHandle *) {},
       {"SETINDENT"},
       {"SETBULLET", "SETDROPCAP", "SETNUMBERED"},
       {},
       -1},
      {"drop cap in a font not installed",
       nullptr,
       false,
       [](WindowHandle *r) {
         // Item 3 is the drop cap. Field 42 takes its lines and field 43 its characters. The
         // font's name is not to be found, so the drop cap is issued without a FONT argument.
         choose(r, 40, 3, paragraphformat_callback);
         setField(r, 42, "3");
         setField(r, 43, "1");
         TVD_SetCurrentFont(gd->display, r, 41, "No Such Font Regular");
       },
       {"SETDROPCAP ON 3 1 OUTDENT FALSE"},
       {"SETDROPCAP ON 3 1 FONT"},
       {},
       -1},
      {"drop cap counts past a byte",
       nullptr,
       false,
       [](WindowHandle *r) {
         // Both counts must be limited, not cut to their low bits: 300 would wrap to 44 and 70,000
         // to 112 in a byte, but 255 is expected for each.
         choose(r, 40, 3, paragraphformat_callback);
         setField(r, 42, "300");
         setField(r, 43, "70000");
       },
       {"SETDROPCAP ON 255 255"},
       {},
       {},
       -1},
      {"bullet without its character",
       nullptr,
       false,
       [](WindowHandle *r) {
         // A bullet needs its character. With the field empty the paragraph ends up without any
         // decoration, and the three kinds are each switched off.
         choose(r, 40, 2, paragraphformat_callback);
         setField(r, 42, "");
       },
       {"SETBULLET OFF", "SETDROPCAP OFF", "SETNUMBERED OFF"},
       {},
       {},
       -1},
      {"indents below 0",
       nullptr,
       false,
       [](WindowHandle *r) {
         // A left indent cannot go below 0 and becomes NONE, while a first line below 0 has a
         // meaning of its own and is issued as an outdent of the same size.
         setField(r, 10, "-1in");
         setField(r, 13, "-1in");
       },
       {"SETINDENT NONE", "SETFIRSTLINE OUTDENT 1"},
       {},
       {},
       -1},
      {"local grid space before left alone",
       "SetParagraphLeading BEFORE LOCALGRID 12pt",
       true,
       [](WindowHandle *) {},
       {"SETPARAGRAPHLEADING AFTER"},
       {"SETPARAGRAPHLEADING BEFORE"},
       {},
       0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.before) secondDiffers(c.before);
    // Narrows the selection that secondDiffers() widened, so the dialog shows the second
    // paragraph's own settings and not a mixture of both.
    if (c.secondOnly) selectRange(5, 6);
    RequesterUser user;
    int32_t beforeShown = -1;
    user.parts[kFormat] = [&](WindowHandle *r) {
      beforeShown = itemOf(r, 20);
      c.act(r);
      clickRequesterControl(r, 1);
    };
    const Lines lines = pickAnswered(kFormatItem, user);
    EXPECT_EQ(user.opened, std::vector<uint16_t>{kFormat});
    EXPECT_TRUE(hasLine(lines, "BEGINCOMMANDCAPTURE"));
    for (const std::string &line : c.present) EXPECT_TRUE(hasLine(lines, line)) << line;
    for (const std::string &line : c.absent) EXPECT_FALSE(hasLine(lines, line)) << line;
    for (const std::string &part : c.within) EXPECT_TRUE(mentions(lines, part)) << part;
    if (c.beforeShown >= 0) {
      EXPECT_EQ(beforeShown, c.beforeShown);
    }
    // The steps come off in reverse order: the dialog's first, then the one made by the preparing
    // line. After that the selection of SetUp is restored, since secondDiffers() left the whole
    // text selected.
    if (!lines.empty()) undo();
    if (c.before) {
      undo();
      selectRange(0, 2);
    }
  }
}

// A dialog shown and closed with OK unchanged gives back every length it
// showed, whatever the unit rounds the shown text to: 6,350 shows as
// 0.0035" and must not come back as 6,401.
TEST_F(ParagraphMenus, UnchangedLengthFieldsKeepTheirValues) {
  // One length attribute and the dialog that edits it. store also sets whatever mode makes the
  // length count, and read must undo any change of sign made by store, as the first line's pair
  // does.
  struct Dialog {
    const char *what;
    int32_t (*run)(WindowHandle *, LayoutElement *, TextAttributes *);
    uint16_t requester;
    std::function<void(TextAttributes &, COORD)> store;
    std::function<COORD(const TextAttributes &)> read;
  };
  const Dialog dialogs[] = {
      {"kerning threshold", get_kerning, 1057,
       [](TextAttributes &r, COORD v) {
         r.kernAuto = 1;
         r.kernAboveSize = static_cast<uint32_t>(v);
       },
       [](const TextAttributes &r) { return static_cast<COORD>(r.kernAboveSize); }},
      {"fixed leading", get_leading, kLeading,
       [](TextAttributes &r, COORD v) {
         // Mode 2 is fixed leading, in which the value is a length and not a percentage.
         r.leadingMode = 2;
         r.leading = v;
       },
       [](const TextAttributes &r) { return COORD{r.leading}; }},
      {"left indent", get_paragraphformat, kFormat,
       [](TextAttributes &r, COORD v) { r.leftIndent = static_cast<uint32_t>(v); },
       [](const TextAttributes &r) { return static_cast<COORD>(r.leftIndent); }},
      {"first line", get_paragraphformat, kFormat, [](TextAttributes &r, COORD v) { r.firstLineIndent = -v; },
       [](const TextAttributes &r) { return COORD{-r.firstLineIndent}; }},
  };
  // The quarter point is the threshold's and the fixed leading's least.
  const COORD values[] = {6350, 6351, 36001, 914401, 1234567, COORD_MAX};
  // Short text cannot hold all these values in all these units. At 1,828,800 units to the inch,
  // 914,401 is one unit more than half an inch, a difference that rounding drops. With 4 dialogs
  // and 6 values for each of the 11 units, 264 dialogs are run.
  const uint16_t units[] = {TV_UNIT_INCHES,      TV_UNIT_CENTIMETERS,  TV_UNIT_MILLIMETERS,   TV_UNIT_PICAS,
                            TV_UNIT_POINTS,      TV_UNIT_PRINTERPICAS, TV_UNIT_PRINTERPOINTS, TV_UNIT_CICEROS,
                            TV_UNIT_DIDOTPOINTS, TV_UNIT_FEET,         TV_UNIT_METERS};
  // The units are global, so they are saved before the loop and put back by the destructor. That
  // also covers the early return of a failed ASSERT, which would otherwise leave later tests in
  // another unit.
  struct Units {
    uint16_t across = gd->hunit, text = gd->tunit;
    ~Units() { gd->hunit = across, gd->tunit = text; }
  } kept;
  for (const uint16_t unit : units) {
    gd->hunit = gd->tunit = unit;
    for (const Dialog &d : dialogs) {
      for (const COORD value : values) {
        SCOPED_TRACE(std::string(d.what) + ", unit " + std::to_string(unit) + ", " + std::to_string(value));
        // A new record for each round, so a value changed by one dialog cannot carry over into the
        // next.
        TextAttributes record{};
        VLM_DefaultTextAttributes(&record);
        d.store(record, value);
        RequesterUser user;
        user.parts[d.requester] = [](WindowHandle *r) { clickRequesterControl(r, 1); };
        ASSERT_EQ(answered(d.run, record, user), 1);
        EXPECT_EQ(d.read(record), value);
      }
    }
  }
}

// The record itself: choosing none keeps the space's value; the decoration
// pop-up shows the controls of what it chose; Cancel keeps the record.
TEST_F(ParagraphMenus, TheParagraphFormatDialogKeepsValuesAndShowsItsControls) {
  TextAttributes record{};
  VLM_DefaultTextAttributes(&record);
  record.spaceAfterMode = 1;
  record.spaceAfter = 12 * 25400;
  // These two check the starting point: the lines alone are not 0. A dialog that judged by the
  // lines would show a drop cap, where item 1, none, is expected.
  ASSERT_EQ(record.dropCapChars, 0);
  ASSERT_NE(record.dropCapLines, 0) << "the default keeps lines for a drop cap that is off";
  struct Shown {
    bool characterHidden, charactersDisabled, textDisabled;
    std::string label;
  };
  Shown bullet{}, dropCap{}, numbered{};
  int32_t decorationShown = -1;
  RequesterUser user;
  user.parts[kFormat] = [&](WindowHandle *r) {
    decorationShown = itemOf(r, 40);
    // Reads the controls as they stand after a choice. It has to run before the next choose(),
    // which sets the same controls again for another decoration.
    const auto read = [r](Shown &out) {
      out.characterHidden = TV_GetReqObjAttr(r, 44, CTRLATTR_Hidden) != 0;
      out.charactersDisabled = disabled(r, 43);
      out.textDisabled = disabled(r, 42);
      const auto *label = reinterpret_cast<const char *>(TV_GetReqObjAttr(r, 42, CTRLATTR_Label));
      out.label = label ? label : "";
    };
    choose(r, 40, 3, paragraphformat_callback);
    read(dropCap);
    choose(r, 40, 4, paragraphformat_callback);
    read(numbered);
    // The bullet is chosen last because OK stores the decoration then showing. Field 42 is shared,
    // holding lines for a drop cap and the character for a bullet, so the asterisk is filled in
    // after this choice.
    choose(r, 40, 2, paragraphformat_callback);
    read(bullet);
    setField(r, 42, "*");
    choose(r, 22, 1, paragraphformat_callback);
    clickRequesterControl(r, 1);
  };
  ASSERT_EQ(answered(get_paragraphformat, record, user), 1);
  EXPECT_EQ(decorationShown, 1) << "a drop cap of no characters is none, whatever its lines";
  EXPECT_EQ(record.spaceAfterMode, 0);
  EXPECT_EQ(record.spaceAfter, 12 * 25400) << "none keeps the old value";
  EXPECT_EQ(record.bulletChar, uint32_t{'*'});
  // The default's lines are cleared along with the choice of a bullet, so no half-set drop cap
  // stays behind in the record.
  EXPECT_EQ(record.dropCapLines, 0);
  EXPECT_EQ(record.numbering, 0);
  EXPECT_FALSE(bullet.characterHidden);
  EXPECT_TRUE(bullet.charactersDisabled);
  EXPECT_EQ(bullet.label, "Bullet");
  EXPECT_TRUE(dropCap.characterHidden);
  EXPECT_FALSE(dropCap.charactersDisabled);
  EXPECT_EQ(dropCap.label, "Lines");
  EXPECT_TRUE(numbered.characterHidden);
  EXPECT_TRUE(numbered.textDisabled);

  RequesterUser cancelling;
  cancelling.parts[kFormat] = [](WindowHandle *r) {
    choose(r, 40, 3, paragraphformat_callback);
    setField(r, 42, "4");
    clickRequesterControl(r, 2);
  };
  // The record now holds the bullet from the first run. The cancelled dialog switches to a drop
  // cap of 4 lines, and comparing the whole record catches a change in any field, not just in
  // those.
  const TextAttributes kept = record;
  EXPECT_EQ(answered(get_paragraphformat, record, cancelling), 0);
  EXPECT_EQ(std::memcmp(&kept, &record, sizeof record), 0);
}

// ------------------------------------------------------------ rules

TEST_F(ParagraphMenus, TheRulesDialogsEdgeCases) {
  struct Case {
    const char *what;
    const char *before;  // run on both paragraphs, or on the second alone
    bool secondOnly;
    std::function<void(WindowHandle *)> act;
    std::vector<std::string> present, absent;
  };
  const Case cases[] = {
      {"offset mode 1 becomes relative",
       "SetRuleAbove ON OFFSET NONE INSET NONE TYPE THIN",
       false,
       [](WindowHandle *) {},
       {"SETRULEABOVE ON OFFSET RELATIVE 0% INSET NONE TYPE THIN"},
       {}},
      {"mixed rule left alone",
       "SetRuleAbove ON OFFSET RELATIVE 20% INSET NONE TYPE THICK",
       true,
       [](WindowHandle *) {},
       {"SETRULEBELOW"},
       {"SETRULEABOVE"}},
      {"turned off with mixed insets",
       "SetRuleAbove ON OFFSET RELATIVE 20% INSET FIXED 1pt TYPE THIN",
       true,
       [](WindowHandle *r) { choose(r, 60, 1, paragraphrules_callback); },
       {"SETRULEABOVE OFF"},
       {}},
      {"custom rule",
       nullptr,
       false,
       [](WindowHandle *r) {
         // The custom type is chosen before control 65 is clicked, because that control is
         // disabled for a thin rule. The click waits in the queue, so it is served here to open
         // and answer the Line and Fill dialog before the rules dialog gets its OK.
         choose(r, 60, 3, paragraphrules_callback);
         setField(r, 61, "2pt");
         choose(r, 64, 3, paragraphrules_callback);
         clickRequesterControl(r, 65);
         driver::RunUntilIdle();
       },
       {"SETRULEABOVE ON OFFSET FIXED 2pt INSET NONE TYPE CUSTOM"},
       {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Run on the second paragraph alone, the line leaves the rule mixed. Run on the current
    // selection, it gives the dialog a rule with one definite value.
    if (c.before && c.secondOnly) {
      secondDiffers(c.before);
    } else if (c.before) {
      ASSERT_EQ(run(c.before), 1) << errorText();
    }
    RequesterUser user;
    user.parts[kRules] = [&](WindowHandle *r) {
      c.act(r);
      clickRequesterControl(r, 1);
    };
    // Answers the nested dialog through the same hook. Cases that do not open it are unaffected.
    user.parts[kLineAndFill] = [](WindowHandle *r) { clickRequesterControl(r, 1); };
    const Lines lines = pickAnswered(kRulesItem, user);
    for (const std::string &line : c.present) EXPECT_TRUE(hasLine(lines, line)) << line;
    for (const std::string &line : c.absent) EXPECT_FALSE(hasLine(lines, line)) << line;
    // These checks hang on the case's name, so renaming that row without this string would
    // silently skip them.
    if (std::string(c.what) == "custom rule") {
      EXPECT_EQ(user.opened, (std::vector<uint16_t>{kRules, kLineAndFill}));
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string &line) {
        // The stroke is set by a command of its own that names the rule as its target, so the
        // SETRULE lines are left out of the search.
        return line.rfind("SETRULE", 0) != 0 && line.find("RULEABOVE") != std::string::npos;
      })) << "the stroke follows with the rule's target";
    }
    if (!lines.empty()) undo();
    if (c.before) undo();
    if (c.secondOnly) selectRange(0, 2);
  }
}

// The rule below shows one inset for both sides in the left field alone,
// and keeps them equal; the rule above shows both.
TEST_F(ParagraphMenus, TheRulesDialogShowsEqualInsetsBelowOnce) {
  TextAttributes record{};
  VLM_DefaultTextAttributes(&record);
  for (auto *mode : {&record.ruleAboveMode, &record.ruleBelowMode}) *mode = 3;
  record.ruleAboveWidthMode = record.ruleBelowWidthMode = 2;
  // 25,400 units are one point, shown as 1pt. The sides must start out equal, as the rule below
  // shows a single inset for both.
  record.ruleAboveInsets[0] = record.ruleAboveInsets[1] = 25400;
  record.ruleBelowInsets[0] = record.ruleBelowInsets[1] = 25400;
  std::string aboveRight, belowRight, belowLeft;
  // Starts as true, so the false expected below must have been read from the dialog.
  bool paintEnabled = true;
  RequesterUser user;
  user.parts[kRules] = [&](WindowHandle *r) {
    aboveRight = fieldOf(r, 66);
    belowLeft = fieldOf(r, 73);
    belowRight = fieldOf(r, 76);
    paintEnabled = !disabled(r, 65);
    clickRequesterControl(r, 1);
  };
  ASSERT_EQ(answered(get_paragraphrules, record, user), 1);
  EXPECT_EQ(aboveRight, "1pt");
  EXPECT_EQ(belowLeft, "1pt");
  EXPECT_EQ(belowRight, "");
  EXPECT_FALSE(paintEnabled) << "a thin rule has no paint of its own";
  EXPECT_EQ(record.ruleBelowInsets[0], 25400);
  // The right field was shown empty, yet OK must not store that as 0: the right inset follows the
  // left one.
  EXPECT_EQ(record.ruleBelowInsets[1], 25400);
  EXPECT_EQ(record.ruleBelowMode, 3);
}

// ------------------------------------------------------------ language menu

TEST_F(ParagraphMenus, TheLanguageMenuSetsTheLanguageItNames) {
  refresh_languagelist();
  List *list = windows::languageList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(pick(57000), Lines{"SETLANGUAGE DEFAULT"}) << "the entry without a name";
  // Item ids are 57000 plus the entry's position. Positions run from 0 to the count less 1, so
  // this is the first id without an entry, and it must issue nothing.
  EXPECT_EQ(pick(57000 + TV_CountNodes(list)), Lines{}) << "past the list";
  // The first engine's entry names its module.
  int32_t position = 0;
  for (void *entry = TV_FirstNode(list); entry; entry = TV_NextNode(entry), ++position) {
    // An entry's user data is the node of its engine, whose name goes into the command. Entries
    // without one are passed over, but position still counts them so that it stays in step with
    // the menu ids.
    if (!TV_GetNodeAttr(entry, NODEATTR_UserData)) continue;
    const auto *module = reinterpret_cast<const char *>(
        TV_GetNodeAttr(reinterpret_cast<void *>(TV_GetNodeAttr(entry, NODEATTR_UserData)), NODEATTR_Name));
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(pick(static_cast<uint16_t>(57000 + position)), Lines{std::string("SETLANGUAGE ") + module});
    break;
  }
  DWindow *shown = CurDWindow;
  CurDWindow = nullptr;
  const Lines without = linesOf([] { execute_languagelistmenu(57000); });
  // Put back before the expectation and the teardown, since the current window is a global that
  // the rest of the fixture may use.
  CurDWindow = shown;
  EXPECT_EQ(without, Lines{}) << "without a document window";
}

}  // namespace
}  // namespace paradialogs_test
