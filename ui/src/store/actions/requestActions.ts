import * as commands from "../../api/commands";
import { errorText } from "../../api/errorText";
import { copyText } from "../../lib/clipboard";
import { activeEnvName, activeEnvVars } from "../derived";
import type { UiStore } from "../uiStore";
import { applyExtractedVars } from "./environmentActions";

export const copyFailedText = (failure: unknown) => `Copy failed: ${errorText(failure)}`;

// A send while one is under way is ignored: the first one's answer is the one shown.
export async function sendHttp(store: UiStore): Promise<void> {
  if (store.get().httpLoading) return;
  store.update({ httpLoading: true, httpError: null });
  try {
    const { activeRequest, environments } = store.get();
    const response = await commands.sendHttpRequest(activeRequest, activeEnvVars(environments));
    store.update({ response });
    store.update({ history: await commands.listHistory() });
    if (store.get().autoApplyExtractors && response.extractedVars.length > 0) {
      // The send itself succeeded: its response stays shown and the failed write is a toast.
      await applyExtractedVars(store, response.extractedVars).catch((failure) => store.notify(errorText(failure)));
    }
  } catch (failure) {
    store.update({ httpError: errorText(failure) });
  } finally {
    store.update({ httpLoading: false });
  }
}

export async function saveActiveRequest(store: UiStore): Promise<void> {
  const { collections, activeCollectionId, activeRequest } = store.get();
  const target = collections.find((c) => c.id === activeCollectionId) ?? collections[0];
  if (!target) return;
  const at = target.requests.findIndex((r) => r.id === activeRequest.id);
  const requests = at >= 0 ? target.requests.map((r, i) => (i === at ? activeRequest : r)) : [...target.requests, activeRequest];
  try {
    const stored = await commands.saveCollection({ ...target, requests });
    store.update((s) => ({ collections: s.collections.map((c) => (c.id === target.id ? stored : c)) }));
    store.notify(`Saved ${stored.fileName}`);
  } catch (failure) {
    store.notify(errorText(failure));
  }
}

// Must be called inside the click: the clipboard write starts before the core answers.
export async function copyActiveCurl(store: UiStore): Promise<boolean> {
  const { activeRequest, environments } = store.get();
  try {
    await copyText(commands.exportCurlCommand(activeRequest, activeEnvVars(environments), true));
    return true;
  } catch (failure) {
    store.notify(copyFailedText(failure));
    return false;
  }
}

export function pinBaseline(store: UiStore, bodyFormatted: string): void {
  const { response, environments } = store.get();
  if (!response) return;
  store.update({
    baseline: {
      bodyFormatted,
      status: response.status,
      statusText: response.statusText,
      finalUrl: response.finalUrl,
      envName: activeEnvName(environments),
      pinnedAt: new Date().toLocaleTimeString(),
    },
  });
}

export const clearBaseline = (store: UiStore) => store.update({ baseline: null });
