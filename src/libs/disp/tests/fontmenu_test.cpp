// The item lists of font controls by view and grouping, the current font
// with its extra item, the choices a control reports, and the plain name
// lists of the catalogue.
#include <gtest/gtest.h>

#include "fontcollection_fixture.h"
#include "window_fixture.h"

namespace fonttest {
namespace {

// Source of the requester the tests open: number 1, with a popup as control 5 and a list as
// control 6. The fixture's helpers default to control 5, so a test on the list has to pass 6.
constexpr char kRequesters[] = R"(
REQUESTER #1 L:Fonts NOCENTER
VBOX
 FONTPOPUP #5 L:Font
 FONTLIST #6 W#10 H#4
END
)";

// A copy of an item's name and id. The defaulted equality lets a test compare whole menus as
// vectors, in which a separator reads as an empty name with id 0.
struct ItemValue {
  std::string name;
  uint32_t id;
  bool operator==(const ItemValue &) const = default;
};

// googletest finds this by the argument's namespace, so it must stay beside ItemValue. A failed
// comparison then prints None#1 instead of raw bytes.
std::ostream &operator<<(std::ostream &out, const ItemValue &item) { return out << item.name << "#" << item.id; }

// Unchecked cast: the node must come from an item list, not from a plain name list.
TVD_FontMenuItem *asItem(void *node) { return static_cast<TVD_FontMenuItem *>(node); }

std::string nameOf(void *node) {
  const char *name = reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name));
  return name ? name : "";
}

// Copies one level of a menu, so a submenu needs a call of its own. A null list gives an empty
// vector.
std::vector<ItemValue> itemsOf(List *items) {
  std::vector<ItemValue> values;
  for (void *node = items ? TV_FirstNode(items) : nullptr; node; node = TV_NextNode(node))
    values.push_back({nameOf(node), asItem(node)->id});
  return values;
}

// Exact, case-sensitive match on one level, where the first hit wins. To reach a style, look up
// the family title first and then search its submenu.
TVD_FontMenuItem *itemNamed(List *items, const std::string &name) {
  for (void *node = items ? TV_FirstNode(items) : nullptr; node; node = TV_NextNode(node))
    if (nameOf(node) == name) return asItem(node);
  return nullptr;
}

// Reads an attribute as a yes or no. In these tests Flag1 stands for a disabled item, Flag4 for a
// checked one and Flag16 for one that can carry a check mark.
bool flag(void *node, uint32_t tag) { return TV_GetNodeAttr(node, tag) != 0; }

// Gives each test a display with one open requester. A test fills a control with TVD_SetFontList,
// changes it by setting a view or a font or by calling itemselect_callback as a user's choice
// would, and then reads the result back through items(), fonts() and controlText().
class FontMenuTest : public FontCollectionTest {
 protected:
  void SetUp() override {
    FontCollectionTest::SetUp();
    ASSERT_NE(windows.open(app), nullptr);
    // Controls measure their texts by a fixed metric, not the system's fonts.
    talvenor::host::test::SetTextMetric(7, 16);
    // The file has to be on disk before the next line opens it by its path.
    writeFile(scratch / "Fonts.rsc", kRequesters);
    resources = RSRC_CreateRsrcHandle(app, (scratch / "Fonts.rsc").c_str());
    ASSERT_NE(resources, nullptr);
    requester = TV_CreateRequesterRH(app, resources, 1);
    ASSERT_NE(requester, nullptr);
  }
  // Undoes SetUp from the inside out: the item lists leave both controls while the requester still
  // exists, then the requester goes, then the resources it was built from, and the base fixture
  // comes last. Both controls are cleared even when a test filled just one.
  void TearDown() override {
    TVD_ClearFontList(display, requester, 5);
    TVD_ClearFontList(display, requester, 6);
    TV_FreeRequester(requester);
    RSRC_DestroyRsrcHandle(resources);
    windows.close();
    talvenor::host::test::SetTextMetric(0, 0);
    FontCollectionTest::TearDown();
  }

