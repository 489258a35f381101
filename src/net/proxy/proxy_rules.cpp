#include "net/proxy/proxy_rules.hpp"

#include <algorithm>
#include <array>

#include "net/proxy/proxy_text.hpp"
#include "net/redact.hpp"
#include "util/unicode_space.hpp"
#include "util/url.hpp"
#include "util/utf8.hpp"

namespace korvesta::net {
namespace {

using proxy_text::ascii_lower;
using proxy_text::equals_ascii_nocase;

// Headers of one connection only, never passed on in either direction (RFC 9110 7.6.1).
constexpr std::array<std::string_view, 6> kHopByHop{"connection", "proxy-connection",  "keep-alive",
                                                    "te",         "transfer-encoding", "upgrade"};
// Request headers that stay with the proxy besides those: what the proxy's client writes
// itself (host, length), the client's credentials for the proxy, the encodings it accepts
// (the proxy's client asks only for the ones it decodes) and the expectation the proxy
// answers itself.
constexpr std::array<std::string_view, 5> kProxysOwnUpstream{"host", "content-length", "proxy-authorization",
                                                             "accept-encoding", "expect"};

bool listed(std::string_view name, const auto& names) {
  const std::string lower = ascii_lower(name);
  return std::find(names.begin(), names.end(), lower) != names.end();
}

std::string_view without_trailing(std::string_view text, char c) {
  while (!text.empty() && text.back() == c) text.remove_suffix(1);
  return text;
}

std::string normalized_host(std::string_view host) {
  host = trim_unicode_space(host);
  while (!host.empty() && host.front() == '[') host.remove_prefix(1);
  host = without_trailing(host, ']');
  host = without_trailing(host, '.');
  return ascii_lower(host);
}

std::string normalized_pattern(std::string_view pattern) {
  return ascii_lower(without_trailing(trim_unicode_space(pattern), '.'));
}

bool pattern_matches(std::string_view host, std::string_view pattern) {
  if (pattern.size() >= 2 && pattern.substr(0, 2) == "*.") {
    const std::string_view suffix = pattern.substr(2);
    return !suffix.empty() && host.size() > suffix.size() && host.ends_with(suffix) &&
           host[host.size() - suffix.size() - 1] == '.';
  }
  return host == pattern;
}

const std::string* first_header(const RequestHeaders& headers, std::string_view name) {
  for (const auto& [key, value] : headers)
    if (equals_ascii_nocase(key, name)) return &value;
  return nullptr;
}

// The host part of a Host value: inside the brackets of "[v6]…", else before the first ':'.
std::string_view host_part(std::string_view value) {
  if (!value.empty() && value.front() == '[') {
    const std::size_t close = value.find(']', 1);
    if (close != std::string_view::npos) return value.substr(1, close - 1);
  }
  return value.substr(0, value.find(':'));
}

bool is_forbidden_in_target(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const unsigned char byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x20 || byte == 0x7F || byte == '/' || byte == '?' || byte == '@' || byte == '\\') return true;
    std::size_t length = 0;
    const char32_t code_point = decode_utf8_at(text, pos, length);
    if (is_unicode_space(code_point) || (code_point >= 0x80 && code_point <= 0x9F)) return true;
    pos += length;
  }
  return false;
}

std::optional<std::uint16_t> parse_port(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.size() > 5) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value == 0 || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

}  // namespace

bool is_host_excluded(std::string_view host, const std::vector<std::string>& patterns) {
  const std::string normalized = normalized_host(host);
  if (normalized.empty()) return false;
  return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& raw) {
    const std::string pattern = normalized_pattern(raw);
    return !pattern.empty() && pattern_matches(normalized, pattern);
  });
}

std::string extract_request_host(std::string_view url, const RequestHeaders& headers) {
  if (auto parsed = Url::parse(url); parsed && parsed->has_host()) return std::string(parsed->hostname());
  const std::string* host = first_header(headers, "host");
  if (host == nullptr) return {};
  return std::string(host_part(trim_unicode_space(*host)));
}

std::optional<ConnectTarget> validate_connect_target(std::string_view target) {
  target = trim_unicode_space(target);
  if (target.empty() || is_forbidden_in_target(target)) return std::nullopt;
  std::string_view host;
  std::string_view port_text;
  if (target.front() == '[') {
    const std::size_t close = target.find("]:", 1);
    if (close == std::string_view::npos) return std::nullopt;
    host = target.substr(1, close - 1);
    port_text = target.substr(close + 2);
  } else {
    const std::size_t colon = target.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    host = target.substr(0, colon);
    if (host.find(':') != std::string_view::npos) return std::nullopt;
    port_text = target.substr(colon + 1);
  }
  if (host.empty()) return std::nullopt;
  const auto port = parse_port(port_text);
  if (!port) return std::nullopt;
  return ConnectTarget{std::string(host), *port};
}

