// The control framework and its classes without a display: the dispatcher,
// the common attributes and labels, building trees from descriptions and
// searching them, text fields, buttons, arrows, help buttons, sliders,
// progress bars, displays and spaces.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "controls_fixture.h"

namespace host = talvenor::host;
namespace driver = talvenor::host::test;

namespace {

using ControlTest = ControlsTest;

// ------------------------------------------------------------ the framework

TEST_F(ControlTest, KindsWithoutClassMakeNoControl) {
  // None of these kind numbers has a control class behind it, so creation must answer null instead
  // of a half-made handle. The kind is printed because the loop would otherwise not say which
  // number failed.
  for (uint16_t kind : {0, 5, 7, 10, 14, 15, 16, 32, 200})
    EXPECT_EQ(CTRL_CreateControl(app, kind, CTRLATTR_Id, 1, TAG_END), nullptr) << kind;
  // A kind that is a button in its low 16 bits is still no kind.
  EXPECT_EQ(CTRL_CreateControl(app, 0x10000u + CTRLKIND_BUTTON, CTRLATTR_Id, 1, TAG_END), nullptr);
  // Two ways for a message to reach nobody: its first pointer is null, or there is no message at
  // all. Both must answer 0 without a class being called.
  CtrlMsg nothing{nullptr, 7, 0, CTRLOP_GET};
  EXPECT_EQ(CTRL_DoControl(&nothing), 0u);
  EXPECT_EQ(CTRL_DoControl(nullptr), 0u);
}

// The shortcut is the character after the last underscore that has one: "a_b_c" shows "abc" and
// answers to 'c', not 'b'. "_Save" gives a lower-case 's', while the accented capital keeps its
// case: the bytes C3 89 are U+00C9, and 0xC9 is the key. "___" leaves neither text nor key.
TEST_F(ControlTest, LabelsLoseTheirUnderscoresAndGiveTheShortcut) {
  struct Case {
    const char *given, *shown;
    uint16_t key;
  } cases[] = {{"_Save", "Save", 's'},
               {"a_b_c", "abc", 'c'},
               {"___", "", 0},
               {"Plain", "Plain", 0},
               {"_\xC3\x89t\xC3\xA9", "\xC3\x89t\xC3\xA9", 0xC9}};
  for (const Case &c : cases) {
    CtrlHandle *field = make(CTRLKIND_STRING, CTRLATTR_Label, c.given);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(text(CTRL_GetControlAttr(field, CTRLATTR_Label)), c.shown) << c.given;
    EXPECT_EQ(field->shortcut, c.key) << c.given;
    EXPECT_EQ(field->labelview != nullptr, *c.shown != 0) << "a label view from the first label with text: " << c.given;
  }
  // A null label stays null; it does not become an empty string.
  char *none = fixlabelstring(app, nullptr, nullptr);
  EXPECT_EQ(none, nullptr);
}

// The last tag for a bit wins; the whole word replaces every bit.
TEST_F(ControlTest, FlagTagsSetBitsAndTheWordReplacesThemAll) {
  // One word sets two bits at once, and each flag tag then reads back its own bit in place, so a
  // caller must test for nonzero and not compare with 1.
  CtrlHandle *space = make(CTRLKIND_SPACE, CTRLATTR_Flags, 0x0402);
  ASSERT_NE(space, nullptr);
  EXPECT_EQ(CTRL_GetControlAttr(space, CTRLATTR_SizeX), uintptr_t{CTRLFLAG_SIZEX});
  EXPECT_EQ(CTRL_GetControlAttr(space, CTRLATTR_Hidden), uintptr_t{CTRLFLAG_HIDDEN});
  // The new word takes SizeX and Hidden away again, since neither of their bits is in 0x0011.
  CTRL_SetControlAttr(space, CTRLATTR_Flags, 0x0011, TAG_END);
  EXPECT_EQ(CTRL_GetControlAttr(space, CTRLATTR_Flags), 0x0011u);
  // Tags are applied from left to right within one call. ReadOnly goes on and then off, IsCancel
  // off and then on, so 0x0011 gains only 0x0008 and becomes 0x0019.
  CTRL_SetControlAttr(space, CTRLATTR_ReadOnly, 1, CTRLATTR_ReadOnly, 0, CTRLATTR_IsCancel, 0, CTRLATTR_IsCancel, 1,
                      TAG_END);
  EXPECT_EQ(CTRL_GetControlAttr(space, CTRLATTR_Flags), 0x0019u);
  EXPECT_EQ(CTRL_GetControlAttr(space, CTRLATTR_IsOK), uintptr_t{CTRLFLAG_ISOK}) << "a flag tag answers the bit";
  EXPECT_EQ(CTRL_GetControlAttr(space, CTRLATTR_Kind), uintptr_t{CTRLKIND_SPACE});
}

// Twenty pairs to a variable-argument form: nineteen arrive, and the line
// says which form dropped one.
TEST_F(ControlTest, TheVariableArgumentFormsKeepNineteenPairs) {
  CtrlHandle *space = make(CTRLKIND_SPACE);
  const char *debug[] = {"DEBUG"};
  TV_SetAppArgCV(app, 1, debug);
  // In the call below the parentheses around the name keep a function-like macro from expanding,
  // so the variable-argument function itself is reached. Nothing converts the arguments there,
  // which is why each tag, each value and TAG_END is cast to a full uintptr_t by hand.
  testing::internal::CaptureStdout();
  (CTRL_SetControlAttr)(
      space, uintptr_t{CTRLATTR_Id}, uintptr_t{1}, uintptr_t{CTRLATTR_Id}, uintptr_t{2}, uintptr_t{CTRLATTR_Id},
      uintptr_t{3}, uintptr_t{CTRLATTR_Id}, uintptr_t{4}, uintptr_t{CTRLATTR_Id}, uintptr_t{5}, uintptr_t{CTRLATTR_Id},
      uintptr_t{6}, uintptr_t{CTRLATTR_Id}, uintptr_t{7}, uintptr_t{CTRLATTR_Id}, uintptr_t{8}, uintptr_t{CTRLATTR_Id},
      uintptr_t{9}, uintptr_t{CTRLATTR_Id}, uintptr_t{10}, uintptr_t{CTRLATTR_Id}, uintptr_t{11},
      uintptr_t{CTRLATTR_Id}, uintptr_t{12}, uintptr_t{CTRLATTR_Id}, uintptr_t{13}, uintptr_t{CTRLATTR_Id},
      uintptr_t{14}, uintptr_t{CTRLATTR_Id}, uintptr_t{15}, uintptr_t{CTRLATTR_Id}, uintptr_t{16},
      uintptr_t{CTRLATTR_Id}, uintptr_t{17}, uintptr_t{CTRLATTR_Id}, uintptr_t{18}, uintptr_t{CTRLATTR_Id},
      uintptr_t{19}, uintptr_t{CTRLATTR_Id}, uintptr_t{20}, uintptr_t{TAG_END});
  const std::string line = testing::internal::GetCapturedStdout();
  // All the pairs set the same attribute and the last one applied wins, so the id tells how many
  // arrived: 19 means that the twentieth was dropped, and 20 would mean that it got through.
  EXPECT_EQ(CTRL_GetControlAttr(space, CTRLATTR_Id), 19u);
  EXPECT_NE(line.find("TV_SetControlAttr buffer overflow 20"), std::string::npos) << line;
}

// Ids are found depth first; a changed id is found by its new number.
TEST_F(ControlTest, ControlsAreFoundByIdDepthFirst) {
  WindowHandle *window = requester(104);
  ASSERT_NE(window, nullptr);
  // A requester keeps its control tree as an untyped pointer to the root control, and searches
  // start at that root, which can itself be the answer.
  auto *root = static_cast<CtrlHandle *>(window->maintree);
  EXPECT_EQ(getcontrol(root, 1), root);
  CtrlHandle *ok = getcontrol(root, 5);
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(CTRL_GetControlAttr(ok, CTRLATTR_Id), 5u);
  // From here on the control answers only to 55. The default control is still found below, so that
  // search does not depend on the id.
  CTRL_SetControlAttr(ok, CTRLATTR_Id, 55, TAG_END);
  EXPECT_EQ(getcontrol(root, 55), ok);
  EXPECT_EQ(getcontrol(root, 5), nullptr);
  EXPECT_EQ(getdefaultcontrol(root), ok);
  EXPECT_EQ(getesccontrol(root), getcontrol(root, 6));
  EXPECT_EQ(getcontrol(root, 999), nullptr);
  // An id that is not in the tree is no error for the requester forms: reading and setting both
  // answer 0.
  EXPECT_EQ(TV_GetReqObjAttr(window, 999, CTRLATTR_Kind), 0u);
  EXPECT_EQ(TV_SetReqObjAttr(window, 999, CTRLATTR_Hidden, 1, TAG_END), 0u);
}

// Text fields first, then the top-most; buttons only above the origin.
TEST_F(ControlTest, TheFocusGoesToTheTopMostTextField) {
  List *children = TV_CreateListA(app, nullptr);
  // The three children are made without make(), so TearDown calls destroycontrol for the column
  // alone and not for controls that belong to its tree.
  CtrlHandle *button = CTRL_CreateControl(app, CTRLKIND_BUTTON, CTRLATTR_Label, "B", TAG_END);
  CtrlHandle *lower = CTRL_CreateControl(app, CTRLKIND_STRING, TAG_END);
  CtrlHandle *upper = CTRL_CreateControl(app, CTRLKIND_STRING, TAG_END);
  for (CtrlHandle *c : {button, lower, upper}) TV_AddNodeTail(children, c);
  CtrlHandle *column = make(CTRLKIND_VBOX, CTRLATTR_Children, children);
  // No layout has run, so the positions are set by hand. The button is highest at 0 but loses to
  // the text fields, and the field at 10 beats the one at 40 although it was added to the list
  // later, so list order does not decide.
  button->y = 0, lower->y = 40, upper->y = 10;
  EXPECT_EQ(getfocuscontrol(column), upper);
  CTRL_SetControlAttr(upper, CTRLATTR_Disabled, 1, TAG_END);
  EXPECT_EQ(getfocuscontrol(column), lower) << "a disabled field is passed over";
  // A tree without any text field, whose button was never placed, has nothing to give the focus
  // to.
  CtrlHandle *buttons = make(CTRLKIND_BUTTON, CTRLATTR_Label, "Only");
  EXPECT_EQ(getfocuscontrol(buttons), nullptr);
}

// A description of a kind that is no control is left out of its group, and
// the group is built without it.
TEST_F(ControlTest, DescriptionsOfUnknownKindsAreLeftOut) {
  // The descriptions are built by hand as list nodes, since this group needs a member of a kind
  // that has no class. Kind 7 is one of those refused in the first test.
  auto *group = static_cast<RsrcControl *>(TV_CreateNodeA(app, sizeof(RsrcControl), nullptr));
  auto *unknown = static_cast<RsrcControl *>(TV_CreateNodeA(app, sizeof(RsrcControl), nullptr));
  auto *space = static_cast<RsrcControl *>(TV_CreateNodeA(app, sizeof(RsrcControl), nullptr));
  group->kind = CTRLKIND_HBOX, group->id = 1;
  unknown->kind = 7, unknown->id = 2;
  space->kind = CTRLKIND_SPACE, space->id = 3;
  group->children = TV_CreateListA(app, nullptr);
  TV_AddNodeTail(group->children, unknown);
  TV_AddNodeTail(group->children, space);
  // Asked for directly, the unknown description gives null. Inside a group the same null must be
  // skipped and not end the build.
  EXPECT_EQ(createcontrols(app, nullptr, resources, unknown, 0, nullptr, 0), nullptr);
  CtrlHandle *built = createcontrols(app, nullptr, resources, group, 0, nullptr, 0);
  ASSERT_NE(built, nullptr);
  // The tree was not built by make(), so it is handed to the fixture here to be destroyed in
  // TearDown.
  controls.push_back(built);
  EXPECT_EQ(TV_CountNodes(built->children), 1);
  EXPECT_EQ(getcontrol(built, 3)->parent, built);
  // The descriptions are still the test's own after the build. Each node leaves the list before it
  // is freed, and the list goes before the group that points to it, so no freed node is still
  // linked.
  TV_RemoveNode(unknown);
  TV_RemoveNode(space);
  TV_FreeNode(unknown);
  TV_FreeNode(space);
  TV_FreeList(group->children);
  TV_FreeNode(group);
}

// Ids are read up to a closing 0. A list with only the 0 and a null pointer both give an empty
// list, not null, and the caller frees the result in either case.
TEST_F(ControlTest, ItemListsComeFromStringsAndIcons) {
  const int16_t none[] = {0};
  List *empty = buildctrldatalist(app, resources, none);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(TV_CountNodes(empty), 0);
  TV_FreeList(empty);
  List *missing = buildctrldatalist(app, resources, nullptr);
  EXPECT_EQ(TV_CountNodes(missing), 0);
  TV_FreeList(missing);
  const auto *pages = static_cast<RsrcRequester *>(RSRC_GetRsrc(resources, RSRC_KIND_REQUESTER, 105));
  const auto *tab = static_cast<RsrcControl *>(TV_FirstNode(pages->root->children));
  // The first two ids are borrowed from the first tab of requester 105, so they are known to name
  // strings. For 30000 and -30000 no name is found, yet each still makes an item, which keeps the
  // count at four and the positions in step with the ids.
  const int16_t ids[] = {static_cast<int16_t>(tab->data[0]), static_cast<int16_t>(tab->data[1]), 30000, -30000, 0};
  List *items = buildctrldatalist(app, resources, ids);
  ASSERT_EQ(TV_CountNodes(items), 4);
  std::vector<std::string> names;
  for (void *node = TV_FirstNode(items); node; node = TV_NextNode(node)) {
    const auto *name = reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name));
    // A nameless item answers a null name, and a std::string must not be built from null, so a
    // marker stands in for it.
    names.push_back(name ? name : "<separator>");
  }
  EXPECT_EQ(names, (std::vector<std::string>{"One", "Two", "<separator>", "<separator>"}));
  TV_FreeList(items);
}

