#include "net/stream/stream_headers.hpp"

#include <algorithm>
#include <string>

#include "net/http/request_prepare.hpp"
#include "util/unicode_space.hpp"

namespace korvesta::net {
namespace {

void lower_ascii(std::string& name) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
}

}  // namespace

std::vector<HttpHeader> stream_headers(std::vector<HttpHeader> base, const std::vector<KeyValueItem>& rows) {
  for (auto& header : base) lower_ascii(header.name);
  for (const KeyValueItem& row : rows) {
    if (!row.enabled) continue;
    const auto key = trim_unicode_space(row.key);
    if (key.empty() || !is_http_token(key) || !is_visible_ascii_header_value(row.value)) continue;
    std::string name(key);
    lower_ascii(name);
    auto same = std::find_if(base.begin(), base.end(), [&](const HttpHeader& h) { return h.name == name; });
    if (same != base.end()) {
      same->value = row.value;
    } else {
      base.push_back({std::move(name), row.value});
    }
  }
  return base;
}

}  // namespace korvesta::net
