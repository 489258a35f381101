// Imports a large OpenAPI description written in YAML (about 5 MB, 2,000 operations) and,
// on the same text, runs libyaml's bare event parse: the floor of any YAML reader. Prints
// both times and their ratio (goal: within 3x).
#include <cstdio>
#include <string>

#include "workspace/import.hpp"
#include "yaml_floor.hpp"

namespace {

constexpr int kPaths = 1000;  // two operations each
constexpr int kRounds = 7;

std::string operation(const std::string& method, int index) {
  const std::string n = std::to_string(index);
  std::string out = "    " + method + ":\n";
  out += "      summary: " + method + " resource " + n + "\n";
  out += "      operationId: " + method + "Resource" + n + "\n";
  out += "      description: |\n        Reads or changes resource " + n + ".\n        Kept long on purpose.\n";
  out += "      tags: [resources, group" + std::to_string(index % 17) + "]\n";
  out += "      parameters:\n";
  for (int p = 0; p < 3; ++p) {
    out += "        - name: filter" + std::to_string(p) + "\n          in: query\n          required: false\n";
    out += "          description: \"Filter number " + std::to_string(p) + " of the listing\"\n";
    out += "          schema: {type: string, maxLength: 64}\n";
  }
  out += "        - $ref: '#/components/parameters/Trace'\n";
  if (method == "post") {
    out += "      requestBody:\n        required: true\n        content:\n          application/json:\n";
    out += "            schema: {$ref: '#/components/schemas/Resource'}\n";
  }
  out += "      responses:\n";
  for (const char* status : {"200", "404", "500"}) {
    out += "        " + std::string(status) + ":\n          description: Status " + status + " of resource " + n + "\n";
    out += "          content:\n            application/json:\n              schema:\n                type: object\n";
    out += "                properties:\n";
    for (int f = 0; f < 8; ++f) {
      out += "                  field" + std::to_string(f) + ": {type: " + (f % 2 ? "integer" : "string") +
             ", example: '" + std::to_string(index * 10 + f) + "'}\n";
    }
  }
  return out;
}

std::string large_document() {
  std::string doc =
      "openapi: 3.0.3\ninfo:\n  title: Large Bench API\n  version: 1.0.0\n"
      "servers:\n  - url: https://{region}.bench.test/v1\n    variables: {region: {default: eu}}\npaths:\n";
  for (int i = 0; i < kPaths; ++i) {
    doc += "  /resources" + std::to_string(i) + "/{id}:\n";
    doc += operation("get", i) + operation("post", i);
  }
  doc += "components:\n  parameters:\n    Trace: {name: X-Trace, in: header, schema: {type: string}}\n";
  doc += "  schemas:\n    Resource:\n      type: object\n      properties:\n        id: {type: string}\n";
  return doc;
}

}  // namespace

int main() {
  const std::string text = large_document();
  std::size_t requests = 0;
  std::size_t events = 0;
  const auto [import_ms, libyaml_ms] = korvesta::bench::best_ms_interleaved(
      kRounds, [&] { requests = korvesta::workspace::import_api_spec(text).requests.size(); },
      [&] { events = korvesta::bench::bare_event_parse(text); });
  std::printf("spec import: OpenAPI YAML of %.2f MB, %d paths (best of %d interleaved rounds)\n", text.size() / 1e6, kPaths, kRounds);
  std::printf("  import_api_spec               %9.2f ms  (%zu requests)\n", import_ms, requests);
  std::printf("  libyaml bare event parse      %9.2f ms  (%zu events)\n", libyaml_ms, events);
  std::printf("  ratio import / libyaml        %9.2fx  (goal: within 3x)\n", import_ms / libyaml_ms);
  return requests == 2u * kPaths ? 0 : 1;
}
