// What the tests that start the program with filters of their choosing
// share: a resources folder of the test's own, and the words a test filter
// plug-in kept from the command that called it last.
#ifndef VELLUMET_TESTS_FILTER_FIXTURE_H
#define VELLUMET_TESTS_FILTER_FIXTURE_H

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <vector>

// The run tree as the folder `root`, its Filters folder holding only the
// filter files given (paths, each linked under its own name).
inline std::string filterResources(const std::string &root, const std::vector<std::string> &filters) {
  namespace fs = std::filesystem;
  const fs::path run(TALVENOR_RUN_DIR), folder(root);
  fs::create_directories(folder / "Filters");
  for (const fs::directory_entry &entry : fs::directory_iterator(run))
    if (entry.path().filename() != "Filters") fs::create_symlink(entry.path(), folder / entry.path().filename());
  for (const std::string &filter : filters)
    fs::create_symlink(filter, folder / "Filters" / fs::path(filter).filename());
  return folder.string();
}

// The words the test filter `plugin` (loaded already) was handed last, as
// its exported function `symbol` tells them.
inline std::string keptWords(const std::string &plugin, const char *symbol) {
  void *handle = dlopen(plugin.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!handle) return "<not loaded>";
  auto words = reinterpret_cast<const char *(*)()>(dlsym(handle, symbol));
  std::string text = words ? words() : "<no symbol>";
  dlclose(handle);
  return text;
}

#endif
