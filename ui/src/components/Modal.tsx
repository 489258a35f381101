import { X } from "lucide-react";
import type { ReactNode } from "react";

interface ModalProps {
  title: string;
  closeLabel: string;
  onClose: () => void;
  children?: ReactNode;
}

// A dialog drawn over a full-window backdrop.
export function Modal({ title, closeLabel, onClose, children }: ModalProps) {
  return (
    <div className="fixed inset-0 z-40 flex items-center justify-center">
      <div className="kv-backdrop" onClick={onClose} />
      <div
        role="dialog"
        aria-label={title}
        className="relative flex max-h-[85vh] w-[36rem] flex-col rounded-xl border border-slate-700 bg-slate-900 shadow-2xl"
      >
        <div className="flex items-center justify-between border-b border-slate-800 px-4 py-3">
          <h2 className="text-sm font-semibold text-slate-100">{title}</h2>
          <button type="button" title={closeLabel} onClick={onClose} className="text-slate-400 hover:text-slate-100">
            <X size={16} />
          </button>
        </div>
        <div className="overflow-auto p-4 text-sm text-slate-300">{children}</div>
      </div>
    </div>
  );
}
