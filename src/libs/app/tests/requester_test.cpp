// Requesters without a display, driven by injected input: the modal loop and
// what ends it, keys and the close box on the default and cancel controls,
// typing into a field, remembered positions, sub-requesters in a tab pane,
// size limits, palettes in the background, the events of buttons, arrows and
// sliders, help buttons, and windows that grow with their controls.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "controls_fixture.h"

namespace host = talvenor::host;
namespace driver = talvenor::host::test;

namespace {

using RequesterTest = ControlsTest;

// Compares only the sender's id and its data, not the message type, so callers narrow the list
// with of() first.
int count(const std::vector<Seen> &seen, uint16_t id, intptr_t data) {
  int found = 0;
  for (const auto &s : seen) found += s.id == id && s.data == data ? 1 : 0;
  return found;
}

// Each requester is built from a description by id and read back through its attributes, without
// being opened. Two calls that cannot succeed close the test: an id with no description gives no
// window, and running a null requester gives a null answer.
TEST_F(RequesterTest, TheDescriptionGivesTheWindow) {
  WindowHandle *settings = requester(104);
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->kind, WINKIND_REQUESTER);
  EXPECT_STREQ(reinterpret_cast<const char *>(TV_GetReqWinAttr(settings, WINATTR_Title)), "Settings");
  EXPECT_EQ(TV_GetReqWinAttr(settings, WINATTR_RequesterId), 104u);
  EXPECT_EQ(TV_GetReqWinAttr(settings, WINATTR_Open), 0u) << "built closed";
  WindowHandle *untitled = requester(110);
  EXPECT_STREQ(reinterpret_cast<const char *>(TV_GetReqWinAttr(untitled, WINATTR_Title)), "");
  EXPECT_STREQ(reinterpret_cast<const char *>(TV_GetReqWinAttr(untitled, WINATTR_HelpRef)), "Says what it does");
  WindowHandle *tools = requester(108);
  EXPECT_EQ(tools->kind, WINKIND_PALETTE);
  EXPECT_EQ(control(tools, 2)->sizelevel, -1) << "palettes have small controls";
  WindowHandle *sized = requester(111);
  EXPECT_EQ(sized->draw.width, 300) << "W# is the least inner width";
  // The sum is 44, so the height comes from the content alone and the negative value takes nothing
  // off it.
  EXPECT_EQ(sized->draw.height, 16 + 10 + 18) << "a negative H# asks for nothing";
  EXPECT_EQ(TV_CreateRequesterRH(app, resources, 999), nullptr);
  EXPECT_EQ(TV_DoRequester(nullptr, nullptr, 0), nullptr);
}

// Without a callback only a push button ends the loop; the answer is the
// message that did.
TEST_F(RequesterTest, APushButtonEndsTheModalLoopAndACheckBoxDoesNot) {
  WindowHandle *window = requester(104);
  // The input is injected before the loop starts, because TV_DoRequester does not return until
  // something ends it. The check box comes first: if it ended the loop too, the answer would carry
  // id 3 and button 5 would never be reached.
  click(control(window, 3));
  click(control(window, 5));
  const WinMsg *ended = TV_DoRequester(window, nullptr, 0);
  ASSERT_NE(ended, nullptr);
  EXPECT_EQ(ended->type, WINMSG_CONTROL);
  EXPECT_EQ(ended->id, 5);
  EXPECT_EQ(TV_GetReqObjAttr(window, 3, CTRLATTR_State), 1u) << "the check box was clicked on the way";
  EXPECT_EQ(TV_IsRequesterOpen(window), 0) << "closed again";
  // The list may be missing or merely empty once the loop is over; both count as no modal level
  // left behind.
  EXPECT_EQ(app->modallist ? TV_CountNodes(app->modallist) : 0, 0);
}

// One window serves all four cases, so every pass also needs the requester to open again after the
// loop before it closed it. Characters 13 and 3 must end with control 5, while 27 and a period
// with the command qualifier must end with control 6.
TEST_F(RequesterTest, KeysWorkTheDefaultAndCancelButtons) {
  WindowHandle *window = requester(104);
  struct Case {
    uint32_t character;
    uint16_t qualifiers;
    uint16_t ends;
  } cases[] = {{13, 0, 5}, {3, 0, 5}, {27, 0, 6}, {'.', QUAL_COMMAND, 6}};
  for (const Case &c : cases) {
    driver::PressKey(hostOf(window), c.character, 0, c.qualifiers);
    const WinMsg *ended = TV_DoRequester(window, nullptr, 0);
    ASSERT_NE(ended, nullptr);
    // The character is printed on failure, since the loop otherwise gives no hint which of the
    // four cases went wrong.
    EXPECT_EQ(ended->id, c.ends) << c.character;
  }
}

