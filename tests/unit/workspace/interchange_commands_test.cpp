#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "commands/workspace.hpp"
#include "error/korvesta_error.hpp"
#include "state/app_state.hpp"
#include "support/temp_folder.hpp"

namespace korvesta::commands::workspace {
namespace {

namespace fs = std::filesystem;
using korvesta::testing::failure_of;
using korvesta::testing::read_file;
using korvesta::testing::TempFolder;
using korvesta::testing::write_file;

const fs::path kSamples = fs::path(KORVESTA_TEST_FIXTURES) / "interchange";

std::vector<std::string> files_in(const fs::path& folder) {
  std::vector<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ImportSpecCollection, NeverReplacesACollectionFile) {
  TempFolder temp;
  AppState state(temp.path() / "data");
  const fs::path collections = state.workspace_root() / "collections";
  const std::string text = read_file(kSamples / "bakery.postman_collection.json");
  const CollectionFile first = import_spec_collection(state, text);
  const std::string first_file = read_file(collections / "bakery-orders.yaml");
  const CollectionFile second = import_spec_collection(state, text);
  fs::create_directory(collections / "bakery-orders-3.yaml");  // any entry takes its name
  const CollectionFile third = import_spec_collection(state, text);
  EXPECT_EQ(first.file_name, "bakery-orders.yaml");
  EXPECT_EQ(second.file_name, "bakery-orders-2.yaml");
  EXPECT_EQ(third.file_name, "bakery-orders-4.yaml");
  EXPECT_NE(first.id, second.id);
  EXPECT_EQ(read_file(collections / "bakery-orders.yaml"), first_file);
  EXPECT_EQ(files_in(collections),
            (std::vector<std::string>{"bakery-orders-2.yaml", "bakery-orders-3.yaml", "bakery-orders-4.yaml",
                                      "bakery-orders.yaml", "starter-api.yaml"}));
  const auto listed = list_collections(state);
  EXPECT_EQ(std::count_if(listed.begin(), listed.end(),
                          [](const CollectionFile& c) { return c.name == "Bakery Orders"; }),
            3);
}

// Two processes importing one name into one workspace at the same moment each keep a file.
TEST(ImportSpecCollection, ImportsAtOnceInTwoProcessesEachKeepAFile) {
  const std::string text = read_file(kSamples / "bakery.postman_collection.json");
  // Rounds of the race, and how long a child may take before it is stopped.
  constexpr int kRounds = 20;
  constexpr unsigned kChildSeconds = 30;
  for (int round = 0; round < kRounds; ++round) {
    TempFolder temp;
    const fs::path data = temp.path() / "data";
    {
      AppState state(data);
      init_workspace(state, std::nullopt);
    }
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    pid_t children[2];
    for (pid_t& child : children) {
      child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        ::alarm(kChildSeconds);
        ::close(start[1]);
        char go = 0;
        if (::read(start[0], &go, 1) != 1) ::_exit(3);
        try {
          AppState state(data);
          import_spec_collection(state, text);
        } catch (...) {
          ::_exit(2);
        }
        ::_exit(0);
      }
    }
    ::close(start[0]);
    EXPECT_EQ(::write(start[1], "gg", 2), 2);  // both at once
    ::close(start[1]);
    for (const pid_t child : children) {
      int status = 0;
      ::waitpid(child, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
          << "round " << round << ": status " << status;
    }
    AppState state(data);
    const auto listed = list_collections(state);
    ASSERT_EQ(std::count_if(listed.begin(), listed.end(),
                            [](const CollectionFile& c) { return c.name == "Bakery Orders"; }),
              2)
        << "round " << round;
    EXPECT_EQ(files_in(state.workspace_root() / "collections"),
              (std::vector<std::string>{"bakery-orders-2.yaml", "bakery-orders.yaml", "starter-api.yaml"}))
        << "round " << round;
  }
}

TEST(ImportSpecCollection, InvalidSpecLeavesTheWorkspaceUntouched) {
  TempFolder temp;
  AppState state(temp.path() / "data");
  EXPECT_EQ(failure_of([&] { import_spec_collection(state, "hello"); }),
            "INVALID_INPUT unrecognized spec format (expected Postman v2.1 or OpenAPI 3.0)");
  EXPECT_FALSE(fs::exists(state.workspace_root()));
}

TEST(ExportCollectionSpec, FindsByIdOrFileNameAndMasksWithEveryProfile) {
  TempFolder temp;
  AppState state(temp.path() / "data");
  init_workspace(state, std::nullopt);
  EnvironmentsFile environments = load_environments(state);
  environments.profiles[2].variables.push_back({"late", "Health", true, false});
  save_environments(state, environments);
  for (const std::string key : {"starter-api", "starter-api.yaml"}) {
    const ExportSpecResult result = export_collection_spec(state, key, ExportFormat::Markdown, true);
    EXPECT_EQ(result.suggested_filename, "starter-api.md");
    EXPECT_NE(result.content.find("**[REDACTED] Check**"), std::string::npos) << result.content;
  }
  EXPECT_EQ(
      failure_of([&] { export_collection_spec(state, "starter-api.YAML", ExportFormat::Markdown, true); }),
      "WORKSPACE_ERROR collection not found: starter-api.YAML");
  write_file(state.workspace_root() / "environments.yaml", "profiles: [");
  const ExportSpecResult unmasked =
      export_collection_spec(state, "starter-api", ExportFormat::Markdown, true);
  EXPECT_NE(unmasked.content.find("**Health Check**"), std::string::npos);
}

TEST(SaveExportedSpec, WritesWhereAskedAndRefusesWhatIsNoFile) {
  TempFolder temp;
  const fs::path target = temp.path() / "out" / "specs" / "api.yaml";
  EXPECT_EQ(save_exported_spec("  " + target.string() + " \n", "a: 1\n"), target.string());
  EXPECT_EQ(read_file(target), "a: 1\n");
  EXPECT_EQ(save_exported_spec(target.string(), "b"), target.string());
  EXPECT_EQ(read_file(target), "b");
  EXPECT_EQ(files_in(target.parent_path()), std::vector<std::string>{"api.yaml"});

  write_file(temp.path() / "plain-file", "x");
  struct Case {
    std::string path;
    std::string failure;
  };
  const Case cases[] = {
      {"", "INVALID_INPUT file path is empty"},
      {" \t\u3000", "INVALID_INPUT file path is empty"},
      {temp.path().string(), "IO_ERROR Is a directory (os error 21)"},
      {(temp.path() / "out").string() + "/", "IO_ERROR Is a directory (os error 21)"},
      {(temp.path() / "plain-file" / "x.md").string(), "IO_ERROR Not a directory (os error 20)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(failure_of([&] { save_exported_spec(c.path, "x"); }), c.failure) << c.path;
  EXPECT_EQ(read_file(temp.path() / "plain-file"), "x");
}

TEST(SaveExportedSpec, RelativePathsStartAtTheWorkingFolder) {
  TempFolder temp;
  const fs::path before = fs::current_path();
  fs::current_path(temp.path());
  const std::string nested = save_exported_spec(" out/specs/api.yaml ", "n");
  const std::string bare = save_exported_spec("bare.md", "b");
  fs::current_path(before);
  EXPECT_EQ(nested, "out/specs/api.yaml");
  EXPECT_EQ(bare, "bare.md");
  EXPECT_EQ(read_file(temp.path() / "out" / "specs" / "api.yaml"), "n");
  EXPECT_EQ(read_file(temp.path() / "bare.md"), "b");
}

}  // namespace
}  // namespace korvesta::commands::workspace
