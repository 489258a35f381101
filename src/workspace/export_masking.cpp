#include <algorithm>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "net/redact.hpp"
#include "util/unicode_space.hpp"
#include "workspace/export.hpp"

namespace korvesta::workspace {
namespace {

// "{{name}}" alone: at least one character between the braces, and no "}}" inside.
bool is_single_reference(std::string_view text) {
  if (text.size() < 5 || !text.starts_with("{{") || !text.ends_with("}}")) return false;
  return text.substr(2, text.size() - 4).find("}}") == std::string_view::npos;
}

}  // namespace

std::string mask_value(std::string_view value, bool mask) {
  if (!mask) return std::string(value);
  const std::string_view trimmed = trim_unicode_space(value);
  if (trimmed.empty() || is_single_reference(trimmed)) return std::string(value);
  return std::string(kExportMask);
}

std::string mask_header_value(const KeyValueItem& item, bool mask) {
  if (mask && net::is_sensitive_header(item.key)) return mask_value(item.value, true);
  return item.value;
}

std::string upper_method(std::string_view method) {
  icu::UnicodeString unicode =
      icu::UnicodeString::fromUTF8(icu::StringPiece(method.data(), static_cast<int32_t>(method.size())));
  unicode.toUpper(icu::Locale::getRoot());
  std::string upper;
  unicode.toUTF8String(upper);
  return upper;
}

SecretMask::SecretMask(const std::vector<EnvVariable>& variables, bool enabled) {
  if (!enabled) return;
  for (const EnvVariable& variable : variables) {
    if (variable.secret && !variable.value.empty()) secrets_.push_back(variable.value);
  }
  std::stable_sort(secrets_.begin(), secrets_.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

std::string SecretMask::apply(std::string_view text) const {
  if (secrets_.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::string_view rest = text.substr(pos);
    const auto hit = std::find_if(secrets_.begin(), secrets_.end(),
                                  [&](const std::string& secret) { return rest.starts_with(secret); });
    if (hit == secrets_.end()) {
      out += text[pos++];
    } else {
      out += kExportMask;
      pos += hit->size();
    }
  }
  return out;
}

void SecretMask::apply(nlohmann::json& tree) const {
  if (secrets_.empty()) return;
  if (tree.is_string()) {
    tree = apply(tree.get_ref<const std::string&>());
  } else if (tree.is_number()) {
    // A secret written as a number (a PIN in a body example) is masked as text would be.
    const std::string written = tree.dump();
    if (std::string masked = apply(written); masked != written) tree = std::move(masked);
  } else if (tree.is_array()) {
    for (nlohmann::json& item : tree) apply(item);
  } else if (tree.is_object()) {
    nlohmann::json masked = nlohmann::json::object();
    for (auto it = tree.begin(); it != tree.end(); ++it) {
      apply(it.value());
      masked[apply(it.key())] = std::move(it.value());
    }
    tree = std::move(masked);
  }
}

}  // namespace korvesta::workspace
