import { useEffect, useRef, useState } from "react";
import { activeEnvVars } from "../../store/derived";
import {
  createStreamSession,
  DEFAULT_STREAM_URL,
  type StreamProtocol,
  type StreamSession,
} from "../../store/actions/streamActions";
import type { KeyValueItem, StreamFrame } from "../../types";
import { AREA, BUTTON, FIELD, TOGGLE } from "../ui";
import { KeyValueEditor } from "../workbench/editors/KeyValueEditor";
import type { PanelProps } from "./panelProps";
import { StreamFrameLog } from "./StreamFrameLog";
import { formatText } from "../../i18n/format";
import { notifyFailure } from "../../store/texts";

const DEFAULT_MESSAGE = '{"type":"ping","ts":1}';
const BODY_PLACEHOLDER = '{"model":"gpt","stream":true}';

// A console for one WebSocket or SSE session; its state is lost when the mode is left, while
// the core session runs on until it ends or the program exits.
export function StreamPanel({ t, locale, store, state }: PanelProps) {
  const [protocol, setProtocol] = useState<StreamProtocol>("ws");
  const [url, setUrl] = useState(DEFAULT_STREAM_URL.ws);
  const [method, setMethod] = useState("GET");
  const [body, setBody] = useState("");
  const [headers, setHeaders] = useState<KeyValueItem[]>([]);
  const [sessionId, setSessionId] = useState<string | null>(null);
  const [message, setMessage] = useState(DEFAULT_MESSAGE);
  const [frames, setFrames] = useState<StreamFrame[]>([]);
  const [showHeaders, setShowHeaders] = useState(false);
  const session = useRef<StreamSession | null>(null);

  useEffect(() => {
    const created = createStreamSession({ setFrames, setSessionId, notify: (text) => notifyFailure(store, text) });
    session.current = created;
    return () => created.dispose();
  }, [store]);

  const connected = sessionId !== null;
  const switchTo = (next: StreamProtocol) => {
    if (connected) return;
    setProtocol(next);
    setUrl(DEFAULT_STREAM_URL[next]);
  };
  const toggleConnection = () => {
    const current = session.current;
    if (!current) return;
    if (connected) void current.disconnect();
    else void current.connect({ protocol, url, method, body, headers }, activeEnvVars(state.environments));
  };
  const send = () => void session.current?.send(message);

  return (
    <div className="flex h-full flex-col gap-2 p-3" data-testid="stream-panel">
      <div className="flex items-center gap-2">
        <button type="button" className={TOGGLE(protocol === "ws")} onClick={() => switchTo("ws")}>
          {t.wsTab}
        </button>
        <button type="button" className={TOGGLE(protocol === "sse")} onClick={() => switchTo("sse")}>
          {t.sseTab}
        </button>
        <div className="flex-1" />
        <button type="button" className={BUTTON} onClick={() => setShowHeaders((shown) => !shown)}>
          {formatText(t.counted, { label: t.tabHeaders, count: headers.length })}
        </button>
        <span
          data-testid="stream-state"
          className={`rounded px-2 py-0.5 text-xs ${connected ? "bg-emerald-600/20 text-emerald-400" : "bg-slate-800 text-slate-400"}`}
        >
          {connected ? t.connected : t.disconnected}
        </span>
      </div>

      <div className="flex items-center gap-2">
        {protocol === "sse" && (
          <select className={FIELD} value={method} disabled={connected} onChange={(e) => setMethod(e.target.value)}>
            <option value="GET">GET</option>
            <option value="POST">POST</option>
          </select>
        )}
        <input
          className={`${FIELD} flex-1 font-mono`}
          value={url}
          disabled={connected}
          onChange={(e) => setUrl(e.target.value)}
          data-testid="stream-url"
        />
        <button
          type="button"
          className={connected ? `${BUTTON} border-red-700 bg-red-600 text-white hover:bg-red-500` : BUTTON}
          onClick={toggleConnection}
          data-testid="stream-connect"
        >
          {connected ? t.disconnect : t.connect}
        </button>
        <button type="button" className={BUTTON} onClick={() => session.current?.clear()}>
          {t.clearFrames}
        </button>
      </div>

      {showHeaders && (
        <div className="flex flex-col gap-2 rounded-md border border-slate-800 p-2">
          <KeyValueEditor
            rows={headers}
            onChange={setHeaders}
            keyPlaceholder={t.headerName}
            valuePlaceholder={t.valueLabel}
            addLabel={t.addRow}
            removeLabel={t.removeRow}
          />
          {protocol === "sse" && method === "POST" && (
            <textarea
              className={AREA}
              rows={3}
              value={body}
              placeholder={BODY_PLACEHOLDER}
              translate="no"
              onChange={(e) => setBody(e.target.value)}
            />
          )}
        </div>
      )}

      {protocol === "ws" && (
        <div className="flex items-center gap-2">
          <input
            className={`${FIELD} flex-1 font-mono`}
            value={message}
            placeholder={t.framePlaceholder}
            onChange={(e) => setMessage(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter") send();
            }}
            data-testid="stream-message"
          />
          <button type="button" className={BUTTON} disabled={!connected} onClick={send} data-testid="stream-send">
            {t.sendMessage}
          </button>
        </div>
      )}

      <StreamFrameLog t={t} locale={locale} frames={frames} />
    </div>
  );
}
