import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { readFileSync } from "node:fs";
import path from "node:path";
import { invoke, launch, processTree } from "./support/app.mjs";

describe("the window and its bridge", () => {
  let app;
  before(async () => { app = await launch(); });
  after(async () => { await app?.stop(); });

  test("window and page carry the product title", async () => {
    assert.equal(await app.driver.getTitle(), "Korvesta — Trevalis");
    const { ok: state } = await invoke(app.driver, "test:window_state");
    assert.equal(state.title, "Korvesta — Trevalis");
    assert.deepEqual([state.width, state.height], [1360, 860]);
    assert.equal(state.iconBytes, 4096, "a 32 × 32 RGBA icon");
  });

  test("the window opens centred and cannot shrink below 1024 × 680", async () => {
    const screen = await app.driver.executeScript("return [window.screen.width, window.screen.height]");
    const rect = await app.driver.manage().window().getRect();
    assert.deepEqual(rect, { x: (screen[0] - 1360) / 2, y: (screen[1] - 860) / 2, width: 1360, height: 860 });
    await app.driver.manage().window().setRect({ width: 800, height: 600 });
    const { ok: state } = await invoke(app.driver, "test:window_state");
    assert.deepEqual([state.width, state.height], [1024, 680]);
    await app.driver.manage().window().setRect({ width: 1360, height: 860 });
  });

  test("the web process runs inside the sandbox", () => {
    const names = processTree(app.appPid()).map((pid) => {
      try {
        return path.basename(readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0")[0]);
      } catch {
        return "";
      }
    });
    assert.ok(names.includes("WebKitWebProcess"), names.join(" "));
    assert.ok(names.includes("bwrap"), names.join(" "));
  });

  test("files come with their media type, the policy and script digests; style sheets apply", async () => {
    const result = await app.driver.executeAsyncScript(`const done = arguments[0];
      (async () => {
        const page = await fetch("/index.html");
        const scripts = [...document.scripts].filter((s) => s.src).length;
        const sheets = [...document.styleSheets].filter((s) => s.href).map((s) => s.cssRules.length);
        const missing = await fetch("/no-such-file.js");
        return {
          type: page.headers.get("content-type"),
          policy: page.headers.get("content-security-policy"),
          nosniff: page.headers.get("x-content-type-options"),
          scripts, sheets, missing: missing.status,
        };
      })().then(done, (e) => done(String(e)));`);
    assert.equal(result.type, "text/html; charset=utf-8");
    assert.equal(result.nosniff, "nosniff");
    assert.match(result.policy, /^default-src 'self'; script-src 'self'( 'sha256-[A-Za-z0-9+/=]{44}')+; style-src /);
    assert.match(result.policy, /; frame-ancestors 'none'$/);
    assert.ok(result.scripts > 0);
    assert.ok(result.sheets.length > 0 && result.sheets.every((rules) => rules > 0), JSON.stringify(result.sheets));
    assert.equal(result.missing, 404);
  });

  test("get_app_info answers the page", async () => {
    const answer = await invoke(app.driver, "get_app_info");
    assert.equal(answer.ok.version, "0.2.1");
  });

  test("unknown and shell-refused names reject with plain text", async () => {
    const cases = [
      ["Mock_status", "Command Mock_status not found"],
      ["mock_status ", "Command mock_status  not found"],
      ["plugin:dialog|nothing", "Command plugin:dialog|nothing not found"],
    ];
    for (const [cmd, text] of cases) {
      assert.deepEqual(await invoke(app.driver, cmd), { error: text }, cmd);
    }
  });

  test("a rejected SerializedError keeps its key order", async () => {
    const text = await app.driver.executeAsyncScript(`const done = arguments[0];
      window.__KORVESTA__.invoke("list_collections", {}).then(
        (ok) => done("resolved " + JSON.stringify(ok)), (error) => done(JSON.stringify(error)));`);
    if (text.startsWith("resolved")) return;
    assert.match(text, /^\{"code":"[A-Z_]+","message":/);
  });

  test("an install with no update found by a check is refused", async () => {
    const text = await app.driver.executeAsyncScript(`const done = arguments[0];
      window.__KORVESTA__.updater.downloadAndInstall(() => {}).then(() => done("installed"), done);`);
    assert.equal(text, "updater: no update was found by a check");
  });

  test("the page cannot leave the app's origin nor open windows", async () => {
    const opened = await app.driver.executeScript(`return window.open("http://127.0.0.1:9/") === null;`);
    assert.equal(opened, true);
    for (const target of ["http://127.0.0.1:9/", "file:///etc/hostname", "about:blank"]) {
      await app.driver.executeScript(`location.href = arguments[0];`, target);
      await new Promise((resolve) => setTimeout(resolve, 300));
      assert.match(await app.driver.getCurrentUrl(), /^korvesta:\/\/localhost\//, target);
    }
    assert.equal(await app.driver.executeScript("return !!window.__KORVESTA__"), true);
  });

  test("no page script and no other frame reaches the core directly", async () => {
    const result = await app.driver.executeAsyncScript(`const done = arguments[0];
      const frame = document.createElement("iframe");
      frame.src = "/index.html";
      frame.onload = () => {
        const inner = frame.contentWindow;
        const call = JSON.stringify({ id: 1, cmd: "plugin:process|exit", args: { code: 3 } });
        inner.document.dispatchEvent(new inner.CustomEvent("korvesta:call", { detail: call }));
        done({
          pageHandler: typeof window.webkit?.messageHandlers?.korvesta,
          frameHandler: typeof inner.webkit?.messageHandlers?.korvesta,
          frameBridge: typeof inner.__KORVESTA__,
        });
      };
      document.body.append(frame);`);
    assert.deepEqual(result, { pageHandler: "undefined", frameHandler: "undefined", frameBridge: "undefined" });
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.deepEqual(await invoke(app.driver, "test:echo", { json: "1" }), { ok: 1 }, "still running");
    await app.driver.executeScript(`document.querySelectorAll("iframe").forEach((f) => f.remove());`);
  });

  test("a channel delivers 5,000 messages in order, all before its reply", async () => {
    const result = await app.driver.executeAsyncScript(`const done = arguments[0];
      const seen = [];
      const channel = window.__KORVESTA__.channel((message) => seen.push(message.seq));
      window.__KORVESTA__.invoke("test:channel_burst", { onMessage: channel, count: 5000 }).then(
        (count) => done({ count, seen: seen.length, ordered: seen.every((seq, i) => seq === i) }),
        (error) => done({ error }));`);
    assert.deepEqual(result, { count: 5000, seen: 5000, ordered: true });
  });

  test("a 20 MiB reply reaches the page whole", async () => {
    const bytes = 20 * 1024 * 1024;
    const length = await app.driver.executeAsyncScript(`const [bytes, done] = arguments;
      window.__KORVESTA__.invoke("test:large_reply", { bytes }).then((text) => done(text.length), (e) => done(String(e)));`,
      bytes);
    assert.equal(length, bytes);
  });

  test("JSON text from the core keeps its key order and characters", async () => {
    const json = '{"z":1,"a":[true,null,"é\\u2028\u2028</script>"],"m":{"y":2,"b":3}}';
    const text = await app.driver.executeAsyncScript(`const [json, done] = arguments;
      window.__KORVESTA__.invoke("test:echo", { json }).then((ok) => done(JSON.stringify(ok)));`, json);
    assert.equal(text, JSON.stringify(JSON.parse(json)));
  });
});
