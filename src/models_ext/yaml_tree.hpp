#pragma once

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <span>
#include <string_view>

// A YAML document as a tree of nodes with their marks, built from libyaml's events.
// Aliases point at the node their anchor marks; nothing is copied. Nodes, texts and child
// lists live in one arena owned by the document.

namespace korvesta {

struct YamlNode {
  enum class Kind : std::uint8_t { Scalar, Sequence, Mapping };
  enum class Style : std::uint8_t { Plain, Quoted, Block };

  Kind kind = Kind::Scalar;
  Style style = Style::Plain;
  std::uint32_t line = 1;  // where the node begins, counted from 1
  std::uint32_t column = 1;
  // Levels of nested mappings and sequences from this node down (0 for a scalar), and
  // where the deepest of them begins.
  std::uint32_t height = 0;
  std::uint32_t deepest_line = 1;
  std::uint32_t deepest_column = 1;
  // Nodes a full walk visits, and bytes of scalar text it copies, aliases followed (saturating).
  std::uint64_t expanded = 1;
  std::uint64_t expanded_bytes = 0;
  std::string_view text;  // scalar content
  std::string_view tag;   // as resolved by libyaml, "!name" for a local tag; empty when none
  const YamlNode* const* item_list = nullptr;  // sequence: elements; mapping: key, value, key, value, …
  std::uint32_t item_count = 0;

  std::span<const YamlNode* const> items() const { return {item_list, item_count}; }
  bool is_scalar() const { return kind == Kind::Scalar; }
  bool is_empty_plain() const {
    return kind == Kind::Scalar && style == Style::Plain && text.empty() && tag.empty();
  }
};

struct YamlDocument {
  std::unique_ptr<std::pmr::monotonic_buffer_resource> arena;
  std::uint64_t node_count = 0;
  const YamlNode* root = nullptr;
  bool more_documents = false;  // a second document follows the first
};

// Parses the first document of the text (a text without one gives an empty node at the
// end of the stream). Throws ReadError for syntax errors, unknown anchors and alias
// expansion beyond the budget.
YamlDocument parse_yaml_document(std::string_view text);

}  // namespace korvesta
