import * as commands from "../../api/commands";
import { errorText } from "../../api/errorText";
import type { AppSettings } from "../../types";
import type { UiStore } from "../uiStore";

// A dialog's save: null when saved, else the text to show while the dialog stays open.
export async function saveSettingsFromDialog(store: UiStore, settings: AppSettings): Promise<string | null> {
  try {
    store.update({ settings: await commands.saveSettings(settings) });
    return null;
  } catch (failure) {
    return errorText(failure);
  }
}
