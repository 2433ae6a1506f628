// The standard requesters: alerts through the host's message dialog (a test
// answers in the user's place) or, with more buttons, a requester of the
// framework's own; file and folder dialogs through the host's (a test
// answers them too); progress requesters on the virtual clock; the screen
// requester.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "TalvenorApp_testing.h"
#include "controls_fixture.h"

namespace host = talvenor::host;
namespace driver = talvenor::host::test;
using talvenor::app::AlertLabel;

namespace {

// Shared by the test and the answerer: the test sets the answer before an alert is asked, and the
// callback adds one request per alert in the order asked.
struct Asked {
  std::vector<host::AlertRequest> requests;
  host::AlertAnswer answer = host::AlertAnswer::Default;
};

// Runs in the user's place with the Asked registered in SetUp as data. The request is pushed as a
// copy, so a test can read it after the requester has returned.
host::AlertAnswer answerAlert(const host::AlertRequest &request, void *data) {
  auto *asked = static_cast<Asked *>(data);
  asked->requests.push_back(request);
  return asked->answer;
}

// Puts answerAlert between the framework and the host for the length of one test, so a test sees
// what the desktop would have been asked to show.
class AlertTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    driver::SetAlertAnswerer(answerAlert, &asked);
  }
  // The host holds a pointer to the member asked, so the answerer is taken away before the
  // fixture, and asked with it, goes.
  void TearDown() override {
    driver::SetAlertAnswerer(nullptr, nullptr);
    ControlsTest::TearDown();
  }
  Asked asked;
};

// Writes each label as [text=answer] in the order shown, so one string comparison checks the text,
// the order and the answers together.
std::string labelsOf(const char *buttons) {
  std::string out;
  for (const AlertLabel &label : talvenor::app::alertLabels(buttons))
    out += "[" + label.text + "=" + std::to_string(label.answer) + "]";
  return out;
}

// Answers count from 1 in label order and the last of several labels answers 0, while a lone label
// answers 1. A caret moves the 1: "No|^Yes" keeps its order but gives No 2 and Yes 1. Markers and
// underscores are not part of the text, a backslash keeps a bar as text, and the quoted form
// separates its labels with commas.
TEST(AlertLabels, MarkersQuotesAndEscapes) {
  struct Case {
    const char *buttons, *labels;
  } cases[] = {
      {"^Yes|No|~Cancel", "[Yes=1][No=2][Cancel=0]"},
      {"Save|Discard|Cancel", "[Save=1][Discard=2][Cancel=0]"},
      {"No|^Yes", "[No=2][Yes=1]"},
      {"Ok", "[Ok=1]"},
      {"_Retry|~_Stop", "[Retry=1][Stop=0]"},
      {"A\\|B|C", "[A|B=1][C=0]"},
      {"\"^Save\",\"Don't save\",\"~Cancel\"", "[Save=1][Don't save=2][Cancel=0]"},
      {"One|Two|Three|Four|Five", "[One=1][Two=2][Three=3][Four=4][Five=0]"},
  };
  for (const Case &c : cases) EXPECT_EQ(labelsOf(c.buttons), c.labels) << c.buttons;
}

TEST_F(AlertTest, ThreeLabelsGoToTheHostAlertAndAnswerByRole) {
  struct Case {
    host::AlertAnswer pick;
    int32_t answer;
  } cases[] = {{host::AlertAnswer::Default, 1}, {host::AlertAnswer::Other, 2}, {host::AlertAnswer::Cancel, 0}};
  // Each pass asks the same alert and changes only the user's pick, so the answers follow the role
  // of a button and not its place. The three passes leave three equal requests, of which the first
  // is examined below.
  for (const Case &c : cases) {
    asked.answer = c.pick;
    EXPECT_EQ(TV_AlertRequester(app, nullptr, 4, "Save the changes?", "^Yes|No|~Cancel"), c.answer);
  }
  ASSERT_EQ(asked.requests.size(), 3u);
  const host::AlertRequest &shown = asked.requests[0];
  EXPECT_EQ(shown.defaultLabel, "Yes");
  EXPECT_EQ(shown.otherLabel, "No");
  EXPECT_EQ(shown.cancelLabel, "Cancel");
  EXPECT_EQ(shown.headline, "Save the changes?");
  EXPECT_EQ(shown.explanation, "");

  // This call appends to asked.requests, which may move the elements, so the reference shown must
  // not be used from here on.
  TV_AlertRequester(app, nullptr, 1, "Done", "Ok");
  EXPECT_EQ(asked.requests.back().cancelLabel, "") << "one button is default and cancel at once";
  EXPECT_EQ(asked.requests.back().otherLabel, "");
}

// The desktop's alert carries the program's name and the icon of its type,
// whatever its buttons.
TEST_F(AlertTest, TheHostAlertIsTitledAndShowsTheIconOfItsType) {
  struct Case {
    int32_t type;
    host::AlertKind kind;
  } cases[] = {{ALERT_NOTE, host::AlertKind::Note},
               {ALERT_WARNING, host::AlertKind::Warning},
               {ALERT_ERROR, host::AlertKind::Error},
               {ALERT_QUESTION, host::AlertKind::Question},
               {9, host::AlertKind::Error}};
  // Requests pile up over the passes, so back() is the one just asked. The last case shows that
  // type 9 gets the error icon.
  for (const Case &c : cases) {
    TV_AlertRequester(app, nullptr, c.type, "Head", "^Save|Don't Save|~Cancel");
    ASSERT_FALSE(asked.requests.empty());
    EXPECT_EQ(asked.requests.back().kind, c.kind) << c.type;
    EXPECT_EQ(asked.requests.back().title, "ControlsTest") << c.type;
    EXPECT_EQ(asked.requests.back().defaultLabel, "Save") << "Return takes the caret's button, never Don't Save";
  }
}

// Only the first bar separates: "Head|Body|more" gives the headline "Head", and the second bar
// stays as text in the explanation "Body|more".
TEST_F(AlertTest, TheFirstBarSplitsHeadlineFromExplanation) {
  TV_AlertRequester(app, nullptr, 3, "Head|Body|more", "Ok");
  ASSERT_EQ(asked.requests.size(), 1u);
  EXPECT_EQ(asked.requests[0].headline, "Head");
  EXPECT_EQ(asked.requests[0].explanation, "Body|more");
}

