#include "databento/refusal.h"

#include <string>

#include "databento/detail.h"
#include "databento/eastern.h"

namespace databento::refusal {
namespace {

constexpr std::string_view kShape = "dddd-dd-dd?dd:dd:dd";

bool fits_shape(std::string_view run) {
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const char c = run[i];
    switch (kShape[i]) {
      case 'd':
        if (c < '0' || c > '9') return false;
        break;
      case '?':
        if (c != ' ' && c != 'T') return false;
        break;
      default:
        if (c != kShape[i]) return false;
    }
  }
  return true;
}

}  // namespace

bool says_no_data(std::string_view body) {
  const std::optional<std::string> detail = json_detail::read(body);
  if (!detail) return false;
  std::string lowered = *detail;
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered.find("no data") != std::string::npos ||
         lowered.find("no records") != std::string::npos;
}

std::optional<std::int64_t> first_named_time(std::string_view detail) {
  for (std::size_t at = 0; at + kShape.size() <= detail.size(); ++at) {
    const std::string_view run = detail.substr(at, kShape.size());
    if (!fits_shape(run)) continue;
    std::string iso(run);
    iso[10] = 'T';
    return eastern::utc_seconds_from_iso(iso);
  }
  return std::nullopt;
}

}  // namespace databento::refusal
