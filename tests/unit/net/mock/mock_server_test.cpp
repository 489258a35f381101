#include <chrono>
#include <fstream>
#include <future>
#include <iterator>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include "error/korvesta_error.hpp"
#include "lib/runtime.hpp"
#include "net/mock/mock_answer.hpp"
#include "net/mock/mock_service.hpp"
#include "support/loopback_client.hpp"
#include "support/raw_script.hpp"

namespace korvesta::net {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

constexpr auto kPatience = 10s;

std::string fixture(const std::string& name) {
  std::ifstream in(std::string(KORVESTA_TEST_FIXTURES) + "/mock/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The mock's 404 answer around its JSON body.
std::string not_found_answer(const std::string& body) {
  return "HTTP/1.1 404 Not Found\r\nContent-Type: application/json\r\nAccess-Control-Allow-Origin: *\r\n"
         "Content-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

MockRule rule(std::string id, std::string method, std::string path, bool prefix = false) {
  MockRule r;
  r.id = std::move(id);
  r.name = r.id;
  r.method = std::move(method);
  r.path = std::move(path);
  r.match_prefix = prefix;
  r.status = 200;
  r.body = "{}";
  return r;
}

TEST(MockRequestLine, TakesMethodAndPathFromTheFirstLineOnly) {
  const struct {
    std::string_view bytes;
    std::string method;
    std::string path;
  } cases[] = {
      {"get /api/health?verbose=1 HTTP/1.1\r\nHost: x\r\n\r\n", "GET", "/api/health"},
      {"DELETE", "DELETE", "/"},                      // only a method
      {"\r\nGET /ignored HTTP/1.1\r\n", "GET", "/"},  // empty first line
      {"", "GET", "/"},
      {"GET ?a=1 HTTP/1.1", "GET", ""},                 // a path that begins with '?'
      {"  post \t /a/b   HTTP/1.1\n", "POST", "/a/b"},  // runs of blanks, bare line feed
      {"PUT\xE3\x80\x80/wide", "PUT", "/wide"},         // U+3000 is white space too
      {"G\xFFT /x", "G\xEF\xBF\xBDT", "/x"},            // invalid UTF-8 becomes U+FFFD
      {"pätch /x", "PäTCH", "/x"},                      // only ASCII letters change case
      {"GET /api/hea", "GET", "/api/hea"},              // a line that did not arrive whole
  };
  for (const auto& c : cases) {
    const auto request = parse_mock_request(c.bytes);
    EXPECT_EQ(request.method, c.method) << c.bytes;
    EXPECT_EQ(request.path, c.path) << c.bytes;
  }
}

TEST(MockRequestLine, CutsTheFirstLineBeforeDecodingIt) {
  const struct {
    std::string_view bytes;
    std::string path;
  } cases[] = {
      {"GET /\xE3\x80\nmore", "/\xEF\xBF\xBD"},             // a sequence the line feed cuts short
      {"GET /a HTTP/1.1\r\nHost: \xFF\xE3\r\n\r\n", "/a"},  // later lines are never decoded
  };
  for (const auto& c : cases) EXPECT_EQ(parse_mock_request(c.bytes).path, c.path) << c.bytes;
}

TEST(MockMatching, PicksTheFirstEnabledRuleByMethodAndPath) {
  auto disabled = rule("disabled", "GET", "/off");
  disabled.enabled = false;
  MockRules rules;
  rules.list = {rule("health", "GET", "/api/health"),
                rule("items", "POST", "/api/items", true),
                rule("any", "any", "/any"),
                rule("options", "Options", "/cors"),
                disabled,
                rule("empty-prefix", "PATCH", "", true),
                rule("second-health", "GET", "/api/health")};
  const struct {
    std::string_view request;
    std::optional<std::string> rule_id;
  } cases[] = {
      {"GET /api/health HTTP/1.1", "health"},  // the first of two matching rules
      {"GET /api/health/ HTTP/1.1", std::nullopt},
      {"GET /api/health?x=1 HTTP/1.1", "health"},
      {"POST /api/items/42 HTTP/1.1", "items"},
      {"POST /api/itemsX HTTP/1.1", "items"},  // no segment boundary
      {"POST /API/items HTTP/1.1", std::nullopt},
      {"post /api/items HTTP/1.1", "items"},
      {"GET /api/items HTTP/1.1", std::nullopt},
      {"GET /any HTTP/1.1", "any"},
      {"POST /any HTTP/1.1", "any"},
      {"DELETE /any HTTP/1.1", "any"},
      {"OPTIONS /any HTTP/1.1", std::nullopt},  // ANY never answers a preflight
      {"OPTIONS /cors HTTP/1.1", "options"},
      {"GET /cors HTTP/1.1", std::nullopt},
      {"GET /off HTTP/1.1", std::nullopt},
      {"PATCH /whatever HTTP/1.1", "empty-prefix"},
      {"PATCH ?only=query HTTP/1.1", "empty-prefix"},
  };
  for (const auto& c : cases) {
    const auto hit = take_mock_hit(rules, parse_mock_request(c.request));
    EXPECT_EQ(hit ? std::optional(hit->id) : std::nullopt, c.rule_id) << c.request;
  }
}

TEST(MockMatching, HitCountsRiseByOneAndStopAtTheLargestValue) {
  MockRules rules;
  rules.list = {rule("a", "GET", "/a"), rule("b", "GET", "/b")};
  rules.list[1].hit_count = std::numeric_limits<std::uint64_t>::max();
  const auto request_a = parse_mock_request("GET /a");
  EXPECT_EQ(take_mock_hit(rules, request_a)->hit_count, 1u);
  EXPECT_EQ(take_mock_hit(rules, request_a)->hit_count, 2u);
  EXPECT_EQ(rules.list[0].hit_count, 2u);
  EXPECT_EQ(take_mock_hit(rules, parse_mock_request("GET /b"))->hit_count,
            std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(rules.list[1].hit_count, std::numeric_limits<std::uint64_t>::max());
}

TEST(MockAnswer, ReasonsComeFromTheMocksOwnTable) {
  // A few listed codes, then codes the table leaves out: 200 itself, 3xx, 402, outside 100..599.
  const std::pair<std::uint16_t, std::string_view> cases[] = {
      {201, "Created"},
      {204, "No Content"},
      {429, "Too Many Requests"},
      {503, "Service Unavailable"},
      {200, "OK"},
      {301, "OK"},
      {402, "OK"},
      {405, "OK"},
      {0, "OK"},
      {600, "OK"},
  };
  for (const auto& [status, reason] : cases) EXPECT_EQ(mock_reason(status), reason) << status;
}

// A mock service on an ephemeral port, served by a runtime of its own.
class RunningMock : public ::testing::Test {
 protected:
  struct Hit {
    std::string rule_id;
    std::uint64_t count;
  };

  MockServerStatus start(std::uint16_t port = 0, MockServerOptions options = {}) {
    auto started = asio::co_spawn(runtime_.executor(),
                                  service_.start(
                                      port,
                                      [this](const std::string& id, std::uint64_t count) {
                                        std::lock_guard lock(mutex_);
                                        if (on_hit_) on_hit_();
                                        hits_.push_back({id, count});
                                      },
                                      options),
                                  asio::use_future);
    if (started.wait_for(kPatience) != std::future_status::ready)
      throw std::runtime_error("start never finished");
    return started.get();
  }

  std::vector<Hit> hits() {
    std::lock_guard lock(mutex_);
    return hits_;
  }

  Runtime runtime_{2};
  MockService service_;
  std::mutex mutex_;
  std::function<void()> on_hit_;
  std::vector<Hit> hits_;
};

TEST_F(RunningMock, AnswersByteForByteAsTheFixturesShow) {
  auto own = rule("own", "GET", "/own");
  own.status = 402;
  own.body = "paid?";
  own.headers = {{"content-type", "text/plain", true},
                 {"Content-Length", "999", true},
                 {"X-Disabled", "no", false},
                 {":: :", "x", true},
                 {"X-Trace", "one\r\ntwo", true},
                 {" X-Spaced ", "v", true},
                 {"Access-Control-Allow-Origin", "https://app.test", true},
                 {"X-Mock-Engine", "Custom", true}};
  // Framing headers of a rule give way to the mock's own, in any case.
  auto framing = rule("framing", "GET", "/framing");
  framing.body = "abc";
  framing.headers = {{"Transfer-Encoding", "chunked", true},
                     {"content-length", "99", true},
                     {"CONNECTION", "keep-alive", true},
                     {"X-Kept", "yes", true}};
  auto rules = default_mock_rules();
  rules.push_back(own);
  rules.push_back(framing);
  // Statuses that never carry a body send neither the rule's body nor a length.
  for (const auto& [path, status] :
       {std::pair{"/informational", 101}, {"/no-content", 204}, {"/not-modified", 304}}) {
    auto bodiless = rule(path, "GET", path);
    bodiless.status = static_cast<std::uint16_t>(status);
    bodiless.body = "dropped";
    rules.push_back(bodiless);
  }
  service_.update_rules(rules);
  const auto port = start().port;

  const struct {
    std::string_view request;
    std::string fixture;
  } cases[] = {
      {"get /api/health?verbose=1 HTTP/1.1\r\nHost: localhost\r\n\r\n", "health.http"},
      {"OPTIONS /api/health HTTP/1.1\r\n\r\n", "preflight.http"},
      {"GET /own HTTP/1.1\r\n\r\n", "own_headers.http"},
      {"delete /api/health?x=1 HTTP/1.1\r\n\r\n", "not_found.http"},
      {"GET /framing HTTP/1.1\r\n\r\n", "framing_headers.http"},
      {"GET /informational HTTP/1.1\r\n\r\n", "informational.http"},
      {"GET /no-content HTTP/1.1\r\n\r\n", "no_content.http"},
      {"GET /not-modified HTTP/1.1\r\n\r\n", "not_modified.http"},
  };
  for (const auto& c : cases) EXPECT_EQ(test::exchange(port, c.request), fixture(c.fixture)) << c.request;
}

// How the request line arrives and what follows it: the answer is the one for the whole line,
// and the connection ends with the end of the stream, never a reset.
TEST_F(RunningMock, ReadsTheWholeRequestLineAndEndsWithoutAReset) {
  MockServerOptions options;
  options.read_timeout = 300ms;
  const auto port = start(0, options).port;
  const std::string created =
      "HTTP/1.1 201 Created\r\nContent-Type: application/json\r\nAccess-Control-Allow-Origin: *\r\n"
      "X-Mock-Engine: Korvesta\r\nContent-Length: 52\r\nConnection: close\r\n\r\n"
      R"({"created":true,"id":"item-001","engine":"korvesta"})";
  const std::string long_path = "/" + std::string(9000, 'p');
  // The first 8,192 bytes are the line: "GET " and 8,188 bytes of the path.
  const std::string cut_not_found = not_found_answer(
      R"({"error":"no mock route matched","method":"GET","path":")" + long_path.substr(0, 8188) + R"("})");
  const std::string upload_head = "POST /api/items HTTP/1.1\r\nContent-Length: 200000\r\n\r\n";
  auto byte_by_byte = test::in_pieces("GET /api/health HTTP/1.1", 1, 2ms);
  byte_by_byte.push_back({"\r\n\r\n", 2ms});

  const struct {
    const char* what;
    std::vector<test::ScriptStep> steps;
    std::string answer;
  } cases[] = {
      {"a path split across writes",
       {{"GET /api/hea"}, {"lth HTTP/1.1\r\n\r\n", 20ms}},
       fixture("health.http")},
      {"a method split across writes", {{"PO"}, {"ST /api/items HTTP/1.1\r\n\r\n", 20ms}}, created},
      {"one byte at a time", byte_by_byte, fixture("health.http")},
      {"a line ended by the end of sending", {{"GET /api/health"}, {"", 20ms, true}}, fixture("health.http")},
      {"a line that never ends in time", {{"GET /api/health"}}, ""},
      {"a line longer than the limit", {{"GET " + long_path + " HTTP/1.1\r\n\r\n"}}, cut_not_found},
      {"a body after the head", {{upload_head + std::string(200000, 'b')}}, created},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto result = test::run_script(port, c.steps, kPatience);
    EXPECT_EQ(result.received, c.answer);
    EXPECT_EQ(result.end, test::ScriptEnd::Closed);
  }
}

TEST_F(RunningMock, AnEmptyRuleListAnswersPreflightsAndNotFoundOnly) {
  service_.update_rules({});
  const auto port = start().port;
  EXPECT_EQ(test::exchange(port, "OPTIONS /anything HTTP/1.1\r\n\r\n"), fixture("preflight.http"));
  const std::string body = R"({"error":"no mock route matched","method":"GET","path":"/"})";
  const std::string not_found = not_found_answer(body);
  // A line with only a method and an empty first line both read as GET /.
  EXPECT_EQ(test::exchange(port, "GET\r\n"), not_found);
  EXPECT_EQ(test::exchange(port, "\r\nPOST /x HTTP/1.1\r\n\r\n"), not_found);
  EXPECT_EQ(hits().size(), 0u);
}

TEST_F(RunningMock, AHitIsCountedAndReportedBeforeTheAnswerLeaves) {
  auto slow = rule("slow", "GET", "/slow");
  slow.delay_ms = 150;
  slow.body = "late";
  service_.update_rules({rule("fast", "GET", "/fast"), slow});
  const auto port = start().port;

  test::LoopbackClient client(port);
  bool answer_already_there = true;
  {
    std::lock_guard lock(mutex_);
    on_hit_ = [&] { answer_already_there = client.has_bytes_waiting(); };
  }
  client.send("GET /slow HTTP/1.1\r\n\r\n");
  const std::string answer = client.read_to_end();
  EXPECT_FALSE(answer_already_there);
  EXPECT_TRUE(answer.ends_with("\r\n\r\nlate")) << answer;
  test::exchange(port, "GET /fast HTTP/1.1\r\n\r\n");
  test::exchange(port, "GET /fast HTTP/1.1\r\n\r\n");

  const auto seen = hits();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].rule_id, "slow");
  EXPECT_EQ(seen[0].count, 1u);
  EXPECT_EQ(seen[2].rule_id, "fast");
  EXPECT_EQ(seen[2].count, 2u);
  EXPECT_EQ(service_.status().rules[0].hit_count, 2u);
  EXPECT_EQ(service_.status().rules[1].hit_count, 1u);
}

TEST_F(RunningMock, AClientThatSendsNothingIsClosedAfterTheReadTimeoutWithNoBytes) {
  MockServerOptions options;
  options.read_timeout = 200ms;
  const auto port = start(0, options).port;
  test::LoopbackClient silent(port);
  ASSERT_TRUE(silent.connected());
  EXPECT_EQ(silent.read_to_end(kPatience), "");
  EXPECT_FALSE(silent.timed_out()) << "the server never closed the silent connection";

  // A client that closes without sending anything gets nothing either.
  test::LoopbackClient quitter(port);
  quitter.finish_sending();
  EXPECT_EQ(quitter.read_to_end(kPatience), "");
  EXPECT_TRUE(hits().empty());
}

TEST_F(RunningMock, AnswersARequestThatComesLateAndABodyLargerThanTheSocketTakesAtOnce) {
  auto large = rule("large", "GET", "/large");
  large.body = std::string(8 * 1024 * 1024, 'x');
  large.body.back() = 'y';
  service_.update_rules({large});
  const auto port = start().port;

  test::LoopbackClient late(port);
  std::this_thread::sleep_for(100ms);  // the server is waiting by now
  late.send("GET /large HTTP/1.1\r\n\r\n");
  const std::string answer = late.read_to_end();
  const auto head_end = answer.find("\r\n\r\n");
  ASSERT_NE(head_end, std::string::npos);
  EXPECT_NE(answer.find("Content-Length: 8388608\r\n"), std::string::npos);
  EXPECT_EQ(answer.substr(head_end + 4), large.body);
}

TEST_F(RunningMock, RulesUpdatedWhileRunningAnswerTheNextRequest) {
  const auto port = start().port;
  EXPECT_EQ(test::exchange(port, "GET /api/health HTTP/1.1\r\n\r\n"), fixture("health.http"));

  auto changed = rule("mock-health", "GET", "/api/health");
  changed.status = 503;
  changed.body = "down";
  changed.hit_count = 40;
  const auto status = service_.update_rules({changed});
  EXPECT_TRUE(status.running);
  EXPECT_EQ(status.port, port);
  const auto answer = test::exchange(port, "GET /api/health HTTP/1.1\r\n\r\n");
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 503 Service Unavailable\r\n")) << answer;
  EXPECT_TRUE(answer.ends_with("\r\n\r\ndown")) << answer;
  EXPECT_EQ(service_.status().rules[0].hit_count, 41u);
  EXPECT_EQ(hits().back().count, 41u);
}

TEST_F(RunningMock, StartsAgainOnTheSamePortWhileRunningAndAfterStop) {
  const auto first = start();
  ASSERT_TRUE(first.running);
  ASSERT_NE(first.port, 0);

  const auto again = start(first.port);  // stops the running server, then binds its port
  EXPECT_TRUE(again.running);
  EXPECT_EQ(again.port, first.port);
  EXPECT_EQ(test::exchange(first.port, "GET /api/health HTTP/1.1\r\n\r\n"), fixture("health.http"));

  service_.stop();
  const auto stopped = service_.status();
  EXPECT_FALSE(stopped.running);
  EXPECT_EQ(stopped.port, kMockDefaultPort);
  const auto restarted = start(first.port);
  EXPECT_EQ(restarted.port, first.port);
  EXPECT_EQ(test::exchange(first.port, "GET /api/health HTTP/1.1\r\n\r\n"), fixture("health.http"));
  // Hit counts live across stop and start.
  EXPECT_EQ(service_.status().rules[0].hit_count, 2u);
}

TEST_F(RunningMock, StartingOnAnotherPortStopsTheOldServer) {
  const auto first = start();
  const auto second = start();
  EXPECT_NE(second.port, first.port);
  EXPECT_EQ(service_.status().port, second.port);
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (test::LoopbackClient(first.port).connected() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_FALSE(test::LoopbackClient(first.port).connected());
}

TEST_F(RunningMock, ABindFailureGivesTheExactErrorAndLeavesTheServiceStopped) {
  start();
  const test::ForeignListener foreign;
  const std::uint16_t taken = foreign.port();

  try {
    start(taken);
    ADD_FAILURE() << "the start succeeded on a port in use";
  } catch (const KorvestaError& error) {
    EXPECT_EQ(error.message(), "Server error: mock bind 127.0.0.1:" + std::to_string(taken) +
                                   " failed: Address already in use (os error 98)");
  }
  const auto status = service_.status();
  EXPECT_FALSE(status.running);
  EXPECT_EQ(status.port, kMockDefaultPort);
}

// The service's loop ends with the service: a connection still in its rule's delay is closed
// without an answer, and nothing it holds outlives the loop.
TEST(MockServiceLoop, EndsWithTheServiceDroppingAnAnswerStillInItsDelay) {
  Runtime runtime{2};
  auto service = std::make_unique<MockService>();
  auto slow = rule("slow", "GET", "/slow");
  slow.delay_ms = 30000;
  service->update_rules({slow});
  std::promise<void> hit;
  auto started = asio::co_spawn(
      runtime.executor(), service->start(0, [&hit](const std::string&, std::uint64_t) { hit.set_value(); }),
      asio::use_future);
  ASSERT_EQ(started.wait_for(kPatience), std::future_status::ready);
  test::LoopbackClient client(started.get().port);
  client.send("GET /slow HTTP/1.1\r\n\r\n");
  ASSERT_EQ(hit.get_future().wait_for(kPatience), std::future_status::ready);

  service.reset();
  EXPECT_EQ(client.read_to_end(kPatience), "");
  EXPECT_FALSE(client.timed_out()) << "the connection outlived the service";
}

}  // namespace
}  // namespace korvesta::net
