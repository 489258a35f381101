#include "shell/main_window.hpp"

#include <string>

#include "shell/app_icon.hpp"
#include "shell/app_scheme.hpp"
#include "shell/automation.hpp"
#include "shell/bridge.hpp"
#include "shell/bridge_script.hpp"
#include "shell/context_menu.hpp"
#include "shell/link_policy.hpp"
#include "shell/opener.hpp"
#include "shell/script_dialogs.hpp"
#include "shell/shell_identity.hpp"
#include "shell/shell_paths.hpp"
#include "state/paths.hpp"

namespace korvesta::shell {
namespace {

// The same colour as #F8FAFC in apply_window_background (F8 is 248, FA is 250, FC is 252); change
// both together, or the view and the window around it will differ.
constexpr GdkRGBA kBackground{248.0 / 255.0, 250.0 / 255.0, 252.0 / 255.0, 1.0};

// Without a data folder the web view keeps its data in memory for this run. Otherwise it is stored
// under "webview" in the data folder, with caches under "webview" in the cache folder.
WebKitWebsiteDataManager* new_data_manager() {
  const auto data_dir = resolve_data_dir();
  if (!data_dir) return webkit_website_data_manager_new_ephemeral();
  // Without a cache folder, caches end up in cache/webview inside the data folder, apart from the
  // persistent data in webview.
  const auto cache_dir = resolve_app_cache_dir().value_or(*data_dir / "cache");
  const std::string data = (*data_dir / "webview").string();
  const std::string cache = (cache_dir / "webview").string();
  return webkit_website_data_manager_new("base-data-directory", data.c_str(), "base-cache-directory",
                                         cache.c_str(), nullptr);
}

// Outside the app's page nothing loads; links that ask for a new window may go to the system.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // FALSE leaves the remaining decision types, such as responses, to WebKit's default handling.
    return FALSE;
  }
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  const char* raw_uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string uri = raw_uri == nullptr ? "" : raw_uri;
  const bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  // A new-window request is not let through here even for an app address; it falls to the ignore
  // below.
  if (!new_window && is_app_uri(uri)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // Only a real link click can reach the system opener. A navigation started by script or a
  // redirect is dropped without launching anything.
  if (webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
    const guint modifiers = webkit_navigation_action_get_modifiers(action);
    // A plain click on an https link in the same window yields false for both new_window and
    // ctrl_or_shift, so it is just ignored; with Ctrl held it opens in the system browser.
    const LinkClick click{uri, new_window, (modifiers & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) != 0,
                          (modifiers & (GDK_MOD1_MASK | GDK_SUPER_MASK | GDK_META_MASK)) != 0,
                          webkit_navigation_action_get_mouse_button(action)};
    if (opens_externally(click)) launch_default_for_uri(uri);
  }
  // Reached also after a launch, so the view stays on its current page while the system opens the
  // link.
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// No page opens another web view.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  return nullptr;
}

// Runs when the page closes itself, for example through window.close(). Destroying the window then
// triggers on_window_destroy, which clears the shared pointers.
void on_view_close(WebKitWebView*, gpointer data) {
  auto& shell = *static_cast<ShellContext*>(data);
  if (shell.window != nullptr) gtk_widget_destroy(GTK_WIDGET(shell.window));
}

// The view is a child of the window and goes with it, so both pointers are cleared at once;
// present_main_window and on_view_close rely on the null.
void on_window_destroy(GtkWidget*, gpointer data) {
  auto& shell = *static_cast<ShellContext*>(data);
  shell.window = nullptr;
  shell.view = nullptr;
}

void apply_window_background(GtkWindow* window) {
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, "window { background-color: #F8FAFC; }", -1, nullptr);
  // The provider is attached to this window's own style context, which keeps a reference, so the
  // local one can be dropped.
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
}

// Returns a new reference that the caller must release. Both scripts are added before a page
// loads, because they are injected at document start and a page already loaded would miss them.
WebKitUserContentManager* new_content_manager(ShellContext& shell) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const std::string script(bridge_script());
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, user_script);
  webkit_user_script_unref(user_script);
  const std::string relay(relay_script());
  // The relay runs in its own script world: it shares the document with the page but not its
  // JavaScript variables, so page code cannot reach the relay's globals. The bridge script above
  // runs in the page's own world.
  WebKitUserScript* relay_user_script = webkit_user_script_new_for_world(
      relay.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      std::string(kBridgeWorldName).c_str(), nullptr, nullptr);
  webkit_user_content_manager_add_script(content, relay_user_script);
  webkit_user_script_unref(relay_user_script);
  connect_bridge(content, shell);
  return content;
}

void configure_settings(WebKitWebView* view) {
  WebKitSettings* settings = webkit_web_view_get_settings(view);
#ifdef KORVESTA_DEVELOPER_EXTRAS
  webkit_settings_set_enable_developer_extras(settings, TRUE);
#else
  webkit_settings_set_enable_developer_extras(settings, FALSE);
#endif
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // Keeps window.open() without a user gesture from asking for a window; on_create refuses the
  // requests that still arrive.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
}

}  // namespace

void start_main_view(ShellContext& shell) {
  WebKitWebsiteDataManager* data_manager = new_data_manager();
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data_manager);
  g_object_unref(data_manager);
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  register_app_scheme(context, shell);
  if (shell.automation) enable_automation(context, shell);

  WebKitUserContentManager* content = new_content_manager(shell);
  auto* view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                   content, "is-controlled-by-automation", shell.automation, nullptr));
  g_object_unref(content);
  g_object_unref(context);
  configure_settings(view);
  webkit_web_view_set_background_color(view, &kBackground);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &shell);
  g_signal_connect(view, "create", G_CALLBACK(on_create), &shell);
  g_signal_connect(view, "close", G_CALLBACK(on_view_close), &shell);
  connect_script_dialogs(view, shell);
  restrict_context_menu(view);
  // Drops go nowhere: the interface takes no files by dragging.
  gtk_drag_dest_unset(GTK_WIDGET(view));
  shell.view = view;
  webkit_web_view_load_uri(view, std::string(kStartPage).c_str());
}

void create_main_window(ShellContext& shell) {
  GtkWidget* window = gtk_application_window_new(shell.app);
  shell.window = GTK_WINDOW(window);
  gtk_window_set_title(shell.window, std::string(kWindowTitle).c_str());
  gtk_window_set_default_size(shell.window, kWindowWidth, kWindowHeight);
  GdkGeometry limits{};
  limits.min_width = kWindowMinWidth;
  limits.min_height = kWindowMinHeight;
  gtk_window_set_geometry_hints(shell.window, nullptr, &limits, GDK_HINT_MIN_SIZE);
  gtk_window_set_position(shell.window, GTK_WIN_POS_CENTER);
  GdkPixbuf* icon = new_window_icon();
  gtk_window_set_icon(shell.window, icon);
  g_object_unref(icon);
  apply_window_background(shell.window);
  g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroy), &shell);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(shell.view));

  start_bridge(shell);
  gtk_widget_show_all(window);
  gtk_window_present(shell.window);
}

void present_main_window(ShellContext& shell) {
  if (shell.window == nullptr) return;
  // Counts only requests that found a window, since the null check above returns first.
  ++shell.presented;
  gtk_window_deiconify(shell.window);
  gtk_widget_show(GTK_WIDGET(shell.window));
  gtk_window_present(shell.window);
}

}  // namespace korvesta::shell
