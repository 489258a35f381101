#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include "error/korvesta_error.hpp"
#include "models/settings.hpp"
#include "net/bench/benchmark_manager.hpp"
#include "net/runner/collection_runner.hpp"
#include "net/mock/mock_service.hpp"
#include "net/proxy/proxy_service.hpp"
#include "net/stream/sse_manager.hpp"
#include "net/stream/websocket_manager.hpp"

namespace korvesta {
namespace {

TEST(CollectionRunner, CancelByIdOrAllAnswersWhetherARunWasRegistered) {
  CollectionRunner runner;
  // nullopt asks for all runs; with none registered the answer is false, as for an unknown id.
  EXPECT_FALSE(runner.cancel(std::nullopt));
  EXPECT_FALSE(runner.cancel(std::string("missing")));

  // The registry and the run share this flag, so a cancel becomes visible without a further call.
  auto first = runner.register_run("run-1");
  auto second = runner.register_run("run-2");
  EXPECT_TRUE(runner.cancel(std::string("run-1")));
  EXPECT_TRUE(first->load());
  EXPECT_FALSE(second->load());
  EXPECT_FALSE(runner.cancel(std::string("run-3")));

  // run-1 was cancelled before but is still registered, so this reaches both runs.
  EXPECT_TRUE(runner.cancel(std::nullopt));
  EXPECT_TRUE(second->load());
  EXPECT_EQ(runner.running_count(), 2u);  // cancelling leaves the runs registered

  runner.unregister_run("run-1");
  // An id is unknown once its run has unregistered, even if its flag was set earlier.
  EXPECT_FALSE(runner.cancel(std::string("run-1")));
}

TEST(BenchmarkManager, CancelAllSetsEveryFlagAndAFinishedRunIsNotFound) {
  BenchmarkManager benchmarks;
  // With nothing registered this must simply return.
  benchmarks.cancel_all();
  auto a = benchmarks.register_run("a");
  auto b = benchmarks.register_run("b");
  benchmarks.cancel_all();
  EXPECT_TRUE(a->load());
  EXPECT_TRUE(b->load());
  EXPECT_EQ(benchmarks.running_count(), 2u);

  // Reusing an id replaces the flag. The old one for "a" is already set, so sharing it would start
  // the new run cancelled.
  auto replaced = benchmarks.register_run("a");
  EXPECT_FALSE(replaced->load());
  benchmarks.unregister_run("b");
  EXPECT_FALSE(benchmarks.cancel("b"));
  EXPECT_TRUE(benchmarks.cancel("a"));
  // A cancel by id reaches the flag registered last under that id.
  EXPECT_TRUE(replaced->load());
}

TEST(WebSocketManager, DisconnectAllEmptiesTheRegistryAndQueuesCloseForLiveSessions) {
  WebSocketManager manager;
  manager.disconnect_all();

  auto [live_sender, live_queue] = make_command_channel<WsCommand>();
  auto [ended_sender, ended_queue] = make_command_channel<WsCommand>();
  manager.register_session("live", std::move(live_sender));
  manager.register_session("ended", std::move(ended_sender));
  { auto gone = std::move(ended_queue); }  // that session's task has already finished

  // Sending to the ended session cannot succeed, and that must neither throw nor keep the live
  // session from getting its close.
  manager.disconnect_all();
  EXPECT_EQ(manager.session_count(), 0u);
  // try_receive does not wait, so the command has to be in the queue by the time disconnect_all
  // returns.
  auto command = live_queue.try_receive();
  ASSERT_TRUE(command.has_value());
  EXPECT_TRUE(std::holds_alternative<WsClose>(*command));
  // The registry held the only sender: the queue has ended.
  EXPECT_EQ(live_queue.receive_for(std::chrono::milliseconds(0)), std::nullopt);
}

TEST(WebSocketManager, DisconnectOfOneSessionLeavesTheOthers) {
  WebSocketManager manager;
  auto [first_sender, first_queue] = make_command_channel<WsCommand>();
  auto [second_sender, second_queue] = make_command_channel<WsCommand>();
  manager.register_session("first", std::move(first_sender));
  manager.register_session("second", std::move(second_sender));
  manager.disconnect("first");
  // A repeated or unknown id is ignored; had either removed something else, the count below would
  // not be 1.
  manager.disconnect("first");
  manager.disconnect("unknown");
  EXPECT_EQ(manager.session_count(), 1u);
  EXPECT_TRUE(first_queue.try_receive().has_value());
  EXPECT_FALSE(second_queue.try_receive().has_value());
}

TEST(SseManager, DisconnectAllSignalsListeningSessionsAndEndsEverySignal) {
  SseManager manager;
  manager.disconnect_all();

  auto [listening_stop, listening] = make_watch(false);
  auto [ended_stop, ended] = make_watch(false);
  manager.register_session("listening", std::move(listening_stop));
  manager.register_session("ended", std::move(ended_stop));
  { auto gone = std::move(ended); }

  // One of the two receivers is already gone, which must not stop the other from being signalled.
  manager.disconnect_all();
  EXPECT_EQ(manager.session_count(), 0u);
  EXPECT_TRUE(listening.value());
  // The signal is sent first and the sender dropped afterwards, so the session can still read true
  // from a closed watch.
  EXPECT_TRUE(listening.is_closed());
}

TEST(SseManager, ReplacingASessionIdEndsTheOldSignalAndDisconnectReachesTheNewOne) {
  SseManager manager;
  auto [old_stop, old_session] = make_watch(false);
  auto [new_stop, new_session] = make_watch(false);
  manager.register_session("s", std::move(old_stop));
  manager.register_session("s", std::move(new_stop));
  // Registering the id again drops the old sender. The old session sees its watch closed while the
  // value is still false, so it has to treat closing as an end too.
  EXPECT_TRUE(old_session.is_closed());
  EXPECT_FALSE(old_session.value());
  manager.disconnect("s");
  // The id now leads to the newer session, and the disconnect signals that one.
  EXPECT_TRUE(new_session.value());
  manager.disconnect("s");
}

TEST(ProxyService, StartsWithTheBuiltInListWhichARunningProxySeesReplacedWhole) {
  ProxyService proxy;
  EXPECT_EQ(proxy.exclude_hosts(), default_proxy_exclude_hosts());
  EXPECT_TRUE(proxy.shared_entries()->queue.empty());
  // Fetched once and used across both replacements, as a running proxy would do.
  const auto running = proxy.shared_exclude_hosts();
  proxy.set_exclude_hosts({"api.internal"});
  EXPECT_EQ(running->snapshot(), std::vector<std::string>{"api.internal"});
  proxy.set_exclude_hosts({});
  // An empty list replaces the former one entirely and does not bring the built-in hosts back.
  EXPECT_TRUE(running->read([](const std::vector<std::string>& hosts) { return hosts.empty(); }));
}

TEST(LocalServers, StopSignalsTheRunningServerAndIsHarmlessWithoutOne) {
  ProxyService proxy;
  MockService mock;
  // Neither service has a server recorded yet, so both calls have nothing to signal.
  proxy.stop();
  mock.stop();
  auto [proxy_stop, proxy_loop] = make_watch(false);
  auto [mock_stop, mock_loop] = make_watch(false);
  proxy.server().record({std::move(proxy_stop), 8899});
  mock.server().record({std::move(mock_stop), 9099});
  proxy.stop();
  EXPECT_TRUE(proxy_loop.value());
  // The two services keep separate servers: stopping the proxy leaves the mock running.
  EXPECT_FALSE(mock_loop.value());
  mock.stop();
  EXPECT_TRUE(mock_loop.value());
  // Stopping the server does not touch the configured rules.
  EXPECT_EQ(mock.rules(), default_mock_rules());
}

}  // namespace
}  // namespace korvesta

