#include "net/proxy/proxy_http.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <variant>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "net/http/content_decoding.hpp"
#include "net/http/http_error.hpp"
#include "net/http/reason_phrases.hpp"
#include "net/http/request_prepare.hpp"
#include "net/proxy/proxy_connection.hpp"
#include "net/proxy/proxy_rules.hpp"
#include "net/proxy/proxy_text.hpp"
#include "net/redact.hpp"
#include "util/random_uuid.hpp"
#include "util/url.hpp"

namespace korvesta::net {

namespace asio = boost::asio;
using asio::awaitable;

namespace {

using Clock = std::chrono::steady_clock;
using proxy_text::equals_ascii_nocase;
using proxy_text::saturating_add;

constexpr std::string_view kUpstreamErrorPrefix = "Korvesta Proxy Upstream Error: ";

// What the HTTP layer takes as a header value: no control character but tab, no DEL.
bool is_sendable_header_value(std::string_view value) {
  return std::none_of(value.begin(), value.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\t') || byte == 0x7F;
  });
}

std::vector<HttpHeader> upstream_headers(const RequestHeaders& headers) {
  std::vector<std::string> connection_options;
  for (const auto& [name, value] : headers)
    if (equals_ascii_nocase(name, "connection")) add_connection_options(value, connection_options);
  std::vector<HttpHeader> sent;
  for (const auto& [raw_name, raw_value] : headers) {
    std::string name = sanitize_header_name(raw_name);
    std::string value = sanitize_header_value(raw_value);
    if (name.empty() || is_dropped_upstream(name, connection_options)) continue;
    if (!is_http_token(name) || !is_sendable_header_value(value)) continue;
    sent.push_back({std::move(name), std::move(value)});
  }
  return sent;
}

// Why a request must not leave the proxy, if it must not: a web page that reached the
// proxy under another name (DNS rebinding) would otherwise read any host through it.
std::optional<std::string> refusal_reason(const ProxyRequest& request) {
  if (!is_origin_form(request.target) || !has_fetch_metadata(request.headers)) return std::nullopt;
  std::string host = "127.0.0.1";
  for (const auto& [name, value] : request.headers) {
    if (equals_ascii_nocase(name, "host")) {
      host = value;
      break;
    }
  }
  if (is_loopback_host(host)) return std::nullopt;
  return "refused a web page's request for host " + sanitize_header_value(host) + " sent to the proxy directly";
}

bool has_no_body(std::string_view method, std::uint16_t status) {
  return equals_ascii_nocase(method, "HEAD") || (status >= 100 && status <= 199) || status == 204 || status == 304;
}

// The answer's head up to, not including, its framing lines; records the response headers.
// Values go on byte for byte; a HEAD answer keeps the upstream's length, and the coding
// label goes only with a body that the client decodes.
std::string relayed_head(const HttpResponseHead& head, bool head_request, bool body_relayed,
                         std::vector<KeyValueItem>& recorded) {
  std::string_view reason = standard_reason_phrase(head.status);
  std::string text = "HTTP/1.1 " + std::to_string(head.status) + " " +
                     sanitize_header_value(reason.empty() ? std::string_view("OK") : reason) + "\r\n";
  std::vector<std::string> connection_options;
  for (const HttpHeader& header : head.headers)
    if (header.name == "connection") add_connection_options(header.value, connection_options);
  const bool decoded = body_relayed && decodes_content(head.headers);
  for (const HttpHeader& header : group_headers_by_name(head.headers)) {
    std::string name = sanitize_header_name(header.name);
    if (name.empty()) continue;
    std::string value = sanitize_header_value(header.value);
    recorded.push_back(recorded_header(name, value));
    if (is_hop_by_hop(name, connection_options)) continue;
    if (equals_ascii_nocase(name, "content-length") && !head_request) continue;
    if (equals_ascii_nocase(name, "content-encoding") && decoded) continue;
    text.append(name).append(": ").append(value).append("\r\n");
  }
  return text;
}

// The chunks of a streamed answer, written on another loop through a duplicate of the client's
// descriptor, one at a time. The exchange waits for the write in flight before it ends; each
// write reports back to the exchange's loop only while the exchange is there to hear it.
class OffloadedWrites {
 public:
  // Nothing when the descriptor cannot be duplicated: then the connection writes itself.
  static std::unique_ptr<OffloadedWrites> open(tcp::socket& client, const asio::any_io_executor& home,
                                               const asio::any_io_executor& where) {
    const int copy = ::fcntl(client.native_handle(), F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return nullptr;
    auto out = std::make_shared<Out>(where);
    boost::system::error_code error;
    out->socket.assign(tcp::v4(), copy, error);
    if (error) {
      ::close(copy);
      return nullptr;
    }
    return std::unique_ptr<OffloadedWrites>(new OffloadedWrites(home, std::move(out)));
  }

  // Starts writing `chunk`; the write before it must have been waited for.
  void start(std::string chunk) {
    out_->chunk = std::move(chunk);
    status_->in_flight = true;
    asio::co_spawn(out_->socket.get_executor(), write(out_, home_, status_), asio::detached);
  }

  // Waits for the write in flight; false once a write failed.
  awaitable<bool> wait() {
    while (status_->in_flight) co_await settle();
    co_return status_->ok;
  }

  // Ends only when a write failed (or when the wait is cancelled).
  awaitable<void> failure() {
    while (status_->ok) {
      co_await settle();
      auto state = co_await asio::this_coro::cancellation_state;
      if (state.cancelled() != asio::cancellation_type::none) co_return;
    }
  }

 private:
  // What the writing loop touches: the duplicate lives on it and dies there at the latest.
  struct Out {
    explicit Out(const asio::any_io_executor& where) : socket(where) {}
    tcp::socket socket;
    std::string chunk;
  };
  // What the exchange's loop touches.
  struct Status {
    explicit Status(const asio::any_io_executor& home) : settled(home) {}
    asio::steady_timer settled;  // woken by each report
    bool in_flight = false;
    bool ok = true;
  };

  OffloadedWrites(const asio::any_io_executor& home, std::shared_ptr<Out> out)
      : home_(home), out_(std::move(out)), status_(std::make_shared<Status>(home)) {}

  static awaitable<void> write(std::shared_ptr<Out> out, asio::any_io_executor home, std::weak_ptr<Status> status) {
    bool written = false;
    try {
      written = co_await write_all(out->socket, out->chunk);
    } catch (const std::exception&) {
    }
    out.reset();  // the exchange holds the last reference to the duplicate again
    asio::post(home, [status = std::move(status), written] {
      if (auto alive = status.lock()) {
        alive->ok = alive->ok && written;
        alive->in_flight = false;
        alive->settled.cancel();
      }
    });
  }

  awaitable<void> settle() {
    status_->settled.expires_at(asio::steady_timer::time_point::max());
    co_await status_->settled.async_wait(asio::as_tuple(asio::use_awaitable));
  }

  asio::any_io_executor home_;
  std::shared_ptr<Out> out_;
  std::shared_ptr<Status> status_;  // the only owner: reports find it gone once the exchange is
};

struct NextChunk {
  std::optional<std::string> chunk;
  bool failed = false;
};

awaitable<NextChunk> read_next(HttpStream& stream) {
  NextChunk next;
  try {
    next.chunk = co_await stream.next_chunk();
  } catch (const std::exception&) {
    next.failed = true;
  }
  co_return next;
}

class Exchange {
 public:
  Exchange(tcp::socket& socket, ProxyRequest request, const ProxyContext& context)
      : socket_(socket), request_(std::move(request)), context_(context) {
    url_ = upstream_url(request_.target, request_.headers);
    shown_url_ = recorded_url(url_);
    excluded_ = context_.is_excluded(extract_request_host(url_, request_.headers));
    request_headers_ = recorded_headers(request_.headers);
  }

