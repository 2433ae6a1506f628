// The standard dialogs of the GTK backend: alerts and the desktop's file
// chooser.
#include "gtk_internal.h"

namespace talvenor::host::gtk {

namespace {

constexpr gint kOther = 1;  // the response of an alert's third button

// The message shows above the chooser's own widgets.
void addMessage(GtkDialog *dialog, const std::string &text) {
  GtkWidget *message = gtk_label_new(text.c_str());
  gtk_label_set_line_wrap(GTK_LABEL(message), TRUE);
  GtkBox *content = GTK_BOX(gtk_dialog_get_content_area(dialog));
  gtk_box_pack_start(content, message, FALSE, FALSE, 6);
  gtk_box_reorder_child(content, message, 0);
  gtk_widget_show(message);
}

// A shell pattern that matches its letters in either case: "*.PDF" shows
// "report.pdf" too, as the file-type lists mean it.
std::string caseless(const std::string &pattern) {
  std::string out;
  for (const char c : pattern) {
    const char lower = g_ascii_tolower(c), upper = g_ascii_toupper(c);
    if (lower == upper) {
      out += c;
      continue;
    }
    out.append("[").append(1, lower).append(1, upper).append("]");
  }
  return out;
}

void addFilters(GtkFileChooser *chooser, const std::vector<FileFilter> &filters) {
  for (const FileFilter &filter : filters) {
    GtkFileFilter *made = gtk_file_filter_new();
    gtk_file_filter_set_name(made, filter.label.c_str());
    for (const std::string &pattern : filter.patterns) gtk_file_filter_add_pattern(made, caseless(pattern).c_str());
    gtk_file_chooser_add_filter(chooser, made);
  }
}

// A save asks before it replaces a file, as users expect of it.
GtkWidget *makeFileChooser(GtkWindow *owner, const FileDialogRequest &request) {
  static constexpr GtkFileChooserAction kActions[] = {GTK_FILE_CHOOSER_ACTION_OPEN, GTK_FILE_CHOOSER_ACTION_SAVE,
                                                      GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER};
  const bool save = request.mode == FileDialogMode::Save;
  const char *accept = !request.acceptLabel.empty() ? request.acceptLabel.c_str() : save ? "_Save" : "_Open";
  const char *cancel = !request.cancelLabel.empty() ? request.cancelLabel.c_str() : "_Cancel";
  GtkWidget *dialog =
      gtk_file_chooser_dialog_new(request.title.c_str(), owner, kActions[static_cast<int>(request.mode)], cancel,
                                  GTK_RESPONSE_CANCEL, accept, GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser *chooser = GTK_FILE_CHOOSER(dialog);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_select_multiple(chooser, request.several && !save);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, save);
  if (!request.folder.empty()) gtk_file_chooser_set_current_folder(chooser, request.folder.c_str());
  if (save && !request.name.empty()) gtk_file_chooser_set_current_name(chooser, request.name.c_str());
  if (!request.message.empty()) addMessage(GTK_DIALOG(dialog), request.message);
  if (request.mode != FileDialogMode::Folder) addFilters(chooser, request.filters);
  return dialog;
}

FileDialogAnswer chosenFiles(GtkFileChooser *chooser) {
  FileDialogAnswer answer;
  GSList *files = gtk_file_chooser_get_filenames(chooser);
  for (GSList *file = files; file; file = file->next) answer.paths.emplace_back(static_cast<char *>(file->data));
  g_slist_free_full(files, g_free);
  answer.chosen = !answer.paths.empty();
  return answer;
}

}  // namespace

GtkMessageType messageType(AlertKind kind) {
  switch (kind) {
    case AlertKind::Note: return GTK_MESSAGE_INFO;
    case AlertKind::Warning: return GTK_MESSAGE_WARNING;
    case AlertKind::Question: return GTK_MESSAGE_QUESTION;
    case AlertKind::Error: break;
  }
  return GTK_MESSAGE_ERROR;
}

// The buttons run from the left: other, cancel, default, as the desktop
// places a dialog's action last. The default button has the keyboard from
// the start, so that Return takes it and Tab leaves it on purpose only.
AlertAnswer GtkBackend::runAlert(Window *parent, const AlertRequest &request) {
  GtkWindow *owner = GtkWindowOf(parent);
  const auto flags = static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT);
  GtkWidget *dialog =
      gtk_message_dialog_new(owner, flags, messageType(request.kind), GTK_BUTTONS_NONE, "%s", request.headline.c_str());
  if (!request.explanation.empty())
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", request.explanation.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), request.title.c_str());
  gtk_window_set_position(GTK_WINDOW(dialog), owner ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
  if (!request.otherLabel.empty()) gtk_dialog_add_button(GTK_DIALOG(dialog), request.otherLabel.c_str(), kOther);
  if (!request.cancelLabel.empty())
    gtk_dialog_add_button(GTK_DIALOG(dialog), request.cancelLabel.c_str(), GTK_RESPONSE_CANCEL);
  GtkWidget *action = gtk_dialog_add_button(GTK_DIALOG(dialog), request.defaultLabel.c_str(), GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  gtk_style_context_add_class(gtk_widget_get_style_context(action), GTK_STYLE_CLASS_SUGGESTED_ACTION);
  gtk_widget_grab_focus(action);
  const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  if (response == GTK_RESPONSE_OK) return AlertAnswer::Default;
  return response == kOther ? AlertAnswer::Other : AlertAnswer::Cancel;
}

// A file dialog comes back at the size the user last left one of its place
// key at.
FileDialogAnswer GtkBackend::runFileDialog(Window *parent, const FileDialogRequest &request) {
  GtkWidget *dialog = makeFileChooser(GtkWindowOf(parent), request);
  if (auto size = dialogSizes_.find(request.placeKey); size != dialogSizes_.end())
    gtk_window_set_default_size(GTK_WINDOW(dialog), size->second.first, size->second.second);
  FileDialogAnswer answer;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) answer = chosenFiles(GTK_FILE_CHOOSER(dialog));
  gint width = 0, height = 0;
  gtk_window_get_size(GTK_WINDOW(dialog), &width, &height);
  dialogSizes_[request.placeKey] = {width, height};
  gtk_widget_destroy(dialog);
  return answer;
}

}  // namespace talvenor::host::gtk
