import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { By, until } from "selenium-webdriver";
import { invoke, launch, repoRoot } from "./support/app.mjs";

// Bounds of the waits below.
const UI_MS = 20_000;

const samples = path.join(repoRoot, "tests/fixtures/interchange");

// Sets a field's text the way typing does, so the interface's change handler runs.
async function typeInto(driver, selector, text) {
  await driver.executeScript(
    `const field = document.querySelector(arguments[0]);
     const proto = field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
     Object.getOwnPropertyDescriptor(proto, "value").set.call(field, arguments[1]);
     field.dispatchEvent(new Event("input", { bubbles: true }));`,
    selector,
    text,
  );
}

const importButton = By.xpath('//button[normalize-space(.)="Import cURL / Spec"]');
const byTestId = (id) => By.css(`[data-testid="${id}"]`);
const dialogOpen = (driver) => driver.executeScript('return document.querySelector(\'[role="dialog"]\') !== null');

async function waitText(driver, locator, check) {
  const element = await driver.wait(until.elementLocated(locator), UI_MS);
  await driver.wait(async () => check(await element.getAttribute("textContent")), UI_MS);
  return element.getAttribute("textContent");
}

async function waitUntilClosed(driver) {
  await driver.wait(async () => !(await dialogOpen(driver)), UI_MS);
}

describe("import, export and the dialogs in the real window", () => {
  let app;
  let data;
  let workspace;

  before(async () => {
    app = await launch();
    data = path.join(app.env.XDG_DATA_HOME, "dev.trevalis.korvesta");
    workspace = path.join(data, "workspace");
    const { driver } = app;
    await driver.wait(until.elementLocated(byTestId("collection-card")), UI_MS);
    if ((await driver.executeScript("return document.documentElement.lang")) !== "en") {
      await driver.findElement(byTestId("language-button")).click();
    }
    await driver.wait(until.elementLocated(importButton), UI_MS);
  });

  after(async () => {
    await app?.stop();
  });

  const openImport = () => app.driver.findElement(importButton).click();

  test("a pasted cURL command becomes the active request", async () => {
    const { driver } = app;
    await openImport();
    await typeInto(driver, '[data-testid="import-text"]', "curl -X PUT 'HTTP://127.0.0.1:9/items?q=a+b' -H 'X-A: 1'");
    await driver.findElement(byTestId("import-curl")).click();
    await waitUntilClosed(driver);
    const url = await driver.findElement(By.css('input[aria-label="URL"]'));
    assert.equal(await url.getAttribute("value"), "http://127.0.0.1:9/items");
  });

  test("a spec file imports as a new collection, twice into two files; a bad one shows why", async () => {
    const { driver } = app;
    const spec = readFileSync(path.join(samples, "greenhouse.openapi.yaml"), "utf8");
    for (const expected of ["greenhouse-sensors.yaml", "greenhouse-sensors-2.yaml"]) {
      await openImport();
      await typeInto(driver, '[data-testid="import-text"]', spec);
      await driver.findElement(byTestId("import-spec")).click();
      await waitUntilClosed(driver);
      await driver.wait(until.elementLocated(By.css(`[data-testid="collection-card"][data-file="${expected}"]`)), UI_MS);
      assert.ok(existsSync(path.join(workspace, "collections", expected)));
    }
    const card = await driver.findElement(By.css('[data-testid="collection-card"][data-file="greenhouse-sensors-2.yaml"]'));
    assert.match(await card.getAttribute("textContent"), /getSensor/);

    await openImport();
    await typeInto(driver, '[data-testid="import-text"]', "hello");
    await driver.findElement(byTestId("import-spec")).click();
    assert.equal(
      await waitText(driver, byTestId("dialog-error"), (text) => text !== ""),
      "Invalid input: unrecognized spec format (expected Postman v2.1 or OpenAPI 3.0)",
    );
    await driver.findElement(By.css('[role="dialog"] button[title="Close"]')).click();
    await waitUntilClosed(driver);
  });

  test("export previews the document and saves it where the save dialog says", async () => {
    const { driver } = app;
    // The card's actions show on hover; a click needs no pointer.
    await driver.executeScript(
      `document.querySelector('[data-testid="collection-card"][data-file="starter-api.yaml"] button[title="Export Collection"]').click()`,
    );
    await waitText(driver, byTestId("export-content"), (text) => text.startsWith("# Starter API"));
    await driver.findElement(By.css('[data-format="open_api30"]')).click();
    await waitText(driver, byTestId("export-content"), (text) => text.startsWith("components:"));
    await driver.findElement(byTestId("export-save")).click();
    // A save dialog can only name a file in a folder that exists.
    const target = path.join(app.home, "exports", "starter-api.openapi.yaml");
    mkdirSync(path.dirname(target));
    await driver.wait(async () => (await invoke(driver, "test:answer_dialogs", { path: target })).ok === 1, UI_MS);
    assert.equal(await waitText(driver, byTestId("toast"), (text) => text.startsWith("Saved")), `Saved file: ${target}`);
    assert.equal(readFileSync(target, "utf8"), readFileSync(path.join(samples, "starter-api.openapi.yaml"), "utf8"));
    await driver.findElement(By.css('[role="dialog"] button[title="Close"]')).click();
    await waitUntilClosed(driver);
  });

  test("environment edits reach environments.yaml", async () => {
    const { driver } = app;
    await driver.findElement(By.css('button[title="Environments"]')).click();
    await driver.findElement(By.css('[data-profile="staging"]')).click();
    await driver.findElement(byTestId("env-add")).click();
    const rows = await driver.findElements(byTestId("env-row"));
    const last = `[data-testid="env-row"]:nth-of-type(${rows.length})`;
    await typeInto(driver, `${last} [data-field="key"]`, "region");
    await typeInto(driver, `${last} [data-field="value"]`, "eu-north");
    await driver.findElement(byTestId("env-save")).click();
    await waitUntilClosed(driver);
    const file = readFileSync(path.join(workspace, "environments.yaml"), "utf8");
    assert.match(file, /- id: staging\n(.*\n)*?  - key: region\n    value: eu-north\n    secret: false\n    enabled: true\n- id: prod/);
  });

  test("settings are saved clamped, and the update box shows the shell's answer", async () => {
    const { driver } = app;
    await driver.findElement(By.css('button[title="Settings"]')).click();
    await typeInto(driver, '[data-testid="settings-timeout"]', "120.4");
    await typeInto(driver, '[data-testid="settings-exclude"]', "Intra.test, intra.TEST\n\n*.corp");
    await driver.findElement(byTestId("update-check")).click();
    assert.equal(
      await waitText(driver, byTestId("update-status"), (text) => text.startsWith("Update failed")),
      "Update failed: updater: no update endpoint is configured",
    );
    await driver.findElement(byTestId("settings-save")).click();
    await waitUntilClosed(driver);
    const saved = JSON.parse(readFileSync(path.join(data, "settings.json"), "utf8"));
    assert.equal(saved.defaultTimeoutMs, 500);
    assert.deepEqual(saved.proxyExcludeHosts, ["Intra.test", "*.corp"]);
  });
});
