import type { Locale } from "../i18n";

export const THEMES = ["light", "eyecare", "dark"] as const;
export type Theme = (typeof THEMES)[number];
export const LOCALES: Locale[] = ["zh-CN", "en"];

export const THEME_KEY = "korvesta.theme";
export const LOCALE_KEY = "korvesta.locale";

export type StorageSource = () => Storage;

// Some web views throw on merely touching localStorage; every access is guarded.
export const pageStorage: StorageSource = () => window.localStorage;

function read(storage: StorageSource, key: string): string | null {
  try {
    return storage().getItem(key);
  } catch {
    return null;
  }
}

function write(storage: StorageSource, key: string, value: string): void {
  try {
    storage().setItem(key, value);
  } catch {
    // Unwritable storage only means the choice is not remembered.
  }
}

export function loadTheme(storage: StorageSource = pageStorage): Theme {
  const stored = read(storage, THEME_KEY);
  return (THEMES as readonly string[]).includes(stored ?? "") ? (stored as Theme) : "light";
}

export function loadLocale(storage: StorageSource = pageStorage): Locale {
  const stored = read(storage, LOCALE_KEY);
  return (LOCALES as string[]).includes(stored ?? "") ? (stored as Locale) : "zh-CN";
}

export function applyTheme(theme: Theme, storage: StorageSource = pageStorage): void {
  document.documentElement.setAttribute("data-theme", theme);
  write(storage, THEME_KEY, theme);
}

export function applyLocale(locale: Locale, storage: StorageSource = pageStorage): void {
  document.documentElement.setAttribute("lang", locale);
  write(storage, LOCALE_KEY, locale);
}

export function nextTheme(current: string): Theme {
  const at = (THEMES as readonly string[]).indexOf(current);
  return at < 0 ? "light" : THEMES[(at + 1) % THEMES.length];
}

export const toggleLocale = (locale: Locale): Locale => (locale === "zh-CN" ? "en" : "zh-CN");
