// Escaping for the texts the preview embeds in its reports and exports.

const XML_ENTITIES: Record<string, string> = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&apos;" };

export function escapeXml(text: string): string {
  return text.replace(/[&<>"']/g, (ch) => XML_ENTITIES[ch]);
}

// A double-quoted YAML scalar; JSON string syntax is valid YAML.
export function yamlQuoted(text: string): string {
  return JSON.stringify(text);
}

export function markdownCell(text: string): string {
  return text.replace(/\|/g, "\\|").replace(/\r?\n/g, " ");
}
