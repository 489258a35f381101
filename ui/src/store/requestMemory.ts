import type { CollectionFile, HttpRequestSpec, HttpResponseData } from "../types";
import type { Baseline, Change, UiState } from "./uiStore";

// What one request gathered while the page lives: the answer of its last send, the failure of
// its last send, and the baseline pinned on it.
export interface RequestOutcome {
  response: HttpResponseData | null;
  error: string | null;
  baseline: Baseline | null;
}

const NO_OUTCOME: RequestOutcome = { response: null, error: null, baseline: null };

export const outcomeOf = (state: UiState, requestId: string): RequestOutcome => state.outcomes[requestId] ?? NO_OUTCOME;

export function withOutcome(requestId: string, change: Partial<RequestOutcome>): Change {
  return (s) => ({
    outcomes: { ...s.outcomes, [requestId]: { ...outcomeOf(s, requestId), ...change } },
  });
}

export const isSending = (state: UiState, requestId: string) => state.sendingIds.includes(requestId);

export const hasUnsavedEdits = (state: UiState, requestId: string) => Object.hasOwn(state.drafts, requestId);

// The stored form of a request: the first collection holding its id.
export function savedRequest(collections: CollectionFile[], requestId: string): HttpRequestSpec | undefined {
  for (const collection of collections) {
    const found = collection.requests.find((r) => r.id === requestId);
    if (found) return found;
  }
  return undefined;
}

function without<T>(table: Record<string, T>, key: string): Record<string, T> {
  const rest = { ...table };
  delete rest[key];
  return rest;
}

// JSON text with object keys in sorted order: the core answers with sorted keys, the editors keep theirs.
function canonical(value: unknown): string {
  return JSON.stringify(value, (_key, v: unknown) =>
    v && typeof v === "object" && !Array.isArray(v)
      ? Object.fromEntries(Object.entries(v as Record<string, unknown>).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)))
      : v,
  );
}

// The request as the workbench holds it, kept as a draft unless it equals its stored form.
function holding(s: UiState, request: HttpRequestSpec): Partial<UiState> {
  const saved = savedRequest(s.collections, request.id);
  const unchanged = saved !== undefined && (saved === request || canonical(saved) === canonical(request));
  if (!unchanged) return { activeRequest: request, drafts: { ...s.drafts, [request.id]: request } };
  if (!hasUnsavedEdits(s, request.id)) return { activeRequest: request };
  return { activeRequest: request, drafts: without(s.drafts, request.id) };
}

// An edit of the active request: it replaces the request shown and is remembered until saved.
export const editActiveRequest =
  (request: HttpRequestSpec): Change =>
  (s) =>
    holding(s, request);

// Shows a request in the workbench: with its unsaved edits when it has some; one stored nowhere
// (a replay, an imported command) is itself unsaved. Without a request nothing changes.
export const openRequest =
  (request: HttpRequestSpec | undefined): Change =>
  (s) =>
    request ? holding(s, s.drafts[request.id] ?? request) : {};

// After a save: the draft that was saved is no longer unsaved; a later edit stays marked.
export function savedDraft(request: HttpRequestSpec): Change {
  return (s) => {
    return s.drafts[request.id] === request ? { drafts: without(s.drafts, request.id) } : {};
  };
}
