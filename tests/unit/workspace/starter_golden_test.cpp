/*
 * Pins the bytes that ensure_workspace_dir writes into a fresh folder, by comparing them with
 * fixture files and by parsing and rewriting them. A second test looks for single fragments, so a
 * failure names the text that changed.
 */
#include <gtest/gtest.h>

#include "models/codec.hpp"
#include "support/temp_folder.hpp"
#include "workspace/yaml_store.hpp"

namespace korvesta::yaml_store {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempFolder;

const fs::path kFixtures = fs::path(KORVESTA_TEST_FIXTURES) / "workspace";

TEST(StarterFiles, SeededBytesEqualTheFixturesAndRoundTrip) {
  TempFolder temp;
  ensure_workspace_dir(temp.path());
  const std::string collection = read_file(temp.path() / "collections" / "starter-api.yaml");
  const std::string environments = read_file(temp.path() / "environments.yaml");
  EXPECT_EQ(collection, read_file(kFixtures / "starter-api.yaml"));
  EXPECT_EQ(environments, read_file(kFixtures / "environments.yaml"));
  // Loading and saving again must give the same bytes, so the starter loses nothing and is not
  // reformatted.
  EXPECT_EQ(write_yaml_document(read_yaml_document<CollectionFile>(collection)), collection);
  EXPECT_EQ(write_yaml_document(read_yaml_document<EnvironmentsFile>(environments)), environments);
}

TEST(StarterFiles, CollectionTextsAreQuotedWhereYamlWouldMisreadThem) {
  TempFolder temp;
  ensure_workspace_dir(temp.path());
  const std::string yaml = read_file(temp.path() / "collections" / "starter-api.yaml");
  EXPECT_FALSE(yaml.starts_with("---"));
  // Unquoted, {{baseUrl}} would open a flow mapping, 200 would read as a number and an empty
  // target as null.
  for (const char* line : {"url: '{{baseUrl}}/api/health'", "expected: '200'", "target: ''", "params: []",
                           "content: |-\n      {\n        \"name\": \"trevalis-probe\",", "timeoutMs: 15000",
                           "followRedirects: true"}) {
    EXPECT_NE(yaml.find(line), std::string::npos) << line << "\nin:\n" << yaml;
  }
}

}  // namespace
}  // namespace korvesta::yaml_store
