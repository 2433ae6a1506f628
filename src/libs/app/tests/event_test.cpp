// The event loop on the no-display host: application messages and the
// posted-message queue, parking while the application waits, the loop timer
// and timer requests on the virtual clock, the quit flag, the outside
// commands through the command port, the quit signals and the screen facts.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "TalvenorApp.h"
#include "TalvenorApp_testing.h"
#include "TalvenorOS_testing.h"
#include "host.h"
#include "host_testing.h"
#include "settings_fixture.h"

namespace host = talvenor::host;
namespace driver = talvenor::host::test;

namespace {

// In milliseconds since 1970, as the additions below show; it falls on 17 March 2030, before the
// absolute dates the timer tests use.
constexpr int64_t kWallClock = 1'900'000'000'000;  // a whole second of 2030
constexpr char kPort[] = "eventtest";

// What the application callback was given; paths are copied, as they are
// valid only during the call.
struct Received {
  uint16_t type;
  // For a path message this is the pointer itself, which must not be followed once the callback
  // has returned; path holds the text.
  uintptr_t value;
  std::string path;
  int64_t when;  // the host's clock
  // Compares type and path only, so expected lists can leave value and time at 0. A test that
  // cares about those checks them separately.
  bool operator==(const Received &other) const { return type == other.type && path == other.path; }
};

void PrintTo(const Received &received, std::ostream *out) { *out << received.type << " " << received.path; }

// Names the types whose value is a pointer to text. A type added here without carrying a path
// would make onMessage read through a number.
bool isPath(uint16_t type) {
  return type == APPMSG_OPENFILE || type == APPMSG_PRINTFILE || type == APPMSG_OPENSETTINGS ||
         type == APPMSG_OPENSCRIPT;
}

// Script commands of the do-script tests.
int32_t setX(apphandle app, int32_t, char **) {
  TV_SetMacroVarInt(app, "X", 5);
  TV_SetCmdResultStr(app, "OK");
  return 1;
}
int32_t seven(apphandle app, int32_t, char **) { return TV_SetCmdResultInt(app, 7); }
// The first word is the command itself, so the text to give back is the second; without one the
// result is empty.
int32_t echo(apphandle app, int32_t count, char **words) { return TV_SetCmdResultStr(app, count > 1 ? words[1] : ""); }
int32_t fail(apphandle app, int32_t, char **) {
  // Sets a variable before it fails, so the next script's reply would show it if a failed command
  // left its variables behind.
  TV_SetMacroVarStr(app, "Half", "done");
  return 0;
}
int32_t decimal(apphandle app, int32_t, char **) {
  // The value is 25 divided by 10, which the reply writes as 2.5.
  TV_SetMacroVarDec(app, "D", 25, 10);
  TV_SetMacroVarStr(app, "Name", "two words");
  return 1;
}

// The null pair ends the table. Commands are found whatever their case: the scripts below call
// Echo as echo.
AppMacroCommand commands[] = {{"SetX", setX}, {"Seven", seven},     {"Echo", echo},
                              {"Fail", fail}, {"Decimal", decimal}, {nullptr, nullptr}};

// Runs the framework on the host without a display and records what reaches the application
// callback. A test starts the application with start(), then either runs the loop or calls the
// delivery functions itself, and looks at received. Through react it can act from inside a
// delivery.
class EventTest : public SettingsFolder {
 protected:
  void SetUp() override {
    SettingsFolder::SetUp();
    ASSERT_EQ(host::Start({.noDisplay = true}), host::Backend::NoDisplay);
    // With the manual clock, time does not follow the real one, so timers can be checked to the
    // millisecond and without waiting.
    driver::SetClockMode(driver::ClockMode::Manual);
    driver::SetWallClock(kWallClock);
    current = this;
  }

  void TearDown() override {
    // Taken down in the reverse order of the start: application, framework, host. current is
    // cleared after that, because onMessage follows it without a check.
    TV_AppCleanup(app);
    TV_SystemCleanup();
    host::Stop();
    driver::UseCommandFolder(nullptr, false);
    current = nullptr;
    SettingsFolder::TearDown();
  }

  // Starts the framework as a program does, with the words of its command line.
  apphandle start(std::vector<std::string> words = {}, bool withCallback = true) {
    Words vector(std::move(words));
    TV_SystemInit();
    app = TV_AppInit(vector.argc(), vector.argv(), APPATTR_Name, "EventTest", RSRCINIT_OwnFile, 0, APPATTR_Callback,
                     withCallback ? onMessage : nullptr, APPATTR_AppMacroTable, commands, TAG_END);
    return app;
  }

  // Static, as the framework takes a plain function, so it finds the test through current. The
  // message is recorded before react runs, which lets react quit, wait or clear the queue without
  // losing it. The answer is 0 for every message.
  static int32_t onMessage(AppMsg *message) {
    EventTest *self = current;
    Received received{message->type, message->value, "", host::Now()};
    if (isPath(message->type)) received.path = reinterpret_cast<const char *>(message->value);
    self->received.push_back(received);
    if (self->react) self->react(*message);
    return 0;
  }

  std::vector<uint16_t> types() const {
    std::vector<uint16_t> found;
    for (const Received &r : received) found.push_back(r.type);
    return found;
  }

  std::vector<Received> of(uint16_t type) const {
    std::vector<Received> found;
    for (const Received &r : received)
      if (r.type == type) found.push_back(r);
    return found;
  }

  // Quits on the message of that type.
  void quitOn(uint16_t type) {
    // Replaces whatever react held. app is read when the message arrives, so this may be called
    // before or after start().
    react = [this, type](const AppMsg &message) {
      if (message.type == type) TV_SetAppAttr(app, APPATTR_Quit, 1, TAG_END);
    };
  }

