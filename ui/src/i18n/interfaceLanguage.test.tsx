import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AppRoot } from "../components/AppRoot";
import { SNIPPET_TARGETS } from "../lib/snippets";
import { resetPreview } from "../preview/backend";
import { createUiStore, initialUiState, type ModeId } from "../store/uiStore";
import { dictionaryFor, type Dictionary, type Locale } from "./index";
import { dataTexts, englishWords, untranslatedTexts, type Allowance } from "./untranslated";

// Everything the browser preview answers is the user's data or the core's words: recorded here.
const seen = vi.hoisted(() => ({ strings: [] as string[] }));
// Wire fields holding ids the interface must name itself, never data to show as it is.
const ID_FIELDS = new Set(["kind", "source", "type", "mode", "in_location", "direction", "protocol", "format", "theme", "locale"]);

function record(value: unknown, key = ""): void {
  if (typeof value === "string") {
    if (!ID_FIELDS.has(key)) seen.strings.push(value);
  } else if (value instanceof Error) {
    seen.strings.push(value.message);
  } else if (Array.isArray(value)) {
    for (const item of value) record(item, key);
  } else if (typeof value === "object" && value !== null) {
    for (const [k, v] of Object.entries(value)) record(v, k);
  }
}

vi.mock("../preview/backend", async (importOriginal) => {
  const real = await importOriginal<typeof import("../preview/backend")>();
  return {
    ...real,
    previewInvoke: async (cmd: string, args: Record<string, unknown>) => {
      // Channel messages (frames, progress) are answers too.
      const listened = Object.fromEntries(
        Object.entries(args).map(([k, v]) => [k, typeof v === "function" ? (m: unknown) => (record(m), v(m)) : v]),
      );
      try {
        const answer = await real.previewInvoke(cmd, listened);
        record(answer);
        return answer;
      } catch (failure) {
        record(failure);
        throw failure;
      }
    },
  };
});

// Written the same in every language: protocol, format and product names, units, and the
// language button's name of the other language.
const TERMS = new Set([
  ...["HTTP", "GET", "POST", "PUT", "PATCH", "DELETE", "HEAD", "OPTIONS", "CONNECT", "ANY", "URL", "API", "SSE", "WebSocket"],
  ...["JSON", "JSONPath", "YAML", "XML", "cURL", "GraphQL", "UUID", "GUID", "ISO", "UTC", "Unix", "QPS", "Bearer", "Basic"],
  ...["Korvesta", "Trevalis", "Mock", "Postman", "OpenAPI", "JUnit", "Markdown"],
  ...["ms", "KB", "MB", "MiB"],
  "EN",
  // The code targets of the snippet dialog, named as their makers write them.
  ...SNIPPET_TARGETS.flatMap((target) => target.label.split(/[\s()/]+/)),
]);

// jsdom lays nothing out; elements get a panel's size so the virtual lists draw their rows.
const SIZES = { clientHeight: 480, clientWidth: 800, offsetHeight: 40, offsetWidth: 800 };

interface Page {
  t: Dictionary;
  // Notes what is shown now under a name; the test fails listing every leak.
  look(where: string): void;
  mode(id: ModeId): Promise<void>;
  click(element: Element): Promise<void>;
  button(name: string, scope?: HTMLElement): HTMLElement;
  byTitle(title: string): HTMLElement;
}

type Steps = (page: Page) => Promise<void>;

const settle = () => act(async () => new Promise((resolve) => setTimeout(resolve, 0)));

