// GTK's page-setup and print dialogs under the private Xvfb, accepted as
// the user would once they show: what they were given comes back.
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include "TalvenorDisp_testing.h"
#include "gtk_screen_fixture.h"

namespace {

// The dialogs hold their caller until they are answered, so a test arms acceptWhenShown first and
// opens the dialog second. The timer then fires inside the dialog's own loop and presses OK, and
// the test compares what comes back with what it passed in.
class GtkPrintDialogTest : public GtkScreenFixture {
 protected:
  // SetUp hands this list to the private resources, so it has to be filled before then; the test
  // body would be too late.
  GtkPrintDialogTest() { printers = {"testps.prt"}; }
  void drawCycle(WindowHandle *) override {}

  // Once a dialog of the type shows, it is accepted; the answer is given
  // from the loop the dialog runs.
  static void acceptWhenShown(GType type) {
    // A lambda without captures converts to the plain function pointer GLib takes, so the type
    // reaches it through a static. A second call while a timer is pending would change the type
    // for both.
    static GType wanted;
    wanted = type;
    g_timeout_add(
        100,
        [](gpointer) -> gboolean {
          GList *windows = gtk_window_list_toplevels();
          GtkWidget *dialog = nullptr;
          for (GList *item = windows; item; item = item->next)
            if (G_TYPE_CHECK_INSTANCE_TYPE(item->data, wanted) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
              dialog = GTK_WIDGET(item->data);
          // Only the list belongs to the caller, not the windows in it, so the dialog pointer
          // stays usable.
          g_list_free(windows);
          if (!dialog) return G_SOURCE_CONTINUE;
          gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
          return G_SOURCE_REMOVE;
        },
        nullptr);
  }
};

TEST_F(GtkPrintDialogTest, ThePageSetupDialogGivesBackTheFormatItShowed) {
  TVD_PrintSetup *setup = TVD_LoadPrintSetup(display, nullptr, 0);
  ASSERT_NE(setup, nullptr);
  ASSERT_NE(setup->pageformat, nullptr);
  // A reference into the setup, so the checks after the call read what the requester wrote back.
  TVD_PageFormat &format = *setup->pageformat;
  TV_strncpy(format.paper, "iso_a4", TVD_PAPERNAME_SIZE - 1);
  // A4 in points: 210 mm / 25.4 * 72 is 595.28. Width and height stay those of the upright sheet
  // although the orientation is landscape.
  format.width = 595.28;
  format.height = 841.89;
  format.orientation = TVD_LANDSCAPE;
  format.left = format.right = 36;
  format.top = format.bottom = 18;
  acceptWhenShown(GTK_TYPE_PAGE_SETUP_UNIX_DIALOG);
  EXPECT_EQ(TVD_PrintSetupRequester(display, PRTTAG_PrintSetup, setup, TAG_END), 1);
  EXPECT_STREQ(format.paper, "iso_a4");
  EXPECT_NEAR(format.width, 595.28, 0.5);
  EXPECT_NEAR(format.height, 841.89, 0.5);
  EXPECT_EQ(format.orientation, TVD_LANDSCAPE);
  EXPECT_NEAR(format.left, 36, 0.01);
  EXPECT_NEAR(format.bottom, 18, 0.01);
  EXPECT_STREQ(display->printsetup.drivername, "PostScript");
  TVD_FreePrintSetup(setup);
}

TEST_F(GtkPrintDialogTest, ThePrintDialogGivesBackThePagesItOffered) {
  acceptWhenShown(GTK_TYPE_PRINT_UNIX_DIALOG);
  TVD_Print *print =
      TVD_PrintRequester(display, PRTTAG_JobName, "Report", PRTTAG_FirstPage, 3, PRTTAG_LastPage, 7, TAG_END);
  ASSERT_NE(print, nullptr);
  // No number of copies was passed, so 1 is what the untouched dialog answers.
  EXPECT_EQ(TVD_GetPrintAttrTag(print, PRINTATTR_Copies), 1u);
  EXPECT_EQ(TVD_GetPrintAttrTag(print, PRINTATTR_FirstPage), 3u);
  EXPECT_EQ(TVD_GetPrintAttrTag(print, PRINTATTR_LastPage), 7u);
  TVD_FreePrint(print);
}

}  // namespace
