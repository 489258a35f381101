// Wire records exchanged with the core (camelCase keys; tagged-union fields snake_case).

export interface KeyValueItem {
  key: string;
  value: string;
  enabled: boolean;
}

export type AuthConfig =
  | { type: "none" }
  | { type: "bearer"; token: string }
  | { type: "basic"; username: string; password: string }
  | { type: "api_key"; key: string; value: string; in_location: string };

export type BodyConfig =
  | { mode: "none" }
  | { mode: "json"; content: string }
  | { mode: "raw"; content: string; content_type: string }
  | { mode: "form"; fields: KeyValueItem[] }
  | { mode: "graphql"; query: string; variables: string };

export type AssertionKind =
  | "status_equals"
  | "duration_lt"
  | "body_contains"
  | "header_exists"
  | "json_field_equals";

export interface AssertionRule {
  id: string;
  kind: AssertionKind;
  target: string;
  expected: string;
  enabled: boolean;
}

export type ExtractorSource = "json_path" | "header" | "regex";

export interface ResponseExtractor {
  id: string;
  enabled: boolean;
  name: string;
  source: ExtractorSource;
  expression: string;
  targetVar: string;
  secret: boolean;
}

export interface HttpRequestSpec {
  id: string;
  name: string;
  method: string;
  url: string;
  params: KeyValueItem[];
  headers: KeyValueItem[];
  auth: AuthConfig;
  body: BodyConfig;
  assertions: AssertionRule[];
  extractors: ResponseExtractor[];
  timeoutMs: number;
  followRedirects: boolean;
}

export interface EnvVariable {
  key: string;
  value: string;
  secret: boolean;
  enabled: boolean;
}

export interface EnvironmentProfile {
  id: string;
  name: string;
  variables: EnvVariable[];
}

export interface EnvironmentsFile {
  activeId: string;
  profiles: EnvironmentProfile[];
}

export interface CollectionFile {
  id: string;
  name: string;
  fileName: string;
  description: string;
  requests: HttpRequestSpec[];
}

export interface AssertionResult {
  ruleId: string;
  kind: AssertionKind;
  target: string;
  expected: string;
  actual: string;
  passed: boolean;
}

export interface ExtractedVarResult {
  extractorId: string;
  name: string;
  targetVar: string;
  source: ExtractorSource;
  expression: string;
  value: string | null;
  secret: boolean;
  matched: boolean;
  error: string | null;
}

export interface HttpResponseData {
  status: number;
  statusText: string;
  durationMs: number;
  sizeBytes: number;
  headers: KeyValueItem[];
  body: string;
  contentType: string;
  finalUrl: string;
  assertions: AssertionResult[];
  extractedVars: ExtractedVarResult[];
  truncated: boolean;
}

export interface HistoryEntry {
  id: string;
  timestampMs: number;
  method: string;
  url: string;
  status: number;
  durationMs: number;
  sizeBytes: number;
  request: HttpRequestSpec;
}

export interface StreamFrame {
  id: string;
  sessionId: string;
  protocol: "sse" | "ws";
  direction: "in" | "out" | "sys";
  eventType: string;
  payload: string;
  timestampMs: number;
}

export interface MockRule {
  id: string;
  name: string;
  method: string;
  path: string;
  matchPrefix: boolean;
  status: number;
  delayMs: number;
  headers: KeyValueItem[];
  body: string;
  enabled: boolean;
  hitCount: number;
}

export interface MockServerStatus {
  running: boolean;
  port: number;
  rules: MockRule[];
}

export interface MockHitPayload {
  ruleId: string;
  hitCount: number;
}

export interface ProxyTrafficEntry {
  id: string;
  timestampMs: number;
  method: string;
  url: string;
  status: number;
  durationMs: number;
  requestHeaders: KeyValueItem[];
  responseHeaders: KeyValueItem[];
  requestBodyPreview: string;
  responseBodyPreview: string;
  sizeBytes: number;
}

export interface ProxyStatus {
  running: boolean;
  port: number;
  capturedCount: number;
}

export interface CollectionRunRequest {
  collectionId: string;
  collectionName: string;
  requests: HttpRequestSpec[];
  selectedRequestIds: string[];
  envVariables: EnvVariable[];
  delayMs: number;
  stopOnFailure: boolean;
  persistExtractedVars: boolean;
}

export interface CollectionRunProgress {
  runId: string;
  stepIndex: number;
  totalSteps: number;
  requestName: string;
  passed: boolean;
  status: number | null;
  durationMs: number;
}

export interface CollectionRunStepResult {
  stepIndex: number;
  requestId: string;
  requestName: string;
  method: string;
  resolvedUrl: string;
  status: number | null;
  statusText: string;
  durationMs: number;
  sizeBytes: number;
  passed: boolean;
  error: string | null;
  assertions: AssertionResult[];
  extractedVars: ExtractedVarResult[];
  responsePreview: string;
}

export interface CollectionRunReport {
  runId: string;
  collectionId: string;
  collectionName: string;
  cancelled: boolean;
  totalSteps: number;
  executedSteps: number;
  passedSteps: number;
  failedSteps: number;
  totalAssertions: number;
  passedAssertions: number;
  totalDurationMs: number;
  steps: CollectionRunStepResult[];
  finalVars: EnvVariable[];
  markdownReport: string;
  junitXml: string;
}

export interface BenchmarkConfig {
  request: HttpRequestSpec;
  concurrency: number;
  totalRequests: number;
  envVariables: EnvVariable[];
}

export interface BenchmarkProgress {
  runId: string;
  completed: number;
  total: number;
  succeeded: number;
  failed: number;
  elapsedMs: number;
  currentQps: number;
}

export interface BenchmarkReport {
  runId: string;
  cancelled: boolean;
  totalRequests: number;
  completed: number;
  succeeded: number;
  failed: number;
  elapsedMs: number;
  qps: number;
  minMs: number;
  avgMs: number;
  p50Ms: number;
  p95Ms: number;
  p99Ms: number;
  maxMs: number;
  statusHistogram: Record<string, number>;
}

export type ExportFormat = "markdown" | "postman_v21" | "open_api30";

export interface ExportSpecResult {
  format: ExportFormat;
  suggestedFilename: string;
  mimeType: string;
  content: string;
}

export interface AppInfo {
  name: string;
  version: string;
  identifier: string;
  workspacePath: string;
}

export interface AppSettings {
  theme: string;
  locale: string;
  workspacePath: string;
  defaultTimeoutMs: number;
  followRedirects: boolean;
  proxyPort: number;
  mockPort: number;
  proxyExcludeHosts: string[];
}

export interface WorkspaceSnapshot {
  workspacePath: string;
  collections: CollectionFile[];
  environments: EnvironmentsFile;
}
