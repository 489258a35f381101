import * as commands from "../../api/commands";
import { formatText } from "../../i18n/format";
import { notifyFailure, textsOf } from "../texts";
import type { EnvironmentsFile, ExtractedVarResult } from "../../types";
import { activeProfile } from "../derived";
import type { UiStore } from "../uiStore";

export async function refreshEnvironments(store: UiStore): Promise<void> {
  const environments = await commands.loadEnvironments();
  store.update({ environments });
}

// The choice applies at once; a failed save is reported but the choice stays.
export async function selectEnvironment(store: UiStore, activeId: string): Promise<void> {
  const environments: EnvironmentsFile = { ...store.get().environments, activeId };
  store.update({ environments });
  try {
    await commands.saveEnvironments(environments);
  } catch (failure) {
    notifyFailure(store, failure);
  }
}

// Writes matched extracted values into the active profile; failures go to the caller.
export async function applyExtractedVars(store: UiStore, results: ExtractedVarResult[]): Promise<void> {
  const { environments } = store.get();
  const profile = activeProfile(environments);
  const kept = results.filter((r) => r.matched && r.value !== null && r.targetVar.trim() !== "");
  if (!profile || kept.length === 0) return;
  const variables = profile.variables.map((v) => ({ ...v }));
  for (const result of kept) {
    const name = result.targetVar.trim();
    const existing = variables.find((v) => v.key.trim() === name);
    if (existing) {
      existing.value = result.value as string;
      existing.enabled = true;
      existing.secret = existing.secret || result.secret;
    } else {
      variables.push({ key: name, value: result.value as string, secret: result.secret, enabled: true });
    }
  }
  const changed: EnvironmentsFile = {
    ...environments,
    profiles: environments.profiles.map((p) => (p.id === profile.id ? { ...p, variables } : p)),
  };
  const saved = await commands.saveEnvironments(changed);
  store.update({ environments: saved });
  store.notify(formatText(textsOf(store).appliedVars, { count: kept.length, profile: profile.name }));
}
