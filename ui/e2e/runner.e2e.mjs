// The collection runner in the preview: a run of the starter collection, its report and saving it.
import assert from "node:assert/strict";

export const tests = {
  async "runs the starter collection and saves its Markdown report"({ page, shot }) {
    await page.locator('button[data-mode="runner"]').click();
    assert.equal(await page.getByTestId("runner-steps-header").textContent(), "步骤 (2/2)");
    await page.getByTestId("runner-run").click();
    await page.getByTestId("runner-step-card").nth(1).waitFor();
    assert.match(await page.getByTestId("runner-summary").textContent(), /2\/2/);
    assert.match(await page.getByTestId("runner-step-card").first().textContent(), /Health Check/);
    const download = page.waitForEvent("download");
    await page.getByRole("button", { name: "保存报告" }).click();
    assert.equal((await download).suggestedFilename(), "starter-api-run-report.md");
    await shot("runner.png");
  },
};
