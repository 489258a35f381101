/*
 * Shows file choosers and message boxes without blocking the main loop. A show function builds a
 * modal dialog, moves the reply into a heap-allocated PendingDialog, connects a response handler
 * and returns at once. The handler later answers the page, deletes that record and destroys the
 * dialog. Cancelling or closing a dialog also arrives as a response, so those calls are answered
 * too.
 */
#include "shell/dialogs.hpp"

#include <filesystem>
#include <string>

#include "shell/json_fields.hpp"

namespace korvesta::shell {
namespace {

// Malformed entries are skipped and the others still count. An entry with extensions ["png","jpg"]
// becomes one filter with the patterns *.png and *.jpg.
void add_filters(GtkFileChooser* chooser, const nlohmann::json& options) {
  const auto filters = options.is_object() ? options.find("filters") : options.end();
  if (filters == options.end() || !filters->is_array()) return;
  for (const auto& entry : *filters) {
    if (!entry.is_object() || !entry.contains("extensions") || !entry["extensions"].is_array()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, text_field(entry, "name").c_str());
    for (const auto& extension : entry["extensions"]) {
      if (extension.is_string())
        gtk_file_filter_add_pattern(filter, ("*." + extension.get<std::string>()).c_str());
    }
    // The chooser takes over the new filter's floating reference, so there is nothing to release
    // here.
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

// Keeps the reply alive from showing the dialog to its response. The handler that receives it owns
// it and must delete it.
struct PendingDialog {
  ipc::Reply reply;
  bool multiple = false;
};

void on_chooser_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<PendingDialog*>(data);
  // Stays JSON null for each response other than accept, which is how the page tells a cancelled
  // dialog from a choice.
  nlohmann::json result = nullptr;
  if (response == GTK_RESPONSE_ACCEPT) {
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    if (pending->multiple) {
      // With `multiple` the page gets an array even when one file was picked; otherwise it gets a
      // single string.
      result = nlohmann::json::array();
      GSList* files = gtk_file_chooser_get_filenames(chooser);
      for (GSList* item = files; item != nullptr; item = item->next) {
        // The JSON value copies the text, so GTK's string can be freed right after.
        result.push_back(static_cast<char*>(item->data));
        g_free(item->data);
      }
      g_slist_free(files);
    } else if (char* file = gtk_file_chooser_get_filename(chooser)) {
      result = file;
      g_free(file);
    }
  }
  pending->reply.resolve(json_text(result));
  delete pending;
  // Destroying a dialog emits no further response, so the deleted record is not used again.
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void run_chooser(ShellContext& shell, GtkFileChooserAction action, const nlohmann::json& options,
                 ipc::Reply reply) {
  const bool saving = action == GTK_FILE_CHOOSER_ACTION_SAVE;
  std::string title = text_field(options, "title");
  if (title.empty()) title = saving ? "Save" : "Open";
  GtkWidget* dialog =
      gtk_file_chooser_dialog_new(title.c_str(), shell.window, action, "_Cancel", GTK_RESPONSE_CANCEL,
                                  saving ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  // Saving yields one file, so the page's `multiple` is ignored there.
  const bool multiple = !saving && flag_field(options, "multiple");
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  if (saving) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  const std::filesystem::path default_path = text_field(options, "defaultPath");
  // With "/data/docs/a.txt" the chooser starts in /data/docs if that folder exists, and saving
  // also proposes the name a.txt. When opening, a path that is itself a folder replaces the parent
  // set just before: "/data/docs" starts in docs, not in data.
  if (!default_path.empty()) {
    if (default_path.has_parent_path() && std::filesystem::is_directory(default_path.parent_path())) {
      gtk_file_chooser_set_current_folder(chooser, default_path.parent_path().c_str());
    }
    if (saving)
      gtk_file_chooser_set_current_name(chooser, default_path.filename().c_str());
    else if (std::filesystem::is_directory(default_path))
      gtk_file_chooser_set_current_folder(chooser, default_path.c_str());
  }
  add_filters(chooser, options);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  // From here the response handler is the record's only owner. `reply` has been moved from and
  // must not be used again in this function.
  auto* pending = new PendingDialog{std::move(reply), multiple};
  g_signal_connect(dialog, "response", G_CALLBACK(on_chooser_response), pending);
  gtk_widget_show(dialog);
}

// The response code is ignored: pressing OK and closing the box both answer null.
void on_message_response(GtkDialog* dialog, gint, gpointer data) {
  auto* pending = static_cast<PendingDialog*>(data);
  pending->reply.resolve("null");
  delete pending;
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

}  // namespace

// `directory` switches from picking files to picking folders; the other options apply to both.
void show_open_dialog(ShellContext& shell, const nlohmann::json& options, ipc::Reply reply) {
  const auto action =
      flag_field(options, "directory") ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
  run_chooser(shell, action, options, std::move(reply));
}

void show_save_dialog(ShellContext& shell, const nlohmann::json& options, ipc::Reply reply) {
  run_chooser(shell, GTK_FILE_CHOOSER_ACTION_SAVE, options, std::move(reply));
}

void show_message_dialog(ShellContext& shell, const nlohmann::json& options, ipc::Reply reply) {
  const auto kind = text_field(options, "kind");
  // A missing or unknown `kind` shows an information box.
  const GtkMessageType type = kind == "error"     ? GTK_MESSAGE_ERROR
                              : kind == "warning" ? GTK_MESSAGE_WARNING
                                                  : GTK_MESSAGE_INFO;
  // The text is passed through "%s", so a percent sign in the page's message is shown instead of
  // being read as a format.
  GtkWidget* dialog = gtk_message_dialog_new(shell.window, GTK_DIALOG_MODAL, type, GTK_BUTTONS_OK, "%s",
                                             text_field(options, "message").c_str());
  const auto title = text_field(options, "title");
  if (!title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  auto* pending = new PendingDialog{std::move(reply), false};
  g_signal_connect(dialog, "response", G_CALLBACK(on_message_response), pending);
  gtk_widget_show(dialog);
}

}  // namespace korvesta::shell
