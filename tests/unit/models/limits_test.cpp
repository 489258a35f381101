#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include <gtest/gtest.h>

#include "unit/models/codec_outcome.hpp"

namespace korvesta::testing {
namespace {

// For levels 2 this gives [[]]; levels must not be negative.
std::string nested_flow(int levels) {
  return std::string(levels, '[') + std::string(levels, ']');
}

TEST(NestingLimit, YamlAllowsLevel128AndRefuses129) {
  // The root mapping is level 1.
  const std::string head = "id: c\nname: n\nskipped: ";
  EXPECT_EQ(yaml_outcome<CollectionFile>(head + nested_flow(127) + "\n"),
            R"(ok {"id":"c","name":"n","fileName":"","description":"","requests":[]})");
  // The brackets start at column 10, so the 128th, which opens level 129, stands at column 137.
  // The key is unknown to the record, yet its value still counts.
  EXPECT_EQ(yaml_outcome<CollectionFile>(head + nested_flow(128) + "\n"),
            "recursion limit exceeded at line 3 column 137");
  // The root, the request list, the request and auth already make four levels, so 126 more reach
  // 130.
  const std::string in_union =
      "id: c\nname: n\nrequests:\n- id: r\n  name: n\n  method: GET\n  url: u\n  auth:\n"
      "    type: none\n    extra: " +
      nested_flow(126) + "\n";
  EXPECT_NE(yaml_outcome<CollectionFile>(in_union).find("recursion limit exceeded"), std::string::npos);
}

TEST(NestingLimit, JsonValuesSkippedOrRead) {
  const std::string head = R"({"id":"1","name":"n","method":"GET","url":"u","skipped":)";
  EXPECT_EQ(json_outcome<HttpRequestSpec>(head + nested_flow(127) + "}").substr(0, 3), "ok ");
  EXPECT_EQ(json_outcome<HttpRequestSpec>(head + nested_flow(128) + "}"), "recursion limit exceeded");
  std::string settings = R"({"theme":)" + nested_flow(128) + "}";
  EXPECT_THROW(read_settings_json_text(settings), ReadError);
}

// Deep flow nesting is refused before libyaml's scanner, which is quadratic over it; brackets
// that open nothing (inside scalars and comments) are not counted.
TEST(NestingLimit, DeepFlowIsRefusedQuicklyAndOnlyWhereItNests) {
  const std::string deep(200, '[');
  const std::string head = "id: c\nname: n\n";
  const std::string ok = R"(ok {"id":"c","name":"n","fileName":"","description":"","requests":[]})";
  struct Case {
    const char* what;
    std::string text;
    std::string outcome;
  };
  const Case cases[] = {
      {"60,000 levels of flow sequences", head + "skipped: " + nested_flow(60000) + "\n",
       "recursion limit exceeded at line 3 column 137"},
      {"flow mappings", head + "skipped: " + std::string(60000, '{') + "\n",
       "recursion limit exceeded at line 3 column 137"},
      {"flow under block nesting", head + "a:\n  b:\n  - " + nested_flow(60000) + "\n",
       "recursion limit exceeded at line 5 column 131"},
      {"single-quoted", head + "skipped: '" + deep + "'\n", ok},
      {"double-quoted with escapes", head + "skipped: \"\\\"" + deep + "\"\n", ok},
      {"plain", head + "skipped: a" + deep + "\n", ok},
      {"plain going on in the next line", head + "skipped: a\n  " + deep + "\n", ok},
      {"comment", head + "skipped: 1 # " + deep + "\n", ok},
      {"literal block", head + "skipped: |\n  line\n  " + deep + "\n\n  " + deep + "\n", ok},
      {"quoted inside a flow sequence", head + "skipped: [a, '" + deep + "', \"" + deep + "\"]\n", ok},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(yaml_outcome<CollectionFile>(c.text), c.outcome);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  }
}

// A billion-laughs document: nine levels of nine aliases each.
std::string alias_bomb() {
  std::string text = "id: c\nname: n\na: &a [lol, lol, lol, lol, lol, lol, lol, lol, lol]\n";
  // Each list names the previous one nine times, so expanding i would yield 9 to the power of 9,
  // or 387420489, scalars from a short text.
  for (char level = 'b'; level <= 'i'; ++level) {
    const char previous = static_cast<char>(level - 1);
    text += std::string(1, level) + ": &" + level + " [";
    for (int i = 0; i < 9; ++i) text += std::string(i ? ", *" : "*") + previous;
    text += "]\n";
  }
  return text + "requests: *i\n";
}

// One long text, named by 10,000 requests: few nodes, but every request copies the text.
std::string long_text_copies() {
  std::string text = "id: c\nname: n\ndescription: &s '" + std::string(16 * 1024, 'x') + "'\nrequests:\n";
  for (int i = 0; i < 10000; ++i) text += "- {id: r, name: *s, method: GET, url: u}\n";
  return text;
}

TEST(AliasBudget, BombsAreRefusedQuicklyWithBoundedMemory) {
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"nine levels of nine aliases", alias_bomb()},
      {"one long text copied", long_text_copies()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
#if !defined(__SANITIZE_ADDRESS__)
      // Heap for this process capped at what it already has plus 64 MiB.
      std::ifstream status("/proc/self/status");
      std::string line;
      long data_kib = 0;
      while (std::getline(status, line)) {
        if (line.rfind("VmData:", 0) == 0) data_kib = std::stol(line.substr(7));
      }
      const rlim_t limit = static_cast<rlim_t>(data_kib) * 1024 + 64ull * 1024 * 1024;
      const rlimit data{limit, limit};
      setrlimit(RLIMIT_DATA, &data);
#endif
      try {
        (void)read_yaml_document<CollectionFile>(c.text);
        _exit(1);
      } catch (const ReadError& error) {
        _exit(error.message() == "repetition limit exceeded" ? 0 : 2);
      } catch (...) {
        _exit(3);
      }
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_LT(elapsed, std::chrono::seconds(1));
  }
}

TEST(AliasBudget, ModestReuseOfAnchorsReads) {
  std::string text = "id: c\nname: n\nrequests:\n- &r\n  id: r\n  name: n\n  method: GET\n  url: u\n";
  // One anchored request and 50 aliases give 51.
  for (int i = 0; i < 50; ++i) text += "- *r\n";
  EXPECT_EQ(read_yaml_document<CollectionFile>(text).requests.size(), 51u);
}

}  // namespace
}  // namespace korvesta::testing
