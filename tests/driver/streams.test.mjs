// SSE and WebSocket sessions through the headless driver against loopback servers.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { residentKiB, startDriver } from "../support/driver_process.mjs";
import {
  makeTestCertificates, startSilentWsServer, startSseServer, startWsServer,
} from "../support/stream_servers.mjs";

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const view = (frames) => frames.map((f) => [f.direction, f.eventType, f.payload]);
const ended = (frames) => frames.at(-1)?.eventType === "disconnected";
const CONNECTED_SSE = (url) => ["sys", "connected", `Subscribed to SSE stream (${url})`];
const CLOSED_SSE = ["sys", "disconnected", "SSE stream closed"];
const CLOSED_WS = ["sys", "disconnected", "WebSocket closed"];

// Opens a session and waits for its last frame.
async function sseFrames(driver, args) {
  const channel = driver.channel();
  await driver.call("sse_connect", { method: "GET", headers: [], ...args, onFrame: channel.arg });
  return view(await channel.until(ended, "the end of the SSE session"));
}

describe("SSE sessions", () => {
  let server;
  let driver;
  before(async () => { server = await startSseServer(); driver = startDriver(); });
  after(async () => { assert.equal(await driver.close(), 0); await server.close(); });

  test("events, a redirect and a gzip body arrive as frames, then the end", async () => {
    const cases = [
      ["/basic", [["in", "message", "a"], ["in", "tick#7", "x"], ["in", "message#7", "y"]]],
      ["/moved", [["in", "message", "a"], ["in", "tick#7", "x"], ["in", "message#7", "y"]]],
      ["/gzip", [["in", "message", "zipped one"], ["in", "message", "zipped two"]]],
      ["/no-content", []],
      ["/final-lf", [["in", "last", "x"]]],
      ["/no-final-lf", []],
    ];
    for (const [route, frames] of cases) {
      const url = server.url(route);
      assert.deepEqual(await sseFrames(driver, { url }), [CONNECTED_SSE(url), ...frames, CLOSED_SSE], route);
    }
  });

  test("a failing status or connection rejects the call and sends no frame", async () => {
    const channel = driver.channel();
    await assert.rejects(driver.call("sse_connect", { url: server.url("/fail"), method: "GET", headers: [], onFrame: channel.arg }),
      { code: "STREAM_ERROR", message: "Stream error: SSE server returned HTTP 500 Internal Server Error" });
    await assert.rejects(driver.call("sse_connect", { url: "http://127.0.0.1:1/", method: "GET", headers: [], onFrame: channel.arg }),
      (error) => error.code === "STREAM_ERROR" && error.message.startsWith("Stream error: SSE connect failed: "));
    await sleep(100);
    assert.deepEqual(channel.messages, []);
  });

  test("method, headers and body are sent by the session rules", async () => {
    const url = `  ${server.url("/echo-request")} `;
    const headers = [
      { key: "Accept", value: "application/x-custom" },
      { key: " X-A ", value: "1" },
      { key: "x-a", value: "2" },
      { key: "X-Off", value: "off", enabled: false },
      { key: "   ", value: "blank key" },
      { key: "X-Wide", value: "café" },
    ];
    const frames = await sseFrames(driver, { url, method: " post", headers, body: "hello" });
    assert.deepEqual(frames[0], CONNECTED_SSE(url));
    const seen = JSON.parse(frames[1][2]);
    assert.equal(seen.method, "POST");
    assert.equal(seen.body, "hello");
    assert.equal(seen.headers.accept, "application/x-custom");
    assert.equal(seen.headers["x-a"], "2");
    assert.equal(seen.headers["x-off"], undefined);
    assert.equal(seen.headers["x-wide"], undefined);
    assert.equal(seen.headers["content-type"], undefined);
    for (const method of ["", "GE T"]) {
      const echoed = await sseFrames(driver, { url: server.url("/echo-request"), method, body: null });
      assert.equal(JSON.parse(echoed[1][2]).method, "GET", `method ${JSON.stringify(method)}`);
    }
    const plain = await sseFrames(driver, { url: server.url("/echo-request"), body: "" });
    assert.equal(JSON.parse(plain[1][2]).headers.accept, "text/event-stream");
  });

  test("a stop mid-event sends the pending event, then the end", async () => {
    const channel = driver.channel();
    const id = await driver.call("sse_connect", { url: server.url("/hold"), method: "GET", headers: [], onFrame: channel.arg });
    await channel.until((frames) => frames.length === 2, "the first event");
    assert.equal(await driver.call("sse_disconnect", { sessionId: id }), null);
    const frames = view(await channel.until(ended, "the end after the stop"));
    assert.deepEqual(frames.slice(1), [["in", "message", "first"], ["in", "message", "partial"], CLOSED_SSE]);
    assert.equal(await driver.call("sse_disconnect", { sessionId: id }), null);
    assert.equal(await driver.call("sse_disconnect", { sessionId: "never-opened" }), null);
  });
});