// The format is filled once and the arguments are taken as plain text. The "%d" in "50%d done" and
// the "%s" in "a%sb" must come out as they went in, since formatting the result again would
// consume them.
TEST_F(AlertTest, BothFormsFormatTheirArgumentsAndNeverTheArgumentsText) {
  TV_AlertRequester(app, nullptr, 2, "%s has %d pages|%s", "Ok", "report.doc", 12, "50%d done");
  // The A form takes its arguments as an array with one machine word per conversion, in order: a
  // pointer for %s, then 7, which %03d shows as "007".
  const uintptr_t words[] = {reinterpret_cast<uintptr_t>("a%sb"), 7};
  TV_AlertRequesterA(app, nullptr, 2, "%s|%03d", "Ok", words);
  // Without an argument array a %s shows "<NULL>", and "%%" still becomes a single percent sign.
  TV_AlertRequesterA(app, nullptr, 2, "100%% sure %s", "Ok", nullptr);
  ASSERT_EQ(asked.requests.size(), 3u);
  EXPECT_EQ(asked.requests[0].headline, "report.doc has 12 pages");
  EXPECT_EQ(asked.requests[0].explanation, "50%d done");
  EXPECT_EQ(asked.requests[1].headline, "a%sb");
  EXPECT_EQ(asked.requests[1].explanation, "007");
  EXPECT_EQ(asked.requests[2].headline, "100% sure <NULL>");
}

// The conversions C callers write: %ld and %lu take a word each and show it
// whole (once they wrote "ld" and lost the number).
TEST_F(AlertTest, LongNumbersFormatInBothForms) {
  // The -3 goes through intptr_t so that its sign fills the whole word. 4000000000 is above
  // 2147483647, the largest signed 32-bit number, so reading it as one would show a negative
  // number.
  const uintptr_t words[] = {static_cast<uintptr_t>(intptr_t{-3}), 5, 4000000000u};
  TV_AlertRequesterA(app, nullptr, 2, "Delete pages %ld to %ld?|%lu bytes", "Ok", words);
  // The variadic form needs arguments of the exact type its conversions name: a long for %ld and a
  // size_t for %zu.
  TV_AlertRequester(app, nullptr, 2, "Delete page %ld?|%zu", "Ok", 7L, size_t{9});
  ASSERT_EQ(asked.requests.size(), 2u);
  EXPECT_EQ(asked.requests[0].headline, "Delete pages -3 to 5?");
  EXPECT_EQ(asked.requests[0].explanation, "4000000000 bytes");
  EXPECT_EQ(asked.requests[1].headline, "Delete page 7?");
  EXPECT_EQ(asked.requests[1].explanation, "9");
}

// Every string of every resource file of the tree formats whole through the
// alert formatter: each conversion shows its sample argument, none is left
// as letters.
class SampleArguments {
 public:
  // Scans the conversions as a C caller writes them and answers the words
  // to format them with, and the text each should show.
  explicit SampleArguments(const std::string &format) {
    // In "%03ld of %s" the inner loop passes 0, 3 and l and stops at d, which adds the word 4242.
    // Setting i to j resumes the scan after the conversion, so the second sign of "%%" is not
    // taken for the start of another one.
    for (size_t i = 0; i < format.size(); ++i) {
      if (format[i] != '%') continue;
      size_t j = i + 1;
      while (j < format.size() &&
             (std::isdigit(static_cast<unsigned char>(format[j])) || format[j] == '.' || format[j] == '#' ||
              format[j] == '*' || format[j] == 'h' || format[j] == 'l' || format[j] == 'z')) {
        // A word of its own goes in ahead of the value's word, because the formatter takes the
        // arguments in the order of the characters.
        if (format[j] == '#' || format[j] == '*') words.push_back(0);  // a width of no zeros
        ++j;
      }
      // A percent sign with nothing but flags or digits after it up to the end of the string has
      // no conversion character and adds no value.
      if (j >= format.size()) break;
      add(format[j]);
      i = j;
    }
  }
  // Can hold more entries than shown: '#', '*' and 'y' take words that have no text to look for.
  std::vector<uintptr_t> words;
  std::vector<std::string> shown;

 private:
  // Adds the word or words that one conversion consumes and, where it prints something, the text
  // to look for. The two must stay in step with the formatter, or every later argument of the
  // string shifts.
  void add(char kind) {
    static const char *const text = "<sample>";
    static const double number = 42.5;
    uintptr_t bits = 0;
    // Any other character after '%' is text of its own, but a letter is a
    // conversion the formatter does not know: its sample is looked for and
    // not found.
    if (!std::isalpha(static_cast<unsigned char>(kind))) return;
    switch (kind) {
      case 'y':
      case 'Y': words.push_back(0), words.push_back(0); return;  // no bytes
      case 's': words.push_back(reinterpret_cast<uintptr_t>(text)), shown.emplace_back(text); return;
      case 'f':
        // The bytes of the double are copied because a cast would turn 42.5 into the integer 42.
        // The value has an exact binary form, so it prints as "42.5" with no rounding.
        std::memcpy(&bits, &number, sizeof bits);
        words.push_back(bits), shown.emplace_back("42.5");
        return;
      case 'c': words.push_back('Q'), shown.emplace_back("Q"); return;
      // 4242 is 1092 in hexadecimal (4096 + 144 + 2). It has no letter digits, so the same text
      // serves for both x and X.
      case 'x':
      case 'X': words.push_back(4242), shown.emplace_back("1092"); return;
      // 4242 is 10222 in octal: 4096 + 128 + 16 + 2.
      case 'o': words.push_back(4242), shown.emplace_back("10222"); return;
      default: words.push_back(4242), shown.emplace_back("4242"); return;  // d u v, and whatever else
    }
  }
};

