import type { ModeId } from "../../store/uiStore";
import { BenchPanel } from "./BenchPanel";
import { MockPanel } from "./MockPanel";
import type { PanelProps } from "./panelProps";
import { ProxyPanel } from "./ProxyPanel";
import { RunnerPanel } from "./RunnerPanel";
import { StreamPanel } from "./StreamPanel";

// The panel of every mode but the request workbench.
export function ModePanel({ mode, ...props }: PanelProps & { mode: Exclude<ModeId, "http"> }) {
  switch (mode) {
    case "runner":
      return <RunnerPanel {...props} />;
    case "stream":
      return <StreamPanel {...props} />;
    case "proxy":
      return <ProxyPanel {...props} />;
    case "mock":
      return <MockPanel {...props} />;
    case "benchmark":
      return <BenchPanel {...props} />;
  }
}
