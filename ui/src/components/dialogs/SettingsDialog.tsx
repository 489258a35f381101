import { useState } from "react";
import type { Dictionary } from "../../i18n";
import { UI_DEFAULT_SETTINGS } from "../../store/samples";
import type { AppInfo, AppSettings } from "../../types";
import { Modal } from "../Modal";
import { AREA, FIELD } from "../ui";
import { MAX_TIMEOUT_MS, MIN_TIMEOUT_MS, parseExcludeHosts, timeoutFromEntry } from "./dialogFields";
import { UpdateBox } from "./UpdateBox";
import { SaveFooter } from "./SaveFooter";
import { useDialogAction } from "./useDialogAction";
import { useUpdater, type UpdaterActions } from "./useUpdater";
import { FailureNote } from "../Filled";

interface SettingsDialogProps {
  t: Dictionary;
  settings: AppSettings;
  appInfo: AppInfo | null;
  desktop: boolean;
  updater: UpdaterActions;
  // Resolves to null once saved, else to the text of the failure.
  onSave: (settings: AppSettings) => Promise<string | null>;
  onClose: () => void;
}

export function SettingsDialog({ t, settings, appInfo, desktop, updater, onSave, onClose }: SettingsDialogProps) {
  const [draft, setDraft] = useState<AppSettings>(() => ({
    ...structuredClone(settings),
    proxyExcludeHosts: settings.proxyExcludeHosts ?? [...UI_DEFAULT_SETTINGS.proxyExcludeHosts],
  }));
  const [timeoutText, setTimeoutText] = useState(String(draft.defaultTimeoutMs));
  const [excludeText, setExcludeText] = useState(() => draft.proxyExcludeHosts.join("\n"));
  const { busy: saving, error, run } = useDialogAction(onClose);
  const { state, busy, check, install } = useUpdater(updater);

  const save = () =>
    run(() =>
      onSave({ ...draft, defaultTimeoutMs: timeoutFromEntry(timeoutText), proxyExcludeHosts: parseExcludeHosts(excludeText) }),
    );

  return (
    <Modal
      title={t.settingsTitle}
      closeLabel={t.close}
      onClose={onClose}
      size="max-w-[28rem] max-h-[90vh]"
      footer={<SaveFooter t={t} saving={saving} onCancel={onClose} onSave={() => void save()} testId="settings-save" />}
    >
      <div className="flex flex-col gap-3 text-xs">
        <label className="flex flex-col gap-1">
          <span className="text-slate-400">{t.defaultTimeout}</span>
          <input
            className={FIELD}
            type="number"
            min={MIN_TIMEOUT_MS}
            max={MAX_TIMEOUT_MS}
            value={timeoutText}
            onChange={(e) => setTimeoutText(e.target.value)}
            data-testid="settings-timeout"
          />
        </label>
        <label className="flex items-center gap-2 text-slate-300">
          <input
            type="checkbox"
            checked={draft.followRedirects}
            onChange={(e) => setDraft((d) => ({ ...d, followRedirects: e.target.checked }))}
            data-testid="settings-redirects"
          />
          {t.followRedirects}
        </label>
        <label className="flex flex-col gap-1">
          <span className="text-slate-400">{t.proxyExcludeHosts}</span>
          <textarea
            className={AREA}
            rows={3}
            placeholder={UI_DEFAULT_SETTINGS.proxyExcludeHosts.join("\n")}
            translate="no"
            value={excludeText}
            onChange={(e) => setExcludeText(e.target.value)}
            data-testid="settings-exclude"
          />
          <span className="text-slate-500">{t.proxyExcludeHostsHint}</span>
        </label>
        <UpdateBox t={t} appInfo={appInfo} desktop={desktop} state={state} busy={busy} onCheck={() => void check()} onInstall={() => void install()} />
        {error ? <FailureNote t={t} text={error} className="text-rose-400" testId="dialog-error" /> : null}
      </div>
    </Modal>
  );
}
