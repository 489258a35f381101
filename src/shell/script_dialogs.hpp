#pragma once

#include <webkit2/webkit2.h>

#include "shell/shell_context.hpp"

namespace korvesta::shell {

// The page's window.confirm() through a GTK dialog owned by window "main".
void connect_script_dialogs(WebKitWebView* view, ShellContext& shell);

}  // namespace korvesta::shell
