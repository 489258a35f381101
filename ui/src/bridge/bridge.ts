// The desktop shell injects window.__KORVESTA__ at document start; everything else
// in the interface reaches it through this module.

export interface ShellChannel {
  toJSON(): { __channel: number };
  close(): void;
}

export interface ShellBridge {
  invoke(cmd: string, args: object): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<() => void>;
  channel(onMessage: (msg: unknown) => void): ShellChannel;
  dialog: {
    open(options: object): Promise<unknown>;
    save(options: object): Promise<unknown>;
    message(text: string, options?: object): Promise<unknown>;
  };
  opener: {
    openUrl(url: string): Promise<unknown>;
    revealItemInDir(path: string): Promise<unknown>;
  };
  updater: {
    check(options?: object): Promise<unknown>;
    downloadAndInstall(onEvent?: (event: unknown) => void): Promise<unknown>;
  };
  process: {
    exit(code: number): Promise<unknown>;
    relaunch(): Promise<unknown>;
  };
}

declare global {
  interface Window {
    __KORVESTA__?: ShellBridge;
  }
}

// Tested on every call: the shell may inject the object after this module loads.
export function shellBridge(): ShellBridge | undefined {
  return typeof window === "undefined" ? undefined : window.__KORVESTA__;
}

export function isDesktopShell(): boolean {
  return shellBridge() !== undefined;
}
