// The display context: start and end, its printer family, the default font
// name, the variable-argument forms and the library's byte functions.
#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "disp_fixture.h"
#include "plugins/testprinter.h"

namespace {

TEST_F(DisplayTest, StartsWithItsPartsAndNoPrinter) {
  EXPECT_EQ(display->app, app);
  EXPECT_NE(display->rsrc, nullptr);
  EXPECT_EQ(display->outlinecapacity, 0x8000);
  EXPECT_EQ(display->outlinecapacity2, 0x8000);
  ASSERT_NE(display->outputs, nullptr);
  EXPECT_EQ(TV_CountNodes(display->outputs), 0);
  EXPECT_NE(display->profiles, nullptr);
  EXPECT_NE(display->transforms, nullptr);
  EXPECT_EQ(display->printerdrivers, nullptr);
  EXPECT_EQ(display->printsetup.drivertype, TVD_DRIVER_NONE);
  EXPECT_EQ(TVD_OpenOutput(display, TVD_OUTPUT_PRINTER, TAG_END), nullptr);
}

TEST_F(DisplayTest, ExitClosesTheOutputsLeftOpen) {
  for (int i = 0; i < 3; ++i) ASSERT_NE(TVD_OpenOutput(display, TVD_OUTPUT_SPECIAL, TAG_END), nullptr);
  EXPECT_EQ(TV_CountNodes(display->outputs), 3);
  TVD_DisplayExit(display);  // the sanitizer reports anything freed twice or not at all
  display = nullptr;
}

class PrinterFamilyTest : public DisplayTest {
 protected:
  PrinterFamilyTest() : DisplayTest(kTestPrinters) {}
};

// The family is sorted by name without regard to case, each driver with its
// instance for the list; the end of the context ends the instances.
TEST_F(PrinterFamilyTest, OpensAtStartSortedByNameAndClosesAtEnd) {
  ASSERT_NE(display->printerdrivers, nullptr);
  std::vector<std::string> names;
  std::vector<void *> libraries;
  for (void *node = TV_FirstNode(display->printerdrivers); node; node = TV_NextNode(node)) {
    names.emplace_back(reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name)));
    auto *entry = static_cast<ModuleNode *>(node);
    EXPECT_NE(entry->instance, nullptr) << names.back();
    libraries.push_back(entry->module->library);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Bitmap", "draft", "PostScript"}));
  std::vector<const int32_t *> live;
  for (void *library : libraries) {
    live.push_back(static_cast<const int32_t *>(dlsym(library, TESTPRINTER_LIVE_SYMBOL)));
    ASSERT_NE(live.back(), nullptr);
    EXPECT_EQ(*live.back(), 1);
  }
  TVD_DisplayExit(display);
  display = nullptr;
  // The libraries stay loaded with the application's family.
  for (const int32_t *count : live) EXPECT_EQ(*count, 0);
}

// ------------------------------------------------------------ resource file

// A display started on an application of a resources folder of the test's
// own, in the language asked for; `said` is the debug output of the start.
class DisplayResources : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(resources.made());
    ASSERT_NE(app, nullptr);
  }
  void TearDown() override {
    TVD_DisplayExit(display);
    freeapprecord(app);
  }

  TVD_Display *start(const char *language) {
    const char *words[] = {"RSRCLOCALE", language};
    TV_SetAppArgCV(app, 2, words);
    testing::internal::CaptureStdout();
    display = TVD_DisplayInitA(app, nullptr);
    said = testing::internal::GetCapturedStdout();
    return display;
  }

  std::string text(uint16_t table, uint16_t id) const {
    const char *found = TV_GetStringRH(app, display->rsrc, table, id);
    return found ? found : "<none>";
  }

  PrivateResources resources{{}};
  apphandle app = createTestApp();
  TVD_Display *display = nullptr;
  std::string said;
};

