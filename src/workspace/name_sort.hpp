#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvesta::workspace {

// Full Unicode lower-casing (root locale), as the collection sort compares names.
std::string unicode_lower(std::string_view text);

// Sorts items by `name_of(item)` lower-cased; equal keys keep their order.
template <typename Item, typename NameOf>
void sort_by_lower_name(std::vector<Item>& items, NameOf name_of);

}  // namespace korvesta::workspace

#include <algorithm>
#include <numeric>

namespace korvesta::workspace {

template <typename Item, typename NameOf>
void sort_by_lower_name(std::vector<Item>& items, NameOf name_of) {
  std::vector<std::string> keys;
  keys.reserve(items.size());
  for (const auto& item : items) keys.push_back(unicode_lower(name_of(item)));
  std::vector<std::size_t> order(items.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  std::vector<Item> sorted;
  sorted.reserve(items.size());
  for (const std::size_t index : order) sorted.push_back(std::move(items[index]));
  items = std::move(sorted);
}

}  // namespace korvesta::workspace
