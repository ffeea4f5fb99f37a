/*
 * Renders the fake terminal's answers from a market computed on demand, with no state kept between
 * calls. fake_bars lists the bar times of a range, leaving out Good Friday and, when the range
 * says so, weekends. fake_quotes turns those bars into one quote per contract per bar. The page
 * functions append quotes, expirations or bars as JSON text. Version 3 writes dates as
 * "YYYY-MM-DD" and version 2 as yyyymmdd integers, both through the local civil-date conversion.
 * Output depends only on the arguments and on the market's tweak.
 */
#include "testing/fake_terminal_pages.h"

#include <charconv>
#include <cstdio>

namespace testing_support {
namespace {

using engine::market::DayNumber;
using engine::market::MinuteOfDay;
using engine::types::OptionType;

// The civil date of a day number, written without the client's own helpers so that the
// fake and the client do not share a mistake.
struct Civil {
  std::int64_t year, month, day;
};
// Shifts the day count to a year starting on March 1, so that the leap day falls last, and splits
// it into 400-year eras of 146097 days. Example: n = 0 gives z = 719468, era 4, day of era 135080,
// year of era 369, day of year 306, mp 10, so month 1, day 1, year 369 + 1600 + 1 = 1970.
Civil civil(DayNumber n) {
  std::int64_t z = std::int64_t{n} + 719468;
  // Rounds the era toward negative infinity so that days before 0000-03-01 still land in the right
  // era.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the year after the March-based one, hence the + 1 when m <= 2.
  return {yoe + era * 400 + (m <= 2), m, d};
}

std::string dashed(DayNumber n) {
  const Civil c = civil(n);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld", static_cast<long long>(c.year),
                static_cast<long long>(c.month), static_cast<long long>(c.day));
  return buf;
}

// For example, 2024-03-29 becomes 20240329, the form the version-2 pages use for dates.
std::int64_t digits(DayNumber n) {
  const Civil c = civil(n);
  return c.year * 10000 + c.month * 100 + c.day;
}

// Minute of day 570 becomes "T09:30:00.000" after the dashed date.
std::string timestamp(DayNumber day, MinuteOfDay minute) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%sT%02u:%02u:00.000", dashed(day).c_str(), unsigned(minute / 60),
                unsigned(minute % 60));
  return buf;
}

void number(std::string& out, double v) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, end);
}

void integer(std::string& out, std::int64_t v) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, end);
}

bool same_contract(const FakeQuote& a, const FakeQuote& b) {
  return a.expiration == b.expiration && a.strike == b.strike && a.right == b.right;
}

// Calls `f(begin, end)` for every run of quotes of one contract.
template <class F>
void each_contract(std::span<const FakeQuote> quotes, F f) {
  // Only adjacent quotes are grouped, so a contract whose quotes are split by another contract
  // comes out as two runs.
  for (std::size_t begin = 0; begin < quotes.size();) {
    std::size_t end = begin + 1;
    while (end < quotes.size() && same_contract(quotes[begin], quotes[end])) ++end;
    f(quotes.subspan(begin, end - begin));
    begin = end;
  }
}

// The members of a v3 quote besides timestamp, bid and ask, as the terminal adds them.
void v3_tick_members(std::string& out, const FakeQuote& q) {
  out += R"("timestamp":")" + timestamp(q.day, q.minute) +
         R"(","bid_size":10,"bid_exchange":5,"bid":)";
  number(out, q.bid);
  out += R"(,"bid_condition":50,"ask_size":12,"ask_exchange":5,"ask":)";
  number(out, q.ask);
  out += R"(,"ask_condition":50)";
}

void v3_contract_members(std::string& out, const FakeQuote& q) {
  out += R"("symbol":"SPXW","expiration":")" + dashed(q.expiration) + R"(","strike":)";
  number(out, q.strike);
  out += q.right == OptionType::Call ? R"(,"right":"CALL")" : R"(,"right":"PUT")";
}

}  // namespace

// The price rises by 0.01 a minute and shifts with the day's last digit. For example, day 0 at
// minute 570 gives 4705.7.
double fake_spot(DayNumber day, MinuteOfDay minute) { return 4700 + (day % 10) + minute * 0.01; }

namespace {

// A stock's OHLC bar as the terminal stamps it: at its opening time t, holding the trades
// from t to t + interval. The fake's trades follow fake_spot upwards, so the open is the
// price at t (what the quotes standing at t go with) and the close, the last trade a
// moment before the next bar, is ahead of it.
struct StockBar {
  double open, high, low, close;
};

StockBar stock_bar(engine::market::Timestamp bar, std::uint16_t interval_minutes) {
  // An interval of 0 is treated as one minute, as in fake_bars.
  const unsigned step = interval_minutes == 0 ? 1 : interval_minutes;
  const double open = fake_spot(bar.date, bar.minute_et);
  // The close lies half a cent below the next bar's open. For day 0 at minute 570 with a 1-minute
  // step, the open is 4705.7 and the close is 4705.71 - 0.005 = 4705.705. Because prices only rise
  // within a day, high = close and low = open.
  const double close = fake_spot(bar.date, static_cast<MinuteOfDay>(bar.minute_et + step)) - 0.005;
  return {.open = open, .high = close, .low = open, .close = close};
}

}  // namespace

