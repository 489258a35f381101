import type { Dictionary, Locale } from "../../i18n";
import type { UiState, UiStore } from "../../store/uiStore";

// What every mode panel is handed: the store to act on and the state it renders.
export interface PanelProps {
  t: Dictionary;
  locale: Locale;
  store: UiStore;
  state: UiState;
}
