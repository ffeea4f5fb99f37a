// Our files checked by Parquet readers that we did not write (DuckDB, and parquet-wasm,
// the Rust Arrow implementation), and files of their writers read by our reader. The
// readers run as Node.js tools from testing/node; see testing/node/inspect.mjs for what
// they print.
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/parquet/test_table.h"
#include "testing/node_tool.h"
#include "testing/temp_dir.h"

namespace platform::parquet {
namespace {

using test::Table;

// What one reader saw, parsed from the tool's lines.
struct Seen {
  std::vector<std::vector<std::string>> lines;

  // Returns the fields after the kind of every line of that kind, in the tool's order. `l[0]`
  // always exists because `inspect` keeps only non-empty lines, and splitting a non-empty line
  // yields at least one field.
  std::vector<std::vector<std::string>> all(const std::string& kind) const {
    std::vector<std::vector<std::string>> out;
    for (const auto& l : lines) {
      if (l[0] == kind) out.emplace_back(l.begin() + 1, l.end());
    }
    return out;
  }
  // Returns the first line of that kind whose first field after the kind is `name`, with `name`
  // kept at index 0. It returns an empty vector when there is none, so callers that compare sizes
  // or whole lines fail rather than index past the end.
  std::vector<std::string> one(const std::string& kind, const std::string& name) const {
    for (const auto& l : all(kind)) {
      if (!l.empty() && l[0] == name) return l;
    }
    return {};
  }
  // Field `i` of that line; empty when there is none.
  std::string cell(const std::string& kind, const std::string& name, std::size_t i) const {
    // For example, the tool line "field\tminute_et\tUSMALLINT" gives `one("field", "minute_et")` =
    // {"minute_et", "USMALLINT"}, so `cell(..., 1)` is "USMALLINT" and `cell(..., 2)` is "".
    const std::vector<std::string> line = one(kind, name);
    return i < line.size() ? line[i] : std::string();
  }
};

// Splits `text` on `by`, keeping empty fields. `getline` drops a final empty field, which the last
// step restores: "a\tb\t" gives {"a", "b", ""}, while "" gives no fields at all.
std::vector<std::string> split(const std::string& text, char by) {
  std::vector<std::string> out;
  std::string field;
  std::istringstream in(text);
  while (std::getline(in, field, by)) out.push_back(field);
  if (!text.empty() && text.back() == by) out.emplace_back();
  return out;
}

// Writes each byte as two lowercase hex digits, so "AB" becomes "4142"; the buffer holds two
// digits and the terminating NUL. Key-value strings are compared in this form, which keeps quotes,
// braces, tabs or newlines in them from mattering.
std::string hex(std::string_view bytes) {
  std::string out;
  char buffer[3];
  for (unsigned char c : bytes) {
    std::snprintf(buffer, sizeof buffer, "%02x", c);
    out += buffer;
  }
  return out;
}

// The values as the tools print them.
std::string printed(const ColumnValues& values) {
  // Joins the values with commas. Doubles are printed as the 16 hex digits of their bit pattern,
  // so the comparison is exact to the bit; the buffer holds 16 digits plus NUL. Every other type
  // is printed in decimal through `long long`, so a boolean column prints as 0 and 1.
  std::string out;
  std::visit(
      [&](const auto& v) {
        for (std::size_t i = 0; i < v.size(); ++i) {
          if (i > 0) out += ',';
          using T = std::decay_t<decltype(v[i])>;
          if constexpr (std::is_same_v<T, double>) {
            char buffer[17];
            std::snprintf(buffer, sizeof buffer, "%016llx",
                          static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(v[i])));
            out += buffer;
          } else {
            out += std::to_string(static_cast<long long>(v[i]));
          }
        }
      },
      values);
  return out;
}

void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
  // Binary mode writes the bytes unchanged, with no newline translation.
  std::ofstream(path, std::ios::binary) << bytes;
}

