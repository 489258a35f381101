import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { MethodSelect } from "./MethodSelect";

const METHODS = ["GET", "POST", "ANY"];

const options = () => screen.getAllByRole("option").map((option) => option.textContent);

describe("MethodSelect", () => {
  afterEach(cleanup);

  it.each([
    ["a listed method", "POST", ["GET", "POST", "ANY"]],
    ["a method the list lacks, shown first", "PROPFIND", ["PROPFIND", "GET", "POST", "ANY"]],
  ])("offers the list for %s", (_, value, expected) => {
    render(<MethodSelect methods={METHODS} value={value} label="Method" onChange={() => {}} />);
    expect(options()).toEqual(expected);
    expect(screen.getByLabelText<HTMLSelectElement>("Method").value).toBe(value);
  });

  it("hands the picked method on", () => {
    const onChange = vi.fn();
    render(<MethodSelect methods={METHODS} value="GET" label="Method" onChange={onChange} />);
    fireEvent.change(screen.getByLabelText("Method"), { target: { value: "ANY" } });
    expect(onChange).toHaveBeenCalledWith("ANY");
  });
});
