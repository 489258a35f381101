#include "update/updater.hpp"

#include <fstream>

#include "models/app_info.hpp"
#include "net/http/http_client.hpp"
#include "net/http/http_error.hpp"
#include "update/minisign.hpp"
#include "update/program_replace.hpp"
#include "update/quoted_input.hpp"
#include "update/semantic_version.hpp"
#include "update/signed_version.hpp"
#include "update/update_archive.hpp"
#include "update/update_error.hpp"

#ifndef KORVESTA_UPDATE_ENDPOINT
#error "KORVESTA_UPDATE_ENDPOINT must be set by the build"
#endif
#ifndef KORVESTA_UPDATE_PUBLIC_KEY
#error "KORVESTA_UPDATE_PUBLIC_KEY must be set by the build"
#endif

namespace korvesta::update {
namespace {

// A download may take long, but never forever.
constexpr std::chrono::minutes kDownloadTimeout{30};

net::PreparedHttpRequest get(const std::string& url, std::chrono::milliseconds timeout) {
  return {
      .method = "GET", .url = url, .headers = {{"accept", "*/*"}}, .body = std::nullopt, .timeout = timeout};
}

// The caller's client as updates use it: nothing leaves but over https, redirects included.
net::HttpClient https_only(const net::HttpClient& client) {
  auto config = client.config();
  config.https_only = true;
  return net::HttpClient(client.engine(), config);
}

void require_answer(const net::HttpResponseHead& head, const std::string& what) {
  if (!is_https_url(head.final_url))
    throw UpdateError(what + " was redirected away from https: " + quoted_input(head.final_url));
  if (head.status != 200)
    throw UpdateError(what + " answered HTTP " + std::to_string(head.status) + " " + head.reason);
}

// curl's texts may quote the addresses it was given.
std::string transfer_text(const net::HttpTransferError& error) {
  return quoted_input(error.text());
}

}  // namespace

UpdaterConfig built_in_updater_config() {
  return {KORVESTA_UPDATE_ENDPOINT, KORVESTA_UPDATE_PUBLIC_KEY, std::string(app_version())};
}

boost::asio::awaitable<std::optional<UpdateOffer>> check_for_update(const net::HttpClient& client,
                                                                    const UpdaterConfig& config,
                                                                    std::chrono::milliseconds timeout) {
  if (config.endpoint.empty()) throw UpdateError("no update endpoint is configured");
  if (!is_https_url(config.endpoint))
    throw UpdateError("the update endpoint is not https: " + config.endpoint);
  const auto current = parse_semantic_version(config.current_version);
  if (!current) throw UpdateError("the running version is not a semantic version: " + config.current_version);
  const auto https = https_only(client);
  net::HttpResponse response;
  try {
    response = co_await https.fetch(get(config.endpoint, timeout), kMaxManifestBytes);
  } catch (const net::HttpTransferError& error) {
    throw UpdateError("cannot fetch the update manifest: " + transfer_text(error));
  }
  require_answer(response.head, "the update server");
  if (response.truncated) throw UpdateError("the update manifest is too large");
  auto offer = parse_update_manifest(response.body);
  if (*parse_semantic_version(offer.version) <= *current) co_return std::nullopt;
  co_return offer;
}

boost::asio::awaitable<void> download_and_install(const net::HttpClient& client, const UpdaterConfig& config,
                                                  const UpdateOffer& offer,
                                                  const std::filesystem::path& download_folder,
                                                  const std::filesystem::path& program,
                                                  DownloadEvents events) {
  // Both are read before anything is downloaded, so a broken configuration costs no download.
  const auto key = parse_minisign_public_key(config.public_key);
  const auto signature = parse_minisign_signature(offer.signature);
  if (!is_https_url(offer.url))
    throw UpdateError("the update archive's address is not https: " + quoted_input(offer.url));

  std::error_code made;
  std::filesystem::create_directories(download_folder, made);
  const auto archive_path = download_folder / ("korvesta-" + offer.version + ".tar.gz");
  std::ofstream file(archive_path, std::ios::binary | std::ios::trunc);
  if (!file) throw UpdateError("cannot write the download to " + archive_path.string());

  const auto https = https_only(client);
  std::string archive;
  try {
    auto stream = co_await https.open(get(offer.url, kDownloadTimeout));
    require_answer(stream.head(), "the update download");
    std::optional<std::uint64_t> announced;
    if (const auto* length = stream.head().header("content-length");
        length != nullptr && stream.head().header("content-encoding") == nullptr) {
      try {
        announced = std::stoull(*length);
      } catch (const std::exception&) {
      }
    }
    if (announced && *announced > kMaxArchiveBytes) throw UpdateError("the update archive is too large");
    if (events.started) events.started(announced);
    while (auto chunk = co_await stream.next_chunk()) {
      if (chunk->empty()) break;
      if (archive.size() + chunk->size() > kMaxArchiveBytes)
        throw UpdateError("the update archive is too large");
      archive += *chunk;
      file.write(chunk->data(), static_cast<std::streamsize>(chunk->size()));
      if (events.progress) events.progress(chunk->size());
    }
    if (announced && archive.size() != *announced)
      throw UpdateError("the download is incomplete (" + std::to_string(archive.size()) + " of " +
                        std::to_string(*announced) + " bytes)");
    file.close();
    if (!file) throw UpdateError("cannot write the download to " + archive_path.string());
    verify_minisign(key, signature, archive);
    require_signed_version(signature.trusted_comment, offer.version);
    ProgramReplacement replacement(program);
    extract_program(archive, [&](std::string_view bytes) { replacement.write(bytes); });
    replacement.commit();
  } catch (const net::HttpTransferError& error) {
    std::filesystem::remove(archive_path, made);
    throw UpdateError("cannot download the update: " + transfer_text(error));
  } catch (...) {
    std::filesystem::remove(archive_path, made);
    throw;
  }
  std::filesystem::remove(archive_path, made);
  if (events.finished) events.finished();
}

}  // namespace korvesta::update