  // Looks through the display's records by control id alone, without comparing the requester,
  // which is enough while a test has a single requester open. Returns null for a control that was
  // never filled.
  TVD_FontListControl *record(uint16_t control = 5) const {
    for (void *node = TV_FirstNode(display->fontlistcontrols); node; node = TV_NextNode(node)) {
      auto *r = static_cast<TVD_FontListControl *>(node);
      if (r->controlid == control) return r;
    }
    return nullptr;
  }

  // Null both when the control has no record and when its list has been cleared. itemsOf and
  // itemNamed accept that null.
  List *items(uint16_t control = 5) const { return record(control) ? record(control)->items : nullptr; }

  // The font items, after the option items and separators.
  std::vector<ItemValue> fonts(uint16_t control = 5) const {
    // Keeps ids from TVD_FONTITEM_FONT upwards, which drops the options, the separators and also
    // the extra item for an unknown font, whose id is 3. A family with a submenu counts as one
    // entry here, not as its number of styles.
    std::vector<ItemValue> values;
    for (const ItemValue &item : itemsOf(items(control)))
      if (item.id >= TVD_FONTITEM_FONT) values.push_back(item);
    return values;
  }

  std::string controlText(uint16_t control = 5) const {
    const char *text = reinterpret_cast<const char *>(TV_GetReqObjAttr(requester, control, CTRLATTR_String));
    return text ? text : "";
  }

  // Faces of `count` families of their own, the k-th used k times on day k.
  void usedFaces(int count) {
    // k is also the day in January, so count must not go above 31. Numbering the names from 101
    // keeps them at three digits, so their alphabetical order is their numeric order.
    for (int k = 1; k <= count; ++k) {
      const std::string family = "Family " + std::to_string(100 + k);
      TVD_FontEntry *entry = handMade(family.c_str(), (family + " Regular").c_str(), 80);
      entry->usecount = static_cast<uint64_t>(k);
      entry->lastusedate = packDate(2020, 1, static_cast<uint32_t>(k));
    }
    // One face without a use count or date, so that a test can tell whether a usage view leaves it
    // out.
    handMade("Unused", "Unused Regular", 80);
    fontentry_update(display);
  }

  TestWindows windows;
  RsrcHandle *resources = nullptr;
  WindowHandle *requester = nullptr;
};

// ------------------------------------------------------------------ building

TEST_F(FontMenuTest, TheFullMenuHasItsSubmenusThenTheOptionsThenTheFonts) {
  REQUIRE_FOLDER(kDejaVu);
  addFolder(kDejaVu);
  AddCollection(display, "Work");
  TVD_SetFontList(display, requester, 5, TVD_FONTLIST_NONE | TVD_FONTLIST_MIXED);
  const std::vector<ItemValue> top = itemsOf(items());
  ASSERT_GE(top.size(), 7u);
  // Six rows come before the fonts: two submenu titles, a separator, the two options asked for by
  // the flags, and another separator.
  EXPECT_EQ(std::vector<ItemValue>(top.begin(), top.begin() + 6),
            (std::vector<ItemValue>{{"Show", 0}, {"Grouping", 0}, {"", 0}, {"None", 1}, {"Mixed", 2}, {"", 0}}));
  TVD_FontMenuItem *view = asItem(TV_FirstNode(items()));
  // A view's id is 20 plus its number. Collections count from 30 by position, and Favorites holds
  // position 0, so Work at position 1 gets 31. Favorites itself is listed once, under its fixed id
  // 21.
  EXPECT_EQ(itemsOf(view->submenu), (std::vector<ItemValue>{{"All fonts", 20},
                                                            {"Favorites", 21},
                                                            {"Recently used", 22},
                                                            {"Most used", 23},
                                                            {"Work", 31},
                                                            {"", 0},
                                                            {"New collection…", 28},
                                                            {"Edit collection…", 29}}));
  void *all = TV_FirstNode(view->submenu);
  EXPECT_TRUE(flag(all, NODEATTR_Flag4)) << "the view in force is checked";
  EXPECT_TRUE(flag(all, NODEATTR_Flag16));
  EXPECT_TRUE(flag(TV_LastNode(view->submenu), NODEATTR_Flag1)) << "no collection to edit in view 0";
  TVD_FontMenuItem *grouping = asItem(TV_NextNode(view));
  EXPECT_EQ(itemsOf(grouping->submenu), (std::vector<ItemValue>{{"Every face", 10}, {"Families with styles", 11}}));
  // With no TVD_FONTLIST_PLAIN flag, grouping by families is in force from the start, and it is
  // the last item of this submenu.
  EXPECT_TRUE(flag(TV_LastNode(grouping->submenu), NODEATTR_Flag4));
  EXPECT_TRUE(flag(TV_FindNodePos(items(), 2), NODEATTR_Flag1)) << "separators are disabled";
}

