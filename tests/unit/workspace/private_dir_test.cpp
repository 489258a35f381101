#include "workspace/private_dir.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "error/korvesta_error.hpp"
#include "unit/workspace/temp_folder.hpp"

namespace korvesta::workspace {
namespace {

using testing::TempFolder;

std::string refusal(const std::filesystem::path& dir) {
  try {
    ensure_private_dir(dir);
  } catch (const KorvestaError& error) {
    return std::string(error.code()) + " " + error.text();
  }
  return "accepted";
}

TEST(PrivateDir, CreatesAMissingFolderForThisUserOnly) {
  TempFolder temp;
  const auto dir = temp.path() / "korvesta-workspace";
  ensure_private_dir(dir);
  struct stat info {};
  ASSERT_EQ(::lstat(dir.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ensure_private_dir(dir);  // an existing own folder is accepted as it is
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
  if (::chown(foreign.c_str(), ::geteuid() + 1, static_cast<gid_t>(-1)) != 0) {
    GTEST_SKIP() << "cannot give a folder to another user here";
  }
  EXPECT_EQ(refusal(foreign), "WORKSPACE_ERROR temporary workspace folder is owned by another user: " + foreign.string());
}

}  // namespace
}  // namespace korvesta::workspace
