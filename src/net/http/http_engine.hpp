#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>

#include <curl/curl.h>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

namespace korvesta::net {

class HttpTransfer;

// One curl multi handle driven from an Asio io_context: curl's sockets and timer are
// waited on by the context's reactor, and every transfer runs on the engine's strand and
// shares its connection pool. Callers reach it only through `post`. On the callers' own
// context a socket event and the completion it brings run on the same thread, so a
// request costs no thread hand-off; on a context of its own it keeps one thread.
class HttpEngine {
 public:
  // Runs on a context and thread of its own. Throws KorvestaError (HTTP_ERROR "failed to
  // create HTTP client: …").
  HttpEngine();
  // Runs on `context`, which must outlive the engine and be run by the caller's threads.
  explicit HttpEngine(boost::asio::io_context& context);
  ~HttpEngine();
  HttpEngine(const HttpEngine&) = delete;
  HttpEngine& operator=(const HttpEngine&) = delete;

  // The engine behind the shared clients; built on first use, never torn down.
  static HttpEngine& shared();
  // Builds the shared engine on `context` (which must then live and run for the rest of
  // the process) instead of a context of its own. False when it was already built.
  static bool run_shared_on(boost::asio::io_context& context);

  // Runs `command` on the engine's strand, in posting order. Any thread.
  void post(std::function<void()> command);

  // Test-only: trusts a PEM certificate in addition to the system's CA store, for
  // transfers started afterwards. Unreachable from the interface.
  void trust_test_ca(std::string pem);
  // Test-only: trusts what `other` trusts now, for transfers started afterwards.
  void trust_as(const HttpEngine& other);

  // Where completions bounce before they reach their callers.
  boost::asio::io_context::executor_type bounce() const { return context_.get_executor(); }

  // On the strand only.
  void attach(std::shared_ptr<HttpTransfer> transfer);
  void detach(HttpTransfer& transfer);
  // The system CA bundle plus the test CAs; null while no test CA was added.
  std::shared_ptr<const std::string> ca_bundle() const;

 private:
  struct SocketWatch;

  HttpEngine(std::unique_ptr<boost::asio::io_context> own_context, boost::asio::io_context* context);
  static int on_socket(CURL* easy, curl_socket_t socket, int what, void* engine, void* socket_data);
  static int on_timer(CURLM* multi, long timeout_ms, void* engine);
  void watch_socket(curl_socket_t socket, int what);
  void await_socket(std::shared_ptr<SocketWatch> watch, bool for_write);
  void act(curl_socket_t socket, int events);
  void finish_done_transfers();

  std::unique_ptr<boost::asio::io_context> own_context_;
  boost::asio::io_context& context_;
  boost::asio::strand<boost::asio::io_context::executor_type> strand_;
  boost::asio::steady_timer timer_;
  // Counts curl's timeout requests, so a queued zero timeout can tell it was replaced (or
  // that the engine is gone).
  std::shared_ptr<std::uint64_t> timer_turn_ = std::make_shared<std::uint64_t>(0);
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> own_work_;
  std::thread thread_;

  CURLM* multi_ = nullptr;
  std::unordered_map<CURL*, std::shared_ptr<HttpTransfer>> active_;
  std::unordered_map<curl_socket_t, std::shared_ptr<SocketWatch>> sockets_;

  mutable std::mutex ca_mutex_;
  std::shared_ptr<const std::string> ca_bundle_;
};

}  // namespace korvesta::net
