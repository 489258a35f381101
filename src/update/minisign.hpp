#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvesta::update {

// A minisign public key: an Ed25519 key and the 8-byte id signatures name it by.
struct MinisignPublicKey {
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 32> key{};
};

// A minisign signature file: the signature of the data (over the data itself, or over its
// BLAKE2b-512 digest when pre-hashed), and the global signature over it and the trusted comment.
struct MinisignSignature {
  bool prehashed = false;
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 64> signature{};
  std::string trusted_comment;
  std::array<unsigned char, 64> global_signature{};
};

// The key as configured: the base64 text of a minisign public key file (comment line and key
// line). The bare key line is accepted too. Throws UpdateError.
MinisignPublicKey parse_minisign_public_key(std::string_view configured);

// The text of a .minisig file. Throws UpdateError.
MinisignSignature parse_minisign_signature(std::string_view text);

// Throws UpdateError unless `signature` was made by `key` over `data`, trusted comment included.
void verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature, std::string_view data);

// Key ids are shown the way minisign prints them: upper-case hex of the little-endian number.
std::string key_id_text(const std::array<unsigned char, 8>& key_id);

}  // namespace korvesta::update
