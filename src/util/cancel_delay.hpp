#pragma once

#include <chrono>

#include <boost/asio/awaitable.hpp>

#include "util/cancel_flags.hpp"

namespace korvesta {

// Waits out the delay on the caller's executor, or ends as soon as the run is cancelled (at
// once when it already is).
boost::asio::awaitable<void> delay_unless_cancelled(std::chrono::milliseconds delay, CancelFlag cancelled);

}  // namespace korvesta
