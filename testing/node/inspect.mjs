// Prints what a Parquet reader that we did not write sees in a file, one fact a line,
// fields separated by tabs, for the C++ tests to compare with what they wrote:
//   rows <n>
//   kv <key as hex> <value as hex, or "-" for none>        (in file order)
//   field <name> <type as the reader names it> <nullable: 0 or 1>
//   schema <name> <physical type> <converted type> <logical type> <repetition>   (duckdb)
//   chunk <row group> <column> <compression> <encodings> <min> <max> <null count>
//         <number of values>                                 (duckdb; min and max as read)
//   page <row group> <column> <compression> <encodings> <number of values>   (wasm)
//   arrow_schema <name> <type> <nullable>    (wasm: the ARROW:schema entry, decoded by
//                                             Arrow's own IPC reader)
//   values <name> <comma-separated values>   (integers in decimal, booleans 0 or 1,
//                                             doubles as the 16 hex digits of their bits)
// Usage: node inspect.mjs duckdb|wasm <file>
import { readFileSync } from 'node:fs';

const [reader, file] = process.argv.slice(2);
const out = [];
const hex = (bytes) => Buffer.from(bytes).toString('hex');
const doubleBits = (x) => {
  const view = new DataView(new ArrayBuffer(8));
  view.setFloat64(0, x, true);
  return view.getBigUint64(0, true).toString(16).padStart(16, '0');
};
const show = (x) => (x === null || x === undefined ? '-' : String(x));

async function withDuckdb() {
  const { DuckDBInstance } = await import('@duckdb/node-api');
  const instance = await DuckDBInstance.create(':memory:', { threads: '1' });
  const db = await instance.connect();
  const all = async (sql) => (await db.runAndReadAll(sql)).getRowObjects();
  const path = `'${file.replaceAll("'", "''")}'`;
  const [meta] = await all(`SELECT num_rows FROM parquet_file_metadata(${path})`);
  out.push(['rows', meta.num_rows]);
  for (const kv of await all(`SELECT key, value FROM parquet_kv_metadata(${path})`)) {
    out.push(['kv', hex(kv.key.bytes), kv.value === null ? '-' : hex(kv.value.bytes)]);
  }
  const described = await all(`DESCRIBE SELECT * FROM read_parquet(${path})`);
  for (const c of described) out.push(['field', c.column_name, c.column_type, c.null === 'YES' ? 1 : 0]);
  for (const s of (await all(`SELECT * FROM parquet_schema(${path})`)).slice(1)) {
    out.push(['schema', s.name, s.type, show(s.converted_type), show(s.logical_type), s.repetition_type]);
  }
  for (const c of await all(`SELECT * FROM parquet_metadata(${path}) ORDER BY row_group_id, column_id`)) {
    out.push(['chunk', c.row_group_id, c.path_in_schema, c.compression, c.encodings,
              show(c.stats_min_value), show(c.stats_max_value), show(c.stats_null_count), c.num_values]);
  }
  const reader = await db.runAndReadAll(`SELECT * FROM read_parquet(${path})`);
  const columns = reader.getColumns();
  reader.columnNames().forEach((name, i) => {
    const type = described[i].column_type;
    const cells = (columns[i] ?? []).map((v) => {
      if (v === null) return 'null';
      if (type === 'DOUBLE') return doubleBits(v);
      if (type === 'BOOLEAN') return v ? '1' : '0';
      return String(v);
    });
    out.push(['values', name, cells.join(',')]);
  });
}

async function withWasm() {
  const wasm = await import('parquet-wasm');
  const arrow = await import('apache-arrow');
  const bytes = new Uint8Array(readFileSync(file));
  const table = arrow.tableFromIPC(wasm.readParquet(bytes).intoIPCStream());
  const metadata = (await wasm.ParquetFile.fromFile(new Blob([bytes]))).metadata();
  const fileMetadata = metadata.fileMetadata();
  for (const [key, value] of fileMetadata.keyValueMetadata()) {
    out.push(['kv', hex(Buffer.from(key)), value === null || value === undefined ? '-' : hex(Buffer.from(value))]);
    if (key === 'ARROW:schema') {
      const schema = arrow.tableFromIPC(Buffer.from(value, 'base64')).schema;
      for (const f of schema.fields) out.push(['arrow_schema', f.name, String(f.type), f.nullable ? 1 : 0]);
    }
  }
  metadata.rowGroups().forEach((group, g) => {
    group.columns().forEach((c) => {
      const encodings = c.encodings().map((e) => wasm.Encoding[e]).join(',');
      out.push(['page', g, c.columnPath().join('.'), wasm.Compression[c.compression()], encodings, c.numValues()]);
    });
  });
  out.push(['rows', table.numRows]);
  for (const field of table.schema.fields) {
    out.push(['field', field.name, String(field.type), field.nullable ? 1 : 0]);
  }
  for (const field of table.schema.fields) {
    const column = table.getChild(field.name);
    const cells = [];
    for (let i = 0; i < column.length; i++) {
      const v = column.get(i);
      if (v === null) cells.push('null');
      else if (arrow.DataType.isFloat(field.type)) cells.push(doubleBits(v));
      else if (arrow.DataType.isBool(field.type)) cells.push(v ? '1' : '0');
      else cells.push(String(v));
    }
    out.push(['values', field.name, cells.join(',')]);
  }
}

if (reader === 'duckdb') await withDuckdb();
else if (reader === 'wasm') await withWasm();
else throw new Error(`unknown reader ${reader}`);
process.stdout.write(out.map((fields) => fields.join('\t')).join('\n') + '\n');
