// Where the Databento historical API is reached, and where the API key may travel.
#pragma once

#include <expected>
#include <string_view>

#include "databento/error.h"

namespace databento {

// The historical API's origin, an HTTPS URL without a trailing slash: the program's
// setting for every Databento request (the client's requests and the key check alike).
// Tests point their clients at a fake API on a loopback address instead.
inline constexpr std::string_view kDefaultBaseUrl = "https://hist.databento.com";

// The dataset of every request: OPRA's consolidated options feed.
inline constexpr std::string_view kDataset = "OPRA.PILLAR";

// Whether a request to `url` may carry the API key: only over https, or over plain http
// to a loopback host (a test's fake API; the transport never sends those through a
// proxy). Otherwise the error kind "request" with the text "the Databento address <url>
// does not use https, and the API key is sent only over https"; a URL that does not parse
// as one with a host is refused the same way. Pure; safe from any thread.
std::expected<void, DatabentoError> check_key_url(std::string_view url);

}  // namespace databento