TEST_F(FontMenuTest, FamiliesWithStylesShowALoneFaceAsItself) {
  REQUIRE_FOLDER(kDejaVu);
  addFolder(kDejaVu);
  TVD_SetFontList(display, requester, 5, 0);
  // The item carries the face's own name. The family name, looked up below, must not appear as a
  // title over a single style.
  TVD_FontMenuItem *math = itemNamed(items(), "DejaVuMathTeXGyre-Regular");
  ASSERT_NE(math, nullptr) << "a lone face is an item of its own";
  EXPECT_EQ(math->submenu, nullptr);
  EXPECT_EQ(itemNamed(items(), "DejaVu Math TeX Gyre"), nullptr);
  TVD_FontMenuItem *sans = itemNamed(items(), "DejaVu Sans");
  ASSERT_NE(sans, nullptr);
  ASSERT_NE(sans->submenu, nullptr);
  EXPECT_FALSE(flag(sans, NODEATTR_Flag16)) << "a submenu title takes no check mark";
  EXPECT_EQ(TV_CountNodes(sans->submenu), 9);
  const std::vector<ItemValue> styles = itemsOf(sans->submenu);
  EXPECT_EQ(styles.front().name, "Condensed") << "narrowest first, then lightest";
  for (void *style = TV_FirstNode(sans->submenu); style; style = TV_NextNode(style)) {
    EXPECT_EQ(asItem(style)->entry->family, std::string("DejaVu Sans"));
    EXPECT_TRUE(flag(style, NODEATTR_Flag16));
  }
  // Numbered in the order made: the family item, then its styles.
  std::vector<uint32_t> ids;
  // Visits a title before its submenu, which is the order in which ids are handed out. A lone face
  // might take 1000, the next family title 1001 and its four styles 1002 to 1005.
  for (void *node = TV_FirstNode(items()); node; node = TV_NextNode(node)) {
    if (asItem(node)->id < TVD_FONTITEM_FONT) continue;
    ids.push_back(asItem(node)->id);
    for (void *style = asItem(node)->submenu ? TV_FirstNode(asItem(node)->submenu) : nullptr; style;
         style = TV_NextNode(style))
      ids.push_back(asItem(style)->id);
  }
  EXPECT_EQ(ids.size(), 25u) << "three families with 21 styles, and the lone face";
  EXPECT_EQ(ids.front(), 1000u);
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
}

TEST_F(FontMenuTest, APlainListHasOneItemPerFaceInTheCataloguesOrder) {
  REQUIRE_FOLDER(kDejaVu);
  addFolder(kDejaVu);
  TVD_SetFontList(display, requester, 6, TVD_FONTLIST_PLAIN | TVD_FONTLIST_NONE);
  // The plain form has no Show or Grouping rows, so the list opens with the None option and its
  // separator. The rest of the expectation is built from the catalogue itself, with ids rising by
  // one per face.
  std::vector<ItemValue> expected = {{"None", 1}, {"", 0}};
  uint32_t id = TVD_FONTITEM_FONT;
  for (const std::string &name : namesOf(display->fonts)) expected.push_back({name, id++});
  EXPECT_EQ(itemsOf(items(6)), expected);
  EXPECT_EQ(record(6)->menukind, 21);
}

