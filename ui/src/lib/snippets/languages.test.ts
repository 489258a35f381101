// @vitest-environment node
// The quoting of the Python, Java and Rust targets, checked by those languages themselves where installed.
import { execFileSync, spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { fixtureVars, GOLDEN_REQUESTS } from "./fixtures";
import { generateSnippet } from "./index";
import { rustQuote } from "./quote";

// Compilers and interpreters start slowly on a busy machine.
const TOOL_TIMEOUT_MS = 60000;

const has = (tool: string) => spawnSync(tool, ["--version"]).status === 0;
const TEXTS = [`it's "q" \\ ‘s’`, "tab\t nul\u0000 del\u007f bom\ufeff", "lone \ud800 pair 😀", "bidi \u202e end", "é\n\r"];

describe("target languages", () => {
  it.skipIf(!has("python3"))("every Python snippet parses", () => {
    for (const { request, mask } of GOLDEN_REQUESTS) {
      const code = generateSnippet(request, fixtureVars, "python-requests", { maskSecrets: mask });
      const check = `import ast, sys\nast.parse(sys.stdin.read())\nprint("ok")`;
      expect(execFileSync("python3", ["-c", check], { input: code }).toString().trim()).toBe("ok");
    }
  }, TOOL_TIMEOUT_MS);

  it.skipIf(!has("javac"))("the Java snippets of hostile texts compile", () => {
    for (const { name, request, mask } of GOLDEN_REQUESTS.filter((g) => g.name.startsWith("hostile"))) {
      const dir = mkdtempSync(join(tmpdir(), `korvesta-java-${name}-`));
      try {
        writeFileSync(join(dir, "ApiRequest.java"), generateSnippet(request, fixtureVars, "java-httpclient", { maskSecrets: mask }));
        execFileSync("javac", ["-d", dir, join(dir, "ApiRequest.java")], { stdio: "pipe" });
      } finally {
        rmSync(dir, { recursive: true, force: true });
      }
    }
  }, TOOL_TIMEOUT_MS);

  it.skipIf(!has("rustc"))("Rust string literals read back as the text", () => {
    const dir = mkdtempSync(join(tmpdir(), "korvesta-rust-"));
    try {
      const prints = TEXTS.map((t) => `    print!("{}\\u{1F}", ${rustQuote(t)});`).join("\n");
      writeFileSync(join(dir, "main.rs"), `fn main() {\n${prints}\n}\n`);
      execFileSync("rustc", ["-o", join(dir, "main"), join(dir, "main.rs")], { stdio: "pipe" });
      const printed = execFileSync(join(dir, "main")).toString("utf8").split("\u001f").slice(0, -1);
      // Node writes a lone surrogate as U+FFFD in UTF-8, as the literal holds it.
      expect(printed).toEqual(TEXTS.map((t) => Buffer.from(t, "utf8").toString("utf8")));
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  }, TOOL_TIMEOUT_MS);
});
