#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "util/keyed_registry.hpp"

namespace korvesta {

class RunCancel;

// Keeps a wake-up registered with a RunCancel; dropping it unregisters the wake-up. A cancel
// already under way may still run it once, so a wake-up owns what it touches.
class CancelWakeUp {
 public:
  CancelWakeUp() = default;
  CancelWakeUp(std::shared_ptr<RunCancel> owner, std::uint64_t id) : owner_(std::move(owner)), id_(id) {}
  ~CancelWakeUp() { reset(); }
  CancelWakeUp(CancelWakeUp&& other) noexcept;
  CancelWakeUp& operator=(CancelWakeUp&& other) noexcept;
  CancelWakeUp(const CancelWakeUp&) = delete;
  CancelWakeUp& operator=(const CancelWakeUp&) = delete;

  void reset();

 private:
  std::shared_ptr<RunCancel> owner_;
  std::uint64_t id_ = 0;
};

// One run's cancel flag: starts false, only ever set to true. What the run waits on besides
// its own steps (a delay, transfers in flight) registers a wake-up, so a cancel ends the wait.
class RunCancel : public std::enable_shared_from_this<RunCancel> {
 public:
  bool load() const { return set_.load(); }

  // Sets the flag (a sequentially consistent store), then runs each registered wake-up once,
  // on this thread.
  void cancel();

  // Runs `wake` once the flag is set: at once on this thread when it already is, else on the
  // cancelling thread, unless the returned handle was dropped first.
  [[nodiscard]] CancelWakeUp on_cancel(std::function<void()> wake);

 private:
  friend class CancelWakeUp;
  void forget(std::uint64_t id);

  std::atomic<bool> set_{false};
  std::mutex mutex_;
  std::uint64_t next_id_ = 1;
  std::unordered_map<std::uint64_t, std::function<void()>> wakes_;
};

// A run's cancel flag, shared by the run and its registry.
using CancelFlag = std::shared_ptr<RunCancel>;

// Registry of running runs by id. Cancelling sets flags and leaves the entries registered; a
// run removes itself when it ends.
class CancelFlags {
 public:
  // A fresh flag registered under the id; an entry with the same id is replaced.
  CancelFlag add(std::string id);
  void remove(const std::string& id);
  // Whether the id was registered.
  bool cancel(const std::string& id);
  // Whether at least one run was registered.
  bool cancel_all();
  std::size_t size() const { return runs_.size(); }

 private:
  KeyedRegistry<CancelFlag> runs_;
};

}  // namespace korvesta
