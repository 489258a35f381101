import { isDesktopShell } from "../bridge/bridge";
import { checkForUpdate, downloadAndInstallUpdate, relaunchApp } from "../api/updater";
import type { Dictionary } from "../i18n";
import { saveEnvironmentsFromDialog, saveSettingsFromDialog } from "../store/actions/dialogSaves";
import { importCurl, importSpec } from "../store/actions/importActions";
import type { UiState, UiStore } from "../store/uiStore";
import { EnvironmentDialog } from "./dialogs/EnvironmentDialog";
import { ExportDialog } from "./dialogs/ExportDialog";
import { ImportDialog } from "./dialogs/ImportDialog";
import { SettingsDialog } from "./dialogs/SettingsDialog";
import type { UpdaterActions } from "./dialogs/useUpdater";

export interface DialogFlags {
  environments: boolean;
  import: boolean;
  exportCollectionId: string | null;
  settings: boolean;
}

export const NO_DIALOGS: DialogFlags = { environments: false, import: false, exportCollectionId: null, settings: false };

// The shell's updater as the update box uses it.
const SHELL_UPDATER: UpdaterActions = { check: checkForUpdate, downloadAndInstall: downloadAndInstallUpdate, relaunch: relaunchApp };

interface DialogHostProps {
  t: Dictionary;
  flags: DialogFlags;
  store: UiStore;
  state: UiState;
  onClose: () => void;
  updater?: UpdaterActions;
}

// Each dialog starts from fresh state whenever it opens, since it is mounted only while open.
export function DialogHost({ t, flags, store, state, onClose, updater = SHELL_UPDATER }: DialogHostProps) {
  if (flags.environments) {
    return (
      <EnvironmentDialog
        t={t}
        environments={state.environments}
        onSave={(environments) => saveEnvironmentsFromDialog(store, environments)}
        onClose={onClose}
      />
    );
  }
  if (flags.import) {
    return <ImportDialog t={t} onCurl={(text) => importCurl(store, text)} onSpec={(text) => importSpec(store, text)} onClose={onClose} />;
  }
  if (flags.exportCollectionId !== null) {
    return (
      <ExportDialog t={t} collections={state.collections} collectionId={flags.exportCollectionId} notify={store.notify} onClose={onClose} />
    );
  }
  if (flags.settings) {
    return (
      <SettingsDialog
        t={t}
        settings={state.settings}
        appInfo={state.appInfo}
        desktop={isDesktopShell()}
        updater={updater}
        onSave={(settings) => saveSettingsFromDialog(store, settings)}
        onClose={onClose}
      />
    );
  }
  return null;
}
