import { X } from "lucide-react";
import type { ReactNode } from "react";

interface ModalProps {
  title: string;
  closeLabel: string;
  onClose: () => void;
  children?: ReactNode;
  // Tailwind width and height bounds of the panel.
  size?: string;
  icon?: ReactNode;
  headerExtra?: ReactNode;
  footer?: ReactNode;
  // A dialog whose content grows (rows added) keeps its top edge still instead of re-centring.
  anchorTop?: boolean;
}

// A dialog drawn over a full-window backdrop.
export function Modal(props: ModalProps) {
  const { title, closeLabel, onClose, children, size = "w-[36rem] max-h-[85vh]", icon, headerExtra, footer, anchorTop = false } = props;
  return (
    <div className={`fixed inset-0 z-40 flex justify-center p-4 ${anchorTop ? "items-start pt-[8vh]" : "items-center"}`}>
      <div className="kv-backdrop" onClick={onClose} />
      <div
        role="dialog"
        aria-label={title}
        className={`relative flex w-full flex-col rounded-xl border border-slate-700 bg-slate-900 shadow-2xl ${size}`}
      >
        <div className="flex items-center gap-2 border-b border-slate-800 px-4 py-3">
          {icon}
          <h2 className="flex-1 text-sm font-semibold text-slate-100">{title}</h2>
          {headerExtra}
          <button type="button" title={closeLabel} onClick={onClose} className="text-slate-400 hover:text-slate-100">
            <X size={16} />
          </button>
        </div>
        <div className="min-h-0 flex-1 overflow-auto p-4 text-sm text-slate-300">{children}</div>
        {footer ? <div className="flex justify-end gap-2 border-t border-slate-800 px-4 py-3">{footer}</div> : null}
      </div>
    </div>
  );
}
