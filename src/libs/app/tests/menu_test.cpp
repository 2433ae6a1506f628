// The menu bar, the font and context menus, key-equivalent text and the tool
// bar on the no-display host: the model, its host menus, and the picks,
// keys and clicks that reach the application callback.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "TalvenorApp.h"
#include "TalvenorApp_testing.h"
#include "host.h"
#include "host_testing.h"
#include "settings_fixture.h"

namespace host = talvenor::host;
namespace driver = talvenor::host::test;

namespace {

// Must equal the number after MENU in kResources: the application loads its bar by this id, and
// the lookups below name the bar by it again.
constexpr uint16_t kBar = 2000;
// These two ids stand in no resource line. They reach the library through the application
// attributes in SetUp and come back in the picks of the application menu.
constexpr uint16_t kAbout = 90, kPrefs = 91;

// File 100: New, Open..., Save As... (Ctrl+S), a line, A...B, Recent (two
// sub-items); Edit 200: Undo (Ctrl+Z), Delete (D), Shifted (Shift+D), Copy
// (Ctrl+D), Mark (checkable); Font 400 with its item 401; View 500 empty.
constexpr char kResources[] =
    "MENU #2000\n"
    "MTITLE #100 L:_File\n"
    "MITEM #101 L:New\n"
    "MITEM #102 L:'Open...'\n"
    "MITEM #103 L:'Save As...' K:<menu>S\n"
    "MITEM #0\n"
    "MITEM #104 L:'A...B'\n"
    "MITEM #105 L:Recent\n"
    "MSUB #106 L:'First file'\n"
    "MSUB #107 L:'Second file'\n"
    "MTITLE #200 L:Edit\n"
    "MITEM #201 L:Undo K:<menu>Z\n"
    "MITEM #202 L:Delete K:D\n"
    "MITEM #203 L:Shifted K:<shift>D\n"
    "MITEM #204 L:Copy K:<menu>D\n"
    "MITEM #205 L:Mark CHECK\n"
    "MTITLE #400 L:Font\n"
    "MITEM #401 L:Fonts\n"
    "MTITLE #500 L:View\n"
    "MENU #3000\n"
    "MTITLE #1 L:Context\n"
    "MITEM #130 L:'Same as New'\n"
    "MITEM #131 L:Elsewhere\n"
    "MITEM #132 L:Third\n";

// One message as a callback saw it, copied because the message is read after the callback has
// returned. toolId is filled for APPMSG_TOOLBAR, where value is a pointer rather than a number;
// elsewhere it stays 0. The window callback stores the message's data in value.
struct Received {
  uint16_t type;
  uintptr_t value;
  uint16_t toolId = 0;
};

// Each test gets a started host, a resource file and an application with a menu bar. Changes go in
// through the library calls or the host driver; results are read back from the host menus, the
// library's menu items and the recorded messages.
class MenuTest : public SettingsFolder {
 protected:
  // The order matters. The host runs before the library starts, the resource file is written
  // before the RSRCFILE word names it to TV_AppInit, and current is set before the application
  // exists, because the callbacks dereference it without a check.
  void SetUp() override {
    SettingsFolder::SetUp();
    ASSERT_EQ(host::Start({.noDisplay = true}), host::Backend::NoDisplay);
    driver::SetClockMode(driver::ClockMode::Manual);
    current = this;
    writeFile(path("Menus.rsc"), kResources);
    TV_SystemInit();
    Words words({"RSRCFILE=" + path("Menus.rsc")});
    app = TV_AppInit(words.argc(), words.argv(), APPATTR_Name, "MenuTest7", APPATTR_Callback, onMessage,
                     APPATTR_AboutCommand, kAbout, APPATTR_PrefsCommand, kPrefs, APPATTR_FontMenu, 400,
                     APPATTR_FontSubmenuItem, 401, APPATTR_MenuBar, kBar, TAG_END);
    ASSERT_NE(app, nullptr);
    ASSERT_NE(app->menubar, nullptr);
  }

  // Undoes SetUp from the inside out: windows before their application, the application before the
  // system, the system before the host. current is cleared after all of these, so a message sent
  // while they close still finds the fixture.
  void TearDown() override {
    driver::SetMenuAnswerer(nullptr, nullptr);
    for (WindowHandle *window : windows) TV_FreeWindow(window);
    TV_AppCleanup(app);
    TV_SystemCleanup();
    host::Stop();
    current = nullptr;
    SettingsFolder::TearDown();
  }

  // For a tool bar message, value is the address of a WinMsg, so the command id is read here,
  // while the message is being handled. Tests look at toolId and leave the stored address alone.
  static int32_t onMessage(AppMsg *message) {
    Received received{message->type, message->value};
    if (message->type == APPMSG_TOOLBAR) received.toolId = reinterpret_cast<WinMsg *>(message->value)->id;
    current->received.push_back(received);
    return 0;
  }

  static int32_t onWindow(WinMsg *message) {
    current->windowMessages.push_back({message->type, message->data});
    return 0;
  }

  // Every window made is entered in windows, and TearDown frees it, so a test must not free one
  // itself. A failed creation returns null and is not recorded.
  WindowHandle *document() {
    const TagItem tags[] = {{WINATTR_Callback, reinterpret_cast<uintptr_t>(&onWindow)},
                            {WINATTR_Width, 300},
                            {WINATTR_Height, 200},
                            {TAG_END, 0}};
    WindowHandle *window = createwhA(app, nullptr, WINKIND_DOCUMENT, tags);
    if (window) windows.push_back(window);
    return window;
  }

  static host::Window *hostOf(const WindowHandle *window) { return static_cast<host::Window *>(window->hostwindow); }