TEST_F(RequesterTest, WithACallbackTheCloseBoxSendsTheCancelControl) {
  WindowHandle *window = requester(104);
  // With this answer only a control message ends the loop. A close message passed on as such would
  // get 0 and leave the loop running, so the request has to arrive as a message of the cancel
  // control, id 6.
  answer = [](const WinMsg &message) { return message.type == WINMSG_CONTROL ? 1 : 0; };
  driver::RequestClose(hostOf(window));
  const WinMsg *ended = TV_DoRequester(window, onMessage, 0);
  ASSERT_NE(ended, nullptr);
  EXPECT_EQ(ended->id, 6);
  // The callback must not see the close request as well, or a program would handle one
  // cancellation twice.
  EXPECT_EQ(of(WINMSG_CLOSE).size(), 0u);
}

// A program without a display that no test drives has nobody to answer
// it: a requester answers its cancel button at once, or its close box when
// it has none, and a window's modal level ends at once.
TEST_F(RequesterTest, WithNobodyToAnswerARequesterAnswersItsCancelAtOnce) {
  // Nobody drives the program for the case's length; a wait for ever
  // fails the run after a minute rather than hold it.
  struct Unattended {
    // The alarm is armed before the driven mark is taken away, so there is no moment in which a
    // wait could hang without a limit. The handler calls _exit because that may be called from a
    // signal handler, which exit may not.
    Unattended() {
      std::signal(SIGALRM, [](int) { _exit(1); });
      alarm(60);
      host::NoteDriven(false);
    }
    // As a destructor this also runs when an ASSERT leaves the test early, so later tests are
    // driven again. The alarm is cancelled before the default handler comes back, because the
    // default action of SIGALRM ends the process.
    ~Unattended() {
      host::NoteDriven(true);
      alarm(0);
      std::signal(SIGALRM, SIG_DFL);
    }
  } nobody;
  EXPECT_FALSE(host::Attended());
  WindowHandle *settings = requester(104);
  // No input is injected and no callback given, so only the requester's own answer can end this
  // call.
  const WinMsg *ended = TV_DoRequester(settings, nullptr, 0);
  ASSERT_NE(ended, nullptr);
  EXPECT_EQ(ended->type, WINMSG_CONTROL);
  EXPECT_EQ(ended->id, 6) << "the cancel button";
  WindowHandle *pages = requester(105);
  // Requester 105 has no cancel button to stand in for the close box, so here the callback does
  // receive the close message and has to accept it to end the loop.
  answer = [](const WinMsg &message) { return message.type == WINMSG_CLOSE ? 1 : 0; };
  ended = TV_DoRequester(pages, onMessage, 0);
  ASSERT_NE(ended, nullptr);
  EXPECT_EQ(ended->type, WINMSG_CLOSE) << "no cancel button: the close box";
  EXPECT_EQ(TV_WinEventHandler(settings), 1);
  // The early answers have to unwind like ordinary ones: neither the two requesters nor the
  // window's own level may leave an entry behind.
  EXPECT_EQ(app->modallist ? TV_CountNodes(app->modallist) : 0, 0);
}

// The field tells of the key before it takes it and of the change after.
TEST_F(RequesterTest, TypingIntoAFieldSendsTwoEventsAndTheTextStays) {
  // The typed text names no control, so it goes to the control with the focus, which is field 2.
  // The click on button 5 follows it only to end the loop, and the answer ignores the field's
  // messages so that both can be counted.
  WindowHandle *window = requester(104);
  answer = [](const WinMsg &message) { return message.type == WINMSG_CONTROL && message.id == 5 ? 1 : 0; };
  driver::TypeText(hostOf(window), "x", 0);
  click(control(window, 5));
  ASSERT_NE(TV_DoRequester(window, onMessage, 0), nullptr);
  // Both events carry the same data, CTRLTEXT_CHANGED, so a single typed character makes the count
  // 2.
  EXPECT_EQ(count(of(WINMSG_CONTROL), 2, CTRLTEXT_CHANGED), 2);
  EXPECT_EQ(of(WINMSG_KEY).size(), 0u) << "the field keeps what it types";
  EXPECT_EQ(text(TV_GetReqObjAttr(window, 2, CTRLATTR_String)), "x");
  // Forgetting the messages of the typing leaves the list to what setting the text by code might
  // cause.
  seen.clear();
  CTRL_SetControlAttr(control(window, 2), CTRLATTR_String, "by code", TAG_END);
  // Queued messages are delivered before the check; without this an empty list could just mean
  // that one was still waiting.
  driver::RunUntilIdle();
  EXPECT_TRUE(seen.empty()) << "text set by code sends nothing";
}