  awaitable<void> run() {
    start_ = Clock::now();
    std::string failure;
    std::optional<HttpStream> stream;
    if (auto refused = refusal_reason(request_)) {
      failure = std::move(*refused);
    } else if (auto prepared = prepare(failure)) {
      try {
        stream.emplace(co_await context_.client->open(std::move(*prepared)));
      } catch (const HttpTransferError& error) {
        failure = error.text();
      }
    }
    if (!stream) co_return co_await answer_upstream_failure(failure);
    co_await relay(*stream);
  }

 private:
  std::optional<PreparedHttpRequest> prepare(std::string& failure) const {
    UrlError error = UrlError::None;
    const auto url = Url::parse(url_, nullptr, &error);
    if (!url) {
      failure = shown_url_ + ": " + std::string(url_error_message(error));
      return std::nullopt;
    }
    PreparedHttpRequest prepared{request_.method, url->href()};
    prepared.headers = upstream_headers(request_.headers);
    // A request without a body goes up without one, not with a length of 0.
    if (request_.framed_body) prepared.body = request_.body;
    prepared.request_target = raw_request_target(request_.target);
    prepared.only_given_headers = true;
    prepared.timeout = context_.timings.upstream_exchange;
    prepared.refused_loopback_port = context_.own_port;
    return prepared;
  }

