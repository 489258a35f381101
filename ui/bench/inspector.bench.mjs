// Measures the inspector with a 20 MiB JSON response in Chromium: the time from the reply's
// arrival to the painted guarded preview, the longest frame while typing a JSONPath filter, and
// the time from a click to the painted result for pinning the baseline, opening the diff and
// showing the full body (each with the longest frame gap meanwhile).
// The peer, measured on the same page, is a plain JSON.parse + JSON.stringify(…, 2) of the body.
// Not part of the test suite: run `node bench/inspector.bench.mjs` after `npm run build`.
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { serveDist } from "../e2e/staticServer.mjs";

const ROOT = fileURLToPath(new URL("..", import.meta.url));
const CHROMIUM = process.env.CHROMIUM_PATH ?? "/usr/bin/chromium";
const BODY_BYTES = 20 * 1024 * 1024;
const FILTER = "$.items[7].tags[*]";
const SEARCH = "item-777\"";

// A fake desktop shell: start-up answers and one large send answer, its arrival time noted.
function fakeShell(bodyBytes) {
  const item = (i) => ({ id: i, name: `item-${i}`, price: 12345678901234567890, active: i % 2 === 0, tags: ["a", "b", `t${i}`], nested: { depth: { value: i / 3 } } });
  const items = [];
  let size = 12;
  for (let i = 0; size < bodyBytes; i += 1) {
    const text = JSON.stringify(item(i));
    items.push(text);
    size += text.length + 1;
  }
  const body = `{"items":[${items.join(",")}]}`;
  // A later send answers with one value changed, for a diff of two different bodies.
  const changed = body.replace('"item-5"', '"item-5-changed"');
  window.__measure = { body, replyAt: 0, sends: 0 };
  const answers = {
    get_app_info: () => ({ name: "Korvesta", version: "0", identifier: "x", workspacePath: "/w" }),
    get_settings: () => ({ theme: "light", locale: "en", workspacePath: "/w", defaultTimeoutMs: 15000, followRedirects: true, proxyPort: 8899, mockPort: 9099, proxyExcludeHosts: [] }),
    init_workspace: () => ({ workspacePath: "/w", collections: [], environments: { activeId: "d", profiles: [] } }),
    proxy_status: () => ({ running: false, port: 8899, capturedCount: 0 }),
    mock_status: () => ({ running: false, port: 9099, rules: [] }),
    list_history: () => [],
    send_http_request: () => {
      window.__measure.replyAt = performance.now();
      const sent = window.__measure.sends++ === 0 ? body : changed;
      return { status: 200, statusText: "OK", durationMs: 5, sizeBytes: sent.length, headers: [], body: sent, contentType: "application/json", finalUrl: "http://127.0.0.1/", assertions: [], extractedVars: [], truncated: false };
    },
  };
  window.__KORVESTA__ = {
    invoke: async (cmd) => (answers[cmd] ? answers[cmd]() : null),
    listen: async () => () => {},
    channel: () => ({ toJSON: () => ({ __channel: 0 }), close() {} }),
    dialog: {}, opener: {}, updater: {}, process: {},
  };
}

