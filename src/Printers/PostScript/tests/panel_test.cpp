// The options panel without a display: made from the driver's resource
// file, filled from a PPD, driven by the control messages a user's choices
// send, read back into records; and showgui's actions around it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TalvenorDisp.h"
#include "TalvenorModule.h"
#include "host.h"
#include "host_testing.h"
#include "options.h"
#include "ppd_fixture.h"

namespace {

using namespace talvenor::ps;

// Lengths in a settings record count 25400 to the point, so A4's width of 595 points reads back as
// 595 * 25400 = 15113000.
constexpr int32_t kPoint = 25400;

// A printer with manual feed, two trays, Letter and A4, a custom size,
// duplex and two screen sets.
const char *const kPrinterPPD =
    "*NickName: \"Panel Printer\"\n"
    "*ColorDevice: True\n"
    "*OpenUI *ManualFeed: Boolean\n*ManualFeed True: \"m\"\n*ManualFeed False: \"a\"\n*CloseUI: *ManualFeed\n"
    "*OpenUI *InputSlot: PickOne\n*InputSlot Upper/Upper Tray: \"u\"\n*InputSlot Lower: \"l\"\n"
    "*CloseUI: *InputSlot\n"
    "*OpenUI *PageSize: PickOne\n*PageSize Letter/US Letter: \"L\"\n*PageSize A4/A4: \"A\"\n*CloseUI: *PageSize\n"
    "*PaperDimension Letter: \"612 792\"\n*PaperDimension A4: \"595 842\"\n"
    "*ImageableArea Letter: \"18 36 594 756\"\n*ImageableArea A4: \"10 20 585 822\"\n"
    "*CustomPageSize True: \"custom\"\n"
    "*OpenUI *Duplex: PickOne\n*Duplex None/Off: \"n\"\n*Duplex DuplexNoTumble/Long edge: \"d\"\n"
    "*CloseUI: *Duplex\n"
    "*ColorSepScreenFreq ProcessCyan/Fine: \"133\"\n*ColorSepScreenFreq ProcessBlack/Fine: \"133\"\n"
    "*ColorSepScreenFreq ProcessCyan/Coarse: \"85\"\n"
    "*ColorSepScreenAngle ProcessCyan/Fine: \"15\"\n*ColorSepScreenAngle ProcessCyan/Coarse: \"75\"\n";

// Each test gets an application record with the driver's resources, a host without a display and a
// frame window, and opens its own panel with open(). The fixture owns the current panel and every
// record handed out by read() or keep(). A test that frees the panel itself must set `panel` to
// null, or TearDown frees it a second time.
class PanelTest : public PPDFixture {
 protected:
  void SetUp() override {
    PPDFixture::SetUp();
    // An ASSERT in the base SetUp only leaves that function, so without this check the lines below
    // would run on a null or half-prepared application record.
    if (HasFatalFailure()) return;
    const std::string rsc = std::string(TALVENOR_PPD_TESTS) + "/../PostScript.rsc";
    app->rsrc = RSRC_CreateRsrcHandle(app, rsc.c_str());
    ASSERT_NE(app->rsrc, nullptr) << rsc;
    TV_SetAppAttr(app, APPATTR_Name, "PanelTests", TAG_END);
    namespace host = talvenor::host;
    ASSERT_EQ(host::Start({.noDisplay = true}), host::Backend::NoDisplay);
    // Set only once the host runs, so that TearDown does not close windows or stop a host after an
    // earlier failure.
    started_ = true;
    app->screenwidth = app->desktopright = 1600;
    app->screenheight = app->desktopbottom = 1200;
    ASSERT_EQ(init_window_classes(app), 1);
    ASSERT_EQ(create_mdi_frame_window(app), 1);
  }
  void TearDown() override {
    // The panel goes first, while the frame window, the window classes and the host it was made
    // under still stand; those are then undone in the reverse order of SetUp.
    if (panel) freeOptionsPanel(panel);
    if (started_) {
      close_mdi_frame_window(app);
      cleanup_window_classes(app);
      talvenor::host::Stop();
    }
    for (PSPPData *record : records_) FreePSPPData(record);
    if (app) {
      RSRC_DestroyRsrcHandle(static_cast<RsrcHandle *>(app->rsrc));
      // Cleared because PPDFixture::TearDown frees the application record next, and the record
      // must not still point at the destroyed handle.
      app->rsrc = nullptr;
    }
    PPDFixture::TearDown();
  }