TEST_F(ControlTest, FontWordsGiveANameAndASize) {
  char name[CTRL_FONTNAMESIZE];
  // Both start at -1 so that a result of 0 proves the parser wrote it: a spec without a size gives
  // size 0, not the old value.
  int32_t size = -1, style = -1;
  EXPECT_EQ(parsefontspec("Helvetica,12", name, &size, &style), 1);
  EXPECT_EQ(std::make_tuple(std::string(name), size, style), std::make_tuple(std::string("Helvetica"), 12, 0));
  EXPECT_EQ(parsefontspec("Times", name, &size, &style), 1);
  EXPECT_EQ(std::make_tuple(std::string(name), size), std::make_tuple(std::string("Times"), 0));
  // A name of 300 characters is cut to fit the buffer, with the last byte kept for the terminator.
  const std::string longName(300, 'n');
  EXPECT_EQ(parsefontspec(longName.c_str(), name, &size, &style), 1);
  EXPECT_EQ(std::string(name).size(), size_t{CTRL_FONTNAMESIZE - 1});
  const char *fontArgument[] = {"DEFAULTFONTSPEC", "Palatino,9"};
  TV_SetAppArgCV(app, 2, fontArgument);
  EXPECT_EQ(getctrlfont(app, resources, 30000, name, &size, &style), 1) << "a missing string stands for the default";
  EXPECT_EQ(std::make_tuple(std::string(name), size), std::make_tuple(std::string("Palatino"), 9));
  // With 1, 2 and 6 as the other arguments, the first argument 0 gives 1, 1 gives 2, 3 gives 6,
  // and 2 gives 4, which is none of the three but lies midway between 2 and 6.
  EXPECT_EQ(
      std::make_tuple(getspacing(1, 1, 2, 6), getspacing(2, 1, 2, 6), getspacing(3, 1, 2, 6), getspacing(0, 1, 2, 6)),
      std::make_tuple(2, 4, 6, 1));
}

