#pragma once

#include <webkit2/webkit2.h>

#include "shell/shell_context.hpp"

namespace korvesta::shell {

// Serves korvesta://localhost/…: the embedded interface files.
void register_app_scheme(WebKitWebContext* context, ShellContext& shell);

}  // namespace korvesta::shell