// A single key press has to give two control messages in a fixed order. The answer turns down the
// field's message and accepts button 5, so the loop lasts long enough to record both.
TEST_F(RequesterTest, ReturnInAFieldTellsTheFieldThenTheDefaultButton) {
  WindowHandle *window = requester(104);
  answer = [](const WinMsg &message) { return message.type == WINMSG_CONTROL && message.id == 5 ? 1 : 0; };
  driver::PressKey(hostOf(window), 13, 0, 0);
  ASSERT_NE(TV_DoRequester(window, onMessage, 0), nullptr);
  const auto controls = of(WINMSG_CONTROL);
  ASSERT_EQ(controls.size(), 2u);
  EXPECT_EQ(std::make_pair(controls[0].id, controls[0].data), std::make_pair(uint16_t{2}, intptr_t{CTRLTEXT_RETURN}));
  EXPECT_EQ(controls[1].id, 5);
}

TEST_F(RequesterTest, ARequesterReopensWhereItClosed) {
  WindowHandle *window = requester(104);
  const host::Bounds frame = host::WindowFrame(hostOf(window));
  // Bounds hold edges, not a size, so the old width and height are added to the new corner. A
  // frame from 50 to 350 across would become 300 to 600, moved but not resized.
  const host::Bounds moved{300, 200, 300 + frame.right - frame.left, 200 + frame.bottom - frame.top};
  driver::UserSetFrame(hostOf(window), moved);
  click(control(window, 5));
  ASSERT_NE(TV_DoRequester(window, nullptr, 0), nullptr);
  // The first window is gone before the second is built from the same id, so the position has to
  // be kept outside the window handle.
  TV_FreeRequester(window);
  forget(window);
  WindowHandle *again = requester(104);
  click(control(again, 5));
  ASSERT_NE(TV_DoRequester(again, nullptr, 0), nullptr);
  EXPECT_EQ(host::WindowFrame(hostOf(again)).left, 300);
  EXPECT_EQ(host::WindowFrame(hostOf(again)).top, 200);
}

// The smallest size is the one the window opens with. Pulling the frame to 10 by 10 must change
// nothing, and pulling it 100 larger both ways must be taken across but refused downwards, because
// the limits follow what the controls can use.
TEST_F(RequesterTest, ARequesterCannotBeMadeSmallerThanItsTree) {
  WindowHandle *window = requester(104);
  TV_RevealWindow(window);
  // The window has to be open and its events handled before its size is taken as the reference for
  // everything below.
  driver::RunUntilIdle();
  const int32_t width = window->draw.width, height = window->draw.height;
  EXPECT_EQ(std::make_pair(window->minwidth, window->minheight), std::make_pair(width, height));
  const host::Bounds frame = host::WindowFrame(hostOf(window));
  driver::UserSetFrame(hostOf(window), {frame.left, frame.top, frame.left + 10, frame.top + 10});
  driver::RunUntilIdle();
  EXPECT_EQ(std::make_pair(int32_t{window->draw.width}, int32_t{window->draw.height}), std::make_pair(width, height));
  driver::UserSetFrame(hostOf(window), {frame.left, frame.top, frame.right + 100, frame.bottom + 100});
  driver::RunUntilIdle();
  EXPECT_EQ(window->draw.width, width + 100) << "the field may grow across";
  EXPECT_EQ(window->draw.height, height) << "nothing may grow down";
  // Equal right edges show that the extra 100 reached the controls and not just the window around
  // them.
  CtrlHandle *field = control(window, 2), *buttons = control(window, 4);
  EXPECT_EQ(field->x + field->width, buttons->x + buttons->width) << "the field and the buttons span the window";
}

// The requester's own messages say nothing of it; the focus goes to the
// text field and moves where it is sent.
TEST_F(RequesterTest, TheFocusStartsInTheTextField) {
  WindowHandle *window = requester(104);
  TV_RevealWindow(window);
  EXPECT_EQ(TV_GetReqWinAttr(window, WINATTR_FocusControl), 2u);
  // Focus is given and read as a control id, not as a pointer, so the values 2 and 5 are those of
  // the description.
  TV_SetReqWinAttr(window, WINATTR_FocusControl, 5, TAG_END);
  EXPECT_EQ(TV_GetReqWinAttr(window, WINATTR_FocusControl), 5u);
  EXPECT_TRUE(stateOf(control(window, 5)).isDefault);
}

// Twenty pairs set the same attribute to 1 up to 20, and the last one applied wins. Reading back
// 19 therefore shows that the first nineteen pairs were applied in order and the twentieth was
// dropped.
TEST_F(RequesterTest, TheVariableWindowFormKeepsNineteenPairs) {
  WindowHandle *window = requester(104);
  const char *debug[] = {"DEBUG"};
  // The DEBUG argument and the capture of standard output both have to be in place before the
  // call, because its report of the overflow is looked for in that output.
  TV_SetAppArgCV(app, 1, debug);
  testing::internal::CaptureStdout();
  const uint32_t t = WINATTR_UserData;
  TV_SetReqWinAttr(window, t, 1, t, 2, t, 3, t, 4, t, 5, t, 6, t, 7, t, 8, t, 9, t, 10, t, 11, t, 12, t, 13, t, 14, t,
                   15, t, 16, t, 17, t, 18, t, 19, t, 20, TAG_END);
  const std::string line = testing::internal::GetCapturedStdout();
  EXPECT_EQ(TV_GetReqWinAttr(window, WINATTR_UserData), 19u);
  EXPECT_NE(line.find("TV_SetReqWinAttr buffer overflow 20"), std::string::npos) << line;
}

