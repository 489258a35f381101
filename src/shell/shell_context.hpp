#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "lib/core_host.hpp"
#include "shell/bridge_protocol.hpp"
#include "shell/log_file.hpp"
#include "shell/updater_commands.hpp"

namespace korvesta::shell {

// Everything the window, the bridge and the exit path share; lives for the whole run.
struct ShellContext {
  GtkApplication* app = nullptr;
  bool automation = false;         // only with --automation: WebDriver and the test commands
  std::vector<std::string> argv;   // for restart in place
  std::filesystem::path program;   // this program's file as started; an update replaces it
  std::shared_ptr<UpdaterState> updater;
  std::unique_ptr<CoreHost> host;  // built on the first activation, before the page loads
  std::unique_ptr<Log> log;
  std::string content_policy;
  GtkWindow* window = nullptr;  // window "main"
  WebKitWebView* view = nullptr;
  unsigned deliveries_in_flight = 0;  // batches the page has not run yet; main loop only
  unsigned presented = 0;  // how often a later launch brought the window forward
  int exit_code = 0;
  bool restart = false;
};

// Ends the event loop; the exit path after it runs shutdown once. `restart` re-executes in place.
void request_exit(ShellContext& shell, int code, bool restart);

}  // namespace korvesta::shell
