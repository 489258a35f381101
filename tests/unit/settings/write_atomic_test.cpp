/*
 * Checks that write_atomic replaces a file as a whole by way of a sibling named after the target
 * plus ".tmp". The tests cover folder creation, leftovers of earlier saves, permission bits,
 * failures before and during the rename, and two threads saving to one path while a third reads
 * it. Each test works in its own folder and inspects the target and the temporary name afterwards.
 */
#include "settings/write_atomic.hpp"

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "error/korvesta_error.hpp"
#include "support/temp_folder.hpp"

namespace korvesta {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  // Drops the file type from st_mode and keeps the permission bits together with setuid, setgid
  // and sticky.
  return info.st_mode & 07777;
}

mode_t current_umask() {
  // The mask can be read just by setting it, so a dummy value goes in and the old one is put back.
  // The mask belongs to the whole process: a file created by another thread in between would get
  // 022.
  mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

TEST(WriteAtomic, CreatesMissingFoldersAndLeavesNoTemporaryFile) {
  TempFolder scratch;
  const auto folder = scratch.path() / "a" / "b";
  write_atomic(folder, "file.txt", "hello");
  EXPECT_EQ(read_file(folder / "file.txt"), "hello");
  EXPECT_FALSE(fs::exists(folder / "file.txt.tmp"));
}

TEST(WriteAtomic, ReplacesAnExistingFileWholeAndReusesAStaleTemporaryName) {
  TempFolder scratch;
  write_file(scratch.path() / "file.txt", "a much longer previous content");
  write_file(scratch.path() / "file.txt.tmp", "left over from a failed save");
  // The new content is shorter than both the old target and the stale temporary file, so bytes
  // surviving from either would show up.
  write_atomic(scratch.path(), "file.txt", "short");
  EXPECT_EQ(read_file(scratch.path() / "file.txt"), "short");
  write_atomic(scratch.path(), "file.txt", "");
  EXPECT_EQ(read_file(scratch.path() / "file.txt"), "");
  EXPECT_FALSE(fs::exists(scratch.path() / "file.txt.tmp"));
}

TEST(WriteAtomic, PermissionBitsOfNewAndExistingFiles) {
  struct Case {
    const char* name;
    std::optional<mode_t> existing_mode;  // none: the file does not exist yet
    mode_t expected;
  };
  // The two names without an existing file start private at 0600, while a file that exists keeps
  // its bits. 0664 is the telling case: under a mask of 022, creation alone would give at most
  // 0644.
  const Case cases[] = {
      {"settings.json", std::nullopt, 0600}, {"environments.yaml", std::nullopt, 0600},
      {"settings.json", 0644, 0644},         {"environments.yaml", 0640, 0640},
      {"orders.yaml", 0600, 0600},           {"orders.yaml", 0664, 0664},
  };
  for (const auto& c : cases) {
    TempFolder scratch;
    const auto target = scratch.path() / c.name;
    if (c.existing_mode) {
      write_file(target, "old");
      // Sets the bits exactly, since chmod, unlike file creation, ignores the process mask.
      fs::permissions(target, static_cast<fs::perms>(*c.existing_mode));
    }
    // A stale temporary file with loose bits must not hand them on.
    write_file(scratch.path() / (std::string(c.name) + ".tmp"), "stale");
    fs::permissions(scratch.path() / (std::string(c.name) + ".tmp"), static_cast<fs::perms>(0666));
    write_atomic(scratch.path(), c.name, "new");
    EXPECT_EQ(mode_of(target), c.expected) << c.name;
    EXPECT_EQ(read_file(target), "new") << c.name;
  }
}

TEST(WriteAtomic, NewSharedFileFollowsTheProcessMask) {
  TempFolder scratch;
  write_atomic(scratch.path(), "orders.yaml", "new");
  // A new file of this name is not private: with a mask of 022 the result is 0666 & ~022 = 0644.
  EXPECT_EQ(mode_of(scratch.path() / "orders.yaml"), 0666 & ~current_umask());
}

TEST(WriteAtomic, FolderThatCannotBeCreatedIsAnIoError) {
  TempFolder scratch;
  write_file(scratch.path() / "plain", "not a folder");
  try {
    // A path below a regular file makes folder creation fail, before a temporary file can be
    // written.
    write_atomic(scratch.path() / "plain" / "data", "settings.json", "{}");
    FAIL() << "expected an I/O error";
  } catch (const KorvestaError& error) {
    EXPECT_EQ(error.code(), "IO_ERROR");
    EXPECT_EQ(error.message(), "I/O error: Not a directory (os error 20)");
  }
}

TEST(WriteAtomic, FailedRenameLeavesTheTemporaryFileAndTheTarget) {
  TempFolder scratch;
  // A folder occupies the target's name, so writing "taken.tmp" works and renaming a file onto the
  // folder fails.
  fs::create_directory(scratch.path() / "taken");
  write_file(scratch.path() / "taken" / "inside", "kept");
  EXPECT_THROW(write_atomic(scratch.path(), "taken", "bytes"), KorvestaError);
  // The new bytes stay complete under the temporary name, and the folder's content is untouched.
  EXPECT_EQ(read_file(scratch.path() / "taken.tmp"), "bytes");
  EXPECT_EQ(read_file(scratch.path() / "taken" / "inside"), "kept");
}

// Both writers share one temporary name; without serialization their bytes interleave.
TEST(WriteAtomic, ConcurrentSaversOfOnePathAlwaysLeaveAWholeFile) {
  constexpr int kSavesPerThread = 1000;
  TempFolder scratch;
  const auto target = scratch.path() / "settings.json";
  // The file has to exist before the reader starts: read_file gives an empty string for a missing
  // file, which would count as unparsable.
  write_atomic(scratch.path(), "settings.json", R"({"writer":"none"})");

  std::atomic<int> running{2};
  std::atomic<int> unparsable{0};
  std::atomic<int> failed_saves{0};
  auto saver = [&](const std::string& writer) {
    for (int i = 0; i < kSavesPerThread; ++i) {
      // The padding runs from 0 to 96 characters, so successive documents differ in length and a
      // mix of two saves is unlikely to parse.
      nlohmann::json document{{"writer", writer}, {"round", i}, {"padding", std::string(i % 97, 'x')}};
      try {
        write_atomic(scratch.path(), "settings.json", document.dump(2));
      } catch (const KorvestaError&) {
        // Counted instead of thrown on, because an exception leaving a thread's function ends the
        // process.
        ++failed_saves;
      }
    }
    --running;
  };
  std::thread first(saver, "first");
  std::thread second(saver, "second");
  while (running.load() > 0) {
    // Reads overlap the saves on purpose, so a half-written target would be caught here and not
    // just in the final state.
    if (!nlohmann::json::accept(read_file(target))) ++unparsable;
  }
  first.join();
  second.join();

  EXPECT_EQ(unparsable.load(), 0);
  // With one temporary name for both, an unserialized saver could find its file already renamed
  // away by the other.
  EXPECT_EQ(failed_saves.load(), 0);
  const auto last = nlohmann::json::parse(read_file(target));
  // Whichever thread saved last, that was its own final save, so the round is 999.
  EXPECT_EQ(last["round"], kSavesPerThread - 1);
}

}  // namespace
}  // namespace korvesta
