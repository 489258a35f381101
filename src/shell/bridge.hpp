#pragma once

#include <webkit2/webkit2.h>

#include "shell/shell_context.hpp"

namespace korvesta::shell {

// Page → core: the script message handler that takes calls from the app's own page only.
void connect_bridge(WebKitUserContentManager* content, ShellContext& shell);

// Core → page: drains the outbound queue on the main loop, one script per batch.
void start_bridge(ShellContext& shell);

}  // namespace korvesta::shell
