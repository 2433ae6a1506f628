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
#include "host.h"
#include "host_testing.h"
#include "settings_fixture.h"

namespace host = talvenor::host;
namespace driver = talvenor::host::test;

namespace {

constexpr int64_t kWallClock = 1'900'000'000'000;  // a whole second of 2030
constexpr char kPort[] = "eventtest";

// What the application callback was given; paths are copied, as they are
// valid only during the call.
struct Received {
  uint16_t type;
  uintptr_t value;
  std::string path;
  int64_t when;  // the host's clock
  bool operator==(const Received &other) const { return type == other.type && path == other.path; }
};

void PrintTo(const Received &received, std::ostream *out) { *out << received.type << " " << received.path; }

bool isPath(uint16_t type) {
  return type == APPMSG_OPENFILE || type == APPMSG_PRINTFILE || type == APPMSG_OPENSETTINGS || type == APPMSG_OPENSCRIPT;
}

// Script commands of the do-script tests.
int32_t setX(apphandle app, int32_t, char **) {
  TV_SetMacroVarInt(app, "X", 5);
  TV_SetCmdResultStr(app, "OK");
  return 1;
}
int32_t seven(apphandle app, int32_t, char **) { return TV_SetCmdResultInt(app, 7); }
int32_t echo(apphandle app, int32_t count, char **words) { return TV_SetCmdResultStr(app, count > 1 ? words[1] : ""); }
int32_t fail(apphandle app, int32_t, char **) {
  TV_SetMacroVarStr(app, "Half", "done");
  return 0;
}
int32_t decimal(apphandle app, int32_t, char **) {
  TV_SetMacroVarDec(app, "D", 25, 10);
  TV_SetMacroVarStr(app, "Name", "two words");
  return 1;
}

AppMacroCommand commands[] = {{"SetX", setX}, {"Seven", seven},     {"Echo", echo},
                              {"Fail", fail}, {"Decimal", decimal}, {nullptr, nullptr}};

class EventTest : public SettingsFolder {
 protected:
  void SetUp() override {
    SettingsFolder::SetUp();
    ASSERT_EQ(host::Start({.noDisplay = true}), host::Backend::NoDisplay);
    driver::SetClockMode(driver::ClockMode::Manual);
    driver::SetWallClock(kWallClock);
    current = this;
  }

  void TearDown() override {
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
    app = TV_AppInit(vector.argc(), vector.argv(), APPATTR_Name, "EventTest", APPATTR_Callback,
                     withCallback ? onMessage : nullptr, APPATTR_AppMacroTable, commands, TAG_END);
    return app;
  }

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
  EXPECT_TRUE(app->flags & APPFLAG_LOOPRUNNING);
  EXPECT_TRUE(OS_IsListEmpty(app->postedmessages));
}

TEST_F(EventTest, PostedMessagesComeBeforeHostEvents) {
  ASSERT_NE(start(), nullptr);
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
  path = "something else entirely";
  app->flags |= APPFLAG_LOOPRUNNING;
  EXPECT_EQ(sendpostedmsg(app), 0);
  EXPECT_EQ(received, (std::vector<Received>{{APPMSG_PRINTFILE, 0, "changing.vlm", 0}}));
}

TEST_F(EventTest, NothingIsDeliveredBeforeTheLoopRunsOrWithoutACallback) {
  ASSERT_NE(start({}, false), nullptr);
  postappmsg(app, APPMSG_TIMER, 1);
  EXPECT_EQ(sendpostedmsg(app), 0);
  EXPECT_EQ(OS_CountNodes(app->postedmessages), 1) << "kept until the loop runs";
  app->flags |= APPFLAG_LOOPRUNNING;
  EXPECT_EQ(sendpostedmsg(app), 0);
  EXPECT_TRUE(OS_IsListEmpty(app->postedmessages)) << "dropped: nobody to take it";
  EXPECT_EQ(sendappmsg(app, APPMSG_TIMER, 1), 0);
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
  EXPECT_EQ(sendpostedmsg(app), 0);
  EXPECT_EQ(types(), std::vector<uint16_t>{APPMSG_SCREENCHANGED}) << "the screen news reach a waiting application";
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
  EXPECT_EQ(TV_AppEventHandler(app), 1) << "delivers the rest, which finds the flag set, and ends";
  EXPECT_EQ(received.size(), 2u);
  EXPECT_EQ(host::LoopDepth(), 0);
}

TEST_F(EventTest, ClearingDiscardsQueuedAndParkedMessages) {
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
  TimerRequest *request = TV_StartNewTimerRequest(app, 0, 256, TIMERREQ_RELATIVE | TIMERREQ_REPEAT, 7);
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->interval, 1u);
  EXPECT_EQ(TV_GetNodeAttr(request, NODEATTR_UserData), 7u);
  int fired = 0;
  react = [&](const AppMsg &message) {
    if (message.type == APPMSG_TIMER && ++fired == 4) TV_SetAppAttr(app, APPATTR_Quit, 1, TAG_END);
  };
  EXPECT_EQ(TV_AppEventHandler(app), 1);
  const std::vector<Received> timers = of(APPMSG_TIMER);
  ASSERT_EQ(timers.size(), 4u);
  // Due a second after it started, it fires on the first tick after that second passed.
  EXPECT_GE(timers[0].when - begin, 2000);
  EXPECT_LE(timers[0].when - begin, 2000 + EVENTLOOP_TICK);
  for (size_t i = 1; i < timers.size(); ++i) {
    EXPECT_EQ(timers[i].value, 7u);
    EXPECT_NEAR(static_cast<double>(timers[i].when - timers[i - 1].when), 1000.0, EVENTLOOP_TICK);
  }
}

