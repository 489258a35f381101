// Starts WebKitWebDriver and the real program under it, each test in its own temporary HOME.
import { spawn } from "node:child_process";
import { mkdtempSync, mkdirSync, readFileSync, readdirSync } from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { Builder } from "selenium-webdriver";

const here = path.dirname(fileURLToPath(import.meta.url));
export const repoRoot = path.resolve(here, "../../..");
export const appBinary = process.env.KORVESTA_APP ?? path.join(repoRoot, "build/korvesta");

// Bounds of the waits below.
const DRIVER_START_MS = 10_000;
const PAGE_READY_MS = 20_000;

export function tempHome() {
  const home = mkdtempSync(path.join(os.tmpdir(), "korvesta-e2e-"));
  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: path.join(home, "data"),
    XDG_CONFIG_HOME: path.join(home, "config"),
    XDG_CACHE_HOME: path.join(home, "cache"),
    XDG_STATE_HOME: path.join(home, "state"),
    KORVESTA_AUTOMATION_EXIT_LOG: path.join(home, "exit.log"),
  };
  for (const key of ["XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"]) {
    mkdirSync(env[key], { recursive: true });
  }
  return { home, env };
}

export const logFile = (env) => path.join(env.XDG_STATE_HOME, "dev.trevalis.korvesta", "Korvesta.log");

// A port on 127.0.0.1 that was free a moment ago.
export function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on("error", reject);
  });
}

async function waitForPort(port, deadline) {
  while (Date.now() < deadline) {
    const open = await new Promise((resolve) => {
      const socket = net.connect(port, "127.0.0.1", () => { socket.end(); resolve(true); });
      socket.on("error", () => resolve(false));
    });
    if (open) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`WebKitWebDriver did not listen on 127.0.0.1:${port}`);
}

const BRIDGE_READY = "return document.readyState === 'complete' && !!window.__KORVESTA__";

// Launches the program with --automation through WebDriver; resolves once the bridge is on the page.
export async function launch({ env, binary = appBinary, args = [], ready = BRIDGE_READY, browserName = "Korvesta" } = {}) {
  const setup = env ? { env } : tempHome();
  const port = await freePort();
  const driverProcess = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
    env: setup.env,
    stdio: "ignore",
  });
  await waitForPort(port, Date.now() + DRIVER_START_MS);
  const driver = await new Builder()
    .usingServer(`http://127.0.0.1:${port}`)
    .withCapabilities({
      browserName,
      "webkitgtk:browserOptions": { binary, args: ["--automation", ...args] },
    })
    .build();
  await driver.wait(() => driver.executeScript(ready), PAGE_READY_MS);
  const stop = async () => {
    try { await driver.quit(); } catch { /* the program may already be gone */ }
    driverProcess.kill("SIGTERM");
  };
  return { driver, env: setup.env, home: setup.env.HOME, stop, appPid: () => childPid(driverProcess.pid) };
}

// The process and all its descendants (WebKit's web and network processes).
export function processTree(root) {
  const children = processesByParent();
  const tree = [];
  const pending = [root];
  while (pending.length > 0) {
    const pid = pending.pop();
    tree.push(pid);
    pending.push(...(children.get(pid) ?? []));
  }
  return tree;
}

// Every process by its parent, from /proc.
function processesByParent() {
  const children = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(entry));
    } catch { /* the process ended meanwhile */ }
  }
  return children;
}

// The program that WebKitWebDriver started (its one child running our binary).
const childPid = (parent) => processesByParent().get(parent)?.[0];

export async function waitFor(check, timeoutMs, what) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

export const isRunning = (pid) => {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    return !/^\S+ \(.*\) Z/.test(stat);
  } catch {
    return false;
  }
};

export const readLines = (file) => {
  try {
    return readFileSync(file, "utf8").split("\n").filter((line) => line !== "");
  } catch {
    return [];
  }
};

// Calls a command from the page; gives {ok} or {error} as the page saw it.
export function invoke(driver, cmd, args = {}) {
  return driver.executeAsyncScript(
    `const [cmd, args, done] = arguments;
     window.__KORVESTA__.invoke(cmd, args).then((ok) => done({ ok }), (error) => done({ error }));`,
    cmd,
    args,
  );
}
