/*
 * Checks the rules that choose the folders for application data and for the workspace. The
 * functions take their inputs as arguments, such as an environment lookup, a user id or a
 * temporary folder, so the tests use made-up values and leave the real environment alone.
 * resolve_data_dir gives a data folder or none, and workspace_root_for takes that optional result
 * along with the configured path and a fallback.
 */
#include "state/paths.hpp"

#include <map>

#include <gtest/gtest.h>

namespace korvesta {
namespace {

namespace fs = std::filesystem;

// The returned lookup owns its map, so it stays valid after this call. An unset variable gives
// nullopt and an empty one gives "", which lets the tests cover both.
EnvLookup env_of(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
    auto found = vars.find(name);
    if (found == vars.end()) return std::nullopt;
    return found->second;
  };
}

TEST(ResolveDataDir, FollowsXdgDataHomeThenHomeAndNeedsAbsolutePaths) {
  struct Case {
    std::map<std::string, std::string> vars;
    std::optional<fs::path> expected;
  };
  // A relative or empty variable counts as unset. "rel/xdg" with HOME=/home/u moves on to HOME;
  // when HOME is relative too, there is no data folder at all.
  const Case cases[] = {
      {{{"XDG_DATA_HOME", "/xdg"}, {"HOME", "/home/u"}}, fs::path("/xdg/dev.trevalis.korvesta")},
      {{{"HOME", "/home/u"}}, fs::path("/home/u/.local/share/dev.trevalis.korvesta")},
      {{{"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}}, fs::path("/home/u/.local/share/dev.trevalis.korvesta")},
      {{{"XDG_DATA_HOME", "rel/xdg"}, {"HOME", "/home/u"}},
       fs::path("/home/u/.local/share/dev.trevalis.korvesta")},
      {{{"XDG_DATA_HOME", "rel/xdg"}, {"HOME", "rel/home"}}, std::nullopt},
      {{{"HOME", ""}}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolve_data_dir(env_of(c.vars)), c.expected);
  }
}

TEST(FallbackWorkspaceDir, PrefersTheRuntimeFolderElsePerUserTemporaryFolder) {
  EXPECT_EQ(fallback_workspace_dir(env_of({{"XDG_RUNTIME_DIR", "/run/user/1000"}}), 1000, "/tmp"),
            fs::path("/run/user/1000/korvesta-workspace"));
  // The temporary folder is shared between users, so the user id becomes part of the name, here
  // 1000. The runtime folder above already belongs to one user and gets no suffix.
  EXPECT_EQ(fallback_workspace_dir(env_of({}), 1000, "/var/tmp"),
            fs::path("/var/tmp/korvesta-workspace-1000"));
  // An empty runtime folder is treated as unset; taken literally it would give a relative path.
  EXPECT_EQ(fallback_workspace_dir(env_of({{"XDG_RUNTIME_DIR", ""}}), 7, "/tmp"),
            fs::path("/tmp/korvesta-workspace-7"));
}

TEST(WorkspaceRootFor, BlankPathsFallBackAndRealPathsKeepTheirBlanks) {
  // A fixed answer in place of the environment-based fallback, so the expected paths do not depend
  // on the machine.
  const auto fallback = [] { return fs::path("/tmp/korvesta-workspace-1"); };
  const std::optional<fs::path> data_dir = fs::path("/data/dev.trevalis.korvesta");
  struct Case {
    std::string workspace_path;
    std::optional<fs::path> data_dir;
    fs::path expected;
  };
  // Blankness covers Unicode white space such as U+3000 and U+00A0, not just ASCII. A non-blank
  // path wins whether or not there is a data folder, and the fallback is used when both are
  // lacking.
  const Case cases[] = {
      {"", data_dir, "/data/dev.trevalis.korvesta/workspace"},
      {"   ", data_dir, "/data/dev.trevalis.korvesta/workspace"},
      {"\t\n\u3000\u00A0", data_dir, "/data/dev.trevalis.korvesta/workspace"},
      {"  /x  ", data_dir, "  /x  "},
      {"/work/space", data_dir, "/work/space"},
      {"", std::nullopt, "/tmp/korvesta-workspace-1"},
      {"   ", std::nullopt, "/tmp/korvesta-workspace-1"},
      {"  /x  ", std::nullopt, "  /x  "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(workspace_root_for(c.workspace_path, c.data_dir, fallback), c.expected) << c.workspace_path;
  }
}

TEST(IsBlank, OnlyWhiteSpaceCounts) {
  EXPECT_TRUE(is_blank(""));
  // U+2028 and U+205F take three bytes each in UTF-8, so testing single bytes for white space
  // would not recognize them.
  EXPECT_TRUE(is_blank(" \t\r\n\v\f\u2028\u205F"));
  // One visible character is enough to make the whole text count as not blank.
  EXPECT_FALSE(is_blank(" x "));
  EXPECT_FALSE(is_blank("\u200B"));  // zero-width space is not white space
  EXPECT_FALSE(is_blank("\xC2"));    // a cut-off sequence is not white space
}

}  // namespace
}  // namespace korvesta
