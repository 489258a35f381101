/*
 * Turns an error kind and a text into what callers see: a code, a prefixed message and a JSON
 * object holding both. One table, indexed by the kind, supplies codes and prefixes. The
 * constructor joins the message once, and serialize reuses it.
 */
#include "error/korvesta_error.hpp"

#include <array>
#include <cstring>

#include <nlohmann/json.hpp>

namespace korvesta {
namespace {

struct KindInfo {
  std::string_view code;
  std::string_view prefix;
};

// Rows must follow the order of ErrorKind, whose numeric value is the index.
constexpr std::array<KindInfo, 9> kKinds{{
    {"IO_ERROR", "I/O error: "},
    {"JSON_ERROR", "Serialization error: "},
    {"YAML_ERROR", "YAML error: "},
    {"HTTP_ERROR", "HTTP error: "},
    {"INVALID_URL", "Invalid URL: "},
    {"INVALID_INPUT", "Invalid input: "},
    {"WORKSPACE_ERROR", "Workspace error: "},
    {"STREAM_ERROR", "Stream error: "},
    {"SERVER_ERROR", "Server error: "},
}};

// at() throws std::out_of_range for a value past the last row.
const KindInfo& info(ErrorKind kind) { return kKinds.at(static_cast<std::size_t>(kind)); }

}  // namespace

std::string_view error_code(ErrorKind kind) { return info(kind).code; }
std::string_view error_prefix(ErrorKind kind) { return info(kind).prefix; }

// The prefix "I/O error: " and the text "disk full" give "I/O error: disk full".
KorvestaError::KorvestaError(ErrorKind kind, std::string text)
    : kind_(kind), text_(std::move(text)), message_(std::string(error_prefix(kind)) + text_) {}

KorvestaError KorvestaError::io_errno(int errno_value) { return {ErrorKind::Io, os_error_text(errno_value)}; }

KorvestaError KorvestaError::io_message(std::string text) { return {ErrorKind::Io, std::move(text)}; }

std::string KorvestaError::serialize() const {
  nlohmann::ordered_json object;
  object["code"] = code();
  object["message"] = message_;
  // Invalid UTF-8 in the message is replaced; the default handler would throw.
  return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string os_error_text(int errno_value) {
  char buffer[256];
  // GNU strerror_r returns the text, which may or may not live in the buffer.
  const char* text = strerror_r(errno_value, buffer, sizeof buffer);
  // Copied into a string before the local buffer goes away.
  return std::string(text) + " (os error " + std::to_string(errno_value) + ")";
}

}  // namespace korvesta
