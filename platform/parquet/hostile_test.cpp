// Damaged files. A day file is outside input once it is on disk: every truncation and
// thousands of changed bytes of valid files (ours, and other writers' in testdata/) must
// read as values or fail with a Format error, never crash, hang or allocate without
// bound. The sanitizer build runs these too.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <random>

#include "platform/parquet/bytes.h"
#include "platform/parquet/footer_codec.h"
#include "platform/parquet/page_header_codec.h"
#include "platform/parquet/test_table.h"

namespace platform::parquet {
namespace {

using test::Table;

struct Sample {
  std::string name;
  std::string bytes;
};

std::vector<Sample> samples() {
  std::vector<Sample> out;
  const std::vector<KeyValue> kv = {{"quandrel.day", R"({"format_version":2})"}};
  out.push_back(
      {"ours", *test::mixed_table(300).encode(
                   kv, {.row_group_rows = 120, .page_bytes = 256, .dictionary_page_bytes = 512})});
  for (const char* name : {"duckdb_v1_zstd.parquet", "duckdb_v2_uncompressed.parquet",
                           "wasm_v2_uncompressed.parquet"}) {
    std::ifstream in(std::string(QUANDREL_SOURCE_DIR) + "/platform/parquet/testdata/" + name,
                     std::ios::binary);
    out.push_back({name, std::string(std::istreambuf_iterator<char>(in), {})});
    EXPECT_GT(out.back().bytes.size(), 1000u) << name;
  }
  return out;
}

// Opens and reads every column, as the cache does; a failure must be a Format error.
std::optional<std::vector<ColumnValues>> attempt(const std::string& bytes,
                                                 const std::string& what) {
  auto reader = test::open_bytes(bytes);
  if (!reader) {
    EXPECT_EQ(reader.error().kind, ErrorKind::Format) << what << ": " << reader.error().message;
    return std::nullopt;
  }
  std::vector<std::size_t> readable;
  for (std::size_t i = 0; i < reader->columns().size(); ++i) {
    if (reader->columns()[i].type) readable.push_back(i);
  }
  auto values = test::read_columns(*reader, readable, 64);
  if (!values) {
    EXPECT_EQ(values.error().kind, ErrorKind::Format) << what << ": " << values.error().message;
    return std::nullopt;
  }
  for (const ColumnValues& v : *values) {
    EXPECT_EQ(std::visit([](const auto& x) { return x.size(); }, v), reader->num_rows()) << what;
  }
  return std::move(*values);
}

// The byte ranges of the compressed pages of our own file, after their headers.
std::vector<std::pair<std::size_t, std::size_t>> page_payloads(const std::string& file) {
  const std::uint32_t length = load_le<std::uint32_t>(file.data() + file.size() - 8);
  auto meta =
      format::decode_file_metadata(std::string_view(file).substr(file.size() - 8 - length, length));
  std::vector<std::pair<std::size_t, std::size_t>> out;
  for (const auto& group : meta->row_groups) {
    for (const auto& chunk : group.columns) {
      const auto& m = *chunk.meta_data;
      const std::size_t start =
          static_cast<std::size_t>(m.dictionary_page_offset.value_or(m.data_page_offset));
      ByteCursor in(
          std::string_view(file).substr(start, static_cast<std::size_t>(m.total_compressed_size)));
      while (in.remaining() > 0) {
        auto header = format::decode_page_header(in);
        const std::size_t at = static_cast<std::size_t>(
            in.position() - reinterpret_cast<const std::uint8_t*>(file.data()));
        out.emplace_back(at, at + static_cast<std::size_t>(header->compressed_page_size));
        const std::uint8_t* skipped;
        in.read_bytes(static_cast<std::size_t>(header->compressed_page_size), skipped);
      }
    }
  }
  return out;
}

TEST(Hostile, EveryTruncationIsAFormatError) {
  for (const Sample& s : samples()) {
    ASSERT_TRUE(attempt(s.bytes, s.name)) << s.name;
    for (std::size_t n = 0; n < s.bytes.size(); ++n) {
      EXPECT_FALSE(attempt(s.bytes.substr(0, n), s.name + " cut to " + std::to_string(n)));
    }
  }
}

TEST(Hostile, ChangedBytesReadAsValuesOrFailAsFormat) {
  std::mt19937 rng(20240229);
  for (const Sample& s : samples()) {
    const auto original = attempt(s.bytes, s.name);
    ASSERT_TRUE(original) << s.name;
    const std::size_t footer = load_le<std::uint32_t>(s.bytes.data() + s.bytes.size() - 8) + 8;
    for (int i = 0; i < 3000; ++i) {
      std::string damaged = s.bytes;
      // Half the changes land in the footer, the densest structure of the file.
      const std::size_t span = i % 2 ? damaged.size() : footer;
      const std::size_t at = damaged.size() - 1 - rng() % span;
      damaged[at] = static_cast<char>(damaged[at] ^ (1 + rng() % 255));
      attempt(damaged, s.name + " changed at " + std::to_string(at));
    }
  }
}

// Our pages are ZSTD frames with a checksum: damage inside one is found, never read as
// other values.
TEST(Hostile, DamageInsideOurCompressedPagesIsFound) {
  const Sample ours = samples()[0];
  const auto original = attempt(ours.bytes, "ours");
  ASSERT_TRUE(original);
  std::mt19937 rng(7);
  const auto payloads = page_payloads(ours.bytes);
  ASSERT_GT(payloads.size(), 40u);
  for (int i = 0; i < 2000; ++i) {
    const auto [begin, end] = payloads[rng() % payloads.size()];
    const std::size_t at = begin + rng() % (end - begin);
    std::string damaged = ours.bytes;
    damaged[at] = static_cast<char>(damaged[at] ^ (1 + rng() % 255));
    const auto got = attempt(damaged, "page byte " + std::to_string(at));
    if (!got) continue;
    for (std::size_t c = 0; c < original->size(); ++c) {
      EXPECT_TRUE(test::same_bits((*got)[c], (*original)[c])) << "page byte " << at;
    }
  }
}

// A file of one Int32 column in one page, with that page's header changed by `change`;
// the footer is rewritten to match the header's new length.
std::string with_page_header(const std::function<void(format::PageHeader&)>& change) {
  Table table;
  table.specs = {{"n", ColumnType::Int32, Encoding::Plain, false}};
  table.values = {std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}};
  const std::string file = *table.encode();
  const std::uint32_t footer_size = load_le<std::uint32_t>(file.data() + file.size() - 8);
  auto meta = format::decode_file_metadata(
      std::string_view(file).substr(file.size() - 8 - footer_size, footer_size));
  format::ColumnMetaData& column = *meta->row_groups[0].columns[0].meta_data;
  ByteCursor in(std::string_view(file).substr(4));
  auto header = format::decode_page_header(in);
  const std::size_t header_end =
      static_cast<std::size_t>(in.position() - reinterpret_cast<const std::uint8_t*>(file.data()));
  change(*header);
  std::string page_header;
  format::encode_page_header(*header, page_header);
  const std::string payload = file.substr(header_end, file.size() - 8 - footer_size - header_end);
  column.total_compressed_size = static_cast<std::int64_t>(page_header.size() + payload.size());
  const std::string footer = format::encode_file_metadata(*meta);
  std::string out = "PAR1" + page_header + payload + footer;
  append_le<std::uint32_t>(out, static_cast<std::uint32_t>(footer.size()));
  return out + "PAR1";
}

TEST(Hostile, PageHeadersAreCheckedBeforeUse) {
  struct Case {
    const char* what;
    std::function<void(format::PageHeader&)> change;
    const char* message;
  } cases[] = {
      {"unchanged", [](format::PageHeader&) {}, nullptr},
      {"a size far beyond what its bytes decompress to",
       [](format::PageHeader& h) { h.uncompressed_page_size = 200 << 20; },
       "claims more than its compressed bytes can hold"},
      {"a page beyond the size limit",
       [](format::PageHeader& h) { h.uncompressed_page_size = 300 << 20; },
       "page size out of range"},
      {"a size other than its frame's",
       [](format::PageHeader& h) { h.uncompressed_page_size -= 1; }, "zstd"},
      {"more values than the row group",
       [](format::PageHeader& h) { h.data_page->num_values = 11; },
       "more values than its row group"},
      {"a page beyond its chunk", [](format::PageHeader& h) { h.compressed_page_size += 1000; },
       "beyond its chunk"},
      {"an encoding this reader does not read",
       [](format::PageHeader& h) { h.data_page->encoding = format::PageEncoding::DeltaByteArray; },
       "unsupported encoding"},
      {"a dictionary-encoded page without a dictionary",
       [](format::PageHeader& h) { h.data_page->encoding = format::PageEncoding::RleDictionary; },
       "without a dictionary"},
  };
  for (const Case& c : cases) {
    auto reader = test::open_bytes(with_page_header(c.change));
    ASSERT_TRUE(reader) << c.what << ": " << reader.error().message;
    auto values = test::read_all(*reader);
    if (c.message == nullptr) {
      ASSERT_TRUE(values) << values.error().message;
      continue;
    }
    ASSERT_FALSE(values) << c.what;
    EXPECT_EQ(values.error().kind, ErrorKind::Format) << c.what;
    EXPECT_NE(values.error().message.find(c.message), std::string::npos)
        << c.what << ": " << values.error().message;
  }
}

}  // namespace
}  // namespace platform::parquet