TEST_F(FontMenuTest, TheMostUsedViewKeepsTwentyFiveUsedFontsMostUsedFirst) {
  // Use counts run from 1 to 30 and the view stops at 25 fonts, so counts 30 down to 6 remain:
  // Family 130 comes first and Family 106 last.
  usedFaces(30);
  TVD_SetFontList(display, requester, 5, TVD_FONTLIST_PLAIN);
  ASSERT_NE(tvd_SetFontListView(display, requester, 5, TVD_FONTVIEW_MOSTUSED), nullptr);
  const std::vector<ItemValue> most = fonts();
  ASSERT_EQ(most.size(), 25u);
  EXPECT_EQ(most.front().name, "Family 130 Regular");
  EXPECT_EQ(most.back().name, "Family 106 Regular");
  for (const ItemValue &item : most) EXPECT_NE(item.name, "Unused Regular");

  tvd_SetFontListView(display, requester, 5, TVD_FONTVIEW_RECENT);
  // The date is written straight into the entry, so the items already built still follow the old
  // order until TVD_UpdateFontList rebuilds them. Family 103 moves from 3 January 2020 to 2021 and
  // so passes Family 130, used on 30 January 2020.
  entry("Family 103 Regular")->lastusedate = packDate(2021, 1, 1);
  TVD_UpdateFontList(display, requester, 5);
  EXPECT_EQ(fonts().front().name, "Family 103 Regular") << "the latest use first";
  EXPECT_EQ(fonts()[1].name, "Family 130 Regular");
  // Without a requester there is no control to change, and the call answers null.
  EXPECT_EQ(tvd_SetFontListView(display, nullptr, 5, 0), nullptr);
}

// A family is ranked by its most used face in the most-used view.
TEST_F(FontMenuTest, AFamilyMovesToItsMostUsedFace) {
  usedFaces(3);
  // The regular faces have counts 1, 2 and 3, which alone would put Family 101 last. Its bold face
  // with 50 lifts the whole family to the front and becomes the entry behind the title.
  handMade("Family 101", "Family 101 Bold", 200)->usecount = 50;
  fontentry_update(display);
  TVD_SetFontList(display, requester, 5, 0);
  tvd_SetFontListView(display, requester, 5, TVD_FONTVIEW_MOSTUSED);
  const std::vector<ItemValue> most = fonts();
  ASSERT_EQ(most.size(), 3u);
  EXPECT_EQ(most[0].name, "Family 101");
  EXPECT_EQ(itemNamed(items(), "Family 101")->entry->name, std::string("Family 101 Bold"));
}

TEST_F(FontMenuTest, ACollectionViewKeepsItsMembersAndFavoritesMissingShowsAll) {
  REQUIRE_FOLDER(kDejaVu);
  addFolder(kDejaVu);
  TVD_FontCollection *favorites = collection("Favorites");
  // The last argument tells what the name means: 2 takes a whole family, 1 a single face. It
  // matters here because DejaVu Serif is both a family and a face.
  AddMemberToCollection(favorites, "DejaVu Serif", 2);
  AddMemberToCollection(favorites, "DejaVu Sans Bold", 1);
  TVD_SetFontList(display, requester, 5, TVD_FONTLIST_PLAIN);
  tvd_SetFontListView(display, requester, 5, TVD_FONTVIEW_FAVORITES);
  std::vector<std::string> names;
  for (const ItemValue &item : fonts()) names.push_back(item.name);
  // One sans face plus the eight of the serif family make nine. The sans face leads although it
  // was added second, so the order of adding does not decide the order shown.
  EXPECT_EQ(names, (std::vector<std::string>{"DejaVu Sans Bold", "DejaVu Serif Condensed",
                                             "DejaVu Serif Condensed Italic", "DejaVu Serif Condensed Bold",
                                             "DejaVu Serif Condensed Bold Italic", "DejaVu Serif",
                                             "DejaVu Serif Italic", "DejaVu Serif Bold", "DejaVu Serif Bold Italic"}));
  tvd_SetFontListView(display, requester, 5, TVD_FONTVIEW_COLLECTION + 0);
  EXPECT_EQ(fonts().size(), names.size()) << "Favorites counts as the collection at position 0";
  RemoveCollection(favorites);
  tvd_SetFontListView(display, requester, 5, TVD_FONTVIEW_FAVORITES);
  // All 22 faces are back: a missing Favorites collection falls back to the whole catalogue,
  // whereas a collection that exists but has no members shows an empty view.
  EXPECT_EQ(fonts().size(), 22u);
}

