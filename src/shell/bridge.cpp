#include "shell/bridge.hpp"

#include <memory>
#include <string>

#include "shell/automation.hpp"
#include "shell/bridge_script.hpp"
#include "shell/link_policy.hpp"
#include "shell/shell_commands.hpp"

namespace korvesta::shell {
namespace {

// Batches handed to the page and not yet run by it. Beyond, messages wait in the outbound
// queue, where events that give way to newer ones are dropped, instead of piling up as
// scripts for a page that is not reading.
constexpr unsigned kDeliveriesInFlight = 2;

void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto& shell = *static_cast<ShellContext*>(data);
  if (shell.view == nullptr || shell.host == nullptr) return;
  // Tests the address the view has now, so a call that arrives after the view has gone elsewhere
  // is dropped unanswered.
  const char* page = webkit_web_view_get_uri(shell.view);
  if (page == nullptr || !is_app_uri(page)) return;
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  char* text = jsc_value_to_string(value);
  auto call = parse_page_call(text);
  g_free(text);
  if (!call) return;
  if (handle_shell_command(shell, *call)) return;
  if (shell.automation && handle_test_command(shell, *call)) return;
  shell.host->invoke(call->cmd, std::move(call->args), call->id);
}

gboolean drain_outbound(gpointer data);

// The channel messages of one delivered batch, told to the core once the page has run it.
struct Delivered {
  ShellContext& shell;
  std::shared_ptr<ipc::OutboundQueue> queue;
  ipc::ChannelReceipt receipt;
};

void on_delivered(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Delivered> delivered(static_cast<Delivered*>(data));
  if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr))
    g_object_unref(value);
  delivered->queue->taken(delivered->receipt);
  --delivered->shell.deliveries_in_flight;
  drain_outbound(&delivered->shell);  // what waited meanwhile
}

gboolean drain_outbound(gpointer data) {
  auto& shell = *static_cast<ShellContext*>(data);
  if (shell.view != nullptr && shell.deliveries_in_flight >= kDeliveriesInFlight) return G_SOURCE_REMOVE;
  auto queue = shell.host->queue();
  auto batch = queue->drain();
  if (batch.empty()) return G_SOURCE_REMOVE;
  auto receipt = ipc::channel_receipt(batch);
  if (shell.view == nullptr) {
    queue->taken(receipt);  // nobody left to hold the sessions back for
    return G_SOURCE_REMOVE;
  }
  const std::string script = render_delivery(batch);
  auto* delivered = new Delivered{shell, std::move(queue), std::move(receipt)};
  ++shell.deliveries_in_flight;
  webkit_web_view_evaluate_javascript(shell.view, script.data(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, on_delivered, delivered);
  return G_SOURCE_REMOVE;
}

}  // namespace

void connect_bridge(WebKitUserContentManager* content, ShellContext& shell) {
  const std::string name(kBridgeHandlerName);
  // Connected before the handler is registered, so that no message can arrive without a receiver.
  g_signal_connect(content, ("script-message-received::" + name).c_str(), G_CALLBACK(on_script_message),
                   &shell);
  webkit_user_content_manager_register_script_message_handler_in_world(content, name.c_str(),
                                                                       std::string(kBridgeWorldName).c_str());
}

void start_bridge(ShellContext& shell) {
  // Woken from any thread once per batch; the drain runs on the main loop.
  shell.host->queue()->set_wake(
      [&shell] { g_idle_add_full(G_PRIORITY_DEFAULT, drain_outbound, &shell, nullptr); });
  // Picks up messages queued before the wake was set; an empty batch does nothing.
  g_idle_add_full(G_PRIORITY_DEFAULT, drain_outbound, &shell, nullptr);
}

}  // namespace korvesta::shell
