#include "platform/unicode/upper_case.h"

#include <unicode/ucasemap.h>

namespace platform::unicode {

namespace {

// One case map of the root locale for the process; ICU allows concurrent use of a const
// one.
const UCaseMap* root_case_map() {
  static const UCaseMap* map = [] {
    UErrorCode status = U_ZERO_ERROR;
    return ucasemap_open("", U_FOLD_CASE_DEFAULT, &status);
  }();
  return map;
}

}  // namespace

std::string upper_case(std::string_view text) {
  const UCaseMap* map = root_case_map();
  if (map == nullptr) return std::string(text);  // ICU could not start: no memory
  std::string out(text.size(), '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        ucasemap_utf8ToUpper(map, out.data(), static_cast<int32_t>(out.size()), text.data(),
                             static_cast<int32_t>(text.size()), &status);
    if (U_SUCCESS(status)) {
      out.resize(static_cast<std::size_t>(length));
      return out;
    }
    if (status != U_BUFFER_OVERFLOW_ERROR) break;
    out.resize(static_cast<std::size_t>(length));  // the length it needs
  }
  return std::string(text);
}

}  // namespace platform::unicode
