#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <curl/curl.h>

namespace korvesta::net {

class HttpTransfer;

// One curl multi handle driven by its own thread. Every transfer runs on that thread and
// shares its connection pool; callers reach it only through `post`, and results travel
// back to the callers' executors.
class HttpEngine {
 public:
  // Throws KorvestaError (HTTP_ERROR "failed to create HTTP client: …").
  HttpEngine();
  ~HttpEngine();
  HttpEngine(const HttpEngine&) = delete;
  HttpEngine& operator=(const HttpEngine&) = delete;

  // The engine behind the shared clients; built on first use, never torn down.
  static HttpEngine& shared();

  // Runs `command` on the engine thread, in posting order. Any thread.
  void post(std::function<void()> command);

  // Test-only: trusts a PEM certificate in addition to the system's CA store, for
  // transfers started afterwards. Unreachable from the interface.
  void trust_test_ca(std::string pem);

  // Engine thread only.
  void attach(std::shared_ptr<HttpTransfer> transfer);
  void detach(HttpTransfer& transfer);
  // The system CA bundle plus the test CAs; null while no test CA was added.
  std::shared_ptr<const std::string> ca_bundle() const;

 private:
  void run();
  bool finish_done_transfers();  // true when a transfer ended
  bool command_arrives_soon();

  CURLM* multi_ = nullptr;
  std::thread thread_;
  std::unordered_map<CURL*, std::shared_ptr<HttpTransfer>> active_;

  mutable std::mutex mutex_;
  std::vector<std::function<void()>> commands_;
  bool stopping_ = false;
  std::atomic<bool> commands_waiting_{false};
  std::shared_ptr<const std::string> ca_bundle_;
};

}  // namespace korvesta::net
