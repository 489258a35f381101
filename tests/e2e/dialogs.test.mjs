import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { invoke, launch } from "./support/app.mjs";

describe("dialogs", () => {
  let app;
  before(async () => { app = await launch(); });
  after(async () => { await app?.stop(); });

  test("open, save and message dialogs answer null when dismissed, and the bridge keeps working", async () => {
    const result = await app.driver.executeAsyncScript(`const done = arguments[0];
      const dialog = window.__KORVESTA__.dialog;
      const answers = Promise.all([
        dialog.open({ directory: true, multiple: false }),
        dialog.save({ defaultPath: "report.md" }),
        dialog.message("Saved", { title: "Korvesta", kind: "info" }),
      ]);
      setTimeout(async () => {
        const echo = await window.__KORVESTA__.invoke("test:echo", { json: "[1]" });
        const dismissed = await window.__KORVESTA__.invoke("test:dismiss_dialogs", {});
        done({ echo, dismissed, answers: await answers });
      }, 500);`);
    assert.deepEqual(result, { echo: [1], dismissed: 3, answers: [null, null, null] });
  });

  test("ask and confirm are refused", async () => {
    for (const cmd of ["plugin:dialog|ask", "plugin:dialog|confirm"]) {
      assert.deepEqual(await invoke(app.driver, cmd, { message: "?" }), {
        error: "dialog: ask and confirm are not allowed",
      });
    }
  });
});
