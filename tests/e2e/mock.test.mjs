import assert from "node:assert/strict";
import net from "node:net";
import { after, before, describe, test } from "node:test";
import { By, Key, until } from "selenium-webdriver";
import { freePort, launch } from "./support/app.mjs";

// Bounds of the waits below.
const UI_MS = 20_000;

function refused(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, "127.0.0.1", () => {
      socket.destroy();
      resolve(false);
    });
    socket.on("error", () => resolve(true));
  });
}

// Sets a field's text the way typing does, so the interface's change handler runs.
async function typeInto(driver, selector, text) {
  await driver.executeScript(
    `const field = document.querySelector(arguments[0]);
     Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, arguments[1]);
     field.dispatchEvent(new Event("input", { bubbles: true }));
     field.dispatchEvent(new Event("blur", { bubbles: true }));
     field.dispatchEvent(new FocusEvent("focusout", { bubbles: true }));`,
    selector,
    text,
  );
}

const textOf = (element) => element.getAttribute("textContent");

describe("the mock server in the real window", () => {
  let app;
  let port;

  before(async () => {
    port = await freePort();
    app = await launch();
    const { driver } = app;
    await driver.wait(until.elementLocated(By.css('[data-mode="mock"]')), UI_MS);
  });

  after(async () => {
    await app?.stop();
  });

  test("start the mock, send the workbench's request to it, see the hit, stop it", async () => {
    const { driver } = app;
    await driver.findElement(By.css('[data-mode="mock"]')).click();
    const panel = await driver.wait(until.elementLocated(By.css('[data-testid="mock-panel"]')), UI_MS);
    await typeInto(driver, '[data-testid="mock-panel"] input[type="number"]', String(port));
    await panel.findElement(By.css('[data-testid="mock-toggle"]')).click();
    const state = await panel.findElement(By.css('[data-testid="mock-state"]'));
    await driver.wait(async () => (await textOf(state)) === `http://127.0.0.1:${port}`, UI_MS);

    // The starter request is the health check; point it at this run's port and send it.
    await driver.findElement(By.css('[data-mode="http"]')).click();
    const entry = await driver.wait(
      until.elementLocated(By.xpath('//*[@data-testid="collection-card"]//button[.//span[text()="Health Check"]]')),
      UI_MS,
    );
    await entry.click();
    await driver.executeScript(
      `const field = document.querySelector('input[aria-label="URL"]');
       Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, arguments[0]);
       field.dispatchEvent(new Event("input", { bubbles: true }));`,
      `http://127.0.0.1:${port}/api/health`,
    );
    await driver.findElement(By.css('input[aria-label="URL"]')).sendKeys(Key.ENTER);
    const status = await driver.wait(until.elementLocated(By.css('[data-testid="response-status"]')), UI_MS);
    await driver.wait(async () => (await textOf(status)).startsWith("200"), UI_MS);

    // Back in the mock mode the health rule's count has risen, the server still runs.
    await driver.findElement(By.css('[data-mode="mock"]')).click();
    await driver.wait(async () => {
      const lines = await driver.findElements(By.css('[data-testid="mock-rule-hits"]'));
      return lines.length > 0 && (await textOf(lines[0])).endsWith("：1");
    }, UI_MS);
    const running = await driver.findElement(By.css('[data-testid="mock-state"]'));
    assert.equal(await textOf(running), `http://127.0.0.1:${port}`);

    await driver.findElement(By.css('[data-testid="mock-toggle"]')).click();
    await driver.wait(async () => !(await textOf(driver.findElement(By.css('[data-testid="mock-state"]')))).startsWith("http"), UI_MS);
    const deadline = Date.now() + UI_MS;
    while (!(await refused(port)) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
    assert.ok(await refused(port), "the mock still listens after stop");
  });
});
