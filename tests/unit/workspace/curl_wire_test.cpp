#include <cstdlib>

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "net/http/request_execute.hpp"
#include "support/loopback_http_server.hpp"
#include "workspace/curl.hpp"

namespace korvesta::workspace {
namespace {

using test::LoopbackHttpServer;
using test::RecordedRequest;

struct Sent {
  std::string method;
  std::string target;
  std::string content_type;
  std::string body;
  bool operator==(const Sent&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Sent& s) {
  return out << s.method << " " << s.target << " [" << s.content_type << "] " << s.body;
}

Sent sent(const RecordedRequest& r) {
  return {r.method, r.target, r.header("content-type").value_or(""), r.body};
}

void send_with_engine(const HttpRequestSpec& request) {
  boost::asio::io_context context;
  auto done = boost::asio::co_spawn(context, net::execute_request(request, {}), boost::asio::use_future);
  context.run();
  done.get();
}

// The exported command as a user would run it, curl's own output silenced.
int run_exported(const HttpRequestSpec& request) {
  const std::string command = export_curl(request, {}, false) + " --max-time 20 -s -o /dev/null";
  return std::system(("bash -c " + shell_quote(command)).c_str());
}

// The exported command sends what the workbench sends: same target and body.
TEST(CurlWire, ExportedCommandSendsTheWorkbenchRequest) {
  LoopbackHttpServer server([](const RecordedRequest&) { return test::reply(200, {}, "ok"); });
  struct Case {
    std::string url;
    std::vector<KeyValueItem> params;
    BodyConfig body;
  };
  const Case cases[] = {
      {"/s?x=1", {{"q", "a b&c=d", true}, {" sp ", "\u00e9+/?#", true}, {"off", "1", false}}, BodyNone{}},
      {"/e?", {{"k", "=", true}}, BodyNone{}},
      {"/f#part", {{"k", "v", true}}, BodyNone{}},
      {"/form",
       {},
       BodyForm{{{"a b", "c&d=e", true}, {" k ", " v ", true}, {"off", "x", false}, {"u", "\u4e2d%41", true}}}},
  };
  for (const auto& c : cases) {
    HttpRequestSpec request;
    request.id = "r";
    request.name = "r";
    request.method = std::holds_alternative<BodyNone>(c.body) ? "GET" : "POST";
    request.url = server.url(c.url);
    request.params = c.params;
    request.body = c.body;
    const std::size_t before = server.requests().size();
    send_with_engine(request);
    ASSERT_EQ(run_exported(request), 0) << export_curl(request, {}, false);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), before + 2);
    EXPECT_EQ(sent(requests[before + 1]), sent(requests[before])) << export_curl(request, {}, false);
  }
}

}  // namespace
}  // namespace korvesta::workspace
