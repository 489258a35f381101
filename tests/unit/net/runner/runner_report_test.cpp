#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/runner/runner_report.hpp"
#include "support/temp_folder.hpp"

namespace korvesta::net {
namespace {

AssertionResult assertion(AssertionKind kind, std::string expected, std::string actual, bool passed,
                          std::string target = "") {
  return {"a", kind, std::move(target), std::move(expected), std::move(actual), passed};
}

CollectionRunStepResult step(std::uint64_t index, std::string name, std::optional<std::uint16_t> status,
                             bool passed, std::uint64_t duration_ms = 5) {
  CollectionRunStepResult s;
  s.step_index = index;
  s.request_id = "r" + std::to_string(index);
  s.request_name = std::move(name);
  s.method = "GET";
  s.status = status;
  s.duration_ms = duration_ms;
  s.passed = passed;
  return s;
}

RunTotals totals_of(const std::vector<CollectionRunStepResult>& steps, std::uint64_t total_steps,
                    bool cancelled, std::uint64_t duration_ms) {
  RunTotals totals{.total_steps = total_steps, .total_duration_ms = duration_ms, .cancelled = cancelled};
  for (const auto& s : steps) {
    totals.passed_steps += s.passed ? 1 : 0;
    totals.total_assertions += s.assertions.size();
    for (const auto& a : s.assertions) totals.passed_assertions += a.passed ? 1 : 0;
  }
  totals.failed_steps = steps.size() - totals.passed_steps;
  return totals;
}

HttpRequestSpec not_run(std::string method, std::string name) {
  HttpRequestSpec r;
  r.method = std::move(method);
  r.name = std::move(name);
  return r;
}

struct ReportCase {
  const char* what;
  std::string collection;
  std::vector<CollectionRunStepResult> steps;
  std::vector<HttpRequestSpec> not_run;  // selected but never run
  bool cancelled;
  std::uint64_t duration_ms;
  std::string markdown;
  std::string junit;
};

std::vector<ReportCase> report_cases() {
  auto passing = step(0, "Health", 200, true, 5);
  passing.assertions = {assertion(AssertionKind::StatusEquals, "200", "200", true)};

  auto piped = step(0, "a|b", 404, false, 12);
  auto errored = step(1, "Create", std::nullopt, false, 3);
  errored.method = "POST";
  errored.error = "HTTP error: connection refused";

  auto two_failed = step(0, "Items", 404, false, 7);
  two_failed.assertions = {assertion(AssertionKind::StatusEquals, "200", "404", false),
                           assertion(AssertionKind::HeaderExists, "", "present", true, "x-id"),
                           assertion(AssertionKind::BodyContains, "ok", "not found", false)};

  const std::string md_head =
      "| # | Method | Name | Status | Latency | Assertions | Result |\n"
      "|---|--------|------|--------|---------|------------|--------|\n";
  const std::string xml_decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  return {
      {"a passing run",
       "Smoke",
       {passing},
       {},
       false,
       5,
       "# Korvesta Collection Run Report \u2014 Smoke\n\n- **Status**: `PASS`\n- **Steps**: 1/1 passed (0 "
       "failed)\n"
       "- **Assertions**: 1/1 passed\n- **Total Duration**: 5 ms\n\n" +
           md_head + "| 1 | `GET` | Health | `200` | 5 ms | 1/1 | **PASS** |\n",
       xml_decl + "<testsuites name=\"Korvesta\" tests=\"1\" failures=\"0\" skipped=\"0\" time=\"0.005\">\n"
                  "  <testsuite name=\"Smoke\" tests=\"1\" failures=\"0\" skipped=\"0\" time=\"0.005\">\n"
                  "    <testcase classname=\"Smoke\" name=\"GET Health\" time=\"0.005\" />\n"
                  "  </testsuite>\n</testsuites>\n"},
      {"stopped after 2 of 5: a|b, a 404 without assertions and a request error",
       "A & B <test>",
       {piped, errored},
       {not_run("GET", "Three"), not_run("PUT", "Four & <5>"), not_run("GET", "Five")},
       false,
       1234567,
       "# Korvesta Collection Run Report \u2014 A & B <test>\n\n- **Status**: `FAIL`\n"
       "- **Steps**: 0/5 passed (2 failed)\n- **Assertions**: 0/0 passed\n- **Total Duration**: 1234567 "
       "ms\n\n" +
           md_head +
           "| 1 | `GET` | a\\|b | `404` | 12 ms | 0/0 | **FAIL** |\n"
           "| 2 | `POST` | Create | `ERR` | 3 ms | 0/0 | **FAIL** |\n"
           "\n## Failure Details\n\n"
           "### 1. a|b (GET)\n\n"
           "### 2. Create (POST)\n- Error: `HTTP error: connection refused`\n\n",
       xml_decl +
           "<testsuites name=\"Korvesta\" tests=\"5\" failures=\"2\" skipped=\"3\" time=\"1234.567\">\n"
           "  <testsuite name=\"A &amp; B &lt;test&gt;\" tests=\"5\" failures=\"2\" skipped=\"3\" "
           "time=\"1234.567\">\n"
           "    <testcase classname=\"A &amp; B &lt;test&gt;\" name=\"GET a|b\" time=\"0.012\">\n"
           "      <failure message=\"HTTP status 404\">HTTP status 404</failure>\n"
           "    </testcase>\n"
           "    <testcase classname=\"A &amp; B &lt;test&gt;\" name=\"POST Create\" time=\"0.003\">\n"
           "      <failure message=\"Request error: HTTP error: connection refused\">Request error: HTTP "
           "error: connection refused</failure>\n"
           "    </testcase>\n"
           "    <testcase classname=\"A &amp; B &lt;test&gt;\" name=\"GET Three\" time=\"0.000\">\n"
           "      <skipped/>\n"
           "    </testcase>\n"
           "    <testcase classname=\"A &amp; B &lt;test&gt;\" name=\"PUT Four &amp; &lt;5&gt;\" "
           "time=\"0.000\">\n"
           "      <skipped/>\n"
           "    </testcase>\n"
           "    <testcase classname=\"A &amp; B &lt;test&gt;\" name=\"GET Five\" time=\"0.000\">\n"
           "      <skipped/>\n"
           "    </testcase>\n"
           "  </testsuite>\n</testsuites>\n"},
      {"a cancelled run with two failed assertions in one step",
       "It's \"q\"",
       {two_failed},
       {not_run("GET", "Next"), not_run("GET", "Last")},
       true,
       60000,
       "# Korvesta Collection Run Report \u2014 It's \"q\"\n\n- **Status**: `CANCELLED`\n"
       "- **Steps**: 0/3 passed (1 failed)\n- **Assertions**: 1/3 passed\n- **Total Duration**: 60000 "
       "ms\n\n" +
           md_head +
           "| 1 | `GET` | Items | `404` | 7 ms | 1/3 | **FAIL** |\n"
           "\n## Failure Details\n\n"
           "### 1. Items (GET)\n"
           "- Assertion `StatusEquals` target `` expected `200` got `404`\n"
           "- Assertion `BodyContains` target `` expected `ok` got `not found`\n\n",
       xml_decl +
           "<testsuites name=\"Korvesta\" tests=\"3\" failures=\"1\" skipped=\"2\" time=\"60.000\">\n"
           "  <testsuite name=\"It&apos;s &quot;q&quot;\" tests=\"3\" failures=\"1\" skipped=\"2\" "
           "time=\"60.000\">\n"
           "    <testcase classname=\"It&apos;s &quot;q&quot;\" name=\"GET Items\" time=\"0.007\">\n"
           "      <failure message=\"StatusEquals [] expected &apos;200&apos; actual &apos;404&apos;; "
           "BodyContains [] expected &apos;ok&apos; actual &apos;not found&apos;\">StatusEquals [] expected "
           "&apos;200&apos; actual &apos;404&apos;; BodyContains [] expected &apos;ok&apos; actual "
           "&apos;not found&apos;</failure>\n"
           "    </testcase>\n"
           "    <testcase classname=\"It&apos;s &quot;q&quot;\" name=\"GET Next\" time=\"0.000\">\n"
           "      <skipped/>\n"
           "    </testcase>\n"
           "    <testcase classname=\"It&apos;s &quot;q&quot;\" name=\"GET Last\" time=\"0.000\">\n"
           "      <skipped/>\n"
           "    </testcase>\n"
           "  </testsuite>\n</testsuites>\n"},
      {"no steps at all",
       "",
       {},
       {},
       false,
       0,
       "# Korvesta Collection Run Report \u2014 \n\n- **Status**: `PASS`\n- **Steps**: 0/0 passed (0 "
       "failed)\n"
       "- **Assertions**: 0/0 passed\n- **Total Duration**: 0 ms\n\n" +
           md_head,
       xml_decl + "<testsuites name=\"Korvesta\" tests=\"0\" failures=\"0\" skipped=\"0\" time=\"0.000\">\n"
                  "  <testsuite name=\"\" tests=\"0\" failures=\"0\" skipped=\"0\" time=\"0.000\">\n"
                  "  </testsuite>\n</testsuites>\n"},
  };
}

TEST(RunReports, GoldenMarkdownAndJunit) {
  for (const auto& c : report_cases()) {
    SCOPED_TRACE(c.what);
    const RunTotals totals =
        totals_of(c.steps, c.steps.size() + c.not_run.size(), c.cancelled, c.duration_ms);
    EXPECT_EQ(format_markdown_report(c.collection, c.steps, totals), c.markdown);
    EXPECT_EQ(format_junit_xml(c.collection, totals.failed_steps, c.duration_ms, c.steps, c.not_run),
              c.junit);
  }
}

TEST(RunReports, XmlEscapeKeepsXmlWellFormed) {
  struct Case {
    std::string in, text, attribute;
  };
  const std::vector<Case> cases = {
      {"plain caf\xC3\xA9 \xF0\x9F\x9A\x80", "plain caf\xC3\xA9 \xF0\x9F\x9A\x80",
       "plain caf\xC3\xA9 \xF0\x9F\x9A\x80"},
      {"<a href='x'>&\"</a>", "&lt;a href=&apos;x&apos;&gt;&amp;&quot;&lt;/a&gt;",
       "&lt;a href=&apos;x&apos;&gt;&amp;&quot;&lt;/a&gt;"},
      {"tab\tlf\ncr\r", "tab\tlf\ncr\r", "tab&#9;lf&#10;cr&#13;"},
      {std::string("esc\x1b nul") + '\0' + "!", "esc\xEF\xBF\xBD nul\xEF\xBF\xBD!",
       "esc\xEF\xBF\xBD nul\xEF\xBF\xBD!"},
      {"lone \xED\xA0\x80 surrogate", "lone \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD surrogate",
       "lone \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD surrogate"},
      {"nonchar \xEF\xBF\xBE\xEF\xBF\xBF", "nonchar \xEF\xBF\xBD\xEF\xBF\xBD",
       "nonchar \xEF\xBF\xBD\xEF\xBF\xBD"},
      {"cut \xE2\x82", "cut \xEF\xBF\xBD", "cut \xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(xml_escape(c.in), c.text);
    EXPECT_EQ(xml_escape_attribute(c.in), c.attribute);
  }
}

// A line break inside a cell would end the table row.
TEST(RunReports, MarkdownTableCellsWriteLineBreaksAsBr) {
  const struct {
    std::string method, name, row;
  } cases[] = {
      {"GET", "two\nlines", "| 1 | `GET` | two<br>lines | `200` | 5 ms | 0/0 | **PASS** |\n"},
      {"GET", "crlf\r\nand cr\rend\n",
       "| 1 | `GET` | crlf<br>and cr<br>end<br> | `200` | 5 ms | 0/0 | **PASS** |\n"},
      {"GET", "\n\n|", "| 1 | `GET` | <br><br>\\| | `200` | 5 ms | 0/0 | **PASS** |\n"},
      {"PO\nST", "n", "| 1 | `PO<br>ST` | n | `200` | 5 ms | 0/0 | **PASS** |\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = step(0, c.name, 200, true);
    s.method = c.method;
    const std::string markdown = format_markdown_report("C", {s}, totals_of({s}, 1, false, 5));
    EXPECT_TRUE(markdown.ends_with("|--------|\n" + c.row)) << markdown;
  }
}

// Names and messages full of what XML cannot hold still give a document a real parser reads,
// with the names and messages as the attributes' values.
TEST(RunReports, JunitParsesWithAnXmlParser) {
  auto failed = step(0, "req\x1b[31m \xED\xA0\x80 <x>\tand\nmore", std::nullopt, false);
  failed.error = "bad\x01 \xEF\xBF\xBF end\r\n";
  const std::vector<HttpRequestSpec> left = {not_run("GET", "never <run>\n")};
  const std::string xml =
      format_junit_xml("Suite \x1b & \xED\xB0\x80", 1, 1, {failed, step(1, "ok", 200, true)}, left);
  testing::TempFolder folder;
  const auto path = folder.path() / "report.xml";
  std::ofstream(path, std::ios::binary) << xml;
  const std::string script =
      "import sys, xml.etree.ElementTree as E\n"
      "r = E.parse(sys.argv[1]).getroot()\n"
      "s = r.find('testsuite'); c = s.findall('testcase')\n"
      "assert s.get('name') == 'Suite \\ufffd & \\ufffd\\ufffd\\ufffd', repr(s.get('name'))\n"
      "assert c[0].get('name') == 'GET req\\ufffd[31m \\ufffd\\ufffd\\ufffd <x>\\tand\\nmore', "
      "repr(c[0].get('name'))\n"
      "m = c[0].find('failure')\n"
      "assert m.get('message') == 'Request error: bad\\ufffd \\ufffd end\\r\\n', repr(m.get('message'))\n"
      "assert m.text == 'Request error: bad\\ufffd \\ufffd end\\n', repr(m.text)\n"
      "assert len(c) == 3 and c[1].find('failure') is None\n"
      "assert c[2].get('name') == 'GET never <run>\\n' and c[2].find('skipped') is not None\n"
      "assert [(e.get('tests'), e.get('failures'), e.get('skipped')) for e in (r, s)] == [('3', '1', '1')] * "
      "2\n";
  const auto script_path = folder.path() / "check.py";
  std::ofstream(script_path) << script;
  const std::string command = "python3 " + script_path.string() + " " + path.string();
  EXPECT_EQ(std::system(command.c_str()), 0) << xml;
}

}  // namespace
}  // namespace korvesta::net