// Walks every .rsc file below the tree and uses each string that has a percent sign as the format
// of an alert. A conversion added to a resource string that the formatter does not know makes this
// test fail and name the file and the string.
TEST_F(AlertTest, EveryResourceStringFormatsWhole) {
  const std::filesystem::path tree = std::filesystem::path(TALVENOR_APP_SOURCE) / ".." / "..";
  int formatted = 0;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(tree)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".rsc") continue;
    RsrcHandle *handle = RSRC_CreateRsrcHandle(app, entry.path().c_str());
    ASSERT_NE(handle, nullptr) << entry.path();
    // Three nested lists are walked: the string tables of the file, the languages of each table
    // and the strings of each language, so translations are checked as well.
    for (void *table = TV_FirstNode(handle->stringtables); table; table = TV_NextNode(table))
      for (void *language = TV_FirstNode(static_cast<RsrcStringTable *>(table)->languages); language;
           language = TV_NextNode(language))
        for (void *node = TV_FirstNode(static_cast<RsrcStringLanguage *>(language)->strings); node;
             node = TV_NextNode(node)) {
          const char *text = static_cast<RsrcString *>(node)->text;
          // An entry can have no text at all, so the pointer is tested before it is searched.
          if (!text || !std::strchr(text, '%')) continue;
          // Has to live through the call below, which reads the words straight from its vector.
          const SampleArguments sample(text);
          // Emptied for each string, so that the size check proves this very string reached the
          // host.
          asked.requests.clear();
          TV_AlertRequesterA(app, nullptr, 1, text, "Ok", sample.words.data());
          ASSERT_EQ(asked.requests.size(), 1u);
          // A bar in the text splits it into headline and explanation. Joining the two again lets
          // the search cover the samples on both sides in their order.
          const std::string out = asked.requests[0].headline + "|" + asked.requests[0].explanation;
          // The search goes on after the last hit, so each sample needs a place of its own. In
          // "4242 of 4242" the first is found at 0, at becomes 4, and the second is found at 8; a
          // single 4242 would not do for two conversions.
          size_t at = 0;
          for (const std::string &shown : sample.shown) {
            at = out.find(shown, at);
            ASSERT_NE(at, std::string::npos) << entry.path() << ": \"" << text << "\" gave \"" << out << "\"";
            at += shown.size();
          }
          ++formatted;
        }
    RSRC_DestroyRsrcHandle(handle);
  }
  // Without a lower bound the test would pass having checked nothing, for instance when the path
  // leads to a tree without resource files.
  EXPECT_GE(formatted, 10) << "the tree's resource files hold strings with conversions";
}

// The text is 400 bytes long. A plain cut at 255 bytes would keep 127 characters and half of the
// next one, so the headline ends at 127 * 2 = 254 bytes.
TEST_F(AlertTest, ALongMessageEndsAfterAWholeCharacter) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "\xc3\xa9";  // é, two bytes each
  TV_AlertRequester(app, nullptr, 1, "%s", "Ok", text.c_str());
  ASSERT_EQ(asked.requests.size(), 1u);
  EXPECT_EQ(asked.requests[0].headline.size(), 254u) << "at most 255 bytes, cut before the split character";
  EXPECT_EQ(asked.requests[0].headline, text.substr(0, 254));
}

// Uses the plain fixture, which sets no alert answerer here. The answer is 0, that of the cancel
// button, even though the caret marks Yes as the default.
TEST_F(ControlsTest, WithoutAnyoneToAnswerAnAlertIsCancelled) {
  EXPECT_EQ(TV_AlertRequester(app, nullptr, 1, "Nobody sees this", "^Yes|~No"), 0);
}

// A known start name keeps its stem and gets the new extension: "report.doc" becomes "report.txt"
// and "a.b.c" becomes "a.b.d". A last part of four letters, as in "report.text", or a dot at the
// very start, as in ".doc", does not count as an extension, so the new one is joined on. Names
// that already end in the extension's letters, in either case and even without a dot, stay as they
// are.
TEST(SaveName, TheExtensionJoinsOrReplacesTheStartName) {
  struct Case {
    const char *start, *extension, *name;
    bool added;
  } cases[] = {
      {"", "txt", "Untitled.txt", true},
      {"", "", "", false},
      {"report.doc", "txt", "report.txt", false},
      {"report.text", "txt", "report.text.txt", true},
      {"report.TXT", "txt", "report.TXT", false},
      {"mytxt", "txt", "mytxt", false},
      {"report", "txt", "report.txt", true},
      {".doc", "txt", ".doc.txt", true},
      {"report.doc", "", "report.doc", false},
      {"report.doc", "toolong", "report.doc", false},
      {"a.b.c", "d", "a.b.d", false},
      // Names on this system tell cases apart: the extension the dialog
      // writes is in lower case, one the name has keeps its own.
      {"", "VLM", "Untitled.vlm", true},
      {"probe doc", "PDF", "probe doc.pdf", true},
      {"report.doc", "TXT", "report.txt", false},
      {"probe doc.vlm", "VLM", "probe doc.vlm", false},
      {"PROBE.VLM", "vlm", "PROBE.VLM", false},
  };
  for (const Case &c : cases) {
    // Starts as the opposite of what is expected, so a function that never writes the flag fails.
    // The flag is true when an extension was joined on, and false when one was replaced or nothing
    // changed.
    bool added = !c.added;
    EXPECT_EQ(talvenor::app::saveName(c.start, c.extension, "Untitled", added), c.name)
        << c.start << " " << c.extension;
    EXPECT_EQ(added, c.added) << c.start << " " << c.extension;
  }
}

// ------------------------------------------------- more than three buttons

CtrlHandle *controlIn(WindowHandle *requester, uint16_t id) {
  // Looks from the root of the requester's control tree. Callers rely on getting null for an id
  // that is not there, to end a loop or to notice a control that was not built.
  return getcontrol(static_cast<CtrlHandle *>(requester->maintree), id);
}

// Sends one primary click to the middle of the control's frame, through the host window the view
// is in. The control must exist, as its view is read without a check.
void clickControl(const CtrlHandle *control) {
  auto *view = static_cast<host::View *>(control->view);
  const host::Rect frame = host::ViewFrame(view);
  driver::Click(host::ViewWindow(view), frame.x + frame.width / 2, frame.y + frame.height / 2, host::kButtonPrimary, 1,
                0);
}

// Carries both directions of one requester run: press tells the hook what to do, and the other
// fields are filled in by the hook with what it saw.
struct CodedAlert {
  uint16_t press = 0;  // the button clicked, 0 none: Escape is pressed
  std::vector<std::string> labels{};
  std::string headline{}, explanation{}, title{};
  bool icon = false, okIsDefault = false, cancelIsEscape = false;
};

// Called by the framework with the requester built. Everything is read first and the click or key
// comes last, because that input ends the requester and its controls go with it.
void useCodedAlert(WindowHandle *requester, void *data) {
  auto *alert = static_cast<CodedAlert *>(data);
  // The buttons have the ids 100, 101 and so on in label order, and the first id without a control
  // ends the loop.
  for (uint16_t id = 100; CtrlHandle *button = controlIn(requester, id); ++id)
    alert->labels.push_back(reinterpret_cast<const char *>(CTRL_GetControlAttr(button, CTRLATTR_Label)));
  auto text = [&](uint16_t id) {
    CtrlHandle *display = controlIn(requester, id);
    return display ? std::string(reinterpret_cast<const char *>(CTRL_GetControlAttr(display, CTRLATTR_String)))
                   : std::string("<none>");
  };
  alert->headline = text(201);
  alert->explanation = text(203);
  alert->title = reinterpret_cast<const char *>(TV_GetWindowAttr(requester, WINATTR_Title));
  alert->icon = controlIn(requester, 200) && CTRL_GetControlAttr(controlIn(requester, 200), CTRLATTR_Icon) != 0;
  CtrlHandle *root = static_cast<CtrlHandle *>(requester->maintree);
  // With five labels the ids run from 100 to 104, so the first button should answer Return and the
  // last one Escape.
  alert->okIsDefault = getdefaultcontrol(root) == controlIn(requester, 100);
  alert->cancelIsEscape = getesccontrol(root) == controlIn(requester, 104);
  if (alert->press)
    clickControl(controlIn(requester, alert->press));
  else
    driver::PressKey(static_cast<host::Window *>(requester->hostwindow), 27, 0, 0);
}

