#include "workspace/file_names.hpp"

#include <algorithm>
#include <array>

#include "error/korvesta_error.hpp"
#include "util/random_uuid.hpp"
#include "util/unicode_space.hpp"

namespace korvesta::workspace {
namespace {

// Longest file stem made from a collection name, in characters.
constexpr std::size_t kMaxFileStem = 64;
// Random hexadecimal digits of a stem made for a name with no usable character.
constexpr std::size_t kFallbackStemDigits = 8;

constexpr std::string_view kDefaultSuffix = ".yaml";
constexpr std::array<std::string_view, 2> kSuffixes = {".yaml", ".yml"};

char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

bool is_ascii_alnum(char32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// C0 controls, DEL and C1 controls: nothing a file name should carry.
bool has_control_character(std::string_view text) {
  for (std::size_t pos = 0, length = 0; pos < text.size(); pos += length) {
    const char32_t c = decode_utf8_at(text, pos, length);
    // Code points are tested, not bytes: "À" is stored as C3 80, and its second byte alone would
    // look like a C1 control.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  }
  return false;
}

// Length of the collection suffix the name ends with, or 0.
std::size_t collection_suffix_length(std::string_view name) {
  for (const std::string_view suffix : kSuffixes) {
    // The size test must come first, since the subtraction below would wrap around for a name
    // shorter than the suffix.
    if (name.size() >= suffix.size() &&
        equals_ignoring_ascii_case(name.substr(name.size() - suffix.size()), suffix)) {
      return suffix.size();
    }
  }
  return 0;
}

[[noreturn]] void reject_file_name(std::string_view file_name) {
  throw KorvestaError::workspace("invalid collection filename: " + std::string(file_name));
}

}  // namespace

// Maps character by character, then trims, then cuts. "My API (v2)" becomes "my-api-_v2_" and,
// once trimmed, "my-api-_v2".
std::string sanitize_file_stem(std::string_view name) {
  std::string mapped;
  for (std::size_t pos = 0, length = 0; pos < name.size(); pos += length) {
    const char32_t c = decode_utf8_at(name, pos, length);
    if (is_ascii_alnum(c)) {
      mapped.push_back(ascii_lower(static_cast<char>(c)));
    } else if (c == '-' || c == '_') {
      mapped.push_back(static_cast<char>(c));
    } else if (is_unicode_space(c)) {
      mapped.push_back('-');
    } else {
      mapped.push_back('_');
    }
  }
  constexpr std::string_view kTrimmed = "-_.";
  const std::size_t begin = mapped.find_first_not_of(kTrimmed);
  if (begin == std::string::npos) {
    return "collection-" + uuid_hex(random_uuid_bytes()).substr(0, kFallbackStemDigits);
  }
  const std::size_t end = mapped.find_last_not_of(kTrimmed) + 1;
  // Only ASCII was pushed into `mapped`, so cutting by bytes cannot split a character.
  return mapped.substr(begin, std::min(end - begin, kMaxFileStem));
}

bool has_collection_extension(std::string_view file_name) {
  const std::size_t dot = file_name.rfind('.');
  // A leading dot that is also the last one marks a hidden file, not an extension.
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view extension = file_name.substr(dot + 1);
  return equals_ignoring_ascii_case(extension, "yaml") || equals_ignoring_ascii_case(extension, "yml");
}

std::filesystem::path resolve_collection_path(const std::filesystem::path& root, std::string_view file_name) {
  // ".." is refused anywhere, even in "a..b". Together with the separator test this keeps the name
  // a single component directly under the collections folder.
  if (file_name.empty() || file_name.find("..") != std::string_view::npos ||
      file_name.find_first_of("/\\") != std::string_view::npos || has_control_character(file_name)) {
    reject_file_name(file_name);
  }
  const std::size_t suffix = collection_suffix_length(file_name);
  // A name as long as its suffix, such as ".yaml" with 5 of 5 characters, has no stem.
  if (suffix == file_name.size()) reject_file_name(file_name);
  std::string name(file_name);
  // "users" becomes "users.yaml" and "users.json" becomes "users.json.yaml", while "users.YML" is
  // kept as given.
  if (suffix == 0) name.append(kDefaultSuffix);
  return root / kCollectionsDir / name;
}

std::string numbered_file_name(const std::filesystem::path& first, int n) {
  if (n <= 1) return first.filename().string();
  return first.stem().string() + "-" + std::to_string(n) + first.extension().string();
}

}  // namespace korvesta::workspace
