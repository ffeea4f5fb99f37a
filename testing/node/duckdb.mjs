// Runs SQL in DuckDB (in memory, one thread), for tests and benchmarks that need files
// written by DuckDB or DuckDB's own timings.
// Usage:
//   node duckdb.mjs run <sql>...                       runs each statement in order
//   node duckdb.mjs time <iterations> <setup sql> <timed sql>
//       runs the setup once, then the timed statement <iterations> times, and prints the
//       seconds each run took, one a line
import { DuckDBInstance } from '@duckdb/node-api';

const [mode, ...rest] = process.argv.slice(2);
const instance = await DuckDBInstance.create(':memory:', { threads: '1' });
const db = await instance.connect();

if (mode === 'run') {
  for (const sql of rest) await db.run(sql);
} else if (mode === 'time') {
  const [iterations, setup, timed] = rest;
  if (setup) await db.run(setup);
  const lines = [];
  for (let i = 0; i < Number(iterations); i++) {
    const start = process.hrtime.bigint();
    await db.runAndReadAll(timed);
    lines.push(Number(process.hrtime.bigint() - start) / 1e9);
  }
  process.stdout.write(lines.join('\n') + '\n');
} else {
  throw new Error(`unknown mode ${mode}`);
}
