import * as commands from "../../api/commands";
import { errorText } from "../../api/errorText";
import { openRequest } from "../requestMemory";
import { chain, type UiStore } from "../uiStore";
import { openStoredCollection } from "./sidebarActions";

// Each resolves to null once imported, else to the text of the failure for the dialog.

export async function importCurl(store: UiStore, text: string): Promise<string | null> {
  try {
    const request = await commands.parseCurlCommand(text);
    store.update(chain(openRequest(request), () => ({ mode: "http" })));
    return null;
  } catch (failure) {
    return errorText(failure);
  }
}

// The core stored the collection under a free file name; a card with that name is replaced.
export async function importSpec(store: UiStore, text: string): Promise<string | null> {
  try {
    const stored = await commands.importSpecCollection(text);
    store.update(chain(openStoredCollection(stored), () => ({ mode: "http" })));
    return null;
  } catch (failure) {
    return errorText(failure);
  }
}
