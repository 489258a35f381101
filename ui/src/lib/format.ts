const KIB = 1024;
const MIB = 1024 * 1024;

export function formatBytes(n: number): string {
  if (n < KIB) return `${n} B`;
  if (n < MIB) return `${(n / KIB).toFixed(1)} KB`;
  return `${(n / MIB).toFixed(2)} MB`;
}

export function formatDuration(ms: number): string {
  if (ms < 1000) return `${Number(ms.toFixed(2))} ms`;
  return `${(ms / 1000).toFixed(2)} s`;
}

// Class names are written out whole so the style sheet generator finds them.
const METHOD_CLASSES: Record<string, string> = {
  GET: "text-emerald-400 bg-emerald-950/80 border-emerald-500/30",
  POST: "text-indigo-400 bg-indigo-950/80 border-indigo-500/30",
  PUT: "text-amber-400 bg-amber-950/80 border-amber-500/30",
  PATCH: "text-amber-400 bg-amber-950/80 border-amber-500/30",
  DELETE: "text-rose-400 bg-rose-950/80 border-rose-500/30",
};
const METHOD_FALLBACK = "text-sky-400 bg-slate-800 border-slate-700";

export function methodClass(method: string): string {
  return METHOD_CLASSES[method.toUpperCase()] ?? METHOD_FALLBACK;
}

export function statusClass(status: number): string {
  if (status >= 200 && status <= 299) return "text-emerald-400 bg-emerald-950 border-emerald-500/40";
  if (status >= 300 && status <= 399) return "text-sky-400 bg-slate-800 border-sky-500/40";
  if (status >= 400 && status <= 499) return "text-amber-400 bg-amber-950 border-amber-500/40";
  return "text-rose-400 bg-rose-950 border-rose-500/40";
}
