// The Python bridge. Scripts drive the application in Python 3: the bridge
// loads a Python library at start-up when one is present (the system runs
// without it), finds the C interface it needs by name, starts Python when
// a script first needs it (a start without scripts pays nothing), and offers the
// application as a module named by the port name, one function per command
// of both command tables and per built-in script function. A call turns its
// Python arguments into command words, runs the handler with results wanted
// and answers a dictionary of the handler's answer, result, error and
// variables. Script files run in a sub-interpreter each. Nothing links
// against Python: the library is opened at run time, and its objects are
// reached only through its functions, never through its headers or layouts.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "TalvenorApp.h"
#include "TalvenorApp_testing.h"
#include "macros_internal.h"

namespace macros = talvenor::app::macros;

namespace {

constexpr char kDefaultPortName[] = "Vellumet";

// ---------------------------------------------------------------------------
// The Python library's C interface, as looked up by name.

struct PyObject;
struct PyThreadState;
struct PyInterpreterState;
using PySize = ssize_t;
using PyFunction = PyObject *(*)(PyObject *self, PyObject *args);

// A method record of the interface ({name, function, flags, documentation});
// records must outlive the functions made from them.
struct PyMethodRecord {
  const char *name;
  PyFunction function;
  int flags;
  const char *doc;
};
constexpr int kArgumentsAsTuple = 1;

// The module interface version of every Python 3.
constexpr int32_t kModuleApiVersion = 1013;

struct PythonApi {
  PyObject **runtimeError;  // a variable of the library holding the object
  PyObject *longType;
  PyObject *floatType;
  PyObject *unicodeType;
  PyObject *listType;
  const char *(*getVersion)();
  int (*isInitialized)();
  void (*initializeEx)(int);
  int (*finalizeEx)();
  void (*errSetString)(PyObject *, const char *);
  PyObject *(*errOccurred)();
  void (*errClear)();
  PyThreadState *(*threadStateGet)();
  PyThreadState *(*threadStateSwap)(PyThreadState *);
  PyObject *(*threadStateGetDict)();
  PyInterpreterState *(*threadStateGetInterpreter)(PyThreadState *);
  PyThreadState *(*interpreterThreadHead)(PyInterpreterState *);
  PyThreadState *(*threadStateNext)(PyThreadState *);
  PyThreadState *(*newInterpreter)();
  void (*endInterpreter)(PyThreadState *);
  PyObject *(*sysGetObject)(const char *);
  int (*sysSetObject)(const char *, PyObject *);
  int (*runSimpleString)(const char *);
  PyObject *(*importAddModule)(const char *);
  PyObject *(*moduleGetDict)(PyObject *);
  int (*moduleAddFunctions)(PyObject *, PyMethodRecord *);
  PyObject *(*cfunctionNewEx)(PyMethodRecord *, PyObject *, PyObject *);
  PySize (*tupleSize)(PyObject *);
  PyObject *(*tupleGetItem)(PyObject *, PySize);
  PyObject *(*dictNew)();
  PyObject *(*dictGetItemString)(PyObject *, const char *);
  int (*dictSetItemString)(PyObject *, const char *, PyObject *);
  PyObject *(*listNew)(PySize);
  PySize (*listSize)(PyObject *);
  PyObject *(*listGetItem)(PyObject *, PySize);
  int (*listAppend)(PyObject *, PyObject *);
  PyObject *(*longFromLong)(long);
  long (*longAsLong)(PyObject *);
  PyObject *(*longFromVoidPtr)(void *);
  void *(*longAsVoidPtr)(PyObject *);
  PyObject *(*floatFromDouble)(double);
  double (*floatAsDouble)(PyObject *);
  PyObject *(*objectType)(PyObject *);
  PyObject *(*objectStr)(PyObject *);
  PyObject *(*unicodeDecodeUTF8)(const char *, PySize, const char *);
  PyObject *(*unicodeDecodeFSDefault)(const char *, PySize);
  PyObject *(*unicodeAsEncodedString)(PyObject *, const char *, const char *);
  int (*bytesAsStringAndSize)(PyObject *, char **, PySize *);
  void (*incRef)(PyObject *);
  void (*decRef)(PyObject *);
};

// The functions of one module, in the records Python reaches them by.
struct ModuleTable {
  std::vector<PyMethodRecord> records;
};

// Python runs once per process, for the application record that loaded it.
// Start-up only finds the library and its functions; Python itself starts
// when a script first needs it, once a trial start in a child process has
// shown that it starts (trial: that child while it runs), or an earlier
// run's trial did with the same files and environment (trusted).
struct PythonRuntime {
  void *library = nullptr;
  PythonApi api{};
  apphandle owner = nullptr;
  bool started = false;
  bool failed = false;  // it did not start, or its module could not be made
  bool trusted = false;
  // Started, and no script has run in the main interpreter yet: the first
  // script runs there (see playScript).
  bool mainUnused = false;
  // A script that ran in the main interpreter left threads running there.
  bool mainThreadsLeft = false;
  pid_t trial = -1;
  std::unique_ptr<ModuleTable> mainTable;
  // Tables of interpreters that scripts left running threads in: those
  // threads may still reach them, so they live as long as the process.
  std::vector<std::unique_ptr<ModuleTable>> keptTables;
};

PythonRuntime &python() {
  static PythonRuntime runtime;
  return runtime;
}

const PythonApi &py() { return python().api; }

// The libraries tried, newest first, when PYTHONLIBRARY names none; a test
// may give its own.
constexpr const char *kPythonLibraries[] = {
    "libpython3.13.so.1.0", "libpython3.12.so.1.0", "libpython3.11.so.1.0",
    "libpython3.10.so.1.0", "libpython3.9.so.1.0",  nullptr,
};
const char *const *testLibraries = nullptr;

const char *const *pythonLibraries() { return testLibraries ? testLibraries : kPythonLibraries; }

// An owned reference, released when it goes.
class Ref {
 public:
  explicit Ref(PyObject *object = nullptr) : object_(object) {}
  ~Ref() {
    if (object_) py().decRef(object_);
  }
  Ref(const Ref &) = delete;
  Ref &operator=(const Ref &) = delete;
  PyObject *get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  PyObject *object_;
};

// A Python str of bytes that need not be UTF-8: undecodable bytes travel as
// the surrogates Python uses for them, and come back unchanged.
PyObject *newText(std::string_view text) {
  return py().unicodeDecodeUTF8(text.data(), static_cast<PySize>(text.size()), "surrogateescape");
}

// A path as Python's own file functions take it back: decoded as the file
// system's names are, so that opening it gives the same bytes whatever the
// locale's encoding (UTF-8 text would not survive an ASCII locale).
PyObject *newPath(std::string_view path) {
  return py().unicodeDecodeFSDefault(path.data(), static_cast<PySize>(path.size()));
}

// The bytes of a str, as newText made them; false with a Python error set
// when it holds characters that have none.
bool textOf(PyObject *object, std::string &out) {
  Ref bytes(py().unicodeAsEncodedString(object, "utf-8", "surrogateescape"));
  char *data = nullptr;
  PySize size = 0;
  if (!bytes || py().bytesAsStringAndSize(bytes.get(), &data, &size) != 0) return false;
  out.assign(data, static_cast<size_t>(size));
  return true;
}

// Stores a new value under a key, releasing it; a value that could not be
// made, or not stored, leaves the key out and no error behind.
void putItem(PyObject *dictionary, const char *key, PyObject *value) {
  if (value) {
    if (py().dictSetItemString(dictionary, key, value) != 0) py().errClear();
    py().decRef(value);
  } else {
    py().errClear();
  }
}

void appendItem(PyObject *list, PyObject *value) {
  if (value) {
    if (py().listAppend(list, value) != 0) py().errClear();
    py().decRef(value);
  } else {
    py().errClear();
  }
}

PyObject *fail(const char *message) {
  if (!py().errOccurred()) py().errSetString(*py().runtimeError, message);
  return nullptr;
}

// ---------------------------------------------------------------------------
// Loading the library.

template <class T>
bool lookUp(apphandle app, void *library, const char *name, T &slot) {
  void *symbol = mod_GetLibrarySymbol(app, library, name);
  if (!symbol) {
    TV_dprintf(app, "getpythonfuncs: %s is missing\n", name);
    return false;
  }
  slot = reinterpret_cast<T>(symbol);
  return true;
}

int32_t getpythonfuncs(apphandle app, void *library, PythonApi &api) {
  TV_dprintf(app, "getpythonfuncs #1\n");
  const bool found =
      lookUp(app, library, "PyExc_RuntimeError", api.runtimeError) &&
      lookUp(app, library, "PyLong_Type", api.longType) && lookUp(app, library, "PyFloat_Type", api.floatType) &&
      lookUp(app, library, "PyUnicode_Type", api.unicodeType) && lookUp(app, library, "PyList_Type", api.listType) &&
      lookUp(app, library, "Py_GetVersion", api.getVersion) &&
      lookUp(app, library, "Py_IsInitialized", api.isInitialized) &&
      lookUp(app, library, "Py_InitializeEx", api.initializeEx) &&
      lookUp(app, library, "Py_FinalizeEx", api.finalizeEx) &&
      lookUp(app, library, "PyErr_SetString", api.errSetString) &&
      lookUp(app, library, "PyErr_Occurred", api.errOccurred) && lookUp(app, library, "PyErr_Clear", api.errClear) &&
      lookUp(app, library, "PyThreadState_Get", api.threadStateGet) &&
      lookUp(app, library, "PyThreadState_Swap", api.threadStateSwap) &&
      lookUp(app, library, "PyThreadState_GetDict", api.threadStateGetDict) &&
      lookUp(app, library, "PyThreadState_GetInterpreter", api.threadStateGetInterpreter) &&
      lookUp(app, library, "PyInterpreterState_ThreadHead", api.interpreterThreadHead) &&
      lookUp(app, library, "PyThreadState_Next", api.threadStateNext) &&
      lookUp(app, library, "Py_NewInterpreter", api.newInterpreter) &&
      lookUp(app, library, "Py_EndInterpreter", api.endInterpreter) &&
      lookUp(app, library, "PySys_GetObject", api.sysGetObject) &&
      lookUp(app, library, "PySys_SetObject", api.sysSetObject) &&
      lookUp(app, library, "PyRun_SimpleString", api.runSimpleString) &&
      lookUp(app, library, "PyImport_AddModule", api.importAddModule) &&
      lookUp(app, library, "PyModule_GetDict", api.moduleGetDict) &&
      lookUp(app, library, "PyModule_AddFunctions", api.moduleAddFunctions) &&
      lookUp(app, library, "PyCFunction_NewEx", api.cfunctionNewEx) &&
      lookUp(app, library, "PyTuple_Size", api.tupleSize) &&
      lookUp(app, library, "PyTuple_GetItem", api.tupleGetItem) && lookUp(app, library, "PyDict_New", api.dictNew) &&
      lookUp(app, library, "PyDict_GetItemString", api.dictGetItemString) &&
      lookUp(app, library, "PyDict_SetItemString", api.dictSetItemString) &&
      lookUp(app, library, "PyList_New", api.listNew) && lookUp(app, library, "PyList_Size", api.listSize) &&
      lookUp(app, library, "PyList_GetItem", api.listGetItem) &&
      lookUp(app, library, "PyList_Append", api.listAppend) &&
      lookUp(app, library, "PyLong_FromLong", api.longFromLong) &&
      lookUp(app, library, "PyLong_AsLong", api.longAsLong) &&
      lookUp(app, library, "PyLong_FromVoidPtr", api.longFromVoidPtr) &&
      lookUp(app, library, "PyLong_AsVoidPtr", api.longAsVoidPtr) &&
      lookUp(app, library, "PyFloat_FromDouble", api.floatFromDouble) &&
      lookUp(app, library, "PyFloat_AsDouble", api.floatAsDouble) &&
      lookUp(app, library, "PyObject_Type", api.objectType) && lookUp(app, library, "PyObject_Str", api.objectStr) &&
      lookUp(app, library, "PyUnicode_DecodeUTF8", api.unicodeDecodeUTF8) &&
      lookUp(app, library, "PyUnicode_DecodeFSDefaultAndSize", api.unicodeDecodeFSDefault) &&
      lookUp(app, library, "PyUnicode_AsEncodedString", api.unicodeAsEncodedString) &&
      lookUp(app, library, "PyBytes_AsStringAndSize", api.bytesAsStringAndSize) &&
      lookUp(app, library, "Py_IncRef", api.incRef) && lookUp(app, library, "Py_DecRef", api.decRef);
  if (found) TV_dprintf(app, "getpythonfuncs success!\n");
  return found ? 1 : 0;
}

// "3.11.2 (main, ...)": Python 3.9 or later.
bool isSupportedVersion(const char *version) {
  if (!version) return false;
  const std::string_view text(version);
  int major = 0, minor = 0;
  const auto [afterMajor, majorError] = std::from_chars(text.data(), text.data() + text.size(), major);
  if (majorError != std::errc() || afterMajor == text.data() + text.size() || *afterMajor != '.') return false;
  const auto [afterMinor, minorError] = std::from_chars(afterMajor + 1, text.data() + text.size(), minor);
  return minorError == std::errc() && major == 3 && minor >= 9;
}

// ---------------------------------------------------------------------------
// The trial's verdict across runs.

// A file's identity and age, or "-" when there is none.
std::string fileFacts(const std::string &path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return "-";
  return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino) + ":" + std::to_string(status.st_size) +
         ":" + std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec);
}

