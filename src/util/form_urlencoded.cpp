/*
 * Turns name and value pairs into form-encoded text and back, handling the space itself and
 * leaving the other bytes to the percent codec.
 */
#include "util/form_urlencoded.hpp"

#include "util/url_percent.hpp"
#include "util/utf8.hpp"

namespace korvesta {
namespace {

std::string decode_piece(std::string_view piece) {
  std::string spaced(piece);
  for (char& c : spaced) {
    // Done before percent decoding, so that an escaped plus survives: "a+b%2Bc" gives "a b+c".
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
    // Each pair writes at least "=", so an empty output means this is the first pair, even when
    // names and values are empty.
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
  // Equality lets a trailing "&" yield one last empty piece, which is skipped; "a=1&&b" gives
  // ("a", "1") and ("b", "").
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
