// Base64 with the standard alphabet (A-Z a-z 0-9 + /) and '=' padding (RFC 4648,
// section 4): the form of HTTP Basic credentials and of the Arrow schema that Arrow-aware
// Parquet writers store in a file's footer.
#pragma once

#include <string>
#include <string_view>

namespace platform::base64 {

std::string encode(std::string_view bytes);

}  // namespace platform::base64
