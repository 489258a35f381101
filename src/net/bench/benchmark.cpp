// The load benchmark. A run's permits are lanes: each lane sends its requests one after
// another, taking the next position as soon as its last request is counted, which is a
// counting semaphore whose freed permit starts the next request at once. Lane i sends on
// benchmark engine i mod K, so an engine never has more transfers in flight, and so never
// more connections, than it has lanes: the server sees at most `concurrency` connections.
// A request's socket events, its completion and its counting all run on its engine's thread.
// A cancel stops the lanes and aborts their transfers in flight, so the run ends at once; a
// request cut off before its answer came is not counted.
#include "net/bench/benchmark.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include "error/korvesta_error.hpp"
#include "net/bench/benchmark_engines.hpp"
#include "net/bench/benchmark_manager.hpp"
#include "net/bench/benchmark_stats.hpp"
#include "net/http/http_client.hpp"
#include "net/http/http_completion.hpp"
#include "net/http/http_engine.hpp"
#include "net/http/request_prepare.hpp"
#include "util/random_uuid.hpp"
#include "workspace/env.hpp"

namespace korvesta::net {

std::uint64_t clamp_benchmark_requests(std::uint64_t total_requests) {
  return total_requests == 0 ? 1 : std::min(total_requests, kMaxBenchmarkRequests);
}

std::uint64_t clamp_benchmark_concurrency(std::uint64_t concurrency) {
  return concurrency == 0 ? 1 : std::min(concurrency, kMaxBenchmarkConcurrency);
}

PreparedTarget PreparedTarget::from_config(const HttpRequestSpec& request,
                                           const std::vector<EnvVariable>& variables) {
  if (workspace::request_has_dynamic_vars(request)) {
    build_request(request, variables);  // only to reject a bad request before the run
    return PreparedTarget(Dynamic{request, variables});
  }
  return PreparedTarget(Static{prepare_request(workspace::interpolate_request(request, variables))});
}

PreparedHttpRequest PreparedTarget::build() const {
  if (const auto* fixed = std::get_if<Static>(&target_)) return fixed->request;
  const auto& dynamic = std::get<Dynamic>(target_);
  return build_request(dynamic.request, dynamic.variables);
}

}  // namespace korvesta::net

namespace korvesta {
namespace {

using Clock = std::chrono::steady_clock;
using boost::asio::awaitable;

struct BenchmarkStats {
  std::vector<double> latencies;                   // one per finished request, in finishing order
  std::map<std::string, std::uint64_t> histogram;  // outcome key to count, in byte order
};

// One lane's thread and what aborts its transfer in flight there.
struct Lane {
  explicit Lane(net::HttpEngine& engine) : executor(engine.bounce()) {}
  boost::asio::io_context::executor_type executor;
  boost::asio::cancellation_signal abort;  // emitted on the lane's thread only
};

// What the lanes of one run share.
struct RunShared {
  RunShared(std::string id, std::uint64_t count, CancelFlag flag, net::PreparedTarget prepared,
            BenchmarkManager::ProgressSink sink)
      : run_id(std::move(id)),
        request_count(count),
        progress_step(net::progress_step(count)),
        cancel(std::move(flag)),
        target(std::move(prepared)),
        progress(std::move(sink)) {
    stats.latencies.reserve(count);
  }

  const std::string run_id;
  const std::uint64_t request_count;
  const std::uint64_t progress_step;
  const CancelFlag cancel;
  const net::PreparedTarget target;
  const BenchmarkManager::ProgressSink progress;
  Clock::time_point started;

  std::atomic<std::uint64_t> next_position{0};
  std::atomic<std::uint64_t> completed{0};
  std::atomic<std::uint64_t> succeeded{0};
  std::atomic<std::uint64_t> failed{0};
  std::vector<std::unique_ptr<Lane>> lanes;
  std::mutex stats_mutex;
  BenchmarkStats stats;
  std::uint64_t reported = 0;  // `completed` of the last progress sent; under stats_mutex
};

// Aborts what each lane has in flight; the lanes see the flag before they start anything more.
void abort_lanes(const std::shared_ptr<RunShared>& run) {
  for (const auto& lane : run->lanes) {
    boost::asio::post(lane->executor, [run, lane = lane.get()] {
      lane->abort.emit(boost::asio::cancellation_type::terminal);
    });
  }
}

// Whether the error is the abort of a cancelled run.
bool aborted(const boost::system::system_error& error) {
  return error.code() == boost::asio::error::operation_aborted;
}

// Completes its one waiter, on the waiter's executor, once every lane has ended.
class LanesDone {
 public:
  explicit LanesDone(std::size_t lanes) : remaining_(lanes) {}

