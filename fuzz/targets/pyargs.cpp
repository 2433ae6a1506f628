// The Python bridge's arguments: the payload is a Python literal (read by
// ast.literal_eval, so nothing in it is ever run as code) whose items a
// script passes to a command of the application. The command keeps the
// words the bridge made of them; the script writes the words a call of
// those values must give, worked out in Python on its own, and the two
// must agree. A call the bridge refuses must be one the script expects
// refused.
//
// Python starts once per process (a started Python cannot be stopped and
// started again), so the application record that owns it lives as long as
// the process; every run plays a script in a sub-interpreter of its own.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TalvenorApp.h"
#include "TalvenorApp_testing.h"
#include "harness.h"

// Python keeps much of what it allocates until the process ends; only its
// own blocks are passed over.
extern "C" __attribute__((visibility("default"))) const char *__lsan_default_suppressions() {
  return "leak:libpython3\n";
}

namespace talvenor::fuzz {

namespace {

std::vector<std::string> received;
bool called = false;

int32_t keepWords(int32_t count, char **words) {
  called = true;
  received.assign(words + 1, words + count);
  return 1;
}

MacroCommand commands[] = {{"Words", keepWords}, {nullptr, nullptr}};
AppMacroCommand noCommands[] = {{nullptr, nullptr}};

// The expected words go to the file "expected": "skip" when the payload is
// no literal, "refused" when the call must fail, else "words" and each
// word as its length in decimal, a newline and its bytes.
constexpr char kScript[] = R"(import ast
import warnings
import Vellumet

warnings.simplefilter('ignore')  # odd literals are the point here

def number(value):
    return str(value).encode() if type(value) is int else ('%.6f' % value).encode()

def text(value):
    return value.encode('utf-8', 'surrogateescape')

def element(value):
    if type(value) in (int, float):
        return number(value)
    if type(value) is str:
        return b'"' + text(value).replace(b'"', b'\\"') + b'"'
    return None

def word(value):
    if type(value) in (int, float):
        return number(value)
    if type(value) is str:
        return text(value)
    if type(value) is list:
        return b','.join(e for e in map(element, value) if e is not None)
    return b''

def expected(values):
    try:
        words = [word(v) for v in values]
    except (UnicodeError, ValueError):
        return b'refused'
    if any(b'\0' in w for w in words):
        return b'refused'
    return b'words\n' + b''.join(str(len(w)).encode() + b'\n' + w for w in words)

folder = Vellumet.Script_Path
try:
    values = ast.literal_eval(open(folder + '/payload', 'rb').read().decode('utf-8', 'surrogateescape'))
    if type(values) is not tuple:
        values = (values,)
    answer = expected(values)
except BaseException:
    values, answer = None, b'skip'
open(folder + '/expected', 'wb').write(answer)
if values is not None:
    try:
        Vellumet.Words(*values)
    except Exception:
        pass
)";

apphandle startPython() {
  static apphandle app = [] {
    apphandle made = createapprecord();
    if (!made) return made;
    TV_SetAppAttr(made, APPATTR_Name, "FuzzArguments", APPATTR_MacroTable, commands, APPATTR_AppMacroTable, noCommands,
                  TAG_END);
    globalah = made;
    InitScripting(made);
    return made;
  }();
  return app && CanPlayExternal(app) ? app : nullptr;
}

std::string readAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The words of an "expected" file that holds words.
std::vector<std::string> wordsOf(const std::string &file) {
  std::vector<std::string> words;
  size_t at = file.find('\n') + 1;
  while (at < file.size()) {
    const size_t end = file.find('\n', at);
    const size_t length = std::strtoul(file.c_str() + at, nullptr, 10);
    words.push_back(file.substr(end + 1, length));
    at = end + 1 + length;
  }
  return words;
}

}  // namespace

void Run(Bytes payload) {
  apphandle app = startPython();
  if (!app) return;  // no Python 3.9 or later here: nothing to fuzz
  WriteFile("payload", payload);
  const std::string script = WriteFile("arguments.py", kScript);
  received.clear();
  called = false;
  int32_t played = 0;
  {
    FailingAllocations failing;
    played = TV_PlayExternalMacro(app, script.c_str(), 0, nullptr);
  }
  if (!played && !FailsAllocations()) Fail("the script was not played");
  // Short of memory, the script may stop anywhere: nothing may break.
  if (FailsAllocations()) return;
  const std::string expected = readAll(Folder() + "/expected");
  if (expected.empty()) Fail("the script did not run to its end");
  if (expected == "skip") return;
  if (expected == "refused") {
    if (called) Fail("a call the bridge must refuse reached the command");
    return;
  }
  if (!called) Fail("the bridge refused a call of values it takes");
  if (received != wordsOf(expected)) Fail("the command's words are not those of the call's values");
}

}  // namespace talvenor::fuzz