describe("WebSocket sessions", () => {
  let server;
  let silent;
  let driver;
  before(async () => { server = await startWsServer(); silent = await startSilentWsServer(); driver = startDriver(); });
  after(async () => { assert.equal(await driver.close(), 0); await server.close(); await silent.close(); });

  async function open(url = server.url(), headers = []) {
    const channel = driver.channel();
    const id = await driver.call("ws_connect", { url, headers, onFrame: channel.arg });
    return { id, channel };
  }

  test("texts, binaries, empty messages and pings", async () => {
    const { id, channel } = await open();
    // Its frames are larger than the driver copies into a write; they go out between small lines.
    const large = "x".repeat(100_000);
    const sent = ["hello", large, "binary:5", "binary:0", "empty", "", "ping"];
    for (const payload of sent) assert.equal(await driver.call("ws_send", { sessionId: id, payload }), null);
    const frames = view(await channel.until((f) => f.filter((x) => x.direction === "in").length === 7, "seven echoes"));
    assert.deepEqual(frames.filter((f) => f[0] === "out"), sent.map((text) => ["out", "text", text]));
    assert.deepEqual(frames.filter((f) => f[0] === "in"), [
      ["in", "text", "hello"], ["in", "text", large],
      ["in", "binary", "<5 bytes binary frame>"], ["in", "binary", "<0 bytes binary frame>"],
      ["in", "text", ""], ["in", "text", ""], ["in", "text", "after-ping"],
    ]);
    await driver.call("ws_disconnect", { sessionId: id });
    assert.deepEqual(view(await channel.until(ended, "the end")).at(-1), CLOSED_WS);
  });

  test("send, send, disconnect: both out frames, then the end; the id is gone at once", async () => {
    const { id, channel } = await open();
    await driver.call("ws_send", { sessionId: id, payload: "one" });
    await driver.call("ws_send", { sessionId: id, payload: "two" });
    await driver.call("ws_disconnect", { sessionId: id });
    await assert.rejects(driver.call("ws_send", { sessionId: id, payload: "late" }),
      { code: "STREAM_ERROR", message: "Stream error: WebSocket session not found" });
    const frames = view(await channel.until(ended, "the end"));
    assert.deepEqual(frames.filter((f) => f[0] === "out"), [["out", "text", "one"], ["out", "text", "two"]]);
    assert.deepEqual(frames.at(-1), CLOSED_WS);
    assert.equal(frames.filter((f) => f[1] === "disconnected").length, 1);
    assert.equal(await driver.call("ws_disconnect", { sessionId: id }), null);
    await assert.rejects(driver.call("ws_send", { sessionId: "never-opened", payload: "x" }),
      { message: "Stream error: WebSocket session not found" });
  });

  test("a server close ends quietly; a reset reports an error first", async () => {
    for (const [command, error] of [["close", false], ["reset", true]]) {
      const { id, channel } = await open();
      await driver.call("ws_send", { sessionId: id, payload: command });
      const frames = view(await channel.until(ended, `the end after ${command}`));
      const errors = frames.filter((f) => f[1] === "error");
      assert.equal(errors.length, error ? 1 : 0, `${command}: ${JSON.stringify(frames)}`);
      if (error) assert.deepEqual(frames.slice(-2)[0], errors[0]);
      assert.deepEqual(frames.at(-1), CLOSED_WS);
    }
  });

  test("user headers replace handshake headers; the URL is trimmed but shown as given", async () => {
    const url = ` ${server.url()}  `;
    const { id, channel } = await open(url, [
      { key: "Sec-WebSocket-Version", value: "8" },
      { key: "X-Hello", value: "there" },
      { key: "X-Off", value: "no", enabled: false },
    ]);
    await driver.call("ws_send", { sessionId: id, payload: "headers" });
    const frames = await channel.until((f) => f.some((x) => x.direction === "in"), "the headers echo");
    assert.equal(frames[0].payload, `Connected to ${url}`);
    const headers = JSON.parse(frames.find((x) => x.direction === "in").payload);
    assert.equal(headers["sec-websocket-version"], "8");
    assert.equal(headers["x-hello"], "there");
    assert.equal(headers["x-off"], undefined);
    await driver.call("ws_disconnect", { sessionId: id });
    await channel.until(ended, "the end");
  });

  test("URLs without a host are invalid; other schemes fail to connect", async () => {
    const channel = driver.channel();
    for (const url of ["ws://", "not a url"]) {
      await assert.rejects(driver.call("ws_connect", { url, headers: [], onFrame: channel.arg }),
        (e) => e.code === "INVALID_URL" && e.message.startsWith("Invalid URL: invalid WebSocket URL: "), url);
    }
    for (const url of ["http://127.0.0.1:1/", "ws://127.0.0.1:1/"]) {
      await assert.rejects(driver.call("ws_connect", { url, headers: [], onFrame: channel.arg }),
        (e) => e.code === "STREAM_ERROR" && e.message.startsWith("Stream error: WebSocket connect failed: "), url);
    }
    assert.deepEqual(channel.messages, []);
  });

  test("a server that never answers the close still ends the session within a few seconds", async () => {
    const { id, channel } = await open(silent.url());
    const started = Date.now();
    await driver.call("ws_disconnect", { sessionId: id });
    assert.deepEqual(view(await channel.until(ended, "the end without an answer")).at(-1), CLOSED_WS);
    assert.ok(Date.now() - started < 8000, `took ${Date.now() - started} ms`);
  });
});