  static inline EventTest *current = nullptr;
  apphandle app = nullptr;
  std::vector<Received> received;
  std::function<void(const AppMsg &)> react;
};

// ------------------------------------------------------------ the queue

TEST_F(EventTest, AStartUpWordIsPostedAsAnOpenFileMessage) {
  ASSERT_NE(start({"doc one.vlm"}), nullptr);
  EXPECT_EQ(filesToOpen(app), std::vector<std::string>{"doc one.vlm"});
  EXPECT_TRUE(received.empty()) << "nothing is delivered before the loop runs";
  quitOn(APPMSG_OPENFILE);
  EXPECT_EQ(TV_AppEventHandler(app), 1);
  EXPECT_EQ(received, (std::vector<Received>{{APPMSG_OPENFILE, 0, "doc one.vlm", 0}}));
  // The flag stays set after the loop has returned; other tests set it by hand to let
  // sendpostedmsg deliver without running a loop.
  EXPECT_TRUE(app->flags & APPFLAG_LOOPRUNNING);
  EXPECT_TRUE(OS_IsListEmpty(app->postedmessages));
}

TEST_F(EventTest, PostedMessagesComeBeforeHostEvents) {
  ASSERT_NE(start(), nullptr);
  // The signal comes first in time and still has to be delivered last, after both posted messages.
  raise(SIGHUP);  // a host event waiting before the loop starts
  postappmsg(app, APPMSG_OPENFILE, reinterpret_cast<uintptr_t>("first.vlm"));
  postappmsg(app, APPMSG_TIMER, 9);
  quitOn(APPMSG_QUIT);
  EXPECT_EQ(TV_AppEventHandler(app), 1);
  EXPECT_EQ(types(), (std::vector<uint16_t>{APPMSG_OPENFILE, APPMSG_TIMER, APPMSG_QUIT}));
  EXPECT_EQ(received[0].path, "first.vlm");
  EXPECT_EQ(received[1].value, 9u);
}

TEST_F(EventTest, APostedPathIsTheQueuesOwnCopy) {
  ASSERT_NE(start(), nullptr);
  std::string path = "changing.vlm";
  postappmsg(app, APPMSG_PRINTFILE, reinterpret_cast<uintptr_t>(path.c_str()));
  // Overwrites the caller's string between posting and delivery, so a queue that kept the pointer
  // would deliver the new text or a dangling one.
  path = "something else entirely";
  app->flags |= APPFLAG_LOOPRUNNING;
  EXPECT_EQ(sendpostedmsg(app), 0);
  EXPECT_EQ(received, (std::vector<Received>{{APPMSG_PRINTFILE, 0, "changing.vlm", 0}}));
}

TEST_F(EventTest, NothingIsDeliveredBeforeTheLoopRunsOrWithoutACallback) {
  // Two conditions are told apart here. Without the running flag the message stays queued; with
  // the flag but no callback it is taken out and dropped, so the queue cannot grow without end.
  ASSERT_NE(start({}, false), nullptr);
  postappmsg(app, APPMSG_TIMER, 1);
  EXPECT_EQ(sendpostedmsg(app), 0);
  EXPECT_EQ(OS_CountNodes(app->postedmessages), 1) << "kept until the loop runs";
  app->flags |= APPFLAG_LOOPRUNNING;
  EXPECT_EQ(sendpostedmsg(app), 0);
  EXPECT_TRUE(OS_IsListEmpty(app->postedmessages)) << "dropped: nobody to take it";
  EXPECT_EQ(sendappmsg(app, APPMSG_TIMER, 1), 0);
  // Null applications and messages are accepted and do nothing.
  EXPECT_EQ(sendappmsg(nullptr, APPMSG_TIMER, 1), 0);
  postappmsg(nullptr, APPMSG_TIMER, 1);
  freepostedmsg(nullptr);
  clearpostedmsg(nullptr);
}

TEST_F(EventTest, MessagesPostedWhileWaitingAreParkedAndDeliveredInOrderAfterTheWait) {
  ASSERT_NE(start(), nullptr);
  app->flags |= APPFLAG_LOOPRUNNING;  // as the loop's first entry does
  TV_AppWaitState(app, 1);
  postappmsg(app, APPMSG_TIMER, 1);
  postappmsg(app, APPMSG_OPENFILE, reinterpret_cast<uintptr_t>("two.vlm"));
  postappmsg(app, APPMSG_SCREENCHANGED, 0);
  postappmsg(app, APPMSG_TIMER, 3);
  // One pass goes through all four messages: the screen change is delivered, and the timer, the
  // file and the second timer are parked and then put back in that order.
  EXPECT_EQ(sendpostedmsg(app), 0);
  EXPECT_EQ(types(), std::vector<uint16_t>{APPMSG_SCREENCHANGED}) << "the screen news reach a waiting application";
  // sendappmsg delivers at once or not at all. What must survive a wait has to go through
  // postappmsg.
  EXPECT_EQ(sendappmsg(app, APPMSG_QUIT, 0), 0);
  EXPECT_EQ(received.size(), 1u) << "sent while waiting: dropped";
  EXPECT_EQ(OS_CountNodes(app->postedmessages), 3);
  EXPECT_TRUE(OS_IsListEmpty(app->parkedmessages)) << "back in the queue after the pass";

  TV_AppWaitState(app, 0);
  EXPECT_EQ(sendpostedmsg(app), 0);
  EXPECT_EQ(types(), (std::vector<uint16_t>{APPMSG_SCREENCHANGED, APPMSG_TIMER, APPMSG_OPENFILE, APPMSG_TIMER}));
  EXPECT_EQ(received[2].path, "two.vlm");
  EXPECT_EQ(received[3].value, 3u);
}

TEST_F(EventTest, TheQuitFlagEndsTheDeliveryAndTheLoop) {
  ASSERT_NE(start(), nullptr);
  app->flags |= APPFLAG_LOOPRUNNING;
  postappmsg(app, APPMSG_TIMER, 1);
  postappmsg(app, APPMSG_TIMER, 2);
  quitOn(APPMSG_TIMER);
  EXPECT_EQ(sendpostedmsg(app), 1) << "the first delivery quit";
  EXPECT_EQ(received.size(), 1u);
  EXPECT_EQ(OS_CountNodes(app->postedmessages), 1) << "the rest stays queued";
  // The loop works on the queue before it looks at the quit flag, so one more message arrives
  // although the flag is already set; the check after that delivery ends the loop.
  EXPECT_EQ(TV_AppEventHandler(app), 1) << "delivers the rest, which finds the flag set, and ends";
  EXPECT_EQ(received.size(), 2u);
  EXPECT_EQ(host::LoopDepth(), 0);
}

TEST_F(EventTest, ClearingDiscardsQueuedAndParkedMessages) {
  // Two start-up words and a timer make three messages. The first delivery posts a fourth, sends
  // again while waiting, and then clears, so the outer pass comes back to an empty queue and must
  // not use a message that was freed under it.
  ASSERT_NE(start({"a.vlm", "b.vlm"}), nullptr);
  app->flags |= APPFLAG_LOOPRUNNING;
  postappmsg(app, APPMSG_TIMER, 1);
  react = [this](const AppMsg &) {
    // Inside a delivery, with the application waiting: the rest is parked meanwhile.
    TV_AppWaitState(app, 1);
    postappmsg(app, APPMSG_TIMER, 2);
    sendpostedmsg(app);
    clearpostedmsg(app);
    EXPECT_TRUE(OS_IsListEmpty(app->postedmessages));
    EXPECT_TRUE(OS_IsListEmpty(app->parkedmessages));
    TV_AppWaitState(app, 0);
  };
  EXPECT_EQ(sendpostedmsg(app), 0);
  EXPECT_EQ(received.size(), 1u);
}

// ------------------------------------------------------------ the loop timer and timer requests

TEST_F(EventTest, ASecondTimerFiresOnceASecondOnTheVirtualClock) {
  ASSERT_NE(start(), nullptr);
  ASSERT_NE(app->looptimer, nullptr);
  const int64_t begin = host::Now();
  // The time is packed with hours from bit 24, minutes from bit 16 and seconds from bit 8, so 256
  // is one second.
  TimerRequest *request = TV_StartNewTimerRequest(app, 0, 256, TIMERREQ_RELATIVE | TIMERREQ_REPEAT, 7);
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->interval, 1u);
  EXPECT_EQ(TV_GetNodeAttr(request, NODEATTR_UserData), 7u);
  int fired = 0;
  // The count goes up for timer messages only, since the type is compared first. The fourth one
  // sets the quit flag, which ends the loop below.
  react = [&](const AppMsg &message) {
    if (message.type == APPMSG_TIMER && ++fired == 4) TV_SetAppAttr(app, APPATTR_Quit, 1, TAG_END);
  };
  EXPECT_EQ(TV_AppEventHandler(app), 1);
  const std::vector<Received> timers = of(APPMSG_TIMER);
  ASSERT_EQ(timers.size(), 4u);
  // Due a second after it started, it fires on the first tick after that second passed.
  EXPECT_GE(timers[0].when - begin, 2000);
  EXPECT_LE(timers[0].when - begin, 2000 + 140);
  // Requests are looked at on the loop timer's ticks, 140 ms apart, so a gap between firings may
  // be off by up to one tick.
  for (size_t i = 1; i < timers.size(); ++i) {
    EXPECT_EQ(timers[i].value, 7u);
    EXPECT_NEAR(static_cast<double>(timers[i].when - timers[i - 1].when), 1000.0, 140);
  }
}

TEST_F(EventTest, RequestsOfNoIntervalDoNotHoldTheLoop) {
  ASSERT_NE(start(), nullptr);
  struct Case {
    uint32_t date, time, flags;
  };
  // Dates are packed as year, month and day from bits 16, 8 and 0. The first case has no repeat
  // flag and is still expected to fire about once a second: a relative request goes on until it is
  // ended.
  const Case cases[] = {
      {0, 0, TIMERREQ_RELATIVE},                      // relative, 0 seconds
      {0, 0, TIMERREQ_RELATIVE | TIMERREQ_REPEAT},    // the same, repeating
      {2001 << 16 | 1 << 8 | 1, 0, TIMERREQ_REPEAT},  // absolute in the past, repeating, no interval
  };
  for (const Case &c : cases) {
    received.clear();
    TimerRequest *request = TV_StartNewTimerRequest(app, c.date, c.time, c.flags, 1);
    driver::AdvanceClock(5000);  // the loop timer ticks 35 times meanwhile
    // The loop is not running here and the messages arrive all the same, because a firing is sent
    // directly and not through the queue.
    EXPECT_GE(received.size(), 4u) << c.flags;
    EXPECT_LE(received.size(), 6u) << "at most once a second, flags " << c.flags;
    // Ended before the next case, so that the count there covers its own request alone.
    TV_EndTimerRequest(request);
  }
}

