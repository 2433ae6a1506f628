// The picture's pages of the edit palette and its information dialog,
// driven as a person drives them without a display; the oracle is the
// command lines recorded meanwhile and what they did to the picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../../tests/objecttool_fixture.h"
#include "../../tests/requester_fixture.h"
#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "windows/windows.h"

namespace {

using talvenor::vlm::fieldText;
using talvenor::vlm::windows::editpaletteIcon;
using talvenor::vlm::windows::editpalettePage;
using talvenor::vlm::windows::editpaletteWindow;

// Drives the picture's palette pages and its information dialog and checks the command lines they
// send. For the pages, a test shows the page so that its fields are filled from the picture, types
// into fields, and passes a control event to the page's handler, which yields the recorded lines.
// For the dialog, a callback plays the person while the requester is open. Since the commands
// really run, the tests also read the changed picture, and they undo a step before the next case
// so that it starts from the same geometry.
constexpr uint32_t kReturnKey = 0x80000040u;
// Command lines write coordinates to a ten-thousandth of an inch.
constexpr COORD kWritten = kInch / 10000 + 1;

// The cast holds only for objects of the picture kind; nothing here checks the kind.
PictureObj &pic(Object *object) { return *reinterpret_cast<PictureObj *>(object); }

// Adds picture helpers and a scripted requester user to the object tool fixture.
class PicturePalette : public ObjectTool {
 protected:
  void SetUp() override {
    ObjectTool::SetUp();
    // A fatal failure or skip in the base setup only returns from that function, so it is tested
    // here before the program's globals are touched.
    if (HasFatalFailure() || IsSkipped()) return;
    // A plain arrow steps by 0.1 inch and one with shift by 0.01 inch; the expected offsets below
    // rest on these two values.
    gd->nudgestep = kInch / 10;
    gd->nudgealternate = kInch / 100;
    TV_TestSetRequesterHook(answerRequester, &user);
  }
  void TearDown() override {
    // The hook holds a pointer to a member of this fixture, so it is taken out before the rest is
    // torn down.
    TV_TestSetRequesterHook(nullptr, nullptr);
    ObjectTool::TearDown();
  }

  // An embedded picture of 2 by 1 inches at (1, 1) inches with a grey
  // bitmap of 144 by 72 pixels at 72 dpi, selected.
  Object *embedded() {
    Object *object = made("DrawPicture 1i 1i 3i 2i");
    if (!object || run("EditPicture INTERNAL OBJECTID " + idOf(object)) != 1) return nullptr;
    const TagItem tags[] = {
        {BMATTR_ColorModel, TVD_BITMAP_GREY}, {BMATTR_XResolution, 72}, {BMATTR_YResolution, 72}, {TAG_END, 0}};
    // 144 pixels at 72 dpi are 2 inches and 72 pixels are 1 inch, so the bitmap fills the frame
    // exactly at 100 %.
    if (!Mnew_bm(object, 144, 72, 8, tags)) return nullptr;
    return object;
  }

  // The numbers after POSITION read as the picture's coordinates.
  static std::vector<COORD> positionOf(Object *object, const std::string &line) {
    const auto words = wordsOf(line);
    std::vector<COORD> values;
    // Words 0 and 1 are the command and POSITION. Words 2 to 5 are left, top, right and bottom, so
    // even indices are horizontal and odd ones vertical. A short line gives fewer than four
    // values, which is why callers check the size before indexing.
    for (size_t i = 2; i < 6 && i < words.size(); ++i)
      values.push_back(i % 2 == 0 ? VLM_AtoObjectHC(object, words[i].c_str(), nullptr, nullptr)
                                  : VLM_AtoObjectVC(object, words[i].c_str(), nullptr, nullptr));
    return values;
  }

  // Where the content's corner lies, in the picture's own coordinates.
  static std::pair<int64_t, int64_t> contentCorner(Object *object) {
    const PictureObj &p = pic(object);
    // The offset is relative to the frame, so the sum stays the same when a frame edge moves and
    // the offset makes up for it. The sum is taken in 64 bits to keep it from overflowing.
    return {int64_t{p.frame.left} + p.contentoffset[0], int64_t{p.frame.top} + p.contentoffset[1]};
  }