  // An empty `ppd` means that no path is passed at all, so the panel has only the record to go by.
  // The new panel replaces the one in `panel` without freeing it, so a test that opens twice frees
  // the first one before.
  WindowHandle *open(const PSPPData *record, const std::string &ppd) {
    const std::string path = ppd.empty() ? std::string() : write("panel.ppd", ppd).string();
    panel = createOptionsPanel(app, app, record, path.empty() ? nullptr : path.c_str(), nullptr, TV_UNIT_POINTS,
                               TV_UNIT_POINTS);
    return panel;
  }
  // What a user's choice in a control sends the panel: its new value,
  // then the control message through the panel's own callback.
  void choose(uint16_t id, int32_t value) {
    // The message carries only the window, the type and the control's id, so the new value must
    // already be in the control when the callback runs.
    TV_SetReqObjAttr(panel, id, CTRLATTR_Current, value, TAG_END);
    send(WINMSG_CONTROL, id);
  }
  void send(uint16_t type, uint16_t id) {
    // The panel's own callback is called directly, with no event loop between, so its effects can
    // be checked as soon as send() returns. A failed ASSERT here leaves only send(), not the test
    // that called it.
    auto callback = reinterpret_cast<TV_WinFunc>(TV_GetReqWinAttr(panel, WINATTR_Callback));
    ASSERT_NE(callback, nullptr);
    WinMsg msg{};
    msg.window = panel;
    msg.type = type;
    msg.id = id;
    callback(&msg);
  }
  // The names come in list order, so a name's place in the result is the number that choose()
  // takes and current() gives. A control without a list yields an empty vector.
  std::vector<std::string> entries(uint16_t id) {
    std::vector<std::string> names;
    auto *list = reinterpret_cast<List *>(TV_GetReqObjAttr(panel, id, CTRLATTR_List));
    for (void *node = list ? TV_FirstNode(list) : nullptr; node; node = TV_NextNode(node))
      names.emplace_back(reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name)));
    return names;
  }
  std::string text(uint16_t id) {
    const auto *value = reinterpret_cast<const char *>(TV_GetReqObjAttr(panel, id, CTRLATTR_String));
    return value ? value : "";
  }
  bool hidden(uint16_t id) { return TV_GetReqObjAttr(panel, id, CTRLATTR_Hidden) != 0; }
  int32_t current(uint16_t id) { return static_cast<int32_t>(TV_GetReqObjAttr(panel, id, CTRLATTR_Current)); }
  // Each call makes a new record and leaves the earlier ones alone until TearDown, so a test may
  // hold several readings at once.
  PSPPData *read() {
    PSPPData *record = readOptionsPanel(app, panel);
    records_.push_back(record);
    return record;
  }
  // For records that come from PSShowGui instead of read(); a record that the test frees itself
  // must not be passed here.
  PSPPData *keep(PSPPData *record) {
    records_.push_back(record);
    return record;
  }

  WindowHandle *panel = nullptr;

 private:
  std::vector<PSPPData *> records_;
  bool started_ = false;
};

// The PPD's entries fill the cycles, each with our own entry first where
// the printer has manual feed or a custom size.
TEST_F(PanelTest, ThePPDFillsTheCycles) {
  ASSERT_NE(open(nullptr, kPrinterPPD), nullptr);
  EXPECT_EQ(text(100), "Panel Printer");
  // The PPD's sets follow the panel's two entries, so Fine is 2 and Coarse is 3. Fine appears once
  // although both a cyan and a black line name it.
  EXPECT_EQ(entries(110), (std::vector<std::string>{"Printer's default", "Custom", "Fine", "Coarse"}));
  EXPECT_EQ(current(110), 0) << "no screen given";
  EXPECT_NE(TV_GetReqObjAttr(panel, 111, CTRLATTR_Disabled), 0u);
  // Upper shows its translation, while Lower has none and shows its option name.
  EXPECT_EQ(entries(130), (std::vector<std::string>{"Manual feed", "Upper Tray", "Lower"}));
  EXPECT_EQ(current(130), 1) << "manual feed is not chosen by default";
  EXPECT_EQ(entries(131), (std::vector<std::string>{"Custom", "US Letter", "A4"}));
  // Duplex gets no entry of the panel's own, so here the numbers follow the PPD's options from 0.
  EXPECT_EQ(entries(166), (std::vector<std::string>{"Off", "Long edge"}));
  EXPECT_FALSE(hidden(166));
  EXPECT_EQ(entries(150), (std::vector<std::string>{"Printer", "Disk file", "EPS file"}));
  EXPECT_TRUE(hidden(151));
  const PSPPData *r = read();
  // The record keeps the PPD's option names, not the shown translations: "Upper" for "Upper Tray",
  // and "None" for "Off".
  EXPECT_STREQ(r->inputslot, "Upper");
  EXPECT_STREQ(r->paper, "Custom") << "the first entry when the record's paper is none";
  EXPECT_STREQ(r->duplex, "None");
  // Controls 132 and 134 change places: 132 is the custom width field, 134 the fixed text for a
  // paper from the PPD.
  EXPECT_FALSE(hidden(132));
  EXPECT_TRUE(hidden(134));
}