TEST_F(EventTest, ARequestFarBehindFiresOnceAndCatchesUp) {
  ASSERT_NE(start(), nullptr);
  TimerRequest *request = TV_StartNewTimerRequest(app, 0, 10 << 8, TIMERREQ_RELATIVE, 3);
  // The due time is 10 seconds after the start, so this gives the start itself on the request's
  // own scale.
  const uint32_t started = request->due - 10;
  driver::SetWallClock(kWallClock + 35'000);  // no tick meanwhile
  // A single tick finds the request 35 seconds on. The due time moves by tens past 10, 20 and 30
  // to 40, with one message for the whole gap instead of one for each missed interval.
  driver::AdvanceClock(140);
  EXPECT_EQ(received.size(), 1u);
  EXPECT_EQ(request->due, started + 40) << "the first due time not earlier than now";
}

TEST_F(EventTest, AbsoluteRequestsFireOnceAtTheirTimeInGMT) {
  ASSERT_NE(start(), nullptr);
  TimerRequest *request = TV_StartNewTimerRequest(app, 2030 << 16 | 6 << 8 | 15, 12u << 24 | 30 << 16, 0, 4);
  ASSERT_NE(request, nullptr);
  // Due times count seconds from the start of 2001 in GMT. 15 June 2030 is 10757 days later: 10757
  // * 86400 + 45000 for 12:30 = 929449800.
  EXPECT_EQ(request->due, 929449800u);
  TimerRequest *carried = TV_StartNewTimerRequest(app, 2030 << 16 | 13 << 8 | 15, 0, 0, 5);
  // 15 January 2031 is 10971 days after the start of 2001, and 10971 * 86400 = 947894400.
  EXPECT_EQ(carried->due, 947894400u) << "month 13 is January of the next year";
  TV_EndTimerRequest(carried);

  // Adding the epoch turns the due time into seconds since 1970, and the factor 1000 into the
  // host's milliseconds. The clock now stands exactly on the due second.
  driver::SetWallClock((int64_t{929449800} + TIMERREQ_EPOCH) * 1000);
  driver::AdvanceClock(900);
  EXPECT_TRUE(received.empty()) << "due, but its second has not passed";
  driver::AdvanceClock(3000);
  EXPECT_EQ(received, (std::vector<Received>{{APPMSG_TIMER, 0, "", 0}}));
  EXPECT_EQ(received[0].value, 4u);
  EXPECT_TRUE(OS_IsListEmpty(app->timerrequests)) << "a one-shot request ends when it fired";
}

TEST_F(EventTest, AFiringWhileTheApplicationWaitsIsLost) {
  ASSERT_NE(start(), nullptr);
  // One second, so the request falls due during the 2100 ms in which the application waits.
  TV_StartNewTimerRequest(app, 0, 1 << 8, TIMERREQ_RELATIVE, 1);
  TV_AppWaitState(app, 1);
  driver::AdvanceClock(2100);
  TV_AppWaitState(app, 0);
  EXPECT_TRUE(received.empty());
  app->flags |= APPFLAG_LOOPRUNNING;
  // The queue is run with the loop flag set to show that the firing was not kept there; with the
  // flag off an empty result would prove nothing.
  EXPECT_EQ(sendpostedmsg(app), 0);
  EXPECT_TRUE(received.empty()) << "not parked either";
}

TEST_F(EventTest, ACallbackMayEndRequestsWhileTheyFire) {
  ASSERT_NE(start(), nullptr);
  TimerRequest *first = TV_StartNewTimerRequest(app, 0, 1 << 8, TIMERREQ_RELATIVE, 1);
  TimerRequest *second = TV_StartNewTimerRequest(app, 0, 1 << 8, TIMERREQ_RELATIVE, 2);
  TimerRequest *once = TV_StartNewTimerRequest(app, 2001 << 16 | 1 << 8 | 1, 0, 0, 3);
  // The first firing ends a request that is still to come and then itself, while the framework is
  // going through the requests. The second one must therefore stay silent, which leaves two
  // messages, with the values 1 and 3.
  react = [&](const AppMsg &message) {
    if (message.value == 1) {
      TV_EndTimerRequest(second);
      TV_EndTimerRequest(first);
      second = first = nullptr;
    }
    if (message.value == 3) {
      TV_EndTimerRequest(once);  // its own request, which the loop would end too
      once = nullptr;
    }
  };
  driver::AdvanceClock(3000);
  EXPECT_EQ(of(APPMSG_TIMER).size(), 2u);
  EXPECT_TRUE(OS_IsListEmpty(app->timerrequests));
  EXPECT_EQ(TV_EndTimerRequest(nullptr), 0);
}

// ------------------------------------------------------------ outside commands

std::string payloadOf(const std::vector<std::string> &paths) {
  std::string payload;
  // Each path ends with a zero byte, the last one too: "/a" and "/b" give six bytes. The zero is
  // added as a character, because a string literal made of it would count as empty.
  for (const std::string &path : paths) payload += path + '\0';
  return payload;
}

TEST_F(EventTest, OpenAndPrintRequestsBecomeTheirMessages) {
  ASSERT_NE(start(), nullptr);
  ASSERT_EQ(mkdir(path("folder").c_str(), 0700), 0);
  // With its slash this is EVENTLOOP_PATHSIZE + 1 characters. The next one has EVENTLOOP_PATHSIZE
  // - 1, which with the closing zero fills the size exactly.
  const std::string tooLong = "/" + std::string(EVENTLOOP_PATHSIZE, 'x');
  const std::string longest = "/" + std::string(EVENTLOOP_PATHSIZE - 2, 'y');
  const std::string payload = payloadOf({"/docs/a.vlm", path("folder"), tooLong, longest});
  EXPECT_EQ(
      driver::PostRequest(host::RequestKind::Open, payload.data(), static_cast<uint32_t>(payload.size()), nullptr, 0),
      host::kStatusOk);
  EXPECT_EQ(received, (std::vector<Received>{{APPMSG_OPENFILE, 0, "/docs/a.vlm", 0}, {APPMSG_OPENFILE, 0, longest, 0}}))
      << "a folder opens nothing; a path that does not fit is skipped, not cut";
  received.clear();
  EXPECT_EQ(
      driver::PostRequest(host::RequestKind::Print, payload.data(), static_cast<uint32_t>(payload.size()), nullptr, 0),
      host::kStatusOk);
  // Printing does not sort out folders as opening does, so the folder's path is passed on; the
  // path that is too long is left out here as well.
  EXPECT_EQ(received, (std::vector<Received>{{APPMSG_PRINTFILE, 0, "/docs/a.vlm", 0},
                                             {APPMSG_PRINTFILE, 0, path("folder"), 0},
                                             {APPMSG_PRINTFILE, 0, longest, 0}}));
}

TEST_F(EventTest, RequestsWhileWaitingAreKeptForAfterTheWait) {
  ASSERT_NE(start(), nullptr);
  app->flags |= APPFLAG_LOOPRUNNING;
  const std::string payload = payloadOf({"/docs/b.vlm"});
  TV_AppWaitState(app, 1);
  // Outside requests go into the queue while the application waits, unlike a message sent with
  // sendappmsg, which is dropped. After the wait they come in the order they were asked for.
  driver::PostRequest(host::RequestKind::Open, payload.data(), static_cast<uint32_t>(payload.size()), nullptr, 0);
  driver::PostRequest(host::RequestKind::Quit, nullptr, 0, nullptr, 0);
  EXPECT_TRUE(received.empty());
  TV_AppWaitState(app, 0);
  sendpostedmsg(app);
  EXPECT_EQ(received, (std::vector<Received>{{APPMSG_OPENFILE, 0, "/docs/b.vlm", 0}, {APPMSG_QUIT, 0, "", 0}}));
}

TEST_F(EventTest, QuitSignalsBecomeTheQuitMessage) {
  ASSERT_NE(start(), nullptr);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    received.clear();
    raise(signal);
    driver::RunUntilIdle();
    EXPECT_EQ(types(), std::vector<uint16_t>{APPMSG_QUIT}) << signal;
    // On this host a quit signal sets the flag by itself, so it is cleared to let the next signal
    // start from the same state.
    TV_SetAppAttr(app, APPATTR_Quit, 0, TAG_END);
  }
}