  MenuBar *bar() const { return static_cast<MenuBar *>(app->menubar); }
  host::Menu *root() const { return static_cast<host::Menu *>(bar()->rootmenu); }

  // The host menu a title shows.
  host::Menu *menuOf(uint16_t title) const {
    // MENU_NONE for item and sub-item asks for the title itself. The lookup is made afresh at each
    // call, so a test sees the submenu as it stands after a change; menu and position are filled
    // by the call but not needed here.
    void *menu = nullptr;
    int32_t position = 0;
    MenuItem *found = find_menu_item(app, kBar, title, MENU_NONE, MENU_NONE, &menu, &position);
    return found ? static_cast<host::Menu *>(found->submenu) : nullptr;
  }

  // Separators read as "-", so the index in the result is also the position on the host. A menu
  // that cannot be read gives an empty vector, the same as a menu without items.
  static std::vector<std::string> texts(host::Menu *menu) {
    driver::MenuState state;
    std::vector<std::string> found;
    if (driver::ReadMenu(menu, state))
      for (const driver::MenuItemState &item : state.items)
        found.push_back(item.flags & host::kMenuItemSeparator ? "-" : item.text);
    return found;
  }

  // Separators are kept here too, so these indexes match those of texts().
  static std::vector<uint32_t> commands(host::Menu *menu) {
    driver::MenuState state;
    std::vector<uint32_t> found;
    if (driver::ReadMenu(menu, state))
      for (const driver::MenuItemState &item : state.items) found.push_back(item.command);
    return found;
  }

  // A menu that cannot be read or a position past its end gives 0xFFFF rather than 0, so a missing
  // entry does not pass for one without flags.
  static uint32_t flagsAt(host::Menu *menu, size_t position) {
    driver::MenuState state;
    return driver::ReadMenu(menu, state) && position < state.items.size() ? state.items[position].flags : 0xFFFF;
  }

  // A menu message's value holds the item id in the upper sixteen bits and the modifiers below
  // them. Item 503 picked without a modifier is 503 << 16 = 32964608; a key pick of 103 with Ctrl
  // has host::kQualControl in the low part.
  std::vector<uintptr_t> menuValues() const {
    std::vector<uintptr_t> found;
    for (const Received &r : received)
      if (r.type == APPMSG_MENU) found.push_back(r.value);
    return found;
  }

  // Picks the entry of the bar with that command in a document window.
  bool pick(WindowHandle *window, host::Menu *menu, int32_t position) {
    // False means that the host driver took no such choice. Otherwise the events are run until
    // none is left, so that received is up to date when pick returns.
    if (!driver::ChooseMenuBarItem(hostOf(window), menu, position)) return false;
    driver::RunUntilIdle();
    return true;
  }

  // Builds a list with one named node per font and hands it over as an attribute. The list is
  // freed straight afterwards, so whatever a test reads or picks later must come from the menu and
  // not from this list.
  void setFonts(std::vector<const char *> names) {
    List *list = TV_CreateList(app, TAG_END);
    for (const char *name : names) TV_AddNodeTail(list, TV_CreateNode(app, 0, NODEATTR_Name, name, TAG_END));
    TV_SetAppAttr(app, APPATTR_FontNames, list, TAG_END);
    TV_FreeList(list);
  }

  // The font entries are children of item 401 under title 400, the two ids given to TV_AppInit.
  // Without the item or its children the result is empty.
  std::vector<uint16_t> fontIds() {
    std::vector<uint16_t> ids;
    void *menu = nullptr;
    int32_t position = 0;
    MenuItem *item = find_menu_item(app, kBar, 400, 401, MENU_NONE, &menu, &position);
    for (void *node = item && item->children ? TV_FirstNode(item->children) : nullptr; node; node = TV_NextNode(node))
      ids.push_back(static_cast<MenuItem *>(node)->id);
    return ids;
  }

