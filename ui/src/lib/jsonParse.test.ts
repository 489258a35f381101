import { describe, expect, it } from "vitest";
import { parseJsonSteps } from "./jsonParse";
import { drain } from "./slices";

const parse = (text: string) => drain(parseJsonSteps(text));

describe("parseJsonSteps", () => {
  it.each([
    '{"a":[1,-2.5e3,{"b":null}],"c":{},"d":[],"e":"x\\u00e9\\n","a":true}',
    " [ true , false , null , \"\" ] ",
    '"just"',
    "0",
    '{"__proto__":{"x":1},"1":2,"b":3}',
    "[[[[[]]]]]",
  ])("reads %s as JSON.parse does", (text) => {
    const got = parse(text);
    expect(got).toEqual(JSON.parse(text));
    expect(JSON.stringify(got)).toBe(JSON.stringify(JSON.parse(text)));
  });

  it.each(["", "{", "[1,]", '{"a" 1}', "01", "-", "tru", "[1] x", '"\\x"', "[1}"])("rejects %j", (text) => {
    expect(parse(text)).toBeNull();
  });

  it("yields on a large text and still gives the whole value", () => {
    const text = JSON.stringify(Array.from({ length: 10000 }, (_, i) => ({ i })));
    const steps = parseJsonSteps(text);
    let yields = 0;
    let next = steps.next();
    while (!next.done) {
      yields += 1;
      next = steps.next();
    }
    expect(yields).toBeGreaterThan(5);
    expect(next.value).toEqual(JSON.parse(text));
  });
});
