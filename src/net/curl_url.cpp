/*
 * Resolves redirect targets and reduces URLs to comparable origins with libcurl's URL parser. Both
 * public functions parse into a UrlHandle first and read the results back through part, which
 * copies curl's strings so that nothing returned depends on the handle.
 */
#include "net/curl_url.hpp"

#include <algorithm>
#include <memory>

#include <curl/curl.h>

namespace korvesta::net {
namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

// Schemes other than http(s) must still parse, so that refusing them is the sender's job.
constexpr unsigned kParseFlags = CURLU_NON_SUPPORT_SCHEME;
// What curl's own redirect following accepts in a Location value.
constexpr unsigned kLocationFlags = CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE | CURLU_ALLOW_SPACE;

UrlHandle parse(std::string_view text) {
  UrlHandle url(curl_url());
  if (!url) return nullptr;
  if (curl_url_set(url.get(), CURLUPART_URL, std::string(text).c_str(), kParseFlags) != CURLUE_OK)
    return nullptr;
  return url;
}

std::optional<std::string> part(CURLU* url, CURLUPart which, unsigned flags) {
  char* value = nullptr;
  // On success curl allocates the string and the caller must release it with curl_free.
  if (curl_url_get(url, which, &value, flags) != CURLUE_OK) return std::nullopt;
  std::string text(value);
  curl_free(value);
  return text;
}

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
  return text;
}

}  // namespace

std::optional<std::string> resolve_location(std::string_view base, std::string_view location) {
  UrlHandle url = parse(base);
  if (!url) return std::nullopt;
  // Setting a URL on a handle that already holds one resolves it against that one: base path /x/y
  // with "z" gives /x/z.
  if (curl_url_set(url.get(), CURLUPART_URL, std::string(location).c_str(), kLocationFlags) != CURLUE_OK) {
    return std::nullopt;
  }
  return part(url.get(), CURLUPART_URL, CURLU_NO_DEFAULT_PORT);
}

std::optional<UrlOrigin> url_origin(std::string_view text) {
  UrlHandle url = parse(text);
  if (!url) return std::nullopt;
  auto scheme = part(url.get(), CURLUPART_SCHEME, 0);
  auto host = part(url.get(), CURLUPART_HOST, 0);
  // Fills in the default port, so an https URL with :443 and one without a port compare equal. A
  // scheme without a known default leaves it empty.
  auto port = part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  return UrlOrigin{lowered(scheme.value_or("")), lowered(host.value_or("")), port.value_or("")};
}

}  // namespace korvesta::net
