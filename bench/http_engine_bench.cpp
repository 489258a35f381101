// 1,000 sequential GETs over one keep-alive connection to a local server: the engine
// (coroutine awaiting each fetch), once on the caller's own context and once on a thread
// of its own, against a minimal blocking libcurl loop with the same settings, measured in
// the same run.
#include <chrono>
#include <cstdio>
#include <future>
#include <string>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "keep_alive_peer.hpp"
#include "net/http/http_client.hpp"
#include "net/http/http_engine.hpp"

namespace {

using korvesta::net::HttpClient;
using korvesta::net::HttpEngine;

// Fetches one after another inside a single coroutine and gives back the milliseconds for the
// whole run. The coroutine uses client, url and count by reference, which holds because
// time_on_context returns only after it has finished.
double engine_run(boost::asio::io_context& context, const HttpClient& client, const std::string& url,
                  int count) {
  return bench::time_on_context(context, [&]() -> boost::asio::awaitable<std::size_t> {
    std::size_t bytes = 0;
    for (int i = 0; i < count; ++i) {
      // Built anew for each pass because fetch takes the request by move; this cost is part of the
      // measured time.
      korvesta::net::PreparedHttpRequest request{"GET", url, {{"x-run", "engine"}}};
      request.timeout = std::chrono::milliseconds(15000);
      auto response = co_await client.fetch(std::move(request), korvesta::net::kSendBodyLimit);
      bytes += response.body.size();
    }
    co_return bytes;
  });
}

}  // namespace

int main() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  bench::KeepAliveServer server;
  boost::asio::io_context context;
  HttpEngine on_context(context);
  HttpEngine own_thread;
  HttpClient here(on_context, {});
  HttpClient there(own_thread, {});
  CURL* easy = curl_easy_init();
  const auto [here_ms, there_ms, curl_ms] =
      bench::interleaved_totals([&](int count) { return engine_run(context, here, server.url(), count); },
                                [&](int count) { return engine_run(context, there, server.url(), count); },
                                [&](int count) { return bench::curl_loop_run(easy, server.url(), count); });
  curl_easy_cleanup(easy);
  std::printf("%d sequential keep-alive GETs to 127.0.0.1\n", bench::kRequests);
  bench::print_total(28, "engine on the caller's context", here_ms);
  bench::print_total(28, "engine on its own thread", there_ms);
  bench::print_total(28, "minimal curl loop", curl_ms);
  std::printf("  ratio caller's context/curl  %8.2fx  (goal: within 1.30x)\n", here_ms / curl_ms);
  std::printf("  ratio own thread/curl        %8.2fx\n", there_ms / curl_ms);
  return 0;
}
