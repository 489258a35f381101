// The WebSocket peer in a process of its own: `node ws_echo_client.mjs URL COUNT` does COUNT
// echo round trips against URL, one message in flight at a time, and prints the milliseconds
// from the open to the last echo. Exits non-zero on an error or after its time bound.
import { performance } from "node:perf_hooks";

import { ws } from "../../tests/support/stream_servers.mjs";

// Bound of one run; a stuck run fails instead of hanging the benchmark.
const RUN_MS = 120_000;
// Round trips one run may be asked for at most.
const MAX_ROUND_TRIPS = 1_000_000;

const [url, countText] = process.argv.slice(2);
const count = Number(countText);
if (!url || !Number.isInteger(count) || count < 1 || count > MAX_ROUND_TRIPS) {
  console.error(`usage: ws_echo_client.mjs URL COUNT (1..${MAX_ROUND_TRIPS}); got ${process.argv.slice(2).join(" ")}`);
  process.exit(2);
}
const bound = setTimeout(() => {
  console.error(`ws_echo_client: no ${count} echoes within ${RUN_MS} ms`);
  process.exit(1);
}, RUN_MS);

const socket = new ws.WebSocket(url);
let done = 0;
let started = 0;
socket.on("open", () => {
  started = performance.now();
  socket.send(`m${done}`);
});
socket.on("message", () => {
  if (++done < count) {
    socket.send(`m${done}`);
    return;
  }
  console.log((performance.now() - started).toFixed(3));
  clearTimeout(bound);
  socket.close();
});
socket.on("error", (error) => {
  console.error(`ws_echo_client: ${error.message}`);
  process.exit(1);
});
