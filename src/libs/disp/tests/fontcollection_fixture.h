// What the font collection tests share: the files of the preferences folder,
// a restart of the selection data, and the collections and usage records
// read back as plain values.
#ifndef TALVENOR_DISP_TESTS_FONTCOLLECTION_FIXTURE_H
#define TALVENOR_DISP_TESTS_FONTCOLLECTION_FIXTURE_H

#include <map>
#include <string>
#include <vector>

#include "font_fixture.h"

namespace fonttest {

struct CollectionValue {
  std::vector<std::string> families, faces;
  bool operator==(const CollectionValue &) const = default;
};

inline std::vector<std::string> nodeNames(List *list) {
  std::vector<std::string> names;
  for (void *node = list ? TV_FirstNode(list) : nullptr; node; node = TV_NextNode(node))
    names.emplace_back(reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name)));
  return names;
}

class FontCollectionTest : public FontTest {
 protected:
  // A file of the preferences folder.
  fs::path preference(const char *name) const {
    char path[FOLDER_PATHSIZE];
    return TV_MakePathAH(app, FOLDER_PREFERENCES, name, path, sizeof path) ? fs::path(path) : fs::path();
  }

  void writePreference(const char *name, const std::string &text) {
    fs::create_directories(preference(name).parent_path());
    writeFile(preference(name), text);
  }

  // The selection data ended (its files written) and started again on the
  // files given, which replace what the end wrote.
  void restartSelection(const std::map<std::string, std::string> &files = {}) {
    cleanupselectfont(display);
    for (const auto &[name, text] : files) writePreference(name.c_str(), text);
    initselectfont(display);
  }

  std::vector<std::string> collectionNames() const { return nodeNames(display->fontcollections); }

  TVD_FontCollection *collection(const char *name) const {
    return static_cast<TVD_FontCollection *>(TV_FindNodeName(display->fontcollections, name, 1, nullptr));
  }

  std::map<std::string, CollectionValue> collections() const {
    std::map<std::string, CollectionValue> values;
    for (void *node = TV_FirstNode(display->fontcollections); node; node = TV_NextNode(node)) {
      auto *c = static_cast<TVD_FontCollection *>(node);
      values[reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name))] = {nodeNames(c->families),
                                                                                     nodeNames(c->faces)};
    }
    return values;
  }

  TVD_FontUsage *usage(const char *name) const {
    return static_cast<TVD_FontUsage *>(TV_FindNodeName(display->fontusage, name, 1, nullptr));
  }

  TVD_FontEntry *entry(const char *name) const { return findfontentry(display, name, nullptr); }
};

constexpr uint32_t packDate(uint32_t year, uint32_t month, uint32_t day) { return year << 16 | month << 8 | day; }
constexpr uint32_t packTime(uint32_t hour, uint32_t minute, uint32_t second) {
  return hour << 24 | minute << 16 | second << 8;
}

}  // namespace fonttest

#endif
