import * as commands from "../../api/commands";
import { errorText } from "../../api/errorText";
import { createFrameBatcher } from "../../api/frameBatcher";
import { mergeNewestFirst } from "../../api/mergeNewestFirst";
import { interpolateVars } from "../../lib/vars";
import type { EnvVariable, KeyValueItem, StreamFrame } from "../../types";

// Frames the stream log keeps, newest first.
export const STREAM_FRAME_LIMIT = 2000;

export type StreamProtocol = "ws" | "sse";

export const DEFAULT_STREAM_URL: Record<StreamProtocol, string> = {
  ws: "ws://127.0.0.1:8765/ws",
  sse: "http://127.0.0.1:9099/api/events",
};

export interface StreamForm {
  protocol: StreamProtocol;
  url: string;
  method: string;
  body: string;
  headers: KeyValueItem[];
}

export interface StreamSessionHandlers {
  setFrames(update: (frames: StreamFrame[]) => StreamFrame[]): void;
  setSessionId(id: string | null): void;
  notify(text: string): void;
}

const isEnd = (frame: StreamFrame) => frame.direction === "sys" && frame.eventType === "disconnected";

// The panel's one session: frames go through a batcher into the log; the held id follows the
// core's "disconnected" frames of that same session only, and a session that ended before its
// id came back is never held.
export function createStreamSession(handlers: StreamSessionHandlers) {
  const batcher = createFrameBatcher<StreamFrame>((batch) =>
    handlers.setFrames((frames) => mergeNewestFirst(frames, batch, STREAM_FRAME_LIMIT)),
  );
  const ended = new Set<string>();
  let held: string | null = null;
  // A connect is on its way: a second one would open a session the panel could never close.
  let connecting = false;
  let heldProtocol: StreamProtocol = "ws";
  let disposed = false;

  const hold = (id: string | null) => {
    held = id;
    if (!disposed) handlers.setSessionId(id);
  };

  const onFrame = (frame: StreamFrame) => {
    batcher.push(frame);
    if (!isEnd(frame)) return;
    ended.add(frame.sessionId);
    if (frame.sessionId === held) hold(null);
  };

  return {
    onFrame,
    held: () => held,

    async connect(form: StreamForm, variables: EnvVariable[]): Promise<void> {
      if (held || connecting) return;
      const url = interpolateVars(form.url, variables);
      const headers = form.headers.map((row) => ({
        key: interpolateVars(row.key, variables),
        value: interpolateVars(row.value, variables),
        enabled: row.enabled,
      }));
      connecting = true;
      try {
        let id: string;
        if (form.protocol === "ws") {
          id = await commands.wsConnect(url, headers, onFrame);
        } else {
          const body = form.body.trim() ? interpolateVars(form.body, variables) : null;
          id = await commands.sseConnect(url, form.method, headers, body, onFrame);
        }
        heldProtocol = form.protocol;
        if (!ended.has(id)) hold(id);
      } catch (failure) {
        handlers.notify(errorText(failure));
      } finally {
        connecting = false;
      }
    },

    async disconnect(): Promise<void> {
      const id = held;
      if (!id) return;
      try {
        await (heldProtocol === "ws" ? commands.wsDisconnect(id) : commands.sseDisconnect(id));
        if (held === id) hold(null);
      } catch {
        // The id stays held: the session may still be open.
      }
    },

    async send(message: string): Promise<void> {
      if (!held || !message.trim()) return;
      try {
        await commands.wsSend(held, message);
      } catch (failure) {
        handlers.notify(errorText(failure));
      }
    },

    clear(): void {
      batcher.clear();
      handlers.setFrames(() => []);
    },

    flushNow: () => batcher.flushNow(),

    dispose(): void {
      disposed = true;
      batcher.dispose();
    },
  };
}

export type StreamSession = ReturnType<typeof createStreamSession>;
