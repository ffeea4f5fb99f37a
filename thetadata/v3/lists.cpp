/*
 * Turns price pages and expiration lists into vectors through one helper. read_body walks the
 * records, each record is read into its declared type, and a per-page converter checks the
 * record's texts and appends one value. A FirstFailure keeps only the first text failure. The
 * body's shape result is looked at first, then that failure, and any failure returns no vector at
 * all.
 */
#include "thetadata/v3/lists.h"

#include "platform/json/text_cursor.h"
#include "thetadata/page_reading.h"
#include "thetadata/v3/body.h"
#include "thetadata/v3/records.h"

namespace thetadata::v3 {
namespace {

// Reads a Body of R, converting each record with `convert(record, failure)` into `out`.
template <class R, class T, class Convert>
std::expected<std::vector<T>, ThetaError> read_list(std::string_view page, Convert convert) {
  std::vector<T> out;
  FirstFailure failure;
  auto body = read_body(page, [&](platform::json::TextCursor& c) {
    R record;
    if (!platform::json::read(c, record)) return false;
    // After a text failure, later records are still read, so a later shape fault still ends the
    // page, but they are no longer converted.
    if (!failure.failed()) convert(record, failure, out);
    return true;
  });
  if (body) body = std::move(failure).outcome();
  if (!body) return std::unexpected(std::move(body.error()));
  return out;
}

}  // namespace

std::expected<std::vector<feed::assemble::UnderlyingPrice>, ThetaError> parse_prices(
    std::string_view page, PricePage kind) {
  return read_list<PriceRecord, feed::assemble::UnderlyingPrice>(
      page, [kind](const PriceRecord& r, FirstFailure& failure, auto& out) {
        // StockBars takes only `open`; Index takes `price` when present, else `close`, so a null
        // price with close 4699 gives 4699.
        const std::optional<double> price =
            kind == PricePage::StockBars ? r.open : r.price ? r.price : r.close;
        // A missing price is noted before the timestamp is examined, so a record with both faults
        // reports only the price.
        if (!price) {
          return failure.note([kind] {
            return std::string(kind == PricePage::StockBars
                                   ? "price row carries no open"
                                   : "price row carries neither price nor close");
          });
        }
        if (!r.timestamp.value) {
          return failure.note([&] { return "bad timestamp " + r.timestamp.bad; });
        }
        out.emplace_back(*r.timestamp.value, *price);
      });
}

std::expected<std::vector<engine::market::DayNumber>, ThetaError> parse_expirations(
    std::string_view page) {
  return read_list<Expiration, engine::market::DayNumber>(
      page, [](const Expiration& r, FirstFailure& failure, auto& out) {
        if (!r.expiration.value) {
          return failure.note([&] { return "bad expiration " + r.expiration.bad; });
        }
        out.push_back(*r.expiration.value);
      });
}

}  // namespace thetadata::v3
