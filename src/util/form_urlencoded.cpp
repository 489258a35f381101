#include "util/form_urlencoded.hpp"

#include "util/url_percent.hpp"

namespace korvesta {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// UTF-8 decoding that replaces each maximal ill-formed subpart with U+FFFD, as the
// Encoding Standard's decoder does.
std::string utf8_lossy(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  std::size_t i = 0;
  while (i < in.size()) {
    auto byte = static_cast<unsigned char>(in[i]);
    if (byte < 0x80) {
      out.push_back(static_cast<char>(byte));
      ++i;
      continue;
    }
    int needed = 0;
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    if (byte >= 0xC2 && byte <= 0xDF) {
      needed = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      needed = 2;
      if (byte == 0xE0) lower = 0xA0;
      if (byte == 0xED) upper = 0x9F;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      needed = 3;
      if (byte == 0xF0) lower = 0x90;
      if (byte == 0xF4) upper = 0x8F;
    } else {
      out += kReplacementCharacter;
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    bool complete = true;
    for (int k = 0; k < needed; ++k) {
      auto next = end < in.size() ? static_cast<unsigned char>(in[end]) : 0;
      if (end >= in.size() || next < lower || next > upper) {
        complete = false;
        break;
      }
      ++end;
      lower = 0x80;
      upper = 0xBF;
    }
    if (complete) {
      out.append(in.substr(i, end - i));
    } else {
      out += kReplacementCharacter;
    }
    // A byte that broke the sequence starts the next one.
    i = end;
  }
  return out;
}

std::string decode_piece(std::string_view piece) {
  std::string spaced(piece);
  for (char& c : spaced) {
    if (c == '+') c = ' ';
  }
  return utf8_lossy(url_percent::decode(spaced));
}

}  // namespace

void form_urlencode_append(std::string& out, std::string_view text) {
  for (char c : text) {
    if (c == ' ') {
      out.push_back('+');
    } else {
      url_percent::append_encoded(out, static_cast<unsigned char>(c), url_percent::EncodeSet::FormUrlencoded);
    }
  }
}

std::string form_urlencode(const FormPairs& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    if (!out.empty()) out.push_back('&');
    form_urlencode_append(out, name);
    out.push_back('=');
    form_urlencode_append(out, value);
  }
  return out;
}

FormPairs form_urldecode(std::string_view input) {
  FormPairs pairs;
  std::size_t start = 0;
  while (start <= input.size()) {
    std::size_t amp = input.find('&', start);
    std::size_t end = amp == std::string_view::npos ? input.size() : amp;
    std::string_view piece = input.substr(start, end - start);
    if (!piece.empty()) {
      std::size_t eq = piece.find('=');
      std::string_view name = piece.substr(0, eq);
      std::string_view value = eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
      pairs.emplace_back(decode_piece(name), decode_piece(value));
    }
    if (amp == std::string_view::npos) break;
    start = amp + 1;
  }
  return pairs;
}

}  // namespace korvesta