// What decides whether this Python starts: its library file and version,
// the landmark of its standard library where such a library keeps it, and
// the environment Python reads to find its home. Empty when the library's
// file cannot be named.
std::string trialFacts(const PythonApi &api) {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void *>(api.getVersion), &info) || !info.dli_fname || info.dli_fname[0] != '/')
    return {};
  const std::string library = info.dli_fname;
  const std::string folder = library.substr(0, library.rfind('/'));
  const std::string_view version = api.getVersion();
  const size_t second = version.find('.', version.find('.') + 1);
  const std::string stdlib = "/python" + std::string(version.substr(0, std::min(second, version.find(' ')))) + "/os.py";
  std::vector<std::string> lines = {library, fileFacts(library), std::string(version.substr(0, version.find('\n'))),
                                    fileFacts(folder + stdlib), fileFacts(folder + "/.." + stdlib)};
  for (const char *name : {"PYTHONHOME", "PYTHONPATH", "PYTHONPLATLIBDIR", "PYTHONSAFEPATH", "PATH"}) {
    const char *value = std::getenv(name);
    lines.push_back(std::string(name).append(value ? "=" : "-").append(value ? value : ""));
  }
  std::string facts;
  for (const std::string &line : lines) facts.append(line).append("\n");
  return facts;
}