describe("wss", () => {
  let dir;
  let certificates;
  let server;
  before(async () => {
    dir = mkdtempSync(path.join(os.tmpdir(), "korvesta-wss-"));
    certificates = makeTestCertificates(dir);
    server = await startWsServer({ tls: certificates });
  });
  after(async () => { await server.close(); rmSync(dir, { recursive: true, force: true }); });

  test("the test CA is trusted through the engine's CA store; an unknown CA fails", async () => {
    const trusting = startDriver({ env: { KORVESTA_DRIVER_TEST_CA: certificates.caFile } });
    const channel = trusting.channel();
    const id = await trusting.call("ws_connect", { url: server.url(), headers: [], onFrame: channel.arg });
    await trusting.call("ws_send", { sessionId: id, payload: "secure" });
    await channel.until((f) => f.some((x) => x.direction === "in" && x.payload === "secure"), "the TLS echo");
    await trusting.call("ws_disconnect", { sessionId: id });
    await channel.until(ended, "the end");
    assert.equal(await trusting.close(), 0);

    const plain = startDriver();
    await assert.rejects(plain.call("ws_connect", { url: server.url(), headers: [], onFrame: plain.channel().arg }),
      (e) => e.code === "STREAM_ERROR" && /certificate/i.test(e.message), "an unknown CA is refused");
    assert.equal(await plain.close(), 0);
  });
});

// A slow reader: the driver's output is not read for a while, then read to the end. The core
// must hold the server back instead of queueing every frame.
describe("flooding servers and a slow reader", () => {
  // Growth of the core's resident memory allowed while the reader is stalled. Queueing the
  // whole flood instead would take several times this.
  const RSS_GROWTH_BOUND_KIB = 24 * 1024;
  const STALL_MS = 3000;

  async function floodThrough(connect, count, payloadOf) {
    const driver = startDriver();
    const channel = driver.channel();
    const id = await connect(driver, channel);
    const baseline = residentKiB(driver.pid);
    driver.pauseReading();
    let peak = baseline;
    for (let waited = 0; waited < STALL_MS; waited += 250) {
      await sleep(250);
      peak = Math.max(peak, residentKiB(driver.pid));
    }
    driver.resumeReading();
    // "connected", then the flood.
    const frames = await channel.until((f) => f.length >= count + 1, "the whole flood", 120_000);
    const payloads = frames.filter((x) => x.direction === "in").map((x) => x.payload);
    for (let i = 0; i < count; ++i) if (payloads[i] !== payloadOf(i)) assert.fail(`frame ${i} is ${payloads[i]}`);
    assert.ok(peak - baseline < RSS_GROWTH_BOUND_KIB, `resident memory grew by ${peak - baseline} KiB`);
    return { driver, id, channel };
  }

  test("SSE", async () => {
    const server = await startSseServer();
    const count = 300_000;
    const pad = "p".repeat(100);
    const { driver, channel } = await floodThrough(async (d, ch) => d.call("sse_connect", {
      url: server.url(`/flood?n=${count}&pad=100`), method: "GET", headers: [], onFrame: ch.arg,
    }), count, (i) => `${i}${pad}`);
    await channel.until(ended, "the end of the flood");
    assert.equal(await driver.close(), 0);
    await server.close();
  });

  test("WebSocket", async () => {
    const server = await startWsServer();
    const count = 200_000;
    const { driver, id, channel } = await floodThrough(async (d, ch) => d.call("ws_connect", {
      url: server.url(`/flood?n=${count}`), headers: [], onFrame: ch.arg,
    }), count, (i) => String(i));
    await driver.call("ws_disconnect", { sessionId: id });
    await channel.until(ended, "the end of the flood");
    assert.equal(await driver.close(), 0);
    await server.close();
  });
});
