#include "update/signed_version.hpp"

#include <vector>

#include "models/app_info.hpp"
#include "update/quoted_input.hpp"
#include "update/update_error.hpp"
#include "util/ascii_case.hpp"

namespace korvesta::update {
namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t';
}

std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> found;
  std::size_t at = 0;
  while (at < text.size()) {
    if (is_space(text[at])) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && !is_space(text[end])) ++end;
    found.push_back(text.substr(at, end - at));
    at = end;
  }
  return found;
}

std::string product_word() {
  std::string word(kProductName);
  for (char& c : word)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return word;
}

}  // namespace

std::string signed_version_words(std::string_view version) {
  return product_word() + " " + std::string(version);
}

void require_signed_version(std::string_view trusted_comment, std::string_view offered) {
  const auto found = words(trusted_comment);
  for (std::size_t i = 0; i + 1 < found.size(); ++i)
    if (equals_ignoring_ascii_case(found[i], kProductName) && found[i + 1] == offered) return;
  throw UpdateError("the update offered as version " + std::string(offered) + " is signed as \"" +
                    quoted_input(trusted_comment) + "\" (its trusted comment must name \"" +
                    signed_version_words(offered) + "\")");
}

}  // namespace korvesta::update
