#include "net/http/response_view.hpp"

#include <string>

#include "net/http/response_json.hpp"
#include "util/deferred_release.hpp"

namespace korvesta::net {

namespace {

using nlohmann::json;

// Parses of bodies at least this large are released off the answering path.
constexpr std::size_t kInlineReleaseBytes = 1 << 20;

// nlohmann's own DOM builder behind a depth gate: the parse stops at the first container
// nested deeper than the limit, so no later walk or writer recurses past it.
class DepthLimitedBuilder {
 public:
  explicit DepthLimitedBuilder(json& root) : dom_(root, false) {}

  bool null() { return dom_.null(); }
  bool boolean(bool value) { return dom_.boolean(value); }
  bool number_integer(json::number_integer_t value) { return dom_.number_integer(value); }
  bool number_unsigned(json::number_unsigned_t value) { return dom_.number_unsigned(value); }
  bool number_float(json::number_float_t value, const std::string& text) {
    return dom_.number_float(value, text);
  }
  bool string(std::string& value) { return dom_.string(value); }
  bool binary(json::binary_t& value) { return dom_.binary(value); }
  bool key(std::string& value) { return dom_.key(value); }
  bool start_object(std::size_t size) { return enter() && dom_.start_object(size); }
  bool end_object() { return leave() && dom_.end_object(); }
  bool start_array(std::size_t size) { return enter() && dom_.start_array(size); }
  bool end_array() { return leave() && dom_.end_array(); }
  bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& error) {
    return dom_.parse_error(position, token, error);
  }

  bool failed() const { return too_deep_ || dom_.is_errored(); }

 private:
  bool enter() {
    too_deep_ = ++depth_ > kMaxResponseJsonDepth;
    return !too_deep_;
  }
  bool leave() {
    --depth_;
    return true;
  }

  nlohmann::detail::json_sax_dom_parser<json> dom_;
  std::size_t depth_ = 0;
  bool too_deep_ = false;
};

}  // namespace

std::optional<json> parse_response_json(std::string_view text) {
  json root;
  DepthLimitedBuilder builder(root);
  const bool complete = json::sax_parse(text.begin(), text.end(), &builder);
  if (!complete || builder.failed()) return std::nullopt;
  return root;
}

const KeyValueItem* ResponseView::first_header(std::string_view name) const {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (const KeyValueItem& header : headers_) {
    if (header.key.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; same && i < name.size(); ++i) same = lower(header.key[i]) == lower(name[i]);
    if (same) return &header;
  }
  return nullptr;
}

ResponseView::ResponseView(std::uint16_t status, std::uint64_t duration_ms, std::span<const KeyValueItem> headers,
                           std::string_view body)
    : status_(status), duration_ms_(duration_ms), headers_(headers), body_(body) {}

ResponseView::ResponseView(std::uint16_t status, std::uint64_t duration_ms, std::span<const KeyValueItem> headers,
                           const std::string& body)
    : status_(status),
      duration_ms_(duration_ms),
      headers_(headers),
      body_(body),
      spare_after_body_(body.capacity() - body.size()) {}

ResponseView::~ResponseView() {
  // A large parse is handed away, so the answer that follows does not wait for its release.
  if (parsed_ && *parsed_ && (*parsed_)->footprint() >= kInlineReleaseBytes) release_later(std::move(*parsed_));
}

const ResponseJson* ResponseView::parsed_json() const {
  if (!parsed_) parsed_.emplace(ResponseJson::parse(body_, spare_after_body_));
  return parsed_->get();
}

}  // namespace korvesta::net
