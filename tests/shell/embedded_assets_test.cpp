/*
 * Checks the embedded assets and the policy header that lists script digests. Lookups go by exact
 * path and return decompressed content, while the asset table supplies the paths and sizes those
 * lookups are checked against. The policy test passes made-up digests, so it does not depend on
 * the embedded files.
 */
#include "shell/embedded_assets.hpp"

#include <gtest/gtest.h>

#include "shell/content_policy.hpp"

namespace korvesta::shell {
namespace {

TEST(EmbeddedAssetsTest, ServesTheIndexDecompressedWithItsMediaType) {
  for (const char* path : {"/", "/index.html"}) {
    const auto page = load_asset(path);
    ASSERT_TRUE(page) << path;
    EXPECT_EQ(page->media_type, "text/html; charset=utf-8");
    EXPECT_NE(page->body.find("<title>Korvesta — Trevalis</title>"), std::string::npos);
  }
  EXPECT_FALSE(load_asset("/missing.js"));
  // Without its leading slash the name misses, and /../index.html is refused rather than resolved
  // to the index.
  EXPECT_FALSE(load_asset("index.html"));
  EXPECT_FALSE(load_asset("/../index.html"));
}

TEST(EmbeddedAssetsTest, EveryScriptHasADigestAndTextHasACharset) {
  std::size_t scripts = 0;
  for (const auto& asset : embedded_assets()) {
    const bool script = asset.path.ends_with(".js");
    EXPECT_EQ(!asset.script_digest.empty(), script) << asset.path;
    if (script) {
      ++scripts;
      EXPECT_EQ(asset.media_type, "text/javascript; charset=utf-8");
      EXPECT_TRUE(asset.script_digest.starts_with("sha256-")) << asset.path;
      // The sha256- prefix is 7 characters, and a 32-byte digest in padded base64 is 44: 11 groups
      // of 4.
      EXPECT_EQ(asset.script_digest.size(), 7u + 44u) << asset.path;
    }
    ASSERT_TRUE(load_asset(asset.path)) << asset.path;
    EXPECT_EQ(load_asset(asset.path)->body.size(), asset.size);
  }
  EXPECT_GT(scripts, 0u);
  EXPECT_EQ(script_digests().size(), scripts);
}

TEST(ContentPolicyTest, DirectivesInOrderWithScriptDigests) {
  EXPECT_EQ(
      content_security_policy({"sha256-AAA", "sha256-BBB"}),
      "default-src 'self'; script-src 'self' 'sha256-AAA' 'sha256-BBB'; style-src 'self' 'unsafe-inline'; "
      "img-src 'self' blob: data:; font-src 'self' data:; "
      "connect-src 'self' korvesta://localhost http://127.0.0.1:* ws://127.0.0.1:*; object-src 'none'; "
      "base-uri 'self'; frame-ancestors 'none'");
}

}  // namespace
}  // namespace korvesta::shell
