/*
 * Checks the commands save_settings and get_app_info against a real AppState on a data folder. A
 * save has to reach three places, the file, the settings in memory and the exclusion list of the
 * proxy, and a failed write has to leave the last two alone. The info tests save a workspace path
 * first and then look at what is reported for it.
 */
#include "commands/app.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "error/korvesta_error.hpp"
#include "state/app_state.hpp"
#include "support/temp_folder.hpp"

namespace korvesta {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

AppSettings with_exclusions(AppSettings settings, std::vector<std::string> hosts) {
  settings.proxy_exclude_hosts = std::move(hosts);
  return settings;
}

TEST(SaveSettings, NewExclusionListReachesTheListARunningProxyReads) {
  TempFolder scratch;
  AppState state(scratch.path());
  // Taken before the save, so the check below shows that the shared list is updated in place and a
  // running proxy needs no new handle.
  const auto running_proxy_list = state.proxy().shared_exclude_hosts();  // what a running proxy holds
  const AppSettings sent = with_exclusions(state.settings().get(), {"api.internal"});
  EXPECT_EQ(save_settings(state, sent), sent);
  EXPECT_EQ(running_proxy_list->snapshot(), std::vector<std::string>{"api.internal"});
  EXPECT_EQ(state.settings().get(), sent);
}

TEST(SaveSettings, FailedWriteIsAnIoErrorAndChangesNeitherMemoryNorTheProxy) {
  TempFolder scratch;
  std::ofstream(scratch.path() / "plain") << "a regular file";
  // The data folder would lie below a regular file, so the state starts normally but its saves
  // fail.
  AppState state(scratch.path() / "plain" / "data");
  const AppSettings before = state.settings().get();
  const auto proxy_before = state.proxy().exclude_hosts();
  try {
    save_settings(state, with_exclusions(before, {"changed.example"}));
    FAIL() << "expected an I/O error";
  } catch (const KorvestaError& error) {
    EXPECT_EQ(error.code(), "IO_ERROR");
  }
  EXPECT_EQ(state.settings().get(), before);
  // The proxy's list may be changed just after the write has succeeded; otherwise it would exclude
  // hosts that the settings do not name.
  EXPECT_EQ(state.proxy().exclude_hosts(), proxy_before);
}

TEST(GetAppInfo, ReportsTheConstantsAndTheWorkspaceInUse) {
  TempFolder scratch;
  AppState state(scratch.path());
  struct Case {
    std::string saved_workspace_path;
    std::string reported;
  };
  // A real path is reported with its outer blanks. An empty one is saved as empty, yet reported as
  // the folder that is in use in its place.
  const Case cases[] = {
      {"  /srv/api work  ", "  /srv/api work  "},
      {"", (scratch.path() / "workspace").string()},
  };
  for (const auto& c : cases) {
    AppSettings settings = state.settings().get();
    settings.workspace_path = c.saved_workspace_path;
    EXPECT_EQ(save_settings(state, settings).workspace_path, c.saved_workspace_path);
    const AppInfo info = get_app_info(state);
    EXPECT_EQ(info.name, "Korvesta");
    EXPECT_EQ(info.version, "0.2.1");
    EXPECT_EQ(info.identifier, "dev.trevalis.korvesta");
    EXPECT_EQ(info.workspace_path, c.reported);
  }
}

TEST(GetAppInfo, BytesOfThePathThatAreNotUtf8BecomeReplacementCharacters) {
  TempFolder scratch;
  // Linux file names are plain bytes, so 0xFF is valid in a path although it cannot occur in
  // UTF-8.
  AppState state(scratch.path() / "data\xff");
  AppSettings settings = state.settings().get();
  // An empty path makes the reported folder derive from the data folder, which carries the bad
  // byte.
  settings.workspace_path = "";
  save_settings(state, settings);
  // EF BF BD is U+FFFD in UTF-8: one bad byte turns into one replacement character and the rest of
  // the path stays as it was.
  EXPECT_EQ(get_app_info(state).workspace_path, (scratch.path() / "data\xEF\xBF\xBD" / "workspace").string());
}

}  // namespace
}  // namespace korvesta