// ------------------------------------------------------------ text fields

TEST_F(ControlTest, TextFieldsReadAndWriteTextAndNumbers) {
  CtrlHandle *field = make(CTRLKIND_STRING);
  auto setText = [&](const char *value) { CTRL_SetControlAttr(field, CTRLATTR_String, value, TAG_END); };
  setText("12.5mm");
  // Number reads the leading digits and stops at the first other character, so "12.5mm" is 12.
  EXPECT_EQ(CTRL_GetControlAttr(field, CTRLATTR_Number), 12u);
  setText("(1+2)*3");
  // Double and Float work the text out as an expression, (1+2)*3 = 9, and answer a pointer to the
  // result, not the result itself. Setting them takes a pointer too, as the calls below do.
  EXPECT_EQ(*reinterpret_cast<const double *>(CTRL_GetControlAttr(field, CTRLATTR_Double)), 9.0);
  EXPECT_EQ(*reinterpret_cast<const float *>(CTRL_GetControlAttr(field, CTRLATTR_Float)), 9.0f);
  EXPECT_EQ(CTRL_GetControlAttr(field, CTRLATTR_Number), 0u) << "the text does not begin with a digit";
  // The framework's own "%f": at most five decimals, trailing zeros dropped.
  const double half = 2.5;
  CTRL_SetControlAttr(field, CTRLATTR_Double, &half, TAG_END);
  EXPECT_EQ(stateOf(field).text, "2.5");
  const float third = 1.0f / 3;
  CTRL_SetControlAttr(field, CTRLATTR_Float, &third, TAG_END);
  EXPECT_EQ(stateOf(field).text, "0.33333");
  // The limit comes first in the tag list, so it is already in force when -42 is written out:
  // "-42" is cut to "-4", and the field then reads as -4.
  CTRL_SetControlAttr(field, CTRLATTR_NumChars, 2, CTRLATTR_Number, -42, TAG_END);
  EXPECT_EQ(stateOf(field).text, "-4") << "cut to two bytes";
  EXPECT_EQ(static_cast<int32_t>(CTRL_GetControlAttr(field, CTRLATTR_Number)), -4);
  setText(nullptr);
  EXPECT_EQ(text(CTRL_GetControlAttr(field, CTRLATTR_String)), "");
}