  // The callbacks are static functions and receive nothing but the message, so this is their way
  // to the running test.
  static inline MenuTest *current = nullptr;
  apphandle app = nullptr;
  std::vector<WindowHandle *> windows;
  std::vector<Received> received;
  std::vector<Received> windowMessages;
};

// ------------------------------------------------------------ building

TEST_F(MenuTest, TheBarShowsTheResourceInLabelForm) {
  EXPECT_EQ(texts(root()), (std::vector<std::string>{"MenuTest", "File", "Edit", "Font", "View"}))
      << "the application menu first, named without the trailing digits";
  EXPECT_EQ(texts(menuOf(100)),
            (std::vector<std::string>{"New", "Open\u2026", "Save As\u2026", "-", "A...B", "Recent"}));
  // The host command is the item id plus MENU_COMMAND, so New, id 101, stands as MENU_COMMAND +
  // 101.
  EXPECT_EQ(commands(menuOf(100))[0], MENU_COMMAND + 101);
  EXPECT_EQ(host::MenuBar(), root());
  void *menu = nullptr;
  int32_t position = 0;
  MenuItem *recent = find_menu_item(app, kBar, 100, 105, MENU_NONE, &menu, &position);
  ASSERT_NE(recent, nullptr);
  EXPECT_EQ(recent->type, MENUTYPE_SUBMENU);
  EXPECT_EQ(recent->position, 6);
  EXPECT_EQ(position, 6);
  EXPECT_EQ(texts(static_cast<host::Menu *>(recent->submenu)), (std::vector<std::string>{"First file", "Second file"}));
  MenuItem *edit = find_menu_item(app, kBar, 200, MENU_NONE, MENU_NONE, &menu, &position);
  EXPECT_EQ(edit->position, 2) << "the application menu is not counted";
  EXPECT_EQ(position, 3) << "but stands first on the host";
  EXPECT_EQ(find_menu_item(app, kBar + 1, 200, MENU_NONE, MENU_NONE, &menu, &position), nullptr);
  // With no title given, the item and sub-item ids are not looked at: 999 exists nowhere, yet the
  // first title, 100, is returned.
  EXPECT_EQ(find_menu_item(app, kBar, MENU_NONE, 999, 999, &menu, &position)->id, 100) << "-1: the first title";
}

// Exactly three dots at the end become one ellipsis character. Four dots, or dots inside the
// label, stay, and the underscore is dropped. An empty label gives an empty string.
TEST_F(MenuTest, CreateMenuStringTable) {
  struct Case {
    const char *label, *shown;
  } cases[] = {{"Save As...", "Save As\u2026"}, {"A...B", "A...B"}, {"_File", "File"},
               {"Wait....", "Wait...."},        {"...", "\u2026"},  {"", ""}};
  char buffer[MENU_LABELSIZE];
  for (const Case &c : cases) EXPECT_STREQ(createmenustring(c.label, buffer), c.shown) << c.label;
  // 254 ASCII bytes and a three-byte character cut after the last whole one.
  const std::string longLabel = std::string(254, 'x') + "\u2026\u2026";
  createmenustring(longLabel.c_str(), buffer);
  EXPECT_EQ(std::string(buffer), std::string(254, 'x'));
}

TEST_F(MenuTest, TheSameBarIdKeepsTheBarAndItsRunTimeEntries) {
  // The added item shows whether the bar was kept: the resource gives title 500 no items, so a bar
  // built again would have lost Zoom.
  ASSERT_EQ(TV_AddMenuItem(app, kBar, 500, "Zoom", 0, 0, 0, 501), 1);
  void *before = app->menubar;
  TV_SetAppAttr(app, APPATTR_MenuBar, kBar, TAG_END);
  EXPECT_EQ(app->menubar, before);
  EXPECT_EQ(texts(menuOf(500)), std::vector<std::string>{"Zoom"});
  // APP_NONE16 is no menu id but the request for no bar. Both the application's pointer and the
  // host's menu bar must then be gone.
  TV_SetAppAttr(app, APPATTR_MenuBar, APP_NONE16, TAG_END);
  EXPECT_EQ(app->menubar, nullptr);
  EXPECT_EQ(host::MenuBar(), nullptr);
}

TEST_F(MenuTest, AMissingMenuResourceGivesNoBar) {
  // No menu 7777 is in the resources. The old bar does not stay in place of the missing one, so
  // even item 101, found before, is now unknown, and the calls below return 0 or null.
  TV_SetAppAttr(app, APPATTR_MenuBar, 7777, TAG_END);
  EXPECT_EQ(app->menubar, nullptr);
  EXPECT_EQ(TV_AddMenuItem(app, 7777, 100, "X", 0, 0, 0, 1), 0);
  EXPECT_EQ(TV_MenuKeyCheck(app, 7777, 'D', 0), 0);
  EXPECT_EQ(find_menuitem(app, 101), nullptr);
}

// ------------------------------------------------------------ run-time changes

TEST_F(MenuTest, AnItemAddedToAnEmptyTitleShowsInItsSubmenu) {
  ASSERT_EQ(TV_AddMenuItem(app, kBar, 500, "Zoom In...", 0x20, '+', 0, 501), 1);
  ASSERT_NE(menuOf(500), nullptr);
  EXPECT_EQ(texts(menuOf(500)), std::vector<std::string>{"Zoom In\u2026"});
  driver::MenuState state;
  driver::ReadMenu(root(), state);
  // The host bar counts from 0 with the application menu first: File 1, Edit 2, Font 3, View 4. A
  // submenu made for a title that had none must also be attached to the title's entry here.
  EXPECT_EQ(state.items[4].submenu, menuOf(500));
}

TEST_F(MenuTest, InsertingBeforeAnIdPutsTheItemThere) {
  // The new item takes the place of 103: New, Open, Save, Save As. Save As moves from position 3
  // to 4, both in its own record and on the host.
  ASSERT_EQ(TV_InsertMenuItem(app, kBar, 100, 103, "Save", 0, 0, 0, 110), 1);
  EXPECT_EQ(texts(menuOf(100))[2], "Save");
  EXPECT_EQ(texts(menuOf(100))[3], "Save As\u2026");
  void *menu = nullptr;
  int32_t position = 0;
  EXPECT_EQ(find_menu_item(app, kBar, 100, 103, MENU_NONE, &menu, &position)->position, 4);
  EXPECT_EQ(position, 4);
  EXPECT_EQ(TV_InsertMenuItem(app, kBar, 100, 999, "Nowhere", 0, 0, 0, 111), 0) << "no item 999";
  // Six entries from the resource and the one insertion that worked; the refused insertion of 111
  // leaves nothing behind.
  EXPECT_EQ(texts(menuOf(100)).size(), 7u);
  ASSERT_EQ(TV_InsertMenuItem(app, kBar, 100, MENU_PLACEFIRST, nullptr, 0, 0, 0, 112), 1);
  EXPECT_EQ(texts(menuOf(100))[0], "-") << "no label: a line";
  // An unknown id to insert before is treated differently at the two levels. Among the items of a
  // title the call fails, as with 999 above, but among sub-items the entry goes to the end.
  ASSERT_EQ(TV_InsertSubItem(app, kBar, 100, 105, 999, "Third file", 0, 0, 0, 108), 1);
  MenuItem *recent = find_menu_item(app, kBar, 100, 105, MENU_NONE, &menu, &position);
  EXPECT_EQ(texts(static_cast<host::Menu *>(recent->submenu)),
            (std::vector<std::string>{"First file", "Second file", "Third file"}))
      << "a sub-item before an unknown id goes last";
  // Here the item that would own the sub-item is missing, so there is nothing to add to and the
  // call fails.
  EXPECT_EQ(TV_InsertSubItem(app, kBar, 100, 999, MENU_PLACELAST, "X", 0, 0, 0, 109), 0);
}

TEST_F(MenuTest, AfterARemovalTheNextItemMovesUpAndKeepsItsId) {
  WindowHandle *window = document();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(TV_AddMenuItem(app, kBar, 500, "One", 0, 0, 0, 501), 1);
  ASSERT_EQ(TV_AddMenuItem(app, kBar, 500, "Two", 0, 0, 0, 502), 1);
  ASSERT_EQ(TV_AddMenuItem(app, kBar, 500, "Three", 0, 0, 0, 503), 1);
  ASSERT_EQ(TV_RemoveMenuItem(app, kBar, 500, 502), 1);
  EXPECT_EQ(TV_RemoveMenuItem(app, kBar, 500, 502), 0);
  void *menu = nullptr;
  int32_t position = 0;
  // Three held position 3 and closes the gap at 2. The pick below uses host index 1, the old place
  // of Two, and must report 503: a pick goes by the entry's id and not by its place.
  EXPECT_EQ(find_menu_item(app, kBar, 500, 503, MENU_NONE, &menu, &position)->position, 2);
  EXPECT_EQ(texts(menuOf(500)), (std::vector<std::string>{"One", "Three"}));
  ASSERT_TRUE(pick(window, menuOf(500), 1));
  EXPECT_EQ(menuValues(), std::vector<uintptr_t>{uintptr_t{503} << 16});
  ASSERT_EQ(TV_RemoveMenuItem(app, kBar, 100, 105), 1) << "an item with sub-items goes with them";
  EXPECT_EQ(texts(menuOf(100)).size(), 5u);
}

TEST_F(MenuTest, RenamedLabelsShowAsGiven) {
  // A rename does not pass through the label conversion: the underscore and the three dots stay,
  // whereas the same signs in a resource label would be dropped or joined.
  ASSERT_EQ(TV_RenameMenuItem(app, kBar, 100, 101, "New_Doc..."), 1);
  EXPECT_EQ(texts(menuOf(100))[0], "New_Doc...");
  ASSERT_EQ(TV_RenameSubItem(app, kBar, 100, 105, 107, "Other"), 1);
  EXPECT_EQ(TV_RenameMenuItem(app, kBar, 100, 999, "X"), 0);
}

TEST_F(MenuTest, CheckingNeedsACheckableEntry) {
  // Item 101 lacks CHECK in the resource, so the call fails and the host shows no mark. Item 205
  // has it, and its mark can be set and cleared.
  EXPECT_EQ(TV_CheckMenuItem(app, kBar, 100, 101, 1), 0);
  EXPECT_EQ(flagsAt(menuOf(100), 0) & host::kMenuItemChecked, 0u);
  ASSERT_EQ(TV_CheckMenuItem(app, kBar, 200, 205, 1), 1);
  EXPECT_TRUE(flagsAt(menuOf(200), 4) & host::kMenuItemChecked);
  void *menu = nullptr;
  int32_t position = 0;
  // The library's own record must agree with the host menu: MENUFLAG_CHECK says that the item can
  // carry a mark, MENUFLAG_CHECKED that it does.
  EXPECT_EQ(find_menu_item(app, kBar, 200, 205, MENU_NONE, &menu, &position)->flags, MENUFLAG_CHECK | MENUFLAG_CHECKED);
  ASSERT_EQ(TV_CheckMenuItem(app, kBar, 200, 205, 0), 1);
  EXPECT_FALSE(flagsAt(menuOf(200), 4) & host::kMenuItemChecked);
}

TEST_F(MenuTest, DisablingATitleAndEnablingItAgainLeavesItsOwnDisabledItems) {
  // Delete is disabled first and by itself, then the whole title. Enabling the title must bring
  // back the other items but leave Delete, at index 1, as it was, so the two states have to be
  // kept apart.
  ASSERT_EQ(TV_DisableMenuItem(app, kBar, 200, 202, 1), 1);
  ASSERT_EQ(TV_DisableMenu(app, kBar, 200, 1), 1);
  for (size_t i = 0; i < 5; ++i) EXPECT_TRUE(flagsAt(menuOf(200), i) & host::kMenuItemDisabled) << i;
  ASSERT_EQ(TV_DisableMenu(app, kBar, 200, 0), 1);
  EXPECT_TRUE(flagsAt(menuOf(200), 1) & host::kMenuItemDisabled) << "disabled on its own";
  EXPECT_FALSE(flagsAt(menuOf(200), 0) & host::kMenuItemDisabled);
  EXPECT_FALSE(flagsAt(root(), 2) & host::kMenuItemDisabled) << "the title stays enabled on the bar";
  EXPECT_EQ(TV_DisableMenu(app, kBar, 999, 1), 0);
  EXPECT_EQ(find_menuitem(app, 202), nullptr) << "a disabled item is not found";
  EXPECT_NE(find_menuitem(app, 201), nullptr);
  EXPECT_EQ(find_menuitem(app, 105), nullptr) << "an item with sub-items is not itself a pick";
  EXPECT_EQ(find_menuitem(app, 107)->id, 107);
}

// ------------------------------------------------------------ keys

TEST_F(MenuTest, CtrlSInADocumentWindowPicksSaveAs) {
  WindowHandle *window = document();
  ASSERT_NE(window, nullptr);
  // Ctrl with a letter arrives as a control character: 's' is 0x73, and 0x73 & 0x1F leaves 0x13.
  // The menu entry is still found by its letter S.
  driver::PressKey(hostOf(window), 's' & 0x1F, 0, host::kQualControl);
  driver::RunUntilIdle();
  EXPECT_EQ(menuValues(), std::vector<uintptr_t>{uintptr_t{103} << 16 | host::kQualControl});
  EXPECT_EQ(driver::ShownMenuKey(hostOf(window), menuOf(100), 2), "Ctrl+S");
  ASSERT_EQ(TV_DisableMenuItem(app, kBar, 100, 103, 1), 1);
  driver::PressKey(hostOf(window), 's' & 0x1F, 0, host::kQualControl);
  driver::RunUntilIdle();
  EXPECT_EQ(menuValues().size(), 1u) << "a disabled item's key does nothing";
}

TEST_F(MenuTest, MenuKeyCheckMatchesPlainAndShiftedKeysOnly) {
  // The resource writes the key as D; the lower-case letter matches it, so case does not count.
  // Modifiers do: with 0 the match is Delete, 202, and with 2 it is Shifted, 203.
  EXPECT_EQ(TV_MenuKeyCheck(app, kBar, 'd', 0), 1);
  EXPECT_EQ(TV_MenuKeyCheck(app, kBar, 'd', 2), 1);
  EXPECT_EQ(TV_MenuKeyCheck(app, kBar, 'z', 0x10), 0) << "command-key entries are the host's";
  EXPECT_EQ(TV_MenuKeyCheck(app, kBar, 'q', 0), 0);
  // Each successful check has put one message in the queue. The loop is marked as running and the
  // queue is emptied by hand, which delivers the two in the order of the checks; the failed checks
  // add none.
  app->flags |= APPFLAG_LOOPRUNNING;
  sendpostedmsg(app);
  EXPECT_EQ(menuValues(), (std::vector<uintptr_t>{uintptr_t{202} << 16, uintptr_t{203} << 16 | 2}))
      << "posted, not sent";
}

TEST_F(MenuTest, AFunctionKeyItemShowsItsNameAndHasNoCharacterKey) {
  WindowHandle *window = document();
  ASSERT_EQ(TV_AddMenuItem(app, kBar, 500, "Help", 0, MENUKEY_F(1), 0, 501), 1);
  ASSERT_EQ(TV_AddMenuItem(app, kBar, 500, "Far", 0, MENUKEY_F(16), 0, 502), 1);
  EXPECT_EQ(driver::ShownMenuKey(hostOf(window), menuOf(500), 0), "F1");
  EXPECT_EQ(driver::ShownMenuKey(hostOf(window), menuOf(500), 1), "") << "F16 shows nothing";
  // Taking the keyboard from the document window and giving it back sets the plain keys anew. The
  // function key must come through this unchanged: its name is still shown, yet the host does not
  // serve it, which leaves it to TV_MenuKeyCheck.
  enabledocwindow(app, 0);
  enabledocwindow(app, 1);
  EXPECT_FALSE(host::MenuItemKey(menuOf(500), 0).served);
  EXPECT_EQ(driver::ShownMenuKey(hostOf(window), menuOf(500), 0), "F1");
  EXPECT_EQ(TV_MenuKeyCheck(app, kBar, MENUKEY_F(1), 0), 1) << "served by the key check";
}

TEST_F(MenuTest, PlainKeysActOnlyWhileADocumentWindowHasTheKeyboard) {
  enabledocwindow(app, 0);
  // A key of 0 means that the host has none for the entry. Plain D on Delete is withdrawn so that
  // it does not act outside a document window, while Ctrl+D on Copy at index 3 remains.
  EXPECT_EQ(host::MenuItemKey(menuOf(200), 1).key, 0u);
  EXPECT_EQ(host::MenuItemKey(menuOf(200), 3).key, static_cast<uint32_t>('D')) << "command keys stay";
  enabledocwindow(app, 1);
  EXPECT_EQ(host::MenuItemKey(menuOf(200), 1).key, static_cast<uint32_t>('D'));
  EXPECT_EQ(host::MenuItemKey(menuOf(200), 2).qualifiers, host::kQualShift);
}

// ------------------------------------------------------------ commands

TEST_F(MenuTest, AboutAndPreferencesReportTheirIds) {
  WindowHandle *window = document();
  driver::MenuState state;
  // The application menu is built by the library and not from the resource. About stands at index
  // 0 and Preferences at index 2, and a pick of either reports the id from SetUp in the same form
  // as any other item.
  ASSERT_TRUE(driver::ReadMenu(static_cast<host::Menu *>(bar()->appmenu), state));
  ASSERT_EQ(state.items.size(), 3u);
  EXPECT_EQ(state.items[0].text, "About MenuTest\u2026");
  EXPECT_FALSE(state.items[2].flags & host::kMenuItemDisabled) << "the application names a Preferences id";
  ASSERT_TRUE(pick(window, static_cast<host::Menu *>(bar()->appmenu), 0));
  ASSERT_TRUE(pick(window, static_cast<host::Menu *>(bar()->appmenu), 2));
  EXPECT_EQ(menuValues(), (std::vector<uintptr_t>{uintptr_t{kAbout} << 16, uintptr_t{kPrefs} << 16}));
}

TEST_F(MenuTest, APickWhileTheCheckMarkChangesIsIgnored) {
  WindowHandle *window = document();
  void *menu = nullptr;
  int32_t position = 0;
  MenuItem *mark = find_menu_item(app, kBar, 200, 205, MENU_NONE, &menu, &position);
  // The flag marks an item whose check mark is being changed. The host still takes the choice, so
  // pick returns true, but no message may reach the application until the flag is cleared.
  mark->flags |= MENUFLAG_CHANGING;
  ASSERT_TRUE(pick(window, menuOf(200), 4));
  EXPECT_TRUE(menuValues().empty());
  mark->flags &= static_cast<uint16_t>(~MENUFLAG_CHANGING);
  ASSERT_TRUE(pick(window, menuOf(200), 4));
  EXPECT_EQ(menuValues(), std::vector<uintptr_t>{uintptr_t{205} << 16});
}

// ------------------------------------------------------------ the font menu

TEST_F(MenuTest, TheFontMenuFollowsTheFontList) {
  setFonts({"Alpha", "Beta", "Gamma"});
  // Font entries get ids from 60000 upwards in list order. A new list replaces the old entries and
  // counts from 60000 again, so the shorter second list leaves no 60002 behind.
  EXPECT_EQ(fontIds(), (std::vector<uint16_t>{60000, 60001, 60002}));
  setFonts({"Delta", "Epsilon"});
  EXPECT_EQ(fontIds(), (std::vector<uint16_t>{60000, 60001}));
}

TEST_F(MenuTest, PickingAFontReportsTheFontItemAndRemembersTheFont) {
  WindowHandle *window = document();
  setFonts({"Alpha", "Beta", "Gamma"});
  // Starts with text in it, to show that the call empties the buffer even when no font has been
  // picked and it returns null.
  char name[MENU_FONTNAMESIZE] = "junk";
  EXPECT_EQ(TV_GetFontMenuName(app, name), nullptr);
  EXPECT_STREQ(name, "");
  void *menu = nullptr;
  int32_t position = 0;
  MenuItem *fonts = find_menu_item(app, kBar, 400, 401, MENU_NONE, &menu, &position);
  ASSERT_TRUE(pick(window, static_cast<host::Menu *>(fonts->submenu), 2));
  // The message carries the font item's id, 401, and not 60002, the entry's own. The application
  // learns which font it was from TV_GetFontMenuName, which returns the end of the copied name:
  // "Gamma" has five letters, hence name + 5.
  EXPECT_EQ(menuValues(), std::vector<uintptr_t>{uintptr_t{401} << 16});
  EXPECT_EQ(TV_GetFontMenuName(app, name), name + 5);
  EXPECT_STREQ(name, "Gamma");
  setFonts({"Alpha", "Beta", "Gamma"});
  EXPECT_EQ(TV_GetFontMenuName(app, name), nullptr) << "a rebuild forgets the pick";
  EXPECT_STREQ(name, "");
}

TEST_F(MenuTest, CheckingAFontMovesTheMark) {
  setFonts({"Alpha", "Beta", "Gamma"});
  void *menu = nullptr;
  int32_t position = 0;
  auto *fonts = static_cast<host::Menu *>(find_menu_item(app, kBar, 400, 401, MENU_NONE, &menu, &position)->submenu);
  // The name is compared without regard to case, so "bETA" marks Beta at index 1.
  EXPECT_EQ(TV_CheckFontMenuItem(app, "bETA"), 1);
  EXPECT_TRUE(flagsAt(fonts, 1) & host::kMenuItemChecked);
  EXPECT_EQ(TV_CheckFontMenuItem(app, "Nothing"), 0);
  EXPECT_FALSE(flagsAt(fonts, 1) & host::kMenuItemChecked) << "the old mark is cleared all the same";
}

TEST_F(MenuTest, AtMostTwoThousandFontsAreListed) {
  std::vector<std::string> names;
  // Three more than the limit. Ids run from 60000 to 60000 + 2000 - 1 = 61999, and the last three
  // fonts get no entry.
  for (int i = 0; i < 2003; ++i) names.push_back("Font " + std::to_string(i));
  std::vector<const char *> pointers;
  for (const std::string &n : names) pointers.push_back(n.c_str());
  setFonts(pointers);
  const std::vector<uint16_t> ids = fontIds();
  ASSERT_EQ(ids.size(), 2000u);
  EXPECT_EQ(ids.back(), 61999);
}

TEST_F(MenuTest, ALongFontNameIsCutAfterAWholeCharacter) {
  WindowHandle *window = document();
  const std::string longName = std::string(254, 'f') + "\u00e9";  // the two-byte letter does not fit
  setFonts({longName.c_str()});
  void *menu = nullptr;
  int32_t position = 0;
  MenuItem *fonts = find_menu_item(app, kBar, 400, 401, MENU_NONE, &menu, &position);
  ASSERT_TRUE(pick(window, static_cast<host::Menu *>(fonts->submenu), 0));
  // Larger than the library needs and filled with 'z', so the comparison holds only if the call
  // writes its own terminator right after the last whole character.
  char name[MENU_FONTNAMESIZE + 8];
  std::fill(std::begin(name), std::end(name), 'z');
  ASSERT_NE(TV_GetFontMenuName(app, name), nullptr);
  EXPECT_EQ(std::string(name), std::string(254, 'f'));
}

// ------------------------------------------------------------ key text

TEST_F(MenuTest, KeyEquivalentText) {
  struct Case {
    const char *label;
    int32_t key;
    uint32_t modifiers;
    const char *text;
  } cases[] = {{"Save_As", 'S', 0x20, "Save&As\tCtrl+S"},
               {"Go", MENUKEY_F(5), 0x03, "Go\tAlt+Shift+F5"},
               {"R&D", 0, 0, "R&&D"},
               {"Plain", 'x', 0, "Plain\tX"}};
  char buffer[MENU_KBETEXTSIZE];
  for (const Case &c : cases) {
    EXPECT_EQ(add_kbe_to_menu_text(buffer, c.label, c.key, c.modifiers), 1);
    EXPECT_STREQ(buffer, c.text) << c.label;
  }
  const std::string longLabel = std::string(600, '&');
  add_kbe_to_menu_text(buffer, longLabel.c_str(), 'S', 0x20);
  // Each ampersand is doubled, so 504 of them are 252 whole pairs; a split pair would mark an
  // access letter. With the seven characters of the tab and "Ctrl+S" the text is 511 bytes long.
  EXPECT_EQ(std::string(buffer), std::string(504, '&') + "\tCtrl+S") << "the label gives way, the key stays";
}

// ------------------------------------------------------------ context menus

TEST_F(MenuTest, AContextChoiceIsAPickOfTheBarsEntry) {
  // Gives the bar an entry with the id of the first context item. The labels differ, so the match
  // can come from the id alone.
  ASSERT_EQ(TV_AddMenuItem(app, kBar, 500, "Same", 0, 0, 0, 130), 1);
  ContextMenu *context = TV_CreateContextMenu(app, 3000);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(texts(static_cast<host::Menu *>(context->menu)),
            (std::vector<std::string>{"Same as New", "Elsewhere", "Third"}));
  // Static because the answerer is a plain function that captures nothing; the test sets the
  // answer before each opening. 0 stands for the first entry, 130, and 1 for the second, 131.
  static int32_t choice;
  driver::SetMenuAnswerer([](host::Menu *, void *) { return choice; }, nullptr);
  WinMsg message{};
  message.type = WINMSG_BUTTON2DOWN;
  choice = 0;
  TV_StartContextMenu(context, &message);
  choice = 1;
  TV_StartContextMenu(context, &message);
  EXPECT_EQ(menuValues(), std::vector<uintptr_t>{uintptr_t{130} << 16}) << "131 is no entry of the bar";
  message.type = WINMSG_KEY;
  choice = 0;
  TV_StartContextMenu(context, &message);
  EXPECT_EQ(menuValues().size(), 1u) << "a key message opens nothing";
  TV_FreeContextMenu(context);
  EXPECT_EQ(TV_CreateContextMenu(app, 4444), nullptr);
}

TEST_F(MenuTest, ContextEntriesAreCheckedAndDisabledByTheirPlace) {
  ContextMenu *context = TV_CreateContextMenu(app, 3000);
  ASSERT_NE(context, nullptr);
  auto *menu = static_cast<host::Menu *>(context->menu);
  EXPECT_EQ(TV_CheckContextMenuItem(context, 132, 1), 1);
  EXPECT_TRUE(flagsAt(menu, 2) & host::kMenuItemChecked);
  EXPECT_EQ(TV_DisableContextMenuItem(context, 131, 1), 1);
  EXPECT_TRUE(flagsAt(menu, 1) & host::kMenuItemDisabled);
  EXPECT_EQ(TV_CheckContextMenuItem(context, 999, 1), 0);
  EXPECT_EQ(TV_DisableContextMenuItem(nullptr, 131, 1), 0);
  void *found = nullptr;
  int32_t position = -1;
  EXPECT_EQ(find_context_menu_item(context->entries, 1, &found, &position)->id, 1) << "a title is found too";
  EXPECT_EQ(position, 0) << "titles are shown in no menu";
  // The entry list counts the title, so 132 is at position 3 after 130 and 131. The host menu
  // leaves the title out and counts from 0, which is why the same entry was read at index 2 above.
  EXPECT_EQ(find_context_menu_item(context->entries, 132, &found, &position)->id, 132);
  EXPECT_EQ(position, 3);
  TV_FreeContextMenu(context);
  TV_FreeContextMenu(nullptr);
}

TEST_F(MenuTest, TheContextMenuKeySendsTheRightButtonsPress) {
  WindowHandle *window = document();
  driver::PressContextMenuKey(hostOf(window));
  driver::RunUntilIdle();
  ASSERT_EQ(windowMessages.size() > 0, true);
  bool found = false;
  // Other messages may reach the window as well, so the whole record is searched for a
  // right-button press whose data is 1.
  for (const Received &m : windowMessages) found |= m.type == WINMSG_BUTTON2DOWN && m.value == 1;
  EXPECT_TRUE(found);
}

// ------------------------------------------------------------ tool bars

class ToolBarTest : public MenuTest {
 protected:
  // Source nodes: the label as name, the icon, the command as user data and
  // the help text as user bytes.
  void *source(const char *label, uint32_t icon, uint32_t command, const char *help) {
    // The node is made with room for the help text and its terminator, and the node pointer
    // addresses those user bytes, so the text is copied straight to it. An empty text still takes
    // one byte.
    const size_t size = std::strlen(help) + 1;
    NodeRecord record[3] = {};
    size_t n = 0;
    // Label and icon are both optional and fill the array from the front. At most two of the three
    // zeroed records are used, so a zeroed one follows them. With neither, the node stands for a
    // separator.
    if (label) record[n++] = {NRTYPE_TEXT, 0, NRALIGN_LEFT, 0, 0, 0, reinterpret_cast<uintptr_t>(label)};
    if (icon) record[n++] = {NRTYPE_ICON, 0, NRALIGN_CENTER, 0, 0, 0, icon};
    void *node = TV_CreateNode(app, static_cast<uint32_t>(size), NODEATTR_Record, record, NODEATTR_UserData,
                               uintptr_t{command}, TAG_END);
    std::memcpy(node, help, size);
    TV_AddNodeTail(sources, node);
    return node;
  }

