// The build's check of its own output: exactly the five files, the script and the
// stylesheet within their budgets. A larger script fails the build and its test.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
// @ts-expect-error: a plain Node script without type declarations
import { BUDGETS, check } from "../scripts/bundle.mjs";

let dir = "";
afterEach(() => rmSync(dir, { recursive: true, force: true }));

function dist(files: Record<string, string | Buffer>): string {
  dir = mkdtempSync(join(tmpdir(), "quandrel-dist-"));
  mkdirSync(join(dir, "assets"));
  for (const [name, body] of Object.entries(files)) writeFileSync(join(dir, name), body);
  return dir;
}

const FIVE = {
  "index.html": "<!doctype html>",
  "assets/index-AbC_1-x.js": "console.log(1)",
  "assets/index-AbC_1-x.css": "a{}",
  "assets/source-sans-3-latin-Zz9.woff2": "f",
  "assets/jetbrains-mono-latin-Zz9.woff2": "g",
};

// Bytes that brotli cannot shrink, so the compressed budget is reached too.
function noise(n: number): Buffer {
  const b = Buffer.alloc(n);
  let x = 2463534242;
  for (let i = 0; i < n; i++) {
    x ^= x << 13;
    x ^= x >>> 17;
    x ^= x << 5;
    b[i] = x & 0xff;
  }
  return b;
}

describe("the interface build's check", () => {
  it("passes exactly the five files within budget and prints each", () => {
    const { rows, problems } = check(dist(FIVE));
    expect(problems).toEqual([]);
    expect(rows.map((r: { kind: string }) => r.kind)).toEqual(["page", "script", "stylesheet", "font", "font"]);
  });

  it.each([
    ["a script over its size", { "assets/index-AbC_1-x.js": "x".repeat(BUDGETS.script.bytes + 1) }, /over the script budget/],
    ["a script over its compressed size", { "assets/index-AbC_1-x.js": noise(BUDGETS.script.brotli + 100) }, /compresses to/],
    ["a stylesheet over its size", { "assets/index-AbC_1-x.css": "a".repeat(BUDGETS.stylesheet.bytes + 1) }, /over the stylesheet budget/],
    ["a sixth file", { "assets/extra.svg": "<svg/>" }, /unexpected files: assets\/extra\.svg/],
  ])("refuses %s", (_, change, message) => {
    const { problems } = check(dist({ ...FIVE, ...change }));
    expect(problems.join("\n")).toMatch(message);
  });

  it("refuses a build without its script", () => {
    const { "assets/index-AbC_1-x.js": _, ...rest } = FIVE;
    expect(check(dist(rest)).problems.join("\n")).toMatch(/expected one script/);
  });
});
