// The proxy's reading of client requests, through real sockets: raw scripts of bytes in
// pieces, pauses and half-closes against a running proxy with short time limits.
#include <gtest/gtest.h>

#include "net/proxy/proxy_request_reader.hpp"
#include "support/loopback_http_server.hpp"
#include "support/raw_script.hpp"
#include "support/running_proxy.hpp"

namespace korvesta::net {
namespace {

using namespace std::chrono_literals;
using test::ScriptEnd;
using test::ScriptStep;

std::string plain(int status, std::string_view reason, std::string_view body) {
  return "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) +
         "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + std::string(body);
}
std::string bad(std::string_view body) { return plain(400, "Bad Request", body); }
const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
const std::string kTooLarge = plain(413, "Payload Too Large", "Request payload exceeds Korvesta 4 MiB proxy limit.");

// What the script must end in: an exact answer, a close without a word, or the request
// reaching the upstream as given.
struct Expect {
  enum Kind { Answer, Silent, Forwarded } kind;
  std::string answer{};
  std::string method{};
  std::string target{};
  std::string body{};
  std::vector<std::pair<std::string, std::string>> headers{};
  std::string interim{};  // what the client got before the final answer
};
Expect answer(std::string text) { return {Expect::Answer, std::move(text)}; }
Expect silent() { return {Expect::Silent}; }
Expect forwarded(std::string method, std::string target, std::string body,
                 std::vector<std::pair<std::string, std::string>> headers = {}) {
  return {Expect::Forwarded, "", std::move(method), std::move(target), std::move(body), std::move(headers)};
}
// Forwarded once the proxy told the waiting client to go on.
Expect continued(std::string method, std::string target, std::string body) {
  Expect e = forwarded(std::move(method), std::move(target), std::move(body));
  e.interim = kContinue;
  return e;
}

struct Row {
  std::string name;
  std::vector<ScriptStep> steps;
  Expect expect;
};

ScriptStep send(std::string bytes) { return {std::move(bytes)}; }
ScriptStep later(std::chrono::milliseconds pause, std::string bytes) { return {std::move(bytes), pause}; }
ScriptStep half_close() { return {"", 0ms, true}; }

std::string chunk(std::string_view payload) {
  char size[32];
  std::snprintf(size, sizeof size, "%zx", payload.size());
  return std::string(size) + "\r\n" + std::string(payload) + "\r\n";
}

std::vector<Row> reading_rows(std::uint16_t up) {
  const std::string url = "http://127.0.0.1:" + std::to_string(up);
  const std::string post = "POST " + url + "/in HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  const std::string chunked = post + "Transfer-Encoding: chunked\r\n\r\n";
  const std::string four_mib(kProxyBodyLimit, 'b');
  std::string four_mib_chunks;
  for (std::size_t at = 0; at < four_mib.size(); at += 4096) four_mib_chunks += chunk(std::string_view(four_mib).substr(at, 4096));
  std::string endless_head = "GET " + url + "/ HTTP/1.1\r\n";
  while (endless_head.size() <= kProxyHeadLimit + 100)
    endless_head += "X-Pad: " + std::string(100, 'p') + "\r\n";
  // A head whose end arrives in the read that crosses the limit: exactly the limit first.
  std::string at_limit = "GET " + url + "/limit HTTP/1.1\r\nX-Pad: ";
  at_limit += std::string(kProxyHeadLimit - at_limit.size(), 'p');
  std::vector<ScriptStep> trailer_in_pieces{send(chunked + "0\r\n")};
  for (int i = 0; i < 40; ++i) trailer_in_pieces.push_back(later(1ms, "X-T: " + std::string(495, 't') + "\r\n"));

  std::vector<Row> rows{
      {"origin-form GET, bytes after the head dropped",
       {send("GET " + url + "/items?id=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\nleftover")},
       forwarded("GET", "/items?id=1", "")},
      {"nothing sent", {}, silent()},
      {"a head with line feeds alone is answered at once",
       {send("GET / HTTP/1.1\nHost: a\n\n")},
       answer(bad("Request head lines must end with CR LF."))},
      {"one line feed without its CR",
       {send("GET / HTTP/1.1\r\nHost: a\n\r\n")},
       answer(bad("Request head lines must end with CR LF."))},
      {"a head half-sent, then the client closes", {send("GET / HTTP/1.1\r\nHo"), half_close()}, silent()},
      {"no end of head past the head limit",
       {send(endless_head)},
       answer(bad("HTTP request header section too large."))},
      {"a head ending in the read that crosses the limit",
       {send(at_limit), later(100ms, "\r\n\r\n")},
       forwarded("GET", "/limit", "")},
      {"empty request line", {send("\r\nHost: a\r\n\r\n")}, answer(bad("Malformed HTTP request line."))},
      {"request line of one token", {send("GET\r\n\r\n")}, answer(bad("Malformed HTTP request line."))},
      {"request line without a version", {send("GET " + url + "/v\r\n\r\n")}, forwarded("GET", "/v", "")},
      {"header lines with and without colons, value blanks trimmed",
       {send("GET " + url + "/h HTTP/1.1\r\nno colon here\r\nX-A:b\r\nX-B:  c d  \r\n\r\n")},
       forwarded("GET", "/h", "", {{"X-A", "b"}, {"X-B", "c d"}})},
      {"bytes beyond ASCII in the target and in values go up unchanged",
       {send("GET " + url +
             "/caf\xE9?q=\xC3\xA9 HTTP/1.1\r\nX-Latin: caf\xE9\r\nX-Utf8: \xC3\xA9\xC2\xA0\r\n\r\n")},
       forwarded("GET", "/caf\xE9?q=\xC3\xA9", "", {{"X-Latin", "caf\xE9"}, {"X-Utf8", "\xC3\xA9\xC2\xA0"}})},
      {"origin form with bytes beyond ASCII",
       {send("GET /p\xFF HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(up) + "\r\n\r\n")},
       forwarded("GET", "/p\xFF", "")},
      {"a CR inside a header value",
       {send("GET " + url + "/ HTTP/1.1\r\nX-Cr: a\rInjected: 1\r\n\r\n")},
       answer(bad("Header value holds CR, LF or NUL."))},
      {"a NUL inside a header value",
       {send("GET " + url + "/ HTTP/1.1\r\nX-N: a" + std::string(1, '\0') + "b\r\n\r\n")},
       answer(bad("Header value holds CR, LF or NUL."))},
      {"a NUL inside a header name",
       {send("GET " + url + "/ HTTP/1.1\r\nX-" + std::string(1, '\0') + "N: v\r\n\r\n")},
       answer(bad("Header name is not a token."))},
      {"a header name that is not a token",
       {send("GET " + url + "/ HTTP/1.1\r\nX(A): v\r\n\r\n")},
       answer(bad("Header name is not a token."))},
      {"an empty header name",
       {send("GET " + url + "/ HTTP/1.1\r\n: v\r\n\r\n")},
       answer(bad("Header name is not a token."))},
      {"white space before the colon",
       {send(post + "Content-Length : 5\r\n\r\nhello")},
       answer(bad("White space before the colon of a header."))},
      {"an obs-fold line",
       {send("GET " + url + "/ HTTP/1.1\r\nX-A: a\r\n b\r\n\r\n")},
       answer(bad("Folded or indented header line."))},
      {"white space before the first header",
       {send("GET " + url + "/ HTTP/1.1\r\n\tX-A: a\r\n\r\n")},
       answer(bad("Folded or indented header line."))},
      {"a method that is not a token",
       {send("G(T " + url + "/ HTTP/1.1\r\n\r\n")},
       answer(bad("Invalid HTTP method in request line."))},
      {"an origin-form target not beginning with /",
       {send("GET @127.0.0.1:" + std::to_string(up) + "/echo HTTP/1.1\r\nHost: evil.invalid\r\n\r\n")},
       answer(bad("Request target must be a path beginning with / or an absolute URL."))},
      {"a Host naming userinfo for a path",
       {send("GET /echo HTTP/1.1\r\nHost: evil.invalid@127.0.0.1:" + std::to_string(up) + "\r\n\r\n")},
       answer(bad("Invalid Host header."))},
      {"a Host with a path",
       {send("GET /echo HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(up) + "/other\r\n\r\n")},
       answer(bad("Invalid Host header."))},
      {"the asterisk form",
       {send("OPTIONS * HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")},
       answer(bad("Request target must be a path beginning with / or an absolute URL."))},
      {"the scheme in upper case",
       {send("GET HTTP://127.0.0.1:" + std::to_string(up) + "/x HTTP/1.1\r\n\r\n")},
       forwarded("GET", "/x", "")},
      {"Content-Length +5",
       {send(post + "Content-Length: +5\r\n\r\nhello")},
       answer(bad("Invalid Content-Length header."))},
      {"Content-Length -5",
       {send(post + "Content-Length: -5\r\n\r\n")},
       answer(bad("Invalid Content-Length header."))},
      {"Content-Length empty",
       {send(post + "Content-Length:\r\n\r\n")},
       answer(bad("Invalid Content-Length header."))},
      {"Content-Length 5 5",
       {send(post + "Content-Length: 5 5\r\n\r\n")},
       answer(bad("Invalid Content-Length header."))},
      {"Content-Length 0x10",
       {send(post + "Content-Length: 0x10\r\n\r\n")},
       answer(bad("Invalid Content-Length header."))},
      {"Content-Length 2^64",
       {send(post + "Content-Length: 18446744073709551616\r\n\r\n")},
       answer(bad("Invalid Content-Length header."))},
      {"Content-Length 5 and 05",
       {send(post + "Content-Length: 5\r\nContent-Length: 05\r\n\r\nhello")},
       forwarded("POST", "/in", "hello")},
      {"Content-Length 5 and 6",
       {send(post + "Content-Length: 5\r\nContent-Length: 6\r\n\r\nhello")},
       answer(bad("Conflicting Content-Length headers."))},
      {"Content-Length of exactly 4 MiB",
       {send(post + "Content-Length: 4194304\r\n\r\n" + four_mib)},
       forwarded("POST", "/in", four_mib)},
      {"Content-Length one byte above 4 MiB, answered before any body byte",
       {send(post + "Content-Length: 4194305\r\n\r\n")},
       answer(kTooLarge)},
      {"Content-Length body longer than announced is cut",
       {send(post + "Content-Length: 3\r\n\r\nabcdef")},
       forwarded("POST", "/in", "abc")},
      {"Content-Length body in pieces",
       {send(post + "Content-Length: 6\r\n\r\nab"), later(50ms, "cd"), later(50ms, "ef")},
       forwarded("POST", "/in", "abcdef")},
      {"Content-Length body cut short by a half-close",
       {send(post + "Content-Length: 10\r\n\r\nshort"), half_close()},
       answer(bad("Unexpected EOF in request body."))},
      {"Content-Length body that stops coming",
       {send(post + "Content-Length: 10\r\n\r\nshort")},
       answer(bad("Timed out reading request body."))},
      {"chunked with an extension",
       {send(chunked + "5;name=value\r\nhello\r\n0\r\n\r\n")},
       forwarded("POST", "/in", "hello")},
      {"chunked one byte at a time",
       test::in_pieces(chunked + "5;n=v\r\nhello\r\n3\r\nabc\r\n0\r\nT: x\r\n\r\n", 1, 2ms),
       forwarded("POST", "/in", "helloabc")},
      {"chunk sizes A and a",
       {send(chunked + "A\r\n0123456789\r\na\r\nabcdefghij\r\n0\r\n\r\n")},
       forwarded("POST", "/in", "0123456789abcdefghij")},
      {"chunk size +a",
       {send(chunked + "+a\r\nABCDEFGHIJ\r\n0\r\n\r\n")},
       answer(bad("Invalid hex chunk size."))},
      {"chunk size g", {send(chunked + "g\r\n")}, answer(bad("Invalid hex chunk size."))},
      {"chunk size empty", {send(chunked + "\r\n")}, answer(bad("Invalid hex chunk size."))},
      {"Transfer-Encoding Chunked in any case",
       {send(post + "Transfer-Encoding: Chunked\r\n\r\n" + chunk("zz") + "0\r\n\r\n")},
       forwarded("POST", "/in", "zz")},
      {"Transfer-Encoding gzip, Chunked",
       {send(post + "Transfer-Encoding: gzip, Chunked\r\n\r\n" + chunk("zz") + "0\r\n\r\n")},
       answer(plain(501, "Not Implemented", "Transfer coding not supported; only chunked is."))},
      {"Transfer-Encoding x-custom and chunked on two lines",
       {send(post + "Transfer-Encoding: x-custom\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n")},
       answer(plain(501, "Not Implemented", "Transfer coding not supported; only chunked is."))},
      {"Transfer-Encoding chunked, gzip",
       {send(post + "Transfer-Encoding: chunked, gzip\r\n\r\n0\r\n\r\n")},
       answer(bad("Transfer-Encoding must end with chunked."))},
      {"Transfer-Encoding xchunkedx",
       {send(post + "Transfer-Encoding: xchunkedx\r\n\r\n0\r\n\r\n")},
       answer(bad("Transfer-Encoding must end with chunked."))},
      {"Transfer-Encoding identity beside a length",
       {send(post + "Transfer-Encoding: identity\r\nContent-Length: 2\r\n\r\nid")},
       answer(bad("Transfer-Encoding must end with chunked."))},
      {"Transfer-Encoding empty",
       {send(post + "Transfer-Encoding: ,\r\nContent-Length: 2\r\n\r\nid")},
       answer(bad("Transfer-Encoding must end with chunked."))},
      {"Transfer-Encoding chunked, chunked",
       {send(post + "Transfer-Encoding: chunked, chunked\r\n\r\n0\r\n\r\n")},
       answer(bad("Transfer-Encoding lists chunked more than once."))},
      {"chunked beside a Content-Length of 10 MiB",
       {send(post + "Content-Length: 10485760\r\nTransfer-Encoding: chunked\r\n\r\n" + chunk("hello") +
             "0\r\n\r\n")},
       forwarded("POST", "/in", "hello")},
      {"chunk payloads adding up to 4 MiB",
       {send(chunked + four_mib_chunks + "0\r\n\r\n")},
       forwarded("POST", "/in", four_mib)},
      {"chunk payloads one byte above 4 MiB",
       {send(chunked + four_mib_chunks + chunk("x"))},
       answer(kTooLarge)},
      {"chunked closed right after the last chunk",
       {send(chunked + chunk("end") + "0\r\n"), half_close()},
       forwarded("POST", "/in", "end")},
      {"trailer section of 20,000 bytes in pieces", trailer_in_pieces,
       answer(bad("Chunked trailer headers too large."))},
      {"trailers that stop coming",
       {send(chunked + "0\r\nX-T: 1\r\n")},
       answer(bad("Timed out reading chunk trailers."))},
      {"chunk size line too long",
       {send(chunked + std::string(5000, '0'))},
       answer(bad("Chunk size line too long."))},
      {"chunk size that stops coming", {send(chunked + "5")}, answer(bad("Timed out reading chunk size."))},
      {"chunk size cut by a half-close",
       {send(chunked + "5"), half_close()},
       answer(bad("Unexpected EOF in chunked body."))},
      {"chunk payload that stops coming",
       {send(chunked + "5\r\nhel")},
       answer(bad("Timed out reading chunk payload."))},
      {"chunk payload cut by a half-close",
       {send(chunked + "5\r\nhel"), half_close()},
       answer(bad("Unexpected EOF in chunk payload."))},
      {"chunk payload without its CR LF",
       {send(chunked + "5\r\nhelloXX")},
       answer(bad("Missing CRLF after chunk payload."))},
      {"Expect 100-continue is answered before the body comes",
       {send(post + "Expect: 100-continue\r\nContent-Length: 5\r\n\r\n"), later(200ms, "hello")},
       continued("POST", "/in", "hello")},
      {"Expect 100-continue on a chunked body",
       {send(chunked.substr(0, chunked.size() - 2) + "Expect: 100-Continue\r\n\r\n"),
        later(200ms, chunk("hi") + "0\r\n\r\n")},
       continued("POST", "/in", "hi")},
      {"Expect 100-continue with the body already sent",
       {send(post + "Expect: 100-continue\r\nContent-Length: 5\r\n\r\nhello")},
       forwarded("POST", "/in", "hello")},
      {"Expect 100-continue without a body",
       {send(post + "Expect: 100-continue\r\nContent-Length: 0\r\n\r\n")},
       forwarded("POST", "/in", "")},
      {"Expect 100-continue from an HTTP/1.0 client",
       {send("POST " + url + "/in HTTP/1.0\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\n"),
        later(200ms, "hello")},
       forwarded("POST", "/in", "hello")},
      {"Expect 100-continue with a body above the limit gets its 413 at once",
       {send(post + "Expect: 100-continue\r\nContent-Length: 4194305\r\n\r\n")},
       answer(kTooLarge)},
      {"CONNECT with a Content-Length of 10 MiB",
       {send("CONNECT 127.0.0.1:" + std::to_string(up) + " HTTP/1.1\r\nContent-Length: 10485760\r\n\r\n"),
        half_close()},
       answer("HTTP/1.1 200 Connection Established\r\n\r\n")},
      {"CONNECT with the Content-Length ten",
       {send("CONNECT 127.0.0.1:" + std::to_string(up) + " HTTP/1.1\r\nContent-Length: ten\r\n\r\n")},
       answer(bad("Invalid Content-Length header."))},
  };
  for (const char* target : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/",
                             "dict://127.0.0.1/d", "FILE:///etc/passwd"}) {
    rows.push_back({std::string("scheme of ") + target,
                    {send("GET " + std::string(target) + " HTTP/1.1\r\n\r\n")},
                    answer(bad("Only http and https URLs can be requested through the proxy."))});
  }
  return rows;
}

TEST(ProxyReading, EveryRuleOfReadingARequestThroughRawSockets) {
  test::LoopbackHttpServer upstream([](const test::RecordedRequest&) { return test::reply(200, {}, "ok"); });
  test::RunningProxy proxy;
  for (const Row& row : reading_rows(upstream.port())) {
    SCOPED_TRACE(row.name);
    const std::size_t before = upstream.requests().size();
    const auto result = test::run_script(proxy.port(), row.steps);
    ASSERT_NE(result.end, ScriptEnd::TimedOut) << "the proxy must end every exchange by itself";
    const auto requests = upstream.requests();
    switch (row.expect.kind) {
      case Expect::Answer:
        EXPECT_EQ(result.received, row.expect.answer);
        EXPECT_EQ(requests.size(), before) << "a refused request is not forwarded";
        break;
      case Expect::Silent:
        EXPECT_EQ(result.received, "");
        EXPECT_EQ(requests.size(), before);
        break;
      case Expect::Forwarded: {
        EXPECT_TRUE(result.received.starts_with(row.expect.interim + "HTTP/1.1 200 OK\r\n"))
            << result.received.substr(0, 200);
        ASSERT_EQ(requests.size(), before + 1);
        const auto& seen = requests.back();
        EXPECT_EQ(seen.method, row.expect.method);
        EXPECT_EQ(seen.target, row.expect.target);
        EXPECT_EQ(seen.body.size(), row.expect.body.size());
        EXPECT_TRUE(seen.body == row.expect.body) << "the body as decoded";
        for (const auto& [name, value] : row.expect.headers) EXPECT_EQ(seen.header(name), value) << name;
        EXPECT_EQ(seen.header("expect"), std::nullopt) << "the proxy meets the expectation itself";
        break;
      }
    }
  }
}

TEST(ProxyReading, AQuietClientIsDroppedAfterTenSecondsWithoutAWord) {
  test::RunningProxy proxy(ProxyTuning{});
  const auto result = test::run_script(proxy.port(), {}, 30s);
  EXPECT_EQ(result.end, ScriptEnd::Closed);
  EXPECT_EQ(result.received, "");
  EXPECT_GE(result.elapsed, 9500ms);
  EXPECT_LT(result.elapsed, 25s);
  EXPECT_TRUE(proxy.settled_entries().empty()) << "nothing is recorded for a request never read";
}

}  // namespace
}  // namespace korvesta::net
