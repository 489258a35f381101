// @vitest-environment node
// The curl and fetch snippets, run for real against a loopback echo server, send what the request says.
import { execFile } from "node:child_process";
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { EnvVariable } from "../../types";
import { fixtureRequest, fixtureVars, GOLDEN_REQUESTS } from "./fixtures";
import { generateSnippet, normalizeSnippetRequest, type SnippetRequest } from "./index";

const run = promisify(execFile);
// Bound on one snippet run, so a hung client fails the test instead of the suite.
const RUN_TIMEOUT_MS = 10000;

interface Received {
  method: string;
  target: string;
  headers: Record<string, string | string[] | undefined>;
  body: string;
}

let server: Server;
let origin = "";
let received: Received[] = [];
let dir = "";

beforeAll(async () => {
  server = createServer((req, res) => {
    const chunks: Buffer[] = [];
    req.on("data", (c: Buffer) => chunks.push(c));
    req.on("end", () => {
      received.push({ method: req.method ?? "", target: req.url ?? "", headers: req.headers, body: Buffer.concat(chunks).toString("utf8") });
      res.writeHead(200, { "content-type": "text/plain" }).end("echo");
    });
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  dir = await mkdtemp(join(tmpdir(), "korvesta-snippets-"));
});

afterAll(async () => {
  await new Promise((resolve) => server.close(resolve));
  await rm(dir, { recursive: true, force: true });
});

const formPairs = (text: string) => Array.from(new URLSearchParams(text));

// curl sends basic auth from its user part, whose password never holds a secret value.
const curlBasic = (user: string) => `Basic ${Buffer.from(user, "utf8").toString("base64")}`;

function expectSent(got: Received, want: SnippetRequest, jsonAsValue: boolean, userPart: boolean) {
  expect(got.method).toBe(want.method);
  expect(got.target).toBe(want.url.slice(origin.length));
  for (const h of want.headers) {
    const value = userPart && want.basicCurlUser !== null && h.key === "Authorization" ? curlBasic(want.basicCurlUser) : h.value;
    expect(got.headers[h.key.toLowerCase()], h.key).toBe(value);
  }
  if (want.bodyMode === "form") expect(formPairs(got.body)).toEqual(formPairs(want.bodyText));
  else if (jsonAsValue && want.bodyMode !== "raw" && want.bodyText !== "") expect(JSON.parse(got.body)).toEqual(JSON.parse(want.bodyText));
  else expect(got.body).toBe(want.bodyText);
}

const RUNNERS = [
  { id: "curl", jsonAsValue: false, exec: (code: string) => run("bash", ["-c", code], { timeout: RUN_TIMEOUT_MS }) },
  {
    id: "javascript-fetch",
    jsonAsValue: true,
    exec: async (code: string, name: string) => {
      const file = join(dir, `${name}.mjs`);
      await writeFile(file, code);
      return run(process.execPath, [file], { timeout: RUN_TIMEOUT_MS });
    },
  },
] as const;

// The golden requests a plain HTTP server can take (the hostile ones carry a method it refuses).
const SENDABLE = GOLDEN_REQUESTS.filter((g) => !g.name.startsWith("hostile"));

describe.each(RUNNERS)("$id snippet", ({ id, jsonAsValue, exec }) => {
  it.each(SENDABLE)("$name sends the request as written", async ({ name, request }) => {
    const vars: EnvVariable[] = fixtureVars.map((v) => (v.key === "baseUrl" ? { ...v, value: origin } : v));
    const code = generateSnippet(request, vars, id, { maskSecrets: false });
    received = [];
    await exec(code, name);
    expect(received).toHaveLength(1);
    expectSent(received[0], normalizeSnippetRequest(request, vars, false), jsonAsValue, id === "curl");
  }, 2 * RUN_TIMEOUT_MS);
});

describe("curl snippet with pattern characters", () => {
  it("sends brackets and braces in the URL literally instead of as a pattern", async () => {
    const request = fixtureRequest({ url: `${origin}/a[1-2]/{x,y}` });
    received = [];
    await RUNNERS[0].exec(generateSnippet(request, [], "curl"));
    expect(received.map((r) => r.target)).toEqual(["/a[1-2]/{x,y}"]);
  }, 2 * RUN_TIMEOUT_MS);
});
