// Hostile day files: each one small on disk (or sparse), each built to make a careless
// reader allocate far more than the file can honestly hold. Every file is read in a child
// process, as the cache reads a day (store::day::open, then the rows), and the child's
// peak resident memory is measured (getrusage): the read may grow it by at most 64 MiB,
// and must end as a damaged day does, with a `format` error or the file discarded at
// open, and in both cases the file gone so that the day is pulled again.
//
// Beside them, honest days read narrowed (at a smaller max DTE than they were cached
// for): the read's memory must follow the quotes it keeps, not the rows on disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/parquet/bytes.h"
#include "platform/parquet/footer_codec.h"
#include "platform/parquet/page_header_codec.h"
#include "store/day/day_meta.h"
#include "store/day/write_day.h"
#include "store/read_day.h"
#include "store/test_days.h"
#include "testing/temp_dir.h"
#include "testing/zstd_frames.h"

namespace store {
namespace {

namespace pq = platform::parquet;
namespace fmt = platform::parquet::format;
using engine::market::Quote;
using engine::market::Snapshot;
using engine::types::OptionType;

constexpr engine::market::DayNumber kDay = 20000;
constexpr long kBoundKib = 64 * 1024;
constexpr long kReaderKib = 32 * 1024;  // the reader's own buffers, and a sanitizer's quarantine
constexpr engine::market::DayNumber kWide = 31;  // the max DTE the narrowed days cover

std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A real day file of one quote: its schema and key-value entries are the templates (its
// metadata counts one quote and covers expiries up to the day itself).
fmt::FileMetaData one_quote_footer(const std::filesystem::path& dir) {
  const std::filesystem::path path = dir / "template.parquet";
  const std::vector<engine::market::Snapshot> day = {
      test::bar(kDay, 600, {Quote{4000, 1, 1.05, kDay, OptionType::Call}})};
  EXPECT_TRUE(day::write_day(path, test::meta_for(day, kDay, {kDay, 570, 960}), test::refs(day)));
  const std::string bytes = file_bytes(path);
  const std::uint32_t length = pq::load_le<std::uint32_t>(bytes.data() + bytes.size() - 8);
  auto footer =
      fmt::decode_file_metadata(std::string_view(bytes).substr(bytes.size() - 8 - length, length));
  EXPECT_TRUE(footer.has_value());
  footer->row_groups.clear();
  return *footer;
}

std::string page(fmt::PageHeader header, std::string_view payload) {
  std::string out;
  fmt::encode_page_header(header, out);
  return out.append(payload);
}

std::string data_page(std::int32_t values, fmt::PageEncoding encoding, std::string_view payload,
                      std::int32_t uncompressed = -1) {
  fmt::PageHeader h;
  h.type = fmt::PageType::DataPage;
  h.uncompressed_page_size = uncompressed >= 0 ? uncompressed : std::int32_t(payload.size());
  h.compressed_page_size = static_cast<std::int32_t>(payload.size());
  h.data_page = fmt::DataPageHeader{.num_values = values, .encoding = encoding};
  return page(h, payload);
}

std::string dictionary_page(std::int32_t entries, std::string_view values) {
  fmt::PageHeader h;
  h.type = fmt::PageType::DictionaryPage;
  h.uncompressed_page_size = h.compressed_page_size = static_cast<std::int32_t>(values.size());
  h.dictionary_page = fmt::DictionaryPageHeader{.num_values = entries};
  return page(h, values);
}

// `values` dictionary indices of bit width 0 (all the one entry) in one RLE run.
std::string one_run(std::uint64_t values) {
  std::string out(1, '\0');
  pq::append_uvarint(out, values << 1);
  return out;
}

// `values` booleans in one RLE run, behind the length that RLE booleans carry.
std::string boolean_run(std::uint64_t values) {
  std::string runs;
  pq::append_uvarint(runs, values << 1);
  runs.push_back('\1');
  std::string out;
  pq::append_le<std::uint32_t>(out, static_cast<std::uint32_t>(runs.size()));
  return out + runs;
}

// A column's chunk: its pages, whether the first is a dictionary page, and its codec.
struct Chunk {
  std::string pages;
  bool dictionary = false;
  fmt::Codec codec = fmt::Codec::Uncompressed;
  std::uint64_t claimed = 0;  // the size the footer states, when not the pages' own
};

// The physical width of a value of the column, for plain dictionary entries.
std::string one_value(fmt::PhysicalType type) {
  return std::string(type == fmt::PhysicalType::Double ? 8 : 4, '\0');
}

// Every column's values as one dictionary entry repeated `rows` times (booleans as one
// RLE run): a few bytes for any number of rows. The entry is zero, or `int32` for a
// column of 32-bit integers.
Chunk repeated(fmt::PhysicalType type, std::uint64_t rows, std::int32_t int32 = 0) {
  const auto n = static_cast<std::int32_t>(rows);
  if (type == fmt::PhysicalType::Boolean) {
    return {data_page(n, fmt::PageEncoding::Rle, boolean_run(rows))};
  }
  std::string entry = one_value(type);
  if (type == fmt::PhysicalType::Int32) std::memcpy(entry.data(), &int32, sizeof int32);
  return {dictionary_page(1, entry) + data_page(n, fmt::PageEncoding::RleDictionary, one_run(rows)),
          true};
}

// The template footer with its metadata counting `quotes` quotes that cover `coverage`.
fmt::FileMetaData claiming(fmt::FileMetaData footer, std::uint64_t quotes, Coverage coverage) {
  for (pq::KeyValue& entry : footer.key_value_metadata) {
    if (entry.key != "quandrel.day") continue;
    auto meta = day::read_day_meta(entry.value.value_or(""));
    EXPECT_TRUE(meta.has_value() && meta->has_value());
    day::DayMeta claimed = meta.value_or(std::nullopt).value_or(day::DayMeta{});
    claimed.quotes = quotes;
    claimed.coverage = coverage;
    entry.value = platform::json::to_text(claimed);
  }
  return footer;
}

// A day file of one row group of `rows` rows whose metadata is the template's; column
// `c`'s chunk is `chunk(c, type)`. `gap` bytes of hole (a sparse file) lie between the
// chunks and the footer.
void write_crafted(const std::filesystem::path& path, const fmt::FileMetaData& templ,
                   std::uint64_t rows,
                   const std::function<Chunk(std::size_t, fmt::PhysicalType)>& chunk,
                   std::uint64_t gap = 0) {
  fmt::FileMetaData footer = templ;
  footer.num_rows = static_cast<std::int64_t>(rows);
  fmt::RowGroup& group = footer.row_groups.emplace_back();
  group.num_rows = footer.num_rows;
  std::string head = "PAR1";
  for (std::size_t c = 1; c < footer.schema.size(); ++c) {
    const fmt::SchemaElement& e = footer.schema[c];
    const Chunk made = chunk(c - 1, *e.type);
    fmt::ColumnMetaData meta;
    meta.type = *e.type;
    meta.encodings = {fmt::PageEncoding::Plain, fmt::PageEncoding::RleDictionary};
    meta.path_in_schema = {e.name};
    meta.codec = made.codec;
    meta.num_values = footer.num_rows;
    meta.total_compressed_size =
        static_cast<std::int64_t>(made.claimed > 0 ? made.claimed : made.pages.size());
    meta.total_uncompressed_size = meta.total_compressed_size;
    meta.data_page_offset = static_cast<std::int64_t>(head.size());
    if (made.dictionary) meta.dictionary_page_offset = meta.data_page_offset;
    group.columns.push_back({.file_offset = 0, .meta_data = meta});
    head += made.pages;
  }
  const std::string encoded = fmt::encode_file_metadata(footer);
  std::string tail = encoded;
  pq::append_le<std::uint32_t>(tail, static_cast<std::uint32_t>(encoded.size()));
  tail += "PAR1";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
  const auto at = static_cast<off_t>(head.size() + gap);
  ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), at), static_cast<ssize_t>(tail.size()));
  ::close(fd);
}

