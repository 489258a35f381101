#include "commands/proxy.hpp"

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

// As for the mock: the running proxy's entry callback keeps its own hold on the interface's
// queue, and starting it leaves every other hold in place.
TEST(ProxyStartCommand, TheEntryCallbackHoldsTheQueueForAsLongAsTheProxyRuns) {
  auto queue = std::make_shared<ipc::OutboundQueue>();
  AppState state(std::nullopt);
  Runtime runtime{2};
  {
    const ipc::EventEmitter app(queue);
    ASSERT_EQ(queue.use_count(), 2);  // here and in `app`
    auto started = asio::co_spawn(runtime.executor(), commands::proxy::proxy_start(state, app, 0), asio::use_future);
    ASSERT_EQ(started.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(started.get().running);
    EXPECT_EQ(queue.use_count(), 3);  // and in the running proxy's callback
  }
  EXPECT_EQ(queue.use_count(), 2);
  state.proxy().stop();
}

}  // namespace
}  // namespace korvesta
