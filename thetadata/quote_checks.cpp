/*
 * Checks that quote rows read from a page look like a market, to catch a page read with its
 * columns in the wrong places. Each row must have finite, non-negative bid and ask and a finite,
 * positive strike; the first row that fails ends the check. With at least 20 rows, more than 5%
 * crossed or more than 10% outside the requested session minutes also fail. Every failure is a
 * parse error naming the counts or the values.
 */
#include "thetadata/quote_checks.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "thetadata/text.h"

namespace thetadata {
namespace {

// Zero passes; NaN, infinities and negatives do not.
bool is_price(double v) { return std::isfinite(v) && v >= 0; }

}  // namespace

std::expected<void, ThetaError> check_quotes(std::span<const feed::QuoteRow> rows,
                                             const feed::ChainRequest& request) {
  for (const feed::QuoteRow& row : rows) {
    if (!is_price(row.bid) || !is_price(row.ask)) {
      return std::unexpected(ThetaError::parse(
          "a quote priced " + format_number(row.bid) + "/" + format_number(row.ask) +
          " is not a market, so the price columns are not where the parser is reading them"));
    }
    // Written as a negation so a NaN strike, for which every comparison is false, also fails.
    if (!(std::isfinite(row.strike) && row.strike > 0)) {
      return std::unexpected(
          ThetaError::parse("a strike of " + format_number(row.strike) + " is not a contract"));
    }
  }
  const std::uint64_t n = rows.size();
  // Under 20 rows the ratios below say too little, so only the row checks apply.
  if (n < 20) return {};
  std::uint64_t crossed = 0, outside = 0;
  for (const feed::QuoteRow& row : rows) {
    crossed += row.bid > row.ask;
    outside += row.time.minute_et < request.session_start_minute ||
               row.time.minute_et > request.session_end_minute;
  }
  // Compared without division: with 40 rows, 2 crossed passes (200 is not above 200) and 3 fail.
  if (crossed * 100 > n * 5) {
    return std::unexpected(ThetaError::parse(
        std::to_string(crossed) + " of " + std::to_string(n) +
        " quotes are bid above ask, which is what reading the two columns the wrong way round "
        "looks like"));
  }
  // The session's start and end minutes count as inside; with 20 rows, 2 outside pass and 3 fail.
  if (outside * 100 > n * 10) {
    return std::unexpected(ThetaError::parse(
        std::to_string(outside) + " of " + std::to_string(n) + " quotes fall outside the " +
        std::to_string(request.session_start_minute) + "-" +
        std::to_string(request.session_end_minute) +
        " session they were asked for, which is what a timestamp read in the wrong zone looks "
        "like"));
  }
  return {};
}

}  // namespace thetadata
