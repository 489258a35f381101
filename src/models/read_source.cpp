/*
 * Gives the record readers one view of a document value, backed by either a parsed JSON value or a
 * YAML node. A root Source comes first and children are derived from it, each carrying its parent,
 * depth and union state. Resolving yields a Scalar, typed by stored type for JSON and by spelling
 * for plain YAML text. For YAML, a failure climbs the parent links to build a path before it is
 * thrown as a ReadError. Sources and Scalars hold pointers and views, so the document and the
 * parent Source objects must outlive them.
 */
#include "models/read_source.hpp"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "models/read_error.hpp"
#include "models/read_messages.hpp"

namespace korvesta::codec_read {
namespace {

namespace msg = read_messages;

constexpr std::string_view kYamlStringTag = "tag:yaml.org,2002:str";

// Empty text does not count as digits, so a lone "+", stripped of its sign by resolve_plain, falls
// through and becomes a string.
bool is_digits(std::string_view text, int base) {
  if (text.empty()) return false;
  for (const char c : text) {
    const bool ok = base == 16  ? std::isxdigit(static_cast<unsigned char>(c)) != 0
                    : base == 8 ? c >= '0' && c <= '7'
                                : c >= '0' && c <= '9';
    if (!ok) return false;
  }
  return true;
}

// Walks sign, digits, dot, digits and exponent in turn, and accepts only if that consumes the
// whole text. "1.", ".5" and "1e3" pass, while ".", "1e" and "1.2.3" do not and stay strings.
bool is_core_float(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::string_view rest = text.substr(i);
  if (rest == ".inf" || rest == ".Inf" || rest == ".INF") return true;
  std::size_t digits_before = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits_before;
  std::size_t digits_after = 0;
  bool has_dot = false;
  if (i < text.size() && text[i] == '.') {
    has_dot = true;
    ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits_after;
  }
  if (digits_before == 0 && digits_after == 0) return false;
  if (!has_dot && i == text.size()) return false;  // a plain integer
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  return i == text.size();
}

// Handles the infinity and NaN spellings itself because strtod does not know the forms with a
// leading dot. The copy supplies the terminating null that strtod needs and a string_view does not
// promise.
double parse_float(std::string_view text) {
  std::string copy(text);
  std::size_t start = 0;
  bool negative = false;
  if (!copy.empty() && (copy[0] == '+' || copy[0] == '-')) {
    negative = copy[0] == '-';
    start = 1;
  }
  const std::string_view rest = std::string_view(copy).substr(start);
  if (rest == ".inf" || rest == ".Inf" || rest == ".INF") {
    return negative ? -HUGE_VAL : HUGE_VAL;
  }
  if (rest == ".nan" || rest == ".NaN" || rest == ".NAN") return std::nan("");
  return std::strtod(copy.c_str(), nullptr);
}

// Resolution of a plain scalar by the YAML 1.2 core schema.
Scalar resolve_plain(std::string_view text) {
  Scalar s;
  // Set before the kind is known, because every String result below hands back the complete
  // original spelling.
  s.text = text;
  if (text.empty() || text == "~" || text == "null" || text == "Null" || text == "NULL") {
    s.kind = Scalar::Kind::Null;
    return s;
  }
  if (text == "true" || text == "True" || text == "TRUE" || text == "false" || text == "False" ||
      text == "FALSE") {
    s.kind = Scalar::Kind::Bool;
    s.boolean = text[0] == 't' || text[0] == 'T';
    return s;
  }
  if (text == ".nan" || text == ".NaN" || text == ".NAN") {
    s.kind = Scalar::Kind::Float;
    s.float_value = std::nan("");
    return s;
  }
  const auto radix_integer = [&](std::string_view digits, int base) {
    // strtoull sets errno on overflow but does not clear it on success, so a leftover ERANGE would
    // spoil a good value.
    errno = 0;
    const std::string copy(digits);
    const unsigned long long value = std::strtoull(copy.c_str(), nullptr, base);
    if (errno == ERANGE) {
      // A hex or octal number beyond 64 bits stays text, unlike a decimal one, which becomes a
      // float further down.
      s.kind = Scalar::Kind::String;
    } else {
      s.kind = Scalar::Kind::Unsigned;
      s.unsigned_value = value;
    }
    return s;
  };
  // The prefix is cut off before conversion. For octal this is needed, since strtoull does not
  // understand "0o": "0o17" is converted as "17" in base 8 and gives 15.
  if (text.size() > 2 && text[0] == '0' && text[1] == 'x' && is_digits(text.substr(2), 16)) {
    return radix_integer(text.substr(2), 16);
  }
  if (text.size() > 2 && text[0] == '0' && text[1] == 'o' && is_digits(text.substr(2), 8)) {
    return radix_integer(text.substr(2), 8);
  }
  const bool has_sign = text[0] == '+' || text[0] == '-';
  // Leading zeros do not mean octal here: "010" is read in base 10 and gives 10.
  if (is_digits(text.substr(has_sign ? 1 : 0), 10)) {
    const std::string copy(text);
    errno = 0;
    if (text[0] == '-') {
      const long long value = std::strtoll(copy.c_str(), nullptr, 10);
      if (errno != ERANGE) {
        // "-0" counts as Unsigned with the default value 0, so unsigned fields accept it and
        // Negative stays strictly below zero.
        if (value == 0) {
          s.kind = Scalar::Kind::Unsigned;
        } else {
          s.kind = Scalar::Kind::Negative;
          s.negative_value = value;
        }
        return s;
      }
    } else {
      const unsigned long long value = std::strtoull(copy.c_str() + (has_sign ? 1 : 0), nullptr, 10);
      if (errno != ERANGE) {
        s.kind = Scalar::Kind::Unsigned;
        s.unsigned_value = value;
        return s;
      }
    }
    // Beyond the 64-bit integers: a float, as in JSON.
    s.kind = Scalar::Kind::Float;
    s.float_value = std::strtod(copy.c_str(), nullptr);
    return s;
  }
  if (is_core_float(text)) {
    s.kind = Scalar::Kind::Float;
    s.float_value = parse_float(text);
    return s;
  }
  s.kind = Scalar::Kind::String;
  return s;
}

Scalar resolve_yaml(const YamlNode& node) {
  Scalar s;
  if (node.kind == YamlNode::Kind::Sequence) {
    s.kind = Scalar::Kind::Sequence;
    return s;
  }
  if (node.kind == YamlNode::Kind::Mapping) {
    s.kind = Scalar::Kind::Map;
    return s;
  }
  // Quoting or an explicit string tag switches off typing by spelling: a quoted "5" is a String, a
  // plain 5 is Unsigned.
  if (node.style != YamlNode::Style::Plain || node.tag == kYamlStringTag) {
    s.kind = Scalar::Kind::String;
    s.text = node.text;
    return s;
  }
  return resolve_plain(node.text);
}

Scalar resolve_json(const nlohmann::json& value) {
  Scalar s;
  switch (value.type()) {
    case nlohmann::json::value_t::boolean:
      s.kind = Scalar::Kind::Bool;
      s.boolean = value.get<bool>();
      break;
    case nlohmann::json::value_t::number_unsigned:
      s.kind = Scalar::Kind::Unsigned;
      s.unsigned_value = value.get<std::uint64_t>();
      break;
    case nlohmann::json::value_t::number_integer: {
      const std::int64_t v = value.get<std::int64_t>();
      // A signed JSON integer can still hold a non-negative number, for example when the value was
      // built in code. Folding it into Unsigned lets readers treat Negative as truly below zero.
      if (v >= 0) {
        s.kind = Scalar::Kind::Unsigned;
        s.unsigned_value = static_cast<std::uint64_t>(v);
      } else {
        s.kind = Scalar::Kind::Negative;
        s.negative_value = v;
      }
      break;
    }
    case nlohmann::json::value_t::number_float:
      s.kind = Scalar::Kind::Float;
      s.float_value = value.get<double>();
      break;
    case nlohmann::json::value_t::string:
      s.kind = Scalar::Kind::String;
      // A reference is taken because text is a view; a copied string would be gone once this
      // function returns.
      s.text = value.get_ref<const std::string&>();
      break;
    case nlohmann::json::value_t::array:
      s.kind = Scalar::Kind::Sequence;
      break;
    case nlohmann::json::value_t::object:
      s.kind = Scalar::Kind::Map;
      break;
    default:
      s.kind = Scalar::Kind::Null;
  }
  return s;
}

// Whether a JSON value nests deeper than `remaining` further levels; stops early.
bool json_exceeds(const nlohmann::json& value, std::uint32_t remaining) {
  if (!value.is_structured()) return false;
  // Only arrays and objects use up a level. With remaining 1, [1] fits, but [[1]] does not: its
  // inner array arrives here with 0 left. This also bounds the recursion itself.
  if (remaining == 0) return true;
  for (const auto& item : value) {
    if (json_exceeds(item, remaining - 1)) return true;
  }
  return false;
}

}  // namespace

Source Source::json_root(const nlohmann::json& value) {
  Source s;
  s.json_ = &value;
  return s;
}

Source Source::yaml_root(const YamlNode& node) {
  Source s;
  s.yaml_ = &node;
  return s;
}

// Exactly one of the two pointers is expected to be set, so a null json_ means that yaml_ can be
// dereferenced.
bool Source::is_map() const {
  return json_ != nullptr ? json_->is_object() : yaml_->kind == YamlNode::Kind::Mapping;
}

bool Source::is_seq() const {
  return json_ != nullptr ? json_->is_array() : yaml_->kind == YamlNode::Kind::Sequence;
}

std::size_t Source::size() const {
  if (json_ != nullptr) return json_->size();
  // A YAML mapping stores keys and values alternately in one list, so six items make three
  // entries.
  return yaml_->kind == YamlNode::Kind::Mapping ? yaml_->item_count / 2 : yaml_->item_count;
}

// The index must be below size(), as nothing here checks it. The child points back to this object,
// which therefore has to stay alive while the child is used.
Source Source::element(std::size_t index) const {
  if (json_ != nullptr) return child_at(&(*json_)[index], nullptr, index);
  return child_at(nullptr, yaml_->items()[index], index);
}

Source Source::child(const nlohmann::json* json, const YamlNode* yaml, std::string_view key) const {
  Source s = child_without_segment(yaml, json);
  s.segment_ = Segment::Key;
  s.key_ = key;
  return s;
}

Source Source::child_at(const nlohmann::json* json, const YamlNode* yaml, std::size_t index) const {
  Source s = child_without_segment(yaml, json);
  s.segment_ = Segment::Index;
  s.index_ = index;
  return s;
}

// Takes the YAML pointer first, the reverse of child and child_at. Called directly it is used for
// YAML mapping keys, whose path then adds nothing to that of the mapping. The union state is
// inherited, so everything nested within a variant keeps the stricter typing.
Source Source::child_without_segment(const YamlNode* yaml, const nlohmann::json* json) const {
  Source s;
  s.json_ = json;
  s.yaml_ = yaml;
  s.parent_ = this;
  s.place_owner_ = place_owner_;
  s.in_union_ = in_union_;
  s.depth_ = depth_ + 1;
  return s;
}

std::optional<std::string_view> Source::characters() const {
  if (json_ != nullptr) {
    if (json_->is_string()) return std::string_view(json_->get_ref<const std::string&>());
    return std::nullopt;
  }
  if (!yaml_->is_scalar()) return std::nullopt;
  return std::string_view(yaml_->text);
}

std::optional<std::string_view> Source::text() const {
  if (json_ != nullptr) {
    if (json_->is_string()) return std::string_view(json_->get_ref<const std::string&>());
    return std::nullopt;
  }
  if (!yaml_->is_scalar()) return std::nullopt;
  if (!in_union_) return std::string_view(yaml_->text);
  // For a plain YAML 5, the text is "5" outside a variant, but there is none inside one, and the
  // string reader then reports a type mismatch.
  const Scalar s = resolve_yaml(*yaml_);
  if (s.kind == Scalar::Kind::String) return std::string_view(yaml_->text);
  return std::nullopt;
}

Scalar Source::resolve() const {
  return json_ != nullptr ? resolve_json(*json_) : resolve_yaml(*yaml_);
}

std::string Source::found() const {
  const Scalar s = resolve();
  switch (s.kind) {
    case Scalar::Kind::Null:
      return std::string(json_ != nullptr ? msg::kFoundJsonNull : msg::kFoundYamlNull);
    case Scalar::Kind::Bool:
      return msg::found_bool(s.boolean);
    case Scalar::Kind::Unsigned:
      return msg::found_unsigned(s.unsigned_value);
    case Scalar::Kind::Negative:
      return msg::found_signed(s.negative_value);
    case Scalar::Kind::Float:
      return msg::found_float(s.float_value);
    case Scalar::Kind::String:
      return msg::found_string(s.text);
    case Scalar::Kind::Sequence:
      return std::string(msg::kFoundSequence);
    case Scalar::Kind::Map:
      return std::string(msg::kFoundMap);
  }
  return {};
}

std::optional<std::string_view> Source::local_tag() const {
  // A tag in the long "tag:" form does not start with '!' and so is not local; a bare "!" has no
  // name to return.
  if (yaml_ == nullptr || yaml_->tag.size() < 2 || yaml_->tag[0] != '!') return std::nullopt;
  return std::string_view(yaml_->tag).substr(1);
}

Source Source::variant_content(const Source& owner) const {
  Source s = *this;
  s.in_union_ = true;
  // An owner that already reports elsewhere passes on its own target, so in nested unions all
  // failures land at the outermost place.
  s.place_owner_ = owner.place_owner_ != nullptr ? owner.place_owner_ : &owner;
  return s;
}

void Source::enter_container() const {
  // The root has depth 0, so a container at depth 127 is the 128th level and still allowed, while
  // one at depth 128 throws.
  if (depth_ < kMaxNestingDepth) return;
  if (json_ != nullptr) throw ReadError(msg::recursion_limit_exceeded());
  throw ReadError(msg::with_place({}, msg::recursion_limit_exceeded(), yaml_->line, yaml_->column));
}

void Source::check_skipped() const {
  if (json_ != nullptr) {
    // The enclosing container must have passed enter_container first. That keeps depth_ at 128 or
    // less, so the unsigned subtraction cannot wrap.
    if (json_exceeds(*json_, kMaxNestingDepth - depth_)) throw ReadError(msg::recursion_limit_exceeded());
    return;
  }
  // The node's stored height replaces a walk through the skipped tree, and the error is placed at
  // its deepest node.
  if (depth_ + yaml_->height > kMaxNestingDepth) {
    throw ReadError(
        msg::with_place({}, msg::recursion_limit_exceeded(), yaml_->deepest_line, yaml_->deepest_column));
  }
}

std::string Source::path() const {
  std::vector<const Source*> chain;
  // Links lead from the value up to the root, so the chain is collected first and then read
  // backwards. Segments "fields", 2 and "value" give "fields[2].value".
  for (const Source* s = this; s != nullptr; s = s->parent_) chain.push_back(s);
  std::string out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const Source& s = **it;
    if (s.segment_ == Segment::Key) {
      if (!out.empty()) out += '.';
      out.append(s.key_);
    } else if (s.segment_ == Segment::Index) {
      out += '[' + std::to_string(s.index_) + ']';
    }
  }
  return out;
}

void Source::fail(std::string_view message) const {
  // Does not return when an owner is set, so the second call runs only for values that report at
  // their own place.
  if (place_owner_ != nullptr) place_owner_->fail_here(message);
  fail_here(message);
}

void Source::fail_here(std::string_view message) const {
  // JSON failures carry the bare message; path, line and column are added for YAML alone.
  if (json_ != nullptr) throw ReadError(std::string(message));
  throw ReadError(msg::with_place(path(), message, yaml_->line, yaml_->column));
}

}  // namespace korvesta::codec_read
