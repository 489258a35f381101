#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "lib/runtime.hpp"
#include "net/proxy/proxy.hpp"

namespace korvesta::test {

// Waits short enough for tests to see each time limit act.
net::ProxyTuning quick_proxy_tuning();

// A capture proxy on an ephemeral 127.0.0.1 port, on a runtime of its own, that keeps
// every announced entry. `on_lanes` spreads its connections over the runtime's server lanes,
// which write streamed answers on the runtime's pool.
class RunningProxy {
 public:
  explicit RunningProxy(net::ProxyTuning tuning = quick_proxy_tuning(), std::vector<std::string> excluded = {},
                        bool on_lanes = false);
  ~RunningProxy();
  RunningProxy(const RunningProxy&) = delete;
  RunningProxy& operator=(const RunningProxy&) = delete;

  std::uint16_t port() const { return port_; }
  ProxyService& service() { return service_; }
  Runtime& runtime() { return runtime_; }

  // The announced entries, in announcement order, once there are at least `count` (or
  // when `patience` ran out).
  std::vector<ProxyTrafficEntry> wait_for_entries(std::size_t count,
                                                  std::chrono::milliseconds patience = std::chrono::seconds(10));
  // The announced entries after `quiet` without a new one.
  std::vector<ProxyTrafficEntry> settled_entries(std::chrono::milliseconds quiet = std::chrono::milliseconds(300));

 private:
  Runtime runtime_{2};
  ProxyService service_;
  std::uint16_t port_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable announced_cv_;
  std::vector<ProxyTrafficEntry> announced_;
};

}  // namespace korvesta::test
