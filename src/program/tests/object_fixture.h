// What the object tests share: a document of three pages (pages 2 and 3 in
// a spread), command lines run as a script runs them with their results
// and variables read back, boxes drawn by script, and the plug-in kind that
// logs its events.
#ifndef VELLUMET_TESTS_OBJECT_FIXTURE_H
#define VELLUMET_TESTS_OBJECT_FIXTURE_H

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "plugins/objectlog.h"
#include "program_fixture.h"

class ObjectTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    makeDocument();
  }

  void TearDown() override {
    // Only a start on the test plug-ins has the log plug-in to stop.
    if (gd && gd->extensionmodules && TV_FindNodeName(gd->extensionmodules, OBJECTLOG_NAME, 0, nullptr))
      TV_DoModule(gd->extensionmodules, MODCMD_Perform, MODSUB_ENGINE_EXTENSION, nullptr, MODINFO_Name, OBJECTLOG_NAME,
                  MODTAG_NoInteraction, 1, TAG_END);
    ProgramTest::TearDown();
    resources_.reset();
  }

  void makeDocument() {
    document = VLM_TestCreateDocument(3, 1);
    ASSERT_NE(document, nullptr);
    page1 = VLM_FindPage(&document->le, 1);
    page2 = VLM_FindPage(&document->le, 2);
    ASSERT_NE(page1, nullptr);
    ASSERT_NE(page2, nullptr);
  }

  // The program again, with the test plug-ins' Engines folder (and, when
  // asked, the display library's test printer drivers in place of the run
  // tree's), and the log plug-in serving kind 15 and writing into log.
  void startWithLog(bool testPrinters = false) {
    VLM_TestEndProgram();
    const std::string root =
        resources("Engines", testPrinters ? std::set<std::string>{"Printers"} : std::set<std::string>{});
    if (testPrinters)
      std::filesystem::create_directory_symlink(std::filesystem::path(TALVENOR_TEST_PLUGIN_DIR) / "Printers",
                                                std::filesystem::path(root) / "Printers");
    resources_.emplace("TALVENOR_RESOURCES", root);
    ASSERT_NE(start(), nullptr);
    makeDocument();
    ASSERT_NE(gd->extensionmodules, nullptr) << "start-up opens the extensions";
    for (uintptr_t &answer : log.answers) answer = 1;
    ASSERT_EQ(TV_DoModule(gd->extensionmodules, MODCMD_Perform, MODSUB_ENGINE_EXTENSION, &log, MODINFO_Name,
                          OBJECTLOG_NAME, TAG_END),
              1u);
    ASSERT_EQ(VLM_AddObjectEvent(KIND_EXTENSION, OBJECTLOG_NAME), 1);
  }

  // An object of the logging kind, in front on the parent, its box set.
  Object *logged(void *parent, CBBox box = {100, 200, 300, 400}) {
    Object *object = VLM_NewObject(parent, sizeof(Object), 1, nullptr);
    if (!object) return nullptr;
    object->kind = KIND_EXTENSION;
    object->coordbox = object->displaybox = box;
    object->centerx = (box.left + box.right) / 2;
    object->centery = (box.top + box.bottom) / 2;
    return object;
  }

  // The events the log plug-in was sent, in order.
  std::vector<uint32_t> loggedEvents() const {
    std::vector<uint32_t> events;
    for (int32_t i = 0; i < log.count; ++i) events.push_back(log.entries[i].event);
    return events;
  }

  // A box drawn by script, or NULL when the command failed.
  Object *drawBox(const std::string &words) {
    if (!run("DrawBox " + words)) return nullptr;
    return talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
  }

  // Boxes drawn by script, corners in inches, back to front; a box that
  // cannot be drawn fails the test.
  std::vector<Object *> boxes(const std::vector<std::string> &corners) {
    std::vector<Object *> made;
    for (const std::string &c : corners) {
      made.push_back(drawBox(c));
      if (!made.back()) ADD_FAILURE() << "DrawBox " << c;
    }
    return made;
  }

  static std::string idOf(const Object *object) { return std::to_string(object->id); }
  // The targets as OBJECTIDLIST and their ids.
  static std::string idList(const std::vector<Object *> &objects) {
    std::string list = "OBJECTIDLIST " + std::to_string(objects.size());
    for (const Object *o : objects) list += " " + idOf(o);
    return list;
  }
  // A tag the log plug-in saw with an event.
  static std::optional<uintptr_t> loggedTag(const ObjectLogEntry &e, uint32_t tag) {
    for (int32_t i = 0; i < e.tagcount && i < OBJECTLOG_TAGS; ++i)
      if (e.tags[i].ti_Tag == tag) return e.tags[i].ti_Data;
    return std::nullopt;
  }

  // The objects of a list, in its order.
  static std::vector<Object *> objectsOf(List *list) {
    std::vector<Object *> objects;
    for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node))
      objects.push_back(static_cast<Object *>(node));
    return objects;
  }
  static std::vector<Object *> targetsOf(List *oblist) {
    std::vector<Object *> objects;
    OBEntry *cursor = nullptr;
    for (Object *object = VLM_FirstObject(oblist, &cursor); object; object = VLM_NextObject(&cursor))
      objects.push_back(object);
    return objects;
  }
  std::vector<Object *> selected() const { return targetsOf(document->selection); }

  // One element of an output's document path: its type and its points,
  // x then y (none for a closepath).
  struct PathElement {
    int type;
    std::vector<double> xy;
    bool operator==(const PathElement &) const = default;
  };
  static std::vector<PathElement> pathElements(const TVD_Output *output) {
    std::vector<PathElement> out;
    const TVD_Path *path = output->documentpath;
    const auto *data = static_cast<const uint8_t *>(path->elements->data);
    for (uint32_t at = 0; at < path->length;) {
      uint16_t type = 0;
      std::memcpy(&type, data + at, sizeof type);
      type &= TVD_PATH_TYPEMASK;
      const uint32_t size = type == TVD_PATH_CURVETO     ? TVD_PATH_CURVESIZE
                            : type == TVD_PATH_CLOSEPATH ? TVD_PATH_CLOSESIZE
                                                         : TVD_PATH_POINTSIZE;
      const uint32_t coords = size > TVD_PATH_CLOSESIZE ? size - 4 : 0;
      PathElement element{type, std::vector<double>(coords / sizeof(double))};
      if (coords) std::memcpy(element.xy.data(), data + at + 4, coords);
      out.push_back(element);
      at += size;
    }
    return out;
  }

  Document *document = nullptr;
  Page *page1 = nullptr;
  Page *page2 = nullptr;
  ObjectLog log{};

 private:
  std::optional<ScopedEnv> resources_;
};

#endif
