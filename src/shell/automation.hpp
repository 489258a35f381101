#pragma once

#include <webkit2/webkit2.h>

#include "shell/bridge_protocol.hpp"
#include "shell/shell_context.hpp"

namespace korvesta::shell {

// Everything here is reachable only when the program was started with --automation.

// Lets WebDriver (WebKitWebDriver) drive window "main".
void enable_automation(WebKitWebContext* context, ShellContext& shell);

// The test commands ("test:…"); false for any other name.
bool handle_test_command(ShellContext& shell, PageCall& call);

// Appends one line to $KORVESTA_AUTOMATION_EXIT_LOG each time the exit path shuts the core down.
void record_shutdown(const ShellContext& shell);

}  // namespace korvesta::shell