// The callback asks first and here keeps the application; a quit request
// leaves it at that, but a quit signal without a display, where no question
// can be answered, ends the application all the same.
TEST_F(EventTest, WithoutADisplayAQuitSignalQuitsWhateverTheCallbackAnswers) {
  ASSERT_NE(start(), nullptr);
  struct Ask {
    const char *what;
    std::function<void()> ask;
    bool quits;
  };
  // The order counts: the request comes first and must leave the flag at 0, because the signal
  // after it sets the flag for good.
  const Ask asks[] = {
      {"a quit request", [] { driver::PostRequest(host::RequestKind::Quit, nullptr, 0, nullptr, 0); }, false},
      {"SIGTERM", [] { raise(SIGTERM); }, true},
  };
  for (const Ask &a : asks) {
    received.clear();
    a.ask();
    driver::RunUntilIdle();
    EXPECT_EQ(types(), std::vector<uint16_t>{APPMSG_QUIT}) << a.what;
    EXPECT_EQ(TV_GetAppAttr(app, APPATTR_Quit) != 0, a.quits) << a.what;
  }
}

TEST_F(EventTest, WithoutACallbackAQuitSignalQuitsAtOnce) {
  ASSERT_NE(start({}, false), nullptr);
  // Raised before the loop runs, so the loop finds the event waiting and returns without a
  // callback to ask.
  raise(SIGTERM);
  EXPECT_EQ(TV_AppEventHandler(app), 1);
  EXPECT_TRUE(TV_GetAppAttr(app, APPATTR_Quit));
}

struct ScriptCase {
  const char *text;
  int32_t status;
  // Compared only when the status is OK.
  const char *reply;
};

TEST_F(EventTest, DoScriptAnswersWithTheResultOrTheVariables) {
  ASSERT_NE(start(), nullptr);
  // A result alone is the bare reply. Variables come as name and value pairs, and a result beside
  // them is added under the name cmdresult, so SetX answers X 5 cmdresult OK. Text with a space in
  // it is put in quotes.
  const ScriptCase cases[] = {
      {"", host::kStatusOk, ""},
      {"   ", host::kStatusOk, ""},
      {"Seven", host::kStatusOk, "7"},
      {"echo \"two words\"", host::kStatusOk, "\"two words\""},
      {"SetX", host::kStatusOk, "X 5 cmdresult OK"},
      {"Decimal", host::kStatusOk, "D 2.5 Name \"two words\""},
      {"Fail", -1753, ""},
      {"NoSuchCommand 1", -1753, ""},
      {"Seven", host::kStatusOk, "7"},  // nothing left over from the failed command
  };
  for (const ScriptCase &c : cases) {
    // Filled beforehand, so an expected empty reply has to be written and cannot pass by being
    // left alone.
    char reply[256] = "untouched";
    EXPECT_EQ(driver::PostRequest(host::RequestKind::Script, c.text, static_cast<uint32_t>(std::strlen(c.text)), reply,
                                  sizeof reply),
              c.status)
        << c.text;
    if (c.status == host::kStatusOk) {
      EXPECT_STREQ(reply, c.reply) << c.text;
    }
    EXPECT_FALSE(app->flags & APPFLAG_RESULTS) << "results off again";
    EXPECT_EQ(app->resultkind, CMDRESULT_NONE);
    EXPECT_TRUE(OS_IsListEmpty(app->resultvariables));
  }
}

// A script that cannot be run for want of memory answers as failed, never as
// an empty success.
TEST_F(EventTest, DoScriptOutOfMemoryAnswersFailed) {
  ASSERT_NE(start(), nullptr);
  // Each round lets a few more allocations through before they fail. The first two rounds must
  // fail; from then on either outcome is accepted, but a success has to carry the full reply.
  for (int32_t allowed = 0; allowed < 6; ++allowed) {
    char reply[64] = "untouched";
    OS_TestFailAllocationsAfter(allowed);
    const int32_t status = driver::PostRequest(host::RequestKind::Script, "Seven", 5, reply, sizeof reply);
    // Switched off before anything else runs, so that the checks, the next round and the clean-up
    // have their memory.
    OS_TestFailAllocationsAfter(-1);
    if (allowed < 2) {
      EXPECT_EQ(status, -1753) << allowed;
    }
    if (status == host::kStatusOk) {
      EXPECT_STREQ(reply, "7") << allowed;
    }
  }
}

int32_t quitCommand(apphandle app, int32_t, char **) {
  TV_SetAppAttr(app, APPATTR_Quit, 1, TAG_END);
  return 1;
}

// No message is delivered to find the flag: the loop ends after the request.
TEST_F(EventTest, AScriptCommandThatQuitsEndsTheRunningLoop) {
  AppMacroCommand quitting[] = {{"Quit", quitCommand}, {nullptr, nullptr}};
  // Set before start(), which opens the command port named by PORTNAME. The folder belongs to the
  // test, so no real instance is reached.
  driver::UseCommandFolder(path("commands").c_str(), false);
  ASSERT_NE(start({std::string("PORTNAME=") + kPort}), nullptr);
  TV_SetAppAttr(app, APPATTR_AppMacroTable, quitting, TAG_END);
  // Starts as unavailable, so a request that was not answered cannot pass for a success.
  int32_t status = host::kStatusUnavailable;
  // The client waits for an answer that this thread gives from inside the loop, so it needs a
  // thread of its own.
  std::thread client(
      [&] { status = host::SendCommandRequest(kPort, host::RequestKind::Script, "quit", 4, nullptr, 0); });
  EXPECT_EQ(TV_AppEventHandler(app), 1);
  // Joined before status is read, since the client's thread writes it.
  client.join();
  EXPECT_EQ(status, host::kStatusOk);
  EXPECT_TRUE(received.empty());
}

TEST_F(EventTest, AReplyThatDoesNotFitEndsAfterItsLastWholeWord) {
  ASSERT_NE(start(), nullptr);
  // The reply is one unbroken word longer than the reply size. No whole word fits, so what is left
  // is an empty text and not a cut one.
  const std::string text = "echo " + std::string(host::kReplySize + 10, 'z');
  char reply[64] = "untouched";
  EXPECT_EQ(driver::PostRequest(host::RequestKind::Script, text.data(), static_cast<uint32_t>(text.size()), reply,
                                sizeof reply),
            host::kStatusOk);
  EXPECT_STREQ(reply, "");
}

// A client in another thread, as another program of the user would be.
TEST_F(EventTest, AClientOnTheSocketOpensAFileInTheRunningLoopAndQuitsIt) {
  driver::UseCommandFolder(path("commands").c_str(), false);
  ASSERT_NE(start({std::string("PORTNAME=") + kPort}), nullptr);
  // Needed to end the loop: a quit request only delivers the message, and the callback has to set
  // the flag.
  quitOn(APPMSG_QUIT);
  int32_t refused = host::kStatusUnavailable, opened = host::kStatusUnavailable, quit = host::kStatusUnavailable;
  // Each request waits for its answer before the next is sent, so the messages are sure to arrive
  // in this order.
  std::thread client([&] {
    refused = host::SendCommandRequest(kPort, static_cast<host::RequestKind>(0x4E4F5045), "x", 1, nullptr, 0);
    const std::string payload = payloadOf({"/docs/from outside.vlm"});
    opened = host::SendCommandRequest(kPort, host::RequestKind::Open, payload.data(),
                                      static_cast<uint32_t>(payload.size()), nullptr, 0);
    quit = host::SendCommandRequest(kPort, host::RequestKind::Quit, nullptr, 0, nullptr, 0);
  });
  EXPECT_EQ(TV_AppEventHandler(app), 1);
  client.join();
  EXPECT_EQ(refused, host::kStatusBadRequest) << "an unknown request is refused and the loop goes on";
  EXPECT_EQ(opened, host::kStatusOk);
  EXPECT_EQ(quit, host::kStatusOk);
  EXPECT_EQ(received,
            (std::vector<Received>{{APPMSG_OPENFILE, 0, "/docs/from outside.vlm", 0}, {APPMSG_QUIT, 0, "", 0}}));
}

