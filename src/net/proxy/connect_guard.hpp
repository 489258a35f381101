#pragma once

#include <cstdint>
#include <string>

#include <curl/curl.h>

namespace korvesta::net {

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
