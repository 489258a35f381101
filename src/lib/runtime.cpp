#include "lib/runtime.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace korvesta {
namespace {
// Enough workers for concurrent sessions and servers without a thread per core on big machines.
constexpr std::size_t kMaxRuntimeThreads = 8;
// Server lanes at most; about one per four cores leaves the rest to the peers on the machine.
constexpr std::size_t kMaxServerLanes = 4;
}  // namespace

std::size_t Runtime::default_threads() {
  return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, kMaxRuntimeThreads);
}

std::size_t Runtime::default_server_lanes() {
  return std::clamp<std::size_t>(std::thread::hardware_concurrency() / 4, 1, kMaxServerLanes);
}

std::vector<boost::asio::io_context*> Runtime::server_lanes() {
  std::lock_guard lock(server_lanes_mutex_);
  if (server_lanes_.empty() && !stopped_) {
    for (std::size_t i = 0; i < default_server_lanes(); ++i) {
      auto& lane = *server_lanes_.emplace_back(std::make_unique<boost::asio::io_context>(1));
      server_lane_guards_.emplace_back(lane.get_executor());
      threads_.emplace_back([&lane] { lane.run(); });
    }
  }
  std::vector<boost::asio::io_context*> lanes;
  for (auto& lane : server_lanes_) lanes.push_back(lane.get());
  return lanes;
}

Runtime::Runtime(std::size_t threads)
    : guard_(boost::asio::make_work_guard(context_)), lane_guard_(boost::asio::make_work_guard(lane_)) {
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { context_.run(); });
  threads_.emplace_back([this] { lane_.run(); });
}

Runtime::~Runtime() { shutdown(std::chrono::milliseconds(2000)); }

void Runtime::shutdown(std::chrono::milliseconds bound) {
  std::unique_lock lanes_lock(server_lanes_mutex_);
  if (stopped_) return;
  stopped_ = true;
  guard_.reset();
  lane_guard_.reset();
  context_.stop();
  lane_.stop();
  server_lane_guards_.clear();
  for (auto& lane : server_lanes_) lane->stop();
  lanes_lock.unlock();
  // Join each thread through a helper so one stuck handler cannot hold exit past the bound.
  struct Joined {
    std::mutex mutex;
    std::condition_variable done;
    std::size_t count = 0;
  };
  auto joined = std::make_shared<Joined>();
  std::vector<std::thread> joiners;
  for (auto& thread : threads_) {
    joiners.emplace_back([joined, t = std::move(thread)]() mutable {
      t.join();
      std::lock_guard lock(joined->mutex);
      ++joined->count;
      joined->done.notify_all();
    });
  }
  const std::size_t total = joiners.size();
  {
    std::unique_lock lock(joined->mutex);
    joined->done.wait_for(lock, bound, [&] { return joined->count == total; });
  }
  for (auto& joiner : joiners) {
    std::unique_lock lock(joined->mutex);
    if (joined->count == total) {
      lock.unlock();
      joiner.join();
    } else {
      joiner.detach();
    }
  }
  threads_.clear();
}

}  // namespace korvesta