// ------------------------------------------------------------ sub-requesters

TEST_F(RequesterTest, PagesLendTheirTreesToATabPaneOneAtATime) {
  // Follows one tree through its whole loan. Adding a page moves its root from maintree to
  // lenttree and puts its controls under the requester; adding another page to the same pane, or
  // freeing the requester, moves it back.
  WindowHandle *pages = requester(105);
  WindowHandle *one = subRequester(106), *two = subRequester(107);
  ASSERT_TRUE(pages && one && two);
  EXPECT_EQ(one->kind, WINKIND_SUBREQUESTER);
  CtrlHandle *pane = control(pages, 2);
  EXPECT_EQ(CTRL_GetControlAttr(pane, CTRLATTR_Total), 2u);
  EXPECT_EQ(CTRL_GetControlAttr(pane, CTRLATTR_Current), 0u) << "a new list selects its first tab";
  // Refused calls return 0 and must leave the page untouched: a control that is no tab pane, an id
  // that does not exist, and a requester added to itself.
  EXPECT_EQ(TV_AddSubRequester(pages, one, 4), 0) << "a button is no pane";
  EXPECT_EQ(TV_AddSubRequester(pages, one, 99), 0);
  EXPECT_EQ(TV_AddSubRequester(pages, pages, 2), 0);

  // The root is remembered before the loan, since maintree is null while the pane has the tree.
  auto *firstRoot = static_cast<CtrlHandle *>(one->maintree);
  ASSERT_EQ(TV_AddSubRequester(pages, one, 2), 1);
  EXPECT_EQ(one->maintree, nullptr);
  EXPECT_EQ(one->lenttree, firstRoot);
  EXPECT_EQ(TV_GetReqObjAttr(pages, 10, CTRLATTR_Kind), uintptr_t{CTRLKIND_STRING}) << "found through the pane";
  EXPECT_EQ(getcontrol(firstRoot, 10)->window, pages) << "its events reach the requester";

  // The pane holds one page at a time, so there is no need to remove the first before adding the
  // second.
  ASSERT_EQ(TV_AddSubRequester(pages, two, 2), 1);
  EXPECT_EQ(one->maintree, firstRoot) << "the first page got its tree back";
  EXPECT_EQ(one->lenttree, nullptr);
  EXPECT_EQ(getcontrol(firstRoot, 10)->window, one);
  // Control 10 went back with its page, so a search from the requester finds nothing and gives 0,
  // while control 21 of the second page is now found.
  EXPECT_EQ(TV_GetReqObjAttr(pages, 10, CTRLATTR_Kind), 0u);
  EXPECT_EQ(TV_GetReqObjAttr(pages, 21, CTRLATTR_Kind), uintptr_t{CTRLKIND_STRING});

  // Freeing the requester gives the embedded page its tree back first.
  TV_FreeRequester(pages);
  forget(pages);
  EXPECT_NE(two->maintree, nullptr);
  EXPECT_EQ(two->lenttree, nullptr);
  EXPECT_EQ(TV_GetReqObjAttr(two, 21, CTRLATTR_Kind), uintptr_t{CTRLKIND_STRING});
  EXPECT_EQ(TV_RemSubRequester(nullptr, 2), 0);
}

// While the loan lasts the tree belongs with the pane, not with the page. Freeing the page must
// not take the controls along, and removing the sub-requester afterwards reports 0 while control
// 10 can still be found.
TEST_F(RequesterTest, APageFreedWhileLentLeavesItsTreeWithThePane) {
  WindowHandle *pages = requester(105);
  WindowHandle *one = subRequester(106);
  ASSERT_EQ(TV_AddSubRequester(pages, one, 2), 1);
  TV_FreeSubRequester(one);
  forget(one);
  EXPECT_EQ(TV_RemSubRequester(pages, 2), 0) << "no page to return it to";
  EXPECT_EQ(TV_GetReqObjAttr(pages, 10, CTRLATTR_Kind), uintptr_t{CTRLKIND_STRING});
}

