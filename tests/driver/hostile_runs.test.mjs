// Benchmark and collection runs that are cancelled while they wait on a slow loopback server or a
// long delay, and proxy and mock events that pile up while the driver's reader is stalled.
import assert from "node:assert/strict";
import http from "node:http";
import { after, before, describe, test } from "node:test";

import { residentKiB, startDriver, WAIT_MS } from "../support/driver_process.mjs";
import { startHttpServer } from "../support/stream_servers.mjs";

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// How long a cancelled run may take to answer.
const CANCEL_ANSWER_MS = 1000;
// How long a held answer is held: far beyond what a cancelled run may wait.
const HELD_MS = 20_000;

// Answers after `ms`, unless the client goes away first.
function answerLater(response, ms, body) {
  const timer = setTimeout(() => response.end(body), ms);
  response.on("close", () => clearTimeout(timer));
}

// Resolves once `done()` holds; rejects after `ms`.
async function until(done, what, ms = WAIT_MS) {
  const deadline = Date.now() + ms;
  while (!done()) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(10);
  }
}

function getRequest(url, extra = {}) {
  return { id: "r", name: "R", method: "GET", url, headers: [], ...extra };
}

describe("cancelling a run that waits", () => {
  let driver;
  before(() => { driver = startDriver(); });
  after(async () => { assert.equal(await driver.close(), 0); });

  test("a benchmark against a slow server ends within a second of its cancel", async () => {
    const cases = [
      { what: "nothing answered yet", concurrency: 8, answered: 0 },
      { what: "held between two progress steps", concurrency: 1, answered: 50 },
      { what: "held with several in flight", concurrency: 4, answered: 50 },
    ];
    for (const c of cases) {
      const server = await startHttpServer((request, response, n) => {
        if (n <= c.answered) response.end("ok"); else answerLater(response, HELD_MS, "late");
      });
      try {
        const channel = driver.channel();
        const started = Date.now();
        const run = driver.call("run_benchmark", {
          config: {
            request: getRequest(server.url("/"), { timeoutMs: 60_000 }),
            concurrency: c.concurrency,
            totalRequests: 2000,
          },
          onProgress: channel.arg,
        });
        const [opening] = await channel.until((m) => m.length > 0, "the opening progress", CANCEL_ANSWER_MS);
        assert.ok(Date.now() - started < CANCEL_ANSWER_MS, `${c.what}: the opening progress came at once`);
        assert.equal(opening.completed, 0, c.what);
        assert.equal(opening.total, 2000, c.what);

        await until(() => server.arrived() > c.answered, `${c.what}: a held request`);
        const cancelled = Date.now();
        assert.equal(await driver.call("cancel_benchmark", { runId: opening.runId }), true, c.what);
        const report = await run;
        assert.ok(Date.now() - cancelled < CANCEL_ANSWER_MS, `${c.what}: answered ${Date.now() - cancelled} ms after the cancel`);
        assert.equal(report.runId, opening.runId, c.what);
        assert.equal(report.cancelled, true, c.what);
        if (c.concurrency === 1) assert.equal(report.completed, c.answered, c.what);
        assert.ok(report.completed <= c.answered, `${c.what}: ${report.completed} completed`);
        const counted = Object.values(report.statusHistogram).reduce((a, b) => a + b, 0);
        assert.equal(counted, report.completed, `${c.what}: the histogram counts what completed`);
        const last = channel.messages.at(-1);
        assert.deepEqual([last.completed, last.succeeded, last.failed], [report.completed, report.succeeded, report.failed],
          `${c.what}: the last progress is the report's`);
        assert.equal(await driver.call("cancel_benchmark", { runId: opening.runId }), false, c.what);
      } finally {
        await server.close();
      }
    }
  });

  test("a collection run in a 30 s delay ends within a second of its cancel", async () => {
    const server = await startHttpServer((request, response) => response.end("ok"));
    try {
      let firstStep;
      driver.onEvent((name, payload) => {
        if (name === "korvesta://runner-progress" && !firstStep) firstStep = payload;
      });
      const run = driver.call("run_collection", {
        request: {
          collectionId: "c",
          requests: [getRequest(server.url("/a"), { id: "a" }), getRequest(server.url("/b"), { id: "b" })],
          delayMs: 30_000,
          persistExtractedVars: false,
        },
      });
      await until(() => firstStep, "the first step's progress");
      assert.equal(firstStep.stepIndex, 0);
      await sleep(100);  // into the delay
      const cancelled = Date.now();
      assert.equal(await driver.call("cancel_collection_run", { runId: firstStep.runId }), true);
      const report = await run;
      assert.ok(Date.now() - cancelled < CANCEL_ANSWER_MS, `answered ${Date.now() - cancelled} ms after the cancel`);
      assert.equal(report.cancelled, true);
      assert.equal(report.executedSteps, 1);
      assert.equal(server.arrived(), 1, "the second step was never sent");
    } finally {
      await server.close();
    }
  });
});

