#pragma once

#include <cstdint>
#include <vector>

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
// spread over `lanes` (none: where the listener runs). Throws KorvestaError (SERVER_ERROR on bind, HTTP_ERROR without a client).
boost::asio::awaitable<ProxyStatus> proxy_start(AppState& state, ipc::EventEmitter app, std::uint16_t port,
                                                std::vector<boost::asio::io_context*> lanes = {});

}  // namespace korvesta::commands::proxy
