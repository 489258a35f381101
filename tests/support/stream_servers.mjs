// Loopback SSE and WebSocket servers for the stream tests and benchmarks. Every server listens
// on 127.0.0.1 with an ephemeral port and is closed by the caller.
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { readFileSync, writeFileSync } from "node:fs";
import http from "node:http";
import https from "node:https";
import { createRequire } from "node:module";
import net from "node:net";
import path from "node:path";
import zlib from "node:zlib";

const require = createRequire(import.meta.url);

// Debian's node-ws lives outside Node's own search path.
function loadWs() {
  for (const name of ["ws", "/usr/share/nodejs/ws"]) {
    try { return require(name); } catch { /* next */ }
  }
  throw new Error("the ws package is missing (apt-get install node-ws)");
}
export const ws = loadWs();

// Events a flooding route sends at most; bounds every test loop on the server side.
const MAX_FLOOD = 1_000_000;

function listen(server) {
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => resolve(server.address().port));
  });
}

function closeServer(server, sockets) {
  for (const socket of sockets) socket.destroy();
  return new Promise((resolve) => server.close(() => resolve()));
}

function track(server) {
  const sockets = new Set();
  server.on("connection", (socket) => {
    sockets.add(socket);
    socket.on("close", () => sockets.delete(socket));
  });
  return sockets;
}

// Writes `count` parts in order, waiting for the socket to drain whenever it is full; stops
// once the client left.
export function flood(res, count, line) {
  let i = 0;
  const more = () => {
    while (i < count && !res.destroyed) {
      const ok = res.write(line(i++));
      if (!ok) { res.once("drain", more); return; }
    }
    res.end();
  };
  more();
}

const sseRoutes = {
  "/basic": (req, res) => {
    res.writeHead(200, { "content-type": "text/event-stream" });
    res.end("data: a\n\nevent: tick\nid: 7\ndata: x\n\ndata: y\n\n");
  },
  "/no-content": (req, res) => { res.writeHead(204); res.end(); },
  "/fail": (req, res) => { res.writeHead(500, { "content-type": "text/plain" }); res.end("broken"); },
  "/moved": (req, res) => { res.writeHead(302, { location: "/basic" }); res.end(); },
  "/gzip": (req, res) => {
    res.writeHead(200, { "content-type": "text/event-stream", "content-encoding": "gzip" });
    const gzip = zlib.createGzip();
    gzip.pipe(res);
    gzip.write("data: zipped one\n\n");
    gzip.flush(() => { gzip.end("data: zipped two\n\n"); });
  },
  "/final-lf": (req, res) => {
    res.writeHead(200, { "content-type": "text/event-stream" });
    res.end("id: 9\nevent: last\ndata: x\n");
  },
  "/no-final-lf": (req, res) => {
    res.writeHead(200, { "content-type": "text/event-stream" });
    res.end("data: x");
  },
  // One whole event, then half of the next, then nothing until the client leaves.
  "/hold": (req, res) => {
    res.writeHead(200, { "content-type": "text/event-stream" });
    res.write("data: first\n\ndata: partial\n");
  },
  // The request as the server saw it, as one event.
  "/echo-request": (req, res) => {
    let body = "";
    req.setEncoding("utf8");
    req.on("data", (part) => { body += part; });
    req.on("end", () => {
      res.writeHead(200, { "content-type": "text/event-stream" });
      res.end(`data: ${JSON.stringify({ method: req.method, url: req.url, headers: req.headers, body })}\n\n`);
    });
  },
  "/flood": (req, res, query) => {
    const count = Math.min(Number(query.get("n") ?? 1000), MAX_FLOOD);
    const pad = "p".repeat(Math.min(Number(query.get("pad") ?? 0), 4096));
    res.writeHead(200, { "content-type": "text/event-stream" });
    flood(res, count, (i) => `data: ${i}${pad}\n\n`);
  },
};

export async function startSseServer() {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, "http://127.0.0.1");
    const route = sseRoutes[url.pathname];
    if (!route) { res.writeHead(404); res.end(); return; }
    route(req, res, url.searchParams);
  });
  const sockets = track(server);
  const port = await listen(server);
  return { url: (path) => `http://127.0.0.1:${port}${path}`, close: () => closeServer(server, sockets) };
}

