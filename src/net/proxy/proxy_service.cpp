#include "net/proxy/proxy_service.hpp"

#include "models/settings.hpp"

namespace korvesta {

void CapturedEntries::push(const ProxyTrafficEntry& entry) {
  std::deque<ProxyTrafficEntry> dropped;
  std::lock_guard lock(mutex);
  queue.push_front(entry);
  while (queue.size() > kCapturedEntryLimit) {
    dropped.push_back(std::move(queue.back()));
    queue.pop_back();
  }
}

ProxyService::ProxyService()
    : entries_(std::make_shared<CapturedEntries>()),
      exclude_hosts_(std::make_shared<ExcludeHosts>(default_proxy_exclude_hosts())) {}

ProxyStatus ProxyService::status() const {
  const auto port = server_.running_port();
  std::uint64_t captured = 0;
  {
    std::lock_guard lock(entries_->mutex);
    captured = entries_->queue.size();
  }
  return {port.has_value(), port.value_or(kProxyDefaultPort), captured};
}

std::vector<ProxyTrafficEntry> ProxyService::list_entries() const {
  std::lock_guard lock(entries_->mutex);
  return {entries_->queue.begin(), entries_->queue.end()};
}

void ProxyService::clear_entries() {
  std::deque<ProxyTrafficEntry> dropped;
  std::lock_guard lock(entries_->mutex);
  dropped.swap(entries_->queue);
}

}  // namespace korvesta
