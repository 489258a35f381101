/*
 * Serves the interface files built into the program. A request path is matched against the build's
 * asset table one entry at a time, and the hit is unpacked afresh on each call, with no cache
 * between calls.
 */
#include "shell/embedded_assets.hpp"

#include <brotli/decode.h>

namespace korvesta::shell {

std::optional<ServedAsset> load_asset(std::string_view path) {
  if (path.empty() || path == "/") path = "/index.html";
  for (const auto& asset : embedded_assets()) {
    if (asset.path != path) continue;
    // The table records the unpacked length, so one exact allocation is enough. The decoder reads
    // `size` as the buffer's capacity and writes back the bytes produced.
    std::string body(asset.size, '\0');
    std::size_t size = body.size();
    const auto result = BrotliDecoderDecompress(asset.packed_size, embedded_blob() + asset.offset, &size,
                                                reinterpret_cast<uint8_t*>(body.data()));
    // The build wrote these bytes; a failure here means the program itself is damaged.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || size != asset.size) std::abort();
    return ServedAsset{std::string(asset.media_type), std::move(body)};
  }
  return std::nullopt;
}

std::vector<std::string> script_digests() {
  std::vector<std::string> digests;
  for (const auto& asset : embedded_assets()) {
    if (!asset.script_digest.empty()) digests.emplace_back(asset.script_digest);
  }
  return digests;
}

}  // namespace korvesta::shell
