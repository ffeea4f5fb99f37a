#include "thetadata/v3/chain.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/json/text_cursor.h"
#include "thetadata/page_reading.h"
#include "thetadata/v3/body.h"
#include "thetadata/v3/records.h"

namespace thetadata::v3 {
namespace {

using platform::json::TextCursor;

// The members of a flat record, in the order listed.
struct QuoteRecord {
  DateText expiration;
  double strike = 0;
  RightText right;
  TimeText timestamp;
  double bid = 0;
  double ask = 0;
};

constexpr std::array<std::string_view, 6> kFlatNames = {"expiration", "strike", "right",
                                                        "timestamp",  "bid",    "ask"};
constexpr std::uint8_t kAllFlat = 0x3F;

// Reads one record into rows, noting the first failing row. Reads each record once: the
// grouped form's ticks are turned into rows as they are met, and taken back when the record
// turns out not to be grouped after all.
class ChainReader {
 public:
  ChainReader(std::vector<feed::QuoteRow>& rows, FirstFailure& failure)
      : rows_(rows), failure_(failure) {}

  bool operator()(TextCursor& c) {
    if (auto kind = c.peek(); !kind || *kind != platform::json::Kind::Object) return false;
    if (!c.begin_object()) return false;
    rows_before_ = rows_.size();
    failed_before_ = failure_.failed();

    int contracts = 0, datas = 0;
    bool contract_fits = false;
    Contract contract;
    std::optional<TextCursor::Mark> deferred_data;  // `data` met before its contract
    bool ticks_fit = false;
    QuoteRecord flat;
    std::uint8_t flat_seen = 0;
    bool flat_fits = true;

    std::string_view name;
    while (true) {
      auto more = c.next_member(name);
      if (!more) return false;
      if (!*more) break;
      const auto value = c.mark();
      if (name == "contract") {
        if (++contracts > 1) {
          if (!c.skip()) return false;
          continue;
        }
        contract_fits = bool(platform::json::read(c, contract));
        if (!contract_fits && !skip_from(c, value)) return false;
      } else if (name == "data") {
        if (++datas > 1 || !(contracts == 1 && contract_fits)) {
          if (datas == 1) deferred_data = value;
          if (!c.skip()) return false;
          continue;
        }
        ticks_fit = read_ticks(c, contract);
        if (!ticks_fit && !skip_from(c, value)) return false;
      } else if (std::size_t i = flat_index(name); i < kFlatNames.size()) {
        const std::uint8_t bit = std::uint8_t(1u << i);
        if (flat_seen & bit) {
          flat_fits = false;
          if (!c.skip()) return false;
          continue;
        }
        flat_seen |= bit;
        if (!read_flat(c, i, flat)) {
          flat_fits = false;
          if (!skip_from(c, value)) return false;
        }
      } else if (!c.skip()) {
        return false;
      }
    }

    if (contracts == 1 && datas == 1 && contract_fits) {
      if (deferred_data) {
        const auto after = c.mark();
        c.rewind(*deferred_data);
        ticks_fit = read_ticks(c, contract);
        c.rewind(after);
      }
      if (ticks_fit) return true;
    }
    take_back();
    if (!flat_fits || flat_seen != kAllFlat) return false;
    add_row(flat.timestamp, flat.expiration, flat.right, flat.strike, flat.bid, flat.ask);
    return true;
  }

 private:
  static std::size_t flat_index(std::string_view name) {
    for (std::size_t i = 0; i < kFlatNames.size(); ++i) {
      if (kFlatNames[i] == name) return i;
    }
    return kFlatNames.size();
  }

  static bool read_flat(TextCursor& c, std::size_t i, QuoteRecord& flat) {
    using platform::json::read;
    switch (i) {
      case 0:
        return bool(read(c, flat.expiration));
      case 1:
        return bool(read(c, flat.strike));
      case 2:
        return bool(read(c, flat.right));
      case 3:
        return bool(read(c, flat.timestamp));
      case 4:
        return bool(read(c, flat.bid));
      default:
        return bool(read(c, flat.ask));
    }
  }

  // Steps over a value that did not fit, from its start; false only when it is not JSON.
  static bool skip_from(TextCursor& c, TextCursor::Mark value) {
    c.rewind(value);
    return bool(c.skip());
  }

  // The ticks of `data` as rows of `contract`; false (with the rows taken back) when `data`
  // is not an array of ticks.
  bool read_ticks(TextCursor& c, const Contract& contract) {
    if (!c.begin_array()) return false;
    while (true) {
      auto more = c.next_element();
      if (!more) break;
      if (!*more) return true;
      Tick tick;
      if (!platform::json::read(c, tick)) break;
      add_row(tick.timestamp, contract.expiration, contract.right, contract.strike, tick.bid,
              tick.ask);
    }
    take_back();
    return false;
  }

  void add_row(const TimeText& time, const DateText& expiry, const RightText& right, double strike,
               double bid, double ask) {
    if (failure_.failed()) return;  // the page fails; later rows do not matter
    if (!time.value) return failure_.note([&] { return "bad timestamp " + time.bad; });
    if (!expiry.value) return failure_.note([&] { return "bad expiration " + expiry.bad; });
    if (!right.value) return failure_.note([&] { return "bad right " + right.bad; });
    rows_.push_back({*time.value, strike, bid, ask, *expiry.value, *right.value});
  }

  // Undoes what the current record added.
  void take_back() {
    rows_.resize(rows_before_);
    if (!failed_before_) failure_.forget();
  }

  std::vector<feed::QuoteRow>& rows_;
  FirstFailure& failure_;
  std::size_t rows_before_ = 0;
  bool failed_before_ = false;
};

}  // namespace

std::expected<void, ThetaError> parse_chain(std::string_view page,
                                            std::vector<feed::QuoteRow>& rows) {
  const std::size_t before = rows.size();
  // Typical ticks take about 160 bytes as the terminal writes them.
  reserve_for_page(rows, page.size(), 128);
  FirstFailure failure;
  auto read = read_body(page, ChainReader(rows, failure));
  if (read) read = std::move(failure).outcome();
  if (!read) rows.resize(before);
  return read;
}

}  // namespace thetadata::v3
