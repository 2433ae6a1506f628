// The desktop's page-setup and print dialogs: GTK's own for Unix, shown
// over the window in front. A module of its own (libTalvenorDispGtk.so
// beside the library), which the library loads only when the program runs
// on a display, so that a start without one never loads GTK.
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "TalvenorDisp.h"

namespace {

// Page ranges past this are taken as "every page", as the print records
// report them.
constexpr int32_t kLastPageBound = 1000000;
// Sizes that differ by less than this, in points, are one paper size.
constexpr double kSameSize = 0.5;

struct GObjectFree {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using Owned = std::unique_ptr<T, GObjectFree>;

struct PaperFree {
  void operator()(GtkPaperSize *paper) const { gtk_paper_size_free(paper); }
};

// GTK runs only when the host layer opened a display for the program.
bool onDisplay() { return gdk_display_get_default() != nullptr; }

// The program's window in front, which the dialog belongs to; NULL when
// none is.
GtkWindow *frontWindow() {
  GList *windows = gtk_window_list_toplevels();
  GtkWindow *front = nullptr;
  for (GList *item = windows; item && !front; item = item->next)
    if (gtk_window_is_active(GTK_WINDOW(item->data))) front = GTK_WINDOW(item->data);
  g_list_free(windows);
  return front;
}

// The paper a page format names, when GTK knows it by that name and size;
// else one of that size under its name.
GtkPaperSize *paperOf(const TVD_PageFormat &format) {
  if (format.paper[0]) {
    GtkPaperSize *known = gtk_paper_size_new(format.paper);
    if (std::fabs(gtk_paper_size_get_width(known, GTK_UNIT_POINTS) - format.width) < kSameSize &&
        std::fabs(gtk_paper_size_get_height(known, GTK_UNIT_POINTS) - format.height) < kSameSize)
      return known;
    gtk_paper_size_free(known);
  }
  const char *name = format.paper[0] ? format.paper : "custom";
  return gtk_paper_size_new_custom(name, name, format.width, format.height, GTK_UNIT_POINTS);
}

Owned<GtkPageSetup> pageSetupOf(const TVD_PageFormat &format) {
  Owned<GtkPageSetup> setup(gtk_page_setup_new());
  std::unique_ptr<GtkPaperSize, PaperFree> paper(paperOf(format));
  gtk_page_setup_set_paper_size(setup.get(), paper.get());
  gtk_page_setup_set_orientation(setup.get(), format.orientation == TVD_LANDSCAPE ? GTK_PAGE_ORIENTATION_LANDSCAPE
                                                                                  : GTK_PAGE_ORIENTATION_PORTRAIT);
  gtk_page_setup_set_left_margin(setup.get(), format.left, GTK_UNIT_POINTS);
  gtk_page_setup_set_top_margin(setup.get(), format.top, GTK_UNIT_POINTS);
  gtk_page_setup_set_right_margin(setup.get(), format.right, GTK_UNIT_POINTS);
  gtk_page_setup_set_bottom_margin(setup.get(), format.bottom, GTK_UNIT_POINTS);
  return setup;
}

// A paper name that does not fit the record keeps the record's own: a cut
// name would name another paper.
void readPageSetup(GtkPageSetup *setup, TVD_PageFormat &format) {
  GtkPaperSize *paper = gtk_page_setup_get_paper_size(setup);
  const char *name = gtk_paper_size_get_name(paper);
  if (name && std::strlen(name) < TVD_PAPERNAME_SIZE) TV_strncpy(format.paper, name, TVD_PAPERNAME_SIZE - 1);
  format.width = gtk_paper_size_get_width(paper, GTK_UNIT_POINTS);
  format.height = gtk_paper_size_get_height(paper, GTK_UNIT_POINTS);
  const GtkPageOrientation orientation = gtk_page_setup_get_orientation(setup);
  format.orientation =
      orientation == GTK_PAGE_ORIENTATION_LANDSCAPE || orientation == GTK_PAGE_ORIENTATION_REVERSE_LANDSCAPE
          ? TVD_LANDSCAPE
          : TVD_PORTRAIT;
  format.left = gtk_page_setup_get_left_margin(setup, GTK_UNIT_POINTS);
  format.top = gtk_page_setup_get_top_margin(setup, GTK_UNIT_POINTS);
  format.right = gtk_page_setup_get_right_margin(setup, GTK_UNIT_POINTS);
  format.bottom = gtk_page_setup_get_bottom_margin(setup, GTK_UNIT_POINTS);
}

// The dialog's own settings from the record: one copy unless it says more,
// and the document's pages as the range.
Owned<GtkPrintSettings> printSettingsOf(const TVD_PrintSettings &settings) {
  Owned<GtkPrintSettings> gtk(gtk_print_settings_new());
  gtk_print_settings_set_n_copies(gtk.get(), std::max<int>(settings.copies, 1));
  if (settings.lastpage > 0) {
    GtkPageRange range{std::max(settings.firstpage, 1) - 1, settings.lastpage - 1};
    gtk_print_settings_set_print_pages(gtk.get(), GTK_PRINT_PAGES_RANGES);
    gtk_print_settings_set_page_ranges(gtk.get(), &range, 1);
  }
  if (settings.jobname[0]) gtk_print_settings_set(gtk.get(), GTK_PRINT_SETTINGS_OUTPUT_BASENAME, settings.jobname);
  return gtk;
}

// Every page unless ranges were chosen; the pages from the first range's
// start to the last range's end, 1-based.
void readPages(GtkPrintSettings *gtk, TVD_PrintSettings &settings) {
  settings.firstpage = settings.lastpage = 0;
  if (gtk_print_settings_get_print_pages(gtk) != GTK_PRINT_PAGES_RANGES) return;
  gint count = 0;
  GtkPageRange *ranges = gtk_print_settings_get_page_ranges(gtk, &count);
  if (ranges && count > 0) {
    int32_t first = ranges[0].start + 1, last = ranges[0].end + 1;
    for (gint i = 1; i < count; ++i) {
      first = std::min(first, ranges[i].start + 1);
      last = std::max(last, ranges[i].end + 1);
    }
    if (first >= 1 && last >= first && last <= kLastPageBound) {
      settings.firstpage = first;
      settings.lastpage = last;
    }
  }
  g_free(ranges);
}

void readPrintSettings(GtkPrintSettings *gtk, TVD_PrintSettings &settings) {
  settings.copies = static_cast<uint16_t>(std::clamp(gtk_print_settings_get_n_copies(gtk), 0, 0xFFFF));
  readPages(gtk, settings);
  settings.collate = gtk_print_settings_get_collate(gtk) ? 1 : 0;
  settings.duplex = gtk_print_settings_get_duplex(gtk) != GTK_PRINT_DUPLEX_SIMPLEX ? 1 : 0;
}

bool runModal(GtkWidget *dialog) {
  const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
  return response == GTK_RESPONSE_OK;
}

}  // namespace

// The module's entries, which the library looks up (printdialog.cpp): each
// answers 1 when the user accepted the dialog and the record holds the
// choice, 0 when the dialog was cancelled or no display is open.

extern "C" __attribute__((visibility("default"))) int32_t TalvenorDispGtkPageSetup(TVD_PageFormat *format) {
  if (!onDisplay()) return 0;
  GtkWidget *dialog = gtk_page_setup_unix_dialog_new(nullptr, frontWindow());
  const Owned<GtkPageSetup> setup = pageSetupOf(*format);
  gtk_page_setup_unix_dialog_set_page_setup(GTK_PAGE_SETUP_UNIX_DIALOG(dialog), setup.get());
  const bool accepted = runModal(dialog);
  if (accepted) readPageSetup(gtk_page_setup_unix_dialog_get_page_setup(GTK_PAGE_SETUP_UNIX_DIALOG(dialog)), *format);
  gtk_widget_destroy(dialog);
  return accepted ? 1 : 0;
}

// The program prints the copies and their order itself: the dialog offers
// them without doing them.
extern "C" __attribute__((visibility("default"))) int32_t TalvenorDispGtkPrint(const TVD_PageFormat *format,
                                                                               TVD_PrintSettings *settings) {
  if (!onDisplay()) return 0;
  GtkWidget *dialog = gtk_print_unix_dialog_new(nullptr, frontWindow());
  auto *print = GTK_PRINT_UNIX_DIALOG(dialog);
  const Owned<GtkPageSetup> setup = pageSetupOf(*format);
  const Owned<GtkPrintSettings> offered = printSettingsOf(*settings);
  gtk_print_unix_dialog_set_page_setup(print, setup.get());
  gtk_print_unix_dialog_set_settings(print, offered.get());
  gtk_print_unix_dialog_set_manual_capabilities(
      print, static_cast<GtkPrintCapabilities>(GTK_PRINT_CAPABILITY_COPIES | GTK_PRINT_CAPABILITY_COLLATE |
                                               GTK_PRINT_CAPABILITY_PAGE_SET));
  const bool accepted = runModal(dialog);
  if (accepted) {
    const Owned<GtkPrintSettings> chosen(gtk_print_unix_dialog_get_settings(print));
    readPrintSettings(chosen.get(), *settings);
  }
  gtk_widget_destroy(dialog);
  return accepted ? 1 : 0;
}