// A length shown in a field and read back unchanged is the value it was
// shown for, in every unit, though the text rounds it (6,350 is 0.0035" and
// 0.0035" alone is 6,401); text the user changed, or text no length was
// written for, reads as what it says.
TEST_F(ControlTest, AnUnchangedLengthFieldGivesBackItsValue) {
  const uint16_t units[] = {TV_UNIT_INCHES,        TV_UNIT_CENTIMETERS, TV_UNIT_MILLIMETERS,
                            TV_UNIT_PICAS,         TV_UNIT_POINTS,      TV_UNIT_PRINTERPICAS,
                            TV_UNIT_PRINTERPOINTS, TV_UNIT_CICEROS,     TV_UNIT_DIDOTPOINTS,
                            TV_UNIT_FEET,          TV_UNIT_METERS,      0 /* no unit: bare inches */};
  // 6350 and 6401 both show as 0.0035", so one text must be able to stand for either, depending on
  // which length was written last. The list also holds zero, both signs and both ends of the
  // range.
  const COORD values[] = {6350, 6401, 1, -1, 0, 914400, 12345678, -7777777, COORD_MAX, COORD_MIN};
  CtrlHandle *field = make(CTRLKIND_STRING);
  for (const uint16_t unit : units) {
    for (const COORD value : values) {
      // The second form writes the bare number. Both are read back below with the plain unit,
      // which supplies the unit that the number-only text lacks.
      for (const uint16_t form : {unit, static_cast<uint16_t>(unit | TV_UNIT_NUMBERONLY)}) {
        const std::string what = "unit " + std::to_string(form) + ", " + std::to_string(value);
        char shown[TV_CTOA_SIZE];
        TV_CtoA(value, form, shown);
        CTRL_SetControlAttr(field, CTRLATTR_String, shown, TAG_END);
        const std::string read = text(CTRL_GetControlAttr(field, CTRLATTR_String));
        ASSERT_EQ(read, shown) << what;
        // The text was copied into a std::string first, so its address says nothing about the
        // field: the value has to be found again by the characters.
        EXPECT_EQ(TV_AtoC(read.c_str(), unit, nullptr, nullptr), value) << what << " shown as " << shown;
      }
    }
  }
  // The rounding the field hides is real: the same text typed elsewhere.
  char shown[TV_CTOA_SIZE];
  TV_CtoA(6350, TV_UNIT_INCHES, shown);
  ASSERT_STREQ(shown, "0.0035\"");
  CtrlHandle *typed = make(CTRLKIND_STRING, CTRLATTR_String, "1");
  // This writes straight to the view and bypasses CTRL_SetControlAttr, so no length is tied to the
  // field. The text is then converted as it stands: an inch is 1,828,800 units, and 0.0035 of that
  // is 6,400.8, rounded to 6,401.
  host::SetControlText(viewOf(typed), shown);  // as a person types it
  EXPECT_EQ(TV_AtoC(text(CTRL_GetControlAttr(typed, CTRLATTR_String)).c_str(), TV_UNIT_INCHES, nullptr, nullptr), 6401);

  CTRL_SetControlAttr(field, CTRLATTR_String, shown, TAG_END);
  EXPECT_EQ(TV_AtoC(text(CTRL_GetControlAttr(field, CTRLATTR_String)).c_str(), TV_UNIT_INCHES, nullptr, nullptr), 6350);
  // Read in another unit, the text is only what it says.
  EXPECT_EQ(TV_AtoC(text(CTRL_GetControlAttr(field, CTRLATTR_String)).c_str(), TV_UNIT_POINTS, nullptr, nullptr), 6401);
  // An edit reads as the text typed; typed back as shown, it is unchanged.
  host::SetControlText(viewOf(field), "0.0036\"");
  // 0.0036 x 1,828,800 = 6,583.68, rounded to 6,584. The edit does not wipe out what was
  // remembered: putting the shown text back brings 6,350 again.
  EXPECT_EQ(TV_AtoC(text(CTRL_GetControlAttr(field, CTRLATTR_String)).c_str(), TV_UNIT_INCHES, nullptr, nullptr), 6584);
  host::SetControlText(viewOf(field), shown);
  EXPECT_EQ(TV_AtoC(text(CTRL_GetControlAttr(field, CTRLATTR_String)).c_str(), TV_UNIT_INCHES, nullptr, nullptr), 6350);
  // A number set into the field is no length.
  CTRL_SetControlAttr(field, CTRLATTR_Number, 3, TAG_END);
  CTRL_SetControlAttr(field, CTRLATTR_String, "0.0035\"", TAG_END);
  TV_CtoA(12, TV_UNIT_POINTS, shown);  // the newest length written is another
  EXPECT_EQ(TV_AtoC(text(CTRL_GetControlAttr(field, CTRLATTR_String)).c_str(), TV_UNIT_INCHES, nullptr, nullptr), 6350)
      << "0.0035\" was written for 6,350 lately";
  // Command lines are no field's text, and a field that is gone is forgotten.
  TV_CtoA(6350, TV_UNIT_INCHES | TV_UNIT_COMMANDFORM, shown);
  CTRL_SetControlAttr(typed, CTRLATTR_String, shown, TAG_END);
  EXPECT_EQ(TV_AtoC(text(CTRL_GetControlAttr(typed, CTRLATTR_String)).c_str(), TV_UNIT_INCHES, nullptr, nullptr), 6401)
      << shown;
  // Made without make() because the test destroys it itself; the fixture would otherwise destroy
  // it a second time.
  CtrlHandle *gone = CTRL_CreateControl(app, CTRLKIND_STRING, TAG_END);
  ASSERT_NE(gone, nullptr);
  TV_CtoA(36001, TV_UNIT_MILLIMETERS, shown);
  CTRL_SetControlAttr(gone, CTRLATTR_String, shown, TAG_END);
  // A copy, since the text is still needed after the field is destroyed.
  const std::string left = text(CTRL_GetControlAttr(gone, CTRLATTR_String));
  EXPECT_EQ(TV_AtoC(left.c_str(), TV_UNIT_MILLIMETERS, nullptr, nullptr), 36001) << left;
  destroycontrol(gone);
  // A millimetre is 72,000 units, so 36,001 is shown rounded to half a millimetre. With the field
  // gone, the same text is worth only the 36,000 it says.
  EXPECT_EQ(TV_AtoC(left.c_str(), TV_UNIT_MILLIMETERS, nullptr, nullptr), 36000) << left;
}

