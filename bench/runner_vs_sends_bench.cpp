// A 1,000-step collection run (delay 0, one assertion and one extractor per step) against
// 1,000 sequential send_http_request calls of the same requests, over one keep-alive
// connection to a local server, measured in the same run in interleaved rounds. The shared
// engine runs on the benchmark's own context, as in the send benchmark.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "commands/http.hpp"
#include "commands/runner.hpp"
#include "keep_alive_peer.hpp"
#include "net/http/http_engine.hpp"
#include "state/app_state.hpp"

namespace {

std::vector<korvesta::HttpRequestSpec> requests(int count) {
  std::vector<korvesta::HttpRequestSpec> list(count);
  for (int i = 0; i < count; ++i) {
    auto& request = list[i];
    request.id = "step-" + std::to_string(i);
    request.name = "Step " + std::to_string(i);
    request.method = "GET";
    request.url = "{{base}}/items?after={{first}}";
    request.assertions = {{"a", korvesta::AssertionKind::StatusEquals, "", "200", true}};
    request.extractors = {
        {"x", true, "first", korvesta::ExtractorSource::JsonPath, "$.items[0]", "first", false}};
  }
  return list;
}

double run_steps(boost::asio::io_context& context, korvesta::AppState& state,
                 const std::vector<korvesta::EnvVariable>& variables, int count) {
  korvesta::CollectionRunRequest run;
  run.collection_id = "bench";
  run.requests = requests(count);
  run.env_variables = variables;
  return bench::time_on_context(context, [&]() -> boost::asio::awaitable<std::size_t> {
    auto report = co_await korvesta::commands::runner::run_collection(state, run, {});
    if (report.passed_steps != static_cast<std::uint64_t>(count)) std::fprintf(stderr, "a step failed\n");
    co_return report.executed_steps;
  });
}

double plain_sends(boost::asio::io_context& context, korvesta::AppState& state,
                   const std::vector<korvesta::EnvVariable>& variables, int count) {
  const auto list = requests(count);
  return bench::time_on_context(context, [&]() -> boost::asio::awaitable<std::size_t> {
    std::size_t bytes = 0;
    for (const auto& request : list) {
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
  const std::string base = server.url().substr(0, server.url().rfind('/'));
  const std::vector<korvesta::EnvVariable> variables{{"base", base, false, true},
                                                     {"first", "0", false, true}};
  const auto [run_ms, send_ms] =
      bench::interleaved_totals([&](int count) { return run_steps(context, state, variables, count); },
                                [&](int count) { return plain_sends(context, state, variables, count); });
  std::printf("%d-step collection run vs %d sequential send_http_request calls to 127.0.0.1\n",
              bench::kRequests, bench::kRequests);
  bench::print_total(19, "collection run", run_ms, "step");
  bench::print_total(19, "send_http_request", send_ms);
  std::printf("  ratio run/sends     %8.2fx  (goal: within 1.20x)\n", run_ms / send_ms);
  return 0;
}
