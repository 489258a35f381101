#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "models/traffic.hpp"
#include "net/loopback_server.hpp"
#include "net/proxy/proxy_context.hpp"
#include "net/proxy/proxy_service.hpp"

namespace korvesta::net {

// What a proxy run can be given besides its port; tests shorten the waits.
struct ProxyTuning {
  ProxyTimings timings;
  LoopbackOptions accept;
  // Single-thread loops that connections are spread over, each forwarding on a direct client
  // of an engine on the same loop; none: connections run where the listener does and forward
  // on the shared direct client.
  std::vector<boost::asio::io_context*> lanes;
  // Where connections on lanes write streamed answers (see ProxyContext::stream_writer): a
  // loop destroyed after the lanes, such as the runtime's pool.
  std::optional<boost::asio::any_io_executor> stream_writer;
};

// Stops a running proxy, then listens on 127.0.0.1:port (0 lets the system choose) and
// serves until stopped; answers the service's status. Throws KorvestaError: SERVER_ERROR
// "proxy bind 127.0.0.1:{port} failed: …", or the direct client's HTTP_ERROR.
boost::asio::awaitable<ProxyStatus> start_proxy(ProxyService& service, std::uint16_t port,
                                                ProxyEntryCallback on_entry, ProxyTuning tuning = {});

// One connection: reads its request, then tunnels a CONNECT or forwards anything else.
boost::asio::awaitable<void> handle_proxy_connection(boost::asio::ip::tcp::socket socket,
                                                     std::shared_ptr<const ProxyContext> context);

}  // namespace korvesta::net