// A text longer than the field holds reads as nothing; the text the user
// sees stays.
TEST_F(ControlTest, AnOverLongTextReadsAsNothing) {
  const std::string long300(300, 'x');
  CtrlHandle *field = make(CTRLKIND_STRING, CTRLATTR_NumChars, 300, CTRLATTR_String, long300.c_str());
  CtrlHandle *area = make(CTRLKIND_MULTILINE, CTRLATTR_NumChars, 300, CTRLATTR_String, long300.c_str());
  // The limit is lowered after the text is in, which leaves 300 characters in a field for 256.
  // Lowering it does not cut the text.
  CTRL_SetControlAttr(field, CTRLATTR_NumChars, 256, TAG_END);
  CTRL_SetControlAttr(area, CTRLATTR_NumChars, 256, TAG_END);
  EXPECT_EQ(CTRL_GetControlAttr(field, CTRLATTR_NumChars), 256u);
  EXPECT_EQ(CTRL_GetControlAttr(field, CTRLATTR_String), 0u);
  EXPECT_EQ(CTRL_GetControlAttr(field, CTRLATTR_Number), 0u);
  // Double normally answers a pointer, so this 0 is a null pointer that a caller must check before
  // reading through it.
  EXPECT_EQ(CTRL_GetControlAttr(field, CTRLATTR_Double), 0u);
  // text() turns 0 into "<NULL>", so an empty result proves that the area answered a real pointer
  // to an empty text, unlike the single-line field.
  EXPECT_EQ(text(CTRL_GetControlAttr(area, CTRLATTR_String)), "") << "a text area answers the empty text";
  EXPECT_EQ(stateOf(field).text, long300);
}

