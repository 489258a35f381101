import { previewSlug } from "../lib/fileStem";
import type { CollectionFile, ExportFormat, ExportSpecResult } from "../types";
import { yamlQuoted } from "./escape";

const POSTMAN_SCHEMA = "https://schema.getpostman.com/json/collection/v2.1.0/collection.json";

function postman(c: CollectionFile | undefined, name: string): string {
  const doc = {
    info: { _postman_id: c?.id ?? "", name, schema: POSTMAN_SCHEMA },
    item: (c?.requests ?? []).map((r) => ({ name: r.name, request: { method: r.method, url: { raw: r.url } } })),
  };
  return JSON.stringify(doc, null, 2);
}

function openApi(c: CollectionFile | undefined, name: string): string {
  const lines = ["openapi: 3.0.3", "info:", `  title: ${yamlQuoted(name)}`, "  version: 1.0.0", "paths:"];
  for (const r of c?.requests ?? []) {
    const method = r.method.toLowerCase();
    lines.push(`  ${yamlQuoted(`/${r.name.toLowerCase().replace(/\s+/g, "-")}`)}:`);
    lines.push(`    ${/^[a-z]+$/.test(method) ? method : yamlQuoted(method)}:`);
    lines.push(`      summary: ${yamlQuoted(r.name)}`);
  }
  return `${lines.join("\n")}\n`;
}

function markdown(c: CollectionFile | undefined, name: string, mask: boolean): string {
  const lines = [`# ${name}`, "", `> Mask secrets: ${mask ? "ON" : "OFF"}`, ""];
  (c?.requests ?? []).forEach((r, i) => {
    lines.push(`## ${i + 1}. ${r.name}`, "", "```http", `${r.method} ${r.url}`, "```", "");
  });
  return lines.join("\n");
}

export function simulateExport(
  collections: CollectionFile[],
  collectionId: string,
  format: ExportFormat,
  maskSecrets: boolean,
  given?: CollectionFile,
): ExportSpecResult {
  const c = given ?? collections.find((x) => x.id === collectionId) ?? collections[0];
  const name = c?.name || "Collection";
  const stem = previewSlug(name, "collection");
  if (format === "postman_v21") {
    return { format, suggestedFilename: `${stem}.postman_collection.json`, mimeType: "application/json", content: postman(c, name) };
  }
  if (format === "open_api30") {
    return { format, suggestedFilename: `${stem}.openapi.yaml`, mimeType: "application/yaml", content: openApi(c, name) };
  }
  return { format: "markdown", suggestedFilename: `${stem}.md`, mimeType: "text/markdown", content: markdown(c, name, maskSecrets) };
}
