#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvesta::test {

// A blocking TCP client for tests of the local servers; every wait is bounded.
class LoopbackClient {
 public:
  // Connects to address:port; connected() tells whether it worked (refused, say).
  explicit LoopbackClient(std::uint16_t port, std::string_view address = "127.0.0.1");
  ~LoopbackClient();
  LoopbackClient(const LoopbackClient&) = delete;
  LoopbackClient& operator=(const LoopbackClient&) = delete;

  bool connected() const { return fd_ >= 0; }
  // Sends all bytes; false when the connection failed.
  bool send(std::string_view bytes);
  // Half-closes the sending side, as a client does that has nothing more to say.
  void finish_sending();
  // Everything the server sends until it closes, or until `patience` runs out (timed_out()).
  std::string read_to_end(std::chrono::milliseconds patience = std::chrono::seconds(15));
  bool timed_out() const { return timed_out_; }
  // Whether the server has sent something not read yet; does not wait.
  bool has_bytes_waiting() const;

 private:
  int fd_ = -1;
  bool timed_out_ = false;
};

// A listening socket on 127.0.0.1 that is not one of the core's servers, on an ephemeral
// port: what "address in use" looks like.
class ForeignListener {
 public:
  ForeignListener();
  ~ForeignListener();
  ForeignListener(const ForeignListener&) = delete;
  ForeignListener& operator=(const ForeignListener&) = delete;
  std::uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

// One request on a fresh connection: what the server answered before it closed.
std::string exchange(std::uint16_t port, std::string_view request,
                     std::chrono::milliseconds patience = std::chrono::seconds(15));

}  // namespace korvesta::test
