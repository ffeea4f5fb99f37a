// HTTP Basic credentials.
#pragma once

#include <string>
#include <string_view>

namespace feed::http {

// The "authorization" value for `user` with an empty password: "Basic " followed by the
// Base64 of the user name and a colon ("" gives "Basic Og==").
std::string basic_authorization(std::string_view user);

}  // namespace feed::http
