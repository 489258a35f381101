#include "util/url_host.hpp"

#include <unicode/uidna.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "util/hex_digit.hpp"
#include "util/url_percent.hpp"

namespace korvesta::url_host {
namespace {

using Ipv6 = std::array<std::uint16_t, 8>;

// UTS 46 as the URL Standard asks for it: CheckBidi, CheckJoiners, nontransitional,
// no STD3 rules. CheckHyphens and VerifyDnsLength are off, so their errors are ignored.
constexpr std::uint32_t kIdnaOptions = UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                                       UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE;
// Applies on the ICU path. The plain ASCII path has no length or hyphen checks at all, so masking
// these bits keeps the two paths in agreement.
constexpr std::uint32_t kIgnoredIdnaErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                             UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                             UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

struct IdnaCloser {
  void operator()(UIDNA* idna) const { uidna_close(idna); }
};

// ICU's UTS 46 instance is immutable, so one serves every thread.
const UIDNA* uts46() {
  // Initialised once, on first use, even when threads race for it. A failed open is kept as null
  // for the rest of the process: domains that need ICU then fail with InvalidDomain, while plain
  // ASCII ones still work.
  static const std::unique_ptr<UIDNA, IdnaCloser> idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* opened = uidna_openUTS46(kIdnaOptions, &status);
    return std::unique_ptr<UIDNA, IdnaCloser>(U_SUCCESS(status) ? opened : nullptr);
  }();
  return idna.get();
}

bool is_forbidden_host_byte(unsigned char c) {
  switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

// "%" is refused because decoding has already happened, so one that is left was itself encoded:
// "%25" arrives here as "%".
bool is_forbidden_domain_byte(unsigned char c) {
  return is_forbidden_host_byte(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

bool starts_with_ace_prefix(std::string_view label) {
  return label.size() >= 4 && ascii_lower(label[0]) == 'x' && ascii_lower(label[1]) == 'n' &&
         label[2] == '-' && label[3] == '-';
}

// True when the domain needs no UTS 46 work beyond lower-casing: ASCII and no "xn--" label.
bool is_plain_ascii_domain(std::string_view domain) {
  std::size_t label_start = 0;
  // Runs one step past the last byte so that the final label, which has no dot after it, is tested
  // too.
  for (std::size_t i = 0; i <= domain.size(); ++i) {
    if (i < domain.size() && static_cast<unsigned char>(domain[i]) >= 0x80) return false;
    if (i == domain.size() || domain[i] == '.') {
      // An "xn--" label holds Punycode that has to be validated, so it goes to ICU even though it
      // is ASCII.
      if (starts_with_ace_prefix(domain.substr(label_start, i - label_start))) return false;
      label_start = i + 1;
    }
  }
  return true;
}

// Both branches fill `out` and then share the checks at the end, since mapping may yield an empty
// name or a forbidden byte just as plain input may.
UrlError domain_to_ascii(std::string_view domain, std::string& out) {
  if (is_plain_ascii_domain(domain)) {
    out.assign(domain);
    for (char& c : out) c = ascii_lower(c);
  } else {
    const UIDNA* idna = uts46();
    if (idna == nullptr) return UrlError::InvalidDomain;
    // The 16 spare bytes are a first guess. On overflow ICU returns the full length needed, and
    // the second attempt uses exactly that size; the missing room for a terminating NUL is a
    // warning, which U_FAILURE does not count.
    out.assign(domain.size() + 16, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
      UErrorCode status = U_ZERO_ERROR;
      UIDNAInfo info = UIDNA_INFO_INITIALIZER;
      std::int32_t length =
          uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<std::int32_t>(domain.size()), out.data(),
                                 static_cast<std::int32_t>(out.size()), &info, &status);
      if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
        out.assign(static_cast<std::size_t>(length), '\0');
        continue;
      }
      // Two separate channels: `status` reports a failed call, `info.errors` reports problems in
      // the name itself.
      if (U_FAILURE(status) || (info.errors & ~kIgnoredIdnaErrors) != 0) return UrlError::InvalidDomain;
      out.resize(static_cast<std::size_t>(length));
      break;
    }
  }
  if (out.empty()) return UrlError::InvalidDomain;
  for (char c : out) {
    if (is_forbidden_domain_byte(static_cast<unsigned char>(c))) return UrlError::InvalidDomainCharacter;
  }
  return UrlError::None;
}

// One IPv4 part: decimal, "0x" hex or "0" octal. Values above 2^32 are clamped, which
// keeps them out of range without overflowing.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  unsigned radix = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    part.remove_prefix(2);
    radix = 16;
  } else if (part.size() >= 2 && part[0] == '0') {
    part.remove_prefix(1);
    radix = 8;
  }
  constexpr std::uint64_t kClamp = std::uint64_t{1} << 33;
  std::uint64_t value = 0;
  for (char c : part) {
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (radix == 16 && ascii_lower(c) >= 'a' && ascii_lower(c) <= 'f') {
      digit = static_cast<unsigned>(ascii_lower(c) - 'a' + 10);
    } else {
      return std::nullopt;
    }
    if (digit >= radix) return std::nullopt;
    value = value * radix + digit;
    // Clamping at each step keeps the next multiplication by at most 16 well inside 64 bits, and
    // 2^33 still exceeds the largest limit in parse_ipv4, 2^32.
    if (value > kClamp) value = kClamp;
  }
  return value;
}