// ------------------------------------------------------------------ current font

TEST_F(FontMenuTest, AFontTheCatalogueLacksShowsAsTheExtraItemUntilAKnownOneIsSet) {
  REQUIRE_FOLDER(kDejaVu);
  addFolder(kDejaVu);
  TVD_SetFontList(display, requester, 5, 0);
  TVD_SetCurrentFont(display, requester, 5, "Missing Font");
  const std::vector<ItemValue> top = itemsOf(items());
  ASSERT_GE(top.size(), 6u);
  // Positions 0 to 2 hold Show, Grouping and their separator. No options were asked for, so the
  // extra item needs a separator of its own before the first font at position 5.
  EXPECT_EQ(top[3], (ItemValue{"Missing Font", 3}));
  EXPECT_EQ(top[4], (ItemValue{"", 0})) << "a font separator made for it";
  EXPECT_EQ(top[5].id, 1000u);
  EXPECT_EQ(controlText(), "Missing Font");
  EXPECT_EQ(TV_GetReqObjAttr(requester, 5, CTRLATTR_Current), 3u);

  // The lookup ignores case, and finding the font is what removes the extra item.
  TVD_SetCurrentFont(display, requester, 5, "dejavu sans bold");
  const std::vector<ItemValue> after = itemsOf(items());
  EXPECT_EQ(after[3].id, 1000u) << "the extra item and its separator are gone";
  EXPECT_EQ(after.size(), top.size() - 2);
  EXPECT_EQ(controlText(), "DejaVu Sans Bold") << "the catalogue's form of the name";
  char name[TVD_FONTTEXT_SIZE] = "";
  EXPECT_EQ(TVD_GetCurrentFont(display, requester, 5, name), 1);
  EXPECT_STREQ(name, "DejaVu Sans Bold");
  const auto shown = static_cast<uint32_t>(TV_GetReqObjAttr(requester, 5, CTRLATTR_Current));
  // The control's current id is that of the style inside the submenu, not that of the family title
  // above it.
  EXPECT_EQ(itemNamed(itemNamed(items(), "DejaVu Sans")->submenu, "Bold")->id, shown);
}

TEST_F(FontMenuTest, TheExtraItemSitsAboveTheFontSeparatorOfTheOptions) {
  REQUIRE_FOLDER(kDejaVu);
  addFolder(kDejaVu);
  TVD_SetFontList(display, requester, 5, TVD_FONTLIST_PLAIN | TVD_FONTLIST_NONE);
  TVD_SetCurrentFont(display, requester, 5, "Missing Font");
  std::vector<ItemValue> top = itemsOf(items());
  top.resize(4);
  // The None option already brought a separator, so the extra item goes in front of it and no
  // second one is made.
  EXPECT_EQ(top,
            (std::vector<ItemValue>{{"None", 1}, {"Missing Font", 3}, {"", 0}, {"DejaVuMathTeXGyre-Regular", 1000}}));
  // A second unknown font takes over the same place instead of adding another row.
  TVD_SetCurrentFont(display, requester, 5, "Other Missing Font");
  EXPECT_EQ(nameOf(TV_FindNodePos(items(), 1)), "Other Missing Font");
  TVD_SetCurrentFont(display, requester, 5, nullptr);
  EXPECT_EQ(controlText(), "None");
  // Three rows before the 22 faces: None, the extra item and the separator. A null name selects
  // None but does not look up a font, so the extra item is left alone.
  EXPECT_EQ(TV_CountNodes(items()), 3 + 22) << "the extra item stays until a font is found";
  TVD_SetCurrentFont(display, requester, 5, "DejaVu Serif");
  EXPECT_EQ(TV_CountNodes(items()), 2 + 22) << "the separator stays for the none item";
}