// "PAR1", a hole, then a footer length of `length` bytes and "PAR1": a sparse file.
void write_footer_length(const std::filesystem::path& path, std::uint32_t length) {
  std::string tail;
  pq::append_le<std::uint32_t>(tail, length);
  tail += "PAR1";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, "PAR1", 4, 0), 4);
  const auto at = static_cast<off_t>(std::uint64_t{length} + 4);
  ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), at), static_cast<ssize_t>(tail.size()));
  ::close(fd);
}

// What a read in a child process came to, and how much it grew the child's peak RSS.
struct Measured {
  std::string outcome;
  long grown_kib = -1;
};

long peak_kib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Reads the day at `path` `times` over in a child process, holding every answer as a
// loaded window holds its days: "format: <cause>" for a format error, "discarded" when
// open threw the file away, "read <n> snapshots of <q> quotes" (the last answer), anything
// else as it came.
Measured read_in_child(const std::filesystem::path& path,
                       const ReadNeed& need = {.need = {30, 570, 960}}, int times = 1) {
  int channel[2];
  if (::pipe(channel) != 0) return {"no pipe"};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(channel[0]);
    const long before = peak_kib();
    std::vector<std::vector<Snapshot>> held;
    std::string outcome;
    for (int i = 0; i < times; ++i) {
      auto got = read_day(kDay, path, need);
      if (!got) {
        const auto* format = std::get_if<FormatError>(&got.error());
        outcome = format ? "format: " + format->cause : platform::json::to_text(got.error());
        break;
      }
      outcome = got->empty() && !std::filesystem::exists(path)
                    ? "discarded"
                    : "read " + std::to_string(got->size()) + " snapshots of " +
                          std::to_string(test::quote_count(*got)) + " quotes";
      held.push_back(std::move(*got));
    }
    const long grown = peak_kib() - before;
    std::string message(reinterpret_cast<const char*>(&grown), sizeof grown);
    message += outcome;
    (void)!::write(channel[1], message.data(), message.size());
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string message;
  char buffer[4096];
  for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) message.append(buffer, n);
  ::close(channel[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || message.size() < sizeof(long)) {
    return {"the reading process died (status " + std::to_string(status) + ")"};
  }
  Measured m;
  std::memcpy(&m.grown_kib, message.data(), sizeof(long));
  m.outcome = message.substr(sizeof(long));
  return m;
}

