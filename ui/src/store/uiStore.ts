import type { Locale } from "../i18n";
import { newRequestSpec } from "../lib/factory";
import type {
  AppInfo,
  AppSettings,
  CollectionFile,
  EnvironmentsFile,
  HistoryEntry,
  HttpRequestSpec,
  MockServerStatus,
  ProxyStatus,
  ProxyTrafficEntry,
} from "../types";
import type { RequestOutcome } from "./requestMemory";
import { STARTER_COLLECTION, STARTER_ENVIRONMENTS, STARTER_MOCK_RULES, UI_DEFAULT_SETTINGS } from "./samples";

// How long a toast stays.
export const TOAST_MS = 3200;
// Most captured proxy entries the interface keeps.
export const PROXY_ENTRY_LIMIT = 500;

export type ModeId = "http" | "runner" | "stream" | "proxy" | "mock" | "benchmark";

export interface Baseline {
  bodyFormatted: string;
  status: number;
  statusText: string;
  finalUrl: string;
  envName: string;
  pinnedAt: string;
}

export interface UiState {
  mode: ModeId;
  // The interface language; the actions write their messages in it.
  locale: Locale;
  appInfo: AppInfo | null;
  settings: AppSettings;
  workspacePath: string;
  collections: CollectionFile[];
  environments: EnvironmentsFile;
  activeCollectionId: string;
  // The request the workbench shows, as edited.
  activeRequest: HttpRequestSpec;
  // Unsaved edits by request id (replays and imported commands, stored nowhere, included).
  drafts: Record<string, HttpRequestSpec>;
  // Each request's last answer, failure and baseline, by request id.
  outcomes: Record<string, RequestOutcome>;
  // Requests whose send is under way.
  sendingIds: string[];
  // The replay request made from each captured entry, by entry id.
  replayIds: Record<string, string>;
  autoApplyExtractors: boolean;
  history: HistoryEntry[];
  proxyStat: ProxyStatus;
  proxyEntries: ProxyTrafficEntry[];
  mockStat: MockServerStatus;
  toast: string | null;
}

export function initialUiState(locale: Locale = "zh-CN"): UiState {
  const collections = [structuredClone(STARTER_COLLECTION)];
  return {
    mode: "http",
    locale,
    appInfo: null,
    settings: structuredClone(UI_DEFAULT_SETTINGS),
    workspacePath: "./korvesta-workspace",
    collections,
    environments: structuredClone(STARTER_ENVIRONMENTS),
    activeCollectionId: collections[0]?.id ?? "",
    activeRequest: collections[0]?.requests[0] ?? newRequestSpec(),
    drafts: {},
    outcomes: {},
    sendingIds: [],
    replayIds: {},
    autoApplyExtractors: false,
    history: [],
    proxyStat: { running: false, port: 8899, capturedCount: 0 },
    proxyEntries: [],
    mockStat: { running: false, port: 9099, rules: structuredClone(STARTER_MOCK_RULES) },
    toast: null,
  };
}

export type Change = (state: UiState) => Partial<UiState>;
export type Patch = Partial<UiState> | Change;

// One change made of several, each seeing the state the ones before it made.
export function chain(...changes: Change[]): Change {
  return (state) => {
    let next = state;
    let total: Partial<UiState> = {};
    for (const change of changes) {
      const part = change(next);
      next = { ...next, ...part };
      total = { ...total, ...part };
    }
    return total;
  };
}

// The interface's one shared state: each change makes a new object, listeners hear of it.
export interface UiStore {
  get(): UiState;
  update(patch: Patch): void;
  subscribe(listener: () => void): () => void;
  notify(text: string): void;
  dispose(): void;
}

export function createUiStore(initial: UiState = initialUiState()): UiStore {
  let state = initial;
  const listeners = new Set<() => void>();
  const timers = new Set<ReturnType<typeof setTimeout>>();

  const update = (patch: Patch) => {
    const change = typeof patch === "function" ? patch(state) : patch;
    state = { ...state, ...change };
    for (const listener of listeners) listener();
  };

  return {
    get: () => state,
    update,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    // An older timer never cuts a newer message short.
    notify(text) {
      update({ toast: text });
      const timer = setTimeout(() => {
        timers.delete(timer);
        if (state.toast === text) update({ toast: null });
      }, TOAST_MS);
      timers.add(timer);
    },
    dispose() {
      for (const timer of timers) clearTimeout(timer);
      timers.clear();
      listeners.clear();
    },
  };
}
