#include "testing/fake_databento_market.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <set>
#include <tuple>

#include "testing/fake_databento_lines.h"

namespace testing_support::fake_databento {
namespace {

using engine::market::DayNumber;
using engine::types::OptionType;

constexpr std::int64_t kSecondsPerDay = 86400;

std::tm utc_parts(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm parts{};
  gmtime_r(&t, &parts);
  return parts;
}

// The day number of a date of `year` (month 1 to 12).
std::int64_t day_of(int year, int month, int day) {
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  return timegm(&parts) / kSecondsPerDay;
}

// The first Sunday on or after `day` (1970-01-01 was a Thursday).
std::int64_t sunday_from(std::int64_t day) { return day + (7 - (day + 4) % 7) % 7; }

// The UTC instant of Eastern minute `minute` of `day`, for times of day after 03:00, when a
// day on which the clocks change has its new offset.
std::int64_t eastern(DayNumber day, int minute) {
  const int year = utc_parts(std::int64_t{day} * kSecondsPerDay).tm_year + 1900;
  const bool summer =
      day >= sunday_from(day_of(year, 3, 8)) && day < sunday_from(day_of(year, 11, 1));
  return std::int64_t{day} * kSecondsPerDay + std::int64_t{minute} * 60 + (summer ? 4 : 5) * 3600;
}

// The OSI symbol: the root padded to six characters, YYMMDD, the right, the strike in
// thousandths of a dollar on eight digits ("SPXW  240103C04700000").
std::string osi_symbol(const std::string& root, DayNumber expiration, OptionType right,
                       double strike) {
  const std::tm parts = utc_parts(std::int64_t{expiration} * kSecondsPerDay);
  char text[48];
  std::snprintf(text, sizeof text, "%-6s%02d%02d%02d%c%08lld", root.c_str(), parts.tm_year % 100,
                parts.tm_mon + 1, parts.tm_mday, right == OptionType::Call ? 'C' : 'P',
                static_cast<long long>(strike * 1000 + 0.5));
  return text;
}

using ContractKey = std::tuple<DayNumber, double, OptionType>;

ContractKey key_of(const FakeQuote& q) { return {q.expiration, q.strike, q.right}; }

// One "cbbo-1m" record to serve.
struct Record {
  std::int64_t stamp;
  std::uint32_t id;
  double bid;
  double ask;
};

}  // namespace

void hold_market(FakeDatabento& api, const FakeMarket& market, const FakeRange& range) {
  const std::set<DayNumber> listed(market.expirations.begin(), market.expirations.end());
  std::map<ContractKey, std::uint32_t> ids;
  for (std::int64_t d = range.first_day; d <= range.last_day; ++d) {
    const auto day = static_cast<DayNumber>(d);
    FakeRange one_day = range;
    one_day.first_day = day;
    one_day.last_day = day;
    one_day.interval_minutes = 1;
    const std::vector<DayNumber> open(listed.lower_bound(day), listed.end());
    const std::vector<FakeQuote> quotes = fake_quotes(market, open, one_day);

    const std::int64_t received = eastern(day, 300);
    const std::int64_t after_hours = eastern(day, range.end_minute + 1);
    std::vector<Record> records;
    // The quotes come contract by contract, each contract's by minute.
    for (std::size_t begin = 0, end = 0; begin < quotes.size(); begin = end) {
      const FakeQuote& first = quotes[begin];
      for (end = begin + 1; end < quotes.size() && key_of(quotes[end]) == key_of(first);) ++end;
      const std::uint32_t id =
          ids.try_emplace(key_of(first), static_cast<std::uint32_t>(ids.size() + 1)).first->second;
      api.add(
          "definition", received,
          definition_line(id, osi_symbol(market.root, first.expiration, first.right, first.strike),
                          received));
      for (std::size_t i = begin; i < end; ++i) {
        const FakeQuote& q = quotes[i];
        const bool changed = i == begin || q.bid != quotes[i - 1].bid || q.ask != quotes[i - 1].ask;
        if (changed) records.push_back({eastern(day, q.minute), id, q.bid, q.ask});
      }
      records.push_back({after_hours, id, kAfterHoursBid, kAfterHoursAsk});
    }
    // The API answers in time order.
    std::stable_sort(records.begin(), records.end(),
                     [](const Record& a, const Record& b) { return a.stamp < b.stamp; });
    for (const Record& r : records) {
      api.add("cbbo-1m", r.stamp, quote_line(r.id, r.stamp, r.bid, r.ask));
    }
  }
}

}  // namespace testing_support::fake_databento
