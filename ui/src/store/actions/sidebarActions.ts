import * as commands from "../../api/commands";
import { formatText } from "../../i18n/format";
import { notifyFailure, textsOf } from "../texts";
import { pickFolder } from "../../api/files";
import { newRequestSpec } from "../../lib/factory";
import { fixedFileStem } from "../../lib/fileStem";
import { timeId } from "../../lib/random";
import type { CollectionFile } from "../../types";
import { openRequest } from "../requestMemory";
import { chain, type Change, type UiStore } from "../uiStore";

// A file name the core would derive from the name but that is already listed gets a
// free numbered one, so a new collection never overwrites another's file.
export function freeFileName(name: string, collections: CollectionFile[]): string {
  const stem = fixedFileStem(name);
  const taken = new Set(collections.map((c) => c.fileName));
  if (stem === "" || !taken.has(`${stem}.yaml`)) return "";
  let n = 2;
  while (taken.has(`${stem}-${n}.yaml`)) n += 1;
  return `${stem}-${n}.yaml`;
}

// The stored collection replaces a card with its file name, else is appended.
function placeCollection(collections: CollectionFile[], stored: CollectionFile): CollectionFile[] {
  const at = collections.findIndex((c) => c.fileName === stored.fileName);
  if (at < 0) return [...collections, stored];
  return collections.flatMap((c, i) => (i === at ? [stored] : c.fileName === stored.fileName ? [] : [c]));
}

// The stored collection placed among the cards and made the active one, opened at its first request.
export function openStoredCollection(stored: CollectionFile): Change {
  return chain(
    (s) => ({ collections: placeCollection(s.collections, stored), activeCollectionId: stored.id }),
    openRequest(stored.requests[0]),
  );
}

export async function createCollection(store: UiStore, rawName: string): Promise<void> {
  const name = rawName.trim();
  const draft: CollectionFile = {
    id: timeId("col-"),
    name,
    fileName: freeFileName(name, store.get().collections),
    description: "",
    requests: [newRequestSpec(textsOf(store).sampleRequest)],
  };
  try {
    store.update(openStoredCollection(await commands.saveCollection(draft)));
  } catch (failure) {
    notifyFailure(store, failure);
  }
}

export async function createRequest(store: UiStore, collectionId: string): Promise<void> {
  const collection = store.get().collections.find((c) => c.id === collectionId);
  if (!collection) return;
  const request = newRequestSpec(textsOf(store).untitledRequest);
  try {
    const stored = await commands.saveCollection({ ...collection, requests: [...collection.requests, request] });
    store.update(
      chain(
        (s) => ({ collections: s.collections.map((c) => (c.id === stored.id ? stored : c)), activeCollectionId: stored.id }),
        openRequest(request),
        () => ({ mode: "http" }),
      ),
    );
  } catch (failure) {
    notifyFailure(store, failure);
  }
}

export async function trashCollection(store: UiStore, fileName: string): Promise<void> {
  try {
    await commands.trashCollection(fileName);
    store.update((s) => ({ collections: s.collections.filter((c) => c.fileName !== fileName) }));
    store.notify(formatText(textsOf(store).movedToTrash, { file: fileName }));
  } catch (failure) {
    notifyFailure(store, failure);
  }
}

export async function chooseWorkspace(store: UiStore): Promise<void> {
  try {
    const folder = await pickFolder();
    if (!folder) return;
    const snapshot = await commands.initWorkspace(folder);
    store.update((s) => ({
      workspacePath: snapshot.workspacePath,
      collections: snapshot.collections,
      environments: snapshot.environments,
      // The core stored the folder in the settings; a later settings save must not undo that.
      settings: { ...s.settings, workspacePath: folder },
    }));
  } catch (failure) {
    notifyFailure(store, failure);
  }
}

export async function clearHistory(store: UiStore): Promise<void> {
  try {
    await commands.clearHistory();
    store.update({ history: [] });
  } catch (failure) {
    notifyFailure(store, failure);
  }
}