TEST_F(FontMenuTest, ChoosingTheSameFontAgainChangesNothing) {
  REQUIRE_FOLDER(kDejaVu);
  addFolder(kDejaVu);
  TVD_SetFontList(display, requester, 5, TVD_FONTLIST_PLAIN | TVD_FONTLIST_MIXED);
  TVD_FontListControl *r = record();
  // Ids depend on what the menu holds, so the test reads this one from the built items rather than
  // writing it down.
  const uint32_t serif = itemNamed(items(), "DejaVu Serif")->id;
  // The callback answers 1 when the choice changes what the control stands for and 0 when it does
  // not, so choosing the same font or Mixed twice gives 1 and then 0.
  EXPECT_EQ(itemselect_callback(r, static_cast<int32_t>(serif)), 1);
  EXPECT_EQ(controlText(), "DejaVu Serif");
  EXPECT_EQ(itemselect_callback(r, static_cast<int32_t>(serif)), 0);
  EXPECT_EQ(itemselect_callback(r, TVD_FONTITEM_MIXED), 1);
  EXPECT_EQ(TVD_GetCurrentFont(display, requester, 5, nullptr), 0) << "mixed names no font";
  EXPECT_EQ(controlText(), "Mixed");
  EXPECT_EQ(itemselect_callback(r, TVD_FONTITEM_MIXED), 0);
  // This control offers Mixed but not None, so an empty name lands on Mixed. With None offered
  // instead, a null name selects that.
  TVD_SetCurrentFont(display, requester, 5, "");
  EXPECT_EQ(record()->mixed, 1) << "no name is the mixed item when it is offered";
  itemselect_callback(r, static_cast<int32_t>(serif));
  EXPECT_EQ(itemselect_callback(r, 4711), 0) << "an id no item has keeps the current name";
}

TEST_F(FontMenuTest, GroupingAndViewChoicesRebuildTheItems) {
  REQUIRE_FOLDER(kDejaVu);
  addFolder(kDejaVu);
  AddCollection(display, "Work");
  TVD_SetFontList(display, requester, 5, 0);
  TVD_FontListControl *r = record();
  // Choices of grouping and view answer 0 even though they rebuild the items, because the current
  // font stays the same.
  EXPECT_EQ(itemselect_callback(r, TVD_FONTITEM_BYFACE), 0);
  EXPECT_EQ(r->grouping, TVD_FONTGROUP_FACES);
  EXPECT_EQ(fonts().size(), 22u);
  // 31 is the menu id of Work, which the record stores as the collection view at position 1.
  EXPECT_EQ(itemselect_callback(r, 31), 0);
  EXPECT_EQ(r->view, TVD_FONTVIEW_COLLECTION + 1);
  EXPECT_TRUE(fonts().empty()) << "Work has no members";
  // Fetched again after the choices above, since they replaced the items. The record pointer r
  // stays good throughout.
  TVD_FontMenuItem *view = asItem(TV_FirstNode(items()));
  EXPECT_FALSE(flag(TV_LastNode(view->submenu), NODEATTR_Flag1)) << "a collection can be edited";
  EXPECT_TRUE(flag(itemNamed(view->submenu, "Work"), NODEATTR_Flag4));
  itemselect_callback(r, TVD_FONTITEM_VIEW + TVD_FONTVIEW_ALL);
  itemselect_callback(r, TVD_FONTITEM_BYFAMILY);
  EXPECT_EQ(r->grouping, TVD_FONTGROUP_STYLES);
  EXPECT_EQ(fonts().size(), 1u + 3u) << "the lone face and three families";

  // A requester opened again finds its record as it was left.
  TVD_ClearFontList(display, requester, 5);
  // Clearing takes the items away but keeps the record, so the same pointer, with its grouping, is
  // found when the control is filled again.
  EXPECT_EQ(items(), nullptr);
  TVD_SetFontList(display, requester, 5, 0);
  EXPECT_EQ(record(), r);
  EXPECT_EQ(r->grouping, TVD_FONTGROUP_STYLES);
}

