import { Plus, Trash2 } from "lucide-react";
import { BUTTON } from "../../ui";

export const RemoveRowButton = ({ label, onClick }: { label: string; onClick: () => void }) => (
  <button type="button" aria-label={label} title={label} onClick={onClick} className="text-slate-500 hover:text-rose-400">
    <Trash2 size={14} />
  </button>
);

export const AddRowButton = ({ label, onClick }: { label: string; onClick: () => void }) => (
  <button type="button" className={`${BUTTON} self-start`} onClick={onClick}>
    <Plus size={13} />
    {label}
  </button>
);