// The pane is as large as its largest page, embedded or not, and as wide
// as its tab titles.
TEST_F(RequesterTest, ATabPaneIsAsLargeAsItsLargestPage) {
  WindowHandle *pages = requester(105);
  WindowHandle *one = subRequester(106), *two = subRequester(107);
  List *items = TV_CreateListA(app, nullptr);
  for (WindowHandle *page : {one, two}) {
    // Each node carries its page as user data. That is how the pane can know of the second page,
    // which is never embedded in this test.
    void *item = TV_CreateNode(app, 0, NODEATTR_Name, "Page", NODEATTR_UserData, page, TAG_END);
    TV_AddNodeTail(items, item);
  }
  CtrlHandle *pane = control(pages, 2);
  TV_SetReqObjAttr(pages, 2, CTRLATTR_List, items, TAG_END);
  // The list is freed before the sizes are calculated, so the pane may not depend on it after the
  // attribute is set.
  TV_FreeList(items);
  ASSERT_EQ(TV_AddSubRequester(pages, one, 2), 1);
  CTRL_CalculateMinSize(pane);
  // The two roots are read from different fields because only the first page is embedded: its tree
  // is in lenttree, while the second page still has its own in maintree.
  auto *second = static_cast<CtrlHandle *>(two->maintree);
  auto *first = static_cast<CtrlHandle *>(one->lenttree);
  EXPECT_GE(pane->minwidth, std::max(first->minwidth, second->minwidth) + 2 * 12);
  // The height is 24 for the tabs, 24 for the margins and the taller page. With pages of 50 and 80
  // it would be 24 + 24 + 80 = 128.
  EXPECT_EQ(pane->minheight, (16 + 8) + 2 * 12 + std::max(first->minheight, second->minheight));
  // Two titles of four characters at 7 each, with 16 added to each title, and the margins: 2 * (28
  // + 16) + 24 = 112. It is a lower bound, as the wider page may ask for more.
  EXPECT_GE(pane->minwidth, 2 * (4 * 7 + 16) + 2 * 12);
}

// Tab 0 is selected at first, so the first choice of tab 1 is a change and the second is not. Only
// the change is reported, with the tab's index as data.
TEST_F(RequesterTest, ChoosingATabReportsItOnce) {
  WindowHandle *pages = requester(105);
  TV_StartRequester(pages, onMessage, 0);
  CtrlHandle *pane = control(pages, 2);
  driver::ChooseTab(viewOf(pane), 1);
  driver::ChooseTab(viewOf(pane), 1);
  driver::RunUntilIdle();
  ASSERT_EQ(of(WINMSG_CONTROL).size(), 1u);
  EXPECT_EQ(of(WINMSG_CONTROL)[0].id, 2);
  EXPECT_EQ(of(WINMSG_CONTROL)[0].data, 1);
  EXPECT_EQ(CTRL_GetControlAttr(pane, CTRLATTR_Current), 1u);
  CTRL_SetControlAttr(pane, CTRLATTR_Current, 9, TAG_END);
  EXPECT_EQ(CTRL_GetControlAttr(pane, CTRLATTR_Current), 0u) << "beyond the list: the first tab";
  List *empty = TV_CreateListA(app, nullptr);
  CTRL_SetControlAttr(pane, CTRLATTR_List, empty, TAG_END);
  TV_FreeList(empty);
  // The attribute comes back as an unsigned value, so it is cast to a signed 32-bit one before it
  // is compared with -1.
  EXPECT_EQ(static_cast<int32_t>(CTRL_GetControlAttr(pane, CTRLATTR_Current)), -1) << "no tab of an empty list";
}

// ------------------------------------------------------------ windows

TEST_F(RequesterTest, APaletteHidesWhileTheApplicationIsInTheBackground) {
  WindowHandle *tools = requester(108);
  // The palette needs a window of the application beside it that can be activated, first to start
  // in the foreground and later to return to it.
  WindowHandle *document =
      TV_CreateWindow(app, WINATTR_Left, 300, WINATTR_Top, 300, WINATTR_Width, 400, WINATTR_Height, 300, TAG_END);
  TV_RevealWindow(tools);
  TV_RevealWindow(document);
  TV_ActivateWindow(document);
  driver::RunUntilIdle();
  EXPECT_TRUE(driver::WindowOnScreen(hostOf(tools)));
  driver::ActivateOtherProgram();
  driver::RunUntilIdle();
  EXPECT_FALSE(driver::WindowOnScreen(hostOf(tools)));
  // Hiding is the host's view only. The attribute still says open, so a program that asks is not
  // led to open the palette again.
  EXPECT_EQ(TV_GetWindowAttr(tools, WINATTR_Open), 1u) << "still open for the application";
  TV_ActivateWindow(document);
  driver::RunUntilIdle();
  EXPECT_TRUE(driver::WindowOnScreen(hostOf(tools)));
  // This window was made directly and not through requester(), so the test frees it itself.
  TV_FreeWindow(document);
}