  // The information dialog opened on the picture, `part` doing what the
  // person does in it; the lines it sent.
  std::vector<std::string> information(Object *object, std::function<void(WindowHandle *)> part) {
    // The callback is filed under the dialog's number, 3147, before the event is sent, because the
    // dialog is answered while that event is being handled.
    user.parts[3147] = std::move(part);
    user.opened.clear();
    // Recording starts just before the event, so lines from earlier setup commands are not counted
    // as the dialog's.
    startRecording();
    EXPECT_EQ(VLM_ObjectEvent(object, OBJEVENT_INFO, TAG_END), 1u);
    return recordedLines();
  }
  static uintptr_t attr(WindowHandle *requester, uint16_t id, uint32_t tag) {
    return TV_GetReqObjAttr(requester, id, tag);
  }

  // Passed to the requester hook by address; it keeps the callbacks by requester number and the
  // list of requesters opened.
  RequesterUser user;
};

// ========================================================= object page

TEST_F(PicturePalette, TheObjectPageShowsTheFrameAndContentScalesWithTheEffectButton) {
  Object *object = embedded();
  ASSERT_NE(object, nullptr) << errorText();
  ASSERT_EQ(run("EditPicture CONTENTSCALE 50 200 FRAMED OBJECTID " + idOf(object)), 1) << errorText();
  EXPECT_EQ(VLM_ObjectEvent(object, OBJEVENT_EDITPALETTE, OBJTAG_Palette, palette(), TAG_END), 0u) << "no mode";
  // The page is shared: another kind left its button hidden and disabled.
  ASSERT_EQ(showPage(object), 1u);
  TV_SetReqObjAttr(editpaletteWindow(), 53, CTRLATTR_Disabled, 1, CTRLATTR_Hidden, 1, TAG_END);
  // Makes sure the button really was disabled, since otherwise the checks after the second
  // showPage would prove nothing.
  ASSERT_NE(TV_GetReqObjAttr(editpaletteWindow(), 53, CTRLATTR_Disabled), 0u);
  ASSERT_EQ(showPage(object), 1u);
  EXPECT_EQ(editpalettePage(), 3031);
  EXPECT_EQ(editpaletteIcon(), TV_GetIcon(vlmApp, 138));
  // Without this, two null icons would satisfy the comparison above.
  EXPECT_NE(editpaletteIcon(), nullptr);
  EXPECT_EQ(TV_GetReqObjAttr(editpaletteWindow(), 53, CTRLATTR_Hidden), 0u);
  EXPECT_EQ(TV_GetReqObjAttr(editpaletteWindow(), 53, CTRLATTR_Disabled), 0u);
  char text[TV_CTOA_SIZE + 16];
  // The comma expression first writes the expected text into the buffer and then yields the
  // buffer, so each line can reuse it.
  EXPECT_EQ(field(10), (VLM_DWObjectHCtoA(object, kInch, text), text));
  EXPECT_EQ(field(14), (VLM_HCtoA(2 * kInch, text), text));
  EXPECT_EQ(field(16), (VLM_VCtoA(kInch, text), text));
  // Scales are stored with 10000 units to the percent: 50 % is 500000 and 200 % is 2000000.
  EXPECT_EQ(field(18), (TV_DtoA(500000, 10000, "%", text), text));
  EXPECT_EQ(field(20), (TV_DtoA(2000000, 10000, "%", text), text));
}

// 50 % typed into both scales of a picture at 100 %: the frame and the
// content are halved together.
TEST_F(PicturePalette, HalfInBothScalesHalvesTheFrameAndTheContent) {
  Object *object = embedded();
  ASSERT_NE(object, nullptr) << errorText();
  ASSERT_EQ(showPage(object), 1u);
  setField(18, "50%");
  setField(20, "50%");
  // The return key applies the page, so both typed scales go out in one command instead of one for
  // each field.
  const auto lines = control(objectpicture_event, object, 0, kReturnKey, 0, WINMSG_SYSKEY);
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  EXPECT_EQ(lines[0].rfind("EDITPICTURE POSITION ", 0), 0u) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(" SCALECONTENT")) << lines[0];
  const PictureObj &p = pic(object);
  // The frame goes from 2 by 1 inches to 1 by 0.5. The coordinates came back through the command's
  // text, so they are compared with the written precision as tolerance, while the scales below
  // must match exactly.
  EXPECT_NEAR(p.frame.right - p.frame.left, kInch, kWritten);
  EXPECT_NEAR(p.frame.bottom - p.frame.top, kInch / 2, kWritten);
  EXPECT_EQ(p.contentscale[0], 500000);
  EXPECT_EQ(p.contentscale[1], 500000);
}

