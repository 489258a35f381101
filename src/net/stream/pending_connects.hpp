#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

#include "util/keyed_registry.hpp"
#include "util/watch_signal.hpp"

namespace korvesta::net {

// The opening calls of one kind of session still under way. The exit sequence aborts them,
// so a server that never answers holds up neither their answers nor the exit.
class PendingConnects {
 public:
  // One opening call's place: its abort signal turns true once `abort_all` is called; the
  // call leaves the set when its entry is dropped.
  class Entry {
   public:
    Entry(PendingConnects& owner, std::string key, WatchReceiver aborted)
        : owner_(&owner), key_(std::move(key)), aborted_(std::move(aborted)) {}
    ~Entry() {
      if (owner_) owner_->calls_.erase(key_);
    }
    Entry(Entry&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr)),
          key_(std::move(other.key_)),
          aborted_(std::move(other.aborted_)) {}
    Entry& operator=(Entry&&) = delete;
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    WatchReceiver& aborted() { return aborted_; }

   private:
    PendingConnects* owner_;
    std::string key_;
    WatchReceiver aborted_;
  };

  Entry enter() {
    auto [sender, receiver] = make_watch(false);
    std::string key = std::to_string(next_key_++);
    calls_.insert(key, std::move(sender));
    return Entry(*this, std::move(key), std::move(receiver));
  }

  void abort_all() {
    for (auto& aborted : calls_.take_all()) aborted.send(true);
  }

 private:
  KeyedRegistry<WatchSender> calls_;
  std::atomic<std::uint64_t> next_key_{0};
};

}  // namespace korvesta::net
