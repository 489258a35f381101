#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "update/update_manifest.hpp"

namespace korvesta::net {
class HttpClient;
}

namespace korvesta::update {

// Upper bound of a downloaded update archive.
inline constexpr std::uint64_t kMaxArchiveBytes = 256u << 20;

// Where updates come from and what they are checked against; fixed when the program is built.
struct UpdaterConfig {
  std::string endpoint;         // https URL of the manifest
  std::string public_key;       // minisign public key, base64 text form
  std::string current_version;  // the running program's
};

// The build's own settings (the CMake cache values).
UpdaterConfig built_in_updater_config();

// Fetches the manifest; an offer only when it names a newer version than the running one.
// Throws UpdateError.
boost::asio::awaitable<std::optional<UpdateOffer>> check_for_update(const net::HttpClient& client,
                                                                    const UpdaterConfig& config,
                                                                    std::chrono::milliseconds timeout);

struct DownloadEvents {
  std::function<void(std::optional<std::uint64_t> content_length)> started;
  std::function<void(std::uint64_t chunk_length)> progress;
  std::function<void()> finished;
};

// Downloads the offer's archive into `download_folder`, verifies its signature against the
// configured key, takes the program out of it and puts it in place of `program`. Nothing is
// unpacked or replaced before the signature holds. Throws UpdateError.
boost::asio::awaitable<void> download_and_install(const net::HttpClient& client, const UpdaterConfig& config,
                                                  const UpdateOffer& offer,
                                                  const std::filesystem::path& download_folder,
                                                  const std::filesystem::path& program,
                                                  DownloadEvents events);

}  // namespace korvesta::update