// The size arrows scale the stepped size by the typed scale over the
// picture's own; a picture of scale 0 gets 0 from them.
TEST_F(PicturePalette, TheSizeArrowsStepAndScaleTheSize) {
  Object *object = embedded();
  ASSERT_NE(object, nullptr) << errorText();
  ASSERT_EQ(showPage(object), 1u);
  // Data 18 steps up and 19 steps down. With shift the width grows by 0.01 inch, from 2 to 2.01
  // inches, as both scales are 100 %.
  auto lines = control(objectpicture_event, object, 15, 18, QUAL_SHIFT);
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  auto p = positionOf(object, lines[0]);
  ASSERT_EQ(p.size(), 4u);
  EXPECT_NEAR(p[2] - p[0], 2 * kInch + kInch / 100, kWritten) << lines[0];
  ASSERT_EQ(run("Undo"), 1);
  // The fields still show the stepped values after the undo, so the page is filled again before
  // the next arrow.
  ASSERT_EQ(showPage(object), 1u);
  lines = control(objectpicture_event, object, 11, 19);
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  EXPECT_EQ(lines[0], "MOVE OFFSET " + h(-kInch / 10) + " " + v(0) + " NOSNAP");
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_TRUE(control(objectpicture_event, object, 17, 20).empty()) << "data other than the arrows";
}

// ============================================================ crop page

TEST_F(PicturePalette, TheCropPageShowsHundredPerCentFramesAndTheContent) {
  Object *object = embedded();
  ASSERT_NE(object, nullptr) << errorText();
  ASSERT_EQ(run("EditPicture CONTENTOFFSET 0.25i 0.5i CONTENTSCALE 150 100 FRAMED OBJECTID " + idOf(object)), 1);
  ASSERT_EQ(showPage(object, TOOL_CROP), 1u);
  EXPECT_EQ(editpalettePage(), 3058);
  EXPECT_EQ(editpaletteIcon(), TV_GetIcon(vlmApp, 138));
  char text[TV_CTOA_SIZE + 16];
  // The frame scale fields start at 100 % even though the content is at 150 %; the content's own
  // scales are in fields 42 and 44.
  EXPECT_EQ(field(18), (TV_DtoA(1000000, 10000, "%", text), text));
  EXPECT_EQ(field(20), field(18));
  EXPECT_EQ(field(32), (VLM_HCtoA(kInch / 4, text), text));
  EXPECT_EQ(field(34), (VLM_VCtoA(kInch / 2, text), text));
  EXPECT_EQ(field(42), (TV_DtoA(1500000, 10000, "%", text), text));
  EXPECT_EQ(field(44), (TV_DtoA(1000000, 10000, "%", text), text));
}