// Choosing a PPD paper takes its size, which a switch to Custom starts
// from; the custom fields read back in the user's units.
TEST_F(PanelTest, PapersAndTheCustomSize) {
  ASSERT_NE(open(nullptr, kPrinterPPD), nullptr);
  choose(131, 2);  // A4
  EXPECT_TRUE(hidden(132));
  EXPECT_FALSE(hidden(134));
  EXPECT_EQ(text(134), "595pt x 842pt");
  // The printable size is the difference of the ImageableArea corners "10 20 585 822": 585 - 10 =
  // 575 and 822 - 20 = 802.
  EXPECT_EQ(text(137), "575pt x 802pt");
  PSPPData *r = read();
  EXPECT_STREQ(r->paper, "A4");
  EXPECT_EQ(r->width, 595 * kPoint);
  EXPECT_EQ(r->height, 842 * kPoint);
  choose(131, 0);
  EXPECT_FALSE(hidden(132));
  EXPECT_EQ(text(132), "595pt");
  TV_SetReqObjAttr(panel, 133, CTRLATTR_String, "700pt", TAG_END);
  // A number without a unit is taken in the panel's unit, which open() sets to points, so "12"
  // becomes 12 * 25400 = 304800. No control message is sent for these fields; reading the panel
  // picks their text up.
  TV_SetReqObjAttr(panel, 135, CTRLATTR_String, "12", TAG_END);
  choose(138, 1);
  r = read();
  EXPECT_STREQ(r->paper, "Custom");
  EXPECT_EQ(r->width, 595 * kPoint);
  EXPECT_EQ(r->height, 700 * kPoint);
  EXPECT_EQ(r->widthoffset, 12 * kPoint);
  EXPECT_EQ(r->orientation, 1);
}

TEST_F(PanelTest, ScreensSlotsDuplexAndDestination) {
  ASSERT_NE(open(nullptr, kPrinterPPD), nullptr);
  choose(110, 2);  // Fine
  EXPECT_EQ(TV_GetReqObjAttr(panel, 111, CTRLATTR_Disabled), 0u);
  PSPPData *r = read();
  // Frequencies are kept in hundredths and angles in thousandths: "133" becomes 13300 and "15"
  // becomes 15000.
  EXPECT_EQ(r->screens[InkCyan].frequency, 13300);
  EXPECT_EQ(r->screens[InkCyan].angle, 15000);
  EXPECT_EQ(r->screens[InkBlack].frequencygiven, 1);
  // The Fine set has no magenta line in the PPD, so that ink stays marked as not given.
  EXPECT_EQ(r->screens[InkMagenta].frequencygiven, 0);
  choose(110, 0);
  r = read();
  // Going back to the printer's default must clear what Fine had set. The sum is zero only when
  // neither flag is set.
  for (const PSScreen &s : r->screens) EXPECT_EQ(s.frequencygiven + s.anglegiven, 0);
  EXPECT_NE(TV_GetReqObjAttr(panel, 111, CTRLATTR_Disabled), 0u);

  // Entry 0 is the panel's own Manual feed, which reads back as "ManualFeed" although the PPD's
  // InputSlot has no such option.
  choose(130, 0);
  choose(166, 1);
  // The one choice of an EPS file shows in three fields below: sendto, eps and tofile.
  choose(150, 2);
  EXPECT_EQ(TV_GetReqObjAttr(panel, 151, CTRLATTR_Disabled), 0u) << "the EPS control is for EPS files";
  TV_SetReqObjAttr(panel, 161, CTRLATTR_State, 1, TAG_END);
  TV_SetReqObjAttr(panel, 165, CTRLATTR_Current, 2, TAG_END);
  TV_SetReqObjAttr(panel, 170, CTRLATTR_String, "55.5%", TAG_END);
  r = read();
  EXPECT_STREQ(r->inputslot, "ManualFeed");
  EXPECT_STREQ(r->duplex, "DuplexNoTumble");
  EXPECT_EQ(r->sendto, kSendEPSFile);
  EXPECT_EQ(r->eps, 1);
  EXPECT_EQ(r->tofile, 1);
  EXPECT_EQ(r->errorhandler, 1);
  EXPECT_EQ(r->fontunload, kUnloadUnlimited);
  // Percentages are kept in tenths, so "55.5%" reads as 555; gcr was not touched and stands at
  // 1000, which is 100%.
  EXPECT_EQ(r->ucr, 555);
  EXPECT_EQ(r->gcr, 1000);
}

