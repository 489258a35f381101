#pragma once

#include "shell/shell_context.hpp"

namespace korvesta::shell {

// Creates the web view and starts loading the interface page. Loading launches the web
// process, which takes longer to come up than the rest of the set-up, so that runs meanwhile;
// nothing is served before the event loop runs.
void start_main_view(ShellContext& shell);

// Builds window "main" around the view, connects the bridge to the core and shows the window.
void create_main_window(ShellContext& shell);

// Brings window "main" to the front: unminimize, show, focus. Nothing when it is gone.
void present_main_window(ShellContext& shell);

}  // namespace korvesta::shell
