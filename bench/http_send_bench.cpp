// 1,000 sequential send_http_request calls (interpolation, preparation, send, response
// record, history entry) over one keep-alive connection to a local server, against a
// minimal blocking libcurl loop with the same settings, measured in the same run. The core
// host binds the shared engine to its runtime's lane as the application does; the calls run
// there as the command's task does, and once more through the whole command road (argument
// reading, dispatch, answer through the outbound queue), which adds the two thread hand-offs
// between the caller and the lane that the window (or this benchmark's main thread) needs.
#include <chrono>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <nlohmann/json.hpp>

#include "commands/http.hpp"
#include "keep_alive_peer.hpp"
#include "lib/core_host.hpp"
#include "lib/runtime.hpp"
#include "state/app_state.hpp"

namespace {

// Milliseconds for `count` calls of the command body in one task on the lane.
double lane_run(korvesta::Runtime& runtime, korvesta::AppState& state, const std::string& base, int count) {
  korvesta::HttpRequestSpec request;
  request.id = "bench";
  request.name = "bench";
  request.method = "GET";
  request.url = "{{base}}/items";
  request.headers = {{"x-run", "send", true}};
  const std::vector<korvesta::EnvVariable> variables{{"base", base, false, true}};
  const auto started = std::chrono::steady_clock::now();
  auto done = boost::asio::co_spawn(
      runtime.lane(),
      [&]() -> boost::asio::awaitable<void> {
        for (int i = 0; i < count; ++i) co_await korvesta::commands::http::send_http_request(state, request, variables);
      },
      boost::asio::use_future);
  done.get();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
}

// Milliseconds for `count` calls, each sent once the previous one was answered.
double command_run(korvesta::CoreHost& host, const nlohmann::json& args, int count) {
  auto queue = host.queue();
  const auto started = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    const auto id = static_cast<std::uint64_t>(i + 1);
    host.invoke("send_http_request", args, id);
    bool answered = false;
    while (!answered) {
      for (const auto& message : queue->wait_and_drain()) {
        if (message.id != id) continue;
        if (message.kind != korvesta::ipc::OutboundKind::Resolve) throw std::runtime_error(message.json);
        answered = true;
      }
    }
  }
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
}

}  // namespace

int main() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  bench::KeepAliveServer server;
  korvesta::CoreHost host;
  host.build_state(std::nullopt);
  host.bind_shared_http_engine();
  korvesta::Runtime& runtime = host.runtime();
  korvesta::AppState& state = *host.state();
  const std::string base = server.url().substr(0, server.url().rfind('/'));
  const nlohmann::json args = {
      {"request",
       {{"id", "bench"},
        {"name", "bench"},
        {"method", "GET"},
        {"url", "{{base}}/items"},
        {"headers", {{{"key", "x-run"}, {"value", "send"}, {"enabled", true}}}}}},
      {"envVariables", {{{"key", "base"}, {"value", base}, {"secret", false}, {"enabled", true}}}}};
  CURL* easy = curl_easy_init();
  const auto [send_ms, command_ms, curl_ms] =
      bench::interleaved_totals([&](int count) { return lane_run(runtime, state, base, count); },
                                [&](int count) { return command_run(host, args, count); },
                                [&](int count) { return bench::curl_loop_run(easy, server.url(), count); });
  curl_easy_cleanup(easy);
  host.shutdown();
  std::printf("%d sequential keep-alive send_http_request calls to 127.0.0.1\n", bench::kRequests);
  bench::print_total(38, "send_http_request on the lane", send_ms);
  bench::print_total(38, "send_http_request, whole command road", command_ms);
  bench::print_total(38, "minimal curl loop", curl_ms);
  std::printf("  ratio lane/curl                        %8.2fx  (goal: within 1.15x)\n", send_ms / curl_ms);
  std::printf("  ratio command road/curl                %8.2fx\n", command_ms / curl_ms);
  return 0;
}