namespace korvesta {
namespace {

// A send run on a context of its own until it answers or the context has nothing left to
// do: its error text, "" for a send that answered, none for one still waiting.
struct SendRun {
  boost::asio::io_context context;
  std::optional<std::string> answer;

  void start(WebSocketManager& manager, std::string id, std::string text) {
    boost::asio::co_spawn(context, manager.send(std::move(id), std::move(text)),
                          [this](std::exception_ptr error) {
                            answer = "";
                            if (!error) return;
                            try {
                              std::rethrow_exception(error);
                            } catch (const KorvestaError& e) {
                              answer = e.message();
                            }
                          });
    poll();
  }
  void poll() {
    context.restart();
    context.poll();
  }
};

TEST(WebSocketManagerSend, QueuesTextAndTellsAnEndedSessionApart) {
  WebSocketManager manager;
  auto [sender, receiver] = make_command_channel<WsCommand>();
  manager.register_session("s1", sender);
  SendRun hello;
  hello.start(manager, "s1", "hello");
  EXPECT_EQ(hello.answer, "");
  auto command = receiver.try_receive();
  ASSERT_TRUE(command.has_value());
  EXPECT_EQ(std::get<WsSendText>(*command).text, "hello");

  {
    auto ended = std::move(receiver);  // the session's task is gone
  }
  SendRun again;
  again.start(manager, "s1", "again");
  EXPECT_EQ(again.answer, "Stream error: WebSocket session already closed");
}

TEST(WebSocketManagerSend, ASendBehindAFullBacklogAnswersOnceTheTextsAheadAreWrittenOrTheSessionEnds) {
  WebSocketManager manager;
  auto [sender, receiver] = make_command_channel<WsCommand>();
  auto backlog = std::make_shared<DeliveryWindow>(DeliveryWindow::kUnbounded, kWsSendBacklogBytes);
  manager.register_session("s1", sender, backlog);
  const std::string half(kWsSendBacklogBytes / 2, 'h');
  SendRun first, second, third, fourth;
  first.start(manager, "s1", half);
  second.start(manager, "s1", half);
  third.start(manager, "s1", "behind a full backlog");
  EXPECT_EQ(first.answer, "");
  EXPECT_EQ(second.answer, "");
  EXPECT_EQ(third.answer, std::nullopt);
  // Queued in order all the same: the waiting send's text is already behind the others.
  for (const char* expected : {"h", "h", "b"}) {
    auto command = receiver.try_receive();
    ASSERT_TRUE(command.has_value());
    EXPECT_EQ(std::get<WsSendText>(*command).text.substr(0, 1), expected);
  }

  backlog->taken(1, half.size());  // the session wrote the first text
  third.poll();
  EXPECT_EQ(third.answer, "");

  fourth.start(manager, "s1", half);
  SendRun fifth;
  fifth.start(manager, "s1", "x");
  EXPECT_EQ(fifth.answer, std::nullopt);
  backlog->close();  // the session ends
  fifth.poll();
  EXPECT_EQ(fifth.answer, "Stream error: WebSocket session already closed");
}

}  // namespace
}  // namespace korvesta
