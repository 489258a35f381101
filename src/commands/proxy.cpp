#include "commands/proxy.hpp"

#include "models/codec.hpp"
#include "net/proxy.hpp"
#include "state/app_state.hpp"

namespace korvesta::commands::proxy {

void emit_proxy_entry(const ipc::EventEmitter& app, const ProxyTrafficEntry& entry) {
  app.emit("korvesta://proxy-entry", write_json(entry));
}

boost::asio::awaitable<ProxyStatus> proxy_start(AppState& state, ipc::EventEmitter app, std::uint16_t port) {
  state.proxy().set_exclude_hosts(state.settings().get().proxy_exclude_hosts);
  co_return co_await net::start_proxy(state.proxy(), port,
                                      [app](ProxyTrafficEntry entry) { emit_proxy_entry(app, entry); });
}

}  // namespace korvesta::commands::proxy
