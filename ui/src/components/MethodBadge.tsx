import { methodClass } from "../lib/format";

export function MethodBadge({ method }: { method: string }) {
  return (
    <span className={`w-12 shrink-0 rounded border px-1 text-center font-mono text-[10px] font-semibold ${methodClass(method)}`}>
      {method.toUpperCase()}
    </span>
  );
}
