/*
 * Converts version-2 pages into quote rows, underlying prices and expiration days. Every page goes
 * through read_page. There, read_envelope reads the response item by item into one reused buffer,
 * and each item is converted as it arrives until FirstFailure holds a failure. A shape or header
 * fault from the reader wins over that value failure. Any failure cuts the output back to its size
 * before the page.
 */
#include "thetadata/v2/pages.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/market/calendar.h"
#include "platform/json/json.h"
#include "platform/unicode/text.h"
#include "thetadata/page_reading.h"
#include "thetadata/v2/envelope.h"

namespace thetadata::v2 {
namespace {

using engine::market::DayNumber;
using engine::market::MinuteOfDay;
using engine::market::Timestamp;

std::int32_t as_date_number(double v) {
  if (std::isnan(v)) return 0;
  if (v <= std::numeric_limits<std::int32_t>::min())
    return std::numeric_limits<std::int32_t>::min();
  if (v >= std::numeric_limits<std::int32_t>::max())
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(v);
}

// Clamps before the cast, so -5 ms gives 0 and 1e12 ms gives 65535, while 34,259,999 ms truncates
// to minute 570.
MinuteOfDay as_minute(double milliseconds) {
  const double minute = milliseconds / 60000;
  if (std::isnan(minute) || minute <= 0) return 0;
  if (minute >= 65535) return 65535;
  return static_cast<MinuteOfDay>(minute);
}

std::optional<DayNumber> row_date(double v) {
  return engine::market::date_from_yyyymmdd(as_date_number(v));
}

std::string bad_date(double v) { return "bad date " + format_number(v); }

// What a quote tick holds for us: the elements it uses and how many it has.
struct Tick {
  double milliseconds = 0, bid = 0, ask = 0, date = 0;
  std::size_t count = 0;
};

struct TickCodec {
  template <class C>
  platform::json::Status read(C& c, Tick& out) const {
    // Unfilled slots stay 0. A tick of eleven elements still reads, as the tests show, and a short
    // one is refused later by add_rows, not here.
    std::array<double, 10> used{};
    auto count = c.read_numbers(used, "a sequence");
    if (!count) return std::unexpected(count.error());
    out = {used[0], used[3], used[7], used[9], *count};
    return {};
  }
};

constexpr TickCodec json_declaration(std::type_identity<Tick>) { return {}; }

// The expiration is read as a 64-bit integer, so the reader refuses a float such as 20240119.0 as
// a shape fault.
struct ContractId {
  std::int64_t expiration = 0;
  double strike = 0;  // thousandths of a dollar
  RightText right;
};

constexpr auto json_declaration(std::type_identity<ContractId>) {
  using namespace platform::json;
  return record<ContractId>("struct ContractId", required("expiration", &ContractId::expiration),
                            required("strike", &ContractId::strike),
                            required("right", &ContractId::right));
}

struct BulkContract {
  ContractId contract;
  std::vector<Tick> ticks;

