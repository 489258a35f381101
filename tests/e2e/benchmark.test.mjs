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

// The cancelled run: as large as a run may be, against answers that take SLOW_MS each, so that
// without an early run id its first progress would come only after many answers.
const SLOW_TOTAL = 2000;
const SLOW_CONCURRENCY = 4;
const SLOW_MS = 1500;
// Time beyond one answer that a cancelled run may take to answer.
const CANCEL_SLACK_MS = 1000;

// A loopback server that answers most requests 200 after a pause and counts them.
function startTarget(pauseMs = 2) {
  const state = { requests: 0 };
  const server = http.createServer((request, response) => {
    state.requests += 1;
    const status = state.requests % BUSY_EVERY === 0 ? 503 : 200;
    const timer = setTimeout(() => {
      response.writeHead(status, { "content-type": "text/plain" });
      response.end("ok");
    }, pauseMs);
    // An aborted transfer leaves no answer pending.
    response.on("close", () => clearTimeout(timer));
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
  let slow;

  before(async () => {
    target = await startTarget();
    slow = await startTarget(SLOW_MS);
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
    slow?.server.closeAllConnections();
    slow?.server.close();
  });

  test("a run against a loopback server shows its progress, the report cards and the histogram", async () => {
    const { driver } = app;
    const panel = await driver.wait(until.elementLocated(By.css('[data-testid="bench-panel"]')), UI_MS);
    assert.match(await text(await panel.findElement(By.css('[data-testid="bench-target"]'))), /^目标：GET http:\/\/127\.0\.0\.1:\d+\/load$/);
    await setField(driver, '[data-testid="bench-total"]', String(TOTAL));
    await setField(driver, '[data-testid="bench-concurrency"]', String(CONCURRENCY));
    await driver.findElement(By.css('[data-testid="bench-start"]')).click();

    const report = await driver.wait(until.elementLocated(By.css('[data-testid="bench-report"]')), UI_MS);
    const progress = await text(await driver.findElement(By.css('[data-testid="bench-progress-count"]')));
    assert.equal(progress, `${TOTAL} / ${TOTAL} (100%)`, "the last progress message stays shown");
    assert.match(await text(await driver.findElement(By.css('[data-testid="bench-progress-qps"]'))), /^[\d.]+ 次\/秒$/);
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

  test("a run cancelled before its first progress against a slow server stops within one answer", async () => {
    const { driver } = app;
    await driver.findElement(By.css('button[data-mode="http"]')).click();
    await setField(driver, 'input[aria-label="URL"]', `http://127.0.0.1:${slow.port}/slow`);
    await driver.findElement(By.css('[data-mode="benchmark"]')).click();
    await driver.wait(until.elementLocated(By.css('[data-testid="bench-panel"]')), UI_MS);
    await setField(driver, '[data-testid="bench-total"]', String(SLOW_TOTAL));
    await setField(driver, '[data-testid="bench-concurrency"]', String(SLOW_CONCURRENCY));
    // Start and Cancel within one task of the page (the button is drawn in a microtask after the
    // click): no progress message can have arrived between them.
    const cancel = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      (async () => {
        document.querySelector('[data-testid="bench-start"]').click();
        let cancel = null;
        for (let turn = 0; turn < 100 && !cancel; turn += 1) {
          await Promise.resolve();
          cancel = document.querySelector('[data-testid="bench-cancel"]');
        }
        if (!cancel) return done({ waiting: "no cancel button" });
        const waiting = cancel.dataset.waiting;
        cancel.click();
        done({ waiting });
      })();`);
    assert.equal(cancel.waiting, "true", "the button shows it waits for the run's id");

    await driver.wait(
      until.elementLocated(By.css('[data-testid="bench-report"]')),
      SLOW_MS + CANCEL_SLACK_MS,
      `the cancelled run did not answer within ${SLOW_MS + CANCEL_SLACK_MS} ms of the click`,
    );
    assert.ok(slow.state.requests <= SLOW_CONCURRENCY, `the server got ${slow.state.requests} requests`);
    const counted = await driver.executeScript(
      `return [...document.querySelectorAll('[data-testid="bench-histogram-row"] > span:last-child')]
         .reduce((sum, count) => sum + Number(count.textContent), 0);`,
    );
    const progress = await text(await driver.findElement(By.css('[data-testid="bench-progress-count"]')));
    assert.match(progress, new RegExp(`^${counted} / ${SLOW_TOTAL} \\(\\d+%\\)$`), "the last progress equals the report's count");
  });
});
