import { useState } from "react";
import type { Dictionary } from "../../i18n";

export function NewCollectionField({ t, onCreate }: { t: Dictionary; onCreate: (name: string) => void }) {
  const [text, setText] = useState("");
  const submit = () => {
    if (text.trim() === "") return;
    onCreate(text.trim());
    setText("");
  };
  return (
    <div className="flex gap-1 px-3 pb-2">
      <input
        autoFocus
        value={text}
        placeholder={t.newCollection}
        onChange={(e) => setText(e.target.value)}
        onKeyDown={(e) => e.key === "Enter" && submit()}
        className="min-w-0 flex-1 rounded-md border border-slate-700 bg-slate-950 px-2 py-1 text-xs text-slate-100 outline-none focus:border-indigo-500"
      />
      <button
        type="button"
        onClick={submit}
        className="rounded-md bg-indigo-600 px-2 text-xs font-medium text-white hover:bg-indigo-500"
      >
        {t.confirm}
      </button>
    </div>
  );
}
