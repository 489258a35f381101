#include "commands/mock.hpp"

#include <chrono>
#include <future>
#include <memory>

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include "lib/outbound_queue.hpp"
#include "lib/runtime.hpp"
#include "state/app_state.hpp"

namespace korvesta {
namespace {

namespace asio = boost::asio;

// The running server's hit callback keeps its own hold on the interface's queue: starting
// the server must leave every other hold in place, so the queue is freed only once no one
// (the caller nor the server) needs it.
TEST(MockStartCommand, TheHitCallbackHoldsTheQueueForAsLongAsTheServerRuns) {
  auto queue = std::make_shared<ipc::OutboundQueue>();
  AppState state(std::nullopt);
  Runtime runtime{2};
  {
    const ipc::EventEmitter app(queue);
    ASSERT_EQ(queue.use_count(), 2);  // here and in `app`
    auto started = asio::co_spawn(runtime.executor(), commands::mock::mock_start(app, state, 0), asio::use_future);
    ASSERT_EQ(started.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(started.get().running);
    EXPECT_EQ(queue.use_count(), 3);  // and in the running server's callback
  }
  EXPECT_EQ(queue.use_count(), 2);
  state.mock().stop();
}

}  // namespace
}  // namespace korvesta
