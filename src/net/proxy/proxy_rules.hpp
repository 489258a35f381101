#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "models/key_value.hpp"

// The capture proxy's decisions that need no socket: which hosts are excluded, where a
// request goes, what a CONNECT target is, what is recorded.
namespace korvesta::net {

using RequestHeaders = std::vector<std::pair<std::string, std::string>>;

// Body bytes a recorded entry shows as text.
inline constexpr std::size_t kProxyPreviewBytes = 8192;

// Whether `host` matches one of the patterns: "*.domain" for the proper subdomains of
// domain, anything else for one exact host (both compared trimmed, ASCII lower case,
// without trailing dots; the host also without brackets).
bool is_host_excluded(std::string_view host, const std::vector<std::string>& patterns);

// The host of an absolute URL; else the Host header's host part (brackets dropped, port
// cut); else the empty text.
std::string extract_request_host(std::string_view url, const RequestHeaders& headers);

struct ConnectTarget {
  std::string host;  // without brackets
  std::uint16_t port = 0;

  bool operator==(const ConnectTarget&) const = default;
};

// A CONNECT target "host:port" or "[v6]:port" with a port from 1 to 65535, and no blank,
// control character, '/', '?', '@' or '\'.
std::optional<ConnectTarget> validate_connect_target(std::string_view target);

// The first 8192 bytes as text, each ill-formed UTF-8 sequence replaced by U+FFFD.
std::string preview_bytes(std::string_view bytes);

// The URL a request is sent to: an absolute target as it stands, otherwise "http://" +
// the Host header (127.0.0.1 without one) + the target.
std::string upstream_url(std::string_view target, const RequestHeaders& headers);

// Whether the target is in origin form (a path), the only form a web page can send; an
// absolute http or https URL (scheme in any case) is not.
bool is_origin_form(std::string_view target);

// The path and query of a target exactly as the client wrote them, for the upstream request
// line; nothing when the target holds a blank or control byte or is not plainly a path or an
// http URL with "//" (then the URL's serialisation is sent).
std::optional<std::string> raw_request_target(std::string_view target);

// A URL as an entry shows it: the userinfo's password as "[REDACTED]", ill-formed UTF-8 as U+FFFD.
std::string recorded_url(std::string_view url);

// Whether a Host value (port allowed) names this machine's loopback interface:
// localhost, a name under .localhost, 127.0.0.0/8 or [::1].
bool is_loopback_host(std::string_view host_value);

// Whether the headers carry a browser's fetch metadata (Origin or Sec-Fetch-Site).
bool has_fetch_metadata(const RequestHeaders& headers);

// The recorded form of one header already cleaned: both as text (ill-formed UTF-8 as U+FFFD),
// the value redacted by the name.
KeyValueItem recorded_header(std::string_view cleaned_name, std::string_view cleaned_value);

// The recorded form of headers: names cleaned, values cleaned and then redacted by the
// cleaned name; headers whose cleaned name is empty are left out.
std::vector<KeyValueItem> recorded_headers(const RequestHeaders& headers);

// Appends the names a Connection header's value lists, in lower case.
void add_connection_options(std::string_view value, std::vector<std::string>& options);

// Whether a header belongs to its connection only (RFC 9110 7.6.1; name cleaned, any case):
// Connection, Proxy-Connection, Keep-Alive, TE, Transfer-Encoding, Upgrade and the names in
// `connection_options`. Never passed on, in either direction.
bool is_hop_by_hop(std::string_view cleaned_name, const std::vector<std::string>& connection_options);

// Request headers the proxy never sends upstream (name cleaned, any case): the hop-by-hop
// ones, Host and Content-Length (its client writes its own), the client's proxy
// credentials, its accepted encodings and Expect (the proxy answers it itself).
bool is_dropped_upstream(std::string_view cleaned_name, const std::vector<std::string>& connection_options);

// "tx={tx}B, rx={rx}B" and the tunnel entry's response preview.
std::string tunnel_bytes_text(std::uint64_t tx, std::uint64_t rx);
std::string tunnel_summary_text(std::string_view target, std::uint64_t tx, std::uint64_t rx);

}  // namespace korvesta::net
