#pragma once

#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "models/response.hpp"
#include "net/bench/benchmark_manager.hpp"
#include "net/runner/collection_runner.hpp"
#include "net/mock/mock_service.hpp"
#include "net/proxy/proxy_service.hpp"
#include "net/stream/sse_manager.hpp"
#include "net/stream/websocket_manager.hpp"
#include "settings/settings_store.hpp"

namespace korvesta {

// The one shared state of the core: settings, the two local servers, the session and run
// registries and the in-memory request history. Built once at start, reached by reference.
class AppState {
 public:
  // Loads the settings from the data folder (the defaults without one) and builds every
  // service empty, the proxy excluding what the settings say. Never fails.
  explicit AppState(std::optional<std::filesystem::path> data_dir);
  static std::shared_ptr<AppState> create(std::optional<std::filesystem::path> data_dir);
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  SettingsStore& settings() { return settings_; }
  const SettingsStore& settings() const { return settings_; }
  ProxyService& proxy() { return proxy_; }
  MockService& mock() { return mock_; }
  // Shared so that a session or run task keeps its registry alive while it runs.
  const std::shared_ptr<WebSocketManager>& websocket() const { return websocket_; }
  const std::shared_ptr<SseManager>& sse() const { return sse_; }
  const std::shared_ptr<BenchmarkManager>& benchmark() const { return benchmark_; }
  const std::shared_ptr<CollectionRunner>& runner() const { return runner_; }

  // The workspace folder, read afresh from the settings: workspacePath untrimmed when it is
  // not blank, else the data folder's "workspace", else a per-user temporary folder. Creates
  // nothing.
  std::filesystem::path workspace_root() const;

  // Newest first, at most 200 entries, memory only.
  void push_history(HistoryEntry entry);
  std::vector<HistoryEntry> list_history() const;
  void clear_history();

  // Signals, in order: proxy, mock server, WebSocket sessions, SSE sessions, benchmarks,
  // collection runs. Waits for none of them.
  void shutdown_all();

 private:
  SettingsStore settings_;
  ProxyService proxy_;
  MockService mock_;
  std::shared_ptr<WebSocketManager> websocket_;
  std::shared_ptr<SseManager> sse_;
  std::shared_ptr<BenchmarkManager> benchmark_;
  std::shared_ptr<CollectionRunner> runner_;
  mutable std::mutex history_mutex_;
  std::deque<HistoryEntry> history_;
};

}  // namespace korvesta
