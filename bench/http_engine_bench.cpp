// 1,000 sequential GETs over one keep-alive connection to a local server: the engine
// (coroutine awaiting each fetch) against a minimal blocking libcurl loop with the same
// settings, measured in the same run.
#include <chrono>
#include <cstdio>
#include <string>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "keep_alive_peer.hpp"
#include "net/http_client.hpp"

namespace {

// Requests per measured run.
constexpr int kRequests = 1000;
// Requests before measuring, so both sides start with a warm connection.
constexpr int kWarmUp = 50;

double engine_run(const std::string& url, int count) {
  const auto& client = *korvesta::net::shared_http_client(true, false);
  boost::asio::io_context context;
  auto started = std::chrono::steady_clock::now();
  auto done = boost::asio::co_spawn(
      context,
      [&]() -> boost::asio::awaitable<std::size_t> {
        std::size_t bytes = 0;
        for (int i = 0; i < count; ++i) {
          korvesta::net::PreparedHttpRequest request{"GET", url, {{"x-run", "engine"}}};
          request.timeout = std::chrono::milliseconds(15000);
          auto response = co_await client.fetch(std::move(request), korvesta::net::kSendBodyLimit);
          bytes += response.body.size();
        }
        co_return bytes;
      },
      boost::asio::use_future);
  context.run();
  done.get();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
}

}  // namespace

int main() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  bench::KeepAliveServer server;
  CURL* easy = curl_easy_init();
  engine_run(server.url(), kWarmUp);
  bench::curl_loop_run(easy, server.url(), kWarmUp);
  double engine_ms = engine_run(server.url(), kRequests);
  double curl_ms = bench::curl_loop_run(easy, server.url(), kRequests);
  curl_easy_cleanup(easy);
  std::printf("%d sequential keep-alive GETs to 127.0.0.1\n", kRequests);
  std::printf("  korvesta engine     %8.1f ms  (%6.1f us/request)\n", engine_ms,
              engine_ms * 1000 / kRequests);
  std::printf("  minimal curl loop   %8.1f ms  (%6.1f us/request)\n", curl_ms, curl_ms * 1000 / kRequests);
  std::printf("  ratio engine/curl   %8.2fx  (goal: within 1.30x)\n", engine_ms / curl_ms);
  return 0;
}
