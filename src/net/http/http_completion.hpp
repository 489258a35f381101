#pragma once

#include <optional>
#include <utility>

#include <boost/asio/any_completion_executor.hpp>
#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/prefer.hpp>

namespace korvesta::net {

template <typename Signature>
class PendingCompletion;

// A caller's completion handler parked on the engine's strand. It keeps the handler's
// executor busy while it waits. Completing never runs the handler inside curl or the
// strand: it bounces through the engine's context first, and from there dispatches to the
// handler's executor, so on the engine's own context the handler runs on the same thread
// without a hand-off, and elsewhere it is queued. A handler without an executor of its
// own then runs on the engine's context and must be brief.
template <typename... Args>
class PendingCompletion<void(Args...)> {
 public:
  using Handler = boost::asio::any_completion_handler<void(Args...)>;
  using Bounce = boost::asio::io_context::executor_type;

  PendingCompletion() = default;
  // Without a bounce, completing dispatches at once: only for a caller that is not inside
  // the engine.
  explicit PendingCompletion(Handler handler, std::optional<Bounce> bounce = std::nullopt)
      : work_(boost::asio::prefer(boost::asio::get_associated_executor(handler),
                                  boost::asio::execution::outstanding_work.tracked)),
        bounce_(std::move(bounce)) {
    handler_.emplace(std::move(handler));
  }
  // Boost 1.81's any_completion_handler must never be move-assigned (it wraps itself
  // endlessly), so the handler is only ever move-constructed into place.
  PendingCompletion(PendingCompletion&& other) noexcept { take(other); }
  PendingCompletion& operator=(PendingCompletion&& other) noexcept {
    if (this != &other) take(other);
    return *this;
  }

  explicit operator bool() const { return handler_.has_value(); }

  void complete(Args... args) {
    boost::asio::any_completion_executor executor = std::move(*work_);
    work_.reset();
    Handler handler(std::move(*handler_));
    handler_.reset();
    auto deliver = [executor = std::move(executor), handler = std::move(handler),
                    ... args = std::move(args)]() mutable {
      boost::asio::dispatch(boost::asio::bind_executor(
          executor, [handler = std::move(handler), ... args = std::move(args)]() mutable {
            boost::asio::get_associated_cancellation_slot(handler).clear();
            std::move(handler)(std::move(args)...);
          }));
    };
    if (!bounce_) return deliver();
    // A continuation: queued on this thread when it already runs the context.
    boost::asio::require(*bounce_, boost::asio::execution::blocking.never,
                         boost::asio::execution::relationship.continuation)
        .execute(std::move(deliver));
  }

 private:
  void take(PendingCompletion& other) {
    handler_.reset();
    work_ = std::move(other.work_);
    other.work_.reset();
    bounce_ = std::move(other.bounce_);
    if (other.handler_) handler_.emplace(std::move(*other.handler_));
    other.handler_.reset();
  }

  std::optional<boost::asio::any_completion_executor> work_;
  std::optional<Handler> handler_;
  std::optional<Bounce> bounce_;
};

}  // namespace korvesta::net
