import { useState } from "react";
import type { Dictionary } from "../../i18n";
import { extractorFromFilter } from "../../lib/factory";
import type { Baseline } from "../../store/uiStore";
import type { EnvVariable, ExtractedVarResult, HttpRequestSpec, HttpResponseData } from "../../types";
import { ResponseInspector } from "../inspector/ResponseInspector";
import { SnippetDialog } from "../SnippetDialog";
import { RequestBar } from "./RequestBar";
import { RequestTabs } from "./RequestTabs";

export interface RequestWorkbenchProps {
  t: Dictionary;
  activeRequest: HttpRequestSpec;
  // Whether the request holds edits not yet saved.
  unsaved: boolean;
  activeEnvVars: EnvVariable[];
  activeEnvName: string;
  response: HttpResponseData | null;
  httpError: string | null;
  httpLoading: boolean;
  baseline: Baseline | null;
  autoApplyExtractors: boolean;
  setActiveRequest: (request: HttpRequestSpec) => void;
  sendHttp: () => void;
  saveActiveRequest: () => void;
  copyCurl: () => Promise<boolean>;
  pinBaseline: (bodyFormatted: string) => void;
  clearBaseline: () => void;
  applyExtractedVars: (results: ExtractedVarResult[]) => void;
  setAutoApplyExtractors: (on: boolean) => void;
  notify: (text: string) => void;
  copyFailed: (failure: unknown) => void;
}

export function RequestWorkbench(props: RequestWorkbenchProps) {
  const { t, activeRequest: request } = props;
  const [snippetOpen, setSnippetOpen] = useState(false);

  const addExtractor = (expression: string, name: string) => {
    props.setActiveRequest({ ...request, extractors: [...(request.extractors ?? []), extractorFromFilter(expression, name)] });
    props.notify(`${t.extractorAdded}: ${name}`);
  };

  return (
    <div className="flex h-full flex-col gap-3 p-3" data-testid="request-workbench">
      <RequestBar
        t={t}
        request={request}
        unsaved={props.unsaved}
        variables={props.activeEnvVars}
        loading={props.httpLoading}
        onChange={props.setActiveRequest}
        onSend={props.sendHttp}
        onSave={props.saveActiveRequest}
        onCopyCurl={props.copyCurl}
        onOpenSnippet={() => setSnippetOpen(true)}
        onCopyFailed={props.copyFailed}
      />
      <div className="flex min-h-0 flex-1 flex-col gap-3 min-[64rem]:flex-row">
        <RequestTabs t={t} request={request} onChange={props.setActiveRequest} />
        <ResponseInspector
          t={t}
          response={props.response}
          httpError={props.httpError}
          httpLoading={props.httpLoading}
          baseline={props.baseline}
          activeEnvName={props.activeEnvName}
          autoApplyExtractors={props.autoApplyExtractors}
          onPinBaseline={props.pinBaseline}
          onClearBaseline={props.clearBaseline}
          onAddExtractor={addExtractor}
          onApplyExtractedVars={props.applyExtractedVars}
          onSetAutoApply={props.setAutoApplyExtractors}
        />
      </div>
      {snippetOpen && (
        <SnippetDialog
          t={t}
          request={request}
          variables={props.activeEnvVars}
          onClose={() => setSnippetOpen(false)}
          onCopyFailed={props.copyFailed}
        />
      )}
    </div>
  );
}
