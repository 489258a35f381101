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

}  // namespace korvesta::workspace
