#include "settings/write_atomic.hpp"

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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

// Names in the folder other than `except`.
std::vector<std::string> other_entries(const fs::path& folder, const std::string& except) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename() != except) names.push_back(entry.path().filename().string());
  }
  return names;
}

TEST(WriteAtomic, ReplacesAnExistingFileWholeAndLeavesAStaleTemporaryFileAlone) {
  TempFolder scratch;
  write_file(scratch.path() / "file.txt", "a much longer previous content");
  write_file(scratch.path() / "file.txt.tmp", "left over from a failed save");
  write_atomic(scratch.path(), "file.txt", "short");
  EXPECT_EQ(read_file(scratch.path() / "file.txt"), "short");
  write_atomic(scratch.path(), "file.txt", "");
  EXPECT_EQ(read_file(scratch.path() / "file.txt"), "");
  EXPECT_EQ(read_file(scratch.path() / "file.txt.tmp"), "left over from a failed save");
  EXPECT_EQ(other_entries(scratch.path(), "file.txt"), std::vector<std::string>{"file.txt.tmp"});
}

// A workspace may carry entries under the old temporary name that point elsewhere.
TEST(WriteAtomic, HostileTemporaryNamesAreNeverOpened) {
  TempFolder outside;
  const auto victim = outside.path() / "victim";
  struct Case {
    const char* what;
    void (*plant)(const fs::path& tmp, const fs::path& victim);
  };
  const Case cases[] = {
      {"link to an outside file", [](const fs::path& tmp, const fs::path& v) { fs::create_symlink(v, tmp); }},
      {"dangling link", [](const fs::path& tmp, const fs::path& v) { fs::create_symlink(v.string() + "-new", tmp); }},
      {"folder", [](const fs::path& tmp, const fs::path&) { fs::create_directory(tmp); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder scratch;
    write_file(victim, "outside secrets");
    fs::permissions(victim, static_cast<fs::perms>(0644));
    c.plant(scratch.path() / "environments.yaml.tmp", victim);
    write_atomic(scratch.path(), "environments.yaml", "activeId: dev\n");
    EXPECT_EQ(read_file(scratch.path() / "environments.yaml"), "activeId: dev\n");
    EXPECT_EQ(read_file(victim), "outside secrets");
    EXPECT_EQ(mode_of(victim), 0644u);
    EXPECT_FALSE(fs::exists(victim.string() + "-new"));
  }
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
  fs::create_directory(scratch.path() / "taken");
  write_file(scratch.path() / "taken" / "inside", "kept");
  EXPECT_THROW(write_atomic(scratch.path(), "taken", "bytes"), KorvestaError);
  const auto left = other_entries(scratch.path(), "taken");
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(left[0].starts_with("taken.") && left[0].ends_with(".tmp")) << left[0];
  EXPECT_EQ(read_file(scratch.path() / left[0]), "bytes");
  EXPECT_EQ(read_file(scratch.path() / "taken" / "inside"), "kept");
}

// Two writers of one path at once always leave one whole file.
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
