#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "net/http/http_error.hpp"
#include "net/http/http_response.hpp"
#include "net/http/prepared_request.hpp"

namespace korvesta::net {

class HttpEngine;
class HttpTransfer;

// What tells the shared clients apart; everything else on the wire is the same for all.
struct HttpClientConfig {
  bool follow_redirects = true;  // at most kMaxRedirects, in our own loop
  bool use_system_proxy = true;  // proxy settings of the environment; false connects directly
  bool https_only = false;       // curl itself refuses any other scheme, redirect targets included
};

using ChunkSignature = void(std::exception_ptr, std::optional<std::string>);

// The body of a response whose head has arrived, read as it comes. While the reader is
// behind, the transfer is paused, so a slow reader holds the server back rather than
// filling memory. Dropping the stream abandons the rest of the body (and the connection).
class HttpStream {
 public:
  HttpStream() = default;
  HttpStream(std::shared_ptr<HttpTransfer> transfer, HttpResponseHead head);
  HttpStream(HttpStream&&) noexcept = default;
  HttpStream& operator=(HttpStream&&) noexcept;
  ~HttpStream();

  const HttpResponseHead& head() const { return head_; }

  // The next bytes of the body, empty at its end; fails with HttpTransferError (stage
  // ReadingBody), or operation_aborted when the wait is cancelled through the handler's
  // cancellation slot. One read at a time.
  template <typename Token>
  auto async_next_chunk(Token&& token) {
    return boost::asio::async_initiate<Token, ChunkSignature>(
        [this](auto handler) {
          start_read(boost::asio::any_completion_handler<ChunkSignature>(std::move(handler)));
        },
        token);
  }
  boost::asio::awaitable<std::optional<std::string>> next_chunk() {
    return async_next_chunk(boost::asio::use_awaitable);
  }

 private:
  void start_read(boost::asio::any_completion_handler<ChunkSignature> handler);
  void abandon();

  std::shared_ptr<HttpTransfer> transfer_;
  HttpResponseHead head_;
  std::uint64_t reads_ = 0;
};

using FetchSignature = void(std::exception_ptr, HttpResponse);
using OpenSignature = void(std::exception_ptr, HttpStream);

// One of the shared client configurations on the engine. Cheap to keep; safe to use from
// any thread; every request shares the engine's connection pool.
class HttpClient {
 public:
  HttpClient(HttpEngine& engine, HttpClientConfig config) : engine_(engine), config_(config) {}

  const HttpClientConfig& config() const { return config_; }
  HttpEngine& engine() const { return engine_; }

  // Sends the request and reads the whole body, keeping at most `body_limit` bytes (more
  // sets `truncated` and is not read). Fails with HttpTransferError.
  template <typename Token>
  auto async_fetch(PreparedHttpRequest request, std::size_t body_limit, Token&& token) const {
    return boost::asio::async_initiate<Token, FetchSignature>(
        [this](auto handler, PreparedHttpRequest r, std::size_t limit) {
          start_fetch(std::move(r), limit,
                      boost::asio::any_completion_handler<FetchSignature>(std::move(handler)));
        },
        token, std::move(request), body_limit);
  }
  boost::asio::awaitable<HttpResponse> fetch(PreparedHttpRequest request, std::size_t body_limit) const {
    return async_fetch(std::move(request), body_limit, boost::asio::use_awaitable);
  }

  // Sends the request and completes once the final head has arrived; the body is then
  // read through the stream. Fails with HttpTransferError (stage Sending), or
  // operation_aborted when cancelled through the handler's cancellation slot before the
  // head came (the transfer and its connection are then dropped).
  template <typename Token>
  auto async_open(PreparedHttpRequest request, Token&& token) const {
    return boost::asio::async_initiate<Token, OpenSignature>(
        [this](auto handler, PreparedHttpRequest r) {
          start_open(std::move(r), boost::asio::any_completion_handler<OpenSignature>(std::move(handler)));
        },
        token, std::move(request));
  }
  boost::asio::awaitable<HttpStream> open(PreparedHttpRequest request) const {
    return async_open(std::move(request), boost::asio::use_awaitable);
  }

 private:
  void start_fetch(PreparedHttpRequest request, std::size_t body_limit,
                   boost::asio::any_completion_handler<FetchSignature> handler) const;
  void start_open(PreparedHttpRequest request,
                  boost::asio::any_completion_handler<OpenSignature> handler) const;

  HttpEngine& engine_;
  HttpClientConfig config_;
};

// The process-wide client of a combination, built on first use and kept for the life of
// the process: (true, false) redirecting, (false, false) non-redirecting, (true, true)
// direct. Throws KorvestaError (HTTP_ERROR "failed to create HTTP client: …"); a failed
// build is tried again by the next call.
std::shared_ptr<const HttpClient> shared_http_client(bool follow_redirects, bool no_proxy);

// Blocks the calling thread until the exchange is over; for tests and tools, never on an
// executor thread.
HttpResponse fetch_blocking(const HttpClient& client, PreparedHttpRequest request, std::size_t body_limit);

}  // namespace korvesta::net
