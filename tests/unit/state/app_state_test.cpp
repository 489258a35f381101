/*
 * Checks AppState, which holds the settings, the history and the network services together. The
 * tests cover the bounded history, the workspace folder derived from the saved settings, what the
 * services hold right after the start, and shutdown_all. A state built with nullopt has no data
 * folder, which keeps the tests that need no settings file off the disk. The shutdown test puts
 * stop signals into the registries by hand and lets coroutines stand in for the running sessions.
 */
#include "state/app_state.hpp"

#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "state/paths.hpp"
#include "support/temp_folder.hpp"

namespace korvesta {
namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using testing::TempFolder;

// The number appears in the id, so the order and the dropped entries can be read off the ids.
HistoryEntry entry(int n) {
  HistoryEntry e;
  e.id = "entry-" + std::to_string(n);
  e.url = "http://127.0.0.1/" + std::to_string(n);
  return e;
}

TEST(AppStateHistory, KeepsTheNewest200NewestFirst) {
  AppState state(std::nullopt);
  EXPECT_TRUE(state.list_history().empty());
  // One more than the limit: entry-1 falls out, which leaves entry-201 at the front and entry-2 at
  // the back.
  for (int n = 1; n <= 201; ++n) state.push_history(entry(n));
  const auto history = state.list_history();
  ASSERT_EQ(history.size(), 200u);
  EXPECT_EQ(history.front().id, "entry-201");
  EXPECT_EQ(history.back().id, "entry-2");
}

TEST(AppStateHistory, ListedCopyStaysAndClearingStartsANewHistory) {
  AppState state(std::nullopt);
  state.push_history(entry(1));
  const auto before = state.list_history();
  // Pushed after the list was taken; the held list must keep its single entry.
  state.push_history(entry(2));
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(before.front().id, "entry-1");

  state.clear_history();
  EXPECT_TRUE(state.list_history().empty());
  // Clearing empties the history without closing it, and nothing from before the clear may return
  // beside the new entry.
  state.push_history(entry(3));
  const auto after = state.list_history();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after.front().id, "entry-3");
}

TEST(AppStateWorkspaceRoot, FollowsTheSavedWorkspacePathEachCall) {
  TempFolder scratch;
  AppState state(scratch.path());
  EXPECT_EQ(state.workspace_root(), scratch.path() / "workspace");  // filled in at load
  struct Case {
    std::string workspace_path;
    fs::path expected;
  };
  // Empty and all-blank paths both lead to the folder inside the data folder, while a path with
  // real characters is used with its blanks, not trimmed.
  const Case cases[] = {
      {"", scratch.path() / "workspace"},
      {"   ", scratch.path() / "workspace"},
      {"  /x  ", "  /x  "},
  };
  for (const auto& c : cases) {
    AppSettings settings = state.settings().get();
    settings.workspace_path = c.workspace_path;
    state.settings().save(settings);
    // One state serves all the cases, so a root computed once at the start would fail from the
    // third case on.
    EXPECT_EQ(state.workspace_root(), c.expected) << '"' << c.workspace_path << '"';
  }
  EXPECT_FALSE(fs::exists(scratch.path() / "workspace"));  // creates nothing
}

TEST(AppStateWorkspaceRoot, WithoutADataFolderFallsBackToThePerUserTemporaryFolder) {
  AppState state(std::nullopt);
  EXPECT_EQ(state.settings().get(), AppSettings{});
  // No data folder means no workspace folder inside it, and the default settings name none either,
  // so the fallback has to step in.
  EXPECT_EQ(state.workspace_root(), fallback_workspace_dir());
}

TEST(AppStateStart, ProxyExcludesWhatTheSettingsFileSays) {
  struct Case {
    const char* what;
    std::optional<std::string> list;  // JSON of proxyExcludeHosts; none: key absent
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"custom list", R"(["api.internal","*.corp"])", {"api.internal", "*.corp"}},
      {"empty list", "[]", {}},
      {"key absent", std::nullopt, default_proxy_exclude_hosts()},
  };
  for (const auto& c : cases) {
    TempFolder scratch;
    // The closing brace is left off so that the list can be appended. The "empty list" case ends
    // in ,"proxyExcludeHosts":[]} and the last case gets just the brace.
    std::string text =
        R"({"theme":"light","locale":"en","workspacePath":"/w","defaultTimeoutMs":1,"followRedirects":true,)"
        R"("proxyPort":1,"mockPort":2)";
    if (c.list) text += R"(,"proxyExcludeHosts":)" + *c.list;
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // state below reads it.
    std::ofstream(scratch.path() / "settings.json") << text << "}";
    // The proxy gets its list during construction, with no save or other call in between.
    AppState state(scratch.path());
    EXPECT_EQ(state.proxy().exclude_hosts(), c.expected) << c.what;
  }
  AppState without_folder(std::nullopt);
  EXPECT_EQ(without_folder.proxy().exclude_hosts(), default_proxy_exclude_hosts());
}

