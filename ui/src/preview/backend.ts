import { previewSlug } from "../lib/fileStem";
import { timeId } from "../lib/random";
import { APP_VERSION, BUNDLE_IDENTIFIER, UI_DEFAULT_SETTINGS } from "../store/samples";
import type {
  BenchmarkConfig,
  BenchmarkProgress,
  CollectionFile,
  CollectionRunRequest,
  EnvironmentsFile,
  EnvVariable,
  ExportFormat,
  HttpRequestSpec,
  MockRule,
  ProxyTrafficEntry,
  StreamFrame,
} from "../types";
import { simulateBenchmark } from "./benchmark";
import { previewExportCurl, previewParseCurl } from "./curl";
import { simulateExport } from "./export";
import { simulateRun } from "./run";
import { historyEntryFor, simulateExchange } from "./send";
import { initialPreviewState, type PreviewState } from "./state";

export const PREVIEW_WORKSPACE_PATH = "./korvesta-preview-workspace";

let state: PreviewState = initialPreviewState();

// Back to the built-in sample data (tests start from a known state).
export function resetPreview(): void {
  state = initialPreviewState();
}

type Args = Record<string, unknown>;
type Handler = (args: Args) => unknown;

function storeCollection(collection: CollectionFile): CollectionFile {
  const stored = structuredClone(collection);
  if (!stored.fileName?.trim()) stored.fileName = `${previewSlug(stored.name, "collection")}.yaml`;
  const at = state.collections.findIndex((c) => c.id === stored.id);
  if (at >= 0) state.collections[at] = stored;
  else state.collections.push(stored);
  return stored;
}

const proxyStatus = () => ({ running: state.proxy.running, port: state.proxy.port, capturedCount: state.proxy.entries.length });
const mockStatus = () => ({ running: state.mock.running, port: state.mock.port, rules: state.mock.rules });

function sampleProxyEntry(): ProxyTrafficEntry {
  return {
    id: timeId("px-"),
    timestampMs: Date.now(),
    method: "GET",
    url: "http://127.0.0.1:9099/api/health",
    status: 200,
    durationMs: 14,
    requestHeaders: [
      { key: "Authorization", value: "[REDACTED]", enabled: true },
      { key: "Accept", value: "application/json", enabled: true },
    ],
    responseHeaders: [{ key: "Content-Type", value: "application/json", enabled: true }],
    requestBodyPreview: "",
    responseBodyPreview: '{"status":"ok","service":"korvesta-mock"}',
    sizeBytes: 42,
  };
}

function openSession(protocol: "ws" | "sse", url: string, onFrame: unknown): string {
  const sessionId = timeId(`preview-${protocol}-`);
  const frame: StreamFrame = {
    id: timeId("f-"),
    sessionId,
    protocol,
    direction: "sys",
    eventType: "connected",
    payload: `[Browser Preview] Simulated ${protocol.toUpperCase()} connected to ${url}`,
    timestampMs: Date.now(),
  };
  if (typeof onFrame === "function") onFrame(frame);
  return sessionId;
}

const HANDLERS: Record<string, Handler> = {
  get_app_info: () => ({
    name: "Korvesta",
    version: APP_VERSION,
    identifier: BUNDLE_IDENTIFIER,
    workspacePath: PREVIEW_WORKSPACE_PATH,
  }),
  get_settings: () => UI_DEFAULT_SETTINGS,
  save_settings: (a) => a.settings,
  init_workspace: () => ({
    workspacePath: PREVIEW_WORKSPACE_PATH,
    collections: state.collections,
    environments: state.environments,
  }),
  list_collections: () => state.collections,
  save_collection: (a) => storeCollection(a.collection as CollectionFile),
  trash_collection: (a) => {
    state.collections = state.collections.filter((c) => c.fileName !== a.fileName);
    return null;
  },
  load_environments: () => state.environments,
  save_environments: (a) => {
    state.environments = structuredClone(a.environments as EnvironmentsFile);
    return state.environments;
  },
  send_http_request: async (a) => {
    const request = a.request as HttpRequestSpec;
    const exchange = await simulateExchange(request, (a.envVariables as EnvVariable[]) ?? []);
    state.history.unshift(historyEntryFor(request, exchange));
    return exchange.response;
  },
  parse_curl_command: (a) => previewParseCurl(String(a.command ?? "")),
  export_curl_command: (a) =>
    previewExportCurl(a.request as HttpRequestSpec, (a.envVariables as EnvVariable[]) ?? [], Boolean(a.maskSecrets)),
  import_spec_collection: () => {
    const id = timeId("col-");
    return storeCollection({
      id,
      name: "Imported Spec",
      fileName: `imported-${id.slice("col-".length)}.yaml`,
      description: "Imported in preview mode",
      requests: [],
    });
  },
  list_history: () => state.history,
  clear_history: () => {
    state.history = [];
    return null;
  },
  ws_connect: (a) => openSession("ws", String(a.url ?? ""), a.onFrame),
  sse_connect: (a) => openSession("sse", String(a.url ?? ""), a.onFrame),
  proxy_status: proxyStatus,
  proxy_start: (a) => {
    state.proxy.running = true;
    state.proxy.port = Number(a.port);
    if (state.proxy.entries.length === 0) state.proxy.entries.push(sampleProxyEntry());
    return proxyStatus();
  },
  proxy_stop: () => {
    state.proxy.running = false;
    return proxyStatus();
  },
  proxy_list_entries: () => state.proxy.entries,
  proxy_clear_entries: () => {
    state.proxy.entries = [];
    return proxyStatus();
  },
  mock_status: mockStatus,
  mock_start: (a) => {
    state.mock.running = true;
    state.mock.port = Number(a.port);
    return mockStatus();
  },
  mock_stop: () => {
    state.mock.running = false;
    return mockStatus();
  },
  mock_update_rules: (a) => {
    state.mock.rules = structuredClone(a.rules as MockRule[]);
    return mockStatus();
  },
  run_benchmark: (a) =>
    simulateBenchmark(a.config as BenchmarkConfig, (p: BenchmarkProgress) => {
      if (typeof a.onProgress === "function") a.onProgress(p);
    }),
  run_collection: (a) => simulateRun(a.request as CollectionRunRequest, state.collections),
  cancel_collection_run: () => true,
  cancel_benchmark: () => true,
  export_collection_spec: (a) =>
    simulateExport(
      state.collections,
      String(a.collectionId ?? ""),
      a.format as ExportFormat,
      Boolean(a.maskSecrets),
      a.collection as CollectionFile | undefined,
    ),
};

// Answers a command from page memory; every answer is a deep copy, so callers never share state with it.
export async function previewInvoke(cmd: string, args: Args): Promise<unknown> {
  const handler = HANDLERS[cmd];
  if (!handler) return null;
  const answer = await handler(args);
  return answer === undefined ? null : structuredClone(answer);
}