// The width arrow widens the frame by one step times the frame scale; the
// content stays where it is.
TEST_F(PicturePalette, TheCropWidthArrowWidensTheFrameByAStepTimesTheFrameScale) {
  Object *object = embedded();
  ASSERT_NE(object, nullptr) << errorText();
  // The factor applies to the whole stepped width, not just to the step: 2 + 0.1 gives 2.1 inches
  // at 100 %, and (2 + 0.1) * 2 gives 4.2 inches at 200 %.
  for (const auto &[scale, factor] : {std::pair<const char *, int64_t>{"100%", 1}, {"200%", 2}}) {
    SCOPED_TRACE(scale);
    ASSERT_EQ(showPage(object, TOOL_CROP), 1u);
    setField(18, scale);
    // Width, corner and content scale are taken before the event, because the command changes the
    // picture itself.
    const COORD width = pic(object).frame.right - pic(object).frame.left;
    const auto corner = contentCorner(object);
    const int32_t contentScale = pic(object).contentscale[0];
    const auto lines = control(croppicture_event, object, 15, 18);
    ASSERT_EQ(lines.size(), 1u) << joined(lines);
    EXPECT_TRUE(lines[0].ends_with(" FRAMED")) << lines[0];
    // The tolerance grows with the factor, as a rounding error in the width is multiplied too.
    EXPECT_NEAR(pic(object).frame.right - pic(object).frame.left, (width + kInch / 10) * factor, kWritten * factor)
        << lines[0];
    // The corner must match exactly, with no tolerance, so the content may not drift even by
    // rounding.
    EXPECT_EQ(contentCorner(object), corner);
    EXPECT_EQ(pic(object).contentscale[0], contentScale);
    ASSERT_EQ(run("Undo"), 1);
  }
}

TEST_F(PicturePalette, TheCropArrowsMoveFrameOrContentAndStepTheContentScale) {
  Object *object = embedded();
  ASSERT_NE(object, nullptr) << errorText();
  // Each row is a control, its arrow data, the qualifiers and the exact line expected. Fields 11
  // and 13 move the frame only, 33 and 35 the content only. The content scale steps by 10 points,
  // from 100% to 110%, or by 1 with shift, from 100% to 99%, and the other axis is sent unchanged.
  // An empty line means that no command may be sent.
  const struct {
    uint16_t id;
    uintptr_t data;
    uint16_t qualifiers;
    std::string line;
  } kCases[] = {
      {11, 18, 0, "MOVE OFFSET " + h(kInch / 10) + " " + v(0) + " NOSNAP FRAMEONLY"},
      {13, 19, QUAL_SHIFT, "MOVE OFFSET " + h(0) + " " + v(-kInch / 100) + " NOSNAP FRAMEONLY"},
      {33, 19, 0, "MOVE OFFSET " + h(-kInch / 10) + " " + v(0) + " NOSNAP CONTENTONLY"},
      {35, 18, 0, "MOVE OFFSET " + h(0) + " " + v(kInch / 10) + " NOSNAP CONTENTONLY"},
      {43, 18, 0, "EDITPICTURE CONTENTSCALE 110% 100% FRAMED"},
      {45, 19, QUAL_SHIFT, "EDITPICTURE CONTENTSCALE 100% 99% FRAMED"},
      {43, 20, 0, ""},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(std::to_string(c.id));
    ASSERT_EQ(showPage(object, TOOL_CROP), 1u);
    const auto lines = control(croppicture_event, object, c.id, c.data, c.qualifiers);
    if (c.line.empty()) {
      EXPECT_TRUE(lines.empty()) << joined(lines);
      // Nothing was sent, so there is no step to undo; an Undo here would take back something
      // older.
      continue;
    }
    ASSERT_EQ(lines.size(), 1u) << joined(lines);
    EXPECT_EQ(lines[0], c.line);
    ASSERT_EQ(run("Undo"), 1);
  }
}

