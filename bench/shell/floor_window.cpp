// The floor for the shell benchmark: a bare WebKitGTK window that loads an empty page and
// answers the same kinds of calls with the least possible work. Driven by WebDriver.
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <nlohmann/json.hpp>

namespace {

// Set in main before the main loop starts; the callbacks reach the view through this global
// because they are connected without user data.
WebKitWebView* g_view = nullptr;

// The page's half of the bridge. __floor gives each call an id, keeps its resolve function and
// message callback in a map, and posts the call as JSON. The native side answers with a script
// that names the same id: __floorDeliver resolves with one value, while __floorBurst hands over
// the messages in order and then resolves with their number. Both remove the map entry. The last
// statement sends a first echo and marks the moment its answer arrives.
constexpr const char* kPageScript = R"JS((() => {
  let next = 1;
  const calls = new Map();
  window.__floorDeliver = (id, value) => { const call = calls.get(id); calls.delete(id); call.resolve(value); };
  window.__floorBurst = (id, messages) => {
    const call = calls.get(id);
    for (const message of messages) call.onMessage(message);
    calls.delete(id);
    call.resolve(messages.length);
  };
  window.__floor = (kind, n, onMessage) => new Promise((resolve) => {
    const id = next++;
    calls.set(id, { resolve, onMessage });
    window.webkit.messageHandlers.floor.postMessage(JSON.stringify({ id, kind, n }));
  });
  window.__floor("echo", 0).then(() => performance.mark("korvesta:first-answer"));
})();)JS";

// Starts the script without waiting: with no callback given, its result is not collected.
void evaluate(const std::string& script) {
  webkit_web_view_evaluate_javascript(g_view, script.data(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}

// Answers one posted call. Absent fields fall back to id 0, an empty kind and n 0, and a kind
// outside the three below runs no script.
void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
  // With exceptions off, bad JSON gives a discarded value, which the is_object check then turns
  // away.
  const auto call = nlohmann::json::parse(text, nullptr, false);
  g_free(text);
  if (!call.is_object()) return;
  const auto id = std::to_string(call.value("id", 0));
  const auto kind = call.value("kind", std::string());
  const auto n = call.value("n", std::size_t{0});
  if (kind == "echo") {
    evaluate("__floorDeliver(" + id + ",{\"ok\":true})");
  } else if (kind == "large") {
    // The payload is only the letter x repeated, so it needs no escaping inside the quotes.
    evaluate("__floorDeliver(" + id + ",\"" + std::string(n, 'x') + "\")");
  } else if (kind == "burst") {
    // All messages travel in one script: n = 3 gives [{"seq":0},{"seq":1},{"seq":2}], and n = 0
    // gives an empty list.
    std::string script = "__floorBurst(" + id + ",[";
    for (std::size_t i = 0; i < n; ++i) script += (i ? ",{\"seq\":" : "{\"seq\":") + std::to_string(i) + "}";
    evaluate(script + "])");
  }
}

// Gives the automation session the view that is already open instead of creating another.
GtkWidget* on_create_web_view(WebKitAutomationSession*, gpointer) {
  return GTK_WIDGET(g_view);
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "Floor");
  webkit_automation_session_set_application_info(session, info);
  // The session holds its own reference, so the one from the constructor is released here.
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), nullptr);

  // The page script and the message handler are attached before the view loads anything, so
  // window.__floor exists as soon as the document starts.
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitUserScript* script =
      webkit_user_script_new(kPageScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  // The signal detail must equal the name registered on the next line and the one the page script
  // posts to. Connecting first means that no message arrives without a receiver.
  g_signal_connect(content, "script-message-received::floor", G_CALLBACK(on_message), nullptr);
  webkit_user_content_manager_register_script_message_handler(content, "floor");

  // The context, the content manager and the automation flag can be set only at construction,
  // hence g_object_new with properties.
  g_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                        content, "is-controlled-by-automation", TRUE, nullptr));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1360, 860);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(g_view));
  webkit_web_view_load_html(g_view, "<!doctype html><title>floor</title>", "about:blank");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
