import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import * as commands from "../../api/commands";
import { en } from "../../i18n/en";
import { DEFAULT_STREAM_URL } from "../../store/actions/streamActions";
import { createUiStore } from "../../store/uiStore";
import type { StreamFrame } from "../../types";
import { StreamPanel } from "./StreamPanel";

vi.mock("../../api/commands", () => ({
  wsConnect: vi.fn(),
  sseConnect: vi.fn(),
  wsSend: vi.fn(),
  wsDisconnect: vi.fn(),
  sseDisconnect: vi.fn(),
}));
const mocked = vi.mocked(commands);

function renderPanel() {
  const store = createUiStore();
  render(<StreamPanel t={en} locale="en" store={store} state={store.get()} />);
}

const urlField = () => screen.getByTestId("stream-url") as HTMLInputElement;

describe("StreamPanel", () => {
  afterEach(() => {
    cleanup();
    vi.resetAllMocks();
  });

  it("switching protocol sets that protocol's default URL, but not while connected", async () => {
    renderPanel();
    expect(urlField().value).toBe(DEFAULT_STREAM_URL.ws);
    fireEvent.click(screen.getByRole("button", { name: en.sseTab }));
    expect(urlField().value).toBe(DEFAULT_STREAM_URL.sse);
    fireEvent.click(screen.getByRole("button", { name: en.wsTab }));
    expect(urlField().value).toBe(DEFAULT_STREAM_URL.ws);

    let onFrame: (frame: StreamFrame) => void = () => {};
    mocked.wsConnect.mockImplementationOnce(async (_url, _headers, handler) => {
      onFrame = handler;
      return "s1";
    });
    await act(async () => fireEvent.click(screen.getByTestId("stream-connect")));
    expect(screen.getByTestId("stream-state").textContent).toBe(en.connected);
    expect(urlField().disabled).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: en.sseTab }));
    expect(urlField().value).toBe(DEFAULT_STREAM_URL.ws);

    // The server's end flips the badge without any user action.
    act(() =>
      onFrame({ id: "f", sessionId: "s1", protocol: "ws", direction: "sys", eventType: "disconnected", payload: "WebSocket closed", timestampMs: 1 }),
    );
    expect(screen.getByTestId("stream-state").textContent).toBe(en.disconnected);
  });
});
