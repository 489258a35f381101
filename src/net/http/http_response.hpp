#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "net/http/prepared_request.hpp"

namespace korvesta::net {

// Body bytes that sending a request from the workbench keeps (20 MiB).
inline constexpr std::size_t kSendBodyLimit = 20 * 1024 * 1024;

// The head of the last response of an exchange (after redirects that were followed).
struct HttpResponseHead {
  std::uint16_t status = 0;
  std::string reason;  // the registered phrase of `status`, never the one the server wrote
  // As received: names lower case, values without surrounding blanks, repeated names in
  // arrival order. Informational (1xx) heads and trailers are not included.
  std::vector<HttpHeader> headers;
  std::string final_url;  // the URL that answered

  // The first value of a header (name in lower case), or null.
  const std::string* header(std::string_view name) const;
};

// A whole exchange: head plus the body after gzip, deflate or br decoding.
struct HttpResponse {
  HttpResponseHead head;
  std::string body;        // at most the caller's limit
  bool truncated = false;  // the server sent more than the limit; the rest was not read
};

// The headers with all values of one name together, names in order of first appearance.
std::vector<HttpHeader> group_headers_by_name(const std::vector<HttpHeader>& headers);

}  // namespace korvesta::net
