#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvesta::net {

// One header line as sent or received. Names of prepared requests are lower case; a
// name may repeat, and order is kept.
struct HttpHeader {
  std::string name;
  std::string value;

  bool operator==(const HttpHeader&) const = default;
};

// A request ready to send: validated once, then only copied for every send.
struct PreparedHttpRequest {
  std::string method;                 // sent exactly as written ("HEAD" asks for no body)
  std::string url;                    // absolute URL in its serialised form
  std::vector<HttpHeader> headers{};  // in sending order
  std::optional<std::string> body{};  // absent: no body; present (even empty): sent with its length
  // Total limit of one exchange, all redirect hops and the body included; none waits forever.
  std::optional<std::chrono::milliseconds> timeout{};
  // The header an api_key auth set (lower case), empty when none: a credential whatever its name.
  std::string api_key_header{};
  // A port of 127.0.0.1 the exchange must never connect to, also after a redirect: the
  // caller's own listener. Such a connect fails the exchange.
  std::optional<std::uint16_t> refused_loopback_port{};
  // The request line's target exactly as given, on the first hop only (a redirect's comes
  // from its Location), so a relayed request goes up unchanged; none: the URL's path and query.
  std::optional<std::string> request_target{};
  // No header of the client's own beyond Host, the body's length and the accepted encodings:
  // no User-Agent or Accept that `headers` does not hold.
  bool only_given_headers = false;
};

}  // namespace korvesta::net
