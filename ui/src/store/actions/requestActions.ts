import * as commands from "../../api/commands";
import { errorText } from "../../api/errorText";
import type { Dictionary } from "../../i18n";
import { formatText } from "../../i18n/format";
import { copyText } from "../../lib/clipboard";
import { activeEnvName, activeEnvVars } from "../derived";
import { isSending, outcomeOf, savedDraft, withOutcome } from "../requestMemory";
import { notifyFailure, shownError, textsOf } from "../texts";
import { chain, type UiStore } from "../uiStore";
import { applyExtractedVars } from "./environmentActions";

export const copyFailedText = (t: Dictionary, failure: unknown) => formatText(t.copyFailed, { error: shownError(t, failure) });

// A send of a request whose send is under way is ignored: the first one's answer is the one
// shown. The answer and any failure belong to the request as it was sent, whichever is shown by then.
export async function sendHttp(store: UiStore): Promise<void> {
  const { activeRequest: request, environments } = store.get();
  if (isSending(store.get(), request.id)) return;
  store.update((s) => ({ ...withOutcome(request.id, { error: null })(s), sendingIds: [...s.sendingIds, request.id] }));
  try {
    const response = await commands.sendHttpRequest(request, activeEnvVars(environments));
    store.update(withOutcome(request.id, { response }));
    store.update({ history: await commands.listHistory() });
    if (store.get().autoApplyExtractors && response.extractedVars.length > 0) {
      // The send itself succeeded: its response stays shown and the failed write is a toast.
      await applyExtractedVars(store, response.extractedVars).catch((failure) => notifyFailure(store, failure));
    }
  } catch (failure) {
    store.update(withOutcome(request.id, { error: errorText(failure) }));
  } finally {
    store.update((s) => ({ sendingIds: s.sendingIds.filter((id) => id !== request.id) }));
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
    store.update(
      chain((s) => ({ collections: s.collections.map((c) => (c.id === target.id ? stored : c)) }), savedDraft(activeRequest)),
    );
    store.notify(formatText(textsOf(store).savedFileName, { file: stored.fileName }));
  } catch (failure) {
    notifyFailure(store, failure);
  }
}

// Must be called inside the click: the clipboard write starts before the core answers.
export async function copyActiveCurl(store: UiStore): Promise<boolean> {
  const { activeRequest, environments } = store.get();
  try {
    await copyText(commands.exportCurlCommand(activeRequest, activeEnvVars(environments), true));
    return true;
  } catch (failure) {
    store.notify(copyFailedText(textsOf(store), failure));
    return false;
  }
}

// Pins the formatted body of the request's own last answer as that request's baseline.
export function pinBaseline(store: UiStore, requestId: string, bodyFormatted: string): void {
  const state = store.get();
  const { response } = outcomeOf(state, requestId);
  if (!response) return;
  store.update(
    withOutcome(requestId, {
      baseline: {
        bodyFormatted,
        status: response.status,
        statusText: response.statusText,
        finalUrl: response.finalUrl,
        envName: activeEnvName(state.environments),
        pinnedAt: new Date().toLocaleTimeString(state.locale),
      },
    }),
  );
}

export const clearBaseline = (store: UiStore, requestId: string) => store.update(withOutcome(requestId, { baseline: null }));
