#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "support/temp_folder.hpp"
#include "util/file_read.hpp"

namespace korvesta {
namespace {

using testing::TempFolder;
using testing::write_file;

// The limit holds for the bytes read, up to the largest limit there is.
TEST(ReadFileBounded, TheLimitHoldsForWhatIsRead) {
  const std::string big(200 * 1024, 'b');  // more than one read piece
  const struct {
    std::string content;
    std::uint64_t limit;
    bool accepted;
  } cases[] = {
      {"", 0, true},
      {"a", 0, false},
      {"abc", 3, true},
      {"abcd", 3, false},
      {big, big.size(), true},
      {big, big.size() - 1, false},
      {big, std::numeric_limits<std::uint64_t>::max(), true},
  };
  TempFolder folder;
  const auto path = folder.path() / "file";
  for (const auto& c : cases) {
    write_file(path, c.content);
    if (c.accepted) {
      EXPECT_EQ(read_file_bounded(path, c.limit), c.content) << c.content.size() << " " << c.limit;
    } else {
      try {
        read_file_bounded(path, c.limit);
        ADD_FAILURE() << "accepted " << c.content.size() << " bytes under " << c.limit;
      } catch (const KorvestaError& error) {
        EXPECT_EQ(error.message(),
                  "I/O error: " + path.string() + ": file is larger than " + std::to_string(c.limit) + " bytes");
      }
    }
  }
  // A file that says it is empty (as those under /proc do) is still held to the limit.
  EXPECT_NO_THROW(read_file_bounded("/proc/self/status", std::numeric_limits<std::uint64_t>::max()));
  EXPECT_THROW(read_file_bounded("/proc/self/status", 10), KorvestaError);
}

}  // namespace
}  // namespace korvesta
