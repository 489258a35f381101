#include "models_ext/yaml_json.hpp"

#include <cmath>
#include <vector>

#include "models/read_error.hpp"
#include "models/read_messages.hpp"
#include "models/read_source.hpp"
#include "models_ext/yaml_scalar.hpp"
#include "models_ext/yaml_tree.hpp"

namespace korvesta {
namespace {

using nlohmann::json;
using codec_read::Scalar;

// Keys longer than this are written in the explicit "? key" form: YAML limits implicit keys
// to 1024 characters.
constexpr std::size_t kMaxImplicitKeyLength = 1000;

json scalar_value(const YamlNode& node) {
  const Scalar s = codec_read::Source::yaml_root(node).resolve();
  switch (s.kind) {
    case Scalar::Kind::Null:
      return nullptr;
    case Scalar::Kind::Bool:
      return s.boolean;
    case Scalar::Kind::Unsigned:
      return s.unsigned_value;
    case Scalar::Kind::Negative:
      return s.negative_value;
    case Scalar::Kind::Float:
      return s.float_value;
    default:
      return std::string(node.text);
  }
}

// Converts a tree whose nesting was bounded before the walk, so the recursion is too.
class ValueBuilder {
 public:
  explicit ValueBuilder(const YamlUnread* unread) : unread_(unread) {}

  json value_of(const YamlNode& node) {
    if (node.kind == YamlNode::Kind::Scalar) return scalar_value(node);
    const auto items = node.items();
    if (node.kind == YamlNode::Kind::Sequence) {
      json array = json::array();
      keys_.push_back("[]");
      for (const YamlNode* item : items) array.push_back(value_of(*item));
      keys_.pop_back();
      return array;
    }
    json object = json::object();
    auto& members = object.get_ref<json::object_t&>();
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
      if (!items[i]->is_scalar()) continue;
      const std::string_view key = items[i]->text;
      keys_.push_back(key);
      json value = unread_ != nullptr && (*unread_)(keys_) ? json() : value_of(*items[i + 1]);
      keys_.pop_back();
      members.insert_or_assign(std::string(key), std::move(value));
    }
    return object;
  }

 private:
  const YamlUnread* unread_;
  std::vector<std::string_view> keys_;
};

// Texts that a YAML 1.1 reader takes for its merge and value indicators.
bool is_yaml11_indicator(std::string_view text) {
  return text == "=" || text == "<<";
}

void append_text(std::string& out, std::string_view text, int indent) {
  if (is_yaml11_indicator(text)) {
    out += " '";
    out += text;
    out += "'\n";
    return;
  }
  yaml_out::append_text_value(out, text, indent);
}

// A mapping key on one line, quoted as a value would be.
std::string key_text(const std::string& key) {
  if (is_yaml11_indicator(key)) return "'" + key + "'";
  std::string written;
  yaml_out::append_text_value(written, key, 0);
  // A text with line feeds comes out as a literal block, which a key cannot be; it holds
  // only printable characters then, so JSON's escapes suit YAML's double quotes.
  if (written.starts_with(" |")) return json(key).dump(-1, ' ', false, json::error_handler_t::replace);
  return written.substr(1, written.size() - 2);
}

void append_number(std::string& out, const json& value) {
  if (value.is_number_float() && !std::isfinite(value.get<double>())) {
    out += " null\n";
    return;
  }
  std::string text = value.dump();
  // "1e+20" is a text to YAML 1.1 readers; "1.0e+20" is a float to every reader.
  if (value.is_number_float() && text.find('.') == std::string::npos) {
    const std::size_t exponent = text.find_first_of("eE");
    text.insert(exponent == std::string::npos ? text.size() : exponent, ".0");
  }
  out += ' ';
  out += text;
  out += '\n';
}

void write_entries(std::string& out, const json& object, int indent, bool first_inline);
void write_items(std::string& out, const json& array, int indent, bool first_inline);

// What follows "key:" or "-" for a value whose entry stands at `indent`.
void write_value(std::string& out, const json& value, int indent, bool in_sequence) {
  switch (value.type()) {
    case json::value_t::object:
      if (value.empty()) {
        out += " {}\n";
      } else if (in_sequence) {
        out += ' ';
        write_entries(out, value, indent + 2, true);
      } else {
        out += '\n';
        write_entries(out, value, indent + 2, false);
      }
      return;
    case json::value_t::array:
      if (value.empty()) {
        out += " []\n";
      } else if (in_sequence) {
        out += ' ';
        write_items(out, value, indent + 2, true);
      } else {
        out += '\n';
        write_items(out, value, indent, false);
      }
      return;
    case json::value_t::string:
      append_text(out, value.get_ref<const std::string&>(), indent);
      return;
    case json::value_t::boolean:
      out += value.get<bool>() ? " true\n" : " false\n";
      return;
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
      append_number(out, value);
      return;
    default:
      out += " null\n";
  }
}

void write_entries(std::string& out, const json& object, int indent, bool first_inline) {
  bool inline_next = first_inline;
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (!inline_next) out.append(static_cast<std::size_t>(indent), ' ');
    inline_next = false;
    const std::string key = key_text(it.key());
    if (key.size() > kMaxImplicitKeyLength) {
      out += "? " + key + "\n";
      out.append(static_cast<std::size_t>(indent), ' ');
      out += ':';
    } else {
      out += key + ":";
    }
    write_value(out, it.value(), indent, false);
  }
}

void write_items(std::string& out, const json& array, int indent, bool first_inline) {
  bool inline_next = first_inline;
  for (const json& item : array) {
    if (!inline_next) out.append(static_cast<std::size_t>(indent), ' ');
    inline_next = false;
    out += '-';
    write_value(out, item, indent, true);
  }
}

}  // namespace

json parse_yaml_value(std::string_view text) {
  return parse_yaml_value(text, nullptr);
}

json parse_yaml_value(std::string_view text, const YamlUnread& unread) {
  const YamlDocument document = parse_yaml_document(text);
  const YamlNode& root = *document.root;
  if (root.height > codec_read::kMaxNestingDepth) {
    throw ReadError(read_messages::with_place({}, read_messages::recursion_limit_exceeded(), root.deepest_line,
                                              root.deepest_column));
  }
  if (root.expanded > document.node_count + kMaxYamlAliasCopies) {
    throw ReadError(read_messages::repetition_limit_exceeded());
  }
  return ValueBuilder(unread ? &unread : nullptr).value_of(root);
}

std::string write_yaml_value(const json& value) {
  std::string out;
  if (value.is_object() && !value.empty()) {
    write_entries(out, value, 0, false);
  } else if (value.is_array() && !value.empty()) {
    write_items(out, value, 0, false);
  } else {
    write_value(out, value, 0, false);
    out.erase(0, 1);  // a lone scalar has no "key:" before its blank
  }
  return out;
}

}  // namespace korvesta
