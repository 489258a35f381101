import assert from "node:assert/strict";
import http from "node:http";
import { after, before, describe, test } from "node:test";
import { By, until } from "selenium-webdriver";
import { invoke, launch, waitFor } from "./support/app.mjs";

// Bounds of the waits below.
const UI_MS = 20_000;
// How long /slow-login holds its answer, so that the mode can be left during the run.
const SLOW_MS = 1500;
// How long /pause holds its answer, so that the run is seen going on before it ends.
const PAUSE_MS = 400;
// After a run ended, how long a click on Run is ignored.
const RUN_END_GUARD_MS = 600;

// /login and /slow-login hand out a session id, /echo answers {}; every path is remembered.
function startServer() {
  const seen = [];
  const server = http.createServer((request, response) => {
    seen.push(request.url);
    const answer = (body) => {
      response.writeHead(200, { "content-type": "application/json" });
      response.end(JSON.stringify(body));
    };
    if (request.url.startsWith("/login")) answer({ session: "sess-1" });
    else if (request.url.startsWith("/slow-login")) setTimeout(() => answer({ session: "sess-2" }), SLOW_MS);
    else if (request.url.startsWith("/pause")) setTimeout(() => answer({}), PAUSE_MS);
    else answer({});
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => resolve({ server, seen, port: server.address().port }));
  });
}

const request = (id, name, url, extra = {}) => ({
  id,
  name,
  method: "GET",
  url,
  params: [],
  headers: [],
  auth: { type: "none" },
  body: { mode: "none" },
  assertions: [{ id: `${id}-a`, kind: "status_equals", target: "", expected: "200", enabled: true }],
  extractors: [],
  timeoutMs: 15000,
  followRedirects: true,
  ...extra,
});

const session = (path) => ({
  extractors: [
    { id: "x", enabled: true, name: "session", source: "json_path", expression: "$.session", targetVar: "session", secret: false },
  ],
  url: `{{base}}${path}`,
});

// Sets a select's value the way choosing an option does, so the interface's handler runs.
async function choose(driver, css, value) {
  await driver.executeScript(
    `const field = document.querySelector(arguments[0]);
     Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set.call(field, arguments[1]);
     field.dispatchEvent(new Event("change", { bubbles: true }));`,
    css,
    value,
  );
}

const text = (element) => element.getAttribute("textContent");

// The two-step collection: the session from `loginPath` is sent by the Echo step.
async function saveRunCheck(driver, loginPath) {
  const saved = await invoke(driver, "save_collection", {
    collection: {
      id: "col-run",
      name: "Run Check",
      fileName: "run-check.yaml",
      description: "",
      requests: [request("login", "Log In", "", session(loginPath)), request("echo", "Echo", "{{base}}/echo?s={{session}}")],
    },
  });
  assert.ok(saved.ok, JSON.stringify(saved.error));
}