// The file in the settings folder that keeps the facts of the last Python
// that passed its trial.
std::string verdictFile(apphandle app) {
  char *path = TV_CreatePath(app, FOLDER_PREFERENCES, "Python Start");
  std::string file = path ? path : "";
  TV_FreePath(path);
  return file;
}

bool keptVerdictHolds(apphandle app, const std::string &facts) {
  const std::string file = verdictFile(app);
  if (facts.empty() || file.empty()) return false;
  std::ifstream in(file, std::ios::binary);
  const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return kept == facts;
}

// Written beside and renamed over, so that a run that stops half-way
// leaves no half verdict; a settings folder that cannot be written keeps
// none, and every run tries.
void keepVerdict(apphandle app, const std::string &facts) {
  const std::string file = verdictFile(app);
  if (facts.empty() || file.empty() || !TV_CreateFolder(app, FOLDER_PREFERENCES)) return;
  const std::string written = file + ".new";
  {
    std::ofstream out(written, std::ios::binary | std::ios::trunc);
    out << facts;
    if (!out.flush()) return (void)std::remove(written.c_str());
  }
  if (std::rename(written.c_str(), file.c_str()) != 0) std::remove(written.c_str());
}

// A Python whose home is broken ends the process that starts it. A child
// starts it first, so that only a Python that starts is started here; the
// child runs beside the program until its verdict is wanted. A Python that
// passed before with the same facts is trusted without a child.
void beginTrial(PythonRuntime &runtime) {
  if (runtime.trial >= 0 || runtime.started || runtime.failed || runtime.trusted) return;
  if (keptVerdictHolds(runtime.owner, trialFacts(runtime.api))) {
    TV_dprintf(runtime.owner, "InitScripting #4 Python started before with these files: no trial\n");
    runtime.trusted = true;
    return;
  }
  const pid_t child = fork();
  if (child == 0) {
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    runtime.api.initializeEx(0);
    _exit(runtime.api.isInitialized() ? 0 : 1);
  }
  runtime.trial = child;
}

bool trialPassed(PythonRuntime &runtime) {
  beginTrial(runtime);
  if (runtime.trusted) return true;
  if (runtime.trial < 0) return false;
  int status = 0;
  pid_t ended = 0;
  while ((ended = waitpid(runtime.trial, &status, 0)) < 0 && errno == EINTR) {
  }
  runtime.trial = -1;
  const bool passed = ended > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (passed && runtime.owner) keepVerdict(runtime.owner, trialFacts(runtime.api));
  return passed;
}