TEST_F(EventTest, RequestsOfNoIntervalDoNotHoldTheLoop) {
  ASSERT_NE(start(), nullptr);
  struct Case {
    uint32_t date, time, flags;
  };
  const Case cases[] = {
      {0, 0, TIMERREQ_RELATIVE},                         // relative, 0 seconds
      {0, 0, TIMERREQ_RELATIVE | TIMERREQ_REPEAT},       // the same, repeating
      {2001 << 16 | 1 << 8 | 1, 0, TIMERREQ_REPEAT},     // absolute in the past, repeating, no interval
  };
  for (const Case &c : cases) {
    received.clear();
    TimerRequest *request = TV_StartNewTimerRequest(app, c.date, c.time, c.flags, 1);
    driver::AdvanceClock(5000);  // the loop timer ticks 35 times meanwhile
    EXPECT_GE(received.size(), 4u) << c.flags;
    EXPECT_LE(received.size(), 6u) << "at most once a second, flags " << c.flags;
    TV_EndTimerRequest(request);
  }
}

TEST_F(EventTest, ARequestFarBehindFiresOnceAndCatchesUp) {
  ASSERT_NE(start(), nullptr);
  TimerRequest *request = TV_StartNewTimerRequest(app, 0, 10 << 8, TIMERREQ_RELATIVE, 3);
  const uint32_t started = request->due - 10;
  driver::SetWallClock(kWallClock + 35'000);  // no tick meanwhile
  driver::AdvanceClock(EVENTLOOP_TICK);
  EXPECT_EQ(received.size(), 1u);
  EXPECT_EQ(request->due, started + 40) << "the first due time not earlier than now";
}

TEST_F(EventTest, AbsoluteRequestsFireOnceAtTheirTimeInGMT) {
  ASSERT_NE(start(), nullptr);
  TimerRequest *request = TV_StartNewTimerRequest(app, 2030 << 16 | 6 << 8 | 15, 12u << 24 | 30 << 16, 0, 4);
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->due, 929449800u);
  TimerRequest *carried = TV_StartNewTimerRequest(app, 2030 << 16 | 13 << 8 | 15, 0, 0, 5);
  EXPECT_EQ(carried->due, 947894400u) << "month 13 is January of the next year";
  TV_EndTimerRequest(carried);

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
  TV_StartNewTimerRequest(app, 0, 1 << 8, TIMERREQ_RELATIVE, 1);
  TV_AppWaitState(app, 1);
  driver::AdvanceClock(2100);
  TV_AppWaitState(app, 0);
  EXPECT_TRUE(received.empty());
  app->flags |= APPFLAG_LOOPRUNNING;
  EXPECT_EQ(sendpostedmsg(app), 0);
  EXPECT_TRUE(received.empty()) << "not parked either";
}

TEST_F(EventTest, ACallbackMayEndRequestsWhileTheyFire) {
  ASSERT_NE(start(), nullptr);
  TimerRequest *first = TV_StartNewTimerRequest(app, 0, 1 << 8, TIMERREQ_RELATIVE, 1);
  TimerRequest *second = TV_StartNewTimerRequest(app, 0, 1 << 8, TIMERREQ_RELATIVE, 2);
  TimerRequest *once = TV_StartNewTimerRequest(app, 2001 << 16 | 1 << 8 | 1, 0, 0, 3);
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
  for (const std::string &path : paths) payload += path + '\0';
  return payload;
}

TEST_F(EventTest, OpenAndPrintRequestsBecomeTheirMessages) {
  ASSERT_NE(start(), nullptr);
  ASSERT_EQ(mkdir(path("folder").c_str(), 0700), 0);
  const std::string tooLong = "/" + std::string(EVENTLOOP_PATHSIZE, 'x');
  const std::string longest = "/" + std::string(EVENTLOOP_PATHSIZE - 2, 'y');
  const std::string payload = payloadOf({"/docs/a.vlm", path("folder"), tooLong, longest});
  EXPECT_EQ(driver::PostRequest(host::RequestKind::Open, payload.data(), static_cast<uint32_t>(payload.size()), nullptr, 0),
            host::kStatusOk);
  EXPECT_EQ(received, (std::vector<Received>{{APPMSG_OPENFILE, 0, "/docs/a.vlm", 0}, {APPMSG_OPENFILE, 0, longest, 0}}))
      << "a folder opens nothing; a path that does not fit is skipped, not cut";
  received.clear();
  EXPECT_EQ(driver::PostRequest(host::RequestKind::Print, payload.data(), static_cast<uint32_t>(payload.size()), nullptr, 0),
            host::kStatusOk);
  EXPECT_EQ(received, (std::vector<Received>{{APPMSG_PRINTFILE, 0, "/docs/a.vlm", 0},
                                             {APPMSG_PRINTFILE, 0, path("folder"), 0},
                                             {APPMSG_PRINTFILE, 0, longest, 0}}));
}