// Five labels do not go to the host's alert but to a window of the framework's own. The button ids
// follow the label order, so 101 answers 2 and 103 answers 4, while the last button, 104, and
// Escape both answer 0.
TEST_F(ControlsTest, FiveLabelsBuildTheFrameworksRequesterAndTheButtonClickedAnswers) {
  struct Case {
    uint16_t press;
    int32_t answer;
  } cases[] = {{100, 1}, {101, 2}, {103, 4}, {104, 0}, {0, 0}};
  for (const Case &c : cases) {
    // A fresh record for each pass, since the hook appends the labels and would otherwise add to
    // those of the pass before.
    CodedAlert alert{.press = c.press};
    TV_TestSetRequesterHook(useCodedAlert, &alert);
    EXPECT_EQ(TV_AlertRequester(app, nullptr, 2, "Head|Body", "One|Two|Three|Four|Five"), c.answer) << c.press;
    // The hook keeps a pointer to a local of this pass, so it is removed before that local goes
    // out of scope.
    TV_TestSetRequesterHook(nullptr, nullptr);
    EXPECT_EQ(alert.labels, (std::vector<std::string>{"One", "Two", "Three", "Four", "Five"}));
    EXPECT_EQ(alert.headline, "Head");
    EXPECT_EQ(alert.explanation, "Body");
    EXPECT_EQ(alert.title, "ControlsTest");
    EXPECT_TRUE(alert.icon);
    EXPECT_TRUE(alert.okIsDefault);
    EXPECT_TRUE(alert.cancelIsEscape);
  }
  // Id 101 is the second button, B. Its caret makes it answer 1 where its place alone would give
  // 2, so ids go by place and answers by marker.
  CodedAlert plain{.press = 101};
  TV_TestSetRequesterHook(useCodedAlert, &plain);
  EXPECT_EQ(TV_AlertRequester(app, nullptr, 9, "Only a headline", "A|^B|C|~D"), 1);
  TV_TestSetRequesterHook(nullptr, nullptr);
  EXPECT_EQ(plain.explanation, "<none>") << "no explanation, no second text";
  // Every requester must have left the modal stack. The list may not exist at all, which counts as
  // empty.
  EXPECT_EQ(app->modallist ? TV_CountNodes(app->modallist) : 0, 0);
}

// ------------------------------------------------------------ file dialogs

struct Dialogs {
  std::vector<host::FileDialogRequest> asked;
  // Untouched, it stands for a cancelled dialog; choose() turns it into an accepted one.
  host::FileDialogAnswer answer;
};

// Records a copy of the request and gives the same prepared answer to each dialog until the test
// changes it.
host::FileDialogAnswer answerDialog(const host::FileDialogRequest &request, void *data) {
  auto *dialogs = static_cast<Dialogs *>(data);
  dialogs->asked.push_back(request);
  return dialogs->answer;
}

class FileDialogTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    driver::SetFileDialogAnswerer(answerDialog, &dialogs);
  }
  // The host holds a pointer to the member dialogs, so the answerer is removed while that member
  // is still alive.
  void TearDown() override {
    driver::SetFileDialogAnswerer(nullptr, nullptr);
    ControlsTest::TearDown();
  }
  // Holds for all dialogs that follow, not just the next one.
  void choose(std::vector<std::string> paths) { dialogs.answer = {true, std::move(paths)}; }
  Dialogs dialogs;
};

// An accepted open dialog writes three texts of the caller: the full path always, and the folder
// and the file name because the two update tags ask for it.
TEST_F(FileDialogTest, AnOpenDialogAnswersThePathAndUpdatesTheCallersTexts) {
  choose({"/data/pages/report.vlm"});
  // The folder is really created, because a start folder that does not exist would be replaced by
  // one further up and the check on shown.folder would fail.
  const std::string start = TempFolder::path("data");
  std::filesystem::create_directory(start);
  char path[256] = "old", folder[256] = {}, name[32] = "start.vlm";
  std::snprintf(folder, sizeof folder, "%s", start.c_str());
  // The comparison is between pointers: the requester must return the caller's own buffer and not
  // a copy of the path.
  EXPECT_EQ(TV_FileRequester(app, FILEREQ_OPEN, path, sizeof path, FILEREQ_Title, "Open a page", FILEREQ_OKText, "Open",
                             FILEREQ_CancelText, "Keep", FILEREQ_Message, "Pick one", FILEREQ_Drawer, folder,
                             FILEREQ_DrawerSize, sizeof folder, FILEREQ_UpdateDrawer, 1, FILEREQ_File, name,
                             FILEREQ_FileSize, sizeof name, FILEREQ_UpdateFile, 1, TAG_END),
            path);
  EXPECT_STREQ(path, "/data/pages/report.vlm");
  EXPECT_STREQ(folder, "/data/pages");
  EXPECT_STREQ(name, "report.vlm");
  ASSERT_EQ(dialogs.asked.size(), 1u);
  // Taken as a copy, because the two calls below append to dialogs.asked and may move its
  // elements.
  const host::FileDialogRequest shown = dialogs.asked[0];
  EXPECT_EQ(shown.mode, host::FileDialogMode::Open);
  EXPECT_EQ(shown.title, "Open a page");
  EXPECT_EQ(shown.acceptLabel, "Open");
  EXPECT_EQ(shown.cancelLabel, "Keep");
  EXPECT_EQ(shown.message, "Pick one");
  EXPECT_EQ(shown.folder, start);
  EXPECT_EQ(shown.client, "ControlsTest");
  EXPECT_FALSE(shown.several);

  TV_FileRequester(app, FILEREQ_OPEN, path, sizeof path, FILEREQ_Title, "Open a page", TAG_END);
  TV_FileRequester(app, FILEREQ_OPEN, path, sizeof path, FILEREQ_Title, "Open a style", TAG_END);
  ASSERT_EQ(dialogs.asked.size(), 3u);
  EXPECT_EQ(dialogs.asked[1].placeKey, shown.placeKey) << "one title, one place";
  EXPECT_NE(dialogs.asked[2].placeKey, shown.placeKey);
}

