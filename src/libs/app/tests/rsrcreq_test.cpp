// Requester descriptions: the REQUESTER line's flags and texts, every
// control kind with its flags, label position and data, layout groups and
// item lists, and requester lines that are broken.
#include <span>
#include <string>
#include <vector>

#include "rsrc_fixture.h"

namespace {

// Each test loads a description text with load(), fetches the requesters built from it and
// compares their control trees. The helpers turn raw list and data pointers into vectors, so that
// a whole row can be compared at once.
class RsrcRequesterTest : public RsrcTest {
 protected:
  // The cast is only right because the kind asked for is the requester kind. A null answer stays
  // null, so tests check the pointer before they read through it.
  RsrcRequester *requester(uint16_t id) {
    return static_cast<RsrcRequester *>(RSRC_GetRsrc(handle, RSRC_KIND_REQUESTER, id));
  }
  static std::vector<RsrcControl *> children(const RsrcControl *group) { return records<RsrcControl>(group->children); }
  // Copies datacount 16-bit words into a vector. A control with a null pointer and a count of 0
  // gives an empty vector, which is what the {} rows in the tables expect.
  static std::vector<int16_t> data(const RsrcControl *control) {
    return {reinterpret_cast<int16_t *>(control->data),
            reinterpret_cast<int16_t *>(control->data) + control->datacount};
  }
  // The texts of item ids: text of a positive id, "#n" for icon n.
  std::vector<std::string> items(const std::vector<int16_t> &ids) {
    std::vector<std::string> out;
    // An id's sign tells text from icon, and 0 is kept as "0" so that the closing entry of a list
    // shows up in comparisons. For example -9 becomes "#9".
    for (int16_t id : ids) out.push_back(id > 0 ? autoText(id) : id < 0 ? "#" + std::to_string(-id) : "0");
    return out;
  }
};

// Each case gives the words after the title and the whole flag word expected, so defaults count
// too: no words at all give 0x7. Words build on each other: NOSIZE takes bit 0x2 out of PALETTE's
// 0x686, leaving 0x684. Of an opposing pair the later word wins, as in NOCENTER CENTER against
// CENTER NOCENTER, and case does not matter.
TEST_F(RsrcRequesterTest, FlagWordsAndStyles) {
  struct Case {
    const char *words;
    uint16_t flags;
  } cases[] = {
      {"", 0x7},
      {"PALETTE", 0x686},
      {"PALETTE MODAL", 0x487},
      {"NOSIZE PALETTE", 0x684},
      {"MINIDRAGBARLEFT", 0x107},
      {"PALETTE MINIDRAGBARLEFT", 0x706},
      {"PALETTE MINIDRAGBARTOP", 0x786},
      {"NOCENTER CENTER", 0x7},
      {"CENTER NOCENTER", 0x6},
      {"NOTITLE SMALL TIGHT TIGHTEST NOCLOSE", 0x1C23},
      {"notitle title", 0x7},
  };
  std::string file;
  uint16_t id = 100;
  // All cases go into one text under ids counted from 100, so a single load covers them. The
  // checking loop must walk the table in the same order for ids and cases to match.
  for (const Case &c : cases) file += "REQUESTER #" + std::to_string(id++) + " L:T " + c.words + "\nVBOX\nEND\n";
  ASSERT_NE(load(file), nullptr);
  id = 100;
  for (const Case &c : cases) {
    RsrcRequester *made = requester(id++);
    ASSERT_NE(made, nullptr) << c.words;
    EXPECT_EQ(made->flags, c.flags) << c.words;
    EXPECT_NE(made->root, nullptr) << c.words;
  }
  // Empty messages show that each of the words was known to the parser; an unknown one could
  // otherwise pass unnoticed where the flags happen to match.
  EXPECT_EQ(debug, "");
}

// The words after the id may come in any order here, and the first L: text is the one that becomes
// the title; the later Second is passed over.
TEST_F(RsrcRequesterTest, TitleHintAndSize) {
  ASSERT_NE(load("REQUESTER #2000 W#320 :'Says what it does' H#-2 L:'Find text' L:Second\nHBOX\nEND\n"), nullptr);
  RsrcRequester *made = requester(2000);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(autoText(made->title), "Find text");
  EXPECT_EQ(autoText(made->hint), "Says what it does");
  EXPECT_EQ(made->width, 320);
  // A negative size is kept in an unsigned 16-bit field, so -2 reads back as 65536 - 2 = 0xFFFE.
  EXPECT_EQ(made->height, 0xFFFE);
  // With control, item and last id all 0 the lookup means the requester itself, and it must answer
  // the very string ids stored in the structure.
  EXPECT_EQ(findstringcontextid(handle, RSRC_CONTEXT_REQUESTER, 2000, 0, 0, 0, RSRC_CONTEXT_LABEL), made->title);
  EXPECT_EQ(findstringcontextid(handle, RSRC_CONTEXT_REQUESTER, 2000, 0, 0, 0, RSRC_CONTEXT_HINT), made->hint);
  ASSERT_NE(made->root, nullptr);
  EXPECT_EQ(made->root->kind, RSRCCTRL_HBOX);
}

// One requester holds a sample of the control kinds, and the table below lists the root's children
// in the order of the text. A LIST block belongs to the control just before it, and blank lines
// inside it do not end it. Adding or moving a control means moving its row and the fixed made_
// indexes further down.
TEST_F(RsrcRequesterTest, EveryControlKind) {
  ASSERT_NE(load("REQUESTER #10 L:'All controls'\n"
                 "VBOX #1 NOMARGIN HIGHLIGHT L:Group\n"
                 " HBOX L#1 T#2 R#3 B#-4\n END\n"
                 " GRID #3\n END\n"
                 " BGROUP\n END\n"
                 " GROUP #4 RAISED\n"
                 " PARENT #5\n"
                 " TAB #6\n"
                 " LIST\n  LISTITEM #0 :First\n  LISTITEM #1 I#9\n  LISTITEM #2\n ENDLIST\n"
                 " STRING #7 L:Name W#100 CHARS#40 S:Initial S:Ignored READONLY NOSIZEX LABEL_ABOVE :'String hint'\n"
                 " MULTILINE #8 H#50\n"
                 " DRAWING #9 HSCROLL RECESSED LEAVEROOM W#10 H#20\n"
                 " DISPLAY #10 J#7 LEFT\n"
                 " DISPLAY #11 S:Shown J#3 SMALL RIGHT RAISED\n"
                 " POPUP #12 L:Choice\n"
                 " LIST\n  LISTITEM #1 :One\n\n   \n  LISTITEM #2 :Two\n  LISTITEM #3 :Three\n ENDLIST\n"
                 " MINIMENU #13\n"
                 " FLYOUT #14 I#5\n"
                 " LISTVIEW #15 W#200 H#100 MULTISELECT IGNORECONTENTSIZE\n"
                 " LIST\n  LISTITEM #1 :A\n  LISTITEM #2 :B\n ENDLIST\n"
                 " FONTLIST #16 W#5 H#6\n"
                 " THERM #17\n"
                 " SLIDER #18 VERTICAL\n"
                 " SLIDER #19 N#-5 M#5\n"
                 " ARROW #20 ANGLE\n"
                 " HELP\n"
                 " HELP #21 S:'Help text' NOLABEL L:Ignored I#4\n"
                 " BUTTON #22 L:OK ISOK W#80 ROUND\n"
                 " BUTTON #23 I#5 L:Ignored ESCAPE NOBORDER\n"
                 " TOGGLE #25 L:T DEFAULT I#6\n"
                 " CHECKBOX #26 L:Check ISCANCEL\n"
                 " FONTPOPUP #28\n"
                 " SPACE SMALL W#4 H#5 LABEL_RIGHT\n"
                 "END\n"),
            nullptr);
  RsrcRequester *made = requester(10);
  ASSERT_NE(made, nullptr);
  RsrcControl *root = made->root;
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->kind, RSRCCTRL_VBOX);
  EXPECT_EQ(root->id, 1);
  EXPECT_EQ(autoText(root->label), "Group");
  // A group keeps its flag words in its single data word, not in the flags field, so both bits are
  // compared there together.
  EXPECT_EQ(data(root), (std::vector<int16_t>{static_cast<int16_t>(RSRCGROUP_NOMARGIN | RSRCGROUP_HIGHLIGHT)}));

