import { useState } from "react";
import type { DictKey, Dictionary } from "../../i18n";
import type { HttpRequestSpec } from "../../types";
import { AssertionEditor } from "./editors/AssertionEditor";
import { AuthEditor } from "./editors/AuthEditor";
import { BodyEditor } from "./editors/BodyEditor";
import { ExtractorEditor } from "./editors/ExtractorEditor";
import { GraphqlEditor } from "./editors/GraphqlEditor";
import { KeyValueEditor } from "./editors/KeyValueEditor";

type TabId = "params" | "headers" | "auth" | "body" | "graphql" | "assertions" | "extract";

const enabledCount = (rows: { enabled: boolean }[] | undefined) => (rows ?? []).filter((r) => r.enabled).length;

const TABS: { id: TabId; labelKey: DictKey; count?: (r: HttpRequestSpec) => number }[] = [
  { id: "params", labelKey: "tabParams", count: (r) => enabledCount(r.params) },
  { id: "headers", labelKey: "tabHeaders", count: (r) => enabledCount(r.headers) },
  { id: "auth", labelKey: "tabAuth" },
  { id: "body", labelKey: "tabBody" },
  { id: "graphql", labelKey: "tabGraphql" },
  { id: "assertions", labelKey: "tabAssertions", count: (r) => enabledCount(r.assertions) },
  { id: "extract", labelKey: "tabExtract", count: (r) => enabledCount(r.extractors) },
];

interface RequestTabsProps {
  t: Dictionary;
  request: HttpRequestSpec;
  onChange: (request: HttpRequestSpec) => void;
}

export function RequestTabs({ t, request, onChange }: RequestTabsProps) {
  const [tab, setTab] = useState<TabId>("params");
  const set = (patch: Partial<HttpRequestSpec>) => onChange({ ...request, ...patch });
  return (
    <section className="flex min-h-0 min-w-0 flex-1 flex-col rounded-lg border border-slate-800 bg-slate-900" data-testid="request-tabs">
      {/* Wraps rather than scrolls: a narrow pane shows every tab, none cut off. */}
      <div role="tablist" className="flex shrink-0 flex-wrap gap-x-0.5 border-b border-slate-800 px-2">
        {TABS.map(({ id, labelKey, count }) => {
          const n = count?.(request) ?? 0;
          return (
            <button
              key={id}
              type="button"
              role="tab"
              data-tab={id}
              aria-selected={tab === id}
              onClick={() => setTab(id)}
              className={`flex shrink-0 items-center gap-1 border-b-2 px-2.5 py-2 text-xs font-medium ${
                tab === id ? "border-indigo-500 text-slate-100" : "border-transparent text-slate-400 hover:text-slate-200"
              }`}
            >
              {t[labelKey]}
              {n > 0 && (
                <span data-testid="tab-count" className="rounded bg-slate-800 px-1 text-[10px] text-slate-300">
                  {n}
                </span>
              )}
            </button>
          );
        })}
      </div>
      <div className="min-h-0 flex-1 overflow-auto p-3" role="tabpanel">
        {tab === "params" && (
          <KeyValueEditor
            rows={request.params}
            onChange={(params) => set({ params })}
            keyPlaceholder={t.keyLabel}
            valuePlaceholder={t.valueLabel}
            addLabel={t.addRow}
            removeLabel={t.removeRow}
          />
        )}
        {tab === "headers" && (
          <KeyValueEditor
            rows={request.headers}
            onChange={(headers) => set({ headers })}
            keyPlaceholder={t.headerName}
            valuePlaceholder={t.valueLabel}
            addLabel={t.addRow}
            removeLabel={t.removeRow}
          />
        )}
        {tab === "auth" && <AuthEditor t={t} auth={request.auth} onChange={(auth) => set({ auth })} />}
        {tab === "body" && <BodyEditor t={t} body={request.body} onChange={(body) => set({ body })} />}
        {tab === "graphql" && <GraphqlEditor t={t} request={request} onChange={onChange} />}
        {tab === "assertions" && (
          <AssertionEditor t={t} rules={request.assertions} onChange={(assertions) => set({ assertions })} />
        )}
        {tab === "extract" && (
          <ExtractorEditor t={t} extractors={request.extractors ?? []} onChange={(extractors) => set({ extractors })} />
        )}
      </div>
    </section>
  );
}