  void lane_ended() {
    net::PendingCompletion<void()> waiter;
    {
      std::lock_guard lock(mutex_);
      if (--remaining_ > 0 || !waiter_) return;
      waiter = std::move(waiter_);
    }
    waiter.complete();
  }

  awaitable<void> wait() {
    return boost::asio::async_initiate<decltype(boost::asio::use_awaitable), void()>(
        [this](auto handler) {
          {
            std::lock_guard lock(mutex_);
            if (remaining_ > 0) {
              waiter_ = net::PendingCompletion<void()>(
                  boost::asio::any_completion_handler<void()>(std::move(handler)));
              return;
            }
          }
          boost::asio::post(std::move(handler));
        },
        boost::asio::use_awaitable);
  }

 private:
  std::mutex mutex_;
  std::size_t remaining_;
  net::PendingCompletion<void()> waiter_;
};

// Unregisters the run once: when its requests have ended, or however else its coroutine ends.
class Registration {
 public:
  Registration(BenchmarkManager& manager, std::string run_id)
      : manager_(manager), run_id_(std::move(run_id)) {}
  ~Registration() { end(); }
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;

  void end() {
    if (std::exchange(ended_, true)) return;
    manager_.unregister_run(run_id_);
  }

 private:
  BenchmarkManager& manager_;
  std::string run_id_;
  bool ended_ = false;
};

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max()
                                                           : a + b;
}

// Reads and drops the body up to the drain limit; a body that breaks off, or that a cancel
// cuts short, still counts by its status.
awaitable<void> drain_body(const RunShared& run, Lane& lane, net::HttpStream& stream) {
  std::uint64_t drained = 0;
  try {
    // The flag is read in the same turn as the read starts: a cancel's abort then finds it.
    while (drained < net::kBenchmarkBodyDrainLimit && !run.cancel->load()) {
      std::optional<std::string> chunk = co_await stream.async_next_chunk(
          boost::asio::bind_cancellation_slot(lane.abort.slot(), boost::asio::use_awaitable));
      if (!chunk) break;
      drained = saturating_add(drained, chunk->size());
    }
  } catch (const std::exception&) {
  }
}

// Under stats_mutex, so the messages leave in the order of their counts.
void send_progress(RunShared& run, std::uint64_t completed, std::uint64_t elapsed_ms) {
  run.reported = completed;
  BenchmarkProgress message{.run_id = run.run_id,
                            .completed = completed,
                            .total = run.request_count,
                            .succeeded = run.succeeded.load(),
                            .failed = run.failed.load(),
                            .elapsed_ms = elapsed_ms,
                            .current_qps = net::requests_per_second(completed, elapsed_ms)};
  try {
    run.progress(message);
  } catch (const std::exception&) {
    // Progress that cannot be delivered is dropped; the run goes on.
  }
}

void send_progress(RunShared& run, std::uint64_t completed) {
  send_progress(run, completed, net::whole_milliseconds(Clock::now() - run.started));
}

awaitable<void> send_benchmark_request(RunShared& run, Lane& lane, const net::HttpClient& client) {
  const auto started = Clock::now();
  std::string_view error_key;
  std::uint16_t status = 0;
  std::optional<net::PreparedHttpRequest> request;
  try {
    request.emplace(run.target.build());
  } catch (const KorvestaError&) {
    error_key = net::kBuildErrorKey;
  }
  if (request) {
    if (run.cancel->load()) co_return;  // in the turn the open starts, as for the body
    net::HttpStream stream;
    try {
      stream = co_await client.async_open(
          std::move(*request),
          boost::asio::bind_cancellation_slot(lane.abort.slot(), boost::asio::use_awaitable));
    } catch (const boost::system::system_error& error) {
      if (aborted(error)) co_return;
      error_key = net::kNetworkErrorKey;
    } catch (const std::exception&) {
      error_key = net::kNetworkErrorKey;
    }
    if (error_key.empty()) {
      status = stream.head().status;
      co_await drain_body(run, lane, stream);
    }
  }
  const double latency_ms = net::latency_milliseconds(Clock::now() - started);

  std::string key;
  if (!error_key.empty()) {
    key = error_key;
    run.failed.fetch_add(1);
  } else {
    key = net::status_code_key(status);
    (status >= 200 && status <= 399 ? run.succeeded : run.failed).fetch_add(1);
  }
  // Counted and reported under the lock: lanes on other threads would otherwise hand their
  // progress over out of order, and the last one seen could be short of the run's end.
  std::lock_guard lock(run.stats_mutex);
  run.stats.latencies.push_back(latency_ms);
  ++run.stats.histogram[key];
  const std::uint64_t n = run.completed.fetch_add(1) + 1;
  if (net::progress_due(n, run.request_count, run.progress_step)) send_progress(run, n);
}

awaitable<void> run_lane(std::shared_ptr<RunShared> run, Lane& lane, net::HttpClient client) {
  while (!run->cancel->load()) {
    if (run->next_position.fetch_add(1) >= run->request_count) break;
    try {
      co_await send_benchmark_request(*run, lane, client);
    } catch (...) {
      // A request that ended abnormally is passed over; the lane goes on with the next.
    }
  }
}

}  // namespace