// A start folder that is gone gives the dialog the nearest of its folders
// that is left, for every kind of dialog; one that is there is kept.
TEST_F(FileDialogTest, ADialogStartsInTheNearestFolderThatIsThere) {
  // Only left and left/inner exist. From left/gone/deeper/still the search climbs three levels to
  // reach left, while the root is kept as it is.
  const std::string left = TempFolder::path("left");
  std::filesystem::create_directories(left + "/inner");
  struct Case {
    std::string drawer, shown;
  } cases[] = {
      {left + "/inner", left + "/inner"},
      {left + "/gone", left},
      {left + "/gone/deeper/still", left},
      {left + "/inner/gone/", left + "/inner"},
      {"/", "/"},
  };
  // Goes side by side with requests below: entry m of one is the host's mode for entry m of the
  // other, so both must keep the same order.
  const host::FileDialogMode modes[] = {host::FileDialogMode::Open, host::FileDialogMode::Save,
                                        host::FileDialogMode::Folder};
  const int32_t requests[] = {FILEREQ_OPEN, FILEREQ_SAVE, FILEREQ_FOLDER};
  for (const Case &c : cases) {
    for (size_t m = 0; m < std::size(modes); ++m) {
      dialogs.asked.clear();
      char path[256] = {}, drawer[256] = {};
      std::snprintf(drawer, sizeof drawer, "%s", c.drawer.c_str());
      TV_FileRequester(app, requests[m], path, sizeof path, FILEREQ_Drawer, drawer, FILEREQ_DrawerSize, sizeof drawer,
                       TAG_END);
      ASSERT_EQ(dialogs.asked.size(), 1u) << c.drawer;
      EXPECT_EQ(dialogs.asked[0].mode, modes[m]);
      // Compared as paths, which goes element by element, so a doubled separator makes no
      // difference.
      EXPECT_EQ(std::filesystem::path(dialogs.asked[0].folder), std::filesystem::path(c.shown))
          << c.drawer << " in mode " << m;
      // No FILEREQ_UpdateDrawer is passed, so the folder found instead is used for the dialog and
      // not written back.
      EXPECT_STREQ(drawer, c.drawer.c_str()) << "the caller's text stays as it was";
    }
  }
}

TEST_F(FileDialogTest, WhatDoesNotFitIsRefusedOrLeftAsItWas) {
  choose({"/data/pages/report.vlm"});  // 22 bytes
  // Each buffer is just too small. The path of 22 bytes is refused at 23 and accepted at 24. The
  // folder "/data/pages" needs 11 bytes and a terminator, the name "report.vlm" 10 bytes and a
  // terminator, and both buffers are one byte short.
  char path[23] = "old", folder[11] = "/data", name[10] = "start";
  EXPECT_EQ(TV_FileRequester(app, FILEREQ_OPEN, path, sizeof path, TAG_END), nullptr)
      << "the path needs one byte more than its terminator";
  EXPECT_STREQ(path, "") << "the buffer is cleared first";
  char roomy[24];
  // Folder and name are extras: when they do not fit they keep their old text, and the call still
  // succeeds with the path.
  EXPECT_EQ(TV_FileRequester(app, FILEREQ_OPEN, roomy, sizeof roomy, FILEREQ_Drawer, folder, FILEREQ_DrawerSize,
                             sizeof folder, FILEREQ_UpdateDrawer, 1, FILEREQ_File, name, FILEREQ_FileSize, sizeof name,
                             FILEREQ_UpdateFile, 1, TAG_END),
            roomy);
  EXPECT_STREQ(folder, "/data") << "11 bytes hold no 12-byte folder";
  EXPECT_STREQ(name, "start") << "10 bytes hold no 11-byte name";
}

// Null is the one sign of failure, whether the user cancels, nobody answers, the mode is unknown
// or there is no app. The caller's buffer is then empty and does not keep its old text.
TEST_F(FileDialogTest, ACancelledOrUnansweredDialogAnswersNull) {
  char path[64] = "old";
  EXPECT_EQ(TV_FileRequester(app, FILEREQ_SAVE, path, sizeof path, TAG_END), nullptr);
  EXPECT_STREQ(path, "");
  // With the answerer gone the path chosen next cannot reach the dialog, so the null does not come
  // from a prepared cancel.
  driver::SetFileDialogAnswerer(nullptr, nullptr);
  choose({"/never"});
  EXPECT_EQ(TV_FileRequester(app, FILEREQ_OPEN, nullptr, 0, TAG_END), nullptr) << "no display, nobody to answer";
  EXPECT_EQ(TV_FileRequester(app, 7, nullptr, 0, TAG_END), nullptr);
  EXPECT_EQ(TV_FileRequester(nullptr, FILEREQ_OPEN, nullptr, 0, TAG_END), nullptr);
}

TEST_F(FileDialogTest, ASaveDialogOffersTheNameWithTheExtension) {
  struct Case {
    const char *start;
    const char *extension;
    const char *offered;
  } cases[] = {
      {nullptr, "txt", "Untitled.txt"},          {"report.doc", "txt", "report.txt"},
      {"report.text", "txt", "report.text.txt"}, {"mytxt", "txt", "mytxt"},
      {"report.doc", nullptr, "report.doc"},
  };
  choose({"/data/report.txt"});
  for (const Case &c : cases) {
    // Both start at 1, so the zeros checked below prove that the requester wrote them.
    int16_t hidden = 1, stationery = 1;
    // With no buffer the requester allocates the path itself, and the caller must release it with
    // TV_FreeString. A null start name or a null extension counts as not given: the name becomes
    // "Untitled", or stays without an extension.
    char *path = TV_FileRequester(app, FILEREQ_SAVE, nullptr, 0, FILEREQ_File, c.start, FILEREQ_Extension, c.extension,
                                  FILEREQ_HideExtension, &hidden, FILEREQ_Stationery, &stationery, TAG_END);
    ASSERT_NE(path, nullptr);
    EXPECT_STREQ(path, "/data/report.txt") << "a copy of the caller's own";
    TV_FreeString(path);
    EXPECT_EQ(dialogs.asked.back().mode, host::FileDialogMode::Save);
    EXPECT_EQ(dialogs.asked.back().name, c.offered) << (c.start ? c.start : "no name");
    EXPECT_EQ(hidden, 0) << "no extension is hidden here";
    EXPECT_EQ(stationery, 0);
  }
}

