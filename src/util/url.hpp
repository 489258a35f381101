#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/form_urlencoded.hpp"

namespace korvesta {

// Why a text is not a URL. The texts of url_error_message are what callers quote.
enum class UrlError {
  None,
  EmptyHost,
  InvalidDomain,
  InvalidDomainCharacter,
  InvalidIpv4,
  InvalidIpv6,
  InvalidPort,
  RelativeWithoutBase,
  RelativeWithOpaqueBase,
};

std::string_view url_error_message(UrlError error);

// A URL parsed and serialised by the rules of the WHATWG URL Standard. Input is UTF-8;
// the parser makes one pass over it (no regex, no recursion) after stripping leading and
// trailing C0 controls and spaces and removing tabs and line breaks.
class Url {
 public:
  // Parses `input`, relative to `base` when one is given. On failure returns nothing and
  // stores the reason in `error` when that is not null.
  static std::optional<Url> parse(std::string_view input, const Url* base = nullptr,
                                  UrlError* error = nullptr);

  // The serialisation ("href").
  std::string href() const;

  // Scheme without the ":", lower case.
  const std::string& scheme() const { return scheme_; }
  // http, https, ws, wss, ftp and file.
  bool is_special() const;
  const std::string& username() const { return username_; }
  const std::string& password() const { return password_; }

  bool has_host() const { return host_.has_value(); }
  // The serialised host: a lower-case ASCII domain, dotted IPv4, "[v6]" or an opaque host;
  // empty when the URL has no host.
  std::string_view hostname() const { return host_ ? std::string_view(*host_) : std::string_view(); }
  // The port written in the URL; never the scheme's default port, which the parser drops.
  std::optional<std::uint16_t> port() const { return port_; }
  // The written port, else the scheme's default port (nothing for schemes without one).
  std::optional<std::uint16_t> port_or_default() const;
  // hostname, then ":" and the port when one is written.
  std::string host_and_port() const;

  // True for URLs such as "mailto:a@b" whose path is one opaque text.
  bool has_opaque_path() const { return opaque_path_; }
  // The serialised path: the opaque text, or "/" and each segment (empty when there are none).
  const std::string& pathname() const { return path_; }

  // The query without "?", nothing when the URL has none ("?" alone is an empty query).
  const std::optional<std::string>& query() const { return query_; }
  // The fragment without "#", nothing when the URL has none.
  const std::optional<std::string>& fragment() const { return fragment_; }
  // "?" + query, or empty when the query is absent or empty (the form of the DOM's URL.search).
  std::string search() const;
  // "#" + fragment, or empty when the fragment is absent or empty.
  std::string hash() const;

  // The ASCII serialisation of the origin: scheme "://" host [":" port] for http(s), ws(s)
  // and ftp (and blob: URLs wrapping one of those), "null" for an opaque origin.
  std::string origin() const;
  // Same tuple origin (scheme, host, port). Opaque origins are never the same.
  bool same_origin(const Url& other) const;

  void clear_query() { query_.reset(); }
  void clear_fragment() { fragment_.reset(); }
  // Appends the pairs in application/x-www-form-urlencoded form after any query the URL
  // has, joined with "&". No pairs leave the URL unchanged.
  void append_query_pairs(const FormPairs& pairs);

  friend bool operator==(const Url&, const Url&) = default;

 private:
  friend class UrlParser;

  void append_segment(std::string_view segment);
  void shorten_path();
  std::string_view first_segment() const;

  std::string scheme_;
  std::string username_;
  std::string password_;
  std::optional<std::string> host_;
  std::optional<std::uint16_t> port_;
  // The opaque path, or the segments each written with a leading "/".
  std::string path_;
  std::size_t segment_count_ = 0;
  bool opaque_path_ = false;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

// The default port of a special scheme, nothing for file and every other scheme.
std::optional<std::uint16_t> default_port(std::string_view scheme);

}  // namespace korvesta
