import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { By, until } from "selenium-webdriver";
import { startSseServer, startWsServer } from "../support/stream_servers.mjs";
import { launch, waitFor } from "./support/app.mjs";

// Bounds of the waits below.
const UI_MS = 20_000;

// Replaces a field's text the way typing does, so the interface's change handler runs.
async function typeInto(driver, testId, text) {
  await driver.executeScript(
    `const field = document.querySelector('[data-testid="' + arguments[0] + '"]');
     Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, arguments[1]);
     field.dispatchEvent(new Event("input", { bubbles: true }));`,
    testId,
    text,
  );
}

// The log's rows as text, newest first.
const rowTexts = (driver) =>
  driver.executeScript(`return [...document.querySelectorAll('[data-testid="stream-frame"]')].map((r) => r.textContent);`);

const stateText = (driver) => driver.findElement(By.css('[data-testid="stream-state"]')).getText();

describe("the stream panel in the real window", () => {
  let app;
  let wsServer;
  let sseServer;

  before(async () => {
    wsServer = await startWsServer();
    sseServer = await startSseServer();
    app = await launch();
    const { driver } = app;
    const modeButton = await driver.wait(until.elementLocated(By.css('[data-mode="stream"]')), UI_MS);
    await modeButton.click();
    await driver.wait(until.elementLocated(By.css('[data-testid="stream-panel"]')), UI_MS);
  });
  after(async () => {
    await app?.stop();
    await wsServer?.close();
    await sseServer?.close();
  });

  test("a WebSocket echo shows the sent and the echoed frame", async () => {
    const { driver } = app;
    await typeInto(driver, "stream-url", wsServer.url());
    const idle = await stateText(driver);
    await driver.findElement(By.css('[data-testid="stream-connect"]')).click();
    await waitFor(async () => (await rowTexts(driver)).some((t) => t.includes("Connected to ws://")), UI_MS, "connected");
    assert.notEqual(await stateText(driver), idle, "the badge reads connected");
    await typeInto(driver, "stream-message", "hello from the window");
    await driver.findElement(By.css('[data-testid="stream-send"]')).click();
    const rows = await waitFor(async () => {
      const texts = await rowTexts(driver);
      return texts.filter((t) => t.includes("hello from the window")).length === 2 ? texts : null;
    }, UI_MS, "the out frame and its echo");
    assert.match(rows[0], /^text.*hello from the window/);
    await driver.findElement(By.css('[data-testid="stream-connect"]')).click();
    await waitFor(async () => (await rowTexts(driver))[0]?.includes("WebSocket closed"), UI_MS, "disconnected");
    await waitFor(async () => (await stateText(driver)) === idle, UI_MS, "the badge back to disconnected");
  });

  test("an SSE stream shows its events and the server's end flips the badge", async () => {
    const { driver } = app;
    await driver.findElement(By.xpath("//button[normalize-space()='SSE']")).click();
    await typeInto(driver, "stream-url", sseServer.url("/basic"));
    const before = await stateText(driver);
    await driver.findElement(By.css('[data-testid="stream-connect"]')).click();
    const rows = await waitFor(async () => {
      const texts = await rowTexts(driver);
      return texts[0]?.includes("SSE stream closed") ? texts : null;
    }, UI_MS, "the SSE frames");
    assert.ok(rows.some((t) => t.startsWith("tick#7") && t.includes("x")), rows.join(" | "));
    assert.ok(rows.some((t) => t.includes("Subscribed to SSE stream")), rows.join(" | "));
    assert.equal(await stateText(driver), before, "the session ended by itself: the badge reads disconnected");
  });
});
