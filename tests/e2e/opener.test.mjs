import assert from "node:assert/strict";
import { chmodSync, mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { Key } from "selenium-webdriver";
import { invoke, launch, readLines, tempHome, waitFor } from "./support/app.mjs";

// A desktop handler for web and mail addresses that only writes down what it was asked to open.
function installProbe(env) {
  const opened = path.join(env.HOME, "opened.txt");
  const script = path.join(env.HOME, "probe.sh");
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`);
  chmodSync(script, 0o755);
  const applications = path.join(env.XDG_DATA_HOME, "applications");
  mkdirSync(applications, { recursive: true });
  const schemes = ["http", "https", "mailto", "tel", "file"];
  writeFileSync(path.join(applications, "korvesta-probe.desktop"),
    `[Desktop Entry]\nType=Application\nName=Probe\nNoDisplay=true\nExec=${script} %u\n` +
    `MimeType=${schemes.map((s) => `x-scheme-handler/${s};`).join("")}inode/directory;\n`);
  writeFileSync(path.join(env.XDG_CONFIG_HOME, "mimeapps.list"),
    "[Default Applications]\n" + schemes.map((s) => `x-scheme-handler/${s}=korvesta-probe.desktop\n`).join("") +
    "inode/directory=korvesta-probe.desktop\n");
  return opened;
}

describe("links and the opener", () => {
  let app;
  let opened;
  before(async () => {
    const setup = tempHome();
    opened = installProbe(setup.env);
    app = await launch({ env: setup.env });
  });
  after(async () => { await app?.stop(); });

  async function clickLink(href, { target, modifier } = {}) {
    const link = await app.driver.executeScript(`const [href, target] = arguments;
      const a = document.createElement("a");
      a.href = href; a.textContent = "link " + href; a.style.display = "block"; a.style.fontSize = "24px";
      if (target) a.target = target;
      document.body.prepend(a);
      return a;`, href, target ?? null);
    if (modifier) {
      await app.driver.actions().keyDown(modifier).click(link).keyUp(modifier).perform();
    } else {
      await link.click();
    }
    await app.driver.executeScript("arguments[0].remove()", link);
  }

  test("a _blank or Ctrl-clicked http(s) or mailto link opens in the system, others stay", async () => {
    await clickLink("https://example.com/blank", { target: "_blank" });
    await clickLink("mailto:team@example.com", { target: "_blank" });
    await clickLink("https://example.com/ctrl", { modifier: Key.CONTROL });
    await clickLink("file:///etc/hostname", { target: "_blank" });
    await clickLink("javascript:void(0)", { target: "_blank" });
    await clickLink("https://example.com/same-page");
    await waitFor(() => readLines(opened).length >= 3, 5_000, "the system opener");
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.deepEqual(readLines(opened), [
      "https://example.com/blank",
      "mailto:team@example.com",
      "https://example.com/ctrl",
    ]);
    assert.match(await app.driver.getCurrentUrl(), /^korvesta:\/\/localhost\//);
  });

  test("openUrl opens allowed schemes only", async () => {
    assert.deepEqual(await invoke(app.driver, "plugin:opener|open_url", { url: "tel:+100" }), { ok: null });
    assert.deepEqual(await invoke(app.driver, "plugin:opener|open_url", { url: "file:///etc/passwd" }), {
      error: "opener: not allowed to open file:///etc/passwd (only http, https, mailto and tel)",
    });
    await waitFor(() => readLines(opened).includes("tel:+100"), 5_000, "tel: to be opened");
    assert.ok(!readLines(opened).some((line) => line.startsWith("file:///etc/passwd")));
  });
  test("reveal-in-folder falls back to opening the folder when no file manager answers", async () => {
    const file = path.join(app.home, "report.md");
    writeFileSync(file, "# report\n");
    assert.deepEqual(await invoke(app.driver, "plugin:opener|reveal_item_in_dir", { path: file }), { ok: null });
    // GIO hands a local folder to the handler as a path.
    await waitFor(() => readLines(opened).includes(app.home), 5_000, "the folder to be opened");
    assert.deepEqual(await invoke(app.driver, "plugin:opener|reveal_item_in_dir", { path: "relative.md" }), {
      error: "opener: not an absolute path: relative.md",
    });
  });
});