// Apply sends the whole page in one line; products of typed values that
// leave the coordinate range are held to it, and empty or unreadable fields
// are read as nothing.
TEST_F(PicturePalette, TheCropApplyIsOneLineAndHugeProductsStayInRange) {
  Object *object = embedded();
  ASSERT_NE(object, nullptr) << errorText();
  ASSERT_EQ(showPage(object, TOOL_CROP), 1u);
  setField(32, "0.1i");
  auto lines = control(croppicture_event, object, 5);
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  const auto words = wordsOf(lines[0]);
  // Command and POSITION with four coordinates make words 0 to 5, CONTENTOFFSET with two values 6
  // to 8, CONTENTSCALE with two values 9 to 11, and FRAMED is word 12, which gives 13.
  ASSERT_EQ(words.size(), 13u) << lines[0];
  EXPECT_EQ(words[6], "CONTENTOFFSET");
  EXPECT_EQ(words[7], h(kInch / 10));
  EXPECT_EQ(words[9], "CONTENTSCALE");
  EXPECT_EQ(words[12], "FRAMED");
  ASSERT_EQ(run("Undo"), 1);
  // Thirty digits are more than a 64-bit integer can hold, so reading the number must already cope
  // with the overflow.
  const std::string thirty = "123456789012345678901234567890";
  for (const auto &[id, text] : std::vector<std::pair<uint16_t, std::string>>{
           {18, "6553500%"}, {14, thirty}, {18, thirty}, {14, ""}, {18, "abc"}, {10, thirty}}) {
    SCOPED_TRACE(std::to_string(id) + " '" + text + "'");
    ASSERT_EQ(showPage(object, TOOL_CROP), 1u);
    // Typed before the case's own text, so a case for field 14 replaces it, while one for field 18
    // multiplies it: 1000 inches at 6553500% would be 65,535,000 inches.
    setField(14, "1000i");
    setField(id, text);
    lines = control(croppicture_event, object, 5);
    ASSERT_LE(lines.size(), 1u) << joined(lines);
    // Sending no command is also accepted, and then there is neither a position to check nor a
    // step to undo.
    if (lines.empty()) continue;
    const auto p = positionOf(object, lines[0]);
    ASSERT_EQ(p.size(), 4u) << lines[0];
    // If a product wrapped around, the right edge would land left of the left edge; a size held to
    // the range keeps them in order.
    EXPECT_GE(p[2], p[0]) << "the far side is not wrapped below the near one: " << lines[0];
    run("Undo");
  }
}

// ====================================================== information

// An embedded picture shows the level popup disabled; ticking linked
// enables it, CUSTOM enables the two resolutions; OK sends the link, the
// file and the level, then the texts.
TEST_F(PicturePalette, TheInformationDialogEnablesTheLevelsForALinkedPicture) {
  Object *object = embedded();
  ASSERT_NE(object, nullptr) << errorText();
  ASSERT_EQ(run("SetPicture NAME Hills DESC 'A grey field' OBJECTID " + idOf(object)), 1) << errorText();
  std::vector<uintptr_t> seen;
  // The callback only collects most of the states, and they are judged after the dialog has
  // closed. Entries 0 and 1 are from the embedded state, 2 and 3 from after the tick, 4 and 5 from
  // after choosing CUSTOM.
  const auto lines = information(object, [&](WindowHandle *requester) {
    EXPECT_EQ(fieldText(requester, 5), "Hills");
    EXPECT_EQ(fieldText(requester, 6), "A grey field");
    EXPECT_EQ(attr(requester, 10, CTRLATTR_State), 0u);
    seen = {attr(requester, 30, CTRLATTR_Disabled), attr(requester, 31, CTRLATTR_Disabled)};
    clickRequesterControl(requester, 10);
    // The click has to be worked off before the states are read, or they would still be those of
    // the embedded picture.
    talvenor::host::test::RunUntilIdle();
    seen.push_back(attr(requester, 30, CTRLATTR_Disabled));
    seen.push_back(attr(requester, 31, CTRLATTR_Disabled));
    // Item 4 is CUSTOM, the same number that is found in the picture's level at the end.
    EXPECT_TRUE(choosePopupItem(requester, 30, 4));
    seen.push_back(attr(requester, 31, CTRLATTR_Disabled));
    seen.push_back(attr(requester, 32, CTRLATTR_Disabled));
    TV_SetReqObjAttr(requester, 31, CTRLATTR_String, "150", TAG_END);
    TV_SetReqObjAttr(requester, 32, CTRLATTR_String, "120", TAG_END);
    clickRequesterControl(requester, 1);
  });
  EXPECT_EQ(user.opened, std::vector<uint16_t>{3147});
  // Guards the indexing below: if the dialog never opened, the callback did not run and the vector
  // is empty.
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_NE(seen[0], 0u) << "the level of an embedded picture";
  EXPECT_NE(seen[1], 0u);
  EXPECT_EQ(seen[2], 0u) << "the level once linked";
  EXPECT_NE(seen[3], 0u) << "the resolutions below CUSTOM";
  EXPECT_EQ(seen[4], 0u) << "the resolutions of CUSTOM";
  EXPECT_EQ(seen[5], 0u);
  ASSERT_EQ(lines.size(), 2u) << joined(lines);
  EXPECT_EQ(lines[0].rfind("EDITPICTURE EXTERNAL FILE ", 0), 0u) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(" FPO CUSTOM 150 120")) << lines[0];
  EXPECT_EQ(lines[1].rfind("SETPICTURE NAME Hills DESC ", 0), 0u) << lines[1];
  EXPECT_EQ(pic(object).fpolevel, 4);
  EXPECT_EQ(pic(object).fpodpi[0], 150);
}

