#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

#include "net/proxy/proxy_request_reader.hpp"
#include "net/socket_steps.hpp"

// Socket steps shared by the proxy's connection task, its forwarding and its tunnels.
namespace korvesta::net {

using boost::asio::ip::tcp;

// Reads one request with the reader's rules, each read waiting at most `read_limit`.
// Nothing when the request was refused (the answer is already written) or the client went
// away before its head was complete (nothing written).
boost::asio::awaitable<std::optional<ProxyRequest>> read_proxy_request(tcp::socket& socket,
                                                                       std::chrono::milliseconds read_limit);

// Writes one complete plain-text answer with "Connection: close"; a failure is ignored.
boost::asio::awaitable<void> write_plain_response(tcp::socket& socket, std::uint16_t status, std::string_view reason,
                                                  std::string_view body);

// Writes all bytes; false when the write failed.
boost::asio::awaitable<bool> write_all(tcp::socket& socket, std::string_view bytes);
boost::asio::awaitable<bool> write_all(tcp::socket& socket, std::string_view head, std::string_view body);

// Ends the connection with a reset, so the client cannot take a cut answer for a whole one.
void abort_connection(tcp::socket& socket);

}  // namespace korvesta::net
