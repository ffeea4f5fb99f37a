// Percent-encoding of query values, so that outside text (an option root, a symbol, a
// time) can never add or change a parameter of a vendor request.
#pragma once

#include <string>
#include <string_view>

namespace feed::http {

// `value` with every byte other than ASCII letters, digits, "-", ".", "_" and "~" written
// as "%" and two upper-case hexadecimal digits (":" becomes "%3A").
std::string percent_encoded(std::string_view value);

}  // namespace feed::http