// The library's own file is read by the framework's reader without a line it
// does not understand, and holds the texts the library looks up.
TEST_F(DisplayResources, TheLibrarysFileReadsCleanly) {
  ASSERT_NE(start("en_US"), nullptr);
  EXPECT_EQ(said, "") << "no debug lines";
  EXPECT_EQ(text(101, 1), "Printer settings");
  EXPECT_NE(text(101, 16).find("%s"), std::string::npos);
  EXPECT_EQ(text(101, 17), "OK");
  EXPECT_EQ(text(102, 1), "Printer settings.prefs");
}

// The library's texts speak the application's language: its overlay beside
// the file or in Locale, and English for what the overlay leaves out.
TEST_F(DisplayResources, TheLanguageOverlayFollowsTheApplication) {
  const std::string folder = app->resourcesfolder;
  std::filesystem::create_directory(folder + "/Locale");
  std::ofstream(folder + "/Locale/TalvenorDisp_de.rsc")
      << "LANGUAGE de\nSTRINGTABLE #101\n\tSTRINGITEM #1 :Druckereinstellungen\n\t#DEFAULT :Printer settings\n";
  ASSERT_NE(start("de"), nullptr);
  EXPECT_EQ(said, "");
  EXPECT_EQ(text(101, 1), "Druckereinstellungen");
  EXPECT_EQ(text(101, 2), "Load");
}

TEST_F(DisplayResources, AMissingFileStopsTheStart) {
  const std::string file = std::string(app->resourcesfolder) + "/TalvenorDisp.rsc";
  std::filesystem::remove(file);
  EXPECT_EQ(start("en_US"), nullptr);
  EXPECT_NE(said.find("display init rsrc load fail '" + file + "'"), std::string::npos) << said;
}

TEST(DisplayStart, FailsWithoutItsResourceFolder) {
  apphandle app = createapprecord();
  ASSERT_NE(app, nullptr);
  OS_FreeMemory(app->resourcesfolder);
  app->resourcesfolder = nullptr;
  EXPECT_EQ(TVD_DisplayInitA(app, nullptr), nullptr);
  TVD_DisplayExit(nullptr);
  freeapprecord(app);
}

// With no font catalogued, every name asked for gives the fallback name,
// the one of the start included.
TEST_F(DisplayTest, DefaultFontName) {
  EXPECT_STREQ(reinterpret_cast<const char *>(TVD_GetDisplayAttrTag(display, DISPATTR_DefaultFont)), "Helvetica");
  EXPECT_EQ(TVD_SetDisplayAttr(display, DISPATTR_DefaultFont, "Times", DISPATTR_DefaultFont, "Courier", TAG_END), 1);
  EXPECT_STREQ(reinterpret_cast<const char *>(TVD_GetDisplayAttrTag(display, DISPATTR_DefaultFont)), "Helvetica");

  char name[TVD_DEFAULTFONT_SIZE] = "untouched";
  char other[16] = "untouched";
  EXPECT_EQ(TVD_GetDisplayAttr(display, TAG_USER + 0x54, other, DISPATTR_DefaultFont, name, DISPATTR_DefaultFont,
                               nullptr, TAG_END),
            1);
  EXPECT_STREQ(name, "Helvetica");
  EXPECT_STREQ(other, "untouched");
  for (uint32_t tag : {TAG_USER + 0x52, TAG_USER + 0x54, TAG_USER, uint32_t(TAG_END)})
    EXPECT_EQ(TVD_GetDisplayAttrTag(display, tag), 0u) << std::hex << tag;
  EXPECT_EQ(TVD_GetDisplayAttrTag(nullptr, DISPATTR_DefaultFont), 0u);
}

TEST(DisplayStart, TakesTheDefaultFontFromItsTags) {
  PrivateResources resources({});
  ASSERT_TRUE(resources.made());
  apphandle app = createTestApp();
  TVD_Display *display = TVD_DisplayInit(app, DISPATTR_DefaultFont, "Times", TAG_END);
  ASSERT_NE(display, nullptr);
  EXPECT_STREQ(display->defaultfont, "Helvetica");
  // New outputs take it as their text font.
  TVD_Output *output = TVD_OpenOutput(display, TVD_OUTPUT_SPECIAL, TAG_END);
  ASSERT_NE(output, nullptr);
  EXPECT_STREQ(output->gstate.fontname, "Helvetica");
  TVD_DisplayExit(display);
  freeapprecord(app);
}

