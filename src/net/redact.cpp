/*
 * Masks secret header values for display, strips characters that would break a header line, builds
 * Basic credentials and reads the wall clock. Masking goes by the header's name alone, and both
 * sanitizers run through one character filter. The functions share no mutable state.
 */
#include "net/redact.hpp"

#include <algorithm>
#include <chrono>

#include <openssl/evp.h>

#include "util/unicode_space.hpp"

namespace korvesta::net {
namespace {

bool is_one_of(char c, std::string_view set) {
  return set.find(c) != std::string_view::npos;
}

std::string without(std::string_view text, std::string_view removed) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (!is_one_of(c, removed)) out.push_back(c);
  }
  return out;
}

char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool is_sensitive_header(std::string_view name) {
  std::string lowered(trim_unicode_space(name));
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), ascii_lower);
  return std::find(kSensitiveHeaders.begin(), kSensitiveHeaders.end(), lowered) != kSensitiveHeaders.end();
}

std::string redact_header_value(std::string_view name, std::string_view value) {
  if (!value.empty() && is_sensitive_header(name)) return std::string(kRedactedText);
  return std::string(value);
}

std::string encode_basic_auth(std::string_view username, std::string_view password) {
  std::string credentials;
  credentials.reserve(username.size() + 1 + password.size());
  credentials.append(username).append(":").append(password);
  // Base64 takes four characters per started group of three bytes, plus one for the NUL that
  // EVP_EncodeBlock appends: 4 bytes of credentials give 4 * 2 + 1 = 9. The returned length leaves
  // out that NUL, so the resize drops it.
  std::string encoded(4 * ((credentials.size() + 2) / 3) + 1, '\0');
  int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                reinterpret_cast<const unsigned char*>(credentials.data()),
                                static_cast<int>(credentials.size()));
  encoded.resize(static_cast<std::size_t>(written));
  return "Basic " + encoded;
}

std::string sanitize_header_name(std::string_view name) {
  // The explicit length keeps the leading NUL in the set; a plain literal would end there and
  // remove nothing.
  return std::string(trim_unicode_space(without(name, std::string_view("\0\n\r:", 4))));
}

std::string sanitize_header_value(std::string_view value) {
  return without(value, std::string_view("\0\r\n", 3));
}

std::uint64_t now_ms() {
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

}  // namespace korvesta::net
