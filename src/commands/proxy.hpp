#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>

#include "lib/ipc.hpp"
#include "models/traffic.hpp"

namespace korvesta {
class AppState;
}

// Bodies of the capture proxy commands that do more than call the service.
namespace korvesta::commands::proxy {

// Sends a recorded exchange to the interface as the global event korvesta://proxy-entry.
void emit_proxy_entry(const ipc::EventEmitter& app, const ProxyTrafficEntry& entry);

// Refreshes the exclusion list from the settings (also when the start then fails), then
// (re)starts the proxy on 127.0.0.1:port, announcing every recorded exchange, its connections
// spread over `lanes` (none: where the listener runs), which write streamed answers on
// `stream_writer` (see net::ProxyTuning). Throws KorvestaError (SERVER_ERROR on bind,
// HTTP_ERROR without a client).
boost::asio::awaitable<ProxyStatus> proxy_start(AppState& state, ipc::EventEmitter app, std::uint16_t port,
                                                std::vector<boost::asio::io_context*> lanes = {},
                                                std::optional<boost::asio::any_io_executor> stream_writer = {});

}  // namespace korvesta::commands::proxy
