import * as commands from "../../api/commands";
import type { Dictionary } from "../../i18n";
import { formatText } from "../../i18n/format";
import { timeId } from "../../lib/random";
import type { AppSettings, HttpRequestSpec, ProxyTrafficEntry } from "../../types";
import { openRequest } from "../requestMemory";
import { notifyFailure, textsOf } from "../texts";
import type { UiStore } from "../uiStore";

// Bytes of a request body the proxy keeps as its preview; a preview this long may be cut.
export const PROXY_PREVIEW_BYTES = 8192;
const REDACTED = "[REDACTED]";

// Headers the proxy itself never sends on: replaying them would repeat the client's framing,
// its proxy credentials or its accepted encodings.
const NOT_REPLAYED = new Set([
  "host",
  "connection",
  "content-length",
  "proxy-connection",
  "transfer-encoding",
  "proxy-authorization",
  "accept-encoding",
]);

// A CONNECT entry records a tunnel, whose requests the proxy never saw: nothing to send again.
export const isReplayable = (entry: ProxyTrafficEntry): boolean => entry.method.toUpperCase() !== "CONNECT";

export function previewMayBeCut(preview: string): boolean {
  return new TextEncoder().encode(preview).length >= PROXY_PREVIEW_BYTES;
}

// The workbench request a captured exchange becomes. Its id carries a random tail: each replay
// keeps its own edits and answer, also two made within one millisecond.
export function replayedRequest(
  entry: ProxyTrafficEntry,
  settings: AppSettings,
  t: Dictionary,
  id = timeId("replay-"),
): HttpRequestSpec {
  const preview = entry.requestBodyPreview;
  return {
    id,
    name: formatText(t.replayName, { method: entry.method }),
    method: entry.method,
    url: entry.url,
    params: [],
    headers: entry.requestHeaders
      .filter((h) => h.value !== REDACTED && !NOT_REPLAYED.has(h.key.trim().toLowerCase()))
      .map((h) => ({ ...h })),
    auth: { type: "none" },
    body: preview ? { mode: "raw", content: preview, content_type: "application/json" } : { mode: "none" },
    assertions: [],
    extractors: [],
    timeoutMs: settings.defaultTimeoutMs,
    followRedirects: settings.followRedirects,
  };
}

// Opens the captured exchange in the workbench; the collection in use stays as it was. An entry
// replayed before whose request is still unsaved reopens that request, edits and answer included.
export function replayProxyEntry(store: UiStore, entry: ProxyTrafficEntry): void {
  if (!isReplayable(entry)) return;
  const t = textsOf(store);
  store.update((s) => {
    const earlierId = s.replayIds[entry.id];
    const request = (earlierId !== undefined && s.drafts[earlierId]) || replayedRequest(entry, s.settings, t);
    return { ...openRequest(request)(s), replayIds: { ...s.replayIds, [entry.id]: request.id }, mode: "http" };
  });
  if (previewMayBeCut(entry.requestBodyPreview)) store.notify(t.proxyPreviewCut);
}

// Stops a running proxy, else starts it on the port and loads what it holds.
export async function toggleProxy(store: UiStore, port: number): Promise<void> {
  try {
    if (store.get().proxyStat.running) {
      store.update({ proxyStat: await commands.proxyStop() });
      return;
    }
    store.update({ proxyStat: await commands.proxyStart(port) });
    store.update({ proxyEntries: await commands.proxyListEntries() });
  } catch (failure) {
    notifyFailure(store, failure);
  }
}

// True when the entries were cleared; a failure shows nothing.
export async function clearProxyEntries(store: UiStore): Promise<boolean> {
  try {
    const proxyStat = await commands.proxyClearEntries();
    store.update({ proxyStat, proxyEntries: [] });
    return true;
  } catch {
    return false;
  }
}