// Stands for a running instance: takes one request on the port and answers it.
class RunningInstance {
 public:
  // Binds and listens before the test starts the application, so the launch finds somebody on the
  // port. The checks are EXPECT because ASSERT returns from its function, which a constructor does
  // not allow.
  explicit RunningInstance(const char *port) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    EXPECT_TRUE(host::CommandPortPath(port, address.sun_path, sizeof address.sun_path));
    listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
    EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    EXPECT_EQ(listen(listener_, 4), 0);
    path_ = address.sun_path;
  }
  // The thread must have been joined by now, since destroying a running std::thread ends the
  // program. The socket's file outlives the closed socket and is removed by hand.
  ~RunningInstance() {
    close(listener_);
    unlink(path_.c_str());
  }

  // Answers the first connection that brings a request (a program only
  // looking whether anybody listens brings none) and keeps its kind and payload.
  void serveOne() {
    thread_ = std::thread([this] {
      // Goes on until a request has been read: a connection closed without the full 12 bytes gives
      // a short count, and the next one is accepted.
      while (kind.empty()) {
        const int fd = accept(listener_, nullptr, nullptr);
        if (fd < 0) return;
        char header[12];
        // The header is 12 bytes: four that are not looked at, four for the kind and four for the
        // payload's length. MSG_WAITALL keeps a header that arrives in pieces from being taken for
        // a short one.
        if (recv(fd, header, sizeof header, MSG_WAITALL) == sizeof header) {
          kind.assign(header + 4, 4);
          const uint32_t length = OS_MakeNativeLongBuffer(header + 8, 2);
          payload.resize(length);
          recv(fd, payload.data(), length, MSG_WAITALL);
          const char answer[12] = {'T', 'V', 'A', 'N', 0, 0, 0, 0, 0, 0, 0, 0};
          // MSG_NOSIGNAL makes a client that has already gone a failed send, where SIGPIPE would
          // end the test program.
          send(fd, answer, sizeof answer, MSG_NOSIGNAL);
        }
        close(fd);
      }
    });
  }
  void join() { thread_.join(); }

  // Written by the serving thread, so read them after join().
  std::string kind, payload;

 private:
  int listener_ = -1;
  std::string path_;
  std::thread thread_;
};

TEST_F(EventTest, ASecondLaunchHandsItsFilesToTheRunningInstanceAndEnds) {
  driver::UseCommandFolder(path("commands").c_str(), false);
  // Made here because bind creates the socket's file but not the folder around it.
  ASSERT_EQ(mkdir(path("commands").c_str(), 0700), 0);
  RunningInstance running(kPort);
  running.serveOne();
  EXPECT_EQ(start({std::string("PORTNAME=") + kPort, "doc one.vlm"}), nullptr) << "start-up ends";
  running.join();
  char folder[1024];
  ASSERT_NE(getcwd(folder, sizeof folder), nullptr);
  EXPECT_EQ(running.kind, "OPEN");
  // The word was relative, and the running instance may have another working folder, so the path
  // is sent in full, with the zero that ends each path.
  EXPECT_EQ(running.payload, std::string(folder) + "/doc one.vlm" + '\0');

  TV_SystemCleanup();
  EXPECT_NE(start({std::string("PORTNAME=") + kPort}), nullptr) << "without files a second launch runs on its own";
}

// ------------------------------------------------------------ screens

TEST_F(EventTest, TheScreenFactsComeFromTheHostsDisplays) {
  // Bounds include their last pixel, so 0 to 1919 is 1920 wide. The resolution comes from the
  // first screen: 1920 * 25.4 / 508 = 96 and 1200 * 25.4 / 254 = 120. The desktop's edges cover
  // both screens, 3199 + 1 across and 1439 + 1 down.
  host::ScreenInfo screens[2];
  screens[0].bounds = {0, 0, 1919, 1199};
  screens[0].widthMm = 508;
  screens[0].heightMm = 254;
  screens[1].bounds = {1920, 0, 3199, 1439};
  // Set before start(), which reads the screens.
  driver::SetScreens(screens, 2);
  ASSERT_NE(start(), nullptr);
  EXPECT_EQ(TV_GetAppAttr(app, APPATTR_ScreenWidth), 1920u);
  EXPECT_EQ(TV_GetAppAttr(app, APPATTR_ScreenHeight), 1200u);
  EXPECT_EQ(app->desktopright, 3200u);
  EXPECT_EQ(app->desktopbottom, 1440u);
  EXPECT_EQ(TV_GetAppAttr(app, APPATTR_ResolutionX), 96u);
  EXPECT_EQ(TV_GetAppAttr(app, APPATTR_ResolutionY), 120u);
}

TEST_F(EventTest, AScreenWithoutItsPhysicalSizeKeepsTheResolution) {
  host::ScreenInfo screen;
  screen.bounds = {0, 0, 1023, 767};
  driver::SetScreens(&screen, 1);
  ASSERT_NE(start(), nullptr);
  EXPECT_EQ(TV_GetAppAttr(app, APPATTR_ScreenWidth), 1024u);
  EXPECT_EQ(TV_GetAppAttr(app, APPATTR_ResolutionX), 72u);
}

}  // namespace

// ------------------------------------------------------------ windows

namespace {

// What a window callback was given.
struct WinSeen {
  WindowHandle *window;
  uint16_t type;
  uint16_t id;
  uintptr_t data;
  uint16_t value;
  uint16_t qualifiers;
  int16_t x, y;
  // Leaves out value, qualifiers and position, so expected entries give them as 0; tests that need
  // them read the fields directly.
  bool operator==(const WinSeen &other) const {
    return window == other.window && type == other.type && id == other.id && data == other.data;
  }
};

void PrintTo(const WinSeen &seen, std::ostream *out) {
  *out << "{type " << seen.type << ", id " << seen.id << ", data 0x" << std::hex << seen.data << std::dec << "}";
}

// Key codes carry the top bit to keep them apart from characters: code(0x41) is 0x80000041, while
// a typed A is 0x41.
constexpr uintptr_t code(uint32_t n) { return 0x80000000u + n; }

// Adds windows to the application tests. onWindow records each message in seen and then lets
// answer decide what goes back to the framework. Windows come from document() or requester(),
// which also keep them for TearDown.
class WindowEventTest : public EventTest {
 protected:
  void SetUp() override {
    EventTest::SetUp();
    windowCurrent = this;
    ASSERT_NE(start(), nullptr);
  }

  void TearDown() override {
    // Windows are freed while the application still exists and while windowCurrent is set, because
    // onWindow follows it without a check.
    for (WindowHandle *window : windows) TV_FreeWindow(window);
    windowCurrent = nullptr;
    EventTest::TearDown();
  }

  static int32_t onWindow(WinMsg *message) {
    WindowEventTest *self = windowCurrent;
    self->seen.push_back({message->window, message->type, message->id, message->data, message->value,
                          message->qualifiers, message->x, message->y});
    // Without an answer function the callback gives 0, which lets delivery and modal loops go on.
    return self->answer ? self->answer(*message) : 0;
  }

  WindowHandle *document() {
    WindowHandle *window =
        TV_CreateWindow(app, WINATTR_Callback, onWindow, WINATTR_HScroll, 1, WINATTR_VScroll, 1, WINATTR_Left, 100,
                        WINATTR_Top, 100, WINATTR_Width, 400, WINATTR_Height, 300, WINATTR_HScrollTotal, 1000,
                        WINATTR_HScrollVisible, 100, WINATTR_VScrollTotal, 1000, WINATTR_VScrollVisible, 100, TAG_END);
    windows.push_back(window);
    return window;
  }

  WindowHandle *requester() {
    WindowHandle *window = createwh(app, nullptr, WINKIND_REQUESTER, WINATTR_Callback, onWindow, WINATTR_Width, 300,
                                    WINATTR_Height, 200, TAG_END);
    windows.push_back(window);
    return window;
  }

  // Opens the window, makes it the active one with the keyboard on its
  // drawing area, and forgets the messages that took.
  void openActive(WindowHandle *window) {
    // The window has to be shown before it can take the focus. Running until idle then delivers
    // the news of both steps, so that clearing seen leaves nothing to come in late.
    TV_RevealWindow(window);
    TV_SetWindowAttr(window, WINATTR_Focus, 1, TAG_END);
    driver::RunUntilIdle();
    seen.clear();
  }

