export function Toast({ text }: { text: string | null }) {
  if (text === null) return null;
  return (
    <div
      role="status"
      data-testid="toast"
      className="fixed right-4 bottom-4 z-50 max-w-sm rounded-lg border border-slate-700 bg-slate-900 px-4 py-2 text-sm text-slate-100 shadow-lg"
    >
      {text}
    </div>
  );
}
