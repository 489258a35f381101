// Live streams through the headless driver against hostile loopback servers and a reader that
// stops reading for a while: memory stays bounded, nothing is lost, and every session ends in
// time. The cases run side by side, each with a driver and a server of its own.
import assert from "node:assert/strict";
import http from "node:http";
import zlib from "node:zlib";
import { describe, test } from "node:test";

import { residentKiB, startDriver } from "../support/driver_process.mjs";
import { flood, startHttpServer, startRawServer, startRawWsServer, ws } from "../support/stream_servers.mjs";

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const ended = (frames) => frames.at(-1)?.eventType === "disconnected";
const inFrames = (frames) => frames.filter((f) => f.direction === "in");

// Resident growth of a driver allowed in a case; each fault below grows it well past this.
const GROWTH_BOUND_KIB = 256 * 1024;
// How long the reader stops reading in a growth case.
const STALL_MS = 10_000;
// How long a session may take to end once the server broke it (close wait and slack).
const END_BOUND_MS = 3500;
// How long a send may stay unanswered before the test takes it as waiting for room.
const SEND_WAIT_MS = 1000;
// Sends a test makes at most while it fills a WebSocket backlog.
const MAX_SENDS = 10_000;
// Big frames and the slow reader's catch-up take a while on a loaded machine.
const DRAIN_MS = 90_000;

// Closed once the test is over, also when it failed half-way.
function owned(t, resource) {
  t.after(() => resource.close());
  return resource;
}

async function listenWs(onConnection) {
  const server = http.createServer();
  const wss = new ws.WebSocketServer({ server });
  wss.on("connection", onConnection);
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    url: () => `ws://127.0.0.1:${server.address().port}/`,
    close: () => {
      for (const client of wss.clients) client.terminate();
      return new Promise((resolve) => server.close(resolve));
    },
  };
}

// The driver's resident memory above `baseline` at its highest while `until` is pending.
async function peakGrowthKiB(pid, baseline, until) {
  let peak = baseline;
  let done = false;
  until.finally(() => { done = true; }).catch(() => {});
  while (!done) {
    try { peak = Math.max(peak, residentKiB(pid)); } catch { break; }
    await Promise.race([sleep(100), until.catch(() => {})]);
  }
  return peak - baseline;
}

// Opens the session, stalls the reader, resumes it and waits for the end; returns the frames.
async function stalledSession(t, { connect, stallMs }) {
  const driver = owned(t, startDriver());
  const channel = driver.channel();
  const id = await connect(driver, channel.arg);
  const baseline = residentKiB(driver.pid);
  driver.pauseReading();
  const whole = (async () => {
    await sleep(stallMs);
    driver.resumeReading();
    return channel.until(ended, "the end of the session", DRAIN_MS);
  })();
  const growth = await peakGrowthKiB(driver.pid, baseline, whole);
  const frames = await whole;
  assert.ok(growth < GROWTH_BOUND_KIB, `resident memory grew by ${growth} KiB`);
  assert.equal(await driver.close(), 0);
  return { id, frames };
}

const sseConnect = (url) => (driver, onFrame) => driver.call("sse_connect", { url, method: "GET", headers: [], onFrame });

// Events of `size` bytes of \x01 (six bytes each once JSON-escaped), numbered at the front.
const numbered = (i, size) => `${i}:${"\x01".repeat(size)}`;
const assertNumbered = (payloads, count, size) => {
  assert.equal(payloads.length, count, "every message arrives");
  payloads.forEach((p, i) => { if (p !== numbered(i, size)) assert.fail(`message ${i} is not whole or out of order`); });
};

