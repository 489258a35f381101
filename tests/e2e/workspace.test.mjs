import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { By, until } from "selenium-webdriver";
import { launch } from "./support/app.mjs";

// How long the interface may take to show what start-up loaded.
const START_UP_MS = 20_000;

describe("the interface at start-up", () => {
  let app;
  before(async () => { app = await launch(); });
  after(async () => { await app?.stop(); });

  test("shows the workspace that the core seeded", async () => {
    const workspace = path.join(app.env.XDG_DATA_HOME, "dev.trevalis.korvesta", "workspace");
    const card = await app.driver.wait(until.elementLocated(By.css('[data-testid="collection-card"]')), START_UP_MS);
    assert.equal(await card.getAttribute("data-file"), "starter-api.yaml");
    const pathElement = await app.driver.findElement(By.css('[data-testid="workspace-path"]'));
    await app.driver
      .wait(async () => (await pathElement.getAttribute("textContent")) === workspace, START_UP_MS)
      .catch(() => {});
    assert.equal(await pathElement.getAttribute("textContent"), workspace);
    assert.ok(existsSync(path.join(workspace, "collections", "starter-api.yaml")));
    assert.ok(existsSync(path.join(workspace, "environments.yaml")));
    const cardText = await card.getAttribute("textContent");
    assert.match(cardText, /Health Check/);
  });
});
