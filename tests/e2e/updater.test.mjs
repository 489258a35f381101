// The signed self-update in the real window: a loopback HTTPS update server with a throwaway
// CA and a throwaway minisign key; the program installed in a temporary folder is replaced by a
// newer build and restarts into it.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { copyFileSync, mkdirSync, readFileSync, readlinkSync, statSync, writeFileSync } from "node:fs";
import https from "node:https";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { By, until } from "selenium-webdriver";
import { appBinary, isRunning, launch, logFile, readLines, tempHome, waitFor } from "./support/app.mjs";

// Bounds of the waits below.
const INSTALL_MS = 60_000;
const EXIT_MS = 10_000;
const UI_MS = 20_000;
// The archive is served in this many bytes at a time, with a pause between.
const SLICE_BYTES = 2 << 20;
const SLICE_PAUSE_MS = 150;

const byTestId = (id) => By.css(`[data-testid="${id}"]`);
const run = (command, args, options = {}) => execFileSync(command, args, { stdio: "pipe", ...options });

// A CA and a certificate for 127.0.0.1 signed by it, made with the openssl tool.
function makeCertificates(dir) {
  const file = (name) => path.join(dir, name);
  run("openssl", ["req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-days", "2",
    "-subj", "/CN=Korvesta Update Test CA", "-keyout", file("ca.key"), "-out", file("ca.pem")]);
  run("openssl", ["req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-subj", "/CN=127.0.0.1",
    "-keyout", file("server.key"), "-out", file("server.csr")]);
  writeFileSync(file("ext.cnf"), "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
  run("openssl", ["x509", "-req", "-in", file("server.csr"), "-CA", file("ca.pem"), "-CAkey", file("ca.key"),
    "-CAcreateserial", "-days", "2", "-extfile", file("ext.cnf"), "-out", file("server.pem")]);
  return { ca: file("ca.pem"), key: readFileSync(file("server.key")), cert: readFileSync(file("server.pem")) };
}

// The same program carrying a newer version text, patched in place (same length).
function newerBuild(from, to, version) {
  const bytes = readFileSync(from);
  const old = Buffer.from("0.2.1");
  let found = 0;
  for (let at = bytes.indexOf(old); at >= 0; at = bytes.indexOf(old, at + 1)) {
    bytes.write(version, at, "latin1");
    found += 1;
  }
  assert.ok(found > 0, "the build's version text was found");
  writeFileSync(to, bytes, { mode: 0o755 });
}

describe("signed self-update", () => {
  let dir, server, port, app, program, keyText, env;
  const served = new Map();

  before(async () => {
    ({ home: dir, env } = tempHome());
    const certificates = makeCertificates(dir);
    run("minisign", ["-G", "-W", "-p", path.join(dir, "update.pub"), "-s", path.join(dir, "update.sec")]);
    keyText = readFileSync(path.join(dir, "update.pub")).toString("base64");

    mkdirSync(path.join(dir, "next"));
    newerBuild(appBinary, path.join(dir, "next", "korvesta"), "0.2.9");
    const archive = path.join(dir, "korvesta-0.2.9-linux-x86_64.tar.gz");
    run("tar", ["-C", path.join(dir, "next"), "-czf", archive, "korvesta"]);
    run("minisign", ["-S", "-s", path.join(dir, "update.sec"), "-m", archive, "-t", "korvesta 0.2.9"]);
    served.set("/korvesta.tar.gz", readFileSync(archive));

    server = https.createServer({ key: certificates.key, cert: certificates.cert }, async (request, response) => {
      const body = served.get(request.url);
      response.writeHead(body ? 200 : 404, { "content-length": body ? body.length : 0 });
      if (!body) return response.end();
      for (let at = 0; at < body.length; at += SLICE_BYTES) {
        response.write(body.subarray(at, at + SLICE_BYTES));
        await new Promise((resolve) => setTimeout(resolve, SLICE_PAUSE_MS));
      }
      response.end();
    });
    await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
    port = server.address().port;
    served.set("/downloads/korvesta/latest.json", Buffer.from(JSON.stringify({
      version: "0.2.9",
      notes: "A newer build.",
      pub_date: "2026-12-20T10:00:00Z",
      platforms: { "linux-x86_64": {
        url: `https://127.0.0.1:${port}/korvesta.tar.gz`,
        signature: readFileSync(`${archive}.minisig`, "utf8"),
      } },
    })));

    // The program as a user installs it: a file of its own that an update may replace.
    program = path.join(dir, "install", "bin", "korvesta");
    mkdirSync(path.dirname(program), { recursive: true });
    copyFileSync(appBinary, program);
    env = {
      ...env,
      KORVESTA_TEST_UPDATE_ENDPOINT: `https://127.0.0.1:${port}/downloads/korvesta/latest.json`,
      KORVESTA_TEST_UPDATE_PUBLIC_KEY: keyText,
      KORVESTA_TEST_CA_FILE: certificates.ca,
    };
  });

  after(async () => {
    await app?.stop();
    server?.close();
  });

  test("the settings dialog offers a newer signed build, shows the download and restarts into it", async () => {
    app = await launch({ env, binary: program });
    const { driver } = app;
    const pid = app.appPid();
    await driver.wait(until.elementLocated(byTestId("collection-card")), UI_MS);
    if ((await driver.executeScript("return document.documentElement.lang")) !== "en") {
      await driver.findElement(byTestId("language-button")).click();
    }
    await driver.wait(until.elementLocated(By.css('button[title="Settings"]')), UI_MS).click();
    await driver.wait(until.elementLocated(byTestId("update-check")), UI_MS).click();
    const status = await driver.wait(until.elementLocated(byTestId("update-status")), UI_MS);
    await driver.wait(async () => (await status.getAttribute("textContent")).startsWith("Update available: v0.2.9"), UI_MS);

    const mode = statSync(program).mode & 0o7777;
    await driver.findElement(byTestId("update-install")).click();
    // The archive arrives in slices, so the box shows the download going on.
    const seen = new Set();
    await waitFor(async () => {
      const text = await driver.executeScript(
        `const s = document.querySelector('[data-testid="update-status"]'); return s ? s.textContent : "";`,
      ).catch(() => "");
      const percent = text.startsWith("Downloading update") ? /(\d+)%$/.exec(text) : null;
      if (percent) seen.add(Number(percent[1]));
      return readLines(logFile(env)).length === 2;
    }, INSTALL_MS, "the install and the restarted program's start line");
    assert.ok([...seen].some((percent) => percent > 0 && percent < 100), `progress shown: ${[...seen]}`);

    assert.deepEqual(readFileSync(program), readFileSync(path.join(dir, "next", "korvesta")));
    assert.equal(statSync(program).mode & 0o7777, mode);
    // The restarted image is the new file (the old one would show as deleted), whose version text is 0.2.9.
    assert.equal(readlinkSync(`/proc/${pid}/exe`), program);
    assert.equal(statSync(`/proc/${pid}/exe`).ino, statSync(program).ino);
    assert.ok(readFileSync(`/proc/${pid}/exe`).includes("0.2.9"));
    assert.ok(isRunning(pid), "the program restarted in place");
    // Each start writes one line with the version it runs.
    const [first, second] = readLines(logFile(env));
    assert.match(first, /Korvesta 0\.2\.1 started$/);
    assert.match(second, /Korvesta 0\.2\.9 started$/);
    process.kill(pid, "SIGTERM");
    await waitFor(() => !isRunning(pid), EXIT_MS, "the restarted program to end");
  });
});
