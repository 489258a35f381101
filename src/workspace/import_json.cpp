#include "workspace/import_json.hpp"

#include <string>
#include <vector>

#include "models/read_source.hpp"

namespace korvesta::workspace {
namespace {

using nlohmann::json;

// Builds the value from the parser's events. Every event costs constant time plus its key
// path's length, so the whole reading is linear in the text.
class ValueBuilder {
 public:
  explicit ValueBuilder(const YamlUnread& unread) : unread_(unread) {
    // Keys are pushed and popped at the end only, and the nesting is bounded: the views of
    // the path never see their strings move.
    keys_.reserve(codec_read::kMaxNestingDepth + 2);
    views_.reserve(codec_read::kMaxNestingDepth + 2);
  }

  json take() { return std::move(root_); }

  bool null() { return scalar(json()); }
  bool boolean(bool value) { return scalar(value); }
  bool number_integer(json::number_integer_t value) { return scalar(value); }
  bool number_unsigned(json::number_unsigned_t value) { return scalar(value); }
  bool number_float(json::number_float_t value, const std::string&) { return scalar(value); }
  bool string(std::string& value) { return scalar(std::move(value)); }
  bool binary(json::binary_t& value) { return scalar(json::binary(std::move(value))); }

  bool start_object(std::size_t) { return open(json::object()); }
  bool start_array(std::size_t) {
    if (!open(json::array())) return false;
    if (skipping_ == 0) push_key("[]");
    return true;
  }
  bool end_object() { return close(); }
  bool end_array() {
    if (skipping_ == 0) pop_key();
    return close();
  }

  bool key(std::string& key) {
    if (skipping_ > 0) return true;
    push_key(std::move(key));
    skip_next_ = unread_(views_);
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  std::size_t depth() const { return open_.size() + skipping_; }

  bool scalar(json value) {
    if (skipping_ > 0) return true;
    place(skip_next_ ? json() : std::move(value));
    skip_next_ = false;
    after_value();
    return true;
  }

  bool open(json container) {
    if (depth() >= codec_read::kMaxNestingDepth) return false;
    if (skipping_ > 0 || skip_next_) {
      if (skipping_ == 0) place(json());
      skip_next_ = false;
      ++skipping_;
      return true;
    }
    open_.push_back(place(std::move(container)));
    return true;
  }

  bool close() {
    if (skipping_ > 0) {
      if (--skipping_ == 0) after_value();
      return true;
    }
    open_.pop_back();
    after_value();
    return true;
  }

  json* place(json value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    json& parent = *open_.back();
    if (parent.is_array()) {
      auto& array = parent.get_ref<json::array_t&>();
      array.push_back(std::move(value));
      return &array.back();
    }
    auto& object = parent.get_ref<json::object_t&>();
    return &object.insert_or_assign(keys_.back(), std::move(value)).first->second;
  }

  // A member's key leaves the path once its value is complete.
  void after_value() {
    if (!open_.empty() && open_.back()->is_object()) pop_key();
  }

  void push_key(std::string key) {
    keys_.push_back(std::move(key));
    views_.push_back(keys_.back());
  }

  void pop_key() {
    keys_.pop_back();
    views_.pop_back();
  }

  const YamlUnread& unread_;
  json root_;
  std::vector<json*> open_;
  std::vector<std::string> keys_;
  std::vector<std::string_view> views_;
  std::size_t skipping_ = 0;  // nesting inside a container that is not built
  bool skip_next_ = false;    // the value after the last key is not built
};

}  // namespace

std::optional<json> parse_import_json(std::string_view text, const YamlUnread& unread) {
  ValueBuilder builder(unread);
  if (!json::sax_parse(text.data(), text.data() + text.size(), &builder)) return std::nullopt;
  return builder.take();
}

}  // namespace korvesta::workspace