// A record shown again chooses its own entries; a set whose screens equal
// the record's is the one shown.
TEST_F(PanelTest, ARecordShowsItsOwnChoices) {
  ASSERT_NE(open(nullptr, kPrinterPPD), nullptr);
  choose(110, 3);  // Coarse
  choose(131, 1);
  choose(130, 2);
  // The record belongs to the fixture, not to the panel, so it is still there to open the second
  // panel after the first is freed.
  PSPPData *shown = read();
  freeOptionsPanel(panel);
  panel = nullptr;
  // No PPD path is given, so the printer's name and the entries checked below can only come
  // through the record.
  ASSERT_NE(open(shown, ""), nullptr);
  EXPECT_EQ(current(110), 3);
  EXPECT_EQ(current(131), 1);
  EXPECT_EQ(current(130), 2);
  EXPECT_EQ(text(100), "Panel Printer");
}

// Without a PPD, or with one whose page sizes sit in a group, the cycles
// offer only what the panel itself has.
TEST_F(PanelTest, NoPPDAndAGroupedPageSize) {
  ASSERT_NE(open(nullptr, ""), nullptr);
  EXPECT_EQ(text(100), "Generic PostScript printer");
  EXPECT_EQ(entries(110), (std::vector<std::string>{"Printer's default", "Custom"}));
  EXPECT_TRUE(entries(130).empty());
  EXPECT_TRUE(entries(131).empty());
  EXPECT_TRUE(hidden(166));
  PSPPData *r = read();
  // A cycle without entries reads back as an empty string, so the record's text fields can be
  // compared without a null check.
  EXPECT_STREQ(r->paper, "");
  EXPECT_STREQ(r->duplex, "");
  freeOptionsPanel(panel);
  panel = nullptr;

  // CustomPageSize stands before the group, at the top level, and still gives the Custom entry;
  // the A4 inside the group is not offered.
  ASSERT_NE(open(nullptr,
                 "*NickName: \"Grouped\"\n*CustomPageSize True: \"c\"\n*OpenGroup: General\n"
                 "*OpenUI *PageSize: PickOne\n*PageSize A4: \"a\"\n*CloseUI: *PageSize\n*CloseGroup: General\n"),
            nullptr);
  EXPECT_EQ(entries(131), (std::vector<std::string>{"Custom"}));
}

// showgui's actions, as the print setup calls them: without an instance
// nothing is done; records are made, stored, shown, read and freed.
TEST_F(PanelTest, ShowguiActions) {
  int instance = 0;
  const std::string ppd = write("gui.ppd", kPrinterPPD).string();
  // Builds the tags as two chained lists: the instance first, then through TAG_MORE the action and
  // its own tags. The second list carries the TAG_END for both, and `caller` must live until
  // PSShowGui returns.
  auto call = [&](uint32_t action, std::vector<TagItem> extra, bool withInstance = true) {
    std::vector<TagItem> caller = {{DRVTAG_Action, action}};
    caller.insert(caller.end(), extra.begin(), extra.end());
    caller.push_back({TAG_END, 0});
    const TagItem tags[] = {{MODTAG_Instance, withInstance ? uintptr_t(&instance) : 0},
                            {TAG_MORE, uintptr_t(caller.data())}};
    return PSShowGui(app, app, tags);
  };
  EXPECT_EQ(call(TVD_SHOWGUI_NEW, {}, false), 0u);
  // An action number that is not known is answered with 0, as a missing instance is.
  EXPECT_EQ(call(99, {}), 0u);
  auto *made =
      keep(reinterpret_cast<PSPPData *>(call(TVD_SHOWGUI_NEW, {{DRVTAG_PrinterFile, uintptr_t(ppd.c_str())}})));
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->printername, "Panel Printer");
  made->sendto = kSendDiskFile;
  // Saving makes these settings the start for later new records: the one made at the end, with no
  // printer file, again has kSendDiskFile.
  EXPECT_EQ(call(TVD_SHOWGUI_SAVE, {{DRVTAG_Settings, uintptr_t(made)}}), 1u);
  // This panel is not put in `panel`, because the FREEGUI action frees it below and TearDown would
  // free it again.
  auto *options = reinterpret_cast<WindowHandle *>(call(TVD_SHOWGUI_CREATE, {{DRVTAG_Settings, uintptr_t(made)}}));
  ASSERT_NE(options, nullptr);
  auto *read = keep(reinterpret_cast<PSPPData *>(call(TVD_SHOWGUI_READ, {{DRVTAG_SubRequester, uintptr_t(options)}})));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->sendto, kSendDiskFile);
  EXPECT_EQ(read->ppd, made->ppd) << "records share their description";
  EXPECT_EQ(call(TVD_SHOWGUI_FREEGUI, {{DRVTAG_SubRequester, uintptr_t(options)}}), 1u);
  // Not passed to keep(), since the FREE action releases it two lines on.
  auto *again = reinterpret_cast<PSPPData *>(call(TVD_SHOWGUI_NEW, {}));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->sendto, kSendDiskFile);
  EXPECT_EQ(call(TVD_SHOWGUI_FREE, {{DRVTAG_Settings, uintptr_t(again)}}), 1u);
}

}  // namespace
