// The type steps of the text tool's keys and the manual pair kern: steps
// on a range and on a caret, the kern pair read back from near the caret,
// and the kern dialog answered as a person answers it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host_testing.h"

#include "common/global.h"
#include "compose/compose.h"
#include "tests/compose_fixture.h"
#include "tests/requester_fixture.h"
#include "tests/texttool_fixture.h"
#include "text/text.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

using namespace texttool;

class TypeSteps : public TextToolTest {
 protected:
  // The line a step records on the selection, then undone.
  std::vector<std::string> step(void (*handler)(WinMsg *)) {
    startRecording();
    handler(nullptr);
    std::vector<std::string> lines = recorded();
    if (!lines.empty()) {
      EXPECT_EQ(run("Undo"), 1) << errorText();
    }
    return lines;
  }
  using Lines = std::vector<std::string>;
};

// Each step reads the attributes at the selection and writes the changed
// one; the defaults are 12 points, 100 % wide, no tracking, leading 120 %.
TEST_F(TypeSteps, EachStepChangesItsAttributeFromTheSelections) {
  struct Case {
    void (*handler)(WinMsg *);
    const char *line;
  };
  const Case cases[] = {
      {Rtypesize_larger, "SETTYPESIZE 13pt"},
      {Rtypesize_smaller, "SETTYPESIZE 11pt"},
      {Rtypesize_larger1pt, "SETTYPESIZE 13pt"},
      {Rtypesize_smaller1pt, "SETTYPESIZE 11pt"},
      {Rtypewidth_larger5e, "SETTYPEWIDTH 105%"},
      {Rtypewidth_larger1e, "SETTYPEWIDTH 101%"},
      {Rtypewidth_smaller5e, "SETTYPEWIDTH 95%"},
      {Rtypewidth_smaller1e, "SETTYPEWIDTH 99%"},
      {Rtrack_looser5e, "SETTRACKING 5%"},
      {Rtrack_looser1e, "SETTRACKING 1%"},
      {Rtrack_tighter5e, "SETTRACKING -5%"},
      {Rtrack_tighter1e, "SETTRACKING -1%"},
      {Rleading_looser5e, "SETLEADING RELATIVE 125%"},
      {Rleading_looser1e, "SETLEADING RELATIVE 121%"},
      {Rleading_tighter5e, "SETLEADING RELATIVE 115%"},
      {Rleading_tighter1e, "SETLEADING RELATIVE 119%"},
  };
  Article *made = article(chars("one two"));
  ASSERT_NE(made, nullptr);
  ASSERT_NE(select(made, 0, 3), nullptr);
  VLM_GetTSPositions(document);
  for (const Case &c : cases) EXPECT_EQ(step(c.handler), Lines{c.line}) << c.line;
}

// The size list's steps stop at its ends; a step of a point keeps a
// quarter point at least.
TEST_F(TypeSteps, SizeStepsFollowTheSizeListAndStopAtItsEnds) {
  struct Case {
    const char *size;
    void (*handler)(WinMsg *);
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"150pt", Rtypesize_larger, {}},
      {"5pt", Rtypesize_larger, {"SETTYPESIZE 6pt"}},
      {"13.5pt", Rtypesize_smaller, {"SETTYPESIZE 13pt"}},
      {"200pt", Rtypesize_smaller, {}},
      {"6pt", Rtypesize_smaller, {}},
      {"0.5pt", Rtypesize_smaller1pt, {"SETTYPESIZE 0.25pt"}},
  };
  Article *made = article(chars("one two"));
  ASSERT_NE(made, nullptr);
  ASSERT_NE(select(made, 0, 3), nullptr);
  VLM_GetTSPositions(document);
  for (const Case &c : cases) {
    ASSERT_EQ(run((std::string("SetTypeSize ") + c.size).c_str()), 1) << errorText();
    EXPECT_EQ(step(c.handler), c.lines) << c.size;
  }
}

// A range whose tracking varies is not stepped; fixed leading is not
// stepped; automatic leading steps the amount added to it.
TEST_F(TypeSteps, MixedTrackingAndFixedLeadingAreNotStepped) {
  Article *made = article(chars("one two"));
  ASSERT_NE(made, nullptr);
  ASSERT_NE(select(made, 0, 2), nullptr);
  ASSERT_EQ(run("SetTracking 10%"), 1) << errorText();
  ASSERT_EQ(run("SetLeading FIXED 14pt"), 1) << errorText();
  VLM_ClearTextSelection(document);
  ASSERT_NE(select(made, 0, static_cast<uint32_t>(textOf(made).size())), nullptr);
  VLM_GetTSPositions(document);
  EXPECT_EQ(step(Rtrack_looser5e), Lines{});
  EXPECT_EQ(step(Rleading_looser5e), Lines{});
  ASSERT_EQ(run("SetLeading AUTOMATIC 0pt"), 1) << errorText();
  EXPECT_EQ(step(Rleading_looser5e), Lines{"SETLEADING AUTOMATIC 1pt"});
  EXPECT_EQ(step(Rleading_tighter1e), Lines{"SETLEADING AUTOMATIC -0.5pt"});
}