// A control that outgrows its window enlarges it and raises its minimum; in
// a window large enough it is only laid out again.
TEST_F(RequesterTest, AControlThatOutgrowsItsWindowEnlargesIt) {
  WindowHandle *window = requester(109);
  const int32_t width = window->draw.width;
  // Forty characters do not fit, so the window widens just enough and its new width becomes the
  // minimum as well.
  TV_SetReqObjAttr(window, 7, CTRLATTR_String, std::string(40, 'w').c_str(), TAG_END);
  EXPECT_GT(window->draw.width, width);
  EXPECT_EQ(window->minwidth, window->draw.width);
  const int32_t grown = window->draw.width;
  // With 300 to spare, the five characters added next still fit. The window must then keep its
  // width, and its minimum stays at the earlier value rather than following the text.
  TV_SetWindowAttr(window, WINATTR_InnerWidth, grown + 300, TAG_END);
  TV_SetReqObjAttr(window, 7, CTRLATTR_String, std::string(45, 'w').c_str(), TAG_END);
  EXPECT_EQ(window->draw.width, grown + 300);
  EXPECT_EQ(window->minwidth, grown) << "only laid out again";
  EXPECT_GE(control(window, 7)->width, 200) << "laid out again";
}

// Setting the tree a window already has must not release it as the old one, or the window would be
// left with a freed root. A different tree does replace it, and the old controls are no longer
// found.
TEST_F(RequesterTest, InstallingTheSameTreeTwiceChangesNothing) {
  WindowHandle *window = requester(100);
  auto *root = static_cast<CtrlHandle *>(window->maintree);
  TV_SetWindowAttr(window, WINATTR_ControlTree, root, TAG_END);
  EXPECT_EQ(window->maintree, root);
  EXPECT_EQ(control(window, 3)->window, window);
  CtrlHandle *other = CTRL_CreateControl(app, CTRLKIND_SPACE, CTRLATTR_Id, 7, CTRLATTR_Width, 300, TAG_END);
  TV_SetWindowAttr(window, WINATTR_ControlTree, other, TAG_END);
  EXPECT_EQ(window->maintree, other);
  EXPECT_EQ(control(window, 3), nullptr);
  // The minimum follows the new tree: 20 + 300 + 20 - 24 = 316.
  EXPECT_EQ(window->minwidth, 20 + 300 + 20 - 2 * 12);
}

// A document window's panels come from requester descriptions: the top
// bar over the drawing area, the bottom panel beside the horizontal scroll
// bar, the side panel above the vertical one.
TEST_F(RequesterTest, ADocumentWindowTakesItsPanelsFromDescriptions) {
  WindowHandle *window = createwh(app, resources, WINKIND_DOCUMENT, WINATTR_TopBar, 100, WINATTR_BottomPanel, 110,
                                  WINATTR_SidePanel, 102, WINATTR_HScroll, 1, WINATTR_VScroll, 1, WINATTR_Left, 100,
                                  WINATTR_Top, 100, WINATTR_Width, 600, WINATTR_Height, 400, TAG_END);
  ASSERT_NE(window, nullptr);
  // The window was not built by requester(), so it is entered by hand among those the fixture
  // keeps.
  requesters.push_back(window);
  auto *top = static_cast<CtrlHandle *>(window->topbartree);
  auto *bottom = static_cast<CtrlHandle *>(window->bottompaneltree);
  auto *side = static_cast<CtrlHandle *>(window->sidepaneltree);
  ASSERT_TRUE(top && bottom && side);
  EXPECT_EQ(window->topbarid, 100);
  const host::Size content = host::WindowContentSize(hostOf(window));
  const int32_t bar = 1 + 2 * 8;  // the row's height with the margins of a document window's table
  // The top bar spans the whole content width and is 17 high; the drawing area then has to start
  // at y 17.
  EXPECT_EQ(std::make_tuple(top->x, top->y, top->width, top->height), std::make_tuple(0, 0, content.width, bar));
  const host::Rect area = host::ViewFrame(static_cast<host::View *>(window->draw.view));
  EXPECT_EQ(area.y, bar) << "the drawing area starts below the top bar";
  EXPECT_EQ(bottom->y + bottom->height, content.height);
  // The scroll bars take up what the panels leave: the horizontal one starts where the bottom
  // panel ends, and the vertical one starts below the top bar and the side panel.
  EXPECT_EQ(host::ViewFrame(static_cast<host::View *>(window->hscroll)).x, bottom->width);
  EXPECT_EQ(side->x + side->width, content.width);
  EXPECT_EQ(host::ViewFrame(static_cast<host::View *>(window->vscroll)).y, bar + side->height);
  EXPECT_EQ(getcontrol(bottom, 2)->window, window);
  // Id 2 occurs in all three panels, so an id alone is ambiguous in such a window. The flag marks
  // which of the three the search reached, and the other two must not have it.
  TV_SetReqObjAttr(window, 2, CTRLATTR_Flag20, 1, TAG_END);
  EXPECT_EQ(getcontrol(bottom, 2)->flags & CTRLFLAG_FLAG20, CTRLFLAG_FLAG20) << "the bottom panel is searched first";
  EXPECT_EQ(getcontrol(side, 2)->flags & CTRLFLAG_FLAG20, 0);
  EXPECT_EQ(getcontrol(top, 2)->flags & CTRLFLAG_FLAG20, 0);

  TV_SetWindowAttr(window, WINATTR_TopBar, 110, TAG_END);
  // The root is fetched again because the attribute put a new tree in place of the old one; the
  // earlier pointer must not be used any more.
  top = static_cast<CtrlHandle *>(window->topbartree);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(window->topbarid, 110);
  EXPECT_EQ(host::ViewFrame(static_cast<host::View *>(window->draw.view)).y, top->minheight);
  TV_SetWindowAttr(window, WINATTR_TopBar, 999, TAG_END);
  EXPECT_EQ(window->topbartree, nullptr) << "a missing description leaves no top bar";
  EXPECT_EQ(host::ViewFrame(static_cast<host::View *>(window->draw.view)).y, 0);
}

