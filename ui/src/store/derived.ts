import type { EnvironmentProfile, EnvironmentsFile, EnvVariable } from "../types";

export function activeProfile(environments: EnvironmentsFile): EnvironmentProfile | undefined {
  return environments.profiles.find((p) => p.id === environments.activeId) ?? environments.profiles[0];
}

export const activeEnvVars = (environments: EnvironmentsFile): EnvVariable[] =>
  activeProfile(environments)?.variables ?? [];

export const activeEnvName = (environments: EnvironmentsFile): string => activeProfile(environments)?.name ?? "Default";

// Every profile's variables, for masking secrets wherever they may appear.
export const allProfileVars = (environments: EnvironmentsFile): EnvVariable[] =>
  environments.profiles.flatMap((p) => p.variables);