// A text cut at the limit keeps whole characters, so that the field shows
// the cut text rather than keeping its old one.
TEST_F(ControlTest, ACutTextEndsAfterAWholeCharacter) {
  CtrlHandle *field = make(CTRLKIND_STRING, CTRLATTR_String, "old", CTRLATTR_NumChars, 5);
  // The text is six bytes and the limit five. A cut at five would leave C3 without its A9, which
  // is not valid UTF-8, so the cut moves back to four.
  CTRL_SetControlAttr(field, CTRLATTR_String, "abcd\xC3\xA9", TAG_END);
  EXPECT_EQ(stateOf(field).text, "abcd");
  EXPECT_EQ(text(CTRL_GetControlAttr(field, CTRLATTR_String)), "abcd");
}

// Selections count UTF-16 units: a character above the basic plane counts two.
TEST_F(ControlTest, SelectionsAreReadAndSetInTextUnits) {
  CtrlHandle *area = make(CTRLKIND_MULTILINE, CTRLATTR_String, "0123456789abc");
  CtrlHandle *field = make(CTRLKIND_STRING, CTRLATTR_String, "\xF0\x9F\x98\x80xyz");
  host::SetTextSelection(viewOf(area), 4, 9);
  // Current is the start of the selection and Total its length: 4 to 9 reads as 4 and 5. Setting
  // Total keeps the start and moves the end, to 4 + 2 = 6. Setting Current drops the selection and
  // leaves an empty one at 7.
  EXPECT_EQ(CTRL_GetControlAttr(area, CTRLATTR_Current), 4u);
  EXPECT_EQ(CTRL_GetControlAttr(area, CTRLATTR_Total), 5u);
  CTRL_SetControlAttr(area, CTRLATTR_Total, 2, TAG_END);
  EXPECT_EQ(std::make_pair(stateOf(area).selectionStart, stateOf(area).selectionEnd), std::make_pair(4, 6));
  CTRL_SetControlAttr(area, CTRLATTR_Current, 7, TAG_END);
  EXPECT_EQ(std::make_pair(stateOf(area).selectionStart, stateOf(area).selectionEnd), std::make_pair(7, 7));
  // Min and Max are the start and end of the selection, so 2 to 4 covers "xy". The face is four
  // bytes in UTF-8 but two units here, so byte offsets would be wrong.
  CTRL_SetControlAttr(field, CTRLATTR_Min, 2, CTRLATTR_Max, 4, TAG_END);
  EXPECT_EQ(CTRL_GetControlAttr(field, CTRLATTR_Min), 2u) << "after the face, which takes two units";
  EXPECT_EQ(CTRL_GetControlAttr(field, CTRLATTR_Max), 4u);
}

