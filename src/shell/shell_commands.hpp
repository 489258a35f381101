#pragma once

#include "shell/bridge_protocol.hpp"
#include "shell/shell_context.hpp"

namespace korvesta::shell {

// The shell's own operations ("plugin:…": dialogs, opener, process, updater). Returns false for any
// other name. Ask and confirm dialogs are not among them and are refused.
bool handle_shell_command(ShellContext& shell, PageCall& call);

}  // namespace korvesta::shell
