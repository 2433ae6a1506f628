// The readers of the font collections and usage files: the payload's first
// byte chooses the file (even FontCollections, odd FontUsage) and the rest
// is its text in the preferences folder. Whatever the bytes hold, what is
// read keeps names of 1 to 255 bytes, one collection per name, a
// "Favorites" collection unless memory ran out, and usage with a count; and
// what is written reads back the same.
#include <memory>
#include <string>
#include <vector>

#include "TalvenorDisp.h"
#include "app_record.h"

namespace talvenor::fuzz {

namespace {

struct Display {
  explicit Display(apphandle app) : display(std::make_unique<TVD_Display>()) {
    display->app = app;
    display->fontcollections = TV_CreateList(app, TAG_END);
    display->fontusage = TV_CreateList(app, TAG_END);
  }
  ~Display() { cleanupselectfont(display.get()); }
  Display(const Display &) = delete;
  Display &operator=(const Display &) = delete;

  explicit operator bool() const { return display->fontcollections && display->fontusage; }

  std::unique_ptr<TVD_Display> display;
};

std::string nameOf(void *node) { return reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name)); }

void checkName(const std::string &name) {
  if (name.empty() || name.size() > TVD_FONTNAME_MAX) Fail("a name of 1 to 255 bytes");
}

// Everything read, one text a line: collections with their members, usage
// with its values.
std::string contents(const TVD_Display &display) {
  std::string text;
  std::vector<std::string> collections;
  for (void *node = TV_FirstNode(display.fontcollections); node; node = TV_NextNode(node)) {
    const auto *collection = static_cast<TVD_FontCollection *>(node);
    checkName(nameOf(node));
    for (const std::string &seen : collections)
      if (seen == nameOf(node)) Fail("two collections of one name");
    collections.push_back(nameOf(node));
    text += "C " + nameOf(node) + "\n";
    for (List *members : {collection->families, collection->faces})
      for (void *member = TV_FirstNode(members); member; member = TV_NextNode(member)) {
        checkName(nameOf(member));
        text += "M " + nameOf(member) + "\n";
      }
  }
  for (void *node = TV_FirstNode(display.fontusage); node; node = TV_NextNode(node)) {
    const auto *usage = static_cast<TVD_FontUsage *>(node);
    checkName(nameOf(node));
    if (!usage->count || (!usage->date && !usage->time)) Fail("usage without a count or a use");
    text += "U " + nameOf(node) + " " + std::to_string(usage->count) + " " + std::to_string(usage->date) + " " +
            std::to_string(usage->time) + "\n";
  }
  return text;
}

}  // namespace

void Run(Bytes payload) {
  if (payload.empty()) return;
  const bool usage = payload[0] & 1;
  AppRecord record;
  if (!record) return;
  apphandle app = record.get();
  if (!PutPreference(app, usage ? "FontUsage" : "FontCollections", payload.subspan(1))) return;

  std::string first;
  {
    Display read(app);
    if (!read) return;
    {
      FailingAllocations failing;
      LoadCollectionList(read.display.get());
      LoadUsageList(read.display.get());
    }
    first = contents(*read.display);
    read.display->collectionschanged = 1;  // written at its end
  }
  // Without "Favorites" memory ran out while reading; the next start adds it.
  if (first.find("C Favorites\n") == std::string::npos) return;
  Display again(app);
  if (!again) return;
  LoadCollectionList(again.display.get());
  LoadUsageList(again.display.get());
  if (contents(*again.display) != first) Fail("what was written reads back otherwise");
}

}  // namespace talvenor::fuzz