  void SetUp() override {
    MenuTest::SetUp();
    sources = TV_CreateList(app, TAG_END);
  }

  // The nodes are taken out and freed one by one, then the list, all before the base class cleans
  // up the application they were made with.
  void TearDown() override {
    while (void *node = TV_RemoveNodeHead(sources)) TV_FreeNode(node);
    TV_FreeList(sources);
    MenuTest::TearDown();
  }

  List *sources = nullptr;
};

TEST_F(ToolBarTest, ItemIdentifiers) {
  ToolBarRecord *toolbar = TV_CreateToolBar(app);
  ASSERT_NE(toolbar, nullptr);
  EXPECT_STREQ(toolbar->identifier, "org.talvenor.MenuTest7.toolbar1");
  source("Open", 0x100, 1, "");
  source(nullptr, 0x1F2, 2, "");
  source(nullptr, 0x1F3, 3, "Prints");
  TV_SetToolBarAttr(toolbar, TOOLBARATTR_Items, sources, TAG_END);
  // A short identifier keeps the expected strings simple. Each item's identifier is this text, a
  // dot, and the label; without a label the help text is used, and without that the icon number in
  // hexadecimal, so 0x1F2 gives "T.1F2".
  std::strcpy(toolbar->identifier, "T");
  std::vector<std::string> identifiers;
  char buffer[TOOLBAR_IDSIZE];
  for (void *node = TV_FirstNode(toolbar->allowed); node; node = TV_NextNode(node)) {
    talvenor::app::toolItemIdentifier(toolbar, static_cast<ToolBarItem *>(node), buffer);
    identifiers.push_back(buffer);
  }
  EXPECT_EQ(identifiers, (std::vector<std::string>{"T.Open", "T.1F2", "T.Prints"}));
}

TEST_F(ToolBarTest, AClickReachesTheApplicationAndHidingHidesEverywhere) {
  WindowHandle *first = document();
  ToolBarRecord *toolbar = TV_CreateToolBar(app);
  ASSERT_NE(toolbar, nullptr);
  source("Open", 0x100, 7, "Opens");
  source(nullptr, 0, 0, "");
  source("Save", 0x101, 8, "");
  TV_SetToolBarAttr(toolbar, TOOLBARATTR_Items, sources, TOOLBARATTR_Visible, 1, TAG_END);
  driver::ToolBarState state;
  ASSERT_TRUE(driver::ReadToolBar(hostOf(first), state));
  EXPECT_TRUE(state.shown);
  EXPECT_EQ(state.labels, (std::vector<std::string>{"Open", "", "Save"})) << "no icon: a separator";
  // Positions count the separator, so 2 is Save, and the message must carry its command, 8.
  ASSERT_TRUE(driver::ClickToolItem(hostOf(first), 2));
  driver::RunUntilIdle();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].type, APPMSG_TOOLBAR);
  EXPECT_EQ(received[0].toolId, 8);

  WindowHandle *second = document();
  ASSERT_TRUE(driver::ReadToolBar(hostOf(second), state));
  EXPECT_TRUE(state.shown) << "a later window shows it too";
  // Visibility belongs to the tool bar and not to one window: a single call hides it in both
  // windows that show it.
  TV_SetToolBarAttr(toolbar, TOOLBARATTR_Visible, 0, TAG_END);
  EXPECT_EQ(TV_GetToolBarAttr(toolbar, TOOLBARATTR_Visible), 0u);
  for (WindowHandle *window : {first, second}) {
    ASSERT_TRUE(driver::ReadToolBar(hostOf(window), state));
    EXPECT_FALSE(state.shown);
  }
  WindowHandle *third = document();
  ASSERT_TRUE(driver::ReadToolBar(hostOf(third), state));
  // The third window is still given the bar although it is hidden, so the bar is attached there
  // and merely not shown.
  EXPECT_EQ(state.bar, static_cast<host::ToolBar *>(toolbar->hosttoolbar));
  EXPECT_FALSE(state.shown) << "and a window made afterwards starts without it";
}

