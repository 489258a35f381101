#include "shell/shell_commands.hpp"

#include <array>
#include <string>
#include <string_view>

#include "lib/ipc.hpp"
#include "shell/dialogs.hpp"
#include "shell/json_fields.hpp"
#include "shell/link_policy.hpp"
#include "shell/opener.hpp"
#include "shell/updater_commands.hpp"

namespace korvesta::shell {
namespace {

constexpr std::string_view kShellPrefix = "plugin:";

using Handler = void (*)(ShellContext&, const nlohmann::json&, ipc::Reply);

void open_url(ShellContext&, const nlohmann::json& args, ipc::Reply reply) {
  const auto url = text_field(args, "url");
  // A missing or non-string url was read as empty, which has no scheme and is rejected here as
  // well.
  if (!is_openable_uri(url)) {
    reply.reject_text("opener: not allowed to open " + url + " (only http, https, mailto and tel)");
    return;
  }
  const auto error = launch_default_for_uri(url);
  if (error.empty())
    reply.resolve("null");
  else
    reply.reject_text("opener: " + error);
}

void reveal_item(ShellContext&, const nlohmann::json& args, ipc::Reply reply) {
  const auto path = text_field(args, "path");
  // A relative path would be resolved against the process's working directory, which the page
  // knows nothing about.
  if (path.empty() || path[0] != '/') {
    reply.reject_text("opener: not an absolute path: " + path);
    return;
  }
  reveal_in_folder(path);
  // Resolves without waiting for the file manager, so a failed reveal is not reported to the page.
  reply.resolve("null");
}

void process_exit(ShellContext& shell, const nlohmann::json& args, ipc::Reply reply) {
  const auto code = args.is_object() ? args.find("code") : args.end();
  // Answered before the exit request, which ends the event loop.
  reply.resolve("null");
  // A missing or non-integer code, such as 1.5 or "2", exits with 0.
  request_exit(shell, code != args.end() && code->is_number_integer() ? code->get<int>() : 0, false);
}

void process_restart(ShellContext& shell, const nlohmann::json&, ipc::Reply reply) {
  reply.resolve("null");
  request_exit(shell, 0, true);
}

void refuse(ShellContext&, const nlohmann::json&, ipc::Reply reply) {
  reply.reject_text("dialog: ask and confirm are not allowed");
}

struct Operation {
  std::string_view name;
  Handler handler;
};

constexpr std::array<Operation, 11> kOperations{{
    {"dialog|open", show_open_dialog},
    {"dialog|save", show_save_dialog},
    {"dialog|message", show_message_dialog},
    {"dialog|ask", refuse},
    {"dialog|confirm", refuse},
    {"opener|open_url", open_url},
    {"opener|reveal_item_in_dir", reveal_item},
    {"process|exit", process_exit},
    {"process|restart", process_restart},
    {"updater|check", updater_check},
    {"updater|download_and_install", updater_download_and_install},
}};

}  // namespace

bool handle_shell_command(ShellContext& shell, PageCall& call) {
  // False leaves the call untouched, with no reply created, so the caller can try other handlers.
  if (!std::string_view(call.cmd).starts_with(kShellPrefix)) return false;
  const auto name = std::string_view(call.cmd).substr(kShellPrefix.size());
  ipc::Reply reply(shell.host->queue(), call.id);
  for (const auto& operation : kOperations) {
    if (operation.name == name) {
      operation.handler(shell, call.args, std::move(reply));
      // The reply has been moved away, so the loop must not go on.
      return true;
    }
  }
  reply.reject_text("Command " + call.cmd + " not found");
  // An unknown name under the prefix still counts as handled, because it has been answered with
  // the rejection.
  return true;
}

}  // namespace korvesta::shell