// A side panel whose control grows takes its width from the view: the
// window hears of its new size at once, not at the next resize.
TEST_F(RequesterTest, APanelThatGrowsTellsItsWindowTheViewChanged) {
  // The callback is given at creation, as this window is never run as a requester.
  WindowHandle *window =
      createwh(app, resources, WINKIND_DOCUMENT, WINATTR_SidePanel, 109, WINATTR_VScroll, 1, WINATTR_Left, 100,
               WINATTR_Top, 100, WINATTR_Width, 600, WINATTR_Height, 400, WINATTR_Callback, onMessage, TAG_END);
  ASSERT_NE(window, nullptr);
  requesters.push_back(window);
  TV_RevealWindow(window);
  // Opening the window may send messages of its own, so they are dropped before the size messages
  // are counted.
  seen.clear();
  const int16_t width = window->draw.width;
  TV_SetReqObjAttr(window, 7, CTRLATTR_String, std::string(60, 'w').c_str(), TAG_END);
  ASSERT_LT(window->draw.width, width) << "the panel grew into the view";
  EXPECT_EQ(of(WINMSG_SIZE).size(), 1u);
  seen.clear();
  // The same number of characters in another letter changes the text but not the space it needs,
  // so no second size message may follow.
  TV_SetReqObjAttr(window, 7, CTRLATTR_String, std::string(60, 'x').c_str(), TAG_END);
  EXPECT_EQ(of(WINMSG_SIZE).size(), 0u) << "a panel of the same size leaves the view alone";
}

// Long work lets a requester answer: pending events reach its callback.
TEST_F(RequesterTest, PendingEventsReachAnOpenRequester) {
  WindowHandle *window = requester(104);
  // Unlike TV_DoRequester this returns at once and runs no loop, so the requester stays open until
  // TV_EndRequester. The click waits until TV_DoPendingRequesterEvents hands it to the callback.
  EXPECT_EQ(TV_StartRequester(window, onMessage, 0), 1);
  EXPECT_EQ(TV_IsRequesterOpen(window), 1);
  click(control(window, 6));
  TV_DoPendingRequesterEvents();
  ASSERT_EQ(of(WINMSG_CONTROL).size(), 1u);
  EXPECT_EQ(of(WINMSG_CONTROL)[0].id, 6);
  TV_EndRequester(window);
  EXPECT_EQ(TV_IsRequesterOpen(window), 0);
}

// ------------------------------------------------------------ control events

TEST_F(RequesterTest, ButtonsReportClicksQualifiersAndOtherMouseButtons) {
  // Control 6 is a toggle and reports its new state, so its three primary clicks give 1, 0 and 1.
  // The secondary click between them reports the state without changing it, and the click with
  // shift is framed by one message for the qualifier going down and one for it going up.
  WindowHandle *window = requester(109);
  TV_StartRequester(window, onMessage, 0);
  CtrlHandle *bold = control(window, 6);
  click(bold);
  click(bold, host::kButtonSecondary);
  click(bold, host::kButtonPrimary, QUAL_SHIFT);
  click(bold);
  driver::RunUntilIdle();
  std::vector<std::pair<uint16_t, intptr_t>> got;
  // Other message types are left out, so the rest can be compared in exact order.
  for (const Seen &s : seen)
    if (s.type == WINMSG_CONTROL || s.type == WINMSG_BUTTON2DOWN || s.type == WINMSG_QUALDOWN ||
        s.type == WINMSG_QUALUP)
      got.emplace_back(s.type, s.data);
  const std::vector<std::pair<uint16_t, intptr_t>> expected{{WINMSG_CONTROL, 1},  {WINMSG_BUTTON2DOWN, 1},
                                                            {WINMSG_QUALDOWN, 0}, {WINMSG_CONTROL, 0},
                                                            {WINMSG_QUALUP, 0},   {WINMSG_CONTROL, 1}};
  EXPECT_EQ(got, expected);
}

