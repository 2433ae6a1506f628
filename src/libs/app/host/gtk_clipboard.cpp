// The clipboard of the GTK backend: the display's CLIPBOARD selection.
#include <algorithm>
#include <span>
#include <string_view>

#include "gtk_internal.h"

namespace talvenor::host::gtk {

namespace {

constexpr const char *kUtf8TextType = "text/plain;charset=utf-8";

// Targets that describe the selection rather than hold its data.
bool isBookkeepingTarget(std::string_view name) {
  return name == "TARGETS" || name == "TIMESTAMP" || name == "MULTIPLE" || name == "SAVE_TARGETS";
}

// While this program holds the selection, what it offers is kept here and
// answered from here; what another program holds is asked for through the
// selection, and GTK runs the loop until it arrives or the owner gives up.
class SelectionClipboard final : public Clipboard {
 public:
  ~SelectionClipboard() override { clear(); }

  bool set(std::span<const ClipboardItem> items) override {
    std::vector<Offered> offered;
    GtkTargetList *targets = gtk_target_list_new(nullptr, 0);
    for (const ClipboardItem &item : items) {
      if (std::ranges::find(offered, std::string_view(item.type), &Offered::first) != offered.end()) continue;
      const auto info = static_cast<guint>(offered.size());
      gtk_target_list_add(targets, gdk_atom_intern(item.type, FALSE), 0, info);
      if (std::string_view(item.type) == kUtf8TextType) gtk_target_list_add_text_targets(targets, info);
      offered.emplace_back(item.type, std::string(static_cast<const char *>(item.data), item.length));
    }
    gint count = 0;
    GtkTargetEntry *table = gtk_target_table_new_from_list(targets, &count);
    gtk_target_list_unref(targets);
    // Taking the selection over from ourselves first lets go of what was
    // offered before (onClear), so the new offer is kept only afterwards.
    const bool taken = gtk_clipboard_set_with_data(selection(), table, static_cast<guint>(count), onGet, onClear, this);
    gtk_target_table_free(table, count);
    if (taken) offered_ = std::move(offered);
    return taken;
  }

  std::vector<std::string> types() override {
    std::vector<std::string> types;
    if (!offered_.empty()) {
      for (const auto &[type, data] : offered_) types.push_back(type);
      return types;
    }
    GdkAtom *atoms = nullptr;
    gint count = 0;
    if (!gtk_clipboard_wait_for_targets(selection(), &atoms, &count)) return types;
    for (gint index = 0; index < count; ++index) {
      gchar *name = gdk_atom_name(atoms[index]);
      if (name && !isBookkeepingTarget(name)) types.emplace_back(name);
      g_free(name);
    }
    g_free(atoms);
    return types;
  }

  // The owner's answer is taken for no more than the bytes that arrived.
  bool data(const char *type, std::string &data) override {
    if (!offered_.empty()) {
      auto found = std::ranges::find(offered_, std::string_view(type), &Offered::first);
      if (found == offered_.end()) return false;
      data = found->second;
      return true;
    }
    if (isBookkeepingTarget(type)) return false;
    GtkSelectionData *answer = gtk_clipboard_wait_for_contents(selection(), gdk_atom_intern(type, FALSE));
    if (!answer) return false;
    gint length = 0;
    const guchar *bytes = gtk_selection_data_get_data_with_length(answer, &length);
    const bool arrived = bytes && length >= 0;
    if (arrived) data.assign(reinterpret_cast<const char *>(bytes), static_cast<size_t>(length));
    gtk_selection_data_free(answer);
    return arrived;
  }

  void clear() override {
    if (!offered_.empty()) gtk_clipboard_clear(selection());
    offered_.clear();
  }

 private:
  using Offered = std::pair<std::string, std::string>;  // type, data

  static GtkClipboard *selection() { return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD); }

  // Another program asks for one type. A text type other than the offered
  // one gets the text converted by GTK.
  static void onGet(GtkClipboard *, GtkSelectionData *answer, guint info, gpointer data) {
    const auto &offered = static_cast<SelectionClipboard *>(data)->offered_;
    if (info >= offered.size()) return;
    const auto &[type, bytes] = offered[info];
    GdkAtom target = gtk_selection_data_get_target(answer);
    const auto length = static_cast<gint>(std::min<size_t>(bytes.size(), G_MAXINT));
    if (target == gdk_atom_intern(type.c_str(), FALSE))
      gtk_selection_data_set(answer, target, 8, reinterpret_cast<const guchar *>(bytes.data()), length);
    else
      gtk_selection_data_set_text(answer, bytes.data(), length);
  }

  // Another program took the clipboard, or this one replaced its offer.
  static void onClear(GtkClipboard *, gpointer data) { static_cast<SelectionClipboard *>(data)->offered_.clear(); }

  std::vector<Offered> offered_;
};

}  // namespace

std::unique_ptr<Clipboard> MakeSelectionClipboard() { return std::make_unique<SelectionClipboard>(); }

}  // namespace talvenor::host::gtk
