import type { AssertionKind, ExtractorSource } from "../types";
import type { Dictionary, DictKey } from "./en";

// The names the interface shows for the wire ids of assertion kinds and extractor sources.
const ASSERTION_KIND_KEYS: Record<AssertionKind, DictKey> = {
  status_equals: "kindStatusEquals",
  duration_lt: "kindDurationLt",
  body_contains: "kindBodyContains",
  header_exists: "kindHeaderExists",
  json_field_equals: "kindJsonFieldEquals",
};

const EXTRACTOR_SOURCE_KEYS: Record<ExtractorSource, DictKey> = {
  json_path: "sourceJsonPath",
  header: "sourceHeader",
  regex: "sourceRegex",
};

export const ASSERTION_KINDS = Object.keys(ASSERTION_KIND_KEYS) as AssertionKind[];
export const EXTRACTOR_SOURCES = Object.keys(EXTRACTOR_SOURCE_KEYS) as ExtractorSource[];

// A kind or source this interface does not know (from a newer core) is shown by its id.
export const assertionKindName = (t: Dictionary, kind: string): string =>
  Object.hasOwn(ASSERTION_KIND_KEYS, kind) ? t[ASSERTION_KIND_KEYS[kind as AssertionKind]] : kind;

export const extractorSourceName = (t: Dictionary, source: string): string =>
  Object.hasOwn(EXTRACTOR_SOURCE_KEYS, source) ? t[EXTRACTOR_SOURCE_KEYS[source as ExtractorSource]] : source;
