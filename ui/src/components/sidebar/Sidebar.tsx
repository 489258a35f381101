import { Clock, Folder, Import, Plus } from "lucide-react";
import { useState } from "react";
import type { Dictionary } from "../../i18n";
import type { CollectionFile, EnvVariable, HistoryEntry, HttpRequestSpec } from "../../types";
import { CollectionCard } from "./CollectionCard";
import { HistoryList } from "./HistoryList";
import { NewCollectionField } from "./NewCollectionField";

export interface SidebarProps {
  t: Dictionary;
  workspacePath: string;
  collections: CollectionFile[];
  history: HistoryEntry[];
  historySecrets: EnvVariable[];
  activeRequestId: string;
  isUnsaved: (requestId: string) => boolean;
  onCreateCollection: (name: string) => void;
  onCreateRequest: (collectionId: string) => void;
  onTrashCollection: (fileName: string) => void;
  onExportCollection: (collectionId: string) => void;
  onOpenImport: () => void;
  onOpenRequest: (collection: CollectionFile, request: HttpRequestSpec) => void;
  onOpenHistory: (request: HttpRequestSpec) => void;
  onClearHistory: () => void;
  onChooseWorkspace: () => void;
}

type Tab = "collections" | "history";

const tabClass = (on: boolean) =>
  `flex flex-1 items-center justify-center gap-1.5 rounded-md py-1.5 text-xs font-medium ${
    on ? "bg-slate-800 text-slate-100" : "text-slate-400 hover:text-slate-200"
  }`;

export function Sidebar(props: SidebarProps) {
  const { t } = props;
  const [tab, setTab] = useState<Tab>("collections");
  const [collapsed, setCollapsed] = useState<Record<string, boolean>>({});
  const [adding, setAdding] = useState(false);

  const confirmTrash = (fileName: string) => {
    if (window.confirm(`${t.deleteConfirm}\n(${fileName})`)) props.onTrashCollection(fileName);
  };

  return (
    <aside className="flex h-full w-[17rem] shrink-0 flex-col border-r border-slate-800 bg-slate-950 select-none">
      <div className="flex gap-1 p-2">
        <button type="button" onClick={() => setTab("collections")} className={tabClass(tab === "collections")}>
          <Folder size={13} />
          {t.collections}
        </button>
        <button type="button" onClick={() => setTab("history")} className={tabClass(tab === "history")}>
          <Clock size={13} />
          {t.history}
        </button>
      </div>
      <div className="flex gap-1 px-3 pb-2">
        <button
          type="button"
          onClick={props.onOpenImport}
          className="flex flex-1 items-center justify-center gap-1.5 rounded-md border border-slate-800 py-1 text-xs text-slate-300 hover:bg-slate-800"
        >
          <Import size={13} />
          {t.importSpec}
        </button>
        <button
          type="button"
          title={t.newCollection}
          onClick={() => setAdding((on) => !on)}
          className="rounded-md border border-slate-800 px-2 text-slate-300 hover:bg-slate-800"
        >
          <Plus size={14} />
        </button>
      </div>
      {adding && (
        <NewCollectionField
          t={t}
          onCreate={(name) => {
            props.onCreateCollection(name);
            setAdding(false);
          }}
        />
      )}
      <div className="min-h-0 flex-1 overflow-y-auto px-3 pb-2">
        {tab === "collections" ? (
          <div className="flex flex-col gap-2">
            {props.collections.map((collection) => (
              <CollectionCard
                key={collection.id}
                t={t}
                collection={collection}
                expanded={!collapsed[collection.id]}
                activeRequestId={props.activeRequestId}
                isUnsaved={props.isUnsaved}
                onToggle={() => setCollapsed((c) => ({ ...c, [collection.id]: !c[collection.id] }))}
                onNewRequest={() => props.onCreateRequest(collection.id)}
                onExport={() => props.onExportCollection(collection.id)}
                onTrash={() => confirmTrash(collection.fileName)}
                onOpenRequest={(request) => props.onOpenRequest(collection, request)}
              />
            ))}
          </div>
        ) : (
          <HistoryList
            t={t}
            history={props.history}
            secrets={props.historySecrets}
            onClear={props.onClearHistory}
            onOpen={props.onOpenHistory}
          />
        )}
      </div>
      <button
        type="button"
        title={props.workspacePath}
        onClick={props.onChooseWorkspace}
        className="flex flex-col gap-0.5 border-t border-slate-800 px-3 py-2 text-left hover:bg-slate-900"
      >
        <span className="flex items-center gap-1.5 text-xs text-slate-300">
          <Folder size={13} />
          {t.workspaceDir}
        </span>
        <span data-testid="workspace-path" className="truncate font-mono text-[10px] text-slate-500">
          {props.workspacePath}
        </span>
      </button>
    </aside>
  );
}
