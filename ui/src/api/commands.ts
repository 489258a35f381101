import { isDesktopShell } from "../bridge/bridge";
import type {
  AppInfo,
  AppSettings,
  BenchmarkConfig,
  BenchmarkProgress,
  BenchmarkReport,
  CollectionFile,
  CollectionRunReport,
  CollectionRunRequest,
  EnvironmentsFile,
  EnvVariable,
  ExportFormat,
  ExportSpecResult,
  HistoryEntry,
  HttpRequestSpec,
  HttpResponseData,
  KeyValueItem,
  MockRule,
  MockServerStatus,
  ProxyStatus,
  ProxyTrafficEntry,
  StreamFrame,
  WorkspaceSnapshot,
} from "../types";
import { invoke, invokeWithChannel } from "./invoke";

// One thin wrapper per command: the argument object as the core reads it, the answer unchanged.

export const getAppInfo = () => invoke<AppInfo>("get_app_info");
export const getSettings = () => invoke<AppSettings>("get_settings");
export const saveSettings = (settings: AppSettings) => invoke<AppSettings>("save_settings", { settings });
export const initWorkspace = (customPath: string | null) =>
  invoke<WorkspaceSnapshot>("init_workspace", { customPath });
export const saveCollection = (collection: CollectionFile) =>
  invoke<CollectionFile>("save_collection", { collection });
export const trashCollection = (fileName: string) => invoke<null>("trash_collection", { fileName });
export const loadEnvironments = () => invoke<EnvironmentsFile>("load_environments");
export const saveEnvironments = (environments: EnvironmentsFile) =>
  invoke<EnvironmentsFile>("save_environments", { environments });
export const sendHttpRequest = (request: HttpRequestSpec, envVariables: EnvVariable[]) =>
  invoke<HttpResponseData>("send_http_request", { request, envVariables });
export const parseCurlCommand = (command: string) => invoke<HttpRequestSpec>("parse_curl_command", { command });
export const exportCurlCommand = (request: HttpRequestSpec, envVariables: EnvVariable[], maskSecrets: boolean) =>
  invoke<string>("export_curl_command", { request, envVariables, maskSecrets });
export const importSpecCollection = (rawSpec: string) =>
  invoke<CollectionFile>("import_spec_collection", { rawSpec });
export const listHistory = () => invoke<HistoryEntry[]>("list_history");
export const clearHistory = () => invoke<null>("clear_history");

export const wsConnect = (url: string, headers: KeyValueItem[], onFrame: (frame: StreamFrame) => void) =>
  invokeWithChannel<string, StreamFrame>("ws_connect", { url, headers }, "onFrame", onFrame);
export const sseConnect = (
  url: string,
  method: string,
  headers: KeyValueItem[],
  body: string | null,
  onFrame: (frame: StreamFrame) => void,
) => invokeWithChannel<string, StreamFrame>("sse_connect", { url, method, headers, body }, "onFrame", onFrame);

// Outside the shell there is no session to talk to or stop.
export const wsSend = async (sessionId: string, payload: string) =>
  isDesktopShell() ? invoke<null>("ws_send", { sessionId, payload }) : null;
export const wsDisconnect = async (sessionId: string) =>
  isDesktopShell() ? invoke<null>("ws_disconnect", { sessionId }) : null;
export const sseDisconnect = async (sessionId: string) =>
  isDesktopShell() ? invoke<null>("sse_disconnect", { sessionId }) : null;

export const proxyStatus = () => invoke<ProxyStatus>("proxy_status");
export const proxyStart = (port: number) => invoke<ProxyStatus>("proxy_start", { port });
export const proxyStop = () => invoke<ProxyStatus>("proxy_stop");
export const proxyListEntries = () => invoke<ProxyTrafficEntry[]>("proxy_list_entries");
export const proxyClearEntries = () => invoke<ProxyStatus>("proxy_clear_entries");

export const mockStatus = () => invoke<MockServerStatus>("mock_status");
export const mockStart = (port: number) => invoke<MockServerStatus>("mock_start", { port });
export const mockStop = () => invoke<MockServerStatus>("mock_stop");
export const mockUpdateRules = (rules: MockRule[]) => invoke<MockServerStatus>("mock_update_rules", { rules });

export const runBenchmark = (config: BenchmarkConfig, onProgress: (progress: BenchmarkProgress) => void) =>
  invokeWithChannel<BenchmarkReport, BenchmarkProgress>("run_benchmark", { config }, "onProgress", onProgress);
export const cancelBenchmark = async (runId: string) =>
  isDesktopShell() ? invoke<boolean>("cancel_benchmark", { runId }) : true;

export const runCollection = (request: CollectionRunRequest) =>
  invoke<CollectionRunReport>("run_collection", { request });
export const cancelCollectionRun = async (runId: string | null) =>
  isDesktopShell() ? invoke<boolean>("cancel_collection_run", { runId }) : true;

export const exportCollectionSpec = (
  collectionId: string,
  format: ExportFormat,
  maskSecrets: boolean,
  collection?: CollectionFile,
) => invoke<ExportSpecResult>("export_collection_spec", previewCollectionArg({ collectionId, format, maskSecrets }, collection));
export const saveExportedSpec = (filePath: string, content: string) =>
  invoke<string>("save_exported_spec", { filePath, content });

// The preview export may also use the collection the dialog shows; the core never sees it.
function previewCollectionArg(args: Record<string, unknown>, collection?: CollectionFile) {
  return collection && !isDesktopShell() ? { ...args, collection } : args;
}
