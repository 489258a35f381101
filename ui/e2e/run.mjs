// Runs the preview checks against the built interface with Debian's Chromium.
import { mkdir } from "node:fs/promises";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { serveDist } from "./staticServer.mjs";
import { tests as shellTests } from "./preview.e2e.mjs";
import { tests as workbenchTests } from "./workbench.e2e.mjs";
import { tests as runnerTests } from "./runner.e2e.mjs";

const tests = { ...shellTests, ...workbenchTests, ...runnerTests };

const ROOT = fileURLToPath(new URL("..", import.meta.url));
const OUT = `${ROOT}test-results`;
const CHROMIUM = process.env.CHROMIUM_PATH ?? "/usr/bin/chromium";
// Bound on any single wait, so a broken page fails instead of hanging.
const STEP_TIMEOUT_MS = 10000;

await mkdir(OUT, { recursive: true });
const server = await serveDist(`${ROOT}dist`);
const browser = await chromium.launch({ executablePath: CHROMIUM });
let passed = 0;
let failed = 0;
try {
  for (const [name, test] of Object.entries(tests)) {
    const context = await browser.newContext({ viewport: { width: 1440, height: 900 }, locale: "zh-CN" });
    const page = await context.newPage();
    page.setDefaultTimeout(STEP_TIMEOUT_MS);
    const pageErrors = [];
    page.on("pageerror", (error) => pageErrors.push(error.message));
    try {
      await page.goto(server.url);
      await page.getByTestId("preview-badge").waitFor();
      await test({ page, shot: (file) => page.screenshot({ path: `${OUT}/${file}` }) });
      if (pageErrors.length > 0) throw new Error(`page errors: ${pageErrors.join("; ")}`);
      passed += 1;
      console.log(`  ✓ ${name}`);
    } catch (error) {
      failed += 1;
      console.log(`  ✗ ${name}\n    ${String(error?.stack ?? error).split("\n").slice(0, 6).join("\n    ")}`);
    } finally {
      await context.close();
    }
  }
} finally {
  await browser.close();
  await server.close();
}
console.log(`e2e: ${passed} passed, ${failed} failed (screenshots in ${OUT})`);
process.exit(failed === 0 ? 0 : 1);