// Runs inspect.mjs with the reader's name and the file's path. A failed run is recorded as a test
// failure and returns an empty `Seen`, so later lookups find nothing and the checks that follow
// fail instead of crashing.
Seen inspect(const std::string& reader, const std::filesystem::path& file) {
  auto out = testing_support::run_node("inspect.mjs", {reader, file.string()});
  EXPECT_TRUE(out.has_value()) << out.error();
  Seen seen;
  if (!out) return seen;
  for (const std::string& line : split(*out, '\n')) {
    if (!line.empty()) seen.lines.push_back(split(line, '\t'));
  }
  return seen;
}

// Quotes the path as a single-quoted DuckDB SQL string literal for the COPY statements below.
std::string sql_path(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// The day file's own columns and writer settings, with prices in cents.
Table day_table(std::size_t rows) {
  Table t;
  std::vector<std::uint16_t> minute(rows);
  std::vector<std::int32_t> expiry(rows), bid(rows), spread(rows);
  std::vector<double> strike(rows), spot(rows);
  std::vector<std::uint8_t> call(rows);
  // With 20000 rows this gives the ranges the DuckDB test expects. The minute runs from 570 to
  // 960, since 570 + 390 = 960. The expiry steps every 3000 rows, from 19800 to 19806. The strike
  // steps by 5 every 782 rows, up to 4000 + 5 * 25 = 4125. The bid runs from 100 to 5099, the
  // spread from 5 to 24, and the spot from 4500 to 4500 + 390 * 0.25 = 4597.5.
  for (std::size_t i = 0; i < rows; ++i) {
    minute[i] = static_cast<std::uint16_t>(570 + i % 391);
    expiry[i] = 19800 + static_cast<std::int32_t>(i / 3000);
    strike[i] = 4000.0 + 5.0 * static_cast<double>((i / 782) % 60);
    call[i] = (i / 391) % 2;
    bid[i] = static_cast<std::int32_t>(100 + (i * 37) % 5000);
    spread[i] = static_cast<std::int32_t>(5 + i % 20);
    spot[i] = 4500.0 + static_cast<double>(i % 391) * 0.25;
  }
  t.specs = test::day_file_specs();
  // The values follow the order of `day_file_specs`. The sixth vector, the spread, is checked
  // under the name "ask" in the DuckDB test, whose statistics 5 and 24 are exactly its range.
  t.values = {minute, expiry, strike, call, bid, spread, spot};
  return t;
}

// Our one key-value entry. `expect_kv_in_order` expects it first, ahead of the ARROW:schema entry.
const std::vector<KeyValue> kDayMeta = {{"quandrel.day", R"({"format_version":2,"date":19782})"}};

class Interop : public ::testing::Test {
 protected:
  void SetUp() override {
    // A missing Node.js tool fails each test with the tool's message, so interop is never skipped
    // silently.
    if (auto missing = testing_support::missing_node_tools()) GTEST_FAIL() << *missing;
  }

  // The temporary directory that holds both our files and the files the Node tools write.
  testing_support::TempDir dir_;
  // Encodes `table` and writes the result under `name` in the temporary directory. If encoding
  // fails, the failure is recorded and an empty file is written, so whatever reads the file next
  // fails visibly.
  std::filesystem::path write(const std::string& name, const Table& table,
                              std::span<const KeyValue> kv = kDayMeta,
                              const WriteOptions& options = {}) {
    auto file = table.encode(kv, options);
    EXPECT_TRUE(file.has_value());
    const auto path = dir_.path() / name;
    write_bytes(path, file.value_or(""));
    return path;
  }
};

void expect_kv_in_order(const Seen& seen, const Table& table) {
  // Both readers must report exactly two entries: ours first, with its value unchanged, then
  // ARROW:schema. Only the key of the second entry is checked.
  const auto kv = seen.all("kv");
  ASSERT_EQ(kv.size(), 2u);
  EXPECT_EQ(kv[0], (std::vector<std::string>{hex("quandrel.day"), hex(*kDayMeta[0].value)}));
  EXPECT_EQ(kv[1][0], hex("ARROW:schema"));
  (void)table;
}

void expect_values(const Seen& seen, const Table& table) {
  // Each column's "values" line must hold just the name and the printed values, which matches
  // `printed` only if the tool also prints doubles as bit-pattern hex.
  for (std::size_t c = 0; c < table.specs.size(); ++c) {
    const auto line = seen.one("values", table.specs[c].name);
    ASSERT_EQ(line.size(), 2u) << table.specs[c].name;
    EXPECT_TRUE(line[1] == printed(table.values[c])) << table.specs[c].name;
  }
}

TEST_F(Interop, DuckdbReadsOurDayFileWithItsTypesEncodingsAndStatistics) {
  const Table table = day_table(20000);
  // 16384-byte pages split each column into several pages, while the statistics still cover all
  // 20000 rows.
  const auto path = write("day.parquet", table, kDayMeta, {.page_bytes = 16384});
  const Seen seen = inspect("duckdb", path);
  EXPECT_EQ(seen.one("rows", "20000").size(), 1u);
  expect_kv_in_order(seen, table);
  EXPECT_EQ(seen.cell("field", "minute_et", 1), "USMALLINT");
  EXPECT_EQ(seen.cell("field", "expiry", 1), "INTEGER");
  EXPECT_EQ(seen.cell("field", "strike", 1), "DOUBLE");
  EXPECT_EQ(seen.cell("field", "is_call", 1), "BOOLEAN");
  const auto minute = seen.one("schema", "minute_et");
  // The five fields are the name, the physical type, two annotations and the repetition. The other
  // columns carry no annotation, which is printed as "-".
  ASSERT_EQ(minute.size(), 5u);
  EXPECT_EQ(minute[1], "INT32");
  EXPECT_EQ(minute[2], "UINT_16");
  // DuckDB prints the 8-bit width as a character.
  EXPECT_EQ(minute[3], "IntType(bitWidth=\x10, isSigned=0)");
  EXPECT_EQ(minute[4], "REQUIRED");
  const std::map<std::string, std::string> physical = {{"expiry", "INT32"},    {"strike", "DOUBLE"},
                                                       {"is_call", "BOOLEAN"}, {"bid", "INT32"},
                                                       {"ask", "INT32"},       {"spot", "DOUBLE"}};
  for (const auto& [name, type] : physical) {
    EXPECT_EQ(seen.one("schema", name),
              (std::vector<std::string>{name, type, "-", "-", "REQUIRED"}));
  }
  const std::map<std::string, std::vector<std::string>> chunks = {
      {"minute_et", {"ZSTD", "PLAIN", "570", "960", "0", "20000"}},
      {"expiry", {"ZSTD", "PLAIN, RLE_DICTIONARY", "19800", "19806", "0", "20000"}},
      {"strike", {"ZSTD", "PLAIN, RLE_DICTIONARY", "4000.0", "4125.0", "0", "20000"}},
      {"is_call", {"ZSTD", "PLAIN", "false", "true", "0", "20000"}},
      {"bid", {"ZSTD", "DELTA_BINARY_PACKED", "100", "5099", "0", "20000"}},
      {"ask", {"ZSTD", "DELTA_BINARY_PACKED", "5", "24", "0", "20000"}},
      {"spot", {"ZSTD", "PLAIN", "4500.0", "4597.5", "0", "20000"}},
  };
  // The second field of each chunk line names the column; the last six fields are compared: the
  // compression, the encodings, the minimum, the maximum, the null count and the value count.
  for (const auto& chunk : seen.all("chunk")) {
    ASSERT_EQ(chunk.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(chunk.begin() + 2, chunk.end()), chunks.at(chunk[1]))
        << chunk[1];
  }
  // Seven chunk lines are one chunk for each of the seven columns, so the 20000 rows sit in a
  // single row group.
  EXPECT_EQ(seen.all("chunk").size(), 7u);
  expect_values(seen, table);
}

TEST_F(Interop, ParquetWasmReadsOurFilesWithTheirArrowTypes) {
  const Table table = test::mixed_table(5000);
  const auto path =
      write("mixed.parquet", table, kDayMeta,
            {.row_group_rows = 1500, .page_bytes = 1024, .dictionary_page_bytes = 4096});
  const Seen seen = inspect("wasm", path);
  EXPECT_EQ(seen.one("rows", "5000").size(), 1u);
  expect_kv_in_order(seen, table);
  const std::map<ColumnType, std::string> arrow_types = {{ColumnType::UInt16, "Uint16"},
                                                         {ColumnType::Int32, "Int32"},
                                                         {ColumnType::Float64, "Float64"},
                                                         {ColumnType::Boolean, "Bool"}};
  for (const ColumnSpec& spec : table.specs) {
    const std::vector<std::string> field = {spec.name, arrow_types.at(spec.type), "0"};
    EXPECT_EQ(seen.one("field", spec.name), field);
    EXPECT_EQ(seen.one("arrow_schema", spec.name), field);
  }
  EXPECT_EQ(seen.all("arrow_schema").size(), table.specs.size());
  const auto pages = seen.all("page");
  // Every page line must name ZSTD in its third field; the second field identifies the page in the
  // failure message.
  ASSERT_EQ(pages.size(), 4u * table.specs.size());
  for (const auto& page : pages) EXPECT_EQ(page[2], "ZSTD") << page[1];
  expect_values(seen, table);
}

TEST_F(Interop, BothReadAFileWithoutRows) {
  // With zero rows every vector is empty, yet both readers must still see all seven fields and the
  // key-value entries.
  Table table = day_table(0);
  const auto path = write("empty.parquet", table);
  for (const char* reader : {"duckdb", "wasm"}) {
    const Seen seen = inspect(reader, path);
    EXPECT_EQ(seen.one("rows", "0").size(), 1u) << reader;
    EXPECT_EQ(seen.all("field").size(), 7u) << reader;
    expect_kv_in_order(seen, table);
  }
}

// A day of one expiry at one strike: dictionaries of a single entry, whose indices take
// no bits at all.
TEST_F(Interop, BothReadDictionariesOfOneValue) {
  Table table;
  table.specs = {{"expiry", ColumnType::Int32}, {"strike", ColumnType::Float64}};
  // A single distinct value in each column gives dictionaries of one entry.
  table.values = {std::vector<std::int32_t>(1000, 19800), std::vector<double>(1000, 4000.0)};
  const auto path = write("one.parquet", table);
  for (const char* reader : {"duckdb", "wasm"}) {
    SCOPED_TRACE(reader);
    expect_values(inspect(reader, path), table);
  }
}

// Our reader finds every column of `table` by name and type and reads its values.
void expect_reads_as(const std::filesystem::path& path, const Table& table, std::size_t batch,
                     const std::string& what) {
  auto reader = Reader::open(path);
  ASSERT_TRUE(reader) << what << ": " << reader.error().message;
  for (std::size_t c = 0; c < table.specs.size(); ++c) {
    // `find_column` must return the column's position in `table.specs`, so any file the other
    // writers produce has to keep the columns in our order.
    EXPECT_EQ(reader->find_column(table.specs[c].name, table.specs[c].type), c) << what;
  }
  auto got = test::read_all(*reader, batch);
  ASSERT_TRUE(got) << what << ": " << got.error().message;
  for (std::size_t c = 0; c < table.specs.size(); ++c) {
    EXPECT_TRUE(test::same_bits((*got)[c], table.values[c])) << what << " " << table.specs[c].name;
  }
}

// Our reader on files that DuckDB writes from ours: OPTIONAL columns, its own choice of
// dictionaries, data pages v1 or v2 (with DELTA_BINARY_PACKED and BYTE_STREAM_SPLIT),
// compressed or not.
TEST_F(Interop, WeReadWhatDuckdbWrites) {
  const Table table = day_table(30000);
  const auto ours = write("ours.parquet", table);
  // The last option adds ROW_GROUP_SIZE 10000, which splits the 30000 rows into several row
  // groups.
  const std::vector<std::string> options = {
      "COMPRESSION zstd, PARQUET_VERSION V1", "COMPRESSION zstd, PARQUET_VERSION V2",
      "COMPRESSION uncompressed, PARQUET_VERSION V1",
      "COMPRESSION uncompressed, PARQUET_VERSION V2, ROW_GROUP_SIZE 10000"};
  // "run" is followed by one COPY statement for each option; the outputs are named 0, 1, 2 and 3
  // in the temporary directory.
  std::vector<std::string> args = {"run"};
  for (std::size_t i = 0; i < options.size(); ++i) {
    args.push_back("COPY (SELECT * FROM " + sql_path(ours) + ") TO " +
                   sql_path(dir_.path() / std::to_string(i)) + " (FORMAT parquet, " + options[i] +
                   ")");
  }
  auto ran = testing_support::run_node("duckdb.mjs", args);
  ASSERT_TRUE(ran) << ran.error();
  for (std::size_t i = 0; i < options.size(); ++i) {
    // Reading in batches of 4096 makes the batches cross page and row-group boundaries.
    expect_reads_as(dir_.path() / std::to_string(i), table, 4096, options[i]);
  }
}

TEST_F(Interop, WeReadWhatParquetWasmWrites) {
  const Table table = test::mixed_table(6000);
  const auto ours = write("ours.parquet", table);
  const std::vector<std::vector<std::string>> settings = {
      {"1", "ZSTD", "on"},
      {"2", "ZSTD", "on"},
      {"1", "UNCOMPRESSED", "off"},
      {"2", "UNCOMPRESSED", "off", "u16_delta=DELTA_BINARY_PACKED", "i32_delta=DELTA_BINARY_PACKED",
       "f64_split=BYTE_STREAM_SPLIT", "flag=RLE"},
      {"2", "ZSTD", "off", "u16_plain=BYTE_STREAM_SPLIT", "i32_dict=BYTE_STREAM_SPLIT"},
  };
  // The arguments are the source file, then for each output its path and its settings, separated
  // by "--". The settings are a version, a compression and on or off, followed by encodings chosen
  // per column as name=ENCODING.
  std::vector<std::string> args = {ours.string()};
  for (std::size_t i = 0; i < settings.size(); ++i) {
    if (i > 0) args.push_back("--");
    args.push_back((dir_.path() / std::to_string(i)).string());
    args.insert(args.end(), settings[i].begin(), settings[i].end());
  }
  auto ran = testing_support::run_node("wasm-write.mjs", args);
  ASSERT_TRUE(ran) << ran.error();
  for (std::size_t i = 0; i < settings.size(); ++i) {
    expect_reads_as(dir_.path() / std::to_string(i), table, 1000,
                    ::testing::PrintToString(settings[i]));
  }
}

TEST_F(Interop, ANullInAnOptionalColumnIsAFormatError) {
  const std::vector<std::string> versions = {"V1", "V2"};
  std::vector<std::string> args = {"run"};
  for (const std::string& version : versions) {
    // Row 700 becomes NULL, and the cast to INTEGER keeps the column nullable, so DuckDB writes it
    // as OPTIONAL.
    args.push_back(
        "COPY (SELECT CASE WHEN i = 700 THEN NULL ELSE i END::INTEGER AS n FROM range(1000) t(i)) "
        "TO " +
        sql_path(dir_.path() / version) + " (FORMAT parquet, PARQUET_VERSION " + version +
        ", COMPRESSION zstd)");
  }
  auto ran = testing_support::run_node("duckdb.mjs", args);
  ASSERT_TRUE(ran) << ran.error();
  for (const std::string& version : versions) {
    auto reader = Reader::open(dir_.path() / version);
    ASSERT_TRUE(reader) << reader.error().message;
    // Opening succeeds and only marks the column optional; the null is found only when its page is
    // read.
    EXPECT_TRUE(reader->columns()[0].optional);
    auto got = test::read_all(*reader, 100);
    ASSERT_FALSE(got) << version;
    EXPECT_EQ(got.error().kind, ErrorKind::Format);
    EXPECT_NE(got.error().message.find("holds a null"), std::string::npos) << got.error().message;
  }
}

}  // namespace
}  // namespace platform::parquet
