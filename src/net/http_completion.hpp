#pragma once

#include <optional>
#include <utility>

#include <boost/asio/any_completion_executor.hpp>
#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/prefer.hpp>

namespace korvesta::net {

template <typename Signature>
class PendingCompletion;

// A caller's completion handler parked on the engine thread. It keeps the handler's
// executor busy while it waits and runs the handler there (the engine thread never runs
// inside an executor, so this always queues). A handler without an executor of its own
// runs on the engine thread and must be brief.
template <typename... Args>
class PendingCompletion<void(Args...)> {
 public:
  using Handler = boost::asio::any_completion_handler<void(Args...)>;

  PendingCompletion() = default;
  explicit PendingCompletion(Handler handler)
      : work_(boost::asio::prefer(boost::asio::get_associated_executor(handler),
                                  boost::asio::execution::outstanding_work.tracked)),
        handler_(std::move(handler)) {}

  explicit operator bool() const { return static_cast<bool>(handler_); }

  void complete(Args... args) {
    boost::asio::any_completion_executor executor = std::move(*work_);
    work_.reset();
    boost::asio::dispatch(boost::asio::bind_executor(
        executor, [handler = std::move(handler_), ... args = std::move(args)]() mutable {
          boost::asio::get_associated_cancellation_slot(handler).clear();
          std::move(handler)(std::move(args)...);
        }));
  }

 private:
  std::optional<boost::asio::any_completion_executor> work_;
  Handler handler_;
};

}  // namespace korvesta::net
