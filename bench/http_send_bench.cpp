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

double send_run(boost::asio::io_context& context, korvesta::AppState& state, const std::string& url,
                int count) {
  korvesta::HttpRequestSpec request;
  request.id = "bench";
  request.name = "bench";
  request.method = "GET";
  request.url = "{{base}}/items";
  request.headers = {{"x-run", "send", true}};
  const std::vector<korvesta::EnvVariable> variables{{"base", url, false, true}};
  return bench::time_on_context(context, [&]() -> boost::asio::awaitable<std::size_t> {
    std::size_t bytes = 0;
    for (int i = 0; i < count; ++i) {
      auto response = co_await korvesta::commands::http::send_http_request(state, request, variables);
      bytes += response.size_bytes;
    }
    co_return bytes;
  });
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
  send_run(context, state, base, bench::kWarmUp);
  bench::curl_loop_run(easy, server.url(), bench::kWarmUp);
  double send_ms = 0, curl_ms = 0;
  for (int round = 0; round < bench::kRounds; ++round) {
    send_ms += send_run(context, state, base, bench::kRequests / bench::kRounds);
    curl_ms += bench::curl_loop_run(easy, server.url(), bench::kRequests / bench::kRounds);
  }
  curl_easy_cleanup(easy);
  std::printf("%d sequential keep-alive send_http_request calls to 127.0.0.1\n", bench::kRequests);
  std::printf("  send_http_request   %8.1f ms  (%6.1f us/request)\n", send_ms,
              send_ms * 1000 / bench::kRequests);
  std::printf("  minimal curl loop   %8.1f ms  (%6.1f us/request)\n", curl_ms,
              curl_ms * 1000 / bench::kRequests);
  std::printf("  ratio send/curl     %8.2fx  (goal: within 1.30x)\n", send_ms / curl_ms);
  return 0;
}
