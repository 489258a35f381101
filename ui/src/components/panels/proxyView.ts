import type { ProxyTrafficEntry } from "../../types";

export const DEFAULT_PROXY_PORT = 8899;
export const MIN_PROXY_PORT = 1024;
export const MAX_PROXY_PORT = 65535;

// The port field's number: not a number gives the default; anything else is rounded and
// kept inside the range the field offers.
export function proxyPortFromField(text: string): number {
  const value = text.trim() === "" ? Number.NaN : Number(text);
  if (!Number.isFinite(value)) return DEFAULT_PROXY_PORT;
  return Math.min(MAX_PROXY_PORT, Math.max(MIN_PROXY_PORT, Math.round(value)));
}

// Entries whose URL or method holds the filter, or whose status does, ignoring case.
export function filterProxyEntries(entries: ProxyTrafficEntry[], filter: string): ProxyTrafficEntry[] {
  const needle = filter.trim().toLowerCase();
  if (!needle) return entries;
  return entries.filter(
    (e) => e.url.toLowerCase().includes(needle) || e.method.toLowerCase().includes(needle) || String(e.status).includes(needle),
  );
}

// The entry with the selected id among all entries, else the first one shown, else none.
export function selectedProxyEntry(
  entries: ProxyTrafficEntry[],
  shown: ProxyTrafficEntry[],
  selectedId: string | null,
): ProxyTrafficEntry | null {
  return entries.find((e) => e.id === selectedId) ?? shown[0] ?? null;
}
