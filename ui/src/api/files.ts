import { shellBridge } from "../bridge/bridge";
import { saveExportedSpec } from "./commands";

// The path written, or null when the user cancels; outside the shell the text becomes a download.
export async function saveTextFile(suggestedName: string, text: string): Promise<string | null> {
  const bridge = shellBridge();
  if (!bridge) {
    downloadText(suggestedName, text);
    return suggestedName;
  }
  const chosen = await bridge.dialog.save({ defaultPath: suggestedName });
  if (typeof chosen !== "string" || chosen === "") return null;
  return saveExportedSpec(chosen, text);
}

function downloadText(fileName: string, text: string): void {
  const url = URL.createObjectURL(new Blob([text], { type: "text/plain;charset=utf-8" }));
  const link = document.createElement("a");
  link.href = url;
  link.download = fileName;
  link.click();
  setTimeout(() => URL.revokeObjectURL(url), 0);
}

// A single chosen folder, or null; outside the shell it answers null without asking.
export async function pickFolder(): Promise<string | null> {
  const bridge = shellBridge();
  if (!bridge) return null;
  const chosen = await bridge.dialog.open({ directory: true, multiple: false });
  return typeof chosen === "string" && chosen !== "" ? chosen : null;
}
