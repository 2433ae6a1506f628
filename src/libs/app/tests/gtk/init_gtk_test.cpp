// Framework start-up on the private Xvfb: with no layer running, start-up
// brings up GTK itself and measures its screen, or the no-display backend
// when the NODISPLAY argument asks for it; clean-up ends what it started.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TalvenorApp.h"
#include "gtk_fixture.h"
#include "host.h"

namespace host = talvenor::host;

namespace {

TEST(GtkStartUp, StartUpChoosesTheBackendTheArgumentsAskFor) {
  const char *display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no X display";
  ASSERT_EQ(host::ActiveBackend(), host::Backend::None) << "no suite holds the layer between suites";
  PrivateFolders folders;
  ASSERT_TRUE(folders.made());
  struct Case {
    std::vector<std::string> words;
    host::Backend backend;
  } cases[] = {{{}, host::Backend::Gtk}, {{"NODISPLAY"}, host::Backend::NoDisplay}};
  for (Case &c : cases) {
    std::vector<char *> argv{const_cast<char *>("program")};
    for (std::string &word : c.words) argv.push_back(word.data());
    argv.push_back(nullptr);
    ASSERT_EQ(TV_SystemInit(), 1);
    testing::internal::CaptureStdout();
    apphandle app = TV_AppInit(static_cast<int32_t>(argv.size() - 1), argv.data(), APPATTR_Name, "GtkStartUp",
                               RSRCINIT_OwnFile, 0, TAG_END);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(host::ActiveBackend(), c.backend) << c.words.size();
    // The private Xvfb's screen, and the no-display host's pretended one, are 1920 pixels wide.
    EXPECT_EQ(app->screenwidth, 1920u) << c.words.size();
    EXPECT_NE(app->looptimer, nullptr);
    TV_AppCleanup(app);
    TV_SystemCleanup();
    EXPECT_EQ(host::ActiveBackend(), host::Backend::None);
  }
}

}  // namespace
