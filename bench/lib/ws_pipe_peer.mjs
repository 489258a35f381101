// A Node ws client behind the driver's own pipe protocol: JSON requests on stdin, answers and
// channel frames as JSON lines on stdout, for ws_connect, ws_send and ws_disconnect only. It
// pays the same process hops per round trip as the driver does, so the two compare like for
// like; the frames have the driver's shape. Exits when its input ends.
import { randomUUID } from "node:crypto";

import { readLines } from "../../tests/support/driver_process.mjs";
import { ws } from "../../tests/support/stream_servers.mjs";

const sessions = new Map();

const line = (object) => `${JSON.stringify(object)}\n`;
const frame = (channel, sessionId, direction, eventType, payload) =>
  line({
    channel,
    message: { id: randomUUID(), sessionId, protocol: "ws", direction, eventType, payload, timestampMs: Date.now() },
  });
const answer = (id, ok) => line({ id, ok });
const refuse = (id, message) => line({ id, error: { kind: "websocket", message } });

function connect(id, { url, onFrame }) {
  const channel = onFrame.__channel;
  const sessionId = randomUUID();
  const socket = new ws.WebSocket(url);
  socket.on("open", () => {
    sessions.set(sessionId, { socket, channel });
    process.stdout.write(answer(id, sessionId) + frame(channel, sessionId, "sys", "connected", url));
  });
  socket.on("message", (data, binary) => {
    process.stdout.write(frame(channel, sessionId, "in", binary ? "binary" : "text", data.toString()));
  });
  socket.on("close", () => {
    if (!sessions.delete(sessionId)) return;
    process.stdout.write(frame(channel, sessionId, "sys", "disconnected", ""));
  });
  socket.on("error", (error) => {
    if (!sessions.has(sessionId)) process.stdout.write(refuse(id, error.message));
  });
}

function take({ id, cmd, args }) {
  const session = sessions.get(args.sessionId);
  if (cmd === "ws_connect") return connect(id, args);
  if (!session) return process.stdout.write(refuse(id, "WebSocket session not found"));
  if (cmd === "ws_send") {
    session.socket.send(args.payload);
    return process.stdout.write(answer(id, null) + frame(session.channel, args.sessionId, "out", "text", args.payload));
  }
  if (cmd === "ws_disconnect") {
    session.socket.close();
    return process.stdout.write(answer(id, null));
  }
  return process.stdout.write(refuse(id, `${cmd} is not served here`));
}

readLines(process.stdin, (text) => take(JSON.parse(text)));
process.stdin.on("end", () => {
  for (const { socket } of sessions.values()) socket.terminate();
  process.exit(0);
});
