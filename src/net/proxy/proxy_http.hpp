#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "net/proxy/proxy_context.hpp"
#include "net/proxy/proxy_request_reader.hpp"

namespace korvesta::net {

// Answers bigger than this go out streamed, without a length, ending with the connection.
inline constexpr std::size_t kProxyBufferedAnswerLimit = 65'536;

// Sends a plain-HTTP request upstream on the context's client, relays the answer and records
// the exchange unless its host is excluded. A failed upstream is answered 502 and recorded.
// Leaves the connection to the caller, except that an answer whose upstream body failed
// ends it with a reset.
boost::asio::awaitable<void> forward_proxy_request(boost::asio::ip::tcp::socket& socket, ProxyRequest request,
                                                   const ProxyContext& context);

}  // namespace korvesta::net
