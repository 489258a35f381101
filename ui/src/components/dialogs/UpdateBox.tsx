import { RefreshCw } from "lucide-react";
import type { Dictionary } from "../../i18n";
import { APP_VERSION, BUNDLE_IDENTIFIER } from "../../store/samples";
import type { AppInfo } from "../../types";
import { BUTTON } from "../ui";
import type { UpdaterState } from "./useUpdater";
import { formatText } from "../../i18n/format";

// Width of the download bar while the size is unknown.
const UNKNOWN_PROGRESS_WIDTH = "35%";

interface UpdateBoxProps {
  t: Dictionary;
  appInfo: AppInfo | null;
  desktop: boolean;
  state: UpdaterState;
  busy: boolean;
  onCheck: () => void;
  onInstall: () => void;
}

export function UpdateBox({ t, appInfo, desktop, state, busy, onCheck, onInstall }: UpdateBoxProps) {
  const name = appInfo?.name || "Korvesta";
  const version = appInfo?.version || APP_VERSION;
  const identifier = appInfo?.identifier || BUNDLE_IDENTIFIER;
  return (
    <div className="rounded-lg border border-slate-800 p-3 text-xs" data-testid="update-box">
      <div className="flex items-start gap-2">
        <div className="min-w-0 flex-1">
          <p className="truncate text-slate-200">{`${name} v${version} (${identifier})`}</p>
          <p className="text-slate-500">{t.appTagline}</p>
        </div>
        <button type="button" className={BUTTON} disabled={!desktop || busy} onClick={onCheck} data-testid="update-check">
          <RefreshCw size={13} className={busy ? "animate-spin" : ""} />
          {state.phase === "checking" ? t.checkingUpdates : t.checkForUpdates}
        </button>
      </div>
      <div className="mt-2" data-testid="update-status">
        {!desktop ? (
          <p className="text-slate-500">{t.updateDesktopOnly}</p>
        ) : state.phase === "up_to_date" ? (
          <p className="text-emerald-400">{t.updateUpToDate}</p>
        ) : state.phase === "available" ? (
          <div className="flex items-center gap-2">
            <p className="flex-1 text-slate-200">{formatText(t.labelled, { label: t.updateAvailable, value: `v${state.update?.version ?? ""}` })}</p>
            <button type="button" className={BUTTON} onClick={onInstall} data-testid="update-install">
              {t.updateInstall}
            </button>
          </div>
        ) : state.phase === "downloading" ? (
          <div>
            <div className="flex justify-between text-slate-300">
              <span>{`${t.updateDownloading}...`}</span>
              <span>{state.percent !== null ? `${state.percent}%` : "..."}</span>
            </div>
            <div className="mt-1 h-1.5 rounded bg-slate-800">
              <div
                className="h-1.5 rounded bg-indigo-500"
                style={{ width: state.percent !== null ? `${state.percent}%` : UNKNOWN_PROGRESS_WIDTH }}
                data-testid="update-bar"
              />
            </div>
          </div>
        ) : state.phase === "error" ? (
          <p className="text-rose-400">{formatText(t.labelled, { label: t.updateFailed, value: state.error ?? "" })}</p>
        ) : null}
      </div>
    </div>
  );
}
