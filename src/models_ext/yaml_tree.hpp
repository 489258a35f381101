#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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

// Memory handed out in order and given back all at once when the arena goes.
class YamlArena {
 public:
  explicit YamlArena(std::size_t first_block_bytes) : next_block_bytes_(first_block_bytes) {}
  YamlArena(const YamlArena&) = delete;
  YamlArena& operator=(const YamlArena&) = delete;
  ~YamlArena();

  void* allocate(std::size_t bytes, std::size_t alignment) {
    const std::uintptr_t at = (next_ + alignment - 1) & ~(std::uintptr_t{alignment} - 1);
    if (at + bytes > end_) return allocate_in_new_block(bytes, alignment);
    next_ = at + bytes;
    return reinterpret_cast<void*>(at);
  }

 private:
  struct BlockHeader;
  void* allocate_in_new_block(std::size_t bytes, std::size_t alignment);

  BlockHeader* last_block_ = nullptr;
  std::uintptr_t next_ = 0;  // free room of the last block
  std::uintptr_t end_ = 0;
  std::size_t next_block_bytes_;
};

struct YamlDocument {
  std::unique_ptr<YamlArena> arena;
  std::uint64_t node_count = 0;
  const YamlNode* root = nullptr;
  bool more_documents = false;  // a second document follows the first
};

// Parses the first document of the text (a text without one gives an empty node at the
// end of the stream). Throws ReadError for syntax errors, unknown anchors and alias
// expansion beyond the budget.
YamlDocument parse_yaml_document(std::string_view text);

}  // namespace korvesta
