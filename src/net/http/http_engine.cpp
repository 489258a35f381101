#include "net/http/http_engine.hpp"

#include <chrono>
#include <system_error>

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/post.hpp>

#include "error/korvesta_error.hpp"
#include "net/http/curl_handles.hpp"
#include "net/http/http_transfer.hpp"
#include "util/file_read.hpp"

namespace korvesta::net {
namespace {

// Connections the pool keeps open, so a 64-way benchmark keeps all of its own.
constexpr long kMaxPooledConnections = 64;

KorvestaError creation_error(const std::string& reason) {
  return KorvestaError::http("failed to create HTTP client: " + reason);
}

std::string system_ca_bundle() {
  EasyHandle easy(curl_easy_init());
  char* path = nullptr;
  if (!easy || curl_easy_getinfo(easy.get(), CURLINFO_CAINFO, &path) != CURLE_OK || !path) return {};
  try {
    return read_file_bounded(path);
  } catch (const KorvestaError&) {  // an unreadable bundle is an empty one, as before
    return {};
  }
}

}  // namespace

// One socket curl asked us to watch. The descriptor never owns the socket: curl closes it.
struct HttpEngine::SocketWatch {
  explicit SocketWatch(boost::asio::io_context& context, curl_socket_t fd)
      : descriptor(context), socket(fd) {}
  boost::asio::posix::stream_descriptor descriptor;
  curl_socket_t socket;
  int wanted = 0;  // CURL_POLL_IN, CURL_POLL_OUT or both
  bool reading = false;
  bool writing = false;
  bool removed = false;
};

HttpEngine::HttpEngine() : HttpEngine(std::make_unique<boost::asio::io_context>(1), nullptr) {}

HttpEngine::HttpEngine(boost::asio::io_context& context) : HttpEngine(nullptr, &context) {}

HttpEngine::HttpEngine(std::unique_ptr<boost::asio::io_context> own_context, boost::asio::io_context* context)
    : own_context_(std::move(own_context)),
      context_(own_context_ ? *own_context_ : *context),
      strand_(boost::asio::make_strand(context_)),
      timer_(context_) {
  ensure_curl_initialised();
  multi_ = curl_multi_init();
  if (!multi_) throw creation_error("curl_multi_init failed");
  curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, kMaxPooledConnections);
  curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &HttpEngine::on_socket);
  curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
  curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &HttpEngine::on_timer);
  curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
  if (!own_context_) return;
  own_work_.emplace(context_.get_executor());
  try {
    thread_ = std::thread([this] { own_context_->run(); });
  } catch (const std::system_error& e) {
    curl_multi_cleanup(multi_);
    throw creation_error(e.what());
  }
}

HttpEngine::~HttpEngine() {
  ++*timer_turn_;  // a queued zero timeout finds the engine gone
  if (own_context_) {
    own_work_.reset();
    own_context_->stop();
    thread_.join();
  }
  for (auto& [easy, transfer] : active_) curl_multi_remove_handle(multi_, easy);
  active_.clear();
  curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, nullptr);
  for (auto& [socket, watch] : sockets_) watch->descriptor.release();
  sockets_.clear();
  curl_multi_cleanup(multi_);
}

namespace {
std::mutex shared_mutex;
HttpEngine* shared_engine = nullptr;  // never destroyed: transfers may outlive static destruction
}  // namespace

HttpEngine& HttpEngine::shared() {
  std::lock_guard lock(shared_mutex);
  if (!shared_engine) shared_engine = new HttpEngine();
  return *shared_engine;
}

bool HttpEngine::run_shared_on(boost::asio::io_context& context) {
  std::lock_guard lock(shared_mutex);
  if (shared_engine) return false;
  shared_engine = new HttpEngine(context);
  return true;
}

void HttpEngine::post(std::function<void()> command) {
  boost::asio::post(strand_, std::move(command));
}

void HttpEngine::trust_test_ca(std::string pem) {
  std::lock_guard lock(ca_mutex_);
  std::string bundle = ca_bundle_ ? *ca_bundle_ : system_ca_bundle();
  bundle.append("\n").append(pem).append("\n");
  ca_bundle_ = std::make_shared<const std::string>(std::move(bundle));
}

void HttpEngine::trust_as(const HttpEngine& other) {
  auto bundle = other.ca_bundle();
  std::lock_guard lock(ca_mutex_);
  ca_bundle_ = std::move(bundle);
}

std::shared_ptr<const std::string> HttpEngine::ca_bundle() const {
  std::lock_guard lock(ca_mutex_);
  return ca_bundle_;
}