// Decides between domain and IPv4 by the last label, ignoring one trailing dot. All-digit labels
// count even when they do not parse: "foo.09" is bad octal, yet it returns true, so parse_ipv4
// rejects it instead of letting it pass as a domain.
bool ends_in_a_number(std::string_view host) {
  if (!host.empty() && host.back() == '.') {
    host.remove_suffix(1);
    if (host.empty()) return false;
  }
  std::size_t dot = host.rfind('.');
  std::string_view last = dot == std::string_view::npos ? host : host.substr(dot + 1);
  if (last.empty()) return false;
  bool all_digits = true;
  for (char c : last) all_digits = all_digits && c >= '0' && c <= '9';
  return all_digits || parse_ipv4_number(last).has_value();
}

UrlError parse_ipv4(std::string_view host, std::string& out) {
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  std::array<std::uint64_t, 4> numbers{};
  std::size_t count = 0;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = host.find('.', start);
    std::string_view part =
        host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (count == numbers.size()) return UrlError::InvalidIpv4;
    std::optional<std::uint64_t> number = parse_ipv4_number(part);
    if (!number) return UrlError::InvalidIpv4;
    numbers[count++] = *number;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return UrlError::InvalidIpv4;
  }
  std::uint64_t address = numbers[count - 1];
  // The last number fills all bytes the earlier ones leave. With "192.168.257" count is 3, so the
  // limit is 2^16; 257 is 0x0101 and the result is 192.168.1.1.
  if (address >= (std::uint64_t{1} << (8 * (5 - count)))) return UrlError::InvalidIpv4;
  for (std::size_t i = 0; i + 1 < count; ++i) address += numbers[i] << (8 * (3 - i));
  out.clear();
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift > 0) out.push_back('.');
  }
  return UrlError::None;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

std::optional<Ipv6> parse_ipv6(std::string_view in) {
  Ipv6 address{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  auto at = [&](std::size_t i) { return i < in.size() ? in[i] : '\0'; };
  const std::size_t n = in.size();
  if (at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    compress = ++piece;
  }
  while (p < n) {
    if (piece == 8) return std::nullopt;
    if (in[p] == ':') {
      if (compress) return std::nullopt;
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && p < n && hex_digit_value(in[p]) >= 0) {
      value = value * 16 + static_cast<unsigned>(hex_digit_value(in[p]));
      ++p;
      ++length;
    }
    if (p < n && in[p] == '.') {
      if (length == 0) return std::nullopt;
      p -= length;
      if (piece > 6) return std::nullopt;
      int numbers_seen = 0;
      while (p < n) {
        if (numbers_seen > 0) {
          if (in[p] == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return std::nullopt;
          }
        }
        if (p >= n || !is_digit(in[p])) return std::nullopt;
        std::optional<unsigned> ipv4_piece;
        while (p < n && is_digit(in[p])) {
          unsigned number = static_cast<unsigned>(in[p] - '0');
          if (!ipv4_piece) {
            ipv4_piece = number;
          } else if (*ipv4_piece == 0) {
            return std::nullopt;
          } else {
            ipv4_piece = *ipv4_piece * 10 + number;
          }
          if (*ipv4_piece > 255) return std::nullopt;
          ++p;
        }
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (p < n && in[p] == ':') {
      ++p;
      if (p >= n) return std::nullopt;
    } else if (p < n) {
      return std::nullopt;
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }
  if (compress) {
    std::size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  return address;
}

void serialize_ipv6(const Ipv6& address, std::string& out) {
  // The first longest run of two or more zero pieces is written as "::".
  std::optional<std::size_t> compress;
  // Starting at 1 with a strict comparison leaves a lone zero piece written out and lets the first
  // of equal runs win.
  std::size_t best = 1;
  for (std::size_t i = 0; i < 8;) {
    std::size_t run = 0;
    while (i + run < 8 && address[i + run] == 0) ++run;
    if (run > best) {
      best = run;
      compress = i;
    }
    i += run == 0 ? 1 : run;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  out = "[";
  for (std::size_t i = 0; i < 8; ++i) {
    if (compress && i == *compress) {
      // Past the start, the preceding piece has already written one colon, so a single one
      // completes the "::".
      out += i == 0 ? "::" : ":";
      i += best - 1;
      continue;
    }
    unsigned piece = address[i];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      unsigned digit = (piece >> shift) & 0xF;
      // Skips leading zeros but keeps the last digit, so a zero piece prints as "0".
      if (digit != 0 || started || shift == 0) {
        out.push_back(kHex[digit]);
        started = true;
      }
    }
    if (i != 7) out.push_back(':');
  }
  out.push_back(']');
}

}  // namespace

UrlError parse(std::string_view input, bool opaque, std::string& out) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return UrlError::InvalidIpv6;
    std::optional<Ipv6> address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return UrlError::InvalidIpv6;
    serialize_ipv6(*address, out);
    return UrlError::None;
  }
  if (opaque) {
    for (char c : input) {
      // "%" passes this check, so percent-encoded text in an opaque host is accepted without being
      // decoded.
      if (is_forbidden_host_byte(static_cast<unsigned char>(c))) return UrlError::InvalidDomainCharacter;
    }
    out.clear();
    url_percent::append_encoded(out, input, url_percent::EncodeSet::C0Control);
    return UrlError::None;
  }
  // Decoding comes before the checks, so a delimiter hidden as "%2F" is seen as "/" and refused.
  std::string domain = url_percent::decode(input);
  std::string ascii;
  if (UrlError error = domain_to_ascii(domain, ascii); error != UrlError::None) return error;
  // Tested on the mapped name, because UTS 46 turns full-width digits into ASCII ones that can
  // form an IPv4 address.
  if (ends_in_a_number(ascii)) return parse_ipv4(ascii, out);
  out = std::move(ascii);
  return UrlError::None;
}

}  // namespace korvesta::url_host