// A picture without a file sends FILE and an empty word; Cancel sends
// nothing.
TEST_F(PicturePalette, APictureWithoutAFileSendsAnEmptyFileWord) {
  Object *object = embedded();
  ASSERT_NE(object, nullptr) << errorText();
  // The empty file word depends on this precondition, so it is checked first.
  ASSERT_EQ(pic(object).path, nullptr);
  // Control 2 is Cancel and control 1 is OK. The cancelled round comes first, so the second one
  // starts from an unchanged picture.
  EXPECT_TRUE(information(object, [](WindowHandle *requester) { clickRequesterControl(requester, 2); }).empty());
  const auto lines = information(object, [](WindowHandle *requester) { clickRequesterControl(requester, 1); });
  ASSERT_EQ(lines.size(), 2u) << joined(lines);
  const auto words = wordsOf(lines[0]);
  ASSERT_EQ(words.size(), 4u) << lines[0];
  EXPECT_EQ(words[1], "INTERNAL");
  EXPECT_EQ(words[2], "FILE");
  // The word is kept with its quotes, so the empty file name still counts as the fourth word of
  // the line.
  EXPECT_EQ(words[3], "\"\"") << lines[0];
  EXPECT_NE(talvenor::vlm::objectOfId(idOf(object).c_str()), nullptr);
}

