#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "net/http/prepared_request.hpp"

namespace korvesta::net {

// Collects the final response head from the header lines of one hop. Every status line
// starts afresh, so informational (1xx) heads leave nothing behind; lines after the final
// head (trailers) are ignored.
class HttpHeadParser {
 public:
  // One line as the transport hands it over, line ending included. True at the blank line
  // that completes the final head.
  bool feed(std::string_view line);

  bool complete() const { return complete_; }
  std::uint16_t status() const { return status_; }
  const std::vector<HttpHeader>& headers() const { return headers_; }
  std::vector<HttpHeader> take_headers() { return std::move(headers_); }

 private:
  std::uint16_t status_ = 0;
  std::vector<HttpHeader> headers_;
  bool complete_ = false;
};

}  // namespace korvesta::net