// Writes each filter as [label pattern pattern], so its label, the order and the splitting of the
// patterns are compared at once.
std::string filtersOf(const host::FileDialogRequest &request) {
  std::string out;
  for (const host::FileFilter &filter : request.filters) {
    out += "[" + filter.label;
    for (const std::string &pattern : filter.patterns) out += " " + pattern;
    out += "]";
  }
  return out;
}

// The type list reaches the desktop's dialog as its filters, with one that
// shows every file after them; a dialog without one shows every file.
TEST_F(FileDialogTest, TheTypeListBecomesTheDialogsFilters) {
  // The list is a row of zero-terminated strings, a label followed by its patterns, closed by an
  // empty string. The terminator the compiler adds to the literal supplies that last one. Patterns
  // may be split by a semicolon or by a comma and blank; a label with empty patterns gives no
  // filter, and a folder dialog takes none.
  struct Case {
    int32_t mode;
    const char *list;
    const char *filters;
  } cases[] = {
      {FILEREQ_SAVE, "PDF (*.pdf)\0*.pdf\0", "[PDF (*.pdf) *.pdf][All files *]"},
      {FILEREQ_OPEN, "iff-doc (*.VLM)\0*.VLM\0Ascii (*.txt,*.text)\0*.txt;*.text\0",
       "[iff-doc (*.VLM) *.VLM][Ascii (*.txt,*.text) *.txt *.text][All files *]"},
      {FILEREQ_OPEN, "Tags\0*.tag, *.TAG\0", "[Tags *.tag *.TAG][All files *]"},
      {FILEREQ_OPEN, "A label without patterns\0\0", ""},
      {FILEREQ_OPEN, nullptr, ""},
      {FILEREQ_FOLDER, "PDF (*.pdf)\0*.pdf\0", ""},
  };
  for (const Case &c : cases) {
    // The list holds zeros inside, so it must be passed as the bare pointer; a std::string built
    // from it would end after the first label.
    TV_FileRequester(app, c.mode, nullptr, 0, FILEREQ_FilterLabel, c.list, TAG_END);
    ASSERT_FALSE(dialogs.asked.empty());
    EXPECT_EQ(filtersOf(dialogs.asked.back()), c.filters) << (c.list ? c.list : "none");
  }
}

// A dialog whose caller gives no title has the framework's title of its
// mode; one given is shown as it is.
TEST_F(FileDialogTest, ADialogWithoutTitleHasTheTitleOfItsMode) {
  struct Case {
    int32_t mode;
    const char *title, *shown;
  } cases[] = {{FILEREQ_OPEN, nullptr, "Open"},
               {FILEREQ_SAVE, nullptr, "Save As"},
               {FILEREQ_FOLDER, nullptr, "Choose a Folder"},
               {FILEREQ_SAVE, "Export PDF", "Export PDF"}};
  // A null FILEREQ_Title is treated like a missing tag, so callers can pass on a title they may
  // not have.
  for (const Case &c : cases) {
    TV_FileRequester(app, c.mode, nullptr, 0, FILEREQ_Title, c.title, TAG_END);
    ASSERT_FALSE(dialogs.asked.empty());
    EXPECT_EQ(dialogs.asked.back().title, c.shown);
  }
}

// Reads the node names in list order, which lets a test check the order of the choices too.
std::vector<std::string> pathsIn(List *list) {
  std::vector<std::string> paths;
  for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node))
    paths.emplace_back(reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name)));
  return paths;
}

TEST_F(FileDialogTest, SeveralChoicesFillTheListAndTheLastIsTheAnswer) {
  List *list = TV_CreateList(app, TAG_END);
  // Left in the list beforehand to show that the requester replaces the old content and does not
  // add to it.
  TV_CreateNode(app, 0, NODEATTR_Name, "stale", NODEATTR_AddTail, list, TAG_END);
  choose({"/data/a.vlm", "/data/b.vlm"});
  char path[64];
  // Passing a list is what allows several choices. The path buffer has room for one, and the last
  // chosen path goes there.
  EXPECT_EQ(TV_FileRequester(app, FILEREQ_OPEN, path, sizeof path, FILEREQ_FileList, list, TAG_END), path);
  EXPECT_STREQ(path, "/data/b.vlm");
  EXPECT_TRUE(dialogs.asked.back().several);
  EXPECT_EQ(pathsIn(list), (std::vector<std::string>{"/data/a.vlm", "/data/b.vlm"}));
  TV_FreeList(list);
}

// Unlike an open dialog, which writes back the parent of the chosen file, a folder dialog writes
// the chosen folder itself into drawer.
TEST_F(FileDialogTest, TheFolderDialogAnswersTheFolderAndCopiesItWhole) {
  choose({"/data/fonts", "/data/more fonts"});
  List *list = TV_CreateList(app, TAG_END);
  char path[64], drawer[64] = "/data";
  EXPECT_NE(TV_FileRequester(app, FILEREQ_FOLDER, path, sizeof path, FILEREQ_Drawer, drawer, FILEREQ_DrawerSize,
                             sizeof drawer, FILEREQ_UpdateDrawer, 1, FILEREQ_FileList, list, TAG_END),
            nullptr);
  EXPECT_STREQ(path, "/data/more fonts");
  EXPECT_STREQ(drawer, "/data/more fonts");
  EXPECT_EQ(dialogs.asked.back().mode, host::FileDialogMode::Folder);
  EXPECT_EQ(pathsIn(list).size(), 2u);
  // Called without a buffer, it returns a string the caller owns and has to free.
  char *copy = drawer_requester(app, nullptr, 0, nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "/data/more fonts");
  TV_FreeString(copy);
  TV_FreeList(list);
}

// A folder passes by its kind, whatever its name. A file needs the extension .txt in either case;
// a file named just "txt" has no dot and is refused.
TEST(FilterProc, FoldersAndTextFilesPass) {
  FileInfo folder{}, file{};
  folder.kind = FILEINFO_FOLDER;
  file.kind = FILEINFO_FILE;
  EXPECT_EQ(myFilterProc("/data/pages", &folder), 1);
  EXPECT_EQ(myFilterProc("/data/notes.TXT", &file), 1);
  EXPECT_EQ(myFilterProc("/data/report.vlm", &file), 0);
  EXPECT_EQ(myFilterProc("/data/txt", &file), 0);
  EXPECT_EQ(myPreviewProc(nullptr), 0);
}

// ----------------------------------------------------- progress requesters

