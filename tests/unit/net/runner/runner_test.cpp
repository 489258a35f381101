#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "error/korvesta_error.hpp"
#include "net/runner/collection_runner.hpp"
#include "workspace/env.hpp"

namespace korvesta::net {
namespace {

using boost::asio::awaitable;
using Reply = std::function<HttpResponseData()>;  // throws KorvestaError for a failed request
const std::string kMask = "\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022";

HttpRequestSpec request(std::string id, std::string url = "http://h/") {
  HttpRequestSpec r;
  r.id = id;
  r.name = "Request " + id;
  r.method = "get";
  r.url = std::move(url);
  return r;
}

HttpResponseData response(std::uint16_t status, std::string body = "",
                          std::vector<ExtractedVarResult> extracted = {},
                          std::vector<AssertionResult> assertions = {}) {
  HttpResponseData r;
  r.status = status;
  r.status_text = "S" + std::to_string(status);
  r.duration_ms = 4;
  r.size_bytes = body.size();
  r.body = std::move(body);
  r.final_url = "http://h/final";
  r.extracted_vars = std::move(extracted);
  r.assertions = std::move(assertions);
  return r;
}

ExtractedVarResult extracted(std::string target, std::optional<std::string> value, bool secret = false) {
  ExtractedVarResult e;
  e.extractor_id = "e-" + target;
  e.target_var = std::move(target);
  e.matched = value.has_value();
  e.value = std::move(value);
  e.secret = secret;
  return e;
}

AssertionResult check(bool passed, std::string actual = "") {
  return {"a", AssertionKind::BodyContains, "", "x", std::move(actual), passed};
}

// A run whose requests answer from a table by request id, recording what was sent and waited.
struct FakeRun {
  CollectionRunner registry;
  std::map<std::string, Reply> replies;
  std::vector<std::string> sent_urls;  // the URLs interpolated with the variables of each send
  std::vector<std::chrono::milliseconds> sleeps;
  std::vector<CollectionRunProgress> progress;
  std::vector<std::size_t> steps_seen_at_progress;  // how many progress calls preceded, per call
  std::function<void()> on_send;                    // runs inside each send
  std::function<void()> on_sleep;                   // runs inside each delay
  bool real_delays = false;                         // the runner's own timer instead of recording

  RunHooks hooks() {
    RunHooks hooks{.execute = [this](const HttpRequestSpec& r,
                                     const std::vector<EnvVariable>& vars) -> awaitable<HttpResponseData> {
                     sent_urls.push_back(workspace::interpolate_text(r.url, vars));
                     if (on_send) on_send();
                     co_return replies.at(r.id)();
                   },
                   .sleep = [this](std::chrono::milliseconds d) -> awaitable<void> {
                     sleeps.push_back(d);
                     if (on_sleep) on_sleep();
                     co_return;
                   }};
    if (real_delays) hooks.sleep = nullptr;
    return hooks;
  }

