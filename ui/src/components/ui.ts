// Class sets shared by the editors and the inspector.
export const FIELD =
  "h-7 min-w-0 rounded-md border border-slate-800 bg-slate-950 px-2 text-xs text-slate-200 placeholder:text-slate-600 focus:border-indigo-500 focus:outline-none";
export const AREA =
  "w-full rounded-md border border-slate-800 bg-slate-950 p-2 font-mono text-xs text-slate-200 placeholder:text-slate-600 focus:border-indigo-500 focus:outline-none";
export const BUTTON =
  "flex h-7 shrink-0 items-center gap-1.5 rounded-md border border-slate-800 px-2 text-xs text-slate-300 hover:bg-slate-800 hover:text-slate-100 disabled:opacity-50";
export const TOGGLE = (on: boolean) =>
  `h-7 rounded-md px-2.5 text-xs font-medium ${on ? "bg-indigo-600 text-white" : "border border-slate-800 text-slate-400 hover:bg-slate-800 hover:text-slate-100"}`;
