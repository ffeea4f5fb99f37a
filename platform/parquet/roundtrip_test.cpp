// Files written by our writer and read back by our reader, value for value.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/parquet/arrow_schema.h"
#include "platform/parquet/bytes.h"
#include "platform/parquet/footer_codec.h"
#include "platform/parquet/test_table.h"
#include "testing/temp_dir.h"

namespace platform::parquet {
namespace {

using test::Table;

// Pieces this small split a few thousand rows into several row groups and many pages. The 5000-row
// tables below give four row groups (1500 + 1500 + 1500 + 500) and several pages per chunk.
const WriteOptions kSmallPieces = {.compression_level = 3,
                                   .row_group_rows = 1500,
                                   .page_bytes = 1024,
                                   .dictionary_page_bytes = 4096};

// A Parquet file ends with the footer, then a 4-byte little-endian footer length, then the 4-byte
// magic. The length is therefore read at size - 8, and the footer occupies the length bytes just
// before it. Example: a 1000-byte file with length 200 has its footer at bytes 792 to 991. The
// file must be at least 8 bytes long.
format::FileMetaData footer_of(const std::string& file) {
  const std::uint32_t length = load_le<std::uint32_t>(file.data() + file.size() - 8);
  auto meta =
      format::decode_file_metadata(std::string_view(file).substr(file.size() - 8 - length, length));
  EXPECT_TRUE(meta.has_value());
  return meta.value_or(format::FileMetaData{});
}

// The batch sizes are chosen as follows. 1 and 7 leave batches that straddle page and row-group
// boundaries. 1500 equals the row-group size. 100000 exceeds the whole file. Comparing bit for bit
// makes -0.0, NaN and the other special values count.
TEST(RoundTrip, EveryEncodingInEveryBatchSize) {
  const Table table = test::mixed_table(5000);
  auto file = table.encode({}, kSmallPieces);
  ASSERT_TRUE(file) << file.error().message;
  auto reader = test::open_bytes(*file);
  ASSERT_TRUE(reader) << reader.error().message;
  EXPECT_EQ(reader->num_rows(), 5000u);
  // The same reader serves every batch size, so each read_all has to start again from the first
  // row.
  for (std::size_t batch : {1u, 7u, 1000u, 1500u, 100000u}) {
    auto got = test::read_all(*reader, batch);
    ASSERT_TRUE(got) << got.error().message;
    for (std::size_t c = 0; c < table.specs.size(); ++c) {
      EXPECT_TRUE(test::same_bits((*got)[c], table.values[c]))
          << table.specs[c].name << " in batches of " << batch;
    }
  }
}

TEST(RoundTrip, ProjectionReadsTheChosenColumnsInTheirOrder) {
  const Table table = test::mixed_table(3000);
  auto reader = test::open_bytes(*table.encode({}, kSmallPieces));
  ASSERT_TRUE(reader);
  // Column 8 is requested twice and ahead of column 0. The result follows the requested order and
  // delivers a repeated column once per request.
  auto got = test::read_columns(*reader, {8, 0, 8}, 4096);
  ASSERT_TRUE(got) << got.error().message;
  ASSERT_EQ(got->size(), 3u);
  EXPECT_TRUE(test::same_bits((*got)[0], table.values[8]));
  EXPECT_TRUE(test::same_bits((*got)[1], table.values[0]));
  EXPECT_TRUE(test::same_bits((*got)[2], table.values[8]));
}

TEST(RoundTrip, DictionaryFallsBackToTheColumnsEncodingWhenItGrowsTooLarge) {
  const Table table = test::mixed_table(5000);
  const format::FileMetaData meta = footer_of(*table.encode({}, kSmallPieces));
  // 5000 rows at 1500 rows per group give 1500 + 1500 + 1500 + 500, which is four groups. Only the
  // first group's encodings are checked below.
  ASSERT_EQ(meta.row_groups.size(), 4u);
  auto encodings_of = [&](std::size_t column) {
    return meta.row_groups[0].columns[column].meta_data->encodings;
  };
  using E = format::PageEncoding;
  // i32_dict holds the 30 distinct values of the small column, so its dictionary fits. Plain
  // appears for the dictionary page's values. i32_fallback holds random integers, so its
  // dictionary outgrows the 4096-byte limit, and the data keeps the column's own
  // DELTA_BINARY_PACKED.
  EXPECT_EQ(encodings_of(4), (std::vector{E::Plain, E::RleDictionary}));  // i32_dict
  EXPECT_EQ(encodings_of(5), (std::vector{E::DeltaBinaryPacked}));        // i32_fallback
  EXPECT_EQ(encodings_of(7), (std::vector{E::ByteStreamSplit}));          // f64_split
  EXPECT_EQ(encodings_of(9), (std::vector{E::Plain}));  // flag, never a dictionary
  // With these options every column chunk of the group is compressed with Zstd.
  for (const format::ColumnChunk& c : meta.row_groups[0].columns) {
    EXPECT_EQ(c.meta_data->codec, format::Codec::Zstd);
  }
}

TEST(RoundTrip, StatisticsLeaveOutNaNAndWidenZeros) {
  Table table;
  table.specs = {{"x", ColumnType::Float64}, {"n", ColumnType::Int32}};
  // The x column contains NaN (0.0 / 0.0) and both zeros, with 0.0 ahead of -0.0. The minimum is
  // still stored as -0.0, and NaN does not affect the maximum of 2.5.
  table.values = {std::vector<double>{0.0 / 0.0, 0.0, 2.5, -0.0, 1.0},
                  std::vector<std::int32_t>{5, -7, 3, 9, 0}};
  const format::FileMetaData meta = footer_of(*table.encode());
  const auto& x = *meta.row_groups[0].columns[0].meta_data->statistics;
  EXPECT_EQ(x.min_value, std::string("\0\0\0\0\0\0\0\x80", 8));  // -0.0
  // The raw 8 stored bytes are copied into a double, which reads them correctly on a little-endian
  // host.
  double max;
  std::memcpy(&max, x.max_value->data(), 8);
  EXPECT_EQ(max, 2.5);
  // NaN is a value, not a null, so the null count stays zero.
  EXPECT_EQ(x.null_count, 0);
  const auto& n = *meta.row_groups[0].columns[1].meta_data->statistics;
  // Int32 statistics are 4 little-endian bytes. From {5, -7, 3, 9, 0} the minimum is -7 and the
  // maximum is 9.
  EXPECT_EQ(load_le<std::int32_t>(n.min_value->data()), -7);
  EXPECT_EQ(load_le<std::int32_t>(n.max_value->data()), 9);
}

TEST(RoundTrip, AFileWithoutRowsKeepsItsSchemaAndMetadata) {
  Table table;
  table.specs = {{"minute_et", ColumnType::UInt16},
                 {"bid", ColumnType::Int32},
                 {"spot", ColumnType::Float64},
                 {"is_call", ColumnType::Boolean}};
  table.values = {std::vector<std::uint16_t>{}, std::vector<std::int32_t>{}, std::vector<double>{},
                  std::vector<std::uint8_t>{}};
  const std::vector<KeyValue> kv = {{"quandrel.day", "{}"}};
  auto file = table.encode(kv);
  ASSERT_TRUE(file);
  // No rows means no row group is written at all, rather than one empty group.
  EXPECT_TRUE(footer_of(*file).row_groups.empty());
  auto reader = test::open_bytes(*file);
  ASSERT_TRUE(reader) << reader.error().message;
  EXPECT_EQ(reader->num_rows(), 0u);
  ASSERT_EQ(reader->columns().size(), 4u);
  EXPECT_EQ(reader->columns()[0].type, ColumnType::UInt16);
  EXPECT_EQ(reader->columns()[3].type, ColumnType::Boolean);
  EXPECT_EQ(reader->key_values()[0], kv[0]);
  // Asking for batches over a file without rows still succeeds. The first next() answers success
  // with false, and the batch it leaves has zero rows.
  auto batches = reader->batches({0, 1, 2, 3}, 100);
  ASSERT_TRUE(batches);
  Batch batch;
  auto more = batches->next(batch);
  ASSERT_TRUE(more);
  EXPECT_FALSE(*more);
  EXPECT_EQ(batch.num_rows, 0u);
}

TEST(RoundTrip, KeyValuesKeepTheirOrderAndTheArrowSchemaComesLast) {
  const Table table = test::mixed_table(10);
  const std::vector<KeyValue> kv = {
      {"quandrel.day", "{\"a\":1}"}, {"empty", std::nullopt}, {"quandrel.day", "second"}};
  auto reader = test::open_bytes(*table.encode(kv));
  ASSERT_TRUE(reader);
  const auto entries = reader->key_values();
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0], kv[0]);
  EXPECT_EQ(entries[1], kv[1]);
  EXPECT_EQ(entries[2], kv[2]);
  EXPECT_EQ(entries[3].key, kArrowSchemaKey);
  EXPECT_EQ(entries[3].value, encode_arrow_schema(table.specs));
  // With the key repeated, find_key answers the first entry. A mere prefix of an existing key
  // matches nothing.
  ASSERT_NE(reader->find_key("quandrel.day"), nullptr);
  EXPECT_EQ(reader->find_key("quandrel.day")->value, "{\"a\":1}");
  EXPECT_EQ(reader->find_key("quandrel"), nullptr);
}

