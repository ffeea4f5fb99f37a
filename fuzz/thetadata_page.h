// What the two terminal fuzz targets check of a quote page reader: on failure, the rows
// it was handed are left as they were; on success, it only appended.
#pragma once

#include <string_view>
#include <vector>

#include "feed/quote_row.h"
#include "fuzz/driver.h"

namespace fuzz {

template <class ParseQuotes>
void check_quote_page(std::string_view page, ParseQuotes parse_quotes) {
  const feed::QuoteRow sentinel{.time = {1, 2}, .strike = 3, .bid = 4, .ask = 5, .expiry = 6};
  std::vector<feed::QuoteRow> rows{sentinel};
  const bool read = parse_quotes(page, rows).has_value();
  check(read || rows.size() == 1, "a failed page leaves the rows as they were");
  check(rows.front().strike == sentinel.strike && rows.front().expiry == sentinel.expiry,
        "a page appends to the rows it is handed");
}

}  // namespace fuzz
