/*
 * Exercises ensure_private_dir, which creates a missing folder, and check_private_dir, which
 * creates nothing, against real entries in a temporary folder. The refusal helper runs both on one
 * path and compares the results, so a single expectation covers the two entry points.
 */
#include "workspace/private_dir.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "error/korvesta_error.hpp"
#include "support/temp_folder.hpp"

namespace korvesta::workspace {
namespace {

using testing::TempFolder;

// The refusal of both entry points, which must agree.
std::string refusal(const std::filesystem::path& dir) {
  std::string texts[2];
  void (*calls[2])(const std::filesystem::path&) = {ensure_private_dir, check_private_dir};
  for (int i = 0; i < 2; ++i) {
    try {
      calls[i](dir);
      // Reached when nothing was thrown, so an accepted path fails the caller's comparison with
      // the refusal text.
      texts[i] = "accepted";
    } catch (const KorvestaError& error) {
      texts[i] = std::string(error.code()) + " " + error.text();
    }
  }
  EXPECT_EQ(texts[0], texts[1]);
  return texts[0];
}

TEST(PrivateDir, CreatesAMissingFolderForThisUserOnly) {
  TempFolder temp;
  const auto dir = temp.path() / "korvesta-workspace";
  ensure_private_dir(dir);
  struct stat info {};
  // lstat does not follow links, so a link to a folder would fail the S_ISDIR check below.
  ASSERT_EQ(::lstat(dir.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ensure_private_dir(dir);                     // an existing own folder is accepted as it is
  check_private_dir(temp.path() / "missing");  // checking creates nothing
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "missing"));
}

TEST(PrivateDir, RefusesLinksFilesAndOtherUsersFolders) {
  TempFolder temp;
  const auto target = temp.path() / "elsewhere";
  std::filesystem::create_directory(target);
  const auto link = temp.path() / "link";
  std::filesystem::create_directory_symlink(target, link);
  EXPECT_EQ(refusal(link), "WORKSPACE_ERROR temporary workspace folder is a symbolic link: " + link.string());

  const auto file = temp.path() / "file";
  testing::write_file(file, "x");
  EXPECT_EQ(refusal(file), "WORKSPACE_ERROR temporary workspace folder is not a folder: " + file.string());

  const auto foreign = temp.path() / "foreign";
  std::filesystem::create_directory(foreign);
  // Changing the owner normally needs root, so an unprivileged run skips here, after the link and
  // file cases have been checked. A group of -1 leaves the group as it is.
  if (::chown(foreign.c_str(), ::geteuid() + 1, static_cast<gid_t>(-1)) != 0) {
    GTEST_SKIP() << "cannot give a folder to another user here";
  }
  EXPECT_EQ(refusal(foreign),
            "WORKSPACE_ERROR temporary workspace folder is owned by another user: " + foreign.string());
}

}  // namespace
}  // namespace korvesta::workspace
