import type { EnvVariable, HttpRequestSpec } from "../../types";
import { maskSecretValues, SNIPPET_MASK } from "../vars";
import { goSnippet, javaSnippet, rustSnippet } from "./compiled";
import { axiosSnippet, fetchSnippet } from "./javascript";
import { normalizeSnippetRequest, type SnippetRequest } from "./normalize";
import { pythonSnippet } from "./python";
import { curlSnippet, powershellSnippet } from "./shell";

export { normalizeSnippetRequest, type SnippetRequest } from "./normalize";

export const SNIPPET_TARGETS = [
  { id: "curl", label: "cURL (Bash)", emit: curlSnippet },
  { id: "powershell", label: "PowerShell", emit: powershellSnippet },
  { id: "javascript-fetch", label: "JavaScript (fetch)", emit: fetchSnippet },
  { id: "typescript-axios", label: "TypeScript (axios)", emit: axiosSnippet },
  { id: "python-requests", label: "Python (requests)", emit: pythonSnippet },
  { id: "go-http", label: "Go (net/http)", emit: goSnippet },
  { id: "rust-reqwest", label: "Rust (reqwest)", emit: rustSnippet },
  { id: "java-httpclient", label: "Java (HttpClient)", emit: javaSnippet },
] as const satisfies readonly { id: string; label: string; emit: (r: SnippetRequest) => string }[];

export type SnippetTargetId = (typeof SNIPPET_TARGETS)[number]["id"];

export function generateSnippet(
  request: HttpRequestSpec,
  variables: EnvVariable[],
  target: SnippetTargetId,
  options: { maskSecrets?: boolean } = {},
): string {
  const mask = options.maskSecrets ?? true;
  const emitter = SNIPPET_TARGETS.find((t) => t.id === target) ?? SNIPPET_TARGETS[0];
  const text = emitter.emit(normalizeSnippetRequest(request, variables, mask));
  return mask ? maskSecretValues(text, variables, SNIPPET_MASK) : text;
}
