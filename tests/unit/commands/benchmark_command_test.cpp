#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "lib/core_host.hpp"
#include "support/loopback_http_server.hpp"
#include "support/temp_folder.hpp"

namespace korvesta {
namespace {

using ipc::OutboundKind;
using nlohmann::json;
using test::LoopbackHttpServer;
using test::RecordedRequest;
using test::reply;

constexpr auto kAnswerTimeout = std::chrono::seconds(20);
constexpr std::uint64_t kChannel = 41;

std::vector<std::string> keys_in_order(const std::string& object_text) {
  std::vector<std::string> keys;
  const auto object = nlohmann::ordered_json::parse(object_text);
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

// The messages of one call as the interface receives them: channel messages, then the answer.
struct Call {
  std::vector<json> channel;
  json answer;  // {"ok": …} or {"error": …}
  std::vector<std::string> raw_channel;
  std::string raw_answer;
};

class BenchmarkCommand : public ::testing::Test {
 protected:
  void SetUp() override { host_.build_state(folder_.path() / "data"); }
  void TearDown() override { host_.shutdown(); }

  // Invokes and waits for that call's answer; `on_channel` sees each channel message as it
  // comes, and answers to other calls are kept in `answers_`.
  Call call(const std::string& command, json args, std::function<void(const json&)> on_channel = {}) {
    const std::uint64_t id = ++next_id_;
    host_.invoke(command, std::move(args), id);
    Call result;
    const auto deadline = std::chrono::steady_clock::now() + kAnswerTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
      for (auto& message : host_.queue()->drain()) {
        if (message.kind == OutboundKind::Channel && message.id == kChannel) {
          result.raw_channel.push_back(message.json);
          result.channel.push_back(json::parse(message.json));
          if (on_channel) on_channel(result.channel.back());
        } else if (message.kind == OutboundKind::Resolve || message.kind == OutboundKind::Reject) {
          json answer{{message.kind == OutboundKind::Resolve ? "ok" : "error", json::parse(message.json)}};
          if (message.id != id) {
            answers_[message.id] = std::move(answer);
            continue;
          }
          result.raw_answer = message.json;
          result.answer = std::move(answer);
          return result;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ADD_FAILURE() << "no answer for " << command;
    return result;
  }

  // Sends a call without waiting; its answer lands in `answers_`.
  std::uint64_t send(const std::string& command, json args) {
    const std::uint64_t id = ++next_id_;
    host_.invoke(command, std::move(args), id);
    return id;
  }

  static json config(const std::string& url, int concurrency, int total) {
    return {{"request", {{"id", "b"}, {"name", "b"}, {"method", "GET"}, {"url", url}}},
            {"concurrency", concurrency},
            {"totalRequests", total},
            {"envVariables", json::array()}};
  }

  testing::TempFolder folder_;
  CoreHost host_;
  std::uint64_t next_id_ = 0;
  std::map<std::uint64_t, json> answers_;
};

TEST_F(BenchmarkCommand, ProgressComesOnTheChannelBeforeTheReport) {
  LoopbackHttpServer server([](const RecordedRequest&) { return reply(200, {}, "ok"); });
  const auto run = call("run_benchmark", {{"config", config(server.url("/"), 2, 10)},
                                          {"onProgress", {{"__channel", kChannel}}}});
  ASSERT_TRUE(run.answer.contains("ok")) << run.raw_answer;
  const json& report = run.answer["ok"];
  EXPECT_EQ(report["completed"], 10);
  EXPECT_EQ(report["statusHistogram"], (json{{"200", 10}}));
  EXPECT_EQ(keys_in_order(run.raw_answer),
            (std::vector<std::string>{"runId", "cancelled", "totalRequests", "completed", "succeeded",
                                      "failed", "elapsedMs", "qps", "minMs", "avgMs", "p50Ms", "p95Ms",
                                      "p99Ms", "maxMs", "statusHistogram"}));

  ASSERT_EQ(run.channel.size(), 11u) << "the opening message, then one per completion";
  EXPECT_EQ(run.channel.front()["completed"], 0);
  for (const auto& message : run.channel) {
    EXPECT_EQ(message["runId"], report["runId"]);
    EXPECT_EQ(message["total"], 10);
  }
  EXPECT_EQ(keys_in_order(run.raw_channel.back()),
            (std::vector<std::string>{"runId", "completed", "total", "succeeded", "failed", "elapsedMs",
                                      "currentQps"}));

  EXPECT_EQ(call("cancel_benchmark", {{"runId", report["runId"]}}).answer, (json{{"ok", false}}));
}

TEST_F(BenchmarkCommand, ARunningBenchmarkIsCancelledByTheIdOfItsFirstProgress) {
  LoopbackHttpServer server([](const RecordedRequest&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return reply(200);
  });
  std::optional<std::uint64_t> cancel_call;
  const auto run =
      call("run_benchmark",
           {{"config", config(server.url("/"), 2, 2000)}, {"onProgress", {{"__channel", kChannel}}}},
           [&](const json& progress) {
             if (!cancel_call) cancel_call = send("cancel_benchmark", {{"runId", progress["runId"]}});
           });
  ASSERT_TRUE(cancel_call.has_value());
  EXPECT_EQ(answers_[*cancel_call], (json{{"ok", true}}));
  ASSERT_TRUE(run.answer.contains("ok")) << run.raw_answer;
  EXPECT_EQ(run.answer["ok"]["cancelled"], true);
  EXPECT_EQ(run.answer["ok"]["totalRequests"], 2000);
  EXPECT_LT(run.answer["ok"]["completed"].get<int>(), 2000);
  ASSERT_FALSE(run.channel.empty());
  EXPECT_EQ(run.channel.back()["completed"], run.answer["ok"]["completed"])
      << "the last progress is the report's";
}

TEST_F(BenchmarkCommand, ErrorsAreAnsweredWithoutProgress) {
  const auto invalid =
      call("run_benchmark", {{"config", config("::nope", 2, 10)}, {"onProgress", {{"__channel", kChannel}}}});
  ASSERT_TRUE(invalid.answer.contains("error")) << invalid.raw_answer;
  EXPECT_EQ(invalid.answer["error"]["code"], "INVALID_URL");
  EXPECT_TRUE(invalid.channel.empty());

  const auto no_channel = call("run_benchmark", {{"config", config("http://127.0.0.1:9/", 1, 1)}});
  EXPECT_EQ(no_channel.answer,
            (json{{"error",
                   "invalid args `onProgress` for command `run_benchmark`: command run_benchmark missing "
                   "required key onProgress"}}));
}

}  // namespace
}  // namespace korvesta
