import type { HttpRequestSpec } from "../../../types";
import { AREA } from "../../ui";
import type { Dictionary } from "../../../i18n";

// Any edit makes the request a GraphQL POST, keeping the other field's text when it already was one.
export function GraphqlEditor({ t, request, onChange }: { t: Dictionary; request: HttpRequestSpec; onChange: (r: HttpRequestSpec) => void }) {
  const body = request.body;
  const query = body.mode === "graphql" ? body.query : "";
  const variables = body.mode === "graphql" ? body.variables : "{}";
  const set = (patch: { query?: string; variables?: string }) =>
    onChange({ ...request, method: "POST", body: { mode: "graphql", query, variables, ...patch } });
  return (
    <div className="flex flex-col gap-3 min-[64rem]:flex-row">
      <label className="flex flex-1 flex-col gap-1 text-xs text-slate-400">
        {t.graphqlQuery}
        <textarea
          className={AREA}
          rows={10}
          placeholder="query GetUser($id: ID!) { user(id: $id) { id name } }"
          translate="no"
          value={query}
          onChange={(e) => set({ query: e.target.value })}
        />
      </label>
      <label className="flex flex-1 flex-col gap-1 text-xs text-slate-400">
        {t.graphqlVariables}
        <textarea
          className={AREA}
          rows={10}
          placeholder='{"id": "1"}'
          translate="no"
          value={variables}
          onChange={(e) => set({ variables: e.target.value })}
        />
      </label>
    </div>
  );
}
