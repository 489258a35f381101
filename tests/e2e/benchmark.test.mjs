import assert from "node:assert/strict";
import http from "node:http";
import { after, before, describe, test } from "node:test";
import { By, until } from "selenium-webdriver";
import { launch, waitFor } from "./support/app.mjs";

// Bounds of the waits below.
const UI_MS = 20_000;
// The run the test starts: every tenth request is answered 503.
const TOTAL = 120;
const CONCURRENCY = 4;
const BUSY_EVERY = 10;

// A loopback server that answers most requests 200 after a short pause and counts them.
function startTarget() {
  const state = { requests: 0 };
  const server = http.createServer((request, response) => {
    state.requests += 1;
    const status = state.requests % BUSY_EVERY === 0 ? 503 : 200;
    setTimeout(() => {
      response.writeHead(status, { "content-type": "text/plain" });
      response.end("ok");
    }, 2);
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => resolve({ server, state, port: server.address().port }));
  });
}

// Sets a field's text the way typing does, so the interface's change handler runs.
async function setField(driver, selector, text) {
  await driver.executeScript(
    `const field = document.querySelector(arguments[0]);
     Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, arguments[1]);
     field.dispatchEvent(new Event("input", { bubbles: true }));`,
    selector,
    text,
  );
}

const text = (element) => element.getAttribute("textContent");

describe("the load benchmark in the real window", () => {
  let app;
  let target;

  before(async () => {
    target = await startTarget();
    app = await launch();
    const { driver } = app;
    const entry = await driver.wait(
      until.elementLocated(By.xpath('//*[@data-testid="collection-card"]//button[.//span[text()="Health Check"]]')),
      UI_MS,
    );
    await entry.click();
    await setField(driver, 'input[aria-label="URL"]', `http://127.0.0.1:${target.port}/load`);
    await driver.findElement(By.css('[data-mode="benchmark"]')).click();
  });

  after(async () => {
    await app?.stop();
    target?.server.close();
  });

  test("a run against a loopback server shows its progress, the report cards and the histogram", async () => {
    const { driver } = app;
    const panel = await driver.wait(until.elementLocated(By.css('[data-testid="bench-panel"]')), UI_MS);
    assert.match(await text(await panel.findElement(By.css('[data-testid="bench-target"]'))), /^Target: GET http:\/\/127\.0\.0\.1:\d+\/load$/);
    await setField(driver, '[data-testid="bench-total"]', String(TOTAL));
    await setField(driver, '[data-testid="bench-concurrency"]', String(CONCURRENCY));
    await driver.findElement(By.css('[data-testid="bench-start"]')).click();

    const report = await driver.wait(until.elementLocated(By.css('[data-testid="bench-report"]')), UI_MS);
    const progress = await text(await driver.findElement(By.css('[data-testid="bench-progress-count"]')));
    assert.equal(progress, `${TOTAL} / ${TOTAL} (100%)`, "the last progress message stays shown");
    assert.match(await text(await driver.findElement(By.css('[data-testid="bench-progress-qps"]'))), /^[\d.]+ req\/s$/);
    assert.equal(target.state.requests, TOTAL);

    const cards = await report.findElements(By.css('[data-testid="bench-card"]'));
    assert.equal(cards.length, 6);
    const failed = TOTAL / BUSY_EVERY;
    assert.ok((await text(cards[1])).startsWith("P50"), await text(cards[1]));
    assert.equal((await text(cards[5])).endsWith(`${((failed / TOTAL) * 100).toFixed(2)}% (${failed})`), true, await text(cards[5]));

    const rows = await report.findElements(By.css('[data-testid="bench-histogram-row"]'));
    const rowTexts = await Promise.all(rows.map(text));
    assert.deepEqual(rowTexts, [`200${TOTAL - failed}`, `503${failed}`]);
    const bars = await report.findElements(By.css('[data-testid="bench-histogram-bar"]'));
    assert.ok((await bars[0].getAttribute("class")).includes("emerald"));
    assert.ok((await bars[1].getAttribute("class")).includes("rose"));
    await waitFor(async () => (await driver.findElements(By.css('[data-testid="bench-start"]'))).length === 1, UI_MS, "the start button back");
  });
});