awaitable<BenchmarkReport> BenchmarkManager::run(BenchmarkConfig config, ProgressSink progress) {
  const std::uint64_t request_count = net::clamp_benchmark_requests(config.total_requests);
  const std::uint64_t permits = net::clamp_benchmark_concurrency(config.concurrency);
  // A lane beyond the request count would have nothing to send.
  const auto lanes = static_cast<std::size_t>(std::min(permits, request_count));
  const auto shared_client = net::shared_http_client(config.request.follow_redirects, false);
  const std::vector<net::HttpEngine*> engines = net::benchmark_engines(lanes);
  auto target = net::PreparedTarget::from_config(config.request, config.env_variables);

  std::string run_id = new_uuid_v4();
  CancelFlag cancel = register_run(run_id);
  Registration registration(*this, run_id);
  auto run =
      std::make_shared<RunShared>(run_id, request_count, cancel, std::move(target), std::move(progress));
  std::vector<net::HttpClient> clients;
  clients.reserve(engines.size());
  for (net::HttpEngine* engine : engines) clients.emplace_back(*engine, shared_client->config());

  run->lanes.reserve(lanes);
  for (std::size_t lane = 0; lane < lanes; ++lane)
    run->lanes.push_back(std::make_unique<Lane>(*engines[lane % engines.size()]));

  auto done = std::make_shared<LanesDone>(lanes);
  run->started = Clock::now();
  {
    // The page learns the run id before any request has finished, so it can cancel at once.
    std::lock_guard lock(run->stats_mutex);
    send_progress(*run, 0, 0);
  }
  CancelWakeUp abort = cancel->on_cancel([run] { abort_lanes(run); });
  for (std::size_t lane = 0; lane < lanes; ++lane) {
    const std::size_t engine = lane % engines.size();
    boost::asio::co_spawn(run->lanes[lane]->executor, run_lane(run, *run->lanes[lane], clients[engine]),
                          [done](std::exception_ptr) { done->lane_ended(); });
  }
  co_await done->wait();

  abort.reset();
  registration.end();
  const std::uint64_t elapsed_ms = net::whole_milliseconds(Clock::now() - run->started);
  BenchmarkReport report;
  report.run_id = run_id;
  report.total_requests = request_count;
  report.completed = run->completed.load();
  report.succeeded = run->succeeded.load();
  report.failed = run->failed.load();
  BenchmarkStats stats;
  {
    std::lock_guard lock(run->stats_mutex);
    // A cancelled run stops between two progress steps: its last message carries the
    // report's counts all the same.
    if (run->reported != report.completed) send_progress(*run, report.completed, elapsed_ms);
    stats = std::move(run->stats);
  }
  net::sort_latencies(stats.latencies);
  const net::LatencyStats figures = net::compute_latency_stats(stats.latencies);
  report.cancelled = cancel->load();
  report.elapsed_ms = elapsed_ms;
  report.qps = net::requests_per_second(report.completed, elapsed_ms);
  report.min_ms = figures.min;
  report.avg_ms = figures.avg;
  report.p50_ms = figures.p50;
  report.p95_ms = figures.p95;
  report.p99_ms = figures.p99;
  report.max_ms = figures.max;
  report.status_histogram = std::move(stats.histogram);
  co_return report;
}

}  // namespace korvesta