TEST(HostileDays, ReadInBoundedMemoryAndDiscarded) {
  testing_support::TempDir dir;
  const fmt::FileMetaData templ = one_quote_footer(dir.path());
  const std::filesystem::path path = dir.path() / "20241004.parquet";
  using Write = std::function<void()>;
  const auto each = [](Chunk first) {
    return [first](std::size_t c, fmt::PhysicalType type) {
      return c == 0 ? first : repeated(type, 1);
    };
  };
  const struct {
    const char* what;
    Write write;
  } cases[] = {
      {"a footer of 300,000 one-byte column chunks",
       [&] {
         fmt::FileMetaData footer = templ;
         footer.row_groups.emplace_back().columns.resize(300000);
         const std::string encoded = fmt::encode_file_metadata(footer);
         std::string bytes = "PAR1" + encoded;
         pq::append_le<std::uint32_t>(bytes, static_cast<std::uint32_t>(encoded.size()));
         std::ofstream(path, std::ios::binary) << bytes << "PAR1";
       }},
      {"40 million rows of one dictionary run where the metadata counts one quote",
       [&] {
         write_crafted(path, templ, 40'000'000, [](std::size_t, fmt::PhysicalType type) {
           return repeated(type, 40'000'000);
         });
       }},
      {"a page that claims 256 MiB, its zstd frame as large",
       [&] {
         write_crafted(path, templ, 1,
                       each({data_page(1, fmt::PageEncoding::Plain,
                                       testing_support::zstd_run(0, 256 << 20), 256 << 20),
                             false, fmt::Codec::Zstd}));
       }},
      {"a zstd frame that expands to 8 GiB behind a page of one value",
       [&] {
         write_crafted(path, templ, 1,
                       each({data_page(1, fmt::PageEncoding::Plain,
                                       testing_support::zstd_run(0, std::uint64_t{8} << 30), 4),
                             false, fmt::Codec::Zstd}));
       }},
      {"a footer length of 2 GiB in a sparse file",
       [&] { write_footer_length(path, std::uint32_t{2} << 30); }},
      {"a page header that announces a list of 2^32 - 1 entries",
       [&] {
         // Fields 1 to 3 (a data page of sizes 1 and 1), then field 4 as a list of
         // 2^32 - 1 32-bit integers, which no page has room for.
         const char header[] = {0x15,   0x00,   0x15,   0x02,   0x15,   0x02, 0x19,
                                '\xf5', '\xff', '\xff', '\xff', '\xff', 0x0f};
         write_crafted(path, templ, 1, each({std::string(header, sizeof header)}));
       }},
      {"a column chunk that claims 1.5 GiB of a sparse file",
       [&] {
         Chunk huge = repeated(fmt::PhysicalType::Int32, 1);
         huge.claimed = std::uint64_t{3} << 29;
         write_crafted(path, templ, 1, each(huge), huge.claimed);
       }},
      {"a dictionary page of no entries",
       [&] {
         write_crafted(path, templ, 1, [](std::size_t c, fmt::PhysicalType type) {
           if (c != 1) return repeated(type, 1);
           return Chunk{
               dictionary_page(0, "") + data_page(1, fmt::PageEncoding::RleDictionary, one_run(1)),
               true};
         });
       }},
  };
  for (const auto& c : cases) {
    c.write();
    const Measured m = read_in_child(path);
    EXPECT_TRUE(m.outcome == "discarded" || m.outcome.starts_with("format: "))
        << c.what << ": " << m.outcome;
    EXPECT_LE(m.grown_kib, kBoundKib) << c.what << ": " << m.outcome;
    EXPECT_FALSE(std::filesystem::exists(path)) << c.what << ": the day stays";
    std::filesystem::remove(path);
  }
}

