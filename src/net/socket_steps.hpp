#pragma once

#include <chrono>
#include <cstddef>
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

// Socket steps the local servers share: a read bounded in time, and an end of the exchange
// that does not reset the connection under the answer.
namespace korvesta::net {

// One read of at most the buffer's size; error::timed_out when nothing came within `limit`.
boost::asio::awaitable<std::pair<boost::system::error_code, std::size_t>> read_some_within(
    boost::asio::ip::tcp::socket& socket, boost::asio::mutable_buffer buffer,
    std::chrono::milliseconds limit);

// Ends the exchange cleanly: no more sending, then what the client still sends is read and
// dropped for at most `linger` before the socket closes.
boost::asio::awaitable<void> finish_connection(boost::asio::ip::tcp::socket& socket,
                                               std::chrono::milliseconds linger);

}  // namespace korvesta::net
