#include "shell/bridge_script.hpp"

namespace korvesta::shell {

std::string_view bridge_script() {
  // Core → page messages arrive as batches of [kind, id, value, name]: kind 0 resolve, 1 reject,
  // 2 event, 3 channel message, 4 a large value to fetch once by token: [4, id, token, kind, name].
  static constexpr std::string_view kScript = R"JS((() => {
  "use strict";
  if (window.top !== window || window.__KORVESTA__) return;
  const handler = window.webkit.messageHandlers.korvesta;
  const UNAVAILABLE = "updates are not available in this build";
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
    handler.postMessage(text);
  });

  const report = (error) => setTimeout(() => { throw error; });

  const apply = (kind, id, value, name) => {
    try {
      if (kind === 0 || kind === 1) {
        const call = calls.get(id);
        if (!call) return;
        calls.delete(id);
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

  // Delivery keeps the core's order, also across a value that must be fetched first.
  let backlog = [];
  let next = 0;
  let fetching = false;
  const pump = () => {
    while (next < backlog.length) {
      const item = backlog[next];
      if (item[0] === 4) {
        fetching = true;
        fetch("korvesta://localhost/__korvesta/reply/" + item[2], { cache: "no-store" })
          .then((response) => response.text())
          .then((text) => apply(item[3], item[1], JSON.parse(text), item[4]),
                (error) => apply(1, item[1], String(error)))
          .finally(() => { next++; fetching = false; pump(); });
        return;
      }
      next++;
      apply(item[0], item[1], item[2], item[3]);
    }
    backlog = [];
    next = 0;
  };
  Object.defineProperty(window, "__korvestaDeliver", {
    value: (batch) => {
      if (backlog.length === 0) backlog = batch; else for (const item of batch) backlog.push(item);
      if (!fetching) pump();
    },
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
      check: () => Promise.reject(UNAVAILABLE),
      downloadAndInstall: () => Promise.reject(UNAVAILABLE),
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

}  // namespace korvesta::shell