bool fake_good_friday(DayNumber day) {
  const Civil c = civil(day);
  if (c.year < 1583) return false;  // Gregorian years only, from its first full year on
  const std::int64_t y = c.year;
  const std::int64_t k = y / 100;
  const std::int64_t p = (13 + 8 * k) / 25;
  const std::int64_t q = k / 4;
  const std::int64_t m = (15 - p + k - q) % 30;
  const std::int64_t n = (4 + k - q) % 7;
  const std::int64_t d = (19 * (y % 19) + m) % 30;
  const std::int64_t e = (2 * (y % 4) + 4 * (y % 7) + 6 * d + n) % 7;
  // Easter is March 22 + d + e, counted on into April, but for Gauss's two exceptions.
  std::int64_t march_day = 22 + d + e;
  if (d == 29 && e == 6) march_day = 31 + 19;
  if (d == 28 && e == 6 && (11 * m + 11) % 30 < 19) march_day = 31 + 18;
  // Good Friday is two days before Easter. A value above 31 is an April day. For 2024: d = 4 and e
  // = 5 give march_day 31, so Good Friday is March 29.
  const std::int64_t good_friday = march_day - 2;
  return good_friday <= 31 ? c.month == 3 && c.day == good_friday
                           : c.month == 4 && c.day == good_friday - 31;
}

std::vector<engine::market::Timestamp> fake_bars(const FakeRange& range) {
  std::vector<engine::market::Timestamp> bars;
  // The minutes run from start_minute to end_minute inclusive. The default 570 to 960 at one
  // minute gives 391 bars a day.
  const unsigned step = range.interval_minutes == 0 ? 1 : range.interval_minutes;
  for (std::int64_t day = range.first_day; day <= range.last_day; ++day) {
    const auto d = static_cast<DayNumber>(day);
    // Day 0, 1970-01-01, is a Thursday: 2 and 3 are a Saturday and a Sunday.
    const bool weekend = ((day + 4) % 7 + 7) % 7 % 6 == 0;
    if (fake_good_friday(d) || (weekend && !range.weekends)) continue;
    for (unsigned m = range.start_minute; m <= range.end_minute; m += step) {
      bars.push_back({static_cast<DayNumber>(day), static_cast<MinuteOfDay>(m)});
    }
  }
  return bars;
}

std::vector<FakeQuote> fake_quotes(const FakeMarket& market, std::span<const DayNumber> expirations,
                                   const FakeRange& range) {
  const auto bars = fake_bars(range);
  std::vector<FakeQuote> quotes;
  // Reserves exactly the number of quotes pushed below: one per expiration, strike, right and bar.
  quotes.reserve(expirations.size() * market.strikes.size() * 2 * bars.size());
  for (DayNumber expiration : expirations) {
    for (double strike : market.strikes) {
      for (OptionType right : {OptionType::Call, OptionType::Put}) {
        for (const auto& bar : bars) {
          // Cents that move with the bar, never crossed.
          const double bid = (100 + static_cast<int>(strike) % 97 + bar.minute_et % 50) / 100.0;
          FakeQuote q{bar.date, bar.minute_et, expiration, strike, right, bid, bid + 0.05};
          // The tweak runs after the default prices are set, so it may overwrite any member,
          // including the contract and the time.
          if (market.tweak) market.tweak(q);
          quotes.push_back(q);
        }
      }
    }
  }
  return quotes;
}

std::string v3_chain_page(std::span<const FakeQuote> quotes, ChainForm form) {
  std::string out = R"({"response":[)";
  bool first = true;
  // Mixed starts grouped and flips after each contract, so the first contract is grouped, the
  // second flat, and so on. The `first` flag is shared across both shapes so that commas stay
  // correct between them.
  bool grouped = form != ChainForm::Flat;
  each_contract(quotes, [&](std::span<const FakeQuote> contract) {
    if (grouped) {
      if (!first) out += ',';
      first = false;
      out += R"({"contract":{)";
      v3_contract_members(out, contract.front());
      out += R"(},"data":[)";
      for (std::size_t i = 0; i < contract.size(); ++i) {
        out += i > 0 ? ",{" : "{";
        v3_tick_members(out, contract[i]);
        out += '}';
      }
      out += "]}";
    } else {
      for (const FakeQuote& q : contract) {
        if (!first) out += ',';
        first = false;
        out += '{';
        v3_contract_members(out, q);
        out += ',';
        v3_tick_members(out, q);
        out += '}';
      }
    }
    if (form == ChainForm::Mixed) grouped = !grouped;
  });
  out += "]}";
  return out;
}

