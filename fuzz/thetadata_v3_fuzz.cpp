// Fuzz target of the terminal's version-3 pages: any bytes read by every page reader (the
// quote chain, prices, expiration lists).
#include "fuzz/thetadata_page.h"
#include "thetadata/v3/chain.h"
#include "thetadata/v3/lists.h"

void fuzz::fuzz_one(std::span<const std::uint8_t> input) {
  namespace v3 = thetadata::v3;
  const std::string_view page(reinterpret_cast<const char*>(input.data()), input.size());
  check_quote_page(page, v3::parse_chain);
  (void)v3::parse_prices(page, v3::PricePage::Index);
  (void)v3::parse_prices(page, v3::PricePage::StockBars);
  (void)v3::parse_expirations(page);
}