// ------------------------------------------------------------ pair kerns

class PairKerns : public TypeSteps {
 protected:
  static Bytes kern(int16_t amount) {
    uint8_t encoded[VNUM_MAXBYTES];
    return command(TEXT_KERN, TEXTFLAG_MARKER, Bytes(encoded, encoded + TV_MakeSVNUM(encoded, amount)));
  }
};

// On a lone caret a tracking step kerns the pair there instead: with no
// kern, by the step alone; a manual kern is stepped from its amount.
TEST_F(PairKerns, ATrackingStepOnACaretKernsThePair) {
  Article *made = caretIn(chars("xx"), 1);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(step(Rtrack_looser1e), Lines{"SETPAIRKERN AMOUNT 1%"});
  EXPECT_EQ(step(Rtrack_tighter5e), Lines{"SETPAIRKERN AMOUNT -5%"});
  startRecording();
  EXPECT_NE(Rkern_looser1e(), 0);
  EXPECT_EQ(recorded(), Lines{"SETPAIRKERN AMOUNT 1%"});
  uint32_t left = 0, right = 0;
  int16_t amount = 0, manual = 0;
  ASSERT_EQ(getkernpairs(&left, &right, &amount, &manual), 1);
  EXPECT_EQ(amount, 100);
  EXPECT_EQ(manual, 1);
  EXPECT_EQ(step(Rtrack_looser5e), Lines{"SETPAIRKERN AMOUNT 6%"});
}

// No character after the caret, or a range: the steps kern nothing.
TEST_F(PairKerns, NoPairNoKern) {
  Article *made = caretIn(chars("xx"));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(step(Rtrack_looser1e), Lines{});
  EXPECT_EQ(Rkern_looser5e(), 0);
}

// The pair read back from near the caret is the pair a walk of the whole
// text from its start finds, at every place of a text of kerns, tabs,
// attributes and fields.
TEST_F(PairKerns, ThePairReadBackAgreesWithAWalkFromTheStart) {
  const Bytes tab = command(TEXT_TAB, TEXTFLAG_STRUCTURAL);
  const Bytes field = command(TEXT_NUMBER, TEXTFLAG_INLINE, vnum(1));
  const Bytes bold = command(TEXT_BOLD, TEXTFLAG_STYLE, {1});
  const Bytes text = join({chars("ab"), kern(-20), chars("c"), tab, kern(10), chars("d"), bold, kern(5), field,
                           chars("e"), kern(-3), bold, chars("f"), tab, chars("g"), kern(7)});
  Article *made = article(text);
  ASSERT_NE(made, nullptr);
  struct Pair {
    int32_t found;
    uint32_t left, right;
    int16_t amount, manual;
    bool operator==(const Pair &) const = default;
  };
  const auto pairAt = [&](uint32_t offset) {
    VLM_ClearTextSelection(document);
    EXPECT_NE(select(made, offset, offset), nullptr);
    Pair pair{};
    pair.found = getkernpairs(&pair.left, &pair.right, &pair.amount, &pair.manual);
    return pair;
  };
  std::vector<Pair> fromStart;
  std::vector<uint32_t> offsets{0};
  {
    const uint8_t *at = text.data();
    auto remaining = static_cast<int32_t>(text.size());
    TextItem item{};
    while (nextTextItem(at, remaining, item)) offsets.push_back(static_cast<uint32_t>(at - text.data()));
  }
  for (const uint32_t at : offsets) fromStart.push_back(pairAt(at));
  // A manual kern before the caret that follows its character counts; one
  // after a tab does not; one between the caret and the next character does.
  EXPECT_EQ(fromStart[3], (Pair{1, 'b', 'c', -20, 1}));
  EXPECT_EQ(fromStart[5], (Pair{1, 'c', 'd', 10, 1})) << "after the caret";
  EXPECT_EQ(fromStart[6], (Pair{1, 'c', 'd', 0, 0})) << "after a tab before the caret";
  EXPECT_EQ(fromStart.back().found, 0) << "nothing follows";
  TextCheckpoints *marks = textCheckpoints(made);
  ASSERT_NE(marks, nullptr);
  for (const uint32_t at : offsets) marks->keep(TextCheckpoints::kPreScan, &document->le, at, {});
  for (size_t n = 0; n < offsets.size(); ++n) EXPECT_EQ(pairAt(offsets[n]), fromStart[n]) << "at " << offsets[n];
}