std::string v3_expirations_page(std::span<const DayNumber> expirations) {
  std::string out = R"({"response":[)";
  for (std::size_t i = 0; i < expirations.size(); ++i) {
    if (i > 0) out += ',';
    // Version-3 expirations are objects carrying the root and a dashed date, in the order and with
    // the duplicates given.
    out += R"({"symbol":"SPXW","expiration":")" + dashed(expirations[i]) + "\"}";
  }
  return out + "]}";
}

std::string v3_price_page(const FakeRange& range, bool index) {
  std::string out = R"({"response":[)";
  bool first = true;
  for (const auto& bar : fake_bars(range)) {
    if (!first) out += ',';
    first = false;
    out += R"({"timestamp":")" + timestamp(bar.date, bar.minute_et) + "\",";
    if (index) {
      out += R"("price":)";
      number(out, fake_spot(bar.date, bar.minute_et));
    } else {
      const StockBar b = stock_bar(bar, range.interval_minutes);
      out += R"("open":)";
      number(out, b.open);
      out += R"(,"high":)";
      number(out, b.high);
      out += R"(,"low":)";
      number(out, b.low);
      out += R"(,"close":)";
      number(out, b.close);
      out += R"(,"volume":1000,"count":12)";
    }
    out += '}';
  }
  return out + "]}";
}

namespace {

// The last page carries the string "null" as next_page. Other pages carry the link as a quoted
// string.
std::string v2_header(const std::string& next_page) {
  return R"({"header":{"latency_ms":4,"error_type":"null","error_msg":"null","next_page":")" +
         (next_page.empty() ? std::string("null") : next_page) + R"(","format":[]},"response":[)";
}

}  // namespace

std::string v2_bulk_page(std::span<const FakeQuote> quotes, const std::string& next_page) {
  std::string out = v2_header(next_page);
  bool first = true;
  each_contract(quotes, [&](std::span<const FakeQuote> contract) {
    if (!first) out += ',';
    first = false;
    out += R"({"ticks":[)";
    for (std::size_t i = 0; i < contract.size(); ++i) {
      const FakeQuote& q = contract[i];
      if (i > 0) out += ',';
      out += '[';
      // Tick times are milliseconds since midnight. For example, minute 570 gives 34200000, and
      // the tick's date follows as yyyymmdd at the end of the row.
      integer(out, std::int64_t{q.minute} * 60000);
      out += ",10,5,";
      number(out, q.bid);
      out += ",50,12,5,";
      number(out, q.ask);
      out += ",50,";
      integer(out, digits(q.day));
      out += ']';
    }
    const FakeQuote& c = contract.front();
    out += R"(],"contract":{"root":"SPXW","expiration":)";
    integer(out, digits(c.expiration));
    out += R"(,"strike":)";
    // Strikes are written in thousandths as integers, so 4700 becomes 4700000.
    integer(out, static_cast<std::int64_t>(c.strike * 1000));
    out += c.right == OptionType::Call ? R"(,"right":"C"}})" : R"(,"right":"P"}})";
  });
  return out + "]}";
}

std::string v2_expirations_page(std::span<const DayNumber> expirations) {
  std::string out = v2_header("");
  for (std::size_t i = 0; i < expirations.size(); ++i) {
    if (i > 0) out += ',';
    const std::string d = std::to_string(digits(expirations[i]));
    // Even positions are bare integers and odd positions are quoted strings, so a client must
    // accept both.
    out += i % 2 ? "\"" + d + "\"" : d;
  }
  return out + "]}";
}

std::string v2_price_page(const FakeRange& range, bool index) {
  std::string out = v2_header("");
  bool first = true;
  for (const auto& bar : fake_bars(range)) {
    if (!first) out += ',';
    first = false;
    out += '[';
    // Price rows follow the same layout as ticks: milliseconds first and the yyyymmdd date last.
    integer(out, std::int64_t{bar.minute_et} * 60000);
    if (index) {
      out += ',';
      number(out, fake_spot(bar.date, bar.minute_et));
    } else {
      // ms, open, high, low, close, volume, count, date
      const StockBar b = stock_bar(bar, range.interval_minutes);
      for (double v : {b.open, b.high, b.low, b.close}) {
        out += ',';
        number(out, v);
      }
      out += ",1000,12";
    }
    out += ',';
    integer(out, digits(bar.date));
    out += ']';
  }
  return out + "]}";
}

}  // namespace testing_support
