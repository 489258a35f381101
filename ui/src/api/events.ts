import { shellBridge } from "../bridge/bridge";
import type { CollectionRunProgress, MockHitPayload, ProxyTrafficEntry } from "../types";

export const RUNNER_PROGRESS_EVENT = "korvesta://runner-progress";
export const PROXY_ENTRY_EVENT = "korvesta://proxy-entry";
export const MOCK_HIT_EVENT = "korvesta://mock-hit";

export type Unsubscribe = () => void;

// Outside the shell no events arrive; the returned function does nothing.
async function subscribe<T>(event: string, handler: (payload: T) => void): Promise<Unsubscribe> {
  const bridge = shellBridge();
  if (!bridge) return () => {};
  return bridge.listen(event, (payload) => handler(payload as T));
}

export const subscribeRunnerProgress = (handler: (p: CollectionRunProgress) => void) =>
  subscribe(RUNNER_PROGRESS_EVENT, handler);
export const subscribeProxyEntries = (handler: (e: ProxyTrafficEntry) => void) => subscribe(PROXY_ENTRY_EVENT, handler);
export const subscribeMockHits = (handler: (h: MockHitPayload) => void) => subscribe(MOCK_HIT_EVENT, handler);
