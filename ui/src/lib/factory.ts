import type { AssertionRule, AuthConfig, BodyConfig, HttpRequestSpec, KeyValueItem, ResponseExtractor } from "../types";
import { randomChars, timeId } from "./random";

export const DEFAULT_TIMEOUT_MS = 15000;

export function newRequestSpec(name = "New Request"): HttpRequestSpec {
  return {
    id: timeId("req-"),
    name,
    method: "GET",
    url: "{{baseUrl}}/api/health",
    params: [],
    headers: [{ key: "Accept", value: "application/json", enabled: true }],
    auth: { type: "none" },
    body: { mode: "none" },
    assertions: [],
    extractors: [],
    timeoutMs: DEFAULT_TIMEOUT_MS,
    followRedirects: true,
  };
}

export function suggestVarName(expression: string): string {
  const names = expression.match(/[A-Za-z_][A-Za-z0-9_]*/g);
  return names ? names[names.length - 1] : "extracted_val";
}

const BASE36 = "abcdefghijklmnopqrstuvwxyz0123456789";

export const newKeyValue = (): KeyValueItem => ({ key: "", value: "", enabled: true });

export const newAssertion = (): AssertionRule => ({
  id: `a-${Date.now()}`,
  kind: "status_equals",
  target: "",
  expected: "200",
  enabled: true,
});

const extractorId = () => `ext-${Date.now()}-${randomChars(BASE36, 3)}`;

export const newExtractor = (): ResponseExtractor => ({
  id: extractorId(),
  enabled: true,
  name: "",
  source: "json_path",
  expression: "$.data.token",
  targetVar: "auth_token",
  secret: false,
});

// The extractor the inspector's "+ Extract Var" adds for a filter.
export const extractorFromFilter = (expression: string, name: string): ResponseExtractor => ({
  id: extractorId(),
  enabled: true,
  name,
  source: "json_path",
  expression,
  targetVar: name,
  secret: false,
});

export const NEW_AUTH: Record<AuthConfig["type"], () => AuthConfig> = {
  none: () => ({ type: "none" }),
  bearer: () => ({ type: "bearer", token: "" }),
  basic: () => ({ type: "basic", username: "", password: "" }),
  api_key: () => ({ type: "api_key", key: "X-API-Key", value: "", in_location: "header" }),
};

export const NEW_BODY: Record<"none" | "json" | "raw" | "form", () => BodyConfig> = {
  none: () => ({ mode: "none" }),
  json: () => ({ mode: "json", content: "{\n  \n}" }),
  raw: () => ({ mode: "raw", content: "", content_type: "text/plain" }),
  form: () => ({ mode: "form", fields: [] }),
};
