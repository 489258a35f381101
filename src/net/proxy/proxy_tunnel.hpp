#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "models/key_value.hpp"
#include "net/proxy/proxy_context.hpp"
#include "net/proxy/proxy_request_reader.hpp"

namespace korvesta::net {

// Bytes each direction of a tunnel holds in flight.
inline constexpr std::size_t kTunnelBufferSize = 8192;

// Checks the CONNECT target, connects to it, answers "200 Connection Established" and copies
// bytes both ways until both sides have finished; records one entry per tunnel or failed
// connect unless the host is excluded.
boost::asio::awaitable<void> handle_connect_tunnel(boost::asio::ip::tcp::socket& client, ProxyRequest request,
                                                   const ProxyContext& context);

// Records the entry of a CONNECT whose upstream connect failed.
void record_connect_error(const ProxyContext& context, std::string_view target, std::uint16_t status,
                          std::chrono::steady_clock::time_point start, std::vector<KeyValueItem> request_headers,
                          std::string_view error);

}  // namespace korvesta::net