const growthCases = [
  {
    name: "SSE events whose JSON outgrows the channel window wait for the reader",
    async run(t) {
      const count = 32;
      const size = 2_000_000;
      const server = owned(t, await startHttpServer((req, res) => {
        res.writeHead(200, { "content-type": "text/event-stream" });
        flood(res, count, (i) => `data: ${numbered(i, size)}\n\n`);
      }));
      const { frames } = await stalledSession(t, { connect: sseConnect(server.url()), stallMs: STALL_MS });
      assertNumbered(inFrames(frames).map((f) => f.payload), count, size);
    },
  },
  {
    name: "WebSocket messages whose JSON outgrows the channel window wait for the reader",
    async run(t) {
      const count = 16;
      const size = 4 * 1024 * 1024;
      const server = owned(t, await listenWs((socket) => {
        let i = 0;
        const more = () => {
          while (i < count && socket.readyState === ws.OPEN) {
            if (socket.bufferedAmount > size) { setTimeout(more, 5); return; }
            socket.send(numbered(i++, size));
          }
          if (i === count) socket.close();
        };
        more();
      }));
      const connect = (driver, onFrame) => driver.call("ws_connect", { url: server.url(), headers: [], onFrame });
      const { frames } = await stalledSession(t, { connect, stallMs: STALL_MS });
      assertNumbered(inFrames(frames).map((f) => f.payload), count, size);
    },
  },
  {
    name: "an SSE event of ten million empty data lines ends at the payload limit",
    async run(t) {
      const lines = 10_000_000;
      const perWrite = 100_000;
      const block = "data:\n".repeat(perWrite);
      const server = owned(t, await startHttpServer((req, res) => {
        res.writeHead(200, { "content-type": "text/event-stream" });
        flood(res, lines / perWrite, () => block);
      }));
      const { frames } = await stalledSession(t, { connect: sseConnect(server.url()), stallMs: 2000 });
      assert.deepEqual(frames.slice(1).map((f) => [f.direction, f.eventType, f.payload]), [
        ["sys", "error", "SSE event payload exceeded 2 MiB safety limit"],
        ["sys", "disconnected", "SSE stream closed"],
      ]);
    },
  },
  {
    name: "ws_send to a server that never reads waits for room; ws_disconnect drops the rest and ends the session",
    async run(t) {
      const server = owned(t, await startRawWsServer((socket) => socket.pause()));
      const driver = owned(t, startDriver());
      const channel = driver.channel();
      const sessionId = await driver.call("ws_connect", { url: server.url(), headers: [], onFrame: channel.arg });
      const baseline = residentKiB(driver.pid);
      let peak = baseline;
      let answered = 0;
      let waiting = null;
      const payload = (i) => `${i}:`.padEnd(64 * 1024, "x");
      while (answered < MAX_SENDS) {
        const send = driver.call("ws_send", { sessionId, payload: payload(answered) });
        const outcome = await Promise.race([send.then(() => "answered"), sleep(SEND_WAIT_MS).then(() => "waiting")]);
        if (outcome === "waiting") { waiting = send; break; }
        answered += 1;
        if (answered % 100 === 0) peak = Math.max(peak, residentKiB(driver.pid));
      }
      assert.ok(waiting, `all ${answered} sends were answered at once`);
      peak = Math.max(peak, residentKiB(driver.pid));
      assert.ok(peak - baseline < GROWTH_BOUND_KIB, `resident memory grew by ${peak - baseline} KiB`);

      const started = Date.now();
      assert.equal(await driver.call("ws_disconnect", { sessionId }), null);
      await assert.rejects(waiting, { message: "Stream error: WebSocket session already closed" });
      const frames = await channel.until(ended, "the end after ws_disconnect", END_BOUND_MS);
      assert.ok(Date.now() - started < END_BOUND_MS, `ended after ${Date.now() - started} ms`);
      const written = frames.filter((f) => f.direction === "out").map((f) => f.payload);
      written.forEach((p, i) => { if (p !== payload(i)) assert.fail(`out frame ${i} is not the text sent ${i}th`); });
      assert.equal(await driver.close(), 0);
    },
  },
];

// Opens a session and measures how long after the opening call's answer it ends; returns its frames.
async function timedEnd(driver, connect, what) {
  const channel = driver.channel();
  await connect(channel.arg);
  const started = Date.now();
  const frames = await channel.until(ended, what, END_BOUND_MS + 1000);
  assert.ok(Date.now() - started < END_BOUND_MS, `${what}: ended after ${Date.now() - started} ms`);
  return frames.map((f) => [f.direction, f.eventType, f.payload]);
}

// An SSE and a WebSocket connect to a server that accepts and never answers; `calls` holds
// once both have failed with `detail`.
async function silentConnects(t, detail) {
  const server = owned(t, await startRawServer((socket) => socket.on("data", () => {})));
  const driver = owned(t, startDriver());
  const url = (scheme) => `${scheme}://127.0.0.1:${server.port}/`;
  const failed = (kind) => ({ message: `Stream error: ${kind} connect failed: ${detail}` });
  const calls = Promise.all([
    assert.rejects(driver.call("sse_connect", { url: url("http"), method: "GET", headers: [], onFrame: driver.channel().arg }),
      failed("SSE")),
    assert.rejects(driver.call("ws_connect", { url: url("ws"), headers: [], onFrame: driver.channel().arg }),
      failed("WebSocket")),
  ]);
  return { driver, calls };
}

