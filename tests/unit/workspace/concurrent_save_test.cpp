/*
 * Lets two threads save and reload the same environments file over and over, each with its own
 * recognisable content. Any load that fails or matches neither content is counted, and the count
 * has to be zero at the end.
 */
#include <thread>

#include <gtest/gtest.h>

#include "error/korvesta_error.hpp"
#include "models/codec.hpp"
#include "support/temp_folder.hpp"
#include "workspace/yaml_store.hpp"

namespace korvesta::yaml_store {
namespace {

constexpr int kSavesPerThread = 1000;

// Builds a file with one environment and one secret variable whose value repeats the first letter
// of the id: "a" with 10 gives ten times a.
EnvironmentsFile environments_of(const std::string& id, std::size_t value_size) {
  return {id, {{id, id, {{"token", std::string(value_size, id[0]), true, true}}}}};
}

// Two writers replacing environments.yaml 1,000 times each: every read in
// between, and the file at the end, is one whole document of one writer.
TEST(ConcurrentSaves, EnvironmentsFileAlwaysParses) {
  testing::TempFolder temp;
  const auto root = temp.path();
  const EnvironmentsFile small = environments_of("a", 10);
  // The sizes differ widely, so a short document written over part of a long one could not pass
  // for either.
  const EnvironmentsFile large = environments_of("b", 200'000);
  std::atomic<int> bad_reads{0};
  const auto writer = [&](const EnvironmentsFile& mine) {
    for (int i = 0; i < kSavesPerThread; ++i) {
      save_environments(root, mine);
      try {
        const EnvironmentsFile read = load_environments(root);
        // A thread may well read back the other one's document, so both are accepted.
        if (read != small && read != large) ++bad_reads;
      } catch (const KorvestaError&) {
        ++bad_reads;
      }
    }
  };
  std::thread first(writer, std::cref(small));
  std::thread second(writer, std::cref(large));
  first.join();
  second.join();
  EXPECT_EQ(bad_reads.load(), 0);
  const EnvironmentsFile last = load_environments(root);
  EXPECT_TRUE(last == small || last == large);
  // No temporary file may remain once both writers are done.
  EXPECT_FALSE(std::filesystem::exists(root / "environments.yaml.tmp"));
}

}  // namespace
}  // namespace korvesta::yaml_store
