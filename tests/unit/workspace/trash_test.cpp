/*
 * Runs move_to_trash on real files under the folder that trash_home returns, checking the effect
 * on disk and the KorvestaError of a refusal. The trash is expected in data/Trash there, with the
 * file in files and its record in info.
 */
#include "workspace/trash.hpp"

#include <gtest/gtest.h>

#include "error/korvesta_error.hpp"
#include "support/temp_folder.hpp"

namespace korvesta::workspace {
namespace {

using testing::read_file;
using testing::trash_home;
using testing::write_file;

TEST(Trash, MovesTheFileIntoTheUsersTrash) {
  const auto home = trash_home();
  const auto file = home / "ws" / "collections" / "gone.yaml";
  write_file(file, "id: x\n");
  move_to_trash(file);
  EXPECT_FALSE(std::filesystem::exists(file));
  const auto trashed = home / "data" / "Trash" / "files" / "gone.yaml";
  EXPECT_EQ(read_file(trashed), "id: x\n");
  EXPECT_TRUE(std::filesystem::exists(home / "data" / "Trash" / "info" / "gone.yaml.trashinfo"));
}

TEST(Trash, RefusalKeepsTheFileAndSaysWhy) {
  const auto home = trash_home();
  const auto file = home / "ws" / "collections" / "kept.yaml";
  write_file(file, "id: kept\n");
  // A regular file where the trash folder belongs: the trash cannot take anything.
  const auto trash = home / "data" / "Trash";
  // An earlier test may have left a trash folder here, which would keep the blocking file from
  // being written.
  std::filesystem::remove_all(trash);
  write_file(trash, "not a folder");
  try {
    move_to_trash(file);
    ADD_FAILURE() << "trash accepted the file";
  } catch (const KorvestaError& error) {
    EXPECT_EQ(error.kind(), ErrorKind::Workspace);
    EXPECT_TRUE(error.text().starts_with("trash delete failed: ")) << error.text();
    // A text longer than the prefix shows that a reason follows it.
    EXPECT_GT(error.text().size(), std::string_view("trash delete failed: ").size());
  }
  EXPECT_EQ(read_file(file), "id: kept\n");
  // Clears the blocking file so that a later test with the same home can still trash files.
  std::filesystem::remove(trash);
}

TEST(Trash, MissingFileIsARefusal) {
  const auto home = trash_home();
  try {
    move_to_trash(home / "ws" / "nothing-here.yaml");
    ADD_FAILURE() << "trashed a missing file";
  } catch (const KorvestaError& error) {
    EXPECT_TRUE(error.text().starts_with("trash delete failed: ")) << error.text();
  }
}

}  // namespace
}  // namespace korvesta::workspace
