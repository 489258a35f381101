#include "net/http/http_response.hpp"

#include <algorithm>

namespace korvesta::net {

const std::string* HttpResponseHead::header(std::string_view name) const {
  auto it = std::find_if(headers.begin(), headers.end(), [&](const HttpHeader& h) { return h.name == name; });
  return it == headers.end() ? nullptr : &it->value;
}

std::vector<HttpHeader> group_headers_by_name(const std::vector<HttpHeader>& headers) {
  std::vector<HttpHeader> grouped;
  grouped.reserve(headers.size());
  std::vector<bool> taken(headers.size(), false);
  for (std::size_t i = 0; i < headers.size(); ++i) {
    if (taken[i]) continue;
    for (std::size_t j = i; j < headers.size(); ++j) {
      if (!taken[j] && headers[j].name == headers[i].name) {
        taken[j] = true;
        grouped.push_back(headers[j]);
      }
    }
  }
  return grouped;
}

}  // namespace korvesta::net
