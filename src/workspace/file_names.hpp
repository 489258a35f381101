#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace korvesta::workspace {

// The folder of collection files inside a workspace.
inline constexpr std::string_view kCollectionsDir = "collections";

// A file stem made from a collection name: ASCII letters (lowered), digits, "-" and "_" kept,
// white space to "-", anything else to "_", trimmed of "-_." and cut to 64 characters;
// "collection-" and 8 random hexadecimal digits when nothing is left.
std::string sanitize_file_stem(std::string_view name);

// True for a file name whose extension is "yaml" or "yml" in any ASCII case (".yaml" has none).
bool has_collection_extension(std::string_view file_name);

// The path of a collection file inside `<root>/collections`; ".yaml" is added unless the name
// already ends in ".yaml" or ".yml" (ASCII case ignored). Throws a workspace error
// "invalid collection filename: …" for an empty name, "..", "/", "\", a control character,
// or nothing before the suffix.
std::filesystem::path resolve_collection_path(const std::filesystem::path& root, std::string_view file_name);

// The n-th name of a numbered series made from a collection file's path: its own name for 1,
// "<stem>-<n><extension>" after that.
std::string numbered_file_name(const std::filesystem::path& first, int n);

}  // namespace korvesta::workspace
