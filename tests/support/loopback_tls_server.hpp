#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace korvesta::test {

// A throwaway CA and a server certificate it signed for 127.0.0.1, made at test time.
struct TestCertificates {
  std::string ca_pem;
  std::string server_cert_pem;
  std::string server_key_pem;
};

TestCertificates make_test_certificates();

// An HTTPS server on 127.0.0.1 (TLS 1.2 or later) that answers every request with 200 and
// `body`, or with what the handler writes, one connection at a time, closing each after its answer.
class LoopbackTlsServer {
 public:
  // The whole answer (status line, head and body) to a request for `target`.
  using Handler = std::function<std::string(const std::string& target)>;

  LoopbackTlsServer(const TestCertificates& certificates, std::string body);
  LoopbackTlsServer(const TestCertificates& certificates, Handler handler);
  ~LoopbackTlsServer();
  LoopbackTlsServer(const LoopbackTlsServer&) = delete;
  LoopbackTlsServer& operator=(const LoopbackTlsServer&) = delete;

  std::uint16_t port() const { return port_; }
  std::string url(std::string_view path = "/") const;
  // Requests answered; failed handshakes are not counted.
  std::size_t answered() const { return answered_.load(); }

 private:
  void accept_loop();

  void* context_ = nullptr;  // SSL_CTX
  Handler handler_;
  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<std::size_t> answered_{0};
  std::thread acceptor_;
};

}  // namespace korvesta::test
