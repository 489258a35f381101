#include <gtest/gtest.h>

#include "update/base64.hpp"
#include "update/semantic_version.hpp"
#include "update/update_archive.hpp"
#include "update/update_error.hpp"
#include "update/update_manifest.hpp"
#include "update_signing.hpp"

namespace korvesta::update {
namespace {

template <typename Call>
std::string error_of(Call&& call) {
  try {
    call();
  } catch (const UpdateError& error) {
    return error.what();
  }
  return "ok";
}

TEST(SemanticVersion, OrdersAsSemanticVersioningSays) {
  // Each is lower than the next.
  const std::vector<std::string> ascending = {
      "0.2.0",      "0.2.1-alpha",  "0.2.1-alpha.1", "0.2.1-alpha.beta",
      "0.2.1-beta", "0.2.1-beta.2", "0.2.1-beta.11", "0.2.1-rc.1",
      "0.2.1",      "0.2.2",        "0.10.0",        "1.0.0"};
  for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
    const auto lower = parse_semantic_version(ascending[i]);
    const auto higher = parse_semantic_version(ascending[i + 1]);
    ASSERT_TRUE(lower && higher) << ascending[i] << " " << ascending[i + 1];
    EXPECT_LT(*lower, *higher) << ascending[i] << " < " << ascending[i + 1];
  }
  EXPECT_EQ(*parse_semantic_version("v1.2.3+build.7"), *parse_semantic_version("1.2.3"));
  for (const char* bad : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.2.3-", "1.2.3-01", "1.2.x", "1.2.3+",
                          "1..3", "1.2.3-a_b", "99999999999999999999.0.0"})
    EXPECT_FALSE(parse_semantic_version(bad).has_value()) << bad;
}

TEST(Base64, DecodesOnlyPaddedStandardText) {
  EXPECT_EQ(decode_base64("").value(), "");
  EXPECT_EQ(decode_base64("YQ==").value(), "a");
  EXPECT_EQ(decode_base64("YWI=").value(), "ab");
  EXPECT_EQ(decode_base64("YWJj").value(), "abc");
  for (const char* bad : {"YQ", "YQ=", "Y===", "YW=j", "YW J", "YW-_", "=YWI"})
    EXPECT_FALSE(decode_base64(bad)) << bad;
}

TEST(UpdateManifest, ReadsThePlatformEntry) {
  const auto offer =
      parse_update_manifest(R"({"version":"0.3.0","notes":"Faster.","pub_date":"2026-12-20T10:00:00Z",
    "platforms":{"linux-x86_64":{"url":"https://updates.example/k.tar.gz","signature":"sig"},
                 "darwin-aarch64":{"url":"https://x/y","signature":"s"}}})");
  EXPECT_EQ(offer.version, "0.3.0");
  EXPECT_EQ(offer.notes, "Faster.");
  EXPECT_EQ(offer.pub_date, "2026-12-20T10:00:00Z");
  EXPECT_EQ(offer.url, "https://updates.example/k.tar.gz");
  EXPECT_EQ(offer.signature, "sig");
}

TEST(UpdateManifest, RefusesWhatIsMissingOrWrong) {
  const std::string entry = R"("platforms":{"linux-x86_64":{"url":"https://h/a","signature":"s"}})";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"[1]", "updater: the update manifest is not a JSON object"},
      {"{", "updater: the update manifest is not JSON: "},
      {"{" + entry + "}", "updater: the update manifest has no \"version\""},
      {R"({"version":3,)" + entry + "}", "updater: the update manifest's \"version\" is not text"},
      {R"({"version":"1.2",)" + entry + "}",
       "updater: the update manifest's version \"1.2\" is not a semantic version"},
      {R"({"version":"1.2.3"})", "updater: the update manifest has no \"platforms\" object"},
      {R"({"version":"1.2.3","platforms":{}})", "updater: the update manifest has no entry for linux-x86_64"},
      {R"({"version":"1.2.3","platforms":{"linux-x86_64":{"url":"https://h/a"}}})",
       "updater: the update manifest has no \"signature\" of linux-x86_64"},
      {R"({"version":"1.2.3","platforms":{"linux-x86_64":{"url":"http://h/a","signature":"s"}}})",
       "updater: the update archive's address is not https: http://h/a"},
      {R"({"version":"1.2.3","x":)" + std::string(40, '[') + std::string(40, ']') + "," + entry + "}",
       "updater: the update manifest is nested too deeply"},
      {std::string(kMaxManifestBytes + 1, ' '), "updater: the update manifest is too large"},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(error_of([&] { parse_update_manifest(text); }).substr(0, expected.size()), expected)
        << text.substr(0, 80);
}

TEST(UpdateArchive, TakesOnlyTheTopLevelProgram) {
  const std::string program(300'000, '\x7f');
  EXPECT_EQ(extract_program(testing::make_tar_gz({{"README", "notes"}, {"korvesta", program}})), program);
  EXPECT_EQ(error_of([&] {
              extract_program(testing::make_tar_gz({{"bin/korvesta", program}}));
            }),
            "updater: the update archive holds no program named \"korvesta\"");
  const auto archive = testing::make_tar_gz({{"korvesta", program}});
  EXPECT_EQ(error_of([&] { extract_program(archive.substr(0, archive.size() / 2)); }),
            "updater: the update archive is cut short");
  EXPECT_EQ(error_of([&] { extract_program("not gzip at all"); }),
            "updater: the update archive is not a valid gzip file");
}

}  // namespace
}  // namespace korvesta::update