void HttpEngine::attach(std::shared_ptr<HttpTransfer> transfer) {
  CURL* easy = transfer->easy();
  active_.emplace(easy, std::move(transfer));
  curl_multi_add_handle(multi_, easy);
  // Start at once rather than on curl's zero timeout a reactor turn later.
  act(CURL_SOCKET_TIMEOUT, 0);
}

void HttpEngine::detach(HttpTransfer& transfer) {
  if (active_.erase(transfer.easy()) > 0) curl_multi_remove_handle(multi_, transfer.easy());
}

int HttpEngine::on_socket(CURL*, curl_socket_t socket, int what, void* engine, void*) {
  try {
    static_cast<HttpEngine*>(engine)->watch_socket(socket, what);
    return 0;
  } catch (const std::exception&) {
    return -1;  // curl fails the transfers on this socket
  }
}

int HttpEngine::on_timer(CURLM*, long timeout_ms, void* engine) {
  auto& self = *static_cast<HttpEngine*>(engine);
  // Each call replaces the one before, also a zero timeout still queued.
  const std::uint64_t turn = ++*self.timer_turn_;
  if (timeout_ms < 0) {
    self.timer_.cancel();
    return 0;
  }
  // Curl must not be re-entered from here. A zero timeout is queued rather than armed on the
  // timer: arming and disarming it costs two system calls and a turn of the reactor.
  if (timeout_ms == 0) {
    self.timer_.cancel();
    boost::asio::post(self.strand_, [&self, turn, latest = self.timer_turn_] {
      if (*latest == turn) self.act(CURL_SOCKET_TIMEOUT, 0);
    });
    return 0;
  }
  self.timer_.expires_after(std::chrono::milliseconds(timeout_ms));
  self.timer_.async_wait(boost::asio::bind_executor(self.strand_, [&self](boost::system::error_code error) {
    if (!error) self.act(CURL_SOCKET_TIMEOUT, 0);
  }));
  return 0;
}

void HttpEngine::watch_socket(curl_socket_t socket, int what) {
  if (what == CURL_POLL_REMOVE) {
    auto it = sockets_.find(socket);
    if (it == sockets_.end()) return;
    it->second->removed = true;
    it->second->descriptor.release();  // cancels its waits
    sockets_.erase(it);
    return;
  }
  std::shared_ptr<SocketWatch>& watch = sockets_[socket];
  if (!watch) {
    auto fresh = std::make_shared<SocketWatch>(context_, socket);
    boost::system::error_code error;
    fresh->descriptor.assign(socket, error);
    if (error) {
      sockets_.erase(socket);
      throw boost::system::system_error(error);
    }
    watch = std::move(fresh);
  }
  watch->wanted = what;
  if ((what & CURL_POLL_IN) && !watch->reading) await_socket(watch, false);
  if ((what & CURL_POLL_OUT) && !watch->writing) await_socket(watch, true);
}

void HttpEngine::await_socket(std::shared_ptr<SocketWatch> watch, bool for_write) {
  (for_write ? watch->writing : watch->reading) = true;
  auto kind = for_write ? boost::asio::posix::descriptor_base::wait_write
                        : boost::asio::posix::descriptor_base::wait_read;
  auto& descriptor = watch->descriptor;
  descriptor.async_wait(
      kind, boost::asio::bind_executor(strand_, [this, watch = std::move(watch),
                                                 for_write](boost::system::error_code error) {
        bool& pending = for_write ? watch->writing : watch->reading;
        pending = false;
        const int flag = for_write ? CURL_POLL_OUT : CURL_POLL_IN;
        if (error == boost::asio::error::operation_aborted || watch->removed || !(watch->wanted & flag))
          return;
        act(watch->socket, error ? CURL_CSELECT_ERR : (for_write ? CURL_CSELECT_OUT : CURL_CSELECT_IN));
        if (!watch->removed && (watch->wanted & flag) && !pending) await_socket(watch, for_write);
      }));
}

void HttpEngine::act(curl_socket_t socket, int events) {
  int running = 0;
  curl_multi_socket_action(multi_, socket, events, &running);
  finish_done_transfers();
}

void HttpEngine::finish_done_transfers() {
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    // The message dies with the handle's removal; keep what is needed first.
    CURL* easy = message->easy_handle;
    CURLcode result = message->data.result;
    auto it = active_.find(easy);
    if (it == active_.end()) continue;
    std::shared_ptr<HttpTransfer> transfer = std::move(it->second);
    active_.erase(it);
    curl_multi_remove_handle(multi_, easy);
    transfer->finish(result);
  }
}

}  // namespace korvesta::net
