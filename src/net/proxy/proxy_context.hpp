#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include <boost/asio/any_io_executor.hpp>

#include "models/traffic.hpp"
#include "net/http/http_client.hpp"
#include "net/proxy/proxy_service.hpp"

namespace korvesta::net {

// Told of every recorded exchange; called from any runtime thread, also at the same time.
// The entry is the stored one's twin, lent for the call: a callback that keeps it copies it.
using ProxyEntryCallback = std::function<void(const ProxyTrafficEntry&)>;

// How long the proxy waits for each party. Tests shorten them.
struct ProxyTimings {
  // One read of the client's request.
  std::chrono::milliseconds client_read{std::chrono::seconds(10)};
  // A CONNECT target's name resolution and connect together.
  std::chrono::milliseconds tunnel_connect{std::chrono::seconds(10)};
  // A forwarded exchange with the upstream, from the request to the end of the body.
  std::chrono::milliseconds upstream_exchange{std::chrono::seconds(30)};
  // After the answer, how long the proxy reads and drops what the client still sends
  // before it closes (closing on unread bytes would reset the connection under the answer).
  std::chrono::milliseconds linger{std::chrono::seconds(2)};
};

// What one proxy run shares with all its connection tasks.
struct ProxyContext {
  std::shared_ptr<const HttpClient> client;  // the direct client: redirects, no system proxy
  std::shared_ptr<CapturedEntries> entries;
  std::shared_ptr<ExcludeHosts> exclude_hosts;
  ProxyEntryCallback on_entry;
  std::uint16_t own_port = 0;  // the listener's port, which forwarding never connects to
  ProxyTimings timings;
  // Where the chunks of a streamed answer are written, so sending one to the client overlaps
  // reading the next from the upstream on another core; none: on the connection's own loop.
  // A loop that is destroyed after the connections' loops.
  std::optional<boost::asio::any_io_executor> stream_writer;

  // Whether the current exclusion list names the host.
  bool is_excluded(std::string_view host) const;
  // Stores the entry (newest first, the oldest beyond the limit dropped), then announces it.
  void record(ProxyTrafficEntry entry) const;
};

// Whole milliseconds since `start` on the monotonic clock.
std::uint64_t elapsed_ms(std::chrono::steady_clock::time_point start);

}  // namespace korvesta::net
