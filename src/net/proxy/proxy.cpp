#include "net/proxy/proxy.hpp"

#include <boost/asio/execution/context.hpp>
#include <boost/asio/query.hpp>

#include "net/http/http_engine.hpp"
#include "net/proxy/proxy_connection.hpp"
#include "net/proxy/proxy_http.hpp"
#include "net/proxy/proxy_text.hpp"
#include "net/proxy/proxy_tunnel.hpp"

namespace korvesta::net {

namespace asio = boost::asio;
using asio::awaitable;

namespace {

bool is_connect(std::string_view method) {
  return proxy_text::equals_ascii_nocase(method, "CONNECT");
}

// The direct client's engine on one lane, built by the lane's first proxy run and ended with
// the lane's loop, so a connection's reads, writes and transfer never change threads.
class LaneEngine : public asio::execution_context::service {
 public:
  static inline asio::execution_context::id id;

  explicit LaneEngine(asio::io_context& lane)
      : service(lane), engine_(lane), client_(std::make_shared<const HttpClient>(engine_, direct_config())) {
    engine_.trust_as(HttpEngine::shared());
  }

  std::shared_ptr<const HttpClient> client() const { return client_; }

 private:
  static HttpClientConfig direct_config() { return shared_http_client(true, true)->config(); }
  void shutdown() override {}

  HttpEngine engine_;
  std::shared_ptr<const HttpClient> client_;
};

using LaneContexts = std::vector<std::pair<const asio::execution_context*, std::shared_ptr<const ProxyContext>>>;

// The run's context for the lane a connection was accepted onto.
std::shared_ptr<const ProxyContext> context_for(tcp::socket& socket, const LaneContexts& lanes,
                                                const std::shared_ptr<const ProxyContext>& fallback) {
  const asio::execution_context* where = &asio::query(socket.get_executor(), asio::execution::context);
  for (const auto& [lane, context] : lanes) {
    if (lane == where) return context;
  }
  return fallback;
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
  LaneContexts lanes;
  for (asio::io_context* lane : tuning.lanes) {
    auto on_lane = std::make_shared<ProxyContext>(*context);
    on_lane->client = asio::use_service<LaneEngine>(*lane).client();
    on_lane->stream_writer = tuning.stream_writer;
    lanes.emplace_back(lane, std::move(on_lane));
    tuning.accept.connection_executors.push_back(lane->get_executor());
  }
  ServerHandle handle = std::move(listener).serve(
      [shared, lanes = std::move(lanes)](tcp::socket socket) {
        auto context = context_for(socket, lanes, shared);
        return handle_proxy_connection(std::move(socket), std::move(context));
      },
      std::move(tuning.accept));
  service.server().record(std::move(handle));
  co_return service.status();
}

}  // namespace korvesta::net
