// A React root in the test document for every test of a file: mounted afresh before each
// test, unmounted and removed after it, with React's act() environment on.
import { act, type ReactNode } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach } from "vitest";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

export interface TestRoot {
  /** The element the root renders into. */
  host(): HTMLDivElement;
  /** Renders `node`, letting its effects and settled promises run. */
  render(node: ReactNode): Promise<void>;
}

export function rootForEachTest(): TestRoot {
  let host: HTMLDivElement;
  let root: Root;
  beforeEach(() => {
    host = document.createElement("div");
    document.body.append(host);
    root = createRoot(host);
  });
  afterEach(() => {
    act(() => root.unmount());
    host.remove();
  });
  return {
    host: () => host,
    render: (node) => act(async () => root.render(node)),
  };
}