// Each mode and dialog, walked through the states it shows.
const WALKS: Array<[string, Steps]> = [
  [
    "HTTP: every editor tab, auth type and body mode",
    async (page) => {
      const tabs = ["params", "headers", "auth", "body", "graphql", "assertions", "extract"];
      for (const id of tabs) {
        await page.click(document.querySelector(`[data-tab="${id}"]`)!);
        page.look(`tab ${id}`);
      }
      await page.click(page.button(page.t.addRow, screen.getByRole("tabpanel")));
      page.look("tab extract with a row");
      await page.click(document.querySelector('[data-tab="auth"]')!);
      for (const key of ["authBearer", "authBasic", "authApiKey"] as const) {
        await page.click(page.button(page.t[key]));
        page.look(`auth ${key}`);
      }
      await page.click(document.querySelector('[data-tab="body"]')!);
      for (const key of ["bodyJson", "bodyForm", "bodyRaw"] as const) {
        await page.click(page.button(page.t[key]));
        page.look(`body ${key}`);
      }
      await page.click(screen.getByTestId("dynamic-vars-button"));
      page.look("dynamic variables");
    },
  ],
  [
    "HTTP: a response in each view, the baseline, the saved toast and the history",
    async (page) => {
      await page.click(page.button(page.t.send));
      await waitFor(() => screen.getByTestId("response-status"), { timeout: 2000 });
      for (const id of ["pretty", "headers", "assertions", "diff", "raw"]) {
        await page.click(document.querySelector(`[data-view="${id}"]`)!);
        page.look(`view ${id}`);
      }
      await page.click(screen.getByTestId("pin-baseline"));
      await page.click(document.querySelector('[data-view="diff"]')!);
      await waitFor(() => screen.getByTestId("diff-view"));
      page.look("diff against the baseline");
      await page.click(page.button(page.t.save));
      await waitFor(() => screen.getByTestId("toast"));
      page.look("saved toast");
      await page.click(page.button(page.t.history));
      page.look("history");
    },
  ],
  [
    "snippet dialog",
    async (page) => {
      await page.click(page.button(page.t.generateCode));
      page.look("snippet dialog");
    },
  ],
  [
    "runner: before and after a run",
    async (page) => {
      await page.mode("runner");
      page.look("runner");
      await page.click(screen.getByTestId("runner-run"));
      await waitFor(() => screen.getByTestId("runner-summary"), { timeout: 2000 });
      page.look("runner report");
    },
  ],
  [
    "stream: WebSocket connected with headers, then SSE",
    async (page) => {
      await page.mode("stream");
      page.look("stream");
      await page.click(page.button(page.t.addRow, (await openHeaders(page)).parentElement!));
      await page.click(screen.getByTestId("stream-connect"));
      await waitFor(() => screen.getByTestId("stream-frame"));
      page.look("stream connected");
      await page.click(screen.getByTestId("stream-connect"));
      await page.click(page.button(page.t.sseTab));
      page.look("stream SSE");
    },
  ],
  [
    "proxy: stopped, then running with a captured entry",
    async (page) => {
      await page.mode("proxy");
      page.look("proxy stopped");
      await page.click(screen.getByTestId("proxy-toggle"));
      await waitFor(() => screen.getByTestId("proxy-detail"));
      page.look("proxy running");
    },
  ],
  [
    "mock: rules, a new rule, running",
    async (page) => {
      await page.mode("mock");
      page.look("mock");
      await page.click(page.button(page.t.addMockRule));
      page.look("mock new rule");
      await page.click(screen.getByTestId("mock-toggle"));
      page.look("mock running");
    },
  ],
  [
    "benchmark: before and after a run",
    async (page) => {
      await page.mode("benchmark");
      page.look("benchmark");
      await page.click(screen.getByTestId("bench-start"));
      page.look("benchmark starting");
      await waitFor(() => screen.getByTestId("bench-report"), { timeout: 3000 });
      page.look("benchmark report");
    },
  ],
  [
    "environments dialog",
    async (page) => {
      await page.click(page.byTitle(page.t.environments));
      await page.click(page.button(page.t.addRow, screen.getByRole("dialog")));
      page.look("environments dialog");
    },
  ],
  [
    "import dialog, with a failed import",
    async (page) => {
      await page.click(page.button(page.t.importSpec));
      page.look("import dialog");
      fireEvent.change(screen.getByTestId("import-text"), { target: { value: "curl 'unclosed" } });
      await page.click(screen.getByTestId("import-curl"));
      await waitFor(() => screen.getByTestId("dialog-error"));
      page.look("import failure");
    },
  ],
  [
    "export dialog",
    async (page) => {
      await page.click(page.byTitle(page.t.exportCollection));
      await waitFor(() => screen.getByTestId("export-content"));
      page.look("export dialog");
    },
  ],
  [
    "settings dialog",
    async (page) => {
      await page.click(page.byTitle(page.t.settings));
      page.look("settings dialog");
    },
  ],
  [
    "sidebar: a new collection's field, the trash question and its toast",
    async (page) => {
      await page.click(page.byTitle(page.t.newCollection));
      page.look("new collection field");
      await page.click(page.byTitle(page.t.trashCollection));
      await waitFor(() => screen.getByTestId("toast"));
      page.look("trashed toast");
    },
  ],
];

