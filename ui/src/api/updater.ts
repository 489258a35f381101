import { shellBridge } from "../bridge/bridge";

// How long an update check may take.
const UPDATE_CHECK_TIMEOUT_MS = 15000;

export interface AvailableUpdate {
  version: string;
}

export type UpdateProgress =
  | { event: "Started"; data: { contentLength?: number } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished" };

function requireBridge() {
  const bridge = shellBridge();
  if (!bridge) throw new Error("updates are not available in this build");
  return bridge;
}

export async function checkForUpdate(): Promise<AvailableUpdate | null> {
  const update = await requireBridge().updater.check({ timeout: UPDATE_CHECK_TIMEOUT_MS });
  return update ? (update as AvailableUpdate) : null;
}

export async function downloadAndInstallUpdate(onProgress: (progress: UpdateProgress) => void): Promise<void> {
  await requireBridge().updater.downloadAndInstall((event) => onProgress(event as UpdateProgress));
}

export async function relaunchApp(): Promise<void> {
  await requireBridge().process.relaunch();
}
