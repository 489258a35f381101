// Live streams against their transports, side by side in one run:
// - 100,000 small SSE events through sse_connect into the driver's channel vs `curl -N` reading
//   the same stream to /dev/null (goal: within 3x);
// - 10,000 WebSocket echo round trips through ws_send vs a Node ws client doing the same in a
//   process of its own (goal: at least as fast). The driver is a process of its own too, as
//   curl is for SSE. Shown for reference: the same client behind the driver's pipe protocol
//   (the same process hops per round trip as ws_send), and inside this process, beside the
//   echo server, with no process hop at all.
// Best of a few rounds each; every server is on 127.0.0.1.
import { execFile, spawn } from "node:child_process";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { performance } from "node:perf_hooks";

import { startDriver } from "../tests/support/driver_process.mjs";
import { startSseServer, startWsServer, ws } from "../tests/support/stream_servers.mjs";

const EVENTS = Number(process.env.SSE_EVENTS ?? 100_000);
const ROUND_TRIPS = Number(process.env.WS_ROUND_TRIPS ?? 10_000);
const ROUNDS = Number(process.env.ROUNDS ?? 3);
// Bound of one measured run; a stuck run fails the benchmark instead of hanging it.
const RUN_MS = 120_000;
const lib = path.join(path.dirname(fileURLToPath(import.meta.url)), "lib");
const echoClient = path.join(lib, "ws_echo_client.mjs");
const pipePeer = [process.execPath, path.join(lib, "ws_pipe_peer.mjs")];

const best = async (measure) => {
  let fastest = Infinity;
  for (let i = 0; i < ROUNDS; i++) fastest = Math.min(fastest, await measure());
  return fastest;
};

async function sseThroughDriver(url) {
  const driver = startDriver();
  const channel = driver.channel();
  const started = performance.now();
  await driver.call("sse_connect", { url, method: "GET", headers: [], onFrame: channel.arg });
  await channel.until((frames) => frames.at(-1)?.eventType === "disconnected", "the end of the stream", RUN_MS);
  const elapsed = performance.now() - started;
  if (channel.messages.length !== EVENTS + 2) throw new Error(`got ${channel.messages.length - 2} events`);
  await driver.close();
  return elapsed;
}

// Asynchronous: the server runs in this same process.
function sseThroughCurl(url) {
  return new Promise((resolve, reject) => {
    const started = performance.now();
    const curl = spawn("curl", ["-N", "-s", "-o", "/dev/null", url], { timeout: RUN_MS, stdio: "ignore" });
    curl.on("exit", (code) => (code === 0 ? resolve(performance.now() - started) : reject(new Error(`curl exited ${code}`))));
  });
}

// Through the driver, or through `program` speaking its protocol.
async function echoesThroughPipe(url, program) {
  const driver = startDriver({ program });
  const channel = driver.channel();
  const id = await driver.call("ws_connect", { url, headers: [], onFrame: channel.arg });
  const started = performance.now();
  for (let i = 0; i < ROUND_TRIPS; i++) {
    const want = channel.messages.length + 2;  // the "out" frame and the echo
    await driver.call("ws_send", { sessionId: id, payload: `m${i}` });
    await channel.until((frames) => frames.length >= want, "an echo", RUN_MS);
  }
  const elapsed = performance.now() - started;
  await driver.call("ws_disconnect", { sessionId: id });
  await driver.close();
  return elapsed;
}

// The peer beside the echo server, on this process's own event loop.
function echoesThroughNodeWsHere(url) {
  return new Promise((resolve, reject) => {
    const socket = new ws.WebSocket(url);
    let i = 0;
    let started = 0;
    socket.on("open", () => { started = performance.now(); socket.send(`m${i}`); });
    socket.on("message", () => {
      if (++i === ROUND_TRIPS) {
        const elapsed = performance.now() - started;
        socket.close();
        resolve(elapsed);
      } else {
        socket.send(`m${i}`);
      }
    });
    socket.on("error", reject);
  });
}

// The peer in a process of its own; it times itself from its open to its last echo.
function echoesThroughNodeWsProcess(url) {
  return new Promise((resolve, reject) => {
    execFile(process.execPath, [echoClient, url, String(ROUND_TRIPS)], { timeout: RUN_MS + 5_000 }, (error, stdout) => {
      if (error) reject(error);
      else resolve(Number(stdout.trim()));
    });
  });
}

const sseServer = await startSseServer();
const wsServer = await startWsServer();
try {
  const sseUrl = sseServer.url(`/flood?n=${EVENTS}`);
  const ours = await best(() => sseThroughDriver(sseUrl));
  const curl = await best(() => sseThroughCurl(sseUrl));
  console.log(`sse: ${EVENTS} events  sse_connect ${ours.toFixed(0)} ms  curl -N ${curl.toFixed(0)} ms  ratio ${(ours / curl).toFixed(2)}x (goal <= 3x)`);

  const echoes = await best(() => echoesThroughPipe(wsServer.url()));
  const peer = await best(() => echoesThroughNodeWsProcess(wsServer.url()));
  const piped = await best(() => echoesThroughPipe(wsServer.url(), pipePeer));
  const here = await best(() => echoesThroughNodeWsHere(wsServer.url()));
  const against = (ms) => `${ms.toFixed(0)} ms, ${(echoes / ms).toFixed(2)}x`;
  console.log(`ws: ${ROUND_TRIPS} echo round trips  ws_send ${echoes.toFixed(0)} ms  node ws in its own process ${peer.toFixed(0)} ms  ratio ${(echoes / peer).toFixed(2)}x (goal <= 1x, against the own-process client)  [node ws behind the same pipe protocol ${against(piped)}; node ws in the server's process ${against(here)}]`);
} finally {
  await sseServer.close();
  await wsServer.close();
}
