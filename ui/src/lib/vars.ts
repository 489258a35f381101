import type { DictKey } from "../i18n";
import type { AuthConfig, BodyConfig, EnvVariable, HttpRequestSpec, KeyValueItem } from "../types";
import { randomBytes, randomChars, randomUuid } from "./random";
import { SecretMask } from "./secretMask";

export const BULLET_MASK = "••••••••";
export const SNIPPET_MASK = "<REDACTED>";
// Same reserved test domain as the core's $randomEmail.
export const RANDOM_EMAIL_DOMAIN = "korvesta.test";

const ALNUM = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
const LOWER_ALNUM = "abcdefghijklmnopqrstuvwxyz0123456789";
const REFERENCE = /\{\{\s*([^}]+?)\s*\}\}/g;

export interface DynamicVarInfo {
  token: string;
  labelKey: DictKey;
}

export const DYNAMIC_VARS: DynamicVarInfo[] = [
  { token: "{{$uuid}}", labelKey: "dynUuid" },
  { token: "{{$guid}}", labelKey: "dynGuid" },
  { token: "{{$timestamp}}", labelKey: "dynTimestamp" },
  { token: "{{$timestampMs}}", labelKey: "dynTimestampMs" },
  { token: "{{$isoTimestamp}}", labelKey: "dynIsoTimestamp" },
  { token: "{{$randomInt}}", labelKey: "dynRandomInt" },
  { token: "{{$randomString}}", labelKey: "dynRandomString" },
  { token: "{{$randomHex}}", labelKey: "dynRandomHex" },
  { token: "{{$randomEmail}}", labelKey: "dynRandomEmail" },
];

const DYNAMIC_VALUES: Record<string, () => string> = {
  $uuid: randomUuid,
  $guid: randomUuid,
  $timestamp: () => String(Math.floor(Date.now() / 1000)),
  $timestampMs: () => String(Date.now()),
  $isoTimestamp: () => new Date().toISOString().replace(/\.\d{3}Z$/, "Z"),
  $randomInt: () => {
    const b = randomBytes(4);
    const n = (b[0] | (b[1] << 8) | (b[2] << 16) | (b[3] << 24)) >>> 0;
    return String(1000 + (n % 999000));
  },
  $randomString: () => randomChars(ALNUM, 12),
  $randomHex: () => Array.from(randomBytes(8), (x) => x.toString(16).padStart(2, "0")).join(""),
  $randomEmail: () => `user_${randomChars(LOWER_ALNUM, 8)}@${RANDOM_EMAIL_DOMAIN}`,
};

export function evalDynamicVar(name: string): string | undefined {
  const key = name.trim();
  return Object.prototype.hasOwnProperty.call(DYNAMIC_VALUES, key) ? DYNAMIC_VALUES[key]() : undefined;
}

export interface InterpolateOptions {
  preserveSecretPlaceholders?: boolean;
}

export function interpolateVars(text: string, variables: EnvVariable[], options: InterpolateOptions = {}): string {
  if (!text.includes("{{")) return text;
  const table = new Map<string, EnvVariable>();
  for (const variable of variables) {
    const name = variable.key.trim();
    if (variable.enabled && name !== "") table.set(name, variable);
  }
  return text.replace(REFERENCE, (whole: string, raw: string) => {
    const name = raw.trim();
    if (name.startsWith("$")) {
      const dynamic = evalDynamicVar(name);
      if (dynamic !== undefined) return dynamic;
    }
    const variable = table.get(name);
    if (!variable) return whole;
    if (options.preserveSecretPlaceholders && variable.secret) return `{{${name}}}`;
    return variable.value;
  });
}

// The core's rule (SecretMask): every spelling of each secret, longer values first, so a secret
// contained in a longer one cannot leave part of it visible.
export function maskSecretValues(text: string, variables: EnvVariable[], mask: string = BULLET_MASK): string {
  const secrets = variables.filter((v) => v.enabled && v.secret).map((v) => v.value);
  return new SecretMask(secrets, mask).apply(text);
}

function interpolateRows(rows: KeyValueItem[], variables: EnvVariable[], options: InterpolateOptions): KeyValueItem[] {
  return rows.map((row) => ({
    ...row,
    key: interpolateVars(row.key, variables, options),
    value: interpolateVars(row.value, variables, options),
  }));
}

function interpolateAuth(auth: AuthConfig, variables: EnvVariable[], options: InterpolateOptions): AuthConfig {
  const t = (s: string) => interpolateVars(s, variables, options);
  switch (auth.type) {
    case "bearer":
      return { type: "bearer", token: t(auth.token) };
    case "basic":
      return { type: "basic", username: t(auth.username), password: t(auth.password) };
    case "api_key":
      return { type: "api_key", key: t(auth.key), value: t(auth.value), in_location: auth.in_location };
    default:
      return { ...auth };
  }
}

function interpolateBody(body: BodyConfig, variables: EnvVariable[], options: InterpolateOptions): BodyConfig {
  const t = (s: string) => interpolateVars(s, variables, options);
  switch (body.mode) {
    case "json":
      return { mode: "json", content: t(body.content) };
    case "raw":
      return { mode: "raw", content: t(body.content), content_type: t(body.content_type) };
    case "form":
      return { mode: "form", fields: interpolateRows(body.fields, variables, options) };
    case "graphql":
      return { mode: "graphql", query: t(body.query), variables: t(body.variables) };
    default:
      return { ...body };
  }
}

export function interpolateRequestSpec(
  request: HttpRequestSpec,
  variables: EnvVariable[],
  options: InterpolateOptions = {},
): HttpRequestSpec {
  return {
    ...structuredClone(request),
    url: interpolateVars(request.url, variables, options),
    params: interpolateRows(request.params, variables, options),
    headers: interpolateRows(request.headers, variables, options),
    auth: interpolateAuth(request.auth, variables, options),
    body: interpolateBody(request.body, variables, options),
  };
}

// Lone surrogates cannot be UTF-8 encoded; they become U+FFFD like any invalid text.
function wellFormed(text: string): string {
  let out = "";
  for (let i = 0; i < text.length; i += 1) {
    const unit = text.charCodeAt(i);
    const isHigh = unit >= 0xd800 && unit <= 0xdbff;
    const nextIsLow = i + 1 < text.length && text.charCodeAt(i + 1) >= 0xdc00 && text.charCodeAt(i + 1) <= 0xdfff;
    if (isHigh && nextIsLow) {
      out += text[i] + text[i + 1];
      i += 1;
    } else {
      out += unit >= 0xd800 && unit <= 0xdfff ? "\uFFFD" : text[i];
    }
  }
  return out;
}

export function encodeComponent(text: string): string {
  try {
    return encodeURIComponent(text);
  } catch {
    return encodeURIComponent(wellFormed(text));
  }
}

export function previewResolvedUrl(url: string, params: KeyValueItem[], variables: EnvVariable[]): string {
  let resolved = interpolateVars(url, variables);
  const pairs = params
    .filter((p) => p.enabled && p.key.trim() !== "")
    .map((p) => {
      const key = encodeComponent(interpolateVars(p.key.trim(), variables));
      return `${key}=${encodeComponent(interpolateVars(p.value, variables))}`;
    });
  if (pairs.length > 0) resolved += (resolved.includes("?") ? "&" : "?") + pairs.join("&");
  return maskSecretValues(resolved, variables);
}
