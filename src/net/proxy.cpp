#include "net/proxy.hpp"

#include "net/proxy_connection.hpp"
#include "net/proxy_http.hpp"
#include "net/proxy_text.hpp"
#include "net/proxy_tunnel.hpp"

namespace korvesta::net {

namespace asio = boost::asio;
using asio::awaitable;

namespace {

bool is_connect(std::string_view method) {
  return proxy_text::equals_ascii_nocase(method, "CONNECT");
}

}  // namespace

awaitable<void> handle_proxy_connection(tcp::socket socket, std::shared_ptr<const ProxyContext> context) {
  auto request = co_await read_proxy_request(socket, context->timings.client_read);
  if (request) {
    if (is_connect(request->method)) {
      co_await handle_connect_tunnel(socket, std::move(*request), *context);
    } else {
      co_await forward_proxy_request(socket, std::move(*request), *context);
    }
  }
  if (socket.is_open()) co_await finish_connection(socket, context->timings.linger);
}

awaitable<ProxyStatus> start_proxy(ProxyService& service, std::uint16_t port, ProxyEntryCallback on_entry,
                                   ProxyTuning tuning) {
  service.stop();
  LoopbackListener listener = co_await LoopbackListener::bind("proxy", port);
  auto context = std::make_shared<ProxyContext>();
  context->client = shared_http_client(true, true);
  context->entries = service.shared_entries();
  context->exclude_hosts = service.shared_exclude_hosts();
  context->on_entry = std::move(on_entry);
  context->own_port = listener.port();
  context->timings = tuning.timings;
  std::shared_ptr<const ProxyContext> shared = context;
  ServerHandle handle = std::move(listener).serve(
      [shared](tcp::socket socket) { return handle_proxy_connection(std::move(socket), shared); },
      std::move(tuning.accept));
  service.server().record(std::move(handle));
  co_return service.status();
}

}  // namespace korvesta::net
