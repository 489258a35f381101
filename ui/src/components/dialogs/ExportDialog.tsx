import { Check, Copy, Download, FileText, ShieldCheck } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { exportCollectionSpec } from "../../api/commands";
import { errorText } from "../../api/errorText";
import { saveTextFile } from "../../api/files";
import type { Dictionary } from "../../i18n";
import { copyText } from "../../lib/clipboard";
import type { CollectionFile, ExportFormat, ExportSpecResult } from "../../types";
import { Modal } from "../Modal";
import { BUTTON, FIELD, TOGGLE } from "../ui";
import { useTimedMark } from "../useTimedMark";
import { formatText } from "../../i18n/format";
import { failureText } from "../../store/texts";
import { FailureNote } from "../Filled";

// How long the copy button shows its copied mark.
const COPIED_MS = 1600;

interface ExportDialogProps {
  t: Dictionary;
  collections: CollectionFile[];
  collectionId: string;
  notify: (text: string) => void;
  onClose: () => void;
}

export function ExportDialog({ t, collections, collectionId, notify, onClose }: ExportDialogProps) {
  const [selectedId, setSelectedId] = useState(
    () => collections.find((c) => c.id === collectionId)?.id ?? collections[0]?.id ?? "",
  );
  const [format, setFormat] = useState<ExportFormat>("markdown");
  const [mask, setMask] = useState(true);
  const [result, setResult] = useState<ExportSpecResult | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [generating, setGenerating] = useState(false);
  const [copied, markCopied] = useTimedMark<true>(COPIED_MS);
  // Only the answer to the latest choice is shown, and none after the dialog closed.
  const latest = useRef(0);
  const formats: Array<[ExportFormat, string]> = [
    ["markdown", t.exportFormatMarkdown],
    ["postman_v21", t.exportFormatPostman],
    ["open_api30", t.exportFormatOpenApi],
  ];

  useEffect(() => {
    if (selectedId === "") return;
    const call = ++latest.current;
    setError(null);
    setGenerating(true);
    const shown = collections.find((c) => c.id === selectedId);
    exportCollectionSpec(selectedId, format, mask, shown).then(
      (answer) => {
        if (call !== latest.current) return;
        setResult(answer);
        setGenerating(false);
      },
      (failure) => {
        if (call !== latest.current) return;
        setError(errorText(failure));
        setGenerating(false);
      },
    );
    // The collections list is read when the choice changes, not watched.
  }, [selectedId, format, mask]);
  useEffect(() => () => void (latest.current += 1), []);

  // Copy and save act only on the answer to the choice shown: never on an earlier one (perhaps
  // unmasked) while the next is generating or after it failed.
  const current = generating || error !== null ? null : result;

  const save = async () => {
    if (!current) return;
    try {
      const path = await saveTextFile(current.suggestedFilename, current.content);
      if (path !== null) notify(formatText(t.labelled, { label: t.exportSaved, value: path }));
    } catch (failure) {
      notify(failureText(t, failure));
    }
  };

  return (
    <Modal
      title={t.exportTitle}
      closeLabel={t.close}
      onClose={onClose}
      size="max-w-[48rem] max-h-[85vh]"
      icon={<FileText size={16} className="text-indigo-400" />}
      footer={
        <>
          <button type="button" className={BUTTON} onClick={onClose}>
            {t.close}
          </button>
          <button
            type="button"
            className={BUTTON}
            disabled={!current}
            onClick={() => current && copyText(current.content).then(() => markCopied(true), (f) => notify(failureText(t, f)))}
          >
            {copied ? <Check size={13} className="text-emerald-400" /> : <Copy size={13} />}
            {copied ? t.copied : t.exportCopy}
          </button>
          <button type="button" className={TOGGLE(true)} disabled={!current} onClick={() => void save()} data-testid="export-save">
            <Download size={13} className="inline" /> {t.exportSaveFile}
          </button>
        </>
      }
    >
      <div className="flex flex-col gap-3">
        <div className="flex flex-wrap items-center gap-2">
          <select className={`${FIELD} min-w-48`} value={selectedId} onChange={(e) => setSelectedId(e.target.value)} data-testid="export-collection">
            {collections.map((c) => (
              <option key={c.id} value={c.id}>{`${c.name} (${c.requests.length})`}</option>
            ))}
          </select>
          {formats.map(([id, label]) => (
            <button key={id} type="button" className={TOGGLE(format === id)} onClick={() => setFormat(id)} data-format={id}>
              {label}
            </button>
          ))}
        </div>
        <div className="flex items-center gap-3 text-xs">
          <label className="flex items-center gap-1.5 text-slate-300">
            <input type="checkbox" checked={mask} onChange={(e) => setMask(e.target.checked)} data-testid="export-mask" />
            <ShieldCheck size={13} className="text-emerald-400" />
            {t.exportMaskSecrets}
          </label>
          {current ? <span className="truncate font-mono text-slate-500" data-testid="export-filename">{current.suggestedFilename}</span> : null}
        </div>
        {generating ? (
          <p className="text-xs text-slate-400">{t.exportGenerating}</p>
        ) : error !== null ? (
          <FailureNote t={t} text={error} className="text-xs text-rose-400" testId="dialog-error" />
        ) : result ? (
          <pre
            className="overflow-auto rounded-md bg-slate-950 p-3 font-mono text-xs break-all whitespace-pre-wrap text-slate-200"
            translate="no"
            data-testid="export-content"
          >
            {result.content}
          </pre>
        ) : null}
      </div>
    </Modal>
  );
}
