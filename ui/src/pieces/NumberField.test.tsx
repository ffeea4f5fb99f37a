// @vitest-environment happy-dom
import { act, useState } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it } from "vitest";
import { FieldsReset } from "./FieldsReset";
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
  return { input: render(<Parent />).querySelector("input")!, sent };
}

/** Renders `element` into a fresh element of the page, removed after the test. */
function render(element: JSX.Element): HTMLElement {
  const host = document.createElement("div");
  document.body.append(host);
  const root = createRoot(host);
  act(() => root.render(element));
  cleanup = () => {
    act(() => root.unmount());
    host.remove();
  };
  return host;
}

function type(input: HTMLInputElement, text: string) {
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
  act(() => {
    setter.call(input, text);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

/** A number field under a screen that resets its fields: `reset` replaces the value from
 *  outside the field (New, a strategy opened), counting a reset. */
function mountUnderResets(initial: number, rule: { integer?: "u32"; min?: number }) {
  let reset: (n: number) => void = () => {};
  function Parent() {
    const [n, setN] = useState(initial);
    const [resets, setResets] = useState(0);
    reset = (next) => {
      setN(next);
      setResets((r) => r + 1);
    };
    return (
      <FieldsReset.Provider value={resets}>
        <NumberField value={n} onChange={setN} {...rule} />
      </FieldsReset.Provider>
    );
  }
  const { input } = mount(null, () => <Parent />);
  return { input, reset: (n: number) => act(() => reset(n)) };
}

describe("the number fields", () => {
  it("keeps a half-typed number that already reads as the value", () => {
    const { input, sent } = mount(0, (v, on) => <NumberField value={v} onChange={on} />);
    type(input, "1.");
    expect(sent).toEqual([1]);
    expect(input.value).toBe("1.");
  });

  it("shows the rounded and raised value in place of a text that reads otherwise", () => {
    const { input, sent } = mount(5, (v, on) => <NumberField value={v} onChange={on} integer="u32" min={1} />);
    type(input, "2.6");
    expect(sent).toEqual([3]);
    expect(input.value).toBe("3");
    type(input, "0");
    expect(sent).toEqual([3, 1]);
    expect(input.value).toBe("1");
  });

  it("sends nothing for a text that is no number, and keeps it", () => {
    const { input, sent } = mount(5, (v, on) => <NumberField value={v} onChange={on} integer="u32" min={1} />);
    type(input, "abc");
    type(input, "");
    expect(sent).toEqual([]);
    expect(input.value).toBe("");
  });

  it("sends nothing for a whole number past its type, keeps it marked, and sends the largest one", () => {
    const { input, sent } = mount(5, (v, on) => <NumberField value={v} onChange={on} integer="u32" min={1} />);
    type(input, "5000000000");
    expect(sent).toEqual([]);
    expect(input.value).toBe("5000000000");
    expect(input.getAttribute("aria-invalid")).toBe("true");
    type(input, "4294967295");
    expect(sent).toEqual([4_294_967_295]);
    expect(input.hasAttribute("aria-invalid")).toBe(false);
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

  it("marks a text that is no number, shows the value after a reset though it is the same, and clears the mark", () => {
    const { input, reset } = mountUnderResets(100_000, { min: 0 });
    type(input, "abc");
    expect(input.value).toBe("abc");
    expect(input.getAttribute("aria-invalid")).toBe("true");
    reset(100_000);
    expect(input.value).toBe("100000");
    expect(input.hasAttribute("aria-invalid")).toBe(false);
  });

  it("keeps and marks a number below the minimum while the value stays, until a reset", () => {
    const { input, reset } = mountUnderResets(1, { integer: "u32", min: 1 });
    type(input, "0");
    expect(input.value).toBe("0");
    expect(input.getAttribute("aria-invalid")).toBe("true");
    type(input, "3");
    type(input, "3.");
    expect(input.value).toBe("3.");
    expect(input.hasAttribute("aria-invalid")).toBe(false);
    // A reset to a value the text already reads as leaves the text as typed.
    reset(3);
    expect(input.value).toBe("3.");
    reset(1);
    expect(input.value).toBe("1");
  });

  it("leaves a field's text alone when another field is edited", () => {
    function Parent() {
      const [record, setRecord] = useState({ a: 1, b: 2 });
      return (
        <FieldsReset.Provider value={0}>
          <NumberField value={record.a} onChange={(a) => setRecord((r) => ({ ...r, a }))} />
          <NumberField value={record.b} onChange={(b) => setRecord((r) => ({ ...r, b }))} />
        </FieldsReset.Provider>
      );
    }
    const [a, b] = render(<Parent />).querySelectorAll("input");
    type(a, "abc");
    type(b, "7");
    expect([a.value, a.getAttribute("aria-invalid"), b.value]).toEqual(["abc", "true", "7"]);
  });
});
