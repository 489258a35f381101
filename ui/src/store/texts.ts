import { errorText } from "../api/errorText";
import { dictionaryFor, type Dictionary } from "../i18n";
import { formatText } from "../i18n/format";
import { ClipboardUnavailable } from "../lib/clipboard";
import type { UiStore } from "./uiStore";

// The dictionary of the language the interface shows now.
export const textsOf = (store: UiStore): Dictionary => dictionaryFor(store.get().locale);

// A failure's own text: the core's unchanged, the page's own in the interface language.
export const shownError = (t: Dictionary, failure: unknown): string =>
  failure instanceof ClipboardUnavailable ? t.clipboardUnavailable : errorText(failure);

// A failure as shown, behind a prefix in the interface language.
export const failureText = (t: Dictionary, failure: unknown): string => formatText(t.failedWith, { error: shownError(t, failure) });

export const notifyFailure = (store: UiStore, failure: unknown): void => store.notify(failureText(textsOf(store), failure));
