// Base64 with the standard alphabet and '=' padding (RFC 4648, section 4), the form in
// which Arrow-aware Parquet writers store the Arrow schema.
#pragma once

#include <string>
#include <string_view>

namespace platform::parquet {

std::string base64_encode(std::string_view bytes);

}  // namespace platform::parquet
