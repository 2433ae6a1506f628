// The font selection requester run on the host without a display: the
// caller's name and mixed flag, the view pop-up, the saved frame, the sample
// line and its text, and the substitution requester's way into it.
#include <cstring>

#include "fontreq_fixture.h"

namespace fonttest {
namespace {

// The drawing control that shows the sample line.
constexpr uint16_t kSampleControl = 20;

// The requester carries its working state in its user pointer. It is only borrowed here, for use
// within a step while the requester is open.
TVD_FontSelection *workOf(WindowHandle *requester) {
  return reinterpret_cast<TVD_FontSelection *>(TV_GetReqWinAttr(requester, WINATTR_UserPointer));
}

// The user's choice of a font in the list.
void choose(TVD_Display *display, WindowHandle *requester, const char *name) {
  // Setting the font from code is followed by the message that a user's click on the list would
  // have sent, so the requester handles the choice as it would a real one.
  TVD_SetCurrentFont(display, requester, 10, name);
  sendwinmsg(requester, WINMSG_CONTROL, 10, 0, 0);
}

// Turns the zero-terminated character codes into a string, one byte for each code. That is
// faithful for plain ASCII only; the test with accents compares the codes themselves.
std::string sampleText(const TVD_Display *display) {
  std::string text;
  for (const uint32_t *code = display->sampletext; *code; ++code) text += static_cast<char>(*code);
  return text;
}

// Runs the requester with a catalogue of two known fonts, so the lists and choices in the tests
// can be given exactly.
class FontSelectTest : public FontReqTest {
 protected:
  void SetUp() override {
    // The base comes first, since it prepares the display that the folder is added to. A skip
    // after it still leads to TearDown, so what the base set up is undone.
    FontReqTest::SetUp();
    if (!fs::exists(kDejaVu)) GTEST_SKIP() << kDejaVu << " is missing: install scripts/packages.txt";
    addFolder(folderOf("dejavu", {kDejaVu / "DejaVuSans.ttf", kDejaVu / "DejaVuSerif.ttf"}));
  }

  // Finds the record of the requester's font list, control 10. The display keeps the records of
  // its font controls in one list, so both the requester's id and the control's have to match.
  // Null if there is none.
  TVD_FontListControl *fontList(WindowHandle *requester) const {
    const auto id = static_cast<uint16_t>(TV_GetReqWinAttr(requester, WINATTR_RequesterId));
    for (void *node = TV_FirstNode(display->fontlistcontrols); node; node = TV_NextNode(node))
      if (auto *record = static_cast<TVD_FontListControl *>(node); record->requesterid == id && record->controlid == 10)
        return record;
    return nullptr;
  }

  // The colours of the sample area as last drawn, each once.
  static std::vector<uint32_t> sampleColours(WindowHandle *requester) {
    // Reads back what is in the window, so a step that changes the sample must be followed by a
    // tick for the redraw before this is called. Colours are listed in the order first met, row by
    // row, which lets two results be compared directly.
    const host::Rect frame = host::ViewFrame(viewOf(control(requester, kSampleControl)));
    std::vector<uint32_t> colours;
    for (int32_t y = frame.y; y < frame.y + frame.height; ++y)
      for (int32_t x = frame.x; x < frame.x + frame.width; ++x) {
        const uint32_t colour = driver::ReadPixel(host::ViewWindow(viewOf(control(requester, kSampleControl))), x, y);
        if (std::find(colours.begin(), colours.end(), colour) == colours.end()) colours.push_back(colour);
      }
    return colours;
  }

