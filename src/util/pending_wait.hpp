#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/cancellation_type.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/system_executor.hpp>
#include <boost/system/error_code.hpp>

namespace korvesta::detail {

// One suspended asynchronous wait: completes once, always through its handler's executor,
// so a signal sent from any thread never runs a coroutine inline on the sender's stack.
template <typename Result>
class PendingWait {
 public:
  virtual ~PendingWait() = default;
  virtual void complete(boost::system::error_code ec, Result result) = 0;
};

template <typename Result, typename Handler>
class PostedWait final : public PendingWait<Result> {
 public:
  explicit PostedWait(Handler handler)
      : work_(boost::asio::get_associated_executor(handler, boost::asio::system_executor())),
        handler_(std::move(handler)) {}

  void complete(boost::system::error_code ec, Result result) override {
    auto executor = work_.get_executor();
    boost::asio::post(executor, [handler = std::move(handler_), ec, result = std::move(result)]() mutable {
      std::move(handler)(ec, std::move(result));
    });
    work_.reset();
  }

 private:
  boost::asio::executor_work_guard<boost::asio::associated_executor_t<Handler, boost::asio::system_executor>>
      work_;
  Handler handler_;
};

// The waits of one shared state, guarded by that state's mutex, each with what it waits for.
// A wait whose handler has a cancellation slot can be cancelled; it then completes with
// operation_aborted.
template <typename Result, typename Condition>
class PendingWaits {
 public:
  struct Entry {
    std::uint64_t id;
    Condition condition;
    std::unique_ptr<PendingWait<Result>> wait;
  };

  // Stores the handler; `owner` must expose `std::mutex mutex` and `PendingWaits waits`.
  template <typename Owner, typename Handler>
  void add(const std::shared_ptr<Owner>& owner, Condition condition, Handler handler) {
    const std::uint64_t id = next_id_++;
    auto slot = boost::asio::get_associated_cancellation_slot(handler);
    if (slot.is_connected()) {
      slot.assign([weak = std::weak_ptr<Owner>(owner), id](boost::asio::cancellation_type type) {
        if (type == boost::asio::cancellation_type::none) return;
        auto strong = weak.lock();
        if (!strong) return;
        std::unique_ptr<PendingWait<Result>> cancelled;
        {
          std::lock_guard lock(strong->mutex);
          cancelled = strong->waits.take(id);
        }
        if (cancelled) cancelled->complete(boost::asio::error::operation_aborted, Result{});
      });
    }
    entries_.push_back(
        {id, std::move(condition), std::make_unique<PostedWait<Result, Handler>>(std::move(handler))});
  }

  std::unique_ptr<PendingWait<Result>> take(std::uint64_t id) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->id == id) {
        auto wait = std::move(it->wait);
        entries_.erase(it);
        return wait;
      }
    }
    return nullptr;
  }

  std::vector<Entry>& entries() { return entries_; }

 private:
  std::vector<Entry> entries_;
  std::uint64_t next_id_ = 0;
};

}  // namespace korvesta::detail
