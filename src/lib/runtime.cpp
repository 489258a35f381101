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
}  // namespace

std::size_t Runtime::default_threads() {
  return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, kMaxRuntimeThreads);
}

Runtime::Runtime(std::size_t threads)
    : guard_(boost::asio::make_work_guard(context_)), lane_guard_(boost::asio::make_work_guard(lane_)) {
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { context_.run(); });
  threads_.emplace_back([this] { lane_.run(); });
}

Runtime::~Runtime() { shutdown(std::chrono::milliseconds(2000)); }

void Runtime::shutdown(std::chrono::milliseconds bound) {
  if (stopped_) return;
  stopped_ = true;
  guard_.reset();
  lane_guard_.reset();
  context_.stop();
  lane_.stop();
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
