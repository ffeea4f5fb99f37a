// The tests a day's quotes must pass before they are assembled: each looks for what a
// misread answer looks like (prices taken from the wrong columns, timestamps read in the
// wrong zone), since such rows would otherwise become a plausible but wrong chain.
#pragma once

#include <expected>
#include <span>

#include "feed/chain_request.h"
#include "feed/quote_row.h"
#include "thetadata/theta_error.h"

namespace thetadata {

// In this order, the first failure as the "parse" kind:
// 1. every row in order: bid and ask finite and not below zero (-0 passes), then the
//    strike finite and above zero;
// 2. with at least 20 rows: no more than 5 % crossed (bid above ask), then no more than
//    10 % with a minute outside the request's session (exactly 5 % and 10 % pass).
// Numbers in the messages as format_number shows them.
std::expected<void, ThetaError> check_quotes(std::span<const feed::QuoteRow> rows,
                                             const feed::ChainRequest& request);

}  // namespace thetadata
