import { GitCompare, Pin } from "lucide-react";
import { useEffect, useMemo, useState, type ReactNode } from "react";
import type { Dictionary } from "../../i18n";
import { formatBytes, formatDuration, statusClass } from "../../lib/format";
import { plainText, prettyJson } from "../../lib/responseText";
import { runSliced } from "../../lib/slices";
import type { Baseline } from "../../store/uiStore";
import type { ExtractedVarResult, HttpResponseData } from "../../types";
import { AssertionsView } from "./AssertionsView";
import { BodyViewer } from "./BodyViewer";
import { DiffView } from "./DiffView";
import { ExtractedVarsBar } from "./ExtractedVarsBar";
import { HeadersView } from "./HeadersView";
import { PrettyView, type ViewQuery } from "./PrettyView";
import { formatText } from "../../i18n/format";
import { FailureNote } from "../Filled";

type ViewId = "pretty" | "headers" | "assertions" | "diff" | "raw";

export interface ResponseInspectorProps {
  t: Dictionary;
  response: HttpResponseData | null;
  httpError: string | null;
  httpLoading: boolean;
  baseline: Baseline | null;
  activeEnvName: string;
  autoApplyExtractors: boolean;
  onPinBaseline: (bodyFormatted: string) => void;
  onClearBaseline: () => void;
  onAddExtractor: (expression: string, name: string) => void;
  onApplyExtractedVars: (results: ExtractedVarResult[]) => void;
  onSetAutoApply: (on: boolean) => void;
}

const Centered = ({ children }: { children: ReactNode }) => (
  <div className="flex flex-1 items-center justify-center p-6 text-center text-xs text-slate-500">{children}</div>
);

export function ResponseInspector(props: ResponseInspectorProps) {
  const { t, response } = props;
  // View, filter and search outlive a response; they go when the mode is left.
  const [view, setView] = useState<ViewId>("pretty");
  const [query, setQuery] = useState<ViewQuery>({ filter: "", search: "" });
  // The show-full choice belongs to one response: a new one starts cut again.
  const [full, setFull] = useState<{ response: HttpResponseData | null; views: ViewId[] }>({ response: null, views: [] });
  const body = useMemo(() => prettyJson(response?.body ?? ""), [response]);
  const raw = useMemo(() => plainText(response?.body ?? ""), [response]);
  // The whole formatted body is laid out between frames once a response is shown, so pinning
  // it, the diff and the full view find it ready instead of building it on the click.
  useEffect(() => (body.isJson ? runSliced(body.text.fullSteps(), () => {}) : undefined), [body]);
  // A pin clicked before that is done finishes the layout between frames, then pins.
  const pin = () => {
    runSliced(body.text.fullSteps(), props.onPinBaseline);
  };

  let content: ReactNode;
  if (props.httpLoading) content = <Centered>{t.sending}</Centered>;
  else if (props.httpError !== null) {
    content = (
      <FailureNote
        t={t}
        text={props.httpError}
        className="m-3 rounded-md border border-rose-500/40 bg-rose-950 p-3 font-mono text-xs break-all text-rose-400"
        testId="http-error"
      />
    );
  } else if (!response) content = <Centered>{t.noResponseYet}</Centered>;
  else {
    const showFull = (v: ViewId) => full.response === response && full.views.includes(v);
    const onShowFull = (v: ViewId) => () =>
      setFull((f) => ({ response, views: f.response === response ? [...f.views, v] : [v] }));
    const passed = response.assertions.filter((a) => a.passed).length;
    const views: { id: ViewId; label: ReactNode }[] = [
      { id: "pretty", label: t.respPretty },
      { id: "headers", label: formatText(t.counted, { label: t.respHeaders, count: response.headers.length }) },
      { id: "assertions", label: formatText(t.counted, { label: t.respAssertions, count: `${passed}/${response.assertions.length}` }) },
      {
        id: "diff",
        label: (
          <>
            <GitCompare size={12} />
            {t.respDiff}
          </>
        ),
      },
      { id: "raw", label: t.respRaw },
    ];
    content = (
      <div className="flex min-h-0 flex-1 flex-col gap-2 p-2">
        <div className="flex flex-wrap items-center gap-1">
          {views.map(({ id, label }) => (
            <button
              key={id}
              type="button"
              data-view={id}
              aria-pressed={view === id}
              onClick={() => setView(id)}
              className={`flex h-7 items-center gap-1 rounded-md px-2 text-xs font-medium ${
                view === id ? "bg-slate-800 text-slate-100" : "text-slate-400 hover:bg-slate-800 hover:text-slate-100"
              }`}
            >
              {label}
            </button>
          ))}
          <span className="flex-1" />
          <button
            type="button"
            data-testid="pin-baseline"
            onClick={pin}
            className={`flex h-7 items-center gap-1 rounded-md border px-2 text-xs ${
              props.baseline ? "border-emerald-500/40 text-emerald-400" : "border-slate-800 text-slate-400 hover:bg-slate-800"
            }`}
          >
            <Pin size={12} />
            {props.baseline ? t.baselinePinned : t.pinBaseline}
          </button>
          <span className={`rounded border px-1.5 py-0.5 font-mono text-xs ${statusClass(response.status)}`} data-testid="response-status">
            {response.status} {response.statusText}
          </span>
          <span className="font-mono text-xs text-slate-400">{formatDuration(response.durationMs)}</span>
          <span className="font-mono text-xs text-slate-400">{formatBytes(response.sizeBytes)}</span>
        </div>
        {response.extractedVars.length > 0 && (
          <ExtractedVarsBar
            t={t}
            results={response.extractedVars}
            autoApply={props.autoApplyExtractors}
            onAutoApply={props.onSetAutoApply}
            onApply={props.onApplyExtractedVars}
          />
        )}
        {view === "pretty" && (
          <PrettyView
            t={t}
            body={body}
            query={query}
            onQuery={setQuery}
            showFull={showFull("pretty")}
            onShowFull={onShowFull("pretty")}
            backendTruncated={response.truncated}
            onAddExtractor={props.onAddExtractor}
          />
        )}
        {view === "headers" && <HeadersView t={t} headers={response.headers} />}
        {view === "assertions" && <AssertionsView t={t} results={response.assertions} />}
        {view === "diff" && (
          <DiffView
            t={t}
            baseline={props.baseline}
            current={body.text}
            status={response.status}
            envName={props.activeEnvName}
            onPin={pin}
            onClear={props.onClearBaseline}
          />
        )}
        {view === "raw" && (
          <BodyViewer
            t={t}
            text={raw}
            showFull={showFull("raw")}
            onShowFull={onShowFull("raw")}
            backendTruncated={response.truncated}
            textClass="text-slate-300"
          />
        )}
      </div>
    );
  }
  return (
    <section className="flex min-h-0 min-w-0 flex-1 flex-col rounded-lg border border-slate-800 bg-slate-900" data-testid="response-inspector">
      {content}
    </section>
  );
}
