/*
 * Builds the sample records that fill a new workspace: one collection with two requests, and three
 * environment profiles. The requests refer to variables by name, and every profile defines those
 * same names, so the two records must be changed together.
 */
#include "workspace/starter_content.hpp"

namespace korvesta::workspace {

CollectionFile default_collection() {
  HttpRequestSpec health;
  health.id = "req-health";
  health.name = "Health Check";
  health.method = "GET";
  // "baseUrl" has to match a key set in the profiles, because an unknown reference stays in the
  // URL as written.
  health.url = "{{baseUrl}}/api/health";
  health.headers = {{"Accept", "application/json", true}};
  health.assertions = {{"a1", AssertionKind::StatusEquals, "", "200", true},
                       {"a2", AssertionKind::JsonFieldEquals, "status", "ok", true}};

  HttpRequestSpec create;
  create.id = "req-create-item";
  create.name = "Create Resource";
  create.method = "POST";
  create.url = "{{baseUrl}}/api/items";
  create.headers = {{"Content-Type", "application/json", true}};
  create.auth = AuthBearer{"{{apiToken}}"};
  create.body = BodyJson{"{\n  \"name\": \"trevalis-probe\",\n  \"active\": true\n}"};
  create.assertions = {{"a3", AssertionKind::DurationLt, "", "1000", true}};

  // Id and file name are both filled in, so save_collection keeps them instead of generating new
  // ones.
  return {"starter-api",
          "Starter API",
          "starter-api.yaml",
          "Git-friendly YAML collection for quick Korvesta verification.",
          {health, create}};
}

EnvironmentsFile default_environments() {
  const auto profile = [](const char* id, const char* name, const char* base_url, const char* token) {
    return EnvironmentProfile{
        id, name, {{"baseUrl", base_url, false, true}, {"apiToken", token, true, true}}};
  };
  // The leading "dev" repeats the id of the first profile.
  return {"dev",
          {profile("dev", "Dev", "http://127.0.0.1:9099", "kq-lab-sample-key"),
           profile("staging", "Staging", "https://staging.example.com", ""),
           profile("prod", "Prod", "https://api.example.com", "")}};
}

}  // namespace korvesta::workspace
