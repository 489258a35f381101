import type { AppSettings, CollectionFile, EnvironmentsFile, MockRule } from "../types";

export const VENDOR_DOMAIN = "trevalis.dev";
export const BUNDLE_IDENTIFIER = "dev.trevalis.korvesta";
export const APP_VERSION = "0.2.1";

export const UI_DEFAULT_SETTINGS: AppSettings = {
  theme: "light",
  locale: "zh-CN",
  workspacePath: "./korvesta-workspace",
  defaultTimeoutMs: 15000,
  followRedirects: true,
  proxyPort: 8899,
  mockPort: 9099,
  proxyExcludeHosts: [VENDOR_DOMAIN, "*.local"],
};

const JSON_HEADER = { key: "Content-Type", value: "application/json", enabled: true };

export const STARTER_COLLECTION: CollectionFile = {
  id: "starter-api",
  name: "Starter API",
  fileName: "starter-api.yaml",
  description: "Git-friendly YAML collection for quick Korvesta verification.",
  requests: [
    {
      id: "req-health",
      name: "Health Check",
      method: "GET",
      url: "{{baseUrl}}/api/health",
      params: [],
      headers: [{ key: "Accept", value: "application/json", enabled: true }],
      auth: { type: "none" },
      body: { mode: "none" },
      assertions: [
        { id: "a1", kind: "status_equals", target: "", expected: "200", enabled: true },
        { id: "a2", kind: "json_field_equals", target: "status", expected: "ok", enabled: true },
      ],
      extractors: [],
      timeoutMs: 15000,
      followRedirects: true,
    },
    {
      id: "req-create-item",
      name: "Create Resource",
      method: "POST",
      url: "{{baseUrl}}/api/items",
      params: [],
      headers: [JSON_HEADER],
      auth: { type: "bearer", token: "{{apiToken}}" },
      body: { mode: "json", content: '{\n  "name": "trevalis-probe",\n  "active": true\n}' },
      assertions: [{ id: "a3", kind: "duration_lt", target: "", expected: "1000", enabled: true }],
      extractors: [],
      timeoutMs: 15000,
      followRedirects: true,
    },
  ],
};

function profile(id: string, name: string, baseUrl: string, apiToken: string) {
  return {
    id,
    name,
    variables: [
      { key: "baseUrl", value: baseUrl, secret: false, enabled: true },
      { key: "apiToken", value: apiToken, secret: true, enabled: true },
    ],
  };
}

export const STARTER_ENVIRONMENTS: EnvironmentsFile = {
  activeId: "dev",
  profiles: [
    profile("dev", "Dev", "http://127.0.0.1:9099", "kq-lab-sample-key"),
    profile("staging", "Staging", "https://staging.example.com", ""),
    profile("prod", "Prod", "https://api.example.com", ""),
  ],
};

export const STARTER_MOCK_RULES: MockRule[] = [
  {
    id: "mock-health",
    name: "Health Check",
    method: "GET",
    path: "/api/health",
    matchPrefix: false,
    status: 200,
    delayMs: 0,
    headers: [JSON_HEADER],
    body: '{"status":"ok","service":"korvesta-mock","version":"0.2.1"}',
    enabled: true,
    hitCount: 0,
  },
  {
    id: "mock-items",
    name: "Create Resource",
    method: "POST",
    path: "/api/items",
    matchPrefix: true,
    status: 201,
    delayMs: 25,
    headers: [JSON_HEADER],
    body: '{"created":true,"id":"item-001","engine":"korvesta"}',
    enabled: true,
    hitCount: 0,
  },
];
