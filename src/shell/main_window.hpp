#pragma once

#include "shell/shell_context.hpp"

namespace korvesta::shell {

// Creates window "main" with its web view and starts loading the interface page.
void create_main_window(ShellContext& shell);

// Brings window "main" to the front: unminimize, show, focus. Nothing when it is gone.
void present_main_window(ShellContext& shell);

}  // namespace korvesta::shell
