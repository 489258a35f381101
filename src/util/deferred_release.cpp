#include "util/deferred_release.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace korvesta {
namespace {

// One thread, started on first use and never joined: releasing is all it does.
class ReleaseThread {
 public:
  ReleaseThread() { std::thread([this] { run(); }).detach(); }

  void push(std::function<void()> release) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(release));
    }
    ready_.notify_one();
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    while (true) {
      ready_.wait(lock, [this] { return !queue_.empty(); });
      std::function<void()> release = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      release();
      release = nullptr;
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
};

}  // namespace

void run_release_later(std::function<void()> release) {
  // Never destroyed: the thread may still run while statics are torn down at exit.
  static ReleaseThread* thread = new ReleaseThread();
  thread->push(std::move(release));
}

}  // namespace korvesta
