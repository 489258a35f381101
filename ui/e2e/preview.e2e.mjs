// Checks of the built interface in Chromium, answered by the browser preview.
import assert from "node:assert/strict";

const MODE_RUNNER = { "zh-CN": "集合巡检", en: "Runner" };

async function themeOf(page) {
  return page.evaluate(() => [document.documentElement.dataset.theme, localStorage.getItem("korvesta.theme")]);
}

export const tests = {
  async "shows the preview badge and the Chinese texts by default"({ page }) {
    await page.getByTestId("preview-badge").waitFor();
    assert.equal(await page.getByTestId("preview-badge").textContent(), "浏览器预览模式");
    assert.equal(await page.evaluate(() => document.documentElement.lang), "zh-CN");
    assert.equal(await page.title(), "Korvesta — Trevalis");
  },

  async "cycles the theme light, eyecare, dark, light and keeps it over a reload"({ page }) {
    const button = page.getByTestId("theme-button");
    assert.deepEqual(await themeOf(page), ["light", "light"]);
    for (const want of ["eyecare", "dark"]) {
      await button.click();
      assert.deepEqual(await themeOf(page), [want, want]);
    }
    await page.reload();
    await page.getByTestId("preview-badge").waitFor();
    assert.deepEqual(await themeOf(page), ["dark", "dark"]);
    await page.getByTestId("theme-button").click();
    assert.deepEqual(await themeOf(page), ["light", "light"]);
  },

  async "switches the language of every text and the root lang"({ page }) {
    const nav = page.locator("nav");
    assert.ok((await nav.textContent()).includes(MODE_RUNNER["zh-CN"]));
    await page.getByTestId("language-button").click();
    assert.equal(await page.evaluate(() => document.documentElement.lang), "en");
    assert.ok((await nav.textContent()).includes(MODE_RUNNER.en));
    assert.equal(await page.getByTestId("preview-badge").textContent(), "Browser Preview");
    assert.equal(await page.getByTestId("language-button").textContent(), "中文");
    await page.reload();
    assert.equal(await page.getByTestId("preview-badge").textContent(), "Browser Preview");
    await page.getByTestId("language-button").click();
    assert.equal(await page.evaluate(() => document.documentElement.lang), "zh-CN");
  },

  async "creates, collapses and trashes collections from the sidebar"({ page }) {
    await page.getByTitle("新建集合").click();
    const field = page.getByPlaceholder("新建集合");
    await field.fill("   ");
    await field.press("Enter");
    assert.equal(await page.getByTestId("collection-card").count(), 1);
    await field.fill("  Payments API  ");
    await field.press("Enter");
    const card = page.locator('[data-testid="collection-card"][data-file="payments-api.yaml"]');
    await card.waitFor();
    assert.equal(await field.count(), 0);
    assert.ok((await card.textContent()).includes("示例请求"));

    const starter = page.locator('[data-testid="collection-card"][data-file="starter-api.yaml"]');
    await starter.getByRole("button", { name: "Starter API" }).click();
    assert.equal(await starter.getByText("Health Check").count(), 0);
    assert.equal(await card.getByText("示例请求").count(), 1);

    await card.getByRole("button", { name: "Payments API" }).hover();
    page.once("dialog", (dialog) => {
      assert.equal(dialog.message(), "将集合 YAML 移入操作系统回收站？\n(payments-api.yaml)");
      dialog.dismiss();
    });
    await card.getByTitle("移入回收站").click();
    assert.equal(await card.count(), 1);

    await card.getByRole("button", { name: "Payments API" }).hover();
    page.once("dialog", (dialog) => dialog.accept());
    await card.getByTitle("移入回收站").click();
    await card.waitFor({ state: "detached" });
    assert.equal(await page.getByTestId("toast").textContent(), "已将 payments-api.yaml 移入操作系统回收站");
  },

  async "lists a sent request in the history and opens it again"({ page }) {
    await page.getByRole("button", { name: "历史记录" }).click();
    await page.getByText("暂无请求记录").waitFor();
    assert.equal(await page.getByRole("button", { name: "清空历史" }).count(), 0);

    await page.getByRole("button", { name: "集合 (YAML)" }).click();
    await page.getByRole("button", { name: "Create Resource" }).click();
    await page.getByRole("button", { name: "发送" }).click();
    await page.getByText("korvesta-preview", { exact: false }).first().waitFor();

    await page.locator('[data-mode="proxy"]').click();
    await page.getByRole("button", { name: "历史记录" }).click();
    const entry = page.getByTestId("history-entry");
    await entry.waitFor();
    const text = await entry.textContent();
    assert.match(text, /POST200 · \d+mshttp:\/\/127\.0\.0\.1:9099\/api\/items/);
    await entry.click();
    assert.equal(await page.locator('[data-mode="http"]').getAttribute("aria-pressed"), "true");

    await page.getByRole("button", { name: "清空历史" }).click();
    await page.getByText("暂无请求记录").waitFor();
  },

  async "renders the three themes for screenshots"({ page, shot }) {
    for (const theme of ["light", "eyecare", "dark"]) {
      assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), theme);
      await shot(`theme-${theme}.png`);
      await page.getByTestId("theme-button").click();
    }
  },
};
