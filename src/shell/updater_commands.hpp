#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "lib/ipc.hpp"
#include "shell/bridge_protocol.hpp"
#include "update/updater.hpp"

namespace korvesta::shell {

struct ShellContext;

// What the updater remembers between a check and an install; used from the main loop and
// from the runtime, hence the lock.
struct UpdaterState {
  update::UpdaterConfig config;
  std::filesystem::path program;  // the file an install replaces (the running program's)
  std::mutex mutex;
  std::optional<update::UpdateOffer> offer;  // what the last check found
  bool installing = false;
};

// The build's updater settings; under automation the test variables may point them at a
// loopback server and a throwaway key and add a test CA.
std::shared_ptr<UpdaterState> make_updater_state(bool automation, std::filesystem::path program);

// "updater|check" and "updater|download_and_install".
void updater_check(ShellContext& shell, const nlohmann::json& args, ipc::Reply reply);
void updater_download_and_install(ShellContext& shell, const nlohmann::json& args, ipc::Reply reply);

}  // namespace korvesta::shell
