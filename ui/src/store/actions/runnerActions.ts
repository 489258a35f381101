import * as commands from "../../api/commands";
import { formatText } from "../../i18n/format";
import { notifyFailure } from "../texts";
import { saveTextFile } from "../../api/files";
import type { Dictionary } from "../../i18n";
import { copyText } from "../../lib/clipboard";
import type { CollectionFile, CollectionRunReport, CollectionRunRequest, EnvVariable } from "../../types";
import type { UiStore } from "../uiStore";
import { refreshEnvironments } from "./environmentActions";

// The longest pause between two steps the core accepts.
export const MAX_RUN_DELAY_MS = 30_000;

export type ReportFormat = "markdown" | "junit";

export interface RunOptions {
  delayMs: number;
  stopOnFailure: boolean;
  persistExtractedVars: boolean;
}

// What the delay field holds, as the whole number of milliseconds the core is sent.
export function clampDelay(raw: string | number): number {
  const n = typeof raw === "number" ? raw : Number(raw);
  if (!Number.isFinite(n)) return 0;
  return Math.min(MAX_RUN_DELAY_MS, Math.max(0, Math.round(n)));
}

// A click on a row's box: removes the id, or appends it at the end.
export function toggleSelection(selected: string[], id: string): string[] {
  return selected.includes(id) ? selected.filter((s) => s !== id) : [...selected, id];
}

// The collection as the store holds it (saved state), with the chosen requests and options.
export function runRequestFor(
  collection: CollectionFile,
  selectedRequestIds: string[],
  envVariables: EnvVariable[],
  options: RunOptions,
): CollectionRunRequest {
  return {
    collectionId: collection.id,
    collectionName: collection.name,
    requests: collection.requests,
    selectedRequestIds,
    envVariables,
    delayMs: clampDelay(options.delayMs),
    stopOnFailure: options.stopOnFailure,
    persistExtractedVars: options.persistExtractedVars,
  };
}

// Lives in the store rather than the panel: after a persisting run the environments are
// reloaded even when the panel is gone, so a later whole-file save does not write back the
// copy from before the run. The report, or null after a failure (shown as a toast).
export async function runCollection(store: UiStore, request: CollectionRunRequest): Promise<CollectionRunReport | null> {
  let report: CollectionRunReport;
  try {
    report = await commands.runCollection(request);
  } catch (failure) {
    notifyFailure(store, failure);
    return null;
  }
  if (request.persistExtractedVars) {
    try {
      await refreshEnvironments(store);
    } catch (failure) {
      notifyFailure(store, failure);
    }
  }
  return report;
}

// Names the run: a cancel without an id would end every run.
export async function cancelRun(store: UiStore, runId: string): Promise<void> {
  try {
    await commands.cancelCollectionRun(runId);
  } catch (failure) {
    notifyFailure(store, failure);
  }
}

export const reportText = (report: CollectionRunReport, format: ReportFormat) =>
  format === "markdown" ? report.markdownReport : report.junitXml;

export function reportFileName(collectionName: string, format: ReportFormat): string {
  const slug = collectionName
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-+|-+$/g, "");
  return `${slug || "report"}-run-report.${format === "markdown" ? "md" : "xml"}`;
}

// Called inside the click, so that the clipboard write starts there.
export function copyReport(store: UiStore, t: Dictionary, text: string): Promise<void> {
  if (text === "") return Promise.resolve();
  return copyText(text).then(
    () => store.notify(t.copied),
    (failure) => notifyFailure(store, failure),
  );
}

export async function saveReport(store: UiStore, t: Dictionary, report: CollectionRunReport, format: ReportFormat) {
  const text = reportText(report, format);
  if (text === "") return;
  try {
    const path = await saveTextFile(reportFileName(report.collectionName, format), text);
    if (path !== null) store.notify(formatText(t.labelled, { label: t.exportSaved, value: path }));
  } catch (failure) {
    notifyFailure(store, failure);
  }
}
