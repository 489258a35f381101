#include "commands/proxy.hpp"

#include "models/codec.hpp"
#include "net/proxy/proxy.hpp"
#include "net/proxy/proxy_service.hpp"
#include "state/app_state.hpp"

namespace korvesta::commands::proxy {

void emit_proxy_entry(const ipc::EventEmitter& app, const ProxyTrafficEntry& entry) {
  // The page lists no more entries than the service keeps.
  app.emit_bounded("korvesta://proxy-entry", write_json(entry), {.key = {}, .keep = kCapturedEntryLimit});
}

boost::asio::awaitable<ProxyStatus> proxy_start(AppState& state, ipc::EventEmitter app, std::uint16_t port,
                                                std::vector<boost::asio::io_context*> lanes,
                                                std::optional<boost::asio::any_io_executor> stream_writer) {
  state.proxy().set_exclude_hosts(state.settings().get().proxy_exclude_hosts);
  net::ProxyEntryCallback on_entry = [app](const ProxyTrafficEntry& entry) { emit_proxy_entry(app, entry); };
  net::ProxyTuning tuning;
  tuning.lanes = std::move(lanes);
  tuning.stream_writer = std::move(stream_writer);
  // Named before co_await: g++ 12 destroys temporaries of a co_await expression twice.
  auto start = net::start_proxy(state.proxy(), port, std::move(on_entry), std::move(tuning));
  co_return co_await std::move(start);
}

}  // namespace korvesta::commands::proxy
