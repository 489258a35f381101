import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import http from "node:http";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { By, Key, until } from "selenium-webdriver";
import { launch } from "./support/app.mjs";

// Bounds of the waits below.
const UI_MS = 20_000;

// Answers /api/health like the starter request expects and remembers what it was sent.
function startHealthServer() {
  const seen = [];
  const server = http.createServer((request, response) => {
    seen.push({ method: request.method, url: request.url, headers: request.headers });
    response.writeHead(200, { "content-type": "application/json" });
    response.end(JSON.stringify({ status: "ok" }));
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => resolve({ server, seen, port: server.address().port }));
  });
}

// The empty state of the response pane, in either language.
const NO_RESPONSE = /^(点击「发送」即可执行实时请求并查看响应遥测与断言结果|Click Send to execute a live request and inspect telemetry & assertions\.)$/;

const sidebarEntry = (name) => By.xpath(`//*[@data-testid="collection-card"]//button[.//span[text()="${name}"]]`);

// Replaces the URL field's text the way typing does, so the interface's change handler runs.
async function typeUrl(driver, text) {
  await driver.executeScript(
    `const field = document.querySelector('input[aria-label="URL"]');
     Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, arguments[0]);
     field.dispatchEvent(new Event("input", { bubbles: true }));`,
    text,
  );
}

// The request bar's Save button, in either language.
async function saveButton(driver) {
  const buttons = await driver.findElements(By.css('[data-testid="request-bar"] button'));
  const labels = await Promise.all(buttons.map((button) => button.getAttribute("textContent")));
  const save = buttons[labels.findIndex((label) => /^(保存|Save)$/.test(label.trim()))];
  assert.ok(save, `no Save button among ${labels.join(", ")}`);
  return save;
}

// The X clipboard's text, or "" while it holds none.
function clipboard() {
  try {
    return execFileSync("xclip", ["-o", "-selection", "clipboard", "-t", "UTF8_STRING"], {
      encoding: "utf8",
      stdio: ["ignore", "pipe", "ignore"],
    });
  } catch {
    return "";
  }
}

describe("the request workbench in the real window", () => {
  let app;
  let health;
  let workspace;
  let url;

  before(async () => {
    health = await startHealthServer();
    app = await launch();
    workspace = path.join(app.env.XDG_DATA_HOME, "dev.trevalis.korvesta", "workspace");
    url = `http://127.0.0.1:${health.port}/api/health`;
    const { driver } = app;
    const entry = await driver.wait(until.elementLocated(sidebarEntry("Health Check")), UI_MS);
    await entry.click();
    await typeUrl(driver, url);
  });

  after(async () => {
    await app?.stop();
    health?.server.close();
  });

  test("sending shows the status, the assertions and a new history entry", async () => {
    const { driver } = app;
    await driver.findElement(By.css('input[aria-label="URL"]')).sendKeys(Key.ENTER);
    const status = await driver.wait(until.elementLocated(By.css('[data-testid="response-status"]')), UI_MS);
    await driver.wait(async () => (await status.getAttribute("textContent")).startsWith("200"), UI_MS);
    assert.equal(health.seen.length, 1);
    assert.equal(health.seen[0].headers["user-agent"], "Korvesta/0.2.1");
    await driver.findElement(By.css('[data-testid="response-inspector"] [data-view="assertions"]')).click();
    const assertions = await driver.findElements(By.css('[data-testid="assertion-result"]'));
    assert.equal(assertions.length, 2, "status_equals and json_field_equals of the starter request");
    for (const result of assertions) {
      assert.ok((await result.getAttribute("class")).includes("emerald"), await result.getAttribute("textContent"));
    }
    await driver.findElement(By.xpath("//aside/div[1]/button[2]")).click();  // the history tab
    await driver.wait(
      async () => (await driver.findElements(By.css('[data-testid="history-entry"]'))).length === 1,
      UI_MS,
    );
    const entry = await driver.findElement(By.css('[data-testid="history-entry"]')).getAttribute("textContent");
    assert.match(entry, /127\.0\.0\.1/);
    await driver.findElement(By.xpath("//aside/div[1]/button[1]")).click();
  });

  test("each request keeps its own edits and answer across a switch, and is marked until saved", async () => {
    const { driver } = app;
    const urlField = () => driver.findElement(By.css('input[aria-label="URL"]')).getAttribute("value");
    const barMarks = () => driver.findElements(By.css('[data-testid="request-bar"] [data-testid="unsaved-mark"]'));
    const sidebarMarks = async (name) => (await driver.findElement(sidebarEntry(name))).findElements(By.css('[data-testid="unsaved-mark"]'));
    const inspector = () => driver.findElement(By.css('[data-testid="response-inspector"]'));
    assert.equal((await barMarks()).length, 1, "the typed URL is an unsaved edit");
    assert.equal((await sidebarMarks("Health Check")).length, 1);
    assert.equal((await sidebarMarks("Create Resource")).length, 0);

    await driver.findElement(sidebarEntry("Create Resource")).click();
    await driver.wait(async () => (await urlField()) === "{{baseUrl}}/api/items", UI_MS);
    assert.equal((await barMarks()).length, 0);
    assert.equal((await driver.findElements(By.css('[data-testid="response-status"]'))).length, 0, "a never-sent request has no answer");
    assert.match((await (await inspector()).getAttribute("textContent")).trim(), NO_RESPONSE);

    await driver.findElement(sidebarEntry("Health Check")).click();
    await driver.wait(async () => (await urlField()) === url, UI_MS);
    const status = await driver.wait(until.elementLocated(By.css('[data-testid="response-status"]')), UI_MS);
    assert.match(await status.getAttribute("textContent"), /^200/);
    assert.equal((await barMarks()).length, 1);

    await saveButton(driver).then((save) => save.click());
    await driver.wait(async () => (await barMarks()).length === 0 && (await sidebarMarks("Health Check")).length === 0, UI_MS);
  });

  test("Save writes the request into its collection's file", async () => {
    const { driver } = app;
    const file = path.join(workspace, "collections", "starter-api.yaml");
    await (await saveButton(driver)).click();
    await driver.wait(() => readFileSync(file, "utf8").includes(url), UI_MS);
  });

  test("Copy as cURL puts the masked command on the clipboard", async () => {
    const { driver } = app;
    await typeUrl(driver, `${url}?token={{apiToken}}`);
    await driver.findElement(By.css('[data-testid="copy-curl"]')).click();
    await driver.wait(() => clipboard().startsWith("curl"), UI_MS);
    const command = clipboard();
    assert.match(command, new RegExp(`127\\.0\\.0\\.1:${health.port}/api/health`));
    assert.ok(!command.includes("kq-lab-sample-key"), command);
    assert.ok(command.includes("••••••••"), command);
  });
});