// ---------------------------------------------------------------------------
// The module.

// Which table a module function serves; its self value is its position there.
enum class Table { First, Second, Builtin };

PyObject *pythonMacro(PyObject *self, PyObject *args, Table table);

PyObject *callFirstTable(PyObject *self, PyObject *args) { return pythonMacro(self, args, Table::First); }
PyObject *callSecondTable(PyObject *self, PyObject *args) { return pythonMacro(self, args, Table::Second); }
PyObject *callBuiltin(PyObject *self, PyObject *args) { return pythonMacro(self, args, Table::Builtin); }

PyObject *pymacro_GetErrNum(PyObject *, PyObject *);
PyObject *pymacro_GetErrStr(PyObject *, PyObject *);

PyMethodRecord pymacrotable[] = {
    {"GetErrorNumber", pymacro_GetErrNum, kArgumentsAsTuple, ""},
    {"GetErrorString", pymacro_GetErrStr, kArgumentsAsTuple, ""},
    {nullptr, nullptr, 0, nullptr},
};

struct TextConstant {
  const char *name;
  const char *value;
};
constexpr TextConstant kTextConstants[] = {
    {"AlertType_Error", "ERROR"},
    {"AlertType_Warn", "WARNING"},
    {"AlertType_Warning", "WARNING"},
    {"AlertType_Note", "NOTE"},
    {"AlertType_Question", "QUESTION"},
    {"ControlAttr_String", "STRING"},
    {"ControlAttr_List", "LIST"},
    {"ControlAttr_Current", "CURRENT"},
    {"ControlAttr_SelectionArray", "SELECTIONARRAY"},
    {"ControlAttr_StringArray", "STRINGARRAY"},
    {"ControlAttr_Min", "MIN"},
    {"ControlAttr_Max", "MAX"},
    {"ControlAttr_State", "STATE"},
    {"ControlAttr_MixedState", "MIXEDSTATE"},
    {"ControlAttr_NumChars", "NUMCHARS"},
    {"ControlAttr_Number", "NUMBER"},
};
struct NumberConstant {
  const char *name;
  long value;
};
constexpr NumberConstant kNumberConstants[] = {
    {"MixedState_Off", 0},
    {"MixedState_On", 1},
    {"MixedState_Undefined", 2},
    {"MixedState_Undef", 2},
};

// The records of every command of both tables and of the built-ins, in that
// order; a table of any length is offered whole.
std::unique_ptr<ModuleTable> makeTable(apphandle app) {
  auto table = std::make_unique<ModuleTable>();
  const std::span<const AppMacroCommand> builtins = macros::builtinCommands();
  table->records.reserve(size_t{app->macrocount} + app->appmacrocount + builtins.size());
  for (uint32_t i = 0; i < app->macrocount; ++i)
    table->records.push_back({app->macrotable[i].name, callFirstTable, kArgumentsAsTuple, ""});
  for (uint32_t i = 0; i < app->appmacrocount; ++i)
    table->records.push_back({app->appmacrotable[i].name, callSecondTable, kArgumentsAsTuple, ""});
  for (const AppMacroCommand &builtin : builtins)
    table->records.push_back({builtin.name, callBuiltin, kArgumentsAsTuple, ""});
  return table;
}

// The position of each record in its own table.
long positionOf(const ModuleTable &table, const PyMethodRecord &record, apphandle app) {
  const auto index = static_cast<uint32_t>(&record - table.records.data());
  if (index < app->macrocount) return index;
  if (index < app->macrocount + app->appmacrocount) return index - app->macrocount;
  return index - app->macrocount - app->appmacrocount;
}

bool addFunctions(apphandle app, PyObject *module, PyObject *dictionary, ModuleTable &table) {
  Ref moduleName(newText(app->portname));
  for (PyMethodRecord &record : table.records) {
    Ref self(py().longFromLong(positionOf(table, record, app)));
    Ref function(self ? py().cfunctionNewEx(&record, self.get(), moduleName.get()) : nullptr);
    if (!function || py().dictSetItemString(dictionary, record.name, function.get()) != 0) return false;
  }
  return py().moduleAddFunctions(module, pymacrotable) == 0;
}

void addConstants(PyObject *dictionary, const char *folder) {
  for (const TextConstant &constant : kTextConstants) putItem(dictionary, constant.name, newText(constant.value));
  for (const NumberConstant &constant : kNumberConstants)
    putItem(dictionary, constant.name, py().longFromLong(constant.value));
  if (folder) putItem(dictionary, "Script_Path", newPath(folder));
}

// The script's folder is searched for the modules it imports.
void addToSearchPath(const char *folder) {
  PyObject *path = py().sysGetObject("path");
  if (!path) return;
  Ref text(newPath(folder));
  if (!text || py().listAppend(path, text.get()) != 0) py().errClear();
}

// Makes the module in the current interpreter, with the application's
// handle and the script's folder kept where its functions find them.
int32_t initpython(apphandle app, const char *folder, std::unique_ptr<ModuleTable> &table) {
  if (!python().library) return 0;
  table = makeTable(app);
  PyObject *state = py().threadStateGetDict();
  if (!state) return 0;
  putItem(state, "TVAppHandle", py().longFromVoidPtr(app));
  if (folder) putItem(state, "TVScriptPath", newPath(folder));
  PyObject *module = py().importAddModule(app->portname);
  PyObject *dictionary = module ? py().moduleGetDict(module) : nullptr;
  if (!dictionary || !addFunctions(app, module, dictionary, *table)) {
    py().errClear();
    return 0;
  }
  addConstants(dictionary, folder);
  if (folder) addToSearchPath(folder);
  return 1;
}

