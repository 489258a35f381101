import type { Dictionary } from "../i18n";
import { Modal } from "./Modal";

export interface DialogFlags {
  environments: boolean;
  import: boolean;
  exportCollectionId: string | null;
  settings: boolean;
}

export const NO_DIALOGS: DialogFlags = { environments: false, import: false, exportCollectionId: null, settings: false };

// Each dialog starts from fresh state whenever it opens, since it is mounted only while open.
export function DialogHost({ t, flags, onClose }: { t: Dictionary; flags: DialogFlags; onClose: () => void }) {
  if (flags.environments) return <Modal title={t.envTitle} closeLabel={t.close} onClose={onClose} />;
  if (flags.import) return <Modal title={t.importTitle} closeLabel={t.close} onClose={onClose} />;
  if (flags.exportCollectionId !== null) return <Modal title={t.exportTitle} closeLabel={t.close} onClose={onClose} />;
  if (flags.settings) return <Modal title={t.settingsTitle} closeLabel={t.close} onClose={onClose} />;
  return null;
}
