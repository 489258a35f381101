import type { Dictionary } from "../../../i18n";
import { EXTRACTOR_SOURCES, extractorSourceName } from "../../../i18n/names";
import { newExtractor } from "../../../lib/factory";
import type { ExtractorSource, ResponseExtractor } from "../../../types";
import { FIELD } from "../../ui";
import { AddRowButton, RemoveRowButton } from "./rowButtons";

// An example expression of each source, shown as the field's placeholder.
const EXAMPLES: Record<ExtractorSource, string> = {
  json_path: "$.data.token",
  header: "x-auth-token",
  regex: '"token":"([^"]+)"',
};

export function ExtractorEditor({
  t,
  extractors,
  onChange,
}: {
  t: Dictionary;
  extractors: ResponseExtractor[];
  onChange: (extractors: ResponseExtractor[]) => void;
}) {
  const edit = (at: number, patch: Partial<ResponseExtractor>) =>
    onChange(extractors.map((x, i) => (i === at ? { ...x, ...patch } : x)));
  return (
    <div className="flex flex-col gap-1.5">
      <p className="text-xs text-slate-500">{t.extractEmptyHint}</p>
      {extractors.map((x, i) => (
        <div key={i} className="flex items-center gap-1.5" data-testid="extractor-row">
          <input type="checkbox" checked={x.enabled} onChange={(e) => edit(i, { enabled: e.target.checked })} />
          <select
            className={FIELD}
            aria-label={t.extractSource}
            value={x.source}
            onChange={(e) => edit(i, { source: e.target.value as ExtractorSource })}
          >
            {EXTRACTOR_SOURCES.map((source) => (
              <option key={source} value={source}>
                {extractorSourceName(t, source)}
              </option>
            ))}
          </select>
          <input
            className={`${FIELD} flex-[1.4_1_0%] font-mono`}
            placeholder={EXAMPLES[x.source]}
            translate="no"
            value={x.expression}
            onChange={(e) => edit(i, { expression: e.target.value })}
          />
          <input
            className={`${FIELD} flex-1`}
            placeholder={t.extractTargetVar}
            value={x.targetVar}
            onChange={(e) => edit(i, { targetVar: e.target.value, name: e.target.value })}
          />
          <label className="flex items-center gap-1 text-xs text-slate-400">
            <input type="checkbox" checked={x.secret} onChange={(e) => edit(i, { secret: e.target.checked })} />
            {t.extractSecret}
          </label>
          <RemoveRowButton label={t.removeRow} onClick={() => onChange(extractors.filter((_, j) => j !== i))} />
        </div>
      ))}
      <AddRowButton label={t.addRow} onClick={() => onChange([...extractors, newExtractor()])} />
    </div>
  );
}
