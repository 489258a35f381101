#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include <curl/curl.h>

namespace korvesta::net {

// Whether a connect to `address` would reach this machine's 127.0.0.1 listener on `port`:
// 127.0.0.1 or 0.0.0.0, also as IPv4-mapped IPv6 addresses.
bool reaches_own_listener(const sockaddr* address, std::size_t length, std::uint16_t port);

// Keeps a transfer from connecting to one port of this machine's 127.0.0.1 listeners (the
// caller's own), whichever name or redirect led there.
struct ConnectGuard {
  std::uint16_t refused_port = 0;
  bool tripped = false;  // a connect was refused

  // Sets the transfer's socket opener to this guard's.
  void install(CURL* easy);
  // The failure text once tripped.
  std::string failure_text() const;
};

}  // namespace korvesta::net
