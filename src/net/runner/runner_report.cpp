#include "net/runner/runner_report.hpp"

#include <algorithm>

#include "util/utf8.hpp"

namespace korvesta::net {
namespace {

std::string seconds_text(std::uint64_t ms) {
  std::string fraction = std::to_string(ms % 1000);
  return std::to_string(ms / 1000) + "." + std::string(3 - fraction.size(), '0') + fraction;
}

std::string status_text(const CollectionRunStepResult& step) {
  return step.status ? std::to_string(*step.status) : "ERR";
}

std::uint64_t passed_count(const std::vector<AssertionResult>& assertions) {
  return static_cast<std::uint64_t>(
      std::count_if(assertions.begin(), assertions.end(), [](const AssertionResult& a) { return a.passed; }));
}

// A Markdown table cell: line breaks as "<br>" (a raw one ends the row), and with `pipes` each
// "|" as "\|".
std::string table_cell(std::string_view text, bool pipes) {
  std::string cell;
  cell.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      cell += "<br>";
      continue;
    }
    if (pipes && c == '|') cell += '\\';
    cell += c;
  }
  return cell;
}

std::string failure_message(const CollectionRunStepResult& step) {
  std::vector<std::string> parts;
  if (step.error) parts.push_back("Request error: " + *step.error);
  for (const AssertionResult& a : step.assertions) {
    if (a.passed) continue;
    parts.push_back(std::string(assertion_kind_name(a.kind)) + " [" + a.target + "] expected '" + a.expected +
                    "' actual '" + a.actual + "'");
  }
  if (parts.empty()) return "HTTP status " + status_text(step);
  std::string message = parts.front();
  for (std::size_t i = 1; i < parts.size(); ++i) message.append("; ").append(parts[i]);
  return message;
}

// A code point XML 1.0 allows in a document.
bool xml_allows(char32_t c) {
  if (c < 0x20) return c == '\t' || c == '\n' || c == '\r';
  return c != 0xFFFE && c != 0xFFFF;
}

char32_t decode(std::string_view bytes) {
  const auto b = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(bytes[i])); };
  switch (bytes.size()) {
    case 1:
      return b(0);
    case 2:
      return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3:
      return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default:
      return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  }
}

std::string escape(std::string_view text, bool in_attribute) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Step step = utf8_step(text, pos);
    const std::string_view unit = text.substr(pos, step.length);
    pos += step.length;
    if (!step.valid || !xml_allows(decode(unit))) {
      out += kReplacementCharacter;
      continue;
    }
    switch (unit.front()) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      case '\t':
        out += in_attribute ? "&#9;" : "\t";
        break;
      case '\n':
        out += in_attribute ? "&#10;" : "\n";
        break;
      case '\r':
        out += in_attribute ? "&#13;" : "\r";
        break;
      default:
        out += unit;
    }
  }
  return out;
}

}  // namespace

std::string xml_escape(std::string_view text) {
  return escape(text, false);
}

std::string xml_escape_attribute(std::string_view text) {
  return escape(text, true);
}

std::string format_markdown_report(std::string_view collection_name,
                                   const std::vector<CollectionRunStepResult>& steps,
                                   const RunTotals& totals) {
  const char* status = totals.cancelled ? "CANCELLED" : totals.failed_steps == 0 ? "PASS" : "FAIL";
  std::string out;
  out.append("# Korvesta Collection Run Report \u2014 ").append(collection_name).append("\n\n");
  out.append("- **Status**: `").append(status).append("`\n");
  out.append("- **Steps**: " + std::to_string(totals.passed_steps) + "/" +
             std::to_string(totals.total_steps) + " passed (" + std::to_string(totals.failed_steps) +
             " failed)\n");
  out.append("- **Assertions**: " + std::to_string(totals.passed_assertions) + "/" +
             std::to_string(totals.total_assertions) + " passed\n");
  out.append("- **Total Duration**: " + std::to_string(totals.total_duration_ms) + " ms\n\n");
  out.append("| # | Method | Name | Status | Latency | Assertions | Result |\n");
  out.append("|---|--------|------|--------|---------|------------|--------|\n");
  for (const auto& step : steps) {
    out.append("| " + std::to_string(step.step_index + 1) + " | `" + table_cell(step.method, false) + "` | " +
               table_cell(step.request_name, true) + " | `" + status_text(step) + "` | " +
               std::to_string(step.duration_ms) + " ms | " + std::to_string(passed_count(step.assertions)) +
               "/" + std::to_string(step.assertions.size()) + " | **" + (step.passed ? "PASS" : "FAIL") +
               "** |\n");
  }
  if (std::all_of(steps.begin(), steps.end(), [](const auto& s) { return s.passed; })) return out;

  out.append("\n## Failure Details\n\n");
  for (const auto& step : steps) {
    if (step.passed) continue;
    out.append("### " + std::to_string(step.step_index + 1) + ". " + step.request_name + " (" + step.method +
               ")\n");
    if (step.error) out.append("- Error: `" + *step.error + "`\n");
    for (const AssertionResult& a : step.assertions) {
      if (a.passed) continue;
      out.append("- Assertion `")
          .append(assertion_kind_name(a.kind))
          .append("` target `" + a.target + "` expected `" + a.expected + "` got `" + a.actual + "`\n");
    }
    out.append("\n");
  }
  return out;
}

std::string format_junit_xml(std::string_view collection_name, std::uint64_t failed_steps,
                             std::uint64_t total_duration_ms,
                             const std::vector<CollectionRunStepResult>& steps,
                             std::span<const HttpRequestSpec> not_run) {
  const std::string name = xml_escape_attribute(collection_name);
  const std::string seconds = seconds_text(total_duration_ms);
  const std::string counts = "tests=\"" + std::to_string(steps.size() + not_run.size()) + "\" failures=\"" +
                             std::to_string(failed_steps) + "\" skipped=\"" + std::to_string(not_run.size()) +
                             "\" time=\"" + seconds + "\">\n";
  const auto case_start = [&](std::string_view method, std::string_view request_name, std::uint64_t ms) {
    return "    <testcase classname=\"" + name + "\" name=\"" +
           xml_escape_attribute(std::string(method) + " " + std::string(request_name)) + "\" time=\"" +
           seconds_text(ms) + "\"";
  };
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out.append("<testsuites name=\"Korvesta\" " + counts);
  out.append("  <testsuite name=\"" + name + "\" " + counts);
  for (const auto& step : steps) {
    out.append(case_start(step.method, step.request_name, step.duration_ms));
    if (step.passed) {
      out.append(" />\n");
      continue;
    }
    const std::string message = failure_message(step);
    out.append(">\n      <failure message=\"" + xml_escape_attribute(message) + "\">" + xml_escape(message) +
               "</failure>\n    </testcase>\n");
  }
  for (const HttpRequestSpec& request : not_run) {
    out.append(case_start(request.method, request.name, 0) + ">\n      <skipped/>\n    </testcase>\n");
  }
  out.append("  </testsuite>\n</testsuites>\n");
  return out;
}

}  // namespace korvesta::net