describe("the collection runner in the real window", () => {
  let app;
  let peer;

  before(async () => {
    peer = await startServer();
    app = await launch();
    const { driver } = app;
    const base = `http://127.0.0.1:${peer.port}`;
    await saveRunCheck(driver, "/login");
    const environments = await invoke(driver, "save_environments", {
      environments: {
        activeId: "dev",
        profiles: [{ id: "dev", name: "Dev", variables: [{ key: "base", value: base, secret: false, enabled: true }] }],
      },
    });
    assert.ok(environments.ok, JSON.stringify(environments.error));
    // The interface reads the workspace as it starts.
    await driver.navigate().refresh();
    await driver.wait(() => driver.executeScript("return document.readyState === 'complete' && !!window.__KORVESTA__"), UI_MS);
    await driver.wait(until.elementLocated(By.xpath('//*[@data-testid="collection-card"]//span[text()="Run Check"]')), UI_MS);
  });

  after(async () => {
    await app?.stop();
    peer?.server.close();
  });

  // Opens the Echo request in the workbench and waits until its resolved URL names the session.
  async function expectSessionInWorkbench(value) {
    const { driver } = app;
    await driver.findElement(By.css('button[data-mode="http"]')).click();
    const entry = await driver.wait(
      until.elementLocated(By.xpath('//*[@data-testid="collection-card"]//button[.//span[text()="Echo"]]')),
      UI_MS,
    );
    await entry.click();
    await driver.wait(async () => (await text(await driver.findElement(By.css('[data-testid="resolved-url"]')))).includes(`s=${value}`), UI_MS);
  }

  test("a two-step run shows its steps and report and puts the extracted variable into the environments", async () => {
    const { driver } = app;
    await driver.findElement(By.css('button[data-mode="runner"]')).click();
    await driver.wait(until.elementLocated(By.css('[data-testid="runner-panel"]')), UI_MS);
    await choose(driver, '[data-testid="runner-panel"] select', "col-run");
    await driver.wait(async () => (await text(await driver.findElement(By.css('[data-testid="runner-steps-header"]')))).includes("(2/2)"), UI_MS);
    await driver.findElement(By.css('[data-testid="runner-run"]')).click();
    const cards = await waitFor(async () => {
      const found = await driver.findElements(By.css('[data-testid="runner-step-card"]'));
      return found.length === 2 ? found : null;
    }, UI_MS, "two step cards");
    assert.match(await text(cards[0]), /Log In/);
    assert.match(await text(cards[1]), new RegExp(`127\\.0\\.0\\.1:${peer.port}/echo\\?s=sess-1`));
    assert.match(await text(cards[1]), /状态码等于 \(200\)/);
    const summary = await text(await driver.findElement(By.css('[data-testid="runner-summary"]')));
    assert.match(summary, /2\/2/);
    assert.ok(peer.seen.includes("/echo?s=sess-1"), peer.seen.join(", "));
    await expectSessionInWorkbench("sess-1");
  });

  test("leaving the mode during the run still brings the persisted variable into the environments", async () => {
    const { driver } = app;
    await saveRunCheck(driver, "/slow-login");
    // The run request carries the requests as the interface holds them, so the store learns of the change first.
    await driver.navigate().refresh();
    await driver.wait(until.elementLocated(By.xpath('//*[@data-testid="collection-card"]//span[text()="Run Check"]')), UI_MS);
    await driver.findElement(By.css('button[data-mode="runner"]')).click();
    await choose(driver, '[data-testid="runner-panel"] select', "col-run");
    await driver.findElement(By.css('[data-testid="runner-run"]')).click();
    await driver.wait(until.elementLocated(By.css('[data-testid="runner-cancel"]')), UI_MS);
    await driver.findElement(By.css('button[data-mode="http"]')).click();
    await waitFor(() => peer.seen.includes("/echo?s=sess-2"), UI_MS, "the second step of the slow run");
    await expectSessionInWorkbench("sess-2");
  });

  test("a click on Run just after a run ended starts nothing", async () => {
    const { driver } = app;
    const saved = await invoke(driver, "save_collection", {
      collection: { id: "col-guard", name: "Guard Check", fileName: "guard-check.yaml", description: "", requests: [request("pause", "Pause", "{{base}}/pause")] },
    });
    assert.ok(saved.ok, JSON.stringify(saved.error));
    await driver.navigate().refresh();
    await driver.wait(until.elementLocated(By.xpath('//*[@data-testid="collection-card"]//span[text()="Guard Check"]')), UI_MS);
    await driver.findElement(By.css('button[data-mode="runner"]')).click();
    await choose(driver, '[data-testid="runner-panel"] select', "col-guard");
    const pauses = () => peer.seen.filter((url) => url === "/pause").length;
    // The page notes when the Run button comes back and when a click lands, on its own clock.
    await driver.executeScript(`
      window.__guard = { endedAt: null, clickedAt: null };
      new MutationObserver(() => {
        if (window.__guard.endedAt === null && document.querySelector('[data-testid="runner-step-card"]')) {
          window.__guard.endedAt = performance.now();
        }
      }).observe(document.body, { childList: true, subtree: true });
      document.addEventListener("click", (e) => { window.__guard.clickedAt = e.timeStamp; }, true);`);
    await driver.findElement(By.css('[data-testid="runner-run"]')).click();
    await driver.wait(until.elementLocated(By.css('[data-testid="runner-cancel"]')), UI_MS);
    const run = await driver.wait(until.elementLocated(By.css('[data-testid="runner-run"]')), UI_MS);
    await run.click();
    const guard = await driver.executeScript("return window.__guard");
    assert.ok(guard.endedAt !== null && guard.clickedAt !== null, JSON.stringify(guard));
    assert.ok(guard.clickedAt - guard.endedAt < RUN_END_GUARD_MS, `the click came ${guard.clickedAt - guard.endedAt} ms after the end`);

    await new Promise((resolve) => setTimeout(resolve, RUN_END_GUARD_MS + PAUSE_MS));
    assert.equal(pauses(), 1, "no second run reached the server");
    assert.equal((await driver.findElements(By.css('[data-testid="runner-cancel"]'))).length, 0);
    assert.equal((await driver.findElements(By.css('[data-testid="runner-step-card"]'))).length, 1, "the report stays shown");

    await driver.findElement(By.css('[data-testid="runner-run"]')).click();
    await waitFor(() => pauses() === 2, UI_MS, "a run started by a later click");
  });
});
