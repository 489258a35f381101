/*
 * Drives CoreHost from outside, by command name and JSON arguments, and checks the answers it
 * queues. Each test gets a fresh host whose state lives in its own temporary directory, so
 * settings and history start from defaults. The call helper turns the asynchronous queue into a
 * blocking request: it invokes under a new id, polls the queue, and wraps the matching answer
 * under "ok" or "error". The tests then compare that wrapped value with exact rejection texts or
 * result records.
 */
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "lib/core_host.hpp"

namespace korvesta {
namespace {

using ipc::OutboundKind;
using nlohmann::json;

constexpr auto kAnswerTimeout = std::chrono::seconds(10);

class DispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("korvesta-dispatch-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The name holds the process id and the test name, which keeps parallel runs apart; clearing
    // first removes leftovers from an earlier process that had the same id.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    host_.build_state(root_ / "data");
  }
  void TearDown() override {
    // Shut down before deleting, so the host is stopped while its data directory still exists.
    host_.shutdown();
    std::filesystem::remove_all(root_);
  }

  // Invokes and waits for that call's answer; returns {"ok":…} or {"error":…}.
  json call(const std::string& command, json args = json::object()) {
    // Ids start at 1 and are not reused, so a late answer to a call that timed out cannot be taken
    // for the current one.
    const auto id = ++next_id_;
    host_.invoke(command, std::move(args), id);
    const auto deadline = std::chrono::steady_clock::now() + kAnswerTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
      for (auto& message : host_.queue()->drain()) {
        // Messages with another id, events and channel traffic are skipped and not kept, so only
        // one call can be awaited at a time.
        if (message.id != id || message.kind == OutboundKind::Event || message.kind == OutboundKind::Channel)
          continue;
        const char* key = message.kind == OutboundKind::Resolve ? "ok" : "error";
        return json{{key, json::parse(message.json)}};
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ADD_FAILURE() << "no answer for " << command;
    // The null value lets the test carry on after the recorded failure.
    return {};
  }

  std::filesystem::path root_;
  CoreHost host_;
  std::uint64_t next_id_ = 0;
};

TEST_F(DispatchTest, EveryCommandNameDispatches) {
  const char* names[] = {
      "get_app_info",       "get_settings",        "save_settings",          "init_workspace",
      "list_collections",   "save_collection",     "trash_collection",       "load_environments",
      "save_environments",  "parse_curl_command",  "export_curl_command",    "import_spec_collection",
      "export_collection_spec", "save_exported_spec", "list_history",       "clear_history",
      "send_http_request",  "run_collection",      "cancel_collection_run",  "sse_connect",
      "sse_disconnect",     "ws_connect",          "ws_send",                "ws_disconnect",
      "mock_start",         "mock_stop",           "mock_status",            "mock_update_rules",
      "proxy_start",        "proxy_stop",          "proxy_status",           "proxy_list_entries",
      "proxy_clear_entries", "run_benchmark",      "cancel_benchmark",
  };
  for (const char* name : names) {
    // With no arguments, some commands reject the call, for example cancel_benchmark for its
    // missing runId. That still proves the name was found.
    const auto answer = call(name);
    // Whatever a command answers, it is never the dispatcher's not-found text.
    if (answer.contains("error") && answer["error"].is_string()) {
      EXPECT_NE(answer["error"].get<std::string>(), std::string("Command ") + name + " not found") << name;
    }
  }
}

struct RejectionCase {
  const char* command;
  const char* args;
  const char* rejection;
};

TEST_F(DispatchTest, PlainTextRejections) {
  // Names match exactly: a capital letter or a trailing blank is not found, and the blank stays in
  // the text, giving two spaces before "not". Argument errors name the key and the command first,
  // then the reader's message. Port 65536 is one above the u16 maximum of 65535.
  const RejectionCase cases[] = {
      {"Mock_status", "{}", "Command Mock_status not found"},
      {"mock_status ", "{}", "Command mock_status  not found"},
      {"send_http_request",
       R"({"request":{"id":"r","name":"n","method":"GET","url":"http://127.0.0.1:9/"}})",
       "invalid args `envVariables` for command `send_http_request`: command send_http_request missing "
       "required key envVariables"},
      {"send_http_request", R"({"request":"GET /","envVariables":[]})",
       "invalid args `request` for command `send_http_request`: invalid type: string \"GET /\", expected "
       "struct HttpRequestSpec"},
      {"mock_start", R"({"port":65536})",
       "invalid args `port` for command `mock_start`: invalid value: integer `65536`, expected u16"},
      {"mock_start", R"({"port":-1})",
       "invalid args `port` for command `mock_start`: invalid value: integer `-1`, expected u16"},
      {"trash_collection", R"({"fileName":null})",
       "invalid args `fileName` for command `trash_collection`: invalid type: null, expected a string"},
      {"cancel_benchmark", "{}",
       "invalid args `runId` for command `cancel_benchmark`: command cancel_benchmark missing required key "
       "runId"},
  };
  for (const auto& c : cases) {
    const auto answer = call(c.command, json::parse(c.args));
    // The parentheses are needed because the preprocessor would split the macro arguments at the
    // comma inside the braces.
    EXPECT_EQ(answer, (json{{"error", c.rejection}})) << c.command << " " << c.args;
  }
}

TEST_F(DispatchTest, ExtraKeysAndArgumentsOfArgumentlessCommandsAreIgnored) {
  EXPECT_TRUE(call("get_settings", json{{"unexpected", 1}}).contains("ok"));
  EXPECT_EQ(call("list_history", json{{"x", json::array()}}), (json{{"ok", json::array()}}));
}

TEST_F(DispatchTest, CancelCollectionRunWithoutRunIdCancelsAll) {
  // Nothing is running, so an absent, a null and an unknown runId each answer false. The first two
  // show that the key is optional here, unlike in cancel_benchmark.
  EXPECT_EQ(call("cancel_collection_run"), (json{{"ok", false}}));
  EXPECT_EQ(call("cancel_collection_run", json{{"runId", nullptr}}), (json{{"ok", false}}));
  EXPECT_EQ(call("cancel_collection_run", json{{"runId", "nope"}}), (json{{"ok", false}}));
}

TEST_F(DispatchTest, AsyncBadArgumentChangesNothing) {
  const auto before = call("list_history");
  const auto answer = call("send_http_request", json{{"request", 1}, {"envVariables", json::array()}});
  ASSERT_TRUE(answer["error"].is_string());
  // Both snapshots include the "ok" wrapper, so this also fails if listing the history starts to
  // return an error.
  EXPECT_EQ(call("list_history"), before);
}

TEST_F(DispatchTest, SaveSettingsRoundTripsThroughTheCommand) {
  auto settings = call("get_settings")["ok"];
  settings["theme"] = "dark";
  EXPECT_EQ(call("save_settings", json{{"settings", settings}}), (json{{"ok", settings}}));
  EXPECT_EQ(call("get_settings"), (json{{"ok", settings}}));
  // An empty record fails on its first required field.
  const auto missing = call("save_settings", json{{"settings", json::object()}});
  EXPECT_EQ(missing, (json{{"error", "invalid args `settings` for command `save_settings`: missing field `theme`"}}));
}

}  // namespace
}  // namespace korvesta