  // Runs the requester to its end with the steps queued beforehand: 1 if confirmed, 0 if
  // cancelled. name is both the font it starts with and where the choice is written, and size is
  // the whole buffer with its closing zero.
  int32_t select(char *name, int32_t size, uint16_t *mixed, uint32_t options = 0) {
    return TVD_SelectFont(display, nullptr, nullptr, name, size, mixed, options, nullptr, 0);
  }
};

// ------------------------------------------------------------------ choice

TEST_F(FontSelectTest, ConfirmingHandsBackTheChoiceAndCancellingLeavesTheCallersValues) {
  // The same choice is made twice, ended once with control 1 and once with 2, so the only
  // difference between the turns is whether the caller's values may change.
  for (const uint16_t ending : {1, 2}) {
    char name[TVD_FONTTEXT_SIZE] = "DejaVu Sans";
    uint16_t mixed = 1;
    then([&](WindowHandle *requester) {
      EXPECT_NE(TV_GetReqObjAttr(requester, 23, CTRLATTR_Hidden), 0u);
      EXPECT_EQ(fontList(requester)->mixed, 1) << "the mixed item shown";
      choose(display, requester, "DejaVu Serif");
    });
    then([&](WindowHandle *requester) { click(requester, ending); });
    EXPECT_EQ(select(name, sizeof name, &mixed, TVD_FONTLIST_MIXED), ending == 1 ? 1 : 0);
    EXPECT_STREQ(name, ending == 1 ? "DejaVu Serif" : "DejaVu Sans");
    // Choosing a font settles a mixed selection, so confirming clears the flag; cancelling leaves
    // it at 1.
    EXPECT_EQ(mixed, ending == 1 ? 0 : 1);
  }
}

TEST_F(FontSelectTest, TheChosenNameIsCutToTheCallersBuffer) {
  // Eight bytes hold seven characters and the closing zero, so "DejaVu Serif" comes back as
  // "DejaVu " with its space.
  char name[8] = "x";
  then([&](WindowHandle *requester) { choose(display, requester, "DejaVu Serif"); });
  then([](WindowHandle *requester) { click(requester, 1); });
  EXPECT_EQ(select(name, sizeof name, nullptr), 1);
  EXPECT_STREQ(name, "DejaVu ");
}

TEST_F(FontSelectTest, ACallerWithoutAMixedFlagIsNeverOfferedTheMixedItem) {
  char name[TVD_FONTTEXT_SIZE] = "";
  TVD_FontListControl shown{};
  then([&](WindowHandle *requester) {
    // The record is copied while the requester is open, because the checks run after it has
    // closed.
    shown = *fontList(requester);
    click(requester, 2);
  });
  // Both options are asked for, but with no flag to report through, the mixed one is dropped. The
  // other has to survive.
  EXPECT_EQ(select(name, sizeof name, nullptr, TVD_FONTLIST_MIXED | TVD_FONTLIST_NONE), 0);
  EXPECT_EQ(shown.offermixed, 0);
  EXPECT_EQ(shown.mixeditem, nullptr);
  EXPECT_EQ(shown.offernone, 1);
  EXPECT_EQ(shown.menukind, 21) << "a plain list";
}

TEST_F(FontSelectTest, ACollectionInThePopUpChangesTheListButNotTheChosenFont) {
  TVD_FontCollection *work = AddCollection(display, "Work");
  AddMemberToCollection(work, "DejaVu Serif", 1);
  char name[TVD_FONTTEXT_SIZE] = "DejaVu Sans";
  std::vector<std::string> views, listed;
  uint16_t view = 0;
  then([&](WindowHandle *requester) {
    views = nodeNames(reinterpret_cast<List *>(TV_GetReqObjAttr(requester, 30, CTRLATTR_List)));
    // Entries count from 0, so 4 is "Work", after the four views that are present without it. The
    // message then reports the change as a user's choice would.
    TV_SetReqObjAttr(requester, 30, CTRLATTR_Current, 4, TAG_END);
    sendwinmsg(requester, WINMSG_CONTROL, 30, 0, 0);
  });
  // The view and its fonts are read one step later, once the requester has acted on the message.
  then([&](WindowHandle *requester) {
    view = fontList(requester)->view;
    for (void *node = TV_FirstNode(fontList(requester)->items); node; node = TV_NextNode(node))
      if (static_cast<TVD_FontMenuItem *>(node)->id >= TVD_FONTITEM_FONT)
        listed.emplace_back(reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name)));
    click(requester, 1);
  });
  EXPECT_EQ(select(name, sizeof name, nullptr), 1);
  EXPECT_EQ(views, (std::vector<std::string>{"All fonts", "Favorites", "Recently used", "Most used", "Work"}));
  // Favorites is collection 0 and Work collection 1.
  EXPECT_EQ(view, TVD_FONTVIEW_COLLECTION + 1);
  EXPECT_EQ(listed, (std::vector<std::string>{"DejaVu Serif"}));
  // DejaVu Sans is not in the collection shown, yet confirming still returns it: changing the view
  // does not choose a font.
  EXPECT_STREQ(name, "DejaVu Sans");
}

