import { shellBridge } from "../bridge/bridge";
import { previewInvoke } from "../preview/backend";

export type Args = Record<string, unknown>;

// One command call: through the shell when present, else answered by the browser preview.
export async function invoke<T>(cmd: string, args: Args = {}): Promise<T> {
  const bridge = shellBridge();
  if (bridge) return (await bridge.invoke(cmd, args)) as T;
  return (await previewInvoke(cmd, args)) as T;
}

// A call that opens an ordered channel: the shell gets a fresh channel object, the
// preview the handler itself.
export async function invokeWithChannel<T, M>(
  cmd: string,
  args: Args,
  channelKey: string,
  onMessage: (message: M) => void,
): Promise<T> {
  const bridge = shellBridge();
  if (bridge) {
    const channel = bridge.channel((message) => onMessage(message as M));
    return (await bridge.invoke(cmd, { ...args, [channelKey]: channel })) as T;
  }
  return (await previewInvoke(cmd, { ...args, [channelKey]: onMessage })) as T;
}