// ------------------------------------------------------ the kern dialog

namespace host = talvenor::host;

CtrlHandle *controlOf(WindowHandle *requester, uint16_t id) {
  return getcontrol(static_cast<CtrlHandle *>(requester->maintree), id);
}

// A click at a height of the control (0 its top, 1 its bottom), served at
// once unless it ends the dialog: the dialog's own loop serves that one.
void clickAt(WindowHandle *requester, uint16_t id, double down = 0.5, bool serve = true) {
  auto *view = static_cast<host::View *>(controlOf(requester, id)->view);
  const host::Rect frame = host::ViewFrame(view);
  driver::Click(host::ViewWindow(view), frame.x + frame.width / 2, frame.y + static_cast<int32_t>(frame.height * down),
                host::kButtonPrimary, 1, 0);
  if (serve) driver::RunUntilIdle();
}

std::string stringOf(WindowHandle *requester, uint16_t id) {
  const auto *text = reinterpret_cast<const char *>(TV_GetReqObjAttr(requester, id, CTRLATTR_String));
  return text ? text : "";
}

bool disabled(WindowHandle *requester, uint16_t id) { return TV_GetReqObjAttr(requester, id, CTRLATTR_Disabled) != 0; }

// What the dialog showed when it opened and after the up arrow, and the
// button that ended it.
struct KernAnswer {
  int32_t times = 0;
  uint16_t id = 0, press = 1;
  bool arrow = true;
  std::string amount, label, stepped, steppedLabel;
  bool okOff = false, removeOff = false, okOffAfter = true;
};

void answerKern(WindowHandle *requester, void *data) {
  auto &answer = *static_cast<KernAnswer *>(data);
  ++answer.times;
  answer.id = static_cast<uint16_t>(TV_GetWindowAttr(requester, WINATTR_RequesterId));
  answer.amount = stringOf(requester, 10);
  answer.label = stringOf(requester, 30);
  answer.okOff = disabled(requester, 1);
  answer.removeOff = disabled(requester, 3);
  if (answer.arrow) clickAt(requester, 11, 0.25);
  answer.stepped = stringOf(requester, 10);
  answer.steppedLabel = stringOf(requester, 30);
  answer.okOffAfter = disabled(requester, 1);
  clickAt(requester, answer.press, 0.5, false);
}

class KernDialog : public ComposeTest {
 protected:
  void SetUp() override {
    ComposeTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    ASSERT_NE(frame("1 1 5 3"), nullptr);
    window = VLM_TestOpenDWindow(document, 900, 700, 1000);
    ASSERT_NE(window, nullptr);
    if (!window->window->hostwindow) GTEST_SKIP() << "the test window has no host window";
    ASSERT_EQ(run("SetToolMode TEXT"), 1) << errorText();
    driver::RunUntilIdle();
  }
  void TearDown() override {
    TV_TestSetRequesterHook(nullptr, nullptr);
    ComposeTest::TearDown();
  }

  // The first pair of printable characters the font kerns by `amount`.
  std::u32string pairKernedBy(int16_t amount) {
    for (char32_t left = 33; left < 127; ++left) {
      std::u32string text;
      for (char32_t right = 33; right < 127; ++right) text += {left, right};
      const Metrics m = measure(text, 12 * 25400);
      for (size_t n = 1; n < text.size(); n += 2)
        if (m.kerns[n] == amount) return {left, text[n]};
    }
    return {};
  }

  void caretBetween(const std::u32string &pair) {
    setText(TextStream().chars(pair));
    TextEdit *edit = createtextedit_ARTICLE(article);
    ASSERT_NE(edit, nullptr);
    const uint32_t at = prefix + 1;
    VLM_TextEditEvent(edit, TEE_ADDTEXTSELECT, TEETAG_Start, at, TEETAG_End, at, TAG_END);
    TV_MFree(edit);
    VLM_GetTSPositions(document);
  }

  void startRecording() { ASSERT_EQ(run("StartRecording"), 1); }
  static std::vector<std::string> recorded() { return recordedCommands(); }

  DWindow *window = nullptr;
};

