#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/http/prepared_request.hpp"

namespace korvesta::net {

// Redirects followed within one exchange; one more is an error.
inline constexpr int kMaxRedirects = 10;

// One request of an exchange: the first is the prepared request, later ones follow redirects.
struct HttpHop {
  std::string method;
  std::string url;
  std::vector<HttpHeader> headers;
  std::optional<std::string> body;
  std::string api_key_header{};  // as in PreparedHttpRequest
};

bool is_redirect_status(long status);

// The request that follows a redirect answer: 301/302 turn POST into GET, 303 turns all
// but HEAD into GET (both without the body and its headers), 307/308 keep method and
// body; sensitive headers and the api_key header stay behind when the origin changes.
// Null when `location` does not resolve against the hop's URL.
std::optional<HttpHop> redirect_hop(const HttpHop& from, long status, std::string_view location);

// "Maximum (10) redirects followed"
std::string too_many_redirects_text();

}  // namespace korvesta::net
