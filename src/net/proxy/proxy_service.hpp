#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "models/traffic.hpp"
#include "util/server_handle.hpp"

namespace korvesta {

// The port the status reports while no proxy runs.
inline constexpr std::uint16_t kProxyDefaultPort = 8899;

// The proxy's host exclusion patterns, shared with its running context, behind a read-write lock.
class ExcludeHosts {
 public:
  explicit ExcludeHosts(std::vector<std::string> hosts) : hosts_(std::move(hosts)) {}

  std::vector<std::string> snapshot() const {
    std::shared_lock lock(mutex_);
    return hosts_;
  }
  // Replaces the whole list; the next decision of a running proxy uses it.
  void replace(std::vector<std::string> hosts) {
    std::vector<std::string> previous;
    std::unique_lock lock(mutex_);
    previous.swap(hosts_);
    hosts_ = std::move(hosts);
  }
  // Runs `decide` on the current list under the read lock.
  template <typename Decide>
  auto read(Decide&& decide) const {
    std::shared_lock lock(mutex_);
    return decide(static_cast<const std::vector<std::string>&>(hosts_));
  }

 private:
  mutable std::shared_mutex mutex_;
  std::vector<std::string> hosts_;
};

// Captured exchanges kept; a new one beyond drops the oldest.
inline constexpr std::size_t kCapturedEntryLimit = 500;

// Captured exchanges, newest first, shared with the running proxy.
struct CapturedEntries {
  mutable std::mutex mutex;
  std::deque<ProxyTrafficEntry> queue;

  // Stores a copy in front and drops the oldest beyond the limit.
  void push(const ProxyTrafficEntry& entry);
};

// The local capture proxy: what it captured, what it excludes and its running server, if any.
class ProxyService {
 public:
  // No entries, the built-in exclusion list, no server.
  ProxyService();
  ProxyService(const ProxyService&) = delete;
  ProxyService& operator=(const ProxyService&) = delete;

  void set_exclude_hosts(std::vector<std::string> hosts) { exclude_hosts_->replace(std::move(hosts)); }
  std::vector<std::string> exclude_hosts() const { return exclude_hosts_->snapshot(); }

  // Signals a running proxy to shut down; does not wait for it.
  void stop() { server_.stop(); }

  // Running flag and port (the default port while stopped) with the number of captured entries.
  ProxyStatus status() const;
  // A copy of the captured entries, newest first.
  std::vector<ProxyTrafficEntry> list_entries() const;
  void clear_entries();

  const std::shared_ptr<ExcludeHosts>& shared_exclude_hosts() const { return exclude_hosts_; }
  const std::shared_ptr<CapturedEntries>& shared_entries() const { return entries_; }
  ServerSlot& server() { return server_; }
  const ServerSlot& server() const { return server_; }

 private:
  std::shared_ptr<CapturedEntries> entries_;
  std::shared_ptr<ExcludeHosts> exclude_hosts_;
  ServerSlot server_;
};

}  // namespace korvesta
