// Writes the fuzz targets' seed corpora from our own writers and the tests' fake vendors:
// quandrel_fuzz_seeds <corpus folder> writes <folder>/<target>/seed-<name> for each target.
// Seeds are kept small (a few KiB), so that the fuzzer mutates what matters and the corpus
// replay stays cheap. Run again when a format changes; files added to a corpus by hand (a
// foreign writer's file, a former finding) stay.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/market/snapshot.h"
#include "platform/json/json.h"
#include "platform/parquet/writer.h"
#include "store/day/day_meta.h"
#include "store/day/price_scale.h"
#include "store/day/write_day.h"
#include "testing/fake_databento_lines.h"
#include "testing/fake_terminal_pages.h"

namespace {

namespace pq = platform::parquet;
using engine::market::DayNumber;
using engine::market::Snapshot;
using engine::types::OptionType;

// The single trading day every seed is built around: bars, expirations and coverage are all
// counted from it.
constexpr DayNumber k20240308 = 19790;
constexpr std::int64_t kEasternMidnight = 1709874000;  // 2024-03-08 05:00 UTC

void write(const std::filesystem::path& file, const std::string& bytes) {
  // Creates the target's folder on demand, so each seed function can write into a fresh corpus
  // folder.
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

std::string read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // A file that cannot be opened reads as an empty string.
  return {std::istreambuf_iterator<char>(in), {}};
}

// Three bars of a few contracts, at prices given to `digits` decimals: two decimals are
// stored as scaled integers, more as floats.
std::vector<Snapshot> small_day(int digits) {
  std::vector<Snapshot> day;
  // With two digits each step is a whole cent. The other unit does not end in a few decimals, so
  // those prices need the float form. For example, minute 570 and strike 5090 at two digits give
  // bid 10 + 0.01 * 5660 = 66.6.
  const double unit = digits == 2 ? 0.01 : 0.0001 / 3;
  // Minute 575 leaves a gap after 571, so the bars are not all one minute apart.
  for (std::uint16_t minute : {570, 571, 575}) {
    // minute % 7 moves the spot from bar to bar: 570 gives 5103.25, 571 gives 5104.25 and 575
    // gives 5101.25.
    Snapshot s{.quotes = {}, .time = {k20240308, minute}, .spot = 5100.25 + minute % 7};
    // Three strikes times two rights make six quotes per bar and 18 in all. Only strike 5112.5
    // expires a week later; the others expire on the day.
    for (double strike : {5090.0, 5100.0, 5112.5})
      for (OptionType right : {OptionType::Put, OptionType::Call})
        s.quotes.push_back({.strike = strike,
                            .bid = 10 + unit * (minute + strike),
                            .ask = 10.5 + unit * (minute + strike),
                            .expiry = static_cast<DayNumber>(k20240308 + (strike > 5100 ? 7 : 0)),
                            .right = right});
    day.push_back(std::move(s));
  }
  return day;
}

void day_seeds(const std::filesystem::path& out) {
  for (const int digits : {2, 6}) {
    const std::vector<Snapshot> day = small_day(digits);
    // The pointers point into `day`, which is not changed after this, so they stay valid through
    // write_day.
    std::vector<const Snapshot*> refs;
    std::uint64_t quotes = 0;
    for (const Snapshot& s : day) refs.push_back(&s), quotes += s.quotes.size();
    const store::day::DayMeta meta{.date = k20240308,
                                   .option_root = "SPXW",
                                   .underlying = "SPX",
                                   .interval_minutes = 1,
                                   .coverage = {k20240308 + 7, 570, 960},
                                   .bars = day.size(),
                                   .quotes = quotes,
                                   .price_scale = store::day::choose_price_scale(refs)};
    const std::filesystem::path file = out / "day" / (digits == 2 ? "seed-scaled" : "seed-floats");
    // write_day is handed the path directly rather than through write, so the folder is created
    // here.
    std::filesystem::create_directories(file.parent_path());
    // Small pages and row groups, so that the seed holds several of each.
    if (auto w = store::day::write_day(file, meta, refs, {.row_group_rows = 10, .page_bytes = 64});
        !w) {
      std::fprintf(stderr, "cannot write the day seed %s\n", file.c_str());
      std::exit(1);
    }
    // The day's metadata goes to the JSON corpus only once, from the scaled day.
    if (digits == 2) write(out / "json" / "seed-day-meta", platform::json::to_text(meta));
  }
}

void parquet_seeds(const std::filesystem::path& out) {
  // 120 rows in row groups of 64 give two groups, of 64 and 56 rows.
  constexpr std::size_t kRows = 120;
  std::vector<std::uint16_t> minutes;
  std::vector<std::int32_t> counts;
  std::vector<double> prices;
  std::vector<std::uint8_t> flags;
  for (std::size_t i = 0; i < kRows; ++i) {
    // Each minute repeats for 7 rows, so the minutes run from 570 to 587.
    minutes.push_back(static_cast<std::uint16_t>(570 + i / 7));
    // The values run from -100 to 99 in a scattered order. For example, i = 1 gives 7919 % 200 -
    // 100 = 19.
    counts.push_back(static_cast<std::int32_t>((i * 7919) % 200) - 100);
    // For example, i = 14 gives 1 * 0.25 + 0.014 = 0.264.
    prices.push_back(static_cast<double>(i % 13) * 0.25 + 1e-3 * static_cast<double>(i));
    flags.push_back(i % 3 == 0);
  }
  // c2 and p2 reuse the counts and prices, so two columns share each value array.
  const std::vector<pq::ColumnView> values{minutes, counts, prices, flags, counts, prices};
  // One key-value entry has a value and one has none, so both forms reach the reader.
  const std::vector<pq::KeyValue> entries{{"note", "seed"}, {"empty", std::nullopt}};
  struct Layout {
    const char* name;
    std::vector<pq::ColumnSpec> columns;
  };
  using enum pq::ColumnType;
  using enum pq::Encoding;
  // The second layout sets each spec's fourth member to false, which the first leaves at its
  // default. It also uses delta and byte-stream-split encodings where the first is plain
  // throughout.
  const Layout layouts[] = {
      {"seed-dictionaries",
       {{"m", UInt16, Plain},
        {"c", Int32, Plain},
        {"p", Float64, Plain},
        {"f", Boolean, Plain},
        {"c2", Int32, Plain},
        {"p2", Float64, Plain}}},
      {"seed-encodings",
       {{"m", UInt16, DeltaBinaryPacked, false},
        {"c", Int32, DeltaBinaryPacked, false},
        {"p", Float64, ByteStreamSplit, false},
        {"f", Boolean, Plain, false},
        {"c2", Int32, Plain, false},
        {"p2", Float64, Plain, false}}},
  };
  for (const Layout& layout : layouts) {
    auto file =
        pq::encode_file(layout.columns, values, entries, {.row_group_rows = 64, .page_bytes = 256});
    if (!file) {
      std::fprintf(stderr, "cannot encode the Parquet seed %s\n", layout.name);
      std::exit(1);
    }
    write(out / "parquet" / layout.name, *file);
  }
  // A day file is a Parquet file too.
  write(out / "parquet" / "seed-day", read(out / "day" / "seed-scaled"));
}

void terminal_seeds(const std::filesystem::path& out) {
  using namespace testing_support;
  // Two expirations: the day itself and a week later.
  const std::vector<DayNumber> expirations{k20240308, k20240308 + 7};
  const FakeRange range{
      .first_day = k20240308, .last_day = k20240308, .start_minute = 570, .end_minute = 573};
  FakeMarket market;
  market.expirations = expirations;
  const std::vector<FakeQuote> quotes = fake_quotes(market, expirations, range);
  // A bulk page carrying a next-page link, so that the paging-header reader of the version-2
  // target has one to find.
  write(out / "thetadata_v2" / "seed-bulk", v2_bulk_page(quotes, "http://127.0.0.1:25510/next"));
  write(out / "thetadata_v2" / "seed-expirations", v2_expirations_page(expirations));
  write(out / "thetadata_v2" / "seed-index-prices", v2_price_page(range, true));
  write(out / "thetadata_v2" / "seed-stock-prices", v2_price_page(range, false));
  // One chain page in each of its three forms: grouped, flat and mixed.
  write(out / "thetadata_v3" / "seed-grouped", v3_chain_page(quotes, ChainForm::Grouped));
  write(out / "thetadata_v3" / "seed-flat", v3_chain_page(quotes, ChainForm::Flat));
  write(out / "thetadata_v3" / "seed-mixed", v3_chain_page(quotes, ChainForm::Mixed));
  write(out / "thetadata_v3" / "seed-expirations", v3_expirations_page(expirations));
  write(out / "thetadata_v3" / "seed-index-prices", v3_price_page(range, true));
  write(out / "thetadata_v3" / "seed-stock-prices", v3_price_page(range, false));
  // The JSON corpus also gets real vendor pages, so the JSON target starts from documents the
  // readers actually see; this one has an empty link.
  write(out / "json" / "seed-v2-bulk", v2_bulk_page(quotes, ""));
  write(out / "json" / "seed-v3-chain", v3_chain_page(quotes, ChainForm::Mixed));
}

void databento_seeds(const std::filesystem::path& out) {
  using namespace testing_support::fake_databento;
  // Seconds since the epoch of a minute counted from the seed day's Eastern midnight; for example,
  // at(570) = kEasternMidnight + 34200.
  const auto at = [](int minute_et) { return kEasternMidnight + std::int64_t{minute_et} * 60; };
  // Three instrument definitions, then the "--" line that separates them from the records.
  std::string day = definition_line(1, "SPXW  240308C05100000", at(0)) + "\n" +
                    definition_line(2, "SPXW  240308P05100000", at(0)) + "\n" +
                    definition_line(3, "SPX   240315C05100000", at(0)) + "\n--\n";
  // Records stamped at the end of their minute: the session's first bars, its last (16:00)
  // and one after its end (16:01), which enters no bar.
  for (int minute : {570, 571, 572, 960, 961})
    day += quote_line(1, at(minute), 12.5, 13) + "\n" +
           event_timed_quote_line(2, at(minute), 11.25, 11.75) + "\n";
  write(out / "databento" / "seed-day", day);
  // Adds a second day, starting at(1440), one day after the first midnight, with one quote at
  // minute 600 of that day.
  write(out / "databento" / "seed-two-days",
        day + "--\n" + definition_line(1, "SPXW  240311C05100000", at(1440)) + "\n--\n" +
            quote_line(1, at(1440 + 600), 9, 9.5) + "\n");
  write(out / "json" / "seed-databento-quote", quote_line(1, at(571), 12.5, 13));
  // A far wing without a bid, in both price forms, and a record with both sides empty.
  write(out / "databento" / "seed-one-sided",
        definition_line(1, "SPXW  240308C05300000", at(0)) + "\n" +
            definition_line(2, "SPXW  240308P05300000", at(0)) + "\n--\n" +
            quote_line(1, at(571), 0.1, 0.15) + "\n" + bidless_quote_line(2, at(571), 0.05) + "\n" +
            bidless_quote_line(1, at(572), 0.1, PriceForm::Pretty) + "\n" +
            empty_quote_line(2, at(573)) + "\n");
}

void json_seeds(const std::filesystem::path& out) {
  // A record matching Sample plus an unknown "other" member, so the typed reader must skip fields
  // it does not declare.
  write(out / "json" / "seed-sample",
        R"({"name": "short put", "values": [1, -2.5, 1e-7, 3e21], "count": 7, "offset": -9,)"
        R"( "flag": true, "other": {"nested": [null, "\u00e9\ud83d\ude00\n"]}})");
  // Integers at the unsigned and signed 64-bit limits, and exponents near and beyond the double
  // range.
  write(out / "json" / "seed-numbers",
        "[0, -0, 18446744073709551615, -9223372036854775808, 1.5e300, 2.0, 1E-400, 0.1]");
  // Arrays and objects nested several levels deep, including empty ones.
  write(out / "json" / "seed-nested", R"([[[{"a": [[{}]], "b": {"c": []}}]], "x", false])");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path out = argv[1];
  // The order matters: parquet_seeds copies a file that day_seeds writes.
  day_seeds(out);
  parquet_seeds(out);
  terminal_seeds(out);
  databento_seeds(out);
  json_seeds(out);
  return 0;
}
