/*
 * Tests how collection names become file names: sanitize_file_stem turns free text into a stem,
 * has_collection_extension recognises YAML endings, and resolve_collection_path builds the path
 * below the root or throws. The first one repairs what it is given, whereas the last one refuses a
 * bad name and otherwise keeps it as it is.
 */
#include "workspace/file_names.hpp"

#include <regex>

#include <gtest/gtest.h>

#include "error/korvesta_error.hpp"

namespace korvesta::workspace {
namespace {

TEST(SanitizeFileStem, MapsNamesToStems) {
  struct Case {
    std::string name;
    std::string stem;
  };
  // Letters are lower-cased, a blank becomes "-" and other unusable characters "_", one per
  // character and not per byte. The accented name thus gives "_t__test", and trimming the ends
  // leaves "t__test".
  const Case cases[] = {
      {"My API v2", "my-api-v2"},
      {"Orders.Service", "orders_service"},
      {"  \u00c9t\u00e9/Test  ", "t__test"},
      {std::string(70, 'Q'), std::string(64, 'q')},
      {"a - b", "a---b"},
      {"tab\there", "tab-here"},
      {"\u3000wide\u00a0space", "wide-space"},
      {"keep_under-scores", "keep_under-scores"},
      {"..hidden..", "hidden"},
      {"a\\b", "a_b"},
      // The cut comes after the trim, so a stem may end in "-".
      {std::string(63, 'a') + " b", std::string(63, 'a') + "-"},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_file_stem(c.name), c.stem) << c.name;
}

TEST(SanitizeFileStem, NameWithoutUsableCharactersGetsARandomStem) {
  const std::regex fallback("collection-[0-9a-f]{8}");
  // "._-" ends up here too, because trimming leaves nothing of it.
  for (const char* name : {"!!!", "", "   ", "._-", "\u4e2d\u6587"}) {
    EXPECT_TRUE(std::regex_match(sanitize_file_stem(name), fallback)) << name;
  }
  EXPECT_NE(sanitize_file_stem("!!!"), sanitize_file_stem("!!!"));
}

TEST(CollectionExtension, YamlOrYmlInAnyAsciiCase) {
  struct Case {
    const char* file_name;
    bool counts;
  };
  // Something must stand before the extension, so ".yaml" fails while "..yaml" passes with a dot
  // as its stem.
  const Case cases[] = {
      {"a.yaml", true},      {"b.YML", true},    {"c.Yaml", true}, {"..yaml", true},
      {"x.tar.yml", true},   {".yaml", false},   {"c.txt", false}, {"yaml", false},
      {"d.yaml.tmp", false}, {"e.yaml ", false}, {"f.", false},    {"g.yamll", false},
  };
  for (const auto& c : cases) EXPECT_EQ(has_collection_extension(c.file_name), c.counts) << c.file_name;
}

TEST(ResolveCollectionPath, AcceptedNames) {
  struct Case {
    std::string file_name;
    std::string resolved;
  };
  // A YAML ending is kept in its own case; other names get .yaml added, even after .json.
  const Case cases[] = {
      {"orders", "orders.yaml"},
      {"orders.yml", "orders.yml"},
      {"orders.YAML", "orders.YAML"},
      {"b.YML", "b.YML"},
      {"orders.json", "orders.json.yaml"},
      {" spaced ", " spaced .yaml"},  // used as given, not trimmed
      {"\u00e9t\u00e9", "\u00e9t\u00e9.yaml"},
      {".hidden", ".hidden.yaml"},
  };
  const std::filesystem::path root = "/ws";
  for (const auto& c : cases) {
    EXPECT_EQ(resolve_collection_path(root, c.file_name), root / "collections" / c.resolved) << c.file_name;
  }
}

TEST(ResolveCollectionPath, RefusedNames) {
  // The length 8 keeps the text behind the NUL; without it the string would end at "nul", an
  // acceptable name. Two dots in a row are refused even inside a name.
  const std::string refused[] = {
      "my..file", "../x",     "a/b",   "a\\b", "",     std::string("nul\0byte", 8), "line\nbreak", "tab\t",
      "del\x7f",  "c1\u0085", ".yaml", ".YML", ".yml",
  };
  for (const auto& name : refused) {
    try {
      resolve_collection_path("/ws", name);
      ADD_FAILURE() << "accepted " << name;
    } catch (const KorvestaError& error) {
      EXPECT_EQ(error.kind(), ErrorKind::Workspace);
      // The message repeats the name unchanged, control characters included.
      EXPECT_EQ(error.text(), "invalid collection filename: " + name);
    }
  }
}

}  // namespace
}  // namespace korvesta::workspace