namespace korvesta {
namespace {

TEST_F(DispatchTest, ServiceStatusCommandsWhileNothingRuns) {
  const auto mock = call("mock_status")["ok"];
  EXPECT_EQ(mock["running"], false);
  EXPECT_EQ(mock["port"], 9099);
  ASSERT_EQ(mock["rules"].size(), 2u);
  EXPECT_EQ(mock["rules"][0]["id"], "mock-health");
  // Stopping an idle server is no error and answers the same snapshot as the status command.
  EXPECT_EQ(call("mock_stop"), (json{{"ok", mock}}));

  const json stopped_proxy = {{"running", false}, {"port", 8899}, {"capturedCount", 0}};
  EXPECT_EQ(call("proxy_status"), (json{{"ok", stopped_proxy}}));
  EXPECT_EQ(call("proxy_stop"), (json{{"ok", stopped_proxy}}));
  EXPECT_EQ(call("proxy_clear_entries"), (json{{"ok", stopped_proxy}}));
  EXPECT_EQ(call("proxy_list_entries"), (json{{"ok", json::array()}}));
}

TEST_F(DispatchTest, MockRulesAreReplacedWithTheHitCountsSent) {
  auto rules = call("mock_status")["ok"]["rules"];
  // The count of 7 must come back unchanged and the erased rule must stay gone: the sent list
  // replaces the stored one and is not merged with it.
  rules[0]["hitCount"] = 7;
  rules.erase(1);
  const auto updated = call("mock_update_rules", json{{"rules", rules}})["ok"];
  EXPECT_EQ(updated["rules"], rules);
  EXPECT_EQ(call("mock_status")["ok"]["rules"], rules);
}

TEST_F(DispatchTest, SessionAndRunCommandsForUnknownIds) {
  EXPECT_EQ(call("ws_send", json{{"sessionId", "nope"}, {"payload", "hi"}}),
            (json{{"error", {{"code", "STREAM_ERROR"}, {"message", "Stream error: WebSocket session not found"}}}}));
  // Disconnecting an unknown session succeeds with null, while sending to one is an error with a
  // code and a message.
  EXPECT_EQ(call("ws_disconnect", json{{"sessionId", "nope"}}), (json{{"ok", nullptr}}));
  EXPECT_EQ(call("sse_disconnect", json{{"sessionId", "nope"}}), (json{{"ok", nullptr}}));
  EXPECT_EQ(call("cancel_benchmark", json{{"runId", "nope"}}), (json{{"ok", false}}));
}

}  // namespace
}  // namespace korvesta
