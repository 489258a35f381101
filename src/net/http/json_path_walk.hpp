#pragma once

// The evaluation of parsed JSON path tokens, written once for every JSON tree the rules read.
// A tree describes itself through a traits type:
//
//   struct Tree {
//     using Node = …;                                        // cheap to copy
//     static bool is_object(Node), is_array(Node);
//     static std::optional<Node> member(Node object, std::string_view name);
//     static std::optional<Node> element(Node array, std::int64_t k);  // k counts from the end when negative
//     template <class F> static void for_each_child(Node, F);   // elements, or member values in member order
//   };

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "net/http/json_path.hpp"

namespace korvesta::net::json_path_walk {

template <class Tree>
void collect_recursive_key(typename Tree::Node value, std::string_view name, std::vector<typename Tree::Node>& out) {
  using Node = typename Tree::Node;
  // An explicit stack keeps the walk's depth off the call stack.
  std::vector<Node> pending{value};
  while (!pending.empty()) {
    const Node node = pending.back();
    pending.pop_back();
    if (Tree::is_object(node)) {
      if (auto found = Tree::member(node, name)) out.push_back(*found);
    } else if (!Tree::is_array(node)) {
      continue;
    }
    // Pushed in reverse so the first child is visited next.
    const std::size_t first_child = pending.size();
    Tree::for_each_child(node, [&](Node child) {
      if (Tree::is_object(child) || Tree::is_array(child)) pending.push_back(child);
    });
    std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first_child), pending.end());
  }
}

// Applies one token to every value of `current`, in order.
template <class Tree>
std::vector<typename Tree::Node> apply_token(const PathToken& token, const std::vector<typename Tree::Node>& current) {
  using Node = typename Tree::Node;
  std::vector<Node> next;
  for (const Node value : current) {
    std::visit(
        [&](const auto& step) {
          using Step = std::decay_t<decltype(step)>;
          if constexpr (std::is_same_v<Step, PathToken::Key>) {
            if (!Tree::is_object(value)) return;
            if (auto found = Tree::member(value, step.name)) next.push_back(*found);
          } else if constexpr (std::is_same_v<Step, PathToken::Index>) {
            if (Tree::is_array(value)) {
              if (auto found = Tree::element(value, step.value)) next.push_back(*found);
            } else if (Tree::is_object(value)) {
              if (auto found = Tree::member(value, std::to_string(step.value))) next.push_back(*found);
            }
          } else if constexpr (std::is_same_v<Step, PathToken::Wildcard>) {
            if (Tree::is_array(value) || Tree::is_object(value)) {
              Tree::for_each_child(value, [&](Node child) { next.push_back(child); });
            }
          } else {
            collect_recursive_key<Tree>(value, step.name, next);
          }
        },
        token.step);
  }
  return next;
}

template <class Tree>
std::variant<std::vector<typename Tree::Node>, PathError> query(typename Tree::Node root,
                                                                std::string_view expression) {
  auto tokens = tokenize_json_path(expression);
  if (auto* error = std::get_if<PathError>(&tokens)) return std::move(*error);
  std::vector<typename Tree::Node> current{root};
  for (const PathToken& token : std::get<std::vector<PathToken>>(tokens)) {
    current = apply_token<Tree>(token, current);
    if (current.empty()) break;
  }
  return current;
}

// Counts a negative index from the end; nullopt when outside [0, length).
inline std::optional<std::size_t> resolve_index(std::int64_t k, std::size_t length) {
  const auto size = static_cast<std::int64_t>(length);
  const std::int64_t at = k < 0 ? size + k : k;
  if (at < 0 || at >= size) return std::nullopt;
  return static_cast<std::size_t>(at);
}

}  // namespace korvesta::net::json_path_walk
