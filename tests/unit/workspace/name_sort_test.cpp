/*
 * Checks sort_by_lower_name on names whose order depends on Unicode lower-casing. Each row is
 * sorted through a callback that returns the key, then flattened to "name#tag" strings, so wrong
 * order and lost ties both show up as a text difference.
 */
#include "workspace/name_sort.hpp"

#include <gtest/gtest.h>

namespace korvesta::workspace {
namespace {

struct Named {
  std::string name;
  int tag;
};

std::vector<std::string> sorted(std::vector<Named> items) {
  // Without the explicit return type the lambda would return a copy of the name on each call.
  sort_by_lower_name(items, [](const Named& item) -> const std::string& { return item.name; });
  std::vector<std::string> out;
  // The tag is the item's input position: B#0 must stay ahead of b#1, though both compare as "b".
  for (const auto& item : items) out.push_back(item.name + "#" + std::to_string(item.tag));
  return out;
}

TEST(NameSort, SortsByLowerCasedNameAndKeepsTies) {
  struct Case {
    std::vector<Named> items;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {{{"beta", 0}, {"Alpha", 1}, {"gamma", 2}}, {"Alpha#1", "beta#0", "gamma#2"}},
      {{{"B", 0}, {"b", 1}, {"a", 2}, {"A", 3}}, {"a#2", "A#3", "B#0", "b#1"}},
      // Full lower-casing: U+0130 becomes "i" and a combining dot, which sorts after "i~".
      {{{"\u0130", 0}, {"i~", 1}}, {"i~#1", "\u0130#0"}},
      {{{"\u00c9t\u00e9", 0}, {"\u00e9ta", 1}, {"Zed", 2}}, {"Zed#2", "\u00e9ta#1", "\u00c9t\u00e9#0"}},
      {{{"\u03a3\u0391\u03a3", 0}, {"\u03c3\u03b1\u03c2", 1}},
       {"\u03a3\u0391\u03a3#0", "\u03c3\u03b1\u03c2#1"}},  // final sigma
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(sorted(c.items), c.expected);
}

}  // namespace
}  // namespace korvesta::workspace
