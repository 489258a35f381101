#pragma once

#include <string>
#include <string_view>

namespace korvesta::update {

// The words a release's trusted comment must hold, as its signer writes them: "korvesta 0.3.0".
std::string signed_version_words(std::string_view version);

// Throws UpdateError, naming both versions, unless the (verified) trusted comment holds the
// product word followed by exactly `offered` as whole words, so a signed archive installs
// only as the version it was signed as.
void require_signed_version(std::string_view trusted_comment, std::string_view offered);

}  // namespace korvesta::update
