/*
 * Checks log lines, the minimum level, rotation by size and the choice of default path. The file
 * tests work in a folder that is removed before and after each test, and they read the file back
 * while the Log is still open, so a record has to reach the file as it is written. The path test
 * changes process-wide environment variables and restores them at the end.
 */
#include "shell/log_file.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace korvesta::shell {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep test programs running side by side out of each other's
    // folders.
    dir_ = fs::temp_directory_path() / ("korvesta-log-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST(LogLineTest, FormatsUtcDateTimeTargetAndLevel) {
  using namespace std::chrono;
  // The 999 ms must be cut off, not rounded: the expected time stays 08:05:09.
  const auto when =
      sys_days{year{2025} / January / 31} + hours{8} + minutes{5} + seconds{9} + milliseconds{999};
  EXPECT_EQ(format_log_line(when, "korvesta_lib", LogLevel::Info, "Korvesta 0.2.1 started"),
            "[2025-01-31][08:05:09][korvesta_lib][INFO] Korvesta 0.2.1 started\n");
  EXPECT_EQ(format_log_line(when, "t", LogLevel::Error, ""), "[2025-01-31][08:05:09][t][ERROR] \n");
}

TEST_F(LogFileTest, CreatesTheFolderAndDropsRecordsBelowInfo) {
  // SetUp has removed dir_, so both it and nested are missing when the Log opens.
  const auto file = dir_ / "nested" / "Korvesta.log";
  Log log(file, nullptr);
  log.write("korvesta_lib", LogLevel::Debug, "hidden");
  log.write("korvesta_lib", LogLevel::Trace, "hidden");
  log.write("korvesta_lib", LogLevel::Info, "shown");
  const auto text = read(file);
  EXPECT_EQ(text.find("hidden"), std::string::npos);
  EXPECT_NE(text.find("[korvesta_lib][INFO] shown\n"), std::string::npos);
}

TEST_F(LogFileTest, KeepOneRotationAtTheLimit) {
  struct Case {
    const char* name;
    std::string existing;
    std::string line;
    std::string expected;
  };
  const std::uintmax_t limit = 10;
  // With a limit of 10, 5 + 5 bytes still fit, while 6 + 5 = 11 make the file start over with the
  // new line. A line longer than the limit is still written whole.
  const Case cases[] = {
      {"fits exactly", "12345", "abcde", "12345abcde"},
      {"one byte past the limit", "123456", "abcde", "abcde"},
      {"empty file never rotates", "", "a line longer than ten", "a line longer than ten"},
      {"oversized line after content", "1", "a line longer than ten", "a line longer than ten"},
  };
  for (const auto& c : cases) {
    fs::create_directories(dir_);
    const auto file = dir_ / "rotate.log";
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the Log opens it.
    std::ofstream(file, std::ios::binary) << c.existing;
    Log log(file, nullptr, limit);
    log.write_line(c.line);
    EXPECT_EQ(read(file), c.expected) << c.name;
    fs::remove(file);
  }
}

TEST(LogPathTest, FollowsXdgStateHomeThenHome) {
  const char* saved_state = std::getenv("XDG_STATE_HOME");
  const char* saved_home = std::getenv("HOME");
  // Copies, because setenv may invalidate the pointers that getenv returned.
  const std::string state = saved_state ? saved_state : "";
  const std::string home = saved_home ? saved_home : "";

  ::setenv("XDG_STATE_HOME", "/x/state", 1);
  EXPECT_EQ(default_log_path(), fs::path("/x/state/dev.trevalis.korvesta/Korvesta.log"));
  ::setenv("XDG_STATE_HOME", "relative", 1);
  ::setenv("HOME", "/x/home", 1);
  EXPECT_EQ(default_log_path(), fs::path("/x/home/.local/state/dev.trevalis.korvesta/Korvesta.log"));
  ::unsetenv("XDG_STATE_HOME");
  ::unsetenv("HOME");
  EXPECT_TRUE(default_log_path().empty());

  if (saved_state) ::setenv("XDG_STATE_HOME", state.c_str(), 1);
  if (saved_home) ::setenv("HOME", home.c_str(), 1);
}

}  // namespace
}  // namespace korvesta::shell
