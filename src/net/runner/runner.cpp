#include "net/runner/runner.hpp"

#include <algorithm>
#include <memory>
#include <unordered_set>

#include "error/korvesta_error.hpp"
#include "net/http/request_execute.hpp"
#include "net/runner/collection_runner.hpp"
#include "net/runner/runner_report.hpp"
#include "util/cancel_delay.hpp"
#include "util/random_uuid.hpp"
#include "util/unicode_space.hpp"
#include "util/utf8.hpp"
#include "workspace/env.hpp"
#include "workspace/interpolation.hpp"

namespace korvesta::net {

std::optional<CollectionFile> find_collection(std::vector<CollectionFile> collections, std::string_view key) {
  for (auto& collection : collections) {
    if (collection.id == key || collection.file_name == key) return std::move(collection);
  }
  return std::nullopt;
}

std::string truncate_chars(std::string_view text, std::size_t count) {
  std::size_t pos = 0;
  for (std::size_t chars = 0; chars < count && pos < text.size(); ++chars) pos += utf8_step(text, pos).length;
  if (pos >= text.size()) return std::string(text);
  return std::string(text.substr(0, pos)) + "...";
}

void upsert_env_var(std::vector<EnvVariable>& variables, std::string_view key, std::string value,
                    bool secret) {
  const std::string_view name = trim_unicode_space(key);
  auto found = std::find_if(variables.begin(), variables.end(),
                            [&](const EnvVariable& v) { return trim_unicode_space(v.key) == name; });
  if (found == variables.end()) {
    variables.push_back({std::string(name), std::move(value), secret, true});
    return;
  }
  found->value = std::move(value);
  found->enabled = true;
  found->secret = found->secret || secret;
}

namespace {

using boost::asio::awaitable;
using Clock = std::chrono::steady_clock;

std::uint64_t elapsed_ms(Clock::time_point since) {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

std::vector<HttpRequestSpec> select_requests(std::vector<HttpRequestSpec> requests,
                                             const std::vector<std::string>& selected_ids) {
  if (selected_ids.empty()) return requests;
  const std::unordered_set<std::string_view> wanted(selected_ids.begin(), selected_ids.end());
  std::erase_if(requests, [&](const HttpRequestSpec& r) { return !wanted.contains(r.id); });
  return requests;
}

// The secret variables whose values a step's texts must not show.
void add_secrets(std::vector<EnvVariable>& secrets, const std::vector<EnvVariable>& variables) {
  for (const auto& v : variables) {
    if (v.secret && v.enabled && !v.value.empty()) secrets.push_back(v);
  }
}

// Unregisters the run however its coroutine ends.
struct Registration {
  CollectionRunner& registry;
  std::string run_id;
  ~Registration() { registry.unregister_run(run_id); }
};

void fill_from_response(CollectionRunStepResult& step, HttpResponseData response,
                        std::vector<EnvVariable>& variables, std::vector<EnvVariable> mask) {
  for (const auto& extracted : response.extracted_vars) {
    // A blank target would store a variable without a name.
    if (!extracted.matched || !extracted.value || trim_unicode_space(extracted.target_var).empty()) continue;
    upsert_env_var(variables, extracted.target_var, *extracted.value, extracted.secret);
  }
  // Secrets the request was sent with stay masked even after an extractor replaced them.
  add_secrets(mask, variables);
  const auto redact = [&](std::string_view text) { return workspace::redact_secrets_in_text(text, mask); };

  step.passed = response.assertions.empty()
                    ? response.status < 400
                    : std::all_of(response.assertions.begin(), response.assertions.end(),
                                  [](const AssertionResult& a) { return a.passed; });
  step.resolved_url = redact(response.final_url);
  step.status = response.status;
  step.status_text = std::move(response.status_text);
  step.duration_ms = response.duration_ms;
  step.size_bytes = response.size_bytes;
  step.assertions = std::move(response.assertions);
  for (auto& assertion : step.assertions) assertion.actual = redact(assertion.actual);
  step.extracted_vars = std::move(response.extracted_vars);
  for (auto& extracted : step.extracted_vars) {
    if (!extracted.value) continue;
    extracted.value = extracted.secret ? std::string(workspace::kSecretMask) : redact(*extracted.value);
  }
  // Masked before the cut, so a secret across the cut shows none of its characters.
  step.response_preview = truncate_chars(redact(response.body), kResponsePreviewChars);
}

void fill_from_failure(CollectionRunStepResult& step, const HttpRequestSpec& request,
                       const KorvestaError& error, const std::vector<EnvVariable>& variables,
                       Clock::time_point started) {
  step.duration_ms = elapsed_ms(started);
  step.resolved_url =
      workspace::redact_secrets_in_text(workspace::interpolate_text(request.url, variables), variables);
  step.error = workspace::redact_secrets_in_text(error.message(), variables);
  step.passed = false;
}

CollectionRunReport finish_report(std::string run_id, std::string collection_id, std::string collection_name,
                                  bool cancelled, std::uint64_t duration_ms,
                                  const std::vector<HttpRequestSpec>& requests,
                                  std::vector<CollectionRunStepResult> steps,
                                  std::vector<EnvVariable> variables) {
  CollectionRunReport report;
  report.run_id = std::move(run_id);
  report.collection_id = std::move(collection_id);
  report.collection_name = std::move(collection_name);
  report.cancelled = cancelled;
  report.total_steps = requests.size();
  report.executed_steps = steps.size();
  for (const auto& step : steps) {
    if (step.passed) ++report.passed_steps;
    report.total_assertions += step.assertions.size();
    report.passed_assertions += static_cast<std::uint64_t>(std::count_if(
        step.assertions.begin(), step.assertions.end(), [](const AssertionResult& a) { return a.passed; }));
  }
  report.failed_steps = report.executed_steps - report.passed_steps;
  report.total_duration_ms = duration_ms;
  const RunTotals totals{report.total_steps,      report.passed_steps,      report.failed_steps,
                         report.total_assertions, report.passed_assertions, report.total_duration_ms,
                         report.cancelled};
  report.markdown_report = format_markdown_report(report.collection_name, steps, totals);
  report.junit_xml = format_junit_xml(report.collection_name, report.failed_steps, report.total_duration_ms,
                                      steps, std::span(requests).subspan(steps.size()));
  report.steps = std::move(steps);
  report.final_vars = std::move(variables);
  return report;
}

}  // namespace
}  // namespace korvesta::net

namespace korvesta {

boost::asio::awaitable<CollectionRunReport> CollectionRunner::run(net::ProgressSink progress,
                                                                  CollectionRunRequest plan,
                                                                  net::RunHooks hooks) {
  using net::Clock;
  std::vector<HttpRequestSpec> requests =
      net::select_requests(std::move(plan.requests), plan.selected_request_ids);
  if (requests.empty()) throw KorvestaError::invalid_input("no requests selected to run");
  const net::StepExecutor execute =
      hooks.execute ? std::move(hooks.execute) : net::StepExecutor(net::execute_request);
  const net::StepSleep sleep = std::move(hooks.sleep);  // none: a timer that a cancel cuts short

  net::Registration registration{*this, new_uuid_v4()};
  const CancelFlag cancelled = register_run(registration.run_id);

  std::string collection_name =
      trim_unicode_space(plan.collection_name).empty() ? plan.collection_id : plan.collection_name;
  const std::uint64_t total_steps = requests.size();
  const auto delay = std::chrono::milliseconds(std::min(plan.delay_ms, net::kMaxRunDelayMs));
  std::vector<EnvVariable> variables = std::move(plan.env_variables);
  std::vector<CollectionRunStepResult> steps;
  steps.reserve(requests.size());
  const auto run_started = Clock::now();

  for (std::size_t index = 0; index < requests.size(); ++index) {
    if (cancelled->load()) break;
    const HttpRequestSpec& request = requests[index];
    CollectionRunStepResult step;
    step.step_index = index;
    step.request_id = request.id;
    step.request_name = request.name;
    step.method = request.method;
    std::vector<EnvVariable> sent_secrets;
    net::add_secrets(sent_secrets, variables);
    const auto step_started = Clock::now();
    std::optional<HttpResponseData> response;
    std::optional<KorvestaError> failure;
    try {
      response = co_await execute(request, variables);
    } catch (const KorvestaError& error) {
      failure = error;
    }
    if (response) {
      net::fill_from_response(step, std::move(*response), variables, std::move(sent_secrets));
    } else {
      net::fill_from_failure(step, request, *failure, variables, step_started);
    }

    if (progress) {
      progress(CollectionRunProgress{registration.run_id, step.step_index, total_steps, step.request_name,
                                     step.passed, step.status, step.duration_ms});
    }
    const bool stop = !step.passed && plan.stop_on_failure;
    steps.push_back(std::move(step));
    if (stop) break;
    if (delay.count() > 0 && index + 1 < requests.size() && !cancelled->load()) {
      auto pause = sleep ? sleep(delay) : delay_unless_cancelled(delay, cancelled);
      co_await std::move(pause);
    }
  }

  const std::uint64_t duration_ms = net::elapsed_ms(run_started);
  std::string run_id = registration.run_id;
  unregister_run(run_id);
  co_return net::finish_report(std::move(run_id), std::move(plan.collection_id), std::move(collection_name),
                               cancelled->load(), duration_ms, requests, std::move(steps),
                               std::move(variables));
}

}  // namespace korvesta