TEST_F(ToolBarTest, ItemStatesAreKeptByCommand) {
  WindowHandle *window = document();
  ToolBarRecord *toolbar = TV_CreateToolBar(app);
  source("Open", 0x100, 7, "");
  TV_SetToolBarAttr(toolbar, TOOLBARATTR_Items, sources, TOOLBARATTR_Visible, 1, TOOLBARATTR_DisplayMode, 3, TAG_END);
  EXPECT_EQ(TV_GetToolBarAttr(toolbar, TOOLBARATTR_DisplayMode), 3u);
  // An attribute the tool bar does not know reads as 0.
  EXPECT_EQ(TV_GetToolBarAttr(toolbar, 0x80000099), 0u);
  TV_SetToolItemAttr(toolbar, 7, TOOLITEMATTR_Disabled, 1, TAG_END);
  EXPECT_EQ(TV_GetToolItemAttr(toolbar, 7, TOOLITEMATTR_Disabled), 1u);
  EXPECT_FALSE(driver::ClickToolItem(hostOf(window), 0)) << "a disabled item takes no click";
  TV_SetToolItemAttr(toolbar, 7, TOOLITEMATTR_Selected, 1, TAG_END);
  EXPECT_EQ(TV_GetToolItemAttr(toolbar, 7, TOOLITEMATTR_Selected), 1u);
  // No item has command 99. Setting its state does nothing, and reading it gives 0 instead of a
  // state left over from the call.
  TV_SetToolItemAttr(toolbar, 99, TOOLITEMATTR_Disabled, 1, TAG_END);
  EXPECT_EQ(TV_GetToolItemAttr(toolbar, 99, TOOLITEMATTR_Disabled), 0u);
  TV_FreeToolBar(toolbar);
  driver::ToolBarState state;
  // Freeing the tool bar also takes it off the open window, which stays usable and reports no bar.
  ASSERT_TRUE(driver::ReadToolBar(hostOf(window), state));
  EXPECT_EQ(state.bar, nullptr);
  TV_FreeToolBar(nullptr);
}

}  // namespace
