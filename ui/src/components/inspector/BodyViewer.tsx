import { AlertTriangle } from "lucide-react";
import { useMemo } from "react";
import type { Dictionary } from "../../i18n";
import { formatBytes } from "../../lib/format";
import { guardShownText, type ShownText } from "../../lib/responseText";
import { formatText } from "../../i18n/format";

// Lines per block of the text; the page lays out only the blocks in view, so a long text costs
// little to show. Each block's height before it is laid out is estimated from its line count.
// Large blocks keep the element count (and the work of drawing them) small for a long text.
const BLOCK_LINES = 1024;
const LINE_PX = 16;

// The text cut after every BLOCK_LINES-th line break; the breaks stay in the text, so copying
// keeps them.
export function textBlocks(text: string, blockLines: number = BLOCK_LINES): string[] {
  const blocks: string[] = [];
  let start = 0;
  for (;;) {
    // This block ends just after its last line break, or with the text.
    let end = start - 1;
    for (let line = 0; line < blockLines && (end = text.indexOf("\n", end + 1)) !== -1; line += 1);
    if (end === -1) {
      blocks.push(text.slice(start));
      return blocks;
    }
    blocks.push(text.slice(start, end + 1));
    start = end + 1;
  }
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
            {formatText(t.counted, { label: t.bodyLargeGuardHint, count: formatBytes(guarded.totalChars) })}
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
          <span className="text-slate-600">{t.emptyBody}</span>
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
