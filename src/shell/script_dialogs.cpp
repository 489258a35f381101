/*
 * Answers the page's confirm() with a modal GTK dialog without blocking the main loop: the signal
 * handler shows it and returns, and the response handler later reports the choice and releases
 * both dialogs.
 */
#include "shell/script_dialogs.hpp"

namespace korvesta::shell {
namespace {

void on_confirm_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* script_dialog = static_cast<WebKitScriptDialog*>(data);
  // Closing the dialog by Escape or the window button gives another response code, so it counts as
  // Cancel.
  webkit_script_dialog_confirm_set_confirmed(script_dialog, response == GTK_RESPONSE_OK);
  webkit_script_dialog_close(script_dialog);
  webkit_script_dialog_unref(script_dialog);
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* script_dialog, gpointer data) {
  auto& shell = *static_cast<ShellContext*>(data);
  // FALSE leaves alerts, prompts and the rest to WebKit's built-in dialogs.
  if (webkit_script_dialog_get_dialog_type(script_dialog) != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
  // Under WebDriver the automation session answers prompts itself.
  if (shell.automation) return FALSE;
  GtkWidget* dialog =
      gtk_message_dialog_new(shell.window, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_OK_CANCEL,
                             "%s", webkit_script_dialog_get_message(script_dialog));
  // This reference defers the answer past the handler's return; on_confirm_response drops it after
  // closing the script dialog.
  webkit_script_dialog_ref(script_dialog);
  g_signal_connect(dialog, "response", G_CALLBACK(on_confirm_response), script_dialog);
  gtk_widget_show(dialog);
  return TRUE;
}

}  // namespace

void connect_script_dialogs(WebKitWebView* view, ShellContext& shell) {
  g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), &shell);
}

}  // namespace korvesta::shell
