// HTTP Basic credentials.
#pragma once

#include <string>
#include <string_view>

namespace feed::http {

// The standard Base64 encoding of `bytes` (alphabet A-Z a-z 0-9 + /, padded with "=").
std::string base64(std::string_view bytes);

// The "authorization" value for `user` with an empty password: "Basic " followed by the
// Base64 of the user name and a colon ("" gives "Basic Og==").
std::string basic_authorization(std::string_view user);

}  // namespace feed::http
