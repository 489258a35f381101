import { useVirtualizer } from "@tanstack/react-virtual";
import { ArrowDownLeft, ArrowUpRight, Info } from "lucide-react";
import { useRef } from "react";
import type { StreamFrame } from "../../types";
import type { Dictionary, Locale } from "../../i18n";

// Estimated height of one log row, and rows drawn beyond the visible ones on each side.
const ROW_HEIGHT_PX = 52;
const OVERSCAN_ROWS = 10;

const BADGE: Record<string, { className: string; Icon: typeof Info }> = {
  sys: { className: "bg-slate-700 text-slate-200", Icon: Info },
  out: { className: "bg-indigo-600 text-white", Icon: ArrowUpRight },
  in: { className: "bg-emerald-600 text-white", Icon: ArrowDownLeft },
};

// In the interface language, not the system's.
const timeOfDay = (ms: number, locale: Locale) => new Date(ms).toLocaleTimeString(locale);

function FrameRow({ frame, locale }: { frame: StreamFrame; locale: Locale }) {
  const badge = BADGE[frame.direction] ?? BADGE.sys;
  return (
    <div className="flex h-full items-center gap-2 border-b border-slate-800 px-3 text-xs" data-testid="stream-frame">
      <span className={`flex shrink-0 items-center gap-1 rounded px-1.5 py-0.5 font-mono ${badge.className}`}>
        <badge.Icon size={12} />
        {frame.eventType}
      </span>
      <span className="min-w-0 flex-1 truncate font-mono text-slate-200">{frame.payload}</span>
      <span className="shrink-0 text-slate-500">{timeOfDay(frame.timestampMs, locale)}</span>
    </div>
  );
}

// The frames newest first; only the visible rows (and a few around them) are drawn.
export function StreamFrameLog({ t, locale, frames }: { t: Dictionary; locale: Locale; frames: StreamFrame[] }) {
  const scroller = useRef<HTMLDivElement>(null);
  const virtualizer = useVirtualizer({
    count: frames.length,
    getScrollElement: () => scroller.current,
    estimateSize: () => ROW_HEIGHT_PX,
    overscan: OVERSCAN_ROWS,
    getItemKey: (index) => frames[index].id,
  });
  if (frames.length === 0) {
    return <div className="flex flex-1 items-center justify-center text-xs text-slate-500">{t.streamNoFrames}</div>;
  }
  return (
    <div ref={scroller} className="min-h-0 flex-1 overflow-auto" data-testid="stream-log">
      <div className="relative w-full" style={{ height: virtualizer.getTotalSize() }}>
        {virtualizer.getVirtualItems().map((item) => (
          <div
            key={item.key}
            className="absolute left-0 top-0 w-full"
            style={{ height: item.size, transform: `translateY(${item.start}px)` }}
          >
            <FrameRow frame={frames[item.index]} locale={locale} />
          </div>
        ))}
      </div>
    </div>
  );
}
