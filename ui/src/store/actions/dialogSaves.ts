import * as commands from "../../api/commands";
import { errorText } from "../../api/errorText";
import type { AppSettings, EnvironmentsFile } from "../../types";
import type { UiState, UiStore } from "../uiStore";

// A dialog's save: null when saved, else the text to show while the dialog stays open.
async function saveFromDialog<T>(store: UiStore, save: () => Promise<T>, apply: (saved: T) => Partial<UiState>) {
  try {
    store.update(apply(await save()));
    return null;
  } catch (failure) {
    return errorText(failure);
  }
}

export const saveEnvironmentsFromDialog = (store: UiStore, environments: EnvironmentsFile) =>
  saveFromDialog(store, () => commands.saveEnvironments(environments), (saved) => ({ environments: saved }));

export const saveSettingsFromDialog = (store: UiStore, settings: AppSettings) =>
  saveFromDialog(store, () => commands.saveSettings(settings), (saved) => ({ settings: saved }));