int32_t loadpythonlibrary(apphandle app, const char *path, int32_t version) {
  void *library = mod_OpenLibrary(app, path, MODLIB_GLOBAL);
  if (!library) {
    TV_dprintf(app, "InitScripting #5 (%s %d) failed!\n", path, version);
    return 0;
  }
  TV_dprintf(app, "InitScripting #3 (%s %d) open!\n", path, version);
  PythonApi api{};
  const char *problem = nullptr;
  if (!getpythonfuncs(app, library, api))
    problem = "getpythonfuncs failed";
  else if (!isSupportedVersion(api.getVersion()))
    problem = "is not Python 3.9 or later";
  else if (version != 0 && version != kModuleApiVersion)
    problem = "speaks another module interface";
  if (problem) {
    TV_dprintf(app, "InitScripting #4 %s %s\n", path, problem);
    mod_CloseLibrary(app, library);
    return 0;
  }
  TV_dprintf(app, "InitScripting #4 getpythonfuncs ok!\n");
  // From here on the library is never closed: a started Python cannot be
  // unloaded.
  PythonRuntime &runtime = python();
  runtime.library = library;
  runtime.api = api;
  runtime.owner = app;
  runtime.failed = false;
  runtime.trusted = false;
  runtime.started = api.isInitialized() != 0;
  if (!runtime.started) return 1;
  // A Python left running by an application before: its module's functions
  // may still reach their table.
  if (runtime.mainTable) runtime.keptTables.push_back(std::move(runtime.mainTable));
  if (initpython(app, nullptr, runtime.mainTable)) return 1;
  TV_dprintf(app, "InitScripting #4 initpython failed\n");
  runtime.owner = nullptr;
  return 0;
}

// Python started for the application's scripts, the first time they need
// it; false when it does not start or its module cannot be made.
bool pythonReady(apphandle app) {
  while (app && app->parent) app = app->parent;  // a module's record shares its application's
  PythonRuntime &runtime = python();
  if (!app || !runtime.library || runtime.owner != app || runtime.failed) return false;
  if (runtime.started) return true;
  const bool passed = trialPassed(runtime);
  if (!passed) {
    TV_dprintf(app, "InitScripting #4 Python does not start\n");
    runtime.failed = true;
    return false;
  }
  runtime.api.initializeEx(0);
  runtime.started = true;
  // Its module is made by the first script, which runs in it.
  runtime.mainUnused = true;
  runtime.mainThreadsLeft = false;
  return true;
}

bool loadPython(apphandle app) {
  int32_t count = 0;
  char **words = nullptr;
  if (TV_GetAppArgCV(app, "PYTHONLIBRARY", &count, &words) && count >= 3 && words[1] && words[2] &&
      loadpythonlibrary(app, words[1], TV_AtoI(words[2])))
    return true;
  const char *const *libraries = pythonLibraries();
  for (int32_t i = 0; libraries[i]; ++i) {
    TV_dprintf(app, "InitScripting #3 i:%d libname:%s\n", i, libraries[i]);
    if (loadpythonlibrary(app, libraries[i], kModuleApiVersion)) return true;
  }
  return false;
}

// A port name longer than its field is cut after a whole character, so that
// the module keeps a name Python can read.
void setPortName(apphandle app) {
  const char *port = TV_GetAppArgData(app, "PORTNAME", 1);
  if (!port) port = kDefaultPortName;
  std::string_view name(port);
  if (name.size() >= APPTEXT_PORTNAME) {
    TV_dprintf(app, "InitScripting: the port name %s is longer than %d bytes\n", port, APPTEXT_PORTNAME - 1);
    size_t kept = 0;
    while (kept < name.size()) {
      const size_t length = macros::utf8Length(name.substr(kept));
      if (length == 0 || kept + length >= APPTEXT_PORTNAME) break;
      kept += length;
    }
    name = name.substr(0, kept);
  }
  const std::string text(name);
  TV_SetAppAttr(app, APPATTR_PortName, text.c_str(), TAG_END);
}

// ---------------------------------------------------------------------------
// Module function calls.

// The application of the running interpreter; a thread that a script
// started has none: commands run on the application's thread only.
apphandle getpythonah() {
  if (!globalah || !python().library) return nullptr;
  PyObject *state = py().threadStateGetDict();
  PyObject *handle = state ? py().dictGetItemString(state, "TVAppHandle") : nullptr;
  return handle ? static_cast<apphandle>(py().longAsVoidPtr(handle)) : nullptr;
}

bool hasType(PyObject *object, PyObject *type) {
  Ref own(py().objectType(object));
  return own.get() == type;
}

// A float's text: six decimals, whatever its size.
std::string decimalText(double value) {
  char text[512];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
  return error == std::errc() ? std::string(text, end) : std::string();
}

// An int's exact decimal text.
bool integerText(PyObject *object, std::string &out) {
  Ref text(py().objectStr(object));
  return text && textOf(text.get(), out);
}

bool floatText(PyObject *object, std::string &out) {
  const double value = py().floatAsDouble(object);
  if (value == -1.0 && py().errOccurred()) return false;
  out = decimalText(value);
  return true;
}

// A str as (part of) a command word, which ends at a NUL character: one
// inside would silently cut the word, and in a list every element after it.
bool wordText(PyObject *object, std::string &out) {
  if (!textOf(object, out)) return false;
  if (out.find('\0') == std::string::npos) return true;
  py().errSetString(*py().runtimeError, "a command word cannot hold a NUL character");
  return false;
}

