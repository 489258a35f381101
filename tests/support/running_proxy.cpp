#include "support/running_proxy.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

namespace korvesta::test {

using namespace std::chrono_literals;

net::ProxyTuning quick_proxy_tuning() {
  net::ProxyTuning tuning;
  tuning.timings.client_read = 600ms;
  tuning.timings.tunnel_connect = 600ms;
  tuning.timings.upstream_exchange = 5s;
  tuning.timings.linger = 200ms;
  return tuning;
}

RunningProxy::RunningProxy(net::ProxyTuning tuning, std::vector<std::string> excluded, bool on_lanes) {
  service_.set_exclude_hosts(std::move(excluded));
  if (on_lanes) {
    tuning.lanes = runtime_.server_lanes();
    tuning.stream_writer = runtime_.executor();
  }
  auto started = boost::asio::co_spawn(runtime_.executor(),
                                       net::start_proxy(
                                           service_, 0,
                                           [this](ProxyTrafficEntry entry) {
                                             std::lock_guard lock(mutex_);
                                             announced_.push_back(std::move(entry));
                                             announced_cv_.notify_all();
                                           },
                                           std::move(tuning)),
                                       boost::asio::use_future);
  port_ = started.get().port;
}

RunningProxy::~RunningProxy() {
  service_.stop();
  runtime_.shutdown(2s);
}

std::vector<ProxyTrafficEntry> RunningProxy::wait_for_entries(std::size_t count, std::chrono::milliseconds patience) {
  std::unique_lock lock(mutex_);
  announced_cv_.wait_for(lock, patience, [&] { return announced_.size() >= count; });
  return announced_;
}

std::vector<ProxyTrafficEntry> RunningProxy::settled_entries(std::chrono::milliseconds quiet) {
  std::unique_lock lock(mutex_);
  // Bounded: a proxy that never goes quiet still ends the wait.
  for (std::size_t seen = announced_.size(), rounds = 0; rounds < 100; ++rounds) {
    announced_cv_.wait_for(lock, quiet, [&] { return announced_.size() != seen; });
    if (announced_.size() == seen) return announced_;
    seen = announced_.size();
  }
  return announced_;
}

}  // namespace korvesta::test
