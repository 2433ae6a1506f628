// Program arguments and settings: the payload up to its first zero byte is
// a settings file, the rest the words of a command line, one a line. The
// file is read as settings and as temporary settings, the command line as
// start-up reads it, and every key is then asked for through the record.
#include <unistd.h>

#include <string>
#include <vector>

#include "app_record.h"

namespace talvenor::fuzz {

namespace {

// Every key of the list, asked for through the record's look-up.
void lookUpAll(apphandle app, List *list) {
  if (!list) return;
  for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node)) {
    const auto *item = static_cast<PreferenceItem *>(node);
    int32_t count = 0;
    char **words = nullptr;
    if (!TV_GetAppArgCV(app, item->words[0], &count, &words) || count < 1 || !words)
      Fail("a setting not found by its key");
    for (int32_t i = 0; i <= count; ++i) TV_GetAppArgData(app, item->words[0], i);
  }
}

std::vector<std::string> linesOf(Bytes bytes) {
  std::vector<std::string> lines;
  const std::string text = Text(bytes);
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

}  // namespace

void Run(Bytes payload) {
  const Split parts = SplitAt(payload, std::string_view("\0", 1));
  const std::string file = WriteFile("input.prefs", parts.first);
  const std::string saved = Folder() + "/saved.prefs";
  AppRecord record;
  if (!record) return;
  apphandle app = record.get();
  {
    FailingAllocations failing;
    TV_LoadSettings(app, file.c_str());
  }
  lookUpAll(app, app->arguments);
  TV_SaveSettings(app, saved.c_str());
  {
    FailingAllocations failing;
    TV_LoadTempSettings(app, file.c_str());
  }
  lookUpAll(app, app->tempsettings);
  TV_SaveTempSettings(app, saved.c_str());
  TV_FreeTempSettings(app);

  std::vector<std::string> lines = linesOf(parts.second);
  std::vector<char *> argv{const_cast<char *>("program")};
  for (std::string &line : lines) argv.push_back(line.data());
  argv.push_back(nullptr);
  const AppArgDefault defaults[] = {{"PORTNAME", "Vellumet"}, {nullptr, nullptr}};
  OS_ClearPreferenceList(app->arguments);
  // A SETTINGS word names its file relative to the working folder: the
  // private one while the command line is read.
  char working[4096];
  if (!::getcwd(working, sizeof working) || ::chdir(Folder().c_str()) != 0) return;
  {
    FailingAllocations failing;
    handleappargs(app, static_cast<int32_t>(argv.size() - 1), argv.data(), defaults);
  }
  if (::chdir(working) != 0) Fail("the working folder cannot be restored");
  lookUpAll(app, app->arguments);
}

}  // namespace talvenor::fuzz
