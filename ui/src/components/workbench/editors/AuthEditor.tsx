import type { Dictionary } from "../../../i18n";
import { NEW_AUTH } from "../../../lib/factory";
import type { AuthConfig } from "../../../types";
import { ChoiceRow } from "../../ChoiceRow";
import { FIELD } from "../../ui";

const TYPES = [
  { type: "none", labelKey: "authNone" },
  { type: "bearer", labelKey: "authBearer" },
  { type: "basic", labelKey: "authBasic" },
  { type: "api_key", labelKey: "authApiKey" },
] as const;

// Choosing a type always installs its fresh record, also when it is the current type.
export function AuthEditor({ t, auth, onChange }: { t: Dictionary; auth: AuthConfig; onChange: (auth: AuthConfig) => void }) {
  return (
    <div className="flex flex-col gap-3">
      <ChoiceRow
        choices={TYPES.map(({ type, labelKey }) => ({ id: type, label: t[labelKey] }))}
        current={auth.type}
        onChoose={(type) => onChange(NEW_AUTH[type]())}
      />
      {auth.type === "bearer" && (
        <input
          className={FIELD}
          placeholder="{{apiToken}}"
          translate="no"
          value={auth.token}
          onChange={(e) => onChange({ ...auth, token: e.target.value })}
        />
      )}
      {auth.type === "basic" && (
        <div className="flex gap-1.5">
          <input
            className={`${FIELD} flex-1`}
            placeholder={t.authUsername}
            value={auth.username}
            onChange={(e) => onChange({ ...auth, username: e.target.value })}
          />
          <input
            className={`${FIELD} flex-1`}
            type="password"
            placeholder={t.authPassword}
            value={auth.password}
            onChange={(e) => onChange({ ...auth, password: e.target.value })}
          />
        </div>
      )}
      {auth.type === "api_key" && (
        <div className="flex gap-1.5">
          <input
            className={`${FIELD} flex-1`}
            placeholder="X-Api-Key"
            translate="no"
            value={auth.key}
            onChange={(e) => onChange({ ...auth, key: e.target.value })}
          />
          <input
            className={`${FIELD} flex-1`}
            placeholder="{{apiKey}}"
            translate="no"
            value={auth.value}
            onChange={(e) => onChange({ ...auth, value: e.target.value })}
          />
          <select
            className={FIELD}
            value={auth.in_location}
            onChange={(e) => onChange({ ...auth, in_location: e.target.value })}
          >
            <option value="header">{t.apiKeyInHeader}</option>
            <option value="query">{t.apiKeyInQuery}</option>
          </select>
        </div>
      )}
    </div>
  );
}
