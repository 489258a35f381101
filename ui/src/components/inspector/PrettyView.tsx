import { Filter, Search } from "lucide-react";
import { useDeferredValue } from "react";
import type { Dictionary } from "../../i18n";
import { suggestVarName } from "../../lib/factory";
import { evalJsonPathChunks, tokenizeJsonPath } from "../../lib/jsonPath";
import { chunkedText, filterLinesSteps, plainText, type FormattedBody, type ShownText } from "../../lib/responseText";
import type { Steps } from "../../lib/slices";
import { FIELD } from "../ui";
import { useSlicedValue } from "../useSlicedValue";
import { BodyViewer } from "./BodyViewer";

interface FilterResult {
  ok: boolean;
  count: number;
  text: ShownText;
}

// The root alone is the formatted body itself, which keeps the server's own tokens.
function* evaluate(body: FormattedBody, filter: string): Steps<FilterResult | null> {
  if (!body.isJson || filter.trim() === "") return null;
  try {
    if (tokenizeJsonPath(filter).length === 0) return { ok: true, count: 1, text: body.text };
  } catch {
    // The evaluator reports the same error below.
  }
  const value = yield* body.parsedSteps();
  const result = yield* evalJsonPathChunks(value, filter);
  return { ok: result.ok, count: result.matches.length, text: chunkedText(result.chunks) };
}

function* search(source: ShownText, query: string): Steps<ShownText> {
  return query.trim() === "" ? source : plainText(yield* filterLinesSteps(yield* source.fullSteps(), query));
}

export interface ViewQuery {
  filter: string;
  search: string;
}

interface PrettyViewProps {
  t: Dictionary;
  body: FormattedBody;
  query: ViewQuery;
  onQuery: (query: ViewQuery) => void;
  showFull: boolean;
  onShowFull: () => void;
  backendTruncated: boolean;
  onAddExtractor: (expression: string, name: string) => void;
}

export function PrettyView({ t, body, query, onQuery, showFull, onShowFull, backendTruncated, onAddExtractor }: PrettyViewProps) {
  // Typing stays responsive while a large body is refiltered behind it, in slices between
  // frames; the last result stays shown until the next one is ready.
  const filter = useDeferredValue(query.filter);
  const searchText = useDeferredValue(query.search);
  const evaluated = useSlicedValue(() => evaluate(body, filter), [body, filter]) ?? null;
  const source = evaluated?.ok ? evaluated.text : body.text;
  const shown = useSlicedValue(() => search(source, searchText), [source, searchText]) ?? source;
  const trimmed = query.filter.trim();

  return (
    <div className="flex min-h-0 flex-1 flex-col gap-2">
      {body.isJson && (
        <div className="flex items-center gap-2">
          <Filter size={13} className="text-slate-500" />
          <input
            className={`${FIELD} flex-1 font-mono`}
            placeholder={t.jsonPathPlaceholder}
            value={query.filter}
            onChange={(e) => onQuery({ ...query, filter: e.target.value })}
          />
          {evaluated && (
            <span
              data-testid="jsonpath-badge"
              className={`rounded border px-1.5 py-0.5 text-[11px] ${
                evaluated.ok ? "border-emerald-500/40 bg-emerald-950 text-emerald-400" : "border-rose-500/40 bg-rose-950 text-rose-400"
              }`}
            >
              {evaluated.ok ? `${evaluated.count} ${t.jsonPathMatches}` : t.jsonPathInvalid}
            </span>
          )}
          {evaluated?.ok && trimmed !== "" && (
            <button
              type="button"
              onClick={() => onAddExtractor(trimmed, suggestVarName(trimmed))}
              className="h-7 rounded-md border border-indigo-500/40 px-2 text-xs text-indigo-400 hover:bg-indigo-950"
            >
              {t.addAsExtractor}
            </button>
          )}
        </div>
      )}
      <div className="flex items-center gap-2">
        <Search size={13} className="text-slate-500" />
        <input
          className={`${FIELD} flex-1`}
          placeholder={t.searchBody}
          value={query.search}
          onChange={(e) => onQuery({ ...query, search: e.target.value })}
        />
        {body.isJson && <span className="rounded bg-slate-800 px-1.5 py-0.5 text-[10px] text-slate-300">JSON</span>}
      </div>
      <BodyViewer t={t} text={shown} showFull={showFull} onShowFull={onShowFull} backendTruncated={backendTruncated} />
    </div>
  );
}
