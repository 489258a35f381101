import { STARTER_COLLECTION, STARTER_ENVIRONMENTS, STARTER_MOCK_RULES } from "../store/samples";
import type { CollectionFile, EnvironmentsFile, HistoryEntry, MockRule, ProxyTrafficEntry } from "../types";

export const PREVIEW_PROXY_PORT = 8899;
export const PREVIEW_MOCK_PORT = 9099;

// Everything the simulated backend remembers, kept in page memory only.
export interface PreviewState {
  collections: CollectionFile[];
  environments: EnvironmentsFile;
  history: HistoryEntry[];
  proxy: { running: boolean; port: number; entries: ProxyTrafficEntry[] };
  mock: { running: boolean; port: number; rules: MockRule[] };
}

export function initialPreviewState(): PreviewState {
  return {
    collections: [structuredClone(STARTER_COLLECTION)],
    environments: structuredClone(STARTER_ENVIRONMENTS),
    history: [],
    proxy: { running: false, port: PREVIEW_PROXY_PORT, entries: [] },
    mock: { running: false, port: PREVIEW_MOCK_PORT, rules: structuredClone(STARTER_MOCK_RULES) },
  };
}

export const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export const round2 = (n: number) => Math.round(n * 100) / 100;
