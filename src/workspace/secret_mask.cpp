#include "workspace/secret_mask.hpp"

#include <algorithm>
#include <optional>

#include "net/redact.hpp"
#include "util/hex_digit.hpp"

namespace korvesta::workspace {
namespace {

// One unit of a spelling read from the text: the bytes it stands for and the text it takes.
struct Unit {
  std::array<char, 4> bytes{};
  std::size_t size = 0;    // bytes it stands for
  std::size_t length = 0;  // characters of the text it takes; 0 when nothing can be read here
  char or_byte = 0;        // a second byte a one-byte unit may stand for (0: none)
};

Unit byte_unit(char c, std::size_t length) {
  Unit unit;
  unit.bytes[0] = c;
  unit.size = 1;
  unit.length = length;
  return unit;
}

// The number written by `digits` hexadecimal digits at `pos`.
std::optional<unsigned> hex_at(std::string_view text, std::size_t pos, std::size_t digits) {
  if (pos + digits > text.size()) return std::nullopt;
  unsigned value = 0;
  for (std::size_t k = 0; k < digits; ++k) {
    const int digit = hex_digit_value(text[pos + k]);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return value;
}

Unit code_point_unit(char32_t cp, std::size_t length) {
  Unit unit;
  unit.length = length;
  const auto put = [&](unsigned value) { unit.bytes[unit.size++] = static_cast<char>(value); };
  if (cp < 0x80) {
    put(cp);
  } else if (cp < 0x800) {
    put(0xC0 | (cp >> 6));
    put(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    put(0xE0 | (cp >> 12));
    put(0x80 | ((cp >> 6) & 0x3F));
    put(0x80 | (cp & 0x3F));
  } else {
    put(0xF0 | (cp >> 18));
    put(0x80 | ((cp >> 12) & 0x3F));
    put(0x80 | ((cp >> 6) & 0x3F));
    put(0x80 | (cp & 0x3F));
  }
  return unit;
}

Unit raw_unit(std::string_view text, std::size_t pos) {
  return byte_unit(text[pos], 1);
}

// Inside a JSON string every backslash starts an escape; a lone surrogate reads as nothing.
Unit json_unit(std::string_view text, std::size_t pos) {
  if (text[pos] != '\\') return raw_unit(text, pos);
  if (pos + 1 >= text.size()) return {};
  static constexpr std::string_view kShort = "\"\"\\\\//b\bf\fn\nr\rt\t";
  for (std::size_t k = 0; k < kShort.size(); k += 2) {
    if (text[pos + 1] == kShort[k]) return byte_unit(kShort[k + 1], 2);
  }
  if (text[pos + 1] != 'u') return {};
  const auto unit = hex_at(text, pos + 2, 4);
  if (!unit || (*unit >= 0xDC00 && *unit <= 0xDFFF)) return {};
  if (*unit < 0xD800 || *unit > 0xDBFF) return code_point_unit(*unit, 6);
  if (pos + 12 > text.size() || text[pos + 6] != '\\' || text[pos + 7] != 'u') return {};
  const auto low = hex_at(text, pos + 8, 4);
  if (!low || *low < 0xDC00 || *low > 0xDFFF) return {};
  return code_point_unit(0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00), 12);
}

Unit percent_unit(std::string_view text, std::size_t pos) {
  if (text[pos] == '%') {
    if (const auto byte = hex_at(text, pos + 1, 2)) return byte_unit(static_cast<char>(*byte), 3);
  }
  return raw_unit(text, pos);
}

// Form encoding writes a space as "+" and never leaves a "+" as it is.
Unit form_unit(std::string_view text, std::size_t pos) {
  if (text[pos] == '+') return byte_unit(' ', 1);
  return percent_unit(text, pos);
}

// A URL parser writes a "\" in the path of an http(s) URL as "/".
Unit url_path_unit(std::string_view text, std::size_t pos) {
  Unit unit = percent_unit(text, pos);
  if (unit.length == 1 && text[pos] == '/') unit.or_byte = '\\';
  return unit;
}

using ReadUnit = Unit (*)(std::string_view, std::size_t);
constexpr ReadUnit kSpellings[] = {raw_unit, json_unit, form_unit, url_path_unit};

// Compared byte by byte: a unit is at most four bytes, too few for a call to memcmp.
bool stands_for(const Unit& unit, std::string_view wanted) {
  if (wanted.size() != unit.size) return false;
  if (unit.or_byte != 0 && wanted[0] == unit.or_byte) return true;
  for (std::size_t k = 0; k < unit.size; ++k) {
    if (wanted[k] != unit.bytes[k]) return false;
  }
  return true;
}

// The length of the text at `pos` that spells `secret` unit by unit, or 0.
std::size_t spelled_length(std::string_view secret, std::string_view text, std::size_t pos, ReadUnit read) {
  std::size_t done = 0;
  std::size_t at = pos;
  while (done < secret.size()) {
    if (at >= text.size()) return 0;
    const Unit unit = read(text, at);
    if (unit.length == 0 || !stands_for(unit, secret.substr(done, unit.size))) return 0;
    done += unit.size;
    at += unit.length;
  }
  return at - pos;
}

bool is_ascii_alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::optional<unsigned> base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned>(c - 'A');
  if (c >= 'a' && c <= 'z') return static_cast<unsigned>(c - 'a' + 26);
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0' + 52);
  if (c == '+') return 62u;
  if (c == '/') return 63u;
  return std::nullopt;
}

// Standard Base64 without its fill; trailing bits that make no whole byte are dropped.
std::string base64_decode(std::string_view digits) {
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (const char c : digits) {
    bits = (bits << 6) | *base64_value(c);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

}  // namespace

SecretMask::SecretMask(const std::vector<EnvVariable>& variables, SecretScope scope, std::string_view mask)
    : mask_(mask) {
  for (const EnvVariable& variable : variables) {
    if (!variable.secret || variable.value.empty()) continue;
    if (scope == SecretScope::EnabledOnly && !variable.enabled) continue;
    secrets_.push_back(variable.value);
    may_start_[static_cast<unsigned char>(variable.value.front())] = true;
    if (variable.value.front() == ' ') may_start_['+'] = true;
    if (variable.value.front() == '\\') may_start_['/'] = true;
  }
  std::stable_sort(secrets_.begin(), secrets_.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  if (secrets_.empty()) return;
  for (const char c : {'\\', '%', 'B', 'b'}) may_start_[static_cast<unsigned char>(c)] = true;
}

SecretMask::SecretMask(const std::vector<EnvVariable>& variables, bool enabled)
    : SecretMask(enabled ? variables : std::vector<EnvVariable>{}, SecretScope::All, net::kRedactedText) {}

// "Basic", blanks and Base64 digits whose credential holds a secret: the length of all of it.
std::size_t SecretMask::basic_credential_at(std::string_view text, std::size_t pos) const {
  static constexpr std::string_view kScheme = "basic";
  if ((text[pos] | 0x20) != 'b' || (pos > 0 && is_ascii_alnum(text[pos - 1]))) return 0;
  if (text.size() - pos <= kScheme.size()) return 0;
  for (std::size_t k = 0; k < kScheme.size(); ++k) {
    if ((text[pos + k] | 0x20) != kScheme[k]) return 0;
  }
  std::size_t at = pos + kScheme.size();
  const std::size_t blanks = at;
  // Blanks as written, or percent-encoded as in a URL path.
  while (at < text.size()) {
    if (text[at] == ' ' || text[at] == '\t') {
      ++at;
    } else if (text.substr(at, 3) == "%20") {
      at += 3;
    } else {
      break;
    }
  }
  if (at == blanks) return 0;
  const std::size_t digits = at;
  while (at < text.size() && base64_value(text[at])) ++at;
  if (at == digits) return 0;
  const std::string credential = base64_decode(text.substr(digits, at - digits));
  for (int fill = 0; fill < 2 && at < text.size() && text[at] == '='; ++fill) ++at;
  for (std::size_t k = 0; k < credential.size(); ++k) {
    if (match_at(credential, k) > 0) return at - pos;
  }
  return 0;
}

std::size_t SecretMask::match_at(std::string_view text, std::size_t pos) const {
  if (!may_start_[static_cast<unsigned char>(text[pos])]) return 0;
  if (const std::size_t basic = basic_credential_at(text, pos)) return basic;
  const char c = text[pos];
  for (const std::string& secret : secrets_) {
    // Only an escape or an encoding can start a spelling whose first byte differs.
    const bool other_start =
        c == '\\' || c == '%' || (c == '+' && secret.front() == ' ') || (c == '/' && secret.front() == '\\');
    if (c != secret.front() && !other_start) continue;
    for (const ReadUnit read : kSpellings) {
      if (const std::size_t length = spelled_length(secret, text, pos, read)) return length;
    }
  }
  return 0;
}

std::string SecretMask::apply(std::string_view text) const {
  if (secrets_.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;  // text before it is in `out`
  for (std::size_t pos = 0; pos < text.size();) {
    if (const std::size_t length = match_at(text, pos)) {
      out.append(text, copied, pos - copied).append(mask_);
      pos += length;
      copied = pos;
    } else {
      ++pos;
    }
  }
  return out.append(text, copied);
}

void SecretMask::apply(nlohmann::json& tree) const {
  if (secrets_.empty()) return;
  if (tree.is_string()) {
    tree = apply(tree.get_ref<const std::string&>());
  } else if (tree.is_number()) {
    // A secret written as a number (a PIN in a body example) is masked as text would be.
    const std::string written = tree.dump();
    if (std::string masked = apply(written); masked != written) tree = std::move(masked);
  } else if (tree.is_array()) {
    for (nlohmann::json& item : tree) apply(item);
  } else if (tree.is_object()) {
    nlohmann::json masked = nlohmann::json::object();
    for (auto it = tree.begin(); it != tree.end(); ++it) {
      apply(it.value());
      masked[apply(it.key())] = std::move(it.value());
    }
    tree = std::move(masked);
  }
}

}  // namespace korvesta::workspace
