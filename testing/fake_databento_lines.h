// Lines of Databento JSON answers as the historical API writes them, for tests that feed a
// Databento reader or serve a fake API: 64-bit integers (times in nanoseconds, prices in
// nanodollars) as quoted text, the members the vendor sends beside those we read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace testing_support::fake_databento {

// A "definition" record of `instrument_id` with the raw (OSI) symbol, received at
// `utc_seconds`: "SPXW  240308C04500000".
std::string definition_line(std::uint32_t instrument_id, std::string_view raw_symbol,
                            std::int64_t utc_seconds);

// A "cbbo-1m" record of `instrument_id` stamped at `utc_seconds` (both ts_recv and a
// slightly earlier hd.ts_event), with one level holding the bid and ask in dollars.
std::string quote_line(std::uint32_t instrument_id, std::int64_t utc_seconds, double bid,
                       double ask);

// The same record with only hd.ts_event to time it.
std::string event_timed_quote_line(std::uint32_t instrument_id, std::int64_t utc_seconds,
                                   double bid, double ask);

// How a record's prices are written: as the API writes them by default (nanodollars as
// quoted integers, an undefined price as "9223372036854775807"), or as it writes them with
// pretty_px (dollars as decimal text, "0.050000000", an undefined price as null).
enum class PriceForm { Fixed, Pretty };

// A "cbbo-1m" record like quote_line's whose bid side is empty, as Databento writes one
// for a market without a bid ("no bid × 0.05" on a far wing): the undefined price with
// size 0, beside a real ask.
std::string bidless_quote_line(std::uint32_t instrument_id, std::int64_t utc_seconds, double ask,
                               PriceForm form = PriceForm::Fixed);

// A "cbbo-1m" record like quote_line's with both sides empty, as Databento's own OPRA
// records show for AAPL 250221C00250000 at 13:01 UTC on 2025-02-20.
std::string empty_quote_line(std::uint32_t instrument_id, std::int64_t utc_seconds,
                             PriceForm form = PriceForm::Fixed);

}  // namespace testing_support::fake_databento
