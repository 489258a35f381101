#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvesta::update {

// A semantic version; build metadata is read but takes no part in ordering.
struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> prerelease;  // dot-separated identifiers; empty for a release

  std::strong_ordering operator<=>(const SemanticVersion& other) const;
  bool operator==(const SemanticVersion& other) const { return (*this <=> other) == 0; }
};

// "1.2.3", "1.2.3-rc.1+build.5"; a leading "v" is allowed. Nullopt for anything else.
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

}  // namespace korvesta::update