  // Rows spell out the defaults as well: a slider without N# and M# runs from 0 to 100, while N#-5
  // M#5 gives -5 and 5. An image is held as a negative number, so J#7 ends as -7 in the data of
  // display 10.
  struct Expected {
    uint16_t kind, id, flags, labelpos;
    std::string label;
    std::vector<int16_t> data;  // item ids of lists are checked below
  } expected[] = {
      {RSRCCTRL_HBOX, 0, 0, 4, "<none>", {0}},
      {RSRCCTRL_GRID, 3, 0, 4, "<none>", {0}},
      {RSRCCTRL_BGROUP, 0, 0, 4, "<none>", {0}},
      {RSRCCTRL_GROUP, 4, 0, 4, "<none>", {2}},
      {RSRCCTRL_GROUP, 5, 0, 4, "<none>", {1}},
      {RSRCCTRL_TAB, 6, 0, 4, "<none>", {}},
      {RSRCCTRL_STRING, 7, 0x4, 3, "Name", {40, 0, 100, 0}},
      {RSRCCTRL_MULTILINE, 8, 0xC00, 12, "<none>", {0, 0, 0, 50}},
      {RSRCCTRL_DRAWING, 9, 0xD00, 1, "<none>", {1, 3, 10, 20}},
      {RSRCCTRL_DISPLAY, 10, 0, 1, "<none>", {0, 0, 1, 1, -7}},
      {RSRCCTRL_DISPLAY, 11, 0x4400, 1, "<none>", {0, 0, 2, 2, 0}},
      {RSRCCTRL_POPUP, 12, 0, 1, "Choice", {}},
      {RSRCCTRL_MINIMENU, 13, 0, 1, "<none>", {}},
      {RSRCCTRL_FLYOUT, 14, 0, 1, "#5", {}},
      {RSRCCTRL_LISTVIEW, 15, 0xAC00, 4, "<none>", {}},
      {RSRCCTRL_FONTLIST, 16, 0x800, 4, "<none>", {5, 6}},
      {RSRCCTRL_THERM, 17, 0x400, 1, "<none>", {}},
      {RSRCCTRL_SLIDER, 18, 0x800, 1, "<none>", {2, 0, 100}},
      {RSRCCTRL_SLIDER, 19, 0x400, 1, "<none>", {1, -5, 5}},
      {RSRCCTRL_ARROW, 20, 0, 1, "<none>", {7}},
      {RSRCCTRL_HELP, 0, 0, 9, "<none>", {1, 0}},
      {RSRCCTRL_HELP, 21, 0, 9, "<none>", {2, 0}},
      {RSRCCTRL_BUTTON, 22, 0x2010, 9, "OK", {80}},
      {RSRCCTRL_BUTTON, 23, 0x8008, 9, "#5", {0}},
      {RSRCCTRL_TOGGLE, 25, 0x10, 9, "T", {0}},
      {RSRCCTRL_CHECKBOX, 26, 0x8, 9, "Check", {}},
      {RSRCCTRL_FONTPOPUP, 28, 0, 1, "<none>", {}},
      {RSRCCTRL_SPACE, 0, 0x4000, 2, "<none>", {4, 5}},
  };
  const auto made_ = children(root);
  // This has to stop the test on a mismatch, because the loop uses the same index for both
  // sequences and would otherwise run past the end of the table.
  ASSERT_EQ(made_.size(), std::size(expected));
  for (size_t i = 0; i < made_.size(); ++i) {
    const RsrcControl *c = made_[i];
    const Expected &e = expected[i];
    SCOPED_TRACE("control " + std::to_string(i) + " id " + std::to_string(e.id));
    EXPECT_EQ(c->kind, e.kind);
    EXPECT_EQ(c->id, e.id);
    EXPECT_EQ(c->flags, e.flags);
    EXPECT_EQ(c->labelpos, e.labelpos);
    EXPECT_EQ(items({c->label})[0] == "0" ? "<none>" : items({c->label})[0], e.label);
    // The data of these controls holds string ids, which depend on the order in which texts are
    // stored, or item lists. It is left out of the row comparison, and its texts are looked up
    // after the loop instead.
    if (c->kind == RSRCCTRL_STRING || c->kind == RSRCCTRL_HELP || c->id == 11 || c->kind == RSRCCTRL_TAB ||
        c->kind == RSRCCTRL_POPUP || c->kind == RSRCCTRL_LISTVIEW)
      continue;
    EXPECT_EQ(data(c), e.data);
  }
  EXPECT_EQ(made_[0]->left, 1);
  EXPECT_EQ(made_[0]->bottom, -4);

