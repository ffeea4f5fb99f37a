// The interface build's output, checked: exactly the five files the program embeds (the
// page, one script, one stylesheet, the two latin fonts), their sizes printed, and the
// script and stylesheet held to their budgets. Exits non-zero on any breach, so neither a
// build nor its test can go on with a partial or oversized interface.
//
//   node scripts/bundle.mjs <dist folder>
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative } from "node:path";
import { brotliCompressSync, constants } from "node:zlib";

export const BUDGETS = {
  script: { bytes: 257_943, brotli: 75_446 },
  stylesheet: { bytes: 10_308 },
};

const KINDS = [
  ["page", /^index\.html$/],
  ["script", /^assets\/index-[\w-]+\.js$/],
  ["stylesheet", /^assets\/index-[\w-]+\.css$/],
  ["font", /^assets\/source-sans-3-latin-[\w-]+\.woff2$/],
  ["font", /^assets\/jetbrains-mono-latin-[\w-]+\.woff2$/],
];

function files(dir, top = dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? files(join(dir, e.name), top) : [relative(top, join(dir, e.name))],
  );
}

export function check(dist) {
  const found = files(dist).sort();
  const problems = [];
  const rows = [];
  for (const [kind, pattern] of KINDS) {
    const matches = found.filter((f) => pattern.test(f));
    if (matches.length !== 1) {
      problems.push(`expected one ${kind} matching ${pattern}, found ${matches.length}`);
      continue;
    }
    const path = matches[0];
    const bytes = readFileSync(join(dist, path));
    const brotli = brotliCompressSync(bytes, {
      params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length },
    }).length;
    rows.push({ path, kind, bytes: statSync(join(dist, path)).size, brotli });
    const budget = BUDGETS[kind];
    if (budget && bytes.length > budget.bytes) {
      problems.push(`${path} is ${bytes.length} bytes, over the ${kind} budget of ${budget.bytes}`);
    }
    if (budget?.brotli && brotli > budget.brotli) {
      problems.push(`${path} compresses to ${brotli} bytes, over the budget of ${budget.brotli}`);
    }
  }
  const extra = found.filter((f) => !KINDS.some(([, p]) => p.test(f)));
  if (extra.length > 0) problems.push(`unexpected files: ${extra.join(", ")}`);
  return { rows, problems };
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const dist = process.argv[2];
  if (!dist) {
    console.error("usage: node scripts/bundle.mjs <dist folder>");
    process.exit(2);
  }
  const { rows, problems } = check(dist);
  for (const r of rows) {
    console.log(`${r.path.padEnd(48)} ${String(r.bytes).padStart(8)} bytes ${String(r.brotli).padStart(8)} brotli`);
  }
  for (const p of problems) console.error(`interface build: ${p}`);
  process.exit(problems.length === 0 ? 0 : 1);
}
