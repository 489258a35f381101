import { Eye, Languages, Moon, Settings, Sun } from "lucide-react";
import type { Dictionary, Locale } from "../i18n";
import { MODES } from "../modes";
import { formatText } from "../i18n/format";
import { nextTheme, type Theme } from "../store/prefs";
import type { ModeId } from "../store/uiStore";
import type { EnvironmentsFile } from "../types";

const THEME_LOOK = {
  light: { icon: Sun, labelKey: "themeLight" },
  eyecare: { icon: Eye, labelKey: "themeEyecare" },
  dark: { icon: Moon, labelKey: "themeDark" },
} as const;

interface HeaderBarProps {
  t: Dictionary;
  preview: boolean;
  mode: ModeId;
  onMode: (mode: ModeId) => void;
  environments: EnvironmentsFile;
  onSelectEnvironment: (id: string) => void;
  onOpenEnvironments: () => void;
  theme: Theme;
  onCycleTheme: () => void;
  locale: Locale;
  onToggleLocale: () => void;
  onOpenSettings: () => void;
}

const iconButton =
  "flex h-8 items-center gap-1.5 rounded-md border border-slate-800 px-2 text-xs text-slate-300 hover:bg-slate-800 hover:text-slate-100";

export function HeaderBar(props: HeaderBarProps) {
  const { t, theme } = props;
  const look = THEME_LOOK[theme];
  const ThemeIcon = look.icon;
  // The tooltip says what a click does; the label names the theme shown now.
  const switchTitle = formatText(t.switchTheme, { theme: t[THEME_LOOK[nextTheme(theme)].labelKey] });
  return (
    <header className="flex h-12 shrink-0 items-center gap-2 min-[80rem]:gap-3 border-b border-slate-800 bg-slate-900 px-3">
      <div className="flex shrink-0 items-center gap-2">
        <img src="./app-icon.png" alt="Korvesta" className="h-7 w-7 rounded-md" />
        <span className="hidden text-sm font-semibold text-slate-100 min-[80rem]:inline">{t.appName}</span>
        <span className="hidden text-xs text-slate-500 min-[80rem]:inline">{t.appSubtitle}</span>
        {props.preview && (
          <span
            data-testid="preview-badge"
            className="rounded border border-amber-500/40 bg-amber-950 px-1.5 py-0.5 text-[10px] font-medium text-amber-400"
          >
            {t.previewBadge}
          </span>
        )}
      </div>
      <nav className="flex min-w-0 flex-1 items-center gap-1 overflow-x-auto">
        {MODES.map(({ id, labelKey, icon: Icon }) => (
          <button
            key={id}
            type="button"
            data-mode={id}
            aria-pressed={props.mode === id}
            onClick={() => props.onMode(id)}
            className={`flex h-8 shrink-0 items-center gap-1.5 rounded-md px-1.5 text-xs font-medium min-[80rem]:px-2.5 ${
              props.mode === id
                ? "bg-indigo-600 text-white"
                : "text-slate-400 hover:bg-slate-800 hover:text-slate-100"
            }`}
          >
            <Icon size={14} className="hidden min-[80rem]:block" />
            {t[labelKey]}
          </button>
        ))}
      </nav>
      <div className="flex shrink-0 items-center gap-1.5">
        <select
          aria-label={t.environments}
          value={props.environments.activeId}
          onChange={(e) => props.onSelectEnvironment(e.target.value)}
          className="h-8 rounded-md border border-slate-800 bg-slate-950 px-2 text-xs text-slate-200"
        >
          {props.environments.profiles.map((p) => (
            <option key={p.id} value={p.id}>
              {p.name}
            </option>
          ))}
        </select>
        <button type="button" title={t.environments} onClick={props.onOpenEnvironments} className={`${iconButton} font-mono`}>
          {"{{}}"}
        </button>
        <button
          type="button"
          data-testid="theme-button"
          data-theme-value={theme}
          title={switchTitle}
          onClick={props.onCycleTheme}
          className={iconButton}
        >
          <ThemeIcon size={14} />
          <span className="hidden min-[96rem]:inline">{t[look.labelKey]}</span>
        </button>
        <button
          type="button"
          data-testid="language-button"
          title={t.switchLanguage}
          onClick={props.onToggleLocale}
          className={iconButton}
        >
          <Languages size={14} />
          {props.locale === "zh-CN" ? "EN" : "中文"}
        </button>
        <button type="button" title={t.settings} onClick={props.onOpenSettings} className={iconButton}>
          <Settings size={14} />
        </button>
      </div>
    </header>
  );
}
