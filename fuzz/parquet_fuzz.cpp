// Fuzz target of platform/parquet: a file of any bytes opened from memory, then every
// column it can read, in batches. Whatever opens reads to its end or to a Format error,
// each batch holding as many values per column as it says rows, and a file read to its
// end gives the row count its footer states.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "fuzz/driver.h"
#include "platform/parquet/reader.h"

namespace pq = platform::parquet;

void fuzz::fuzz_one(std::span<const std::uint8_t> input) {
  // Rows beyond these are legitimate work, not a finding: a few bytes of run-length
  // encoding may honestly hold millions of rows.
  constexpr std::uint64_t kRowsRead = 1 << 20;

  auto reader = pq::Reader::open(pq::memory_file(std::string(input.begin(), input.end())));
  if (!reader) return;
  std::vector<std::size_t> columns;
  for (std::size_t i = 0; i < reader->columns().size(); ++i) {
    const pq::ColumnInfo& info = reader->columns()[i];
    if (!info.type) continue;
    columns.push_back(i);
    fuzz::check(reader->find_column(info.name, *info.type).has_value(),
                "a typed column is found by its name");
  }
  if (columns.empty()) return;
  auto batches = reader->batches(columns, 4096);
  fuzz::check(batches.has_value(), "typed columns can be read");
  pq::Batch batch;
  std::uint64_t rows = 0;
  while (rows < kRowsRead) {
    auto more = batches->next(batch);
    if (!more) {
      fuzz::check(more.error().kind == pq::ErrorKind::Format, "a damaged file is a Format error");
      return;
    }
    if (!*more) break;
    fuzz::check(batch.columns.size() == columns.size(), "a batch holds every selected column");
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const std::size_t n = std::visit([](const auto& v) { return v.size(); }, batch.columns[c]);
      fuzz::check(n == batch.num_rows, "a column holds one value per row");
      fuzz::check(pq::type_of(batch.columns[c]) == *reader->columns()[columns[c]].type,
                  "a column's values have its type");
    }
    rows += batch.num_rows;
  }
  if (rows < kRowsRead) fuzz::check(rows == reader->num_rows(), "a file holds its stated rows");
}