class ProgressTest : public ControlsTest {
 protected:
  // Closes a requester that a failed check left open before the base fixture goes. Null is
  // accepted, so tests that created none, or have destroyed theirs, need no special case.
  void TearDown() override {
    TV_DestroyProgressRequester(progress);
    ControlsTest::TearDown();
  }
  uintptr_t get(uint32_t tag) { return TV_GetProgressRequesterAttr(progress, tag); }
  int32_t modalDepth() const { return app->modallist ? TV_CountNodes(app->modallist) : 0; }
  // The requester shown: the innermost of the modal stack.
  WindowHandle *shown() const {
    // Null when no requester is open, which callers must check before they look for controls in
    // it.
    auto *record = app->modallist ? static_cast<ModalRecord *>(TV_LastNode(app->modallist)) : nullptr;
    return record ? record->window : nullptr;
  }
  void *progress = nullptr;
};

// With a total of 100, what counts is the progress set once a second has passed: 59 still opens
// the requester and 60 no longer does. The value at half a second never opens it, however small.
TEST_F(ProgressTest, ADelayedRequesterOpensOnlyForATaskStillFarFromItsEndAfterASecond) {
  struct Case {
    uint32_t atHalfSecond, atOneAndAHalf;
    bool opens;
  } cases[] = {{60, 70, false}, {5, 10, true}, {5, 60, false}, {30, 59, true}};
  for (const Case &c : cases) {
    progress = TV_CreateProgressRequester(app, PROGREQ_Total, 100, PROGREQ_Open, 1, TAG_END);
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(get(PROGREQ_Delayed), 1u) << "delayed unless told otherwise";
    driver::AdvanceClock(500);
    TV_SetProgressRequesterAttr(progress, PROGREQ_Current, c.atHalfSecond, TAG_END);
    EXPECT_EQ(get(PROGREQ_Open), 0u);
    driver::AdvanceClock(1000);
    TV_SetProgressRequesterAttr(progress, PROGREQ_Current, c.atOneAndAHalf, TAG_END);
    EXPECT_EQ(get(PROGREQ_Open), c.opens ? 1u : 0u) << c.atHalfSecond << " " << c.atOneAndAHalf;
    EXPECT_EQ(modalDepth(), c.opens ? 1 : 0);
    // Destroying it must also take it off the modal stack. The pointer is then cleared so that
    // TearDown does not destroy the same record again.
    TV_DestroyProgressRequester(progress);
    progress = nullptr;
    EXPECT_EQ(modalDepth(), 0);
  }
}

TEST_F(ProgressTest, WithoutDelayItOpensAndClosesWhenAsked) {
  progress = TV_CreateProgressRequester(app, PROGREQ_Delayed, 0, PROGREQ_Open, 1, TAG_END);
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(get(PROGREQ_Open), 1u);
  EXPECT_EQ(modalDepth(), 1);
  TV_SetProgressRequesterAttr(progress, PROGREQ_Open, 0, TAG_END);
  EXPECT_EQ(get(PROGREQ_Open), 0u);
  EXPECT_EQ(modalDepth(), 0);
  // A total of 0 gives no share of the work to judge by, so time alone decides. The clock moves
  // 1100 ms, just over the second of delay, and the update that follows opens the requester
  // although Current is still 0.
  TV_SetProgressRequesterAttr(progress, PROGREQ_Total, 0, PROGREQ_Delayed, 1, PROGREQ_Open, 1, TAG_END);
  driver::AdvanceClock(1100);
  TV_SetProgressRequesterAttr(progress, PROGREQ_Current, 0, TAG_END);
  EXPECT_EQ(get(PROGREQ_Open), 1u) << "a task of no known length opens after a second";
}

TEST_F(ProgressTest, AttributesReadBackAndStopIsSeenWhenAsked) {
  WindowHandle *parent = requester(104);
  progress = TV_CreateProgressRequester(app, PROGREQ_Delayed, 0, PROGREQ_Total, 40, PROGREQ_Current, 10, PROGREQ_Text,
                                        "Reading report.vlm", PROGREQ_Title, "Loading", PROGREQ_ButtonText, "Halt",
                                        PROGREQ_BarDisabled, 1, PROGREQ_Window, parent, PROGREQ_Open, 1, TAG_END);
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(get(PROGREQ_Total), 40u);
  EXPECT_EQ(get(PROGREQ_Current), 10u);
  EXPECT_EQ(text(get(PROGREQ_Text)), "Reading report.vlm");
  EXPECT_EQ(text(get(PROGREQ_Title)), "Loading");
  EXPECT_EQ(text(get(PROGREQ_ButtonText)), "Halt");
  EXPECT_NE(get(PROGREQ_BarDisabled), 0u);
  EXPECT_EQ(get(PROGREQ_ButtonDisabled), 0u);
  EXPECT_EQ(get(PROGREQ_Window), reinterpret_cast<uintptr_t>(parent));
  EXPECT_EQ(get(PROGREQ_App), 0u) << "not an attribute to read";
  EXPECT_EQ(get(PROGREQ_Cancelled), 0u);
  // The click below looks for a control in this window, so the test has to stop here if none is
  // open.
  ASSERT_NE(shown(), nullptr);
  // The stop button has the id 102. The click does not set the flag by itself, so a long task has
  // to keep reading PROGREQ_Cancelled to learn of it.
  click(controlIn(shown(), 102));
  EXPECT_EQ(get(PROGREQ_Cancelled), 1u) << "reading handles the click waiting";
}

TEST_F(ControlsTest, ProgressCallsTakeNoRecordAndBusyOperationsServeTheSameRecords) {
  EXPECT_EQ(TV_GetProgressRequesterAttr(nullptr, PROGREQ_Total), 0u);
  TV_SetProgressRequesterAttr(nullptr, PROGREQ_Total, 3, TAG_END);
  TV_DestroyProgressRequester(nullptr);
  EXPECT_EQ(TV_CreateProgressRequester(nullptr, TAG_END), nullptr);
  EXPECT_EQ(TV_BusyRequester(nullptr, BUSYREQ_OPEN, TAG_END), 0u);

  // The create operation takes no record, so the app comes as a tag. The result is the record's
  // address in a word, and the same pointer works with the TV_ progress calls further down.
  void *busy = reinterpret_cast<void *>(
      TV_BusyRequester(nullptr, BUSYREQ_CREATE, PROGREQ_App, app, PROGREQ_Delayed, 0, PROGREQ_Total, 8, TAG_END));
  ASSERT_NE(busy, nullptr);
  EXPECT_EQ(TV_BusyRequester(busy, BUSYREQ_OPEN, PROGREQ_Open, 0, TAG_END), 1u) << "the caller's tags are not used";
  EXPECT_EQ(TV_BusyRequester(busy, BUSYREQ_SET, PROGREQ_Current, 3, TAG_END), 1u);
  // Reading uses the tag alone; the 0 after it only completes the pair, and the value comes back
  // as the result.
  EXPECT_EQ(TV_BusyRequester(busy, BUSYREQ_GET, PROGREQ_Current, 0, TAG_END), 3u);
  EXPECT_EQ(TV_BusyRequester(busy, BUSYREQ_GET, PROGREQ_Total, 0, TAG_END), 8u);
  EXPECT_EQ(TV_BusyRequester(busy, BUSYREQ_CLOSE, TAG_END), 1u);
  // Closing hides the requester but keeps the record, which can still be read until BUSYREQ_FREE
  // ends it.
  EXPECT_EQ(TV_GetProgressRequesterAttr(busy, PROGREQ_Open), 0u);
  EXPECT_EQ(TV_BusyRequester(busy, 99, TAG_END), 1u);
  EXPECT_EQ(TV_BusyRequester(busy, BUSYREQ_FREE, TAG_END), 1u);
  EXPECT_EQ(app->modallist ? TV_CountNodes(app->modallist) : 0, 0);
}

