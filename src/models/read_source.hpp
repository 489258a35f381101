#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "models_ext/yaml_tree.hpp"

// One value as the record readers see it, whether it came from a parsed JSON value or
// from a YAML node. It knows its path and place for the YAML messages, its nesting depth,
// and whether it lies inside a tagged-union variant, where YAML scalars keep their types.

namespace korvesta::codec_read {

// Mappings and sequences nest at most this many levels deep.
inline constexpr std::uint32_t kMaxNestingDepth = 128;

struct Scalar {
  enum class Kind { Null, Bool, Unsigned, Negative, Float, String, Sequence, Map };
  Kind kind = Kind::Null;
  bool boolean = false;
  std::uint64_t unsigned_value = 0;
  std::int64_t negative_value = 0;
  double float_value = 0;
  std::string_view text;
};

class Source {
 public:
  static Source json_root(const nlohmann::json& value);
  static Source yaml_root(const YamlNode& node);

  bool is_json() const { return json_ != nullptr; }
  bool is_map() const;
  bool is_seq() const;
  // A YAML node with no content outside a union variant: an empty record or list there.
  bool is_empty_node() const { return yaml_ != nullptr && !in_union_ && yaml_->is_empty_plain(); }
  bool in_union() const { return in_union_; }
  bool allows_array_form() const { return json_ != nullptr || in_union_; }

  std::size_t size() const;
  Source element(std::size_t index) const;

  // visit(key text or nullopt for a key that is not a scalar, key source, value source)
  template <class Visit>
  void for_each_entry(Visit&& visit) const {
    if (json_ != nullptr) {
      for (auto it = json_->begin(); it != json_->end(); ++it) {
        const std::string& key = it.key();
        const Source value = child(&*it, nullptr, key);
        // A JSON key is always text, so its source is never asked about; the value stands in.
        visit(std::optional<std::string_view>(key), value, value);
      }
      return;
    }
    const auto items = yaml_->items();
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
      const YamlNode* key = items[i];
      const Source key_source = child_without_segment(key, nullptr);
      const std::optional<std::string_view> key_text =
          key->is_scalar() ? std::optional<std::string_view>(key->text) : std::nullopt;
      visit(key_text, key_source, child(nullptr, items[i + 1], key_text.value_or(std::string_view("?"))));
    }
  }

  // The text of a text field: a JSON string; in YAML any scalar's characters, inside a
  // union variant only a scalar that resolves to a string.
  std::optional<std::string_view> text() const;
  // A JSON string, or any YAML scalar's characters whatever its type.
  std::optional<std::string_view> characters() const;
  // The value resolved to its type (YAML by the 1.2 core schema for plain scalars).
  Scalar resolve() const;
  // What was found, as the type and value messages tell it.
  std::string found() const;
  // The local tag of a YAML node ("!header_exists" gives "header_exists"), if any.
  std::optional<std::string_view> local_tag() const;

  // The same value read as part of a union variant whose failures are placed at owner.
  Source variant_content(const Source& owner) const;
  const Source* parent() const { return parent_; }

  // Call before reading a mapping or sequence.
  void enter_container() const;
  // Call for a value that is skipped unread: its depth still counts.
  void check_skipped() const;

  [[noreturn]] void fail(std::string_view message) const;

 private:
  Source child(const nlohmann::json* json, const YamlNode* yaml, std::string_view key) const;
  Source child_at(const nlohmann::json* json, const YamlNode* yaml, std::size_t index) const;
  Source child_without_segment(const YamlNode* yaml, const nlohmann::json* json) const;
  std::string path() const;
  [[noreturn]] void fail_here(std::string_view message) const;

  const nlohmann::json* json_ = nullptr;
  const YamlNode* yaml_ = nullptr;
  const Source* parent_ = nullptr;
  const Source* place_owner_ = nullptr;
  std::string_view key_;
  std::size_t index_ = 0;
  enum class Segment : unsigned char { None, Key, Index } segment_ = Segment::None;
  bool in_union_ = false;
  std::uint32_t depth_ = 0;
};

}  // namespace korvesta::codec_read