async function openHeaders(page: Page): Promise<HTMLElement> {
  const toggle = screen.getByRole("button", { name: new RegExp(`^${page.t.tabHeaders} \\(`) });
  await page.click(toggle);
  return screen.getByTestId("kv-editor");
}

interface Check {
  // The words of one language leaking into the other.
  leaks(root: Element, allowance: Allowance): string[];
  words(text: string, allowance: Allowance): string[];
}

const CHECKS: Record<Locale, Check> = {
  "zh-CN": {
    leaks: (root, allowance) => untranslatedTexts(root, allowance).map((l) => `${l.where}: ${JSON.stringify(l.text)} (${l.words.join(", ")})`),
    words: englishWords,
  },
  // The other direction: Chinese characters outside the data, but for the language button's name.
  en: {
    leaks: (root, allowance) => {
      const found: string[] = [];
      const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        const words = chineseWords(node.textContent ?? "", allowance);
        if (words.length > 0) found.push(`text: ${JSON.stringify(node.textContent)}`);
      }
      for (const element of root.querySelectorAll("[title], [aria-label], [placeholder], [alt]")) {
        for (const name of ["title", "aria-label", "placeholder", "alt"]) {
          const value = element.getAttribute(name);
          if (value !== null && chineseWords(value, allowance).length > 0) found.push(`${name}: ${JSON.stringify(value)}`);
        }
      }
      return found;
    },
    words: (text, allowance) => chineseWords(text, allowance),
  },
};

const CJK = /[\u3000-\u303f\u4e00-\u9fff\uff00-\uffef]+/g;
function chineseWords(text: string, allowance: Allowance): string[] {
  let rest = text;
  for (const item of allowance.data) rest = rest.split(item).join(" ");
  return (rest.match(CJK) ?? []).filter((w) => w !== "中文");
}

describe.each(["zh-CN", "en"] as const)("the %s interface shows no text of the other language", (locale) => {
  const t = dictionaryFor(locale);

  beforeEach(() => {
    resetPreview();
    seen.strings.length = 0;
    localStorage.clear();
    for (const [name, value] of Object.entries(SIZES))
      Object.defineProperty(HTMLElement.prototype, name, { configurable: true, get: () => value });
  });
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
    for (const name of Object.keys(SIZES)) delete (HTMLElement.prototype as unknown as Record<string, unknown>)[name];
  });

  it.each(WALKS)("%s", async (_name, steps) => {
    const found: string[] = [];
    const allowance = (): Allowance => ({ terms: TERMS, data: dataTexts(seen.strings) });
    const check = CHECKS[locale];
    vi.spyOn(window, "confirm").mockImplementation((question) => {
      for (const word of check.words(String(question), allowance())) found.push(`confirm: ${word}`);
      return true;
    });
    const store = createUiStore(initialUiState(locale));
    render(<AppRoot store={store} />);
    await waitFor(() => expect(store.get().appInfo).not.toBeNull());
    await settle();

    const page: Page = {
      t,
      look(where) {
        for (const leak of check.leaks(document.body, allowance())) found.push(`${where} — ${leak}`);
      },
      async mode(id) {
        await page.click(document.querySelector(`[data-mode="${id}"]`)!);
      },
      async click(element) {
        await act(async () => fireEvent.click(element));
        await settle();
      },
      button: (name, scope = document.body) => within(scope).getAllByRole("button", { name })[0],
      byTitle: (title) => screen.getAllByTitle(title)[0],
    };
    page.look("start");
    await steps(page);
    expect(found).toEqual([]);
  });
});
