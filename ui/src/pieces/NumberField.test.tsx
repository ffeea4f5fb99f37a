// @vitest-environment happy-dom
import { act, useState } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it } from "vitest";
import { NumberField } from "./NumberField";
import { OptionalNumberField } from "./OptionalNumberField";
import { OptionalTextField } from "./OptionalTextField";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let cleanup: (() => void) | undefined;
afterEach(() => cleanup?.());

/** Renders a field bound to a value held by a parent, as a screen holds it; returns the
 *  input and what the parent received. */
function mount<V>(initial: V, field: (value: V, onChange: (v: V) => void) => JSX.Element) {
  const sent: V[] = [];
  function Parent() {
    const [value, setValue] = useState(initial);
    return field(value, (v) => {
      sent.push(v);
      setValue(v);
    });
  }
  const host = document.createElement("div");
  document.body.append(host);
  const root = createRoot(host);
  act(() => root.render(<Parent />));
  cleanup = () => {
    act(() => root.unmount());
    host.remove();
  };
  return { input: host.querySelector("input")!, sent };
}

function type(input: HTMLInputElement, text: string) {
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
  act(() => {
    setter.call(input, text);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

describe("the number fields", () => {
  it("keeps a half-typed number that already reads as the value", () => {
    const { input, sent } = mount(0, (v, on) => <NumberField value={v} onChange={on} />);
    type(input, "1.");
    expect(sent).toEqual([1]);
    expect(input.value).toBe("1.");
  });

  it("shows the rounded and raised value in place of a text that reads otherwise", () => {
    const { input, sent } = mount(5, (v, on) => <NumberField value={v} onChange={on} integer min={1} />);
    type(input, "2.6");
    expect(sent).toEqual([3]);
    expect(input.value).toBe("3");
    type(input, "0");
    expect(sent).toEqual([3, 1]);
    expect(input.value).toBe("1");
  });

  it("sends nothing for a text that is no number, and keeps it", () => {
    const { input, sent } = mount(5, (v, on) => <NumberField value={v} onChange={on} integer min={1} />);
    type(input, "abc");
    type(input, "");
    expect(sent).toEqual([]);
    expect(input.value).toBe("");
  });

  it("sends null for a cleared optional field and shows its placeholder", () => {
    const { input, sent } = mount<number | null>(50, (v, on) => <OptionalNumberField value={v} onChange={on} />);
    expect(input.value).toBe("50");
    type(input, " ");
    expect(sent).toEqual([null]);
    expect(input.value).toBe(" ");
    expect(input.placeholder).toBe("off");
  });

  it("sends optional text as typed, and null when blank", () => {
    const { input, sent } = mount<string | null>(null, (v, on) => <OptionalTextField value={v} onChange={on} />);
    type(input, " 15:30 ");
    type(input, "  ");
    expect(sent).toEqual([" 15:30 ", null]);
    expect(input.value).toBe("");
  });
});
