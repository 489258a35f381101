/*
 * Answers each known command with a "not implemented" error and runs no command body. The name
 * list decides between that error and a false return.
 */
#include "lib/dispatch.hpp"

#include <array>

namespace korvesta::ipc {
namespace {

constexpr std::array<std::string_view, 35> kCommands{
    "get_app_info",       "get_settings",         "save_settings",          "init_workspace",
    "list_collections",   "save_collection",      "trash_collection",       "load_environments",
    "save_environments",  "parse_curl_command",   "export_curl_command",    "import_spec_collection",
    "export_collection_spec", "save_exported_spec", "list_history",        "clear_history",
    "send_http_request",  "run_collection",       "cancel_collection_run",  "sse_connect",
    "sse_disconnect",     "ws_connect",           "ws_send",                "ws_disconnect",
    "mock_start",         "mock_stop",            "mock_status",            "mock_update_rules",
    "proxy_start",        "proxy_stop",           "proxy_status",           "proxy_list_entries",
    "proxy_clear_entries", "run_benchmark",       "cancel_benchmark",
};

}  // namespace

// The context goes unused, so the answer is the same whether or not the state exists.
bool dispatch_command(CommandContext&, Invocation& invocation) {
  for (auto name : kCommands) {
    if (name == invocation.command) {
      // Sent as a SerializedError, so the interface can tell a known command from an unknown one,
      // which the host rejects with plain text.
      invocation.reply.reject_error(KorvestaError::server("not implemented: " + invocation.command));
      return true;
    }
  }
  return false;
}

}  // namespace korvesta::ipc
