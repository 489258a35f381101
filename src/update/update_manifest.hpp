#pragma once

#include <string>
#include <string_view>

namespace korvesta::update {

// The platform key this build reads from a manifest.
inline constexpr std::string_view kUpdatePlatform = "linux-x86_64";
// Upper bound of a manifest's size.
inline constexpr std::size_t kMaxManifestBytes = 1 << 20;

// What a manifest offers for this platform.
struct UpdateOffer {
  std::string version;
  std::string notes;
  std::string pub_date;
  std::string url;        // https only
  std::string signature;  // the text of the archive's .minisig file
};

// Reads the manifest (see the README for its form) and takes the entry of `platform`.
// Throws UpdateError naming what is missing or wrong.
UpdateOffer parse_update_manifest(std::string_view text, std::string_view platform = kUpdatePlatform);

// True for an absolute https URL (the only scheme updates travel over).
bool is_https_url(std::string_view url);

}  // namespace korvesta::update
