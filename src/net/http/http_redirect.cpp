#include "net/http/http_redirect.hpp"

#include <algorithm>
#include <array>

#include "net/redact.hpp"
#include "util/url.hpp"

namespace korvesta::net {
namespace {

// Headers that describe a body; they go when a redirect drops the body.
constexpr std::array<std::string_view, 6> kBodyHeaders{"content-type",     "content-length",
                                                       "content-encoding", "content-language",
                                                       "content-location", "transfer-encoding"};

template <std::size_t N>
void remove_headers(std::vector<HttpHeader>& headers, const std::array<std::string_view, N>& names) {
  std::erase_if(headers, [&](const HttpHeader& h) {
    return std::find(names.begin(), names.end(), h.name) != names.end();
  });
}

bool rewrites_to_get(long status, std::string_view method) {
  if (status == 301 || status == 302) return method == "POST";
  if (status == 303) return method != "HEAD";
  return false;
}

}  // namespace

bool is_redirect_status(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::optional<HttpHop> redirect_hop(const HttpHop& from, long status, std::string_view location) {
  auto base = Url::parse(from.url);
  if (!base) return std::nullopt;
  auto url = Url::parse(location, &*base);
  if (!url) return std::nullopt;
  HttpHop next{from.method, url->href(), from.headers, from.body, from.api_key_header};
  if (rewrites_to_get(status, from.method)) {
    next.method = "GET";
    next.body.reset();
    remove_headers(next.headers, kBodyHeaders);
  }
  if (!base->same_origin(*url)) {
    // Credentials never travel to another origin, whatever header carries them.
    std::erase_if(next.headers, [&](const HttpHeader& h) {
      return is_sensitive_header(h.name) || (!from.api_key_header.empty() && h.name == from.api_key_header);
    });
  }
  return next;
}

std::string too_many_redirects_text() {
  return "Maximum (" + std::to_string(kMaxRedirects) + ") redirects followed";
}

}  // namespace korvesta::net
