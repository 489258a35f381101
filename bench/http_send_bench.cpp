// 1,000 sequential send_http_request calls (interpolation, preparation, send, response
// record, history entry) over one keep-alive connection to a local server, against a
// minimal blocking libcurl loop with the same settings, measured in the same run. The
// shared engine runs on the benchmark's own context (HttpEngine::run_shared_on), the way
// the application runs it once its host hands the engine the runtime's context.
#include <chrono>
#include <cstdio>
#include <future>
#include <optional>
#include <string>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "commands/http.hpp"
#include "keep_alive_peer.hpp"
#include "net/http_engine.hpp"
#include "state/app_state.hpp"

namespace {

// Requests per measured run, sent in interleaved rounds so that a change in the
// machine's load falls on both sides alike.
constexpr int kRequests = 1000;
constexpr int kRounds = 10;
// Requests before measuring, so both sides start with a warm connection.
constexpr int kWarmUp = 50;

double send_run(boost::asio::io_context& context, korvesta::AppState& state, const std::string& url,
                int count) {
  korvesta::HttpRequestSpec request;
  request.id = "bench";
  request.name = "bench";
  request.method = "GET";
  request.url = "{{base}}/items";
  request.headers = {{"x-run", "send", true}};
  const std::vector<korvesta::EnvVariable> variables{{"base", url, false, true}};
  context.restart();  // a context that ran out of work stops until restarted
  auto started = std::chrono::steady_clock::now();
  auto done = boost::asio::co_spawn(
      context,
      [&]() -> boost::asio::awaitable<std::size_t> {
        std::size_t bytes = 0;
        for (int i = 0; i < count; ++i) {
          auto response = co_await korvesta::commands::http::send_http_request(state, request, variables);
          bytes += response.size_bytes;
        }
        co_return bytes;
      },
      boost::asio::use_future);
  // The engine's waits keep the context busy, so it runs until the task is done.
  while (done.wait_for(std::chrono::seconds(0)) != std::future_status::ready) context.run_one();
  done.get();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
}

}  // namespace

int main() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  bench::KeepAliveServer server;
  boost::asio::io_context context;
  korvesta::net::HttpEngine::run_shared_on(context);
  korvesta::AppState state(std::nullopt);
  std::string base = server.url().substr(0, server.url().rfind('/'));
  CURL* easy = curl_easy_init();
  send_run(context, state, base, kWarmUp);
  bench::curl_loop_run(easy, server.url(), kWarmUp);
  double send_ms = 0, curl_ms = 0;
  for (int round = 0; round < kRounds; ++round) {
    send_ms += send_run(context, state, base, kRequests / kRounds);
    curl_ms += bench::curl_loop_run(easy, server.url(), kRequests / kRounds);
  }
  curl_easy_cleanup(easy);
  std::printf("%d sequential keep-alive send_http_request calls to 127.0.0.1\n", kRequests);
  std::printf("  send_http_request   %8.1f ms  (%6.1f us/request)\n", send_ms, send_ms * 1000 / kRequests);
  std::printf("  minimal curl loop   %8.1f ms  (%6.1f us/request)\n", curl_ms, curl_ms * 1000 / kRequests);
  std::printf("  ratio send/curl     %8.2fx  (goal: within 1.30x)\n", send_ms / curl_ms);
  return 0;
}
