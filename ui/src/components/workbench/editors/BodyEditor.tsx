import type { Dictionary } from "../../../i18n";
import { NEW_BODY } from "../../../lib/factory";
import type { BodyConfig } from "../../../types";
import { ChoiceRow } from "../../ChoiceRow";
import { AREA, FIELD } from "../../ui";
import { KeyValueEditor } from "./KeyValueEditor";

const MODES = [
  { mode: "none", labelKey: "bodyNone" },
  { mode: "json", labelKey: "bodyJson" },
  { mode: "form", labelKey: "bodyForm" },
  { mode: "raw", labelKey: "bodyRaw" },
] as const;

// A GraphQL body is edited on its own tab: here no mode is highlighted and no field shown for it.
export function BodyEditor({ t, body, onChange }: { t: Dictionary; body: BodyConfig; onChange: (body: BodyConfig) => void }) {
  return (
    <div className="flex flex-col gap-3">
      <ChoiceRow
        choices={MODES.map(({ mode, labelKey }) => ({ id: mode, label: t[labelKey] }))}
        current={body.mode === "graphql" ? null : body.mode}
        onChoose={(mode) => onChange(NEW_BODY[mode]())}
      />
      {body.mode === "json" && (
        <textarea
          className={AREA}
          rows={10}
          placeholder='{"key": "value"}'
          translate="no"
          value={body.content}
          onChange={(e) => onChange({ ...body, content: e.target.value })}
        />
      )}
      {body.mode === "raw" && (
        <>
          <input
            className={`${FIELD} w-64`}
            aria-label={t.contentTypeLabel}
            title={t.contentTypeLabel}
            value={body.content_type}
            onChange={(e) => onChange({ ...body, content_type: e.target.value })}
          />
          <textarea
            className={AREA}
            rows={9}
            value={body.content}
            onChange={(e) => onChange({ ...body, content: e.target.value })}
          />
        </>
      )}
      {body.mode === "form" && (
        <KeyValueEditor
          rows={body.fields}
          onChange={(fields) => onChange({ mode: "form", fields })}
          keyPlaceholder={t.keyLabel}
          valuePlaceholder={t.valueLabel}
          addLabel={t.addRow}
          removeLabel={t.removeRow}
        />
      )}
    </div>
  );
}
