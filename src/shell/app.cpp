#include "shell/app.hpp"

#include <unistd.h>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>

#include <glib-unix.h>

#include "models/app_info.hpp"
#include "shell/automation.hpp"
#include "shell/content_policy.hpp"
#include "shell/embedded_assets.hpp"
#include "shell/main_window.hpp"
#include "shell/shell_context.hpp"
#include "shell/shell_identity.hpp"
#include "state/paths.hpp"

namespace korvesta::shell {
namespace {

constexpr std::string_view kAutomationFlag = "--automation";

// First activation starts the page loading, then builds the state while the web process comes
// up; later ones come from a second launch and only bring the window to the front.
void on_activate(GApplication*, gpointer data) {
  auto& shell = *static_cast<ShellContext*>(data);
  if (shell.host != nullptr) {
    present_main_window(shell);
    return;
  }
  // The scheme handler serves every file with this policy.
  shell.content_policy = content_security_policy(script_digests());
  start_main_view(shell);
  shell.host = std::make_unique<CoreHost>();
  shell.host->build_state(resolve_data_dir());
  shell.host->bind_shared_http_engine();
  shell.log = std::make_unique<Log>(default_log_path(), stdout);
  shell.log->write(kLogTarget, LogLevel::Info,
                   std::string(kProductName) + " " + std::string(app_version()) + " started");
  shell.updater = make_updater_state(shell.automation, shell.program);
  create_main_window(shell);
}

gboolean on_stop_signal(gpointer data) {
  request_exit(*static_cast<ShellContext*>(data), 0, false);
  return G_SOURCE_CONTINUE;
}

// The bus name must be free before the new image asks for it, or it would find "itself" running.
void release_bus_name(ShellContext& shell) {
  GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(shell.app));
  if (bus == nullptr) return;
  GVariant* result = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                 "org.freedesktop.DBus", "ReleaseName",
                                                 g_variant_new("(s)", std::string(kApplicationId).c_str()),
                                                 nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
  if (result != nullptr) g_variant_unref(result);
}

[[noreturn]] void restart_in_place(ShellContext& shell) {
  release_bus_name(shell);
  std::vector<char*> args;
  for (auto& arg : shell.argv) args.push_back(arg.data());
  args.push_back(nullptr);
  // The program's path, not /proc/self/exe: after an update that link names the replaced file.
  execv(shell.program.c_str(), args.data());
  std::fprintf(stderr, "korvesta: restart failed: %s\n", std::strerror(errno));
  std::_Exit(1);
}

}  // namespace

void request_exit(ShellContext& shell, int code, bool restart) {
  shell.exit_code = code;
  shell.restart = shell.restart || restart;
  g_application_quit(G_APPLICATION(shell.app));
}

int run(int argc, char** argv) {
  ShellContext shell;
  std::error_code unresolved;
  shell.program = std::filesystem::read_symlink("/proc/self/exe", unresolved);
  if (shell.program.empty()) shell.program = "/proc/self/exe";
  for (int i = 0; i < argc; ++i) {
    shell.argv.emplace_back(argv[i]);
    if (argv[i] == kAutomationFlag) shell.automation = true;
  }
  shell.app = gtk_application_new(std::string(kApplicationId).c_str(), G_APPLICATION_DEFAULT_FLAGS);
  g_signal_connect(shell.app, "activate", G_CALLBACK(on_activate), &shell);
  const guint interrupt = g_unix_signal_add(SIGINT, on_stop_signal, &shell);
  const guint terminate = g_unix_signal_add(SIGTERM, on_stop_signal, &shell);

  // Our own flags are not GApplication's; a second launch passes nothing on.
  char* program[] = {argv[0], nullptr};
  const int status = g_application_run(G_APPLICATION(shell.app), 1, program);

  g_source_remove(interrupt);
  g_source_remove(terminate);
  // Every way out comes through here: the core stops once, then the process ends or restarts.
  if (shell.host != nullptr) {
    shell.host->shutdown();
    record_shutdown(shell);
    if (shell.restart) restart_in_place(shell);
  }
  g_object_unref(shell.app);
  return status != 0 ? status : shell.exit_code;
}

}  // namespace korvesta::shell
