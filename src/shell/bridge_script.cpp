#include "shell/bridge_script.hpp"

namespace korvesta::shell {

std::string_view bridge_script() {
  // Core → page messages arrive as batches of [kind, id, value, name]: kind 0 resolve, 1 reject,
  // 2 event (name is the event's), 3 channel message.
  static constexpr std::string_view kScript = R"JS((() => {
  "use strict";
  if (window.top !== window || window.__KORVESTA__) return;
  const dispatch = EventTarget.prototype.dispatchEvent.bind(document);
  const post = (text) => dispatch(new CustomEvent("korvesta:call", { detail: text }));
  // Ids start high so a reloaded page never meets the channels of its predecessor.
  let nextId = Date.now() * 1000;
  const calls = new Map();
  const channels = new Map();
  const listeners = new Map();

  const invoke = (cmd, args) => new Promise((resolve, reject) => {
    const id = nextId++;
    let text;
    try {
      text = JSON.stringify({ id, cmd: String(cmd), args: args === undefined ? {} : args });
    } catch (error) {
      reject(String(error));
      return;
    }
    calls.set(id, { resolve, reject });
    post(text);
  });

  const report = (error) => setTimeout(() => { throw error; });

  let answered = false;
  const apply = (kind, id, value, name) => {
    try {
      if (kind === 0 || kind === 1) {
        const call = calls.get(id);
        if (!call) return;
        calls.delete(id);
        // Start-up is measured up to here (the shell benchmark reads this mark).
        if (!answered) { answered = true; performance.mark("korvesta:first-answer"); }
        (kind === 0 ? call.resolve : call.reject)(value);
      } else if (kind === 2) {
        const set = listeners.get(name);
        if (set) for (const listener of Array.from(set)) listener(value);
      } else if (kind === 3) {
        const onMessage = channels.get(id);
        if (onMessage) onMessage(value);
      }
    } catch (error) {
      report(error);
    }
  };

  Object.defineProperty(window, "__korvestaDeliver", {
    value: (batch) => { for (const item of batch) apply(item[0], item[1], item[2], item[3]); },
  });

  const bridge = {
    invoke,
    listen(event, onEvent) {
      const name = String(event);
      if (!listeners.has(name)) listeners.set(name, new Set());
      const entry = (payload) => onEvent(payload);
      listeners.get(name).add(entry);
      return Promise.resolve(() => { const set = listeners.get(name); if (set) set.delete(entry); });
    },
    channel(onMessage) {
      const id = nextId++;
      channels.set(id, onMessage);
      return Object.freeze({ toJSON: () => ({ __channel: id }), close: () => { channels.delete(id); } });
    },
    dialog: Object.freeze({
      open: (options) => invoke("plugin:dialog|open", options || {}),
      save: (options) => invoke("plugin:dialog|save", options || {}),
      message: (text, options) => invoke("plugin:dialog|message", Object.assign({}, options || {}, { message: String(text) })),
    }),
    opener: Object.freeze({
      openUrl: (url) => invoke("plugin:opener|open_url", { url: String(url) }),
      revealItemInDir: (path) => invoke("plugin:opener|reveal_item_in_dir", { path: String(path) }),
    }),
    updater: Object.freeze({
      check: (options) => invoke("plugin:updater|check", { timeout: (options && options.timeout) || 0 }),
      downloadAndInstall: (onEvent) => {
        const events = bridge.channel((event) => { if (typeof onEvent === "function") onEvent(event); });
        return invoke("plugin:updater|download_and_install", { onEvent: events })
          .finally(() => events.close());
      },
    }),
    process: Object.freeze({
      exit: (code) => invoke("plugin:process|exit", { code: code === undefined ? 0 : code }),
      relaunch: () => invoke("plugin:process|restart", {}),
    }),
  };
  Object.defineProperty(window, "__KORVESTA__", { value: Object.freeze(bridge), enumerable: true });
})();
)JS";
  return kScript;
}

// Must run in the world where connect_bridge registers the handler, and after that registration,
// because it looks the handler up once at its start. The two worlds share the document but not
// their JavaScript globals, so calls cross as text in an event; a detail that is not a string is
// dropped.
std::string_view relay_script() {
  static constexpr std::string_view kScript = R"JS((() => {
  "use strict";
  const handler = window.webkit.messageHandlers.korvesta;
  document.addEventListener("korvesta:call", (event) => {
    if (typeof event.detail === "string") handler.postMessage(event.detail);
  });
})();
)JS";
  return kScript;
}

}  // namespace korvesta::shell
