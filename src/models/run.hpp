/*
 * Models a collection run as data: the request that describes it, a progress message for a step,
 * the result of a step, and a report that gathers the step results with totals. Progress and
 * report both carry a run_id, and progress and step results both carry a step_index, which lets a
 * receiver match them up. Each struct has a RecordTraits table beside it. CollectionRunRequest
 * alone separates required from defaulted keys; the other tables use plain field entries.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/assertions.hpp"
#include "models/environment.hpp"
#include "models/field_table.hpp"
#include "models/request.hpp"

namespace korvesta {

// Carries the full requests and variables by value, so it depends on no lookup to reach them. The
// selected ids form a separate list, and nothing in the type checks that an id there matches one
// of the requests.
struct CollectionRunRequest {
  std::string collection_id;
  std::string collection_name;
  std::vector<HttpRequestSpec> requests;
  std::vector<std::string> selected_request_ids;
  std::vector<EnvVariable> env_variables;
  std::uint64_t delay_ms = 0;
  // Both flags start false and the delay starts at 0, so a default-built request asks for no
  // pause, no early stop and no persisting.
  bool stop_on_failure = false;
  bool persist_extracted_vars = false;

  bool operator==(const CollectionRunRequest&) const = default;
};

// Repeats total_steps in every message, so one message is enough to place step_index against the
// whole without having seen earlier ones.
struct CollectionRunProgress {
  std::string run_id;
  std::uint64_t step_index = 0;
  std::uint64_t total_steps = 0;
  std::string request_name;
  bool passed = false;
  // Optional, so a step without any status can be told apart from a numeric one. HttpResponseData
  // has a plain number instead, where 0 is the starting value.
  std::optional<std::uint16_t> status;
  std::uint64_t duration_ms = 0;

  bool operator==(const CollectionRunProgress&) const = default;
};

// Outcome of one step. The passed flag is stored separately from status, error and assertions, so
// code that changes one of these must also decide what passed should be.
struct CollectionRunStepResult {
  std::uint64_t step_index = 0;
  std::string request_id;
  std::string request_name;
  std::string method;
  std::string resolved_url;
  std::optional<std::uint16_t> status;
  std::string status_text;
  std::uint64_t duration_ms = 0;
  std::uint64_t size_bytes = 0;
  bool passed = false;
  // An absent error and an empty error text are different values: std::nullopt and "" compare
  // unequal.
  std::optional<std::string> error;
  std::vector<AssertionResult> assertions;
  std::vector<ExtractedVarResult> extracted_vars;
  std::string response_preview;

  bool operator==(const CollectionRunStepResult&) const = default;
};

// The counters are stored, not computed from steps, and nothing here keeps them in line with that
// list. Code that adds a step result has to update the matching totals itself.
struct CollectionRunReport {
  std::string run_id;
  std::string collection_id;
  std::string collection_name;
  bool cancelled = false;
  std::uint64_t total_steps = 0;
  // Kept apart from total_steps so that a run which ends early can be expressed, for example 4
  // executed out of 10.
  std::uint64_t executed_steps = 0;
  std::uint64_t passed_steps = 0;
  std::uint64_t failed_steps = 0;
  std::uint64_t total_assertions = 0;
  std::uint64_t passed_assertions = 0;
  std::uint64_t total_duration_ms = 0;
  std::vector<CollectionRunStepResult> steps;
  std::vector<EnvVariable> final_vars;
  // The rendered reports are members like the rest, so they are compared by equality and are
  // listed in the table. Changing steps afterwards does not refresh these texts.
  std::string markdown_report;
  std::string junit_xml;

  bool operator==(const CollectionRunReport&) const = default;
};

// Only collectionId is marked required; the remaining entries are marked as defaulted. The
// specialization sits next to its struct because C++ needs it declared before anything
// instantiates RecordTraits for that type.
template <>
struct RecordTraits<CollectionRunRequest> {
  static constexpr std::string_view expecting = "struct CollectionRunRequest";
  static constexpr auto fields =
      std::make_tuple(required_field("collectionId", &CollectionRunRequest::collection_id),
                      default_field("collectionName", &CollectionRunRequest::collection_name),
                      default_field("requests", &CollectionRunRequest::requests),
                      default_field("selectedRequestIds", &CollectionRunRequest::selected_request_ids),
                      default_field("envVariables", &CollectionRunRequest::env_variables),
                      default_field("delayMs", &CollectionRunRequest::delay_ms),
                      default_field("stopOnFailure", &CollectionRunRequest::stop_on_failure),
                      default_field("persistExtractedVars", &CollectionRunRequest::persist_extracted_vars));
};

// The status entry points to a std::optional member, so code that walks this table needs a case
// for optional values; write_entry_value in yaml_writer.hpp has no branch for them.
template <>
struct RecordTraits<CollectionRunProgress> {
  static constexpr std::string_view expecting = "struct CollectionRunProgress";
  static constexpr auto fields = std::make_tuple(
      field("runId", &CollectionRunProgress::run_id), field("stepIndex", &CollectionRunProgress::step_index),
      field("totalSteps", &CollectionRunProgress::total_steps),
      field("requestName", &CollectionRunProgress::request_name),
      field("passed", &CollectionRunProgress::passed), field("status", &CollectionRunProgress::status),
      field("durationMs", &CollectionRunProgress::duration_ms));
};

// Has the same need for optional handling, here for both status and error.
template <>
struct RecordTraits<CollectionRunStepResult> {
  static constexpr std::string_view expecting = "struct CollectionRunStepResult";
  static constexpr auto fields = std::make_tuple(
      field("stepIndex", &CollectionRunStepResult::step_index),
      field("requestId", &CollectionRunStepResult::request_id),
      field("requestName", &CollectionRunStepResult::request_name),
      field("method", &CollectionRunStepResult::method),
      field("resolvedUrl", &CollectionRunStepResult::resolved_url),
      field("status", &CollectionRunStepResult::status),
      field("statusText", &CollectionRunStepResult::status_text),
      field("durationMs", &CollectionRunStepResult::duration_ms),
      field("sizeBytes", &CollectionRunStepResult::size_bytes),
      field("passed", &CollectionRunStepResult::passed), field("error", &CollectionRunStepResult::error),
      field("assertions", &CollectionRunStepResult::assertions),
      field("extractedVars", &CollectionRunStepResult::extracted_vars),
      field("responsePreview", &CollectionRunStepResult::response_preview));
};

// The table nests: a walker that reaches steps goes on to the CollectionRunStepResult table for
// the elements, and from there to the assertion and extracted variable types. A change to those
// tables therefore changes the shape of a report too.
template <>
struct RecordTraits<CollectionRunReport> {
  static constexpr std::string_view expecting = "struct CollectionRunReport";
  static constexpr auto fields = std::make_tuple(
      field("runId", &CollectionRunReport::run_id),
      field("collectionId", &CollectionRunReport::collection_id),
      field("collectionName", &CollectionRunReport::collection_name),
      field("cancelled", &CollectionRunReport::cancelled),
      field("totalSteps", &CollectionRunReport::total_steps),
      field("executedSteps", &CollectionRunReport::executed_steps),
      field("passedSteps", &CollectionRunReport::passed_steps),
      field("failedSteps", &CollectionRunReport::failed_steps),
      field("totalAssertions", &CollectionRunReport::total_assertions),
      field("passedAssertions", &CollectionRunReport::passed_assertions),
      field("totalDurationMs", &CollectionRunReport::total_duration_ms),
      field("steps", &CollectionRunReport::steps), field("finalVars", &CollectionRunReport::final_vars),
      field("markdownReport", &CollectionRunReport::markdown_report),
      field("junitXml", &CollectionRunReport::junit_xml));
};

}  // namespace korvesta