TEST(RoundTrip, ColumnLookupChecksNameAndType) {
  auto reader = test::open_bytes(*test::mixed_table(10).encode());
  ASSERT_TRUE(reader);
  // A lookup succeeds only when both the name and the type match, and it answers the column's
  // index in mixed_table's order.
  EXPECT_EQ(reader->find_column("u16_plain", ColumnType::UInt16), 0u);
  EXPECT_EQ(reader->find_column("f64_dict", ColumnType::Float64), 8u);
  EXPECT_EQ(reader->find_column("u16_plain", ColumnType::Int32), std::nullopt);
  EXPECT_EQ(reader->find_column("i32_dict", ColumnType::Float64), std::nullopt);
  EXPECT_EQ(reader->find_column("absent", ColumnType::Int32), std::nullopt);
  // mixed_table has columns 0 to 9, so index 10 is out of range. A batch size of zero is rejected
  // with the same Invalid kind.
  EXPECT_EQ(reader->batches({10}, 10).error().kind, ErrorKind::Invalid);
  EXPECT_EQ(reader->batches({0}, 0).error().kind, ErrorKind::Invalid);
}

// The cases check that column specs and views agree in count, length and type. Names must be
// non-empty and unique. The writer refuses DELTA_BINARY_PACKED for doubles, BYTE_STREAM_SPLIT for
// integers, and a user key equal to the Arrow schema key it writes itself.
TEST(RoundTrip, WriterRefusesWhatItCannotWrite) {
  const std::vector<std::int32_t> three = {1, 2, 3}, two = {1, 2};
  const std::vector<double> doubles = {1, 2, 3};
  struct Case {
    const char* what;
    std::vector<ColumnSpec> specs;
    std::vector<ColumnView> views;
    std::vector<KeyValue> kv;
  } cases[] = {
      {"no columns", {}, {}, {}},
      {"fewer views", {{"a", ColumnType::Int32}, {"b", ColumnType::Int32}}, {std::span(three)}, {}},
      {"unequal lengths",
       {{"a", ColumnType::Int32}, {"b", ColumnType::Int32}},
       {std::span(three), std::span(two)},
       {}},
      {"view of another type", {{"a", ColumnType::Int32}}, {std::span(doubles)}, {}},
      {"empty name", {{"", ColumnType::Int32}}, {std::span(three)}, {}},
      {"repeated name",
       {{"a", ColumnType::Int32}, {"a", ColumnType::Int32}},
       {std::span(three), std::span(three)},
       {}},
      {"delta for doubles",
       {{"a", ColumnType::Float64, Encoding::DeltaBinaryPacked}},
       {std::span(doubles)},
       {}},
      {"split for integers",
       {{"a", ColumnType::Int32, Encoding::ByteStreamSplit}},
       {std::span(three)},
       {}},
      {"our own key", {{"a", ColumnType::Int32}}, {std::span(three)}, {{"ARROW:schema", "x"}}},
  };
  // ASSERT_FALSE stops at the first case the writer accepts, and c.what names that case.
  for (const Case& c : cases) {
    auto file = encode_file(c.specs, c.views, c.kv);
    ASSERT_FALSE(file) << c.what;
    EXPECT_EQ(file.error().kind, ErrorKind::Invalid) << c.what;
  }
}

TEST(RoundTrip, RealFilesOnDisk) {
  testing_support::TempDir dir;
  const auto path = dir.path() / "20240229.parquet";
  const Table table = test::mixed_table(2000);
  // write_file writes through a raw descriptor, which is closed before the file is reopened by
  // path, so the reader sees the finished file.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  const auto specs = table.specs;
  ASSERT_TRUE(write_file(fd, specs, table.views(), {}));
  ::close(fd);
  auto reader = Reader::open(path);
  ASSERT_TRUE(reader) << reader.error().message;
  auto got = test::read_all(*reader);
  ASSERT_TRUE(got);
  for (std::size_t c = 0; c < specs.size(); ++c)
    EXPECT_TRUE(test::same_bits((*got)[c], table.values[c]));

  // A missing file fails with the Io kind and keeps the OS errno. A write to the invalid
  // descriptor -1 also reports Io.
  auto missing = Reader::open(dir.path() / "absent.parquet");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, ErrorKind::Io);
  EXPECT_EQ(missing.error().os_errno, ENOENT);
  EXPECT_EQ(write_file(-1, specs, table.views(), {}).error().kind, ErrorKind::Io);
}

}  // namespace
}  // namespace platform::parquet
