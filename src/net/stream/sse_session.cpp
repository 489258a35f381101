// Opening an SSE session and its task: the request, the status check, and the read loop
// that turns the body into frames.
#include <algorithm>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "error/korvesta_error.hpp"
#include "net/http/http_client.hpp"
#include "net/http/request_prepare.hpp"
#include "net/stream/connect_deadline.hpp"
#include "net/stream/sse_manager.hpp"
#include "net/stream/sse_parser.hpp"
#include "net/stream/stream_headers.hpp"
#include "util/random_uuid.hpp"
#include "util/unicode_space.hpp"
#include "util/url.hpp"

namespace korvesta {
namespace {

using boost::asio::awaitable;
using boost::asio::use_awaitable;
using namespace boost::asio::experimental::awaitable_operators;

constexpr std::string_view kProtocol = "sse";

[[noreturn]] void connect_failed(const std::string& why) {
  throw KorvestaError::stream("SSE connect failed: " + why);
}

std::string session_method(const std::string& method) {
  std::string upper(trim_unicode_space(method));
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; });
  return net::is_http_token(upper) ? upper : "GET";
}

net::PreparedHttpRequest session_request(const SseOpenRequest& open) {
  UrlError error = UrlError::None;
  auto url = Url::parse(trim_unicode_space(open.url), nullptr, &error);
  if (!url) connect_failed(std::string(url_error_message(error)));
  net::PreparedHttpRequest request{.method = session_method(open.method), .url = url->href()};
  request.headers = net::stream_headers({{"accept", "text/event-stream"}}, open.headers);
  if (open.body && !open.body->empty()) request.body = *open.body;
  return request;
}

std::string status_text(const net::HttpResponseHead& head) {
  return std::to_string(head.status) + " " + (head.reason.empty() ? "<unknown status code>" : head.reason);
}

// One open session: the body, the stop signal and the sink, owned by its task.
class SseSession {
 public:
  SseSession(net::HttpStream stream, WatchReceiver stop, net::FrameSink sink, std::string id,
             std::shared_ptr<SseManager> manager)
      : stream_(std::move(stream)),
        stop_(std::move(stop)),
        sink_(std::move(sink)),
        id_(std::move(id)),
        manager_(std::move(manager)) {}

  awaitable<void> run() {
    std::vector<net::SseEvent> events;
    while (!stopped_) {
      auto chunk = co_await next_chunk();
      if (!chunk || chunk->empty()) break;
      events.clear();
      const auto limit = parser_.feed(*chunk, events);
      co_await deliver(events);
      if (limit == net::SseLimit::LineBuffer) send_sys("error", std::string(net::kSseLineLimitText));
      if (limit == net::SseLimit::Payload) send_sys("error", std::string(net::kSsePayloadLimitText));
      if (limit != net::SseLimit::None) break;
    }
    if (auto pending = parser_.finish()) send_in(std::move(*pending));
    manager_->unregister_session(id_);
    send_sys("disconnected", "SSE stream closed");
  }

 private:
  // The next chunk, or none once the stop signal was set or the body failed (reported).
  awaitable<std::optional<std::string>> next_chunk() {
    if (!listening_for_stop_) co_return report_failure(co_await read_chunk());
    auto first = co_await (read_chunk() || stop_.async_wait_for(true, use_awaitable));
    if (first.index() == 0) co_return report_failure(std::get<0>(std::move(first)));
    if (std::get<1>(first)) {
      stopped_ = true;
      co_return std::nullopt;
    }
    listening_for_stop_ = false;  // the sender is gone without asking: only the body can end the session
    co_return report_failure(co_await read_chunk());
  }

  // A chunk, the end of the body (none) or the failure's description. A failure is a result
  // here, not an exception: Asio's || would wait on for the stop signal instead.
  struct ChunkRead {
    std::optional<std::string> chunk;
    std::optional<std::string> failure;
  };
  awaitable<ChunkRead> read_chunk() {
    try {
      auto chunk = co_await stream_.next_chunk();
      co_return ChunkRead{std::move(chunk), std::nullopt};
    } catch (const net::HttpTransferError& error) {
      co_return ChunkRead{std::nullopt, error.text()};
    }
  }

  std::optional<std::string> report_failure(ChunkRead read) {
    if (read.failure) send_sys("error", std::move(*read.failure));
    return std::move(read.chunk);
  }

  // Sends the events of one chunk, waiting whenever the interface is a full window behind.
  // After a stop the rest of the chunk still goes out, without waiting.
  awaitable<void> deliver(std::vector<net::SseEvent>& events) {
    for (auto& event : events) {
      if (!stopped_ && !sink_.has_room()) co_await wait_room();
      send_in(std::move(event));
    }
  }

  awaitable<void> wait_room() {
    if (!listening_for_stop_) {
      co_await sink_.async_wait_room(use_awaitable);
      co_return;
    }
    auto first = co_await (sink_.async_wait_room(use_awaitable) || stop_.async_wait_for(true, use_awaitable));
    if (first.index() == 1) {
      if (std::get<1>(first)) {
        stopped_ = true;
      } else {
        listening_for_stop_ = false;
        co_await sink_.async_wait_room(use_awaitable);
      }
    }
  }

  void send_in(net::SseEvent event) {
    sink_(net::make_frame(kProtocol, id_, "in", std::move(event.event_type), std::move(event.data)));
  }
  void send_sys(std::string event_type, std::string payload) {
    net::emit_sys_frame(sink_, kProtocol, id_, std::move(event_type), std::move(payload));
  }

  net::HttpStream stream_;
  WatchReceiver stop_;
  net::FrameSink sink_;
  std::string id_;
  std::shared_ptr<SseManager> manager_;
  net::SseParser parser_;
  bool listening_for_stop_ = true;
  bool stopped_ = false;
};

}  // namespace

awaitable<std::string> SseManager::connect(SseOpenRequest request, net::FrameSink sink) {
  auto client = net::shared_http_client(true, false);
  auto prepared = session_request(request);
  auto pending = connects_.enter();
  auto open = [](std::shared_ptr<const net::HttpClient> client,
                 net::PreparedHttpRequest prepared) -> awaitable<net::HttpStream> {
    try {
      net::HttpStream stream = co_await client->open(std::move(prepared));
      co_return stream;
    } catch (const net::HttpTransferError& error) {
      connect_failed(error.text());
    }
  };
  // Named before co_await: g++ 12 destroys temporaries of a co_await expression twice.
  auto opening = net::within_connect_deadline(open(std::move(client), std::move(prepared)), pending.aborted(),
                                              connect_failed);
  net::HttpStream stream = co_await std::move(opening);
  const auto& head = stream.head();
  if (head.status < 200 || head.status > 299)
    throw KorvestaError::stream("SSE server returned HTTP " + status_text(head));

  std::string id = new_uuid_v4();
  auto [stop_sender, stop_receiver] = make_watch(false);
  register_session(id, std::move(stop_sender));
  net::emit_sys_frame(sink, kProtocol, id, "connected", "Subscribed to SSE stream (" + request.url + ")");

  auto session = std::make_shared<SseSession>(std::move(stream), std::move(stop_receiver), std::move(sink), id,
                                              shared_from_this());
  auto strand = boost::asio::make_strand(co_await boost::asio::this_coro::executor);
  boost::asio::co_spawn(
      strand, [session]() -> awaitable<void> { co_await session->run(); }, boost::asio::detached);
  co_return id;
}

}  // namespace korvesta