// A WebSocket server that sends `bytes` right after the handshake and keeps TCP open, reading.
const wsBreaking = (bytes) => startRawWsServer((socket) => { socket.on("data", () => {}); socket.write(Buffer.from(bytes)); });

const timingCases = [
  {
    name: "an SSE server that resets the connection after an event ends the session at once",
    async run(t) {
      const server = owned(t, await startHttpServer((req, res) => {
        res.writeHead(200, { "content-type": "text/event-stream" });
        res.write("data: first\n\n", () => setTimeout(() => res.socket.resetAndDestroy(), 100));
      }));
      const driver = owned(t, startDriver());
      const frames = await timedEnd(driver, (onFrame) => sseConnect(server.url())(driver, onFrame), "the end after a reset");
      assert.deepEqual(frames[1], ["in", "message", "first"]);
      assert.deepEqual(frames.slice(2).map((f) => f[1]), ["error", "disconnected"]);
      assert.equal(await driver.close(), 0);
    },
  },
  ...[
    ["a close frame", [0x88, 0x00], ["disconnected"]],
    ["a protocol error (a reserved bit set)", [0xc1, 0x01, 0x78], ["error", "disconnected"]],
  ].map(([what, bytes, last]) => ({
    name: `a WebSocket server that sends ${what} and keeps TCP open: the session ends within the close wait`,
    async run(t) {
      const server = owned(t, await wsBreaking(bytes));
      const driver = owned(t, startDriver());
      const frames = await timedEnd(driver,
        (onFrame) => driver.call("ws_connect", { url: server.url(), headers: [], onFrame }), `the end after ${what}`);
      assert.deepEqual(frames.slice(1).map((f) => f[1]), last);
      assert.equal(await driver.close(), 0);
    },
  })),
  {
    name: "ws_disconnect after a close frame from a server that keeps TCP open ends the session within the close wait",
    async run(t) {
      const server = owned(t, await wsBreaking([0x88, 0x00]));
      const driver = owned(t, startDriver());
      const channel = driver.channel();
      const sessionId = await driver.call("ws_connect", { url: server.url(), headers: [], onFrame: channel.arg });
      const started = Date.now();
      assert.equal(await driver.call("ws_disconnect", { sessionId }), null);
      await channel.until(ended, "the end after ws_disconnect", END_BOUND_MS + 1000);
      assert.ok(Date.now() - started < END_BOUND_MS, `ended after ${Date.now() - started} ms`);
      assert.equal(await driver.close(), 0);
    },
  },
  {
    name: "connects to a server that never answers fail at the deadline",
    async run(t) {
      const started = Date.now();
      const { driver, calls } = await silentConnects(t, "no answer from the server within 30 s");
      await calls;
      const took = Date.now() - started;
      assert.ok(took >= 29_000 && took < 40_000, `failed after ${took} ms`);
      assert.equal(await driver.close(), 0);
    },
  },
  {
    name: "pending connects do not hold up the driver's exit",
    async run(t) {
      const { driver, calls } = await silentConnects(t, "cancelled: the application is closing");
      await sleep(500);
      const started = Date.now();
      assert.equal(await driver.close(), 0);
      assert.ok(Date.now() - started < 3000, `exited after ${Date.now() - started} ms`);
      await calls;
    },
  },
];

const frameCases = [
  {
    name: "a gzip-encoded stream of 1 MiB events arrives whole",
    async run(t) {
      const values = ["a", "b", "c"].map((c) => c.repeat(1024 * 1024));
      const body = zlib.gzipSync(values.map((v) => `data: ${v}\n\n`).join(""));
      const server = owned(t, await startHttpServer((req, res) => {
        res.writeHead(200, { "content-type": "text/event-stream", "content-encoding": "gzip" });
        res.end(body);
      }));
      const driver = owned(t, startDriver());
      const channel = driver.channel();
      await sseConnect(server.url())(driver, channel.arg);
      const frames = await channel.until(ended, "the end of the gzip stream");
      assert.deepEqual(inFrames(frames).map((f) => f.payload), values);
      assert.deepEqual(frames.filter((f) => f.eventType === "error"), []);
      assert.equal(await driver.close(), 0);
    },
  },
];

describe("hostile servers and a slow reader", { concurrency: true }, () => {
  for (const c of [...growthCases, ...timingCases, ...frameCases]) test(c.name, { timeout: 150_000 }, c.run);
});
