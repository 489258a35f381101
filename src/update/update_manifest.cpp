#include "update/update_manifest.hpp"

#include <nlohmann/json.hpp>

#include "models/read_messages.hpp"
#include "update/quoted_input.hpp"
#include "update/semantic_version.hpp"
#include "update/update_error.hpp"
#include "util/url.hpp"

namespace korvesta::update {
namespace {

// Deepest nesting a manifest may have; its real form is three levels deep.
constexpr int kMaxManifestDepth = 16;
// Longest version text a manifest may offer; real ones are a dozen characters.
constexpr std::size_t kMaxVersionCharacters = 64;

std::string text_member(const nlohmann::json& object, const char* key, const std::string& where,
                        bool required) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) {
    if (required) throw UpdateError("the update manifest has no \"" + std::string(key) + "\"" + where);
    return {};
  }
  if (!found->is_string())
    throw UpdateError("the update manifest's \"" + std::string(key) + "\"" + where + " is not text");
  return found->get<std::string>();
}

}  // namespace

bool is_https_url(std::string_view url) {
  const auto parsed = Url::parse(url);
  return parsed.has_value() && parsed->scheme() == "https" && !parsed->hostname().empty();
}

UpdateOffer parse_update_manifest(std::string_view text, std::string_view platform) {
  if (text.size() > kMaxManifestBytes) throw UpdateError("the update manifest is too large");
  nlohmann::json manifest;
  try {
    manifest = nlohmann::json::parse(text.begin(), text.end(),
                                     [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
                                       if (depth > kMaxManifestDepth)
                                         throw UpdateError("the update manifest is nested too deeply");
                                       return true;
                                     });
  } catch (const nlohmann::json::exception& error) {
    throw UpdateError("the update manifest is not JSON: " +
                      quoted_input(read_messages::json_parser_message(error)));
  }
  if (!manifest.is_object()) throw UpdateError("the update manifest is not a JSON object");
  UpdateOffer offer;
  offer.version = text_member(manifest, "version", "", true);
  if (character_count(offer.version) > kMaxVersionCharacters)
    throw UpdateError("the update manifest's version is longer than " +
                      std::to_string(kMaxVersionCharacters) + " characters");
  if (!parse_semantic_version(offer.version))
    throw UpdateError("the update manifest's version \"" + offer.version + "\" is not a semantic version");
  offer.notes = text_member(manifest, "notes", "", false);
  offer.pub_date = text_member(manifest, "pub_date", "", false);
  const auto platforms = manifest.find("platforms");
  if (platforms == manifest.end() || !platforms->is_object())
    throw UpdateError("the update manifest has no \"platforms\" object");
  const auto entry = platforms->find(std::string(platform));
  if (entry == platforms->end() || !entry->is_object())
    throw UpdateError("the update manifest has no entry for " + std::string(platform));
  const std::string where = " of " + std::string(platform);
  offer.url = text_member(*entry, "url", where, true);
  offer.signature = text_member(*entry, "signature", where, true);
  if (!is_https_url(offer.url))
    throw UpdateError("the update archive's address is not https: " + quoted_input(offer.url));
  return offer;
}

}  // namespace korvesta::update