TEST_F(EventTest, RequestsWhileWaitingAreKeptForAfterTheWait) {
  ASSERT_NE(start(), nullptr);
  app->flags |= APPFLAG_LOOPRUNNING;
  const std::string payload = payloadOf({"/docs/b.vlm"});
  TV_AppWaitState(app, 1);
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
  }
}

TEST_F(EventTest, WithoutACallbackAQuitSignalQuitsAtOnce) {
  ASSERT_NE(start({}, false), nullptr);
  raise(SIGTERM);
  EXPECT_EQ(TV_AppEventHandler(app), 1);
  EXPECT_TRUE(TV_GetAppAttr(app, APPATTR_Quit));
}

struct ScriptCase {
  const char *text;
  int32_t status;
  const char *reply;
};

TEST_F(EventTest, DoScriptAnswersWithTheResultOrTheVariables) {
  ASSERT_NE(start(), nullptr);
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

TEST_F(EventTest, AReplyThatDoesNotFitEndsAfterItsLastWholeWord) {
  ASSERT_NE(start(), nullptr);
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
  quitOn(APPMSG_QUIT);
  int32_t opened = host::kStatusUnavailable, quit = host::kStatusUnavailable;
  std::thread client([&] {
    const std::string payload = payloadOf({"/docs/from outside.vlm"});
    opened = host::SendCommandRequest(kPort, host::RequestKind::Open, payload.data(),
                                      static_cast<uint32_t>(payload.size()), nullptr, 0);
    quit = host::SendCommandRequest(kPort, host::RequestKind::Quit, nullptr, 0, nullptr, 0);
  });
  EXPECT_EQ(TV_AppEventHandler(app), 1);
  client.join();
  EXPECT_EQ(opened, host::kStatusOk);
  EXPECT_EQ(quit, host::kStatusOk);
  EXPECT_EQ(received, (std::vector<Received>{{APPMSG_OPENFILE, 0, "/docs/from outside.vlm", 0}, {APPMSG_QUIT, 0, "", 0}}));
}

// Stands for a running instance: takes one request on the port and answers it.
class RunningInstance {
 public:
  explicit RunningInstance(const char *port) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    EXPECT_TRUE(host::CommandPortPath(port, address.sun_path, sizeof address.sun_path));
    listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
    EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    EXPECT_EQ(listen(listener_, 4), 0);
    path_ = address.sun_path;
  }
  ~RunningInstance() {
    close(listener_);
    unlink(path_.c_str());
  }

  // Answers the first connection that brings a request (a program only
  // looking whether anybody listens brings none) and keeps its kind and payload.
  void serveOne() {
    thread_ = std::thread([this] {
      while (kind.empty()) {
        const int fd = accept(listener_, nullptr, nullptr);
        if (fd < 0) return;
        char header[12];
        if (recv(fd, header, sizeof header, MSG_WAITALL) == sizeof header) {
          kind.assign(header + 4, 4);
          const uint32_t length = OS_MakeNativeLongBuffer(header + 8, 2);
          payload.resize(length);
          recv(fd, payload.data(), length, MSG_WAITALL);
          const char answer[12] = {'T', 'V', 'A', 'N', 0, 0, 0, 0, 0, 0, 0, 0};
          send(fd, answer, sizeof answer, MSG_NOSIGNAL);
        }
        close(fd);
      }
    });
  }
  void join() { thread_.join(); }

  std::string kind, payload;

 private:
  int listener_ = -1;
  std::string path_;
  std::thread thread_;
};

TEST_F(EventTest, ASecondLaunchHandsItsFilesToTheRunningInstanceAndEnds) {
  driver::UseCommandFolder(path("commands").c_str(), false);
  ASSERT_EQ(mkdir(path("commands").c_str(), 0700), 0);
  RunningInstance running(kPort);
  running.serveOne();
  EXPECT_EQ(start({std::string("PORTNAME=") + kPort, "doc one.vlm"}), nullptr) << "start-up ends";
  running.join();
  char folder[1024];
  ASSERT_NE(getcwd(folder, sizeof folder), nullptr);
  EXPECT_EQ(running.kind, "OPEN");
  EXPECT_EQ(running.payload, std::string(folder) + "/doc one.vlm" + '\0');

  TV_SystemCleanup();
  EXPECT_NE(start({std::string("PORTNAME=") + kPort}), nullptr) << "without files a second launch runs on its own";
}

// ------------------------------------------------------------ screens

TEST_F(EventTest, TheScreenFactsComeFromTheHostsDisplays) {
  host::ScreenInfo screens[2];
  screens[0].bounds = {0, 0, 1919, 1199};
  screens[0].widthMm = 508;
  screens[0].heightMm = 254;
  screens[1].bounds = {1920, 0, 3199, 1439};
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