// A day of one-minute bars from 570 to 960, each quoting 4 strikes, call and put, of every
// expiry from the day to `max_dte` days on, as a load at that max DTE caches it.
std::vector<Snapshot> wide_day(engine::market::DayNumber max_dte) {
  std::vector<Snapshot> day;
  for (std::uint16_t m = 570; m <= 960; ++m) {
    Snapshot& s = day.emplace_back(test::bar(kDay, m, {}));
    for (engine::market::DayNumber dte = 0; dte <= max_dte; ++dte) {
      for (int k = 0; k < 8; ++k) {
        s.quotes.push_back(Quote{4000 + 5.0 * (k / 2), 1, 1.05, kDay + dte,
                                 k % 2 ? OptionType::Call : OptionType::Put});
      }
    }
  }
  return day;
}

// Honest days read at max DTE 0, far narrower than they were cached for: the memory a read
// takes and the answer keeps follow the quotes kept (32 bytes each), not the rows on disk
// nor the quotes the metadata counts (room for those would be 61 MiB and 122 MiB).
TEST(NarrowedDays, ReadInMemoryOfTheQuotesKept) {
  testing_support::TempDir dir;
  const fmt::FileMetaData templ = one_quote_footer(dir.path());
  const std::filesystem::path path = dir.path() / "20241004.parquet";
  const ReadNeed need{.need = {0, 570, 960}};
  constexpr int kReads = 20;  // a window of 20 such days, held as a loaded chain holds them
  const struct {
    const char* what;
    std::function<void()> write;
    int reads;
    std::size_t snapshots, quotes;  // of each read
  } cases[] = {
      {"a day of 100,096 quotes cached at max DTE 31",
       [&] {
         const auto day = wide_day(kWide);
         ASSERT_TRUE(day::write_day(path, test::meta_for(day, kDay, {kDay + kWide, 570, 960}),
                                    test::refs(day)));
       },
       kReads, 391, 391 * 8},
      {"a day of a few KB whose metadata counts 4,000,000 quotes, all past the limit",
       [&] {
         constexpr std::uint64_t kRows = 4'000'000;
         write_crafted(path, claiming(templ, kRows, {kDay + kWide, 570, 960}), kRows,
                       [](std::size_t c, fmt::PhysicalType type) {
                         if (c == 0) return repeated(type, kRows, 600);           // minute_et
                         if (c == 1) return repeated(type, kRows, kDay + kWide);  // expiry
                         return repeated(type, kRows);
                       });
       },
       1, 0, 0},
  };
  for (const auto& c : cases) {
    c.write();
    const Measured m = read_in_child(path, need, c.reads);
    EXPECT_EQ(m.outcome, "read " + std::to_string(c.snapshots) + " snapshots of " +
                             std::to_string(c.quotes) + " quotes")
        << c.what;
    const auto kept_kib = static_cast<long>(c.reads * c.quotes * sizeof(Quote) / 1024);
    EXPECT_LE(m.grown_kib, kept_kib + kReaderKib) << c.what << ": " << kept_kib << " KiB kept";
    EXPECT_TRUE(std::filesystem::exists(path)) << c.what << ": the day is gone";
    std::filesystem::remove(path);
  }
}

}  // namespace
}  // namespace store
