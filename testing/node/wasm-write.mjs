// Rewrites a Parquet file with parquet-wasm's writer (the Rust Arrow implementation), for
// tests that read files of another standard writer. Several outputs may follow the input,
// separated by "--", so that the module is loaded once.
// Usage: node wasm-write.mjs <in> <output> [-- <output>]...
//   output: <file> <writer version: 1|2> <compression: ZSTD|UNCOMPRESSED> <dictionary: on|off>
//           [<column>=<encoding>]...   (encodings by their Parquet names: PLAIN,
//           DELTA_BINARY_PACKED, BYTE_STREAM_SPLIT, RLE)
import { readFileSync, writeFileSync } from 'node:fs';
import * as wasm from 'parquet-wasm';

const [input, ...rest] = process.argv.slice(2);
const outputs = [[]];
for (const word of rest) {
  if (word === '--') outputs.push([]);
  else outputs[outputs.length - 1].push(word);
}
for (const [output, version, compression, dictionary, ...encodings] of outputs) {
  const table = wasm.readParquet(new Uint8Array(readFileSync(input)));
  let builder = new wasm.WriterPropertiesBuilder()
    .setWriterVersion(version === '2' ? wasm.WriterVersion.V2 : wasm.WriterVersion.V1)
    .setCompression(wasm.Compression[compression])
    .setDictionaryEnabled(dictionary === 'on')
    .setDataPageSizeLimit(4096);
  for (const setting of encodings) {
    const [column, encoding] = setting.split('=');
    builder = builder.setColumnEncoding(column, wasm.Encoding[encoding]);
  }
  writeFileSync(output, wasm.writeParquet(table, builder.build()));
}
