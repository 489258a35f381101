#include "util/cancel_delay.hpp"

#include <memory>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace korvesta {
namespace {

// Runs on a strand of its own, where the wake-up cancels the timer: a cancel never races the
// wait being set up, and one that came first ends the wait at once.
boost::asio::awaitable<void> wait_on_strand(std::chrono::milliseconds delay, CancelFlag cancelled) {
  const auto strand = co_await boost::asio::this_coro::executor;
  auto timer = std::make_shared<boost::asio::steady_timer>(strand, delay);
  const CancelWakeUp wake =
      cancelled->on_cancel([timer, strand] { boost::asio::post(strand, [timer] { timer->cancel(); }); });
  boost::system::error_code ended;
  co_await timer->async_wait(boost::asio::redirect_error(boost::asio::use_awaitable, ended));
}

}  // namespace

boost::asio::awaitable<void> delay_unless_cancelled(std::chrono::milliseconds delay, CancelFlag cancelled) {
  auto strand = boost::asio::make_strand(co_await boost::asio::this_coro::executor);
  // Named before co_await: g++ 12 destroys temporaries of a co_await expression twice.
  auto wait =
      boost::asio::co_spawn(strand, wait_on_strand(delay, std::move(cancelled)), boost::asio::use_awaitable);
  co_await std::move(wait);
}

}  // namespace korvesta
