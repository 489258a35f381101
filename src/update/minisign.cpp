#include "update/minisign.hpp"

#include <algorithm>
#include <memory>
#include <vector>

#include <openssl/evp.h>

#include "update/base64.hpp"
#include "update/update_error.hpp"

namespace korvesta::update {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment:";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
constexpr std::string_view kPlainAlgorithm = "Ed";
constexpr std::string_view kPrehashedAlgorithm = "ED";
// Upper bound of a signature file; real ones are a few hundred bytes.
constexpr std::size_t kMaxSignatureText = 64 * 1024;

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    auto line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

template <std::size_t N>
void copy_bytes(std::array<unsigned char, N>& into, std::string_view from) {
  for (std::size_t i = 0; i < N; ++i) into[i] = static_cast<unsigned char>(from[i]);
}

bool ed25519_verify(const std::array<unsigned char, 32>& key, std::string_view message,
                    const std::array<unsigned char, 64>& signature) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()), EVP_PKEY_free);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!pkey || !context) throw UpdateError("cannot set up signature verification");
  if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
    throw UpdateError("cannot set up signature verification");
  return EVP_DigestVerify(context.get(), signature.data(), signature.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

std::string blake2b512(std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(data.data(), data.size(), digest, &length, EVP_blake2b512(), nullptr) != 1)
    throw UpdateError("cannot hash the update archive");
  return std::string(reinterpret_cast<const char*>(digest), length);
}

}  // namespace

std::string key_id_text(const std::array<unsigned char, 8>& key_id) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (auto byte = key_id.rbegin(); byte != key_id.rend(); ++byte) {
    text += kHex[*byte >> 4];
    text += kHex[*byte & 0xF];
  }
  // minisign prints the id as a number, without leading zeros.
  return text.substr(std::min(text.find_first_not_of('0'), text.size() - 1));
}

MinisignPublicKey parse_minisign_public_key(std::string_view configured) {
  std::string key_line(configured);
  if (auto file_text = decode_base64(configured); file_text && file_text->starts_with(kUntrustedPrefix)) {
    const auto lines = split_lines(*file_text);
    if (lines.size() < 2) throw UpdateError("the public key has no key line");
    key_line = std::string(lines[1]);
  }
  const auto raw = decode_base64(key_line);
  if (!raw || raw->size() != 42 || raw->substr(0, 2) != kPlainAlgorithm)
    throw UpdateError("the public key is not a minisign Ed25519 public key");
  MinisignPublicKey key;
  copy_bytes(key.key_id, std::string_view(*raw).substr(2, 8));
  copy_bytes(key.key, std::string_view(*raw).substr(10, 32));
  return key;
}

MinisignSignature parse_minisign_signature(std::string_view text) {
  if (text.size() > kMaxSignatureText) throw UpdateError("the signature is too large");
  const auto lines = split_lines(text);
  if (lines.size() < 4 || !lines[0].starts_with(kUntrustedPrefix) || !lines[2].starts_with(kTrustedPrefix))
    throw UpdateError("the signature is not a minisign signature");
  const auto raw = decode_base64(lines[1]);
  const auto global = decode_base64(lines[3]);
  if (!raw || raw->size() != 74 || !global || global->size() != 64)
    throw UpdateError("the signature is not a minisign signature");
  MinisignSignature signature;
  const auto algorithm = std::string_view(*raw).substr(0, 2);
  if (algorithm == kPrehashedAlgorithm)
    signature.prehashed = true;
  else if (algorithm != kPlainAlgorithm)
    throw UpdateError("the signature uses an unknown algorithm");
  copy_bytes(signature.key_id, std::string_view(*raw).substr(2, 8));
  copy_bytes(signature.signature, std::string_view(*raw).substr(10, 64));
  signature.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
  copy_bytes(signature.global_signature, *global);
  return signature;
}

void verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                     std::string_view data) {
  if (signature.key_id != key.key_id)
    throw UpdateError("the update is signed by another key (" + key_id_text(signature.key_id) +
                      ", expected " + key_id_text(key.key_id) + ")");
  const std::string digest = signature.prehashed ? blake2b512(data) : std::string();
  if (!ed25519_verify(key.key, signature.prehashed ? std::string_view(digest) : data, signature.signature))
    throw UpdateError("the update's signature does not match the downloaded archive");
  std::string global_message(reinterpret_cast<const char*>(signature.signature.data()),
                             signature.signature.size());
  global_message += signature.trusted_comment;
  if (!ed25519_verify(key.key, global_message, signature.global_signature))
    throw UpdateError("the signature's trusted comment has been altered");
}

}  // namespace korvesta::update
