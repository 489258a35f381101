import { beforeEach, describe, expect, it, vi } from "vitest";
import * as commands from "../../api/commands";
import type { EnvVariable, StreamFrame } from "../../types";
import { createStreamSession, STREAM_FRAME_LIMIT, type StreamForm } from "./streamActions";

vi.mock("../../api/commands", () => ({
  wsConnect: vi.fn(),
  sseConnect: vi.fn(),
  wsSend: vi.fn(),
  wsDisconnect: vi.fn(),
  sseDisconnect: vi.fn(),
}));
const mocked = vi.mocked(commands);

const frame = (sessionId: string, n: number, eventType = "text", direction: StreamFrame["direction"] = "in"): StreamFrame => ({
  id: `${sessionId}-${n}`,
  sessionId,
  protocol: "ws",
  direction,
  eventType,
  payload: String(n),
  timestampMs: n,
});
const end = (sessionId: string) => frame(sessionId, -1, "disconnected", "sys");

function harness() {
  let frames: StreamFrame[] = [];
  const held: (string | null)[] = [];
  const notes: string[] = [];
  const session = createStreamSession({
    setFrames: (update) => { frames = update(frames); },
    setSessionId: (id) => held.push(id),
    notify: (text) => notes.push(text),
  });
  return { session, frames: () => frames, held, notes };
}

const ws: StreamForm = { protocol: "ws", url: "ws://h/{{path}}", method: "GET", body: "", headers: [] };
const vars: EnvVariable[] = [
  { key: "path", value: "live", secret: false, enabled: true },
  { key: "token", value: "t-1", secret: false, enabled: true },
];

beforeEach(() => vi.resetAllMocks());

describe("stream session", () => {
  it("a burst of 5,000 frames leaves the newest 2,000, newest first", () => {
    const { session, frames } = harness();
    for (let n = 0; n < 5000; n++) session.onFrame(frame("s", n));
    session.flushNow();
    expect(frames()).toHaveLength(STREAM_FRAME_LIMIT);
    expect(frames()[0].payload).toBe("4999");
    expect(frames().at(-1)?.payload).toBe("3000");
  });

  it("holds the new id; only its own disconnected frame clears it, never a late one of an old session", async () => {
    const { session, held } = harness();
    mocked.wsConnect.mockResolvedValueOnce("new");
    await session.connect(ws, vars);
    expect(session.held()).toBe("new");
    session.onFrame(end("old"));
    expect(session.held()).toBe("new");
    session.onFrame(end("new"));
    expect(session.held()).toBeNull();
    expect(held).toEqual(["new", null]);
  });

  it("a second connect while the first is on its way opens no second session", async () => {
    const { session } = harness();
    let answer!: (id: string) => void;
    mocked.wsConnect.mockReturnValueOnce(new Promise<string>((resolve) => (answer = resolve)));
    mocked.wsConnect.mockResolvedValueOnce("second");
    const first = session.connect(ws, vars);
    await session.connect(ws, vars);
    answer("first");
    await first;
    expect(mocked.wsConnect).toHaveBeenCalledTimes(1);
    expect(session.held()).toBe("first");
    mocked.wsDisconnect.mockResolvedValueOnce(null);
    await session.disconnect();
    mocked.wsConnect.mockReset();
    mocked.wsConnect.mockRejectedValueOnce("refused");
    await session.connect(ws, vars);
    mocked.wsConnect.mockResolvedValueOnce("third");
    await session.connect(ws, vars);
    expect(session.held()).toBe("third");
  });

  it("never holds a session that ended before its id came back", async () => {
    const { session, held, frames } = harness();
    mocked.sseConnect.mockImplementationOnce(async (_url, _method, _headers, _body, onFrame) => {
      onFrame({ ...frame("gone", 0, "connected", "sys"), protocol: "sse" });
      onFrame(end("gone"));
      return "gone";
    });
    await session.connect({ ...ws, protocol: "sse" }, vars);
    expect(session.held()).toBeNull();
    expect(held).toEqual([]);
    session.flushNow();
    expect(frames().map((f) => f.eventType)).toEqual(["disconnected", "connected"]);
  });

  it("resolves URL and header rows (disabled ones kept) and sends a blank SSE body as null", async () => {
    const { session } = harness();
    mocked.sseConnect.mockResolvedValue("a");
    const headers = [
      { key: "X-{{path}}", value: "Bearer {{token}}", enabled: true },
      { key: "X-Off", value: "{{token}}", enabled: false },
    ];
    await session.connect({ protocol: "sse", url: "http://h/{{path}}", method: "POST", body: "   ", headers }, vars);
    expect(mocked.sseConnect).toHaveBeenLastCalledWith(
      "http://h/live",
      "POST",
      [{ key: "X-live", value: "Bearer t-1", enabled: true }, { key: "X-Off", value: "t-1", enabled: false }],
      null,
      expect.any(Function),
    );
    await session.disconnect();
    await session.connect({ protocol: "sse", url: "u", method: "POST", body: '{"t":"{{token}}"}', headers: [] }, vars);
    expect(mocked.sseConnect.mock.lastCall?.[3]).toBe('{"t":"t-1"}');
  });

  it("sends the message as typed; a failed send or connect is a toast and changes nothing", async () => {
    const { session, notes } = harness();
    await session.send("not connected");
    expect(mocked.wsSend).not.toHaveBeenCalled();
    mocked.wsConnect.mockRejectedValueOnce({ code: "STREAM_ERROR", message: "Stream error: WebSocket connect failed: x" });
    await session.connect(ws, vars);
    expect(session.held()).toBeNull();
    mocked.wsConnect.mockResolvedValueOnce("s");
    await session.connect(ws, vars);
    await session.send("{{token}} ");
    expect(mocked.wsSend).toHaveBeenCalledWith("s", "{{token}} ");
    await session.send("   ");
    expect(mocked.wsSend).toHaveBeenCalledTimes(1);
    mocked.wsSend.mockRejectedValueOnce({ code: "STREAM_ERROR", message: "Stream error: WebSocket session not found" });
    await session.send("x");
    expect(notes).toEqual(["Stream error: WebSocket connect failed: x", "Stream error: WebSocket session not found"]);
    expect(session.held()).toBe("s");
  });

  it("a failed disconnect keeps the id; a disconnect uses the protocol the session was opened with", async () => {
    const { session } = harness();
    mocked.wsConnect.mockResolvedValueOnce("s");
    await session.connect(ws, vars);
    mocked.wsDisconnect.mockRejectedValueOnce("gone");
    await session.disconnect();
    expect(session.held()).toBe("s");
    mocked.wsDisconnect.mockResolvedValueOnce(null);
    await session.disconnect();
    expect(session.held()).toBeNull();
    expect(mocked.sseDisconnect).not.toHaveBeenCalled();
  });

  it("clear drops buffered frames; after dispose frames are dropped", () => {
    const { session, frames } = harness();
    session.onFrame(frame("s", 1));
    session.clear();
    session.flushNow();
    expect(frames()).toEqual([]);
    session.dispose();
    session.onFrame(frame("s", 2));
    session.flushNow();
    expect(frames()).toEqual([]);
  });
});
