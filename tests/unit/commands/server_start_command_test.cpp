#include <chrono>
#include <functional>
#include <future>
#include <memory>

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include "commands/mock.hpp"
#include "commands/proxy.hpp"
#include "lib/outbound_queue.hpp"
#include "lib/runtime.hpp"
#include "state/app_state.hpp"

namespace korvesta {
namespace {

namespace asio = boost::asio;

// A running server's announcement callback keeps its own hold on the interface's queue:
// starting the server must leave every other hold in place, so the queue is freed only once
// no one (the caller nor the server) needs it.
TEST(ServerStartCommand, TheCallbackHoldsTheQueueForAsLongAsTheServerRuns) {
  struct Case {
    const char* server;
    std::function<asio::awaitable<bool>(AppState&, const ipc::EventEmitter&)> start;
    std::function<void(AppState&)> stop;
  };
  const Case cases[] = {
      {"mock",
       [](AppState& state, const ipc::EventEmitter& app) -> asio::awaitable<bool> {
         auto start = commands::mock::mock_start(app, state, 0);
         co_return (co_await std::move(start)).running;
       },
       [](AppState& state) { state.mock().stop(); }},
      {"proxy",
       [](AppState& state, const ipc::EventEmitter& app) -> asio::awaitable<bool> {
         auto start = commands::proxy::proxy_start(state, app, 0);
         co_return (co_await std::move(start)).running;
       },
       [](AppState& state) { state.proxy().stop(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.server);
    auto queue = std::make_shared<ipc::OutboundQueue>();
    AppState state(std::nullopt);
    Runtime runtime{2};
    {
      const ipc::EventEmitter app(queue);
      ASSERT_EQ(queue.use_count(), 2);  // here and in `app`
      auto started = asio::co_spawn(runtime.executor(), c.start(state, app), asio::use_future);
      ASSERT_EQ(started.wait_for(std::chrono::seconds(10)), std::future_status::ready);
      EXPECT_TRUE(started.get());
      EXPECT_EQ(queue.use_count(), 3);  // and in the running server's callback
    }
    EXPECT_EQ(queue.use_count(), 2);
    c.stop(state);
  }
}

}  // namespace
}  // namespace korvesta
