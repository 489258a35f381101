/*
 * Defines plain value types for an HTTP response, a history entry, a stream frame and an exported
 * document, and pairs each struct with a RecordTraits table that binds text keys to its members.
 * Generic code walks such a table instead of naming members, as write_record_entries in
 * yaml_writer.hpp does, so a member left out of its table does not reach that output. Equality is
 * defaulted and compares every member, whether or not the table lists it.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "models/assertions.hpp"
#include "models/field_table.hpp"
#include "models/key_value.hpp"
#include "models/request.hpp"

namespace korvesta {

// Timing takes part in the defaulted equality: two responses with the same status and body but
// durations of 12 and 13 ms compare unequal.
struct HttpResponseData {
  std::uint16_t status = 0;
  std::string status_text;
  std::uint64_t duration_ms = 0;
  std::uint64_t size_bytes = 0;
  std::vector<KeyValueItem> headers;
  std::string body;
  std::string content_type;
  std::string final_url;
  std::vector<AssertionResult> assertions;
  std::vector<ExtractedVarResult> extracted_vars;
  bool truncated = false;

  bool operator==(const HttpResponseData&) const = default;
};

// Holds the whole request by value besides the separate method and url. Nothing in the type ties
// those two to the request, so whoever fills an entry sets both. Of the response it has room for
// status, duration and size, not for headers or body.
struct HistoryEntry {
  std::string id;
  std::uint64_t timestamp_ms = 0;
  std::string method;
  std::string url;
  std::uint16_t status = 0;
  std::uint64_t duration_ms = 0;
  std::uint64_t size_bytes = 0;
  HttpRequestSpec request;

  bool operator==(const HistoryEntry&) const = default;
};

// One SSE or WebSocket frame; protocol "sse"/"ws", direction "in"/"out"/"sys".
struct StreamFrame {
  std::string id;
  std::string session_id;
  // Protocol and direction are free strings, so the type itself does not reject a value outside
  // the sets listed above.
  std::string protocol;
  std::string direction;
  std::string event_type;
  std::string payload;
  std::uint64_t timestamp_ms = 0;

  bool operator==(const StreamFrame&) const = default;
};

enum class ExportFormat { Markdown, PostmanV21, OpenApi30 };

// The texts stand in the order of the enumerators: Markdown (0) pairs with "markdown" and
// OpenApi30 (2) with "open_api30". A new format needs its text at the matching position and the
// array size raised.
template <>
struct EnumTraits<ExportFormat> {
  static constexpr std::array<std::string_view, 3> values = {"markdown", "postman_v21", "open_api30"};
};

// The file name and MIME type are independent strings that nothing here derives from format, so
// the three must be set consistently.
struct ExportSpecResult {
  ExportFormat format = ExportFormat::Markdown;
  std::string suggested_filename;
  std::string mime_type;
  std::string content;

  bool operator==(const ExportSpecResult&) const = default;
};

// Keys are separate literals, so renaming a member leaves its key unchanged, while editing a
// literal changes the external format.
template <>
struct RecordTraits<HttpResponseData> {
  static constexpr std::string_view expecting = "struct HttpResponseData";
  static constexpr auto fields = std::make_tuple(
      field("status", &HttpResponseData::status), field("statusText", &HttpResponseData::status_text),
      field("durationMs", &HttpResponseData::duration_ms), field("sizeBytes", &HttpResponseData::size_bytes),
      field("headers", &HttpResponseData::headers), field("body", &HttpResponseData::body),
      field("contentType", &HttpResponseData::content_type), field("finalUrl", &HttpResponseData::final_url),
      field("assertions", &HttpResponseData::assertions),
      field("extractedVars", &HttpResponseData::extracted_vars),
      field("truncated", &HttpResponseData::truncated));
};

template <>
struct RecordTraits<HistoryEntry> {
  static constexpr std::string_view expecting = "struct HistoryEntry";
  static constexpr auto fields = std::make_tuple(
      field("id", &HistoryEntry::id), field("timestampMs", &HistoryEntry::timestamp_ms),
      field("method", &HistoryEntry::method), field("url", &HistoryEntry::url),
      field("status", &HistoryEntry::status), field("durationMs", &HistoryEntry::duration_ms),
      field("sizeBytes", &HistoryEntry::size_bytes), field("request", &HistoryEntry::request));
};

template <>
struct RecordTraits<StreamFrame> {
  static constexpr std::string_view expecting = "struct StreamFrame";
  static constexpr auto fields =
      std::make_tuple(field("id", &StreamFrame::id), field("sessionId", &StreamFrame::session_id),
                      field("protocol", &StreamFrame::protocol), field("direction", &StreamFrame::direction),
                      field("eventType", &StreamFrame::event_type), field("payload", &StreamFrame::payload),
                      field("timestampMs", &StreamFrame::timestamp_ms));
};

// The format member is an enum, so its text comes from the EnumTraits specialization above rather
// than from its number.
template <>
struct RecordTraits<ExportSpecResult> {
  static constexpr std::string_view expecting = "struct ExportSpecResult";
  static constexpr auto fields = std::make_tuple(
      field("format", &ExportSpecResult::format),
      field("suggestedFilename", &ExportSpecResult::suggested_filename),
      field("mimeType", &ExportSpecResult::mime_type), field("content", &ExportSpecResult::content));
};

}  // namespace korvesta
