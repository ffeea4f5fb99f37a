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
#include "platform/parquet/thrift_compact.h"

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

using PageChange = std::function<void(format::PageHeader&, std::string& payload)>;

// A file of one Int32 column in one page (after its dictionary page, when it has one), with
// the first page's header (and payload) changed by `change`; the footer is rewritten to
// match the page's new length. The column holds 1..10, or `values` when given.
std::string with_page_header(const PageChange& change, std::vector<std::int32_t> values = {},
                             bool dictionary = false) {
  Table table;
  table.specs = {{"n", ColumnType::Int32, Encoding::Plain, dictionary}};
  if (values.empty()) values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  table.values = {std::move(values)};
  const std::string file = *table.encode({}, {.page_bytes = std::size_t{16} << 20});
  const std::uint32_t footer_size = load_le<std::uint32_t>(file.data() + file.size() - 8);
  auto meta = format::decode_file_metadata(
      std::string_view(file).substr(file.size() - 8 - footer_size, footer_size));
  format::ColumnMetaData& column = *meta->row_groups[0].columns[0].meta_data;
  ByteCursor in(std::string_view(file).substr(4));
  auto header = format::decode_page_header(in);
  const std::size_t header_end =
      static_cast<std::size_t>(in.position() - reinterpret_cast<const std::uint8_t*>(file.data()));
  std::string payload = file.substr(header_end, file.size() - 8 - footer_size - header_end);
  const auto stored = static_cast<std::int64_t>(payload.size());
  change(*header, payload);
  // A payload made shorter or longer keeps the header's size in step with it.
  header->compressed_page_size += static_cast<std::int32_t>(std::int64_t(payload.size()) - stored);
  std::string page_header;
  format::encode_page_header(*header, page_header);
  column.total_compressed_size = static_cast<std::int64_t>(page_header.size() + payload.size());
  const std::string footer = format::encode_file_metadata(*meta);
  std::string out = "PAR1" + page_header + payload + footer;
  append_le<std::uint32_t>(out, static_cast<std::uint32_t>(footer.size()));
  return out + "PAR1";
}

TEST(Hostile, PageHeadersAreCheckedBeforeUse) {
  using format::PageHeader;
  // A million zeros in one page: the values allow a page of 7 MB, but the page's few
  // bytes of frame cannot hold that much.
  const std::vector<std::int32_t> zeros(1 << 20, 0);
  struct Case {
    const char* what;
    PageChange change;
    const char* message;
    std::vector<std::int32_t> values = {};
    bool dictionary = false;
  } cases[] = {
      {"unchanged", [](PageHeader&, std::string&) {}, nullptr},
      {"a size far beyond what its values can take",
       [](PageHeader& h, std::string&) { h.uncompressed_page_size = 200 << 20; },
       "page larger than its values can take"},
      {"a size far beyond what its bytes decompress to",
       [](PageHeader& h, std::string& payload) {
         h.uncompressed_page_size = 7 << 20;
         payload.resize(16);
       },
       "claims more than its compressed bytes can hold", zeros},
      {"a page beyond the size limit",
       [](PageHeader& h, std::string&) { h.uncompressed_page_size = 300 << 20; },
       "page size out of range"},
      {"a size other than its frame's",
       [](PageHeader& h, std::string&) { h.uncompressed_page_size -= 1; }, "zstd"},
      {"more values than the row group",
       [](PageHeader& h, std::string&) { h.data_page->num_values = 11; },
       "more values than its row group"},
      {"a page beyond its chunk",
       [](PageHeader& h, std::string&) { h.compressed_page_size += 1000; }, "beyond its chunk"},
      {"an encoding this reader does not read",
       [](PageHeader& h, std::string&) {
         h.data_page->encoding = format::PageEncoding::DeltaByteArray;
       },
       "unsupported encoding"},
      // Copying its no entries must not hand memcpy a null pointer (the sanitizers watch).
      {"a dictionary of no entries",
       [](PageHeader& h, std::string&) { h.dictionary_page->num_values = 0; }, "damaged data page",
       std::vector<std::int32_t>(10, 7), true},
      {"a dictionary-encoded page without a dictionary",
       [](PageHeader& h, std::string&) {
         h.data_page->encoding = format::PageEncoding::RleDictionary;
       },
       "without a dictionary"},
  };
  for (const Case& c : cases) {
    auto reader = test::open_bytes(with_page_header(c.change, c.values, c.dictionary));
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

// Our small file with its footer decoded, changed by `change` and encoded again.
std::string with_footer(const std::function<void(format::FileMetaData&)>& change) {
  const std::string file = *test::mixed_table(50).encode();
  const std::uint32_t length = load_le<std::uint32_t>(file.data() + file.size() - 8);
  const std::size_t start = file.size() - 8 - length;
  auto meta = format::decode_file_metadata(std::string_view(file).substr(start, length));
  change(*meta);
  const std::string footer = format::encode_file_metadata(*meta);
  std::string out = file.substr(0, start) + footer;
  append_le<std::uint32_t>(out, static_cast<std::uint32_t>(footer.size()));
  return out + "PAR1";
}

// A footer is judged while it is decoded: what would make it cost more than a small
// multiple of its bytes (entries of no content, more columns than the caller's files
// have) is refused as soon as it shows.
TEST(Hostile, FooterShapesAreJudgedAsTheyAreRead) {
  std::string before_schema;
  {
    thrift::ThriftWriter w(before_schema);
    w.begin_list(4, thrift::Type::Struct, 1);  // a row group, before any schema
    w.begin_element_struct();
    w.begin_list(1, thrift::Type::Struct, 0);
    w.end_struct();
    w.end_struct();
  }
  struct Case {
    const char* what;
    std::string footer_or_file;
    FileShape shape;
    const char* message;
  } cases[] = {
      {"a row group without one of the columns",
       with_footer([](format::FileMetaData& m) { m.row_groups[0].columns.pop_back(); }),
       {},
       "row group does not hold every column"},
      {"a column chunk without its metadata",
       with_footer([](format::FileMetaData& m) { m.row_groups[0].columns[1].meta_data.reset(); }),
       {},
       "column chunk has no metadata"},
      {"a column chunk of a nested column",
       with_footer([](format::FileMetaData& m) {
         m.row_groups[0].columns[0].meta_data->path_in_schema.push_back("inner");
       }),
       {},
       "column chunk of a nested column"},
      {"more columns than the caller's files have",
       *test::mixed_table(50).encode(),
       {.max_columns = 3},
       "schema holds more columns than its files can"},
      {"a longer footer than the caller's files have",
       *test::mixed_table(50).encode(),
       {.max_footer_bytes = 200},
       "footer longer than its files can be"},
  };
  for (const Case& c : cases) {
    auto reader = Reader::open(memory_file(c.footer_or_file), c.shape);
    ASSERT_FALSE(reader) << c.what;
    EXPECT_EQ(reader.error().kind, ErrorKind::Format) << c.what;
    EXPECT_EQ(reader.error().message, c.message) << c.what;
  }
  auto early = format::decode_file_metadata(before_schema);
  ASSERT_FALSE(early);
  EXPECT_EQ(early.error().message, "footer lists its row groups before its schema");
}

}  // namespace
}  // namespace platform::parquet