// A state must not open sessions or ports by itself; the mock's rules are the one thing here that
// does not start out empty.
TEST(AppStateStart, RegistriesAndServersStartEmptyAndMockHasTheBuiltInRules) {
  AppState state(std::nullopt);
  EXPECT_EQ(state.websocket()->session_count(), 0u);
  EXPECT_EQ(state.sse()->session_count(), 0u);
  EXPECT_EQ(state.benchmark()->running_count(), 0u);
  EXPECT_EQ(state.runner()->running_count(), 0u);
  EXPECT_EQ(state.proxy().server().running_port(), std::nullopt);
  EXPECT_EQ(state.mock().server().running_port(), std::nullopt);
  EXPECT_EQ(state.mock().rules(), default_mock_rules());
}

TEST(AppStateShutdown, WithNothingRunningReturnsAtOnce) {
  AppState state(std::nullopt);
  state.shutdown_all();
  // A second shutdown has to be harmless as well, since it finds the same empty registries.
  state.shutdown_all();
  EXPECT_EQ(state.proxy().server().running_port(), std::nullopt);
}

// Every session waits on one io_context that runs only after shutdown_all has returned, so
// shutdown cannot have waited for any of them, and the waits resume in the order they were
// signalled.
TEST(AppStateShutdown, SignalsEveryServiceInOrderWithoutWaiting) {
  AppState state(std::nullopt);
  asio::io_context context;
  std::vector<std::string> woken;
  // Stands in for a server loop or an SSE session. Name and receiver are moved into the lambda
  // because the coroutine outlives this call, whereas woken is shared by reference and collects
  // the order of waking.
  auto watch_task = [&](std::string name, WatchReceiver receiver) {
    asio::co_spawn(
        context,
        [&woken, name = std::move(name), receiver = std::move(receiver)]() mutable -> asio::awaitable<void> {
          if (co_await receiver.async_wait_for(true, asio::use_awaitable)) woken.push_back(name);
        },
        asio::detached);
  };
  // WebSocket sessions are stopped by a queued command, not by a watch, so this task takes one
  // command and counts it if it is WsClose.
  auto ws_task = [&](std::string name, CommandReceiver<WsCommand> queue) {
    asio::co_spawn(
        context,
        [&woken, name = std::move(name), queue = std::move(queue)]() mutable -> asio::awaitable<void> {
          auto command = co_await queue.async_receive(asio::use_awaitable);
          if (command && std::holds_alternative<WsClose>(*command)) woken.push_back(name);
        },
        asio::detached);
  };

  auto [proxy_stop, proxy_loop] = make_watch(false);
  // Recording a stop signal and a port number makes the service count as running without a socket
  // being opened.
  state.proxy().server().record({std::move(proxy_stop), 8899});
  watch_task("proxy", std::move(proxy_loop));
  auto [mock_stop, mock_loop] = make_watch(false);
  state.mock().server().record({std::move(mock_stop), 9099});
  watch_task("mock", std::move(mock_loop));
  // Two sessions show that shutdown goes through the whole registry and does not stop at the
  // first.
  for (const char* id : {"ws-1", "ws-2"}) {
    auto [sender, queue] = make_command_channel<WsCommand>();
    state.websocket()->register_session(id, std::move(sender));
    ws_task(id, std::move(queue));
  }
  auto [sse_stop, sse_session] = make_watch(false);
  state.sse()->register_session("sse-1", std::move(sse_stop));
  watch_task("sse", std::move(sse_session));
  // Benchmarks and collection runs are cancelled through a shared flag that can be read directly,
  // so they need no task here.
  auto benchmark_flag = state.benchmark()->register_run("bench-1");
  auto run_flag = state.runner()->register_run("run-1");

  // poll() runs what is ready and returns without blocking. Without this step the tasks would not
  // yet be waiting when the signals come, and the order of waking would say nothing about the
  // order of signalling.
  context.poll();  // every task is now suspended in its wait
  ASSERT_TRUE(woken.empty());
  state.shutdown_all();
  // Both flags are already set when shutdown_all returns, before a task has had the chance to run.
  EXPECT_TRUE(benchmark_flag->load());
  EXPECT_TRUE(run_flag->load());
  EXPECT_EQ(state.proxy().server().running_port(), std::nullopt);
  EXPECT_EQ(state.mock().server().running_port(), std::nullopt);
  EXPECT_EQ(state.websocket()->session_count(), 0u);
  EXPECT_EQ(state.sse()->session_count(), 0u);
  // The signals have been given, but no thread runs the context yet, so the sessions cannot have
  // reacted.
  ASSERT_TRUE(woken.empty());

  context.run();
  // Proxy, mock, two WebSocket sessions and one SSE session make five; the two flags wake nobody.
  ASSERT_EQ(woken.size(), 5u);
  EXPECT_EQ(woken[0], "proxy");
  EXPECT_EQ(woken[1], "mock");
  // The order between services is fixed, but the order of sessions within the WebSocket registry
  // is left open.
  EXPECT_TRUE((woken[2] == "ws-1" && woken[3] == "ws-2") || (woken[2] == "ws-2" && woken[3] == "ws-1"));
  EXPECT_EQ(woken[4], "sse");
}

}  // namespace
}  // namespace korvesta
