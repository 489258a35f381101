#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "error/korvesta_error.hpp"
#include "net/bench/benchmark.hpp"
#include "net/bench/benchmark_manager.hpp"
#include "support/loopback_http_server.hpp"

namespace korvesta {
namespace {

using namespace std::chrono_literals;
namespace asio = boost::asio;
using test::LoopbackHttpServer;
using test::RecordedRequest;
using test::reply;
using test::ScriptedReply;

HttpRequestSpec get_request(std::string url, bool follow_redirects = true) {
  HttpRequestSpec request;
  request.id = "bench";
  request.name = "bench";
  request.method = "GET";
  request.url = std::move(url);
  request.follow_redirects = follow_redirects;
  return request;
}

BenchmarkConfig config_for(HttpRequestSpec request, std::uint64_t concurrency, std::uint64_t total) {
  return BenchmarkConfig{std::move(request), concurrency, total, {}};
}

struct Outcome {
  BenchmarkReport report;
  std::vector<BenchmarkProgress> progress;  // in the order sent
};

// Runs one benchmark to its end on a fresh context; `on_progress` also sees every message.
Outcome run_benchmark(BenchmarkManager& manager, BenchmarkConfig config,
                      std::function<void(const BenchmarkProgress&)> on_progress = {}) {
  std::mutex mutex;
  Outcome outcome;
  asio::io_context context;
  auto sink = [&](const BenchmarkProgress& progress) {
    {
      std::lock_guard lock(mutex);
      outcome.progress.push_back(progress);
    }
    if (on_progress) on_progress(progress);
  };
  auto report = asio::co_spawn(context, manager.run(std::move(config), sink), asio::use_future);
  context.run();
  outcome.report = report.get();
  return outcome;
}

TEST(BenchmarkRun, OutcomesAreCountedByStatusAndKey) {
  LoopbackHttpServer server([](const RecordedRequest& r) {
    if (r.target == "/busy") return reply(503, {}, "busy");
    if (r.target == "/moved") return reply(301, {{"Location", "/elsewhere"}});
    if (r.target == "/missing") return reply(404);
    if (r.target == "/cut")  // the body breaks off after its head
      return ScriptedReply{{{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc"}}, true};
    return reply(200, {}, "fine");
  });
  struct Case {
    const char* path;
    bool follow_redirects;
    const char* key;
    bool succeeded;
  };
  const Case cases[] = {
      {"/busy", true, "503", false},
      {"/moved", false, "301", true},  // not followed: the 301 itself is the answer
      {"/moved", true, "200", true},
      {"/missing", false, "404", false},
      {"/cut", true, "200", true},  // a body read error does not change the outcome
  };
  BenchmarkManager manager;
  for (const auto& c : cases) {
    const auto [report, progress] =
        run_benchmark(manager, config_for(get_request(server.url(c.path), c.follow_redirects), 3, 12));
    EXPECT_EQ(report.total_requests, 12u) << c.path;
    EXPECT_EQ(report.completed, 12u) << c.path;
    EXPECT_EQ(report.succeeded, c.succeeded ? 12u : 0u) << c.path;
    EXPECT_EQ(report.failed, c.succeeded ? 0u : 12u) << c.path;
    EXPECT_EQ(report.status_histogram, (std::map<std::string, std::uint64_t>{{c.key, 12}})) << c.path;
    EXPECT_FALSE(report.cancelled);
    EXPECT_LE(report.min_ms, report.p50_ms);
    EXPECT_LE(report.p50_ms, report.p95_ms);
    EXPECT_LE(report.p95_ms, report.p99_ms);
    EXPECT_LE(report.p99_ms, report.max_ms);
    EXPECT_GT(report.qps, 0.0);
    EXPECT_EQ(progress.size(), 13u) << "the opening message, then every completion below 50 requests";
  }
  EXPECT_EQ(manager.running_count(), 0u);
}

TEST(BenchmarkRun, ARefusedPortGivesOnlyNetworkErrors) {
  BenchmarkManager manager;
  const std::string url = "http://127.0.0.1:" + std::to_string(test::refused_port()) + "/";
  const auto [report, progress] = run_benchmark(manager, config_for(get_request(url), 4, 20));
  EXPECT_EQ(report.completed, 20u);
  EXPECT_EQ(report.failed, 20u);
  EXPECT_EQ(report.succeeded, 0u);
  EXPECT_EQ(report.status_histogram, (std::map<std::string, std::uint64_t>{{"NETWORK_ERR", 20}}));
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back().failed, 20u);
}

TEST(BenchmarkRun, DynamicVariablesAreFreshForEveryRequest) {
  LoopbackHttpServer server([](const RecordedRequest&) { return reply(200); });
  BenchmarkManager manager;
  auto request = get_request(server.url("/items/{{$uuid}}"));
  request.headers = {{"X-Run", "{{run}}", true}};
  BenchmarkConfig config = config_for(request, 4, 30);
  config.env_variables = {{"run", "r-7", false, true}};
  const auto report = run_benchmark(manager, config).report;
  EXPECT_EQ(report.succeeded, 30u);

  std::set<std::string> targets;
  for (const auto& r : server.requests()) {
    targets.insert(r.target);
    EXPECT_EQ(r.header("x-run"), "r-7");
    EXPECT_EQ(r.target.find("{{"), std::string::npos) << r.target;
  }
  EXPECT_EQ(targets.size(), 30u) << "every request has its own $uuid";

  EXPECT_TRUE(net::PreparedTarget::from_config(request, {}).is_dynamic());
  EXPECT_FALSE(net::PreparedTarget::from_config(get_request(server.url("/{{base}}")), {}).is_dynamic());
}

TEST(BenchmarkRun, ARequestThatCannotBePreparedRejectsBeforeAnythingIsSent) {
  struct Case {
    const char* url;
    ErrorKind kind;
  };
  const Case cases[] = {
      {"not a url", ErrorKind::InvalidUrl},
      {"not a url/{{$uuid}}", ErrorKind::InvalidUrl},  // a dynamic request is validated up front too
  };
  for (const auto& c : cases) {
    BenchmarkManager manager;
    std::atomic<int> messages{0};
    try {
      run_benchmark(manager, config_for(get_request(c.url), 2, 5),
                    [&](const BenchmarkProgress&) { ++messages; });
      ADD_FAILURE() << c.url << " was accepted";
    } catch (const KorvestaError& error) {
      EXPECT_EQ(error.kind(), c.kind) << c.url << ": " << error.message();
    }
    EXPECT_EQ(messages.load(), 0) << c.url;
    EXPECT_EQ(manager.running_count(), 0u) << c.url;
  }

  auto bad_method = get_request("http://127.0.0.1:9/");
  bad_method.method = "GE T";
  BenchmarkManager manager;
  EXPECT_THROW(run_benchmark(manager, config_for(bad_method, 1, 1)), KorvestaError);
}

// Tracks how many requests the server is answering at once.
struct InFlight {
  std::atomic<int> now{0};
  std::atomic<int> most{0};

  ScriptedReply answer(std::chrono::milliseconds hold) {
    const int current = ++now;
    int seen = most.load();
    while (current > seen && !most.compare_exchange_weak(seen, current)) {
    }
    std::this_thread::sleep_for(hold);
    --now;
    return reply(200, {}, "ok");
  }
};

TEST(BenchmarkRun, ConcurrencyBoundsRequestsInFlightAndConnections) {
  struct Case {
    std::uint64_t concurrency, total, sent_at_once, requests;
    std::chrono::milliseconds hold;
  };
  const Case cases[] = {
      {1, 15, 1, 15, 3ms},
      {0, 6, 1, 6, 3ms},  // 0 means one at a time
      {8, 40, 8, 40, 20ms},
      {500, 5000, 64, 2000, 0ms},  // both bounds
  };
  for (const auto& c : cases) {
    InFlight in_flight;
    LoopbackHttpServer server([&](const RecordedRequest&) { return in_flight.answer(c.hold); });
    BenchmarkManager manager;
    const auto report =
        run_benchmark(manager, config_for(get_request(server.url("/")), c.concurrency, c.total)).report;
    EXPECT_EQ(report.total_requests, c.requests) << c.concurrency;
    EXPECT_EQ(report.succeeded, c.requests) << c.concurrency;
    EXPECT_EQ(server.requests().size(), c.requests) << c.concurrency;
    EXPECT_LE(in_flight.most.load(), static_cast<int>(c.sent_at_once)) << c.concurrency;
    EXPECT_LE(server.connections(), c.sent_at_once) << c.concurrency;
    if (c.sent_at_once > 1 && c.hold > 0ms) {
      EXPECT_GT(in_flight.most.load(), 1) << "requests of one run overlap";
    }
  }
}

TEST(BenchmarkRun, ProgressArrivesForTheRunWithItsIdAndCounts) {
  LoopbackHttpServer server([](const RecordedRequest&) { return reply(200); });
  BenchmarkManager manager;

  const auto serial = run_benchmark(manager, config_for(get_request(server.url("/")), 1, 10));
  ASSERT_EQ(serial.progress.size(), 11u);
  for (std::size_t i = 0; i < serial.progress.size(); ++i) {
    const auto& p = serial.progress[i];
    EXPECT_EQ(p.run_id, serial.report.run_id);
    EXPECT_EQ(p.completed, i) << "the opening message counts nothing yet";
    EXPECT_EQ(p.total, 10u);
    EXPECT_EQ(p.succeeded, i) << "one at a time, nothing else has finished";
    EXPECT_EQ(p.failed, 0u);
  }

  const auto wide = run_benchmark(manager, config_for(get_request(server.url("/")), 4, 51));
  std::set<std::uint64_t> completed;
  for (const auto& p : wide.progress) completed.insert(p.completed);
  std::set<std::uint64_t> expected{0, 51};
  for (std::uint64_t n = 2; n <= 50; n += 2) expected.insert(n);
  EXPECT_EQ(wide.progress.size(), 27u);
  EXPECT_EQ(completed, expected);
  EXPECT_NE(wide.report.run_id, serial.report.run_id);
  EXPECT_EQ(wide.report.run_id.size(), 36u);
}

TEST(BenchmarkRun, CancelAbortsTheRequestsInFlightAndTheLastProgressMatchesTheReport) {
  struct Case {
    const char* what;
    std::uint64_t concurrency;
    std::uint64_t answered;  // requests answered at once; every later answer is held for 30 s
    bool exact;              // else up to `answered` finish: the others may be cut off in flight
  };
  const Case cases[] = {
      {"cancelled as the first request arrives", 4, 0, true},
      {"one at a time, held after six answers", 1, 6, true},
      {"four at a time, held after six answers", 4, 6, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BenchmarkManager manager;
    std::mutex mutex;
    std::string run_id;  // from the opening message, which comes before any request is sent
    std::atomic<std::size_t> arrived{0};
    std::atomic<bool> accepted{false};
    LoopbackHttpServer server([&](const RecordedRequest&) {
      if (++arrived <= c.answered) return reply(200);
      {
        std::lock_guard lock(mutex);
        if (!accepted) accepted = manager.cancel(run_id);
      }
      return ScriptedReply{{{"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", 30s}}};
    });
    auto request = get_request(server.url("/"));
    request.timeout_ms = 60000;
    std::size_t arrived_at_opening = 1;
    const auto [report, progress] =
        run_benchmark(manager, config_for(request, c.concurrency, 200), [&](const BenchmarkProgress& p) {
          std::lock_guard lock(mutex);
          if (!run_id.empty()) return;
          run_id = p.run_id;
          arrived_at_opening = arrived.load();
        });
    EXPECT_TRUE(accepted.load());
    EXPECT_EQ(arrived_at_opening, 0u);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front().completed, 0u);
    EXPECT_TRUE(report.cancelled);
    EXPECT_LT(report.elapsed_ms, 10000u) << "no held answer is waited for";
    if (c.exact) {
      EXPECT_EQ(report.completed, c.answered);
    } else {
      EXPECT_LE(report.completed, c.answered);
    }
    EXPECT_EQ(report.succeeded, report.completed);
    EXPECT_EQ(report.status_histogram.size(), report.completed > 0 ? 1u : 0u)
        << "aborted requests count nowhere";
    EXPECT_EQ(progress.back().completed, report.completed);
    EXPECT_EQ(progress.back().succeeded, report.succeeded);
    EXPECT_FALSE(manager.cancel(report.run_id)) << "a finished run is no longer registered";
  }
  BenchmarkManager manager;
  EXPECT_FALSE(manager.cancel("not-a-run"));
}

TEST(BenchmarkRun, ABodyIsDrainedOnlyUpToItsLimit) {
  const std::string first(net::kBenchmarkBodyDrainLimit, 'x');
  // Past the limit the server stalls: a reader that went on would wait for the time-out.
  LoopbackHttpServer server([&](const RecordedRequest&) {
    const std::string head =
        "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(first.size() + 10) + "\r\n\r\n";
    return ScriptedReply{{{head + first}, {"0123456789", 30s}}};
  });
  auto request = get_request(server.url("/big"));
  request.timeout_ms = 20000;
  BenchmarkManager manager;
  const auto report = run_benchmark(manager, config_for(request, 1, 1)).report;
  EXPECT_EQ(report.succeeded, 1u);
  EXPECT_EQ(report.status_histogram, (std::map<std::string, std::uint64_t>{{"200", 1}}));
  EXPECT_LT(report.max_ms, 15000.0);
}

}  // namespace
}  // namespace korvesta
