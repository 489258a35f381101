import * as commands from "../../api/commands";
import { notifyFailure } from "../texts";
import { timeId } from "../../lib/random";
import type { MockRule } from "../../types";
import type { UiStore } from "../uiStore";

export const MOCK_DEFAULT_PORT = 9099;
// The port field's range: no privileged ports.
export const MOCK_PORT_MIN = 1024;
export const MOCK_PORT_MAX = 65535;
// A rule's status as the core reads it (an unsigned 16-bit number).
export const MOCK_STATUS_MAX = 65535;
export const MOCK_STATUS_DEFAULT = 200;
// The core waits at most this long before answering.
export const MOCK_DELAY_MAX_MS = 30000;

// The rule "Add Rule" appends; the id carries a random tail besides the milliseconds, so two
// rules added in one millisecond never share it.
export function newMockRule(name: string): MockRule {
  return {
    id: timeId("mock-"),
    name,
    method: "GET",
    path: "/api/demo",
    matchPrefix: false,
    status: 200,
    delayMs: 0,
    headers: [{ key: "Content-Type", value: "application/json", enabled: true }],
    body: '{\n  "ok": true\n}',
    enabled: true,
    hitCount: 0,
  };
}

// The panel's rules as shown: the local edits with the hit counts the core last reported.
export function withLiveHitCounts(local: MockRule[], live: MockRule[]): MockRule[] {
  const counts = new Map(live.map((rule) => [rule.id, rule.hitCount]));
  return local.map((rule) => (counts.has(rule.id) ? { ...rule, hitCount: counts.get(rule.id)! } : rule));
}

// Hands the whole list to the core; its answer becomes the status. A failure is a toast.
export async function syncMockRules(store: UiStore, rules: MockRule[]): Promise<boolean> {
  try {
    const mockStat = await commands.mockUpdateRules(rules);
    store.update({ mockStat });
    return true;
  } catch (failure) {
    notifyFailure(store, failure);
    return false;
  }
}

// Stops a running server; otherwise sends the rules first (so unsaved edits are served)
// and starts on the port. A failed rule update ends the start with its toast.
export async function toggleMockServer(store: UiStore, rules: MockRule[], port: number): Promise<void> {
  try {
    if (store.get().mockStat.running) {
      store.update({ mockStat: await commands.mockStop() });
      return;
    }
    await commands.mockUpdateRules(rules);
    store.update({ mockStat: await commands.mockStart(port) });
  } catch (failure) {
    notifyFailure(store, failure);
  }
}
