import type { ModeInfo } from "../../modes";
import type { Dictionary } from "../../i18n";

// A mode whose panel has not been built in yet shows its name.
export function ModePlaceholder({ t, mode }: { t: Dictionary; mode: ModeInfo }) {
  const Icon = mode.icon;
  return (
    <div className="flex h-full flex-col items-center justify-center gap-2 text-slate-500">
      <Icon size={28} />
      <span className="text-sm">{t[mode.labelKey]}</span>
    </div>
  );
}