  static host::Window *hostOf(WindowHandle *window) { return static_cast<host::Window *>(window->hostwindow); }

  // Hides the method of the same name in EventTest: in these tests of() looks at window messages,
  // while types() and received still mean the application's.
  std::vector<WinSeen> of(uint16_t type) const {
    std::vector<WinSeen> found;
    for (const WinSeen &s : seen)
      if (s.type == type) found.push_back(s);
    return found;
  }

  // The messages of the keyboard, without the qualifier news.
  std::vector<WinSeen> keys() const {
    // Control and drag-abort messages are included, so a key that was turned into one of them
    // shows up and does not look like no message at all.
    std::vector<WinSeen> found;
    for (const WinSeen &s : seen)
      if (s.type == WINMSG_KEY || s.type == WINMSG_SYSKEY || s.type == WINMSG_RAWKEYDOWN || s.type == WINMSG_RAWKEYUP ||
          s.type == WINMSG_CONTROL || s.type == WINMSG_DRAGABORT)
        found.push_back(s);
    return found;
  }

  static inline WindowEventTest *windowCurrent = nullptr;
  std::vector<WindowHandle *> windows;
  std::vector<WinSeen> seen;
  std::function<int32_t(const WinMsg &)> answer;
};

struct KeyCase {
  const char *what;
  uint32_t character, hostCode;
  uint16_t qualifiers;
  std::vector<std::pair<uint16_t, uintptr_t>> messages;  // type and data
};

std::vector<std::pair<uint16_t, uintptr_t>> typesAndData(const std::vector<WinSeen> &seen) {
  std::vector<std::pair<uint16_t, uintptr_t>> found;
  for (const WinSeen &s : seen) found.emplace_back(s.type, s.data);
  return found;
}

TEST_F(WindowEventTest, KeysInADocumentWindow) {
  WindowHandle *window = document();
  openActive(window);
  // Characters come as WINMSG_KEY, while special keys and shortcuts come as WINMSG_SYSKEY. Keypad
  // keys are first reported raw, as character and as code. With fn, K lies ten letters after A, so
  // its code is 0x29 + 10 = 0x33. 0x1F600 is split into UTF-16 halves: 0xF600 remains above
  // 0x10000, its upper bits give 0xD800 + 0x3D and its lower ten 0xDC00 + 0x200.
  const KeyCase cases[] = {
      {"a letter", 'a', 0, 0, {{WINMSG_KEY, 'a'}}},
      {"return", 0, host::kKeyReturn, 0, {{WINMSG_SYSKEY, code(0x40)}}},
      {"enter", 0, host::kKeyEnter, 0, {{WINMSG_SYSKEY, code(0x41)}}},
      {"escape", 0, host::kKeyEscape, 0, {{WINMSG_SYSKEY, code(0x1B)}}},
      {"delete", 0, host::kKeyDelete, 0, {{WINMSG_SYSKEY, code(0x7F)}}},
      {"home", 0, host::kKeyHome, 0, {{WINMSG_SYSKEY, code(0x3C)}}},
      {"control-A", 1, 0, QUAL_CONTROL, {{WINMSG_SYSKEY, code(1)}}},
      {"command-x", 'x', 0, QUAL_COMMAND, {{WINMSG_SYSKEY, 'x'}}},
      {"shift-X", 'X', 0, QUAL_SHIFT, {{WINMSG_KEY, 'X'}}},
      {"left arrow", 0, host::kKeyLeft, 0, {{WINMSG_RAWKEYDOWN, code(0x36)}, {WINMSG_SYSKEY, code(0x36)}}},
      {"F3", 0, host::kKeyF1 + 2, 0, {{WINMSG_SYSKEY, code(0x22)}}},
      {"keypad 5",
       0,
       host::kKeyKeypad0 + 5,
       0,
       {{WINMSG_RAWKEYDOWN, '5'}, {WINMSG_RAWKEYDOWN, code(0x105)}, {WINMSG_KEY, '5'}}},
      {"fn-9", '9', 0, QUAL_FUNCTION, {{WINMSG_RAWKEYDOWN, '9'}, {WINMSG_SYSKEY, code(0x29)}}},
      {"fn-a", 'a', 0, QUAL_FUNCTION, {{WINMSG_SYSKEY, code(0x29)}}},
      {"fn-K", 'K', 0, QUAL_FUNCTION, {{WINMSG_SYSKEY, code(0x33)}}},
      {"a character beyond 16 bits", 0x1F600, 0, 0, {{WINMSG_KEY, 0xD83D}, {WINMSG_KEY, 0xDE00}}},
  };
  for (const KeyCase &c : cases) {
    seen.clear();
    driver::PressKey(hostOf(window), c.character, c.hostCode, c.qualifiers);
    driver::RunUntilIdle();
    EXPECT_EQ(typesAndData(keys()), c.messages) << c.what;
    // Released after the check, so that no key or qualifier is still held in the next case; what
    // the release reports is cleared there.
    driver::ReleaseKey(hostOf(window), c.character, c.hostCode, c.qualifiers);
    driver::RunUntilIdle();
  }
}

TEST_F(WindowEventTest, RawKeysAreReportedOnReleaseToo) {
  WindowHandle *window = document();
  openActive(window);
  // A release on its own gives the same raw pair as a press, the character and 0x100 plus the
  // digit, but no typed character.
  driver::ReleaseKey(hostOf(window), 0, host::kKeyKeypad0 + 7, 0);
  driver::RunUntilIdle();
  EXPECT_EQ(typesAndData(keys()),
            (std::vector<std::pair<uint16_t, uintptr_t>>{{WINMSG_RAWKEYUP, '7'}, {WINMSG_RAWKEYUP, code(0x107)}}));
}

TEST_F(WindowEventTest, KeysInARequester) {
  WindowHandle *window = requester();
  openActive(window);
  // A requester gets return, escape and control keys as plain characters, where a document window
  // gets system keys. Tab has an empty list because it is used up by moving the focus.
  const KeyCase cases[] = {
      {"return without a default button", 0, host::kKeyReturn, 0, {{WINMSG_KEY, 13}}},
      {"escape without a cancel button", 0, host::kKeyEscape, 0, {{WINMSG_KEY, 27}}},
      {"command-period", '.', 0, QUAL_COMMAND, {{WINMSG_RAWKEYDOWN, '.'}, {WINMSG_KEY, '.'}}},
      {"control-A", 1, 0, QUAL_CONTROL, {{WINMSG_KEY, 1}}},
      {"tab moves the focus", 0, host::kKeyTab, 0, {}},
      {"keypad 5",
       0,
       host::kKeyKeypad0 + 5,
       0,
       {{WINMSG_RAWKEYDOWN, '5'}, {WINMSG_RAWKEYDOWN, code(0x105)}, {WINMSG_KEY, '5'}}},
  };
  for (const KeyCase &c : cases) {
    seen.clear();
    driver::PressKey(hostOf(window), c.character, c.hostCode, c.qualifiers);
    driver::RunUntilIdle();
    EXPECT_EQ(typesAndData(keys()), c.messages) << c.what;
  }
}

TEST_F(WindowEventTest, QualifierChangesGoUpAndDown) {
  WindowHandle *window = document();
  openActive(window);
  // With neither character nor key code only the qualifiers change. Shift goes down, control joins
  // it, shift goes up; the fourth call brings the same bits again and must report nothing.
  driver::PressKey(hostOf(window), 0, 0, QUAL_SHIFT);
  driver::PressKey(hostOf(window), 0, 0, QUAL_SHIFT | QUAL_CONTROL);
  driver::PressKey(hostOf(window), 0, 0, QUAL_CONTROL);
  driver::PressKey(hostOf(window), 0, 0, QUAL_CONTROL);
  driver::RunUntilIdle();
  std::vector<uint16_t> types;
  for (const WinSeen &s : seen) types.push_back(s.type);
  EXPECT_EQ(types, (std::vector<uint16_t>{WINMSG_QUALDOWN, WINMSG_QUALDOWN, WINMSG_QUALUP}));
  EXPECT_EQ(app->qualifiers, QUAL_CONTROL);
  EXPECT_EQ(seen.back().qualifiers, QUAL_CONTROL) << "the message carries the new bits";
}

TEST_F(WindowEventTest, ADocumentWindowWithoutKeyboardFocusHearsNoKeys) {
  WindowHandle *window = document();
  TV_RevealWindow(window);
  driver::RunUntilIdle();
  // Cleared by hand, so the window is still open but its drawing area no longer has the keyboard.
  window->draw.hasfocus = 0;
  seen.clear();
  driver::PressKey(hostOf(window), 'a', 0, 0);
  driver::RunUntilIdle();
  EXPECT_TRUE(keys().empty());
}

TEST_F(WindowEventTest, EscapeDuringADragAbortsIt) {
  WindowHandle *window = document();
  openActive(window);
  TV_SetWindowAttr(window, WINATTR_Dragging, 1, TAG_END);
  // Stands for a held button: together with the dragging attribute it makes escape abort the drag
  // in place of being sent as a key. It is set back below, before the window is freed.
  window->mousebuttons = 1;
  driver::PressKey(hostOf(window), 0, host::kKeyEscape, 0);
  driver::RunUntilIdle();
  EXPECT_EQ(typesAndData(keys()), (std::vector<std::pair<uint16_t, uintptr_t>>{{WINMSG_DRAGABORT, 0}}));
  window->mousebuttons = 0;
}

TEST_F(WindowEventTest, TheWheelAndTheMouse) {
  WindowHandle *window = document();
  openActive(window);
  driver::Wheel(hostOf(window), 50, 60, 0, 1, 0);
  driver::Wheel(hostOf(window), 50, 60, 0, -1, 0);
  driver::Wheel(hostOf(window), 50, 60, 1, 0, 0);
  driver::Wheel(hostOf(window), 50, 60, -1, 0, 0);
  driver::RunUntilIdle();
  // The data is the signed step widened to a pointer's size, so -1 has all its bits set.
  EXPECT_EQ(typesAndData(seen), (std::vector<std::pair<uint16_t, uintptr_t>>{{WINMSG_WHEELUP, 1},
                                                                             {WINMSG_WHEELDOWN, ~uintptr_t{0}},
                                                                             {WINMSG_WHEELLEFT, 1},
                                                                             {WINMSG_WHEELRIGHT, ~uintptr_t{0}}}));
  EXPECT_EQ(seen[0].x, 50);
  EXPECT_EQ(seen[0].y, 60);
}

// A press and a move over the window at one point report the same position:
// both count from the top left of the window's content.
TEST_F(WindowEventTest, PressesAndMovesReportOnePosition) {
  WindowHandle *window = document();
  openActive(window);
  // The corner at 0, 0 is included because an offset added to one kind of message and not the
  // other would show there as well.
  for (const auto &[x, y] : {std::pair{40, 30}, std::pair{0, 0}, std::pair{120, 7}}) {
    seen.clear();
    driver::MoveMouse(hostOf(window), x, y, 0);
    driver::Click(hostOf(window), x, y, host::kButtonPrimary, 1, 0);
    driver::RunUntilIdle();
    const auto moves = of(WINMSG_MOUSEMOVE), downs = of(WINMSG_BUTTONDOWN);
    ASSERT_EQ(moves.size(), 1u);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(std::make_tuple(moves[0].x, moves[0].y), std::make_tuple(x, y));
    EXPECT_EQ(std::make_tuple(downs[0].x, downs[0].y), std::make_tuple(x, y));
  }
}

TEST_F(WindowEventTest, ScrollBarsReportTheirArrowsAndValues) {
  WindowHandle *window = document();
  openActive(window);
  auto *hbar = static_cast<host::View *>(window->hscroll);
  auto *vbar = static_cast<host::View *>(window->vscroll);
  ASSERT_NE(hbar, nullptr);
  ASSERT_NE(vbar, nullptr);
  // The middle argument picks the part: 0 sets a value, -1 and 1 press the arrows, 2 turns a page.
  // Arrows report the value but do not move it, so it stays at 30; a page adds the visible 100,
  // from 40 to 140.
  driver::UseScrollBar(hbar, 0, 30);
  driver::UseScrollBar(hbar, -1, 0);
  driver::UseScrollBar(hbar, 1, 0);
  driver::UseScrollBar(vbar, 0, 40);
  driver::UseScrollBar(vbar, -1, 0);
  driver::UseScrollBar(vbar, 1, 0);
  driver::UseScrollBar(vbar, 2, 0);  // a page further
  driver::RunUntilIdle();
  EXPECT_EQ(typesAndData(seen), (std::vector<std::pair<uint16_t, uintptr_t>>{{WINMSG_HSCROLL, 30},
                                                                             {WINMSG_SCROLLLEFT, 30},
                                                                             {WINMSG_SCROLLRIGHT, 30},
                                                                             {WINMSG_VSCROLL, 40},
                                                                             {WINMSG_SCROLLUP, 40},
                                                                             {WINMSG_SCROLLDOWN, 40},
                                                                             {WINMSG_VSCROLL, 140}}));
  EXPECT_EQ(TV_GetWindowAttr(window, WINATTR_HScrollValue), 30u);
  EXPECT_EQ(TV_GetWindowAttr(window, WINATTR_VScrollValue), 140u);
  seen.clear();
  // A change made by the program must stay silent, or a callback that sets the value in answer to
  // a scroll would be called again for its own change.
  TV_SetWindowAttr(window, WINATTR_VScrollValue, 10, TAG_END);
  driver::RunUntilIdle();
  EXPECT_TRUE(seen.empty()) << "the framework's own changes are no news";
}

TEST_F(WindowEventTest, CloseBoxActivationAndResizing) {
  WindowHandle *first = document();
  WindowHandle *second = document();
  openActive(first);
  driver::RequestClose(hostOf(first));
  driver::RunUntilIdle();
  EXPECT_EQ(typesAndData(seen), (std::vector<std::pair<uint16_t, uintptr_t>>{{WINMSG_CLOSE, 0}}));

  seen.clear();
  TV_RevealWindow(second);
  TV_ActivateWindow(second);
  driver::RunUntilIdle();
  EXPECT_EQ(of(WINMSG_INACTIVE), (std::vector<WinSeen>{{first, WINMSG_INACTIVE, 0, 0, 0, 0, 0, 0}}));
  EXPECT_EQ(of(WINMSG_FOCUSOUT).size(), 1u);
  EXPECT_EQ(of(WINMSG_ACTIVE), (std::vector<WinSeen>{{second, WINMSG_ACTIVE, 0, 0, 0, 0, 0, 0}}));
  EXPECT_EQ(app->activewindow, second);
  EXPECT_EQ(app->focuswindow, second);

  seen.clear();
  const host::Bounds frame = host::WindowFrame(hostOf(second));
  // Frame edges are inclusive, so with 50 more on the right the width is right + 50 - left + 1.
  driver::UserSetFrame(hostOf(second), {frame.left, frame.top, frame.right + 50, frame.bottom + 20});
  driver::RunUntilIdle();
  EXPECT_EQ(of(WINMSG_SIZE).size(), 1u);
  EXPECT_EQ(TV_GetWindowAttr(second, WINATTR_Width), static_cast<uintptr_t>(frame.right - frame.left + 51));
  seen.clear();
  // Still counted from the first frame: every edge lies 10 beyond the enlarged one, so the size
  // stays the same and only the position changes.
  driver::UserSetFrame(hostOf(second), {frame.left + 10, frame.top + 10, frame.right + 60, frame.bottom + 30});
  driver::RunUntilIdle();
  EXPECT_TRUE(of(WINMSG_SIZE).empty()) << "moved, not resized";
  EXPECT_EQ(TV_GetWindowAttr(second, WINATTR_Left), static_cast<uintptr_t>(frame.left + 10));
}

// ------------------------------------------------------------ window messages and the modal loop

TEST_F(WindowEventTest, PostedWindowMessages) {
  WindowHandle *window = document();
  app->flags |= APPFLAG_LOOPRUNNING;
  // The second refresh merges with the one waiting, and cancelling takes out the entry whose type,
  // id and data all match. Of the five posts and one extra, the refresh, control 7 with 1 and
  // control 8 with 3 remain.
  APP_PostWinMsg(window, WINMSG_REFRESH, 0, 0);
  APP_PostWinMsg(window, WINMSG_REFRESH, 0, 0);
  APP_PostWinMsg(window, WINMSG_CONTROL, 7, 1);
  APP_PostWinMsg(window, WINMSG_CONTROL, 7, 2);
  postwinmsg(window, WINMSG_CONTROL, 8, 3, 9);
  cancelwinmsg(window, WINMSG_CONTROL, 7, 2);
  EXPECT_EQ(OS_CountNodes(app->postedmessages), 3) << "one refresh waits for all";
  answer = [&](const WinMsg &message) {
    APP_PostWinMsg(window, WINMSG_TICK, 0, 0);  // to itself from its own callback: not queued
    return message.type == WINMSG_CONTROL && message.id == 8 ? 2 : 0;
  };
  // The answer 2 comes from the third message. The queue is empty afterwards, so none of the ticks
  // posted from inside the callback was taken.
  EXPECT_EQ(sendpostedmsg(app), 2) << "a nonzero answer ends the pass";
  EXPECT_EQ(typesAndData(seen), (std::vector<std::pair<uint16_t, uintptr_t>>{
                                    {WINMSG_REFRESH, 0}, {WINMSG_CONTROL, 1}, {WINMSG_CONTROL, 3}}));
  EXPECT_EQ(seen.back().value, 9u);
  EXPECT_TRUE(OS_IsListEmpty(app->postedmessages));

  APP_PostWinMsg(window, WINMSG_CONTROL, 1, 1);
  postappmsg(app, APPMSG_TIMER, 1);
  clearpostedwinmsg(window);
  EXPECT_EQ(OS_CountNodes(app->postedmessages), 1) << "the application's message stays";
}

TEST_F(WindowEventTest, TheAnswerOfAWindowCallbackReachesTheSender) {
  WindowHandle *window = document();
  for (int32_t given : {0, 2, -2, 1, -1}) {
    answer = [given](const WinMsg &) { return given; };
    // The answer -1 reaches the sender as 1; the others come back as they are.
    const int16_t expected = given == -1 ? 1 : static_cast<int16_t>(given);
    EXPECT_EQ(APP_SendWinMsg(window, nullptr, WINMSG_CONTROL, 3, 4), expected) << given;
  }
  EXPECT_EQ(APP_SendWinMsgExt(nullptr, nullptr, WINMSG_CONTROL, 3, 4, 5), 0);
}

TEST_F(WindowEventTest, AModalLoopEndsOnOneOrMinusOne) {
  for (int32_t ending : {1, -1}) {
    WindowHandle *window = requester();
    openActive(window);
    // Hides the method keys() and is captured by reference below, so the window has to be quiet
    // before this round ends.
    int keys = 0;
    answer = [&](const WinMsg &message) {
      if (message.type != WINMSG_KEY) return 0;
      return ++keys == 2 ? ending : 0;
    };
    // All three keys are waiting before the loop starts. The loop has to stop after the second, so
    // the third does not reach the callback inside it.
    driver::PressKey(hostOf(window), 'a', 0, 0);
    driver::PressKey(hostOf(window), 'b', 0, 0);
    driver::PressKey(hostOf(window), 'c', 0, 0);
    EXPECT_EQ(TV_WinEventHandler(window), 1);
    EXPECT_EQ(keys, 2) << "the loop ended on the second key, " << ending;
    EXPECT_EQ(window->inmodalloop, 1);
    EXPECT_EQ(host::LoopDepth(), 0);
    TV_HideWindow(window);
    // Lets what is still waiting run out while the callback's references are valid and before the
    // next window opens.
    driver::RunUntilIdle();
  }
}

// Any other answer goes back to the sender and the loop runs on: the key
// typed after the answer 2 reaches the window inside the same loop.
TEST_F(WindowEventTest, AModalLoopRunsOnWhenTheCallbackAnswersTwo) {
  WindowHandle *window = document();
  openActive(window);
  std::string typed;
  answer = [&](const WinMsg &message) {
    if (message.type != WINMSG_KEY) return 0;
    typed += static_cast<char>(message.data);
    if (typed.size() > 1) return 1;
    // Pressed from inside the callback, so b can only arrive if the loop is still running after
    // the answer 2. The answer 1 to b then ends it.
    driver::PressKey(hostOf(window), 'b', 0, 0);
    return 2;
  };
  driver::PressKey(hostOf(window), 'a', 0, 0);
  EXPECT_EQ(TV_WinEventHandler(window), 1);
  EXPECT_EQ(typed, "ab") << "the loop ended on b, not on the answer 2 to a";
  EXPECT_EQ(host::LoopDepth(), 0);
}

TEST_F(WindowEventTest, QuittingInsideAModalLoopEndsTheApplicationsLoopToo) {
  WindowHandle *outer = document();
  WindowHandle *inner = requester();
  openActive(outer);
  TV_RevealWindow(inner);
  // The outer window's key starts a second loop inside its callback. The inner key sets the quit
  // flag and answers 0, so it is the flag and not the answer that ends the inner loop and, once
  // the outer callback has returned, the application's loop.
  answer = [&](const WinMsg &message) {
    if (message.type != WINMSG_KEY) return 0;
    if (message.window == outer) {  // runs a modal requester, whose callback quits
      driver::PressKey(hostOf(inner), 'q', 0, 0);
      EXPECT_EQ(TV_WinEventHandler(inner), 1);
    } else {
      TV_SetAppAttr(app, APPATTR_Quit, 1, TAG_END);
    }
    return 0;
  };
  driver::PressKey(hostOf(outer), 'm', 0, 0);
  EXPECT_EQ(TV_AppEventHandler(app), 1);
  EXPECT_EQ(of(WINMSG_KEY).size(), 2u);
  EXPECT_EQ(host::LoopDepth(), 0);
}

TEST_F(WindowEventTest, TheLoopTimerTicksTheActiveWindowAndDeliversTheQueue) {
  WindowHandle *window = document();
  app->flags |= APPFLAG_LOOPRUNNING;
  postappmsg(app, APPMSG_TIMER, 1);
  // Time for seven ticks, but with no active window they reach nobody and the posted message stays
  // where it is, although the running flag is set.
  driver::AdvanceClock(1000);
  EXPECT_TRUE(seen.empty()) << "no active window: no ticks";
  EXPECT_TRUE(received.empty()) << "and the queue waits";
  openActive(window);
  std::vector<int64_t> ticks;  // when each tick came, on the virtual clock
  answer = [&](const WinMsg &message) {
    if (message.type == WINMSG_TICK) ticks.push_back(host::Now());
    return 0;
  };
  // 1000 / 140 is a little over 7, so seven ticks fit, or eight if the first comes early in the
  // span. The same ticks also deliver the waiting application message.
  driver::AdvanceClock(1000);
  ASSERT_GE(ticks.size(), 7u) << "a tick every 0.14 seconds";
  EXPECT_LE(ticks.size(), 8u);
  for (size_t i = 1; i < ticks.size(); ++i) EXPECT_EQ(ticks[i] - ticks[i - 1], 140) << i;
  EXPECT_EQ(types(), std::vector<uint16_t>{APPMSG_TIMER});
}

// While a button is held its tracking ticks the window and the loop's own
// ticks pause: one stream of ticks, not two.
TEST_F(WindowEventTest, AHeldButtonTicksInOneStream) {
  WindowHandle *window = document();
  app->flags |= APPFLAG_LOOPRUNNING;
  postappmsg(app, APPMSG_TIMER, 1);
  openActive(window);
  driver::PressButton(hostOf(window), 40, 30, host::kButtonPrimary, 0);
  driver::RunUntilIdle();
  seen.clear();
  driver::AdvanceClock(1000);
  // A second stream from the loop timer would make about fourteen in the same time.
  EXPECT_EQ(of(WINMSG_TICK).size(), 7u) << "a tick every 0.14 seconds";
  // Ends the tracking, so the window is not freed with a button still held.
  driver::ReleaseButton(hostOf(window), 40, 30, host::kButtonPrimary, 0);
  driver::RunUntilIdle();
  EXPECT_EQ(window->mousebuttons, 0);
}

}  // namespace