// Commands the echo route understands; any other text comes back as it is.
function onEchoMessage(socket, data, isBinary, upgradeHeaders) {
  if (isBinary) { socket.send(data, { binary: true }); return; }
  const text = data.toString();
  if (text.startsWith("binary:")) socket.send(Buffer.alloc(Number(text.slice(7)), 7), { binary: true });
  else if (text === "empty") socket.send("");
  else if (text === "ping") { socket.ping(); socket.send("after-ping"); }
  else if (text === "close") socket.close();
  else if (text === "reset") socket.terminate();
  else if (text === "headers") socket.send(JSON.stringify(upgradeHeaders));
  else socket.send(text);
}

function floodSocket(socket, count) {
  let i = 0;
  const more = () => {
    while (i < count) {
      if (socket.readyState !== ws.OPEN) return;
      if (socket.bufferedAmount > 1 << 20) { setTimeout(more, 2); return; }
      socket.send(String(i++));
    }
  };
  more();
}

function attachWebSocket(server) {
  const wss = new ws.WebSocketServer({ server });
  wss.on("connection", (socket, req) => {
    const url = new URL(req.url, "http://127.0.0.1");
    if (url.pathname === "/flood") {
      floodSocket(socket, Math.min(Number(url.searchParams.get("n") ?? 1000), MAX_FLOOD));
      return;
    }
    socket.on("message", (data, isBinary) => onEchoMessage(socket, data, isBinary, req.headers));
  });
  return wss;
}

export async function startWsServer({ tls } = {}) {
  const server = tls ? https.createServer({ cert: tls.cert, key: tls.key }) : http.createServer();
  server.on("request", (req, res) => { res.writeHead(404); res.end(); });
  const sockets = track(server);
  const wss = attachWebSocket(server);
  const port = await listen(server);
  const scheme = tls ? "wss" : "ws";
  return {
    port,
    url: (path = "/echo") => `${scheme}://127.0.0.1:${port}${path}`,
    close: async () => { for (const client of wss.clients) client.terminate(); await closeServer(server, sockets); },
  };
}

// Answers the opening handshake itself, then hands the socket to `afterHandshake`: a server
// that can break the protocol at will.
export async function startRawWsServer(afterHandshake) {
  const server = net.createServer((socket) => {
    let head = "";
    const onData = (part) => {
      head += part.toString("latin1");
      const end = head.indexOf("\r\n\r\n");
      if (end < 0) return;
      socket.off("data", onData);
      const key = /sec-websocket-key:\s*(\S+)/i.exec(head.slice(0, end))?.[1] ?? "";
      const accept = createHash("sha1").update(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11").digest("base64");
      socket.write(`HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: ${accept}\r\n\r\n`);
      afterHandshake(socket);
    };
    socket.on("data", onData);
    socket.on("error", () => {});
  });
  const sockets = track(server);
  const port = await listen(server);
  return { url: (path = "/raw") => `ws://127.0.0.1:${port}${path}`, close: () => closeServer(server, sockets) };
}

// Accepts the opening handshake, then reads and drops everything: a close is never answered.
export function startSilentWsServer() {
  return startRawWsServer((socket) => socket.on("data", () => {}));
}

// A plain HTTP server; `handle(request, response, n)` answers the n-th request (1-based).
export async function startHttpServer(handle) {
  let arrived = 0;
  const server = http.createServer((request, response) => handle(request, response, ++arrived));
  const sockets = track(server);
  const port = await listen(server);
  return {
    port,
    url: (path = "/") => `http://127.0.0.1:${port}${path}`,
    arrived: () => arrived,
    close: () => closeServer(server, sockets),
  };
}

// Accepts connections and hands each socket to `onConnection` as it is, with nothing read
// or written for it: a server that never answers, or answers whatever bytes it likes.
export async function startRawServer(onConnection) {
  const server = net.createServer((socket) => {
    socket.on("error", () => {});
    onConnection(socket);
  });
  const sockets = track(server);
  const port = await listen(server);
  return { port, close: () => closeServer(server, sockets) };
}

// A throwaway CA and a certificate it signed for 127.0.0.1, made with the openssl tool.
export function makeTestCertificates(dir) {
  const run = (args) => execFileSync("openssl", args, { cwd: dir, stdio: ["ignore", "ignore", "pipe"] });
  run(["req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=Korvesta Test CA",
    "-keyout", "ca.key", "-out", "ca.pem"]);
  run(["req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout", "server.key", "-out", "server.csr"]);
  writeFileSync(path.join(dir, "san.ext"), "subjectAltName=IP:127.0.0.1\n");
  run(["x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-days", "1",
    "-extfile", "san.ext", "-out", "server.pem"]);
  return {
    caFile: path.join(dir, "ca.pem"),
    cert: readFileSync(path.join(dir, "server.pem")),
    key: readFileSync(path.join(dir, "server.key")),
  };
}