// A list is one word: its numbers and quoted strings joined with commas;
// elements of any other type are left out.
bool listWord(PyObject *list, std::string &out) {
  const PySize size = py().listSize(list);
  if (size < 0) return false;
  out.clear();
  bool first = true;
  for (PySize i = 0; i < size; ++i) {
    PyObject *item = py().listGetItem(list, i);
    if (!item) return false;
    std::string element;
    if (hasType(item, py().longType)) {
      if (!integerText(item, element)) return false;
    } else if (hasType(item, py().floatType)) {
      if (!floatText(item, element)) return false;
    } else if (hasType(item, py().unicodeType)) {
      std::string text;
      if (!wordText(item, text)) return false;
      element.push_back('"');
      for (char c : text) {
        if (c == '"') element.push_back('\\');
        element.push_back(c);
      }
      element.push_back('"');
    } else {
      continue;
    }
    if (!first) out += ',';
    out += element;
    first = false;
  }
  return true;
}

// One argument as a command word; None, bools, tuples, dictionaries and
// other objects are the empty word. False with a Python error set.
bool wordOf(PyObject *item, std::string &out) {
  out.clear();
  if (hasType(item, py().longType)) return integerText(item, out);
  if (hasType(item, py().floatType)) return floatText(item, out);
  if (hasType(item, py().listType)) return listWord(item, out);
  if (hasType(item, py().unicodeType)) return wordText(item, out);
  return true;
}

bool allNumbered(List *entries) {
  for (void *node = OS_FirstNode(entries); node; node = OS_NextNode(node))
    if (!static_cast<MacroVar *>(node)->numbered) return false;
  return true;
}

int32_t buildpythondict(PyObject *target, apphandle app, int32_t asList, List *entries);

// The Python value of an entry; NULL for a kind that has none.
PyObject *valueOf(apphandle app, const MacroVar &entry) {
  switch (entry.kind) {
    case MACROVAR_TEXT: return newText(entry.text ? entry.text : "");
    case MACROVAR_INT: return py().longFromLong(entry.integer);
    case MACROVAR_DEC: return py().floatFromDouble(entry.decimal);
    case MACROVAR_ARRAY: {
      const bool asList = allNumbered(entry.entries);
      PyObject *nested = asList ? py().listNew(0) : py().dictNew();
      if (nested) buildpythondict(nested, app, asList ? 1 : 0, entry.entries);
      return nested;
    }
    default: return nullptr;
  }
}

// Entries go into a list in order, or into a dictionary under their names
// in small letters, a later entry of a name replacing an earlier one.
int32_t buildpythondict(PyObject *target, apphandle app, int32_t asList, List *entries) {
  for (void *node = OS_FirstNode(entries); node; node = OS_NextNode(node)) {
    const auto &entry = *static_cast<const MacroVar *>(node);
    if (entry.kind < MACROVAR_TEXT || entry.kind > MACROVAR_ARRAY) continue;
    if (asList) {
      appendItem(target, valueOf(app, entry));
    } else {
      char key[MACROVAR_NAMESIZE];
      OS_strcpylower(key, entry.name);
      putItem(target, key, valueOf(app, entry));
    }
  }
  return 1;
}

PyObject *resultOf(apphandle app) {
  switch (app->resultkind) {
    case CMDRESULT_TEXT: return newText(reinterpret_cast<const char *>(app->cmdresult));
    case CMDRESULT_ARRAY: {
      auto *entries = reinterpret_cast<List *>(app->cmdresult);
      const bool asList = allNumbered(entries);
      PyObject *result = asList ? py().listNew(0) : py().dictNew();
      if (result) buildpythondict(result, app, asList ? 1 : 0, entries);
      return result;
    }
    default: return py().longFromLong(static_cast<int32_t>(static_cast<intptr_t>(app->cmdresult)));
  }
}

PyObject *errorText(apphandle app) {
  const auto *text = reinterpret_cast<const char *>(TV_GetAppAttr(app, APPATTR_ErrorText));
  return newText(text ? text : "");
}

PyObject *answerOf(apphandle app, int32_t answer) {
  PyObject *dictionary = py().dictNew();
  if (!dictionary) return nullptr;
  putItem(dictionary, ".error", py().longFromLong(answer));
  putItem(dictionary, ".result", resultOf(app));
  if (answer == 0) {
    putItem(dictionary, ".errno", py().longFromLong(static_cast<int32_t>(TV_GetAppAttr(app, APPATTR_ErrorNumber))));
    putItem(dictionary, ".errstr", errorText(app));
  }
  buildpythondict(dictionary, app, 0, app->resultvariables);
  return dictionary;
}

// Runs a table's handler at a position; nothing is recorded and no debug
// line is written, as for every caller that wants results.
int32_t runHandler(apphandle app, Table table, long index, std::vector<char *> &words) {
  const auto count = static_cast<int32_t>(words.size());
  const auto position = static_cast<uint32_t>(index);
  switch (table) {
    case Table::First:
      if (index < 0 || position >= app->macrocount || !app->macrotable[position].func) return 0;
      return app->macrotable[position].func(count, words.data());
    case Table::Second:
      if (index < 0 || position >= app->appmacrocount || !app->appmacrotable[position].func) return 0;
      return app->appmacrotable[position].func(app, count, words.data());
    case Table::Builtin: return macros::builtinCommands()[static_cast<size_t>(index)].func(app, count, words.data());
  }
  return 0;
}

const char *nameAt(apphandle app, Table table, long index) {
  if (index < 0) return nullptr;
  const auto position = static_cast<uint32_t>(index);
  switch (table) {
    case Table::First: return position < app->macrocount ? app->macrotable[position].name : nullptr;
    case Table::Second: return position < app->appmacrocount ? app->appmacrotable[position].name : nullptr;
    case Table::Builtin:
      return position < macros::builtinCommands().size() ? macros::builtinCommands()[position].name : nullptr;
  }
  return nullptr;
}

