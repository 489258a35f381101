// Imports one generated OpenAPI description of 100,000 operations written as JSON and, the
// same document, written as YAML. Prints both times and their ratio (goal: JSON within 2x of
// YAML, which a reading that grows faster than the text misses by far).
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "models_ext/yaml_json.hpp"
#include "workspace/import.hpp"
#include "yaml_floor.hpp"

namespace {

using nlohmann::json;

constexpr int kPaths = 50'000;  // two operations each
constexpr int kRounds = 3;

json operation(const std::string& method, int index) {
  const std::string n = std::to_string(index);
  json parameters = json::array();
  for (int p = 0; p < 2; ++p) {
    parameters.push_back(
        {{"name", "filter" + std::to_string(p)}, {"in", "query"}, {"schema", {{"type", "string"}}}});
  }
  json out = {{"summary", method + " resource " + n},
              {"operationId", method + "Resource" + n},
              {"tags", {"resources"}},
              {"parameters", std::move(parameters)},
              {"responses", {{"200", {{"description", "Resource " + n}}}}}};
  if (method == "post") {
    out["requestBody"] = {{"content", {{"application/json", {{"schema", {{"type", "object"}}}}}}}};
  }
  return out;
}

json large_document() {
  json paths = json::object();
  for (int i = 0; i < kPaths; ++i) {
    paths["/resources" + std::to_string(i) + "/{id}"] = {{"get", operation("get", i)},
                                                         {"post", operation("post", i)}};
  }
  return {{"openapi", "3.0.3"},
          {"info", {{"title", "Large Bench API"}, {"version", "1.0.0"}}},
          {"servers", {{{"url", "https://api.bench.test/v1"}}}},
          {"paths", std::move(paths)}};
}

}  // namespace

int main() {
  const json document = large_document();
  const std::string as_json = document.dump();
  const std::string as_yaml = korvesta::write_yaml_value(document);
  std::size_t json_requests = 0;
  std::size_t yaml_requests = 0;
  const auto [json_ms, yaml_ms] = korvesta::bench::best_ms_interleaved(
      kRounds, [&] { json_requests = korvesta::workspace::import_api_spec(as_json).requests.size(); },
      [&] { yaml_requests = korvesta::workspace::import_api_spec(as_yaml).requests.size(); });
  std::printf(
      "spec import: one OpenAPI document of %d operations as JSON (%.2f MB) and as YAML (%.2f MB), best of "
      "%d\n",
      2 * kPaths, as_json.size() / 1e6, as_yaml.size() / 1e6, kRounds);
  std::printf("  import_api_spec of the JSON   %9.2f ms  (%zu requests)\n", json_ms, json_requests);
  std::printf("  import_api_spec of the YAML   %9.2f ms  (%zu requests)\n", yaml_ms, yaml_requests);
  std::printf("  ratio JSON / YAML             %9.2fx  (goal: within 2x)\n", json_ms / yaml_ms);
  return json_requests == 2u * kPaths && yaml_requests == json_requests ? 0 : 1;
}
