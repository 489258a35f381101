// The page has no clipboard to write to; the interface names this in its own language.
export class ClipboardUnavailable extends Error {
  constructor() {
    super("Clipboard is not available");
  }
}

// Writes text to the clipboard. The write starts at once, inside the user's click, even when the
// text is still on its way (WebKitGTK refuses a write begun after an await); a failure of the
// text itself is reported as that failure, not as the clipboard's.
export async function copyText(text: string | Promise<string>): Promise<void> {
  const clipboard = typeof navigator === "undefined" ? undefined : navigator.clipboard;
  if (!clipboard) {
    await text;
    throw new ClipboardUnavailable();
  }
  if (typeof ClipboardItem === "undefined" || typeof clipboard.write !== "function") {
    await clipboard.writeText(await text);
    return;
  }
  let textFailure: unknown = null;
  const blob = Promise.resolve(text).then(
    (t) => new Blob([t], { type: "text/plain" }),
    (failure) => {
      textFailure = failure;
      throw failure;
    },
  );
  try {
    await clipboard.write([new ClipboardItem({ "text/plain": blob })]);
  } catch (failure) {
    throw textFailure ?? failure;
  }
}