  awaitable<void> answer_upstream_failure(std::string_view error) {
    const std::string message = std::string(kUpstreamErrorPrefix) + std::string(error);
    const std::string head = "HTTP/1.1 502 Bad Gateway\r\ncontent-type: text/plain\r\nContent-Length: " +
                             std::to_string(message.size()) + "\r\nConnection: close\r\n\r\n";
    co_await write_all(socket_, head, message);
    record(502, {{"content-type", "text/plain", true}}, preview_bytes(message), message.size());
  }

  awaitable<void> relay(HttpStream& stream) {
    const std::uint16_t status = stream.head().status;
    std::vector<KeyValueItem> response_headers;
    const bool no_body = has_no_body(request_.method, status);
    std::string head =
        relayed_head(stream.head(), equals_ascii_nocase(request_.method, "HEAD"), !no_body, response_headers);
    if (no_body) {
      head.append("Connection: close\r\n\r\n");
      co_await write_all(socket_, head);
      co_return record(status, std::move(response_headers), "", 0);
    }

    std::string buffered;
    std::string preview;
    std::uint64_t size = 0;
    bool streaming = false;
    bool upstream_failed = false;
    bool downstream_failed = false;
    std::unique_ptr<OffloadedWrites> offloaded;
    bool writing = false;  // a chunk is on its way to the client from the other loop
    while (!downstream_failed) {
      NextChunk next;
      if (writing) {
        // The next read overlaps the write; a failed write ends the wait for the upstream as
        // it would have ended the relay before that read.
        using namespace asio::experimental::awaitable_operators;
        auto read = read_next(stream);
        auto failure = offloaded->failure();
        auto first = co_await (std::move(read) || std::move(failure));
        if (first.index() == 0) next = std::move(std::get<0>(first));
        writing = false;
        downstream_failed = !co_await offloaded->wait();
        if (downstream_failed) break;
      } else {
        next = co_await read_next(stream);
      }
      upstream_failed = next.failed;
      std::optional<std::string>& chunk = next.chunk;
      if (!chunk || chunk->empty()) break;
      size = saturating_add(size, chunk->size());
      if (preview.size() < kProxyPreviewBytes)
        preview.append(std::string_view(*chunk).substr(0, kProxyPreviewBytes - preview.size()));
      if (streaming && offloaded) {
        offloaded->start(std::move(*chunk));
        writing = true;
      } else if (streaming) {
        downstream_failed = !co_await write_all(socket_, *chunk);
      } else if (buffered.size() + chunk->size() <= kProxyBufferedAnswerLimit) {
        buffered.append(*chunk);
      } else {
        streaming = true;
        head.append("Connection: close\r\n\r\n");
        buffered.append(*chunk);
        downstream_failed = !co_await write_all(socket_, head, buffered);
        buffered.clear();
        buffered.shrink_to_fit();
        if (context_.stream_writer) {
          offloaded = OffloadedWrites::open(socket_, co_await asio::this_coro::executor, *context_.stream_writer);
        }
      }
    }
    // The duplicate closes before the connection is ended, so the end (or reset) is the client's.
    offloaded.reset();

    if (upstream_failed) {
      // Never presented as complete: no length, and a reset instead of a clean end.
      if (!streaming) {
        head.append("Connection: close\r\n\r\n");
        co_await write_all(socket_, head, buffered);
      }
      abort_connection(socket_);
    } else if (!streaming) {
      head.append("Content-Length: " + std::to_string(buffered.size()) + "\r\nConnection: close\r\n\r\n");
      co_await write_all(socket_, head, buffered);
    }
    record(status, std::move(response_headers), preview_bytes(preview), size);
  }

  void record(std::uint16_t status, std::vector<KeyValueItem> response_headers, std::string response_preview,
              std::uint64_t size) {
    if (excluded_) return;
    context_.record(ProxyTrafficEntry{.id = new_uuid_v4(),
                                      .timestamp_ms = now_ms(),
                                      .method = request_.method,
                                      .url = shown_url_,
                                      .status = status,
                                      .duration_ms = elapsed_ms(start_),
                                      .request_headers = std::move(request_headers_),
                                      .response_headers = std::move(response_headers),
                                      .request_body_preview = preview_bytes(request_.body),
                                      .response_body_preview = std::move(response_preview),
                                      .size_bytes = size});
  }

  tcp::socket& socket_;
  ProxyRequest request_;
  const ProxyContext& context_;
  std::string url_;
  std::string shown_url_;  // as recorded
  bool excluded_ = false;
  std::vector<KeyValueItem> request_headers_;
  Clock::time_point start_;
};

}  // namespace

awaitable<void> forward_proxy_request(tcp::socket& socket, ProxyRequest request, const ProxyContext& context) {
  Exchange exchange(socket, std::move(request), context);
  co_await exchange.run();
}

}  // namespace korvesta::net