// ------------------------------------------------------- screen requester

struct ScreenUser {
  // What the hook types into the two resolution fields, as text, and the id of the button it
  // clicks afterwards.
  const char *across, *down;
  uint16_t button;
  std::string shownAcross{}, shownDown{};
};

// Notes what the fields show before it overwrites them, then clicks, which ends the requester. In
// these tests button 2 cancels, 1 uses the values and 3 also saves them.
void useScreenRequester(WindowHandle *requester, void *data) {
  auto *user = static_cast<ScreenUser *>(data);
  user->shownAcross = reinterpret_cast<const char *>(TV_GetReqObjAttr(requester, 10, CTRLATTR_String));
  user->shownDown = reinterpret_cast<const char *>(TV_GetReqObjAttr(requester, 11, CTRLATTR_String));
  TV_SetReqObjAttr(requester, 10, CTRLATTR_String, user->across, TAG_END);
  TV_SetReqObjAttr(requester, 11, CTRLATTR_String, user->down, TAG_END);
  clickControl(controlIn(requester, user->button));
}

// The app callback gets no user data, so the test hands over its vector through this pointer. It
// must be set for as long as the callback is installed.
std::vector<uint16_t> *screenMessages = nullptr;

// Keeps the two screen messages and drops the rest, so other traffic of the app cannot disturb the
// expected lists.
int32_t keepScreenMessages(AppMsg *message) {
  if (message->type == APPMSG_SCREENCHANGING || message->type == APPMSG_SCREENCHANGED)
    screenMessages->push_back(message->type);
  return 0;
}

TEST_F(ControlsTest, TheScreenRequesterTellsOfANewResolutionBeforeAndAfterIt) {
  std::vector<uint16_t> messages;
  screenMessages = &messages;
  TV_SetAppAttr(app, APPATTR_Callback, keepScreenMessages, TAG_END);
  // 0 below: the resolution start-up measured.
  const uintptr_t measuredX = TV_GetAppAttr(app, APPATTR_ResolutionX);
  const uintptr_t measuredY = TV_GetAppAttr(app, APPATTR_ResolutionY);
  // The cases build on one another and must keep their order. The third repeats the second's
  // values and so expects no messages. In the fourth a single 0 is enough to drop both values,
  // return to the measured resolution and clear the SCREENDPI argument.
  struct Case {
    ScreenUser user;
    std::vector<uint16_t> messages;
    uintptr_t across, down;
    Item argument;
  } cases[] = {
      {{"96", "120", 2}, {}, 0, 0, {}},  // cancelled
      {{"96", "120", 1}, {APPMSG_SCREENCHANGING, APPMSG_SCREENCHANGED}, 96, 120, {"SCREENDPI", "96", "120"}},
      {{"96", "120", 1}, {}, 96, 120, {"SCREENDPI", "96", "120"}},                 // the same again: no messages
      {{"0", "120", 1}, {APPMSG_SCREENCHANGING, APPMSG_SCREENCHANGED}, 0, 0, {}},  // none: the screen's own
  };
  // Not const, because the hook writes the texts it saw into the case, and they are checked after
  // the loop.
  for (Case &c : cases) {
    messages.clear();
    TV_TestSetRequesterHook(useScreenRequester, &c.user);
    EXPECT_EQ(TV_ScreenRequester(app), 0);
    TV_TestSetRequesterHook(nullptr, nullptr);
    EXPECT_EQ(messages, c.messages) << c.user.across << " " << c.user.button;
    EXPECT_EQ(TV_GetAppAttr(app, APPATTR_ResolutionX), c.across ? c.across : measuredX);
    EXPECT_EQ(TV_GetAppAttr(app, APPATTR_ResolutionY), c.down ? c.down : measuredY);
    EXPECT_EQ(argument(app, "SCREENDPI"), c.argument);
  }
  // The third pass opens after the second has set 96 by 120, so its fields must show those values
  // and not the measured ones.
  EXPECT_EQ(cases[2].user.shownAcross, "96") << "the fields show the resolution in use";
  EXPECT_EQ(cases[2].user.shownDown, "120");
  // The callback goes first: a screen message arriving after the pointer is cleared would be
  // written through null.
  TV_SetAppAttr(app, APPATTR_Callback, nullptr, TAG_END);
  screenMessages = nullptr;
}

// Button 3 changes the running app as button 1 does and also saves. The file is read back into a
// separate list, so the check looks at what was written and not at the app's own settings.
TEST_F(ControlsTest, UseAndKeepWritesTheResolutionIntoTheSettings) {
  ScreenUser user{"150", "150", 3};
  TV_TestSetRequesterHook(useScreenRequester, &user);
  TV_ScreenRequester(app);
  TV_TestSetRequesterHook(nullptr, nullptr);
  EXPECT_EQ(TV_GetAppAttr(app, APPATTR_ResolutionX), 150u);
  List *saved = OS_CreateListA(nullptr);
  ASSERT_TRUE(OS_AppendPreferenceFile(saved, preferencesFile("ControlsTest").c_str()));
  bool found = false;
  // Other settings may be in the file as well, so the entry is searched for among all of them and
  // no exact content is expected.
  for (const Item &item : itemsOf(saved)) found |= item == Item{"SCREENDPI", "150", "150"};
  EXPECT_TRUE(found);
  OS_ClearPreferenceList(saved);
  OS_DestroyList(saved);
}

}  // namespace