// A file no filter reads: the command fails with the file error and
// leaves no undo step, the dialog says so, and the picture stays with its
// path and pixels, embedded or linked.
TEST_F(PicturePalette, AFileNoFilterReadsFailsAndKeepsThePicture) {
  const std::string file = path("notes.txt");
  // The temporary stream is closed at the end of this statement, so the text is on disk before a
  // command opens the file.
  std::ofstream(file) << "not a picture\n";
  Object *object = embedded();
  ASSERT_NE(object, nullptr) << errorText();
  // The bitmap's address is kept, so the later checks show that the very same bitmap is still
  // attached and not a reloaded or copied one.
  TVD_Bitmap *pixels = pic(object).bitmap ? pic(object).bitmap->bitmap : nullptr;
  ASSERT_NE(pixels, nullptr);
  const char *before = pic(object).path;
  // A copy of the text, with a null path read as empty, so the comparison does not depend on the
  // picture's own string staying alive. From here on the name hides the fixture's path() function.
  const std::string path = before ? before : "";
  const std::string id = idOf(object);
  Document *document = VLM_ParentDOC(object);
  ASSERT_NE(document, nullptr);
  // Counted once before the loop: neither mode may add a step, so the number must hold after both.
  const int32_t steps = OS_CountNodes(document->undolist);
  for (const char *mode : {"INTERNAL", "EXTERNAL"}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(run("EDITPICTURE OBJECTID " + id + " " + mode + " FILE " + file), 0);
    EXPECT_EQ(TV_GetAppAttr(vlmApp, APPATTR_ErrorNumber), uintptr_t{ERR_INVALIDFILE}) << errorText();
    EXPECT_EQ(errorText(), ERRSTR_INVALIDFILE);
    EXPECT_EQ(OS_CountNodes(document->undolist), steps) << "the failed edit left an undo step";
    ASSERT_EQ(talvenor::vlm::objectOfId(id.c_str()), object);
    EXPECT_EQ(pic(object).path ? std::string(pic(object).path) : "", path);
    // Matters most for EXTERNAL, where the link flag must not remain set after the file was
    // refused.
    EXPECT_FALSE(pic(object).link & PICTURE_LINKED);
    ASSERT_NE(pic(object).bitmap, nullptr);
    EXPECT_EQ(pic(object).bitmap->bitmap, pixels);
  }
  std::vector<talvenor::host::AlertRequest> shown;
  // The answerer captures nothing and gets the vector through its data pointer. It notes each
  // alert and gives the default answer.
  talvenor::host::test::SetAlertAnswerer(
      [](const talvenor::host::AlertRequest &request, void *data) {
        static_cast<std::vector<talvenor::host::AlertRequest> *>(data)->push_back(request);
        return talvenor::host::AlertAnswer::Default;
      },
      &shown);
  const auto lines = information(object, [&](WindowHandle *requester) {
    TV_SetReqObjAttr(requester, 9, CTRLATTR_String, file.c_str(), TAG_END);
    clickRequesterControl(requester, 1);
  });
  // Removed before the assertions, as a failing one returns at once and would leave the answerer
  // pointing to a vector that is gone.
  talvenor::host::test::SetAlertAnswerer(nullptr, nullptr);
  // The line is recorded although its command fails, so at least one is expected; a count of
  // exactly one is required only of the alerts.
  ASSERT_GE(lines.size(), 1u) << joined(lines);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, talvenor::host::AlertKind::Error);
  EXPECT_EQ(std::string(shown[0].headline).rfind(ERRSTR_INVALIDFILE, 0), 0u) << shown[0].headline;
  ASSERT_EQ(talvenor::vlm::objectOfId(id.c_str()), object);
  ASSERT_NE(pic(object).bitmap, nullptr);
  EXPECT_EQ(pic(object).bitmap->bitmap, pixels);
  EXPECT_EQ(pic(object).path ? std::string(pic(object).path) : "", path);
}

// The bitmap's line: colour model, pixels, resolution and its size in
// kilobytes, which a bitmap of more than 4 GiB must not wrap.
TEST_F(PicturePalette, TheBitmapLineGivesTheSizeOfBitmapsPastFourGigabytes) {
  Object *object = made("DrawPicture 1i 1i 3i 2i");
  ASSERT_NE(object, nullptr) << errorText();
  // The bitmap is declared as 65535 by 65535 pixels of 24 bits, which would be about 12.9 billion
  // bytes of samples, with a reduced size of just 4 by 4.
  const TagItem tags[] = {{BMATTR_ColorModel, TVD_BITMAP_RGB},
                          {BMATTR_XResolution, 72},
                          {BMATTR_YResolution, 72},
                          {BMATTR_ReducedWidth, 4},
                          {BMATTR_ReducedHeight, 4},
                          {TAG_END, 0}};
  ASSERT_NE(Mnew_bm(object, 65535, 65535, 24, tags), nullptr);
  std::string line;
  information(object, [&](WindowHandle *requester) {
    // The text is copied out while the dialog is open, because the requester is closed by the
    // click that follows.
    line = fieldText(requester, 8);
    clickRequesterControl(requester, 2);
  });
  // Multiplied in 64 bits, since 65535 * 65535 * 24 is past the 32-bit range. The 12884508675
  // bytes are 12582528 kilobytes and 3 bytes, which the added 1023 rounds up to 12582529.
  const uint64_t kilobytes = (uint64_t{65535} * 65535 * 24 / 8 + 1023) / 1024;
  EXPECT_EQ(line.rfind(std::string(talvenor::vlm::programText(STR_MODEL_RGB)) + " 65535x65535x24", 0), 0u) << line;
  EXPECT_TRUE(line.ends_with(" " + std::to_string(kilobytes) + "k")) << line;
  // The resolution opens the second line of the text, hence the line break in the search.
  EXPECT_NE(line.find("\n72x72 "), std::string::npos) << line;
}

}  // namespace
