// The interface's layers, checked on the sources: lib is plain TypeScript that imports
// nothing but lib; pieces import lib; a screen imports pieces, lib and its own folder, never
// another screen; only the shell puts screens together. And nothing in the page renders
// text as HTML or keeps anything in web storage.
import { readFileSync, readdirSync } from "node:fs";
import { join, relative } from "node:path";
import { describe, expect, it } from "vitest";

const SRC = join(__dirname, "..", "src");
const SCREENS = ["strategies", "backtests", "sweeps", "data", "settings"];

function sources(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? sources(join(dir, e.name)) : /\.(ts|tsx)$/.test(e.name) ? [join(dir, e.name)] : [],
  );
}

const files = sources(SRC).map((path) => ({
  path: relative(SRC, path),
  text: readFileSync(path, "utf8"),
}));

function layerOf(path: string): string {
  return path.split("/")[0];
}

function imports(text: string): string[] {
  return [...text.matchAll(/(?:import|export)[^'"]*?from\s*["']([^"']+)["']|import\s*["']([^"']+)["']/g)].map(
    (m) => m[1] ?? m[2],
  );
}

/** The layer an import reaches from `path`: a folder of src/, or the package's name. */
function target(path: string, spec: string): string {
  if (!spec.startsWith(".")) return `package:${spec.startsWith("@") ? spec : spec.split("/")[0]}`;
  const resolved = join(path, "..", spec);
  if (resolved.startsWith("..")) return "outside";
  return resolved.includes("/") ? layerOf(resolved) : resolved;
}

const ALLOWED: Record<string, (to: string, from: string) => boolean> = {
  lib: (to) => to === "lib",
  pieces: (to) => to === "lib" || to === "pieces" || to === "package:react",
  screen: (to, from) =>
    to === "lib" || to === "pieces" || to === from || to === "package:react",
  shell: (to) => to !== "outside",
};

describe("the interface's layers", () => {
  it("found the sources", () => expect(files.length).toBeGreaterThan(20));

  it("import only from the layers below them", () => {
    const broken: string[] = [];
    for (const { path, text } of files) {
      if (path.endsWith(".test.ts") || path.endsWith(".test.tsx")) continue;
      const from = layerOf(path);
      const rule = SCREENS.includes(from) ? ALLOWED.screen : ALLOWED[from];
      if (!rule) {
        broken.push(`${path}: not in a layer`);
        continue;
      }
      for (const spec of imports(text)) {
        if (spec.endsWith(".css") && from !== "lib") continue;
        const to = target(path, spec);
        if (!rule(to, from)) broken.push(`${path} imports ${spec}`);
      }
    }
    expect(broken).toEqual([]);
  });

  it("render text only as text and store nothing in the web view", () => {
    const forbidden = /dangerouslySetInnerHTML|innerHTML|outerHTML|insertAdjacentHTML|document\.write|localStorage|sessionStorage|indexedDB|document\.cookie/;
    expect(files.filter((f) => forbidden.test(f.text)).map((f) => f.path)).toEqual([]);
  });
});
