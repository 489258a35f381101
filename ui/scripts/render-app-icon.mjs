// Renders public/favicon.svg into the 128×128 header icon public/app-icon.png.
import { readFile } from "node:fs/promises";
import { chromium } from "playwright-core";

const svg = await readFile(new URL("../public/favicon.svg", import.meta.url), "utf8");
const browser = await chromium.launch({ executablePath: process.env.CHROMIUM_PATH ?? "/usr/bin/chromium" });
try {
  const page = await browser.newPage({ viewport: { width: 128, height: 128 } });
  const sized = svg.replace('width="64" height="64"', 'width="128" height="128"');
  await page.setContent(`<html><body style="margin:0;background:transparent">${sized}</body></html>`);
  await page.screenshot({ path: new URL("../public/app-icon.png", import.meta.url).pathname, omitBackground: true });
} finally {
  await browser.close();
}
