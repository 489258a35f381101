// Finds English prose in a page drawn in another language: every text node and every title,
// aria-label, placeholder and alt attribute, minus user data and a few allowed terms. Used by the
// tests of the Chinese interface.

// Attributes a user reads (or hears) as the page's own words.
const READ_ATTRIBUTES = ["title", "aria-label", "placeholder", "alt"] as const;
// Of those, the ones `translate="no"` also covers: an example of what to type is not prose.
const EXAMPLE_ATTRIBUTES = new Set(["placeholder"]);

// A token is prose when it is letters only, perhaps joined by hyphens, apostrophes or
// underscores (so a wire id such as `status_equals` counts); one holding digits, slashes, dots,
// braces or other code characters is a number, a path, an address or syntax.
const PROSE_TOKEN = /^[A-Za-z]+(?:['’_-][A-Za-z]+)*$/;
// Brackets and quotes around a word, and sentence marks after it, are not part of it.
const EDGE_PUNCTUATION = /^[(["'“‘]+|[)\]"'”’,.;:!?…]+$/g;

export interface Leak {
  // Where it was found: the text itself, or the attribute and its element.
  where: string;
  text: string;
  words: string[];
}

export interface Allowance {
  // Terms written the same in every language (protocol and product names), compared exactly.
  terms: ReadonlySet<string>;
  // Texts that are the user's data or the core's answers, shown as they are.
  data: readonly string[];
}

const isWordChar = (c: string | undefined) => c !== undefined && /[A-Za-z0-9]/.test(c);

// The text with every whole occurrence of a data text blanked out, longest first.
function withoutData(text: string, data: readonly string[]): string {
  let rest = text;
  for (const item of data) {
    let at = rest.indexOf(item);
    while (at >= 0) {
      const end = at + item.length;
      if (!isWordChar(rest[at - 1]) && !isWordChar(rest[end])) {
        rest = `${rest.slice(0, at)} ${rest.slice(end)}`;
        at = rest.indexOf(item, at + 1);
      } else {
        at = rest.indexOf(item, at + 1);
      }
    }
  }
  return rest;
}

// The English words of a text: tokens are cut at white space and at every non-ASCII character
// (Chinese text sits next to Latin terms without spaces).
export function englishWords(text: string, allowance: Allowance): string[] {
  const words: string[] = [];
  for (const raw of withoutData(text, allowance.data).split(/[\s\u0080-\uffff]+/)) {
    const token = raw.replace(EDGE_PUNCTUATION, "");
    if (allowance.terms.has(token) || !PROSE_TOKEN.test(token)) continue;
    for (const word of token.split(/['’_-]/)) {
      if (word.length >= 2 && !allowance.terms.has(word)) words.push(word);
    }
  }
  return words;
}

const describe = (element: Element) => {
  const id = element.getAttribute("data-testid");
  return `<${element.tagName.toLowerCase()}${id ? ` data-testid="${id}"` : ""}>`;
};

// Data texts sorted longest first, so a long one is blanked before a short one inside it.
export const dataTexts = (texts: Iterable<string>): string[] =>
  [...new Set([...texts].map((t) => t.trim()).filter((t) => t !== ""))].sort((a, b) => b.length - a.length);

export function untranslatedTexts(root: Element, allowance: Allowance): Leak[] {
  const leaks: Leak[] = [];
  const note = (where: string, text: string) => {
    const words = englishWords(text, allowance);
    if (words.length > 0) leaks.push({ where, text, words });
  };
  const visit = (node: Node, example: boolean) => {
    if (node.nodeType === Node.TEXT_NODE) {
      if (!example) note("text", node.textContent ?? "");
      return;
    }
    if (!(node instanceof Element) || node.tagName === "SCRIPT" || node.tagName === "STYLE") return;
    // A text field's content is what the user typed.
    const typed = node.tagName === "TEXTAREA";
    const inExample = example || node.getAttribute("translate") === "no";
    for (const name of READ_ATTRIBUTES) {
      const value = node.getAttribute(name);
      if (value !== null && !(inExample && EXAMPLE_ATTRIBUTES.has(name))) note(`${name} of ${describe(node)}`, value);
    }
    if (!typed) for (const child of node.childNodes) visit(child, inExample);
  };
  visit(root, false);
  return leaks;
}
