#include "net/proxy/proxy_request_reader.hpp"

#include <random>

#include <gtest/gtest.h>

namespace korvesta::net {
namespace {

using State = ProxyRequestReader::State;

struct Outcome {
  State state;
  ProxyRequest request;
  std::string rejection;

  bool operator==(const Outcome& other) const {
    return state == other.state && request.method == other.request.method && request.target == other.request.target &&
           request.headers == other.request.headers && request.body == other.request.body &&
           rejection == other.rejection;
  }
};

void PrintTo(const Outcome& outcome, std::ostream* out) {
  *out << "state " << static_cast<int>(outcome.state) << " " << outcome.request.method << " " << outcome.request.target
       << " body " << outcome.request.body.size() << " bytes, rejection '" << outcome.rejection << "'";
}

// Feeds the bytes in pieces of the given sizes (cycled), then ends with `end` if still reading.
Outcome read_in_pieces(std::string_view bytes, const std::vector<std::size_t>& sizes,
                       ProxyReadFailure end = ProxyReadFailure::Closed) {
  ProxyRequestReader reader;
  std::size_t next = 0;
  while (!bytes.empty() && reader.state() == State::Reading) {
    const std::size_t take = std::min(bytes.size(), sizes[next++ % sizes.size()]);
    reader.feed(bytes.substr(0, take));
    bytes.remove_prefix(take);
  }
  if (reader.state() == State::Reading) reader.fail(end);
  Outcome outcome{reader.state(), {}, {}};
  if (outcome.state == State::Complete) outcome.request = reader.take_request();
  if (outcome.state == State::Rejected)
    outcome.rejection = std::to_string(reader.rejection().status) + " " + std::string(reader.rejection().body);
  return outcome;
}

TEST(ProxyRequestReader, HowTheBytesArePiecedNeverChangesTheResult) {
  const std::string requests[] = {
      "GET /items?id=1 HTTP/1.1\r\nHost: a\r\n\r\nextra",
      "POST http://h/x HTTP/1.1\r\nContent-Length: 11\r\n\r\nhello world and more",
      "POST /c HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5;x=y\r\nhello\r\nA\r\n0123456789\r\n0\r\nT: "
      "1\r\n\r\nafter",
      "POST /c HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhelloXX",
      "GET / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n",
      "POST /c HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string(5000, '1'),
      "GET / HTTP/1.1\r\nA: b\nc: d\r\n\r\n",
      "GET / HTTP/1.1\r\r\n\n",
      "GET / HTTP/1.1\r\nA: b\r\n c\r\n\r\n",
      "POST /c HTTP/1.1\r\nExpect: 100-continue\r\nTransfer-Encoding: x, chunked\r\n\r\n0\r\n\r\n",
      "GET /caf\xE9 HTTP/1.1\r\nX-L: caf\xE9\r\n\r\n",
  };
  std::mt19937 random(7);
  for (const std::string& request : requests) {
    SCOPED_TRACE(request.substr(0, 40));
    const Outcome whole = read_in_pieces(request, {kProxyReadSize});
    EXPECT_EQ(read_in_pieces(request, {1}), whole);
    EXPECT_EQ(read_in_pieces(request, {request.size()}), whole) << "one oversized delivery";
    for (int round = 0; round < 20; ++round) {
      std::vector<std::size_t> sizes;
      for (int i = 0; i < 8; ++i) sizes.push_back(1 + random() % 9);
      EXPECT_EQ(read_in_pieces(request, sizes), whole);
    }
  }
}

TEST(ProxyRequestReader, AConnectKeepsWhatCameWithItsHeadAsTheTunnelsStart) {
  const std::string connect = "connect h:443 HTTP/1.1\r\nContent-Length: 10485760\r\n\r\n\x16\x03\x01tls";
  const Outcome whole = read_in_pieces(connect, {kProxyReadSize});
  ASSERT_EQ(whole.state, State::Complete);
  EXPECT_EQ(whole.request.method, "connect");
  EXPECT_EQ(whole.request.target, "h:443");
  EXPECT_EQ(whole.request.body, "\x16\x03\x01tls");
  EXPECT_EQ(read_in_pieces(connect, {connect.size() - 3}).request.body, "\x16\x03\x01") << "later bytes are the tunnel's";
}

TEST(ProxyRequestReader, WhatAFailedReadMeansInEachPhase) {
  const char* chunked = "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n";
  const std::string size_line = std::string(chunked) + "5";
  const std::string payload = std::string(chunked) + "5\r\nhel";
  const std::string trailer = std::string(chunked) + "0\r\nX-T: 1";
  const std::string length = "POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nhe";
  const struct {
    std::string sent;
    ProxyReadFailure failure;
    State state;
    std::string rejection;
  } cases[] = {
      {"GET / HTTP/1.1\r\n", ProxyReadFailure::TimedOut, State::Closed, ""},
      {"GET / HTTP/1.1\r\n", ProxyReadFailure::Failed, State::Closed, ""},
      {"GET / HTTP/1.1\r\n", ProxyReadFailure::Closed, State::Closed, ""},
      {length, ProxyReadFailure::TimedOut, State::Rejected, "400 Timed out reading request body."},
      {length, ProxyReadFailure::Failed, State::Rejected, "400 Timed out reading request body."},
      {length, ProxyReadFailure::Closed, State::Rejected, "400 Unexpected EOF in request body."},
      {size_line, ProxyReadFailure::TimedOut, State::Rejected, "400 Timed out reading chunk size."},
      {size_line, ProxyReadFailure::Failed, State::Rejected, "400 Error reading chunk size."},
      {size_line, ProxyReadFailure::Closed, State::Rejected, "400 Unexpected EOF in chunked body."},
      {payload, ProxyReadFailure::TimedOut, State::Rejected, "400 Timed out reading chunk payload."},
      {payload, ProxyReadFailure::Failed, State::Rejected, "400 Error reading chunk payload."},
      {payload, ProxyReadFailure::Closed, State::Rejected, "400 Unexpected EOF in chunk payload."},
      {trailer, ProxyReadFailure::TimedOut, State::Rejected, "400 Timed out reading chunk trailers."},
      {trailer, ProxyReadFailure::Failed, State::Rejected, "400 Error reading chunk trailers."},
      {trailer, ProxyReadFailure::Closed, State::Complete, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent + " / failure " + std::to_string(static_cast<int>(c.failure)));
    const Outcome outcome = read_in_pieces(c.sent, {kProxyReadSize}, c.failure);
    EXPECT_EQ(outcome.state, c.state);
    EXPECT_EQ(outcome.rejection, c.rejection);
  }
}

TEST(ProxyRequestReader, AClientWaitingToSendItsBodyIsToldToGoOnOnce) {
  const struct {
    std::string head;
    bool told;
    State state;
  } cases[] = {
      {"POST / HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\n", true, State::Reading},
      {"POST / HTTP/1.1\r\nExpect: 100-CONTINUE\r\nTransfer-Encoding: chunked\r\n\r\n", true, State::Reading},
      {"POST / HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\nhello", false, State::Complete},
      {"POST / HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 0\r\n\r\n", false, State::Complete},
      {"POST / HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 4194305\r\n\r\n", false, State::Rejected},
      {"POST / HTTP/1.1\r\nExpect: 100-continue\r\nTransfer-Encoding: gzip\r\n\r\n", false, State::Rejected},
      {"POST / HTTP/1.0\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\n", false, State::Reading},
      {"POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\n", false, State::Reading},
      {"CONNECT h:443 HTTP/1.1\r\nExpect: 100-continue\r\n\r\n", false, State::Complete},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.head);
    ProxyRequestReader reader;
    EXPECT_EQ(reader.feed(c.head), c.state);
    EXPECT_EQ(reader.take_continue(), c.told);
    EXPECT_FALSE(reader.take_continue()) << "only once";
  }
}

TEST(ProxyRequestReader, ReadSizesFollowThePhase) {
  ProxyRequestReader reader;
  EXPECT_EQ(reader.read_size(), kProxyReadSize);
  reader.feed("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n");
  EXPECT_EQ(reader.read_size(), kProxyTrailerReadSize) << "the trailer section is read in smaller steps";
  EXPECT_EQ(reader.feed("\r\n"), State::Complete);
}

}  // namespace
}  // namespace korvesta::net
