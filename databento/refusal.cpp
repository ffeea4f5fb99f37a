#include "databento/refusal.h"

#include <string>
#include <type_traits>

#include "databento/detail.h"
#include "databento/eastern.h"
#include "databento/object_text.h"
#include "platform/json/json.h"

namespace databento::refusal {
namespace {

// The members of a refusal body that name the available end; others are ignored. A body
// of another shape (a text `detail`, the older form) names it in no payload.
struct Payload {
  std::optional<std::string> available_end;
};

struct PayloadDetail {
  std::optional<Payload> payload;
};

struct PayloadReport {
  std::optional<PayloadDetail> detail;
};

constexpr auto json_declaration(std::type_identity<Payload>) {
  using namespace platform::json;
  return record<Payload>("struct Payload", optional("available_end", &Payload::available_end));
}

constexpr auto json_declaration(std::type_identity<PayloadDetail>) {
  using namespace platform::json;
  return record<PayloadDetail>("struct PayloadDetail",
                               optional("payload", &PayloadDetail::payload));
}

constexpr auto json_declaration(std::type_identity<PayloadReport>) {
  using namespace platform::json;
  return record<PayloadReport>("struct PayloadReport", optional("detail", &PayloadReport::detail));
}

constexpr std::string_view kAvailableEnd = "available end";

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

std::optional<std::int64_t> available_end(std::string_view body, std::string_view detail) {
  PayloadReport report;
  if (read_object_text(body, report) && report.detail && report.detail->payload &&
      report.detail->payload->available_end) {
    if (auto named = first_named_time(*report.detail->payload->available_end)) return named;
  }
  const std::size_t at = detail.find(kAvailableEnd);
  if (at == std::string_view::npos) return std::nullopt;
  return first_named_time(detail.substr(at + kAvailableEnd.size()));
}

}  // namespace databento::refusal