  // Texts inside the data, and item lists.
  const RsrcControl *string = made_[6];
  EXPECT_EQ(autoText(string->data[1]), "Initial");
  EXPECT_EQ(autoText(string->hint), "String hint");
  EXPECT_EQ(autoText(made_[10]->data[4]), "Shown");
  EXPECT_EQ(autoText(made_[21]->data[1]), "Help text");
  // The third LISTITEM has neither text nor icon and adds nothing of its own: two entries and the
  // closing 0 are all that is there.
  EXPECT_EQ(items(data(made_[5])), (std::vector<std::string>{"First", "#9", "0"}));
  EXPECT_EQ(items(data(made_[11])), (std::vector<std::string>{"One", "Two", "Three", "0"}));
  // A listview puts its width and height before the items, so the ids start at index 2 and the
  // size is 2 + 2 items + the closing 0 = 5.
  const std::vector<int16_t> listview = data(made_[14]);
  ASSERT_EQ(listview.size(), 5u);
  EXPECT_EQ(listview[0], 200);
  EXPECT_EQ(listview[1], 100);
  EXPECT_EQ(items({listview[2], listview[3], listview[4]}), (std::vector<std::string>{"A", "B", "0"}));
  EXPECT_EQ(findstringcontextid(handle, RSRC_CONTEXT_REQUESTER, 10, 6, 1, 0, RSRC_CONTEXT_LABEL),
            made_[5]->data[0]);  // item 0 is counted from 1
  // Items are looked up by position counted from 1, so position 2 of popup 12 is data[1], the text
  // "Two".
  EXPECT_EQ(findstringcontextid(handle, RSRC_CONTEXT_REQUESTER, 10, 12, 2, 0, RSRC_CONTEXT_LABEL), made_[11]->data[1]);
  EXPECT_EQ(findstringcontextid(handle, RSRC_CONTEXT_REQUESTER, 10, 7, 0, 0, RSRC_CONTEXT_STRING), string->data[1]);
  EXPECT_EQ(findstringcontextid(handle, RSRC_CONTEXT_REQUESTER, 10, 7, 0, 0, RSRC_CONTEXT_HINT), string->hint);
  // Texts that lose out must not even reach the table of automatic strings: the second S: of
  // control 7, the label of help 21 after NOLABEL, and the label of button 23, which already has
  // an icon.
  auto *autos = static_cast<RsrcStringCache *>(RSRC_GetRsrc(handle, RSRC_KIND_STRINGTABLE, RSRC_TABLE_AUTO));
  for (RsrcString *s : std::span(autos->entries, autos->count)) EXPECT_STRNE(s->text, "Ignored");
  EXPECT_EQ(debug, "");
}

