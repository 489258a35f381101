import { ChevronDown, ChevronRight, File as FileIcon, Plus, Trash2 } from "lucide-react";
import type { Dictionary } from "../../i18n";
import type { CollectionFile, HttpRequestSpec } from "../../types";
import { MethodBadge } from "../MethodBadge";
import { UnsavedMark } from "../UnsavedMark";

interface CollectionCardProps {
  t: Dictionary;
  collection: CollectionFile;
  expanded: boolean;
  activeRequestId: string;
  isUnsaved: (requestId: string) => boolean;
  onToggle: () => void;
  onNewRequest: () => void;
  onExport: () => void;
  onTrash: () => void;
  onOpenRequest: (request: HttpRequestSpec) => void;
}

const action = "rounded p-1 text-slate-500 hover:bg-slate-800 hover:text-slate-100";

export function CollectionCard(props: CollectionCardProps) {
  const { t, collection, expanded } = props;
  const Chevron = expanded ? ChevronDown : ChevronRight;
  return (
    <div data-testid="collection-card" data-file={collection.fileName} className="rounded-lg border border-slate-800 bg-slate-900">
      <div className="group flex items-center gap-1 px-2 py-1.5">
        <button
          type="button"
          aria-expanded={expanded}
          onClick={props.onToggle}
          className="flex min-w-0 flex-1 items-center gap-1 text-left text-xs font-semibold text-slate-200"
        >
          <Chevron size={14} className="shrink-0 text-slate-500" />
          <span className="truncate">{collection.name}</span>
        </button>
        <div className="hidden items-center group-hover:flex">
          <button type="button" title={t.newRequest} onClick={props.onNewRequest} className={action}>
            <Plus size={13} />
          </button>
          <button type="button" title={t.exportCollection} onClick={props.onExport} className={action}>
            <FileIcon size={13} />
          </button>
          <button type="button" title={t.trashCollection} onClick={props.onTrash} className={`${action} hover:text-rose-400`}>
            <Trash2 size={13} />
          </button>
        </div>
      </div>
      {expanded && (
        <ul className="border-t border-slate-800 py-1">
          {collection.requests.map((request) => (
            <li key={request.id}>
              <button
                type="button"
                data-active={request.id === props.activeRequestId}
                onClick={() => props.onOpenRequest(request)}
                className={`flex w-full items-center gap-2 px-2 py-1 text-left text-xs ${
                  request.id === props.activeRequestId
                    ? "bg-indigo-950 text-indigo-200"
                    : "text-slate-300 hover:bg-slate-800"
                }`}
              >
                <MethodBadge method={request.method} />
                <span className="truncate">{request.name}</span>
                {props.isUnsaved(request.id) && <UnsavedMark t={t} />}
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