TEST_F(ControlTest, AReadOnlyFieldIsLockedUntilTheFlagGoes) {
  CtrlHandle *field = make(CTRLKIND_STRING, CTRLATTR_Flags, RSRCCTRLF_READONLY);
  // The lock binds the user and not the program. Clearing the flag later must also unlock the view
  // that already exists.
  EXPECT_TRUE(stateOf(field).locked);
  CTRL_SetControlAttr(field, CTRLATTR_String, "by code", TAG_END);
  EXPECT_EQ(stateOf(field).text, "by code") << "code still sets the text";
  CTRL_SetControlAttr(field, CTRLATTR_ReadOnly, 0, TAG_END);
  EXPECT_FALSE(stateOf(field).locked);
}

// ------------------------------------------------------------ buttons

TEST_F(ControlTest, ButtonsShowTheirLabelAsTitle) {
  CtrlHandle *ok = make(CTRLKIND_BUTTON, CTRLATTR_Label, "_OK");
  EXPECT_EQ(text(CTRL_GetControlAttr(ok, CTRLATTR_Label)), "OK");
  EXPECT_EQ(stateOf(ok).text, "OK");
  EXPECT_EQ(ok->labelview, nullptr) << "never a label beside it";
  EXPECT_EQ(CTRL_GetControlAttr(ok, CTRLATTR_State), 0u);
  CTRL_SetControlAttr(ok, CTRLATTR_State, 1, TAG_END);
  EXPECT_EQ(CTRL_GetControlAttr(ok, CTRLATTR_State), 0u) << "a push button has no state";
  // The icon is looked up in the framework's own resource file, not in the test file that the
  // fixture opened.
  RsrcIcon *icon = TV_GetIconRH(app, static_cast<RsrcHandle *>(app->libraryrsrc), 112);
  ASSERT_NE(icon, nullptr) << "the framework's error icon";
  CtrlHandle *pictured = make(CTRLKIND_BUTTON, CTRLATTR_LabelIcon, icon);
  EXPECT_EQ(CTRL_GetControlAttr(pictured, CTRLATTR_Label), 0u) << "an icon is no label text";
  EXPECT_EQ(CTRL_GetControlAttr(pictured, CTRLATTR_LabelIcon), reinterpret_cast<uintptr_t>(icon));
  EXPECT_TRUE(stateOf(pictured).hasImage);
  // An icon changes the kind of host control that is made, not only its picture.
  EXPECT_EQ(stateOf(pictured).kind, host::ControlKind::BevelButton);
}

TEST_F(ControlTest, AHelpButtonHasAHintUntilItIsGivenOne) {
  CtrlHandle *help = make(CTRLKIND_HELP);
  EXPECT_EQ(stateOf(help).hint, "Show the help for this") << "the framework's own tip";
  // Asked before String is set below, while the button has no reference yet, so the call answers
  // 0.
  EXPECT_EQ(showhelp(help), 0) << "no reference of its own, no window's: nothing to open";
  EXPECT_EQ(CTRL_GetControlAttr(help, CTRLATTR_Style), 1u);
  CTRL_SetControlAttr(help, CTRLATTR_Hint, "About fonts", CTRLATTR_String, "intro#fonts", TAG_END);
  EXPECT_EQ(stateOf(help).hint, "About fonts");
  EXPECT_EQ(text(CTRL_GetControlAttr(help, CTRLATTR_String)), "intro#fonts");
}