std::string preview_bytes(std::string_view bytes) {
  return utf8_lossy(bytes.substr(0, kProxyPreviewBytes));
}

bool is_origin_form(std::string_view target) {
  return !proxy_text::is_http_absolute_target(target);
}

std::optional<std::string> raw_request_target(std::string_view target) {
  const bool visible = std::all_of(target.begin(), target.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte > 0x20 && byte != 0x7F;
  });
  if (!visible) return std::nullopt;
  std::string_view path = target;
  if (!is_origin_form(target)) {
    const std::size_t authority = target.find("://");
    if (authority == std::string_view::npos) return std::nullopt;
    const std::size_t end = target.find_first_of("/?#\\", authority + 3);
    path = end == std::string_view::npos ? std::string_view() : target.substr(end);
  }
  // A backslash the URL parser reads as '/': its serialisation goes instead.
  if (!path.empty() && path.front() == '\\') return std::nullopt;
  path = path.substr(0, path.find('#'));
  if (path.starts_with('/')) return std::string(path);
  return is_origin_form(target) ? std::nullopt : std::optional<std::string>("/" + std::string(path));
}

std::string recorded_url(std::string_view url) {
  std::string shown(url);
  const std::size_t authority = url.find("://");
  if (authority != std::string_view::npos) {
    const std::size_t start = authority + 3;
    const std::size_t end = std::min(url.find_first_of("/?#\\", start), url.size());
    const std::size_t at = url.substr(0, end).rfind('@');
    if (at != std::string_view::npos && at >= start) {
      const std::size_t colon = url.find(':', start);
      if (colon < at - 1)
        shown =
            std::string(url.substr(0, colon + 1)) + std::string(kRedactedText) + std::string(url.substr(at));
    }
  }
  return utf8_lossy(shown);
}

std::string upstream_url(std::string_view target, const RequestHeaders& headers) {
  if (!is_origin_form(target)) return std::string(target);
  const std::string* host = first_header(headers, "host");
  return "http://" + (host ? sanitize_header_value(*host) : std::string("127.0.0.1")) + std::string(target);
}

bool is_loopback_host(std::string_view host_value) {
  // The URL parser settles the spellings the resolver would also take (127.1, 0x7f.0.0.1, …).
  const auto parsed = Url::parse("http://" + std::string(trim_unicode_space(host_value)) + "/");
  if (!parsed || !parsed->has_host()) return false;
  const std::string host(without_trailing(parsed->hostname(), '.'));
  if (host == "localhost" || host.ends_with(".localhost") || host == "[::1]") return true;
  const bool dotted_ipv4 = !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= '0' && c <= '9') || c == '.';
  });
  return dotted_ipv4 && host.starts_with("127.");
}

bool has_fetch_metadata(const RequestHeaders& headers) {
  return first_header(headers, "origin") != nullptr || first_header(headers, "sec-fetch-site") != nullptr;
}

KeyValueItem recorded_header(std::string_view cleaned_name, std::string_view cleaned_value) {
  return {utf8_lossy(cleaned_name), redact_header_value(cleaned_name, utf8_lossy(cleaned_value)), true};
}

std::vector<KeyValueItem> recorded_headers(const RequestHeaders& headers) {
  std::vector<KeyValueItem> items;
  items.reserve(headers.size());
  for (const auto& [name, value] : headers) {
    const std::string key = sanitize_header_name(name);
    if (key.empty()) continue;
    items.push_back(recorded_header(key, sanitize_header_value(value)));
  }
  return items;
}

void add_connection_options(std::string_view value, std::vector<std::string>& options) {
  proxy_text::for_each_list_member(value,
                                   [&](std::string_view name) { options.push_back(ascii_lower(name)); });
}

bool is_hop_by_hop(std::string_view cleaned_name, const std::vector<std::string>& connection_options) {
  return listed(cleaned_name, kHopByHop) || listed(cleaned_name, connection_options);
}

bool is_dropped_upstream(std::string_view cleaned_name, const std::vector<std::string>& connection_options) {
  return is_hop_by_hop(cleaned_name, connection_options) || listed(cleaned_name, kProxysOwnUpstream);
}

std::string tunnel_bytes_text(std::uint64_t tx, std::uint64_t rx) {
  return "tx=" + std::to_string(tx) + "B, rx=" + std::to_string(rx) + "B";
}

std::string tunnel_summary_text(std::string_view target, std::uint64_t tx, std::uint64_t rx) {
  return "HTTPS CONNECT tunnel to " + std::string(target) + " (tx " + std::to_string(tx) + " B, rx " +
         std::to_string(rx) + " B)";
}

}  // namespace korvesta::net
