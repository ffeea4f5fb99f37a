// The build's check of its own output: exactly the five files, the script and the
// stylesheet within their budgets. A larger script fails the build and its test; a larger
// stylesheet also names the CSS files that grew since the recorded shares.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
// @ts-expect-error: a plain Node script without type declarations
import { BUDGETS, check, report, stylesheetShares } from "../scripts/bundle.mjs";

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

describe("the stylesheet's shares", () => {
  const recorded = { "src/theme.css": 5_338, "src/backtests/backtests.css": 735, "src/old/old.css": 90 };
  const shares = { "src/theme.css": 5_460, "src/backtests/backtests.css": 735, "src/sweeps/sweeps.css": 4_300 };
  const big = { "assets/index-AbC_1-x.css": "a".repeat(BUDGETS.stylesheet.bytes + 152) };

  it("name, on a stylesheet over its budget, each file that grew and by how much, the most first", () => {
    const { problems } = check(dist({ ...FIVE, ...big }), { shares, recorded });
    expect(problems).toEqual([
      "assets/index-AbC_1-x.css is 10,460 B, 152 B over the stylesheet budget of 10,308 B; grown since " +
        "scripts/stylesheet-shares.json: src/sweeps/sweeps.css +4,300 B (new), src/theme.css +122 B",
    ]);
  });

  it("say so when no file grew", () => {
    const { problems } = check(dist({ ...FIVE, ...big }), { shares: recorded, recorded });
    expect(problems.join("\n")).toMatch(/; no CSS file under src\/ grew since/);
  });

  it("are printed under the stylesheet with their change against the record", () => {
    const { rows } = check(dist(FIVE));
    const lines: string[] = report(rows, shares, recorded).split("\n");
    const stylesheet = lines.findIndex((l) => l.startsWith("assets/index-AbC_1-x.css"));
    expect(lines.slice(stylesheet + 1, stylesheet + 5).map((l) => l.trim().split(/\s+/))).toEqual([
      ["src/backtests/backtests.css", "735", "bytes"],
      ["src/old/old.css", "0", "bytes", "removed"],
      ["src/sweeps/sweeps.css", "4300", "bytes", "new"],
      ["src/theme.css", "5460", "bytes", "+122", "B"],
    ]);
  });

  it("are each CSS file under src/ minified on its own", () => {
    const ui = mkdtempSync(join(tmpdir(), "quandrel-ui-"));
    try {
      mkdirSync(join(ui, "src", "sweeps"), { recursive: true });
      writeFileSync(join(ui, "src", "theme.css"), "/* the theme */\n.a {\n  color: red;\n}\n");
      writeFileSync(join(ui, "src", "sweeps", "sweeps.css"), ".b { margin: 0px }");
      writeFileSync(join(ui, "src", "sweeps", "Sweeps.tsx"), "export {};");
      expect(stylesheetShares(ui)).toEqual({ "src/sweeps/sweeps.css": ".b{margin:0}\n".length, "src/theme.css": ".a{color:red}\n".length });
    } finally {
      rmSync(ui, { recursive: true, force: true });
    }
  });
});
