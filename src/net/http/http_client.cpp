#include "net/http/http_client.hpp"

#include <array>
#include <future>
#include <mutex>

#include "net/http/http_engine.hpp"
#include "net/http/http_transfer.hpp"

namespace korvesta::net {

HttpStream::HttpStream(std::shared_ptr<HttpTransfer> transfer, HttpResponseHead head)
    : transfer_(std::move(transfer)), head_(std::move(head)) {}

HttpStream& HttpStream::operator=(HttpStream&& other) noexcept {
  if (this != &other) {
    abandon();
    transfer_ = std::move(other.transfer_);
    head_ = std::move(other.head_);
    reads_ = other.reads_;
  }
  return *this;
}

HttpStream::~HttpStream() {
  abandon();
}

void HttpStream::abandon() {
  if (!transfer_) return;
  std::shared_ptr<HttpTransfer> transfer = std::move(transfer_);
  HttpEngine& engine = transfer->engine();
  // The last reference goes on the engine's strand, where the handle belongs.
  engine.post([transfer = std::move(transfer)] { transfer->abandon(); });
}

void HttpStream::start_read(boost::asio::any_completion_handler<ChunkSignature> handler) {
  if (!transfer_) {
    PendingCompletion<ChunkSignature>(std::move(handler))
        .complete(
            std::make_exception_ptr(HttpTransferError(HttpFailureStage::ReadingBody, "the stream is closed")),
            std::nullopt);
    return;
  }
  std::uint64_t read_id = ++reads_;
  auto slot = boost::asio::get_associated_cancellation_slot(handler);
  if (slot.is_connected()) {
    slot.assign([transfer = transfer_, read_id](boost::asio::cancellation_type) {
      transfer->engine().post([transfer, read_id] { transfer->cancel_read(read_id); });
    });
  }
  auto pending =
      std::make_shared<PendingCompletion<ChunkSignature>>(std::move(handler), transfer_->engine().bounce());
  transfer_->engine().post(
      [transfer = transfer_, read_id, pending] { transfer->read_chunk(read_id, std::move(*pending)); });
}

void HttpClient::start_fetch(PreparedHttpRequest request, std::size_t body_limit,
                             boost::asio::any_completion_handler<FetchSignature> handler) const {
  auto transfer =
      std::make_shared<HttpTransfer>(engine_, config_, std::move(request), body_limit,
                                     PendingCompletion<FetchSignature>(std::move(handler), engine_.bounce()));
  engine_.post([transfer] { transfer->begin(); });
}

void HttpClient::start_open(PreparedHttpRequest request,
                            boost::asio::any_completion_handler<OpenSignature> handler) const {
  auto slot = boost::asio::get_associated_cancellation_slot(handler);
  auto transfer =
      std::make_shared<HttpTransfer>(engine_, config_, std::move(request),
                                     PendingCompletion<OpenSignature>(std::move(handler), engine_.bounce()));
  if (slot.is_connected()) {
    slot.assign([weak = std::weak_ptr<HttpTransfer>(transfer)](boost::asio::cancellation_type) {
      if (auto transfer = weak.lock()) transfer->engine().post([transfer] { transfer->cancel_open(); });
    });
  }
  engine_.post([transfer] { transfer->begin(); });
}

std::shared_ptr<const HttpClient> shared_http_client(bool follow_redirects, bool no_proxy) {
  static std::array<std::once_flag, 4> built;
  static std::array<std::shared_ptr<const HttpClient>, 4> clients;
  std::size_t slot = (follow_redirects ? 2 : 0) + (no_proxy ? 1 : 0);
  std::call_once(built[slot], [&] {
    clients[slot] = std::make_shared<const HttpClient>(
        HttpEngine::shared(),
        HttpClientConfig{.follow_redirects = follow_redirects, .use_system_proxy = !no_proxy});
  });
  return clients[slot];
}

HttpResponse fetch_blocking(const HttpClient& client, PreparedHttpRequest request, std::size_t body_limit) {
  std::promise<HttpResponse> promise;
  auto result = promise.get_future();
  client.async_fetch(std::move(request), body_limit,
                     [&promise](std::exception_ptr error, HttpResponse response) {
                       if (error) {
                         promise.set_exception(error);
                       } else {
                         promise.set_value(std::move(response));
                       }
                     });
  return result.get();
}

}  // namespace korvesta::net