// The font's own kern shows as a percentage with the automatic label, OK
// and Remove unavailable; an arrow makes it a manual kern one per cent
// looser, which OK writes.
TEST_F(KernDialog, ShowsTheFontsKernAndWritesTheChangedOneAsManual) {
  const std::u32string pair = pairKernedBy(-150);
  ASSERT_EQ(pair.size(), 2u) << "the font kerns no pair by 0.015 em";
  caretBetween(pair);
  KernAnswer answer;
  TV_TestSetRequesterHook(answerKern, &answer);
  startRecording();
  Rset_pairkern();
  EXPECT_EQ(recorded(), std::vector<std::string>{"SETPAIRKERN AMOUNT -0.5%"});
  ASSERT_EQ(answer.times, 1);
  EXPECT_EQ(answer.id, REQ_MANUALKERN);
  EXPECT_EQ(answer.amount, "-1.5%");
  EXPECT_EQ(answer.label, TV_GetString(vlmApp, 101, 247));
  EXPECT_TRUE(answer.okOff);
  EXPECT_TRUE(answer.removeOff);
  EXPECT_EQ(answer.stepped, "-0.5%");
  EXPECT_EQ(answer.steppedLabel, TV_GetString(vlmApp, 101, 248));
  EXPECT_FALSE(answer.okOffAfter);

  // Now manual: shown so, Remove takes it out; Cancel writes nothing.
  KernAnswer remove;
  remove.arrow = false;
  remove.press = 3;
  TV_TestSetRequesterHook(answerKern, &remove);
  startRecording();
  Rset_pairkern();
  EXPECT_EQ(recorded(), std::vector<std::string>{"SETPAIRKERN REMOVE"});
  EXPECT_EQ(remove.amount, "-0.5%");
  EXPECT_EQ(remove.label, TV_GetString(vlmApp, 101, 248));
  EXPECT_FALSE(remove.removeOff);
  KernAnswer cancel;
  cancel.press = 2;
  TV_TestSetRequesterHook(answerKern, &cancel);
  startRecording();
  Rset_pairkern();
  EXPECT_EQ(cancel.times, 1);
  EXPECT_EQ(recorded(), std::vector<std::string>{});
}

// The preview as the dialog opens and after thirty steps looser.
struct Preview {
  ControlInk opened, looser;
  int32_t width = 0, height = 0;
};

void lookAtPreview(WindowHandle *requester, void *data) {
  auto &preview = *static_cast<Preview *>(data);
  // A step looser and back, so that the dialog is laid out and drawn again.
  clickAt(requester, 11, 0.25);
  clickAt(requester, 11, 0.75);
  preview.opened = requesterControlInk(requester, 20);
  for (int step = 0; step < 30; ++step) clickAt(requester, 11, 0.25);
  preview.looser = requesterControlInk(requester, 20);
  const host::Rect frame = host::ViewFrame(static_cast<host::View *>(controlOf(requester, 20)->view));
  preview.width = frame.width;
  preview.height = frame.height;
  clickAt(requester, 2, 0.5, false);
}

// The preview shows the pair; a looser kern moves the characters apart.
TEST_F(KernDialog, ThePreviewShowsThePairSpreadByALooserKern) {
  caretBetween(U"AV");
  Preview preview;
  TV_TestSetRequesterHook(lookAtPreview, &preview);
  Rset_pairkern();
  ASSERT_GT(preview.opened.count, 100) << "the pair is drawn";
  ASSERT_GT(preview.looser.count, 100);
  const int32_t widened = preview.looser.width() - preview.opened.width();
  // Thirty per cent of an em of type three fifths of the preview's height
  // (two fifths of its width if that is less).
  const double expected = 0.3 * std::min(0.6 * preview.height, 0.4 * preview.width);
  EXPECT_NEAR(widened, expected, 3) << "the right character moved right of where it stood";
}

// Over a range the item removes the manual kerns and asks nothing.
TEST_F(KernDialog, OverARangeRemovesTheKernsAndAsksNothing) {
  setText(TextStream().chars(U"AVAV"));
  TextEdit *edit = createtextedit_ARTICLE(article);
  ASSERT_NE(edit, nullptr);
  VLM_TextEditEvent(edit, TEE_ADDTEXTSELECT, TEETAG_Start, prefix, TEETAG_End, prefix + 3, TAG_END);
  TV_MFree(edit);
  KernAnswer answer;
  TV_TestSetRequesterHook(answerKern, &answer);
  startRecording();
  Rset_pairkern();
  EXPECT_EQ(recorded(), std::vector<std::string>{"REMOVEPAIRKERN"});
  EXPECT_EQ(answer.times, 0);
}

}  // namespace
