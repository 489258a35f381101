#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvesta::shell {

// One interface file as the build embedded it: Brotli data at `offset` in the blob.
struct EmbeddedAsset {
  std::string_view path;        // "/index.html", "/assets/app-1a2b.js", …
  std::string_view media_type;  // with "; charset=utf-8" for text
  std::size_t offset;
  std::size_t packed_size;
  std::size_t size;
  std::string_view script_digest;  // "sha256-…" for scripts, empty otherwise
};

// Written by the build (korvesta-embed-assets).
const std::vector<EmbeddedAsset>& embedded_assets();
const unsigned char* embedded_blob();

struct ServedAsset {
  std::string media_type;
  std::string body;
};

// The decompressed file for a request path ("/" means "/index.html"); none when unknown.
std::optional<ServedAsset> load_asset(std::string_view path);

// The 'sha256-…' digests of every embedded script, in path order.
std::vector<std::string> script_digests();

}  // namespace korvesta::shell
