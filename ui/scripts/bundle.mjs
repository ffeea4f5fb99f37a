// The interface build's output, checked: exactly the five files the program embeds (the
// page, one script, one stylesheet, the two latin fonts), their sizes printed, and the
// script and stylesheet held to their budgets. Exits non-zero on any breach, so neither a
// build nor its test can go on with a partial or oversized interface.
//
// The stylesheet is made of every CSS file under src/, and several screens add to it, so
// its row is followed by each file's share (the file minified on its own, as the build
// minifies the stylesheet) beside the share recorded in scripts/stylesheet-shares.json; a
// stylesheet over its budget names the files that grew since that record and by how much.
// `--record` writes the shares of the sources as they stand into that record.
//
//   node scripts/bundle.mjs [--record] <dist folder>
import { readdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join, relative } from "node:path";
import { fileURLToPath } from "node:url";
import { brotliCompressSync, constants } from "node:zlib";
import { transformSync } from "esbuild";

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

const UI = join(dirname(fileURLToPath(import.meta.url)), "..");
const RECORD = join(UI, "scripts", "stylesheet-shares.json");

const bytesText = (n) => `${n.toLocaleString("en-US")} B`;
const changeText = (n) => `${n < 0 ? "-" : "+"}${bytesText(Math.abs(n))}`;

function files(dir, top = dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? files(join(dir, e.name), top) : [relative(top, join(dir, e.name))],
  );
}

/** Each CSS file under `ui`/src with its share of the stylesheet, by its path under ui/. */
export function stylesheetShares(ui = UI) {
  const shares = {};
  for (const path of files(join(ui, "src")).filter((f) => f.endsWith(".css")).sort()) {
    const css = readFileSync(join(ui, "src", path), "utf8");
    shares[`src/${path}`] = transformSync(css, { loader: "css", minify: true }).code.length;
  }
  return shares;
}

/** The files whose share differs from the record (a new file from nothing, a removed one to
 *  nothing), the largest growth first: {path, bytes, change, news, gone}. */
export function sharesChanged(shares, recorded) {
  const paths = [...new Set([...Object.keys(shares), ...Object.keys(recorded)])];
  return paths
    .map((path) => {
      const bytes = shares[path] ?? 0;
      return { path, bytes, change: bytes - (recorded[path] ?? 0), news: !(path in recorded), gone: !(path in shares) };
    })
    .filter((s) => s.change !== 0 || s.news || s.gone)
    .sort((a, b) => b.change - a.change || a.path.localeCompare(b.path));
}

/** `shares` and `recorded` (path to bytes) are the stylesheet's sources now and as
 *  recorded; without them the stylesheet is checked without naming its sources. */
export function check(dist, { shares, recorded = {} } = {}) {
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
    rows.push({ path, kind, bytes: bytes.length, brotli });
    const budget = BUDGETS[kind];
    if (budget && bytes.length > budget.bytes) {
      let problem = `${path} is ${bytesText(bytes.length)}, ${bytesText(bytes.length - budget.bytes)} over the ${kind} budget of ${bytesText(budget.bytes)}`;
      if (kind === "stylesheet" && shares) {
        const grew = sharesChanged(shares, recorded).filter((s) => s.change > 0);
        problem += grew.length === 0
          ? "; no CSS file under src/ grew since scripts/stylesheet-shares.json"
          : `; grown since scripts/stylesheet-shares.json: ${grew
              .map((s) => `${s.path} ${changeText(s.change)}${s.news ? " (new)" : ""}`)
              .join(", ")}`;
      }
      problems.push(problem);
    }
    if (budget?.brotli && brotli > budget.brotli) {
      problems.push(`${path} compresses to ${bytesText(brotli)}, ${bytesText(brotli - budget.brotli)} over the budget of ${bytesText(budget.brotli)}`);
    }
  }
  const extra = found.filter((f) => !KINDS.some(([, p]) => p.test(f)));
  if (extra.length > 0) problems.push(`unexpected files: ${extra.join(", ")}`);
  return { rows, problems };
}

/** The printed table: each file's size, and under the stylesheet each source's share with
 *  its change against the record. */
export function report(rows, shares, recorded = {}) {
  const lines = [];
  const changed = new Map(sharesChanged(shares ?? {}, recorded).map((s) => [s.path, s]));
  for (const r of rows) {
    lines.push(`${r.path.padEnd(48)} ${String(r.bytes).padStart(8)} bytes ${String(r.brotli).padStart(8)} brotli`);
    if (r.kind !== "stylesheet" || !shares) continue;
    for (const path of [...new Set([...Object.keys(shares), ...Object.keys(recorded)])].sort()) {
      const s = changed.get(path);
      const note = !s ? "" : s.news ? "  new" : s.gone ? "  removed" : `  ${changeText(s.change)}`;
      lines.push(`  ${path.padEnd(46)} ${String(shares[path] ?? 0).padStart(8)} bytes${note}`);
    }
  }
  return lines.join("\n");
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const args = process.argv.slice(2);
  const record = args[0] === "--record";
  const dist = record ? args[1] : args[0];
  if (!dist) {
    console.error("usage: node scripts/bundle.mjs [--record] <dist folder>");
    process.exit(2);
  }
  const shares = stylesheetShares();
  if (record) writeFileSync(RECORD, `${JSON.stringify(shares, null, 2)}\n`);
  const recorded = JSON.parse(readFileSync(RECORD, "utf8"));
  const { rows, problems } = check(dist, { shares, recorded });
  console.log(report(rows, shares, recorded));
  for (const p of problems) console.error(`interface build: ${p}`);
  process.exit(problems.length === 0 ? 0 : 1);
}