PyObject *python_macro(PyObject *self, PyObject *args, Table table) {
  apphandle app = getpythonah();
  if (!app) return fail("no application for this call: commands run on the application's thread");
  const long index = py().longAsLong(self);
  const char *name = nameAt(app, table, index);
  if (!name) return fail("the command is no longer in the application's tables");
  const PySize count = py().tupleSize(args);
  if (count < 0) return fail("no arguments");
  std::vector<std::string> converted(static_cast<size_t>(count));
  for (PySize i = 0; i < count; ++i) {
    PyObject *item = py().tupleGetItem(args, i);
    if (!item || !wordOf(item, converted[static_cast<size_t>(i)])) return fail("an argument cannot be read");
  }
  std::vector<char *> words;
  words.reserve(converted.size() + 1);
  words.push_back(const_cast<char *>(name));
  for (std::string &word : converted) words.push_back(word.data());

  destroycmdresult(app);
  clearmacrovarlist(app->resultvariables);
  const uint32_t wanted = app->flags & APPFLAG_RESULTS;
  app->flags |= APPFLAG_RESULTS;
  const auto answer = static_cast<int16_t>(runHandler(app, table, index, words));
  app->flags = (app->flags & ~APPFLAG_RESULTS) | wanted;
  PyObject *dictionary = answerOf(app, answer);
  return dictionary ? dictionary : fail("no memory for the answer");
}

// No exception may cross into Python.
PyObject *pythonMacro(PyObject *self, PyObject *args, Table table) {
  try {
    return python_macro(self, args, table);
  } catch (const std::bad_alloc &) {
    return fail("out of memory");
  }
}

PyObject *pymacro_GetErrNum(PyObject *, PyObject *) {
  apphandle app = getpythonah();
  if (!app) return fail("no application for this call");
  return py().longFromLong(static_cast<int32_t>(TV_GetAppAttr(app, APPATTR_ErrorNumber)));
}

PyObject *pymacro_GetErrStr(PyObject *, PyObject *) {
  apphandle app = getpythonah();
  if (!app) return fail("no application for this call");
  return errorText(app);
}

// ---------------------------------------------------------------------------
// Script files.

// The script's path is a value of the interpreter, never part of the code
// that runs it. A script that ends itself with sys.exit ends only itself.
constexpr char kRunScript[] =
    "try:\n"
    "    exec(compile(open(__file__, 'rb').read(), __file__, 'exec'))\n"
    "except SystemExit:\n"
    "    pass\n";

// Threads the script started and did not mark as daemons are waited for,
// as when a Python program ends.
constexpr char kJoinThreads[] =
    "import sys as _sys\n"
    "if 'threading' in _sys.modules:\n"
    "    _sys.modules['threading']._shutdown()\n";

bool setScriptPath(const std::string &path, int32_t count, char **words) {
  PyObject *main = py().importAddModule("__main__");
  PyObject *globals = main ? py().moduleGetDict(main) : nullptr;
  Ref text(newPath(path));
  if (!globals || !text || py().dictSetItemString(globals, "__file__", text.get()) != 0) return false;
  if (count <= 0) return true;
  Ref argv(py().listNew(0));
  if (!argv) return false;
  // Arguments are often paths (a saved file's, for one): decoded as Python
  // decodes its own command line.
  appendItem(argv.get(), newPath(path));
  for (int32_t i = 0; i < count; ++i) appendItem(argv.get(), newPath(words[i] ? words[i] : ""));
  return py().sysSetObject("argv", argv.get()) == 0;
}

void writeCommandLine(apphandle app, const char *path, int32_t count, char **words) {
  TV_dprintf(app, "PlayExternal command:%s argc:%d argv:", path, count);
  for (int32_t i = 0; i < count; ++i) TV_dprintf(app, "%s ", words[i] ? words[i] : "");
  TV_dprintf(app, "\n");
}

// Runs the script in the current interpreter.
void runScript(apphandle app, const std::string &path, int32_t count, char **words) {
  if (!setScriptPath(path, count, words)) {
    py().errClear();
    TV_dprintf(app, "PlayExternal %s: the script's arguments cannot be set\n", path.c_str());
    return;
  }
  writeCommandLine(app, path.c_str(), count, words);
  if (py().runSimpleString(kRunScript) != 0) TV_dprintf(app, "PlayExternal %s: the script failed\n", path.c_str());
  py().runSimpleString(kJoinThreads);
}

// Only the interpreter's own thread may be left when it ends.
bool isAlone(PyThreadState *thread) {
  PyInterpreterState *interpreter = py().threadStateGetInterpreter(thread);
  return py().interpreterThreadHead(interpreter) == thread && !py().threadStateNext(thread);
}

// The running script's folder and run number, put back for an outer script
// when an inner one ends.
class ScriptRun {
 public:
  ScriptRun(macros::Scripting &scripting, std::string folder)
      : scripting_(scripting), outerFolder_(std::move(scripting.folder)), outerRun_(scripting.objects.run) {
    scripting_.folder = std::move(folder);
    scripting_.objects.run = ++scripting_.runs;
  }
  ~ScriptRun() {
    scripting_.objects.release(scripting_.objects.run);
    scripting_.objects.run = outerRun_;
    scripting_.folder = std::move(outerFolder_);
  }
  ScriptRun(const ScriptRun &) = delete;
  ScriptRun &operator=(const ScriptRun &) = delete;

 private:
  macros::Scripting &scripting_;
  std::string outerFolder_;
  uint32_t outerRun_;
};

// A script that cannot be read cannot be started: its caller hears so,
// where a script that fails once started is the script's own affair.
bool isReadableFile(const char *path) {
  const int file = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (file < 0) return false;
  struct stat status {};
  const bool regular = fstat(file, &status) == 0 && S_ISREG(status.st_mode);
  close(file);
  return regular;
}

