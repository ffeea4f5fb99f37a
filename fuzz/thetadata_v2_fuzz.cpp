// Fuzz target of the terminal's version-2 pages: any bytes read by every page reader (bulk
// quotes, index and stock prices, expiration lists) and by the paging header's reader.
#include "fuzz/thetadata_page.h"
#include "thetadata/v2/envelope.h"
#include "thetadata/v2/pages.h"

void fuzz::fuzz_one(std::span<const std::uint8_t> input) {
  namespace v2 = thetadata::v2;
  const std::string_view page(reinterpret_cast<const char*>(input.data()), input.size());
  check_quote_page(page, v2::parse_quotes);
  (void)v2::parse_prices(page, v2::kIndexColumns);
  (void)v2::parse_prices(page, v2::kStockColumns);
  (void)v2::parse_expirations(page);
  (void)v2::next_page(page);
}
