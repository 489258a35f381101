import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { By, until } from "selenium-webdriver";
import { invoke, launch } from "./support/app.mjs";

// Bounds of the waits below.
const UI_MS = 20_000;
const MENU_MS = 3_000;

// The labels of the menus on screen once one has appeared, or [] when none did within the wait.
async function menusAfterRightClick(driver, element) {
  const { x, y, width, height } = await element.getRect();
  const answer = await invoke(driver, "test:right_click", { x: x + width / 2, y: y + height / 2 });
  assert.ok(!answer.error, JSON.stringify(answer));
  const deadline = Date.now() + MENU_MS;
  for (;;) {
    const { ok: menus } = await invoke(driver, "test:open_menus");
    if (menus.length > 0 || Date.now() > deadline) return menus;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

describe("right-clicks in the real window", () => {
  let app;

  before(async () => {
    app = await launch();
    const entry = await app.driver.wait(
      until.elementLocated(By.xpath('//*[@data-testid="collection-card"]//button[.//span[text()="Health Check"]]')),
      UI_MS,
    );
    await entry.click();
    await app.driver.wait(until.elementLocated(By.css('input[aria-label="URL"]')), UI_MS);
  });

  after(async () => { await app?.stop(); });

  test("the sidebar opens no menu and the page keeps its state", async () => {
    const { driver } = app;
    await driver.executeScript("window.__notReloaded = true;");
    const menus = await menusAfterRightClick(driver, await driver.findElement(By.css("aside")));
    assert.deepEqual(menus, []);
    assert.equal(await driver.executeScript("return window.__notReloaded === true"), true);
  });

  test("the URL field offers the editing items only", async () => {
    const { driver } = app;
    const menus = await menusAfterRightClick(driver, await driver.findElement(By.css('input[aria-label="URL"]')));
    assert.equal(menus.length, 1, JSON.stringify(menus));
    assert.ok(menus[0].includes("Paste"), JSON.stringify(menus));
    assert.ok(menus[0].every((label) => ["Cut", "Copy", "Paste", "Select All"].includes(label)), JSON.stringify(menus));
  });
});
