#include "net/http_engine.hpp"

#include <chrono>
#include <fstream>
#include <sstream>
#include <system_error>

#include "error/korvesta_error.hpp"
#include "net/curl_handles.hpp"
#include "net/http_transfer.hpp"

namespace korvesta::net {
namespace {

// Connections the pool keeps open, so a 64-way benchmark keeps all of its own.
constexpr long kMaxPooledConnections = 64;
// Longest sleep of the engine thread when curl has no timer of its own.
constexpr int kIdlePollMs = 1000;
// After a completion the engine thread watches for the caller's next command this long
// before it sleeps, so back-to-back requests need no thread wake-up.
constexpr auto kFollowUpSpin = std::chrono::microseconds(200);

KorvestaError creation_error(const std::string& reason) {
  return KorvestaError::http("failed to create HTTP client: " + reason);
}

// Reads the file curl was built to use as its default CA store. Gives an empty string when curl
// names no path or the file can't be read, so the caller then starts from nothing.
std::string system_ca_bundle() {
  EasyHandle easy(curl_easy_init());
  char* path = nullptr;
  if (!easy || curl_easy_getinfo(easy.get(), CURLINFO_CAINFO, &path) != CURLE_OK || !path) return {};
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

HttpEngine::HttpEngine() {
  ensure_curl_initialised();
  multi_ = curl_multi_init();
  if (!multi_) throw creation_error("curl_multi_init failed");
  curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, kMaxPooledConnections);
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error& e) {
    curl_multi_cleanup(multi_);
    throw creation_error(e.what());
  }
}

HttpEngine::~HttpEngine() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  curl_multi_wakeup(multi_);
  thread_.join();
  for (auto& [easy, transfer] : active_) curl_multi_remove_handle(multi_, easy);
  active_.clear();
  curl_multi_cleanup(multi_);
}

HttpEngine& HttpEngine::shared() {
  static std::mutex mutex;
  static HttpEngine* engine = nullptr;  // never destroyed: transfers may outlive static destruction
  std::lock_guard lock(mutex);
  if (!engine) engine = new HttpEngine();
  return *engine;
}

void HttpEngine::post(std::function<void()> command) {
  {
    std::lock_guard lock(mutex_);
    commands_.push_back(std::move(command));
    commands_waiting_.store(true, std::memory_order_release);
  }
  curl_multi_wakeup(multi_);
}

void HttpEngine::trust_test_ca(std::string pem) {
  std::lock_guard lock(mutex_);
  std::string bundle = ca_bundle_ ? *ca_bundle_ : system_ca_bundle();
  bundle.append("\n").append(pem).append("\n");
  ca_bundle_ = std::make_shared<const std::string>(std::move(bundle));
}

std::shared_ptr<const std::string> HttpEngine::ca_bundle() const {
  std::lock_guard lock(mutex_);
  return ca_bundle_;
}

void HttpEngine::attach(std::shared_ptr<HttpTransfer> transfer) {
  CURL* easy = transfer->easy();
  active_.emplace(easy, std::move(transfer));
  curl_multi_add_handle(multi_, easy);
}

// Does nothing for a transfer that is not attached, so a repeated call is harmless. The caller
// must hold its own reference: the erase may drop the engine's, and the transfer is used after it.
void HttpEngine::detach(HttpTransfer& transfer) {
  if (active_.erase(transfer.easy()) > 0) curl_multi_remove_handle(multi_, transfer.easy());
}

void HttpEngine::run() {
  std::vector<std::function<void()>> commands;
  while (true) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      commands.swap(commands_);
      commands_waiting_.store(false, std::memory_order_relaxed);
    }
    for (auto& command : commands) command();
    commands.clear();
    int running = 0;
    curl_multi_perform(multi_, &running);
    bool finished = finish_done_transfers();
    if (!(finished && command_arrives_soon())) curl_multi_poll(multi_, nullptr, 0, kIdlePollMs, nullptr);
  }
}

bool HttpEngine::command_arrives_soon() {
  auto until = std::chrono::steady_clock::now() + kFollowUpSpin;
  while (std::chrono::steady_clock::now() < until) {
    if (commands_waiting_.load(std::memory_order_acquire)) return true;
  }
  return false;
}

bool HttpEngine::finish_done_transfers() {
  bool finished = false;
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
    finished = true;
  }
  return finished;
}

}  // namespace korvesta::net
