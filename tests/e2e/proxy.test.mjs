import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import http from "node:http";
import { promisify } from "node:util";
import { after, before, describe, test } from "node:test";
import { By, until } from "selenium-webdriver";
import { freePort, launch } from "./support/app.mjs";

// Bounds of the waits below.
const UI_MS = 20_000;
const CURL_S = "10";

const run = promisify(execFile);

function startUpstream() {
  const seen = [];
  const server = http.createServer((request, response) => {
    seen.push({ url: request.url, headers: request.headers });
    response.writeHead(200, { "content-type": "application/json" });
    response.end(JSON.stringify({ captured: true }));
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve({ server, seen, port: server.address().port })));
}

// Replaces an input's text the way typing does, so the interface's change handler runs.
async function typeInto(driver, selector, text) {
  await driver.executeScript(
    `const field = document.querySelector(arguments[0]);
     Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, arguments[1]);
     field.dispatchEvent(new Event("input", { bubbles: true }));`,
    selector,
    text,
  );
}

const textOf = (driver, testId) =>
  driver.executeScript(`return document.querySelector('[data-testid="${testId}"]')?.textContent ?? ""`);

describe("the capture proxy in the real window", () => {
  let app;
  let upstream;
  let proxyPort;

  before(async () => {
    upstream = await startUpstream();
    proxyPort = await freePort();
    app = await launch();
  });

  after(async () => {
    await app?.stop();
    upstream?.server.close();
  });

  test("start the proxy, capture a curl request, replay it into the workbench", async () => {
    const { driver } = app;
    await driver.wait(until.elementLocated(By.css('[data-mode="proxy"]')), UI_MS);
    await driver.findElement(By.css('[data-mode="proxy"]')).click();
    await driver.wait(until.elementLocated(By.css('[data-testid="proxy-panel"]')), UI_MS);
    await typeInto(driver, '[data-testid="proxy-panel"] input[type="number"]', String(proxyPort));
    await driver.wait(async () => (await textOf(driver, "proxy-hint")).endsWith(String(proxyPort)), UI_MS);
    await driver.findElement(By.css('[data-testid="proxy-toggle"]')).click();
    await driver.wait(async () => (await textOf(driver, "proxy-state")).endsWith(`:${proxyPort}`), UI_MS);

    const target = `http://127.0.0.1:${upstream.port}/orders?id=7`;
    const { stdout } = await run("curl", ["-s", "-m", CURL_S, "-x", `http://127.0.0.1:${proxyPort}`, "-H", "X-Trace: e2e", target]);
    assert.equal(stdout, '{"captured":true}');
    assert.equal(upstream.seen.length, 1);
    assert.equal(upstream.seen[0].headers["x-trace"], "e2e");

    const row = await driver.wait(until.elementLocated(By.css('[data-testid="proxy-entry"]')), UI_MS);
    await driver.wait(async () => (await row.getAttribute("textContent")).includes(target), UI_MS);
    await row.click();
    await driver.wait(async () => (await textOf(driver, "proxy-detail")).includes(`GET ${target}`), UI_MS);
    assert.match(await textOf(driver, "proxy-detail"), /X-Trace:\s*e2e/);
    assert.match(await textOf(driver, "proxy-detail"), /\{"captured":true\}/);

    await driver.findElement(By.css('[data-testid="proxy-replay"]')).click();
    const url = await driver.wait(until.elementLocated(By.css('input[aria-label="URL"]')), UI_MS);
    await driver.wait(async () => (await url.getAttribute("value")) === target, UI_MS);
    const name = await driver.findElement(By.css('input[aria-label="请求名称"]')).getAttribute("value");
    assert.equal(name, "重放 GET");
  });
});