// The variable-argument forms pass 19 pairs and report a longer list on the
// debug output under their own name.
TEST_F(DisplayTest, VariableArgumentFormsReportOverlongLists) {
  char name[TVD_DEFAULTFONT_SIZE] = "";
  TVD_SetDisplayAttr(display, DISPATTR_DefaultFont, "Times", TAG_END);
  testing::internal::CaptureStdout();
  TVD_GetDisplayAttr(display, TAG_IGNORE, 0, TAG_IGNORE, 0, TAG_IGNORE, 0, TAG_IGNORE, 0, TAG_IGNORE, 0, TAG_IGNORE, 0,
                     TAG_IGNORE, 0, TAG_IGNORE, 0, TAG_IGNORE, 0, TAG_IGNORE, 0, TAG_IGNORE, 0, TAG_IGNORE, 0,
                     TAG_IGNORE, 0, TAG_IGNORE, 0, TAG_IGNORE, 0, TAG_IGNORE, 0, TAG_IGNORE, 0, TAG_IGNORE, 0,
                     DISPATTR_DefaultFont, name, TAG_END);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_STREQ(name, "Helvetica");
  name[0] = 0;
  testing::internal::CaptureStdout();
  TVD_GetDisplayAttr(display, TAG_IGNORE, 0, TAG_IGNORE, 0, TAG_IGNORE, 0, TAG_IGNORE, 0, TAG_IGNORE, 0, TAG_IGNORE, 0,
                     TAG_IGNORE, 0, TAG_IGNORE, 0, TAG_IGNORE, 0, TAG_IGNORE, 0, TAG_IGNORE, 0, TAG_IGNORE, 0,
                     TAG_IGNORE, 0, TAG_IGNORE, 0, TAG_IGNORE, 0, TAG_IGNORE, 0, TAG_IGNORE, 0, TAG_IGNORE, 0,
                     TAG_IGNORE, 0, DISPATTR_DefaultFont, name, TAG_END);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "TVD_GetDisplayAttr buffer overflow 20\n");
  EXPECT_STREQ(name, "");  // the pair beyond the twentieth place is dropped
}

// --------------------------------------------------------------- byte functions

TEST(DisplayBytes, ToUpperTouchesAsciiLettersOnly) {
  const struct {
    int32_t in, out;
  } cases[] = {{'a', 'A'}, {'z', 'Z'}, {'A', 'A'}, {'0', '0'}, {'{', '{'}, {0xE4, 0xE4}, {'`', '`'}};
  for (const auto &c : cases) EXPECT_EQ(tvd_toupper(c.in), c.out) << c.in;
}

TEST(DisplayBytes, MoveCopiesOverlappingAreasInEitherDirection) {
  const std::string original = "0123456789abcdef";
  const struct {
    size_t to, from, count;
  } cases[] = {{0, 4, 10}, {4, 0, 10}, {3, 3, 5}, {2, 9, 0}, {0, 1, 15}, {1, 0, 15}};
  for (const auto &c : cases) {
    std::string moved = original, expected = original;
    const std::string separate = original.substr(c.from, c.count);
    expected.replace(c.to, c.count, separate);
    EXPECT_EQ(tvd_memmove(moved.data() + c.to, moved.data() + c.from, c.count), moved.data() + c.to);
    EXPECT_EQ(moved, expected) << c.to << " " << c.from << " " << c.count;
    std::string copied = original;
    tvd_memcpy(copied.data() + c.to, copied.data() + c.from, c.count);
    EXPECT_EQ(copied, expected);
  }
}

TEST(DisplayBytes, SetFillsWithTheLowByte) {
  char buffer[6] = "abcde";
  EXPECT_EQ(tvd_memset(buffer + 1, 0x178, 3), buffer + 1);
  EXPECT_EQ(std::string(buffer), "axxxe");
  tvd_memset(buffer, 'q', 0);
  EXPECT_EQ(std::string(buffer), "axxxe");
}

}  // namespace