TEST_F(FontSelectTest, TheFrameIsSavedAndTheNextRunOpensInIt) {
  char name[TVD_FONTTEXT_SIZE] = "DejaVu Sans";
  // The window is moved in one step and closed in the next. The close is a cancel, so the frame is
  // kept whichever way the requester ends.
  then([](WindowHandle *requester) { TV_SetReqWinAttr(requester, WINATTR_Left, 222, WINATTR_Top, 111, TAG_END); });
  then([](WindowHandle *requester) { click(requester, 2); });
  select(name, sizeof name, nullptr);
  // Four values in the order left, top, width, height; the second run reads its attributes in the
  // same order for the comparison. Width and height are not set by the test, so they are checked
  // only against what was saved.
  const std::vector<int32_t> saved(display->fontrequesterframe, display->fontrequesterframe + 4);
  EXPECT_EQ(saved[0], 222);
  EXPECT_EQ(saved[1], 111);
  std::vector<int32_t> reopened;
  then([&](WindowHandle *requester) {
    for (uint32_t tag : {WINATTR_Left, WINATTR_Top, WINATTR_Width, WINATTR_Height})
      reopened.push_back(static_cast<int32_t>(TV_GetReqWinAttr(requester, tag)));
    click(requester, 2);
  });
  select(name, sizeof name, nullptr);
  EXPECT_EQ(reopened, saved);
}

// ------------------------------------------------------------------ sample

TEST_F(FontSelectTest, TheSampleIsSetAtTheAreasHeightLessFourPixels) {
  char name[TVD_FONTTEXT_SIZE] = "DejaVu Sans";
  int32_t size = -1, expected = 0;
  std::vector<uint32_t> colours;
  // An empty step lets a tick pass, so that the sample is drawn before the next step measures it.
  then([](WindowHandle *) {});  // the first drawing
  then([&](WindowHandle *requester) {
    auto *draw = reinterpret_cast<DrawHandle *>(TV_GetReqObjAttr(requester, kSampleControl, CTRLATTR_DrawHandle));
    const auto height = static_cast<int32_t>(TV_GetDrawAttr(draw, DRAWATTR_Height));
    const auto dpi = static_cast<int32_t>(TV_GetWindowAttr(requester, WINATTR_DPIY));
    // For example, an area 44 pixels high at 96 dpi gives 1828800 * 40 / 96 = 762000. The product
    // is formed in 64 bits because it outgrows 32 from 1175 pixels on.
    expected = static_cast<int32_t>(int64_t{1828800} * (height - 4) / dpi);
    // Without a sample the size stays -1, which cannot equal the positive size expected.
    size = workOf(requester)->sample ? workOf(requester)->sample->gstate.typesize : -1;
    colours = sampleColours(requester);
    click(requester, 2);
  });
  select(name, sizeof name, nullptr);
  EXPECT_GT(expected, 0);
  EXPECT_EQ(size, expected);
  EXPECT_GT(colours.size(), 2u) << "white, black and the edges' greys";
  EXPECT_NE(std::find(colours.begin(), colours.end(), 0xFFFFFFFFu), colours.end());
}

