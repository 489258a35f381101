import * as commands from "../api/commands";
import { notifyFailure } from "./texts";
import * as events from "../api/events";
import { createFrameBatcher } from "../api/frameBatcher";
import { mergeNewestFirst } from "../api/mergeNewestFirst";
import type { MockHitPayload, ProxyTrafficEntry } from "../types";
import { openRequest } from "./requestMemory";
import { chain, PROXY_ENTRY_LIMIT, type UiStore } from "./uiStore";

export interface StartupApi {
  getAppInfo: typeof commands.getAppInfo;
  getSettings: typeof commands.getSettings;
  initWorkspace: typeof commands.initWorkspace;
  proxyStatus: typeof commands.proxyStatus;
  mockStatus: typeof commands.mockStatus;
  listHistory: typeof commands.listHistory;
  subscribeProxyEntries: typeof events.subscribeProxyEntries;
  subscribeMockHits: typeof events.subscribeMockHits;
}

export const defaultStartupApi: StartupApi = { ...commands, ...events };

type StartupAnswers = [
  Awaited<ReturnType<StartupApi["getAppInfo"]>>,
  Awaited<ReturnType<StartupApi["getSettings"]>>,
  Awaited<ReturnType<StartupApi["initWorkspace"]>>,
  Awaited<ReturnType<StartupApi["proxyStatus"]>>,
  Awaited<ReturnType<StartupApi["mockStatus"]>>,
  Awaited<ReturnType<StartupApi["listHistory"]>>,
];

// The six start-up calls, issued at once and awaited together.
export function requestStartupAnswers(api: StartupApi = defaultStartupApi): Promise<StartupAnswers> {
  return Promise.all([
    api.getAppInfo(),
    api.getSettings(),
    api.initWorkspace(null),
    api.proxyStatus(),
    api.mockStatus(),
    api.listHistory(),
  ]);
}

let early: Promise<StartupAnswers> | null = null;

// Sends the start-up calls before the first render, so the core answers while the page draws.
export function requestStartupAnswersEarly(api: StartupApi = defaultStartupApi): void {
  early = requestStartupAnswers(api);
  // A failure is shown by the start-up that takes these answers, not reported as unhandled.
  early.catch(() => {});
}

// The answers sent early, once; later start-ups ask again.
function takeEarlyAnswers(): Promise<StartupAnswers> | null {
  const taken = early;
  early = null;
  return taken;
}

export interface Startup {
  teardown(): void;
  // Settles when start-up has finished, failed or been abandoned.
  done: Promise<void>;
}

// Loads everything at once (or takes the answers sent early) and applies it only when every
// answer arrived; then listens for captured entries and mock hits, batched to one change per
// display frame.
export function startUp(store: UiStore, api: StartupApi = defaultStartupApi, answers = takeEarlyAnswers()): Startup {
  let tornDown = false;
  const unsubscribers: Array<() => void> = [];

  const proxyBatcher = createFrameBatcher<ProxyTrafficEntry>((batch) =>
    store.update((s) => ({ proxyEntries: mergeNewestFirst(s.proxyEntries, batch, PROXY_ENTRY_LIMIT) })),
  );
  const mockBatcher = createFrameBatcher<MockHitPayload>((batch) => {
    const hits = new Map(batch.map((hit) => [hit.ruleId, hit.hitCount]));
    store.update((s) => ({
      mockStat: {
        ...s.mockStat,
        rules: s.mockStat.rules.map((rule) => (hits.has(rule.id) ? { ...rule, hitCount: hits.get(rule.id)! } : rule)),
      },
    }));
  });

  const keep = (unsubscribe: () => void) => {
    if (tornDown) unsubscribe();
    else unsubscribers.push(unsubscribe);
  };

  const run = async () => {
    const [appInfo, settings, snapshot, proxyStat, mockStat, history] = await (answers ?? requestStartupAnswers(api));
    if (tornDown) return;
    const first = snapshot.collections[0];
    const loaded = () => ({
      appInfo,
      settings,
      workspacePath: snapshot.workspacePath,
      collections: snapshot.collections,
      environments: snapshot.environments,
      proxyStat,
      mockStat,
      history,
      ...(first ? { activeCollectionId: first.id } : {}),
    });
    store.update(chain(loaded, openRequest(first?.requests[0])));
    keep(await api.subscribeProxyEntries((entry) => proxyBatcher.push(entry)));
    if (tornDown) return;
    keep(await api.subscribeMockHits((hit) => mockBatcher.push(hit)));
  };

  const done = run().catch((failure) => {
    if (!tornDown) notifyFailure(store, failure);
  });

  return {
    done,
    teardown() {
      tornDown = true;
      proxyBatcher.dispose();
      mockBatcher.dispose();
      for (const unsubscribe of unsubscribers.splice(0)) unsubscribe();
    },
  };
}
