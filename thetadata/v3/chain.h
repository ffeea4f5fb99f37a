// Version-3 option quote pages: the answers of the one-day, all-expirations request and of
// the one-expiration request.
//
// A page is a Body (body.h) of chain records. A chain record is an object in one of two
// forms, tried in this order:
//   grouped  {"contract": {"expiration", "strike", "right"}, "data": [{"timestamp", "bid",
//            "ask"}, ...]}: one row per element of `data`; an object with both members is
//            read so even when it also carries the flat members;
//   flat     {"expiration", "strike", "right", "timestamp", "bid", "ask"}: one row.
// A record that fits neither makes the page fail with kBodyMismatch.
//
// Each row takes its time from the timestamp (v3::parse_timestamp), its expiry from the
// expiration (parse_date) and its right from parse_right, tested in that order; strike,
// bid and ask are copied unchanged (dollars; the client judges them). The first row in
// page order whose texts fail ends the reading with "bad timestamp {}", "bad expiration
// {}" or "bad right {}", the text as received (a long one cut as platform::unicode::excerpt
// cuts it: 300 code points, then "…"); a grouped record with an empty `data` gives no row
// and its contract's texts are not examined.
//
// Rows keep the order of the page. Pure; callable from any thread.
#pragma once

#include <expected>
#include <string_view>
#include <vector>

#include "feed/quote_row.h"
#include "thetadata/theta_error.h"

namespace thetadata::v3 {

// Appends the rows of one page to `rows`, or fails with the page's "parse" failure (body.h
// for the shape, above for the texts) and leaves `rows` as it was. Reads the page record by
// record, in one pass, without building a document tree.
std::expected<void, ThetaError> parse_chain(std::string_view page,
                                            std::vector<feed::QuoteRow>& rows);

}  // namespace thetadata::v3