// Makes the module with the script's folder in the current interpreter and
// runs the script there.
int32_t runInInterpreter(apphandle app, macros::Scripting &scripting, const std::string &path, int32_t count,
                         char **words, std::unique_ptr<ModuleTable> &table) {
  char *folder = TV_CreateFilePath(app, path.c_str());
  if (!folder) return 0;
  try {
    ScriptRun run(scripting, folder);
    if (initpython(app, folder, table))
      runScript(app, path, count, words);
    else
      TV_dprintf(app, "PlayExternal %s: the module cannot be made\n", path.c_str());
  } catch (const std::bad_alloc &) {
    TV_dprintf(app, "PlayExternal %s: out of memory\n", path.c_str());
  }
  TV_FreePath(folder);
  return 1;
}

int32_t playScript(apphandle app, macros::Scripting &scripting, const std::string &path, int32_t count, char **words) {
  PythonRuntime &runtime = python();
  if (runtime.mainUnused) {
    // Python was started for this script, so its main interpreter is as
    // fresh as a new one: the script runs there rather than paying for a
    // second interpreter (about a quarter of Python's start). Scripts after
    // it, and scripts it plays, each get an interpreter of their own.
    runtime.mainUnused = false;
    const int32_t result = runInInterpreter(app, scripting, path, count, words, runtime.mainTable);
    if (!isAlone(py().threadStateGet())) {
      TV_dprintf(app, "PlayExternal %s: the script left threads running\n", path.c_str());
      runtime.mainThreadsLeft = true;
    }
    return result;
  }
  PyThreadState *outer = py().threadStateGet();
  PyThreadState *thread = py().newInterpreter();
  if (!thread) {
    py().threadStateSwap(outer);
    TV_dprintf(app, "PlayExternal %s: no interpreter can be made\n", path.c_str());
    return 0;
  }
  std::unique_ptr<ModuleTable> table;
  const int32_t result = runInInterpreter(app, scripting, path, count, words, table);
  if (isAlone(thread)) {
    py().endInterpreter(thread);
  } else {
    TV_dprintf(app, "PlayExternal %s: the script left threads running; its interpreter stays\n", path.c_str());
    if (table) runtime.keptTables.push_back(std::move(table));
  }
  py().threadStateSwap(outer);
  return result;
}

}  // namespace

// ---------------------------------------------------------------------------
// The framework's interface.

int32_t InitScripting(apphandle app) {
  if (!app) return 0;
  TV_dprintf(app, "InitScripting #1\n");
  setPortName(app);
  TV_dprintf(app, "InitScripting #2\n");
  if (app->parent) return CanPlayExternal(app);  // a module's record shares its application's
  try {
    if (!app->scripting) app->scripting = std::make_unique<macros::Scripting>().release();
    auto &scripting = *macros::scriptingOf(app);
    if (python().owner && python().owner != app) {
      TV_dprintf(app, "InitScripting: Python already serves another application\n");
    } else if (!python().owner) {
      scripting.python = loadPython(app);
      // A STARTUP script will want Python soon: its trial runs meanwhile.
      if (scripting.python && TV_FindAppArg(app, "STARTUP")) beginTrial(python());
    }
  } catch (const std::bad_alloc &) {
    TV_dprintf(app, "InitScripting: out of memory\n");
  }
  const macros::Scripting *scripting = macros::scriptingOf(app);
  return scripting && scripting->python ? 1 : 0;
}

// A Python whose scripts left threads running is not finalised: the process
// ends without it.
void ExitScripting(apphandle app) {
  if (!app || app->parent || !app->scripting) return;
  std::unique_ptr<macros::Scripting> scripting(macros::scriptingOf(app));
  app->scripting = nullptr;
  scripting->objects.release(0);
  PythonRuntime &runtime = python();
  if (runtime.owner != app) return;
  if (runtime.trial >= 0) trialPassed(runtime);
  if (runtime.started && runtime.keptTables.empty() && !runtime.mainThreadsLeft) {
    runtime.api.finalizeEx();
    runtime.mainTable.reset();
    runtime.started = false;
    runtime.mainUnused = false;
  } else if (runtime.started) {
    TV_dprintf(app, "ExitScripting: scripts left threads running; Python is not finalised\n");
  }
  runtime.owner = nullptr;
}

int32_t CanPlayExternal(apphandle app) {
  const macros::Scripting *scripting = macros::scriptingOf(app);
  return scripting && scripting->python && pythonReady(app) ? 1 : 0;
}

// The menus ask at every refresh, the first within the start: answered
// without starting Python, whose start costs more than the rest of the
// program's. A Python found unable to start is no longer offered.
bool macros::scriptsOffered(apphandle app) {
  const macros::Scripting *scripting = macros::scriptingOf(app);
  while (app && app->parent) app = app->parent;
  const PythonRuntime &runtime = python();
  return scripting && scripting->python && app && runtime.library && runtime.owner == app && !runtime.failed;
}

int32_t TV_PlayExternalMacro(apphandle app, const char *name, int32_t count, char **words) {
  if (!app || !name || !*name) return 0;
  char *path = TV_CreatePath(app, nullptr, name);
  if (!path) return 0;
  TV_dprintf(app, "PlayExternal filename:%s\n", path);
  int32_t result = 0;
  if (!isReadableFile(path)) {
    TV_dprintf(app, "PlayExternal %s: no script can be read there\n", path);
  } else if (macros::Scripting *scripting = macros::scriptingOf(app); scripting && CanPlayExternal(app)) {
    try {
      result = playScript(app, *scripting, path, count > 0 && words ? count : 0, words);
    } catch (const std::bad_alloc &) {
      TV_dprintf(app, "PlayExternal %s: out of memory\n", path);
    }
  }
  TV_FreePath(path);
  return result;
}

void TV_TestUsePythonLibraries(const char *const *names) { testLibraries = names; }
