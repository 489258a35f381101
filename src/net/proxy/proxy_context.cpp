#include "net/proxy/proxy_context.hpp"

#include "net/proxy/proxy_rules.hpp"

namespace korvesta::net {

bool ProxyContext::is_excluded(std::string_view host) const {
  return exclude_hosts->read([&](const std::vector<std::string>& patterns) { return is_host_excluded(host, patterns); });
}

void ProxyContext::record(ProxyTrafficEntry entry) const {
  entries->push(entry);
  if (on_entry) on_entry(entry);
}

std::uint64_t elapsed_ms(std::chrono::steady_clock::time_point start) {
  const auto elapsed = std::chrono::steady_clock::now() - start;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

}  // namespace korvesta::net