// Each style maps the arrows to its values; a held arrow repeats after a
// pause and then quickly.
TEST_F(RequesterTest, ArrowsReportTheirStylesValueAndRepeatWhileHeld) {
  WindowHandle *window = requester(109);
  TV_StartRequester(window, onMessage, 0);
  for (uint16_t id : {4, 5}) {
    // Both arrows share one view, and the place of the click picks one: 2 below the top edge is
    // the upper arrow, 2 above the bottom edge the lower.
    const host::Rect frame = host::ViewFrame(viewOf(control(window, id)));
    driver::Click(hostOf(window), frame.x + 2, frame.y + 2, host::kButtonPrimary, 1, 0);
  }
  driver::RunUntilIdle();
  ASSERT_EQ(of(WINMSG_CONTROL).size(), 2u);
  EXPECT_EQ(of(WINMSG_CONTROL)[0].data, CTRLARROW_INCREMENT) << "UPDOWN: the upper arrow counts up";
  EXPECT_EQ(of(WINMSG_CONTROL)[1].data, CTRLARROW_DECREMENT) << "RUPDOWN: the other way round";
  seen.clear();
  const host::Rect frame = host::ViewFrame(viewOf(control(window, 4)));
  driver::PressButton(hostOf(window), frame.x + 2, frame.y + frame.height - 2, host::kButtonPrimary, 0);
  // The press has to be handled before the clock moves, since the pause before the first repeat
  // counts from it.
  driver::RunUntilIdle();
  driver::AdvanceClock(400);
  driver::ReleaseButton(hostOf(window), frame.x + 2, frame.y + frame.height - 2, host::kButtonPrimary, 0);
  driver::RunUntilIdle();
  // Time runs on after the release, so a repeat that had not been stopped would raise the count
  // above 4.
  driver::AdvanceClock(400);
  EXPECT_EQ(count(of(WINMSG_CONTROL), 4, CTRLARROW_DECREMENT), 4)
      << "at 0, 300, 350 and 400 ms; none after the release";
  EXPECT_EQ(frame.width, 13) << "in a wider cell the arrows keep their width";
}

// Each move reports its value at once as sliding. Letting go sends the last value again, marked as
// finished, so a program can put off costly work until then; value 12 therefore arrives twice.
TEST_F(RequesterTest, ASliderReportsWhileSlidingAndWhenLetGo) {
  WindowHandle *window = requester(109);
  TV_StartRequester(window, onMessage, 0);
  host::View *slider = viewOf(control(window, 2));
  driver::MoveSlider(slider, 11);
  driver::MoveSlider(slider, 12);
  driver::ReleaseSlider(slider);
  driver::RunUntilIdle();
  std::vector<std::tuple<uint16_t, intptr_t, uint16_t>> got;
  for (const Seen &s : of(WINMSG_CONTROL)) got.emplace_back(s.id, s.data, s.value);
  const std::vector<std::tuple<uint16_t, intptr_t, uint16_t>> expected{
      {2, 11, SLIDER_SLIDING}, {2, 12, SLIDER_SLIDING}, {2, 12, SLIDER_FINISH}};
  EXPECT_EQ(got, expected);
  EXPECT_EQ(TV_GetReqObjAttr(window, 2, CTRLATTR_Current), 12u);
}

// A help button opens its page at its anchor through the desktop's opener.
TEST_F(RequesterTest, AHelpButtonOpensItsPageAtItsAnchor) {
  namespace fs = std::filesystem;
  fs::create_directories(path("book"));
  fs::create_directories(path("bin"));
  writeFile(path("book/intro"), "<html/>");
  writeFile(path("bin/xdg-open"), "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + path("opened") + "\"\n");
  fs::permissions(path("bin/xdg-open"), fs::perms::owner_all);
  // The search path holds only this folder, so no opener installed on the machine can be started
  // instead. The script still runs, as it names its shell by full path.
  ScopedEnv search("PATH", path("bin"));
  // The address is compared as text, so links in the temporary path are resolved first.
  const std::string book = fs::canonical(path("book")).string();
  TV_SetAppAttr(app, APPATTR_HelpFolder, book.c_str(), TAG_END);
  WindowHandle *window = requester(104);
  TV_StartRequester(window, onMessage, 0);
  click(control(window, 7));
  driver::RunUntilIdle();
  int status = 0;
  // The opener runs as a child process. Waiting for it to end makes sure that its file is complete
  // before it is read.
  ASSERT_GT(waitpid(-1, &status, 0), 0) << "the opener was started";
  EXPECT_EQ(readFile(path("opened")).value_or(""), "file://" + book + "/intro#fonts\n");
  EXPECT_EQ(of(WINMSG_CONTROL).size(), 0u) << "a help button sends nothing";
}

}  // namespace
