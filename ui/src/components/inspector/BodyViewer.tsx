import { AlertTriangle } from "lucide-react";
import { useMemo } from "react";
import type { Dictionary } from "../../i18n";
import { formatBytes } from "../../lib/format";
import { guardShownText, type ShownText } from "../../lib/responseText";

// Lines per block of the text; the page lays out only the blocks in view, so a long text costs
// little to show. Each block's height before it is laid out is estimated from its line count.
const BLOCK_LINES = 64;
const LINE_PX = 16;

function textBlocks(text: string): string[] {
  const lines = text.split("\n");
  const blocks: string[] = [];
  for (let i = 0; i < lines.length; i += BLOCK_LINES) {
    const last = i + BLOCK_LINES >= lines.length;
    // The line break between two blocks stays in the text, so copying keeps it.
    blocks.push(lines.slice(i, i + BLOCK_LINES).join("\n") + (last ? "" : "\n"));
  }
  return blocks;
}

interface BodyViewerProps {
  t: Dictionary;
  text: ShownText;
  showFull: boolean;
  onShowFull: () => void;
  backendTruncated: boolean;
  textClass?: string;
}

export function BodyViewer({ t, text, showFull, onShowFull, backendTruncated, textClass = "text-slate-200" }: BodyViewerProps) {
  const guarded = useMemo(() => (showFull ? null : guardShownText(text)), [text, showFull]);
  const shown = guarded ? guarded.text : text.full();
  const blocks = useMemo(() => textBlocks(shown), [shown]);
  return (
    <div className="flex min-h-0 flex-1 flex-col gap-2">
      {backendTruncated && (
        <p className="flex items-center gap-1.5 rounded-md border border-rose-500/40 bg-rose-950 px-2 py-1 text-xs text-rose-400">
          <AlertTriangle size={13} />
          {t.bodyStreamTruncated}
        </p>
      )}
      {guarded?.truncated && (
        <p
          className="flex items-center gap-2 rounded-md border border-amber-500/40 bg-amber-950 px-2 py-1 text-xs text-amber-400"
          data-testid="large-body-guard"
        >
          <span className="flex-1">
            {t.bodyLargeGuardHint} ({formatBytes(guarded.totalChars)})
          </span>
          <button type="button" onClick={onShowFull} className="rounded border border-amber-500/40 px-1.5 hover:bg-amber-900">
            {t.showFullBody}
          </button>
        </p>
      )}
      <pre
        data-testid="body-text"
        className={`min-h-0 flex-1 overflow-auto rounded-md bg-slate-950 p-2 font-mono text-xs break-all whitespace-pre-wrap ${textClass}`}
      >
        {shown === "" ? (
          <span className="text-slate-600">(empty)</span>
        ) : (
          blocks.map((block, i) => (
            <div
              key={i}
              style={{ contentVisibility: "auto", containIntrinsicSize: `auto ${BLOCK_LINES * LINE_PX}px` }}
            >
              {block}
            </div>
          ))
        )}
      </pre>
    </div>
  );
}