  CollectionRunReport run(CollectionRunRequest plan) {
    boost::asio::io_context context;
    auto sink = [this](const CollectionRunProgress& p) { progress.push_back(p); };
    auto result =
        boost::asio::co_spawn(context, registry.run(sink, std::move(plan), hooks()), boost::asio::use_future);
    context.run();
    return result.get();
  }
};

CollectionRunRequest plan_of(std::vector<HttpRequestSpec> requests, std::vector<EnvVariable> variables = {}) {
  CollectionRunRequest plan;
  plan.collection_id = "col-1";
  plan.requests = std::move(requests);
  plan.env_variables = std::move(variables);
  return plan;
}

TEST(CollectionRun, SelectionKeepsCollectionOrderAndRejectsAnEmptyChoice) {
  FakeRun fake;
  for (auto id : {"a", "b", "c"}) fake.replies[id] = [] { return response(200); };
  CollectionRunRequest plan = plan_of({request("a"), request("b"), request("c")});
  plan.selected_request_ids = {"c", "a", "c", "zzz"};
  const auto report = fake.run(plan);
  ASSERT_EQ(report.steps.size(), 2u);
  EXPECT_EQ(report.steps[0].request_id, "a");
  EXPECT_EQ(report.steps[0].step_index, 0u);
  EXPECT_EQ(report.steps[1].request_id, "c");
  EXPECT_EQ(report.steps[1].step_index, 1u);
  EXPECT_EQ(report.total_steps, 2u);
  EXPECT_EQ(report.collection_name, "col-1") << "a blank name reports the id";

  for (const auto& ids : std::vector<std::vector<std::string>>{{"nothing"}, {}}) {
    FakeRun empty;
    CollectionRunRequest none =
        plan_of(ids.empty() ? std::vector<HttpRequestSpec>{} : std::vector{request("a")});
    none.selected_request_ids = ids;
    try {
      empty.run(none);
      ADD_FAILURE() << "the run started";
    } catch (const KorvestaError& error) {
      EXPECT_EQ(error.message(), "Invalid input: no requests selected to run");
    }
    EXPECT_TRUE(empty.progress.empty());
    EXPECT_EQ(empty.registry.running_count(), 0u);
  }
}

TEST(CollectionRun, PassRuleOfAStep) {
  struct Case {
    std::uint16_t status;
    std::vector<AssertionResult> assertions;
    bool passed;
  };
  const std::vector<Case> cases = {{399, {}, true},
                                   {400, {}, false},
                                   {500, {check(true), check(true)}, true},
                                   {200, {check(true), check(false)}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    FakeRun fake;
    fake.replies["a"] = [&] { return response(c.status, "", {}, c.assertions); };
    const auto report = fake.run(plan_of({request("a")}));
    EXPECT_EQ(report.steps.at(0).passed, c.passed);
    EXPECT_EQ(report.failed_steps, c.passed ? 0u : 1u);
  }
}

TEST(CollectionRun, ExtractedValuesFeedLaterStepsAndStayMasked) {
  FakeRun fake;
  const std::string token = "tok-SECRET-123";
  fake.replies["login"] = [&] {
    return response(200, "{\"token\":\"" + token + "\"}",
                    {extracted("token", "first", true), extracted("token", token, true),
                     extracted(" ", "blank"), extracted("missing", std::nullopt)});
  };
  fake.replies["use"] = [&] {
    auto r = response(401, "echo " + token, {extracted("seen", token)}, {check(false, "got " + token)});
    r.final_url = "http://h/use?t=" + token;
    return r;
  };
  fake.replies["fail"] = [&]() -> HttpResponseData { throw KorvestaError::http("refused at /x?t=" + token); };
  const auto report = fake.run(plan_of({request("login"), request("use", "http://h/use?t={{token}}"),
                                        request("fail", "http://h/x?t={{ token }}")},
                                       {{"base", "http://h", false, true}}));

  EXPECT_EQ(fake.sent_urls,
            (std::vector<std::string>{"http://h/", "http://h/use?t=" + token, "http://h/x?t=" + token}))
      << "the later of two writes to one variable is the one sent";
  ASSERT_EQ(report.steps.size(), 3u);
  const auto& login = report.steps[0];
  EXPECT_EQ(login.extracted_vars[0].value, kMask);
  EXPECT_EQ(login.extracted_vars[1].value, kMask);
  EXPECT_EQ(login.extracted_vars[3].value, std::nullopt);
  EXPECT_EQ(login.response_preview, "{\"token\":\"" + kMask + "\"}");

  const auto& use = report.steps[1];
  EXPECT_EQ(use.resolved_url, "http://h/use?t=" + kMask);
  EXPECT_EQ(use.response_preview, "echo " + kMask);
  EXPECT_EQ(use.assertions.at(0).actual, "got " + kMask);
  EXPECT_EQ(use.extracted_vars.at(0).value, kMask)
      << "a plain extractor that copies a secret shows it masked";

  const auto& fail = report.steps[2];
  EXPECT_EQ(fail.status, std::nullopt);
  EXPECT_EQ(fail.status_text, "");
  EXPECT_EQ(fail.size_bytes, 0u);
  EXPECT_EQ(fail.response_preview, "");
  EXPECT_TRUE(fail.assertions.empty());
  EXPECT_EQ(fail.resolved_url, "http://h/x?t=" + kMask);
  EXPECT_EQ(fail.error, "HTTP error: refused at /x?t=" + kMask);

  EXPECT_EQ(report.final_vars, (std::vector<EnvVariable>{{"base", "http://h", false, true},
                                                         {"token", token, true, true},
                                                         {"seen", token, false, true}}))
      << "final variables keep the values in the clear; a blank target stores nothing";
  for (const auto& text : {report.markdown_report, report.junit_xml})
    EXPECT_EQ(text.find(token), std::string::npos);
}

TEST(CollectionRun, SecretsSentBeforeAnExtractorReplacedThemStayMasked) {
  FakeRun fake;
  fake.replies["a"] = [] {
    auto r = response(200, "old-secret-value", {extracted("key", "new-secret-value")});
    r.final_url = "http://h/?k=old-secret-value";
    return r;
  };
  const auto report =
      fake.run(plan_of({request("a", "http://h/?k={{key}}")}, {{"key", "old-secret-value", true, true}}));
  EXPECT_EQ(report.steps[0].resolved_url, "http://h/?k=" + kMask);
  EXPECT_EQ(report.steps[0].response_preview, kMask);
  EXPECT_EQ(report.steps[0].extracted_vars[0].value, kMask) << "the stored variable is secret";
  EXPECT_EQ(report.final_vars[0], (EnvVariable{"key", "new-secret-value", true, true}));
}

TEST(CollectionRun, PreviewIsMaskedThenCutAtSixHundredCharacters) {
  struct Case {
    std::string body, preview;
  };
  const std::string secret = "S3CRET";
  std::string accents;  // counted in characters, not bytes
  for (int i = 0; i < 601; ++i) accents += "\xC3\xA9";
  const std::vector<Case> cases = {
      {std::string(600, 'x'), std::string(600, 'x')},
      {std::string(700, 'x'), std::string(600, 'x') + "..."},
      {accents, accents.substr(0, 1200) + "..."},
      {std::string(597, 'x') + secret + "tail", std::string(597, 'x') + "\u2022\u2022\u2022..."},
  };
  for (const auto& c : cases) {
    FakeRun fake;
    fake.replies["a"] = [&] { return response(200, c.body); };
    const auto report = fake.run(plan_of({request("a")}, {{"s", secret, true, true}}));
    EXPECT_EQ(report.steps[0].response_preview, c.preview);
  }
}

TEST(CollectionRun, StopOnFailureEndsAfterTheFailedStep) {
  FakeRun fake;
  fake.replies["a"] = [] { return response(500); };
  fake.replies["b"] = [] { return response(200); };
  CollectionRunRequest plan = plan_of({request("a"), request("b"), request("b")});
  plan.stop_on_failure = true;
  plan.delay_ms = 10;
  const auto report = fake.run(plan);
  EXPECT_EQ(report.executed_steps, 1u);
  EXPECT_EQ(report.failed_steps, 1u);
  EXPECT_EQ(report.total_steps, 3u);
  EXPECT_FALSE(report.cancelled);
  EXPECT_TRUE(fake.sleeps.empty());
  EXPECT_NE(report.markdown_report.find("- **Steps**: 0/3 passed (1 failed)"), std::string::npos);
}

TEST(CollectionRun, DelaysAreCappedAndNeverFollowTheLastStep) {
  FakeRun fake;
  fake.replies["a"] = [] { return response(200); };
  CollectionRunRequest plan = plan_of({request("a"), request("a"), request("a")});
  plan.delay_ms = 100000;
  const auto report = fake.run(plan);
  EXPECT_EQ(report.executed_steps, 3u);
  EXPECT_EQ(fake.sleeps, (std::vector<std::chrono::milliseconds>(2, std::chrono::milliseconds(30000))));
}

TEST(CollectionRun, ProgressComesOncePerStepWithTheStepsValues) {
  FakeRun fake;
  fake.replies["a"] = [] { return response(201); };
  fake.replies["b"] = []() -> HttpResponseData { throw KorvestaError::invalid_url("bad"); };
  const auto report = fake.run(plan_of({request("a"), request("b")}));
  ASSERT_EQ(fake.progress.size(), 2u);
  EXPECT_EQ(fake.progress[0], (CollectionRunProgress{report.run_id, 0, 2, "Request a", true, 201, 4}));
  EXPECT_EQ(fake.progress[1].status, std::nullopt);
  EXPECT_FALSE(fake.progress[1].passed);
  EXPECT_EQ(fake.progress[1].run_id, report.run_id);
  EXPECT_EQ(report.run_id.size(), 36u);
  EXPECT_EQ(fake.registry.running_count(), 0u) << "a finished run is no longer registered";
  EXPECT_FALSE(fake.registry.cancel(report.run_id));
}

TEST(CollectionRun, CancelStopsBeforeTheNextStep) {
  struct Case {
    const char* what;
    std::uint64_t delay_ms;
    bool cancel_in_send;  // else inside the delay
    std::size_t cancel_at_send;
    std::uint64_t executed;
    std::size_t sleeps;
  };
  const std::vector<Case> cases = {
      {"between steps", 0, true, 1, 1, 0},
      {"during a delay", 50, false, 1, 1, 1},
      {"during the last step", 0, true, 3, 3, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeRun fake;
    fake.replies["a"] = [] { return response(200); };
    std::size_t sends = 0;
    const auto cancel_all = [&] { EXPECT_TRUE(fake.registry.cancel(std::nullopt)); };
    fake.on_send = [&] {
      if (c.cancel_in_send && ++sends == c.cancel_at_send) cancel_all();
    };
    fake.on_sleep = [&] {
      if (!c.cancel_in_send) cancel_all();
    };
    CollectionRunRequest plan = plan_of({request("a"), request("a"), request("a")});
    plan.delay_ms = c.delay_ms;
    const auto report = fake.run(plan);
    EXPECT_TRUE(report.cancelled);
    EXPECT_EQ(report.executed_steps, c.executed);
    EXPECT_EQ(fake.sleeps.size(), c.sleeps);
    EXPECT_NE(report.markdown_report.find("`CANCELLED`"), std::string::npos);
  }
}

TEST(CollectionRun, ACancelWakesTheDelayBetweenSteps) {
  FakeRun fake;
  fake.real_delays = true;
  fake.replies["a"] = [] { return response(200); };
  std::thread canceller;
  std::size_t sends = 0;
  // From another thread once the first step is done, so the cancel lands in the delay.
  fake.on_send = [&] {
    if (++sends == 1)
      canceller = std::thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_TRUE(fake.registry.cancel(std::nullopt));
      });
  };
  CollectionRunRequest plan = plan_of({request("a"), request("a")});
  plan.delay_ms = 30000;
  const auto report = fake.run(plan);
  canceller.join();
  EXPECT_TRUE(report.cancelled);
  EXPECT_EQ(report.executed_steps, 1u);
  EXPECT_LT(report.total_duration_ms, 10000u) << "the 30 s delay is not waited out";
}

TEST(CollectionRun, UpsertEnvVar) {
  std::vector<EnvVariable> vars = {{" token ", "old", true, false}, {"plain", "p", false, false}};
  upsert_env_var(vars, "token", "new", false);
  upsert_env_var(vars, " plain\u3000", "q", true);
  upsert_env_var(vars, "\tfresh ", "f", false);
  EXPECT_EQ(vars,
            (std::vector<EnvVariable>{
                {" token ", "new", true, true}, {"plain", "q", true, true}, {"fresh", "f", false, true}}));
}

TEST(CollectionRun, TruncateAndFindCollection) {
  EXPECT_EQ(truncate_chars("abc", 3), "abc");
  EXPECT_EQ(truncate_chars("abcd", 3), "abc...");
  EXPECT_EQ(truncate_chars("\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97", 2), "\xE4\xB8\xAD\xE6\x96\x87...");
  EXPECT_EQ(truncate_chars("", 0), "");

  std::vector<CollectionFile> files(3);
  files[0].id = "x";
  files[0].file_name = "one.yaml";
  files[1].id = "one.yaml";
  files[1].file_name = "two.yaml";
  files[2].id = "Y";
  files[2].file_name = "three.yml";
  EXPECT_EQ(find_collection(files, "one.yaml")->id, "x") << "the first match wins";
  EXPECT_EQ(find_collection(files, "three.yml")->id, "Y");
  EXPECT_FALSE(find_collection(files, "y"));
  EXPECT_FALSE(find_collection(files, "three"));
}

}  // namespace
}  // namespace korvesta::net
