import { describe, expect, it } from "vitest";
import { createRunCancel } from "./runCancel";

describe("run cancel", () => {
  it.each([
    { name: "a click before the id is kept and sent when the id arrives", steps: ["ask", "id:r1"], sent: ["r1"] },
    { name: "a click after the id is sent at once", steps: ["id:r1", "ask"], sent: ["r1"] },
    { name: "a double click sends once", steps: ["ask", "ask", "id:r1", "ask"], sent: ["r1"] },
    { name: "the first id is the run's", steps: ["id:r1", "id:r2", "ask"], sent: ["r1"] },
    { name: "an empty id is no id", steps: ["ask", "id:", "id:r3"], sent: ["r3"] },
    { name: "no click sends nothing", steps: ["id:r1"], sent: [] },
    { name: "no id sends nothing, not even an empty one", steps: ["ask", "ask"], sent: [] },
  ])("$name", ({ steps, sent }) => {
    const calls: string[] = [];
    const cancel = createRunCancel((runId) => calls.push(runId));
    for (const step of steps) {
      if (step === "ask") cancel.ask();
      else cancel.learnId(step.slice("id:".length));
    }
    expect(calls).toEqual(sent);
  });
});
