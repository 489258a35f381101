import { MODES } from "../../modes";
import { ModePlaceholder } from "./ModePlaceholder";
import type { PanelProps } from "./panelProps";

export function BenchPanel({ t }: PanelProps) {
  return <ModePlaceholder t={t} mode={MODES.find((m) => m.id === "benchmark")!} />;
}
