/*
 * Gathers the core's long-lived services behind one object and keeps the request history. The
 * settings are built first because the proxy's exclusions and the workspace folder are both read
 * from them. The history functions share one mutex; the other services are reached without it.
 */
#include "state/app_state.hpp"

#include <utility>

#include "state/paths.hpp"

namespace korvesta {
namespace {

// Most entries the request history keeps; older ones fall off the back.
constexpr std::size_t kHistoryLimit = 200;

}  // namespace

AppState::AppState(std::optional<std::filesystem::path> data_dir)
    : settings_(std::move(data_dir)),
      websocket_(std::make_shared<WebSocketManager>()),
      sse_(std::make_shared<SseManager>()),
      benchmark_(std::make_shared<BenchmarkManager>()),
      runner_(std::make_shared<CollectionRunner>()) {
  proxy_.set_exclude_hosts(settings_.get().proxy_exclude_hosts);
}

std::shared_ptr<AppState> AppState::create(std::optional<std::filesystem::path> data_dir) {
  return std::make_shared<AppState>(std::move(data_dir));
}

std::filesystem::path AppState::workspace_root() const {
  const AppSettings current = settings_.get();
  // Passed as a callable so that the temporary folder is looked up only when neither the setting
  // nor the data folder gives a path.
  return workspace_root_for(current.workspace_path, settings_.data_dir(),
                            [] { return fallback_workspace_dir(); });
}

void AppState::push_history(HistoryEntry entry) {
  // Declared before the lock, so it is destroyed after the unlock: the evicted entries'
  // destructors do not hold up other users of the history.
  std::deque<HistoryEntry> dropped;
  std::lock_guard lock(history_mutex_);
  history_.push_front(std::move(entry));
  while (history_.size() > kHistoryLimit) {
    dropped.push_back(std::move(history_.back()));
    history_.pop_back();
  }
}

std::vector<HistoryEntry> AppState::list_history() const {
  std::lock_guard lock(history_mutex_);
  return {history_.begin(), history_.end()};
}

void AppState::clear_history() {
  std::deque<HistoryEntry> dropped;
  std::lock_guard lock(history_mutex_);
  dropped.swap(history_);
}

void AppState::shutdown_all() {
  proxy_.stop();
  mock_.stop();
  websocket_->disconnect_all();
  sse_->disconnect_all();
  benchmark_->cancel_all();
  runner_->cancel(std::nullopt);
}

}  // namespace korvesta
