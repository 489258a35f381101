import * as commands from "../../api/commands";
import { errorText } from "../../api/errorText";
import { activeEnvVars } from "../derived";
import type { UiStore } from "../uiStore";
import { applyExtractedVars } from "./environmentActions";

export async function sendHttp(store: UiStore): Promise<void> {
  store.update({ httpLoading: true, httpError: null });
  try {
    const { activeRequest, environments } = store.get();
    const response = await commands.sendHttpRequest(activeRequest, activeEnvVars(environments));
    store.update({ response });
    store.update({ history: await commands.listHistory() });
    if (store.get().autoApplyExtractors && response.extractedVars.length > 0) {
      await applyExtractedVars(store, response.extractedVars);
    }
  } catch (failure) {
    store.update({ httpError: errorText(failure) });
  } finally {
    store.update({ httpLoading: false });
  }
}