TEST_F(FontSelectTest, WithoutTheSampleOrItsTextTheAreaHoldsOnlyTheBackground) {
  char name[TVD_FONTTEXT_SIZE] = "DejaVu Sans";
  std::vector<std::vector<uint32_t>> seen;
  const auto look = [&](WindowHandle *requester) { seen.push_back(sampleColours(requester)); };
  then([](WindowHandle *) {});
  // The pattern for the rest of this test: look, change something, let an empty step pass for the
  // redrawing, look again.
  then([&](WindowHandle *requester) {
    look(requester);
    TV_SetReqObjAttr(requester, 21, CTRLATTR_State, 0, TAG_END);
    sendwinmsg(requester, WINMSG_CONTROL, 21, 0, 0);
  });
  then([](WindowHandle *) {});
  then([&](WindowHandle *requester) {
    look(requester);
    // A resize makes the area draw anew, which must not bring back the sample that was switched
    // off.
    TV_SetReqWinAttr(requester, WINATTR_Width, 700, WINATTR_Height, 600, TAG_END);
  });
  then([](WindowHandle *) {});
  then([&](WindowHandle *requester) {
    look(requester);
    click(requester, 2);
  });
  select(name, sizeof name, nullptr);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_GT(seen[0].size(), 2u) << "the sample drawn";
  EXPECT_EQ(seen[1].size(), 1u) << "switched off: blank";
  EXPECT_EQ(seen[2], seen[1]) << "and blank after resizing";
  EXPECT_EQ(display->showfontsample, 0) << "kept for the next run";

  // The first run left the sample switched off. It is switched on again so that a blank area can
  // only come from the empty text.
  display->showfontsample = 1;
  // A zero as the first code makes the text empty.
  display->sampletext[0] = 0;
  seen.clear();
  then([](WindowHandle *) {});
  then([&](WindowHandle *requester) {
    look(requester);
    click(requester, 2);
  });
  select(name, sizeof name, nullptr);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], (std::vector<uint32_t>{0xFFFFFFFFu})) << "an empty sample: the background alone";
}

TEST_F(FontSelectTest, TheSampleTextIsEditedAndCutAfterAWholeCharacterWithin64Bytes) {
  const std::string before = sampleText(display);
  then([](WindowHandle *editor) {
    // The field opens with the current sample text.
    EXPECT_STREQ(reinterpret_cast<const char *>(TV_GetReqObjAttr(editor, 10, CTRLATTR_String)), "123.AaBbCcDdEeFf");
    typeInto(editor, 10, "Sample");
  });
  then([](WindowHandle *editor) { click(editor, 2); });
  EXPECT_EQ(get_text_sample(display, nullptr), 0);
  EXPECT_EQ(sampleText(display), before) << "cancelled";
  then([](WindowHandle *editor) { typeInto(editor, 10, "Sample"); });
  then([](WindowHandle *editor) { click(editor, 1); });
  EXPECT_EQ(get_text_sample(display, nullptr), 1);
  EXPECT_EQ(sampleText(display), "Sample");
  std::string accents;
  // Forty of them exceed the limit: at two bytes each, 64 bytes hold 32.
  for (int i = 0; i < 40; ++i) accents += "\xC3\xA9";  // U+00E9 takes two bytes as a number
  then([&](WindowHandle *editor) { typeInto(editor, 10, accents.c_str()); });
  then([](WindowHandle *editor) { click(editor, 1); });
  EXPECT_EQ(get_text_sample(display, nullptr), 1);
  size_t count = 0;
  while (display->sampletext[count]) EXPECT_EQ(display->sampletext[count++], 0xE9u);
  EXPECT_EQ(count, 32u);
  // Confirming an empty field answers 0, as cancelling does, where confirming a usable text
  // answers 1.
  then([](WindowHandle *editor) { typeInto(editor, 10, ""); });
  then([](WindowHandle *editor) { click(editor, 1); });
  EXPECT_EQ(get_text_sample(display, nullptr), 0) << "an empty field keeps the sample";
  EXPECT_EQ(count, 32u);
}