describe("events while the reader is stalled", () => {
  const PROXIED = 20_000;
  const BODY = "x".repeat(8192);
  const HITS = { "mock-health": 300, "mock-items": 200 };
  // The entries the page lists, and so the most that wait for it.
  const ENTRY_RING = 500;
  const LANES = 32;  // proxied requests at once
  // Resident growth allowed for the stalled run: the service's own 500 entries and the 500
  // waiting ones, with room for the allocator.
  const GROWTH_KIB = 64 * 1024;

  let upstream;
  let driver;
  before(async () => {
    upstream = await startHttpServer((request, response) => {
      request.resume();
      request.on("end", () => response.end(BODY));
    });
    driver = startDriver();
  });
  after(async () => { assert.equal(await driver.close(), 0); await upstream.close(); });

  // Sends `count` requests of 8 KiB through the proxy, `lanes` at a time; resolves once all are
  // answered.
  async function proxied(proxyPort, from, count, lanes = LANES) {
    const agent = new http.Agent({ keepAlive: true, maxSockets: lanes });
    let next = from;
    const end = from + count;
    const one = (i) => new Promise((resolve, reject) => {
      const request = http.request({
        host: "127.0.0.1", port: proxyPort, method: "POST", agent,
        path: upstream.url(`/item/${i}`), headers: { "content-type": "text/plain" },
      }, (response) => { response.resume(); response.on("end", resolve); });
      request.on("error", reject);
      request.end(BODY);
    });
    await Promise.all(Array.from({ length: lanes }, async () => {
      while (next < end) await one(next++);
    }));
    agent.destroy();
  }

  async function hit(port, method, path, times) {
    for (let i = 0; i < times; i++) {
      await new Promise((resolve, reject) => {
        const request = http.request({ host: "127.0.0.1", port, method, path }, (response) => {
          response.resume();
          response.on("end", resolve);
        });
        request.on("error", reject);
        request.end();
      });
    }
  }

  test("waiting proxy entries stay within the entry ring and mock hits fold per rule", async () => {
    const entries = [];
    const hits = [];
    driver.onEvent((name, payload) => {
      if (name === "korvesta://proxy-entry") entries.push(payload.url);
      if (name === "korvesta://mock-hit") hits.push(payload);
    });
    const proxy = await driver.call("proxy_start", { port: 0 });
    const mock = await driver.call("mock_start", { port: 0 });

    // Warm up while reading, so connection pools and allocator arenas are in place.
    await proxied(proxy.port, 0, 1000);
    await until(() => entries.length === 1000, "the warm-up's entries");
    const before = residentKiB(driver.pid);

    driver.pauseReading();
    entries.length = 0;
    await proxied(proxy.port, 1000, PROXIED);
    await hit(mock.port, "GET", "/api/health", HITS["mock-health"]);
    await hit(mock.port, "POST", "/api/items/7", HITS["mock-items"]);
    const grown = residentKiB(driver.pid) - before;
    driver.resumeReading();

    await driver.call("proxy_status");  // answered after every event that waited
    assert.ok(grown < GROWTH_KIB, `the driver grew by ${Math.round(grown / 1024)} MiB`);
    assert.ok(entries.length >= ENTRY_RING, `${entries.length} entries arrived`);
    // The ring, and what the stalled write had taken before the reader stopped.
    assert.ok(entries.length < ENTRY_RING + 100, `${entries.length} entries arrived`);
    // Entries are recorded as exchanges end, 32 at a time: the kept ones are the newest but a few.
    const oldestKept = 1000 + PROXIED - ENTRY_RING - LANES;
    const kept = entries.slice(-ENTRY_RING).map((url) => Number(url.split("/").at(-1)));
    assert.deepEqual(kept.filter((i) => i < oldestKept), [], "the newest entries are the ones kept");
    assert.equal(new Set(kept).size, ENTRY_RING);

    for (const [ruleId, count] of Object.entries(HITS)) {
      const seen = hits.filter((h) => h.ruleId === ruleId);
      assert.deepEqual(seen, [{ ruleId, hitCount: count }], `${ruleId}: one event with the latest count`);
    }
    await driver.call("proxy_stop");
    await driver.call("mock_stop");
  });
});
