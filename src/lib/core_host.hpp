#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/dispatch.hpp"
#include "lib/outbound_queue.hpp"
#include "lib/runtime.hpp"

namespace korvesta {

// The core as the window and the headless driver host it: the runtime, the outbound
// queue, the application state and the dispatcher, with one shutdown path.
class CoreHost {
 public:
  CoreHost();
  ~CoreHost();
  CoreHost(const CoreHost&) = delete;
  CoreHost& operator=(const CoreHost&) = delete;

  // Builds AppState from the per-app data folder; calls before this are refused as "not yet managed".
  void build_state(std::optional<std::filesystem::path> data_dir);

  // Runs the process-wide HTTP engine on this host's runtime lane, where the send command's
  // tasks run too, so replies need no extra thread hop. Only for the one host that lives
  // until the process exits (the window, the driver).
  void bind_shared_http_engine();

  // Answers through the outbound queue, always exactly once, including "Command {name} not found".
  void invoke(std::string_view command, nlohmann::json args, std::uint64_t call_id);

  std::shared_ptr<ipc::OutboundQueue> queue() const { return queue_; }
  std::shared_ptr<AppState> state() const { return context_.state; }
  Runtime& runtime() { return runtime_; }

  // Stops every service once, then the runtime within a bound. Safe to call more than once.
  void shutdown();

 private:
  std::shared_ptr<ipc::OutboundQueue> queue_;
  Runtime runtime_;
  ipc::CommandContext context_;
  std::atomic<bool> shut_down_{false};
};

}  // namespace korvesta
