// The headless driver as a child process: calls with promised answers, channels that collect
// their messages, and a reader that can stop reading for a while (a slow interface).
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
export const repoRoot = path.resolve(here, "../..");
export const driverBinary = process.env.KORVESTA_DRIVER ?? path.join(repoRoot, "build/korvesta-driver");

// How long a wait for an answer or a frame may take at most.
export const WAIT_MS = 15_000;

// Hands each non-empty line of a text stream to `take`, without its newline.
// Only the new part is searched, so a line of many megabytes costs no more than its length.
export function readLines(stream, take) {
  let pieces = [];
  stream.setEncoding("utf8");
  stream.on("data", (part) => {
    let start = 0;
    let end;
    while ((end = part.indexOf("\n", start)) >= 0) {
      pieces.push(part.slice(start, end));
      const line = pieces.length === 1 ? pieces[0] : pieces.join("");
      pieces = [];
      if (line) take(line);
      start = end + 1;
    }
    if (start < part.length) pieces.push(part.slice(start));
  });
}

// `program` is the command line to start instead of the driver: a peer that speaks its protocol.
export function startDriver({ env = {}, program = [driverBinary] } = {}) {
  const home = mkdtempSync(path.join(os.tmpdir(), "korvesta-driver-"));
  const child = spawn(program[0], program.slice(1), {
    env: { PATH: process.env.PATH, HOME: home, ...env },
    stdio: ["pipe", "pipe", "inherit"],
  });
  let nextId = 1;
  let nextChannel = 1;
  const answers = new Map();
  const channels = new Map();
  const eventListeners = [];

  const take = (line) => {
    const message = JSON.parse(line);
    if (message.event !== undefined) {
      for (const listen of eventListeners) listen(message.event, message.payload);
      return;
    }
    if (message.channel !== undefined) {
      const channel = channels.get(message.channel);
      if (channel) channel.arrived(message.message);
      return;
    }
    const answer = answers.get(message.id);
    if (!answer) return;
    answers.delete(message.id);
    if ("ok" in message) answer.resolve(message.ok); else answer.reject(message.error);
  };
  readLines(child.stdout, take);
  const exited = new Promise((resolve) => child.on("exit", (code) => resolve(code)));

  return {
    pid: child.pid,
    call(cmd, args = {}) {
      const id = nextId++;
      const answer = new Promise((resolve, reject) => answers.set(id, { resolve, reject }));
      child.stdin.write(`${JSON.stringify({ id, cmd, args })}\n`);
      return answer;
    },
    // A channel argument and the messages that arrive on it.
    channel() {
      const id = nextChannel++;
      const messages = [];
      let waiters = [];
      const channel = {
        arg: { __channel: id },
        messages,
        arrived(message) {
          messages.push(message);
          const still = [];
          for (const waiter of waiters) if (!waiter.check()) still.push(waiter);
          waiters = still;
        },
        // Resolves with the messages once `done(messages)` holds; rejects after `ms`.
        until(done, what, ms = WAIT_MS) {
          return new Promise((resolve, reject) => {
            const waiter = {
              check: () => {
                if (!done(messages)) return false;
                clearTimeout(waiter.timer);
                resolve(messages);
                return true;
              },
            };
            if (waiter.check()) return;
            waiter.timer = setTimeout(() => {
              waiters = waiters.filter((w) => w !== waiter);
              reject(new Error(`timed out waiting for ${what}; got ${JSON.stringify(messages.slice(-5))}`));
            }, ms);
            waiters.push(waiter);
          });
        },
      };
      channels.set(id, channel);
      return channel;
    },
    // `listen(name, payload)` hears every global event from now on.
    onEvent(listen) { eventListeners.push(listen); },
    pauseReading() { child.stdout.pause(); },
    resumeReading() { child.stdout.resume(); },
    // Ends the input; the driver ends its live streams and shuts down once every call is answered.
    async close() {
      child.stdin.end();
      const timer = setTimeout(() => child.kill("SIGKILL"), WAIT_MS);
      const code = await exited;
      clearTimeout(timer);
      rmSync(home, { recursive: true, force: true });
      return code;
    },
  };
}

// Resident memory of a process in KiB.
export function residentKiB(pid) {
  const status = readFileSync(`/proc/${pid}/status`, "utf8");
  return Number(/VmRSS:\s+(\d+)/.exec(status)[1]);
}
