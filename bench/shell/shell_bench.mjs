// Shell benchmark: the program against a bare WebKitGTK window (the floor), both driven through
// WebKitWebDriver in the same run. Prints each figure, the floor's and their ratio.
import { readFileSync } from "node:fs";
import path from "node:path";
import { invoke, launch, processTree, repoRoot } from "../../tests/e2e/support/app.mjs";

const FLOOR = path.join(repoRoot, "build/korvesta-shell-floor");
// Sizes and repeat counts of the measurements.
const ROUND_TRIPS = 1000;
const LARGE_BYTES = 20 * 1024 * 1024;
const LARGE_REPEATS = 5;
const BURST_MESSAGES = 5000;
const BURST_REPEATS = 5;
const SETTLE_MS = 1500;
// Launches per subject for the start-up figure (the best one counts), alternating between the
// two, so a busy moment of the machine falls on both alike.
const STARTUP_LAUNCHES = 3;
// USER_HZ of /proc/<pid>/stat on Linux.
const CLOCK_TICKS = 100;

// Each subject answers the same four kinds of calls in the page.
const subjects = {
  korvesta: {
    launch: () => launch(),
    firstCall: (driver) => invoke(driver, "get_app_info"),
    script: `
      const k = window.__KORVESTA__;
      window.__bench = {
        echo: () => k.invoke("get_app_info", {}).catch((e) => e),
        large: (n) => k.invoke("test:large_reply", { bytes: n }),
        burst: (n, onMessage) => k.invoke("test:channel_burst", { onMessage: k.channel(onMessage), count: n }),
      };`,
  },
  floor: {
    launch: () => launch({ binary: FLOOR, browserName: "Floor", ready: "return document.readyState === 'complete' && !!window.__floor" }),
    firstCall: (driver) => driver.executeAsyncScript("window.__floor('echo', 0).then(arguments[0])"),
    script: `
      window.__bench = {
        echo: () => window.__floor("echo", 0),
        large: (n) => window.__floor("large", n),
        burst: (n, onMessage) => window.__floor("burst", n, onMessage),
      };`,
  },
};


function pssMiB(pid) {
  let kib = 0;
  for (const member of processTree(pid)) {
    try {
      const match = readFileSync(`/proc/${member}/smaps_rollup`, "utf8").match(/^Pss:\s+(\d+) kB/m);
      if (match) kib += Number(match[1]);
    } catch { /* ended or not readable */ }
  }
  return kib / 1024;
}

// When the process started, in epoch milliseconds (to the kernel's clock tick).
function processStartedAt(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  const ticks = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[19]);
  const uptime = Number(readFileSync("/proc/uptime", "utf8").split(" ")[0]);
  return Date.now() - (uptime - ticks / CLOCK_TICKS) * 1000;
}

// The page's own first answer, from process start; WebDriver's session set-up is not in it.
// Split at the page's navigation start: before it the process, the window and the web process
// start; after it the page loads and asks.
async function startupOf(app, subject) {
  await subject.firstCall(app.driver);
  const marks = await app.driver.executeScript(`const [mark] = performance.getEntriesByName("korvesta:first-answer");
    return mark ? { origin: performance.timeOrigin, answer: performance.timeOrigin + mark.startTime } : null;`);
  if (marks === null) throw new Error("the page marked no first answer");
  const started = processStartedAt(app.appPid());
  return { startup: marks.answer - started, toPage: marks.origin - started, inPage: marks.answer - marks.origin };
}

async function measure(subject) {
  const app = await subject.launch();
  try {
    const launchFigures = await startupOf(app, subject);
    await app.driver.executeScript(subject.script);
    await new Promise((resolve) => setTimeout(resolve, SETTLE_MS));
    const memory = pssMiB(app.appPid());
    const inPage = await app.driver.executeAsyncScript(`const [trips, bytes, largeRepeats, count, burstRepeats, done] = arguments;
      (async () => {
        const b = window.__bench;
        const median = (v) => [...v].sort((x, y) => x - y)[Math.floor(v.length / 2)];
        for (let i = 0; i < 20; i++) await b.echo();
        // The page's clock is coarse under automation: time the whole series.
        const started = performance.now();
        for (let i = 0; i < trips; i++) await b.echo();
        const roundTrip = (performance.now() - started) / trips;
        const large = [];
        for (let i = 0; i < largeRepeats; i++) {
          const t = performance.now();
          const text = await b.large(bytes);
          if (text.length !== bytes) throw new Error("short large reply");
          large.push(performance.now() - t);
        }
        const burst = [];
        for (let i = 0; i < burstRepeats; i++) {
          let seen = 0;
          const t = performance.now();
          await b.burst(count, () => { seen++; });
          if (seen !== count) throw new Error("lost messages: " + seen);
          burst.push(performance.now() - t);
        }
        return { roundTrip, large: median(large), burst: median(burst) };
      })().then(done, (e) => done({ error: String(e) }));`,
      ROUND_TRIPS, LARGE_BYTES, LARGE_REPEATS, BURST_MESSAGES, BURST_REPEATS);
    if (inPage.error) throw new Error(inPage.error);
    return { ...launchFigures, memory, ...inPage };
  } finally {
    await app.stop();
  }
}

const rows = [
  [`start-up to first answered command (best of ${STARTUP_LAUNCHES})`, "startup", "ms", 1000, 1.3],
  ["  of it: process start to page navigation", "toPage", "ms", null],
  ["  of it: page navigation to first answer", "inPage", "ms", null],
  ["memory (PSS, app + WebKit processes)", "memory", "MiB", 200],
  ["small IPC round trip (median)", "roundTrip", "ms", 1],
  ["20 MiB reply reaching the page (median)", "large", "ms", 300],
  ["5,000 channel messages (median)", "burst", "ms", 150],
];

const floor = await measure(subjects.floor);
const korvesta = await measure(subjects.korvesta);
for (let i = 1; i < STARTUP_LAUNCHES; i += 1) {
  for (const [subject, figures] of [[subjects.floor, floor], [subjects.korvesta, korvesta]]) {
    const app = await subject.launch();
    try {
      // The best launch counts, with its own split.
      const next = await startupOf(app, subject);
      if (next.startup < figures.startup) Object.assign(figures, next);
    } finally {
      await app.stop();
    }
  }
}
console.log("figure | korvesta | floor | ratio | goal");
for (const [name, key, unit, goal, ratioGoal] of rows) {
  const ratio = floor[key] > 0 ? (korvesta[key] / floor[key]).toFixed(2) : "n/a";
  let target = goal === null ? "-" : `< ${goal} ${unit} ${korvesta[key] <= goal ? "met" : "MISSED"}`;
  if (ratioGoal !== undefined) {
    target += `; within ×${ratioGoal.toFixed(2)} of the floor ${Number(ratio) <= ratioGoal ? "met" : "MISSED"}`;
  }
  console.log(`${name} | ${korvesta[key].toFixed(3)} ${unit} | ${floor[key].toFixed(3)} ${unit} | ×${ratio} | ${target}`);
}