// Of all these lines only HELP, which needs neither id nor label, leaves a control. The two label
// complaints come from BUTTON #1 and CHECKBOX #2. As that button is not made, the LIST after it
// has no owner and is dropped with a message of its own.
TEST_F(RsrcRequesterTest, ControlsThatLackWhatTheirKindNeedsAreNotMade) {
  ASSERT_NE(load("REQUESTER #1 L:T\n"
                 "VBOX\n"
                 " BUTTON #1\n"
                 " LIST\n  LISTITEM #1 :Dropped\n ENDLIST\n"
                 " BUTTON L:NoId\n"
                 " CHECKBOX #2\n"
                 " STRING\n"
                 " GROUP\n"
                 " TAB\n"
                 " POPUP #70000\n"
                 " FROB #3\n"
                 " HELP\n"
                 "END\n"),
            nullptr);
  ASSERT_NE(requester(1), nullptr);
  const auto made = children(requester(1)->root);
  // The size check guards the index below, and it also shows that no half-made control was linked
  // into the group.
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0]->kind, RSRCCTRL_HELP);
  EXPECT_EQ(count("control without a label"), 2);
  EXPECT_EQ(count("control without an id"), 4);
  EXPECT_EQ(count("list items without a control"), 1);
  EXPECT_EQ(count("number out of range 70000"), 1);
  EXPECT_EQ(count("unknown control FROB"), 1);
}

