import { Activity, Gauge, Globe, ListChecks, Radio, Server, type LucideIcon } from "lucide-react";
import type { DictKey } from "./i18n";
import type { ModeId } from "./store/uiStore";

export interface ModeInfo {
  id: ModeId;
  labelKey: DictKey;
  icon: LucideIcon;
}

export const MODES: ModeInfo[] = [
  { id: "http", labelKey: "modeHttp", icon: Globe },
  { id: "runner", labelKey: "modeRunner", icon: ListChecks },
  { id: "stream", labelKey: "modeStream", icon: Radio },
  { id: "proxy", labelKey: "modeProxy", icon: Activity },
  { id: "mock", labelKey: "modeMock", icon: Server },
  { id: "benchmark", labelKey: "modeBenchmark", icon: Gauge },
];
