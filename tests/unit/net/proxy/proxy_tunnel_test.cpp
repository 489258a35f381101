// CONNECT tunnels through a running proxy to loopback targets.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "net/proxy/proxy_rules.hpp"
#include "support/loopback_http_server.hpp"
#include "support/loopback_tls_server.hpp"
#include "support/raw_script.hpp"
#include "support/running_proxy.hpp"

namespace korvesta::net {
namespace {

using namespace std::chrono_literals;
using test::ScriptEnd;

constexpr std::string_view kEstablished = "HTTP/1.1 200 Connection Established\r\n\r\n";

std::string connect_head(std::uint16_t port, std::string_view extra = "", std::string_view method = "CONNECT") {
  return std::string(method) + " 127.0.0.1:" + std::to_string(port) + " HTTP/1.1\r\nHost: 127.0.0.1:" +
         std::to_string(port) + "\r\n" + std::string(extra) + "\r\n";
}

const KeyValueItem* find(const std::vector<KeyValueItem>& items, std::string_view key) {
  for (const auto& item : items)
    if (item.key == key) return &item;
  return nullptr;
}

// A raw client socket to the proxy.
class Client {
 public:
  explicit Client(std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0;
    timeval patience{10, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  }
  ~Client() { close(); }
  int fd() const { return fd_; }
  bool connected() const { return connected_; }
  void send(std::string_view bytes) { ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  // Reads exactly `count` bytes (less when the peer closes or the wait runs out).
  std::string read_exactly(std::size_t count) {
    std::string out;
    char buffer[4096];
    while (out.size() < count) {
      const auto got = ::recv(fd_, buffer, std::min(sizeof buffer, count - out.size()), 0);
      if (got <= 0) break;
      out.append(buffer, static_cast<std::size_t>(got));
    }
    return out;
  }
  std::string read_to_end() {
    std::string out;
    char buffer[4096];
    for (;;) {
      const auto got = ::recv(fd_, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      out.append(buffer, static_cast<std::size_t>(got));
    }
    return out;
  }
  void reset() {
    linger hard{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    close();
  }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

TEST(ProxyTunnel, ATlsExchangeThroughTheTunnelIsRecordedWithItsExactByteCounts) {
  const auto certificates = test::make_test_certificates();
  test::LoopbackTlsServer server(certificates, "secret over tls");
  test::RunningProxy proxy;

  Client client(proxy.port());
  ASSERT_TRUE(client.connected());
  client.send(connect_head(server.port(), "Proxy-Authorization: Basic dTpw\r\n"));
  ASSERT_EQ(client.read_exactly(kEstablished.size()), kEstablished);

  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  BIO* pem = BIO_new_mem_buf(certificates.ca_pem.data(), static_cast<int>(certificates.ca_pem.size()));
  X509* ca = PEM_read_bio_X509(pem, nullptr, nullptr, nullptr);
  X509_STORE_add_cert(SSL_CTX_get_cert_store(context), ca);
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
  SSL* tls = SSL_new(context);
  SSL_set_fd(tls, client.fd());
  SSL_set1_host(tls, "127.0.0.1");
  ASSERT_EQ(SSL_connect(tls), 1) << "the tunnel carries the handshake unread, verified against the test CA";
  const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  SSL_write(tls, request.data(), static_cast<int>(request.size()));
  std::string answer;
  char buffer[4096];
  for (int got; (got = SSL_read(tls, buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<std::size_t>(got));
  // Whatever the server sent after its answer is read too, so the counts are complete.
  while (::recv(client.fd(), buffer, sizeof buffer, 0) > 0) {
  }
  const std::uint64_t tx = BIO_number_written(SSL_get_wbio(tls));
  const std::uint64_t rx = BIO_number_read(SSL_get_rbio(tls));
  SSL_free(tls);
  X509_free(ca);
  BIO_free(pem);
  SSL_CTX_free(context);
  client.close();

  EXPECT_NE(answer.find("secret over tls"), std::string::npos);
  const auto entries = proxy.wait_for_entries(1);
  ASSERT_EQ(entries.size(), 1u);
  const auto& entry = entries[0];
  EXPECT_EQ(entry.method, "CONNECT");
  EXPECT_EQ(entry.url, "127.0.0.1:" + std::to_string(server.port()));
  EXPECT_EQ(entry.status, 200);
  EXPECT_EQ(entry.response_headers, (std::vector<KeyValueItem>{{"X-Tunnel-Bytes", tunnel_bytes_text(tx, rx), true}}));
  EXPECT_EQ(entry.response_body_preview, tunnel_summary_text(entry.url, tx, rx));
  EXPECT_EQ(entry.size_bytes, tx + rx);
  EXPECT_EQ(entry.request_body_preview, "");
  ASSERT_NE(find(entry.request_headers, "Proxy-Authorization"), nullptr);
  EXPECT_EQ(find(entry.request_headers, "Proxy-Authorization")->value, "[REDACTED]");
}

TEST(ProxyTunnel, BytesThatCameWithTheHeadGoUpstreamFirstAndCount) {
  test::LoopbackHttpServer upstream([](const test::RecordedRequest& r) { return test::reply(200, {}, "seen " + r.target); });
  test::RunningProxy proxy;
  const std::string early = "GET /early HTTP/1.1\r\nHost: x\r\n\r\n";
  const auto result = test::run_script(proxy.port(), {{connect_head(upstream.port(), "", "connect") + early},
                                                      {"", 300ms, true}});
  ASSERT_TRUE(result.received.starts_with(kEstablished));
  const std::string relayed = result.received.substr(kEstablished.size());
  EXPECT_NE(relayed.find("seen /early"), std::string::npos);
  const auto entries = proxy.wait_for_entries(1);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].method, "CONNECT") << "whatever case the client wrote";
  EXPECT_EQ(entries[0].response_headers[0].value, tunnel_bytes_text(early.size(), relayed.size()));
}

TEST(ProxyTunnel, ATunnelEndingInAnErrorStillRecordsWhatItCopied) {
  test::LoopbackHttpServer upstream([](const test::RecordedRequest&) { return test::reply(200, {}, "partial"); });
  test::RunningProxy proxy;
  const std::string early = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";
  Client client(proxy.port());
  client.send(connect_head(upstream.port()) + early);
  ASSERT_EQ(client.read_exactly(kEstablished.size()), kEstablished);
  const std::string head = "HTTP/1.1 200 OK\r\n";
  std::string answer = client.read_exactly(head.size());
  std::this_thread::sleep_for(100ms);
  char buffer[4096];
  for (ssize_t got; (got = ::recv(client.fd(), buffer, sizeof buffer, MSG_DONTWAIT)) > 0;) answer.append(buffer, got);
  client.reset();
  const auto entries = proxy.wait_for_entries(1);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].status, 200);
  EXPECT_EQ(entries[0].response_headers[0].value, tunnel_bytes_text(early.size(), answer.size()));
}

// A listener whose accept queue is full, so further connects are never completed.
class UnansweringTarget {
 public:
  UnansweringTarget() {
    fd_ = test::listen_on_loopback(0, port_);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port_);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < 4; ++i) {
      const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
      fillers_.push_back(filler);
    }
  }
  ~UnansweringTarget() {
    for (int fd : fillers_) ::close(fd);
    ::close(fd_);
  }
  std::uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::vector<int> fillers_;
};

std::string plain(int status, std::string_view reason, std::string_view body) {
  return "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) +
         "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + std::string(body);
}

TEST(ProxyTunnel, TargetsThatCannotBeReached) {
  UnansweringTarget silent;
  const std::uint16_t closed = test::refused_port();
  for (bool excluded : {false, true}) {
    SCOPED_TRACE(excluded ? "excluded" : "recorded");
    test::RunningProxy proxy(test::quick_proxy_tuning(),
                             excluded ? std::vector<std::string>{"127.0.0.1"} : std::vector<std::string>{});
    const auto timed_out = test::run_script(proxy.port(), {{connect_head(silent.port())}});
    EXPECT_EQ(timed_out.received, plain(504, "Gateway Timeout", "Korvesta CONNECT Upstream Timeout (10s)."));
    const auto refused = test::run_script(proxy.port(), {{connect_head(closed)}});
    const std::string refusal = "Korvesta CONNECT Upstream Error: Connection refused";
    EXPECT_EQ(refused.received, plain(502, "Bad Gateway", refusal));
    const auto invalid = test::run_script(proxy.port(), {{"CONNECT user@127.0.0.1:443 HTTP/1.1\r\n\r\n"}});
    EXPECT_EQ(invalid.received, plain(400, "Bad Request", "Invalid CONNECT host:port target."));

    const auto entries = proxy.settled_entries();
    if (excluded) {
      EXPECT_TRUE(entries.empty());
      continue;
    }
    ASSERT_EQ(entries.size(), 2u) << "an invalid target is never recorded";
    EXPECT_EQ(entries[0].status, 504);
    EXPECT_EQ(entries[0].response_body_preview, "Korvesta CONNECT Upstream Timeout (10s).");
    EXPECT_EQ(entries[1].status, 502);
    EXPECT_EQ(entries[1].response_body_preview, refusal);
    for (const auto& entry : entries) {
      EXPECT_EQ(entry.method, "CONNECT");
      EXPECT_EQ(entry.size_bytes, 0u);
      EXPECT_TRUE(entry.response_headers.empty());
    }
  }
}

// A tunnel back into the proxy would loop, each round taking two more descriptors.
TEST(ProxyTunnel, ATunnelToTheProxysOwnAddressIsRefusedUnderEverySpelling) {
  test::RunningProxy proxy;
  const std::string port = std::to_string(proxy.port());
  const std::string refusal = "Korvesta CONNECT Upstream Error: refused to connect to 127.0.0.1:" + port +
                              ", the proxy's own address";
  const std::string targets[] = {"127.0.0.1:" + port, "localhost:" + port, "0.0.0.0:" + port, "127.1:" + port,
                                 "[::ffff:127.0.0.1]:" + port};
  for (const std::string& target : targets) {
    SCOPED_TRACE(target);
    const auto result = test::run_script(proxy.port(), {{"CONNECT " + target + " HTTP/1.1\r\n\r\n"}});
    EXPECT_EQ(result.received, plain(502, "Bad Gateway", refusal));
  }
  const auto entries = proxy.settled_entries();
  ASSERT_EQ(entries.size(), std::size(targets)) << "each refusal recorded once, and nothing came back round";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].status, 502);
    EXPECT_EQ(entries[i].url, targets[i]);
    EXPECT_EQ(entries[i].response_body_preview, refusal);
  }
}

TEST(ProxyTunnel, AnExcludedTunnelWorksAndLeavesNoEntry) {
  test::LoopbackHttpServer upstream([](const test::RecordedRequest&) { return test::reply(200, {}, "quiet"); });
  test::RunningProxy proxy(test::quick_proxy_tuning(), {"127.0.0.1"});
  const auto result = test::run_script(
      proxy.port(), {{connect_head(upstream.port()) + "GET / HTTP/1.1\r\nHost: x\r\n\r\n"}, {"", 300ms, true}});
  EXPECT_TRUE(result.received.starts_with(kEstablished));
  EXPECT_NE(result.received.find("quiet"), std::string::npos);
  EXPECT_TRUE(proxy.settled_entries().empty());
}

}  // namespace
}  // namespace korvesta::net
