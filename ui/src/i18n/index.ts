import { en, type Dictionary } from "./en";
import { zhCN } from "./zhCN";

export type { Dictionary, DictKey } from "./en";
export type Locale = "zh-CN" | "en";

// Any locale other than "en" reads the Chinese table.
export function dictionaryFor(locale: string): Dictionary {
  return locale === "en" ? en : zhCN;
}
