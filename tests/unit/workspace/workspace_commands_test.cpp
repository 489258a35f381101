/*
 * Runs the workspace commands on an AppState built over a temporary data folder and checks both
 * the returned values and the files on disk. The workspace is the custom or recorded path if there
 * is one, otherwise the workspace folder inside the data folder. The TemporaryWorkspace fixture
 * covers an AppState without a data folder by redirecting XDG_RUNTIME_DIR for the length of each
 * test.
 */
#include "commands/workspace.hpp"

#include <stdlib.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "error/korvesta_error.hpp"
#include "models/codec.hpp"
#include "state/app_state.hpp"
#include "support/temp_folder.hpp"
#include "workspace/starter_content.hpp"

namespace korvesta::commands::workspace {
namespace {

namespace fs = std::filesystem;
using korvesta::workspace::default_collection;
using korvesta::workspace::default_environments;
using korvesta::testing::read_file;
using korvesta::testing::TempFolder;
using korvesta::testing::failure_of;
using korvesta::testing::write_file;

std::vector<std::string> profile_ids(const EnvironmentsFile& environments) {
  std::vector<std::string> ids;
  for (const auto& profile : environments.profiles) ids.push_back(profile.id);
  return ids;
}

TEST(InitWorkspace, BlankCustomPathOpensTheSettingsFolder) {
  // Blank means absent, empty, spaces, or U+3000 (the ideographic space) with a tab, so an
  // ASCII-only trim would not pass.
  const std::optional<std::string> blanks[] = {std::nullopt, std::string(), std::string("   "),
                                               std::string("\u3000\t")};
  for (const auto& custom : blanks) {
    // Each form gets a new folder and state, so a path stored in one round cannot affect the next.
    TempFolder temp;
    AppState state(temp.path() / "data");
    EXPECT_EQ(init_workspace(state, custom).workspace_path, (temp.path() / "data" / "workspace").string());
    EXPECT_FALSE(fs::exists(temp.path() / "data" / "settings.json"));
  }
}

TEST(InitWorkspace, BlankCustomPathLeavesRecordedSettingsAlone) {
  TempFolder temp;
  const fs::path recorded = temp.path() / "recorded";
  AppSettings settings;
  settings.workspace_path = recorded.string();
  const std::string file = write_settings_pretty(settings);
  write_file(temp.path() / "data" / "settings.json", file);
  AppState state(temp.path() / "data");
  const WorkspaceSnapshot snapshot = init_workspace(state, std::string("  "));
  EXPECT_EQ(snapshot.workspace_path, recorded.string());
  // The recorded folder did not exist before the call, so the snapshot holds the seeded starter
  // content.
  EXPECT_EQ(snapshot.collections, std::vector<CollectionFile>{default_collection()});
  EXPECT_EQ(snapshot.environments, default_environments());
  // Comparing with the text written before the call also catches a rewrite that changes just the
  // layout.
  EXPECT_EQ(read_file(temp.path() / "data" / "settings.json"), file);
}

TEST(InitWorkspace, CustomPathIsStoredAndUsedFromThenOn) {
  TempFolder temp;
  AppState state(temp.path() / "data");
  // Neither "chosen" nor "ws" exists yet, so the command has to create the whole path.
  const std::string custom = (temp.path() / "chosen" / "ws").string();
  const WorkspaceSnapshot snapshot = init_workspace(state, custom);
  EXPECT_EQ(snapshot.workspace_path, custom);
  ASSERT_EQ(snapshot.collections.size(), 1u);
  EXPECT_EQ(snapshot.collections[0].name, "Starter API");
  EXPECT_EQ(snapshot.environments.active_id, "dev");
  EXPECT_EQ(profile_ids(snapshot.environments), (std::vector<std::string>{"dev", "staging", "prod"}));
  EXPECT_TRUE(fs::exists(fs::path(custom) / "collections" / "starter-api.yaml"));
  EXPECT_EQ(state.settings().get().workspace_path, custom);
  EXPECT_NE(read_file(temp.path() / "data" / "settings.json").find(custom), std::string::npos);

  // No path is passed here: the file landing under the custom folder shows that later commands use
  // the stored setting. The empty file name is derived from the name, "Second" giving second.yaml.
  save_collection(state, CollectionFile{"", "Second", "", "", {}});
  EXPECT_EQ(list_collections(state).size(), 2u);
  EXPECT_TRUE(fs::exists(fs::path(custom) / "collections" / "second.yaml"));
}

TEST(InitWorkspace, SettingsThatCannotBeSavedEndTheCommand) {
  TempFolder temp;
  // A regular file as parent of the data folder makes saving the settings fail even for root, whom
  // permission bits would not stop.
  write_file(temp.path() / "file", "x");
  AppState state(temp.path() / "file" / "data");
  const std::string custom = (temp.path() / "ws").string();
  // Nine characters cover "IO_ERROR " with its space and leave out the system's own message.
  EXPECT_EQ(failure_of([&] { init_workspace(state, custom); }).substr(0, 9), "IO_ERROR ");
  // The settings have to be saved before the workspace is prepared. A failed save must leave
  // neither a new folder nor a changed path in memory.
  EXPECT_FALSE(fs::exists(temp.path() / "ws"));
  EXPECT_NE(state.settings().get().workspace_path, custom);
}

TEST(WorkspaceCommands, SaveIntoAnEmptyWorkspaceWritesTheStarterToo) {
  TempFolder temp;
  AppState state(temp.path() / "data");
  // Nothing has opened this workspace yet, so the save itself has to prepare it. The empty file
  // name becomes a slug of the name: "My API v2" gives my-api-v2.yaml.
  const CollectionFile stored = save_collection(state, CollectionFile{"", "My API v2", "", "", {}});
  EXPECT_EQ(stored.file_name, "my-api-v2.yaml");
  const fs::path collections = temp.path() / "data" / "workspace" / "collections";
  EXPECT_TRUE(fs::exists(collections / "starter-api.yaml"));
  EXPECT_TRUE(fs::exists(collections / "my-api-v2.yaml"));
}

TEST(WorkspaceCommands, TrashInANeverPreparedWorkspaceCreatesNothing) {
  TempFolder temp;
  AppState state(temp.path() / "data");
  // The message repeats the name as passed, with no .yaml added.
  EXPECT_EQ(failure_of([&] { trash_collection(state, "orders"); }),
            "WORKSPACE_ERROR collection file not found: orders");
  EXPECT_FALSE(fs::exists(temp.path() / "data" / "workspace"));
}

TEST(WorkspaceCommands, EnvironmentsRoundTripAndAreSeededWhenMissing) {
  TempFolder temp;
  AppState state(temp.path() / "data");
  EXPECT_EQ(load_environments(state), default_environments());
  const EnvironmentsFile mine{"qa", {{"qa", "QA", {{"k", "v", true, false}}}}};
  EXPECT_EQ(save_environments(state, mine), mine);
  EXPECT_EQ(load_environments(state), mine);
  fs::remove(temp.path() / "data" / "workspace" / "environments.yaml");
  // The defaults come back rather than the saved profiles, so loading goes by the file and not by
  // a copy kept in memory.
  EXPECT_EQ(load_environments(state), default_environments());
}

// Without a data folder the workspace lives in $XDG_RUNTIME_DIR/korvesta-workspace.
class TemporaryWorkspace : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old value is copied first, because the setenv call below may invalidate the pointer from
    // getenv.
    if (const char* old = ::getenv("XDG_RUNTIME_DIR")) saved_ = old;
    ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
  }
  void TearDown() override {
    // An empty saved_ means the variable was unset before, which is not the same as set to an
    // empty text, so it is unset again.
    if (saved_) {
      ::setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
  }
  fs::path folder() const { return runtime_.path() / "korvesta-workspace"; }

  // GoogleTest builds a new fixture object for each test, so each starts with its own runtime
  // folder.
  TempFolder runtime_;
  std::optional<std::string> saved_;
};

TEST_F(TemporaryWorkspace, IsCreatedPrivate) {
  AppState state(std::nullopt);
  EXPECT_EQ(init_workspace(state, std::nullopt).workspace_path, folder().string());
  struct stat info {};
  ASSERT_EQ(::lstat(folder().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(list_collections(state).size(), 1u);
}

TEST_F(TemporaryWorkspace, SymbolicLinkIsRefused) {
  TempFolder elsewhere;
  // The target is a real, empty folder, so the link itself is the reason for the refusal.
  fs::create_directory_symlink(elsewhere.path(), folder());
  AppState state(std::nullopt);
  const std::string refusal =
      "WORKSPACE_ERROR temporary workspace folder is a symbolic link: " + folder().string();
  EXPECT_EQ(failure_of([&] { init_workspace(state, std::nullopt); }), refusal);
  EXPECT_EQ(failure_of([&] { save_environments(state, default_environments()); }), refusal);
  EXPECT_EQ(failure_of([&] { trash_collection(state, "starter-api.yaml"); }), refusal);
  // Neither the starter files nor the saved environments may have been written through the link.
  EXPECT_TRUE(fs::is_empty(elsewhere.path()));
}

}  // namespace
}  // namespace korvesta::commands::workspace