// ------------------------------------------------------------------ name lists

TEST_F(FontMenuTest, NameListsOfTheCatalogue) {
  REQUIRE_FOLDER(kDejaVu);
  addFolder(kDejaVu);
  List *faces = TVD_GetFontList(display, 0);
  EXPECT_EQ(nodeNames(faces), namesOf(display->fonts));
  EXPECT_TRUE(flag(TV_FirstNode(faces), NODEATTR_Flag16));
  TVD_FreeFontList(faces);

  // Form 1 lists families by their family names. The lone face therefore appears as DejaVu Math
  // TeX Gyre here, unlike in the menu, where it goes by its face name.
  List *families = TVD_GetFontList(display, 1);
  EXPECT_EQ(nodeNames(families),
            (std::vector<std::string>{"DejaVu Math TeX Gyre", "DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif"}));
  TVD_FreeFontList(families);

  List *styles = TVD_GetFontList(display, 2);
  void *sans = TV_FindNodeName(styles, "DejaVu Sans", 1, nullptr);
  ASSERT_NE(sans, nullptr);
  // In form 2 a family node's user data is the list of its styles, and a style node's user data is
  // the full face name as text. Only the outer list is passed to TVD_FreeFontList, so read the
  // nested one before that call.
  List *sansStyles = reinterpret_cast<List *>(TV_GetNodeAttr(sans, NODEATTR_UserData));
  EXPECT_EQ(TV_CountNodes(sansStyles), 9);
  void *bold = TV_FindNodeName(sansStyles, "Bold", 1, nullptr);
  ASSERT_NE(bold, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char *>(TV_GetNodeAttr(bold, NODEATTR_UserData)), "DejaVu Sans Bold");
  TVD_FreeFontList(styles);
}

TEST_F(FontMenuTest, FormThreeGivesTheFavoritesAsFontItemsFromOneThousand) {
  REQUIRE_FOLDER(kDejaVu);
  addFolder(kDejaVu);
  List *none = TVD_GetFontList(display, 3);
  // An empty collection still yields a list, which has no nodes and is freed like any other.
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(TV_CountNodes(none), 0);
  TVD_FreeFontList(none);
  AddMemberToCollection(collection("Favorites"), "DejaVu Sans Mono", 2);
  AddMemberToCollection(collection("Favorites"), "DejaVuMathTeXGyre-Regular", 1);
  List *favorites = TVD_GetFontList(display, 3);
  // The lone face comes first although it was added second. The family title takes the next id,
  // and its styles carry on the same count from 1002.
  EXPECT_EQ(itemsOf(favorites),
            (std::vector<ItemValue>{{"DejaVuMathTeXGyre-Regular", 1000}, {"DejaVu Sans Mono", 1001}}));
  void *mono = TV_LastNode(favorites);
  EXPECT_EQ(itemsOf(asItem(mono)->submenu),
            (std::vector<ItemValue>{{"Book", 1002}, {"Oblique", 1003}, {"Bold", 1004}, {"Bold Oblique", 1005}}));
  // In form 3 the user data of a font item is the catalogue entry itself, not a name as for the
  // styles of form 2.
  EXPECT_EQ(TV_GetNodeAttr(TV_FirstNode(favorites), NODEATTR_UserData),
            reinterpret_cast<uintptr_t>(entry("DejaVuMathTeXGyre-Regular")));
  TVD_FreeFontList(favorites);
  RemoveCollection(collection("Favorites"));
  List *missing = TVD_GetFontList(display, 3);
  // Here a missing Favorites gives an empty list, not the whole catalogue that the Favorites view
  // of a control falls back to.
  EXPECT_EQ(TV_CountNodes(missing), 0) << "no Favorites, no fonts";
  TVD_FreeFontList(missing);
}

}  // namespace
}  // namespace fonttest