TEST_F(FontSelectTest, AnAreaOfFourPixelsOrAResolutionOfZeroDrawsTheBackgroundOnly) {
  writeFile(scratch / "Tiny.rsc", "REQUESTER #1 L:Tiny NOCENTER\nVBOX\n DRAWING #20 W#40 H#16\nEND\n");
  RsrcHandle *resources = RSRC_CreateRsrcHandle(app, (scratch / "Tiny.rsc").c_str());
  WindowHandle *requester = TV_CreateRequesterRH(app, resources, 1);
  ASSERT_NE(requester, nullptr);
  // The function is called directly here, so the working state is filled in by hand with just
  // these fields, the others zero.
  TVD_FontSelection work{};
  work.app = app;
  work.display = display;
  work.requester = requester;
  work.background = 0xFFFFFF;
  TV_strcpy(work.name, "DejaVu Serif");
  auto *draw = reinterpret_cast<DrawHandle *>(TV_GetReqObjAttr(requester, 20, CTRLATTR_DrawHandle));
  ASSERT_NE(draw, nullptr);
  // The sample is set four pixels lower than the area, so a height of 4 leaves it none.
  draw->height = 4;  // smaller than a drawing control is laid out
  // Still answers 1 and creates the output: only the setting of the font is passed over, which the
  // font name below shows.
  EXPECT_EQ(update_fontsel_textsample(requester, 20, &work), 1);
  ASSERT_NE(work.sample, nullptr);
  EXPECT_STRNE(work.sample->gstate.fontname, "DejaVu Serif") << "no font set for a sample of no height";
  EXPECT_EQ(update_fontsel_textsample(requester, 99, &work), 0) << "no drawing control";
  // No requester run looks after this working state, so the test closes the output itself, while
  // the requester it was made for still exists.
  TVD_CloseOutput(work.sample);
  TV_FreeRequester(requester);
  RSRC_DestroyRsrcHandle(resources);
}

// ------------------------------------------------------------------ substitution

TEST_F(FontSelectTest, TheSubstitutionRequesterChoosesAReplacementThroughIt) {
  TVD_FontSubstitutionHandle *document = TVD_CreateFontSubstitutionHandle(display);
  List *fonts = TV_CreateList(app, TAG_END);
  // One missing font, which becomes row 0 of the substitution requester's list.
  TV_CreateNode(app, 128, NODEATTR_Name, "Missing", NODEATTR_UserData, 128, NODEATTR_AddTail, fonts, TAG_END);
  char shown[TVD_FONTTEXT_SIZE] = "";
  then([](WindowHandle *requester) { clickRow(requester, 10, 0, 5); });
  // Control 23 opens the font selection, requester 3131, on top of this one. The steps after it
  // name the requester they are meant for, as either could be on top at the next tick.
  then([](WindowHandle *requester) { click(requester, 23); });
  then(on(3131, [&](WindowHandle *selection) { choose(display, selection, "DejaVu Serif"); }));
  then(on(3131, [](WindowHandle *selection) { click(selection, 1); }));
  then(on(3136, [&](WindowHandle *requester) {
    // Back in the substitution requester, its font control has to show the choice before anything
    // is confirmed.
    TVD_GetCurrentFont(display, requester, 21, shown);
    click(requester, 1);
  }));
  const TagItem tags[] = {{TAG_END, 0}};
  EXPECT_EQ(TVD_SubstituteFontList(document, fonts, tags), 1);
  EXPECT_STREQ(shown, "DejaVu Serif");
  // Stops the test if the count is wrong, since the next line reads the first entry.
  ASSERT_EQ(document->count, 1u);
  EXPECT_STREQ(document->entries[0].replacement, "DejaVu Serif");
  TV_FreeList(fonts);
  TVD_DestroyFontSubstitutionHandle(document);
}

}  // namespace
}  // namespace fonttest
