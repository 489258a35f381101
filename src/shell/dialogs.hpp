#pragma once

#include <nlohmann/json.hpp>

#include "lib/ipc.hpp"
#include "shell/shell_context.hpp"

namespace korvesta::shell {

// {directory, multiple, defaultPath, title, filters:[{name, extensions}]} → a path, a list of
// paths (multiple) or null when cancelled.
void show_open_dialog(ShellContext& shell, const nlohmann::json& options, ipc::Reply reply);

// {defaultPath, title, filters} → the chosen path or null.
void show_save_dialog(ShellContext& shell, const nlohmann::json& options, ipc::Reply reply);

// {message, title, kind: "info" | "warning" | "error"} → null once dismissed.
void show_message_dialog(ShellContext& shell, const nlohmann::json& options, ipc::Reply reply);

}  // namespace korvesta::shell