TEST_F(ControlTest, CheckBoxesTakeAMixedState) {
  CtrlHandle *check = make(CTRLKIND_CHECKBOX, CTRLATTR_Label, "Mixed");
  // 2 is the mixed value. It can be read through State as well, and the host control's maximum
  // rises to 2 to make room for it.
  CTRL_SetControlAttr(check, CTRLATTR_MixedState, 2, TAG_END);
  EXPECT_EQ(CTRL_GetControlAttr(check, CTRLATTR_State), 2u);
  EXPECT_EQ(stateOf(check).maximum, 2);
  CTRL_SetControlAttr(check, CTRLATTR_MixedState, 5, TAG_END);
  EXPECT_EQ(CTRL_GetControlAttr(check, CTRLATTR_MixedState), 2u) << "5 leaves the value";
  // A value outside the states is not stored as given: 7 turns the mixed box into a plainly
  // checked one, 1.
  CTRL_SetControlAttr(check, CTRLATTR_State, 7, TAG_END);
  EXPECT_EQ(CTRL_GetControlAttr(check, CTRLATTR_State), 1u);
}

// ------------------------------------------------------------ values

TEST_F(ControlTest, ASliderKeepsItsValueInItsRange) {
  CtrlHandle *slider = make(CTRLKIND_SLIDER, CTRLATTR_Current, 70);
  EXPECT_EQ(CTRL_GetControlAttr(slider, CTRLATTR_Current), 70u);
  // Narrowing the range moves the value with it: 70 lies above the new maximum and becomes 50,
  // without Current being set again.
  CTRL_SetControlAttr(slider, CTRLATTR_Min, 5, CTRLATTR_Max, 50, TAG_END);
  EXPECT_EQ(CTRL_GetControlAttr(slider, CTRLATTR_Current), 50u);
  EXPECT_EQ(CTRL_GetControlAttr(slider, CTRLATTR_Min), 5u);
  EXPECT_EQ(CTRL_GetControlAttr(slider, CTRLATTR_Max), 50u);
}

TEST_F(ControlTest, AProgressBarShowsItsShareOrThatItIsBusy) {
  // A total of 0 means that the amount of work is unknown, so the bar shows activity instead of a
  // share. The first nonzero total below ends that.
  CtrlHandle *bar = make(CTRLKIND_THERM, CTRLATTR_Total, 0);
  EXPECT_TRUE(stateOf(bar).busy);
  // A current value beyond the total is capped, 250 of 200 showing 200, and -1 shows a full bar,
  // not an empty one.
  struct Case {
    int32_t total, current, shown;
  } cases[] = {{200, 150, 150}, {200, 250, 200}, {200, -1, 200}, {100, 30, 30}};
  for (const Case &c : cases) {
    CTRL_SetControlAttr(bar, CTRLATTR_Total, c.total, CTRLATTR_Current, c.current, TAG_END);
    EXPECT_FALSE(stateOf(bar).busy);
    EXPECT_EQ(stateOf(bar).maximum, c.total);
    EXPECT_EQ(stateOf(bar).value, c.shown) << c.current << " of " << c.total;
  }
  // The bar's text goes through the same underscore rule as a label.
  CTRL_SetControlAttr(bar, CTRLATTR_String, "_Copying", TAG_END);
  EXPECT_EQ(stateOf(bar).text, "Copying");
}

TEST_F(ControlTest, DisplaysShowTextsNumbersAndIcons) {
  CtrlHandle *display = make(CTRLKIND_DISPLAY, CTRLATTR_Number, 42);
  EXPECT_EQ(text(CTRL_GetControlAttr(display, CTRLATTR_String)), "42");
  RsrcIcon *icon = TV_GetIconRH(app, static_cast<RsrcHandle *>(app->libraryrsrc), 113);
  CTRL_SetControlAttr(display, CTRLATTR_Icon, icon, TAG_END);
  // The minimum size is worked out only on request, so this has to follow the setting of the icon.
  // It then equals the image's own width and height.
  CTRL_CalculateMinSize(display);
  const RsrcIconImage *image = TV_GetIconItem(app, icon);
  EXPECT_EQ(std::make_pair(display->minwidth, display->minheight),
            std::make_pair(int32_t{image->width}, int32_t{image->height}));
  EXPECT_EQ(text(CTRL_GetControlAttr(display, CTRLATTR_String)), "42") << "the text is kept";
}

TEST_F(ControlTest, ASpaceHasNoViewButMayHaveALabel) {
  CtrlHandle *space = make(CTRLKIND_SPACE, CTRLATTR_Width, 10, CTRLATTR_Label, "Room");
  // With no view, viewOf() gives null for a space, so the fixture's stateOf() and click() are not
  // for it. Its label is a view of its own and exists all the same.
  EXPECT_EQ(space->view, nullptr);
  EXPECT_NE(space->labelview, nullptr);
  EXPECT_EQ(CTRL_WantFocus(space), 0);
}

}  // namespace
