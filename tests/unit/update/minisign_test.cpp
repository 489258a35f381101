#include <gtest/gtest.h>

#include "update/base64.hpp"
#include "update/minisign.hpp"
#include "update/update_error.hpp"
#include "update_signing.hpp"

namespace korvesta::update {
namespace {

std::string verdict(const std::string& configured_key, const std::string& signature_text,
                    const std::string& data) {
  try {
    verify_minisign(parse_minisign_public_key(configured_key), parse_minisign_signature(signature_text),
                    data);
  } catch (const UpdateError& error) {
    return error.what();
  }
  return "ok";
}

std::string replace_line(const std::string& text, std::size_t index, const std::string& line) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  lines.at(index) = line;
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

TEST(Minisign, SignaturesOfTheMinisignToolInBothModes) {
  const testing::MinisignKey key, other;
  const std::string data = "the new program\n";
  for (const bool prehashed : {true, false}) {
    SCOPED_TRACE(prehashed ? "pre-hashed" : "plain");
    const auto signature = key.sign(data, prehashed);
    EXPECT_EQ(parse_minisign_signature(signature).prehashed, prehashed);
    EXPECT_EQ(verdict(key.configured(), signature, data), "ok");
    EXPECT_EQ(verdict(key.configured(), signature, data + "x"),
              "updater: the update's signature does not match the downloaded archive");
    EXPECT_EQ(verdict(key.configured(), signature, data.substr(1)),
              "updater: the update's signature does not match the downloaded archive");
    EXPECT_EQ(verdict(key.configured(), other.sign(data, prehashed), data)
                  .find("updater: the update is signed by another key ("),
              0u);
    EXPECT_EQ(verdict(key.configured(), replace_line(signature, 2, "trusted comment: altered"), data),
              "updater: the signature's trusted comment has been altered");
  }
}

TEST(Minisign, KeyIdIsNamedAsMinisignPrintsIt) {
  const testing::MinisignKey key;
  const auto parsed = parse_minisign_public_key(key.configured());
  const auto file_text = decode_base64(key.configured());
  ASSERT_TRUE(file_text.has_value());
  EXPECT_EQ(file_text->substr(0, file_text->find('\n')),
            "untrusted comment: minisign public key " + key_id_text(parsed.key_id));
  EXPECT_EQ(key_id_text({0x1A, 0x00, 0, 0, 0, 0, 0, 0x0F}), "F0000000000001A");
  EXPECT_EQ(key_id_text({}), "0");
  // The bare key line is the same key.
  const auto key_line = file_text->substr(file_text->find('\n') + 1, 56);
  EXPECT_EQ(parse_minisign_public_key(key_line).key, parsed.key);
}

TEST(Minisign, MalformedKeysAndSignaturesAreRefused) {
  const testing::MinisignKey key;
  const auto good = key.sign("data", true);
  struct Case {
    const char* name;
    std::string key;
    std::string signature;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"key not base64", "not a key!", good, "updater: the public key is not a minisign Ed25519 public key"},
      {"key too short", "RWQ=", good, "updater: the public key is not a minisign Ed25519 public key"},
      {"signature empty", key.configured(), "", "updater: the signature is not a minisign signature"},
      {"signature without trusted comment", key.configured(), replace_line(good, 2, "comment: x"),
       "updater: the signature is not a minisign signature"},
      {"signature line damaged", key.configured(), replace_line(good, 1, "RUQ%%%"),
       "updater: the signature is not a minisign signature"},
      {"unknown algorithm", key.configured(),
       replace_line(good, 1, "WF" + std::string(good.substr(good.find('\n') + 3, 98))),
       "updater: the signature uses an unknown algorithm"},
  };
  for (const auto& c : cases) EXPECT_EQ(verdict(c.key, c.signature, "data"), c.expected) << c.name;
}

}  // namespace
}  // namespace korvesta::update
