// Checks of the request workbench in the preview: every editor tab, sending, the inspector's
// five views, the baseline diff, snippets, copying and saving.
import assert from "node:assert/strict";

const tab = (page, id) => page.locator(`[data-tab="${id}"]`);
const view = (page, id) => page.locator(`[data-view="${id}"]`);
const tabPanel = (page) => page.getByRole("tabpanel");

async function send(page) {
  await page.getByRole("button", { name: "发送", exact: true }).click();
  await page.getByTestId("response-status").waitFor();
}

async function clipboardText(page) {
  return page.evaluate(() => navigator.clipboard.readText());
}

async function allowClipboard(page) {
  await page.context().grantPermissions(["clipboard-read", "clipboard-write"], { origin: new URL(page.url()).origin });
}

export const tests = {
  async "edits every tab, sends and shows the five inspector views"({ page, shot }) {
    await page.getByLabel("URL").fill("{{baseUrl}}/api/items");

    await tab(page, "params").click();
    await tabPanel(page).getByRole("button", { name: "添加一行" }).click();
    await tabPanel(page).getByPlaceholder("键").fill("page");
    await tabPanel(page).getByPlaceholder("值").fill("2");
    assert.equal(await tab(page, "params").getByTestId("tab-count").textContent(), "1");
    assert.match(await page.getByTestId("resolved-url").textContent(), /api\/items\?page=2$/);

    await tab(page, "headers").click();
    await tabPanel(page).getByRole("button", { name: "添加一行" }).click();
    await tabPanel(page).getByPlaceholder("请求头").last().fill("X-Trace");
    assert.equal(await tab(page, "headers").getByTestId("tab-count").textContent(), "2");

    await tab(page, "auth").click();
    await tabPanel(page).getByRole("button", { name: "Bearer 令牌" }).click();
    await tabPanel(page).getByPlaceholder("{{apiToken}}").fill("{{apiToken}}");

    await tab(page, "body").click();
    await tabPanel(page).getByRole("button", { name: "原始文本" }).click();
    assert.equal(await tabPanel(page).getByLabel("内容类型").inputValue(), "text/plain");
    await tabPanel(page).getByRole("button", { name: "JSON" }).click();
    await tabPanel(page).locator("textarea").fill('{"a": 1}');

    await tab(page, "graphql").click();
    await tabPanel(page).getByPlaceholder(/query GetUser/).fill("{ me { id } }");
    assert.equal(await page.getByLabel("请求方法").inputValue(), "POST");
    assert.equal(await tabPanel(page).getByPlaceholder('{"id": "1"}').inputValue(), "{}");

    await tab(page, "assertions").click();
    await tabPanel(page).getByRole("button", { name: "添加一行" }).click();
    assert.equal(await tab(page, "assertions").getByTestId("tab-count").textContent(), "3");

    await tab(page, "extract").click();
    await tabPanel(page).getByRole("button", { name: "添加一行" }).click();
    assert.equal(await tab(page, "extract").getByTestId("tab-count").textContent(), "1");

    await send(page);
    assert.equal(await page.getByTestId("response-status").textContent(), "200 OK");
    assert.ok((await page.getByTestId("body-text").textContent()).includes('"service": "korvesta-preview"'));

    await page.getByPlaceholder(/JSONPath/).fill("$.echo.params[*].key");
    await page.getByTestId("jsonpath-badge").filter({ hasText: "1 条匹配" }).waitFor();
    assert.equal(await page.getByTestId("body-text").textContent(), '"page"');
    await page.getByRole("button", { name: "+ 设为变量提取" }).click();
    assert.equal(await page.getByTestId("toast").textContent(), "已添加至变量提取规则: key");
    assert.equal(await tab(page, "extract").getByTestId("tab-count").textContent(), "2");
    await page.getByPlaceholder("搜索响应体").fill("PAGE");
    await page.getByTestId("body-text").filter({ hasText: /^"page"$/ }).waitFor();

    await view(page, "headers").click();
    assert.equal(await view(page, "headers").textContent(), "响应头 (2)");
    assert.deepEqual(await page.getByTestId("response-header").allTextContents(), [
      "content-typeapplication/json",
      "x-korvesta-modebrowser-preview",
    ]);
    await view(page, "assertions").click();
    assert.equal(await view(page, "assertions").textContent(), "断言结果 (3/3)");
    assert.equal(await page.getByTestId("assertion-result").count(), 3);
    await view(page, "raw").click();
    assert.ok((await page.getByTestId("body-text").textContent()).includes('"previewMode": true'));
    await view(page, "diff").click();
    await page.getByText("尚未固定对比基线", { exact: false }).waitFor();
    await view(page, "pretty").click();
    assert.equal(await page.getByPlaceholder(/JSONPath/).inputValue(), "$.echo.params[*].key");
    await shot("workbench.png");
  },

  async "pins a baseline and shows the diff of the next response"({ page }) {
    await send(page);
    await page.getByTestId("pin-baseline").click();
    assert.equal(await page.getByTestId("pin-baseline").textContent(), "已固定基线");
    await view(page, "diff").click();
    await page.getByText("当前响应与基线完全一致").waitFor();

    await page.getByLabel("URL").fill("{{baseUrl}}/api/other");
    await send(page);
    const diff = page.getByTestId("diff-view");
    await diff.locator('[data-diff="added"]').first().waitFor();
    assert.equal(await page.getByTestId("diff-added").textContent(), "+1 新增");
    assert.equal(await page.getByTestId("diff-removed").textContent(), "-1 删除");
    assert.ok((await diff.locator('[data-diff="added"]').first().textContent()).includes("/api/other"));
    await diff.getByTitle("清除基线").click();
    await page.getByText("尚未固定对比基线", { exact: false }).waitFor();
  },

  async "generates masked snippets, copies them and the cURL command, and saves the request"({ page }) {
    await allowClipboard(page);
    await page.getByRole("button", { name: "Create Resource" }).click();
    await page.getByRole("button", { name: "生成代码" }).click();
    const code = page.getByTestId("snippet-code");
    assert.ok((await code.textContent()).startsWith("curl -X POST 'http://127.0.0.1:9099/api/items'"));
    assert.ok((await code.textContent()).includes("Authorization: Bearer {{apiToken}}"));
    await page.getByRole("dialog").getByRole("checkbox").uncheck();
    assert.ok((await code.textContent()).includes("Bearer kq-lab-sample-key"));
    await page.getByRole("dialog").getByRole("checkbox").check();
    await page.locator('[data-target="python-requests"]').click();
    assert.ok((await code.textContent()).startsWith("import requests"));
    await page.getByRole("dialog").getByRole("button", { name: "复制代码" }).click();
    await page.getByRole("dialog").getByText("已复制").waitFor();
    assert.equal(await clipboardText(page), await code.textContent());
    await page.getByRole("dialog").getByRole("button", { name: "关闭", exact: true }).last().click();
    assert.equal(await page.getByRole("dialog").count(), 0);

    await page.getByTestId("copy-curl").click();
    await page.getByTestId("copy-curl").filter({ hasText: "已复制" }).waitFor();
    const curl = await clipboardText(page);
    assert.ok(curl.startsWith("curl -X POST 'http://127.0.0.1:9099/api/items'"));
    assert.ok(curl.includes("Bearer ••••••••") && !curl.includes("kq-lab-sample-key"));

    await page.getByLabel("请求名称").fill("Create Resource v2");
    await page.getByRole("button", { name: "保存" }).click();
    assert.equal(await page.getByTestId("toast").textContent(), "已保存 starter-api.yaml");
    await page.getByRole("button", { name: "Create Resource v2" }).waitFor();
  },

  async "in English at the narrowest window the request tabs all show, with no scrollbar"({ page, shot }) {
    await page.setViewportSize({ width: 1024, height: 768 });
    await page.getByTestId("language-button").click();
    await tab(page, "extract").getByText("Extract").waitFor();
    // Counts on three tabs make the strip its widest.
    await tab(page, "extract").click();
    await tabPanel(page).getByRole("button", { name: "Add Row" }).click();
    const strip = page.getByRole("tablist");
    const fit = await strip.evaluate((el) => {
      const box = el.getBoundingClientRect();
      const out = [...el.children].filter((t) => {
        const r = t.getBoundingClientRect();
        return r.left < box.left - 0.5 || r.right > box.right + 0.5 || r.bottom > box.bottom + 0.5;
      });
      return { scrolls: el.scrollWidth > el.clientWidth, out: out.map((t) => t.textContent) };
    });
    await shot("tabs-1024-en.png");
    assert.deepEqual(fit, { scrolls: false, out: [] });
  },

  async "in English at the narrowest window every mode button shows, with no scrollbar"({ page, shot }) {
    await page.setViewportSize({ width: 1024, height: 768 });
    await page.getByTestId("language-button").click();
    await page.getByRole("button", { name: "Runner" }).waitFor();
    const fit = await page.locator("header nav").evaluate((el) => {
      const box = el.getBoundingClientRect();
      const out = [...el.children].filter((b) => b.getBoundingClientRect().right > box.right + 0.5);
      return { scrolls: el.scrollWidth > el.clientWidth, out: out.map((b) => b.textContent) };
    });
    await shot("modes-1024-en.png");
    assert.deepEqual(fit, { scrolls: false, out: [] });
  },

  async "the environment dialog keeps its top and its Add Row button still as rows are added"({ page }) {
    await page.getByTitle("环境").first().click();
    const dialog = page.getByRole("dialog");
    const add = dialog.getByTestId("env-add");
    const spots = [];
    for (let i = 0; i < 4; i += 1) {
      spots.push([(await dialog.boundingBox()).y, (await add.boundingBox()).y]);
      await add.click();
    }
    assert.equal(await dialog.getByTestId("env-row").count(), 6);
    assert.deepEqual(new Set(spots.map((s) => s.join())).size, 1, JSON.stringify(spots));
  },
};
