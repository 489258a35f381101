// Dictionary texts with values: "{name}" stands for the value named `name`. Doubled braces
// ("{{baseUrl}}") are variable syntax shown to the user and never a placeholder.
const PLACEHOLDER = /(?<!\{)\{([A-Za-z]+)\}(?!\})/g;

export type Values<T = never> = Record<string, string | number | T>;

// The template cut into its literal pieces and its values, in order; a name without a value
// stays as written, so a missing value shows instead of vanishing.
export function formatParts<T>(template: string, values: Values<T>): Array<string | number | T> {
  const parts: Array<string | number | T> = [];
  let last = 0;
  for (const match of template.matchAll(PLACEHOLDER)) {
    const at = match.index ?? 0;
    if (at > last) parts.push(template.slice(last, at));
    parts.push(Object.hasOwn(values, match[1]) ? values[match[1]] : match[0]);
    last = at + match[0].length;
  }
  if (last < template.length) parts.push(template.slice(last));
  return parts;
}

export const formatText = (template: string, values: Values): string => formatParts(template, values).join("");