// A list without ENDLIST is ended by the next foreign word. If that word is END, it closes the
// enclosing group too, so button 4 lands beside HBOX 2 and not inside it. A control line that ends
// a list is used up by doing so: button 6 is never made, and button 7 is the next child.
TEST_F(RsrcRequesterTest, ListBlocksEndAtAnotherWordAndEndClosesTheirGroup) {
  ASSERT_NE(load("REQUESTER #20 L:T\n"
                 "VBOX #1\n"
                 " HBOX #2\n"
                 "  POPUP #3\n"
                 "  LIST\n"
                 "  LISTITEM #1 :A\n"
                 " END\n"
                 " BUTTON #4 L:B\n"
                 " POPUP #5\n"
                 " LIST\n"
                 " LISTITEM #1 :C\n"
                 " BUTTON #6 L:Eaten\n"
                 " BUTTON #7 L:D\n"
                 "END\n"),
            nullptr);
  const auto top = children(requester(20)->root);
  ASSERT_EQ(top.size(), 4u);
  EXPECT_EQ(top[0]->kind, RSRCCTRL_HBOX);
  ASSERT_EQ(children(top[0]).size(), 1u);
  EXPECT_EQ(items(data(children(top[0])[0])), (std::vector<std::string>{"A", "0"}));
  EXPECT_EQ(top[1]->id, 4);
  EXPECT_EQ(top[2]->id, 5);
  EXPECT_EQ(items(data(top[2])), (std::vector<std::string>{"C", "0"}));
  EXPECT_EQ(top[3]->id, 7);
}

// Two kinds of bad nesting share one load. The 70 nested groups go beyond the limit, and the
// deeper ones are skipped together with their END lines, so the string table behind them is still
// read. The second requester ends while its VBOX is open and therefore loses its whole tree.
TEST_F(RsrcRequesterTest, GroupsWithoutEndAreDroppedAndDeepGroupsPassedOver) {
  std::string file = "REQUESTER #1 L:Deep\n";
  for (int i = 0; i < 70; ++i) file += "VBOX #" + std::to_string(i + 1) + "\n";
  file += "BUTTON #99 L:Inside\n";
  for (int i = 0; i < 70; ++i) file += "END\n";
  file +=
      "STRINGTABLE #1\nSTRINGITEM #1 :After\n"
      "REQUESTER #2 L:Open\nVBOX\n HBOX\n  BUTTON #1 L:X\n END\n";
  ASSERT_NE(load(file), nullptr);
  int depth = 0;
  // Follows the first child downwards and counts one per level, stopping at a group with no
  // children. Button 99 sits inside the skipped groups; had it been attached to the deepest group
  // kept, the count would be one too high.
  for (RsrcControl *group = requester(1)->root; group; ++depth) {
    const auto inside = children(group);
    group = inside.empty() ? nullptr : inside[0];
  }
  EXPECT_EQ(depth, RSRC_MAXNESTING);
  EXPECT_EQ(count("groups nested too deep"), 1);
  EXPECT_EQ(text(1, 1), "After");
  ASSERT_NE(requester(2), nullptr);
  // The requester itself survives; only its tree is missing, so code that uses a requester has to
  // expect a null root.
  EXPECT_EQ(requester(2)->root, nullptr);
  EXPECT_EQ(count("text ends before the END of a group"), 1);
}

// An id of 0 counts as no id, so requester #0 is not made even though it has a title. Requester 5
// fails for want of a title, and its group lines are then read as top-level words, which is why
// VBOX and END are each reported once as unknown keywords.
TEST_F(RsrcRequesterTest, RequestersWithoutIdOrTitleAreNotMade) {
  ASSERT_NE(load("REQUESTER L:NoId\n"
                 "REQUESTER #5\n"
                 "VBOX\n"
                 "END\n"
                 "REQUESTER #0 L:Zero\n"
                 "STRINGTABLE #1\nSTRINGITEM #1 :Read\n"),
            nullptr);
  EXPECT_EQ(TV_CountNodes(handle->requesters), 0);
  EXPECT_EQ(count("requester without a title"), 1);
  EXPECT_EQ(count("unknown keyword VBOX"), 1);
  EXPECT_EQ(count("unknown keyword END"), 1);
  EXPECT_EQ(text(1, 1), "Read");
}

