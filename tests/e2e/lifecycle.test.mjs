import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync } from "node:fs";
import path from "node:path";
import { describe, test } from "node:test";
import { appBinary, invoke, isRunning, launch, logFile, readLines, waitFor } from "./support/app.mjs";

const START_LINE = /^\[\d{4}-\d\d-\d\d\]\[\d\d:\d\d:\d\d\]\[korvesta_lib\]\[INFO\] Korvesta 0\.2\.1 started$/;
// Bounds of the waits in these tests.
const SECOND_LAUNCH_MS = 3_000;
const EXIT_MS = 10_000;

function runSecondLaunch(env) {
  return new Promise((resolve) => {
    const started = Date.now();
    const child = spawn(appBinary, [], { env, stdio: "ignore" });
    const timer = setTimeout(() => child.kill("SIGKILL"), SECOND_LAUNCH_MS * 3);
    child.on("exit", (code, signal) => {
      clearTimeout(timer);
      resolve({ code, signal, ms: Date.now() - started });
    });
  });
}

const exitLog = (env) => readLines(env.KORVESTA_AUTOMATION_EXIT_LOG);

describe("start-up, single instance and exit", () => {
  test("one start line; a second launch presents the window and exits 0 within 3 s", async () => {
    const app = await launch();
    try {
      const lines = readLines(logFile(app.env));
      assert.equal(lines.length, 1, lines.join("\n"));
      assert.match(lines[0], START_LINE);

      const second = await runSecondLaunch(app.env);
      assert.deepEqual([second.code, second.signal], [0, null]);
      assert.ok(second.ms < SECOND_LAUNCH_MS, `second launch took ${second.ms} ms`);

      const { ok: state } = await invoke(app.driver, "test:window_state");
      assert.deepEqual([state.title, state.visible, state.presented], ["Korvesta — Trevalis", true, 1]);
      assert.equal(readLines(logFile(app.env)).length, 1);
    } finally {
      await app.stop();
    }
  });

  const exits = [
    ["closing the window", (app) => app.driver.close()],
    ["process exit from the page", (app) => invoke(app.driver, "plugin:process|exit", { code: 0 })],
    ["SIGTERM", async (app) => process.kill(app.appPid(), "SIGTERM")],
  ];
  for (const [name, leave] of exits) {
    test(`${name} shuts the core down exactly once`, async () => {
      const app = await launch();
      const pid = app.appPid();
      try {
        await leave(app).catch(() => {});
        await waitFor(() => !isRunning(pid), EXIT_MS, "the program to end");
        assert.deepEqual(exitLog(app.env), ["shutdown"]);
      } finally {
        await app.stop();
      }
    });
  }

  test("local storage lives in the per-app data folder and outlasts the process", async () => {
    const first = await launch();
    const env = first.env;
    await first.driver.executeScript(`localStorage.setItem("korvesta.e2e-probe", "kept");`);
    const pid = first.appPid();
    await first.driver.close().catch(() => {});
    await waitFor(() => !isRunning(pid), EXIT_MS, "the program to end");
    await first.stop();
    assert.ok(existsSync(path.join(env.XDG_DATA_HOME, "dev.trevalis.korvesta", "webview")));

    const second = await launch({ env });
    try {
      assert.equal(await second.driver.executeScript(`return localStorage.getItem("korvesta.e2e-probe");`), "kept");
    } finally {
      await second.stop();
    }
  });

  test("restart shuts down once, then the same process starts again and owns the instance", async () => {
    const app = await launch();
    const pid = app.appPid();
    try {
      await invoke(app.driver, "plugin:process|restart").catch(() => {});
      await waitFor(() => readLines(logFile(app.env)).length === 2, EXIT_MS, "the restarted program's start line");
      assert.deepEqual(exitLog(app.env), ["shutdown"]);
      assert.ok(isRunning(pid), "restart keeps the process");
      const second = await runSecondLaunch(app.env);
      assert.equal(second.code, 0);
      assert.equal(readLines(logFile(app.env)).length, 2, "the second launch found the restarted instance");
      process.kill(pid, "SIGTERM");
      await waitFor(() => !isRunning(pid), EXIT_MS, "the restarted program to end");
      assert.deepEqual(exitLog(app.env), ["shutdown", "shutdown"]);
    } finally {
      await app.stop();
    }
  });
});