const server = await serveDist(`${ROOT}dist`);
const browser = await chromium.launch({ executablePath: CHROMIUM });
try {
  const page = await (await browser.newContext({ viewport: { width: 1440, height: 900 } })).newPage();
  await page.addInitScript(fakeShell, BODY_BYTES);
  await page.goto(server.url);
  await page.getByRole("button", { name: /^(Send|发送)$/ }).waitFor();

  // Paint: the guard banner exists and two frames have passed since.
  await page.evaluate(() => {
    window.__painted = new Promise((resolve) => {
      const poll = () => {
        if (document.querySelector('[data-testid="large-body-guard"]')) {
          requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now())));
        } else requestAnimationFrame(poll);
      };
      requestAnimationFrame(poll);
    });
  });
  await page.getByRole("button", { name: /^(Send|发送)$/ }).click();
  const shownMs = await page.evaluate(async () => (await window.__painted) - window.__measure.replyAt);
  const peerMs = await page.evaluate(() => {
    const started = performance.now();
    JSON.stringify(JSON.parse(window.__measure.body), null, 2);
    return performance.now() - started;
  });

  // Clicks: each from the click to two frames after its result is on the page.
  const clickToPaint = (selector, doneScript) =>
    page.evaluate(
      ([selector, doneScript]) =>
        new Promise((resolve) => {
          const done = new Function(doneScript);
          const gaps = [];
          let last = performance.now();
          const started = last;
          document.querySelector(selector).click();
          const poll = (now) => {
            gaps.push(now - last);
            last = now;
            if (!done()) return requestAnimationFrame(poll);
            requestAnimationFrame(() => requestAnimationFrame((end) => resolve({ ms: end - started, worstGap: Math.max(...gaps, end - last) })));
          };
          requestAnimationFrame(poll);
        }),
      [selector, doneScript],
    );
  // Pinning right after the reply, before anything else asked for the whole formatted body.
  const pinLabel = await page.locator('[data-testid="pin-baseline"]').textContent();
  const pin = await clickToPaint('[data-testid="pin-baseline"]', `return document.querySelector('[data-testid="pin-baseline"]').textContent !== ${JSON.stringify(pinLabel)};`);

  // Frames while typing: every animation-frame gap and every long task is recorded.
  await page.evaluate(() => {
    window.__frames = { gaps: [], long: [], stop: false };
    window.__frames.keys = [];
    document.addEventListener("input", (e) => window.__frames.keys.push([performance.now(), e.target.value]));
    new PerformanceObserver((list) =>
      list.getEntries().forEach((e) => {
        window.__frames.long.push(e.duration);
        const key = window.__frames.keys.filter(([at]) => at <= e.startTime).at(-1);
        window.__frames.longAt = [...(window.__frames.longAt ?? []), `${e.duration.toFixed(0)} ms after typing ${JSON.stringify(key?.[1] ?? "")}`];
      }),
    ).observe({ type: "longtask" });
    let last = performance.now();
    const tick = (now) => {
      window.__frames.gaps.push(now - last);
      last = now;
      if (!window.__frames.stop) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  const field = page.getByPlaceholder(/JSONPath/);
  await field.click();
  await page.keyboard.type(FILTER, { delay: 120 });
  await page.waitForFunction(() => document.querySelector('[data-testid="jsonpath-badge"]')?.textContent?.startsWith("3"), null, { timeout: 20000 });
  await page.waitForTimeout(500);
  const frames = await page.evaluate(() => {
    window.__frames.stop = true;
    return window.__frames;
  });
  // The same for the search field, over the whole formatted body (filter cleared).
  await field.fill("");
  await page.waitForTimeout(300);
  await page.evaluate(() => {
    window.__frames.gaps = [];
    window.__frames.long = [];
    window.__frames.stop = false;
    let last = performance.now();
    const tick = (now) => {
      window.__frames.gaps.push(now - last);
      last = now;
      if (!window.__frames.stop) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  await page.getByPlaceholder(/Search body|搜索响应体/).click();
  await page.keyboard.type(SEARCH, { delay: 120 });
  await page.waitForFunction((want) => document.querySelector('[data-testid="body-text"]')?.textContent?.includes(want), SEARCH, { timeout: 30000 });
  await page.waitForTimeout(300);
  const searchFrames = await page.evaluate(() => {
    window.__frames.stop = true;
    return window.__frames;
  });
  // The diff and the full body, after typing.
  await page.getByPlaceholder(/Search body|搜索响应体/).fill("");
  await field.fill("");
  await page.waitForTimeout(500);
  const diff = await clickToPaint('[data-view="diff"]', `return !!document.querySelector('[data-testid="diff-added"], [data-testid="diff-identical"]');`);
  const identical = await page.evaluate(() => !!document.querySelector('[data-testid="diff-identical"]'));
  await page.locator('[data-view="pretty"]').click();
  await page.locator('[data-testid="large-body-guard"]').waitFor();
  const full = await clickToPaint('[data-testid="large-body-guard"] button', `return !document.querySelector('[data-testid="large-body-guard"]') && !!document.querySelector('[data-testid="body-text"]');`);
  // A second body with one value changed, against the pinned first one.
  await page.getByRole("button", { name: /^(Send|发送)$/ }).click();
  await page.locator('[data-testid="large-body-guard"]').waitFor();
  await page.waitForTimeout(300);
  const changedDiff = await clickToPaint('[data-view="diff"]', `return !!document.querySelector('[data-testid="diff-added"], [data-testid="diff-identical"]') && !document.querySelector('[data-testid="diff-pending"]');`);
  const changedCounts = await page.evaluate(() => document.querySelector('[data-testid="diff-added"]')?.textContent + " " + document.querySelector('[data-testid="diff-removed"]')?.textContent);

  const worstGap = Math.max(...frames.gaps);
  const worstTask = frames.long.length ? Math.max(...frames.long) : 0;
  console.log(`body: ${(BODY_BYTES / 1048576).toFixed(0)} MiB JSON`);
  console.log(`reply to painted guarded preview: ${shownMs.toFixed(0)} ms (target 1000 ms)`);
  console.log(`peer JSON.parse + JSON.stringify(2): ${peerMs.toFixed(0)} ms; ratio shown/peer ${(shownMs / peerMs).toFixed(2)}`);
  console.log(`typing "${FILTER}": worst frame gap ${worstGap.toFixed(0)} ms, worst long task ${worstTask.toFixed(0)} ms, long tasks ${frames.long.length} (target: frames under 50 ms)`);
  if (process.env.MEASURE_DEBUG) console.log(frames.longAt);
  console.log(`typing "${SEARCH}" in the search: worst frame gap ${Math.max(...searchFrames.gaps).toFixed(0)} ms, worst long task ${Math.max(0, ...searchFrames.long).toFixed(0)} ms`);
  console.log(`ratio worst frame / peer: ${(worstGap / peerMs).toFixed(2)}`);
  const clickLine = (name, r) => console.log(`${name}: ${r.ms.toFixed(0)} ms to paint (target 1000 ms), worst frame gap ${r.worstGap.toFixed(0)} ms; ratio/peer ${(r.ms / peerMs).toFixed(2)}`);
  clickLine("pin baseline", pin);
  clickLine(`open the diff${identical ? " (identical)" : ""}`, diff);
  clickLine("show full body", full);
  clickLine(`open the diff of a changed body (${changedCounts})`, changedDiff);
} finally {
  await browser.close();
  await server.close();
}