// A repeated id does not add a second requester. Title, width and flags stay as first given, so
// PALETTE in the second definition leaves them at 0x7, while the control tree is replaced by the
// newer one.
TEST_F(RsrcRequesterTest, ARequesterDefinedAgainKeepsItsDescriptionAndTakesTheNewControls) {
  ASSERT_NE(load("REQUESTER #7 L:First W#10\nVBOX\n BUTTON #1 L:Old\nEND\n"
                 "REQUESTER #7 L:Second W#20 PALETTE\nHBOX\n BUTTON #2 L:New\nEND\n"
                 "REQUESTER #7 L:Third\n"
                 "STRINGTABLE #1\n"),
            nullptr);
  ASSERT_EQ(TV_CountNodes(handle->requesters), 1);
  RsrcRequester *made = requester(7);
  EXPECT_EQ(autoText(made->title), "First");
  EXPECT_EQ(made->width, 10);
  EXPECT_EQ(made->flags, 0x7);
  ASSERT_NE(made->root, nullptr);
  EXPECT_EQ(made->root->kind, RSRCCTRL_HBOX);  // the third definition had no controls
  EXPECT_EQ(children(made->root)[0]->id, 2);
  EXPECT_EQ(count("requester without controls"), 1);
}

// Builds a tree by calling the constructors directly, without the text parser. The one-line MENU
// text is loaded only to get a handle.
TEST_F(RsrcRequesterTest, ConstructorsBuildTreesOfTheirOwn) {
  ASSERT_NE(load("MENU #1\n"), nullptr);
  List *items = TV_CreateList(app, TAG_END);
  // The item ids travel as the nodes' user data; the popup must turn 3 and 4 into the data words
  // 3, 4 and a closing 0.
  for (uintptr_t id : {3u, 4u}) TV_CreateNode(app, 0, NODEATTR_UserData, id, NODEATTR_AddTail, items, TAG_END);
  RsrcControl *root = addrsrc_control_layout(handle, nullptr, RSRCCTRL_VBOX, 1, 0, 0, 0, 0, 0, RSRCGROUP_NOMARGIN);
  ASSERT_NE(root, nullptr);
  RsrcControl *popup = addrsrc_control_popup(handle, root, RSRCCTRL_POPUP, 2, 0, 0, 0, 0, 5, items);
  RsrcControl *tab = addrsrc_control_tab(handle, root, 3, 0, 0, 0, 0, 0, nullptr);
  RsrcControl *list = addrsrc_control_listview(handle, root, 4, 0, 0, 0, 0, 30, 40, 0, nullptr);
  RsrcControl *display = addrsrc_control_display(handle, root, 5, 1, 2, 3, 4, 0, 4, 3, -2, 10, 11);
  ASSERT_TRUE(popup && tab && list && display);
  EXPECT_EQ(children(root).size(), 4u);
  EXPECT_EQ(data(popup), (std::vector<int16_t>{3, 4, 0}));
  EXPECT_EQ(popup->label, 5);
  // Without a list a tab has no data at all, whereas a listview still has its size and the closing
  // 0, giving 30, 40, 0.
  EXPECT_EQ(tab->data, nullptr);
  EXPECT_EQ(data(list), (std::vector<int16_t>{30, 40, 0}));
  // The last two arguments come first in the data: 10 and 11 lead, followed by 4, 3 and -2.
  EXPECT_EQ(data(display), (std::vector<int16_t>{10, 11, 4, 3, -2}));
  EXPECT_EQ(addchildrc(handle, nullptr, popup), 0);
  // Only the root is passed, since the other four controls hang below it. The item list was made
  // by the test and is freed separately.
  destroy_control(root);
  TV_FreeList(items);
}

}  // namespace