  // Emptying rather than replacing keeps the ticks vector's storage for the next contract, since
  // EachItem calls clear() before each item.
  void clear() {
    contract = {};
    ticks.clear();
  }
};

constexpr auto json_declaration(std::type_identity<BulkContract>) {
  using namespace platform::json;
  return record<BulkContract>("struct BulkContract", required("contract", &BulkContract::contract),
                              required("ticks", &BulkContract::ticks));
}

// Converts one contract's ticks into rows, noting the first failure.
void add_rows(const BulkContract& bulk, std::vector<feed::QuoteRow>& rows, FirstFailure& failure) {
  const ContractId& id = bulk.contract;
  // Keeps the low 32 bits: 4315207415 is 2^32 + 20240119 and reads as 2024-01-19, while 4315307269
  // leaves 20339973, no date, so the message shows the whole integer.
  const auto low = static_cast<std::int32_t>(static_cast<std::uint32_t>(id.expiration));
  const auto expiry = engine::market::date_from_yyyymmdd(low);
  // Expiration and right are checked before the loop, so a contract with no ticks still fails on
  // them.
  if (!expiry) {
    return failure.note([&] { return "bad expiration " + std::to_string(id.expiration); });
  }
  if (!id.right.value) return failure.note([&] { return "bad right " + id.right.bad; });
  // A strike of 470000 thousandths gives 470.
  const double strike = id.strike / 1000;
  for (const Tick& tick : bulk.ticks) {
    if (tick.count < 10) {
      return failure.note(
          [&] { return "short quote tick of " + std::to_string(tick.count) + " fields"; });
    }
    const auto day = row_date(tick.date);
    if (!day) return failure.note([&] { return bad_date(tick.date); });
    rows.push_back({Timestamp{*day, as_minute(tick.milliseconds)}, strike, tick.bid, tick.ask,
                    *expiry, *id.right.value});
  }
}

// Appends the results of a page whose response items are Items to `out`, each converted
// by `convert(item, out, failure)`; on failure `out` is left as it was. `bytes_per_result`
// (when not 0) is about the least page text one result comes from (reserve_for_page).
template <class Item, class T, class Convert>
std::expected<void, ThetaError> read_page(std::string_view page, std::vector<T>& out,
                                          Convert convert, std::size_t bytes_per_result = 0) {
  // Size before the page, so a failure drops only this page's rows and keeps the caller's earlier
  // ones.
  const std::size_t before = out.size();
  if (bytes_per_result > 0) reserve_for_page(out, page.size(), bytes_per_result);
  FirstFailure failure;
  Item buffer;
  // After a failure the reader keeps walking the page, so a later shape fault still replaces the
  // value failure, but no further items are converted.
  auto on_item = [&](const Item& item) {
    if (!failure.failed()) convert(item, out, failure);
  };
  auto read = read_envelope(page, EachItem<Item, decltype(on_item)>{&buffer, on_item});
  // The value failure is reported only when the page's shape and header both passed.
  if (read) read = std::move(failure).outcome();
  if (!read) out.resize(before);
  return read;
}

// A page's results in a list of their own.
template <class Item, class T, class Convert>
std::expected<std::vector<T>, ThetaError> read_list(std::string_view page, Convert convert) {
  std::vector<T> out;
  if (auto read = read_page<Item>(page, out, convert); !read) {
    return std::unexpected(std::move(read.error()));
  }
  return out;
}

}  // namespace

std::expected<void, ThetaError> parse_quotes(std::string_view page,
                                             std::vector<feed::QuoteRow>& rows) {
  // A tick of ten numbers takes about 45 bytes as the terminal writes it.
  return read_page<BulkContract>(page, rows, add_rows, 40);
}

std::expected<feed::assemble::UnderlyingPrice, ThetaError> price_point(std::span<const double> row,
                                                                       PriceColumns columns) {
  // Checking the date column is enough because price < date and the time is element 0; a
  // three-field index row passes, and a two-field one fails.
  if (row.size() <= columns.date) {
    return std::unexpected(
        ThetaError::parse("short price row of " + std::to_string(row.size()) + " fields"));
  }
  const auto day = row_date(row[columns.date]);
  if (!day) return std::unexpected(ThetaError::parse(bad_date(row[columns.date])));
  return feed::assemble::UnderlyingPrice{Timestamp{*day, as_minute(row[0])}, row[columns.price]};
}

std::expected<std::vector<feed::assemble::UnderlyingPrice>, ThetaError> parse_prices(
    std::string_view page, PriceColumns columns) {
  return read_list<std::vector<double>, feed::assemble::UnderlyingPrice>(
      page, [columns](const std::vector<double>& row, auto& out, FirstFailure& failure) {
        auto point = price_point(row, columns);
        if (point) return out.push_back(*point);
        // price_point fails only through ThetaError::parse, so its ParseError text is passed on.
        failure.note([&] { return std::get<ParseError>(point.error()).text; });
      });
}

std::expected<engine::market::DayNumber, ThetaError> expiration_day(
    const platform::json::Value& value) {
  using platform::json::Kind;
  std::optional<std::int32_t> number;
  if (value.kind() == Kind::String) {
    // White space is trimmed first, so " 20240119 " and "+20240119" both read.
    number = parse_i32(platform::unicode::trim_white_space(value.as_string()));
  } else if (value.kind() == Kind::Number) {
    // A float such as 20240119.0 gives nothing here and is refused; an integer keeps its low 32
    // bits, as in add_rows.
    if (auto whole = value.as_number().as_i64()) {
      number = static_cast<std::int32_t>(static_cast<std::uint32_t>(*whole));
    }
  }
  // A number that is no date, such as -20240119 or 20241305, falls through to the failure.
  if (number) {
    if (auto day = engine::market::date_from_yyyymmdd(*number)) return *day;
  }
  // Compact JSON, except that a float written as a whole number keeps a fraction
  // (20240119.0 is no date, and must not read like one).
  std::string shown = platform::json::to_text(value);
  // A float whose text lacks a point or exponent gets .0, so the message shows 20240119.0, while
  // -0.5 and 1e+300 stay as printed.
  if (value.kind() == Kind::Number &&
      value.as_number().number_class() == platform::json::NumberClass::Float &&
      shown.find_first_of(".e") == std::string::npos) {
    shown += ".0";
  }
  return std::unexpected(ThetaError::parse("bad expiration " + platform::unicode::excerpt(shown)));
}

std::expected<std::vector<engine::market::DayNumber>, ThetaError> parse_expirations(
    std::string_view page) {
  // The reader accepts values of any JSON kind; a boolean or null fails here, and order and
  // duplicates are kept.
  return read_list<platform::json::Value, engine::market::DayNumber>(
      page, [](const platform::json::Value& value, auto& out, FirstFailure& failure) {
        auto day = expiration_day(value);
        if (day) return out.push_back(*day);
        failure.note([&] { return std::get<ParseError>(day.error()).text; });
      });
}

}  // namespace thetadata::v2
