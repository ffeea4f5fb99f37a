// The Databento key test: whether the vendor accepts a key, and whether its account
// serves the OPRA dataset "OPRA.PILLAR".
//
// One GET of "<base URL>/v0/metadata.list_datasets" with HTTP Basic authentication, the
// key as the user name and an empty password, with the transport's own time-outs. The key
// travels only in the authorization header and only to an https address or a loopback
// host (databento::check_key_url); it never appears in an error.
#pragma once

#include <expected>
#include <string_view>

#include "databento/error.h"
#include "feed/http/transport.h"

namespace quandrel_lib::settings {

// The key's verdict: true when an element of the vendor's list of datasets is exactly
// "OPRA.PILLAR" (the same bytes, letter case counting). Errors, in the order checked:
//   "request"      the base URL may not carry a key (check_key_url); nothing is sent;
//   "unreachable"  no answer, or its body could not be read: the URL and the cause;
//   "api"          a status outside 200 to 299: it and detail_of(body); the body is read
//                  whole before the status is looked at;
//   "parse"        a 2xx body that is not a JSON array of strings and nothing else (white
//                  space around it allowed): the JSON reader's message.
// Blocking; safe from any thread (as the transport is).
std::expected<bool, databento::DatabentoError> key_serves_opra(
    const feed::http::HttpTransport& transport, std::string_view base_url, std::string_view key);

}  // namespace quandrel_lib::settings
